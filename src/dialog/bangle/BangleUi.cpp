// The bangle dialogs' steps on the dialog layer, their picture record and the gift list rows.

#include <algorithm>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "dialog/DialogBase.h"
#include "dialog/bangle/Bangle_local.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/UIPicMgr.h"

namespace bangle {

namespace {

constexpr uint32_t ENGRAVING_COLOUR = 0xFFFFE23D;
constexpr uint32_t ENGRAVING_SHADOW = 0xFF4A2B5E;

std::string RowLabel(int32_t row, int32_t column) {
    return "Broadcast" + std::to_string(row) + std::to_string(column);
}

}  // namespace

void MoveTo(const std::string& name, float x, float y) {
    if (auto* const window = Find<Ctl2D::CCtlWindow>(name)) {
        window->m_x = x;
        window->m_y = y;
    }
}

void LoadPictures() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    try {
        g_pUIPicMgr->LoadPics("BangleSystem\\");
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the bangle dialogs show without their pictures: %s", e.what());
    }
}

void StyleEngraving(const std::string& name) {
    if (auto* const label = Find<Ctl2D::CCtlLabel>(name)) {
        label->SetTextColour(ENGRAVING_COLOUR);
        label->SetOutlineColour(ENGRAVING_SHADOW);
    }
}

void Notice(const char* utf8) {
    if (utf8 == nullptr || CDialogBase::UI() == nullptr) {
        return;
    }
    CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
    CDialogBase::UI()->SetMessageString(Gbk(utf8));
}

std::weak_ptr<CDialogBase*> Ask(const std::string& gbk, std::weak_ptr<CDialogBase*> life,
                                std::function<void()> onOk) {
    if (CDialogBase::UI() == nullptr) {
        return {};
    }
    CDialogBase::UI()->OpenMessageBox(3, 0, 0, 0);
    CDialogBase::UI()->SetMessageString(gbk);
    CNoticeDlg* const box = CDialogBase::UI()->GetMessageBox();
    if (box == nullptr) {
        return {};
    }
    box->m_onAnswer.Add(
        NewDelegateFn<int32_t>([life = std::move(life), onOk = std::move(onOk)](int32_t answer) {
            // The dialog may have gone while its question stood.
            if (answer == NOTICE_OK && !life.expired()) {
                onOk();
            }
        }));
    return box->GetLife();
}

void CloseOwnBox(const std::weak_ptr<CDialogBase*>& box) {
    const std::shared_ptr<CDialogBase*> shown = box.lock();
    if (shown != nullptr && CDialogBase::UI() != nullptr &&
        *shown == CDialogBase::UI()->GetMessageBox()) {
        CDialogBase::UI()->CloseMessageBox();
    }
}

// --- pictures

void CPictureBoard::Set(const std::string& control, const std::string& picture) {
    m_shown[control]   = picture;
    auto* const target = Find<Ctl2D::CCtlStatic>(control);
    if (target == nullptr) {
        return;
    }
    const TexFrame frame = g_pUIPicMgr != nullptr ? g_pUIPicMgr->GetAnim(picture) : TexFrame{};
    const DevRect  rect{frame.left, frame.top, frame.right, frame.bottom};
    target->SetPicture(frame.texture, &rect, frame.flag != 0);
}

const std::string& CPictureBoard::Get(const std::string& control) const {
    static const std::string none;
    const auto               it = m_shown.find(control);
    return it != m_shown.end() ? it->second : none;
}

void Place(int32_t bangle) {
    for (const Spot& spot : PlacementOf(bangle)) {
        MoveTo(spot.control, spot.x, spot.y);
    }
}

// --- gift rows

void CGiftRows::Bind() {
    auto* const scroll = Find<Ctl2D::CCtlScrollBar>("ScrollBar");
    if (scroll == nullptr) {
        return;
    }
    scroll->SetRange(0, GIFT_SCROLL);
    scroll->SetPageSize(1);
    scroll->SetPosition(0);
    scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
        [this](Ctl2D::CCtlEventSink*, int32_t position) { ShowFrom(position); }));
}

void CGiftRows::OnGifts(CMsg& msg) {
    std::optional<std::vector<GiftEntry>> entries = ReadGifts(msg);
    if (!entries) {
        return;
    }
    m_entries = std::move(*entries);
    if (auto* const scroll = Find<Ctl2D::CCtlScrollBar>("ScrollBar")) {
        scroll->Enable(true);
        scroll->SetPosition(0);
    }
    ShowFrom(0);
}

void CGiftRows::ShowFrom(int32_t first) {
    if (first < 0 || first > GIFT_SCROLL) {
        return;
    }
    for (int32_t row = 0; row < GIFT_ROWS; ++row) {
        const size_t at = static_cast<size_t>(first + row);
        if (at >= m_entries.size()) {
            for (int32_t column = 0; column < 5; ++column) {
                SetLabelText(RowLabel(row, column), "");
            }
            continue;
        }
        const GiftEntry& entry = m_entries[at];
        SetLabelText(RowLabel(row, 0), entry.giver);
        SetLabelText(RowLabel(row, 1), Gbk("赠送"));
        SetLabelText(RowLabel(row, 2), entry.receiver);
        SetLabelText(RowLabel(row, 3), Gbk("手镯给"));
        if (const char* const name = BangleName(entry.bangle)) {
            SetLabelText(RowLabel(row, 4), Gbk(name));
        }
    }
}

}  // namespace bangle
