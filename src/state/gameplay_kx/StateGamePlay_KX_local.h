#pragma once

// What the beat-battle play state's files share: the room as the state reads it once, the
// hooks tests drive, and the small rules of the state (seats, cameras, the count-in, the files
// of a sub-mode, the game-info block, the local feedback and the crazy gauge) as plain functions.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/MrvMath.h"

class CMsg;
struct KxRow;

constexpr size_t   KX_GAME_INFO_BYTES = 188;
constexpr size_t   KX_PLAYER_SEATS_N  = 6;
constexpr uint8_t  KX_NO_POSITION     = 255;
constexpr int32_t  KX_SUB_MODES       = 10;
constexpr uint32_t KX_QUIT_FLAG       = 0x08;  // the key flag Q needs
constexpr uint32_t KX_KEY_Q           = 16;
constexpr uint32_t KX_KEY_F2          = 60;

// What the state reads of the room record, once, when it is built.
struct KXPlayRoom {
    uint8_t                    subMode    = 0;
    uint8_t                    ownSeat    = 0;
    uint8_t                    masterSeat = 0;
    int32_t                    scene      = 0;
    int32_t                    options    = 0;  // the room options value (camera set + 76)
    int32_t                    players    = 1;
    int32_t                    music      = 0;  // the beat-battle music number
    uint32_t                   seed       = 0;  // the room's beat-battle value
    uint8_t                    teamLayout = 0;
    std::array<uint8_t, 6>     familySeats{0, 1, 2, 3, 4, 5};
    std::array<bool, 6>        seated{};
    std::array<std::string, 6> names;  // GBK
    std::array<uint8_t, 6>     teams{};  // team bytes, 0 none, 1..3
    std::array<std::string, 10> lookers;  // the onlookers' seats 6..15 (GBK), empty for none
    int32_t                    eventMode = 0;
    bool finale = false;  // the room's finale flag (tests; else the record's)
    // The song's record as the lists hold it when the state is built (the loading threads
    // never read the lists).
    std::string songName;  // GBK
    float       bpm = 0;   // the settings' event display mode: 1 red envelopes, 2 lovers
};
// The record's room (a default room without one).
KXPlayRoom KXPlayRoomOfRecord();

// Seams for tests; empty ones reach the game's managers.
struct KXPlayHooks {
    std::function<uint32_t()>                      now;        // frame time, ms
    std::function<uint32_t()>                      normalNow;  // the server-synchronised clock
    std::function<void(const CMsg&, int32_t flag)> send;
    std::function<void(int32_t state)>             request;
    std::function<void(int32_t index)>             playSE;
    std::function<uint32_t()>                      random;  // the shared Mersenne generator
};

enum class KXFxBinding { None, Finished, FinishedAndStarted };

// Seat -> position; 255 for seat 255 or any seat above 5.
uint8_t KXSeatToPosition(const std::array<uint8_t, KX_PLAYER_SEATS_N>& table, uint8_t seat);
// The camera set of a scene for a player count.
int32_t KXCameraSet(int32_t scene, int32_t players);
// F2: the next fixed camera, -1 (the camera lists) after the sixth.
int32_t KXNextFixedCamera(int32_t index);

// The count-in: the song starts this long after the server's start time.
uint32_t KXStartDelay(uint8_t subMode);
enum class KXCountIn { Wait, ShowLogo, Hold, StartSong };
// One frame of phase 3 at `now` on the server's clock.
KXCountIn KXCountInStep(uint32_t now, uint32_t start, uint32_t delay, bool logoShown);

// The files and windows of a sub-mode; values above 9 use the Normal ones.
struct KXModeFiles {
    const char* folder;      // the picture folder
    const char* layout;      // the screen
    const char* logo;        // the sub-mode's logo window
    const char* seatLayout;  // "%d" = seat
    const char* statistics;  // the result screen's pictures
};
KXModeFiles KXFilesOf(uint8_t subMode);
std::string KXSeatLayout(const KXModeFiles& files, int32_t seat);
bool        KXPetMode(uint8_t subMode);
bool        KXCrazyMode(uint8_t subMode);
bool        KXFreeStyleMode(uint8_t subMode);

// The game-info block of the recorder.
struct KXGameInfo {
    uint32_t               random = 0, scene = 0, players = 0, music = 0;
    uint8_t                ownSeat = 0, subMode = 0, teamLayout = 0;
    std::array<int32_t, 6> date{};  // two-digit year, month, day, hour, minute, second
    uint32_t               musicStartTime = 0;
    uint32_t               seed           = 0;
    std::array<uint8_t, 6> familySeats{};
};
std::array<uint8_t, KX_GAME_INFO_BYTES> BuildKXGameInfo(const KXGameInfo& info);
// Two-digit year, month, day, hour, minute, second of the local time now.

