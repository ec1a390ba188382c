// Runs a console command without a window and collects what it writes to
// its standard output and error.
#pragma once

#include <string>

// The collected text; empty when the program cannot be started. Command
// lines longer than kMaxConsoleCommand characters are refused.
constexpr size_t kMaxConsoleCommand = 32767;
std::string RunConsoleCommand(const std::string& command);
