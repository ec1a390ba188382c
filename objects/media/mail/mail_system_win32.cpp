/*
 * Answers the composer's questions from the Windows API and the registry's HKEY_CLASSES_ROOT.
 */
#include "objects/media/mail/mail_system.h"

#include <windows.h>

unsigned MailAnsiCodePage() { return GetACP(); }

unsigned MailProcessId() { return GetCurrentProcessId(); }

unsigned MailTickCount() { return GetTickCount(); }

std::string MailRegisteredContentType(const std::string& extension)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, extension.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
    char type[65] = "";
    DWORD size = 64;
    DWORD kind = 0;
    LONG status = RegQueryValueExA(key, "Content Type", nullptr, &kind, reinterpret_cast<BYTE*>(type), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || kind != REG_SZ) return {};
    // Registry strings may be stored without a terminator. At most 64 bytes are read into the 65,
    // so index 64 is still free for one.
    type[size < sizeof type ? size : sizeof type - 1] = '\0';
    return type;
}
