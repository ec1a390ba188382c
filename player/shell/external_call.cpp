/*
 * Carries calls both ways between a movie and the script engine as XML text. HandleExternalRequest
 * parses a request, lets Dispatch pick a built-in zelph command or a global script function, and
 * writes the answer back as XML. CallMovieFunction goes the other way, and DefineMovieFunction
 * wraps it in a script global so that scripts can call the movie by name. Argument vectors share
 * one layout: cell 0 holds the count and the arguments start at cell 1. Values the engine's
 * collector must not free are held by TemporaryRoots while they are in use.
 */
#include "external_call.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/vm/ansi.h"
#include "engine/vm/array.h"
#include "engine/vm/calls.h"
#include "engine/vm/class.h"
#include "engine/vm/error.h"
#include "engine/vm/number_text.h"
#include "engine/vm/script_interp.h"
#include "engine/vm/string.h"
#include "external_handles.h"
#include "external_xml.h"
#include "objects/desktop/ascii_case.h"

namespace {


void AppendAscii(std::u16string& text, const char* s)
{
    while (*s) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s++)));
}

// ANSI text of a string value; false for other values.
bool StringArgument(ScriptVM* vm, const ScriptValue& value, std::string* text)
{
    if (value.tag != TagString) return false;
    char* ansi = string_to_ansi(vm, value);
    *text = ansi;
    // The converted text is a separate allocation, released once it has been copied.
    vm_free(ansi);
    return true;
}

// A target: a handle of a host object, or the name of a global holding one.
bool ResolveTarget(ScriptVM* vm, const ScriptValue& value, ScriptValue* host)
{
    // A handle is tried first; only a value that is not one is read as the name of a global.
    if (HostObjectOfHandle(vm, value, host)) return true;
    std::string name;
    if (!StringArgument(vm, value, &name)) return false;
    ScriptValue global = vm_global(vm, name.c_str());
    if (global.tag != TagHostObject) return false;
    *host = global;
    return true;
}

// A ProcArgs vector of the cells [first, end) of args.
std::vector<ScriptValue> ArgumentsFrom(const std::vector<ScriptValue>& args, size_t first)
{
    // Cell 0 is reserved for the count and filled in last. For zelph_new("Cls", 5, 6) the request
    // is [3, "Cls", 5, 6], and first = 2 yields [2, 5, 6]. With nothing left the result is [0].
    std::vector<ScriptValue> vector(1, value_int(0));
    for (size_t i = first; i < args.size(); i++) vector.push_back(args[i]);
    vector[0] = value_int(static_cast<int64_t>(vector.size() - 1));
    return vector;
}

uint32_t Cells(const std::vector<ScriptValue>& args) { return static_cast<uint32_t>(args.size()); }

// More arguments than any call could take on the interpreter's stack.
constexpr uint64_t kMaxArrayArguments = 65536;

// zelph_call2's arguments: the array's elements 0 to length - 1, missing ones
// undefined; false for a length no call could take.
bool ArgumentsFromArray(ScriptVM* vm, const ScriptValue& array, std::vector<ScriptValue>& vector)
{
    // The caller must have checked the array tag. The length is tested before the loop, so a
    // sparse array with a huge length does not fill memory with undefined cells.
    uint64_t length = array.u.a->length;
    if (length > kMaxArrayArguments) return false;
    vector.assign(1, value_int(static_cast<int64_t>(length)));
    for (uint64_t i = 0; i < length; i++) {
        ScriptValue* cell = array_lookup(vm, array, i);
        vector.push_back(cell ? *cell : value_undefined());
    }
    return true;
}

// Registers the addresses of the cells, so the vector must not grow or be reassigned while roots
// is alive.
void RootAll(TemporaryRoots& roots, std::vector<ScriptValue>& cells)
{
    for (ScriptValue& cell : cells) roots.add(&cell);
}

