// Outside Windows there is no Flash control: the class answers as without one
// unless a test gives a host.
#include "objects/desktop/flashplayer/flash_player_host.h"

namespace {

class NoControl : public FlashPlayerHost {
public:
    bool HasControl() override { return false; }
    bool Invoke(FlashOp, const FlashArgs&, FlashAnswer*) override { return false; }
    void GetStageSize(int* width, int* height) override { *width = *height = 0; }
    void GetClientSize(int* width, int* height) override { *width = *height = 0; }
    bool GetSilentPrint() override { return false; }
    void SetSilentPrint(bool) override {}
    uintptr_t FlashWindow() override { return 0; }
};

NoControl g_no_control;
FlashPlayerHost* g_host = nullptr;

}  // namespace

FlashPlayerHost* FlashPlayer_Host() { return g_host ? g_host : &g_no_control; }
void FlashPlayer_UseHost(FlashPlayerHost* host) { g_host = host; }
