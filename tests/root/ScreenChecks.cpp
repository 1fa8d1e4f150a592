/*
 * Judges a captured screen and moves frames to and from PNG files. ScreenProblems gathers the
 * findings as text: it runs the one-colour test on the capture alone, then compares it pixel by
 * pixel with a reference if there is one, and hands back the comparison with its marked-up
 * picture. The frame checks keep no state between calls. Pixels stay in BGRA order throughout and
 * are turned to RGB only on the way into the PNG encoder.
 */
#include "ScreenChecks.h"

#include <algorithm>
#include <fstream>
#include <vector>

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

// Both checks run on every captured screen of every screenshot walk, under the sanitizers too:
// they walk raw rows rather than calling a helper a pixel.
bool IsOneColour(const DecodedImage& frame) {
    const size_t         pixels = frame.bgra.size() / 4;
    const uint8_t* const bgra   = frame.bgra.data();
    const auto           colour = [bgra](size_t pixel) {
        const uint8_t* const p = bgra + pixel * 4;
        return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    };
    // A colour that most pixels share is the one the majority vote ends on.
    uint32_t candidate = 0;
    size_t   votes     = 0;
    for (size_t p = 0; p < pixels; ++p) {
        // For colours B B A A A the votes run 1, 2, 1, 0, and the fifth pixel makes A the
        // candidate. Votes cannot drop below zero, because a zero count takes the current colour
        // first and then counts up.
        const uint32_t c = colour(p);
        if (votes == 0) {
            candidate = c;
        }
        votes = c == candidate ? votes + 1 : votes - 1;
    }
    // Without a majority the vote ends on an arbitrary colour, so a second pass has to count the
    // pixels that really differ from it.
    size_t others = 0;
    for (size_t p = 0; p < pixels; ++p) {
        others += colour(p) != candidate ? 1 : 0;
    }
    // The division rounds down: a 1920x1080 frame may have 2073 odd pixels, while one under 1000
    // pixels may have none. An empty frame counts as one colour.
    return others <= pixels / 1000;
}

FrameDifference CompareFrames(const DecodedImage& captured, const DecodedImage& reference,
                              std::span<const DevRect> masks, int channelTolerance) {
    FrameDifference result;
    result.picture = captured;
    // The row pointers below index both buffers by the captured size, so any mismatch has to
    // return here. The picture is then the capture, undimmed.
    if (captured.width != reference.width || captured.height != reference.height ||
        captured.bgra.size() != reference.bgra.size() ||
        captured.bgra.size() != static_cast<size_t>(captured.width) * captured.height * 4) {
        result.differing = static_cast<size_t>(captured.width) * captured.height;
        return result;
    }
    const int32_t        width = static_cast<int32_t>(captured.width);
    std::vector<uint8_t> masked(captured.width);  // the masks' cover of one row
    for (uint32_t y = 0; y < captured.height; ++y) {
        std::fill(masked.begin(), masked.end(), uint8_t{0});
        for (const DevRect& r : masks) {
            if (static_cast<int32_t>(y) >= r.top && static_cast<int32_t>(y) < r.bottom) {
                // Clamping keeps a mask that hangs over the edge inside the row: with width 800,
                // 790 to 900 becomes 790 to 800. Bounding right by left turns an inverted
                // rectangle into an empty range.
                const int32_t left  = std::clamp(r.left, 0, width);
                const int32_t right = std::clamp(r.right, left, width);
                std::fill(masked.begin() + left, masked.begin() + right, uint8_t{1});
            }
        }
        const size_t         row   = static_cast<size_t>(y) * captured.width * 4;
        const uint8_t* const drawn = captured.bgra.data() + row;
        const uint8_t* const want  = reference.bgra.data() + row;
        uint8_t* const       shown = result.picture.bgra.data() + row;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* const out = shown + x * 4;
            if (masked[x] != 0) {
                // Red and green both take a quarter of the captured green, so the shapes under a
                // mask still show: a green of 200 gives blue 255, green 50, red 50.
                out[0] = 0xFF;
                out[1] = out[2] = out[1] / 4;
            } else if (PixelOff(drawn + x * 4, want + x * 4, channelTolerance)) {
                ++result.differing;
                out[0] = out[1] = 0;
                out[2]          = 0xFF;
            } else {
                out[0] /= 4;
                out[1] /= 4;
                out[2] /= 4;
            }
            out[3] = 0xFF;
        }
    }
    return result;
}

std::string ScreenProblems(const DecodedImage& captured, const std::string& missing,
                           const DecodedImage* reference, std::span<const DevRect> masks,
                           FrameTolerance tolerance, FrameDifference* difference) {
    // The pieces are joined with no separator, so the missing text has to end in a newline to keep
    // one problem to a line.
    std::string problems = GbkToUtf8(missing);
    if (IsOneColour(captured)) {
        problems += "the frame is one colour\n";
    }
    // Without a reference *difference is left untouched; with one, the pointer must be valid.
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
    // The encoder reads height rows of width * 3 bytes from rgb, so the frame must hold width *
    // height pixels.
    if (stbi_write_png_to_func(sink, &png, width, static_cast<int>(frame.height), 3, rgb.data(),
                               width * 3) == 0) {
        *error = "the PNG encoder failed";
        return false;
    }
    std::error_code ec;
    // The result in ec is not looked at: if the directory is missing, the stream fails to open and
    // the flush check reports it.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // Writes are buffered, so a failure may surface only when they are flushed.
    if (!out.flush()) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::optional<DecodedImage> ReadPng(const std::filesystem::path& path, std::string* error) {
    const std::string bytes = ReadWholeFile(path);
    // A file with no bytes gets the same error as one that yields nothing to read.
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
