/*
 * Pins down how the XML reader turns text into a tree and how it reports trouble. Most tests parse
 * a literal and walk the result through XmlNodeRef handles; some look at the node behind a handle
 * for its sections, item order and parent. Parse answers an empty handle on failure, while an
 * optional status receives a code with a line and column counted from 1. A filled status does not
 * by itself mean failure, as the implicitly closed element shows.
 */
#include <gtest/gtest.h>

#include <string>

#include "xml_node.h"

namespace {

// GetName answers null for an unnamed node, so a placeholder is given instead of dereferencing it.
std::u16string Name(const XmlNodeRef& n) { return n.GetName() ? *n.GetName() : u"(none)"; }

TEST(XmlReader, ElementsAttributesTextAndEntities)
{
    XmlParseStatus status;
    XmlNodeRef root = XmlNode::Parse(
        u"<invoke name=\"go\" returntype='xml' flag>\n"
        u"  <arguments><string>a &lt;b&gt; &amp; &APOS;c&quot;</string><number>5</number></arguments>\n"
        u"</invoke>",
        nullptr, &status);
    ASSERT_TRUE(root);
    EXPECT_EQ(status.code, 0);
    // Parse returns an unnamed container; the outermost element is its first child.
    EXPECT_EQ(root.GetName(), nullptr);
    XmlNodeRef invoke = root.GetChild(0);
    EXPECT_EQ(Name(invoke), u"invoke");
    // Attribute and tag names are matched without regard to case; so is the entity &APOS; in the
    // text above.
    EXPECT_EQ(*invoke.GetAttribute(u"NAME"), u"go");
    EXPECT_EQ(*invoke.GetAttribute(u"returntype"), u"xml");
    EXPECT_EQ(invoke.GetAttribute(u"flag"), nullptr);  // present without a value
    EXPECT_EQ(invoke.GetAttribute(u"missing"), nullptr);
    // The line breaks and indentation around the child add no text items.
    EXPECT_EQ(invoke.GetItemCount(), 4u);  // three attributes and one child

    XmlNodeRef args = invoke.FindChild(u"Arguments");
    EXPECT_EQ(*args.GetChild(0).GetText(0), u"a <b> & 'c\"");
    EXPECT_EQ(*args.FindNthChild(u"number", 0).GetText(0), u"5");
    // The index counts matching children from 0, so 1 asks for a second number element.
    EXPECT_FALSE(args.FindNthChild(u"number", 1));
    EXPECT_EQ(args.GetChild(0).GetText(1), nullptr);
    EXPECT_FALSE(args.GetChild(9));
}

TEST(XmlReader, FindChildPositionWalksSiblings)
{
    XmlNodeRef root = XmlNode::Parse(u"<r><p>1</p><q/><p>2</p></r>").GetChild(0);
    // Read and updated by each search: the next call resumes behind the last match, passing over
    // the q element, until an empty handle ends the walk.
    size_t position = 0;
    EXPECT_EQ(*root.FindChild(u"p", &position).GetText(0), u"1");
    EXPECT_EQ(*root.FindChild(u"p", &position).GetText(0), u"2");
    EXPECT_FALSE(root.FindChild(u"p", &position));
}

TEST(XmlReader, EndTagsCloseCaseInsensitivelyAndImplicitly)
{
    XmlParseStatus status;
    XmlNodeRef root = XmlNode::Parse(u"<a>x</A>", nullptr, &status);
    ASSERT_TRUE(root);
    EXPECT_EQ(status.code, 0);

    // The end tag of a also closes the open b. The tree is still returned, but the status records
    // where it happened: column 8 is the "<" of the end tag.
    root = XmlNode::Parse(u"<a><b>x</a>", nullptr, &status);
    ASSERT_TRUE(root);
    EXPECT_EQ(status.code, kXmlImplicitClose);
    EXPECT_EQ(status.line, 1);
    EXPECT_EQ(status.column, 8);
    XmlNodeRef b = root.GetChild(0).GetChild(0);
    EXPECT_EQ(Name(b), u"b");
    EXPECT_EQ(*b.GetText(0), u"x");
}

TEST(XmlReader, FailuresGiveCodesAndPositions)
{
    struct Case {
        const char16_t* text;
        int code, line, column;
    } cases[] = {
        {u"<a>\n  x & y</a>", kXmlBadEntity, 2, 5},
        {u"<a>&unknown;</a>", kXmlBadEntity, 1, 4},
        {u"<a><>", kXmlTagNameExpected, 1, 5},
        {u"<a></>", kXmlBadEndTag, 1, 4},
        {u"<a></a x>", kXmlBadEndTag, 1, 4},
        {u"<a></b>", kXmlUnmatched, 1, 4},
        {u"</b>", kXmlUnmatched, 1, 1},
        {u"<a><!-- open", kXmlUnmatched, 1, 4},
        {u"<a>x > y</a>", kXmlUnexpectedToken, 1, 6},
        {u"<a =b>", kXmlUnexpectedToken, 1, 4},
    };
    for (const auto& c : cases) {
        XmlParseStatus status;
        EXPECT_FALSE(XmlNode::Parse(c.text, nullptr, &status));
        // Narrowing unit by unit is enough for the failure message, as these texts are plain
        // ASCII.
        EXPECT_EQ(status.code, c.code) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(status.line, c.line);
        EXPECT_EQ(status.column, c.column);
    }
    XmlParseStatus status;
    // A null text has a code of its own and is not read.
    EXPECT_FALSE(XmlNode::Parse(static_cast<const char16_t*>(nullptr), nullptr, &status));
    EXPECT_EQ(status.code, kXmlNoText);
}

// Comments, CDATA and pre elements are stored as raw sections. Decoding them would fail on "&bad;"
// and would turn the inner tags into children.
TEST(XmlReader, ClearSectionsKeepTheirContentUndecoded)
{
    XmlNodeRef a = XmlNode::Parse(u"<a>t1<!-- &bad; <x> --><![cdata[1 < 2 &amp;]]><pre>raw <b></pre></a>").GetChild(0);
    ASSERT_TRUE(a);
    // In the order list checked last, an entry is the item's index times 4 plus its kind, so the
    // third section (index 2) appears as 8 + kXmlClear.
    ASSERT_EQ(a.get()->clear_sections.size(), 3u);
    EXPECT_EQ(a.get()->clear_sections[0].content, u" &bad; <x> ");
    EXPECT_EQ(a.get()->clear_sections[1].content, u"1 < 2 &amp;");
    // The opening is reported in its standard spelling, although the source has it in lower case.
    EXPECT_EQ(a.get()->clear_sections[1].opening, u"<![CDATA[");
    EXPECT_EQ(a.get()->clear_sections[2].content, u"raw <b>");
    EXPECT_EQ(a.GetChildCount(), 0u);
    // Document order: text, then the three sections.
    EXPECT_EQ(a.get()->order, (std::vector<uint32_t>{kXmlText, kXmlClear, 4 + kXmlClear, 8 + kXmlClear}));
}

TEST(XmlReader, TagSearchDescendsIntoTheXmlDeclaration)
{
    const char16_t* text = u"<?xml version=1.0?>\n<struct name=\"POINT\"><field/></struct>";
    // With a tag name given, Parse answers the matching element itself instead of the unnamed
    // root.
    XmlNodeRef found = XmlNode::Parse(text, u"STRUCT");
    ASSERT_TRUE(found);
    EXPECT_EQ(Name(found), u"struct");
    XmlNodeRef root = XmlNode::Parse(text);
    XmlNodeRef pi = root.GetChild(0);
    EXPECT_TRUE(pi.IsProcessingInstruction());
    EXPECT_EQ(*pi.GetAttribute(u"version"), u"1.0");
    // Not found: the last node looked at.
    EXPECT_EQ(Name(XmlNode::Parse(u"<a/><b/>", u"zzz")), u"b");
    // Text without any element leaves no node to fall back on.
    EXPECT_FALSE(XmlNode::Parse(u"just text", u"zzz"));
}

// Nesting beyond the limit must end in an error code, not exhaust the stack.
TEST(XmlReader, DeepNestingFailsCleanly)
{
    std::u16string deep;
    for (int i = 0; i < 100000; ++i) deep += u"<a>";
    XmlParseStatus status;
    EXPECT_FALSE(XmlNode::Parse(deep, nullptr, &status));
    EXPECT_EQ(status.code, kXmlUnexpectedToken);

    std::u16string ok;
    // Exactly kXmlMaxDepth levels are accepted, and elements left open at the end of the text do
    // not make parsing fail.
    for (int i = 0; i < kXmlMaxDepth; ++i) ok += u"<a>";
    EXPECT_TRUE(XmlNode::Parse(ok));
}

TEST(XmlReader, HandlesKeepNodesAliveAfterTheirTreeIsReleased)
{
    XmlNodeRef child;
    {
        XmlNodeRef root = XmlNode::Parse(u"<a><b>kept</b></a>");
        // Assigning the handle keeps b alive when root goes out of scope; its parent link is then
        // cleared instead of dangling.
        child = root.GetChild(0).GetChild(0);
    }
    ASSERT_TRUE(child);
    EXPECT_EQ(child.get()->parent, nullptr);
    EXPECT_EQ(*child.GetText(0), u"kept");
    // Queries on an empty handle give zero or null, so lookups can be chained without a check at
    // each step.
    XmlNodeRef empty;
    EXPECT_EQ(empty.GetChildCount(), 0u);
    EXPECT_EQ(empty.GetAttribute(u"x"), nullptr);
    EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
