/*
 * Shows a list of loot codes one by one, each with a picture and a name. Create loads the layout,
 * wires the two buttons and shows the first slot; each press of "next" shows another slot until
 * the last one swaps "next" for "ok", which closes the dialog. The index member holds the slot to
 * show next, not the one on screen, and Create and OnNextItem both keep it that way.
 */
#include "dialog/pet/RiskResultDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/pet/PetTables.h"
#include "gamedata/item/DressTables.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

namespace {

// Null when there is no UI or no such control; callers test for it, so a layout may lack a
// control.
Ctl2D::CCtlEventSink* FindRiskControl(const char* name) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr;
}

void Show(const char* name, bool show) {
    if (Ctl2D::CCtlEventSink* const control = FindRiskControl(name)) {
        control->Show(show);
    }
}

}  // namespace

CRiskResultDlg::CRiskResultDlg(int32_t count, const std::array<int32_t, SLOTS>& codes)
    : m_count(count), m_codes(codes) {
    SetEffectFlags(true, true, true);
}

// The layout is closed only if it was created and the UI still exists, which may not hold during
// shutdown.
CRiskResultDlg::~CRiskResultDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CRiskResultDlg::Create() {
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    if (Ctl2D::CCtlEventSink* const next = FindRiskControl("next")) {
        next->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnNextItem(); }));
    }
    if (Ctl2D::CCtlEventSink* const ok = FindRiskControl("ok")) {
        ok->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { Close(); }));
        // The cancel action shares this control, so it is set even while "ok" is still hidden.
        SetCancelControl(ok);
    }
    Show("ok", false);
    // Covers one item as well as 0 and -1: there is nothing to step to, so "ok" shows at once.
    if (m_count <= 1) {
        Show("next", false);
        Show("ok", true);
    }
    ShowItem(0);
    // Slot 0 is on screen, so slot 1 comes next.
    m_index = 1;
    PlaySound(SOUND_SHOWN);
    m_closed = 0;
}

void CRiskResultDlg::ShowItem(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(SLOTS)) {
        return;
    }
    const int32_t code = m_codes[static_cast<size_t>(index)];
    if (auto* const picture = dynamic_cast<Ctl2D::CCtlAvtShow*>(FindRiskControl("ItemEquipped1"))) {
        try {
            SetCurrentPack("Datas\\daoju.bin");
            const CPicFolderScope folder("Item2D_Pack\\");
            picture->SetItemImage("");
            picture->SetItemImage(FindPetDressInfo(code).pictureName.c_str());
        } catch (const CMrvException& e) {
            // Caught here so that a missing picture does not stop the name from being set, and so
            // that the pack is reset below in this case too.
            MRV_LOG_ERROR("loot %d has no picture: %s", code, e.what());
        }
        ResetCurrentPack();
    }
    // A code without a name leaves the label as it was.
    if (const char* const name = pettables::LootName(code)) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(FindRiskControl("ItemName"))) {
            label->SetText(Gbk(name));
        }
    }
}

void CRiskResultDlg::OnNextItem() {
    if (m_index >= m_count || m_index >= static_cast<int32_t>(SLOTS)) {
        return;
    }
    ShowItem(m_index);
    // With a count of 3, the first press shows slot 1 and leaves the buttons alone; the second
    // shows slot 2, where 2 + 1 equals the count, and "ok" takes the place of "next".
    if (m_index + 1 == m_count) {
        Show("next", false);
        Show("ok", true);
    }
    ++m_index;
}
