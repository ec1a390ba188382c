// wininet.dll, loaded on first use and counted so that nested users share
// one load; the HTTP members of Inet go through it.
#pragma once

#include <windows.h>
#include <wininet.h>

struct InternetLibrary {
    int uses;
    HMODULE module;
    BOOL(WINAPI* canonicalize_url)(LPCSTR, LPSTR, LPDWORD, DWORD);
    HINTERNET(WINAPI* open)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
    HINTERNET(WINAPI* open_url)(HINTERNET, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
    BOOL(WINAPI* read_file)(HINTERNET, LPVOID, DWORD, LPDWORD);
    BOOL(WINAPI* close_handle)(HINTERNET);
    BOOL(WINAPI* crack_url)(LPCSTR, DWORD, DWORD, LPURL_COMPONENTSA);
    HINTERNET(WINAPI* connect)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
    HINTERNET(WINAPI* http_open_request)(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR*, DWORD, DWORD_PTR);
    BOOL(WINAPI* http_send_request)(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD);
    BOOL(WINAPI* http_query_info)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD);
};

// The process's table (GUI thread only).
InternetLibrary& TheInternetLibrary();
bool LoadInternetLibrary();
void ReleaseInternetLibrary();

// Holds one use of the library for a scope.
class InternetLibraryUse {
public:
    InternetLibraryUse() : loaded_(LoadInternetLibrary()) {}
    ~InternetLibraryUse()
    {
        if (loaded_) ReleaseInternetLibrary();
    }
    InternetLibraryUse(const InternetLibraryUse&) = delete;
    InternetLibraryUse& operator=(const InternetLibraryUse&) = delete;
    bool loaded() const { return loaded_; }

private:
    bool loaded_;
};

constexpr const char* kInternetUserAgent = "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)";
