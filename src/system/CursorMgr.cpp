/*
 * Turns BMP bytes into SDL cursors and, once per frame, puts the requested one on screen. File
 * bytes come through a replaceable reader, pass a header check, become an ARGB surface, and reach
 * SDL through a replaceable maker. The picture cursor is built from the surfaces that LoadCursors
 * stored, so that call has to come before the first request for it, while the hammer is read from
 * its file on first use. Update compares the requested kind with the applied one, so a cursor is
 * built or switched only on a change.
 */
#include "system/CursorMgr.h"

#include <cstdlib>
#include <cstring>

#include "platform/LogMgr.h"
#include "system/PackFile.h"

CCursorMgr* g_pCursorMgr = nullptr;

namespace {

constexpr size_t BMP_HEADERS_SIZE = 54;  // file header and the smallest information header

// The caller guarantees four bytes from `at` on. The copy avoids an unaligned read, as the offsets
// used, 18 and 22, are not multiples of four.
int32_t ReadLe32(std::span<const uint8_t> bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return static_cast<int32_t>(SDL_SwapLE32(value));
}

}  // namespace

SdlSurfacePtr CursorSurfaceFromBmp(std::span<const uint8_t> bytes) {
    if (bytes.size() < BMP_HEADERS_SIZE || bytes[0] != 'B' || bytes[1] != 'M') {
        MRV_LOG_ERROR("cursor picture: not a BMP file (%zu bytes)", bytes.size());
        return nullptr;
    }
    // Checked before SDL sizes its buffers from them: a cursor is small.
    const int32_t width  = ReadLe32(bytes, 18);
    const int32_t height = ReadLe32(bytes, 22);
    // A negative height marks a BMP stored top row first, so -32 passes as 32. INT32_MIN is
    // refused before std::abs, which cannot represent its positive value.
    if (width <= 0 || static_cast<uint32_t>(width) > CCursorMgr::MAX_CURSOR_SIZE || height == 0 ||
        height == INT32_MIN ||
        static_cast<uint32_t>(std::abs(height)) > CCursorMgr::MAX_CURSOR_SIZE) {
        MRV_LOG_ERROR("cursor picture: size %d x %d out of range", width, height);
        return nullptr;
    }
    SDL_RWops* const rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) {
        MRV_LOG_ERROR("cursor picture: %s", SDL_GetError());
        return nullptr;
    }
    // The 1 makes SDL close the stream, on failure too.
    const SdlSurfacePtr loaded(SDL_LoadBMP_RW(rw, 1));
    if (!loaded) {
        MRV_LOG_ERROR("cursor picture: %s", SDL_GetError());
        return nullptr;
    }
    // Asked of the loaded surface, because the converted one has an alpha mask whatever the file
    // held.
    const bool    hasAlpha = loaded->format->Amask != 0;
    SdlSurfacePtr argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb) {
        MRV_LOG_ERROR("cursor picture: %s", SDL_GetError());
        return nullptr;
    }
    if (!hasAlpha && SDL_LockSurface(argb.get()) == 0) {
        for (int y = 0; y < argb->h; ++y) {
            // Rows are stepped by pitch, which counts bytes and may exceed the width times four.
            auto* const row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(argb->pixels) +
                                                          static_cast<size_t>(y) * argb->pitch);
            for (int x = 0; x < argb->w; ++x) {
                // For example 0x00FF0000 becomes opaque red, 0xFFFF0000, while 0xFFFFFFFF becomes
                // 0.
                row[x] = (row[x] & 0xFFFFFF) == 0xFFFFFF ? 0 : (row[x] | 0xFF000000);
            }
        }
        SDL_UnlockSurface(argb.get());
    }
    return argb;
}

