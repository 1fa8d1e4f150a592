// Loading of the beat-battle play state: the picture folders on the main thread, then the mode
// thread, which builds the move pool, the rules and the stage while the main thread keeps drawing
// the loading picture. The thread touches only what it builds and the loader error; the main
// thread reads neither before PollModeLoading has seen the thread end, and then attaches the
// stage and loads the camera sets itself (the scene and the camera manager are the main
// thread's).

#include "state/gameplay_kx/StateGamePlay_KX.h"

#include <cmath>

#include "2DControl/CtlEdit.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameConfig.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/room/DomTable.h"
#include "gamedata/room/SongListMgr.h"
#include "net/InstanceMgr.h"
#include "note/KXDancePool.h"
#include "note/KXMode.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "script/JudgeScript.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "system/CameraMgr.h"
#include "system/KeyBindings.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"
#include "system/UIPicMgr.h"
#include "world/EffectEmitter.h"
#include "world/StageScene.h"

namespace {

constexpr const char* kKxChatFolder  = "GamePlay_KX\\ChatSysMgr\\";
constexpr const char* kKxGiftFolder  = "GamePlay_KX\\Hongbao\\";
constexpr const char* kKxExpressions = "PlayingExp\\";

const KxRow* FindKxSong(int32_t music) {
    return g_pSongListMgr != nullptr ? FindSongByKey(music, g_pSongListMgr->GetKx().available)
                                     : nullptr;
}

}  // namespace

std::string KXSongRecordProblem(const KxRow* song) {
    if (song == nullptr) {
        return "has no record in the beat-battle song list";
    }
    const float bpm = song->GetBpm();
    if (!std::isfinite(bpm) || bpm <= 0 || !std::isfinite(song->GetBarOffset()) ||
        song->GetLastBar() < song->GetFirstBar() || song->GetMusicFileName().empty()) {
        return "has a damaged record (tempo, bars or music file)";
    }
    return {};
}

void CStateGamePlay_KX::LoadPics() {
    LoadModePictures();
}

void CStateGamePlay_KX::LoadModePictures() {
    const KXModeFiles        files   = KXFilesOf(m_room.subMode);
    std::vector<std::string> folders = {files.folder, kKxChatFolder, files.statistics};
    if (m_room.eventMode == 1 || m_room.eventMode == 2) {
        folders.emplace_back(kKxGiftFolder);
        // The gift panels' own pictures, named under the sub-mode's folder they are made in.
        folders.push_back(std::string(files.folder) + "HongBao\\");
    }
    folders.emplace_back(kKxExpressions);
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    // A folder the installation lacks costs its pictures, not the song: the ones that loaded
    // are the ones Exit unloads.
    for (const std::string& folder : folders) {
        try {
            g_pUIPicMgr->LoadPics(folder, 0);
            m_loadedFolders.push_back(folder);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the beat-battle pictures %s are missing: %s", folder.c_str(),
                            e.what());
        }
    }
}

void CStateGamePlay_KX::UnloadModePictures() {
    if (g_pUIPicMgr != nullptr) {
        for (const std::string& folder : m_loadedFolders) {
            try {
                g_pUIPicMgr->UnloadPics(folder);
            } catch (const CMrvException&) {
                // Never loaded after all: nothing to give back.
            }
        }
    }
    m_loadedFolders.clear();
}

void CStateGamePlay_KX::DrawLoading() {
    DrawLoadingPicture(0, 1, 4);
}

void CStateGamePlay_KX::WaitLoading() {
    DrawLoading();
}

void CStateGamePlay_KX::Initialize() {
    DrawLoading();
    if (g_pSceneMgr != nullptr) {
        g_pSceneMgr->ClearScene();
    }
    CEffectEmitter::SetTextureFilter(0, 2);  // the stage's effects drawn anisotropic
    // A replay types nothing: it leaves the key map as the player had it.
    if (!IsReplay() && g_pGameConfig != nullptr) {
        g_pGameConfig->ApplyBeatBattleKeys();
    }
    // The moves are typed on the keyboard whatever device the player dances the songs with.
    if (!IsReplay() && g_pKeyBindings != nullptr) {
        m_savedKeySource = g_pKeyBindings->GetSourceFilter();
        g_pKeyBindings->SetSourceFilter(0);
        m_keySourceSet = true;
    }
    if (UI() != nullptr) {
        UI()->DismissMessageBox();
        UI()->StopFade();
        if (auto* const keys = dynamic_cast<Ctl2D::CCtlEdit*>(Control("ShortCutWin"))) {
            SetEditFocus(*keys);
        }
    }
    StartModeLoading();
}

void CStateGamePlay_KX::StartModeLoading() {
    m_modeStarted = true;
    m_modeDone    = false;
    m_modeThread  = std::thread([this] {
        CreateModeRules();
        m_modeDone = true;
    });
}

bool CStateGamePlay_KX::IsModeLoadPending() const {
    return m_modeThread.joinable() || (m_modeStarted && m_playPhase == 0 && !m_stageAttached);
}

int32_t CStateGamePlay_KX::PollModeLoading() {
    const int32_t running =
        PollSideLoader(m_modeThread, m_modeDone, "CStateGamePlay_KX::WaitLoading");
    if (running == 0 && m_modeStarted && !m_stageAttached) {
        AttachStage();
    }
    return running;
}

