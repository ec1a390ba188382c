// The three classes keep no instance data of their own: the mixer state is
// one block for the process. The mixer stays open while Sound objects live
// and its events run in the interpreter that opened it.
#include "objects/media/sound/sound_class.h"

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/calls.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/gc.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/script_handler.h"
#include "objects/media/sound/sound_mixer.h"

namespace {

// Gives scripts a Sound class and two control objects, playback and recording, which live under
// these global names. Making a Sound object opens the mixer if it is closed. Control properties go
// through control_property, which turns a member's position into a control index and reads or
// writes the mixer or an event handler. Change notices come the other way, from
// Sound_OnMixerControlChange through fire_sound_event to the stored handler. Sound_Register must
// run first, because events look the class up by name.
const char kPlaybackGlobal[] = "_SOund_Playback_";
const char kRecordingGlobal[] = "_SOund_Recording_";

// The values are positions in kSoundMembers, so the two must change together.
enum SoundMember { M_MIXER_NAME, M_PLAYBACK, M_RECORDING, M_SOUND_COUNT };
const char* const kSoundMembers[M_SOUND_COUNT] = {"mixerName", "playback", "recording"};

// Playback members: the twelve controls, then their events in the same order.
const int kPlaybackCount = 24;
// The order is a contract with control_property: a control's position is its offset from
// kSoundMasterMute, and its event stands twelve places later. "waveVolume" is 3 and
// "onWaveVolumeChange" is 15.
const char* const kPlaybackMembers[kPlaybackCount] = {
    "masterMute", "masterVolume", "waveMute", "waveVolume", "midiMute", "midiVolume", "CDMute", "CDVolume",
    "lineInMute", "lineInVolume", "microphoneMute", "microphoneVolume",
    "onMasterMute", "onMasterVolumeChange", "onWaveMute", "onWaveVolumeChange", "onMidiMute",
    "onMidiVolumeChange", "onCDMute", "onCDVolumeChange", "onLineInMute", "onLineInVolumeChange",
    "onMicrophoneMute", "onMicrophoneVolumeChange"};

// Recording members: controls 12 to 15, then their events.
const int kRecordingCount = 8;
// "microphoneVolume" is in the playback list as well; the different first index passed to
// control_property keeps the two controls apart.
const char* const kRecordingMembers[kRecordingCount] = {
    "microphoneSelect", "microphoneVolume", "lineInSelect", "lineInVolume",
    "onMicrophoneSelect", "onMicrophoneVolumeChange", "onLineInSelect", "onLineInVolumeChange"};

// The handler cells belong to `vm`, so the two are set together when the mixer is opened and given
// up together in clear_state.
struct SoundState {
    SoundMixer mixer;
    HandlerCells handlers{kSoundControlCount};  // of vm, while the mixer is open
    ScriptVM* vm = nullptr;
    int64_t objects = 0;
};

SoundState g_sound;
MixerSystem* g_system_override = nullptr;

// The instance data of Sound objects: it tells them from the class object,
// whose collection must not count as a Sound object's.
char g_sound_object_mark;

// The handlers are released with the interpreter they were stored under, so `vm` may be cleared
// only afterwards.
void clear_state()
{
    g_sound.mixer.close();
    g_sound.handlers.Release(g_sound.vm);
    g_sound.vm = nullptr;
    g_sound.objects = 0;
}

// Serves `new Sound()`, a plain call and the `this` of an event handler alike. The interpreter and
// its empty handler cells are set before the mixer opens. While the mixer is open, later objects
// join it and leave existing handlers alone.
void make_sound_object(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* out)
{
    if (!g_sound.mixer.is_open()) {
        g_sound.vm = vm;
        g_sound.handlers.Reset(vm);
        g_sound.mixer.open(g_system_override ? *g_system_override : SystemMixer());
    }
    class_bind(vm, out, cls, &g_sound_object_mark);
    g_sound.objects++;
}

void Sound_new(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    make_sound_object(vm, cls, result);
}

// A call without `new` makes an object too. Mind the parameters: the result comes fourth here but
// last in Sound_new.
void Sound_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue*)
{
    make_sound_object(vm, cls, result);
}

