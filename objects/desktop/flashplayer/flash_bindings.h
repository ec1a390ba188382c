// The script-side copies of bound movie variables: a table of bound names,
// each with its value cell, and a table of the path prefixes those names
// pass through (counted, so a prefix lives while any name below it is
// bound). Names compare without regard to ASCII letter case.
#pragma once

#include <cstdint>
#include <forward_list>
#include <string>

#include "engine/vm/value.h"

struct ScriptVM;

constexpr unsigned kBindingChains = 17;

// The chain of a name: a shift-and-xor hash over its case-folded units.
unsigned BindingChain(const std::u16string& name);

class FlashBindings {
public:
    struct Binding {
        std::u16string name;
        ScriptValue cell;  // undefined until a pull or a script write
    };

    // False when the name was already bound.
    bool Bind(const std::u16string& name);
    // False when the name was not bound.
    bool Unbind(const std::u16string& name);
    void Clear();

    // The cell of a bound name, or null.
    ScriptValue* Find(const std::u16string& name);
    bool IsPathPrefix(const std::u16string& name) const;

    // Every binding, chain 0 to 16, each from its newest entry.
    template <class Visit>
    void ForEach(Visit&& visit)
    {
        for (auto& chain : bindings_)
            for (Binding& binding : chain) visit(binding);
    }
    // Keeps the cells' values alive across a collection.
    void Mark(ScriptVM* vm) const;

private:
    struct Prefix {
        std::u16string path;
        uint32_t count;
    };
    void CountPrefixes(const std::u16string& name, int delta);

    std::forward_list<Binding> bindings_[kBindingChains];
    std::forward_list<Prefix> prefixes_[kBindingChains];
};
