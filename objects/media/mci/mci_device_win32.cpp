/*
 * Drives MCI devices through mciSendCommand and gives each object a child window to play in and to
 * receive completion notices. Script verbs enter at MciRunVerb and reach the driver mainly through
 * send(), which adds the object's notify and wait flags and keeps the error code in last_error.
 * Notices come back to PlaybackWindowProc, which finds the script object through a parameter
 * record stored in the window. The window owns that record and the script object owns the device
 * record, so a dying object first cuts the link in MciReleaseDeviceLater. The playback class must
 * be registered before the first window is made.
 */
#include "objects/desktop/host_frame_win32.h"
#include "objects/media/mci/mci_device_win32.h"

#include <digitalv.h>

#include "callback_guard.h"
#include "deferred_work.h"
#include "engine/vm/calls.h"
#include "engine/vm/class.h"
#include "engine/vm/error.h"

namespace {

const char kPlaybackClass[] = "Tarvek_Playback_Window";

HWND g_parent_override = nullptr;

// The callback window and the notify and wait flags every call carries.
DWORD common_flags(const MciDeviceData& device)
{
    return (device.notify ? MCI_NOTIFY : 0) | (device.wait ? MCI_WAIT : 0);
}

DWORD_PTR callback_of(const MciDeviceData& device) { return DWORD_PTR(device.window); }

// Sends a command whose error becomes the object's last error.
template <class Params>
bool send(MciDeviceData& device, UINT message, DWORD flags, Params& params)
{
    params.dwCallback = callback_of(device);
    // Success overwrites the error as well, with 0, so last_error describes the latest command
    // only.
    device.last_error = mciSendCommandA(device.device_id, message, flags | common_flags(device), DWORD_PTR(&params));
    return device.last_error == 0;
}

MciDeviceData* device_of(const PlaybackWindowParam* param)
{
    // A released object leaves null in the record, so messages that arrive before the window is
    // destroyed find no device.
    if (!param || param->object.tag != TagHostObject) return nullptr;
    return static_cast<MciDeviceData*>(param->object.u.h->instance);
}

bool play_or_record(MciDeviceData& device, UINT message, DWORD flags)
{
    MCI_RECORD_PARMS params = {};  // the same layout as MCI_PLAY_PARMS
    // A negative bound means unset. A from of 0 sends MCI_FROM with 0, while -1 leaves the flag
    // out and the device starts at its current position.
    if (device.from >= 0) {
        flags |= MCI_FROM;
        params.dwFrom = DWORD(device.from);
    }
    if (device.to >= 0) {
        flags |= MCI_TO;
        params.dwTo = DWORD(device.to);
    }
    return send(device, message, flags, params);
}

// A video device plays in the playback window, placed by the object's
// position and size (the source size when either is 0).
void show_video(MciDeviceData& device)
{
    MCI_DGV_WINDOW_PARMSA window = {};
    window.dwCallback = callback_of(device);
    window.hWnd = device.window;
    // The commands in this function bypass send(), so a refusal neither changes last_error nor
    // raises a notice.
    if (mciSendCommandA(device.device_id, MCI_WINDOW, MCI_DGV_WINDOW_HWND, DWORD_PTR(&window)) != 0) return;
    RECT rect = {0, 0, device.width, device.height};
    // One zero is enough to drop both values: 320 by 0 takes the whole source size, not 320 by the
    // source height.
    if (device.width == 0 || device.height == 0) {
        MCI_DGV_RECT_PARMS where = {};
        where.dwCallback = callback_of(device);
        mciSendCommandA(device.device_id, MCI_WHERE, MCI_DGV_WHERE_SOURCE, DWORD_PTR(&where));
        rect = where.rc;  // left, top, width, height
    }
    MCI_DGV_PUT_PARMS put = {};
    put.dwCallback = callback_of(device);
    put.rc = rect;
    mciSendCommandA(device.device_id, MCI_PUT, MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT, DWORD_PTR(&put));
    // Windows are created hidden and 0 by 0, so this is where the picture first shows. The size
    // change also reaches resize() through WM_SIZE.
    SetWindowPos(device.window, nullptr, device.left, device.top, rect.right, rect.bottom,
                 SWP_SHOWWINDOW | SWP_NOZORDER);
}

void open_device(MciDeviceData& device, uint32_t& alias_counter)
{
    // The generated alias is kept, so reopening the same object uses it again and takes no new
    // number from the counter.
    if (!device.alias) device.alias = MciGeneratedAlias(alias_counter++);
    MCI_OPEN_PARMSA params = {};
    DWORD flags = MCI_OPEN_ALIAS;
    params.lpstrAlias = device.alias->c_str();
    // Without a type MCI chooses the device from the file name's extension, so an empty type is
    // left out instead of being sent.
    if (device.device_type && !device.device_type->empty()) {
        flags |= MCI_OPEN_TYPE;
        params.lpstrDeviceType = device.device_type->c_str();
    }
    if (device.file_name) {
        flags |= MCI_OPEN_ELEMENT;
        params.lpstrElementName = device.file_name->c_str();
    }
    if (device.sharable) flags |= MCI_OPEN_SHAREABLE;
    if (!send(device, MCI_OPEN, flags, params)) return;
    // Must be stored before the capability query and show_video, which address the device by this
    // id.
    device.device_id = params.wDeviceID;
    device.from = device.to = -1;
    if (MciDevCapsItem(device, MCI_GETDEVCAPS_HAS_VIDEO) && device.window) show_video(device);
}

void close_device(MciDeviceData& device)
{
    MCI_GENERIC_PARMS params = {};
    bool closed = send(device, MCI_CLOSE, 0, params);
    if (device.window)
        SetWindowPos(device.window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    // After a failed close the id is kept, so that another close or the release of the object can
    // still address the device.
    if (closed) device.device_id = 0;
}

bool step(MciDeviceData& device, DWORD flags)
{
    MCI_ANIM_STEP_PARMS params = {};
    params.dwFrames = device.frames;
    return send(device, MCI_STEP, flags, params);
}

bool seek(MciDeviceData& device, DWORD flags)
{
    MCI_SEEK_PARMS params = {};
    // dwTo counts only with MCI_TO; the seeks to start and end pass it along unused.
    params.dwTo = DWORD(device.to);
    return send(device, MCI_SEEK, flags, params);
}

bool update(MciDeviceData& device)
{
    MCI_DGV_UPDATE_PARMS params = {};
    HDC dc = device.window ? GetDC(device.window) : nullptr;  // never the screen's
    params.hDC = dc;
    params.rc = RECT{0, 0, device.width, device.height};
    bool done = send(device, MCI_UPDATE, MCI_DGV_UPDATE_HDC | MCI_DGV_RECT, params);
    if (dc) ReleaseDC(device.window, dc);
    return done;
}

bool where(MciDeviceData& device)
{
    MCI_DGV_RECT_PARMS params = {};
    if (!send(device, MCI_WHERE, MCI_DGV_WHERE_SOURCE, params)) return false;
    // The source size replaces the stored one, so a later open or update works with these numbers.
    device.width = params.rc.right;
    device.height = params.rc.bottom;
    return true;
}

bool send_generic(MciDeviceData& device, UINT message, DWORD flags)
{
    MCI_GENERIC_PARMS params = {};
    return send(device, message, flags, params);
}

bool set_audio(MciDeviceData& device, DWORD audio, DWORD on_off)
{
    MCI_SET_PARMS params = {};
    params.dwAudio = audio;
    return send(device, MCI_SET, MCI_SET_AUDIO | on_off, params);
}

void paint(HWND window, MciDeviceData* device)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // A child window fills this one, so painting is passed on to it by invalidating the same area.
    HWND child = GetWindow(window, GW_CHILD);
    if (child) {
        InvalidateRect(child, &ps.rcPaint, FALSE);
    } else {
        bool drawn = false;
        if (device && device->device_id) {
            MCI_DGV_UPDATE_PARMS params = {};
            params.hDC = dc;
            // MCI_WAIT makes the driver finish before EndPaint takes the context back.
            drawn = mciSendCommandA(device->device_id, MCI_UPDATE, MCI_WAIT | MCI_DGV_UPDATE_HDC | MCI_DGV_UPDATE_PAINT,
                                    DWORD_PTR(&params)) == 0;
        }
        if (!drawn) FillRect(dc, &ps.rcPaint, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    EndPaint(window, &ps);
}

void resize(HWND window, MciDeviceData* device)
{
    RECT client;
    GetClientRect(window, &client);
    if (HWND child = GetWindow(window, GW_CHILD)) {
        MoveWindow(child, 0, 0, client.right, client.bottom, TRUE);
    } else if (device && device->device_id) {
        MCI_DGV_PUT_PARMS put = {};
        // The client rectangle starts at 0, 0, so its right and bottom equal the width and height
        // that MCI expects there.
        put.rc = client;
        mciSendCommandA(device->device_id, MCI_PUT, MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT, DWORD_PTR(&put));
    }
}

void fire_notify(PlaybackWindowParam* param, WPARAM code)
{
    if (!param || !param->on_notify) return;
    ScriptValue self = param->object;
    CallScriptHandler(param->vm, param->on_notify->Get(), [&](HandlerCall& call) {
        call.self = self;
        call.Add(value_int(int64_t(code)));
    });
}

LRESULT CALLBACK PlaybackWindowProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Null until WM_CREATE, since some messages come before it, and null again after WM_DESTROY.
    // The handlers below accept a null record.
    auto* param = reinterpret_cast<PlaybackWindowParam*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    classlib::GuardCallback("PlaybackWindowProc", [&] {
        switch (msg) {
        case WM_CREATE:
            param = static_cast<PlaybackWindowParam*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
            SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(param));
            break;
        case WM_DESTROY:
            // Cleared before the delete because messages still follow WM_DESTROY, WM_NCDESTROY for
            // one, and would read the freed record.
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            delete param;
            param = nullptr;
            break;
        case WM_SIZE: resize(window, device_of(param)); break;
        case WM_PAINT: paint(window, device_of(param)); break;  // validated already: DefWindowProc has nothing left
        case MM_MCINOTIFY: fire_notify(param, wparam); break;
        default: break;
        }
    });
    return DefWindowProcA(window, msg, wparam, lparam);
}

}  // namespace

