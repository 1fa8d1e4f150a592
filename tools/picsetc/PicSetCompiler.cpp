/*
 * Turns a line-based description of textures, animations and lists into the files of a picture
 * set, drawing placeholder pictures where the description gives a size. ParsePicSetSource fills a
 * PicSetSource, and BuildPicSetFiles encodes it into a map from file name to bytes. Frames refer
 * to textures by their position in the source, so the texture order must stay the same from the
 * parser through to pid.dat. Pictures are built as RGBA bytes in layers, fill first, then painted
 * shapes, then writing, and go out as PNG, BMP or DDS. Cursor pictures are drawn separately, from
 * geometry given in the code.
 */
#include "PicSetCompiler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>

#include "platform/FontFace.h"
#include "platform/Gbk.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_DXT_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
// The library's PNG compressor is most of a sample-data build; under the sanitizers it runs
// unchecked, as the system's libraries do, while this file's own code stays checked.
#ifdef __clang__
#pragma clang attribute push(__attribute__((no_sanitize("address", "undefined"))), \
                             apply_to = function)
#endif
#include <stb_dxt.h>
#include <stb_image_write.h>
#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC diagnostic pop

namespace {

void PutDword(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    }
}

// A fixed field of 260 bytes, filled up with zeros. Longer names are cut at 259 bytes, so a
// terminating zero is left in any case.
void PutName(std::string& out, const std::string& name) {
    std::string field(260, '\0');
    std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 259));
    out += field;
}

// Changes ASCII letters and leaves other bytes alone, whatever the locale, so multi-byte
// characters in UTF-8 come through whole.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Gives the text after the last dot in lower case and without the dot, so "Login.PNG" gives "png".
// A name without a dot gives an empty string.
std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

uint8_t Channel(uint32_t argb, int shift) {
    return static_cast<uint8_t>(argb >> shift & 0xFF);
}

// Rounds to the nearest value: halfway from 100 to 201 is 150.5, stored as 151. `t` must lie
// within 0 to 1 for the result to fit a byte.
uint8_t Mix(uint8_t from, uint8_t to, float t) {
    return static_cast<uint8_t>(std::lround(from + (to - from) * t));
}

// RGBA bytes of the placeholder picture: the fill (faded down to the gradient's colour, striped
// when asked, its right half in a second colour when split), a border of half its brightness
// unless flat, clear outside the rounded corners.
std::vector<uint8_t> PlaceholderRgba(const PicSetSource::Texture& texture) {
    const uint32_t       width = texture.width, height = texture.height;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    // Held to half of the shorter side, so the corner squares cannot overlap. A 20 by 10 picture
    // with radius 8 gets 5.
    const uint32_t       radius = std::min({texture.radius, width / 2, height / 2});
    const uint32_t       bottom = texture.gradient ? texture.argbBottom : texture.argb;
    const float          rad    = static_cast<float>(radius);
    // The stripe colour's alpha is used as its strength over the fill, not as the alpha of the
    // picture.
    const float          stripe = texture.stripeArgb >> 24 & 0xFF;
    for (uint32_t y = 0; y < height; ++y) {
        // Runs from 0 on the top row to 1 on the bottom one. A picture of one row would divide by
        // zero, so it takes the top colour.
        const float t = height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0.0f;
        uint8_t     row[4];
        for (int c = 0; c < 4; ++c) {
            // ARGB keeps alpha in the top byte, while the output wants it last: channels 0, 1, 2
            // and 3 come from shifts 16, 8, 0 and 24.
            const int shift = c == 3 ? 24 : 16 - 8 * c;
            row[c]          = Mix(Channel(texture.argb, shift), Channel(bottom, shift), t);
        }
        for (uint32_t x = 0; x < width; ++x) {
            bool border =
                !texture.flat && (x == 0 || y == 0 || x + 1 == width || y + 1 == height);
            bool inside = true;
            // In a corner square the rounded edge decides: outside it is clear, on it the border.
            const float cx = x < radius            ? rad
                             : x + radius >= width ? static_cast<float>(width) - rad
                                                   : -1;
            const float cy = y < radius             ? rad
                             : y + radius >= height ? static_cast<float>(height) - rad
                                                    : -1;
            // Both centres are set only inside a corner square; -1 marks an axis that is out of
            // it. With radius 8 the pixel at (0, 0) has its centre 7.5 away from (8, 8) on both
            // axes, a distance of about 10.6, so it is clear. This replaces the straight-edge test
            // above, so that the border follows the curve.
            if (cx >= 0 && cy >= 0) {
                const float dx = static_cast<float>(x) + 0.5f - cx;
                const float dy = static_cast<float>(y) + 0.5f - cy;
                const float d  = std::sqrt(dx * dx + dy * dy);
                inside         = d <= rad;
                border         = !texture.flat && d > rad - 1.0f;
            }
            uint8_t pixel[4] = {row[0], row[1], row[2], row[3]};
            // The right half takes its own colour and alpha as they are, without the gradient. For
            // an odd width the extra column falls to this half.
            if (texture.split && x >= width / 2) {
                for (int c = 0; c < 4; ++c) {
                    pixel[c] = Channel(texture.rightArgb, c == 3 ? 24 : 16 - 8 * c);
                }
            }
            // The sum of x and y makes the stripes diagonal. With a width of 4, sums 0 to 3 are
            // striped, 4 to 7 are not, and so on. The zero test comes first because it guards the
            // division.
            if (texture.stripeWidth > 0 && (x + y) / texture.stripeWidth % 2 == 0) {
                for (int c = 0; c < 3; ++c) {
                    pixel[c] = Mix(pixel[c], Channel(texture.stripeArgb, 16 - 8 * c), stripe / 255.0f);
                }
            }
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            // The border halves the finished colour, after split and stripes, and leaves alpha
            // alone. Alpha is cleared outside the corners while the colour bytes stay.
            p[0]       = border ? pixel[0] / 2 : pixel[0];
            p[1]       = border ? pixel[1] / 2 : pixel[1];
            p[2]       = border ? pixel[2] / 2 : pixel[2];
            p[3]       = inside ? pixel[3] : 0;
        }
    }
    return rgba;
}

