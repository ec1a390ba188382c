// Builds without DirectX: no display driver and no joysticks.
#include "objects/media/directx/directx_system.h"

namespace {

class NoDirectX : public DirectXSystem {
public:
    std::unique_ptr<DisplayDriver> create_display() override { return nullptr; }
    std::vector<JoystickInstance> joysticks() override { return {}; }
    std::unique_ptr<JoystickDevice> acquire_joystick(const GuidBytes&) override { return nullptr; }
};

}  // namespace

DirectXSystem& SystemDirectX()
{
    static NoDirectX system;
    return system;
}
