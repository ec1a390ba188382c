// Stands in for the Flash Player installer: notes its command line in the
// file named by QV_FAKE_INSTALLER_LOG and ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main()
{
    if (const char* log = std::getenv("QV_FAKE_INSTALLER_LOG")) {
        if (std::FILE* file = std::fopen(log, "ab")) {
            std::fprintf(file, "%s\n", GetCommandLineA());
            std::fclose(file);
        }
    }
    return 0;
}
