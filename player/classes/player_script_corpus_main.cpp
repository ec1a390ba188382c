// player_script_corpus FOLDER...: the script corpus run with every class the
// player registers.
#include "player/classes/class_registration.h"
#include "tools/zscript/script_corpus.h"
#include "tools/zscript/script_runner.h"

int main(int argc, char** argv)
{
    static const ClassRegistrarList registrars = player_class_registrars();
    runner_set_registrars(&registrars);
    return run_script_corpus(argc, argv);
}
