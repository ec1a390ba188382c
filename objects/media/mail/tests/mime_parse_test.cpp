// Reading the structure of received messages, well-formed and not.
#include <string>

#include <gtest/gtest.h>

#include "objects/media/mail/mail_compose.h"
#include "objects/media/mail/mail_parse.h"
#include "objects/media/mail/tests/mail_test_files.h"

namespace {

struct Parsed {
    // Declared before s because members are initialised in the order of their declaration, and
    // parsing needs the file to be filled already.
    TempStream file;
    MailStructure s;
    explicit Parsed(const std::string& bytes) : file(bytes), s(ParseMailStructure(file.get())) {}
    // Decodes from the file that was parsed; the ranges in s have no meaning for another stream.
    std::string Text() const { return DecodeMailPart(file.get(), s.text_start, s.text_end, s.text_encoding); }
    std::string Html() const { return DecodeMailPart(file.get(), s.html_start, s.html_end, s.html_encoding); }
    std::string Data(const MailPart& part) const
    {
        return DecodeMailPart(file.get(), part.start, part.end, part.encoding);
    }
};

// The outer boundary is bare and the inner one quoted, and the type and encoding names vary in
// case. The preamble and epilogue lie outside the delimiters, so neither may turn up in a part.
const char kReceived[] =
    "From: someone@example.org\r\n"
    "Content-Type: multipart/mixed; boundary=outer\r\n"
    "\r\n"
    "preamble\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/plain; charset=us-ascii\r\n"
    "Content-Transfer-Encoding: Quoted-Printable\r\n"
    "\r\n"
    "caf=E9 au lait\r\n"
    "--inner\r\n"
    "Content-Type: TEXT/HTML\r\n"
    "\r\n"
    "<b>hi</b>\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: image/gif; name=\"dot.gif\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-ID: <dot@example.org>\r\n"
    "\r\n"
    "R0lGODlh\r\n"
    "--outer\r\n"
    "Content-Type: application/pdf\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment; filename=\"report.pdf\"\r\n"
    "\r\n"
    "JVBERi0=\r\n"
    "--outer\r\n"
    "Content-Type: application/x-unnamed\r\n"
    "\r\n"
    "first\r\n"
    "--outer\r\n"
    "Content-Type: application/x-unnamed\r\n"
    "\r\n"
    "second\r\n"
    "--outer--\r\n"
    "epilogue\r\n";

}  // namespace

TEST(ParseStructure, PlacesEveryKindOfPart)
{
    Parsed m(kReceived);
    // The line break before "--inner" belongs to the delimiter and is not part of the text. "=E9"
    // becomes the single byte E9, with no conversion between charsets.
    EXPECT_EQ(m.Text(), "caf\xE9 au lait");
    EXPECT_EQ(m.s.text_type, "text/plain");
    EXPECT_EQ(m.s.text_encoding, kMailQuotedPrintable);
    EXPECT_EQ(m.Html(), "<b>hi</b>");
    ASSERT_EQ(m.s.items.size(), 1u);
    // With an HTML part present, a named part with a content id becomes an item. Its name joins
    // the file name and the id without the angle brackets.
    EXPECT_EQ(m.s.items[0].name, "dot.gif*dot@example.org");
    EXPECT_EQ(m.Data(m.s.items[0]), "GIF89a");
    ASSERT_EQ(m.s.attachments.size(), 3u);
    EXPECT_EQ(m.s.attachments[0].name, "report.pdf");
    EXPECT_EQ(m.s.attachments[0].type, "application/pdf");
    // The eight characters "JVBERi0=" decode to five bytes; the padding adds none.
    EXPECT_EQ(m.Data(m.s.attachments[0]), "%PDF-");
    // Attachments without a name are numbered by their place among them.
    EXPECT_EQ(m.s.attachments[1].name, "attachment 2");
    EXPECT_EQ(m.s.attachments[2].name, "attachment 3");
    EXPECT_EQ(m.Data(m.s.attachments[2]), "second");
}

