/*
 * Draws GBK text from a texture divided into equal glyph cells, which a least-recently-used cache
 * hands out. DrawText first runs Layout, which leaves the line widths, the line count and the end
 * of the usable text in members. BuildGlyphs walks the same text again using those members, makes
 * one quad per character and has missing glyphs rasterized into their cells. AddPass then turns
 * the quads into vertices, once per outline offset and once for the text, and a single draw sends
 * them all. Create must have succeeded before anything can be drawn.
 */
#include "system/FontD3DWin.h"

#include <algorithm>
#include <cstring>

#include "platform/FontFace.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/RenderSysD3D.h"
#include "system/VertexFormat.h"

// Shared by all fonts: once Create has halved it for a device limit, later fonts start from the
// smaller value.
uint32_t CFontD3DWin::s_fontTextureSize = 256;

namespace {

constexpr const char* FONT_SOURCE = "system\\FontD3DWin";

struct Offset {
    int8_t dx, dy;
};
constexpr Offset SHADOW_PASSES[]  = {{1, 1}};
// The order matters: DrawText takes the first 8 offsets for the one-pixel outline and all 20 for
// the two-pixel one, so the inner ring has to stay in front.
constexpr Offset OUTLINE_PASSES[] = {
    {-1, -1},
    {1, -1},
    {-1, 1},
    {1, 1},
    {-1, 0},
    {1, 0},
    {0, 1},
    {0, -1},
    // the second ring of the two-pixel outline
    {-2, -1},
    {2, -1},
    {-2, 1},
    {2, 1},
    {-1, -2},
    {1, -2},
    {-1, 2},
    {1, 2},
    {-2, 0},
    {2, 0},
    {0, 2},
    {0, -2},
};

// Every byte from 0x80 up is taken as the first half of a two-byte character.
inline bool IsLead(uint8_t c) {
    return c >= 0x80;
}

}  // namespace

// --- CGlyphCache ----------------------------------------------------------------------------

void CGlyphCache::Reset(uint32_t capacity) {
    // Nodes 1 to capacity own the cells; node 0 and node capacity + 1 are the fixed ends of the
    // list. With a capacity of 3, nodes 1, 2 and 3 own cells 0, 1 and 2, and node 4 is the tail.
    // As node 0 holds no character, 0 in m_where can mean "not cached". The limit 0xFFFD keeps the
    // tail's index within 16 bits.
    capacity   = std::min<uint32_t>(capacity, 0xFFFD);
    m_capacity = capacity;
    m_used     = 0;
    m_nodes.assign(capacity + 2, Node{});
    m_where.assign(65536, 0);
    for (uint32_t i = 1; i <= capacity; ++i) {
        m_nodes[i].cell = static_cast<uint16_t>(i - 1);
        m_nodes[i].prev = static_cast<uint16_t>(i - 1);
        m_nodes[i].next = static_cast<uint16_t>(i + 1);
    }
    m_nodes[0].next            = 1;
    m_nodes[capacity + 1].prev = static_cast<uint16_t>(capacity);
}

// The two end nodes give every cell node a neighbour on both sides, so no end test is needed. The
// node's own links stay stale until LinkFront sets them.
void CGlyphCache::Unlink(uint16_t node) {
    m_nodes[m_nodes[node].prev].next = m_nodes[node].next;
    m_nodes[m_nodes[node].next].prev = m_nodes[node].prev;
}

void CGlyphCache::LinkFront(uint16_t node) {
    const uint16_t first = m_nodes[0].next;
    m_nodes[node].prev   = 0;
    m_nodes[node].next   = first;
    m_nodes[first].prev  = node;
    m_nodes[0].next      = node;
}

