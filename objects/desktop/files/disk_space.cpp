/*
 * Turns the figures the system reports for a volume into the one byte count asked for, from byte
 * totals or from cluster counts. Used space is clamped at zero, since an unsigned difference would
 * wrap.
 */
#include "objects/desktop/files/disk_space.h"

uint64_t DiskSpaceFromBytes(uint64_t total, uint64_t free_to_caller, uint64_t total_free, int kind)
{
    switch (kind) {
    // With total 100, 30 free to the caller and 40 free overall, this gives 70, not 60.
    case DISK_SPACE_USED: return total > free_to_caller ? total - free_to_caller : 0;
    case DISK_SPACE_FREE_TO_CALLER: return free_to_caller;
    case DISK_SPACE_TOTAL_FREE: return total_free;
    default: return total;
    }
}

uint64_t DiskSpaceFromClusters(uint32_t sectors_per_cluster, uint32_t bytes_per_sector, uint32_t free_clusters,
                               uint32_t total_clusters, int kind)
{
    // Widened before multiplying, or the product would be cut to 32 bits.
    uint64_t cluster_bytes = (uint64_t)sectors_per_cluster * bytes_per_sector;
    switch (kind) {
    case DISK_SPACE_USED:
        return total_clusters > free_clusters ? (uint64_t)(total_clusters - free_clusters) * cluster_bytes : 0;
    case DISK_SPACE_FREE_TO_CALLER:
    case DISK_SPACE_TOTAL_FREE: return (uint64_t)free_clusters * cluster_bytes;
    default: return (uint64_t)total_clusters * cluster_bytes;
    }
}
