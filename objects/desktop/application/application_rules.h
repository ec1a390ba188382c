// The Application object's rules that need no window: the command-line
// items, the Base URL of a folder, the forms of setInterval and the mask
// files of setDragRegion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/vm/value.h"

// The arguments after the program name: quoted tokens lose their quotes,
// empty tokens are dropped.
std::vector<std::string> CommandLineItems(const std::string& line);

// A folder as the control's Base: slashes for backslashes, a final slash,
// and "file:///" in front.
std::string FolderBaseUrl(const std::string& folder);

// setInterval(function, ms, extra...) or setInterval(object, "method", ms, extra...).
struct IntervalForm {
    int form = 0;           // 0: no form matches; 1: a function; 2: an object and a method name
    uint32_t period = 0;    // the low 32 bits of the integer period
    int64_t first_extra = 0;  // index of the first extra argument (1-based)
};
IntervalForm MatchIntervalForm(const ScriptValue* args);

// A mask file is a 32-bit length L and L bytes of region data (a 32-byte
// header, then nCount rectangles). Answers false unless the file holds all
// L bytes and the header's rectangles fit inside them; region_offset is
// where the region data starts.
bool CheckMaskFile(const std::vector<uint8_t>& file, size_t* region_offset, uint32_t* region_bytes);
