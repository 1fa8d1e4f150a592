// Reading a beat-battle replay: the header when the state is built (it chooses the screen, the
// stage and the seats), the whole file on the mode thread through the one replay reader, which
// refuses a file that fails a check. The file's events are recorded again in a fresh recorder
// through the builders the live game used, so the builders' own rules (the end of the game,
// the seats they take) apply to a file as they did to the game.

#include "state/replay_kx/StateReplay_KX.h"

#include <algorithm>
#include <cstring>

#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/DomTable.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/SongListMgr.h"
#include "net/InstanceMgr.h"
#include "note/KXMode.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "system/PackFile.h"
#include "world/StageScene.h"

namespace {

// Decodes a beat-battle replay in two passes. SourceOf reads just the header, from which
// KXReplayRoomOf fills the room; CreateModeRules later reads the whole file, keeps its players and
// events, and builds the recorder, the rules and the stage. A refusal in that second pass is only
// stored in m_readProblem; TakeReadFile then turns it into a failure, or else copies the players
// into m_room, so it has to run after CreateModeRules. The song lookup here gives null while there
// is no song list manager.
const KxRow* RkxFindSong(int32_t music) {
    return g_pSongListMgr != nullptr ? FindSongByKey(music, g_pSongListMgr->GetKx().available)
                                     : nullptr;
}

// The scenes whose camera sets the live state's table names (the two duet stages aside).
bool RkxSceneInTable(int32_t scene) {
    // Scene 11 and 35 to 255 fall outside. For scene 11 that has no effect in KXReplayCameraSets,
    // whose test for 3 to 28 catches it first.
    return (scene >= 3 && scene <= 10) || (scene >= 12 && scene <= 31) || scene == 34 ||
           scene == 256 || scene == 257;
}

}  // namespace

KXPlayRoom KXReplayRoomOf(const ReplayHeader& header) {
    const uint8_t* const h = header.data();
    KXPlayRoom           room;
    room.subMode    = h[REPLAY_INFO_TEAM_MODE];
    room.ownSeat    = h[REPLAY_INFO_OWN_SEAT];
    room.scene      = static_cast<int32_t>(ReplayGetU32(h, KX_REPLAY_AT_SCENE));
    // The minimum is taken while the count is still unsigned: a stored 0xFFFFFFFF becomes the seat
    // limit, where casting first would give -1 and slip under it.
    room.players    = static_cast<int32_t>(std::min<uint32_t>(
        ReplayGetU32(h, REPLAY_INFO_PLAYERS), static_cast<uint32_t>(KX_PLAYER_SEATS_N)));
    room.music      = static_cast<int32_t>(ReplayGetU32(h, KX_REPLAY_AT_SONG));
    room.seed       = ReplayGetU32(h, KX_REPLAY_AT_SEED);
    room.teamLayout = h[KX_REPLAY_AT_LAYOUT];
    std::copy_n(h + KX_REPLAY_AT_FAMILY, room.familySeats.size(), room.familySeats.begin());
    // A song that is not found is no error yet: name and tempo keep their defaults, and
    // CreateModeRules looks the song up again and can refuse the replay.
    if (const KxRow* const song = RkxFindSong(room.music)) {
        room.songName = std::string(song->GetText(8, 400));
        room.bpm      = song->GetBpm();
    }
    return room;
}

std::vector<KXCameraLoad> KXReplayCameraSets(int32_t scene, int32_t players, uint8_t subMode) {
    if (players > 6) {
        return {{0, false}};
    }
    const bool many = players >= 4;
    const bool pets = KXPetMode(subMode);
    if (scene == 32) {
        // The repeated set is an entry of its own, since the list is the load order. Scene 32 with
        // five players gives 65, 65, 69, from the plain file even in a pet mode.
        return many ? std::vector<KXCameraLoad>{{65, false}, {65, false}, {69, false}}
                    : std::vector<KXCameraLoad>{{64, false}, {64, false}, {68, false}};
    }
    if (scene == 33) {
        return many ? std::vector<KXCameraLoad>{{65, false}, {69, false}}
                    : std::vector<KXCameraLoad>{{64, false}, {68, false}};
    }
    const int32_t set = KXCameraSet(scene, players);
    bool          pet = false;
    // In a pet mode the scene and the player count choose the file. Scene 29 takes the pet file
    // with four players but not with two; scenes 31 and 34 are in the table yet match no branch
    // and keep the plain one; scene 40, outside the table, takes it with one player or with four
    // and more, not with two or three.
    if (pets) {
        if (scene >= 3 && scene <= 28) {
            pet = true;
        } else if (scene == 29 || scene == 30 || scene == 256 || scene == 257) {
            pet = many;
        } else if (!RkxSceneInTable(scene)) {
            pet = players == 1 || many;
        }
    }
    return {{set, pet}};
}

