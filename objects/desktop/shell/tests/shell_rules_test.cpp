/*
 * Table-driven checks of the portable shell rules and of the hot-key text functions. Each test
 * walks a list of inputs with their expected results and prints the failing input. Hot-key
 * formatting goes through a key-name function defined here, so the outcome does not depend on the
 * keyboard layout of the machine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/desktop/hotkey_text.h"
#include "objects/desktop/shell/shell_rules.h"

namespace {

// Key names as a US keyboard layout gives them.
std::string UsKeyName(uint8_t key, bool extended)
{
    // 0x70 is F1, so 0x74 - 0x6F gives F5; likewise 0x67 - 0x60 gives Num 7 below.
    if (key >= 0x70 && key <= 0x7B) return "F" + std::to_string(key - 0x6F);
    if (key >= 0x60 && key <= 0x69) return "Num " + std::to_string(key - 0x60);
    switch (key) {
    // These keys share their code with a number pad key, and only the extended flag tells them
    // apart.
    case 0x24: return extended ? "Home" : "Num 7";
    case 0x23: return extended ? "End" : "Num 1";
    case 0x2D: return extended ? "Insert" : "Num 0";
    // Letters and digits have their own character code as key code, so 0x41 becomes "A".
    default: return std::string(1, char(key));
    }
}

TEST(HotKeyText, FormatWritesModifiersInFixedOrderThenTheKey)
{
    // The low byte of a word is the key. In the high byte 1 is SHIFT, 2 CTRL, 4 ALT and 8 the
    // extended flag, so 0x0E24 is 2 + 4 + 8 with key 0x24.
    struct Case {
        uint16_t word;
        const char* text;
    } cases[] = {
        {0x0000, "None"},
        {0x0374, "CTRL+SHIFT+F5"},
        {0x0741, "CTRL+SHIFT+ALT+A"},
        {0x0E24, "CTRL+ALT+Home"},   // the extended flag picks the name but has none itself
        {0x0024, "Num 7"},           // the same key without it
        {0x0400, "ALT"},             // modifiers alone
        {0x0800, ""},                // the extended flag alone names nothing
        {0x0067, "Num 7"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, FormatHotKeyText(c.word, UsKeyName)) << std::hex << c.word;
}

TEST(HotKeyText, ParsedTextFormatsBackToTheSystemsSpelling)
{
    // text -> word -> text: the modifiers come back upper-case in their
    // fixed order and the key in the layout's spelling.
    struct Case {
        const char* text;
        uint16_t word;
        const char* formatted;
    } cases[] = {
        {"CTRL+SHIFT+F5", 0x0374, "CTRL+SHIFT+F5"},
        {"shift+ctrl+f5", 0x0374, "CTRL+SHIFT+F5"},
        {"alt+x+ctrl", 0x0658, "CTRL+ALT+X"},
        {"ctrl+alt+home", 0x0E24, "CTRL+ALT+Home"},
        {"Ctrl+num 3", 0x0263, "CTRL+Num 3"},
        {"F12", 0x007B, "F12"},
        {"ctrl+ins", 0x0A2D, "CTRL+Insert"},
        {"", 0x0000, "None"},
    };
    for (const Case& c : cases) {
        HotKey hot = ParseHotKeyText(c.text);
        // Packs the parts as the link's hot-key word: modifiers 0x06 and key 0x58 give 0x0658.
        uint16_t word = uint16_t(hot.modifiers << 8 | hot.key);
        EXPECT_EQ(c.word, word) << c.text;
        std::string formatted = FormatHotKeyText(word, UsKeyName);
        EXPECT_EQ(c.formatted, formatted) << c.text;
        // The formatted text parses to the same word where the layout's
        // name is one the parser knows.
        if (std::string(c.formatted).find("Insert") == std::string::npos && word != 0) {
            // The zero word is left out because it formats as "None", which is not the empty text
            // it came from.
            HotKey again = ParseHotKeyText(formatted);
            EXPECT_EQ(word, uint16_t(again.modifiers << 8 | again.key)) << formatted;
        }
    }
}

TEST(SpecialFolders, NamesIgnoreCaseAndOthersAreNone)
{
    // The last three rows must not match: an unknown name, a known name with a trailing blank, and
    // an empty one.
    struct Case {
        const char* name;
        SpecialFolderSource source;
        int csidl;
    } cases[] = {
        {"my documents", SpecialFolderSource::Csidl, 5},
        {"My Documents", SpecialFolderSource::Csidl, 5},
        {"STARTUP ALL", SpecialFolderSource::Csidl, 24},
        {"internet cache", SpecialFolderSource::Csidl, 32},
        {"Windows", SpecialFolderSource::Windows, 0},
        {"system", SpecialFolderSource::System, 0},
        {"temp", SpecialFolderSource::Temp, 0},
        {"Program Files", SpecialFolderSource::ProgramFiles, 0},
        {"recycle bin", SpecialFolderSource::None, 0},
        {"my documents ", SpecialFolderSource::None, 0},
        {"", SpecialFolderSource::None, 0},
    };
    for (const Case& c : cases) {
        SpecialFolder folder = SpecialFolderByName(c.name);
        EXPECT_EQ(c.source, folder.source) << c.name;
        EXPECT_EQ(c.csidl, folder.csidl) << c.name;
    }
}

TEST(EnvironmentNames, NamesStopAtTheirEqualsSignAndKeepALeadingOne)
{
    // The NULs are written out because they separate the strings. A digit right after \0 would be
    // read as part of the escape, so no entry may start with one. "A==b" is cut at its first '=',
    // while "=::=::\" is searched from its second character and keeps "=::".
    static const char kBlock[] = "=C:=C:\\work\0PATH=C:\\windows\0Odd\0A==b\0=::=::\\\0\0";
    std::vector<std::string> expected = {"=C:", "PATH", "Odd", "A", "=::"};
    EXPECT_EQ(expected, EnvironmentNames(kBlock));
    // A block that starts with its end mark has no names.
    EXPECT_TRUE(EnvironmentNames("\0").empty());
}

TEST(VersionResource, StringPathsCarryTheTranslationInHex)
{
    EXPECT_EQ("\\StringFileInfo\\040904B0\\CompanyName", VersionStringPath(0x040904B0, "CompanyName"));
    EXPECT_EQ("\\StringFileInfo\\00000000\\Comments", VersionStringPath(0, "Comments"));
    // The halves join as 0x00050001 and 0x00020003, which reads as version 5.1.2.3.
    EXPECT_EQ(0x0005000100020003LL, VersionNumber(0x00050001, 0x00020003));
    // With the top bit set the number is negative, -4294967295 here; the low half must still
    // arrive unchanged.
    EXPECT_EQ(int64_t(0xFFFFFFFF00000001ULL), VersionNumber(0xFFFFFFFF, 1));
}

TEST(IconLocation, TextSplitsAtTheFirstComma)
{
    // In "a,b.dll,4" the first comma splits, and "b.dll,4" does not start with a digit, so the
    // index is 0 and the text does not survive the round trip. The row with eleven digits checks
    // the clamp to the largest int.
    struct Case {
        const char* text;
        const char* file;
        int index;
        const char* formatted;
    } cases[] = {
        {"shell32.dll,3", "shell32.dll", 3, "shell32.dll,3"},
        {"app.exe", "app.exe", 0, "app.exe,0"},
        {"a.dll, -12", "a.dll", -12, "a.dll,-12"},
        {"a,b.dll,4", "a", 0, "a,0"},
        {"x.ico,99999999999", "x.ico", 2147483647, "x.ico,2147483647"},
        {",7", "", 7, ",7"},
        {"", "", 0, ",0"},
    };
    for (const Case& c : cases) {
        IconLocation location = ParseIconLocation(c.text);
        EXPECT_EQ(c.file, location.file) << c.text;
        EXPECT_EQ(c.index, location.index) << c.text;
        EXPECT_EQ(c.formatted, FormatIconLocation(location)) << c.text;
    }
}

}  // namespace
