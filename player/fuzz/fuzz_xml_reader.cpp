// The XML reader on UTF-16 text made of the input's byte pairs.
#include <cstdint>
#include <string>

#include "xml_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    XmlParseStatus status;
    XmlNodeRef root = XmlNode::Parse(text, nullptr, &status);
    if (root) {
        XmlNodeRef first = root.GetChild(0);
        first.GetAttribute(u"name");
        first.FindChild(u"arguments");
    }
    XmlNode::Parse(text, u"invoke", nullptr);
    return 0;
}
