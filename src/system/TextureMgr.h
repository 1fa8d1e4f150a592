#pragma once

// Every picture the client draws is a device texture owned by the texture manager and known
// elsewhere by a 32-bit handle: slot index below, the slot's generation above. A released
// texture's slot gets a new generation when it is used again, so stale handles held by controls
// are harmless: every operation checks the handle first. Textures load from the calling
// thread's current pack and are shared by name with reference counts.
//
// Threads: safe from the main thread, the loading threads and the picture preloader. Device
// textures are created here on any thread; the device uploads them on the main thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/RenderDevice.h"
#include "system/RenderSysD3D.h"

// A picture frame: texture handle and source rectangle (flag 1) or the whole texture (flag 0).
struct TexFrame {
    uint32_t texture = 0;
    int32_t  left = 0, top = 0, right = 0, bottom = 0;
    uint8_t  flag = 0;
};

enum TextureKind : uint32_t {
    TEXKIND_PLAIN        = 0,
    TEXKIND_RENDERTARGET = 1,
    TEXKIND_DYNAMIC      = 2,
};

class ITexture {
public:
    virtual ~ITexture() = default;

    virtual uint32_t  GetWidth() const { return m_imageWidth; }
    virtual uint32_t  GetHeight() const { return m_imageHeight; }
    virtual float     GetScaleU() const { return 1.0f; }
    virtual float     GetScaleV() const { return 1.0f; }
    virtual bool      LoadFromFile(const std::string& name, uint32_t mipLevels, bool managed) = 0;
    virtual void      ReleaseTexture()                                                        = 0;
    virtual bool      Create(uint32_t width, uint32_t height, uint32_t kind, TexFormat format,
                             uint32_t mipLevels, bool managed)                                = 0;
    virtual void      Attach(TextureId texture)                                               = 0;
    virtual TextureId GetD3DTexture() const                                                   = 0;

    uint32_t GetImageWidth() const { return m_imageWidth; }
    uint32_t GetImageHeight() const { return m_imageHeight; }

protected:
    uint32_t m_imageWidth  = 0;
    uint32_t m_imageHeight = 0;
};

class CTexture : public ITexture {
public:
    explicit CTexture(CRenderDevice* device) : m_device(device) {}
    ~CTexture() override;

    uint32_t  GetWidth() const override { return m_surfaceWidth; }
    uint32_t  GetHeight() const override { return m_surfaceHeight; }
    bool      LoadFromFile(const std::string& name, uint32_t mipLevels, bool managed) override;
    void      ReleaseTexture() override;
    bool      Create(uint32_t width, uint32_t height, uint32_t kind, TexFormat format,
                     uint32_t mipLevels, bool managed) override;
    void      Attach(TextureId texture) override;
    TextureId GetD3DTexture() const override { return m_texture; }

    // Pictures decoded from memory (the same path LoadFromFile takes after reading the file).
    bool LoadFromMemory(const uint8_t* data, size_t size, uint32_t mipLevels, bool managed,
                        const std::string& nameForLog);

    uint32_t  GetKind() const { return m_kind; }
    bool      IsManaged() const { return m_managed; }
    uint32_t  GetMipLevels() const { return m_mipLevels; }
    TexFormat GetFormat() const { return m_format; }
    // Device loss: forget the device texture / make a blank one of the same description.
    void DropDeviceTexture();
    void RecreateBlank();

private:
    CRenderDevice* m_device;
    uint32_t       m_kind          = TEXKIND_PLAIN;
    uint32_t       m_mipLevels     = 1;
    bool           m_managed       = true;
    bool           m_ownsTexture   = true;
    TextureId      m_texture       = 0;
    TexFormat      m_format        = TexFormat::A8R8G8B8;
    uint32_t       m_surfaceWidth  = 0;
    uint32_t       m_surfaceHeight = 0;
};

