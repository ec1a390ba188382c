// Runs Zelph Script source in a fresh interpreter with the core library and
// the internet classes of this build, and gives the value of its last
// expression as text (ASCII as it is, other units as \uXXXX).
#pragma once

#include "engine/corelib/tests/script_runner.h"
#include "objects/media/inet/ipconfig_class.h"
#ifdef _WIN32
#include "objects/media/inet/inet_class.h"
#endif

class InetScript : public ScriptRunner {
public:
    InetScript() : ScriptRunner(inet_registrars()) {}

private:
    static std::vector<ClassRegistrar> inet_registrars()
    {
#ifdef _WIN32
        return {Inet_Register, IPConfig_Register};
#else
        return {IPConfig_Register};
#endif
    }
};
