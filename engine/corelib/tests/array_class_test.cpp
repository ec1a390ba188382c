// The Array class, run as scripts.
#include <gtest/gtest.h>

#include "engine/corelib/tests/script_runner.h"

namespace {

// Checks script arrays by running small scripts and comparing the text of their last expression.
// Most tests hand expect_cases a table of script and expected text, while the collection and
// large-array tests use a ScriptRunner directly, either to set up the VM first or to run several
// scripts in it. The expected texts pin this engine's own rules, some of which differ from
// standard JavaScript, so they should not be adjusted to match a browser.
TEST(ArrayClass, ConstructorAndLength)
{
    // A single whole number is a length, but 2.5 becomes the only element. Assigning a length
    // truncates 3.9 to 3 and ignores the text 'x'. Shrinking drops entries for good: growing again
    // to 5 brings back holes, not 'b' and 'c'.
    expect_cases({
        {"var a = new Array(3); a.length + ',' + a.join('-')", "3,--"},
        {"var a = Array(3, 4); a.length + ':' + a", "2:3,4"},
        {"var a = new Array(2.5); a.length + ':' + a[0]", "1:2.5"},
        {"var a = [5]; a.length + ':' + a[0]", "1:5"},
        {"var a = []; a.length", "0"},
        {"Array.length", "1"},
        {"Array.length = 9; Array.length", "1"},
        {"Array.toString()", "[object Array]"},
        {"var a = ['a', 'b', 'c']; a.length = 1; a.length + ':' + a", "1:a"},
        {"var a = ['a', 'b', 'c']; a.length = 1; a.length = 5; a.join('|')", "a||||"},
        {"var a = [1, 2]; a.length = 3.9; a.length", "3"},
        {"var a = [1, 2]; a.length = 'x'; a.length", "2"},
        {"var a = [1, 2]; a.x = 4; a.x", "4"},
    });
}

TEST(ArrayClass, JoinAndConcat)
{
    // Deleting an element closes the gap, so the length falls from 3 to 2. Holes join as empty
    // text, while stored undefined and null are spelled out. concat opens one array level, so
    // [[6]] adds the single element [6].
    expect_cases({
        {"var a = ['x', 'y', 'z']; delete a[1]; a.length + ':' + a.join()", "2:x,z"},
        {"var a = new Array(3); a[0] = 'x'; a[2] = 'z'; a.join()", "x,,z"},
        {"[undefined, null, 1.5, true].join('/')", "undefined/null/1.5/true"},
        {"[].join()", ""},
        {"[1, [2, 3]].join(';')", "1;2,3"},
        {"var o = new Object(); o.toString = function() { return 'o'; }; [o, o].join('')", "oo"},
        {"var a = [1, 2].concat(3, [4, 5], [[6]]); a.length + ':' + a", "6:1,2,3,4,5,6"},
        {"var a = [1]; var b = a.concat(); b.push(2); a.length + ',' + b.length", "1,2"},
        {"var h = new Array(2); h[1] = 'b'; var c = h.concat(['x']); c.length + ':' + c", "3:,b,x"},
    });
}

TEST(ArrayClass, StackAndQueueMethods)
{
    // Holes count as positions: popping one still shortens the array, and reverse moves the 1 from
    // index 0 to index 2. reverse works in place and returns undefined.
    expect_cases({
        {"var a = [1]; a.push(2, 3) + ':' + a", "3:1,2,3"},
        {"var a = [1, 2]; a.pop() + ':' + a.length", "2:1"},
        {"typeof [].pop()", "undefined"},
        {"var a = new Array(2); typeof a.pop() + a.length", "undefined1"},
        {"var a = ['a', 'b', 'c']; a.shift() + ':' + a", "a:b,c"},
        {"var a = ['a']; a.unshift('x', 'y') + ':' + a", "3:x,y,a"},
        {"var a = [1, 2, 3]; typeof a.reverse() + ':' + a", "undefined:3,2,1"},
        {"var a = new Array(3); a[0] = 1; a.reverse(); a.join('|')", "||1"},
    });
}

TEST(ArrayClass, SliceAndSplice)
{
    // Bounds given in the wrong order are swapped, so slice(3, 1) equals slice(1, 3). Negative
    // bounds count from the end and stop at 0, and a negative splice count removes nothing.
    expect_cases({
        {"[0, 1, 2, 3, 4].slice(3, 1)", "1,2"},
        {"[0, 1, 2, 3, 4].slice(-2)", "3,4"},
        {"[0, 1, 2, 3, 4].slice(1, -1)", "1,2,3"},
        {"[0, 1, 2].slice(-9, -8).length", "0"},
        {"[0, 1, 2].slice('1')", "0,1,2"},
        {"var a = ['a', 'b', 'c', 'd']; var r = a.splice(1); r + ':' + a", "b,c,d:a"},
        {"var a = ['a', 'b', 'c']; var r = a.splice(1, 1, 'x', 'y'); r + ':' + a", "b:a,x,y,c"},
        {"var a = ['a', 'b', 'c']; var r = a.splice(-1, 5); r + ':' + a", "c:a,b"},
        {"var a = ['a', 'b']; a.splice(0, -3, 'z'); a", "z,a,b"},
        // A start beyond the length puts the items at the end, so a later
        // push cannot make a second entry for one index.
        {"var a = ['a']; a.splice(5, 0, 'x'); a.push('y'); a.length + ':' + a", "3:a,x,y"},
        {"var a = [1, 2, 3]; a.splice(1, 1); a.push(9); a", "1,3,9"},
    });
}

TEST(ArrayClass, Sort)
{
    // Without a comparator the elements are compared as text, which puts 10 before 9. Undefined
    // values and holes go last. A comparator may return a boolean, as `down` does.
    expect_cases({
        {"var a = ['b', undefined, 'a']; typeof a.sort() + ':' + a.join('|')", "undefined:a|b|undefined"},
        {"var a = [10, 9, 1]; a.sort(); a", "1,10,9"},
        {"function up(x, y) { return x - y; } var a = [10, 9, 1]; a.sort(up); a", "1,9,10"},
        {"function up(x, y) { return x - y; } var a = [1.5, 0.5]; a.sort(up); a", "0.5,1.5"},
        {"function down(x, y) { return x < y; } var a = [1, 2, 3]; a.sort(down); a", "3,2,1"},
        {"var a = new Array(4); a[3] = 'b'; a[1] = 'a'; a.sort(); a.length + ':' + a.join('|')", "4:a|b||"},
        // Stable: equal keys keep their order.
        {"function first(p, q) { return p[0] - q[0]; } var a = [[1, 'x'], [0, 'y'], [1, 'z']]; a.sort(first);"
         " a[0][1] + a[1][1] + a[2][1]", "yxz"},
        {"var o = new Object(); o.toString = function() { return 'm'; }; var a = ['z', o, 'a']; a.sort(); a", "a,m,z"},
    });
}

// The comparator changes the very array being sorted. In the second case the result is the two
// smallest of all five values, so sorting continues with the original values and the final length
// limits what remains.
TEST(ArrayClass, ComparatorThatShrinksTheArrayIsSafe)
{
    expect_cases({
        {"function f(x, y) { a.length = 0; return x - y; } var a = [5, 4, 3, 2, 1]; a.sort(f); a.length", "0"},
        {"function f(x, y) { if (a.length > 2) a.length = 2; return x - y; } var a = [5, 4, 3, 2, 1]; a.sort(f); a",
         "1,2"},
        {"function f(x, y) { a.pop(); a.push(x); return x - y; } var a = [3, 1, 2]; a.sort(f); a.length", "3"},
        {"function f(x, y) { throw 'no'; } var a = [3, 1, 2]; a.sort(f); a.length", "3"},
    });
}

TEST(ArrayClass, SortWithCollectionsBetweenComparisons)
{
    // Since 7 and 40 share no factor, i * 7 % 40 yields k0 to k39 once each. In text order the
    // first ten are k0, k1, k10 to k17, so a[9] is k17. The join allocates inside the comparator,
    // giving collections a chance to run mid-sort.
    ScriptRunner runner;
    runner.vm->collect_at_every_check = true;
    runner.vm->heap.threshold = 0;
    EXPECT_EQ(runner.run("var a = []; for (var i = 0; i < 40; i++) a.push('k' + (i * 7 % 40));"
                         "function f(x, y) { var t = [x, y].join(''); a.length = 10; return x < y ? -1 : 1; } a.sort(f);"
                         "a.length + ':' + a[0] + a[9]"),
              "10:k0k17");
}

TEST(ArrayClass, LargeArraysGrowInLinearTime)
{
    ScriptRunner runner;
    // The numbers take 1088890 digits and the commas between them 199999, together 1288889.
    EXPECT_EQ(runner.run("var a = []; for (var i = 0; i < 200000; i++) a.push(i); var s = a.join(); s.length"),
              "1288889");
    // The length is above the signed 32-bit range with a single entry stored, so work must follow
    // the stored entries rather than the length.
    EXPECT_EQ(runner.run("var b = new Array(); b.length = 4000000000; b[3999999999] = 1; b.concat([2]).length"),
              "4000000001");
    EXPECT_EQ(runner.run("var c = new Array(); c.length = 1000000000; c[5] = 'x'; c.slice(0, 900000000).length"),
              "900000000");
}

}  // namespace
