/*
 * Converts the settings record to and from its byte stream, field after field, with no tags to
 * identify them. Reader and writer must therefore keep the same fields in the same order and
 * widths; changing one means changing the other, and streams already stored would no longer line
 * up. A small wrapper carries one success flag through the whole read, so the first short read
 * silences the rest.
 */
#include "project_settings.h"

#include "text_codec.h"

bool ReadRecordString(ByteReader& in, std::string& buffer, size_t buffer_size)
{
    std::u16string units;
    if (!in.ReadCountedString(units)) return false;
    // The string is read from the stream in full and cut only afterwards, so the next field still
    // starts at the right place.
    buffer = AnsiFromUtf16Truncated(units, buffer_size);
    return true;
}

bool ReadRecordStringAlloc(ByteReader& in, OptionalText& text)
{
    std::u16string units;
    bool is_null = false;
    if (!in.ReadCountedString(units, &is_null)) return false;
    // A null string counts as a successful read and leaves text untouched; in a fresh record it
    // stays unset.
    if (!is_null) text = AnsiFromUtf16(units);
    return true;
}

void WriteRecordString(ByteWriter& out, const std::string& text) { out.PutCountedString(Utf16FromAnsi(text)); }

void WriteRecordStringOrNull(ByteWriter& out, const OptionalText& text)
{
    // Null and empty texts stay distinct in the stream: only an unset optional writes the null
    // form.
    if (text) WriteRecordString(out, *text);
    else out.PutNullString();
}

namespace {

// Field readers that stop at the first short read; `ok` carries it along.
struct FieldReader {
    ByteReader& in;
    bool ok = true;

    // Here and in the similar readers below ok is tested first, so after a failure the stream is
    // not touched and the field keeps its value.
    void U32(uint32_t& v) { ok = ok && in.ReadU32(v); }
    void I32(int32_t& v)
    {
        uint32_t u;
        // The assignment inside the condition records the result and guards u, which has no value
        // unless the read succeeds. The cast restores the sign: 0xFFFFFFF4 becomes -12.
        if (ok && (ok = in.ReadU32(u))) v = static_cast<int32_t>(u);
    }
    void U16(uint16_t& v) { ok = ok && in.ReadU16(v); }
    void U8(uint8_t& v) { ok = ok && in.ReadU8(v); }
    void Bytes(uint8_t* p, size_t n) { ok = ok && in.ReadBytes(p, n); }
    void Text(std::string& s, size_t size = kTextBufferSize) { ok = ok && ReadRecordString(in, s, size); }
    void Alloc(OptionalText& s) { ok = ok && ReadRecordStringAlloc(in, s); }
    // Five 32-bit values and eight single bytes, 28 bytes in all, come before the face name;
    // WriteFont must keep the same layout.
    void Font(LogFontRecord& f)
    {
        I32(f.height); I32(f.width); I32(f.escapement); I32(f.orientation); I32(f.weight);
        U8(f.italic); U8(f.underline); U8(f.strikeOut); U8(f.charSet);
        U8(f.outPrecision); U8(f.clipPrecision); U8(f.quality); U8(f.pitchAndFamily);
        Text(f.faceName, kFaceNameSize);
    }
};

void WriteFont(ByteWriter& out, const LogFontRecord& f)
{
    for (int32_t v : {f.height, f.width, f.escapement, f.orientation, f.weight}) out.PutU32(static_cast<uint32_t>(v));
    for (uint8_t v : {f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision, f.quality,
                      f.pitchAndFamily})
        out.PutU8(v);
    WriteRecordString(out, f.faceName);
}

}  // namespace

