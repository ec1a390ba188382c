// The Menu class under Wine with a main frame: menus built by scripts and
// loaded from "MENUS" resources, commands and updates reaching the class
// handlers, accelerators, and show returning the chosen command.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "deferred_work.h"
#include "engine/vm/gc.h"
#include "engine/vm/script_interp.h"
#include "flashctl_test_support.h"
#include "main_frame.h"
#include "main_frame_fixture.h"
#include "menu_resource_builder.h"
#include "objects/desktop/menu/menu_class.h"
#include "objects/desktop/menu/menu_rules.h"
#include "objects/desktop/script_hooks_win32.h"
#include "owner_menu.h"
#include "player_state.h"
#include "solid_pictures.h"

namespace {

// Menu resources in memory; every other resource comes from the scripts.
class MenuResources : public ResourceProvider {
public:
    explicit MenuResources(ResourceProvider& scripts) : scripts_(scripts) {}
    std::map<std::string, std::vector<uint8_t>> menus;
    bool Find(const std::string& type, const std::string& name, std::vector<uint8_t>& bytes) override
    {
        if (type != "MENUS") return scripts_.Find(type, name, bytes);
        std::string upper = name;  // found ignoring letter case, as Windows finds them
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        auto it = menus.find(upper);
        if (it == menus.end()) return false;
        bytes = it->second;
        return true;
    }

private:
    ResourceProvider& scripts_;
};

const char kInitialize[] =
    "var log = \"\";"
    "Menu.onCommand = function(c) { log = log + c + \";\"; };"
    "Menu.onCommand = 5;"  // ignored: not a function
    "Menu.onUpdateItem = function(c, s) {"
    "  if (c == \"mute\") s.check = true;"
    "  if (c == \"off\") s.enable = false;"
    "  if (c == \"rename\") s.caption = \"Renamed\";"
    "};"
    "var bar = new Menu(); bar.createMenu();"
    "var file = new Menu(); file.createPopupMenu();"
    "file.appendItem(\"open\", \"&Open\\tCtrl+O\");"
    "file.appendItem();"
    "file.appendItem(\"mute\", \"Mute\");"
    "file.appendItem(\"off\", \"Off\");"
    "file.appendItem(\"rename\", \"Rename\");"
    "var other = Menu(); other.createPopupMenu(); other.appendItem(\"open\", \"Open too\");"
    "bar.appendItem(file, \"&File\"); bar.appendItem(other, \"&Other\");";

class MenuClass : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::SetUp());
        resources_.AddScript("Initialize", kInitialize);
        MenuResourceBuilder menu;
        menu.Count(2)
            .Item(kMenuItemPopup, "", "&Edit")
            .Count(3)
            .Item(0, "copy", "&Copy\tCtrl+C")
            .Item(kMenuItemSeparator, "", "")
            .Item(kMenuItemChecked | kMenuItemGrayed | kMenuItemDefault, "paste", "Paste")
            .Item(0, "help", "Help");
        menu_resources_.menus["EDITMENU"] = EncodePackedRecord(menu.bytes);
        menu_resources_.menus["BROKEN"] =
            EncodePackedRecord(std::vector<uint8_t>(menu.bytes.begin(), menu.bytes.end() - 3));
        SetMenuResourceProvider(&menu_resources_);
        ASSERT_NO_FATAL_FAILURE(MakeFrame(PlayerRegistrars(), &menu_resources_));
        ASSERT_TRUE(frame_->RunInitializeScript());
    }
    void TearDown() override
    {
        MainFrameFixture::TearDown();
        SetMenuResourceProvider(nullptr);
    }
    HWND frame() { return frame_->hwnd(); }
    // The command id of the item at a position of the frame's menu bar's sub-menu.
    UINT BarItemId(int sub, int position) { return GetMenuItemID(GetSubMenu(GetMenu(frame()), sub), position); }

    MenuResources menu_resources_{resources_};
};

