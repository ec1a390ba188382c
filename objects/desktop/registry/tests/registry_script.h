// Runs Zelph Script source in a fresh interpreter with the core library and
// the registry classes of this build, and gives the value of its last
// expression as text (ASCII as it is, other units as \uXXXX).
#pragma once

#include "engine/corelib/tests/script_runner.h"
#include "objects/desktop/registry/registry_classes.h"

class RegistryScript : public ScriptRunner {
public:
    RegistryScript() : ScriptRunner(registry_registrars()) {}

private:
    static std::vector<ClassRegistrar> registry_registrars()
    {
#ifdef _WIN32
        return {RegKey_Register, RegValue_Register, Ini_Register};
#else
        return {RegValue_Register};
#endif
    }
};
