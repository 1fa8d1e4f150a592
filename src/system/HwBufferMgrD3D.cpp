/*
 * Creates, locks and frees the device's vertex and index buffers, and keeps them registered in one
 * manager. A constructor makes its device buffer at once; the manager's create calls then add the
 * object to a list, and the destructor chain takes it out again through the Forget calls. A lock
 * runs from LockElements through Lock to the LockImp of the buffer kind, which gets its device
 * flags from LockFlagsFor. Static buffers lock the exact range asked for, while dynamic ones hand
 * out consecutive pieces of a ring. Around a device reset, ReleaseBuffers must come before and
 * RecreateBuffers after; both skip buffers marked managed.
 */
#include "system/HwBufferMgrD3D.h"

#include <algorithm>

#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/VertexFormat.h"

// The manager constructed last; its destructor clears this again.
CHwBufferMgrD3D* g_pHwBufferMgr = nullptr;

// --- buffers --------------------------------------------------------------------------------

CHwBuffer::CHwBuffer(CHwBufferMgrD3D* manager, CRenderDevice* device, uint32_t stride,
                     uint32_t count, uint32_t flags, bool managed, bool software)
    : m_manager(manager),
      m_device(device),
      m_size(stride * count),
      m_flags(flags),
      m_managed(managed),
      m_software(software),
      m_stride(stride),
      m_count(count) {}

uint32_t CHwBuffer::LockFlagsFor(HwLockMode mode) const {
    if (mode == HwLockMode::Read) {
        // A write-only buffer doesn't get the read-only flag, so a read lock on it goes out as a
        // plain one.
        return (m_flags & HWBUF_WRITEONLY) ? 0u : static_cast<uint32_t>(DevLock::ReadOnly);
    }
    // Discard and no-overwrite are promises about ring use, so on a static buffer both fall back
    // to a plain lock.
    if (!IsDynamic()) {
        return 0;
    }
    if (mode == HwLockMode::Discard) {
        return DevLock::Discard;
    }
    if (mode == HwLockMode::NoOverwrite) {
        return DevLock::NoOverwrite;
    }
    return 0;
}

void* CHwBuffer::Lock(uint32_t offset, uint32_t bytes, HwLockMode mode) {
    void* const data = LockImp(offset, bytes, mode);
    // LockImp throws on failure in the D3D classes, so the flag is set only once the lock is
    // really held.
    m_locked         = true;
    return data;
}

void CHwBuffer::Unlock() {
    UnlockImp();
    m_locked = false;
}

void* CHwBuffer::LockElements(uint32_t* first, uint32_t count) {
    // Subtracting avoids the wrap that first + count could have. In a buffer of 100 with first 90,
    // a count of 10 passes and 11 is refused.
    if (*first > m_count || count > m_count - *first) {
        MRV_LOG_ERROR("lock of %u elements from %u outside a buffer of %u", count, *first, m_count);
        return nullptr;
    }
    return Lock(*first * m_stride, count * m_stride, HwLockMode::Plain);
}

namespace {

// Appends to a ring: no-overwrite while the request fits behind the cursor, otherwise back to
// the start with a discard. A request larger than the ring cannot be served; the caller
// splits its drawing instead.
void* AppendToRing(CHwBuffer& buffer, uint32_t* cursor, uint32_t* first, uint32_t count) {
    if (count == 0 || count > buffer.GetCount()) {
        MRV_LOG_ERROR("ring request of %u elements, ring holds %u", count, buffer.GetCount());
        return nullptr;
    }
    // No-overwrite promises the device that elements handed out earlier stay untouched, so it need
    // not wait for draws still using them.
    HwLockMode mode = HwLockMode::NoOverwrite;
    // In a ring of 2,048 with the cursor at 2,000, 48 elements still fit exactly; 49 start over at
    // 0. The discard then gives fresh storage, so pending draws keep their old data.
    if (*cursor + count > buffer.GetCount()) {
        *cursor = 0;
        mode    = HwLockMode::Discard;
    }
    void* const data = buffer.Lock(*cursor * buffer.GetStride(), count * buffer.GetStride(), mode);
    *first           = *cursor;
    *cursor += count;
    return data;
}

}  // namespace

