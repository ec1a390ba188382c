// The MCI class binding: members map onto MciDeviceData and the commands of
// mci_device_win32. No member raises a script error; failures show through
// `error` and `errorMsg`.
#include "objects/media/mci/mci_class.h"

#include <memory>
#include <new>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "engine/vm/gc.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/window/window_object.h"
#include "objects/media/mci/mci_device_win32.h"

namespace {

// The order carries meaning. Values index kMemberNames and the interned atoms, the entries before
// M_SEND_CMD_STRING are properties and those from it on are methods, and M_COUNT is also the slot
// of the alias counter. A new property must go before M_SEND_CMD_STRING, or MCI_property will turn
// it down.
enum MciMember {
    M_CAN_EJECT, M_CAN_PLAY, M_CAN_RECORD, M_CAN_STEP, M_COMMAND, M_DEVICE_ID, M_DEVICE_TYPE, M_ERROR, M_ERROR_MSG,
    M_FILE_NAME, M_FRAMES, M_FROM, M_LENGTH, M_NOTIFY, M_ALIAS, M_PLAYER_WINDOW, M_MODE, M_POSITION, M_SHARABLE,
    M_CHANNEL, M_START, M_RECORD_MODE, M_TIME_FORMAT, M_TO, M_TRACK, M_TRACK_LENGTH, M_TRACK_POSITION, M_TRACKS,
    M_WAIT, M_LEFT, M_TOP, M_WIDTH, M_HEIGHT, M_ON_NOTIFY, M_SEND_CMD_STRING, M_GET_DEVICES, M_HMS_HOUR,
    M_HMS_MINUTE, M_HMS_SECOND, M_MAKE_HMS, M_MAKE_MSF, M_MAKE_TMSF, M_MSF_FRAME, M_MSF_SECOND, M_MSF_MINUTE,
    M_TMSF_TRACK, M_TMSF_FRAME, M_TMSF_SECOND, M_TMSF_MINUTE,
    M_COUNT
};

// Must stay in step with MciMember, position by position: a name out of place would silently route
// a script's access to a different member, and a missing one would leave a null pointer at the
// end.
const char* const kMemberNames[M_COUNT] = {
    "canEject", "canPlay", "canRecord", "canStep", "command", "deviceID", "deviceType", "error", "errorMsg",
    "fileName", "frames", "from", "length", "notify", "alias", "playerWindow", "mode", "position", "sharable",
    "channel", "start", "recordMode", "timeFormat", "to", "track", "trackLength", "trackPosition", "tracks",
    "wait", "left", "top", "width", "height", "onNotify", "sendCmdString", "getDevices", "hmsHour",
    "hmsMinute", "hmsSecond", "makeHMS", "makeMSF", "makeTMSF", "msfFrame", "msfSecond", "msfMinute",
    "tmsfTrack", "tmsfFrame", "tmsfSecond", "tmsfMinute",
};

// The class data: the member atoms, then the counter of made aliases.
uint32_t& alias_counter(ClassDescriptor* cls) { return static_cast<uint32_t*>(cls->class_data)[M_COUNT]; }

// The object owns its record from the moment it is bound; a failing
// allocation before that frees the record, one after it leaves the record
// to the object's delete.
void new_mci_object(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* result)
{
    std::unique_ptr<MciDeviceData> made;
    with_native_memory(vm, [&] { made = std::make_unique<MciDeviceData>(); });
    class_bind(vm, result, cls, made.get());
    MciDeviceData* device = made.release();
    PlaybackWindowParam* param = nullptr;
    // The record points into the device and copies the object value, so it can only be made once
    // the object is bound. Through it the window procedure later gets from a message to the
    // script's handler.
    with_native_memory(vm, [&] { param = new PlaybackWindowParam{vm, &device->on_notify, *result}; });
    device->window = MciCreatePlaybackWindow(param);  // takes the parameter record
}

void MCI_new(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result) { new_mci_object(vm, cls, result); }

void MCI_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue*)
{
    new_mci_object(vm, cls, result);
}

// Only detaches: closing the device and destroying its window (which a
// Window value may have subclassed) wait until the collection is over.
void MCI_delete(ClassDescriptor*, void* instance)
{
    auto* device = static_cast<MciDeviceData*>(instance);
    if (!device) return;
    // Must come before the delete: it copies the device id and window out of the record and clears
    // the window's pointer to on_notify, which lies inside the record.
    MciReleaseDeviceLater(device);
    delete device;
}

