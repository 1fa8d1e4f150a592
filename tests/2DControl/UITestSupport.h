/*
 * Supplies doubles for the clock and the UI manager, each of which installs itself globally when
 * constructed and clears that global when destroyed. Controls reach them through the globals, so a
 * test creates both before its controls and keeps them alive longer. Time stands still unless the
 * test moves it, and the manager's public fields let a test read what controls registered or set
 * what they will be told.
 */
#pragma once

// Pieces the control tests share: a clock driven by hand and a small UI manager that keeps the
// name maps and a tooltip layer, as the real one does, without layers or drawing.

#include <map>
#include <memory>
#include <string>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/IUIMgr.h"
#include "2DControl/UITime.h"
#include "platform/LocalTime.h"

// Reads the same value however often it is asked, so a timing result depends only on the calls the
// test makes.
class CHandClock final : public ILocalTime {
public:
    CHandClock() { SetUIClock(this); }
    ~CHandClock() override { SetUIClock(nullptr); }

    uint32_t GetTime() const override { return m_now; }
    uint32_t GetFrameDelta() const override { return m_delta; }
    bool     IsElapsed(uint32_t& stamp, uint32_t interval, bool reset) override {
        // Unsigned subtraction keeps this right when the counter wraps: a stamp of 0xFFFFFFF0 and
        // a time of 0x10 give 32 ms. Reaching the interval exactly counts as elapsed.
        if (m_now - stamp < interval) {
            return false;
        }
        if (reset) {
            // The stamp jumps to the present, so any excess is dropped: stamp 1000, interval 100
            // and time 1250 make the next one due at 1350, not 1200.
            stamp = m_now;
        }
        return true;
    }
    void RunRealTime() override {}
    // Changes the time without touching the frame delta, unlike Frame, which sets both.
    void SetTime(uint32_t ms) override { m_now = ms; }
    void SetStep(uint32_t ms) override { m_delta = ms; }

    // One frame of `ms`: the time moves on and the controls' frame time is `ms`.
    void Frame(uint32_t ms) {
        m_now += ms;
        m_delta = ms;
    }

private:
    // Starting above zero means a stamp of 0 already counts as elapsed for intervals up to 1000
    // ms.
    uint32_t m_now   = 1000;
    uint32_t m_delta = 0;
};

class CFakeUIMgr final : public IUIMgr {
public:
    CFakeUIMgr() { g_pUIMgr = this; }
    ~CFakeUIMgr() override {
        // The tips were only lent to the layer by ShowTooltip, so they are unlinked before the
        // layer is destroyed.
        m_tipLayer.DetachChildren();
        g_pUIMgr = nullptr;
    }

    void RegisterControl(const std::string& name, Ctl2D::CCtlEventSink* control) override {
        // A second control with the same name replaces the first in the map.
        controls[name] = control;
    }
    void RegisterEffect(const std::string& name, Ctl2D::ICtlEffect* effect) override {
        effects[name] = effect;
    }
    void ForgetControl(const std::string& name, const Ctl2D::CCtlEventSink* control) override {
        // Erases only if the entry still points to this control. When a newer control has taken
        // the name, forgetting the older one must not remove the newer one's entry.
        if (auto it = controls.find(name); it != controls.end() && it->second == control) {
            controls.erase(it);
        }
    }
    void ForgetEffect(const std::string& name, const Ctl2D::ICtlEffect* effect) override {
        if (auto it = effects.find(name); it != effects.end() && it->second == effect) {
            effects.erase(it);
        }
    }
    Ctl2D::CCtlEventSink* FindControl(const std::string& name) const override {
        const auto it = controls.find(name);
        return it != controls.end() ? it->second : nullptr;
    }
    Ctl2D::CCtlEdit* GetDefaultEdit() const override { return sharedEdit; }
    bool             IsDialogOpen() const override { return dialogOpen; }
    void ShowTooltip(float x, float y, Ctl2D::CCtlWindow* tip) override {
        tip->m_x = x;
        tip->m_y = y;
        m_tipLayer.AddChild(tip);
    }
    void HideTooltips() override { m_tipLayer.DetachChildren(); }
    void SetClickBlock(int32_t block) override { clickBlock = block; }
    bool IsClickBlocked() const override { return clickBlock != 0; }
    void PushDialog(CDialogBase*) override {}
    void PopDialog(CDialogBase*) override {}
    void LoadMessageBoxLayout(const char*, bool) override {}
    void CloseMessageBox() override {}

    // Null when no tip is on the layer.
    Ctl2D::CCtlWindow* TipShown() const { return m_tipLayer.GetFirstChild(); }

    std::map<std::string, Ctl2D::CCtlEventSink*> controls;
    std::map<std::string, Ctl2D::ICtlEffect*>    effects;
    // Any value other than zero counts as blocked.
    int32_t                                      clickBlock = 0;
    Ctl2D::CCtlEdit*                             sharedEdit = nullptr;
    bool                                         dialogOpen = false;

private:
    Ctl2D::CCtlStatic m_tipLayer;
};

inline InputEvent MouseEvent(uint32_t kind, int32_t x, int32_t y) {
    return {kind, 0, InputPackPoint(x, y), 0};
}