std::vector<uint8_t> PlaceholderRgba(uint32_t width, uint32_t height, uint32_t argb,
                                     uint32_t radius) {
    PicSetSource::Texture texture;
    texture.width  = width;
    texture.height = height;
    texture.argb   = argb;
    texture.radius = radius;
    return PlaceholderRgba(texture);
}

// Whether a point (in pixels from the box's top left) lies inside a painted shape.
bool InsidePaint(const PicSetSource::Paint& paint, float x, float y) {
    const float w = static_cast<float>(paint.right - paint.left);
    const float h = static_cast<float>(paint.bottom - paint.top);
    // Right and bottom are exclusive. Neighbour tests from PaintShapeOver may fall outside the
    // box, and answering false there is what gives a shape a rim along its box edges.
    if (x < 0 || y < 0 || x >= w || y >= h) {
        return false;
    }
    if (paint.shape == PaintShape::Box) {
        // Two-way min and max: called twenty times a pixel, the list forms were a fifth of a
        // sample-data build under the sanitizers.
        const float r  = std::min(std::min(static_cast<float>(paint.radius), w / 2), h / 2);
        // How far the point lies past the straight part, zero when it is beside it. In a 10 by 10
        // box with radius 3, the point (1, 1) gives 2 and 2, and 8 is within 9, so it is inside;
        // (0.5, 0.5) gives 12.5 and is outside.
        const float dx = std::max(std::max(r - x, x - (w - r)), 0.0f);
        const float dy = std::max(std::max(r - y, y - (h - r)), 0.0f);
        return dx * dx + dy * dy <= r * r;
    }
    if (paint.shape == PaintShape::Sector) {
        // Scaled so that the box's edges lie at -1 and 1, which makes the disc an ellipse when the
        // box is not square.
        const float ux = (x - w / 2) / (w / 2), uy = (y - h / 2) / (h / 2);
        if (ux * ux + uy * uy > 1) {
            return false;
        }
        // Clockwise from the top, in turns, shifted by half a slice: slice 0 is centred there.
        const float n    = static_cast<float>(paint.sectors);
        // With four slices, straight up is turn 0 plus 0.125 and falls in slice 0, which covers 0
        // to 0.25; straight right is 0.25 plus 0.125 and falls in slice 1. The next line wraps the
        // sum into 0 to 1, and the half-open test below gives a direction on a boundary to one
        // slice, not two.
        float       turn = std::atan2(ux, -uy) / (2 * 3.14159265f) + 0.5f / n;
        turn             = turn < 0 ? turn + 1 : turn >= 1 ? turn - 1 : turn;
        return turn >= static_cast<float>(paint.sector) / n &&
               turn < static_cast<float>(paint.sector + 1) / n;
    }
    // Along the arrow from its tip (a) and across it (c), both from 0 to 1.
    float a = 0, c = 0;
    switch (paint.shape) {
        case PaintShape::ArrowUp: a = y / h, c = x / w; break;
        case PaintShape::ArrowDown: a = 1 - y / h, c = x / w; break;
        case PaintShape::ArrowLeft: a = x / w, c = y / h; break;
        default: a = 1 - x / w, c = y / h; break;
    }
    constexpr float HEAD = 0.55f, SHAFT = 0.2f;  // the head's length, the shaft's half width
    const float     off  = std::abs(c - 0.5f);
    // The head widens evenly from nothing at the tip to the full width at 0.55; halfway, at 0.275,
    // it reaches 0.25 to either side of the middle. Behind it the shaft keeps 0.2 to either side.
    return a < HEAD ? off <= 0.5f * a / HEAD : off <= SHAFT;
}

// Paints a shape over RGBA pixels: four samples a side give its edge's coverage, and a pixel
// whose neighbour lies outside the shape takes the rim's half brightness.
void PaintShapeOver(std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                    const PicSetSource::Paint& paint) {
    const uint8_t a = paint.argb >> 24, r = paint.argb >> 16 & 0xFF, g = paint.argb >> 8 & 0xFF,
                  b = paint.argb & 0xFF;
    // The box may reach past the picture, so the loops are clipped to it, while px and py below
    // stay relative to the box and the shape keeps its proportions.
    for (int32_t y = std::max(paint.top, 0); y < std::min<int32_t>(paint.bottom, height); ++y) {
        for (int32_t x = std::max(paint.left, 0); x < std::min<int32_t>(paint.right, width); ++x) {
            const float px = static_cast<float>(x - paint.left);
            const float py = static_cast<float>(y - paint.top);
            int         in = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    in += InsidePaint(paint, px + (sx + 0.5f) / 4, py + (sy + 0.5f) / 4) ? 1 : 0;
                }
            }
            if (in == 0) {
                continue;
            }
            // Tests the centres of the four direct neighbours. The rim is thus about one pixel
            // wide and follows curves and slanted edges as well as straight ones.
            const float cx = px + 0.5f, cy = py + 0.5f;
            const bool  rim = !InsidePaint(paint, cx - 1, cy) || !InsidePaint(paint, cx + 1, cy) ||
                             !InsidePaint(paint, cx, cy - 1) || !InsidePaint(paint, cx, cy + 1);
            const float   k    = static_cast<float>(in) / 16;
            uint8_t* const p   = &rgba[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4];
            const uint8_t to[4] = {static_cast<uint8_t>(rim ? r / 2 : r),
                                   static_cast<uint8_t>(rim ? g / 2 : g),
                                   static_cast<uint8_t>(rim ? b / 2 : b), a};
            for (int i = 0; i < 4; ++i) {
                // Moves all four channels towards the shape's colour by its coverage: 4 of 16
                // samples inside move a quarter of the way. Alpha is replaced in the same way and
                // does not act as a blend strength, so a shape with alpha 0 cuts a clear hole into
                // the picture.
                p[i] = static_cast<uint8_t>(std::lround(p[i] + (to[i] - p[i]) * k));
            }
        }
    }
}

