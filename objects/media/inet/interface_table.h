// The machine's interface table as the SNMP agent's MIB-II rows describe
// it: one record per interface with up to two addresses and masks and the
// default gateway. Filling it from rows is portable; the agent is not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/media/inet/address_text.h"

constexpr size_t kInterfaceAddressSlots = 2;
constexpr size_t kHardwareAddressLimit = 16;
constexpr size_t kDescriptionLimit = 255;

struct InterfaceRecord {
    uint32_t index = 0;
    uint32_t type = 0;
    uint32_t speed = 0;
    uint32_t oper_status = 0;
    uint32_t address_count = 0;
    Ipv4Bytes addresses[kInterfaceAddressSlots] = {};
    uint32_t mask_count = 0;
    Ipv4Bytes masks[kInterfaceAddressSlots] = {};
    bool has_gateway = false;
    Ipv4Bytes gateway = 0;
    uint32_t hardware_length = 0;
    uint8_t hardware[kHardwareAddressLimit] = {};
    std::string description;
};

struct InterfaceTable {
    std::vector<InterfaceRecord> records;
    size_t rows_filled = 0;
};

// One row of each walk, as the agent answers it.
struct InterfaceRow {
    uint32_t index, type, speed, oper_status;
    std::string description;
    std::string hardware;
};
struct AddressRow {
    Ipv4Bytes address;
    uint32_t interface_index;
    Ipv4Bytes mask;
};
struct RouteRow {
    Ipv4Bytes destination;
    uint32_t interface_index;
    Ipv4Bytes next_hop;
};

// Room for the agent's interface count, all records zero.
void SizeInterfaceTable(InterfaceTable* table, uint32_t interface_count);
// Fills the next record; rows beyond the table are ignored.
void AddInterfaceRow(InterfaceTable* table, const InterfaceRow& row);
// Appends the address and mask to the interface's record while it has room.
void AddAddressRow(InterfaceTable* table, const AddressRow& row);
// A default route (destination 0.0.0.0) sets its interface's gateway; a
// later one replaces an earlier one.
void AddRouteRow(InterfaceTable* table, const RouteRow& row);

// "ethernet", "loopback" ... for the MIB-II types that have a name; else "".
const char* InterfaceTypeName(uint32_t type);

// One value of an SNMP table column: the instance part of its identifier
// (what follows the column's identifier) and the value as a number or bytes.
struct SnmpCell {
    std::vector<uint32_t> instance;
    uint32_t number = 0;
    std::string bytes;
};
using SnmpColumnCells = std::vector<SnmpCell>;

// The table's rows in the order of the first column's instances; each row
// holds one cell per column, empty where a column has no value for that
// instance (an agent may leave a column out).
std::vector<std::vector<SnmpCell>> SnmpTableRows(const std::vector<SnmpColumnCells>& columns);

// The four bytes of an address cell, 0.0.0.0 when it is not 4 bytes long.
Ipv4Bytes SnmpCellAddress(const SnmpCell& cell);

// Whether an object identifier returned by a GETNEXT walk still lies in the
// column it walks (the column's identifier is a prefix of it).
bool OidInColumn(const uint32_t* oid, size_t length, const uint32_t* column, size_t column_length);
