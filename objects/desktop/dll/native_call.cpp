/*
 * Turns script arguments into the 32-bit words of a native call, makes the call and turns what it
 * left behind into script values. Marshaller fills an argument block laid out by the declared
 * types, and the memory that the callee reaches by address is recorded in a CallFrame, which has
 * to outlive both the call and the reading of its results. An argument that cannot be converted
 * ends the work before the procedure is reached. After the call, parameters carried by objects are
 * read back first, and then the function's own result is built.
 */
#include "objects/desktop/dll/native_call.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/vm/ansi.h"
#include "engine/vm/convert.h"
#include "engine/vm/object.h"
#include "objects/desktop/streams/string_stream.h"
#include "objects/desktop/structs/native_memory.h"
#include "objects/desktop/structs/struct_class.h"

namespace {

// An object's value that is itself an object is followed this far.
const int kMaxValueDepth = 8;
// Buffers are never smaller than this, so reading a value of any width back
// stays inside them.
const size_t kMinBuffer = 8;

struct ParamBuffer {
    void* address = nullptr;
    // Length of the value in bytes, not of the allocation: a 2-byte short sits in an 8-byte buffer
    // but has size 2, and read_back chooses between a number and a stream by this figure.
    uint32_t size = 0;
    bool has_image = false;
    NativeImage image;  // when address is a structure's image
};

// Everything made for one call; the destructor frees it.
class CallFrame {
public:
    explicit CallFrame(size_t params) : buffers(params) {}
    ~CallFrame()
    {
        for (ParamBuffer& buffer : buffers) release(buffer);
        for (NativeImage& image : by_value_images) FreeNativeImage(&image);
        native_free(return_buffer);
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    static void release(ParamBuffer& buffer)
    {
        if (buffer.has_image) FreeNativeImage(&buffer.image);
        native_free(buffer.address);
        buffer = ParamBuffer();
    }

    std::vector<ParamBuffer> buffers;
    // Pointer buffers of structures copied into the argument words: they
    // live until the call is over.
    std::vector<NativeImage> by_value_images;
    void* return_buffer = nullptr;
};

uint32_t atom_value(ScriptVM* vm) { return atom_intern(vm, "value"); }

// The caller must have checked for TagObject, since u.o is read directly. An object without the
// property yields undefined, which neither ByValue nor ByAddress converts, so the call is not
// made.
ScriptValue value_of_object(ScriptVM* vm, const ScriptValue& object)
{
    ScriptValue value = value_undefined();
    object_get_property(vm, object.u.o, atom_value(vm), &value);
    return value;
}

bool is_double(const ScriptValue& v) { return v.tag == TagDouble || v.tag == TagNaN; }
double double_of(const ScriptValue& v) { return v.tag == TagDouble ? v.u.d : std::nan(""); }

// The integer that a boolean or integer stands for.
int64_t integer_of(const ScriptValue& v) { return v.tag == TagBoolean ? (v.u.b != 0) : v.u.i; }

// Stores an integer or a number in the width of the type code; false for
// codes that take no number.
bool store_number(uint32_t code, bool from_double, int64_t i, double d, uint8_t* place)
{
    // Integer codes get the converted double: 2.9 for an int parameter is stored as 2. The range
    // test relies on the integer codes running without a gap from kNativeChar to kNativeInt64.
    if (from_double && code >= kNativeChar && code <= kNativeInt64) i = double_to_int64(d);
    if (!from_double) d = (double)i;
    switch (code) {
    case kNativeChar:
    // Narrow codes keep just the low bits, with no range error: 300 for a char is stored as 44.
    case kNativeByte: *place = (uint8_t)i; return true;
    case kNativeShort:
    case kNativeUShort: {
        uint16_t v = (uint16_t)i;
        std::memcpy(place, &v, 2);
        return true;
    }
    case kNativeLong:
    case kNativeULong: {
        uint32_t v = (uint32_t)i;
        std::memcpy(place, &v, 4);
        return true;
    }
    case kNativeInt64: std::memcpy(place, &i, 8); return true;
    case kNativeFloat: {
        float f = (float)d;
        std::memcpy(place, &f, 4);
        return true;
    }
    case kNativeDouble: std::memcpy(place, &d, 8); return true;
    default: return false;
    }
}

uint32_t width_of(uint32_t code)
{
    switch (code) {
    case kNativeChar:
    case kNativeByte: return 1;
    case kNativeShort:
    case kNativeUShort: return 2;
    case kNativeLong:
    case kNativeULong:
    case kNativeFloat: return 4;
    case kNativeInt64:
    case kNativeDouble: return 8;
    default: return 0;
    }
}

// Converts one argument at a time for native_call. ByValue and ByAddress return false for a value
// the type cannot take, and leave the buffers they make with the frame, so the caller can give up
// midway.
class Marshaller {
public:
    Marshaller(ScriptVM* vm, CallFrame& frame) : vm_(vm), frame_(frame) {}

