/*
 * Gives scripts the FlashPlayer object: its methods, control properties and bound movie variables.
 * Registration turns names into atoms, and the method and property callbacks find an atom's
 * position in those arrays to choose what to do. Methods that are a single control call run from a
 * table; the others read or write groups of movie variables or build result objects. The control
 * is reached through the shared host, while the bindings belong to the class data. A control call
 * can run script code, so values to be sent are gathered before the first write.
 */
#include "objects/desktop/flashplayer/flash_player_class.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/object.h"
#include "engine/vm/string.h"
#include "objects/desktop/flashplayer/flash_bindings.h"
#include "objects/desktop/flashplayer/flash_player_host.h"
#include "objects/desktop/flashplayer/movie_values.h"
#include "objects/desktop/host_text.h"
#include "player/file_system.h"
#include "player/movie_files.h"

namespace {

constexpr const char* kWindowCell = "$_TARVEK_FLASHPLAYER_WINDOW_";
// Limits the element-by-element read in get_movie_array; a longer array is read as comma-separated
// text instead.
constexpr uint32_t kLargestMovieArray = 5000;

// Both service pointers may be null, and the code that uses them tests for that first.
const FlashWindowServices* g_window_services = nullptr;
const FlashMovieClipServices* g_movie_clip_services = nullptr;

// The order must match kMethodNames, because a position found among the atoms is cast straight to
// Method. kMethodCount stays last, as it sizes the arrays.
enum Method {
    BindData, UnbindData, UnbindAll, UpdateData, GetArray, PutArray, GetObject, PutObject,
    SetZoomRect, Zoom, Pan, Play, Stop, Back, Forward, Rewind, StopPlay, GotoFrame, CurrentFrame,
    IsPlaying, PercentLoaded, FrameLoaded, FlashVersion, LoadMovie, SetVariable, GetVariable,
    TargetGotoFrame, TargetGotoLabel, TargetCurrentFrame, TargetCurrentLabel, TargetPlay, TargetStopPlay,
    TargetGetProperty, TargetSetProperty, TargetCallFrame, TargetCallLabel, TargetGetPropertyNum,
    TargetSetPropertyNum, MovieToWindowMethod, GetMovieInfo, ToString, kMethodCount
};
const char* const kMethodNames[kMethodCount] = {
    "bindData", "unbindData", "unbindAll", "updateData", "getArray", "putArray", "getObject", "putObject",
    "setZoomRect", "zoom", "pan", "play", "stop", "back", "forward", "rewind", "stopPlay", "gotoFrame",
    "currentFrame", "isPlaying", "percentLoaded", "frameLoaded", "flashVersion", "loadMovie", "setVariable",
    "getVariable", "targetGotoFrame", "targetGotoLabel", "targetCurrentFrame", "targetCurrentLabel",
    "targetPlay", "targetStopPlay", "targetGetProperty", "targetSetProperty", "targetCallFrame",
    "targetCallLabel", "targetGetPropertyNum", "targetSetPropertyNum", "movieToWindow", "getMovieInfo",
    "toString"};

// The control properties: each reads and writes one pair of operations.
enum class Kind { Integer, Boolean, Text };
// The kind decides which field of the answer a read uses and which script types a write accepts.
struct ControlProperty {
    const char* name;
    Kind kind;
    FlashOp get, set;  // set == get: read-only
};
// A row's position is also its index in FlashPlayerData::control_properties, which registration
// fills from this table.
const ControlProperty kControlProperties[] = {
    {"totalFrames", Kind::Integer, FlashOp::GetTotalFrames, FlashOp::GetTotalFrames},
    {"playing", Kind::Boolean, FlashOp::GetPlaying, FlashOp::SetPlaying},
    {"quality", Kind::Integer, FlashOp::GetQuality, FlashOp::SetQuality},
    {"scaleMode", Kind::Integer, FlashOp::GetScaleMode, FlashOp::SetScaleMode},
    {"alignMode", Kind::Integer, FlashOp::GetAlignMode, FlashOp::SetAlignMode},
    {"backgroundColor", Kind::Integer, FlashOp::GetBackgroundColor, FlashOp::SetBackgroundColor},
    {"loop", Kind::Boolean, FlashOp::GetLoop, FlashOp::SetLoop},
    {"movie", Kind::Text, FlashOp::GetMovie, FlashOp::SetMovie},
    {"frameNum", Kind::Integer, FlashOp::GetFrameNum, FlashOp::SetFrameNum},
    {"wmode", Kind::Text, FlashOp::GetWMode, FlashOp::SetWMode},
    {"salign", Kind::Text, FlashOp::GetSAlign, FlashOp::SetSAlign},
    {"base", Kind::Text, FlashOp::GetBase, FlashOp::SetBase},
    {"scale", Kind::Text, FlashOp::GetScale, FlashOp::SetScale},
    {"bgColor", Kind::Text, FlashOp::GetBGColor, FlashOp::SetBGColor},
    {"quality2", Kind::Text, FlashOp::GetQuality2, FlashOp::SetQuality2},
    {"SWRemote", Kind::Text, FlashOp::GetSWRemote, FlashOp::SetSWRemote},
    {"flashVars", Kind::Text, FlashOp::GetFlashVars, FlashOp::SetFlashVars},
    {"menu", Kind::Boolean, FlashOp::GetMenu, FlashOp::SetMenu},
    {"deviceFont", Kind::Boolean, FlashOp::GetDeviceFont, FlashOp::SetDeviceFont},
    {"embedMovie", Kind::Boolean, FlashOp::GetEmbedMovie, FlashOp::SetEmbedMovie},
};
constexpr int kControlPropertyCount = int(sizeof kControlProperties / sizeof kControlProperties[0]);
enum ShellProperty { WindowProperty, OnContextMenu, ShowPrintDlg, kShellPropertyCount };
const char* const kShellPropertyNames[kShellPropertyCount] = {"window", "onContextMenu", "showPrintDlg"};

// The atom arrays run parallel to the name tables above. The class descriptor owns this object and
// releases it through FlashPlayer_FreeData.
struct FlashPlayerData {
    uint32_t methods[kMethodCount];
    uint32_t control_properties[kControlPropertyCount];
    uint32_t shell_properties[kShellPropertyCount];
    FlashBindings bindings;
};

FlashPlayerData* data_of(ClassDescriptor* cls) { return static_cast<FlashPlayerData*>(cls->class_data); }

int index_of(const uint32_t* atoms, int count, uint32_t atom)
{
    for (int i = 0; i < count; ++i)
        if (atoms[i] == atom) return i;
    return -1;
}

// ---- values and texts -----------------------------------------------------------

std::u16string string_form(ScriptVM* vm, const ScriptValue& value)
{
    ScriptValue text;
    value_to_string(vm, value, &text);
    return host_text_units(text);
}

void set_units(ScriptVM* vm, ScriptValue* out, const std::u16string& text) { set_text(vm, out, text); }

// Gives movie text the script type that ParseMovieValue finds in it. Plain text is returned as it
// came, and a kind not handled here becomes undefined.
ScriptValue movie_value(ScriptVM* vm, const std::u16string& text)
{
    MovieValue parsed = ParseMovieValue(text);
    switch (parsed.kind) {
    case MovieValue::Boolean: return value_bool(parsed.boolean);
    case MovieValue::Integer: return value_int(parsed.integer);
    case MovieValue::Double: return value_double(parsed.real);
    case MovieValue::Text: {
        ScriptValue out;
        set_units(vm, &out, text);
        return out;
    }
    default: return value_undefined();
    }
}

// Widens char by char, which is right for ASCII only; it is used here for the digits of array
// indexes.
std::u16string ascii_units(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// ---- control calls -----------------------------------------------------------------

bool invoke(FlashOp op, const FlashArgs& args, FlashAnswer* answer)
{
    return FlashPlayer_Host()->Invoke(op, args, answer);
}

// False covers both a failed call and an answer without text, and *text is then left as it was.
bool get_variable(const std::u16string& name, std::u16string* text)
{
    FlashArgs args;
    args.text[0] = name;
    FlashAnswer answer;
    if (!invoke(FlashOp::GetVariable, args, &answer) || !answer.has_text) return false;
    *text = std::move(answer.text);
    return true;
}

bool set_variable(const std::u16string& name, const std::u16string& value)
{
    FlashArgs args;
    args.text[0] = name;
    args.text[1] = value;
    FlashAnswer answer;
    return invoke(FlashOp::SetVariable, args, &answer);
}

// ---- data binding -----------------------------------------------------------------

// Every call into the control may run script code (the control's events),
// which may bind or unbind: the names are taken first, and each cell is
// looked up again after its read.
void pull_bound_variables(ScriptVM* vm, FlashBindings& bindings)
{
    std::vector<std::u16string> names;
    bindings.ForEach([&](FlashBindings::Binding& binding) { names.push_back(binding.name); });
    for (const std::u16string& name : names) {
        std::u16string text;
        // A variable that cannot be read keeps the value its cell had.
        if (!get_variable(name, &text)) continue;
        ScriptValue value = movie_value(vm, text);
        // A name unbound during the read has no cell any more, and its value is dropped.
        if (ScriptValue* cell = bindings.Find(name)) *cell = value;
    }
}

// Sends the cells to the movie. Every text is made before the first write, so script code run by
// one write cannot change what the later ones send.
void push_bound_variables(ScriptVM* vm, FlashBindings& bindings)
{
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    std::vector<std::u16string> names;
    bindings.ForEach([&](FlashBindings::Binding& binding) { names.push_back(binding.name); });
    for (const std::u16string& name : names)
        if (ScriptValue* cell = bindings.Find(name)) pairs.emplace_back(name, string_form(vm, *cell));
    for (const auto& pair : pairs) set_variable(pair.first, pair.second);
}

void get_movie_array(ScriptVM* vm, const std::u16string& name, ScriptValue* result)
{
    std::u16string text;
    if (get_variable(name + u".length", &text)) {
        int32_t n = MovieTextToInt(text);
        // A negative length gives an empty array and does not fall through to the comma form.
        if (n < 0) n = 0;
        if (uint32_t(n) <= kLargestMovieArray) {
            TemporaryRoots roots(vm);
            array_new(result, vm, 0);
            // The array is rooted as soon as it exists, since making the element values allocates
            // and a collection could otherwise free it.
            roots.add(result);
            ScriptValue value = value_undefined();
            roots.add(&value);
            for (int32_t i = 0; i < n; ++i) {
                std::u16string element;
                // An unreadable element leaves a hole, and the later ones keep their own indexes.
                if (!get_variable(name + u"." + ascii_units(std::to_string(i)), &element)) continue;
                value = movie_value(vm, element);
                if (value.tag != TagUndefined) array_add_element(vm, *result, value, uint64_t(i));
            }
            // Set outright so that holes at the end count: with length 3 and only element 0
            // readable, the array still has length 3.
            result->u.a->length = uint64_t(n);
            return;
        }
    }
    // Reached when name.length cannot be read and also when it is above the limit.
    if (!get_variable(name, &text)) return;
    std::vector<std::u16string> pieces = SplitAtCommas(text);
    TemporaryRoots roots(vm);
    array_new(result, vm, 0);
    roots.add(result);
    ScriptValue piece = value_undefined();
    roots.add(&piece);
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Pieces stay strings here, while the elements of the other form are typed by movie_value.
        set_units(vm, &piece, pieces[i]);
        array_add_element(vm, *result, piece, i);
    }
    result->u.a->length = pieces.size();
}

// Writes each element to its own movie variable, so element 2 of "list" goes to "list.2". The
// variable name.length is not written.
void put_array(ScriptVM* vm, const std::u16string& name, const ScriptValue& array)
{
    // A huge sparse length walks only the elements present.
    std::vector<std::pair<uint64_t, std::u16string>> texts;
    array_visit_range(vm, array, 0, array.u.a->length, true, [&](uint64_t i, ScriptValue* element) {
        // The copy is rooted so that the value lives through its conversion without relying on the
        // array slot.
        ScriptValue copy = element ? *element : value_undefined();
        TemporaryRoots roots(vm);
        roots.add(&copy);
        // A null element stands for a missing one and is sent as the text "undefined".
        std::u16string text = element ? string_form(vm, copy) : std::u16string(u"undefined");
        with_native_memory(vm, [&] { texts.emplace_back(i, std::move(text)); });
    });
    for (const auto& [index, text] : texts) set_variable(name + u"." + ascii_units(std::to_string(index)), text);
}

// The first argument names the movie object; the rest are property names or arrays of them. An
// argument of another type ends the call before the result object is made, so the script gets
// undefined.
void get_object(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    int64_t count = proc_arg_count(args);
    if (count < 1 || args[1].tag != TagString) return;
    std::vector<std::u16string> properties;
    for (int64_t k = 2; k <= count; ++k) {
        if (args[k].tag == TagString) {
            properties.push_back(host_text_units(args[k]));
        } else if (args[k].tag == TagArray) {
            array_visit_range(vm, args[k], 0, args[k].u.a->length, false, [&](uint64_t, ScriptValue* element) {
                // Inside an array, by contrast, an element that is not a string is just passed
                // over.
                if (element->tag == TagString) properties.push_back(host_text_units(*element));
            });
        } else {
            return;
        }
    }
    std::u16string name = host_text_units(args[1]);
    TemporaryRoots roots(vm);
    *result = value_object(object_new(vm));
    roots.add(result);
    ScriptValue key = value_undefined(), value = value_undefined();
    roots.add(&key);
    roots.add(&value);
    for (const std::u16string& property : properties) {
        std::u16string text;
        // A property the movie does not have is left out of the object and not set to undefined.
        if (!get_variable(name + u"." + property, &text)) continue;
        set_units(vm, &key, property);
        // The value is stored as the movie's text, without the typing that getArray and updateData
        // apply.
        set_units(vm, &value, text);
        object_put_by_key(vm, result->u.o, key, value);
    }
}

// Writes an object's own named slots as name.property. Values of types outside the list below,
// such as nested objects and undefined, are left out.
void put_object(ScriptVM* vm, const std::u16string& name, ScriptObject* object)
{
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    for (uint32_t s = 0; s < object->slot_count; ++s) {
        uint32_t atom = object_slot_atoms(object)[s];
        // Neither kind of slot has a name to send.
        if (atom == kSlotFreed || atom == kSlotUnnamed) continue;
        const ScriptValue& value = object->values[s];
        switch (value.tag) {
        case TagBoolean: case TagInteger: case TagString: case TagDouble: case TagArray: break;
        // This continue moves on to the next slot, while the break above only leaves the switch.
        default: continue;
        }
        pairs.emplace_back(name + u"." + FlashPlayer_AtomUnits(vm, atom), string_form(vm, value));
    }
    // The writes wait until the slots have been read, because script code run by the control could
    // change the object meanwhile.
    for (const auto& pair : pairs) set_variable(pair.first, pair.second);
}

// ---- shell values ------------------------------------------------------------------

// The Window value of the main Flash window, kept in its global cell.
bool flash_window_value(ScriptVM* vm, ScriptValue* out)
{
    // False means there is no window to show or no services to wrap it; *out is then unchanged.
    uintptr_t hwnd = FlashPlayer_Host()->FlashWindow();
    if (!hwnd || !g_window_services) return false;
    ScriptValue kept = vm_global(vm, kWindowCell);
    // The kept value is reused while it stands for the same window, so repeated reads give scripts
    // the same value. A different handle, or nothing kept yet, leads to a new wrapper that
    // replaces it.
    if (g_window_services->handle_of(kept) != hwnd) {
        g_window_services->wrap(vm, hwnd, &kept);
        vm_global(vm, kWindowCell) = kept;
    }
    *out = kept;
    return true;
}

// Answers null when the file is missing or not a movie. Otherwise the result is an object with a
// nested frameSize.
void movie_info(ScriptVM* vm, const ScriptValue& path_value, ScriptValue* result)
{
    std::string path = host_text_to_ansi(vm, path_value);
    if (!FileExists(path) || !IsMovieFile(path)) {
        *result = value_null();
        return;
    }
    MovieInfo info;
    ReadMovieInfo(path, info);
    TemporaryRoots roots(vm);
    ScriptObject* object = object_new(vm);
    *result = value_object(object);
    roots.add(result);
    ScriptObject* frame = object_new(vm);
    // The frame object is attached to the rooted result before its own properties are added, so it
    // needs no root of its own.
    object_put_property(vm, object, atom_intern(vm, "frameSize"), value_object(frame));
    object_put_property(vm, frame, atom_intern(vm, "xMin"), value_int(info.left));
    object_put_property(vm, frame, atom_intern(vm, "xMax"), value_int(info.right));
    object_put_property(vm, frame, atom_intern(vm, "yMin"), value_int(info.top));
    object_put_property(vm, frame, atom_intern(vm, "yMax"), value_int(info.bottom));
    object_put_property(vm, object, atom_intern(vm, "rate"), value_int(info.frameRate));
    object_put_property(vm, object, atom_intern(vm, "frameCount"), value_int(info.frameCount));
    object_put_property(vm, object, atom_intern(vm, "version"), value_int(info.version));
    object_put_property(vm, object, atom_intern(vm, "size"), value_int(info.fileLength));
}

void movie_to_window(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    // With fewer than four arguments the result stays undefined.
    if (proc_arg_count(args) < 4) return;
    double edges[4];
    for (int k = 0; k < 4; ++k) {
        const ScriptValue& value = args[k + 1];
        // Integers and doubles are both taken here; a value of another type counts as 0 and does
        // not end the call.
        edges[k] = value.tag == TagInteger ? double(value.u.i) : value.tag == TagDouble ? value.u.d : 0;
    }
    FlashPlayerHost* host = FlashPlayer_Host();
    int stage_width = 0, stage_height = 0, client_width = 0, client_height = 0;
    host->GetStageSize(&stage_width, &stage_height);
    host->GetClientSize(&client_width, &client_height);
    FlashAnswer mode;
    // The mapping depends on the scale mode, so it is asked for at every call, like the two sizes.
    invoke(FlashOp::GetScaleMode, FlashArgs(), &mode);
    MovieWindowRect rect;
    if (!MovieToWindow(edges[0], edges[1], edges[2], edges[3], stage_width, stage_height, client_width,
                       client_height, mode.number, &rect))
        return;
    TemporaryRoots roots(vm);
    ScriptObject* object = object_new(vm);
    *result = value_object(object);
    roots.add(result);
    object_put_property(vm, object, atom_intern(vm, "left"), value_int(rect.left));
    object_put_property(vm, object, atom_intern(vm, "right"), value_int(rect.right));
    object_put_property(vm, object, atom_intern(vm, "top"), value_int(rect.top));
    object_put_property(vm, object, atom_intern(vm, "bottom"), value_int(rect.bottom));
}

// ---- the methods -------------------------------------------------------------------

bool is(const ScriptValue* args, int64_t k, int32_t tag) { return k <= proc_arg_count(args) && args[k].tag == tag; }

// Reads the arguments a method's signature names: 'i' an integer, 's' a
// string, 'd' a double; false when one is missing or of another type.
bool read_args(ScriptValue* args, const char* signature, FlashArgs* out)
{
    // Strings and integers are counted apart. For "sis" the first string goes to text[0], the
    // integer to number[0] and the second string to text[1]. There is one slot for a double, so a
    // signature can hold one 'd'.
    int texts = 0, numbers = 0;
    for (int k = 1; signature[k - 1]; ++k) {
        switch (signature[k - 1]) {
        case 'i':
            // Types must match exactly: a double is refused where an integer is wanted, and an
            // integer where a double is.
            if (!is(args, k, TagInteger)) return false;
            out->number[numbers++] = int32_t(args[k].u.i);
            break;
        case 's':
            if (!is(args, k, TagString)) return false;
            out->text[texts++] = host_text_units(args[k]);
            break;
        case 'd':
            if (!is(args, k, TagDouble)) return false;
            out->real = args[k].u.d;
            break;
        }
    }
    return true;
}

// Says how a control answer becomes a script value and what a failed call looks like: false for
// Success and Flag, -1 or 0 for the number kinds, and undefined for Text and Real.
enum class Answer { Success, NumberOrMinusOne, NumberOrZero, Flag, Text, Real };

// A method that is one control call: its arguments and what it answers.
struct ControlMethod {
    Method method;
    FlashOp op;
    // Letters as read_args takes them. An empty signature needs no arguments and ignores those
    // given.
    const char* signature;
    Answer answer;
};
// Rows are found by their method field, so their order is free. A method without a row is handled
// by the switch in FlashPlayer_Method.
const ControlMethod kControlMethods[] = {
    {SetZoomRect, FlashOp::SetZoomRect, "iiii", Answer::Success},
    {Zoom, FlashOp::Zoom, "i", Answer::Success},
    {Pan, FlashOp::Pan, "iii", Answer::Success},
    {Play, FlashOp::Play, "", Answer::Success},
    {Stop, FlashOp::Stop, "", Answer::Success},
    {Back, FlashOp::Back, "", Answer::Success},
    {Forward, FlashOp::Forward, "", Answer::Success},
    {Rewind, FlashOp::Rewind, "", Answer::Success},
    {StopPlay, FlashOp::StopPlay, "", Answer::Success},
    {GotoFrame, FlashOp::GotoFrame, "i", Answer::Success},
    {CurrentFrame, FlashOp::CurrentFrame, "", Answer::NumberOrMinusOne},
    {IsPlaying, FlashOp::IsPlaying, "", Answer::Flag},
    {PercentLoaded, FlashOp::PercentLoaded, "", Answer::NumberOrMinusOne},
    {FrameLoaded, FlashOp::FrameLoaded, "i", Answer::Flag},
    {FlashVersion, FlashOp::FlashVersion, "", Answer::NumberOrZero},
    {LoadMovie, FlashOp::LoadMovie, "is", Answer::Success},
    {SetVariable, FlashOp::SetVariable, "ss", Answer::Success},
    {GetVariable, FlashOp::GetVariable, "s", Answer::Text},
    {TargetGotoFrame, FlashOp::TGotoFrame, "si", Answer::Success},
    {TargetGotoLabel, FlashOp::TGotoLabel, "ss", Answer::Success},
    {TargetCurrentFrame, FlashOp::TCurrentFrame, "s", Answer::NumberOrMinusOne},
    {TargetCurrentLabel, FlashOp::TCurrentLabel, "s", Answer::Text},
    {TargetPlay, FlashOp::TPlay, "s", Answer::Success},
    {TargetStopPlay, FlashOp::TStopPlay, "s", Answer::Success},
    {TargetGetProperty, FlashOp::TGetProperty, "si", Answer::Text},
    {TargetSetProperty, FlashOp::TSetProperty, "sis", Answer::Success},
    {TargetCallFrame, FlashOp::TCallFrame, "si", Answer::Success},
    {TargetCallLabel, FlashOp::TCallLabel, "ss", Answer::Success},
    {TargetGetPropertyNum, FlashOp::TGetPropertyNum, "si", Answer::Real},
    {TargetSetPropertyNum, FlashOp::TSetPropertyNum, "sid", Answer::Success},
};

// Wrong or missing arguments return before the control is called and leave the result undefined.
void control_method(ScriptVM* vm, const ControlMethod& method, ScriptValue* args, ScriptValue* result)
{
    FlashArgs call;
    if (!read_args(args, method.signature, &call)) return;
    FlashAnswer answer;
    bool done = invoke(method.op, call, &answer);
    switch (method.answer) {
    case Answer::Success: *result = value_bool(done); break;
    case Answer::NumberOrMinusOne: *result = value_int(done ? answer.number : -1); break;
    case Answer::NumberOrZero: *result = value_int(done ? answer.number : 0); break;
    // A failed call and an answer of zero both read as false.
    case Answer::Flag: *result = value_bool(done && answer.number != 0); break;
    case Answer::Text:
        if (done && answer.has_text) set_units(vm, result, answer.text);
        break;
    case Answer::Real:
        if (done) *result = value_double(answer.real);
        break;
    }
}

// Handles the methods that work on the bindings or on groups of variables. Binding, unbinding and
// updating leave the result undefined, so a script is not told that a name was bound already.
void binding_method(ScriptVM* vm, FlashBindings& bindings, Method method, ScriptValue* args, ScriptValue* result)
{
    int64_t count = proc_arg_count(args);
    switch (method) {
    case BindData:
    case UnbindData:
        for (int64_t k = 1; k <= count; ++k) {
            // An argument that is not a string is skipped, and the ones after it still count.
            if (args[k].tag != TagString) continue;
            std::u16string name = host_text_units(args[k]);
            with_native_memory(vm, [&] { method == BindData ? bindings.Bind(name) : bindings.Unbind(name); });
        }
        break;
    case UnbindAll: bindings.Clear(); break;
    case UpdateData:
        // updateData() and updateData(true) read from the movie into the cells; updateData(false)
        // writes the cells to the movie.
        if (count < 1 || value_to_boolean(vm, args[1])) pull_bound_variables(vm, bindings);
        else push_bound_variables(vm, bindings);
        break;
    case GetArray:
        if (is(args, 1, TagString)) get_movie_array(vm, host_text_units(args[1]), result);
        break;
    case PutArray:
        if (is(args, 1, TagString) && is(args, 2, TagArray)) put_array(vm, host_text_units(args[1]), args[2]);
        break;
    case GetObject: get_object(vm, args, result); break;
    case PutObject:
        if (is(args, 1, TagString) && is(args, 2, TagObject)) put_object(vm, host_text_units(args[1]), args[2].u.o);
        break;
    default: break;
    }
}

int FlashPlayer_Method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result,
                       ScriptValue* args)
{
    FlashPlayerData* data = data_of(cls);
    int index = index_of(data->methods, kMethodCount, atom);
    // 0 reports that the atom is not a method of this class. Past this point the answer is 1, even
    // when arguments are refused.
    if (index < 0) return 0;
    *result = value_undefined();
    // Without a control every method gives undefined, toString included.
    if (!FlashPlayer_Host()->HasControl()) return 1;
    Method method = Method(index);
    for (const ControlMethod& control : kControlMethods) {
        if (control.method != method) continue;
        with_native_memory(vm, [&] { control_method(vm, control, args, result); });
        return 1;
    }
    with_native_memory(vm, [&] {
        switch (method) {
        case MovieToWindowMethod: movie_to_window(vm, args, result); break;
        case GetMovieInfo:
            if (is(args, 1, TagString)) movie_info(vm, args[1], result);
            break;
        case ToString: string_from_cstr(vm, result, "[object FlashPlayer]"); break;
        default: binding_method(vm, data->bindings, method, args, result); break;
        }
    });
    return 1;
}

