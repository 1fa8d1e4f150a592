// The play state's side of the play screen: the screen is made with the state, built on the state
// loading thread, given the keys on the main thread and told each frame what it shows from the
// session; the 3D effects over the note field and the dancers' trails are drawn from here too.
// The one rule: the rules keep the services they were built with, so the screen's services are
// reached through m_screenServices, which the screen fills; the hooks it fills are the session's
// own.

#include "state/gameplay/StateGameplay.h"

#include <algorithm>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlWindow.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "note/NewNote.h"
#include "note/NoteBoard.h"
#include "platform/Delegate.h"
#include "state/gameplay/StateGameplay_Effects.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "system/RenderSysD3D.h"

namespace {

// The local player's record, when the room holds one.
CPlayerInfo* OwnRecord(uint8_t ownSeat) {
    return g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(ownSeat) : nullptr;
}

}  // namespace

void CStateGameplay::BuildScreen() {
    PlayScreenSetup setup;
    setup.gameKind     = m_sel.gameKind;
    setup.keyMode      = m_sel.keyMode;
    setup.showTime     = m_sel.showTime;
    setup.subKind      = m_room.bytes.subKind;
    setup.channelMode  = m_room.bytes.channelMode;
    setup.familyBattle = m_room.familyBattle;
    setup.partnerGame  = m_room.partnerGame;
    setup.roomGameKind = m_room.bytes.gameKind;
    setup.inputMode    = m_room.listSelector == 1 ? 1 : 0;
    setup.plainRoom    = PlainRoom();
    setup.spectator    = m_room.ownSeat >= PLAY_SEATS;
    setup.ownSeat      = m_room.ownSeat;
    setup.noteDirection = m_room.bytes.noteDirection;
    setup.festiveKind   = m_room.festiveKind;
    if (g_pGameConfig != nullptr) {
        setup.notePadPos = g_pGameConfig->GetNotePadPos();
    }
    if (const SongRecord* const song = FindPlaySong(ChoosePlaySong(m_sel, m_room))) {
        setup.songName  = song->GetTitle();
        // A move-up song has one level, whatever the room's difficulty.
        setup.songLevel =
            song->GetLevel(m_sel.keyMode == 3 ? 0 : static_cast<int>(m_room.difficulty));
        setup.songBpm   = song->GetBpm();
        setup.songSeconds = song->GetSeconds(m_room.difficulty);
    }
    if (m_room.ownSeat < PLAY_SEATS) {
        setup.localName = m_room.names[m_room.ownSeat];
    }
    setup.seatNames   = m_room.names;
    setup.rings       = m_room.rings;
    setup.spectators  = m_room.spectators;
    setup.monsterLife = m_room.monsterLife;
    if (g_pMonsterHuntMgr != nullptr) {
        setup.ballCount = g_pMonsterHuntMgr->GetBallCount();
        setup.ballKind  = g_pMonsterHuntMgr->GetSelectedBall();
    }
    if (const CPlayerInfo* const own = OwnRecord(m_room.ownSeat)) {
        setup.battleItemChoice = own->defenceItemKind;  // 1 pills, 2 dodge, 3 reflect
    }

    PlayScreenLinks links;
    links.noteSpeed = [this](bool faster) {
        if (m_board) {
            m_board->GetNote()->StepSpeed(faster);
        }
    };
    links.laneSet1 = [this] {
        if (m_board) {
            m_board->SelectLaneSet1();
        }
    };
    links.startNoteBlink = [this] {
        if (m_board) {
            m_board->StartNoteBlink();
        }
    };
    LinkScreen(setup, links);
    PlayEffectsSetup effects;
    effects.keyMode       = setup.keyMode;
    effects.roomKeyMode   = m_room.bytes.keyMode;
    effects.noteDirection = setup.noteDirection;
    effects.notePadPos    = setup.notePadPos;
    m_screenEffects       = std::make_unique<CPlayScreenEffects>(effects);
    // The lean board's Shift keys reach it through the key bindings already (pressShift stays
    // empty, or each press would count twice).
    m_screen = std::make_unique<CPlayScreen>(*m_session, std::move(setup), std::move(links));
    m_screen->Bind(m_screenServices, m_session->hooks);
    m_screen->BindModes(m_session->modeHooks);
    // The drum panel comes and goes with the power's two bands.
    m_session->modeHooks.drumSpace = [this, panel = m_session->modeHooks.drumSpace](bool on) {
        if (panel) {
            panel(on);
        }
        if (m_screenEffects) {
            m_screenEffects->OnDrumPower(on);
        }
    };
    m_session->modeHooks.strikeEffect = [this] {
        if (m_screenEffects) {
            m_screenEffects->OnMonsterStrike();
        }
    };
    m_session->hooks.healCount = [this](int32_t count) {
        if (CPlayerInfo* const own = OwnRecord(m_room.ownSeat)) {
            own->healCount = count;
        }
        if (m_screen) {
            m_screen->healCount = count;
        }
    };
    if (const CPlayerInfo* const own = OwnRecord(m_room.ownSeat)) {
        m_screen->healCount = own->healCount;
    }
    // Show time starts over the groups ahead of the current one, by their lengths in ms.
    m_screen->groupLength = [this](uint32_t group) -> uint32_t {
        const CDanceSequence* const sequence = m_session->sequence;
        if (sequence == nullptr || group >= sequence->GetGroupCount()) {
            return 0;
        }
        return static_cast<uint32_t>(float(sequence->GetGroupBeatCount(group)) *
                                     m_session->beatLength);
    };
}