    // A parameter passed by value into its own words at place.
    bool ByValue(const NativeType& type, const ScriptValue& v, uint8_t* place, ParamBuffer& buffer, int depth = 0)
    {
        // place lies in a zeroed block and spans the type's size rounded up to whole words. A
        // narrow value leaves the rest of its word 0: a short of -2 becomes 0x0000FFFE, not a
        // sign-extended word.
        uint32_t code = type.type_code;
        switch (v.tag) {
        case TagNull:
            return code == kNativePointer;  // the words are already 0
        case TagBoolean:
        case TagInteger:
            // An integer given for a pointer is the address itself, so a pointer returned by one
            // call can be handed to another.
            if (code == kNativePointer) code = kNativeLong;
            return store_number(code, false, integer_of(v), 0, place);
        case TagString:
            // An empty string has no first unit to pass, and a plain pointer does not say whether
            // narrow or wide text is wanted.
            if (v.u.s->length == 0 || code == kNativePointer) return false;
            // The first unit goes whole even into a char parameter's word.
            if (code == kNativeChar || code == kNativeByte) code = kNativeShort;
            return store_number(code, false, v.u.s->text[0], 0, place);
        case TagDouble:
        case TagNaN: return store_number(code, true, 0, double_of(v), place);
        case TagObject:
            // Follows the value property down: {value: {value: 5}} passes 5. The limit ends the
            // walk for an object that is its own value; a ninth nested object makes the conversion
            // fail.
            return depth < kMaxValueDepth && ByValue(type, value_of_object(vm_, v), place, buffer, depth + 1);
        default: break;
        }
        if (MemoryStream* stream = StringStream_StreamOf(vm_, v)) {
            const std::vector<uint8_t>& bytes = stream->Bytes();
            if (code == kNativeStruct) {
                // A short stream leaves the rest of the structure's words 0, and a long one is cut
                // so that it cannot run into the next parameter.
                size_t n = std::min<size_t>(bytes.size(), type.size);
                if (n) std::memcpy(place, bytes.data(), n);
                return true;
            }
            if (code != kNativePointer) return false;
            if (!NewBuffer(buffer, bytes.data(), bytes.size(), bytes.size())) return false;
            uint32_t address = native_address(buffer.address);
            std::memcpy(place, &address, 4);
            return true;
        }
        if (const StructData* data = Struct_DataOf(vm_, v)) {
            if (code == kNativePointer) {
                if (!ImageBuffer(buffer, data)) return false;
                uint32_t address = native_address(buffer.address);
                std::memcpy(place, &address, 4);
                return true;
            }
            if (code != kNativeStruct || data->layout->size != type.size) return false;
            NativeImage image;
            if (!StructToNative(vm_, data, &image)) return false;
            std::memcpy(place, image.bytes, image.size);
            // The bytes are in the argument block now, but buffers that pointer members refer to
            // must survive the call, so the frame keeps the image without its bytes.
            native_free(image.bytes);
            image.bytes = nullptr;
            frame_.by_value_images.push_back(std::move(image));
            return true;
        }
        return false;
    }

