/*
 * Shows the three cells the server asked for, takes one code for each and answers the login with a
 * single message. Create loads the layout, binds the buttons and fills the labels from m_cells;
 * OnOk empties the edit boxes, sends and closes. Both buttons set m_answered, so no OK after
 * either of them sends anything while the window animates shut.
 */
#include "dialog/notice/JuZhenKaDlg.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/LingPaiDlg.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Cipher.h"
#include "platform/Gbk.h"

CJuZhenKaDlg::CJuZhenKaDlg(const std::string& cells) : m_cells(GbkTruncate(cells, CELL_BYTES)) {
    SetEffectFlags(true, true, false);
    m_reducedRatioX = m_reducedRatioY = LOGIN_DIALOG_SMALL;
    m_fadePeriod = m_scalePeriod = LOGIN_DIALOG_EFFECT_MS;
}

CJuZhenKaDlg::~CJuZhenKaDlg() {
    if (UI() != nullptr && m_created != 0) {
        CloseOwnDialogLayout();
    }
}

// Cell i starts at byte 2 * i. With the cells "A1B2C", index 2 starts at byte 4 and gives "C";
// index 3 or -1 gives an empty string.
std::string CJuZhenKaDlg::CellLabel(int32_t index) const {
    const size_t from = static_cast<size_t>(index) * 2;
    if (index < 0 || index >= CELLS || from >= m_cells.size()) {
        return {};
    }
    return m_cells.substr(from, 2);
}

void CJuZhenKaDlg::Create() {
    LoadUILayout(*this, LAYOUT, true);
    m_closed = 0;
    BindLoginDialogButton("JuZhenKa-OK", NewDelegate(this, &CJuZhenKaDlg::OnOk));
    BindLoginDialogButton("JuZhenKa-Cancel", NewDelegate(this, &CJuZhenKaDlg::OnCancel));
    if (UI() == nullptr) {
        return;
    }
    SetCancelControl(UI()->FindControl("JuZhenKa-Cancel"));
    for (int32_t i = 0; i < CELLS; ++i) {
        if (auto* const label =
                dynamic_cast<Ctl2D::CCtlLabel*>(UI()->FindControlIndexed("LabelJuZhenKa", i))) {
            label->SetText(CellLabel(i));
        }
    }
    if (auto* const first =
            dynamic_cast<Ctl2D::CCtlEdit*>(UI()->FindControlIndexed("EditJuZhenKa", 0))) {
        SetEditFocus(*first);
    }
    UI()->DismissMessageBox();
}

void CJuZhenKaDlg::OnOk(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/, uint32_t /*point*/) {
    if (m_answered) {
        return;  // one answer: the close animation still takes clicks
    }
    m_answered = true;
    std::string joined;
    for (int32_t i = 0; i < CELLS; ++i) {
        std::string code = TakeLoginCode(("EditJuZhenKa" + std::to_string(i)).c_str());
        joined += code;
        // The local copy is wiped once it is appended; joined and the message have to last until
        // the send and are wiped after it.
        WipeString(code);
    }
    CMsg msg(MSG_LOGIN_CARD);
    msg << m_cells << joined;
    SendLoginAnswer(msg);
    msg.Wipe();
    WipeString(joined);
    Close();
    ShowLoginWaitBox();
}

void CJuZhenKaDlg::OnCancel(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                            uint32_t /*point*/) {
    m_answered = true;
    Close();
}
