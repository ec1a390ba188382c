// DirectX and Joystick over a simulated display and joystick: GUID texts,
// the events of a read, display-mode switching and the members' answers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "objects/media/directx/directx_class.h"
#include "objects/media/directx/joystick_rules.h"
#include "objects/media/test_support/class_script.h"

namespace {

// Upper case, because the tests compare it directly with what GuidText returns.
const char kStickGuid[] = "{6F1D2B60-D5A0-11CF-BFC7-444553540000}";

TEST(JoystickRules, GuidTexts)
{
    GuidBytes guid;
    ASSERT_TRUE(ParseGuidText(u"{6f1d2b60-d5a0-11cf-bfc7-444553540000}", &guid));
    // The first three fields appear with their bytes reversed, the last eight in the order of the
    // text.
    const uint8_t expected[16] = {0x60, 0x2B, 0x1D, 0x6F, 0xA0, 0xD5, 0xCF, 0x11,
                                  0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(guid.bytes, expected, 16), 0);
    EXPECT_EQ(GuidText(guid), kStickGuid);
    // In turn: empty, no braces, one digit short, a letter that is not hexadecimal, a wrong
    // separator, one character too many, and plain text. The length is printed on failure to tell
    // them apart.
    for (const char16_t* bad : {u"", u"6F1D2B60-D5A0-11CF-BFC7-444553540000", u"{6F1D2B60-D5A0-11CF-BFC7-44455354000}",
                                u"{6F1D2B60-D5A0-11CF-BFC7-44455354000G}", u"{6F1D2B60+D5A0-11CF-BFC7-444553540000}",
                                u"{6F1D2B60-D5A0-11CF-BFC7-444553540000}x", u"joystick"})
        EXPECT_FALSE(ParseGuidText(bad, &guid)) << std::u16string(bad).size();
}

TEST(JoystickRules, EventsOfOneRead)
{
    struct Case {
        int32_t x, y;
        std::vector<int> pressed;
        int64_t centre, dead_zone;
        std::string expected;  // L U R D, then P<n>
    } cases[] = {
        {-5000, 0, {}, 0, 2000, "L"},
        {5000, 5000, {}, 0, 2000, "RD"},
        {-2000, 2000, {}, 0, 2000, ""},  // on the edge of the dead zone
        {-2001, -2001, {}, 0, 2000, "LU"},
        {0, 0, {7, 2}, 0, 2000, "P2P7"},
        {32767, 32767, {}, 32768, 2000, ""},  // a 0..65535 stick at rest
        {100, 65535, {31}, 32768, 0, "LDP31"},
    };
    for (const Case& c : cases) {
        JoystickState state = {};
        state.x = c.x;
        state.y = c.y;
        for (int b : c.pressed) state.buttons[b] = 0x80;
        // This is set in every case, so a P5 in any result would mean that the lower bits were
        // taken for a press.
        state.buttons[5] = 0x7F;  // only bit 7 means pressed
        std::string got;
        // The letters stand in the order of the handler indices, left 0, up 1, right 2 and down 3,
        // so reordering the enum breaks this lookup.
        for (const JoystickEvent& e : JoystickEventsOf(state, c.centre, c.dead_zone))
            got += e.handler == kJoystickPress ? "P" + std::to_string(e.button) : std::string(1, "LURD"[e.handler]);
        EXPECT_EQ(got, c.expected) << c.x << "," << c.y;
    }
    EXPECT_EQ(JoystickCentre(-10000, 10000), 0);
    EXPECT_EQ(JoystickCentre(0, 65535), 32768);
}

// Stands in for the system: tests set the fields to choose the answers, then read the logs and
// counters. Displays and sticks keep a reference to it, and their destructors write to it, so it
// must outlive every interpreter that may hold one.
struct SimulatedWorld : DirectXSystem {
    // Display
    bool has_display = true, exclusive_fails = false, mode_fails = false, normal_fails = false;
    int displays_made = 0, displays_alive = 0;
    std::vector<std::string> display_log;
    // Joystick
    JoystickState state = {};
    // Stays in force for every following read until a test changes it.
    JoystickRead next_read = JoystickRead::Ok;
    bool has_range = true, has_deadzone = true;
    int32_t range_min = -10000, range_max = 10000, dead_zone = 2000;
    std::vector<std::string> button_names = {"Trigger", "Thumb"};
    int sticks_alive = 0, reacquired = 0;

