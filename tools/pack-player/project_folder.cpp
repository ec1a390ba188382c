/*
 * Turns a project folder into the resources and archive bytes that make up a player.
 * BuildProjectFolder gathers the inputs: project.txt goes through ParseProjectText, which finds a
 * setter for each name in one table, while masks, scripts, menus and plain files come from
 * sub-folders. BuildProject then packs them into named resources and builds the archive. Nothing
 * is written to disk here, and errors leave as exceptions. Text is read as UTF-8, and most of it
 * is converted to ANSI before it is stored.
 */
#include "project_folder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "crypto/key_derivation.h"
#include "engine/compiler/compiler.h"
#include "engine/vm/engine_stream.h"
#include "file_system.h"
#include "identity_record.h"
#include "packed_record.h"
#include "project_password.h"
#include "project_resources.h"
#include "text_codec.h"
#include "writer_text.h"

namespace fs = std::filesystem;

namespace {

// The carriage return is stripped as well, so files with Windows line ends parse the same. Text of
// blanks alone becomes empty.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Base 0 lets the prefix choose the radix: "0x10" is 16 and "010" is 8. Trailing text is refused:
// "12px" uses 2 of its 4 characters. "-1" wraps to the largest 64-bit value and fails the range
// test. Every refusal, stoull's own included, is a std::logic_error, which ParseProjectText turns
// into a message with the line number.
uint32_t ParseNumber(const std::string& value)
{
    size_t used = 0;
    unsigned long long n = std::stoull(value, &used, 0);
    if (used != value.size() || n > 0xFFFFFFFFull) throw std::invalid_argument(value);
    return static_cast<uint32_t>(n);
}

using Setter = std::function<void(ProjectDescription&, const std::string&)>;

// Makes a setter for one numeric field and refuses values the field cannot hold: for an 8-bit
// unsigned T, 300 becomes 44, differs from n and throws. For a signed 32-bit T, 0xFFFFFFFF passes
// and stores -1, because the comparison is made unsigned; that is how a negative number can be
// written.
template <typename T>
Setter Number(T ProjectSettings::*field)
{
    return [field](ProjectDescription& p, const std::string& v) {
        uint32_t n = ParseNumber(v);
        if (static_cast<T>(n) != n) throw std::invalid_argument(v);
        p.settings.*field = static_cast<T>(n);
    };
}

// Text too long for the fixed-size buffer is cut without an error. The limit applies to the ANSI
// bytes, hence the conversion first.
Setter Text(std::string ProjectSettings::*field)
{
    return [field](ProjectDescription& p, const std::string& v) {
        p.settings.*field = TruncateToBuffer(AnsiFromUtf8(v), kTextBufferSize);
    };
}

// Unlike Text, this stores the whole string without cutting it. The index is the position in
// appTexts, one less than the number in names such as appText2.
Setter AppText(int index)
{
    return [index](ProjectDescription& p, const std::string& v) { p.settings.appTexts[index] = AnsiFromUtf8(v); };
}

Setter AboutText(int index)
{
    return [index](ProjectDescription& p, const std::string& v) { p.settings.aboutTexts[index] = AnsiFromUtf8(v); };
}

// Takes two member pointers, the font within the settings and the field within the font, so both
// fonts share one setter. The number is cast without Number's range test; if the field is a signed
// 32-bit one, 0xFFFFFFF4 stores -12.
template <typename T>
Setter FontNumber(LogFontRecord ProjectSettings::*font, T LogFontRecord::*field)
{
    return [font, field](ProjectDescription& p, const std::string& v) {
        (p.settings.*font).*field = static_cast<T>(ParseNumber(v));
    };
}

Setter FontFace(LogFontRecord ProjectSettings::*font)
{
    return [font](ProjectDescription& p, const std::string& v) {
        (p.settings.*font).faceName = TruncateToBuffer(AnsiFromUtf8(v), kFaceNameSize);
    };
}

// The keys are the exact, case-sensitive names allowed in project.txt; a new setting needs only an
// entry here. The table is built on the first call and then shared, so the setters keep no state
// and change only the project they are given.
const std::map<std::string, Setter>& Setters()
{
    using S = ProjectSettings;
    static const std::map<std::string, Setter> setters = {
        {"identity", [](ProjectDescription& p, const std::string& v) { p.identity = Utf16FromUtf8(v); }},
        {"startMovie", [](ProjectDescription& p, const std::string& v) {
             p.movies.startMovie = TruncateToBuffer(AnsiFromUtf8(v), 260);
         }},
        {"listValue", [](ProjectDescription& p, const std::string& v) { p.movies.listValue = ParseNumber(v); }},
        {"installer", [](ProjectDescription& p, const std::string& v) { p.installer = AnsiFromUtf8(v); }},
        {"projectPassword", [](ProjectDescription& p, const std::string& v) {
             const std::string password = AnsiFromUtf8(v);
             // The limit is tested on the ANSI bytes, before the encoder writes into the movie
             // record. std::length_error is a logic error, so the user sees it as a bad value for
             // this line.
             if (password.size() > kProjectPasswordMaxLength) throw std::length_error("password too long");
             EncodeProjectPassword(password.c_str(), p.movies.projectPassword);
         }},
        {"productName", AppText(0)}, {"appText2", AppText(1)}, {"appText3", AppText(2)},
        {"legalNotice", AppText(3)}, {"appText5", AppText(4)}, {"appText6", AppText(5)}, {"version", AppText(6)},
        {"windowShape", Number(&S::windowShape)}, {"borderStyle", Number(&S::borderStyle)},
        {"borderIcons", Number(&S::borderIcons)}, {"scaleMode", Number(&S::scaleMode)},
        {"maskFile", Text(&S::maskFile)}, {"caption", Text(&S::caption)},
        {"windowSize", Number(&S::windowSize)}, {"width", Number(&S::width)}, {"height", Number(&S::height)},
        {"pos", Number(&S::pos)}, {"x", Number(&S::x)}, {"y", Number(&S::y)}, {"bKeepRatio", Number(&S::bKeepRatio)},
        {"lBtnClk", Number(&S::lBtnClk)}, {"rBtnClk", Number(&S::rBtnClk)}, {"keyPress", Number(&S::keyPress)},
        {"exitKeys", Number(&S::exitKeys)}, {"kioskFlags", Number(&S::kioskFlags)},
        {"hotKeyCode", Number(&S::hotKeyCode)}, {"hotKeyModifiers", Number(&S::hotKeyModifiers)},
        {"contextMenu", Number(&S::contextMenu)}, {"behaviourFlags", Number(&S::behaviourFlags)},
        {"soundHelpFlags", Number(&S::soundHelpFlags)}, {"backgroundColor", Number(&S::backgroundColor)},
        {"helpFile", Text(&S::helpFile)},
        {"websiteCaption", AboutText(0)}, {"websiteAddress", AboutText(1)},
        {"emailCaption", AboutText(2)}, {"emailAddress", AboutText(3)},
        {"websiteColor", Number(&S::websiteColor)}, {"emailColor", Number(&S::emailColor)},
        {"websiteFontFace", FontFace(&S::websiteFont)}, {"emailFontFace", FontFace(&S::emailFont)},
        {"websiteFontHeight", FontNumber(&S::websiteFont, &LogFontRecord::height)},
        {"emailFontHeight", FontNumber(&S::emailFont, &LogFontRecord::height)},
        {"websiteFontWeight", FontNumber(&S::websiteFont, &LogFontRecord::weight)},
        {"emailFontWeight", FontNumber(&S::emailFont, &LogFontRecord::weight)},
        {"websiteFontUnderline", FontNumber(&S::websiteFont, &LogFontRecord::underline)},
        {"emailFontUnderline", FontNumber(&S::emailFont, &LogFontRecord::underline)},
        {"aboutFlags", Number(&S::aboutFlags)}, {"backgroundPath", Text(&S::backgroundPath)},
    };
    return setters;
}

// An empty file gives an empty vector; only one that cannot be opened throws.
std::vector<uint8_t> ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.u8string());
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The result keeps its dot, so callers compare with ".msk" and the like, and a file ending in
// ".MSK" matches too.
std::string LowerExtension(const fs::path& path)
{
    std::string ext = path.extension().u8string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Regular files of a folder, sorted by name.
std::vector<fs::path> FilesOf(const fs::path& folder)
{
    std::vector<fs::path> paths;
    // A missing folder counts as an empty one, which makes masks, scripts and menus optional.
    if (!fs::is_directory(folder)) return paths;
    for (const auto& item : fs::directory_iterator(folder))
        if (item.is_regular_file()) paths.push_back(item.path());
    // Directory order is unspecified; sorting keeps the order of the resources stable from build
    // to build.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Files of one extension in a folder, as (title, bytes), sorted by name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> FilesWithExtension(const fs::path& folder,
                                                                             const std::string& extension)
{
    // The title is the file name without its extension, converted to ANSI because it becomes a
    // mask or resource name.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> found;
    for (const auto& path : FilesOf(folder))
        if (LowerExtension(path) == extension) found.emplace_back(AnsiFromUtf8(path.stem().u8string()), ReadFileBytes(path));
    return found;
}

// A script source compiled into a compiled-script image, as the player's
// start-up compiles nothing: every script resource is compiled here.
std::vector<uint8_t> CompileScriptSource(const fs::path& path)
{
    // The compiler has two ways to report: the fixed message buffer, or a longer text it allocates
    // and leaves to the caller to free. The longer one wins when present, and is copied before it
    // is freed.
    char message[1024] = {};
    char* long_diagnostics = nullptr;
    CompilerHost host{message, sizeof message, &long_diagnostics, nullptr, false, false};
    EngineStream* image = compile_source_file(&host, path.u8string().c_str(), COMPILE_ALL_PASSES, nullptr, nullptr);
    std::string diagnostics = long_diagnostics ? long_diagnostics : message;
    std::free(long_diagnostics);
    if (!image) throw std::runtime_error(path.u8string() + " does not compile:\n" + diagnostics);
    // The bytes are read through the stream, so they are copied before it is closed.
    const uint8_t* bytes = engine_stream_bytes(image);
    std::vector<uint8_t> result(bytes, bytes + engine_stream_length(image));
    engine_stream_close(image);
    return result;
}

// scripts/: sources (.zss) are compiled, compiled files (.zsc) taken as they
// are; one resource per title, so a title given both ways is refused.
std::vector<std::pair<std::string, std::vector<uint8_t>>> ProjectScripts(const fs::path& folder)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> scripts;
    std::set<std::string> titles;
    for (const auto& path : FilesOf(folder)) {
        std::string ext = LowerExtension(path);
        // Files with other extensions are skipped silently, so notes can lie beside the scripts.
        if (ext != ".zss" && ext != ".zsc") continue;
        std::string title = AnsiFromUtf8(path.stem().u8string());  // a resource name
        // With intro.zsc and intro.zss both present, the sorted order takes the compiled one first
        // and the source then throws, before any time goes into compiling it.
        if (!titles.insert(title).second) throw std::runtime_error("script " + title + " is given twice");
        scripts.emplace_back(title, ext == ".zss" ? CompileScriptSource(path) : ReadFileBytes(path));
    }
    return scripts;
}

}  // namespace

