// Byte-level access to message files: C runtime streams read and written
// as raw bytes, positions as absolute offsets. Every routine seeks where it
// needs to; none relies on or keeps the stream's current position.
#pragma once

#include <cstdio>
#include <string>

// The file's length, or -1 when it cannot be had.
long MailFileLength(std::FILE* file);

// The absolute position of the first occurrence of text at or after from,
// or -1. Case-insensitive comparison folds ASCII letters only. With limit
// not negative, only matches that start before limit count (the scan stops
// there).
long FindInFile(std::FILE* file, long from, const std::string& text, bool case_sensitive, long limit = -1);

// The bytes [start, end) of the file (fewer when the file is shorter;
// nothing for an empty or inverted range).
std::string ReadFileRange(std::FILE* file, long start, long end);

// Copies [start, end) of source to the end of what was last written to
// destination; answers how many bytes were copied.
long CopyFileRange(std::FILE* source, long start, long end, std::FILE* destination);

// ASCII-only case folding for header names, parameters and keywords.
bool MailEqualsNoCase(const std::string& a, const char* b);
size_t MailFindNoCase(const std::string& text, const char* what, size_t from = 0);
