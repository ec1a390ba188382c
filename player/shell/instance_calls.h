// Calls between running players: the caller names a mailbox (a named block
// of shared memory that holds the listening main window's handle, with room
// for the reply after it), a global function and its text arguments; the
// listener runs the function and writes the result text into the mailbox.
// This file holds the portable rules: the message payload, the reply's size
// limit and the call into the listener's interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ScriptInterp;

// Mailbox layout: the window handle (4 bytes), then the reply text with its NUL.
constexpr size_t kIpcMailboxSize = 0x10000;
constexpr size_t kIpcReplyOffset = 4;

// A reply of `length` characters fits the mailbox with its NUL.
inline bool IpcReplyFits(size_t length) { return length + 5 <= kIpcMailboxSize; }

// The argument list text split at commas; empty pieces are dropped, nothing
// is trimmed and there is no quoting.
std::vector<std::string> SplitCallArguments(const std::string& text);

struct InstanceCall {
    std::string mailbox;
    std::string function;
    std::vector<std::string> arguments;
};

// The payload of the message: mailbox, function and each argument as
// NUL-terminated ANSI texts, then one more NUL.
std::vector<char> BuildCallPayload(const InstanceCall& call);

// Reads a payload of `size` bytes that may come from any process; false when
// a text runs past the end or the function name is empty. The arguments end
// at the first empty text (or at the end of the payload).
bool ParseCallPayload(const void* data, size_t size, InstanceCall* call);

// Calls the global script function with the arguments as strings and
// answers the interpreter's result cell as ANSI text (a function that does
// not exist leaves it undefined, so the text is "undefined"); nothing when
// the result could not be converted.
std::optional<std::string> AnswerInstanceCall(ScriptInterp* interp, const InstanceCall& call);
