// Composing messages and reading them back.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/desktop/encryption/base64.h"
#include "objects/media/mail/mail_compose.h"
#include "objects/media/mail/mail_parse.h"
#include "objects/media/mail/tests/mail_test_files.h"

namespace {

// One Mail's worth of state: its headers, its structure and its content
// file, recomposed the way the Mail object does it.
struct Message {
    MailHeaders headers;
    // The offsets in here count from the start of the file in content, so the two must change
    // together: a structure paired with another file decodes the wrong bytes.
    MailStructure structure;
    // Held by pointer because a TempStream can be neither copied nor assigned, while each
    // composition needs to put a new file in place of the old one.
    std::unique_ptr<TempStream> content = std::make_unique<TempStream>();

    // Writes headers and body with the changes into a new content file.
    void Compose(const MailBodyChanges& changes)
    {
        // A second file is needed because unchanged parts are read from the old content while the
        // new message is being written.
        auto next = std::make_unique<TempStream>();
        ComposeMailHeaders(headers, next->get());
        // The headers are written first, so the new offsets include their length. The call reads
        // the old ranges from structure and leaves the new ones in it, which is why content is
        // replaced only afterwards.
        ComposeMailBody(structure, content->get(), next->get(), changes);
        content = std::move(next);
    }
    std::string Bytes() const { return content->Bytes(); }
    std::string Text() const
    {
        // With text_start and text_end at -1 there is no such part, and the decoded text is empty.
        return DecodeMailPart(content->get(), structure.text_start, structure.text_end, structure.text_encoding);
    }
    std::string Html() const
    {
        return DecodeMailPart(content->get(), structure.html_start, structure.html_end, structure.html_encoding);
    }
    std::string Data(const MailPart& part) const
    {
        return DecodeMailPart(content->get(), part.start, part.end, part.encoding);
    }
};

// Collects the types in the order they appear, so an outer multipart comes before the parts inside
// it and the list shows the nesting. The pattern stops at the first character outside a-z, '/' and
// '-': "text/plain; charset=..." gives "text/plain".
std::vector<std::string> content_types(const std::string& bytes)
{
    std::vector<std::string> types;
    std::regex pattern("Content-Type: ([a-z/-]+)");
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), pattern), end; it != end; ++it)
        types.push_back((*it)[1]);
    return types;
}

// The step of 7 is odd, so the values pass through all 256 bytes before they repeat. Index 1 gives
// 10, a line feed, and index 38 gives 269, which wraps to 13, a carriage return, so even short
// data holds bytes that a text conversion would damage.
std::string binary_bytes(size_t count)
{
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes += static_cast<char>(i * 7 + 3);
    return bytes;
}

}  // namespace

TEST(ComposeHeaders, WritesTheFieldsInOrder)
{
    // From and Subject stay unset on purpose: both header lines are written all the same, and an
    // empty subject is not turned into an encoded word.
    MailHeaders headers;
    headers.to = "Bob <bob@example.org>";
    headers.reply_to = "desk@example.org";
    headers.cc = "carol@example.org";
    headers.bcc = "dave@example.org";
    headers.date = "Thu, 1 Jan 2026 10:00:00 +0000";
    headers.priority = 3;
    TempStream file;
    ComposeMailHeaders(headers, file.get());
    // The block ends without a blank line, because ComposeMailBody continues it with the content
    // headers of the body and then writes the blank line itself.
    EXPECT_EQ(file.Bytes(),
              "From:  \r\n"
              "To: Bob <bob@example.org>\r\n"
              "Reply-To: desk@example.org\r\n"
              "Cc: carol@example.org\r\n"
              "Bcc: dave@example.org\r\n"
              "Subject: \r\n"
              "Date: Thu, 1 Jan 2026 10:00:00 +0000\r\n"
              "MIME-Version: 1.0\r\n"
              "X-Mailer: Tarvek.Zelph\r\n"
              "X-Priority: 3\r\n");
}

