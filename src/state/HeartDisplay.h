#pragma once

// One couple's heart display in the 3D scene, as lover mode and its replay show it: the big
// heart, its front hung on it, 41 small hearts hung on the front (0 the base heart, 1-20 the
// first member's side, 21-40 the second's) and the middle heart hung on the base heart. The
// billboards go child first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "avatar/BillboardAnim.h"
#include "gamedata/room/ReplayFile.h"
#include "platform/MrvMath.h"
#include "state/ReplayView.h"

constexpr uint32_t HEART_DISPLAY_HEARTS = 42;  // 41 small hearts and the middle heart
constexpr uint32_t HEART_DISPLAY_MIDDLE = 41;
constexpr uint32_t HEART_DISPLAY_SIDE   = 20;  // hearts of one member's side

struct CHeartDisplay {
    std::unique_ptr<CBillboardAnim>                                   big, front;
    std::array<std::unique_ptr<CBillboardAnim>, HEART_DISPLAY_HEARTS> hearts;

    // Builds the 44 billboards with the big heart at `at`; the small and middle hearts hidden.
    void   Build(const Vec3& at);
    void   Destroy();
    bool   Built() const { return big != nullptr && front != nullptr; }
    size_t BillboardCount() const;
    // The big heart and its front advance (100 ms frames); the front pauses between its loops
    // while the big heart stands at its first frame.
    void AnimateFrame();
    void AnimateHearts();  // all 42 hearts advance
};

// --- the couples' hearts ----------------------------------------------------------------------
// Which couples still have a heart display, and what the recorded events lit on it: each
// member's count (at most `HEART_DISPLAY_SIDE`) and the couple's two flags. Pure; the replay
// state and the replay behind the result screen draw it.
class CReplayHearts {
public:
    // The header's couple seats (6 bytes, 255 none): entries 2k and 2k + 1 make couple k.
    void Reset(const std::array<uint8_t, REPLAY_SEATS>& coupleSeats, uint32_t couples);
    // A seat left: its entry becomes 255; true when that took the last seat of a couple whose
    // display is now gone.
    bool SeatLeft(uint8_t seat);
    // Kind 12 with seat byte `side` (a couple member 0..5); false when nothing changed.
    bool LightSide(uint8_t side);
    bool LightFlag(uint8_t couple, bool first);
    // The couple swap of two heart glides: the couples' counts, flags and seats trade places.
    void Swap(uint8_t a, uint8_t b);
    // A glide of couple `couple`'s big heart; false when the couple has no display. The first of
    // two glides names one couple, the second the other: they trade places.
    bool Glide(uint8_t couple);

    bool     Alive(uint32_t couple) const { return couple < m_couples && m_alive[couple]; }
    uint32_t Count(uint32_t side) const { return side < REPLAY_SEATS ? m_count[side] : 0; }
    bool     Flag(uint32_t couple, bool first) const {
            return couple < REPLAY_VIEW_COUPLES && m_flags[couple][first ? 0 : 1];
    }
    uint8_t  CoupleOf(uint8_t seat) const;  // 255 when the seat is in no couple
    uint32_t Couples() const { return m_couples; }

private:
    std::array<uint8_t, REPLAY_SEATS>                    m_seats{};
    std::array<uint32_t, REPLAY_SEATS>                   m_count{};
    std::array<std::array<bool, 2>, REPLAY_VIEW_COUPLES> m_flags{};
    std::array<bool, REPLAY_VIEW_COUPLES>                m_alive{};
    uint32_t                                             m_couples    = 0;
    uint8_t                                              m_firstGlide = REPLAY_NO_SEAT;
};