uint8_t KXReplayRulesMode(uint8_t subMode) {
    // Sub-mode 9 therefore gets the rule class of 0, while CreateModeRules still hands the
    // unmapped value to Init.
    return subMode <= 8 ? subMode : 0;
}

void KXRebuildReplayEvents(CReplayRecorder& recorder, const std::vector<ReplayEvent>& events,
                           int tag) {
    for (const ReplayEvent& e : events) {
        const bool beat = tag >= 6;  // tag 05 knew kinds 32 to 36 only as plain events
        switch (e.kind) {
            case 13:
                recorder.RecordSeatEvent(e.time, e.seat, 13, e.b2, e.b3);
                continue;
            case 25:
            case 26:
                recorder.RecordKeyEvent(e.time, e.seat, e.kind, e.b1);
                continue;
            case 27:
                // Dropped, so the recorder may hold fewer events than the list passed in; the two
                // must not be matched by index.
                continue;
            case 28:
                recorder.RecordBeatEvent28(e.time, e.seat, e.b1, e.b2);
                continue;
            case 29:
                recorder.RecordBeatEvent29(e.time, e.seat, e.p4, e.p5, e.b1, e.b2, e.p6, e.p1,
                                           e.b3);
                continue;
            case 30:
                recorder.RecordBeatEvent30(e.time, e.seat, e.p4, e.b1, e.b2, e.b3);
                continue;
            case 31:
                recorder.RecordBeatEvent31(e.time, e.seat, e.b1, e.b2, e.b3, e.p1);
                continue;
            default:
                break;
        }
        // A kind 33 event goes to its own builder from tag 6 on; under tag 5 the same event falls
        // through to RecordEvent with p1 to p4.
        if (beat && e.kind == 32) {
            recorder.RecordBeatEvent32(e.time, e.seat, e.b1, e.b2 != 0 ? 1 : 0);
        } else if (beat && e.kind == 33) {
            recorder.RecordBeatEvent33(e.time, e.seat, e.p4, e.p5, e.b1, e.b2, e.p6, e.p1);
        } else if (beat && e.kind == 34) {
            recorder.RecordBeatEvent34(e.time, e.seat, e.p4, e.b1, e.b2, e.b3);
        } else if (beat && e.kind == 35) {
            recorder.RecordBeatEvent35(e.time, e.seat);
        } else if (beat && e.kind == 36) {
            recorder.RecordBeatEvent36(e.time, e.seat);
        } else {
            recorder.RecordEvent(e.time, e.seat, e.kind, e.p1, e.p2, e.p3, e.p4);
        }
    }
}

CStateReplay_KX::Source CStateReplay_KX::SourceOf(std::optional<std::filesystem::path> path) {
    Source source;
    source.path = std::move(path);
    if (source.path) {
        source.header = ReadReplayHeader(*source.path, REPLAY_TAGS_BEAT_BATTLE);
    }
    return source;
}

