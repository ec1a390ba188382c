/*
 * Keeps a message as a temporary content file plus a structure of offsets into it. Loading copies
 * a file in and parses it; each edit composes a new body from the old content, swaps the files and
 * marks the message dirty. Whoever needs the whole message composes headers and body while dirty,
 * and otherwise uses the content as it stands. The offsets are valid for one file only, so
 * content_ and structure_ have to change together.
 */
#include "objects/media/mail/mail_message.h"

#include <cstdlib>

#include "objects/desktop/streams/stream_files.h"
#include "objects/media/mail/mail_file.h"
#include "objects/media/mail/mail_headers.h"
#include "objects/media/mail/mail_parse.h"
#include "objects/media/mail/quoted_printable.h"
#include "player/work_folder.h"

namespace {

// Closes a file when it goes out of scope.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHolder = std::unique_ptr<std::FILE, FileCloser>;

// Makes destination hold exactly the bytes of source.
void copy_over(std::FILE* source, std::FILE* destination)
{
    long length = MailFileLength(source);
    // CopyFileRange seeks only its source, so the destination is put at its start here.
    std::fseek(destination, 0, SEEK_SET);
    long copied = length > 0 ? CopyFileRange(source, 0, length, destination) : 0;
    std::fflush(destination);
    // Drops what a longer former content would leave behind: 4000 bytes copied over 10000 must not
    // keep the last 6000. The flush comes first so that buffered bytes are in the file before its
    // length is set.
    file_truncate(destination, copied);
}

// The decoded text of a text or HTML part: quoted-printable text ends at
// its first NUL.
std::string part_text(std::FILE* content, long start, long end, int32_t encoding)
{
    std::string text = DecodeMailPart(content, start, end, encoding);
    if (encoding == kMailQuotedPrintable) {
        size_t nul = text.find('\0');
        if (nul != std::string::npos) text.resize(nul);
    }
    return text;
}

}  // namespace

std::unique_ptr<MailMessage> MailMessage::Create()
{
    std::FILE* content = OpenTempFile();
    if (!content) return nullptr;
    // The constructor is private, which std::make_unique could not call.
    return std::unique_ptr<MailMessage>(new MailMessage(content));
}

MailMessage::~MailMessage() { DropContent(); }

void MailMessage::DropContent()
{
    if (content_) std::fclose(content_);
    content_ = nullptr;
}

long MailMessage::Size()
{
    if (!dirty_) return MailFileLength(content_);
    // The content may still hold the header block it was loaded or saved
    // with; the message as it would be sent is measured instead.
    std::unique_ptr<Outgoing> whole = PrepareOutgoing();
    return whole ? MailFileLength(whole->file) : MailFileLength(content_);
}

bool MailMessage::Save(const std::string& path)
{
    // Opened for reading as well, because a composed message is read back from it into content_.
    FileHolder file(std::fopen(path.c_str(), "w+b"));
    if (!file) return false;
    if (dirty_) {
        ComposeMailHeaders(headers, file.get());
        // Composing moves the ranges in structure_ to the new file. copy_over then puts the same
        // bytes at the same offsets into content_, so the ranges hold there too.
        ComposeMailBody(structure_, content_, file.get(), MailBodyChanges{});
        std::fflush(file.get());
        copy_over(file.get(), content_);
        dirty_ = false;
    } else {
        long length = MailFileLength(content_);
        if (length > 0) CopyFileRange(content_, 0, length, file.get());
    }
    return std::fflush(file.get()) == 0;
}

bool MailMessage::Load(const std::string& path)
{
    FileHolder file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    copy_over(file.get(), content_);
    ReadContent();
    return true;
}

void MailMessage::ReadContent()
{
    // Makes an Outgoing prepared from the former content unacceptable to Adopt.
    ++generation_;
    // Both are reset first, so a field absent from the new content stays empty and no range of the
    // old one survives.
    headers = MailHeaders();
    structure_ = MailStructure();
    long block_end = FindInFile(content_, 0, "\r\n\r\n", true);
    // Without a blank line the whole file counts as header block.
    if (block_end < 0) block_end = MailFileLength(content_);
    struct Field {
        const char* name;
        std::optional<std::string> MailHeaders::*member;
    };
    static const Field kFields[] = {
        {"From: ", &MailHeaders::from}, {"Reply-To: ", &MailHeaders::reply_to}, {"To: ", &MailHeaders::to},
        {"Subject: ", &MailHeaders::subject}, {"Cc: ", &MailHeaders::cc}, {"Bcc: ", &MailHeaders::bcc},
        {"Date: ", &MailHeaders::date},
    };
    for (const Field& field : kFields) {
        // The limit keeps a line such as "Subject: " in the body from being taken for a header
        // field.
        std::optional<std::string> value = MailHeaderValue(content_, field.name, 0, block_end);
        if (value) headers.*field.member = DecodeHeaderText(*value);
    }
    // Stands when the field is absent or does not start with a number. strtol stops at the first
    // character that is no digit, so "1 (Highest)" gives 1, while "high" leaves end at the start
    // and the 3 remains.
    headers.priority = 3;
    if (std::optional<std::string> priority = MailHeaderValue(content_, "X-Priority: ", 0, block_end)) {
        char* end = nullptr;
        long number = std::strtol(priority->c_str(), &end, 10);
        if (end != priority->c_str()) headers.priority = static_cast<int32_t>(number);
    }
    structure_ = ParseMailStructure(content_);
    dirty_ = false;
}