TEST_F(MenuClass, MethodsNeedAMenu)
{
    EXPECT_EQ("[object Menu]", Eval("Menu.toString();"));
    EXPECT_EQ("[object Menu]", Eval("(new Menu()).toString();"));
    EXPECT_EQ("(undefined)", Eval("Menu.setMenu();"));  // the class object answers toString only
    EXPECT_EQ("false", Eval("var m = new Menu(); m.setMenu();"));
    EXPECT_EQ("false", Eval("m.appendItem(\"a\", \"A\");"));
    EXPECT_EQ("(null)", Eval("m.getSubMenu(0);"));
    EXPECT_EQ("(null)", Eval("m.show(1, 1);"));
    EXPECT_EQ("false", Eval("m.load(\"NOTHERE\");"));
    EXPECT_EQ("false", Eval("m.load(7);"));
    EXPECT_EQ("(undefined)", Eval("m.enableAccel;"));
    EXPECT_EQ("true", Eval("m.createPopupMenu();"));
    EXPECT_EQ("(undefined)", Eval("m.insertItem(\"x\", \"a\", \"A\");"));  // no integer position
    EXPECT_EQ("true", Eval("m.insertItem(0, \"a\", \"A\");"));
    EXPECT_EQ("true", Eval("m.insertItem(0);"));
    EXPECT_EQ("true", Eval("m.removeItem(0);"));
    EXPECT_EQ("false", Eval("m.removeItem(5);"));
    EXPECT_EQ("true", Eval("typeof Menu.onCommand == \"function\";"));
}

TEST_F(MenuClass, CommandsReachOnCommandWithTheirStrings)
{
    ASSERT_EQ("true", Eval("bar.setMenu();"));
    ASSERT_TRUE(GetMenu(frame()));
    EXPECT_TRUE(UsesOwnerDrawnMenus(frame()));
    UINT open = BarItemId(0, 0), open_too = BarItemId(1, 0);
    EXPECT_NE(open, open_too);  // one command string, two ids
    EXPECT_TRUE(open >= kFirstMenuCommandId && open <= kLastMenuCommandId);
    EXPECT_STREQ("open", LookupMenuCommand(open));
    SendMessageW(frame(), WM_COMMAND, open, 0);
    SendMessageW(frame(), WM_COMMAND, open_too, 0);
    SendMessageW(frame(), WM_COMMAND, BarItemId(0, 2), 0);
    SendMessageW(frame(), WM_COMMAND, kLastMenuCommandId, 0);  // unknown id: nothing
    EXPECT_EQ("open;open;mute;", Eval("log;"));
}

TEST_F(MenuClass, TheBarHoldsItsMenuAndAParentTakesItsSubMenus)
{
    ASSERT_EQ("true", Eval("bar.setMenu();"));
    HMENU shown = GetMenu(frame()), file = GetSubMenu(shown, 0);
    UINT open = BarItemId(0, 0);
    // A new menu for the value: the old one stays the window's.
    EXPECT_EQ("true", Eval("bar.createMenu();"));
    EXPECT_EQ(shown, GetMenu(frame()));
    SendMessageW(frame(), WM_COMMAND, open, 0);
    EXPECT_EQ("open;", Eval("log;"));
    // The bar lets it go for another: nobody holds it, and its sub-menus go with it.
    EXPECT_EQ("true", Eval("bar.appendItem(\"x\", \"X\"); bar.setMenu();"));
    EXPECT_FALSE(IsMenu(shown));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_EQ(nullptr, LookupMenuCommand(open));
    EXPECT_EQ("false", Eval("file.appendItem(\"more\", \"More\");"));  // a value whose menu went
    EXPECT_EQ("(null)", Eval("file.getSubMenu(0);"));
}

TEST_F(MenuClass, SubMenusBuiltFromLocalsSurviveACollection)
{
    ASSERT_EQ("true", Eval("function build() {"
                           "  var top = new Menu(); top.createMenu();"
                           "  var sub = new Menu(); sub.createPopupMenu(); sub.appendItem(\"deep\", \"Deep\");"
                           "  var inner = new Menu(); inner.createPopupMenu(); inner.appendItem(\"deeper\", \"Deeper\");"
                           "  sub.appendItem(inner, \"More\");"
                           "  top.appendItem(sub, \"&Sub\");"
                           "  return top.setMenu();"
                           "}"
                           "build();"));
    ScriptVM* vm = frame_->scripts().interp()->vm;
    heap_collect(vm, nullptr, vm->sp);  // finalises the three Menu values
    Pump(100);
    HMENU sub = GetSubMenu(GetMenu(frame()), 0);
    ASSERT_TRUE(IsMenu(sub));
    SendMessageW(frame(), WM_COMMAND, GetMenuItemID(sub, 0), 0);
    SendMessageW(frame(), WM_COMMAND, GetMenuItemID(GetSubMenu(sub, 1), 0), 0);
    EXPECT_EQ("deep;deeper;", Eval("log;"));
}

