// The ActiveXObject class: late-bound COM automation. Members other than the
// class's own resolve at call time, through the object's type information
// when it has one, else by name; functions assigned to event names become
// event handlers.
#include <windows.h>
#include <oleauto.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "engine/vm/gc.h"
#include "objects/desktop/activex/activex.h"
#include "objects/desktop/activex/activex_classes.h"
#include "objects/desktop/activex/com_invoke_win32.h"
#include "objects/desktop/activex/com_pointer_win32.h"
#include "objects/desktop/activex/event_sinks_win32.h"
#include "objects/desktop/host_text.h"

namespace {

// The values index both kMemberNames and ActiveXClassData::atoms, so a new member needs its name
// at the same position in kMemberNames and must stand before MEMBER_COUNT.
enum ActiveXMember {
    MEMBER_GET_TYPE_INFO_COUNT, MEMBER_ON_PROPERTY_WILL_CHANGE, MEMBER_ON_PROPERTY_CHANGED,
    MEMBER_ENABLE_PROPERTY_NOTIFY, MEMBER_REGISTER, MEMBER_UNREGISTER, MEMBER_COUNT
};
const char* const kMemberNames[MEMBER_COUNT] = {
    "GetTypeInfoCount", "OnPropertyWillChange", "OnPropertyChanged", "EnablePropertyNotify", "register", "unregister",
};

// One block per registered class, shared by its instances. The event cache lives here so that a
// second object with the same source interface reuses the names and dispids read for the first.
struct ActiveXClassData {
    uint32_t atoms[MEMBER_COUNT];
    EventMemberCache events;
};

void free_class_data(void* data)
{
    ReleaseUntakenEnumerators();
    delete (ActiveXClassData*)data;
}

ActiveXClassData* class_data_of(ClassDescriptor* cls) { return (ActiveXClassData*)cls->class_data; }

// Returns the ActiveXMember whose interned atom equals this one, or -1. The callers take -1 as the
// sign that the name belongs to the COM object and has to be resolved late.
int member_of(ClassDescriptor* cls, uint32_t atom)
{
    const ActiveXClassData* data = class_data_of(cls);
    for (int i = 0; i < MEMBER_COUNT; ++i)
        if (data->atoms[i] == atom) return i;
    return -1;
}

ComGuid guid_bytes(const IID& iid)
{
    ComGuid id;
    std::memcpy(id.bytes, &iid, sizeof id.bytes);
    return id;
}

// ---- event members -----------------------------------------------------------------------

void cache_event_interface(ScriptVM* vm, EventMemberCache* cache, ITypeInfo* info, const IID& iid)
{
    // An interface is read once per class; later objects with the same IID find the node and skip
    // the walk through the type information.
    if (cache->Find(guid_bytes(iid))) return;
    // The node is added before anything is read, so an interface whose description fails to load
    // still counts as cached, with the members recorded up to that point, and is not tried again.
    EventInterface* node = cache->Add(guid_bytes(iid));
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes)) || !attributes) return;
    // The count is copied out because the attributes may not be touched after ReleaseTypeAttr.
    WORD functions = attributes->cFuncs;
    info->ReleaseTypeAttr(attributes);
    for (WORD index = 0; index < functions; ++index) {
        FUNCDESC* function = nullptr;
        HRESULT code = info->GetFuncDesc(index, &function);
        if (FAILED(code)) {
            PutSystemMessage(vm, code);
            return;
        }
        BSTR name = nullptr;
        UINT count = 0;
        // Asking for one name yields the member's own name; the parameter names that could follow
        // it are not needed.
        code = info->GetNames(function->memid, &name, 1, &count);
        if (FAILED(code)) {
            info->ReleaseFuncDesc(function);
            PutSystemMessage(vm, code);
            return;
        }
        std::vector<uint16_t> flags;
        for (SHORT p = 0; p < function->cParams; ++p)
            flags.push_back(function->lprgelemdescParam[p].paramdesc.wParamFlags);
        std::u16string text = name ? std::u16string((const char16_t*)name, SysStringLen(name)) : std::u16string();
        // The dispid is what set_event_handler later passes to the sink, and the positions of the
        // out parameters go with it. Both are copied here, so the name and the FUNCDESC can be
        // released straight after.
        node->Record(text, function->memid, function->invkind, index, OutParamPositions(flags));
        SysFreeString(name);
        info->ReleaseFuncDesc(function);
    }
}

