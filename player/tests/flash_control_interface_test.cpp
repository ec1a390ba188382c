// The control interface wrappers against the stand-in control, created
// straight from its file (no window: loading, variables and frame calls need
// none).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "com_ptr.h"
#include "dll_instance.h"
#include "event_sink.h"
#include "flash_control_interface.h"
#include "flashctl_test_support.h"
#include "window.h"

namespace {

using classlib::ComPtr;
using classlib::EventArgs;
using classlib::EventSink;

// Gives a test its own control and a movie file on disk, but does not load the movie; tests that
// need one call FlashSetMovie. The modules behind the controls are collected in modules_ and
// released after the fixture's control is gone.
class FlashWrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here skips the test body, but TearDown still runs, so it has to cope with an
    // empty flash_ and movie_path_.
    ASSERT_TRUE(ole_.ok());
    flash_ = Create();
    ASSERT_TRUE(flash_);
    movie_path_ = flashctl_test::ScratchPath(L"wrappers.swf");
    ASSERT_TRUE(flashctl_test::WriteBytes(movie_path_, flashctl_test::StandardMovie()));
  }
  void TearDown() override {
    // The control's code lives in the loaded module, so its last reference must go before the
    // module is released. The other way round, the release would call into unloaded code.
    flash_.Reset();
    DeleteFileW(movie_path_.c_str());
    for (HMODULE m : modules_) classlib::ReleaseDllModule(m);
  }

  // May be called more than once in a test. It returns a value, so it cannot use ASSERT; a failure
  // is recorded and the pointer comes back empty, which the caller must check.
  ComPtr<IShockwaveFlash> Create() {
    ComPtr<IShockwaveFlash> flash;
    HMODULE module = nullptr;
    HRESULT hr = classlib::CreateInstanceFromDll(flash::kClassId, nullptr, flash::kInterfaceId,
                                                 flashctl_test::OcxPath().c_str(), flash.OutVoid(), &module);
    EXPECT_EQ(S_OK, hr);
    // One entry is kept per successful load, so TearDown gives back as many references as were
    // taken. A control held by a test's local variable is gone by then.
    if (module) modules_.push_back(module);
    return flash;
  }

  IShockwaveFlash* f() { return flash_.Get(); }

  // Declared first, so it is built before flash_ and destroyed after it; COM objects must not
  // outlive the session.
  classlib::OleSession ole_;
  ComPtr<IShockwaveFlash> flash_;
  std::vector<HMODULE> modules_;
  std::wstring movie_path_;
};

// Takes a text out of a wrapper and frees it.
std::wstring Take(wchar_t* text) {
  // A null text becomes a visible marker, so a missing result shows up as a failed comparison
  // instead of a crash.
  std::wstring out = text ? text : L"<null>";
  std::free(text);
  return out;
}

TEST_F(FlashWrappers, NumbersPassStraightThrough) {
  struct Case {
    const char* what;
    int (*set)(IShockwaveFlash*, int);
    int (*get)(IShockwaveFlash*, int*);
    int value;
  } cases[] = {
      {"Quality", FlashSetQuality, FlashGetQuality, 2},
      {"ScaleMode", FlashSetScaleMode, FlashGetScaleMode, 3},
      {"AlignMode", FlashSetAlignMode, FlashGetAlignMode, 5},
  };
  for (const Case& c : cases) {
    // Differs from the values in the table, so a getter that reports success without writing is
    // noticed.
    int back = -99;
    // The wrappers answer 1 for success and 0 for failure, the reverse of the usual S_OK test.
    EXPECT_EQ(1, c.set(f(), c.value)) << c.what;
    EXPECT_EQ(1, c.get(f(), &back)) << c.what;
    EXPECT_EQ(c.value, back) << c.what;
  }
  // The colour goes through a long, which does not fit the int signatures of the table.
  long color = 0;
  EXPECT_EQ(1, FlashSetBackgroundColor(f(), 0x123456));
  EXPECT_EQ(1, FlashGetBackgroundColor(f(), &color));
  EXPECT_EQ(0x123456, color);
}

