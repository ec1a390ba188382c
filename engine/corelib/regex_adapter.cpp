// The regular-expression adapter (see regex_adapter.h) over Boost.Regex.
#include "engine/corelib/regex_adapter.h"

#include <iterator>
#include <limits>
#include <new>

#include "engine/corelib/regex_traits.h"

// ---- Traits members ------------------------------------------------------

RegexTraits::char_class_type RegexTraits::lookup_classname(const char_type* p1, const char_type* p2) const
{
    // Indexed like the library's default class-name list, -1 (not found) first.
    static const char_class_type masks[] = {
        0,
        UNICODE_ALPHA | UNICODE_DIGIT,                   // alnum
        UNICODE_ALPHA,                                   // alpha
        UNICODE_BLANK,                                   // blank
        UNICODE_CNTRL,                                   // cntrl
        UNICODE_DIGIT,                                   // d
        UNICODE_DIGIT,                                   // digit
        UNICODE_ALPHA | UNICODE_DIGIT | UNICODE_PUNCT,   // graph
        UNICODE_HORIZONTAL,                              // h
        UNICODE_LOWER,                                   // l
        UNICODE_LOWER,                                   // lower
        UNICODE_PRINT,                                   // print
        UNICODE_PUNCT,                                   // punct
        UNICODE_SPACE,                                   // s
        UNICODE_SPACE,                                   // space
        UNICODE_UPPER,                                   // u
        UNICODE_BEYOND_LATIN1,                           // unicode
        UNICODE_UPPER,                                   // upper
        UNICODE_VERTICAL,                                // v
        UNICODE_WORD,                                    // w
        UNICODE_WORD,                                    // word
        UNICODE_XDIGIT,                                  // xdigit
    };
    int id = boost::BOOST_REGEX_DETAIL_NS::get_default_class_id(p1, p2);
    if (id < 0) {
        string_type lowered = transform_primary(p1, p2);
        id = boost::BOOST_REGEX_DETAIL_NS::get_default_class_id(lowered.data(), lowered.data() + lowered.size());
    }
    if (id + 1 < 0 || (size_t)(id + 1) >= sizeof masks / sizeof masks[0]) return 0;
    return masks[id + 1];
}

RegexTraits::string_type RegexTraits::lookup_collatename(const char_type* p1, const char_type* p2) const
{
    std::string name;
    for (const char_type* p = p1; p != p2; ++p) {
        if ((uint32_t)*p >= 0x80) return p2 - p1 == 1 ? string_type(p1, p2) : string_type();
        name.push_back((char)*p);
    }
    std::string found = boost::BOOST_REGEX_DETAIL_NS::lookup_default_collate_name(name);
    if (found.empty()) return p2 - p1 == 1 ? string_type(p1, p2) : string_type();
    return string_type(found.begin(), found.end());
}

int RegexTraits::value(char_type c, int radix) const
{
    int digit = -1;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'a' && c <= L'z') digit = c - L'a' + 10;
    else if (c >= L'A' && c <= L'Z') digit = c - L'A' + 10;
    return digit < radix ? digit : -1;
}

// ---- UTF-16 units seen as wchar_t ---------------------------------------

namespace {

// A random-access iterator over char16_t units that yields them as wchar_t,
// one to one, so the text is matched in place on every platform.
class UnitIterator {
public:
    typedef std::random_access_iterator_tag iterator_category;
    typedef wchar_t value_type;
    typedef std::ptrdiff_t difference_type;
    typedef const wchar_t* pointer;
    typedef wchar_t reference;

    UnitIterator() : p_(nullptr) {}
    explicit UnitIterator(const char16_t* p) : p_(p) {}

