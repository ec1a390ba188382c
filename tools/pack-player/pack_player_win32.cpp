/*
 * Produces the finished player in three passes over the output file: the base program without any
 * earlier archive, then the resources, then the new archive. The order matters, because the
 * resource update rewrites the executable and need not keep bytes that follow its image. Each pass
 * closes the file before the next opens it. A failure stops the work with a message and may leave
 * a partial output file behind.
 */
#include "pack_player_win32.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "app_archive.h"
#include "archive_source.h"

// Resource types and names are stored in upper case, the form Windows looks them up in. The
// unsigned cast keeps bytes above 127 within toupper's domain.
static std::string Upper(std::string s)
{
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Call it straight after the failing function, before another call replaces the thread's last
// error. If no text is found, the buffer stays empty and only the prefix is reported.
static std::string SystemError(const std::string& what)
{
    char buffer[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, buffer,
                   sizeof buffer - 1, nullptr);
    return what + ": " + buffer;
}

bool WritePlayerExecutable(const std::string& base, const ProjectBuild& build, const std::string& output,
                           std::string& error)
{
    std::ifstream in(base, std::ios::binary);
    if (!in) {
        error = "cannot read " + base;
        return false;
    }
    std::vector<uint8_t> program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();

    // A base that was packed before loses its old archive.
    MemorySource source(program.data(), program.size());
    ArchiveRoot root;
    if (LocateAppArchive(source, root)) {
        // The length sits 8 bytes before the end and leaves out the trailer. With 1000 bytes and a
        // length of 200, it is read at 992 and 792 bytes remain.
        uint32_t length = LoadU32(&program[program.size() - 8]);
        program.resize(program.size() - 8 - length);
    }

    std::ofstream copy(output, std::ios::binary | std::ios::trunc);
    copy.write(reinterpret_cast<const char*>(program.data()), static_cast<std::streamsize>(program.size()));
    // Closing flushes, so the stream is tested only afterwards to catch late write errors.
    copy.close();
    if (!copy) {
        error = "cannot write " + output;
        return false;
    }

    // FALSE keeps the base program's own resources; an added one replaces only its namesake in the
    // same language.
    HANDLE update = BeginUpdateResourceA(output.c_str(), FALSE);
    if (!update) {
        error = SystemError("cannot update resources of " + output);
        return false;
    }
    for (const auto& item : build.resources) {
        std::string type = Upper(item.type), name = Upper(item.name);
        if (!UpdateResourceA(update, type.c_str(), name.c_str(), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                             const_cast<uint8_t*>(item.bytes.data()), static_cast<DWORD>(item.bytes.size()))) {
            // The message is built first, since ending the update could change the last error.
            // TRUE then discards the pending changes.
            error = SystemError("cannot add resource " + type + "/" + name);
            EndUpdateResourceA(update, TRUE);
            return false;
        }
    }
    if (!EndUpdateResourceA(update, FALSE)) {
        error = SystemError("cannot write resources of " + output);
        return false;
    }

    std::FILE* out = std::fopen(output.c_str(), "ab");
    bool ok = out && std::fwrite(build.archive.data(), 1, build.archive.size(), out) == build.archive.size();
    // fclose stands before ok so that the file is closed even after a short write, and its own
    // failure counts as well.
    ok = out && std::fclose(out) == 0 && ok;
    if (!ok) error = "cannot append the archive to " + output;
    return ok;
}
