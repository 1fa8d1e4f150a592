// The progress bar's steps: plain counting, gliding to a target, and the text on top.

#include "2DControl/CtlProgressBar.h"

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "platform/LogMgr.h"

namespace Ctl2D {

namespace {

// GetLabelText returns a reference, so without a label it needs a string that outlives the call.
const std::string kNoText;

}  // namespace

CCtlProgressBar::CCtlProgressBar()  = default;
CCtlProgressBar::~CCtlProgressBar() = default;

bool CCtlProgressBar::Create(const char* fore, const char* back, const DevRect* rect,
                             CCtlWindow* parent) {
    // The bar's own size has to be settled first, because the fore picture and the label both take
    // their rectangle from its width and height.
    if (!SetPictureRect(back, rect)) {
        return false;
    }
    const DevRect whole{0, 0, GetWidth(), GetHeight()};
    auto* const   picture = new CCtlStatic;
    if (!picture->Create(fore, &whole, this)) {
        delete picture;
        return false;
    }
    // The member is set only after creation succeeded, so it never points to the picture deleted
    // above.
    m_fore = picture;
    if (m_fore->GetBackground() != nullptr) {
        SetForeFrames(m_fore->GetBackground()->GetFrames());
    }
    auto* const label = new CCtlLabel;
    if (!label->Create(nullptr, &whole, m_fore)) {
        delete label;
        return false;
    }
    m_label = label;
    return SetBackground(back, parent);
}

void CCtlProgressBar::ShowText(bool shown) {
    if (m_label != nullptr) {
        m_label->Show(shown);
    }
}

void CCtlProgressBar::SetTextColour(uint32_t colour) {
    if (m_label != nullptr) {
        m_label->SetTextColour(colour);
    }
}

// Keeps two copies: m_foreFrames is the working one whose edges Redraw moves, m_loaded holds the
// original edges, so every cut starts from the full picture and cuts do not add up. A frame
// without a rectangle still gets an entry, which keeps the indexes of both lists equal.
void CCtlProgressBar::SetForeFrames(const std::vector<TexFrame>& frames) {
    m_foreFrames = frames;
    m_loaded.clear();
    for (const TexFrame& f : frames) {
        m_loaded.push_back(f.flag != 0 ? DevRect{f.left, f.top, f.right, f.bottom} : DevRect{});
    }
}

void CCtlProgressBar::SetBarAnimation(const std::string& animation) {
    CEftAnimation* const picture = m_fore != nullptr ? m_fore->GetBackground() : nullptr;
    if (picture == nullptr) {
        MRV_LOG_WARNING("a progress bar without its picture cannot show %s", animation.c_str());
        return;
    }
    picture->SetAnimation(animation);
    // The frames are read back after the animation changed; otherwise the next Redraw would cut
    // with the old picture's edges.
    SetForeFrames(picture->GetFrames());
}

void CCtlProgressBar::SetSingleFrame(const TexFrame& frame) {
    CEftAnimation* const picture = m_fore != nullptr ? m_fore->GetBackground() : nullptr;
    if (picture == nullptr) {
        MRV_LOG_WARNING("a progress bar without its picture cannot show a frame");
        return;
    }
    picture->SetFrames({frame});
    SetForeFrames(picture->GetFrames());
}

void CCtlProgressBar::SetRange(int32_t minimum, int32_t maximum) {
    m_min = minimum;
    m_max = maximum;
}

void CCtlProgressBar::SetPos(int32_t value) {
    // std::clamp needs a low bound that is not above the high one. With a minimum of 10 and a
    // maximum of 5 both bounds become 5, and so does the position.
    m_pos        = std::clamp(value, std::min(m_min, m_max), m_max);
    m_customText = false;
    m_gliding    = false;
}

void CCtlProgressBar::SetStartFull() {
    m_pos       = m_max;
    // At INT32_MAX adding one would overflow, so the value goes one down instead.
    m_lastDrawn = m_max == INT32_MAX ? m_max - 1 : m_max + 1;  // anything but the position
}

void CCtlProgressBar::SetText(const std::string& text) {
    if (m_label != nullptr) {
        m_label->SetTextString(text);
    }
    m_customText = true;
}

void CCtlProgressBar::GlideTo(int32_t value) {
    // Only the target is stored here; GlideStep moves the position toward it by m_step on each
    // tick.
    m_target  = std::clamp(value, std::min(m_min, m_max), m_max);
    m_gliding = true;
}

const std::string& CCtlProgressBar::GetLabelText() const {
    return m_label != nullptr ? m_label->GetText() : kNoText;
}

std::string CCtlProgressBar::GetPercentText() {
    if (m_max != m_min) {
        // Working in double keeps the product with 100 from overflowing, and the cast below
        // truncates: position 2 in a range of 0 to 3 gives 66.67 and the text 66%. For an empty
        // range the last text is returned unchanged.
        const double percent =
            (static_cast<double>(m_pos) - m_min) * 100.0 / (static_cast<double>(m_max) - m_min);
        char text[32];
        std::snprintf(text, sizeof text, "%d%%", static_cast<int32_t>(percent));
        m_percentText = text;
    }
    return m_percentText;
}

bool CCtlProgressBar::OnInput(const InputEvent& event) {
    const bool hit = event.kind >= INPUT_LBUTTON_DOWN && event.kind <= INPUT_MBUTTON_DBLCLK &&
                     HitTest(InputPointX(event.word2), InputPointY(event.word2));
    TrackHover(event, hit);
    return hit;
}

int64_t CCtlProgressBar::Scaled(int64_t amount, int32_t size) const {
    // Callers must rule out an empty range first, as both step methods do before Redraw. An amount
    // of 50 in a range of 200 with a size of 120 gives 30.
    return amount * size / (int64_t{m_max} - m_min);
}

void CCtlProgressBar::ApplyClip() {
    if (m_clip != 0 && m_fore != nullptr) {
        m_fore->m_clip     = 1;
        m_fore->m_clipRect = m_clipRect;
    }
}

// The fore picture for the position: frames with a rectangle are cut, a picture without one
// gets a source rectangle.
void CCtlProgressBar::Redraw(bool gliding) {
    if (m_fore == nullptr) {
        return;
    }
    const int32_t W      = GetWidth();
    const int32_t H      = GetHeight();
    // The filled and the unfilled part of the width: position 25 in a range of 0 to 100 on a bar
    // 200 wide gives 50 and 150.
    const int64_t shown  = Scaled(int64_t{m_pos} - m_min, W);
    const int64_t rest   = Scaled(int64_t{m_max} - m_pos, W);
    const auto    i32    = [](int64_t v) { return static_cast<int32_t>(v); };
    // During a glide the horizontal modes use source rectangles even if the frames have their own.
    // FILL_UP does not look at this value and cuts its frames in both cases.
    const bool    framed = !gliding && !m_foreFrames.empty() && m_foreFrames[0].flag != 0;
    if (m_mode == FILL_UP) {
        // The unfilled height is taken off the top of each frame. Position 25 of 0 to 100 on a bar
        // 40 high gives 30, so a frame loaded with top 10 now starts at 40.
        const int64_t restH = Scaled(int64_t{m_max} - m_pos, H);
        for (size_t k = 0; k < m_foreFrames.size(); ++k) {
            if (m_foreFrames[k].flag != 0) {
                m_foreFrames[k].top = i32(m_loaded[k].top + restH);
            }
        }
        if (!m_foreFrames.empty() && m_foreFrames[0].flag != 0) {
            // Moving the picture down by the height just cut off keeps its lower edge in place, so
            // the fill rises from the bottom.
            m_fore->m_y = static_cast<float>(m_foreFrames[0].top - m_loaded[0].top);
            if (m_fore->GetBackground() != nullptr) {
                m_fore->GetBackground()->SetFrames(m_foreFrames);
            }
        } else {
            m_fore->SetSourceRect(0, i32(Scaled(int64_t{m_pos} - m_min, H)), W, H);
        }
        return;
    }
    if (m_mode == FILL_DOWN_SHRINKING) {
        if (gliding) {
            m_fore->SetSourceRect(0, 0, W, i32(Scaled(int64_t{m_max} - m_pos, H)));
        }
        return;
    }
    if (framed) {
        for (size_t k = 0; k < m_foreFrames.size(); ++k) {
            TexFrame& f = m_foreFrames[k];
            if (f.flag == 0) {
                continue;
            }
            if (m_mode == FILL_RIGHT) {
                f.right = i32(m_loaded[k].left + shown);
            } else if (m_mode == FILL_RIGHT_END) {
                // With loaded edges 10 and 210 and a rest of 150, the left edge becomes 160 and
                // the last 50 columns remain.
                f.left = i32(m_loaded[k].left + rest);
            } else {
                f.right = i32(m_loaded[k].right - rest);
            }
        }
        if (m_mode == FILL_LEFT) {
            // A right edge cut from 210 to 60 shifts the picture by 150, so its visible end stays
            // where the full picture ended and the fill grows leftward.
            m_fore->m_x = static_cast<float>(m_loaded[0].right - m_foreFrames[0].right);
        }
        if (m_fore->GetBackground() != nullptr) {
            m_fore->GetBackground()->SetFrames(m_foreFrames);
        }
        return;
    }
    if (m_mode == FILL_RIGHT) {
        m_fore->SetSourceRect(0, 0, i32(shown), H);
    } else if (m_mode == FILL_RIGHT_END) {
        m_fore->SetSourceRect(i32(rest), 0, W, H);
    } else {
        // The source keeps the full width but starts left of the picture: width 200 and rest 150
        // give -150 to 50, which puts the first 50 columns at the right end.
        m_fore->SetSourceRect(i32(-rest), 0, i32(W - rest), H);
    }
}

void CCtlProgressBar::PlainStep() {
    // The sum is formed in 64 bits and clamped, since position plus step may leave the 32-bit
    // range.
    m_pos =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_pos} + m_step, INT32_MIN, INT32_MAX));
    if (m_pos == m_lastDrawn) {
        return;
    }
    m_pos = std::min(m_pos, m_max);
    if (m_max != m_min) {
        Redraw(false);
    }
    m_lastDrawn = m_pos;
    ApplyClip();
}

