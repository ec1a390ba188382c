/*
 * Turns script calls and property accesses into IDispatch::Invoke calls and their answers back
 * into script values. There are two routes. FindTypeMember binds a name through the object's type
 * information, and InvokeFuncDesc or InvokeVarDesc then converts the arguments to the declared
 * types; InvokeByName asks the object for a dispid and converts each argument by its own type.
 * Both fill a DispArguments list and end in invoke_and_convert, which reports failures. Script
 * argument lists hold their count in cell 0 and the first argument in cell 1.
 */
#include <windows.h>
#include <oleauto.h>

#include <deque>
#include <cstring>
#include <vector>

#include "ansi_text.h"
#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/activex/activex.h"
#include "objects/desktop/activex/com_invoke_win32.h"
#include "objects/desktop/activex/com_rules.h"
#include "player/system_error.h"
#include "player/trace_log.h"

namespace {

// InvokeByName uses this locale both to look the name up and to invoke it; the route through type
// information passes 0 to Invoke.
const LCID kSystemDefaultLcid = 0x800;
// Bounds the walk through aliases, so a library whose aliases refer to each other can't loop for
// ever.
const int kAliasChainLimit = 64;

// ---- declared types --------------------------------------------------------------

VARTYPE resolve_user_type(ITypeInfo* info, HREFTYPE reference)
{
    ITypeInfo* current = info;
    // The extra reference lets the loop release current in the same way whether it is the caller's
    // info or one reached on the way.
    current->AddRef();
    VARTYPE found = VT_USERDEFINED;
    for (int step = 0; step < kAliasChainLimit; ++step) {
        ITypeInfo* referenced = nullptr;
        TYPEATTR* attributes = nullptr;
        if (FAILED(current->GetRefTypeInfo(reference, &referenced)) || !referenced) break;
        current->Release();
        // A reference handle has meaning only within the type information it was read from, so
        // current has to move along with reference. For an alias A of an alias B of a long, the
        // first step reads B's handle from A, and the second finds VT_I4 in B.
        current = referenced;
        if (FAILED(current->GetTypeAttr(&attributes)) || !attributes) break;
        bool alias = attributes->typekind == TKIND_ALIAS;
        TYPEDESC aliased = attributes->tdescAlias;
        current->ReleaseTypeAttr(attributes);
        // An enum, record or interface ends the walk with found still at VT_USERDEFINED.
        if (!alias) break;
        if (aliased.vt != VT_USERDEFINED) {
            found = aliased.vt;
            break;
        }
        reference = aliased.hreftype;
    }
    current->Release();
    return found;
}

VARTYPE parameter_type(ITypeInfo* info, const TYPEDESC& type)
{
    // One level of pointer becomes a by-reference type: a pointer to VT_I4 (3) gives VT_BYREF
    // (0x4000) combined with 3, that is 0x4003, the form the by-reference cases of FillTyped
    // match.
    if (type.vt == VT_PTR) return MapVarType(type.lptdesc ? (VARTYPE)(type.lptdesc->vt | VT_BYREF) : type.vt);
    if (type.vt == VT_USERDEFINED) return MapVarType(resolve_user_type(info, type.hreftype));
    return MapVarType(type.vt);
}

// ---- argument lists -------------------------------------------------------------------

bool as_number(ScriptVM* vm, const ScriptValue& value, ScriptValue* number)
{
    if (value.tag == TagInteger || value.tag == TagDouble) {
        *number = value;
        return true;
    }
    // The conversion may end in something other than a number. The tag is therefore checked again,
    // and a false return makes FillTyped leave the argument as missing.
    value_to_number(vm, value, number);
    return number->tag == TagInteger || number->tag == TagDouble;
}
int64_t integer_of(const ScriptValue& number)
{
    return number.tag == TagInteger ? number.u.i : double_to_int64(number.u.d);
}
double double_of(const ScriptValue& number)
{
    return number.tag == TagInteger ? (double)number.u.i : number.u.d;
}

bool date_of(ScriptVM* vm, const ScriptValue& value, double* days)
{
    double time = 0;
    if (value.tag == TagDouble) time = value.u.d;
    else if (value.tag == TagHostObject && value.u.h->instance && value_is_instance_of(value, vm, "Date"))
        time = *(const double*)value.u.h->instance;
    *days = VariantDateFromTime(time);
    return true;
}

BSTR bstr_of(ScriptVM* vm, const ScriptValue& value)
{
    ScriptValue text;
    value_to_string(vm, value, &text);
    const ScriptString* s = text.u.s;
    // The length is passed along, so null characters inside the text survive. The result belongs
    // to the caller and is null when memory runs out.
    return SysAllocStringLen(s->length ? (const OLECHAR*)s->text : L"", s->length);
}

// The VARIANT array of one Invoke call, in reverse order, with the cells
// that by-reference arguments point into. Everything it made is freed when
// it goes.
class DispArguments {
public:
    // The slots are initialised before use because VariantClear in the destructor reads their
    // type, and a slot that was not filled must count as empty.
    explicit DispArguments(size_t count) : slots_(count), owned_(count, true)
    {
        for (VARIANT& slot : slots_) VariantInit(&slot);
    }
    ~DispArguments()
    {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (owned_[i]) VariantClear(&slots_[i]);
        // Cells that hold a plain number keep the type VT_EMPTY, so clearing them does nothing;
        // those typed as a string or filled by ValueToVariant free what they hold.
        for (VARIANT& cell : cells_) VariantClear(&cell);
    }
    DispArguments(const DispArguments&) = delete;
    DispArguments& operator=(const DispArguments&) = delete;

