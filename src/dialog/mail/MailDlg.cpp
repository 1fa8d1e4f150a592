// The mailbox's list, reading view, write window and deletes. The list mirrors the mail cache in
// its order; a row's first cell is the mail id as text, which is how a reply finds its row.

#include "dialog/mail/MailDlg.h"

#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/social/FriendNameList.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

constexpr uint32_t MAIL_FRIEND_COLOUR = 0xff7a000e;
// Index into the local player's equippedByKind; the item code found there is looked up in
// MAIL_PAPERS.
constexpr int32_t  MAIL_PAPER_KIND    = 11;  // the equipped "信纸" item kind
// Both limits count bytes, not characters. A Chinese character takes two in GBK, so 40 bytes hold
// 20 of them and 400 bytes hold 200.
constexpr size_t   MAIL_TITLE_BYTES   = 40;
constexpr size_t   MAIL_TEXT_BYTES    = 400;
// The marks are named MailMap1 to MailMap6 and stand for the visible rows, so loops over them
// start at 1.
constexpr int32_t  MAIL_ROW_MARKS     = 6;
constexpr uint8_t  MAIL_NO_FAMILY     = 255;

struct MailPaperCode {
    int32_t code;
    uint8_t index;
};
// The letter papers a player can equip, shared with the bulletin board.
constexpr MailPaperCode MAIL_PAPERS[] = {
    {100729, 1},  {100730, 2},  {100731, 3},  {100732, 4},  {100733, 5},  {100759, 6},
    {100761, 7},  {100763, 8},  {100765, 9},  {100767, 10}, {100769, 11}, {100771, 12},
    {100773, 13}, {100886, 14}, {100885, 15}, {100974, 16},
};

}  // namespace

CMailDlg::CMailDlg() {
    SetEffectFlags(true, true, true);
}

CMailDlg::~CMailDlg() {
    if (UI() != nullptr) {
        // Only a box of ours: another's owner waits for its answer, and closing gives the
        // screen back, which is not ours to give.
        const auto own = m_ownBox.lock();
        // The token tells whether the box we opened still exists, and the comparison whether it is
        // the one now on the screen. Both must hold before it may be closed.
        if (own != nullptr && UI()->GetMessageBox() == *own) {
            UI()->CloseMessageBox();
        }
        if (m_waitingTake != 0) {
            UI()->SetDialogFlag(1);
        }
    }
    // Deleted before the last list page came, the owner's screen would stay dead.
    HoldScreen(false);
    if (UI() != nullptr && IsCreated()) {
        // The layout goes with the dialog, or it stays on the dialog layer over the next one;
        // a screen another disabled stays as it was.
        const Ctl2D::CCtlStatic* const screen    = UI()->GetLayerRoot(UI_LAYER_SCREEN);
        // Noted before the layout is closed, as the state can't be told apart afterwards.
        const bool                     screenOff = screen != nullptr && screen->IsDisabled();
        CloseOwnDialogLayout();
        if (screenOff) {
            UI()->EnableScreen(false);
        }
    }
}

// Call it before Create, which writes the name into the address field; Update then opens the write
// window. A null or empty name leaves an earlier one in place.
void CMailDlg::SetRecipient(const char* name) {
    if (name != nullptr && name[0] != '\0') {
        m_recipient = GbkTruncate(name, NAME_BYTES);
    }
}

// --- building ---------------------------------------------------------------------------------

