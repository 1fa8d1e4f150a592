#pragma once

// The game manager: sets up the game-side objects every state needs (the archive, the
// background and state managers and, as their subsystems land, the scene, motions, dance
// tables and the blur effect) and runs the update and the drawing of each frame.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "IGameMgr.h"
#include "platform/LocalTime.h"
#include "system/FrameStatsView.h"

class CActPrizeMgr;
class CBackgroundMgr;
class CDialogBase;
class CGaussianBlur;
class CMotionLib;
class CScriptRegistry;
class CSceneMgr;
class CStateMgr;
class CWebRadio;

class CMrvGameMgr : public IGameMgr {
public:
    static constexpr uint32_t CAPTURE_FRAME_MS = 50;  // 20 frames a second of game time

    CMrvGameMgr();
    ~CMrvGameMgr() override;  // releases nothing: Release does

    void Initialize() override;  // throws CMrvException when the archive cannot open
    void Release() override;
    void Step() override;  // a frame's update part
    void Draw() override;  // a frame's drawing
    // Saves the screen as <user data folder>/<folder>/YYYYMMDD_HHMMSS<extension>; more within
    // the second as YYYYMMDD_HHMMSS_1<extension> and on, up to SHOTS_A_SECOND names.
    static constexpr int SHOTS_A_SECOND = 100;
    bool Screenshot(const std::string& folder, const std::string& extension) override;
    void SetCaptureMode(uint8_t capture) override { m_captureMode = capture; }

    void OnLostLinkOk();  // the lost-connection box was confirmed

    // The local time the screenshots are named by; tests fix it.
    void SetLocalTimeSource(std::tm (*source)()) { m_localTime = source; }
    std::tm GetLocalTimeNow() const override { return m_localTime(); }

    bool             IsInitialized() const { return m_initialized != 0; }
    uint8_t          GetCaptureMode() const { return m_captureMode; }
    bool             IsLostLinkShown() const { return m_lostLink != 0; }
    CBackgroundMgr*  GetBackgroundMgr() const { return m_backgroundMgr.get(); }
    CStateMgr*       GetStateMgr() const { return m_stateMgr.get(); }
    CGaussianBlur*   GetBlur() const { return m_blur.get(); }
    CScriptRegistry* GetScriptRegistry() const { return m_scriptRegistry.get(); }

private:
    void CheckLostLink();
    bool LostLinkBoxUp() const;
    void CheckPrintScreen();

    int32_t                          m_initialized = 0;
    std::unique_ptr<CScriptRegistry> m_scriptRegistry;
    std::unique_ptr<CBackgroundMgr>  m_backgroundMgr;
    std::unique_ptr<CStateMgr>       m_stateMgr;
    std::unique_ptr<CGaussianBlur>   m_blur;
    std::unique_ptr<CSceneMgr>       m_sceneMgr;
    std::unique_ptr<CMotionLib>      m_motionLib;
    std::unique_ptr<CActPrizeMgr>    m_actPrizeMgr;
    std::unique_ptr<CWebRadio>       m_webRadio;
    uint8_t                          m_lostLink    = 0;
    std::weak_ptr<CDialogBase*>      m_lostLinkBox;  // the box that says so
    uint8_t                          m_captureMode = 0;
    CFrameStatsView                  m_frameStats;
    std::tm (*m_localTime)();
    std::string m_lastShotStamp;  // the second of the last screenshot
    int         m_shotsThisSecond = 0;
};

