#include "ReplayRecorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "gamedata/player/PlayerInfo.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"
#include "system/SceneTime.h"

namespace {

constexpr char kFirstTag[] = "REPLAY000001";

bool SeatKept(int32_t seat) { return (seat >= 0 && seat <= 5) || (seat >= 224 && seat <= 255) || seat == -1; }
bool PlaySeat(int32_t seat) { return seat >= 0 && seat < static_cast<int32_t>(REPLAY_SEATS); }

// Kinds that a time at or before the time base never makes due: poses, ranks, actions and the
// camera and interface kinds that belong to the song's start, which playback sets up itself.
bool NeverDueAtBase(int32_t kind) {
    return kind == 5 || kind == 6 || kind == 13 || (kind >= 18 && kind <= 21);
}

bool KeyKind(int32_t kind) { return kind == 25 || kind == 26; }
bool MusicTimedKind(int32_t kind) {
    return kind == 28 || kind == 30 || kind == 31 || kind == 32 || kind == 34;
}

ReplayEvent MakeEvent(uint32_t time, int32_t seat, int32_t kind) {
    ReplayEvent e;
    e.seat  = static_cast<uint8_t>(seat);
    e.kind  = kind;
    e.time  = time;
    e.state = 1;
    return e;
}

}  // namespace

CReplayRecorder::CReplayRecorder() : m_pet(std::make_unique<CAvatarInfo>()) {}

CReplayRecorder::~CReplayRecorder() = default;

uint32_t CReplayRecorder::Now() const {
    if (m_clock) {
        return m_clock();
    }
    return SceneNowMs();
}

void CReplayRecorder::Reset() {
    m_header.fill(0);
    for (size_t round = 0; round < REPLAY_ROUNDS; ++round) {
        ReplayPutU32(m_header.data(), REPLAY_AT_ROUND_MUSIC + 4 * round, 0xFFFFFFFFu);
    }
    m_couples.fill(REPLAY_NO_SEAT);
    std::fill_n(m_header.begin() + REPLAY_AT_COUPLES, REPLAY_SEATS, REPLAY_NO_SEAT);
    m_fromFile = false;
}

void CReplayRecorder::SetGameInfo(const uint8_t* block, size_t size) {
    std::memcpy(m_header.data(), block, std::min(size, REPLAY_GAME_INFO_BYTES));
    std::memcpy(m_header.data() + 4, "ZUDI", 5);
    ++m_currentRound;
}

void CReplayRecorder::SetRoundMusic(int32_t round, int32_t musicId) {
    if (round < 0 || round >= static_cast<int32_t>(REPLAY_ROUNDS)) {
        MRV_LOG_WARNING("round %d is not 0..4; its music is not kept", round);
        return;
    }
    ReplayPutU32(m_header.data(), REPLAY_AT_ROUND_MUSIC + 4 * static_cast<size_t>(round),
                 static_cast<uint32_t>(musicId));
    ++m_roundCount;
}

void CReplayRecorder::SetSeatPosition(int32_t seat, float x, float y, float z) {
    if (!PlaySeat(seat)) {
        MRV_LOG_WARNING("seat %d is not 0..5; its position is not kept", seat);
        return;
    }
    const size_t at = REPLAY_AT_POSITIONS + 12 * static_cast<size_t>(seat);
    ReplayPutFloat(m_header.data(), at, x);
    ReplayPutFloat(m_header.data(), at + 4, y);
    ReplayPutFloat(m_header.data(), at + 8, z);
}

void CReplayRecorder::SetCoupleSeat(int32_t index, uint8_t seat) {
    if (index < 0 || index >= static_cast<int32_t>(REPLAY_SEATS)) {
        MRV_LOG_WARNING("couple seat %d is not 0..5; not kept", index);
        return;
    }
    m_couples[static_cast<size_t>(index)]               = seat;
    m_header[REPLAY_AT_COUPLES + static_cast<size_t>(index)] = seat;
}

