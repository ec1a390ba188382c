// Hosting the stand-in Flash control in a frame window under Wine: created
// from its file and by class id after registration, events routed to
// handlers, replies through SetReturnValue, resizing, and a screenshot of the
// display that shows the movie's background colour.
#include <gtest/gtest.h>

#include <olectl.h>
#include <png.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "control_host.h"
#include "dll_instance.h"
#include "event_sink.h"
#include "flashctl_test_support.h"
#include "shockwave_flash.h"
#include "test_window_args.h"
#include "window.h"

namespace {

using classlib::ComPtr;
using classlib::ControlHost;
using classlib::EventArgs;
using classlib::EventSink;

constexpr UINT kControlId = 1113;
// An upper bound only: a wait ends as soon as its condition holds, so just a failing run takes
// this long.
constexpr DWORD kEventWaitMs = 10000;

class ControlHosting : public ::testing::Test {
 protected:
  // When an ASSERT fails here, gtest skips the test body but still runs TearDown.
  void SetUp() override {
    ASSERT_TRUE(ole_.ok());
    // Top-most, away from the corner where other GUI tests on the same
    // display put their windows, so the screenshot sees ours.
    ASSERT_TRUE(frame_.Create(TestWindowArgs(L"control host test", 560, 400, 420, 320, WS_EX_TOPMOST)));
    movie_path_ = flashctl_test::ScratchPath(L"host.swf");
    ASSERT_TRUE(flashctl_test::WriteBytes(movie_path_, flashctl_test::StandardMovie(true)));
  }
  // The control goes before the frame because its window is a child of the frame's. This also runs
  // after tests that never got a control or have already destroyed it.
  void TearDown() override {
    host_.Destroy();
    frame_.Destroy();
    DeleteFileW(movie_path_.c_str());
  }

  classlib::ControlPlacement Placement() { return {frame_.hwnd(), frame_.ClientRect(), kControlId}; }

  // Queries the control anew on each call. The tests use the result within one statement, so they
  // hold no reference to the control when the host is destroyed.
  ComPtr<IShockwaveFlash> Flash() {
    ComPtr<IShockwaveFlash> flash;
    EXPECT_EQ(S_OK, host_.Query(flash::kInterfaceId, flash.OutVoid()));
    return flash;
  }

  // Connects handlers that record the events and answer FlashCall.
  void ListenToEvents(const wchar_t* answer) {
    // Adopt takes over the reference the sink is born with. When this function returns, that
    // reference is gone and the connection made at the end keeps the sink alive.
    ComPtr<EventSink> sink = ComPtr<EventSink>::Adopt(new EventSink(flash::kEventsId));
    sink->On(flash::kEventFsCommand, [this](const EventArgs& args) {
      commands_.emplace_back(args.text(0), args.text(1));
    });
    // Goes into the same list as the commands, so that a test can check the order of the two kinds
    // of event.
    sink->On(flash::kEventReadyStateChange, [this](const EventArgs& args) {
      commands_.emplace_back(L"(ready state)", std::to_wstring(args.number(0)));
    });
    // The lambda keeps only the pointer, so the answer must outlive the connection; the callers
    // pass string literals. The reply is set before the handler returns, while the movie's call is
    // still waiting for it.
    sink->On(flash::kEventFlashCall, [this, answer](const EventArgs& args) {
      requests_.push_back(args.text(0));
      BSTR reply = SysAllocString(answer);
      Flash()->SetReturnValue(reply);
      SysFreeString(reply);
    });
    ASSERT_EQ(S_OK, host_.ConnectEvents(sink.Get()));
  }

  // Searches the whole list each time, so a command that arrived before this call counts at once.
  // Waiting has to pump messages because the control is driven by its window's timer.
  bool WaitForCommand(const std::wstring& command) {
    return classlib::PumpMessagesUntil(
        [&] {
          for (const auto& c : commands_)
            if (c.first == command) return true;
          return false;
        },
        kEventWaitMs);
  }