    // A parameter passed by address: a new buffer holding the value.
    bool ByAddress(const NativeType& type, const ScriptValue& v, uint8_t* place, ParamBuffer& buffer, int depth = 0)
    {
        uint32_t code = type.type_code;
        switch (v.tag) {
        case TagNull: return true;  // a null address
        case TagBoolean:
        case TagInteger:
        case TagDouble:
        case TagNaN: {
            uint32_t width = width_of(code);
            if (!width) return false;
            uint8_t bytes[8] = {};
            // For an integer or boolean double_of yields NaN, which store_number replaces with the
            // integer's value.
            store_number(code, is_double(v), is_double(v) ? 0 : integer_of(v), double_of(v), bytes);
            return NewBuffer(buffer, bytes, width, width) && Point(place, buffer);
        }
        case TagString: {
            const ScriptString* s = v.u.s;
            if (code == kNativeChar || code == kNativeByte) {
                // The first pass only measures. One byte is added for the terminator, so 'abc'
                // makes a value of 4 bytes, and read_back later looks no further than that.
                std::string text(ansi_from_utf16(s->text, s->length, nullptr, 0) + 1, '\0');
                ansi_from_utf16(s->text, s->length, &text[0], text.size() - 1);
                return NewBuffer(buffer, text.data(), text.size(), text.size()) && Point(place, buffer);
            }
            if (code == kNativeShort || code == kNativeUShort) {
                std::u16string text(s->text ? s->text : u"", s->length);
                size_t n = (text.size() + 1) * sizeof(char16_t);
                return NewBuffer(buffer, text.c_str(), n, n) && Point(place, buffer);
            }
            return false;
        }
        case TagObject:
            return depth < kMaxValueDepth && ByAddress(type, value_of_object(vm_, v), place, buffer, depth + 1);
        default: break;
        }
        if (MemoryStream* stream = StringStream_StreamOf(vm_, v)) {
            const std::vector<uint8_t>& bytes = stream->Bytes();
            // The buffer gets the structure's full size even if the stream is shorter, so the
            // callee's writes to later members stay within it.
            if (code == kNativeStruct)
                return NewBuffer(buffer, bytes.data(), std::min<size_t>(bytes.size(), type.size), type.size) &&
                       Point(place, buffer);
            return NewBuffer(buffer, bytes.data(), bytes.size(), bytes.size()) && Point(place, buffer);
        }
        if (const StructData* data = Struct_DataOf(vm_, v)) {
            if (code == kNativeStruct && data->layout->size != type.size) return false;
            return ImageBuffer(buffer, data) && Point(place, buffer);
        }
        return false;
    }

private:
    bool NewBuffer(ParamBuffer& buffer, const void* bytes, size_t n, size_t size)
    {
        if (size > 0xFFFFFFFF) return false;
        // The minimum is what lets read_back load 4 or 8 bytes from a buffer that was made from a
        // 1-byte stream.
        buffer.address = native_alloc(std::max(size, kMinBuffer));
        if (!buffer.address) vm_raise_out_of_memory(vm_);
        if (n) std::memcpy(buffer.address, bytes, n);
        buffer.size = (uint32_t)size;
        return true;
    }

    bool ImageBuffer(ParamBuffer& buffer, const StructData* data)
    {
        if (!StructToNative(vm_, data, &buffer.image)) vm_raise_out_of_memory(vm_);
        buffer.has_image = true;
        buffer.address = buffer.image.bytes;
        buffer.size = buffer.image.size;
        return true;
    }

    static bool Point(uint8_t* place, const ParamBuffer& buffer)
    {
        uint32_t address = native_address(buffer.address);
        std::memcpy(place, &address, 4);
        return true;
    }

