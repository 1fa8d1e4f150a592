/*
 * Holds what the key sequences of all kinds share: turning scan codes into digits, choosing a kind
 * from the sub-mode, creating the matching class, and the common steps of a sequence. Advance and
 * AdvancePet first settle the two display states, then pass the request to a Queue or Enter method
 * picked by the selector. Typed moves are compared through the judge script if one is set,
 * otherwise key by key.
 */
#include "KXKeySeq.h"

#include <algorithm>

#include "KXKeySeqNormal.h"
#include "KXKeySeqPooled.h"
#include "platform/LocalTime.h"
#include "platform/Mt19937.h"
#include "script/JudgeScript.h"

// Each digit has two scan codes that differ by 0x80, such as 0x47 and 0xC7 for 7. The pet keys
// give 10 more than the digits 8, 4, 2 and 6, so the two sets can't be confused. 0 means the key
// doesn't count, as do the pet keys when petKeys is off.
int32_t KXKeyDigit(uint8_t scanCode, bool petKeys) {
    switch (scanCode) {
        case 0x47:
        case 0xC7:
            return 7;
        case 0x48:
        case 0xC8:
            return 8;
        case 0x49:
        case 0xC9:
            return 9;
        case 0x4B:
        case 0xCB:
            return 4;
        case 0x4D:
        case 0xCD:
            return 6;
        case 0x4F:
        case 0xCF:
            return 1;
        case 0x50:
        case 0xD0:
            return 2;
        case 0x51:
        case 0xD1:
            return 3;
        case 0x11:
            return petKeys ? 18 : 0;
        case 0x1E:
            return petKeys ? 14 : 0;
        case 0x1F:
            return petKeys ? 12 : 0;
        case 0x20:
            return petKeys ? 16 : 0;
        default:
            return 0;
    }
}

int32_t KXKeySeqKindOfSubMode(uint8_t subMode) {
    switch (subMode) {
        case 1:
            return static_cast<int32_t>(KXKeySeqKind::Free);
        case 2:
        case 9:
            return static_cast<int32_t>(KXKeySeqKind::Sync4);
        case 3:
        case 4:
            return static_cast<int32_t>(KXKeySeqKind::Sync8);
        case 5:
            return static_cast<int32_t>(KXKeySeqKind::Crazy4);
        case 6:
            return static_cast<int32_t>(KXKeySeqKind::Crazy8);
        case 7:
            return static_cast<int32_t>(KXKeySeqKind::Pet);
        case 8:
            return static_cast<int32_t>(KXKeySeqKind::PetHard);
        // Any sub-mode not listed, 0 included, plays as Normal.
        default:
            return static_cast<int32_t>(KXKeySeqKind::Normal);
    }
}

CKXKeySeq::CKXKeySeq(uint32_t seed, int32_t kind) : m_kind(kind), m_seed(seed) {}

CKXKeySeq::~CKXKeySeq() = default;

int32_t CKXKeySeq::GetMoveLength(int32_t moveId) {
    if (m_library == nullptr) {
        return 0;
    }
    // An unknown move gives 0, the same as having no library, so callers can't tell the two apart.
    const CKXMoveNode* const node = m_library->FindNode(moveId);
    return node != nullptr ? node->GetKeyCount() : 0;
}

bool CKXKeySeq::IsFinishNumber(int32_t number) const {
    return number >= KX_FINISH_FIRST && number <= KX_FINISH_LAST;
}

void CKXKeySeq::SetLevel(int32_t level) {
    // An invalid level is ignored and the previous one stays in force.
    if (IsValidKXLevel(level)) {
        m_level = level;
    }
}

void CKXKeySeq::ClearTyped() {
    // The old digits stay in the array; the plain comparisons read no further than keyCount.
    m_typed.keyCount    = 0;
    m_typed.headMatched = 0;
}

void CKXKeySeq::SetEightKeyState(uint8_t value) {
    // The value is stored before the listeners run, and they get a pointer to the member itself.
    // They are told on every call, even if the value is unchanged.
    m_eightKeyState = value;
    eightKeyListeners.Invoke(&m_eightKeyState);
}

void CKXKeySeq::SetMarkState(uint8_t value) {
    m_markState = value;
    markListeners.Invoke(&m_markState);
}

void CKXKeySeq::SettleStates() {
    // States 1 and 3 are passing ones: 1 becomes 2 and 3 becomes 0. States 0 and 2 give -1, so
    // they stay and their listeners aren't called.
    const auto settle = [](uint8_t state) -> int { return state == 1 ? 2 : state == 3 ? 0 : -1; };
    if (const int next = settle(m_eightKeyState); next >= 0) {
        SetEightKeyState(static_cast<uint8_t>(next));
    }
    if (const int next = settle(m_markState); next >= 0) {
        SetMarkState(static_cast<uint8_t>(next));
    }
}

