#pragma once

// A picture a test drew on the software rasterizer, held against its stored, reviewed reference
// (a PNG kept with the test) under a per-channel tolerance and a share of pixels allowed past it.
// A run with MARIVO_UPDATE_REFERENCE=1 writes what it drew as the new reference instead: after a
// deliberate change of the drawing, review the new picture by eye before keeping it. A picture
// that differs is written to the temporary folder for review.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/ImageDecode.h"
#include "system/RenderSysD3D.h"

constexpr int    REFERENCE_TOLERANCE = 24;    // per channel
constexpr double REFERENCE_MAX_OFF   = 0.01;  // share of pixels past the tolerance

// True when this run writes new references from the back buffer; the test then skips its
// comparison.
inline bool WritesNewReference(CRenderSysD3D& render, const std::filesystem::path& reference) {
    const char* const update = std::getenv("MARIVO_UPDATE_REFERENCE");
    if (update == nullptr || std::string(update) != "1") {
        return false;
    }
    EXPECT_TRUE(render.WriteScreenToFile(reference.string())) << reference;
    return true;
}

// The back buffer against the reference.
inline ::testing::AssertionResult MatchesReference(CRenderSysD3D&               render,
                                                   const std::filesystem::path& reference,
                                                   int    tolerance = REFERENCE_TOLERANCE,
                                                   double maxOff    = REFERENCE_MAX_OFF) {
    std::vector<uint8_t> drawn;
    uint32_t             width = 0, height = 0;
    if (render.GetDevice()->ReadPixels(SURFACE_BACKBUFFER, &drawn, &width, &height) !=
        DevResult::Ok) {
        return ::testing::AssertionFailure() << "the back buffer does not read back";
    }
    const std::string          bytes = ReadWholeFile(reference);
    DecodedImage               expected;
    std::string                error;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (!DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &expected,
                     &error)) {
        result = ::testing::AssertionFailure() << reference << " does not decode: " << error;
    } else if (expected.width != width || expected.height != height) {
        result = ::testing::AssertionFailure()
                 << reference << " is " << expected.width << "x" << expected.height
                 << ", the picture " << width << "x" << height;
    } else {
        const size_t off   = CountPixelsOff(drawn, expected.bgra, tolerance);
        const size_t total = static_cast<size_t>(width) * height;
        if (static_cast<double>(off) > maxOff * static_cast<double>(total)) {
            result = ::testing::AssertionFailure()
                     << off << " of " << total << " pixels differ from " << reference
                     << " by more than " << tolerance;
        }
    }
    if (!result) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / (reference.stem().string() + "-actual.png");
        render.WriteScreenToFile(candidate.string());
        result << "; the picture drawn now is " << candidate;
    }
    return result;
}
