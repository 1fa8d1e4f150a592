// A couple's heart display: its billboards made from the "Hearts\" pictures and their frames.

#include "state/HeartDisplay.h"

#include <algorithm>

#include "state/gameplay/StateGameplay_Lover.h"

namespace {

constexpr float   BIG_HEART_SIZE[2]    = {256, 256};
constexpr float   SMALL_HEART_SIZE[2]  = {16, 16};
constexpr float   MIDDLE_HEART_SIZE[2] = {32, 32};
constexpr int32_t HEART_FRAME_MS       = 100;

}  // namespace

// Builds a chain of parents: big carries front, front carries the small hearts, and the first
// small heart carries the middle one. Each parent must exist before its child is created, because
// Create takes a raw pointer to it.
void CHeartDisplay::Build(const Vec3& at) {
    // Clears an earlier build in child-first order; assigning over big directly would free it
    // while its old children still pointed to it.
    Destroy();
    big = std::make_unique<CBillboardAnim>();
    big->Create("Hearts\\big_heart.an", BIG_HEART_SIZE, at.x, at.y, at.z, 0.3f, nullptr);
    big->SetLoop(true);
    front = std::make_unique<CBillboardAnim>();
    front->Create("Hearts\\big_heart_f.an", BIG_HEART_SIZE, 0, 0, -1, 1, big.get());
    front->SetLoop(true);
    for (uint32_t j = 0; j < HEART_DISPLAY_MIDDLE; ++j) {
        // The result is dereferenced unchecked, so PlayLoverHeartOffset must have an entry for
        // each index below HEART_DISPLAY_MIDDLE.
        const auto offset = *PlayLoverHeartOffset(j);
        auto       heart  = std::make_unique<CBillboardAnim>();
        heart->Create("Hearts\\small_heart.an", SMALL_HEART_SIZE, offset[0], offset[1], -1, 1,
                      front.get());
        heart->SetVisible(false);
        heart->SetLoop(false);
        hearts[j] = std::move(heart);
    }
    auto middle = std::make_unique<CBillboardAnim>();
    middle->Create("Hearts\\middle_heart.an", MIDDLE_HEART_SIZE, 0, 47, -2, 1, hearts[0].get());
    middle->SetVisible(false);
    middle->SetLoop(false);
    // The middle heart takes the slot right after the small ones, which is why Destroy resets that
    // index first.
    hearts[HEART_DISPLAY_MIDDLE] = std::move(middle);
}

void CHeartDisplay::Destroy() {
    // Children before the billboards they hang on.
    hearts[HEART_DISPLAY_MIDDLE].reset();
    for (uint32_t j = 0; j < HEART_DISPLAY_MIDDLE; ++j) {
        hearts[j].reset();
    }
    front.reset();
    big.reset();
}

size_t CHeartDisplay::BillboardCount() const {
    size_t count = (big ? 1 : 0) + (front ? 1 : 0);
    for (const auto& heart : hearts) {
        count += heart ? 1 : 0;
    }
    return count;
}

void CHeartDisplay::AnimateFrame() {
    if (!Built()) {
        return;
    }
    big->Update(HEART_FRAME_MS, true, false);
    // The front heart follows the frame that big has just reached, so big has to be updated first.
    front->SetInterval(big->GetFrameIndex() == 0);
    front->Update(HEART_FRAME_MS, false, true);
}

void CHeartDisplay::AnimateHearts() {
    for (auto& heart : hearts) {
        if (heart)
            heart->Update(HEART_FRAME_MS, true, false);
    }
}

// --- the hearts a replay lit ------------------------------------------------------------------

void CReplayHearts::Reset(const std::array<uint8_t, REPLAY_SEATS>& coupleSeats, uint32_t couples) {
    m_seats   = coupleSeats;
    // The clamp keeps the loop below inside the couple arrays. Slots past the count stay not
    // alive.
    m_couples = std::min<uint32_t>(couples, REPLAY_VIEW_COUPLES);
    m_count.fill(0);
    m_flags = {};
    m_alive.fill(false);
    m_firstGlide = REPLAY_NO_SEAT;
    for (uint32_t k = 0; k < m_couples; ++k) {
        m_alive[k] = true;
    }
}

uint8_t CReplayHearts::CoupleOf(uint8_t seat) const {
    for (size_t i = 0; i < REPLAY_SEATS; ++i) {
        // Two neighbouring entries form a couple, so a seat found at index 5 belongs to couple 2.
        // The second test stops the empty marker from matching a vacated entry.
        if (m_seats[i] == seat && seat != REPLAY_NO_SEAT) {
            return uint8_t(i / 2);
        }
    }
    return REPLAY_NO_SEAT;
}

// Returns true only on the call that empties a couple. With seats in entries 2 and 3, the first
// departure returns false and the second ends couple 1 and returns true; repeating it finds no
// seat and returns false.
bool CReplayHearts::SeatLeft(uint8_t seat) {
    const uint8_t couple = CoupleOf(seat);
    if (couple >= m_couples) {
        return false;
    }
    for (uint8_t& entry : m_seats) {
        if (entry == seat)
            entry = REPLAY_NO_SEAT;
    }
    if (m_alive[couple] && m_seats[2 * couple] == REPLAY_NO_SEAT &&
        m_seats[2 * couple + 1] == REPLAY_NO_SEAT) {
        m_alive[couple] = false;
        return true;
    }
    return false;
}

bool CReplayHearts::LightSide(uint8_t side) {
    // Sides are numbered like seat entries, so side 5 belongs to couple 2. A full side refuses
    // further hearts.
    if (side >= REPLAY_SEATS || !Alive(side / 2u) || m_count[side] >= HEART_DISPLAY_SIDE) {
        return false;
    }
    ++m_count[side];
    return true;
}

bool CReplayHearts::LightFlag(uint8_t couple, bool first) {
    if (!Alive(couple) || m_flags[couple][first ? 0 : 1]) {
        return false;
    }
    m_flags[couple][first ? 0 : 1] = true;
    return true;
}

// Trades everything kept per couple, so counts, flags, seats and life stay together. Swapping 0
// and 2 exchanges entries 0 and 1 with 4 and 5.
void CReplayHearts::Swap(uint8_t a, uint8_t b) {
    if (a >= REPLAY_VIEW_COUPLES || b >= REPLAY_VIEW_COUPLES || a == b) {
        return;
    }
    std::swap(m_count[2 * a], m_count[2 * b]);
    std::swap(m_count[2 * a + 1], m_count[2 * b + 1]);
    std::swap(m_flags[a], m_flags[b]);
    std::swap(m_seats[2 * a], m_seats[2 * b]);
    std::swap(m_seats[2 * a + 1], m_seats[2 * b + 1]);
    std::swap(m_alive[a], m_alive[b]);
}

// Glides work in pairs: Glide(0) only remembers couple 0, then Glide(2) swaps the two and clears
// the memory. A refused couple leaves a remembered one waiting.
bool CReplayHearts::Glide(uint8_t couple) {
    if (!Alive(couple)) {
        return false;
    }
    if (m_firstGlide == REPLAY_NO_SEAT) {
        m_firstGlide = couple;
    } else {
        Swap(m_firstGlide, couple);  // the same couple twice trades nothing
        m_firstGlide = REPLAY_NO_SEAT;
    }
    return true;
}
