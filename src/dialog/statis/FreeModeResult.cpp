/*
 * Drives four controls of the result screen that show the free-mode bonus. Build looks them up
 * once into m_controls, and HideForRow and Update then work on those pointers, so Build has to
 * come first. Update flips m_blink on a timer and writes it to the two eft controls, while the two
 * FM controls get the bonus itself.
 */
#include "dialog/statis/FreeModeResult.h"

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlNumLabel.h"
#include "dialog/IUIHost.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/room/RoomData.h"
#include "platform/Clock.h"

namespace {

// Indexed by the Control enum, so both lists must keep the same order.
constexpr const char* FREE_MODE_RESULT_NAMES[] = {"eftExp", "FM_Exp", "eftG", "FM_G"};

}  // namespace

bool CFreeModeResult::Build(const StatisRoom& room) {
    // Outside free mode the controls are hidden too: the layout has them for every room.
    const bool shown = room.freeMode && room.playerCount > 1 && room.ownSeat < ROOM_PLAY_SEATS;
    for (int32_t i = 0; i < CONTROLS; ++i) {
        m_controls[i] = CDialogBase::UI() != nullptr
                            ? CDialogBase::UI()->FindControl(FREE_MODE_RESULT_NAMES[i])
                            : nullptr;
        if (m_controls[i] != nullptr) {
            m_controls[i]->Show(shown);
        }
    }
    return true;
}

void CFreeModeResult::HideForRow(const StatisRoom& room, uint8_t seat, bool graded) {
    if (!room.freeMode || seat != room.ownSeat || (graded && room.playerCount >= 2)) {
        return;
    }
    for (Ctl2D::CCtlEventSink* const control : m_controls) {
        if (control != nullptr) {
            control->Show(false);
        }
    }
}

int32_t CFreeModeResult::OverrideGrade(const StatisRoom& room, int32_t frame) const {
    return room.freeMode ? GRADE_FRAME : frame;
}

void CFreeModeResult::DropScaleEffects(const StatisRoom& room) {
    if (!room.freeMode || room.channelKind >= CHANNEL_KIND_MATCH || CDialogBase::UI() == nullptr) {
        return;
    }
    for (const char* name : {"scalewin", "scalelose"}) {
        if (Ctl2D::ICtlEffect* const effect = CDialogBase::UI()->FindEffect(name)) {
            effect->Stop();
        }
    }
}

void CFreeModeResult::Update(const StatisRoom& room, uint32_t now) {
    if (!room.freeMode) {
        return;
    }
    // The first call just stamps the time. Measured from the initial 0, the blink would flip at
    // once.
    if (!m_stamped) {
        m_stamped   = true;
        m_lastBlink = now;
    }
    // Exactly 300 ms is not enough; 301 flips. A long gap still flips once, as the stamp moves to
    // now.
    if (ClockElapsed(m_lastBlink, now) > BLINK_MS) {
        m_lastBlink = now;
        m_blink     = m_blink != 0 ? 0 : 1;
        Ctl2D::SetControlNumber(m_controls[EFT_EXP], m_blink);
        Ctl2D::SetControlNumber(m_controls[EFT_G], m_blink);
    }
    // Four players give 3.
    const int32_t bonus = room.playerCount - 1;
    Ctl2D::SetControlNumber(m_controls[FM_EXP], bonus);
    Ctl2D::SetControlNumber(m_controls[FM_G], bonus);
}
