// zscript: runs, compiles, lists and evaluates Zelph Script from the command
// line. trace() output goes to standard output; failures to standard error.
//   zscript run FILE                 exit 0; 1 compile error; 2 runtime error
//   zscript compile IN.zss -o OUT.zsc
//   zscript dump FILE.zsc
//   zscript eval TEXT
// --gc-stress before the command collects at every collection check (finds
// values that host code or the engine left unrooted).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/zscript/image_dump.h"
#include "tools/zscript/script_runner.h"

static void print_line(void*, const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
}

static int usage()
{
    std::fputs("usage: zscript [--gc-stress] run FILE | compile IN.zss -o OUT.zsc | dump FILE.zsc | eval TEXT\n",
               stderr);
    return 64;
}

static int report(RunStatus status, const std::string& diagnostics)
{
    std::fflush(stdout);
    if (status != RUN_OK) std::fprintf(stderr, "%s\n", diagnostics.c_str());
    return status;
}

static int run_command(const char* path)
{
    ScriptSession session = session_open(print_line, nullptr);
    if (!session.interp) return report(RUN_RUNTIME_FAILED, "cannot create an interpreter");
    std::string diagnostics;
    RunStatus status = session_run_file(&session, path, &diagnostics);
    session_close(&session);
    return report(status, diagnostics);
}

static int eval_command(const char* text)
{
    ScriptSession session = session_open(print_line, nullptr);
    if (!session.interp) return report(RUN_RUNTIME_FAILED, "cannot create an interpreter");
    std::string result, diagnostics;
    RunStatus status = session_eval(&session, text, &result, &diagnostics);
    session_close(&session);
    if (status == RUN_OK) std::printf("%s\n", result.c_str());
    return report(status, diagnostics);
}

static bool read_file(const char* path, std::vector<unsigned char>* bytes)
{
    FILE* in = std::fopen(path, "rb");
    if (!in) return false;
    unsigned char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0) bytes->insert(bytes->end(), block, block + n);
    bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

static int dump_command(const char* path)
{
    std::vector<unsigned char> bytes;
    if (!read_file(path, &bytes)) {
        std::fprintf(stderr, "zscript: cannot read %s\n", path);
        return 1;
    }
    std::string listing;
    bool ok = image_dump(bytes.data(), bytes.size(), &listing);
    std::fputs(listing.c_str(), ok ? stdout : stderr);
    return ok ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc > 1 && !std::strcmp(argv[1], "--gc-stress")) {
        runner_set_gc_stress(true);
        --argc;
        ++argv;
    }
    if (argc == 3 && !std::strcmp(argv[1], "run")) return run_command(argv[2]);
    if (argc == 3 && !std::strcmp(argv[1], "eval")) return eval_command(argv[2]);
    if (argc == 3 && !std::strcmp(argv[1], "dump")) return dump_command(argv[2]);
    if (argc == 5 && !std::strcmp(argv[1], "compile") && !std::strcmp(argv[3], "-o")) {
        std::string diagnostics;
        return report(compile_to_file(argv[2], argv[4], &diagnostics), diagnostics);
    }
    return usage();
}
