#include "dialog/notice/NoticeStrip.h"

#include <algorithm>

#include "dialog/notice/NoticePainter.h"
#include "system/FontD3DWin.h"

namespace {

constexpr size_t STRIP_TEXT_BYTES = 1024;

}  // namespace

CNoticeStrip::CNoticeStrip() {
    g_pNoticeStrip = this;
    m_text.reserve(STRIP_TEXT_BYTES);
}

CNoticeStrip::~CNoticeStrip() {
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
    INoticePainter& painter = GetNoticePainter();
    painter.DrawQuad(0, 0, SCREEN_WIDTH, 20, STRIP_COLOUR, 0, 0, 0, 0, 0);
    const uint32_t moved = (NoticeNowMs() - m_startTime) / MS_PER_PIXEL;
    m_scrollOffset       = static_cast<uint16_t>(std::min<uint32_t>(moved, UINT16_MAX));
    const DevRect rect{SCREEN_WIDTH - m_scrollOffset, 1, SCREEN_WIDTH, 20};
    painter.DrawText(m_font, m_text, rect, TEXT_VCENTER | TEXT_SINGLELINE, 0xFFFFFFFFu, 0,
                     TEXT_OUTLINE_NONE);
    if (moved > static_cast<uint32_t>(m_textWidth + SCREEN_WIDTH)) {
        m_showing = 0;
    }
}
