// Sound over a simulated mixer: the percent arithmetic, the controls it
// finds, reads and writes through the script members, recording source
// selection, change events and the mixer's lifetime.
#include <gtest/gtest.h>

#include "objects/media/sound/sound_class.h"
#include "objects/media/sound/sound_mixer.h"
#include "objects/media/sound/tests/simulated_mixer.h"
#include "objects/media/test_support/class_script.h"

namespace {

// The cases pin down the rounding: fractions are cut, so 32767 reads as 49 and 32768 as 50. The
// writes outside 0 to 100 show that nothing is clamped; for INT32_MAX the product needs 64 bits
// and the result is cut to the low 32.
TEST(SoundVolumeScale, PercentsAndRawValues)
{
    struct Case {
        uint32_t raw, minimum, maximum;
        int64_t percent;
    } reads[] = {
        {0, 0, 65535, 0}, {65535, 0, 65535, 100}, {32767, 0, 65535, 49}, {32768, 0, 65535, 50},
        {150, 100, 200, 50}, {7, 7, 7, 0},  // an empty range reads as 0
    };
    for (const Case& c : reads) EXPECT_EQ(VolumePercent(c.raw, c.minimum, c.maximum), c.percent) << c.raw;

    struct Write {
        int32_t percent;
        uint32_t minimum, maximum, raw;
    } writes[] = {
        {50, 0, 65535, 32767}, {100, 0, 65535, 65535}, {0, 0, 65535, 0}, {30, 0, 65535, 19660},
        {50, 100, 200, 150}, {-10, 100, 200, 90}, {INT32_MAX, 0, 65535, (uint32_t)(65535LL * INT32_MAX / 100)},
    };
    for (const Write& w : writes) EXPECT_EQ(VolumeRaw(w.percent, w.minimum, w.maximum), w.raw) << w.percent;
}

// The speakers have master, wave and MIDI controls, and the recording line has a line input, a
// microphone and a selector. There is no CD line and no MIDI mute, so tests can also touch absent
// controls.
class SoundClass : public ::testing::Test {
protected:
    void SetUp() override
    {
        mixer.add_destination(kMixerDestinationSpeakers, 2);
        // The first line added to a simulated mixer gets this id, here the speakers.
        uint32_t speakers = 0xFFFF0000;
        master_mute = mixer.add_control(speakers, kMixerControlMute, 0, 1, {0});
        // The two channels differ so that swapped sides would show: the volume reads as 100,0.
        master_volume = mixer.add_control(speakers, kMixerControlVolume, 0, 65535, {65535, 0});
        uint32_t wave = mixer.add_source(kMixerDestinationSpeakers, kMixerSourceWaveOut, 2);
        wave_mute = mixer.add_control(wave, kMixerControlMute, 0, 1, {1});
        wave_volume = mixer.add_control(wave, kMixerControlVolume, 0, 65535, {32768, 32768});
        uint32_t midi = mixer.add_source(kMixerDestinationSpeakers, kMixerSourceSynthesizer, 1);
        // A mono line with the range 0 to 100, where the raw value equals the percentage.
        midi_volume = mixer.add_control(midi, kMixerControlVolume, 0, 100, {40});

        uint32_t wave_in = mixer.add_destination(kMixerDestinationWaveIn, 2);
        uint32_t line_in = mixer.add_source(kMixerDestinationWaveIn, kMixerSourceLine, 2);
        uint32_t microphone = mixer.add_source(kMixerDestinationWaveIn, kMixerSourceMicrophone, 1);
        record_microphone_volume = mixer.add_control(microphone, kMixerControlVolume, 0, 65535, {65535});
        record_line_volume = mixer.add_control(line_in, kMixerControlVolume, 0, 65535, {0, 0});
        // The second value is set, so the microphone starts as the selected source. The texts
        // differ from the names the lookup compares, so the entries can only be found through
        // their line types.
        selector = mixer.add_control(wave_in, selector_type(), 0, 0, {0, 1},
                                     {{line_in, "Line"}, {microphone, "Mic"}});
        SetSoundMixerSystem(&mixer);
    }
    // Runs before the fixture's members are destroyed, so the Sound object no longer points at
    // this mixer when it goes away.
    void TearDown() override { SetSoundMixerSystem(nullptr); }
    // SetUp() runs after construction, so a derived fixture's override takes effect there.
    virtual uint32_t selector_type() { return kMixerControlMux; }

