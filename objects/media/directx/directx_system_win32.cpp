// DirectDraw for display modes and DirectInput 5 for joysticks, both made
// through COM and cooperating with the main window.
#define DIRECTINPUT_VERSION 0x0500
#include <windows.h>
#include <ddraw.h>
#include <dinput.h>

#include <cstring>

#include "callback_guard.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/media/directx/directx_system.h"

namespace {

const GUID kClsidDirectDraw = {0xD7B70EE0, 0x4340, 0x11CF, {0xB0, 0x63, 0x00, 0x20, 0xAF, 0xC2, 0xCD, 0x35}};
const GUID kIidDirectDraw = {0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID kClsidDirectInput = {0x25E609E0, 0xB259, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID kIidDirectInputA = {0x89521360, 0xAA8A, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID kIidDirectInputDevice2A = {0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

const DWORD kDirectInputVersion = 0x0500;
// The count includes the first call, so at most seven retries follow it, one straight after the
// other.
const int kAcquireAttempts = 8;  // an input-lost answer is retried this often

// Clearing the caller's pointer makes a second release do nothing, so cleanup code can call this
// without knowing whether the interface was ever obtained or has been handed on.
template <class T>
void release(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

// Takes over the reference it is given without adding one, so whoever made the interface must not
// release it afterwards.
class DirectDrawDisplay : public DisplayDriver {
public:
    explicit DirectDrawDisplay(IDirectDraw* draw) : draw_(draw) {}
    ~DirectDrawDisplay() override { release(draw_); }
    bool take_exclusive() override
    {
        return SUCCEEDED(draw_->SetCooperativeLevel(GetMainHwnd(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
    }
    bool set_normal() override { return SUCCEEDED(draw_->SetCooperativeLevel(GetMainHwnd(), DDSCL_NORMAL)); }
    bool set_mode(uint32_t width, uint32_t height, uint32_t bits) override
    {
        return SUCCEEDED(draw_->SetDisplayMode(width, height, bits));
    }
    bool restore_mode() override { return SUCCEEDED(draw_->RestoreDisplayMode()); }

private:
    IDirectDraw* draw_;
};

// Returns an initialized interface that the caller must release, or null. An object made through
// CoCreateInstance is unusable until Initialize succeeds; when that fails, release also nulls
// `input`, so the plain return below answers null.
IDirectInputA* create_direct_input()
{
    IDirectInputA* input = nullptr;
    if (FAILED(CoCreateInstance(kClsidDirectInput, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                kIidDirectInputA, (void**)&input)))
        return nullptr;
    if (FAILED(input->Initialize(GetModuleHandleA(nullptr), kDirectInputVersion))) release(input);
    return input;
}

// Only an input-lost answer is worth another try; any other failure ends the loop at once.
// Acquiring a device that is already acquired answers S_FALSE, which counts as success here.
bool acquire(IDirectInputDevice2A* device)
{
    HRESULT hr = device->Acquire();
    for (int attempt = 1; hr == DIERR_INPUTLOST && attempt < kAcquireAttempts; ++attempt) hr = device->Acquire();
    return SUCCEEDED(hr);
}

// The result of SetProperty is dropped on purpose: a device that refuses the property keeps its
// present value and setup goes on.
void set_dword(IDirectInputDevice2A* device, REFGUID property, DWORD value)
{
    DIPROPDWORD p = {};
    p.diph.dwSize = sizeof p;
    p.diph.dwHeaderSize = sizeof p.diph;
    p.diph.dwHow = DIPH_DEVICE;
    p.dwData = value;
    device->SetProperty(property, &p.diph);
}

// Leaves `*value` untouched when the device does not answer.
bool get_dword(IDirectInputDevice2A* device, REFGUID property, DWORD* value)
{
    DIPROPDWORD p = {};
    p.diph.dwSize = sizeof p;
    p.diph.dwHeaderSize = sizeof p.diph;
    p.diph.dwHow = DIPH_DEVICE;
    if (FAILED(device->GetProperty(property, &p.diph))) return false;
    *value = p.dwData;
    return true;
}

// Serves both directions: for SetProperty the limits are the request, for GetProperty they are
// only placeholders that the device overwrites. DirectInput rejects the structure unless both
// sizes are filled in.
DIPROPRANGE range_property(LONG minimum, LONG maximum)
{
    DIPROPRANGE p = {};
    p.diph.dwSize = sizeof p;
    p.diph.dwHeaderSize = sizeof p.diph;
    p.diph.dwHow = DIPH_DEVICE;
    p.lMin = minimum;
    p.lMax = maximum;
    return p;
}

// Absolute axes from -10000 to 10000 with a 20% dead zone; failures leave
// the device's own settings.
void setup_properties(IDirectInputDevice2A* device)
{
    // DirectInput refuses changes to properties such as these on an acquired device, so this whole
    // function has to run before acquire().
    set_dword(device, DIPROP_BUFFERSIZE, 16);
    set_dword(device, DIPROP_AXISMODE, DIPROPAXISMODE_ABS);
    DIPROPRANGE range = range_property(-10000, 10000);
    // When the requested range is refused, the device's own range is read and written back. The
    // limits may then differ from -10000 and 10000, so users of the axes must ask range() for
    // them.
    if (FAILED(device->SetProperty(DIPROP_RANGE, &range.diph))) {
        DIPROPRANGE own = range_property(0, 0);
        if (SUCCEEDED(device->GetProperty(DIPROP_RANGE, &own.diph))) device->SetProperty(DIPROP_RANGE, &own.diph);
    }
    // Both values are in ten-thousandths of the way from the centre to the end: 2000 is 20%, and
    // 9500 makes the axis report its limit from 95% of its travel.
    set_dword(device, DIPROP_DEADZONE, 2000);
    set_dword(device, DIPROP_SATURATION, 9500);
    DIDEVCAPS caps = {};
    // GetCapabilities fails unless the structure states its own size.
    caps.dwSize = sizeof caps;
    if (SUCCEEDED(device->GetCapabilities(&caps)) && (caps.dwFlags & DIDC_FORCEFEEDBACK))
        set_dword(device, DIPROP_AUTOCENTER, DIPROPAUTOCENTER_OFF);
}

class DirectInputJoystick : public JoystickDevice {
public:
    explicit DirectInputJoystick(IDirectInputDevice2A* device) : device_(device) {}
    ~DirectInputJoystick() override
    {
        // The device is dereferenced unchecked here and in the other methods, so the constructor
        // must be given a non-null one.
        device_->Unacquire();
        release(device_);
    }
    JoystickRead read_state(JoystickState* state) override
    {
        // The answer of Poll is not needed, because a lost device also shows in GetDeviceState
        // below.
        device_->Poll();
        DIJOYSTATE raw;
        HRESULT hr = device_->GetDeviceState(sizeof raw, &raw);
        // Loss of input has its own answer so that the caller can tell when reacquire() is worth
        // calling. `*state` is written only on Ok.
        if (hr == DIERR_INPUTLOST) return JoystickRead::InputLost;
        if (FAILED(hr)) return JoystickRead::Failed;
        static_assert(sizeof raw == sizeof *state, "the state layouts agree");
        std::memcpy(state, &raw, sizeof raw);
        return JoystickRead::Ok;
    }
    bool reacquire() override { return acquire(device_); }
    bool button_name(uint32_t index, std::string* name) override
    {
        DIDEVICEOBJECTINSTANCEA object = {};
        object.dwSize = sizeof object;
        // A button is addressed by its offset in the joystick data format, so `index` is the same
        // one as in JoystickState::buttons. A button the device lacks makes the call fail.
        if (FAILED(device_->GetObjectInfo(&object, DIJOFS_BUTTON(index), DIPH_BYOFFSET))) return false;
        *name = std::string(object.tszName, strnlen(object.tszName, sizeof object.tszName));
        return true;
    }
    bool range(int32_t* minimum, int32_t* maximum) override
    {
        DIPROPRANGE p = range_property(0, 0);
        if (FAILED(device_->GetProperty(DIPROP_RANGE, &p.diph))) return false;
        *minimum = p.lMin;
        *maximum = p.lMax;
        return true;
    }
    bool deadzone(int32_t* value) override
    {
        DWORD dead_zone;
        if (!get_dword(device_, DIPROP_DEADZONE, &dead_zone)) return false;
        *value = (int32_t)dead_zone;
        return true;
    }

private:
    IDirectInputDevice2A* device_;
};

// `list` must point to a vector of JoystickInstance, as joysticks() passes it. Each entry copies
// the name and GUID, because the instance data belongs to DirectInput.
BOOL CALLBACK collect_joystick(LPCDIDEVICEINSTANCEA instance, LPVOID list)
{
    return classlib::GuardCallback("collect_joystick", BOOL(DIENUM_STOP), [&]() -> BOOL {
        JoystickInstance entry;
        entry.name = std::string(instance->tszInstanceName, strnlen(instance->tszInstanceName, MAX_PATH));
        std::memcpy(entry.guid.bytes, &instance->guidInstance, sizeof entry.guid.bytes);
        ((std::vector<JoystickInstance>*)list)->push_back(entry);
        return DIENUM_CONTINUE;
    });
}

class WindowsDirectX : public DirectXSystem {
public:
    std::unique_ptr<DisplayDriver> create_display() override
    {
        IDirectDraw* draw = nullptr;
        if (FAILED(CoCreateInstance(kClsidDirectDraw, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                    kIidDirectDraw, (void**)&draw)))
            return nullptr;
        // A DirectDraw object made through COM must be initialized before use; null selects the
        // active display driver.
        if (FAILED(draw->Initialize(nullptr))) {
            release(draw);
            return nullptr;
        }
        return std::unique_ptr<DisplayDriver>(new DirectDrawDisplay(draw));
    }

    std::vector<JoystickInstance> joysticks() override
    {
        std::vector<JoystickInstance> list;
        IDirectInputA* input = create_direct_input();
        if (!input) return list;
        // The enumeration calls back before it returns, so passing the address of a local list is
        // fine.
        input->EnumDevices(DIDEVTYPE_JOYSTICK, collect_joystick, &list, DIEDFL_ATTACHEDONLY);
        release(input);
        return list;
    }

    // The order matters: data format, properties and cooperative level are set while the device is
    // still unacquired. The single exit path releases whatever was not handed to the result.
    std::unique_ptr<JoystickDevice> acquire_joystick(const GuidBytes& guid) override
    {
        IDirectInputA* input = create_direct_input();
        if (!input) return nullptr;
        GUID instance;
        std::memcpy(&instance, guid.bytes, sizeof instance);
        IDirectInputDeviceA* plain = nullptr;
        IDirectInputDevice2A* device = nullptr;
        if (SUCCEEDED(input->CreateDevice(instance, &plain, nullptr))) {
            // On failure `device` stays null and the steps below are skipped. On success it holds
            // its own reference, so the plain interface can go.
            plain->QueryInterface(kIidDirectInputDevice2A, (void**)&device);
            release(plain);
        }
        std::unique_ptr<JoystickDevice> joystick;
        if (device && SUCCEEDED(device->SetDataFormat(&c_dfDIJoystick))) {
            setup_properties(device);
            // Background access keeps the joystick readable while the main window is not in front.
            if (SUCCEEDED(device->SetCooperativeLevel(GetMainHwnd(), DISCL_EXCLUSIVE | DISCL_BACKGROUND))) {
                acquire(device);
                joystick.reset(new DirectInputJoystick(device));
                // The joystick object owns the reference now; without this the release below would
                // take it away from it.
                device = nullptr;
            }
        }
        release(device);
        release(input);
        return joystick;
    }
};

}  // namespace

DirectXSystem& SystemDirectX()
{
    static WindowsDirectX system;
    return system;
}
