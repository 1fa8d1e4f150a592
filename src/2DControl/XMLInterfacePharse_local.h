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

// An attribute name as the lookups compare it: its length, its first eight bytes and its slot in
// an element's table of attributes, worked out when the program is compiled.
struct AttrName {
    static constexpr unsigned SLOT_BITS = 5;

    // Implicit, so that every lookup names its attribute with a plain string literal.
    template <size_t N>
    consteval AttrName(const char (&name)[N])
        : text(name, N - 1), head(HeadOf(text)), slot(SlotOf(head, N - 1)) {}

    static constexpr uint64_t HeadOf(std::string_view name) {
        uint64_t head = 0;
        for (size_t i = 0; i < name.size() && i < 8; ++i) {
            head |= uint64_t{static_cast<uint8_t>(name[i])} << (8 * i);
        }
        return head;
    }
    static constexpr uint32_t SlotOf(uint64_t head, size_t length) {
        return static_cast<uint32_t>(((head + length) * 0x9E3779B97F4A7C15ull) >> (64 - SLOT_BITS));
    }

    std::string_view text;
    uint64_t         head;
    uint32_t         slot;
};

// One element with its attributes; conversion errors are recorded on the reader.
class CXMLInterfacePharse::CElement {
public:
    enum class Got { Absent, Ok, Bad };

    CElement(CXMLInterfacePharse& reader, const pugi::xml_node& node, const Document& doc)
        : m_reader(reader), m_node(node), m_doc(doc) {
        // One pass over the attributes into a small table by name, so that each of the many
        // lookups finds its attribute, or its absence, at the slot its name was given when the
        // program was compiled. A null attribute's name is empty and a parsed one's never is,
        // which ends the walk without a further call into the parser.
        for (pugi::xml_attribute a = node.first_attribute();; a = a.next_attribute()) {
            const char* const name = a.name();
            if (name[0] == '\0') {
                break;
            }
            if (m_count == MAX_HELD) {
                m_overflow = true;
                break;
            }
            uint64_t head   = 0;
            size_t   length = 0;
            for (; name[length] != '\0'; ++length) {
                if (length < 8) {
                    head |= uint64_t{static_cast<uint8_t>(name[length])} << (8 * length);
                }
            }
            uint32_t slot = AttrName::SlotOf(head, length);
            for (; (m_used >> slot & 1) != 0; slot = (slot + 1) % SLOTS) {
                if (Matches(m_slots[slot], head, length, name)) {
                    break;  // a second attribute of a name: the first stands
                }
            }
            ++m_count;
            if ((m_used >> slot & 1) != 0) {
                continue;
            }
            m_used |= uint32_t{1} << slot;
            m_slots[slot] = {head, length, name, a.value()};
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
    [[gnu::always_inline]] const char* Find(const AttrName& attr) const {
        for (uint32_t slot = attr.slot; (m_used >> slot & 1) != 0; slot = (slot + 1) % SLOTS) {
            if (Matches(m_slots[slot], attr.head, attr.text.size(), attr.text.data())) {
                return m_slots[slot].value;
            }
        }
        if (m_overflow) {
            return FindBeyondHeld(attr.text);
        }
        return nullptr;
    }

    // The value in GBK; Bad (the value cannot be fetched) when it has no GBK form.
    Got Text(const AttrName& attr, std::string* out) {
        std::string_view view;
        const Got        got = TextView(attr, &view, out);
        if (got == Got::Ok && view.data() != out->data()) {  // converted text is in *out already
            out->assign(view);
        }
        return got;
    }
    // The same without a copy where none is needed: ASCII, nearly every value, is viewed where
    // it was parsed; other text is converted into `storage`, which the view then shows.
    Got TextView(const AttrName& attr, std::string_view* out, std::string* storage) {
        const char* const value = Find(attr);
        if (value == nullptr) {
            return Got::Absent;
        }
        // The length and whether any byte is past ASCII, in one pass.
        size_t        length = 0;
        unsigned char high   = 0;
        for (; value[length] != '\0'; ++length) {
            high |= static_cast<unsigned char>(value[length]);
        }
        *out = std::string_view(value, length);
        return (high & 0x80) == 0 ? Got::Ok : ToGbk(attr, out, storage);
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
    // Inline, as the rectangle's four reads in a row are a good part of every control's cost.
    [[gnu::always_inline]] Got Int(const AttrName& attr, int32_t* out) {
        return IntFrom(attr, Find(attr), out);
    }
    // The same with the value found already (null: absent).
    [[gnu::always_inline]] Got IntFrom(const AttrName& attr, const char* text, int32_t* out) {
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
        return IntConverted(attr, text, out);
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
    static constexpr uint32_t SLOTS    = uint32_t{1} << AttrName::SLOT_BITS;
    static constexpr size_t   MAX_HELD = 24;  // so that a table never fills
    static_assert(SLOTS <= 32 && MAX_HELD < SLOTS);

    static bool Matches(const Held& held, uint64_t head, size_t length, const char* name) {
        return held.head == head && held.nameLength == length &&
               (length <= 8 || std::memcmp(held.name + 8, name + 8, length - 8) == 0);
    }

    // A value past ASCII, converted to GBK into `storage`.
    [[gnu::noinline]] Got ToGbk(const AttrName& attr, std::string_view* out, std::string* storage) {
        std::optional<std::string> gbk = Utf8ToGbk(*out);
        if (!gbk) {
            Fail("the value of " + std::string(attr.text) + " is not GBK text");
            return Got::Bad;
        }
        *storage = std::move(*gbk);
        *out     = *storage;
        return Got::Ok;
    }

    // Any other integer form, or a value that is none.
    [[gnu::noinline]] Got IntConverted(const AttrName& attr, const char* text, int32_t* out) {
        const std::optional<int32_t> converted = XmlToInt(text);
        if (!converted) {
            return BadValue(attr, text);
        }
        *out = *converted;
        return Got::Ok;
    }

    [[gnu::noinline]] const char* FindBeyondHeld(std::string_view attr) const {
        const pugi::xml_attribute a = m_node.attribute(std::string(attr).c_str());
        return a.empty() ? nullptr : a.value();
    }

    CXMLInterfacePharse& m_reader;
    pugi::xml_node       m_node;
    const Document&      m_doc;
    Held                 m_slots[SLOTS];  // those m_used marks; the rest never read
    uint32_t             m_used     = 0;
    size_t               m_count    = 0;  // attributes held, a repeated name's too
    bool                 m_overflow = false;
};

}  // namespace Ctl2D
