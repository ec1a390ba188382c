/*
 * Works out page ranges, document names and scaled sizes for printing as plain arithmetic, without
 * touching a device.
 */
#include "objects/media/printer/print_rules.h"

#include <algorithm>
#include <climits>
#include <cstdint>

void SetPrintPageCount(PrintPageLimits* limits, int count)
{
    limits->min_page = 0;
    // No pages at all ends below the minimum, whatever the count.
    limits->max_page = count > 0 ? count - 1 : -1;
}

void FixPrintPageLimits(PrintPageLimits* limits)
{
    if (limits->min_page > limits->max_page) limits->max_page = limits->min_page;
}

PrintPageRun PrintPagesOf(const PrintPageLimits& limits)
{
    // The maximum wins over the minimum: limits of 0 to -1 turn every page into -1, unless
    // FixPrintPageLimits has first made them 0 to 0.
    auto limited = [&](int page) { return std::min(std::max(page, limits.min_page), limits.max_page); };
    PrintPageRun run;
    int last = limited(limits.to_page);
    run.first = limited(limits.from_page);
    // A range may run backwards: from 3 to 1 within 0 to 4 gives first 3, step -1 and stop 0, one
    // past the last page.
    run.step = last >= run.first ? 1 : -1;
    run.stop = last == 0xFFFF ? last : last + run.step;
    return run;
}

std::string PrintDocumentName(const std::string& title, const std::string& window_text)
{
    const std::string& name = title.empty() ? window_text : title;
    return name.substr(0, 31);
}

double ResolutionRatio(int screen_dpi, int device_dpi)
{
    if (screen_dpi <= 0 || device_dpi <= 0) return 1.0;
    int larger = std::max(screen_dpi, device_dpi), smaller = std::min(screen_dpi, device_dpi);
    // The larger goes on top, so the ratio is never below 1: 96 and 600 give 6.25 in either order.
    return (double)larger / smaller;
}

int ScaledExtent(int extent, double ratio)
{
    double scaled = extent * ratio;
    // Limited before the cast, because converting a double outside int's range is undefined;
    // fractions are cut towards zero.
    return scaled >= INT_MAX ? INT_MAX : scaled <= INT_MIN ? INT_MIN : int(scaled);
}

int RectEdge(int origin, int extent)
{
    int64_t edge = int64_t(origin) + extent;
    return edge > INT_MAX ? INT_MAX : edge < INT_MIN ? INT_MIN : int(edge);
}

// Tabs count in quarters of the average character width: the default 32 at width 8 gives 64, eight
// characters.
int TabStopWidth(int tab, int average_char_width) { return (tab > 0 ? tab : 32) * average_char_width / 4; }