// The class's property proc on a host object: reading fills *value.
void HostProperty(ScriptVM* vm, const ScriptValue& host, const std::string& name, int set, ScriptValue* value)
{
    ClassDescriptor* cls = host.u.h->descriptor;
    // Without a property proc nothing happens and *value keeps what the caller put in it.
    if (!cls || !cls->property) return;
    cls->property(vm, cls, host.u.h->instance, atom_intern(vm, name.c_str()), set, value);
}

// The request's arguments are rooted by the request. A handler roots the
// values it builds in a scope of its own: they are its locals and die with it.
struct DispatchContext {
    ScriptInterp* interp;
    ScriptVM* vm;
    const ExternalCallHost& host;
    // Cell 0 holds the count, so handlers test count() before touching args[1] and beyond.
    std::vector<ScriptValue>& args;  // ProcArgs
    int64_t count() const { return args[0].u.i; }
};

ScriptValue ZelphNew(DispatchContext& d)
{
    std::string class_name;
    if (d.count() < 1 || !StringArgument(d.vm, d.args[1], &class_name)) return value_undefined();
    std::vector<ScriptValue> call = ArgumentsFrom(d.args, 2);
    TemporaryRoots roots(d.vm);
    RootAll(roots, call);
    // The range starts at 1 to leave the count cell out.
    RestoreHandleArguments(d.vm, call.data(), 1, call.size());
    if (!vm_construct(d.vm, class_name.c_str(), call.data())) return value_undefined();
    return d.vm->result;
}

ScriptValue ZelphDelete(DispatchContext& d)
{
    // Only an integer handle can be deleted, not the name of a global.
    if (d.count() < 1 || d.args[1].tag != TagInteger) return value_bool(false);
    RootNode* record = FindHandle(d.vm, d.args[1].u.i);
    if (!record) return value_bool(false);
    ReleaseHandle(d.vm, record);
    return value_bool(true);
}

// Serves zelph_call, whose arguments follow the method name, and zelph_call2, which takes them in
// one array and so needs a third argument. Anything missing or of the wrong type gives undefined.
ScriptValue ZelphCall(DispatchContext& d, bool arguments_in_array)
{
    ScriptValue target;
    std::string method;
    if (d.count() < (arguments_in_array ? 3 : 2) || !ResolveTarget(d.vm, d.args[1], &target) ||
        !StringArgument(d.vm, d.args[2], &method))
        return value_undefined();
    std::vector<ScriptValue> call;
    if (arguments_in_array) {
        if (d.args[3].tag != TagArray || !ArgumentsFromArray(d.vm, d.args[3], call)) return value_undefined();
    } else {
        call = ArgumentsFrom(d.args, 3);
    }
    TemporaryRoots roots(d.vm);
    // The target needs a root of its own: when it was found by name, the script that runs may
    // overwrite the global that held it.
    roots.add(&target);
    RootAll(roots, call);
    RestoreHandleArguments(d.vm, call.data(), 1, call.size());
    if (!vm_call_method(d.vm, target, method.c_str(), Cells(call), call.data())) return value_undefined();
    return d.vm->result;
}

ScriptValue ZelphGetProperty(DispatchContext& d)
{
    ScriptValue target, value = value_undefined();
    std::string name;
    if (d.count() < 2 || !ResolveTarget(d.vm, d.args[1], &target) || !StringArgument(d.vm, d.args[2], &name))
        return value_undefined();
    HostProperty(d.vm, target, name, 0, &value);
    return value;
}

ScriptValue ZelphSetProperty(DispatchContext& d)
{
    ScriptValue target;
    std::string name;
    if (d.count() < 3 || !ResolveTarget(d.vm, d.args[1], &target) || !StringArgument(d.vm, d.args[2], &name))
        return value_undefined();
    RestoreHandleArguments(d.vm, d.args.data(), 3, d.args.size());
    // A copy, so a property proc that writes through the pointer does not alter the request's own
    // cell.
    ScriptValue value = d.args[3];
    HostProperty(d.vm, target, name, 1, &value);
    return value_undefined();
}

