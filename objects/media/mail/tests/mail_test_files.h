// Message files for the mail tests: anonymous temporary streams with given
// bytes, and small files on disk for attachments.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "objects/media/mail/mail_file.h"

class TempStream {
public:
    explicit TempStream(const std::string& bytes = std::string()) : file_(std::tmpfile())
    {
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
