#include "writer_text.h"

#include <cstdint>

#include "engine/corelib/uri_codec.h"
#include "text_codec.h"

namespace {

// The length of the sequence a UTF-8 lead byte starts; 0 for a byte that
// cannot start one.
int SequenceLength(uint8_t lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

std::u16string Utf16FromUtf8(const std::string& text)
{
    std::u16string out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const int length = SequenceLength(bytes[i]);
        uint32_t code_point = 0;
        if (length == 0 || text.size() - i < size_t(length) || !utf8_decode(bytes + i, length, &code_point))
            throw UnstorableText("\"" + text + "\" is not well-formed UTF-8");
        if (code_point < 0x10000) {
            out.push_back(char16_t(code_point));
        } else {
            code_point -= 0x10000;
            out.push_back(char16_t(0xD800 + (code_point >> 10)));
            out.push_back(char16_t(0xDC00 + (code_point & 0x3FF)));
        }
        i += size_t(length);
    }
    return out;
}

std::string AnsiFromUtf8(const std::string& text)
{
    const std::u16string wide = Utf16FromUtf8(text);
    std::string ansi = AnsiFromUtf16(wide);
    // A character without its own byte comes back as something else ('?',
    // or a look-alike): refused rather than stored changed.
    if (Utf16FromAnsi(ansi) != wide)
        throw UnstorableText("\"" + text + "\" has characters the ANSI code page of this system cannot hold");
    return ansi;
}
