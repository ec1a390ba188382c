// A small assembler for tests: builds image byte code with labels and whole
// "ZS1b" images (header, code, constants, function table, debug lines), so
// the interpreter and the loader are tested without the compiler.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/vm/opcodes.h"

class CodeBuilder {
public:
    // An instruction with its operand in the opcode's format.
    CodeBuilder& op(int opcode, int32_t operand = 0);
    // A jump-format instruction to a label (bound before or after).
    CodeBuilder& jump(int opcode, const std::string& label);
    CodeBuilder& label(const std::string& name);
    std::vector<uint8_t> bytes() const;
    size_t size() const { return code_.size(); }

private:
    std::vector<uint8_t> code_;
    std::map<std::string, size_t> labels_;
    std::vector<std::pair<size_t, std::string>> fixups_;  // instruction offset, label
};

class ImageBuilder {
public:
    // Constant records; each answers its index.
    uint32_t identifier(const std::string& name);  // interned once per name
    uint32_t integer(int64_t v);
    uint32_t dbl(double v);
    uint32_t string(const std::u16string& text);
    uint32_t string(const std::string& ascii);
    uint32_t null_constant();
    uint32_t boolean(bool v);
    uint32_t nan_constant();
    uint32_t raw_constant(const std::vector<uint8_t>& record);

    void function(const std::string& name, const CodeBuilder& code);
    void debug_file(const std::string& name);
    void debug_line(uint32_t code_offset, uint32_t line);
    // Offset of a function's code within the code section.
    uint32_t function_start(const std::string& name) const;

    // The four-section image; a "#" line is prepended when given.
    std::vector<uint8_t> build(const std::string& hash_line = "", uint32_t type_noise = 0) const;

private:
    std::vector<uint8_t> constants_;
    uint32_t constant_count_ = 0;
    std::map<std::string, uint32_t> identifiers_;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> functions_;
    std::vector<uint8_t> debug_;
};
