// The FlashPlayer class against a fake control: data binding, the movie
// array and object transfers, the control methods' argument rules and
// answers, the properties, and the class without a control.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/corelib/tests/test_text.h"
#include "engine/vm/gc.h"
#include "engine/vm/script_interp.h"
#include "engine/vm/string.h"
#include "objects/desktop/flashplayer/flash_player_host.h"
#include "player/classes/class_registration.h"

namespace {

// Widens byte by byte, so it suits ASCII literals only.
std::u16string W(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Variables in a table, every control call in a journal, answers set by
// the test.
class FakeControl : public FlashPlayerHost {
public:
    bool present = true;
    std::map<std::u16string, std::u16string> variables;
    std::vector<std::string> journal;  // writes and calls, not reads
    // Operations in this set fail before anything else is looked at, so they give no answer and
    // leave no journal line.
    std::set<FlashOp> failing;
    std::map<FlashOp, int32_t> numbers;  // answers of number reads
    int stage_width = 0, stage_height = 0, client_width = 0, client_height = 0;
    bool silent_print = false;
    uintptr_t window = 0;

    bool HasControl() override { return present; }
    bool Invoke(FlashOp op, const FlashArgs& args, FlashAnswer* answer) override
    {
        if (failing.count(op)) return false;
        switch (op) {
        case FlashOp::GetVariable: {
            auto found = variables.find(args.text[0]);
            // An absent variable is a failed call, not an empty text. The tests rely on the
            // difference: an empty text pulls as the number 0, while a failed read leaves the
            // bound value as it was.
            if (found == variables.end()) return false;
            answer->text = found->second;
            answer->has_text = true;
            return true;
        }
        case FlashOp::SetVariable:
            variables[args.text[0]] = args.text[1];
            journal.push_back("set " + A(args.text[0]) + "=" + A(args.text[1]));
            return true;
        case FlashOp::GetMovie:
            answer->text = u"movie.swf";
            answer->has_text = true;
            return true;
        case FlashOp::TGetPropertyNum: answer->real = 2.5; return true;
        // has_text stays false although the call succeeds, and the script then sees undefined.
        case FlashOp::TCurrentLabel: return true;  // a null label
        default: break;
        }
        auto number = numbers.find(op);
        // An operation with a prepared number counts as a read and returns before the journal.
        // Giving a number to an operation therefore hides its calls from the journal checks.
        if (number != numbers.end()) {
            answer->number = number->second;
            return true;
        }
        journal.push_back("op" + std::to_string(int(op)) + "(" + A(args.text[0]) + "," + A(args.text[1]) + "," +
                          std::to_string(args.number[0]) + "," + std::to_string(args.number[1]) + "," +
                          std::to_string(args.real) + ")");
        return true;
    }
    void GetStageSize(int* width, int* height) override { *width = stage_width, *height = stage_height; }
    void GetClientSize(int* width, int* height) override { *width = client_width, *height = client_height; }
    bool GetSilentPrint() override { return silent_print; }
    void SetSilentPrint(bool silent) override { silent_print = silent; }
    uintptr_t FlashWindow() override { return window; }
};

// Builds the line that Invoke journals for the same call. Both must keep one format, including
// std::to_string for the double, which turns 2.5 into "2.500000" on either side.
std::string call_text(FlashOp op, const char* a, const char* b, int n0, int n1, double real)
{
    return "op" + std::to_string(int(op)) + "(" + a + "," + b + "," + std::to_string(n0) + "," + std::to_string(n1) +
           "," + std::to_string(real) + ")";
}

class FlashPlayerClass : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake is in place before the interpreter is created and removed only after it is
        // destroyed, so class code that runs during either step still finds it.
        FlashPlayer_UseHost(&control);
        static const ClassRegistrarList list = player_class_registrars();
        interp = interp_create(nullptr, &list);
        vm_set_trace_sink(interp->vm, [](void* user, const char* text) { static_cast<std::string*>(user)->append(text).append("\n"); },
                          &trace);
    }
    void TearDown() override
    {
        // The interpreter goes first, while control can still serve it. The host and the service
        // tables are not tied to one interpreter, so they are reset here to keep one test's fakes
        // out of the next.
        interp_destroy(interp);
        FlashPlayer_UseHost(nullptr);
        FlashPlayer_SetWindowServices(nullptr);
        FlashPlayer_SetMovieClipServices(nullptr);
    }
    // The trace lines the script writes.
    std::string run(const char* source)
    {
        // Only the trace starts afresh. Script globals and bindings live on in the interpreter, so
        // a test can bind in one run and read in a later one.
        trace.clear();
        EXPECT_EQ(1, interp_eval_source(interp, source)) << interp->vm->message;
        // Reads of unhandled names warn; the tests look at the answers only.
        std::string lines;
        for (size_t start = 0, end; start < trace.size(); start = end + 1) {
            // The sink ends every text with a newline, so a line end is found each time and the
            // loop cannot run past the trace.
            end = trace.find('\n', start);
            if (trace.compare(start, 8, "Warning:") != 0) lines += trace.substr(start, end + 1 - start);
        }
        return lines;
    }

