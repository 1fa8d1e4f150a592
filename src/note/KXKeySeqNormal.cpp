/*
 * Holds a short list of candidate moves and narrows it as keys arrive. The calls that queue
 * finish, first or linked moves leave library mode and fill in fixed offers; EnterLibraryLevel
 * turns library mode on with an empty queue. TypeKeys appends digits to m_typed and then branches
 * on m_libraryMode: fixed offers are flagged, library candidates are looked up afresh. Evaluate
 * branches on the same flag, so the mode should not change between typing and judging.
 */
#include "KXKeySeqNormal.h"

#include <algorithm>
#include <string>

#include "platform/CrtRand.h"
#include "platform/Mt19937.h"

namespace {

constexpr int32_t kMostFinishMoves = 8;  // the rules write finishCount; keep a batch bounded

}  // namespace

// --- shared -----------------------------------------------------------------------------------

CKXKeySeqQueued::CKXKeySeqQueued(uint32_t seed, int32_t kind, int32_t finishCount)
    : CKXKeySeq(seed, kind), finishCount(finishCount), m_batchSeed(seed) {
    m_library = std::make_unique<CKXMoveLibrary>(seed);
}

bool CKXKeySeqQueued::GetState(std::vector<CDanceMove>& queue, CDanceMove& typed) {
    queue = m_queue;
    typed = m_typed;
    return true;
}

bool CKXKeySeqQueued::TypeKeys(const KXKeyEvents& events) {
    // A full move returns true without another check. std::max keeps a negative level from turning
    // into a huge unsigned limit; at level 0 the method returns here at once.
    if (m_typed.keyCount >= static_cast<uint32_t>(std::max(m_level, 0))) {
        return true;
    }
    if (events.empty()) {
        return false;
    }
    for (const auto& [time, code] : events) {
        const int32_t digit = KXKeyDigit(code, false);
        // Even digits are the four arrows. The odd ones count only in eight-key state 2 or 3, so a
        // 7 typed in state 1 is skipped and does not spoil the move.
        if (digit == 0 || (!EightKeysApply() && digit % 2 != 0)) {
            continue;
        }
        m_typed.AppendKey(digit, time);
        if (m_typed.keyCount >= static_cast<uint32_t>(m_level)) {
            break;
        }
    }
    if (m_typed.keyCount == 0) {
        return false;
    }
    return m_libraryMode != 0 ? LibraryFilter() : HeadCheck();
}

// A wrong key throws away everything typed for the move.
bool CKXKeySeqQueued::HeadCheck() {
    if (m_queue.empty()) {
        return false;
    }
    bool any = false;
    for (CDanceMove& move : m_queue) {
        move.headMatched = CompareHead(move, m_typed) ? 1 : 0;
        any              = any || move.headMatched != 0;
    }
    if (!any) {
        ClearTyped();
    }
    return any;
}

// Rebuilds the queue from unused nodes on each call and keeps the first three that fit, so the
// order of LibraryLists decides which moves get a place. When none fits, the typed keys are
// dropped as in HeadCheck.
bool CKXKeySeqQueued::LibraryFilter() {
    m_queue.clear();
    for (const KXMoveList* list : LibraryLists(false)) {
        for (size_t i = 0; list != nullptr && i < list->size() && m_queue.size() < 3; ++i) {
            const CKXMoveNode& node = *(*list)[i];
            if (node.used != 0) {
                continue;
            }
            CDanceMove move;
            move.FromNode(node);
            if (CompareHead(move, m_typed)) {
                m_queue.push_back(move);
            }
        }
    }
    if (m_queue.empty()) {
        ClearTyped();
        return false;
    }
    return true;
}

// Has a side effect: the node found is marked used, so the same keys cannot claim it again until
// the flags are reset. Only the first GetKeyCount characters of the KEYS text take part.
int32_t CKXKeySeqQueued::LibraryCheck() {
    for (const KXMoveList* list : LibraryLists(false)) {
        for (size_t i = 0; list != nullptr && i < list->size(); ++i) {
            CKXMoveNode&           node  = *(*list)[i];
            const std::string_view text  = node.row.GetText(StepField::KEYS);
            const size_t           count = static_cast<size_t>(node.GetKeyCount());
            if (node.used == 0 && m_typed.MatchesDigits(text.substr(0, count))) {
                node.used = 1;
                return node.GetId();
            }
        }
    }
    return -1;
}

