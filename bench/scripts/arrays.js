// Arrays: fill, read, sort with a comparator function.
function ascending(a, b) { return a - b; }
function run(n) {
  var a = new Array();
  var i, seed = 12345, total = 0;
  for (i = 0; i < n; i++) {
    seed = (seed * 1103 + 12345) % 65536;
    a.push(seed);
  }
  for (i = 0; i < n; i++) total = (total + a[i] * (i % 10)) % 1000000007;
  a.sort(ascending);
  for (i = 1; i < n; i++) if (a[i - 1] > a[i]) total = -1;
  return total + a[0] + a[n - 1];
}
trace(run(150000));
