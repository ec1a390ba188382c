// Keeps C++ exceptions inside COM methods and window procedures: the body
// runs in a try block and an escaping exception becomes an HRESULT.
#pragma once

#include <winerror.h>

#include <new>

namespace classlib {

template <typename Body>
HRESULT ComGuard(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace classlib
