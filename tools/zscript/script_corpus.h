// The corpus driver shared by script_corpus (core library) and the player's
// corpus (every class the player registers): argv[1..] are the folders;
// --gc-stress among them makes every run collect at every check.
#pragma once

// Answers the process exit code: 0 when every script passed.
int run_script_corpus(int argc, char** argv);