    std::string run(const std::string& source) { return script.run(source); }

    SimulatedMixer mixer;
    uint32_t master_mute, master_volume, wave_mute, wave_volume, midi_volume;
    uint32_t record_microphone_volume, record_line_volume, selector;
    ClassScript script{{Sound_Register}};
};

// Touching the members of Sound.playback or Sound.recording does not open the mixer; that takes a
// Sound object. Until then reads give undefined and writes are dropped.
TEST_F(SoundClass, ControlsAreNotHandledBeforeTheMixerIsOpen)
{
    EXPECT_EQ(run("typeof Sound.playback.masterVolume"), "undefined");
    EXPECT_EQ(run("Sound.playback.masterMute = true; typeof Sound.recording.lineInSelect"), "undefined");
    EXPECT_EQ(mixer.opened, 0);
    EXPECT_TRUE(mixer.writes.empty());
}

// Expected values follow from the raw ones in SetUp(): 32768 of 65535 reads as 50 on both wave
// channels, and the selector values 0 and 1 make lineInSelect false and microphoneSelect true.
TEST_F(SoundClass, ReadsControlsInScriptTerms)
{
    run("var s = new Sound();");
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"s.mixerName", "Simulated Mixer"},
        {"String(s) + '|' + Sound.playback + '|' + Sound.recording",
         "[object Sound]|[object Sound.playback]|[object Sound.recording]"},
        {"Sound.playback === _SOund_Playback_ && s.recording === _SOund_Recording_", "true"},
        {"Sound.playback.masterVolume.join(',')", "100,0"},
        {"Sound.playback.waveVolume.join(',')", "50,50"},
        {"Sound.playback.midiVolume", "40"},  // mono line: one number
        {"Sound.playback.masterMute + '|' + Sound.playback.waveMute", "false|true"},
        {"typeof Sound.playback.CDVolume + '|' + typeof Sound.playback.midiMute", "undefined|undefined"},
        {"Sound.recording.microphoneSelect + '|' + Sound.recording.lineInSelect", "true|false"},
        {"Sound.recording.microphoneVolume + '|' + Sound.recording.lineInVolume.join(',')", "100|0,0"},
        {"s.mixerName = 'x'; s.mixerName", "Simulated Mixer"},
        {"Sound().mixerName", "Simulated Mixer"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.source), c.expected) << c.source;
    // The script made a second object with Sound(), yet the mixer was opened once, as both share
    // it.
    EXPECT_EQ(mixer.opened, 1);
}

TEST_F(SoundClass, WritesVolumesAndMutes)
{
    // The variable keeps a Sound object alive, so the mixer stays open through the writes that
    // follow.
    run("var keep = new Sound();");
    // Empties the log before running the script, so the result holds the writes of that script
    // alone, separated by spaces.
    auto written = [&](const std::string& source) {
        mixer.writes.clear();
        run(source);
        std::string all;
        for (const std::string& w : mixer.writes) all += (all.empty() ? "" : " ") + w;
        return all;
    };
    std::string master = std::to_string(master_volume) + ":";
    std::string midi = std::to_string(midi_volume) + ":";
    // A single number goes to both channels: 65535 * 50 / 100 is cut to 32767.
    EXPECT_EQ(written("Sound.playback.masterVolume = 50"), master + "32767,32767");
    EXPECT_EQ(written("Sound.playback.masterVolume = [100, 0]"), master + "65535,0");
    // A one-element array acts like a plain number, while in the next case the third element is
    // ignored.
    EXPECT_EQ(written("Sound.playback.masterVolume = [30]"), master + "19660,19660");
    EXPECT_EQ(written("Sound.playback.masterVolume = [0, 100, 50]"), master + "0,65535");
    // The fraction is dropped before scaling: 12 percent of 65535 is 7864.2, written as 7864.
    EXPECT_EQ(written("Sound.playback.masterVolume = 12.9"), master + "7864,7864");
    EXPECT_EQ(written("Sound.playback.masterVolume = '100'"), master + "65535,65535");
    // An empty array holds no volume to set, so nothing is written.
    EXPECT_EQ(written("Sound.playback.masterVolume = []"), "");
    // The MIDI line is mono, so the right value is left out.
    EXPECT_EQ(written("Sound.playback.midiVolume = [70, 10]"), midi + "70");
    EXPECT_EQ(written("Sound.playback.masterMute = 1"), std::to_string(master_mute) + ":1");
    EXPECT_EQ(written("Sound.playback.waveMute = ''"), std::to_string(wave_mute) + ":0");
    EXPECT_EQ(written("Sound.playback.CDVolume = 50; Sound.playback.midiMute = true"), "");
    // The end points 0 and 100 convert without loss, so they read back exactly as written.
    EXPECT_EQ(run("Sound.playback.masterVolume = [100, 0]; Sound.playback.masterVolume.join(',')"), "100,0");
}

