// The replay's set-up: the song record, the scene built from the file, the recorder fed with
// the file's steps and events, the lead-in, the camera sets and the couples. With the tables
// it reads: cameras by scene and player count, the pair rounds and the mascot nicknames.

#include "state/replay/StateReplay.h"
#include "state/replay/StateReplay_local.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "avatar/MotionLib.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// Scene sets of the newer stages, then of the older ones: [0] up to 3 players, [1] 4 to 6.
struct SceneCameras {
    // Compared for equality with the scene id the replay header carries.
    int32_t scene;
    int32_t sets[2];
};
constexpr SceneCameras NEWER_STAGE_CAMERAS[] = {
    {257, {72, 73}}, {256, {70, 71}}, {31, {62, 63}}, {32, {64, 65}}, {33, {64, 65}},
    {34, {68, 69}},  {30, {60, 61}},  {29, {58, 59}}, {28, {56, 57}}, {27, {54, 55}},
    {26, {52, 53}},  {25, {50, 51}},  {24, {48, 49}}, {23, {46, 47}}, {22, {44, 45}},
    {21, {42, 43}},  {20, {40, 41}},  {19, {38, 39}},
};
// Two scenes may share sets: 12 and 13 both load 26 or 27.
constexpr SceneCameras OLDER_STAGE_CAMERAS[] = {
    {2, {10, 11}},  {4, {12, 13}},  {5, {14, 15}},  {6, {16, 17}},  {7, {18, 19}},
    {8, {20, 21}},  {9, {22, 23}},  {10, {24, 25}}, {12, {26, 27}}, {13, {26, 27}},
    {14, {28, 29}}, {15, {30, 31}}, {16, {32, 33}}, {17, {34, 35}}, {18, {36, 37}},
};

// Ends every camera plan, whichever branch chose the sets before it.
constexpr int32_t CAMERA_SET_ALWAYS = 9;
constexpr uint32_t REPLAY_PET_FIRST_GROUP = 2;  // a pet show's pet opens with its third group

// Our four mascots, as their nicknames are written (UTF-8 here, compared as GBK).
constexpr const char* MASCOT_NAMES[] = {"小舞精灵", "节拍熊", "音符兔", "星光猫"};

// Indexed by seat. Partners sit half a table apart, as in ReplayPairSeats: with six players the
// round 0 pair, seats 0 and 3, gets 270 and 90.
constexpr float PAIR_ROTATIONS_SIX[]  = {270, 305, 330, 90, 30, 55};
constexpr float PAIR_ROTATIONS_FOUR[] = {270, 305, 90, 30};

// Modes 1 and 7 are danced pair by pair. The camera plan, the round count and the set-up all ask
// here, so a further mode of this kind needs adding in this one place.
bool RoundTeamMode(uint8_t teamMode) {
    return teamMode == 1 || teamMode == 7;
}

}  // namespace

// --- tables -----------------------------------------------------------------------------------

ReplayCameraPlan ReplayCameraSets(uint8_t teamMode, bool firstTag, uint8_t layout, uint32_t players,
                                  int32_t scene) {
    ReplayCameraPlan plan;
    plan.startMain = true;
    if (RoundTeamMode(teamMode)) {
        if (firstTag)
            plan.sets.push_back(3);
        // Without the first tag a round game gets set 9 alone, and its main cameras are not
        // started by the set-up.
        plan.startMain = firstTag;
    } else if (teamMode == 2) {
        if (firstTag)
            plan.sets.push_back(players > 4 ? 4 : 5);
        plan.startMain = firstTag;
    } else if (layout != 0 && layout != 3) {
        plan.sets.push_back(0);
    } else if (players > 6) {
        plan.sets.push_back(0);
    } else {
        // Picks the column of both tables: 3 players read column 0, 4 read column 1. Scene 7 with
        // 5 players gives set 19, then 9.
        const size_t size = players <= 3 ? 0 : 1;
        for (const SceneCameras& row : NEWER_STAGE_CAMERAS) {
            if (row.scene == scene)
                plan.sets.push_back(row.sets[size]);
        }
        bool older = false;
        for (const SceneCameras& row : OLDER_STAGE_CAMERAS) {
            if (row.scene == scene) {
                plan.sets.push_back(row.sets[size]);
                older = true;
            }
        }
        // Only a hit in the older table suppresses this general set. One player gets 6, two or
        // three get 1, four to six get 0. A newer stage has it after its own set: scene 31 with 4
        // players gives 63, 0, 9.
        if (!older)
            plan.sets.push_back(size == 0 ? (players == 1 ? 6 : 1) : 0);
    }
    plan.sets.push_back(CAMERA_SET_ALWAYS);
    return plan;
}

