// Reads the interface table from the SNMP extension agent inetmib1.dll with
// GETNEXT walks over the MIB-II interface, address and route columns.
#include <windows.h>
#include <snmp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "objects/media/inet/inet_system.h"

namespace {

// Owns the loaded agent library. A null query stands for a missing library as well as a missing
// entry point, so callers test that one field. Copying is barred because a second destructor would
// release the module again.
struct Agent {
    HMODULE module = nullptr;
    PFNSNMPEXTENSIONQUERY query = nullptr;

    Agent()
    {
        module = LoadLibraryA("inetmib1.dll");
        if (!module) return;
        auto init = (PFNSNMPEXTENSIONINIT)(void*)GetProcAddress(module, "SnmpExtensionInit");
        query = (PFNSNMPEXTENSIONQUERY)(void*)GetProcAddress(module, "SnmpExtensionQuery");
        // The agent has to be initialized before its first query. The trap event and region it
        // hands back are not used.
        if (init) {
            HANDLE trap_event = nullptr;
            AsnObjectIdentifier region = {};
            init(GetTickCount(), &trap_event, &region);
        }
    }
    ~Agent()
    {
        query = nullptr;
        if (module) FreeLibrary(module);
    }
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;
};

using Column = std::vector<UINT>;

// Not in every import library of snmpapi.dll, so it is looked up.
void free_value(AsnAny* value)
{
    typedef VOID(SNMP_FUNC_TYPE * AnyFreeProc)(AsnAny*);
    static const AnyFreeProc any_free =
        (AnyFreeProc)(void*)GetProcAddress(GetModuleHandleA("snmpapi.dll"), "SnmpUtilAsnAnyFree");
    if (any_free) any_free(value);
    // Marked empty so that a later free of the binding does not release the same memory twice.
    value->asnType = ASN_NULL;
}

// One binding that a GETNEXT walk moves along; it holds the agent's copies
// of the name and value.
class Binding {
public:
    explicit Binding(const Column& column)
    {
        AsnObjectIdentifier oid = {(UINT)column.size(), const_cast<UINT*>(column.data())};
        // The name is copied because the destructor frees it together with the value, while the
        // column's own identifiers belong to a vector.
        SnmpUtilOidCpy(&bind_.name, &oid);
        bind_.value.asnType = ASN_NULL;
    }
    ~Binding() { SnmpUtilVarBindFree(&bind_); }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    // Moves to the following object. The name stays as the last answer left it, which is what
    // makes the walk advance; only the old value is freed. Pointers taken from get() are therefore
    // good only until the next call.
    bool next(PFNSNMPEXTENSIONQUERY query)
    {
        free_value(&bind_.value);
        SnmpVarBindList list = {&bind_, 1};
        AsnInteger32 status = 0, index = 0;
        // The agent can return success and still report an error in status, so both are checked.
        return query(SNMP_PDU_GETNEXT, &list, &status, &index) && status == SNMP_ERRORSTATUS_NOERROR;
    }
    const SnmpVarBind& get() const { return bind_; }

private:
    SnmpVarBind bind_ = {};
};

uint32_t number_of(const AsnAny& value)
{
    // Each cell is read as a number and as bytes, and the type decides which reading is filled: an
    // integer gives empty bytes, an octet string gives 0 here.
    switch (value.asnType) {
    case ASN_INTEGER: return (uint32_t)value.asnValue.number;
    case ASN_COUNTER32:
    case ASN_GAUGE32:
    case ASN_TIMETICKS:
    case ASN_UINTEGER32: return value.asnValue.unsigned32;
    default: return 0;
    }
}

std::string bytes_of(const AsnAny& value)
{
    if (value.asnType != ASN_OCTETSTRING && value.asnType != ASN_IPADDRESS && value.asnType != ASN_OPAQUE)
        return std::string();
    const AsnOctetString& s = value.asnValue.string;
    // The length is passed along because hardware addresses may contain zero bytes.
    return s.stream ? std::string((const char*)s.stream, s.length) : std::string();
}

// Every value of one column, walked with GETNEXT until the answer leaves it.
SnmpColumnCells walk_column(PFNSNMPEXTENSIONQUERY query, const Column& column)
{
    constexpr size_t kCellLimit = 4096;  // an agent that never leaves the column
    SnmpColumnCells cells;
    Binding bind(column);
    while (cells.size() < kCellLimit && bind.next(query)) {
        const AsnObjectIdentifier& name = bind.get().name;
        if (!name.ids || !OidInColumn(name.ids, name.idLength, column.data(), column.size())) break;
        SnmpCell cell;
        // The test above ensures at least one identifier follows the column. For column
        // 1.3.6.1.2.1.2.2.1.2, the answer 1.3.6.1.2.1.2.2.1.2.7 has instance 7.
        cell.instance.assign(name.ids + column.size(), name.ids + name.idLength);
        cell.number = number_of(bind.get().value);
        cell.bytes = bytes_of(bind.get().value);
        cells.push_back(std::move(cell));
    }
    return cells;
}

std::vector<std::vector<SnmpCell>> walk_table(PFNSNMPEXTENSIONQUERY query, std::initializer_list<Column> columns)
{
    std::vector<SnmpColumnCells> walked;
    // The order of the columns is kept: the first one decides which rows exist, and callers pick
    // cells by position.
    for (const Column& column : columns) walked.push_back(walk_column(query, column));
    return SnmpTableRows(walked);
}

Column mib(std::initializer_list<UINT> tail)
{
    // This is the MIB-II prefix, so mib({2, 1}) is 1.3.6.1.2.1.2.1.
    Column oid = {1, 3, 6, 1, 2, 1};
    oid.insert(oid.end(), tail);
    return oid;
}

}  // namespace