// The selector starts as 0,1. Selecting the line input sets entry 0 and leaves the microphone's 1
// in place, giving 1,1; switching the microphone off then clears entry 1.
TEST_F(SoundClass, MuxSelectorWritesOnlyTheSourceItem)
{
    run("var keep = new Sound(); Sound.recording.lineInSelect = true;");
    EXPECT_EQ(mixer.values(selector), (std::vector<uint32_t>{1, 1}));
    run("Sound.recording.microphoneSelect = false;");
    EXPECT_EQ(mixer.values(selector), (std::vector<uint32_t>{1, 0}));
}

// The same mixer with a MIXER-type selector, so the tests differ from the MUX ones just in how a
// source is taken.
class SoundMixerSelector : public SoundClass {
protected:
    uint32_t selector_type() override { return kMixerControlMixer; }
};

// From 0,1, taking the line input first zeroes the list and then sets entry 0, giving 1,0 where a
// MUX would hold 1,1.
TEST_F(SoundMixerSelector, SelectingClearsTheOtherSourcesFirst)
{
    run("var keep = new Sound(); Sound.recording.lineInSelect = true;");
    EXPECT_EQ(mixer.values(selector), (std::vector<uint32_t>{1, 0}));
    run("Sound.recording.microphoneSelect = true;");
    EXPECT_EQ(mixer.values(selector), (std::vector<uint32_t>{0, 1}));
    run("Sound.recording.microphoneSelect = false;");  // clearing touches only its own item
    EXPECT_EQ(mixer.values(selector), (std::vector<uint32_t>{0, 0}));
}

// Uses SoundMixer without scripts. "Line In" matches entry 1 by name, so its write is 0,1,0. The
// microphone matches nothing and falls back to entry 0, and as a MUX keeps the other entry, the
// second write is 1,1,0.
TEST(SoundSelectorLookup, ByLineTypeThenByNameThenFirstItem)
{
    SimulatedMixer mixer;
    uint32_t wave_in = mixer.add_destination(kMixerDestinationWaveIn, 2);
    // Items whose line ids name no line: only the texts can tell them apart.
    mixer.add_control(wave_in, kMixerControlMux, 0, 0, {0, 0, 0},
                      {{1, "CD"}, {2, "Line In"}, {3, "microphone"}});
    SoundMixer state;
    ASSERT_TRUE(state.open(mixer));
    mixer.writes.clear();
    state.write_select(kSoundRecordLineInSelect, true);
    state.write_select(kSoundRecordMicrophoneSelect, true);  // "microphone" is not "Microphone": item 0
    EXPECT_EQ(mixer.writes, (std::vector<std::string>{"1:0,1,0", "1:1,1,0"}));
    // There are no speakers in this mixer, so the lookup for the master volume stops at the
    // destination line.
    EXPECT_FALSE(state.present(kSoundMasterVolume));
}

