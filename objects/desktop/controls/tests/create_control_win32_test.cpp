// createControl and ActiveXControl under Wine, with the stand-in Flash
// control registered: a control placed over the movie by ProgID or class
// id, its automation object and window, initial properties from a bag,
// destroy, and what the bag answers a control.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "flashctl_test_support.h"
#include "objects/desktop/controls/control_property_bag_win32.h"
#include "player/shell/tests/main_frame_fixture.h"
#include "player_state.h"

namespace {

// DllRegisterServer and DllUnregisterServer share this signature, so one type serves both exports.
typedef HRESULT(STDAPICALLTYPE* RegisterProc)();

// Each unit is cut to a char, so only ASCII text survives intact.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Scripts hand window handles over as decimal text; std::stoull throws when no digits lead.
HWND AsWindow(const std::string& handle) { return reinterpret_cast<HWND>(uintptr_t(std::stoull(handle))); }

// Registers the control's module before each test, opens a frame with a movie in it for the
// controls to sit on, and removes the registration afterwards. Tests drive createControl through
// script text and check the answer together with the real windows.
class CreateControl : public MainFrameFixture {
protected:
    void SetUp() override
    {
        // A fatal assertion leaves only the function it is in, so the wrapper is needed to stop
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::SetUp());
        control_module_ = LoadLibraryW(flashctl_test::OcxPath().c_str());
        ASSERT_NE(nullptr, control_module_);
        auto reg = reinterpret_cast<RegisterProc>(
            reinterpret_cast<void*>(GetProcAddress(control_module_, "DllRegisterServer")));
        ASSERT_EQ(S_OK, reg());
        ProjectSettingsRecord().behaviourFlags = 0;
        ASSERT_NO_FATAL_FAILURE(MakeFrame());
        ShowFrameAt(HWND_TOPMOST, 100, 100, 400, 300);
        ASSERT_NO_FATAL_FAILURE(LoadScratchMovie(L"createcontrol.swf", flashctl_test::StandardMovie()));
    }
    void TearDown() override
    {
        // The frame goes first, with the controls living in it, because their code is in the
        // module that FreeLibrary may unload. The module handle is still null when SetUp stopped
        // early.
        MainFrameFixture::TearDown();
        if (control_module_) {
            auto unreg = reinterpret_cast<RegisterProc>(
                reinterpret_cast<void*>(GetProcAddress(control_module_, "DllUnregisterServer")));
            if (unreg) unreg();
            FreeLibrary(control_module_);
        }
    }

    int ChildCount(HWND parent)
    {
        int count = 0;
        // Walks the direct children only; windows nested deeper are not counted.
        for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++count;
        return count;
    }

    HMODULE control_module_ = nullptr;
};

TEST_F(CreateControl, PlacesAControlOverTheMovie)
{
    HWND flash = frame_->GetFlashHwnd();
    ASSERT_TRUE(IsWindow(flash));
    // The edges 10, 10, 110, 60 should come back as position 10,10 and size 100x50. The handle is
    // put last so that it can be cut off at the final space.
    std::string answer = RunAsResource("var c = createControl('ShockwaveFlash.ShockwaveFlash', 10, 10, 110, 60);"
                                       "c + ' ' + c.window.left + ',' + c.window.top + ' ' + c.window.width + 'x' +"
                                       " c.window.height + ' ' + c.activex.FlashVersion() + ' ' + c.window.handle;");
    ASSERT_EQ(0u, answer.find("[object ActiveXControl] 10,10 100x50 524288 ")) << answer;
    HWND control = AsWindow(answer.substr(answer.rfind(' ') + 1));
    // With no parent argument the control has to land in the movie's window.
    EXPECT_EQ(flash, GetParent(control));
    EXPECT_EQ(0xFFFF, GetDlgCtrlID(control));
    EXPECT_TRUE(IsWindowVisible(control));
}