void MciReleaseDeviceLater(MciDeviceData* device)
{
    HWND window = device->window;
    if (window) {
        if (auto* param = reinterpret_cast<PlaybackWindowParam*>(GetWindowLongPtrA(window, GWLP_USERDATA))) {
            // The parameter record lives until WM_DESTROY, but on_notify points into the device
            // that the caller deletes next.
            param->on_notify = nullptr;
            param->object = value_null();
        }
    }
    MCIDEVICEID id = device->device_id;
    if (!id && !window) return;
    // The id and window are captured by value, since the device record is gone by the time this
    // runs. The device is closed before the window it may be drawing into is destroyed.
    classlib::DoLater([id, window] {
        if (id) mciSendCommandA(id, MCI_CLOSE, 0, 0);
        // The parent may have destroyed its child in the meantime.
        if (window && IsWindow(window)) DestroyWindow(window);
    });
}

void MciRegisterPlaybackClass()
{
    WNDCLASSA wc = {};
    // A second registration under the same name would fail, so a repeated call stops here.
    if (GetClassInfoA(GetModuleHandleA(nullptr), kPlaybackClass, &wc)) return;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PlaybackWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = kPlaybackClass;
    RegisterClassA(&wc);
}

// Affects windows made from now on; existing ones keep their parent. Null goes back to the host's
// main window.
void MciSetPlaybackParent(HWND parent) { g_parent_override = parent; }