void CMailDlg::Create() {
    LoadUIPictures(PICTURES, "mailbox");
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    // Must come before any Show, Enable or SetLabel: these look only in the map filled here and
    // silently skip a name that isn't in it.
    FindControls();
    BindControls();
    ShowEnable("namepet", false);
    Show("winForscroll", true);
    for (int32_t i = 0; i < READING_BACKGROUNDS; ++i) {
        Show("MailBG" + std::to_string(i), false);
    }
    for (int32_t i = 0; i < WRITING_BACKGROUNDS; ++i) {
        Show("NewMailBG" + std::to_string(i), false);
    }
    for (int32_t i = 1; i <= MAIL_ROW_MARKS; ++i) {
        Show("MailMap" + std::to_string(i), false);
    }
    for (const char* name : {"SetRcv", "Accept", "Refuse", "MutiSend"}) {
        Show(name, false);
    }
    ShowEnable("FriendList", false);
    Enable("ReplyMail", false);
    Enable("SaveAttachment", false);
    ShowEnable("WinSendMail", false);
    Show("WinMap1", false);
    UpdateDeleteButtons();

    const CPlayerInfo* const local    = LocalPlayerRecord();
    // A missing player record counts as having no family. The flag chooses one of two button
    // pairs, NewMail2 with Close2 or NewMail with Close1, so just one pair is visible.
    const bool               noFamily = local == nullptr || local->familyByte == MAIL_NO_FAMILY;
    Show("NewMail2", noFamily);
    Show("Close2", noFamily);
    Show("NewMail", !noFamily);
    Show("Close1", !noFamily);

    LoadIcons();
    LoadPreviewModel();
    FillFriendList();
    // The list comes in pages. The screen is held from here until OnMailListAck has seen the last
    // page.
    Send(CMsg(MSG_MAIL_LIST_REQUEST));
    HoldScreen(true);
    // Only the field is filled here; the write window itself is opened by the first Update.
    if (!m_recipient.empty()) {
        SetEdit("EditMailAddress", m_recipient);
    }
    // No mail is chosen yet; OnMailSelected sets the id.
    m_selectedMail = -1;
    m_billAction   = BILL_NONE;
}

// Collects the controls by name once. A name the layout lacks is left out of the map, and C then
// answers null for it.
void CMailDlg::FindControls() {
    const auto find = [this](const std::string& name) {
        if (Ctl2D::CCtlEventSink* const control = UI()->FindControl(name)) {
            m_controls[name] = control;
        }
    };
    for (const char* name :
         {"WinMailList",     "winForscroll",   "MailShowList",  "DelAllMail",      "DelMail",
          "MailSenderLabel", "MailTitleLabel", "MailTextLabel", "AttachRcv",       "SetRcv",
          "AttachRcvName",   "AttachRcvLevel", "ReplyMail",     "SaveAttachment",  "Accept",
          "Refuse",          "NewMail",        "Close1",        "NewMail2",        "Close2",
          "MutiSend",        "Close",          "WinSendMail",   "EditMailAddress", "EditMailTitle",
          "EditMailText",    "Friend",         "WinMap1",       "FriendList",      "SendMail",
          "CloseSend",       "CloseSend1",     "namepet",       "Petname",         "nameok",
          "namecansel"}) {
        find(name);
    }
    for (int32_t i = 0; i < READING_BACKGROUNDS; ++i) {
        find("MailBG" + std::to_string(i));
    }
    for (int32_t i = 0; i < WRITING_BACKGROUNDS; ++i) {
        find("NewMailBG" + std::to_string(i));
    }
    for (int32_t i = 1; i <= MAIL_ROW_MARKS; ++i) {
        find("MailMap" + std::to_string(i));
    }
    // Each is null when the control is missing or of another type, so the users of these three
    // test them first.
    m_mailList   = dynamic_cast<Ctl2D::CCtlReportList*>(C("MailShowList"));
    m_friendList = dynamic_cast<Ctl2D::CCtlReportList*>(C("FriendList"));
    m_preview    = dynamic_cast<Ctl2D::CCtlAvtShow*>(C("AttachRcv"));
}

