#pragma once

// Every vertex and index buffer of the client, tracked so that buffers outside the managed
// pool can be released before a device reset and made again after it; and the shared dynamic
// rings (one vertex ring per vertex format, one 16-bit index ring, 2,048 elements each) that
// immediate-mode drawing appends to frame after frame.

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/RenderDevice.h"

enum HwBufferFlags : uint32_t {
    HWBUF_DYNAMIC   = 2,
    HWBUF_WRITEONLY = 4,
};

enum class HwLockMode : uint32_t { Plain = 0, Read = 1, Discard = 2, NoOverwrite = 3 };

constexpr uint32_t HW_SHARED_RING_ELEMENTS = 2048;

class CHwBufferMgrD3D;

class CHwBuffer {
public:
    virtual ~CHwBuffer()                   = default;
    CHwBuffer(const CHwBuffer&)            = delete;
    CHwBuffer& operator=(const CHwBuffer&) = delete;

    void* Lock(uint32_t offset, uint32_t bytes, HwLockMode mode);
    void  Unlock();
    // Static kinds lock `count` elements from *first; dynamic kinds append `count` elements to
    // the ring and return the first one used through *first. Null when nothing can be locked.
    virtual void* LockElements(uint32_t* first, uint32_t count);

    uint32_t GetSize() const { return m_size; }
    uint32_t GetFlags() const { return m_flags; }
    bool     IsLocked() const { return m_locked; }
    bool     IsManaged() const { return m_managed; }
    bool     IsDynamic() const { return (m_flags & HWBUF_DYNAMIC) != 0; }
    uint32_t GetStride() const { return m_stride; }
    uint32_t GetCount() const { return m_count; }
    BufferId GetDeviceBuffer() const { return m_buffer; }
    // The device lock flags a lock mode gives on this buffer.
    uint32_t LockFlagsFor(HwLockMode mode) const;

    // Device-loss handling: drops the device buffer, or makes it again (contents not kept).
    virtual void ReleaseD3D()  = 0;
    virtual void RecreateD3D() = 0;

protected:
    CHwBuffer(CHwBufferMgrD3D* manager, CRenderDevice* device, uint32_t stride, uint32_t count,
              uint32_t flags, bool managed, bool software);
    virtual void* LockImp(uint32_t offset, uint32_t bytes, HwLockMode mode) = 0;
    virtual void  UnlockImp()                                               = 0;

    CHwBufferMgrD3D* m_manager;
    CRenderDevice*   m_device;
    uint32_t         m_size;
    uint32_t         m_flags;
    bool             m_locked = false;
    bool             m_managed;
    bool             m_software;
    uint32_t         m_stride;
    uint32_t         m_count;
    BufferId         m_buffer = 0;
};

class CHwVtxBuffer : public CHwBuffer {
public:
    ~CHwVtxBuffer() override;

protected:
    using CHwBuffer::CHwBuffer;
};

class CHwIdxBuffer : public CHwBuffer {
public:
    ~CHwIdxBuffer() override;
    uint32_t GetIndexSize() const { return m_stride; }

protected:
    using CHwBuffer::CHwBuffer;
};

class CHwVtxBufferD3D : public CHwVtxBuffer {
public:
    CHwVtxBufferD3D(CHwBufferMgrD3D* manager, CRenderDevice* device, uint32_t stride,
                    uint32_t count, uint32_t flags, bool managed, bool software);
    ~CHwVtxBufferD3D() override;

    void ReleaseD3D() override;
    void RecreateD3D() override { CreateD3DVertexBuffer(); }

protected:
    void  CreateD3DVertexBuffer();
    void* LockImp(uint32_t offset, uint32_t bytes, HwLockMode mode) override;
    void  UnlockImp() override;
};

class CHwIdxBufferD3D : public CHwIdxBuffer {
public:
    CHwIdxBufferD3D(CHwBufferMgrD3D* manager, CRenderDevice* device, uint32_t indexSize,
                    uint32_t count, uint32_t flags, bool managed, bool software);
    ~CHwIdxBufferD3D() override;

    void ReleaseD3D() override;
    void RecreateD3D() override { CreateD3DIndexBuffer(); }

protected:
    void  CreateD3DIndexBuffer();
    void* LockImp(uint32_t offset, uint32_t bytes, HwLockMode mode) override;
    void  UnlockImp() override;
};

class CHwDynVtxBufferD3D : public CHwVtxBufferD3D {
public:
    using CHwVtxBufferD3D::CHwVtxBufferD3D;
    void*    LockElements(uint32_t* first, uint32_t count) override;
    uint32_t GetCursor() const { return m_cursor; }
    void     SetCursor(uint32_t cursor) { m_cursor = cursor; }

private:
    uint32_t m_cursor = 0;
};

class CHwDynIdxBufferD3D : public CHwIdxBufferD3D {
public:
    using CHwIdxBufferD3D::CHwIdxBufferD3D;
    void*    LockElements(uint32_t* first, uint32_t count) override;
    uint32_t GetCursor() const { return m_cursor; }
    void     SetCursor(uint32_t cursor) { m_cursor = cursor; }

private:
    uint32_t m_cursor = 0;
};

class CHwBufferMgrD3D {
public:
    explicit CHwBufferMgrD3D(CRenderDevice* device);
    virtual ~CHwBufferMgrD3D();
    CHwBufferMgrD3D(const CHwBufferMgrD3D&)            = delete;
    CHwBufferMgrD3D& operator=(const CHwBufferMgrD3D&) = delete;

    virtual CHwVtxBufferD3D* CreateVertexBufferImp(uint32_t stride, uint32_t count, uint32_t flags,
                                                   bool managed, bool software);
    virtual CHwIdxBufferD3D* CreateIndexBufferImp(uint32_t indexSize, uint32_t count,
                                                  uint32_t flags, bool managed, bool software);
    // The shared rings, one per vertex-format row, and the shared index ring.
    virtual void             Initialize();
    virtual void             Shutdown();
    virtual CHwVtxBufferD3D* CreateVertexBuffer(uint32_t stride, uint32_t count, uint32_t flags,
                                                bool managed, bool software);
    virtual CHwIdxBufferD3D* CreateIndexBuffer(uint32_t indexSize, uint32_t count, uint32_t flags,
                                               bool managed, bool software);
    virtual void             ForgetVertexBuffer(CHwBuffer* buffer);
    virtual void             ForgetIndexBuffer(CHwBuffer* buffer);
    virtual CHwVtxBufferD3D* GetSharedVertexBuffer(uint32_t formatRow) const;
    virtual CHwIdxBufferD3D* GetSharedIndexBuffer() const { return m_sharedIndices; }

    void ReleaseBuffers();
    void RecreateBuffers();

    size_t GetVertexBufferCount() const { return m_vertexBuffers.size(); }
    size_t GetIndexBufferCount() const { return m_indexBuffers.size(); }

private:
    std::mutex                    m_listLock;       // meshes make buffers on loading threads
    std::vector<CHwBuffer*>       m_vertexBuffers;  // registered, in creation order
    std::vector<CHwBuffer*>       m_indexBuffers;
    CRenderDevice*                m_device;
    std::vector<CHwVtxBufferD3D*> m_sharedVertices;  // by vertex-format row
    CHwIdxBufferD3D*              m_sharedIndices = nullptr;
};

extern CHwBufferMgrD3D* g_pHwBufferMgr;
