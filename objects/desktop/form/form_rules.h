// The Form object's rules that need no window: the movie text its control
// loads, the names its property bag answers, the command that ends a Form
// and where a dragged Form goes.
#pragma once

#include <string>

// The movie path, followed by "?" and the FlashVars text when there is one.
std::string FormMovieUrl(const std::string& path, const std::string& flash_vars);

// What the Form's property bag gives for a property name (any letter case).
enum class FormBagProperty { kNone, kFlashVars, kMovie };
FormBagProperty FormBagLookup(const std::u16string& name);

// The movie's command that ends the Form with its argument as the answer.
bool IsFormReturnCommand(const std::string& command);

// A dragged Form's new top-left corner: where it was at the press, moved by
// the cursor's travel since then.
struct FormPoint {
    int x = 0, y = 0;
    bool operator==(const FormPoint& o) const { return x == o.x && y == o.y; }
};
FormPoint FormDragPosition(FormPoint window_at_press, FormPoint cursor_at_press, FormPoint cursor_now);
