#include "objects/media/mail/mail_account.h"

#include <cstring>

#include "engine/corelib/class_support.h"
#include "engine/vm/calls.h"
#include "engine/vm/convert.h"
#include "engine/vm/gc.h"
#include "engine/vm/string.h"
#include "objects/desktop/host_text.h"

namespace {

void read_text(ScriptVM* vm, const std::optional<std::string>& text, ScriptValue* value)
{
    host_text_from_ansi(vm, value, text.value_or(std::string()));
}

}  // namespace

bool mail_string_argument(ScriptVM* vm, const ScriptValue& value, std::string* text)
{
    if (value.tag != TagString) return false;
    *text = host_text_to_ansi(vm, value);
    return true;
}

void mail_account_property(ScriptVM* vm, MailAccountData* account, int member, int set, ScriptValue* value)
{
    if (!set) {
        switch (member) {
        case ACCOUNT_SERVER: host_text_from_ansi(vm, value, account->server); break;
        case ACCOUNT_USERNAME: read_text(vm, account->username, value); break;
        case ACCOUNT_PASSWORD: read_text(vm, account->password, value); break;
        case ACCOUNT_PORT: *value = value_int(static_cast<int16_t>(account->port)); break;
        default: *value = account->handler; break;
        }
        return;
    }
    std::string text;
    switch (member) {
    case ACCOUNT_SERVER:
        if (mail_string_argument(vm, *value, &text)) account->server = text;
        break;
    case ACCOUNT_USERNAME:
        if (mail_string_argument(vm, *value, &text)) account->username = text;
        break;
    case ACCOUNT_PASSWORD:
        if (mail_string_argument(vm, *value, &text)) account->password = text;
        break;
    case ACCOUNT_PORT:
        if (value->tag == TagInteger) account->port = static_cast<uint16_t>(value->u.i & 0xFFFF);
        break;
    default:
        if (value->tag == TagFunction) account->handler = *value;
        break;
    }
}

int MailEventCallback(int kind, const char* text, ScriptVM* vm, void* user)
{
    MailAccountData* account = static_cast<MailAccountData*>(user);
    if (!vm || account->handler.tag != TagFunction) return 1;
    ScriptValue callee = account->handler;
    ScriptValue args[3] = {value_int(2), value_int(kind), value_undefined()};
    TemporaryRoots roots(vm);
    roots.add(&callee);
    roots.add(&args[2]);
    // No script error may leave through the transport's frames: text that
    // cannot be made stops the transfer instead.
    ScriptString* shown = string_try_from_ansi(vm, text, std::strlen(text));
    if (!shown) return 0;
    args[2] = value_string(shown);
    if (!vm_call_global(vm, nullptr, &callee, 3, args)) return 0;
    return value_to_boolean(vm, vm->result) ? 1 : 0;
}

MailProgress mail_account_progress(ScriptVM* vm, MailAccountData* account)
{
    return MailProgress{&MailEventCallback, vm, account};
}

MailAccountData* mail_account_new(ScriptVM* vm, uint16_t port)
{
    MailAccountData* account = nullptr;
    with_native_memory(vm, [&] { account = new MailAccountData(); });
    account->port = port;
    return account;
}

void mail_account_delete(ClassDescriptor*, void* instance) { delete static_cast<MailAccountData*>(instance); }

void mail_account_mark(ClassDescriptor* cls, void* instance)
{
    if (instance) heap_mark_value(cls->vm, static_cast<MailAccountData*>(instance)->handler);
}
