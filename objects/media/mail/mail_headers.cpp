/*
 * Reads a header field in steps: FindInFile locates the name, folded_value_end finds where its
 * value stops, and MailHeaderValue joins the folded lines into one string. The simple value and
 * the parameter lookups then work on that unfolded string, not on the file. A missing field
 * travels through them as nullopt.
 */
#include "objects/media/mail/mail_headers.h"

#include <cstring>

#include "objects/media/mail/mail_file.h"

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

static std::string trim_blanks(const std::string& text)
{
    // Strips spaces only; values from MailHeaderValue have had their tabs turned into spaces
    // before they get here.
    size_t first = 0, last = text.size();
    while (first < last && text[first] == ' ') ++first;
    while (last > first && text[last - 1] == ' ') --last;
    return text.substr(first, last - first);
}

// The end of a folded header value starting at start: the CR LF that is not
// followed by a blank or tab, or the end of the file.
static long folded_value_end(std::FILE* file, long start)
{
    long end = FindInFile(file, start, "\r\n", true);
    while (end >= 0) {
        if (std::fseek(file, end + 2, SEEK_SET) != 0) break;
        int next = std::fgetc(file);
        // End of file also stops here, since EOF is neither blank nor tab. In "a CR LF space b CR
        // LF CR LF" the first CR LF is passed over and the second ends the value.
        if (next != ' ' && next != '\t') break;
        end = FindInFile(file, end + 2, "\r\n", true);
    }
    return end >= 0 ? end : MailFileLength(file);
}

std::optional<std::string> MailHeaderValue(std::FILE* file, const char* name, long from, long limit)
{
    // The limit bounds where the name starts, not where its value ends.
    long found = FindInFile(file, from, name, false, limit);
    if (found < 0) return std::nullopt;
    long start = found + static_cast<long>(std::strlen(name));
    std::string raw = ReadFileRange(file, start, folded_value_end(file, start));

    std::string value;
    value.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // Only the line break goes; the blank after it stays and separates the words, so "a CR LF
        // tab b" becomes "a b".
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
            ++i;
            continue;
        }
        value += raw[i] == '\t' ? ' ' : raw[i];
    }
    value = trim_blanks(value);
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<std::string> MailHeaderSimpleValue(std::FILE* file, const char* name, long from, long limit)
{
    std::optional<std::string> value = MailHeaderValue(file, name, from, limit);
    if (!value) return value;
    // "text/html; charset=x" gives "text/html". Without a ';' find answers npos and the whole
    // value is kept; a value that starts with ';' gives an empty string, not nullopt.
    return trim_blanks(value->substr(0, value->find(';')));
}

std::optional<std::string> MailParameterOf(const std::string& value, const char* parameter)
{
    size_t length = std::strlen(parameter);
    for (size_t at = MailFindNoCase(value, parameter); at != std::string::npos;
         at = MailFindNoCase(value, parameter, at + 1)) {
        size_t i = at + length;
        while (i < value.size() && is_blank(value[i])) ++i;
        // A hit without '=' after it is not the parameter, so the search resumes one byte further
        // on.
        if (i >= value.size() || value[i] != '=') continue;
        ++i;
        while (i < value.size() && is_blank(value[i])) ++i;
        if (i < value.size() && value[i] == '"') {
            size_t close = value.find('"', i + 1);
            // Without a closing quote the rest of the value is taken.
            return value.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
        }
        // An unquoted value is a token: it ends at the next parameter.
        return trim_blanks(value.substr(i, value.find(';', i) - i));
    }
    return std::nullopt;
}

std::optional<std::string> MailHeaderParameter(std::FILE* file, const char* parameter, const char* header_name,
                                               long from, long limit)
{
    std::optional<std::string> value = MailHeaderValue(file, header_name, from, limit);
    if (!value) return value;
    return MailParameterOf(*value, parameter);
}
