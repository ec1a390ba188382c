// Finding the program that the fscommand "exec" names: the text split into
// program and arguments, and the program looked for in a fixed order of
// places. The places and the file test are passed in, so the order is
// tested without a file system.
#pragma once

#include <functional>
#include <string>

// With a double quote: the arguments are what follows the last one and the
// program is what precedes it, without any quotes. Else with a blank: the
// program ends at the first blank, the arguments are the rest from that
// blank on. Else all of it is the program.
void SplitProgramArguments(std::string& program, const std::string& text, std::string& arguments);

struct ProgramSearch {
    std::function<bool(const std::string& path)> fileExists;
    // The local path of an archive file, or "" when the archive has none.
    std::function<std::string(const std::string& path)> extractFromArchive;
    std::string programFolder;  // ends with '\'
    std::string systemFolder;   // no trailing '\'
    std::string windowsFolder;  // no trailing '\'
    std::string pathVariable;   // entries separated by ';'
};

// The first existing file: an absolute name as it is; else the archive, the
// program's folder, its "fscommand\" folder, the system folder, the Windows
// folder and each PATH entry. "" when none. No extension is added.
std::string FindProgramFile(const std::string& name, const ProgramSearch& search);
