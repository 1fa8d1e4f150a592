#pragma once

// Beat-battle moves: the record of one run of arrow keys (typed or expected) and the library of
// the moves a game offers, built from the process-wide move pool that the dance-move pool fills
// from "Step_Info.dom". Every client of a room builds the same library from the same seed.
//
// Keys follow the numeric keypad: 8 up, 2 down, 4 left, 6 right, 7 9 1 3 the diagonals; the
// pet's second group is 10 plus the direction.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/room/DomTable.h"
#include "platform/Mt19937.h"
#include "script/JudgeScript.h"

constexpr int32_t KX_MOVE_KEYS     = 22;  // the arrays' size; no move uses more than 11
constexpr int32_t KX_MAX_LEVEL     = 11;
constexpr int32_t KX_LEVEL_LISTS   = 12;  // list 0 stays empty
constexpr int32_t KX_MOVE_NAME     = 80;
constexpr int32_t KX_LINKS         = 30;
constexpr int32_t KX_FOUR_KEY_KIND = 4;
constexpr int32_t KX_FINISH_FIRST  = -5;
constexpr int32_t KX_FINISH_LAST   = -3;
constexpr int32_t KX_FINISH_KEYS   = 9;
constexpr int32_t KX_LONG_KEYS     = 11;  // Crazy's finish moves at level 11

inline bool IsValidKXLevel(int32_t n) {
    return n >= 1 && n <= KX_MAX_LEVEL;
}

// The process-wide list of "Step_Info.dom" rows the current song may ask for.
std::vector<const CDomRow*>& KXMovePool();

// Key digits read as one decimal number, modulo 2^32: a finish move's mark is drawn from its
// own keys, so the same keys always mark alike.
uint32_t KXDigitsAsNumber(std::string_view digits);

// A step row the moves can use: a key count of 1..11 and at least that many key digits.
bool IsUsableStepRow(const CDomRow& row);

struct CKXMoveNode;

class CDanceMove {
public:
    CDanceMove();

    bool        MatchesDigits(std::string_view text) const;
    void        MakeFinish(std::string_view text, int32_t r);  // number -3 - r
    void        FromNode(const CKXMoveNode& node);
    std::string ToDigitString() const;
    SJudgeMove  ToJudgeMove() const;
    // Appends a typed key; false once the arrays are full.
    bool AppendKey(int32_t key, int32_t time);

    uint32_t keyCount = 0;
    int32_t  keys[KX_MOVE_KEYS]{};
    int32_t  times[KX_MOVE_KEYS]{};  // typed: each key's event time; queued: [0] the queue time
    char     danceName[KX_MOVE_NAME]{};
    char     moveName[KX_MOVE_NAME]{};
    int32_t  number      = 0;
    int32_t  spare       = -1;
    uint32_t marks       = 0;  // bit i: key i is shown marked
    uint8_t  headMatched = 0;
    uint32_t petKeys     = 0;  // bit i: key i became a second-group key
    uint32_t petMarks    = 0;  // bit i: key i is marked for the pet
};

struct CKXMoveNode {
    CDomRow row;
    int32_t spare        = 0;
    int32_t used         = 0;
    int32_t shorterCount = 0;
    int32_t longerCount  = 0;
    int32_t shorter[KX_LINKS];
    int32_t longer[KX_LINKS];

    int32_t GetId() const { return row.GetInt(StepField::ID); }
    int32_t GetKeyCount() const { return row.GetInt(StepField::KEY_COUNT); }
    bool    HasLonger(int32_t id) const;
};

using KXMoveList = std::vector<CKXMoveNode*>;

class CKXMoveLibrary {
public:
    // Loads the moves of `pool` (the process-wide pool by default).
    explicit CKXMoveLibrary(uint32_t seed);
    CKXMoveLibrary(uint32_t seed, std::span<const CDomRow* const> pool);
    CKXMoveLibrary(const CKXMoveLibrary&)            = delete;
    CKXMoveLibrary& operator=(const CKXMoveLibrary&) = delete;

    bool         Link(int32_t kind);       // 4, 8 or -1 (both)
    bool         ResetUsed(int32_t kind);  // 4, 8 or -1
    int32_t      CountMoves(int32_t kind, int32_t n) const;
    CKXMoveNode* GetMove(int32_t kind, int32_t n, int32_t index) const;
    int32_t      PickRandomFree(int32_t kind, int32_t n);  // a move id, or -1
    CKXMoveNode* FindNode(int32_t id);

    const KXMoveList* GetList(int32_t kind, int32_t n) const;  // 4 or 8 and 1..11
    int32_t           GetRowCount() const { return m_rowCount; }
    uint32_t          GetSeed() const { return m_seed; }

private:
    void Load(std::span<const CDomRow* const> pool);
    void LinkTable(std::array<KXMoveList, KX_LEVEL_LISTS>& table);

    int32_t                                m_rowCount = 0;
    std::map<int32_t, CKXMoveNode>         m_nodes;
    std::array<KXMoveList, KX_LEVEL_LISTS> m_fourKeyTable;
    std::array<KXMoveList, KX_LEVEL_LISTS> m_eightKeyTable;
    uint32_t                               m_seed = 0;
    CMt19937                               m_rng;
};
