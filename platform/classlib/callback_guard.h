// Keeps C++ exceptions out of system frames. The build unwinds with DWARF
// tables, so an exception that reaches a user32, ole32 or other system frame
// ends the process. Every callback the system makes into our code (window,
// dialog, timer and hook procedures, enumeration callbacks, COM methods that
// can reach script or allocation) runs its body through GuardCallback: it
// catches everything, reports it and answers the callback's failure value.
#pragma once

namespace classlib {

// Told about every exception a guard caught, with the callback's name. It is
// called inside the catch block, so it may rethrow (`throw;`) to see what was
// caught; it must not let anything escape.
using CallbackFailureReport = void (*)(const char* callback) noexcept;

// Installs the report (null: none). The player installs one that writes a
// line to the trace log.
void SetCallbackFailureReport(CallbackFailureReport report) noexcept;
// Calls the installed report; only valid inside a catch block.
void ReportCallbackFailure(const char* callback) noexcept;

// Runs body() and answers its result; when it throws, reports the exception
// and answers `failure` instead.
template <typename Result, typename Body>
Result GuardCallback(const char* callback, Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    ReportCallbackFailure(callback);
    return failure;
  }
}

// The same for callbacks that answer nothing.
template <typename Body>
void GuardCallback(const char* callback, Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    ReportCallbackFailure(callback);
  }
}

}  // namespace classlib