// A colour of eight hex digits, nothing else.
bool ParseArgb(const std::string& text, uint32_t* argb) {
    const char* const end    = text.data() + text.size();
    const auto        result = std::from_chars(text.data(), end, *argb, 16);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// The line up to a '#' that is not inside double quotes.
std::string WithoutComment(const std::string& line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == '#' && !quoted) {
            return line.substr(0, i);
        }
    }
    return line;
}

// The rest of a `text` or `glyphs` clause: ARGB PIXELS [bold] "WORDS".
bool ParseWriting(std::istringstream& words, PicSetSource::Writing* writing, std::string* why) {
    std::string colour;
    if (!(words >> colour >> writing->pixels) || !ParseArgb(colour, &writing->argb)) {
        *why = "needs a colour in hex and a character height";
        return false;
    }
    if (writing->pixels == 0 || writing->pixels > 256) {
        *why = "character height " + std::to_string(writing->pixels) + " is not within 1..256";
        return false;
    }
    words >> std::ws;
    // Peeking tells the optional word from the quoted text without consuming either.
    if (words.peek() != '"') {
        std::string option;
        words >> option;
        if (option != "bold") {
            *why = "expected bold or the quoted characters, found " + option;
            return false;
        }
        writing->bold = true;
        words >> std::ws;
    }
    if (words.peek() != '"' || !(words >> std::quoted(writing->words)) || writing->words.empty()) {
        *why = "needs its characters in double quotes";
        return false;
    }
    // Checked here so that a character outside GBK is reported with its line number; DrawWriting
    // converts the same words again and relies on it.
    if (!Utf8ToGbk(writing->words)) {
        *why = "\"" + writing->words + "\" has characters GBK cannot hold";
        return false;
    }
    return true;
}

// Coverage of one glyph, its origin at (0, ascent) of a box wide enough for any character.
struct GlyphInk {
    std::vector<uint8_t> coverage;
    int                  width = 0, height = 0;
    // The starting values describe an empty box, with right below left. Code that uses the box
    // must allow for this, as a space leaves no ink.
    int                  left = 0, top = 0, right = -1, bottom = -1;  // ink box, inclusive
    int                  advance = 0;
};