    wchar_t operator*() const { return (wchar_t)*p_; }
    wchar_t operator[](difference_type n) const { return (wchar_t)p_[n]; }
    UnitIterator& operator++() { ++p_; return *this; }
    UnitIterator operator++(int) { UnitIterator old = *this; ++p_; return old; }
    UnitIterator& operator--() { --p_; return *this; }
    UnitIterator operator--(int) { UnitIterator old = *this; --p_; return old; }
    UnitIterator& operator+=(difference_type n) { p_ += n; return *this; }
    UnitIterator& operator-=(difference_type n) { p_ -= n; return *this; }
    UnitIterator operator+(difference_type n) const { return UnitIterator(p_ + n); }
    UnitIterator operator-(difference_type n) const { return UnitIterator(p_ - n); }
    difference_type operator-(const UnitIterator& other) const { return p_ - other.p_; }
    bool operator==(const UnitIterator& other) const { return p_ == other.p_; }
    bool operator!=(const UnitIterator& other) const { return p_ != other.p_; }
    bool operator<(const UnitIterator& other) const { return p_ < other.p_; }
    bool operator>(const UnitIterator& other) const { return p_ > other.p_; }
    bool operator<=(const UnitIterator& other) const { return p_ <= other.p_; }
    bool operator>=(const UnitIterator& other) const { return p_ >= other.p_; }

private:
    const char16_t* p_;
};

typedef boost::basic_regex<wchar_t, RegexTraits> Expression;

}  // namespace

struct Regex {
    Expression expression;
    boost::match_flag_type match_flags;
};

// The library flags for the POSIX interface's compile flags.
static boost::regex_constants::syntax_option_type syntax_for(int flags)
{
    using boost::regex_constants::syntax_option_type;
    syntax_option_type syntax = (flags & REGEX_EXTENDED) ? boost::regex_constants::extended : boost::regex_constants::basic;
    if (flags & REGEX_NOCOLLATE) syntax = (syntax | boost::regbase::nocollate) & ~boost::regbase::collate;
    if (flags & REGEX_NOSUB) syntax |= boost::regex_constants::nosubs;
    if (flags & REGEX_NOSPEC) syntax |= boost::regex_constants::literal;
    if (flags & REGEX_ICASE) syntax |= boost::regex_constants::icase;
    if (flags & REGEX_ESCAPE_IN_LISTS) syntax &= ~boost::regbase::no_escape_in_lists;
    if (flags & REGEX_NEWLINE_ALT) syntax |= boost::regbase::newline_alt;
    return syntax;
}

int regex_compile(Regex** out, const char16_t* pattern, size_t length, int flags)
{
    *out = nullptr;
    std::wstring units(pattern, pattern + length);
    Regex* regex = nullptr;
    try {
        regex = new Regex;
        regex->match_flags = (flags & REGEX_NEWLINE) ? boost::match_not_dot_newline : boost::match_single_line;
        regex->expression.assign(units.data(), units.data() + units.size(), syntax_for(flags));
    } catch (const boost::regex_error& error) {
        delete regex;
        return error.code();
    } catch (...) {
        delete regex;
        return REGEX_E_UNKNOWN;
    }
    *out = regex;
    return REGEX_OK;
}

static void clear_matches(RegexMatch* matches, int from, int count)
{
    for (int i = from; i < count; ++i) matches[i] = RegexMatch{-1, -1};
}

int regex_execute(const Regex* regex, const char16_t* text, size_t length, size_t start, RegexMatch* matches,
                  int count)
{
    if (length > (size_t)std::numeric_limits<int32_t>::max() || start > length) return REGEX_E_UNKNOWN;
    UnitIterator base(text), first(text + start), last(text + length);
    // Kept between calls so that its sub-match storage is reused.
    thread_local boost::match_results<UnitIterator> found;
    boost::match_flag_type flags = regex->match_flags;
    if (start > 0) flags |= boost::match_prev_avail;
    try {
        if (!boost::regex_search(first, last, found, regex->expression, flags, base)) return REGEX_NOMATCH;
    } catch (...) {
        return REGEX_E_UNKNOWN;
    }
    int groups = (int)std::min<size_t>(found.size(), (size_t)count);
    for (int i = 0; i < groups; ++i) {
        if (found[i].matched)
            matches[i] = RegexMatch{(int32_t)(found[i].first - base), (int32_t)(found[i].second - base)};
        else
            matches[i] = RegexMatch{-1, -1};
    }
    clear_matches(matches, groups, count);
    return REGEX_OK;
}

size_t regex_group_count(const Regex* regex)
{
    return regex->expression.mark_count();
}

std::u16string regex_error_text(int code)
{
    const char* text = code >= 0 && code <= REGEX_E_UNKNOWN
                           ? boost::BOOST_REGEX_DETAIL_NS::get_default_error_string((boost::regex_constants::error_type)code)
                           : "Unknown error.";
    std::u16string out;
    for (; *text; ++text) out.push_back((char16_t)(unsigned char)*text);
    return out;
}

void regex_free(Regex* regex)
{
    delete regex;
}