// ---- the properties ----------------------------------------------------------------

int control_property(ScriptVM* vm, const ControlProperty& property, int set, ScriptValue* value)
{
    FlashArgs args;
    FlashAnswer answer;
    if (!set) {
        bool done = invoke(property.get, args, &answer);
        switch (property.kind) {
        // When the call fails totalFrames reads as -1, and the other integer properties as 0.
        case Kind::Integer:
            *value = value_int(done ? answer.number : (property.get == FlashOp::GetTotalFrames ? -1 : 0));
            break;
        case Kind::Boolean: *value = value_bool(done && answer.number != 0); break;
        case Kind::Text:
            if (done && answer.has_text) set_units(vm, value, answer.text);
            else *value = value_undefined();
            break;
        }
        return 1;
    }
    if (property.set == property.get) return 1;  // read-only: the write is dropped
    switch (property.kind) {
    case Kind::Integer:
        // A value of the wrong type is dropped, yet the write still counts as handled.
        if (value->tag != TagInteger) return 1;
        args.number[0] = int32_t(value->u.i);
        break;
    case Kind::Boolean:
        // A boolean property also takes an integer, and a nonzero one becomes 1.
        if (value->tag == TagBoolean) args.number[0] = value->u.b ? 1 : 0;
        else if (value->tag == TagInteger) args.number[0] = value->u.i != 0;
        else return 1;
        break;
    case Kind::Text:
        if (value->tag != TagString) return 1;
        args.text[0] = host_text_units(*value);
        break;
    }
    // The outcome is not passed on, so a write the control refuses looks like any other to the
    // script.
    invoke(property.set, args, &answer);
    return 1;
}

