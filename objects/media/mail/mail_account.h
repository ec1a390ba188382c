// What SendMail and RecvMail share: the server and account, the open
// connection, the script's event handler and the progress callback that
// calls it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/vm/class.h"
#include "objects/desktop/script_handler.h"
#include "objects/media/mail/mail_channel.h"

struct MailAccountData {
    // Shared with a transfer in progress, so a handler that closes or
    // replaces the connection cannot pull it from under that transfer.
    std::shared_ptr<MailChannel> channel;
    std::string server = "localhost";
    std::optional<std::string> username, password;
    HandlerCell handler;  // held while the account lives
    uint16_t port = 0;
    // RecvMail: the messages this session marked deleted, which keep their
    // numbers but are no longer listed.
    long deleted = 0;
};

// The members both classes have, in this order at the start of their
// member tables; the handler's name differs ("onSend", "onRecv").
enum MailAccountMember {
    ACCOUNT_SERVER,
    ACCOUNT_USERNAME,
    ACCOUNT_PASSWORD,
    ACCOUNT_PORT,
    ACCOUNT_HANDLER,
    ACCOUNT_MEMBER_COUNT
};
#define MAIL_ACCOUNT_MEMBER_NAMES(handler) "server", "username", "password", "port", handler

// Reads or writes one of the shared members.
void mail_account_property(ScriptVM* vm, MailAccountData* account, int member, int set, ScriptValue* value);

// The progress callback of both classes: calls the handler, when it is a
// function, with the kind and the text; its answer as a boolean goes on or
// stops. Without a handler every report answers 1.
int MailEventCallback(int kind, const char* text, ScriptVM* vm, void* user);
MailProgress mail_account_progress(ScriptVM* vm, MailAccountData* account);

// Instance data: made with its class's port, freed with the connection.
MailAccountData* mail_account_new(ScriptVM* vm, uint16_t port);
void mail_account_delete(ClassDescriptor* cls, void* instance);

// The ANSI text of a string argument; false for any other value.
bool mail_string_argument(ScriptVM* vm, const ScriptValue& value, std::string* text);
