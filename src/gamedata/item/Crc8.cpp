#include "Crc8.h"

namespace {

uint8_t ReflectByte(uint8_t value) {
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i) {
        out = static_cast<uint8_t>((out << 1) | ((value >> i) & 1));
    }
    return out;
}

}  // namespace

CCrc8::CCrc8(uint8_t poly, uint8_t init, uint8_t xorOut, bool reflectIn, bool reflectOut)
    : m_init(init),
      m_xorOut(xorOut),
      m_reflectIn(reflectIn),
      m_reflectOut(reflectOut),
      m_value(init) {
    // Most significant bit first: the table holds the register after eight shifts of a byte.
    for (int byte = 0; byte < 256; ++byte) {
        uint8_t value = static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x80) != 0 ? static_cast<uint8_t>((value << 1) ^ poly)
                                        : static_cast<uint8_t>(value << 1);
        }
        m_tables[0][static_cast<size_t>(byte)] = value;
    }
    for (size_t k = 1; k < m_tables.size(); ++k) {
        for (size_t v = 0; v < 256; ++v) {
            m_tables[k][v] = m_tables[0][m_tables[k - 1][v]];
        }
    }
}

void CCrc8::Update(uint8_t byte) {
    m_value = m_tables[0][static_cast<uint8_t>(m_value ^ (m_reflectIn ? ReflectByte(byte) : byte))];
}

void CCrc8::UpdateBlock(const void* data, size_t size) {
    const auto* const bytes = static_cast<const uint8_t*>(data);
    size_t            i     = 0;
    if (!m_reflectIn) {
        const auto& t = m_tables;
        for (; i + 8 <= size; i += 8) {
            const uint8_t* const b = bytes + i;
            m_value =
                static_cast<uint8_t>(t[7][m_value ^ b[0]] ^ t[6][b[1]] ^ t[5][b[2]] ^ t[4][b[3]] ^
                                     t[3][b[4]] ^ t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]]);
        }
    }
    for (; i < size; ++i) {
        Update(bytes[i]);
    }
}

uint8_t CCrc8::Final() const {
    return static_cast<uint8_t>((m_reflectOut ? ReflectByte(m_value) : m_value) ^ m_xorOut);
}