// Draws the glyph into a buffer of its own and finds the box around its inked pixels. A blank
// glyph ends with left at the width and right at -1, so loops over its box do not run, but its
// advance still counts.
GlyphInk RenderInk(CFontFace& face, uint32_t codepoint) {
    GlyphInk ink;
    ink.width   = face.GetMaxCharWidth() * 2 + face.GetHeight();
    ink.height  = face.GetHeight() + face.GetHeight() / 2;
    ink.advance = face.GetAdvance(codepoint);
    ink.coverage.assign(static_cast<size_t>(ink.width) * ink.height, 0);
    face.RenderGlyph(codepoint, ink.coverage.data(), ink.width, ink.height, ink.width);
    ink.left = ink.width;
    ink.top  = ink.height;
    for (int y = 0; y < ink.height; ++y) {
        for (int x = 0; x < ink.width; ++x) {
            if (ink.coverage[static_cast<size_t>(y) * ink.width + x] != 0) {
                ink.left   = std::min(ink.left, x);
                ink.right  = std::max(ink.right, x);
                ink.top    = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

// Lays the glyph's coverage over the picture in the writing's colour, its box origin at (x, y).
void Blend(const GlyphInk& ink, int x, int y, uint32_t argb, uint32_t width, uint32_t height,
           std::vector<uint8_t>* rgba) {
    const float colour[3] = {static_cast<float>(argb >> 16 & 0xFF),
                             static_cast<float>(argb >> 8 & 0xFF), static_cast<float>(argb & 0xFF)};
    const float alpha     = static_cast<float>(argb >> 24) / 255.0f;
    for (int gy = ink.top; gy <= ink.bottom; ++gy) {
        for (int gx = ink.left; gx <= ink.right; ++gx) {
            const int     px = x + gx, py = y + gy;
            const uint8_t c = ink.coverage[static_cast<size_t>(gy) * ink.width + gx];
            // Glyphs may hang over the picture's edge; those pixels are skipped, as are the ones
            // without ink.
            if (c == 0 || px < 0 || py < 0 || px >= static_cast<int>(width) ||
                py >= static_cast<int>(height)) {
                continue;
            }
            uint8_t* const p = &(*rgba)[(static_cast<size_t>(py) * width + px) * 4];
            // The words over the picture ("over" with straight alpha).
            const float sa = alpha * static_cast<float>(c) / 255.0f;
            const float da = static_cast<float>(p[3]) / 255.0f;
            // Over a clear pixel `da` is 0, so the writing's colour comes out in full and just the
            // alpha is thinned. Over an opaque black pixel, white at half strength gives 127.5,
            // stored as 128, and the pixel stays opaque.
            const float oa = sa + da * (1.0f - sa);
            for (int k = 0; k < 3; ++k) {
                const float mixed =
                    (colour[k] * sa + static_cast<float>(p[k]) * da * (1 - sa)) / oa;
                p[k] = static_cast<uint8_t>(std::lround(std::min(mixed, 255.0f)));
            }
            p[3] = static_cast<uint8_t>(std::lround(oa * 255.0f));
        }
    }
}

// Opens the face at the asked height, renders all glyphs first, then places them: one per equal
// cell, or as a centred line. A missing face or one without digits is an error; words that leave
// no ink are not.
bool DrawWriting(const PicSetSource::Writing& writing, uint32_t width, uint32_t height,
                 std::vector<uint8_t>* rgba, std::string* error) {
    std::string                      why;
    const std::unique_ptr<CFontFace> face = CFontFace::Open(
        "SimHei", static_cast<int>(writing.pixels), writing.bold ? 700 : 400, false, &why);
    if (!face) {
        if (error) {
            *error = "cannot draw \"" + writing.words + "\": " + why;
        }
        return false;
    }
    const std::string     gbk = Utf8ToGbk(writing.words).value_or(std::string());
    std::vector<GlyphInk> glyphs;
    for (size_t pos = 0; pos < gbk.size();) {
        const size_t next = GbkNextPos(gbk, pos);
        uint16_t     code = static_cast<uint8_t>(gbk[pos]);
        // A two-byte character is packed with its first byte low: bytes D6 D0 become 0xD0D6, the
        // order in which GbkCodeToUnicode is handed its codes.
        if (next > pos + 1) {
            code = static_cast<uint16_t>(code | static_cast<uint8_t>(gbk[pos + 1]) << 8);
        }
        glyphs.push_back(RenderInk(*face, GbkCodeToUnicode(code)));
        pos = next;
    }
    // One baseline for every character, with the height of a digit centred: a point or a
    // minus sits where it sits in a number, not in the middle of the picture.
    const GlyphInk digit = RenderInk(*face, '0');
    if (digit.right < digit.left) {
        if (error) {
            *error =
                "cannot draw \"" + writing.words + "\": " + face->GetFamily() + " has no digits";
        }
        return false;
    }
    // Subtracting the digit's top turns the wanted ink row into a box origin. In a picture 40
    // high, a digit with ink on rows 5 to 24 gives y = 10 - 5 = 5, and its ink lands on rows 10 to
    // 29.
    const int y = (static_cast<int>(height) - (digit.bottom - digit.top + 1)) / 2 - digit.top;
    if (writing.spread == PicSetSource::Spread::Cells) {
        const size_t count = glyphs.size();
        for (size_t i = 0; i < count; ++i) {
            const GlyphInk& ink       = glyphs[i];
            // Both edges come from the same formula, so cells meet without gaps and the rounding
            // is spread out: a width of 100 in three cells gives edges 0, 33, 66 and 100. The
            // glyph's ink, not its advance, is centred in the cell.
            const int       cellLeft  = static_cast<int>(width * i / count);
            const int       cellWidth = static_cast<int>(width * (i + 1) / count) - cellLeft;
            const int       x = cellLeft + (cellWidth - (ink.right - ink.left + 1)) / 2 - ink.left;
            Blend(ink, x, y, writing.argb, width, height, rgba);
        }
        return true;
    }
    // Pen positions along the line, then the line's ink centred.
    std::vector<int> pens;
    int pen = 0, left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
    for (const GlyphInk& ink : glyphs) {
        pens.push_back(pen);
        // Blanks move the pen but do not widen the line, so leading and trailing spaces do not
        // push the visible words off centre.
        if (ink.right >= ink.left) {
            left  = std::min(left, pen + ink.left);
            right = std::max(right, pen + ink.right);
        }
        pen += ink.advance;
    }
    if (left > right) {
        return true;  // only spaces
    }
    // Ink from 2 to 41 in a picture 100 wide is 40 wide, so x is 30 - 2 = 28 and the ink covers 30
    // to 69.
    const int x = (static_cast<int>(width) - (right - left + 1)) / 2 - left;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        Blend(glyphs[i], x + pens[i], y, writing.argb, width, height, rgba);
    }
    return true;
}

}  // namespace

// Reads one statement a line and builds into a local result, which reaches `source` only when the
// whole text has parsed; the failures reported here leave it untouched. `paint` and `frame` belong
// to the latest texture and anim, so the order of lines matters.
bool ParsePicSetSource(std::string_view text, PicSetSource* source, std::string* error) {
    PicSetSource       result;
    std::istringstream lines{std::string(text)};
    std::string        line;
    int                number = 0;
    // Captures the line counter by reference, so a message names the line being read at that
    // moment. It returns false for the caller to pass on.
    const auto         fail   = [&](const std::string& why) {
        if (error) {
            *error = "line " + std::to_string(number) + ": " + why;
        }
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(WithoutComment(line));
        std::string        keyword;
        if (!(words >> keyword)) {
            continue;
        }
        if (keyword == "texture") {
            PicSetSource::Texture texture;
            if (!(words >> texture.name)) {
                return fail("texture needs a name");
            }
            std::string colour;
            // The size is optional. A texture with a name alone still takes its place in the
            // numbering, but no picture is made for it.
            if (words >> texture.width) {
                if (!(words >> texture.height >> colour) || !ParseArgb(colour, &texture.argb)) {
                    return fail("texture size needs width, height and colour (hex)");
                }
                std::string option;
                // Options may come in any order. Those with values read them from the same stream,
                // so the next turn starts at the following option.
                while (words >> option) {
                    std::string other;
                    if (option == "round") {
                        if (!(words >> texture.radius)) {
                            return fail("round needs a radius");
                        }
                    } else if (option == "gradient") {
                        if (!(words >> other) || !ParseArgb(other, &texture.argbBottom)) {
                            return fail("gradient needs a colour (hex)");
                        }
                        texture.gradient = true;
                    } else if (option == "flat") {
                        texture.flat = true;
                    } else if (option == "right") {
                        if (!(words >> other) || !ParseArgb(other, &texture.rightArgb)) {
                            return fail("right needs a colour (hex)");
                        }
                        texture.split = true;
                    } else if (option == "stripes") {
                        if (!(words >> other >> texture.stripeWidth) ||
                            !ParseArgb(other, &texture.stripeArgb) || texture.stripeWidth == 0) {
                            return fail("stripes needs a colour (hex) and a width above 0");
                        }
                    } else if (option == "text" || option == "glyphs") {
                        std::string why;
                        texture.writing.spread = option == "text" ? PicSetSource::Spread::Centred
                                                                  : PicSetSource::Spread::Cells;
                        if (!ParseWriting(words, &texture.writing, &why)) {
                            return fail(option + " " + why);
                        }
                        // The DDS encoder starts from the fill alone and draws no writing, so the
                        // words would be missing from the picture without a message.
                        if (Extension(texture.name) == "dds") {
                            return fail(option + " is drawn on PNG placeholders only");
                        }
                    } else {
                        return fail(
                            "after the colour only round RADIUS, gradient ARGB, stripes ARGB "
                            "WIDTH, flat, right ARGB, text or glyphs may follow, not " +
                            option);
                    }
                }
            }
            result.textures.push_back(texture);
        } else if (keyword == "paint") {
            // Shapes are drawn over pixels made here, so the texture needs a size; the extension
            // is compared in lower case, so ".PNG" passes too.
            if (result.textures.empty() || result.textures.back().width == 0 ||
                Extension(result.textures.back().name) != "png") {
                return fail("paint needs a .png placeholder before it");
            }
            PicSetSource::Paint paint;
            std::string         colour;
            // The box must have a positive width and height, since InsidePaint divides by both.
            // Its edges may be negative or lie past the picture, because painting is clipped.
            if (!(words >> paint.left >> paint.top >> paint.right >> paint.bottom >> colour) ||
                paint.right <= paint.left || paint.bottom <= paint.top) {
                return fail("paint needs a box (left, top, right, bottom) and a colour");
            }
            paint.argb = static_cast<uint32_t>(std::stoul(colour, nullptr, 16));
            static const std::pair<std::string_view, PaintShape> ARROWS[] = {
                {"up", PaintShape::ArrowUp},
                {"down", PaintShape::ArrowDown},
                {"left", PaintShape::ArrowLeft},
                {"right", PaintShape::ArrowRight},
            };
            std::string option, value;
            if (words >> option && option == "sector") {
                // Requiring the slice number to be below the count also rules out a count of 0, by
                // which InsidePaint would divide.
                if (!(words >> paint.sector >> paint.sectors) || paint.sector >= paint.sectors) {
                    return fail("sector needs its number below the count of slices");
                }
                paint.shape = PaintShape::Sector;
            } else if (!option.empty()) {
                const bool rounded = option == "round" && (words >> paint.radius);
                const bool arrow   = !rounded && option == "arrow" && (words >> value);
                const auto found   = std::find_if(std::begin(ARROWS), std::end(ARROWS),
                                                  [&](const auto& a) { return a.first == value; });
                if (!rounded && (!arrow || found == std::end(ARROWS))) {
                    return fail("after the colour only round RADIUS, arrow up|down|left|right "
                                "or sector K N may follow");
                }
                if (arrow) {
                    paint.shape = found->second;
                }
            }
            result.textures.back().paints.push_back(paint);
        } else if (keyword == "anim") {
            PicSetSource::Anim anim;
            if (!(words >> anim.name)) {
                return fail("anim needs a name");
            }
            // Anim names are stored in lower case, whereas texture names keep their case and must
            // be matched exactly by `frame`.
            anim.name = Lower(anim.name);
            result.anims.push_back(anim);
        } else if (keyword == "frame") {
            if (result.anims.empty()) {
                return fail("frame before any anim");
            }
            std::string         which;
            PicSetSource::Frame frame;
            if (!(words >> which)) {
                return fail("frame needs a texture");
            }
            // Looks among the textures declared so far, so a texture must stand above the frames
            // that name it. The name is tried before the number, so a texture called "3" wins over
            // index 3. The index found is the row in pid.dat.
            const auto found = std::find_if(result.textures.begin(), result.textures.end(),
                                            [&](const auto& t) { return t.name == which; });
            if (found != result.textures.end()) {
                frame.texture = static_cast<uint32_t>(found - result.textures.begin());
            } else if (!which.empty() && std::all_of(which.begin(), which.end(), ::isdigit)) {
                frame.texture = static_cast<uint32_t>(std::stoul(which));
            } else {
                return fail("unknown texture " + which);
            }
            if (words >> frame.left) {
                if (!(words >> frame.top >> frame.right >> frame.bottom)) {
                    return fail("frame rectangle needs four numbers");
                }
                // The flag marks a frame that carries its own rectangle.
                frame.flag = 1;
            }
            result.anims.back().frames.push_back(frame);
        } else if (keyword == "list") {
            PicSetSource::List list;
            if (!(words >> list.path)) {
                return fail("list needs a path");
            }
            std::string name;
            while (words >> name) {
                list.names.push_back(name);
            }
            result.lists.push_back(list);
        } else {
            return fail("unknown statement " + keyword);
        }
    }
    *source = std::move(result);
    return true;
}

// Rows are 260 bytes each and carry no number: a texture's index is its row, so the row for index
// 2 starts at byte 520.
std::string EncodePidDat(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        PutName(out, name);
    }
    return out;
}

// Each record is 268 bytes: the name, the byte offset of the anim's first frame in ann.dat, and
// its frame count.
std::string EncodeAniDat(const std::vector<PicSetSource::Anim>& anims) {
    std::string out;
    uint32_t    offset = 0;
    for (const PicSetSource::Anim& anim : anims) {
        PutName(out, anim.name);
        PutDword(out, offset);
        PutDword(out, static_cast<uint32_t>(anim.frames.size()));
        // A frame record is five numbers of four bytes and one flag byte, 21 in all. Anims with 2
        // and 3 frames start at offsets 0 and 42. This must change together with EncodeAnnDat.
        offset += static_cast<uint32_t>(anim.frames.size() * 21);
    }
    return out;
}

// Writes the frames of all anims end to end without separators. It must walk the anims in the same
// order as EncodeAniDat, whose offsets are the only way to tell where one ends.
std::string EncodeAnnDat(const std::vector<PicSetSource::Anim>& anims) {
    std::string out;
    for (const PicSetSource::Anim& anim : anims) {
        for (const PicSetSource::Frame& frame : anim.frames) {
            PutDword(out, frame.texture);
            PutDword(out, static_cast<uint32_t>(frame.left));
            PutDword(out, static_cast<uint32_t>(frame.top));
            PutDword(out, static_cast<uint32_t>(frame.right));
            PutDword(out, static_cast<uint32_t>(frame.bottom));
            out.push_back(static_cast<char>(frame.flag));
        }
    }
    return out;
}

std::string EncodeAnList(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        out += name + "\r\n";
    }
    return out;
}