int shell_property(ScriptVM* vm, ShellProperty property, int set, ScriptValue* value)
{
    FlashPlayerHost* host = FlashPlayer_Host();
    switch (property) {
    case WindowProperty:
        if (set) return 1;
        if (!flash_window_value(vm, value)) *value = value_null();
        return 1;
    case OnContextMenu: {
        // The handler can be set but not read; a read is reported as unhandled.
        if (!set) return 0;
        ScriptValue window;
        // Success here also means that g_window_services is set, which the call below relies on.
        if (flash_window_value(vm, &window)) {
            TemporaryRoots roots(vm);
            roots.add(&window);
            g_window_services->set_right_click_handler(vm, window, *value);
        }
        return 1;
    }
    // The script's flag is the opposite of the host's: showPrintDlg = true, or a nonzero integer,
    // turns silent printing off.
    case ShowPrintDlg:
        if (!set) {
            *value = value_bool(!host->GetSilentPrint());
        } else if (value->tag == TagBoolean || value->tag == TagInteger) {
            host->SetSilentPrint(value->tag == TagBoolean ? !value->u.b : value->u.i == 0);
        }
        return 1;
    default: return 0;
    }
}

// An exact binding comes before a prefix: with both "clip" and "clip.x" bound, reading clip gives
// its cell.
int bound_property(ScriptVM* vm, FlashBindings& bindings, uint32_t atom, int set, ScriptValue* value)
{
    std::u16string name = FlashPlayer_AtomUnits(vm, atom);
    if (ScriptValue* cell = bindings.Find(name)) {
        // A write changes the cell alone; the movie receives it at the next updateData(false).
        if (set) *cell = *value;
        else *value = *cell;
        return 1;
    }
    if (set) return 1;  // accepted and dropped
    // With only "clip.x" bound, reading clip gives a movie clip value made for the path "clip".
    if (g_movie_clip_services && bindings.IsPathPrefix(name)) {
        g_movie_clip_services->make(vm, name.data(), name.size(), value);
        return 1;
    }
    return 0;
}

