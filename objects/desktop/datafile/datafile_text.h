// The text rules of data files: section paths and the scalar value texts.
// A data file holds one INI section per saved value, named by the value's
// path ("cfg", "cfg.name", "list.0"), with the keys "type" and "value".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum DataFileType {
    DATAFILE_STRING,
    DATAFILE_INTEGER,
    DATAFILE_BOOLEAN,
    DATAFILE_FLOAT,
    DATAFILE_OBJECT,
    DATAFILE_ARRAY,
    DATAFILE_UNKNOWN,
};

// The "type" key's text of a type, and the type of a text (exact match).
const char* datafile_type_name(DataFileType type);
DataFileType datafile_type_of(const std::string& text);

// "parent.name" for an object member; "parent.index" for an array element,
// the index written as the signed decimal of its low 32 bits.
std::string datafile_member_path(const std::string& parent, const char* name);
std::string datafile_element_path(const std::string& parent, uint64_t index);

// The tokens of a section name: separated by any run of '.' and ' ', with
// no empty tokens.
std::vector<std::string> datafile_path_tokens(const std::string& section);

// Readings of the "value" text: a decimal 64-bit integer after optional
// blanks and one sign, ending at the first non-digit and held at the
// integer range; a decimal number as the engine reads it (0 when none);
// true exactly for "true" in any case.
int64_t datafile_read_integer(const std::string& text);
double datafile_read_float(const std::string& text);
bool datafile_read_boolean(const std::string& text);