    FakeControl control;
    ScriptInterp* interp = nullptr;
    std::string trace;
};

// Covers the text rules through a real pull. "True" stays a string because only the exact
// lower-case words are booleans, and 99999999999 is clamped to 2147483647. The argument 7 is not a
// name and is passed over, and 'missing' has no movie variable, so the pull keeps what the script
// stored.
TEST_F(FlashPlayerClass, PullGivesTypedValues)
{
    const char* texts[][2] = {{"a", "12"}, {"b", "1.5"}, {"c", "0x10"}, {"d", "True"}, {"e", ""},
                              {"f", "99999999999"}, {"g", "true"}, {"h", "undefined"}};
    for (auto& t : texts) control.variables[W(t[0])] = W(t[1]);
    EXPECT_EQ("number 12\nnumber 1.5\nnumber 16\nstring True\nnumber 0\nnumber 2147483647\nboolean true\n"
              "undefined undefined\nstring kept\n",
              run("FlashPlayer.bindData('a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 7, 'missing');"
                  "FlashPlayer.missing = 'kept';"
                  "FlashPlayer.updateData();"
                  "var names = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'missing'];"
                  "for (var i = 0; i < names.length; i++) {"
                  "  var v = FlashPlayer[names[i]]; trace(typeof(v) + ' ' + v); }"));
    EXPECT_TRUE(control.journal.empty());  // a pull writes nothing
}

// Assignments change only the bound copy, and updateData(false) sends the copies to the movie. The
// push uses the spelling given to bindData, so a write to score arrives as Score, and the never
// assigned name goes out as the text undefined.
TEST_F(FlashPlayerClass, WritesStayLocalUntilPush)
{
    EXPECT_EQ("7\nundefined\n", run("FlashPlayer.bindData('Score', 'name');"
                                    "FlashPlayer.score = 7;"         // names match without case
                                    "FlashPlayer.unbound = 3;"       // accepted and dropped
                                    "trace(FlashPlayer.SCORE); trace(FlashPlayer.unbound);"));
    EXPECT_TRUE(control.journal.empty());
    run("FlashPlayer.updateData(false);");
    // Compared as a set, so the test does not depend on the order in which the bindings are
    // pushed.
    std::set<std::string> pushed(control.journal.begin(), control.journal.end());
    EXPECT_EQ((std::set<std::string>{"set Score=7", "set name=undefined"}), pushed);

    control.journal.clear();
    EXPECT_EQ("undefined\n", run("FlashPlayer.unbindAll(); FlashPlayer.updateData(0); trace(FlashPlayer.score);"));
    EXPECT_TRUE(control.journal.empty());
}

