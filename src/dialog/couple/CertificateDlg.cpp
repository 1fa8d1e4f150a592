// The lovers' certificate. Its texts come from other players: they fill edit boxes and notices
// as text, never as formats.

#include "dialog/couple/CertificateDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/couple/CoupleDialogs_local.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/CoupleTables.h"
#include "net/MsgIds.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

constexpr uint32_t TEXT_COLOUR    = 0xff800080;
// The edit boxes' background tells the player which mode is on; SetViewing picks between these
// two.
constexpr uint32_t VIEWING_COLOUR = 0xFFFFFFFF;
constexpr uint32_t EDITING_COLOUR = 0xFFFFDED0;

// By certificate item; each animated row names its own frames, so no name needs to be told
// apart from another inside a path.
constexpr CCertificateDlg::Background BACKGROUNDS[] = {
    {101271, "BGKoreanWedding.an", 0, 0, 162, 73},
    {101272, "BGHappyDuo.an", 0, 0, 155, 73},
    {101295, "101295_", 4, 200, 155, 34},
    {101296, "meiweibing.an", 0, 0, 164, 34},
    {101297, "bear", 8, 400, 147, 32},
    {101298, "sun.an", 0, 0, 157, 49},
    {101299, "10299_", 8, 300, 147, 32},
    {101300, "10030_", 7, 400, 152, 45},
    {101301, "10301_", 9, 400, 154, 32},
    {101302, "10302_", 8, 400, 154, 32},
    {101303, "101303_", 6, 300, 154, 32},
    {101304, "101304_", 7, 300, 154, 32},
    {101315, "101315_", 7, 300, 154, 34},
    {101316, "101316_", 7, 300, 154, 34},
    {101318, "101318_", 6, 300, 154, 34},
    {101319, "101319_", 8, 300, 154, 34},
    {102033, "102033_", 10, 300, 154, 34},
    {102034, "102034_", 10, 300, 154, 34},
};
// Used for items without a row in the table. It is a still picture, as its frame count is 0.
constexpr CCertificateDlg::Background DEFAULT_BACKGROUND = {0, "BGKoreanWedding.an", 0, 0, 177, 74};

// Null when the control is missing or is no edit box, so the callers test the result.
Ctl2D::CCtlEdit* Edit(const char* name) {
    return dynamic_cast<Ctl2D::CCtlEdit*>(couple::Find(name));
}

void SetEditColours(uint32_t background) {
    for (const char* name : {"CateEdtLoversName", "CateEdtContent"}) {
        if (Ctl2D::CCtlEdit* const edit = Edit(name)) {
            edit->GetTextEngine()->SetBackColour(background);
        }
    }
}

}  // namespace

// Returns a reference to a constant table row or to the default, so it stays valid and there is no
// failure to handle.
const CCertificateDlg::Background& CCertificateDlg::FindBackground(int32_t item) {
    for (const Background& row : BACKGROUNDS) {
        if (row.item == item) {
            return row;
        }
    }
    return DEFAULT_BACKGROUND;
}

CCertificateDlg::CCertificateDlg() {
    // A failed load is logged and does not stop the dialog; Fill later asks for its frames all the
    // same.
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the certificate shows without its pictures: %s", e.what());
        }
    }
}

CCertificateDlg::~CCertificateDlg() {
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->UnloadPics(PICTURES);
    }
    // The interface may already be gone at shutdown, and then there is nothing left to close. The
    // layout is closed just for a dialog that was created.
    if (UI() != nullptr) {
        CloseOwnMessageBox();
        if (IsCreated()) {
            CloseOwnDialogLayout();
        }
    }
}

