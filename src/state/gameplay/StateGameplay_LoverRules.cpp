// Lover mode's couples, hearts, front exchange and love test, without the scene.

#include "state/gameplay/StateGameplay_Lover.h"

#include <algorithm>

namespace {

// Row is the couple, column the place within it; each entry is a position and then a facing angle.
// Row 0 is the spot the leading couple is moved to, so the row order matters to the exchange in
// Update as well as to the planning.
constexpr std::array<std::array<PlayLoverStand, 2>, PLAY_LOVER_COUPLES> STANDS{{
    {{{{-20, 0, -20}, -90}, {{20, 0, -20}, 90}}},
    {{{{-105, 0, 75}, -90}, {{-65, 0, 75}, 90}}},
    {{{{65, 0, 75}, -90}, {{105, 0, 75}, 90}}},
}};
// Uses the same row order as STANDS, because an exchange indexes both tables with one couple
// number.
constexpr std::array<Vec3, PLAY_LOVER_COUPLES>                          BIG_HEARTS{
    {{0, 60, 10}, {-90, 60, 105}, {90, 60, 105}}};
// The left side climbing from the tip; the right side mirrors it.
constexpr std::array<std::array<float, 2>, PLAY_LOVER_SIDE> LEFT_SIDE{{
    {-11, -77}, {-24, -70}, {-34, -62}, {-44, -53}, {-53, -44}, {-62, -35}, {-72, -24},
    {-80, -13}, {-85, -1},  {-89, 11},  {-91, 24},  {-91, 37},  {-87, 49},  {-81, 60},
    {-72, 69},  {-62, 76},  {-49, 80},  {-34, 78},  {-21, 72},  {-12, 63},
}};
// Each side's count: the float share times 100 times the float scale, the product kept wide
// before it is truncated, as the hearts were always counted (95 of 100 lights 19, not 20).
constexpr float HEART_SCALE = 0.21052632f;

}  // namespace

std::optional<PlayLoverStand> PlayLoverStandOf(uint32_t couple, uint32_t place) {
    if (couple >= PLAY_LOVER_COUPLES || place > 1)
        return std::nullopt;
    return STANDS[couple][place];
}

std::optional<Vec3> PlayLoverBigHeart(uint32_t couple) {
    if (couple >= PLAY_LOVER_COUPLES)
        return std::nullopt;
    return BIG_HEARTS[couple];
}

// Heart 0 is the tip, 1 to PLAY_LOVER_SIDE climb the left side, and the next PLAY_LOVER_SIDE climb
// the right.
std::optional<std::array<float, 2>> PlayLoverHeartOffset(uint32_t heart) {
    if (heart == 0)
        return std::array<float, 2>{0, -87};
    if (heart == PLAY_LOVER_MIDDLE)
        return std::array<float, 2>{0, 47};
    if (heart <= PLAY_LOVER_SIDE)
        return LEFT_SIDE[heart - 1];
    if (heart <= 2 * PLAY_LOVER_SIDE) {
        // Heart PLAY_LOVER_SIDE + 1 reads row 0, (-11, -77), and comes back as (11, -77).
        const auto& left = LEFT_SIDE[heart - PLAY_LOVER_SIDE - 1];
        return std::array<float, 2>{-left[0], left[1]};
    }
    return std::nullopt;
}