void CMailDlg::BindControls() {
    // Binds a member function that takes no arguments; the event's own are dropped. A missing
    // control is skipped, which lets one table of names serve layouts that lack some of them.
    const auto click = [this](const char* name, void (CMailDlg::*handler)()) {
        if (Ctl2D::CCtlEventSink* const control = C(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, handler](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { (this->*handler)(); }));
        }
    };
    click("DelAllMail", &CMailDlg::OnDeleteAllMail);
    click("DelMail", &CMailDlg::OnDeleteMail);
    click("ReplyMail", &CMailDlg::OnReplyMail);
    click("SaveAttachment", &CMailDlg::OnSaveAttachment);
    click("Accept", &CMailDlg::OnAccept);
    click("Refuse", &CMailDlg::OnRefuse);
    click("NewMail", &CMailDlg::OnNewMail);
    click("NewMail2", &CMailDlg::OnNewMail);
    click("MutiSend", &CMailDlg::OnFamilyMail);
    click("Friend", &CMailDlg::OnFriendButton);
    click("SendMail", &CMailDlg::OnSendMail);
    // Both buttons leave the write window and return to the list; neither closes the mailbox.
    click("CloseSend", &CMailDlg::CloseWriteWindow);
    click("CloseSend1", &CMailDlg::CloseWriteWindow);
    click("nameok", &CMailDlg::OnPartnerNameOk);
    click("namecansel", &CMailDlg::OnPartnerNameCancel);
    for (const char* name : {"Close", "Close1", "Close2"}) {
        if (Ctl2D::CCtlEventSink* const control = C(name)) {
            // Calls the base class on purpose. Close of this class would only shut the write
            // window when that is open.
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { CDialogBase::Close(); }));
            SetCancelControl(control);
        }
    }
    if (m_mailList != nullptr) {
        m_mailList->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnMailSelected(row); }));
    }
    if (m_friendList != nullptr) {
        m_friendList->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnFriendSelected(row); }));
    }
}

// Without the picture manager both frames keep their initial state, and SetRowIcon sets no picture
// for a frame whose texture is 0.
void CMailDlg::LoadIcons() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    m_readIcon   = g_pUIPicMgr->GetAnim("MailDlg\\MailDlg26.an");
    m_unreadIcon = g_pUIPicMgr->GetAnim("MailDlg\\MailDlg27.an");
}

void CMailDlg::LoadPreviewModel() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (m_preview == nullptr || local == nullptr) {
        return;
    }
    // The pack is switched only around the model's loading. The early return above stands before
    // the switch, so no path through here leaves it switched.
    SetCurrentPack("Datas\\Avatar.bin");
    m_preview->LoadModel(local->gender != 0 ? "mshop0001.hrc" : "wshop0001.hrc",
                         local->gender == 1 ? 1 : 0);
    m_preview->SetViewMode(0);
    ResetCurrentPack();
}

void CMailDlg::OnOpened() {
    OnShow();
}

// The attachment's preview is hidden for the transition and shown again by OnOpened; nothing else
// in the window is touched.
void CMailDlg::OnTransition() {
    OnHide();
}

void CMailDlg::OnShow() {
    Show("AttachRcv", true);
}

void CMailDlg::OnHide() {
    Show("AttachRcv", false);
}

// --- small helpers ----------------------------------------------------------------------------

Ctl2D::CCtlEventSink* CMailDlg::C(const std::string& name) const {
    const auto it = m_controls.find(name);
    return it != m_controls.end() ? it->second : nullptr;
}

void CMailDlg::Show(const std::string& name, bool show) const {
    if (Ctl2D::CCtlEventSink* const control = C(name)) {
        control->Show(show);
    }
}

void CMailDlg::Enable(const std::string& name, bool enable) const {
    if (Ctl2D::CCtlEventSink* const control = C(name)) {
        control->Enable(enable);
    }
}

void CMailDlg::ShowEnable(const std::string& name, bool on) const {
    Show(name, on);
    Enable(name, on);
}

void CMailDlg::SetLabel(const std::string& name, const std::string& text) const {
    // The cast of a null pointer is null too, so a missing control and one of another type are
    // both passed over.
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C(name))) {
        label->SetText(text);
    }
}

std::string CMailDlg::EditText(const std::string& name) const {
    const auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(C(name));
    // A missing edit reads as an empty text. For the address, OnSendMail then reports an empty
    // recipient and sends nothing.
    return edit != nullptr ? edit->GetTextEngine()->GetText() : std::string();
}

void CMailDlg::SetEdit(const std::string& name, const std::string& text) const {
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(C(name))) {
        edit->GetTextEngine()->SetText(text.c_str());
    }
}

void CMailDlg::SetChecked(const std::string& name, bool on) const {
    if (auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(C(name))) {
        box->SetChecked(on);
    }
}

void CMailDlg::Box(const char* utf8) {
    BoxGbk(Gbk(utf8));
}

void CMailDlg::BoxGbk(const std::string& gbk) {
    OpenBox(1, gbk);
}

// Every box of the mailbox is opened through here, so that m_ownBox knows it. The destructor
// relies on this to close our box and leave another owner's alone.
void CMailDlg::OpenBox(int32_t kind, const std::string& gbk) {
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(kind, 0, 0, 0);
    if (!gbk.empty()) {
        UI()->SetMessageString(gbk);
    }
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        m_ownBox = box->GetLife();
    }
}