class CTextureMgr : public IRenderTextureSource {
public:
    // Registers itself as the render system's texture source.
    explicit CTextureMgr(CRenderSysD3D* renderSys);
    ~CTextureMgr() override;
    CTextureMgr(const CTextureMgr&)            = delete;
    CTextureMgr& operator=(const CTextureMgr&) = delete;

    virtual std::unique_ptr<CTexture> CreateTexture();

    uint32_t Load(const std::string& name, uint32_t mipLevels = 1, bool managed = true,
                  bool noRef = false);
    TexFrame LoadFrame(const std::string& name, uint32_t mipLevels = 1, bool managed = true,
                       bool noRef = false);
    // A picture the game's files do not hold (a file of the user's, read by the caller), kept
    // under `name` as a loaded file is; 0 (logged) when it does not decode.
    TexFrame LoadFrameFromMemory(const std::string& name, const uint8_t* data, size_t size);
    // Handles of a ".an" list, one per line (0 for a picture that failed); the last one.
    uint32_t LoadList(const std::string& path, std::vector<uint32_t>* handles,
                      uint32_t mipLevels = 1, bool managed = true);
    uint32_t CreateBlank(const std::string& name, uint32_t width, uint32_t height, uint32_t kind,
                         TexFormat format);
    TexFrame CreateFrame(const std::string& name, uint32_t width, uint32_t height, uint32_t kind,
                         TexFormat format);
    void     AddRef(uint32_t handle);
    void     Release(uint32_t handle);
    void     ReleaseAll();

    bool      IsValid(uint32_t handle) const;
    TextureId GetD3DTexture(uint32_t handle) const;
    uint32_t  GetImageWidth(uint32_t handle) const;
    uint32_t  GetImageHeight(uint32_t handle) const;
    uint32_t  GetSurfaceWidth(uint32_t handle) const;
    uint32_t  GetSurfaceHeight(uint32_t handle) const;
    void      FillFrame(TexFrame* frame) const;
    size_t    GetLoadedCount() const;
    int32_t   GetRefCount(uint32_t handle) const;  // 0 for an invalid handle

    // IRenderTextureSource
    TextureId ResolveTexture(uint32_t handle) const override { return GetD3DTexture(handle); }
    uint32_t  CreateBlankTexture(const char* name, uint32_t width, uint32_t height, int32_t kind,
                                 TexFormat format) override;
    void      OnLostDevice() override;
    void      OnResetDevice() override;

private:
    struct NameEntry {
        int32_t     refCount = 0;
        uint32_t    handle   = 0;
        std::string name;
    };

    // Slots of textures; generations from one counter running 1..65535.
    class CHandleTable {
    public:
        uint32_t  Allocate(std::unique_ptr<CTexture> texture);
        void      Free(uint32_t handle);
        CTexture* Find(uint32_t handle) const;
        void      Clear();

    private:
        std::vector<std::unique_ptr<CTexture>> m_textures;
        std::vector<uint16_t>                  m_generations;
        std::vector<uint32_t>                  m_free;
    };

    std::string Key(const std::string& name) const;
    NameEntry*  FindEntry(uint32_t handle);

    // A property of the texture behind a handle, read under the lock; 0 for a stale handle.
    template <class Read>
    auto ReadTexture(uint32_t handle, Read read) const {
        const std::lock_guard guard(m_lock);
        const CTexture* const texture = m_handles.Find(handle);
        return texture ? read(*texture) : decltype(read(*texture)){};
    }

    CRenderSysD3D*                             m_renderSys;
    CRenderDevice*                             m_device;
    mutable std::mutex                         m_lock;
    CHandleTable                               m_handles;
    std::unordered_map<std::string, NameEntry> m_names;
    size_t                                     m_loadedCount = 0;
};

extern CTextureMgr* g_pTextureMgr;

// 1 for n <= 2, otherwise the largest power of two strictly below n.
uint32_t PowerOfTwoBelow(uint32_t n);
