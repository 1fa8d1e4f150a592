#pragma once

// A fixed-size bit set and the slot allocator built on it, which hands out the lowest free slot
// and remembers how many slots have ever been handed out.

#include <cstdint>
#include <vector>

class CBitVector;

class BitRef {
public:
    BitRef(CBitVector& bits, uint32_t index) : m_bits(&bits), m_index(index) {}

    bool Get() const;
    void Set();
    void Clear();
         operator bool() const { return Get(); }

private:
    CBitVector* m_bits;
    uint32_t    m_index;
};

class CBitVector {
public:
    explicit CBitVector(uint32_t bitCount);
    virtual ~CBitVector() = default;

    uint32_t GetBitCount() const { return m_bitCount; }
    bool     Test(uint32_t index) const;  // false outside the set
    void     Set(uint32_t index);         // ignored outside the set
    void     Reset(uint32_t index);
    BitRef   Ref(uint32_t index) { return BitRef(*this, index); }

private:
    std::vector<uint32_t> m_words;  // bit i in word i / 32 at position i % 32
    uint32_t              m_bitCount;
};

class CSlotAllocator {
public:
    explicit CSlotAllocator(uint32_t slotCount);
    virtual ~CSlotAllocator() = default;

    // The lowest free slot, or INVALID_SLOT when all of them are in use.
    uint32_t Allocate();
    void     Free(uint32_t slot) { m_bits.Reset(slot); }  // the count does not shrink

    virtual uint32_t FindFirstClear() const;  // lowest clear slot below the count, or the count
    virtual uint32_t FindFirstSet() const;    // lowest set slot below the count, or the count
    virtual bool     IsEmpty() const;         // no slot below the count is in use

    uint32_t    GetCount() const { return m_count; }
    uint32_t    GetLast() const { return m_last; }
    CBitVector& Bits() { return m_bits; }

    static constexpr uint32_t INVALID_SLOT = 0xFFFFFFFF;

private:
    uint32_t   m_count = 0;  // slots 0 .. count - 1 were handed out at least once
    uint32_t   m_last  = 0;
    CBitVector m_bits;
};