// Numbers the seated dancers compactly, pairs them by team, orders each pair, then hands out
// stands. Entries and slots hold the compact number k, while stands are indexed by seat;
// seatOfSlot converts between the two.
PlayLoverCouples PlanLoverCouples(uint32_t                                     players,
                                  const std::array<PlayLoverSeat, PLAY_SEATS>& seats) {
    PlayLoverCouples out;
    out.entries.fill(PLAY_NO_SLOT);
    out.slots.fill(PLAY_NO_SLOT);
    out.failed = players != 2 && players != 4 && players != 6;
    std::array<uint8_t, PLAY_TEAMS> owners{};  // team byte owning each couple slot, 0 none
    std::array<uint8_t, PLAY_TEAMS> placed{};  // dancers placed per team
    std::array<uint8_t, PLAY_SEATS> seatOfSlot{};
    seatOfSlot.fill(PLAY_NO_SLOT);
    uint8_t built = 0;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (!seats[seat].seated)
            continue;
        // With seats 1 and 4 taken, they get k 0 and 1. This runs before the failed test, so a
        // refused count still has its slots numbered.
        const uint8_t k = built++;
        out.slots[seat] = k;
        seatOfSlot[k]   = seat;
        if (out.failed)
            continue;
        // Two players are couple 0 whatever their teams are.
        if (players == 2) {
            if (k < 2) {
                out.entries[k] = k;
                if (k == 0)
                    out.leaderSeats[0] = k;
            }
            continue;
        }
        const uint8_t team = seats[seat].team;
        if (team < 1 || team > PLAY_TEAMS)
            continue;  // stands at the origin
        uint8_t couple = PLAY_NO_SLOT;
        // Couples are claimed in the order teams first appear: teams 3, 1, 3, 1 give couple 0 to
        // team 3 and couple 1 to team 1. Claims fill from the front, so a team meets its own
        // couple before a free one.
        for (uint8_t c = 0; c < PLAY_TEAMS; ++c) {
            if (owners[c] == 0 || owners[c] == team) {
                couple = c;
                break;
            }
        }
        const uint8_t m = placed[team - 1];
        // A third dancer of one team gets no entry and keeps the default stand.
        if (couple == PLAY_NO_SLOT || m > 1)
            continue;
        owners[couple] = team;
        ++placed[team - 1];
        out.entries[2 * couple + m] = k;
        // The index is the team, not the couple, and the stored value is the compact number k.
        if (m == 0)
            out.leaderSeats[team - 1] = k;
    }
    // A count the mode refuses still hangs a heart frame over each pair it would make.
    out.couples       = uint8_t(std::min<uint32_t>(players / 2, PLAY_LOVER_COUPLES));
    // An empty place is neither male nor female, and the test keeps PLAY_NO_SLOT from indexing
    // seatOfSlot.
    const auto male   = [&](uint8_t k) { return k != PLAY_NO_SLOT && seats[seatOfSlot[k]].male; };
    const auto female = [&](uint8_t k) { return k != PLAY_NO_SLOT && !seats[seatOfSlot[k]].male; };
    for (uint8_t c = 0; c < out.couples; ++c) {
        // Female first; a pair of one gender (which the room never starts) keeps its order.
        const uint8_t first = out.entries[2 * c], second = out.entries[2 * c + 1];
        // A lone dancer is sorted too: a male alone moves to the second place, a female alone to
        // the first.
        if ((male(first) && !male(second)) || (first == PLAY_NO_SLOT && female(second))) {
            out.entries[2 * c]     = second;
            out.entries[2 * c + 1] = first;
        }
        for (uint8_t place = 0; place < 2; ++place) {
            // Stands are given only after the swap above, so that position and facing match the
            // final place.
            const uint8_t k = out.entries[2 * c + place];
            if (k != PLAY_NO_SLOT)
                out.stands[seatOfSlot[k]] = STANDS[c][place];
        }
    }
    return out;
}

// A chart without notes gives 0 instead of dividing by zero.
float PlayLoverRatio(uint32_t perfect, uint32_t notes) {
    return notes == 0 ? 0.0f : float(perfect) / float(notes);
}

// A ratio of 0.5 gives 10.5 and lights 10; 1.0 gives 21 before the cap at PLAY_LOVER_SIDE. Values
// at or below 0 return early, since a negative double must not be cast to unsigned.
uint32_t PlayLoverHeartCount(float ratio) {
    const double hearts = double(ratio) * 100.0 * double(HEART_SCALE);
    return hearts <= 0.0 ? 0 : std::min(PLAY_LOVER_SIDE, uint32_t(hearts));
}

