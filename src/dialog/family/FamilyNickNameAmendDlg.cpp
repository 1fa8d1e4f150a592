#include "dialog/family/FamilyNickNameAmendDlg.h"

#include <utility>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

CFamilyNickNameAmendDlg::CFamilyNickNameAmendDlg(std::string memberName)
    : m_memberName(std::move(memberName)) {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the title dialog shows without its pictures: %s", e.what());
        }
    }
    Create();
}

CFamilyNickNameAmendDlg::~CFamilyNickNameAmendDlg() {
    if (UI() != nullptr) {
        if (m_built) {
            CloseOwnDialogLayout();
        }
        HideOwnPopMenu();
    }
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->UnloadPics(PICTURES);
    }
}

void CFamilyNickNameAmendDlg::Create() {
    // The constructor built it; the first run must not build a second copy over it.
    if (m_built || UI() == nullptr) {
        return;
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadOwnDialogLayout(*this, LAYOUT, true);
        ResetCurrentPack();
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        MRV_LOG_ERROR("the dialog %s has no layout: %s", LAYOUT, e.what());
        MarkClosed();
        return;
    }
    m_built       = true;
    IUIHost& ui = *UI();
    if (Ctl2D::CCtlEventSink* const main = ui.FindControl("WinMain")) {
        main->Show(true);
    }
    if (Ctl2D::CCtlEventSink* const save = ui.FindControl("save")) {
        save->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnSaveClick(); }));
    }
    if (Ctl2D::CCtlEventSink* const cancel = ui.FindControl("cancel")) {
        cancel->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { Close(); }));
        SetCancelControl(cancel);
    }
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(ui.FindControl("amend"))) {
        if (edit->GetTextEngine() != nullptr) {
            edit->GetTextEngine()->SetText("");
        }
        SetEditFocus(*edit);
    }
}

void CFamilyNickNameAmendDlg::OnSaveClick() {
    std::string title;
    auto* const edit = UI() != nullptr
                           ? dynamic_cast<Ctl2D::CCtlEdit*>(UI()->FindControl("amend"))
                           : nullptr;
    if (edit != nullptr && edit->GetTextEngine() != nullptr) {
        title = edit->GetTextEngine()->GetText();
    }
    // The server judges the title's length and words (7568).
    CMsg msg(MSG_FAMILY_TITLE);
    msg << m_memberName << title;
    GameSend(msg, 0);
    Close();
}
