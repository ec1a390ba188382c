// The IShockwaveFlash methods of the stand-in: properties, playback,
// variables, targets and the calls between host and movie.
#include "flash_control.h"

#include <oleauto.h>

#include <cctype>
#include <cwchar>
#include <vector>

#include "com_guard.h"

namespace flashctl {
namespace {

using classlib::ComGuard;

// The length comes from SysStringLen, so embedded nulls survive; a null BSTR reads as "".
std::wstring Text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }

// Empty texts go out as null BSTRs, the usual COM form of "".
HRESULT ReturnText(const std::wstring& text, BSTR* out) {
  // The out pointer is checked and cleared before anything can fail, so a caller that gets an
  // error sees null and has nothing to free.
  if (!out) return E_POINTER;
  *out = nullptr;
  if (text.empty()) return S_OK;
  *out = SysAllocStringLen(text.data(), UINT(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// VARIANT_TRUE is -1, not 1, so a C++ bool must not be handed out directly.
VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// Holds a reference while events run: a handler may drop the host's last one.
class KeepAlive {
 public:
  explicit KeepAlive(FlashControl* object) : object_(object) { object_->AddRef(); }
  // This Release may delete the control. The guard therefore has to be declared before the code
  // that still uses members after an event, and nothing may touch the control once it goes out of
  // scope.
  ~KeepAlive() { object_->Release(); }
  // A copy would call Release twice for a single AddRef.
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;

 private:
  FlashControl* object_;
};

// T is deduced from both arguments, so the value must already have the exact out type: hence 4L
// for a long and the explicit Return<IUnknown*> for nullptr.
template <typename T>
HRESULT Return(T value, T* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

// The movie's own timeline; other targets name clips the stand-in has not.
bool IsRootTarget(BSTR target) {
  // A null or empty target counts as the root; the two named forms are compared without case.
  std::wstring t = Text(target);
  return t.empty() || t == L"/" || _wcsicmp(t.c_str(), L"_root") == 0 || _wcsicmp(t.c_str(), L"_level0") == 0;
}

// On a match *rest receives what follows the prefix; otherwise it is left untouched, so several
// prefixes can be tried in turn with the same variable.
bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix, std::wstring* rest) {
  size_t n = wcslen(prefix);
  if (text.size() < n || _wcsnicmp(text.c_str(), prefix, n) != 0) return false;
  *rest = text.substr(n);
  return true;
}

// "<invoke name="f" ...>" -> f; empty when the request names no function.
std::wstring InvokedName(const std::wstring& request) {
  size_t at = request.find(L"name=\"");
  if (at == std::wstring::npos) return std::wstring();
  at += 6;
  size_t end = request.find(L'"', at);
  return end == std::wstring::npos ? std::wstring() : request.substr(at, end - at);
}

// "#RRGGBB" or "RRGGBB" -> 0xRRGGBB; -1 when it is not such a colour.
long ParseHexColor(const std::wstring& text) {
  // "#FF8000" and "FF8000" both give 0xFF8000; "#FFF" is refused because exactly six characters
  // must follow the optional sign.
  const wchar_t* p = text.c_str();
  if (*p == L'#') ++p;
  if (wcslen(p) != 6) return -1;
  wchar_t* end = nullptr;
  long value = wcstol(p, &end, 16);
  // wcstol stops at the first character it can't use, so "12345G" leaves end on the G and is
  // refused.
  return *end == 0 ? value : -1;
}

}  // namespace

// --- Movie loading and playback --------------------------------------------

HRESULT FlashControl::OpenMovie(const std::wstring& given) {
  // The file is read and parsed into locals first, and members change only after both succeeded. A
  // failed load thus leaves the current movie, its variables and its frame as they were.
  std::wstring path = given;
  std::wstring rest;
  if (StartsWithNoCase(path, L"file:///", &rest) || StartsWithNoCase(path, L"file://", &rest)) path = rest;
  // A query after the file name carries variables, as FlashVars does.
  std::wstring query;
  // "C:\m\a.swf?x=1" splits into the path "C:\m\a.swf" and the query "x=1". A Windows file name
  // can't contain a question mark, so the first one is the separator.
  if (size_t mark = path.find(L'?'); mark != std::wstring::npos) {
    query = path.substr(mark + 1);
    path.erase(mark);
  }

  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return E_FAIL;
  DWORD high = 0, size = GetFileSize(file, &high);
  std::vector<uint8_t> bytes;
  // The size is checked before the buffer is allocated, so the limit also bounds memory use. A
  // nonzero high part means a file of 4 GB or more.
  bool read_ok = high == 0 && size <= swf::kMaxMovieBytes;
  if (read_ok) {
    bytes.resize(size);
    DWORD got = 0;
    // A short read counts as failure; the parser gets the complete file or nothing.
    read_ok = ReadFile(file, bytes.data(), size, &got, nullptr) && got == size;
  }
  CloseHandle(file);
  swf::Movie movie;
  std::string error;
  if (!read_ok || !swf::read_movie(bytes.data(), bytes.size(), &movie, &error)) return E_FAIL;

  movie_ = std::move(movie);
  // The text is kept as the host gave it, with prefix and query, because get_Movie returns it and
  // Caption derives the file name from it.
  movie_path_ = given;
  movie_loaded_ = true;
  variables_.clear();  // a new movie at level 0 starts with a fresh timeline
  target_properties_.clear();
  // FlashVars are taken as they stand at load time; setting them later has no effect until the
  // next load. The query comes second and wins on equal names: FlashVars "a=1" with "?a=2" leaves
  // a as 2.
  LoadFlashVars(texts_[L"FlashVars"]);
  LoadFlashVars(query);
  // The load events wait for the next Tick, so put_Movie returns before the host hears of them.
  // Without a window no timer runs, and they stay pending until activation starts one.
  load_events_pending_ = true;
  // This has to follow movie_loaded_ = true, since FrameCount is 0 before that and EnterFrame
  // would return without doing anything.
  EnterFrame(0);
  // The new movie may have another frame rate, so the timer period is computed afresh.
  RestartTimer();
  return S_OK;
}

// Variables and target properties survive closing; it is the next successful OpenMovie that clears
// them. movie_loaded_ must be false before RestartTimer, which then just stops the timer.
void FlashControl::CloseMovie() {
  movie_ = swf::Movie{};
  movie_path_.clear();
  movie_loaded_ = false;
  frame_ = 0;
  frame_actions_pending_ = false;
  RestartTimer();
  Repaint();
}

// Counts the frames actually parsed, not the header's frame_count that ShowsCard looks at. The 0
// without a movie makes the callers' range checks refuse every index.
long FlashControl::FrameCount() const { return movie_loaded_ ? long(movie_.frames.size()) : 0; }

// Moves to a frame; its actions run on the next tick, as a player would run
// them after drawing the frame.
void FlashControl::EnterFrame(long frame) {
  long count = FrameCount();
  if (count == 0) return;
  // Out-of-range frames are clamped: in a movie of 10 frames -3 becomes 0 and 12 becomes 9.
  frame_ = frame < 0 ? 0 : frame >= count ? count - 1 : frame;
  // Set even when the frame does not change, so going to the current frame runs its actions once
  // more.
  frame_actions_pending_ = true;
  Repaint();
}

// One timer step. Pending load events go first; then either the actions of a frame entered by the
// host run or playback advances by one frame, not both, so such a frame stays for at least one
// tick.
void FlashControl::Tick() {
  if (!movie_loaded_) return;
  KeepAlive self(this);  // an event handler may release the control
  if (load_events_pending_) {
    // Cleared before firing: a handler that loads another movie sets the flag again, and clearing
    // it afterwards would lose that movie's events. A handler that pumps messages can't trigger
    // the same events twice either.
    load_events_pending_ = false;
    FireLongEvent(flash::kEventProgress, 100);
    // The same value that get_ReadyState reports for a loaded movie.
    FireLongEvent(flash::kEventReadyStateChange, 4);
  }
  if (frame_actions_pending_) {
    // Cleared first for the same reason as the load flag: an action's handler may enter another
    // frame, whose actions must stay pending.
    frame_actions_pending_ = false;
    RunFrameActions(frame_);
  } else if (playing_) {
    // With 3 frames and frame_ at 2, next is 3: looping turns it into 0, otherwise playback stops
    // and frame 2 stays. If a load event's handler closed the movie, FrameCount is 0 and nothing
    // moves.
    long next = frame_ + 1;
    if (next >= FrameCount()) {
      if (loop_) {
        next = 0;  // one frame: it stays there, playing, and its actions do not run again
      } else {
        playing_ = false;
        next = frame_;
      }
    }
    if (next != frame_) {
      // The frame is stored before its actions run, so a handler that asks for the current frame
      // sees the new one, and a GotoFrame made by a handler is not overwritten.
      frame_ = next;
      Repaint();
      RunFrameActions(frame_);
    }
  }
}

void FlashControl::RunFrameActions(long frame) {
  if (frame < 0 || frame >= FrameCount()) return;
  // Copied: an action's event may load another movie.
  std::vector<swf::GetUrlAction> actions = movie_.frames[size_t(frame)].actions;
  // The copied list is run to its end, even if one of its actions has replaced the movie
  // meanwhile.
  for (const swf::GetUrlAction& action : actions) RunGetUrl(action);
}

// "FSCommand:quit" becomes the command "quit" with the target as its argument. For "FlashCall:"
// the target names the variable that receives the reply. Other URLs are only written to the
// journal and not opened.
void FlashControl::RunGetUrl(const swf::GetUrlAction& action) {
  std::wstring url = MovieText(action.url), target = MovieText(action.target), rest;
  if (StartsWithNoCase(url, L"FSCommand:", &rest)) {
    FireFsCommand(rest, target);
  } else if (StartsWithNoCase(url, L"FlashCall:", &rest) && major_version_ >= 8) {
    FireFlashCall(rest, target);
  } else {
    journal_.Log(L"getURL", url, target);
  }
}

// Events are dropped while the container has them frozen.
void FlashControl::FireEvent(DISPID id, const VARIANT* args, UINT count) {
  if (freeze_count_ > 0) return;
  // Not every path comes through Tick with its own guard: TCallFrame and TCallLabel also end here.
  KeepAlive self(this);
  events_.Fire(id, args, count);
}

void FlashControl::FireLongEvent(DISPID id, long value) {
  // Every id except progress is journaled as OnReadyStateChange, so a further event with a long
  // argument needs its own name here.
  journal_.Log(id == flash::kEventProgress ? L"event OnProgress" : L"event OnReadyStateChange", value);
  VARIANT v;
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  FireEvent(id, &v, 1);
}

void FlashControl::FireFsCommand(const std::wstring& command, const std::wstring& args) {
  journal_.Log(L"event FSCommand", command, args);
  VARIANT v[2];
  V_VT(&v[0]) = VT_BSTR;
  V_BSTR(&v[0]) = SysAllocStringLen(command.data(), UINT(command.size()));
  V_VT(&v[1]) = VT_BSTR;
  V_BSTR(&v[1]) = SysAllocStringLen(args.data(), UINT(args.size()));
  // The strings still belong to this method during the call, and the two VariantClear calls free
  // them afterwards.
  FireEvent(flash::kEventFsCommand, v, 2);
  VariantClear(&v[0]);
  VariantClear(&v[1]);
}

// FlashVars ("name=value&name=value", URL-encoded UTF-8) and a movie URL's
// query become variables of a newly loaded movie.
void FlashControl::LoadFlashVars(const std::wstring& vars) {
  // The conversion functions treat a zero length as an error, so empty text has to stop here.
  if (vars.empty()) return;
  // Escapes stand for UTF-8 bytes, not characters, so decoding works on a UTF-8 copy: "%C3%A9"
  // gives the bytes C3 A9, which become one character in the final conversion. The first call only
  // measures, the second converts.
  int n = WideCharToMultiByte(CP_UTF8, 0, vars.data(), int(vars.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, vars.data(), int(vars.size()), &utf8[0], n, nullptr, nullptr);
  auto decode = [](const std::string& part) {
    std::string bytes;
    for (size_t i = 0; i < part.size(); ++i) {
      if (part[i] == '+') {
        bytes += ' ';
      } else if (part[i] == '%' && i + 2 < part.size() && isxdigit(uint8_t(part[i + 1])) &&
                 isxdigit(uint8_t(part[i + 2]))) {
        // "%41" gives 0x41, "A", and i moves past both digits. The digit test before it is needed
        // because std::stoi throws on text without a number; an incomplete escape such as "%4" at
        // the end is copied as it stands.
        bytes += char(std::stoi(part.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        bytes += part[i];
      }
    }
    int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), &text[0], units);
    return text;
  };
  size_t start = 0;
  // For "a=1&b=2", 7 bytes long, the pairs begin at 0 and 4. The last one ends at 7, so start
  // becomes 8 and the loop ends.
  while (start <= utf8.size()) {
    size_t end = utf8.find('&', start);
    if (end == std::string::npos) end = utf8.size();
    std::string pair = utf8.substr(start, end - start);
    size_t eq = pair.find('=');
    // Splitting comes before decoding, so "%26" and "%3D" inside a value can't break a pair.
    // "a=b=c" sets a to "b=c", "x" and "=x" are skipped, and a repeated name keeps its last value.
    if (eq != std::string::npos && eq > 0) variables_[decode(pair.substr(0, eq))] = decode(pair.substr(eq + 1));
    start = end + 1;
  }
}

// The host answers through SetReturnValue while the event runs; the reply is
// kept and, when the action named a variable, stored in it for the movie.
void FlashControl::FireFlashCall(const std::wstring& request, const std::wstring& reply_variable) {
  journal_.Log(L"event FlashCall", request);
  // FireEvent would drop the event anyway, but returning here also keeps the reply variable from
  // being overwritten with an empty answer.
  if (freeze_count_ > 0) return;
  VARIANT v;
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = SysAllocStringLen(request.data(), UINT(request.size()));
  // FireEvent's own reference ends when it returns, while the depth, the reply and the variables
  // are still used after that.
  KeepAlive self(this);
  // A host that does not answer thus leaves "" and not the reply to an earlier call.
  return_value_.clear();
  // A counter and not a flag, because a handler can cause another FlashCall, for example through
  // TCallFrame. SetReturnValue accepts a reply only while it is above 0.
  ++flash_call_depth_;
  FireEvent(flash::kEventFlashCall, &v, 1);
  --flash_call_depth_;
  VariantClear(&v);
  if (!reply_variable.empty()) variables_[reply_variable] = return_value_;
}

// The first frame with exactly this label wins, case included. Unlabelled frames are skipped, so
// an empty label finds nothing and gives -1.
long FlashControl::FrameOfLabel(const std::wstring& label) const {
  for (size_t i = 0; i < movie_.frames.size(); ++i)
    if (!movie_.frames[i].label.empty() && MovieText(movie_.frames[i].label) == label) return long(i);
  return -1;
}

// Movie texts are UTF-8 from version 6 on and in the ANSI code page before.
std::wstring FlashControl::MovieText(const std::string& bytes) const {
  if (bytes.empty()) return std::wstring();
  // The choice depends on the loaded movie, so a text must be decoded while the movie it came from
  // is still in movie_.
  UINT code_page = movie_.version >= 6 ? CP_UTF8 : CP_ACP;
  int n = MultiByteToWideChar(code_page, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  std::wstring text(size_t(n), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), int(bytes.size()), &text[0], n);
  return text;
}

// The host's colour comes first, then the movie's own, then white. COLORREF stores red in the low
// byte, so 0xFF8000 has to be taken apart and becomes 0x000080FF.
COLORREF FlashControl::PaintColor() const {
  long rgb = 0xFFFFFF;
  if (background_override_ >= 0) {
    rgb = background_override_;
  } else if (movie_loaded_ && movie_.has_background) {
    rgb = long(movie_.background);
  }
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A movie whose header counts no frames has nothing on its stage.
bool FlashControl::ShowsCard() const { return !movie_loaded_ || movie_.frame_count > 0; }

// Frames count from 0 inside and from 1 on screen: "C:\m\intro.swf" at frame_ 0 of 12 reads
// "intro.swf  frame 1/12".
std::wstring FlashControl::Caption() const {
  if (!movie_loaded_) return L"no movie";
  size_t slash = movie_path_.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? movie_path_ : movie_path_.substr(slash + 1);
  return name + L"  frame " + std::to_wstring(frame_ + 1) + L"/" + std::to_wstring(FrameCount());
}

// --- Properties ------------------------------------------------------------

STDMETHODIMP FlashControl::get_ReadyState(long* state) { return Return(movie_loaded_ ? 4L : 0L, state); }
STDMETHODIMP FlashControl::get_TotalFrames(long* frames) { return Return(FrameCount(), frames); }
STDMETHODIMP FlashControl::get_Playing(VARIANT_BOOL* playing) { return Return(Bool(playing_), playing); }
STDMETHODIMP FlashControl::put_Playing(VARIANT_BOOL playing) {
  journal_.Log(L"put_Playing", playing);
  // Any nonzero value counts as true, so hosts that pass 1 instead of VARIANT_TRUE work too.
  playing_ = playing != VARIANT_FALSE;
  return S_OK;
}
STDMETHODIMP FlashControl::get_Quality(int* quality) { return Return(quality_, quality); }
STDMETHODIMP FlashControl::put_Quality(int quality) {
  journal_.Log(L"put_Quality", quality);
  quality_ = quality;
  return S_OK;
}
STDMETHODIMP FlashControl::get_ScaleMode(int* mode) { return Return(scale_mode_, mode); }
STDMETHODIMP FlashControl::put_ScaleMode(int mode) {
  journal_.Log(L"put_ScaleMode", mode);
  scale_mode_ = mode;
  return S_OK;
}
STDMETHODIMP FlashControl::get_AlignMode(int* mode) { return Return(align_mode_, mode); }
STDMETHODIMP FlashControl::put_AlignMode(int mode) {
  journal_.Log(L"put_AlignMode", mode);
  align_mode_ = mode;
  return S_OK;
}
// Returns the colour in effect as 0xRRGGBB. After the override is removed this is the movie's
// colour or white, not the negative number that was put.
STDMETHODIMP FlashControl::get_BackgroundColor(long* color) {
  COLORREF c = PaintColor();
  return Return(long(GetRValue(c)) << 16 | long(GetGValue(c)) << 8 | long(GetBValue(c)), color);
}
STDMETHODIMP FlashControl::put_BackgroundColor(long color) {
  journal_.Log(L"put_BackgroundColor", color);
  // A negative value removes the override; otherwise bits above the low 24 are cut off, so that -1
  // stays the only stored mark for "none".
  background_override_ = color < 0 ? -1 : color & 0xFFFFFF;
  Repaint();
  return S_OK;
}
STDMETHODIMP FlashControl::get_Loop(VARIANT_BOOL* loop) { return Return(Bool(loop_), loop); }
STDMETHODIMP FlashControl::put_Loop(VARIANT_BOOL loop) {
  journal_.Log(L"put_Loop", loop);
  loop_ = loop != VARIANT_FALSE;
  return S_OK;
}
STDMETHODIMP FlashControl::get_Movie(BSTR* path) {
  return ComGuard([&] { return ReturnText(movie_path_, path); });
}
STDMETHODIMP FlashControl::put_Movie(BSTR path) {
  journal_.Log(L"put_Movie", path);
  return ComGuard([&] {
    std::wstring text = Text(path);
    // A null or empty path closes the movie and succeeds.
    if (text.empty()) {
      CloseMovie();
      return S_OK;
    }
    return OpenMovie(text);
  });
}
STDMETHODIMP FlashControl::get_FrameNum(long* frame) { return Return(frame_, frame); }
// Shares GotoFrame's checks, and is journaled under that name.
STDMETHODIMP FlashControl::put_FrameNum(long frame) { return GotoFrame(frame); }

// Text properties share one table; the defaults are set in the constructor.
#define QV_TEXT_PROPERTY(Name)                                                          \
  STDMETHODIMP FlashControl::get_##Name(BSTR* value) {                                  \
    return ComGuard([&] { return ReturnText(texts_[L## #Name], value); });              \
  }                                                                                     \
  STDMETHODIMP FlashControl::put_##Name(BSTR value) {                                   \
    journal_.Log(L"put_" L## #Name, value);                                             \
    return ComGuard([&] {                                                               \
      texts_[L## #Name] = Text(value);                                                  \
      return S_OK;                                                                      \
    });                                                                                 \
  }
// The property name is also the key in texts_. OpenMovie reads "FlashVars" under it and the
// constructor sets defaults by it, so a renamed property must be changed there too. A property
// never set reads back as a null BSTR.
QV_TEXT_PROPERTY(WMode)
QV_TEXT_PROPERTY(SAlign)
QV_TEXT_PROPERTY(Base)
QV_TEXT_PROPERTY(Scale)
QV_TEXT_PROPERTY(Quality2)
QV_TEXT_PROPERTY(SWRemote)
QV_TEXT_PROPERTY(FlashVars)
QV_TEXT_PROPERTY(AllowScriptAccess)
QV_TEXT_PROPERTY(MovieData)
QV_TEXT_PROPERTY(ProfileAddress)
QV_TEXT_PROPERTY(AllowNetworking)
QV_TEXT_PROPERTY(AllowFullScreen)
#undef QV_TEXT_PROPERTY

// BGColor is text too, but a "#RRGGBB" value also sets the background.
STDMETHODIMP FlashControl::get_BGColor(BSTR* color) {
  return ComGuard([&] { return ReturnText(texts_[L"BGColor"], color); });
}
STDMETHODIMP FlashControl::put_BGColor(BSTR color) {
  journal_.Log(L"put_BGColor", color);
  return ComGuard([&] {
    std::wstring text = Text(color);
    // The text is kept even when it is no colour, so it reads back unchanged; in that case the
    // background stays as it was.
    texts_[L"BGColor"] = text;
    long rgb = ParseHexColor(text);
    if (rgb >= 0) {
      background_override_ = rgb;
      Repaint();
    }
    return S_OK;
  });
}

// Name must match the interface method and field is the member behind it. Nonzero values are
// normalised: a put of 1 reads back as VARIANT_TRUE.
#define QV_BOOL_PROPERTY(Name, field)                               \
  STDMETHODIMP FlashControl::get_##Name(VARIANT_BOOL* value) {      \
    return Return(Bool(field), value);                              \
  }                                                                 \
  STDMETHODIMP FlashControl::put_##Name(VARIANT_BOOL value) {       \
    journal_.Log(L"put_" L## #Name, value);                         \
    field = value != VARIANT_FALSE;                                 \
    return S_OK;                                                    \
  }
QV_BOOL_PROPERTY(Menu, menu_)
QV_BOOL_PROPERTY(DeviceFont, device_font_)
QV_BOOL_PROPERTY(EmbedMovie, embed_movie_)
QV_BOOL_PROPERTY(SeamlessTabbing, seamless_tabbing_)
QV_BOOL_PROPERTY(Profile, profile_)
#undef QV_BOOL_PROPERTY

STDMETHODIMP FlashControl::get_ProfilePort(long* port) { return Return(profile_port_, port); }
STDMETHODIMP FlashControl::put_ProfilePort(long port) {
  journal_.Log(L"put_ProfilePort", port);
  profile_port_ = port;
  return S_OK;
}
STDMETHODIMP FlashControl::get_InlineData(IUnknown** data) { return Return<IUnknown*>(nullptr, data); }
STDMETHODIMP FlashControl::put_InlineData(IUnknown* data) {
  // The object is not kept, and get_InlineData answers null.
  journal_.Log(L"put_InlineData");
  return S_OK;
}

// --- Playback --------------------------------------------------------------

STDMETHODIMP FlashControl::SetZoomRect(long left, long top, long right, long bottom) {
  // Zooming and panning are recorded and reported as done; the drawing does not change.
  journal_.Log(L"SetZoomRect", left, top, right, bottom);
  return S_OK;
}
STDMETHODIMP FlashControl::Zoom(int factor) {
  journal_.Log(L"Zoom", factor);
  return S_OK;
}
STDMETHODIMP FlashControl::Pan(long x, long y, int mode) {
  journal_.Log(L"Pan", x, y, mode);
  return S_OK;
}
STDMETHODIMP FlashControl::Play() {
  journal_.Log(L"Play");
  // Only the flag changes, since the timer runs whenever a movie and a window exist. On the last
  // frame without looping, Tick clears it again.
  playing_ = true;
  return S_OK;
}
STDMETHODIMP FlashControl::Stop() {
  journal_.Log(L"Stop");
  playing_ = false;
  return S_OK;
}
STDMETHODIMP FlashControl::StopPlay() {
  journal_.Log(L"StopPlay");
  playing_ = false;
  return S_OK;
}
STDMETHODIMP FlashControl::Back() {
  journal_.Log(L"Back");
  playing_ = false;
  // At frame 0 nothing is entered, so the actions do not run again; Rewind differs, as it enters
  // frame 0 in any case.
  if (frame_ > 0) EnterFrame(frame_ - 1);
  return S_OK;
}
STDMETHODIMP FlashControl::Forward() {
  journal_.Log(L"Forward");
  playing_ = false;
  if (frame_ + 1 < FrameCount()) EnterFrame(frame_ + 1);
  return S_OK;
}
STDMETHODIMP FlashControl::Rewind() {
  journal_.Log(L"Rewind");
  playing_ = false;
  EnterFrame(0);
  return S_OK;
}
STDMETHODIMP FlashControl::GotoFrame(long frame) {
  journal_.Log(L"GotoFrame", frame);
  // Negative frames are refused, while frames past the end are clamped to the last one by
  // EnterFrame. Whether the movie plays is not changed.
  if (frame < 0) return E_INVALIDARG;
  if (!movie_loaded_) return E_FAIL;
  EnterFrame(frame);
  return S_OK;
}
STDMETHODIMP FlashControl::CurrentFrame(long* frame) {
  journal_.Log(L"CurrentFrame");
  return Return(frame_, frame);
}
STDMETHODIMP FlashControl::IsPlaying(VARIANT_BOOL* playing) {
  journal_.Log(L"IsPlaying");
  return Return(Bool(playing_), playing);
}
STDMETHODIMP FlashControl::PercentLoaded(long* percent) {
  journal_.Log(L"PercentLoaded");
  // OpenMovie loads a file completely or not at all, so there are no values in between.
  return Return(movie_loaded_ ? 100L : 0L, percent);
}
STDMETHODIMP FlashControl::FrameLoaded(long frame, VARIANT_BOOL* loaded) {
  journal_.Log(L"FrameLoaded", frame);
  if (!loaded) return E_POINTER;
  *loaded = VARIANT_FALSE;
  if (frame < 0) return E_INVALIDARG;
  *loaded = Bool(frame < FrameCount());
  return S_OK;
}
// The major version sits in the high 16 bits.
STDMETHODIMP FlashControl::FlashVersion(long* version) {
  journal_.Log(L"FlashVersion");
  // Version 9 is returned as 0x90000, which is 589824.
  return Return(major_version_ << 16, version);
}

STDMETHODIMP FlashControl::LoadMovie(int layer, BSTR url) {
  journal_.Log(L"LoadMovie", layer, url);
  if (layer != 0) return S_OK;  // other levels are accepted and not shown
  // Goes on through put_Movie, so the journal shows both calls and an empty URL closes the movie.
  return put_Movie(url);
}

// --- Targets ---------------------------------------------------------------

STDMETHODIMP FlashControl::TGotoFrame(BSTR target, long frame) {
  journal_.Log(L"TGotoFrame", target, frame);
  if (!IsRootTarget(target)) return E_FAIL;
  return GotoFrame(frame);
}
STDMETHODIMP FlashControl::TGotoLabel(BSTR target, BSTR label) {
  journal_.Log(L"TGotoLabel", target, label);
  return ComGuard([&] {
    // A foreign target and an unknown label both end as -1 and so as E_FAIL.
    long frame = IsRootTarget(target) ? FrameOfLabel(Text(label)) : -1;
    if (frame < 0) return E_FAIL;
    EnterFrame(frame);
    return S_OK;
  });
}
STDMETHODIMP FlashControl::TCurrentFrame(BSTR target, long* frame) {
  journal_.Log(L"TCurrentFrame", target);
  if (!frame) return E_POINTER;
  if (!IsRootTarget(target)) return E_FAIL;
  *frame = frame_;
  return S_OK;
}
// The label of the current frame or of the nearest labelled frame before it.
STDMETHODIMP FlashControl::TCurrentLabel(BSTR target, BSTR* label) {
  journal_.Log(L"TCurrentLabel", target);
  if (!label) return E_POINTER;
  *label = nullptr;
  if (!IsRootTarget(target)) return E_FAIL;
  return ComGuard([&] {
    // With labels on frames 0 and 5, frame 7 reports the label of 5 and frame 3 that of 0. If no
    // frame up to here has one, the result is null with S_OK.
    for (long f = frame_; movie_loaded_ && f >= 0; --f)
      if (!movie_.frames[size_t(f)].label.empty()) return ReturnText(MovieText(movie_.frames[size_t(f)].label), label);
    return S_OK;
  });
}
STDMETHODIMP FlashControl::TPlay(BSTR target) {
  journal_.Log(L"TPlay", target);
  if (!IsRootTarget(target)) return E_FAIL;
  playing_ = true;
  return S_OK;
}
STDMETHODIMP FlashControl::TStopPlay(BSTR target) {
  journal_.Log(L"TStopPlay", target);
  if (!IsRootTarget(target)) return E_FAIL;
  playing_ = false;
  return S_OK;
}
STDMETHODIMP FlashControl::TCallFrame(BSTR target, int frame) {
  journal_.Log(L"TCallFrame", target, frame);
  if (!IsRootTarget(target)) return E_FAIL;
  // Out-of-range frames are an error here and not clamped as in GotoFrame.
  if (frame < 0 || frame >= FrameCount()) return E_INVALIDARG;
  return ComGuard([&] {
    // The actions run at once, before the call returns, and frame_ stays where it is.
    RunFrameActions(frame);
    return S_OK;
  });
}
STDMETHODIMP FlashControl::TCallLabel(BSTR target, BSTR label) {
  journal_.Log(L"TCallLabel", target, label);
  return ComGuard([&] {
    long frame = IsRootTarget(target) ? FrameOfLabel(Text(label)) : -1;
    if (frame < 0) return E_FAIL;
    RunFrameActions(frame);
    return S_OK;
  });
}
STDMETHODIMP FlashControl::TSetProperty(BSTR target, int property, BSTR value) {
  journal_.Log(L"TSetProperty", target, property, value);
  return ComGuard([&] {
    // Any target is accepted here, not just the root. The key is the target as spelled, so "/" and
    // "_root" hold separate values.
    target_properties_[{Text(target), property}] = Text(value);
    return S_OK;
  });
}
STDMETHODIMP FlashControl::TGetProperty(BSTR target, int property, BSTR* value) {
  journal_.Log(L"TGetProperty", target, property);
  return ComGuard([&] {
    // find, unlike operator[], adds no entry for a property that was never set; such a property
    // reads as empty.
    auto it = target_properties_.find({Text(target), property});
    return ReturnText(it == target_properties_.end() ? std::wstring() : it->second, value);
  });
}
STDMETHODIMP FlashControl::TSetPropertyNum(BSTR target, int property, double value) {
  journal_.Log(L"TSetPropertyNum", target, property, value);
  return ComGuard([&] {
    wchar_t text[64];
    // Numbers share the table with texts, so 100 can be read back as "100" by TGetProperty.
    // Fifteen digits with sign, point and exponent fit easily into 64 characters.
    swprintf(text, 64, L"%.15g", value);
    target_properties_[{Text(target), property}] = text;
    return S_OK;
  });
}
STDMETHODIMP FlashControl::TGetPropertyNum(BSTR target, int property, double* value) {
  journal_.Log(L"TGetPropertyNum", target, property);
  if (!value) return E_POINTER;
  return ComGuard([&] {
    // A missing property and a text that is no number both read as 0.
    auto it = target_properties_.find({Text(target), property});
    *value = it == target_properties_.end() ? 0.0 : wcstod(it->second.c_str(), nullptr);
    return S_OK;
  });
}
STDMETHODIMP FlashControl::TGetPropertyAsNumber(BSTR target, int property, double* value) {
  return TGetPropertyNum(target, property, value);
}

// --- Variables and calls into the movie ------------------------------------

STDMETHODIMP FlashControl::SetVariable(BSTR name, BSTR value) {
  journal_.Log(L"SetVariable", name, value);
  // SysStringLen gives 0 for null, so this refuses null and empty names alike.
  if (SysStringLen(name) == 0) return E_INVALIDARG;
  return ComGuard([&] {
    variables_[Text(name)] = Text(value);
    return S_OK;
  });
}
STDMETHODIMP FlashControl::GetVariable(BSTR name, BSTR* value) {
  journal_.Log(L"GetVariable", name);
  if (!value) return E_POINTER;
  *value = nullptr;
  return ComGuard([&] {
    auto it = variables_.find(Text(name));
    // An unknown name fails, while a variable holding "" succeeds with a null BSTR; only the
    // HRESULT tells them apart.
    if (it == variables_.end()) return E_FAIL;
    return ReturnText(it->second, value);
  });
}

// The movie answers a call with the value of its variable named after the
// invoked function, else with "<undefined/>". The request is kept in the
// variable "__lastCall" so tests can read what the host sent.
STDMETHODIMP FlashControl::CallFunction(BSTR request, BSTR* reply) {
  journal_.Log(L"CallFunction", request);
  if (!reply) return E_POINTER;
  *reply = nullptr;
  if (major_version_ < 8) return E_NOTIMPL;
  if (!request) return E_INVALIDARG;
  return ComGuard([&] {
    std::wstring text = Text(request);
    variables_[L"__lastCall"] = text;
    // With the variable f set to "<number>3</number>", a request that invokes f gets that text
    // back. A request without a function name looks up "", which is not found.
    auto it = variables_.find(InvokedName(text));
    // The reply is allocated directly and not through ReturnText, so a variable holding "" answers
    // with a real zero-length BSTR instead of null.
    std::wstring answer = it != variables_.end() ? it->second : L"<undefined/>";
    *reply = SysAllocStringLen(answer.data(), UINT(answer.size()));
    return *reply ? S_OK : E_OUTOFMEMORY;
  });
}

STDMETHODIMP FlashControl::SetReturnValue(BSTR reply) {
  journal_.Log(L"SetReturnValue", reply);
  if (major_version_ < 8) return E_NOTIMPL;
  if (flash_call_depth_ == 0) return E_UNEXPECTED;  // no FlashCall is waiting for it
  return ComGuard([&] {
    // If the host answers several times during one event, the last reply counts; FireFlashCall
    // picks it up after the handlers return.
    return_value_ = Text(reply);
    return S_OK;
  });
}

STDMETHODIMP FlashControl::EnforceLocalSecurity() {
  journal_.Log(L"EnforceLocalSecurity");
  return S_OK;
}
STDMETHODIMP FlashControl::DisableLocalSecurity() {
  journal_.Log(L"DisableLocalSecurity");
  return S_OK;
}

}  // namespace flashctl