TEST_F(MenuClass, TheEndOfTheInterpreterEmptiesTheCommandMap)
{
    ASSERT_EQ("true", Eval("bar.setMenu();"));
    UINT open = BarItemId(0, 0);
    frame_->OnFsCommand("Zelph_Quit", "");
    EXPECT_EQ(nullptr, LookupMenuCommand(open));
    classlib::RunDeferredWork();
    EXPECT_EQ(nullptr, GetMenu(frame()));  // the bar went with its interpreter
    SendMessageW(frame(), WM_COMMAND, open, 0);  // nothing left to call
    EXPECT_EQ("(null)", Eval("Menu.onCommand;"));  // a new interpreter starts without handlers
}

TEST_F(MenuClass, UpdateHandlersSetCheckEnableAndCaption)
{
    ASSERT_EQ("true", Eval("bar.setMenu();"));
    HMENU file = GetSubMenu(GetMenu(frame()), 0);
    UINT mute = BarItemId(0, 2), off = BarItemId(0, 3), rename = BarItemId(0, 4);
    EnableMenuItem(file, mute, MF_BYCOMMAND | MF_GRAYED);  // the frame's own state
    SendMessageW(frame(), WM_INITMENUPOPUP, WPARAM(file), 0);
    UINT state = GetMenuState(file, mute, MF_BYCOMMAND);
    EXPECT_TRUE(state & MF_CHECKED);
    EXPECT_TRUE(state & MF_GRAYED);  // only check was set: the enabled state stays
    EXPECT_TRUE(GetMenuState(file, off, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(L"Renamed", OwnerDrawnItemText(rename));
    EXPECT_TRUE(IsOwnerDrawnPopup(file));
}

TEST_F(MenuClass, AcceleratorsFromItemTextsSendCommands)
{
    EXPECT_EQ("(undefined)", Eval("file.enableAccel = true; file.enableAccel;"));
    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE saved = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    MSG msg = {frame_->GetFlashHwnd(), WM_KEYDOWN, 'O', 0x00180001};
    bool translated = TranslateMenuAccelerators(&msg);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    MSG plain = {frame_->GetFlashHwnd(), WM_KEYDOWN, 'O', 0x00180001};
    bool without_control = TranslateMenuAccelerators(&plain);
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
    EXPECT_TRUE(translated);
    EXPECT_FALSE(without_control);
    EXPECT_EQ("open;", Eval("log;"));

    Eval("file.enableAccel = false;");
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_FALSE(TranslateMenuAccelerators(&msg));
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
}

TEST_F(MenuClass, LoadReadsMenuResources)
{
    EXPECT_EQ("true", Eval("var e = new Menu(); e.load(\"EditMenu\");"));
    EXPECT_EQ("false", Eval("e.load(\"Missing\");"));  // keeps the loaded menu
    EXPECT_EQ("false", Eval("e.load(\"BROKEN\");"));
    EXPECT_EQ("true", Eval("e.setMenu();"));
    HMENU bar = GetMenu(frame());
    ASSERT_EQ(2, GetMenuItemCount(bar));
    HMENU edit = GetSubMenu(bar, 0);
    ASSERT_EQ(3, GetMenuItemCount(edit));
    EXPECT_STREQ("copy", LookupMenuCommand(GetMenuItemID(edit, 0)));
    UINT paste = GetMenuItemID(edit, 2);
    EXPECT_STREQ("paste", LookupMenuCommand(paste));
    UINT state = GetMenuState(edit, 2, MF_BYPOSITION);
    EXPECT_TRUE(state & MF_CHECKED);
    EXPECT_TRUE(state & MF_GRAYED);
    EXPECT_EQ(2u, GetMenuDefaultItem(edit, TRUE, GMDI_USEDISABLED));

    // A sub-menu value does not own its menu.
    EXPECT_EQ("true", Eval("var s = e.getSubMenu(0); s.appendItem(\"more\", \"More\");"));
    EXPECT_EQ("(null)", Eval("e.getSubMenu(1);"));
    Eval("s = null;");
    ScriptVM* vm = frame_->scripts().interp()->vm;
    heap_collect(vm, nullptr, vm->sp);  // finalises the sub-menu value
    EXPECT_TRUE(IsMenu(edit));
    EXPECT_EQ(4, GetMenuItemCount(edit));

    // A new menu on the window frees the old one and its commands.
    UINT copy = GetMenuItemID(edit, 0);
    EXPECT_EQ("true", Eval("e.createMenu();"));
    EXPECT_TRUE(IsMenu(bar));
    EXPECT_EQ("true", Eval("e.setMenu();"));
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(edit));
    EXPECT_EQ(nullptr, LookupMenuCommand(copy));
}

// Chooses an item of the open pop-up from a timer: the selection moves down
// a step a tick until the item at g_choose is highlighted (a pointer left
// over the pop-up may have highlighted another), then Return chooses it. A
// negative g_choose closes the pop-up instead.
int g_choose;
void CALLBACK ChooseInMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (!menu || !IsWindowVisible(menu)) return;
    if (g_choose < 0) {
        KillTimer(nullptr, timer);
        EndMenu();
        return;
    }
    HMENU items = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
    bool highlighted = GetMenuState(items, UINT(g_choose), MF_BYPOSITION) & MF_HILITE;
    if (highlighted) KillTimer(nullptr, timer);
    PostMessageW(menu, WM_KEYDOWN, highlighted ? VK_RETURN : VK_DOWN, 0);
}

