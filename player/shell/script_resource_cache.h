// The cache of compiled script resources (type ZELPH): 17 buckets of
// entries, newest first, found by a hash of the name as given and compared
// ignoring letter case. A resource that cannot be had is not remembered, so
// it is looked up again at every request.
#pragma once

#include <array>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <string>
#include <vector>

constexpr unsigned kScriptCacheBuckets = 17;

// h = (h >> 7) ^ (h >> 16) ^ c ^ (h << 5) over the name's bytes, case kept.
uint32_t ScriptNameHash(const std::string& name);

struct ScriptCacheEntry {
    std::string name;            // as first asked for
    std::vector<uint8_t> image;  // the decoded compiled-script image
    // Where the image's constants sit in the pool of the interpreter that
    // first ran it; interpreter_serial names that interpreter (0: none yet).
    uint32_t constantBase = 0;
    uint64_t interpreterSerial = 0;
};

class ScriptResourceCache {
public:
    // Answers the decoded image of a script resource; false when it cannot
    // be had (missing, corrupt). It must not throw.
    using Loader = std::function<bool(const std::string& name, std::vector<uint8_t>& image)>;

    explicit ScriptResourceCache(Loader loader) : loader_(std::move(loader)) {}

    // The cached entry, loading it on first request; null when not to be had.
    ScriptCacheEntry* Find(const std::string& name);
    void Clear();
    size_t BucketLength(unsigned bucket) const;

private:
    Loader loader_;
    std::array<std::forward_list<ScriptCacheEntry>, kScriptCacheBuckets> buckets_;
};
