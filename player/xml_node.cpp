/*
 * Turns UTF-16 text into a tree of XmlNode objects and offers lookups on it that ignore the case
 * of ASCII letters. XmlNode::Parse runs a Parser, whose Next cuts tokens from the text at pos_,
 * while ParseContent and ParseElement call each other for every nesting level and attach nodes to
 * their parent as they go. An end tag meant for an outer element travels up through pending_end
 * and closes the elements on its way. Errors are held as text offsets and become line and column
 * only after parsing. XmlNodeRef handles own the nodes by counting; parent pointers own nothing.
 */
#include "xml_node.h"

#include <algorithm>

namespace {

// Folds A to Z only, so other letters, accented ones included, must match exactly.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

struct ClearMarker {
    const char16_t* opening;
    const char16_t* closing;
};
// Content runs to the first closing marker and is not parsed. An opening must match in full, so
// <PRE> is a clear section while <PRE class="x"> is an ordinary element.
const ClearMarker kClearSections[] = {
    {u"<![CDATA[", u"]]>"}, {u"<PRE>", u"</PRE>"}, {u"<Script>", u"</Script>"}, {u"<!--", u"-->"}, {u"<!DOCTYPE", u">"},
};

enum TokenKind { kEnd, kClearOpen, kOpen, kOpenEnd, kOpenPi, kCloseEmpty, kClose, kEquals, kQuoted, kWord };

struct Token {
    TokenKind kind = kEnd;
    size_t start = 0, end = 0;  // source span
    int clear = -1;             // index into kClearSections
};

struct Failure {
    int code;
    size_t position;
};

// Good for one parse, since ParseDocument resets neither pos_ nor the flags. The text is borrowed
// and must outlive the parser.
class Parser {
public:
    Parser(const char16_t* text, size_t length) : text_(text), length_(length) {}

    // Parses the whole text into root. Answers false with failure_ set.
    bool ParseDocument(XmlNode* root)
    {
        std::u16string pending_end;
        if (!ParseContent(root, pending_end, 0)) return false;
        // The root has no name, so an end tag met directly in it, such as a lone </a>, matches
        // nothing and is still pending here.
        if (!pending_end.empty() || pending_end_set_) {
            failure_ = {kXmlUnmatched, pending_end_position_};
            return false;
        }
        return true;
    }

    Failure failure_ = {kXmlOk, 0};
    bool implicit_close_ = false;
    size_t implicit_close_position_ = 0;
    size_t pos_ = 0;

private:
    bool StartsWithIgnoringCase(size_t at, const char16_t* marker) const
    {
        for (size_t i = 0; marker[i]; ++i)
            if (at + i >= length_ || Lower(text_[at + i]) != Lower(marker[i])) return false;
        return true;
    }

    // Answers length_ when the marker does not occur, which callers must test for before using the
    // result as an index.
    size_t Find(size_t from, const char16_t* marker) const
    {
        for (size_t at = from; at < length_; ++at)
            if (StartsWithIgnoringCase(at, marker)) return at;
        return length_;
    }

    // at must be below length_. A slash ends a word only when > follows, so the unquoted value in
    // href=a/b stays whole, while <br/> gives the word br and then a closing token.
    bool WordEnds(size_t at) const
    {
        char16_t c = text_[at];
        return IsBlank(c) || c == u'<' || c == u'=' || c == u'>' || (c == u'/' && at + 1 < length_ && text_[at + 1] == u'>');
    }

