// Checks of the engine's structural invariants (heap headers, slot counts,
// stack depths, mark bits). They run in the checked builds (QV_CHECKS: the
// sanitizer and fuzz builds) and vanish elsewhere: the condition is not
// evaluated, so a check may cost what it must without slowing release code.
#pragma once

#if defined(QV_CHECKS)
[[noreturn]] void qv_check_failed(const char* condition, const char* file, int line);
#define QV_ASSERT(condition) ((condition) ? (void)0 : qv_check_failed(#condition, __FILE__, __LINE__))
#define QV_CHECKED 1
#else
#define QV_ASSERT(condition) ((void)sizeof((condition) ? 1 : 0))
#define QV_CHECKED 0
#endif
