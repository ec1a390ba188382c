/*
 * Registers the four service classes in turn on the interpreter passed in.
 */
#include "objects/desktop/appservices/appservices_classes.h"

void AppServices_Register(ScriptVM* vm)
{
    SysTray_Register(vm);
    DragDrop_Register(vm);
    Clipboard_Register(vm);
    StatusBar_Register(vm);
}
