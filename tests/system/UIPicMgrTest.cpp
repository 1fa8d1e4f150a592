#include "system/UIPicMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Gfx2dFixture.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/MrvException.h"
#include "system/UIPicPreloader.h"
#include "system/UIPicSet.h"

namespace {

constexpr const char* LOGIN_SET = R"(
texture login\btn.png 64 32 ff2040c0
texture login\bg.png 100 50 ff000000
anim BtnOK
frame login\btn.png 0 0 32 16
frame login\btn.png 32 0 64 16
frame login\btn.png 0 16 32 32
anim background
frame login\bg.png
anim broken
frame 7 0 0 1 1           # no such texture: left out
frame login\btn.png 1 2 3 4
list login\spin.an btn.png bg.png
)";

class UIPicMgr : public Gfx2dTest {
protected:
    void SetUp() override {
        CPackBuilder builder;
        AddPicSet(builder, "login\\", LOGIN_SET);
        AddPicSet(builder, "other\\", "texture login\\btn.png\nanim btnok\nframe 0\nanim x\n");
        // A set whose ani.dat points past ann.dat.
        PicSetSource bad;
        bad.textures.push_back({"login\\btn.png"});
        bad.anims.push_back({"far", {{0, 0, 0, 4, 4, 1}, {0, 0, 0, 8, 8, 1}}});
        std::string ani = EncodeAniDat(bad.anims);
        ani[264]        = 5;  // five frames claimed, two stored
        ASSERT_TRUE(builder.AddFile("Datas\\UI\\bad\\ani.dat", ani + "tail", EntryStore::Plain));
        ASSERT_TRUE(
            builder.AddFile("Datas\\UI\\bad\\ann.dat", EncodeAnnDat(bad.anims), EntryStore::Plain));
        ASSERT_TRUE(builder.AddFile("Datas\\UI\\bad\\pid.dat", EncodePidDat({"login\\btn.png"}),
                                    EntryStore::Plain));
        BuildAndStart(builder);
    }

    CUIPicMgr m_pics;
};

TEST_F(UIPicMgr, LookupsByNameInAnyCase) {
    ASSERT_TRUE(m_pics.LoadPics("login\\"));
    std::vector<TexFrame> frames;
    const TexFrame        first = m_pics.GetAnim("BtnOK", &frames);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_NE(first.texture, 0u);
    EXPECT_EQ(first.right, 32);
    EXPECT_EQ(frames[1].left, 32);
    EXPECT_EQ(m_pics.GetAnim("BTNOK").texture, first.texture);
    EXPECT_EQ(m_pics.GetAnimF(nullptr, "%s%s", "Btn", "Ok").right, 32);

    // A frame of flag 0 gets the whole picture as its rectangle, with the flag set.
    const TexFrame whole = m_pics.GetAnim("background");
    EXPECT_EQ(whole.flag, 1);
    EXPECT_EQ(whole.right, 100);
    EXPECT_EQ(whole.bottom, 50);
    int32_t w = 0, h = 0;
    m_pics.GetAnimSize("BtnOk", &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);

    // A frame naming a texture outside the list is left out.
    m_pics.GetAnim("broken", &frames);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bottom, 4);

    frames.resize(4);
    const TexFrame none = m_pics.GetAnim("nothing", &frames);
    EXPECT_EQ(none.texture, 0u);
    EXPECT_TRUE(frames.empty());
}

// Layouts load on other threads while a check swaps its watch in and out, as the screens walk
// does on its first frame; a watch is told of one lookup at a time.
TEST_F(UIPicMgr, AWatchSwappedWhileOtherThreadsLookUpSeesOneLookupAtATime) {
    ASSERT_TRUE(m_pics.LoadPics("login\\"));
    std::atomic<int>  inside{0};
    std::atomic<bool> overlapped{false};
    constexpr int     LOOKERS = 4;
    std::atomic<int>  looking{LOOKERS};
    size_t            told  = 0;  // unguarded: the watch is its only writer
    const auto        watch = [&](const std::string&, bool) {
        overlapped = overlapped || inside.fetch_add(1) != 0;
        ++told;
        inside.fetch_sub(1);
    };
    m_pics.SetLookupWatch(watch);
    std::vector<std::thread> lookers;
    for (int i = 0; i < LOOKERS; ++i) {
        lookers.emplace_back([&] {
            for (int lookup = 0; lookup < 5000; ++lookup) {
                m_pics.GetAnim("BtnOK");
            }
            --looking;
        });
    }
    for (int swap = 1; looking > 0; ++swap) {
        m_pics.SetLookupWatch(swap % 2 == 0 ? CUIPicMgr::LookupWatch(watch)
                                            : CUIPicMgr::LookupWatch());
    }
    for (std::thread& looker : lookers) {
        looker.join();
    }
    m_pics.SetLookupWatch({});
    EXPECT_FALSE(overlapped);
    EXPECT_GT(told, 0u);
}

TEST_F(UIPicMgr, EachFrameHoldsAReferenceAndUnloadGivesThemBack) {
    ASSERT_TRUE(m_pics.LoadPics("login\\"));
    const uint32_t btn = m_pics.GetAnim("btnok").texture;
    EXPECT_EQ(m_textures->GetRefCount(btn), 4);  // three frames and one of "broken"
    ASSERT_TRUE(m_pics.LoadPics("LOGIN\\"));     // nothing new, no new references
    EXPECT_EQ(m_textures->GetRefCount(btn), 4);
    // A second set naming a loaded animation keeps the first frames.
    ASSERT_TRUE(m_pics.LoadPics("other\\"));
    EXPECT_EQ(m_pics.GetAnim("btnok").right, 32);
    EXPECT_TRUE(m_pics.HasAnim("x"));

    m_pics.UnloadPics("other\\");  // removes btnok and x
    EXPECT_FALSE(m_pics.HasAnim("btnok"));
    EXPECT_EQ(m_textures->GetRefCount(btn), 1);
    m_pics.UnloadPics("login\\");
    EXPECT_FALSE(m_textures->IsValid(btn));
    EXPECT_EQ(m_pics.GetAnimCount(), 0u);
    m_pics.UnloadPics("login\\");  // a set not loaded releases nothing
}

