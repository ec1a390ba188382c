// Message files for the mail tests: anonymous temporary streams with given
// bytes, and small files on disk for attachments.
#pragma once

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "objects/media/mail/mail_file.h"
#include "player/work_folder.h"

// The player's own temporary files: the C runtime's tmpfile names its files
// by a counter of the process in one shared folder, so test programs running
// side by side under Windows opened each other's streams.
class TempStream {
public:
    explicit TempStream(const std::string& bytes = std::string()) : file_(OpenTempFile())
    {
        if (!file_) throw std::runtime_error("no temporary file");
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        std::fflush(file_);
    }
    ~TempStream() { std::fclose(file_); }
    TempStream(const TempStream&) = delete;
    TempStream& operator=(const TempStream&) = delete;

    std::FILE* get() const { return file_; }
    std::string Bytes() const { return ReadFileRange(file_, 0, MailFileLength(file_)); }
    std::string Range(long start, long end) const { return ReadFileRange(file_, start, end); }

private:
    std::FILE* file_;
};

// A file in the test's temporary folder, removed at the end of the test.
class DiskFile {
public:
    DiskFile(const std::string& name, const std::string& bytes) : path_(testing::TempDir() + name)
    {
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~DiskFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
