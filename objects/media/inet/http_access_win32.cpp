/*
 * Fetches a URL into a file, or reads one value from the head of an HTTP response, through the
 * shared object that TheInternetLibrary answers. Both entry points canonicalize the URL first,
 * then open a root handle and the handles that depend on it. Each handle sits in a Handle object,
 * so every return closes them in reverse order. DownloadUrl relies on its caller to keep the
 * library loaded, while HttpQueryUrlInfo holds its own InternetLibraryUse for the whole call.
 */
#include "objects/media/inet/http_access.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "objects/media/inet/internet_library_win32.h"
#include "objects/media/inet/scoped_file.h"
#include "objects/media/inet/transfer_rules.h"
#include "player/player_exceptions.h"

namespace {

// The first flag asks the server instead of the local cache, and the second keeps the answer out
// of that cache.
constexpr DWORD kDownloadFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
constexpr DWORD kRequestFlags = kDownloadFlags | INTERNET_FLAG_KEEP_CONNECTION;
constexpr size_t kBlockSize = 512;
constexpr DWORD kCanonicalBufferSize = 2084;

// An internet handle closed when it goes out of scope.
class Handle {
public:
    explicit Handle(HINTERNET h = nullptr) : handle_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // The held handle is closed before the new one is taken over, so the library must still be
    // loaded here. A null handle is never passed to close_handle.
    void reset(HINTERNET h = nullptr)
    {
        if (handle_) TheInternetLibrary().close_handle(handle_);
        handle_ = h;
    }
    HINTERNET get() const { return handle_; }

private:
    HINTERNET handle_;
};

bool canonicalize_url(const std::string& url, std::string* canonical)
{
    InternetLibrary& wininet = TheInternetLibrary();
    DWORD size = kCanonicalBufferSize;
    std::vector<char> buffer(size);
    if (!wininet.canonicalize_url(url.c_str(), buffer.data(), &size, ICU_BROWSER_MODE)) {
        // For a buffer that is too small, the failed call has put the needed size into size. The
        // second try gets that much room and one spare zero byte; any other error ends the
        // attempt.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return false;
        buffer.assign(size + 1, '\0');
        if (!wininet.canonicalize_url(url.c_str(), buffer.data(), &size, ICU_BROWSER_MODE)) return false;
    }
    canonical->assign(buffer.data());
    return true;
}

HINTERNET open_root(DWORD access = INTERNET_OPEN_TYPE_PRECONFIG)
{
    return TheInternetLibrary().open(kInternetUserAgent, access, nullptr, nullptr, 0);
}

}  // namespace

bool DownloadUrl(const std::string& url, const std::string& file, const DownloadCallback& callback)
{
    InternetLibrary& wininet = TheInternetLibrary();
    std::string canonical;
    if (!canonicalize_url(url, &canonical)) return false;
    Handle root(open_root());
    Handle source;
    if (root.get()) source.reset(wininet.open_url(root.get(), canonical.c_str(), nullptr, 0, kDownloadFlags, 0));
    // A failed root leaves source null as well, so both failures end in the same event. The
    // callback's answer does not matter here, since there is no download to stop.
    if (!source.get()) {
        std::string message = LastSystemErrorText();
        if (callback) callback(kDownloadOpenFailed, message);
        return false;
    }
    // The file is opened only after the URL has opened, because "wb" empties an existing file and
    // a bad URL should not cost the old contents.
    ScopedFile out(file, "wb");
    if (!out.get()) return false;
    char block[kBlockSize];
    while (true) {
        DWORD read = 0;
        if (!wininet.read_file(source.get(), block, sizeof block, &read) || read == 0) return true;
        // A file that takes fewer bytes than were read is a failed download.
        if (fwrite(block, 1, read, out.get()) != read) return false;
        // The event carries the running total, not the block's size: after three full blocks of
        // 512 bytes the text is "1536".
        long written = ftell(out.get());
        if (callback && !callback(kDownloadProgress, std::to_string(written))) return false;
    }
}

