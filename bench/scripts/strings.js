// String building and slicing: concatenation, substring, indexOf, charCodeAt.
function build(n) {
  var s = "";
  var i;
  for (i = 0; i < n; i++) s = s + String.fromCharCode(97 + i % 26);
  return s;
}
function scan(s, rounds) {
  var total = 0;
  var r, i, piece;
  for (r = 0; r < rounds; r++) {
    for (i = 0; i + 10 < s.length; i = i + 97) {
      piece = s.substring(i, i + 10);
      total = total + piece.charCodeAt(3) + piece.indexOf("k") + piece.length;
    }
  }
  return total;
}
var text = build(10000);
trace(text.length);
trace(scan(text, 250));