InterfaceTable ReadInterfaceTable()
{
    // Without an agent the table holds no interface.
    InterfaceTable table;
    Agent agent;
    if (!agent.query) return table;

    // The columns are ifIndex, ifDescr, ifType, ifSpeed, ifPhysAddress and ifOperStatus, so row[4]
    // is the hardware address. A change in this list shifts the row numbers used below.
    auto interfaces = walk_table(agent.query, {mib({2, 2, 1, 1}), mib({2, 2, 1, 2}), mib({2, 2, 1, 3}),
                                               mib({2, 2, 1, 5}), mib({2, 2, 1, 6}), mib({2, 2, 1, 8})});
    // The count is ifNumber's value; an agent that answers the question
    // with another object is taken at its row count.
    Column if_number = mib({2, 1});
    Binding count(if_number);
    uint32_t interface_count = (uint32_t)interfaces.size();
    if (count.next(agent.query)) {
        const AsnObjectIdentifier& name = count.get().name;
        if (name.ids && OidInColumn(name.ids, name.idLength, if_number.data(), if_number.size()))
            interface_count = number_of(count.get().value);
    }
    // The cap bounds the allocation whatever count the agent gives. With a count of 5 and 3 rows,
    // two records stay zero; with 3 and 5, the last two rows are dropped.
    SizeInterfaceTable(&table, std::min<uint32_t>(interface_count, 0xFFFF));
    for (const auto& row : interfaces)
        AddInterfaceRow(&table, {row[0].number, row[2].number, row[3].number, row[5].number, row[1].bytes,
                                 row[4].bytes});
    // Address, interface index and mask. This walk and the route walk must follow the interface
    // rows, because a row whose index is not yet in the table is ignored.
    for (const auto& row : walk_table(agent.query, {mib({4, 20, 1, 1}), mib({4, 20, 1, 2}), mib({4, 20, 1, 3})}))
        AddAddressRow(&table, {SnmpCellAddress(row[0]), row[1].number, SnmpCellAddress(row[2])});
    // Destination, interface index and next hop.
    for (const auto& row : walk_table(agent.query, {mib({4, 21, 1, 1}), mib({4, 21, 1, 2}), mib({4, 21, 1, 7})}))
        AddRouteRow(&table, {SnmpCellAddress(row[0]), row[1].number, SnmpCellAddress(row[2])});
    return table;
}
