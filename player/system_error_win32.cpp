#include "player_exceptions.h"

#include <windows.h>

std::string LastSystemErrorText()
{
    char buffer[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(),
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer - 1, nullptr);
    buffer[n < sizeof buffer ? n : sizeof buffer - 1] = '\0';
    return buffer;
}
