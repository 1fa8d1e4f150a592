/*
 * Drives the turn plate through its phases by time alone: Create stamps m_timer, and Update tests
 * the current phase's length through Passed, which restamps the timer when it moves on. The sector
 * has to be set before the spin phase ends, as the rest angle is taken at that moment. Without a
 * screen, a layout or the plate effect the phases still run on the clock.
 */
#include "dialog/gameplay/TurnPlateDlg.h"

#include "2DControl/CtlEffect.h"
#include "dialog/IUIHost.h"
#include "net/InstanceMgr.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

CTurnPlateDlg::CTurnPlateDlg() = default;

CTurnPlateDlg::~CTurnPlateDlg() {
    if (UI() != nullptr && IsCreated()) {
        UI()->CloseModalLayout();
    }
}

uint32_t CTurnPlateDlg::Now() const {
    if (m_clock) {
        return m_clock();
    }
    return g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetLocalTime()->GetTime() : 0u;
}

// Unsigned subtraction keeps the elapsed time right when the clock wraps: now 5 with m_timer
// 0xFFFFFFFB gives 10.
bool CTurnPlateDlg::Passed(uint32_t ms) {
    const uint32_t now = Now();
    if (now - m_timer < ms) {
        return false;
    }
    m_timer = now;
    return true;
}

float CTurnPlateDlg::RestAngle(int32_t sector) {
    // Sector 2 gives about 2.094 and sector 7 wraps to sector 1; the unset -1 keeps its sign and
    // gives about -1.047.
    return static_cast<float>(sector % SECTORS) * 1.0471976f;
}

void CTurnPlateDlg::Create() {
    m_timer = Now();
    if (UI() == nullptr) {
        return;  // no screen: the plate still keeps its time
    }
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->LoadPics(FOLDER);
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadModalLayout(LAYOUT);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the turn plate has no layout: %s", e.what());
        return;  // it closes on its time all the same
    }
    m_plate = dynamic_cast<Ctl2D::CEftCircumgyrate*>(UI()->FindEffect(PLATE));
    if (m_plate == nullptr) {
        MRV_LOG_WARNING("the turn plate's layout has no %s", PLATE);
    }
}

void CTurnPlateDlg::Update() {
    // The flags (spinning, stopping) go 0/0 waiting, 1/0 spinning, 1/1 slowing, 0/1 shown.
    // m_stopping stays set, which tells the last phase from the first.
    if (m_stopping == 0 && m_spinning == 0) {
        if (Passed(WAIT_MS)) {
            m_spinning = 1;
            if (m_plate != nullptr) {
                m_plate->SpeedUp(SPEED_UP_MS, 0.0f);
                m_plate->Start();
            }
            PlaySound(SOUND_SPIN);
        }
    } else if (m_spinning != 0 && m_stopping == 0) {
        if (Passed(SPIN_MS)) {
            m_stopping = 1;
            if (m_plate != nullptr) {
                m_plate->StopAt(SLOW_DOWN_MS, RestAngle(m_result));
            }
        }
    } else if (m_spinning != 0) {
        if (Passed(STOP_MS)) {
            m_spinning = 0;
            PlaySound(m_result == -1 ? SOUND_NOTHING : SOUND_RESULT);
        }
    } else if (Passed(SHOW_MS)) {
        MarkClosed();
    }
}
