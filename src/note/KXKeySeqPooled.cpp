/*
 * Deals out prepared moves one at a time and checks typed keys against the one in play. Prepare
 * has to run first: until it has filled the lists and pools, queue requests return false. A
 * request copies the entry at its cursor, adds any marks and the current time, and puts it alone
 * in m_queue; TypeKeys then compares its beginning and Evaluate the whole of it. The cursors carry
 * over between requests, so their order decides which move comes next.
 */
#include "KXKeySeqPooled.h"

#include <algorithm>
#include <string>

#include "platform/CrtRand.h"
#include "platform/Mt19937.h"

namespace {

constexpr int32_t kPoolMoves   = 20;
constexpr char    kFourKeys[]  = "2468";
constexpr char    kEightKeys[] = "12346789";

std::string DrawKeys(CMt19937& rng, int32_t count, bool eightKeys) {
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        text.push_back(eightKeys ? kEightKeys[rng.Next(8)] : kFourKeys[rng.Next(4)]);
    }
    return text;
}

// Keys are drawn before the second MakeFinish argument; an extra or swapped draw would change the
// rest of the pool for the same seed.
void DrawFinishPool(CMt19937& rng, int32_t keys, bool eightKeys, std::vector<CDanceMove>& pool) {
    for (int32_t i = 0; i < kPoolMoves; ++i) {
        const std::string text = DrawKeys(rng, keys, eightKeys);
        CDanceMove        move;
        move.MakeFinish(text, rng.Range(0, 2));
        pool.push_back(move);
    }
}

}  // namespace

CKXKeySeqPooled::CKXKeySeqPooled(uint32_t seed, int32_t kind) : CKXKeySeq(seed, kind) {
    m_library = std::make_unique<CKXMoveLibrary>(seed);
}

bool CKXKeySeqPooled::PrepareLists(uint32_t seed, bool eightKeys) {
    // Fills the lists once per object: anything already filled makes it return false and leaves
    // them as they are.
    if (!m_cursors.empty() || !m_idLists.empty() || !m_finishPool.empty() || !m_library) {
        return false;
    }
    CMt19937 rng;
    rng.Seed(seed);
    const int32_t d = rng.Range(0, 4);
    const int32_t e = rng.Range(5, 32);
    const int32_t f = rng.Range(33, 128);
    m_cursors.assign(KX_LEVEL_LISTS, 0);
    m_idLists.assign(KX_LEVEL_LISTS, {});
    for (int32_t n = 1; n <= KX_MAX_LEVEL; ++n) {
        const int32_t four  = m_library->CountMoves(4, n);
        const int32_t eight = eightKeys ? m_library->CountMoves(8, n) : 0;
        if (four + eight <= 0) {
            continue;
        }
        CPrimeShuffle shuffle(four + eight, d, e, f);
        // The shuffle runs over both tables as one range, four-key moves first. With 30 and 20
        // moves, 12 is four-key move 12 and 35 is eight-key move 5.
        for (int32_t o = shuffle.Next(); o != -1; o = shuffle.Next()) {
            const CKXMoveNode* const node =
                o < four ? m_library->GetMove(4, n, o) : m_library->GetMove(8, n, o - four);
            if (node != nullptr) {
                m_idLists[static_cast<size_t>(n)].push_back(node->GetId());
            }
        }
    }
    // The shuffles get d, e and f and draw nothing from rng themselves, so this pool depends on
    // the seed and the key set, not on the library's size.
    DrawFinishPool(rng, KX_FINISH_KEYS, eightKeys, m_finishPool);
    return true;
}

bool CKXKeySeqPooled::GetState(std::vector<CDanceMove>& queue, CDanceMove& typed) {
    queue = m_queue;
    typed = m_typed;
    return true;
}

bool CKXKeySeqPooled::TypeKeys(const KXKeyEvents& events) {
    if (m_typed.keyCount >= static_cast<uint32_t>(std::max(m_level, 0))) {
        return true;
    }
    if (events.empty()) {
        return false;
    }
    for (const auto& [time, code] : events) {
        const int32_t digit = KXKeyDigit(code, ReadsPetKeys());
        if (digit == 0 || !AcceptsDigit(digit)) {
            continue;
        }
        m_typed.AppendKey(digit, time);
        if (!IsValidKXLevel(static_cast<int32_t>(m_typed.keyCount))) {
            break;
        }
    }
    if (m_typed.keyCount == 0) {
        return false;
    }
    if (m_queue.empty()) {
        ClearTyped();
        return false;
    }
    CDanceMove& front = m_queue.front();
    if (CompareHead(front, m_typed)) {
        front.headMatched = 1;
        return true;
    }
    // One wrong key drops the right ones before it too, and the move starts over.
    front.headMatched = 0;
    ClearTyped();
    return false;
}

