// Clipboard (global "_Clipboard_"): screen and movie pictures and text put
// on the clipboard, text and pictures taken from it. The clipboard is
// opened for the main window each time.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/appservices/appservices_classes.h"
#include "objects/desktop/appservices/global_block_text_win32.h"
#include "objects/desktop/appservices/service_class.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/media/image/image_data.h"
#include "objects/media/image/image_system.h"
#include "objects/media/image/picture_capture.h"

namespace {

// The order has to match kMemberNames: ServiceClass_Define interns the names by index, and
// Clipboard_method switches on the index it gets back.
enum Member { M_COPY_BITMAP_SCREEN, M_COPY_BITMAP_MOVIE, M_COPY_TEXT, M_PASTE, M_PASTE_BITMAP, M_TO_STRING, M_COUNT };
const char* const kMemberNames[M_COUNT] = {"copyBitmap_Screen", "copyBitmap_Movie", "copyText",
                                           "paste",             "pasteBitmap",      "toString"};

// Holds the clipboard open for its lifetime.
class OpenedClipboard {
public:
    // The open result is kept because only a successful open may be paired with CloseClipboard.
    // Copying is deleted for the same reason: a copy would close the clipboard a second time.
    OpenedClipboard() : open_(OpenClipboard(GetMainHwnd()) != FALSE) {}
    ~OpenedClipboard()
    {
        if (open_) CloseClipboard();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    bool ok() const { return open_; }

private:
    bool open_;
};

// A captured picture put on the clipboard as CF_DIB.
bool CopyCapture(ScriptVM* vm, ScriptValue* args, bool movie)
{
    // Script arguments start at args[1], and those not given stay 0. A call with just 10 and 20
    // therefore captures with the values 10, 20, 0, 0.
    int rect[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        if (proc_arg_count(args) > k) rect[k] = value_to_int32(vm, args[k + 1]);
    void* header = nullptr;
    void* bits = nullptr;
    bool captured = movie ? ImageCaptureMovie(rect[0], rect[1], rect[2], rect[3], &header, &bits)
                          : ImageCaptureScreen(rect[0], rect[1], rect[2], rect[3], &header, &bits);
    bool copied = captured && CopyDibToClipboard(header, bits) != 0;
    // Both blocks are freed here whether or not the capture and the copy worked; free accepts the
    // null pointers they start as.
    std::free(header);
    std::free(bits);
    return copied;
}

bool CopyText(const std::string& text)
{
    OpenedClipboard clipboard;
    if (!clipboard.ok()) return false;
    // Emptying makes the window that opened the clipboard its owner, which has to happen before
    // SetClipboardData.
    EmptyClipboard();
    // The extra byte carries the NUL that ends CF_TEXT data, so "abc" takes 4 bytes. The block has
    // to be movable for the clipboard to accept it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    void* target = block ? GlobalLock(block) : nullptr;
    if (!target) {
        if (block) GlobalFree(block);
        return false;
    }
    std::memcpy(target, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // On success the system owns the block, so it must not be freed or written to afterwards.
    if (SetClipboardData(CF_TEXT, block)) return true;
    GlobalFree(block);  // the clipboard did not take it
    return false;
}

void Paste(ScriptVM* vm, ScriptValue* result)
{
    {
        OpenedClipboard clipboard;
        if (clipboard.ok()) {
            // The handle belongs to the clipboard and is only good while it is open, so the text
            // is copied out inside this scope. When the clipboard holds no text the handle is null
            // and the script gets an empty string.
            set_text(vm, result, GlobalBlockText<char16_t>(GetClipboardData(CF_UNICODETEXT)));
            return;
        }
    }
    // Reached only when the first open failed. The answer is null if this open fails too or there
    // is no CF_TEXT.
    OpenedClipboard again;
    HANDLE ansi = again.ok() ? GetClipboardData(CF_TEXT) : nullptr;
    if (ansi) host_text_from_ansi(vm, result, GlobalBlockText<char>(ansi));
    else *result = value_null();
}

void PasteBitmap(ScriptVM* vm, ScriptValue* result)
{
    *result = value_null();
    void* header = nullptr;
    void* bits = nullptr;
    {
        // This scope closes the clipboard before Image_FromDib runs, so header and bits must not
        // point into the clipboard's own block. The early return leaves the null set at the top as
        // the answer.
        OpenedClipboard clipboard;
        HANDLE dib = clipboard.ok() ? GetClipboardData(CF_DIB) : nullptr;
        if (!dib || !DibFromGlobalHandle(static_cast<HGLOBAL>(dib), &header, &bits)) return;
    }
    Image_FromDib(vm, result, header, bits);
}

// Returns 1 when the member was handled here and 0 for one this class does not have.
int Clipboard_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result, ScriptValue* args)
{
    switch (class_member_index(cls, atom, M_COUNT)) {
    case M_COPY_BITMAP_SCREEN: *result = value_bool(CopyCapture(vm, args, false)); return 1;
    case M_COPY_BITMAP_MOVIE: *result = value_bool(CopyCapture(vm, args, true)); return 1;
    case M_COPY_TEXT: {
        // Only a string is accepted: copyText(5) answers false and leaves the clipboard as it was,
        // since the tag is tested before CopyText runs.
        ScriptValue text = proc_arg(args, 1);
        *result = value_bool(text.tag == TagString && CopyText(host_text_to_ansi(vm, text)));
        return 1;
    }
    case M_PASTE: Paste(vm, result); return 1;
    case M_PASTE_BITMAP: PasteBitmap(vm, result); return 1;
    case M_TO_STRING: host_text_from_ansi(vm, result, "[object Clipboard]"); return 1;
    default: return 0;
    }
}

}  // namespace

void Clipboard_Register(ScriptVM* vm)
{
    // No end callback is passed because this class keeps no script handlers.
    ClassDescriptor* cls = ServiceClass_Define(vm, "_Clipboard_", kMemberNames, M_COUNT, nullptr);
    cls->method = Clipboard_method;
}
