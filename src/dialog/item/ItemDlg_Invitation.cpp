// Wedding invitations and birthday cards: the player ticks friends, writes a title and a text,
// and one mail (6004) goes to each ticked friend. The window counts the replies (6005) and
// reports how many arrived once the last one is in. The friend list here and the banner's
// receiver list are refilled whole from the friend name list, never appended to.

#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/IUIHost.h"
#include "dialog/item/ItemDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/social/FriendNameList.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// Runs one round of invitations at a time. OpenInvitation stores the card code, which later picks
// the card count, the mail kind and the wording, and disables the main item window until
// OnCloseInvitation enables it again. The ticks live in the list rows, with m_inviteChosen holding
// their number for the label. OnSendInvitation sets m_inviteSent and leaves the window shown but
// disabled; OnInvitationMailResult then counts replies against that number, reports, clears the
// counters and closes the window.
constexpr int32_t INVITE_WEDDING_CODE  = 100052;
constexpr int32_t INVITE_BIRTHDAY_CODE = 100725;
constexpr int32_t INVITE_NAME_COLUMN   = 2;  // the invitation list's nickname column
constexpr uint8_t MAIL_KIND_WEDDING    = 1;
constexpr uint8_t MAIL_KIND_BIRTHDAY   = 2;

// A control that is missing or is no edit box yields empty text: dynamic_cast gives null for both,
// so callers can pass Find's result straight in.
std::string InviteEditText(Ctl2D::CCtlEventSink* control) {
    const auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(control);
    return edit != nullptr ? edit->GetTextEngine()->GetText() : std::string();
}

void ClearInviteEdit(Ctl2D::CCtlEventSink* control) {
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(control)) {
        edit->GetTextEngine()->SetText("");
    }
}

// Takes UTF-8 and converts it to GBK itself, so callers must not pass converted text. Without a UI
// host the notice is dropped.
void InviteNotice(const char* utf8) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(Gbk(utf8));
    }
}

}  // namespace

void CItemDlg::CreateInvitationControls() {
    if (auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(Find("InviteFriendList"))) {
        // OnSendInvitation walks all ticked rows, so the list has to allow more than one selected
        // row.
        list->SetMultiSelection(true);
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnInviteFriendClick(row); }));
    }
    BindClick("InviteAll", &CItemDlg::OnInviteAll);
    BindClick("SendInvitation", &CItemDlg::OnSendInvitation);
    BindClick("CloseInvitation", &CItemDlg::OnCloseInvitation);
    BindClick("CloseInvitation1", &CItemDlg::OnCloseInvitation);
    BindClick("UseRadar", &CItemDlg::OnUseRadar);
    BindClick("CloseRadar", &CItemDlg::OnCloseRadar);
    for (int32_t n = 1; n <= 8; ++n) {
        if (auto* const row = dynamic_cast<Ctl2D::CCtlButton*>(FindN("ItemEquippedButton", n))) {
            row->m_onRightDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this](Ctl2D::CCtlEventSink* sender, int32_t) { OnEquippedRadarPress(sender); }));
        }
    }
}

// Every code except the birthday one is treated as a wedding card here: 100725 shows
// m_birthdayCards and BirthDayCard, 100052 shows m_weddingCards and BirthDayCard2. The receiver
// label is rewritten at the end because OnCloseInvitation blanks it.
void CItemDlg::OpenInvitation(int32_t code) {
    m_inviteCode        = code;
    const bool birthday = code == INVITE_BIRTHDAY_CODE;
    SetLabel("InvitationNumRest", std::to_string(birthday ? m_birthdayCards : m_weddingCards));
    ShowControl("WinInvitation", true);
    EnableControl("WinInvitation", true);
    EnableControl("WinItemMain", false);
    ShowControl("BirthDayCard", birthday);
    ShowControl("BirthDayCard2", !birthday);
    ShowInviteChosen();
}

void CItemDlg::FillFriendLists() {
    auto* const invite = dynamic_cast<Ctl2D::CCtlReportList*>(Find("InviteFriendList"));
    auto* const banner = dynamic_cast<Ctl2D::CCtlReportList*>(Find("BannerObjList"));
    if (invite != nullptr) {
        invite->DeleteAllItems();
    }
    if (banner != nullptr) {
        banner->DeleteAllItems();
    }
    // The ticks went with the rows.
    m_inviteChosen = 0;
    if (auto* const all = dynamic_cast<Ctl2D::CCtl3StateButton*>(Find("InviteAll"))) {
        all->SetChecked(false);
    }
    ShowInviteChosen();
    // Without a name list both lists stay empty, with the count and InviteAll already reset above.
    if (g_pFriendNameList == nullptr) {
        return;
    }
    for (const std::string& name : g_pFriendNameList->GetNames()) {
        if (invite != nullptr) {
            // The row starts with an empty first cell. The nickname goes into the column from
            // which OnSendInvitation reads the receiver, so both must use the same constant.
            const int32_t row = invite->AddItem("");
            invite->SetItemText(row, INVITE_NAME_COLUMN, name.c_str());
        }
        if (banner != nullptr) {
            banner->AddItem(name.c_str());
        }
    }
    // The scroll range is worked out once, after all rows are in. A null list stays null through
    // the cast and is skipped.
    for (Ctl2D::CCtlListCtrl* const list :
         {static_cast<Ctl2D::CCtlListCtrl*>(invite), static_cast<Ctl2D::CCtlListCtrl*>(banner)}) {
        if (list != nullptr) {
            list->UpdateScrollRange();
        }
    }
}

void CItemDlg::ShowInviteChosen() {
    SetLabel("InvitationReceiver", std::to_string(m_inviteChosen) + Gbk(" 位好友"));
}

