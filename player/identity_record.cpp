/*
 * Parses and builds identity records. The parser finds the fixed parts by counting back from the
 * record's end and checks the signature before it looks at the text. It writes to out only after
 * both checks passed, so a false result leaves out as it was.
 */
#include "identity_record.h"

#include <cstring>

#include "byte_stream.h"
#include "crypto/key_derivation.h"
#include "text_codec.h"

bool ParseIdentityRecord(const uint8_t* record, size_t length, const std::string& app_name, IdentityInfo& out)
{
    if (length <= 32) return false;
    uint8_t signature[16];
    ComputeDataSignature(record, length - 16, signature);
    if (std::memcmp(signature, record + length - 16, 16) != 0) return false;

    // The text must end inside its own area, before the reserved bytes.
    std::u16string text;
    size_t text_area = length - 32;
    bool terminated = false;
    // A 40-byte record has an 8-byte text area, so at most four units with the NUL; an odd last
    // byte is ignored.
    for (size_t i = 0; i + 2 <= text_area; i += 2) {
        char16_t unit = static_cast<char16_t>(LoadU16(record + i));
        if (unit == 0) {
            terminated = true;
            break;
        }
        text.push_back(unit);
    }
    if (!terminated) return false;

    out.registry_text = AnsiFromUtf16(text);
    size_t slash = out.registry_text.find('/');
    // "A/B/C" gives key "A" and profile "B/C"; "A/" gives an empty profile, not app_name.
    if (slash == std::string::npos) {
        out.registry_key = out.registry_text;
        out.profile_name = app_name;
    } else {
        out.registry_key = out.registry_text.substr(0, slash);
        out.profile_name = out.registry_text.substr(slash + 1);
    }
    return true;
}

std::vector<uint8_t> BuildIdentityRecord(const std::u16string& registry_text, const uint8_t reserved[16])
{
    ByteWriter out;
    // A NUL inside registry_text would end the text there when the record is parsed.
    for (char16_t c : registry_text) out.PutU16(static_cast<uint16_t>(c));
    out.PutU16(0);
    uint8_t zeros[16] = {};
    out.PutBytes(reserved ? reserved : zeros, 16);
    uint8_t signature[16];
    ComputeDataSignature(out.Bytes().data(), out.Bytes().size(), signature);
    out.PutBytes(signature, 16);
    return out.Take();
}
