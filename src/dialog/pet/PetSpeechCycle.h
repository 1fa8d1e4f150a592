#pragma once

// The carried pet's speech in its 68 s cycle: a hungry or overfull pet says so half a minute
// in, a sad or glad one a minute in, each with its face and the glad and sad sounds. The pet
// information dialog and the hall's lobby page run it over their own bubble.

#include <array>
#include <cstdint>

class CAvatarInfo;

class IPetSpeechView {
public:
    virtual ~IPetSpeechView() = default;
    virtual void ShowBubble(bool shown)       = 0;
    virtual void SetBubbleText(const char* utf8) = 0;  // null empties it
    virtual void ShowExpression(int32_t which)   = 0;  // 0 hungry, 1 overfull, 2 sad, 3 glad; -1 none
    virtual void PlaySound(int32_t effect)       = 0;
};

class CPetSpeechCycle {
public:
    static constexpr uint32_t CYCLE_MS      = 68000;
    static constexpr int32_t  SOUND_HAPPY   = 140;
    static constexpr int32_t  SOUND_UNHAPPY = 141;

    void     Start(uint32_t now);  // a fresh cycle with every stage armed
    // One frame; `pet` is the carried pet, or null (then only the quiet stretch and the end act).
    void     Run(uint32_t now, const CAvatarInfo* pet, IPetSpeechView& view);
    uint32_t GetStart() const { return m_start; }

private:
    uint32_t               m_start = 0;
    std::array<uint8_t, 6> m_stages{};
};
