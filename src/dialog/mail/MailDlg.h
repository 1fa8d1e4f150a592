#pragma once

// The mailbox: the list of the player's mails with a reading view, a write window over it and a
// small window that names a partner taken from a mail. Mails live in the mail cache, which the
// owning state fills from the list (6001) before the dialog sees it; the dialog reads and marks
// them there. Request mails (bills, couple and ring requests) and attachments are answered in
// MailDlg_Requests.cpp.
//
// The one rule: whatever the dialog disables of its owner's screen it enables again, on the last
// list page or when it is deleted before that page came.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "dialog/DialogBase.h"
#include "net/Msg.h"
#include "system/TextureMgr.h"

struct MailRecord;
namespace Ctl2D {
class CCtlAvtShow;
class CCtlReportList;
}  // namespace Ctl2D

// What the attachment preview does for an item code; plain data so the table reads as one.
struct MailPreviewPlan {
    enum class Kind : uint8_t {
        None,     // no attachment
        Clothes,  // a shop skeleton dressed in the item
        Item,     // the view's own item display
        SetRcv,   // the "SetRcv" window instead of a model
        PetItem,  // the view's pet item display
        Picture,  // a flat picture from the pet or baby dress table
        Prop,     // the prop skeleton with a mesh in part slot 1
    };
    Kind        kind      = Kind::None;
    const char* pack      = nullptr;  // selected for the preview; null: the dialog's own
    const char* skeleton  = nullptr;  // loaded first when set
    int32_t     viewMode  = -1;       // set when not -1
    int32_t     petKind   = 0;        // PetItem: 1 or 9
    bool        babyTable = false;    // Picture: the baby dress table, else the pet one
    int32_t     meshCode  = 0;        // Prop: the dress-table code whose mesh is shown
};

class CMailDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT     = "MailDlg\\MailDlg.xml";
    static constexpr const char* PICTURES   = "MailDlg\\";
    static constexpr size_t      NAME_BYTES = 16;  // a nickname without its zero

    // Bill actions: what the pending 5019 answers.
    static constexpr int32_t BILL_NONE   = 0;
    static constexpr int32_t BILL_PAY    = 1;
    static constexpr int32_t BILL_REFUSE = 2;

    // Mail kinds of the reading view's buttons.
    static constexpr uint8_t KIND_BREAK_UP       = 99;
    static constexpr uint8_t KIND_COUPLE_FIRST   = 100;
    static constexpr uint8_t KIND_COUPLE_LAST    = 119;
    static constexpr uint8_t KIND_BILL           = 200;
    static constexpr uint8_t KIND_BILL_REFUSED   = 201;
    static constexpr uint8_t KIND_BILL_PAID      = 202;
    static constexpr int32_t READING_BACKGROUNDS = 19;
    static constexpr int32_t WRITING_BACKGROUNDS = 17;

    CMailDlg();
    ~CMailDlg() override;

    // A nickname to write to, set before the first frame; an empty name changes nothing, a
    // longer one is cut to a nickname's bytes.
    void SetRecipient(const char* name);

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;
    void Cancel() override { Close(); }
    void OnOpened() override;
    void OnTransition() override;
    void OnShow();
    void OnHide();
    // With the write window open only that closes; otherwise the dialog.
    void Close();

    // The preview of an attachment code; also for the tests.
    static MailPreviewPlan PlanPreview(int32_t code);
    // The letter paper index (0..16) of an equipped paper item code.
    static uint8_t PaperIndex(int32_t code);
    // The index of the paper the local player has equipped; 0 while he owns no item.
    static uint8_t LocalPaperIndex();

    int32_t GetSelectedMail() const { return m_selectedMail; }
    int32_t GetBillAction() const { return m_billAction; }
    uint8_t GetPaperIndex() const { return m_paperIndex; }
    bool    IsFamilyMail() const { return m_familyMail != 0; }
    bool    HoldsScreen() const { return m_screenHeld != 0; }

    // Controls and replies, named after what they answer.
    void OnMailSelected(int32_t row);
    void OnNewMail();
    void OnReplyMail();
    void OnFamilyMail();
    void OnFriendButton();
    void OnFriendSelected(int32_t row);
    void CloseWriteWindow();
    void OnSendMail();
    void OnDeleteMail();
    void OnDeleteMailAnswer(int32_t answer);
    void OnDeleteAllMail();
    void OnDeleteAllAnswer(int32_t answer);
    void OnAccept();
    void OnRefuse();
    void OnConfirmAnswer(int32_t answer);
    void OnSaveAttachment();
    void OnPartnerNameOk();
    void OnPartnerNameCancel();

