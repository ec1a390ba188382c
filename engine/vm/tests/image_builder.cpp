/*
 * Assembles byte code and whole images in memory. Code goes in as opcodes with big-endian
 * operands, and jumps are noted as fixups that bytes() resolves once the labels are bound. The
 * image side gathers constants, function code and debug records in separate buffers, and build()
 * lays them out behind a header. Constants come before the code that refers to them, since the
 * call that adds one answers its index.
 */
#include "engine/vm/tests/image_builder.h"

#include <cstring>
#include <stdexcept>

static void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back((uint8_t)(v >> s));
}
static void put_le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back((uint8_t)(v >> s));
}

// The operand goes out high byte first in as many bytes as the opcode takes, so a narrow one keeps
// just its low bytes: -3 in one byte becomes FD. With size 0 the loop starts at -8 and writes
// nothing.
CodeBuilder& CodeBuilder::op(int opcode, int32_t operand) {
    code_.push_back((uint8_t)opcode);
    int size = opcode_operand_size(opcode);
    for (int s = (size - 1) * 8; s >= 0; s -= 8) code_.push_back((uint8_t)((uint32_t)operand >> s));
    return *this;
}

CodeBuilder& CodeBuilder::jump(int opcode, const std::string& label) {
    // Taken before op() appends, so it is the offset of the opcode byte. The 0 operand is a
    // placeholder.
    fixups_.emplace_back(code_.size(), label);
    return op(opcode, 0);
}

CodeBuilder& CodeBuilder::label(const std::string& name) {
    labels_[name] = code_.size();
    return *this;
}

std::vector<uint8_t> CodeBuilder::bytes() const {
    std::vector<uint8_t> out = code_;
    for (const auto& [at, name] : fixups_) {
        auto it = labels_.find(name);
        if (it == labels_.end()) throw std::runtime_error("unbound label " + name);
        // Jumps count from the end of their five bytes: a jump at 10 to a label at 0 gives 0 - 15
        // = -15, stored as FF FF FF F1.
        uint32_t offset = (uint32_t)((int64_t)it->second - (int64_t)(at + 5));
        for (int i = 0; i < 4; i++) out[at + 1 + i] = (uint8_t)(offset >> (24 - 8 * i));
    }
    return out;
}

uint32_t ImageBuilder::raw_constant(const std::vector<uint8_t>& record) {
    constants_.insert(constants_.end(), record.begin(), record.end());
    return constant_count_++;
}

uint32_t ImageBuilder::identifier(const std::string& name) {
    auto it = identifiers_.find(name);
    if (it != identifiers_.end()) return it->second;
    std::vector<uint8_t> r = {10};
    r.insert(r.end(), name.begin(), name.end());
    r.push_back(0);
    return identifiers_[name] = raw_constant(r);
}

uint32_t ImageBuilder::integer(int64_t v) {
    std::vector<uint8_t> r = {3};
    put_be32(r, (uint32_t)((uint64_t)v >> 32));
    put_be32(r, (uint32_t)v);
    return raw_constant(r);
}

uint32_t ImageBuilder::dbl(double v) {
    uint64_t bits;
    memcpy(&bits, &v, 8);
    std::vector<uint8_t> r = {5};
    // Low byte first, unlike the integer record.
    put_le32(r, (uint32_t)bits);
    put_le32(r, (uint32_t)(bits >> 32));
    return raw_constant(r);
}

uint32_t ImageBuilder::string(const std::u16string& text) {
    std::vector<uint8_t> r = {4};
    // The length counts bytes and is big-endian, while the code units are little-endian: "ab"
    // gives 00 00 00 04, then 61 00 62 00.
    put_be32(r, (uint32_t)text.size() * 2);
    for (char16_t c : text) {
        r.push_back((uint8_t)c);
        r.push_back((uint8_t)(c >> 8));
    }
    return raw_constant(r);
}

uint32_t ImageBuilder::string(const std::string& ascii) { return string(std::u16string(ascii.begin(), ascii.end())); }
uint32_t ImageBuilder::null_constant() { return raw_constant({1}); }
uint32_t ImageBuilder::boolean(bool v) { return raw_constant({2, (uint8_t)v}); }
uint32_t ImageBuilder::nan_constant() { return raw_constant({13}); }

void ImageBuilder::function(const std::string& name, const CodeBuilder& code) {
    // Labels are resolved here, so an unbound one throws now and later changes to the builder do
    // not reach the image.
    functions_.emplace_back(name, code.bytes());
}

void ImageBuilder::debug_file(const std::string& name) {
    debug_.push_back(1);
    put_be32(debug_, (uint32_t)name.size());
    debug_.insert(debug_.end(), name.begin(), name.end());
}

void ImageBuilder::debug_line(uint32_t code_offset, uint32_t line) {
    debug_.push_back(2);
    put_be32(debug_, code_offset);
    put_be32(debug_, line);
}

uint32_t ImageBuilder::function_start(const std::string& name) const {
    uint32_t start = 0;
    for (const auto& [n, code] : functions_) {
        if (n == name) return start;
        start += (uint32_t)code.size();
    }
    throw std::runtime_error("no function " + name);
}

std::vector<uint8_t> ImageBuilder::build(const std::string& hash_line, uint32_t type_noise) const {
    std::vector<uint8_t> code, table;
    put_be32(table, (uint32_t)functions_.size());
    for (const auto& [name, bytes] : functions_) {
        table.insert(table.end(), name.begin(), name.end());
        table.push_back(0);
        put_be32(table, (uint32_t)code.size());
        code.insert(code.end(), bytes.begin(), bytes.end());
    }
    const std::vector<uint8_t>* sections[4] = {&code, &constants_, &table, &debug_};
    std::vector<uint8_t> out(hash_line.begin(), hash_line.end());
    if (!hash_line.empty()) out.push_back('\n');
    size_t magic_at = out.size();
    out.insert(out.end(), {'Z', 'S', '1', 'b'});
    // Header size: 4 magic bytes, four entries of 12 bytes and the 4-byte end mark. Offsets count
    // from the magic, so a "#" line does not shift them.
    uint32_t offset = 56;
    for (uint32_t type = 0; type < 4; type++) {
        // The section type is the low byte; the noise fills the bits above it.
        put_le32(out, type | ((type_noise * (type + 1)) & 0x7FFF) << 8);
        put_le32(out, offset);
        put_le32(out, (uint32_t)sections[type]->size());
        offset += (uint32_t)sections[type]->size();
    }
    put_le32(out, 0xFFFFFFFFu);
    if (out.size() - magic_at != 56) throw std::runtime_error("header size");
    for (const auto* s : sections) out.insert(out.end(), s->begin(), s->end());
    return out;
}
