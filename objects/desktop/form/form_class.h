// Form: further windows, each a dialog showing a movie in its own Flash
// control, modal or modeless. Windows only.
#pragma once

#include <optional>
#include <string>

#include "engine/vm/vm.h"
#include "objects/desktop/script_handler.h"

class CFormDlg;

// A Form's instance data. The strings are read when the Form is shown.
struct FormData {
    ScriptVM* vm = nullptr;
    ClassDescriptor* cls = nullptr;  // for the Form value onExit gets as `this`
    std::optional<std::string> movie;
    bool show_caption = false;
    bool can_drag = false;
    std::optional<std::string> clip_region;
    std::optional<std::string> init_vars;
    std::optional<std::string> caption;
    CFormDlg* dialog = nullptr;
    HandlerCell on_exit;
    // The Form value the constructor made (not a root: its finaliser ends
    // the instance), and a root node holding it while the dialog exists, so
    // that a shown Form outlives the variable it was shown from.
    HostObject* self = nullptr;
    RootNode* shown = nullptr;
};

void Form_Register(ScriptVM* vm);