bool ReadProjectSettings(ProjectSettings& s, ByteReader& in)
{
    FieldReader r{in};
    // Takes the two stream values that have no field in the record. The writer puts zero in both
    // places, so what was read there is not kept.
    uint32_t ignored = 0;
    for (auto& text : s.appTexts) r.Alloc(text);

    r.U32(s.windowShape); r.U32(s.borderStyle); r.U32(s.borderIcons); r.U32(s.scaleMode);
    r.Text(s.maskFile); r.Text(s.caption);

    r.U32(s.windowSize); r.U16(s.width); r.U16(s.height);
    r.U32(s.pos); r.U16(s.x); r.U16(s.y); r.U32(s.bKeepRatio);

    r.U32(s.lBtnClk); r.U32(s.rBtnClk); r.U32(s.keyPress); r.U32(s.exitKeys); r.U32(s.kioskFlags);
    r.U16(s.hotKeyCode); r.U16(s.hotKeyModifiers);

    r.U32(s.contextMenu); r.U32(s.behaviourFlags);
    r.Bytes(s.opaqueBlock, sizeof s.opaqueBlock);

    r.U32(s.soundHelpFlags); r.U32(s.backgroundColor); r.Text(s.helpFile); r.U32(ignored);

    for (auto& text : s.aboutTexts) r.Alloc(text);
    r.U32(s.websiteColor); r.U32(s.emailColor);
    r.Font(s.websiteFont); r.Font(s.emailFont);
    r.U32(s.aboutFlags); r.U32(s.aboutValue);
    r.Text(s.backgroundPath); r.U32(ignored); r.Text(s.secondPath);

    r.U32(s.trailValue1); r.Alloc(s.trailText); r.U32(s.trailValue2);
    r.Bytes(s.trailBytes, sizeof s.trailBytes); r.U32(s.trailValue3);
    r.Text(s.trailBuffer); r.U16(s.trailShort1); r.U16(s.trailShort2);
    // One flag answers for the whole record; on false, the fields before the short read have
    // already been overwritten.
    return r.ok;
}

void WriteProjectSettings(const ProjectSettings& s, ByteWriter& out)
{
    for (const auto& text : s.appTexts) WriteRecordStringOrNull(out, text);

    for (uint32_t v : {s.windowShape, s.borderStyle, s.borderIcons, s.scaleMode}) out.PutU32(v);
    WriteRecordString(out, s.maskFile);
    WriteRecordString(out, s.caption);

    out.PutU32(s.windowSize); out.PutU16(s.width); out.PutU16(s.height);
    out.PutU32(s.pos); out.PutU16(s.x); out.PutU16(s.y); out.PutU32(s.bKeepRatio);

    for (uint32_t v : {s.lBtnClk, s.rBtnClk, s.keyPress, s.exitKeys, s.kioskFlags}) out.PutU32(v);
    out.PutU16(s.hotKeyCode); out.PutU16(s.hotKeyModifiers);

    out.PutU32(s.contextMenu); out.PutU32(s.behaviourFlags);
    out.PutBytes(s.opaqueBlock, sizeof s.opaqueBlock);

    out.PutU32(s.soundHelpFlags); out.PutU32(s.backgroundColor);
    WriteRecordString(out, s.helpFile);
    // Fills the place of a value the reader discards; without it the later fields would shift by
    // four bytes.
    out.PutU32(0);

    for (const auto& text : s.aboutTexts) WriteRecordStringOrNull(out, text);
    out.PutU32(s.websiteColor); out.PutU32(s.emailColor);
    WriteFont(out, s.websiteFont);
    WriteFont(out, s.emailFont);
    out.PutU32(s.aboutFlags); out.PutU32(s.aboutValue);
    WriteRecordString(out, s.backgroundPath);
    out.PutU32(0);
    WriteRecordString(out, s.secondPath);

    out.PutU32(s.trailValue1);
    WriteRecordStringOrNull(out, s.trailText);
    out.PutU32(s.trailValue2);
    out.PutBytes(s.trailBytes, sizeof s.trailBytes);
    out.PutU32(s.trailValue3);
    WriteRecordString(out, s.trailBuffer);
    out.PutU16(s.trailShort1); out.PutU16(s.trailShort2);
}

// Releases only the optional texts. Numbers, fixed texts and fonts keep their values, so this is
// not a reset to defaults.
void FreeProjectSettings(ProjectSettings& s)
{
    for (auto& text : s.appTexts) text.reset();
    for (auto& text : s.aboutTexts) text.reset();
    s.trailText.reset();
}
