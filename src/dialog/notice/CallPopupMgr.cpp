/*
 * Turns a call message into a popup and drives its life by the clock: slide in, hold, fade out,
 * close. OnMessage checks and stores the call, puts the dialog in the popup slot and calls Start;
 * Update, called every frame, then moves the phase on and tells the dialog of each change. The
 * phase and counters live here, not in the dialog, so they run on even when the slot holds no call
 * popup.
 */
#include "dialog/notice/CallPopupMgr.h"

#include <memory>

#include "dialog/IStateHost.h"
#include "dialog/notice/NoticePainter.h"
#include "dialog/notice/VevivCallDlg.h"
#include "gamedata/GameConfig.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr uint8_t CALL_KINDS = 3;
constexpr uint8_t CALL_SIDES = 2;

bool IsCallStateIn(int32_t id, std::initializer_list<int32_t> ids) {
    for (const int32_t one : ids) {
        if (id == one) {
            return true;
        }
    }
    return false;
}

}  // namespace

CCallPopupMgr::CCallPopupMgr() {
    g_pCallPopupMgr = this;
}

CCallPopupMgr::~CCallPopupMgr() {
    // A manager destroyed after a newer one has taken the pointer leaves it alone.
    if (g_pCallPopupMgr == this) {
        g_pCallPopupMgr = nullptr;
    }
}

void CCallPopupMgr::LoadFonts() {
    m_font = GetNoticePainter().GetFont("SimSun", 14, 700);
}

// Looked up afresh each time, because the slot's popup can change between frames. Null when the
// slot is empty or holds another kind of dialog, so callers must test it.
CVevivCallDlg* CCallPopupMgr::SlotDialog() {
    return CDialogBase::States() != nullptr
               ? dynamic_cast<CVevivCallDlg*>(CDialogBase::States()->GetPopup(POPUP_SLOT))
               : nullptr;
}

void CCallPopupMgr::OnMessage(CMsg& msg) {
    const uint16_t id = msg.GetID();
    if (id != MSG_CALL && id != MSG_VEVIV_CALL) {
        return;
    }
    uint32_t result = 0;
    char     caller[NAME_BYTES];
    char     called[NAME_BYTES];
    uint8_t  side = 0;
    uint8_t  kind = 0;
    char     message[MESSAGE_BYTES];
    MsgReadDword(msg, result);
    msg >> caller >> called;
    MsgReadByte(msg, side);
    MsgReadByte(msg, kind);
    msg >> message;
    if (msg.IsBad()) {
        MRV_LOG_WARNING("call message %u is short; ignored", id);
        return;
    }
    // A side other than red and blue has no call picture, like a kind above 2.
    if (result != 0 || kind >= CALL_KINDS || side >= CALL_SIDES) {
        return;
    }
    m_side  = side;
    m_kind  = kind;
    m_title = caller + Gbk("对") + called + Gbk("说:");
    m_text  = message;

    const int32_t state   = NoticeStateId();
    const bool    callsOn = g_pGameConfig == nullptr || g_pGameConfig->GetCallOpen() != 0;
    // With calls switched off, states 10 to 12 get no popup; states 17 to 19 get none either way.
    if ((callsOn || !IsCallStateIn(state, {10, 11, 12})) && !IsCallStateIn(state, {17, 18, 19}) &&
        CDialogBase::States() != nullptr) {
        CDialogBase::States()->SetPopup(POPUP_SLOT,
                              std::make_unique<CVevivCallDlg>(m_side, m_kind, m_title, m_text,
                                                              m_font, id == MSG_VEVIV_CALL));
    }
    Start();
}

void CCallPopupMgr::Start() {
    if (IsCallStateIn(NoticeStateId(), {11, 12, 13, 18, 19})) {
        return;  // a popup made there stays until its button closes it
    }
    m_phase     = Phase::Sliding;
    m_slide     = SLIDE_START;
    m_fade      = FADE_START;
    m_stepStamp = NoticeNowMs();
}

void CCallPopupMgr::Update() {
    const uint32_t now = NoticeNowMs();
    if (m_phase == Phase::Holding) {
        if (now - m_holdStart >= HOLD_MS) {
            m_phase = Phase::Fading;
            if (CVevivCallDlg* const popup = SlotDialog()) {
                popup->StartFade();
            }
        }
        return;
    }
    if (m_phase != Phase::Sliding && m_phase != Phase::Fading) {
        return;
    }
    if (now - m_stepStamp < STEP_MS) {
        return;
    }
    m_stepStamp = now;
    if (m_phase == Phase::Sliding) {
        // 755 falls by 2 a step to 699 after 28 steps; the next due step finds it at or below 700
        // and starts the hold.
        if (m_slide <= SLIDE_END) {
            m_phase     = Phase::Holding;
            m_holdStart = now;
            return;
        }
        m_slide -= 2;
        if (CVevivCallDlg* const popup = SlotDialog()) {
            popup->SlideStep();
        }
        return;
    }
    // One step at most per call, so slow frames lengthen the fade: 255 steps at 16 ms take about 4
    // seconds.
    if (--m_fade <= 0) {
        m_phase = Phase::Done;
        if (CVevivCallDlg* const popup = SlotDialog()) {
            popup->MarkClosed();
        }
    }
}
