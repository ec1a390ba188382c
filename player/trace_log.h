// The trace log: the one text log, opened by a script and written by the
// global trace function, engine warnings and error reports. Without an open
// log every line is dropped. Each line ends with exactly CR LF and is
// flushed at once, so a crash loses nothing already traced.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Opens path for writing (truncating it) as the new log; false when it cannot
// be opened, in which case the log is closed.
bool OpenTraceFile(const std::string& path);
// Takes over an open stream (closing the current one). On Windows the
// stream is switched to binary so that line ends are not doubled.
void SetTraceFile(std::FILE* stream);
void CloseTraceFile();
bool IsTraceOpen();

// Writes the pieces one after another, then CR LF. Answers false (writing
// nothing) without an open log.
bool WriteTraceLine(const std::vector<std::string>& pieces);
bool TraceTextA(const char* text);
bool TraceTextW(const char16_t* text);
// Appends raw bytes to the current line (the script side's building block);
// CR LF ends the line and flushes it.
void WriteTraceText(const char* bytes, size_t n);
