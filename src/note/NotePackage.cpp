/*
 * Decodes the sound fields of event words and manages the memory behind a chart's packages. The
 * pool hands out package records from fixed chunks and array storage from word blocks, moving
 * cursors forward and freeing nothing singly. Rewinding those cursors lets the next chart
 * overwrite the same memory, so package and array pointers must not be used after a reset.
 */
#include "NotePackage.h"

#include <cstring>

int32_t NoteEventKeySound(uint32_t word) {
    const uint32_t sample = NoteEventSample(word);
    if (sample == 0) {
        return -1;
    }
    // Sample 5 gives 4 in the first part and 1004 in the second.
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
    // Arrays from an earlier call are not returned here; they stay in the pool until it is reset.
    if (count == 0) {
        noteIndex = special = drumPad = bigDrum = mark1 = mark2 = mark3 = reserved1 = bonus =
            reserved2                                                               = nullptr;
        events                                                                      = nullptr;
        return 0;
    }
    // One block for every array: the judge and the drawing keep per-note state in the lane
    // copies of every lane, so each package gets the full set.
    int32_t* block = pool.AllocateZeroed(static_cast<size_t>(count) * 11);
    int32_t* at    = block;
    for (int32_t** array : {&noteIndex, &special, &drumPad, &bigDrum, &mark1, &mark2, &mark3,
                            &reserved1, &bonus, &reserved2}) {
        *array = at;
        // With a count of 4 the block has 44 words: noteIndex starts at word 0, special at 4 and
        // events at 40.
        at += count;
    }
    events = reinterpret_cast<uint32_t*>(at);
    return 1;
}

CNotePackage* CNotePool::NewPackage() {
    const size_t chunk = m_packagesUsed / PACKAGES_A_CHUNK;
    if (chunk == m_packageChunks.size()) {
        m_packageChunks.push_back(std::make_unique<CNotePackage[]>(PACKAGES_A_CHUNK));
    }
    // Growing the chunk list moves only the chunk pointers, so packages already handed out keep
    // their addresses.
    CNotePackage* package = &m_packageChunks[chunk][m_packagesUsed % PACKAGES_A_CHUNK];
    *package              = CNotePackage{};
    ++m_packagesUsed;
    return package;
}

int32_t* CNotePool::AllocateZeroed(size_t words) {
    for (;;) {
        if (m_block < m_blocks.size() && m_blockUsed + words <= m_blocks[m_block].size) {
            int32_t* at = m_blocks[m_block].words.get() + m_blockUsed;
            m_blockUsed += words;
            // Needed for kept blocks, which hold old data, and for new ones, which start
            // uninitialised.
            std::memset(at, 0, words * sizeof(int32_t));
            return at;
        }
        if (m_block < m_blocks.size() && m_blockUsed > 0) {
            ++m_block;  // the rest of this block stays unused until the next reset
            m_blockUsed = 0;
            continue;
        }
        if (m_block < m_blocks.size()) {
            ++m_block;  // an empty kept block too small for this request
            continue;
        }
        // A larger request gets a block of exactly its own size.
        const size_t size = words > BLOCK_WORDS ? words : BLOCK_WORDS;
        m_blocks.push_back(SBlock{std::unique_ptr<int32_t[]>(new int32_t[size]), size});
        m_block     = m_blocks.size() - 1;
        m_blockUsed = 0;
    }
}

void CNotePool::Reset() {
    m_packagesUsed = 0;
    m_block        = 0;
    m_blockUsed    = 0;
}

void CNotePool::Clear() {
    m_packageChunks.clear();
    m_blocks.clear();
    // Stale cursors would index the emptied lists.
    Reset();
}