ScriptValue RunCommand(DispatchContext& d, const std::string& command)
{
    std::string argument;
    if (d.count() < 1 || !StringArgument(d.vm, d.args[1], &argument) || !d.host.run_command)
        return value_undefined();
    // Only the first argument is passed on; the answer is whatever the host's command leaves in
    // the VM's result.
    d.host.run_command(command.c_str(), argument.c_str());
    return d.vm->result;
}

// The number that names a target in its event functions' names.
int64_t TargetNumber(const ScriptValue& target_argument)
{
    // An integer target uses its own value. A target given by name takes a new number on every
    // call, so setting its handler again defines another function rather than redefining the
    // earlier one.
    static int64_t next_named_target = 0;
    if (target_argument.tag == TagInteger) return target_argument.u.i;
    return ++next_named_target;
}

ScriptValue ZelphSetEventHandler(DispatchContext& d)
{
    ScriptValue target;
    std::string event, function;
    if (d.count() < 3 || !ResolveTarget(d.vm, d.args[1], &target) || !StringArgument(d.vm, d.args[2], &event) ||
        !StringArgument(d.vm, d.args[3], &function))
        return value_undefined();
    TemporaryRoots roots(d.vm);
    roots.add(&target);
    // Defines the global that forwards to the movie before generating the handler that refers to
    // it by name.
    if (!DefineMovieFunction(d.vm, function.c_str(), d.host.send_to_movie)) return value_undefined();

    char number[kNumberTextMax];
    number_format_int(TargetNumber(d.args[1]), number);
    // For handle 7, event "tick" and function "onTick" this defines f7_tick, whose body passes
    // 'onTick' and its arguments to _call.
    std::string handler_name = std::string("f") + number + "_" + event;
    std::string source = "function " + handler_name + "() { return _call('" + function + "', arguments);}";
    interp_eval_source_n(d.interp, source.data(), source.size());

    ScriptValue handler = vm_global(d.vm, handler_name.c_str());
    // If evaluating the source left no function under that name, the target's property is not
    // touched.
    if (handler.tag == TagFunction) {
        roots.add(&handler);
        HostProperty(d.vm, target, event, 1, &handler);
    }
    return value_undefined();
}

ScriptValue CallGlobal(DispatchContext& d, const std::string& name)
{
    // The request's vector already has the layout the engine expects, and the cell count passed
    // includes the count cell.
    if (!vm_call_global(d.vm, name.c_str(), nullptr, Cells(d.args), d.args.data())) return value_undefined();
    return d.vm->result;
}

// Built-in names match in any letter case and come first, so a global script function with such a
// name cannot be reached from here.
ScriptValue Dispatch(DispatchContext& d, const std::string& name)
{
    if (ascii_equal_ignoring_case(name, "zelph_new")) return ZelphNew(d);
    if (ascii_equal_ignoring_case(name, "zelph_delete")) return ZelphDelete(d);
    if (ascii_equal_ignoring_case(name, "zelph_call")) return ZelphCall(d, false);
    if (ascii_equal_ignoring_case(name, "zelph_call2")) return ZelphCall(d, true);
    if (ascii_equal_ignoring_case(name, "zelph_getprop")) return ZelphGetProperty(d);
    if (ascii_equal_ignoring_case(name, "zelph_setprop")) return ZelphSetProperty(d);
    if (ascii_equal_ignoring_case(name, "zelph_run") || ascii_equal_ignoring_case(name, "zelph_eval") ||
        ascii_equal_ignoring_case(name, "exec"))
        return RunCommand(d, name);
    if (ascii_equal_ignoring_case(name, "zelph_seh")) return ZelphSetEventHandler(d);
    return CallGlobal(d, name);
}

// One memory block holds the sender and the name, so a single free releases both.
struct MovieFunctionData {
    MovieRequestSender send;
    char name[1];  // NUL-terminated, allocated to its length
};

