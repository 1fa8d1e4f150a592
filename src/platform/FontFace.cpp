#include "platform/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// Windows families the game names, and what stands in for them here, best first. The lookup
// also accepts any font that claims Simplified Chinese when none of these is installed.
struct FamilyFallback {
    const char* family;
    const char* fallbacks[6];
};
constexpr FamilyFallback FALLBACKS[] = {
    {"SimSun",
     {"Noto Serif CJK SC", "AR PL UMing CN", "WenQuanYi Zen Hei", "Noto Sans CJK SC", nullptr}},
    {"NSimSun",
     {"Noto Serif CJK SC", "AR PL UMing CN", "WenQuanYi Zen Hei Mono", "Noto Sans Mono CJK SC",
      nullptr}},
    {"SimHei", {"Noto Sans CJK SC", "WenQuanYi Zen Hei", "Droid Sans Fallback", nullptr}},
    {"Microsoft YaHei", {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei", nullptr}},
    {"KaiTi", {"AR PL UKai CN", "Noto Serif CJK SC", "WenQuanYi Zen Hei", nullptr}},
};

bool SameFamily(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

std::mutex s_fcLock;  // fontconfig's configuration is shared by every thread

// fontconfig keeps the configuration it parsed for the life of the process; freed at exit, a
// leak checker finds nothing of it (matching it to a suppression would first start the external
// symbolizer: a tenth of a short test's or a data tool's run). Made on the first lookup, so it
// is destroyed before the lock above, once main has returned.
struct CFontconfigAtExit {
    ~CFontconfigAtExit() { FcFini(); }
};

bool CoversChinese(FcPattern* font) {
    FcCharSet* charset = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch &&
           FcCharSetHasChar(charset, 0x4E2D) && FcCharSetHasChar(charset, 'A');
}

// One fontconfig match for a list of families (or none: any font of the language).
bool MatchFamilies(const std::vector<const char*>& families, bool chinese, int weight, bool italic,
                   FontFileMatch* match) {
    FcPattern* pattern = FcPatternCreate();
    for (const char* family : families) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    }
    if (chinese) {
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult   result = FcResultNoMatch;
    FcPattern* font   = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!font) {
        return false;
    }
    bool     ok     = false;
    FcChar8* file   = nullptr;
    FcChar8* family = nullptr;
    int      index  = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        // fontconfig always answers something; take it only when it is what was asked for.
        bool wanted = families.empty();
        for (const char* name : families) {
            wanted = wanted || SameFamily(name, reinterpret_cast<const char*>(family));
        }
        if (wanted && (!chinese || CoversChinese(font))) {
            match->path   = reinterpret_cast<const char*>(file);
            match->index  = index;
            match->family = reinterpret_cast<const char*>(family);
            ok            = true;
        }
    }
    FcPatternDestroy(font);
    return ok;
}

}  // namespace

bool FindFontFile(const std::string& family, int weight, bool italic, FontFileMatch* match) {
    std::lock_guard<std::mutex> guard(s_fcLock);
    if (!FcInit()) {
        MRV_LOG_ERROR("fontconfig cannot start");
        return false;
    }
    static const CFontconfigAtExit s_atExit;
    const FamilyFallback* fallback = nullptr;
    for (const FamilyFallback& entry : FALLBACKS) {
        if (SameFamily(entry.family, family.c_str())) {
            fallback = &entry;
        }
    }
    std::vector<const char*> families = {family.c_str()};
    if (fallback) {
        for (const char* name : fallback->fallbacks) {
            if (name) {
                families.push_back(name);
            }
        }
    }
    for (const char* name : families) {
        if (MatchFamilies({name}, fallback != nullptr, weight, italic, match)) {
            return true;
        }
    }
    // The game's texts are Chinese whatever face it names: any font that can show them.
    return MatchFamilies({}, true, weight, italic, match);
}

struct CFontFace::Impl {
    FT_Library library = nullptr;
    FT_Face    face    = nullptr;
};

CFontFace::~CFontFace() {
    if (m_impl) {
        if (m_impl->face) {
            FT_Done_Face(m_impl->face);
        }
        if (m_impl->library) {
            FT_Done_FreeType(m_impl->library);
        }
    }
}

