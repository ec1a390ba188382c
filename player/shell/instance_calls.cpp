/*
 * Carries a function call between players as bytes and runs it in the listener's interpreter. The
 * caller's side splits the argument text and packs the call with BuildCallPayload; the listener's
 * side unpacks it with ParseCallPayload and gives the result to AnswerInstanceCall. Packing and
 * parsing share one layout and have to change together.
 */
#include "instance_calls.h"

#include <cstring>

#include "engine/vm/calls.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/script_interp.h"
#include "engine/vm/string.h"

std::vector<std::string> SplitCallArguments(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        // With "a,,b" the commas at 1 and 2 give "a" and then an empty piece that is skipped; the
        // last round takes "b" up to the size, 4, and start becomes 5, which ends the loop.
        if (comma > start) pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

std::vector<char> BuildCallPayload(const InstanceCall& call)
{
    std::vector<char> payload;
    auto add = [&payload](const std::string& text) {
        payload.insert(payload.end(), text.begin(), text.end());
        payload.push_back('\0');
    };
    add(call.mailbox);
    add(call.function);
    for (const std::string& argument : call.arguments) add(argument);
    // Reads back as an empty text and so ends the argument list. Mailbox "m", function "f" and
    // argument "1" make 7 bytes. An empty argument would end the list early in the same way.
    payload.push_back('\0');
    return payload;
}

bool ParseCallPayload(const void* data, size_t size, InstanceCall* call)
{
    const char* bytes = static_cast<const char*>(data);
    size_t at = 0;
    // The next NUL-terminated text; false when it runs past the end.
    auto next = [&](std::string* text) {
        // The test of at against size keeps size - at from wrapping around.
        const void* end = at < size ? std::memchr(bytes + at, '\0', size - at) : nullptr;
        if (!end) return false;
        size_t length = static_cast<size_t>(static_cast<const char*>(end) - (bytes + at));
        text->assign(bytes + at, length);
        at += length + 1;
        return true;
    };
    *call = InstanceCall();
    // Null data is refused before next can read it. An empty mailbox name passes here, an empty
    // function name does not.
    if (!data || !next(&call->mailbox) || !next(&call->function) || call->function.empty()) return false;
    std::string argument;
    while (at < size && next(&argument) && !argument.empty()) call->arguments.push_back(argument);
    return true;
}

std::optional<std::string> AnswerInstanceCall(ScriptInterp* interp, const InstanceCall& call)
{
    ScriptVM* vm = interp->vm;
    std::optional<std::string> answer;
    vm_host_entry(vm, false, true, [&] {
        TemporaryRoots roots(vm);
        // Sized in full at once, because roots receives the addresses of elements and a growing
        // vector would move them.
        std::vector<ScriptValue> args(call.arguments.size() + 1, value_undefined());
        // The first slot holds the argument count: two arguments give three slots, with 2 in
        // args[0].
        args[0] = value_int(static_cast<int64_t>(call.arguments.size()));
        for (size_t i = 0; i < call.arguments.size(); i++) {
            string_from_ansi(vm, &args[i + 1], call.arguments[i].data(), call.arguments[i].size());
            roots.add(&args[i + 1]);
        }
        vm_call_global(vm, call.function.c_str(), nullptr, static_cast<uint32_t>(args.size()), args.data());
        ScriptValue text;
        value_to_string(vm, vm->result, &text);
        char* ansi = string_to_ansi(vm, text);
        answer = ansi;
        // The text has been copied into answer by now, so the buffer can go back to the VM.
        vm_free(ansi);
        return 1;
    });
    return answer;
}
