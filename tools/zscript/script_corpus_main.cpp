// script_corpus FOLDER...: the engine's corpus with the core library.
#include "tools/zscript/script_corpus.h"

int main(int argc, char** argv) { return run_script_corpus(argc, argv); }
