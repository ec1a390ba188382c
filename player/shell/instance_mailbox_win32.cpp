/*
 * Lets one running player call a script function in another. The listener puts its window handle
 * at the start of a named shared memory block; CallOtherInstance reads the handle there and sends
 * the packed call to that window as WM_COPYDATA. OnCopyData in the listener parses it, runs the
 * function, writes the reply behind the handle and returns the reply's length. The caller reads
 * the reply only after the send has returned, and the list of open mailboxes decides which calls
 * are answered.
 */
#include "instance_mailbox.h"

#include <cstring>
#include <map>

#include "engine/vm/script_interp.h"
#include "instance_calls.h"
#include "main_frame.h"
#include "shell_services.h"

namespace {

// The mailboxes this process listens on, by handle. Only calls that name one
// of them are answered: any program can send WM_COPYDATA to the window.
std::map<HANDLE, std::string>& OpenMailboxes()
{
    static std::map<HANDLE, std::string> mailboxes;
    return mailboxes;
}

bool IsListeningOn(const std::string& name)
{
    for (const auto& entry : OpenMailboxes())
        if (entry.second == name) return true;
    return false;
}

// A view of the whole mailbox of that name, unmapped and closed with it.
class MailboxView {
public:
    explicit MailboxView(const char* name)
    {
        mapping_ = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
        if (mapping_) bytes_ = static_cast<unsigned char*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        MEMORY_BASIC_INFORMATION info;
        // The region size is rounded up to whole pages, so a 100-byte mailbox shows up as 4096
        // bytes on x86.
        if (bytes_ && VirtualQuery(bytes_, &info, sizeof info)) size_ = info.RegionSize;
    }
    ~MailboxView()
    {
        if (bytes_) UnmapViewOfFile(bytes_);
        if (mapping_) CloseHandle(mapping_);
    }
    // A copy would unmap the view and close the mapping a second time.
    MailboxView(const MailboxView&) = delete;
    MailboxView& operator=(const MailboxView&) = delete;

    // The layout needs the handle and at least the reply's first byte.
    bool ok() const { return bytes_ && size_ > kIpcReplyOffset; }
    unsigned char* bytes() const { return bytes_; }
    size_t size() const { return size_ < kIpcMailboxSize ? size_ : kIpcMailboxSize; }

private:
    HANDLE mapping_ = nullptr;
    unsigned char* bytes_ = nullptr;
    size_t size_ = 0;
};

}  // namespace

HANDLE CreateIpcMailbox(HWND window, const char* name, DWORD size)
{
    // The smallest size accepted is 5: four bytes of handle and one for the reply's NUL.
    if (!name || size <= kIpcReplyOffset) return nullptr;
    // If the name already exists, Windows opens that mapping with its old size, and the handle
    // written below replaces the one stored there.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    if (!mapping) return nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) {
        CloseHandle(mapping);
        return nullptr;
    }
    // Window handles carry only 32 significant bits on 64-bit Windows too, so four bytes serve
    // both kinds of process.
    uint32_t handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    std::memcpy(view, &handle, sizeof handle);
    // The mapping handle alone keeps the memory alive from here on.
    UnmapViewOfFile(view);
    OpenMailboxes()[mapping] = name;
    return mapping;
}

void CloseIpcMailbox(HANDLE mailbox)
{
    if (!mailbox || mailbox == INVALID_HANDLE_VALUE) return;
    // The entry goes before the handle is closed, as Windows may give the same handle value to
    // another object afterwards.
    OpenMailboxes().erase(mailbox);
    CloseHandle(mailbox);
}

std::optional<std::string> CallOtherInstance(const char* mailbox, const char* function, const char* arguments)
{
    if (!mailbox || !function) return std::nullopt;
    MailboxView view(mailbox);
    if (!view.ok()) return std::nullopt;

    InstanceCall call;
    call.mailbox = mailbox;
    call.function = function;
    call.arguments = SplitCallArguments(arguments ? arguments : "");
    std::vector<char> payload = BuildCallPayload(call);
    COPYDATASTRUCT data = {0, DWORD(payload.size()), payload.data()};
    uint32_t handle;
    std::memcpy(&handle, view.bytes(), sizeof handle);
    HWND listener = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
    // SendMessage blocks until the listener's window procedure has returned, so payload and data
    // may be locals and the reply is in place when it is read below.
    LRESULT length = SendMessageA(listener, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));

    // The listener answers the reply's length; the reply stays inside the mailbox.
    const unsigned char* reply = view.bytes() + kIpcReplyOffset;
    // The listener returns -1 for a refused call and 0 without an interpreter. An empty result
    // also has length 0 and so counts as no result. The first byte catches a reply that was too
    // long and was written as empty.
    if (length <= 0 || reply[0] == 0) return std::nullopt;
    size_t n = size_t(length) < view.size() - kIpcReplyOffset ? size_t(length) : view.size() - kIpcReplyOffset;
    return std::string(reinterpret_cast<const char*>(reply), strnlen(reinterpret_cast<const char*>(reply), n));
}

void WriteIpcReply(const char* mailbox, const std::string& text)
{
    MailboxView view(mailbox);
    if (!view.ok()) return;
    unsigned char* reply = view.bytes() + kIpcReplyOffset;
    // In a full mailbox of 65536 bytes the longest reply is 65531 characters: with the NUL it
    // fills the 65532 bytes after the handle.
    if (!IpcReplyFits(text.size()) || text.size() + 1 > view.size() - kIpcReplyOffset) {
        reply[0] = 0;
        return;
    }
    std::memcpy(reply, text.c_str(), text.size() + 1);
}

LRESULT OnCopyData(CMainFrame& frame, HWND, const COPYDATASTRUCT* data)
{
    ScriptInterp* interp = frame.scripts().interp();
    if (!interp) return 0;
    InstanceCall call;
    if (!data || data->cbData == 0 || !ParseCallPayload(data->lpData, data->cbData, &call)) return -1;
    // Checked before any script runs, so a message that names some other mailbox has no effect.
    if (!IsListeningOn(call.mailbox)) return -1;
    std::optional<std::string> result = AnswerInstanceCall(interp, call);
    if (!result) return -1;
    WriteIpcReply(call.mailbox.c_str(), *result);
    // The length of the whole result, even when WriteIpcReply stored an empty reply because it did
    // not fit.
    return LRESULT(result->size());
}
