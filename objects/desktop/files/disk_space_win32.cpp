/*
 * Asks the system for a volume's space and hands the figures to the portable conversions. Byte
 * totals are tried first; cluster counts serve when that function is missing or its call fails.
 */
#include "objects/desktop/files/disk_space.h"

#include <windows.h>

typedef BOOL(WINAPI* DiskFreeSpaceEx)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// Systems before Windows 95 OSR2 lack the byte totals; their cluster counts
// stop at 2 GB.
bool GetDiskSpace(const char* root_path, int kind, uint64_t* bytes)
{
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    // Looked up at run time, because a static import would keep the program from loading where the
    // function is absent.
    DiskFreeSpaceEx free_space_ex =
        kernel ? (DiskFreeSpaceEx)(void*)GetProcAddress(kernel, "GetDiskFreeSpaceExA") : nullptr;
    ULARGE_INTEGER free_to_caller, total, total_free;
    bool ok = false;
    if (free_space_ex && free_space_ex(root_path, &free_to_caller, &total, &total_free)) {
        *bytes = DiskSpaceFromBytes(total.QuadPart, free_to_caller.QuadPart, total_free.QuadPart, kind);
        ok = true;
    } else {
        DWORD sectors_per_cluster, bytes_per_sector, free_clusters, total_clusters;
        if (GetDiskFreeSpaceA(root_path, &sectors_per_cluster, &bytes_per_sector, &free_clusters, &total_clusters)) {
            *bytes = DiskSpaceFromClusters(sectors_per_cluster, bytes_per_sector, free_clusters, total_clusters, kind);
            ok = true;
        }
    }
    // Released only here, after the last use of the pointer taken from it.
    if (kernel) FreeLibrary(kernel);
    return ok;
}