// Runs when a script calls a function made by DefineMovieFunction; sender and name come from the
// class, not from an instance.
void MovieFunction_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    const MovieFunctionData* data = static_cast<const MovieFunctionData*>(cls->class_data);
    CallMovieFunction(vm, data->send, data->name, args, result);
}

}  // namespace

std::optional<std::u16string> HandleExternalRequest(ScriptInterp* interp, const std::u16string& request,
                                                    const ExternalCallHost& host)
{
    ScriptVM* vm = interp->vm;
    std::u16string reply;
    int written = vm_host_entry(vm, false, true, [&] {
        TemporaryRoots roots(vm);
        ExternalRequest parsed;
        ParseExternalXml(vm, request, parsed, roots);
        ScriptValue answer = value_undefined();
        // Rooted while still undefined, so the value is covered from the moment Dispatch returns
        // it until it has been written.
        roots.add(&answer);
        // A request lacking a name or arguments is still answered, with undefined.
        if (parsed.has_name && parsed.has_arguments) {
            DispatchContext d{interp, vm, host, parsed.args};
            answer = Dispatch(d, parsed.name);
        }
        WriteXmlValue(vm, reply, answer);
        return 1;
    });
    // The body answers 1 only after the whole reply is written; on zero the partial text is
    // dropped and the caller gets no reply.
    if (!written) return std::nullopt;
    return reply;
}

// Sends an invoke request with the arguments as XML and parses the reply. The output is set to
// undefined first, so a missing sender, a failed send or a reply without a value leaves it that
// way.
void CallMovieFunction(ScriptVM* vm, MovieRequestSender send, const char* name, ScriptValue* args, ScriptValue* out)
{
    *out = value_undefined();
    if (!send) return;
    std::u16string request;
    AppendAscii(request, "<invoke name=\"");
    // The first call, without a buffer, only returns the length; the second fills the string. An
    // empty name skips the second.
    size_t n = ansi_to_utf16(name, std::strlen(name), nullptr, 0);
    std::u16string wide(n, u'\0');
    if (n) ansi_to_utf16(name, std::strlen(name), &wide[0], n);
    // Escaped because the name stands inside a quoted attribute, which a quote in it would
    // otherwise end.
    AppendEscapedXml(request, wide.data(), wide.size());
    AppendAscii(request, "\" returntype=\"xml\"><arguments>");
    // Starts at 1 because cell 0 is the count.
    for (int64_t i = 1; i <= proc_arg_count(args); i++) WriteXmlValue(vm, request, args[i]);
    AppendAscii(request, "</arguments></invoke>");

    std::u16string reply;
    if (!send(request, &reply)) return;
    // These roots end with the function, so a caller that keeps the returned value has to root it
    // itself.
    TemporaryRoots roots(vm);
    ExternalRequest answer;
    ParseExternalXml(vm, reply, answer, roots);
    if (answer.has_value) *out = answer.value;
}

bool DefineMovieFunction(ScriptVM* vm, const char* name, MovieRequestSender send)
{
    if (!name || !*name) return false;
    // The structure already has room for one character, so adding the length also covers the NUL:
    // "tick" needs five bytes, one from the structure and four extra.
    size_t length = std::strlen(name);
    // Owned here until the class takes it: class_define may raise.
    std::unique_ptr<MovieFunctionData, decltype(&vm_free)> data(
        static_cast<MovieFunctionData*>(vm_malloc(vm, sizeof(MovieFunctionData) + length)), vm_free);
    data->send = send;
    std::memcpy(data->name, name, length + 1);
    ClassDescriptor* cls = class_define(vm);
    cls->class_data = data.release();
    // From here on the class frees the block, with the counterpart of the vm_malloc that made it.
    cls->free_class_data = vm_free;
    cls->call = MovieFunction_call;
    ScriptValue function;
    class_bind(vm, &function, cls, nullptr);
    // Replaces whatever the global of that name held before.
    vm_global(vm, name) = function;
    return true;
}
