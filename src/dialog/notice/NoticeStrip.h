#pragma once

// The notice strip: a translucent strip across the top of the window through which a system
// text from the server (2016 with flag 0) scrolls once, over every screen.

#include <cstdint>
#include <string>

class CNoticeStrip;
inline CNoticeStrip* g_pNoticeStrip = nullptr;

class CNoticeStrip {
public:
    static constexpr int32_t SCREEN_WIDTH = 800;

    CNoticeStrip();
    ~CNoticeStrip();
    CNoticeStrip(const CNoticeStrip&)            = delete;
    CNoticeStrip& operator=(const CNoticeStrip&) = delete;

    // Starts the text from the right edge; an empty text leaves the strip as it was.
    void Show(const std::string& text);
    void Draw();
    void LoadFonts();

    bool               IsShowing() const { return m_showing != 0; }
    const std::string& GetText() const { return m_text; }
    uint16_t           GetScrollOffset() const { return m_scrollOffset; }

private:
    std::string m_text;
    int32_t     m_textWidth    = 0;
    uint32_t    m_startTime    = 0;
    uint8_t     m_showing      = 0;
    uint16_t    m_scrollOffset = 0;
    uint32_t    m_font         = 0;
};