// Opens a box of kind 3 and passes its answer to the handler, which gets any answer and must test
// for NOTICE_OK itself.
void CMailDlg::Ask(const std::string& gbk, void (CMailDlg::*handler)(int32_t)) {
    OpenBox(3, gbk);
    if (CNoticeDlg* const box = UI() != nullptr ? UI()->GetMessageBox() : nullptr) {
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), this, handler](int32_t a) {
            // The box may answer after the dialog is deleted. The token is tested before the
            // captured dialog pointer is used.
            if (life.lock() != nullptr) {
                (this->*handler)(a);
            }
        }));
    }
}

void CMailDlg::Send(const CMsg& msg, int flag) const {
    GameSend(msg, flag);
}

// Only a change reaches the screen. A release without a hold of ours does nothing, so the
// destructor can call it at any time without enabling a screen that another disabled.
void CMailDlg::HoldScreen(bool hold) {
    if (hold == (m_screenHeld != 0)) {
        return;
    }
    m_screenHeld = hold ? 1 : 0;
    if (UI() != nullptr) {
        UI()->EnableScreen(!hold);
    }
}

// --- messages ---------------------------------------------------------------------------------

void CMailDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        // The message is only a signal; the names are read from g_pFriendNameList, not from its
        // body.
        case MSG_FRIEND_LIST:
            FillFriendList();
            break;
        case MSG_MAIL_LIST:
            OnMailListAck(*msg);
            break;
        case MSG_MAIL_CONTENT:
            OnMailContentAck(*msg);
            break;
        // Both kinds of sending are answered with the same result codes.
        case MSG_MAIL_SENT:
        case MSG_FAMILY_MAIL_SENT:
            OnSendMailAck(*msg);
            break;
        case MSG_MAIL_DELETED:
            OnDeleteMailAck(*msg);
            break;
        case MSG_MAIL_DELETED_ALL:
            OnDeleteAllAck();
            break;
        case MSG_MAIL_BILL_ANSWERED:
            OnBillAck(*msg);
            break;
        case MSG_MAIL_ATTACHMENT_TAKEN:
            OnTakeAttachmentAck(*msg);
            break;
        case MSG_STORAGE_EXPANDED:
            OnBuySpaceAck(*msg);
            break;
        default:
            break;
    }
}

// --- the list ---------------------------------------------------------------------------------

void CMailDlg::FillFriendList() {
    if (m_friendList == nullptr) {
        return;
    }
    // Emptied first, because this runs at Create and again on every friend list message; the names
    // would otherwise pile up. Without the name list the control stays empty.
    m_friendList->DeleteAllItems();
    if (g_pFriendNameList == nullptr) {
        return;
    }
    for (const std::string& name : g_pFriendNameList->GetNames()) {
        // The row is added blank and its text set afterwards, since that call also takes the
        // colour.
        const int32_t row = m_friendList->AddItem("");
        m_friendList->SetItemText(row, 0, name.c_str(), 0, MAIL_FRIEND_COLOUR);
    }
}

// Reads only the page's count and its flag for more pages. While the flag is set nothing is drawn
// and the screen stays held; the last page releases the screen and fills the list from the cache.
void CMailDlg::OnMailListAck(CMsg& msg) {
    int32_t count = 0;
    uint8_t more  = 0;
    msg.ReadData(&count, 4);
    MsgReadByte(msg, more);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a mail list page without its count; the mailbox waits for the next");
        return;
    }
    if (more != 0) {
        return;  // the owner stored the page; the list refills once, on the last
    }
    HoldScreen(false);
    FillMailList();
}

