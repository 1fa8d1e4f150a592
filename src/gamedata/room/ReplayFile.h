#pragma once

// The replay file (record/YYMMDDhhmmss.rec): a 12-byte tag, the header, the steps, the events,
// the recorded pet and one block per seated player. The writer writes tag 13; the readers take
// tags 1..13, whose layouts differ by tag and by the file date, the first six characters of
// the file name read as a decimal number (18 December 2008 is 81218).
//
// The one rule: a file is outside bytes. Every count and seat is checked against what is left
// and against the lists before anything is allocated; a file that fails a check is refused
// whole, with a log line, and the caller's data is left as it was.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CPlayerInfo;

constexpr size_t  REPLAY_TAG_BYTES        = 12;
constexpr size_t  REPLAY_HEADER_BYTES     = 376;
constexpr size_t  REPLAY_OLD_HEADER_BYTES = 364;  // tags 01-06 and early 07, 08
constexpr size_t  REPLAY_GAME_INFO_BYTES  = 188;
constexpr size_t  REPLAY_EVENT_BYTES      = 44;
constexpr size_t  REPLAY_STEP_BYTES       = 56;
constexpr size_t  REPLAY_KX_RECORD_BYTES  = 136;
constexpr size_t  REPLAY_SEATS            = 6;
constexpr size_t  REPLAY_ROUNDS           = 5;
constexpr size_t  REPLAY_STEP_LISTS       = REPLAY_SEATS * REPLAY_ROUNDS;
constexpr int     REPLAY_WRITE_TAG        = 13;
constexpr uint8_t REPLAY_NO_SEAT          = 255;
constexpr char    REPLAY_FOLDER[]         = "record";
// A file larger than this is refused before a byte of it is read. The samples our tools make
// are 12 KB at most; a six-minute song with an event every 10 ms (the replay benchmark's rate)
// and a step group a second for each of six seats takes 36,000 x 44 + 2,160 x 56 bytes, about
// 1.7 MB: the limit stays far above any real replay.
constexpr size_t  REPLAY_FILE_MAX_BYTES   = size_t{64} << 20;

// Header offsets (376-byte form).
constexpr size_t REPLAY_AT_EVENT_COUNT  = 188;
constexpr size_t REPLAY_AT_ROUND_MUSIC  = 192;  // 5 x int32, -1 none
constexpr size_t REPLAY_AT_JOIN_ORDER   = 212;  // 6 x uint32
constexpr size_t REPLAY_AT_POSITIONS    = 236;  // 6 x 3 x float32
constexpr size_t REPLAY_AT_STEP_LIMIT   = 308;
constexpr size_t REPLAY_AT_COUPLES      = 309;  // 6 x uint8, 255 none
constexpr size_t REPLAY_AT_TIME_BASE    = 316;
constexpr size_t REPLAY_AT_HEARTS       = 320;  // 6 x uint8
// Game-info block offsets.
constexpr size_t REPLAY_INFO_PLAYERS    = 20;
constexpr size_t REPLAY_INFO_OWN_SEAT   = 28;
constexpr size_t REPLAY_INFO_TEAM_MODE  = 42;
constexpr size_t REPLAY_INFO_DATE       = 112;  // 6 x uint32: yy, month, day, hour, min, sec
constexpr size_t REPLAY_INFO_PLAY_KIND  = 144;  // 0 dance, 1 beat-battle, 2 monster hunt

constexpr uint8_t REPLAY_PLAY_KIND_BEAT_BATTLE = 1;
constexpr uint8_t REPLAY_TEAM_MODE_PETS        = 6;  // player blocks carry the team-mode byte

using ReplayHeader = std::array<uint8_t, REPLAY_HEADER_BYTES>;
using ReplayKXMoveBytes = std::array<uint8_t, REPLAY_KX_RECORD_BYTES>;

// A float kept in an int32 event field, bit for bit.
int32_t ReplayFloatBits(float value);
float   ReplayBitsFloat(int32_t bits);

// Little-endian fields of a byte image; the offsets are the tables' and in range by design.
uint32_t ReplayGetU32(const uint8_t* bytes, size_t at);
void     ReplayPutU32(uint8_t* bytes, size_t at, uint32_t value);
float    ReplayGetFloat(const uint8_t* bytes, size_t at);
void     ReplayPutFloat(uint8_t* bytes, size_t at, float value);

// One event (44 bytes in the file).
struct ReplayEvent {
    uint8_t  seat  = 0;  // 0..5, 224..255 a team entry or none
    int32_t  kind  = 0;
    uint32_t time  = 0;  // local-clock ms
    uint8_t  state = 1;  // 1 pending, 2 due, 3 taken, 4 consumed; files hold 1
    int32_t  p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    uint8_t  b1 = 0, b2 = 0, b3 = 0;
    int32_t  p5 = 0, p6 = 0;

    bool operator==(const ReplayEvent&) const = default;
};
void        EncodeReplayEvent(const ReplayEvent& event, uint8_t* out);  // 44 bytes, zero padding
ReplayEvent DecodeReplayEvent(const uint8_t* in);

// One dance step of a seat (56 bytes in the file).
struct ReplayStep {
    uint8_t  seat     = 0;
    uint32_t group    = 0;  // 1 for a seat's first record, then the note index + 2
    uint32_t tick     = 0;  // chart clock
    float    duration = 0;  // ms
    int32_t  param1   = 0;  // the score
    int32_t  param2   = 0;  // the life
    uint32_t round    = 0;

