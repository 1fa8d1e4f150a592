// The match on the engine: each round's song found in the song lists, its chart on a note board
// of its own, its dance from the dance pack, its music held paused until the chart's music mark;
// the boards step and draw for the round being played.

#include <array>
#include <cstring>

#include "2DControl/CtlSprite.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/InstanceMgr.h"
#include "note/NoteBoard.h"
#include "note/NoteSoundOutput.h"
#include "platform/Delegate.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/MtRandom.h"
#include "script/JudgeScript.h"
#include "sound/SoundMgr.h"
#include "state/ReplayView.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "world/StageScene.h"

using namespace gameplaymatch;

namespace {

// Used both ways: stepChart compares the note's phase with it to report a finished chart, and
// stopChart sets it to end a chart before its last note.
constexpr uint16_t MATCH_CHART_FINISHED = 5;  // the engine's play phase once the chart has ended

}  // namespace

// Fills in only what the room, the options and the item table decide; the other fields keep their
// defaults until BuildBoard adds lineFlag. itemNotes is 0 outside the item battle.
SNoteRoomInputs MatchNoteInputs(const MatchPlayRoom& room, uint8_t noteDirection,
                                uint8_t notePadPos, uint8_t itemNotes) {
    SNoteRoomInputs inputs;
    inputs.keyMode       = room.keyMode;
    inputs.teamMode      = room.teamMode;
    inputs.showTime      = room.showTime;
    inputs.noteDirection = noteDirection;
    inputs.itemNoteCount = itemNotes;  // one item note a block, a column of the item table each
    // Where the screen put the note field: the option as the screen left it (the match's own
    // layouts force it to the left, the stage keeps the player's choice).
    inputs.padPosition = notePadPos;
    return inputs;
}

// Hands the match its engine as callbacks that the frame code reaches through m_svc. Most of them
// capture this, so they must not be called once the state is gone, and m_session must exist
// already because two hooks are put into it.
void CStateGameplayMatch::UseEngine() {
    MatchServices svc;
    svc.loadRound = [this](uint8_t round, const MatchRoundData& data) {
        return LoadEngineRound(round, data);
    };
    svc.startChart = [this](uint8_t round, int32_t combo) {
        if (CNoteBoard* const board = Board(round)) {
            CNewNote* const note = board->GetNote();
            note->StartPlay(0);
            // Set after StartPlay, so the chart begins with the combo handed in, which StartRound
            // takes from m_lastRoundValue, whatever StartPlay leaves there.
            note->SetCombo(combo);
        }
    };
    svc.stepChart = [this](uint8_t round, bool takeKeys) {
        CNoteBoard* const board = Board(round);
        if (board == nullptr) {
            // A round without a board reports no end, so StepPlay goes on with the round instead
            // of closing it.
            return false;
        }
        // The board steps even when keys are not taken, so a spectator's chart still runs to its
        // end. The phase is read after the step, which reports the end in the frame that reaches
        // it.
        board->Update(takeKeys ? 1 : 0);
        return board->GetNote()->GetPlayPhase() == MATCH_CHART_FINISHED;
    };
    svc.chartCombo = [this](uint8_t round) {
        const CNoteBoard* const board = Board(round);
        return board != nullptr ? board->GetNote()->GetCounters().combo : 0;
    };
    svc.stopChart = [this](uint8_t round) {
        CNoteBoard* const board = Board(round);
        if (board == nullptr) {
            return 0;
        }
        board->GetNote()->SetPlayPhase(MATCH_CHART_FINISHED);
        return board->GetNote()->GetCounters().combo;
    };
    svc.stopSong = [] {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->StopSong();
        }
    };
    // A stage's timed event strikes the round's note field as an item would.
    svc.timedEvent = [this](uint8_t round, uint8_t event, bool on) {
        if (CNoteBoard* const board = Board(round)) {
            if (on) {
                board->StartItemEffect(event);
            } else {
                board->StopItemEffect(event);
            }
        }
    };
    svc.setup     = [this] { SetupMatch(); };
    svc.loadMusic = [](const std::string& music) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->LoadSong(music);
        }
    };
    svc.songRemaining = [] { return g_pSoundMgr != nullptr ? g_pSoundMgr->GetSongRemaining() : 0; };
    // Replaces the whole set: callbacks placed in m_svc earlier, such as the banner's, are lost
    // and have to be set after this call.
    m_svc             = std::move(svc);
    m_session->hooks.resumeSong = [] {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->ResumeSong();
        }
    };
    m_session->hooks.loadCameras = [](const PlayCameraCalls& calls) { RunPlayCameraCalls(calls); };
}