// The default source interface of a coclass: implemented, default and
// source, not restricted.
void add_default_source(ScriptVM* vm, EventMemberCache* cache, ITypeInfo* coclass, std::vector<IID>* list)
{
    TYPEATTR* attributes = nullptr;
    if (FAILED(coclass->GetTypeAttr(&attributes)) || !attributes) return;
    WORD implemented = attributes->cImplTypes;
    coclass->ReleaseTypeAttr(attributes);
    for (UINT i = 0; i < implemented; ++i) {
        INT flags = 0;
        if (FAILED(coclass->GetImplTypeFlags(i, &flags))) continue;
        // The mask covers FDEFAULT (1), FSOURCE (2) and FRESTRICTED (4), and the result must be
        // exactly 3. A default source that is also restricted gives 7 and is passed over, as is a
        // plain source with 2.
        if ((flags & 7) != (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) continue;
        HREFTYPE reference = 0;
        ITypeInfo* source = nullptr;
        if (FAILED(coclass->GetRefTypeOfImplType(i, &reference)) ||
            FAILED(coclass->GetRefTypeInfo(reference, &source)) || !source)
            return;
        TYPEATTR* source_attributes = nullptr;
        if (SUCCEEDED(source->GetTypeAttr(&source_attributes)) && source_attributes) {
            IID iid = source_attributes->guid;
            source->ReleaseTypeAttr(source_attributes);
            // The IID goes on the list even when the cache already knows the interface, so two
            // coclasses that share a source put it there twice. The lookup in set_event_handler
            // stops at the first match, so the repeat does not change which member it finds.
            list->push_back(iid);
            cache_event_interface(vm, cache, source, iid);
        }
        source->Release();
        // The search ends at the first default source, so a coclass adds at most one IID.
        return;
    }
}

// Finds the event interfaces in one of two ways. An object that offers IProvideClassInfo names its
// own coclass, and that answer is final even if it yields nothing. Otherwise the type library that
// holds the object's dispatch interface is searched, and the default source of each coclass in it
// is collected, since nothing there tells which coclass the object came from.
std::vector<IID> find_source_interfaces(ScriptVM* vm, EventMemberCache* cache, IDispatch* dispatch)
{
    std::vector<IID> list;
    IProvideClassInfo* provider = nullptr;
    if (SUCCEEDED(dispatch->QueryInterface(IID_IProvideClassInfo, (void**)&provider)) && provider) {
        ITypeInfo* coclass = nullptr;
        if (SUCCEEDED(provider->GetClassInfo(&coclass)) && coclass) {
            add_default_source(vm, cache, coclass, &list);
            coclass->Release();
        }
        provider->Release();
        return list;
    }
    ITypeInfo* info = nullptr;
    if (FAILED(dispatch->GetTypeInfo(0, 0x800, &info)) || !info) return list;
    ITypeLib* library = nullptr;
    UINT index = 0;
    if (SUCCEEDED(info->GetContainingTypeLib(&library, &index)) && library) {
        UINT count = library->GetTypeInfoCount();
        for (UINT i = 0; i < count; ++i) {
            TYPEKIND kind;
            ITypeInfo* type = nullptr;
            // The kind is asked for first, so that type information is loaded for coclasses alone
            // and not for the interfaces, enums and aliases of the library.
            if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS) continue;
            if (FAILED(library->GetTypeInfo(i, &type)) || !type) continue;
            add_default_source(vm, cache, type, &list);
            type->Release();
        }
        library->Release();
    }
    info->Release();
    return list;
}

ClassDescriptor* activex_class(ScriptVM* vm) { return class_registered(vm, "ActiveXObject"); }

// ---- instances ------------------------------------------------------------------------------

void release_instance(ActiveXObjectData* data)
{
    // The order matters. The sink lets go of its script values first, then is unadvised while the
    // dispatch is still held, and then loses the instance's reference. The dispatch itself is
    // released last, after both sinks are done with it.
    if (data->event_sink) {
        data->event_sink->DropScriptValues();
        if (data->dispatch) data->event_sink->Unadvise(data->dispatch);
        data->event_sink->Release();
    }
    if (data->notify_sink) {
        data->notify_sink->DropScriptValues();
        if (data->dispatch) data->notify_sink->Unadvise(data->dispatch);
        data->notify_sink->Release();
    }
    if (data->dispatch) data->dispatch->Release();
    delete data;
}

// Binds a block that holds a dispatch; the new value becomes the `this` of
// its event handlers.
void bind_instance(ScriptVM* vm, ClassDescriptor* cls, std::unique_ptr<ActiveXObjectData> data, ScriptValue* out)
{
    // The block stays with the unique_ptr until class_bind has returned; from then on the script
    // object owns it and ActiveXObject_delete frees it.
    class_bind(vm, out, cls, data.get());
    ActiveXObjectData* bound = data.release();
    if (bound->event_sink) bound->event_sink->SetScriptObject(*out);
}