    // The slot of parameter i (0-based): the first parameter goes last.
    VARIANT& slot(size_t i) { return slots_[slots_.size() - 1 - i]; }

    void FillTyped(ScriptVM* vm, size_t i, VARTYPE type, ScriptValue* arg);
    void FillUntyped(ScriptVM* vm, size_t i, const ScriptValue& value) { ValueToVariant(vm, value, &slot(i)); }

    // A put has to name its value as DISPID_PROPERTYPUT. Named arguments come first in rgvarg, and
    // slots_[0] is the last parameter, which is the value being assigned. The returned pointer
    // refers to members of this object and is valid as long as the object is.
    DISPPARAMS* Params(bool put)
    {
        params_.rgvarg = slots_.empty() ? nullptr : slots_.data();
        params_.cArgs = (UINT)slots_.size();
        params_.rgdispidNamedArgs = put ? &named_ : nullptr;
        params_.cNamedArgs = put ? 1 : 0;
        return &params_;
    }

private:
    // A new cell for a by-reference argument.
    VARIANT& Cell()
    {
        cells_.emplace_back();
        VariantInit(&cells_.back());
        return cells_.back();
    }
    std::vector<VARIANT> slots_;
    std::vector<bool> owned_;  // false: the slot holds a pointer the script gave as an integer
    // A deque, because slots keep pointers into the cells and adding at the end of a deque doesn't
    // move the existing elements, as a growing vector would.
    std::deque<VARIANT> cells_;
    DISPID named_ = DISPID_PROPERTYPUT;
    DISPPARAMS params_{};
};

void DispArguments::FillTyped(ScriptVM* vm, size_t i, VARTYPE type, ScriptValue* arg)
{
    VARIANT& s = slot(i);
    ScriptValue number;
    // Not accepted: the slot keeps its "missing argument" default.
    switch (type) {
    case VT_I2:
        if (!as_number(vm, *arg, &number)) return;
        s.vt = VT_I2;
        // The cast keeps the low 16 bits, so 65537 arrives as 1. VT_UI1 below keeps 8 bits in the
        // same way, and 300 arrives as 44.
        s.iVal = (SHORT)integer_of(number);
        return;
    case VT_I4:
    case VT_ERROR:
        if (!as_number(vm, *arg, &number)) return;
        s.vt = type;
        s.lVal = (LONG)integer_of(number);
        return;
    case VT_R4:
        if (!as_number(vm, *arg, &number)) return;
        s.vt = VT_R4;
        s.fltVal = (FLOAT)double_of(number);
        return;
    case VT_R8:
        if (!as_number(vm, *arg, &number)) return;
        s.vt = VT_R8;
        s.dblVal = double_of(number);
        return;
    case VT_CY:
        if (!as_number(vm, *arg, &number)) return;
        s.vt = VT_CY;
        if (number.tag == TagInteger) VarCyFromI4((LONG)number.u.i, &s.cyVal);
        else VarCyFromR8(number.u.d, &s.cyVal);
        return;
    case VT_DATE:
        s.vt = VT_DATE;
        date_of(vm, *arg, &s.date);
        return;
    case VT_BSTR:
        s.bstrVal = bstr_of(vm, *arg);
        // The type is set after the allocation has succeeded; otherwise the slot would claim to be
        // a string while holding none.
        if (s.bstrVal) s.vt = VT_BSTR;
        return;
    case VT_DISPATCH: {
        if (arg->tag != TagHostObject || !value_is_instance_of(*arg, vm, "ActiveXObject")) return;
        ActiveXObjectData* data = ActiveXObject_DataOf(vm, *arg);
        s.vt = VT_DISPATCH;
        s.pdispVal = data ? data->dispatch : nullptr;
        // The destructor clears this slot and so releases the pointer; the reference added here
        // balances that and leaves the instance's own untouched.
        if (s.pdispVal) s.pdispVal->AddRef();
        return;
    }
    case VT_BOOL:
        s.vt = VT_BOOL;
        s.boolVal = value_to_boolean(vm, *arg) ? VARIANT_TRUE : VARIANT_FALSE;
        return;
    case VT_UNKNOWN:
        if (arg->tag != TagInteger) return;
        s.vt = VT_UNKNOWN;
        s.punkVal = (IUnknown*)(uintptr_t)(uint32_t)arg->u.i;
        // No reference was added for this pointer, so the destructor must not release one. The
        // index is the reversed one that slot() uses.
        owned_[slots_.size() - 1 - i] = false;
        return;
    case VT_UI1:
        if (!as_number(vm, *arg, &number)) return;
        s.vt = VT_UI1;
        s.bVal = (BYTE)integer_of(number);
        return;
    case VT_BYREF | VT_I2:
    case VT_BYREF | VT_I4:
    case VT_BYREF | VT_ERROR:
    case VT_BYREF | VT_UNKNOWN:
    case VT_BYREF | VT_UI1:
        // The callee reads and writes the low bytes of the script's own cell.
        if (arg->tag != TagInteger) return;
        s.vt = type;
        s.byref = &arg->u.i;
        return;
    case VT_BYREF | VT_R8:
        if (arg->tag != TagDouble) return;
        s.vt = type;
        s.pdblVal = &arg->u.d;
        return;
    case VT_BYREF | VT_R4: {
        // A float of its own: the double's low bytes are no float.
        if (arg->tag != TagDouble) return;
        VARIANT& cell = Cell();
        cell.fltVal = (FLOAT)arg->u.d;
        s.vt = type;
        s.pfltVal = &cell.fltVal;
        return;
    }
    case VT_BYREF | VT_CY: {
        if (!as_number(vm, *arg, &number)) return;
        VARIANT& cell = Cell();
        if (number.tag == TagInteger) VarCyFromI4((LONG)number.u.i, &cell.cyVal);
        else VarCyFromR8(number.u.d, &cell.cyVal);
        s.vt = type;
        s.pcyVal = &cell.cyVal;
        return;
    }
    case VT_BYREF | VT_DATE: {
        VARIANT& cell = Cell();
        date_of(vm, *arg, &cell.date);
        s.vt = type;
        s.pdate = &cell.date;
        return;
    }
    case VT_BYREF | VT_BSTR: {
        VARIANT& cell = Cell();
        cell.bstrVal = bstr_of(vm, *arg);
        cell.vt = VT_BSTR;  // freed with the cell, whatever the callee left there
        s.vt = type;
        s.pbstrVal = &cell.bstrVal;
        return;
    }
    case VT_BYREF | VT_DISPATCH: {
        ActiveXObjectData* data = ActiveXObject_DataOf(vm, *arg);
        if (!data) return;
        s.vt = type;
        // Points at the instance's own field, so a callee that replaces the pointer changes which
        // object the script's ActiveXObject stands for.
        s.ppdispVal = &data->dispatch;
        return;
    }
    case VT_BYREF | VT_BOOL: {
        if (arg->tag != TagInteger && arg->tag != TagBoolean) return;
        bool on = arg->tag == TagInteger ? arg->u.i != 0 : arg->u.b != 0;
        // A VARIANT_BOOL is 16 bits wide with -1 for true, unlike the script's integer or boolean,
        // so the callee gets a converted copy.
        VARIANT& cell = Cell();
        cell.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
        s.vt = type;
        s.pboolVal = &cell.boolVal;
        return;
    }
    case VT_BYREF | VT_VARIANT: {
        VARIANT& cell = Cell();
        ValueToVariant(vm, *arg, &cell);
        s.vt = type;
        s.pvarVal = &cell;
        return;
    }
    default:
        ValueToVariant(vm, *arg, &s);
        return;
    }
}

// ---- errors ---------------------------------------------------------------------------

std::u16string bstr_text(BSTR text)
{
    return text ? std::u16string((const char16_t*)text, wcslen(text)) : std::u16string();
}

void report_invoke_error(ScriptVM* vm, HRESULT code, EXCEPINFO* exception)
{
    if (code == DISP_E_EXCEPTION) {
        // A server may put off filling in the texts until asked, so this has to run before the
        // strings are read.
        if (exception->pfnDeferredFillIn) exception->pfnDeferredFillIn(exception);
        // With source "Srv", description "Bad index" and no help file, the line reads "Srv:Bad
        // index. See also: .".
        std::u16string line = bstr_text(exception->bstrSource) + u":" + bstr_text(exception->bstrDescription) +
                              u". See also: " + bstr_text(exception->bstrHelpFile) + u".";
        TraceTextW(line.c_str());
    } else if (PutSystemMessage(vm, code)) {
        TraceTextA(vm->message);
    }
    // The strings belong to the caller of Invoke and are freed for each kind of failure. Those not
    // filled in are null, because the structure starts out zeroed, and SysFreeString accepts null.
    SysFreeString(exception->bstrSource);
    SysFreeString(exception->bstrDescription);
    SysFreeString(exception->bstrHelpFile);
}

// Calls Invoke and converts its result; a failure is reported and leaves
// undefined.
bool invoke_and_convert(ScriptVM* vm, IDispatch* dispatch, DISPID id, LCID lcid, WORD kind, DISPPARAMS* params,
                        VARTYPE wanted, ScriptValue* result)
{
    *result = value_undefined();
    VARIANT answer;
    VariantInit(&answer);
    EXCEPINFO exception{};
    UINT bad_argument = 0;
    // VT_EMPTY as the wanted type means that no result is asked for. The answer then stays an
    // empty VARIANT, which the steps below handle like any other.
    HRESULT code = dispatch->Invoke(id, IID_NULL, lcid, kind, params, wanted != VT_EMPTY ? &answer : nullptr,
                                    &exception, &bad_argument);
    if (FAILED(code)) {
        report_invoke_error(vm, code, &exception);
        return false;
    }
    // Clears the answer on leaving the function, also when the conversion is left by an exception.
    struct Clear {
        VARIANT* v;
        ~Clear() { VariantClear(v); }
    } clear{&answer};
    VariantToValue(vm, result, wanted, answer);
    return true;
}

bool is_put(WORD kind) { return kind == INVOKE_PROPERTYPUT || kind == INVOKE_PROPERTYPUTREF; }

}  // namespace