SKXModeInputs CStateGamePlay_KX::ModeInputs(const KxRow* song) const {
    SKXModeInputs in;
    in.ownSeat = m_room.ownSeat;
    in.teams   = {{{m_room.familySeats[0], m_room.familySeats[1], m_room.familySeats[2]},
                   {m_room.familySeats[3], m_room.familySeats[4], m_room.familySeats[5]}}};
    const int32_t players = m_room.players;
    in.playerCount        = [players] { return players; };
    in.findSong           = [song](int32_t) { return song; };
    in.localTime = g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetLocalTime() : nullptr;
    return in;
}

void CStateGamePlay_KX::CreateModeRules() {
    try {
        // The song record decides the bars of play; without a usable one the song cannot run,
        // which is the loader's error rather than a null record on this thread.
        const KxRow* const song    = FindKxSong(m_room.music);
        const std::string  problem = KXSongRecordProblem(song);
        if (!problem.empty()) {
            ThrowError(__FILE__, __LINE__, "CStateGamePlay_KX::CreateModeRules",
                       "beat-battle music %d %s", m_room.music, problem.c_str());
        }
        SKXPoolSetup pool;
        pool.subMode = m_room.subMode;
        pool.seed    = m_room.seed;
        pool.song    = m_room.music;
        m_dancePool  = std::make_unique<CKXDancePool>(
            pool, GetDomTable(static_cast<int>(DomKind::Step)), song);

        SKXModeInputs in  = ModeInputs(song);
        in.send           = [this](const CMsg& msg) { Send(msg, 0); };
        in.hiddenTestFlag = [] {
            return g_pChatSysMgr != nullptr && g_pChatSysMgr->GetHiddenMode() != 0;
        };
        in.judge = MakePlayJudgeScript();
        m_rules  = CreateKXMode(m_room.subMode, std::move(in));
        BindRules();

        SetCurrentPack("Datas.bin");
        m_stage = std::make_unique<CStageScene>(m_room.scene);
        ResetCurrentPack();
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PreloadEffects();
        }
        LoadMotions();
        m_rules->Init(m_room.subMode, m_room.seed);
        BindKeySequenceListeners();
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        SetStateLoadError(e.what());
    }
}

void CStateGamePlay_KX::BindRules() {
    CKXMode& r = *m_rules;
    r.OnJudged.Add(NewDelegate(this, &CStateGamePlay_KX::OnLocalJudgement));
    r.OnFinishEntered.Add(NewDelegate(this, &CStateGamePlay_KX::ShowFinishEntered));
    r.OnFinishPerformed.Add(NewDelegate(this, &CStateGamePlay_KX::ShowFinishMove));
    r.OnSongOver.Add(NewDelegate(this, &CStateGamePlay_KX::OnSongOverEvent));
    r.OnCrazyGauge.Add(NewDelegate(this, &CStateGamePlay_KX::OnCrazyMove));
    r.OnCrazyStage1.Add(NewDelegate(this, &CStateGamePlay_KX::RecordCrazyStage1));
    r.OnCrazyStage2.Add(NewDelegate(this, &CStateGamePlay_KX::RecordCrazyStage2));
    r.OnCrazyStage3.Add(NewDelegate(this, &CStateGamePlay_KX::RecordCrazyStage3));
    r.OnCrazyStage4.Add(NewDelegate(this, &CStateGamePlay_KX::RecordCrazyStage4));
    r.OnCrazyReset.Add(NewDelegate(this, &CStateGamePlay_KX::OnCrazyGaugeReset));
}

void CStateGamePlay_KX::BindKeySequenceListeners() {
    CKXMode& r = *m_rules;
    if (CKXKeySeq* const keys = r.GetKeySequence()) {
        keys->eightKeyListeners.Add(NewDelegate(this, &CStateGamePlay_KX::RecordEightKeyState));
        keys->markListeners.Add(NewDelegate(this, &CStateGamePlay_KX::RecordMarkState));
    }
    r.OnLevelChanged.Add(NewDelegate(this, &CStateGamePlay_KX::RecordLevelChange));
    r.OnPetLevelChanged.Add(NewDelegate(this, &CStateGamePlay_KX::RecordPetLevelChange));
    r.OnPetJudged.Add(NewDelegate(this, &CStateGamePlay_KX::OnLocalPetJudgement));
}

void CStateGamePlay_KX::AttachStage() {
    m_stageAttached = true;
    if (m_stage && g_pSceneMgr != nullptr && g_pSceneMgr->GetRoot() != nullptr &&
        m_stage->GetSceneModel() != nullptr) {
        g_pSceneMgr->GetRoot()->AddChild(m_stage->GetSceneModel());
    }
    LoadStageCameras();
}

void CStateGamePlay_KX::LoadStageCameras() {
    if (g_pCameraMgr == nullptr) {
        return;
    }
    const int32_t set = KXCameraSet(m_room.scene, m_room.players);
    try {
        SetCurrentPack("Datas\\Camera.bin");
        if (m_room.subMode == 9) {
            g_pCameraMgr->LoadCameraSet(3);
        } else if (KXPetMode(m_room.subMode) && !(m_room.scene >= 31 && m_room.scene <= 34)) {
            g_pCameraMgr->LoadPetCameraSet(set);
        } else {
            g_pCameraMgr->LoadCameraSet(set);
        }
        g_pCameraMgr->LoadCameraSet(m_room.options + 76);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the beat-battle cameras of scene %d: %s", m_room.scene, e.what());
    }
    ResetCurrentPack();
}
