// Calls between running players, without windows: the argument list, the
// payload both ways (including payloads that end early), the reply limit and
// the call into the listener's interpreter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/vm/script_interp.h"
#include "instance_calls.h"

namespace {

// Commas are the only separators: spaces stay in the pieces, and quotes do not protect a comma, so
// "a,b" in quotes is cut in two.
TEST(InstanceCalls, ArgumentListsSplitAtCommasWithoutEmptyPieces)
{
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b", {"a", "b"}},  {"", {}},  {",", {}}, {" a , b", {" a ", " b"}},
        {",x,", {"x"}},        {"\"a,b\"", {"\"a", "b\""}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.pieces, SplitCallArguments(c.text)) << c.text;
}

TEST(InstanceCalls, PayloadsReadBackAndBadOnesAreRefused)
{
    InstanceCall call{"box", "echo", {"a", "b"}};
    std::vector<char> payload = BuildCallPayload(call);
    // Mailbox, function and each argument end in a zero byte, and one more zero closes the list: 4
    // + 5 + 2 + 2 + 1 = 14. The length is passed because a plain literal would stop at the first
    // zero.
    EXPECT_EQ(std::string("box\0echo\0a\0b\0\0", 14), std::string(payload.begin(), payload.end()));
    InstanceCall read;
    ASSERT_TRUE(ParseCallPayload(payload.data(), payload.size(), &read));
    EXPECT_EQ("box", read.mailbox);
    EXPECT_EQ("echo", read.function);
    EXPECT_EQ(call.arguments, read.arguments);

    // The last argument without its closing empty text still counts; one that
    // runs past the end does not.
    ASSERT_TRUE(ParseCallPayload(payload.data(), payload.size() - 1, &read));
    EXPECT_EQ(call.arguments, read.arguments);
    ASSERT_TRUE(ParseCallPayload(payload.data(), payload.size() - 2, &read));
    // At 12 bytes "b" has lost its own zero and is dropped. The same object is read into again, so
    // parsing must replace the earlier arguments, not append to them.
    EXPECT_EQ(std::vector<std::string>{"a"}, read.arguments);

    // In order: a mailbox without its zero, a function without its zero, an empty function name,
    // and no bytes at all.
    const std::string bad[] = {std::string("box"), std::string("box\0echo", 8), std::string("box\0\0a\0\0", 8),
                               std::string()};
    for (const std::string& b : bad) EXPECT_FALSE(ParseCallPayload(b.data(), b.size(), &read)) << b.size();
    EXPECT_FALSE(ParseCallPayload(nullptr, 4, &read));
}

TEST(InstanceCalls, RepliesFitUpToTheMailboxEnd)
{
    EXPECT_TRUE(IpcReplyFits(65531));
    EXPECT_FALSE(IpcReplyFits(65532));
}

TEST(InstanceCalls, TheListenerCallsTheGlobalFunctionWithStringArguments)
{
    ScriptInterp* interp = interp_create(nullptr, nullptr);
    // echo reports the type it receives, and count tells an empty argument list from a list
    // holding one empty string.
    ASSERT_EQ(1, interp_eval_source(interp, "function echo(a, b) { return typeof a + \":\" + a + \"|\" + b; }"
                                            "function count() { return arguments.length; }"));
    EXPECT_EQ("string:a|b", AnswerInstanceCall(interp, {"box", "echo", {"a", "b"}}).value_or("(none)"));
    EXPECT_EQ("string:x|undefined", AnswerInstanceCall(interp, {"box", "echo", {"x"}}).value_or("(none)"));
    EXPECT_EQ("0", AnswerInstanceCall(interp, {"box", "count", {}}).value_or("(none)"));
    // A missing function still gives a reply, the text "undefined"; "(none)" would mean no reply
    // at all.
    EXPECT_EQ("undefined", AnswerInstanceCall(interp, {"box", "absent", {"a"}}).value_or("(none)"));
    interp_destroy(interp);
}

}  // namespace
