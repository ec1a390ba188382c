// IPConfig instances hold an interface table (Inet's getIPConfig makes
// them); one made by `new IPConfig()` has none and answers no members.
#include "objects/media/inet/ipconfig_class.h"

#include <memory>
#include <utility>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/host_text.h"

namespace {

// These values index kMemberNames and are compared with what class_member_index answers, so both
// lists must keep the same order. M_IF_NUM must stay first, because IPConfig_method turns it away
// together with lower values in one test.
enum IPConfigMember {
    M_IF_NUM, M_IF_TYPE, M_IF_IP, M_IF_IP_MASK, M_IF_DEFAULT_GATEWAY, M_IF_MAC, M_IF_DESC, M_COUNT
};
const char* const kMemberNames[M_COUNT] = {"ifNum", "ifType", "ifIP", "ifIPMask", "ifDefaultGateway", "ifMac",
                                           "ifDesc"};

// The addresses as dotted texts.
std::vector<std::string> dotted_list(const Ipv4Bytes* addresses, uint32_t count)
{
    std::vector<std::string> texts;
    // The slot limit bounds the loop even when a record's count is larger.
    for (uint32_t i = 0; i < count && i < kInterfaceAddressSlots; ++i) texts.push_back(DottedAddress(addresses[i]));
    return texts;
}

void answer_member(ScriptVM* vm, int member, const InterfaceRecord& record, ScriptValue* result)
{
    std::vector<std::string> texts;
    std::string text;
    with_native_memory(vm, [&] {
        switch (member) {
        case M_IF_TYPE: text = InterfaceTypeName(record.type); break;
        case M_IF_IP: texts = dotted_list(record.addresses, record.address_count); break;
        case M_IF_IP_MASK: texts = dotted_list(record.masks, record.mask_count); break;
        case M_IF_DEFAULT_GATEWAY: text = record.has_gateway ? DottedAddress(record.gateway) : ""; break;
        case M_IF_MAC: text = HardwareAddressText(record.hardware, record.hardware_length); break;
        // Only M_IF_DESC is left for this case, since the caller has already refused M_IF_NUM.
        default: text = record.description; break;
        }
    });
    // The two address members answer an array even for one address or none; the others answer a
    // single text.
    if (member == M_IF_IP || member == M_IF_IP_MASK) host_text_array_from_ansi(vm, result, texts);
    else host_text_from_ansi(vm, result, text);
}

// Answers 1 when the call was handled and 0 when it was not. The text form is answered before the
// instance is looked at, so it works for an object without a table too.
int IPConfig_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                    ScriptValue* args)
{
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object IPConfig]");
        return 1;
    }
    int member = class_member_index(cls, atom, M_COUNT);
    if (member <= M_IF_NUM || !instance) return 0;
    const InterfaceTable* table = (const InterfaceTable*)instance;
    ScriptValue index = proc_arg(args, 1);
    *result = value_null();
    // Only an integer inside the table selects a record. With two records, 0 and 1 answer, while
    // 2, -1 and a non-integer argument leave the null set above.
    if (index.tag != TagInteger || index.u.i < 0 || (uint64_t)index.u.i >= table->records.size()) return 1;
    answer_member(vm, member, table->records[(size_t)index.u.i], result);
    return 1;
}

// ifNum is read-only: writes are taken and dropped.
int IPConfig_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set,
                      ScriptValue* value)
{
    // Anything but ifNum, and any access to an object without a table, gets the default property
    // handling.
    if (!instance || class_member_index(cls, atom, M_COUNT) != M_IF_NUM)
        return vm_default_property(vm, cls, instance, atom, set, value);
    if (!set) *value = value_int((int64_t)((const InterfaceTable*)instance)->records.size());
    return 1;
}

// Deleting null does nothing, so an object without a table needs no test here.
void IPConfig_delete(ClassDescriptor*, void* instance) { delete (InterfaceTable*)instance; }

}  // namespace

void ipconfig_make(ScriptVM* vm, InterfaceTable&& table, ScriptValue* out)
{
    ClassDescriptor* cls = class_registered(vm, "IPConfig");
    if (!cls) {
        *out = value_null();
        return;
    }
    std::unique_ptr<InterfaceTable> self;
    with_native_memory(vm, [&] { self.reset(new InterfaceTable(std::move(table))); });
    class_bind(vm, out, cls, self.get());
    // The pointer is given up only once class_bind has returned; from then on IPConfig_delete
    // frees the table.
    self.release();
}

void IPConfig_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, M_COUNT);
    cls->method = IPConfig_method;
    cls->property = IPConfig_property;
    cls->construct = HostObject_NewEmpty;
    cls->destroy = IPConfig_delete;
    class_bind_global(vm, cls, "IPConfig");
}