int FlashPlayer_Property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    // Without a control no property is handled, bound names included, whereas the methods are
    // still claimed.
    if (!FlashPlayer_Host()->HasControl()) return 0;
    FlashPlayerData* data = data_of(cls);
    int handled = 0;
    with_native_memory(vm, [&] {
        // Control properties come first, then shell properties, methods and bound names, so a
        // movie variable bound as "movie" cannot be reached as a property.
        int index = index_of(data->control_properties, kControlPropertyCount, atom);
        if (index >= 0) {
            handled = control_property(vm, kControlProperties[index], set, value);
            return;
        }
        index = index_of(data->shell_properties, kShellPropertyCount, atom);
        if (index >= 0) {
            handled = shell_property(vm, ShellProperty(index), set, value);
            return;
        }
        // A method name stays unhandled here even when a variable of the same name is bound.
        if (index_of(data->methods, kMethodCount, atom) >= 0) return;
        handled = bound_property(vm, data->bindings, atom, set, value);
    });
    return handled;
}

// ---- the class ---------------------------------------------------------------------

void FlashPlayer_Call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue*)
{
    class_object_of(vm, cls, "FlashPlayer", result);
}

void FlashPlayer_New(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    class_object_of(vm, cls, "FlashPlayer", result);
}

// The cells live in native memory, so the collector learns of their values only through this
// callback; without it a bound string could be freed while still in use.
void FlashPlayer_Mark(ClassDescriptor* cls, void*) { data_of(cls)->bindings.Mark(cls->vm); }