// ---- methods -------------------------------------------------------------------

bool integer_arg(const ScriptValue* args, int k, int64_t& out)
{
    // Arguments count from 1, so args[k] is the k-th one. A double is refused even when its value
    // is whole, and out keeps its old value on failure.
    if (proc_arg_count(args) < k || args[k].tag != TagInteger) return false;
    out = args[k].u.i;
    return true;
}

// Runs a raw MCI command string, apart from the object's own device. The script gets either the
// answer or the error text as the same kind of string; last_error does not change, so the error
// property says nothing about this call.
void send_command_string(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    std::string command = host_text_to_ansi(vm, proc_arg(args, 1));
    std::string answer(4096, '\0');
    MCIERROR error = mciSendStringA(command.c_str(), &answer[0], UINT(answer.size()), nullptr);
    // On success the 4096 byte buffer is cut at its first zero: an answer of "1" shrinks to length
    // 1.
    if (error) answer = MciErrorText(error, 256);
    else answer.resize(strlen(answer.c_str()));
    host_text_from_ansi(vm, result, answer);
}

void get_devices(ScriptVM* vm, ScriptValue* result)
{
    DWORD count = 0;
    MCI_SYSINFO_PARMSA quantity = {};
    // For a quantity query MCI writes a DWORD through the return pointer, not text, hence the
    // cast.
    quantity.lpstrReturn = reinterpret_cast<LPSTR>(&count);
    quantity.dwRetSize = sizeof count;
    quantity.wDeviceType = MCI_ALL_DEVICE_ID;
    if (mciSendCommandA(MCI_ALL_DEVICE_ID, MCI_SYSINFO, MCI_SYSINFO_QUANTITY, DWORD_PTR(&quantity)) != 0) count = 0;
    array_new(result, vm, uint32_t(count));
    // The root keeps the array alive while the loop makes new strings.
    TemporaryRoots roots(vm);
    roots.add(result);
    for (DWORD i = 0; i < count; ++i) {
        char name[512] = "";
        MCI_SYSINFO_PARMSA params = {};
        params.lpstrReturn = name;
        params.dwRetSize = sizeof name;
        // MCI numbers devices from 1 and the array from 0: with three devices the loop asks for 1,
        // 2 and 3 and fills 0, 1 and 2.
        params.dwNumber = i + 1;
        params.wDeviceType = MCI_ALL_DEVICE_ID;
        // A device whose name can't be read becomes an empty string, which keeps the later names
        // at their positions.
        if (mciSendCommandA(MCI_ALL_DEVICE_ID, MCI_SYSINFO, MCI_SYSINFO_NAME, DWORD_PTR(&params)) != 0) name[0] = 0;
        ScriptValue text;
        host_text_from_ansi(vm, &text, name);
        array_set_element(vm, *result, text, i);
    }
}

// The pack and unpack operations: integers in and out, undefined when an
// argument is missing or not an integer.
bool time_format_method(int member, const ScriptValue* args, ScriptValue* result)
{
    int64_t a = 0, b = 0, c = 0, d = 0;
    *result = value_undefined();
    switch (member) {
    // The make cases return true even when the arguments don't fit: the name was recognised, and
    // the result stays undefined.
    case M_MAKE_HMS:
        if (integer_arg(args, 1, a) && integer_arg(args, 2, b) && integer_arg(args, 3, c))
            *result = value_int(MciMakeHms(a, b, c));
        return true;
    case M_MAKE_MSF:
        if (integer_arg(args, 1, a) && integer_arg(args, 2, b) && integer_arg(args, 3, c))
            *result = value_int(MciMakeMsf(a, b, c));
        return true;
    case M_MAKE_TMSF:
        if (integer_arg(args, 1, a) && integer_arg(args, 2, b) && integer_arg(args, 3, c) && integer_arg(args, 4, d))
            *result = value_int(MciMakeTmsf(a, b, c, d));
        return true;
    default: break;
    }
    // The byte index counts the parts in packing order, so the same part can sit at different
    // places. Seconds are byte 1 in MSF, where minutes come first, but byte 2 in HMS and in TMSF,
    // where the track precedes the minutes.
    int byte;
    switch (member) {
    case M_HMS_HOUR:
    case M_MSF_MINUTE:
    case M_TMSF_TRACK: byte = 0; break;
    case M_HMS_MINUTE:
    case M_MSF_SECOND:
    case M_TMSF_MINUTE: byte = 1; break;
    case M_HMS_SECOND:
    case M_MSF_FRAME:
    case M_TMSF_SECOND: byte = 2; break;
    case M_TMSF_FRAME: byte = 3; break;
    default: return false;
    }
    if (integer_arg(args, 1, a)) *result = value_int(MciPackedByte(a, byte));
    return true;
}