TEST_F(FlashWrappers, BooleansGoInAsTrueAndComeOutSignExtended) {
  struct Case {
    const char* what;
    int (*set)(IShockwaveFlash*, int);
    int (*get)(IShockwaveFlash*, int*);
  } cases[] = {
      {"Playing", FlashSetPlaying, FlashGetPlaying},
      {"Loop", FlashSetLoop, FlashGetLoop},
      {"Menu", FlashSetMenu, FlashGetMenu},
      {"DeviceFont", FlashSetDeviceFont, FlashGetDeviceFont},
      {"EmbedMovie", FlashSetEmbedMovie, FlashGetEmbedMovie},
  };
  for (const Case& c : cases) {
    // Neither of the two results a getter may give, so a missing write cannot pass.
    int back = 7;
    EXPECT_EQ(1, c.set(f(), 2)) << c.what;  // any non-zero value is true
    EXPECT_EQ(1, c.get(f(), &back)) << c.what;
    // COM's true is a 16-bit value with all bits set, which becomes -1 when widened to int.
    // Callers should test for non-zero and not compare with 1.
    EXPECT_EQ(-1, back) << c.what;
    EXPECT_EQ(1, c.set(f(), 0)) << c.what;
    EXPECT_EQ(1, c.get(f(), &back)) << c.what;
    EXPECT_EQ(0, back) << c.what;
  }
  // FlashIsPlaying has no setter of its own and must report the state that FlashSetPlaying
  // changed.
  int playing = 0;
  EXPECT_EQ(1, FlashSetPlaying(f(), 2));
  EXPECT_EQ(1, FlashIsPlaying(f(), &playing));
  EXPECT_EQ(-1, playing);
}

TEST_F(FlashWrappers, TextsRoundTripAsHeapCopies) {
  struct Case {
    const char* what;
    int (*set)(IShockwaveFlash*, const wchar_t*);
    int (*get)(IShockwaveFlash*, wchar_t**);
    const wchar_t* value;
  } cases[] = {
      {"WMode", FlashSetWMode, FlashGetWMode, L"Transparent"},
      {"SAlign", FlashSetSAlign, FlashGetSAlign, L"TL"},
      {"Base", FlashSetBase, FlashGetBase, L"C:\\movies\\"},
      {"Scale", FlashSetScale, FlashGetScale, L"NoScale"},
      {"BGColor", FlashSetBGColor, FlashGetBGColor, L"#00FF00"},
      {"Quality2", FlashSetQuality2, FlashGetQuality2, L"Medium"},
      {"SWRemote", FlashSetSWRemote, FlashGetSWRemote, L"remote"},
      {"FlashVars", FlashSetFlashVars, FlashGetFlashVars, L"a=1&b=\u00e9"},
  };
  for (const Case& c : cases) {
    // Starts as null in each round, because a getter may succeed without touching the pointer and
    // Take would then free the previous text again.
    wchar_t* back = nullptr;
    EXPECT_EQ(1, c.set(f(), c.value)) << c.what;
    EXPECT_EQ(1, c.get(f(), &back)) << c.what;
    EXPECT_EQ(std::wstring(c.value), Take(back)) << c.what;
  }
  long color = 0;
  FlashGetBackgroundColor(f(), &color);
  EXPECT_EQ(0x00FF00, color);  // a "#RRGGBB" BGColor sets the background too
}

