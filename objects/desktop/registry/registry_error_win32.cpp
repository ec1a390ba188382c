/*
 * Looks up the Windows message for an error code and writes it into the interpreter's buffer.
 */
#include "objects/desktop/registry/registry_error_win32.h"

#include <windows.h>

void registry_report_error(ScriptVM* vm, long code)
{
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, (DWORD)code,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), vm->message, sizeof vm->message, nullptr);
    // When no text was found, this clears the message of an earlier failure.
    if (n == 0) vm->message[0] = 0;
}
