/*
 * Follows a player project from its text description to the data the player reads at startup.
 * ParseProjectText turns the text into a description, BuildProject packs it into resources, and
 * MemoryResources serves those to the loading functions in place of a program file, while
 * MemoryProfile stands for the stored user settings. Most tests compare what comes out with what
 * went in, or damage one resource first. The ProjectFolder tests at the end start from real files
 * on disk instead. Two tests change state of the whole process, the exception reporter and the
 * current folder, and put it back themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "packed_record.h"
#include "player_exceptions.h"
#include "project_folder.h"
#include "project_password.h"
#include "project_resources.h"
#include "test_support.h"

namespace {

// Keeps the packed bytes as the builder made them, so the loaders do their own unpacking. items is
// public because tests erase or corrupt single resources.
class MemoryResources : public ResourceProvider {
public:
    explicit MemoryResources(const ProjectBuild& build)
    {
        for (const auto& r : build.resources) items[Key(r.type, r.name)] = r.bytes;
    }
    bool Find(const std::string& type, const std::string& name, std::vector<uint8_t>& bytes) override
    {
        auto it = items.find(Key(type, name));
        if (it == items.end()) return false;
        bytes = it->second;
        return true;
    }
    static std::string Key(std::string type, std::string name)
    {
        // Names are matched without regard to case, as Windows does for resources; the type is
        // compared as it stands. The cast to unsigned char is needed because toupper is undefined
        // for negative values.
        for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return type + "/" + name;
    }
    std::map<std::string, std::vector<uint8_t>> items;
};

// Values are stored under "section/value", a form the tests use directly to inspect and alter
// them. Unlike the resources, these names are matched with case.
class MemoryProfile : public ProfileStore {
public:
    bool ReadBinary(const std::string& section, const std::string& value, std::vector<uint8_t>& bytes) override
    {
        auto it = values.find(section + "/" + value);
        if (it == values.end()) return false;
        bytes = it->second;
        return true;
    }
    bool WriteBinary(const std::string& section, const std::string& value, const std::vector<uint8_t>& bytes) override
    {
        values[section + "/" + value] = bytes;
        return true;
    }
    std::map<std::string, std::vector<uint8_t>> values;
};

const char* kProjectText = R"(# sample project
identity = Tarvek Studio/Quiz Demo
startMovie = movies\start.swf
projectPassword = Quiz Secret
installer = support\flashplayer.exe
productName = Quiz Demo
version = 1.0
caption = Quiz
windowShape = 2
maskFile = round
width = 550
height = 400
borderStyle = 0x10
backgroundColor = 0xFF8040
websiteFontFace = Tahoma
)";

// The caption is the one thing that varies, which gives two builds that differ in their settings.
// The script bytes are passed through as given, not compiled.
ProjectBuild SampleBuild(const std::string& caption = "Quiz")
{
    ProjectDescription project = ParseProjectText(kProjectText);
    project.settings.caption = caption;
    // The mask called "none" has no data on purpose: it must survive packing and later produce a
    // name without a file.
    std::vector<RegionMask> masks = {{"round", {8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}}, {"none", {}}};
    return BuildProject(project, masks, {{"INITIALIZE", Bytes("ZS1b compiled")}}, Bytes("BM picture"), {});
}

TEST(ProjectText, ParsesNamesNumbersAndReportsBadLines)
{
    ProjectDescription p = ParseProjectText(kProjectText);
    EXPECT_EQ(p.identity, u"Tarvek Studio/Quiz Demo");
    EXPECT_EQ(p.movies.startMovie, "movies\\start.swf");
    EXPECT_EQ(p.movies.listValue, 2u);
    // The password is held in encoded form, so it has to be decoded before it can be compared.
    EXPECT_EQ(DecodeProjectPassword(p.movies.projectPassword), "Quiz Secret");
    EXPECT_EQ(*p.settings.appTexts[0], "Quiz Demo");
    // Numbers may be written in hex: 0x10 is read as 16.
    EXPECT_EQ(p.settings.borderStyle, 16u);
    EXPECT_EQ(p.settings.backgroundColor, 0xFF8040u);
    EXPECT_EQ(p.settings.websiteFont.faceName, "Tahoma");

    // In these texts one thing is wrong at a time: a line without "=", a number of more than 16
    // bits, an unknown name, no identity, characters after a number, and a password of 256
    // characters. Apart from the case about the identity itself, they begin with a valid identity
    // so that its absence cannot be what throws.
    const std::string bad[] = {"identity = x\nnonsense\n", "identity = x\nwidth = 70000\n",
                               "identity = x\nfoo = 1\n", "caption = no identity\n", "identity = x\nwidth = 12abc\n",
                               "identity = x\nprojectPassword = " + std::string(256, 'p') + "\n"};
    for (const std::string& text : bad) EXPECT_THROW(ParseProjectText(text), std::runtime_error) << text;
}

TEST(ProjectText, UnicodeTextsAreStoredInTheCodePageOrRefused)
{
    // project.txt is UTF-8; the texts the player reads as ANSI are stored in
    // the code page (Windows-1252 here and under a default Wine).
    ProjectDescription p = ParseProjectText(
        "identity = Caf\xC3\xA9 Studio/Quiz \xE6\x97\xA5\n"
        "caption = Caf\xC3\xA9 \xE2\x82\xAC\nproductName = \xC3\x9C" "ber\nstartMovie = f\xC3\xBCr.swf\n");
    EXPECT_EQ(u"Caf\u00E9 Studio/Quiz \u65E5", p.identity);  // UTF-16: any character
    EXPECT_EQ("Caf\xE9 \x80", p.settings.caption);
    EXPECT_EQ("\xDC" "ber", *p.settings.appTexts[0]);
    EXPECT_EQ("f\xFCr.swf", p.movies.startMovie);

    // The second text holds U+0101, which a lenient Windows conversion would quietly store as a
    // plain "a"; the parser must refuse it.
    for (const char* text : {"identity = x\ncaption = \xE6\x97\xA5\xE6\x9C\xAC\n",  // no byte for it
                             "identity = x\ncaption = \xC4\x81\n",                // only a look-alike
                             "identity = x\ncaption = \xC3\n"}) {                  // not UTF-8
        // Caught by hand and not with EXPECT_THROW because the message matters too. A find result
        // of 0 means that the text begins with the line number and the name of the setting.
        try {
            ParseProjectText(text);
            ADD_FAILURE() << "stored: " << text;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(0u, std::string(error.what()).find("project.txt line 2: caption: ")) << error.what();
        }
    }
}

TEST(ProjectResources, WriterOutputReadsBack)
{
    MemoryResources resources(SampleBuild());
    IdentityInfo identity;
    ASSERT_TRUE(ReadIdentityResource(resources, "app", identity));
    // The identity is split at its slash: the part before it is the registry key, the part after
    // it the profile name.
    EXPECT_EQ(identity.registry_key, "Tarvek Studio");
    EXPECT_EQ(identity.profile_name, "Quiz Demo");

    MovieList movies;
    ASSERT_TRUE(LoadMovieList(resources, movies));
    EXPECT_EQ(movies.startMovie, "movies\\start.swf");
    EXPECT_EQ(DecodeProjectPassword(movies.projectPassword), "Quiz Secret");
    EXPECT_EQ(ReadInstallerPath(resources), "support\\flashplayer.exe");

    std::vector<uint8_t> script;
    // The script was stored as "INITIALIZE", so this also relies on names being matched without
    // case.
    ASSERT_TRUE(LoadPackedResource(resources, "Initialize", kScriptResourceType, script));
    EXPECT_EQ(script, Bytes("ZS1b compiled"));
}

TEST(ProjectResources, MissingResourcesThrowAndCorruptOnesAreReported)
{
    MemoryResources resources(SampleBuild());
    std::vector<uint8_t> raw;
    // What happens to a missing resource depends on the loader: this one throws, the installer
    // path comes back empty, and the identity reader returns false.
    EXPECT_THROW(LoadPackedResource(resources, "NOPE", kProjectResourceType, raw), CKavBaseException);
    resources.items.erase(MemoryResources::Key(kProjectResourceType, "FP"));
    EXPECT_EQ(ReadInstallerPath(resources), "");

    // Overwrites the third byte of the packed record, which spoils the header of the compressed
    // data.
    resources.items[MemoryResources::Key(kProjectResourceType, "ML")][2] = 7;
    std::string reported;
    // LoadMovieList does not let the exception out; it passes the message to the reporter and
    // returns false. The reporter refers to a local variable, so it is removed right after the
    // call.
    SetExceptionReporter([&](const std::string& m) { reported = m; });
    MovieList movies;
    // Shows that a failed load clears the list and does not leave old values to be mistaken for
    // loaded ones.
    movies.startMovie = "stale";
    EXPECT_FALSE(LoadMovieList(resources, movies));
    SetExceptionReporter(nullptr);
    EXPECT_EQ(reported, "Bad compressed data header");
    EXPECT_EQ(movies.startMovie, "");

    resources.items.erase(MemoryResources::Key(kProjectResourceType, "ID"));
    IdentityInfo identity;
    EXPECT_FALSE(ReadIdentityResource(resources, "app", identity));
}

TEST(StartupSettings, FirstRunStoresThenReusesUntilTheStampChanges)
{
    MemoryResources first(SampleBuild("Quiz"));
    MemoryProfile profile;

    ProjectSettings s1;
    LoadStartupSettings(first, profile, s1);
    EXPECT_EQ(s1.caption, "Quiz");
    // After the first start the profile holds two values, the stamp of the build and the settings
    // themselves. The next start compares the stamp to decide which copy to use.
    ASSERT_EQ(profile.values.count("Settings/crc"), 1u);
    ASSERT_EQ(profile.values.count("Settings/Options"), 1u);

    // The user changes an option; the same build keeps it.
    ProjectSettings changed = s1;
    changed.caption = "Mine";
    ByteWriter out;
    WriteProjectSettings(changed, out);
    // Replaces the stored settings but leaves the stamp alone, so it still matches the build and
    // "Mine" is read back in preference to "Quiz".
    profile.values["Settings/Options"] = out.Bytes();
    ProjectSettings s2;
    LoadStartupSettings(first, profile, s2);
    EXPECT_EQ(s2.caption, "Mine");

    // A new build with other settings has a new stamp: the stored copy is dropped once.
    MemoryResources second(SampleBuild("Quiz 2"));
    ProjectSettings s3;
    LoadStartupSettings(second, profile, s3);
    EXPECT_EQ(s3.caption, "Quiz 2");
    ProjectSettings s4;
    LoadStartupSettings(second, profile, s4);
    EXPECT_EQ(s4.caption, "Quiz 2");
}

TEST(StartupSettings, ATruncatedStoredCopyIsReadOnlyAsFarAsItGoes)
{
    MemoryResources resources(SampleBuild());
    MemoryProfile profile;
    ProjectSettings s;
    LoadStartupSettings(resources, profile, s);
    // The stamp is left intact, so the shortened copy is still used. The caption lies beyond the
    // first 30 bytes and stays empty: the load neither throws nor falls back to the "Quiz" in the
    // resource.
    profile.values["Settings/Options"].resize(30);
    ProjectSettings t;
    LoadStartupSettings(resources, profile, t);
    EXPECT_EQ(t.caption, "");
}

TEST(RegionMasks, WrittenIntoTheWorkFolderWithSafeNamesOnly)
{
    ScratchFolder work;
    ProjectDescription project = ParseProjectText(kProjectText);
    std::vector<RegionMask> masks = {{"round", {1, 2, 3}}, {"none", {}}};
    MemoryResources resources(BuildProject(project, masks, {}, {}, {}));
    std::vector<std::string> files;
    LoadRegionMasks(resources, work.path(), files);
    // The list holds the names in the order of the masks, also of the one that has no data and
    // gets no file.
    EXPECT_EQ(files, (std::vector<std::string>{"round", "none"}));
    EXPECT_EQ(ReadFileBytes(work.path() + "round.msk"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(PathExists(work.path() + "none.msk"));

    // A mask resource made by other means with a name that leaves the folder.
    resources.items[MemoryResources::Key(kProjectResourceType, "RG")] =
        EncodePackedRecord(WriteRegionMasks({{"../escape", {9}}, {"..", {9}}}));
    // Emptied so that the check below speaks for this load alone.
    files.clear();
    LoadRegionMasks(resources, work.path(), files);
    EXPECT_TRUE(files.empty());
    EXPECT_FALSE(PathExists(work.path() + "../escape.msk"));

    EXPECT_THROW(BuildProject(project, {{"a/b", {1}}}, {}, {}, {}), std::runtime_error);
}

TEST(RegionMasks, WithoutAWorkFolderNothingIsWrittenIntoTheCurrentFolder)
{
    ScratchFolder current;
    ProjectDescription project = ParseProjectText(kProjectText);
    MemoryResources resources(BuildProject(project, {{"round", {1, 2, 3}}}, {}, Bytes("BM picture"), {}));
    const std::filesystem::path before = std::filesystem::current_path();
    // With an empty work folder a path such as "" + "round.msk" is relative and would land in the
    // current folder. An empty scratch folder is made current so that such a file would be found.
    std::filesystem::current_path(std::filesystem::u8path(current.path()));
    std::vector<std::string> files;
    LoadRegionMasks(resources, "", files);
    const std::string picture = WriteAboutPicture(resources, "");
    // Restored before the checks and before the scratch folder is destroyed, since Windows does
    // not remove a folder that is still current.
    std::filesystem::current_path(before);
    EXPECT_EQ("", picture);
    EXPECT_FALSE(PathExists(current.path() + "round.msk"));
    EXPECT_FALSE(PathExists(current.path() + "Tarvek.BK"));
}

TEST(AboutPicture, WrittenOncePerRun)
{
    ScratchFolder work;
    MemoryResources resources(SampleBuild());
    std::string path = WriteAboutPicture(resources, work.path());
    ASSERT_EQ(path, work.path() + "Tarvek.BK");
    EXPECT_EQ(ReadFileBytes(path), Bytes("BM picture"));
    // Different contents make a second write visible: the path must come back while the file stays
    // as it is.
    WriteFileBytes(path, Bytes("kept"));
    EXPECT_EQ(WriteAboutPicture(resources, work.path()), path);
    EXPECT_EQ(ReadFileBytes(path), Bytes("kept"));
}

}  // namespace

// Script sources are compiled into the resource; a compiled file is taken as
// it is; a source that does not compile, or a title given twice, stops it.
TEST(ProjectFolder, ScriptsAreCompiledOrTakenAsTheyAre)
{
    ScratchFolder scratch;
    const std::string project = scratch.path();
    MakeDirectory(project + "scripts");
    WriteFileBytes(project + "project.txt", Bytes("identity = Software\\Test\n"));
    WriteFileBytes(project + "scripts" + kPathSeparator + "Initialize.zss", Bytes("var started = 1;\n"));
    WriteFileBytes(project + "scripts" + kPathSeparator + "Other.zsc", Bytes("ZS1b-as-given"));

    std::map<std::string, std::vector<uint8_t>> scripts;
    // Unpacks the scripts of the build, so the checks see the bytes the player would get. Other
    // resource types are passed over.
    for (const auto& item : BuildProjectFolder(project).resources)
        if (item.type == kScriptResourceType) scripts[item.name] = DecodePackedRecordOrThrow(item.bytes.data(), item.bytes.size());
    ASSERT_EQ(2u, scripts.size());
    // Compiled scripts begin with these four characters. The rest depends on the compiler and is
    // not compared.
    EXPECT_EQ("ZS1b", std::string(scripts["Initialize"].begin(), scripts["Initialize"].begin() + 4));
    EXPECT_EQ(Bytes("ZS1b-as-given"), scripts["Other"]);

    // This source compiles, so the title it shares with Other.zsc is the reason for the exception.
    WriteFileBytes(project + "scripts" + kPathSeparator + "Other.zss", Bytes("var ok = 1;\n"));
    EXPECT_THROW(BuildProjectFolder(project), std::runtime_error);
    // Must go before the next build, which would otherwise fail over the repeated title and not
    // over the broken script.
    std::remove((project + "scripts" + kPathSeparator + "Other.zss").c_str());

    WriteFileBytes(project + "scripts" + kPathSeparator + "Broken.zss", Bytes("var x = ;\n"));
    try {
        BuildProjectFolder(project);
        ADD_FAILURE() << "a script that does not compile was packed";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find("error: line 0:")) << error.what();
    }
}

// File titles are UTF-8 names; resource names are ANSI.
TEST(ProjectFolder, ScriptTitlesBecomeAnsiResourceNames)
{
    ScratchFolder scratch;
    // The title contains a non-ASCII letter, so the path is built from UTF-8 explicitly; a plain
    // narrow string would be read in the code page under Windows.
    const std::filesystem::path project = std::filesystem::u8path(scratch.path());
    std::filesystem::create_directory(project / "scripts");
    WriteFileBytes(scratch.path() + "project.txt", Bytes("identity = Software\\Test\n"));
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the folder is read.
    std::ofstream(project / "scripts" / std::filesystem::u8path("Caf\xC3\xA9.zsc"), std::ios::binary) << "ZS1b";
    std::vector<std::string> names;
    for (const auto& item : BuildProjectFolder(scratch.path()).resources)
        if (item.type == kScriptResourceType) names.push_back(item.name);
    // The two UTF-8 bytes of é have become the single byte E9.
    EXPECT_EQ(std::vector<std::string>{"Caf\xE9"}, names);

    // This character has no byte in the code page, so no resource name can be made and the whole
    // build stops.
    std::ofstream(project / "scripts" / std::filesystem::u8path("\xE6\x97\xA5.zsc"), std::ios::binary) << "ZS1b";
    EXPECT_THROW(BuildProjectFolder(scratch.path()), std::runtime_error);
}

// Menu files become packed MENUS resources named by their titles.
TEST(ProjectFolder, MenuFilesBecomeMenuResources)
{
    ScratchFolder scratch;
    const std::string project = scratch.path();
    MakeDirectory(project + "menus");
    WriteFileBytes(project + "project.txt", Bytes("identity = Software\\Test\n"));
    WriteFileBytes(project + "menus" + kPathSeparator + "FileMenu.mnu", Bytes("menu bytes"));
    // Has the wrong extension and must be left out, which the count of one below confirms.
    WriteFileBytes(project + "menus" + kPathSeparator + "notes.txt", Bytes("not a menu"));

    std::map<std::string, std::vector<uint8_t>> menus;
    for (const auto& item : BuildProjectFolder(project).resources)
        if (item.type == "MENUS") menus[item.name] = DecodePackedRecordOrThrow(item.bytes.data(), item.bytes.size());
    ASSERT_EQ(1u, menus.size());
    // Menu bytes are packed as they are: unpacking gives back the file's contents unchanged.
    EXPECT_EQ(Bytes("menu bytes"), menus["FileMenu"]);
}
