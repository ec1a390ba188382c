// The project settings record and its stream form (resource "ST" and the
// profile value "Options"). Texts are ANSI; fixed text fields hold at most
// 259 characters, as their 260-byte buffers did; optional texts may be null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "byte_stream.h"

constexpr size_t kTextBufferSize = 260;
constexpr size_t kSettingsOpaqueBlockSize = 62;
constexpr size_t kFaceNameSize = 32;

using OptionalText = std::optional<std::string>;

struct LogFontRecord {
    int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    std::string faceName;  // at most 31 characters
};

struct ProjectSettings {
    // Application texts: product name first, legal notice fourth, version seventh.
    OptionalText appTexts[7];

    // Appearance
    uint32_t windowShape = 0, borderStyle = 0, borderIcons = 0, scaleMode = 0;
    std::string maskFile, caption;

    // SizeAndPos
    uint32_t windowSize = 0;
    uint16_t width = 0, height = 0;
    uint32_t pos = 0;
    uint16_t x = 0, y = 0;
    uint32_t bKeepRatio = 0;

    // Interaction
    uint32_t lBtnClk = 0, rBtnClk = 0, keyPress = 0, exitKeys = 0, kioskFlags = 0;
    uint16_t hotKeyCode = 0, hotKeyModifiers = 0;

    // Behaviour
    uint32_t contextMenu = 0, behaviourFlags = 0;

    uint8_t opaqueBlock[kSettingsOpaqueBlockSize] = {};

    // Sound and help
    uint32_t soundHelpFlags = 0, backgroundColor = 0;
    std::string helpFile;

    // About box: website caption, website address, e-mail caption, e-mail address.
    OptionalText aboutTexts[4];
    uint32_t websiteColor = 0, emailColor = 0;
    LogFontRecord websiteFont, emailFont;
    uint32_t aboutFlags = 0, aboutValue = 0;
    std::string backgroundPath, secondPath;

    // Trailing block, kept and written back, not acted on.
    uint32_t trailValue1 = 0;
    OptionalText trailText;
    uint32_t trailValue2 = 0;
    uint8_t trailBytes[16] = {};
    uint32_t trailValue3 = 0;
    std::string trailBuffer;
    uint16_t trailShort1 = 0, trailShort2 = 0;
};

// Reads the stream into S. A stream that ends early stops the reading there:
// the fields not reached keep their values and the answer is false.
bool ReadProjectSettings(ProjectSettings& s, ByteReader& in);
void WriteProjectSettings(const ProjectSettings& s, ByteWriter& out);
void FreeProjectSettings(ProjectSettings& s);

// Counted-string helpers shared by the record readers.
bool ReadRecordString(ByteReader& in, std::string& buffer, size_t buffer_size = kTextBufferSize);
bool ReadRecordStringAlloc(ByteReader& in, OptionalText& text);
void WriteRecordString(ByteWriter& out, const std::string& text);
void WriteRecordStringOrNull(ByteWriter& out, const OptionalText& text);
