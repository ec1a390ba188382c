/*
 * Turns command strings into menu command ids, raw resource bytes into a tree of items, and item
 * texts into accelerators, without touching a window. Parsing runs through one forward cursor:
 * ReadItems reads a count and hands each entry to ReadItem, which calls ReadItems again for a
 * sub-menu. A failed read anywhere ends the whole parse with false. Id allocation keeps no record
 * of its own and asks the caller's predicate which ids are in use.
 */
#include "objects/desktop/menu/menu_rules.h"

#include "objects/desktop/hotkey_text.h"

namespace {

constexpr uint32_t kProbeStep = 191;
constexpr uint32_t kProbeLimit = 53999;
constexpr uint32_t kOverflowFirst = 54000, kOverflowLast = 56998;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t left() const { return size_ - pos_; }
    bool U32(uint32_t& value)
    {
        if (left() < 4) return false;
        value = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 | uint32_t(data_[pos_ + 2]) << 16 |
                uint32_t(data_[pos_ + 3]) << 24;
        pos_ += 4;
        return true;
    }
    bool String(std::u16string& text)
    {
        uint32_t count;
        if (!U32(count)) return false;
        text.clear();
        if (count == 0) return true;
        // Dividing the bytes left, rather than doubling count, keeps a huge count from overflowing
        // the check.
        if (count > left() / 2) return false;
        for (uint32_t i = 0; i < count; i++)
            text.push_back(char16_t(data_[pos_ + 2 * i] | data_[pos_ + 2 * i + 1] << 8));
        pos_ += size_t(count) * 2;
        size_t end = text.find(u'\0');
        if (end != std::u16string::npos) text.resize(end);  // the terminator, or an early one
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    // Advances only after a bounds check, so it never passes size_ and the subtraction in left()
    // cannot wrap.
    size_t pos_ = 0;
};

constexpr size_t kSmallestItem = 6 * 4;  // three u32 and three empty strings

bool ReadItems(Reader& in, std::vector<MenuResourceItem>& items, int depth);

bool ReadItem(Reader& in, MenuResourceItem& item, int depth)
{
    uint32_t ignored;
    if (!in.U32(item.flags) || !in.U32(ignored) || !in.U32(ignored)) return false;
    if (!in.String(item.command) || !in.String(item.caption) || !in.String(item.icon)) return false;
    if (!(item.flags & kMenuItemPopup)) return true;
    // Top-level items have depth 0, so a pop-up among items at depth 32 is refused, which bounds
    // the recursion.
    if (depth >= kMaxMenuDepth) return false;
    return ReadItems(in, item.children, depth + 1);
}

bool ReadItems(Reader& in, std::vector<MenuResourceItem>& items, int depth)
{
    uint32_t count;
    // The check comes before resize so that a forged count cannot demand a huge allocation: with
    // 240 bytes left, at most 10 items pass.
    if (!in.U32(count) || count > in.left() / kSmallestItem) return false;
    items.resize(count);
    for (MenuResourceItem& item : items)
        if (!ReadItem(in, item, depth)) return false;
    return true;
}

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

uint32_t MenuCommandHash(const std::string& command)
{
    uint32_t h = 0;
    // Bytes are taken unsigned so that those above 127 do not sign-extend. "ab" gives 97, then 98
    // ^ 3104 = 3138.
    for (unsigned char b : command) h = (h >> 7) ^ (h >> 16) ^ b ^ (h << 5);
    return h;
}

int32_t FindFreeMenuCommandId(const std::string& command, const std::function<bool(uint32_t)>& taken)
{
    // For "ab", 3138 % 191 = 82, so probing starts at 47082 and goes on to 47273 if that is taken.
    uint32_t id = MenuCommandHash(command) % kProbeStep + kFirstMenuCommandId;
    while (id < kProbeLimit && taken(id)) id += kProbeStep;
    if (id < kProbeLimit) return int32_t(id);
    for (id = kOverflowFirst; id <= kOverflowLast; id++)
        if (!taken(id)) return int32_t(id);
    return -1;
}

bool ParseMenuResource(const uint8_t* data, size_t size, std::vector<MenuResourceItem>& items)
{
    Reader in(data, size);
    uint32_t ignored;
    std::u16string text;
    for (int i = 0; i < 3; i++)
        if (!in.U32(ignored)) return false;
    for (int i = 0; i < 3; i++)
        if (!in.String(text)) return false;
    // A bad header leaves the caller's items untouched; a failure after this point can leave them
    // partly filled.
    items.clear();
    return ReadItems(in, items, 0);
}

bool AcceleratorFromItemText(const std::string& text, MenuAccelerator& accelerator)
{
    size_t tab = text.find('\t');
    if (tab == std::string::npos) return false;
    HotKey hot = ParseHotKeyText(Trim(text.substr(tab + 1)));
    accelerator.key = hot.key;
    accelerator.virt = 0x01;  // FVIRTKEY
    if (hot.modifiers & kHotKeyControl) accelerator.virt |= 0x08;
    if (hot.modifiers & kHotKeyAlt) accelerator.virt |= 0x10;
    if (hot.modifiers & kHotKeyShift) accelerator.virt |= 0x04;
    return true;
}
