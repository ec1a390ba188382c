// The ScriptHost class: each instance owns one CZScriptHost, through which
// a script opens an Active Scripting engine by its ProgID, feeds it source
// text or files and reaches the engine's objects as ActiveXObjects.
#include <windows.h>

#include <cstdio>
#include <string>

#include "ansi_text.h"
#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/activex/activex.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/scripthost/script_host_win32.h"
#include "objects/desktop/scripthost/scripthost_class.h"
#include "objects/desktop/streams/stream_files.h"

namespace {

// The enum values index kMemberNames, and the method switch relies on class_member_index giving
// the same numbers, so both lists must keep the same order.
enum ScriptHostMember { MEMBER_OPEN, MEMBER_CLOSE, MEMBER_RUN_SCRIPT, MEMBER_RUN_SCRIPT_FILE,
                        MEMBER_GET_SCRIPT_OBJECT, MEMBER_COUNT };
const char* const kMemberNames[MEMBER_COUNT] = {"open", "close", "runScript", "runScriptFile", "getScriptObject"};

// The value's string form as UTF-16 for COM.
std::wstring wide_text(ScriptVM* vm, const ScriptValue& value)
{
    ScriptValue text = value;
    if (text.tag != TagString) value_to_string(vm, value, &text);
    std::wstring out;
    // Script text is held in 16-bit units, the size of wchar_t on Windows, so the cast copies it
    // without any conversion.
    with_native_memory(vm, [&] { out.assign((const wchar_t*)text.u.s->text, text.u.s->length); });
    return out;
}

// The file's whole content as ANSI text, widened; false when it cannot be
// read.
bool read_script_file(ScriptVM* vm, const std::string& path, std::wstring* text)
{
    UniqueFile file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    std::string bytes;
    char block[4096];
    size_t got;
    with_native_memory(vm, [&] {
        while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) bytes.append(block, got);
    });
    // fread gives 0 both at the end of the file and on a read error; only ferror tells them apart,
    // so a partly read file is never run.
    if (std::ferror(file.get())) return false;
    file.reset();
    with_native_memory(vm, [&] { *text = classlib::AnsiToWide(bytes); });
    // A file of 0 bytes succeeds with empty text, while 10 bytes that give no text count as a
    // failure.
    return !text->empty() || bytes.empty();  // else the text did not convert
}

void ScriptHost_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    // The host starts with one reference, which belongs to the script instance from class_bind on
    // and is dropped in ScriptHost_delete.
    CZScriptHost* host = CZScriptHost::Create();
    if (!host) vm_raise_out_of_memory(vm);
    class_bind(vm, result, cls, host);
}

// Calling the class without new also makes a fresh instance.
void ScriptHost_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    ScriptHost_construct(vm, cls, args, result);
}

void ScriptHost_delete(ClassDescriptor*, void* instance)
{
    CZScriptHost* host = (CZScriptHost*)instance;
    if (!host) return;
    // The open engine holds the host as its site: close it so the host can go.
    host->Shutdown();
    // This gives back the instance's own reference; anything else still holding the host keeps it
    // alive until it lets go.
    host->Release();
}

void get_script_object(ScriptVM* vm, CZScriptHost* host, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    if (!host->IsOpen()) return;
    IDispatch* dispatch;
    // Script arguments start at args[1]; with none given, the null item asks for the engine's
    // global scope.
    if (proc_arg_count(args) >= 1) dispatch = host->GetScriptDispatch(wide_text(vm, args[1]).c_str());
    else dispatch = host->GetScriptDispatch(nullptr);
    if (dispatch) WrapDispatch(vm, dispatch, result);
}

int ScriptHost_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                      ScriptValue* args)
{
    // Answered before the instance check, so the string form works even when there is no host
    // behind the object.
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object ScriptHost]");
        return 1;
    }
    CZScriptHost* host = (CZScriptHost*)instance;
    if (!host) return 0;
    const int count = proc_arg_count(args);
    switch (class_member_index(cls, atom, MEMBER_COUNT)) {
    // The count is tested first because args[1] may only be read when an argument was passed.
    case MEMBER_OPEN: *result = value_bool(count >= 1 && host->Open(wide_text(vm, args[1]).c_str())); return 1;
    case MEMBER_CLOSE: *result = value_bool(host->Close()); return 1;
    case MEMBER_RUN_SCRIPT:
        *result = value_bool(count >= 1 && host->IsOpen() && host->RunScript(wide_text(vm, args[1]).c_str()));
        return 1;
    // The order of the conditions matters: the file is read only when a path was given and an
    // engine is open, and run only when it was read in full.
    case MEMBER_RUN_SCRIPT_FILE: {
        std::wstring text;
        *result = value_bool(count >= 1 && host->IsOpen() &&
                             read_script_file(vm, host_text_to_ansi(vm, args[1]), &text) &&
                             host->RunScript(text.c_str()));
        return 1;
    }
    case MEMBER_GET_SCRIPT_OBJECT: get_script_object(vm, host, args, result); return 1;
    default: return 0;
    }
}

}  // namespace

void ScriptHost_Register(ScriptVM* vm)
{
    // COM must be initialized on the thread that later creates the engines; this puts it in a
    // single-threaded apartment.
    CoInitialize(nullptr);
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, MEMBER_COUNT);
    cls->call = ScriptHost_call;
    cls->method = ScriptHost_method;
    cls->property = vm_default_property;
    cls->construct = ScriptHost_construct;
    cls->destroy = ScriptHost_delete;
    class_bind_global(vm, cls, "ScriptHost");
}
