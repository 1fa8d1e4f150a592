// Leaving the play state: everything the song made goes, the pictures return to what the
// other states expect, the room's seat part is reset and the server hears that the client has
// left play (3013). Each release checks first, so an exit after a setup that stopped early is
// safe.

#include "state/gameplay/StateGameplay.h"
#include "system/TextureMgr.h"
#include "state/gameplay/StateGameplay_local.h"
#include "state/gameplay/StateGameplay_Intro.h"

#include "avatar/DanceSequence.h"
#include "avatar/MotionLib.h"
#include "dialog/cohabit/PhotoFrameDlg.h"
#include "dialog/gameplay/TurnPlateDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "note/NoteBoard.h"
#include "note/NoteSoundOutput.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/GaussianBlur.h"
#include "system/ModelNode.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

void LeavePlaySeats(CRoomData& room) {
    // The own seat is marked before its number is cleared: marked after, the mark would land
    // past the sixteen seats.
    if (IsSeat(room.m_ownSeat)) {
        room.m_seatStates[room.m_ownSeat] = -1;
    }
    room.m_seatPlayers.fill(nullptr);
    for (int32_t& state : room.m_seatStates) {
        if (state != -1) {
            state = SEAT_OPEN;
        }
    }
    room.m_ownSeat = ROOM_NONE;
}

void CStateGameplay::Exit() {
    if (m_exited) {
        return;
    }
    m_exited = true;
    DropNotesShow();  // it reads a round's note engine
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_itemUseNotice = 0;  // the early end belongs to this game
    }
    m_intro->Unbind();
    if (m_playLoader.joinable()) {
        m_playLoader.join();
    }
    if (m_sel.gameKind == 8 && g_pSoundMgr != nullptr) {
        g_pSoundMgr->FreeEffects();
    }
    // Move-up and drum songs bind keys of the four-key layout elsewhere: they are given back.
    if (m_sel.keyMode == 3 || m_sel.keyMode == 4) {
        ApplyPlayKeyMap(0);
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopLoopSE();
        g_pSoundMgr->StopSong();
        g_pSoundMgr->StopSE(1);
    }
    RestoreNotePad();
    if (g_pGaussianBlur != nullptr) {
        g_pGaussianBlur->m_enabled = false;
    }
    m_session->hooks.resultDialog = nullptr;
    m_result.reset();
    m_earlyResults.reset();
    DropScreen();
    m_session->recorder = nullptr;
    m_replayView.reset();  // it plays from the recorder
    m_replayStage.reset();
    m_recorder.reset();
    if (m_board) {
        m_board->Unload();
        m_board.reset();
    }
    m_noteSound.reset();
    // The dancers go before the sequence their groups point into.
    for (auto& dancer : m_session->slots) {
        dancer.reset();
    }
    for (auto& dancer : m_session->replays) {
        dancer.reset();
    }
    m_monster.reset();
    ReleaseLoverStaging();
    DestroyHearts();
    // The photo frames' pictures came with the first photo; they leave with the lovers' song.
    if (m_sel.gameKind == 2 && g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->UnloadPics(CPhotoFrameDlg::PICTURES);
        } catch (const CMrvException&) {
            // No photo was taken: nothing to unload.
        }
    }
    if (g_pTextureMgr != nullptr) {
        for (const uint32_t picture : m_trailPictures) {
            if (picture != 0) {
                g_pTextureMgr->Release(picture);
            }
        }
    }
    m_trailPictures.clear();
    ReleaseGameOverPictures();
    m_reveal.reset();
    m_revealView.reset();
    m_turnPlate.reset();
    // The song's camera sets go with it: the room would play them on, and the next song's
    // sets would join them.
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
        g_pCameraMgr->ClearCameraLists();
    }
    m_revealCamera.reset();
    m_monsterShadow.reset();
    m_session->dancerCount = 0;
    m_session->sequence    = nullptr;
    if (g_pMotionLib != nullptr) {
        g_pMotionLib->ClearDanceMotions();
    }
    m_sequence.reset();
    if (m_stage) {
        if (CSceneNode* const model = m_stage->GetSceneModel(); model != nullptr && model->GetParent() != nullptr) {
            model->GetParent()->RemoveChild(model);
        }
        m_stage.reset();
    }

    if (g_pUIPicMgr != nullptr) {
        const int32_t next = IState::States() != nullptr ? IState::States()->GetRequestedId() : 0;
        try {
            for (const std::string& folder : m_folders) {
                // The room keeps the arrows.
                if (folder == "arrow\\" && next == STATE_ROOM) {
                    continue;
                }
                g_pUIPicMgr->UnloadPics(folder);
            }
            for (const std::string& folder : m_unloadedDialogs) {
                g_pUIPicMgr->LoadPics(folder, 0);
            }
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the play pictures stay as they are: %s", e.what());
        }
    }
    // A pop-up of the song (its activity hub) must not stand over the next state.
    if (IState::States() != nullptr) {
        IState::States()->SetPopup(0, nullptr);
    }
    if (g_pRoomData != nullptr) {
        LeavePlaySeats(*g_pRoomData);
    }
    Send(CMsg(MSG_PLAY_LEFT), 1);
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_resultsReceived = 1;
    }
}
