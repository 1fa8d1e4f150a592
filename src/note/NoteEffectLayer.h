#pragma once

// The note field's animated pictures: hit sparks, long-note holds, the grade word, the combo
// counter, the countdown, the round and stage banners, the item effects and the bubble mode's
// number banners. Every effect lives in a fixed slot; starting one fills its slot, the
// per-frame step advances each slot at its own frame time, and drawing reads the slots.
//
// A slot's animation number picks one of 30 picture lists loaded from the board's effect list
// file. A list that is empty gives a slot of no frames: it stops at its first step, except the
// countdown steps, which then last one fixed step so that a board without pictures still plays.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "note/NotePackage.h"
#include "platform/Delegate.h"

namespace Ctl2D {
class CCtlSprite;
}
class CMtRandom;
class ILocalTime;

enum class NoteLayerState : int32_t {
    Idle           = 0,  // the countdown starts on the next update
    Countdown1     = 1,
    Countdown1Done = 2,
    Countdown2     = 3,
    Running        = 4,  // the clock moves
    RoundBanner    = 5,
    StageBanner    = 118,
};

// What the layer reads of the room and the settings.
struct SEffectLayerRoom {
    uint8_t  keyMode       = 0;
    uint8_t  teamMode      = 0;
    uint8_t  subKind       = 0;  // 2: the key-music (Nuvo) board
    uint8_t  boardStyle    = 0;
    uint8_t  showTime      = 0;
    uint8_t  channelKind   = 0;
    uint8_t  noteDirection = 0;  // 1: the tilted field
    uint8_t  padPosition   = 0;  // settings: 0 left, else centre
    uint32_t noteOption2   = 0;  // the room's second note-option word
};

struct SEffectSlot {
    float    x = 0, y = 0;
    int32_t  animation        = 0;
    int32_t  frame            = 0;  // 1-based once stepped
    int32_t  frames           = 0;  // -1: no end by frame count (banners)
    uint32_t active           = 0;
    uint32_t frameMs          = 0;
    uint32_t start            = 0;
    uint8_t  variant          = 0;  // the row of pictures: the lane of sparks and holds
    int32_t  framesPerVariant = 0;
    uint32_t loop             = 0;
};

class CNoteEffectLayer {
public:
    static constexpr int32_t  SLOT_COUNT        = 255;
    static constexpr int32_t  LIST_COUNT        = 30;
    static constexpr uint32_t COUNTDOWN_STEP_MS = 1000;  // a countdown step without pictures

    static constexpr int32_t SLOT_HOLD         = 101;  // + lane
    static constexpr int32_t SLOT_RELEASE      = 109;
    static constexpr int32_t SLOT_COMBO        = 110;
    static constexpr int32_t SLOT_GRADE        = 111;
    static constexpr int32_t SLOT_COUNTDOWN1   = 115;
    static constexpr int32_t SLOT_COUNTDOWN2   = 116;
    static constexpr int32_t SLOT_ROUND        = 117;
    static constexpr int32_t SLOT_STAGE        = 118;
    static constexpr int32_t SLOT_SPECIAL      = 127;  // + lane
    static constexpr int32_t SLOT_SHIELD       = 135;  // + piece 0..4
    static constexpr int32_t SLOT_RAIN         = 141;  // + drop 0..14
    static constexpr int32_t SLOT_ITEM_GAIN    = 157;  // + kind 0..3
    static constexpr int32_t SLOT_NUMBER       = 162;  // + 2 x banner 0..2
    static constexpr int32_t BANNER_STEPS      = 50;
    static constexpr uint32_t ITEM_GAIN_MS     = 3000;

    void SetRoom(const SEffectLayerRoom& room) { m_room = room; }
    void SetLocalTime(const ILocalTime* time) { m_time = time; }
    void SetRandom(CMtRandom* random) { m_random = random; }
    void SetSprite(Ctl2D::CCtlSprite* sprite) { m_sprite = sprite; }  // borrowed
    void SetScreenSize(float width, float height) { m_screenWidth = width, m_screenHeight = height; }

    // Clears every slot and counter and takes the pad position from the room.
    void Reset();

    // Pictures. Lists come from the texture manager; a missing file leaves its lists empty.
    bool LoadEffectList(const std::string& file);  // in the thread's current pack
    bool LoadAnimation(const std::string& name, int32_t index);
    void SetAnimationList(int32_t index, std::vector<uint32_t> pictures);
    const std::vector<uint32_t>& GetAnimationList(int32_t index) const;
    void ReleasePictures();  // gives every picture back to the texture manager
    void UseLaneSet0Frames();
    void UseLaneSet1Frames();
    void StartDrumBoostFrames();
    void EndDrumBoostFrames();

    // Starts, as the judgement and the engine's clock use them.
    void AddHitEffect(float x, float y, uint32_t frameMs, int32_t animation, int32_t lane);
    void StartHoldEffect(float x, float y, uint32_t frameMs, int32_t animation, int32_t lane);
    void StopHoldEffect(int32_t lane);
    void ShowGrade(int32_t animation, uint32_t frameMs);
    void ShowCombo(uint32_t frameMs, int32_t combo);
    void ClearCombo();
    void ShowSpecialHit(float x, float y, uint32_t frameMs, int32_t lane);
    void StartCountdownStep1(float x, float y, uint32_t frameMs);
    void StartCountdownStep2(float x, float y, uint32_t frameMs);
    void StartRoundBanner(int32_t startFrame, uint32_t frameMs, int32_t value);
    void StartStageBanner(int32_t startFrame, uint32_t frameMs);
    void ShowItemGain(int32_t kind, uint32_t frameMs);
    void StartItemAnimationA(float x, float y, uint32_t frameMs, int32_t piece);
    void StartItemAnimationB(float x, float y, uint32_t frameMs, int32_t drop);
    void StartNumberBanner(int32_t banner, uint32_t frameMs, int32_t value);
    void StopSlot(int32_t slot);
    void StopSlots(int32_t first, int32_t last);
    void StopItemAnimationA() { StopSlots(SLOT_SHIELD, SLOT_SHIELD + 4); }
    void StopItemAnimationB() { StopSlots(SLOT_RAIN, SLOT_RAIN + 14); }
    void TuneKey(int32_t code);