void CMailDlg::FillMailList() {
    if (m_mailList == nullptr) {
        return;
    }
    m_mailList->DeleteAllItems();
    if (g_pMailCache != nullptr) {
        CMailCache::Iterator it;
        for (const MailRecord* mail = g_pMailCache->First(it); mail != nullptr;
             mail                   = g_pMailCache->Next(it)) {
            // The id goes in twice: as text in cell 0, where FindItem looks for it after a reply,
            // and as the row's data below, from which OnMailSelected takes it. Both must stay in
            // step.
            const int32_t row = m_mailList->AddItem(std::to_string(mail->mailId).c_str());
            SetRowIcon(row, mail->isRead != 0);
            // Column 1 must remain the sender: OnReplyMail takes the address from it.
            m_mailList->SetItemText(row, 1, mail->senderName);
            m_mailList->SetItemText(row, 2, mail->longText);
            m_mailList->SetItemText(row, 3, mail->shortText);
            m_mailList->SetItemData(row, mail->mailId);
        }
    }
    // Runs for an empty cache too, and then disables both delete buttons.
    UpdateDeleteButtons();
}

void CMailDlg::UpdateDeleteButtons() {
    const bool any = g_pMailCache != nullptr && g_pMailCache->Count() > 0;
    Enable("DelAllMail", any);
    Enable("DelMail", any);
}

void CMailDlg::SetRowIcon(int32_t row, bool read) {
    const TexFrame& icon = read ? m_readIcon : m_unreadIcon;
    if (m_mailList != nullptr && icon.texture != 0) {
        const DevRect rect{icon.left, icon.top, icon.right, icon.bottom};
        m_mailList->SetCellPicture(row, 0, icon.texture, &rect, true);
    }
}

// --- reading ----------------------------------------------------------------------------------

void CMailDlg::OnMailSelected(int32_t row) {
    Enable("DelAllMail", true);
    Enable("DelMail", true);
    Enable("ReplyMail", true);
    int32_t id = -1;
    // A row without data leaves the id at -1, and the function ends here with the earlier
    // selection unchanged.
    if (m_mailList == nullptr || !m_mailList->GetItemData(row, &id) || g_pMailCache == nullptr) {
        return;
    }
    MailRecord* const mail = g_pMailCache->Find(id);
    if (mail == nullptr) {
        return;
    }
    m_selectedMail = id;
    // Off until the content is known. ShowKindButtons enables it again if the mail has an
    // attachment.
    Enable("SaveAttachment", false);
    if (mail->hasContent != 0) {
        ShowContent(*mail);  // read before: the content is the cache's
        return;
    }
    // The first reading goes to the server by mail id. OnMailContentAck stores the content in the
    // cached record, so a later click on the same mail is answered without a request.
    CMsg request(MSG_MAIL_CONTENT_REQUEST);
    request.WriteData(&id, 4);
    Send(request);
}

void CMailDlg::OnMailContentAck(CMsg& msg) {
    int32_t id = 0, result = 0;
    msg.ReadData(&id, 4);
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a mail content without its id and result; ignored");
        return;
    }
    // The record is looked up by the reply's id, as the mail may have left the cache since the
    // request.
    MailRecord* const mail = g_pMailCache != nullptr ? g_pMailCache->Find(id) : nullptr;
    if (result != 0 || mail == nullptr) {
        return;
    }
    // A record that already has its content isn't read again. When the reading fails, the view
    // keeps what it showed.
    if (mail->hasContent == 0 && !ReadMailContent(msg, *mail)) {
        return;
    }
    ShowContent(*mail);
}

void CMailDlg::ShowContent(MailRecord& mail) {
    // Runs for every mail shown, as the buttons depend on the kind of the mail and the previous
    // one may have been of another kind.
    ShowKindButtons(mail);
    SetLabel("MailSenderLabel", mail.senderName);
    SetLabel("MailTitleLabel", mail.shortText);
    SetLabel("MailTextLabel", mail.text);
    // Both labels are cleared explicitly; they would otherwise keep the attachment of the mail
    // read before.
    if (mail.attachCode == MAIL_NO_ATTACHMENT) {
        SetLabel("AttachRcvName", "");
        SetLabel("AttachRcvLevel", "");
    } else {
        SetLabel("AttachRcvName", mail.attachName);
        SetLabel("AttachRcvLevel", Gbk("等级限制：") + " " + std::to_string(mail.attachLevel));
    }
    // All backgrounds are hidden before one is shown, so two never overlap. A kind at or above
    // READING_BACKGROUNDS has none.
    for (int32_t i = 0; i < READING_BACKGROUNDS; ++i) {
        Show("MailBG" + std::to_string(i), false);
    }
    if (mail.kind < READING_BACKGROUNDS) {
        Show("MailBG" + std::to_string(mail.kind), true);
    }
    ShowPreview(mail.attachCode);
    // Every mail read is marked, whatever its attachment.
    if (mail.isRead == 0) {
        // The cached record is changed as well as the row's icon, so the mark survives the next
        // FillMailList.
        mail.isRead = 1;
        if (m_mailList != nullptr) {
            // The row is searched by the id as text, since rows move when mails are deleted.
            const int32_t row = m_mailList->FindItem(std::to_string(mail.mailId).c_str());
            if (row >= 0) {
                SetRowIcon(row, true);
            }
        }
    }
}

