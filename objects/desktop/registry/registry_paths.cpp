/*
 * Turns the text and numbers a script passes for registry keys into root keys, subkeys and access
 * masks by table lookup, without calling Windows.
 */
#include "objects/desktop/registry/registry_paths.h"

#include <cstddef>

#include "objects/desktop/ascii_case.h"

namespace {

struct RootName {
    const char* name;
    RegistryRoot root;
};

const RootName kRootNames[] = {
    {"HKCR", kRootClassesRoot}, {"HKCU", kRootCurrentUser},    {"HKLM", kRootLocalMachine}, {"HKU", kRootUsers},
    {"HKPD", kRootPerformanceData}, {"HKCC", kRootCurrentConfig}, {"HKDD", kRootDynData},
};

// Index order: KEY_ALL_ACCESS, KEY_CREATE_LINK, KEY_CREATE_SUB_KEY,
// KEY_ENUMERATE_SUB_KEYS, KEY_EXECUTE, KEY_NOTIFY, KEY_QUERY_VALUE, KEY_READ,
// KEY_SET_VALUE, KEY_WRITE.
const uint32_t kCreateAccess[] = {0xF003F, 0x20, 0x4, 0x8, 0x20019, 0x10, 0x1, 0x20019, 0x2, 0x20006};

}  // namespace

bool registry_root_from_name(const std::string& name, RegistryRoot* root)
{
    for (const RootName& entry : kRootNames) {
        if (ascii_equal_ignoring_case(name, entry.name)) {
            *root = entry.root;
            return true;
        }
    }
    return false;
}

RegistryPath registry_split_path(const std::string& path)
{
    size_t slash = path.find('\\');
    RegistryRoot root;
    // Without a backslash substr takes the whole text, so "HKCU" alone is a root with an empty
    // subkey. "hkcu\Software\X" gives the current-user root and "Software\X".
    if (registry_root_from_name(path.substr(0, slash), &root))
        return {true, root, slash == std::string::npos ? std::string() : path.substr(slash + 1)};
    // The root is only a filler here; callers must look at rooted before using it.
    return {false, kRootClassesRoot, path};
}

uint32_t registry_create_access(int64_t index)
{
    const int64_t count = sizeof kCreateAccess / sizeof kCreateAccess[0];
    // Index 2 gives 0x4, while -1 and 10 both give 0xF003F.
    return index >= 0 && index < count ? kCreateAccess[index] : kRegistryAllAccess;
}