// Here first is output only: the ring's cursor picks the place, and a refused request leaves
// *first as it was.
void* CHwDynVtxBufferD3D::LockElements(uint32_t* first, uint32_t count) {
    return AppendToRing(*this, &m_cursor, first, count);
}

void* CHwDynIdxBufferD3D::LockElements(uint32_t* first, uint32_t count) {
    return AppendToRing(*this, &m_cursor, first, count);
}

// Runs after the D3D class's destructor has released the device buffer. It also runs when that
// class's constructor throws, for a buffer not yet in any list; ForgetVertexBuffer accepts that.
CHwVtxBuffer::~CHwVtxBuffer() {
    if (m_manager) {
        m_manager->ForgetVertexBuffer(this);
    }
}

CHwIdxBuffer::~CHwIdxBuffer() {
    if (m_manager) {
        m_manager->ForgetIndexBuffer(this);
    }
}

CHwVtxBufferD3D::CHwVtxBufferD3D(CHwBufferMgrD3D* manager, CRenderDevice* device, uint32_t stride,
                                 uint32_t count, uint32_t flags, bool managed, bool software)
    : CHwVtxBuffer(manager, device, stride, count, flags, managed, software) {
    CreateD3DVertexBuffer();
}

CHwVtxBufferD3D::~CHwVtxBufferD3D() {
    // Has to happen at this level: once this destructor ends, ReleaseD3D is pure virtual again and
    // the device buffer could no longer be reached.
    ReleaseD3D();
}

void CHwVtxBufferD3D::CreateD3DVertexBuffer() {
    // Clearing the flag also makes ReleaseBuffers and RecreateBuffers include this buffer,
    // whatever the caller passed as managed.
    if (IsDynamic()) {
        m_managed = false;  // dynamic buffers live in the default pool
    }
    uint32_t usage = 0;
    if (m_flags & HWBUF_DYNAMIC) {
        usage |= DevUsage::Dynamic;
    }
    if (m_flags & HWBUF_WRITEONLY) {
        usage |= DevUsage::WriteOnly;
    }
    m_buffer = m_device->CreateVertexBuffer(m_size, usage);
    // An id of 0 stands for no buffer throughout. The create call returns no result code, so the
    // message uses a fixed one.
    if (m_buffer == 0) {
        MRV_THROW("Can't create vertex buffer\n%s", DevResultName(DevResult::InvalidCall));
    }
}

void CHwVtxBufferD3D::ReleaseD3D() {
    if (m_buffer != 0) {
        m_device->ReleaseBuffer(m_buffer);
        // Zeroing the id makes a second release harmless, such as the destructor's after
        // ReleaseBuffers, and marks the buffer for RecreateBuffers.
        m_buffer = 0;
    }
}

void* CHwVtxBufferD3D::LockImp(uint32_t offset, uint32_t bytes, HwLockMode mode) {
    void* const data = m_device->LockBuffer(m_buffer, offset, bytes, LockFlagsFor(mode));
    if (!data) {
        MRV_THROW("Can't lock vertex buffer\n%s", DevResultName(DevResult::InvalidCall));
    }
    return data;
}

void CHwVtxBufferD3D::UnlockImp() {
    const DevResult result = m_device->UnlockBuffer(m_buffer);
    if (result != DevResult::Ok) {
        MRV_THROW("Can't unlock vertex buffer\n%s", DevResultName(result));
    }
}

CHwIdxBufferD3D::CHwIdxBufferD3D(CHwBufferMgrD3D* manager, CRenderDevice* device,
                                 uint32_t indexSize, uint32_t count, uint32_t flags, bool managed,
                                 bool software)
    : CHwIdxBuffer(manager, device, indexSize, count, flags, managed, software) {
    CreateD3DIndexBuffer();
}

CHwIdxBufferD3D::~CHwIdxBufferD3D() {
    ReleaseD3D();
}