void CCertificateDlg::Create() {
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    SetCancelControl(couple::Bind("CateQuitBtn", [this] { Close(); }));
    couple::Bind("CateAcceptBtn", [this] { OnAccept(); });
    couple::Bind("CateModifyBtn", [this] { OnModify(); });
    // Off until Fill has established that the certificate is the player's own.
    couple::Enable("CateModifyBtn", false);
    for (const char* name : {"CateEdtLoversName", "CateEdtContent"}) {
        if (Ctl2D::CCtlEdit* const edit = Edit(name)) {
            // Runs the word filter on every change, so the boxes show the cleaned text while the
            // player is still typing.
            edit->m_onChange.Add(NewDelegateFn<Ctl2D::CCtlEventSink*>(
                [this](Ctl2D::CCtlEventSink*) { OnTextEdit(); }));
            edit->GetTextEngine()->SetTextColour(TEXT_COLOUR);
        }
    }
    if (Ctl2D::CCtlEdit* const content = Edit("CateEdtContent")) {
        content->SetSingleLine(false);
    }
    // Starts locked: there is nothing to edit until the answer to the request below arrives in
    // OnCertificateAck.
    SetViewing(true);
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SendCertificateRequest();
    }
}

void CCertificateDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    // Called before the readers run; the id and the data can still be read after it.
    msg->Clear();
    if (msg->GetID() == MSG_CERTIFICATE) {
        OnCertificateAck(*msg);
    } else if (msg->GetID() == MSG_CERTIFICATE_NAMES_RESULT) {
        OnCertificateEditAck(*msg);
    }
}

void CCertificateDlg::OnCertificateAck(CMsg& msg) {
    CoupleCertificate certificate;
    if (!ReadCoupleCertificate(msg, certificate)) {
        return;
    }
    static constexpr const char* REFUSALS[] = {"数据库打开失败", "该玩家没有情侣登记证",
                                               "该玩家情侣登记证未装备"};
    // Codes 1 to 3 map to entries 0 to 2, and this test also keeps the index inside the array. Any
    // other code but 0 is dropped without a notice.
    if (certificate.code >= 1 && certificate.code <= 3) {
        couple::Notice(Gbk(REFUSALS[certificate.code - 1]));
        Close();
        return;
    }
    // Fill works on the layout's controls, so the certificate is used just when the dialog has
    // been created.
    if (certificate.code == 0 && IsCreated()) {
        Fill(certificate);
    }
}

// Puts one certificate on the controls and ends in viewing mode. It may run again for a later
// reply, so the frame names are cleared first and any edit in progress is ended.
void CCertificateDlg::Fill(const CoupleCertificate& certificate) {
    const Background& row = FindBackground(certificate.item);
    m_animated            = row.frames > 0;
    m_frameNames.clear();
    const std::string path = std::string(PICTURES) + row.picture;
    if (m_animated) {
        // The row's picture is a prefix here, completed by frame number and extension: "bear" with
        // 8 frames gives bear0.an to bear7.an. A row with 0 frames names its one file in full.
        for (int32_t frame = 0; frame < row.frames; ++frame) {
            m_frameNames.push_back(path + std::to_string(frame) + ".an");
        }
    } else {
        m_frameNames.push_back(path);
    }
    if (auto* const background = dynamic_cast<Ctl2D::CCtlStatic*>(couple::Find("CateBackground"))) {
        // The position belongs to the table row, as the pictures need different offsets.
        background->m_x = row.x;
        background->m_y = row.y;
        std::vector<TexFrame> frames;
        if (g_pUIPicMgr != nullptr) {
            // The pack is current just within this block, while the frames are fetched.
            const CScopedPack pack("Datas\\UI.bin");
            for (const std::string& name : m_frameNames) {
                frames.push_back(g_pUIPicMgr->GetAnim(name));
            }
        }
        if (background->GetBackground() != nullptr) {
            background->GetBackground()->SetFrames(frames);
        }
        // Still pictures have an interval of 0 in the table, so it is not handed on for them.
        if (m_animated) {
            background->SetAnimFrameTime(row.interval);
        }
    }
    if (Ctl2D::CCtlEdit* const name = Edit("CateEdtLoversName")) {
        name->GetTextEngine()->SetText(certificate.nameLine.c_str());
    }
    if (Ctl2D::CCtlEdit* const content = Edit("CateEdtContent")) {
        content->GetTextEngine()->SetText(certificate.content.c_str());
    }
    couple::SetCaptionText("CateNumber", std::to_string(certificate.number));
    if (auto* const ring = dynamic_cast<Ctl2D::CCtlAvtShow*>(couple::Find("CateRingAvt"))) {
        // A ring kind outside the table shows no model.
        try {
            // Catching a failure at this point lets the names and figures below still be filled
            // in.
            const CScopedPack pack("Datas\\Avatar.bin");
            ring->ShowItem(LoverRingModelItem(certificate.ring), 0);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the certificate shows no ring: %s", e.what());
        }
    }
    // The entries refer to the persons inside the certificate instead of copying them, which is
    // fine as the array does not outlive this call.
    const struct {
        const CouplePerson& person;
        const char*         view;
        const char*         name;
    } partners[] = {{certificate.boy, "CateAvtBoy", "CateNickNameBoy"},
                    {certificate.girl, "CateAvtGirl", "CateNickNameGirl"}};
    for (const auto& p : partners) {
        // A new record for each partner, so nothing worn by the first carries over to the second.
        CPlayerInfo record;
        DressCouplePerson(p.person, record);
        couple::ShowAvatar(p.view, record);
        couple::SetCaptionText(p.name, p.person.nickname);
    }
    SetViewing(true);
    couple::Enable("CateModifyBtn", false);
    const CPlayerInfo* const local = couple::Local();
    // Despite its name, m_certificateText is compared with a nickname here. Modify opens up only
    // if that is the local player's and the state is 0; for anyone else's certificate it stays
    // off.
    if (g_pPlayerInfoMgr != nullptr && local != nullptr &&
        g_pPlayerInfoMgr->m_certificateText == TextOf(local->nickname) &&
        g_pPlayerInfoMgr->m_certificateState == 0) {
        couple::Enable("CateModifyBtn", true);
    }
}

