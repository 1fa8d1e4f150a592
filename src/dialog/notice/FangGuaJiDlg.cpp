/*
 * Runs a timed picture check, or shows a notice in its place, in layer 13. Create reads the room
 * record: a pending notice flag leads to the notice panel and no countdown, otherwise the
 * challenge's pictures are drawn, wiped from the record and the clock started. From then on a
 * non-zero m_startTime means a test is running. Update counts down and answers NO_ROW when time
 * runs out, while OnOk answers the marked row; both go through Answer, which stops the clock and
 * closes the dialog.
 */
#include "dialog/notice/FangGuaJiDlg.h"

#include <memory>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameLinks.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

namespace {

std::string RowButtonName(int32_t row) {
    return "FangGuaJiCheck" + std::to_string(row);
}

// A picture control shows the emblem numbered `picture` whole; the folder is the emblems'.
void ShowEmblem(const std::string& name, uint8_t picture) {
    auto* const control = CDialogBase::UI() != nullptr
                              ? CDialogBase::UI()->FindControlAs<Ctl2D::CCtlStatic>(name)
                              : nullptr;
    if (control != nullptr && control->GetBackground() != nullptr) {
        // Picture 7 selects "big7.an". The name carries no folder, so Create sets the emblem
        // folder before the first call.
        control->GetBackground()->SetAnimation("big" + std::to_string(picture) + ".an");
    }
}

void ShowControl(const char* name, bool shown) {
    if (Ctl2D::CCtlEventSink* const control =
            CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr) {
        control->Show(shown);
    }
}

}  // namespace

CFangGuaJiDlg::CFangGuaJiDlg() = default;

CFangGuaJiDlg::~CFangGuaJiDlg() {
    // The check has a layer of its own, which takes input while every other layer waits.
    if (UI() != nullptr && IsCreated()) {
        UI()->ClearLayer13();
    }
}

// An injected clock takes precedence. Without one or an instance manager's clock the result is 0,
// which Create must not store as a start time.
uint32_t CFangGuaJiDlg::Now() const {
    if (m_clock) {
        return m_clock();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

void CFangGuaJiDlg::Create() {
    m_closed = 0;
    if (UI() != nullptr) {
        try {
            SetCurrentPack("Datas\\UI.bin");
            UI()->LoadLayer13(LAYOUT);
        } catch (const CMrvException& e) {
            // The rules still run: the check times out and answers as the server expects.
            MRV_LOG_WARNING("the anti-idle check has no layout: %s", e.what());
        }
        if (Ctl2D::CCtlEventSink* const ok = UI()->FindControl("FangGuaJiOk")) {
            ok->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnOk(); }));
        }
        if (Ctl2D::CCtlEventSink* const close = UI()->FindControl("close")) {
            close->m_onCommand.Add(
                NewDelegate(static_cast<CDialogBase*>(this), &CDialogBase::OnCloseClick));
            close->Show(false);
        }
        if (Ctl2D::CCtlEventSink* const kick = UI()->FindControl("FangGuaJiKickOk")) {
            kick->m_onCommand.Add(
                NewDelegate(static_cast<CDialogBase*>(this), &CDialogBase::OnCloseClick));
        }
        // A placeholder: once a test runs, Update overwrites it with the real seconds left.
        Ctl2D::SetControlNumber(UI()->FindControl("FangGuaJiNum"), 30);
    }
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    // Either flag turns the dialog into a plain notice. If both are set the closed house wins, and
    // both are cleared, so the other message is not shown later. Returning here leaves m_startTime
    // at 0, so Update does nothing and no answer is sent on a timeout.
    if (room.m_houseClosedNotice != 0 || room.m_idleCheckFailed != 0) {
        ShowNotice(room.m_houseClosedNotice != 0 ? "由于小屋主人的离开，该房间关闭。"
                                                 : "防挂机验证失败");
        room.m_houseClosedNotice = 0;
        room.m_idleCheckFailed   = 0;
        return;
    }
    if (UI() != nullptr) {
        ShowControl("WinFangGuaJiSelect", true);
        ShowControl("WinFangGuaJiKick", false);
        SetPicFolder("Emblem\\");  // and left so
        for (int32_t row = 1; row <= ROWS; ++row) {
            if (Ctl2D::CCtlEventSink* const button = UI()->FindControl(RowButtonName(row))) {
                // The row is captured by value, since the loop variable is gone by the time a
                // button is clicked.
                button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                    [this, row](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { SelectRow(row); }));
            }
            const auto k = static_cast<size_t>(row - 1);
            ShowEmblem("FangGuaJiTarget" + std::to_string(row), room.m_idleTargets[k]);
            for (int32_t column = 1; column <= ROWS; ++column) {
                // Control names count from 1 and the arrays from 0: "FangGuaJiSource23" shows
                // m_idleSources[1][2].
                ShowEmblem("FangGuaJiSource" + std::to_string(row) + std::to_string(column),
                           room.m_idleSources[k][static_cast<size_t>(column - 1)]);
            }
        }
    }
    // Must follow the drawing loop, which reads these pictures. It runs without a UI too, so the
    // challenge is used up and timed even when nothing could be drawn.
    room.m_idleTargets.fill(NO_ROW);
    for (auto& sources : room.m_idleSources) {
        sources.fill(NO_ROW);
    }
    room.m_idleCheckTime = 0;
    m_startTime          = Now();
    if (m_startTime == 0) {
        m_startTime = 1;  // 0 means no test
    }
    // Row 1 starts out marked, so pressing OK straight away answers 1 instead of asking for a
    // choice.
    SelectRow(1);
}