namespace {

std::string EncodePng(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
    std::string png;
    // The library takes a plain function pointer, so the lambda captures nothing and receives the
    // string through `context`. It appends, which works however many pieces the data arrives in.
    const auto  sink = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                    static_cast<size_t>(size));
    };
    stbi_write_png_to_func(sink, &png, static_cast<int>(width), static_cast<int>(height), 4,
                           rgba.data(), static_cast<int>(width * 4));
    return png;
}

// The output has no alpha, so the picture is first laid over white: a black pixel with alpha 128
// becomes 255 * 127 / 255 = 127 in each channel, and a clear one becomes white.
std::string EncodeBmp(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const uint32_t alpha = rgba[i * 4 + 3];
        for (size_t c = 0; c < 3; ++c) {  // over white, as nothing shows through a screen
            rgb[i * 3 + c] =
                static_cast<uint8_t>((rgba[i * 4 + c] * alpha + 255 * (255 - alpha)) / 255);
        }
    }
    std::string bmp;
    const auto  sink = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                    static_cast<size_t>(size));
    };
    stbi_write_bmp_to_func(sink, &bmp, static_cast<int>(width), static_cast<int>(height), 3,
                           rgb.data());
    return bmp;
}

}  // namespace

// Shapes go on in source order, so later ones cover earlier ones, and the writing goes on top.
// When the writing fails, `rgba` still holds the finished picture without it, which the callers
// here go on to encode.
bool PlaceholderPixels(const PicSetSource::Texture& texture, std::vector<uint8_t>* rgba,
                       std::string* error) {
    *rgba = PlaceholderRgba(texture);
    for (const PicSetSource::Paint& paint : texture.paints) {
        PaintShapeOver(*rgba, texture.width, texture.height, paint);
    }
    return texture.writing.words.empty() ||
           DrawWriting(texture.writing, texture.width, texture.height, rgba, error);
}

