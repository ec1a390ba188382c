// Decisions of the main frame that need no window: private-message values,
// colours, the aspect-ratio correction after a resize, the script's choice
// of control file, and the command ranges.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "movie_rect_map.h"

// WM_SETSCALEMODE's lParam (the settings' scale bits) to the control's
// ScaleMode: 0x1 show all, 0x2 no border, 0x100 exact fit, 0x10 no scale.
// False for any other value.
bool ScaleModeFromSettingsBits(uint32_t bits, int* mode);

// A COLORREF (0x00BBGGRR) as the control's 0xRRGGBB.
uint32_t ColorRefToFlashColor(uint32_t colorref);

// The window rectangle after a user resize, corrected to the client aspect
// ratio: a resize that kept the width (a horizontal edge was dragged) gets
// its width from the client height, any other its height from the client width.
PixelRect KeepAspectRatio(const PixelRect& before, const PixelRect& after, int client_width, int client_height,
                          double ratio);

// The control file a "_GetFlashPlayer" script answered: a text with ':' is
// taken as it is, any other non-empty text below the program's folder ('/'
// turned into '\', one leading '\' dropped); "" unless that file exists.
std::string ScriptedControlPath(const std::string& answer, const std::string& program_folder,
                                const std::function<bool(const std::string&)>& file_exists);

// Commands of the script's own menus.
constexpr unsigned kFirstScriptMenuCommand = 47000, kLastScriptMenuCommand = 56999;
inline bool IsScriptMenuCommand(unsigned id) { return id >= kFirstScriptMenuCommand && id <= kLastScriptMenuCommand; }

struct ScriptVM;
struct ProjectSettings;

// setWindowless's arguments (ProcArgs: cell 0 the count): none gives shape
// 0; a string becomes the mask file name (at most 259 characters) with
// shape 2; any other value shape 1 when it converts to true, else 0.
void SetWindowShapeSettings(ScriptVM* vm, const struct ScriptValue* args, ProjectSettings& settings);
