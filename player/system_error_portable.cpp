#include "player_exceptions.h"

#include <cerrno>
#include <cstring>

std::string LastSystemErrorText()
{
    std::string text = std::strerror(errno);
    if (text.size() > 255) text.resize(255);
    return text;
}