// ---- binding through type information -------------------------------------------------

TypeMember::~TypeMember() { Release(); }

void TypeMember::Release()
{
    // A description must be handed back to the type information that produced it, so this comes
    // before info_ is released. The fields are reset afterwards, which makes a second call, such
    // as the destructor's, do nothing.
    if (kind_ == DESCKIND_FUNCDESC && info_) info_->ReleaseFuncDesc(bound_.lpfuncdesc);
    else if (kind_ == DESCKIND_VARDESC && info_) info_->ReleaseVarDesc(bound_.lpvardesc);
    else if (kind_ == DESCKIND_TYPECOMP && bound_.lptcomp) bound_.lptcomp->Release();
    if (info_) info_->Release();
    info_ = nullptr;
    kind_ = DESCKIND_NONE;
    bound_ = BINDPTR{};
}

// Returns true when member holds a function, or, for a property read or put, a dispatch variable.
// Whatever member held before is released first, and on false it is left empty.
bool FindTypeMember(IDispatch* dispatch, const std::u16string& name, int kind, TypeMember* member)
{
    member->Release();
    ITypeInfo* info = nullptr;
    if (FAILED(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) || !info) return false;
    ITypeComp* comp = nullptr;
    HRESULT code = info->GetTypeComp(&comp);
    info->Release();
    if (FAILED(code) || !comp) return false;
    std::u16string text(name);
    LPOLESTR wide = (LPOLESTR)&text[0];
    ULONG hash = LHashValOfNameSys(SYS_WIN32, LOCALE_USER_DEFAULT, wide);
    code = comp->Bind(wide, hash, (WORD)kind, &member->info_, &member->kind_, &member->bound_);
    // Bind fails when the name exists but not with the requested kind. The second try passes 0,
    // which accepts any kind, so a property called like a method, as in list.Items(2), is still
    // found.
    if (FAILED(code)) {
        member->Release();
        code = comp->Bind(wide, hash, 0, &member->info_, &member->kind_, &member->bound_);
        // A call or read of a property whose first description is a put
        // (collections declare their Item put first) reads the property.
        if (SUCCEEDED(code) && kind != INVOKE_PROPERTYPUT && member->function() &&
            is_put((WORD)member->function()->invkind)) {
            TypeMember reader;
            if (SUCCEEDED(comp->Bind(wide, hash, INVOKE_PROPERTYGET, &reader.info_, &reader.kind_, &reader.bound_)) &&
                reader.function()) {
                member->Release();
                // member is empty at this point, so the swap leaves reader with nothing to free
                // and passes the description on without releasing it.
                std::swap(member->info_, reader.info_);
                std::swap(member->kind_, reader.kind_);
                std::swap(member->bound_, reader.bound_);
            }
        }
    }
    comp->Release();
    if (FAILED(code)) {
        member->Release();
        return false;
    }
    // Bind also succeeds when the name is unknown, and then leaves DESCKIND_NONE. Success alone is
    // therefore no proof of a match.
    bool accepted = member->function() ||
                    (member->variable() && member->variable()->varkind == VAR_DISPATCH &&
                     (kind == INVOKE_PROPERTYGET || kind == INVOKE_PROPERTYPUT));
    if (!accepted) member->Release();
    return accepted;
}

