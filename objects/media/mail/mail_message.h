// One e-mail message as a Mail object holds it: the header texts, and the
// message text in a temporary content file whose parts the structure
// locates. While `dirty` is set the content file holds the body alone and
// the header block is composed from the fields whenever the whole message
// is needed.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "objects/media/mail/mail_compose.h"
#include "objects/media/mail/mail_structure.h"

class MailMessage {
public:
    // A message with a new, empty content file; null when no temporary file
    // can be made.
    static std::unique_ptr<MailMessage> Create();
    ~MailMessage();
    MailMessage(const MailMessage&) = delete;
    MailMessage& operator=(const MailMessage&) = delete;

    MailHeaders headers;  // a write to a field must be followed by MarkDirty

    // False once the content was dropped (a failed retrieval).
    bool HasContent() const { return content_ != nullptr; }
    std::FILE* content() const { return content_; }
    const MailStructure& structure() const { return structure_; }
    bool dirty() const { return dirty_; }
    void MarkDirty()
    {
        dirty_ = true;
        ++generation_;
    }
    void DropContent();

    // The message's length; while dirty, that of the message as composed now.
    long Size();
    // Writes the whole message to the path (composing it while dirty);
    // false when the file cannot be opened.
    bool Save(const std::string& path);
    // Takes the file as the message; false (and nothing changed) when it
    // cannot be opened.
    bool Load(const std::string& path);
    // Reads the header fields and the structure from the content file.
    void ReadContent();
    // The whole message text (composed first while dirty); none when empty.
    std::optional<std::string> AsText();
    // The whole message in a temporary file of its own, for a transfer
    // during which scripts may read or change this Mail. While dirty the
    // message is composed into it, and Adopt afterwards makes it the
    // content (clearing dirty) unless the Mail changed in between.
    struct Outgoing {
        std::FILE* file = nullptr;  // at the start of the message
        bool composed = false;
        MailStructure structure;    // where the parts lie in a composed file
        unsigned generation = 0;
        ~Outgoing();
    };
    // Null when no temporary file can be made.
    std::unique_ptr<Outgoing> PrepareOutgoing() const;
    void Adopt(Outgoing& outgoing);

    // Decoded parts; empty when there is none.
    std::string Text() const;
    std::string Html() const;
    std::string PartData(const MailPart& part) const;
    bool SavePart(const MailPart& part, const std::string& path) const;

    // Recompositions of the body. Indexes must lie in the lists.
    void SetText(const std::string& text);
    void SetHtml(const std::string& html);
    void AddAttachment(const std::string& path);
    void RemoveAttachment(size_t index);
    void AddHtmlItem(const std::string& path, const std::string& content_id);
    void RemoveHtmlItem(size_t index);

private:
    explicit MailMessage(std::FILE* content) : content_(content) {}
    // Composes the body into a new temporary file, which becomes the
    // content; edit (with index) first changes the structure. Nothing
    // changes when no temporary file can be made.
    void Recompose(const MailBodyChanges& changes, void (*edit)(MailStructure&, size_t) = nullptr,
                   size_t index = 0);
    // The header block and body in a new temporary file, which becomes the
    // content; false when no temporary file can be made.
    bool ComposeIntoContent();

    std::FILE* content_;
    MailStructure structure_;
    bool dirty_ = false;
    unsigned generation_ = 0;  // counts changes of the fields and the body
};
