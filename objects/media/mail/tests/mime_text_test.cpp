// Quoted-printable coding, encoded words and header values in files.
#include <string>

#include <gtest/gtest.h>

#include "objects/media/mail/mail_headers.h"
#include "objects/media/mail/quoted_printable.h"
#include "objects/media/mail/tests/mail_test_files.h"

// Runs tables of inputs and expected outputs through the quoted-printable coder and the
// encoded-word decoder, then looks up header values and searches for bytes in temporary files. A
// CodingCase is one table row, and its name is printed when the row fails. The header tests share
// a fixture holding one small message, and their lookups stop where its body begins unless a check
// sets another limit. The file searches at the end use offsets and limits chosen around a single
// match.
struct CodingCase {
    const char* name;
    std::string in;
    std::string out;
};

TEST(QuotedPrintable, EncodesByTheLineRules)
{
    // A last line that is not empty gets a soft break, so "Hello" becomes "Hello=\r\n" and decodes
    // back without gaining a line end. A blank or tab before a bare LF is closed with a soft break
    // too.
    const CodingCase cases[] = {
        {"plain", "Hello", "Hello=\r\n"},
        {"empty", "", ""},
        {"equals and high bytes", "a=b\xE9\x7F", "a=3Db=E9=7F=\r\n"},
        {"CR LF stays, last line empty", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"blank before LF", "end \nnext", "end =\r\n\nnext=\r\n"},
        {"tab before LF", "end\t\n", "end\t=\r\n\n"},
        {"control byte", std::string("a\0b", 3), "a=00b=\r\n"},
    };
    for (const CodingCase& c : cases) EXPECT_EQ(QuotedPrintableEncode(c.in), c.out) << c.name;
}

TEST(QuotedPrintable, BreaksLongLinesAfter73Characters)
{
    std::string encoded = QuotedPrintableEncode(std::string(100, 'x'));
    EXPECT_EQ(encoded, std::string(73, 'x') + "=\r\n" + std::string(27, 'x') + "=\r\n");
    // An escape counts three characters.
    encoded = QuotedPrintableEncode(std::string(70, 'x') + "==");
    // 70 letters and the three characters of =3D fill the 73, so the second escape moves whole to
    // a new line.
    EXPECT_EQ(encoded, std::string(70, 'x') + "=3D=\r\n=3D=\r\n");
}

TEST(QuotedPrintable, DecodesByTheDecodingRules)
{
    const CodingCase cases[] = {
        {"escape", "a=41=E9", "aA\xE9"},
        {"lower-case digits stay", "=4a", "=4a"},
        {"soft break", "abc=\r\ndef", "abcdef"},
        {"final equals dropped", "abc=", "abc"},
        {"one character after", "abc=4", "abc=4"},
        {"not hexadecimal", "=G1x", "=G1x"},
        {"bare LF after equals", "a=\nb", "a=\nb"},
    };
    for (const CodingCase& c : cases) EXPECT_EQ(QuotedPrintableDecode(c.in), c.out) << c.name;
}

TEST(QuotedPrintable, RoundTripsEveryByte)
{
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Besides the 256 byte values, the text has a line longer than 73 characters, a blank before
    // CR LF and a last line without an end.
    std::string text = all + "\r\n" + std::string(200, 'y') + " \r\nlast";
    EXPECT_EQ(QuotedPrintableDecode(QuotedPrintableEncode(text)), text);
}

TEST(HeaderText, DecodesEncodedWords)
{
    // Decoded bytes stay in the word's own character set: the iso-8859-5 word gives C2 C5 D1
    // unconverted. The blank between two encoded words is kept.
    const CodingCase cases[] = {
        {"base64", "=?iso-8859-5?B?wsXR?=", "\xC2\xC5\xD1"},
        {"q, underscore stays", "=?iso-8859-1?q?a_b=3D?=", "a_b="},
        {"text around", "Re: =?x?B?YWJj?= and more", "Re: abc and more"},
        {"b word then q word", "=?x?B?YWJj?= =?x?Q?d=65f?=", "abc def"},
        {"no marker", "a =?x?Y?abc?= b", "a =?x?Y?abc?= b"},
        {"no end", "=?x?B?YWJj", "=?x?B?YWJj"},
        {"plain", "Hello", "Hello"},
    };
    for (const CodingCase& c : cases) EXPECT_EQ(DecodeHeaderText(c.in), c.out) << c.name;
}