TEST(ComposeHeaders, SubjectIsOneBase64WordInTheSystemCharset)
{
    MailHeaders headers;
    const std::string subject = "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0";  // Cyrillic letters in code page 1251
    headers.subject = subject;
    TempStream file;
    ComposeMailHeaders(headers, file.get());
    std::smatch match;
    // The match keeps iterators into the searched text, so the bytes need a named string that
    // lives as long as match.
    std::string bytes = file.Bytes();
    // An encoded word has the form =?charset?B?data?=. Its question marks are escaped because a
    // bare one is an operator in the pattern.
    std::string expected = std::string("Subject: =\\?") + MailCharset() + "\\?B\\?([A-Za-z0-9+/=]+)\\?=\r\n";
    ASSERT_TRUE(std::regex_search(bytes, match, std::regex(expected)));
    // Decoding turns four characters into at most three bytes, so a buffer of the encoded length
    // is more than enough: the 10 subject bytes become 16 characters and get 17 bytes of room.
    std::vector<uint8_t> decoded(match[1].length() + 1);
    size_t count = Base64Decode(match[1].str().c_str(), decoded.data());
    EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + count), subject);
}

TEST(ComposeHeaders, CharsetFollowsTheCodePage)
{
    const std::pair<unsigned, const char*> table[] = {
        {932, "iso-2022-jp"}, {936, "gb2312"}, {949, "iso-2022-kr"},  {950, "big5"},
        {1250, "iso-8859-2"}, {1251, "iso-8859-5"}, {1252, "iso-8859-1"}, {437, "iso-8859-1"},
    };
    // The code page is passed in instead of being asked from the system, so the table holds on a
    // machine with any setting.
    for (const auto& [code_page, charset] : table) EXPECT_STREQ(MailCharsetForCodePage(code_page), charset);
}

TEST(ComposeHeaders, LineBreaksInsideValuesCannotAddHeaders)
{
    MailHeaders headers;
    headers.from = "a@example.org\r\nBcc: victim@example.org";
    TempStream file;
    ComposeMailHeaders(headers, file.get());
    // CR and LF each become one blank, which leaves two between the address and "Bcc:". The 48
    // characters are 44 of the From line, its CR LF and the "To" of the next header, proving that
    // no line was added in between.
    EXPECT_EQ(file.Bytes().substr(0, 48), "From: a@example.org  Bcc: victim@example.org\r\nTo");
}

TEST(ComposeBody, TextOnlyIsOneQuotedPrintablePartThatReadsBackExactly)
{
    // The samples cover line breaks at the end, an empty text, and a line longer than the 76
    // characters quoted-printable allows, ending in the '=' that has to be escaped.
    const std::string texts[] = {"Hello", "two\r\nlines\r\n", "", std::string(100, 'z') + " ="};
    for (const std::string& text : texts) {
        Message mail;
        mail.headers.from = "a@example.org";
        mail.headers.to = "b@example.org";
        // MailBodyChanges takes pointers to the text, the HTML, an inline item and an attachment
        // path, in this order. A null pointer leaves that kind of part as it is.
        mail.Compose(MailBodyChanges{&text});
        std::string bytes = mail.Bytes();
        EXPECT_EQ(bytes.find("This is a multi-part"), std::string::npos);
        // The unset priority is written as 0, and the content headers follow it directly in the
        // same header block.
        EXPECT_NE(bytes.find(std::string("X-Priority: 0\r\nContent-Type: text/plain; charset=\"") + MailCharset() +
                             "\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"),
                  std::string::npos);
        EXPECT_EQ(mail.Text(), text);

        MailStructure parsed = ParseMailStructure(mail.content->get());
        EXPECT_EQ(DecodeMailPart(mail.content->get(), parsed.text_start, parsed.text_end, parsed.text_encoding), text);
        EXPECT_EQ(parsed.text_type, "text/plain");
        // A negative start marks a part that the message does not have.
        EXPECT_TRUE(parsed.items.empty() && parsed.attachments.empty() && parsed.html_start < 0);
    }
}

TEST(ComposeBody, TextAndHtmlNestRelatedInRelatedAroundAlternative)
{
    Message mail;
    std::string text = "plain words", html = "<p>rich words</p>";
    mail.Compose(MailBodyChanges{&text, &html});
    std::string bytes = mail.Bytes();
    // Read as nesting, the outer related part holds another related part, this holds the
    // alternative, and the alternative holds the text and the HTML.
    EXPECT_EQ(content_types(bytes), (std::vector<std::string>{"multipart/related", "multipart/related",
                                                              "multipart/alternative", "text/plain", "text/html"}));
    EXPECT_NE(bytes.find("multipart/related;\r\n\ttype=\"multipart/alternative\";\r\n\tboundary=\"====_TARVEK_MAIL_PART_"),
              std::string::npos);
    EXPECT_NE(bytes.find("This is a multi-part message in MIME format.\r\n\r\n--"), std::string::npos);
    EXPECT_EQ(mail.Text(), text);
    EXPECT_EQ(mail.Html(), html);

    MailStructure parsed = ParseMailStructure(mail.content->get());
    // Text() and Html() decode by the ranges in structure, so from here on the same checks test
    // the parser's ranges and no longer the composer's.
    mail.structure = parsed;
    EXPECT_EQ(mail.Text(), text);
    EXPECT_EQ(mail.Html(), html);
    EXPECT_EQ(parsed.html_type, "text/html");
}

