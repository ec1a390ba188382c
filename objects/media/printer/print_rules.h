// The printing rules that need no device: page limits and the order pages
// print in, the job's document name, and the scale between the screen's and
// a printer's resolution.
#pragma once

#include <string>

// The page numbers of a job. A job that sets no page count runs from page 1
// towards 0xFFFF until a handler stops it.
struct PrintPageLimits {
    int min_page = 1;
    int max_page = 0xFFFF;
    int from_page = 1;
    int to_page = 0xFFFF;
};

// `pageCount` n: pages 0 to n - 1 (none for n <= 0).
void SetPrintPageCount(PrintPageLimits* limits, int count);
// After the preparing handler: a minimum above the maximum becomes the
// maximum too.
void FixPrintPageLimits(PrintPageLimits* limits);

// The pages a job visits: first, then first + step ... until `stop` (which
// is not printed). 0xFFFF as the last page means "until stopped".
struct PrintPageRun {
    int first;
    int stop;
    int step;  // +1 or -1
};
PrintPageRun PrintPagesOf(const PrintPageLimits& limits);

// The document name of a print job: the title, else the main window's
// text, cut to 31 characters.
std::string PrintDocumentName(const std::string& title, const std::string& window_text);

// The larger resolution divided by the smaller (never below 1); 1 when
// either is unknown.
double ResolutionRatio(int screen_dpi, int device_dpi);

// A picture's extent in device units: extent × ratio, truncated and held to
// the int range (a picture may be wider than a device's int reaches).
int ScaledExtent(int extent, double ratio);

// The far edge of a rectangle a script gives as origin and extent, held to
// the int range; the extent (edge − origin) is then always an int too.
int RectEdge(int origin, int extent);

// The one tab stop of the extent members: (tab > 0 ? tab : 32) quarter
// average character widths.
int TabStopWidth(int tab, int average_char_width);
