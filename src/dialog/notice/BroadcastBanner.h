#pragma once

// The broadcast banner: a decorated banner in the top-left corner through which a player's
// message (a confession, a wedding, a summons, a shout) scrolls three times, over every screen
// but play. The server sends it with 2055; when the player's own banner has run, the server
// hears of it (2056).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/TextureMgr.h"

class CMsg;

class CBroadcastBanner;
inline CBroadcastBanner* g_pBroadcastBanner = nullptr;

class CBroadcastBanner {
public:
    static constexpr int32_t  TYPES           = 9;
    static constexpr int32_t  PASSES          = 3;
    static constexpr uint32_t MS_PER_PIXEL    = 20;
    static constexpr uint32_t FRAME_MS        = 200;  // picture frames step after 199 ms
    static constexpr int32_t  BANNER_RIGHT    = 336;
    // Where a running banner draws over the screen: its back, and the places of the styles'
    // decorations taken together.
    static constexpr DevRect  BACK_AREA{0, 20, BANNER_RIGHT, 58};
    static constexpr DevRect  DECORATION_AREA{282, 4, 423, 86};
    static constexpr size_t   NAME_BYTES      = 20;   // buffers, terminator included
    static constexpr size_t   MESSAGE_BYTES   = 260;

    CBroadcastBanner();
    ~CBroadcastBanner();
    CBroadcastBanner(const CBroadcastBanner&)            = delete;
    CBroadcastBanner& operator=(const CBroadcastBanner&) = delete;

    // Forgets the global instance; the constructor and the destructor keep it.
    static void ClearInstance();

    void OnMessage(CMsg& msg);  // 2055; other ids are ignored
    // Starts the banner with a text; an empty text leaves the banner as it was.
    void Show(const std::string& text);
    void Draw();  // one frame, from the UI manager's overlay pass
    bool IsShowing() const { return m_showing != 0; }
    // The play states draw over everything: there the banner runs without being drawn.
    static bool IsHiddenIn(int32_t stateId);
    void LoadFonts();
    void ReleaseFrames();
    // Set by the dialogs that send the player's own banner: its end is reported.
    void SetReportFlag() { m_report = 1; }

    const std::string& GetText() const { return m_text; }
    int32_t            GetTextWidth() const { return m_textWidth; }
    int32_t            GetStyle() const { return m_style; }
    int32_t            GetPasses() const { return m_passes; }
    uint16_t           GetScrollOffset() const { return m_scrollOffset; }
    bool               GetReportFlag() const { return m_report != 0; }
    // What the last drawn frame showed of the text; empty when it drew nothing.
    std::string_view   GetDrawnText() const { return m_drawn; }

private:
    // Sets the global pointer as the object's first step and clears it as its last, also when
    // a construction or destruction is abandoned.
    struct CInstanceSlot {
        explicit CInstanceSlot(CBroadcastBanner* banner) { g_pBroadcastBanner = banner; }
        ~CInstanceSlot() { CBroadcastBanner::ClearInstance(); }
    };

    void LoadFrames();
    // (u1, v1): the corner of a frame without a rectangle; fullWidth: u1 is 1 either way.
    void DrawPicture(const std::vector<TexFrame>& frames, uint32_t index, float left, float top,
                     float right, float bottom, float u1, float v1, bool fullWidth);
    // Bytes of the longest whole-character beginning of the text that fits the width.
    size_t FittingBytes(int32_t width) const;
    void   EndPass(uint32_t now);

    CInstanceSlot                              m_slot{this};
    std::string                                m_text;
    int32_t                                    m_textWidth   = -1;
    uint32_t                                   m_startTime   = 0;
    uint8_t                                    m_showing     = 0;
    uint16_t                                   m_scrollOffset = 0;
    uint32_t                                   m_font        = 0;
    int32_t                                    m_passes      = 0;
    uint32_t                                   m_frameTime   = 0;
    std::array<std::vector<TexFrame>, TYPES>   m_back;
    std::array<std::vector<TexFrame>, TYPES>   m_decoration;
    bool                                       m_framesLoaded = false;
    int32_t                                    m_style       = 0;
    uint32_t                                   m_backIndex   = 0;
    uint32_t                                   m_decoIndex   = 0;
    uint8_t                                    m_report      = 0;
    // Width of the text up to each character's end, measured once per text.
    std::vector<size_t>                        m_cutBytes;
    std::vector<int32_t>                       m_cutWidths;
    std::string_view                           m_drawn;
};