    bool operator==(const ReplayStep&) const = default;
};
void       EncodeReplayStep(const ReplayStep& step, uint8_t* out);  // 56 bytes
ReplayStep DecodeReplayStep(const uint8_t* in);

// What `SaveReplayFile` writes and `ReadReplayFile` gives back.
struct ReplayContents {
    ReplayHeader header{};
    uint32_t     roundCount = 0;
    std::array<std::vector<ReplayStep>, REPLAY_STEP_LISTS> steps;  // round x 6 + seat
    // Beat-battle files: the rules' move snapshots and move records.
    std::vector<std::vector<ReplayKXMoveBytes>> snapshots;
    std::vector<ReplayKXMoveBytes>              moveRecords;
    std::vector<ReplayEvent>               events;
    uint32_t petKind = 0;
    uint8_t  petByte = 0;
    std::array<std::unique_ptr<CPlayerInfo>, REPLAY_SEATS> players;

    ReplayContents();
    ~ReplayContents();
    ReplayContents(ReplayContents&&) noexcept;
    ReplayContents& operator=(ReplayContents&&) noexcept;
};

uint8_t ReplayPlayKind(const ReplayHeader& header);
uint8_t ReplayTeamMode(const ReplayHeader& header);
// Whether player blocks hold the team-mode byte: the same test for writer and reader.
bool    ReplayHasTeamByte(const ReplayHeader& header);

// What the writer reads: the recorder's lists or a file's contents, borrowed.
struct ReplayFileView {
    const ReplayHeader*                                           header     = nullptr;
    uint32_t                                                      roundCount = 0;
    const std::array<std::vector<ReplayStep>, REPLAY_STEP_LISTS>* steps      = nullptr;
    const std::vector<std::vector<ReplayKXMoveBytes>>*                 snapshots  = nullptr;
    const std::vector<ReplayKXMoveBytes>*                              records    = nullptr;
    const std::vector<ReplayEvent>*                               events     = nullptr;
    uint32_t                                                      petKind    = 0;
    uint8_t                                                       petByte    = 0;
    std::array<const CPlayerInfo*, REPLAY_SEATS>                  players{};
};
ReplayFileView ViewOfReplay(const ReplayContents& contents);

// The file's bytes, tag 13; an older tag and file date write that layout, for fixtures and
// samples. Both beat-battle counts are always written (0 for a list not given), so a reader
// never takes the records for the snapshots.
constexpr int32_t REPLAY_NEWEST_DATE = 999999;
std::string EncodeReplayFile(const ReplayFileView& view, int tag = REPLAY_WRITE_TAG,
                             int32_t fileDate = REPLAY_NEWEST_DATE);

// "YYMMDDhhmmss.rec" from the game-info block's date.
std::string ReplayFileName(const ReplayHeader& header);

// The file date of a replay file name: its first six characters as a decimal number, the
// leading digits only (0 when there are none).
int32_t ReplayFileDate(std::string_view fileName);

// The tag number of 12 bytes: 1..13 for "REPLAY000001".."REPLAY000013", else 0.
int ReplayTagNumber(std::string_view tag);

enum class ReplayReadStatus { Read, Unreadable, UnknownTag };

// Tag numbers a caller takes, as a bit set: bit n for tag n; bit 0 for an untagged file.
using ReplayTagSet = uint32_t;
constexpr ReplayTagSet ReplayTagRange(int first, int last) {
    ReplayTagSet set = 0;
    for (int tag = first; tag <= last; ++tag) {
        set |= 1u << tag;
    }
    return set;
}
constexpr ReplayTagSet REPLAY_TAGS_DANCE       = ReplayTagRange(1, 13);
constexpr ReplayTagSet REPLAY_TAGS_BEAT_BATTLE = ReplayTagRange(5, 13);
constexpr ReplayTagSet REPLAY_TAGS_SHARED_HOUSE = ReplayTagRange(5, 13);

struct ReplayHeaderResult {
    ReplayReadStatus status   = ReplayReadStatus::Unreadable;
    int              tag      = 0;  // 0: untagged, the game-info block starts the file
    int32_t          fileDate = 0;
    ReplayHeader     header{};      // 376-byte form, older headers converted
};
// The tag and the header, for lists and for choosing the replay state.
ReplayHeaderResult ReadReplayHeader(const std::filesystem::path& path, ReplayTagSet accepted);
ReplayHeaderResult ReadReplayHeaderBytes(std::string_view bytes, int32_t fileDate,
                                         ReplayTagSet accepted);

// The whole file of a tag in `accepted`, laid out by its tag and file date. Nothing (logged)
// for a file that cannot be read, has another tag or fails a check.
struct ReplayReadResult {
    ReplayReadStatus status = ReplayReadStatus::Unreadable;
    int              tag    = 0;
    int32_t          fileDate = 0;
    std::optional<ReplayContents> contents;  // set only when the whole file passed
};
ReplayReadResult ReadReplayFile(const std::filesystem::path& path, ReplayTagSet accepted);
// The same over bytes already in memory (what fuzzing and the tests feed).
ReplayReadResult ReadReplayBytes(std::string_view bytes, int32_t fileDate, ReplayTagSet accepted);

// The folder replays are kept in: "record" under the user's data folder.
std::filesystem::path ReplayFolder();
// A replay file by the name the settings record holds: only a plain file name inside the
// folder, nothing otherwise (logged).
std::optional<std::filesystem::path> ReplayPathOfName(std::string_view name);
// Whether the replay a name picks plays as a beat battle: a plain name of a file of an accepted
// tag whose header says so. Any other name or file is the plain replay state's to report.
bool IsBeatBattleReplay(std::string_view name, ReplayTagSet accepted);
