/*
 * Scrolls one text once across the top of the screen: Show measures it and notes the time, and
 * Draw places it by the clock until it is gone. LoadFonts must come before Show, which measures
 * with that font.
 */
#include "dialog/notice/NoticeStrip.h"

#include <algorithm>

#include "dialog/notice/NoticePainter.h"

namespace {

constexpr size_t STRIP_TEXT_BYTES = 1024;

}  // namespace

CNoticeStrip::CNoticeStrip() {
    g_pNoticeStrip = this;
    m_text.reserve(STRIP_TEXT_BYTES);
}

CNoticeStrip::~CNoticeStrip() {
    // A newer strip may have taken the pointer; then it is left alone.
    if (g_pNoticeStrip == this) {
        g_pNoticeStrip = nullptr;
    }
}

void CNoticeStrip::LoadFonts() {
    m_font = GetNoticePainter().GetFont("SimSun", 14, 400);
}

void CNoticeStrip::Show(const std::string& text) {
    const int32_t width = GetNoticePainter().MeasureText(m_font, text);
    if (width <= 0) {
        return;
    }
    m_text         = text;
    m_textWidth    = width;
    m_startTime    = NoticeNowMs();
    m_scrollOffset = 0;
    m_showing      = 1;
}

void CNoticeStrip::Draw() {
    if (m_showing == 0) {
        return;
    }
    const uint32_t moved = DrawScrollingLine(m_font, m_text, m_startTime, 0, 20, 1, 20);
    m_scrollOffset       = static_cast<uint16_t>(std::min<uint32_t>(moved, UINT16_MAX));
    // A 300-pixel text ends once it has moved more than 1100 pixels, about 22 seconds.
    if (moved > static_cast<uint32_t>(m_textWidth + SCREEN_WIDTH)) {
        m_showing = 0;
    }
}
