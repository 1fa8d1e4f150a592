/*
 * Loads pictures into device textures and hands them out as 32-bit handles shared by name. Two
 * structures, both guarded by m_lock, must stay in step: m_names maps a key to a handle and its
 * reference count, and m_handles maps the handle to the CTexture it owns. Load checks the names,
 * decodes without the lock, checks again and then registers the texture; Release undoes both
 * entries together. After a device loss, OnLostDevice and OnResetDevice replace the unmanaged
 * device textures while the handles stay valid.
 */
#include "system/TextureMgr.h"

#include <cstring>

#include "platform/DdsReader.h"
#include "platform/Gbk.h"
#include "platform/ImageDecode.h"
#include "platform/LogMgr.h"
#include "system/MemFile.h"
#include "system/PackFile.h"
#include "system/PackRead_local.h"

CTextureMgr* g_pTextureMgr = nullptr;

namespace {

uint16_t s_generation = 0;  // the last generation handed out; guarded by the manager's lock

uint16_t NextGeneration() {
    // Runs 1..0xFFFF and then returns to 1. Zero is left out because it marks a free slot, and
    // because a nonzero generation keeps a handle different from 0, the failure value.
    s_generation = s_generation == 0xFFFF ? 1 : static_cast<uint16_t>(s_generation + 1);
    return s_generation;
}

// The extension after the last '.', lower case; empty without one.
std::string LowerExtension(const std::string& path) {
    // "ui/Button.DDS" gives "dds". The search covers the whole path, so a dot in a folder name
    // counts when the file name has none.
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : GbkToLower(path.substr(dot + 1));
}

}  // namespace

// The largest power of two strictly below n: 65 gives 64, but 64 gives 32. For 0 and 1 the result
// is 1.
uint32_t PowerOfTwoBelow(uint32_t n) {
    uint32_t result = 1;
    while (result * 2 < n) {
        result *= 2;
    }
    return result;
}

// --- CTexture -------------------------------------------------------------------------------

CTexture::~CTexture() {
    ReleaseTexture();
}

// The recorded sizes are cleared in every case, but the device texture is released only when this
// object owns it; one set by Attach is merely forgotten.
void CTexture::ReleaseTexture() {
    m_imageWidth = m_imageHeight = 0;
    m_surfaceWidth = m_surfaceHeight = 0;
    if (m_texture != 0 && m_ownsTexture && m_device) {
        m_device->ReleaseTexture(m_texture);
    }
    m_texture = 0;
}

// Looks for a file first, then leaves the format to LoadFromMemory, which judges by the bytes.
// This is why a ".dds" file can stand in for a requested ".png" without further handling.
bool CTexture::LoadFromFile(const std::string& name, uint32_t mipLevels, bool managed) {
    CPackFile file;
    bool      opened = false;
    // A ".png" request is served by the ".dds" of the same name when the pack has one.
    const size_t png = name.find(".png");
    // Everything from ".png" onward is replaced, so "ui/a.png" tries "ui/a.dds" first. The match
    // is case-sensitive: "ui/a.PNG" goes straight to the file named.
    if (png != std::string::npos) {
        opened = file.Open(name.substr(0, png) + ".dds");
    }
    if (!opened && !file.Open(name)) {
        // An empty name fails without a log entry.
        if (!name.empty()) {
            MRV_LOG_MISSING_PACK_FILE("picture", name);
        }
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWhole(file, &bytes)) {
        MRV_LOG_ERROR("cannot read picture %s", name.c_str());
        return false;
    }
    if (!LoadFromMemory(bytes.data(), bytes.size(), mipLevels, managed, name)) {
        return false;
    }
    // Padded DDS pictures keep their picture size in the first two reserved header words; a
    // picture of another format under a ".dds" name has no such words.
    if (LowerExtension(name) == "dds" && IsDdsData(bytes.data(), bytes.size()) &&
        bytes.size() >= 40) {
        // The two words sit at bytes 32..39: 4 bytes of magic and seven 4-byte header fields come
        // before them. That is why at least 40 bytes are required.
        uint32_t words[2];
        std::memcpy(words, bytes.data() + 32, sizeof(words));
        // One nonzero word is enough for the pair to be taken as the picture size; only when both
        // are zero does the picture count as filling the surface.
        if (words[0] != 0 || words[1] != 0) {
            m_imageWidth  = words[0];
            m_imageHeight = words[1];
        } else {
            m_imageWidth  = m_surfaceWidth;
            m_imageHeight = m_surfaceHeight;
        }
    }
    return true;
}

