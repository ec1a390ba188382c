// Late binding for IShockwaveFlash without a type library: a table of the
// published names and dispids whose entries convert VARIANT arguments and
// call the interface's own vtable methods.
#pragma once

#include "shockwave_flash.h"

namespace flashctl {

// Looks a member name up, ignoring letter case. DISPID_UNKNOWN when unknown.
DISPID FindDispid(const wchar_t* name);

// IDispatch::Invoke for the interface: property get/put and method calls.
HRESULT InvokeMember(IShockwaveFlash* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                     UINT* arg_error);

}  // namespace flashctl