  // Handlers are connected before the movie is set, or the ready state event could be missed. The
  // list must then start with the ready state, followed by the movie's first command, with "done"
  // somewhere after them.
  void PlayStandardMovieThrough(const wchar_t* answer) {
    ListenToEvents(answer);
    BSTR path = SysAllocString(movie_path_.c_str());
    ASSERT_EQ(S_OK, Flash()->put_Movie(path));
    SysFreeString(path);
    ASSERT_TRUE(WaitForCommand(L"done"));
    // Ready state, first command and "done" make three; stopping here keeps the indexing below
    // within the list.
    ASSERT_GE(commands_.size(), 3u);
    EXPECT_EQ(L"(ready state)", commands_[0].first);  // loaded before the first frame runs
    EXPECT_EQ(L"4", commands_[0].second);
    EXPECT_EQ(L"Zelph_Run", commands_[1].first);
    EXPECT_EQ(L"Initialize", commands_[1].second);
    ASSERT_EQ(1u, requests_.size());
    // A position of 0 means the request starts with this text; what follows it, such as the
    // arguments, is not checked.
    EXPECT_EQ(0u, requests_[0].find(L"<invoke name=\"hostFunction\" returntype=\"xml\">"));
    // The variable is compared with the answer as raw XML: for "<string>answer</string>" the tags
    // are part of the expected value. Both strings are the caller's to free.
    BSTR name = SysAllocString(L"reply"), value = nullptr;
    EXPECT_EQ(S_OK, Flash()->GetVariable(name, &value));  // the movie got the host's answer
    EXPECT_STREQ(answer, value);
    SysFreeString(name);
    SysFreeString(value);
  }

