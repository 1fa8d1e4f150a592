// The match play states' life: construction from the room, the picture folders, the start and
// the exit, and the pure rules the construction follows.

#include "state/gameplaymatch/StateGameplayMatch.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "2DControl/CtlSprite.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "avatar/WingFlyEffect.h"
#include "dialog/notice/CallPopupMgr.h"
#include "gamedata/GameConfig.h"
#include "gamedata/social/FriendNameList.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "note/NoteBoard.h"
#include "note/NoteSoundOutput.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/MtRandom.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "state/IState.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"
#include "system/CameraMgr.h"
#include "system/UIPicMgr.h"
#include "world/EffectEmitter.h"
#include "world/StageScene.h"

using namespace gameplaymatch;

uint32_t MatchLoadingPicture(uint32_t draw) {
    return ((draw >> 17) % 16) + 2;
}

uint8_t MatchKeyMode(uint8_t keyMode, uint8_t noteDirection) {
    if (keyMode == 2 || keyMode == 3 || keyMode == 4) {
        return keyMode;
    }
    return noteDirection <= 2 ? 0 : keyMode;
}

std::vector<std::string> MatchPlayFolders(const MatchPlayRoom& room, bool stage,
                                          int32_t previousState) {
    std::vector<std::string> folders;
    if (stage) {
        folders.emplace_back("gameplay\\PlayMatchStage\\");
    } else if (room.teamMode == ITEM_BATTLE) {
        folders.emplace_back("gameplay\\PlayItem\\");
    } else if (room.showTime == 1) {
        folders.emplace_back("gameplay\\PlayShowTime\\");
    } else {
        folders.emplace_back("gameplay\\PlayNormal\\");
    }
    folders.insert(folders.end(), {"gameplay\\ChatSysMgr\\", "PlayingExp\\"});
    if (previousState != STATE_ROOM_ID) {
        folders.emplace_back("arrow\\");
    }
    folders.emplace_back(stage ? "MatchStatisStage\\" : "MatchStatis\\");
    folders.emplace_back("VevivCallDlg\\");
    return folders;
}

// The lobby's and the room's dialog pictures: the match gives them up while it plays and takes
// them back as it leaves.
constexpr const char* MATCH_RELEASED_FOLDERS[] = {
    "lobbydlg\\",    "maildlg\\",       "itemdlg\\",    "Item2D_Pack\\", "Item2D_PackUse\\",
    "RefineDlg\\",   "TreasureHouse\\", "RightsGame\\", "RainbowDlg\\"};

MatchPlayRoom MatchPlayRoomOfRecord() {
    MatchPlayRoom room;
    if (g_pRoomData == nullptr) {
        return room;
    }
    CRoomData&    record    = *g_pRoomData;
    const uint8_t direction = g_pGameConfig != nullptr ? g_pGameConfig->GetNoteDirection() : 0;
    // The record's own key mode is reset too: the charts and keys read it while the match runs.
    record.m_playStyle = MatchKeyMode(record.m_playStyle, direction);
    room.teamMode      = record.m_teamMode;
    room.teamKind      = static_cast<uint8_t>(record.m_teamBalance);
    room.showTime      = record.m_teamMode4;
    room.keyMode       = record.m_playStyle;
    room.inputDevice   = record.m_keyboard;
    room.difficulty    = record.m_difficulty;
    room.speedIndex    = record.m_noteSpeedIndex;
    room.ownSeat       = record.m_ownSeat;
    room.playerCount   = static_cast<uint32_t>(std::max(record.GetPlayerCount(), 0));
    room.scene         = record.m_sceneId;
    room.masterSeat    = record.m_masterSeat;
    room.songId        = static_cast<uint32_t>(record.m_song);
    room.roomName      = record.m_roomName;
    for (size_t r = 0; r < room.stageTargets.size() && r < record.m_stageRounds.size(); ++r) {
        room.stageTargets[r] = int32_t(std::min<uint32_t>(record.m_stageRounds[r], INT32_MAX));
    }
    return room;
}

CStateGameplayMatch::CStateGameplayMatch() : CStateGameplayMatch(MatchPlayRoomOfRecord(), false) {
    UseEngine();
}

CStateGameplayMatch::CStateGameplayMatch(const MatchPlayRoom& room, bool stage)
    : m_stage(stage), m_room(room) {
    Construct();
}

CStateGameplayMatch::~CStateGameplayMatch() {
    ReleaseSetup();
}

