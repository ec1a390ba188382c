// The stand-in's COM surface as a host sees it: late binding by the published
// names and dispids, the OLE interfaces, drawing into a given DC, and the
// call journal.
#include <gtest/gtest.h>

#include <ocidl.h>
#include <olectl.h>

#include "com_ptr.h"
#include "dll_instance.h"
#include "flashctl_test_support.h"
#include "shockwave_flash.h"
#include "window.h"

namespace {

using classlib::ComPtr;

// Each test gets its own control, created from the file that OcxPath names. SetUp and TearDown
// bracket the test body, and a failed ASSERT in SetUp keeps the body from running with an empty
// control_.
class StandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ole_.ok());
    control_ = Create();
    ASSERT_TRUE(control_);
  }
  void TearDown() override {
    // The control goes before the modules because the code of its Release lives in the DLL; once
    // the DLL is unloaded, that call would jump into unmapped memory.
    control_.Reset();
    for (HMODULE m : modules_) classlib::ReleaseDllModule(m);
  }
  // May be called again for a second instance, as the journal test does. Each loaded module is
  // added to modules_ and given back in TearDown, so every pointer to such an instance must be
  // released before the test body ends.
  ComPtr<IUnknown> Create() {
    ComPtr<IUnknown> unknown;
    HMODULE module = nullptr;
    EXPECT_EQ(S_OK, classlib::CreateInstanceFromDll(flash::kClassId, nullptr, IID_IUnknown,
                                                    flashctl_test::OcxPath().c_str(), unknown.OutVoid(), &module));
    if (module) modules_.push_back(module);
    return unknown;
  }
  // A refused query marks the test as failed but does not stop it, since EXPECT is non-fatal. The
  // returned pointer holds its own reference, released when it goes out of scope.
  template <typename T>
  ComPtr<T> As(const IID& iid) {
    ComPtr<T> p;
    EXPECT_EQ(S_OK, control_->QueryInterface(iid, p.OutVoid()));
    return p;
  }

  // Declared first so that it is destroyed last: members are destroyed in reverse order, and the
  // OLE session has to outlast the COM pointer below.
  classlib::OleSession ole_;
  ComPtr<IUnknown> control_;
  std::vector<HMODULE> modules_;
};

// The published dispids, as the control's documentation lists them.
const struct {
  const wchar_t* name;
  DISPID id;
} kPublished[] = {
    {L"ReadyState", -525}, {L"TotalFrames", 124}, {L"Playing", 125}, {L"Quality", 105}, {L"ScaleMode", 120},
    {L"AlignMode", 121}, {L"BackgroundColor", 123}, {L"Loop", 106}, {L"Movie", 102}, {L"FrameNum", 107},
    {L"SetZoomRect", 109}, {L"Zoom", 118}, {L"Pan", 119}, {L"Play", 112}, {L"Stop", 113}, {L"Back", 114},
    {L"Forward", 115}, {L"Rewind", 116}, {L"StopPlay", 126}, {L"GotoFrame", 127}, {L"CurrentFrame", 128},
    {L"IsPlaying", 129}, {L"PercentLoaded", 130}, {L"FrameLoaded", 131}, {L"FlashVersion", 132},
    {L"WMode", 133}, {L"SAlign", 134}, {L"Menu", 135}, {L"Base", 136}, {L"Scale", 137}, {L"DeviceFont", 138},
    {L"EmbedMovie", 139}, {L"BGColor", 140}, {L"Quality2", 141}, {L"LoadMovie", 142}, {L"TGotoFrame", 143},
    {L"TGotoLabel", 144}, {L"TCurrentFrame", 145}, {L"TCurrentLabel", 146}, {L"TPlay", 147},
    {L"TStopPlay", 148}, {L"SetVariable", 151}, {L"GetVariable", 152}, {L"TSetProperty", 153},
    {L"TGetProperty", 154}, {L"TCallFrame", 155}, {L"TCallLabel", 156}, {L"TSetPropertyNum", 157},
    {L"TGetPropertyNum", 158}, {L"TGetPropertyAsNumber", 172}, {L"SWRemote", 159}, {L"FlashVars", 170},
    {L"AllowScriptAccess", 171}, {L"MovieData", 190}, {L"InlineData", 191}, {L"SeamlessTabbing", 192},
    {L"EnforceLocalSecurity", 193}, {L"Profile", 194}, {L"ProfileAddress", 195}, {L"ProfilePort", 196},
    {L"CallFunction", 198}, {L"SetReturnValue", 199}, {L"DisableLocalSecurity", 200},
    {L"AllowNetworking", 201}, {L"AllowFullScreen", 202},
};