int32_t CKXKeySeqQueued::Evaluate() {
    if (m_libraryMode != 0) {
        return LibraryCheck();
    }
    for (const CDanceMove& move : m_queue) {
        if (CompareAll(move, m_typed)) {
            return move.number;
        }
    }
    return -1;
}

bool CKXKeySeqQueued::FirstUnused(bool fourKeysOnly, CDanceMove& out) const {
    for (const KXMoveList* list : LibraryLists(fourKeysOnly)) {
        for (size_t i = 0; list != nullptr && i < list->size(); ++i) {
            if ((*list)[i]->used == 0) {
                out.FromNode(*(*list)[i]);
                return true;
            }
        }
    }
    return false;
}

bool CKXKeySeqQueued::QueueFinishMove(int32_t level) {
    m_libraryMode = 0;
    m_finishBatch = 1;
    m_queue.clear();
    // Each batch derives its seed from the last one, so a run of batches can be repeated from the
    // constructor's seed. 100 becomes 1600 + 25 = 1625; overflow wraps, as the type is unsigned.
    m_batchSeed = m_batchSeed * 16 + m_batchSeed / 4;
    CMt19937 rng;
    rng.Seed(m_batchSeed);
    const bool    eight = m_eightKeyState == 2 && level >= 6;
    // Free starts with finishCount 0 and gets 3 moves, Normal with -1 and gets 4. At 3 or more the
    // loop does not run, and the call still returns true with an empty queue.
    const int32_t moves = std::min(3 - finishCount, kMostFinishMoves);
    for (int32_t i = 0; i < moves; ++i) {
        std::string text;
        for (int32_t k = 0; k < KX_FINISH_KEYS; ++k) {
            text.push_back(eight ? "12346789"[rng.Next(8)] : "2468"[rng.Next(4)]);
        }
        CDanceMove move;
        move.MakeFinish(text, i % 3);
        MarkRandomKeys(move, KXDigitsAsNumber(text), 1);
        move.times[0] = Now();
        m_queue.push_back(move);
    }
    return true;
}

// --- Free -------------------------------------------------------------------------------------

CKXKeySeqFree::CKXKeySeqFree(uint32_t seed, int32_t kind) : CKXKeySeqQueued(seed, kind, 0) {}

std::array<const KXMoveList*, 2> CKXKeySeqFree::LibraryLists(bool) const {
    return {m_library->GetList(TableKind(), m_libraryLevel), nullptr};
}

bool CKXKeySeqFree::Peek(CDanceMove& typed, CDanceMove& next) {
    typed = m_typed;
    if (!m_queue.empty()) {
        next = m_queue.front();
        return true;
    }
    if (m_libraryMode == 0) {
        return false;
    }
    FirstUnused(false, next);
    return true;
}

bool CKXKeySeqFree::EnterLibraryLevel(int32_t level) {
    // A level outside 6..9 is refused before anything changes, so the current mode and queue stay
    // in force.
    if (level < 6 || level > 9) {
        return false;
    }
    m_libraryMode  = 1;
    m_finishBatch  = 0;
    m_libraryLevel = level;
    m_queue.clear();
    return true;
}

// --- Normal -----------------------------------------------------------------------------------

CKXKeySeqNormal::CKXKeySeqNormal(uint32_t seed, int32_t kind) : CKXKeySeqQueued(seed, kind, -1) {
    if (m_library->Link(4)) {
        m_library->Link(8);
    }
}

// m_highRows picks the pair of lengths: 0 gives 6 and 7, 1 gives 8 and 9.
bool CKXKeySeqNormal::IsLibraryLevel(int32_t level) const {
    return level == 6 + 2 * m_highRows || level == 7 + 2 * m_highRows;
}

