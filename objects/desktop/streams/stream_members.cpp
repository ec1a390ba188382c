/*
 * Translates between script values and the byte layouts the stream classes share, touching the
 * stream only through a StreamPort. FileStream's method handler calls stream_shared_member first
 * and serves the member itself when the answer is false. Numbers pass through read_le and
 * write_le, which fix the order as little-endian whatever the machine uses. Text travels as ANSI
 * bytes or UTF-16 units; writeString and writeUnicodeString append a zero that their readers stop
 * at, while write appends none.
 */
#include "objects/desktop/streams/stream_members.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/ansi.h"
#include "engine/vm/convert.h"
#include "objects/desktop/streams/string_stream.h"

namespace {

// The string's text in the ANSI code page, every unit of it.
std::string ansi_bytes(const ScriptString* s)
{
    // The first call only measures, since one UTF-16 unit may need more than one byte in a
    // multi-byte code page; the second fills the buffer.
    size_t n = s->length ? ansi_from_utf16(s->text, s->length, nullptr, 0) : 0;
    std::string out(n, '\0');
    if (n) out.resize(ansi_from_utf16(s->text, s->length, &out[0], n));
    return out;
}

// A fixed-width little-endian value; bytes missing at the end stay zero.
uint64_t read_le(StreamPort& port, size_t width)
{
    uint8_t bytes[8] = {};
    port.ReadBytes(bytes, width);
    uint64_t value = 0;
    // Runs from the highest byte down: 34 12 gives 0x12, then 0x1234. If only 34 was left, the
    // result is 0x0034, and at the end of the stream it is 0.
    for (size_t i = width; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

void write_le(StreamPort& port, uint64_t value, size_t width)
{
    uint8_t bytes[8];
    for (size_t i = 0; i < width; ++i) bytes[i] = (uint8_t)(value >> (8 * i));
    port.WriteBytes(bytes, width);
}

// The engine keeps NaN under a tag of its own, so it must not be stored as an ordinary double.
ScriptValue number_value(double d) { return std::isnan(d) ? value_nan() : value_double(d); }

uint64_t double_bits(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// read(count): at most count bytes, read in pieces so that a huge count costs
// no more memory than the bytes that are there.
void read_bytes(ScriptVM* vm, StreamPort& port, ScriptValue* args, ScriptValue* result)
{
    ScriptValue count = proc_arg(args, 1);
    if (count.tag != TagInteger || count.u.i <= 0) {
        *result = value_undefined();
        return;
    }
    const uint64_t wanted = (uint64_t)count.u.i;
    const size_t kPiece = 65536;
    std::vector<uint8_t> bytes;
    // Asking for 100000 bytes when 70000 remain reads 65536, then requests 34464 and gets 4464;
    // the short piece ends the loop with 70000 bytes. With nothing left the script still receives
    // a stream, an empty one.
    while (bytes.size() < wanted) {
        size_t piece = wanted - bytes.size() < kPiece ? (size_t)(wanted - bytes.size()) : kPiece;
        size_t old = bytes.size();
        bytes.resize(old + piece);
        size_t got = port.ReadBytes(bytes.data() + old, piece);
        bytes.resize(old + got);
        if (got < piece) break;
    }
    WrapStream(new MemoryStream(std::move(bytes)), vm, result);
}

// Bytes up to and including the next zero byte (or the end); the text is
// what comes before the zero.
void read_string(ScriptVM* vm, StreamPort& port, ScriptValue* result)
{
    std::string bytes;
    uint8_t byte;
    while (port.ReadBytes(&byte, 1) == 1 && byte != 0) bytes.push_back((char)byte);
    string_from_ansi(vm, result, bytes.data(), bytes.size());
}

// Pairs bytes low first until a zero unit. A single odd byte at the end is consumed but adds
// nothing to the text.
void read_unicode_string(ScriptVM* vm, StreamPort& port, ScriptValue* result)
{
    std::u16string units;
    uint8_t pair[2];
    while (port.ReadBytes(pair, 2) == 2) {
        char16_t unit = (char16_t)(pair[0] | (pair[1] << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    set_text(vm, result, units);
}

void write_values(ScriptVM* vm, StreamPort& port, ScriptValue* args)
{
    for (int64_t k = 1; k <= proc_arg_count(args); ++k) {
        const ScriptValue& value = args[k];
        switch (value.tag) {
        case TagBoolean: write_le(port, value.u.b ? 1 : 0, 4); break;
        // Keeps the low 32 bits, so 4294967297 is written as 1.
        case TagInteger: write_le(port, (uint32_t)value.u.i, 4); break;
        case TagString: {
            std::string bytes = ansi_bytes(value.u.s);
            port.WriteBytes(bytes.data(), bytes.size());
            break;
        }
        case TagDouble: write_le(port, double_bits(value.u.d), 8); break;
        case TagNaN: write_le(port, double_bits(std::nan("")), 8); break;
        // A StringStream argument contributes its whole content, wherever its own get position
        // stands, and that position does not move.
        case TagHostObject:
            if (port.WritesStringStreams()) {
                if (MemoryStream* stream = StringStream_StreamOf(vm, value))
                    port.WriteBytes(stream->Bytes().data(), stream->Length());
            }
            break;
        default: break;  // other values are skipped
        }
    }
}

// Each argument's string form; a script toString may run for objects.
void text_of(ScriptVM* vm, const ScriptValue& value, ScriptValue* text)
{
    if (value.tag == TagString) *text = value;
    else value_to_string(vm, value, text);
}

// Writes each argument with its own terminator: "A" becomes 41 00, or 41 00 00 00 as Unicode. A
// zero inside the text is written too, so reading it back stops there.
void write_strings(ScriptVM* vm, StreamPort& port, ScriptValue* args, bool unicode)
{
    ScriptValue text = value_undefined();
    TemporaryRoots roots(vm);
    // Converting an argument can run script code and create a new string that only this local
    // refers to, so it is rooted to keep the collector from freeing it.
    roots.add(&text);
    for (int64_t k = 1; k <= proc_arg_count(args); ++k) {
        text_of(vm, args[k], &text);
        const ScriptString* s = text.u.s;
        if (unicode) {
            std::vector<uint8_t> bytes;
            bytes.reserve(((size_t)s->length + 1) * 2);
            for (uint32_t i = 0; i < s->length; ++i) {
                bytes.push_back((uint8_t)(s->text[i] & 0xFF));
                bytes.push_back((uint8_t)(s->text[i] >> 8));
            }
            bytes.push_back(0);
            bytes.push_back(0);
            port.WriteBytes(bytes.data(), bytes.size());
        } else {
            std::string bytes = ansi_bytes(s);
            bytes.push_back('\0');
            port.WriteBytes(bytes.data(), bytes.size());
        }
    }
}

}  // namespace

bool stream_shared_member(ScriptVM* vm, StreamPort& port, int member, ScriptValue* args, ScriptValue* result)
{
    *result = value_undefined();
    switch (member) {
    // The end is -1, which no byte can be confused with, as bytes answer 0 to 255.
    case STREAM_GET: {
        uint8_t byte;
        *result = value_int(port.ReadBytes(&byte, 1) == 1 ? byte : -1);
        return true;
    }
    // The narrowing cast restores the sign: FF FF reads as 65535 and becomes -1. getLong does the
    // same at 32 bits.
    case STREAM_GET_SHORT: *result = value_int((int16_t)read_le(port, 2)); return true;
    case STREAM_GET_LONG: *result = value_int((int32_t)read_le(port, 4)); return true;
    case STREAM_GET_FLOAT: {
        uint32_t bits = (uint32_t)read_le(port, 4);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        *result = number_value(f);
        return true;
    }
    case STREAM_GET_DOUBLE: {
        uint64_t bits = read_le(port, 8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        *result = number_value(d);
        return true;
    }
    case STREAM_READ: read_bytes(vm, port, args, result); return true;
    case STREAM_READ_STRING: read_string(vm, port, result); return true;
    case STREAM_READ_UNICODE_STRING: read_unicode_string(vm, port, result); return true;
    case STREAM_PUT_SHORT: {
        ScriptValue value = proc_arg(args, 1);
        // Values other than integers write nothing here, unlike putFloat, which converts its
        // argument. Only the low 16 bits are kept, so 65537 is stored as 1.
        if (value.tag == TagInteger) write_le(port, (uint16_t)value.u.i, 2);
        return true;
    }
    case STREAM_PUT_FLOAT: {
        ScriptValue number;
        value_to_number(vm, proc_arg(args, 1), &number);
        // Anything that does not convert to a number is written as NaN, so four bytes are always
        // sent. Large integers are rounded to float precision: 16777217 becomes 16777216.
        float f = number.tag == TagInteger ? (float)number.u.i
                  : number.tag == TagDouble ? (float)number.u.d
                                            : std::nanf("");
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        write_le(port, bits, 4);
        return true;
    }
    case STREAM_WRITE: write_values(vm, port, args); return true;
    case STREAM_WRITE_LINE:
        // The arguments follow one another without separators, and with none the line is just CR
        // LF.
        write_values(vm, port, args);
        port.WriteBytes("\r\n", 2);
        return true;
    case STREAM_WRITE_STRING: write_strings(vm, port, args, false); return true;
    case STREAM_WRITE_UNICODE_STRING: write_strings(vm, port, args, true); return true;
    default: return false;
    }
}

// Negative numbers pass through unchanged, so the caller has to reject them, as FileStream's pos
// does. A value that is no number counts as 0, which there means the start of the file.
int64_t stream_position_value(const ScriptValue& value)
{
    if (value.tag == TagInteger) return value.u.i;
    if (value.tag == TagDouble) return double_to_int64(value.u.d);
    return 0;
}

// Answers the full 16-bit unit, not an ANSI byte; FileStream's unget keeps its low 8 bits, so
// U+0141 is put back as 0x41.
int stream_first_unit(const ScriptValue& value)
{
    if (value.tag != TagString || value.u.s->length == 0) return -1;
    return value.u.s->text[0];
}
