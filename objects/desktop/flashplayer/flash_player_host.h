// What the FlashPlayer class needs from the main Flash control and the main
// window, behind one small interface so the class runs against a fake
// control in tests. The player's own host works on the main frame's control.
#pragma once

#include <cstdint>
#include <string>

#include "engine/vm/value.h"

struct ScriptVM;

// One operation of the control's interface. The comments name what a call
// passes in FlashArgs and what it answers in FlashAnswer.
enum class FlashOp : uint8_t {
    // No arguments.
    Play, Stop, Back, Forward, Rewind, StopPlay,
    CurrentFrame,   // -> number
    IsPlaying,      // -> number (0 or 1)
    PercentLoaded,  // -> number
    FlashVersion,   // -> number
    // Numbers in number[0..3].
    SetZoomRect,  // left, top, right, bottom
    Zoom,         // percent
    Pan,          // x, y, mode
    GotoFrame,    // frame
    FrameLoaded,  // frame -> number (0 or 1)
    // Texts in text[0..1], then numbers and real.
    LoadMovie,         // number[0] layer, text[0] url
    SetVariable,       // name, value
    GetVariable,       // name -> text
    TGotoFrame,        // target, number[0] frame
    TGotoLabel,        // target, label
    TCurrentFrame,     // target -> number
    TCurrentLabel,     // target -> text
    TPlay, TStopPlay,  // target
    TGetProperty,      // target, number[0] property -> text
    TSetProperty,      // target, number[0] property, text[1] value
    TCallFrame,        // target, number[0] frame
    TCallLabel,        // target, label
    TGetPropertyNum,   // target, number[0] property -> real
    TSetPropertyNum,   // target, number[0] property, real
    // Properties: a read answers number or text, a write passes number[0]
    // or text[0].
    GetTotalFrames,
    GetPlaying, SetPlaying,
    GetQuality, SetQuality,
    GetScaleMode, SetScaleMode,
    GetAlignMode, SetAlignMode,
    GetBackgroundColor, SetBackgroundColor,
    GetLoop, SetLoop,
    GetMovie, SetMovie,
    GetFrameNum, SetFrameNum,
    GetWMode, SetWMode,
    GetSAlign, SetSAlign,
    GetBase, SetBase,
    GetScale, SetScale,
    GetBGColor, SetBGColor,
    GetQuality2, SetQuality2,
    GetSWRemote, SetSWRemote,
    GetFlashVars, SetFlashVars,
    GetMenu, SetMenu,
    GetDeviceFont, SetDeviceFont,
    GetEmbedMovie, SetEmbedMovie,
};

struct FlashArgs {
    std::u16string text[2];
    int32_t number[4] = {0, 0, 0, 0};
    double real = 0;
};

struct FlashAnswer {
    int32_t number = 0;
    double real = 0;
    std::u16string text;
    bool has_text = false;  // the control gave a text (a null one counts as none)
};

class FlashPlayerHost {
public:
    virtual ~FlashPlayerHost() = default;
    // False when there is no main Flash control.
    virtual bool HasControl() = 0;
    // True when the control call succeeded.
    virtual bool Invoke(FlashOp op, const FlashArgs& args, FlashAnswer* answer) = 0;
    // The loaded movie's stage and the main window's client area, in pixels.
    virtual void GetStageSize(int* width, int* height) = 0;
    virtual void GetClientSize(int* width, int* height) = 0;
    virtual bool GetSilentPrint() = 0;
    virtual void SetSilentPrint(bool silent) = 0;
    // The main Flash window's handle, 0 when there is none.
    virtual uintptr_t FlashWindow() = 0;
};

// The host the class uses; the player's own unless a test gives another
// (null restores the player's).
FlashPlayerHost* FlashPlayer_Host();
void FlashPlayer_UseHost(FlashPlayerHost* host);

// Services of neighbouring classes, given by them when they are built in:
// the Window class wraps window handles and keeps their right-click
// handlers; MovieClip makes the value of a movie clip path. Without them,
// the Flash window has no script value and path prefixes read as unhandled.
struct FlashWindowServices {
    // Window_Wrap: out := the Window value of the handle.
    void (*wrap)(ScriptVM* vm, uintptr_t hwnd, ScriptValue* out);
    // The handle of a Window value, 0 for anything else.
    uintptr_t (*handle_of)(const ScriptValue& value);
    // Sets (a function) or clears (anything else) the right-click handler
    // of the window's record.
    void (*set_right_click_handler)(ScriptVM* vm, const ScriptValue& window, const ScriptValue& handler);
};
struct FlashMovieClipServices {
    void (*make)(ScriptVM* vm, const char16_t* path, size_t length, ScriptValue* out);
};
void FlashPlayer_SetWindowServices(const FlashWindowServices* services);
void FlashPlayer_SetMovieClipServices(const FlashMovieClipServices* services);
