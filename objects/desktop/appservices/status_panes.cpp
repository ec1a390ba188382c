/*
 * Plain arithmetic on the arguments: no state is kept between calls, so the functions can be
 * called in any order.
 */
#include "objects/desktop/appservices/status_panes.h"

uint32_t StatusPaneId(size_t index, const std::string& text)
{
    static const char* const kIndicators[] = {"EXT", "CAPS", "NUM", "SCRL", "OVR", "REC", "KANA"};
    if (index == 0) return kReadyPaneId;
    for (uint32_t k = 0; k < sizeof kIndicators / sizeof kIndicators[0]; ++k)
        if (text == kIndicators[k]) return 0xE700 + k;
    return kReadyPaneId + uint32_t(index);
}

std::vector<int> StatusPaneRightEdges(const std::vector<StatusPane>& panes, int client_width, int grip)
{
    // Fixed widths are summed before the layout because the stretching pane may come ahead of the
    // panes it must leave room for.
    long long fixed = 0;
    for (const StatusPane& pane : panes)
        if (!(pane.style & kPaneStretch)) fixed += pane.width;
    std::vector<int> edges;
    long long x = 0;
    for (const StatusPane& pane : panes) {
        long long width = pane.width;
        if (pane.style & kPaneStretch) {
            long long room = (long long)client_width - grip - fixed;
            if (room > width) width = room;
        }
        x += width;
        // The running edge is 64 bits wide, so large widths end at the int maximum and do not
        // wrap.
        edges.push_back(x > 0x7FFFFFFF ? 0x7FFFFFFF : int(x));
    }
    return edges;
}

int ProgressBarWidth(int progress, int text_width)
{
    if (progress < 0 || progress > 100) return -1;
    if (text_width < 1) return 0;
    // Progress 50 in a width of 201 gives 50 * 200 / 100 = 100.
    return int((long long)progress * (text_width - 1) / 100);
}
