/*
 * Holds the rules that need no system header, and the lookup tables for events. EventMemberCache
 * finds an EventInterface by GUID, and that finds an EventMember by lower-cased name; the member
 * carries the DISPID and out list that EventHandlerTable::Set accepts. The tables are fixed arrays
 * of linked buckets, so adding an entry does not move the ones already there.
 */
#include "objects/desktop/activex/com_rules.h"

#include <cstring>
#include <cwctype>

#include "engine/corelib/date_core.h"
#include "engine/vm/vm.h"

uint16_t MapVarType(uint16_t vt)
{
    switch (vt) {
    case kVtUi4:
    case kVtInt:
    case kVtUint: return kVtI4;
    case kVtVoid: return kVtEmpty;
    case kVtHresult: return kVtError;
    default: return vt;
    }
}

static double ole_date_epoch() { return date_make_time(1899, 11, 30, 0, 0, 0, 0); }

// The factor is 1 / 86400000, the milliseconds of a day. Time 0, the start of 1970, becomes 25569.
double VariantDateFromTime(double time) { return (time - ole_date_epoch()) * 1.1574074074074074e-8; }

double TimeFromVariantDate(double days) { return ole_date_epoch() + days * 86400000.0; }

OutParamList OutParamPositions(const std::vector<uint16_t>& param_flags)
{
    OutParamList list;
    list.fill(-1);
    size_t n = param_flags.size(), next = 0;
    // Invoke passes arguments last first, so parameter i of n sits at n - i - 1. With three
    // parameters, the last two of them out, the list starts 1, 0 and the rest stays -1.
    for (size_t i = 0; i < n && next < list.size(); ++i)
        if (param_flags[i] & kParamFlagOut) list[next++] = (int8_t)(n - i - 1);
    return list;
}

std::u16string LowerMemberName(const std::u16string& name)
{
    std::u16string lower(name);
    for (char16_t& unit : lower) unit = (char16_t)std::towlower((wint_t)unit);
    return lower;
}

bool operator==(const ComGuid& a, const ComGuid& b) { return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0; }

// ---- event members ----------------------------------------------------------------

uint32_t EventInterface::Bucket(const std::u16string& lower)
{
    // The hash runs over the text's bytes, two a unit, low byte first.
    std::string bytes;
    for (char16_t unit : lower) {
        bytes.push_back((char)(unit & 0xFF));
        bytes.push_back((char)(unit >> 8));
    }
    return string_hash(bytes.data(), bytes.size()) % kBuckets;
}

// A property-get with index 4 and a put with index 5 under one name become one member with
// call_index 4 and put_index 5. The DISPID and out list stay those of the first record.
void EventInterface::Record(const std::u16string& name, int32_t dispid, int invoke_kind, int32_t function_index,
                            const OutParamList& out_params)
{
    std::u16string lower = LowerMemberName(name);
    bool put = invoke_kind == kInvokePropertyPut || invoke_kind == kInvokePropertyPutRef;
    auto& bucket = buckets_[Bucket(lower)];
    for (EventMember& member : bucket) {
        if (member.name != lower) continue;
        (put ? member.put_index : member.call_index) = function_index;
        return;
    }
    EventMember member{lower, dispid, -1, -1, out_params};
    (put ? member.put_index : member.call_index) = function_index;
    bucket.push_front(std::move(member));
}

const EventMember* EventInterface::Find(const std::u16string& name) const
{
    std::u16string lower = LowerMemberName(name);
    for (const EventMember& member : buckets_[Bucket(lower)])
        if (member.name == lower) return &member;
    return nullptr;
}

uint32_t EventMemberCache::Bucket(const ComGuid& id)
{
    return string_hash((const char*)id.bytes, sizeof id.bytes) % kBuckets;
}

EventInterface* EventMemberCache::Find(const ComGuid& id)
{
    for (EventInterface& node : buckets_[Bucket(id)])
        if (node.id() == id) return &node;
    return nullptr;
}

// Does not look for an existing node, so call Find first; a second node for the same id would hide
// the older one. The returned pointer stays valid across later calls, as list nodes do not move.
EventInterface* EventMemberCache::Add(const ComGuid& id)
{
    auto& bucket = buckets_[Bucket(id)];
    bucket.emplace_front(id);
    return &bucket.front();
}

// ---- handlers ----------------------------------------------------------------------

void EventHandlerTable::Set(int32_t dispid, const ScriptValue& handler, const OutParamList& out_params)
{
    auto& bucket = buckets_[Bucket(dispid)];
    for (EventHandler& entry : bucket) {
        if (entry.dispid == dispid) {
            entry.handler = handler;
            return;
        }
    }
    // Reached only when the search found nothing, so a DISPID has at most one entry and For
    // returns at most one copy.
    bucket.push_front(EventHandler{dispid, handler, out_params});
}

std::vector<EventHandler> EventHandlerTable::For(int32_t dispid) const
{
    std::vector<EventHandler> found;
    for (const EventHandler& entry : buckets_[Bucket(dispid)])
        if (entry.dispid == dispid) found.push_back(entry);
    return found;
}

void EventHandlerTable::Clear()
{
    for (auto& bucket : buckets_) bucket.clear();
}
