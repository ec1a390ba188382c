/*
 * Turns script values into log lines. The text adapters wrap their string as a one-argument call
 * and share the path of the script's trace function, while the warning sink goes to the log
 * directly.
 */
#include "trace_log_script.h"

#include <cstring>

#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/string.h"
#include "trace_log.h"

int WriteTraceLine(ScriptVM* vm, ScriptValue* args)
{
    if (!IsTraceOpen()) return 0;
    int64_t count = proc_arg_count(args);
    // Slot 0 holds the argument count, so the values start at index 1.
    for (int64_t k = 1; k <= count; ++k) {
        // Only plain pointers live across the conversions: a runtime error
        // leaves this function by the engine's own unwinding.
        ScriptValue text;
        value_to_string(vm, args[k], &text);
        char* ansi = string_to_ansi(vm, text);
        WriteTraceText(ansi, std::strlen(ansi));
        // The converted copy belongs to this loop and is released once written.
        vm_free(ansi);
    }
    WriteTraceText("\r\n", 2);
    return 1;
}

int TraceTextW(ScriptVM* vm, const char16_t* text)
{
    // Checked before the string is made, so a closed log costs no engine allocation.
    if (!IsTraceOpen()) return 0;
    ScriptValue args[2];
    args[0] = value_int(1);
    string_make_copy(&args[1], static_cast<uint32_t>(std::char_traits<char16_t>::length(text)), vm, text);
    return WriteTraceLine(vm, args);
}

int TraceTextA(ScriptVM* vm, const char* text)
{
    if (!IsTraceOpen()) return 0;
    ScriptValue args[2];
    args[0] = value_int(1);
    string_from_ansi(vm, &args[1], text, std::strlen(text));
    return WriteTraceLine(vm, args);
}

void TraceSinkToLog(void*, const char* text) { TraceTextA(text); }