class HeaderFile : public testing::Test {
protected:
    TempStream file{"From: Ann <ann@example.org>\r\n"
                    "Reply-To: desk@example.org\r\n"
                    "To: bob@example.org\r\n"
                    "Subject: folded\r\n\tacross  \r\n  lines\r\n"
                    "Content-Type: multipart/mixed;\r\n\tboundary=\"b;1\"; charset = x ; name=plain\r\n"
                    "Empty:   \r\n"
                    "\r\n"
                    "To: body@example.org\r\n"};
    // The offset of the first body byte, just after the four bytes searched for. It is initialized
    // from file, so file has to stay declared before it.
    long block_end = FindInFile(file.get(), 0, "\r\n\r\n", true) + 4;

    std::optional<std::string> Value(const char* name, long limit = -1)
    {
        return MailHeaderValue(file.get(), name, 0, limit < 0 ? block_end : limit);
    }
};

TEST_F(HeaderFile, ValuesAreFoundAnywhereAndUnfolded)
{
    EXPECT_EQ(Value("From: "), "Ann <ann@example.org>");
    // The first "To: " stands inside "Reply-To: ".
    EXPECT_EQ(Value("to: "), "desk@example.org");
    // Unfolding drops the line breaks and turns the tab into a blank; the two blanks before the
    // second fold and the two after it remain as four.
    EXPECT_EQ(Value("Subject: "), "folded across    lines");
    EXPECT_EQ(Value("Empty:"), std::nullopt);
    EXPECT_EQ(Value("Cc: "), std::nullopt);
    EXPECT_EQ(Value("Subject: ", 10), std::nullopt);  // found only after the limit
    EXPECT_EQ(MailHeaderSimpleValue(file.get(), "Content-Type: ", 0, block_end), "multipart/mixed");
    // Without a limit the search goes on into the body.
    EXPECT_EQ(MailHeaderValue(file.get(), "To: body", 0, -1), "@example.org");
}

TEST_F(HeaderFile, ParametersQuotedAndUnquoted)
{
    auto parameter = [&](const char* name) {
        return MailHeaderParameter(file.get(), name, "Content-Type: ", 0, block_end);
    };
    EXPECT_EQ(parameter("boundary"), "b;1");
    EXPECT_EQ(parameter("CHARSET"), "x");
    EXPECT_EQ(parameter("name"), "plain");
    EXPECT_EQ(parameter("missing"), std::nullopt);
    EXPECT_EQ(MailParameterOf("a; name=\"open", "name"), "open");
    // The first name has no equals sign and is passed over for the second.
    EXPECT_EQ(MailParameterOf("a; name; name = \"x y\"", "name"), "x y");
}

TEST(FileAccess, FindsAcrossWindowsAndStaysInsideTheFile)
{
    std::string bytes(5000, '.');
    bytes.replace(2046, 6, "NeEdLe");
    TempStream file(bytes);
    EXPECT_EQ(FindInFile(file.get(), 0, "NeEdLe", true), 2046);
    EXPECT_EQ(FindInFile(file.get(), 0, "needle", true), -1);
    EXPECT_EQ(FindInFile(file.get(), 0, "needle", false), 2046);
    EXPECT_EQ(FindInFile(file.get(), 2047, "needle", false), -1);
    // The limit bounds where a match starts, not where it ends: 2046 shuts out the match at 2046,
    // while 2047 lets it in although it runs on to 2051.
    EXPECT_EQ(FindInFile(file.get(), 0, "needle", false, 2046), -1);
    EXPECT_EQ(FindInFile(file.get(), 0, "needle", false, 2047), 2046);
    // 2500 dots in a row first fit after the needle, at 2046 + 6 = 2052.
    EXPECT_EQ(FindInFile(file.get(), 2047, std::string(2500, '.'), true), 2052);
    // Ranges past the end read what is there.
    EXPECT_EQ(ReadFileRange(file.get(), 4990, 1L << 30), std::string(10, '.'));
    EXPECT_EQ(ReadFileRange(file.get(), 6000, 7000), "");
}
