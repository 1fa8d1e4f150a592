#include "system/TextureMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "Gfx2dFixture.h"
#include "platform/ImageDecode.h"
#include "system/PackFile.h"

namespace {

class TextureMgr : public Gfx2dTest {
protected:
    // On a surface of 256 x 128, pages of their own.
    static std::string BigPng() { return MakePlaceholderPng(130, 70, 0xC0336699); }

    void SetUp() override {
        CPackBuilder builder;
        ASSERT_TRUE(builder.AddFile("Datas\\UI\\pic\\a.png", MakePlaceholderPng(20, 10, 0xFF336699),
                                    EntryStore::Scrambled));
        // "b.png" has a ".dds" twin with a smaller picture size in its reserved words.
        ASSERT_TRUE(builder.AddFile("Datas\\UI\\pic\\b.png", MakePlaceholderPng(4, 4, 0xFFFFFFFF),
                                    EntryStore::Plain));
        ASSERT_TRUE(builder.AddFile(
            "Datas\\UI\\pic\\b.dds",
            MakePlaceholderDds(128, 64, 0xFF00FF00, TexFormat::Dxt1, 100, 50), EntryStore::Plain));
        ASSERT_TRUE(builder.AddFile("Datas\\UI\\pic\\c.dds",
                                    MakePlaceholderDds(32, 16, 0x80FF0000, TexFormat::Dxt5),
                                    EntryStore::Plain));
        // A PNG under a ".dds" name: the client goes by the bytes.
        ASSERT_TRUE(builder.AddFile("Datas\\UI\\pic\\p.dds", MakePlaceholderPng(20, 10, 0xFF336699),
                                    EntryStore::Plain));
        ASSERT_TRUE(builder.AddFile("Datas\\UI\\pic\\list.an",
                                    "a.png\r\nmissing.png\r\n\r\nc.dds\r\n", EntryStore::Plain));
        ASSERT_TRUE(builder.AddFile("Datas\\UI\\pic\\big.png", BigPng(), EntryStore::Plain));
        std::string png = MakePlaceholderPng(16, 16, 0xFF000000);
        ASSERT_TRUE(builder.AddFile("Datas\\UI\\pic\\cut.png", png.substr(0, png.size() / 2),
                                    EntryStore::Plain));
        std::string dds = MakePlaceholderDds(64, 64, 0xFF000000, TexFormat::Dxt3);
        ASSERT_TRUE(
            builder.AddFile("Datas\\UI\\pic\\cut.dds", dds.substr(0, 200), EntryStore::Plain));
        BuildAndStart(builder);
        SetCurrentPack("Datas\\UI.bin");
    }
};

TEST_F(TextureMgr, ReleasedAndRecreatedTextureMakesTheOldHandleStale) {
    const uint32_t first =
        m_textures->CreateBlank("target", 8, 8, TEXKIND_RENDERTARGET, TexFormat::A8R8G8B8);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(m_textures->CreateBlank("TARGET", 8, 8, TEXKIND_RENDERTARGET, TexFormat::A8R8G8B8),
              first);  // shared by name, one more reference
    EXPECT_NE(m_sys->ResolveTexture(first), 0u);
    m_textures->Release(first);
    EXPECT_TRUE(m_textures->IsValid(first));
    m_textures->Release(first);
    EXPECT_FALSE(m_textures->IsValid(first));

    const uint32_t second =
        m_textures->CreateBlank("target", 8, 8, TEXKIND_RENDERTARGET, TexFormat::A8R8G8B8);
    EXPECT_EQ(second & 0xFFFF, first & 0xFFFF);  // the slot is used again...
    EXPECT_NE(second, first);                    // ...under a new generation
    // The stale handle resolves to nothing anywhere, and every operation ignores it.
    EXPECT_EQ(m_sys->ResolveTexture(first), 0u);
    EXPECT_EQ(m_textures->GetImageWidth(first), 0u);
    EXPECT_EQ(m_textures->GetSurfaceHeight(first), 0u);
    m_textures->Release(first);
    m_textures->AddRef(first);
    EXPECT_EQ(m_textures->GetRefCount(second), 1);
    m_sys->SetTexture(0, first);
    EXPECT_EQ(m_device->GetTexture(0), 0u);
    m_sys->SetTexture(0, second);
    EXPECT_EQ(m_device->GetTexture(0), m_textures->GetD3DTexture(second));
    EXPECT_EQ(m_textures->GetImageWidth(0), 0u);
    TexFrame none;
    m_textures->FillFrame(&none);
    EXPECT_EQ(none.flag, 0);
}

TEST_F(TextureMgr, GenerationsWrapToOneNeverZero) {
    uint32_t previous = 0;
    bool     wrapped  = false;
    for (int i = 0; i < 65536 + 2; ++i) {
        const uint32_t h = m_textures->CreateBlank("w", 1, 1, TEXKIND_PLAIN, TexFormat::A8R8G8B8);
        ASSERT_NE(h >> 16, 0u);
        wrapped = wrapped || (previous >> 16) > (h >> 16);
        if ((previous >> 16) == 0xFFFF) {
            EXPECT_EQ(h >> 16, 1u);
        }
        previous = h;
        m_textures->Release(h);
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(TextureMgr, PicturesKeepTheirSizeAndThePaddedSurface) {
    const uint32_t a = m_textures->Load("pic\\a.png");
    ASSERT_NE(a, 0u);
    EXPECT_EQ(m_textures->Load("PIC\\A.PNG"), a);
    EXPECT_EQ(m_textures->GetRefCount(a), 2);
    EXPECT_EQ(m_textures->GetImageWidth(a), 20u);
    EXPECT_EQ(m_textures->GetImageHeight(a), 10u);
    EXPECT_EQ(m_textures->GetSurfaceWidth(a), 32u);
    EXPECT_EQ(m_textures->GetSurfaceHeight(a), 16u);
    // The picture sits at the top left of the surface; the padding is clear.
    const TextureId  id     = m_textures->GetD3DTexture(a);
    const LockedRect locked = m_device->LockTexture(id, 0, DevLock::ReadOnly);
    ASSERT_NE(locked.bits, nullptr);
    const auto* bytes  = static_cast<const uint8_t*>(locked.bits);
    uint32_t    inside = 0, padding = 0;
    std::memcpy(&inside, bytes + 5 * locked.pitch + 5 * 4, 4);
    std::memcpy(&padding, bytes + 5 * locked.pitch + 25 * 4, 4);
    m_device->UnlockTexture(id, 0);
    EXPECT_EQ(inside, 0xFF336699u);
    EXPECT_EQ(padding, 0u);

    const TexFrame frame = m_textures->LoadFrame("pic\\a.png");
    EXPECT_EQ(frame.texture, a);
    EXPECT_EQ(frame.right, 20);
    EXPECT_EQ(frame.bottom, 10);
    EXPECT_EQ(frame.flag, 1);
    EXPECT_EQ(m_textures->GetLoadedCount(), 1u);
}

// Every byte of a large surface: the picture as decoded at the top left, zero elsewhere, when
// the picture is decoded and when it is found decoded, and however the memory was used before.
TEST_F(TextureMgr, ALargeSurfaceHoldsThePictureAndZeroAroundIt) {
    const std::string png = BigPng();
    DecodedImage      image;
    std::string       error;
    ASSERT_TRUE(
        DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &image, &error))
        << error;
    for (const char* load : {"first", "again"}) {
        SCOPED_TRACE(load);
        const TextureId dirty =
            m_device->CreateTexture({256, 128, 1, TexFormat::A8R8G8B8, DevUsage::FilledWhole});
        const LockedRect scribble = m_device->LockTexture(dirty, 0, 0);
        ASSERT_NE(scribble.bits, nullptr);
        std::memset(scribble.bits, 0x5A, size_t{scribble.pitch} * 128);
        m_device->UnlockTexture(dirty, 0);
        m_device->ReleaseTexture(dirty);

        const uint32_t handle = m_textures->Load("pic\\big.png");
        ASSERT_NE(handle, 0u);
        ASSERT_EQ(m_textures->GetSurfaceWidth(handle), 256u);
        ASSERT_EQ(m_textures->GetSurfaceHeight(handle), 128u);
        const TextureId  id     = m_textures->GetD3DTexture(handle);
        const LockedRect locked = m_device->LockTexture(id, 0, DevLock::ReadOnly);
        ASSERT_NE(locked.bits, nullptr);
        const auto* const bytes = static_cast<const uint8_t*>(locked.bits);
        for (uint32_t y = 0; y < 128; ++y) {
            const uint8_t* const row     = bytes + size_t{y} * locked.pitch;
            const size_t         picture = y < 70 ? 130 * 4 : 0;
            if (picture != 0) {
                EXPECT_TRUE(std::equal(row, row + picture, image.bgra.data() + y * picture))
                    << "row " << y;
            }
            EXPECT_EQ(std::count(row + picture, row + 256 * 4, 0),
                      static_cast<ptrdiff_t>(256 * 4 - picture))
                << "row " << y;
        }
        m_device->UnlockTexture(id, 0);
        m_textures->Release(handle);
        EXPECT_FALSE(m_textures->IsValid(handle));
    }
}

TEST_F(TextureMgr, PngRequestServedByTheDdsTwin) {
    const uint32_t b = m_textures->Load("pic\\b.png");
    ASSERT_NE(b, 0u);
    // The request named ".png": the size is the DDS's own, not its reserved words.
    EXPECT_EQ(m_textures->GetImageWidth(b), 128u);
    EXPECT_EQ(m_textures->GetImageHeight(b), 64u);
    TextureDesc desc;
    ASSERT_TRUE(m_device->GetTextureDesc(m_textures->GetD3DTexture(b), &desc));
    EXPECT_EQ(desc.format, TexFormat::Dxt1);

    // Asked for by its own name it is another entry, sized by its reserved words.
    const uint32_t direct = m_textures->Load("pic\\b.dds");
    EXPECT_NE(direct, b);
    EXPECT_EQ(m_textures->GetImageWidth(direct), 100u);
}

TEST_F(TextureMgr, DdsRequestTakesThePictureSizeFromTheReservedWords) {
    m_textures->ReleaseAll();
    const uint32_t b = m_textures->Load("pic\\B.DDS");
    ASSERT_NE(b, 0u);
    EXPECT_EQ(m_textures->GetImageWidth(b), 100u);
    EXPECT_EQ(m_textures->GetImageHeight(b), 50u);
    EXPECT_EQ(m_textures->GetSurfaceWidth(b), 128u);
    const uint32_t c = m_textures->Load("pic\\c.dds");
    EXPECT_EQ(m_textures->GetImageWidth(c), 32u);  // reserved words 0: the surface size
    EXPECT_EQ(m_textures->GetImageHeight(c), 16u);
}

TEST_F(TextureMgr, APngUnderADdsNameKeepsItsOwnSize) {
    const uint32_t p = m_textures->Load("pic\\p.dds");
    ASSERT_NE(p, 0u);
    EXPECT_EQ(m_textures->GetImageWidth(p), 20u);
    EXPECT_EQ(m_textures->GetImageHeight(p), 10u);
    EXPECT_EQ(m_textures->GetSurfaceWidth(p), 32u);
}

TEST_F(TextureMgr, DamagedAndMissingPicturesGiveHandleZero) {
    CLogCapture log;
    EXPECT_EQ(m_textures->Load("pic\\cut.png"), 0u);
    EXPECT_EQ(m_textures->Load("pic\\cut.dds"), 0u);
    EXPECT_EQ(m_textures->Load("pic\\none.png"), 0u);
    EXPECT_TRUE(log.Holds("bad picture pic\\cut.png"));
    EXPECT_TRUE(log.Holds("DDS pixel data cut short"));
    EXPECT_EQ(m_textures->GetLoadedCount(), 0u);
}

TEST_F(TextureMgr, TextureLists) {
    std::vector<uint32_t> handles = {7, 7};
    EXPECT_EQ(m_textures->LoadList("pic\\list.txt", &handles), 0u);
    EXPECT_EQ(handles.size(), 2u);  // left as it was

    const uint32_t last = m_textures->LoadList("pic\\LIST.AN", &handles);
    ASSERT_EQ(handles.size(), 3u);  // the empty line is skipped
    EXPECT_NE(handles[0], 0u);
    EXPECT_EQ(handles[1], 0u);  // the missing picture keeps its place
    EXPECT_EQ(handles[2], last);
    EXPECT_EQ(m_textures->GetImageWidth(last), 32u);
}

TEST_F(TextureMgr, LoadsFromSeveralThreadsShareOneTexture) {
    std::vector<std::thread> threads;
    std::vector<uint32_t>    handles(4);
    for (size_t i = 0; i < handles.size(); ++i) {
        threads.emplace_back([&, i] {
            SetCurrentPack("Datas\\UI.bin");
            handles[i] = m_textures->Load("pic\\a.png");
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const uint32_t h : handles) {
        EXPECT_EQ(h, handles[0]);
    }
    EXPECT_EQ(m_textures->GetRefCount(handles[0]), 4);
    // Made on other threads: the device uploads it on the main thread at the next frame.
    const TextureId id = m_textures->GetD3DTexture(handles[0]);
    EXPECT_TRUE(m_device->IsTexturePending(id));
    m_device->BeginScene();
    EXPECT_FALSE(m_device->IsTexturePending(id));
    m_device->EndScene();
}

TEST_F(TextureMgr, DeviceLossRemakesOnlyTexturesOutsideTheManagedPool) {
    const uint32_t target =
        m_textures->CreateBlank("rt", 16, 16, TEXKIND_RENDERTARGET, TexFormat::A8R8G8B8);
    const uint32_t  a      = m_textures->Load("pic\\a.png");
    const TextureId before = m_textures->GetD3DTexture(target);
    const TextureId kept   = m_textures->GetD3DTexture(a);
    m_textures->OnLostDevice();
    EXPECT_EQ(m_textures->GetD3DTexture(target), 0u);
    m_textures->OnResetDevice();
    EXPECT_NE(m_textures->GetD3DTexture(target), 0u);
    EXPECT_NE(m_textures->GetD3DTexture(target), before);
    EXPECT_EQ(m_textures->GetD3DTexture(a), kept);
}

TEST(PowerOfTwo, BelowAndAtLeast) {
    const struct {
        uint32_t n, below;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {800, 512}, {1024, 512}};
    for (const auto& c : cases) {
        EXPECT_EQ(PowerOfTwoBelow(c.n), c.below) << c.n;
    }
}

}  // namespace
