#pragma once

// The texture manager: textures by name and handle, a handle carrying its generation in its
// upper half. Only what the states need of it exists so far, and it holds no textures yet:
// every handle reads as invalid (sizes 0) and releasing one does nothing.

#include <cstdint>

class CTextureMgr;
inline CTextureMgr* g_pTextureMgr = nullptr;

class CTextureMgr {
public:
    CTextureMgr() { g_pTextureMgr = this; }
    virtual ~CTextureMgr() {
        if (g_pTextureMgr == this) {
            g_pTextureMgr = nullptr;
        }
    }
    CTextureMgr(const CTextureMgr&)            = delete;
    CTextureMgr& operator=(const CTextureMgr&) = delete;

    virtual void     Release(uint32_t /*handle*/) {}
    virtual uint32_t GetImageWidth(uint32_t /*handle*/) const { return 0; }
    virtual uint32_t GetImageHeight(uint32_t /*handle*/) const { return 0; }
    virtual uint32_t GetSurfaceWidth(uint32_t /*handle*/) const { return 0; }
    virtual uint32_t GetSurfaceHeight(uint32_t /*handle*/) const { return 0; }
};
