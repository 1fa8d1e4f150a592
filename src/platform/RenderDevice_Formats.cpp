// Sizes and counts the device derives from Direct3D's formats: flexible vertex formats, primitive
// vertex counts, texture formats and their pitches, and colours from packed ARGB.

#include <algorithm>

#include "platform/RenderDevice.h"

// These are free functions that keep no state. Larger sizes build on smaller facts: a vertex's
// size uses the blend weight count, and a texture level's size uses its pitch, which uses the
// block or pixel size. An input they do not know mostly yields 0 instead of an error. In this
// function the position code steps by two for each weight, so code 6 gives (6 - 4) / 2 = 1.
uint32_t FvfBetaCount(uint32_t fvf) {
    const uint32_t position = fvf & DevFvf::PositionMask;
    return position >= DevFvf::XyzB1 && position <= DevFvf::XyzB5 ? (position - 4) / 2 : 0;
}

uint32_t FvfVertexSize(uint32_t fvf) {
    uint32_t       size     = 0;
    const uint32_t position = fvf & DevFvf::PositionMask;
    if (position == DevFvf::Xyz) {
        size += 12;
    } else if (position == DevFvf::XyzRhw) {
        size += 16;
    } else if (FvfBetaCount(fvf) != 0) {
        size += 12 + 4 * FvfBetaCount(fvf);
    }
    if (fvf & DevFvf::Normal) {
        size += 12;
    }
    if (fvf & DevFvf::Diffuse) {
        size += 4;
    }
    if (fvf & DevFvf::Specular) {
        size += 4;
    }
    // Each texture coordinate set counts as two floats. Position, diffuse and one set make 12 + 4
    // + 8 = 24 bytes.
    size += ((fvf & DevFvf::TexMask) >> 8) * 8;
    return size;
}

uint32_t PrimitiveVertexCount(PrimitiveType type, uint32_t primitiveCount) {
    // Without this a strip or fan of no primitives would still count two vertices; with 0,
    // PrepareDraw drops the draw.
    if (primitiveCount == 0) {
        return 0;
    }
    switch (type) {
        case PrimitiveType::PointList:
            return primitiveCount;
        case PrimitiveType::LineList:
            return primitiveCount * 2;
        case PrimitiveType::LineStrip:
            return primitiveCount + 1;
        case PrimitiveType::TriangleList:
            return primitiveCount * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan:
            return primitiveCount + 2;
    }
    return 0;
}

bool TexFormatIsCompressed(TexFormat format) {
    return format == TexFormat::Dxt1 || format == TexFormat::Dxt3 || format == TexFormat::Dxt5;
}

uint32_t TexFormatBytesPerPixel(TexFormat format) {
    switch (format) {
        case TexFormat::A8R8G8B8:
        case TexFormat::X8R8G8B8:
            return 4;
        case TexFormat::R5G6B5:
        case TexFormat::A1R5G5B5:
        case TexFormat::A4R4G4B4:
            return 2;
        case TexFormat::A8:
        case TexFormat::L8:
            return 1;
        default:
            return 0;
    }
}

uint32_t TexLevelPitch(TexFormat format, uint32_t width) {
    if (TexFormatIsCompressed(format)) {
        // Compressed pitch is per row of 4x4 blocks, rounded up: width 5 in Dxt1 is 2 blocks, 16
        // bytes.
        return std::max(1u, (width + 3) / 4) * (format == TexFormat::Dxt1 ? 8 : 16);
    }
    return width * TexFormatBytesPerPixel(format);
}

uint32_t TexLevelSize(TexFormat format, uint32_t width, uint32_t height) {
    // Rows are block rows when compressed, so a 1x1 level still takes one whole block.
    const uint32_t rows = TexFormatIsCompressed(format) ? std::max(1u, (height + 3) / 4) : height;
    return TexLevelPitch(format, width) * rows;
}

ColorValue ColorFromArgb(uint32_t argb) {
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
            static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}
