// A readable listing of a compiled-script image: its sections, constants,
// functions with their byte code, and debug lines.
#pragma once

#include <string>

// False (with the reason in `out`) when the bytes are not a loadable image.
bool image_dump(const void* bytes, size_t length, std::string* out);
