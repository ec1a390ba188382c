// The Flash control's published COM surface: the dual interface in its
// vtable order, the identifiers and the dispatch ids. The player and the
// stand-in control both compile against this one declaration, so a slot
// out of place shows up in both at once.
#pragma once

#include <oaidl.h>
#include <ocidl.h>

namespace flash {

// Identifiers of the published type library, interfaces and class.
inline constexpr GUID kTypeLibId = {0xD27CDB6B, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The four identifiers differ only in the last digit of the first field: B for the library, C for
// this interface, D for the events and E for the class.
inline constexpr IID kInterfaceId = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID kEventsId = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr CLSID kClassId = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The text form of kClassId, and the two must change together: registration writes this string,
// while DllGetClassObject compares the binary value.
inline constexpr const wchar_t* kClassIdText = L"{D27CDB6E-AE6D-11CF-96B8-444553540000}";

// Dispatch ids of the events the control fires.
enum EventDispid : DISPID {
  // None of these four ids is in the member table of flash_dispatch.cpp; 150 and 197 fall into
  // gaps there. InvokeMember answers them with DISP_E_MEMBERNOTFOUND.
  kEventReadyStateChange = -609,
  kEventProgress = 1958,
  kEventFsCommand = 150,
  kEventFlashCall = 197,
};

}  // namespace flash

// The dual interface. Slot order matters: it is the published vtable.
struct IShockwaveFlash : IDispatch {
  // IUnknown takes three slots and IDispatch four, so this is slot 7, counting from 0. With no put
  // partner, a late-bound write to it is refused.
  virtual HRESULT STDMETHODCALLTYPE get_ReadyState(long* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TotalFrames(long* frames) = 0;
  // VARIANT_BOOL uses -1 for true, not 1. Late binding stores the value exactly as the method
  // wrote it, so implementations should write VARIANT_TRUE or VARIANT_FALSE.
  virtual HRESULT STDMETHODCALLTYPE get_Playing(VARIANT_BOOL* playing) = 0;
  // A late-bound caller may pass a number: the conversion to VT_BOOL turns 1 into VARIANT_TRUE
  // before the call.
  virtual HRESULT STDMETHODCALLTYPE put_Playing(VARIANT_BOOL playing) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Quality(int* quality) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Quality(int quality) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ScaleMode(int* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ScaleMode(int mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AlignMode(int* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AlignMode(int mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BackgroundColor(long* color) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_BackgroundColor(long color) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Loop(VARIANT_BOOL* loop) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Loop(VARIANT_BOOL loop) = 0;
  // The caller owns the returned string and releases it with SysFreeString, so an implementation
  // must allocate a new one with the SysAllocString family for each call.
  virtual HRESULT STDMETHODCALLTYPE get_Movie(BSTR* path) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Movie(BSTR path) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FrameNum(long* frame) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_FrameNum(long frame) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetZoomRect(long left, long top, long right, long bottom) = 0;
  virtual HRESULT STDMETHODCALLTYPE Zoom(int factor) = 0;
  virtual HRESULT STDMETHODCALLTYPE Pan(long x, long y, int mode) = 0;
  // Takes nothing and returns nothing, so a late-bound call with even one argument fails with
  // DISP_E_BADPARAMCOUNT and a successful one leaves the result empty.
  virtual HRESULT STDMETHODCALLTYPE Play() = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE Back() = 0;
  virtual HRESULT STDMETHODCALLTYPE Forward() = 0;
  virtual HRESULT STDMETHODCALLTYPE Rewind() = 0;
  virtual HRESULT STDMETHODCALLTYPE StopPlay() = 0;
  virtual HRESULT STDMETHODCALLTYPE GotoFrame(long frame) = 0;
  // Shaped like a property getter but published as a method. Its only parameter is an output, so
  // scripts call it with no arguments and receive the frame as the return value.
  virtual HRESULT STDMETHODCALLTYPE CurrentFrame(long* frame) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL* playing) = 0;
  virtual HRESULT STDMETHODCALLTYPE PercentLoaded(long* percent) = 0;
  // One input and one output: arity 2 gives one argument from the script, and loaded becomes the
  // VT_BOOL result.
  virtual HRESULT STDMETHODCALLTYPE FrameLoaded(long frame, VARIANT_BOOL* loaded) = 0;
  virtual HRESULT STDMETHODCALLTYPE FlashVersion(long* version) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WMode(BSTR* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_WMode(BSTR mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SAlign(BSTR* align) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_SAlign(BSTR align) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Menu(VARIANT_BOOL* menu) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Menu(VARIANT_BOOL menu) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Base(BSTR* base) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Base(BSTR base) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Scale(BSTR* scale) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Scale(BSTR scale) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DeviceFont(VARIANT_BOOL* device_font) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DeviceFont(VARIANT_BOOL device_font) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_EmbedMovie(VARIANT_BOOL* embed) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_EmbedMovie(VARIANT_BOOL embed) = 0;
  // A string here, while BackgroundColor is a long. They are separate members with their own ids,
  // 140 and 123, and their own slots.
  virtual HRESULT STDMETHODCALLTYPE get_BGColor(BSTR* color) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_BGColor(BSTR color) = 0;
  // The string counterpart in type to the int Quality; the ids are 141 and 105, so a caller
  // chooses the form by name.
  virtual HRESULT STDMETHODCALLTYPE get_Quality2(BSTR* quality) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Quality2(BSTR quality) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadMovie(int layer, BSTR url) = 0;
  virtual HRESULT STDMETHODCALLTYPE TGotoFrame(BSTR target, long frame) = 0;
  // COM methods cannot be overloaded by name for late binding, so going to a numbered frame and
  // going to a label need two names and two ids, 143 and 144.
  virtual HRESULT STDMETHODCALLTYPE TGotoLabel(BSTR target, BSTR label) = 0;
  virtual HRESULT STDMETHODCALLTYPE TCurrentFrame(BSTR target, long* frame) = 0;
  virtual HRESULT STDMETHODCALLTYPE TCurrentLabel(BSTR target, BSTR* label) = 0;
  virtual HRESULT STDMETHODCALLTYPE TPlay(BSTR target) = 0;
  virtual HRESULT STDMETHODCALLTYPE TStopPlay(BSTR target) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVariable(BSTR name, BSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVariable(BSTR name, BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE TSetProperty(BSTR target, int property, BSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE TGetProperty(BSTR target, int property, BSTR* value) = 0;
  // The frame is an int here and a long in TGotoFrame. Both are 32 bits wide on Windows and travel
  // as VT_I4, so scripts see no difference.
  virtual HRESULT STDMETHODCALLTYPE TCallFrame(BSTR target, int frame) = 0;
  virtual HRESULT STDMETHODCALLTYPE TCallLabel(BSTR target, BSTR label) = 0;
  // Takes a double where TSetProperty takes a string. A late-bound argument is converted to
  // whichever type the chosen method declares.
  virtual HRESULT STDMETHODCALLTYPE TSetPropertyNum(BSTR target, int property, double value) = 0;
  virtual HRESULT STDMETHODCALLTYPE TGetPropertyNum(BSTR target, int property, double* value) = 0;
  // Has the same signature as TGetPropertyNum, so swapping the two slots would still compile. Its
  // id, 172, is out of sequence between 158 and 159: slots follow the published layout, not the
  // ids.
  virtual HRESULT STDMETHODCALLTYPE TGetPropertyAsNumber(BSTR target, int property, double* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SWRemote(BSTR* remote) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_SWRemote(BSTR remote) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FlashVars(BSTR* vars) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_FlashVars(BSTR vars) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowScriptAccess(BSTR* access) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowScriptAccess(BSTR access) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MovieData(BSTR* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MovieData(BSTR data) = 0;
  // The returned pointer must carry its own reference, because the receiver releases it: through
  // VariantClear on the result, or in CallWith when there is no result.
  virtual HRESULT STDMETHODCALLTYPE get_InlineData(IUnknown** data) = 0;
  // The pointer is only lent for the duration of the call; an implementation that keeps it must
  // call AddRef.
  virtual HRESULT STDMETHODCALLTYPE put_InlineData(IUnknown* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SeamlessTabbing(VARIANT_BOOL* seamless) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_SeamlessTabbing(VARIANT_BOOL seamless) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnforceLocalSecurity() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Profile(VARIANT_BOOL* profile) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Profile(VARIANT_BOOL profile) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ProfileAddress(BSTR* address) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ProfileAddress(BSTR address) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ProfilePort(long* port) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ProfilePort(long port) = 0;
  // CallWith frees whatever was written through reply even when the method fails, so on failure it
  // must be left untouched, null or a valid BSTR.
  virtual HRESULT STDMETHODCALLTYPE CallFunction(BSTR request, BSTR* reply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetReturnValue(BSTR reply) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisableLocalSecurity() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowNetworking(BSTR* networking) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowNetworking(BSTR networking) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowFullScreen(BSTR* full_screen) = 0;
  // A slot inserted above would shift the ones after it for callers already compiled. A method
  // with a new parameter type, such as float, also needs its own Param or Out specialisation
  // before a table row for it compiles.
  virtual HRESULT STDMETHODCALLTYPE put_AllowFullScreen(BSTR full_screen) = 0;
};
