#pragma once

// Lover mode (game kind 2): the players dance as couples, one per team, the female on the first
// place. Each partner's PERFECT share lights its side of the couple's heart frame, the couple
// with the best sum glides to the front, and after the song the love test picks each couple's
// reaction and who is photographed. What is here is pure and kept in fixed arrays, so a frame
// allocates nothing; the play state moves the dancers and billboards it names.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/MrvMath.h"
#include "state/gameplay/StateGameplay_Session.h"

constexpr uint32_t PLAY_LOVER_COUPLES     = 3;
constexpr uint32_t PLAY_LOVER_SIDE        = 20;  // hearts on each partner's side
constexpr uint32_t PLAY_LOVER_HEARTS      = 42;  // 0 base, 1-20 A, 21-40 B, 41 middle
constexpr uint32_t PLAY_LOVER_MIDDLE      = 41;
constexpr uint32_t PLAY_LOVER_GLIDE_MS    = 1000;
constexpr float    PLAY_LOVER_STAND_BEHIND = 10.0f;  // a stand's second point, behind it
constexpr uint32_t PLAY_LOVER_WINK_MS     = 200;
constexpr int32_t  PLAY_LOVER_KNOCKED     = -150;  // a life this low adds nothing to the score
constexpr uint8_t  PLAY_LOVER_WIN         = 10;    // end motions: win, lose
constexpr uint8_t  PLAY_LOVER_LOSE        = 11;
constexpr uint8_t  PLAY_LOVER_POSE        = 12;  // the intro's poses
constexpr float    PLAY_LOVER_WIN_SCORE   = 0.8f;
constexpr uint8_t  PLAY_LOVER_HEART_SEAT  = 0xF0;  // + couple slot: its big heart, base heart
constexpr uint8_t  PLAY_LOVER_MIDDLE_SEAT = 0xE0;  // + couple slot: its middle heart
constexpr int32_t  PLAY_LOVER_EVENT_MOVE  = 2;
constexpr int32_t  PLAY_LOVER_EVENT_HEART = 12;
constexpr int32_t  PLAY_LOVER_ITEM_FIRST  = 100892;  // the love-test items 100892..100894

// --- the stage's tables ----------------------------------------------------------------------
struct PlayLoverStand {
    Vec3  position{};
    float facing = 0.0f;  // degrees
};
// Place 0 (the female's) or 1 of couple slot 0..2; slot 0 is the front.
std::optional<PlayLoverStand> PlayLoverStandOf(uint32_t couple, uint32_t place);
std::optional<Vec3>           PlayLoverBigHeart(uint32_t couple);
// A small heart's offset on the heart flash.
std::optional<std::array<float, 2>> PlayLoverHeartOffset(uint32_t heart);

// --- the couples ---------------------------------------------------------------------------
struct PlayLoverSeat {
    bool    seated = false;
    uint8_t team   = 0;  // 1..3
    bool    male   = false;
};
struct PlayLoverCouples {
    bool    failed  = false;  // a player count other than 2, 4 or 6
    uint8_t couples = 0;
    // [2c] the female's dancer slot of couple slot c, [2c + 1] the male's; PLAY_NO_SLOT none.
    std::array<uint8_t, PLAY_SEATS> entries{};
    // By seat: its dancer slot (seat order) and its stand; a seat placed nowhere has none.
    std::array<uint8_t, PLAY_SEATS>                       SeatsOfEntries() const;
    std::array<uint8_t, PLAY_SEATS>                       slots{};
    std::array<std::optional<PlayLoverStand>, PLAY_SEATS> stands{};
    std::array<uint8_t, PLAY_TEAMS> leaderSeats{PLAY_NO_SLOT, PLAY_NO_SLOT, PLAY_NO_SLOT};
};
// Two players make couple slot 0; four or six are grouped by team into the first slot free or
// held by their team; then each couple is sorted female first.
PlayLoverCouples PlanLoverCouples(uint32_t                                     players,
                                  const std::array<PlayLoverSeat, PLAY_SEATS>& seats);

// A partner's share of PERFECT; 0 for a chart without notes.
float PlayLoverRatio(uint32_t perfect, uint32_t notes);
// The hearts a share lights on its side, 0..20.
uint32_t PlayLoverHeartCount(float ratio);
// The mean of both shares; a missing or knocked-down partner adds 0.
struct PlayLoverPartner {
    bool     present    = false;
    uint32_t perfect    = 0;
    int32_t  life       = 0;
    bool     knockedOut = false;
};
float PlayLoverCoupleScore(const PlayLoverPartner& a, const PlayLoverPartner& b, uint32_t notes);

// One recorded event of the couples' frame.
struct PlayLoverEvent {
    int32_t seat = 0;  // a room seat, 0xF0/0xE0 + couple slot, or 2c / 2c + 1 for a side
    int32_t kind = 0;
    Vec3    target{};  // moves only
};

// The hearts and the front exchange. The couples are kept by room seat, since a player's leave
// moves the last dancer into the gap of the session's slots. The play state hands in each
// seat's partner and applies what a frame reports: the hearts to show, the exchange (it swaps
// its billboards of the two couple slots as the entries were swapped) and the glide.
class CPlayLoverHearts {
public:
    struct Frame {
        // Hearts shown this frame by couple slot (after any exchange).
        std::array<uint32_t, PLAY_LOVER_COUPLES> litA{}, litB{};
        std::array<bool, PLAY_LOVER_COUPLES>     base{}, middle{};
        std::optional<uint8_t>                   exchangedWith;  // the leader's old slot
        std::array<PlayLoverEvent, 132>          events{};
        size_t                                   eventCount = 0;
    };
    struct Glide {
        std::array<uint8_t, 4> seats{};  // front female, front male, leader female, leader male
        std::array<Vec3, 4>    targets{};
        std::array<uint8_t, 2> couples{};       // the leader's old slot, the front slot
        std::array<Vec3, 2>    heartTargets{};  // the hearts now in those two slots
    };

