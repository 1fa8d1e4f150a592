#pragma once

// The UI manager: layer windows, layouts, pop menus, message boxes, tooltips and the fade.
// Only the operations the state machine and the router call exist so far, and they change no
// layer: the layers, the layout reader and the dialogs come with the UI framework.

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
