#include <gtest/gtest.h>

#include <climits>

#include "objects/media/printer/print_rules.h"

namespace {

std::vector<int> PagesVisited(const PrintPageLimits& limits, int cap = 10)
{
    std::vector<int> pages;
    PrintPageRun run = PrintPagesOf(limits);
    for (int page = run.first; page != run.stop && (int)pages.size() < cap; page += run.step) pages.push_back(page);
    return pages;
}

TEST(PrintRules, PageCountNumbersPagesFromZero)
{
    PrintPageLimits limits;
    SetPrintPageCount(&limits, 3);
    limits.from_page = limits.min_page;
    limits.to_page = limits.max_page;
    EXPECT_EQ(PagesVisited(limits), (std::vector<int>{0, 1, 2}));
}

TEST(PrintRules, PageRuns)
{
    struct Case {
        int min, max, from, to;
        std::vector<int> pages;
    } cases[] = {
        {0, 4, 1, 3, {1, 2, 3}},
        {0, 4, 3, 1, {3, 2, 1}},          // a reversed range prints backwards
        {0, 4, 2, 2, {2}},
        {2, 4, 0, 9, {2, 3, 4}},          // limited to the job's pages
        {1, 0xFFFF, 1, 0xFFFF, {1, 2, 3, 4, 5}},  // open-ended: runs until stopped
    };
    for (const Case& c : cases) {
        PrintPageLimits limits{c.min, c.max, c.from, c.to};
        EXPECT_EQ(PagesVisited(limits, 5), c.pages) << c.from << ".." << c.to;
    }
}

TEST(PrintRules, MinimumAboveMaximumBecomesTheOnlyPage)
{
    // A count of 0 gives pages 0 to -1; so does any count below it.
    for (int count : {0, -5, INT_MIN}) {
        PrintPageLimits limits;
        SetPrintPageCount(&limits, count);
        FixPrintPageLimits(&limits);
        EXPECT_EQ(limits.max_page, 0) << count;
        limits.from_page = limits.min_page;
        limits.to_page = limits.max_page;
        EXPECT_EQ(PagesVisited(limits), (std::vector<int>{0})) << count;
    }
}

TEST(PrintRules, DocumentNameIsTheTitleOrTheWindowTextCutTo31)
{
    EXPECT_EQ(PrintDocumentName("Report", "Main"), "Report");
    EXPECT_EQ(PrintDocumentName("", "Main window"), "Main window");
    EXPECT_EQ(PrintDocumentName(std::string(40, 'x'), "Main"), std::string(31, 'x'));
    EXPECT_EQ(PrintDocumentName("", ""), "");
}

TEST(PrintRules, ResolutionRatioIsNeverBelowOne)
{
    EXPECT_DOUBLE_EQ(ResolutionRatio(96, 600), 6.25);
    EXPECT_DOUBLE_EQ(ResolutionRatio(600, 96), 6.25);
    EXPECT_DOUBLE_EQ(ResolutionRatio(96, 96), 1.0);
    EXPECT_DOUBLE_EQ(ResolutionRatio(96, 0), 1.0);
}

TEST(PrintRules, RectanglesFromScriptsStayInTheIntRange)
{
    EXPECT_EQ(RectEdge(10, 20), 30);
    EXPECT_EQ(RectEdge(10, -20), -10);
    EXPECT_EQ(RectEdge(INT_MAX, 1), INT_MAX);
    EXPECT_EQ(RectEdge(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(RectEdge(INT_MIN, INT_MAX), -1);
    EXPECT_EQ(ScaledExtent(100, 6.25), 625);
    EXPECT_EQ(ScaledExtent(400000000, 6.25), INT_MAX);
}

TEST(PrintRules, TabStopWidth)
{
    EXPECT_EQ(TabStopWidth(0, 8), 64);
    EXPECT_EQ(TabStopWidth(-5, 8), 64);
    EXPECT_EQ(TabStopWidth(16, 8), 32);
}

}  // namespace