// The cast back to the real type is needed for delete to run the destructor, which releases the
// bindings.
void FlashPlayer_FreeData(void* data) { delete static_cast<FlashPlayerData*>(data); }

}  // namespace

// Builds the class for one VM. The data is handed to the descriptor together with its free
// function before any name is interned, and the global name is bound last, when the atoms and
// callbacks are in place.
void FlashPlayer_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    FlashPlayerData* data = new (std::nothrow) FlashPlayerData;
    if (!data) vm_raise_out_of_memory(vm);
    cls->class_data = data;
    cls->free_class_data = FlashPlayer_FreeData;
    for (int i = 0; i < kMethodCount; ++i) data->methods[i] = atom_intern(vm, kMethodNames[i]);
    for (int i = 0; i < kControlPropertyCount; ++i)
        data->control_properties[i] = atom_intern(vm, kControlProperties[i].name);
    for (int i = 0; i < kShellPropertyCount; ++i) data->shell_properties[i] = atom_intern(vm, kShellPropertyNames[i]);

    cls->call = FlashPlayer_Call;
    cls->construct = FlashPlayer_New;
    cls->method = FlashPlayer_Method;
    cls->property = FlashPlayer_Property;
    cls->mark = FlashPlayer_Mark;
    class_bind_global(vm, cls, "FlashPlayer");
}