    // Skips blanks, then consumes one token and leaves pos_ just after it. At the end of the text
    // it returns kEnd however often it is called, which lets each open nesting level see the end
    // for itself.
    Token Next()
    {
        while (pos_ < length_ && IsBlank(text_[pos_])) ++pos_;
        Token t;
        t.start = pos_;
        if (pos_ >= length_) {
            t.end = pos_;
            return t;
        }
        // Has to come before the test for a plain '<', because the openings all start with that
        // character and would otherwise be read as tags.
        for (int i = 0; i < static_cast<int>(std::size(kClearSections)); ++i)
            if (StartsWithIgnoringCase(pos_, kClearSections[i].opening)) {
                t.kind = kClearOpen;
                t.clear = i;
                pos_ += std::char_traits<char16_t>::length(kClearSections[i].opening);
                t.end = pos_;
                return t;
            }
        char16_t c = text_[pos_];
        char16_t n = pos_ + 1 < length_ ? text_[pos_ + 1] : 0;
        if (c == u'<') {
            t.kind = n == u'/' ? kOpenEnd : n == u'?' ? kOpenPi : kOpen;
            pos_ += t.kind == kOpen ? 1 : 2;
        } else if (c == u'/' && n == u'>') {
            t.kind = kCloseEmpty;
            pos_ += 2;
        } else if (c == u'>') {
            t.kind = kClose;
            ++pos_;
        } else if (c == u'=') {
            t.kind = kEquals;
            ++pos_;
        } else if ((c == u'"' || c == u'\'') && QuotedEnd(pos_) < length_) {
            t.kind = kQuoted;
            pos_ = QuotedEnd(pos_) + 1;
        } else {
            t.kind = kWord;
            ++pos_;  // a quote that does not close first counts as a word character
            while (pos_ < length_ && !WordEnds(pos_)) ++pos_;
        }
        t.end = pos_;
        return t;
    }

    // Index of the closing quote, or length_ when a '<' or the end comes first.
    size_t QuotedEnd(size_t open) const
    {
        for (size_t at = open + 1; at < length_; ++at) {
            if (text_[at] == text_[open]) return at;
            if (text_[at] == u'<') return length_;
        }
        return length_;
    }

    std::u16string Slice(size_t start, size_t end) const { return std::u16string(text_ + start, text_ + end); }