void CReplayRecorder::SetHeartPattern(int32_t couple, uint8_t pattern) {
    if (couple < 0 || couple >= static_cast<int32_t>(REPLAY_SEATS)) {
        MRV_LOG_WARNING("heart pattern %d is not 0..5; not kept", couple);
        return;
    }
    m_header[REPLAY_AT_HEARTS + static_cast<size_t>(couple)] = pattern;
}

void CReplayRecorder::SetTimeBase(uint32_t time) {
    if (GetTimeBase() == 0 && time != 0) {
        ReplayPutU32(m_header.data(), REPLAY_AT_TIME_BASE, time);
    }
}

void CReplayRecorder::SetHeaderTimeBase(uint32_t time) {
    ReplayPutU32(m_header.data(), REPLAY_AT_TIME_BASE, time);
}

uint32_t CReplayRecorder::GetTimeBase() const {
    return ReplayGetU32(m_header.data(), REPLAY_AT_TIME_BASE);
}

uint32_t CReplayRecorder::GetEventCount() const {
    return ReplayGetU32(m_header.data(), REPLAY_AT_EVENT_COUNT);
}

void CReplayRecorder::AddPlayer(const CPlayerInfo& record, int32_t seat, const CAvatarInfo* pet) {
    if (!PlaySeat(seat)) {
        MRV_LOG_WARNING("a player for seat %d, not 0..5; not kept", seat);
        return;
    }
    const auto index = static_cast<size_t>(seat);
    const bool held  = m_players[index] != nullptr;
    m_players[index] = std::make_unique<CPlayerInfo>(record);
    if (!held) {
        ReplayPutU32(m_header.data(), REPLAY_AT_JOIN_ORDER + 4 * static_cast<size_t>(m_joinCount),
                     static_cast<uint32_t>(seat));
        ++m_joinCount;
    }
    m_seatPlay[index] = 1;
    m_present[index]  = 1;
    if (pet != nullptr) {
        m_pet->kind  = pet->kind;
        m_pet->stage = pet->stage;
    }
}

const CPlayerInfo* CReplayRecorder::GetPlayer(int32_t seat) const {
    return PlaySeat(seat) ? m_players[static_cast<size_t>(seat)].get() : nullptr;
}

int32_t CReplayRecorder::GetSeatPlayState(int32_t seat) const {
    return PlaySeat(seat) ? m_seatPlay[static_cast<size_t>(seat)] : 0;
}

const std::vector<ReplayStep>& CReplayRecorder::GetSteps(int32_t round, int32_t seat) const {
    static const std::vector<ReplayStep> none;
    if (round < 0 || round >= static_cast<int32_t>(REPLAY_ROUNDS) || !PlaySeat(seat)) {
        return none;
    }
    return m_steps[static_cast<size_t>(round) * REPLAY_SEATS + static_cast<size_t>(seat)];
}

void CReplayRecorder::RecordStep(const ReplayStep& step) {
    if (m_state != REPLAY_RECORDING) {
        return;
    }
    if (step.seat >= REPLAY_SEATS || step.round >= REPLAY_ROUNDS) {
        MRV_LOG_WARNING("a step of seat %u, round %u names no list; dropped", step.seat, step.round);
        return;
    }
    auto& list = m_steps[step.round * REPLAY_SEATS + step.seat];
    if (static_cast<int32_t>(list.size()) > m_longestSteps) {
        m_longestSteps = static_cast<int32_t>(GetSteps(m_currentRound, step.seat).size());
    }
    if (list.size() >= REPLAY_STEP_LIMIT) {
        LogFullOnce();
        return;
    }
    list.push_back(step);
}

void CReplayRecorder::LogFullOnce() {
    if (!m_fullLogged) {
        m_fullLogged = true;
        MRV_LOG_WARNING("the replay holds %zu steps of a seat or %zu events; the rest is not kept",
                        REPLAY_STEP_LIMIT, REPLAY_EVENT_LIMIT);
    }
}

