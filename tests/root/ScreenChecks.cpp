#include "ScreenChecks.h"

#include <algorithm>
#include <fstream>

#include "TestSupport.h"
#include "platform/Gbk.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

bool IsOneColour(const DecodedImage& frame) {
    const size_t pixels = frame.bgra.size() / 4;
    const auto   colour = [&](size_t pixel) {
        return static_cast<uint32_t>(frame.bgra[pixel * 4] | frame.bgra[pixel * 4 + 1] << 8 |
                                     frame.bgra[pixel * 4 + 2] << 16);
    };
    // A colour that most pixels share is the one the majority vote ends on.
    uint32_t candidate = 0;
    size_t   votes     = 0;
    for (size_t p = 0; p < pixels; ++p) {
        if (votes == 0) {
            candidate = colour(p);
        }
        votes = colour(p) == candidate ? votes + 1 : votes - 1;
    }
    size_t others = 0;
    for (size_t p = 0; p < pixels; ++p) {
        others += colour(p) != candidate ? 1 : 0;
    }
    return others <= pixels / 1000;
}

FrameDifference CompareFrames(const DecodedImage& captured, const DecodedImage& reference,
                              std::span<const DevRect> masks, int channelTolerance) {
    FrameDifference result;
    result.picture = captured;
    if (captured.width != reference.width || captured.height != reference.height ||
        captured.bgra.size() != reference.bgra.size()) {
        result.differing = static_cast<size_t>(captured.width) * captured.height;
        return result;
    }
    for (uint32_t y = 0; y < captured.height; ++y) {
        for (uint32_t x = 0; x < captured.width; ++x) {
            const size_t i      = (static_cast<size_t>(y) * captured.width + x) * 4;
            uint8_t*     shown  = &result.picture.bgra[i];
            const bool   masked = std::any_of(masks.begin(), masks.end(), [&](const DevRect& r) {
                return static_cast<int32_t>(x) >= r.left && static_cast<int32_t>(x) < r.right &&
                       static_cast<int32_t>(y) >= r.top && static_cast<int32_t>(y) < r.bottom;
            });
            if (masked) {
                shown[0] = 0xFF;
                shown[1] = shown[2] = shown[1] / 4;
            } else if (PixelOff(&captured.bgra[i], &reference.bgra[i], channelTolerance)) {
                ++result.differing;
                shown[0] = shown[1] = 0;
                shown[2]            = 0xFF;
            } else {
                shown[0] /= 4;
                shown[1] /= 4;
                shown[2] /= 4;
            }
            shown[3] = 0xFF;
        }
    }
    return result;
}

std::string ScreenProblems(const DecodedImage& captured, const std::string& missing,
                           const DecodedImage* reference, std::span<const DevRect> masks,
                           FrameTolerance tolerance, FrameDifference* difference) {
    std::string problems = GbkToUtf8(missing);
    if (IsOneColour(captured)) {
        problems += "the frame is one colour\n";
    }
    if (reference == nullptr) {
        return problems;
    }
    *difference = CompareFrames(captured, *reference, masks, tolerance.channel);
    if (difference->differing > tolerance.pixels) {
        problems += std::to_string(difference->differing) +
                    " pixels are off the reference by more than " +
                    std::to_string(tolerance.channel) + " in a channel (" +
                    std::to_string(tolerance.pixels) + " may be)\n";
    }
    return problems;
}

bool WritePng(const std::filesystem::path& path, const DecodedImage& frame, std::string* error) {
    std::vector<uint8_t> rgb(frame.bgra.size() / 4 * 3);
    for (size_t i = 0, o = 0; i + 3 < frame.bgra.size(); i += 4, o += 3) {
        rgb[o]     = frame.bgra[i + 2];
        rgb[o + 1] = frame.bgra[i + 1];
        rgb[o + 2] = frame.bgra[i];
    }
    std::string png;
    const auto  sink = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                    static_cast<size_t>(size));
    };
    const int width = static_cast<int>(frame.width);
    if (stbi_write_png_to_func(sink, &png, width, static_cast<int>(frame.height), 3, rgb.data(),
                               width * 3) == 0) {
        *error = "the PNG encoder failed";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!out.flush()) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::optional<DecodedImage> ReadPng(const std::filesystem::path& path, std::string* error) {
    const std::string bytes = ReadWholeFile(path);
    if (bytes.empty()) {
        *error = "cannot read " + path.string();
        return std::nullopt;
    }
    DecodedImage image;
    if (!DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image, error)) {
        return std::nullopt;
    }
    return image;
}