// Returns the cell for a character and moves its node to the front of the list. When *hit comes
// back false the cell has just been assigned, and the caller has to rasterize the character into
// it. A node keeps its cell for good; only its code changes.
uint16_t CGlyphCache::Lookup(uint16_t code, bool* hit) {
    if (m_capacity == 0) {
        *hit = false;
        return 0;
    }
    uint16_t node = m_where[code];
    *hit          = node != 0;
    if (node == 0) {
        // Cells are first taken in list order; once all hold a character the least recently
        // used one is reused.
        if (m_used < m_capacity) {
            node = static_cast<uint16_t>(++m_used);
        } else {
            node                        = m_nodes[m_capacity + 1].prev;
            // The character that loses the cell must be forgotten, or a later lookup would report
            // a hit on a cell that shows another one.
            m_where[m_nodes[node].code] = 0;
        }
        m_nodes[node].code = code;
        m_where[code]      = node;
    }
    if (m_nodes[0].next != node) {
        Unlink(node);
        LinkFront(node);
    }
    return m_nodes[node].cell;
}

// Lists the cached codes from the most to the least recently used, passing over nodes with code 0.
// The walk ends at the tail node, whose index is above m_capacity; before Reset the result is
// empty.
std::vector<uint16_t> CGlyphCache::GetOrder() const {
    std::vector<uint16_t> order;
    for (uint16_t node = m_nodes.empty() ? 0 : m_nodes[0].next; node != 0 && node <= m_capacity;
         node          = m_nodes[node].next) {
        if (m_nodes[node].code != 0) {
            order.push_back(m_nodes[node].code);
        }
    }
    return order;
}

// --- CFontD3DWin ----------------------------------------------------------------------------

CFontD3DWin::CFontD3DWin() = default;

CFontD3DWin::~CFontD3DWin() {
    ReleaseGdi();
}

// The width argument is ignored, as the cell width comes from the face. A CMrvException raised in
// any step ends in the handler below, which releases what was already made and returns false.
bool CFontD3DWin::Create(const std::string& face, int32_t /*width*/, int32_t height, int32_t weight,
                         bool italic) {
    try {
        m_device = g_pRenderSys ? g_pRenderSys->GetDevice() : nullptr;
        if (!m_device) {
            ThrowError(FONT_SOURCE, __LINE__, "CFontD3DWin::Create", "Error Create Font DC! ");
        }
        std::string error;
        m_face = CFontFace::Open(face, height, weight, italic, &error);
        if (!m_face) {
            ThrowError(FONT_SOURCE, __LINE__, "CFontD3DWin::Create", "Error Create Font! %s",
                       error.c_str());
        }
        // Cells take the size of the widest character, so that one fixed grid holds all glyphs and
        // a cell can be reused for any of them.
        m_cellWidth  = static_cast<uint32_t>(m_face->GetMaxCharWidth());
        m_cellHeight = static_cast<uint32_t>(m_face->GetHeight());
        if (m_cellWidth == 0 || m_cellHeight == 0) {
            MRV_LOG_ERROR("%s%s", Gbk("不能获取字体的规格").c_str(), face.c_str());
            m_cellWidth = m_cellHeight = static_cast<uint32_t>(std::max(height, 1));
        }
        for (uint32_t c = 32; c < 128; ++c) {
            m_asciiWidths[c - 32] = m_face->GetAdvance(c);
        }
        // -1 marks a width not asked for yet; CharWidth fills entries in on first use. The index
        // is the whole 16-bit character code.
        m_pairWidths.assign(65536, -1);
        m_coverage.assign(static_cast<size_t>(m_cellWidth) * m_cellHeight, 0);

        const RenderCaps* caps = g_pRenderSys->GetCaps();
        // Halves the size until the device accepts both dimensions: 256 becomes 128 when the limit
        // is 200.
        while (s_fontTextureSize > 1 && (caps->maxTextureWidth < s_fontTextureSize ||
                                         caps->maxTextureHeight < s_fontTextureSize)) {
            s_fontTextureSize /= 2;
        }
        m_textureSize = s_fontTextureSize;
        // Each cell takes one extra texel, and one more is left at the texture's edge, so every
        // glyph has a gap around it. A 256 texture with cells 16 wide gives 255 / 17 = 15 columns;
        // the last covers texels 239 to 254.
        m_cellsPerRow = (m_textureSize - 1) / (m_cellWidth + 1);
        m_cellRows    = (m_textureSize - 1) / (m_cellHeight + 1);
        if (m_cellsPerRow == 0 || m_cellRows == 0) {
            ThrowError(FONT_SOURCE, __LINE__, "CFontD3DWin::Create", "Error Create BitMap %s",
                       face.c_str());
        }
        m_cache.Reset(m_cellsPerRow * m_cellRows);
        m_texture =
            m_device->CreateTexture({m_textureSize, m_textureSize, 1, TexFormat::A4R4G4B4, 0});
        if (m_texture == 0) {
            ThrowError(FONT_SOURCE, __LINE__, "CFontD3DWin::Create", "Can't Create font Tex");
        }
        return true;
    } catch (const CMrvException&) {
        ReleaseGdi();
        return false;
    }
}

