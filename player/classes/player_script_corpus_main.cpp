// player_script_corpus FOLDER...: the script corpus run with every class the
// player registers. Scripts that touch files use relative names: the corpus
// runs inside a fresh work folder, which is removed afterwards.
#include <cstdio>
#include <string>

#include "player/classes/class_registration.h"
#include "player/player_exceptions.h"
#include "player/work_folder.h"
#include "tools/zscript/script_corpus.h"
#include "tools/zscript/script_runner.h"

#if defined(_WIN32)
#include <direct.h>
#define qv_chdir _chdir
#define qv_getcwd _getcwd
#else
#include <unistd.h>
#define qv_chdir chdir
#define qv_getcwd getcwd
#endif

int main(int argc, char** argv)
{
    static const ClassRegistrarList registrars = player_class_registrars();
    runner_set_registrars(&registrars);

    char start[4096];
    try {
        CreateTempFolder();
    } catch (const CKavBaseException&) {
    }
    if (GetTempFolderPath().empty() || !qv_getcwd(start, sizeof start) ||
        qv_chdir(GetTempFolderPath().c_str()) != 0) {
        std::fprintf(stderr, "player_script_corpus: no work folder to run in\n");
        return 2;
    }
    int status = run_script_corpus(argc, argv);
    qv_chdir(start);
    RemoveTempFolder();
    return status;
}