    struct Display : DisplayDriver {
        SimulatedWorld& w;
        explicit Display(SimulatedWorld& world) : w(world) { w.displays_alive++; }
        ~Display() override { w.displays_alive--; }
        bool take_exclusive() override { return log("exclusive", !w.exclusive_fails); }
        bool set_normal() override { return log("normal", !w.normal_fails); }
        bool set_mode(uint32_t width, uint32_t height, uint32_t bits) override
        {
            return log("mode " + std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bits),
                       !w.mode_fails);
        }
        bool restore_mode() override { return log("restore", true); }
        // Records the call before answering, so refused calls appear in the log too.
        bool log(const std::string& call, bool answer)
        {
            w.display_log.push_back(call);
            return answer;
        }
    };
    struct Stick : JoystickDevice {
        SimulatedWorld& w;
        explicit Stick(SimulatedWorld& world) : w(world) { w.sticks_alive++; }
        ~Stick() override { w.sticks_alive--; }
        JoystickRead read_state(JoystickState* s) override
        {
            // The caller's state is left alone unless the read succeeds, as with the DirectInput
            // device.
            if (w.next_read == JoystickRead::Ok) *s = w.state;
            return w.next_read;
        }
        // Counts the call, then answers true through the comma operator.
        bool reacquire() override { return ++w.reacquired, true; }
        bool button_name(uint32_t i, std::string* name) override
        {
            if (i >= w.button_names.size()) return false;
            *name = w.button_names[i];
            return true;
        }
        // When the property is switched off, the short circuit leaves both outputs unwritten.
        bool range(int32_t* lo, int32_t* hi) override { return w.has_range && (*lo = w.range_min, *hi = w.range_max, true); }
        bool deadzone(int32_t* d) override { return w.has_deadzone && (*d = w.dead_zone, true); }
    };

    std::unique_ptr<DisplayDriver> create_display() override
    {
        if (!has_display) return nullptr;
        displays_made++;
        return std::unique_ptr<DisplayDriver>(new Display(*this));
    }
    std::vector<JoystickInstance> joysticks() override
    {
        JoystickInstance stick;
        stick.name = "Pad \xE9";  // ANSI e-acute
        ParseGuidText(u"{6F1D2B60-D5A0-11CF-BFC7-444553540000}", &stick.guid);
        return {stick};
    }
    std::unique_ptr<JoystickDevice> acquire_joystick(const GuidBytes& guid) override
    {
        // Comparing the formatted text makes the case used by the script irrelevant. Any GUID but
        // the one stick's is refused.
        if (GuidText(guid) != kStickGuid) return nullptr;
        return std::unique_ptr<JoystickDevice>(new Stick(*this));
    }
};

class DirectXClass : public ::testing::Test {
protected:
    void SetUp() override { SetDirectXSystem(&world); }
    void TearDown() override
    {
        // The interpreter goes first, while the world its objects refer to is still installed.
        script.reset();
        SetDirectXSystem(nullptr);
    }
    std::string run(const std::string& source) { return script->run(source); }

    // Declared before `script` so that it is destroyed after it.
    SimulatedWorld world;
    // Built with the fixture, before SetUp installs the world, so the classes have to look the
    // system up when used and not when registered.
    std::unique_ptr<ClassScript> script{new ClassScript({DirectX_Register})};
};

