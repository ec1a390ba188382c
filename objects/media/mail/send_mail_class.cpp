// The SendMail class: delivers Mail objects to an SMTP server, and offers a
// raw command connection for scripts that speak the protocol themselves.
#include <memory>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/host_text.h"
#include "objects/media/mail/mail_account.h"
#include "objects/media/mail/mail_classes.h"
#include "objects/media/mail/mail_message.h"
#include "objects/media/mail/mail_socket.h"
#include "objects/media/mail/smtp_client.h"

namespace {

// The numbering goes on from the shared account members, so one index covers both groups. Values
// below SEND_SEND are properties, the rest methods.
enum SendMailMember {
    SEND_SEND = ACCOUNT_MEMBER_COUNT,
    SEND_CONNECT,
    SEND_COMMAND,
    SEND_WRITE,
    SEND_CLOSE,
    SEND_MEMBER_COUNT
};

// The order must match SendMailMember, because a name's position is its member index. A missing
// name would leave a null pointer at the end of the array.
const char* const kMemberNames[SEND_MEMBER_COUNT] = {
    MAIL_ACCOUNT_MEMBER_NAMES("onSend"), "send", "connect", "command", "write", "close",
};

constexpr uint16_t kSmtpPort = 25;
// Replies to raw commands are read into a buffer of this size.
constexpr size_t kCommandReplySize = 1024;

// Gives false before any connection is made when the argument is no Mail, has no content, or lacks
// a From or To header.
bool send(ScriptVM* vm, MailAccountData& account, const ScriptValue& argument)
{
    MailMessage* mail = mail_message_of(vm, argument);
    if (!mail || !mail->HasContent() || !mail->headers.from || !mail->headers.to) return false;
    std::unique_ptr<MailMessage::Outgoing> outgoing = mail->PrepareOutgoing();
    if (!outgoing) return false;
    // All three recipient lists travel in the envelope. The Bcc recipients are served from here,
    // since the Bcc header is filtered out of the message while it is sent.
    SmtpEnvelope envelope;
    envelope.user = account.username;
    envelope.password = account.password;
    envelope.from = *mail->headers.from;
    envelope.to = mail->headers.to;
    envelope.cc = mail->headers.cc;
    envelope.bcc = mail->headers.bcc;
    // SmtpSendMessage opens a connection of its own, so a raw connection made with connect is
    // neither needed nor touched. The outcome is kept in a variable because Adopt has to run after
    // a failure too.
    bool sent = SmtpSendMessage(account.server, account.port, envelope, outgoing->file,
                                mail_account_progress(vm, &account));
    // The argument keeps the Mail alive; a handler may have dropped nothing
    // but may have changed it, which Adopt checks.
    mail->Adopt(*outgoing);
    return sent;
}

// The text goes out exactly as the script gives it, so the script supplies the closing CR LF. The
// result is the reply text, or false when there is no connection, no usable text, or the exchange
// fails.
void command(ScriptVM* vm, MailAccountData& account, const ScriptValue& argument, ScriptValue* result)
{
    *result = value_bool(false);
    // This copy shares ownership, so the channel outlives the call even if account.channel is
    // reset meanwhile.
    std::shared_ptr<MailChannel> channel = account.channel;
    std::string text;
    if (!channel || !mail_string_argument(vm, argument, &text)) return;
    std::string reply;
    // An empty MailProgress is passed here and to the read below, not the account's own as in
    // write.
    if (!MailSendAll(*channel, text.data(), text.size(), MailProgress{})) return;
    if (!SmtpReadReply(*channel, reply, kCommandReplySize, MailProgress{})) return;
    host_text_from_ansi(vm, result, reply);
}

// Sends without reading a reply, which suits message lines after DATA. Any answer the server gives
// stays unread on the channel.
bool write(ScriptVM* vm, MailAccountData& account, const ScriptValue& argument)
{
    std::shared_ptr<MailChannel> channel = account.channel;
    std::string text;
    if (!channel || !mail_string_argument(vm, argument, &text)) return false;
    return MailSendAll(*channel, text.data(), text.size(), mail_account_progress(vm, &account));
}

int SendMail_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                    ScriptValue* args)
{
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object SendMail]");
        return 1;
    }
    int member = class_member_index(cls, atom, SEND_MEMBER_COUNT);
    // Turns away unknown names and the account properties, which RecvMail's counterpart here,
    // SendMail_property, handles. The 0 tells the caller that nothing was done.
    if (member < SEND_SEND || !instance) return 0;
    MailAccountData& account = *(MailAccountData*)instance;
    *result = value_undefined();
    with_native_memory(vm, [&] {
        switch (member) {
        case SEND_SEND: *result = value_bool(send(vm, account, proc_arg(args, 1))); break;
        case SEND_CONNECT:
            // The old connection is let go before the new one is opened. If connecting fails the
            // channel stays null, and later command and write calls answer false.
            account.channel.reset();
            account.channel = MailConnect(account.server, account.port);
            *result = value_bool(account.channel != nullptr);
            break;
        case SEND_COMMAND: command(vm, account, proc_arg(args, 1), result); break;
        case SEND_WRITE: *result = value_bool(write(vm, account, proc_arg(args, 1))); break;
        // SEND_CLOSE is the one value left here. Closing twice does no harm, and the result stays
        // undefined.
        default: account.channel.reset(); break;
        }
    });
    return 1;
}

int SendMail_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    // The lookup is limited to the account members, so method names and unknown names go to the
    // default property handling.
    int member = class_member_index(cls, atom, ACCOUNT_MEMBER_COUNT);
    if (member < 0 || !instance) return vm_default_property(vm, cls, instance, atom, set, value);
    with_native_memory(vm, [&] { mail_account_property(vm, (MailAccountData*)instance, member, set, value); });
    return 1;
}

void SendMail_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    // The unique_ptr owns the account until class_bind has returned. After release the object
    // belongs to the script instance, and mail_account_delete, set as destroy, frees it.
    std::unique_ptr<MailAccountData> account(mail_account_new(vm, kSmtpPort));
    class_bind(vm, result, cls, account.get());
    account.release();
}

}  // namespace

void SendMail_Register(ScriptVM* vm)
{
    // The callbacks are in place before the class gets its global name, so a script cannot reach a
    // half-filled descriptor.
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, SEND_MEMBER_COUNT);
    cls->method = SendMail_method;
    cls->property = SendMail_property;
    cls->construct = SendMail_construct;
    cls->destroy = mail_account_delete;
    class_bind_global(vm, cls, "SendMail");
}
