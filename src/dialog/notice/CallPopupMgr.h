#pragma once

// The timing of the call popup: a call from the server (2125, or 2134 for a veviv call) makes a
// popup in the state manager's call slot, which slides in (28 steps of 5 ms or more), stays 15
// seconds and fades out (255 steps) before it is closed.

#include <cstdint>
#include <string>

class CMsg;
class CVevivCallDlg;

class CCallPopupMgr;
inline CCallPopupMgr* g_pCallPopupMgr = nullptr;

class CCallPopupMgr {
public:
    static constexpr size_t   POPUP_SLOT     = 3;
    static constexpr uint32_t STEP_MS        = 5;
    static constexpr uint32_t HOLD_MS        = 15000;
    static constexpr float    SLIDE_START    = 755;
    static constexpr float    SLIDE_END      = 700;
    static constexpr int32_t  FADE_START     = 255;
    static constexpr size_t   NAME_BYTES     = 20;
    static constexpr size_t   MESSAGE_BYTES  = 260;

    enum class Phase : uint8_t { Idle, Sliding, Holding, Fading, Done };

    CCallPopupMgr();
    ~CCallPopupMgr();
    CCallPopupMgr(const CCallPopupMgr&)            = delete;
    CCallPopupMgr& operator=(const CCallPopupMgr&) = delete;

    void OnMessage(CMsg& msg);  // 2125 and 2134; other ids are ignored
    void Start();
    void Update();  // once a frame
    void LoadFonts();

    Phase              GetPhase() const { return m_phase; }
    float              GetSlide() const { return m_slide; }
    int32_t            GetFade() const { return m_fade; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetText() const { return m_text; }
    uint8_t            GetSide() const { return m_side; }
    uint8_t            GetKind() const { return m_kind; }

private:
    static CVevivCallDlg* SlotDialog();

    Phase       m_phase     = Phase::Idle;
    float       m_slide     = SLIDE_START;
    uint32_t    m_holdStart = 0;
    uint32_t    m_stepStamp = 0;
    int32_t     m_fade      = FADE_START;
    uint32_t    m_font      = 0;
    uint8_t     m_side      = 0;
    uint8_t     m_kind      = 0;
    std::string m_title;
    std::string m_text;
};
