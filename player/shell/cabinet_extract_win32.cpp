// The control file out of a cabinet, through the system's cabinet
// decompression interface (FDI) on low-level file handles.
#include <windows.h>
#include <fcntl.h>
#include <fdi.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "flash_provisioning.h"

namespace {

// FDI does its memory and file work through these callbacks. The handle _open returns travels
// through FDI as an integer, and the others cast it back.
FNALLOC(CabAlloc) { return std::malloc(cb); }
FNFREE(CabFree) { std::free(pv); }
FNOPEN(CabOpen) { return _open(pszFile, oflag, pmode); }
FNREAD(CabRead) { return _read(int(hf), pv, cb); }
FNWRITE(CabWrite) { return _write(int(hf), pv, cb); }
FNCLOSE(CabClose) { return _close(int(hf)); }
FNSEEK(CabSeek) { return _lseek(int(hf), dist, seektype); }

// A member name ending with ".ocx", where that ending is also its first
// ".ocx" (letter case counts).
bool IsControlMember(const char* name)
{
    // strstr stops at the first match, so "a.ocx" passes, while "a.ocx.bak" and "a.ocx.ocx" fail
    // because more text follows it.
    const char* found = std::strstr(name, ".ocx");
    return found && found[4] == '\0';
}

struct CopyState {
    const std::string* target;
};

void SetMemberTime(int handle, USHORT dos_date, USHORT dos_time)
{
    FILETIME local, utc;
    // The member's time is converted as local time, while SetFileTime expects UTC. A date that
    // cannot be converted leaves the file's times as they are.
    if (!DosDateTimeToFileTime(dos_date, dos_time, &local) || !LocalFileTimeToFileTime(&local, &utc)) return;
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
    if (file != INVALID_HANDLE_VALUE) SetFileTime(file, &utc, nullptr, &utc);
}

FNFDINOTIFY(CabNotify)
{
    auto* state = static_cast<CopyState*>(pfdin->pv);
    switch (fdint) {
    case fdintCOPY_FILE:
        if (!IsControlMember(pfdin->psz1)) return 0;  // skipped
        // FDI writes the member through this handle; -1 from a failed open makes FDICopy stop.
        return _open(state->target->c_str(), _O_BINARY | _O_WRONLY | _O_SEQUENTIAL | _O_CREAT | _O_TRUNC,
                     _S_IREAD | _S_IWRITE);
    case fdintCLOSE_FILE_INFO:
        // The time needs the open handle, so it is set before closing; the attributes go by path
        // and follow afterwards.
        SetMemberTime(int(pfdin->hf), pfdin->date, pfdin->time);
        _close(int(pfdin->hf));
        SetFileAttributesA(state->target->c_str(),
                           pfdin->attribs & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_ARCH));
        return TRUE;
    default:
        return 0;
    }
}

bool IsCabinetFile(HFDI context, const std::string& cabinet)
{
    int handle = _open(cabinet.c_str(), _O_BINARY | _O_RDONLY);
    if (handle == -1) return false;
    FDICABINETINFO info;
    bool is_cabinet = FDIIsCabinet(context, handle, &info);
    _close(handle);
    return is_cabinet;
}

}  // namespace

bool ExtractCabinetOcx(const std::string& cabinet, const std::string& target)
{
    ERF error = {};
    HFDI context = FDICreate(CabAlloc, CabFree, CabOpen, CabRead, CabWrite, CabClose, CabSeek, cpu80386, &error);
    if (!context) return false;
    bool copied = false;
    if (IsCabinetFile(context, cabinet)) {
        // FDICopy takes name and folder separately, and the folder must keep its trailing
        // separator: "tmp\a.cab" splits into "tmp\" and "a.cab". A bare name gets an empty folder.
        size_t split = cabinet.find_last_of("\\/");
        std::string folder = split == std::string::npos ? std::string() : cabinet.substr(0, split + 1);
        std::string name = split == std::string::npos ? cabinet : cabinet.substr(split + 1);
        CopyState state = {&target};
        copied = FDICopy(context, &name[0], &folder[0], 0, CabNotify, nullptr, &state);
    }
    // FDIDestroy stands first so that the context is released even when copying failed.
    return FDIDestroy(context) && copied;
}