// The combo digits of a PERFECT run: none shown for run 1; one digit to 10; two to 100; above
// that the digits keep what they show.
struct KXCombo {
    bool    shown  = false;  // WinCombo
    bool    change = true;   // the digits change
    int32_t digits = 0;      // 1 or 2
    int32_t first = 0, second = 0;
};
KXCombo KXComboOf(uint8_t run);
// The sounds of a local grade, in order.
std::vector<int32_t> KXGradeSounds(int32_t grade, uint8_t run);

struct KXSparkle {
    float x, y;
};
// The sparkles over the keys of a judged move (row and key count), screen pixels from the
// centre, y up; a MISS has one. A replay shows them ten pixels lower than live play.
constexpr float        KX_SPARKLE_LIVE_Y   = -152.0f;
constexpr float        KX_SPARKLE_REPLAY_Y = -162.0f;
std::vector<KXSparkle> KXSparkles(int32_t grade, int32_t keyCount, int32_t row,
                                  float baseY = KX_SPARKLE_LIVE_Y);

// Why a song record cannot be played (none, or a damaged one); empty when it can.
std::string KXSongRecordProblem(const KxRow* song);

// The crazy gauge of the Crazy sub-modes' two highest levels.
class CKXCrazyGauge {
public:
    // A good grade adds; the gauge's stage and flags follow.
    void    Add(int32_t grade);
    void    Reset() { m_gauge = 0; }
    int32_t GetGauge() const { return m_gauge; }
    int32_t GetStage() const { return m_stage; }
    bool    full   = false;  // reached 19400
    bool    cashed = false;  // a crazy move was sent

    static int32_t Points(int32_t grade);
    static int32_t Letters(int32_t gauge);    // 0..5 of "YZARC"
    static int32_t BarTarget(int32_t gauge);  // 0..99
    void           SetStage(int32_t stage) { m_stage = stage; }

private:
    int32_t m_gauge = 0;
    int32_t m_stage = 0;
};

// --- the dancers' places ------------------------------------------------------------------
// The formation (0..2) of a room options value: options over 5 give 0.
uint32_t KXFormation(int32_t options);

struct KXPlaceInput {
    std::array<bool, KX_PLAYER_SEATS_N>    seated{};
    std::array<uint8_t, KX_PLAYER_SEATS_N> teams{};
    uint8_t                                masterSeat = 0;
    uint8_t                                ownSeat    = 0;
    uint8_t                                teamLayout = 0;
    uint8_t                                subMode    = 0;
    uint32_t                               formation  = 0;
    std::array<uint8_t, 6>                 familySeats{};  // side A's three, then side B's
};
struct KXPlacedDancer {
    uint8_t seat   = KX_NO_POSITION;
    bool    placed = false;  // false: it keeps the place its constructor gave it
    Vec3    position{};
    uint8_t side   = KX_NO_POSITION;  // 0 A, 1 B, 2 C in the team layouts
    bool    turned = false;           // the family sides face each other
    float   yaw    = 0.0f;
};
struct KXPlacement {
    std::vector<KXPlacedDancer>            dancers;  // by position, in seat order
    std::array<uint8_t, KX_PLAYER_SEATS_N> seatPositions{};
    std::array<int32_t, 3>                 leadSeats{-1, -1, -1};
    uint8_t                                ownPosition = KX_NO_POSITION;
    bool                                   spectator   = false;
};
// Where every occupied seat dances: the master in front without teams, each team on the side it
// took first in seat order, the families facing each other.
KXPlacement KXPlaceDancers(const KXPlaceInput& in);
// The hand trail of a trail item code (0x7FFFFFFF none): index into the seven trail pictures and
// the trail kind; nothing for a code that sets no trail.
struct KXTrail {
    uint8_t picture = 0;
    uint8_t kind    = 0;
};
std::optional<KXTrail> KXTrailOf(int32_t code);
// The team ring's hit effect of a team byte.
int32_t KXTeamRing(uint8_t team);

