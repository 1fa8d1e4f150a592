#pragma once

// The note engine of one play: here its chart. The engine unwraps the chart's container, reads
// the chosen level into packages, prepares it for the room (lane permutations, drum pads,
// move-up measures, bubble, item, pet, reverse and marked notes) and, for key music, loads
// the key-sound bank. The clock, judgement and drawing of a play build on these tables.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "note/KeySoundBank.h"
#include "note/NoteChart.h"
#include "note/NoteContainer.h"
#include "note/NotePackage.h"

class CMtRandom;

constexpr int32_t NOTE_MAX_NOTES         = 3999;  // note records of a level
constexpr int32_t NOTE_RECORD_BYTES      = 11;
constexpr int32_t NOTE_TIME_RECORDS      = 4000;
constexpr int32_t NOTE_MAX_MEASURES      = 500;  // dance charts
constexpr int32_t NOTE_MAX_NUVO_MEASURES = 300;  // key music
constexpr int32_t NOTE_PATH_CHARS        = 256;
constexpr int32_t NOTE_REVERSE_MAX       = 60;
constexpr int32_t NOTE_LONG_START_VALUE  = 800;  // tick-table values of long-note starts and ends
constexpr int32_t NOTE_LONG_END_VALUE    = 900;

// Lane permutation words (low 16 bits of the lane option).
constexpr uint32_t LANE_OPTION_MIRROR      = 1;
constexpr uint32_t LANE_OPTION_RANDOM      = 16;
constexpr uint32_t LANE_OPTION_PER_MEASURE = 256;

// Note record bytes written by the loaders.
constexpr int NOTE_RECORD_MARK1  = 3;
constexpr int NOTE_RECORD_MARK2  = 4;
constexpr int NOTE_RECORD_MARK3  = 5;
constexpr int NOTE_RECORD_BONUS  = 7;
constexpr int NOTE_RECORD_BUBBLE = 9;

// What the loaders read of the room, the local player and the settings. The play state fills
// it from the room record, the player's record and the settings before loading.
struct SNoteRoomInputs {
    uint8_t  keyMode         = 0;
    uint8_t  teamMode        = 0;
    uint8_t  showTime        = 0;
    uint8_t  boardStyle      = 0;
    uint8_t  roomByte7522    = 0;  // set by room message 7522; 0 in a plain dance room
    uint32_t lanePermutation = 0;  // 1 mirror, 16 random, 256 random per measure
    uint8_t  itemNoteCount   = 0;
    int32_t  petNoteCount    = 0;
    uint8_t  markCounts[3]   = {};
    uint32_t bonusFlag       = 0;
    int32_t  playerSeed      = 0;  // the local player's seed value
    int32_t  gameOption      = 0;  // the settings' option; 3 enables the bonus note
};

using NoteRecord = std::array<uint8_t, NOTE_RECORD_BYTES>;

struct SNoteTime {
    int32_t measure     = 0;
    int32_t tick        = 0;
    int32_t laneChannel = 0;
};

// Key mode 2: one row per tick that has lane events.
struct STickRow {
    int32_t measure             = 0;
    int32_t tick                = 0;
    int32_t chordCode           = 0;
    int32_t values[NOTE_LANES]  = {};  // lane channels 2..8: note index, 800, 900 or 0
    int32_t reverse[NOTE_LANES] = {};  // 16 where the note is a reverse note
};

// The highest channel that is a note lane in a key mode.
uint8_t LastLaneChannelForKeyMode(uint8_t keyMode);

class CNewNote {
public:
    CNewNote();
    virtual ~CNewNote();
    CNewNote(const CNewNote&)            = delete;
    CNewNote& operator=(const CNewNote&) = delete;

    // Set by the play state before loading.
    void SetRoomInputs(const SNoteRoomInputs& inputs);
    void SetLevel(int32_t level) { m_level = level; }
    void SetSongId(int32_t songId) { m_songId = songId; }
    void SetLaneOption(uint32_t option) { m_laneOption = option; }
    void SetRandomSeed(int32_t seed) { m_randomSeed = seed; }
    // Key music: the chart's and the bank's container headers (84 bytes each, not changed).
    void SetContainerHeaders(const uint8_t* chartHeader, const uint8_t* bankHeader);
    // Where a key-music load registers its key sounds (the sound manager); the engine's own
    // bank when none is set.
    void SetKeySoundSink(IKeySoundSink* sink) { m_keySoundSink = sink; }
    void SetMtRandom(CMtRandom* random) { m_mtRandom = random; }

    // Loading. The dance loaders throw CMrvException for a damaged container or chart tag.
    bool LoadNote(const char* songPath, const uint8_t* header, int32_t unused1 = 0,
                  int32_t unused2 = 0);
    bool LoadNote(const char* songPath);  // the tutorial: the header is in the file
    bool LoadNuvoNote(const char* songPath);

    static bool DecodeVAD(const char* path, std::vector<uint8_t>& payload, const uint8_t* header);
    static bool DecodeVOV(const char* path, std::vector<uint8_t>& payload, const uint8_t* header);

    // The loaders after the container: a dance chart's payload (server or tutorial rules),
    // and a key-music chart's, which then loads its bank.
    enum class LoadRules { Server, Tutorial };
    bool LoadChartPayload(std::vector<uint8_t> payload, LoadRules rules);
    bool ParseNuvoChart(const char* path, std::vector<uint8_t> payload);
    // `usedSecondPart`: 1000 flags by 0-based second-part sample number.
    bool LoadKeySoundBank(const char* chartPath, const uint8_t* usedSecondPart);