TEST_F(FlashPlayerClass, PathPrefixesReadAsMovieClips)
{
    // Stands in for the real service and just reports the path it is given. The swap comes after
    // SetUp, since registering the MovieClip class installs its own table. The table is static
    // because only its address is handed over.
    static const FlashMovieClipServices clips = {[](ScriptVM* vm, const char16_t* path, size_t n, ScriptValue* out) {
        string_from_cstr(vm, out, ("clip " + A(std::u16string(path, n))).c_str());
    }};
    FlashPlayer_SetMovieClipServices(&clips);
    // 'game' is never bound itself. It reads as a clip as long as one binding lies below it:
    // removing game.score leaves game.lives, and removing that too makes it undefined. The number
    // 5 among the names is ignored.
    EXPECT_EQ("clip game\nclip game\nundefined\n",
              run("FlashPlayer.bindData('game.score', 'game.lives');"
                  "trace(FlashPlayer.game);"
                  "FlashPlayer.unbindData('game.score', 5);"
                  "trace(FlashPlayer.game);"
                  "FlashPlayer.unbindData('game.lives');"
                  "trace(FlashPlayer.game);"));
}

// Runs the real MovieClip class. g.level is a second clip with a longer path, and g.score = 20
// lands in the same cell that FlashPlayer['game.score'] reads. After unbindAll the script still
// holds g, but its lookup finds no binding, so g.score is undefined.
TEST_F(FlashPlayerClass, MovieClipsWalkBoundPaths)
{
    control.variables[u"game.score"] = u"12";
    control.variables[u"game.level.name"] = u"cave";
    interp->vm->collect_at_every_check = true;  // every value made on the way must be held
    EXPECT_EQ("[object MovieClip]\nnumber 12\ncave\n20\nundefined\n5\nundefined\n",
              run("FlashPlayer.bindData('game.score', 'game.level.name'); FlashPlayer.updateData();"
                  "var g = FlashPlayer.game; trace(g);"
                  "trace(typeof(g.score) + ' ' + g.score);"
                  "trace(g.level.name);"
                  "g.score = 20; trace(FlashPlayer['game.score']);"
                  "trace(g.other); g.other = 5; trace(g.other);"  // unbound names are the value's own
                  "FlashPlayer.unbindAll(); trace(g.score);"));
    EXPECT_TRUE(control.journal.empty());
}

// Between the two runs only the binding refers to the list. The strings are joined at run time and
// one sits in a nested object, so the collector must follow the bound value all the way down.
TEST_F(FlashPlayerClass, BoundValuesSurviveCollection)
{
    run("FlashPlayer.bindData('list'); FlashPlayer.list = ['x' + 1, {deep: 'y' + 2}];");
    heap_collect(interp->vm, nullptr, nullptr);
    EXPECT_EQ("x1 y2\n", run("var l = FlashPlayer.list; trace(l[0] + ' ' + l[1].deep);"));
}

// With a usable length the elements are read one by one: a.2 is absent and a.3 holds the text
// undefined, and both come out undefined. The length 5001 is not accepted, so the text of big is
// split instead and its empty piece dropped, leaving two. A negative length gives an empty array,
// while a name with neither length nor text gives undefined.
TEST_F(FlashPlayerClass, GetArrayReadsElementsOrSplitsText)
{
    control.variables = {{u"a.length", u"4"}, {u"a.0", u"1"}, {u"a.1", u"two"}, {u"a.3", u"undefined"},
                         {u"big.length", u"5001"}, {u"big", u"p,,q"}, {u"plain", u"x,y"},
                         {u"neg.length", u"-3"}};
    EXPECT_EQ("4 number 1 two true true\n2 p q\n2 x y\n0\nundefined\n",
              run("var a = FlashPlayer.getArray('a');"
                  "trace(a.length + ' ' + typeof(a[0]) + ' ' + a[0] + ' ' + a[1] + ' ' + (a[2] == undefined) + ' ' + (a[3] == undefined));"
                  "var b = FlashPlayer.getArray('big'); trace(b.length + ' ' + b[0] + ' ' + b[1]);"
                  "var p = FlashPlayer.getArray('plain'); trace(p.length + ' ' + p[0] + ' ' + p[1]);"
                  "trace(FlashPlayer.getArray('neg').length);"
                  "trace(FlashPlayer.getArray('nothing'));"));
}