void Sound_delete(ClassDescriptor*, void* instance)
{
    // Once the mixer is closed the count has been reset, so objects collected after that must not
    // lower it.
    if (instance != &g_sound_object_mark || !g_sound.mixer.is_open()) return;
    if (--g_sound.objects <= 0) clear_state();
}

// Answers 1 with the result set for toString, and 0 with the result untouched for any other
// method.
int answer_to_string(ScriptVM* vm, uint32_t atom, ScriptValue* result, const char16_t* text)
{
    if (atom != vm->atom_to_string) return 0;
    value_static_ascii(vm, result, text);
    return 1;
}

int Sound_method(ScriptVM* vm, ClassDescriptor*, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    return answer_to_string(vm, atom, result, u"[object Sound]");
}

int Playback_method(ScriptVM* vm, ClassDescriptor*, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    return answer_to_string(vm, atom, result, u"[object Sound.playback]");
}

int Recording_method(ScriptVM* vm, ClassDescriptor*, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    return answer_to_string(vm, atom, result, u"[object Sound.recording]");
}

// Read-only: writes are taken and dropped.
int Sound_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, M_SOUND_COUNT);
    if (member < 0) return 0;
    if (set) return 1;
    switch (member) {
    case M_MIXER_NAME:
        if (g_sound.mixer.is_open()) host_text_from_ansi(vm, value, g_sound.mixer.name());
        else *value = value_undefined();
        break;
    // Looked up at each read, so all Sound objects hand out the same control object as long as the
    // global keeps it.
    case M_PLAYBACK: *value = vm_global(vm, kPlaybackGlobal); break;
    default: *value = vm_global(vm, kRecordingGlobal); break;
    }
    return 1;
}

// A volume percentage from a script number: integers as they are, doubles
// truncated, kept within 32 bits.
int32_t percent_of(ScriptVM* vm, const ScriptValue& value)
{
    ScriptValue number;
    value_to_number(vm, value, &number);
    // 49.9 becomes 49, and a result that is neither integer nor double counts as 0.
    int64_t n = number.tag == TagInteger ? number.u.i : number.tag == TagDouble ? double_to_int64(number.u.d) : 0;
    // Without this limit the final cast would wrap: 3000000000 would turn into -1294967296 instead
    // of 2147483647.
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return (int32_t)n;
}

// The value starts as undefined and is replaced only when the mixer read succeeds, so a failed
// read shows up as undefined rather than as an error.
void read_control(ScriptVM* vm, int index, ScriptValue* value)
{
    *value = value_undefined();
    switch (SoundControlKindOf(index)) {
    case SoundControlKind::Mute: {
        bool on;
        if (g_sound.mixer.read_mute(index, &on)) *value = value_bool(on);
        break;
    }
    case SoundControlKind::Select: {
        bool on;
        if (g_sound.mixer.read_select(index, &on)) *value = value_bool(on);
        break;
    }
    case SoundControlKind::Volume: {
        std::vector<int64_t> percents;
        if (!g_sound.mixer.read_volume(index, &percents)) break;
        // One channel gives a plain number. With more, the first two become an array, so 40 and 60
        // read as [40, 60] and any further channel is left out.
        if (percents.size() < 2) {
            *value = value_int(percents[0]);
            break;
        }
        array_new(value, vm, 2);
        // Keeps the new array from the collector while its elements are stored.
        TemporaryRoots roots(vm);
        roots.add(value);
        array_set_element(vm, *value, value_int(percents[0]), 0);
        array_set_element(vm, *value, value_int(percents[1]), 1);
        break;
    }
    }
}

// A single number sets both sides. [30] gives 30 and 30, [30, 70] gives 30 and 70, and elements
// after the second are ignored. An empty array changes nothing.
void write_volume(ScriptVM* vm, int index, const ScriptValue& value)
{
    int32_t left, right;
    if (value.tag == TagArray) {
        uint64_t length = value.u.a->length;
        if (length == 0) return;
        const ScriptValue* first = array_lookup(vm, value, 0);
        // An element that is not there is converted as undefined.
        left = percent_of(vm, first ? *first : value_undefined());
        right = left;
        if (length >= 2) {
            const ScriptValue* second = array_lookup(vm, value, 1);
            right = percent_of(vm, second ? *second : value_undefined());
        }
    } else {
        left = right = percent_of(vm, value);
    }
    g_sound.mixer.write_volume(index, left, right);
}

