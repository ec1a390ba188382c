// The Socket class: every method maps onto one call of the asynchronous
// socket; failures answer false, 0, -1, null or undefined, and the reason
// is read from `error` right after.
#include "objects/media/socket/socket_class.h"

#include <string>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "engine/vm/gc.h"
#include "engine/vm/object.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/streams/string_stream.h"
#include "objects/media/socket/script_socket_win32.h"
#include "objects/media/socket/socket_transfer.h"

namespace {

// The order carries meaning: member_names and the atom table are indexed by it, Socket_method
// takes SM_HTONL to SM_NTOHS as the byte-order functions, and everything up to SM_SHUT_DOWN as a
// method that needs a socket. A new member must go into the right range and into member_names at
// the same place.
enum SocketMember {
    SM_ACCEPT, SM_ASYNC_SELECT, SM_BIND, SM_CLOSE, SM_CONNECT, SM_CREATE, SM_GET_PEER_NAME, SM_GET_SOCK_NAME,
    SM_GET_SOCK_OPT, SM_SET_SOCK_OPT, SM_IOCTL, SM_LISTEN, SM_RECEIVE, SM_RECEIVE_FROM, SM_SEND, SM_SEND_TO,
    SM_SHUT_DOWN, SM_HTONL, SM_HTONS, SM_NTOHL, SM_NTOHS, SM_ERROR, SM_ON_ACCEPT, SM_ON_CLOSE, SM_ON_CONNECT,
    SM_ON_OOB_DATA, SM_ON_RECEIVE, SM_ON_SEND, SM_FD_READ, SM_FD_WRITE, SM_FD_OOB, SM_FD_ACCEPT, SM_FD_CONNECT,
    SM_FD_CLOSE, SM_SOCK_STREAM, SM_SOCK_DGRAM, SM_ADDRESS, SM_PORT, SM_LENGTH,
    SM_COUNT
};

// Entry k is the script name of enumerator k. A name left out still compiles: the later names move
// up by one and the last entry becomes a null pointer.
const char* const member_names[SM_COUNT] = {
    "accept", "asyncSelect", "bind", "close", "connect", "create", "getPeerName", "getSockName",
    "getSockOpt", "setSockOpt", "ioctl", "listen", "receive", "receiveFrom", "send", "sendTo",
    "shutDown", "htonl", "htons", "ntohl", "ntohs", "error", "onAccept", "onClose", "onConnect",
    "onOOBData", "onReceive", "onSend", "$FD_READ", "$FD_WRITE", "$FD_OOB", "$FD_ACCEPT", "$FD_CONNECT",
    "$FD_CLOSE", "$SOCK_STREAM", "$SOCK_DGRAM", "address", "port", "length",
};

const int kDefaultBacklog = 5;
const int kDefaultEvents = (int)classlib::AsyncSocket::kAllEvents;

// Reads class_data as an array of atoms in SocketMember order, so cls must be the Socket
// descriptor itself.
uint32_t member_atom(ClassDescriptor* cls, SocketMember member) { return ((const uint32_t*)cls->class_data)[member]; }

// The handler cell a handler property names, or -1.
int handler_of(int member)
{
    // A table of cases rather than a subtraction, because the two enums order the events
    // differently: SM_ON_SEND is the last of its six, while kOnSend is the fourth handler cell.
    switch (member) {
    case SM_ON_ACCEPT: return CScriptSocket::kOnAccept;
    case SM_ON_CLOSE: return CScriptSocket::kOnClose;
    case SM_ON_CONNECT: return CScriptSocket::kOnConnect;
    case SM_ON_SEND: return CScriptSocket::kOnSend;
    case SM_ON_RECEIVE: return CScriptSocket::kOnReceive;
    case SM_ON_OOB_DATA: return CScriptSocket::kOnOOBData;
    default: return -1;
    }
}

// ---- arguments -------------------------------------------------------------------

int64_t integer_arg(ScriptValue* args, int64_t k, int64_t fallback)
{
    // Arguments count from 1. Nothing is converted: a string such as "80" gives the fallback, just
    // as a missing number does.
    ScriptValue value = proc_arg(args, k);
    return value.tag == TagInteger ? value.u.i : fallback;
}

// An argument of any type, as text; false when it was not given.
bool optional_text_arg(ScriptVM* vm, ScriptValue* args, int64_t k, std::string* text)
{
    // The count is tested first because args[k] is read directly. An explicit undefined counts as
    // not given, but an empty string counts as given and reaches the socket call as "".
    if (k > proc_arg_count(args) || args[k].tag == TagUndefined) return false;
    *text = host_text_to_ansi(vm, args[k]);
    return true;
}

// Stricter than optional_text_arg: a number or an empty string is refused instead of converted. It
// serves the host of connect and the address of sendTo.
bool non_empty_string_arg(ScriptVM* vm, ScriptValue* args, int64_t k, std::string* text)
{
    ScriptValue value = proc_arg(args, k);
    if (value.tag != TagString || value.u.s->length == 0) return false;
    *text = host_text_to_ansi(vm, value);
    return true;
}

// Keeps the calling thread's socket error across work that follows a system
// call (allocations may collect other sockets, whose closing resets it).
class KeepSocketError {
public:
    // The error is read at construction, so the object must be declared directly after the system
    // call, before anything that may allocate or delete a socket.
    KeepSocketError() : error_(WSAGetLastError()) {}
    ~KeepSocketError() { WSASetLastError(error_); }
    KeepSocketError(const KeepSocketError&) = delete;
    KeepSocketError& operator=(const KeepSocketError&) = delete;

private:
    int error_;
};

// ---- results ---------------------------------------------------------------------

// A new object with `address` and `port`, and `length` when one is given.
void address_object(ScriptVM* vm, ClassDescriptor* cls, const std::string& address, unsigned port,
                    const int* length, ScriptValue* result)
{
    // Each new value is rooted before the next allocation, which may run the collector: the object
    // before the address text is made, and the text before the properties are added.
    TemporaryRoots roots(vm);
    ScriptObject* object = object_new(vm);
    *result = value_object(object);
    roots.add(result);
    ScriptValue text;
    host_text_from_ansi(vm, &text, address);
    roots.add(&text);
    object_put_property(vm, object, member_atom(cls, SM_ADDRESS), text);
    object_put_property(vm, object, member_atom(cls, SM_PORT), value_int(port));
    if (length) object_put_property(vm, object, member_atom(cls, SM_LENGTH), value_int(*length));
}

// Takes over the socket: once bound, the script object owns it and Socket_destroy deletes it. If
// binding throws, no object will ever do so, hence the delete here. self is set last, since it can
// only name an object that exists; the handlers receive it as `this`.
void wrap_socket(ScriptVM* vm, ClassDescriptor* cls, CScriptSocket* socket, ScriptValue* result)
{
    try {
        class_bind(vm, result, cls, socket);
    } catch (...) {
        delete socket;
        throw;
    }
    socket->self = *result;
}

// Shared by `new Socket` and a plain call of the class. The script's arguments are not used; port,
// type and events are given to the create method later.
void new_socket(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* result)
{
    CScriptSocket* socket = nullptr;
    with_native_memory(vm, [&] { socket = new CScriptSocket(vm); });
    wrap_socket(vm, cls, socket, result);
}

// ---- members ---------------------------------------------------------------------

void accept_connection(ScriptVM* vm, ClassDescriptor* cls, CScriptSocket* listener, ScriptValue* result)
{
    // Accept fills in a socket that already exists, so it is allocated first and deleted again
    // when nothing was accepted. The new socket starts with no handlers; those of the listener are
    // not carried over.
    CScriptSocket* connected = nullptr;
    with_native_memory(vm, [&] { connected = new CScriptSocket(vm); });
    bool accepted = listener->Accept(*connected);
    // Covers both ways out: deleting the unused socket and allocating the script object could each
    // change the error that the script reads next.
    KeepSocketError keep;
    if (!accepted) {
        delete connected;
        *result = value_undefined();
        return;
    }
    wrap_socket(vm, cls, connected, result);
}

// Both names share this path: peer picks the remote end, otherwise the local one. The error is
// kept because building the result object allocates.
void peer_or_sock_name(ScriptVM* vm, ClassDescriptor* cls, CScriptSocket* socket, bool peer, ScriptValue* result)
{
    std::string address;
    unsigned port = 0;
    bool known = peer ? socket->GetPeerName(&address, &port) : socket->GetSockName(&address, &port);
    KeepSocketError keep;
    if (!known) {
        *result = value_null();
        return;
    }
    address_object(vm, cls, address, port, nullptr, result);
}

int64_t get_sock_opt(CScriptSocket* socket, ScriptValue* args)
{
    // Starts at zero so that an option shorter than four bytes leaves the upper bytes clear. The
    // result is unsigned: an option with all 32 bits set reads as 4294967295, not -1. A failure
    // and an option that is off both answer 0, and only `error` tells them apart.
    uint32_t value = 0;
    int length = sizeof value;
    if (!socket->GetSockOpt((int)integer_arg(args, 1, 0), &value, &length, (int)integer_arg(args, 2, SOL_SOCKET)))
        return 0;
    return value;
}

bool set_sock_opt(CScriptSocket* socket, ScriptValue* args)
{
    // Only the low 32 bits are passed on, so -1 goes out as 0xFFFFFFFF. The level comes last in
    // the script's arguments because it may be omitted.
    uint32_t value = (uint32_t)integer_arg(args, 2, 0);
    int option = (int)integer_arg(args, 1, 0);
    return socket->SetSockOpt(option, &value, sizeof value, (int)integer_arg(args, 3, SOL_SOCKET));
}

int64_t io_ctl(CScriptSocket* socket, ScriptValue* args)
{
    // The system may overwrite the argument, and its value after the call is the answer. Success
    // is not reported, so a script has to look at `error`.
    u_long argument = (u_long)integer_arg(args, 2, 0);
    socket->IOCtl((long)integer_arg(args, 1, 0), &argument);
    return (uint32_t)argument;
}

int64_t receive_bytes(ScriptVM* vm, CScriptSocket* socket, ScriptValue* args)
{
    MemoryStream* stream = StringStream_StreamOf(vm, proc_arg(args, 1));
    int64_t size = integer_arg(args, 2, 0);
    int flags = (int)integer_arg(args, 3, 0);
    // No stream or no positive size means no system call, and the answer 0 then looks the same as
    // an orderly close. A failed receive answers -1.
    if (!stream || size < 1) return 0;
    int count = 0;
    with_native_memory(vm, [&] {
        count = ReceiveIntoStream(stream, size,
                                  [&](uint8_t* buffer, int n) { return socket->Receive(buffer, n, flags); });
    });
    return count;
}

void receive_bytes_from(ScriptVM* vm, ClassDescriptor* cls, CScriptSocket* socket, ScriptValue* args,
                        ScriptValue* result)
{
    *result = value_null();
    MemoryStream* stream = StringStream_StreamOf(vm, proc_arg(args, 1));
    int64_t size = integer_arg(args, 2, 0);
    int flags = (int)integer_arg(args, 3, 0);
    if (!stream || size < 1) return;
    std::string address;
    unsigned port = 0;
    int count = 0;
    with_native_memory(vm, [&] {
        count = ReceiveIntoStream(stream, size, [&](uint8_t* buffer, int n) {
            return socket->ReceiveFrom(buffer, n, &address, &port, flags);
        });
    });
    // From here an object is built even when the receive failed; its `length` is then -1. Null is
    // left for unusable arguments only.
    KeepSocketError keep;
    address_object(vm, cls, address, port, &count, result);
}

int64_t send_bytes(ScriptVM* vm, CScriptSocket* socket, ScriptValue* args)
{
    MemoryStream* stream = StringStream_StreamOf(vm, proc_arg(args, 1));
    int64_t size = integer_arg(args, 2, 0);
    int flags = (int)integer_arg(args, 3, 0);
    // The size needs no test here, as SendFromStream answers 0 for a size below 1, which includes
    // an omitted one.
    if (!stream) return 0;
    int sent = 0;
    with_native_memory(vm, [&] {
        sent = SendFromStream(stream, size, [&](const uint8_t* bytes, int n) { return socket->Send(bytes, n, flags); });
    });
    return sent;
}

int64_t send_bytes_to(ScriptVM* vm, CScriptSocket* socket, ScriptValue* args)
{
    MemoryStream* stream = StringStream_StreamOf(vm, proc_arg(args, 1));
    int64_t size = integer_arg(args, 2, 0);
    unsigned port = (unsigned)integer_arg(args, 3, 0);
    int flags = (int)integer_arg(args, 5, 0);
    if (!stream) return 0;
    int sent = 0;
    with_native_memory(vm, [&] {
        // The address string lives in the same block as the send, so the pointer from c_str()
        // stays valid during the call. Without a usable string SendTo gets null.
        std::string address;
        bool to_address = non_empty_string_arg(vm, args, 4, &address);
        sent = SendFromStream(stream, size, [&](const uint8_t* bytes, int n) {
            return socket->SendTo(bytes, n, port, to_address ? address.c_str() : nullptr, flags);
        });
    });
    return sent;
}

bool create_socket(ScriptVM* vm, CScriptSocket* socket, ScriptValue* args)
{
    unsigned port = (unsigned)integer_arg(args, 1, 0);
    int type = (int)integer_arg(args, 2, SOCK_STREAM);
    long events = (long)integer_arg(args, 3, kDefaultEvents);
    std::string address;
    bool at_address = false;
    with_native_memory(vm, [&] { at_address = optional_text_arg(vm, args, 4, &address); });
    // The conversion of the address allocates, so it is done beforehand. With the system call as
    // the last step, its error needs no keeping.
    return socket->Create(port, type, events, at_address ? address.c_str() : nullptr);
}

bool bind_socket(ScriptVM* vm, CScriptSocket* socket, ScriptValue* args)
{
    unsigned port = (unsigned)integer_arg(args, 1, 0);
    std::string address;
    bool at_address = false;
    with_native_memory(vm, [&] { at_address = optional_text_arg(vm, args, 2, &address); });
    return socket->Bind(port, at_address ? address.c_str() : nullptr);
}

bool connect_socket(ScriptVM* vm, CScriptSocket* socket, ScriptValue* args)
{
    std::string host;
    bool has_host = false;
    with_native_memory(vm, [&] { has_host = non_empty_string_arg(vm, args, 1, &host); });
    // Without a host no connection is tried. Otherwise false may also mean that a non-blocking
    // connect is still under way, with WSAEWOULDBLOCK in `error`; onConnect then brings the
    // outcome.
    if (!has_host) return false;
    return socket->Connect(host.c_str(), (unsigned)integer_arg(args, 2, 0));
}

// The byte-order functions answer on the class object too.
bool byte_order(int member, ScriptValue* args, ScriptValue* result)
{
    ScriptValue value = proc_arg(args, 1);
    *result = value_undefined();
    // A non-integer is still a handled call and answers undefined. For example htons(80) swaps
    // 0x0050 to 0x5000 and answers 20480; results are unsigned, so never negative.
    if (value.tag != TagInteger) return true;
    bool is_long = member == SM_HTONL || member == SM_NTOHL;
    *result = value_int(is_long ? (int64_t)socket_swap_long(value.u.i) : (int64_t)socket_swap_short(value.u.i));
    return true;
}

// ---- procedures ------------------------------------------------------------------

int Socket_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                  ScriptValue* args)
{
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object Socket]");
        return 1;
    }
    int member = class_member_index(cls, atom, SM_COUNT);
    // Tested before the instance, because these functions need no socket and instance may be null
    // when they are called on the class object.
    if (member >= SM_HTONL && member <= SM_NTOHS) return byte_order(member, args, result);
    CScriptSocket* socket = (CScriptSocket*)instance;
    if (!socket || member < 0 || member > SM_SHUT_DOWN) return 0;
    switch (member) {
    case SM_ACCEPT: accept_connection(vm, cls, socket, result); break;
    case SM_ASYNC_SELECT: {
        // Without an integer the call is skipped: the event selection stays as it was and the
        // answer is true.
        ScriptValue events = proc_arg(args, 1);
        *result = value_bool(events.tag != TagInteger || socket->AsyncSelect((long)events.u.i));
        break;
    }
    case SM_BIND: *result = value_bool(bind_socket(vm, socket, args)); break;
    case SM_CLOSE:
        socket->Close();
        *result = value_undefined();
        break;
    case SM_CONNECT: *result = value_bool(connect_socket(vm, socket, args)); break;
    case SM_CREATE: *result = value_bool(create_socket(vm, socket, args)); break;
    case SM_GET_PEER_NAME: peer_or_sock_name(vm, cls, socket, true, result); break;
    case SM_GET_SOCK_NAME: peer_or_sock_name(vm, cls, socket, false, result); break;
    case SM_GET_SOCK_OPT: *result = value_int(get_sock_opt(socket, args)); break;
    case SM_SET_SOCK_OPT: *result = value_bool(set_sock_opt(socket, args)); break;
    case SM_IOCTL: *result = value_int(io_ctl(socket, args)); break;
    case SM_LISTEN: *result = value_bool(socket->Listen((int)integer_arg(args, 1, kDefaultBacklog))); break;
    case SM_RECEIVE: *result = value_int(receive_bytes(vm, socket, args)); break;
    case SM_RECEIVE_FROM: receive_bytes_from(vm, cls, socket, args, result); break;
    case SM_SEND: *result = value_int(send_bytes(vm, socket, args)); break;
    case SM_SEND_TO: *result = value_int(send_bytes_to(vm, socket, args)); break;
    // By default only the sending side is shut down, so the script can still receive what the peer
    // has left to send.
    case SM_SHUT_DOWN: *result = value_bool(socket->ShutDown((int)integer_arg(args, 1, SD_SEND))); break;
    default: return 0;
    }
    return 1;
}