TEST_F(DirectXClass, DisplayModes)
{
    // The cases share one interpreter and build on each other, so their order matters: a mode
    // change logs "exclusive" only when none is in force, and restore() calls the driver only
    // after a change. A missing or non-numeric argument answers false without reaching the driver.
    struct Case {
        const char* source;
        const char* expected;
        std::vector<std::string> log;
    } cases[] = {
        {"DirectX.restore()", "true", {}},  // nothing changed yet
        {"DirectX.setDisplayMode(800, 600)", "false", {}},
        {"DirectX.setDisplayMode(800, '600', 16)", "false", {}},
        {"DirectX.setDisplayMode(800, 600, 16)", "true", {"exclusive", "mode 800x600x16"}},
        {"DirectX.setDisplayMode(1024, 768, 32)", "true", {"mode 1024x768x32"}},  // exclusive taken once
        {"DirectX.canSetDisplayMode()", "true", {}},
        {"DirectX.restore()", "true", {"normal", "restore"}},
        {"DirectX.setDisplayMode(640, 480, 8)", "true", {"exclusive", "mode 640x480x8"}},
        {"DirectX.restore()", "true", {"normal", "restore"}},
        {"String(DirectX) + '|' + String(new DirectX())", "[object DirectX]|[object DirectX]", {}},
    };
    for (const Case& c : cases) {
        // Emptied each time so that a case sees only its own driver calls.
        world.display_log.clear();
        EXPECT_EQ(run(c.source), c.expected) << c.source;
        EXPECT_EQ(world.display_log, c.log) << c.source;
    }
    // One DirectDraw object serves all the cases, even across restore().
    EXPECT_EQ(world.displays_made, 1);
    script.reset();  // the interpreter's end releases the DirectDraw object
    EXPECT_EQ(world.displays_alive, 0);
}

TEST_F(DirectXClass, DisplayFailures)
{
    world.exclusive_fails = true;
    EXPECT_EQ(run("DirectX.setDisplayMode(800, 600, 16)"), "false");
    world.exclusive_fails = false;
    world.mode_fails = true;
    EXPECT_EQ(run("DirectX.setDisplayMode(800, 600, 16)"), "false");
    // The mode was never set, yet exclusive cooperation was taken, so restore() still has
    // something to undo and reports that this failed.
    world.normal_fails = true;
    EXPECT_EQ(run("DirectX.restore()"), "false");
    world.normal_fails = false;
    // A failed restore is not final; the next one succeeds once the driver lets it.
    EXPECT_EQ(run("DirectX.restore()"), "true");

    SimulatedWorld none;
    none.has_display = false;
    SetDirectXSystem(&none);
    // A new interpreter is needed because the fixture's one already holds a display made by
    // `world`.
    ClassScript fresh({DirectX_Register});
    // With no display, restore() still answers true, since there is nothing to undo.
    EXPECT_EQ(fresh.run("DirectX.canSetDisplayMode() + '|' + DirectX.setDisplayMode(800, 600, 16) + '|' + "
                        "DirectX.restore()"),
              "false|false|true");
}

TEST_F(DirectXClass, JoystickListAndAcquisition)
{
    // `list` is a script global, and the later runs in this test go on using it.
    EXPECT_EQ(run("var list = DirectX.joysticks; list.length + '|' + list[0].guid"),
              std::string("1|") + kStickGuid);
    // The result comes back with the accented letter as an escape, hence the doubled backslash.
    EXPECT_EQ(run("list[0].name"), "Pad \\u00E9");
    EXPECT_EQ(run("var j = DirectX.acquireJoystick(list[0].guid); String(j)"), "[object Joystick]");
    EXPECT_EQ(run("String(new Joystick('{6f1d2b60-d5a0-11cf-bfc7-444553540000}'))"), "[object Joystick]");
    // Every failure gives null, even from `new`: text that is not a GUID, a GUID no stick has, a
    // missing argument and a number.
    for (const char* source : {"new Joystick('not a guid')", "Joystick('{00000000-0000-0000-0000-000000000000}')",
                               "DirectX.acquireJoystick()", "DirectX.acquireJoystick(12)"})
        EXPECT_EQ(run(source), "null") << source;
    // The members belong to acquired joysticks and not to the constructor.
    EXPECT_EQ(run("typeof Joystick.x + '|' + typeof Joystick.read"), "undefined|undefined");
    // Dropping the last reference and collecting must destroy the stick, and also those made in
    // passing above.
    run("j = null;");
    script->collect();
    EXPECT_EQ(world.sticks_alive, 0);
}