void write_control(ScriptVM* vm, int index, const ScriptValue& value)
{
    switch (SoundControlKindOf(index)) {
    case SoundControlKind::Mute: g_sound.mixer.write_mute(index, value_to_boolean(vm, value) != 0); break;
    case SoundControlKind::Select: g_sound.mixer.write_select(index, value_to_boolean(vm, value) != 0); break;
    case SoundControlKind::Volume: write_volume(vm, index, value); break;
    }
}

// A control object's member: `controls` control members (indices from
// first_index), followed by as many event members.
int control_property(ScriptVM* vm, ClassDescriptor* cls, uint32_t atom, int set, ScriptValue* value,
                     int first_index, int controls)
{
    // With the mixer closed even known names are answered as not handled, so handlers can be
    // stored only while it is open.
    if (!g_sound.mixer.is_open()) return 0;
    int member = class_member_index(cls, atom, 2 * controls);
    if (member < 0) return 0;
    // A control and its event share one index. With 4 recording controls, members 1 and 5 both
    // give first_index + 1.
    int index = first_index + member % controls;
    // Events are dealt with before the check for presence, so a handler can be set for a control
    // this mixer lacks.
    if (member >= controls) {
        if (!set) *value = g_sound.handlers.Get(index);
        else g_sound.handlers.Store(vm, index, *value, false);
        return 1;
    }
    // The member still counts as handled: it reads as undefined and writes to it are dropped.
    if (!g_sound.mixer.present(index)) {
        if (!set) *value = value_undefined();
        return 1;
    }
    if (set) write_control(vm, index, *value);
    else read_control(vm, index, value);
    return 1;
}

int Playback_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    return control_property(vm, cls, atom, set, value, kSoundMasterMute, kPlaybackCount / 2);
}

int Recording_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    return control_property(vm, cls, atom, set, value, kSoundRecordMicrophoneSelect, kRecordingCount / 2);
}

// Sets no call, construct or destroy procedure, so the control objects play no part in the count
// that closes the mixer.
void define_control_class(ScriptVM* vm, const char* const* members, int count, ClassMethodProc method,
                          ClassPropertyProc property, const char* global)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, members, (size_t)count);
    cls->method = method;
    cls->property = property;
    class_bind_global(vm, cls, global);
}

// Calls the handler of the event with a new Sound object as `this`.
void fire_sound_event(int index)
{
    ScriptVM* vm = g_sound.vm;
    ClassDescriptor* cls = vm ? class_registered(vm, "Sound") : nullptr;
    // After clear_state there is no interpreter to call, and a late notice ends here.
    if (!cls) return;
    // The object made as `this` raises the count like any other, and lowers it again when it is
    // collected.
    CallScriptHandler(vm, g_sound.handlers.Get(index),
                      [&](HandlerCall& call) { make_sound_object(vm, cls, &call.self); });
}

}  // namespace

void Sound_Register(ScriptVM* vm)
{
    // The state is shared by the process, so registering the class again closes a mixer that is
    // still open and drops its handlers.
    clear_state();
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kSoundMembers, M_SOUND_COUNT);
    cls->call = Sound_call;
    cls->construct = Sound_new;
    cls->method = Sound_method;
    cls->property = Sound_property;
    cls->destroy = Sound_delete;
    class_bind_global(vm, cls, "Sound");
    define_control_class(vm, kRecordingMembers, kRecordingCount, Recording_method, Recording_property,
                         kRecordingGlobal);
    define_control_class(vm, kPlaybackMembers, kPlaybackCount, Playback_method, Playback_property,
                         kPlaybackGlobal);
}

void Sound_OnMixerControlChange(uintptr_t mixer, uint32_t control_id)
{
    // One notice may stand for several controls; their handlers run in the order the mixer lists
    // them.
    for (int index : g_sound.mixer.events_for_change(mixer, control_id)) fire_sound_event(index);
}

// The pointer is kept, not owned, so the system must outlive its use. It is read when the mixer
// next opens and leaves an open one alone; null brings back SystemMixer.
void SetSoundMixerSystem(MixerSystem* system) { g_system_override = system; }