void InvokeFuncDesc(ScriptVM* vm, IDispatch* dispatch, const TypeMember& member, ScriptValue* args,
                    ScriptValue* result)
{
    *result = value_undefined();
    const FUNCDESC* function = member.function();
    size_t count = function->cParams > 0 ? (size_t)function->cParams : 0;
    VARTYPE wanted;
    const ELEMDESC* last = count ? &function->lprgelemdescParam[count - 1] : nullptr;
    if (last && last->tdesc.vt == VT_PTR &&
        (last->paramdesc.wParamFlags & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL))) {
        // For a method declared with an input and a returned interface pointer, cParams is 2,
        // count becomes 1 and the answer is read as VT_DISPATCH.
        --count;  // the result parameter is Invoke's own result
        wanted = VT_DISPATCH;
    } else {
        wanted = MapVarType(function->elemdescFunc.tdesc.vt);
    }
    bool put = is_put((WORD)function->invkind);
    // A put names its value in slot 0, so it can't be sent without a parameter.
    if (put && count == 0) return;

    DispArguments arguments(count);
    int64_t given = proc_arg_count(args);
    for (size_t i = 0; i < count; ++i) {
        VARIANT& slot = arguments.slot(i);
        // VT_ERROR with DISP_E_PARAMNOTFOUND is how automation marks an omitted optional argument.
        // With three parameters and one argument given, the last two stay this way; script
        // arguments beyond the declared count are not passed.
        slot.vt = VT_ERROR;
        slot.scode = DISP_E_PARAMNOTFOUND;
        if (given >= (int64_t)i + 1)
            arguments.FillTyped(vm, i, parameter_type(member.info(), function->lprgelemdescParam[i].tdesc),
                                &args[i + 1]);
    }
    if (!invoke_and_convert(vm, dispatch, function->memid, 0, (WORD)function->invkind, arguments.Params(put),
                            wanted, result))
        return;

    // A property that yields a collection, read with one integer argument,
    // gives that item of the collection.
    if (function->invkind == INVOKE_PROPERTYGET && given == 1 && args[1].tag == TagInteger) {
        ActiveXObjectData* collection = ActiveXObject_DataOf(vm, *result);
        TypeMember item;
        if (collection && collection->dispatch && FindTypeMember(collection->dispatch, u"Item", INVOKE_FUNC, &item)) {
            TemporaryRoots roots(vm);
            // The nested call sets *result to undefined at its start, which would drop the
            // collection while its dispatch is in use. The rooted copy keeps it alive until the
            // call returns.
            ScriptValue held = *result;
            roots.add(&held);
            InvokeFuncDesc(vm, collection->dispatch, item, args, result);
        }
    }
}

