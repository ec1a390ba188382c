// The player's FlashPlayer host: the main frame's Flash control, called
// through the control-interface wrappers.
#include "objects/desktop/flashplayer/flash_player_host.h"

#include <windows.h>

#include <cstdlib>

#include "objects/desktop/host_frame_win32.h"
#include "objects/desktop/main_window_win32.h"
#include "player/flash_control_interface.h"

namespace {

// Carries out each FlashOp as one wrapper call on the main frame's Flash control and puts what
// comes back into a FlashAnswer. Invoke asks for the control interface, hands it to call, and
// releases it again; call picks the wrapper by operation and leaves most out-values to the small
// read helpers. The control is looked up anew for each use, so a missing frame or control simply
// makes that request answer false. The one switchable piece of state is g_host, which decides
// whether callers get this host or a substitute.
const wchar_t* wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Takes a wrapper's text answer (a heap copy, or null when the control gave
// none).
void take_text(wchar_t* text, FlashAnswer* answer)
{
    // A null text leaves the answer as it was, so has_text stays false in a fresh answer. An empty
    // but non-null text still sets it.
    if (!text) return;
    answer->text.assign(reinterpret_cast<const char16_t*>(text));
    answer->has_text = true;
    // The assign above has copied the characters, so the buffer can go; the caller must not touch
    // its pointer afterwards.
    free(text);
}

// The helpers expect a wrapper that takes the control and one out pointer and returns nonzero on
// success. The number is stored even when the call fails, and is 0 then unless the wrapper wrote
// something. On Windows long has 32 bits, so the cast loses nothing.
template <class Read>
bool read_number(IShockwaveFlash* flash, Read read, FlashAnswer* answer)
{
    long number = 0;
    int done = read(flash, &number);
    answer->number = int32_t(number);
    return done != 0;
}

// Reduces the flag to 0 or 1: a wrapper that yields -1 for true is answered as 1.
template <class Read>
bool read_flag(IShockwaveFlash* flash, Read read, FlashAnswer* answer)
{
    int flag = 0;
    int done = read(flash, &flag);
    answer->number = flag != 0;
    return done != 0;
}

// The integer properties the wrappers read into an int.
template <class Read>
bool read_int(IShockwaveFlash* flash, Read read, FlashAnswer* answer)
{
    int value = 0;
    int done = read(flash, &value);
    answer->number = value;
    return done != 0;
}

template <class Read>
bool read_text(IShockwaveFlash* flash, Read read, FlashAnswer* answer)
{
    // Must start as null, because take_text frees whatever is here, even after a failed read.
    wchar_t* text = nullptr;
    int done = read(flash, &text);
    take_text(text, answer);
    return done != 0;
}

// Cases with a plain result return at once, any nonzero wrapper result becoming true. Those that
// fill the local text break out instead, to reach the shared ending that frees it.
bool call(IShockwaveFlash* f, FlashOp op, const FlashArgs& a, FlashAnswer* answer)
{
    const int32_t* n = a.number;
    // Both pointers borrow from the arguments, which must stay unchanged during the call. Reading
    // UTF-16 as wchar_t works because wchar_t is 16 bits wide on Windows.
    const wchar_t* t0 = wide(a.text[0]);
    const wchar_t* t1 = wide(a.text[1]);
    wchar_t* text = nullptr;
    int done = 0;
    switch (op) {
    case FlashOp::Play: return FlashPlay(f);
    case FlashOp::Stop: return FlashStop(f);
    case FlashOp::Back: return FlashBack(f);
    case FlashOp::Forward: return FlashForward(f);
    case FlashOp::Rewind: return FlashRewind(f);
    case FlashOp::StopPlay: return FlashStopPlay(f);
    case FlashOp::CurrentFrame: return read_number(f, FlashCurrentFrame, answer);
    case FlashOp::IsPlaying: return read_flag(f, FlashIsPlaying, answer);
    case FlashOp::PercentLoaded: return read_number(f, FlashPercentLoaded, answer);
    case FlashOp::FlashVersion: return read_number(f, FlashFlashVersion, answer);
    case FlashOp::SetZoomRect: return FlashSetZoomRect(f, n[0], n[1], n[2], n[3]);
    case FlashOp::Zoom: return FlashZoom(f, n[0]);
    case FlashOp::Pan: return FlashPan(f, n[0], n[1], n[2]);
    case FlashOp::GotoFrame: return FlashGotoFrame(f, n[0]);
    // Needs the frame number besides the out pointer, so it cannot go through read_flag, but it
    // normalises the result in the same way.
    case FlashOp::FrameLoaded: {
        int loaded = 0;
        done = FlashFrameLoaded(f, n[0], &loaded);
        answer->number = loaded != 0;
        return done;
    }
    case FlashOp::LoadMovie: return FlashLoadMovie(f, n[0], t0);
    case FlashOp::SetVariable: return FlashSetVariable(f, t0, t1);
    case FlashOp::GetVariable: done = FlashGetVariable(f, t0, &text); break;
    case FlashOp::TGotoFrame: return FlashTGotoFrame(f, t0, n[0]);
    case FlashOp::TGotoLabel: return FlashTGotoLabel(f, t0, t1);
    case FlashOp::TCurrentFrame: {
        long frame = 0;
        done = FlashTCurrentFrame(f, t0, &frame);
        answer->number = int32_t(frame);
        return done;
    }
    case FlashOp::TCurrentLabel: done = FlashTCurrentLabel(f, t0, &text); break;
    case FlashOp::TPlay: return FlashTPlay(f, t0);
    case FlashOp::TStopPlay: return FlashTStopPlay(f, t0);
    case FlashOp::TGetProperty: done = FlashTGetProperty(f, t0, n[0], &text); break;
    case FlashOp::TSetProperty: return FlashTSetProperty(f, t0, n[0], t1);
    case FlashOp::TCallFrame: return FlashTCallFrame(f, t0, n[0]);
    case FlashOp::TCallLabel: return FlashTCallLabel(f, t0, t1);
    // The wrapper writes straight into the answer, with no local copy between.
    case FlashOp::TGetPropertyNum: return FlashTGetPropertyNum(f, t0, n[0], &answer->real);
    case FlashOp::TSetPropertyNum: return FlashTSetPropertyNum(f, t0, n[0], a.real);
    case FlashOp::GetTotalFrames: return read_number(f, FlashGetTotalFrames, answer);
    case FlashOp::GetPlaying: return read_flag(f, FlashGetPlaying, answer);
    case FlashOp::SetPlaying: return FlashSetPlaying(f, n[0]);
    case FlashOp::GetQuality: return read_int(f, FlashGetQuality, answer);
    case FlashOp::SetQuality: return FlashSetQuality(f, n[0]);
    case FlashOp::GetScaleMode: return read_int(f, FlashGetScaleMode, answer);
    case FlashOp::SetScaleMode: return FlashSetScaleMode(f, n[0]);
    case FlashOp::GetAlignMode: return read_int(f, FlashGetAlignMode, answer);
    case FlashOp::SetAlignMode: return FlashSetAlignMode(f, n[0]);
    case FlashOp::GetBackgroundColor: return read_number(f, FlashGetBackgroundColor, answer);
    case FlashOp::SetBackgroundColor: return FlashSetBackgroundColor(f, n[0]);
    case FlashOp::GetLoop: return read_flag(f, FlashGetLoop, answer);
    case FlashOp::SetLoop: return FlashSetLoop(f, n[0]);
    case FlashOp::GetMovie: return read_text(f, FlashGetMovie, answer);
    case FlashOp::SetMovie: return FlashSetMovie(f, t0);
    case FlashOp::GetFrameNum: return read_number(f, FlashGetFrameNum, answer);
    case FlashOp::SetFrameNum: return FlashSetFrameNum(f, n[0]);
    case FlashOp::GetWMode: return read_text(f, FlashGetWMode, answer);
    case FlashOp::SetWMode: return FlashSetWMode(f, t0);
    case FlashOp::GetSAlign: return read_text(f, FlashGetSAlign, answer);
    case FlashOp::SetSAlign: return FlashSetSAlign(f, t0);
    case FlashOp::GetBase: return read_text(f, FlashGetBase, answer);
    case FlashOp::SetBase: return FlashSetBase(f, t0);
    case FlashOp::GetScale: return read_text(f, FlashGetScale, answer);
    case FlashOp::SetScale: return FlashSetScale(f, t0);
    case FlashOp::GetBGColor: return read_text(f, FlashGetBGColor, answer);
    case FlashOp::SetBGColor: return FlashSetBGColor(f, t0);
    case FlashOp::GetQuality2: return read_text(f, FlashGetQuality2, answer);
    case FlashOp::SetQuality2: return FlashSetQuality2(f, t0);
    case FlashOp::GetSWRemote: return read_text(f, FlashGetSWRemote, answer);
    case FlashOp::SetSWRemote: return FlashSetSWRemote(f, t0);
    case FlashOp::GetFlashVars: return read_text(f, FlashGetFlashVars, answer);
    case FlashOp::SetFlashVars: return FlashSetFlashVars(f, t0);
    case FlashOp::GetMenu: return read_flag(f, FlashGetMenu, answer);
    case FlashOp::SetMenu: return FlashSetMenu(f, n[0]);
    case FlashOp::GetDeviceFont: return read_flag(f, FlashGetDeviceFont, answer);
    case FlashOp::SetDeviceFont: return FlashSetDeviceFont(f, n[0]);
    case FlashOp::GetEmbedMovie: return read_flag(f, FlashGetEmbedMovie, answer);
    case FlashOp::SetEmbedMovie: return FlashSetEmbedMovie(f, n[0]);
    }
    // Reached by the operations that broke out of the switch. The text is taken before success is
    // checked, so a buffer left by a failed call is freed too.
    take_text(text, answer);
    return done != 0;
}

class MainFrameHost : public FlashPlayerHost {
public:
    bool HasControl() override { return Dispatch() != nullptr; }

