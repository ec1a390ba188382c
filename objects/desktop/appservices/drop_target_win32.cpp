/*
 * Receives OLE drags over one window and passes them to script handlers. Register ties the single
 * target object to a window, after which OLE calls DragEnter, DragOver and then either DragLeave
 * or Drop. DragEnter records which kinds of data are offered, and DragOver relies on that record
 * because OLE gives it no data object. Drop reads the data itself, copies it out and fires at most
 * one handler with it.
 */
#include "objects/desktop/appservices/drop_target_win32.h"

#include <shellapi.h>

#include "callback_guard.h"
#include "engine/corelib/class_support.h"
#include "objects/desktop/appservices/global_block_text_win32.h"
#include "objects/desktop/host_text.h"

namespace {

constexpr const char* kGlobal = "_DragDrop_";

// Asks whether the format is available without having it rendered; lindex -1 stands for the whole
// content.
bool Offers(IDataObject* data, CLIPFORMAT format)
{
    FORMATETC wanted = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return data && data->QueryGetData(&wanted) == S_OK;
}

// The medium of a format in global memory; false when the object has none.
bool GetGlobal(IDataObject* data, CLIPFORMAT format, STGMEDIUM* medium)
{
    FORMATETC wanted = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (FAILED(data->GetData(&wanted, medium))) return false;
    // A source may answer with another medium or an empty handle. That is released here, so the
    // caller has to release the medium only after true.
    if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) return true;
    ReleaseStgMedium(medium);
    return false;
}

// Reads the block without freeing it; Drop releases the medium afterwards.
std::vector<std::string> DroppedFiles(HGLOBAL block)
{
    std::vector<std::string> paths;
    HDROP drop = static_cast<HDROP>(block);
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH + 1] = {};
        UINT length = DragQueryFileA(drop, i, path, MAX_PATH);
        // The length is capped so that the string cannot reach past the buffer: 12 stays 12, while
        // 300 would become MAX_PATH, 260.
        paths.emplace_back(path, length < MAX_PATH ? length : MAX_PATH);
    }
    return paths;
}

void Fire(CScriptDropTarget& target, int index, HandlerBuild build = {})
{
    CallServiceHandler(target.handlers.vm(), kGlobal, target.handlers.Get(index), build);
}

}  // namespace

CScriptDropTarget& ScriptDropTarget()
{
    // Built on first use and kept until the process ends, which is why QueryInterface can hand out
    // the pointer without counting.
    static CScriptDropTarget target;
    return target;
}

bool CScriptDropTarget::Register(HWND window)
{
    // Registering the same live window again is a plain success; OLE would refuse a second
    // registration.
    if (registered_ && window_ == window && IsWindow(window)) return true;
    Revoke();  // a registration for a window that is gone
    if (!window || FAILED(RegisterDragDrop(window, this))) return false;
    window_ = window;
    registered_ = 1;
    return true;
}

void CScriptDropTarget::Revoke()
{
    // A destroyed window cannot be revoked, so only the fields are cleared then. Calling this
    // while unregistered does no harm.
    if (registered_ && IsWindow(window_)) RevokeDragDrop(window_);
    registered_ = 0;
    window_ = nullptr;
}

STDMETHODIMP CScriptDropTarget::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
        *out = static_cast<IDropTarget*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

void CScriptDropTarget::FireOffered(int text_handler, int files_handler)
{
    // A drag can offer both kinds, in which case both handlers run, files first.
    if (offers_files_) Fire(*this, files_handler);
    if (offers_text_) Fire(*this, text_handler);
}

STDMETHODIMP CScriptDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect)
{
    return classlib::GuardCallback("DragEnter", E_UNEXPECTED, [&] {
        offers_text_ = Offers(data, CF_TEXT) || Offers(data, CF_UNICODETEXT);
        offers_files_ = Offers(data, CF_HDROP);
        FireOffered(kOnDragEnterText, kOnDragEnterFiles);
        // The effect follows from the offered formats alone; what a handler returns has no
        // influence on it.
        if (effect) *effect = offers_text_ || offers_files_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    });
}

STDMETHODIMP CScriptDropTarget::DragOver(DWORD, POINTL, DWORD* effect)
{
    return classlib::GuardCallback("DragOver", E_UNEXPECTED, [&] {
        FireOffered(kOnDragOverText, kOnDragOverFiles);
        if (effect) *effect = offers_text_ || offers_files_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    });
}

STDMETHODIMP CScriptDropTarget::DragLeave()
{
    return classlib::GuardCallback("DragLeave", E_UNEXPECTED, [&] {
        Fire(*this, kOnDragLeave);
        // Cleared after the handler has run, so nothing carries over to the next drag.
        offers_text_ = offers_files_ = false;
        return S_OK;
    });
}

STDMETHODIMP CScriptDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect)
{
    return classlib::GuardCallback("Drop", E_UNEXPECTED, [&] {
        // OLE sends no DragLeave after a drop, so the flags are cleared here too.
        offers_text_ = offers_files_ = false;
        bool dropped = false;
        STGMEDIUM medium = {};
        // Formats are tried in a fixed order, and the first one delivered wins. Unicode comes
        // before ANSI because it does not depend on a code page. In each branch the data is copied
        // and the medium released before script code runs.
        if (data && GetGlobal(data, CF_UNICODETEXT, &medium)) {
            std::u16string text = GlobalBlockText<char16_t>(medium.hGlobal);
            ReleaseStgMedium(&medium);
            dropped = true;
            Fire(*this, kOnDropText, [&](HandlerCall& call) { set_text(handlers.vm(), call.Next(), text); });
        } else if (data && GetGlobal(data, CF_TEXT, &medium)) {
            std::string text = GlobalBlockText<char>(medium.hGlobal);
            ReleaseStgMedium(&medium);
            dropped = true;
            Fire(*this, kOnDropText, [&](HandlerCall& call) { host_text_from_ansi(handlers.vm(), call.Next(), text); });
        } else if (data && GetGlobal(data, CF_HDROP, &medium)) {
            std::vector<std::string> paths = DroppedFiles(medium.hGlobal);
            ReleaseStgMedium(&medium);
            dropped = true;
            Fire(*this, kOnDropFiles, [&](HandlerCall& call) { host_text_array_from_ansi(handlers.vm(), call.Next(), paths); });
        }
        if (effect) *effect = dropped ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    });
}
