// The one process-wide drop target of the main Flash window, and the data a
// drag out of the movie offers. Windows only.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "objects/desktop/appservices/service_class.h"

// Handler cells, by index.
enum DropHandler {
    kOnDragEnterText, kOnDragEnterFiles, kOnDragLeave, kOnDragOverText, kOnDragOverFiles,
    kOnDropText, kOnDropFiles, kOnDragGetData, kDropHandlerCount
};

class CScriptDropTarget : public IDropTarget {
public:
    CScriptDropTarget() : handlers(kDropHandlerCount) {}
    virtual ~CScriptDropTarget() { Revoke(); }
    CScriptDropTarget(const CScriptDropTarget&) = delete;
    CScriptDropTarget& operator=(const CScriptDropTarget&) = delete;

    // Registers the target for the window; true when it is registered now
    // (or was already). A registration for a window that is gone is dropped.
    bool Register(HWND window);
    void Revoke();
    bool registered() const { return registered_ != 0; }

    HandlerCells handlers;

    // IUnknown: the object is process-wide, so counting only answers.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // IDropTarget
    STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;
    STDMETHODIMP DragOver(DWORD keys, POINTL at, DWORD* effect) override;
    STDMETHODIMP DragLeave() override;
    STDMETHODIMP Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;

private:
    void FireOffered(int text_handler, int files_handler);

    uint32_t registered_ = 0;
    HWND window_ = nullptr;
    bool offers_text_ = false, offers_files_ = false;  // of the drag in progress
};

CScriptDropTarget& ScriptDropTarget();

// One item of dragged data: a clipboard format and its bytes (one HGLOBAL's
// contents).
struct DragItem {
    CLIPFORMAT format;
    std::vector<uint8_t> bytes;
};
// A data object offering the items through global memory; one reference.
IDataObject* NewDragDataObject(std::vector<DragItem> items);

// What the drag out offers for the value onDragGetData answered: an Image
// as CF_DIB, anything else as its text in CF_TEXT and CF_UNICODETEXT.
std::vector<DragItem> DragItemsForValue(ScriptVM* vm, const ScriptValue& value);
