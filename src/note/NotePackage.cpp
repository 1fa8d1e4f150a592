#include "NotePackage.h"

#include <cstring>

int32_t NoteEventKeySound(uint32_t word) {
    const uint32_t sample = NoteEventSample(word);
    if (sample == 0) {
        return -1;
    }
    return NoteEventIsSecondPart(word) ? static_cast<int32_t>(sample + 999)
                                       : static_cast<int32_t>(sample - 1);
}

uint32_t NoteEventPlayVolume(uint32_t word) {
    return NoteEventIsSecondPart(word) ? 16u : NoteEventVolume(word);
}

uint32_t NoteEventPlayPan(uint32_t word) {
    return NoteEventIsSecondPart(word) ? 8u : NoteEventPan(word);
}

int CNotePackage::Resize(CNotePool& pool, int32_t newMeasure, uint16_t newChannel,
                         uint16_t newCount) {
    measure = newMeasure;
    channel = newChannel;
    count   = newCount;
    if (count == 0) {
        noteIndex = special = drumPad = bigDrum = mark1 = mark2 = mark3 = reserved1 = bonus =
            reserved2 = nullptr;
        events        = nullptr;
        return 0;
    }
    // One block for every array: the judge and the drawing keep per-note state in the lane
    // copies of every lane, so each package gets the full set.
    int32_t* block = pool.AllocateZeroed(static_cast<size_t>(count) * 11);
    int32_t* at    = block;
    for (int32_t** array : {&noteIndex, &special, &drumPad, &bigDrum, &mark1, &mark2, &mark3,
                            &reserved1, &bonus, &reserved2}) {
        *array = at;
        at += count;
    }
    events = reinterpret_cast<uint32_t*>(at);
    return 1;
}

CNotePackage* CNotePool::NewPackage() { return &m_packages.emplace_back(); }

int32_t* CNotePool::AllocateZeroed(size_t words) {
    if (words > BLOCK_WORDS / 4) {
        auto& block = m_blocks.emplace_back(new int32_t[words]);
        std::memset(block.get(), 0, words * sizeof(int32_t));
        // Keep filling the current block: the large one went in before it.
        if (m_blocks.size() >= 2 && m_blockCapacity != 0) {
            std::swap(m_blocks[m_blocks.size() - 1], m_blocks[m_blocks.size() - 2]);
            return m_blocks[m_blocks.size() - 2].get();
        }
        m_blockCapacity = 0;
        m_blockUsed     = 0;
        return block.get();
    }
    if (m_blockUsed + words > m_blockCapacity) {
        m_blocks.emplace_back(new int32_t[BLOCK_WORDS]);
        m_blockUsed     = 0;
        m_blockCapacity = BLOCK_WORDS;
    }
    int32_t* at = m_blocks.back().get() + m_blockUsed;
    m_blockUsed += words;
    std::memset(at, 0, words * sizeof(int32_t));
    return at;
}

void CNotePool::Clear() {
    m_packages.clear();
    m_blocks.clear();
    m_blockUsed     = 0;
    m_blockCapacity = 0;
}
