// Inet instances hold their event handlers; the class object answers the
// same methods without events. Every method blocks until its work ends.
#include "objects/media/inet/inet_class.h"

#include <new>
#include <string>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "engine/vm/array.h"
#include "engine/vm/calls.h"
#include "engine/vm/gc.h"
#include "engine/vm/object.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/script_handler.h"
#include "objects/media/inet/ftp_class.h"
#include "objects/media/inet/http_access.h"
#include "objects/media/inet/inet_system.h"
#include "objects/media/inet/internet_library_win32.h"
#include "objects/media/inet/ipconfig_class.h"

#ifndef QV_INET_PROBE_HOST
// A build that defines this name beforehand chooses the host that isInetConnected pings when the
// script passes no argument.
#define QV_INET_PROBE_HOST "dns.google"
#endif

namespace {

// One reply out of these is enough to count as connected.
constexpr int kConnectivityPings = 4;

// The values index kMemberNames, so a new member goes to the same place in both lists and before
// M_COUNT, which sizes the array.
enum InetMember {
    M_PING, M_MXFIND, M_IS_INET_CONNECTED, M_GET_DNS, M_GET_IP_CONFIG, M_GET_URL, M_GET_HTTP_FILE_SIZE,
    M_GET_HTTP_FILE_LAST_MODIFIED_TIME, M_GET_HTTP_FILE_STATUS, M_GET_HTTP_FILE_HEADER, M_OPEN_FTP,
    M_ON_PINGING, M_ON_GET_URL, M_COUNT
};
const char* const kMemberNames[M_COUNT] = {
    "ping", "mxfind", "isInetConnected", "getDNS", "getIPConfig", "getUrl", "getHttpFileSize",
    "getHttpFileLastModifiedTime", "getHttpFileStatus", "getHttpFileHeader", "openFtp", "onPinging", "onGetUrl",
};

// Made by Inet_construct and freed by Inet_delete, one for each script instance. A call on the
// class object has none, so the functions below that take a self must accept null.
struct InetData {
    HandlerCell on_pinging;  // held while the instance lives
    HandlerCell on_get_url;
};

// Calls the instance's current onPinging handler, if any, with one event.
void fire_ping_event(ScriptVM* vm, InetData* self, int kind, int number, const std::string& text)
{
    // The handler is looked up again for each event, so a script that replaces onPinging during a
    // ping gets the later events in the new function.
    if (!self) return;
    // The handler's answer and failures are not used.
    CallScriptHandler(vm, self->on_pinging.Get(), [&](HandlerCall& call) {
        call.Add(value_int(kind));
        call.Add(value_int(number));
        host_text_from_ansi(vm, call.Next(), text);
    });
}

int ping(ScriptVM* vm, InetData* self, ScriptValue* args, ScriptValue* result)
{
    ScriptValue host = proc_arg(args, 1), count = proc_arg(args, 2);
    if (host.tag != TagString || count.tag != TagInteger) {
        *result = value_undefined();
        return 1;
    }
    std::string name = host_text_to_ansi(vm, host);
    // The script's integer is clamped to the range of int: -5 becomes 0 and 3000000000 becomes
    // 2147483647. A plain cast could turn the large count into a negative one.
    int times = count.u.i < 0 ? 0 : count.u.i > INT32_MAX ? INT32_MAX : (int)count.u.i;
    int replies = PingHost(name, times, [&](int kind, int number, const std::string& text) {
        fire_ping_event(vm, self, kind, number, text);
    });
    *result = value_int(replies);  // after the handlers, which reuse the result cell
    return 1;
}

int is_inet_connected(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    // An argument that is present but not a string gives undefined rather than false, so the
    // script can tell a wrong call from a missing connection. The empty callback means that no
    // ping events are raised.
    std::string host = QV_INET_PROBE_HOST;
    if (proc_arg_count(args) >= 1) {
        ScriptValue given = proc_arg(args, 1);
        if (given.tag != TagString) {
            *result = value_undefined();
            return 1;
        }
        host = host_text_to_ansi(vm, given);
    }
    *result = value_bool(PingHost(host, kConnectivityPings, PingCallback()) > 0);
    return 1;
}

void make_mx_array(ScriptVM* vm, const std::vector<MxRecord>& records, ScriptValue* out)
{
    // The array is rooted as soon as it exists, because the interning, objects and texts that
    // follow allocate script memory and could start a collection.
    TemporaryRoots roots(vm);
    array_new(out, vm, 0);
    roots.add(out);
    uint32_t name_atom = atom_intern(vm, "name"), pref_atom = atom_intern(vm, "pref");
    for (size_t i = 0; i < records.size(); ++i) {
        ScriptValue entry = value_object(object_new(vm));
        // The entry is stored before its name text is made, so the rooted array already refers to
        // it while that text is allocated.
        array_add_element(vm, *out, entry, i);
        ScriptValue name;
        host_text_from_ansi(vm, &name, records[i].exchange);
        object_put_property(vm, entry.u.o, name_atom, name);
        object_put_property(vm, entry.u.o, pref_atom, value_int(records[i].preference));
    }
    out->u.a->length = records.size();
}

int mxfind(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    ScriptValue domain = proc_arg(args, 1), server = proc_arg(args, 2);
    if (domain.tag != TagString || server.tag != TagString) {
        *result = value_undefined();
        return 1;
    }
    std::vector<MxRecord> records;
    with_native_memory(vm, [&] {
        // Records gathered before a failure are dropped. The script gets an empty array both for a
        // failed query and for a domain without mail exchangers.
        if (!DnsQueryMx(host_text_to_ansi(vm, domain), host_text_to_ansi(vm, server), kDnsPort, &records))
            records.clear();
    });
    make_mx_array(vm, records, result);
    return 1;
}

int get_dns(ScriptVM* vm, ScriptValue* result)
{
    std::vector<std::string> texts;
    with_native_memory(vm, [&] {
        // Only native strings are built inside the callback; the script array is made from them
        // afterwards. With no name server found, the script gets an empty array.
        for (Ipv4Bytes address : ReadNameServers()) texts.push_back(DottedAddress(address));
    });
    host_text_array_from_ansi(vm, result, texts);
    return 1;
}

int get_ip_config(ScriptVM* vm, ScriptValue* result)
{
    InterfaceTable table;
    with_native_memory(vm, [&] { table = ReadInterfaceTable(); });
    // The table is moved out here and must not be read after this call.
    ipconfig_make(vm, std::move(table), result);
    return 1;
}

// Calls the instance's onGetUrl handler; without one the download goes on.
bool fire_download_event(ScriptVM* vm, InetData* self, int kind, const std::string& text)
{
    // A missing handler and a failing one have opposite effects: the first lets the download run
    // to its end, the second stops it. A handler that is set must therefore answer a true value
    // for each block.
    if (!self || !self->on_get_url.IsSet()) return true;
    bool go_on = false;  // a failing handler stops the download
    CallScriptHandler(
        vm, self->on_get_url.Get(),
        [&](HandlerCall& call) {
            call.Add(value_int(kind));
            host_text_from_ansi(vm, call.Next(), text);
        },
        [&](HandlerCall&, const ScriptValue& answer) { go_on = value_to_boolean(vm, answer) != 0; });
    return go_on;
}

int get_url(ScriptVM* vm, InetData* self, ScriptValue* args, ScriptValue* result)
{
    ScriptValue url = proc_arg(args, 1), file = proc_arg(args, 2);
    if (url.tag != TagString || file.tag != TagString) {
        *result = value_undefined();
        return 1;
    }
    // Both texts are copied out before the download starts, since the handlers run script code
    // while it is under way.
    std::string url_text = host_text_to_ansi(vm, url), file_text = host_text_to_ansi(vm, file);
    bool done = false;
    {
        // DownloadUrl does not load the library itself, so this object has to outlive the call.
        // When loading fails, done stays false and no event is raised.
        InternetLibraryUse use;
        if (use.loaded())
            done = DownloadUrl(url_text, file_text, [&](int kind, const std::string& text) {
                return fire_download_event(vm, self, kind, text);
            });
    }
    *result = value_bool(done);  // after the handlers, which reuse the result cell
    return 1;
}

// The query members answer their default when the arguments are not
// strings or the query fails.
int http_query(ScriptVM* vm, int member, ScriptValue* args, ScriptValue* result)
{
    ScriptValue url = proc_arg(args, 1), name = proc_arg(args, 2);
    // Any member not named here is taken as the last-modified query, so a new query member needs
    // its own branch.
    HttpInfoKind kind = member == M_GET_HTTP_FILE_SIZE     ? kHttpContentLength
                        : member == M_GET_HTTP_FILE_STATUS ? kHttpStatusCode
                        : member == M_GET_HTTP_FILE_HEADER ? kHttpHeader
                                                           : kHttpLastModified;
    HttpInfo info;
    // At first this says only that the arguments fit: the header name counts for getHttpFileHeader
    // alone. After the query it says whether a value was read, and the switch below chooses
    // between value and default by it.
    bool answered = url.tag == TagString && (kind != kHttpHeader || name.tag == TagString);
    if (answered) {
        std::string url_text = host_text_to_ansi(vm, url);
        std::string header = kind == kHttpHeader ? host_text_to_ansi(vm, name) : std::string();
        with_native_memory(vm, [&] { answered = HttpQueryUrlInfo(url_text, kind, header, &info); });
    }
    switch (kind) {
    case kHttpContentLength:
    // The unsigned number is widened before it becomes a script integer, so a length of 3000000000
    // stays positive and cannot be confused with the -1 of a failure.
    case kHttpStatusCode: *result = value_int(answered ? (int64_t)info.number : -1); break;
    // The fraction of a millisecond is cut off. A failure gives 0, the same value as the start of
    // 1970.
    case kHttpLastModified: *result = value_int(answered ? (int64_t)info.time : 0); break;
    default:
        // A header with an empty value gives an empty text, while a failed query gives null.
        if (answered) host_text_from_ansi(vm, result, info.text);
        else *result = value_null();
    }
    return 1;
}

int Inet_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                ScriptValue* args)
{
    // Tested on its own because toString is not among kMemberNames.
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object Inet]");
        return 1;
    }
    InetData* self = (InetData*)instance;
    switch (class_member_index(cls, atom, M_COUNT)) {
    case M_PING: return ping(vm, self, args, result);
    case M_IS_INET_CONNECTED: return is_inet_connected(vm, args, result);
    case M_MXFIND: return mxfind(vm, args, result);
    case M_GET_DNS: return get_dns(vm, result);
    case M_GET_IP_CONFIG: return get_ip_config(vm, result);
    case M_GET_URL: return get_url(vm, self, args, result);
    case M_GET_HTTP_FILE_SIZE:
    case M_GET_HTTP_FILE_STATUS:
    case M_GET_HTTP_FILE_LAST_MODIFIED_TIME:
    case M_GET_HTTP_FILE_HEADER: return http_query(vm, class_member_index(cls, atom, M_COUNT), args, result);
    case M_OPEN_FTP: InetFtp_Open(vm, args, result); return 1;
    // Answering 0 reports the name as not handled. The two handler names end here too, since
    // Inet_property serves them.
    default: return 0;
    }
}