bool CTexture::LoadFromMemory(const uint8_t* data, size_t size, uint32_t mipLevels, bool managed,
                              const std::string& nameForLog) {
    // The old texture goes before the new data is examined, so a failed load leaves this object
    // empty instead of keeping the previous picture.
    ReleaseTexture();
    std::string error;
    if (IsDdsData(data, size)) {
        DdsImage dds;
        if (!ReadDds(data, size, mipLevels, &dds, &error)) {
            MRV_LOG_ERROR("bad picture %s: %s", nameForLog.c_str(), error.c_str());
            return false;
        }
        const TextureDesc desc{dds.width, dds.height, static_cast<uint32_t>(dds.levels.size()),
                               dds.format, DevUsage::FilledWhole};
        m_texture = m_device->CreateTexture(desc);
        if (m_texture == 0) {
            MRV_LOG_ERROR("no texture of %ux%u for %s", dds.width, dds.height, nameForLog.c_str());
            return false;
        }
        // Each mip level is locked and filled by itself; the texture was created with exactly as
        // many levels as ReadDds delivered.
        for (uint32_t level = 0; level < dds.levels.size(); ++level) {
            const LockedRect locked = m_device->LockTexture(m_texture, level, 0);
            if (locked.bits) {
                std::memcpy(locked.bits, dds.levels[level].data(), dds.levels[level].size());
                m_device->UnlockTexture(m_texture, level);
            }
        }
        m_format        = dds.format;
        m_imageWidth    = dds.width;
        m_imageHeight   = dds.height;
        m_surfaceWidth  = dds.width;
        m_surfaceHeight = dds.height;
    } else {
        CDecodedPicture image;
        if (!CPictureCache::Shared().Decode(nameForLog, data, size, &image, &error)) {
            MRV_LOG_ERROR("bad picture %s: %s", nameForLog.c_str(), error.c_str());
            return false;
        }
        // The engine's texture coordinates expect power-of-two surfaces with the picture at
        // the top left. The surface comes zeroed, so only the picture's pixels are written:
        // the padding is often larger than the picture.
        const uint32_t width  = PowerOfTwoAtLeast(image.Width());
        const uint32_t height = PowerOfTwoAtLeast(image.Height());
        m_texture = m_device->CreateTexture({width, height, 1, TexFormat::A8R8G8B8, 0});
        if (m_texture == 0) {
            MRV_LOG_ERROR("no texture of %ux%u for %s", width, height, nameForLog.c_str());
            return false;
        }
        const LockedRect locked = m_device->LockTexture(m_texture, 0, 0);
        if (locked.bits) {
            image.CopyPadded(static_cast<uint8_t*>(locked.bits), width, height, locked.pitch,
                             PadArea::ZeroAlready);
            m_device->UnlockTexture(m_texture, 0);
        }
        m_format        = TexFormat::A8R8G8B8;
        // Image and surface sizes differ here: a 100x60 picture lies in a 128x64 surface, and
        // texture coordinates have to be computed against the surface.
        m_imageWidth    = image.Width();
        m_imageHeight   = image.Height();
        m_surfaceWidth  = width;
        m_surfaceHeight = height;
    }
    m_kind        = TEXKIND_PLAIN;
    m_mipLevels   = mipLevels;
    m_managed     = managed;
    m_ownsTexture = true;
    return true;
}

bool CTexture::Create(uint32_t width, uint32_t height, uint32_t kind, TexFormat format,
                      uint32_t mipLevels, bool managed) {
    ReleaseTexture();
    uint32_t usage = 0;
    // Render targets are forced to be unmanaged, whatever the caller asked, so that OnLostDevice
    // drops them and OnResetDevice makes them again.
    if (kind == TEXKIND_RENDERTARGET) {
        usage   = DevUsage::RenderTarget;
        managed = false;
    } else if (kind == TEXKIND_DYNAMIC) {
        usage = DevUsage::Dynamic;
    }
    // When creation fails, the sizes stay at the zeros set by ReleaseTexture and the old kind and
    // format are kept.
    m_texture = m_device->CreateTexture({width, height, mipLevels, format, usage});
    if (m_texture == 0) {
        return false;
    }
    m_kind          = kind;
    m_format        = format;
    m_mipLevels     = mipLevels;
    m_managed       = managed;
    m_ownsTexture   = true;
    m_imageWidth    = width;
    m_imageHeight   = height;
    m_surfaceWidth  = width;
    m_surfaceHeight = height;
    return true;
}

