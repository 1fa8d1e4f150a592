#pragma once

// The bulletin board: a server bulletin (2016 with a flag other than 0) scrolls once as a line
// of white text over a dark strip near the top of every screen. Its words that begin with
// "www." or "http" are links: a click on one while it passes opens it in the desktop's browser.

#include <cstdint>
#include <string>
#include <vector>

class IWebOpener;

class CNoticeBoard;
inline CNoticeBoard* g_pNoticeBoard = nullptr;

class CNoticeBoard {
public:
    static constexpr int32_t  SCREEN_WIDTH = 800;
    static constexpr int32_t  TEXT_TOP     = 38;
    static constexpr int32_t  TEXT_BOTTOM  = 56;
    static constexpr int32_t  CLICK_BOTTOM = 55;  // clicks count from 38 up to 54
    static constexpr size_t   TEXT_BYTES   = 1023;

    CNoticeBoard();
    ~CNoticeBoard();
    CNoticeBoard(const CNoticeBoard&)            = delete;
    CNoticeBoard& operator=(const CNoticeBoard&) = delete;

    void CreateFont();
    // A text with no width replaces the running one (and drops its links) without restarting.
    void SetText(const std::string& text);
    void Draw();
    // The frame's left clicks on a passing link open it; the click then goes no further.
    void HandleLinkClicks();
    // The link under a screen point, counting from 1; 0 for none.
    int32_t HitTestLink(int32_t x, int32_t y) const;
    // Hands a link to the desktop: "www." words get "http://" first; only http and https
    // addresses are opened. False (logged) when it is refused or cannot start.
    static bool OpenLink(const std::string& word);
    // The opener links go to; null: the desktop's (xdg-open). Borrowed.
    static void SetOpener(IWebOpener* opener);

    bool                            IsShowing() const { return m_showing != 0; }
    const std::string&              GetText() const { return m_text; }
    uint16_t                        GetTextWidth() const { return m_textWidth; }
    uint16_t                        GetScrollOffset() const { return m_scrollOffset; }
    const std::vector<uint16_t>&    GetLinkSpans() const { return m_linkSpans; }
    const std::vector<std::string>& GetLinkTargets() const { return m_linkTargets; }

private:
    std::string              m_text;
    uint16_t                 m_textWidth    = UINT16_MAX;
    uint32_t                 m_startTime    = UINT32_MAX;
    uint8_t                  m_showing      = 0;
    uint16_t                 m_scrollOffset = UINT16_MAX;
    uint32_t                 m_font         = 0;
    std::vector<uint16_t>    m_linkSpans;  // left and width of each link
    std::vector<std::string> m_linkTargets;
};