void CMailDlg::ShowKindButtons(const MailRecord& mail) {
    const uint8_t kind = mail.kind;
    // An answered bill shows its two buttons disabled. These two kinds are tested before the range
    // below, so one that also lies in that range still can't be answered again.
    if (kind == KIND_BILL_REFUSED || kind == KIND_BILL_PAID) {
        Show("Accept", true);
        Show("Refuse", true);
        Enable("Accept", false);
        Enable("Refuse", false);
        Show("ReplyMail", false);
        Show("SaveAttachment", false);
    } else if (kind >= KIND_BREAK_UP) {
        ShowEnable("Accept", true);
        ShowEnable("Refuse", true);
        Show("ReplyMail", false);
        Show("SaveAttachment", false);
    } else {
        Show("Accept", false);
        Show("Refuse", false);
        ShowEnable("ReplyMail", true);
        Show("SaveAttachment", true);
        // The button is visible on every ordinary mail but works only when there is something to
        // take.
        Enable("SaveAttachment", mail.attachCode != MAIL_NO_ATTACHMENT);
    }
}

// Used after a delete, when the mail on view is gone. The four buttons are hidden, and
// ShowKindButtons brings back those that the next mail needs.
void CMailDlg::ClearReadingView() {
    for (const char* name : {"MailSenderLabel", "MailTitleLabel", "MailTextLabel", "AttachRcvName",
                             "AttachRcvLevel"}) {
        SetLabel(name, "");
    }
    ClearPreview();
    for (const char* name : {"Accept", "Refuse", "ReplyMail", "SaveAttachment"}) {
        Show(name, false);
    }
}

// --- writing ----------------------------------------------------------------------------------

uint8_t CMailDlg::PaperIndex(int32_t code) {
    for (const MailPaperCode& paper : MAIL_PAPERS) {
        if (paper.code == code) {
            return paper.index;
        }
    }
    return 0;
}

uint8_t CMailDlg::TakePaperIndex() const {
    return LocalPaperIndex();
}

uint8_t CMailDlg::LocalPaperIndex() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    // Without a player record, or with no items, the paper is 0 and the equipped code isn't looked
    // at.
    if (local == nullptr || g_pMyItemList == nullptr || g_pMyItemList->items.empty()) {
        return 0;
    }
    return PaperIndex(local->equippedByKind[MAIL_PAPER_KIND]);
}

void CMailDlg::ShowWritingBackground(int32_t index) {
    for (int32_t i = 0; i < WRITING_BACKGROUNDS; ++i) {
        // Shows the one that matches and hides the others in the same pass. An index outside the
        // range hides them all.
        Show("NewMailBG" + std::to_string(i), i == index);
    }
}

// The write window takes the list's place: drawn over a list still shown, the list's lines and
// the reading view would show through around its paper.
void CMailDlg::OpenWriteWindow() {
    ShowEnable("WinSendMail", true);
    ShowEnable("WinMailList", false);
}

void CMailDlg::OnNewMail() {
    OpenWriteWindow();
    // Takes back what OnFamilyMail did, which hides the friend button and locks the address.
    Show("Friend", true);
    Enable("EditMailAddress", true);
    m_familyMail = 0;
    m_paperIndex = TakePaperIndex();
    ShowWritingBackground(m_paperIndex);
}

void CMailDlg::OnReplyMail() {
    if (m_mailList == nullptr || m_mailList->GetCurSel() < 0) {
        return;
    }
    std::string sender;
    // The sender is taken from column 1 of the selected row, not from the label in the reading
    // view.
    m_mailList->GetCellText(m_mailList->GetCurSel(), 1, &sender);
    OpenWriteWindow();
    m_familyMail = 0;
    m_paperIndex = TakePaperIndex();
    ShowWritingBackground(m_paperIndex);
    SetEdit("EditMailAddress", sender);
}

