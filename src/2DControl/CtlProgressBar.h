#pragma once

// A value between a minimum and a maximum shown by revealing part of a fore picture over a
// back picture, in one of five fill modes, with the percentage (or a fixed text) on top. It can
// count by itself a step per frame or glide to a target, and play a 3D effect at the fill head.
// Every product of a position and a size is taken in 64 bits, and nothing divides by an empty
// range.

#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/CtlStatic.h"
#include "world/EffectEmitter.h"

namespace Ctl2D {

class CCtlLabel;

class CCtlProgressBar : public CCtlStatic {
public:
    enum FillMode : int32_t {
        FILL_RIGHT = 0,       // grows to the right
        FILL_RIGHT_END,       // grows to the right, showing the picture's right end first
        FILL_LEFT,            // grows to the left
        FILL_UP,              // grows upward
        FILL_DOWN_SHRINKING,  // a decreasing value, the top part shrinking
    };

    CCtlProgressBar();
    ~CCtlProgressBar() override;

    int32_t GetType() const override { return CTL_PROGRESSBAR; }
    bool    OnInput(const InputEvent& event) override;
    void    Tick() override;

    bool Create(const char* fore, const char* back, const DevRect* rect, CCtlWindow* parent);
    void SetRange(int32_t minimum, int32_t maximum);
    void SetPos(int32_t value);             // clamped; the percentage comes back
    void SetStartFull();                    // the position at the maximum, drawn next frame
    void SetText(const std::string& text);  // stops the percentage until the next SetPos
    void SetStaticText(const std::string& text) { m_staticText = text; }  // drawn as it stands
    void ShowText(bool shown);  // the bar's own text; a label beside it may say it instead
    void SetTextColour(uint32_t colour);
    void GlideTo(int32_t value);
    void SetStep(int32_t step) { m_step = step; }
    void SetFillMode(int32_t mode) { m_mode = mode; }
    // The fore picture's frames and the rectangles they were loaded with.
    void        SetForeFrames(const std::vector<TexFrame>& frames);
    // A new picture for the bar: the fore picture plays the animation and the frames and the
    // rectangles they are cut from are taken again from it. Range and position stay.
    void        SetBarAnimation(const std::string& animation);
    // The one-frame twin: the bar shows this frame alone (a contestant's team blood).
    void        SetSingleFrame(const TexFrame& frame);
    std::string GetPercentText();
    void PlayHeadEffect(int32_t effect, int32_t kind, int32_t a, int32_t b, const Vec3& rotation,
                        const Vec3& scale);

    int32_t                      GetPos() const { return m_pos; }
    int32_t                      GetMin() const { return m_min; }
    int32_t                      GetMax() const { return m_max; }
    bool                         IsReached() const { return m_reached; }
    const std::string&           GetLabelText() const;
    const std::string&           GetStaticText() const { return m_staticText; }
    const std::vector<TexFrame>& GetForeFrames() const { return m_foreFrames; }
    const std::vector<DevRect>&  GetLoadedRects() const { return m_loaded; }
    CCtlStatic*                  GetForePicture() const { return m_fore; }
    const CEffectEmitter&        GetHeadEffect() const { return m_headEffect; }

private:
    void    PlainStep();
    void    GlideStep();
    void    Redraw(bool gliding);
    int64_t Scaled(int64_t amount, int32_t size) const;  // amount x size / range
    void    ApplyClip();

    std::string           m_staticText;
    int32_t               m_min       = 0;
    int32_t               m_max       = 0;
    int32_t               m_step      = 0;
    int32_t               m_lastDrawn = 100;
    int32_t               m_pos       = 0;
    int32_t               m_target    = 0;
    int32_t               m_mode      = FILL_RIGHT;
    std::string           m_percentText;
    bool                  m_gliding = false;
    std::vector<TexFrame> m_foreFrames;
    std::vector<DevRect>  m_loaded;  // per fore frame, as loaded
    bool                  m_reached    = false;
    CCtlStatic*           m_fore       = nullptr;  // child of the bar
    CCtlLabel*            m_label      = nullptr;  // child of the fore picture
    bool                  m_customText = false;
    CEffectEmitter        m_headEffect;
};

}  // namespace Ctl2D