int MCI_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result, ScriptValue* args)
{
    // toString is no entry of kMemberNames, so it is matched by its own atom before the table
    // lookup.
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object MCI]");
        return 1;
    }
    int member = class_member_index(cls, atom, M_COUNT);
    switch (member) {
    case M_SEND_CMD_STRING: with_native_memory(vm, [&] { send_command_string(vm, args, result); }); return 1;
    case M_GET_DEVICES: get_devices(vm, result); return 1;
    default: return time_format_method(member, args, result) ? 1 : 0;
    }
}

// ---- properties ----------------------------------------------------------------

void read_text(ScriptVM* vm, const std::optional<std::string>& text, ScriptValue* value)
{
    // A text never set reads as null, which a script can tell from one set to an empty string.
    if (text) host_text_from_ansi(vm, value, *text);
    else *value = value_null();
}

// Integers as they are; other writes are ignored.
template <class Field>
void write_integer(const ScriptValue& value, Field& field)
{
    if (value.tag == TagInteger) field = Field(value.u.i);
}

// Integers count as flags too: 0 clears, any other value sets. Values of other types leave the
// flag as it was.
void write_flag(const ScriptValue& value, bool& field)
{
    if (value.tag == TagInteger) field = value.u.i != 0;
    else if (value.tag == TagBoolean) field = value.u.b != 0;
}

// Placement: integers, doubles truncated.
void write_placement(const ScriptValue& value, int32_t& field)
{
    if (value.tag == TagInteger) field = int32_t(value.u.i);
    else if (value.tag == TagDouble) field = int32_t(double_to_int64(value.u.d));
}

// There are two kinds of reads: stored fields come straight from the record, while the capability
// and status members send a command to the device. Those commands replace last_error, so a script
// that wants the outcome of a command has to read error before asking for, say, length or mode.
void read_property(ScriptVM* vm, int member, MciDeviceData& device, ScriptValue* value)
{
    switch (member) {
    case M_CAN_EJECT: *value = value_bool(MciDevCapsItem(device, MCI_GETDEVCAPS_CAN_EJECT) != 0); break;
    case M_CAN_PLAY: *value = value_bool(MciDevCapsItem(device, MCI_GETDEVCAPS_CAN_PLAY) != 0); break;
    case M_CAN_RECORD: *value = value_bool(MciDevCapsItem(device, MCI_GETDEVCAPS_CAN_RECORD) != 0); break;
    case M_CAN_STEP: *value = value_bool(MciDevCapsItem(device, MCI_GETDEVCAPS_HAS_VIDEO) != 0); break;
    case M_DEVICE_ID: *value = value_int(device.device_id); break;
    case M_DEVICE_TYPE: read_text(vm, device.device_type, value); break;
    case M_FILE_NAME: read_text(vm, device.file_name, value); break;
    case M_ALIAS: read_text(vm, device.alias, value); break;
    case M_ERROR: *value = value_bool(device.last_error != 0); break;
    case M_ERROR_MSG: host_text_from_ansi(vm, value, MciErrorText(device.last_error, 128)); break;
    case M_FRAMES: *value = value_int(device.frames); break;
    case M_FROM: *value = value_int(device.from); break;
    case M_TO: *value = value_int(device.to); break;
    case M_TRACK: *value = value_int(device.track); break;
    case M_CHANNEL: *value = value_int(device.channel); break;
    case M_NOTIFY: *value = value_bool(device.notify); break;
    case M_WAIT: *value = value_bool(device.wait); break;
    case M_SHARABLE: *value = value_bool(device.sharable); break;
    case M_RECORD_MODE: *value = value_bool(device.record_mode); break;
    case M_LEFT: *value = value_int(device.left); break;
    case M_TOP: *value = value_int(device.top); break;
    case M_WIDTH: *value = value_int(device.width); break;
    case M_HEIGHT: *value = value_int(device.height); break;
    case M_LENGTH: *value = value_int(MciStatusItem(device, MCI_STATUS_LENGTH)); break;
    case M_MODE: *value = value_int(MciStatusItem(device, MCI_STATUS_MODE)); break;
    case M_POSITION: *value = value_int(MciStatusItem(device, MCI_STATUS_POSITION)); break;
    case M_TRACKS: *value = value_int(MciStatusItem(device, MCI_STATUS_NUMBER_OF_TRACKS)); break;
    case M_START: *value = value_int(MciStatusItem(device, MCI_STATUS_POSITION, MCI_STATUS_START)); break;
    // MCI_TRACK limits the query to device.track, so a script sets track before it reads this or
    // trackPosition.
    case M_TRACK_LENGTH: *value = value_int(MciStatusItem(device, MCI_STATUS_LENGTH, MCI_TRACK)); break;
    case M_TRACK_POSITION: *value = value_int(MciStatusItem(device, MCI_STATUS_POSITION, MCI_TRACK)); break;
    case M_TIME_FORMAT: *value = value_int(MciStatusItem(device, MCI_STATUS_TIME_FORMAT)); break;
    case M_PLAYER_WINDOW:
        if (device.window) Window_Wrap(vm, value, device.window);
        else *value = value_null();
        break;
    case M_ON_NOTIFY: *value = device.on_notify.Get(); break;
    default: *value = value_undefined(); break;  // command: write only
    }
}

