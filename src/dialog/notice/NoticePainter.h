#pragma once

// How the server notices (the banner, the strip, the bulletin board) measure and draw: texts in
// the font manager's fonts and screen quads through the render system in the client; tests put
// a recorder of their own in its place. Also the clock the notices scroll by, the UI clock.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/RenderDevice.h"

class INoticePainter {
public:
    virtual ~INoticePainter() = default;

    virtual uint32_t GetFont(const char* face, int32_t height, int32_t weight) = 0;
    // Width of the text on one line; 0 for an empty text or a missing font.
    virtual int32_t  MeasureText(uint32_t font, std::string_view text) = 0;
    // shadow: 0 none, 1 one pixel down and right.
    virtual void     DrawText(uint32_t font, std::string_view text, const DevRect& rect,
                              uint32_t flags, uint32_t colour, uint32_t shadowColour,
                              int32_t shadow) = 0;
    // A screen rectangle with the texture's (u0, v0)-(u1, v1), or plain colour for texture 0.
    virtual void     DrawQuad(float left, float top, float right, float bottom, uint32_t colour,
                              uint32_t texture, float u0, float v0, float u1, float v1) = 0;
    // The padded size of a texture, for texture coordinates; 0 when unknown.
    virtual void     GetTextureSize(uint32_t texture, uint32_t* width, uint32_t* height) = 0;
};

// The font manager and the render system.
class CNoticeScreenPainter final : public INoticePainter {
public:
    uint32_t GetFont(const char* face, int32_t height, int32_t weight) override;
    int32_t  MeasureText(uint32_t font, std::string_view text) override;
    void     DrawText(uint32_t font, std::string_view text, const DevRect& rect, uint32_t flags,
                      uint32_t colour, uint32_t shadowColour, int32_t shadow) override;
    void     DrawQuad(float left, float top, float right, float bottom, uint32_t colour,
                      uint32_t texture, float u0, float v0, float u1, float v1) override;
    void     GetTextureSize(uint32_t texture, uint32_t* width, uint32_t* height) override;
};

INoticePainter& GetNoticePainter();

// One frame of a line of white text that moves in from the right edge of the 800-pixel screen,
// a pixel every 20 ms since `start`, over a half-dark band: returns the pixels moved.
uint32_t DrawScrollingLine(uint32_t font, std::string_view text, uint32_t start, int32_t bandTop,
                           int32_t bandBottom, int32_t textTop, int32_t textBottom);
void            SetNoticePainter(INoticePainter* painter);  // null: the screen's (borrowed)

uint32_t NoticeNowMs();  // the UI clock: the client clock, or a test's hand clock

// The current state's id, which decides where notices show: the state manager's, or a test's.
int32_t NoticeStateId();
void    SetNoticeStateSource(int32_t (*source)());  // null: the state manager's