// A texture still locked is unlocked before it is released, and m_device is cleared last because
// both steps use it. A second call finds no texture and releases nothing more.
void CFontD3DWin::ReleaseGdi() {
    if (m_device && m_texture != 0) {
        if (m_locked) {
            m_device->UnlockTexture(m_texture, 0);
            m_locked = nullptr;
        }
        m_device->ReleaseTexture(m_texture);
    }
    m_texture = 0;
    m_face.reset();
    m_device = nullptr;
}

// A two-byte code has its lead byte in the low half: the bytes D6 D0 make 0xD0D6. Since a lead
// byte is at least 0x80, such a code can't fall into the ASCII branch. Control characters have no
// width.
int32_t CFontD3DWin::CharWidth(uint16_t code) {
    if (code < 0x80) {
        return code >= 32 ? m_asciiWidths[code - 32] : 0;
    }
    int16_t& width = m_pairWidths[code];
    if (width < 0) {
        width = static_cast<int16_t>(m_face ? m_face->GetAdvance(GbkCodeToUnicode(code)) : 0);
    }
    return width;
}

// Measures the text and breaks it into lines, leaving m_lineWidths, m_lineCount and m_layoutEnd
// for BuildGlyphs. It returns the number of visible characters, which does not include spaces. A
// negative maxWidth turns wrapping off, but line ends still break; TEXT_SINGLELINE turns off both.
int32_t CFontD3DWin::Layout(const char* text, uint32_t count, uint32_t flags, TextSize* size,
                            int32_t maxWidth) {
    const auto* bytes      = reinterpret_cast<const uint8_t*>(text);
    const bool  singleLine = (flags & TEXT_SINGLELINE) != 0;
    const bool  wrap       = !singleLine && maxWidth >= 0;
    m_lineCount            = 0;
    std::memset(m_lineWidths, 0, sizeof(m_lineWidths));
    *size               = {};
    int32_t  current    = 0;
    // Otherwise the byte index where the current word began, with beforeWord holding the line's
    // width up to there. A two-byte character sets -1, so a line may break between any two of
    // them.
    int64_t  wordStart  = 0;  // -2: a word may start; -1: no word to keep together
    int32_t  beforeWord = 0;
    uint32_t lineStart  = 0;
    int32_t  visible    = 0;
    uint32_t end        = count;
    bool     cut        = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t c = bytes[i];
        if (c == ' ' || c == '\t') {
            wordStart = -2;
        } else if (IsLead(c)) {
            wordStart = -1;
        } else if (wordStart == -2) {
            wordStart  = i;
            beforeWord = current;
        }
        if ((c == '\n' || c == '\r') && !singleLine) {
            if (i + 1 == count || (c == '\r' && i + 2 == count && bytes[i + 1] == '\n')) {
                end = i;
                break;  // a line end that ends the text opens no line
            }
            // One slot stays free for the last line, whose width is stored after the loop.
            if (m_lineCount + 1 >= FONT_MAX_LINES) {
                end = i;
                cut = true;
                break;
            }
            // Reading bytes[i + 1] stays within count, because a line end on the last byte has
            // left the loop above. The pair counts as one line end.
            if (c == '\r' && bytes[i + 1] == '\n') {
                ++i;
            }
            m_lineWidths[m_lineCount++] = static_cast<uint16_t>(current);
            current                     = 0;
            lineStart                   = i;
            continue;
        }
        int32_t  w     = 0;
        uint32_t taken = 1;
        if (c == '\t') {
            w = (flags & TEXT_EXPANDTABS) ? 8 * m_asciiWidths[0] : 0;
        } else if (IsLead(c)) {
            if (i + 1 < count) {
                w     = CharWidth(static_cast<uint16_t>(c | bytes[i + 1] << 8));
                taken = 2;
                ++visible;
            } else {
                MRV_LOG_WARNING("text ends in a lone GBK lead byte %02x", c);
            }
        } else if (c >= 32 && c <= 126) {
            w = m_asciiWidths[c - 32];
            if (w != 0 && c != ' ') {
                ++visible;
            }
        }
        if (wrap && current + w > maxWidth) {
            // A word that begins inside the line moves down whole; one that already opens the line
            // is split at this character. With a limit of 50 and characters 10 wide, "abc defg"
            // overflows at 'e': current is 50 and beforeWord 40, so the first line gets 40 and the
            // next starts with 50 + 10 - 40 = 20, the width of "de".
            const bool moveWord = wordStart >= 0 && static_cast<uint32_t>(wordStart) != lineStart;
            if (m_lineCount + 1 >= FONT_MAX_LINES) {
                end     = moveWord ? static_cast<uint32_t>(wordStart) : i;
                current = moveWord ? beforeWord : current;
                cut     = true;
                break;
            }
            if (moveWord) {
                m_lineWidths[m_lineCount] = static_cast<uint16_t>(beforeWord);
                current                   = current + w - beforeWord;
                lineStart                 = static_cast<uint32_t>(wordStart);
            } else {
                // With wordStart and lineStart both at i, a long run without spaces is split again
                // at the next overflow instead of being moved.
                m_lineWidths[m_lineCount] = static_cast<uint16_t>(current);
                current                   = w;
                wordStart                 = i;
                lineStart                 = i;
            }
            ++m_lineCount;
        } else {
            current += w;
            size->width = std::max(size->width, current);
        }
        // Steps over the trail byte, which can have an ASCII value and must not be read as a
        // character of its own.
        i += taken - 1;
    }
    if (cut) {
        MRV_LOG_WARNING("text of more than %u lines cut after %u bytes", FONT_MAX_LINES, end);
    }
    m_layoutEnd                 = end;
    // The line still open is stored here, so even an empty text counts as one line of
    // m_cellHeight.
    m_lineWidths[m_lineCount++] = static_cast<uint16_t>(std::clamp(current, 0, 0xFFFF));
    size->height                = static_cast<int32_t>(m_lineCount * m_cellHeight);
    return visible;
}

