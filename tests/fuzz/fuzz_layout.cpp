// The layout reader: arbitrary bytes read as a screen layout, built into the dialog layer of a
// UI manager, stepped, and cleared again. The sample layouts seed the corpus.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "2DControl/XMLInterfacePharse.h"
#include "MrvUIMgr.h"

namespace fuzz_layout {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CMrvUIMgr* const ui = [] {
        auto* made = new CMrvUIMgr;  // lives for the process, as the client's does
        made->Initialize();
        return made;
    }();
    static Ctl2D::CXMLInterfacePharse reader;
    Ctl2D::CCtlStatic* const          layer = ui->GetLayerRoot(UI_LAYER_DIALOG);
    reader.LoadScreenFromMemory(layer, std::string_view(reinterpret_cast<const char*>(data), size),
                                "fuzz.xml");
    layer->Update();
    layer->Update();
    layer->DeleteChildren();
    return 0;
}

}  // namespace fuzz_layout
