/*
 * Resolves names in the scripting host to dispatch ids and lays out engine errors as text, using
 * plain string work and no system calls. The member lookup and the item-name test share one
 * comparison that folds only A to Z, so both follow the same matching rule.
 */
#include "objects/desktop/scripthost/scripter_rules.h"

#include <cstdio>

const char16_t kScripterItemName[] = u"Scripter";

namespace {

char16_t fold(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? (char16_t)(unit - u'A' + u'a') : unit; }

struct MemberName {
    const char16_t* name;
    int32_t id;
};
const MemberName kMembers[] = {
    {u"FlashPlayer", SCRIPTER_FLASH_PLAYER},
    {u"HostCreateObject", SCRIPTER_HOST_CREATE_OBJECT},
    {u"Trace", SCRIPTER_TRACE},
};

}  // namespace

bool SameItemName(const char16_t* a, const char16_t* b)
{
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (fold(*a) != fold(*b)) return false;
    // The loop ends at the first terminator, so this compares the ends: "Trac" against "Trace"
    // leaves 0 against 'e' and fails.
    return *a == *b;
}

int32_t ScripterMemberId(const char16_t* name)
{
    for (const MemberName& member : kMembers)
        if (SameItemName(member.name, name)) return member.id;
    return -1;
}

std::string FormatScriptError(const ScriptErrorReport& report)
{
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "Line:%u Error:%u Scode:%x", (unsigned)report.line, (unsigned)report.code,
                  (unsigned)report.scode);
    return report.description + "\nSrc: " + report.source + "\n" + numbers;
}