// Looks up each name on its own, so a failure message tells which member is wrong. The literals
// need a const_cast only because GetIDsOfNames takes non-const strings.
TEST_F(StandIn, NamesMapToThePublishedDispids) {
  ComPtr<IDispatch> d = As<IDispatch>(IID_IDispatch);
  for (const auto& member : kPublished) {
    LPOLESTR name = const_cast<LPOLESTR>(member.name);
    DISPID id = 0;
    EXPECT_EQ(S_OK, d->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id)) << member.name;
    EXPECT_EQ(member.id, id) << member.name;
  }
  // Automation names are matched without regard to case, so the lower-case spelling must give the
  // same 152 as GetVariable in the table.
  LPOLESTR lower = const_cast<LPOLESTR>(L"getvariable");
  DISPID id = 0;
  EXPECT_EQ(S_OK, d->GetIDsOfNames(IID_NULL, &lower, 1, LOCALE_USER_DEFAULT, &id));
  EXPECT_EQ(152, id);
  LPOLESTR unknown = const_cast<LPOLESTR>(L"NoSuchMember");
  EXPECT_EQ(DISP_E_UNKNOWNNAME, d->GetIDsOfNames(IID_NULL, &unknown, 1, LOCALE_USER_DEFAULT, &id));
}

// Invoke through IDispatch with arguments in natural order.
HRESULT Call(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
  // DISPPARAMS holds arguments last first: SetVariable("score", "42") travels as {"42", "score"}.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed.data(), nullptr, UINT(reversed.size()), 0};
  // A property put must mark its new value with the named argument DISPID_PROPERTYPUT. The test is
  // for equality, so a call that combines the method and property-get flags goes out with no named
  // arguments.
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  // VariantInit only marks the variant empty and frees nothing. A caller that got a string must
  // therefore run VariantClear before passing the same variable in again.
  VariantInit(result);
  return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

// Callers pass strings made by SysAllocString, because a BSTR keeps its length in front of the
// text and a plain literal has none. The caller still owns the string and frees it after the last
// call.
VARIANT Text(const wchar_t* s) {
  VARIANT v;
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = const_cast<BSTR>(s);  // read only by the callee; not freed here
  return v;
}

VARIANT Int(long n) {
  VARIANT v;
  V_VT(&v) = VT_I4;
  V_I4(&v) = n;
  return v;
}

TEST_F(StandIn, LateBoundCallsReachTheInterface) {
  ComPtr<IDispatch> d = As<IDispatch>(IID_IDispatch);
  BSTR name = SysAllocString(L"score"), value = SysAllocString(L"42");
  VARIANT result;
  EXPECT_EQ(S_OK, Call(d.Get(), 151, DISPATCH_METHOD, {Text(name), Text(value)}, &result));
  // Both flags are set because the syntax of a late-bound call often cannot tell a method from a
  // property read; the control has to accept the combination.
  EXPECT_EQ(S_OK, Call(d.Get(), 152, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Text(name)}, &result));
  // Fatal on a mismatch, since the next line reads the union as a string and would follow a
  // meaningless pointer if the type were another.
  ASSERT_EQ(VT_BSTR, V_VT(&result));
  EXPECT_STREQ(L"42", V_BSTR(&result));
  VariantClear(&result);

  // Properties: put a number given as text (converted), read it back.
  EXPECT_EQ(S_OK, Call(d.Get(), 105, DISPATCH_PROPERTYPUT, {Text(value)}, &result));
  // The type is checked as well as the value: "42" went in as text and must come back as the
  // integer 42, not as the stored string.
  EXPECT_EQ(S_OK, Call(d.Get(), 105, DISPATCH_PROPERTYGET, {}, &result));
  EXPECT_EQ(VT_I4, V_VT(&result));
  EXPECT_EQ(42, V_I4(&result));
  EXPECT_EQ(S_OK, Call(d.Get(), 132, DISPATCH_METHOD, {}, &result));
  // The major version sits in the high word: 0x00080000 >> 16 is 8. The low word is dropped by the
  // shift and may hold anything.
  EXPECT_EQ(8, V_I4(&result) >> 16);

  // Mistakes are reported, not crashed on.
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(d.Get(), 151, DISPATCH_METHOD, {Text(name)}, &result));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(d.Get(), 4242, DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(d.Get(), 124, DISPATCH_PROPERTYPUT, {Int(3)}, &result));  // read-only
  // "score" has no numeric reading, so the conversion that turned "42" into a number above must be
  // refused for GotoFrame.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, Call(d.Get(), 127, DISPATCH_METHOD, {Text(name)}, &result));
  SysFreeString(name);
  SysFreeString(value);
}