    ScriptVM* vm_;
    CallFrame& frame_;
};

template <class T>
T load(const void* place)
{
    T value;
    std::memcpy(&value, place, sizeof value);
    return value;
}

// The callee may have overwritten the terminator, so the search stops at size, and the whole
// buffer counts when no zero is found.
size_t bounded_length(const uint8_t* bytes, size_t size)
{
    const void* zero = std::memchr(bytes, 0, size);
    return zero ? (size_t)((const uint8_t*)zero - bytes) : size;
}

// The object's new value from the buffer the call may have written.
void read_back(ScriptVM* vm, const NativeType& type, const ParamBuffer& buffer, const ScriptValue& object)
{
    // The value before the call decides the form of the new one: text comes back as a string and a
    // structure as a structure where the bytes alone would give a stream.
    ScriptValue old = value_of_object(vm, object);
    const uint8_t* bytes = (const uint8_t*)buffer.address;
    uint32_t size = buffer.size;
    ScriptValue fresh = value_undefined();
    TemporaryRoots roots(vm);
    // Nothing else refers to fresh until the property is set, so it is rooted against a collection
    // in between.
    roots.add(&fresh);
    switch (type.type_code) {
    case kNativeChar:
    case kNativeByte:
        if (size < 2) fresh = value_int(load<int8_t>(bytes));
        else if (old.tag == TagString)
            string_from_ansi(vm, &fresh, (const char*)bytes, bounded_length(bytes, size));
        else StreamFromBytes(vm, &fresh, bytes, size);
        break;
    case kNativeShort:
    case kNativeUShort:
        if (size < 3) fresh = value_int(load<int16_t>(bytes));
        else if (old.tag == TagString) {
            size_t n = 0;
            while (n < size / 2 && load<char16_t>(bytes + 2 * n)) ++n;
            std::u16string text(n, u'\0');
            if (n) std::memcpy(&text[0], bytes, 2 * n);
            set_text(vm, &fresh, text);
        } else {
            StreamFromBytes(vm, &fresh, bytes, size);
        }
        break;
    case kNativeLong:
    case kNativeULong:
        if (size <= 4) fresh = value_int(load<int32_t>(bytes));
        else StreamFromBytes(vm, &fresh, bytes, size);
        break;
    case kNativeInt64:
        if (size <= 8) fresh = value_int(load<int64_t>(bytes));
        else StreamFromBytes(vm, &fresh, bytes, size);
        break;
    case kNativeFloat:
        if (size <= 4) fresh = value_double(load<float>(bytes));
        else StreamFromBytes(vm, &fresh, bytes, size);
        break;
    case kNativeDouble:
        if (size <= 8) fresh = value_double(load<double>(bytes));
        else StreamFromBytes(vm, &fresh, bytes, size);
        break;
    default:
        // The result is a new structure that takes the place of old; the one the script passed
        // keeps its own members.
        if (Struct_DataOf(vm, old)) StructFromNative(vm, old, native_address(bytes), size, &fresh);
        else StreamFromBytes(vm, &fresh, bytes, size);
        break;
    }
    if (fresh.tag == TagDouble && std::isnan(fresh.u.d)) fresh = value_nan();
    // Sets the property of the outermost object: for {value: {value: 5}} the inner object is
    // replaced, not updated.
    object_put_property(vm, object.u.o, atom_value(vm), fresh);
}

// Reads the low bits of raw as a two's complement number and ignores those above. For 0x1FF and 8
// bits, low is 0xFF, xor 0x80 gives 0x7F, and minus 0x80 gives -1.
int64_t sign_extend(uint64_t raw, uint32_t bits)
{
    if (bits == 64) return (int64_t)raw;
    uint64_t sign = 1ull << (bits - 1);
    uint64_t low = raw & ((sign << 1) - 1);
    return (int64_t)((low ^ sign) - sign);
}

void convert_result(ScriptVM* vm, const NativeFunction& function, const NativeRawResult& raw,
                    const void* return_buffer, ScriptValue* result)
{
    const NativeType& type = function.return_type;
    *result = value_undefined();
    // Pointers come first because type_code names the pointee: an int* result is the 32-bit
    // address, not an int read through it.
    if (type.is_pointer) {
        *result = value_int(sign_extend(raw.edx_eax, 32));
        return;
    }
    switch (type.type_code) {
    case kNativeVoid: return;
    case kNativeChar:
    case kNativeByte: *result = value_int(sign_extend(raw.edx_eax, 8)); return;
    case kNativeShort:
    case kNativeUShort: *result = value_int(sign_extend(raw.edx_eax, 16)); return;
    case kNativeLong:
    case kNativeULong:
    case kNativePointer: *result = value_int(sign_extend(raw.edx_eax, 32)); return;
    case kNativeInt64: *result = value_int((int64_t)raw.edx_eax); return;
    // function.flags must carry the float or double result flag, or the Win32 invoker leaves st0
    // at 0.
    case kNativeFloat:
    case kNativeDouble: *result = std::isnan(raw.st0) ? value_nan() : value_double(raw.st0); return;
    default: break;
    }
    if (type.has_struct_name) {
        ScriptValue name;
        set_text(vm, &name, type.struct_name);
        TemporaryRoots roots(vm);
        roots.add(&name);
        StructFromNative(vm, name, native_address(return_buffer), type.size, result);
    } else {
        StreamFromBytes(vm, result, return_buffer, type.size);
    }
}

// The parameters fastcall passes in a register: integers of at most 32 bits
// and pointers; floats, 64-bit values and structures go on the stack.
bool fits_register(const NativeType& type)
{
    // Tested before the code, which names the pointee: a double* goes in a register although a
    // double does not.
    if (type.is_pointer) return true;
    switch (type.type_code) {
    case kNativeChar:
    case kNativeByte:
    case kNativeShort:
    case kNativeUShort:
    case kNativeLong:
    case kNativeULong:
    case kNativePointer: return true;
    default: return false;
    }
}

// Fastcall, as the platform defines it: the first two parameters that are
// 32-bit integers or pointers (left to right) go into ECX and EDX instead
// of the stack. param_words[i] is the index in words->stack of parameter
// i's first word.
void native_fastcall_registers(const NativeFunction& function, const std::vector<size_t>& param_words,
                               NativeCallWords* words)
{
    // Stack indexes of the words moved to registers. For parameters double, int, char*, int64 and
    // short the first words are 0, 2, 3, 4 and 6; words 2 and 3 move, and the other five close up
    // in order.
    std::vector<size_t> taken;
    for (size_t i = 0; i < function.params.size() && taken.size() < 2; ++i) {
        if (!fits_register(function.params[i])) continue;
        words->registers[taken.size()] = words->stack[param_words[i]];
        taken.push_back(param_words[i]);
    }
    // Later words first, so the earlier indexes stay right.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) words->stack.erase(words->stack.begin() + (ptrdiff_t)*it);
}

}  // namespace

void native_call(ScriptVM* vm, const NativeFunction& function, ScriptValue* args, NativeInvoke invoke,
                 ScriptValue* result)
{
    *result = value_undefined();
    if (function.param_count > proc_arg_count(args)) return;
    // From here on an early return releases the buffers made so far through the frame's
    // destructor.
    CallFrame frame(function.params.size());
    // argument_bytes must be the sum of native_argument_bytes over params, because the loop below
    // advances by those and does not check for the block's end. The bytes start as 0, which null
    // pointers and padding count on.
    std::vector<uint8_t> block(function.argument_bytes);
    std::vector<size_t> param_words(function.params.size());
    {
        Marshaller marshaller(vm, frame);
        size_t at = 0;
        for (size_t i = 0; i < function.params.size(); ++i) {
            const NativeType& type = function.params[i];
            const ScriptValue& arg = args[i + 1];
            uint8_t* place = block.data() + at;
            bool converted = type.is_pointer ? marshaller.ByAddress(type, arg, place, frame.buffers[i])
                                             : marshaller.ByValue(type, arg, place, frame.buffers[i]);
            if (!converted) return;
            param_words[i] = at / 4;
            at += (size_t)native_argument_bytes(type);
        }
    }

    const NativeType& ret = function.return_type;
    NativeCallWords words;
    if (ret.type_code == kNativeStruct && !ret.is_pointer) {
        frame.return_buffer = native_alloc(std::max<size_t>(ret.size, kMinBuffer));
        if (!frame.return_buffer) vm_raise_out_of_memory(vm);
        // A structure of up to 8 bytes is taken from EDX:EAX; a larger one needs a hidden first
        // argument with the address to fill.
        if (ret.size > 8) words.stack.push_back(native_address(frame.return_buffer));
    }
    size_t first = words.stack.size();
    words.stack.resize(first + block.size() / 4);
    // Without parameters there is no element at first whose address could be taken.
    if (!block.empty()) std::memcpy(&words.stack[first], block.data(), block.size());
    if (function.flags & kNativeFastcall) {
        // The indexes were counted without the hidden address; first is 1 when that word is there,
        // else 0.
        for (size_t& index : param_words) index += first;
        native_fastcall_registers(function, param_words, &words);
    }

    NativeRawResult raw;
    invoke(function.procedure, words, function.flags, &raw);
    // Puts a small structure where the callee would have written a large one, so convert_result
    // reads both from return_buffer.
    if (frame.return_buffer && ret.size <= 8) std::memcpy(frame.return_buffer, &raw.edx_eax, ret.size);

    for (size_t i = 0; i < function.params.size(); ++i) {
        const ScriptValue& arg = args[i + 1];
        // A plain string or number has no object to carry a new value back. An object given for
        // two such parameters is written twice, and the later one wins.
        if (frame.buffers[i].address && arg.tag == TagObject) read_back(vm, function.params[i], frame.buffers[i], arg);
    }
    convert_result(vm, function, raw, frame.return_buffer, result);
}
