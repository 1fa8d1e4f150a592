// The board measures its text once, when it arrives: the whole line's width, and the left edge
// and width of every link word within it. While it scrolls, a link's place on the screen is its
// left edge plus 800 less the scroll offset.

#include "dialog/notice/NoticeBoard.h"

#include <algorithm>

#include "2DControl/CtlWebBrowse.h"
#include "dialog/notice/NoticePainter.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/ShellOpen.h"
#include "system/FontD3DWin.h"
#include "system/InputMgrDInput.h"
#include "system/KeyBindings.h"

namespace {

class CDesktopLinkOpener final : public IWebOpener {
public:
    bool OpenAddress(const std::string& address) override {
        return ShellOpenProgram("xdg-open", address);
    }
};

IWebOpener* s_linkOpener = nullptr;

bool LinkWordStartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

CNoticeBoard::CNoticeBoard() {
    g_pNoticeBoard = this;
    m_text.reserve(TEXT_BYTES + 1);
}

CNoticeBoard::~CNoticeBoard() {
    if (g_pNoticeBoard == this) {
        g_pNoticeBoard = nullptr;
    }
}

void CNoticeBoard::CreateFont() {
    m_font = GetNoticePainter().GetFont("SimSun", 14, 400);
}

void CNoticeBoard::SetOpener(IWebOpener* opener) {
    s_linkOpener = opener;
}

void CNoticeBoard::SetText(const std::string& text) {
    m_linkSpans.clear();
    m_linkTargets.clear();
    m_text = GbkTruncate(text, TEXT_BYTES);
    INoticePainter& painter = GetNoticePainter();
    const int32_t   width   = std::clamp(painter.MeasureText(m_font, m_text), 0, UINT16_MAX - 1);
    if (width == 0) {
        return;  // a running text goes on by its own width
    }
    m_textWidth = static_cast<uint16_t>(width);
    // A link's left edge is the width of the text before it, whatever the spacing.
    const std::string_view all(m_text);
    if (all.find(' ') != std::string_view::npos) {
        for (size_t start = all.find_first_not_of(' '); start != std::string_view::npos;) {
            const size_t           end  = std::min(all.find(' ', start), all.size());
            const std::string_view word = all.substr(start, end - start);
            if (LinkWordStartsWith(word, "www.") || LinkWordStartsWith(word, "http")) {
                const int32_t left  = painter.MeasureText(m_font, all.substr(0, start));
                const int32_t right = painter.MeasureText(m_font, all.substr(0, end));
                m_linkTargets.emplace_back(word);
                m_linkSpans.push_back(static_cast<uint16_t>(std::clamp(left, 0, UINT16_MAX)));
                m_linkSpans.push_back(
                    static_cast<uint16_t>(std::clamp(right - left, 0, UINT16_MAX)));
            }
            start = all.find_first_not_of(' ', end);
        }
    }
    m_startTime    = NoticeNowMs();
    m_scrollOffset = 0;
    m_showing      = 1;
}

void CNoticeBoard::Draw() {
    if (m_showing == 0) {
        return;
    }
    const uint32_t moved = DrawScrollingLine(m_font, m_text, m_startTime, 37, 57, TEXT_TOP,
                                             TEXT_BOTTOM);
    m_scrollOffset       = static_cast<uint16_t>(std::min<uint32_t>(moved, UINT16_MAX));
    if (moved > static_cast<uint32_t>(m_textWidth) + SCREEN_WIDTH) {
        m_showing = 0;
    }
}

int32_t CNoticeBoard::HitTestLink(int32_t x, int32_t y) const {
    if (y < TEXT_TOP || y >= CLICK_BOTTOM) {
        return 0;
    }
    const int32_t shift = SCREEN_WIDTH - m_scrollOffset;
    for (size_t i = 0; i + 1 < m_linkSpans.size(); i += 2) {
        const int32_t left = m_linkSpans[i] + shift;
        if (left <= x && x < left + m_linkSpans[i + 1]) {
            return static_cast<int32_t>(i / 2) + 1;
        }
    }
    return 0;
}

void CNoticeBoard::HandleLinkClicks() {
    if (m_showing == 0 || g_pInputMgr == nullptr) {
        return;
    }
    for (const InputEvent& event : g_pInputMgr->GetEvents()) {
        if (event.kind != INPUT_LBUTTON_DOWN) {
            continue;
        }
        const int32_t link = HitTestLink(InputPointX(event.word2), InputPointY(event.word2));
        if (link == 0) {
            continue;
        }
        OpenLink(m_linkTargets[static_cast<size_t>(link - 1)]);
        // The click was the link's: nothing else reacts to it.
        g_pInputMgr->ClearEvents();
        if (g_pKeyBindings != nullptr) {
            g_pKeyBindings->ClearTranslated();
        }
        return;
    }
}

bool CNoticeBoard::OpenLink(const std::string& word) {
    const std::string address = LinkWordStartsWith(word, "www.") ? "http://" + word : word;
    if (!IsWebAddress(address)) {
        MRV_LOG_WARNING("the bulletin word %s is not a web address; not opened",
                        GbkToUtf8(word).c_str());
        return false;
    }
    static CDesktopLinkOpener s_desktop;
    IWebOpener* const         opener = s_linkOpener != nullptr ? s_linkOpener : &s_desktop;
    if (!opener->OpenAddress(GbkToUtf8(address))) {
        MRV_LOG_WARNING("the link %s could not be opened", address.c_str());
        return false;
    }
    return true;
}