TEST_F(StandIn, AnswersForTheInterfacesAContainerNeeds) {
  const IID* needed[] = {&flash::kInterfaceId, &IID_IDispatch, &IID_IOleObject, &IID_IOleInPlaceObject,
                         &IID_IOleInPlaceActiveObject, &IID_IOleControl, &IID_IPersistStreamInit,
                         &IID_IViewObjectEx, &IID_IViewObject2, &IID_IConnectionPointContainer,
                         &IID_IProvideClassInfo2};
  for (const IID* iid : needed) {
    ComPtr<IUnknown> p;
    EXPECT_EQ(S_OK, control_->QueryInterface(*iid, p.OutVoid()));
  }
  GUID events{};
  // A container finds the event interface through this call and then asks for a connection point
  // with the same id, so both answers have to agree on kEventsId. The temporary pointer lives
  // until the end of the statement.
  EXPECT_EQ(S_OK, As<IProvideClassInfo2>(IID_IProvideClassInfo2)->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events));
  EXPECT_TRUE(IsEqualGUID(flash::kEventsId, events));
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(S_OK, As<IConnectionPointContainer>(IID_IConnectionPointContainer)
                      ->FindConnectionPoint(flash::kEventsId, point.Out()));
  CLSID clsid{};
  EXPECT_EQ(S_OK, As<IPersistStreamInit>(IID_IPersistStreamInit)->GetClassID(&clsid));
  EXPECT_TRUE(IsEqualGUID(flash::kClassId, clsid));
}

// Draws the control into a 32-bit DIB on the given background and returns
// the pixels (0xRRGGBB, top row first).
std::vector<uint32_t> DrawOn(IShockwaveFlash* flash, IViewObjectEx* view, long background, int w, int h) {
  flash->put_BackgroundColor(background);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, so the pixel at (x, y) is element y * w + x.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECTL bounds = {0, 0, w, h};
  EXPECT_EQ(S_OK, view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0));
  // GDI may batch drawing calls; the flush makes sure they have reached the bitmap before its
  // memory is read directly.
  GdiFlush();
  // Copied out while the bitmap exists, as DeleteObject frees the memory behind bits. Rows of
  // 32-bit pixels have no padding, so w * h values cover the image.
  std::vector<uint32_t> pixels(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + w * h);
  // The top byte is not part of the colour and its content is not fixed, so it is masked off
  // before comparing.
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  // A bitmap cannot be deleted properly while selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return pixels;
}

// The samples lie away from the card: element 0 is the top left corner, 80 * 60 - 1 = 4799 the
// bottom right, and 81 the pixel at (1, 1). The centre is 30 * 80 + 40 = 2440.
TEST_F(StandIn, DrawsBackgroundAndAnOpaqueCardIntoAGivenDc) {
  ComPtr<IShockwaveFlash> flash = As<IShockwaveFlash>(flash::kInterfaceId);
  ComPtr<IViewObjectEx> view = As<IViewObjectEx>(IID_IViewObjectEx);
  const int w = 80, h = 60;
  std::vector<uint32_t> black = DrawOn(flash.Get(), view.Get(), 0x000000, w, h);
  std::vector<uint32_t> white = DrawOn(flash.Get(), view.Get(), 0xFFFFFF, w, h);
  std::vector<uint32_t> blue = DrawOn(flash.Get(), view.Get(), 0x2080C0, w, h);
  EXPECT_EQ(0x000000u, black[0]);
  EXPECT_EQ(0xFFFFFFu, white[w * h - 1]);
  EXPECT_EQ(0x2080C0u, blue[w + 1]);  // DIB bytes are B, G, R: 0xRRGGBB read as a number
  // The card in the middle looks the same on any background.
  int centre = (h / 2) * w + w / 2;
  EXPECT_EQ(black[centre], white[centre]);
  EXPECT_NE(0x2080C0u, blue[centre]);
}