void CHwIdxBufferD3D::CreateD3DIndexBuffer() {
    if (IsDynamic()) {
        m_managed = false;
    }
    // The stride of an index buffer is its index size, and only 2 and 4 bytes have a matching
    // device format. Checked before the device is asked for anything.
    if (m_stride != 2 && m_stride != 4) {
        MRV_THROW("Can't create index buffer\n%s", DevResultName(DevResult::InvalidCall));
    }
    uint32_t usage = 0;
    if (m_flags & HWBUF_DYNAMIC) {
        usage |= DevUsage::Dynamic;
    }
    if (m_flags & HWBUF_WRITEONLY) {
        usage |= DevUsage::WriteOnly;
    }
    m_buffer = m_device->CreateIndexBuffer(
        m_size, usage, m_stride == 4 ? IndexFormat::Index32 : IndexFormat::Index16);
    if (m_buffer == 0) {
        MRV_THROW("Can't create index buffer\n%s", DevResultName(DevResult::InvalidCall));
    }
}

void CHwIdxBufferD3D::ReleaseD3D() {
    if (m_buffer != 0) {
        m_device->ReleaseBuffer(m_buffer);
        m_buffer = 0;
    }
}

void* CHwIdxBufferD3D::LockImp(uint32_t offset, uint32_t bytes, HwLockMode mode) {
    void* const data = m_device->LockBuffer(m_buffer, offset, bytes, LockFlagsFor(mode));
    if (!data) {
        MRV_THROW("Can't lock index buffer\n%s", DevResultName(DevResult::InvalidCall));
    }
    return data;
}

void CHwIdxBufferD3D::UnlockImp() {
    const DevResult result = m_device->UnlockBuffer(m_buffer);
    if (result != DevResult::Ok) {
        MRV_THROW("Can't unlock index buffer\n%s", DevResultName(result));
    }
}

// --- manager --------------------------------------------------------------------------------

CHwBufferMgrD3D::CHwBufferMgrD3D(CRenderDevice* device) : m_device(device) {
    g_pHwBufferMgr = this;
}

CHwBufferMgrD3D::~CHwBufferMgrD3D() {
    // Each buffer removes itself from its list as it goes.
    while (!m_vertexBuffers.empty()) {
        // The list is read afresh each round because the delete shrinks it. Holding m_listLock
        // here would deadlock, since the destructor takes it in ForgetVertexBuffer. Rings that
        // Shutdown has not deleted go here too.
        delete m_vertexBuffers.back();
    }
    while (!m_indexBuffers.empty()) {
        delete m_indexBuffers.back();
    }
    // A manager constructed later may have taken over the global, which must then stay.
    if (g_pHwBufferMgr == this) {
        g_pHwBufferMgr = nullptr;
    }
}

CHwVtxBufferD3D* CHwBufferMgrD3D::CreateVertexBufferImp(uint32_t stride, uint32_t count,
                                                        uint32_t flags, bool managed,
                                                        bool software) {
    // The dynamic flag alone decides between the ring class and the static one, and so how
    // LockElements behaves.
    if (flags & HWBUF_DYNAMIC) {
        return new CHwDynVtxBufferD3D(this, m_device, stride, count, flags, managed, software);
    }
    return new CHwVtxBufferD3D(this, m_device, stride, count, flags, managed, software);
}

CHwIdxBufferD3D* CHwBufferMgrD3D::CreateIndexBufferImp(uint32_t indexSize, uint32_t count,
                                                       uint32_t flags, bool managed,
                                                       bool software) {
    if (flags & HWBUF_DYNAMIC) {
        return new CHwDynIdxBufferD3D(this, m_device, indexSize, count, flags, managed, software);
    }
    return new CHwIdxBufferD3D(this, m_device, indexSize, count, flags, managed, software);
}

void CHwBufferMgrD3D::Initialize() {
    // Pushed in table order, so a position in m_sharedVertices equals the format row that
    // GetSharedVertexBuffer is asked for.
    for (uint32_t row = 0; row < VertexFormatTable.count; ++row) {
        m_sharedVertices.push_back(
            CreateVertexBuffer(VertexFormatTable.rows[row].stride, HW_SHARED_RING_ELEMENTS,
                               HWBUF_DYNAMIC | HWBUF_WRITEONLY, true, false));
    }
    m_sharedIndices =
        CreateIndexBuffer(2, HW_SHARED_RING_ELEMENTS, HWBUF_DYNAMIC | HWBUF_WRITEONLY, true, false);
}