// Borrows a texture made elsewhere: with m_ownsTexture false, neither ReleaseTexture nor
// DropDeviceTexture gives it back to the device. If the device cannot describe it, the sizes stay
// 0.
void CTexture::Attach(TextureId texture) {
    ReleaseTexture();
    m_texture     = texture;
    m_ownsTexture = false;
    TextureDesc desc;
    if (m_device && m_device->GetTextureDesc(texture, &desc)) {
        m_imageWidth = m_surfaceWidth = desc.width;
        m_imageHeight = m_surfaceHeight = desc.height;
        m_format                        = desc.format;
    }
}

// Unlike ReleaseTexture, this keeps the sizes, kind and format, because RecreateBlank builds the
// replacement from them.
void CTexture::DropDeviceTexture() {
    if (m_texture != 0 && m_ownsTexture) {
        m_device->ReleaseTexture(m_texture);
    }
    m_texture = 0;
}

// Restores the surface but not its contents; whoever uses the texture has to fill or draw it
// again. Call it after DropDeviceTexture, since the old id is overwritten without being released.
void CTexture::RecreateBlank() {
    const uint32_t usage = m_kind == TEXKIND_RENDERTARGET ? uint32_t{DevUsage::RenderTarget} : 0u;
    m_texture =
        m_device->CreateTexture({m_surfaceWidth, m_surfaceHeight, m_mipLevels, m_format, usage});
    m_ownsTexture = true;
}

// --- CHandleTable ---------------------------------------------------------------------------

uint32_t CTextureMgr::CHandleTable::Allocate(std::unique_ptr<CTexture> texture) {
    uint32_t index = 0;
    if (m_free.empty()) {
        // The index takes the low 16 bits of a handle, so the table stops at 65535 slots. On this
        // path the texture passed in is destroyed with the parameter.
        if (m_textures.size() >= 0xFFFF) {
            return 0;  // every index a handle can name is taken
        }
        index = static_cast<uint32_t>(m_textures.size());
        m_textures.push_back(nullptr);
        m_generations.push_back(0);
    } else {
        // The slot freed last is reused first; the new generation below is what tells the new
        // handle from the old one.
        index = m_free.back();
        m_free.pop_back();
    }
    const uint16_t generation = NextGeneration();
    m_textures[index]         = std::move(texture);
    m_generations[index]      = generation;
    // Generation 5 in slot 3 gives 0x00050003.
    return static_cast<uint32_t>(generation) << 16 | (index & 0xFFFF);
}

// Rejects stale handles: once 0x00050003 is freed and slot 3 is reused with generation 9, the
// comparison 9 against 5 fails. A nonzero handle with generation 0 can match a free slot, but such
// a slot holds a null texture, so the result is null as well.
CTexture* CTextureMgr::CHandleTable::Find(uint32_t handle) const {
    const uint32_t index = handle & 0xFFFF;
    if (handle == 0 || index >= m_textures.size() || m_generations[index] != (handle >> 16)) {
        return nullptr;
    }
    return m_textures[index].get();
}

void CTextureMgr::CHandleTable::Free(uint32_t handle) {
    // A second Free of the same handle stops here. Without this check the index would enter m_free
    // twice, and two later textures would share one slot.
    if (!Find(handle)) {
        return;
    }
    const uint32_t index = handle & 0xFFFF;
    m_generations[index] = 0;
    m_textures[index].reset();
    m_free.push_back(index);
}

// s_generation is deliberately not touched: handles from before the clear then do not match the
// textures that next fill the same slots, until the counter comes round again.
void CTextureMgr::CHandleTable::Clear() {
    m_textures.clear();
    m_generations.clear();
    m_free.clear();
}

// --- CTextureMgr ----------------------------------------------------------------------------

