#pragma once

// Our layer over FreeType and fontconfig: a face found by family name at a pixel height, its
// metrics, advance widths and glyph coverage. The game asks for Windows family names; "SimSun"
// and the other Chinese families resolve through a small table of fontconfig fallbacks to an
// installed CJK font. Each face owns its own FreeType library, so faces may be made and used
// on different threads (one face by one thread at a time).

#include <cstdint>
#include <memory>
#include <string>

struct FontFileMatch {
    std::string path;
    int         index = 0;  // face index inside a collection
    std::string family;     // the family fontconfig chose
};

// The font file for a family; false when fontconfig finds nothing usable.
bool FindFontFile(const std::string& family, int weight, bool italic, FontFileMatch* match);

class CFontFace {
public:
    ~CFontFace();
    CFontFace(const CFontFace&)            = delete;
    CFontFace& operator=(const CFontFace&) = delete;

    // `pixelHeight` is the character height (GDI's negative height); `weight` GDI's 0..1000.
    static std::unique_ptr<CFontFace> Open(const std::string& family, int pixelHeight, int weight,
                                           bool italic, std::string* error);

    int                GetAscent() const { return m_ascent; }
    int                GetHeight() const { return m_height; }  // ascent + descent: the line height
    int                GetMaxCharWidth() const { return m_maxCharWidth; }
    const std::string& GetFamily() const { return m_family; }

    // Advance width in whole pixels; 0 for a character the face lacks nothing for.
    int GetAdvance(uint32_t codepoint);
    // Coverage (0..255) of the character drawn with its origin at (0, ascent), clipped to the
    // box; the box is cleared first.
    void RenderGlyph(uint32_t codepoint, uint8_t* pixels, int width, int height, int pitch);

private:
    CFontFace() = default;
    bool LoadGlyph(uint32_t codepoint, bool render);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int                   m_ascent       = 0;
    int                   m_height       = 0;
    int                   m_maxCharWidth = 0;
    bool                  m_embolden     = false;
    bool                  m_oblique      = false;
    std::string           m_family;
};

// The Unicode code point of one GBK character (lead | trail << 8 as the glyph cache keys it,
// or a single byte below 0x80); U+FFFD for a pair GBK does not define.
uint32_t GbkCodeToUnicode(uint16_t code);