  // Members are destroyed in reverse order, so OLE, declared first, is still up while the host and
  // the frame are destroyed.
  classlib::OleSession ole_;
  classlib::FrameWindow frame_;
  ControlHost host_;
  std::wstring movie_path_;
  std::vector<std::pair<std::wstring, std::wstring>> commands_;
  std::vector<std::wstring> requests_;
};

// --- Screenshots through the project's script, read back with libpng --------

std::string ToUnixPath(const std::wstring& windows_path) {
  // One UTF-16 unit takes at most three bytes in UTF-8, so a path of MAX_PATH units, its NUL
  // included, fits.
  char unix_path[MAX_PATH * 3];
  // Wine maps drive Z: to the Unix root, which is where the build tree lives.
  std::wstring p = windows_path;
  if (p.size() > 2 && (p[0] == L'Z' || p[0] == L'z') && p[1] == L':') p = p.substr(2);
  for (wchar_t& c : p)
    if (c == L'\\') c = L'/';
  WideCharToMultiByte(CP_UTF8, 0, p.c_str(), -1, unix_path, sizeof unix_path, nullptr, nullptr);
  return unix_path;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // Rows follow each other without padding, three bytes a pixel: in a picture 10 wide, pixel (2,
  // 1) starts at byte (1 * 10 + 2) * 3 = 36. The result is 0xRRGGBB. The caller must keep x and y
  // inside the picture.
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

// Runs scripts/screenshot (a Unix program: Wine starts it, but gives no
// handle to wait on, so the finished file is what we wait for).
bool TakeScreenshot(const std::wstring& png_path, Picture* out) {
  // A picture left by an earlier run would end the wait below at once and be read as the new one.
  DeleteFileW(png_path.c_str());
  std::string target = ToUnixPath(png_path);
  // The script writes to this name and mv renames it afterwards, so the target appears only when
  // it is complete.
  std::string part = target + ".part.png";  // import picks the format from the name
  // The double quotes make one argument of the Windows command line; the single quotes inside keep
  // paths with spaces whole for the shell.
  std::string command = "Z:\\bin\\sh -c \"'" QV_SOURCE_DIR "/scripts/screenshot' '" + part + "' && mv '" + part +
                        "' '" + target + "'\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA("Z:\\bin\\sh", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
  // Pumping instead of sleeping lets our own windows go on painting while the picture is taken.
  if (!classlib::PumpMessagesUntil([&] { return GetFileAttributesW(png_path.c_str()) != INVALID_FILE_ATTRIBUTES; },
                                   15000))
    return false;

  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  std::string windows_name(png_path.begin(), png_path.end());
  if (!png_image_begin_read_from_file(&image, windows_name.c_str())) return false;
  // Must be set before the size is computed: PNG_IMAGE_SIZE depends on it, and libpng converts
  // whatever the file holds to this layout.
  image.format = PNG_FORMAT_RGB;
  out->width = int(image.width);
  out->height = int(image.height);
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

// --- Tests -------------------------------------------------------------------

TEST_F(ControlHosting, CreatedFromTheControlFileAndShowsTheMovie) {
  ASSERT_EQ(S_OK, host_.CreateFromFile(flashctl_test::OcxPath().c_str(), flash::kClassId, Placement()));
  frame_.SetClientControl(&host_);
  HWND control = host_.window();
  ASSERT_NE(nullptr, control);
  EXPECT_EQ(frame_.hwnd(), GetParent(control));
  EXPECT_EQ(int(kControlId), GetDlgCtrlID(control));
  EXPECT_TRUE(host_.site()->in_place_active());

  PlayStandardMovieThrough(L"<string>answer</string>");

  // The control follows the frame's size.
  SetWindowPos(frame_.hwnd(), nullptr, 500, 360, 480, 360, SWP_NOZORDER);
  // SetWindowPos has already sent its size messages when it returns, so the control's new size can
  // be read without pumping.
  RECT frame_client = frame_.ClientRect(), control_rect;
  GetClientRect(control, &control_rect);
  EXPECT_EQ(frame_client.right, control_rect.right);
  EXPECT_EQ(frame_client.bottom, control_rect.bottom);

  // What is on the display: the movie's background around the card.
  RedrawWindow(frame_.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  classlib::PumpMessagesUntil([] { return false; }, 300);
  // The screenshot covers the display, so positions inside the control need its screen origin
  // added.
  POINT origin = {0, 0};
  ClientToScreen(control, &origin);
  Picture shot;
  // Kept beside the test program (a Z: path, so the Unix side can write it).
  ASSERT_TRUE(TakeScreenshot(flashctl_test::ProgramFolder() + L"control_host_test.png", &shot)) << "scripts/screenshot failed";
  // The control's last column and row must lie in the picture, otherwise At would read past the
  // pixels.
  ASSERT_GT(shot.width, origin.x + control_rect.right - 1);
  ASSERT_GT(shot.height, origin.y + control_rect.bottom - 1);
  // Each point is five pixels in from its edges: with a width of 480 the last column is 479, and
  // 480 - 6 = 474.
  const POINT background_points[] = {{5, 5}, {control_rect.right - 6, 5}, {5, control_rect.bottom - 6}};
  for (POINT p : background_points)
    EXPECT_EQ(flashctl_test::kStandardBackground, shot.At(origin.x + p.x, origin.y + p.y))
        << "at " << p.x << "," << p.y;
  // A control that painted nothing but its background would pass the checks above; this point near
  // the centre must show something else.
  EXPECT_NE(flashctl_test::kStandardBackground,
            shot.At(origin.x + control_rect.right / 2, origin.y + control_rect.bottom / 2 + 12));
}

// A host window that takes the control's own window over and sees its
// messages first, passing them on.
class TakenOverWindow : public classlib::Window {
 public:
  int timer_messages = 0;

 protected:
  // Counts and passes on. If the timer messages stopped here, the movie would not advance and the
  // wait for "done" would time out.
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_TIMER) ++timer_messages;
    return DefaultHandling(msg, wparam, lparam);
  }
};

TEST_F(ControlHosting, AHostCanTakeTheControlsWindowOver) {
  ASSERT_EQ(S_OK, host_.CreateFromFile(flashctl_test::OcxPath().c_str(), flash::kClassId, Placement()));
  TakenOverWindow taken;
  ASSERT_TRUE(taken.Attach(host_.window()));
  EXPECT_EQ(&taken, classlib::Window::FromHandle(host_.window()));
  PlayStandardMovieThrough(L"<null/>");  // the control's timer still reaches it
  EXPECT_GT(taken.timer_messages, 0);
  // The object is local but the control's window lives until TearDown, so the window has to be
  // given back first.
  taken.Detach();
  EXPECT_EQ(nullptr, classlib::Window::FromHandle(host_.window()));
}

TEST_F(ControlHosting, CreatedByClassIdAfterRegistration) {
  std::wstring ocx = flashctl_test::OcxPath();
  // Returns the exit code, 0 for success. A failed start gives DWORD(-1), and a process still
  // running after the wait gives STILL_ACTIVE (259), so both fail the callers' check for 0.
  auto regsvr32 = [&](const wchar_t* options) {
    // The path is quoted because it may contain spaces. The callers pass /s, without which
    // regsvr32 shows a message box that would hold up the wait.
    std::wstring command = L"regsvr32.exe " + std::wstring(options) + L" \"" + ocx + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return DWORD(-1);
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
  };
  ASSERT_EQ(0u, regsvr32(L"/s"));

  wchar_t registered[MAX_PATH] = {};
  // RegQueryValueW counts in bytes, not characters.
  LONG size = sizeof registered;
  std::wstring key = std::wstring(L"CLSID\\") + flash::kClassIdText + L"\\InprocServer32";
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), registered, &size));
  // Windows paths ignore case, so the registered spelling may differ in it.
  EXPECT_EQ(0, _wcsicmp(ocx.c_str(), registered));

  ASSERT_EQ(S_OK, host_.CreateByClassId(flash::kClassId, Placement()));
  frame_.SetClientControl(&host_);
  PlayStandardMovieThrough(L"<true/>");
  host_.Destroy();
  EXPECT_EQ(nullptr, host_.window());

  ASSERT_EQ(0u, regsvr32(L"/s /u"));
  // With the registration removed, the same call must fail, which shows that the earlier creation
  // did depend on the registry.
  EXPECT_EQ(REGDB_E_CLASSNOTREG, host_.CreateByClassId(flash::kClassId, Placement()));
}

