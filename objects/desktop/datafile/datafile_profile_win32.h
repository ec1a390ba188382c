// The system's profile functions as a DataFileProfile over one INI file.
#pragma once

#include <string>

#include "objects/desktop/datafile/datafile_tree.h"

class Win32DataFileProfile : public DataFileProfile {
public:
    explicit Win32DataFileProfile(std::string file) : file_(std::move(file)) {}
    void write(const std::string& section, const char* key, const std::string& value) override;
    std::string read(const std::string& section, const char* key, const char* fallback) override;
    std::vector<std::string> section_names() override;
    // Writes the system's cached copy of the file out.
    void flush();

private:
    std::string file_;
};

// A file name the profile functions take from the current folder, as the
// file functions do: a bare name would otherwise mean the Windows folder.
std::string datafile_profile_path(const std::string& name);