// Averages the two partners, so 0.9 and 0.7 score 0.8. A missing or knocked-out partner counts 0
// but the sum is still halved: a flawless dancer left alone scores 0.5.
float PlayLoverCoupleScore(const PlayLoverPartner& a, const PlayLoverPartner& b, uint32_t notes) {
    const auto share = [notes](const PlayLoverPartner& p) {
        return !p.present || p.life <= PLAY_LOVER_KNOCKED ? 0.0f : PlayLoverRatio(p.perfect, notes);
    };
    return (share(a) + share(b)) * 0.5f;
}

std::array<uint8_t, PLAY_SEATS> PlayLoverCouples::SeatsOfEntries() const {
    std::array<uint8_t, PLAY_SEATS> out{};
    out.fill(PLAY_NO_SLOT);
    for (size_t i = 0; i < PLAY_SEATS; ++i) {
        // Skipping empty entries matters: unseated seats also hold PLAY_NO_SLOT in slots and would
        // otherwise match.
        for (uint8_t seat = 0; seat < PLAY_SEATS && entries[i] != PLAY_NO_SLOT; ++seat) {
            if (slots[seat] == entries[i])
                out[i] = seat;
        }
    }
    return out;
}

// Expects seat numbers per entry, the form SeatsOfEntries returns, because Update uses them to
// index partners.
void CPlayLoverHearts::Reset(const std::array<uint8_t, PLAY_SEATS>& seats, uint8_t couples) {
    m_entries = seats;
    m_couples = std::min<uint8_t>(couples, PLAY_LOVER_COUPLES);
    m_moving  = false;
    ClearHearts();
}

// With the counts back at zero, the next Update announces again every heart the couples have
// already earned.
void CPlayLoverHearts::ClearHearts() {
    m_lit       = {};
    m_baseLit   = {};
    m_middleLit = {};
}

