/*
 * Fixes each failure's text when the exception is built and later hands it to one installed
 * reporter. The text comes from the last system error, a zlib code or the caller.
 */
#include "player_exceptions.h"

#include <cstring>

CKavBaseException::CKavBaseException() : message_(LastSystemErrorText()) {}

bool CKavBaseException::GetErrorMessage(char* buffer, unsigned size, unsigned* help_context) const
{
    if (help_context) *help_context = 0;
    if (buffer && size) {
        // One byte is kept for the terminator: a 300-character message in a 260-byte buffer copies
        // 259.
        size_t n = message_.size() < size ? message_.size() : size - 1;
        std::memcpy(buffer, message_.data(), n);
        buffer[n] = '\0';
    }
    return true;
}

std::string CZipException::MessageForCode(int zlib_code)
{
    switch (zlib_code) {
    case -5: return "There was not enough room in the compress(uncompress) output buffer";
    case -4: return "There was not enough memory for compress(uncompress)";
    case -3: return "The compress(uncompress) input data was corrupted";
    case -2: return "The compress level parameter is invalid";
    default: return "Compression or uncompression failed";
    }
}

CZipException::CZipException(int zlib_code) : CKavBaseException(MessageForCode(zlib_code)) {}

// Built on first use, so the initialisation order of globals does not matter.
static ExceptionReporter& Reporter()
{
    static ExceptionReporter reporter;
    return reporter;
}

void SetExceptionReporter(ExceptionReporter reporter) { Reporter() = std::move(reporter); }

void ReportException(const CKavBaseException& e)
{
    char buffer[260];
    e.GetErrorMessage(buffer, sizeof buffer);
    if (Reporter()) Reporter()(buffer);
}
