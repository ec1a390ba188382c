#include "console_command.h"

#include <windows.h>

#include <vector>

std::string RunConsoleCommand(const std::string& command)
{
    if (command.size() >= kMaxConsoleCommand) return std::string();
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return std::string();
    // Only the write end goes to the child.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    startup.hStdInput = nullptr;
    PROCESS_INFORMATION process = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                                  CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process);
    CloseHandle(write_end);  // the pipe ends when the child closes its copy
    std::string output;
    if (started) {
        CloseHandle(process.hThread);
        char piece[100];
        DWORD got;
        while (ReadFile(read_end, piece, sizeof piece, &got, nullptr) && got > 0) output.append(piece, got);
        CloseHandle(process.hProcess);
    }
    CloseHandle(read_end);
    return output;
}