// Takes over the caller's reference to the dispatch. If the block can't be allocated, the
// reference is released here before the error is raised; once AttachDispatch has stored it in the
// block, release_instance takes care of it.
void wrap_new(ScriptVM* vm, ClassDescriptor* cls, IDispatch* dispatch, ScriptValue* result)
{
    std::unique_ptr<ActiveXObjectData> data;
    try {
        data.reset(new ActiveXObjectData{});
    } catch (const std::bad_alloc&) {
        dispatch->Release();
        vm_raise_out_of_memory(vm);
    }
    // A plain delete by the unique_ptr would free the block but leave its dispatch and sinks
    // referenced. The guard runs release_instance instead if AttachDispatch is left by an
    // exception. After the move into bind_instance the pointer is empty and the guard does
    // nothing.
    struct Guard {
        std::unique_ptr<ActiveXObjectData>& data;
        ~Guard() {
            if (data) release_instance(data.release());
        }
    } guard{data};
    AttachDispatch(vm, data.get(), dispatch);
    bind_instance(vm, cls, std::move(data), result);
}

// Reads the name in three ways, in this order: as a ProgID, as a class id in string form, and as a
// moniker display name such as a file path. Once one of the first two gives a class id, the result
// of CoCreateInstance is final and the moniker is not tried. On success the caller owns the
// reference in *dispatch.
HRESULT create_by_name(const ScriptValue& name, IDispatch** dispatch)
{
    std::u16string text((const char16_t*)name.u.s->text, name.u.s->length);
    LPOLESTR wide = (LPOLESTR)text.c_str();
    CLSID clsid;
    HRESULT code = CLSIDFromProgID(wide, &clsid);
    if (FAILED(code)) code = CLSIDFromString(wide, &clsid);
    if (SUCCEEDED(code))
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                (void**)dispatch);
    IBindCtx* context = nullptr;
    code = CreateBindCtx(0, &context);
    if (FAILED(code)) return code;
    IMoniker* moniker = nullptr;
    ULONG eaten = 0;
    code = MkParseDisplayName(context, wide, &eaten, &moniker);
    if (SUCCEEDED(code) && moniker) {
        code = moniker->BindToObject(context, nullptr, IID_IDispatch, (void**)dispatch);
        moniker->Release();
    }
    context->Release();
    return code;
}

void ActiveXObject_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    // args[0] carries the argument count and the arguments start at args[1]. Without an argument,
    // or with one that is neither a string nor an integer, the result stays null.
    if (proc_arg_count(args) < 1) return;
    const ScriptValue& source = args[1];
    IDispatch* dispatch = nullptr;
    if (source.tag == TagString) {
        HRESULT code = create_by_name(source, &dispatch);
        if (FAILED(code) || !dispatch) {
            if (dispatch) dispatch->Release();
            PutSystemMessage(vm, code);
            return;
        }
    } else if (source.tag == TagInteger) {
        // A dispatch the caller owns one reference of, which it hands over:
        // taken only when the memory there is a COM object that answers
        // for IDispatch. The instance keeps the reference that answer
        // added and lets go of the one handed over.
        IUnknown* given = (IUnknown*)(uintptr_t)(uint32_t)source.u.i;
        // The new reference is taken before the given one is released, so the object can't reach a
        // count of zero in between. If the query fails, the caller's reference is left alone and
        // the result stays null.
        dispatch = (IDispatch*)ComInterfaceFromAddress((uint32_t)source.u.i, IID_IDispatch);
        if (!dispatch) return;
        given->Release();
    } else {
        return;
    }
    wrap_new(vm, cls, dispatch, result);
}

void ActiveXObject_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    ActiveXObject_construct(vm, cls, args, result);
}

void ActiveXObject_delete(ClassDescriptor*, void* instance)
{
    if (instance) release_instance((ActiveXObjectData*)instance);
}

// register / unregister: the server's own registration entry.
bool call_server_entry(ScriptVM* vm, ScriptValue* args, const char* entry)
{
    // The result is true for S_OK alone: a missing argument, a library that doesn't load, an
    // absent entry point or another code, S_FALSE included, gives false.
    if (proc_arg_count(args) < 1 || args[1].tag != TagString) return false;
    HMODULE library = LoadLibraryA(host_text_to_ansi(vm, args[1]).c_str());
    if (!library) return false;
    typedef HRESULT(STDAPICALLTYPE * ServerEntry)();
    ServerEntry call = (ServerEntry)(void*)GetProcAddress(library, entry);
    bool done = call && call() == S_OK;
    FreeLibrary(library);
    return done;
}