TEST_F(FlashPlayerClass, PutArrayAndObjects)
{
    // Index 2 is a hole and is written as undefined. In the object, the function and the nested
    // plain object are skipped, while the array goes out as one text joined by commas.
    run("var list = [1, 'x']; list[3] = true; FlashPlayer.putArray('list', list);"
        "function f() {}"
        "var o = {}; o.n = 1; o.s = 'text'; o.skipped = {}; o.d = 2.5; o.f = f; o.b = false; o.a = [1, 2];"
        "FlashPlayer.putObject('o', o);");
    EXPECT_EQ((std::vector<std::string>{"set list.0=1", "set list.1=x", "set list.2=undefined", "set list.3=true",
                                        "set o.n=1", "set o.s=text", "set o.d=2.5", "set o.b=false", "set o.a=1,2"}),
              control.journal);
    // putArray writes the elements but no length variable.
    EXPECT_EQ(0u, control.variables.count(u"list.length"));

    // A huge sparse length costs only the elements present.
    control.journal.clear();
    // Here the gap is not filled with undefined texts as list.2 was. Visiting each index up to 4e9
    // would never finish in a test.
    run("var sparse = ['a']; sparse[4e9] = 'b'; FlashPlayer.putArray('s', sparse);");
    EXPECT_EQ((std::vector<std::string>{"set s.0=a", "set s.4000000000=b"}), control.journal);
    control.variables = {{u"o.x", u"1"}, {u"o.y", u"2"}};
    EXPECT_EQ("1 2\n", run("var names = ['x']; names[4e9] = 'y';"
                           "var got = FlashPlayer.getObject('o', names); trace(got.x + ' ' + got.y);"));

    // Names may come as strings and arrays mixed. A non-string inside an array is skipped, but a
    // bare 5 as an argument makes the whole call give undefined. The members stay texts, so
    // typeof(o.x) is string even for "10".
    control.variables = {{u"o.x", u"10"}, {u"o.y", u"20"}, {u"o.z", u"30"}};
    EXPECT_EQ("string 10 20 30 undefined\nundefined\n",
              run("var o = FlashPlayer.getObject('o', 'x', ['y', 4, 'z'], 'w');"
                  "trace(typeof(o.x) + ' ' + o.x + ' ' + o.y + ' ' + o.z + ' ' + o.w);"
                  "trace(FlashPlayer.getObject('o', 'x', 5));"));
}