// Lights what each couple has earned, finds the leading couple and, if it is not in row 0, swaps
// it there and starts a glide. While a glide runs the frame stays empty; hearts earned meanwhile
// are caught up by the first update after it.
void CPlayLoverHearts::Update(uint32_t now, uint32_t notes,
                              const std::array<PlayLoverPartner, PLAY_SEATS>& partners,
                              const std::array<bool, PLAY_LOVER_COUPLES>& hasHeart, Frame& out) {
    out = Frame{};
    if (m_moving)
        return;
    const auto add = [&out](int32_t seat, int32_t kind, Vec3 target = {}) {
        if (out.eventCount < out.events.size())
            out.events[out.eventCount++] = {seat, kind, target};
    };
    const auto share = [&](uint8_t seat) {
        if (seat >= PLAY_SEATS)
            return 0.0f;
        const PlayLoverPartner& p = partners[seat];
        return p.present && !p.knockedOut ? PlayLoverRatio(p.perfect, notes) : 0.0f;
    };
    float   best   = 0.0f;
    uint8_t leader = PLAY_NO_SLOT;
    for (uint8_t c = 0; c < m_couples; ++c) {
        const float a = share(m_entries[2 * c]), b = share(m_entries[2 * c + 1]);
        const float sum = a + b;
        // A couple without a heart can neither light anything nor take the lead.
        if (!hasHeart[c])
            continue;
        // out.base follows the current sum, while m_baseLit makes its event a one-time thing.
        if (sum > 0.0f) {
            out.base[c] = true;
            if (!m_baseLit[c]) {
                m_baseLit[c] = true;
                add(PLAY_LOVER_HEART_SEAT + c, PLAY_LOVER_EVENT_HEART);
            }
        }
        // The sum is not halved here: 1.0 + 0.92 passes, 0.9 + 0.9 does not.
        if (sum >= 1.9f) {
            out.middle[c] = true;
            if (!m_middleLit[c]) {
                m_middleLit[c] = true;
                add(PLAY_LOVER_MIDDLE_SEAT + c, PLAY_LOVER_EVENT_HEART);
            }
        }
        const std::array<uint32_t, 2> counts{PlayLoverHeartCount(a), PlayLoverHeartCount(b)};
        for (uint32_t side = 0; side < 2; ++side) {
            // Sends one event per newly lit heart, so a jump from 3 to 5 sends two. A count that
            // falls leaves the lit number alone.
            for (; m_lit[c][side] < counts[side]; ++m_lit[c][side]) {
                add(int32_t(2 * c + side), PLAY_LOVER_EVENT_HEART);
            }
        }
        // Counts only grow, and a knock-out never puts hearts out.
        out.litA[c] = m_lit[c][0];
        out.litB[c] = m_lit[c][1];
        // Strictly greater, so a tie keeps the lower row and an equal rival never displaces the
        // front couple; a sum of 0 leads nothing.
        if (sum > best) {
            best   = sum;
            leader = c;
        }
    }
    if (leader == PLAY_NO_SLOT || leader == 0)
        return;

    const uint8_t L      = leader;
    // Filled before the swaps below, while the entries still tell who stands where: the front pair
    // heads for row L and the leaders for row 0.
    m_glide.seats        = {m_entries[0], m_entries[1], m_entries[2 * L], m_entries[2 * L + 1]};
    m_glide.targets      = {STANDS[L][0].position, STANDS[L][1].position, STANDS[0][0].position,
                            STANDS[0][1].position};
    m_glide.couples      = {L, 0};
    m_glide.heartTargets = {BIG_HEARTS[L], BIG_HEARTS[0]};
    // Everything kept per row is swapped together, including the frame already filled above, so
    // the lit hearts stay with their dancers.
    std::swap(m_entries[0], m_entries[2 * L]);
    std::swap(m_entries[1], m_entries[2 * L + 1]);
    std::swap(m_lit[0], m_lit[L]);
    std::swap(m_baseLit[0], m_baseLit[L]);
    std::swap(m_middleLit[0], m_middleLit[L]);
    std::swap(out.litA[0], out.litA[L]);
    std::swap(out.litB[0], out.litB[L]);
    std::swap(out.base[0], out.base[L]);
    std::swap(out.middle[0], out.middle[L]);
    out.exchangedWith = L;
    m_moving          = true;
    m_moveStart       = now;
    // Walks the seats outside and the glide inside, so move events come out in seat order; an
    // empty entry matches no seat.
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        for (size_t i = 0; i < m_glide.seats.size(); ++i) {
            if (m_glide.seats[i] == seat)
                add(seat, PLAY_LOVER_EVENT_MOVE, m_glide.targets[i]);
        }
    }
    // The big hearts are named by their rows after the swap.
    add(PLAY_LOVER_HEART_SEAT + L, PLAY_LOVER_EVENT_MOVE, BIG_HEARTS[L]);
    add(PLAY_LOVER_HEART_SEAT, PLAY_LOVER_EVENT_MOVE, BIG_HEARTS[0]);
}

// Covers a tenth of the remaining way per call: from 0 towards 40 it goes to 4, then 7.6. The
// steps keep shrinking, so arrival can't be told by waiting for equality.
Vec3 PlayLoverGlideStep(const Vec3& at, const Vec3& target) {
    return {0.9f * at.x + 0.1f * target.x, 0.9f * at.y + 0.1f * target.y,
            0.9f * at.z + 0.1f * target.z};
}

CHeartWink::CHeartWink(uint32_t now, uint32_t mode) : m_mode(mode % 2), m_last{now, now} {}

// Mode 1 counts side 0 up without a limit; mode 0 runs both sides on their own timers. A late call
// still advances a side by one step at most.
void CHeartWink::Advance(uint32_t now) {
    if (m_mode == 1) {
        if (now - m_last[0] >= PLAY_LOVER_WINK_MS) {
            m_last[0] = now;
            ++m_position[0];
        }
        return;
    }
    for (size_t side = 0; side < 2; ++side) {
        if (now - m_last[side] < PLAY_LOVER_WINK_MS)
            continue;
        m_last[side]     = now;
        // The limit is inclusive: a limit of 3 runs 0, 1, 2, 3 and then 0 again.
        m_position[side] = m_position[side] + 1 > m_limit[side] ? 0 : m_position[side] + 1;
    }
}

