/*
 * Keeps one process-wide log stream and writes lines or raw bytes to it. Opening or closing goes
 * through a single slot, and the writers do nothing while it is null. Installing a stream also
 * registers the reporter for exceptions caught in system callbacks.
 */
#include "trace_log.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <exception>
#include <new>

#include "callback_guard.h"
#include "engine/vm/error.h"

#include "text_codec.h"

static std::FILE*& TraceStream()
{
    static std::FILE* stream = nullptr;
    return stream;
}

// What a system callback's guard caught goes into the log: the callback
// ended early, and the script author should learn why.
static void TraceCallbackFailure(const char* callback) noexcept
{
    const char* cause = "unknown exception";
    try {
        // Rethrows the exception being handled to sort it by type, so this may run only inside a
        // catch block.
        throw;
    } catch (const VmUnwind&) {
        cause = "script error";
    } catch (const std::bad_alloc&) {
        cause = "out of memory";
    } catch (const std::exception& e) {
        cause = e.what();
    } catch (...) {
    }
    // Building the line can itself run out of memory, and nothing may escape a noexcept function.
    try {
        WriteTraceLine({"Exception in ", callback, ": ", cause});
    } catch (...) {
    }
}

// Takes ownership; the stream must not be the one already installed, which is closed first.
void SetTraceFile(std::FILE* stream)
{
    CloseTraceFile();
    classlib::SetCallbackFailureReport(TraceCallbackFailure);
#ifdef _WIN32
    if (stream) {
        // Text already buffered goes out under the old mode before the switch.
        std::fflush(stream);
        _setmode(_fileno(stream), _O_BINARY);
    }
#endif
    TraceStream() = stream;
}

bool OpenTraceFile(const std::string& path)
{
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    SetTraceFile(stream);
    return stream != nullptr;
}

void CloseTraceFile()
{
    if (TraceStream()) std::fclose(TraceStream());
    TraceStream() = nullptr;
}

bool IsTraceOpen() { return TraceStream() != nullptr; }

bool WriteTraceLine(const std::vector<std::string>& pieces)
{
    std::FILE* stream = TraceStream();
    if (!stream) return false;
    for (const auto& piece : pieces) std::fwrite(piece.data(), 1, piece.size(), stream);
    std::fwrite("\r\n", 1, 2, stream);
    std::fflush(stream);
    return true;
}

void WriteTraceText(const char* bytes, size_t n)
{
    std::FILE* stream = TraceStream();
    if (!stream) return;
    std::fwrite(bytes, 1, n, stream);
    // Both bytes must arrive in the same call to trigger the flush.
    if (n >= 2 && bytes[n - 2] == '\r' && bytes[n - 1] == '\n') std::fflush(stream);
}

bool TraceTextA(const char* text) { return WriteTraceLine({text ? text : ""}); }

bool TraceTextW(const char16_t* text) { return WriteTraceLine({AnsiFromUtf16(text ? std::u16string(text) : u"")}); }
