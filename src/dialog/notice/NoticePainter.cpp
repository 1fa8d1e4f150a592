/*
 * Measures and draws the server notices through the font manager and the render system, and keeps
 * two replaceable hooks, the painter and the state source. GetNoticePainter returns the painter
 * that was set, or else the built-in screen one, and DrawScrollingLine draws through whichever it
 * gets. A missing manager gives zeros or skips the drawing. Neither hook is owned: what is set
 * must stay alive until it is replaced or set back to null.
 */
#include "dialog/notice/NoticePainter.h"

#include <algorithm>

#include "2DControl/UITime.h"
#include "dialog/IStateHost.h"
#include "system/FontD3DWin.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/VertexFormat.h"

namespace {

INoticePainter* s_noticePainter = nullptr;
int32_t (*s_noticeStateSource)() = nullptr;

}  // namespace

uint32_t CNoticeScreenPainter::GetFont(const char* face, int32_t height, int32_t weight) {
    return g_pFontMgr != nullptr ? g_pFontMgr->GetFont(face, 0, height, weight, 0) : 0;
}

int32_t CNoticeScreenPainter::MeasureText(uint32_t font, std::string_view text) {
    CFontD3DWin* const face = g_pFontMgr != nullptr ? g_pFontMgr->GetFontByHandle(font) : nullptr;
    if (face == nullptr || text.empty()) {
        return 0;
    }
    TextSize size;
    // The length is passed along because a string_view need not end in a zero byte. The
    // single-line flag makes the width that of the whole text.
    face->Layout(text.data(), static_cast<uint32_t>(text.size()), TEXT_SINGLELINE, &size, -1);
    return size.width;
}

void CNoticeScreenPainter::DrawText(uint32_t font, std::string_view text, const DevRect& rect,
                                    uint32_t flags, uint32_t colour, uint32_t shadowColour,
                                    int32_t shadow) {
    if (g_pFontMgr == nullptr || text.empty()) {
        return;
    }
    // The font manager takes a pointer to a rectangle it could change, so it gets a copy and the
    // caller's stays as it was.
    DevRect place = rect;
    g_pFontMgr->DrawText(font, text.data(), static_cast<int32_t>(text.size()), &place, flags,
                         colour, shadowColour, shadow);
}

void CNoticeScreenPainter::DrawQuad(float left, float top, float right, float bottom,
                                    uint32_t colour, uint32_t texture, float u0, float v0,
                                    float u1, float v1) {
    CRenderSysD3D* const render = g_pRenderSys;
    if (render == nullptr) {
        return;
    }
    // Corners run top left, top right, bottom left, bottom right, each with the texture coordinate
    // of its own corner.
    const VtxScreenColorTex quad[4] = {
        {left, top, 0, 1, colour, u0, v0},
        {right, top, 0, 1, colour, u1, v0},
        {left, bottom, 0, 1, colour, u0, v1},
        {right, bottom, 0, 1, colour, u1, v1},
    };
    // The corners are already screen positions, so a world transform left by earlier drawing is
    // replaced. The texture is set even when it is 0, or the last one would remain.
    render->SetWorldTransform(MatrixIdentity());
    render->SetTexture(0, texture);
    render->DrawQuads(VtxFmtScreenColorTex, quad, 1);
}

void CNoticeScreenPainter::GetTextureSize(uint32_t texture, uint32_t* width, uint32_t* height) {
    *width  = g_pTextureMgr != nullptr ? g_pTextureMgr->GetSurfaceWidth(texture) : 0;
    *height = g_pTextureMgr != nullptr ? g_pTextureMgr->GetSurfaceHeight(texture) : 0;
}

INoticePainter& GetNoticePainter() {
    static CNoticeScreenPainter s_screen;
    return s_noticePainter != nullptr ? *s_noticePainter : s_screen;
}

uint32_t DrawScrollingLine(uint32_t font, std::string_view text, uint32_t start, int32_t bandTop,
                           int32_t bandBottom, int32_t textTop, int32_t textBottom) {
    constexpr int32_t  SCREEN_WIDTH = 800;
    constexpr uint32_t MS_PER_PIXEL = 20;
    INoticePainter&    painter      = GetNoticePainter();
    // The band is drawn first so that the text lies on top of it.
    painter.DrawQuad(0, static_cast<float>(bandTop), SCREEN_WIDTH, static_cast<float>(bandBottom),
                     0x7F000000u, 0, 0, 0, 0, 0);
    // The unsigned difference stays right when the 32-bit clock wraps once. With start 1000 and
    // the clock at 9000, 8000 / 20 gives 400 pixels, which puts the text's left edge at 400.
    const uint32_t moved  = (NoticeNowMs() - start) / MS_PER_PIXEL;
    // Only the drawing offset is capped; the caller gets the uncapped count to decide when the
    // line is done. Beyond 800 the left edge turns negative and the text leaves on the left.
    const int32_t  offset = static_cast<int32_t>(std::min<uint32_t>(moved, UINT16_MAX));
    painter.DrawText(font, text, DevRect{SCREEN_WIDTH - offset, textTop, SCREEN_WIDTH, textBottom},
                     TEXT_VCENTER | TEXT_SINGLELINE, 0xFFFFFFFFu, 0, TEXT_OUTLINE_NONE);
    return moved;
}

void SetNoticePainter(INoticePainter* painter) {
    s_noticePainter = painter;
}

uint32_t NoticeNowMs() {
    return UINowMs();
}

// A source that was set wins over the state manager; with neither, the id is 0.
int32_t NoticeStateId() {
    if (s_noticeStateSource != nullptr) {
        return s_noticeStateSource();
    }
    return CDialogBase::States() != nullptr ? CDialogBase::States()->GetCurrentId() : 0;
}

void SetNoticeStateSource(int32_t (*source)()) {
    s_noticeStateSource = source;
}
