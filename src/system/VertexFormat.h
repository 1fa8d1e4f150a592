#pragma once

// The vertex formats of immediate-mode drawing. Each row gets one shared dynamic vertex ring
// in the hardware buffer manager; the three globals hold the row index of each format.

#include <cstdint>

struct VertexFormatRow {
    uint32_t stride;  // bytes per vertex
    uint32_t fvf;     // flexible vertex format bits (DevFvf)
};

struct CVertexFormatTable {
    static constexpr uint32_t MAX_ROWS = 32;

    VertexFormatRow rows[MAX_ROWS];
    uint32_t        count;

    // Appends a row and returns its index; -1 when the table is full.
    int32_t Append(uint32_t stride, uint32_t fvf);
};

extern CVertexFormatTable VertexFormatTable;
extern int32_t            VtxFmtPosColor;        // 0: x, y, z, colour
extern int32_t            VtxFmtPosColorTex;     // 1: x, y, z, colour, u, v
extern int32_t            VtxFmtScreenColorTex;  // 2: x, y, z, rhw, colour, u, v

struct VtxPosColor {
    float    x, y, z;
    uint32_t color;  // ARGB
};

struct VtxPosColorTex {
    float    x, y, z;
    uint32_t color;
    float    u, v;
};

struct VtxScreenColorTex {
    float    x, y, z, rhw;
    uint32_t color;
    float    u, v;
};

static_assert(sizeof(VtxPosColor) == 16);
static_assert(sizeof(VtxPosColorTex) == 24);
static_assert(sizeof(VtxScreenColorTex) == 28);