    void ShuffleLanes(int32_t firstMeasure, int32_t lastMeasure);
    void SwapChannels(int32_t slotA, int32_t slotB);
    void ShuffleLanesPerMeasure();
    void TrackHeldLanes(int32_t firstEvent, const CNotePackage& package);
    void ReleaseChart();  // frees the tables and releases the key sounds

    // The chart.
    int32_t             GetLevel() const { return m_level; }
    int32_t             GetNoteCount() const;
    int32_t             GetMeasureCount() const;
    int32_t             GetSongTime() const;
    float               GetStartTempo() const { return m_header.tempo; }
    int32_t             GetEndTick() const { return m_endTick; }
    int32_t             GetHighestChannel() const { return m_highestChannel; }
    int32_t             GetAssignedNotes() const { return m_nextNoteIndex; }
    uint8_t             GetLastLaneChannel() const { return m_lastLaneChannel; }
    const std::string&  GetChartPath() const { return m_chartPath; }
    const SChartHeader& GetChartHeader() const { return m_header; }
    CNotePackage*       GetPackage(int32_t measure, int32_t channel) const;
    CNotePackage*       GetPackageAt(int32_t slot) const;
    CNotePackage*       GetLaneCopy(int32_t measure, int32_t lane) const;
    int32_t             GetSlotCount() const { return static_cast<int32_t>(m_packages.size()); }
    const NoteRecord&   GetNoteRecord(int32_t index) const { return m_noteRecords[index]; }
    const SNoteTime&    GetNoteTime(int32_t index) const { return m_noteTimes[index]; }
    uint32_t            GetFirstLaneSound(int32_t lane) const { return m_firstLaneSound[lane]; }
    uint16_t            GetLanePermutation(int32_t lane) const { return m_lanePermutation[lane]; }
    const std::vector<int32_t>&  GetMarkSlots(int mark) const { return m_markSlots[mark]; }
    const std::vector<uint16_t>& GetReverseNotes() const { return m_reverseNotes; }
    const std::unordered_map<int32_t, STickRow>& GetTickTable() const { return m_tickTable; }
    const CKeySoundBank&                         GetKeySoundBank() const { return m_keySoundBank; }
    uint8_t IsLaneHeld(int32_t lane) const { return m_heldLanes[lane]; }

private:
    bool IsLaneChannel(int32_t channel) const {
        return channel >= 2 && channel <= m_lastLaneChannel;
    }
    void    ResetChart();  // empties the tables for the next load, keeping their memory
    bool    IsPlainNote(const CNotePackage* package, int32_t j) const;
    int32_t FirstPlainNote(const CNotePackage* package) const;  // event index, -1 none
    void    AllocateTables(int32_t measures);
    void    StorePackage(CNotePackage* package, bool makeLaneCopy);
    void    RebuildLaneCopy(int32_t measure, int32_t lane);
    bool    TakeNoteIndex(CNotePackage& package, int32_t j);
    void    ChooseLanePermutation(bool keyMusic, LoadRules rules, uint32_t word);
    void    DrawRandomPermutation(std::array<uint16_t, NOTE_LANES>& permutation, bool sevenLanes,
                                  int swaps) const;

    // Steps of the dance loader.
    bool    AssignDrumPads(CNotePackage& package);
    void    StripMoveUpEvents(CNotePackage& package) const;
    void    DrawBubbleNotes();
    bool    KeepMoveUpMeasures();
    void    DrawItemNotes();
    void    DrawPetNotes();
    void    DrawReverseNotes();
    void    DrawMarks();
    int32_t MarkCandidate(int32_t slot, int pass) const;  // pass 3: the bonus
    bool    PickMarkSlot(int pass, int32_t& slot) const;
    void    ApplyMark(int32_t slot, int pass, int32_t number);
    int32_t MeasureLengthTicks(int32_t measure) const;
    void    ShufflePerMeasureDance(LoadRules rules);
    void    MoveMeasureLanes(int32_t measure, const std::array<uint16_t, NOTE_LANES>& permutation);
    void    BuildAllLaneCopies();

    SNoteRoomInputs m_room;
    int32_t         m_level                = 0;
    int32_t         m_songId               = 0;
    uint32_t        m_laneOption           = 0;
    int32_t         m_randomSeed           = 0;
    uint8_t         m_lastLaneChannel      = 5;
    const uint8_t*  m_chartContainerHeader = nullptr;
    const uint8_t*  m_bankContainerHeader  = nullptr;
    IKeySoundSink*  m_keySoundSink         = nullptr;
    CMtRandom*      m_mtRandom             = nullptr;

    std::string  m_chartPath;
    SChartHeader m_header;
    int32_t      m_measures       = 0;
    int32_t      m_endTick        = 0;
    int32_t      m_highestChannel = 0;
    int32_t      m_nextNoteIndex  = 0;

    CNotePool                  m_pool;
    std::vector<CNotePackage*> m_packages;    // (measures + 1) x 34
    std::vector<CNotePackage*> m_laneCopies;  // (measures + 1) x 7

    std::array<uint32_t, NOTE_LANES>      m_firstLaneSound{};
    std::array<uint16_t, NOTE_LANES>      m_lanePermutation{};
    std::array<uint8_t, NOTE_LANES>       m_heldLanes{};
    std::vector<NoteRecord>               m_noteRecords;
    std::vector<SNoteTime>                m_noteTimes;
    std::array<std::vector<int32_t>, 3>   m_markSlots;
    std::vector<uint16_t>                 m_reverseNotes;
    int32_t                               m_reverseCount = 0;
    std::unordered_map<int32_t, STickRow> m_tickTable;
    CKeySoundBank                         m_keySoundBank;
};
