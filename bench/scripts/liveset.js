// Short-lived objects beside a large, fixed live set (200,000 objects):
// every collection marks the whole live set.
function Node(value, next) {
  this.value = value;
  this.next = next;
}
function run(liveCount, rounds) {
  var live = new Array();
  var i, r, tmp, total = 0;
  for (i = 0; i < liveCount; i++) live.push(new Node(i, null));
  for (r = 0; r < rounds; r++) {
    tmp = null;
    for (i = 0; i < 20; i++) tmp = new Node(i + r, tmp);
    live[r % liveCount].value = tmp.value;
    total = (total + tmp.value + live[(r * 7) % liveCount].value) % 1000000007;
  }
  return total;
}
trace(run(200000, 100000));
