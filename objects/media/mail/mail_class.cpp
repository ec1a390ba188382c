// The Mail class: header fields, the text and HTML parts, inline items and
// attachments of one message, kept in a MailMessage.
#include <memory>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "engine/vm/string.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/streams/stream_files.h"
#include "objects/media/mail/mail_classes.h"
#include "objects/media/mail/mail_message.h"

namespace {

// The order carries meaning. Values up to MAIL_DATE index kHeaderFields, values below
// MAIL_PROPERTY_END are properties and the rest are methods, and among the methods those from
// MAIL_GET_HTML_ITEM_NAME on work on inline items. A new member has to go into the right range,
// with its name at the same place in kMemberNames.
enum MailMember {
    // header texts, in the order of kHeaderFields
    MAIL_FROM,
    MAIL_REPLY_TO,
    MAIL_TO,
    MAIL_SUBJECT,
    MAIL_CC,
    MAIL_BCC,
    MAIL_DATE,
    MAIL_PRIORITY,
    MAIL_SIZE,
    MAIL_TEXT,
    MAIL_HTML,
    MAIL_ATTACHMENT_COUNT,
    MAIL_HTML_ITEM_COUNT,
    MAIL_PROPERTY_END,
    // Takes the end marker's own value, 13, so that the methods follow the properties without a
    // gap in the name table.
    MAIL_SAVE = MAIL_PROPERTY_END,
    MAIL_LOAD,
    MAIL_AS_TEXT,
    MAIL_GET_ATTACHMENT_CONTENT_TYPE,
    MAIL_GET_ATTACHMENT_NAME,
    MAIL_SAVE_ATTACHMENT,
    MAIL_ADD_ATTACHMENT,
    MAIL_REMOVE_ATTACHMENT,
    MAIL_GET_HTML_ITEM_NAME,
    MAIL_GET_HTML_ITEM_ID,
    MAIL_SAVE_HTML_ITEM,
    MAIL_ADD_HTML_ITEM,
    MAIL_REMOVE_HTML_ITEM,
    MAIL_MEMBER_COUNT
};

// The position of a name is its MailMember value: "save" stands at index 13, which is MAIL_SAVE.
const char* const kMemberNames[MAIL_MEMBER_COUNT] = {
    "from", "replyTo", "to", "subject", "cc", "bcc", "date", "priority", "size", "text", "html",
    "attachmentCount", "htmlItemCount", "save", "load", "asText", "getAttachmentContentType",
    "getAttachmentName", "saveAttachment", "addAttachment", "removeAttachment", "getHtmlItemName",
    "getHtmlItemID", "saveHtmlItem", "addHtmlItem", "removeHtmlItem",
};

// Pointers to members let one line of code read or write whichever header the index picks:
// MAIL_REPLY_TO is 1 and selects reply_to.
std::optional<std::string> MailHeaders::* const kHeaderFields[] = {
    &MailHeaders::from, &MailHeaders::reply_to, &MailHeaders::to,   &MailHeaders::subject,
    &MailHeaders::cc,   &MailHeaders::bcc,      &MailHeaders::date,
};

void read_property(ScriptVM* vm, MailMessage& mail, int member, ScriptValue* value)
{
    if (member <= MAIL_DATE) {
        // A header that was never set reads as an empty string, so a script cannot tell it from
        // one set to "".
        host_text_from_ansi(vm, value, (mail.headers.*kHeaderFields[member]).value_or(std::string()));
        return;
    }
    switch (member) {
    case MAIL_PRIORITY: *value = value_int(mail.headers.priority); break;
    case MAIL_SIZE: *value = value_int(mail.Size()); break;
    case MAIL_TEXT: host_text_from_ansi(vm, value, mail.Text()); break;
    case MAIL_HTML: host_text_from_ansi(vm, value, mail.Html()); break;
    case MAIL_ATTACHMENT_COUNT: *value = value_int((int64_t)mail.structure().attachments.size()); break;
    default: *value = value_int((int64_t)mail.structure().items.size()); break;
    }
}

// Header and priority changes are followed by MarkDirty here, while the text and HTML parts go
// through setters of the message.
void write_property(ScriptVM* vm, MailMessage& mail, int member, const ScriptValue& value)
{
    if (member <= MAIL_DATE) {
        // Assigning makes the optional present even for an empty text, and ComposeMailHeaders then
        // writes a line such as "Cc: " that it leaves out for an unset field.
        mail.headers.*kHeaderFields[member] = host_text_to_ansi(vm, value);
        mail.MarkDirty();
        return;
    }
    switch (member) {
    case MAIL_PRIORITY:
        // Checked before the union is read; a value that is not an integer leaves the priority and
        // the dirty state alone.
        if (value.tag != TagInteger) return;
        mail.headers.priority = (int32_t)value.u.i;
        mail.MarkDirty();
        return;
    case MAIL_TEXT: mail.SetText(host_text_to_ansi(vm, value)); return;
    case MAIL_HTML: mail.SetHtml(host_text_to_ansi(vm, value)); return;
    default: return;  // the counts and the size are read-only
    }
}

int Mail_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    // The limit admits property names only, so a method name or an unknown one goes to the default
    // property handling.
    int member = class_member_index(cls, atom, MAIL_PROPERTY_END);
    if (member < 0 || !instance) return vm_default_property(vm, cls, instance, atom, set, value);
    MailMessage* mail = (MailMessage*)instance;
    // A message without content reads as undefined and ignores writes, yet the access counts as
    // handled.
    if (!mail->HasContent()) {
        if (!set) *value = value_undefined();
        return 1;
    }
    with_native_memory(vm, [&] {
        if (set) write_property(vm, *mail, member, *value);
        else read_property(vm, *mail, member, value);
    });
    return 1;
}

