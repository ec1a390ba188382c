// The mail script classes: Mail (one message), SendMail (SMTP delivery and
// a raw command channel) and RecvMail (a POP3 mailbox).
#pragma once

#include "engine/vm/vm.h"

class MailMessage;

void Mail_Register(ScriptVM* vm);
void SendMail_Register(ScriptVM* vm);
void RecvMail_Register(ScriptVM* vm);

// Binds the message (which the new Mail then owns) into out; null when the
// Mail class is not registered (the message is then freed).
void MailNew(ScriptVM* vm, MailMessage* message, ScriptValue* out);

// The message of a Mail value, or null for any other value.
MailMessage* mail_message_of(ScriptVM* vm, const ScriptValue& value);
