// The lobby's screen around its lists: the opening and closing transitions (a leave waits for
// the end of "tranwin12" and the fade), the four user-list tabs, the pet's mood bubble that
// cycles every 68 seconds, and the mail list asked for again every five minutes.

#include <array>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "2DControl/CtlWindow.h"
#include "dialog/IUIHost.h"
#include "dialog/lobby/FriendNoticeDlg.h"
#include "dialog/pet/PetSpeechCycle.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "gamedata/social/MailCache.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/lobby/StateLobby.h"

namespace {

constexpr const char* LOBBY_WINDOWS[] = {"win3", "win1", "win4"};

constexpr const char* LOBBY_OPENING[] = {"tranwin11", "tranwin21", "tranwin41"};
constexpr const char* LOBBY_CLOSING[] = {"tranwin12", "tranwin22", "tranwin32", "tranwin42"};
// Tab button and the list it shows, in the order the shown list is looked for.
constexpr std::array<std::pair<const char*, const char*>, 4> LOBBY_TABS = {{
    {"AllUserButton", "AllUserList"},
    {"FriendButton", "FriendList"},
    {"FamilyButton", "FamilyList"},
    {"BlacklistButton", "BlackList"},
}};

constexpr std::array<std::pair<const char*, const char*>, 5> LOBBY_TIPS = {{
    {"Pet", "伙伴"},
    {"returnlubbysel", "返回"},
    {"BroadStationClose", "关闭电台"},
    {"help", "帮助"},
    {"setting", "选项"},
}};

uint32_t FrameNow() {
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

Ctl2D::CEftAlphaBlend* LobbyEffect(const char* name) {
    return CDialogBase::UI() != nullptr
               ? dynamic_cast<Ctl2D::CEftAlphaBlend*>(CDialogBase::UI()->FindEffect(name))
               : nullptr;
}

Ctl2D::CCtlEventSink* LobbyControl(const char* name) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr;
}

void FrameSound(int32_t id) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(id, 1, 0);
    }
}

void SetMoodText(const char* utf8) {
    if (CDialogBase::UI() != nullptr) {
        if (auto* const label = CDialogBase::UI()->FindControlAs<Ctl2D::CCtlLabel>("labeltext")) {
            label->SetText(Gbk(utf8));
        }
    }
}

void ShowBubble(bool shown, bool restart) {
    auto* const bubble = dynamic_cast<Ctl2D::CCtlStatic*>(LobbyControl("Bubble"));
    if (bubble == nullptr) {
        return;
    }
    bubble->Show(shown);
    bubble->Enable(shown);
    if (restart && bubble->GetBackground() != nullptr) {
        bubble->GetBackground()->Restart();
    }
}

void ShowExpression(const char* picture) {
    auto* const face = dynamic_cast<Ctl2D::CCtlStatic*>(LobbyControl("expre"));
    if (face == nullptr) {
        return;
    }
    if (picture != nullptr) {
        const CPicFolderScope root("");
        face->SetBackground(picture, nullptr);
    }
    face->Show(picture != nullptr);
}

}  // namespace

// The pressed window is the selected one, with its items; the other two give it up.
void CStateLobby::OnWinSelect(Ctl2D::CCtlEventSink* sender) {
    for (const char* name : LOBBY_WINDOWS) {
        if (auto* const window = dynamic_cast<Ctl2D::CCtlWindow*>(LobbyControl(name))) {
            window->SetActive(window == sender);
            window->SetEmphasis(window == sender);
        }
    }
}

void CStateLobby::BindFrame() {
    for (const char* name : LOBBY_WINDOWS) {
        if (Ctl2D::CCtlEventSink* const window = LobbyControl(name)) {
            window->m_onLButtonDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
                [this](Ctl2D::CCtlEventSink* sender, int32_t, int32_t) { OnWinSelect(sender); }));
        }
    }
    if (Ctl2D::CEftAlphaBlend* const close = LobbyEffect(LOBBY_CLOSING[0])) {
        close->m_onEnd.Add(NewDelegate(this, &CStateLobby::OnLeaveTransitionEnd));
    }
    for (const auto& [button, list] : LOBBY_TABS) {
        (void)list;
        if (Ctl2D::CCtlEventSink* const tab = LobbyControl(button)) {
            tab->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                    OnListTabClick(sender);
                }));
        }
    }
    // A click on a chat line whispers to whoever wrote it.
    for (const char* name : {"AllChatList", "FriendChatList"}) {
        if (auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(LobbyControl(name))) {
            list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this, list](Ctl2D::CCtlEventSink*, int32_t row) {
                    OnChatLineClick(*list, row);
                }));
        }
    }
    for (const auto& [name, tip] : LOBBY_TIPS) {
        SetUIControlTip(name, Gbk(tip));
    }
    ShowFriendNotice();
    ShowExpression(nullptr);
    m_petSpeech.Start(FrameNow());
}

