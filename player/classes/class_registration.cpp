/*
 * Builds the table of registration functions that gives an interpreter its classes, and hands it
 * out as a list with its length. The preprocessor settles the contents: entries inside _WIN32
 * blocks drop out elsewhere, and the remaining ones close up without changing their relative
 * order. For example, Date_Register is followed by Folder_Register on Windows and directly by
 * FileStream_Register on other platforms. A new entry needs its header included under a condition
 * at least as wide as its own, or the table does not compile.
 */
#include "player/classes/class_registration.h"

#include "engine/corelib/corelib.h"
#include "objects/desktop/appglobals/app_globals.h"
#include "objects/desktop/dialogs/font_object_class.h"
#include "objects/desktop/dll/dll_class.h"
#include "objects/desktop/encryption/encryption_class.h"
#include "objects/desktop/flashplayer/flash_player_class.h"
#include "objects/desktop/flashplayer/movie_clip_class.h"
#include "objects/desktop/registry/registry_classes.h"
#include "objects/desktop/streams/file_stream.h"
#include "objects/desktop/streams/string_stream.h"
#include "objects/desktop/structs/struct_class.h"
#include "objects/desktop/sysinfo/sysinfo_class.h"
#include "objects/media/directx/directx_class.h"
#include "objects/media/image/image_data.h"
#include "objects/media/mail/mail_classes.h"
#include "objects/media/sound/sound_class.h"

#ifdef _WIN32
#include "objects/desktop/activex/activex_classes.h"
#include "objects/desktop/application/application_class.h"
#include "objects/desktop/appservices/appservices_classes.h"
#include "objects/desktop/controls/create_control.h"
#include "objects/desktop/datafile/datafile_class.h"
#include "objects/desktop/dialogs/dialogs_class.h"
#include "objects/desktop/drive/drive_classes.h"
#include "objects/desktop/files/folder_class.h"
#include "objects/desktop/form/form_class.h"
#include "objects/desktop/menu/menu_class.h"
#include "objects/desktop/pconn/pconn_class.h"
#include "objects/desktop/scripthost/scripthost_class.h"
#include "objects/desktop/shell/shell_classes.h"
#include "objects/desktop/toy/desktop_toy_class.h"
#include "objects/desktop/window/window_object.h"
#include "objects/media/inet/inet_class.h"
#include "objects/media/inet/ipconfig_class.h"
#include "objects/media/mci/mci_class.h"
#include "objects/media/printer/printer_class.h"
#include "objects/media/socket/socket_class.h"
#include "player/shell/splash_classes.h"
#endif

// The fixed order. Every class keeps its place relative to the others; a
// class family that is not part of this build has no entry.
static const ClassRegistrar kRegistrars[] = {
    GlobalFunctions_Register,
    Date_Register,
#ifdef _WIN32
    Folder_Register,
    Drive_Register,
#endif
    FileStream_Register,
    StringStream_Register,
    Math_Register,
    RegExp_Register,
    Array_Register,
    Boolean_Register,
    Function_Register,
    Number_Register,
    String_Register,
    Object_Register,
#ifdef _WIN32
    ActiveXObject_Register,
    Enumerator_Register,
    RegKey_Register,
    RegValue_Register,
    Ini_Register,
    Dialogs_Register,
#endif
    FontObject_Register,
#ifdef _WIN32
    Shell_Register,
    Shortcut_Register,
    URLShortcut_Register,
    MCI_Register,
    createControl_Register,  // with ActiveXControl
#endif
    FlashPlayer_Register,
    MovieClip_Register,
    AppGlobals_Register,
#ifdef _WIN32
    Window_Register,
#endif
    Mail_Register,
    SendMail_Register,
    RecvMail_Register,
#ifdef _WIN32
    Inet_Register,
    IPConfig_Register,
    SysInfo_Register,
    Socket_Register,
    Menu_Register,
    Application_Register,  // with _Appearance_, _SizeAndPos_, _Interaction_ and _Behaviour_
    AppServices_Register,  // _Tray_, _DragDrop_, _Clipboard_, _StatusBar_
    SplashWnd_Register,
    Splash2_Register,
#endif
    Image_Register,
#ifdef _WIN32
    Printer_Register,
    PConn_Register,
#endif
    DirectX_Register,  // with Joystick
    Dll_Register,  // DllParam, then Dll
    Sound_Register,  // with _SOund_Recording_ and _SOund_Playback_
    Encryption_Register,
#ifdef _WIN32
    DiskInfo_Register,
    DesktopToy_Register,
    DataFile_Register,
    Form_Register,
#endif
    Struct_Register,  // with StructArray
#ifdef _WIN32
    ScriptHost_Register,
#endif
};

// Nothing is registered here; the caller passes the list on to whatever runs the scripts.
// kRegistrars has static storage, so a list that refers to it stays usable after this call
// returns, and repeated calls describe the same table.
ClassRegistrarList player_class_registrars()
{
    // The length is computed from the array, so adding or removing an entry needs no change here.
    // It counts registration functions, not classes, since one function may register several:
    // Dll_Register is one entry but covers DllParam and Dll.
    return ClassRegistrarList{kRegistrars, sizeof kRegistrars / sizeof kRegistrars[0]};
}
