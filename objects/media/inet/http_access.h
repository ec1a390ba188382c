// Downloads and response-head queries over HTTP through wininet.dll
// (Windows only). Each call blocks until it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Download event kinds.
enum DownloadEvent { kDownloadOpenFailed = 0, kDownloadProgress = 1 };

// Answers whether the download goes on (progress events only).
using DownloadCallback = std::function<bool(int kind, const std::string& text)>;

// Downloads the URL into the file; the library must be loaded
// (LoadInternetLibrary). False when it cannot open, the file cannot be
// written or the callback stops it.
bool DownloadUrl(const std::string& url, const std::string& file, const DownloadCallback& callback);

enum HttpInfoKind { kHttpContentLength = 0, kHttpStatusCode = 1, kHttpLastModified = 2, kHttpHeader = 3 };

struct HttpInfo {
    uint32_t number = 0;  // length or status code
    double time = 0;      // milliseconds since 1970 (UTC)
    std::string text;     // the header's value
};

// Sends a GET request for an http or https URL and reads one piece of the
// response head; false on any failure.
bool HttpQueryUrlInfo(const std::string& url, HttpInfoKind kind, const std::string& header_name, HttpInfo* info);