void CItemDlg::OnInviteFriendClick(int32_t row) {
    auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(Find("InviteFriendList"));
    // Drops clicks that hit no row. Without this, an empty list would tick InviteAll, since 0
    // chosen equals 0 items.
    if (list == nullptr || list->GetRowData(row) == nullptr) {
        return;
    }
    // Counted from the list, so a click can never make the count drift from the ticks.
    m_inviteChosen = list->GetSelCount();
    if (auto* const all = dynamic_cast<Ctl2D::CCtl3StateButton*>(Find("InviteAll"))) {
        all->SetChecked(m_inviteChosen == list->GetItemCount());
    }
    ShowInviteChosen();
}

void CItemDlg::OnInviteAll() {
    auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(Find("InviteFriendList"));
    auto* const all  = dynamic_cast<Ctl2D::CCtl3StateButton*>(Find("InviteAll"));
    if (list == nullptr) {
        return;
    }
    // Clearing first serves both directions: an unticked InviteAll ends with 0 chosen, a ticked
    // one then marks the rows again. The count is set by hand because writing the selected flag
    // does not go through OnInviteFriendClick.
    list->ClearSelection();
    m_inviteChosen = 0;
    if (all != nullptr && all->IsChecked()) {
        for (int32_t row = 0; row < list->GetItemCount(); ++row) {
            list->GetRowData(row)->selected = true;
        }
        m_inviteChosen = list->GetItemCount();
    }
    ShowInviteChosen();
}

void CItemDlg::OnSendInvitation() {
    auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(Find("InviteFriendList"));
    if (list == nullptr) {
        return;
    }
    const bool    birthday = m_inviteCode == INVITE_BIRTHDAY_CODE;
    const int32_t cards    = birthday ? m_birthdayCards : m_weddingCards;
    // Counted from the rows, the same ticks that drive the sending loop below. With 5 cards, 5
    // ticked friends pass and 6 are refused as a whole; no part of the batch is sent.
    const int32_t chosen   = list->GetSelCount();
    if (chosen == 0) {
        InviteNotice("请选择要邀请的好友");
        return;
    }
    if (cards < chosen) {
        InviteNotice(birthday ? "生日卡数量不足" : "喜帖数量不足,请去商城购买");
        return;
    }
    // Both go to other players' mailboxes.
    CWordFilter       filter;
    const std::string title = filter.Filter(InviteEditText(Find("InvitationTitle")));
    const std::string text  = filter.Filter(InviteEditText(Find("InvitationText")));
    const uint8_t     kind  = birthday ? MAIL_KIND_BIRTHDAY : MAIL_KIND_WEDDING;
    m_inviteSent            = 0;
    // GetNextSel moves row on to the next ticked one, so the loop starts at -1 and has no step of
    // its own. The mail's field order is name, title, text, then the kind as one byte.
    for (int32_t row = -1; list->GetNextSel(&row);) {
        std::string friendName;
        list->GetCellText(row, INVITE_NAME_COLUMN, &friendName);
        CMsg mail(MSG_MAIL_SEND);
        mail << friendName << title << text;
        mail.WriteData(&kind, sizeof kind);
        GameSend(mail, 1);
        ++m_inviteSent;
    }
    m_inviteReplies   = 0;
    m_inviteDelivered = 0;
    // Disabled rather than hidden, because OnInvitationMailResult drops replies while the window
    // is not shown.
    EnableControl("WinInvitation", false);  // shown, waiting for the replies
}

void CItemDlg::OnInvitationMailResult(CMsg& msg) {
    Ctl2D::CCtlEventSink* const window = Find("WinInvitation");
    // A reply counts only while the window is shown and a round is running; any other mail result
    // is ignored here.
    if (window == nullptr || !window->IsShownFlag() || m_inviteSent == 0) {
        return;
    }
    int32_t result = -1;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a mail result without its result code; ignored");
        return;
    }
    ++m_inviteReplies;
    if (result == 0) {
        ++m_inviteDelivered;
    }
    // With 3 mails sent and results 0, 5, 0, the first two replies return here; the third brings
    // the count to 3 and the report says 2 of 3 arrived.
    if (m_inviteReplies < m_inviteSent) {
        return;
    }
    const bool wedding = m_inviteCode == INVITE_WEDDING_CODE;
    if (UI() != nullptr) {
        UI()->OpenMessageBox(1, 0, 0, 0);
        UI()->SetMessageString(Gbk("共发送") + std::to_string(m_inviteSent) +
                                      Gbk(wedding ? "份喜事贴，其中" : "份生日帖，其中") +
                                      std::to_string(m_inviteDelivered) + Gbk("份发送成功"));
    }
    // Cleared after the message has used them, and cleared here because OnCloseInvitation leaves
    // them alone. With m_inviteSent back at 0, a further reply is ignored.
    m_inviteSent = m_inviteReplies = m_inviteDelivered = 0;
    OnCloseInvitation();
    GameSend(CMsg(MSG_ITEM_LIST_MORE), 1);
}

// Both close buttons and the finished round end here. Title, text and ticks are dropped so that
// the next opening starts blank; the friend rows themselves stay.
void CItemDlg::OnCloseInvitation() {
    EnableControl("WinItemMain", true);
    EnableControl("WinInvitation", false);
    ShowControl("WinInvitation", false);
    ClearInviteEdit(Find("InvitationTitle"));
    ClearInviteEdit(Find("InvitationText"));
    SetLabel("InvitationNumRest", "");
    SetLabel("InvitationReceiver", "");
    m_inviteChosen = 0;
    if (auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(Find("InviteFriendList"))) {
        list->ClearSelection();
    }
    if (auto* const all = dynamic_cast<Ctl2D::CCtl3StateButton*>(Find("InviteAll"))) {
        all->SetChecked(false);
    }
}
