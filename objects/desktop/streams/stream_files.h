// File access for the stream classes, on the C runtime alone: file names
// from script values, whole-file reads and writes, and the 64-bit position,
// length and truncation calls that the runtimes name differently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/vm/value.h"

// An open C runtime file, closed when its owner goes (also when a read runs
// out of memory half-way).
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// The ANSI file name of a string value; false for other values, an empty
// name, or one with a NUL character in it (which would cut the name short).
bool stream_file_name(ScriptVM* vm, const ScriptValue& value, std::string* name);

// Creates or truncates the file and writes the bytes; false on any failure.
bool stream_write_file(const std::string& name, const void* bytes, size_t size);
// The whole file; false when it cannot be opened or read.
bool stream_read_file(const std::string& name, std::vector<uint8_t>* bytes);

// The open mode for fopen from a script's mode text: every "b" or "t" becomes
// one "b", and "b" is added when there is none, so files are always binary.
// False for a text the runtime would refuse: it must start with r, w or a,
// and the rest may hold each of + b c n N S R T D once.
bool stream_open_mode(const std::string& requested, std::string* mode);

int64_t file_tell(std::FILE* file);
bool file_seek(std::FILE* file, int64_t position);  // from the start
// Both work on the file itself: the caller flushes buffered writes first.
// (Flushing a stream that was last read would drop its buffered input on
// some runtimes.)
int64_t file_length(std::FILE* file);  // -1 when it cannot be had
bool file_truncate(std::FILE* file, int64_t length);
