#include "PicSetCompiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_DXT_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_dxt.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

void PutDword(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    }
}

void PutName(std::string& out, const std::string& name) {
    std::string field(260, '\0');
    std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 259));
    out += field;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

// RGBA bytes of the placeholder picture.
std::vector<uint8_t> PlaceholderRgba(uint32_t width, uint32_t height, uint32_t argb,
                                     uint32_t radius) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    const uint8_t a = argb >> 24, r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    radius = std::min({radius, width / 2, height / 2});
    const float rad = static_cast<float>(radius);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            bool border = x == 0 || y == 0 || x + 1 == width || y + 1 == height;
            bool inside = true;
            // In a corner square the rounded edge decides: outside it is clear, on it the border.
            const float cx = x < radius ? rad : x + radius >= width ? static_cast<float>(width) - rad : -1;
            const float cy = y < radius ? rad : y + radius >= height ? static_cast<float>(height) - rad : -1;
            if (cx >= 0 && cy >= 0) {
                const float dx = static_cast<float>(x) + 0.5f - cx;
                const float dy = static_cast<float>(y) + 0.5f - cy;
                const float d  = std::sqrt(dx * dx + dy * dy);
                inside         = d <= rad;
                border         = d > rad - 1.0f;
            }
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0]       = border ? r / 2 : r;
            p[1]       = border ? g / 2 : g;
            p[2]       = border ? b / 2 : b;
            p[3]       = inside ? a : 0;
        }
    }
    return rgba;
}

}  // namespace

bool ParsePicSetSource(std::string_view text, PicSetSource* source, std::string* error) {
    PicSetSource       result;
    std::istringstream lines{std::string(text)};
    std::string        line;
    int                number = 0;
    const auto         fail   = [&](const std::string& why) {
        if (error) {
            *error = "line " + std::to_string(number) + ": " + why;
        }
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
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
            if (words >> texture.width) {
                if (!(words >> texture.height >> colour)) {
                    return fail("texture size needs width, height and colour");
                }
                texture.argb = static_cast<uint32_t>(std::stoul(colour, nullptr, 16));
                std::string round;
                if (words >> round) {
                    if (round != "round" || !(words >> texture.radius)) {
                        return fail("after the colour only round RADIUS may follow");
                    }
                }
            }
            result.textures.push_back(texture);
        } else if (keyword == "anim") {
            PicSetSource::Anim anim;
            if (!(words >> anim.name)) {
                return fail("anim needs a name");
            }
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

std::string EncodePidDat(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        PutName(out, name);
    }
    return out;
}

std::string EncodeAniDat(const std::vector<PicSetSource::Anim>& anims) {
    std::string out;
    uint32_t    offset = 0;
    for (const PicSetSource::Anim& anim : anims) {
        PutName(out, anim.name);
        PutDword(out, offset);
        PutDword(out, static_cast<uint32_t>(anim.frames.size()));
        offset += static_cast<uint32_t>(anim.frames.size() * 21);
    }
    return out;
}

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

std::map<std::string, std::string> BuildPicSetFiles(const PicSetSource& source) {
    std::map<std::string, std::string> files;
    std::vector<std::string>           names;
    for (const PicSetSource::Texture& texture : source.textures) {
        names.push_back(texture.name);
        if (texture.width == 0 || texture.height == 0) {
            continue;
        }
        files[texture.name] =
            Extension(texture.name) == "dds"
                ? MakePlaceholderDds(texture.width, texture.height, texture.argb, TexFormat::Dxt5)
                : MakePlaceholderPng(texture.width, texture.height, texture.argb, texture.radius);
    }
    files["pid.dat"] = EncodePidDat(names);
    files["ani.dat"] = EncodeAniDat(source.anims);
    files["ann.dat"] = EncodeAnnDat(source.anims);
    for (const PicSetSource::List& list : source.lists) {
        files[list.path] = EncodeAnList(list.names);
    }
    return files;
}

std::string PicSetFilePlace(const std::string& name, const std::string& setFolder) {
    const bool  record = name == "pid.dat" || name == "ani.dat" || name == "ann.dat";
    std::string place  = record && !setFolder.empty() ? setFolder + "/" + name : name;
    std::replace(place.begin(), place.end(), '\\', '/');
    return place;
}

std::string MakePlaceholderPng(uint32_t width, uint32_t height, uint32_t argb, uint32_t radius) {
    const std::vector<uint8_t> rgba = PlaceholderRgba(width, height, argb, radius);
    std::string                png;
    const auto                 sink = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                                   static_cast<size_t>(size));
    };
    stbi_write_png_to_func(sink, &png, static_cast<int>(width), static_cast<int>(height), 4,
                           rgba.data(), static_cast<int>(width * 4));
    return png;
}

std::string MakePlaceholderDds(uint32_t width, uint32_t height, uint32_t argb, TexFormat format,
                               uint32_t reservedWidth, uint32_t reservedHeight, uint32_t levels) {
    std::string out = "DDS ";
    PutDword(out, 124);
    PutDword(out, 0x1007 | (levels > 1 ? 0x20000u : 0u));  // caps, height, width, format, mips
    PutDword(out, height);
    PutDword(out, width);
    PutDword(out, 0);
    PutDword(out, 0);
    PutDword(out, levels);
    PutDword(out, reservedWidth);
    PutDword(out, reservedHeight);
    for (int i = 0; i < 9; ++i) {
        PutDword(out, 0);
    }
    PutDword(out, 32);
    const bool block =
        format == TexFormat::Dxt1 || format == TexFormat::Dxt3 || format == TexFormat::Dxt5;
    if (block) {
        PutDword(out, 0x4);
        out += format == TexFormat::Dxt1 ? "DXT1" : format == TexFormat::Dxt3 ? "DXT3" : "DXT5";
        for (int i = 0; i < 5; ++i) {
            PutDword(out, 0);
        }
    } else {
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
        const uint32_t             w    = std::max(1u, width >> level);
        const uint32_t             h    = std::max(1u, height >> level);
        const std::vector<uint8_t> rgba = PlaceholderRgba(w, h, argb, 0);
        if (!block) {
            for (size_t i = 0; i < rgba.size(); i += 4) {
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
                    const uint32_t x = std::min(bx + i % 4, w - 1);
                    const uint32_t y = std::min(by + i / 4, h - 1);
                    std::memcpy(&pixels[i * 4], &rgba[(static_cast<size_t>(y) * w + x) * 4], 4);
                }
                unsigned char blockBytes[16] = {};
                if (format == TexFormat::Dxt3) {
                    for (uint32_t i = 0; i < 16; i += 2) {
                        blockBytes[i / 2] = static_cast<unsigned char>(
                            pixels[i * 4 + 3] >> 4 | (pixels[(i + 1) * 4 + 3] >> 4) << 4);
                    }
                    stb_compress_dxt_block(blockBytes + 8, pixels, 0, STB_DXT_NORMAL);
                    out.append(reinterpret_cast<const char*>(blockBytes), 16);
                } else {
                    const int alpha = format == TexFormat::Dxt5 ? 1 : 0;
                    stb_compress_dxt_block(blockBytes, pixels, alpha, STB_DXT_NORMAL);
                    out.append(reinterpret_cast<const char*>(blockBytes), alpha ? 16 : 8);
                }
            }
        }
    }
    return out;
}
