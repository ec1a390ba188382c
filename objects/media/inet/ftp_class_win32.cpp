// Inet.Ftp instances own a CFtpClient and their two progress handlers.
// Creating one does not connect.
#include "objects/media/inet/ftp_class.h"

#include <memory>
#include <new>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/calls.h"
#include "engine/vm/convert.h"
#include "engine/vm/gc.h"
#include "engine/vm/object.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/script_handler.h"
#include "objects/media/inet/ftp_client_win32.h"

namespace {

const char kGlobalName[] = "_InetFtp_";

// The order is shared with kMemberNames, since class_member_index gives a position in that table.
// The two handlers must stay last: InetFtp_method refuses everything from M_ON_DOWNLOAD on.
enum FtpMember {
    M_CONNECT, M_CURRENT_DIR, M_CREATE_DIR, M_DELETE_FILE, M_REMOVE_DIR, M_RENAME, M_CLOSE, M_GET_FILE_INFO,
    M_LIST, M_DOWNLOAD, M_UPLOAD, M_ON_DOWNLOAD, M_ON_UPLOAD, M_COUNT
};
const char* const kMemberNames[M_COUNT] = {
    "connect", "currentDir", "createDir", "deleteFile", "removeDir", "rename", "close", "getFileInfo",
    "list", "download", "upload", "onDownload", "onUpload",
};

// The client is a plain pointer, so deleting FtpData alone does not free it; InetFtp_delete frees
// both, and the constructor relies on the difference when binding fails.
struct FtpData {
    CFtpClient* client = nullptr;
    HandlerCell on_download;  // held while the instance lives
    HandlerCell on_upload;
};

// Fills the client from the creation arguments; false without a host.
bool configure(ScriptVM* vm, ScriptValue* args, CFtpClient* client)
{
    std::string host;
    if (!host_text_argument(vm, args, 1, &host)) return false;
    client->SetHost(host);
    ScriptValue port = proc_arg(args, 2);
    if (port.tag != TagInteger) return true;
    client->port = (int)port.u.i;
    std::string user, password;
    if (!host_text_argument(vm, args, 3, &user) || !host_text_argument(vm, args, 4, &password)) return true;
    client->user = user;
    client->password = password;
    // args[5] is read directly below, so the count must be checked first.
    if (proc_arg_count(args) < 5) return true;
    client->passive = value_to_boolean(vm, args[5]) != 0;
    std::string proxy;
    if (!host_text_argument(vm, args, 6, &proxy)) return true;
    client->proxy = proxy;
    std::string proxy_user, proxy_password;
    // Proxy user and password are taken only as a pair.
    if (host_text_argument(vm, args, 7, &proxy_user) && host_text_argument(vm, args, 8, &proxy_password)) {
        client->proxyUser = proxy_user;
        client->proxyPassword = proxy_password;
    }
    return true;
}

void InetFtp_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    // Owns the client until the instance is bound, so each earlier exit, by return or by
    // exception, frees it.
    std::unique_ptr<CFtpClient> client;
    bool made = false;
    with_native_memory(vm, [&] {
        client.reset(new CFtpClient());
        made = client->loaded() && configure(vm, args, client.get());
    });
    if (!made) return;
    FtpData* self = new (std::nothrow) FtpData;
    if (!self) vm_raise_out_of_memory(vm);
    self->client = client.get();
    try {
        class_bind(vm, result, cls, self);
    } catch (...) {
        // Frees only the FtpData; the client it points to is still owned by the unique_ptr and
        // goes during the unwinding.
        delete self;
        throw;
    }
    // From here the bound instance owns the client, and InetFtp_delete will free it. Releasing
    // before class_bind would leak the client if binding threw.
    client.release();
}

// The handler's answer to one progress event; without a handler, go on.
bool fire_progress(ScriptVM* vm, const HandlerCell& handler, int64_t percent)
{
    if (!handler.IsSet()) return true;
    bool go_on = false;  // a failing handler stops the transfer
    CallScriptHandler(
        vm, handler.Get(), [&](HandlerCall& call) { host_text_from_ansi(vm, call.Next(), std::to_string(percent)); },
        [&](HandlerCall&, const ScriptValue& answer) { go_on = value_to_boolean(vm, answer) != 0; });
    return go_on;
}

void file_info(ScriptVM* vm, CFtpClient* client, ScriptValue* args, ScriptValue* result)
{
    std::string path;
    FtpFileInfo info;
    // A missing path and a failed lookup both give the script null.
    if (!host_text_argument(vm, args, 1, &path) || !client->GetFileInfo(path, &info)) {
        *result = value_null();
        return;
    }
    TemporaryRoots roots(vm);
    *result = value_object(object_new(vm));
    // The object is rooted before the atoms and properties are made, so that a collection during
    // those steps finds it in use.
    roots.add(result);
    object_put_property(vm, result->u.o, atom_intern(vm, "size"), value_int(info.size));
    object_put_property(vm, result->u.o, atom_intern(vm, "modifiedDate"), value_int((int64_t)info.modified));
}

