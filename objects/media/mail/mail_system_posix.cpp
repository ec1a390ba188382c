#include "objects/media/mail/mail_system.h"

#include <time.h>
#include <unistd.h>

// The portable build speaks Windows-1252, like the engine's ANSI shim.
unsigned MailAnsiCodePage() { return 1252; }

unsigned MailProcessId() { return static_cast<unsigned>(getpid()); }

unsigned MailTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned>(now.tv_sec * 1000u + now.tv_nsec / 1000000);
}

std::string MailRegisteredContentType(const std::string&) { return std::string(); }
