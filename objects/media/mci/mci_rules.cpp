#include "objects/media/mci/mci_rules.h"

#include <cctype>

#include "objects/desktop/ascii_case.h"

// The fields are shifted as given: a value wider than its byte spills into
// the next one, as the system's packing macros do; only the lowest field is
// cut to its byte.
uint32_t MciMakeHms(int64_t hours, int64_t minutes, int64_t seconds)
{
    return uint32_t((seconds << 16) | (minutes << 8) | (hours & 0xFF));
}

uint32_t MciMakeMsf(int64_t minutes, int64_t seconds, int64_t frames)
{
    return uint32_t((frames << 16) | (seconds << 8) | (minutes & 0xFF));
}

uint32_t MciMakeTmsf(int64_t track, int64_t minutes, int64_t seconds, int64_t frames)
{
    return uint32_t((frames << 24) | (seconds << 16) | (minutes << 8) | (track & 0xFF));
}

namespace {

struct VerbName {
    const char* name;
    MciVerb verb;
};

const VerbName kVerbs[] = {
    {"open", MciVerb::Open},     {"close", MciVerb::Close},   {"play", MciVerb::Play},
    {"pause", MciVerb::Pause},   {"stop", MciVerb::Stop},     {"resume", MciVerb::Resume},
    {"back", MciVerb::Back},     {"step", MciVerb::Step},     {"prev", MciVerb::Prev},
    {"next", MciVerb::Next},     {"seek", MciVerb::Seek},     {"record", MciVerb::Record},
    {"eject", MciVerb::Eject},   {"save", MciVerb::Save},     {"update", MciVerb::Update},
    {"where", MciVerb::Where},
};

}  // namespace

MciVerb MciVerbOf(const std::string& text)
{
    for (const VerbName& entry : kVerbs)
        if (ascii_equal_ignoring_case(text, entry.name)) return entry.verb;
    return MciVerb::None;
}

bool MciVerbClearsFrom(MciVerb verb)
{
    switch (verb) {
    case MciVerb::Back:
    case MciVerb::Step:
    case MciVerb::Prev:
    case MciVerb::Next:
    case MciVerb::Seek: return true;
    default: return false;
    }
}

std::string MciGeneratedAlias(uint32_t counter) { return "_Zelph_MCI_" + std::to_string(counter); }
