/*
 * Fetches the system's text for a code into a buffer the system allocates, copies at most the
 * limit and frees the buffer, even when the copy throws.
 */
#include "player_exceptions.h"
#include "system_error.h"

#include <windows.h>

std::string SystemErrorText(uint32_t code, uint32_t language, size_t limit)
{
    char* text = nullptr;
    // Because the system allocates, the pointer's own address is passed as the buffer. Inserts
    // such as %1 stay as text, since no arguments are supplied.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, language, (char*)&text, 0, nullptr);
    std::string answer;
    if (n > 0 && text) {
        try {
            answer.assign(text, n < limit ? n : limit);
        } catch (...) {
            LocalFree(text);
            throw;
        }
    }
    if (text) LocalFree(text);
    return answer;
}

std::string LastSystemErrorText() { return SystemErrorText(GetLastError(), kSystemTextUserLanguage, 255); }