    bool Invoke(FlashOp op, const FlashArgs& args, FlashAnswer* answer) override
    {
        IDispatch* dispatch = Dispatch();
        IShockwaveFlash* flash = nullptr;
        // The null test must come first, as it guards the QueryInterface call. On this early exit
        // the answer is untouched and there is no reference to release.
        if (!dispatch || FAILED(dispatch->QueryInterface(flash::kInterfaceId, reinterpret_cast<void**>(&flash))))
            return false;
        bool done = call(flash, op, args, answer);
        // Balances the reference QueryInterface added. The answer holds only copies, so it
        // outlives the interface.
        flash->Release();
        return done;
    }

    void GetStageSize(int* width, int* height) override
    {
        *width = *height = 0;
        // Without a frame the size stays 0 by 0.
        if (HostFrame* frame = MainHostFrame()) frame->GetMovieStageSize(width, height);
    }

    void GetClientSize(int* width, int* height) override
    {
        // Zeroed so that a missing window, or a failed GetClientRect, gives a size of 0 by 0.
        RECT client = {0, 0, 0, 0};
        if (HWND main = GetMainHwnd()) GetClientRect(main, &client);
        *width = client.right - client.left;
        *height = client.bottom - client.top;
    }

    bool GetSilentPrint() override { return MainFrameFlags().silent_print; }
    void SetSilentPrint(bool silent) override { MainFrameFlags().silent_print = silent; }

    uintptr_t FlashWindow() override
    {
        // A null window handle becomes 0, the interface's value for no window.
        return reinterpret_cast<uintptr_t>(MainFlashHwnd());
    }

private:
    // Null both when there is no main frame and when the frame has no control, so callers need one
    // test.
    static IDispatch* Dispatch()
    {
        HostFrame* frame = MainHostFrame();
        return frame ? frame->FlashDispatch() : nullptr;
    }
};

MainFrameHost g_main_frame_host;
// Borrowed, not owned: whoever sets a host must keep it alive until it is replaced or reset with
// null.
FlashPlayerHost* g_host = nullptr;

}  // namespace

// The choice is made on every call, so a pointer kept by a caller does not follow a later
// FlashPlayer_UseHost.
FlashPlayerHost* FlashPlayer_Host() { return g_host ? g_host : &g_main_frame_host; }
void FlashPlayer_UseHost(FlashPlayerHost* host) { g_host = host; }
