/*
 * Keeps bound names and their path prefixes in two hash tables with the same number of chains.
 * Binding and unbinding a name also adjust the counts of its prefixes, so the two tables stay in
 * step. Lookup, removal and prefix tests pick a chain with BindingChain and then compare names in
 * it.
 */
#include "objects/desktop/flashplayer/flash_bindings.h"

#include "engine/vm/gc.h"

namespace {

char16_t fold(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit; }

bool same_name(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

}  // namespace

unsigned BindingChain(const std::u16string& name)
{
    // Units are folded before hashing, so names that same_name calls equal share a chain: "a" and
    // "A" both give 97 % 17 = 12.
    uint32_t h = 0;
    for (char16_t unit : name) h = (h >> 7) ^ (h >> 16) ^ uint32_t(fold(unit)) ^ (h << 5);
    return h % kBindingChains;
}

bool FlashBindings::Bind(const std::u16string& name)
{
    if (Find(name)) return false;
    bindings_[BindingChain(name)].push_front(Binding{name, value_undefined()});
    CountPrefixes(name, +1);
    return true;
}

bool FlashBindings::Unbind(const std::u16string& name)
{
    auto& chain = bindings_[BindingChain(name)];
    for (auto before = chain.before_begin(), it = chain.begin(); it != chain.end(); before = it++) {
        if (!same_name(it->name, name)) continue;
        // Erasing the node destroys its name, so a copy is kept for the prefix counts.
        std::u16string bound = it->name;
        chain.erase_after(before);
        CountPrefixes(bound, -1);
        return true;
    }
    return false;
}

void FlashBindings::Clear()
{
    for (auto& chain : bindings_) chain.clear();
    for (auto& chain : prefixes_) chain.clear();
}

ScriptValue* FlashBindings::Find(const std::u16string& name)
{
    // The returned pointer stays valid while other names come and go, because list nodes do not
    // move.
    for (Binding& binding : bindings_[BindingChain(name)])
        if (same_name(binding.name, name)) return &binding.cell;
    return nullptr;
}

bool FlashBindings::IsPathPrefix(const std::u16string& name) const
{
    for (const Prefix& prefix : prefixes_[BindingChain(name)])
        if (same_name(prefix.path, name)) return true;
    return false;
}

void FlashBindings::Mark(ScriptVM* vm) const
{
    for (const auto& chain : bindings_)
        for (const Binding& binding : chain) heap_mark_value(vm, binding.cell);
}

// Every '.' after the first unit ends a prefix: a.b.c counts a and a.b.
void FlashBindings::CountPrefixes(const std::u16string& name, int delta)
{
    // Starting at 1 keeps a leading '.' from producing an empty prefix.
    for (size_t dot = name.find(u'.', 1); dot != std::u16string::npos; dot = name.find(u'.', dot + 1)) {
        std::u16string path = name.substr(0, dot);
        auto& chain = prefixes_[BindingChain(path)];
        bool found = false;
        for (auto before = chain.before_begin(), it = chain.begin(); it != chain.end(); before = it++) {
            if (!same_name(it->path, path)) continue;
            found = true;
            it->count += delta;
            // The erased node invalidates the iterator, so the loop must end right after. With a.b
            // and a.c bound, "a" counts 2 and goes with the second unbind.
            if (it->count == 0) chain.erase_after(before);
            break;
        }
        if (!found && delta > 0) chain.push_front(Prefix{path, 1});
    }
}
