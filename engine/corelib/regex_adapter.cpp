// The regular-expression adapter (see regex_adapter.h) over Boost.Regex.
#include "engine/corelib/regex_adapter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <vector>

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
    const char16_t* unit() const { return p_; }

private:
    const char16_t* p_;
};

typedef boost::basic_regex<wchar_t, RegexTraits> Expression;

// How many states one search may visit: enough for a scan of a long text
// (a few dozen states per unit), far too few for a search that backtracks
// without bound. The library's own estimate grows with the square of the
// expression's size and has no ceiling, so a search that runs away on a
// few hundred units would go on for many seconds.
constexpr double kSearchStatesBase = 1000000;
constexpr double kSearchStatesPerUnit = 64;

}  // namespace

namespace boost {
namespace BOOST_REGEX_DETAIL_NS {

// The library's estimate (the greater of N * S * S and the capped N * N,
// plus a constant, for N units of text and S states), bounded by the
// budget above. A search past it fails as "too complex", as the library's
// own limit does.
template <>
void perl_matcher<UnitIterator, std::allocator<sub_match<UnitIterator>>, RegexTraits>::estimate_max_state_count(
    std::random_access_iterator_tag*)
{
    const double units = last == base ? 1.0 : (double)(last - base);
    const double states = re.size() ? (double)re.size() : 1.0;
    const double library = std::max(units * states * states + 100000.0,
                                    std::min(units * units + 100000.0, (double)BOOST_REGEX_MAX_STATE_COUNT));
    max_state_count = (std::ptrdiff_t)std::min(library, kSearchStatesBase + kSearchStatesPerUnit * units);
}

}  // namespace BOOST_REGEX_DETAIL_NS
}  // namespace boost

// Membership of single units in one bracket set of an expression, asked of
// the library once per unit value and kept: bit 2u of `known` and `member`.
struct UnitSetTable {
    const void* set;
    bool icase;
    uint64_t known[1024];
    uint64_t member[1024];
};

struct Regex {
    Expression expression;
    boost::match_flag_type match_flags;
    // Set when the expression is exactly one bracket set of single units (see
    // is_single_unit_set): a match is then the first unit in the set.
    bool single_unit_set;
    // Its membership per unit, asked of the library on first need: bit 2u
    // of `known` and `member`.
    mutable std::unique_ptr<uint64_t[]> known;
    mutable std::unique_ptr<uint64_t[]> member;
    // The tables of the bracket sets met while matching (see
    // re_is_set_member below). A Regex is used by one thread at a time,
    // like its script context.
    mutable std::vector<std::unique_ptr<UnitSetTable>> set_tables;
    // The code of the last search that had to give up, until taken.
    mutable int failure = REGEX_OK;
};

// The expression being matched on this thread, for the set tables.
static thread_local const Regex* matching_regex;

namespace {
class MatchingScope {
public:
    explicit MatchingScope(const Regex* regex) : outer_(matching_regex) { matching_regex = regex; }
    ~MatchingScope() { matching_regex = outer_; }

private:
    const Regex* outer_;
};
}  // namespace

namespace boost {
namespace BOOST_REGEX_DETAIL_NS {

// A bracket set whose elements are all single units decides a position by
// its unit alone: no multi-unit collating element can match there.
static bool set_has_single_units(const re_set_long<RegexTraits::char_class_type>* set)
{
    const wchar_t* p = reinterpret_cast<const wchar_t*>(set + 1);
    for (unsigned i = 0; i < set->csingles; ++i) {
        if (p[0] != 0 && p[1] != 0) return false;
        p = re_skip_past_null(p);
    }
    return true;
}

static UnitSetTable* unit_set_table(const re_set_long<RegexTraits::char_class_type>* set, bool icase)
{
    const Regex* regex = matching_regex;
    if (!regex) return nullptr;
    for (const std::unique_ptr<UnitSetTable>& table : regex->set_tables)
        if (table->set == set && table->icase == icase) return table.get();
    if (!set_has_single_units(set)) return nullptr;
    std::unique_ptr<UnitSetTable> table(new UnitSetTable());
    table->set = set;
    table->icase = icase;
    regex->set_tables.push_back(std::move(table));
    return regex->set_tables.back().get();
}

// Profiles showed the library's set test (a string built and compared per
// range, per unit) as the largest cost of matching; the answer for a unit
// is the library's own, computed once. Sets with multi-unit elements run
// the library's code over the units directly.
template <>
UnitIterator re_is_set_member<UnitIterator, wchar_t, RegexTraits, RegexTraits::char_class_type>(
    UnitIterator next, UnitIterator last, const re_set_long<RegexTraits::char_class_type>* set,
    const regex_data<wchar_t, RegexTraits>& e, bool icase)
{
    if (next == last) return next;
    UnitSetTable* table = unit_set_table(set, icase);
    if (!table) {
        const char16_t* found = re_is_set_member(next.unit(), last.unit(), set, e, icase);
        return next + (found - next.unit());
    }
    char16_t unit = *next.unit();
    uint64_t bit = uint64_t(1) << (unit & 63);
    size_t word = unit >> 6;
    if (!(table->known[word] & bit)) {
        const char16_t* one = &unit;
        if (re_is_set_member(one, one + 1, set, e, icase) != one) table->member[word] |= bit;
        table->known[word] |= bit;
    }
    return (table->member[word] & bit) ? next + 1 : next;
}

}  // namespace BOOST_REGEX_DETAIL_NS
}  // namespace boost

