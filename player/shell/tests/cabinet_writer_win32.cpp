/*
 * Packs files into one MSZIP cabinet by handing FCI a set of callbacks built on the C runtime and
 * a few Win32 calls. FCI drives the work: it calls back for memory, file access, temporary files
 * and each source's date and attributes. The order is fixed: create the context, add the members,
 * flush the cabinet, destroy the context.
 */
#include "cabinet_writer_win32.h"

#include <windows.h>
#include <fcntl.h>
#include <fci.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

FNFCIALLOC(Alloc) { return std::malloc(cb); }
FNFCIFREE(Free) { std::free(memory); }
FNFCIOPEN(Open)
{
    int handle = _open(pszFile, oflag, pmode);
    if (handle == -1) *err = errno;
    return handle;
}
FNFCIREAD(Read) { return UINT(_read(int(hf), memory, cb)); }
FNFCIWRITE(Write) { return UINT(_write(int(hf), memory, cb)); }
FNFCICLOSE(Close) { return _close(int(hf)); }
FNFCISEEK(Seek) { return _lseek(int(hf), dist, seektype); }
FNFCIDELETE(Delete) { return std::remove(pszFile); }
FNFCIFILEPLACED(Placed) { return 0; }
FNFCIGETTEMPFILE(TempFile)
{
    char folder[MAX_PATH], name[MAX_PATH];
    if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "cab", 0, name)) return FALSE;
    // Passing 0 as the unique number makes GetTempFileNameA create the file as well as choose its
    // name.
    DeleteFileA(name);  // FCI creates it itself
    // An equal length is refused too, since the copy needs one more byte for the terminator.
    if (int(std::strlen(name)) >= cbTempName) return FALSE;
    std::strcpy(pszTempName, name);
    return TRUE;
}
// FALSE stops FCI from going on to another cabinet; the size limits set below keep everything in
// one.
FNFCIGETNEXTCABINET(NextCabinet) { return FALSE; }
FNFCISTATUS(Status) { return 0; }
FNFCIGETOPENINFO(OpenInfo)
{
    int handle = _open(pszName, _O_RDONLY | _O_BINARY);
    if (handle == -1) {
        *err = errno;
        return -1;
    }
    FILETIME written, local;
    GetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(handle)), nullptr, nullptr, &written);
    // DOS timestamps in a cabinet are local time, while the file system reports UTC.
    FileTimeToLocalFileTime(&written, &local);
    FileTimeToDosDateTime(&local, pdate, ptime);
    *pattribs = _A_ARCH;
    return handle;
}

}  // namespace

bool WriteTestCabinet(const std::string& cabinet, const std::vector<std::pair<std::string, std::string>>& members)
{
    // The folder keeps its trailing backslash because FCI joins path and name as they are. Without
    // a backslash, npos + 1 wraps to 0, leaving an empty folder and the whole string as the name.
    size_t split = cabinet.find_last_of('\\');
    CCAB ccab = {};
    ccab.cb = 0x7FFFFFFF;
    ccab.cbFolderThresh = 0x7FFFFFFF;
    // The structure was zeroed, so copying at most size - 1 characters leaves a terminator in
    // place.
    std::strncpy(ccab.szCabPath, cabinet.substr(0, split + 1).c_str(), sizeof ccab.szCabPath - 1);
    std::strncpy(ccab.szCab, cabinet.substr(split + 1).c_str(), sizeof ccab.szCab - 1);
    ERF error = {};
    HFCI context = FCICreate(&error, Placed, Alloc, Free, Open, Read, Write, Close, Seek, Delete, TempFile, &ccab,
                             nullptr);
    if (!context) return false;
    bool ok = true;
    for (const auto& member : members) {
        // FCI takes non-const char pointers, so each name is copied into a writable string first.
        std::string source = member.first, name = member.second;
        ok = ok && FCIAddFile(context, &source[0], &name[0], FALSE, NextCabinet, Status, OpenInfo, tcompTYPE_MSZIP);
    }
    ok = ok && FCIFlushCabinet(context, FALSE, NextCabinet, Status);
    // Destroying comes before the test of ok, so the context is released even when adding or
    // flushing failed.
    return FCIDestroy(context) && ok;
}
