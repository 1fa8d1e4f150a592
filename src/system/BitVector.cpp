/*
 * Packs bits 32 to a word and builds on them an allocator that scans for the lowest clear bit, so
 * a freed slot is handed out again before the count grows.
 */
#include "BitVector.h"

bool BitRef::Get() const {
    return m_bits->Test(m_index);
}
void BitRef::Set() {
    m_bits->Set(m_index);
}
void BitRef::Clear() {
    m_bits->Reset(m_index);
}

// Rounds up to whole words: 33 bits take (33 + 31) / 32 = 2 words.
CBitVector::CBitVector(uint32_t bitCount)
    : m_words((bitCount + 31) / 32, 0), m_bitCount(bitCount) {}

bool CBitVector::Test(uint32_t index) const {
    return index < m_bitCount && ((m_words[index / 32] >> (index % 32)) & 1) != 0;
}

void CBitVector::Set(uint32_t index) {
    if (index < m_bitCount) {
        m_words[index / 32] |= 1u << (index % 32);
    }
}

void CBitVector::Reset(uint32_t index) {
    if (index < m_bitCount) {
        m_words[index / 32] &= ~(1u << (index % 32));
    }
}

CSlotAllocator::CSlotAllocator(uint32_t slotCount) : m_bits(slotCount) {}

uint32_t CSlotAllocator::Allocate() {
    const uint32_t slot = FindFirstClear();
    // Every bit in use: hand out nothing rather than a slot outside the set.
    if (slot >= m_bits.GetBitCount()) {
        return INVALID_SLOT;
    }
    m_last = slot;
    // The count grows only when no slot below it was clear. With slots 0 to 2 handed out and 1
    // freed, the next call returns 1 and the count stays 3.
    if (slot == m_count) {
        ++m_count;
    }
    m_bits.Set(slot);
    return slot;
}

uint32_t CSlotAllocator::FindFirstClear() const {
    for (uint32_t i = 0; i < m_count; ++i) {
        if (!m_bits.Test(i)) {
            return i;
        }
    }
    return m_count;
}

uint32_t CSlotAllocator::FindFirstSet() const {
    for (uint32_t i = 0; i < m_count; ++i) {
        if (m_bits.Test(i)) {
            return i;
        }
    }
    return m_count;
}

bool CSlotAllocator::IsEmpty() const {
    return FindFirstSet() == m_count;
}
