// The banner scrolls one pixel every 20 ms out of the banner's right edge; a pass ends when the
// whole text has crossed the banner, and the third pass ends the banner. The passes run by the
// clock whether the banner is drawn or not, so a banner can end (and be reported) while a play
// screen hides it.

#include "dialog/notice/BroadcastBanner.h"

#include <algorithm>

#include "dialog/notice/NoticePainter.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/FontD3DWin.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

constexpr const char* BANNER_FOLDER = "Item2D_Pack\\";

// Text and shadow colours by style.
struct BannerColours {
    uint32_t text;
    uint32_t shadow;
};
constexpr BannerColours BANNER_COLOURS[CBroadcastBanner::TYPES] = {
    {0xFFFFFFFFu, 0xFF8E0072u}, {0xFFFFFFFFu, 0xFF900000u}, {0xFFFFFFFFu, 0xFF000000u},
    {0xFFFFFC0Au, 0xFFFF0042u}, {0xFFFFFFFFu, 0xFF43004Du}, {0xFFFFFFFFu, 0xFF900000u},
    {0xFFFFFFFFu, 0xFF900000u}, {0xFFFFFFFFu, 0xFF900000u}, {0xFFFFFFFFu, 0xFFFFE539u},
};

}  // namespace

bool CBroadcastBanner::IsHiddenIn(int32_t stateId) {
    switch (stateId) {
        case 10: case 11: case 12: case 13: case 18: case 19:
            return true;
        default:
            return false;
    }
}

CBroadcastBanner::CBroadcastBanner() {
    // The longest text OnMessage can build is three parts of fixed wording plus two names and a
    // message, so this room spares Show from growing the buffers for a server banner. Show still
    // takes longer texts.
    m_text.reserve(MESSAGE_BYTES + 3 * NAME_BYTES);
    m_cutBytes.reserve(MESSAGE_BYTES + 3 * NAME_BYTES);
    m_cutWidths.reserve(MESSAGE_BYTES + 3 * NAME_BYTES);
}

CBroadcastBanner::~CBroadcastBanner() = default;

void CBroadcastBanner::ClearInstance() {
    g_pBroadcastBanner = nullptr;
}

// Show measures with m_font and keeps the widths, and nothing measures them again here, so the
// font has to be fetched before a text is shown.
void CBroadcastBanner::LoadFonts() {
    m_font      = GetNoticePainter().GetFont("SimSun", 14, 400);
    m_backIndex = 0;
    m_decoIndex = 0;
}

void CBroadcastBanner::LoadFrames() {
    // Set before the load is tried, so a missing picture manager or pack is not tried again at
    // each Show. ReleaseFrames clears it, and the next Show then loads once more.
    m_framesLoaded = true;
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        g_pUIPicMgr->LoadPics(BANNER_FOLDER);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the banner has no pictures: %s", e.what());
        return;
    }
    // The picture files are numbered from 1 and the arrays from 0: type 9 fills slot 8.
    for (int32_t type = 1; type <= TYPES; ++type) {
        g_pUIPicMgr->GetAnimF(&m_back[type - 1], "Item2D_Pack\\BannerBack%d.an", type);
        g_pUIPicMgr->GetAnimF(&m_decoration[type - 1], "Item2D_Pack\\BannerScroll%d.an", type);
    }
}

void CBroadcastBanner::ReleaseFrames() {
    // The picture manager owns the textures; the banner only lets go of its lists.
    for (int32_t style = 0; style < TYPES; ++style) {
        m_back[style].clear();
        m_decoration[style].clear();
    }
    m_framesLoaded = false;
}

