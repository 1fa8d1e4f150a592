/*
 * Turns step rows into a linked library of key moves, and copies single moves between key digits,
 * library nodes and the judge's record. Load, run by the constructor, files each usable row under
 * its key kind and key count; the lists point into the map that owns the nodes. Link then joins
 * neighbouring key counts by random ids. Linking and picking draw from one generator, so equal
 * results need the same seed, the same pool order and the same calls in the same order. The used
 * flag is read and cleared here, but not set.
 */
#include "KXMove.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/LogMgr.h"

// One list for the whole process, created on the first call and returned by reference, so callers
// fill and read the same vector. It does not own the rows.
std::vector<const CDomRow*>& KXMovePool() {
    static std::vector<const CDomRow*> pool;
    return pool;
}

// "123" runs through 1, 12 and 123; empty text gives 0. The characters are not checked, so the
// caller must pass digits.
uint32_t KXDigitsAsNumber(std::string_view digits) {
    uint32_t value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

bool IsUsableStepRow(const CDomRow& row) {
    // The size is tested before any field is read from the record.
    if (row.GetSize() < STEP_RECORD_BYTES) {
        return false;
    }
    const int32_t count = row.GetInt(StepField::KEY_COUNT);
    if (!IsValidKXLevel(count)) {
        return false;
    }
    const std::string_view keys = row.GetText(StepField::KEYS);
    if (keys.size() < static_cast<size_t>(count)) {
        return false;
    }
    // Just the first count characters must be digits; longer key text is accepted and its tail
    // ignored.
    return std::all_of(keys.begin(), keys.begin() + count,
                       [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

// Cuts the text to 79 bytes and clears the rest, so the name is zero-terminated.
void CopyName(char (&out)[KX_MOVE_NAME], std::string_view text) {
    const size_t size = std::min(text.size(), sizeof out - 1);
    std::memset(out, 0, sizeof out);
    std::memcpy(out, text.data(), size);
}

}  // namespace

// --- moves ------------------------------------------------------------------------------------

CDanceMove::CDanceMove() = default;

// The lengths must agree before any key is compared. A second-group key such as 14 matches no
// digit.
bool CDanceMove::MatchesDigits(std::string_view text) const {
    if (keyCount != text.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (keys[i] != text[i] - '0') {
            return false;
        }
    }
    return true;
}

// Sets keys, names and number, with r of 0, 1 or 2 giving -3, -4 or -5. Times and marks keep their
// former values.
void CDanceMove::MakeFinish(std::string_view text, int32_t r) {
    keyCount = static_cast<uint32_t>(std::min<size_t>(text.size(), KX_MOVE_KEYS));
    for (uint32_t i = 0; i < keyCount; ++i) {
        keys[i] = text[i] - '0';
    }
    CopyName(danceName, "FinishModeDance");
    CopyName(moveName, "windmill");
    number = -3 - r;
}

// Refills a move that may have been used before, so times, marks and pet bits are cleared. Keys
// past keyCount are left over, and readers must stop at the count.
void CDanceMove::FromNode(const CKXMoveNode& node) {
    const std::string_view text = node.row.GetText(StepField::KEYS);
    // The library files only usable rows, whose key text holds the count.
    keyCount = static_cast<uint32_t>(
        std::clamp<int32_t>(node.GetKeyCount(), 0, static_cast<int32_t>(text.size())));
    // The count has been held to the text length; this holds it to the array size as well.
    keyCount = std::min<uint32_t>(keyCount, KX_MOVE_KEYS);
    for (uint32_t i = 0; i < keyCount; ++i) {
        keys[i] = text[i] - '0';
    }
    CopyName(danceName, node.row.GetText(StepField::DANCE_NAME));
    CopyName(moveName, node.row.GetText(StepField::MOVE_NAME));
    number = node.GetId();
    std::memset(times, 0, sizeof times);
    marks       = 0;
    headMatched = 0;
    petKeys     = 0;
    petMarks    = 0;
}

// Each key must be 0 to 9 to come out as a digit.
std::string CDanceMove::ToDigitString() const {
    std::string text;
    for (uint32_t i = 0; i < keyCount && i < KX_MOVE_KEYS; ++i) {
        text.push_back(static_cast<char>(keys[i] + '0'));
    }
    return text;
}

SJudgeMove CDanceMove::ToJudgeMove() const {
    SJudgeMove move;
    move.arrowCount = static_cast<int32_t>(std::min<uint32_t>(keyCount, KX_MOVE_KEYS));
    // Copies as many bytes as the judge's array holds, so that array must not be larger than keys.
    std::memcpy(move.arrows, keys, sizeof move.arrows);
    move.moveNumber = number;
    return move;
}

// When the arrays are full nothing changes, so the first 22 keys stay. Key and time share an
// index.
bool CDanceMove::AppendKey(int32_t key, int32_t time) {
    if (keyCount >= KX_MOVE_KEYS) {
        return false;
    }
    keys[keyCount]  = key;
    times[keyCount] = time;
    ++keyCount;
    return true;
}

bool CKXMoveNode::HasLonger(int32_t id) const {
    return std::find(longer, longer + longerCount, id) != longer + longerCount;
}

// --- the library ------------------------------------------------------------------------------

CKXMoveLibrary::CKXMoveLibrary(uint32_t seed) : CKXMoveLibrary(seed, KXMovePool()) {}

// Load draws no random numbers, so the generator is still at its seeded start when the first Link
// or pick uses it.
CKXMoveLibrary::CKXMoveLibrary(uint32_t seed, std::span<const CDomRow* const> pool) : m_seed(seed) {
    m_rng.Seed(seed);
    Load(pool);
}

void CKXMoveLibrary::Load(std::span<const CDomRow* const> pool) {
    // Counts the whole pool, skipped and null rows included.
    m_rowCount      = static_cast<int32_t>(std::min<size_t>(pool.size(), INT32_MAX));
    size_t  skipped = 0;
    int32_t firstId = 0;
    for (const CDomRow* row : pool) {
        if (row == nullptr || !IsUsableStepRow(*row)) {
            if (skipped++ == 0 && row != nullptr) {
                firstId = row->GetInt(StepField::ID);
            }
            continue;
        }
        const int32_t id = row->GetInt(StepField::ID);
        // A repeated id keeps the first row's data, yet the node is listed again under the later
        // row's kind and count. One node can thus stand twice in a list or in two lists. Map nodes
        // do not move on insertion, which keeps the list pointers valid.
        auto [at, added] = m_nodes.try_emplace(id);
        if (added) {
            CKXMoveNode& node = at->second;
            node.row          = *row;
            std::fill(std::begin(node.shorter), std::end(node.shorter), -1);
            std::fill(std::begin(node.longer), std::end(node.longer), -1);
        }
        const int32_t count = row->GetInt(StepField::KEY_COUNT);
        // Each kind other than 4 goes to the eight-key table.
        const bool    four  = row->GetInt(StepField::KEY_KIND) == KX_FOUR_KEY_KIND;
        (four ? m_fourKeyTable : m_eightKeyTable)[static_cast<size_t>(count)].push_back(
            &at->second);
    }
    if (skipped != 0) {
        MRV_LOG_WARNING(
            "move library: %zu step rows have no key count of 1..11 or too few key "
            "digits (the first has id %d); skipped",
            skipped, firstId);
    }
}

const KXMoveList* CKXMoveLibrary::GetList(int32_t kind, int32_t n) const {
    if (!IsValidKXLevel(n)) {
        return nullptr;
    }
    if (kind == 4) {
        return &m_fourKeyTable[static_cast<size_t>(n)];
    }
    if (kind == 8) {
        return &m_eightKeyTable[static_cast<size_t>(n)];
    }
    return nullptr;
}

// For -1 the four-key table goes first; as both draw from one generator, swapping them changes the
// links a seed gives. Links add to those already there, so a second call for a kind gives its
// moves further shorter links.
bool CKXMoveLibrary::Link(int32_t kind) {
    switch (kind) {
        case 4:
            LinkTable(m_fourKeyTable);
            return true;
        case 8:
            LinkTable(m_eightKeyTable);
            return true;
        case -1:
            LinkTable(m_fourKeyTable);
            LinkTable(m_eightKeyTable);
            return true;
        default:
            return false;
    }
}

// Every move of two or more keys gets a shorter move, spread evenly; then moves with few longer
// links get two to four of them. The id arrays hold 30: a full array takes no more links.
void CKXMoveLibrary::LinkTable(std::array<KXMoveList, KX_LEVEL_LISTS>& table) {
    for (int32_t n = 2; n <= KX_MAX_LEVEL; ++n) {
        const KXMoveList& below = table[static_cast<size_t>(n - 1)];
        if (below.empty()) {
            continue;
        }
        for (CKXMoveNode* move : table[static_cast<size_t>(n)]) {
            // Finds the fewest longer links in the list below; just moves with that number may be
            // chosen. With counts 1, 1 and 2, the third is drawn again until one of the first two
            // comes up.
            int32_t least = std::numeric_limits<int32_t>::max();
            for (const CKXMoveNode* s : below) {
                least = std::min(least, s->longerCount);
            }
            if (least >= KX_LINKS || move->shorterCount >= KX_LINKS) {
                continue;
            }
            CKXMoveNode* shorter = nullptr;
            // Ends because least was taken from this same list, so some move in it matches.
            do {
                shorter = below[m_rng.Next(static_cast<uint32_t>(below.size()))];
            } while (shorter->longerCount != least);
            // Links are kept on both sides; each count doubles as the next free index.
            move->shorter[move->shorterCount++]     = shorter->GetId();
            shorter->longer[shorter->longerCount++] = move->GetId();
        }
    }
    for (int32_t n = 1; n < KX_MAX_LEVEL; ++n) {
        const KXMoveList& above = table[static_cast<size_t>(n + 1)];
        for (CKXMoveNode* move : table[static_cast<size_t>(n)]) {
            if (move->longerCount >= 3) {
                continue;
            }
            const uint32_t d    = m_rng.Next(12);
            // Of the twelve draws, 0 and 1 ask for two links, 2 to 8 for three and 9 to 11 for
            // four.
            const int32_t  t    = d <= 1 ? 2 : d >= 9 ? 4 : 3;
            const int32_t  half = static_cast<int32_t>(above.size() / 2);
            // The goal is at most half the list above, less the links already there: five moves
            // above give a half of 2, and with one link present one more is wanted. A result of
            // zero or less adds none.
            int32_t        want = std::min(half, t) - move->longerCount;
            // Repeated ids and full arrays leave fewer moves to link than the list holds.
            const auto open = [move](const CKXMoveNode* l) {
                return !move->HasLonger(l->GetId()) && l->shorterCount < KX_LINKS;
            };
            std::vector<int32_t> candidates;
            // Collects each open id once, since the list can hold the same node more than once.
            for (const CKXMoveNode* l : above) {
                if (open(l) && std::find(candidates.begin(), candidates.end(), l->GetId()) ==
                                   candidates.end()) {
                    candidates.push_back(l->GetId());
                }
            }
            // Without this cap the loop below could run forever: each link closes one candidate,
            // so an open move must remain for each one still wanted.
            want = std::min(
                {want, static_cast<int32_t>(candidates.size()), KX_LINKS - move->longerCount});
            while (want > 0) {
                CKXMoveNode* const l = above[m_rng.Next(static_cast<uint32_t>(above.size()))];
                if (!open(l)) {
                    continue;
                }
                l->shorter[l->shorterCount++]     = move->GetId();
                move->longer[move->longerCount++] = l->GetId();
                --want;
            }
        }
    }
}

// Makes the moves of a kind free for PickRandomFree again. An unknown kind clears nothing and
// returns false.
bool CKXMoveLibrary::ResetUsed(int32_t kind) {
    const auto clear = [](std::array<KXMoveList, KX_LEVEL_LISTS>& table) {
        for (KXMoveList& list : table) {
            for (CKXMoveNode* node : list) {
                node->used = 0;
            }
        }
    };
    switch (kind) {
        case 4:
            clear(m_fourKeyTable);
            return true;
        case 8:
            clear(m_eightKeyTable);
            return true;
        case -1:
            clear(m_fourKeyTable);
            clear(m_eightKeyTable);
            return true;
        default:
            return false;
    }
}

int32_t CKXMoveLibrary::CountMoves(int32_t kind, int32_t n) const {
    if (!IsValidKXLevel(n)) {
        return 0;
    }
    const size_t index = static_cast<size_t>(n);
    switch (kind) {
        case 4:
            return static_cast<int32_t>(m_fourKeyTable[index].size());
        case 8:
            return static_cast<int32_t>(m_eightKeyTable[index].size());
        case -1:
            return static_cast<int32_t>(m_fourKeyTable[index].size() +
                                        m_eightKeyTable[index].size());
        default:
            return 0;
    }
}

// Needs kind 4 or 8; for -1, which CountMoves accepts, GetList gives null and so does this.
CKXMoveNode* CKXMoveLibrary::GetMove(int32_t kind, int32_t n, int32_t index) const {
    const KXMoveList* const list = GetList(kind, n);
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size()) {
        return nullptr;
    }
    return (*list)[static_cast<size_t>(index)];
}

// Makes as many draws as there are moves, and the same index may come up again. So -1 means that
// no draw hit a free move, not that none is left: with one free among three, all three draws miss
// in 8 of 27 cases. The move found is not marked used.
int32_t CKXMoveLibrary::PickRandomFree(int32_t kind, int32_t n) {
    const int32_t count = CountMoves(kind, n);
    for (int32_t attempt = 0; attempt < count; ++attempt) {
        const int32_t            index = m_rng.Range(0, count - 1);
        const CKXMoveNode* const node  = GetMove(kind, n, index);
        if (node != nullptr && node->used == 0) {
            return node->GetId();
        }
    }
    return -1;
}

// Nodes are not erased, so the pointer holds as long as the library does.
CKXMoveNode* CKXMoveLibrary::FindNode(int32_t id) {
    const auto at = m_nodes.find(id);
    return at != m_nodes.end() ? &at->second : nullptr;
}