void CReplayRecorder::Append(const ReplayEvent& event) {
    if (m_events.size() >= REPLAY_EVENT_LIMIT) {
        LogFullOnce();
        return;
    }
    m_events.push_back(event);
    ReplayPutU32(m_header.data(), REPLAY_AT_EVENT_COUNT, static_cast<uint32_t>(m_events.size()));
}

void CReplayRecorder::RecordEvent(uint32_t time, int32_t seat, int32_t kind, int32_t p1,
                                  int32_t p2, int32_t p3, int32_t p4) {
    if (m_state != REPLAY_RECORDING || !SeatKept(seat)) {
        return;
    }
    ReplayEvent e = MakeEvent(time, seat, kind);
    e.p1          = p1;
    e.p2          = p2;
    e.p3          = p3;
    e.p4          = p4;
    Append(e);
    if (kind == REPLAY_EVENT_END) {
        m_state = REPLAY_ENDED;
    }
}

void CReplayRecorder::RecordKeyEvent(uint32_t time, int32_t /*seat*/, int32_t kind, uint8_t b1) {
    if (m_state != REPLAY_RECORDING) {
        return;
    }
    ReplayEvent e = MakeEvent(time, 0, kind);
    e.b1          = b1;
    Append(e);
}

void CReplayRecorder::RecordSeatEvent(uint32_t time, int32_t seat, int32_t kind, uint8_t b2,
                                      uint8_t b3) {
    if (seat < 0 || seat > 6) {
        return;
    }
    ReplayEvent e = MakeEvent(time, seat, kind);
    e.b1          = 255;
    e.b2          = b2;
    e.b3          = b3;
    e.p4          = -1;
    Append(e);
}

void CReplayRecorder::RecordSeatValueEvent(uint32_t time, int32_t seat, int32_t kind, uint8_t b1,
                                           int32_t p1, int32_t p2, int32_t p3) {
    if (!PlaySeat(seat)) {
        return;
    }
    ReplayEvent e = MakeEvent(time, seat, kind);
    e.b1          = b1;
    e.b2          = 255;
    e.p1          = p1;
    e.p2          = p2;
    e.p3          = p3;
    e.p4          = -1;
    Append(e);
}

void CReplayRecorder::RecordMotionEvent(uint32_t time, int32_t seat, int32_t kind, uint8_t b1,
                                        uint8_t b2, int32_t p4, int32_t p1, int32_t p2,
                                        int32_t p3) {
    if (m_state != REPLAY_RECORDING || !SeatKept(seat)) {
        return;
    }
    ReplayEvent e = MakeEvent(time, seat, kind);
    e.p1          = p1;
    e.p2          = p2;
    e.p3          = p3;
    if (kind == REPLAY_EVENT_POWER) {
        e.b1 = b1;
        e.b2 = b2;
        e.p4 = p4;
    }
    Append(e);
}

void CReplayRecorder::RecordGroupEvent(uint32_t time, int32_t seat, int32_t kind, int32_t p4,
                                       int32_t p1, int32_t p2) {
    if (m_state != REPLAY_RECORDING || !SeatKept(seat)) {
        return;
    }
    ReplayEvent e = MakeEvent(time, seat, kind);
    if (kind == REPLAY_EVENT_GROUP) {
        e.p4 = p4;
        e.p1 = p1;
        e.p2 = p2;
    }
    Append(e);
}

void CReplayRecorder::RecordBeat(uint32_t time, int32_t seat, int32_t kind, ReplayEvent fields) {
    if (m_state != REPLAY_RECORDING || !SeatKept(seat)) {
        return;
    }
    fields.seat  = static_cast<uint8_t>(seat);
    fields.kind  = kind;
    fields.time  = time;
    fields.state = 1;
    Append(fields);
}

