// Object properties: create, read and update named members.
function Point(x, y) {
  this.x = x;
  this.y = y;
  this.hits = 0;
}
function run(n) {
  var pts = new Array();
  var i, p, total = 0;
  for (i = 0; i < 200; i++) pts.push(new Point(i, i * 2));
  for (i = 0; i < n; i++) {
    p = pts[i % 200];
    p.hits = p.hits + 1;
    p.x = p.x + p.y % 7;
    total = total + p.x % 1000 + p.hits;
    total = total % 1000000007;
  }
  return total;
}
trace(run(2000000));