TEST_F(StandIn, FlashVarsBecomeVariablesOfTheLoadedMovie) {
  ComPtr<IShockwaveFlash> flash = As<IShockwaveFlash>(flash::kInterfaceId);
  std::wstring path = flashctl_test::ScratchPath(L"vars.swf");
  ASSERT_TRUE(flashctl_test::WriteBytes(path, flashctl_test::StandardMovie()));
  BSTR vars = SysAllocString(L"lang=en&greeting=hello+world%21&name=caf%C3%A9&broken=%zz&=nameless");
  BSTR movie = SysAllocString(path.c_str());
  // The variables are set before the movie is loaded, the order in which a host fills in its
  // properties. A plus becomes a space, %21 an exclamation mark, and %C3%A9 is two UTF-8 bytes
  // forming one letter. The invalid %zz stays as written, and the entry without a name must not
  // disturb the others.
  ASSERT_EQ(S_OK, flash->put_FlashVars(vars));
  ASSERT_EQ(S_OK, flash->put_Movie(movie));
  const struct {
    const wchar_t* name;
    const wchar_t* value;
  } expected[] = {{L"lang", L"en"}, {L"greeting", L"hello world!"}, {L"name", L"caf\u00e9"}, {L"broken", L"%zz"}};
  for (const auto& e : expected) {
    // value starts as null so that a failed call still leaves something SysFreeString accepts. On
    // success the returned string belongs to the caller.
    BSTR name = SysAllocString(e.name), value = nullptr;
    EXPECT_EQ(S_OK, flash->GetVariable(name, &value)) << e.name;
    EXPECT_STREQ(e.value, value) << e.name;
    SysFreeString(name);
    SysFreeString(value);
  }
  SysFreeString(vars);
  SysFreeString(movie);
  DeleteFileW(path.c_str());
}

TEST_F(StandIn, JournalRecordsEveryCallWithItsArguments) {
  std::wstring journal = flashctl_test::ScratchPath(L"journal.txt");
  // The whole file is compared at the end, so lines left from an earlier run would break the
  // match.
  DeleteFileW(journal.c_str());
  SetEnvironmentVariableW(L"QV_FLASHCTL_JOURNAL", journal.c_str());
  // A second instance is needed because the fixture's control was created before the variable was
  // set. Clearing the variable right afterwards shows that the journal path is taken during
  // creation: the later calls are still recorded.
  ComPtr<IUnknown> logged = Create();
  SetEnvironmentVariableW(L"QV_FLASHCTL_JOURNAL", nullptr);
  ComPtr<IShockwaveFlash> flash;
  ASSERT_EQ(S_OK, logged->QueryInterface(flash::kInterfaceId, flash.OutVoid()));
  BSTR name = SysAllocString(L"n\u00e9"), value = SysAllocString(L"v");
  flash->SetVariable(name, value);
  flash->put_Playing(VARIANT_FALSE);
  flash->Zoom(3);
  flash->put_Base(nullptr);
  SysFreeString(name);
  SysFreeString(value);
  // Both references must go before the file is read, because the last release is what produces the
  // destroy() line.
  flash.Reset();
  logged.Reset();
  // The text pins the format: strings are quoted and written as UTF-8 (U+00E9 becomes C3 A9),
  // VARIANT_FALSE appears as 0, and a null string as null rather than "". QueryInterface leaves no
  // line.
  EXPECT_EQ("create(8)\nSetVariable(\"n\xC3\xA9\", \"v\")\nput_Playing(0)\nZoom(3)\nput_Base(null)\ndestroy()\n",
            flashctl_test::ReadText(journal));
  DeleteFileW(journal.c_str());
}

}  // namespace
