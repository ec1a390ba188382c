// Regular expressions: search and global replace over a large text.
function makeText(lines) {
  var parts = new Array();
  var i;
  for (i = 0; i < lines; i++) parts.push("item" + i + " = value" + (i * 7 % 1000) + "; user" + (i % 50) + "@example.org");
  return parts.join("\n");
}
var text = makeText(50000);
var found = 0;
var i;
for (i = 0; i < 10; i++) if (text.search(/user4[0-9]@/) >= 0) found++;
var replaced = text.replace(/value([0-9]+)/g, "v$1");
var mails = text.replace(/[a-z]+[0-9]+@example\.org/g, "<mail>");
trace(found);
trace(replaced.length);
trace(mails.length);
