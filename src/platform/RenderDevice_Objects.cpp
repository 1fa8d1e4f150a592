// Textures and buffers, which any thread may create, lock, fill and release. They live in slots
// whose ids carry a generation, so a released id never finds the slot's next tenant; the data
// stays in memory, and the owner thread uploads what other threads finished.

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/RenderDevice.h"

// Ids hold the slot index plus one in the low 16 bits and the slot's generation in the high 16,
// which leaves 0 for "none". One mutex, m_objectLock, covers both slot tables, their free lists,
// the dead names and the waiting flag. Changes take two roads: the owner thread marks an object
// dirty and the next draw using it uploads it, while another thread marks it pending, and draws
// skip it until the owner calls UploadPending. A low half of 0 wraps the index to a huge value,
// which the size check here rejects.
template <class T>
T* CRenderDevice::FindIn(const std::vector<Slot<T>>& slots, uint32_t id) {
    const uint32_t index = (id & 0xFFFF) - 1;
    if (id == 0 || index >= slots.size()) {
        return nullptr;
    }
    const Slot<T>& slot = slots[index];
    if (!slot.object || slot.generation != (id >> 16)) {
        return nullptr;
    }
    return slot.object.get();
}

// Call with m_objectLock held. Freed slots are reused before the table grows, the last freed
// first. When the table is full the result is 0 and the object is destroyed with the parameter.
template <class T>
uint32_t CRenderDevice::AddTo(std::vector<Slot<T>>& slots, std::vector<uint32_t>& freeSlots,
                              std::unique_ptr<T> object) {
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        // Index plus one must fit in 16 bits, so the last usable index is 65534, stored as 0xFFFF.
        if (slots.size() >= 0xFFFF) {
            return 0;
        }
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].object = std::move(object);
    // Index 2 with generation 1 becomes 0x00010003.
    return (index + 1) | static_cast<uint32_t>(slots[index].generation) << 16;
}

// Call with m_objectLock held, and keep it while using the pointer: a release on another thread
// destroys the object.
CRenderDevice::TextureObj* CRenderDevice::FindTexture(TextureId texture) const {
    return FindIn(m_textures, texture);
}

CRenderDevice::BufferObj* CRenderDevice::FindBuffer(BufferId buffer) const {
    return FindIn(m_buffers, buffer);
}

// --- textures -------------------------------------------------------------------------------