TEST_F(MenuClass, ShowAnswersTheChosenCommandWithoutOnCommand)
{
    ShowWindow(frame(), SW_SHOW);
    SetForegroundWindow(frame());
    g_choose = 0;
    UINT_PTR timer = SetTimer(nullptr, 0, 200, ChooseInMenu);
    EXPECT_EQ("open", Eval("file.show(30, 30);"));
    KillTimer(nullptr, timer);
    EXPECT_EQ("", Eval("log;"));

    g_choose = -1;
    timer = SetTimer(nullptr, 0, 200, ChooseInMenu);
    EXPECT_EQ("(null)", Eval("file.show();"));
    KillTimer(nullptr, timer);
}

// A 16x16 icon of one colour, written beside the test program, where the
// archive lookup of a program without an archive finds it.
std::wstring WriteSolidIcon(const wchar_t* name, COLORREF color)
{
    const std::wstring path = flashctl_test::ProgramFolder() + name;
    EXPECT_TRUE(flashctl_test::WriteBytes(path, SolidIcon(color)));
    return path;
}

COLORREF g_icon_pixel = CLR_INVALID;
void CALLBACK SampleIcon(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (!menu || !IsWindowVisible(menu)) return;
    KillTimer(nullptr, timer);
    GdiFlush();
    RECT w;
    GetWindowRect(menu, &w);
    HDC screen = GetDC(nullptr);
    g_icon_pixel = GetPixel(screen, w.left + 3 + 3 + 8, w.top + 3 + 3 + 8);  // the icon's middle
    ReleaseDC(nullptr, screen);
    EndMenu();
}

TEST_F(MenuClass, ItemIconsAreDrawnBesideTheirItems)
{
    std::wstring icon = WriteSolidIcon(L"menu_class_test_icon.ico", RGB(255, 0, 0));
    ASSERT_EQ("true", Eval("var ic = new Menu(); ic.createPopupMenu(); ic.appendItem(\"iconic\", \"Iconic\", \"menu_class_test_icon.ico\");"));
    ASSERT_EQ("true", Eval("ic.appendItem(\"plain\", \"Plain\");"));
    ShowWindow(frame(), SW_SHOW);
    SetForegroundWindow(frame());
    for (int attempt = 0; attempt < 5 && g_icon_pixel == CLR_INVALID; attempt++) {
        UINT_PTR timer = SetTimer(nullptr, 0, 200, SampleIcon);
        EXPECT_EQ("(null)", Eval("ic.show(40, 40);"));
        KillTimer(nullptr, timer);
    }
    DeleteFileW(icon.c_str());
    EXPECT_EQ(RGB(255, 0, 0), g_icon_pixel);
}

}  // namespace
