#pragma once

// The song's results (4018): one entry per player, read whole into rows before anything
// changes, then put in display order for the result dialog. What the entry carries depends on
// the game kind, the room's kind byte and sub-kind, the key mode and the show-time flag, so
// the reader takes those as a shape. A message that ends early changes nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CMsg;
class CPlayerInfo;

constexpr int32_t STATIS_ROWS      = 6;    // rows of controls, seats that play
constexpr uint8_t STATIS_NO_PLACE  = 255;
constexpr uint8_t STATIS_NO_TEAM   = 255;
constexpr uint8_t STATIS_NO_SLOT   = 255;

// Game kinds the results distinguish.
enum StatisGameKind : uint8_t {
    STATIS_KIND_NORMAL        = 0,
    STATIS_KIND_PK            = 1,
    STATIS_KIND_LOVER         = 2,
    STATIS_KIND_ITEM_BATTLE   = 5,
    STATIS_KIND_PET           = 6,
    STATIS_KIND_FAMILY        = 7,
    STATIS_KIND_BUBBLE        = 8,
    STATIS_KIND_CERTIFICATION = 9,
    STATIS_KIND_ITEM_REWARD   = 11,
};

// Room sub-kinds.
enum StatisSubKind : uint8_t {
    STATIS_SUB_NONE    = 0,
    STATIS_SUB_DEGREE  = 1,
    STATIS_SUB_HUNT    = 2,
    STATIS_SUB_BADGE   = 3,
};

// One player's result, as the dialog shows it.
struct StatisRow {
    std::string nickname;  // GBK
    std::string petName;
    uint8_t  seat = 0;
    uint8_t  place = STATIS_NO_PLACE;
    uint8_t  colour = 0;  // name colour index 0..3 (the seat's team)
    uint8_t  input  = 1;  // 0: a dance mat
    uint8_t  levelUp = 0;
    uint8_t  showTask = 0;
    uint8_t  awardKind = 0;
    uint8_t  noticeOff = 0;
    uint8_t  certificationPassed = 0;
    uint8_t  degreeLevel = 0;
    uint8_t  huntSuccess = 0;
    uint8_t  petLevelUp = 0;
    uint8_t  petLevel = 0;
    uint32_t perfect = 0, cool = 0, bad = 0, miss = 0, good = 0;
    uint32_t combo = 0, score = 0;
    uint32_t moveHitsA = 0, moveHitsB = 0, moveExtrasA = 0, moveExtrasB = 0;
    uint16_t spare16 = 0;
    int16_t  bonusA = 0;
    uint16_t emblemPicture = 0, emblemCount = 0;  // the family battle's
    uint32_t expTotal = 0, bonusB = 0, bonusC = 0;
    uint32_t moneyA = 0, moneyB = 0;
    uint32_t spare32 = 0;
    std::array<uint8_t, 5> showMarks{255, 255, 255, 255, 255};
    int32_t  showBonus = 0;
    int16_t  itemBonus = 0;
    uint32_t onlineMinutes = 0;
    uint32_t luckyNumber = 0;
    uint32_t petExpGain = 0, petFood = 0, petMood = 0, petExpTotal = 0;
    uint32_t petScore = 0;  // the beat battle's pet score
    int32_t  degreePoints = 0;  // the change
    int32_t  huntExp = 0;       // gained in this song
    int16_t  partnerLevel = 0;
    uint8_t  activityNotice = 255;  // the own row's field, when the message carries it
    float    hitRate = 0;           // written by the dialog
};

// What decides the fields of an entry.
struct StatisShape {
    uint8_t gameKind     = 0;  // the play state's
    uint8_t roomGameKind = 0;  // the room's game-kind byte (6: pet room)
    uint8_t subKind      = 0;
    uint8_t keyMode      = 0;
    uint8_t showTime     = 0;
    uint8_t roomOption   = 0;
    uint8_t partnerGame  = 0;
};

// A 4018 read whole: the entries in message order.
struct StatisResultMsg {
    int32_t                count = 0;  // n as sent
    std::vector<StatisRow> entries;
    uint32_t               grow      = 0;
    uint8_t                giftPhase = 0;
    uint8_t                variant = 0;  // StatisVariant
};

// The message's forms, by the game kind.
enum StatisVariant : uint8_t {
    STATIS_ORDINARY,       // kinds 0, 5, 6, 8, 11
    STATIS_ROUND,          // kinds 1 and 7: two sides of three
    STATIS_LOVER,          // kind 2
    STATIS_CERTIFICATION,  // kind 9: one entry of its own form
};
StatisVariant StatisVariantOf(uint8_t gameKind);

// Whether the game kind reads results at all, and with which variant.
bool StatisReadsResults(uint8_t gameKind);

// Reads the message from the start of its body; nullopt (logged) when it is short, bad or its
// count is negative. Entries past the sixth are read (to keep the message aligned) and kept.
std::optional<StatisResultMsg> ReadStatisResults(CMsg& msg, const StatisShape& shape);

// The room as the results see it: per play seat the player, name, team and input bytes, the
// dancer slots and the rank panel's row of each slot.
struct StatisSeats {
    std::array<CPlayerInfo*, STATIS_ROWS> players{};  // null: no player
    std::array<std::string, STATIS_ROWS>  names;
    std::array<uint8_t, STATIS_ROWS>      teams{};
    std::array<uint8_t, STATIS_ROWS>      inputs{1, 1, 1, 1, 1, 1};
    std::array<uint8_t, STATIS_ROWS>      slots{255, 255, 255, 255, 255, 255};  // seat slot map
    std::array<uint8_t, STATIS_ROWS>      slotRanks{0, 1, 2, 3, 4, 5};          // row of a slot
    uint8_t      ownSeat     = 0;
    int32_t      dancerCount = 0;
    bool         matPlayer   = false;  // a seated player dances on a mat: rows by slot
    CPlayerInfo* local       = nullptr;
};

// A row with the dialog's row index.
struct StatisPlacedRow {
    StatisRow row;
    int32_t   index = 0;
};

// What the dialog takes from one 4018.
struct StatisResults {
    int32_t                      rowCount = 0;
    std::vector<StatisPlacedRow> rows;  // in the order FillRow runs
    uint32_t                     grow      = 0;
    uint8_t                      giftPhase = 0;
    bool                         overrideFirstPlace = false;
    uint8_t                      activityNotice = 255;  // the own entry's, 255 none
    std::optional<int32_t>       bestScore;             // for SetBestScore
    bool                         hideWinLoseOnTie = false;
    // Lover mode: per seat 254 when the seat's player, dancing in its slot, won; 255 not.
    std::optional<std::array<uint8_t, STATIS_ROWS>> loverWinners;
};

// The degree point total a level keeps at least; levels past 10 keep the top threshold.
int32_t StatisDegreeThreshold(int32_t level);

// Applies what the entries say about the players' records (levels, the local degree and hunt
// totals, pets, certification) and orders the rows. `playerCount` is the room's.
StatisResults ArrangeStatisResults(StatisResultMsg& msg, const StatisShape& shape,
                                   const StatisSeats& seats, int32_t playerCount);