TEST(ParseStructure, PlainMessagesAndFirstComeFirstServed)
{
    // No MIME headers at all: the body is the text.
    Parsed plain("From: a@example.org\r\nSubject: hi\r\n\r\nJust text.\r\n");
    // Nothing follows the body here, so its last line break is part of the text, unlike in a
    // multipart where it belongs to the next delimiter.
    EXPECT_EQ(plain.Text(), "Just text.\r\n");
    EXPECT_EQ(plain.s.text_type, "text/plain");
    EXPECT_EQ(plain.s.text_encoding, kMailBinary);

    // The parts come in an order that tests precedence: an unnamed binary part, two plain texts
    // and a named image. The first plain text becomes the message text, the second is kept as an
    // attachment.
    Parsed unnamed("Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                   "--b\r\nContent-Type: application/octet-stream\r\n\r\nx\r\n"
                   "--b\r\nContent-Type: text/plain\r\n\r\none\r\n"
                   "--b\r\nContent-Type: text/plain\r\n\r\ntwo\r\n"
                   "--b\r\nContent-Type: image/png; name=\"a.png\"\r\n\r\npng\r\n"
                   "--b--\r\n");
    EXPECT_EQ(unnamed.Text(), "one");
    ASSERT_EQ(unnamed.s.attachments.size(), 3u);
    EXPECT_EQ(unnamed.s.attachments[0].name, "attachment 1");
    // The number counts attachments, not parts: the second plain text is the third part of the
    // message but the second attachment.
    EXPECT_EQ(unnamed.s.attachments[1].name, "attachment 2");
    EXPECT_EQ(unnamed.Data(unnamed.s.attachments[1]), "two");
    // Without an HTML part a named part is an attachment, not an item.
    EXPECT_EQ(unnamed.s.attachments[2].name, "a.png");
    EXPECT_TRUE(unnamed.s.items.empty());
}

TEST(ParseStructure, MalformedMessagesFailCleanly)
{
    struct Case {
        const char* name;
        std::string bytes;
        size_t attachments;
        const char* text;  // null: no text part
    };
    std::string deep = "Content-Type: text/plain\r\n\r\ndeep";
    // Each pass wraps the message so far in one more multipart with a boundary of its own, giving
    // 200 levels around one text. The expected outcome is no text and no attachment.
    for (int i = 0; i < 200; ++i)
        deep = "Content-Type: multipart/mixed; boundary=\"l" + std::to_string(i) + "\"\r\n\r\n--l" +
               std::to_string(i) + "\r\n" + deep + "\r\n\r\n--l" + std::to_string(i) + "--\r\n";
    // A part counts only when a delimiter line follows it: in "no closing line" the text "kept" is
    // found, while "lost" runs to the end of the file and is not recorded. An unterminated quote
    // takes the rest of its line as the boundary, and an empty boundary makes "--" and "----" the
    // delimiter lines.
    const Case cases[] = {
        {"empty file", "", 0, nullptr},
        {"no blank line", "Content-Type: text/plain\r\nno body", 0, nullptr},
        {"multipart without boundary", "Content-Type: multipart/mixed\r\n\r\n--x\r\n\r\nbody\r\n--x--\r\n", 0, nullptr},
        {"no closing line", "Content-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\nContent-Type: text/plain\r\n\r\n"
                            "kept\r\n--x\r\nContent-Type: text/plain\r\n\r\nlost",
         0, "kept"},
        {"part without blank line", "Content-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\nContent-Type: a/b\r\n"
                                    "--x\r\nContent-Type: c/d\r\n\r\nbody\r\n\r\n--x--\r\n",
         1, nullptr},
        {"delimiters overlapping", "Content-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\n--x\r\n--x--\r\n", 0,
         nullptr},
        {"empty boundary", "Content-Type: multipart/mixed; boundary=\"\"\r\n\r\n--\r\nContent-Type: text/plain\r\n\r\n"
                           "odd\r\n----\r\n",
         0, "odd"},
        {"unterminated quote", "Content-Type: multipart/mixed; boundary=\"x\r\n\r\n--x\r\n\r\nbody\r\n--x--\r\n",
         0, "body"},
        {"nesting too deep", deep, 0, nullptr},
        {"bad base64 and quoted-printable", "Content-Transfer-Encoding: base64\r\n\r\n!!@@==", 0, ""},
    };
    for (const Case& c : cases) {
        Parsed m(c.bytes);
        long length = static_cast<long>(c.bytes.size());
        EXPECT_EQ(m.s.attachments.size(), c.attachments) << c.name;
        // Presence is told by the start offset, not by the decoded text. The bad Base64 row has a
        // text part that decodes to nothing, which differs from the rows with a null text.
        EXPECT_EQ(m.s.text_start >= 0, c.text != nullptr) << c.name;
        if (c.text) {
            EXPECT_EQ(m.Text(), c.text) << c.name;
        }
        // An end equal to the file length is allowed because it names the position after the last
        // byte, and equal start and end mean an empty part.
        for (const MailPart& part : m.s.attachments)
            EXPECT_TRUE(part.start >= 0 && part.start <= part.end && part.end <= length) << c.name;
    }
}

