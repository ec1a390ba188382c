// Display modes and joysticks as the DirectX and Joystick classes see them.
// DirectDraw and DirectInput sit behind these in the player; tests put
// simulated ones in their place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A GUID in its in-memory layout (little-endian first three fields).
struct GuidBytes {
    uint8_t bytes[16] = {};
};

// One DirectDraw object.
class DisplayDriver {
public:
    virtual ~DisplayDriver() = default;
    // Exclusive full-screen cooperation with the main window.
    virtual bool take_exclusive() = 0;
    virtual bool set_normal() = 0;
    virtual bool set_mode(uint32_t width, uint32_t height, uint32_t bits_per_pixel) = 0;
    virtual bool restore_mode() = 0;
};

// The joystick state in the layout of the standard joystick data format.
struct JoystickState {
    int32_t x, y, z, rx, ry, rz;
    int32_t sliders[2];
    uint32_t pov[4];
    uint8_t buttons[32];  // bit 7: pressed
};
static_assert(sizeof(JoystickState) == 80, "the standard joystick state is 80 bytes");

enum class JoystickRead { Ok, InputLost, Failed };

// One acquired joystick; destroying it unacquires and releases it.
class JoystickDevice {
public:
    virtual ~JoystickDevice() = default;
    virtual JoystickRead read_state(JoystickState* state) = 0;  // poll, then the state
    virtual bool reacquire() = 0;
    virtual bool button_name(uint32_t index, std::string* name) = 0;  // ANSI
    virtual bool range(int32_t* minimum, int32_t* maximum) = 0;
    virtual bool deadzone(int32_t* value) = 0;
};

struct JoystickInstance {
    std::string name;  // ANSI
    GuidBytes guid;
};

class DirectXSystem {
public:
    virtual ~DirectXSystem() = default;
    // A new DirectDraw object, or null when there is none.
    virtual std::unique_ptr<DisplayDriver> create_display() = 0;
    // The attached joysticks in the system's order; empty when DirectInput
    // is not available.
    virtual std::vector<JoystickInstance> joysticks() = 0;
    // The joystick of that instance, set up and acquired; null on failure.
    virtual std::unique_ptr<JoystickDevice> acquire_joystick(const GuidBytes& guid) = 0;
};

// DirectDraw and DirectInput (Windows), or nothing elsewhere.
DirectXSystem& SystemDirectX();