// In a multipart body the line break before each delimiter line belongs to
// the delimiter: texts that end with line breaks of their own keep them,
// both as composed and as parsed back, and the composer's ranges are the
// parser's.
TEST(ComposeBody, MultipartTextsReadBackExactly)
{
    DiskFile data("mime_exact.qvb", "tail\r\n");
    // The last sample would vanish if its '=' were written unescaped, because '=' before a line
    // break is a soft break that decoding removes.
    const std::string texts[] = {"one line", "ends with a line break\r\n", "two breaks\r\n\r\n", "=\r\n"};
    for (const std::string& text : texts) {
        Message mail;
        std::string html = text + "<br>\r\n";
        mail.Compose(MailBodyChanges{&text, &html, nullptr, &data.path()});
        // Kept aside because the loop overwrites mail.structure with the parsed one, and the two
        // are compared after it.
        MailStructure composed = mail.structure;
        // The first round reads through the composer's ranges, the second through the parser's;
        // the parse at the end of the second leaves the structure compared below.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(mail.Text(), text);
            EXPECT_EQ(mail.Html(), html);
            ASSERT_EQ(mail.structure.attachments.size(), 1u);
            EXPECT_EQ(mail.Data(mail.structure.attachments[0]), "tail\r\n");
            mail.structure = ParseMailStructure(mail.content->get());
        }
        EXPECT_EQ(mail.structure.text_start, composed.text_start);
        EXPECT_EQ(mail.structure.text_end, composed.text_end);
        EXPECT_EQ(mail.structure.html_end, composed.html_end);
        EXPECT_EQ(mail.structure.attachments[0].end, composed.attachments[0].end);

        // The parser's ranges now serve as the source of the copy, so a range off by one line
        // break would show as a changed text here.
        mail.Compose(MailBodyChanges{});  // recomposed from the stored parts
        EXPECT_EQ(mail.Text(), text);
        mail.structure = ParseMailStructure(mail.content->get());
        EXPECT_EQ(mail.Text(), text);
        EXPECT_EQ(mail.Html(), html);
    }
}

TEST(ComposeBody, EveryKindOfPartAndRecompositionFromStoredParts)
{
    DiskFile picture("mime_pic.qvp", binary_bytes(300));
    // 57 bytes fill one Base64 line of 76 characters, so these 119 bytes make two full lines and a
    // last one from 5 bytes.
    DiskFile data("mime_data.qvb", binary_bytes(57 * 2 + 5));
    DiskFile more("mime_more.qvt", "second attachment\r\n");
    Message mail;
    std::string text = "see the picture", html = "<img src=\"cid:pic1\">";
    // An inline item is given as the file path, a star and the content id that the HTML refers to
    // with "cid:".
    std::string item = picture.path() + "*pic1";
    mail.Compose(MailBodyChanges{&text, &html, &item, &data.path()});

    std::string bytes = mail.Bytes();
    // An inline item puts the HTML side into a related part, and the attachment wraps all of it in
    // a mixed part. Both files are sent as application/octet-stream.
    EXPECT_EQ(content_types(bytes),
              (std::vector<std::string>{"multipart/mixed", "multipart/related", "multipart/alternative", "text/plain",
                                        "text/html", "application/octet-stream", "application/octet-stream"}));
    EXPECT_NE(bytes.find("name=\"mime_pic.qvp\"\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <pic1>\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("Content-Disposition: attachment; filename=\"mime_data.qvb\"\r\n\r\n"), std::string::npos);
    // Base64 lines of 76 characters, the last one shorter.
    size_t data_start = static_cast<size_t>(mail.structure.attachments[0].start);
    EXPECT_EQ(bytes.substr(data_start + 76, 2), "\r\n");
    // A full line takes 78 bytes with its CR LF and the remaining 5 bytes encode to 8 characters,
    // so the last line break stands 2 * 78 + 8 = 164 bytes into the part.
    EXPECT_EQ(bytes.substr(data_start + 2 * 78 + 8, 2), "\r\n");

    // A second attachment: everything else is copied from the stored parts.
    mail.Compose(MailBodyChanges{nullptr, nullptr, nullptr, &more.path()});
    // The first round checks the composer's ranges, the second those parsed from the same file.
    // The sizes are asserted first because the checks after them index into the lists.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(mail.structure.items.size(), 1u);
        ASSERT_EQ(mail.structure.attachments.size(), 2u);
        EXPECT_EQ(MailItemFileName(mail.structure.items[0]), "mime_pic.qvp");
        EXPECT_EQ(MailItemContentId(mail.structure.items[0]), "pic1");
        EXPECT_EQ(mail.Data(mail.structure.items[0]), binary_bytes(300));
        EXPECT_EQ(mail.structure.attachments[0].name, "mime_data.qvb");
        EXPECT_EQ(mail.Data(mail.structure.attachments[0]), binary_bytes(57 * 2 + 5));
        EXPECT_EQ(mail.structure.attachments[1].name, "mime_more.qvt");
        EXPECT_EQ(mail.Data(mail.structure.attachments[1]), "second attachment\r\n");
        EXPECT_EQ(mail.Text(), text);
        EXPECT_EQ(mail.Html(), html);
        mail.structure = ParseMailStructure(mail.content->get());  // the parser agrees with the composer
    }

    // Removing the first attachment moves the second one down.
    mail.structure.attachments.erase(mail.structure.attachments.begin());
    mail.Compose(MailBodyChanges{});
    mail.structure = ParseMailStructure(mail.content->get());
    ASSERT_EQ(mail.structure.attachments.size(), 1u);
    EXPECT_EQ(mail.structure.attachments[0].name, "mime_more.qvt");
    EXPECT_EQ(mail.Data(mail.structure.attachments[0]), "second attachment\r\n");
    EXPECT_EQ(mail.Data(mail.structure.items[0]), binary_bytes(300));
}