private:
    friend class CMailDlgTestAccess;

    void                  FindControls();
    void                  BindControls();
    void                  LoadIcons();
    void                  LoadPreviewModel();
    Ctl2D::CCtlEventSink* C(const std::string& name) const;
    void                  Show(const std::string& name, bool show) const;
    void                  Enable(const std::string& name, bool enable) const;
    void                  ShowEnable(const std::string& name, bool on) const;
    void                  SetLabel(const std::string& name, const std::string& text) const;
    std::string           EditText(const std::string& name) const;
    void                  SetEdit(const std::string& name, const std::string& text) const;
    void                  SetChecked(const std::string& name, bool on) const;
    void                  Box(const char* utf8);
    void                  BoxGbk(const std::string& gbk);
    void                  OpenBox(int32_t kind, const std::string& gbk);  // empty: no text
    // A question box (OK and Cancel) whose answer goes to the handler while the dialog lives.
    void Ask(const std::string& gbk, void (CMailDlg::*handler)(int32_t));
    void Send(const CMsg& msg, int flag = 1) const;
    void HoldScreen(bool hold);

    void    FillFriendList();
    void    FillMailList();
    void    UpdateDeleteButtons();
    void    SetRowIcon(int32_t row, bool read);
    void    OpenWriteWindow();
    void    ShowWritingBackground(int32_t index);
    uint8_t TakePaperIndex() const;
    void    ClearReadingView();
    void    ClearWriteFields();

    void OnMailListAck(CMsg& msg);
    void OnMailContentAck(CMsg& msg);
    void ShowContent(MailRecord& mail);
    void ShowKindButtons(const MailRecord& mail);
    void OnSendMailAck(CMsg& msg);
    void OnDeleteMailAck(CMsg& msg);
    void OnDeleteAllAck();
    void OnBillAck(CMsg& msg);
    void OnTakeAttachmentAck(CMsg& msg);
    void OnBuySpaceAck(CMsg& msg);

    void ShowPreview(int32_t code);
    void ShowClothes(Ctl2D::CCtlAvtShow& view, int32_t code);
    void ClearPreview();
    void AskRequest(const std::string& gbk, CMsg request);
    void Answer(bool accept);

    std::unordered_map<std::string, Ctl2D::CCtlEventSink*> m_controls;
    Ctl2D::CCtlReportList*                                 m_mailList   = nullptr;
    Ctl2D::CCtlReportList*                                 m_friendList = nullptr;
    Ctl2D::CCtlAvtShow*                                    m_preview    = nullptr;

    uint8_t                     m_familyMail = 0;
    uint8_t                     m_paperIndex = 0;
    TexFrame                    m_readIcon;  // first frames of the two icons; texture 0: none
    TexFrame                    m_unreadIcon;
    CMsg                        m_held;
    uint8_t                     m_heldValid    = 0;
    int32_t                     m_selectedMail = -1;
    std::string                 m_recipient;  // preset, GBK, at most NAME_BYTES
    int32_t                     m_billAction  = BILL_NONE;
    int32_t                     m_billMail    = -1;  // the mail the pending 5019 answers
    uint8_t                     m_screenHeld  = 0;  // the owner's screen is disabled by this dialog
    uint8_t                     m_waitingTake = 0;  // 6012 out, the waiting box open
    std::weak_ptr<CDialogBase*> m_ownBox;           // the last box this dialog opened
};
