#include "dialog/lobby/FriendNoticeDlg.h"

#include "2DControl/CtlLabel.h"
#include "dialog/lobby/LobbyDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

bool IsKnownFriend(const std::string& name) {
    if (g_pPlayerInfoMgr == nullptr || name.empty()) {
        return false;
    }
    const CPlayerInfo* const player = g_pPlayerInfoMgr->FindPlayer(name);
    return player != nullptr && player->isFriend != 0;
}

}  // namespace

CFriendNoticeDlg::CFriendNoticeDlg(Queue* queue) : m_queue(queue) {
    UseSmallDialogEffects();
}

CFriendNoticeDlg::~CFriendNoticeDlg() {
    if (UI() != nullptr) {
        if (IsCreated()) {
            CloseOwnDialogLayout();
        }
    }
}

void CFriendNoticeDlg::Create() {
    if (m_queue == nullptr || m_queue->Count() == 0) {
        MarkClosed();
        return;
    }
    if (!LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    IUIHost& ui = *UI();
    const auto bind = [&ui](const char* name, auto work) {
        Ctl2D::CCtlEventSink* const button = ui.FindControl(name);
        if (button != nullptr) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [work](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { work(); }));
        }
        return button;
    };
    m_addFriend = bind("AddFriend", [this] { AddBack(); });
    m_next      = bind("Next", [this] { Next(); });
    bind("Confirm", [this] { Confirm(); });
    if (auto* const text = ui.FindControlAs<Ctl2D::CCtlLabel>("Text")) {
        text->SetExpressionIcons(false);
    }
    m_queue->Front(m_name);
    ShowName("已将你添加为好友");
    RefreshButtons();
    m_closed = 0;
}

void CFriendNoticeDlg::Update() {
    if (IsCreated() && !IsClosed()) {
        RefreshButtons();
    }
}

void CFriendNoticeDlg::RefreshButtons() {
    if (m_next != nullptr && (m_queue == nullptr || m_queue->Count() <= 1)) {
        m_next->Enable(false);
        m_next->Show(false);
    }
    if (m_addFriend != nullptr && IsKnownFriend(m_name)) {
        m_addFriend->Enable(false);
    }
}

void CFriendNoticeDlg::ShowName(const char* suffix) {
    if (UI() == nullptr) {
        return;
    }
    if (auto* const text = UI()->FindControlAs<Ctl2D::CCtlLabel>("Text")) {
        text->SetText(m_name + Gbk(suffix));
    }
}

void CFriendNoticeDlg::AddBack() {
    if (m_name.empty()) {
        return;
    }
    CMsg msg(MSG_FRIEND_ADD);
    msg << LobbySentName(m_name, LOBBY_FRIEND_NAME_BYTES);
    GameSend(msg, 1);
    NoteFriendRequestSent();
}

void CFriendNoticeDlg::Next() {
    if (m_queue == nullptr || m_queue->Count() <= 1) {
        return;
    }
    m_queue->PopFront();
    m_queue->Front(m_name);
    ShowName("已将你添加至好友列表");
    if (m_addFriend != nullptr) {
        m_addFriend->Enable(true);
    }
    RefreshButtons();
}

void CFriendNoticeDlg::Confirm() {
    if (IsClosed()) {
        return;
    }
    Close();
    if (m_queue != nullptr) {
        m_queue->PopFront();
    }
    m_name.clear();
}