// calloc rather than fresh pages of our own: page faults cost far more than clearing memory
// the heap already holds, and calloc skips the clearing where its block is fresh anyway.
CRenderDevice::TexBytes::TexBytes(size_t size, Start start) : m_size(size) {
    // malloc and calloc may answer null for zero bytes, which would look like running out of
    // memory.
    const size_t bytes = std::max<size_t>(size, 1);
    m_bytes =
        static_cast<uint8_t*>(start == Start::Zero ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (!m_bytes) {
        throw std::bad_alloc();
    }
}

CRenderDevice::TexBytes::TexBytes(TexBytes&& other) noexcept
    : m_bytes(other.m_bytes), m_size(other.m_size) {
    // The emptied source frees null in its destructor, which does nothing, so the block has one
    // owner.
    other.m_bytes = nullptr;
    other.m_size  = 0;
}

CRenderDevice::TexBytes::~TexBytes() {
    std::free(m_bytes);
}

// Returns 0 for an empty or oversized texture, or when the slots run out. The object is built
// before the lock is taken, so allocating its levels does not hold up other threads.
TextureId CRenderDevice::CreateTexture(const TextureDesc& desc) {
    if (desc.width == 0 || desc.height == 0 || desc.width > m_caps.maxTextureWidth ||
        desc.height > m_caps.maxTextureHeight) {
        return 0;
    }
    auto     texture  = std::make_unique<TextureObj>();
    uint32_t maxLevel = 1;
    // Counts levels down to 1x1, each side halving but stopping at 1: 8x2, 4x1, 2x1, 1x1 gives 4.
    for (uint32_t w = desc.width, h = desc.height; w > 1 || h > 1;
         w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        ++maxLevel;
    }
    texture->desc        = desc;
    // Zero asks for the full chain, and a larger request is cut to it. The desc then holds the
    // real count, which the lock calls check levels against.
    texture->desc.levels = desc.levels == 0 ? maxLevel : std::min(desc.levels, maxLevel);
    if (desc.usage & DevUsage::RenderTarget) {
        texture->desc.levels = 1;
    }
    texture->levels.reserve(texture->desc.levels);
    for (uint32_t level = 0; level < texture->desc.levels; ++level) {
        const uint32_t w = std::max(1u, desc.width >> level);
        const uint32_t h = std::max(1u, desc.height >> level);
        // With FilledWhole the bytes start out undefined, so the caller has to write every level
        // in full before it is uploaded.
        texture->levels.emplace_back(
            TexLevelSize(desc.format, w, h),
            (desc.usage & DevUsage::FilledWhole) ? TexBytes::Start::Unset : TexBytes::Start::Zero);
    }
    // A texture made off the owner thread is pending from the start, even if it is never locked,
    // so no draw touches it before UploadPending. The owner's own waits only for its first draw.
    texture->pending = !IsOwnerThread();
    texture->dirty   = !texture->pending;
    if (IsOwnerThread()) {
        Record(DevCall::CreateTexture, desc.width, desc.height);
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    // Or-ing keeps the flag raised when another object is already waiting.
    m_uploadsWaiting |= texture->pending;
    return AddTo(m_textures, m_freeTextures, std::move(texture));
}

// May run on any thread, so the backend's name is only queued here; UploadPending deletes it on
// the owner thread. Unknown or already released ids are ignored.
void CRenderDevice::ReleaseTexture(TextureId texture) {
    std::lock_guard<std::mutex> guard(m_objectLock);
    TextureObj*                 obj = FindTexture(texture);
    if (!obj) {
        return;
    }
    if (obj->gpuName != 0) {
        m_deadNames.emplace_back(DEV_OBJECT_TEXTURE, obj->gpuName);
    }
    const uint32_t index = (texture & 0xFFFF) - 1;
    m_textures[index].object.reset();
    // Bumped before the slot is offered again, so ids still held for the old texture fail the
    // generation check. A wrap to 0 moves on to 1.
    ++m_textures[index].generation;
    if (m_textures[index].generation == 0) {
        m_textures[index].generation = 1;
    }
    m_freeTextures.push_back(index);
    // Otherwise the current target would go on naming a texture that no longer exists.
    if (m_renderTarget == texture) {
        m_renderTarget = SURFACE_BACKBUFFER;
    }
}

bool CRenderDevice::GetTextureDesc(TextureId texture, TextureDesc* desc) const {
    std::lock_guard<std::mutex> guard(m_objectLock);
    const TextureObj*           obj = FindTexture(texture);
    if (!obj) {
        return false;
    }
    *desc = obj->desc;
    return true;
}

// Each level has its own bit in lockedMask, so several levels can be locked at once but none
// twice. Failure gives an empty rect. The mutex is released on return while the caller goes on
// writing; the bit is what keeps draws and UploadPending away from the bytes meanwhile.
LockedRect CRenderDevice::LockTexture(TextureId texture, uint32_t level, uint32_t lockFlags) {
    std::lock_guard<std::mutex> guard(m_objectLock);
    TextureObj*                 obj = FindTexture(texture);
    if (!obj || level >= obj->desc.levels || (obj->desc.usage & DevUsage::RenderTarget) ||
        (obj->lockedMask & (1u << level))) {
        return {};
    }
    obj->lockedMask |= 1u << level;
    (void)lockFlags;
    const uint32_t width = std::max(1u, obj->desc.width >> level);
    // For compressed formats the pitch steps one row of blocks, not one row of pixels.
    return {obj->levels[level].data(), TexLevelPitch(obj->desc.format, width)};
}

void CRenderDevice::UnlockTexture(TextureId texture, uint32_t level) {
    std::lock_guard<std::mutex> guard(m_objectLock);
    TextureObj*                 obj = FindTexture(texture);
    if (!obj || level >= obj->desc.levels || !(obj->lockedMask & (1u << level))) {
        return;
    }
    obj->lockedMask &= ~(1u << level);
    // The owner's change is picked up by the next draw. Another thread's change makes draws skip
    // the texture until UploadPending has run, and that waits until no level is locked.
    if (IsOwnerThread()) {
        obj->dirty = true;
    } else {
        obj->pending     = true;
        m_uploadsWaiting = true;
    }
}

// True exactly when PrepareTexture would refuse the texture; an unknown id answers false.
bool CRenderDevice::IsTexturePending(TextureId texture) const {
    std::lock_guard<std::mutex> guard(m_objectLock);
    const TextureObj*           obj = FindTexture(texture);
    return obj && (obj->pending || obj->lockedMask != 0);
}

// --- buffers --------------------------------------------------------------------------------

BufferId CRenderDevice::CreateVertexBuffer(uint32_t bytes, uint32_t usage) {
    if (bytes == 0) {
        return 0;
    }
    auto buffer = std::make_unique<BufferObj>();
    buffer->data.assign(bytes, 0);
    buffer->usage   = usage;
    // Same rule as for textures: off the owner thread the buffer waits for UploadPending,
    // otherwise the first draw uploads it because it has no backend name yet.
    buffer->pending = !IsOwnerThread();
    if (IsOwnerThread()) {
        Record(DevCall::CreateVertexBuffer, bytes, usage);
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    m_uploadsWaiting |= buffer->pending;
    return AddTo(m_buffers, m_freeBuffers, std::move(buffer));
}

BufferId CRenderDevice::CreateIndexBuffer(uint32_t bytes, uint32_t usage, IndexFormat format) {
    if (bytes == 0) {
        return 0;
    }
    auto buffer = std::make_unique<BufferObj>();
    buffer->data.assign(bytes, 0);
    buffer->usage   = usage;
    // PrepareDraw checks this flag both ways, so an index buffer bound as a vertex stream, or the
    // reverse, skips the draw.
    buffer->isIndex = true;
    buffer->format  = format;
    buffer->pending = !IsOwnerThread();
    if (IsOwnerThread()) {
        Record(DevCall::CreateIndexBuffer, bytes, usage);
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    m_uploadsWaiting |= buffer->pending;
    return AddTo(m_buffers, m_freeBuffers, std::move(buffer));
}

// Works as ReleaseTexture does. A stream or index binding may still hold the id; the lookup then
// finds nothing and draws that need it are skipped.
void CRenderDevice::ReleaseBuffer(BufferId buffer) {
    std::lock_guard<std::mutex> guard(m_objectLock);
    BufferObj*                  obj = FindBuffer(buffer);
    if (!obj) {
        return;
    }
    if (obj->gpuName != 0) {
        m_deadNames.emplace_back(DEV_OBJECT_BUFFER, obj->gpuName);
    }
    const uint32_t index = (buffer & 0xFFFF) - 1;
    m_buffers[index].object.reset();
    ++m_buffers[index].generation;
    if (m_buffers[index].generation == 0) {
        m_buffers[index].generation = 1;
    }
    m_freeBuffers.push_back(index);
}

uint32_t CRenderDevice::GetBufferSize(BufferId buffer) const {
    std::lock_guard<std::mutex> guard(m_objectLock);
    const BufferObj*            obj = FindBuffer(buffer);
    return obj ? static_cast<uint32_t>(obj->data.size()) : 0;
}

// A buffer takes one lock at a time, whatever the range. Null means an unknown id, a buffer
// already locked, or a range past the end.
void* CRenderDevice::LockBuffer(BufferId buffer, uint32_t offset, uint32_t bytes,
                                uint32_t lockFlags) {
    const bool owner = IsOwnerThread();
    if (owner) {
        Record(DevCall::LockBuffer, offset, bytes, lockFlags);
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    BufferObj*                  obj = FindBuffer(buffer);
    if (!obj || obj->locked) {
        return nullptr;
    }
    const uint64_t size = obj->data.size();
    // Offset 0 with 0 bytes means the whole buffer.
    if (bytes == 0 && offset == 0) {
        bytes = static_cast<uint32_t>(size);
    }
    // Summed in 64 bits: offset 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 and pass.
    if (static_cast<uint64_t>(offset) + bytes > size) {
        return nullptr;
    }
    obj->locked = true;
    if (!(lockFlags & DevLock::ReadOnly)) {
        // Only the owner records a range. Other threads' writes are sent as a whole buffer by
        // UploadPending.
        if (owner) {
            if (lockFlags & DevLock::Discard) {
                // Stays set until the next upload. PrepareBuffer then draws the waiting quads
                // first, even if the new range misses their vertices.
                obj->orphan = true;
            }
            // An empty range is replaced, not widened, since its 0 start would drag the range to
            // the buffer's beginning. Otherwise one range spans both: 0 to 64 and 128 to 192
            // become 0 to 192, gap included.
            if (obj->dirtyTo <= obj->dirtyFrom) {
                obj->dirtyFrom = offset;
                obj->dirtyTo   = offset + bytes;
            } else {
                obj->dirtyFrom = std::min(obj->dirtyFrom, offset);
                obj->dirtyTo   = std::max(obj->dirtyTo, offset + bytes);
            }
        }
    }
    return obj->data.data() + offset;
}

DevResult CRenderDevice::UnlockBuffer(BufferId buffer) {
    const bool owner = IsOwnerThread();
    if (owner) {
        Record(DevCall::UnlockBuffer, buffer);
    }
    std::lock_guard<std::mutex> guard(m_objectLock);
    BufferObj*                  obj = FindBuffer(buffer);
    if (!obj || !obj->locked) {
        return DevResult::InvalidCall;
    }
    obj->locked = false;
    // The owner has nothing to mark here, as LockBuffer already noted its range.
    if (!owner) {
        obj->pending     = true;
        m_uploadsWaiting = true;
    }
    return DevResult::Ok;
}

bool CRenderDevice::IsBufferPending(BufferId buffer) const {
    std::lock_guard<std::mutex> guard(m_objectLock);
    const BufferObj*            obj = FindBuffer(buffer);
    return obj && (obj->pending || obj->locked);
}

// The owner thread's catch-up step: it deletes released names, then uploads what other threads
// finished. Called from any other thread it does nothing.
void CRenderDevice::UploadPending() {
    if (!IsOwnerThread()) {
        return;
    }
    // Waiting quads may use names about to be deleted or buffers about to be overwritten, so they
    // are drawn first.
    FlushQuads();
    std::lock_guard<std::mutex> guard(m_objectLock);
    for (const auto& [kind, name] : m_deadNames) {
        DoDeleteObject(kind, name);
    }
    m_deadNames.clear();
    // Most frames nothing waits: no walk over the thousands of objects a screen holds.
    if (!m_uploadsWaiting) {
        return;
    }
    // Lowered before the walk so that an object still locked can raise it again for the next call.
    m_uploadsWaiting = false;
    for (Slot<TextureObj>& slot : m_textures) {
        if (slot.object && slot.object->pending) {
            if (slot.object->lockedMask != 0) {
                m_uploadsWaiting = true;  // uploaded once unlocked
                continue;
            }
            DoUploadTexture(*slot.object);
            slot.object->pending = false;
            slot.object->dirty   = false;
        }
    }
    for (Slot<BufferObj>& slot : m_buffers) {
        BufferObj* buffer = slot.object.get();
        if (buffer && buffer->pending) {
            if (buffer->locked) {
                m_uploadsWaiting = true;
                continue;
            }
            // The whole buffer is replaced, because no range was kept for other threads' writes.
            // The flag is set only around the upload, where the backend can read it from the
            // object.
            buffer->orphan = true;
            DoUploadBuffer(*buffer, 0, static_cast<uint32_t>(buffer->data.size()));
            buffer->pending   = false;
            buffer->orphan    = false;
            // The full upload also covered any range the owner had noted, so the next draw need
            // not send it again.
            buffer->dirtyFrom = buffer->dirtyTo = 0;
        }
    }
}
