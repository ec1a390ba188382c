// TCP connections for the mail protocols: blocking sockets with 60-second
// send and receive time-outs. mail_socket_win32.cpp (Windows Sockets) and
// mail_socket_posix.cpp.
#pragma once

#include <memory>
#include <string>

#include "objects/media/mail/mail_channel.h"

// Resolves the host by name, else as a dotted address, and connects; null
// when any step fails.
std::unique_ptr<MailChannel> MailConnect(const std::string& host, unsigned short port);

// The computer's name for the greeting, else the dotted address of
// "localhost".
std::string MailLocalHostName();