void CHwBufferMgrD3D::Shutdown() {
    // Each delete comes back through ForgetVertexBuffer, which nulls the slot but does not resize
    // the vector, so this loop stays valid. A slot that is already null is harmless to delete.
    for (CHwVtxBufferD3D* buffer : m_sharedVertices) {
        delete buffer;
    }
    m_sharedVertices.clear();
    delete m_sharedIndices;
    m_sharedIndices = nullptr;
}

CHwVtxBufferD3D* CHwBufferMgrD3D::CreateVertexBuffer(uint32_t stride, uint32_t count,
                                                     uint32_t flags, bool managed, bool software) {
    // Built before m_listLock is taken: if the constructor throws, ~CHwVtxBuffer takes that same
    // non-recursive lock while unwinding.
    CHwVtxBufferD3D* const buffer = CreateVertexBufferImp(stride, count, flags, managed, software);
    const std::lock_guard  guard(m_listLock);
    m_vertexBuffers.push_back(buffer);
    return buffer;
}

CHwIdxBufferD3D* CHwBufferMgrD3D::CreateIndexBuffer(uint32_t indexSize, uint32_t count,
                                                    uint32_t flags, bool managed, bool software) {
    CHwIdxBufferD3D* const buffer =
        CreateIndexBufferImp(indexSize, count, flags, managed, software);
    const std::lock_guard guard(m_listLock);
    m_indexBuffers.push_back(buffer);
    return buffer;
}

void CHwBufferMgrD3D::ForgetVertexBuffer(CHwBuffer* buffer) {
    const std::lock_guard guard(m_listLock);
    const auto            it = std::find(m_vertexBuffers.begin(), m_vertexBuffers.end(), buffer);
    // Not finding the buffer is normal for one whose construction failed before it was registered.
    if (it != m_vertexBuffers.end()) {
        m_vertexBuffers.erase(it);
    }
    // Compared as the base: the buffer is already partly destroyed.
    for (CHwVtxBufferD3D*& shared : m_sharedVertices) {
        if (static_cast<CHwBuffer*>(shared) == buffer) {
            shared = nullptr;
        }
    }
}

void CHwBufferMgrD3D::ForgetIndexBuffer(CHwBuffer* buffer) {
    const std::lock_guard guard(m_listLock);
    const auto            it = std::find(m_indexBuffers.begin(), m_indexBuffers.end(), buffer);
    if (it != m_indexBuffers.end()) {
        m_indexBuffers.erase(it);
    }
    // The shared pointer is dropped as well, so GetSharedIndexBuffer gives null rather than a dead
    // ring.
    if (static_cast<CHwBuffer*>(m_sharedIndices) == buffer) {
        m_sharedIndices = nullptr;
    }
}

CHwVtxBufferD3D* CHwBufferMgrD3D::GetSharedVertexBuffer(uint32_t formatRow) const {
    // Null for a row past the table, before Initialize, after Shutdown, or once that ring has been
    // deleted.
    return formatRow < m_sharedVertices.size() ? m_sharedVertices[formatRow] : nullptr;
}

void CHwBufferMgrD3D::ReleaseBuffers() {
    const std::lock_guard guard(m_listLock);
    for (std::vector<CHwBuffer*>* list : {&m_vertexBuffers, &m_indexBuffers}) {
        for (CHwBuffer* buffer : *list) {
            // Buffers marked managed keep their device buffer across the reset.
            if (!buffer->IsManaged()) {
                buffer->ReleaseD3D();
            }
        }
    }
}

void CHwBufferMgrD3D::RecreateBuffers() {
    const std::lock_guard guard(m_listLock);
    for (std::vector<CHwBuffer*>* list : {&m_vertexBuffers, &m_indexBuffers}) {
        for (CHwBuffer* buffer : *list) {
            // Testing for id 0 keeps a buffer that already has a device buffer from getting a
            // second one, so a call that threw partway can be repeated.
            if (!buffer->IsManaged() && buffer->GetDeviceBuffer() == 0) {
                buffer->RecreateD3D();
            }
        }
    }
}
