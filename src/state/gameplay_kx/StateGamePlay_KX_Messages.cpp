// The beat-battle play state's messages and chat. The state reads the start (4028) and the
// answer to a leave (3006) here; the echoes, results, seat leaves, score bonuses and prizes in
// _Echoes; the gifts in _Gifts. Every handler reads
// the whole message before it changes anything; a short one is logged and ignored. The chat is
// the chat manager's: the state binds its controls while the song runs and keeps no copy.

#include "state/gameplay_kx/StateGamePlay_KX.h"

#include <algorithm>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarModel.h"
#include "avatar/KXDancer.h"
#include "avatar/MotionLib.h"
#include "dialog/ChatListView.h"
#include "dialog/IUIHost.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "note/KXMode.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "dialog/ExpressionPicker.h"

using Ctl2D::CCtlEventSink;
using namespace playscreen;

// Routes each incoming message by its id to one handler, and carries the state from ready, through
// the start and the opening dances, to a timed leave. ReportReady sends the ready message, sets
// phase 2 and binds the chat; the start message then sets phase 3 and plays the openings. A
// granted leave only arms a fade, and StepLeaveFade asks for the state change a second later. The
// chat views belong to this state while the chat manager is handed raw pointers to them, so
// UnbindChat detaches before it destroys them. An id without a case is dropped without a log line.
void CStateGamePlay_KX::OnMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_PLAY_START:
            OnGameStart(msg);
            break;
        case MSG_ROOM_LEAVE_REPLY:
            OnLeaveAnswer(msg);
            break;
        case MSG_FRIEND_LIST:
            // The friend-name list has read it; the chat manager reads that list itself.
            break;
        case MSG_KX_JUDGEMENT_ECHO:
            OnJudgeEcho(msg);
            break;
        case MSG_KX_PET_JUDGEMENT_ECHO:
            OnPetJudgeEcho(msg);
            break;
        case MSG_KX_SCORE_BONUS:
            OnScoreBonus(msg);
            break;
        case MSG_KX_GAME_RESULT:
            OnGameResult(msg);
            break;
        case MSG_ROOM_PLAYER_LEFT:
            OnSeatLeave(msg);
            break;
        case MSG_ACTIVITY_PRIZE:
            OnActivityPrizeNotice(msg);
            break;
        case MSG_GIFT_RECORDS:
        case MSG_GIFT_RECORDS_REPEATED:
            OnGiftList(msg);
            break;
        default:
            break;
    }
}

void CStateGamePlay_KX::OnGameStart(CMsg& msg) {
    uint32_t start = 0;
    MsgReadDword(msg, start);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the beat-battle start (4028) is short: ignored");
        return;
    }
    m_startTime = start;
    m_playPhase = 3;
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->StartMainList();
    }
    m_introPending = true;
    // Clears nick0..nick5 and score0..score5. A control that is absent or is not a label comes out
    // of the cast as null and is passed over.
    for (int32_t s = 0; s < 6; ++s) {
        for (const char* name : {"nick", "score"}) {
            if (auto* const label =
                    dynamic_cast<Ctl2D::CCtlLabel*>(Control(name + std::to_string(s)))) {
                label->SetText("");
            }
        }
    }
    PlayOpeningMotions();
}

// The family's six step forward in their opening pose, team by team; in the pet sub-modes every
// grown pet's owner and pet dance their opening together. Every other dancer has its opening
// behind it at once.
void CStateGamePlay_KX::PlayOpeningMotions() {
    const uint32_t elapsed = GetElapsedMs();
    if (m_room.subMode == 9) {
        // The first three family seats are side 0 and the next three side 1. With the member as
        // the outer loop the indices run 0, 3, 1, 4, 2, 5, so the replay gets the two sides'
        // events in pairs.
        for (size_t i = 0; i < 3; ++i) {
            for (const uint8_t side : {0, 1}) {
                const uint8_t    k      = SeatToPosition(m_room.familySeats[i + 3 * side]);
                CKXDancer* const dancer = GetDancer(k);
                if (dancer == nullptr) {
                    continue;
                }
                // Only the motion needs the library and a model. The replay event and the start
                // flag below are set without them, so a dancer that cannot show its opening still
                // counts as started.
                if (g_pMotionLib != nullptr && dancer->GetModel() != nullptr) {
                    dancer->PlayMotion(g_pMotionLib->GetMotion(58, 0, dancer->gender != 0));
                }
                RecordPositionEvent(elapsed, k, 58, side);
                dancer->SetStartFlags(1);
            }
        }
        return;
    }
    // Outside the pet sub-modes the player stays null for each dancer, so the loop takes its first
    // exit every time and does nothing but set the start flags.
    const bool    pets  = KXPetMode(m_room.subMode) && g_pRoomData != nullptr;
    const int32_t count = std::min<int32_t>(m_playerCount, KX_PLAYER_SEATS_N);
    for (int32_t k = 0; k < count; ++k) {
        CKXDancer* const dancer = GetDancer(static_cast<size_t>(k));
        if (dancer == nullptr) {
            continue;
        }
        const CPlayerInfo* const player = pets ? g_pRoomData->GetSeatPlayer(dancer->seat) : nullptr;
        const CAvatarInfo* const pet    = player != nullptr ? player->GetCarriedPet() : nullptr;
        // Stage 0 is a pet that is not grown yet and is treated like no pet. These dancers get
        // their start flags now; an owner with a grown pet skips that and gets openingFlag at the
        // end of the loop instead.
        if (pet == nullptr || pet->stage == 0) {
            dancer->SetStartFlags(1);
            continue;
        }
        if (Recording()) {
            m_recorder->RecordBeatEvent36(elapsed, dancer->seat);
        }
        PlayPetStartMotions(*dancer, *pet, 19);
        CAvatarModel* const companion = dancer->GetCompanion();
        if (const CAvatarLook* const baby = player->GetBaby();
            companion != nullptr && baby != nullptr && g_pMotionLib) {
            // PlayPetStartMotions has reset the current pack by the time it returns, so the baby
            // pack must be selected here for the lookup and reset afterwards, or later loads would
            // look in it. The companion was given its pet motion just before; with a baby this
            // second motion follows on the same model.
            SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
            companion->PlayMotion(g_pMotionLib->GetRandomBabyMotion(5, baby->kind), 1, 1, 0, 0, -1,
                                  -1);
            ResetCurrentPack();
        }
        dancer->openingFlag = 1;
    }
}

