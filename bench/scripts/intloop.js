// Integer loop arithmetic: counters, remainders, comparisons, accumulation.
function run(n) {
  var sum = 0;
  var i;
  for (i = 0; i < n; i++) {
    sum = (sum + i * 7 + (i % 13)) % 1000000007;
    if ((i & 255) == 0) sum = sum + 3;
  }
  return sum;
}
trace(run(5000000));