// One host goes through three failures in a row, so each must leave it fit for the next attempt.
TEST_F(ControlHosting, CreationFromABadFileFailsCleanly) {
  std::wstring missing = flashctl_test::ScratchPath(L"missing.ocx");
  EXPECT_EQ(REGDB_E_CLASSNOTREG, host_.CreateFromFile(missing.c_str(), flash::kClassId, Placement()));
  // This library loads but exports no DllGetClassObject, so there is nothing to ask for a class.
  EXPECT_EQ(CO_E_ERRORINDLL, host_.CreateFromFile(L"kernel32.dll", flash::kClassId, Placement()));
  // The file is the right one, but the id passed as the class is that of the event interface,
  // which the control has no class for.
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
            host_.CreateFromFile(flashctl_test::OcxPath().c_str(), flash::kEventsId, Placement()));
  EXPECT_FALSE(host_.created());
}

TEST_F(ControlHosting, AmbientPropertiesDescribeARunningProgram) {
  ASSERT_EQ(S_OK, host_.CreateFromFile(flashctl_test::OcxPath().c_str(), flash::kClassId, Placement()));
  IDispatch* ambient = host_.site();
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT v;
  ASSERT_EQ(S_OK, ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr,
                                  nullptr));
  EXPECT_EQ(VARIANT_TRUE, V_BOOL(&v));
  // The variant can be reused without clearing because a boolean owns no memory.
  ASSERT_EQ(S_OK, ambient->Invoke(DISPID_AMBIENT_SHOWHATCHING, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v,
                                  nullptr, nullptr));
  EXPECT_EQ(VARIANT_FALSE, V_BOOL(&v));
  // An unknown id has to be refused: success would make the control take an unset value for an
  // answer.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
            ambient->Invoke(12345, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr));
}

TEST_F(ControlHosting, AThrowingHandlerDoesNotReachTheControl) {
  ASSERT_EQ(S_OK, host_.CreateFromFile(flashctl_test::OcxPath().c_str(), flash::kClassId, Placement()));
  ComPtr<EventSink> sink = ComPtr<EventSink>::Adopt(new EventSink(flash::kEventsId));
  int calls = 0;
  sink->On(flash::kEventFsCommand, [&](const EventArgs&) {
    ++calls;
    throw std::runtime_error("handler failed");
  });
  ASSERT_EQ(S_OK, host_.ConnectEvents(sink.Get()));
  BSTR path = SysAllocString(movie_path_.c_str()), root = SysAllocString(L"_root");
  ASSERT_EQ(S_OK, Flash()->put_Movie(path));
  // Messages are not pumped between setting the movie and this call, so the timer has had no
  // chance to run the frame and the handler is expected exactly once. S_OK together with that
  // count shows that the handler threw and the control noticed nothing.
  EXPECT_EQ(S_OK, Flash()->TCallFrame(root, 0));  // runs frame 0's fscommand now
  EXPECT_EQ(1, calls);
  SysFreeString(path);
  SysFreeString(root);
}

}  // namespace