CTextureMgr::CTextureMgr(CRenderSysD3D* renderSys)
    : m_renderSys(renderSys), m_device(renderSys ? renderSys->GetDevice() : nullptr) {
    // Without a render system the device stays null, and the load and create calls return an empty
    // result instead of failing later.
    g_pTextureMgr = this;
    if (m_renderSys) {
        m_renderSys->SetTextureSource(this);
    }
}

CTextureMgr::~CTextureMgr() {
    // Textures are released first, while the render system can still be using this object as its
    // source; the pointers to it are cleared only if they still name this manager.
    ReleaseAll();
    if (m_renderSys && m_renderSys->GetTextureSource() == this) {
        m_renderSys->SetTextureSource(nullptr);
    }
    if (g_pTextureMgr == this) {
        g_pTextureMgr = nullptr;
    }
}

std::unique_ptr<CTexture> CTextureMgr::CreateTexture() {
    return std::make_unique<CTexture>(m_device);
}

std::string CTextureMgr::Key(const std::string& name) const {
    // Pack paths compare without letter case; a thread without a pack (blank textures made
    // on the main thread) keys by the name.
    const std::string key = GetPackPath(name);
    // The leading \x01 keeps keys made from a bare name apart from keys made from a pack path, so
    // the two kinds do not meet in m_names.
    return key.empty() ? "\x01" + GbkToUpper(name) : GbkToUpper(key);
}

// Walks all names, because the map is ordered by key and not by handle. The caller must hold
// m_lock and use the pointer only while holding it.
CTextureMgr::NameEntry* CTextureMgr::FindEntry(uint32_t handle) {
    for (auto& [key, entry] : m_names) {
        if (entry.handle == handle) {
            return &entry;
        }
    }
    return nullptr;
}

// With noRef the caller takes no reference: a new entry starts at 0 and an existing count is left
// alone. Release frees an entry at 0 or 1, so one Release also removes a texture that was loaded
// only with noRef.
uint32_t CTextureMgr::Load(const std::string& name, uint32_t mipLevels, bool managed, bool noRef) {
    if (!m_device) {
        return 0;
    }
    // Built before any reading, since it depends on the calling thread's current pack; both
    // lookups below must use the same key.
    const std::string key = Key(name);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto                  it = m_names.find(key);
        if (it != m_names.end()) {
            if (!noRef) {
                ++it->second.refCount;
            }
            return it->second.handle;
        }
    }
    // Read and decode outside the lock, so that the main thread is not held up meanwhile.
    std::unique_ptr<CTexture> texture = CreateTexture();
    // A failure records nothing in m_names, so the next request for the name reads the file again.
    if (!texture->LoadFromFile(name, mipLevels, managed)) {
        return 0;
    }
    // This guard is declared after `texture`, so on an early return the lock is released before
    // the unneeded duplicate is destroyed.
    std::lock_guard<std::mutex> guard(m_lock);
    const auto                  it = m_names.find(key);
    if (it != m_names.end()) {  // another thread loaded it meanwhile
        if (!noRef) {
            ++it->second.refCount;
        }
        return it->second.handle;
    }
    const uint32_t handle = m_handles.Allocate(std::move(texture));
    if (handle == 0) {
        MRV_LOG_ERROR("no texture slot left for %s", name.c_str());
        return 0;
    }
    m_names.emplace(key, NameEntry{noRef ? 0 : 1, handle, name});
    ++m_loadedCount;
    return handle;
}

// The frame spans the picture and not the padded surface: a 100x60 picture in a 128x64 surface
// gives right 100 and bottom 60. After a failed load the texture is 0 and the flag is not set.
TexFrame CTextureMgr::LoadFrame(const std::string& name, uint32_t mipLevels, bool managed,
                                bool noRef) {
    TexFrame frame;
    frame.texture = Load(name, mipLevels, managed, noRef);
    if (frame.texture != 0) {
        frame.right  = static_cast<int32_t>(GetImageWidth(frame.texture));
        frame.bottom = static_cast<int32_t>(GetImageHeight(frame.texture));
        frame.flag   = 1;
    }
    return frame;
}