// Needs Layout to have run just before with the same text and flags. It doesn't measure against
// the rectangle again but starts a new line where the pen would pass the stored width of the
// current one. TEXT_BOTTOM wins over TEXT_VCENTER, and TEXT_RIGHT over TEXT_CENTER.
void CFontD3DWin::BuildGlyphs(const char* text, const DevRect& rect, uint32_t flags,
                              const TextSize& size) {
    m_quads.clear();
    const auto* bytes      = reinterpret_cast<const uint8_t*>(text);
    const bool  singleLine = (flags & TEXT_SINGLELINE) != 0;
    const auto  cellH      = static_cast<int32_t>(m_cellHeight);
    int32_t     y          = rect.top;
    if (flags & TEXT_BOTTOM) {
        y = rect.bottom - size.height;
    } else if (flags & TEXT_VCENTER) {
        y = (rect.top + rect.bottom - size.height) / 2;
    }
    const auto lineX = [&](uint32_t line) {
        const int32_t width = line < m_lineCount ? m_lineWidths[line] : 0;
        if (flags & TEXT_RIGHT) {
            return rect.right - width;
        }
        if (flags & TEXT_CENTER) {
            return (rect.left + rect.right - width) / 2;
        }
        return rect.left;
    };
    const auto lineEnd = [&](uint32_t line) {
        return lineX(line) + (line < m_lineCount ? m_lineWidths[line] : 0);
    };
    uint32_t   line     = 0;
    int32_t    pen      = lineX(0);
    const auto nextLine = [&] {
        // The index stops at the last stored line, while y still moves down.
        if (line + 1 < m_lineCount) {
            ++line;
        }
        y += cellH;
        pen = lineX(line);
    };
    const float size_f = static_cast<float>(m_textureSize);
    for (uint32_t i = 0; i < m_layoutEnd; ++i) {
        const uint8_t c = bytes[i];
        if (c == ' ' || (c == '\t' && (flags & TEXT_EXPANDTABS))) {
            const int32_t advance = c == ' ' ? m_asciiWidths[0] : 8 * m_asciiWidths[0];
            pen += advance;
            // Layout counts an overflowing space as the start of the next line, so its advance is
            // added again after the break.
            if (!singleLine && pen > lineEnd(line)) {
                nextLine();
                pen += advance;
            }
            continue;
        }
        if ((c == '\n' || c == '\r') && !singleLine) {
            if (c == '\r' && i + 1 < m_layoutEnd && bytes[i + 1] == '\n') {
                ++i;
            }
            nextLine();
            continue;
        }
        uint16_t code = 0;
        if (IsLead(c)) {
            if (i + 1 >= m_layoutEnd) {
                break;  // a lone lead byte at the end draws nothing
            }
            code = static_cast<uint16_t>(c | bytes[i + 1] << 8);
            ++i;
        } else if (c >= 32 && c <= 126 && m_asciiWidths[c - 32] != 0) {
            code = c;
        } else {
            continue;
        }
        const int32_t advance = CharWidth(code);
        // In the "abc defg" case with the line starting at 0, 'd' stands at pen 40 and would reach
        // 50, past the stored 40, so it opens the second line.
        if (!singleLine && lineEnd(line) < pen + advance) {
            nextLine();
        }
        bool           hit  = false;
        const uint16_t cell = m_cache.Lookup(code, &hit);
        if (!hit) {
            RasterizeGlyph(code, cell);
        }
        // Turns the cell number into a grid place: with 15 columns and cells 16 wide, cell 17 is
        // column 2 of row 1 and starts at texel 2 * 17 + 1 = 35. RasterizeGlyph must use the same
        // formula.
        const uint32_t column = cell % m_cellsPerRow;
        const uint32_t row    = cell / m_cellsPerRow;
        const auto     x0     = static_cast<float>(column * (m_cellWidth + 1) + 1);
        const auto     y0     = static_cast<float>(row * (m_cellHeight + 1) + 1);
        GlyphQuad      quad;
        quad.left   = static_cast<float>(pen);
        quad.top    = static_cast<float>(y);
        quad.right  = static_cast<float>(pen) + static_cast<float>(m_cellWidth) - 0.5f;
        quad.bottom = static_cast<float>(y) + static_cast<float>(m_cellHeight) - 0.5f;
        // The coordinates run from the centre of the cell's first texel to the centre of its last,
        // 35.5 to 50.5 for that cell, so filtering doesn't pick up texels outside it.
        quad.tu0    = (x0 + 0.5f) / size_f;
        quad.tv0    = (y0 + 0.5f) / size_f;
        quad.tu1    = (x0 + static_cast<float>(m_cellWidth) - 0.5f) / size_f;
        quad.tv1    = (y0 + static_cast<float>(m_cellHeight) - 0.5f) / size_f;
        m_quads.push_back(quad);
        pen += advance;
    }
    FinishGlyphUploads();
}