bool HttpQueryUrlInfo(const std::string& url, HttpInfoKind kind, const std::string& header_name, HttpInfo* info)
{
    // Declared before the handles, so it is destroyed after them and the library is still there
    // when they close.
    InternetLibraryUse use;
    if (!use.loaded()) return false;
    InternetLibrary& wininet = TheInternetLibrary();
    std::string canonical;
    if (!canonicalize_url(url, &canonical)) return false;

    // Each part gets room for the whole canonical URL and a terminator, so a long host or path
    // needs no second try.
    std::vector<char> host(canonical.size() + 1), scheme(canonical.size() + 1), path(canonical.size() + 1),
        extra(canonical.size() + 1);
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = (DWORD)host.size();
    parts.lpszScheme = scheme.data();
    parts.dwSchemeLength = (DWORD)scheme.size();
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = (DWORD)path.size();
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = (DWORD)extra.size();
    if (!wininet.crack_url(canonical.c_str(), 0, ICU_DECODE, &parts)) return false;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
    // The path and the query come back separately but are requested as one object: "/a" and "?b=1"
    // make "/a?b=1".
    std::string object = std::string(path.data()) + extra.data();

    Handle root(open_root());
    if (!root.get()) return false;
    Handle connection(wininet.connect(root.get(), host.data(), parts.nPort, nullptr, nullptr,
                                      INTERNET_SERVICE_HTTP, kRequestFlags, 0));
    if (!connection.get()) return false;
    const char* accept[] = {"*/*", nullptr};
    // Without the secure flag an https URL would be requested in plain HTTP, even on its own port.
    DWORD flags = kRequestFlags | (parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0);
    // A null verb makes this a GET.
    Handle request(
        wininet.http_open_request(connection.get(), nullptr, object.c_str(), nullptr, nullptr, accept, flags, 0));
    if (!request.get() || !wininet.http_send_request(request.get(), nullptr, 0, nullptr, 0)) return false;

    switch (kind) {
    case kHttpContentLength:
    case kHttpStatusCode: {
        DWORD number = 0, size = sizeof number;
        DWORD query = (kind == kHttpContentLength ? HTTP_QUERY_CONTENT_LENGTH : HTTP_QUERY_STATUS_CODE) |
                      HTTP_QUERY_FLAG_NUMBER;
        if (!wininet.http_query_info(request.get(), query, &number, &size, nullptr)) return false;
        info->number = number;
        return true;
    }
    case kHttpLastModified: {
        SYSTEMTIME time = {};
        DWORD size = sizeof time;
        if (!wininet.http_query_info(request.get(), HTTP_QUERY_LAST_MODIFIED | HTTP_QUERY_FLAG_SYSTEMTIME, &time,
                                     &size, nullptr))
            return false;
        info->time = CalendarTimeValue(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
                                       time.wMilliseconds);
        return true;
    }
    default: {
        // The buffer carries the header's name in and its value out.
        std::vector<char> buffer(CustomHeaderBufferSize(header_name.size()), '\0');
        header_name.copy(buffer.data(), header_name.size());
        DWORD size = (DWORD)buffer.size();
        if (!wininet.http_query_info(request.get(), HTTP_QUERY_CUSTOM, buffer.data(), &size, nullptr)) {
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
            // The new buffer must hold the longer of value and name, because the name goes in
            // first. With a name of 20 characters it has at least 21 bytes. It is zeroed, so the
            // name is copied again.
            buffer.assign(std::max<size_t>(size + 1, header_name.size() + 1), '\0');
            header_name.copy(buffer.data(), header_name.size());
            size = (DWORD)buffer.size();
            if (!wininet.http_query_info(request.get(), HTTP_QUERY_CUSTOM, buffer.data(), &size, nullptr))
                return false;
        }
        info->text.assign(buffer.data(), std::min<size_t>(size, buffer.size()));
        return true;
    }
    }
}