// The longer list comes first, so with m_highRows 0 the seven-key moves are offered and matched
// ahead of the six-key ones.
std::array<const KXMoveList*, 2> CKXKeySeqNormal::LibraryLists(bool fourKeysOnly) const {
    const int32_t kind = fourKeysOnly ? 4 : TableKind();
    return {m_library->GetList(kind, 7 + 2 * m_highRows),
            m_library->GetList(kind, 6 + 2 * m_highRows)};
}

bool CKXKeySeqNormal::Peek(CDanceMove& typed, CDanceMove& next) {
    typed = m_typed;
    if (!m_queue.empty()) {
        next = m_queue.front();
        return true;
    }
    if (m_libraryMode == 0) {
        typed.keyCount = 0;
        next.keyCount  = 0;
        return false;
    }
    FirstUnused(true, next);  // the preview always reads the four-key moves
    return true;
}

// Library mode is entered whatever the level is: the lists follow m_highRows, and `level` only
// decides the return value.
bool CKXKeySeqNormal::EnterLibraryLevel(int32_t level) {
    m_libraryMode = 1;
    m_finishBatch = 0;
    m_queue.clear();
    return IsLibraryLevel(level);
}

// The first one-key moves, as many as there are up to three.
bool CKXKeySeqNormal::QueueNextMove(int32_t) {
    m_libraryMode = 0;
    m_finishBatch = 0;
    m_queue.clear();
    for (int32_t i = 0; i < 3; ++i) {
        if (const CKXMoveNode* const node = m_library->GetMove(4, 1, i)) {
            CDanceMove move;
            move.FromNode(*node);
            m_queue.push_back(move);
        }
    }
    m_library->ResetUsed(4);
    return true;
}

void CKXKeySeqNormal::QueueLinked(const CKXMoveNode& node, int32_t level) {
    CDanceMove move;
    move.FromNode(node);
    if (m_markState == 2 && level >= 6) {
        MarkRandomKeys(move, static_cast<uint32_t>(CrtRand()), 3);
    }
    move.times[0] = Now();
    m_queue.push_back(move);
}

// Offers the moves one key longer that the library links to a random unused move.
bool CKXKeySeqNormal::QueueMoveAfter(int32_t moveId, int32_t level) {
    // Only the length of moveId matters, not the move itself. For level 7, a six-key move gives 6
    // and a five-key move is raised to 6, so both continue from the six-key moves.
    int32_t length = GetMoveLength(moveId);
    if (length != level - 1 && length == level - 2) {
        ++length;
    }
    m_libraryMode = 0;
    m_finishBatch = 0;
    m_queue.clear();
    if (!IsValidKXLevel(length)) {
        return false;
    }
    // With eight keys on, length 5 goes straight to the eight-key table's six-key list instead of
    // following links. The three draws are independent, so one move may be queued more than once,
    // and used flags are not looked at.
    if (m_eightKeyState == 2 && length == 5) {
        const KXMoveList* const six = m_library->GetList(8, 6);
        if (six == nullptr || six->empty()) {
            return false;
        }
        for (int32_t i = 0; i < 3; ++i) {
            const size_t r = static_cast<size_t>(CrtRand()) % six->size();
            QueueLinked(*(*six)[r], level);
        }
        return true;
    }
    const int32_t table  = m_eightKeyState == 2 && level >= 6 ? 8 : 4;
    // When no free move of this length is left, the used flags are reset and the pick is tried
    // once more.
    int32_t       picked = m_library->PickRandomFree(table, length);
    if (picked == -1) {
        m_library->ResetUsed(table);
        picked = m_library->PickRandomFree(table, length);
        if (picked == -1) {
            return false;
        }
    }
    const CKXMoveNode* const node = m_library->FindNode(picked);
    if (node == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < std::min(node->longerCount, 3); ++i) {
        const CKXMoveNode* const linked = m_library->FindNode(node->longer[i]);
        if (linked == nullptr) {
            return false;
        }
        QueueLinked(*linked, level);
    }
    return true;
}
