#pragma once

// The layout reader's view of one document and one element, shared by the files of the reader.

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "2DControl/XMLInterfacePharse.h"
#include "2DControl/XmlValue.h"
#include "platform/Gbk.h"

namespace Ctl2D {

struct CXMLInterfacePharse::Document {
    pugi::xml_document    xml;
    std::string           text;     // the UTF-8 the document was parsed from
    std::string           label;    // the file, for errors

    int LineOf(const pugi::xml_node& node) const {
        const ptrdiff_t offset = node.offset_debug();
        if (offset < 0 || static_cast<size_t>(offset) > text.size()) {
            return 0;
        }
        return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
    }
};

inline bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// Attribute text back to GBK; ASCII, nearly every value, is the same in both.
inline std::optional<std::string> AttributeToGbk(std::string_view utf8) {
    if (IsAscii(utf8)) {
        return std::string(utf8);
    }
    return Utf8ToGbk(utf8);
}

// An attribute name as the lookups compare it: its length and its first eight bytes, worked
// out when the program is compiled.
struct AttrName {
    // Implicit, so that every lookup names its attribute with a plain string literal.
    template <size_t N>
    consteval AttrName(const char (&name)[N]) : text(name, N - 1), head(HeadOf(text)) {}

    static constexpr uint64_t HeadOf(std::string_view name) {
        uint64_t head = 0;
        for (size_t i = 0; i < name.size() && i < 8; ++i) {
            head |= uint64_t{static_cast<uint8_t>(name[i])} << (8 * i);
        }
        return head;
    }

    std::string_view text;
    uint64_t         head;
};

// One element with its attributes; conversion errors are recorded on the reader.
class CXMLInterfacePharse::CElement {
public:
    enum class Got { Absent, Ok, Bad };

    CElement(CXMLInterfacePharse& reader, const pugi::xml_node& node, const Document& doc)
        : m_reader(reader), m_node(node), m_doc(doc) {
        // The attributes once, each with its name's length and first eight bytes, so that each
        // of the many lookups compares two numbers per attribute.
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            if (m_count == MAX_HELD) {
                m_overflow = true;
                break;
            }
            const char* const name   = a.name();
            uint64_t          head   = 0;
            size_t            length = 0;
            for (; name[length] != '\0'; ++length) {
                if (length < 8) {
                    head |= uint64_t{static_cast<uint8_t>(name[length])} << (8 * length);
                }
            }
            Held& held      = m_attrs[m_count++];
            held.head       = head;
            held.name       = name;
            held.nameLength = length;
            held.value      = a.value();
        }
    }

    const pugi::xml_node& Node() const { return m_node; }
    const char*           Name() const { return m_node.name(); }
    const Document&       Doc() const { return m_doc; }
    bool                  Has(const AttrName& attr) const { return Find(attr) != nullptr; }
    // A child element, read from the same document.
    CElement Child(const pugi::xml_node& node) const { return CElement(m_reader, node, m_doc); }

    // Records this element's error (the first of a load stands); false.
    bool Fail(const std::string& what) const { return m_reader.Fail(*this, what); }
    // A required attribute as read: true when it was; absent fails with `missing`.
    bool Required(Got got, const char* missing) const {
        if (got == Got::Absent) {
            Fail(missing);
        }
        return got == Got::Ok;
    }

    // The value as parsed (UTF-8), or null when the element has no such attribute.
    const char* Find(const AttrName& attr) const {
        const size_t length = attr.text.size();
        for (size_t i = 0; i < m_count; ++i) {
            const Held& held = m_attrs[i];
            if (held.head == attr.head && held.nameLength == length &&
                (length <= 8 ||
                 std::memcmp(held.name + 8, attr.text.data() + 8, length - 8) == 0)) {
                return held.value;
            }
        }
        if (m_overflow) {
            return FindBeyondHeld(attr.text);
        }
        return nullptr;
    }

    // The value in GBK; Bad (the value cannot be fetched) when it has no GBK form.
    Got Text(const AttrName& attr, std::string* out) {
        const char* const value = Find(attr);
        if (value == nullptr) {
            return Got::Absent;
        }
        const std::string_view utf8(value);
        if (IsAscii(utf8)) {
            out->assign(utf8);
            return Got::Ok;
        }
        std::optional<std::string> gbk = Utf8ToGbk(utf8);
        if (!gbk) {
            Fail("the value of " + std::string(attr.text) + " is not GBK text");
            return Got::Bad;
        }
        *out = std::move(*gbk);
        return Got::Ok;
    }

    template <class T, class Convert>
    Got Value(const AttrName& attr, T* out, Convert convert) {
        const char* const text = Find(attr);
        if (text == nullptr) {
            return Got::Absent;
        }
        const auto value = convert(std::string_view(text));
        if (!value) {
            return BadValue(attr, text);
        }
        *out = *value;
        return Got::Ok;
    }
    Got Int(const AttrName& attr, int32_t* out) { return IntFrom(attr, Find(attr), out); }
    // The same with the value found already (null: absent).
    Got IntFrom(const AttrName& attr, const char* text, int32_t* out) {
        if (text == nullptr) {
            return Got::Absent;
        }
        // Plain digits, nearly every position and size, without the general conversion.
        int32_t value = 0;
        size_t  i     = 0;
        for (; i < 9 && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        if (i > 0 && text[i] == '\0') {
            *out = value;
            return Got::Ok;
        }
        const std::optional<int32_t> converted = XmlToInt(text);
        if (!converted) {
            return BadValue(attr, text);
        }
        *out = *converted;
        return Got::Ok;
    }
    Got Uint(const AttrName& attr, uint32_t* out) { return Value(attr, out, XmlToUint); }
    Got Float(const AttrName& attr, float* out) { return Value(attr, out, XmlToFloat); }
    Got Bool(const AttrName& attr, bool* out) { return Value(attr, out, XmlToBool); }

    Got BadValue(const AttrName& attr, const char* utf8) {
        const std::optional<std::string> gbk = AttributeToGbk(utf8);
        Fail("xml error at " + std::string(attr.text) + "=\"" + gbk.value_or(utf8) + "\"");
        return Got::Bad;
    }

private:
    struct Held {
        uint64_t    head;  // the first eight bytes of the name, the first in the low byte
        size_t      nameLength;
        const char* name;
        const char* value;
    };
    static constexpr size_t MAX_HELD = 24;

    const char* FindBeyondHeld(std::string_view attr) const {
        const pugi::xml_attribute a = m_node.attribute(std::string(attr).c_str());
        return a.empty() ? nullptr : a.value();
    }

    CXMLInterfacePharse& m_reader;
    pugi::xml_node       m_node;
    const Document&      m_doc;
    Held                 m_attrs[MAX_HELD];  // the first m_count; the rest never read
    size_t               m_count    = 0;
    bool                 m_overflow = false;
};

}  // namespace Ctl2D
