// File-name patterns of Folder.files: '?' stands for any one character,
// '*' for any run of characters; letters match without case.
#pragma once

#include <string>
#include <vector>

// Letters are compared as the C runtime's default locale lower-cases wide
// characters: A to Z only.
bool WildcardMatch(const std::u16string& pattern, const std::u16string& name);

// "*.txt;*.log" as its patterns in order. The list ends at its first empty
// element (so "a;;b" is just "a", and "" has none).
std::vector<std::u16string> SplitPatternList(const std::u16string& text);
