/*
 * Cuts ANSI text for fixed buffers after conversion, so the limit counts bytes, with one kept for
 * the NUL.
 */
#include "text_codec.h"

std::string TruncateToBuffer(const std::string& text, size_t buffer_size)
{
    if (buffer_size == 0) return std::string();
    if (text.size() < buffer_size) return text;
    return text.substr(0, buffer_size - 1);
}

std::string AnsiFromUtf16Truncated(const std::u16string& text, size_t buffer_size)
{
    return TruncateToBuffer(AnsiFromUtf16(text), buffer_size);
}
