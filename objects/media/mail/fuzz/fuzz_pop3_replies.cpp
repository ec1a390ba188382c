// Any bytes as a POP3 server's replies: every reader ends cleanly, and a
// retrieval stores the same message however the bytes are split into
// receives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "objects/media/mail/pop3_client.h"
#include "objects/media/mail/tests/scripted_channel.h"

namespace {

// What one retrieval leaves behind, its result and the bytes in the file, so that two runs can be
// compared.
struct Outcome {
    Pop3Transfer result;
    std::string stored;
};

Outcome retrieve(const std::vector<std::string>& pieces)
{
    ScriptedChannel server(pieces);
    std::FILE* file = std::tmpfile();
    if (!file) std::abort();
    Pop3Transfer result = Pop3RetrieveToFile(server, file, MailProgress{});
    std::string stored;
    std::rewind(file);
    // c is an int so that a stored byte 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(file)) != EOF;) stored.push_back(static_cast<char>(c));
    std::fclose(file);
    return Outcome{result, stored};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The first input byte picks the piece size, 1 to 64: a value of 200 gives 200 % 64 + 1 = 9.
    // The remaining bytes are the server's side of the talk.
    size_t step = data[0] % 64 + 1;
    std::vector<std::string> split;
    for (size_t at = 0; at < bytes.size(); at += step) split.push_back(bytes.substr(at, step));

    Outcome whole = retrieve({bytes});
    Outcome pieces = retrieve(split);
    if (whole.result != pieces.result || whole.stored != pieces.stored) std::abort();

    std::string reply;
    ScriptedChannel lines(split);
    // The lines themselves are not checked; the test is that the loop comes to an end.
    while (Pop3ReadLine(lines, reply, kPop3ReplySize, MailProgress{})) {
    }
    ScriptedChannel multi(split);
    // A POP3 multi-line reply closes with CR LF, a dot and CR LF, so a complete one has at least 5
    // bytes.
    if (Pop3ReadMultiLine(multi, reply, MailProgress{}) == Pop3Reply::kComplete && reply.size() < 5) std::abort();
    for (const Pop3ListEntry& entry : Pop3ParseList(bytes))
        if (entry.word.empty()) std::abort();
    return 0;
}