int Socket_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, SM_COUNT);
    // Answered before the instance test, so `Socket.error` works too. The code belongs to the
    // calling thread, not to one socket, and an assignment is accepted without effect.
    if (member == SM_ERROR) {
        if (!set) *value = value_int(WSAGetLastError());
        return 1;
    }
    CScriptSocket* socket = (CScriptSocket*)instance;
    int handler = handler_of(member);
    if (!socket || handler < 0) return 0;
    // Only a function replaces a handler. Assigning null or another value counts as handled but
    // leaves the old handler in place.
    if (!set) *value = socket->handlers[handler].Get();
    else if (value->tag == TagFunction) socket->handlers[handler].Set(vm, *value);
    return 1;
}

void Socket_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    new_socket(vm, cls, result);
}

void Socket_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    new_socket(vm, cls, result);
}

// Runs inside the collector's sweep: closing the socket calls no script.
void Socket_destroy(ClassDescriptor*, void* instance)
{
    // A collection can start between a system call and the script's reading of `error`, so closing
    // an unrelated socket here must not disturb that code.
    KeepSocketError keep;
    delete (CScriptSocket*)instance;
}

}  // namespace

void Socket_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = Socket_call;
    cls->method = Socket_method;
    cls->property = Socket_property;
    cls->construct = Socket_construct;
    cls->destroy = Socket_destroy;
    // Fills the atom table that class_member_index and member_atom rely on, so it comes before the
    // class becomes reachable as a global.
    class_intern_members(vm, cls, member_names, SM_COUNT);
    class_bind_global(vm, cls, "Socket");
    for (const SocketConstant& constant : kSocketConstants)
        vm_global(vm, constant.name) = value_int(constant.value);
}
