// The own item list's end (7018) in the lobby: the local record's counters and equipped items
// are rebuilt from what the owned-item list read, the loudspeaker count goes on the send
// button, the figure is shown again, and the moment tells of a prize or of waiting mail.
// Each prize value is told once: it is set to -1 as its box opens.

#include <cstdio>

#include "2DControl/CtlEventSink.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/PlayerListCells.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/lobby/StateLobby.h"

namespace {

constexpr int32_t LOBBY_OWN_STATUS_FIRST = 200000;
constexpr int32_t LOBBY_OWN_STATUS_LAST  = 299999;

void ShowAndEnableLobby(const char* name, bool on) {
    if (Ctl2D::CCtlEventSink* const control =
            CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr) {
        control->Show(on);
        control->Enable(on);
    }
}

void FlashLobbyMailButton(bool flash) {
    ShowAndEnableLobby("NotesButtonFlash", flash);
    ShowAndEnableLobby("NotesButton", !flash);
}

}  // namespace

void CStateLobby::OnOwnItemsAck(CMsg&) {
    // The entry box waits for the item list's end; the item dialog keeps its own boxes.
    if (UI() != nullptr && m_leave == 0 && m_itemDlg == nullptr) {
        UI()->CloseMessageBox();
        UI()->EnableScreen(true);
    }
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || g_pMyItemList == nullptr || !g_pMyItemList->IsLastAppendWhole()) {
        return;  // the owned-item list has logged a short one
    }
    ApplyOwnItems(*local, g_pMyItemList->GetLastAppended(), LOBBY_OWN_ITEMS);
    if (Ctl2D::CCtlEventSink* const send =
            UI() != nullptr ? UI()->FindControl("ChatSendButton") : nullptr) {
        send->SetTipText(LoudspeakerTooltip(*local));
    }
    ShowOwnAvatar(*local);
    if (m_allUsers != nullptr && m_allUsers->GetItemCount() > 0) {
        const int32_t status = local->useSlots[1].code;
        char          picture[48];
        if (status >= LOBBY_OWN_STATUS_FIRST && status <= LOBBY_OWN_STATUS_LAST) {
            std::snprintf(picture, sizeof picture, "Item2D_PackUse\\%d.an", status);
        } else {
            std::snprintf(picture, sizeof picture, "%s",
                          local->inputDevice == 1 ? PIC_NO_STATUS : PIC_MAT);
        }
        SetPlayerCellPicture(*m_allUsers, 0, 4, picture);
    }
    // The prizes and the mail wait while a dialog of the player's own is open.
    if (m_mailDlg != nullptr || m_itemDlg != nullptr || m_petDlg != nullptr ||
        m_actDlg != nullptr) {
        return;
    }
    char text[256];
    if (m_levelPrize >= 0) {
        std::snprintf(text, sizeof text,
                      "恭喜您，您的等级达到%d级，我们已将您的奖品通过短信发送给您，请注意查收！",
                      m_levelPrize);
        m_levelPrize = -1;
        AskPrizeNotice(text);
    } else if (m_onlineTimePrize >= 0) {
        std::snprintf(text, sizeof text,
                      "恭喜您，您的在线时长超过%d分钟，我们已将您的奖品通过短信发送给您，请注意查收！",
                      m_onlineTimePrize);
        m_onlineTimePrize = -1;
        AskPrizeNotice(text);
    } else if (m_unreadMail != 0) {
        AskPrizeNotice("尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？");
    } else {
        FlashLobbyMailButton(false);
    }
}

void CStateLobby::AskPrizeNotice(const std::string& utf8) {
    FlashLobbyMailButton(true);
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(6, 0, 0, 0);
    UI()->SetMessageString(Gbk(utf8));
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        box->m_onAnswer.Add(NewDelegateFn<int32_t>(
            [alive = std::weak_ptr<CStateLobby* const>(m_alive)](int32_t answer) {
                if (const auto lobby = alive.lock()) {
                    (*lobby)->OnPrizeNoticeAnswer(answer);
                }
            }));
    }
}

void CStateLobby::OnPrizeNoticeAnswer(int32_t answer) {
    if (answer == NOTICE_YES) {
        OpenMail("");
    }
}

void CStateLobby::OpenMail(const std::string& recipient) {
    m_mailDlg = std::make_unique<CMailDlg>();
    m_mailDlg->SetRecipient(recipient.c_str());
}

void CStateLobby::OnMailClosed() {
    // The mailbox marks what it showed read; the button flashes while anything is left unread.
    bool unread = false;
    if (g_pMailCache != nullptr) {
        CMailCache::Iterator it;
        for (const MailRecord* mail = g_pMailCache->First(it); mail != nullptr && !unread;
             mail                   = g_pMailCache->Next(it)) {
            unread = mail->isRead == 0;
        }
    }
    m_unreadMail = unread ? 1 : 0;
    FlashLobbyMailButton(unread);
}
