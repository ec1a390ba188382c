/*
 * Turns a late-bound call into a direct vtable call. InvokeMember finds the table row for the
 * dispatch id and chooses its read or write entry. That entry is an instance of Call, which works
 * out from the method's own signature how many inputs there are and whether the last parameter is
 * an output. CallWith then converts the arguments, calls the method and hands any output to the
 * result VARIANT. FindDispid searches the same constant table, so names and ids cannot drift
 * apart.
 */
#include "flash_dispatch.h"

#include <oleauto.h>

#include <cstddef>
#include <tuple>
#include <utility>

namespace flashctl {
namespace {

using Invoker = HRESULT (*)(IShockwaveFlash* self, DISPPARAMS* params, VARIANT* result, UINT* arg_error);

// A row does not record whether get is a property read or a method, which is why InvokeMember
// accepts either flag for both.
struct Member {
  DISPID id;
  const wchar_t* name;
  Invoker get;   // property read, or the method itself
  Invoker put;   // property write; null for methods and read-only properties
};

// How each parameter type travels in a VARIANT.
template <typename T> struct Param;
// From reads the union field without looking at the type tag, so it is valid only after CallWith
// has converted the argument to vt.
template <> struct Param<long> {
  static constexpr VARTYPE vt = VT_I4;
  static long From(const VARIANT& v) { return V_I4(&v); }
};
template <> struct Param<int> {
  static constexpr VARTYPE vt = VT_I4;
  static int From(const VARIANT& v) { return int(V_I4(&v)); }
};
template <> struct Param<VARIANT_BOOL> {
  static constexpr VARTYPE vt = VT_BOOL;
  static VARIANT_BOOL From(const VARIANT& v) { return V_BOOL(&v); }
};
template <> struct Param<double> {
  static constexpr VARTYPE vt = VT_R8;
  static double From(const VARIANT& v) { return V_R8(&v); }
};
// The string is only lent to the method: ArgVariants frees it once the call returns, so a method
// that keeps the text must copy it.
template <> struct Param<BSTR> {
  static constexpr VARTYPE vt = VT_BSTR;
  static BSTR From(const VARIANT& v) { return V_BSTR(&v); }
};
template <> struct Param<IUnknown*> {
  static constexpr VARTYPE vt = VT_UNKNOWN;
  static IUnknown* From(const VARIANT& v) { return V_UNKNOWN(&v); }
};

// Out-parameters: the method's last argument when it is one of these.
template <typename T> struct Out {
  // A type with no specialisation below counts as an input, even as the last parameter.
  static constexpr bool is_out = false;
};
template <typename T, VARTYPE VT> struct OutOf {
  static constexpr bool is_out = true;
  using Value = T;
  // Ownership of a string or interface pointer moves into the VARIANT. The old content is
  // overwritten, not cleared, so v must hold nothing that needs freeing; InvokeMember initialises
  // it first. The constexpr tests drop branches that would not compile for this T, such as
  // assigning a long to a BSTR field.
  static void Store(VARIANT* v, T value) {
    V_VT(v) = VT;
    if constexpr (VT == VT_I4) V_I4(v) = long(value);
    if constexpr (VT == VT_BOOL) V_BOOL(v) = value;
    if constexpr (VT == VT_R8) V_R8(v) = value;
    if constexpr (VT == VT_BSTR) V_BSTR(v) = value;
    if constexpr (VT == VT_UNKNOWN) V_UNKNOWN(v) = value;
  }
  // Disposes of an output that was not handed over. SysFreeString accepts null, so only the
  // interface pointer needs a test.
  static void Free(T value) {
    if constexpr (VT == VT_BSTR) SysFreeString(value);
    if constexpr (VT == VT_UNKNOWN) if (value) value->Release();
  }
};
template <> struct Out<long*> : OutOf<long, VT_I4> {};
template <> struct Out<int*> : OutOf<int, VT_I4> {};
template <> struct Out<VARIANT_BOOL*> : OutOf<VARIANT_BOOL, VT_BOOL> {};
template <> struct Out<double*> : OutOf<double, VT_R8> {};
template <> struct Out<BSTR*> : OutOf<BSTR, VT_BSTR> {};
template <> struct Out<IUnknown**> : OutOf<IUnknown*, VT_UNKNOWN> {};

// Only HRESULT methods with the COM calling convention match; a table row for another signature
// fails to compile.
template <typename M> struct Traits;
template <typename... A> struct Traits<HRESULT (STDMETHODCALLTYPE IShockwaveFlash::*)(A...)> {
  using Args = std::tuple<A...>;
  static constexpr size_t arity = sizeof...(A);
};

// Converted arguments, cleared whatever happens.
template <size_t N>
struct ArgVariants {
  // C++ has no zero-length arrays, so a call without inputs gets one spare VARIANT that stays
  // empty.
  VARIANT v[N > 0 ? N : 1];
  // Must cover the whole array before the first conversion: CallWith can return half way, and the
  // destructor clears the unconverted elements too.
  ArgVariants() {
    for (VARIANT& x : v) VariantInit(&x);
  }
  ~ArgVariants() {
    for (VARIANT& x : v) VariantClear(&x);
  }
};

template <auto Fn, size_t... I>
HRESULT CallWith(IShockwaveFlash* self, DISPPARAMS* params, VARIANT* result, UINT* arg_error,
                 std::index_sequence<I...>) {
  using T = Traits<decltype(Fn)>;
  constexpr size_t in_count = sizeof...(I);
  // The count must match exactly; no parameter is optional or defaulted.
  if (params->cArgs != in_count) return DISP_E_BADPARAMCOUNT;
  ArgVariants<in_count> args;
  // DISPPARAMS holds the arguments last first.
  for (size_t i = 0; i < in_count; ++i) {
    // The trailing VT_EMPTY keeps the array from being empty when there are no inputs; the loop
    // never reads it.
    constexpr VARTYPE types[] = {Param<std::tuple_element_t<I, typename T::Args>>::vt..., VT_EMPTY};
    // For SetZoomRect's four inputs, i = 0 (left) reads rgvarg[3] and i = 3 (bottom) reads
    // rgvarg[0]. The converted value goes into args, leaving the caller's VARIANT alone.
    HRESULT hr = VariantChangeType(&args.v[i], &params->rgvarg[in_count - 1 - i], 0, types[i]);
    if (FAILED(hr)) {
      // Reports the position in rgvarg, not in the signature: a bad second argument of two gives 2
      // - 1 - 1 = 0.
      if (arg_error) *arg_error = UINT(in_count - 1 - i);
      return DISP_E_TYPEMISMATCH;
    }
  }
  if constexpr (in_count < T::arity) {
    using O = Out<std::tuple_element_t<T::arity - 1, typename T::Args>>;
    // Starts as zero or null, so freeing it is harmless when the method fails without writing to
    // it.
    typename O::Value value{};
    HRESULT hr = (self->*Fn)(Param<std::tuple_element_t<I, typename T::Args>>::From(args.v[I])..., &value);
    // A caller may pass no result. The output then has no owner and is freed below, as it is after
    // a failure.
    if (SUCCEEDED(hr) && result) {
      O::Store(result, value);
    } else {
      O::Free(value);
    }
    return hr;
  } else {
    return (self->*Fn)(Param<std::tuple_element_t<I, typename T::Args>>::From(args.v[I])...);
  }
}

// One invoker per interface method, generated from its signature.
template <auto Fn>
HRESULT Call(IShockwaveFlash* self, DISPPARAMS* params, VARIANT* result, UINT* arg_error) {
  using T = Traits<decltype(Fn)>;
  constexpr bool has_out = [] {
    // With no parameters, arity - 1 would wrap around to a huge index and the tuple lookup would
    // not compile.
    if constexpr (T::arity == 0) {
      return false;
    } else {
      return Out<std::tuple_element_t<T::arity - 1, typename T::Args>>::is_out;
    }
  }();
  // GetVariable(BSTR, BSTR*) has arity 2 and an output, so one input; GotoFrame(long) has arity 1
  // and none, so also one.
  constexpr size_t in_count = has_out ? T::arity - 1 : T::arity;
  return CallWith<Fn>(self, params, result, arg_error, std::make_index_sequence<in_count>{});
}

using I = IShockwaveFlash;
#define QV_PROP(id, name) {id, L## #name, &Call<&I::get_##name>, &Call<&I::put_##name>}
#define QV_GET(id, name) {id, L## #name, &Call<&I::get_##name>, nullptr}
#define QV_METHOD(id, name) {id, L## #name, &Call<&I::name>, nullptr}

// Rows need no order, as lookups scan from the top, but an id or name used twice would reach only
// its first row.
const Member kMembers[] = {
    QV_GET(-525, ReadyState),
    QV_GET(124, TotalFrames),
    QV_PROP(125, Playing),
    QV_PROP(105, Quality),
    QV_PROP(120, ScaleMode),
    QV_PROP(121, AlignMode),
    QV_PROP(123, BackgroundColor),
    QV_PROP(106, Loop),
    QV_PROP(102, Movie),
    QV_PROP(107, FrameNum),
    QV_METHOD(109, SetZoomRect),
    QV_METHOD(118, Zoom),
    QV_METHOD(119, Pan),
    QV_METHOD(112, Play),
    QV_METHOD(113, Stop),
    QV_METHOD(114, Back),
    QV_METHOD(115, Forward),
    QV_METHOD(116, Rewind),
    QV_METHOD(126, StopPlay),
    QV_METHOD(127, GotoFrame),
    QV_METHOD(128, CurrentFrame),
    QV_METHOD(129, IsPlaying),
    QV_METHOD(130, PercentLoaded),
    QV_METHOD(131, FrameLoaded),
    QV_METHOD(132, FlashVersion),
    QV_PROP(133, WMode),
    QV_PROP(134, SAlign),
    QV_PROP(135, Menu),
    QV_PROP(136, Base),
    QV_PROP(137, Scale),
    QV_PROP(138, DeviceFont),
    QV_PROP(139, EmbedMovie),
    QV_PROP(140, BGColor),
    QV_PROP(141, Quality2),
    QV_METHOD(142, LoadMovie),
    QV_METHOD(143, TGotoFrame),
    QV_METHOD(144, TGotoLabel),
    QV_METHOD(145, TCurrentFrame),
    QV_METHOD(146, TCurrentLabel),
    QV_METHOD(147, TPlay),
    QV_METHOD(148, TStopPlay),
    QV_METHOD(151, SetVariable),
    QV_METHOD(152, GetVariable),
    QV_METHOD(153, TSetProperty),
    QV_METHOD(154, TGetProperty),
    QV_METHOD(155, TCallFrame),
    QV_METHOD(156, TCallLabel),
    QV_METHOD(157, TSetPropertyNum),
    QV_METHOD(158, TGetPropertyNum),
    QV_METHOD(172, TGetPropertyAsNumber),
    QV_PROP(159, SWRemote),
    QV_PROP(170, FlashVars),
    QV_PROP(171, AllowScriptAccess),
    QV_PROP(190, MovieData),
    QV_PROP(191, InlineData),
    QV_PROP(192, SeamlessTabbing),
    QV_METHOD(193, EnforceLocalSecurity),
    QV_PROP(194, Profile),
    QV_PROP(195, ProfileAddress),
    QV_PROP(196, ProfilePort),
    QV_METHOD(198, CallFunction),
    QV_METHOD(199, SetReturnValue),
    QV_METHOD(200, DisableLocalSecurity),
    QV_PROP(201, AllowNetworking),
    QV_PROP(202, AllowFullScreen),
};

#undef QV_PROP
#undef QV_GET
#undef QV_METHOD

const Member* FindMember(DISPID id) {
  for (const Member& m : kMembers)
    if (m.id == id) return &m;
  return nullptr;
}

}  // namespace

DISPID FindDispid(const wchar_t* name) {
  if (!name) return DISPID_UNKNOWN;
  for (const Member& m : kMembers)
    if (_wcsicmp(m.name, name) == 0) return m.id;
  return DISPID_UNKNOWN;
}

HRESULT InvokeMember(IShockwaveFlash* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                     UINT* arg_error) {
  const Member* m = FindMember(id);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // Lets the code below and the invokers read params without a null test.
  if (!params) params = &none;
  // Leaves the result empty for the error returns below and for methods without an output.
  if (result) VariantInit(result);

  // Tested first, so a call that carries both write and read flags is a write. Both kinds of put
  // take the same path.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (!m->put) return DISP_E_MEMBERNOTFOUND;
    // In a property write the new value is a named argument with the id DISPID_PROPERTYPUT. The
    // count is checked first so the id array is read only when it has an entry.
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTOPTIONAL;
    // Passes the same arguments on without the name, so that CallWith sees one ordinary positional
    // input.
    DISPPARAMS value = {params->rgvarg, nullptr, params->cArgs, 0};
    return m->put(self, &value, nullptr, arg_error);
  }
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  // Scripts often call with METHOD | PROPERTYGET together; either one will do.
  if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
  return m->get(self, params, result, arg_error);
}

}  // namespace flashctl