    // Makes a single pass over the source, so "&amp;lt;" becomes "&lt;" and is not decoded again.
    // An ampersand that starts none of the five entities fails the parse at its own position; that
    // covers "a & b" as well as numeric references such as "&#65;".
    bool Decode(size_t start, size_t end, std::u16string& out)
    {
        static const struct {
            const char16_t* name;
            char16_t value;
        } entities[] = {{u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&apos;", u'\''}, {u"&quot;", u'"'}};
        out.clear();
        for (size_t at = start; at < end;) {
            if (text_[at] != u'&') {
                out.push_back(text_[at++]);
                continue;
            }
            bool matched = false;
            for (const auto& e : entities) {
                size_t n = std::char_traits<char16_t>::length(e.name);
                // StartsWithIgnoringCase checks only against length_, so the span's own end is
                // tested here; otherwise an entity could match across the end of a value.
                if (at + n <= end && StartsWithIgnoringCase(at, e.name)) {
                    out.push_back(e.value);
                    at += n;
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                failure_ = {kXmlBadEntity, at};
                return false;
            }
        }
        return true;
    }

    static void AddItem(XmlNode* node, XmlItemKind kind, size_t index)
    {
        // The kind sits in the low two bits: the third text (index 2, kind 2) is stored as 10, and
        // 10 / 4 and 10 % 4 give both back. XmlItemKind therefore has room for values 0 to 3 only.
        node->order.push_back(static_cast<uint32_t>(index * 4 + kind));
    }

    // Stores the collected run of text, if there is one, as a single item and resets have_text.
    // Blanks between its words are kept because the run is cut from the source as one span. With
    // decode false, entities stay as written.
    bool FlushText(XmlNode* node, bool& have_text, size_t text_start, size_t text_end, bool decode)
    {
        if (!have_text) return true;
        have_text = false;
        while (text_end > text_start && IsBlank(text_[text_end - 1])) --text_end;
        std::u16string text;
        if (decode) {
            if (!Decode(text_start, text_end, text)) return false;
        } else {
            text = Slice(text_start, text_end);
        }
        node->texts.push_back(std::move(text));
        AddItem(node, kXmlText, node->texts.size() - 1);
        return true;
    }

    // Accepts the node's name followed by a delimiter, so for a node named a the end names "A" and
    // "a/b" match but "ab" does not. The document root has no name and never matches.
    bool EndTagMatches(const XmlNode* node, const std::u16string& end_name) const
    {
        if (!node->name) return false;
        const std::u16string& name = *node->name;
        if (end_name.size() < name.size()) return false;
        for (size_t i = 0; i < name.size(); ++i)
            if (Lower(name[i]) != Lower(end_name[i])) return false;
        if (end_name.size() == name.size()) return true;
        char16_t c = end_name[name.size()];
        return IsBlank(c) || c == u'/' || c == u'<' || c == u'=' || c == u'>';
    }

    // Parses a node's content. On return with pending_end set, an end tag
    // that did not match this node is waiting for an ancestor.
    bool ParseContent(XmlNode* node, std::u16string& pending_end, int depth)
    {
        bool have_text = false;
        size_t text_start = 0, text_end = 0;
        for (;;) {
            Token t = Next();
            switch (t.kind) {
            case kWord:
            case kQuoted:
            case kEquals:
                if (!have_text) text_start = t.start;
                // Words, quoted strings and equals signs only widen the span here; nothing is
                // copied until FlushText runs.
                have_text = true;
                text_end = t.end;
                break;
            case kEnd:
                // The end of the text also ends elements that are still open. Each level returns
                // true, and its parent then reads kEnd in turn.
                return FlushText(node, have_text, text_start, text_end, true);
            case kClose:
            case kCloseEmpty:
                failure_ = {kXmlUnexpectedToken, t.start};
                return false;
            case kClearOpen: {
                if (!FlushText(node, have_text, text_start, text_end, false)) return false;
                const ClearMarker& marker = kClearSections[t.clear];
                size_t close = Find(pos_, marker.closing);
                if (close >= length_) {
                    failure_ = {kXmlUnmatched, t.start};
                    return false;
                }
                node->clear_sections.push_back({marker.opening, Slice(pos_, close), marker.closing});
                AddItem(node, kXmlClear, node->clear_sections.size() - 1);
                pos_ = close + std::char_traits<char16_t>::length(marker.closing);
                break;
            }
            case kOpenEnd: {
                if (!FlushText(node, have_text, text_start, text_end, true)) return false;
                Token name = Next();
                // When the name is missing, the token already read is reused, so no further input
                // is consumed before the error.
                Token close = name.kind == kWord ? Next() : name;
                if (name.kind != kWord || close.kind != kClose) {
                    failure_ = {kXmlBadEndTag, t.start};
                    return false;
                }
                std::u16string end_name = Slice(name.start, name.end);
                if (EndTagMatches(node, end_name)) return true;
                // Example: in <a><b></a> the </a> is read inside b, does not match and is parked
                // here. ParseElement returns to the loop of a, which matches it and ends too.
                // implicit_close_ stays set, so the parse succeeds with kXmlImplicitClose.
                pending_end = end_name;
                pending_end_set_ = true;
                pending_end_position_ = t.start;
                implicit_close_ = true;
                implicit_close_position_ = t.start;
                return true;
            }
            case kOpen:
            case kOpenPi: {
                if (!FlushText(node, have_text, text_start, text_end, true)) return false;
                if (!ParseElement(node, t, pending_end, depth)) return false;
                if (pending_end_set_) {
                    if (EndTagMatches(node, pending_end)) {
                        pending_end.clear();
                        pending_end_set_ = false;
                        return true;
                    }
                    // The root is reached without a match, as with </c> in <a><b></c>, so no open
                    // element is left that the end tag could close.
                    if (!node->name) {
                        failure_ = {kXmlUnmatched, pending_end_position_};
                        return false;
                    }
                    return true;  // closed implicitly; the end tag goes on up
                }
                break;
            }
            }
        }
    }

    // Reads a tag from its name through its attributes, then its content unless the tag ended in
    // "/>". A processing instruction takes the same path, so what follows <?xml ...?> is parsed as
    // its content and hangs below it in the tree.
    bool ParseElement(XmlNode* parent, const Token& open, std::u16string& pending_end, int depth)
    {
        Token name = Next();
        if (name.kind != kWord) {
            failure_ = {kXmlTagNameExpected, name.start};
            return false;
        }
        // Top-level elements arrive with depth 0, so 256 nested levels pass and the 257th fails.
        // The check bounds the recursion between ParseContent and ParseElement.
        if (depth + 1 > kXmlMaxDepth) {
            failure_ = {kXmlUnexpectedToken, open.start};
            return false;
        }
        XmlNode* child = new XmlNode;
        XmlNodeRef child_ref(child);
        child->name = Slice(name.start, name.end);
        child->processing_instruction = open.kind == kOpenPi;
        child->parent = parent;
        // Linked before its content is parsed, so the tree owns the child from here on. After a
        // failure, dropping the root handle in XmlNode::Parse frees the partial tree.
        parent->children.push_back(child_ref);
        AddItem(parent, kXmlChild, parent->children.size() - 1);

        for (;;) {
            Token t = Next();
            if (t.kind == kCloseEmpty) return true;
            if (t.kind == kClose) break;
            if (t.kind != kWord) {
                failure_ = {kXmlUnexpectedToken, t.start};
                return false;
            }
            XmlAttribute attribute;
            attribute.name = Slice(t.start, t.end);
            // Remembered because finding out whether a value follows takes one token of lookahead,
            // which is given back when it is not an equals sign. Such an attribute keeps an empty
            // optional as its value.
            size_t after_name = pos_;
            Token next = Next();
            if (next.kind == kEquals) {
                Token value = Next();
                if (value.kind != kWord && value.kind != kQuoted) {
                    failure_ = {kXmlUnexpectedToken, value.start};
                    return false;
                }
                size_t start = value.start, end = value.end;
                // The token span includes both quotes; stepping inward leaves the bare value,
                // which may be empty.
                if (value.kind == kQuoted) {
                    ++start;
                    --end;
                }
                std::u16string decoded;
                if (!Decode(start, end, decoded)) return false;
                attribute.value = std::move(decoded);
            } else {
                pos_ = after_name;  // the next token is read again by the loop
            }
            // The question mark before > is not a token of its own. In <?xml version=1.0?> it ends
            // the value "1.0?" and is removed here; after a quoted value it forms a separate
            // attribute, whose name becomes empty.
            if (child->processing_instruction) {
                if (!attribute.name.empty() && attribute.name.back() == u'?') attribute.name.pop_back();
                if (attribute.value && !attribute.value->empty() && attribute.value->back() == u'?')
                    attribute.value->pop_back();
            }
            child->attributes.push_back(std::move(attribute));
            AddItem(child, kXmlAttribute, child->attributes.size() - 1);
        }
        bool ok = ParseContent(child, pending_end, depth + 1);
        if (ok) Trim(child);
        return ok;
    }

    static void Trim(XmlNode* node)
    {
        node->children.shrink_to_fit();
        node->texts.shrink_to_fit();
        node->clear_sections.shrink_to_fit();
        node->attributes.shrink_to_fit();
        node->order.shrink_to_fit();
    }

    const char16_t* text_;
    size_t length_;
    bool pending_end_set_ = false;
    size_t pending_end_position_ = 0;
};

void LineAndColumn(const char16_t* text, size_t position, XmlParseStatus& status)
{
    status.line = 1;
    status.column = 1;
    for (size_t i = 0; i < position; ++i) {
        if (text[i] == u'\n') {
            ++status.line;
            status.column = 1;
        } else {
            ++status.column;
        }
    }
}

}  // namespace

// A new node starts with a count of 0, so the first handle is what brings it to 1.
XmlNodeRef::XmlNodeRef(XmlNode* node) : node_(node)
{
    if (node_) node_->AddRef();
}

XmlNodeRef::XmlNodeRef(const XmlNodeRef& other) : node_(other.node_)
{
    if (node_) node_->AddRef();
}

// Taking the argument by value makes the new reference before the old one goes. After the swap,
// other releases the former node, which also makes self-assignment harmless.
XmlNodeRef& XmlNodeRef::operator=(XmlNodeRef other) noexcept
{
    std::swap(node_, other.node_);
    return *this;
}

XmlNodeRef::~XmlNodeRef()
{
    if (node_) node_->Release();
}

void XmlNode::Release()
{
    // The count is a plain int, so handles to the same node must not be copied or dropped on two
    // threads at once.
    if (--refs_ == 0) delete this;
}

XmlNode::~XmlNode()
{
    // Children that outlive this node through other handles become detached.
    // Deep trees are released level by level without recursion.
    std::vector<XmlNodeRef> pending;
    pending.swap(children);
    while (!pending.empty()) {
        // Moved out before pop_back, because the push_back calls below may reallocate the vector.
        XmlNodeRef child = std::move(pending.back());
        pending.pop_back();
        // parent is a raw pointer, and the node it names is going away.
        child.get()->parent = nullptr;
        // A count of 1 means the local handle is the last one. The grandchildren move to pending
        // first, so this child's own destructor finds nothing to walk. A child held elsewhere
        // keeps its subtree intact.
        if (child.get()->refs_ == 1) {
            for (auto& grandchild : child.get()->children) pending.push_back(std::move(grandchild));
            child.get()->children.clear();
        }
    }
}

XmlNodeRef XmlNode::Parse(const std::u16string& text, const char16_t* tag_name, XmlParseStatus* status)
{
    XmlParseStatus local;
    XmlParseStatus& s = status ? *status : local;
    s = XmlParseStatus();
    Parser parser(text.data(), text.size());
    XmlNodeRef root(new XmlNode);
    if (!parser.ParseDocument(root.get())) {
        s.code = parser.failure_.code;
        LineAndColumn(text.data(), parser.failure_.position, s);
        return XmlNodeRef();
    }
    if (parser.implicit_close_) {
        s.code = kXmlImplicitClose;
        LineAndColumn(text.data(), parser.implicit_close_position_, s);
    }
    // Only the top level is searched, not the whole tree, but a processing instruction is entered
    // because the elements after it are its children. When no name matches, the last node looked
    // at is returned, or the empty handle if there was none, so a caller that needs the exact tag
    // should check GetName.
    if (!tag_name) return root;

    std::u16string wanted = tag_name;
    XmlNodeRef node = root, last;
    for (bool descended = true; descended;) {
        descended = false;
        for (const auto& child : node.get()->children) {
            last = child;
            if (child.get()->name && EqualIgnoringCase(*child.get()->name, wanted)) return child;
            if (child.get()->processing_instruction) {
                node = child;
                descended = true;
                break;
            }
        }
    }
    return last;
}

XmlNodeRef XmlNode::Parse(const char16_t* text, const char16_t* tag_name, XmlParseStatus* status)
{
    // Null text is an error, while an empty string parses to a root without children.
    if (!text) {
        if (status) *status = {kXmlNoText, 0, 0};
        return XmlNodeRef();
    }
    return Parse(std::u16string(text), tag_name, status);
}

const std::u16string* XmlNodeRef::GetName() const { return node_ && node_->name ? &*node_->name : nullptr; }
size_t XmlNodeRef::GetChildCount() const { return node_ ? node_->children.size() : 0; }

XmlNodeRef XmlNodeRef::GetChild(size_t index) const
{
    return node_ && index < node_->children.size() ? node_->children[index] : XmlNodeRef();
}

// *position is left alone when nothing is found, so passing the same variable again walks through
// the matches one by one.
XmlNodeRef XmlNodeRef::FindChild(const std::u16string& name, size_t* position) const
{
    if (!node_) return XmlNodeRef();
    for (size_t i = position ? *position : 0; i < node_->children.size(); ++i) {
        const auto& child = node_->children[i];
        if (child.get()->name && EqualIgnoringCase(*child.get()->name, name)) {
            if (position) *position = i + 1;
            return child;
        }
    }
    return XmlNodeRef();
}

// n counts from 0. Among children a, b, a, a the call for "a" with n = 2 moves position through 1,
// 3 and 4 and returns the child at index 3.
XmlNodeRef XmlNodeRef::FindNthChild(const std::u16string& name, size_t n) const
{
    size_t position = 0;
    XmlNodeRef found;
    for (size_t i = 0; i <= n; ++i) {
        found = FindChild(name, &position);
        if (!found) break;
    }
    return found;
}

// A null result with *position moved means the attribute exists without a value; with *position
// unchanged it was not found. The returned pointer refers into the node and lasts only while the
// node and its attribute list do.
const std::u16string* XmlNodeRef::GetAttribute(const std::u16string& name, size_t* position) const
{
    if (!node_) return nullptr;
    for (size_t i = position ? *position : 0; i < node_->attributes.size(); ++i) {
        const auto& attribute = node_->attributes[i];
        if (EqualIgnoringCase(attribute.name, name)) {
            if (position) *position = i + 1;
            return attribute.value ? &*attribute.value : nullptr;
        }
    }
    return nullptr;
}

const std::u16string* XmlNodeRef::GetText(size_t index) const
{
    return node_ && index < node_->texts.size() ? &node_->texts[index] : nullptr;
}

bool XmlNodeRef::IsProcessingInstruction() const { return node_ && node_->processing_instruction; }
bool XmlNodeRef::IsEmpty() const { return !node_; }

size_t XmlNodeRef::GetItemCount() const
{
    return node_ ? node_->children.size() + node_->attributes.size() + node_->texts.size() +
                       node_->clear_sections.size()
                 : 0;
}