namespace {

// Tells whether the text, the HTML and the listed parts all have ranges within the given length.
bool ranges_inside(const MailStructure& s, long length)
{
    auto inside = [length](long start, long end) {
        // An absent part must have -1 at both ends; a range with -1 at one end only is rejected.
        return (start == -1 && end == -1) || (start >= 0 && start <= end && end <= length);
    };
    bool ok = inside(s.text_start, s.text_end) && inside(s.html_start, s.html_end);
    // The braces hold the addresses of the two lists, so both are walked without being copied.
    for (const auto* list : {&s.items, &s.attachments})
        for (const MailPart& part : *list) ok = ok && inside(part.start, part.end);
    return ok;
}

}  // namespace

// A related part whose parts nest further multiparts reusing its boundary,
// with stray CRs and a closing line cut short: every range the parser
// records lies inside the file, and every range of the body composed again
// from it inside that body, for the message, every prefix of it and every
// variant with one more line break turned into a lone CR.
TEST(ParseStructure, RangesStayInsideTheFileWhateverTheInput)
{
    // The same boundary on all levels means that a delimiter line fits the inner multiparts as
    // well as the outer one, so the end of an inner part can be confused with that of its parent.
    const std::string message =
        "Content-Type: multipart/related; boundary=\"R\"\r\n\r\n"
        "--R\r\nContent-Type: multipart/alternative; boundary=R\r\n\r\n"
        "--R\r\nContent-Type: multipart/mixed; boundary=\"R\"\r\n\r\n"
        "--R\r\n\r\n--R\r\nContent-Type: text/plain\r\n\r\n\r\r\n--R\r\r\n"
        "--R\r\nContent-Type: text/html\r\n\r\n<p>\r</p>\r\n--R--\r\n"
        "--R\r\nContent-Type: image/gif; name=\"a.gif\"\r\nContent-ID: <a>\r\n\r\nR0lG\r\r\n"
        "--R\r\n\r\n--R--\r\n--R\r\nContent-Type: text/plain\r\n\r\n--R\r\n--R-";
    // Found by fuzz_mime_parser: its only part is an empty HTML part at the
    // very end, which the composed body leaves out.
    std::vector<std::string> inputs = {
        "Cont~ent-Type: multipart/related;\r\n\ttype\r\n\rContent-Type: text/html; charset=\"iso-8859-1\"\r\n"
        "Content-Transfer-E\xff\xff\xff\xff\xff\xff\xff\xffncoding: q\x1f\x1f\x1f\x1f" "B1--\r\n\r\n"};
    // The upper limit is included: the first prefix is the empty file and the last one the whole
    // message.
    for (size_t cut = 0; cut <= message.size(); ++cut) inputs.push_back(message.substr(0, cut));
    for (size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at + 1)) {
        // Each variant starts from the unchanged message, so the replaced line feeds do not add
        // up; "\r\n" becomes "\r\r" in one place at a time.
        std::string variant = message;
        variant[at] = '\r';
        inputs.push_back(variant);
    }
    for (const std::string& input : inputs) {
        Parsed m(input);
        EXPECT_TRUE(ranges_inside(m.s, static_cast<long>(input.size()))) << input;
        // Composed again from what was found, the ranges name the new body.
        TempStream body;
        // ComposeMailBody replaces the ranges in the structure it is given, so it works on a copy
        // and m.s goes on describing the parsed file.
        MailStructure composed = m.s;
        // The source must be m.file, since the old ranges point into it. No headers are written
        // before the body, so the new ranges count from its first byte and can be held against the
        // length of this stream.
        ComposeMailBody(composed, m.file.get(), body.get(), MailBodyChanges{});
        EXPECT_TRUE(ranges_inside(composed, MailFileLength(body.get()))) << input;
    }
}