void CStateGameplayMatch::Construct() {
    // The stored four-key layout, whatever the last screen left bound.
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->ApplyKeyMap();
    }
    StartKeyPressCount();
    // The match's rules are the dance play's normal and ShowTime books; the team mode only
    // chooses the life tuning, which the song data sets.
    PlayRoom rules;
    rules.gameKind   = 0;
    rules.showTime   = m_stage ? 0 : m_room.showTime;
    rules.difficulty = m_room.difficulty;
    rules.ownSeat    = m_room.ownSeat;
    rules.teamLayout = m_room.teamKind <= 3 ? m_room.teamKind : 0;
    PlayServices svc;
    svc.now  = [this] { return Now(); };
    svc.send = [this](CMsg& msg, int32_t flag) { Send(msg, flag); };
    svc.playSound = [](int32_t index) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(index, 0, 0);
        }
    };
    svc.playWarning = [this] { PlayVoice("SE\\VOICE_0012.wav"); };  // the life runs low
    // The milestones of every slot show over the dancers' heads; the stage match shows none.
    if (!m_stage) {
        svc.milestone = [this](uint8_t slot, uint8_t milestone) { OnEmote(slot, milestone); };
    }
    // GAME OVER stops the round's chart where it stands.
    svc.stopNotes = [this] {
        if (m_svc.stopChart) {
            m_svc.stopChart(m_curRound);
        }
    };
    m_session = std::make_unique<CPlaySession>(std::move(svc), rules, PlayPlayer{}, PlayHooks{});
    m_session->rules.playerCount = m_room.playerCount;
    m_session->rules.spectator   = m_room.ownSeat >= PLAY_SEATS;
    m_session->streaksBySeat     = m_room.teamMode == 1;
    m_session->rules.countOnlyAlive = m_stage;
    m_teamKind                   = m_room.teamKind <= 3 ? m_room.teamKind : 0;
    m_loadingPicture             = MatchLoadingPicture(GetMtRandom().Next());
}

void CStateGameplayMatch::PlayVoice(const char* path) {
    if (m_svc.playVoice) {
        m_svc.playVoice(path);
        return;
    }
    if (g_pSoundMgr == nullptr) {
        return;
    }
    if (!m_voice) {
        m_voice = std::make_unique<CMusicTrack>();
    }
    m_voice->Play(path, 0, false, true);
}

void CStateGameplayMatch::SetServices(MatchServices services) {
    m_svc = std::move(services);
}

uint32_t CStateGameplayMatch::Now() const {
    if (m_svc.now) {
        return m_svc.now();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

uint32_t CStateGameplayMatch::ServerNow() const {
    if (m_svc.serverNow) {
        return m_svc.serverNow();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNormalTimer() != nullptr
               ? g_pInstanceMgr->GetNormalTimer()->GetTime()
               : Now();
}

void CStateGameplayMatch::Send(CMsg& msg, int32_t flag) {
    if (msg.IsBad()) {
        return;
    }
    if (m_svc.send) {
        m_svc.send(msg, flag);
    } else if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    }
}

void CStateGameplayMatch::SendEmpty(uint16_t id, int32_t flag) {
    CMsg msg(id);
    Send(msg, flag);
}

void CStateGameplayMatch::Label(const char* name, const std::string& text) const {
    if (m_svc.setLabel) {
        m_svc.setLabel(name, text);
    }
}

void CStateGameplayMatch::LoadPics() {
    const int32_t previous = IState::States() != nullptr ? IState::States()->GetPreviousId() : -1;
    AddLoadingPicture("Loading_" + std::to_string(m_loadingPicture) + ".png");
    DrawLoadingPicture(0, 1, 4);
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    // A folder the installation lacks costs its pictures, not the match.
    for (const std::string& folder : MatchPlayFolders(m_room, m_stage, previous)) {
        try {
            g_pUIPicMgr->LoadPics(folder, 0);
            m_folders.push_back(folder);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the match pictures %s are missing: %s", folder.c_str(), e.what());
        }
    }
    for (const char* folder : MATCH_RELEASED_FOLDERS) {
        try {
            g_pUIPicMgr->UnloadPics(folder);
        } catch (const CMrvException&) {
            // not loaded here: nothing to give up
        }
    }
}

void CStateGameplayMatch::LoadBackFolder(const char* folder) {
    try {
        g_pUIPicMgr->LoadPics(folder, 0);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the pictures %s are missing: %s", folder, e.what());
    }
}

void CStateGameplayMatch::Initialize() {
    RaiseScreen();
    CEffectEmitter::SetTextureFilter(0, 2);  // the stage's effects drawn anisotropic
    m_playStartMs        = Now();
    m_session->playStart = m_playStartMs;
}

void CStateGameplayMatch::Exit() {
    if (m_svc.stopSong) {
        m_svc.stopSong();
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopLoopSE();  // the closing tune
    }
    DropScreen();
    ResetItemEffects();
    ResetShowEffect();
    // The match's camera sets go with it: the room would play them on.
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
        g_pCameraMgr->ClearCameraLists();
    }
    ReleaseSetup();
    // The dancers have gone: the show dances they drew go from the motion library with them.
    if (g_pMotionLib != nullptr) {
        g_pMotionLib->ClearDanceMotions();
    }
    if (g_pUIPicMgr != nullptr) {
        // The call pop-up goes before its pictures; the room takes the arrows on.
        if (IState::States() != nullptr) {
            IState::States()->SetPopup(CCallPopupMgr::POPUP_SLOT, nullptr);
        }
        for (const std::string& folder : m_folders) {
            if (folder != "arrow\\" || m_nextState != STATE_ROOM_ID) {
                g_pUIPicMgr->UnloadPics(folder);
            }
        }
        LoadBackFolder("expressions\\");
        for (const char* folder : MATCH_RELEASED_FOLDERS) {
            LoadBackFolder(folder);
        }
    }
    m_folders.clear();
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_seatPlayers.fill(nullptr);
        g_pRoomData->m_seatStates.fill(0);
        g_pRoomData->m_ownSeat = 255;
    }
    SendEmpty(MSG_PLAY_LEFT, 1);
}

bool CStateGameplayMatch::IsBusy() const {
    return IState::IsBusy() || m_phase == MATCH_PHASE_LOADING;
}
