// The blocking byte channel the mail protocols speak over, and the progress
// callback through which the script objects see a transfer. The protocol
// code only sees this interface: a TCP socket in the player
// (mail_socket.h), a scripted peer in the tests.
#pragma once

#include <string>

struct ScriptVM;

class MailChannel {
public:
    virtual ~MailChannel() = default;
    // Sends up to count bytes; answers how many went out, 0 or -1 on failure.
    virtual int Send(const char* bytes, int count) = 0;
    // Receives up to size bytes; answers how many, 0 when the peer closed
    // the connection, -1 on failure.
    virtual int Receive(char* buffer, int size) = 0;
    // The system's message text for the last failed call.
    virtual std::string LastErrorText() = 0;
};

// Kinds of progress reports.
enum MailEventKind {
    kMailSocketError = 0,  // text: the system's message, or a connection failure
    kMailReply = 1,        // text: a server reply with its CR LF
    kMailCommand = 2,      // text: the command about to wait for its reply
    kMailTransferred = 3,  // text: a decimal byte count; answering 0 cancels
};

typedef int (*MailProgressCallback)(int kind, const char* text, ScriptVM* vm, void* user);

// The callback with its interpreter and user data. Without a callback every
// report answers 1 (go on).
struct MailProgress {
    MailProgressCallback callback = nullptr;
    ScriptVM* vm = nullptr;
    void* user = nullptr;

    int Report(int kind, const std::string& text) const
    {
        return callback ? callback(kind, text.c_str(), vm, user) : 1;
    }
};