void CCtlProgressBar::GlideStep() {
    // The flag rises on the tick after the arrival. From 8 with step 5 and target 10 the position
    // lands on 10 while m_reached is still false; the next tick sets it.
    if (m_pos == m_target) {
        m_reached = true;
        return;
    }
    m_reached          = false;
    const int64_t next = int64_t{m_pos} + m_step;
    // Each mode glides one way and jumps to a target that lies the other way. The shrinking mode
    // counts down and needs a negative step: from 10 with step -4 and target 3 it goes to 6, then
    // 3.
    if (m_mode != FILL_DOWN_SHRINKING) {
        m_pos =
            m_pos > m_target ? m_target : static_cast<int32_t>(std::min<int64_t>(next, m_target));
    } else {
        m_pos =
            m_pos < m_target ? m_target : static_cast<int32_t>(std::max<int64_t>(next, m_target));
    }
    if (m_max != m_min) {
        Redraw(true);
    }
    m_lastDrawn = m_pos;
    ApplyClip();
}

void CCtlProgressBar::Tick() {
    CCtlStatic::Tick();
    // Reaching the target leaves m_gliding set, so plain counting does not carry the bar past it;
    // SetPos is what returns to PlainStep.
    if (m_gliding) {
        GlideStep();
    } else {
        PlainStep();
    }
    if (m_label == nullptr) {
        return;
    }
    // The static text outranks the others because it is written to the label on every tick. Text
    // from SetText stays only because m_customText holds the percentage back.
    if (!m_staticText.empty()) {
        m_label->SetTextString(m_staticText);  // drawn as it stands, never used as a format
    } else if (!m_customText && m_max != m_min) {
        m_label->SetTextString(GetPercentText());
    }
}

