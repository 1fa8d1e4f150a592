// stagec: the stages' own sample files.
//   stagec mask GRID.txt OUT.msk [W H]                  a walk mask from a grid of '#' and '.',
//                                                       stretched to W x H cells when given
//   stagec texture OUT.dds W H STYLE ARGB ARGB [PHASE]  a pattern picture (PNG bytes)
//   stagec frames FOLDER W H STYLE ARGB ARGB NAME...    the frames of an animated texture, in
//                                                       FOLDER, their phases stepping from 0
//                                                       towards 1; "{02..16}" in a NAME counts
// Styles: solid, stripes (horizontal bands), bars (vertical bands), glow (a soft round light
// of the first colour fading to transparent), rings, checker, flare (eight rows of light
// shapes in the second colour on the first: a glow, a ring, a disc, a halo and a star, for
// the lens flare). PHASE 0..1 shifts the pattern, so that numbered frames of one style animate.

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "world/WalkMask.h"

namespace {

bool WriteStageFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "stagec: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

bool ParseColour(const std::string& text, uint32_t* argb) {
    if (text.size() != 8) {
        return false;
    }
    char* end = nullptr;
    *argb     = static_cast<uint32_t>(std::strtoul(text.c_str(), &end, 16));
    return end == text.c_str() + 8;
}

uint32_t Mix(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>(a >> shift & 0xFF);
        const float cb = static_cast<float>(b >> shift & 0xFF);
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// The pattern's weight of the second colour at a point of the unit square.
float Pattern(const std::string& style, float x, float y, float phase) {
    constexpr float TWO_PI = 6.2831853f;
    if (style == "stripes") {
        return 0.5f + 0.5f * std::sin(TWO_PI * (4 * y + phase));
    }
    if (style == "bars") {
        return 0.5f + 0.5f * std::sin(TWO_PI * (4 * x + phase));
    }
    if (style == "rings") {
        const float r = std::hypot(x - 0.5f, y - 0.5f);
        return 0.5f + 0.5f * std::sin(TWO_PI * (3 * r - phase));
    }
    if (style == "checker") {
        const int cx = static_cast<int>(std::floor(4 * x + 4 * phase));
        const int cy = static_cast<int>(std::floor(4 * y));
        return ((cx + cy) & 1) != 0 ? 1.0f : 0.0f;
    }
    if (style == "glow") {
        const float r = std::hypot(x - 0.5f, y - 0.5f) * 2;
        return std::min(1.0f, r * r);
    }
    if (style == "flare") {
        const int   row  = std::min(7, static_cast<int>(y * 8));
        const float ry   = y * 8 - static_cast<float>(row);
        const float r    = std::hypot(x - 0.5f, ry - 0.5f) * 2;
        const auto  soft = [](float d) { return std::clamp(1.0f - d, 0.0f, 1.0f); };
        switch (row) {
            case 1:
                return soft(std::abs(r - 0.8f) * 8);  // a thin ring
            case 2:
                return soft((r - 0.85f) * 6);  // a disc with a soft edge
            case 3:
                return soft(std::abs(r - 0.6f) * 3) * 0.7f;  // a wide halo
            case 4: {
                const float streak = soft(std::min(std::abs(x - 0.5f), std::abs(ry - 0.5f)) * 16);
                return std::max(streak * soft(r), soft(r * 2));  // a star
            }
            default:
                return soft(r) * soft(r);  // a glow
        }
    }
    return 0;  // solid
}

struct TextureStyle {
    int         width = 0, height = 0;
    std::string style;
    uint32_t    a = 0, b = 0;
};

// W H STYLE ARGB ARGB from argv[3..7] of at least `least` arguments; false, said on stderr
// with the mode's usage, when they are short or one is wrong.
bool ParseTextureStyle(int argc, char** argv, int least, const char* usage, TextureStyle* out) {
    if (argc < least) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return false;
    }
    out->width        = std::atoi(argv[3]);
    out->height       = std::atoi(argv[4]);
    out->style        = argv[5];
    const auto& st    = out->style;
    const bool  known = st == "solid" || st == "stripes" || st == "bars" || st == "rings" ||
                       st == "checker" || st == "glow" || st == "flare";
    if (out->width < 1 || out->width > 1024 || out->height < 1 || out->height > 1024 || !known ||
        !ParseColour(argv[6], &out->a) || !ParseColour(argv[7], &out->b)) {
        std::fprintf(stderr,
                     "stagec: a texture needs a size of 1..1024, a known style and two "
                     "ARGB colours of 8 hex digits\n");
        return false;
    }
    return true;
}

bool WriteTexture(const std::filesystem::path& path, const TextureStyle& t, float phase) {
    const int            width = t.width, height = t.height;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float    fx  = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            const float    fy  = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            const uint32_t c   = Mix(t.a, t.b, Pattern(t.style, fx, fy, phase));
            uint8_t* const out = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                                        static_cast<size_t>(x)) *
                                       4];
            out[0]             = static_cast<uint8_t>(c >> 16);
            out[1]             = static_cast<uint8_t>(c >> 8);
            out[2]             = static_cast<uint8_t>(c);
            out[3]             = static_cast<uint8_t>(c >> 24);
        }
    }
    std::string bytes;
    const auto  append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                    static_cast<size_t>(size));
    };
    if (stbi_write_png_to_func(append, &bytes, width, height, 4, rgba.data(), width * 4) == 0) {
        std::fprintf(stderr, "stagec: cannot encode %s\n", path.string().c_str());
        return false;
    }
    return WriteStageFile(path, bytes);
}

