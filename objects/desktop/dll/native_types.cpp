/*
 * Resolves type names and calling-convention names into the codes, sizes and flags by which native
 * calls are laid out. A type name is looked up in a fixed table first and, failing that, taken as
 * the name of a structure type whose size the VM is asked for, so a structure cannot redefine a
 * fixed name.
 */
#include "objects/desktop/dll/native_types.h"

#include "engine/vm/ansi.h"
#include "objects/desktop/structs/struct_class.h"

namespace {

// With is_pointer 1 the type_code is the pointee's and size is the 4 bytes of the address: char*
// is 1, 1, 4, while void* is a bare pointer, 0, 10, 4.
struct TypeRow {
    const char16_t* name;
    uint32_t is_pointer, type_code, size;
};

const TypeRow kTypeTable[] = {
    {u"void", 0, 0, 0},           {u"void*", 0, 10, 4},         {u"char", 0, 1, 1},
    {u"char*", 1, 1, 4},          {u"string", 1, 1, 4},         {u"byte", 0, 2, 1},
    {u"byte*", 1, 2, 4},          {u"short", 0, 3, 2},          {u"short*", 1, 3, 4},
    {u"widestring", 1, 3, 4},     {u"ushort", 0, 4, 2},         {u"ushort*", 1, 4, 4},
    {u"long", 0, 5, 4},           {u"long*", 1, 5, 4},          {u"ulong", 0, 6, 4},
    {u"ulong*", 1, 6, 4},         {u"longlong", 0, 7, 8},       {u"float", 0, 8, 4},
    {u"float*", 1, 8, 4},         {u"double", 0, 9, 8},         {u"double*", 1, 9, 4},
    {u"unsigned char", 0, 2, 1},  {u"unsigned char*", 1, 2, 4}, {u"unsigned short", 0, 4, 2},
    {u"unsigned short*", 1, 4, 4}, {u"int", 0, 5, 4},           {u"int*", 1, 5, 4},
    {u"unsigned int", 0, 6, 4},   {u"unsigned int*", 1, 6, 4},  {u"int64", 0, 7, 8},
    {u"int64*", 1, 7, 4},         {u"unsigned int64", 0, 7, 8}, {u"unsigned int64*", 1, 7, 4},
    {u"String", 1, 1, 4},         {u"String*", 0, 10, 4},       {u"pointer", 0, 10, 4},
    {u"pointer*", 0, 10, 4},      {u"Boolean", 0, 5, 4},        {u"Boolean*", 1, 5, 4},
    // Declarations may say "unsigned long" as well as "unsigned int".
    {u"unsigned long", 0, 6, 4},  {u"unsigned long*", 1, 6, 4},
};

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? (char16_t)(c + 32) : c; }

bool equal_ignoring_case(const std::u16string& a, const char16_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    // Both names must end together, or "int" would match "int64".
    return i == a.size() && !b[i];
}

}  // namespace

bool native_type_from_name(ScriptVM* vm, const std::u16string& name, NativeType* out)
{
    for (const TypeRow& row : kTypeTable) {
        if (!equal_ignoring_case(name, row.name)) continue;
        *out = NativeType();
        out->is_pointer = row.is_pointer;
        out->type_code = row.type_code;
        out->size = row.size;
        return true;
    }
    std::u16string struct_name = name;
    bool is_pointer = !struct_name.empty() && struct_name.back() == u'*';
    if (is_pointer) struct_name.pop_back();
    std::string ansi(ansi_from_utf16(struct_name.data(), struct_name.size(), nullptr, 0), '\0');
    ansi_from_utf16(struct_name.data(), struct_name.size(), &ansi[0], ansi.size());
    // An embedded zero would cut the C string short and look up a different name.
    if (ansi.empty() || ansi.find('\0') != std::string::npos) return false;
    uint32_t size = StructTypeSize(vm, ansi.c_str());
    if (size < 1) return false;
    *out = NativeType();
    out->is_pointer = is_pointer ? 1 : 0;
    out->type_code = kNativeStruct;
    // For a pointer this is still the structure's size, unlike the table's 4, because ByAddress
    // sizes and checks the buffer by it.
    out->size = size;
    out->has_struct_name = true;
    out->struct_name = struct_name;
    return true;
}

uint32_t native_convention_flags(const std::u16string& name)
{
    if (equal_ignoring_case(name, u"cdecl")) return kNativeCdecl;
    if (equal_ignoring_case(name, u"stdcall") || equal_ignoring_case(name, u"pascal")) return kNativeStdcall;
    if (equal_ignoring_case(name, u"fastcall")) return kNativeFastcall;
    return 0;
}

uint64_t native_argument_bytes(const NativeType& type)
{
    if (type.is_pointer) return 4;
    // A 6-byte structure takes (6 + 3) / 4 * 4 = 8 bytes. Widening first keeps a size near the
    // 32-bit limit from wrapping round to 0.
    return ((uint64_t)type.size + 3) / 4 * 4;
}
