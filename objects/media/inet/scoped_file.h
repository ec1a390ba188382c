// A C stream closed when it goes out of scope, for the local ends of
// transfers.
#pragma once

#include <cstdio>
#include <string>

class ScopedFile {
public:
    ScopedFile(const std::string& path, const char* mode) : file_(std::fopen(path.c_str(), mode)) {}
    ~ScopedFile()
    {
        if (file_) std::fclose(file_);
    }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};
