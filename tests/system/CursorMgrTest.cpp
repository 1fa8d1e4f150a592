/*
 * Checks that cursor pictures are decoded from BMP bytes and that the manager shows the right
 * cursor from frame to frame. The pictures are drawn in memory with SDL, and the fixture serves
 * them to the manager from a map, while a counting maker replaces real cursor creation. The
 * counter is shared by the tests, so it goes back to 0 before a test makes cursors. The last test
 * sets no reader and goes through files on disk instead.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "InputTestSdl.h"
#include "system/CursorMgr.h"

namespace {

// A BMP file written by SDL: a 24-bit picture with a white background and a red mark.
std::vector<uint8_t> MakeBmp(int width, int height, bool withAlpha) {
    SdlSurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(
        0, width, height, 32, withAlpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB24));
    EXPECT_TRUE(surface);
    // The background's alpha of 128 survives only in the ARGB format; RGB24 drops it, and the
    // first picture test depends on that difference.
    SDL_FillRect(surface.get(), nullptr, SDL_MapRGBA(surface->format, 255, 255, 255, 128));
    const SDL_Rect mark = {0, 0, 2, 2};
    SDL_FillRect(surface.get(), &mark, SDL_MapRGBA(surface->format, 255, 0, 0, 255));
    std::vector<uint8_t> bytes(64 * 1024);
    SDL_RWops* const     rw = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(SDL_SaveBMP_RW(surface.get(), rw, 0), 0) << SDL_GetError();
    // After saving, the stream position is the file's length, so the unused rest of the buffer is
    // cut off.
    bytes.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    return bytes;
}

// The dummy video driver has no cursors: stand-ins that SDL never frees or shows.
SDL_Cursor* s_madeCursors[8];
int         s_madeCount = 0;

// Hands out the addresses of eight static slots as distinct pointers and counts them. A null
// picture or a ninth request gets nullptr and leaves the count alone. The results are good for
// comparing only, since no SDL cursor lies behind them.
SDL_Cursor* MakeTestCursor(SDL_Surface* picture, int, int) {
    if (picture == nullptr || s_madeCount == 8) {
        return nullptr;
    }
    static char storage[8][64];
    s_madeCursors[s_madeCount] = reinterpret_cast<SDL_Cursor*>(storage[s_madeCount]);
    return s_madeCursors[s_madeCount++];
}

// Works for 32-bit surfaces only: the pitch is in bytes, so a quarter of it is the number of
// pixels in a row.
uint32_t PixelAt(const SDL_Surface& surface, int x, int y) {
    return static_cast<const uint32_t*>(surface.pixels)[y * surface.pitch / 4 + x];
}

TEST(CursorPictureTest, PicturesWithoutAlphaAreTheirOwnMask) {
    const SdlSurfacePtr plain = CursorSurfaceFromBmp(MakeBmp(8, 8, false));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->format->format, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(PixelAt(*plain, 0, 0), 0xFFFF0000u);  // the mark, opaque, at the top
    EXPECT_EQ(PixelAt(*plain, 5, 5), 0u);           // white: transparent

    const SdlSurfacePtr alpha = CursorSurfaceFromBmp(MakeBmp(8, 8, true));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(PixelAt(*alpha, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(*alpha, 5, 5) >> 24, 128u);  // its own alpha kept
}

TEST(CursorPictureTest, BadPicturesAreRefused) {
    std::vector<uint8_t> good = MakeBmp(8, 8, false);
    // The cut at 60 lies behind the 54 bytes of headers, so the headers are whole and the pixel
    // rows are not.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 60);
    std::vector<uint8_t> notBmp = good;
    notBmp[0]                   = 'X';
    std::vector<uint8_t> huge   = good;
    // The width is stored low byte first from byte 18, so 0x40 in its second byte turns 8 into
    // 16392.
    huge[19]                    = 0x40;  // width 0x4008
    std::vector<uint8_t> zeroH  = good;
    // Bytes 22 to 25 hold the height.
    std::fill(zeroH.begin() + 22, zeroH.begin() + 26, uint8_t{0});
    // The last case is a whole, well-formed file that is refused for its width of 300.
    const std::vector<uint8_t> cases[] = {
        {}, {'B', 'M'}, truncated, notBmp, huge, zeroH, MakeBmp(300, 4, false)};
    for (const auto& bytes : cases) {
        EXPECT_FALSE(CursorSurfaceFromBmp(bytes)) << bytes.size();
    }
}

class CursorMgrTest : public ::testing::Test {
protected:
    CursorMgrTest() {
        m_files["Cursor\\cs.an"]     = MakeBmp(16, 16, true);
        m_files["Cursor\\humer.an"]  = MakeBmp(16, 16, false);
        m_files["Cursor\\humer.bmp"] = MakeBmp(24, 24, false);
        s_madeCount                  = 0;
        m_cursors.SetCursorMaker(MakeTestCursor);
        // The map is searched at the time of each read, so a test may still change m_files before
        // it calls LoadCursors. Paths must match exactly; an unknown one gives nullopt.
        m_cursors.SetFileReader([this](const char* path) -> std::optional<std::vector<uint8_t>> {
            const auto it = m_files.find(path);
            if (it == m_files.end()) {
                return std::nullopt;
            }
            return it->second;
        });
    }

    // Members are destroyed in reverse order: the manager goes first, while the map its reader
    // searches still exists.
    CSdlTestScope                               m_sdl;
    std::map<std::string, std::vector<uint8_t>> m_files;
    CCursorMgr                                  m_cursors;
};

TEST_F(CursorMgrTest, KindsFollowTheRequestsFrameByFrame) {
    EXPECT_EQ(g_pCursorMgr, &m_cursors);
    m_cursors.LoadCursors();
    EXPECT_EQ(m_cursors.GetCursorTextureCount(), 2u);

    struct Frame {
        int     request;  // -1: nothing requested this frame
        uint8_t applied;
    };
    const Frame frames[] = {
        {-1, 0}, {1, 1},  {-1, 0},           // the picture lasts one frame
        {1, 1},  {1, 1},  {1, 1},  {-1, 0},  // asked for every frame, it stays
        {2, 2},  {-1, 2}, {-1, 2},           // the hammer stays
        {1, 1},  {-1, 0},                    // until another kind is asked for
        {2, 2},  {0, 0},  {-1, 0},
    };
    SDL_Cursor* picture = nullptr;
    SDL_Cursor* hammer  = nullptr;
    int         index   = 0;
    for (const Frame& f : frames) {
        // The request comes before Update and must show in the same frame; with -1, Update has
        // only the state it kept to go by.
        if (f.request >= 0) {
            m_cursors.SetCursorKind(static_cast<uint8_t>(f.request));
        }
        m_cursors.Update();
        EXPECT_EQ(m_cursors.GetAppliedKind(), f.applied) << "frame " << index;
        SDL_Cursor* const shown = m_cursors.GetShownCursor();
        if (f.applied == 0) {
            EXPECT_EQ(shown, nullptr) << "frame " << index;
        } else {
            ASSERT_NE(shown, nullptr) << "frame " << index;
            // Each kind remembers the first cursor it showed, and later frames must show that same
            // pointer.
            SDL_Cursor*& seen = f.applied == 1 ? picture : hammer;
            if (seen == nullptr) {
                seen = shown;
            }
            EXPECT_EQ(shown, seen) << "made once and kept";
        }
        ++index;
    }
    EXPECT_NE(picture, hammer);
    // Nine of the fifteen frames show a cursor, yet only two were made, one for each kind.
    EXPECT_EQ(s_madeCount, 2);
}

TEST_F(CursorMgrTest, UnreadablePicturesLeaveTheSystemCursor) {
    m_files["Cursor\\cs.an"]     = {'B', 'M', 0, 0};
    m_files["Cursor\\humer.bmp"] = std::vector<uint8_t>(100, 0xFF);
    m_files.erase("Cursor\\humer.an");
    m_cursors.LoadCursors();
    EXPECT_EQ(m_cursors.GetCursorTextureCount(), 2u);

    // A picture that failed to load does not hold back its kind: the kind is applied, with no
    // cursor to show for it.
    for (const uint8_t kind : {CCursorMgr::CURSOR_PICTURE, CCursorMgr::CURSOR_HAMMER}) {
        m_cursors.SetCursorKind(kind);
        m_cursors.Update();
        EXPECT_EQ(m_cursors.GetAppliedKind(), kind);
        EXPECT_EQ(m_cursors.GetShownCursor(), nullptr);
    }
    EXPECT_EQ(s_madeCount, 0);
    EXPECT_FALSE(m_cursors.LoadIconCursor("Cursor\\missing.bmp"));
}

}  // namespace

namespace {

// Without a reader of its own the manager reads its files from the "Datas.bin" pack, which
// falls back to the loose files of the pack's folder.
TEST(CursorPackTest, TheHammerIsReadFromTheDataPack) {
    CTempDir   dir;
    CScopedCwd cwd(dir.Path());
    CaptureStartDirectory();
    std::filesystem::create_directories(dir / "datas" / "cursor");
    const std::vector<uint8_t> bmp = MakeBmp(24, 24, false);
    // The name on disk differs from the requested "Cursor\\humer.bmp" in case and separator, so
    // the lookup has to bridge both.
    WriteWholeFile(dir / "datas" / "cursor" / "HUMER.BMP", std::string(bmp.begin(), bmp.end()));
    WriteWholeFile(dir / "datas" / "cursor" / "big.bmp",
                   std::string(CCursorMgr::MAX_CURSOR_FILE + 1, 'B'));

    CSdlTestScope sdl;
    s_madeCount = 0;
    CCursorMgr cursors;
    cursors.SetCursorMaker(MakeTestCursor);
    EXPECT_TRUE(cursors.LoadIconCursor("Cursor\\humer.bmp"));
    EXPECT_FALSE(cursors.LoadIconCursor("Cursor\\big.bmp"));
    EXPECT_FALSE(cursors.LoadIconCursor("Cursor\\none.bmp"));
    EXPECT_EQ(s_madeCount, 1);
}

}  // namespace