// Each refusal sets m_readProblem and returns before any rules or stage exist. A CMrvException
// thrown while building goes to SetStateLoadError instead.
void CStateReplay_KX::CreateModeRules() {
    if (!m_headerRead || !m_path) {
        m_readProblem = Gbk("这个录像文件无法读取。");
        return;
    }
    ReplayReadResult read = ReadReplayFile(*m_path, REPLAY_TAGS_BEAT_BATTLE);
    if (!read.contents) {
        m_readProblem = Gbk("这个录像文件无法读取。");
        return;
    }
    ReplayContents& file = *read.contents;
    if (ReplayPlayKind(file.header) != REPLAY_PLAY_KIND_BEAT_BATTLE) {
        MRV_LOG_WARNING("beat-battle replay: play kind %u is not a beat-battle game",
                        static_cast<unsigned>(ReplayPlayKind(file.header)));
        m_readProblem = Gbk("这个录像不是劲舞对决的录像。");
        return;
    }
    const KxRow* const song = RkxFindSong(m_room.music);
    if (!KXSongRecordProblem(song).empty()) {
        MRV_LOG_WARNING("beat-battle replay: music %d %s", m_room.music,
                        KXSongRecordProblem(song).c_str());
        m_readProblem = Gbk("这个录像的歌曲不在歌曲列表中，录像无法播放。");
        return;
    }
    try {
        m_header     = file.header;
        m_roundCount = file.roundCount;
        m_events     = file.events;
        for (size_t seat = 0; seat < REPLAY_SEATS; ++seat) {
            // The players are moved out, not copied, so file.players must not be used after this
            // loop.
            m_players[seat] = std::move(file.players[seat]);
        }

        // The recorder hands the events back; nothing is recorded in it after the rebuild.
        m_recorder = std::make_unique<CReplayRecorder>();
        m_recorder->SetClock([this] { return Now(); });
        m_recorder->Reset();
        m_recorder->SetGameInfo(m_header.data(), REPLAY_GAME_INFO_BYTES);
        m_recorder->SetHeaderTimeBase(ReplayGetU32(m_header.data(), REPLAY_AT_TIME_BASE));
        m_recorder->StartRecording();
        KXRebuildReplayEvents(*m_recorder, m_events, read.tag);
        m_recorder->Hold();

        SKXModeInputs in = ModeInputs(song);
        // The rules get a sender that drops each message, so nothing they send through it during
        // playback leaves the client.
        in.send          = [](const CMsg&) {};
        m_rules          = CreateKXMode(KXReplayRulesMode(m_room.subMode), std::move(in));
        m_rules->SetReplayMode(true);
        const auto records = [](const std::vector<ReplayKXMoveBytes>& bytes) {
            std::vector<KXMoveRecord> out(bytes.size());
            for (size_t i = 0; i < bytes.size(); ++i) {
                // The file's bytes are taken as the in-memory layout of KXMoveRecord, so changing
                // that struct changes how saved replays are read. Copying also avoids any
                // alignment demand on the source bytes.
                std::memcpy(&out[i], bytes[i].data(), sizeof(KXMoveRecord));
            }
            return out;
        };
        std::vector<std::vector<KXMoveRecord>> snapshots;
        snapshots.reserve(file.snapshots.size());
        for (const auto& list : file.snapshots) {
            snapshots.push_back(records(list));
        }
        m_rules->SetRecordedMoves(std::move(snapshots), records(file.moveRecords));

        SetCurrentPack("Datas.bin");
        m_stage = std::make_unique<CStageScene>(m_room.scene);
        ResetCurrentPack();
        LoadMotions();
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PreloadEffects();
        }
        // Init comes last, so the replay mode, the recorded moves and the stage are in place when
        // it runs with the recorded seed.
        m_rules->Init(m_room.subMode, m_room.seed);
    } catch (const CMrvException& e) {
        // The stage's constructor may throw while Datas.bin is the current pack; without this the
        // pack would stay selected.
        ResetCurrentPack();
        SetStateLoadError(e.what());
    }
}

void CStateReplay_KX::TakeReadFile() {
    if (m_fileTaken) {
        return;
    }
    // Set before the problem is looked at, so a failed read is reported once and later calls do
    // nothing.
    m_fileTaken = true;
    if (!m_readProblem.empty()) {
        Fail(m_readProblem);
        return;
    }
    // Empty seats are written as well, with a blank name and team 0, so that nothing older remains
    // in m_room.
    for (size_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
        const CPlayerInfo* const player = m_players[seat].get();
        m_room.seated[seat]             = player != nullptr;
        m_room.names[seat] = player != nullptr ? std::string(TextOf(player->nickname)) : "";
        m_room.teams[seat] = player != nullptr ? player->teamByte : 0;
    }
}
