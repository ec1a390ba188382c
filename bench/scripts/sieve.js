// Dense arrays: fill and walk a large array of flags (sieve of Eratosthenes).
function run(n, rounds) {
  var count = 0, r, i, j;
  for (r = 0; r < rounds; r++) {
    var flags = new Array(n);
    for (i = 0; i < n; i++) flags[i] = true;
    flags[0] = false;
    flags[1] = false;
    for (i = 2; i * i < n; i++)
      if (flags[i])
        for (j = i * i; j < n; j += i) flags[j] = false;
    count = 0;
    for (i = 0; i < n; i++) if (flags[i]) count++;
  }
  return count;
}
trace(run(300000, 10));
