/*
 * Loads wininet.dll on demand and fills one static table with its function addresses, counting the
 * uses. The first successful load sets the count to 1, nested loads only raise it, and the release
 * that brings it down to zero frees the module and clears the table. Nothing here takes a lock, so
 * loading and releasing must stay on one thread.
 */
#include "objects/media/inet/internet_library_win32.h"

#include <cstring>

static InternetLibrary library;

InternetLibrary& TheInternetLibrary() { return library; }

template <class Proc>
static bool look_up(HMODULE module, const char* name, Proc* proc)
{
    *proc = (Proc)(void*)GetProcAddress(module, name);
    return *proc != nullptr;
}

bool LoadInternetLibrary()
{
    if (library.uses > 0) {
        ++library.uses;
        return true;
    }
    HMODULE module = LoadLibraryA("wininet.dll");
    if (!module) return false;
    InternetLibrary found = {};
    found.module = module;
    bool complete = look_up(module, "InternetCanonicalizeUrlA", &found.canonicalize_url) &&
                    look_up(module, "InternetOpenA", &found.open) &&
                    look_up(module, "InternetOpenUrlA", &found.open_url) &&
                    look_up(module, "InternetReadFile", &found.read_file) &&
                    look_up(module, "InternetCloseHandle", &found.close_handle) &&
                    look_up(module, "InternetCrackUrlA", &found.crack_url) &&
                    look_up(module, "InternetConnectA", &found.connect) &&
                    look_up(module, "HttpOpenRequestA", &found.http_open_request) &&
                    look_up(module, "HttpSendRequestA", &found.http_send_request) &&
                    look_up(module, "HttpQueryInfoA", &found.http_query_info);
    // A single missing export fails the whole load, so after a true answer every pointer in the
    // table is filled.
    if (!complete) {
        FreeLibrary(module);
        library = InternetLibrary();
        return false;
    }
    library = found;
    // The copy brought a count of 0 with it, so the first use is set after it.
    library.uses = 1;
    return true;
}

void ReleaseInternetLibrary()
{
    if (--library.uses > 0) return;
    if (library.module) FreeLibrary(library.module);
    library = InternetLibrary();
}
