// Character traits for the regular-expression library over wchar_t units
// that hold UTF-16 code units: case folding and classes from our own
// tables (unicode_tables.h), code-unit order for ranges, no locale.
#pragma once

#include <boost/regex.hpp>
#include <cstdint>
#include <string>

#include "engine/corelib/unicode_tables.h"

// Tells Boost.Regex how to fold, classify and read characters. Parsing a pattern asks for syntax
// types, class names and numbers; matching asks for folded units and class membership. The object
// holds no state, so imbue changes nothing.
struct RegexTraits {
    typedef wchar_t char_type;
    typedef std::size_t size_type;
    typedef std::wstring string_type;
    struct locale_type {};
    typedef uint32_t char_class_type;
    // Boost looks for this nested type to learn that extended members such as toi and syntax_type
    // are supplied here; without it, the library wraps the class in its own defaults.
    struct boost_extensions_tag {};

    RegexTraits() {}

    static size_type length(const char_type* p) { return std::wcslen(p); }
    char_type translate(char_type c) const { return c; }
    char_type translate_nocase(char_type c) const { return (char_type)unicode_to_lower((uint32_t)c); }
    char_type translate(char_type c, bool icase) const { return icase ? translate_nocase(c) : c; }
    char_type tolower(char_type c) const { return (char_type)unicode_to_lower((uint32_t)c); }
    char_type toupper(char_type c) const { return (char_type)unicode_to_upper((uint32_t)c); }

    // Sort keys are the units themselves; the primary key ignores case.
    string_type transform(const char_type* p1, const char_type* p2) const { return string_type(p1, p2); }
    string_type transform_primary(const char_type* p1, const char_type* p2) const
    {
        string_type key(p1, p2);
        for (wchar_t& c : key) c = tolower(c);
        return key;
    }

    char_class_type lookup_classname(const char_type* p1, const char_type* p2) const;
    string_type lookup_collatename(const char_type* p1, const char_type* p2) const;
    // One shared bit is enough: a digit passes the alnum mask by its digit bit. The mask 0 of an
    // unknown name matches nothing.
    bool isctype(char_type c, char_class_type mask) const { return (unicode_classes((uint32_t)c) & mask) != 0; }
    int value(char_type c, int radix) const;

    boost::regex_constants::syntax_type syntax_type(char_type c) const
    {
        // The default table takes a narrow char, so larger units must stay out: 0x012A would be
        // cut to 0x2A, an asterisk, and act as a repeat.
        return (uint32_t)c < 0x80 ? boost::BOOST_REGEX_DETAIL_NS::get_default_syntax_type((char)c)
                                  : boost::regex_constants::syntax_char;
    }
    boost::regex_constants::escape_syntax_type escape_syntax_type(char_type c) const
    {
        return (uint32_t)c < 0x80 ? boost::BOOST_REGEX_DETAIL_NS::get_default_escape_syntax_type((char)c)
                                  : boost::regex_constants::escape_type_identity;
    }
    std::intmax_t toi(const char_type*& p1, const char_type* p2, int radix) const
    {
        // Reads digits through value() and moves p1 past them: for "12}" it returns 12 and leaves
        // p1 at the brace.
        return boost::BOOST_REGEX_DETAIL_NS::global_toi(p1, p2, radix, *this);
    }
    std::string error_string(boost::regex_constants::error_type e) const
    {
        return boost::BOOST_REGEX_DETAIL_NS::get_default_error_string(e);
    }

    locale_type imbue(locale_type l) { return l; }
    locale_type getloc() const { return locale_type(); }
};