// The failure's box names the set's folder, without its trailing separator before the "!".
TEST_F(UIPicMgr, MissingSetsThrowAndLeaveThePackAndLockFree) {
    const struct {
        const char* name;
        void (*call)(CUIPicMgr&);
        const char* said;
    } cases[] = {
        {"load", [](CUIPicMgr& pics) { pics.LoadPics("nothere\\"); },
         "Fail to Load CUIPics nothere!"},
        {"unload", [](CUIPicMgr& pics) { pics.UnloadPics("nothere\\"); },
         "Fail to Unload CUIPics nothere!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call(m_pics);
            ADD_FAILURE() << "no failure";
        } catch (const CMrvException& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(GetPackPath("x"), GbkToUpper(GetStartDirectory()) + "\\x");
    std::thread other([] { std::lock_guard<std::recursive_mutex> lock(GetPicLock()); });
    other.join();
}

TEST_F(UIPicMgr, RecordsPastTheEndOfTheirFilesAreCut) {
    CLogCapture log;
    ASSERT_TRUE(m_pics.LoadPics("bad\\"));
    std::vector<TexFrame> frames;
    m_pics.GetAnim("far", &frames);
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_TRUE(log.Holds("has 5 frames, ann.dat holds 2 of them"));
}

TEST_F(UIPicMgr, FrameListsAreReadOnceAndCached) {
    SetCurrentPack("Datas\\UI.bin");
    std::vector<TexFrame> frames;
    const TexFrame        last = m_pics.GetAnimList("login\\spin.an", &frames);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(last.right, 100);
    const uint32_t btn = frames[0].texture;
    EXPECT_EQ(m_textures->GetRefCount(btn), 1);
    m_pics.GetAnimList("login\\spin.an", &frames);  // from the cache: no new reference
    EXPECT_EQ(m_textures->GetRefCount(btn), 1);
    EXPECT_EQ(m_pics.GetAnimList("login\\btn.png").texture, 0u);
    m_pics.ReleaseAnimLists();
    EXPECT_FALSE(m_textures->IsValid(btn));
}

TEST_F(UIPicMgr, AStateChangeEndsAGroupLoadBetweenTwoTextures) {
    CUIPicPreloader preloader;
    preloader.SetGroupStatus(3, PRELOAD_REQUESTED);
    preloader.m_changePending = 1;
    EXPECT_TRUE(m_pics.LoadPics("login\\", 0)) << "a load for no group never stops";
    m_pics.UnloadPics("login\\");
    EXPECT_FALSE(m_pics.LoadPics("login\\", 3));
    EXPECT_EQ(preloader.m_changePending, 0) << "the change is taken up";
    EXPECT_EQ(m_pics.GetAnimCount(), 0u);
    EXPECT_TRUE(m_pics.LoadPics("login\\", 3));
    EXPECT_EQ(m_pics.GetAnimCount(), 3u);
}

TEST_F(UIPicMgr, AnimationFramesAdvanceWithTheClock) {
    ASSERT_TRUE(m_pics.LoadPics("login\\"));
    CManualClockScope clock(1000);
    CPicAnimation     anim;
    anim.SetAnimation("BtnOK");
    anim.SetFrameTime(100);
    anim.SetRepeat(2);
    const struct {
        uint32_t advance;
        int32_t  left;  // of the frame shown
        bool     finished;
    } steps[] = {{0, 0, false},    {99, 0, false}, {1, 32, false}, {100, 0, false},
                 {250, 32, false}, {50, 0, false}, {100, 0, true}, {1000, 0, true}};
    for (const auto& step : steps) {
        clock.Advance(step.advance);
        EXPECT_EQ(anim.Update().left, step.left) << ClockNowMs();
        EXPECT_EQ(anim.IsFinished(), step.finished) << ClockNowMs();
    }
    // Paused time does not count.
    anim.SetRepeat(-1);
    anim.Rewind();
    anim.SetPaused(true);
    clock.Advance(500);
    anim.SetPaused(false);
    clock.Advance(150);
    EXPECT_EQ(anim.Update().left, 32);
}

TEST(UIPicSet, ReadersCheckEveryRecord) {
    std::string pid(260, 'n');  // a name without its NUL
    EXPECT_EQ(ReadPicSetTextures(reinterpret_cast<const uint8_t*>(pid.data()), pid.size(), "")
                  .front()
                  .size(),
              259u);
    const std::string ann(21 * 2, '\0');
    PicSetAnimRecord  anim{"a", 0x7FFFFFF0u, 0xFFFFFFFFu};
    EXPECT_TRUE(ReadPicSetFrames(reinterpret_cast<const uint8_t*>(ann.data()), ann.size(), anim, "")
                    .empty());
    anim.offset = 21;
    EXPECT_EQ(
        ReadPicSetFrames(reinterpret_cast<const uint8_t*>(ann.data()), ann.size(), anim, "").size(),
        1u);
}

}  // namespace
