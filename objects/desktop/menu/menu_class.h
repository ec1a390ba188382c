// The Menu script class: menu bars and pop-up menus of scripts, with
// command strings for items, item icons, accelerators from item texts and
// the class-wide onCommand and onUpdateItem handlers. The main frame hands
// it the commands 47000 to 56999 (script_hooks.h). Windows build only.
#pragma once

#include "engine/vm/vm.h"

class ResourceProvider;

void Menu_Register(ScriptVM* vm);

// Where load finds "MENUS" resources; null: the program's own module.
void SetMenuResourceProvider(ResourceProvider* resources);
