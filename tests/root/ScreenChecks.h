#pragma once

// The checks of a screen the client drew: the files its log names as missing (the walks'
// MissingFilesIn), a frame of one colour, and the frame against a reviewed reference under a
// tolerance. Frames are BGRA, top row first, as the render device reads them back; alpha never
// counts.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/ImageDecode.h"
#include "platform/RenderDevice.h"

// True when all but a thousandth of the frame's pixels share one colour: a screen left under a
// black fade, or cleared and never drawn on.
bool IsOneColour(const DecodedImage& frame);

struct FrameDifference {
    size_t       differing = 0;  // pixels outside the masks off by more than the tolerance
    DecodedImage picture;        // the capture dimmed, differing pixels red, masks blue
};

// The captured frame against its reference, outside the masked rectangles; a pixel differs
// when a colour channel is off by more than `channelTolerance`. Frames of different sizes
// differ in every pixel.
FrameDifference CompareFrames(const DecodedImage& captured, const DecodedImage& reference,
                              std::span<const DevRect> masks, int channelTolerance);

struct FrameTolerance {
    int    channel;  // the most a colour channel may be off by
    size_t pixels;   // pixels outside the masks that may be off by more
};

// What is wrong with a captured screen, a line each, empty when nothing is: the log's lines of
// missing files (GBK), a frame of one colour, and with a reference, more pixels off it than the
// tolerance allows (the comparison goes to *difference).
std::string ScreenProblems(const DecodedImage& captured, const std::string& missing,
                           const DecodedImage* reference, std::span<const DevRect> masks,
                           FrameTolerance tolerance, FrameDifference* difference);

// A frame as an RGB PNG file, and a PNG file read back; the reason in *error when they fail.
bool WritePng(const std::filesystem::path& path, const DecodedImage& frame, std::string* error);
std::optional<DecodedImage> ReadPng(const std::filesystem::path& path, std::string* error);
