#pragma once

// The call popup: a small dialog in layer 12 showing a player's call to another ("A对B说:"
// and the message) with the caller side's picture. The call popup manager slides it in, holds
// it and fades it out; its close button ends it sooner. A veviv call also shows a 3D effect
// beside it.

#include <cstdint>
#include <string>

#include "dialog/DialogBase.h"
#include "world/EffectEmitter.h"

namespace Ctl2D {
class CCtlWindow;
class CEftAlphaBlend;
}  // namespace Ctl2D

class CVevivCallDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT        = "VevivCallDlg\\VevivCallDlg.xml";
    static constexpr const char* PICTURES      = "VevivCallDlg\\";
    static constexpr int32_t     EFFECT_NUMBER = 191;
    static constexpr int32_t     EFFECT_KIND   = 2;
    static constexpr uint32_t    BLUE_TITLE    = 0xFF145082u;
    static constexpr uint32_t    RED_TITLE     = 0xFF821438u;

    // side 0 red, 1 blue; kind 0..2; veviv 1 for a veviv call.
    CVevivCallDlg(uint8_t side, uint8_t kind, std::string title, std::string text, uint32_t font,
                  int32_t veviv);
    ~CVevivCallDlg() override;

    void Create() override;
    void SlideStep();  // one step of the manager's slide
    void StartFade();

    // The call picture shown: "CallBack%d" or "VevivCallBack%d" and its number.
    int32_t                  GetPictureNumber() const { return 3 * m_side + m_kind + 1; }
    bool                     IsVeviv() const { return m_veviv != 0; }
    int32_t                  GetEffectX() const { return m_effectX; }
    int32_t                  GetEffectY() const { return m_effectY; }
    const CEffectEmitter&    GetEmitter() const { return m_emitter; }
    Ctl2D::CCtlWindow*       GetRoot() const { return m_root; }

private:
    enum class Placement { NoteFieldLeft, HallOrLobby, FamilyStates, Layout };

    static Placement PlacementNow();
    void             PlaceEffect();
    void             OnClose(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);

    Ctl2D::CCtlWindow*     m_root  = nullptr;
    Ctl2D::CEftAlphaBlend* m_fade  = nullptr;
    CEffectEmitter         m_emitter;
    uint32_t               m_font  = 0;
    uint8_t                m_side  = 0;
    uint8_t                m_kind  = 0;
    std::string            m_title;
    std::string            m_text;
    int32_t                m_effectX = -270;
    int32_t                m_effectY = 60;
    Placement              m_placement = Placement::Layout;
    int32_t                m_veviv = 0;
};