std::optional<std::vector<uint8_t>> CCursorMgr::ReadPackFile(const char* path) {
    // The pack choice outlasts this call, so there is no early return before the reset below.
    SetCurrentPack("Datas.bin");
    std::optional<std::vector<uint8_t>> bytes;
    CPackFile                           file;
    if (file.Open(path)) {
        const uint32_t size = file.GetSize();
        if (size <= MAX_CURSOR_FILE) {
            std::vector<uint8_t> data(size);
            // A short read leaves `bytes` empty, so callers never get a partly filled buffer.
            if (file.Read(data.data(), size) == size) {
                bytes = std::move(data);
            }
        } else {
            MRV_LOG_ERROR("%s: %u bytes is too large for a cursor", path, size);
        }
        file.Close();
    }
    ResetCurrentPack();
    return bytes;
}

CCursorMgr::CCursorMgr() {
    g_pCursorMgr = this;
}

CCursorMgr::~CCursorMgr() {
    // The members free their cursors after this body, so SDL is first moved off the one on screen.
    if (m_shown != nullptr) {
        SDL_SetCursor(SDL_GetDefaultCursor());
    }
    if (g_pCursorMgr == this) {
        g_pCursorMgr = nullptr;
    }
}

void CCursorMgr::LoadCursors() {
    for (const char* const list : {"Cursor\\cs.an", "Cursor\\humer.an"}) {
        std::optional<std::vector<uint8_t>> bytes;
        if (m_reader) {
            bytes = m_reader(list);
        }
        if (!bytes) {
            MRV_LOG_ERROR("cannot read %s", list);
        }
        // An entry is kept even when empty, so that entry 0 stays the cursor picture.
        m_cursorTextures.push_back(bytes ? CursorSurfaceFromBmp(*bytes) : nullptr);
    }
}

SdlCursorPtr CCursorMgr::LoadIconCursor(const char* path) {
    std::optional<std::vector<uint8_t>> bytes;
    if (m_reader) {
        bytes = m_reader(path);
    }
    if (!bytes) {
        MRV_LOG_ERROR("cannot read %s", path);
        return nullptr;
    }
    const SdlSurfacePtr picture = CursorSurfaceFromBmp(*bytes);
    if (!picture) {
        return nullptr;
    }
    SdlCursorPtr cursor(m_maker(picture.get(), 0, 0));
    if (!cursor) {
        MRV_LOG_ERROR("cursor %s: %s", path, SDL_GetError());
    }
    return cursor;
}

void CCursorMgr::ShowCursor(SDL_Cursor* cursor) {
    SDL_Cursor* const target = cursor != nullptr ? cursor : SDL_GetDefaultCursor();
    // Update comes here every frame while the normal kind holds, so SDL is called only when the
    // cursor really differs.
    if (target != nullptr && SDL_GetCursor() != target) {
        SDL_SetCursor(target);
    }
    m_shown = cursor;
}

void CCursorMgr::Update() {
    if (m_requestedKind != m_appliedKind) {
        switch (m_requestedKind) {
            case CURSOR_PICTURE:
                if (!m_pictureCursor && !m_cursorTextures.empty() && m_cursorTextures[0]) {
                    m_pictureCursor.reset(m_maker(m_cursorTextures[0].get(), 0, 0));
                    if (!m_pictureCursor) {
                        MRV_LOG_ERROR("cursor picture: %s", SDL_GetError());
                    }
                }
                ShowCursor(m_pictureCursor.get());
                SDL_ShowCursor(SDL_ENABLE);
                break;
            case CURSOR_HAMMER:
                if (!m_hammerCursor) {
                    m_hammerCursor = LoadIconCursor("Cursor\\humer.bmp");
                }
                ShowCursor(m_hammerCursor.get());
                break;
            default:
                ShowCursor(nullptr);
                break;
        }
        // Recorded even when no cursor could be made, so a failed load is not repeated each frame
        // but only at the next change to that kind.
        m_appliedKind = m_requestedKind;
    } else if (m_requestedKind == CURSOR_NORMAL) {
        ShowCursor(nullptr);
    }
    // The picture cursor lasts one frame unless asked for again; the hammer stays.
    m_requestedKind = m_requestedKind == CURSOR_HAMMER ? CURSOR_HAMMER : CURSOR_NORMAL;
}