// Starts the owner and the companion together with the beat-battle pack selected for both. The
// owner's motion is looked up by a name built from pet kind, stage and the dancer's gender, while
// the companion is only told a motion number. If the owner's motion fails to load, the name is
// logged and the companion still plays.
void CStateGamePlay_KX::PlayPetStartMotions(CKXDancer& dancer, const CAvatarInfo& pet,
                                            uint32_t companionMotion) {
    const bool male = dancer.gender != 0;
    const auto kind = static_cast<uint32_t>(pet.kind);
    dancer.ResetMotionFlags();
    SetCurrentPack("Datas\\KXMotion.bin");
    if (g_pMotionLib != nullptr && dancer.GetModel() != nullptr) {
        const std::string      name   = g_pMotionLib->GetPetPlayMotionName(9, kind, pet.stage, male);
        CMotionResource* const motion = CMotionLib::LoadNamedMotion(name);
        if (motion != nullptr) {
            dancer.PlayMotion(motion);
        } else {
            MissingMotion(name);
        }
    }
    if (CAvatarModel* const companion = dancer.GetCompanion()) {
        companion->PlayPetMotion(companionMotion, kind, pet.stage, 0, 1, male);
    }
    ResetCurrentPack();
}

// Replay events are stored by seat but callers hold a stage position, so this tries each seat
// until SeatToPosition gives the wanted position. The first match is recorded and the search ends;
// a position that no seat maps to records nothing.
void CStateGamePlay_KX::RecordPositionEvent(uint32_t time, uint8_t position, uint8_t category,
                                            uint8_t index) {
    if (!Recording()) {
        return;
    }
    for (uint8_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
        if (SeatToPosition(seat) == position) {
            m_recorder->RecordSeatEvent(time, seat, 13, category, index);
            return;
        }
    }
}

// A granted leave fades out for a second before the hall is asked for; a refused one only
// closes the box.
void CStateGamePlay_KX::OnLeaveAnswer(CMsg& msg) {
    uint32_t result = 0;
    MsgReadDword(msg, result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the leave answer (3006) is short: ignored");
        return;
    }
    if (result != 0) {
        if (UI() != nullptr) {
            UI()->DismissMessageBox();
        }
        return;
    }
    m_giftRunning   = false;
    // The target state is only stored here. StepLeaveFade passes it to LeaveTo once 1000 ms have
    // gone by, the same length as the fade below, so the two numbers must change together.
    m_nextStateId   = 16;
    m_leaveFadeTime = Now();
    m_leaveFading   = true;
    if (UI() != nullptr) {
        UI()->FadeOut(1000);
    }
}

// Has to be called repeatedly while the state runs, since nothing else completes a granted leave.
// If the leave was granted at 5000, the first call at 6000 or later acts. The flag is cleared
// before LeaveTo so that it fires once, and a state change already requested holds it back.
void CStateGamePlay_KX::StepLeaveFade() {
    if (m_leaveFading && !m_stateRequested && Now() - m_leaveFadeTime >= 1000) {
        m_leaveFading = false;
        LeaveTo(m_nextStateId);
    }
}

void CStateGamePlay_KX::ReportReady() {
    Send(CMsg(MSG_PLAY_READY), 0);
    m_playPhase = 2;
    if (UI() != nullptr) {
        UI()->DismissMessageBox();
    }
    BindChat();
}

