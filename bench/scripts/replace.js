// Global replace over a 1 MB text (linear in the text), also anchored at
// line starts, then a split of the result into its lines.
var text = "the quick brown fox jumps over the lazy dog\n";
while (text.length < 1048576) text = text + text;
var vowels = text.replace(/[aeiou]/g, "_");
var starts = text.replace(/^t/gm, "T");
var lines = starts.split("\n");
trace(text.length);
trace(vowels.length + starts.length);
trace(lines.length + " " + lines[1]);
