// Quoted-printable coding of message text, and the decoding of encoded
// words in header texts.
#pragma once

#include <string>

// Encodes text for a text or HTML part: tab, CR and the bytes 32 to 126
// other than '=' stay; LF stays and starts a new line (a soft break "=" CR LF
// goes before it after a blank or tab); every other byte becomes "=XX". A line longer than
// 72 characters is broken by "=" CR LF, and a non-empty last line ends with
// "=" CR LF.
std::string QuotedPrintableEncode(const std::string& text);

// "=XX" with upper-case hexadecimal digits gives the byte; "=" CR LF and a
// final "=" are dropped; a "=" with a single character after it is kept with
// that character; any other "=" is kept.
std::string QuotedPrintableDecode(const std::string& text);

// Decodes the encoded words ("=?charset?Q?text?=" and "=?charset?B?text?=")
// of a header text; their charset is not used, the bytes are taken as ANSI
// text, and what lies between two words stays.
std::string DecodeHeaderText(const std::string& text);
