/*
 * Takes paths and command-line text apart by scanning characters, without touching the disk. The
 * path getters share one splitter whose four parts, joined in order, give the input back; the
 * token reader works separately, on pointers into the caller's text.
 */
#include "player_paths.h"

namespace {

struct PathParts {
    std::string drive, dir, name, ext;
};

PathParts Split(const std::string& path)
{
    PathParts p;
    size_t at = 0;
    if (path.size() >= 2 && path[1] == ':') {
        p.drive = path.substr(0, 2);
        at = 2;
    }
    size_t last_sep = path.find_last_of("\\/");
    if (last_sep != std::string::npos && last_sep >= at) {
        p.dir = path.substr(at, last_sep + 1 - at);
        at = last_sep + 1;
    }
    // The extension is searched for only after the last separator, so a dot in a folder name does
    // not count: C:\a.b\c.tar.gz gives the name c.tar and the extension .gz.
    std::string rest = path.substr(at);
    size_t dot = rest.find_last_of('.');
    if (dot == std::string::npos) {
        p.name = rest;
    } else {
        p.name = rest.substr(0, dot);
        p.ext = rest.substr(dot);
    }
    return p;
}

}  // namespace

std::string GetPathFolder(const std::string& path)
{
    PathParts p = Split(path);
    return p.drive + p.dir;
}

std::string GetPathFileName(const std::string& path)
{
    PathParts p = Split(path);
    return p.name + p.ext;
}

std::string GetPathWithoutExtension(const std::string& path)
{
    PathParts p = Split(path);
    return p.drive + p.dir + p.name;
}

std::string GetPathTitle(const std::string& path) { return Split(path).name; }
std::string GetPathExtension(const std::string& path) { return Split(path).ext; }

std::string EnsureTrailingBackslash(const std::string& text)
{
    std::string out = text;
    // Text already ending in a backslash stays as it is; empty text becomes a single backslash.
    if (!out.empty() && out.back() == '/') out.back() = '\\';
    else if (out.empty() || out.back() != '\\') out.push_back('\\');
    return out;
}

bool NextArgToken(const char* text, const char** start, const char** end)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    *start = *end = p;
    if (!*p) return false;
    if (*p == '"' || *p == '\'') {
        char quote = *p++;
        const char* q = p;
        while (*q && *q != quote) ++q;
        *start = p;
        *end = q;
        // *end is at the closing quote, or at the terminator if the quote is never closed. A
        // caller that goes on from there must step over the quote, or it would open a new token.
        return true;
    }
    const char* q = p;
    while (*q && *q != ' ') ++q;
    *start = p;
    *end = q;
    return true;
}