void CCtlProgressBar::PlayHeadEffect(int32_t effect, int32_t kind, int32_t a, int32_t b,
                                     const Vec3& rotation, const Vec3& scale) {
    const int32_t W = GetWidth();
    const int32_t H = GetHeight();
    const int64_t R = int64_t{m_max} - m_min;
    if (R <= 0) {
        return;  // no range, no head
    }
    // The camera sits 1000 in front of the origin, between the near and far planes of 800 and
    // 1200. The projection is as large as the bar, so one unit is one pixel and x = 0 is the bar's
    // centre.
    const Matrix view = MatrixLookAtLH({0, 0, -1000}, {0, 0, 0}, {0, 1, 0});
    const Matrix proj =
        MatrixOrthoLH(static_cast<float>(W), static_cast<float>(H), 800.0f, 1200.0f);
    m_headEffect.Create(effect, kind, a, b, view, proj);
    const int64_t half = R / 2;
    // Pixels per value, in whole numbers: it is 0 once the range exceeds the width, and then the
    // shifts below vanish.
    const int64_t unit = W / R;
    // For a range of 0 to 100, width 200 and position 75 this gives 50, and the shift of one unit
    // (2) makes it 48. Position 0 gives -100 + 12 = -88, position 100 gives 100 - 18 = 82. A range
    // of 1 has half 0, hence the test before dividing.
    int64_t       x    = half == 0 ? 0 : (int64_t{m_pos} - m_max / 2) * (W / 2) / half;
    const bool    end  = m_pos == m_min || m_pos == m_max;
    if (m_pos == m_min) {
        x += 6 * unit;
    } else if (m_pos == m_max) {
        x -= 9 * unit;
    } else {
        x -= unit;
    }
    m_headEffect.SetTransform({static_cast<float>(x), 0, 0}, rotation, scale);
    float screen[2] = {0, 0};
    GetScreenPos(screen);
    DevRect viewport{static_cast<int32_t>(screen[0]), static_cast<int32_t>(screen[1]),
                     static_cast<int32_t>(screen[0]) + W, static_cast<int32_t>(screen[1]) + H};
    // At either end the viewport grows on both sides, by 8 pixels each when a unit is 2.
    if (end) {
        viewport.left -= static_cast<int32_t>(4 * unit);
        viewport.right += static_cast<int32_t>(4 * unit);
    }
    m_headEffect.SetParentMatrix(viewport);
}

}  // namespace Ctl2D
