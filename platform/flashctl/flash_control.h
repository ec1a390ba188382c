// The stand-in Flash control: one COM object presenting the published dual
// interface, its events and the OLE interfaces a control container uses.
// Behaviour is deterministic and documented in README.md.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

#include <map>
#include <string>
#include <utility>

#include "call_journal.h"
#include "com_ptr.h"
#include "event_source.h"
#include "shockwave_flash.h"
#include "swf_movie.h"

namespace flashctl {

using classlib::ComPtr;

// The host sees many interfaces but one object: a method that several bases declare, such as
// AddRef or GetWindow, is overridden once and serves them all. The same bases make a direct cast
// to IUnknown ambiguous, so a cast has to go through one chosen base. QueryInterface must answer
// IID_IUnknown with the same pointer each time, since COM compares objects by it.
class FlashControl final : public IShockwaveFlash,
                           public IOleObject,
                           public IOleInPlaceObject,
                           public IOleInPlaceActiveObject,
                           public IOleControl,
                           public IPersistStreamInit,
                           public IPersistPropertyBag,
                           public IViewObjectEx,
                           public IConnectionPointContainer,
                           public IProvideClassInfo2 {
 public:
  // The count starts at 1, so whoever creates the control owns that first reference and must give
  // it up with Release.
  FlashControl();

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  // Also reached through events_, whose AddRef forwards to its container: a host that holds only
  // the connection point keeps the whole control alive.
  STDMETHODIMP_(ULONG) AddRef() override;
  // With a private destructor the control can be deleted only from inside the class. Once the last
  // reference is dropped, no member may be touched.
  STDMETHODIMP_(ULONG) Release() override;

  // IDispatch: late binding by the published names and dispids.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  // Positional arguments arrive last first: for SetVariable(name, value), rgvarg[0] is the value
  // and rgvarg[1] the name. A property put carries its new value as an argument named
  // DISPID_PROPERTYPUT, and result may be null when the caller wants no answer.
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* arg_error) override;

