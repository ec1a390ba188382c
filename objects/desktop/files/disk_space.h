// The space of a disk volume, for Folder sizes of drive roots and for the
// Drive object.
#pragma once

#include <cstdint>

enum DiskSpaceKind {
    DISK_SPACE_USED = 0,
    DISK_SPACE_FREE_TO_CALLER = 1,
    DISK_SPACE_TOTAL = 2,
    DISK_SPACE_TOTAL_FREE = 3,
};

// The byte count of `kind` for the volume at root_path ("C:\"). False when
// the system cannot tell. Windows build only.
bool GetDiskSpace(const char* root_path, int kind, uint64_t* bytes);

// The kind's byte count from the three byte totals of the volume; any kind
// not listed above counts as the total.
uint64_t DiskSpaceFromBytes(uint64_t total, uint64_t free_to_caller, uint64_t total_free, int kind);
// The same from the cluster counts (systems without byte totals, where the
// caller's free space is the volume's).
uint64_t DiskSpaceFromClusters(uint32_t sectors_per_cluster, uint32_t bytes_per_sector, uint32_t free_clusters,
                               uint32_t total_clusters, int kind);