// The first missing glyph locks the texture, and the lock is kept for the others of the same text
// until FinishGlyphUploads. The pitch is in bytes and is halved to count 16-bit texels.
void CFontD3DWin::RasterizeGlyph(uint16_t code, uint16_t cell) {
    if (!m_locked) {
        const LockedRect locked = m_device->LockTexture(m_texture, 0, 0);
        if (!locked.bits) {
            return;
        }
        m_locked      = static_cast<uint16_t*>(locked.bits);
        m_lockedPitch = locked.pitch / 2;
    }
    const auto w = static_cast<int>(m_cellWidth);
    const auto h = static_cast<int>(m_cellHeight);
    m_face->RenderGlyph(GbkCodeToUnicode(code), m_coverage.data(), w, h, w);
    const uint32_t x0 = (cell % m_cellsPerRow) * (m_cellWidth + 1) + 1;
    const uint32_t y0 = (cell / m_cellsPerRow) * (m_cellHeight + 1) + 1;
    for (int y = 0; y < h; ++y) {
        uint16_t*      out = m_locked + static_cast<size_t>(y0 + y) * m_lockedPitch + x0;
        const uint8_t* in  = &m_coverage[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            // The upper four bits of the coverage become the alpha of a white texel: 0xC8 gives 12
            // and so 0xCFFF. Coverage below 16 becomes fully transparent.
            const uint32_t intensity = in[x] >> 4;
            out[x] = intensity == 0 ? 0 : static_cast<uint16_t>(intensity << 12 | 0x0FFF);
        }
    }
}

