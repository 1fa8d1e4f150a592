#pragma once

// A CRC-8 engine with the usual parameters: polynomial, initial value, final xor and the two
// reflection switches. The catalogue caches use polynomial 0x77, initial value 0xFF, no final
// xor and no reflection.

#include <array>
#include <cstddef>
#include <cstdint>

class CCrc8 {
public:
    CCrc8(uint8_t poly, uint8_t init, uint8_t xorOut, bool reflectIn, bool reflectOut);

    void    Reset() { m_value = m_init; }
    void    Update(uint8_t byte);
    void    UpdateBlock(const void* data, size_t size);
    uint8_t Final() const;

    static CCrc8 ForItemCache() { return CCrc8(0x77, 0xFF, 0x00, false, false); }

private:
    // m_tables[k][v]: the register after v and k zero bytes, so eight bytes take eight
    // independent lookups.
    std::array<std::array<uint8_t, 256>, 8> m_tables{};
    uint8_t                                 m_init;
    uint8_t                                 m_xorOut;
    bool                                    m_reflectIn;
    bool                                    m_reflectOut;
    uint8_t                                 m_value;
};
