// Recursive calls: call frames, argument passing, small-integer arithmetic.
function fib(n) {
  if (n < 2) return n;
  return fib(n - 1) + fib(n - 2);
}
trace(fib(32));
