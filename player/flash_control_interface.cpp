#include "flash_control_interface.h"

#include <cstdlib>
#include <cwchar>
#include <new>
#include <string>

#include "ansi_text.h"

namespace {

int Answer(HRESULT hr) { return SUCCEEDED(hr) ? 1 : 0; }

VARIANT_BOOL BoolIn(int value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// A BSTR made for one call and freed after it. A text that cannot be copied
// fails the call rather than passing an empty text in its place.
class TextIn {
 public:
  explicit TextIn(const wchar_t* text) : bstr_(text ? SysAllocString(text) : nullptr), ok_(!text || bstr_) {}
  ~TextIn() { SysFreeString(bstr_); }
  TextIn(const TextIn&) = delete;
  TextIn& operator=(const TextIn&) = delete;
  bool ok() const { return ok_; }
  BSTR get() const { return bstr_; }

 private:
  BSTR bstr_;
  bool ok_;
};

// Hands a text result to the caller as a heap copy. A null BSTR leaves the
// caller's pointer as it was.
bool TextOut(BSTR result, wchar_t** out) {
  if (!result) return true;
  size_t length = SysStringLen(result);
  auto* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
  if (copy) {
    std::wmemcpy(copy, result, length);
    copy[length] = L'\0';
    *out = copy;
  }
  SysFreeString(result);
  return copy != nullptr;
}

template <typename Getter>
int GetText(Getter call, wchar_t** out) {
  BSTR result = nullptr;
  if (FAILED(call(&result))) {
    SysFreeString(result);
    return 0;
  }
  return TextOut(result, out) ? 1 : 0;
}

template <typename Setter>
int PutText(const wchar_t* text, Setter call) {
  TextIn in(text);
  return in.ok() ? Answer(call(in.get())) : 0;
}

// The local is cleared first, so a failed call answers 0 as the value.
template <typename Getter>
int GetBool(Getter call, int* out) {
  VARIANT_BOOL value = VARIANT_FALSE;
  HRESULT hr = call(&value);
  *out = SUCCEEDED(hr) ? int(value) : 0;
  return Answer(hr);
}

}  // namespace

int FlashGetTotalFrames(IShockwaveFlash* f, long* frames) { return Answer(f->get_TotalFrames(frames)); }
int FlashGetPlaying(IShockwaveFlash* f, int* playing) {
  return GetBool([&](VARIANT_BOOL* v) { return f->get_Playing(v); }, playing);
}
int FlashSetPlaying(IShockwaveFlash* f, int playing) { return Answer(f->put_Playing(BoolIn(playing))); }
int FlashGetQuality(IShockwaveFlash* f, int* quality) { return Answer(f->get_Quality(quality)); }
int FlashSetQuality(IShockwaveFlash* f, int quality) { return Answer(f->put_Quality(quality)); }
int FlashGetScaleMode(IShockwaveFlash* f, int* mode) { return Answer(f->get_ScaleMode(mode)); }
int FlashSetScaleMode(IShockwaveFlash* f, int mode) { return Answer(f->put_ScaleMode(mode)); }
int FlashGetAlignMode(IShockwaveFlash* f, int* mode) { return Answer(f->get_AlignMode(mode)); }
int FlashSetAlignMode(IShockwaveFlash* f, int mode) { return Answer(f->put_AlignMode(mode)); }
int FlashGetBackgroundColor(IShockwaveFlash* f, long* color) { return Answer(f->get_BackgroundColor(color)); }
int FlashSetBackgroundColor(IShockwaveFlash* f, long color) { return Answer(f->put_BackgroundColor(color)); }
int FlashGetLoop(IShockwaveFlash* f, int* loop) {
  return GetBool([&](VARIANT_BOOL* v) { return f->get_Loop(v); }, loop);
}
int FlashSetLoop(IShockwaveFlash* f, int loop) { return Answer(f->put_Loop(BoolIn(loop))); }
int FlashGetMovie(IShockwaveFlash* f, wchar_t** path) {
  return GetText([&](BSTR* b) { return f->get_Movie(b); }, path);
}
int FlashSetMovie(IShockwaveFlash* f, const wchar_t* path) {
  return PutText(path, [&](BSTR b) { return f->put_Movie(b); });
}
int FlashSetMovieA(IShockwaveFlash* f, const char* path) {
  BSTR text = AnsiToBstr(path);
  if (path && !text) return 0;
  HRESULT hr = f->put_Movie(text);
  SysFreeString(text);
  return Answer(hr);
}
int FlashGetFrameNum(IShockwaveFlash* f, long* frame) { return Answer(f->get_FrameNum(frame)); }
int FlashSetFrameNum(IShockwaveFlash* f, long frame) { return Answer(f->put_FrameNum(frame)); }
int FlashSetZoomRect(IShockwaveFlash* f, long left, long top, long right, long bottom) {
  return Answer(f->SetZoomRect(left, top, right, bottom));
}
int FlashZoom(IShockwaveFlash* f, int factor) { return Answer(f->Zoom(factor)); }
int FlashPan(IShockwaveFlash* f, long x, long y, int mode) { return Answer(f->Pan(x, y, mode)); }
int FlashPlay(IShockwaveFlash* f) { return Answer(f->Play()); }
int FlashStop(IShockwaveFlash* f) { return Answer(f->Stop()); }
int FlashBack(IShockwaveFlash* f) { return Answer(f->Back()); }
int FlashForward(IShockwaveFlash* f) { return Answer(f->Forward()); }
int FlashRewind(IShockwaveFlash* f) { return Answer(f->Rewind()); }
int FlashStopPlay(IShockwaveFlash* f) { return Answer(f->StopPlay()); }
int FlashGotoFrame(IShockwaveFlash* f, long frame) { return Answer(f->GotoFrame(frame)); }
int FlashCurrentFrame(IShockwaveFlash* f, long* frame) { return Answer(f->CurrentFrame(frame)); }
int FlashIsPlaying(IShockwaveFlash* f, int* playing) {
  return GetBool([&](VARIANT_BOOL* v) { return f->IsPlaying(v); }, playing);
}
int FlashPercentLoaded(IShockwaveFlash* f, long* percent) { return Answer(f->PercentLoaded(percent)); }
int FlashFrameLoaded(IShockwaveFlash* f, long frame, int* loaded) {
  return GetBool([&](VARIANT_BOOL* v) { return f->FrameLoaded(frame, v); }, loaded);
}
int FlashFlashVersion(IShockwaveFlash* f, long* version) { return Answer(f->FlashVersion(version)); }
int FlashGetWMode(IShockwaveFlash* f, wchar_t** mode) {
  return GetText([&](BSTR* b) { return f->get_WMode(b); }, mode);
}
int FlashSetWMode(IShockwaveFlash* f, const wchar_t* mode) {
  return PutText(mode, [&](BSTR b) { return f->put_WMode(b); });
}
int FlashGetSAlign(IShockwaveFlash* f, wchar_t** align) {
  return GetText([&](BSTR* b) { return f->get_SAlign(b); }, align);
}
int FlashSetSAlign(IShockwaveFlash* f, const wchar_t* align) {
  return PutText(align, [&](BSTR b) { return f->put_SAlign(b); });
}
int FlashGetMenu(IShockwaveFlash* f, int* menu) {
  return GetBool([&](VARIANT_BOOL* v) { return f->get_Menu(v); }, menu);
}
int FlashSetMenu(IShockwaveFlash* f, int menu) { return Answer(f->put_Menu(BoolIn(menu))); }
int FlashGetBase(IShockwaveFlash* f, wchar_t** base) {
  return GetText([&](BSTR* b) { return f->get_Base(b); }, base);
}
int FlashSetBase(IShockwaveFlash* f, const wchar_t* base) {
  return PutText(base, [&](BSTR b) { return f->put_Base(b); });
}
int FlashGetScale(IShockwaveFlash* f, wchar_t** scale) {
  return GetText([&](BSTR* b) { return f->get_Scale(b); }, scale);
}
int FlashSetScale(IShockwaveFlash* f, const wchar_t* scale) {
  return PutText(scale, [&](BSTR b) { return f->put_Scale(b); });
}
int FlashGetDeviceFont(IShockwaveFlash* f, int* device_font) {
  return GetBool([&](VARIANT_BOOL* v) { return f->get_DeviceFont(v); }, device_font);
}
int FlashSetDeviceFont(IShockwaveFlash* f, int device_font) { return Answer(f->put_DeviceFont(BoolIn(device_font))); }
int FlashGetEmbedMovie(IShockwaveFlash* f, int* embed) {
  return GetBool([&](VARIANT_BOOL* v) { return f->get_EmbedMovie(v); }, embed);
}
int FlashSetEmbedMovie(IShockwaveFlash* f, int embed) { return Answer(f->put_EmbedMovie(BoolIn(embed))); }
int FlashGetBGColor(IShockwaveFlash* f, wchar_t** color) {
  return GetText([&](BSTR* b) { return f->get_BGColor(b); }, color);
}
int FlashSetBGColor(IShockwaveFlash* f, const wchar_t* color) {
  return PutText(color, [&](BSTR b) { return f->put_BGColor(b); });
}
int FlashGetQuality2(IShockwaveFlash* f, wchar_t** quality) {
  return GetText([&](BSTR* b) { return f->get_Quality2(b); }, quality);
}
int FlashSetQuality2(IShockwaveFlash* f, const wchar_t* quality) {
  return PutText(quality, [&](BSTR b) { return f->put_Quality2(b); });
}
int FlashLoadMovie(IShockwaveFlash* f, int layer, const wchar_t* url) {
  return PutText(url, [&](BSTR b) { return f->LoadMovie(layer, b); });
}
int FlashTGotoFrame(IShockwaveFlash* f, const wchar_t* target, long frame) {
  return PutText(target, [&](BSTR t) { return f->TGotoFrame(t, frame); });
}
int FlashTGotoLabel(IShockwaveFlash* f, const wchar_t* target, const wchar_t* label) {
  TextIn t(target), l(label);
  return t.ok() && l.ok() ? Answer(f->TGotoLabel(t.get(), l.get())) : 0;
}
int FlashTCurrentFrame(IShockwaveFlash* f, const wchar_t* target, long* frame) {
  return PutText(target, [&](BSTR t) { return f->TCurrentFrame(t, frame); });
}
int FlashTCurrentLabel(IShockwaveFlash* f, const wchar_t* target, wchar_t** label) {
  TextIn t(target);
  if (!t.ok()) return 0;
  return GetText([&](BSTR* b) { return f->TCurrentLabel(t.get(), b); }, label);
}
int FlashTPlay(IShockwaveFlash* f, const wchar_t* target) {
  return PutText(target, [&](BSTR t) { return f->TPlay(t); });
}
int FlashTStopPlay(IShockwaveFlash* f, const wchar_t* target) {
  return PutText(target, [&](BSTR t) { return f->TStopPlay(t); });
}
int FlashSetVariable(IShockwaveFlash* f, const wchar_t* name, const wchar_t* value) {
  TextIn n(name), v(value);
  return n.ok() && v.ok() ? Answer(f->SetVariable(n.get(), v.get())) : 0;
}
int FlashGetVariable(IShockwaveFlash* f, const wchar_t* name, wchar_t** value) {
  TextIn n(name);
  if (!n.ok()) return 0;
  return GetText([&](BSTR* b) { return f->GetVariable(n.get(), b); }, value);
}
int FlashTSetProperty(IShockwaveFlash* f, const wchar_t* target, int property, const wchar_t* value) {
  TextIn t(target), v(value);
  return t.ok() && v.ok() ? Answer(f->TSetProperty(t.get(), property, v.get())) : 0;
}
int FlashTGetProperty(IShockwaveFlash* f, const wchar_t* target, int property, wchar_t** value) {
  TextIn t(target);
  if (!t.ok()) return 0;
  return GetText([&](BSTR* b) { return f->TGetProperty(t.get(), property, b); }, value);
}
int FlashTCallFrame(IShockwaveFlash* f, const wchar_t* target, int frame) {
  return PutText(target, [&](BSTR t) { return f->TCallFrame(t, frame); });
}
int FlashTCallLabel(IShockwaveFlash* f, const wchar_t* target, const wchar_t* label) {
  TextIn t(target), l(label);
  return t.ok() && l.ok() ? Answer(f->TCallLabel(t.get(), l.get())) : 0;
}
int FlashTSetPropertyNum(IShockwaveFlash* f, const wchar_t* target, int property, double value) {
  return PutText(target, [&](BSTR t) { return f->TSetPropertyNum(t, property, value); });
}
int FlashTGetPropertyNum(IShockwaveFlash* f, const wchar_t* target, int property, double* value) {
  return PutText(target, [&](BSTR t) { return f->TGetPropertyNum(t, property, value); });
}
int FlashGetSWRemote(IShockwaveFlash* f, wchar_t** remote) {
  return GetText([&](BSTR* b) { return f->get_SWRemote(b); }, remote);
}
int FlashSetSWRemote(IShockwaveFlash* f, const wchar_t* remote) {
  return PutText(remote, [&](BSTR b) { return f->put_SWRemote(b); });
}
int FlashGetFlashVars(IShockwaveFlash* f, wchar_t** vars) {
  return GetText([&](BSTR* b) { return f->get_FlashVars(b); }, vars);
}
int FlashSetFlashVars(IShockwaveFlash* f, const wchar_t* vars) {
  return PutText(vars, [&](BSTR b) { return f->put_FlashVars(b); });
}
int FlashCallFunction(IShockwaveFlash* f, BSTR request, BSTR* reply) { return Answer(f->CallFunction(request, reply)); }
int FlashSetReturnValue(IShockwaveFlash* f, BSTR reply) { return Answer(f->SetReturnValue(reply)); }

BSTR AnsiToBstr(const char* text) {
  if (!text) return nullptr;
  try {
    const std::wstring wide = classlib::AnsiToWide(text);
    return SysAllocStringLen(wide.data(), UINT(wide.size()));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