void CMailDlg::OnFamilyMail() {
    OpenWriteWindow();
    Show("Friend", false);
    // A text for the reader only: the family message carries no recipient. It still has to be
    // there, because OnSendMail refuses an empty address before it looks at m_familyMail.
    SetEdit("EditMailAddress", Gbk("家族全体成员"));
    Enable("EditMailAddress", false);
    m_familyMail = 1;
    ShowWritingBackground(m_paperIndex);
}

void CMailDlg::Update() {
    // Does its work once: the name is cleared below, so later frames end here. An empty control
    // map means that the layout was not loaded, and the name is kept.
    if (m_recipient.empty() || m_controls.empty()) {
        return;
    }
    // The name reached the address at Create; the window opens on the first frame.
    OpenWriteWindow();
    m_recipient.clear();
    m_familyMail = 0;
    m_paperIndex = TakePaperIndex();
    ShowWritingBackground(m_paperIndex);
}

void CMailDlg::OnFriendButton() {
    const Ctl2D::CCtlEventSink* const list = C("FriendList");
    // The friend list is its own switch: open means shown and enabled, and any other state opens
    // it.
    if (list != nullptr && list->IsShownFlag() && !list->IsDisabled()) {
        Show("WinMap1", false);
        ShowEnable("FriendList", false);
    } else {
        Show("WinMap1", true);
        ShowEnable("FriendList", true);
    }
}

void CMailDlg::OnFriendSelected(int32_t row) {
    std::string name;
    if (m_friendList == nullptr || !m_friendList->GetCellText(row, 0, &name)) {
        return;
    }
    SetEdit("EditMailAddress", name);
    ShowEnable("FriendList", false);
    // The button is set back by hand, since the list was closed by a choice and not by a click on
    // it.
    SetChecked("Friend", false);
    Show("WinMap1", false);
}

void CMailDlg::ClearWriteFields() {
    for (const char* name : {"EditMailAddress", "EditMailTitle", "EditMailText"}) {
        SetEdit(name, "");
    }
}

// Undoes OpenWriteWindow and closes the friend list. It also empties the fields, so cancelling and
// a successful send both discard the typed text.
void CMailDlg::CloseWriteWindow() {
    ShowEnable("WinSendMail", false);
    ShowEnable("WinMailList", true);
    Show("WinMap1", false);
    SetChecked("Friend", false);
    ShowEnable("FriendList", false);
    ClearWriteFields();
}

void CMailDlg::OnSendMail() {
    // Cut to its limit first, so the test for an empty name sees what would be sent.
    const std::string recipient = GbkTruncate(EditText("EditMailAddress"), NAME_BYTES);
    if (recipient.empty()) {
        Box("收件人不能为空");
        return;
    }
    CWordFilter       filter;
    const std::string title = GbkTruncate(EditText("EditMailTitle"), MAIL_TITLE_BYTES);
    // A title that the filter would change is refused, and the player must retype it. The text
    // below is handled differently: it is filtered and sent without a question.
    if (filter.Filter(title) != title) {
        Box("邮件主题包含非法字符，请重新输入");
        return;
    }
    const std::string text = filter.Filter(GbkTruncate(EditText("EditMailText"), MAIL_TEXT_BYTES));
    SetChecked("Friend", false);
    Show("WinMap1", false);
    Show("FriendList", false);
    if (m_familyMail == 0) {
        // A paper travels as its index plus 2, and 0 stays 0 for none: index 1 is sent as 3 and
        // index 16 as 18.
        const int32_t paper = m_paperIndex != 0 ? m_paperIndex + 2 : 0;
        CMsg          mail(MSG_MAIL_SEND);
        mail << recipient << title << text;
        mail.WriteData(&paper, 4);
        Send(mail);
    } else {
        CMsg mail(MSG_FAMILY_MAIL_SEND);
        mail << title << text;
        // Unlike an ordinary mail, this one goes through the security password and names no
        // recipient.
        CSecurityPassword::GetInstance().Send(mail, 1);
    }
    Send(CMsg(MSG_PLAYER_INFO_REQUEST));
}