// Never shares an existing texture: a name already in use returns a frame without a texture and
// adds no reference. The bytes may differ from those loaded earlier under that name, so handing
// out the old picture would be misleading.
TexFrame CTextureMgr::LoadFrameFromMemory(const std::string& name, const uint8_t* data,
                                          size_t size) {
    TexFrame frame;
    if (!m_device) {
        return frame;
    }
    const std::string key = Key(name);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_names.find(key) != m_names.end()) {
            MRV_LOG_WARNING("a picture named %s is loaded already; not loaded again", name.c_str());
            return frame;
        }
    }
    std::unique_ptr<CTexture> texture = CreateTexture();
    if (!texture->LoadFromMemory(data, size, 1, true, name)) {
        return frame;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // The name may have been taken while the picture was decoded without the lock; the result is
    // then the same empty frame, this time without a warning.
    if (m_names.find(key) != m_names.end()) {
        return frame;
    }
    const uint32_t handle = m_handles.Allocate(std::move(texture));
    if (handle == 0) {
        MRV_LOG_ERROR("no texture slot left for %s", name.c_str());
        return frame;
    }
    m_names.emplace(key, NameEntry{1, handle, name});
    ++m_loadedCount;
    frame.texture = handle;
    // Sizes are read straight from the table, as m_lock is already held here.
    frame.right   = static_cast<int32_t>(m_handles.Find(handle)->GetImageWidth());
    frame.bottom  = static_cast<int32_t>(m_handles.Find(handle)->GetImageHeight());
    frame.flag    = 1;
    return frame;
}

// Reads a text file with one picture name per line and loads each relative to the list's folder.
// Every line that loads takes one reference, so a name listed twice needs two releases. The return
// value is the handle of the last line, which is 0 if that line failed or the list is empty.
uint32_t CTextureMgr::LoadList(const std::string& path, std::vector<uint32_t>* handles,
                               uint32_t mipLevels, bool managed) {
    if (LowerExtension(path) != "an") {
        return 0;
    }
    if (handles) {
        handles->clear();
    }
    CPackFile            file;
    std::vector<uint8_t> bytes;
    if (!file.Open(path)) {
        MRV_LOG_MISSING_PACK_FILE("picture list", path);
        return 0;
    }
    if (!ReadWhole(file, &bytes)) {
        return 0;
    }
    // The file's bytes carry no terminator of their own, so one is added before they are read as
    // text.
    bytes.push_back(0);
    CMemFile text;
    text.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Either slash style ends the folder, and the slash is kept: "ui/icons/list.an" gives
    // "ui/icons/", ready to be put before a line.
    const size_t      slash = path.find_last_of("/\\");
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    uint32_t last = 0;
    char     line[MEMFILE_LINE_BYTES];
    while (text.ReadLine(line)) {
        last = Load(folder + line, mipLevels, managed, false);
        if (handles) {
            // Failed lines are stored as 0, so that handles[i] still belongs to line i.
            handles->push_back(last);
        }
    }
    return last;
}

// An existing name is shared whatever size, kind or format is requested, so callers wanting
// different surfaces need different names. The lock is held throughout, as no file is read here.
uint32_t CTextureMgr::CreateBlank(const std::string& name, uint32_t width, uint32_t height,
                                  uint32_t kind, TexFormat format) {
    if (!m_device) {
        return 0;
    }
    const std::string           key = Key(name);
    std::lock_guard<std::mutex> guard(m_lock);
    const auto                  it = m_names.find(key);
    if (it != m_names.end()) {
        ++it->second.refCount;
        return it->second.handle;
    }
    std::unique_ptr<CTexture> texture = CreateTexture();
    if (!texture->Create(width, height, kind, format, 1, true)) {
        MRV_LOG_ERROR("cannot create texture %s of %ux%u", name.c_str(), width, height);
        return 0;
    }
    const uint32_t handle = m_handles.Allocate(std::move(texture));
    if (handle == 0) {
        return 0;
    }
    m_names.emplace(key, NameEntry{1, handle, name});
    ++m_loadedCount;
    return handle;
}

TexFrame CTextureMgr::CreateFrame(const std::string& name, uint32_t width, uint32_t height,
                                  uint32_t kind, TexFormat format) {
    TexFrame frame;
    frame.texture = CreateBlank(name, width, height, kind, format);
    // Does nothing when creation failed, because the texture is then 0.
    FillFrame(&frame);
    return frame;
}

uint32_t CTextureMgr::CreateBlankTexture(const char* name, uint32_t width, uint32_t height,
                                         int32_t kind, TexFormat format) {
    // A std::string cannot be built from a null pointer, so null becomes an empty name.
    return CreateBlank(name ? name : "", width, height, static_cast<uint32_t>(kind), format);
}

