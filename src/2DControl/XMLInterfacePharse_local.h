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
    std::set<std::string> skipped;  // element names already logged as not built yet

    int LineOf(const pugi::xml_node& node) const {
        const ptrdiff_t offset = node.offset_debug();
        if (offset < 0 || static_cast<size_t>(offset) > text.size()) {
            return 0;
        }
        return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
    }
};

// Attribute text back to GBK; ASCII, nearly every value, is the same in both.
inline std::optional<std::string> AttributeToGbk(std::string_view utf8) {
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
        return std::string(utf8);
    }
    return Utf8ToGbk(utf8);
}

// One element with its attributes; conversion errors are recorded on the reader.
class CXMLInterfacePharse::CElement {
public:
    enum class Got { Absent, Ok, Bad };

    CElement(CXMLInterfacePharse& reader, const pugi::xml_node& node, const Document& doc)
        : m_reader(reader), m_node(node), m_doc(doc) {
        // The attributes once, so that each of the many lookups compares few names.
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            if (m_count == m_attrs.size()) {
                m_overflow = true;
                break;
            }
            m_attrs[m_count++] = {a.name(), a.value()};
        }
    }

    const pugi::xml_node& Node() const { return m_node; }
    const char*           Name() const { return m_node.name(); }
    const Document&       Doc() const { return m_doc; }
    bool                  Has(const char* attr) const { return Find(attr) != nullptr; }

    // The value as parsed (UTF-8), or null when the element has no such attribute.
    const char* Find(const char* attr) const {
        for (size_t i = 0; i < m_count; ++i) {
            if (m_attrs[i].first[0] == attr[0] && std::strcmp(m_attrs[i].first, attr) == 0) {
                return m_attrs[i].second;
            }
        }
        if (m_overflow) {
            const pugi::xml_attribute a = m_node.attribute(attr);
            return a.empty() ? nullptr : a.value();
        }
        return nullptr;
    }

    // The value in GBK; Bad (the value cannot be fetched) when it has no GBK form.
    Got Text(const char* attr, std::string* out) {
        const char* const value = Find(attr);
        if (value == nullptr) {
            return Got::Absent;
        }
        std::optional<std::string> gbk = AttributeToGbk(value);
        if (!gbk) {
            m_reader.Fail(*this, std::string("the value of ") + attr + " is not GBK text");
            return Got::Bad;
        }
        *out = std::move(*gbk);
        return Got::Ok;
    }

    template <class T, class Convert>
    Got Value(const char* attr, T* out, Convert convert) {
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
    Got Int(const char* attr, int32_t* out) { return Value(attr, out, XmlToInt); }
    Got Uint(const char* attr, uint32_t* out) { return Value(attr, out, XmlToUint); }
    Got Float(const char* attr, float* out) { return Value(attr, out, XmlToFloat); }
    Got Bool(const char* attr, bool* out) { return Value(attr, out, XmlToBool); }

    Got BadValue(const char* attr, const char* utf8) {
        const std::optional<std::string> gbk = AttributeToGbk(utf8);
        m_reader.Fail(*this,
                      std::string("xml error at ") + attr + "=\"" + gbk.value_or(utf8) + "\"");
        return Got::Bad;
    }

private:
    CXMLInterfacePharse&                                m_reader;
    pugi::xml_node                                      m_node;
    const Document&                                     m_doc;
    std::array<std::pair<const char*, const char*>, 24> m_attrs;  // the first m_count
    size_t                                              m_count    = 0;
    bool                                                m_overflow = false;
};

}  // namespace Ctl2D