TEST_F(DirectXClass, ReadFiresEventsWhileTheConditionHolds)
{
    // The closing assignment of 7 must not displace the function already set, which the L in the
    // log below confirms.
    run("var j = new Joystick('" + std::string(kStickGuid) + "'); var log = '';"
        "j.onLeft = function () { log += 'L'; }; j.onRight = function () { log += 'R'; };"
        "j.onUp = function () { log += 'U'; }; j.onDown = function () { log += 'D'; };"
        "j.onPress = function (b) { log += 'P' + b; }; j.onLeft = 7;");
    script->collect();  // the object keeps its handlers alive
    world.state.x = -5000;
    world.state.y = 9000;
    world.state.buttons[3] = world.state.buttons[1] = 0x80;
    // The state does not change between the two reads, yet all events fire again. With centre 0
    // and dead zone 2000, -5000 is left and 9000 is down; buttons follow in ascending order,
    // whatever order they were set in.
    EXPECT_EQ(run("j.read(); j.read(); log"), "LDP1P3LDP1P3");
    world.state = {};
    // One short of the edge at 2000, and the buttons were cleared as well, so nothing fires.
    world.state.x = 1999;
    EXPECT_EQ(run("log = ''; j.read(); log"), "");

    // The range is asked for again on a later read: the left limit is now 32768 - 2000 = 30768,
    // and 30000 lies below it, while y rests exactly on the centre.
    world.range_min = 0;
    world.range_max = 65535;
    world.state.x = 30000;  // left of the centre 32768 by more than the dead zone
    world.state.y = 32768;
    EXPECT_EQ(run("j.read(); log"), "L");
    // Without either property, read() falls back to fixed values: 2001 is just past the dead zone
    // and fires right, while -1999 is inside it.
    world.has_range = false;  // centre 0
    world.has_deadzone = false;  // dead zone 2000
    world.state.x = 2001;
    world.state.y = -1999;
    EXPECT_EQ(run("log = ''; j.read(); log"), "R");

    // A lost read fires nothing, keeps the previous state, so x is still 2001, and reacquires
    // once.
    world.next_read = JoystickRead::InputLost;
    world.state.x = -9000;
    EXPECT_EQ(run("log = ''; j.read(); log + '|' + j.x"), "|2001");
    EXPECT_EQ(world.reacquired, 1);
    // A plain failure fires nothing either, but does not try to reacquire.
    world.next_read = JoystickRead::Failed;
    EXPECT_EQ(run("j.read(); log"), "");
    EXPECT_EQ(world.reacquired, 1);
}

TEST_F(DirectXClass, JoystickMembers)
{
    // In field order: six axes, two sliders, four hats, then the buttons. The second hat checks
    // that the value reaches the script unsigned, as 4294967295 and not as -1.
    world.state = {-1, 2, -3, 4, -5, 6, {70, -80}, {9000, 0xFFFFFFFFu, 0, 18000}, {}};
    world.state.buttons[0] = 0x80;
    world.state.buttons[31] = 0xFF;
    run("var j = new Joystick('" + std::string(kStickGuid) + "'); j.read();");
    // Besides plain values, these check the edges: a button index outside 0 to 31, or one given as
    // a string, answers false; assigning to an axis has no effect; a handler that was never set
    // reads as undefined.
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"[j.x, j.y, j.z, j.rx, j.ry, j.rz, j.uaxis, j.vaxis].join(',')", "-1,2,-3,4,-5,6,70,-80"},
        {"[j.pov0, j.pov1, j.pov2, j.pov3].join(',')", "9000,4294967295,0,18000"},
        {"[j.buttonState(0), j.buttonState(1), j.buttonState(31), j.buttonState(32), j.buttonState(40), "
         "j.buttonState(-1), j.buttonState('0')].join(',')",
         "true,false,true,false,false,false,false"},
        {"j.buttons.join(',')", "Trigger,Thumb"},
        {"j.range.xMin + ',' + j.range.xMax", "-10000,10000"},
        {"j.deadzone", "2000"},
        {"j.x = 5; j.x", "-1"},
        {"typeof j.onLeft", "undefined"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.source), c.expected) << c.source;
    // The members report a missing property, null for the range and undefined for the dead zone,
    // whereas read() falls back to defaults.
    world.has_range = false;
    world.has_deadzone = false;
    // The stick now answers for 40 buttons, to show that the list of names has a fixed limit.
    world.button_names.assign(40, "B");
    EXPECT_EQ(run("j.range === null && typeof j.deadzone == 'undefined'"), "true");
    EXPECT_EQ(run("j.buttons.length"), "31");
}

}  // namespace