HWND MciCreatePlaybackWindow(PlaybackWindowParam* param)
{
    HWND parent = g_parent_override;
    if (!parent) parent = MainFlashHwnd();
    HWND window = parent ? CreateWindowExA(0, kPlaybackClass, "Playback", WS_CHILD, 0, 0, 0, 0, parent, nullptr,
                                           GetModuleHandleA(nullptr), param)
                         : nullptr;
    if (!window) delete param;  // WM_CREATE never took it
    return window;
}

uint32_t MciStatusItem(MciDeviceData& device, DWORD item, DWORD flags)
{
    MCI_STATUS_PARMS params = {};
    params.dwItem = item;
    params.dwTrack = device.track;
    send(device, MCI_STATUS, MCI_STATUS_ITEM | flags, params);
    // The parameters start zeroed, so a failed query normally returns 0, which looks the same as a
    // real 0; last_error tells them apart.
    return uint32_t(params.dwReturn);
}

uint32_t MciDevCapsItem(MciDeviceData& device, DWORD item)
{
    MCI_GETDEVCAPS_PARMS params = {};
    params.dwItem = item;
    send(device, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM, params);
    return uint32_t(params.dwReturn);
}

void MciSetTimeFormat(MciDeviceData& device, uint32_t format)
{
    MCI_SET_PARMS params = {};
    params.dwTimeFormat = format;
    send(device, MCI_SET, MCI_SET_TIME_FORMAT, params);
}