// Null for a round out of range or without a board, so callers test the result. The board stays
// owned by m_boards, and the pointer dies when the round is loaded again.
CNoteBoard* CStateGameplayMatch::Board(uint8_t round) const {
    return round < MATCH_ROUNDS ? m_boards[round].get() : nullptr;
}

std::optional<MatchRoundSong> CStateGameplayMatch::LoadEngineRound(uint8_t               r,
                                                                   const MatchRoundData& data) {
    if (g_pSongListMgr == nullptr) {
        return std::nullopt;
    }
    const SongModeLists& lists = g_pSongListMgr->GetMode(SongMode::Normal);
    const bool           keys  = m_room.inputDevice == 1;
    PlaySongLookup       lookup;
    lookup.list                  = keys ? &lists.availableKeyboard : &lists.availableMat;
    // The list is searched by the last four digits: 31234 looks up song 1234. The board and the
    // error log keep the full number.
    lookup.id                    = int32_t(data.songId % 10000);
    lookup.inputKind             = keys ? 1 : 0;
    const SongRecord* const song = FindPlaySong(lookup);
    if (song == nullptr) {
        return std::nullopt;  // the caller names the song in the loading error
    }
    MatchRoundSong out;
    out.name = song->GetTitle();
    out.bpm  = song->GetBpm();
    for (int d = 0; d < 3; ++d) {
        out.levels[size_t(d)]  = song->GetLevel(d);
        out.notes[size_t(d)]   = int32_t(song->GetNoteCount(d));
        out.seconds[size_t(d)] = int32_t(song->GetLength(d));
    }
    const std::string name = song->GetMusicName();
    // Cuts the last four characters as an extension without looking at them: "song1.mp3" gives
    // "song1". A name of four characters or fewer stays whole.
    const std::string base = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
    out.music              = "music\\" + base + ".ogg";
    try {
        // Block A is the dance mat's, B the keyboard's; another device loads no chart.
        if (m_room.inputDevice <= 1) {
            const uint8_t* const settings = keys ? data.settingsB.data() : data.settingsA.data();
            // When BuildBoard throws, the assignment never happens and the slot keeps what it held
            // before.
            m_boards[r] =
                BuildBoard("Music\\" + base + ".ogg", data.songId, data.difficulty, settings,
                           m_room.teamMode == ITEM_BATTLE ? data.itemColumns : 0);
            CNewNote* const note = m_boards[r]->GetNote();
            // The round's item table stands at the round's position; a hit item note asks it.
            if (m_room.teamMode == ITEM_BATTLE && !m_stage) {
                note->SetMatchItemTable(r, data.items.data(), data.itemColumns,
                                        int32_t(data.items.size()));
                note->m_onItemNote.Add(
                    NewDelegateFn<int32_t>([this](int32_t column) { OnItemNote(column); }));
            }
            out.chartSeconds     = note->GetSongTime();
            out.measures         = note->GetMeasureCount();
            // OnJudgement gets a pointer to a byte copy of the grade and may change it; writing
            // the copy back lets the change reach the note's own record.
            note->m_onJudgement.Add(NewDelegateFn<SGradeRecord*>([this](SGradeRecord* record) {
                uint8_t grade = static_cast<uint8_t>(record->grade);
                OnJudgement(&grade);
                record->grade = grade;
            }));
            note->m_onStartMarker.Add(
                NewDelegateFn<int32_t, CNewNote*>([this](int32_t, CNewNote*) { OnSongStart(); }));
        }
        // The dance is loaded for every input device, even when no chart was. Load and BindMotions
        // each read from the current pack, so each pack must be set just before its call.
        auto sequence = std::make_unique<CDanceSequence>();
        SetCurrentPack("Datas\\Dance.bin");
        const std::string dance = song->GetDanceName();
        sequence->Load(dance.c_str());
        SetCurrentPack("Datas\\Motion.bin");
        sequence->BindMotions();
        ResetCurrentPack();
        m_sequences[r] = std::move(sequence);
        out.sequence   = m_sequences[r].get();
    } catch (const CMrvException& e) {
        // The throw may have come while a dance pack was current, so it is reset here too, or
        // later file reads would look in the wrong pack.
        ResetCurrentPack();
        MRV_LOG_ERROR("round %u's song %u: %s", unsigned(r), unsigned(data.songId), e.what());
        return std::nullopt;
    }
    return out;
}