void CBroadcastBanner::OnMessage(CMsg& msg) {
    if (msg.GetID() != MSG_BANNER) {
        return;
    }
    // The fields are read in wire order and checked once at the end. The three buffers start
    // uninitialised, so nothing may use them before the IsBad check has passed.
    uint32_t result = 0;
    uint32_t type   = 0;
    char     sender[NAME_BYTES];
    char     receiver[NAME_BYTES];
    char     message[MESSAGE_BYTES];
    MsgReadDword(msg, result);
    MsgReadDword(msg, type);
    msg >> sender >> receiver >> message;
    if (msg.IsBad()) {
        MRV_LOG_WARNING("banner message %u is short; ignored", msg.GetID());
        return;
    }
    if (result != 0) {
        return;
    }
    // A type outside the nine banners has no pictures or colours.
    if (type < 1 || type > static_cast<uint32_t>(TYPES)) {
        MRV_LOG_WARNING("banner type %u is not one of 1..9; ignored", type);
        return;
    }
    m_style = static_cast<int32_t>(type) - 1;
    std::string text;
    // Type 2 gets the wedding wording, 3 and 4 share the plain "says", 5 is the summons, and 1 and
    // 6 to 9 fall to the confession.
    switch (type) {
        case 2:
            text = Gbk("玩家") + sender + Gbk("和玩家") + receiver + Gbk("喜结连理：") + message;
            break;
        case 3:
        case 4:
            text = Gbk("玩家") + sender + Gbk("对玩家") + receiver + Gbk("说：") + message;
            break;
        case 5:
            text = Gbk("玩家") + sender + Gbk("召唤玩家") + receiver + Gbk("：") + message;
            break;
        default:
            text = Gbk("玩家") + sender + Gbk("对玩家") + receiver + Gbk("告白说：") + message;
            break;
    }
    Show(text);
}

void CBroadcastBanner::Show(const std::string& text) {
    INoticePainter& painter = GetNoticePainter();
    // Measured before any member changes, so a text without width leaves a running banner
    // untouched. Any other text replaces the running one and starts again at the first pass.
    const int32_t   width   = painter.MeasureText(m_font, text);
    if (width <= 0) {
        return;
    }
    m_text      = text;
    m_textWidth = width;
    m_cutBytes.clear();
    m_cutWidths.clear();
    // Records each place where the text may be cut without splitting a two-byte character. "A中" is
    // three bytes in GBK and gives the cuts 1 and 3; each width is that of the whole beginning,
    // not of the single character.
    for (size_t end = 0; end < m_text.size();) {
        end = GbkNextPos(m_text, end);
        m_cutBytes.push_back(end);
        m_cutWidths.push_back(painter.MeasureText(m_font, std::string_view(m_text).substr(0, end)));
    }
    if (!m_framesLoaded) {
        LoadFrames();
    }
    const uint32_t now = NoticeNowMs();
    m_startTime    = now;
    m_frameTime    = now;
    m_scrollOffset = 0;
    m_passes       = 0;
    m_showing      = 1;
    m_backIndex    = 0;
    m_decoIndex    = 0;
    // The view points into the old contents of m_text, which the assignment above has replaced, so
    // it must not outlive them.
    m_drawn        = {};
}

size_t CBroadcastBanner::FittingBytes(int32_t width) const {
    size_t bytes = 0;
    // Widths grow with the cuts, so the first one too wide ends the search. With widths 7, 21 and
    // 35, a room of 30 gives the second cut, and a room of 5 gives 0 bytes.
    for (size_t i = 0; i < m_cutWidths.size() && m_cutWidths[i] <= width; ++i) {
        bytes = m_cutBytes[i];
    }
    return bytes;
}

void CBroadcastBanner::DrawPicture(const std::vector<TexFrame>& frames, uint32_t index, float left,
                                   float top, float right, float bottom, float u1, float v1,
                                   bool fullWidth) {
    if (frames.empty()) {
        return;
    }
    // The modulo keeps any index inside the list, whatever number of frames the style has.
    const TexFrame& frame = frames[index % frames.size()];
    float           u0 = 0, v0 = 0;
    // A flagged frame is a pixel rectangle within its texture, turned here into fractions: left 64
    // in a texture 256 wide gives u0 = 0.25. Without the flag, or when the texture has no size,
    // the caller's corner stands and the frame starts at 0, 0.
    if (frame.flag != 0) {
        uint32_t width = 0, height = 0;
        GetNoticePainter().GetTextureSize(frame.texture, &width, &height);
        if (width != 0 && height != 0) {
            u0 = static_cast<float>(frame.left) / static_cast<float>(width);
            v0 = static_cast<float>(frame.top) / static_cast<float>(height);
            u1 = static_cast<float>(frame.right) / static_cast<float>(width);
            v1 = static_cast<float>(frame.bottom) / static_cast<float>(height);
        }
    }
    if (fullWidth) {
        u1 = 1.0f;
    }
    GetNoticePainter().DrawQuad(left, top, right, bottom, 0xFFFFFFFFu, frame.texture, u0, v0, u1,
                                v1);
}