// Each handler adds its own word to the log, so the final text shows which events fired and in
// what order. The number assigned to onMidiMute is not kept as a handler and reads back as
// undefined.
TEST_F(SoundClass, ChangeNoticesFireTheirEvents)
{
    run("var s = new Sound(); var log = '';"
        "Sound.playback.onMasterVolumeChange = function () { log += 'master ' + this + ';'; };"
        "Sound.playback.onWaveMute = function () { log += 'wave;'; };"
        "Sound.recording.onLineInSelect = function () { log += 'line;'; };"
        "Sound.recording.onMicrophoneSelect = function () { log += 'mic;'; };"
        "Sound.recording.onMicrophoneVolumeChange = function () { log += 'recmic;'; };"
        "Sound.playback.onMidiMute = 5;");
    script.collect();  // the handlers live in the process-wide block
    Sound_OnMixerControlChange(SimulatedMixer::kHandle, master_volume);
    Sound_OnMixerControlChange(SimulatedMixer::kHandle, wave_mute);
    // One notice for the shared selector fires two events, the line input's before the
    // microphone's.
    Sound_OnMixerControlChange(SimulatedMixer::kHandle, selector);
    Sound_OnMixerControlChange(SimulatedMixer::kHandle, record_microphone_volume);
    Sound_OnMixerControlChange(SimulatedMixer::kHandle, record_line_volume);  // no handler
    Sound_OnMixerControlChange(SimulatedMixer::kHandle + 1, master_volume);   // another mixer
    // No control has this id, so the notice matches nothing and fires no event.
    Sound_OnMixerControlChange(SimulatedMixer::kHandle, 999);
    EXPECT_EQ(run("log"), "master [object Sound];wave;line;mic;recmic;");
    EXPECT_EQ(run("typeof Sound.playback.onMidiMute + '|' + typeof Sound.playback.onWaveMute"),
              "undefined|function");
}

// The selector's notice reaches the line input handler first, which throws on null. The microphone
// handler must still run, so an error may not end the loop over the events.
TEST_F(SoundClass, HandlerErrorsEndOnlyTheirOwnEvent)
{
    run("var s = new Sound(); var log = '';"
        "Sound.recording.onLineInSelect = function () { null.x(); };"
        "Sound.recording.onMicrophoneSelect = function () { log += 'mic'; };");
    Sound_OnMixerControlChange(SimulatedMixer::kHandle, selector);
    EXPECT_EQ(run("log"), "mic");
}

// Objects made with and without new both hold the mixer open. It closes when the last of them is
// collected, and the handlers are forgotten together with the controls.
TEST_F(SoundClass, LastSoundObjectClosesTheMixer)
{
    run("var a = new Sound(); var b = Sound(); Sound.playback.onMasterMute = function () {};");
    // With Sound gone from the script, the checks below reach the playback object through its
    // global name.
    run("a = null; Sound = null;");  // the class object is not a Sound object
    script.collect();
    EXPECT_EQ(mixer.closed, 0);
    EXPECT_EQ(run("typeof _SOund_Playback_.onMasterMute"), "function");
    run("b = null;");
    // Clearing the variable is not enough; the object lets go of the mixer when it is collected.
    script.collect();
    EXPECT_EQ(mixer.closed, 1);
    EXPECT_EQ(run("typeof _SOund_Playback_.masterVolume + typeof _SOund_Playback_.onMasterMute"),
              "undefinedundefined");
}

// The first pass reports no devices and the second has one that refuses to open. In both, new
// Sound() still yields an object, with its mixer members undefined.
TEST_F(SoundClass, WithoutMixerDevicesNothingOpens)
{
    for (bool no_devices : {true, false}) {
        mixer.devices = no_devices ? 0 : 1;
        mixer.fails_to_open = !no_devices;
        EXPECT_EQ(run("var s = new Sound(); typeof s.mixerName + '|' + typeof Sound.playback.masterVolume + '|' + s"),
                  "undefined|undefined|[object Sound]");
    }
    EXPECT_EQ(mixer.opened, 0);
}

}  // namespace
