// One MCI device as an MCI object holds it: the settings scripts write, the
// commands sent with them, and the playback window that receives the
// device's notifications and shows video. Windows only.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/vm/value.h"
#include "objects/desktop/script_handler.h"
#include "objects/media/mci/mci_rules.h"

struct MciDeviceData {
    MCIDEVICEID device_id = 0;  // 0 while closed
    std::optional<std::string> device_type, file_name, alias;  // null when unset
    bool sharable = false;
    bool notify = false;
    bool wait = false;
    bool record_mode = false;  // true: overwrite
    int32_t from = -1;         // -1: not given
    int32_t to = -1;
    uint32_t frames = 0;
    uint32_t channel = 0;
    uint32_t track = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    HWND window = nullptr;  // the playback window
    HandlerCell on_notify;
    MCIERROR last_error = 0;
};

// Given to the playback window at its creation; the window frees it when
// it is destroyed.
struct PlaybackWindowParam {
    ScriptVM* vm;
    HandlerCell* on_notify;  // null once the MCI object is gone
    ScriptValue object;      // the MCI object
};

// The MCI object is finalised: its playback window calls nothing from now
// on, and the device is closed and the window destroyed once the collection
// is over.
void MciReleaseDeviceLater(MciDeviceData* device);

// The window class of playback windows; registered once per process.
void MciRegisterPlaybackClass();
// A hidden child of the parent (the main Flash control's window, or the
// one set for tests); null when there is no parent. Takes the parameter.
HWND MciCreatePlaybackWindow(PlaybackWindowParam* param);
// The parent of new playback windows; null goes back to the Flash control's.
void MciSetPlaybackParent(HWND parent);

// MCI_STATUS and MCI_GETDEVCAPS of one item: the low 32 bits of the answer
// (0 when the call fails; its error is kept).
uint32_t MciStatusItem(MciDeviceData& device, DWORD item, DWORD flags = 0);
uint32_t MciDevCapsItem(MciDeviceData& device, DWORD item);
void MciSetTimeFormat(MciDeviceData& device, uint32_t format);
// 0: both channels on, 1: left only, 2: right only; others send nothing.
void MciSetChannel(MciDeviceData& device, uint32_t channel);
// Sends a verb with the object's settings; alias_counter numbers the
// aliases made for objects opened without one.
void MciRunVerb(MciDeviceData& device, MciVerb verb, uint32_t& alias_counter);

// The system's text for an MCI error code.
std::string MciErrorText(MCIERROR error, size_t buffer_size);