// The handlers take functions; other values written to them are ignored.
int Inet_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, M_COUNT);
    // The class object has no cells to hold handlers, so even onPinging and onGetUrl take the
    // default path there.
    if (!instance || (member != M_ON_PINGING && member != M_ON_GET_URL))
        return vm_default_property(vm, cls, instance, atom, set, value);
    InetData* self = (InetData*)instance;
    HandlerCell& handler = member == M_ON_PINGING ? self->on_pinging : self->on_get_url;
    // A write of null counts as handled but changes nothing, so a handler once set can only be
    // replaced by another function.
    if (!set) *value = handler.Get();
    else if (value->tag == TagFunction) handler.Set(vm, *value);
    return 1;
}

void Inet_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    InetData* self = new (std::nothrow) InetData;
    if (!self) vm_raise_out_of_memory(vm);
    // Until class_bind returns, nothing else owns the new object, so a throw has to free it here.
    // Afterwards Inet_delete does.
    try {
        class_bind(vm, result, cls, self);
    } catch (...) {
        delete self;
        throw;
    }
}

void Inet_delete(ClassDescriptor*, void* instance) { delete static_cast<InetData*>(instance); }

}  // namespace

void Inet_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    // The names and the four callbacks are in place before the class is bound to its global name,
    // so scripts cannot reach a half-filled descriptor.
    class_intern_members(vm, cls, kMemberNames, M_COUNT);
    cls->method = Inet_method;
    cls->property = Inet_property;
    cls->construct = Inet_construct;
    cls->destroy = Inet_delete;
    class_bind_global(vm, cls, "Inet");
    InetFtp_Register(vm);
}