// A stale or zero handle is ignored, so it cannot raise the count of a newer texture that took
// over the slot.
void CTextureMgr::AddRef(uint32_t handle) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_handles.Find(handle)) {
        return;
    }
    if (NameEntry* entry = FindEntry(handle)) {
        ++entry->refCount;
    }
}

// Each counted Load, CreateBlank or AddRef needs one Release. Repeating it after the last
// reference is harmless to other textures, since the handle no longer passes Find.
void CTextureMgr::Release(uint32_t handle) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_handles.Find(handle)) {
        return;
    }
    for (auto it = m_names.begin(); it != m_names.end(); ++it) {
        if (it->second.handle != handle) {
            continue;
        }
        if (it->second.refCount > 1) {
            --it->second.refCount;
        } else {
            // The name and the slot go together under one lock, so a lookup never finds a name
            // whose handle is dead. The loop must end here, because erase has invalidated the
            // iterator.
            m_names.erase(it);
            m_handles.Free(handle);
            --m_loadedCount;
        }
        return;
    }
}

// Ignores reference counts; handles still held elsewhere become invalid and are refused by Find.
void CTextureMgr::ReleaseAll() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_names.clear();
    m_handles.Clear();
    m_loadedCount = 0;
}

bool CTextureMgr::IsValid(uint32_t handle) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_handles.Find(handle) != nullptr;
}

TextureId CTextureMgr::GetD3DTexture(uint32_t handle) const {
    return ReadTexture(handle, [](const CTexture& t) { return t.GetD3DTexture(); });
}

uint32_t CTextureMgr::GetImageWidth(uint32_t handle) const {
    return ReadTexture(handle, [](const CTexture& t) { return t.GetImageWidth(); });
}

uint32_t CTextureMgr::GetImageHeight(uint32_t handle) const {
    return ReadTexture(handle, [](const CTexture& t) { return t.GetImageHeight(); });
}

// The surface size includes the power-of-two padding, while GetImageWidth gives the picture alone:
// 128 against 100 for a picture 100 pixels wide.
uint32_t CTextureMgr::GetSurfaceWidth(uint32_t handle) const {
    return ReadTexture(handle, [](const CTexture& t) { return t.GetWidth(); });
}

uint32_t CTextureMgr::GetSurfaceHeight(uint32_t handle) const {
    return ReadTexture(handle, [](const CTexture& t) { return t.GetHeight(); });
}

// Covers the whole picture from the top left corner. A null frame or a texture of 0 leaves
// everything unchanged.
void CTextureMgr::FillFrame(TexFrame* frame) const {
    if (!frame || frame->texture == 0) {
        return;
    }
    frame->left   = 0;
    frame->top    = 0;
    frame->right  = static_cast<int32_t>(GetImageWidth(frame->texture));
    frame->bottom = static_cast<int32_t>(GetImageHeight(frame->texture));
    frame->flag   = 1;
}

size_t CTextureMgr::GetLoadedCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_loadedCount;
}

// A result of 0 is ambiguous: the handle may be stale, or its texture may have been loaded with
// noRef. IsValid tells the two apart.
int32_t CTextureMgr::GetRefCount(uint32_t handle) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_handles.Find(handle)) {
        return 0;
    }
    for (const auto& [key, entry] : m_names) {
        if (entry.handle == handle) {
            return entry.refCount;
        }
    }
    return 0;
}

// Direct3D cannot reset a device while unmanaged textures exist, so this has to run before the
// reset. Names, handles and counts stay, and a handle has no device texture until OnResetDevice.
void CTextureMgr::OnLostDevice() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [key, entry] : m_names) {
        CTexture* const texture = m_handles.Find(entry.handle);
        if (texture && !texture->IsManaged()) {
            texture->DropDeviceTexture();
        }
    }
}

// The counterpart of OnLostDevice, to be called once after it and after the reset. It visits the
// same unmanaged textures and makes each again at its old size and format, but blank.
void CTextureMgr::OnResetDevice() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [key, entry] : m_names) {
        CTexture* const texture = m_handles.Find(entry.handle);
        if (texture && !texture->IsManaged()) {
            texture->RecreateBlank();
        }
    }
}