// A wrong argument type gives undefined without reaching the control, whereas a call that reaches
// it and fails gives the method's own failure value. The string '3' is no frame number, and
// targetSetPropertyNum refuses the integer 5 but takes 2.5.
TEST_F(FlashPlayerClass, ControlMethodsCheckArgumentsAndAnswer)
{
    control.numbers[FlashOp::CurrentFrame] = 4;
    control.numbers[FlashOp::IsPlaying] = 1;
    control.numbers[FlashOp::FlashVersion] = 0x80000;
    control.variables[u"v"] = u"text";
    EXPECT_EQ("true\nundefined\n4\ntrue\n524288\ntext\nundefined\nundefined\n2.5\nundefined\n[object FlashPlayer]\n",
              run("trace(FlashPlayer.gotoFrame(3));"
                  "trace(FlashPlayer.gotoFrame('3'));"
                  "trace(FlashPlayer.currentFrame());"
                  "trace(FlashPlayer.isPlaying());"
                  "trace(FlashPlayer.flashVersion());"
                  "trace(FlashPlayer.getVariable('v'));"
                  "trace(FlashPlayer.getVariable('none'));"
                  "trace(FlashPlayer.targetCurrentLabel('_root'));"
                  "trace(FlashPlayer.targetGetPropertyNum('_root', 2));"
                  "trace(FlashPlayer.targetSetPropertyNum('_root', 2, 5));"
                  "trace(FlashPlayer.toString());"));
    // One line is enough: the refused calls never got here, and the reads are answered before the
    // fake journals anything.
    EXPECT_EQ((std::vector<std::string>{call_text(FlashOp::GotoFrame, "", "", 3, 0, 0)}), control.journal);

    control.journal.clear();
    EXPECT_EQ("true\ntrue\n", run("trace(FlashPlayer.targetSetPropertyNum('_root', 2, 2.5));"
                                  "trace(FlashPlayer.loadMovie(0, 'next.swf'));"));
    // The layer and the file name travel in separate slots, so the text comes first in the journal
    // although the script passes the number first.
    EXPECT_EQ((std::vector<std::string>{call_text(FlashOp::TSetPropertyNum, "_root", "", 2, 0, 2.5),
                                        call_text(FlashOp::LoadMovie, "next.swf", "", 0, 0, 0)}),
              control.journal);

    // CurrentFrame still has its prepared answer 4, but failing wins. Failure answers differ by
    // method: -1 for frames and percent, 0 for the version, false for play and undefined for the
    // target property.
    control.failing = {FlashOp::CurrentFrame, FlashOp::PercentLoaded, FlashOp::FlashVersion, FlashOp::Play,
                       FlashOp::TCurrentFrame, FlashOp::TGetPropertyNum, FlashOp::GetTotalFrames};
    EXPECT_EQ("-1 -1 0 false -1 undefined -1\n",
              run("trace(FlashPlayer.currentFrame() + ' ' + FlashPlayer.percentLoaded() + ' ' +"
                  " FlashPlayer.flashVersion() + ' ' + FlashPlayer.play() + ' ' +"
                  " FlashPlayer.targetCurrentFrame('_root') + ' ' + FlashPlayer.targetGetPropertyNum('_root', 1) +"
                  " ' ' + FlashPlayer.totalFrames);"));
}

TEST_F(FlashPlayerClass, PropertiesTakeTheirTypesOnly)
{
    control.numbers[FlashOp::GetQuality] = 1;
    control.numbers[FlashOp::GetTotalFrames] = 9;
    // Values are not converted between strings and numbers, so '2', 'no' and the mode 5 are
    // dropped without a call. Loop does take the number 0, and true for menu arrives as 1. Writing
    // totalFrames has no effect.
    run("FlashPlayer.quality = 2; FlashPlayer.quality = '2'; FlashPlayer.loop = 0; FlashPlayer.loop = 'no';"
        "FlashPlayer.menu = true; FlashPlayer.wmode = 'Transparent'; FlashPlayer.wmode = 5;"
        "FlashPlayer.totalFrames = 3;");
    EXPECT_EQ((std::vector<std::string>{call_text(FlashOp::SetQuality, "", "", 2, 0, 0),
                                        call_text(FlashOp::SetLoop, "", "", 0, 0, 0),
                                        call_text(FlashOp::SetMenu, "", "", 1, 0, 0),
                                        call_text(FlashOp::SetWMode, "Transparent", "", 0, 0, 0)}),
              control.journal);
    // quality reads 1 although 2 was just assigned, because each read asks the control and the
    // fake keeps its prepared answer. showPrintDlg is the inverse of the host's silent flag, so
    // setting it to false turns silent printing on.
    EXPECT_EQ("1 9 movie.swf\ntrue false\n",
              run("trace(FlashPlayer.quality + ' ' + FlashPlayer.totalFrames + ' ' + FlashPlayer.movie);"
                  "var before = FlashPlayer.showPrintDlg; FlashPlayer.showPrintDlg = false;"
                  "trace(before + ' ' + FlashPlayer.showPrintDlg);"));
    EXPECT_TRUE(control.silent_print);
}