void CStateLobby::StartOpening() {
    for (const char* name : LOBBY_OPENING) {
        if (Ctl2D::CEftAlphaBlend* const effect = LobbyEffect(name)) {
            effect->Restart();
        }
    }
    FrameSound(SOUND_OPEN);
}

void CStateLobby::StartClosing() {
    m_leaveTransitionDone = 0;
    m_closingStart        = FrameNow();
    for (const char* name : LOBBY_CLOSING) {
        if (Ctl2D::CEftAlphaBlend* const effect = LobbyEffect(name)) {
            effect->Restart();
        }
    }
    if (LobbyEffect(LOBBY_CLOSING[0]) == nullptr) {
        m_leaveTransitionDone = 1;  // nothing to wait for
    }
}

void CStateLobby::OnLeaveTransitionEnd(Ctl2D::ICtlEffect*) {
    if (m_leave != 0) {
        m_leaveTransitionDone = 1;
    }
}

void CStateLobby::OnListTabClick(Ctl2D::CCtlEventSink* sender) {
    IUIHost* const ui = UI();
    if (ui == nullptr || sender == nullptr) {
        return;
    }
    if (sender == ui->FindControl("FriendButton") && FriendNamesWaiting() > 0) {
        // The queued names come first; the tab stays as it was.
        m_friendNoticeDlg.reset();
        m_friendNoticeDlg = std::make_unique<CFriendNoticeDlg>(g_pFriendAddedQueue);
        const Ctl2D::CCtlEventSink* const friends = ui->FindControl("FriendList");
        if (auto* const button = dynamic_cast<Ctl2D::CCtl3StateButton*>(sender)) {
            button->SetChecked(friends != nullptr && friends->IsShownFlag());
        }
        return;
    }
    for (const auto& [button, list] : LOBBY_TABS) {
        const bool chosen = ui->FindControl(button) == sender;
        if (auto* const tab = ui->FindControlAs<Ctl2D::CCtl3StateButton>(button)) {
            tab->SetChecked(chosen);
        }
        if (Ctl2D::CCtlEventSink* const shown = ui->FindControl(list)) {
            shown->Show(chosen);
            shown->Enable(chosen);
        }
    }
}

void CStateLobby::OnChatLineClick(const Ctl2D::CCtlListCtrl& shown, int32_t row) {
    const std::string        tag   = shown.GetItemKey(row);
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (!tag.empty() && (local == nullptr || tag != TextOf(local->nickname))) {
        Whisper("[" + tag + "] ");
    }
}

void CStateLobby::ShowFriendNotice() {
    if (Ctl2D::CCtlEventSink* const notice = LobbyControl("FriendNotice")) {
        const bool waiting = FriendNamesWaiting() > 0;
        notice->Show(waiting);
        notice->Enable(waiting);
    }
}

void CStateLobby::OnFriendAddedBy() {
    if (Ctl2D::CCtlEventSink* const notice = LobbyControl("FriendNotice")) {
        notice->Show(true);
        notice->Enable(true);
    }
}

void CStateLobby::StepPetMood() {
    struct View final : IPetSpeechView {
        void ShowBubble(bool shown) override { ::ShowBubble(shown, shown); }
        void SetBubbleText(const char* utf8) override { SetMoodText(utf8 != nullptr ? utf8 : ""); }
        void ShowExpression(int32_t which) override {
            static const char* const faces[] = {"PetExpr\\expr10.an", "PetExpr\\expr9.an",
                                                "PetExpr\\expr6.an", "PetExpr\\expr4.an"};
            ::ShowExpression(which >= 0 && which < 4 ? faces[which] : nullptr);
        }
        void PlaySound(int32_t effect) override { FrameSound(effect); }
    } view;
    const CPlayerInfo* const local = LocalPlayerRecord();
    m_petSpeech.Run(FrameNow(), local != nullptr ? local->GetCarriedPet() : nullptr, view);
}

void CStateLobby::PollMailList() {
    if (m_mailDlg != nullptr) {
        return;
    }
    const uint32_t now = FrameNow();
    if (ClockElapsed(m_lastMailRequest, now) <= MAIL_POLL_MS) {
        return;
    }
    m_lastMailRequest = now;
    CMsg mail(MSG_MAIL_LIST_REQUEST);
    MsgWriteByte(mail, 0);
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(mail, 1);
    }
    if (g_pMailCache != nullptr) {
        g_pMailCache->Clear();
    }
}
