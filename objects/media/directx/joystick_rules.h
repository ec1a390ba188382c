// Joystick texts and the events one read of a joystick fires.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objects/media/directx/directx_system.h"

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal digits of either
// case) to a GUID; false for anything else.
bool ParseGuidText(const std::u16string& text, GuidBytes* guid);
// The same form with upper-case digits.
std::string GuidText(const GuidBytes& guid);

// Handler indices of the Joystick events.
enum JoystickEventIndex { kJoystickLeft, kJoystickUp, kJoystickRight, kJoystickDown, kJoystickPress,
                          kJoystickEventCount };

struct JoystickEvent {
    int handler;
    int button;  // onPress only
};

// The centre of a range, in whole numbers.
int64_t JoystickCentre(int32_t minimum, int32_t maximum);

// Left or right, up or down, then every pressed button in ascending order.
std::vector<JoystickEvent> JoystickEventsOf(const JoystickState& state, int64_t centre, int64_t dead_zone);
