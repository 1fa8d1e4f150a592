#pragma once

// Builds a test's message field by field, as the server writes it, through CMsg's own writers:
// the one way the tests put fields into a message. Widths are in the names (u8 is one byte, i32
// four, little-endian); a text is GBK bytes and one NUL.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "net/Msg.h"

class MsgWriter {
public:
    explicit MsgWriter(uint16_t id) : m_msg(id) {}
    MsgWriter() = default;  // a body alone, to compare with what a test saw sent
    // Writes on after the fields of a message made elsewhere, e.g. a shared fixture's reply.
    explicit MsgWriter(CMsg start) : m_msg(std::move(start)) {}

    MsgWriter& u8(uint8_t v) { return Raw(&v, 1); }
    MsgWriter& u16(uint16_t v) { return Raw(&v, 2); }
    MsgWriter& i16(int16_t v) { return Raw(&v, 2); }
    MsgWriter& u32(uint32_t v) { return Raw(&v, 4); }
    MsgWriter& i32(int32_t v) { return Raw(&v, 4); }
    MsgWriter& f32(float v) { return Raw(&v, 4); }
    MsgWriter& str(const std::string& text) {
        m_msg << text;
        return *this;
    }
    // A run of fields of one width.
    MsgWriter& u8s(std::initializer_list<uint8_t> values) { return Each(values); }
    MsgWriter& i32s(std::initializer_list<int32_t> values) { return Each(values); }
    MsgWriter& i32s(const std::vector<int32_t>& values) { return Each(values); }
    MsgWriter& u32s(std::initializer_list<uint32_t> values) { return Each(values); }
    MsgWriter& u32s(const std::vector<uint32_t>& values) { return Each(values); }
    MsgWriter& f32s(std::initializer_list<float> values) { return Each(values); }
    // A field whose type gives its width, for fields a test holds as wire-typed values.
    template <class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T> MsgWriter& put(T v) {
        return Raw(&v, sizeof v);
    }
    // Bytes as they are, for a body a test writes by hand or cuts short.
    MsgWriter& bytes(const std::vector<uint8_t>& body) { return Raw(body.data(), body.size()); }

    // The message, read position at the start of its body.
    CMsg& Get() {
        m_msg.Clear();
        return m_msg;
    }
    // A copy of the message, read from the start, for a writer a table of cases holds.
    CMsg Copy() const {
        CMsg msg = m_msg;
        msg.Clear();
        return msg;
    }
    // The body's bytes, as a capture of what was sent holds them.
    std::vector<uint8_t> Body() const {
        return {m_msg.GetBody(), m_msg.GetBody() + m_msg.GetBodySize()};
    }
    // The same body under the id `id`, for a body a test writes before it knows the reply.
    CMsg As(uint16_t id) const {
        CMsg msg(id);
        msg.WriteData(m_msg.GetBody(), m_msg.GetBodySize());
        msg.Clear();
        return msg;
    }
    // The same body cut short by `count` bytes.
    CMsg Truncated(size_t count) const;

private:
    MsgWriter& Raw(const void* data, size_t count) {
        m_msg.WriteData(data, count);
        return *this;
    }
    template <class List>
    MsgWriter& Each(const List& values) {
        for (const auto v : values) {
            put(v);
        }
        return *this;
    }

    CMsg m_msg;
};

// The message `whole` cut short by `count` bytes, for a reply that ends inside a field.
inline CMsg CutShort(const CMsg& whole, size_t count) {
    CMsg         cut(whole.GetID());
    const size_t keep = whole.GetBodySize() > count ? whole.GetBodySize() - count : 0;
    cut.WriteData(whole.GetBody(), keep);
    cut.Clear();
    return cut;
}

inline CMsg MsgWriter::Truncated(size_t count) const {
    return CutShort(m_msg, count);
}

// A message of 32-bit integers only, the commonest reply.
inline CMsg IntsMsg(uint16_t id, std::initializer_list<int32_t> values) {
    return MsgWriter(id).i32s(values).Get();
}
inline CMsg IntsMsg(uint16_t id, const std::vector<int32_t>& values) {
    return MsgWriter(id).i32s(values).Get();
}
