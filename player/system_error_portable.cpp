/*
 * Answers error texts through strerror, whatever language is asked for, cut to the limit; the last
 * error is taken from errno.
 */
#include "player_exceptions.h"
#include "system_error.h"

#include <cerrno>
#include <cstring>

std::string SystemErrorText(uint32_t code, uint32_t, size_t limit)
{
    std::string text = std::strerror((int)code);
    if (text.size() > limit) text.resize(limit);
    return text;
}

std::string LastSystemErrorText() { return SystemErrorText((uint32_t)errno, kSystemTextUserLanguage, 255); }
