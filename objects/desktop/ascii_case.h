// Names compared as ASCII without regard to letter case: commands, verbs,
// registry roots and types that scripts and movies spell as they like.
// Other units compare as they are. Portable.
#pragma once

#include <string>

template <class Unit>
constexpr Unit ascii_lower(Unit c)
{
    return c >= Unit('A') && c <= Unit('Z') ? Unit(c + (Unit('a') - Unit('A'))) : c;
}

// a equals the NUL-terminated b, ignoring ASCII letter case.
template <class Unit>
bool ascii_equal_ignoring_case(const std::basic_string<Unit>& a, const Unit* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return i == a.size() && !b[i];
}
