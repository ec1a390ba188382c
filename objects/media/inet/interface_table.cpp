/*
 * Joins separately walked SNMP columns into rows and files those rows into interface records.
 * SizeInterfaceTable has to come first, since it fixes the number of records, and AddInterfaceRow
 * then fills them in order. Only after that can address and route rows find their record by
 * interface index. The rows_filled count keeps that search away from the zeroed records behind the
 * filled ones.
 */
#include "objects/media/inet/interface_table.h"

#include <algorithm>
#include <cstring>
#include <map>

void SizeInterfaceTable(InterfaceTable* table, uint32_t interface_count)
{
    table->records.assign(interface_count, InterfaceRecord());
    table->rows_filled = 0;
}

void AddInterfaceRow(InterfaceTable* table, const InterfaceRow& row)
{
    if (table->rows_filled >= table->records.size()) return;
    InterfaceRecord& record = table->records[table->rows_filled++];
    record.index = row.index;
    record.type = row.type;
    record.speed = row.speed;
    record.oper_status = row.oper_status;
    // Without a NUL, find answers the largest size_t and the limit of 255 applies; "eth\0xx" is
    // cut to "eth".
    record.description = row.description.substr(0, std::min(row.description.find('\0'), kDescriptionLimit));
    record.hardware_length = (uint32_t)std::min(row.hardware.size(), kHardwareAddressLimit);
    std::copy(row.hardware.begin(), row.hardware.begin() + record.hardware_length, record.hardware);
}

static InterfaceRecord* record_of(InterfaceTable* table, uint32_t index)
{
    for (size_t i = 0; i < table->rows_filled; ++i)
        if (table->records[i].index == index) return &table->records[i];
    return nullptr;
}

void AddAddressRow(InterfaceTable* table, const AddressRow& row)
{
    InterfaceRecord* record = record_of(table, row.interface_index);
    // One test guards both arrays because the address and mask counts only grow together, here.
    if (!record || record->address_count >= kInterfaceAddressSlots) return;
    record->addresses[record->address_count++] = row.address;
    record->masks[record->mask_count++] = row.mask;
}

void AddRouteRow(InterfaceTable* table, const RouteRow& row)
{
    if (row.destination != 0) return;
    InterfaceRecord* record = record_of(table, row.interface_index);
    if (!record) return;
    record->has_gateway = true;
    record->gateway = row.next_hop;
}

const char* InterfaceTypeName(uint32_t type)
{
    switch (type) {
    case 1: return "other";
    case 6: return "ethernet";
    case 9: return "token ring";
    case 15: return "fddi";
    case 23: return "ppp";
    case 24: return "loopback";
    case 28: return "slip";
    default: return "";
    }
}

bool OidInColumn(const uint32_t* oid, size_t length, const uint32_t* column, size_t column_length)
{
    // The length test must come first, or std::equal could read past a short identifier. An
    // identifier equal to the column is refused too, as it names no instance.
    return length > column_length && std::equal(column, column + column_length, oid);
}

std::vector<std::vector<SnmpCell>> SnmpTableRows(const std::vector<SnmpColumnCells>& columns)
{
    std::vector<std::vector<SnmpCell>> rows;
    if (columns.empty()) return rows;
    std::vector<std::map<std::vector<uint32_t>, const SnmpCell*>> by_instance(columns.size());
    // The maps point into columns instead of copying cells, and emplace keeps the first of
    // duplicate instances. If the first column has instances 1 and 2 and another has only 2, row 1
    // gets an empty cell there.
    for (size_t c = 1; c < columns.size(); ++c)
        for (const SnmpCell& cell : columns[c]) by_instance[c].emplace(cell.instance, &cell);
    for (const SnmpCell& key : columns[0]) {
        std::vector<SnmpCell> row(columns.size());
        row[0] = key;
        for (size_t c = 1; c < columns.size(); ++c) {
            auto found = by_instance[c].find(key.instance);
            if (found != by_instance[c].end()) row[c] = *found->second;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Ipv4Bytes SnmpCellAddress(const SnmpCell& cell)
{
    Ipv4Bytes address = 0;
    if (cell.bytes.size() == 4) memcpy(&address, cell.bytes.data(), 4);
    return address;
}