// ASCII names are widened directly. At the first byte above 0x7F the units gathered so far are
// dropped and the whole name is converted, since in a multi-byte code page a byte cannot be read
// alone.
std::u16string FlashPlayer_AtomUnits(ScriptVM* vm, uint32_t atom)
{
    const char* name = atom_name(vm, atom);
    std::u16string units;
    for (const char* p = name; *p; ++p) {
        if ((unsigned char)*p > 0x7F) {  // beyond ASCII: the ANSI code page decides
            ScriptValue wide;
            host_text_from_ansi(vm, &wide, name);
            return host_text_units(wide);
        }
        units.push_back(char16_t(*p));
    }
    return units;
}

FlashBindings* FlashPlayer_Bindings(ScriptVM* vm)
{
    ClassDescriptor* cls = class_registered(vm, "FlashPlayer");
    // Comparing the method callback shows that the registered class is this one before its class
    // data is cast; otherwise the answer is null.
    return cls && cls->method == FlashPlayer_Method ? &data_of(cls)->bindings : nullptr;
}

// The pointer is kept, not the structure's contents, so the services must outlive their use. Null
// turns the window features off.
void FlashPlayer_SetWindowServices(const FlashWindowServices* services) { g_window_services = services; }
void FlashPlayer_SetMovieClipServices(const FlashMovieClipServices* services) { g_movie_clip_services = services; }