bool CKXKeySeq::Advance(int32_t selector, int32_t level) {
    // Settling has to come first: a 1 or 3 set while the move is queued then lasts until the next
    // advance instead of being settled at once.
    SettleStates();
    switch (selector) {
        case -3:
            return QueueFinishMove(level);
        case -2:
            return EnterLibraryLevel(level);
        case -1:
            return QueueNextMove(level);
        default:
            // Any other selector is passed on as it is, to queue the move that follows it.
            return QueueMoveAfter(selector, level);
    }
}

bool CKXKeySeq::AdvancePet(int32_t selector, int32_t level, int32_t byLevel) {
    SettleStates();
    switch (selector) {
        case -3:
            return QueuePetFinishMove(level, byLevel);
        case -1:
            return QueuePetMove(level, byLevel);
        // There is no library-level request here, so -2 goes this way too.
        default:
            return QueuePetMoveAfter(selector, level, byLevel);
    }
}

bool CKXKeySeq::ResetLibraryUse(int32_t kind) {
    return m_library != nullptr && m_library->ResetUsed(kind);
}

bool CKXKeySeq::MarkRandomKeys(CDanceMove& move, uint32_t seed, int32_t count) {
    if (count < 0 || move.keyCount < static_cast<uint32_t>(count)) {
        return false;
    }
    const uint32_t keys = std::min<uint32_t>(move.keyCount, KX_MOVE_KEYS);
    // More marks than distinct keys could never be placed, and the loop below would not end. The
    // limit is the smaller of keyCount and KX_MOVE_KEYS.
    if (static_cast<uint32_t>(count) > keys) {
        return false;
    }
    // A generator of its own makes the marks depend on the seed alone and leaves other random
    // sequences untouched.
    CMt19937 rng;
    rng.Seed(seed);
    int32_t marked = 0;
    while (marked < count) {
        const uint32_t bit = 1u << rng.Next(keys);
        // A repeated key is drawn again without being counted. With 4 keys and count 2, draws of
        // 1, 1 and 3 set bits 1 and 3, so marks goes from 0 to 10.
        if ((move.marks & bit) == 0) {
            move.marks |= bit;
            ++marked;
        }
    }
    return true;
}

int32_t CKXKeySeq::Now() const {
    return m_time != nullptr ? static_cast<int32_t>(m_time->GetTime()) : 0;
}

// Without a judge script the plain reading serves: the whole move, or its first keys.
bool CKXKeySeq::CompareAll(const CDanceMove& expected, const CDanceMove& typed) const {
    if (m_judge != nullptr) {
        return m_judge->CompareAll(expected.ToJudgeMove(), typed.ToJudgeMove());
    }
    if (expected.keyCount != typed.keyCount) {
        return false;
    }
    // The counts are equal here, so one length serves both; at most 22 digits are compared.
    return std::equal(expected.keys, expected.keys + std::min<uint32_t>(typed.keyCount, 22),
                      typed.keys);
}

bool CKXKeySeq::CompareHead(const CDanceMove& expected, const CDanceMove& typed) const {
    if (m_judge != nullptr) {
        return m_judge->CompareHead(expected.ToJudgeMove(), typed.ToJudgeMove());
    }
    // Typed keys 4, 6 are a head of 4, 6, 8, but 4, 6, 8, 2 are not. With nothing typed the plain
    // reading matches every move.
    if (typed.keyCount > expected.keyCount) {
        return false;
    }
    return std::equal(typed.keys, typed.keys + std::min<uint32_t>(typed.keyCount, 22),
                      expected.keys);
}

std::unique_ptr<CKXKeySeq> CreateKXKeySeq(uint32_t seed, int32_t kind) {
    switch (static_cast<KXKeySeqKind>(kind)) {
        case KXKeySeqKind::Sync4:
            return std::make_unique<CKXKeySeqSync4>(seed, kind);
        case KXKeySeqKind::Sync8:
            return std::make_unique<CKXKeySeqSync8>(seed, kind);
        case KXKeySeqKind::Crazy4:
            return std::make_unique<CKXKeySeqCrazy4>(seed, kind);
        case KXKeySeqKind::Crazy8:
            return std::make_unique<CKXKeySeqCrazy8>(seed, kind);
        case KXKeySeqKind::Free:
            return std::make_unique<CKXKeySeqFree>(seed, kind);
        case KXKeySeqKind::CrazyFinish:
            return std::make_unique<CKXKeySeqCrazyFinish>(seed, kind);
        case KXKeySeqKind::Normal:
            return std::make_unique<CKXKeySeqNormal>(seed, kind);
        case KXKeySeqKind::Pet:
            return std::make_unique<CKXKeySeqPet>(seed, kind);
        case KXKeySeqKind::PetHard:
            return std::make_unique<CKXKeySeqPetHard>(seed, kind);
    }
    // The switch has no default, so a number that is no kind ends here and the caller gets null.
    return nullptr;
}
