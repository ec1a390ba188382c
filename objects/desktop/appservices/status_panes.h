// The rules of the main window's status bar that need no window: pane ids,
// pane styles, where the panes lie and how much of pane 0 the progress bar
// fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kReadyPaneId = 46936;
constexpr uint32_t kPaneNoBorders = 0x00000100, kPaneDisabled = 0x04000000, kPaneStretch = 0x08000000;
constexpr size_t kMaxStatusPanes = 256;  // what the system's status bar holds

struct StatusPane {
    uint32_t id = 0;
    std::string text;
    int width = 0;
    uint32_t style = 0;
};

// The id of pane `index` showing `text`: pane 0 is the "Ready" pane, the
// indicator texts "EXT", "CAPS", "NUM", "SCRL", "OVR", "REC", "KANA" (in this
// letter case) take 0xE700 to 0xE706, any other text 46936 + index.
uint32_t StatusPaneId(size_t index, const std::string& text);

// The panes for the texts of panes 1 on, with widths from measure(text)
// plus 8; pane 0 "Ready" stretches. Every pane is borderless.
template <class Measure>
std::vector<StatusPane> MakeStatusPanes(const std::vector<std::string>& texts, Measure&& measure)
{
    std::vector<StatusPane> panes(texts.size() + 1);
    for (size_t i = 0; i < panes.size(); ++i) {
        StatusPane& pane = panes[i];
        pane.text = i ? texts[i - 1] : "Ready";
        pane.id = StatusPaneId(i, pane.text);
        pane.width = measure(pane.text) + 8;
        pane.style = kPaneNoBorders | (i ? 0 : kPaneStretch);
    }
    return panes;
}

// The right edge of every pane in a bar `client_width` wide that keeps
// `grip` pixels free at its right: fixed panes keep their widths, a
// stretching pane takes what is left (never less than its own width).
std::vector<int> StatusPaneRightEdges(const std::vector<StatusPane>& panes, int client_width, int grip);

// The filled width of pane 0's progress bar in a text area `text_width`
// wide; -1 when no bar shows (progress outside 0 to 100).
int ProgressBarWidth(int progress, int text_width);
