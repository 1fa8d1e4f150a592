#pragma once

// Text drawing: a font renders each character once into a cell of a 16-bit glyph texture
// (least recently used cells are reused) and strings become textured quads appended to the
// shared dynamic buffers. Texts are GBK: a byte of 0x80 or more starts a two-byte character.
// The glyphs come from FreeType through CFontFace; layout follows the rules of the Windows
// text-drawing flags the game passes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/RenderDevice.h"

class CFontFace;

// Text flags (the Win32 text-drawing flag values).
enum TextFlags : uint32_t {
    TEXT_CENTER     = 0x1,
    TEXT_RIGHT      = 0x2,
    TEXT_VCENTER    = 0x4,
    TEXT_BOTTOM     = 0x8,
    TEXT_SINGLELINE = 0x20,
    TEXT_EXPANDTABS = 0x40,
    TEXT_CALCRECT   = 0x400,  // measure only: the rectangle grows to fit
};

enum TextPlacement : int32_t {
    TEXT_PLACE_WORLD          = 0,  // x, y, z = 0 through the 24-byte format
    TEXT_PLACE_WORLD_MIRRORED = 1,  // glyph rows mirrored, for world-space names
    TEXT_PLACE_SCREEN         = 2,  // pre-transformed 28-byte vertices
};

enum TextOutline : int32_t {
    TEXT_OUTLINE_NONE   = 0,
    TEXT_OUTLINE_SHADOW = 1,
    TEXT_OUTLINE_ONE    = 2,  // one-pixel outline
    TEXT_OUTLINE_TWO    = 3,  // two-pixel outline
};

constexpr uint32_t FONT_MAX_LINES = 64;  // the line-width table; longer texts are cut

struct TextSize {
    int32_t width  = 0;
    int32_t height = 0;
};

struct GlyphQuad {
    float left, top, right, bottom;
    float tu0, tv0, tu1, tv1;
};

// Least-recently-used list over the glyph texture's cells. A side table from character code
// to node keeps lookups constant-time; the order of reuse is that of the list.
class CGlyphCache {
public:
    void Reset(uint32_t capacity);
    // The cell of a character; *hit false when it must be drawn into the cell first.
    uint16_t Lookup(uint16_t code, bool* hit);
    uint32_t GetCapacity() const { return m_capacity; }
    // Codes from the most to the least recently used (empty nodes left out).
    std::vector<uint16_t> GetOrder() const;

private:
    struct Node {
        uint16_t code = 0, cell = 0, prev = 0, next = 0;
    };
    void Unlink(uint16_t node);
    void LinkFront(uint16_t node);

    std::vector<Node>     m_nodes;  // 0 head, capacity + 1 end
    std::vector<uint16_t> m_where;  // code -> node, 0 when not cached
    uint32_t              m_capacity = 0;
    uint32_t              m_used     = 0;
};

class CFontD3DWin {
public:
    CFontD3DWin();
    virtual ~CFontD3DWin();
    CFontD3DWin(const CFontD3DWin&)            = delete;
    CFontD3DWin& operator=(const CFontD3DWin&) = delete;

    // Returns the number of visible glyphs laid out (0 when nothing was drawn).
    virtual int32_t DrawText(const char* text, int32_t count, DevRect* rect, uint32_t flags,
                             uint32_t colour, int32_t placement, uint32_t outlineColour,
                             int32_t outline);
    // `width` is not used. False (logged) when the face or the glyph texture cannot be made.
    virtual bool Create(const std::string& face, int32_t width, int32_t height, int32_t weight,
                        bool italic);
    virtual void ReleaseGdi();
    // Lines and their widths; returns the number of visible glyphs. maxWidth < 0: no wrapping.
    virtual int32_t Layout(const char* text, uint32_t count, uint32_t flags, TextSize* size,
                           int32_t maxWidth);

    uint32_t GetCellWidth() const { return m_cellWidth; }
    uint32_t GetCellHeight() const { return m_cellHeight; }
    uint32_t GetLineCount() const { return m_lineCount; }
    uint16_t GetLineWidth(uint32_t line) const {
        return line < FONT_MAX_LINES ? m_lineWidths[line] : 0;
    }
    uint32_t                      GetLayoutEnd() const { return m_layoutEnd; }
    const std::vector<GlyphQuad>& GetGlyphQuads() const { return m_quads; }
    const CGlyphCache&            GetGlyphCache() const { return m_cache; }
    TextureId                     GetGlyphTexture() const { return m_texture; }
    uint32_t                      GetTextureSize() const { return m_textureSize; }
    // Advance width of a character: a byte below 0x80 or lead | trail << 8.
    int32_t CharWidth(uint16_t code);

    // The size every later font's glyph texture starts from (256 at start).
    static uint32_t s_fontTextureSize;

private:
    void BuildGlyphs(const char* text, const DevRect& rect, uint32_t flags, const TextSize& size);
    // One pass of the glyph quads, offset and coloured, as the `pass`th run of m_vertices.
    void AddPass(int32_t placement, uint32_t colour, float dx, float dy, size_t pass);
    void RasterizeGlyph(uint16_t code, uint16_t cell);
    void FinishGlyphUploads();

    CGlyphCache                m_cache;
    std::unique_ptr<CFontFace> m_face;
    CRenderDevice*             m_device          = nullptr;
    TextureId                  m_texture         = 0;
    uint32_t                   m_textureSize     = 0;
    uint32_t                   m_cellWidth       = 0;
    uint32_t                   m_cellHeight      = 0;
    uint32_t                   m_cellsPerRow     = 0;
    uint32_t                   m_cellRows        = 0;
    int32_t                    m_asciiWidths[96] = {};
    std::vector<int16_t>       m_pairWidths;  // by lead | trail << 8; -1 until measured
    uint32_t                   m_lineCount                  = 0;
    uint16_t                   m_lineWidths[FONT_MAX_LINES] = {};
    uint32_t                   m_layoutEnd                  = 0;  // bytes laid out
    std::vector<GlyphQuad>     m_quads;
    std::vector<uint8_t>       m_vertices;               // every pass of a text, reused
    std::vector<uint8_t>       m_coverage;               // one cell of glyph coverage
    uint16_t*                  m_locked      = nullptr;  // glyph texture while cells are written
    uint32_t                   m_lockedPitch = 0;
};