int32_t CKXKeySeqPooled::Evaluate() {
    if (m_queue.empty()) {
        return -1;
    }
    return CompareAll(m_queue.front(), m_typed) ? m_queue.front().number : -1;
}

bool CKXKeySeqPooled::Peek(CDanceMove& typed, CDanceMove& next) {
    if (m_queue.empty()) {
        return false;
    }
    typed = m_typed;
    next  = m_queue.front();
    return true;
}

std::vector<CDanceMove>* CKXKeySeqPooled::FinishPoolAt(int32_t, uint32_t*& cursor) {
    if (m_cursors.empty()) {
        return nullptr;
    }
    cursor = &m_cursors[0];
    return &m_finishPool;
}

bool CKXKeySeqPooled::QueueFinishMove(int32_t level) {
    uint32_t*                      cursor = nullptr;
    std::vector<CDanceMove>* const pool =
        IsValidKXLevel(level) ? FinishPoolAt(level, cursor) : nullptr;
    if (pool == nullptr || pool->empty()) {
        return false;
    }
    m_queue.clear();
    if (*cursor >= pool->size()) {
        *cursor = 0;
    }
    // Marks and time go on a copy, so the pool entry is unchanged when the cursor comes round
    // again; seeding from the digits gives it the same marked key each time.
    CDanceMove move = (*pool)[*cursor];
    MarkRandomKeys(move, KXDigitsAsNumber(move.ToDigitString()), 1);
    move.times[0] = Now();
    m_queue.push_back(move);
    ++*cursor;
    return true;
}

// The size test fails until Prepare has run. With 20 ids the cursor reaches 20 after the last one,
// and the next call starts again at 0.
bool CKXKeySeqPooled::NextListed(int32_t level, CDanceMove& move) {
    if (!IsValidKXLevel(level) || m_idLists.size() != KX_LEVEL_LISTS) {
        return false;
    }
    const std::vector<int32_t>& ids    = m_idLists[static_cast<size_t>(level)];
    uint32_t&                   cursor = m_cursors[static_cast<size_t>(level)];
    if (ids.empty()) {
        return false;
    }
    if (cursor >= ids.size()) {
        cursor = 0;
    }
    const CKXMoveNode* const node = m_library->FindNode(ids[cursor]);
    if (node == nullptr) {
        return false;
    }
    move.FromNode(*node);
    ++cursor;
    return true;
}

// Replaces the queue rather than adding to it, which keeps the front the only move in play. The
// caller's move gets the time stamp too.
void CKXKeySeqPooled::Append(CDanceMove& move) {
    m_queue.clear();
    move.times[0] = Now();
    m_queue.push_back(move);
}

bool CKXKeySeqPooled::QueueNextMove(int32_t level) {
    CDanceMove move;
    if (!NextListed(level, move)) {
        return false;
    }
    if (m_markState == 2 && level >= 6) {
        MarkRandomKeys(move, static_cast<uint32_t>(CrtRand()), 3);
    }
    Append(move);
    return true;
}

// --- Crazy ------------------------------------------------------------------------------------

CKXKeySeqCrazy::CKXKeySeqCrazy(uint32_t seed, int32_t kind, bool eightKeys)
    : CKXKeySeqPooled(seed, kind), m_eightKeys(eightKeys) {}

bool CKXKeySeqCrazy::Prepare(uint32_t seed) {
    // The base lists come first: a second Prepare fails here, so the long pool is not filled
    // twice.
    if (!(m_eightKeys ? Prepare8(seed) : Prepare4(seed))) {
        return false;
    }
    CMt19937 rng;
    // A seed of its own, 64 giving 256 + 2 = 258, keeps the long pool independent of how many
    // draws the base lists took.
    rng.Seed(seed * 4 + seed / 32);
    m_longCursor = 0;
    DrawFinishPool(rng, KX_LONG_KEYS, m_eightKeys, m_longFinishPool);
    return true;
}