// Failure to draw one picture's writing does not stop the build: the picture is encoded without
// its words and the first such message is kept. The caller must pass an empty `error`, since a
// text already in it blocks new ones, and must look at it afterwards, as the map comes back either
// way.
std::map<std::string, std::string> BuildPicSetFiles(const PicSetSource& source,
                                                    std::string*        error) {
    std::map<std::string, std::string> files;
    std::vector<std::string>           names;
    for (const PicSetSource::Texture& texture : source.textures) {
        // Added before the size test, so textures without a placeholder keep their row and the
        // frame indexes stay right.
        names.push_back(texture.name);
        if (texture.width == 0 || texture.height == 0) {
            continue;
        }
        if (Extension(texture.name) == "dds") {
            files[texture.name] = MakePlaceholderDds(texture, TexFormat::Dxt5);
            continue;
        }
        std::vector<uint8_t> rgba;
        std::string          why;
        if (!PlaceholderPixels(texture, &rgba, &why) && error && error->empty()) {
            *error = texture.name + ": " + why;
        }
        // A ".bmp" name is a picture as the screenshot writer leaves it: opaque, three bytes.
        files[texture.name] = Extension(texture.name) == "bmp"
                                  ? EncodeBmp(rgba, texture.width, texture.height)
                                  : EncodePng(rgba, texture.width, texture.height);
    }
    files["pid.dat"] = EncodePidDat(names);
    files["ani.dat"] = EncodeAniDat(source.anims);
    files["ann.dat"] = EncodeAnnDat(source.anims);
    for (const PicSetSource::List& list : source.lists) {
        files[list.path] = EncodeAnList(list.names);
    }
    return files;
}

