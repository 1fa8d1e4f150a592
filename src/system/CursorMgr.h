#pragma once

// The cursor manager picks the mouse cursor each frame: the system's normal cursor, the game's
// cursor picture (kind 1, which must be asked for every frame to stay) or the hammer made from
// "Cursor\humer.bmp" (kind 2, which stays until another kind is asked for). Cursors are made
// through SDL from the pictures' pixels, once, and kept. A picture that cannot be read leaves
// the system cursor. Main thread only.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
struct SdlCursorDeleter {
    void operator()(SDL_Cursor* cursor) const { SDL_FreeCursor(cursor); }
};
using SdlSurfacePtr = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;
using SdlCursorPtr  = std::unique_ptr<SDL_Cursor, SdlCursorDeleter>;

// A cursor picture from the bytes of a BMP file, as 32-bit ARGB. A picture without an alpha
// channel is its own mask: its white pixels are transparent. Null, logged, for bytes that are
// not a BMP picture of at most 256×256.
SdlSurfacePtr CursorSurfaceFromBmp(std::span<const uint8_t> bytes);

class CCursorMgr {
public:
    static constexpr uint8_t  CURSOR_NORMAL   = 0;
    static constexpr uint8_t  CURSOR_PICTURE  = 1;
    static constexpr uint8_t  CURSOR_HAMMER   = 2;
    static constexpr uint32_t MAX_CURSOR_SIZE = 256;

    static constexpr uint32_t MAX_CURSOR_FILE = 1024 * 1024;

    // Reads a file of the "Datas.bin" pack; nullopt when it cannot. Until the texture manager
    // lands, the cursor textures are read through it too: each texture list name stands for a
    // BMP picture of that name.
    using FileReader = std::function<std::optional<std::vector<uint8_t>>(const char* path)>;
    static std::optional<std::vector<uint8_t>> ReadPackFile(const char* path);

    CCursorMgr();
    ~CCursorMgr();
    CCursorMgr(const CCursorMgr&)            = delete;
    CCursorMgr& operator=(const CCursorMgr&) = delete;

    // Makes an SDL cursor from an ARGB picture and its hot spot; SDL_CreateColorCursor unless a
    // test, under a video driver without cursors, puts its own.
    using CursorMaker = SDL_Cursor* (*)(SDL_Surface* picture, int hotX, int hotY);

    void SetFileReader(FileReader reader) { m_reader = std::move(reader); }
    void SetCursorMaker(CursorMaker maker) {
        m_maker = maker != nullptr ? maker : SDL_CreateColorCursor;
    }
    void         LoadCursors();  // entry 0 the cursor picture, entry 1 the hammer picture
    void         SetCursorKind(uint8_t kind) { m_requestedKind = kind; }
    void         Update();  // once per frame
    SdlCursorPtr LoadIconCursor(const char* path);

    uint8_t     GetRequestedKind() const { return m_requestedKind; }
    uint8_t     GetAppliedKind() const { return m_appliedKind; }
    size_t      GetCursorTextureCount() const { return m_cursorTextures.size(); }
    SDL_Cursor* GetShownCursor() const { return m_shown; }  // null: the system cursor

private:
    void ShowCursor(SDL_Cursor* cursor);

    std::vector<SdlSurfacePtr> m_cursorTextures;
    uint8_t                    m_requestedKind = CURSOR_NORMAL;
    uint8_t                    m_appliedKind   = CURSOR_NORMAL;
    FileReader                 m_reader        = ReadPackFile;
    CursorMaker                m_maker         = SDL_CreateColorCursor;
    SdlCursorPtr               m_pictureCursor;
    SdlCursorPtr               m_hammerCursor;
    SDL_Cursor*                m_shown = nullptr;
};

extern CCursorMgr* g_pCursorMgr;
