/*
 * Runs one FTP session through WinINet, whose functions are looked up at run time. Connect opens a
 * root handle and a connection beneath it; the file and directory operations need that connection
 * and fail without it. Transfers and searches use further handles that close at the end of their
 * scope. Text bound for the server passes FtpTextFitsCommand first, and transfers copy small
 * blocks, asking the progress callback after each whether to go on.
 */
#include "objects/media/inet/ftp_client_win32.h"

#include <cstdio>

#include "objects/media/inet/internet_library_win32.h"
#include "objects/media/inet/scoped_file.h"
#include "objects/media/inet/transfer_rules.h"

namespace {

constexpr DWORD kFindFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
constexpr DWORD kTransferFlags = INTERNET_FLAG_RELOAD | FTP_TRANSFER_TYPE_BINARY;
constexpr size_t kBlockSize = 512;

template <class Proc>
bool look_up(HMODULE module, const char* name, Proc* proc)
{
    *proc = (Proc)(void*)GetProcAddress(module, name);
    return *proc != nullptr;
}

// WinINet takes a null user name as a request for its default, which for FTP is an anonymous
// login; an empty string would not mean the same.
const char* text_or_none(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

CFtpClient::CFtpClient()
{
    HMODULE module = LoadLibraryA("wininet.dll");
    if (!module) return;
    // The chain stops at the first missing export. module_ is set only when all were found, so a
    // set module_ means that every procedure pointer can be called.
    bool complete = look_up(module, "InternetOpenA", &open_) && look_up(module, "InternetConnectA", &connect_) &&
                    look_up(module, "InternetSetOptionA", &set_option_) &&
                    look_up(module, "InternetReadFile", &read_file_) &&
                    look_up(module, "InternetCloseHandle", &close_handle_) &&
                    look_up(module, "FtpFindFirstFileA", &find_first_) &&
                    look_up(module, "FtpOpenFileA", &open_file_) &&
                    look_up(module, "FtpGetCurrentDirectoryA", &get_current_) &&
                    look_up(module, "FtpSetCurrentDirectoryA", &set_current_) &&
                    look_up(module, "FtpCreateDirectoryA", &create_dir_) &&
                    look_up(module, "FtpRemoveDirectoryA", &remove_dir_) &&
                    look_up(module, "FtpDeleteFileA", &delete_file_) &&
                    look_up(module, "FtpRenameFileA", &rename_) &&
                    look_up(module, "InternetFindNextFileA", &find_next_) &&
                    look_up(module, "InternetWriteFile", &write_file_) &&
                    look_up(module, "FtpGetFileSize", &get_file_size_);
    if (complete) module_ = module;
    else FreeLibrary(module);
}

CFtpClient::~CFtpClient()
{
    // Must come before FreeLibrary, because Close calls into the library.
    Close();
    if (module_) FreeLibrary(module_);
}

void CFtpClient::SetHost(const std::string& host) { host_ = StripFtpHostScheme(host); }

void CFtpClient::Close()
{
    // The connection was opened from the root handle, so it is closed first. Both are nulled
    // afterwards, which makes a second Close do nothing.
    if (connection_) close_handle_(connection_);
    if (root_) close_handle_(root_);
    connection_ = root_ = nullptr;
}

bool CFtpClient::Connect()
{
    if (!module_) return false;
    // An existing session is dropped before anything is checked, so a failed Connect leaves the
    // client disconnected, not on its old server.
    Close();
    if (!FtpTextFitsCommand(user) || !FtpTextFitsCommand(password)) return false;
    ProxyAccess access = FtpProxyAccess(proxy);
    root_ = open_(kInternetUserAgent, (DWORD)access, access == kProxyNamed ? proxy.c_str() : nullptr, nullptr, 0);
    if (!root_) return false;
    // Set on the root handle before connecting, so that they are in place when the proxy is
    // contacted. The + 1 counts the terminating null.
    if (access == kProxyNamed && !proxyUser.empty() && !proxyPassword.empty()) {
        set_option_(root_, INTERNET_OPTION_PROXY_USERNAME, (void*)proxyUser.c_str(), (DWORD)proxyUser.size() + 1);
        set_option_(root_, INTERNET_OPTION_PROXY_PASSWORD, (void*)proxyPassword.c_str(),
                    (DWORD)proxyPassword.size() + 1);
    }
    DWORD flags = INTERNET_FLAG_RELOAD | FTP_TRANSFER_TYPE_BINARY | (passive ? INTERNET_FLAG_PASSIVE : 0);
    connection_ = connect_(root_, host_.c_str(), (INTERNET_PORT)port, text_or_none(user), text_or_none(password),
                           INTERNET_SERVICE_FTP, flags, 0);
    if (!connection_) {
        // Releases the root handle, which was opened successfully.
        Close();
        return false;
    }
    return true;
}

// Every remote path is checked before it reaches WinINet.
bool CFtpClient::CreateDir(const std::string& path)
{
    return connection_ && FtpTextFitsCommand(path) && create_dir_(connection_, path.c_str());
}
bool CFtpClient::RemoveDir(const std::string& path)
{
    return connection_ && FtpTextFitsCommand(path) && remove_dir_(connection_, path.c_str());
}
bool CFtpClient::DeleteRemoteFile(const std::string& path)
{
    return connection_ && FtpTextFitsCommand(path) && delete_file_(connection_, path.c_str());
}
bool CFtpClient::Rename(const std::string& from, const std::string& to)
{
    return connection_ && FtpTextFitsCommand(from) && FtpTextFitsCommand(to) &&
           rename_(connection_, from.c_str(), to.c_str());
}
bool CFtpClient::SetCurrentDir(const std::string& path)
{
    return connection_ && FtpTextFitsCommand(path) && set_current_(connection_, path.c_str());
}

// A refused path or absent connection gives a null handle, which valid() reports and the
// destructor leaves alone. ClosingHandle can be neither copied nor moved, so it must be returned
// as a temporary built in the return statement.
ClosingHandle CFtpClient::OpenRemote(const std::string& path, DWORD access)
{
    bool allowed = connection_ && FtpTextFitsCommand(path);
    HINTERNET file = allowed ? open_file_(connection_, path.c_str(), access, kTransferFlags, 0) : nullptr;
    return ClosingHandle(file, close_handle_);
}

ClosingHandle CFtpClient::FindFirst(const std::string& pattern, WIN32_FIND_DATAA* entry)
{
    bool allowed = connection_ && FtpTextFitsCommand(pattern);
    HINTERNET find = allowed ? find_first_(connection_, pattern.c_str(), entry, kFindFlags, 0) : nullptr;
    return ClosingHandle(find, close_handle_);
}

bool CFtpClient::GetCurrentDir(std::string* path)
{
    char buffer[MAX_PATH] = "";
    DWORD size = sizeof buffer;
    if (!connection_ || !get_current_(connection_, buffer, &size)) return false;
    buffer[MAX_PATH - 1] = '\0';
    *path = buffer;
    return true;
}

bool CFtpClient::GetFileInfo(const std::string& path, FtpFileInfo* info)
{
    WIN32_FIND_DATAA entry;
    // The temporary handle closes at the end of this condition, so the search is over before the
    // caller's next request on the connection. Download depends on this when it opens the file
    // straight afterwards.
    if (!FindFirst(path, &entry).valid()) return false;
    SYSTEMTIME time = {};
    FileTimeToSystemTime(&entry.ftLastWriteTime, &time);
    info->size = entry.nFileSizeLow;
    info->modified = CalendarTimeValue(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
                                       time.wMilliseconds);
    return true;
}

void CFtpClient::List(std::vector<std::string>* files, std::vector<std::string>* folders)
{
    files->clear();
    folders->clear();
    WIN32_FIND_DATAA entry;
    // The search already delivers the first entry, hence the do-while; the handle stays open until
    // the loop has fetched the last one.
    ClosingHandle find = FindFirst("*", &entry);
    if (!find.valid()) return;
    do {
        std::string name = entry.cFileName;
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files->push_back(name);
        else if (name != "." && name != "..") folders->push_back(name);
    } while (find_next_(find.get(), &entry));
}

bool CFtpClient::Download(const std::string& remote, const std::string& local, const TransferCallback& progress)
{
    if (!connection_) return false;
    // Some WinINet versions answer 0 for every file size; the listing's size
    // stands in then (it cannot be asked while the file is open).
    FtpFileInfo listed;
    bool have_listed = GetFileInfo(remote, &listed);
    // Opened before the local file, so a remote file that cannot be read does not truncate an
    // existing local one.
    ClosingHandle source = OpenRemote(remote, GENERIC_READ);
    if (!source.valid()) return false;
    uint64_t size = get_file_size_(source.get(), nullptr);
    if (size == 0 && have_listed) size = listed.size;
    ScopedFile out(local, "wb");
    if (!out.get()) return false;
    uint64_t total = 0;
    char block[kBlockSize];
    bool wrote_all = true;
    while (true) {
        DWORD read = 0;
        // End of file and a read error both leave the loop here; the comparison of total with size
        // tells them apart.
        if (!read_file_(source.get(), block, sizeof block, &read) || read == 0) break;
        // A file that takes fewer bytes than were read is a failed download.
        if (fwrite(block, 1, read, out.get()) != read) {
            wrote_all = false;
            break;
        }
        total += read;
        if (progress && !progress(TransferPercent(total, size))) break;
    }
    // A stop by the callback fails only if bytes are missing. For 1000 bytes read as 512 and 488,
    // stopping after the first gives 512 and false, after the second 1000 and true.
    return wrote_all && total == size;
}

bool CFtpClient::Upload(const std::string& local, const std::string& remote, const TransferCallback& progress)
{
    if (!connection_) return false;
    // Opened before the remote file, so a missing local file creates nothing on the server.
    ScopedFile in(local, "rb");
    if (!in.get()) return false;
    ClosingHandle target = OpenRemote(remote, GENERIC_WRITE);
    if (!target.valid()) return false;
    // The size comes from seeking to the end; the position must go back to the start before the
    // first fread.
    _fseeki64(in.get(), 0, SEEK_END);
    uint64_t size = (uint64_t)_ftelli64(in.get());
    _fseeki64(in.get(), 0, SEEK_SET);
    uint64_t sent = 0;
    char block[kBlockSize];
    bool stopped = false;
    while (!stopped) {
        size_t read = fread(block, 1, sizeof block, in.get());
        if (read == 0) break;
        // One write may take only part of the block, so the rest is offered again. Progress is
        // reported once the whole block has gone.
        for (size_t done = 0; done < read;) {
            DWORD written = 0;
            if (!write_file_(target.get(), block + done, (DWORD)(read - done), &written) || written == 0)
                return false;
            done += written;
            sent += written;
        }
        if (progress && !progress(TransferPercent(sent, size))) stopped = true;
    }
    // An empty file sends no block and fires no progress, and succeeds as 0 == 0.
    return sent == size;
}