TEST_F(FlashWrappers, NullTextResultLeavesTheCallersPointerAlone) {
  // Lies on the stack, so it must not reach Take. The checks compare addresses, not characters:
  // the pointer itself has to stay as it was. A return of 1 thus does not promise a text, and
  // callers should set their pointer to null first.
  wchar_t sentinel[] = L"untouched";
  wchar_t* out = sentinel;
  ASSERT_EQ(1, FlashSetBase(f(), L""));
  EXPECT_EQ(1, FlashGetBase(f(), &out));  // the control answers a null BSTR for ""
  EXPECT_EQ(sentinel, out);
  EXPECT_EQ(1, FlashTGetProperty(f(), L"_root", 13, &out));
  EXPECT_EQ(sentinel, out);
  EXPECT_EQ(0, FlashGetVariable(f(), L"missing", &out));  // failure: also untouched
  EXPECT_EQ(sentinel, out);
}

TEST_F(FlashWrappers, FailedBooleanGetterGivesZero) {
  int loaded = 5;
  // Unlike the text getters, this one does write on failure: the 5 is replaced by 0.
  EXPECT_EQ(0, FlashFrameLoaded(f(), -1, &loaded));
  EXPECT_EQ(0, loaded);
}

TEST_F(FlashWrappers, MovieAndPlayback) {
  EXPECT_EQ(0, FlashSetMovie(f(), flashctl_test::ScratchPath(L"missing.swf").c_str()));
  ASSERT_EQ(1, FlashSetMovie(f(), movie_path_.c_str()));
  // The lambda keeps the raw pointer local and starts it at null, so a failed getter would show as
  // "<null>".
  EXPECT_EQ(movie_path_, Take([&] {
              wchar_t* p = nullptr;
              FlashGetMovie(f(), &p);
              return p;
            }()));
  long n = 0;
  EXPECT_EQ(1, FlashGetTotalFrames(f(), &n));
  EXPECT_EQ(3, n);
  EXPECT_EQ(1, FlashPercentLoaded(f(), &n));
  EXPECT_EQ(100, n);
  int loaded = 0;
  // Frames count from 0, so 2 is the last of the three. Asking for frame 3 is still a successful
  // call, with the answer false.
  EXPECT_EQ(1, FlashFrameLoaded(f(), 2, &loaded));
  EXPECT_EQ(-1, loaded);
  EXPECT_EQ(1, FlashFrameLoaded(f(), 3, &loaded));
  EXPECT_EQ(0, loaded);

  // Reads the position in two ways that must agree. The different start values, -1 and -2, make
  // the comparison fail if neither call writes.
  auto frame = [&] {
    long current = -1, num = -2;
    FlashCurrentFrame(f(), &current);
    FlashGetFrameNum(f(), &num);
    EXPECT_EQ(current, num);
    return current;
  };
  // The moves build on each other: 2, back to 1, forward to 2, rewind to 0. Inserting a step
  // changes the numbers expected after it.
  EXPECT_EQ(1, FlashGotoFrame(f(), 2));
  EXPECT_EQ(2, frame());
  EXPECT_EQ(1, FlashBack(f()));
  EXPECT_EQ(1, frame());
  EXPECT_EQ(1, FlashForward(f()));
  EXPECT_EQ(2, frame());
  EXPECT_EQ(1, FlashRewind(f()));
  EXPECT_EQ(0, frame());
  EXPECT_EQ(1, FlashSetFrameNum(f(), 1));
  EXPECT_EQ(1, frame());
  EXPECT_EQ(1, FlashTGotoFrame(f(), L"_root", 2));
  EXPECT_EQ(1, FlashTCurrentFrame(f(), L"_root", &n));
  EXPECT_EQ(2, n);
  // The label sits on frame 1 of the movie. The failed jump below leaves the position there, so
  // the current label is still "second".
  EXPECT_EQ(1, FlashTGotoLabel(f(), L"_root", L"second"));
  EXPECT_EQ(1, frame());
  EXPECT_EQ(0, FlashTGotoLabel(f(), L"_root", L"no such label"));
  wchar_t* label = nullptr;
  EXPECT_EQ(1, FlashTCurrentLabel(f(), L"_root", &label));
  EXPECT_EQ(L"second", Take(label));
  EXPECT_EQ(0, FlashTCurrentFrame(f(), L"_root.clip", &n));  // the stand-in has no clips

  int playing = 0;
  EXPECT_EQ(1, FlashStop(f()));
  EXPECT_EQ(1, FlashGetPlaying(f(), &playing));
  EXPECT_EQ(0, playing);
  EXPECT_EQ(1, FlashPlay(f()));
  EXPECT_EQ(1, FlashIsPlaying(f(), &playing));
  EXPECT_EQ(-1, playing);
  EXPECT_EQ(1, FlashStopPlay(f()));
  // The main timeline also answers to "/", not just to "_root".
  EXPECT_EQ(1, FlashTPlay(f(), L"/"));
  EXPECT_EQ(1, FlashTStopPlay(f(), L"/"));
  EXPECT_EQ(1, FlashIsPlaying(f(), &playing));
  EXPECT_EQ(0, playing);
  // For zoom and pan the result of the call is all that is checked, as there is no window to show
  // an effect.
  EXPECT_EQ(1, FlashSetZoomRect(f(), 0, 0, 100, 100));
  EXPECT_EQ(1, FlashZoom(f(), 2));
  EXPECT_EQ(1, FlashPan(f(), 10, 20, 1));

  EXPECT_EQ(1, FlashLoadMovie(f(), 0, movie_path_.c_str()));
  char ansi[MAX_PATH];
  // A length of -1 includes the terminator in the conversion, so ansi ends properly. The scratch
  // path has to be expressible in the ANSI code page.
  WideCharToMultiByte(CP_ACP, 0, movie_path_.c_str(), -1, ansi, MAX_PATH, nullptr, nullptr);
  EXPECT_EQ(1, FlashSetMovieA(f(), ansi));
  EXPECT_EQ(1, FlashGetTotalFrames(f(), &n));
  EXPECT_EQ(3, n);
}