// Without a connection, or when the search fails, the script still gets an object with two empty
// arrays, since List clears both vectors and reports no error.
void list(ScriptVM* vm, CFtpClient* client, ScriptValue* result)
{
    std::vector<std::string> files, folders;
    with_native_memory(vm, [&] { client->List(&files, &folders); });
    TemporaryRoots roots(vm);
    *result = value_object(object_new(vm));
    roots.add(result);
    ScriptValue names;
    roots.add(&names);
    host_text_array_from_ansi(vm, &names, files);
    object_put_property(vm, result->u.o, atom_intern(vm, "files"), names);
    // The cell is reused: the files array is already held by the result object, so overwriting
    // names does not lose it.
    host_text_array_from_ansi(vm, &names, folders);
    object_put_property(vm, result->u.o, atom_intern(vm, "folders"), names);
}

// Both directions take source first: Download gets (remote, local) and Upload (local, remote), so
// from and to pass through unchanged. A missing argument gives false before the client is touched.
bool transfer(ScriptVM* vm, FtpData* self, bool download, ScriptValue* args)
{
    std::string from, to;
    if (!host_text_argument(vm, args, 1, &from) || !host_text_argument(vm, args, 2, &to)) return false;
    // The handler is read at each event: a handler may replace itself.
    HandlerCell FtpData::*handler = download ? &FtpData::on_download : &FtpData::on_upload;
    TransferCallback progress = [&](int64_t percent) { return fire_progress(vm, self->*handler, percent); };
    return download ? self->client->Download(from, to, progress) : self->client->Upload(from, to, progress);
}

int InetFtp_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                   ScriptValue* args)
{
    // Answered before the instance check, so it also works when there is no instance.
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object Inet.Ftp]");
        return 1;
    }
    int member = class_member_index(cls, atom, M_COUNT);
    // Returning 0 leaves the name unhandled here. currentDir and the two handlers are properties,
    // served by InetFtp_property, and cannot be called as methods.
    if (!instance || member < 0 || member == M_CURRENT_DIR || member >= M_ON_DOWNLOAD) return 0;
    FtpData* self = (FtpData*)instance;
    CFtpClient* client = self->client;
    std::string a, b;
    bool answer = false;
    switch (member) {
    case M_CONNECT: answer = client->Connect(); break;
    case M_CLOSE:
        client->Close();
        *result = value_undefined();
        return 1;
    // The && chain keeps the client from being called with a missing argument; the script then
    // gets false, just as for a failed operation.
    case M_CREATE_DIR: answer = host_text_argument(vm, args, 1, &a) && client->CreateDir(a); break;
    case M_REMOVE_DIR: answer = host_text_argument(vm, args, 1, &a) && client->RemoveDir(a); break;
    case M_DELETE_FILE: answer = host_text_argument(vm, args, 1, &a) && client->DeleteRemoteFile(a); break;
    case M_RENAME:
        answer = host_text_argument(vm, args, 1, &a) && host_text_argument(vm, args, 2, &b) && client->Rename(a, b);
        break;
    case M_GET_FILE_INFO: file_info(vm, client, args, result); return 1;
    case M_LIST: list(vm, client, result); return 1;
    case M_DOWNLOAD: answer = transfer(vm, self, true, args); break;
    case M_UPLOAD: answer = transfer(vm, self, false, args); break;
    }
    *result = value_bool(answer);  // after any handler, which reuses the result cell
    return 1;
}

// Serves only currentDir and the two handlers; other names, and calls without an instance, go to
// the VM's default property handling.
int InetFtp_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, M_COUNT);
    if (!instance || (member != M_CURRENT_DIR && member != M_ON_DOWNLOAD && member != M_ON_UPLOAD))
        return vm_default_property(vm, cls, instance, atom, set, value);
    FtpData* self = (FtpData*)instance;
    if (member == M_CURRENT_DIR) {
        if (set) {
            // A value that is not a string is ignored, and a refused change of directory is not
            // reported; a script learns the outcome by reading the property back.
            if (value->tag == TagString) self->client->SetCurrentDir(host_text_to_ansi(vm, *value));
            return 1;
        }
        std::string path;
        // Each read asks the client afresh, so the value follows directory changes and is
        // undefined when there is no connection.
        if (self->client->GetCurrentDir(&path)) host_text_from_ansi(vm, value, path);
        else *value = value_undefined();
        return 1;
    }
    HandlerCell& handler = member == M_ON_DOWNLOAD ? self->on_download : self->on_upload;
    if (!set) *value = handler.Get();
    else handler.Set(vm, *value);
    return 1;
}

void InetFtp_delete(ClassDescriptor*, void* instance)
{
    FtpData* self = (FtpData*)instance;
    if (!self) return;
    // The client's destructor closes its WinINet handles, so a script need not call close first.
    delete self->client;
    delete self;
}

}  // namespace

void InetFtp_Open(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    ClassDescriptor* cls = class_registered(vm, kGlobalName);
    ScriptValue holder = vm->globals[atom_intern(vm, kGlobalName)];
    // A script can assign something else to the global, so its present value must be a host object
    // of exactly this class before an instance is made.
    if (!cls || holder.tag != TagHostObject || holder.u.h->descriptor != cls) {
        *result = value_null();
        return;
    }
    InetFtp_construct(vm, cls, args, result);
}

void InetFtp_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    // Interned from the same table and count that class_member_index is later asked about; the
    // position found is used as an FtpMember.
    class_intern_members(vm, cls, kMemberNames, M_COUNT);
    cls->method = InetFtp_method;
    cls->property = InetFtp_property;
    cls->construct = InetFtp_construct;
    cls->destroy = InetFtp_delete;
    class_bind_global(vm, cls, kGlobalName);
}
