/*
 * Serves the members and progress reports that the mail classes share. Script reads and writes
 * pass through one property function into MailAccountData. During a transfer, the MailProgress
 * built here carries that same account pointer back to the callback, which calls the stored script
 * handler and turns its answer into go on or stop.
 */
#include "objects/media/mail/mail_account.h"

#include <cstring>

#include "engine/corelib/class_support.h"
#include "engine/vm/calls.h"
#include "engine/vm/convert.h"
#include "engine/vm/gc.h"
#include "engine/vm/string.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/script_handler.h"

namespace {

// A user name or password that was never set reads as an empty string.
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
        default: *value = account->handler.Get(); break;
        }
        return;
    }
    std::string text;
    switch (member) {
    case ACCOUNT_SERVER:
        // A value of another type is ignored and the old setting stays; the cases below follow the
        // same rule.
        if (mail_string_argument(vm, *value, &text)) account->server = text;
        break;
    case ACCOUNT_USERNAME:
        if (mail_string_argument(vm, *value, &text)) account->username = text;
        break;
    case ACCOUNT_PASSWORD:
        if (mail_string_argument(vm, *value, &text)) account->password = text;
        break;
    case ACCOUNT_PORT:
        // Keeps the low 16 bits: 65561 is stored as 25.
        if (value->tag == TagInteger) account->port = static_cast<uint16_t>(value->u.i & 0xFFFF);
        break;
    default:
        if (value->tag == TagFunction) account->handler.Set(vm, *value);
        break;
    }
}

int MailEventCallback(int kind, const char* text, ScriptVM* vm, void* user)
{
    MailAccountData* account = static_cast<MailAccountData*>(user);
    if (!vm || !account->handler.IsSet()) return 1;
    // No script error may leave through the transport's frames: a handler
    // that fails, or text that cannot be made, stops the transfer.
    int go_on = 0;
    CallScriptHandler(
        vm, account->handler.Get(),
        [&](HandlerCall& call) {
            call.Add(value_int(kind));
            string_from_ansi(vm, call.Next(), text, std::strlen(text));
        },
        [&](HandlerCall&, const ScriptValue& answer) { go_on = value_to_boolean(vm, answer) ? 1 : 0; });
    return go_on;
}

MailProgress mail_account_progress(ScriptVM* vm, MailAccountData* account)
{
    // The account travels as a bare pointer that MailEventCallback casts back, so it must outlive
    // the transfer that reports through it.
    return MailProgress{&MailEventCallback, vm, account};
}

MailAccountData* mail_account_new(ScriptVM* vm, uint16_t port)
{
    MailAccountData* account = nullptr;
    with_native_memory(vm, [&] { account = new MailAccountData(); });
    account->port = port;
    return account;
}

// Gives up this account's share of the channel; a transfer that holds its own share keeps the
// channel alive until it is done.
void mail_account_delete(ClassDescriptor*, void* instance) { delete static_cast<MailAccountData*>(instance); }


