// The RecvMail class: a POP3 mailbox. Each method sends one command and
// answers from its reply; the script keeps the POP3 order (login first,
// QUIT to commit deletions).
#include <cstdio>
#include <memory>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "objects/desktop/host_text.h"
#include "objects/media/mail/mail_account.h"
#include "objects/media/mail/mail_classes.h"
#include "objects/media/mail/mail_file.h"
#include "objects/media/mail/mail_message.h"
#include "objects/media/mail/pop3_client.h"
#include "objects/media/mail/smtp_client.h"
#include "player/work_folder.h"

namespace {

enum RecvMailMember {
    RECV_CONNECT = ACCOUNT_MEMBER_COUNT,
    RECV_CLOSE,
    RECV_STAT,
    RECV_LIST,
    RECV_UIDL,
    RECV_RETR,
    RECV_TOP,
    RECV_DELE,
    RECV_NOOP,
    RECV_RSET,
    RECV_QUIT,
    RECV_MEMBER_COUNT
};

const char* const kMemberNames[RECV_MEMBER_COUNT] = {
    MAIL_ACCOUNT_MEMBER_NAMES("onRecv"), "connect", "close", "stat", "list", "uidl", "retr", "top", "dele",
    "noop", "rset", "quit",
};

constexpr uint16_t kPop3Port = 110;

// One method call on an open connection. The connection is held for the
// whole call, so a handler that closes it leaves this call's reads intact.
class Pop3Call {
public:
    Pop3Call(ScriptVM* vm, MailAccountData& account)
        : account_(account), channel_(account.channel), progress_(mail_account_progress(vm, &account))
    {
    }
    bool connected() const { return channel_ != nullptr; }

    bool Send(const std::string& command)
    {
        return MailSendAll(*channel_, command.data(), command.size(), progress_);
    }

    // Sends the command and reads its single-line reply, which must be
    // positive; a negative or malformed reply goes to the handler.
    bool Command(const std::string& command, size_t size, std::string& reply)
    {
        if (!Send(command)) return false;
        if (!Pop3ReadLine(*channel_, reply, size, progress_)) {
            // A reply that fills the buffer without its line end is refused
            // like a negative one; a socket failure was reported already.
            if (reply.size() + 1 >= size) progress_.Report(kMailReply, reply);
            return false;
        }
        return Positive(reply);
    }

    bool MultiLineCommand(const std::string& command, std::string& reply)
    {
        if (!Send(command)) return false;
        Pop3Reply outcome = Pop3ReadMultiLine(*channel_, reply, progress_);
        if (outcome == Pop3Reply::kTooLong) DropConnection();
        return outcome == Pop3Reply::kComplete && Positive(reply);
    }

    // Stores the message a sent command asks for (and drops it when file
    // is null). A cancelled transfer drops the connection.
    bool Receive(std::FILE* file)
    {
        Pop3Transfer outcome = Pop3RetrieveToFile(*channel_, file, progress_);
        if (outcome == Pop3Transfer::kCancelled) DropConnection();
        return outcome == Pop3Transfer::kStored;
    }

    MailAccountData& account() { return account_; }

private:
    // After a transfer that stopped midway the rest of the reply would be
    // read as the next command's answer.
    void DropConnection()
    {
        if (account_.channel == channel_) account_.channel.reset();
    }

    bool Positive(const std::string& reply)
    {
        if (Pop3IsPositive(reply)) return true;
        progress_.Report(kMailReply, reply);
        return false;
    }

