// The texts of a project folder (project.txt, file and folder names) are
// UTF-8; the player keeps names in the archive as UTF-16 and everything
// else as ANSI text of the code page it runs under.
#pragma once

#include <stdexcept>
#include <string>

// A text the player could not read back as it was written.
struct UnstorableText : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// UTF-16 straight from UTF-8; malformed UTF-8 throws UnstorableText.
std::u16string Utf16FromUtf8(const std::string& text);

// ANSI text in the code page this writer runs under, which is the one the
// player reads it with; a character that code page cannot hold (or
// malformed UTF-8) throws UnstorableText naming the text.
std::string AnsiFromUtf8(const std::string& text);