void MciSetChannel(MciDeviceData& device, uint32_t channel)
{
    // Stored before the device is asked, so channel reads back what was written even when the
    // device refuses it. A value such as 3 is stored and sends nothing.
    device.channel = channel;
    switch (channel) {
    case 0: set_audio(device, MCI_SET_AUDIO_ALL, MCI_SET_ON); break;
    case 1:
        set_audio(device, MCI_SET_AUDIO_LEFT, MCI_SET_ON);
        set_audio(device, MCI_SET_AUDIO_RIGHT, MCI_SET_OFF);
        break;
    case 2:
        set_audio(device, MCI_SET_AUDIO_LEFT, MCI_SET_OFF);
        set_audio(device, MCI_SET_AUDIO_RIGHT, MCI_SET_ON);
        break;
    default: break;
    }
}

void MciRunVerb(MciDeviceData& device, MciVerb verb, uint32_t& alias_counter)
{
    bool done = false;
    switch (verb) {
    case MciVerb::None: return;
    case MciVerb::Open: open_device(device, alias_counter); return;
    case MciVerb::Close: close_device(device); return;
    case MciVerb::Play: play_or_record(device, MCI_PLAY, 0); return;
    case MciVerb::Record:
        play_or_record(device, MCI_RECORD, device.record_mode ? MCI_RECORD_OVERWRITE : MCI_RECORD_INSERT);
        return;
    case MciVerb::Pause: send_generic(device, MCI_PAUSE, 0); return;
    case MciVerb::Stop: send_generic(device, MCI_STOP, 0); return;
    case MciVerb::Resume: send_generic(device, MCI_RESUME, 0); return;
    case MciVerb::Eject: {
        MCI_SET_PARMS params = {};
        send(device, MCI_SET, MCI_SET_DOOR_OPEN, params);
        return;
    }
    case MciVerb::Save: {
        MCI_SAVE_PARMSA params = {};
        params.lpfilename = device.file_name ? device.file_name->c_str() : "";  // never a null name to the driver
        send(device, MCI_SAVE, MCI_SAVE_FILE, params);
        return;
    }
    case MciVerb::Update: update(device); return;
    case MciVerb::Where: where(device); return;
    case MciVerb::Back: done = step(device, MCI_ANIM_STEP_REVERSE); break;
    case MciVerb::Step: done = step(device, MCI_ANIM_STEP_FRAMES); break;
    case MciVerb::Prev: done = seek(device, MCI_SEEK_TO_START); break;
    case MciVerb::Next: done = seek(device, MCI_SEEK_TO_END); break;
    case MciVerb::Seek: done = seek(device, MCI_TO); break;
    }
    // Only the step and seek verbs get here; the others return from the switch. Clearing from
    // after a successful move lets the next play start at the new position, not at the old bound.
    if (done && MciVerbClearsFrom(verb)) device.from = -1;
}

std::string MciErrorText(MCIERROR error, size_t buffer_size)
{
    std::string text(buffer_size, '\0');
    if (!mciGetErrorStringA(error, &text[0], UINT(buffer_size))) return {};
    // Cuts the text at its first zero: a 40 character message in a 128 byte buffer comes back with
    // length 40.
    text.resize(strlen(text.c_str()));
    return text;
}