  // IShockwaveFlash
  STDMETHODIMP get_ReadyState(long* state) override;
  STDMETHODIMP get_TotalFrames(long* frames) override;
  // VARIANT_TRUE is -1, not 1, so a C++ bool has to be mapped to it and not merely cast.
  STDMETHODIMP get_Playing(VARIANT_BOOL* playing) override;
  STDMETHODIMP put_Playing(VARIANT_BOOL playing) override;
  STDMETHODIMP get_Quality(int* quality) override;
  STDMETHODIMP put_Quality(int quality) override;
  STDMETHODIMP get_ScaleMode(int* mode) override;
  STDMETHODIMP put_ScaleMode(int mode) override;
  STDMETHODIMP get_AlignMode(int* mode) override;
  STDMETHODIMP put_AlignMode(int mode) override;
  STDMETHODIMP get_BackgroundColor(long* color) override;
  STDMETHODIMP put_BackgroundColor(long color) override;
  STDMETHODIMP get_Loop(VARIANT_BOOL* loop) override;
  STDMETHODIMP put_Loop(VARIANT_BOOL loop) override;
  // By COM convention a text result is a fresh BSTR that the caller frees with SysFreeString, so
  // an internal buffer must not be handed out.
  STDMETHODIMP get_Movie(BSTR* path) override;
  // By COM convention the BSTR stays the caller's, and a null one means empty text, so it must be
  // tested before use. The other text setters follow the same rule.
  STDMETHODIMP put_Movie(BSTR path) override;
  STDMETHODIMP get_FrameNum(long* frame) override;
  STDMETHODIMP put_FrameNum(long frame) override;
  STDMETHODIMP SetZoomRect(long left, long top, long right, long bottom) override;
  STDMETHODIMP Zoom(int factor) override;
  STDMETHODIMP Pan(long x, long y, int mode) override;
  STDMETHODIMP Play() override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Back() override;
  STDMETHODIMP Forward() override;
  STDMETHODIMP Rewind() override;
  STDMETHODIMP StopPlay() override;
  STDMETHODIMP GotoFrame(long frame) override;
  STDMETHODIMP CurrentFrame(long* frame) override;
  STDMETHODIMP IsPlaying(VARIANT_BOOL* playing) override;
  STDMETHODIMP PercentLoaded(long* percent) override;
  STDMETHODIMP FrameLoaded(long frame, VARIANT_BOOL* loaded) override;
  STDMETHODIMP FlashVersion(long* version) override;
  STDMETHODIMP get_WMode(BSTR* mode) override;
  STDMETHODIMP put_WMode(BSTR mode) override;
  STDMETHODIMP get_SAlign(BSTR* align) override;
  STDMETHODIMP put_SAlign(BSTR align) override;
  STDMETHODIMP get_Menu(VARIANT_BOOL* menu) override;
  STDMETHODIMP put_Menu(VARIANT_BOOL menu) override;
  STDMETHODIMP get_Base(BSTR* base) override;
  STDMETHODIMP put_Base(BSTR base) override;
  STDMETHODIMP get_Scale(BSTR* scale) override;
  STDMETHODIMP put_Scale(BSTR scale) override;
  STDMETHODIMP get_DeviceFont(VARIANT_BOOL* device_font) override;
  STDMETHODIMP put_DeviceFont(VARIANT_BOOL device_font) override;
  STDMETHODIMP get_EmbedMovie(VARIANT_BOOL* embed) override;
  STDMETHODIMP put_EmbedMovie(VARIANT_BOOL embed) override;
  STDMETHODIMP get_BGColor(BSTR* color) override;
  STDMETHODIMP put_BGColor(BSTR color) override;
  STDMETHODIMP get_Quality2(BSTR* quality) override;
  STDMETHODIMP put_Quality2(BSTR quality) override;
  STDMETHODIMP LoadMovie(int layer, BSTR url) override;
  STDMETHODIMP TGotoFrame(BSTR target, long frame) override;
  STDMETHODIMP TGotoLabel(BSTR target, BSTR label) override;
  STDMETHODIMP TCurrentFrame(BSTR target, long* frame) override;
  STDMETHODIMP TCurrentLabel(BSTR target, BSTR* label) override;
  STDMETHODIMP TPlay(BSTR target) override;
  STDMETHODIMP TStopPlay(BSTR target) override;
  STDMETHODIMP SetVariable(BSTR name, BSTR value) override;
  STDMETHODIMP GetVariable(BSTR name, BSTR* value) override;
  STDMETHODIMP TSetProperty(BSTR target, int property, BSTR value) override;
  STDMETHODIMP TGetProperty(BSTR target, int property, BSTR* value) override;
  STDMETHODIMP TCallFrame(BSTR target, int frame) override;
  STDMETHODIMP TCallLabel(BSTR target, BSTR label) override;
  STDMETHODIMP TSetPropertyNum(BSTR target, int property, double value) override;
  STDMETHODIMP TGetPropertyNum(BSTR target, int property, double* value) override;
  STDMETHODIMP TGetPropertyAsNumber(BSTR target, int property, double* value) override;
  STDMETHODIMP get_SWRemote(BSTR* remote) override;
  STDMETHODIMP put_SWRemote(BSTR remote) override;
  STDMETHODIMP get_FlashVars(BSTR* vars) override;
  STDMETHODIMP put_FlashVars(BSTR vars) override;
  STDMETHODIMP get_AllowScriptAccess(BSTR* access) override;
  STDMETHODIMP put_AllowScriptAccess(BSTR access) override;
  STDMETHODIMP get_MovieData(BSTR* data) override;
  STDMETHODIMP put_MovieData(BSTR data) override;
  STDMETHODIMP get_InlineData(IUnknown** data) override;
  STDMETHODIMP put_InlineData(IUnknown* data) override;
  STDMETHODIMP get_SeamlessTabbing(VARIANT_BOOL* seamless) override;
  STDMETHODIMP put_SeamlessTabbing(VARIANT_BOOL seamless) override;
  STDMETHODIMP EnforceLocalSecurity() override;
  STDMETHODIMP get_Profile(VARIANT_BOOL* profile) override;
  STDMETHODIMP put_Profile(VARIANT_BOOL profile) override;
  STDMETHODIMP get_ProfileAddress(BSTR* address) override;
  STDMETHODIMP put_ProfileAddress(BSTR address) override;
  STDMETHODIMP get_ProfilePort(long* port) override;
  STDMETHODIMP put_ProfilePort(long port) override;
  STDMETHODIMP CallFunction(BSTR request, BSTR* reply) override;
  // This is how a host answers a FlashCall event. The event cannot bring the answer back itself,
  // because EventSource::Fire clears each sink's result unread.
  STDMETHODIMP SetReturnValue(BSTR reply) override;
  STDMETHODIMP DisableLocalSecurity() override;
  STDMETHODIMP get_AllowNetworking(BSTR* networking) override;
  STDMETHODIMP put_AllowNetworking(BSTR networking) override;
  STDMETHODIMP get_AllowFullScreen(BSTR* full_screen) override;
  STDMETHODIMP put_AllowFullScreen(BSTR full_screen) override;

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override;
  STDMETHODIMP GetClientSite(IOleClientSite** site) override;
  STDMETHODIMP SetHostNames(LPCOLESTR app, LPCOLESTR object) override;
  STDMETHODIMP Close(DWORD save_option) override;
  STDMETHODIMP SetMoniker(DWORD which, IMoniker* moniker) override;
  STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  STDMETHODIMP InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
  STDMETHODIMP GetClipboardData(DWORD reserved, IDataObject** data) override;
  // Negative verbs are the predefined OLEIVERB values, such as OLEIVERB_SHOW at -1. The rectangle
  // is in pixels of the parent's client area, unlike the extents, which are in HIMETRIC.
  STDMETHODIMP DoVerb(LONG verb, LPMSG msg, IOleClientSite* site, LONG index, HWND parent, LPCRECT pos) override;
  STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) override;
  STDMETHODIMP Update() override;
  STDMETHODIMP IsUpToDate() override;
  STDMETHODIMP GetUserClassID(CLSID* clsid) override;
  // This string comes from the COM task allocator and the caller frees it with CoTaskMemFree; it
  // is not a BSTR like the text properties.
  STDMETHODIMP GetUserType(DWORD form, LPOLESTR* type) override;
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override;
  // The overload with an index and a device belongs to IViewObject2, so a change to how the size
  // is reported has to reach both.
  STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override;
  // Takes sinks for OLE notices such as close and save. Event sinks connect through
  // EventSource::Advise instead, and the cookies of the two are unrelated.
  STDMETHODIMP Advise(IAdviseSink* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumAdvise(IEnumSTATDATA** advise) override;
  STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override;
  STDMETHODIMP SetColorScheme(LOGPALETTE* palette) override;

  // IOleWindow (shared by the in-place object and the active object)
  STDMETHODIMP GetWindow(HWND* wnd) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL enter) override;
  // IOleInPlaceObject
  STDMETHODIMP InPlaceDeactivate() override;
  STDMETHODIMP UIDeactivate() override;
  // The first rectangle places the control in its parent's client area; the second limits how much
  // of it may show.
  STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT clip) override;
  STDMETHODIMP ReactivateAndUndo() override;
  // IOleInPlaceActiveObject
  STDMETHODIMP TranslateAccelerator(LPMSG msg) override;
  STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
  STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
  STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) override;
  STDMETHODIMP EnableModeless(BOOL enable) override;

  // IOleControl
  STDMETHODIMP GetControlInfo(CONTROLINFO* info) override;
  STDMETHODIMP OnMnemonic(MSG* msg) override;
  STDMETHODIMP OnAmbientPropertyChange(DISPID id) override;
  STDMETHODIMP FreezeEvents(BOOL freeze) override;

  // IPersistStreamInit
  STDMETHODIMP GetClassID(CLSID* clsid) override;
  // S_OK means changed and S_FALSE unchanged. SUCCEEDED is true for both, so callers have to
  // compare with S_OK.
  STDMETHODIMP IsDirty() override;
  STDMETHODIMP Load(LPSTREAM stream) override;
  STDMETHODIMP Save(LPSTREAM stream, BOOL clear_dirty) override;
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;
  // A container calls either this or Load on a new control, not both, so each path must leave the
  // control ready for use.
  STDMETHODIMP InitNew() override;

  // IPersistPropertyBag: Movie, Playing, Loop and BackgroundColor are read
  // from a container's bag; nothing is saved.
  STDMETHODIMP Load(IPropertyBag* bag, IErrorLog* log) override;
  STDMETHODIMP Save(IPropertyBag* bag, BOOL clear_dirty, BOOL save_all) override;

  // IViewObject, IViewObject2, IViewObjectEx
  STDMETHODIMP Draw(DWORD aspect, LONG index, void* aspect_info, DVTARGETDEVICE* device, HDC target_dc, HDC dc,
                    LPCRECTL bounds, LPCRECTL window_bounds, BOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR),
                    ULONG_PTR cont_arg) override;
  STDMETHODIMP GetColorSet(DWORD aspect, LONG index, void* aspect_info, DVTARGETDEVICE* device, HDC target_dc,
                           LOGPALETTE** colors) override;
  STDMETHODIMP Freeze(DWORD aspect, LONG index, void* aspect_info, DWORD* freeze) override;
  STDMETHODIMP Unfreeze(DWORD freeze) override;
  // A view has one sink at a time: a new one replaces the last, and null removes it.
  STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
  // A caller may pass null for whichever of the three values it does not want.
  STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
  STDMETHODIMP GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, LPSIZEL size) override;
  STDMETHODIMP GetRect(DWORD aspect, LPRECTL rect) override;
  STDMETHODIMP GetViewStatus(DWORD* status) override;
  STDMETHODIMP QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG close_hint, DWORD* hit) override;
  STDMETHODIMP QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG close_hint, DWORD* hit) override;
  STDMETHODIMP GetNaturalExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, HDC target_dc,
                                DVEXTENTINFO* info, LPSIZEL size) override;

  // IConnectionPointContainer
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
  // The connection point is a member, so a pointer to it is good only while the control lives. The
  // reference added for the caller is counted on the control, which guarantees that.
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  // IProvideClassInfo2
  STDMETHODIMP GetClassInfo(ITypeInfo** info) override;
  // With GUIDKIND_DEFAULT_SOURCE_DISP_IID a host asks for the id of the event interface, which it
  // can then take to FindConnectionPoint.
  STDMETHODIMP GetGUID(DWORD kind, GUID* guid) override;

  // The control's window procedure hands its messages here.
  LRESULT HandleWindowMessage(HWND wnd, UINT msg, WPARAM wparam, LPARAM lparam);

 private:
  // Sinks still connected are released by the destructor of events_, which does not call back
  // through its container pointer and so leaves the dying control's count alone.
  ~FlashControl();

  // Movie state
  HRESULT OpenMovie(const std::wstring& path);
  void CloseMovie();
  long FrameCount() const;
  void EnterFrame(long frame);
  void Tick();
  void RunFrameActions(long frame);
  void RunGetUrl(const swf::GetUrlAction& action);
  // EventSource::Fire expects natural order and passes on four arguments at most. It does not
  // clear them, so whoever builds the array frees its BSTRs after the call.
  void FireEvent(DISPID id, const VARIANT* args, UINT count);
  void FireLongEvent(DISPID id, long value);
  void FireFsCommand(const std::wstring& command, const std::wstring& args);
  void LoadFlashVars(const std::wstring& vars);
  // Sinks run before the event returns and may call back into the control, so state read before
  // firing has to be read again afterwards.
  void FireFlashCall(const std::wstring& request, const std::wstring& reply_variable);
  long FrameOfLabel(const std::wstring& label) const;
  std::wstring MovieText(const std::string& bytes) const;
  // A COLORREF keeps red in its low byte: pure red is 0x0000FF, while web notation writes it as
  // FF0000. Confusing the two swaps red and blue.
  COLORREF PaintColor() const;
  std::wstring Caption() const;
  bool ShowsCard() const;
  void Repaint();

  // Window and timer
  HRESULT ActivateInPlace(IOleClientSite* site, HWND parent, LPCRECT pos);
  void RestartTimer();
  void DestroyControlWindow();

  LONG refs_ = 1;
  CallJournal journal_;
  // Holds an uncounted pointer back to this control; a counted one would form a cycle and the
  // count could never reach zero.
  EventSource events_;
  long major_version_ = 8;

  // The movie and its playback.
  std::wstring movie_path_;
  // The movie is held by value and so exists even when nothing is open; this flag tells the two
  // cases apart.
  bool movie_loaded_ = false;
  swf::Movie movie_;
  long frame_ = 0;
  // Entering a frame and running its actions are two steps, so in between frame_ already names a
  // frame whose actions have not run.
  bool frame_actions_pending_ = false;  // the current frame's actions run on the next tick
  bool load_events_pending_ = false;    // OnProgress and OnReadyStateChange of a new movie
  bool playing_ = true;
  bool loop_ = true;

  // Plain properties, kept as they are set.
  int quality_ = 1;
  int scale_mode_ = 0;
  int align_mode_ = 0;
  // Zero could not serve as the marker, since it is black. A 24-bit colour lies between 0 and
  // 16777215, so -1 cannot clash with one.
  long background_override_ = -1;  // -1: the movie's own background colour
  bool menu_ = true;
  bool device_font_ = false;
  bool embed_movie_ = false;
  bool seamless_tabbing_ = true;
  bool profile_ = false;
  long profile_port_ = 0;
  // Reading with operator[] would add an empty entry for an unknown name; find keeps an unset
  // property apart from one set to empty text.
  std::map<std::wstring, std::wstring> texts_;  // text properties by name

  // Variables and targets, as the movie would see them.
  std::map<std::wstring, std::wstring> variables_;
  // The key is the target together with the property number, so the same number on two targets
  // gives two entries. Values are text, so a number such as 0.5 has to be converted on its way in
  // and out.
  std::map<std::pair<std::wstring, int>, std::wstring> target_properties_;

  // ExternalInterface: depth of FlashCall events in progress and the reply.
  int flash_call_depth_ = 0;
  // One slot serves every depth: a nested call can overwrite the outer call's reply unless that is
  // saved first.
  std::wstring return_value_;

  // OLE state.
  ComPtr<IOleClientSite> client_site_;
  // A second reference into the host besides client_site_. While the host also holds the control,
  // the two keep each other alive, so both references have to be dropped when the control is
  // closed.
  ComPtr<IOleInPlaceSite> in_place_site_;
  // Starts out null, so the advise methods and any notice sent through it must allow for there
  // being no holder yet.
  ComPtr<IOleAdviseHolder> advise_holder_;
  ComPtr<IAdviseSink> view_sink_;
  // Kept beside the sink because GetAdvise has to report them, and ADVF_ONLYONCE among them means
  // the sink is dropped after one notice.
  DWORD view_sink_flags_ = 0;
  // Null while there is no window, so code that paints, moves or sets timers has to test it first.
  HWND wnd_ = nullptr;
  RECT pos_ = {0, 0, 0, 0};
  // HIMETRIC has 2540 units to the inch: 320 * 2540 / 96 is 8466.67, rounded to 8467, and 240 *
  // 2540 / 96 is exactly 6350.
  SIZEL extent_ = {8467, 6350};  // 320 x 240 pixels at 96 dpi, in HIMETRIC
  bool ui_active_ = false;
  // A count and not a flag, because FreezeEvents calls nest: after two freezes and one thaw it is
  // 1 and events are still frozen.
  int freeze_count_ = 0;
};

// Registers and unregisters the control's window class in this module.
void RegisterControlWindowClass(HINSTANCE module);
// Windows does not remove a DLL's classes when the DLL unloads, and a class left behind would
// point to a procedure that is gone. Unregistering fails while a window of the class still exists,
// so the windows must go first.
void UnregisterControlWindowClass(HINSTANCE module);

}  // namespace flashctl