void CMailDlg::OnSendMailAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a mail send result without its code; ignored");
        return;
    }
    switch (result) {
        // Success alone closes the window. After a failure the typed mail stays, so that it can be
        // corrected and sent again. A code not listed here shows nothing.
        case 0:
            Box("邮件已发送");
            CloseWriteWindow();
            break;
        case 1:
            Box("邮件发送失败,收件人昵称不正确");
            break;
        case 2:
            Box("信件Title或内容过长");
            break;
        case 4:
            Box("发送失败，对方信箱已满");
            break;
        case -1:
            Box("非族长不能使用此功能");
            break;
        default:
            break;
    }
}

// --- deleting ---------------------------------------------------------------------------------

void CMailDlg::OnDeleteMail() {
    // No question is asked unless the selected mail is still in the cache.
    if (g_pMailCache == nullptr || g_pMailCache->Find(m_selectedMail) == nullptr) {
        return;
    }
    Ask(Gbk("确定要删除邮件？"), &CMailDlg::OnDeleteMailAnswer);
}

void CMailDlg::OnDeleteMailAnswer(int32_t answer) {
    if (answer != NOTICE_OK) {
        return;
    }
    // With one mail or none left, this request empties the box, so the button is disabled without
    // waiting for the reply.
    if (g_pMailCache == nullptr || g_pMailCache->Count() <= 1) {
        Enable("DelMail", false);
    }
    CMsg request(MSG_MAIL_DELETE);
    request.WriteData(&m_selectedMail, 4);
    Send(request);
}

void CMailDlg::OnDeleteMailAck(CMsg& msg) {
    int32_t id = 0, result = 0;
    msg.ReadData(&id, 4);
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a mail delete result without its id and code; ignored");
        return;
    }
    // On failure the row, the cache and the reading view are all left as they were.
    if (result != 0) {
        Box("邮件删除失败");
        return;
    }
    if (m_mailList != nullptr) {
        const int32_t row = m_mailList->FindItem(std::to_string(id).c_str());
        if (row >= 0) {
            // Worked out before the row is removed. With row 7 and first visible row 5 the place
            // is 2, which is the mark MailMap3. A row scrolled out of view has no mark to hide.
            const int32_t visible = row - m_mailList->GetFirstVisible();
            m_mailList->RemoveItem(row);
            if (visible >= 0 && visible < MAIL_ROW_MARKS) {
                Show("MailMap" + std::to_string(visible + 1), false);
            }
        }
    }
    if (g_pMailCache != nullptr) {
        // Removed from the cache too, or the next FillMailList would bring the row back.
        g_pMailCache->Remove(id);
    }
    ClearReadingView();
}

void CMailDlg::OnDeleteAllMail() {
    Ask(Gbk("确定要删除全部邮件？"), &CMailDlg::OnDeleteAllAnswer);
}

void CMailDlg::OnDeleteAllAnswer(int32_t answer) {
    if (answer != NOTICE_OK) {
        return;
    }
    // The delete request goes first and a fresh list is asked for after it. The screen is then
    // held until OnMailListAck receives the last page.
    CMsg request(MSG_MAIL_DELETE_ALL);
    MsgWriteByte(request, 0);
    Send(request);
    Enable("DelAllMail", false);
    Send(CMsg(MSG_MAIL_LIST_REQUEST));
    HoldScreen(true);
}

// Needs no field of the message. It empties the list, the cache and the reading view together, so
// no row is left that points to a mail no longer there.
void CMailDlg::OnDeleteAllAck() {
    if (m_mailList != nullptr) {
        m_mailList->DeleteAllItems();
    }
    if (g_pMailCache != nullptr) {
        g_pMailCache->Clear();
    }
    ClearReadingView();
    for (int32_t i = 1; i <= MAIL_ROW_MARKS; ++i) {
        Show("MailMap" + std::to_string(i), false);
    }
}

// --- closing ----------------------------------------------------------------------------------

void CMailDlg::Close() {
    const Ctl2D::CCtlEventSink* const write = C("WinSendMail");
    if (write != nullptr && write->IsShownFlag()) {
        CloseWriteWindow();
        return;
    }
    CDialogBase::Close();
}