uint8_t PlayLoverNoteClass(uint32_t notes) {
    return notes < 300 ? 0 : notes < 500 ? 1 : 2;
}

// An item decides the category before the score is looked at; the score then only settles the
// photo. Without an item, 0.95 on a chart of class 2 gives category 15, and on a shorter one 14.
PlayLoveReaction PlayLoveReactionOf(float score, uint8_t noteClass, int32_t item, bool knockedOut) {
    PlayLoveReaction out;
    const bool       photo = score >= PLAY_LOVER_WIN_SCORE;
    if (item != 0) {
        // The three items map to categories 38, 39 and 40, which PlayLovePlacement handles; a
        // knocked-out dancer keeps the default category.
        if (item >= PLAY_LOVER_ITEM_FIRST && item <= PLAY_LOVER_ITEM_FIRST + 2 && !knockedOut) {
            out.category = uint8_t(38 + (item - PLAY_LOVER_ITEM_FIRST));
        }
        out.itemCamera = item == PLAY_LOVER_ITEM_FIRST + 1;
        out.photo      = photo;
        return out;
    }
    if (score <= 0.7f)
        return out;
    out.photo         = photo;
    const uint8_t cls = std::min<uint8_t>(noteClass, 2);
    if (score < 0.8f) {
        out.category = 13;
    } else if (score < 0.9f) {
        out.category = cls == 2 ? 14 : 13;
    } else if (score < 0.98f) {
        out.category = cls == 2 ? 15 : 14;
    } else {
        // Classes 0, 1 and 2 give 14, 15 and 16, and only the last adds the effect.
        out.category = uint8_t(14 + cls);
        out.effect   = cls == 2;
    }
    out.firstIndex = out.category == 13;
    return out;
}

// Drops the low 17 bits before the modulo: 1310720 becomes 10, and with 4 motions picks index 2.
std::optional<uint32_t> PlayLoveMotionIndex(uint32_t random, uint32_t count) {
    if (count == 0)
        return std::nullopt;
    return (random >> 17) % count;
}

// Starts from the centre. The at and facing helpers replace x and z outright and keep the centre's
// height, while the p.x steps are offsets from the centre; unlisted cases leave the dancer at the
// centre with no facing.
PlayLovePlace PlayLovePlacement(uint8_t category, uint32_t index, bool male, const Vec3& centre) {
    PlayLovePlace out{centre, std::nullopt};
    Vec3&         p      = out.position;
    const auto    at     = [&](float x, float z) { p.x = x, p.z = z; };
    const auto    facing = [&](float x, float z) {
        at(x, z);
        out.facing = male ? 90.0f : -90.0f;
    };
    switch (category) {
        case 14:
            if (index == 0)
                p.x -= 15;
            else if (index == 1 && male)
                p.x -= 40;
            break;
        case 15:
            if (index == 0)
                male ? at(-11.868f, -0.972f) : at(13.551f, -1.137f);
            else if (index == 1 && male)
                p.x -= 40;
            else if (index == 2)
                p.x += male ? -3.5f : 3.5f;
            break;
        case 16:
            if (index == 0)
                male ? at(-13.227f, 6.738f) : at(11.786f, -4.643f);
            else if (index == 1)
                male ? facing(13.604f, -1.298f) : facing(-12.651f, 1.307f);
            else if (index == 2 && !male)
                p.x += 5;
            else if (index == 3)
                p.x += male ? -35.0f : 5.0f;
            break;
        case 38:
            // These three categories ignore the index.
            male ? facing(4.5f, -20) : facing(-29.958f, -20);
            break;
        case 39:
            male ? facing(12.196f, 30) : facing(-28.406f, 30);
            break;
        case 40:
            male ? facing(10.663f, -10) : facing(-23.87f, -10);
            break;
        default:
            break;
    }
    return out;
}