// Must run before the texture is drawn with; it does nothing when every glyph was already cached.
void CFontD3DWin::FinishGlyphUploads() {
    if (m_locked) {
        m_device->UnlockTexture(m_texture, 0);
        m_locked = nullptr;
    }
}

// Returns the number of visible characters, or 0 when nothing is drawn. With TEXT_CALCRECT it only
// writes the measured size into rect, whose incoming width still limits the wrapping. A count that
// is negative or beyond the terminator means the whole string.
int32_t CFontD3DWin::DrawText(const char* text, int32_t count, DevRect* rect, uint32_t flags,
                              uint32_t colour, int32_t placement, uint32_t outlineColour,
                              int32_t outline) {
    if (!text || (!rect && (flags & TEXT_CALCRECT)) || !m_face) {
        return 0;
    }
    const CFramePassScope pass(flags & TEXT_CALCRECT ? nullptr : m_device, FramePass::Text);
    const size_t   length = std::strlen(text);
    const uint32_t n      = count >= 0 && static_cast<size_t>(count) <= length
                                ? static_cast<uint32_t>(count)
                                : static_cast<uint32_t>(std::min<size_t>(length, 0xFFFFFFFFu));
    TextSize       size;
    const int32_t  visible = Layout(text, n, flags, &size, rect ? rect->right - rect->left : -1);
    if (flags & TEXT_CALCRECT) {
        rect->right  = rect->left + size.width;
        rect->bottom = rect->top + size.height;
        return visible;
    }
    // An alpha of 0 in the text colour suppresses the outline as well.
    if (visible == 0 || (colour >> 24) == 0 || !g_pRenderSys) {
        return 0;
    }
    DevRect area;
    if (rect) {
        area = *rect;
    } else {
        // Without a rectangle the text gets a box centred on the origin: a size of 101 by 20 gives
        // -51, -10, 51, 10.
        area = {-((size.width + 1) / 2), -(size.height / 2), (size.width + 1) / 2, size.height / 2};
    }
    BuildGlyphs(text, area, flags, size);
    if (m_quads.empty()) {
        return 0;
    }
    m_device->SetTexture(0, m_texture);
    if (placement != TEXT_PLACE_WORLD_MIRRORED) {
        g_pRenderSys->SetSamplerFilter(0, SamplerStateKind::MagFilter, TextureFilter::Point);
    }
    // The outline's passes and the text's own go in one draw, in that order, as the
    // rasterizer keeps a draw's order.
    size_t passes = 0;
    if (outline == TEXT_OUTLINE_SHADOW) {
        for (const Offset& o : SHADOW_PASSES) {
            AddPass(placement, outlineColour, o.dx, o.dy, passes++);
        }
    } else if (outline == TEXT_OUTLINE_ONE || outline == TEXT_OUTLINE_TWO) {
        const size_t count = outline == TEXT_OUTLINE_ONE ? 8 : 20;
        for (size_t p = 0; p < count; ++p) {
            AddPass(placement, outlineColour, OUTLINE_PASSES[p].dx, OUTLINE_PASSES[p].dy, passes++);
        }
    }
    // The text comes last, without an offset, so that it covers the outline copies beneath it.
    AddPass(placement, colour, 0, 0, passes++);
    // The format has to match the vertex type AddPass wrote for this placement.
    g_pRenderSys->DrawQuads(static_cast<uint32_t>(placement == TEXT_PLACE_SCREEN
                                                      ? VtxFmtScreenColorTex
                                                      : VtxFmtPosColorTex),
                            m_vertices.data(), static_cast<uint32_t>(m_quads.size() * passes));
    // Linear is put back for whatever is drawn next on this sampler; the mirrored placement did
    // not change it.
    if (placement != TEXT_PLACE_WORLD_MIRRORED) {
        g_pRenderSys->SetSamplerFilter(0, SamplerStateKind::MagFilter, TextureFilter::Linear);
    }
    return visible;
}

