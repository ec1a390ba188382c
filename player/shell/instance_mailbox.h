// Both ends of a call between running players on Windows: the listener's
// named mailbox, the caller's WM_COPYDATA message and the reply written back.
// Windows only.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// Creates (or opens) the named mailbox of `size` bytes in the paging file and
// writes the window's handle at its start; the mapping handle, which keeps
// the mailbox alive, or null. While it is open this process answers calls
// that name this mailbox.
HANDLE CreateIpcMailbox(HWND window, const char* name, DWORD size);
// Closes a handle that CreateIpcMailbox answered.
void CloseIpcMailbox(HANDLE mailbox);

// Calls `function` in the player listening on `mailbox` with the arguments
// of the comma-separated list; the result text, or nothing when no listener
// answered with a result.
std::optional<std::string> CallOtherInstance(const char* mailbox, const char* function, const char* arguments);

// Writes the reply text into the mailbox (an empty reply when it is too long).
void WriteIpcReply(const char* mailbox, const std::string& text);
