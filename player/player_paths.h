// Path helpers of the player shell. Paths are split the way the C run
// time's path splitter does: drive ("X:"), directory (to the last '\' or
// '/'), file name, extension (from the name's last '.').
#pragma once

#include <string>

std::string GetPathFolder(const std::string& path);             // drive and directory
std::string GetPathFileName(const std::string& path);           // name and extension
std::string GetPathWithoutExtension(const std::string& path);   // drive, directory and name
std::string GetPathTitle(const std::string& path);              // name only
std::string GetPathExtension(const std::string& path);          // extension with its dot

// A final '/' becomes '\'; any other final character gets '\' appended.
std::string EnsureTrailingBackslash(const std::string& text);

// The next blank-separated token of text from *start: quotes (" or ')
// enclose a token and are not part of it; a tab does not end an unquoted
// token. Answers false at the end of the text; else [*start, *end) is the token.
bool NextArgToken(const char* text, const char** start, const char** end);