TEST_F(FlashWrappers, VariablesAndTargetProperties) {
  wchar_t* text = nullptr;
  // Variables and target properties work without a loaded movie; this test never sets one.
  EXPECT_EQ(1, FlashSetVariable(f(), L"name", L"value \u00e9"));
  EXPECT_EQ(1, FlashGetVariable(f(), L"name", &text));
  EXPECT_EQ(L"value \u00e9", Take(text));
  EXPECT_EQ(1, FlashTSetProperty(f(), L"_root.clip", 2, L"abc"));
  // The old pointer was freed by Take; left in place, it could be freed again if the getter found
  // no text.
  text = nullptr;
  EXPECT_EQ(1, FlashTGetProperty(f(), L"_root.clip", 2, &text));
  EXPECT_EQ(L"abc", Take(text));
  double number = 0;
  // 12.5 is exact in binary, so the comparison below needs no tolerance.
  EXPECT_EQ(1, FlashTSetPropertyNum(f(), L"_root", 0, 12.5));
  EXPECT_EQ(1, FlashTGetPropertyNum(f(), L"_root", 0, &number));
  EXPECT_EQ(12.5, number);
}

TEST_F(FlashWrappers, FlashVersionHasTheMajorVersionInTheHighWord) {
  long version = 0;
  EXPECT_EQ(1, FlashFlashVersion(f(), &version));
  EXPECT_EQ(8, version >> 16);

  // Has to be set before Create. The variable is cleared before the assertion, so a failure cannot
  // leak it into later tests, and the control made meanwhile still answers 7.
  SetEnvironmentVariableW(L"QV_FLASHCTL_VERSION", L"7");
  ComPtr<IShockwaveFlash> old = Create();
  SetEnvironmentVariableW(L"QV_FLASHCTL_VERSION", nullptr);
  ASSERT_TRUE(old);
  EXPECT_EQ(1, FlashFlashVersion(old.Get(), &version));
  EXPECT_EQ(7, version >> 16);
  BSTR request = SysAllocString(L"<invoke name=\"f\"/>"), reply = nullptr;
  EXPECT_EQ(0, FlashCallFunction(old.Get(), request, &reply));  // no ExternalInterface before 8
  SysFreeString(request);
}