// Reads one "name = value" per line and applies the settings in file order, so a repeated name
// overwrites the earlier value. Any bad line stops the parse with its number, and no partly filled
// project is returned.
ProjectDescription ParseProjectText(const std::string& text)
{
    ProjectDescription project;
    // This default is set before the lines are read, so that a listValue line can replace it.
    project.movies.listValue = 2;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines are counted too, so the number in a message matches what an
        // editor shows.
        ++number;
        std::string content = Trim(line);
        // A # starts a comment only as the first visible character; further on it belongs to the
        // value.
        if (content.empty() || content[0] == '#') continue;
        // Only the first = separates, so "caption = a=b" sets the caption to "a=b". A value may be
        // empty, which clears a text but is refused for a number.
        size_t eq = content.find('=');
        if (eq == std::string::npos)
            throw std::runtime_error("project.txt line " + std::to_string(number) + ": expected name = value");
        std::string name = Trim(content.substr(0, eq)), value = Trim(content.substr(eq + 1));
        auto setter = Setters().find(name);
        if (setter == Setters().end())
            throw std::runtime_error("project.txt line " + std::to_string(number) + ": unknown setting " + name);
        // Setters throw without knowing their line, and it is added here. Logic errors become a
        // plain "bad value", while UnstorableText passes its own reason on.
        try {
            setter->second(project, value);
        } catch (const std::logic_error&) {
            throw std::runtime_error("project.txt line " + std::to_string(number) + ": bad value for " + name);
        } catch (const UnstorableText& error) {
            throw std::runtime_error("project.txt line " + std::to_string(number) + ": " + name + ": " + error.what());
        }
    }
    // Checked after the loop because the line may stand anywhere. An identity given with no value
    // is refused in the same way.
    if (project.identity.empty()) throw std::runtime_error("project.txt: identity is required");
    return project;
}

