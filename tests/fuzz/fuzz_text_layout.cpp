// Text layout and glyph building on arbitrary GBK bytes, flags and widths, on the recording
// device with the default font. The device and font live for the whole run (fontconfig is slow
// to start), so every input starts from an empty call record: nothing may pile up across inputs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/RenderDeviceRecording.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"

namespace fuzz_text_layout {

namespace {

struct Rig {
    Rig() {
        auto device = std::make_unique<CRecordingDevice>();
        recorder    = device.get();
        sys.InitializeWithDevice(std::move(device));
        fonts.CreateDefaultFont();
        sys.GetDevice()->BeginScene();
    }
    CRenderSysD3D     sys;
    CFontMgr          fonts;
    CRecordingDevice* recorder = nullptr;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig rig;
    rig.recorder->ClearCalls();
    CFontD3DWin* const font = rig.fonts.GetFontByHandle(0);
    if (!font || size < 4) {
        return 0;
    }
    const uint32_t    flags = data[0] | (data[1] & 0x04) << 8;
    const int32_t     width = data[2] == 0xFF ? -1 : data[2] * 4;
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    TextSize          measured;
    font->Layout(text.data(), static_cast<uint32_t>(text.size()), flags, &measured, width);
    DevRect rect{0, 0, width, 300};
    font->DrawText(text.c_str(), data[3] == 0xFF ? -1 : data[3], width < 0 ? nullptr : &rect, flags,
                   0xFFFFFFFF, data[3] % 3, 0xFF000000, data[3] % 4);
    return 0;
}

}  // namespace fuzz_text_layout
