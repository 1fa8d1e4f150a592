#pragma once

// Builds UI picture sets from a small text source: the record files "pid.dat", "ani.dat" and
// "ann.dat", ".an" texture lists, and placeholder pictures (PNG, or DDS for the block
// formats). The sample data and the tests both use it.
//
// Source, one statement a line ('#' starts a comment):
//   texture NAME [WIDTH HEIGHT ARGB [round R] [gradient ARGB] [stripes ARGB W] [flat]
//                [right ARGB] [WRITING]]
//                                      a texture of the set; with a size, a placeholder of that
//                                      size and colour is made under NAME (.png or .dds), with
//                                      corners rounded to R pixels when asked; a PNG may fade
//                                      from ARGB at the top to the gradient's colour at the
//                                      bottom, carry diagonal stripes W pixels wide of a colour
//                                      laid over the fill by its alpha (backdrops), and have
//                                      words drawn on it (WRITING, last on the line); `flat`
//                                      leaves out the darker border (a skin that wraps round
//                                      a figure's shapes) and `right` paints the right half in
//                                      a second colour (a face's eyes beside its skin):
//     text ARGB PIXELS [bold] "WORDS"  the words centred on the picture
//     glyphs ARGB PIXELS [bold] "CHARS"  one character centred in each of as many equal cells
//                                      across the picture as there are characters: a digit
//                                      strip whose frames cut those cells
//   WORDS are UTF-8 that GBK can hold, drawn in the CJK font the client uses for "SimHei";
//   PIXELS is the font's character height.
//   paint LEFT TOP RIGHT BOTTOM ARGB [round R | arrow up|down|left|right | sector K N]
//                                      a shape over the last .png placeholder, in that box: a
//                                      rectangle (rounded), an arrow pointing that way or the
//                                      K-th of N equal slices of the ellipse in the box (slice
//                                      0 centred at the top, then clockwise), with
//                                      the placeholder's darker rim; it replaces the pixels it
//                                      covers, so a clear colour cuts a hole (words go on top)
//   anim NAME                          an animation (stored in lower case)
//   frame TEXTURE [LEFT TOP RIGHT BOTTOM]  a frame of the last animation; TEXTURE is a name
//                                      given by `texture` or an index; no rectangle = the
//                                      whole texture
//   list PATH NAME...                  a ".an" list of texture names

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RenderDevice.h"

enum class PaintShape { Box, ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Sector };

struct PicSetSource {
    struct Paint {
        int32_t    left = 0, top = 0, right = 0, bottom = 0;
        uint32_t   argb   = 0;
        uint32_t   radius = 0;  // of a box
        uint32_t   sector = 0, sectors = 0;  // of a slice
        PaintShape shape  = PaintShape::Box;
    };
    enum class Spread { Centred, Cells };
    struct Writing {
        std::string words;  // UTF-8; empty: nothing drawn
        Spread      spread = Spread::Centred;
        uint32_t    argb   = 0xFFFFFFFFu;
        uint32_t    pixels = 0;  // character height
        bool        bold   = false;
    };
    struct Texture {
        std::string        name;
        uint32_t           width = 0, height = 0;  // 0: no placeholder
        uint32_t           argb   = 0xFFFFFFFFu;
        uint32_t           radius = 0;  // rounded corners of a PNG placeholder
        bool               gradient   = false;
        uint32_t           argbBottom = 0;  // the gradient's colour at the bottom row
        uint32_t           stripeArgb = 0, stripeWidth = 0;  // no stripes when the width is 0
        bool               flat       = false;  // no border: a skin that wraps round a shape
        bool               split      = false;  // the right half in `rightArgb`
        uint32_t           rightArgb  = 0;
        std::vector<Paint> paints{};   // drawn over the placeholder in order
        Writing            writing{};  // drawn last
    };
    struct Frame {
        uint32_t texture = 0;
        int32_t  left = 0, top = 0, right = 0, bottom = 0;
        uint8_t  flag = 0;
    };
    struct Anim {
        std::string        name;
        std::vector<Frame> frames;
    };
    struct List {
        std::string              path;
        std::vector<std::string> names;
    };
    std::vector<Texture> textures;
    std::vector<Anim>    anims;
    std::vector<List>    lists;
};

bool ParsePicSetSource(std::string_view text, PicSetSource* source, std::string* error);

// File name -> bytes: the three record files (named without a folder), every list and every
// placeholder picture (named as the set names them). Words that cannot be drawn (no font
// installed) leave their picture plain and say why in `error` when it is given.
std::map<std::string, std::string> BuildPicSetFiles(const PicSetSource& source,
                                                    std::string*        error = nullptr);

// The RGBA bytes of a texture's PNG placeholder, rows top down, with its writing drawn.
bool PlaceholderPixels(const PicSetSource::Texture& texture, std::vector<uint8_t>* rgba,
                       std::string* error);

// Where a built file goes below the folder of the pack the client reads the set through, with
// '/' separators: the record files in the set's own folder (empty when the set is the pack's
// root), pictures and lists where their names point, as the client resolves them against the
// pack and not against the set.
std::string PicSetFilePlace(const std::string& name, const std::string& setFolder);

std::string EncodePidDat(const std::vector<std::string>& names);
// Frames of the animations follow one another in ann.dat in the order given.
std::string EncodeAniDat(const std::vector<PicSetSource::Anim>& anims);
std::string EncodeAnnDat(const std::vector<PicSetSource::Anim>& anims);
std::string EncodeAnList(const std::vector<std::string>& names);  // CR LF lines

// The game's cursor pictures: 32x32 BMP files (24 bits) whose white pixels are transparent, the
// hot spot at the top left. The arrow is filled with `fill` and outlined with `edge`; the
// hammer's head is `fill`, its handle `edge`.
enum class CursorShape { Arrow, Hammer };
std::string MakeCursorBmp(CursorShape shape, uint32_t fill, uint32_t edge);

// A solid picture with a one-pixel border of half the colour's brightness, its corners rounded
// to `radius` pixels (clear outside).
std::string MakePlaceholderPng(uint32_t width, uint32_t height, uint32_t argb, uint32_t radius = 0);
// A texture's PNG placeholder with its gradient, stripes and paints, when it asks for them.
std::string MakePlaceholderPng(const PicSetSource::Texture& texture);
// The same as a DDS of the block format (Dxt1, Dxt3 or Dxt5) or A8R8G8B8; the two reserved
// words carry a picture size when it is smaller than the stored one.
std::string MakePlaceholderDds(uint32_t width, uint32_t height, uint32_t argb, TexFormat format,
                               uint32_t reservedWidth = 0, uint32_t reservedHeight = 0,
                               uint32_t levels = 1);
// A texture's DDS placeholder with its gradient, stripes, split and border as it asks.
std::string MakePlaceholderDds(const PicSetSource::Texture& texture, TexFormat format);
