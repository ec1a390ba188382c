// CFtpClient: one FTP connection through its own load of wininet.dll.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "objects/media/inet/closing_handle_win32.h"

// Answers whether the transfer goes on; the argument is the percent done.
using TransferCallback = std::function<bool(int64_t percent)>;

struct FtpFileInfo {
    uint32_t size;
    double modified;  // milliseconds since 1970 (UTC)
};

class CFtpClient {
public:
    // Loads the library; loaded() is false when it or an entry point is missing.
    CFtpClient();
    virtual ~CFtpClient();
    CFtpClient(const CFtpClient&) = delete;
    CFtpClient& operator=(const CFtpClient&) = delete;

    bool loaded() const { return module_ != nullptr; }

    void SetHost(const std::string& host);
    int port = 21;
    std::string user, password;
    bool passive = false;
    std::string proxy, proxyUser, proxyPassword;

    bool Connect();
    void Close();
    bool CreateDir(const std::string& path);
    bool RemoveDir(const std::string& path);
    bool DeleteRemoteFile(const std::string& path);
    bool Rename(const std::string& from, const std::string& to);
    bool GetCurrentDir(std::string* path);
    bool SetCurrentDir(const std::string& path);
    bool GetFileInfo(const std::string& path, FtpFileInfo* info);
    void List(std::vector<std::string>* files, std::vector<std::string>* folders);
    bool Download(const std::string& remote, const std::string& local, const TransferCallback& progress);
    bool Upload(const std::string& local, const std::string& remote, const TransferCallback& progress);

private:
    // The handles of a transfer and of a listing, closed however their
    // user ends; none for a path that cannot go into a command.
    ClosingHandle OpenRemote(const std::string& path, DWORD access);
    ClosingHandle FindFirst(const std::string& pattern, WIN32_FIND_DATAA* entry);

    std::string host_;
    HMODULE module_ = nullptr;
    HINTERNET root_ = nullptr, connection_ = nullptr;

    HINTERNET(WINAPI* open_)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD) = nullptr;
    HINTERNET(WINAPI* connect_)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR) = nullptr;
    BOOL(WINAPI* set_option_)(HINTERNET, DWORD, LPVOID, DWORD) = nullptr;
    BOOL(WINAPI* read_file_)(HINTERNET, LPVOID, DWORD, LPDWORD) = nullptr;
    BOOL(WINAPI* close_handle_)(HINTERNET) = nullptr;
    HINTERNET(WINAPI* find_first_)(HINTERNET, LPCSTR, LPWIN32_FIND_DATAA, DWORD, DWORD_PTR) = nullptr;
    HINTERNET(WINAPI* open_file_)(HINTERNET, LPCSTR, DWORD, DWORD, DWORD_PTR) = nullptr;
    BOOL(WINAPI* get_current_)(HINTERNET, LPSTR, LPDWORD) = nullptr;
    BOOL(WINAPI* set_current_)(HINTERNET, LPCSTR) = nullptr;
    BOOL(WINAPI* create_dir_)(HINTERNET, LPCSTR) = nullptr;
    BOOL(WINAPI* remove_dir_)(HINTERNET, LPCSTR) = nullptr;
    BOOL(WINAPI* delete_file_)(HINTERNET, LPCSTR) = nullptr;
    BOOL(WINAPI* rename_)(HINTERNET, LPCSTR, LPCSTR) = nullptr;
    BOOL(WINAPI* find_next_)(HINTERNET, LPVOID) = nullptr;
    BOOL(WINAPI* write_file_)(HINTERNET, LPCVOID, DWORD, LPDWORD) = nullptr;
    DWORD(WINAPI* get_file_size_)(HINTERNET, LPDWORD) = nullptr;
};
