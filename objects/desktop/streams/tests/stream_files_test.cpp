// Whole-file reads that run out of memory half-way close their file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "objects/desktop/streams/stream_files.h"

// The test replaces operator new, which a sanitizer's runtime owns.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_SANITIZED 1
#endif

#if defined(__linux__) && !defined(QV_SANITIZED)
#include <dirent.h>

namespace {

// While set, every allocation of this size or more fails.
size_t g_refuse_from = 0;

int OpenDescriptors()
{
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder)) ++count;
        closedir(folder);
    }
    return count;
}

}  // namespace

void* operator new(size_t size)
{
    if (g_refuse_from && size >= g_refuse_from) throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

TEST(StreamFiles, AReadThatRunsOutOfMemoryClosesItsFile)
{
    const std::string name = testing::TempDir() + "stream_files_test.bin";
    std::vector<uint8_t> content(200000, 7);
    ASSERT_TRUE(stream_write_file(name, content.data(), content.size()));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(stream_read_file(name, &bytes));
    EXPECT_EQ(content, bytes);

    const int before = OpenDescriptors();
    bytes.clear();
    bytes.shrink_to_fit();
    g_refuse_from = 100000;  // the first piece fits, the buffer's growth does not
    EXPECT_THROW(stream_read_file(name, &bytes), std::bad_alloc);
    g_refuse_from = 0;
    EXPECT_EQ(before, OpenDescriptors());
    std::remove(name.c_str());
}
#endif
