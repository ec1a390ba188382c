/*
 * Reports a broken invariant on stderr and aborts, only in builds with QV_CHECKS.
 */
#include "engine/vm/check.h"

#include <cstdio>
#include <cstdlib>

#if defined(QV_CHECKS)
void qv_check_failed(const char* condition, const char* file, int line) {
    fprintf(stderr, "zelph engine: invariant broken: %s (%s:%d)\n", condition, file, line);
    abort();
}
#endif