// The list entry an index argument names, or null.
const MailPart* part_at(const std::vector<MailPart>& list, const ScriptValue& index)
{
    // The tag comes first because u.i only has meaning for an integer. With 3 entries, 0 to 2 are
    // accepted, and -1 or 3 gives null.
    if (index.tag != TagInteger || index.u.i < 0 || (uint64_t)index.u.i >= list.size()) return nullptr;
    // Points into the message's own list, so the pointer must not be used after an entry is added
    // or removed.
    return &list[(size_t)index.u.i];
}

void answer_text(ScriptVM* vm, ScriptValue* result, const std::string& text)
{
    host_text_from_ansi(vm, result, text);
}

// Works in two stages: the first switch handles the methods that need no existing part and
// returns, and the rest share one index lookup before the second switch. A failed argument check
// returns without touching result, which Mail_method has already set to undefined.
void run_method(ScriptVM* vm, MailMessage& mail, int member, ScriptValue* args, ScriptValue* result)
{
    const std::vector<MailPart>& attachments = mail.structure().attachments;
    const std::vector<MailPart>& items = mail.structure().items;
    // Script arguments count from 1 here: the first is a path or an index, the second a content ID
    // or a target path.
    ScriptValue first = proc_arg(args, 1);
    std::string path;
    switch (member) {
    case MAIL_SAVE:
        if (stream_file_name(vm, first, &path)) mail.Save(path);
        return;
    case MAIL_LOAD:
        if (stream_file_name(vm, first, &path)) mail.Load(path);
        return;
    case MAIL_AS_TEXT:
        if (std::optional<std::string> text = mail.AsText()) answer_text(vm, result, *text);
        return;
    case MAIL_ADD_ATTACHMENT:
        if (stream_file_name(vm, first, &path)) mail.AddAttachment(path);
        return;
    case MAIL_ADD_HTML_ITEM: {
        ScriptValue content_id = proc_arg(args, 2);
        // Both a usable path and a string content ID are required; otherwise nothing is added.
        if (stream_file_name(vm, first, &path) && content_id.tag == TagString)
            mail.AddHtmlItem(path, host_text_to_ansi(vm, content_id));
        return;
    }
    default: break;
    }

    // Relies on the enum order. MAIL_ADD_HTML_ITEM also lies in this range but has returned above,
    // as its first argument is a path and not an index.
    bool on_items = member >= MAIL_GET_HTML_ITEM_NAME;
    const MailPart* part = part_at(on_items ? items : attachments, first);
    if (!part) return;
    switch (member) {
    case MAIL_GET_ATTACHMENT_CONTENT_TYPE: answer_text(vm, result, part->type); return;
    case MAIL_GET_ATTACHMENT_NAME: answer_text(vm, result, part->name); return;
    case MAIL_GET_HTML_ITEM_NAME: answer_text(vm, result, MailItemFileName(*part)); return;
    case MAIL_GET_HTML_ITEM_ID: answer_text(vm, result, MailItemContentId(*part)); return;
    case MAIL_SAVE_ATTACHMENT:
    case MAIL_SAVE_HTML_ITEM:
        if (stream_file_name(vm, proc_arg(args, 2), &path)) mail.SavePart(*part, path);
        return;
    // The cast is sound because part_at has already accepted this index; the removals take the
    // position, not the part pointer.
    case MAIL_REMOVE_ATTACHMENT: mail.RemoveAttachment((size_t)first.u.i); return;
    case MAIL_REMOVE_HTML_ITEM: mail.RemoveHtmlItem((size_t)first.u.i); return;
    default: return;
    }
}

