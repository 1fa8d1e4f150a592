#pragma once

// One channel of one measure of a chart: its event words and the per-event side arrays that the
// loaders, the judge and the drawing fill. Packages and their arrays live in the chart's pool
// and go together when the chart is released.

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

constexpr int32_t NOTE_TICKS_PER_MEASURE = 192;
constexpr int32_t NOTE_CHANNELS          = 34;  // per measure in the package table
constexpr int32_t NOTE_LANES             = 7;
constexpr int32_t NOTE_MAX_EVENTS        = 192;  // the event grid of a measure

// Event word fields.
constexpr uint32_t NOTE_EVENT_SAMPLE_MASK = 0xFFFu;
constexpr uint32_t NOTE_EVENT_KIND_SHIFT  = 24;
constexpr uint32_t NOTE_EVENT_KIND_MASK   = 3u << NOTE_EVENT_KIND_SHIFT;
constexpr uint32_t NOTE_EVENT_SECOND_PART = 1u << 26;
constexpr uint32_t NOTE_KIND_LONG_START   = 2;
constexpr uint32_t NOTE_KIND_LONG_END     = 3;

inline uint32_t NoteEventSample(uint32_t word) {
    return word & NOTE_EVENT_SAMPLE_MASK;
}
inline uint32_t NoteEventKind(uint32_t word) {
    return (word >> NOTE_EVENT_KIND_SHIFT) & 3u;
}
inline uint32_t NoteEventPan(uint32_t word) {  // 1..15; 0 in the word plays as the centre, 8
    const uint32_t pan = (word >> 16) & 0xFu;
    return pan == 0 ? 8u : pan;
}
inline uint32_t NoteEventVolume(uint32_t word) {  // 1..16; 0 in the word plays at full, 16
    const uint32_t volume = (word >> 20) & 0xFu;
    return volume == 0 ? 16u : volume;
}
inline bool NoteEventIsSecondPart(uint32_t word) {
    return (word & NOTE_EVENT_SECOND_PART) != 0;
}
// The key sound an event plays: s - 1 for the first part, s + 999 for the second; -1 for none.
int32_t NoteEventKeySound(uint32_t word);
// Same, but second-part sounds always play at volume 16 and pan 8.
uint32_t NoteEventPlayVolume(uint32_t word);
uint32_t NoteEventPlayPan(uint32_t word);

class CNotePool;

class CNotePackage {
public:
    int32_t  measure = 0;
    uint16_t channel = 0;
    uint16_t count   = 0;
    // Per-event arrays of `count` entries each, null while count is 0.
    int32_t*  noteIndex = nullptr;
    int32_t*  special   = nullptr;  // bubble kind, item block or pet number
    int32_t*  drumPad   = nullptr;
    int32_t*  bigDrum   = nullptr;
    int32_t*  mark1     = nullptr;
    int32_t*  mark2     = nullptr;
    int32_t*  mark3     = nullptr;
    int32_t*  reserved1 = nullptr;
    int32_t*  bonus     = nullptr;  // 2 on the bonus note
    int32_t*  reserved2 = nullptr;
    uint32_t* events    = nullptr;

    // Stores the three values and gives the package fresh zeroed arrays; 0 when count is 0.
    int Resize(CNotePool& pool, int32_t newMeasure, uint16_t newChannel, uint16_t newCount);

    std::span<uint32_t>       Events() { return {events, count}; }
    std::span<const uint32_t> Events() const { return {events, count}; }
    int32_t EventTick(int32_t j) const { return j * (NOTE_TICKS_PER_MEASURE / count); }
};

// The storage of one chart's packages: released all at once. Reset keeps the memory for the
// next chart, so loading again touches no new pages.
class CNotePool {
public:
    CNotePackage* NewPackage();
    int32_t*      AllocateZeroed(size_t words);
    void          Reset();  // every package gone, the memory kept
    void          Clear();  // every package gone, the memory freed

private:
    static constexpr size_t BLOCK_WORDS      = 64 * 1024;
    static constexpr size_t PACKAGES_A_CHUNK = 256;

    struct SBlock {
        std::unique_ptr<int32_t[]> words;
        size_t                     size = 0;
    };

    std::vector<std::unique_ptr<CNotePackage[]>> m_packageChunks;
    size_t                                       m_packagesUsed = 0;  // over all chunks
    std::vector<SBlock>                          m_blocks;
    size_t                                       m_block     = 0;  // the block being filled
    size_t                                       m_blockUsed = 0;
};