ProjectBuild BuildProject(const ProjectDescription& project, const std::vector<RegionMask>& masks,
                          const std::vector<std::pair<std::string, std::vector<uint8_t>>>& scripts,
                          const std::vector<uint8_t>& about_picture, const std::vector<ArchiveNode>& files)
{
    // All mask names are checked before anything is packed, so one unusable name stops the whole
    // build.
    for (const auto& mask : masks)
        if (!IsSafeEntryName(mask.name)) throw std::runtime_error("mask name not usable as a file name: " + mask.name);

    ProjectBuild build;
    // The bytes are taken by value: temporaries are moved into the list, while stamp and
    // settings_record are copied and stay usable by the caller.
    auto add = [&](const std::string& type, const std::string& name, std::vector<uint8_t> bytes) {
        build.resources.push_back({type, name, std::move(bytes)});
    };
    ByteWriter settings;
    WriteProjectSettings(project.settings, settings);
    // The record is packed once and kept, because the signature is computed over these packed
    // bytes and the same bytes must go into "ST". Signing the plain settings, or packing again for
    // "ST", could leave the two out of step.
    auto settings_record = EncodePackedRecord(settings.Bytes());
    // ComputeDataSignature gets no size for its output, so the 16 bytes must be there before the
    // call.
    std::vector<uint8_t> stamp(16);
    ComputeDataSignature(settings_record.data(), settings_record.size(), stamp.data());

    add(kProjectResourceType, "ID", BuildIdentityRecord(project.identity));
    add(kProjectResourceType, "CS", stamp);
    add(kProjectResourceType, "ST", settings_record);
    add(kProjectResourceType, "RG", EncodePackedRecord(WriteRegionMasks(masks)));
    add(kProjectResourceType, "ML", EncodePackedRecord(WriteMovieList(project.movies)));
    // The installer and about picture are optional: when empty, their resources are left out
    // rather than stored as empty records. The others are always written, even with no masks.
    if (!project.installer.empty())
        add(kProjectResourceType, "FP", EncodePackedRecord(BuildInstallerRecord(project.installer)));
    if (!about_picture.empty()) add(kProjectResourceType, "BK", EncodePackedRecord(about_picture));
    // Each script is stored under its title, which is why ProjectScripts refuses a repeated one.
    for (const auto& script : scripts) add(kScriptResourceType, script.first, EncodePackedRecord(script.second));
    build.archive = BuildAppArchive(files);
    return build;
}