TEST_F(FlashWrappers, CallsBetweenHostAndMovie) {
  ASSERT_EQ(1, FlashSetMovie(f(), movie_path_.c_str()));

  // Host -> movie: the reply is the variable named after the function.
  BSTR request = SysAllocString(L"<invoke name=\"movieFunction\" returntype=\"xml\"><arguments/></invoke>");
  BSTR reply = nullptr;
  EXPECT_EQ(1, FlashCallFunction(f(), request, &reply));
  EXPECT_STREQ(L"<undefined/>", reply);
  // Replies are BSTRs and go back through SysFreeString, while the texts from the wrappers'
  // getters are freed with std::free. The request stays the caller's and is used for both calls.
  SysFreeString(reply);
  FlashSetVariable(f(), L"movieFunction", L"<string>from movie</string>");
  EXPECT_EQ(1, FlashCallFunction(f(), request, &reply));
  EXPECT_STREQ(L"<string>from movie</string>", reply);
  SysFreeString(reply);
  SysFreeString(request);

  // Movie -> host: frame 1 asks the host; the answer comes back through
  // SetReturnValue during the event.
  BSTR answer = SysAllocString(L"<string>host answer</string>");
  EXPECT_EQ(0, FlashSetReturnValue(f(), answer));  // no call is waiting
  std::wstring seen_request, seen_command, seen_args;
  int set_result = -1;
  ComPtr<EventSink> sink = ComPtr<EventSink>::Adopt(new EventSink(flash::kEventsId));
  // The handlers hold references to the locals above, so the sink must be disconnected before
  // those go out of scope.
  sink->On(flash::kEventFlashCall, [&](const EventArgs& args) {
    seen_request = args.text(0);
    set_result = FlashSetReturnValue(f(), answer);
  });
  sink->On(flash::kEventFsCommand, [&](const EventArgs& args) {
    seen_command = args.text(0);
    seen_args = args.text(1);
  });
  ASSERT_EQ(S_OK, sink->Connect(f()));
  // The frame's actions run inside this call: when it returns, the event has been handled and
  // set_result is filled in. The same setter that failed before now succeeds because a call is
  // waiting.
  EXPECT_EQ(1, FlashTCallLabel(f(), L"_root", L"second"));
  EXPECT_EQ(1, set_result);
  EXPECT_NE(std::wstring::npos, seen_request.find(L"<invoke name=\"hostFunction\""));
  wchar_t* stored = nullptr;
  EXPECT_EQ(1, FlashGetVariable(f(), L"reply", &stored));
  EXPECT_EQ(L"<string>host answer</string>", Take(stored));

  EXPECT_EQ(1, FlashTCallFrame(f(), L"_root", 0));
  EXPECT_EQ(L"Zelph_Run", seen_command);
  EXPECT_EQ(L"Initialize", seen_args);
  sink->Disconnect();
  // Freed last, since the handler passes it on whenever the movie calls.
  SysFreeString(answer);
}

TEST(AnsiToBstr, ConvertsTheWholeTextFromTheAnsiCodePage) {
  BSTR b = AnsiToBstr("abc");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(3u, SysStringLen(b));
  EXPECT_STREQ(L"abc", b);
  SysFreeString(b);

  b = AnsiToBstr("");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(0u, SysStringLen(b));
  SysFreeString(b);

  EXPECT_EQ(nullptr, AnsiToBstr(nullptr));

  // 0xE9 is é in code page 1252 but may be another character elsewhere, so the check depends on
  // the system's setting.
  if (GetACP() == 1252) {
    b = AnsiToBstr("caf\xE9");
    EXPECT_STREQ(L"caf\u00e9", b);
    SysFreeString(b);
  }
}

}  // namespace