// Quit and Accept take turns, so while editing the way on is Accept. The Modify button is not
// touched here; Fill alone enables it.
void CCertificateDlg::SetViewing(bool viewing) {
    couple::Show("CateQuitBtn", viewing);
    couple::Show("CateAcceptBtn", !viewing);
    couple::Enable("CateEdtLoversName", !viewing);
    couple::Enable("CateEdtContent", !viewing);
    SetEditColours(viewing ? VIEWING_COLOUR : EDITING_COLOUR);
}

void CCertificateDlg::OnModify() {
    SetViewing(false);
}

void CCertificateDlg::OnAccept() {
    CWordFilter       filter;
    const std::string name    = filter.Filter(couple::EditText("CateEdtLoversName"));
    const std::string content = couple::EditText("CateEdtContent");
    // If either text is empty, nothing is sent, and the dialog still goes back to viewing.
    if (!name.empty() && !content.empty() && g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SendCertificateNames(name, content);
    }
    // Does not wait for the server; OnCertificateEditAck reports the outcome later.
    SetViewing(true);
}

void CCertificateDlg::OnTextEdit() {
    CWordFilter filter;
    // The event does not say which box changed, so both are checked.
    for (const char* name : {"CateEdtLoversName", "CateEdtContent"}) {
        const std::string text     = couple::EditText(name);
        const std::string filtered = filter.Filter(text);
        // Written back just when the filter changed something, so ordinary typing does not reset
        // the box at every key.
        if (filtered != text) {
            couple::SetEditText(name, filtered);
        }
    }
}

void CCertificateDlg::OnCertificateEditAck(CMsg& msg) {
    int32_t code = 0;
    if (!ReadCoupleCode(msg, code)) {
        return;
    }
    switch (code) {
        case 0:
            couple::Notice(Gbk("修改成功"));
            break;
        // A database error closes the dialog, while a plain failure, code 2, leaves it open so the
        // player can try again.
        case 1:
            couple::Notice(Gbk("数据库错误"));
            Close();
            break;
        case 2:
            couple::Notice(Gbk("修改失败"));
            break;
        default:
            break;
    }
}