// True when the compiled machine is one set state (after group 0's mark)
// followed by the match state and the pattern has no nested brackets (collating elements,
// equivalence classes, named classes), no escapes and no NUL unit: such a
// set matches one unit, decided by that unit alone, so the leftmost-longest
// match from a position is the first unit in the set.
static bool is_single_unit_set(const Regex& regex, const char16_t* pattern, size_t length, int flags)
{
    namespace detail = boost::BOOST_REGEX_DETAIL_NS;
    if (flags & (REGEX_NOSPEC | REGEX_NEWLINE_ALT)) return false;
    if (length < 3 || pattern[0] != u'[' || pattern[length - 1] != u']') return false;
    for (size_t i = 1; i + 1 < length; ++i) {
        char16_t c = pattern[i];
        if (c == u'[' || c == u']' || c == u'\\' || c == 0) return false;
    }
    const detail::re_syntax_base* state = regex.expression.get_first_state();
    // The parser opens the whole expression with the mark of group 0, which
    // matching only steps over.
    if (state && state->type == detail::syntax_element_startmark &&
        static_cast<const detail::re_brace*>(state)->index == 0)
        state = state->next.p;
    if (!state || (state->type != detail::syntax_element_set && state->type != detail::syntax_element_long_set))
        return false;
    const detail::re_syntax_base* next = state->next.p;
    return next && next->type == detail::syntax_element_match;
}

// Whether `unit` is in a single-unit set: the library matches the unit
// alone once, and the answer is kept.
static bool single_unit_member(const Regex* regex, char16_t unit)
{
    uint64_t bit = uint64_t(1) << (unit & 63);
    size_t word = unit >> 6;
    if (!regex->known) {
        regex->known.reset(new uint64_t[1024]());
        regex->member.reset(new uint64_t[1024]());
    }
    if (!(regex->known[word] & bit)) {
        UnitIterator first(&unit), last(&unit + 1);
        boost::match_results<UnitIterator> found;
        MatchingScope scope(regex);
        if (boost::regex_search(first, last, found, regex->expression, regex->match_flags)) regex->member[word] |= bit;
        regex->known[word] |= bit;
    }
    return (regex->member[word] & bit) != 0;
}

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
        regex->single_unit_set = is_single_unit_set(*regex, pattern, length, flags);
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
    if (regex->single_unit_set) {
        // The library's per-search setup (a matcher and its result
        // records, allocated on every call) would cost more than the scan.
        try {
            for (size_t i = start; i < length; ++i) {
                if (single_unit_member(regex, text[i])) {
                    if (count > 0) matches[0] = RegexMatch{(int32_t)i, (int32_t)(i + 1)};
                    clear_matches(matches, 1, count);
                    return REGEX_OK;
                }
            }
        } catch (...) {
            return regex->failure = REGEX_E_UNKNOWN;
        }
        return REGEX_NOMATCH;
    }
    UnitIterator base(text), first(text + start), last(text + length);
    // Kept between calls so that its sub-match storage is reused.
    thread_local boost::match_results<UnitIterator> found;
    boost::match_flag_type flags = regex->match_flags;
    if (start > 0) flags |= boost::match_prev_avail;
    try {
        MatchingScope scope(regex);
        if (!boost::regex_search(first, last, found, regex->expression, flags, base)) return REGEX_NOMATCH;
    } catch (const boost::regex_error& error) {
        return regex->failure = error.code();
    } catch (...) {
        return regex->failure = REGEX_E_UNKNOWN;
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

int regex_take_failure(const Regex* regex)
{
    int code = regex->failure;
    regex->failure = REGEX_OK;
    return code;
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