// In show-all mode the scale is the smaller of 800/400 and 800/300, so 2. The movie then fills 800
// by 600, and the spare height of 200 puts it 100 down: the vertical range 0 to 300 becomes 100 to
// 700. Three arguments instead of four give undefined, and so does a stage width of zero.
TEST_F(FlashPlayerClass, MovieToWindowAndMovieInfo)
{
    control.stage_width = 400, control.stage_height = 300;
    control.client_width = 800, control.client_height = 800;
    control.numbers[FlashOp::GetScaleMode] = 0;
    EXPECT_EQ("0 800 100 700\nundefined\nnull\n",
              run("var r = FlashPlayer.movieToWindow(0, 400.0, 0, 300);"
                  "trace(r.left + ' ' + r.right + ' ' + r.top + ' ' + r.bottom);"
                  "trace(FlashPlayer.movieToWindow(0, 1, 2));"
                  "trace(FlashPlayer.getMovieInfo('no such movie.swf'));"));
    control.stage_width = 0;
    EXPECT_EQ("undefined\n", run("trace(FlashPlayer.movieToWindow(0, 1, 2, 3));"));
}

TEST_F(FlashPlayerClass, WindowNeedsTheWindowClass)
{
    control.window = 0x1234;
    FlashPlayer_SetWindowServices(nullptr);  // the Window class gives its own where it is built in
    // Without the services the property reads as null even though the control has a window, and
    // assigning a handler does no harm.
    EXPECT_EQ("null\n", run("trace(FlashPlayer.window); FlashPlayer.onContextMenu = function() {};"));

    // Static, because the lambdas below must capture nothing to convert to plain function
    // pointers.
    static int wraps = 0;
    static std::string handler;
    static const FlashWindowServices windows = {
        [](ScriptVM* vm, uintptr_t hwnd, ScriptValue* out) {
            ++wraps;
            string_from_cstr(vm, out, ("window " + std::to_string(hwnd)).c_str());
        },
        [](const ScriptValue& value) -> uintptr_t { return value.tag == TagString ? 0x1234 : 0; },
        [](ScriptVM*, const ScriptValue& window, const ScriptValue& value) {
            handler = A(std::u16string(window.u.s->text, window.u.s->length)) + (value.tag == TagFunction ? " function" : " cleared");
        }};
    FlashPlayer_SetWindowServices(&windows);
    // 4660 is 0x1234 in decimal. The second service maps the string made by the first back to that
    // same handle.
    EXPECT_EQ("window 4660\nwindow 4660\n", run("trace(FlashPlayer.window); trace(FlashPlayer.window);"));
    EXPECT_EQ(1, wraps);  // the kept value is reused
    run("FlashPlayer.onContextMenu = function() {};");
    EXPECT_EQ("window 4660 function", handler);
    // A value that is not a function is still passed on to the service, which is how a script
    // removes its handler.
    run("FlashPlayer.onContextMenu = null;");
    EXPECT_EQ("window 4660 cleared", handler);
}

// Without a control even toString gives undefined, though it needs no answer from the movie.
TEST_F(FlashPlayerClass, WithoutControlNothingAnswers)
{
    control.present = false;
    EXPECT_EQ("undefined undefined undefined\n",
              run("FlashPlayer.bindData('x'); FlashPlayer.quality = 2;"
                  "trace(FlashPlayer.play() + ' ' + FlashPlayer.playing + ' ' + FlashPlayer.toString());"));
    EXPECT_TRUE(control.journal.empty());
    // The global object exists all the same, and new gives back that one object instead of a
    // second.
    EXPECT_EQ("object true\n", run("trace(typeof(FlashPlayer) + ' ' + (new FlashPlayer() == FlashPlayer));"));
}

}  // namespace
