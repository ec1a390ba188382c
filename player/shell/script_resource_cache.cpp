/*
 * Keeps decoded script images so that each is loaded once. Find hashes the name to a bucket,
 * searches it and calls the loader only on a miss.
 */
#include "script_resource_cache.h"

#include <iterator>

namespace {

// Folds only the letters A to Z, so the result does not depend on the locale.
bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// For "ab", h is 97 after the first byte, then 98 ^ 3104 = 3138, which falls in bucket 10.
uint32_t ScriptNameHash(const std::string& name)
{
    uint32_t h = 0;
    for (unsigned char c : name) h = (h >> 7) ^ (h >> 16) ^ c ^ (h << 5);
    return h;
}

// List nodes do not move, so the returned pointer stays valid until Clear. A failed load leaves
// the bucket unchanged.
ScriptCacheEntry* ScriptResourceCache::Find(const std::string& name)
{
    auto& bucket = buckets_[ScriptNameHash(name) % kScriptCacheBuckets];
    for (ScriptCacheEntry& entry : bucket)
        if (SameNameIgnoringCase(entry.name, name)) return &entry;
    ScriptCacheEntry entry;
    if (!loader_ || !loader_(name, entry.image)) return nullptr;
    entry.name = name;
    bucket.push_front(std::move(entry));
    return &bucket.front();
}

void ScriptResourceCache::Clear()
{
    for (auto& bucket : buckets_) bucket.clear();
}

size_t ScriptResourceCache::BucketLength(unsigned bucket) const
{
    if (bucket >= kScriptCacheBuckets) return 0;
    return size_t(std::distance(buckets_[bucket].begin(), buckets_[bucket].end()));
}