// Builds a board with its chart loaded but not started. An unreadable chart throws instead of
// giving null, so LoadEngineRound uses the result untested.
std::unique_ptr<CNoteBoard> CStateGameplayMatch::BuildBoard(const std::string& chart,
                                                            uint32_t songId, uint8_t difficulty,
                                                            const uint8_t* settings,
                                                            uint8_t        itemNotes) {
    const uint8_t direction = g_pGameConfig != nullptr ? g_pGameConfig->GetNoteDirection() : 0;
    const uint8_t pad       = g_pGameConfig != nullptr ? g_pGameConfig->GetNotePadPos() : 0;
    SNoteRoomInputs inputs  = MatchNoteInputs(m_room, direction, pad, itemNotes);
    inputs.lineFlag = g_pGameConfig != nullptr && g_pGameConfig->m_downwardLine != 0 ? 1 : 0;
    SNoteSkinInputs skin;
    skin.keyMode       = m_room.keyMode;
    skin.teamMode      = m_room.teamMode;
    skin.channelKind   = m_stage ? 6 : 5;
    skin.noteDirection = direction;
    auto            board = MakePlayBoard(inputs, skin, GetMtRandom().Next(), m_noteSound);
    CNewNote* const note  = board->GetNote();
    note->ResetPlayState();
    note->SetSpeed(m_room.speedIndex);
    note->SetLevel(difficulty);
    note->SetSongId(int32_t(songId));
    if (!note->LoadNote(chart.c_str(), settings)) {
        ThrowError(__FILE__, __LINE__, "CStateGameplayMatch::LoadRound", "cannot read the chart %s",
                   chart.c_str());
    }
    // Reset a second time, so nothing LoadNote left in the play state reaches the round's start.
    note->ResetPlayState();
    return board;
}

void CStateGameplayMatch::Render3D() {
    if (m_stageScene) {
        m_stageScene->Render();
    }
    if (m_phase == MATCH_PHASE_SONGS || m_phase == MATCH_PHASE_LOADING) {
        return;
    }
    if (CRenderSysD3D* const render = g_pRenderSys) {
        // Behind the results the recording's dancers have the stage, and their trails.
        std::array<CDancer*, PLAY_SEATS> shown{};
        for (uint32_t i = 0; i < PLAY_SEATS; ++i) {
            // While the recording is shown, i is a seat of the replay; otherwise it is a slot of
            // the session, and slots from dancerCount on stay null.
            shown[i] = m_playbackShown && m_playbackStage ? m_playbackStage->ReplayDancer(uint8_t(i))
                       : i < m_session->dancerCount       ? m_session->slots[i].get()
                                                          : nullptr;
        }
        for (CDancer* const dancer : shown) {
            if (dancer != nullptr && dancer->hidden == 0) {
                dancer->RenderHandTrails(render);
            }
        }
    }
    // Only the current round's board is drawn, though the other rounds' boards are already loaded.
    if (CNoteBoard* const board = Board(m_curRound)) {
        board->Render(1);
    }
    RenderGameOver();
}

// The GAME OVER picture the rules stand on, centred on the screen.
void CStateGameplayMatch::RenderGameOver() {
    const CPlayRules& rules = m_session->rules;
    if (rules.gameOverState != 2 || m_gameOverAnim.empty() || g_pTextureMgr == nullptr) {
        return;
    }
    // Frames past the end hold the last picture: with 8 pictures, frame 12 shows index 7. The
    // empty test above keeps size less one from wrapping.
    const uint32_t picture =
        m_gameOverAnim[std::min<size_t>(rules.gameOverFrame, m_gameOverAnim.size() - 1)];
    if (picture == 0 || !m_gameOverQuad) {
        return;
    }
    // 400 and 300 are the middle of an 800 by 600 screen: a picture 300 wide and 200 high is drawn
    // from x 250, y 200.
    const float x = 400.0f - float(g_pTextureMgr->GetImageWidth(picture)) / 2.0f;
    const float y = 300.0f - float(g_pTextureMgr->GetImageHeight(picture)) / 2.0f;
    m_gameOverQuad->DrawQuad(x, y, picture, nullptr, 0xFFFFFFFF);
}
