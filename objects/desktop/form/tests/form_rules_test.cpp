// The Form's portable rules: the movie text with FlashVars, the names its
// property bag answers, the ending command and the drag arithmetic.
#include <gtest/gtest.h>

#include "objects/desktop/form/form_rules.h"

namespace {

TEST(FormRules, MovieUrlCarriesFlashVarsOnlyWhenThereAreSome)
{
    EXPECT_EQ("C:\\m\\a.swf", FormMovieUrl("C:\\m\\a.swf", ""));
    EXPECT_EQ("C:\\m\\a.swf?x=1&y=two", FormMovieUrl("C:\\m\\a.swf", "x=1&y=two"));
}

// Movies runs past the end of movie and Mov stops short of it, so both show that the whole name
// has to match; src is a second name for the movie.
TEST(FormRules, PropertyBagNamesInAnyCase)
{
    struct Case {
        const char16_t* name;
        FormBagProperty expected;
    } cases[] = {
        {u"FlashVars", FormBagProperty::kFlashVars}, {u"FLASHVARS", FormBagProperty::kFlashVars},
        {u"Movie", FormBagProperty::kMovie},         {u"movie", FormBagProperty::kMovie},
        {u"SRC", FormBagProperty::kMovie},           {u"Src", FormBagProperty::kMovie},
        {u"Movies", FormBagProperty::kNone},         {u"Mov", FormBagProperty::kNone},
        {u"", FormBagProperty::kNone},               {u"Quality", FormBagProperty::kNone},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, FormBagLookup(c.name));
}

TEST(FormRules, ReturnCommandInAnyCase)
{
    EXPECT_TRUE(IsFormReturnCommand("Zelph_Ret"));
    EXPECT_TRUE(IsFormReturnCommand("ZELPH_RET"));
    EXPECT_TRUE(IsFormReturnCommand("zelph_ret"));
    // The first nine characters match, but the longer text is refused; the next one is a character
    // too short.
    EXPECT_FALSE(IsFormReturnCommand("Zelph_Return"));
    EXPECT_FALSE(IsFormReturnCommand("Zelph_Re"));
    EXPECT_FALSE(IsFormReturnCommand(""));
}

TEST(FormRules, DragFollowsTheCursorFromWhereThePressWas)
{
    // 100 + 510 - 500 gives 110, and 200 + 395 - 400 gives 195.
    EXPECT_EQ((FormPoint{110, 195}), FormDragPosition({100, 200}, {500, 400}, {510, 395}));
    // 0 + 10 - 30 gives -20: a position left of the origin is passed on, not clamped.
    EXPECT_EQ((FormPoint{-20, 0}), FormDragPosition({0, 0}, {30, 30}, {10, 30}));
    EXPECT_EQ((FormPoint{100, 200}), FormDragPosition({100, 200}, {7, 7}, {7, 7}));
}

}  // namespace