// Only project.txt is required. Paths are built from UTF-8, so folder must be given in that
// encoding.
ProjectBuild BuildProjectFolder(const std::string& folder)
{
    fs::path root = fs::u8path(folder);
    auto text = ReadFileBytes(root / "project.txt");
    // Parsing comes before the other inputs are read, so a mistake in the text shows up before any
    // script is compiled.
    ProjectDescription project = ParseProjectText(std::string(text.begin(), text.end()));

    std::vector<RegionMask> masks;
    for (auto& file : FilesWithExtension(root / "masks", ".msk")) masks.push_back({file.first, std::move(file.second)});
    auto scripts = ProjectScripts(root / "scripts");
    std::vector<uint8_t> about;
    // An absent picture leaves about empty, which BuildProject takes as having none.
    if (fs::exists(root / "about.bmp")) about = ReadFileBytes(root / "about.bmp");
    std::vector<ArchiveNode> files;
    // ArchiveTreeFromFolder throws on a missing folder, unlike FilesOf, so its presence is tested
    // first. Without it the archive is still built, with no entries.
    if (fs::is_directory(root / "files")) files = ArchiveTreeFromFolder((root / "files").u8string());
    ProjectBuild build = BuildProject(project, masks, scripts, about, files);
    // Menu resources for the Menu object's load, packed as they stand.
    for (auto& file : FilesWithExtension(root / "menus", ".mnu"))
        build.resources.push_back({"MENUS", file.first, EncodePackedRecord(file.second)});
    return build;
}
