// The workshop's letter page (engraving a workshop bangle with a phrase or a typed text), its
// present page (giving a finished bangle to a friend) and its box page (wearing show boxes, two
// a page).

#include "2DControl/CtlListCtrl.h"
#include "dialog/bangle/BangleSystemDlg.h"
#include "gamedata/chat/WordFilter.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

using bangle::Ask;
using bangle::BanglePicture;
using bangle::BOX_SLOTS;
using bangle::BoxPage;
using bangle::Check;
using bangle::EditText;
using bangle::Enable;
using bangle::ENGRAVING_MAX;
using bangle::Find;
using bangle::ItemPicture;
using bangle::KIND_FINISHED;
using bangle::Notice;
using bangle::Place;
using bangle::ProgressSuffix;
using bangle::ReadBoxPage;
using bangle::ReadShownBangle;
using bangle::SendEngrave;
using bangle::SendGive;
using bangle::SendInts;
using bangle::SetEditText;
using bangle::SetLabelText;
using bangle::Show;
using bangle::ShownBangle;
using bangle::WorkshopBangle;

namespace {

void ShowEngraving(const std::string& gbk) {
    SetLabelText("LetterTypeTex0", gbk);
    SetLabelText("LetterTypeTex1", gbk);
    SetEditText("LetterEditTex", gbk);
}

}  // namespace

// --- letter page

void CBangleSystemDlg::SetEngraving(const std::string& gbk) {
    // Four double-byte characters at most, cut on a whole character.
    m_engraving = GbkTruncate(gbk, ENGRAVING_MAX);
    ShowEngraving(m_engraving);
}

void CBangleSystemDlg::OnLetterBangle(const WorkshopBangle& bangle) {
    m_engraving.clear();
    ShowEngraving(m_engraving);
    Enable("LetterBtnNext", m_letterIndex + 1 < m_counts[3]);
    Enable("LettersBtnBack", m_letterIndex > 0);
    m_pictures.Blank("LetterType0");
    m_pictures.Blank("LetterType1");
    if (bangle.result != 0) {
        return;
    }
    if (const char* const suffix = ProgressSuffix(bangle.progress)) {
        const std::string picture = BanglePicture(bangle.bangle, suffix);
        m_pictures.Set("LetterType0", picture);
        m_pictures.Set("LetterType1", picture);
    }
    Place(bangle.bangle);
    SetEngraving(bangle.text);
}

void CBangleSystemDlg::OnLetterStep(int32_t step) {
    if (m_letterIndex + step < 0) {
        return;
    }
    m_letterIndex += step;
    SendInts(MSG_BANGLE_WORKSHOP, {m_letterIndex});
}

void CBangleSystemDlg::OnPhrase(int32_t phrase) {
    static const char* const PHRASES[] = {"天生一对", "亲密爱人", "情谊无价", "相伴永远"};
    if (phrase < 0 || phrase >= 4) {
        return;
    }
    SetEditText("LetterEditTex", "");
    SetEngraving(Gbk(PHRASES[phrase]));
}

void CBangleSystemDlg::OnTakeTypedText() {
    SetEngraving(CWordFilter().Filter(EditText("LetterEditTex")));
}

void CBangleSystemDlg::OnEngraveClick() {
    const int32_t     index = m_letterIndex;
    const std::string text  = m_engraving;
    m_question =
        Ask(Gbk("是否花费2000M币进行刻字"), GetLife(), [index, text] { SendEngrave(index, text); });
}

// --- present page

void CBangleSystemDlg::OnPresentBangle(CMsg& msg) {
    const std::optional<ShownBangle> shown = ReadShownBangle(msg);
    if (!shown) {
        return;
    }
    Enable("PresentBtnNext", false);
    Enable("PresentBtnBack", false);
    SetLabelText("PresentTypeTex0", "");
    SetLabelText("PresentTypeTex1", "");
    m_pictures.Blank("PresentType0");
    m_pictures.Blank("PresentType1");
    Enable("PresentBtnNext", m_presentIndex + 1 < m_counts[1]);
    Enable("PresentBtnBack", m_presentIndex > 0);
    if (shown->result != 0) {
        Notice("数据错误");
        return;
    }
    if (shown->bangle == 0) {
        return;
    }
    const std::string picture = BanglePicture(shown->bangle, "_Bangle2.an");
    m_pictures.Set("PresentType0", picture);
    m_pictures.Set("PresentType1", picture);
    Place(shown->bangle);
    SetLabelText("PresentTypeTex0", shown->text);
    SetLabelText("PresentTypeTex1", shown->text);
}

void CBangleSystemDlg::OnPresentStep(int32_t step) {
    if (m_presentIndex + step < 0) {
        return;
    }
    m_presentIndex += step;
    SendInts(MSG_BANGLE_SHOW, {KIND_FINISHED, m_presentIndex});
}

void CBangleSystemDlg::OnFriendPicked(int32_t row) {
    auto* const list = Find<Ctl2D::CCtlReportList>("Friend_List");
    std::string name;
    if (list == nullptr || !list->GetCellText(row, 0, &name)) {
        return;
    }
    SetEditText("PresentEditTex", name);
    Show("WinPresentFriend", false);
}

void CBangleSystemDlg::OnGiveClick() {
    const int32_t index = m_presentIndex;
    m_question =
        Ask(Gbk("是否赠送"), GetLife(), [index] { SendGive(index, EditText("PresentEditTex")); });
}

// --- box page

void CBangleSystemDlg::OnBoxStep(int32_t step) {
    if (step > 0) {
        m_boxFirst += 2;
        Enable("BoxBtnBack", true);
        Enable("BoxBtnNext", m_boxFirst + 2 < m_counts[0]);
    } else {
        if (m_boxFirst < 2) {
            return;  // the first pair has none before it
        }
        Enable("BoxBtnNext", true);
        m_boxFirst -= 2;
        Enable("BoxBtnBack", m_boxFirst >= 2);
    }
    SendInts(MSG_BANGLE_BOXES, {m_boxFirst});
}

void CBangleSystemDlg::OnBoxPage(CMsg& msg) {
    const std::optional<BoxPage> page = ReadBoxPage(msg);
    if (!page) {
        return;
    }
    Enable("BoxBtnNext", m_boxFirst + 2 < m_counts[0]);
    Check("BoxStateOn0", false);
    Check("BoxStateOn1", false);
    Enable("BoxBtnBoxU", false);
    Enable("BoxBtnBoxD", false);
    m_pictures.Blank("BoxType0");
    m_pictures.Blank("BoxType1");
    if (page->result != 0) {
        return;
    }
    static constexpr float BOX_X[BOX_SLOTS] = {201, 446};
    for (size_t slot = 0; slot < page->count; ++slot) {
        const std::string control = "BoxType" + std::to_string(slot);
        const int32_t     box     = page->boxes[slot];
        if (box == 0) {
            m_pictures.Blank(control);
            continue;
        }
        m_pictures.Set(control, ItemPicture(box, "_Box.an"));
        bangle::MoveTo(control, BOX_X[slot], 144);
    }
}

void CBangleSystemDlg::OnBoxSlot(int32_t slot) {
    if (slot != 0 && slot != 1) {
        return;
    }
    m_boxSlot = slot;
    Check("BoxStateOn0", slot == 0);
    Check("BoxStateOn1", slot == 1);
    Enable("BoxBtnBoxU", true);
    Enable("BoxBtnBoxD", true);
}

void CBangleSystemDlg::OnBoxWear(int32_t wear) {
    m_boxWear = wear;
    SendInts(MSG_BANGLE_BOX_WEAR, {m_boxFirst + m_boxSlot, wear});
}
