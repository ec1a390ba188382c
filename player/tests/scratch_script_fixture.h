// Test fixture for player classes that work on files: each run is a fresh
// interpreter with the player's classes and the global `dir` holding a
// scratch folder's path, and answers the lines the script traced.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corelib/tests/script_runner.h"
#include "player/classes/class_registration.h"
#include "player/tests/test_support.h"

class ScratchScriptFixture : public ::testing::Test {
protected:
    std::vector<std::string> Run(const std::string& source)
    {
        static const ClassRegistrarList registrars = player_class_registrars();
        std::string folder;  // as the text of a string literal
        for (char c : scratch.path()) {
            if (c == '\\' || c == '"') folder += '\\';
            folder += c;
        }
        ScriptRunner runner(registrars);
        EXPECT_EQ("", runner.failure_of("var dir = \"" + folder + "\";\n" + source));
        return runner.trace;
    }

    std::string Path(const char* name) const { return scratch.path() + name; }

    ScratchFolder scratch;
};