// Binds at most once until UnbindChat clears the flag. Without a chat manager it returns with the
// flag still false, so a later call can try again.
void CStateGamePlay_KX::BindChat() {
    if (m_chatBound || g_pChatSysMgr == nullptr) {
        return;
    }
    const auto list = [this](const char* name) -> std::unique_ptr<CChatTextList> {
        auto* const text = dynamic_cast<Ctl2D::CCtlTextList*>(Control(name));
        return text != nullptr ? std::make_unique<CChatTextList>(*text) : nullptr;
    };
    m_chatMain    = list("ChatList");
    m_chatFriends = list("FriendChatList");
    m_chatFamily  = list("FamilyChatList");
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control("ChatEdit"))) {
        m_chatEdit = std::make_unique<CChatEditView>(*edit);
    }
    if (CCtlEventSink* const send = Control("ChatSendButton")) {
        m_chatLoudspeaker = std::make_unique<CChatButtonView>(*send);
    }
    ChatBinding binding;
    // A view whose control was not found is null here, so the binding may be only partly filled.
    // The unique_ptr members keep the ownership and must not be reset while the manager is
    // attached.
    binding.edit        = m_chatEdit.get();
    binding.mainList    = m_chatMain.get();
    binding.friendList  = m_chatFriends.get();
    binding.familyList  = m_chatFamily.get();
    binding.loudspeaker = m_chatLoudspeaker.get();
    g_pChatSysMgr->Attach(binding);
    m_chatBound = true;
    BindChatExpressionButton({"expression1", "expression"});
    BindChatModeButtons({"chatmode", "friendchatmode", "Familychatmode"});
}

// Undoes the binding in a fixed order: the state's handlers come off the controls, the chat
// manager is detached, and the views go last. The handlers are removed even if the chat was never
// bound.
void CStateGamePlay_KX::UnbindChat() {
    if (UI() != nullptr) {
        // The handler is removed only if the host finds the very same object under that name,
        // which keeps the call away from a control the host no longer holds. The send button below
        // is checked the same way.
        if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control("ChatEdit"));
            edit != nullptr && UI()->FindControl("ChatEdit") == edit) {
            edit->m_onEnter.Remove(NewDelegate(this, &CStateGamePlay_KX::OnChatEnter));
        }
        if (CCtlEventSink* const send = Control("ChatSendButton");
            send != nullptr && UI()->FindControl("ChatSendButton") == send) {
            send->m_onCommand.Remove(NewDelegate(this, &CStateGamePlay_KX::OnLoudspeakerClick));
        }
    }
    if (m_chatBound && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->Detach();
    }
    m_chatBound = false;
    m_chatEdit.reset();
    m_chatMain.reset();
    m_chatFriends.reset();
    m_chatFamily.reset();
    m_chatLoudspeaker.reset();
}

void CStateGamePlay_KX::OnChatEnter(CCtlEventSink*) {
    if (m_chatBound && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->OnEnterPressed();
    }
}

void CStateGamePlay_KX::OnLoudspeakerClick(int32_t code, CCtlEventSink*, uint32_t) {
    if (code == Ctl2D::CTL_CODE_CLICK && m_chatBound && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->OnLoudspeakerButton();
    }
}

// Values 1 and 2 each pick their own label and replay the entrance. Any other value just hides the
// window. The beat event is recorded in both cases, so the replay also holds the values that
// showed nothing.
void CStateGamePlay_KX::ShowFinishEntered(uint8_t* value) {
    const CPicFolderScope folder("Gameplay_KX\\");
    ShowNamed("WinEftFreeStyle", false);
    if (*value == 1 || *value == 2) {
        ShowNamed("LabelFreeStyle1", *value == 1);
        ShowNamed("LabelFreeStyle2", *value == 2);
        // The entrance, the ten numbered moves and the three exit effects are all stopped before
        // the entrance starts, so a second entry during a running animation begins afresh instead
        // of mixing with the old one.
        StopFx("ScaleFreeStyleIn");
        for (int32_t i = 0; i < 10; ++i) {
            StopFx("TransFreeStyle" + std::to_string(i));
        }
        for (const char* name : {"TransFreeStyleOut", "ScaleFreeStyleOut", "AlphaFreeStyleOut"}) {
            StopFx(name);
        }
        StartFx("ScaleFreeStyleIn");
        ShowNamed("WinEftFreeStyle", true);
    }
    RecordBeat28(4, *value);
}

// Same stop, start and show order as ShowFinishEntered, but it plays for every value. The value
// goes only into the replay, as beat event 3 where the other method writes 4.
void CStateGamePlay_KX::ShowFinishMove(uint8_t* value) {
    ShowNamed("WinEftFinish", false);
    StopFx("ScaleFinishIn");
    for (int32_t i = 0; i < 10; ++i) {
        StopFx("TransFinish" + std::to_string(i));
    }
    for (const char* name : {"TransFinishOut", "ScaleFinishOut", "AlphaFinishOut"}) {
        StopFx(name);
    }
    StartFx("ScaleFinishIn");
    ShowNamed("WinEftFinish", true);
    PlaySE(226);
    RecordBeat28(3, *value);
}
