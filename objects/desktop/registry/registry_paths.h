// Key paths as scripts write them ("HKCU\Software\Name"): the root-key
// names, the split into root and subkey, and the access masks of `create`.
// Plain data, so the Windows side only hands the answers to the registry.
#pragma once

#include <cstdint>
#include <string>

// The predefined root keys, with the handle values Windows gives them.
enum RegistryRoot : uint32_t {
    kRootClassesRoot = 0x80000000u,
    kRootCurrentUser = 0x80000001u,
    kRootLocalMachine = 0x80000002u,
    kRootUsers = 0x80000003u,
    kRootPerformanceData = 0x80000004u,
    kRootCurrentConfig = 0x80000005u,
    kRootDynData = 0x80000006u,
};

constexpr uint32_t kRegistryAllAccess = 0xF003F;

// The root named by a short name ("HKCU", any case); false for other text.
bool registry_root_from_name(const std::string& name, RegistryRoot* root);

// A path whose part before the first backslash (or whole text, when there is
// no backslash) names a root is rooted: `subkey` is the rest, empty for the
// root itself. Any other path is relative and `subkey` is the whole text.
struct RegistryPath {
    bool rooted;
    RegistryRoot root;
    std::string subkey;
};
RegistryPath registry_split_path(const std::string& path);

// The access mask of `create`'s access index 0..9; any other index (or
// none) asks for all access.
uint32_t registry_create_access(int64_t index);
