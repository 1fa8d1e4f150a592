#include "dialog/bangle/BangleSystemShowDlg.h"

#include "dialog/FeatureDialogLayout.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

using bangle::BanglePicture;
using bangle::Bind;
using bangle::Counts;
using bangle::Enable;
using bangle::Find;
using bangle::ItemPicture;
using bangle::KIND_FINISHED;
using bangle::KIND_RECEIVED;
using bangle::LoadPictures;
using bangle::PlacementOf;
using bangle::ReadCode;
using bangle::ReadCounts;
using bangle::ReadShownBangle;
using bangle::SendName;
using bangle::SendOtherShow;
using bangle::SetLabelText;
using bangle::Show;
using bangle::ShownBangle;
using bangle::Spot;
using bangle::StyleEngraving;

CBangleSystemShowDlg::~CBangleSystemShowDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CBangleSystemShowDlg::Create() {
    LoadPictures();
    if (!LoadFeatureDialog(*this, "BangleSystem\\BangleSystemShow.xml")) {
        return;
    }
    Bind("ShowBACK", [this] { OnStep(-1); });
    Bind("ShowNEXT", [this] { OnStep(1); });
    Bind("ShowBtnGift", [this] { OnList(KIND_RECEIVED); });
    Bind("ShowBtnPresent", [this] { OnList(KIND_FINISHED); });
    for (const char* button : {"ShowBACK", "ShowNEXT", "ShowBtnGift", "ShowBtnPresent"}) {
        Enable(button, true);
    }
    Show("ShowTex", true);
    StyleEngraving("ShowTex");
    Show("ShowGiftText", false);
    Bind("ShowBtnClose", [this] { Close(); });
    SetCancelControl(Find("ShowBtnClose"));
    m_gifts.Bind();
    m_target = g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->m_certificateText : std::string();
    SendName(MSG_BANGLE_OTHER_COUNTS, m_target);
}

void CBangleSystemShowDlg::AskBangle() const {
    SendOtherShow(m_target, m_kind, m_index);
}

void CBangleSystemShowDlg::OnStep(int32_t step) {
    if (m_index + step < 0) {
        return;  // the first bangle has none before it
    }
    m_index += step;
    AskBangle();
}

void CBangleSystemShowDlg::OnList(int32_t kind) {
    m_kind  = kind;
    m_index = 0;
    AskBangle();
}

void CBangleSystemShowDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || !IsCreated() || IsClosed()) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_BANGLE_GIFTS_ACK:
            m_gifts.OnGifts(*msg);
            break;
        case MSG_BANGLE_OTHER_COUNTS_ACK:
            OnCounts(*msg);
            break;
        case MSG_BANGLE_OTHER_SHOW_ACK:
            OnBangle(*msg);
            break;
        case MSG_BANGLE_OTHER_BOX_ACK:
            OnBox(*msg);
            break;
        default:
            break;
    }
}

void CBangleSystemShowDlg::OnCounts(CMsg& msg) {
    const std::optional<Counts> read = ReadCounts(msg);
    if (!read) {
        return;
    }
    if (read->result == 0) {
        for (size_t i = 0; i < m_counts.size(); ++i) {
            m_counts[i] = read->c[i];
        }
    }
    SendName(MSG_BANGLE_OTHER_BOX, m_target);
    AskBangle();
    bangle::SendEmpty(MSG_BANGLE_GIFTS);
}

void CBangleSystemShowDlg::OnBangle(CMsg& msg) {
    const std::optional<ShownBangle> shown = ReadShownBangle(msg);
    if (!shown) {
        return;
    }
    Enable("ShowBACK", false);
    Enable("ShowNEXT", false);
    SetLabelText("ShowTex", "");
    SetLabelText("ShowGiftText", "");
    if (shown->result != 0) {
        return;
    }
    m_kind              = shown->kind;
    const int32_t count = m_kind == KIND_FINISHED ? m_counts[1] : m_counts[2];
    Enable("ShowNEXT", m_index + 1 < count);
    Enable("ShowBACK", m_index > 0);
    if (shown->bangle == 0) {
        m_pictures.Blank("ShowBnagleType");
        return;
    }
    SetLabelText("ShowTex", shown->text);
    SetLabelText("ShowGiftText", shown->second);
    for (const Spot& spot : PlacementOf(shown->bangle)) {
        const std::string control = spot.control;
        if (control == "ShowBnagleType" || control == "ShowTex") {
            bangle::MoveTo(control, spot.x, spot.y);
        }
    }
    m_pictures.Set("ShowBnagleType", BanglePicture(shown->bangle, "_Bangle2.an"));
}

void CBangleSystemShowDlg::OnBox(CMsg& msg) {
    const std::optional<int32_t> box = ReadCode(msg);
    if (!box) {
        return;
    }
    if (*box == 0) {
        m_pictures.Blank("ShowBoxType");
        return;
    }
    bangle::MoveTo("ShowBoxType", 210, 139);
    m_pictures.Set("ShowBoxType", ItemPicture(*box, "_BoxOpen.an"));
}