// Most writes only store a value for a later command to pick up: from and to count when a play or
// record is sent, left and top when a video is opened. Writes to channel, timeFormat and command
// act on the device at once.
void write_property(ScriptVM* vm, ClassDescriptor* cls, int member, MciDeviceData& device, const ScriptValue& value)
{
    switch (member) {
    case M_DEVICE_TYPE: device.device_type = host_text_to_ansi(vm, value); break;
    case M_FILE_NAME: device.file_name = host_text_to_ansi(vm, value); break;
    case M_ALIAS: device.alias = host_text_to_ansi(vm, value); break;
    case M_FRAMES: write_integer(value, device.frames); break;
    case M_FROM: write_integer(value, device.from); break;
    case M_TO: write_integer(value, device.to); break;
    case M_TRACK: write_integer(value, device.track); break;
    case M_CHANNEL:
        if (value.tag == TagInteger) MciSetChannel(device, uint32_t(value.u.i));
        break;
    case M_NOTIFY: write_flag(value, device.notify); break;
    case M_WAIT: write_flag(value, device.wait); break;
    case M_SHARABLE: write_flag(value, device.sharable); break;
    case M_RECORD_MODE: write_flag(value, device.record_mode); break;
    case M_LEFT: write_placement(value, device.left); break;
    case M_TOP: write_placement(value, device.top); break;
    case M_WIDTH: write_placement(value, device.width); break;
    case M_HEIGHT: write_placement(value, device.height); break;
    case M_TIME_FORMAT:
        if (value.tag == TagInteger) MciSetTimeFormat(device, uint32_t(value.u.i));
        break;
    case M_COMMAND:
        if (value.tag == TagString) MciRunVerb(device, MciVerbOf(host_text_to_ansi(vm, value)), alias_counter(cls));
        break;
    case M_ON_NOTIFY:
        // Only a function is stored, so writing null or undefined does not remove a handler set
        // earlier.
        if (value.tag == TagFunction) device.on_notify.Set(vm, value);
        break;
    default: break;  // read-only members take the write and drop it
    }
}

int MCI_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    auto* device = static_cast<MciDeviceData*>(instance);
    if (!device) return 0;
    int member = class_member_index(cls, atom, M_COUNT);
    // Methods are turned down here, which the enum order makes a single comparison; a negative
    // index is no member at all.
    if (member < 0 || member >= M_SEND_CMD_STRING) return 0;
    with_native_memory(vm, [&] {
        if (set) write_property(vm, cls, member, *device, *value);
        else read_property(vm, member, *device, value);
    });
    return 1;
}

}  // namespace

void MCI_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, M_COUNT);
    // One more slot than there are atoms, for the alias counter. The block may move, so the
    // counter is reached through class_data only afterwards, and it must be set before the first
    // open takes a number from it.
    cls->class_data = vm_realloc(vm, cls->class_data, (M_COUNT + 1) * sizeof(uint32_t));
    alias_counter(cls) = 0;
    cls->call = MCI_call;
    cls->method = MCI_method;
    cls->property = MCI_property;
    cls->construct = MCI_new;
    cls->destroy = MCI_delete;
    MciRegisterPlaybackClass();
    // Bound last, so that the hooks and the window class are in place before a script can name the
    // class.
    class_bind_global(vm, cls, "MCI");
}