// Reads or writes a member declared as a variable. A read passes no arguments; a put passes
// args[1] converted to the variable's declared type and asks for no result.
void InvokeVarDesc(ScriptVM* vm, IDispatch* dispatch, const TypeMember& member, bool put, ScriptValue* args,
                   ScriptValue* result)
{
    *result = value_undefined();
    const VARDESC* variable = member.variable();
    if (!put) {
        DispArguments none(0);
        invoke_and_convert(vm, dispatch, variable->memid, 0, INVOKE_PROPERTYGET, none.Params(false),
                           MapVarType(variable->elemdescVar.tdesc.vt), result);
        return;
    }
    DispArguments arguments(1);
    VARIANT& slot = arguments.slot(0);
    slot.vt = VT_ERROR;
    slot.scode = DISP_E_PARAMNOTFOUND;
    if (proc_arg_count(args) >= 1)
        arguments.FillTyped(vm, 0, parameter_type(member.info(), variable->elemdescVar.tdesc), &args[1]);
    invoke_and_convert(vm, dispatch, variable->memid, 0, INVOKE_PROPERTYPUT, arguments.Params(true), VT_EMPTY,
                       result);
}

// The route for objects without usable type information. Returns false when the object doesn't
// know the name, when a put has no value, or when Invoke fails, in which case the error has
// already been reported.
bool InvokeByName(ScriptVM* vm, IDispatch* dispatch, const char* name, WORD kind, ScriptValue* args,
                  ScriptValue* result)
{
    *result = value_undefined();
    std::u16string wide = WideName(name);
    LPOLESTR names[1] = {(LPOLESTR)&wide[0]};
    DISPID id = 0;
    if (FAILED(dispatch->GetIDsOfNames(IID_NULL, names, 1, kSystemDefaultLcid, &id))) return false;
    int64_t count = proc_arg_count(args);
    bool put = kind == DISPATCH_PROPERTYPUT || kind == DISPATCH_PROPERTYPUTREF;
    if (put && count == 0) return false;
    DispArguments arguments((size_t)count);
    for (int64_t i = 0; i < count; ++i) arguments.FillUntyped(vm, (size_t)i, args[i + 1]);
    return invoke_and_convert(vm, dispatch, id, kSystemDefaultLcid, kind, arguments.Params(put), VT_VARIANT,
                              result);
}

// Writes the system's text for the code into vm->message and returns whether there was one;
// without one the message becomes empty.
bool PutSystemMessage(ScriptVM* vm, HRESULT code)
{
    std::string text;
    // The limit leaves room for the terminator that the memcpy below copies along with the text.
    // Trimming line breaks only makes the text shorter, so it still fits.
    with_native_memory(vm, [&] { text = SystemErrorText((uint32_t)code, kSystemTextSystemLanguage, kVmMessageSize - 1); });
    // The system's texts end in a line break; trace lines bring their own.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::memcpy(vm->message, text.c_str(), text.size() + 1);
    return !text.empty();
}

// A null name gives an empty string. The characters are copied one for one, which holds on Windows
// because wchar_t is 16 bits wide there.
std::u16string WideName(const char* ansi)
{
    if (!ansi) return std::u16string();
    const std::wstring wide = classlib::AnsiToWide(ansi);
    return std::u16string(wide.begin(), wide.end());
}