void CFangGuaJiDlg::ShowNotice(const char* utf8) {
    if (UI() == nullptr) {
        return;
    }
    if (auto* const label = UI()->FindControlAs<Ctl2D::CCtlLabel>("FnagGuaJiLabel")) {
        label->SetText(Gbk(utf8));
    }
    ShowControl("WinFangGuaJiSelect", false);
    ShowControl("WinFangGuaJiKick", true);
}

// Marks work like radio buttons: one pass sets the given row and clears the others, and a number
// outside 1 to 4 clears them all. The choice is kept in m_marked as well as in the buttons, so
// GetMarkedRow needs no UI.
void CFangGuaJiDlg::SelectRow(int32_t row) {
    for (int32_t k = 1; k <= ROWS; ++k) {
        m_marked[static_cast<size_t>(k - 1)] = k == row;
        if (UI() != nullptr) {
            if (auto* const button =
                    UI()->FindControlAs<Ctl2D::CCtl3StateButton>(RowButtonName(k))) {
                button->SetChecked(k == row);
            }
        }
    }
}

int32_t CFangGuaJiDlg::GetMarkedRow() const {
    for (int32_t k = 0; k < ROWS; ++k) {
        if (m_marked[static_cast<size_t>(k)]) {
            return k + 1;
        }
    }
    return 0;
}

void CFangGuaJiDlg::OnOk() {
    const int32_t row = GetMarkedRow();
    if (row == 0) {
        if (UI() != nullptr) {
            UI()->OpenMessageBox(2, 0, 0, 0);
            UI()->SetMessageString(Gbk("请选择正确排列的那图案"));
        }
        return;
    }
    Answer(static_cast<uint8_t>(row));
}

int32_t CFangGuaJiDlg::GetSecondsLeft() const {
    if (m_startTime == 0) {
        return -1;
    }
    const uint32_t elapsed = ClockElapsed(m_startTime, Now());
    // Whole seconds are dropped from 99: after 12,500 ms the result is 99 - 12 = 87. From 99,000
    // to 99,999 ms it is 0 with the test still running, and at 100,000 ms it becomes -1.
    return elapsed >= TIME_MS ? -1 : static_cast<int32_t>(99 - elapsed / 1000);
}

void CFangGuaJiDlg::Update() {
    if (m_startTime == 0 || IsClosed()) {
        return;
    }
    const int32_t left = GetSecondsLeft();
    // Zero is still a valid second on display, so the timeout is tested as below zero.
    if (left < 0) {
        Answer(NO_ROW);
        return;
    }
    if (UI() != nullptr) {
        Ctl2D::SetControlNumber(UI()->FindControl("FangGuaJiNum"), left);
    }
}

void CFangGuaJiDlg::Answer(uint8_t row) {
    CMsg answer(MSG_IDLE_ANSWER);
    MsgWriteByte(answer, row);
    GameSend(answer, 0);
    // With the start time at 0 a later Update returns early, so the timeout cannot send a second
    // answer after this one.
    m_startTime = 0;
    MarkClosed();
}

bool OpenAntiIdleCheck() {
    if (CDialogBase::States() == nullptr) {
        return false;
    }
    CDialogBase::States()->SetPopup(CFangGuaJiDlg::POPUP_SLOT, nullptr);
    // The new dialog is constructed before SetPopup is entered, so without the emptying call above
    // it would come into being while the old one still held the slot.
    CDialogBase::States()->SetPopup(CFangGuaJiDlg::POPUP_SLOT, std::make_unique<CFangGuaJiDlg>());
    return true;
}