void CReplayRecorder::RecordBeatEvent28(uint32_t time, int32_t seat, uint8_t b1, uint8_t b2) {
    RecordBeat(time, seat, 28, {.b1 = b1, .b2 = b2});
}
void CReplayRecorder::RecordBeatEvent29(uint32_t time, int32_t seat, int32_t p4, int32_t p5,
                                        uint8_t b1, uint8_t b2, int32_t p6, int32_t p1,
                                        uint8_t b3) {
    RecordBeat(time, seat, 29,
               {.p1 = p1, .p4 = p4, .b1 = b1, .b2 = b2, .b3 = b3, .p5 = p5, .p6 = p6});
}
void CReplayRecorder::RecordBeatEvent30(uint32_t time, int32_t seat, int32_t p4, uint8_t b1,
                                        uint8_t b2, uint8_t b3) {
    RecordBeat(time, seat, 30, {.p4 = p4, .b1 = b1, .b2 = b2, .b3 = b3});
}
void CReplayRecorder::RecordBeatEvent31(uint32_t time, int32_t seat, uint8_t b1, uint8_t b2,
                                        uint8_t b3, int32_t p1) {
    RecordBeat(time, seat, 31, {.p1 = p1, .b1 = b1, .b2 = b2, .b3 = b3});
}
void CReplayRecorder::RecordBeatEvent32(uint32_t time, int32_t seat, uint8_t b1, uint8_t b2) {
    RecordBeat(time, seat, 32, {.b1 = b1, .b2 = b2});
}
void CReplayRecorder::RecordBeatEvent33(uint32_t time, int32_t seat, int32_t p4, int32_t p5,
                                        uint8_t b1, uint8_t b2, int32_t p6, int32_t p1) {
    RecordBeat(time, seat, 33, {.p1 = p1, .p4 = p4, .b1 = b1, .b2 = b2, .p5 = p5, .p6 = p6});
}
void CReplayRecorder::RecordBeatEvent34(uint32_t time, int32_t seat, int32_t p4, uint8_t b1,
                                        uint8_t b2, uint8_t b3) {
    RecordBeat(time, seat, 34, {.p4 = p4, .b1 = b1, .b2 = b2, .b3 = b3});
}
void CReplayRecorder::RecordBeatEvent35(uint32_t time, int32_t seat) { RecordBeat(time, seat, 35, {}); }
void CReplayRecorder::RecordBeatEvent36(uint32_t time, int32_t seat) { RecordBeat(time, seat, 36, {}); }

std::string CReplayRecorder::Encode(const std::vector<std::vector<ReplayKXMoveBytes>>* snapshots,
                                    const std::vector<ReplayKXMoveBytes>* records) const {
    ReplayHeader header = m_header;
    std::copy(m_couples.begin(), m_couples.end(), header.begin() + REPLAY_AT_COUPLES);
    ReplayFileView view;
    view.header     = &header;
    view.roundCount = static_cast<uint32_t>(m_roundCount);
    view.steps      = &m_steps;
    view.snapshots  = snapshots;
    view.records    = records;
    view.events     = &m_events;
    view.petKind    = static_cast<uint32_t>(m_pet->kind);
    view.petByte    = m_pet->stage;
    for (size_t seat = 0; seat < REPLAY_SEATS; ++seat) {
        view.players[seat] = m_players[seat].get();
    }
    // Readers choose the layout by the date in the file's name: the writer follows the same.
    return EncodeReplayFile(view, REPLAY_WRITE_TAG, ReplayFileDate(ReplayFileName(header)));
}

std::filesystem::path CReplayRecorder::Save(
    const std::filesystem::path&                       folder,
    const std::vector<std::vector<ReplayKXMoveBytes>>* snapshots,
    const std::vector<ReplayKXMoveBytes>*              records) {
    std::copy(m_couples.begin(), m_couples.end(), m_header.begin() + REPLAY_AT_COUPLES);
    const std::filesystem::path path = folder / ReplayFileName(m_header);
    std::error_code             ec;
    std::filesystem::create_directories(folder, ec);
    std::string error;
    if (!WriteFileAtomic(path, Encode(snapshots, records), &error)) {
        MRV_LOG_WARNING("the replay %s is not saved: %s", path.string().c_str(), error.c_str());
        // The log may lie on the same full disk.
        std::fprintf(stderr, "marivo: the replay is not saved: %s\n", error.c_str());
        return {};
    }
    return path;
}

