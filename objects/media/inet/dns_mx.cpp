/*
 * Turns a domain into the bytes of an MX query and picks the MX records out of a reply, working on
 * buffers only, with no socket. The parser walks header, questions and answers with one running
 * offset, which ReadDnsName moves past each name, spelled out or compressed. A structural fault
 * ends the walk with false.
 */
#include "objects/media/inet/dns_mx.h"

namespace {

constexpr uint16_t kTypeMx = 15;
constexpr uint16_t kClassIn = 1;
constexpr size_t kHeaderSize = 12;

void put16(std::vector<uint8_t>* out, uint16_t value)
{
    out->push_back((uint8_t)(value >> 8));
    out->push_back((uint8_t)value);
}

uint16_t get16(const uint8_t* at) { return (uint16_t)(at[0] << 8 | at[1]); }

}  // namespace

bool BuildDnsMxQuery(const std::string& given, std::vector<uint8_t>* query)
{
    query->clear();
    // A fully qualified name's final dot is the root label written below.
    std::string domain = given.size() > 1 && given.back() == '.' ? given.substr(0, given.size() - 1) : given;
    put16(query, kDnsQueryId);
    put16(query, 0x0100);  // recursion desired
    put16(query, 1);       // one question
    put16(query, 0);
    put16(query, 0);
    put16(query, 0);
    size_t start = 0;
    // The bound is <= so that an empty last part is still visited and refused: "a.." loses one
    // dot, and the second pass finds nothing after "a.". For "example.com" the passes write 7
    // "example" and 3 "com".
    while (start <= domain.size()) {
        size_t dot = domain.find('.', start);
        if (dot == std::string::npos) dot = domain.size();
        size_t part = dot - start;
        if (part == 0 || part > 63) return false;
        query->push_back((uint8_t)part);
        query->insert(query->end(), domain.begin() + start, domain.begin() + dot);
        start = dot + 1;
    }
    query->push_back(0);
    put16(query, kTypeMx);
    put16(query, kClassIn);
    return true;
}

// *position is written only on success. After a pointer it becomes the offset behind the first
// pointer, not where the text was found, so the caller goes on in its own record.
bool ReadDnsName(const uint8_t* message, size_t length, size_t* position, std::string* name)
{
    name->clear();
    size_t at = *position;
    size_t after = 0;  // set at the first pointer
    bool jumped = false;
    while (true) {
        if (at >= length) return false;
        uint8_t size = message[at];
        if (size == 0) {
            *position = jumped ? after : at + 1;
            return true;
        }
        if ((size & 0xC0) == 0xC0) {
            if (at + 1 >= length) return false;
            // The low 14 bits are an offset from the start of the message: C0 0C gives 12, the
            // first byte after the header.
            size_t target = (size_t)(size & 0x3F) << 8 | message[at + 1];
            if (!jumped) after = at + 2;
            jumped = true;
            // Pointers only go backwards; with the length limit this ends every loop.
            if (target >= at) return false;
            at = target;
            continue;
        }
        if (size & 0xC0) return false;  // reserved label kinds
        if (at + 1 + size > length) return false;
        if (!name->empty()) name->push_back('.');
        name->append((const char*)message + at + 1, size);
        if (name->size() > kDnsNameLimit) return false;
        at += 1 + size;
    }
}

bool ParseDnsMxAnswers(const uint8_t* message, size_t length, std::vector<MxRecord>* records)
{
    records->clear();
    if (length < kHeaderSize) return false;
    unsigned questions = get16(message + 4);
    unsigned answers = get16(message + 6);
    size_t at = kHeaderSize;
    std::string name;
    for (unsigned i = 0; i < questions; ++i) {
        // ReadDnsName leaves at no greater than length, so the subtraction cannot wrap. The 4
        // bytes skipped are the question's type and class.
        if (!ReadDnsName(message, length, &at, &name) || length - at < 4) return false;
        at += 4;
    }
    for (unsigned i = 0; i < answers; ++i) {
        if (!ReadDnsName(message, length, &at, &name) || length - at < 10) return false;
        uint16_t type = get16(message + at);
        size_t data_length = get16(message + at + 8);
        at += 10;
        if (length - at < data_length) return false;
        size_t data_end = at + data_length;
        if (type == kTypeMx) {
            // Two bytes of preference and at least one byte of name.
            if (data_length < 3) return false;
            MxRecord record;
            record.preference = get16(message + at);
            size_t exchange_at = at + 2;
            // Passing data_end as the length keeps the name inside this record, while backward
            // pointers can still reach earlier parts of the message.
            if (!ReadDnsName(message, data_end, &exchange_at, &record.exchange)) return false;
            records->push_back(std::move(record));
        }
        at = data_end;
    }
    return true;
}