std::vector<CDanceMove>* CKXKeySeqCrazy::FinishPoolAt(int32_t level, uint32_t*& cursor) {
    if (level == KX_MAX_LEVEL) {
        cursor = &m_longCursor;
        return &m_longFinishPool;
    }
    return CKXKeySeqPooled::FinishPoolAt(level, cursor);
}

// Typed keys are not looked at: whatever move is queued counts as completed.
int32_t CKXKeySeqCrazyFinish::Evaluate() {
    return m_queue.empty() ? -1 : m_queue.front().number;
}

bool CKXKeySeqCrazyFinish::QueueFinishMove(int32_t) {
    if (m_longFinishPool.empty()) {
        return false;
    }
    if (m_longCursor >= m_longFinishPool.size()) {
        m_longCursor = 0;
    }
    CDanceMove move = m_longFinishPool[m_longCursor++];
    Append(move);
    return true;
}

// --- PET --------------------------------------------------------------------------------------

bool CKXKeySeqPet::QueuePetFinishMove(int32_t level, int32_t byLevel) {
    if (!IsValidKXLevel(level) || m_cursors.empty() || m_finishPool.empty()) {
        return false;
    }
    uint32_t& cursor = m_cursors[0];
    if (cursor >= m_finishPool.size()) {
        cursor = 0;
    }
    CDanceMove     move = m_finishPool[cursor++];
    const uint32_t seed = KXDigitsAsNumber(move.ToDigitString());
    // This has to come before MarkPetKeys, which is told to avoid marked keys and would otherwise
    // not see this one.
    MarkRandomKeys(move, seed, 1);
    MarkPetKeys(move, seed, level, byLevel != 0, true);
    Append(move);
    return true;
}

bool CKXKeySeqPet::QueuePetMove(int32_t level, int32_t byLevel) {
    CDanceMove move;
    if (!NextListed(level, move)) {
        return false;
    }
    MarkPetKeys(move, static_cast<uint32_t>(CrtRand()), level, byLevel != 0, false);
    Append(move);
    return true;
}

void CKXKeySeqPet::MarkPetKeys(CDanceMove& move, uint32_t seed, int32_t level, bool byLevel,
                               bool avoidMarked) const {
    // With byLevel the count is the level itself; otherwise level 5 gives 2 and level 9 gives 4,
    // while 6 to 8 give none.
    int32_t count = 0;
    if (byLevel) {
        count = level;
    } else {
        switch (level) {
            case 3:
            case 4:
                count = 1;
                break;
            case 5:
                count = 2;
                break;
            case 9:
                count = 4;
                break;
            default:
                count = 0;  // levels without a count of their own
                break;
        }
    }
    const uint32_t keys = std::min<uint32_t>(move.keyCount, KX_MOVE_KEYS);
    // Too large a count marks nothing at all: byLevel at level 6 on a five-key move ends here.
    if (count <= 0 || static_cast<uint32_t>(count) > keys) {
        return;
    }
    const auto taken = [&](uint32_t position) {
        const uint32_t bit = 1u << position;
        return (PetMask(move) & bit) != 0 || (avoidMarked && (move.marks & bit) != 0);
    };
    uint32_t free = 0;
    for (uint32_t i = 0; i < keys; ++i) {
        free += taken(i) ? 0 : 1;
    }
    // Only free positions can be drawn; asking for more would never end.
    count = std::min(count, static_cast<int32_t>(free));
    CMt19937 rng;
    rng.Seed(seed);
    while (count > 0) {
        const uint32_t position = rng.Next(keys);
        if (!taken(position)) {
            // An override must set the bit that its PetMask reads; otherwise the same position
            // could be taken twice.
            TakePetKey(move, position);
            --count;
        }
    }
}

void CKXKeySeqPet::TakePetKey(CDanceMove& move, uint32_t position) const {
    move.petMarks |= 1u << position;
}

// Adding 10 turns 8 4 2 6 into 18 14 12 16, the W A S D digits that KXKeyDigit returns for pet
// keys, so these keys must be typed with the second group. The bit in petKeys lets MarkPetKeys
// skip the position afterwards, so 10 is not added twice.
void CKXKeySeqPetHard::TakePetKey(CDanceMove& move, uint32_t position) const {
    move.petKeys |= 1u << position;
    move.keys[position] += 10;
}
