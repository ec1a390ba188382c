// The windows that host the Flash control. CShockwaveFlash hosts the main
// frame's control: it takes the control's own window over, so it sees the
// control's messages first (input filters, context commands, transparent
// painting, the script's cursor) and hands the rest to the control. CSWF is
// the plain host of splash windows and off-screen renderers.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "control_host.h"
#include "movie_rect_map.h"
#include "shockwave_flash.h"
#include "window.h"

class CLayeredPainter;

constexpr UINT kFlashControlId = 1113;

// Process-wide state of the main control's host.
struct FlashHostGlobals {
    int zoomStep = 0;                  // never reset
    HCURSOR customCursor = nullptr;    // the script's cursor; null for the control's own
    bool paintSuspended = false;       // while GetSpriteBounds calls a frame label
    bool resizeGuard = false;          // while the host or the painter moves windows itself
    RECT savedMainWindowRect = {0, 0, 0, 0};  // written by the painter when it takes over
    bool regionMode = false;           // the script asked for a window region over a layered window
};
FlashHostGlobals& FlashHostState();

class CShockwaveFlash : public classlib::Window {
public:
    CShockwaveFlash();
    ~CShockwaveFlash() override;

    // Creates the registered control by class id (or from a control file),
    // takes its window over and applies the settings' transparent state.
    BOOL CreateFlashControl(const wchar_t* window_name, DWORD style, const RECT& rect, HWND parent, UINT id);
    BOOL CreateFlashControlFromDll(const wchar_t* control_path, const wchar_t* window_name, DWORD style,
                                   const RECT& rect, HWND parent, UINT id);
    // The generic entry: created by class id, the interface queried, the
    // window not taken over.
    BOOL Create(const wchar_t* window_name, DWORD style, const RECT& rect, HWND parent, UINT id);
    bool QueryControlDispatch();

    // Puts Movie; when the control accepts it, keeps the stage size and
    // tells the Application object.
    void OpenMovie(const std::string& path);
    void ReleaseControl();
    // Releases the control, the painter, the custom cursor and the region,
    // then destroys the window.
    void DestroyWindow();
    void SetControlRegion(HRGN region);
    HRGN controlRegion() const { return control_region_; }

    int GetVariableTwips(const wchar_t* name);
    bool GetSpriteBounds(PixelRect* twips);
    bool MapMovieRect(const PixelRect& twips, PixelRect* client);

    IShockwaveFlash* control() const { return control_; }
    classlib::ControlHost& site() { return host_; }
    int stageWidth() const { return stage_width_; }
    int stageHeight() const { return stage_height_; }
    bool transparentMode() const { return transparent_mode_ != 0; }

    // Thin forwarders; failed calls are ignored.
    bool GetPlaying();
    void PutPlaying(bool playing);
    int GetScaleMode();
    void PutScaleMode(int mode);
    void PutBackgroundColor(long rgb);
    bool GetLoop();
    void PutLoop(bool loop);
    void Zoom(int factor);
    void Play();
    void Stop();
    void Back();
    void Forward();
    void Rewind();
    std::wstring GetMovie();
    std::wstring GetQuality2();
    void PutQuality2(const std::wstring& quality);
    void TCallLabel(const wchar_t* target, const wchar_t* label);

    // The window-drag state of the mouse filter.
    int dragPending = 0;
    POINT pressPoint = {0, 0};
    HWND previousCapture = nullptr;
    int capturing = 0;
    RECT pressWindowRect = {0, 0, 0, 0};

protected:
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
    bool PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(UINT id, LPARAM lparam);

private:
    BOOL TakeOver(HRESULT created);
    LRESULT OnSetTransparent(WPARAM on);
    LRESULT OnPaint();
    LRESULT OnMouse(UINT msg, WPARAM wparam, LPARAM lparam);
    LRESULT OnKey(UINT msg, WPARAM wparam, LPARAM lparam);
    void UpdateControlMenu(HMENU popup, UINT index);
    void ReleaseInterface();

    int transparent_mode_ = 0;
    std::unique_ptr<CLayeredPainter> painter_;
    int drag_armed_ = 0;
    IShockwaveFlash* control_ = nullptr;  // one reference held
    HRGN control_region_ = nullptr;
    int stage_width_ = 0, stage_height_ = 0;
    classlib::ControlHost host_;
};

class CSWF : public classlib::Window {
public:
    CSWF() = default;
    ~CSWF() override;

    BOOL CreateFlashControl(const wchar_t* window_name, DWORD style, const RECT& rect, HWND parent, UINT id);
    BOOL CreateFlashControlFromDll(const wchar_t* control_path, const wchar_t* window_name, DWORD style,
                                   const RECT& rect, HWND parent, UINT id);
    BOOL Create(const wchar_t* window_name, DWORD style, const RECT& rect, HWND parent, UINT id)
    {
        return CreateFlashControl(window_name, style, rect, parent, id);
    }
    void SetMovie(const std::string& path);

    IShockwaveFlash* control() const { return control_; }
    classlib::ControlHost& site() { return host_; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

private:
    BOOL TakeOver(HRESULT created);

    IShockwaveFlash* control_ = nullptr;  // one reference held
    classlib::ControlHost host_;
};
