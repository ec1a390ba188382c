/*
 * Plain string and integer functions with no windowing calls: names and commands go through one
 * ASCII-only comparison that ignores case, and a drag position is computed afresh from the press.
 */
#include "objects/desktop/form/form_rules.h"

namespace {

char16_t ascii_lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// lower must already be in lower case, since just the text is folded. The match covers the whole
// text: "mov" and "movies" both fail against "movie".
template <class Text>
bool equals_ignoring_case(const Text& text, const char* lower)
{
    size_t i = 0;
    for (; i < text.size(); ++i)
        if (!lower[i] || ascii_lower(text[i]) != typename Text::value_type(lower[i])) return false;
    return lower[i] == '\0';
}

}  // namespace

std::string FormMovieUrl(const std::string& path, const std::string& flash_vars)
{
    return flash_vars.empty() ? path : path + "?" + flash_vars;
}

FormBagProperty FormBagLookup(const std::u16string& name)
{
    if (equals_ignoring_case(name, "flashvars")) return FormBagProperty::kFlashVars;
    if (equals_ignoring_case(name, "movie") || equals_ignoring_case(name, "src")) return FormBagProperty::kMovie;
    return FormBagProperty::kNone;
}

bool IsFormReturnCommand(const std::string& command) { return equals_ignoring_case(command, "zelph_ret"); }

FormPoint FormDragPosition(FormPoint window_at_press, FormPoint cursor_at_press, FormPoint cursor_now)
{
    return {window_at_press.x + cursor_now.x - cursor_at_press.x, window_at_press.y + cursor_now.y - cursor_at_press.y};
}