void CBroadcastBanner::Draw() {
    if (m_showing == 0) {
        return;
    }
    const uint32_t now = NoticeNowMs();
    // Unsigned subtraction stays right when the millisecond clock wraps. 1000 ms give 50 pixels;
    // the stored offset is capped to fit 16 bits, while the end of the pass is judged by the
    // uncapped value.
    const uint32_t moved = (now - m_startTime) / MS_PER_PIXEL;
    m_scrollOffset       = static_cast<uint16_t>(std::min<uint32_t>(moved, UINT16_MAX));
    m_drawn            = {};
    const int32_t style = m_style >= 0 && m_style < TYPES ? m_style : 0;
    if (!IsHiddenIn(NoticeStateId())) {
        const std::vector<TexFrame>& back       = m_back[style];
        const std::vector<TexFrame>& decoration = m_decoration[style];
        // Both animations step together, and stand still if either has no frames. A late draw
        // moves them one frame, without catching up on the time missed.
        if (!back.empty() && !decoration.empty() && now - m_frameTime >= FRAME_MS) {
            m_backIndex = (m_backIndex + 1) % back.size();
            m_decoIndex = (m_decoIndex + 1) % decoration.size();
            m_frameTime = now;
        }
        DrawPicture(back, m_backIndex, BACK_AREA.left, BACK_AREA.top, BACK_AREA.right,
                    BACK_AREA.bottom, 0.65625f, 0.59375f, false);

        // The left edge moves and the right edge stays: at offset 100 the text starts at 236 and
        // has 100 pixels. Past offset 336 the left edge is negative and the text's beginning
        // leaves the screen.
        DevRect clip{BANNER_RIGHT - m_scrollOffset, 21, BANNER_RIGHT, 57};
        m_drawn = std::string_view(m_text).substr(0, FittingBytes(clip.right - clip.left));
        // Shifted after the text has been cut, so the shift moves the text but adds no characters
        // to it.
        if (style == 7) {
            clip.left -= 29;
        }
        const BannerColours colours = BANNER_COLOURS[style];
        GetNoticePainter().DrawText(m_font, m_drawn, clip, TEXT_VCENTER | TEXT_SINGLELINE,
                                    colours.text, colours.shadow, TEXT_OUTLINE_SHADOW);

        // Drawn after the text, so the decoration lies over it. DECORATION_AREA in the header is
        // the union of these three places and has to follow any change to them.
        if (style == 6) {
            DrawPicture(decoration, m_decoIndex, 282, 4, 423, 81, 0.53125f, 0.9375f, false);
        } else if (style == 5) {
            DrawPicture(decoration, m_decoIndex, 302, 9, 362, 86, 1.0f, 0.9375f, true);
        } else {
            DrawPicture(decoration, m_decoIndex, 302, 9, 370, 69, 0.53125f, 0.9375f, false);
        }
    }
    // A text 200 pixels wide ends its pass once 537 pixels have gone by, after 10740 ms. The test
    // runs in Draw, so a banner ends only while Draw is being called.
    if (moved > static_cast<uint32_t>(m_textWidth + BANNER_RIGHT)) {
        EndPass(now);
    }
}

void CBroadcastBanner::EndPass(uint32_t now) {
    ++m_passes;
    m_scrollOffset = 0;
    m_startTime    = now;
    if (m_passes < PASSES) {
        return;
    }
    m_showing   = 0;
    m_backIndex = 0;
    m_decoIndex = 0;
    m_passes    = 0;
    // Cleared before the send, so one SetReportFlag yields one report, and banners that end
    // without the flag send nothing.
    if (m_report != 0) {
        m_report = 0;
        GameSend(CMsg(MSG_BANNER_DONE), 1);
    }
}
