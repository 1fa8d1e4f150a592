#pragma once

// Fonts are made once per face, size, weight and style and shared through handles: slot index
// in the low 16 bits, the slot's generation above. Handle 0 means the default font ("SimSun",
// 12 pixels). Safe from the loading threads, which make fonts while they build screens.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "system/FontD3DWin.h"

class IFontFactory {
public:
    virtual ~IFontFactory()                        = default;
    virtual std::unique_ptr<CFontD3DWin> NewFont() = 0;
};

class CFontFactoryD3DWin : public IFontFactory {
public:
    std::unique_ptr<CFontD3DWin> NewFont() override { return std::make_unique<CFontD3DWin>(); }
};

class CFontMgr {
public:
    CFontMgr();
    ~CFontMgr();
    CFontMgr(const CFontMgr&)            = delete;
    CFontMgr& operator=(const CFontMgr&) = delete;

    void     SetFactory(std::unique_ptr<IFontFactory> factory);
    uint32_t GetFont(const std::string& face, int32_t width, int32_t height, int32_t weight,
                     int32_t italic);
    void     CreateDefaultFont();
    void     ReleaseFonts();
    void     Shutdown();

    // The font of a handle (0: the default font); null for a stale or unknown handle.
    CFontD3DWin* GetFontByHandle(uint32_t handle) const;
    uint32_t     GetDefaultFont() const { return m_defaultFont; }
    // The font's DrawText in screen placement; 0 for a stale handle.
    int32_t DrawText(uint32_t handle, const char* text, int32_t count, DevRect* rect,
                     uint32_t flags, uint32_t colour, uint32_t outlineColour, int32_t outline);

    static std::string MakeKey(const std::string& face, int32_t width, int32_t height,
                               int32_t weight, int32_t italic);

private:
    mutable std::mutex                        m_lock;
    std::vector<std::unique_ptr<CFontD3DWin>> m_fonts;
    std::vector<uint32_t>                     m_generations;  // 0: free
    std::vector<uint32_t>                     m_free;
    std::map<std::string, uint32_t>           m_keys;
    std::unique_ptr<IFontFactory>             m_factory;
    uint32_t                                  m_defaultFont = 0;
};

extern CFontMgr* g_pFontMgr;