    // `seats`: [2c] the female's room seat of couple slot c, [2c + 1] the male's.
    void Reset(const std::array<uint8_t, PLAY_SEATS>& seats, uint8_t couples);
    // One frame outside a glide: shares, hearts, leader and a new exchange, from each seat's
    // partner. Hearts with no big heart are left alone.
    void Update(uint32_t now, uint32_t notes,
                const std::array<PlayLoverPartner, PLAY_SEATS>& bySeat,
                const std::array<bool, PLAY_LOVER_COUPLES>& hasHeart, Frame& out);
    // The glide's step: true once it has ended, when everything stands on its target.
    bool GlideDone(uint32_t now) const {
        return m_moving && now - m_moveStart >= PLAY_LOVER_GLIDE_MS;
    }
    void                                   EndGlide() { m_moving = false; }
    bool                                   Moving() const { return m_moving; }
    const Glide&                           GetGlide() const { return m_glide; }
    const std::array<uint8_t, PLAY_SEATS>& Seats() const { return m_entries; }
    uint8_t                                Couples() const { return m_couples; }
    uint32_t Lit(uint32_t couple, uint32_t side) const { return m_lit[couple][side]; }
    // Back to unlit, as a replay starts.
    void ClearHearts();

private:
    std::array<uint8_t, PLAY_SEATS>                         m_entries{};
    uint8_t                                                 m_couples = 0;
    std::array<std::array<uint32_t, 2>, PLAY_LOVER_COUPLES> m_lit{};
    std::array<bool, PLAY_LOVER_COUPLES>                    m_baseLit{}, m_middleLit{};
    bool                                                    m_moving    = false;
    uint32_t                                                m_moveStart = 0;
    Glide                                                   m_glide;
};
// A glide's step: a tenth of the way to the target.
Vec3 PlayLoverGlideStep(const Vec3& at, const Vec3& target);

// Where a side's wink runs to: one past the first of its `lit` hearts (1-based) still playing
// its light-up, so the wink follows the newest heart in; none while every lit heart rests.
// `playing(j)` tells whether heart j of the side is still playing.
template <class F>
std::optional<uint32_t> PlayLoverWinkLimit(uint32_t lit, F&& playing) {
    for (uint32_t j = 1; j <= lit && j <= PLAY_LOVER_SIDE; ++j) {
        if (playing(j))
            return j + 1;
    }
    return std::nullopt;
}

// The chase or blink of a couple's lit hearts, one step each 200 ms.
class CHeartWink {
public:
    CHeartWink(uint32_t now, uint32_t mode);
    // The last position the wink reaches on side 0 (A) or 1 (B).
    void SetLimit(uint32_t side, uint32_t limit) { m_limit[side % 2] = limit; }
    void SetLimits(uint32_t limitA, uint32_t limitB) { m_limit = {limitA, limitB}; }
    // The hearts (1..40) highlighted now, then the step on.
    template <class F>
    void     Highlight(F&& light) const;
    void     Advance(uint32_t now);
    uint32_t Mode() const { return m_mode; }
    uint32_t LastStep(uint32_t side) const { return m_last[side % 2]; }

private:
    uint32_t                m_mode = 0;  // 0 chase, 1 blink
    std::array<uint32_t, 2> m_last{}, m_position{1, 1}, m_limit{};
};

template <class F>
void CHeartWink::Highlight(F&& light) const {
    if (m_mode == 0) {
        if (m_position[0] != 0 && m_position[0] <= m_limit[0])
            light(m_position[0]);
        if (m_position[1] != 0 && m_position[1] <= m_limit[1])
            light(PLAY_LOVER_SIDE + m_position[1]);
        return;
    }
    for (uint32_t j = 1; j <= m_limit[0] && j <= PLAY_LOVER_SIDE; ++j) {
        if (j % 2 == m_position[0] % 2)
            light(j);
    }
    for (uint32_t j = 1; j <= m_limit[1] && j <= PLAY_LOVER_SIDE; ++j) {
        if (j % 2 == m_position[0] % 2)
            light(PLAY_LOVER_SIDE + j);
    }
}

// --- the love test -------------------------------------------------------------------------
// The chart's length class: under 300 notes, 300-499, 500 or more.
uint8_t PlayLoverNoteClass(uint32_t notes);
struct PlayLoveReaction {
    std::optional<uint8_t> category;  // none: the couple does not react and is not photographed
    bool                   firstIndex = false;  // category 13 always plays motion 0
    bool                   effect     = false;  // the love effect and its sound
    bool                   photo      = false;
    bool                   itemCamera = false;  // the item's own photo track
};
// By the female's love-test item (0 none) when she has one and no partner is knocked out,
// otherwise by the couple score and the chart's class.
PlayLoveReaction PlayLoveReactionOf(float score, uint8_t noteClass, int32_t item, bool knockedOut);
// A motion index of `count`; none when the category has no motions.
std::optional<uint32_t> PlayLoveMotionIndex(uint32_t random, uint32_t count);
// Where a partner stands for its reaction, from its centre place; facing only where it turns.
struct PlayLovePlace {
    Vec3                 position{};
    std::optional<float> facing;
};
PlayLovePlace PlayLovePlacement(uint8_t category, uint32_t index, bool male, const Vec3& centre);
