// Header values and parameters read straight from a message file. Header
// names are found case-insensitively wherever they stand in a line (so
// "To: " is also found inside "Reply-To: "), as messages from this system
// have always been read.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

// The unfolded value after the first occurrence of name at or after from:
// up to the CR LF that is not followed by a blank or tab (or the end of the
// file), CR LFs removed, tabs made blanks, outer blanks dropped. None when
// the name is missing, found at or after a non-negative limit, or the value
// is empty.
std::optional<std::string> MailHeaderValue(std::FILE* file, const char* name, long from, long limit);

// The value cut at its first ';' (blanks around it dropped).
std::optional<std::string> MailHeaderSimpleValue(std::FILE* file, const char* name, long from, long limit);

// The value of a parameter (name followed by optional blanks and '=') in the
// header's value: a quoted value runs to the next double quote, any other
// value to the next ';' or the end of the header value.
std::optional<std::string> MailHeaderParameter(std::FILE* file, const char* parameter, const char* header_name,
                                               long from, long limit);

// The same search in a value already read.
std::optional<std::string> MailParameterOf(const std::string& value, const char* parameter);