void CReplayRecorder::StartPlayback() {
    m_state     = REPLAY_PLAYING;
    m_playStart = Now();
}

void CReplayRecorder::RewindPlayback(bool keepStart) {
    if (!keepStart) {
        m_playStart = Now();
    }
    for (ReplayEvent& e : m_events) {
        e.state = 1;
    }
    m_seatPlay.fill(1);
    m_present.fill(0);
    m_currentRound = 0;
}

void CReplayRecorder::FireDueEvents() {
    if (m_state != REPLAY_PLAYING) {
        return;
    }
    const uint32_t base     = GetTimeBase();
    const uint8_t  teamMode = ReplayTeamMode(m_header);
    const bool     rawTimes = m_fromFile && (m_tag == kFirstTag || (teamMode != 0 && teamMode != 4 &&
                                                                   teamMode != 6 && teamMode != 9));
    const uint32_t elapsed  = Now() - m_playStart;
    for (ReplayEvent& e : m_events) {
        if (e.state != 1) {
            continue;
        }
        bool due = false;
        if (rawTimes) {
            due = elapsed >= e.time;
        } else if (e.time > base) {
            due = elapsed >= e.time - base;
        } else {
            due = !NeverDueAtBase(e.kind);
        }
        if (due) {
            e.state = 2;
        }
    }
}

void CReplayRecorder::FireDueEventsKX(uint32_t mark, uint32_t musicTime) {
    const uint32_t base    = GetTimeBase();
    const uint32_t now     = Now();
    for (ReplayEvent& e : m_events) {
        if (e.state != 1) {
            continue;
        }
        bool due = false;
        if (KeyKind(e.kind)) {
            due = now - mark >= e.time;
        } else if (m_state != REPLAY_PLAYING) {
            continue;
        } else if (MusicTimedKind(e.kind)) {
            due = musicTime >= e.time;
        } else if (e.time > base) {
            due = now - m_playStart >= e.time - base;
        } else {
            due = e.kind != 13 && now - mark >= e.time;
        }
        if (due) {
            e.state = 2;
        }
    }
}

void CReplayRecorder::TakeBookkeeping(const ReplayEvent& e) {
    const bool seat = PlaySeat(e.seat);
    switch (e.kind) {
        case REPLAY_EVENT_LEAVE:
            if (seat) {
                m_seatPlay[e.seat] = 2;
            }
            break;
        case REPLAY_EVENT_PLACE:
            if (seat) {
                m_seatPlay[e.seat] = 3;
            }
            break;
        case REPLAY_EVENT_FINISH:
            if (seat) {
                m_seatPlay[e.seat] = 4;
            }
            break;
        case REPLAY_EVENT_ROUND:
            ++m_currentRound;
            break;
        default:
            break;
    }
}

bool CReplayRecorder::PopDueEvent(ReplayEvent* out) {
    if (m_state != REPLAY_PLAYING) {
        return false;
    }
    for (ReplayEvent& e : m_events) {
        if (e.state == 2) {
            e.state = 3;
            *out    = e;
            TakeBookkeeping(e);
            return true;
        }
    }
    return false;
}

bool CReplayRecorder::PopDueEventKX(ReplayEvent* out) {
    if (m_events.empty()) {
        return false;
    }
    if (m_state == REPLAY_PLAYING) {
        return PopDueEvent(out);
    }
    for (ReplayEvent& e : m_events) {
        if (e.state == 2 && KeyKind(e.kind)) {
            e.state = 3;
            *out    = e;
            return true;
        }
    }
    return false;
}

void CReplayRecorder::ConsumeSeatEvents(uint8_t seat) {
    if (m_state != REPLAY_PLAYING) {
        return;
    }
    for (ReplayEvent& e : m_events) {
        if (e.state == 3 && e.seat == seat) {
            e.state = 4;
        }
    }
}
