/*
 * Builds a tooltip out of label children, which the constructor makes before the tip itself is
 * given a picture or parent. The text and colour methods hand everything to the main label. The
 * labels hang in the tip's child list, so the class keeps bare pointers and deletes none of them
 * itself.
 */
#include "2DControl/CtlTip.h"

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"

namespace Ctl2D {

namespace {

constexpr DevRect kItemRects[CCtlTip::ITEM_COUNT] = {
    {38, 8, 130, 18},  {38, 24, 130, 34}, {110, 39, 130, 49}, {3, 56, 130, 66},
    {14, 70, 28, 92},  {30, 70, 60, 92},  {80, 70, 94, 92},   {96, 70, 126, 92},
    {10, 93, 34, 117}, {33, 93, 73, 117}, {76, 94, 106, 118}, {100, 94, 130, 118},
};
// Index into both kItemRects and m_items, here the row at {3, 56, 130, 66}.
constexpr size_t kGlowingItem = 3;

CCtlLabel* MakeTipLabel(const DevRect& rect, CCtlWindow* tip) {
    auto* const label = new CCtlLabel;
    label->SetTextColour(0xFF000000u);
    label->SetAlign(TEXT_LEFT);
    label->SetVAlign(TEXT_VCENTRE);
    label->SetSingleLine(false);
    label->Create(nullptr, &rect, tip, -1);
    return label;
}

}  // namespace

CCtlTip::CCtlTip(Kind kind) {
    m_label = MakeTipLabel(m_labelRect, this);
    // A plain tip leaves m_items null, so GetItemLabel returns null for it.
    if (kind != WITH_ITEMS) {
        return;
    }
    for (size_t i = 0; i < ITEM_COUNT; ++i) {
        m_items[i] = MakeTipLabel(kItemRects[i], this);
        m_items[i]->Show(false);
    }
    m_items[kGlowingItem]->m_textStyle     = 2;
    m_items[kGlowingItem]->m_outlineColour = 0xFF030019u;
    m_items[kGlowingItem]->SetTextColour(0xFF55FFEDu);
}

CCtlTip::~CCtlTip() = default;

bool CCtlTip::Create(const char* picture, const DevRect* rect, CCtlWindow* parent) {
    return CCtlStatic::Create(picture, rect, parent, -1);
}

bool CCtlTip::ApplyFade() {
    EftAlphaBlendParams params;
    params.target     = this;
    // Start and end are equal, so the effect holds one opacity instead of fading.
    params.startAlpha = 0.65f;
    params.endAlpha   = 0.65f;
    CEftAlphaBlend* const fade = Attach<CEftAlphaBlend>(params);
    fade->Restart();
    return true;
}

void CCtlTip::SetText(const std::string& text) {
    m_label->SetTextString(text);
}

const std::string& CCtlTip::GetText() const {
    return m_label->GetText();
}

void CCtlTip::SetTextColour(uint32_t colour) {
    m_label->SetTextColour(colour);
}

uint32_t CCtlTip::GetTextColour() const {
    return m_label->GetTextColour();
}

// The rectangle is split into a position and a size: {10, 5, 70, 25} puts the label at 10, 5 with
// size and source rectangles of 60 by 20, both starting at 0.
void CCtlTip::SetLabelRect(const DevRect& rect) {
    m_labelRect       = rect;
    m_label->m_x        = static_cast<float>(rect.left);
    m_label->m_y        = static_cast<float>(rect.top);
    m_label->m_sizeRect = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    m_label->SetSourceRect(0, 0, rect.right - rect.left, rect.bottom - rect.top);
}

}  // namespace Ctl2D
