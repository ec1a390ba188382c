// The playback window under Wine: completion notices reach onNotify with
// the MCI object as `this`, an audio device never shows the window, and a
// collected object takes its window with it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "deferred_work.h"
#include "objects/media/mci/mci_device_win32.h"
#include "objects/media/test_support/class_script.h"
#include "player/classes/class_registration.h"

namespace {

// Fails the allocation of the playback window's parameter record once asked
// to, right after the device record it belongs to, and notes whether that
// device record is freed again.
struct AllocationProbe {
    enum { kOff, kWaitForDevice, kFailParameter } state = kOff;
    void* device = nullptr;
    bool device_freed = false;
} g_probe;

}  // namespace

void* operator new(std::size_t size)
{
    if (g_probe.state == AllocationProbe::kFailParameter && size == sizeof(PlaybackWindowParam)) {
        g_probe.state = AllocationProbe::kOff;
        throw std::bad_alloc();
    }
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    if (g_probe.state == AllocationProbe::kWaitForDevice && size == sizeof(MciDeviceData)) {
        g_probe.device = block;
        g_probe.state = AllocationProbe::kFailParameter;
    }
    return block;
}

void operator delete(void* block) noexcept
{
    if (block && block == g_probe.device) g_probe.device_freed = true;
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

const char kPlaybackClass[] = "Tarvek_Playback_Window";

// Half a second of 8 kHz, 8-bit mono silence.
void write_wave(const std::string& path)
{
    const uint32_t samples = 4000;
    std::vector<uint8_t> bytes;
    auto text = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    };
    text("RIFF");
    le(36 + samples, 4);
    text("WAVE");
    text("fmt ");
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(8000, 4);
    le(8000, 4);
    le(1, 2);
    le(8, 2);
    text("data");
    le(samples, 4);
    bytes.insert(bytes.end(), samples, 128);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

class MciPlaybackWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = CreateWindowExA(0, "STATIC", "mci parent", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(parent);
        MciSetPlaybackParent(parent);
        wave = testing::TempDir() + "mci_notify.wav";
        write_wave(wave);
    }
    void TearDown() override
    {
        MciSetPlaybackParent(nullptr);
        DestroyWindow(parent);
        std::remove(wave.c_str());
    }

    // Pumps this thread's messages until the script's condition holds (or
    // a generous time has passed, for loaded machines).
    bool pump_until(ClassScript& script, const std::string& condition)
    {
        for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            if (script.run(condition) == "true") return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        return false;
    }

    std::string script_path() const
    {
        std::string escaped;
        for (char c : wave) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return escaped;
    }

    HWND parent = nullptr;
    std::string wave;
};

TEST_F(MciPlaybackWindow, NoticesReachTheHandlerWithTheObject)
{
    ClassScript script(player_class_registrars());
    ASSERT_EQ(script.run("var codes = [], self = null;"
                         "var m = new MCI(); m.deviceType = 'waveaudio'; m.fileName = '" + script_path() + "';"
                         "m.onNotify = function (code) { codes[codes.length] = code; self = this; };"
                         "m.notify = true; m.command = 'open'; '' + m.error + (m.playerWindow != null)"),
              "falsetrue");
    HWND window = FindWindowExA(parent, nullptr, kPlaybackClass, "Playback");
    ASSERT_TRUE(window);
    EXPECT_FALSE(IsWindowVisible(window));  // audio only: never shown
    ASSERT_TRUE(pump_until(script, "codes.length >= 1"));
    EXPECT_EQ(script.run("m.to = 250; m.command = 'seek'; '' + m.error"), "false");
    ASSERT_TRUE(pump_until(script, "codes.length >= 2"));
    EXPECT_EQ(script.run("codes[0] + ' ' + codes[1] + ' ' + (self === m) + ' ' + m.position"), "1 1 true 250");
    EXPECT_EQ(script.run("m.notify = false; m.command = 'close'; '' + m.error + m.deviceID"), "false0");
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(MciPlaybackWindow, ACollectedObjectTakesItsWindowAndDeviceAlong)
{
    ClassScript script(player_class_registrars());
    ASSERT_EQ(script.run("var m = new MCI(); m.alias = 'gone'; m.deviceType = 'waveaudio';"
                         "m.fileName = '" + script_path() + "'; m.wait = true; m.command = 'open'; '' + m.error"),
              "false");
    ASSERT_TRUE(FindWindowExA(parent, nullptr, kPlaybackClass, nullptr));
    script.run("m = null; 0");
    script.collect();
    classlib::RunDeferredWork();  // what the finaliser left for after the collection
    EXPECT_FALSE(FindWindowExA(parent, nullptr, kPlaybackClass, nullptr));
    char answer[128] = "";
    // The device was closed, so the alias is free again.
    EXPECT_NE(0u, mciSendStringA("status gone mode", answer, sizeof answer, nullptr));
}

TEST_F(MciPlaybackWindow, AFailedAllocationLeavesNoDeviceRecordBehind)
{
    {
        ClassScript script(player_class_registrars());
        g_probe.state = AllocationProbe::kWaitForDevice;
        script.run("var m = new MCI(); 0");
        g_probe.state = AllocationProbe::kOff;
    }  // the interpreter goes, and with it every object it made
    ASSERT_TRUE(g_probe.device);
    EXPECT_TRUE(g_probe.device_freed);
}

}  // namespace
