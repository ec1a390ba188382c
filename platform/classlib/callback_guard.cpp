/*
 * Keeps one report pointer for the whole process; while it is null, caught failures pass silently.
 */
#include "callback_guard.h"

namespace classlib {

namespace {
CallbackFailureReport installed_report = nullptr;
}

void SetCallbackFailureReport(CallbackFailureReport report) noexcept { installed_report = report; }

void ReportCallbackFailure(const char* callback) noexcept {
  if (installed_report) installed_report(callback);
}

}  // namespace classlib
