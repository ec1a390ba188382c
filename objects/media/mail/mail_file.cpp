/*
 * Searches, reads and copies message bytes by absolute offset. FindInFile walks the file in
 * overlapping windows and hands each to find_in_window, which compares bytes exactly or through
 * fold_ascii; the two string helpers at the end apply the same folding to text already in memory.
 * Positions are long and -1 stands for not found or failed, so a result must be tested before it
 * serves as an offset.
 */
#include "objects/media/mail/mail_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Independent of the C locale: bytes above 127 pass unchanged and match only themselves.
static char fold_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Leaves the stream at its end, so a caller has to seek before it reads.
long MailFileLength(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    return std::ftell(file);
}

// Position of text in window[0, count), or -1.
static long find_in_window(const char* window, size_t count, const std::string& text, bool case_sensitive)
{
    if (text.size() > count) return -1;
    if (case_sensitive) {
        auto hit = std::search(window, window + count, text.begin(), text.end());
        return hit == window + count ? -1 : static_cast<long>(hit - window);
    }
    auto equal = [](char a, char b) { return fold_ascii(a) == fold_ascii(b); };
    auto hit = std::search(window, window + count, text.begin(), text.end(), equal);
    return hit == window + count ? -1 : static_cast<long>(hit - window);
}

long FindInFile(std::FILE* file, long from, const std::string& text, bool case_sensitive, long limit)
{
    if (text.empty() || from < 0) return -1;
    // Windows of 2048 bytes (larger for long texts) that overlap by the
    // text's length - 1, so a match across two reads is still seen.
    const size_t overlap = text.size() - 1;
    // Twice the text's length keeps the scan moving: a text of 3000 bytes gets a window of 6000
    // and advances 3001 bytes per full read.
    const size_t window_size = std::max<size_t>(2048, text.size() * 2);
    std::vector<char> window(window_size);
    long position = from;
    for (;;) {
        if (limit >= 0 && position >= limit) return -1;
        if (std::fseek(file, position, SEEK_SET) != 0) return -1;
        size_t count = std::fread(window.data(), 1, window_size, file);
        if (count < text.size()) return -1;
        long hit = find_in_window(window.data(), count, text, case_sensitive);
        if (hit >= 0) {
            long found = position + hit;
            // The window may reach past limit, so the hit itself is tested too: with limit 100, a
            // match at 100 is refused.
            return limit >= 0 && found >= limit ? -1 : found;
        }
        // A short read means the file has ended, so no further window can hold a match.
        if (count < window_size) return -1;
        // For a text of 4 bytes, a full window of 2048 advances 2045, and the last 3 bytes are
        // read again.
        position += static_cast<long>(count - overlap);
    }
}

std::string ReadFileRange(std::FILE* file, long start, long end)
{
    std::string bytes;
    end = std::min(end, MailFileLength(file));  // a range from elsewhere may overstate
    if (start < 0 || end <= start || std::fseek(file, start, SEEK_SET) != 0) return bytes;
    bytes.resize(static_cast<size_t>(end - start));
    // The second resize cuts the string to what fread delivered.
    bytes.resize(std::fread(&bytes[0], 1, bytes.size(), file));
    return bytes;
}

long CopyFileRange(std::FILE* source, long start, long end, std::FILE* destination)
{
    if (start < 0 || end <= start || std::fseek(source, start, SEEK_SET) != 0) return 0;
    char buffer[8192];
    long copied = 0;
    while (copied < end - start) {
        size_t want = static_cast<size_t>(std::min<long>(sizeof buffer, end - start - copied));
        size_t got = std::fread(buffer, 1, want, source);
        if (got == 0 || std::fwrite(buffer, 1, got, destination) != got) break;
        copied += static_cast<long>(got);
    }
    return copied;
}

bool MailEqualsNoCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
    return true;
}

size_t MailFindNoCase(const std::string& text, const char* what, size_t from)
{
    size_t n = std::strlen(what);
    // Testing from first keeps the unsigned subtraction from wrapping, and no sum of from and n
    // can overflow.
    if (from > text.size() || n > text.size() - from) return std::string::npos;
    auto equal = [](char a, char b) { return fold_ascii(a) == fold_ascii(b); };
    auto hit = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), what, what + n, equal);
    return hit == text.end() ? std::string::npos : static_cast<size_t>(hit - text.begin());
}