int Mail_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                ScriptValue* args)
{
    // Answered before the instance and content checks, so the text conversion works for an empty
    // message too.
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object Mail]");
        return 1;
    }
    int member = class_member_index(cls, atom, MAIL_MEMBER_COUNT);
    // Returning 0 leaves the call unhandled; this covers unknown names as well as property names,
    // which lie below MAIL_PROPERTY_END.
    if (member < MAIL_PROPERTY_END || !instance) return 0;
    *result = value_undefined();
    MailMessage* mail = (MailMessage*)instance;
    if (!mail->HasContent()) return 1;
    with_native_memory(vm, [&] { run_method(vm, *mail, member, args, result); });
    return 1;
}

void Mail_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    *result = value_null();
    std::unique_ptr<MailMessage> message;
    with_native_memory(vm, [&] { message = MailMessage::Create(); });
    // The result stays null when no message could be created.
    if (!message) return;
    class_bind(vm, result, cls, message.get());
    // Ownership passes to the script object only once the binding is done; if class_bind throws,
    // the unique_ptr still frees the message.
    message.release();
}

void Mail_delete(ClassDescriptor*, void* instance) { delete (MailMessage*)instance; }

}  // namespace

void MailNew(ScriptVM* vm, MailMessage* message, ScriptValue* out)
{
    // Takes ownership before anything can return, so the message is freed on the early exit below.
    std::unique_ptr<MailMessage> owned(message);
    *out = value_null();
    ClassDescriptor* cls = class_registered(vm, "Mail");
    if (!cls) return;
    class_bind(vm, out, cls, owned.get());
    owned.release();
}

MailMessage* mail_message_of(ScriptVM* vm, const ScriptValue& value)
{
    // The tag test must come first, since u.h is read only for a host object. The caller gets a
    // borrowed pointer; the Mail object keeps ownership and deletes it in Mail_delete.
    if (value.tag != TagHostObject || !value_is_instance_of(value, vm, "Mail")) return nullptr;
    return (MailMessage*)value.u.h->instance;
}

void Mail_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, MAIL_MEMBER_COUNT);
    cls->method = Mail_method;
    cls->property = Mail_property;
    cls->construct = Mail_construct;
    cls->destroy = Mail_delete;
    // MailNew and mail_message_of look the class up by this same name, so the three strings must
    // change together.
    class_bind_global(vm, cls, "Mail");
}