// Moves just the three record files into the set's folder; pictures and lists carry their own
// paths. Backslashes become slashes, so "ui\a.png" becomes "ui/a.png" and can be used as a host
// path.
std::string PicSetFilePlace(const std::string& name, const std::string& setFolder) {
    const bool  record = name == "pid.dat" || name == "ani.dat" || name == "ann.dat";
    std::string place  = record && !setFolder.empty() ? setFolder + "/" + name : name;
    std::replace(place.begin(), place.end(), '\\', '/');
    return place;
}

std::string MakePlaceholderPng(uint32_t width, uint32_t height, uint32_t argb, uint32_t radius) {
    return EncodePng(PlaceholderRgba(width, height, argb, radius), width, height);
}

// Passes no error string and ignores the result, so writing that cannot be drawn is left out of
// the picture.
std::string MakePlaceholderPng(const PicSetSource::Texture& texture) {
    std::vector<uint8_t> rgba;
    PlaceholderPixels(texture, &rgba, nullptr);
    return EncodePng(rgba, texture.width, texture.height);
}

namespace {

// Whether a pixel centre lies inside the polygon (even-odd rule).
bool InsidePolygon(const float (*points)[2], size_t count, float x, float y) {
    bool inside = false;
    // `j` trails `i` by one and starts at the last point, which closes the polygon without
    // repeating its first point.
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        const float xi = points[i][0], yi = points[i][1], xj = points[j][0], yj = points[j][1];
        // The first half is true only when the edge's ends lie on different sides of the row, so a
        // horizontal edge never reaches the division. Counting an end exactly on the row as not
        // below it lets a shared corner be crossed once, not twice.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

// The distance from a point to the segment a-b.
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

}  // namespace

// Classifies each pixel of a 32 by 32 picture as clear, fill or edge, then colours the classes and
// encodes a BMP. `fill` and `edge` are read as 0xRRGGBB, and a top byte is ignored.
std::string MakeCursorBmp(CursorShape shape, uint32_t fill, uint32_t edge) {
    constexpr int SIZE = 32;
    // 0 clear, 1 fill, 2 edge.
    std::vector<uint8_t> kind(SIZE * SIZE, 0);
    const auto           at = [&](int x, int y) -> uint8_t& { return kind[y * SIZE + x]; };
    if (shape == CursorShape::Arrow) {
        static const float ARROW[][2] = {{0, 0},      {0, 22}, {5.5f, 17}, {9.5f, 26},
                                         {13, 24.5f}, {9, 16}, {16, 16}};
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                at(x, y) = InsidePolygon(ARROW, std::size(ARROW), x + 0.5f, y + 0.5f) ? 1 : 0;
            }
        }
        // The outline: filled pixels with a clear neighbour, or on the picture's edge.
        std::vector<uint8_t> outlined = kind;
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                if (at(x, y) == 0) {
                    continue;
                }
                // The tests for column 0 and row 0 come first and keep the reads to the left and
                // above inside the picture.
                const bool rim = x == 0 || y == 0 || at(x - 1, y) == 0 ||
                                 (x + 1 < SIZE && at(x + 1, y) == 0) || at(x, y - 1) == 0 ||
                                 (y + 1 < SIZE && at(x, y + 1) == 0);
                outlined[y * SIZE + x] = rim ? 2 : 1;
            }
        }
        // `at` refers to the vector variable and not to its old bytes, so after the move it reads
        // the outlined classes.
        kind = std::move(outlined);
    } else {
        // A mallet striking at the top left: a round-ended head across the diagonal and a
        // handle down to the bottom right.
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                // The head is tested before the handle and so covers it where they meet. The
                // handle starts at (10, 10), about 2.8 from the head's axis and within its radius
                // of 5, so no gap shows between them.
                if (SegmentDistance(px, py, 1.5f, 14.5f, 14.5f, 1.5f) < 5.0f) {
                    at(x, y) = 1;
                } else if (SegmentDistance(px, py, 10, 10, 29, 29) < 2.2f) {
                    at(x, y) = 2;
                }
            }
        }
    }
    // Bottom-up rows of blue, green, red; clear pixels white.
    std::vector<uint8_t> rgb(SIZE * SIZE * 3);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const uint8_t  k      = at(x, y);
            const uint32_t colour = k == 1 ? fill : k == 2 ? edge : 0xFFFFFFu;
            uint8_t* const p      = &rgb[(y * SIZE + x) * 3];
            // The library expects red first and rows from the top; it turns both round itself when
            // it writes the file.
            p[0]                  = static_cast<uint8_t>(colour >> 16);
            p[1]                  = static_cast<uint8_t>(colour >> 8);
            p[2]                  = static_cast<uint8_t>(colour);
        }
    }
    std::string bmp;
    const auto  sink = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                    static_cast<size_t>(size));
    };
    stbi_write_bmp_to_func(sink, &bmp, SIZE, SIZE, 3, rgb.data());
    return bmp;
}

