/*
 * Rolls random numbers before showing a fixed reward. Create hides the amount, disables the
 * collect button and stamps the start; Update waits, makes the steps one by one, then reveals
 * m_value and enables the button. The random digits are for show and do not touch the amount. Both
 * buttons end in Answer, which sends the choice and closes the dialog.
 */
#include "dialog/garden/LingquDlg.h"

#include "2DControl/FormatText.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/garden/GardenPlace_local.h"
#include "dialog/garden/GardenRequests.h"
#include "net/InstanceMgr.h"
#include "platform/CrtRand.h"
#include "sound/SoundMgr.h"

CLingquDlg::CLingquDlg(int32_t value) : m_value(value) {}

CLingquDlg::~CLingquDlg() {
    // The loop sound needs stopping only if the roll began and has not reached step 49, where
    // Update stops it itself.
    if (g_pSoundMgr != nullptr && m_started != 0 && m_steps < STEPS - 1) {
        g_pSoundMgr->StopLoopSE();
    }
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

uint32_t CLingquDlg::Now() const {
    if (m_clock) {
        return m_clock();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0u;
}

void CLingquDlg::Create() {
    garden::LoadPictures();
    if (!LoadFeatureDialog(*this, garden::LayoutPath("lingqu.xml").c_str())) {
        return;
    }
    garden::Bind("close", [this] { OnCloseClick(); });
    garden::Bind("lingqu", [this] { OnCollectClick(); });
    garden::Show("close", false);
    garden::Enable("close", false);
    garden::Enable("lingqu", false);
    garden::Show("hua1", false);
    garden::SetLabelText("hqian", FormatGbkText("%d", m_value));
    garden::Show("hqian", false);
    m_rollStart = Now();
    // A seed of 0 means none was set, and the start time is used instead.
    if (!m_seeded) {
        // One seed for the whole roll, so a test that sets it sees the same digits.
        CrtSrand(m_seed != 0 ? m_seed : m_rollStart);
        m_seeded = true;
    }
}

void CLingquDlg::Update() {
    if (m_finished != 0 || !IsCreated() || IsClosed()) {
        return;
    }
    const uint32_t now = Now();
    if (m_started == 0) {
        if (now - m_rollStart < WAIT_MS) {
            return;
        }
        m_started  = 1;
        // The first step is timed from here, so digits first change 250 ms after opening at the
        // earliest.
        m_stepTime = now;
    }
    if (m_steps == 0 && g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayLoopSE(SOUND_ROLLING);
    }
    if (now - m_stepTime < STEP_MS) {
        return;
    }
    // Restarting from now rather than adding STEP_MS means a late frame makes one step, not
    // several: after a 120 ms gap the roll just runs longer. The 50 steps take at least 2.5 s.
    m_stepTime = now;
    // Gives 0 to 999 without leading zeros, so 7 shows as "7".
    garden::SetLabelText("bai", FormatGbkText("%d", CrtRand() % 1000));
    ++m_steps;
    // The loop ends at step 49, one step before the closing sound at step 50.
    if (m_steps == STEPS - 1 && g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopLoopSE();
    }
    if (m_steps == STEPS) {
        garden::Show("hua", false);
        garden::Show("hua1", true);
        garden::Show("hqian", true);
        garden::Enable("lingqu", true);
        garden::SetLabelText("bai", FormatGbkText("%d", m_value));
        m_finished = 1;
        PlaySound(SOUND_STOPPED);
    }
}

// Once the dialog is closed a further click returns here, so it sends no second answer.
void CLingquDlg::Answer(uint8_t collect) {
    if (!IsCreated() || IsClosed()) {
        return;
    }
    SendRewardAnswer(collect, GardenInHouseByte());
    Close();
}

void CLingquDlg::OnCloseClick() {
    Answer(0);
}

void CLingquDlg::OnCollectClick() {
    Answer(1);
}
