#pragma once

// The UI manager: layer windows, layouts, pop menus, message boxes, tooltips and the fade.
// Only the operations the state machine, the router and the frame call exist so far, and they
// change no layer and draw nothing: the layers, the layout reader and the dialogs come with the UI
// framework.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

class CMrvUIMgr;
inline CMrvUIMgr* g_pMrvUIMgr = nullptr;

class CMrvUIMgr {
public:
    CMrvUIMgr() { g_pMrvUIMgr = this; }
    virtual ~CMrvUIMgr() {
        if (g_pMrvUIMgr == this) {
            g_pMrvUIMgr = nullptr;
        }
    }
    CMrvUIMgr(const CMrvUIMgr&)            = delete;
    CMrvUIMgr& operator=(const CMrvUIMgr&) = delete;

    virtual void Initialize() {}
    virtual void Shutdown() {}
    virtual void Update() {}

    // The drawing passes of the frame.
    virtual void RenderBackLayer() {}   // layer 0
    virtual void RenderLayer1() {}      // the play-screen sub-layers
    virtual void RenderMainLayers() {}  // layers 2 to 14
    virtual void RenderFade() {}
    virtual void RenderTopLayer() {}  // layer 15
    virtual void RenderLayer10() {}   // shown only in recorded video

    virtual void LoadBackLayer(const char* /*path*/) {}
    virtual void ClearBackLayer() {}
    virtual void DismissMessageBox() {}
    virtual void HidePopMenu() {}

    virtual void ResetAllLayers() {}
    virtual void HideTooltips() {}
    virtual void LoadDialogLayout(const char* /*path*/, bool /*disableScreen*/) {}  // null clears
    virtual void CreatePopMenu(const char* /*path*/) {}                             // null clears
    virtual void CloseLoudSpeakerLayer() {}
    virtual void OpenMessageBox(int32_t /*kind*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {}
    virtual void SetMessageString(const std::string& /*text*/) {}
    virtual void FadeOut(uint32_t /*ms*/) {}
    virtual void OnDialogDestroyed() {}
    virtual void ClearNameMaps() {}

    // Formats into the box's 512-byte text.
    void SetMessageText(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char    text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        SetMessageString(text);
    }
};
