// PConn: the instance data is the handle of the mailbox it listens on
// (INVALID_HANDLE_VALUE before a successful listen).
#include <windows.h>

#include <optional>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/pconn/pconn_class.h"
#include "player/shell/instance_calls.h"
#include "player/shell/instance_mailbox.h"

namespace {

// The values index kMemberNames and are what class_member_index answers, so both lists must keep
// the same order.
enum PConnMember { P_LISTEN, P_SEND, P_TO_STRING, P_COUNT };
const char* const kMemberNames[P_COUNT] = {"listen", "send", "toString"};

struct PConnData {
    HANDLE mailbox;
};

void PConn_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    PConnData* data = static_cast<PConnData*>(vm_malloc(vm, sizeof(PConnData)));
    data->mailbox = INVALID_HANDLE_VALUE;
    // Until class_bind succeeds the block belongs to this function, so it is freed here when
    // binding throws. No mailbox is open yet, so nothing else needs closing.
    try {
        class_bind(vm, result, cls, data);
    } catch (...) {
        vm_free(data);
        throw;
    }
}

void PConn_delete(ClassDescriptor*, void* instance)
{
    PConnData* data = static_cast<PConnData*>(instance);
    if (!data) return;
    // An object that never listened passes INVALID_HANDLE_VALUE here.
    CloseIpcMailbox(data->mailbox);
    vm_free(data);
}

void listen(ScriptVM* vm, PConnData* data, ScriptValue* args, ScriptValue* result)
{
    *result = value_bool(false);
    // A call without a name answers false and leaves the current mailbox open.
    if (proc_arg_count(args) < 1) return;
    std::string name = host_text_to_ansi(vm, proc_arg(args, 1));
    // The new mailbox is made before the old one is closed, so a failed listen leaves the object
    // answering under its former name.
    HANDLE mailbox = CreateIpcMailbox(GetMainHwnd(), name.c_str(), DWORD(kIpcMailboxSize));
    if (!mailbox) return;
    CloseIpcMailbox(data->mailbox);
    data->mailbox = mailbox;
    *result = value_bool(true);
}

// Uses no instance data, so an object that never listened can still send. The result stays
// undefined unless the other player answers.
void send(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    *result = value_undefined();
    ScriptValue mailbox = proc_arg(args, 1), function = proc_arg(args, 2), arguments = proc_arg(args, 3);
    if (mailbox.tag != TagString || function.tag != TagString) return;
    // All arguments for the remote function travel in one comma-separated string, as in "x,y". A
    // third argument that is missing or not a string is sent as an empty list.
    std::string list = arguments.tag == TagString ? host_text_to_ansi(vm, arguments) : std::string();
    std::optional<std::string> answer = CallOtherInstance(host_text_to_ansi(vm, mailbox).c_str(),
                                                          host_text_to_ansi(vm, function).c_str(), list.c_str());
    // The answer is handed over as a string even when the remote function returned a number.
    if (answer) host_text_from_ansi(vm, result, *answer);
}

int PConn_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                 ScriptValue* args)
{
    int member = class_member_index(cls, atom, P_COUNT);
    // Handled before the instance check, so PConn().toString() works without an object, while
    // listen and send then return 0 as not handled.
    if (member == P_TO_STRING) {
        string_from_cstr(vm, result, "[PConn Object]");
        return 1;
    }
    PConnData* data = static_cast<PConnData*>(instance);
    if (!data || member < 0) return 0;
    if (member == P_LISTEN) listen(vm, data, args, result);
    else send(vm, args, result);
    return 1;
}

}  // namespace

void PConn_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, P_COUNT);
    cls->construct = PConn_construct;
    cls->call = HostObject_CallEmpty;
    cls->method = PConn_method;
    cls->destroy = PConn_delete;
    class_bind_global(vm, cls, "PConn");
}
