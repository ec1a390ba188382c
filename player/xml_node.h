// A small forgiving XML reader: UTF-16 text into a tree of reference-counted
// nodes. Elements, attributes, text, the five predefined entities and a few
// "clear" sections whose content is kept unparsed; an end tag closes any
// unclosed elements inside it. It does not write XML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum XmlParseError {
    kXmlOk = 0,
    kXmlImplicitClose = 1,  // still a success
    kXmlTagNameExpected = 4,
    kXmlBadEndTag = 5,
    kXmlUnmatched = 7,      // end tag without its element, or an unclosed clear section
    kXmlUnexpectedToken = 8,  // also: elements nested deeper than kXmlMaxDepth
    kXmlNoText = 10,
    kXmlBadEntity = 13,
};

// Deeper nesting ends the parse with kXmlUnexpectedToken instead of
// exhausting the stack; a movie can send any XML.
constexpr int kXmlMaxDepth = 256;

struct XmlParseStatus {
    int code = 0;
    int line = 0;
    int column = 0;
};

class XmlNode;

// A counted handle; the empty handle answers null, 0 or empty handles.
class XmlNodeRef {
public:
    XmlNodeRef() = default;
    explicit XmlNodeRef(XmlNode* node);  // takes one new reference
    XmlNodeRef(const XmlNodeRef& other);
    XmlNodeRef(XmlNodeRef&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
    XmlNodeRef& operator=(XmlNodeRef other) noexcept;
    ~XmlNodeRef();

    explicit operator bool() const { return node_ != nullptr; }
    XmlNode* get() const { return node_; }

    // Accessors, safe on the empty handle.
    const std::u16string* GetName() const;
    size_t GetChildCount() const;
    XmlNodeRef GetChild(size_t index) const;
    // First child named name (ignoring case) at or after *position; the
    // position moves past the child found.
    XmlNodeRef FindChild(const std::u16string& name, size_t* position = nullptr) const;
    XmlNodeRef FindNthChild(const std::u16string& name, size_t n) const;
    // Value of the first attribute named name at or after *position (which
    // moves past it); null when absent or when the attribute has no value.
    const std::u16string* GetAttribute(const std::u16string& name, size_t* position = nullptr) const;
    const std::u16string* GetText(size_t index) const;
    bool IsProcessingInstruction() const;
    bool IsEmpty() const;
    size_t GetItemCount() const;

private:
    XmlNode* node_ = nullptr;
};

struct XmlAttribute {
    std::u16string name;
    std::optional<std::u16string> value;
};

struct XmlClearSection {
    std::u16string opening, content, closing;
};

enum XmlItemKind { kXmlChild = 0, kXmlAttribute = 1, kXmlText = 2, kXmlClear = 3 };

class XmlNode {
public:
    // The root, or with a tag name the first node of that name; the empty
    // handle on failure. text == nullptr reports kXmlNoText.
    static XmlNodeRef Parse(const char16_t* text, const char16_t* tag_name = nullptr, XmlParseStatus* status = nullptr);
    static XmlNodeRef Parse(const std::u16string& text, const char16_t* tag_name = nullptr,
                            XmlParseStatus* status = nullptr);

    std::optional<std::u16string> name;  // none for the document root
    bool processing_instruction = false;
    XmlNode* parent = nullptr;
    std::vector<XmlNodeRef> children;
    std::vector<std::u16string> texts;
    std::vector<XmlClearSection> clear_sections;
    std::vector<XmlAttribute> attributes;
    std::vector<uint32_t> order;  // index * 4 + XmlItemKind, in document order

    void AddRef() { ++refs_; }
    void Release();

private:
    ~XmlNode();
    friend class XmlNodeRef;
    int refs_ = 0;
};
