// What the mail composer asks of the system: the ANSI code page (for the
// charset it declares), the process id and tick count (for boundary texts)
// and the content type registered for a file extension.
// mail_system_win32.cpp on Windows, mail_system_posix.cpp elsewhere.
#pragma once

#include <string>

unsigned MailAnsiCodePage();
unsigned MailProcessId();
unsigned MailTickCount();

// The "Content Type" registered for the extension (".png"), or empty.
std::string MailRegisteredContentType(const std::string& extension);