// Any count other than six reads the four-seat table. The seat is checked against the table's
// length before indexing, and a seat beyond it yields no value.
std::optional<float> ReplayPairRotation(uint32_t players, uint32_t seat) {
    if (players == 6)
        return seat < 6 ? std::optional<float>(PAIR_ROTATIONS_SIX[seat]) : std::nullopt;
    // The four-entry table ends at seat 3: seats 4 and 5 get no rotation.
    return seat < 4 ? std::optional<float>(PAIR_ROTATIONS_FOUR[seat]) : std::nullopt;
}

// Partners are half the seats apart: six players pair 0-3, 1-4 and 2-5, any other count 0-2 and
// 1-3. The round limits match ReplayRoundCount, so a round past the last has no pair.
std::optional<std::array<uint8_t, 2>> ReplayPairSeats(uint32_t players, uint32_t round) {
    if (players == 6)
        return round < 3
                   ? std::optional<std::array<uint8_t, 2>>({uint8_t(round), uint8_t(round + 3)})
                   : std::nullopt;
    return round < 2 ? std::optional<std::array<uint8_t, 2>>({uint8_t(round), uint8_t(round + 2)})
                     : std::nullopt;
}

uint32_t ReplayRoundCount(uint8_t teamMode, uint32_t players) {
    if (RoundTeamMode(teamMode))
        return players == 6 ? 3 : 2;
    return teamMode == 3 ? 5 : 1;
}

// The result is in the unit of the beat length: beats of 500 and a first group of 8 give 4000.
uint32_t ReplayStartDelay(uint32_t beatLength, uint32_t firstGroupBeats) {
    return beatLength * firstGroupBeats;
}

// 255 marks a file without a recorded pattern; the draw's parity then picks 0 or 1, so a draw of 7
// gives 1. Any other recorded value is kept as it is.
uint8_t ReplayWinkPattern(uint8_t recorded, uint32_t draw) {
    return recorded == 255 ? uint8_t(draw % 2) : recorded;
}

// The whole nickname must match, byte for byte, after the table's entry is turned into GBK.
bool ReplayIsMascotName(const std::string& nickname) {
    return std::any_of(std::begin(MASCOT_NAMES), std::end(MASCOT_NAMES),
                       [&](const char* name) { return nickname == Gbk(name); });
}

// --- the set-up -------------------------------------------------------------------------------