// --- the stage positions ----------------------------------------------------------------------
// A leader's move to the front lasts this long; then both dancers stand on their targets.
constexpr uint32_t KX_LEAD_MOVE_MS = 1000;
// The front place of a side (0 A, 1 B, 2 C) in team layouts 1..3; none elsewhere.
std::optional<Vec3> KXFrontPlace(uint8_t teamLayout, uint8_t side);
// One frame of a glide: 0.9 of where it stands and 0.1 of its target, per axis.
Vec3 KXGlide(Vec3 at, Vec3 target);
// The family battle's pairs from the family rules' turn and judgement count: the pair value
// (a byte), whether a pair dances, the pair in front and the pair that has just danced.
struct KXFamilyPairs {
    uint8_t value   = 0;
    bool    playing = false;
    uint8_t front = 0, back = 0;
};
KXFamilyPairs KXFamilyPairsOf(int32_t turn, int32_t judgeCount);
// The family sides' places by index in a side's seat list (front pairs aside).
struct KXFamilyPlace {
    Vec3  position;
    float yaw;
};
KXFamilyPlace KXFamilyHome(uint8_t side, uint8_t index);
KXFamilyPlace KXFamilyFront(uint8_t side);

// --- the dance motions ----------------------------------------------------------------------
class CDomTable;

// The motion names of the step table's moves, made once per game: the move's own motion, the
// four levelled pets' game names (kinds 1000120..1000123) and whether the move is short.
struct KXStepMotionNames {
    std::map<uint32_t, std::string>                own;
    std::array<std::map<uint32_t, std::string>, 4> game;
    std::map<uint32_t, bool>                       shortMove;
};
KXStepMotionNames KXBuildStepMotionNames(const CDomTable& table);
// The companion's motion for a move by the pet's level byte and kind; empty for none.
std::string KXPetStepMotionName(const KXStepMotionNames& names, uint8_t level, int32_t kind,
                                uint32_t move);
// The companion's three finish motions; empty names for none. Level 3 dances the dancers' own.
std::array<std::string, 3>              KXPetFinishNames(uint8_t level, int32_t kind);
extern const std::array<const char*, 3> KX_FINISH_MOTIONS;
// When a queued move starts: the catch-up into the motion in ms, or nothing while it waits.
std::optional<int32_t> KXDanceStart(float phase, bool onBarLine, float offset, float barMs);
// The motion speed of a tempo (1 at 120 BPM).
float KXDanceSpeed(float bpm);

// A judged move waiting for its moment in the bar.
struct KXPendingDance {
    uint8_t  seat      = 0;
    uint16_t shownMove = 0;  // the move id, or the finish index 0..2 of a finish move
    int32_t  halfBar   = 0;
    float    offset    = 0;
    uint8_t  special   = 0;  // a finish move
    uint8_t  consumed  = 0;
    uint8_t  kind      = 0;  // 0 the dancer, 1 only the companion, 2 both
};
constexpr size_t KX_PENDING_PER_SEAT = 64;
// Judgements waiting for their half bar's pair: in play two wait at a time. Past this the
// oldest goes, so the per-frame search for a pair stays short whatever the server sends.
constexpr size_t KX_JUDGED_WAITING = KX_PENDING_PER_SEAT * 6;

// --- the server's echoes and the result -------------------------------------------------------
// A judgement echo (4081), read whole; nothing for a short one.
struct KXJudgeEcho {
    uint8_t  seat        = 0;
    uint8_t  finishReady = 0;  // field 4
    int16_t  shownMove   = 0;
    int32_t  score       = 0;
    uint8_t  level       = 0;
    uint8_t  grade       = 0;
    int16_t  halfBar     = 0;
    uint8_t  streak      = 0;
    uint32_t offsetBits  = 0;  // a float32
};
std::optional<KXJudgeEcho> KXReadJudgeEcho(CMsg& msg);
// A pet judgement echo (4095).
struct KXPetEcho {
    uint8_t  seat       = 0;
    uint16_t shownMove  = 0;
    uint8_t  grade      = 0;
    uint16_t halfBar    = 0;
    uint8_t  streak     = 0;
    int32_t  score      = 0;
    uint32_t offsetBits = 0;
};
std::optional<KXPetEcho> KXReadPetEcho(CMsg& msg);
// The score bonuses of a 4085.
struct KXScoreBonus {
    uint8_t seat       = 0;
    int32_t value      = 0;
    uint8_t action     = 0;  // 1 hit 73, 2 hit 75 and the flash
    uint8_t expression = 0;  // 1 laugh, 2 cry, 3 happy, 4 surprise
};
std::optional<std::vector<KXScoreBonus>> KXReadScoreBonus(CMsg& msg);