std::unique_ptr<CFontFace> CFontFace::Open(const std::string& family, int pixelHeight, int weight,
                                           bool italic, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error) {
            *error = why;
        }
        return nullptr;
    };
    if (pixelHeight <= 0 || pixelHeight > 256) {
        return fail("font height out of range");
    }
    FontFileMatch match;
    if (!FindFontFile(family, weight, italic, &match)) {
        return fail("no installed font for " + family);
    }
    std::unique_ptr<CFontFace> font(new CFontFace);
    font->m_impl   = std::make_unique<Impl>();
    font->m_family = match.family;
    Impl& impl     = *font->m_impl;
    if (FT_Init_FreeType(&impl.library) != 0) {
        impl.library = nullptr;
        return fail("FreeType cannot start");
    }
    if (FT_New_Face(impl.library, match.path.c_str(), match.index, &impl.face) != 0) {
        impl.face = nullptr;
        return fail("cannot open " + match.path);
    }
    FT_Select_Charmap(impl.face, FT_ENCODING_UNICODE);
    if (FT_Set_Pixel_Sizes(impl.face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        return fail("cannot size " + match.path);
    }
    const FT_Size_Metrics& metrics = impl.face->size->metrics;
    font->m_ascent                 = static_cast<int>((metrics.ascender + 63) >> 6);
    const int descent              = static_cast<int>((-metrics.descender + 63) >> 6);
    font->m_height                 = std::max(pixelHeight, font->m_ascent + std::max(descent, 0));
    font->m_embolden = weight >= 600 && !(impl.face->style_flags & FT_STYLE_FLAG_BOLD);
    font->m_oblique  = italic && !(impl.face->style_flags & FT_STYLE_FLAG_ITALIC);
    // The face's own maximum is often far wider than any character the game shows; the
    // widest of ASCII and a Chinese character stands in for GDI's maximum character width.
    int widest = 0;
    for (uint32_t c = 32; c < 127; ++c) {
        widest = std::max(widest, font->GetAdvance(c));
    }
    widest               = std::max(widest, font->GetAdvance(0x4E2D));
    widest               = std::max(widest, font->GetAdvance(0x9F98));
    font->m_maxCharWidth = std::max(widest, 1);
    return font;
}

bool CFontFace::LoadGlyph(uint32_t codepoint, bool render) {
    FT_Face        face  = m_impl->face;
    const FT_UInt  glyph = FT_Get_Char_Index(face, codepoint);
    const FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;
    if (FT_Load_Glyph(face, glyph, flags) != 0) {
        return false;
    }
    if (m_oblique) {
        FT_GlyphSlot_Oblique(face->glyph);
    }
    if (m_embolden) {
        FT_GlyphSlot_Embolden(face->glyph);
    }
    if (render && face->glyph->format != FT_GLYPH_FORMAT_BITMAP) {
        return FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
    }
    return true;
}

int CFontFace::GetAdvance(uint32_t codepoint) {
    if (!LoadGlyph(codepoint, false)) {
        return 0;
    }
    return static_cast<int>((m_impl->face->glyph->advance.x + 32) >> 6);
}

void CFontFace::RenderGlyph(uint32_t codepoint, uint8_t* pixels, int width, int height, int pitch) {
    for (int y = 0; y < height; ++y) {
        std::memset(pixels + static_cast<ptrdiff_t>(y) * pitch, 0, static_cast<size_t>(width));
    }
    if (!LoadGlyph(codepoint, true)) {
        return;
    }
    const FT_GlyphSlot slot   = m_impl->face->glyph;
    const FT_Bitmap&   bitmap = slot->bitmap;
    const int          left   = slot->bitmap_left;
    const int          top    = m_ascent - slot->bitmap_top;
    for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
        const int y = top + row;
        if (y < 0 || y >= height) {
            continue;
        }
        const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (int column = 0; column < static_cast<int>(bitmap.width); ++column) {
            const int x = left + column;
            if (x < 0 || x >= width) {
                continue;
            }
            uint8_t value = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                value = (source[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                value = source[column];
            }
            uint8_t& out = pixels[static_cast<ptrdiff_t>(y) * pitch + x];
            out          = std::max(out, value);
        }
    }
}

uint32_t GbkCodeToUnicode(uint16_t code) {
    static std::vector<uint16_t> s_table;
    static std::once_flag        s_once;
    std::call_once(s_once, [] {
        // Every pair converted once; GBK lies wholly in the Basic Multilingual Plane.
        s_table.assign(65536, 0xFFFD);
        for (uint32_t c = 0; c < 0x80; ++c) {
            s_table[c] = static_cast<uint16_t>(c);
        }
        for (uint32_t lead = 0x81; lead <= 0xFE; ++lead) {
            std::string row;
            for (uint32_t trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) {
                    continue;
                }
                row.push_back(static_cast<char>(lead));
                row.push_back(static_cast<char>(trail));
            }
            const std::string utf8 = GbkToUtf8(row);
            // Decode the row back; each pair gave one character (U+FFFD when undefined).
            size_t   pos   = 0;
            uint32_t trail = 0x40;
            while (pos < utf8.size() && trail <= 0xFE) {
                const auto b0  = static_cast<uint8_t>(utf8[pos]);
                uint32_t   cp  = 0xFFFD;
                size_t     len = 1;
                if (b0 < 0x80) {
                    cp = b0;
                } else if ((b0 & 0xE0) == 0xC0 && pos + 1 < utf8.size()) {
                    cp  = (b0 & 0x1Fu) << 6 | (static_cast<uint8_t>(utf8[pos + 1]) & 0x3Fu);
                    len = 2;
                } else if ((b0 & 0xF0) == 0xE0 && pos + 2 < utf8.size()) {
                    cp = (b0 & 0x0Fu) << 12 | (static_cast<uint8_t>(utf8[pos + 1]) & 0x3Fu) << 6 |
                         (static_cast<uint8_t>(utf8[pos + 2]) & 0x3Fu);
                    len = 3;
                } else if ((b0 & 0xF8) == 0xF0) {
                    len = 4;
                }
                s_table[lead | trail << 8] = static_cast<uint16_t>(cp <= 0xFFFF ? cp : 0xFFFD);
                pos += len;
                trail = trail == 0x7E ? 0x80 : trail + 1;
            }
        }
    });
    return s_table[code];
}
