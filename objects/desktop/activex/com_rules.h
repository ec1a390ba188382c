// The portable rules of COM automation: declared-type mapping, the OLE date
// scale, out-parameter positions, and the two tables the event plumbing
// keeps (the event members of source interfaces, and a sink's handlers).
#pragma once

#include <array>
#include <cstdint>
#include <forward_list>
#include <string>
#include <vector>

#include "engine/vm/value.h"

// VARTYPE numbers, named here so the portable rules need no system header.
enum ComVarType : uint16_t {
    kVtEmpty = 0, kVtNull = 1, kVtI2 = 2, kVtI4 = 3, kVtR4 = 4, kVtR8 = 5, kVtCy = 6, kVtDate = 7,
    kVtBstr = 8, kVtDispatch = 9, kVtError = 10, kVtBool = 11, kVtVariant = 12, kVtUnknown = 13,
    kVtDecimal = 14, kVtI1 = 16, kVtUi1 = 17, kVtUi4 = 19, kVtInt = 22, kVtUint = 23, kVtVoid = 24,
    kVtHresult = 25, kVtPtr = 26, kVtUserDefined = 29, kVtArray = 0x2000, kVtByRef = 0x4000,
};

// A declared type as the call rules use it: unsigned and machine-sized
// integers are passed as VT_I4, void means no result, HRESULT an error code.
uint16_t MapVarType(uint16_t vt);

// Time values (milliseconds since 1970, UTC) against OLE dates (days since
// 30 December 1899).
double VariantDateFromTime(double time);
double TimeFromVariantDate(double days);

// Where the [out] parameters of an event sit in the reversed argument array
// of an Invoke call, in declaration order; unused entries are -1. At most
// 16 positions are recorded.
enum { kOutParamSlots = 16, kParamFlagOut = 2 };
typedef std::array<int8_t, kOutParamSlots> OutParamList;
OutParamList OutParamPositions(const std::vector<uint16_t>& param_flags);

// The name as the member tables compare it: each unit lower-cased.
std::u16string LowerMemberName(const std::u16string& name);

struct ComGuid {
    uint8_t bytes[16];
};
bool operator==(const ComGuid& a, const ComGuid& b);

// Invoke kinds of a member (INVOKEKIND).
enum { kInvokeFunc = 1, kInvokePropertyGet = 2, kInvokePropertyPut = 4, kInvokePropertyPutRef = 8 };

struct EventMember {
    std::u16string name;  // lower-cased
    int32_t dispid;
    int32_t call_index;   // function index of the call or property-get kind, -1 when none
    int32_t put_index;    // function index of the put or put-by-reference kind, -1 when none
    OutParamList out_params;
};

// The event members of one source interface, 59 buckets by name.
class EventInterface {
public:
    explicit EventInterface(const ComGuid& id) : id_(id), buckets_(kBuckets) {}
    const ComGuid& id() const { return id_; }
    // A member of that name already known gets only the function index of
    // its kind; otherwise a new member is recorded.
    void Record(const std::u16string& name, int32_t dispid, int invoke_kind, int32_t function_index,
                const OutParamList& out_params);
    // The member of that name, compared case-insensitively; null when none.
    const EventMember* Find(const std::u16string& name) const;

private:
    enum { kBuckets = 59 };
    static uint32_t Bucket(const std::u16string& lower);
    ComGuid id_;
    std::vector<std::forward_list<EventMember>> buckets_;
};

// Every source interface seen by one interpreter, 59 buckets by id; filled
// once per interface id and kept until the interpreter frees the class.
class EventMemberCache {
public:
    EventMemberCache() : buckets_(kBuckets) {}
    EventInterface* Find(const ComGuid& id);
    // A new node for the id, linked first in its bucket.
    EventInterface* Add(const ComGuid& id);

private:
    enum { kBuckets = 59 };
    static uint32_t Bucket(const ComGuid& id);
    std::vector<std::forward_list<EventInterface>> buckets_;
};

// The script functions a sink calls, 37 buckets by DISPID.
struct EventHandler {
    int32_t dispid;
    ScriptValue handler;
    OutParamList out_params;
};
class EventHandlerTable {
public:
    EventHandlerTable() : buckets_(kBuckets) {}
    // An entry for the DISPID gets the new handler and keeps its out list;
    // else a new entry goes first in its bucket.
    void Set(int32_t dispid, const ScriptValue& handler, const OutParamList& out_params);
    // The entries for the DISPID (copies: a handler may replace entries
    // while it runs).
    std::vector<EventHandler> For(int32_t dispid) const;
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (const auto& bucket : buckets_)
            for (const EventHandler& entry : bucket) visit(entry);
    }
    void Clear();

private:
    enum { kBuckets = 37 };
    static uint32_t Bucket(int32_t dispid) { return (uint32_t)dispid % kBuckets; }
    std::vector<std::forward_list<EventHandler>> buckets_;
};