// One player's entry of the result (4083), carried to the result dialog.
struct KXResultEntry {
    uint8_t                seat = 0;
    std::array<int32_t, 6> columns{};  // PERFECT, GREAT, COOL, BAD, MISS, combo
    int32_t                score    = 0;
    uint8_t                rank     = 255;              // 1 first, 255 none
    uint16_t               pictureA = 0, pictureB = 0;  // the family's result pictures
    int32_t                experience = 0, valueA = 0;
    uint8_t                levelsGained = 0;
    int32_t                valueB       = 0;
    uint8_t                valueC = 0, flagD = 0;
    std::array<int32_t, 3> valuesEFG{};
    int32_t                petValue      = 0;  // the pet sub-modes only
    uint8_t                petIndex      = 0;
    int32_t                petExperience = 0;
    uint8_t                valueH        = 0;
    // From the room, not the message.
    uint8_t     team = 0;  // 0 none, 1..3
    std::string nickname;  // GBK
};
constexpr uint32_t KX_RESULT_MAX = 6;
struct KXGameResult {
    std::vector<KXResultEntry> entries;
    uint8_t                    flag = 0;
};
// The whole result, or nothing for a short one or one of more entries than seats.
std::optional<KXGameResult> KXReadGameResult(CMsg& msg, uint8_t subMode);
// The rows in the dialog's order: team 0 first; else the teams whose best is first, then
// second; then what is left team by team. Each team by rank, equal ranks by score.
std::vector<KXResultEntry> KXOrderResultRows(std::vector<KXResultEntry> entries);

// Whether an echo's score counts outside the family battle: the solo Sync and Crazy games
// score nothing on echoes.
bool KXEchoAddsScore(uint8_t subMode, uint8_t teamLayout);

// --- the rank board -------------------------------------------------------------------------
struct KXRankInput {
    int32_t                                count = 0;  // dancers, positions 0..count-1
    std::array<int32_t, KX_PLAYER_SEATS_N> scores{};
    // The leader group of each position (0..2), 255 for none.
    std::array<uint8_t, KX_PLAYER_SEATS_N> group{255, 255, 255, 255, 255, 255};
    std::array<int32_t, 3>                 leaders{-1, -1, -1};  // positions, -1 none
    uint8_t                                teamLayout = 0;
    bool                                   family     = false;
    int32_t                                teamScoreA = 0, teamScoreB = 0;
};
struct KXRankBoard {
    std::array<int32_t, KX_PLAYER_SEATS_N> ranks{};
    std::array<uint8_t, KX_PLAYER_SEATS_N> shown{255, 255, 255, 255, 255, 255};
    std::array<int32_t, 3>                 teamPlaces{0, 1, 2};
    uint8_t                                teamLayout = 0;  // 3 falls back to 1 without a team
};
KXRankBoard KXRankDancers(const KXRankInput& in);

// --- the gifts -----------------------------------------------------------------------------------
// One gift of the server's list (2111 carries a count, 2116 none); names at most 16 bytes.
struct KXGift {
    uint32_t    item = 0;
    std::string giver, receiver;  // GBK
    uint8_t     count = 0;
};
// The whole list, or nothing for a short one or a count the message cannot hold.
std::optional<std::vector<KXGift>> KXReadGiftList(CMsg& msg, bool counted);
// The two gift kinds: A the small red packet, B the big one.
enum class KXGiftKind { None, A, B };
KXGiftKind KXGiftKindOf(uint32_t item);
// The gifts each seat gave and received, by nickname (an empty name is no player), and the
// most any seat gave and received.
struct KXGiftSplit {
    std::array<std::vector<KXGift>, KX_PLAYER_SEATS_N> given, received;
    int32_t                                            mostGiven = 0, mostReceived = 0;
};
KXGiftSplit KXSplitGifts(const std::vector<KXGift>&                        gifts,
                         const std::array<std::string, KX_PLAYER_SEATS_N>& names);

// --- the end of the song ----------------------------------------------------------------------
// Whether a level is an ordinary one (the result dialog's level flag).
bool KXIsOrdinaryLevel(int32_t level);
// The family battle's result for the dialog: 2 side A won, 1 a draw, 0 side B; the emblem is
// the result again when the higher total reached 10000, else 255.
struct KXFamilyEnd {
    uint8_t result = 1;
    uint8_t emblem = 255;
};
KXFamilyEnd KXFamilyEndOf(int32_t scoreA, int32_t scoreB);
// The finale's partner: the one dancer (by position) with the lowest score, below the leader's;
// none when two share that score, nobody scores below the leader or the leader is not there.
std::optional<uint8_t> KXFinalePartner(const std::vector<int32_t>& scores, uint8_t leader);
// Where the partner stops beside the leader's front place, by both dancers' sex.
Vec3 KXFinaleSpot(Vec3 front, bool partnerMale, bool leaderMale, bool partnerFlying);
