#include "system/VertexFormat.h"

#include "platform/RenderDevice.h"

// Constant-initialised, so that every unit sees the three rows whatever the order in which
// units start up.
constinit CVertexFormatTable VertexFormatTable = {
    {{16, DevFvf::Xyz | DevFvf::Diffuse},
     {24, DevFvf::Xyz | DevFvf::Diffuse | DevFvf::Tex1},
     {28, DevFvf::XyzRhw | DevFvf::Diffuse | DevFvf::Tex1}},
    3};
constinit int32_t VtxFmtPosColor       = 0;
constinit int32_t VtxFmtPosColorTex    = 1;
constinit int32_t VtxFmtScreenColorTex = 2;

int32_t CVertexFormatTable::Append(uint32_t stride, uint32_t fvf) {
    if (count >= MAX_ROWS) {
        return -1;
    }
    rows[count] = {stride, fvf};
    return static_cast<int32_t>(count++);
}