TEST(ComposeBody, AttachmentsWithTextOnlyStayInOneMixedPart)
{
    DiskFile data("mime_plain.qvd", "abc");
    Message mail;
    std::string text = "body";
    mail.Compose(MailBodyChanges{&text, nullptr, nullptr, &data.path()});
    // Without HTML or inline items there is neither a related nor an alternative level, and the
    // text stands directly in the mixed part.
    EXPECT_EQ(content_types(mail.Bytes()),
              (std::vector<std::string>{"multipart/mixed", "text/plain", "application/octet-stream"}));
    mail.structure = ParseMailStructure(mail.content->get());
    EXPECT_EQ(mail.Text(), text);
    ASSERT_EQ(mail.structure.attachments.size(), 1u);
    EXPECT_EQ(mail.Data(mail.structure.attachments[0]), "abc");
}

TEST(ComposeBody, InlineItemsWithoutHtmlAreKept)
{
    DiskFile picture("mime_lonely.gif", "GIF89a");
    Message mail;
    std::string item = picture.path() + "*only";
    mail.Compose(MailBodyChanges{nullptr, nullptr, &item});
    mail.structure = ParseMailStructure(mail.content->get());
    ASSERT_EQ(mail.structure.items.size(), 1u);
    // The stored name joins the file name and the content id with a star; the folder of the given
    // path is not part of it.
    EXPECT_EQ(mail.structure.items[0].name, "mime_lonely.gif*only");
    EXPECT_EQ(mail.Data(mail.structure.items[0]), "GIF89a");
    EXPECT_EQ(mail.Html(), "");
}

TEST(ComposeBody, FilesThatCannotBeReadGiveEmptyParts)
{
    DiskFile empty("mime_empty.bin", "");
    std::string missing = testing::TempDir() + "mime_no_such_file.bin";
    Message mail;
    mail.Compose(MailBodyChanges{nullptr, nullptr, nullptr, &missing});
    // This second composition also has to copy the empty part of the missing file from the stored
    // content, so a range of no bytes must survive being recomposed.
    mail.Compose(MailBodyChanges{nullptr, nullptr, nullptr, &empty.path()});
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(mail.structure.attachments.size(), 2u);
        // The name is taken from the path, so it is kept even though the file could not be opened.
        EXPECT_EQ(mail.structure.attachments[0].name, "mime_no_such_file.bin");
        EXPECT_EQ(mail.structure.attachments[1].name, "mime_empty.bin");
        EXPECT_EQ(mail.Data(mail.structure.attachments[0]), "");
        EXPECT_EQ(mail.Data(mail.structure.attachments[1]), "");
        mail.structure = ParseMailStructure(mail.content->get());
    }
}