TEST_F(CreateControl, ClassIdTextAndAParentWindow)
{
    std::string main = std::to_string(reinterpret_cast<uintptr_t>(frame_->hwnd()));
    // The null properties argument means no bag is made. The eighth argument names the main
    // window, so the parent's handle should be that one and not the movie's.
    std::string answer = RunAsResource("var c = createControl('{D27CDB6E-AE6D-11CF-96B8-444553540000}',"
                                       " 0, 0, 80, 40, null, 'any licence', getMainWnd().handle);"
                                       "c.window.parent.handle + ' ' + c.window.width + 'x' + c.window.height;");
    EXPECT_EQ(main + " 80x40", answer);
    // The defaults make a 50 x 50 control at the corner.
    EXPECT_EQ("0,0 50x50", RunAsResource("var d = createControl('ShockwaveFlash.ShockwaveFlash');"
                                         "d.window.left + ',' + d.window.top + ' ' +"
                                         " d.window.width + 'x' + d.window.height;"));
}

// The three calls fail at different points: an unknown ProgID is not resolved, the number 5 is not
// a string, and the last class id is well formed but has no registered class, so it fails only
// when creation is tried.
TEST_F(CreateControl, UnknownControlsGiveNullAndNoWindow)
{
    HWND flash = frame_->GetFlashHwnd();
    int before = ChildCount(flash);
    EXPECT_EQ("null null null", RunAsResource("'' + createControl('No.Such.Control') + ' ' + createControl(5) + ' ' +"
                                              " createControl('{00000000-0000-0000-0000-00000000ABCD}');"));
    // An unchanged count shows that failed attempts left no child window behind.
    EXPECT_EQ(before, ChildCount(flash));
}

TEST_F(CreateControl, DestroyTakesTheControlAndItsWindowDown)
{
    // The handle is saved first, since c.window is undefined after destroy. The second destroy
    // checks that repeating it does no harm.
    std::string answer = RunAsResource("var c = createControl('ShockwaveFlash.ShockwaveFlash', 0, 0, 60, 60);"
                                       "var h = c.window.handle; c.destroy(); c.destroy();"
                                       "h + ' ' + c.window + ' ' + c.activex;");
    size_t space = answer.find(' ');
    ASSERT_NE(std::string::npos, space) << answer;
    EXPECT_EQ(" undefined undefined", answer.substr(space));
    EXPECT_FALSE(IsWindow(AsWindow(answer.substr(0, space))));
}

TEST_F(CreateControl, ACollectedControlGoesAfterTheCollectionNotInsideIt)
{
    // make returns only the handle, so nothing in the script keeps the control object once it
    // ends. The handler notes the phase in which message 2, WM_DESTROY, arrives.
    const std::string handle = RunAsResource(
        "var phase = 'script', seen = '';"
        "function make() {"
        "  var c = createControl('ShockwaveFlash.ShockwaveFlash', 0, 0, 60, 60);"
        "  var w = c.window; w.onMessage = function(m) { if (m == 2) seen += phase + ';'; };"
        "  return w.handle;"
        "}"
        "make();");
    HWND window = AsWindow(handle);
    ASSERT_TRUE(IsWindow(window));
    ScriptVM* vm = frame_->scripts().interp()->vm;
    vm->collect_at_every_check = true;  // the ActiveXControl value is garbage now
    // The loop allocates arrays and objects to give the collector many chances to run while phase
    // is still 'collection'.
    Eval("phase = 'collection'; for (var i = 0; i < 30; i++) { var junk = [i, {n: i}]; } phase = 'after'; 0;");
    vm->collect_at_every_check = false;
    // The control's removal is deferred work, so messages are pumped until the window is gone.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    // A control taken down inside the collection would have recorded 'collection;' here. The
    // single entry also shows that the window was destroyed once.
    EXPECT_EQ("after;", Eval("seen;"));
}

