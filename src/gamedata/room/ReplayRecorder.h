#pragma once

// The replay recorder: every play state records its game into one while it plays and saves it
// as a replay file at the end; the replay states feed a file's contents into a fresh one and
// take the recorded events back at their times.
//
// The one rule: the header image is the file's header, and the recorder keeps its counters and
// tables in it; its event count always equals the event list's size, and playback walks the
// list itself, so a count from a file can never send it past the list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReplayFile.h"

class CAvatarInfo;
class CPlayerInfo;

enum ReplayRecorderState : int32_t {
    REPLAY_IDLE      = 0,
    REPLAY_RECORDING = 2,
    REPLAY_ENDED     = 3,
    REPLAY_PLAYING   = 4,
    REPLAY_HELD      = 7,  // a gift reveal runs: neither recording nor playing back
};

// Event kinds the play states record.
enum ReplayEventKind : int32_t {
    REPLAY_EVENT_LEAVE          = 1,
    REPLAY_EVENT_PLACE          = 2,
    REPLAY_EVENT_FINISH         = 3,
    REPLAY_EVENT_ROUND          = 4,
    REPLAY_EVENT_RANK           = 6,
    REPLAY_EVENT_END            = 7,
    REPLAY_EVENT_MOTION         = 13,  // a seat's motion of a category
    REPLAY_EVENT_POWER          = 22,
    REPLAY_EVENT_POWER_END      = 23,
    REPLAY_EVENT_GROUP          = 24,
    REPLAY_EVENT_MONSTER_HIT    = 37,  // the monster hit and still alive
    REPLAY_EVENT_MONSTER_STRIKE = 38,
    REPLAY_EVENT_MONSTER_DOWN   = 39,
};

// A song gives each seat a step per dance group and the game some thousands of events; a server
// echoing without end stops here, so a replay stays a few megabytes.
constexpr size_t REPLAY_STEP_LIMIT  = 5000;    // steps of one seat in one round
constexpr size_t REPLAY_EVENT_LIMIT = 100000;  // events of the whole game

class CReplayRecorder {
public:
    CReplayRecorder();
    ~CReplayRecorder();
    CReplayRecorder(const CReplayRecorder&)            = delete;
    CReplayRecorder& operator=(const CReplayRecorder&) = delete;

