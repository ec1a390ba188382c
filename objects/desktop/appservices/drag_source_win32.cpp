// Dragging data out of the movie: what onDragGetData answers, offered
// through a data object of our own while OLE runs the drag.
#include <shlobj.h>

#include <cstring>

#include "engine/vm/calls.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "objects/desktop/appservices/drop_target_win32.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/script_hooks_win32.h"
#include "objects/media/image/image_data.h"
#include "objects/media/image/packed_dib.h"

namespace {

// Holds its own copy of the dragged bytes, so serving a request never goes back to the
// interpreter. It lives on the heap and is deleted by the Release that brings the count to zero;
// the private destructor keeps others from deleting it directly.
class DragDataObject : public IDataObject {
public:
    explicit DragDataObject(std::vector<DragItem> items) : items_(std::move(items)) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *out = static_cast<IDataObject*>(this);
            // The caller receives a counted reference and has to release it.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG left = --references_;
        if (!left) delete this;
        return left;
    }

    // Each request gets a new global block filled from the matching item, so a receiver can keep
    // or change its block without touching items_.
    STDMETHODIMP GetData(FORMATETC* wanted, STGMEDIUM* medium) override
    {
        if (!wanted || !medium) return E_INVALIDARG;
        const DragItem* item = Find(*wanted);
        if (!item) return DV_E_FORMATETC;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, item->bytes.size());
        void* target = block ? GlobalLock(block) : nullptr;
        if (!target) {
            if (block) GlobalFree(block);
            return E_OUTOFMEMORY;
        }
        if (!item->bytes.empty()) std::memcpy(target, item->bytes.data(), item->bytes.size());
        GlobalUnlock(block);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        // With no release object named, the receiver owns the block and frees it through
        // ReleaseStgMedium.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    // Uses the same Find as GetData, so the two agree on which requests can be met.
    STDMETHODIMP QueryGetData(FORMATETC* wanted) override
    {
        return wanted && Find(*wanted) ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        // The data does not depend on a target device, so the device pointer is cleared and the
        // answer says the format is equivalent to the one asked about.
        if (out) out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Formats are listed only for reading, in keeping with SetData, which takes nothing.
        if (direction != DATADIR_GET) return E_NOTIMPL;
        std::vector<FORMATETC> formats;
        for (const DragItem& item : items_) formats.push_back({item.format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
        return SHCreateStdEnumFmtEtc(UINT(formats.size()), formats.data(), out);
    }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    virtual ~DragDataObject() = default;

    // The returned pointer leads into items_, which is not changed after construction.
    const DragItem* Find(const FORMATETC& wanted) const
    {
        // tymed is a mask of the media the caller accepts, so one bit is tested: a request for
        // TYMED_HGLOBAL | TYMED_ISTREAM still matches and is answered with global memory.
        if (!(wanted.tymed & TYMED_HGLOBAL) || wanted.dwAspect != DVASPECT_CONTENT) return nullptr;
        for (const DragItem& item : items_)
            if (item.format == wanted.cfFormat) return &item;
        return nullptr;
    }

    // Starts at 1 for the creator, who gives that reference up with Release.
    ULONG references_ = 1;
    std::vector<DragItem> items_;
};

// The mouse decides: Escape cancels, releasing the button drops.
class DragSource : public IDropSource {
public:
    // Hands out the pointer without counting, since the counts of this object are constants and do
    // not control its lifetime.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDropSource) {
            *out = static_cast<IDropSource*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // lives on the caller's stack
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape) return DRAGDROP_S_CANCEL;
        // The drop happens once neither button is down. With MK_LBUTTON | MK_CONTROL the drag goes
        // on; with MK_CONTROL alone it drops.
        if (!(keys & (MK_LBUTTON | MK_RBUTTON))) return DRAGDROP_S_DROP;
        return S_OK;
    }
    // Leaves the choice of cursor to OLE.
    STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// The buffer is zero-filled and longer than the text by the terminator, so the end mark needs no
// separate write. "Hi" takes 2 + 1 = 3 bytes as CF_TEXT and 4 + 2 = 6 as CF_UNICODETEXT.
DragItem TextItem(CLIPFORMAT format, const void* text, size_t bytes, size_t terminator)
{
    DragItem item{format, std::vector<uint8_t>(bytes + terminator, 0)};
    if (bytes) std::memcpy(item.bytes.data(), text, bytes);
    return item;
}

}  // namespace

IDataObject* NewDragDataObject(std::vector<DragItem> items) { return new DragDataObject(std::move(items)); }

std::vector<DragItem> DragItemsForValue(ScriptVM* vm, const ScriptValue& value)
{
    std::vector<DragItem> items;
    void* header = nullptr;
    void* bits = nullptr;
    // The picture is tried first; without both a header and bits the value falls through to the
    // text formats.
    Image_GetDib(vm, value, &header, &bits);
    if (header && bits) {
        // CF_DIB wants header and pixels in one continuous block, so the two separate parts are
        // packed into a buffer of the computed size.
        DragItem item{CF_DIB, std::vector<uint8_t>(PictureToPackedSize(header))};
        PictureToPacked(header, bits, item.bytes.data());
        items.push_back(std::move(item));
        return items;
    }
    std::string ansi = host_text_to_ansi(vm, value);
    ScriptValue text;
    value_to_string(vm, value, &text);
    items.push_back(TextItem(CF_TEXT, ansi.data(), ansi.size(), 1));
    // length counts 16-bit units, hence the doubling to get bytes and a terminator of two.
    items.push_back(TextItem(CF_UNICODETEXT, text.u.s->text, size_t(text.u.s->length) * 2, 2));
    return items;
}

// Asks the script for the data, turns the answer into items and then runs the drag. Failure at any
// step before DoDragDrop ends it without a drag.
void BeginMovieDrag()
{
    CScriptDropTarget& target = ScriptDropTarget();
    ScriptVM* vm = target.handlers.vm();
    ScriptValue handler = target.handlers.Get(kOnDragGetData);
    // Dragging out depends on the drop target being registered, so setting enable to false
    // switches this direction off as well.
    if (!target.registered() || handler.tag != TagFunction) return;

    ScriptValue answer;
    if (!CallServiceHandler(vm, "_DragDrop_", handler, {}, &answer)) return;
    std::vector<DragItem> items;
    {
        // The answer is held only by this local variable, so it is rooted to keep the collector
        // from freeing it while the conversion allocates.
        TemporaryRoots roots(vm);
        roots.add(&answer);
        if (!vm_host_entry(vm, false, true, [&] {
                items = DragItemsForValue(vm, answer);
                return 1;
            }))
            return;
    }
    IDataObject* data = NewDragDataObject(std::move(items));
    DragSource source;
    DWORD effect = DROPEFFECT_NONE;
    // Does not return until the drag is dropped or cancelled, which is why source can live on the
    // stack.
    DoDragDrop(data, &source, DROPEFFECT_COPY, &effect);
    // Gives up the creator's reference. If a receiver still holds one, the count goes from 2 to 1
    // and the object stays alive.
    data->Release();
}