    void SetCountdownStepMs(uint32_t ms) { m_stepMs = ms; }
    void SetHiddenField(bool hidden) { m_hiddenField = hidden ? 1 : 0; }
    void SetDisabled(bool disabled) { m_disabled = disabled ? 1 : 0; }

    // The per-frame step.
    void Advance();

    // Drawing, after the notes; `itemKind` and `itemStart` are the field's item effect.
    void Draw(int32_t itemKind, uint32_t itemStart);
    // The tilted field's camera around the field's quads, and the flat screen after them.
    void BeginTiltedView() const;
    void SetFieldViewport() const;
    void SetScreenViewport() const;
    void EndTiltedView() const;

    NoteLayerState     GetState() const { return m_state; }
    uint8_t            GetRoundByte() const { return m_roundByte; }  // 0: no countdown drawn
    const SEffectSlot& GetSlot(int32_t slot) const { return m_slots[static_cast<size_t>(slot)]; }
    bool               IsSlotActive(int32_t slot) const;
    bool               IsHolding(int32_t lane) const { return IsSlotActive(SLOT_HOLD + lane); }
    int32_t            GetGradeAnimation() const;  // -1 none showing
    int32_t            GetShownCombo() const { return m_comboValue; }
    int32_t            GetBannerValue() const { return m_bannerValue; }
    int32_t            GetBanner() const;  // the number banner shown, -1 none
    int32_t            GetBannerStep() const { return m_bannerStep; }
    bool               IsComboLooping() const { return m_comboLoop != 0; }
    uint8_t            GetPadCopy() const { return m_padCopy; }
    int32_t            GetRainCursor() const { return m_rainCursor; }

    CDelegateList<int32_t, int32_t> m_onHit;       // lane, 0 spark or 1 hold start
    CDelegateList<int32_t>          m_onRelease;   // lane
    CDelegateList<int32_t>          m_onItemGain;  // item kind 0..3

    // The combo counter's digit x positions and the number banners' (tests pin these).
    static float ComboDigitX(int32_t digits, bool centred, uint8_t keyMode, bool nuvo);
    static float NumberBannerDigitX(int32_t banner, int32_t digits, bool centred);

private:
    uint32_t Now() const;
    void     Fill(int32_t slot, float x, float y, int32_t animation, int32_t frames,
                  uint32_t frameMs, uint8_t variant, uint32_t loop);
    int32_t  ListSize(int32_t animation) const;
    void     StartCountdown(int32_t slot, int32_t animation, float x, float y, uint32_t frameMs);
    int32_t  FramesPerLane(int32_t animation) const;
    uint32_t SlotPicture(const SEffectSlot& slot, int32_t entry) const;
    bool     PadCentred() const { return m_padCopy != 0; }
    bool     IsTilted() const { return m_room.noteDirection == 1; }
    void     DrawPicture(uint32_t picture, float left, float top, float centreX, float centreY,
                         float scale, uint32_t colour, const float* shift = nullptr) const;
    void     DrawSlot(int32_t i, int32_t itemKind, uint32_t itemStart);
    void     DrawShieldAndRain();
    void     DrawBanner();
    void     DrawNumberBanner();
    void     DrawCombo();

    SEffectLayerRoom   m_room;
    const ILocalTime*  m_time   = nullptr;
    CMtRandom*         m_random = nullptr;
    Ctl2D::CCtlSprite* m_sprite = nullptr;

    NoteLayerState                          m_state  = NoteLayerState::Idle;
    uint32_t                                m_stepMs = COUNTDOWN_STEP_MS;
    std::array<SEffectSlot, SLOT_COUNT>     m_slots{};
    std::array<int32_t, SLOT_COUNT>         m_loopCounts{};
    std::array<std::vector<uint32_t>, LIST_COUNT> m_lists;
    std::vector<uint32_t>                   m_altHit;       // show time: the normal hit; drum: big
    std::vector<uint32_t>                   m_showTimeHit;
    std::vector<uint32_t>                   m_drumHit;
    uint8_t                                 m_boost       = 0;
    uint8_t                                 m_padCopy     = 0;
    uint8_t                                 m_hiddenField = 0;
    uint8_t                                 m_disabled    = 0;
    uint8_t                                 m_roundByte   = 1;
    int32_t                                 m_bannerStep  = 0;
    uint32_t                                m_itemGainStamp = 0;
    int32_t                                 m_comboValue  = 0;
    std::array<int32_t, 4>                  m_comboCounters{};
    uint8_t                                 m_comboLoop   = 0;
    int32_t                                 m_bannerValue = 0;
    std::array<float, 20 * 2>               m_basePositions{};  // shield pieces, then rain drops
    std::array<float, 5>                    m_shieldScales{};
    std::array<float, 15>                   m_rainScales{};
    int32_t                                 m_rainCursor = 0;
    uint32_t                                m_rainStamp  = 0;
    float                                   m_tuneA = 0, m_tuneB = 0;
    float                                   m_cameraX = 0, m_targetX = 0;  // the lean board's
    float                                   m_screenWidth = 800, m_screenHeight = 600;
    mutable bool                            m_inTiltedView     = false;
    mutable bool                            m_batchWasDeferred = false;
};
