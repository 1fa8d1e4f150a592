#pragma once

// The rainbow task dialog: seven colours drawn by transforms, each colour's task of twenty rings,
// and the paid shortcuts (fast completion, keeping progress, reset, skipping the cooldown). The
// state lives in the player manager (its owner stores 63301 before opening the dialog); the
// dialog shows it, asks the server to change it and writes the answers back.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "dialog/DialogBase.h"

class CMsg;

class CRainbowDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT   = "RainbowDlg\\RainbowDlg.xml";
    static constexpr const char* PICTURES = "RainbowDlg\\";
    static constexpr int32_t     COLOURS  = 7;

    ~CRainbowDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;

    // Cups, panel, timer and red count from the stored state.
    void Refresh();
    // "00:%d:%d": what is left of the cooldown at `now` (ms), 0 and 0 once it has passed.
    static std::string CooldownText(uint32_t start, int32_t minutes, uint32_t now);

    bool IsTimerRunning() const { return m_timerRunning != 0; }
    bool IsFast() const { return m_fast != 0; }

private:
    void OnTransformKind(int32_t value);
    void ShowRates();
    void OnFastCheck(const char* box, const char* button);
    void OnClose();
    void Ask(const std::string& gbk, std::function<void(int32_t)> onAnswer);
    void AskTransform();
    void AskSubmit(bool fastButton);
    void ShowTimer();

    void OnAcceptAck(CMsg& msg);
    void OnSubmitAck(CMsg& msg);
    void OnResetAck(CMsg& msg);
    void OnTransformAck(CMsg& msg);
    void OnSkipWaitAck(CMsg& msg);
    void OnKeepAck(CMsg& msg);
    void OnCooldownAck(CMsg& msg);

    uint8_t                                  m_timerRunning = 0;
    uint8_t                                  m_fast         = 0;
    std::map<int32_t, Ctl2D::CCtlEventSink*> m_cups;
    std::map<int32_t, Ctl2D::CCtlEventSink*> m_nowCups;
    std::map<int32_t, Ctl2D::CCtlEventSink*> m_nextCups;
    std::weak_ptr<CDialogBase*>              m_ownBox;
};