void CStateReplay::RunSetup() {
    const ReplayHeader& header   = m_file->header;
    const uint8_t*      info     = header.data();
    const uint8_t       teamMode = ReplayTeamMode(header);
    const bool          keyMusic = ReplayPlayKind(header) == REPLAY_KEY_MUSIC_KIND;
    const int32_t       songId   = int32_t(ReplayGetU32(info, REPLAY_INFO_SONG));

    m_song = nullptr;
    // A supplied finder replaces the song lists entirely: when it finds nothing, the set-up fails
    // at once without waiting.
    if (m_findSong) {
        m_song = m_findSong(songId, keyMusic);
    } else if (g_pSongListMgr != nullptr) {
        const SongModeLists& lists =
            g_pSongListMgr->GetMode(keyMusic ? SongMode::Nuvo : SongMode::Normal);
        m_song = FindSongById(songId, lists.available);
        if (m_song == nullptr) {
            // A song taken off the available list can still be replayed.
            m_song = FindSongById(songId, lists.withdrawn);
        }
    }
    if (m_song == nullptr && !m_findSong && g_pSongListMgr != nullptr &&
        g_pSongListMgr->GetVersion() < 0 && Now() - m_songWaitStart < REPLAY_SONG_WAIT_MS) {
        // The hall asks for the server's song lists as it opens, and a replay started from
        // there can come before them: the set-up waits for them a while.
        m_awaitingSongs = true;
        // Nothing has been built or recorded yet, so the set-up can start again from the top.
        return;
    }
    m_awaitingSongs = false;
    if (m_song == nullptr) {
        MRV_LOG_ERROR("the replay's song %d is in no song list", songId);
        Fail(Gbk("这个录像的歌曲不在歌曲列表中，录像无法播放。"));
        return;
    }

    // Built before the recorder is touched; the lead-in, cameras and notes further down all ask
    // this scene.
    m_scene = m_makeScene(*this);
    if (!m_scene || !m_scene->Build(*m_file, m_song)) {
        Fail(Gbk("这个录像的舞台无法建立，录像无法播放。"));
        return;
    }

    // The recorder plays the file's game: its header, players, steps and events.
    CReplayRecorder& r = *m_recorder;
    r.Reset();
    r.SetGameInfo(info, REPLAY_GAME_INFO_BYTES);
    for (int32_t round = 0; round < int32_t(REPLAY_ROUNDS); ++round) {
        r.SetRoundMusic(round,
                        int32_t(ReplayGetU32(info, REPLAY_AT_ROUND_MUSIC + 4 * size_t(round))));
    }
    // Kept beyond the loop because the hearts are reset with the same couples.
    std::array<uint8_t, REPLAY_SEATS> couples{};
    for (size_t i = 0; i < REPLAY_SEATS; ++i) {
        couples[i] = info[REPLAY_AT_COUPLES + i];
        r.SetCoupleSeat(int32_t(i), couples[i]);
    }
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_scene = int32_t(ReplayGetU32(info, REPLAY_INFO_SCENE));
    }
    m_mascot         = false;
    // Counts occupied seats only, while each player keeps the seat number from the file even when
    // there are gaps.
    uint32_t players = 0;
    for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
        const CPlayerInfo* const player = m_file->players[seat].get();
        if (player == nullptr) {
            continue;
        }
        ++players;
        // The length is bounded by the array, since a nickname that fills it has no terminating
        // zero.
        const std::string nickname(player->nickname,
                                   strnlen(player->nickname, sizeof player->nickname));
        if (ReplayIsMascotName(nickname)) {
            m_mascot = true;
        }
        r.AddPlayer(*player, seat, nullptr);
        // Three floats of four bytes per seat, so seat 2 starts 24 bytes in.
        const size_t at = REPLAY_AT_POSITIONS + size_t(seat) * 12;
        r.SetSeatPosition(seat, ReplayGetFloat(info, at), ReplayGetFloat(info, at + 4),
                          ReplayGetFloat(info, at + 8));
    }
    if (m_mascot && g_pMotionLib != nullptr && m_file->players[0] != nullptr) {
        // The mascot on seat 0 walks and poses with the antenna doll's motions.
        const CPlayerInfo& host = *m_file->players[0];
        g_pMotionLib->LoadDollMotions(
            std::string(host.nickname, strnlen(host.nickname, sizeof host.nickname)));
    }
    r.StartRecording();
    for (const auto& list : m_file->steps) {
        for (const ReplayStep& step : list) {
            r.RecordStep(step);
        }
    }
    for (const ReplayEvent& e : m_file->events) {
        // The kind decides which of the event's fields carry its data, and so which recorder call
        // takes it.
        switch (e.kind) {
            case 5:
            case 13: {
                // Our own play state keeps an action's category and index in p1 and p2.
                const bool inValues = e.kind == 13 && e.b2 == 0 && e.b3 == 0 && (e.p1 | e.p2) != 0;
                // Kind 5 always passes b2 and b3. Kind 13 takes p1 and p2 instead when both bytes
                // are zero and either value is not, limited to a byte: 3 and 300 become 3 and 255.
                r.RecordSeatEvent(e.time, e.seat, e.kind,
                                  inValues ? uint8_t(std::clamp(e.p1, 0, 255)) : e.b2,
                                  inValues ? uint8_t(std::clamp(e.p2, 0, 255)) : e.b3);
                break;
            }
            case 8:
            case 9:
                r.RecordSeatValueEvent(e.time, e.seat, e.kind, e.b1, e.p1, e.p2, e.p3);
                break;
            case 22:
            case 23:
                r.RecordMotionEvent(e.time, e.seat, e.kind, e.b1, e.b2, e.p4, 0, 0, 0);
                break;
            case 24:
                r.RecordGroupEvent(e.time, e.seat, 24, e.p4, e.p1, e.p2);
                break;
            default:
                r.RecordEvent(e.time, e.seat, e.kind, e.p1, e.p2, e.p3, e.p4);
                break;
        }
    }
    r.SetHeaderTimeBase(ReplayGetU32(info, REPLAY_AT_TIME_BASE));
    r.SetTag(m_tag == 1 ? "REPLAY000001" : "");
    r.SetFromFile(true);

    // Needs the built scene, which supplies the beats of the first group.
    m_startDelay =
        ReplayStartDelay(ReplayGetU32(info, REPLAY_INFO_BEAT_LENGTH), m_scene->FirstGroupBeats());
    m_cameraPlan = ReplayCameraSets(teamMode, m_tag == 1, info[REPLAY_INFO_LAYOUT], players,
                                    int32_t(ReplayGetU32(info, REPLAY_INFO_SCENE)));
    // The sets are loaded before the main cameras start.
    for (const int32_t set : m_cameraPlan.sets) {
        m_scene->LoadCameraSet(set);
    }
    if (m_cameraPlan.startMain) {
        m_scene->StartMainCameras();
    }
    // Only mode 2 has couples to count, two players each; other modes pass 0.
    m_hearts.Reset(couples, teamMode == 2 ? players / 2 : 0);
    m_seatLeft.fill(false);
    m_trailsOn = true;
    // Cleared before TakePair, so that the first pair is not wiped again.
    m_activePair.fill(REPLAY_NO_SEAT);
    if (RoundTeamMode(teamMode)) {
        TakePair(0);
    }
    // A missing chart is no reason to fail: the replay goes on without notes.
    if (keyMusic && !m_scene->BuildNotes(*m_song)) {
        MRV_LOG_WARNING(
            "the replay's key-music chart of song %d cannot be shown; the dance "
            "plays without it",
            songId);
    }

    ShowNameTags();
    // The view is constructed with this link, so the link has to exist first.
    m_link = std::make_unique<CReplayStageLink>(*this, *m_scene);
    m_view =
        std::make_unique<CPlayReplayView>(*m_recorder, *m_link, teamMode, ReplayEventTable::Whole);
    // Round games step from each round's intro on; newer couples' and five-round files once
    // their delayed start has come.
    m_view->HoldSteps(RoundTeamMode(teamMode) || (m_tag != 1 && (teamMode == 2 || teamMode == 3)));
    m_songDelayed  = false;
    m_stepsDelayed = false;
    m_petGroup     = REPLAY_PET_FIRST_GROUP;
    m_petDanceOver = false;
    m_petBlink     = false;
    m_phase = REPLAY_PHASE_READY;
}