// Returns 1 when the call was dealt with and 0 when not. Names are tried in order: toString, the
// class's own members, the object's type information, and last GetIDsOfNames. A member found in
// the type information returns 1 even if its Invoke fails, because InvokeFuncDesc reports the
// failure itself and leaves undefined.
int ActiveXObject_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                         ScriptValue* args)
{
    const char* name = atom_name(vm, atom);
    if (std::strcmp(name, "???") == 0) return 0;
    HandOffScope hand_off;
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object ActiveXObject]");
        return 1;
    }
    int member = member_of(cls, atom);
    // These two are answered before the instance is checked, since they work on a library file and
    // need no live dispatch.
    if (member == MEMBER_REGISTER || member == MEMBER_UNREGISTER) {
        *result = value_bool(
            call_server_entry(vm, args, member == MEMBER_REGISTER ? "DllRegisterServer" : "DllUnregisterServer"));
        return 1;
    }
    ActiveXObjectData* data = (ActiveXObjectData*)instance;
    if (!data || !data->dispatch) return 0;
    if (member == MEMBER_GET_TYPE_INFO_COUNT) {
        UINT count = 0;
        *result = SUCCEEDED(data->dispatch->GetTypeInfoCount(&count)) ? value_int(count) : value_undefined();
        return 1;
    }
    TypeMember found;
    if (FindTypeMember(data->dispatch, WideName(name), INVOKE_FUNC, &found)) {
        InvokeFuncDesc(vm, data->dispatch, found, args, result);
        return 1;
    }
    return InvokeByName(vm, data->dispatch, name, DISPATCH_METHOD, args, result) ? 1 : 0;
}

void set_property_notify(ScriptVM* vm, ActiveXObjectData* data, bool on)
{
    // Switching to the state already in force does nothing, so a second enable keeps the present
    // sink and the callbacks set on it.
    if (on && !data->notify_sink) {
        data->notify_sink = new (std::nothrow) ScriptPropertyNotifySink();
        if (!data->notify_sink) vm_raise_out_of_memory(vm);
        data->notify_sink->SetContext(vm);
        data->notify_sink->Advise(data->dispatch);
    } else if (!on && data->notify_sink) {
        ScriptPropertyNotifySink* sink = data->notify_sink;
        // The field is cleared before the teardown, so code that runs during Unadvise already sees
        // notification as off.
        data->notify_sink = nullptr;
        sink->DropScriptValues();
        sink->Unadvise(data->dispatch);
        sink->Release();
    }
}

// An assignment of a function to an event of the object.
bool set_event_handler(ClassDescriptor* cls, ActiveXObjectData* data, const char* name, const ScriptValue& handler)
{
    if (!data->event_sink || handler.tag != TagFunction) return false;
    EventMemberCache& cache = class_data_of(cls)->events;
    std::u16string wide = WideName(name);
    // The interfaces are searched in the order they were found, and the first one that has the
    // name wins. The handler is stored under the dispid, which is how the source identifies the
    // event when it fires.
    for (const IID& iid : data->source_iids) {
        EventInterface* events = cache.Find(guid_bytes(iid));
        const EventMember* member = events ? events->Find(wide) : nullptr;
        if (!member) continue;
        data->event_sink->SetHandler(member->dispid, handler, member->out_params);
        return true;
    }
    return false;
}

int late_bound_get(ScriptVM* vm, ActiveXObjectData* data, const char* name, ScriptValue* value)
{
    // An argument list of its own: the leading cell holds the count, here 0, and nothing follows
    // it.
    ScriptValue none[1] = {value_int(0)};
    TypeMember found;
    if (FindTypeMember(data->dispatch, WideName(name), INVOKE_PROPERTYGET, &found)) {
        if (found.function()) InvokeFuncDesc(vm, data->dispatch, found, none, value);
        else InvokeVarDesc(vm, data->dispatch, found, false, none, value);
        return 1;
    }
    return InvokeByName(vm, data->dispatch, name, DISPATCH_PROPERTYGET, none, value) ? 1 : 0;
}

// Builds a list of one argument, the count 1 followed by the value, and sends it through the same
// two routes as a read. What the server returns for a put is dropped.
int late_bound_put(ScriptVM* vm, ActiveXObjectData* data, const char* name, const ScriptValue& value)
{
    ScriptValue args[2] = {value_int(1), value};
    ScriptValue ignored;
    TypeMember found;
    if (FindTypeMember(data->dispatch, WideName(name), INVOKE_PROPERTYPUT, &found)) {
        if (found.function()) InvokeFuncDesc(vm, data->dispatch, found, args, &ignored);
        else InvokeVarDesc(vm, data->dispatch, found, true, args, &ignored);
        return 1;
    }
    return InvokeByName(vm, data->dispatch, name, DISPATCH_PROPERTYPUT, args, &ignored) ? 1 : 0;
}