bool MailMessage::ComposeIntoContent()
{
    std::FILE* whole = OpenTempFile();
    if (!whole) return false;
    ComposeMailHeaders(headers, whole);
    ComposeMailBody(structure_, content_, whole, MailBodyChanges{});
    std::fflush(whole);
    // The old content is the source of the stored parts, so it can be closed only after composing.
    // structure_ already refers to the new file, which must therefore become content_. The
    // generation stays as it is, since neither fields nor body changed.
    std::fclose(content_);
    content_ = whole;
    dirty_ = false;
    return true;
}

std::optional<std::string> MailMessage::AsText()
{
    if (dirty_ && !ComposeIntoContent()) return std::nullopt;
    long length = MailFileLength(content_);
    if (length <= 0) return std::nullopt;
    return ReadFileRange(content_, 0, length);
}

MailMessage::Outgoing::~Outgoing()
{
    if (file) std::fclose(file);
}

std::unique_ptr<MailMessage::Outgoing> MailMessage::PrepareOutgoing() const
{
    auto outgoing = std::make_unique<Outgoing>();
    outgoing->file = OpenTempFile();
    if (!outgoing->file) return nullptr;
    outgoing->generation = generation_;
    if (dirty_) {
        outgoing->composed = true;
        // Composing rewrites the ranges it is given, so it works on a copy; structure_ goes on
        // describing content_, which stays in use during the transfer.
        outgoing->structure = structure_;
        ComposeMailHeaders(headers, outgoing->file);
        ComposeMailBody(outgoing->structure, content_, outgoing->file, MailBodyChanges{});
    } else {
        long length = MailFileLength(content_);
        if (length > 0) CopyFileRange(content_, 0, length, outgoing->file);
    }
    std::fflush(outgoing->file);
    std::fseek(outgoing->file, 0, SEEK_SET);
    return outgoing;
}

void MailMessage::Adopt(Outgoing& outgoing)
{
    // If generation 7 was prepared and a script then calls SetText, the Mail is at 8 or later: the
    // composed file is out of date, and the Mail keeps its own content and stays dirty. A plain
    // copy is not adopted either, as it would bring nothing new.
    if (!outgoing.composed || outgoing.generation != generation_ || !content_) return;
    std::fclose(content_);
    content_ = outgoing.file;
    // Ownership has passed to content_; otherwise the destructor of Outgoing would close the file
    // in use.
    outgoing.file = nullptr;
    structure_ = std::move(outgoing.structure);
    dirty_ = false;
}

std::string MailMessage::Text() const
{
    if (!structure_.HasText()) return std::string();
    return part_text(content_, structure_.text_start, structure_.text_end, structure_.text_encoding);
}

std::string MailMessage::Html() const
{
    if (!structure_.HasHtml()) return std::string();
    return part_text(content_, structure_.html_start, structure_.html_end, structure_.html_encoding);
}

std::string MailMessage::PartData(const MailPart& part) const
{
    return DecodeMailPart(content_, part.start, part.end, part.encoding);
}

bool MailMessage::SavePart(const MailPart& part, const std::string& path) const
{
    std::string data = PartData(part);
    FileHolder file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    // An empty part counts as success and leaves an empty file.
    return data.empty() || std::fwrite(data.data(), 1, data.size(), file.get()) == data.size();
}

void MailMessage::Recompose(const MailBodyChanges& changes, void (*edit)(MailStructure&, size_t), size_t index)
{
    std::FILE* body = OpenTempFile();
    if (!body) return;
    // The edit comes before composing, so a removed entry is no longer listed when the stored
    // parts are copied. It also comes after the temporary file was opened, so a failure there
    // leaves the structure untouched.
    if (edit) edit(structure_, index);
    ComposeMailBody(structure_, content_, body, changes);
    std::fflush(body);
    std::fclose(content_);
    content_ = body;
    // The new content has no header block, so the flag must be set for the next use of the whole
    // message to compose one.
    MarkDirty();
}

void MailMessage::SetText(const std::string& text)
{
    MailBodyChanges changes;
    // Only the address is kept, which is enough because the composing ends before Recompose
    // returns.
    changes.text = &text;
    Recompose(changes);
}

void MailMessage::SetHtml(const std::string& html)
{
    MailBodyChanges changes;
    changes.html = &html;
    Recompose(changes);
}

// A file that cannot be read leaves the message unchanged.
static bool readable(const std::string& path)
{
    FileHolder file(std::fopen(path.c_str(), "rb"));
    return file != nullptr;
}

void MailMessage::AddAttachment(const std::string& path)
{
    if (!readable(path)) return;
    MailBodyChanges changes;
    changes.attachment = &path;
    Recompose(changes);
}

void MailMessage::RemoveAttachment(size_t index)
{
    // A lambda without captures converts to the plain function pointer Recompose takes, so the
    // index travels as a separate argument. Later attachments move down by one: after removing 0,
    // the former 1 is 0.
    Recompose(MailBodyChanges{}, [](MailStructure& structure, size_t at) {
        structure.attachments.erase(structure.attachments.begin() + static_cast<long>(at));
    }, index);
}

void MailMessage::AddHtmlItem(const std::string& path, const std::string& content_id)
{
    if (!readable(path)) return;
    // Path "a.png" and id "logo" give "a.png*logo". The string is a local that has to outlive the
    // Recompose call, since changes points to it.
    std::string item = path + "*" + content_id;
    MailBodyChanges changes;
    changes.item = &item;
    Recompose(changes);
}

void MailMessage::RemoveHtmlItem(size_t index)
{
    Recompose(MailBodyChanges{}, [](MailStructure& structure, size_t at) {
        structure.items.erase(structure.items.begin() + static_cast<long>(at));
    }, index);
}