int MakeTexture(int argc, char** argv) {
    TextureStyle style;
    if (!ParseTextureStyle(argc, argv, 8, "stagec texture OUT W H STYLE ARGB ARGB [PHASE]",
                           &style)) {
        return 2;
    }
    const float phase = argc > 8 ? std::strtof(argv[8], nullptr) : 0.0f;
    return WriteTexture(argv[2], style, phase) ? 0 : 1;
}

// "a{02..04}b" -> a02b, a03b, a04b, the number as wide as the range's first bound.
std::vector<std::string> ExpandRange(const std::string& name) {
    const size_t open = name.find('{'), dots = name.find("..", open), close = name.find('}', open);
    if (open == std::string::npos || dots == std::string::npos || close == std::string::npos ||
        dots > close) {
        return {name};
    }
    const std::string        low   = name.substr(open + 1, dots - open - 1);
    const int                first = std::atoi(low.c_str());
    const int                last  = std::atoi(name.substr(dots + 2, close - dots - 2).c_str());
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) {
        std::string number = std::to_string(n);
        number.insert(0, number.size() < low.size() ? low.size() - number.size() : 0, '0');
        names.push_back(name.substr(0, open) + number + name.substr(close + 1));
    }
    return names;
}

int MakeFrames(int argc, char** argv) {
    TextureStyle style;
    if (!ParseTextureStyle(argc, argv, 9, "stagec frames FOLDER W H STYLE ARGB ARGB NAME...",
                           &style)) {
        return 2;
    }
    std::vector<std::string> names;
    for (int i = 8; i < argc; ++i) {
        for (const std::string& name : ExpandRange(argv[i])) {
            names.push_back(name);
        }
    }
    const std::filesystem::path folder = argv[2];
    for (size_t i = 0; i < names.size(); ++i) {
        const float phase = static_cast<float>(i) / static_cast<float>(names.size());
        if (!WriteTexture(folder / names[i], style, phase)) {
            return 1;
        }
    }
    return 0;
}

// The grid's rows stretched to width x height cells, each cell taking the nearest grid cell.
std::string StretchGrid(const std::string& grid, int width, int height) {
    std::vector<std::string> rows;
    std::istringstream       in(grid);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] != ';') {
            rows.push_back(line);
        }
    }
    if (rows.empty()) {
        return grid;  // the encoder names the fault
    }
    std::string out;
    out.reserve(size_t(width + 1) * size_t(height));
    for (int r = 0; r < height; ++r) {
        const std::string& row = rows[size_t(r) * rows.size() / size_t(height)];
        for (int c = 0; c < width; ++c) {
            out += row.empty() ? '.' : row[size_t(c) * row.size() / size_t(width)];
        }
        out += '\n';
    }
    return out;
}

int MakeMask(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: stagec mask GRID.txt OUT.msk [WIDTH HEIGHT]\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "stagec: cannot read %s\n", argv[2]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string grid = text.str();
    if (argc == 6) {
        const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);
        if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
            std::fprintf(stderr, "stagec: a mask of %s x %s cells: 1..4096 each\n", argv[4],
                         argv[5]);
            return 2;
        }
        grid = StretchGrid(grid, width, height);
    }
    std::string       error;
    const std::string mask = EncodeWalkMask(grid, &error);
    if (mask.empty()) {
        std::fprintf(stderr, "stagec: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return WriteStageFile(argv[3], mask) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "mask") {
        return MakeMask(argc, argv);
    }
    if (mode == "texture") {
        return MakeTexture(argc, argv);
    }
    if (mode == "frames") {
        return MakeFrames(argc, argv);
    }
    std::fprintf(stderr,
                 "usage: stagec mask GRID.txt OUT.msk\n"
                 "       stagec texture OUT W H STYLE ARGB ARGB [PHASE]\n"
                 "       stagec frames FOLDER W H STYLE ARGB ARGB NAME...\n");
    return 2;
}
