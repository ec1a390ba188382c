// Runs a corpus of test scripts: every NAME.zss below the given folders runs
// in a fresh interpreter, and its trace output must equal NAME.out. A script
// that is meant to fail has NAME.err with the expected diagnostics; its exit
// class (compile or runtime) follows from the text. Each script also runs
// compiled without the optional optimiser passes and once more without fused
// word code, and all runs must agree.
//   run_script_corpus(argc, argv): argv[1..] are the folders, and
//   --gc-stress, which runs every script collecting at every check
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/vm/decode.h"
#include "tools/zscript/script_corpus.h"
#include "tools/zscript/script_runner.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

void find_scripts(const std::string& folder, std::vector<std::string>* found)
{
#if defined(_WIN32)
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = folder + "/" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) find_scripts(path, found);
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zss") == 0) found->push_back(path);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
#else
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string path = folder + "/" + name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) find_scripts(path, found);
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zss") == 0) found->push_back(path);
    }
    closedir(dir);
#endif
}

// Expected files are compared without carriage returns, so a checkout with
// either line end works.
bool read_text(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
    return true;
}

void collect_line(void* user, const char* line)
{
    std::string* out = static_cast<std::string*>(user);
    *out += line;
    *out += '\n';
}

struct Outcome {
    RunStatus status;
    std::string out;
    std::string err;
};

Outcome run_script(const std::string& path)
{
    Outcome outcome{RUN_RUNTIME_FAILED, {}, {}};
    ScriptSession session = session_open(collect_line, &outcome.out);
    if (!session.interp) {
        outcome.err = "cannot create an interpreter\n";
        return outcome;
    }
    outcome.status = session_run_file(&session, path.c_str(), &outcome.err);
    session_close(&session);
    if (outcome.status != RUN_OK) outcome.err += '\n';
    outcome.err.erase(std::remove(outcome.err.begin(), outcome.err.end(), '\r'), outcome.err.end());
    return outcome;
}

void show_difference(const char* what, const std::string& expected, const std::string& actual)
{
    std::printf("  %s expected:\n%s  %s actual:\n%s", what, expected.c_str(), what, actual.c_str());
}

}  // namespace

int run_script_corpus(int argc, char** argv)
{
    std::vector<std::string> scripts;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--gc-stress")) runner_set_gc_stress(true);
        else find_scripts(argv[i], &scripts);
    }
    std::sort(scripts.begin(), scripts.end());
    int passed = 0, failed = 0;
    for (const std::string& script : scripts) {
        std::string stem = script.substr(0, script.size() - 4);
        std::string expected_out, expected_err;
        read_text(stem + ".out", &expected_out);
        bool expects_failure = read_text(stem + ".err", &expected_err);

        compile_set_optional_passes(true);
        Outcome optimised = run_script(script);
        compile_set_optional_passes(false);
        Outcome plain = run_script(script);
        compile_set_optional_passes(true);
        vm_decode_set_fusion(false);
        Outcome unfused = run_script(script);
        vm_decode_set_fusion(true);

        bool ok = optimised.out == expected_out && (optimised.status != RUN_OK) == expects_failure &&
                  (!expects_failure || optimised.err == expected_err);
        auto agrees = [&](const Outcome& o) {
            return o.out == optimised.out && o.err == optimised.err && o.status == optimised.status;
        };
        bool same = agrees(plain), same_unfused = agrees(unfused);
        if (ok && same && same_unfused) {
            ++passed;
            continue;
        }
        ++failed;
        std::printf("FAIL %s\n", script.c_str());
        if (optimised.out != expected_out) show_difference("output", expected_out, optimised.out);
        if (optimised.err != (expects_failure ? expected_err : std::string()))
            show_difference("diagnostics", expected_err, optimised.err);
        if (!same) show_difference("output without optimiser passes", optimised.out + optimised.err, plain.out + plain.err);
        if (!same_unfused)
            show_difference("output without fused word code", optimised.out + optimised.err, unfused.out + unfused.err);
    }
    std::printf("script corpus: %d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
