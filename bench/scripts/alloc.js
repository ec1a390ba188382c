// Garbage-heavy allocation: many short-lived objects beside a large live set.
function Node(value, next) {
  this.value = value;
  this.next = next;
}
function run(rounds) {
  var live = new Array();
  var i, r, tmp, total = 0;
  for (i = 0; i < 20000; i++) live.push(new Node(i, null));
  for (r = 0; r < rounds; r++) {
    tmp = null;
    for (i = 0; i < 100; i++) tmp = new Node(i + r, tmp);
    live[r % 20000] = new Node(r, tmp.next);
    total = (total + tmp.value + live[(r * 7) % 20000].value) % 1000000007;
  }
  return total;
}
trace(run(10000));
