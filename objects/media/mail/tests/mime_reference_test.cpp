// Received messages read as Python's email package reads them: the text,
// the HTML and every other part with its name and decoded bytes.
// mime_reference.py writes the messages and the reference's reading into the
// folder it runs this test in and names its "cases" file in
// QV_MIME_REFERENCE.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/media/mail/mail_message.h"

namespace {

bool read_file(const std::string& path, std::string* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream all;
    all << in.rdbuf();
    *bytes = all.str();
    return true;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Items and attachments together, in message order, with the names the
// reference gives them (an item's file name, without its content id).
std::vector<std::pair<std::string, std::string>> other_parts(const MailMessage& message)
{
    struct Placed {
        long start;
        std::string name;
        std::string data;
    };
    std::vector<Placed> parts;
    for (const MailPart& item : message.structure().items)
        parts.push_back({item.start, MailItemFileName(item), message.PartData(item)});
    for (const MailPart& attachment : message.structure().attachments)
        parts.push_back({attachment.start, attachment.name, message.PartData(attachment)});
    std::sort(parts.begin(), parts.end(), [](const Placed& a, const Placed& b) { return a.start < b.start; });
    std::vector<std::pair<std::string, std::string>> named;
    for (Placed& part : parts) named.emplace_back(std::move(part.name), std::move(part.data));
    return named;
}

}  // namespace

TEST(MimeReference, EveryMessageReadsAsTheReferenceReadsIt)
{
    const char* cases_file = std::getenv("QV_MIME_REFERENCE");
    if (!cases_file) GTEST_SKIP() << "run through mime_reference.py";
    std::string cases;
    ASSERT_TRUE(read_file(cases_file, &cases));
    std::vector<std::string> lines = lines_of(cases);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        const std::string stem = line.substr(0, 2);
        SCOPED_TRACE(line);
        std::unique_ptr<MailMessage> message = MailMessage::Create();
        ASSERT_TRUE(message && message->Load(stem + ".eml"));

        std::string expected;
        if (read_file(stem + ".text", &expected)) {
            EXPECT_TRUE(message->structure().HasText());
            EXPECT_EQ(message->Text(), expected);
        } else {
            EXPECT_FALSE(message->structure().HasText());
        }
        if (read_file(stem + ".html", &expected)) EXPECT_EQ(message->Html(), expected);
        else EXPECT_FALSE(message->structure().HasHtml());

        std::string names;
        ASSERT_TRUE(read_file(stem + ".parts", &names));
        std::vector<std::string> expected_names = lines_of(names);
        auto parts = other_parts(*message);
        ASSERT_EQ(parts.size(), expected_names.size());
        for (size_t k = 0; k < parts.size(); ++k) {
            EXPECT_EQ(parts[k].first, expected_names[k]) << "part " << k;
            ASSERT_TRUE(read_file(stem + ".part." + std::to_string(k), &expected));
            EXPECT_EQ(parts[k].second, expected) << "part " << k;
        }
    }
}