void CStateGameplay::Load2DInterface() {
    if (m_screen) {
        m_screen->Load2DInterface();
    }
}

// The note engine's display events the screen shows.
void CStateGameplay::WireScreenToNotes() {
    if (!m_board) {
        return;
    }
    CNewNote* const note = m_board->GetNote();
    note->m_onEventWindow.Add(NewDelegateFn<uint8_t*>([this](uint8_t* active) {
        const bool start               = active != nullptr && *active != 0;
        m_session->rules.specialPeriod = start;
        if (m_screen) {
            m_screen->OnFriendPeriod(start);
        }
        if (m_screenEffects) {
            m_screenEffects->OnFriendPeriod(start);
        }
    }));
    if (m_room.bytes.subKind == 4) {
        BindLeanEffects(*note, m_screenEffects);
    }
}

// What the screen shows of the session, once a frame.
void CStateGameplay::StepScreen() {
    if (!m_screen) {
        return;
    }
    CPlaySession& s = *m_session;
    CPlayScreen&  screen = *m_screen;
    screen.inputEnabled = !s.rules.resultOpen && s.phase != PLAY_PHASE_LOADING &&
                          s.phase != PLAY_PHASE_LEAVING && m_loverInput;
    screen.huntCamera = m_room.bytes.subKind == 2 && s.phase >= PLAY_PHASE_CHART;
    // The highest gauge level the local dancer has reached, kept while a show time runs.
    if (m_sel.showTime == 1 && !s.rules.showTimeActive) {
        uint8_t level = 255;
        if (const CDancer* const dancer = s.rules.dancer) {
            for (int32_t l = 2; l >= 0; --l) {
                if (dancer->GetCounter(l) > 0 && dancer->gauge >= dancer->GetCounter(l)) {
                    level = static_cast<uint8_t>(l);
                    break;
                }
            }
        }
        screen.showTimeLevel = level;
    }
    screen.Step(Now());
    // Once the chart is over no drum power shows, whatever its groups said.
    if (s.rules.room.keyMode == 4 && m_board && m_board->GetNote()->GetPlayPhase() == 5 &&
        s.modeHooks.drumSpace) {
        s.modeHooks.drumSpace(false);
    }
    if (m_screenEffects) {
        CPlayScreenEffects::Frame frame;
        frame.phase          = s.phase;
        frame.spectator      = s.rules.spectator;
        frame.showTimeActive = s.rules.showTimeActive;
        frame.resultOpen     = s.rules.resultOpen;
        m_screenEffects->Step(frame);
    }
}

// The play screen takes the keys through its shortcut box; the lanes reach the note board
// through the key bindings whatever has the focus.
void CStateGameplay::FocusScreen() {
    if (!m_screen) {
        return;
    }
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(m_screen->Control("ShortCutWin"))) {
        SetEditFocus(*edit);
    }
}

// The screen goes before the overlay roots that hold its seat panels and name tags are emptied;
// its destructor unbinds its listeners from the controls still standing.
void CStateGameplay::DropScreen() {
    UnbindChat();
    PlayHooks& hooks = m_session->hooks;
    hooks.showOwnScore     = nullptr;
    hooks.showEnergy       = nullptr;
    hooks.teamScore        = nullptr;
    hooks.refreshRankPanel = nullptr;
    hooks.drawRankPanel    = nullptr;
    hooks.healCount        = nullptr;
    PlayModeHooks& modes   = m_session->modeHooks;
    modes.itemTimers       = nullptr;
    modes.itemPeriodScore  = nullptr;
    modes.seatItemIcon     = nullptr;
    modes.itemTargetView   = nullptr;
    modes.defenceButton    = nullptr;
    modes.drumSpace        = nullptr;
    modes.showTimeEnd      = nullptr;
    modes.angelLamp        = nullptr;
    modes.ballLabel        = nullptr;
    modes.catchKey         = nullptr;
    m_screenServices       = PlayServices{};
    m_screenEffects.reset();
    m_screen.reset();
    if (UI() != nullptr) {
        UI()->ClearSubLayers();
    }
}

// The ribbons of the dancers on stage (the replay's once it runs), then, on a clear depth, the
// UI layer under the note field; the rounds draw their own.
void CStateGameplay::DrawOverStage() {
    CRenderSysD3D* const render = g_pRenderSys;
    const uint8_t        kind   = m_sel.gameKind;
    const bool normal = kind == 0 || kind == 2 || kind == 5 || kind == 6 || kind == 8 ||
                        kind == 9 || kind == 11;
    if (PlayRoundKind(kind)) {
        DrawRoundOverStage();
        return;
    }
    if (render == nullptr || !normal) {
        return;
    }
    // While the replay runs its dancers trail, by seat, in the slot dancers' place.
    const CPlaySession& s = *m_session;
    for (size_t i = 0; i < PLAY_SEATS; ++i) {
        CDancer* dancer = i < s.dancerCount ? s.slots[i].get() : nullptr;
        if (s.replayPlaying) {
            dancer = m_replayStage ? m_replayStage->ReplayDancer(uint8_t(i)) : nullptr;
        }
        if (dancer != nullptr && dancer->hidden == 0) {
            dancer->RenderHandTrails(render);
        }
    }
    render->Clear(DevClear::ZBuffer, 0, 1.0f, 0);
    if (UI() != nullptr) {
        UI()->RenderLayer2();
    }
}

