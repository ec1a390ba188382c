// A data file kept in memory: sections in the order they were first
// written, names matched without regard to case as the system's profile
// functions match them.
#pragma once

#include <strings.h>

#include <string>
#include <utility>
#include <vector>

#include "objects/desktop/datafile/datafile_tree.h"

// Reads and writes both find their section through section_keys, a linear search where the first
// match wins. If sections holds one name twice, section_names lists both, but read and write reach
// only the first.
class MemoryProfile : public DataFileProfile {
public:
    using Keys = std::vector<std::pair<std::string, std::string>>;

    void write(const std::string& section, const char* key, const std::string& value) override
    {
        // Never null here, because passing true makes a missing section.
        Keys& keys = section_keys(section, true)->second;
        for (auto& entry : keys)
            if (same(entry.first, key)) {
                // The entry keeps its place and the spelling it was first written with, so text()
                // shows the original order.
                entry.second = value;
                return;
            }
        keys.emplace_back(key, value);
    }

    std::string read(const std::string& section, const char* key, const char* fallback) override
    {
        if (auto* found = section_keys(section, false))
            for (auto& entry : found->second)
                if (same(entry.first, key)) return entry.second;
        // Reached for a missing section and a missing key alike; a key present with empty text
        // returns that empty text instead.
        return fallback;
    }

    std::vector<std::string> section_names() override
    {
        std::vector<std::string> names;
        for (auto& section : sections) names.push_back(section.first);
        return names;
    }

    // "[section]" lines with "key=value" lines, one string.
    std::string text() const
    {
        std::string out;
        for (auto& section : sections) {
            out += "[" + section.first + "]\n";
            for (auto& entry : section.second) out += entry.first + "=" + entry.second + "\n";
        }
        return out;
    }

    // Public so that tests can lay out a file directly, including repeated sections that write
    // would merge.
    std::vector<std::pair<std::string, Keys>> sections;

private:
    static bool same(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

    // The returned pointer points into sections, so use it before another section is added, which
    // may move the elements.
    std::pair<std::string, Keys>* section_keys(const std::string& name, bool make)
    {
        for (auto& section : sections)
            if (same(section.first, name)) return &section;
        if (!make) return nullptr;
        sections.emplace_back(name, Keys());
        return &sections.back();
    }
};
