/*
 * Splits a command text into program and arguments and searches a fixed list of places for the
 * program. All file access goes through the callbacks and folder names in ProgramSearch; the first
 * hit ends the search.
 */
#include "program_lookup.h"

// The text must be a different string from both outputs, since it is still read after one of them
// is written. For "notepad a.txt" the program is "notepad" and the arguments are " a.txt", leading
// blank included.
void SplitProgramArguments(std::string& program, const std::string& text, std::string& arguments)
{
    size_t last_quote = text.rfind('"');
    if (last_quote != std::string::npos) {
        arguments = text.substr(last_quote + 1);
        program.clear();
        for (size_t i = 0; i < last_quote; i++)
            if (text[i] != '"') program += text[i];
        return;
    }
    size_t blank = text.find(' ');
    if (blank != std::string::npos) {
        program = text.substr(0, blank);
        arguments = text.substr(blank);
        return;
    }
    program = text;
    arguments.clear();
}

std::string FindProgramFile(const std::string& given, const ProgramSearch& search)
{
    if (given.empty()) return "";
    std::string name = given;
    for (char& c : name)
        if (c == '/') c = '\\';
    // One leading separator is dropped so the name can be appended to a folder: "/tools/a.exe"
    // becomes "tools\a.exe".
    if (name[0] == '\\') name.erase(0, 1);
    if (name.empty()) return "";
    if (name.find(':', 1) != std::string::npos) return search.fileExists(name) ? name : "";

    if (search.extractFromArchive) {
        std::string extracted = search.extractFromArchive(name);
        if (!extracted.empty() && search.fileExists(extracted)) return extracted;
    }
    auto try_path = [&](const std::string& path) { return search.fileExists(path) ? path : std::string(); };
    for (const std::string& candidate : {search.programFolder + name, search.programFolder + "fscommand\\" + name,
                                         search.systemFolder + "\\" + name, search.windowsFolder + "\\" + name}) {
        std::string found = try_path(candidate);
        if (!found.empty()) return found;
    }
    size_t start = 0;
    const std::string& path = search.pathVariable;
    while (start <= path.size() && !path.empty()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string entry = path.substr(start, end - start);
        // An empty entry would turn the name into a path from the drive's root, so it is skipped.
        if (!entry.empty()) {
            std::string found = try_path(entry + "\\" + name);
            if (!found.empty()) return found;
        }
        start = end + 1;
    }
    return "";
}