// Serves reads and writes alike: value is the output when set is 0 and the input otherwise. The
// three notification members are handled here. Other names go to the COM object, and for a write
// the event handlers come first.
int ActiveXObject_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set,
                           ScriptValue* value)
{
    ActiveXObjectData* data = (ActiveXObjectData*)instance;
    const char* name = atom_name(vm, atom);
    if (!data || !data->dispatch || std::strcmp(name, "???") == 0) return vm_default_property(vm, cls, instance, atom, set, value);
    HandOffScope hand_off;
    switch (member_of(cls, atom)) {
    case MEMBER_ENABLE_PROPERTY_NOTIFY:
        if (set) set_property_notify(vm, data, value_to_boolean(vm, *value) != 0);
        else *value = value_bool(data->notify_sink != nullptr);
        return 1;
    case MEMBER_ON_PROPERTY_CHANGED:
        if (!set) *value = value_undefined();
        else if (data->notify_sink) data->notify_sink->SetOnChanged(*value);
        return 1;
    case MEMBER_ON_PROPERTY_WILL_CHANGE:
        if (!set) *value = value_undefined();
        else if (data->notify_sink) data->notify_sink->SetOnRequestEdit(*value);
        return 1;
    default: break;
    }
    if (!set) return late_bound_get(vm, data, name, value);
    // Events go before properties, so a function assigned to a name that is both becomes a
    // handler. A value that is not a function makes this return false and is sent on as a property
    // put.
    if (set_event_handler(cls, data, name, *value)) return 1;
    return late_bound_put(vm, data, name, *value);
}

}  // namespace

// Fills a block around a dispatch whose reference it takes over. The pointer is stored first, so
// that a raise further down leaves it where release_instance will find it.
void AttachDispatch(ScriptVM* vm, ActiveXObjectData* data, IDispatch* dispatch)
{
    data->dispatch = dispatch;
    ClassDescriptor* cls = activex_class(vm);
    std::vector<IID> sources;
    if (cls) sources = find_source_interfaces(vm, &class_data_of(cls)->events, dispatch);
    // The block keeps its own copy for set_event_handler, and it has to be made before the list is
    // moved into the sink below.
    data->source_iids = sources;
    data->event_sink = new (std::nothrow) ScriptEventSink();
    if (!data->event_sink) vm_raise_out_of_memory(vm);
    data->event_sink->Init(std::move(sources), vm);
    data->event_sink->Advise(dispatch);
}

// Consumes the caller's reference on each path: it ends up in the new instance, or is released if
// the class isn't registered. A null dispatch gives a script null.
void WrapDispatch(ScriptVM* vm, IDispatch* dispatch, ScriptValue* result)
{
    *result = value_null();
    if (!dispatch) return;
    ClassDescriptor* cls = activex_class(vm);
    if (!cls) {
        dispatch->Release();
        return;
    }
    wrap_new(vm, cls, dispatch, result);
}

// Returns null for a value that isn't an ActiveXObject instance. The block still belongs to the
// script object, so a caller that keeps the dispatch for longer needs its own reference.
ActiveXObjectData* ActiveXObject_DataOf(ScriptVM* vm, const ScriptValue& value)
{
    if (value.tag != TagHostObject || !value_is_instance_of(value, vm, "ActiveXObject")) return nullptr;
    return (ActiveXObjectData*)value.u.h->instance;
}

void ActiveXObject_Register(ScriptVM* vm)
{
    CoInitialize(nullptr);
    ClassDescriptor* cls = class_define(vm);
    ActiveXClassData* data = new (std::nothrow) ActiveXClassData();
    if (!data) vm_raise_out_of_memory(vm);
    cls->class_data = data;
    cls->free_class_data = free_class_data;
    // Interning the names once lets member_of compare numbers instead of strings on each access.
    for (int i = 0; i < MEMBER_COUNT; ++i) data->atoms[i] = atom_intern(vm, kMemberNames[i]);
    cls->call = ActiveXObject_call;
    cls->method = ActiveXObject_method;
    cls->property = ActiveXObject_property;
    cls->construct = ActiveXObject_construct;
    cls->destroy = ActiveXObject_delete;
    // activex_class looks the class up under this same name, and so does the instance check in
    // ActiveXObject_DataOf; the strings have to stay equal.
    class_bind_global(vm, cls, "ActiveXObject");
}