    // The local clock; the program's local time by default.
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }

    // --- set-up ----------------------------------------------------------------------------
    void Reset();  // header cleared, round music -1, couple seats 255, from-file flag off
    void SetGameInfo(const uint8_t* block, size_t size);  // "ZUDI" into bytes 4..8
    void SetRoundMusic(int32_t round, int32_t musicId);   // rounds 0..4
    void StartRecording() { m_state = REPLAY_RECORDING; }
    void Hold() { m_state = REPLAY_HELD; }
    void SetSeatPosition(int32_t seat, float x, float y, float z);
    void SetCoupleSeat(int32_t index, uint8_t seat);
    void SetHeartPattern(int32_t couple, uint8_t pattern);
    void SetTimeBase(uint32_t time);  // the first time that is not 0
    // A deep copy of the seat's player; a held seat's copy is replaced.
    void AddPlayer(const CPlayerInfo& record, int32_t seat, const CAvatarInfo* pet);

    // --- recording -------------------------------------------------------------------------
    void RecordStep(const ReplayStep& step);
    void RecordEvent(uint32_t time, int32_t seat, int32_t kind, int32_t p1 = 0, int32_t p2 = 0,
                     int32_t p3 = 0, int32_t p4 = 0);
    void RecordKeyEvent(uint32_t time, int32_t seat, int32_t kind, uint8_t b1);
    void RecordSeatEvent(uint32_t time, int32_t seat, int32_t kind, uint8_t b2, uint8_t b3);
    void RecordSeatValueEvent(uint32_t time, int32_t seat, int32_t kind, uint8_t b1, int32_t p1,
                              int32_t p2, int32_t p3);
    void RecordMotionEvent(uint32_t time, int32_t seat, int32_t kind, uint8_t b1, uint8_t b2,
                           int32_t p4, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0);
    void RecordGroupEvent(uint32_t time, int32_t seat, int32_t kind, int32_t p4, int32_t p1,
                          int32_t p2);
    void RecordBeatEvent28(uint32_t time, int32_t seat, uint8_t b1, uint8_t b2);
    void RecordBeatEvent29(uint32_t time, int32_t seat, int32_t p4, int32_t p5, uint8_t b1,
                           uint8_t b2, int32_t p6, int32_t p1, uint8_t b3);
    void RecordBeatEvent30(uint32_t time, int32_t seat, int32_t p4, uint8_t b1, uint8_t b2,
                           uint8_t b3);
    void RecordBeatEvent31(uint32_t time, int32_t seat, uint8_t b1, uint8_t b2, uint8_t b3,
                           int32_t p1);
    void RecordBeatEvent32(uint32_t time, int32_t seat, uint8_t b1, uint8_t b2);
    void RecordBeatEvent33(uint32_t time, int32_t seat, int32_t p4, int32_t p5, uint8_t b1,
                           uint8_t b2, int32_t p6, int32_t p1);
    void RecordBeatEvent34(uint32_t time, int32_t seat, int32_t p4, uint8_t b1, uint8_t b2,
                           uint8_t b3);
    void RecordBeatEvent35(uint32_t time, int32_t seat);
    void RecordBeatEvent36(uint32_t time, int32_t seat);

    // The file's contents (tag 13), and the file "YYMMDDhhmmss.rec" in `folder`, written
    // whole through a temporary file so an existing replay is never damaged by a failed or a
    // second save. Beat-battle games hand the rules' lists; others pass null. The path written,
    // or empty (logged) when the save failed.
    std::string           Encode(const std::vector<std::vector<ReplayKXMoveBytes>>* snapshots,
                                 const std::vector<ReplayKXMoveBytes>*              records) const;
    std::filesystem::path Save(
        const std::filesystem::path&                       folder,
        const std::vector<std::vector<ReplayKXMoveBytes>>* snapshots = nullptr,
        const std::vector<ReplayKXMoveBytes>*              records   = nullptr);

    // --- playback --------------------------------------------------------------------------
    void StartPlayback();
    void RewindPlayback(bool keepStart);
    void FireDueEvents();
    void FireDueEventsKX(uint32_t mark, uint32_t musicTime);
    bool PopDueEvent(ReplayEvent* out);
    bool PopDueEventKX(ReplayEvent* out);
    void ConsumeSeatEvents(uint8_t seat);
    void SetFromFile(bool fromFile) { m_fromFile = fromFile; }
    void SetTag(const std::string& tag) { m_tag = tag; }
    void SetHeaderTimeBase(uint32_t time);  // what the replay states set from the file

    // --- what the states and tests read ----------------------------------------------------
    int32_t                         GetState() const { return m_state; }
    bool                            IsRecording() const { return m_state == REPLAY_RECORDING; }
    const ReplayHeader&             GetHeader() const { return m_header; }
    uint32_t                        GetTimeBase() const;
    uint32_t                        GetEventCount() const;
    const std::vector<ReplayEvent>& GetEvents() const { return m_events; }
    const std::vector<ReplayStep>&  GetSteps(int32_t round, int32_t seat) const;
    const CPlayerInfo*              GetPlayer(int32_t seat) const;
    int32_t                         GetJoinCount() const { return m_joinCount; }
    int32_t                         GetRoundCount() const { return m_roundCount; }
    int32_t                         GetCurrentRound() const { return m_currentRound; }
    int32_t                         GetSeatPlayState(int32_t seat) const;
    int32_t                         GetLongestStepCount() const { return m_longestSteps; }

private:
    uint32_t Now() const;
    void     Append(const ReplayEvent& event);
    void     LogFullOnce();
    void     RecordBeat(uint32_t time, int32_t seat, int32_t kind, ReplayEvent fields);
    void     TakeBookkeeping(const ReplayEvent& event);

    std::array<std::vector<ReplayStep>, REPLAY_STEP_LISTS> m_steps;
    std::vector<ReplayEvent>                               m_events;
    ReplayHeader                                           m_header{};
    std::string                                            m_tag;
    int32_t                                                m_state        = REPLAY_IDLE;
    uint32_t                                               m_playStart    = 0;
    int32_t                                                m_longestSteps = 0;
    std::unique_ptr<CAvatarInfo>                           m_pet;
    std::array<std::unique_ptr<CPlayerInfo>, REPLAY_SEATS> m_players;
    std::array<int32_t, REPLAY_SEATS>                      m_seatPlay{};
    int32_t                                                m_joinCount = 0;
    std::array<int32_t, REPLAY_SEATS>                      m_present{};
    int32_t                                                m_currentRound = -1;
    int32_t                                                m_roundCount   = 0;
    bool                                                   m_fromFile     = false;
    bool                                                   m_fullLogged   = false;
    std::array<uint8_t, REPLAY_SEATS>                      m_couples{};
    std::function<uint32_t()>                              m_clock;
};
