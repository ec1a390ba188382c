/*
 * Exposes the text and file encryption functions to scripts. Encryption_method turns the called
 * atom into a member index and passes it to file_member or text_member, which share
 * string_arguments for checking and converting what the script passed. Bad arguments raise no
 * error here: text members answer null and file members false.
 */
#include "objects/desktop/encryption/encryption_class.h"

#include <string>

#include "engine/corelib/class_support.h"
#include "objects/desktop/encryption/encrypted_file.h"
#include "objects/desktop/encryption/text_crypto.h"
#include "objects/desktop/host_text.h"

// These values index member_names and are compared with what class_member_index returns, so both
// lists must keep the same order.
enum EncryptionMember {
    ENC_BLOWFISH_ENCODE,
    ENC_BLOWFISH_DECODE,
    ENC_MD5,
    ENC_MD5_FILE,
    ENC_DES_ENCODE,
    ENC_DES_DECODE,
    ENC_ENC_FILE,
    ENC_DEC_FILE,
    ENC_COUNT
};

static const char* const member_names[ENC_COUNT] = {
    "blowfishEncode", "blowfishDecode", "md5", "md5File", "desEncode", "desDecode", "encFile", "decFile",
};

// The first count arguments as ANSI texts; false unless all are strings.
static bool string_arguments(ScriptVM* vm, const ScriptValue* args, int count, std::string* out)
{
    // The arguments proper start at args[1]. Surplus ones are ignored.
    if (proc_arg_count(args) < count) return false;
    for (int i = 0; i < count; ++i)
        if (args[i + 1].tag != TagString) return false;
    // Conversion starts only after all tags have passed, so out is untouched when the answer is
    // false.
    for (int i = 0; i < count; ++i) out[i] = host_text_to_ansi(vm, args[i + 1]);
    return true;
}

static void text_member(ScriptVM* vm, int member, const ScriptValue* args, ScriptValue* result)
{
    std::string text[2];
    // The digests take one argument; the ciphers take the password first and then the text.
    int needed = member == ENC_MD5 || member == ENC_MD5_FILE ? 1 : 2;
    *result = value_null();
    // Returning early leaves the null set above as the answer, as does an unreadable file for
    // ENC_MD5_FILE.
    if (!string_arguments(vm, args, needed, text)) return;
    std::string answer;
    switch (member) {
    case ENC_BLOWFISH_ENCODE: answer = BlowfishEncodeText(text[0].c_str(), text[1]); break;
    case ENC_BLOWFISH_DECODE: answer = BlowfishDecodeText(text[0].c_str(), text[1]); break;
    case ENC_DES_ENCODE: answer = DesEncodeText(text[0].c_str(), text[1]); break;
    case ENC_DES_DECODE: answer = DesDecodeText(text[0].c_str(), text[1]); break;
    // The length is passed along, so the digest covers the whole converted text and does not
    // depend on a terminating NUL.
    case ENC_MD5: answer = Md5Hex(text[0].c_str(), text[0].size()); break;
    case ENC_MD5_FILE:
        if (!Md5FileHex(text[0], answer)) return;
        break;
    }
    host_text_from_ansi(vm, result, answer);
}

static void file_member(ScriptVM* vm, int member, const ScriptValue* args, ScriptValue* result)
{
    std::string text[3];
    // Starts as the verdict on the arguments: password, source path, destination path. Unless all
    // three are strings, neither operation runs.
    bool done = string_arguments(vm, args, 3, text);
    if (done && member == ENC_ENC_FILE) done = EncryptFileWithPassword(text[0].c_str(), text[1], text[2]);
    else if (done) done = DecryptFileWithPassword(text[0].c_str(), text[1], text[2]);
    *result = value_bool(done);
}

// The object pointer is ignored because the members are static. Answers 1 when the atom was
// handled and 0 when it is no member of this class.
static int Encryption_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result,
                             ScriptValue* args)
{
    if (atom == vm->atom_to_string) {
        string_from_cstr(vm, result, "[object Encrpytion]");
        return 1;
    }
    int member = class_member_index(cls, atom, ENC_COUNT);
    if (member < 0) return 0;
    with_native_memory(vm, [&] {
        if (member == ENC_ENC_FILE || member == ENC_DEC_FILE) file_member(vm, member, args, result);
        else text_member(vm, member, args, result);
    });
    return 1;
}

void Encryption_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = HostObject_CallEmpty;
    cls->method = Encryption_method;
    cls->property = vm_default_property;
    cls->construct = HostObject_NewEmpty;
    class_intern_members(vm, cls, member_names, ENC_COUNT);
    class_bind_global(vm, cls, "Encryption");
}