// The later playing=FALSE beats Playing=TRUE, and 0x112233 is 17 * 65536 + 34 * 256 + 51 =
// 1122867. The empty Movie= is skipped, so the movie path after it is the one that counts.
TEST_F(CreateControl, PropertiesReachTheControlThroughItsBag)
{
    // The second file has another name than the movie in the frame, so finding it in a.Movie
    // proves that the value came from the bag.
    std::wstring other = ScratchFile(L"createcontrol2.swf");
    ASSERT_TRUE(flashctl_test::WriteBytes(other, flashctl_test::StandardMovie()));
    std::string path = Narrow(other);
    // The path goes into a script string literal, where a backslash would start an escape.
    for (char& c : path)
        if (c == '\\') c = '/';
    // A later piece wins; pieces without a name or a value are skipped.
    EXPECT_EQ("false false 1122867 true",
              RunAsResource("var c = createControl('ShockwaveFlash.ShockwaveFlash', 0, 0, 60, 60,"
                            " 'Playing=TRUE&playing=FALSE&LOOP=False&BackgroundColor=0x112233&=x&Movie=&movie=" +
                            path + "');"
                            "var a = c.activex;"
                            "a.Playing + ' ' + a.Loop + ' ' + a.BackgroundColor + ' ' +"
                            " (a.Movie.indexOf('createcontrol2') > 0);"));
}

TEST(ControlPropertyBag, ReadsConvertToTheTypeAsked)
{
    // The bag deletes itself through Release, so it is made with new and never deleted directly.
    CControlPropertyBag* bag =
        new CControlPropertyBag(u"Flag=TRUE&Short=0x7FFF1&Byte=258&Real=2.5&Text=Hello&Odd=maybe");
    IPropertyBag* unknown = nullptr;
    EXPECT_EQ(S_OK, bag->QueryInterface(IID_IPropertyBag, reinterpret_cast<void**>(&unknown)));
    // Gives back the reference QueryInterface added, without which the last Release below could
    // not reach zero.
    unknown->Release();
    EXPECT_EQ(E_NOINTERFACE, bag->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&unknown)));

    VARIANT v;
    VariantInit(&v);
    // The type is set before each Read because it selects the conversion.
    V_VT(&v) = VT_BOOL;
    EXPECT_EQ(S_OK, bag->Read(L"flag", &v, nullptr));
    EXPECT_EQ(VARIANT_TRUE, V_BOOL(&v));
    V_VT(&v) = VT_BOOL;
    EXPECT_EQ(E_INVALIDARG, bag->Read(L"Odd", &v, nullptr));
    // 0x7FFF1 fits into 32 bits, so it is not clamped; only the cut to 16 bits changes it, to -15
    // as a signed value.
    V_VT(&v) = VT_I2;
    EXPECT_EQ(S_OK, bag->Read(L"SHORT", &v, nullptr));
    EXPECT_EQ(SHORT(0xFFF1), V_I2(&v));  // 0x7FFF1 kept to 16 bits
    V_VT(&v) = VT_UI1;
    EXPECT_EQ(S_OK, bag->Read(L"Byte", &v, nullptr));
    // 258 is 256 + 2, and one byte keeps the 2.
    EXPECT_EQ(2, V_UI1(&v));
    V_VT(&v) = VT_R8;
    EXPECT_EQ(S_OK, bag->Read(L"Real", &v, nullptr));
    EXPECT_DOUBLE_EQ(2.5, V_R8(&v));
    V_VT(&v) = VT_BSTR;
    EXPECT_EQ(S_OK, bag->Read(L"Text", &v, nullptr));
    EXPECT_STREQ(L"Hello", V_BSTR(&v));
    // Frees the string that Read handed over, before the variant is used for another type.
    VariantClear(&v);
    // The name Real exists, so only the unsupported type can cause this failure; in the next read
    // only the missing name can.
    V_VT(&v) = VT_DATE;
    EXPECT_EQ(E_INVALIDARG, bag->Read(L"Real", &v, nullptr));
    V_VT(&v) = VT_I4;
    EXPECT_EQ(E_INVALIDARG, bag->Read(L"Missing", &v, nullptr));
    EXPECT_EQ(S_OK, bag->Write(L"Text", &v));
    // Zero shows that no call above left a reference behind.
    EXPECT_EQ(0u, bag->Release());
}

}  // namespace
