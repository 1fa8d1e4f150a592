#pragma once

// The two scripted gift reveals after a festive song. Each is a timed script on the dancers and
// on the per-seat pictures of the play screen; it ends by asking for the next state. The script
// only decides: what it does to dancers, pictures, sounds and fades goes through its view, so a
// test can stage the gifts and watch the script without a screen or models.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Gifts.h"

enum class PlayGiftKind : uint8_t { None, First, Second };
PlayGiftKind PlayGiftKindOf(int32_t code);

// One dancer slot as the reveal sees it.
struct PlayRevealSlot {
    bool                  present = false;
    bool                  male    = false;
    uint8_t               ceremonyPose = 255;  // 255 none
    std::string           name;
    std::vector<PlayGift> sent, received;  // of the slot's seat
    Vec3                  stage{};         // where it stands on stage
};
struct PlayRevealSetup {
    std::array<PlayRevealSlot, PLAY_SEATS> slots;
    uint32_t dancerCount = 0;
    uint8_t  localSlot   = PLAY_NO_SLOT;
    uint8_t  festiveKind = 0;  // 0, 1 red envelopes; 2, 3 chocolates and roses
    uint8_t  subKind     = 0;
    bool     hallReturned = true;  // the room data's one-time hall return was made
    bool     loverStage   = false;  // lover mode: its own stands after reveal B
    // Reveal B's arrangement numbers.
    uint8_t maleArrangement = 0, femaleArrangement = 0, malePair = 0, femalePair = 0;
};

class PlayRevealView {
public:
    virtual ~PlayRevealView() = default;
    // -1: a random motion of the category for the dancer's gender.
    virtual void PlayMotion(uint8_t slot, uint8_t category, int32_t index)              = 0;
    virtual void Place(uint8_t slot, const Vec3& position, float yaw)                   = 0;
    virtual void TakeProp(uint8_t slot, int32_t item)                                   = 0;
    virtual void RestoreProp(uint8_t slot)                                              = 0;
    virtual void Sound(int32_t index)                                                   = 0;
    virtual void StartCountdown(int32_t which)                                          = 0;
    virtual bool CountdownFinished()                                                    = 0;
    virtual void StartFade()                                                            = 0;
    virtual bool FadeFinished()                                                         = 0;
    virtual void EndFade()                                                              = 0;
    // The camera cleared, a fade out begun and the input of the layers stopped.
    virtual void BeginLeave()                                                           = 0;
    virtual bool HallReady()                                                            = 0;
    virtual void MarkHallReturned()                                                     = 0;
    virtual void Request(int32_t state)                                                 = 0;
    // The seat's sent gift: picture and count label of its kind.
    virtual void ShowSent(uint8_t slot, PlayGiftKind kind, uint32_t count)              = 0;
    // The opened gift over the dancer and the transform effect of its kind.
    virtual void ShowOpened(uint8_t slot, PlayGiftKind kind)                            = 0;
    // The local player's gift at `index`: its picture, and its kind's count so far.
    virtual void ShowLocalGift(PlayGiftKind kind, uint32_t index, uint32_t count)       = 0;
    // Reveal B's sender label of `index` (plain text) and, in festive kind 3, the count.
    virtual void ShowLocalSender(uint32_t index, const std::string& sender,
                                 std::optional<uint32_t> count)                         = 0;
    virtual void ShowTotals(uint8_t slot, uint32_t first, uint32_t second)              = 0;
    virtual void ShowCrow(uint8_t slot)                                                 = 0;
};

constexpr int32_t PLAY_REVEAL_DONE = -1;

class CPlayGiftReveal {
public:
    enum class Kind : uint8_t { A, B };
    CPlayGiftReveal(Kind kind, PlayRevealSetup setup, PlayRevealView& view, uint32_t now);

    void    Step(uint32_t now);
    int32_t GetStep() const { return m_step; }
    bool    Running() const { return m_step != PLAY_REVEAL_DONE; }
    // 1 the male of a pair, 2 the female, 0 in none: the name tags move aside for it.
    uint8_t PairSide(uint8_t slot) const { return slot < PLAY_SEATS ? m_pairSide[slot] : 0; }

private:
    bool     After(uint32_t ms, uint32_t now) const { return now - m_stepTime > ms; }
    bool     Every(uint32_t ms, uint32_t now);
    void     Next(int32_t step, uint32_t now);
    bool     Dancing(uint8_t slot) const;
    const PlayGift* SentAt(uint8_t slot) const;
    uint32_t LongestSent() const;
    uint32_t LongestReceived() const;
    void     Motion(uint8_t slot, uint8_t category, int32_t index, uint32_t ceremonyEntry);
    void     EndPoses();
    void     ShowOthersTotals();
    void     Leave(uint32_t now);
    void     FinishLeave();
    uint8_t  ReceiverOf(uint8_t slot) const;
    void     PlaceSide(bool male);
    void     WalkToReceiver(uint8_t slot);
    void     PutBackOnStage();
    void     PlacePairs();

    void StepA(uint32_t now);
    void StepB(uint32_t now);

    Kind             m_kind;
    PlayRevealSetup  m_setup;
    PlayRevealView&  m_view;
    int32_t          m_step      = 0;
    uint32_t         m_start     = 0;
    uint32_t         m_stepTime  = 0;
    uint32_t         m_index     = 0;
    uint32_t         m_length    = 0;
    int32_t          m_next      = 6;
    bool             m_countdown = false, m_fade = false, m_second = false, m_third = false;
    uint32_t         m_placeCounter = 0;
    CPlayRevealWalks m_walks;
    std::array<uint8_t, PLAY_SEATS> m_pairSide{};
};