    MailAccountData& account_;
    std::shared_ptr<MailChannel> channel_;
    MailProgress progress_;
};

std::string numbered(const char* command, int32_t number)
{
    return std::string(command) + " " + std::to_string(number) + "\r\n";
}

bool integer_argument(const ScriptValue& value, int32_t* number)
{
    if (value.tag != TagInteger) return false;
    *number = (int32_t)value.u.i;
    return true;
}

// The text after "+OK " up to the line end.
std::string status_text(const std::string& reply)
{
    size_t start = reply.compare(0, 4, "+OK ") == 0 ? 4 : 3;
    size_t end = reply.find("\r\n");
    return start < end && end != std::string::npos ? reply.substr(start, end - start) : std::string();
}

void stat(ScriptVM* vm, Pop3Call& call, ScriptValue* result)
{
    std::string reply;
    if (call.Command("STAT\r\n", kPop3ReplySize, reply)) host_text_from_ansi(vm, result, status_text(reply));
}

// LIST and UIDL: with a number, that message's size or id; without, an
// array indexed by message number - 1.
void list(ScriptVM* vm, Pop3Call& call, ScriptValue* args, bool ids, ScriptValue* result)
{
    const char* command = ids ? "UIDL" : "LIST";
    ScriptValue which = proc_arg(args, 1);
    if (which.tag != TagUndefined) {
        int32_t number;
        std::string reply;
        if (!integer_argument(which, &number) || !call.Command(numbered(command, number), kPop3NumberedReplySize, reply))
            return;
        std::vector<Pop3ListEntry> entries = Pop3ParseList(reply.substr(3));
        if (entries.empty()) return;
        if (ids) {
            host_text_from_ansi(vm, result, entries[0].word);
            return;
        }
        size_t position = 0;
        long size;
        if (Pop3ParseNumber(entries[0].word, position, size)) *result = value_int(size);
        return;
    }
    std::string reply;
    if (!call.MultiLineCommand(std::string(command) + "\r\n", reply)) return;
    std::vector<Pop3ListEntry> entries = Pop3SessionEntries(Pop3ParseList(reply), call.account().deleted);
    ScriptValue array;
    array_new(&array, vm, 0);
    TemporaryRoots roots(vm);
    roots.add(&array);
    uint64_t length = 0;
    for (const Pop3ListEntry& entry : entries) {
        ScriptValue element = value_undefined();
        if (ids) {
            host_text_from_ansi(vm, &element, entry.word);
        } else {
            size_t position = 0;
            long size;
            if (!Pop3ParseNumber(entry.word, position, size)) continue;
            element = value_int(size);
        }
        roots.add(&element);
        array_set_element(vm, array, element, (uint64_t)(entry.number - 1));
        if ((uint64_t)entry.number > length) length = (uint64_t)entry.number;  // covers every message kept
    }
    array.u.a->length = length;
    *result = array;
}

// The message becomes a Mail; a failed transfer gives a Mail without
// message data. Without a Mail the message is still read (and dropped), so
// the dialogue stays in step.
void retr(ScriptVM* vm, Pop3Call& call, ScriptValue* args, ScriptValue* result)
{
    int32_t number;
    if (!integer_argument(proc_arg(args, 1), &number)) return;
    if (!call.Send(numbered("RETR", number))) return;
    std::unique_ptr<MailMessage> message = MailMessage::Create();
    bool stored = call.Receive(message ? message->content() : nullptr);
    if (!message) return;
    if (stored) message->ReadContent();
    else message->DropContent();
    MailNew(vm, message.release(), result);
}

void top(ScriptVM* vm, Pop3Call& call, ScriptValue* args, ScriptValue* result)
{
    int32_t number, lines;
    if (!integer_argument(proc_arg(args, 1), &number) || !integer_argument(proc_arg(args, 2), &lines)) return;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenTempFile(), &std::fclose);
    std::string command = "TOP " + std::to_string(number) + " " + std::to_string(lines) + "\r\n";
    if (!call.Send(command) || !call.Receive(file.get()) || !file) return;
    host_text_from_ansi(vm, result, ReadFileRange(file.get(), 0, MailFileLength(file.get())));
}

void run_method(ScriptVM* vm, MailAccountData& account, int member, ScriptValue* args, ScriptValue* result)
{
    if (member == RECV_CONNECT) {
        account.channel.reset();
        account.deleted = 0;
        account.channel = Pop3Login(account.server, account.port, account.username, account.password,
                                    mail_account_progress(vm, &account));
        *result = value_bool(account.channel != nullptr);
        return;
    }
    if (member == RECV_CLOSE) {
        account.channel.reset();
        return;
    }
    bool answers_boolean = member >= RECV_DELE;
    *result = answers_boolean ? value_bool(false) : value_null();
    Pop3Call call(vm, account);
    if (!call.connected()) return;
    std::string reply;
    switch (member) {
    case RECV_STAT: stat(vm, call, result); return;
    case RECV_LIST: list(vm, call, args, false, result); return;
    case RECV_UIDL: list(vm, call, args, true, result); return;
    case RECV_RETR: retr(vm, call, args, result); return;
    case RECV_TOP: top(vm, call, args, result); return;
    case RECV_DELE: {
        int32_t number;
        if (integer_argument(proc_arg(args, 1), &number)) {
            bool deleted = call.Command(numbered("DELE", number), kPop3ReplySize, reply);
            if (deleted) ++account.deleted;
            *result = value_bool(deleted);
        }
        return;
    }
    case RECV_NOOP: *result = value_bool(call.Command("NOOP\r\n", kPop3ReplySize, reply)); return;
    case RECV_RSET: {
        bool reset = call.Command("RSET\r\n", kPop3ReplySize, reply);
        if (reset) account.deleted = 0;
        *result = value_bool(reset);
        return;
    }
    default: *result = value_bool(call.Command("QUIT\r\n", kPop3ReplySize, reply)); return;
    }
}

int RecvMail_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                    ScriptValue* args)
{
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object RecvMail]");
        return 1;
    }
    int member = class_member_index(cls, atom, RECV_MEMBER_COUNT);
    if (member < RECV_CONNECT || !instance) return 0;
    *result = value_undefined();
    with_native_memory(vm, [&] { run_method(vm, *(MailAccountData*)instance, member, args, result); });
    return 1;
}

int RecvMail_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, ACCOUNT_MEMBER_COUNT);
    if (member < 0 || !instance) return vm_default_property(vm, cls, instance, atom, set, value);
    with_native_memory(vm, [&] { mail_account_property(vm, (MailAccountData*)instance, member, set, value); });
    return 1;
}

void RecvMail_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    std::unique_ptr<MailAccountData> account(mail_account_new(vm, kPop3Port));
    class_bind(vm, result, cls, account.get());
    account.release();
}

}  // namespace

void RecvMail_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, RECV_MEMBER_COUNT);
    cls->method = RecvMail_method;
    cls->property = RecvMail_property;
    cls->construct = RecvMail_construct;
    cls->destroy = mail_account_delete;
    class_bind_global(vm, cls, "RecvMail");
}