// Writes one shifted copy of all quads into the slot numbered pass. Passes must come in rising
// order from 0, since the resize drops everything after the current one. With 10 quads, pass 2
// starts at vertex 80 of 120.
void CFontD3DWin::AddPass(int32_t placement, uint32_t colour, float dx, float dy, size_t pass) {
    const size_t quads  = m_quads.size();
    const bool   screen = placement == TEXT_PLACE_SCREEN;
    if (screen) {
        m_vertices.resize((pass + 1) * quads * 4 * sizeof(VtxScreenColorTex));
        // Taken after the resize, which may move the buffer.
        auto* v = reinterpret_cast<VtxScreenColorTex*>(m_vertices.data()) + pass * quads * 4;
        for (const GlyphQuad& q : m_quads) {
            *v++ = {q.left + dx, q.top + dy, 0, 1, colour, q.tu0, q.tv0};
            *v++ = {q.right + dx, q.top + dy, 0, 1, colour, q.tu1, q.tv0};
            *v++ = {q.left + dx, q.bottom + dy, 0, 1, colour, q.tu0, q.tv1};
            *v++ = {q.right + dx, q.bottom + dy, 0, 1, colour, q.tu1, q.tv1};
        }
        return;
    }
    const bool mirrored = placement == TEXT_PLACE_WORLD_MIRRORED;
    m_vertices.resize((pass + 1) * quads * 4 * sizeof(VtxPosColorTex));
    auto* v = reinterpret_cast<VtxPosColorTex*>(m_vertices.data()) + pass * quads * 4;
    for (const GlyphQuad& q : m_quads) {
        // When mirrored, the glyph's upper edge goes to q.bottom and dy is subtracted, so an
        // offset still points the same way within the glyph. With top 0, bottom 15.5 and dy 1,
        // upper is 14.5 and lower is -1.
        const float upper = mirrored ? q.bottom - dy : q.top + dy;
        const float lower = mirrored ? q.top - dy : q.bottom + dy;
        *v++              = {q.left + dx, upper, 0, colour, q.tu0, q.tv0};
        *v++              = {q.right + dx, upper, 0, colour, q.tu1, q.tv0};
        *v++              = {q.left + dx, lower, 0, colour, q.tu0, q.tv1};
        *v++              = {q.right + dx, lower, 0, colour, q.tu1, q.tv1};
    }
}