namespace {

// A DDS of `levels` levels whose pixels come from `pixelsOf` (width, height) as RGBA bytes.
template <typename Pixels>
std::string EncodeDds(uint32_t width, uint32_t height, TexFormat format, uint32_t reservedWidth,
                      uint32_t reservedHeight, uint32_t levels, const Pixels& pixelsOf) {
    std::string out = "DDS ";
    PutDword(out, 124);
    PutDword(out, 0x1007 | (levels > 1 ? 0x20000u : 0u));  // caps, height, width, format, mips
    PutDword(out, height);
    PutDword(out, width);
    PutDword(out, 0);
    PutDword(out, 0);
    PutDword(out, levels);
    // The two values occupy the first two of the header's eleven reserved numbers; the nine zeros
    // after them complete the block.
    PutDword(out, reservedWidth);
    PutDword(out, reservedHeight);
    for (int i = 0; i < 9; ++i) {
        PutDword(out, 0);
    }
    PutDword(out, 32);
    const bool block =
        format == TexFormat::Dxt1 || format == TexFormat::Dxt3 || format == TexFormat::Dxt5;
    if (block) {
        // Says that the format is given by the four-character code that follows. The bit count and
        // the four masks then have no meaning and stay zero.
        PutDword(out, 0x4);
        out += format == TexFormat::Dxt1 ? "DXT1" : format == TexFormat::Dxt3 ? "DXT3" : "DXT5";
        for (int i = 0; i < 5; ++i) {
            PutDword(out, 0);
        }
    } else {
        // Says that the pixels are uncompressed RGB with alpha, described by the 32 bits a pixel
        // and the masks below.
        PutDword(out, 0x41);
        PutDword(out, 0);
        PutDword(out, 32);
        PutDword(out, 0x00FF0000u);
        PutDword(out, 0x0000FF00u);
        PutDword(out, 0x000000FFu);
        PutDword(out, 0xFF000000u);
    }
    PutDword(out, 0x1000);
    for (int i = 0; i < 4; ++i) {
        PutDword(out, 0);
    }
    for (uint32_t level = 0; level < levels; ++level) {
        // Each level halves the size, but never below 1: 8 by 2 with three levels gives 8 by 2, 4
        // by 1 and 2 by 1.
        const uint32_t             w    = std::max(1u, width >> level);
        const uint32_t             h    = std::max(1u, height >> level);
        const std::vector<uint8_t> rgba = pixelsOf(w, h);
        if (!block) {
            for (size_t i = 0; i < rgba.size(); i += 4) {
                // The masks above put blue in the lowest byte, so the RGBA source is written as
                // blue, green, red, alpha.
                out.push_back(static_cast<char>(rgba[i + 2]));
                out.push_back(static_cast<char>(rgba[i + 1]));
                out.push_back(static_cast<char>(rgba[i + 0]));
                out.push_back(static_cast<char>(rgba[i + 3]));
            }
            continue;
        }
        for (uint32_t by = 0; by < h; by += 4) {
            for (uint32_t bx = 0; bx < w; bx += 4) {
                uint8_t pixels[64];
                for (uint32_t i = 0; i < 16; ++i) {
                    // Blocks are 4 by 4 even where the picture ends earlier, so the last column
                    // and row are repeated: at a width of 6 the second block reads columns 4, 5,
                    // 5, 5. This also serves the levels smaller than a block.
                    const uint32_t x = std::min(bx + i % 4, w - 1);
                    const uint32_t y = std::min(by + i / 4, h - 1);
                    std::memcpy(&pixels[i * 4], &rgba[(static_cast<size_t>(y) * w + x) * 4], 4);
                }
                unsigned char blockBytes[16] = {};
                if (format == TexFormat::Dxt3) {
                    // DXT3 keeps four bits of alpha for each pixel, two pixels a byte with the
                    // first in the low half: alphas 0xFF and 0x80 give 0x8F. These 8 bytes come
                    // before the 8 bytes of colour, which the compressor is asked for without
                    // alpha.
                    for (uint32_t i = 0; i < 16; i += 2) {
                        blockBytes[i / 2] = static_cast<unsigned char>(
                            pixels[i * 4 + 3] >> 4 | (pixels[(i + 1) * 4 + 3] >> 4) << 4);
                    }
                    stb_compress_dxt_block(blockBytes + 8, pixels, 0, STB_DXT_NORMAL);
                    out.append(reinterpret_cast<const char*>(blockBytes), 16);
                } else {
                    // With alpha the compressor fills 16 bytes, without it 8, and the append must
                    // take the same amount or the later blocks would be out of place.
                    const int alpha = format == TexFormat::Dxt5 ? 1 : 0;
                    stb_compress_dxt_block(blockBytes, pixels, alpha, STB_DXT_NORMAL);
                    out.append(reinterpret_cast<const char*>(blockBytes), alpha ? 16 : 8);
                }
            }
        }
    }
    return out;
}

}  // namespace

// Any number of levels works here, because the fill is drawn to whatever size the encoder asks
// for, with square corners.
std::string MakePlaceholderDds(uint32_t width, uint32_t height, uint32_t argb, TexFormat format,
                               uint32_t reservedWidth, uint32_t reservedHeight, uint32_t levels) {
    return EncodeDds(width, height, format, reservedWidth, reservedHeight, levels,
                     [argb](uint32_t w, uint32_t h) { return PlaceholderRgba(w, h, argb, 0); });
}

// Limited to one level, since the callback ignores the size asked for and returns the full
// picture. Shapes and writing are not drawn; the parser refuses both for a ".dds" name.
std::string MakePlaceholderDds(const PicSetSource::Texture& texture, TexFormat format) {
    return EncodeDds(texture.width, texture.height, format, 0, 0, 1,
                     [&texture](uint32_t, uint32_t) { return PlaceholderRgba(texture); });
}
