/*
 * Tests camera playback from the bytes of a track file up to the manager that switches between
 * cameras. The first tests parse tracks and sets straight from memory. The fixture then packs
 * small tracks into an archive, starts it and creates a manager, which loads sets from the pack
 * into its lists. Time moves only when a test advances the scene clock, and a camera takes it in
 * at its next Advance or at the manager's Update, so the tests pair the two calls. The last test
 * drives the free camera from a set of held keys.
 */
#include "system/CameraMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "CameraWriter.h"
#include "SceneClock.h"
#include "platform/InputKeys.h"
#include "platform/MrvException.h"
#include "system/InputMgrDInput.h"

namespace {

// The span borrows the string's memory, so a temporary passed here is gone at the end of the full
// expression. The calls below parse within that same expression.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Compares with an absolute tolerance of 0.001 on each axis, because many of these vectors come
// out of float arithmetic and normalising.
void ExpectCameraVec(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

// Little-endian fields written from the format's tables, not by our writer.
struct RawFile {
    std::string bytes;
    // Adds no terminating zero. Where the format wants one, as after the names in a camera set,
    // the caller writes it with U8(0).
    RawFile&    Text(const char* s) { return bytes.append(s), *this; }
    RawFile&    U8(uint8_t v) { return bytes.push_back(static_cast<char>(v)), *this; }
    RawFile&    U32(uint32_t v) {
           // Low byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
           for (int i = 0; i < 4; ++i) {
               bytes.push_back(static_cast<char>(v >> (8 * i)));
        }
           return *this;
    }
    RawFile& F(std::initializer_list<float> values) {
        for (const float v : values) {
            // Copies the float as it lies in memory, which gives the file's byte order on a
            // little-endian host.
            bytes.append(reinterpret_cast<const char*>(&v), 4);
        }
        return *this;
    }
};

TEST(CameraTrack, FixedBytesOfVersionsTwoAndFourRead) {
    // Version 2: an eye per frame, one fixed target.
    const std::string v2 = RawFile{}
                               .Text("CV0000000002")
                               .U32(1000)
                               .U8(1)
                               .U32(2)
                               .F({1, 2, 3, 9, 4, 5, 6, 9})
                               .F({0, 1, 0, 1, 0, 0})
                               .F({7, 8, 9, 9})
                               .bytes;
    CameraTrackData track;
    std::string     error;
    ASSERT_TRUE(ParseCameraTrack(Bytes(v2), &track, &error)) << error;
    EXPECT_EQ(track.duration, 1000u);
    EXPECT_EQ(track.frameCount, 2u);
    // Version 2 has a single flag byte, and it belongs to the target. The version 4 file below has
    // two, the eye's before the target's.
    EXPECT_EQ(track.fixedEye, 0);
    EXPECT_EQ(track.fixedTarget, 1);
    ASSERT_EQ(track.eyes.size(), 2u);
    // Eyes and targets take four floats each and ups take three. The second eye starts at 4 only
    // if the reader steps over the 9 that ends the first one.
    EXPECT_EQ(track.eyes[1].x, 4.0f);
    ASSERT_EQ(track.ups.size(), 2u);
    EXPECT_EQ(track.ups[1].x, 1.0f);
    ASSERT_EQ(track.targets.size(), 1u);
    EXPECT_EQ(track.targets[0].z, 9.0f);

    // Version 4 with both fixed: one eye, one up, one target; a timed camera.
    const std::string v4 = RawFile{}
                               .Text("CV0000000004")
                               .U32(500)
                               .U8(1)
                               .U8(1)
                               .U32(30)
                               .F({1, 2, 3, 0})
                               .F({0, 0, 1})
                               .F({4, 5, 6, 0})
                               .bytes;
    // Parses into the track that still holds version 2 data, so the arrays have to be replaced,
    // not extended: one up is expected afterwards, not three.
    ASSERT_TRUE(ParseCameraTrack(Bytes(v4), &track, &error)) << error;
    EXPECT_EQ(track.frameCount, 30u);
    EXPECT_EQ(track.ups.size(), 1u);
    CCamera camera;
    camera.SetTrack(std::move(track), false);
    EXPECT_TRUE(camera.IsTimed());
    ExpectCameraVec(camera.GetUp(), {0, 0, 1});
    ExpectCameraVec(camera.GetTarget(), {4, 5, 6});
}

TEST(CameraTrack, EveryVersionRoundTripsThroughTheWriter) {
    for (const uint32_t version : {2u, 3u, 4u}) {
        for (const bool fixedEye : {false, true}) {
            // The trace packs both loop variables into one number: 31 is version 3 with a fixed
            // eye.
            SCOPED_TRACE(version * 10 + fixedEye);
            CameraTrackRecord record;
            record.version     = version;
            record.duration    = 300;
            record.frameCount  = 3;
            record.fixedEye    = fixedEye;
            record.fixedTarget = true;
            record.eyes        = {{0, 0, -10}, {0, 0, -20}, {0, 0, -30}};
            // One up is given for three frames, yet three are expected back when the eye moves, so
            // the list is filled up on the way through the file.
            record.ups         = {{0, 1, 0}};
            record.targets     = {{1, 1, 1}};
            CameraTrackData track;
            std::string     error;
            ASSERT_TRUE(ParseCameraTrack(Bytes(EncodeCameraTrack(record)), &track, &error))
                << error;
            // Version 2 can't store a fixed eye, so the request is dropped and all three eyes come
            // back, the last at -30. With a fixed eye in versions 3 and 4 just the first survives,
            // at -10.
            const bool eyeFixed = fixedEye && version != 2;
            EXPECT_EQ(track.eyes.size(), eyeFixed ? 1u : 3u);
            EXPECT_EQ(track.ups.size(), eyeFixed ? 1u : 3u);
            EXPECT_EQ(track.eyes.back().z, eyeFixed ? -10.0f : -30.0f);
        }
    }
}

TEST(CameraTrack, BadFilesAreRefusedWithTheReason) {
    CameraTrackRecord good;
    good.duration   = 100;
    good.frameCount = 4;
    good.eyes = good.targets = good.ups = {{0, 0, 0}};
    const std::string whole             = EncodeCameraTrack(good);
    std::string       noFrames          = whole;
    // The frame count sits at bytes 18 to 21, after 12 bytes of magic, 4 of duration and 2 flags.
    // These offsets move if the header of the writer's default version changes.
    noFrames[18] = noFrames[19] = noFrames[20] = noFrames[21] = 0;
    std::string manyFrames                                    = whole;
    manyFrames[21]      = 0x40;  // 2^30 frames in a file of a few bytes
    std::string unknown = whole;
    unknown[11]         = '5';
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // Twenty bytes end in the middle of the frame count, so that case fails in the header.
    // Dropping just the last byte leaves the header whole and cuts the final array, which is a
    // different reason.
    const Case cases[] = {
        {"empty", "", "less than a magic"},
        {"unknown magic", unknown, "unknown magic"},
        {"other magic", "RIFF0000000000000000000000", "unknown magic"},
        {"short header", whole.substr(0, 20), "header ends early"},
        {"no frames", noFrames, "no frames"},
        {"frames past the end", manyFrames, "promises"},
        {"arrays cut", whole.substr(0, whole.size() - 1), "promises"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraTrackData track;
        std::string     error;
        EXPECT_FALSE(ParseCameraTrack(Bytes(c.bytes), &track, &error));
        // Looks for a fragment of the message, so the text around it may change, but the words in
        // the table have to stay in the parser's errors.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }

    std::vector<std::string> entries;
    std::string              error;
    // The count says three names and the data holds one. The parse fails as a whole and leaves the
    // list empty instead of handing over the one name it could read.
    EXPECT_FALSE(
        ParseCameraSet(Bytes(RawFile{}.U32(3).Text("a.cdt").U8(0).bytes), &entries, &error));
    EXPECT_NE(error.find("promises 3"), std::string::npos) << error;
    EXPECT_TRUE(entries.empty());
    // A lone zero byte is a valid, empty name and counts towards the promised two.
    ASSERT_TRUE(ParseCameraSet(Bytes(RawFile{}.U32(2).Text("a.cdt:1").U8(0).U8(0).bytes), &entries,
                               &error));
    EXPECT_EQ(entries, (std::vector<std::string>{"a.cdt:1", ""}));
}

TEST(CameraTrack, EntriesNameTheFileAndTheOffset) {
    struct Case {
        const char* text;
        const char* file;
        int32_t     number;
    };
    // With a colon, the number is the one after the first colon, so a.cdt:7:2 gives 7. Without one
    // it comes from digits at the start of the name: 6.cdt gives 6, while the 1 inside sea_1.cdt
    // is not picked up.
    const Case cases[] = {
        {"sea_1.cdt:1", "sea_1.cdt", 1}, {"sea_1.cdt:0", "sea_1.cdt", 0},
        {"sea_1.cdt", "sea_1.cdt", 0},   {"6.cdt", "6.cdt", 6},
        {"a.cdt:7:2", "a.cdt", 7},       {"", "", 0},
    };
    for (const Case& c : cases) {
        const CameraEntry entry = ParseCameraEntry(c.text);
        EXPECT_EQ(entry.file, c.file) << c.text;
        EXPECT_EQ(entry.number, c.number) << c.text;
    }
}

// A pack of camera tracks and sets, a hand-driven scene clock and a camera manager.
class Cameras : public ArchiveTest {
protected:
    // The archive has to be built and started before a test loads a set, since the manager reads
    // its sets and tracks from the pack.
    void SetUp() override {
        CPackBuilder builder;
        // Three-frame tracks that fly along z, a timed still and a track of duration 0.
        for (const char* name : {"a.cdt", "b.cdt", "c.cdt", "sea_1.cdt", "6.cdt"}) {
            // Three frames in 300 ms make 100 ms a frame, which the list test relies on for its
            // steps.
            Add(builder, name, Track(3, 300, name[0] == 'b' ? 100.0f : 0.0f));
        }
        CameraTrackRecord still = TrackRecord(1, 500, 0);
        still.fixedEye = still.fixedTarget = true;
        Add(builder, "still.cdt", EncodeCameraTrack(still));
        Add(builder, "instant.cdt", Track(5, 0, 0));
        // The magic has the right form but an unknown version, so the file opens and then fails in
        // the parser, unlike missing.cdt, which can't be opened.
        Add(builder, "bad.cdt", "CV0000000009");
        const auto set = [&](const char* name, std::vector<std::string> entries) {
            Add(builder, name, EncodeCameraSet(entries));
        };
        // These ids each fill a different list, A to F in the order 10, 74, 76, 125, 134, 130, so
        // one set of tracks serves the whole list test.
        for (const int32_t id : {10, 74, 76, 125, 134, 130}) {
            set(CCameraMgr::GetCameraSetName(id), {"a.cdt", "b.cdt", "c.cdt"});
        }
        set(CCameraMgr::GetCameraSetName(9), {"a.cdt", "missing.cdt", "bad.cdt", "..\\a.cdt"});
        set(CCameraMgr::GetCameraSetName(13), {"sea_1.cdt:1", "sea_1.cdt:0", "sea_1.cdt", "6.cdt"});
        set(CCameraMgr::GetCameraSetName(1), {"a.cdt"});
        set("ItemOP.cdt", {"still.cdt", "a.cdt"});
        BuildAndStart(builder);
        m_mgr = std::make_unique<CCameraMgr>();
    }
    // Destroys the manager while the clock and the archive still exist; the base class ends the
    // archive later, in its destructor.
    void TearDown() override { m_mgr.reset(); }

    static std::string Track(uint32_t frames, uint32_t duration, float x) {
        return EncodeCameraTrack(TrackRecord(frames, duration, x));
    }
    static CameraTrackRecord TrackRecord(uint32_t frames, uint32_t duration, float x) {
        CameraTrackRecord record;
        record.version    = 3;
        record.duration   = duration;
        record.frameCount = frames;
        for (uint32_t i = 0; i < frames; ++i) {
            // The eye's z tells which frame is shown: frame 0 is at -100 and frame 3 at -103.
            record.eyes.push_back({x, 0, -100.0f - static_cast<float>(i)});
        }
        record.ups         = {{0, 1, 0}};
        record.targets     = {{x, 0, 0}};
        record.fixedTarget = true;
        return record;
    }
    static void Add(CPackBuilder& builder, const std::string& name, const std::string& bytes) {
        // A failed ASSERT returns from this helper, not from SetUp, so the fixture goes on
        // building the pack although the test is already marked as failed.
        ASSERT_TRUE(builder.AddFile("Datas\\Camera\\" + name, bytes, EntryStore::Plain));
    }

    // Finds the camera by its address and gives -1 when the one in use isn't in this list. The
    // manager is a parameter because the list test makes its own.
    static int32_t CurrentIndexIn(const CCameraMgr& mgr, CameraList list) {
        for (uint32_t i = 0; i < mgr.GetListCount(list); ++i) {
            if (mgr.GetListCamera(list, i) == mgr.GetCurrentCamera()) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }

    // Declared before m_mgr, so it is destroyed after it. Cameras aren't handed this clock, but
    // they follow it.
    CTestSceneClock             m_clock{1000};
    std::unique_ptr<CCameraMgr> m_mgr;
};

TEST_F(Cameras, TracksStepAtTheirSpeedAndEndOnTheirLastFrame) {
    CCamera camera;
    camera.SetTrack(
        [] {
            CameraTrackData track;
            std::string     error;
            EXPECT_TRUE(
                ParseCameraTrack(Bytes(EncodeCameraTrack(TrackRecord(4, 400, 0))), &track, &error));
            return track;
        }(),
        false);
    EXPECT_FLOAT_EQ(camera.GetSpeed(), 4.0f / 400.0f);
    int ends = 0;
    camera.m_endListeners.Add(NewDelegateFn<>([&] { ++ends; }));
    struct Step {
        uint32_t ms, frame;
        int      ends;
    };
    // 0.01 frames a millisecond: 99 ms is no step (the start time stays), 1 more is one. A step
    // past the last frame ends the track there, and so does every step while it is held.
    const Step steps[] = {{99, 0, 0}, {1, 1, 0}, {250, 3, 0}, {100, 3, 1}, {100, 3, 2}};
    // From frame 1 at 100 ms, 250 ms more are two whole frames with 50 ms left over: frame 3, the
    // last, and no end yet. The next 100 ms make one further frame due, which ends the track.
    for (const Step s : steps) {
        m_clock.Advance(s.ms);
        camera.Advance();
        EXPECT_EQ(camera.GetFrame(), s.frame) << s.ms;
        EXPECT_EQ(ends, s.ends) << s.ms;
    }
    ExpectCameraVec(camera.GetEye(), {0, 0, -103});

    // Duration 0: over at the first advance, without a division by zero.
    SetCurrentPack("Datas\\Camera.bin");
    // FromEntry opens its file through the current pack, so the pack has to be selected first. The
    // track above was parsed from memory and needed none.
    std::unique_ptr<CCamera> instant = CCamera::FromEntry("instant.cdt");
    ASSERT_NE(instant, nullptr);
    // The listeners of all three cameras count into the same variable. Resetting it is enough, as
    // the earlier cameras are not advanced again.
    ends = 0;
    instant->m_endListeners.Add(NewDelegateFn<>([&] { ++ends; }));
    instant->Advance();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(instant->GetFrame(), 4u);

    // A timed still ends after its duration.
    std::unique_ptr<CCamera> still = CCamera::FromEntry("still.cdt");
    ASSERT_NE(still, nullptr);
    ends = 0;
    still->m_endListeners.Add(NewDelegateFn<>([&] { ++ends; }));
    // The limit is inclusive: 499 of 500 ms is not over, and exactly 500 is.
    m_clock.Advance(499);
    still->Advance();
    EXPECT_EQ(ends, 0);
    m_clock.Advance(1);
    still->Advance();
    EXPECT_EQ(ends, 1);
}

// A track shows the frame its clock has reached whatever the frame rate: the part of a frame
// left over at one step counts towards the next, and the track ends after its duration.
TEST_F(Cameras, TracksKeepTheirSpeedAtAnyFrameRate) {
    // 60 frames in 1000 ms: 0.06 a millisecond, less than one frame in a step of 16 ms.
    for (const uint32_t frameMs : {1u, 7u, 10u, 16u, 17u, 33u, 50u, 100u}) {
        SCOPED_TRACE(frameMs);
        CCamera         camera;
        CameraTrackData track;
        std::string     error;
        ASSERT_TRUE(
            ParseCameraTrack(Bytes(EncodeCameraTrack(TrackRecord(60, 1000, 0))), &track, &error));
        camera.SetTrack(std::move(track), false);
        int ends = 0;
        camera.m_endListeners.Add(NewDelegateFn<>([&] { ++ends; }));
        uint32_t at = 0;
        // Stops short of 1000 ms for every step size, so the end can fall only on the advance
        // after the loop. Steps of 16 ms stop at 992 and leave 8; steps of 100 stop at 900 and
        // leave 100.
        while (at + frameMs < 1000) {
            m_clock.Advance(frameMs);
            at += frameMs;
            camera.Advance();
            // Integer division gives the whole frames due: 960 / 1000 is frame 0 after 16 ms, and
            // 1920 / 1000 is frame 1 after 32. A camera that threw away the rest at each 16 ms
            // step would never leave frame 0.
            if (camera.GetFrame() != at * 60 / 1000) {
                ADD_FAILURE() << "at " << at << " ms the track shows frame " << camera.GetFrame()
                              << ", its clock has reached frame " << at * 60 / 1000;
                break;
            }
        }
        EXPECT_EQ(ends, 0);
        m_clock.Advance(1000 - at);
        camera.Advance();
        EXPECT_EQ(ends, 1);
        // At 1000 ms frame 60 would be due, one past the last index, so the track ends and holds
        // frame 59.
        EXPECT_EQ(camera.GetFrame(), 59u);
    }
}

TEST_F(Cameras, EntriesFollowTheOffsetByTheirNumber) {
    m_mgr->m_offset = {5, 0, 0};
    m_mgr->LoadCameraSet(13);
    ASSERT_EQ(m_mgr->GetListCount(CameraList::A), 4u);
    // The entries of set 13 carry the numbers 1, 0, 0 and 6. A number of 0 means the camera stays
    // where its track puts it.
    const bool follows[] = {true, false, false, true};
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CCamera* const camera = m_mgr->GetListCamera(CameraList::A, i);
        EXPECT_EQ(camera->FollowsOffset(), follows[i]);
        m_mgr->ChangeCamera(camera);
        m_mgr->m_applyOffset = 1;
        m_mgr->Update();
        // The clock stands still, so this is frame 0 at z -100. Eye and target move by the same 5
        // units, which keeps the direction of view.
        ExpectCameraVec(camera->GetEye(), {follows[i] ? 5.0f : 0.0f, 0, -100});
        ExpectCameraVec(camera->GetTarget(), {follows[i] ? 5.0f : 0.0f, 0, 0});
    }
}

TEST_F(Cameras, ListsWrapOrHoldTheirLast) {
    struct Case {
        CameraList           list;
        int32_t              setId;
        std::vector<int32_t> shown;  // the list camera in use at the start of each turn
    };
    const Case cases[] = {
        {CameraList::A, 10, {0, 1, 2, 0, 1}},  {CameraList::B, 74, {0, 1, 2, 0, 1}},
        {CameraList::C, 76, {0, 1, 2, 0, 1}},  {CameraList::D, 125, {0, 1, 2, 2, 2}},
        {CameraList::E, 134, {0, 1, 2, 2, 2}}, {CameraList::F, 130, {0, 1, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setId);
        std::vector<int32_t> ended;
        // A manager of its own for each case keeps the lists and listeners of one case out of the
        // next.
        CCameraMgr           mgr;
        mgr.m_cameraListeners.Add(NewDelegateFn<int32_t>([&](int32_t i) { ended.push_back(i); }));
        mgr.LoadCameraSet(c.setId);
        ASSERT_EQ(mgr.GetListCount(c.list), 3u);
        // Loading list F marks it as not done, and it becomes done again once its last camera has
        // ended, as checked below. The other lists leave it done.
        EXPECT_EQ(mgr.IsListFDone(), c.list != CameraList::F);
        switch (c.list) {
            case CameraList::A:
                mgr.StartMainList();
                break;
            case CameraList::B:
                mgr.StartListB();
                break;
            case CameraList::C:
                mgr.StartListC();
                break;
            case CameraList::E:
                mgr.StartListE();
                break;
            default:  // lists D and F are started by their states
                mgr.GetListCamera(c.list, 0)->Rewind();
                mgr.ChangeCamera(mgr.GetListCamera(c.list, 0));
        }
        std::vector<int32_t> shown;
        // A turn is 300 ms, the length of one track. The switch happens inside the third Update,
        // so the next turn already starts on the following camera.
        for (int turn = 0; turn < 5; ++turn) {
            shown.push_back(CurrentIndexIn(mgr, c.list));
            for (int step = 0; step < 3; ++step) {  // the third passes the last of three frames
                m_clock.Advance(100);
                mgr.Update();
            }
        }
        EXPECT_EQ(shown, c.shown);
        // A held last camera ends again at each step it is held, as itself.
        const std::vector<int32_t> held    = {0, 1, 2, 2, 2, 2, 2, 2, 2};
        const std::vector<int32_t> wrapped = {0, 1, 2, 0, 1};
        // The held result has nine ends: one for each of the first three turns, then one for each
        // of the six steps in the last two. A wrapping list ends once a turn, which makes five.
        // The lists that hold are those whose fifth turn shows camera 2.
        EXPECT_EQ(ended, c.shown.back() == 2 ? held : wrapped);
        if (c.list == CameraList::F) {
            EXPECT_TRUE(mgr.IsListFDone());
        }

        // Clearing empties the lists and their counts, and forgets a list camera in use.
        c.list == CameraList::F ? mgr.ClearListF() : mgr.ClearCameraLists();
        EXPECT_EQ(mgr.GetListCount(c.list), 0u);
        EXPECT_EQ(mgr.GetCurrentCamera(), nullptr);
        // Nothing is checked after this call: it has to get through with no list camera in use and
        // an empty list.
        mgr.Update();
    }
}

TEST_F(Cameras, EmptyListsAndBadSetsLeaveTheCurrentCamera) {
    CCamera mine;
    // The camera lives on the stack and the manager gets a plain pointer, so the manager must not
    // delete it.
    m_mgr->ChangeCamera(&mine);
    m_mgr->StartMainList();  // list A is empty
    m_mgr->SetAutoSwitch(false);
    m_mgr->OnMainListCameraEnd();
    m_mgr->StartListE();
    m_mgr->SetListEAutoSwitch(false);
    m_mgr->OnListECameraEnd();
    // Starting an empty list or reporting the end of one of its cameras has no camera to switch
    // to, so the pointer has to be the same as before.
    EXPECT_EQ(m_mgr->GetCurrentCamera(), &mine);
    m_mgr->StopListB();
    m_mgr->StopListC();
    EXPECT_EQ(m_mgr->GetCurrentCamera(), &mine);

    for (const int32_t id : {-1, 136, 1000}) {
        m_mgr->LoadCameraSet(id);
        m_mgr->LoadItemCameraSet(id);
    }
    EXPECT_TRUE(m_log.Holds("camera set id 136 is outside the table"));
    m_mgr->LoadCameraSet(2);  // in the table, not in the pack
    // Checked once after all the failed loads, so a camera added by any of them would show up
    // here.
    for (uint32_t list = 0; list < CAMERA_LIST_COUNT; ++list) {
        EXPECT_EQ(m_mgr->GetListCount(static_cast<CameraList>(list)), 0u);
    }

    // A set whose lines name a missing file, a bad track and a path keeps the good camera.
    m_mgr->LoadCameraSet(9);
    // One of the four entries is good. A bad entry is logged and skipped without giving up the
    // rest of the set; the path is refused even though a.cdt itself exists.
    EXPECT_EQ(m_mgr->GetListCount(CameraList::B), 1u);
    EXPECT_TRUE(m_log.Holds("Camera create fail! Can't open file missing.cdt"));
    EXPECT_TRUE(m_log.Holds("unknown magic"));
    EXPECT_TRUE(m_log.Holds("not a plain file name"));

    // With list A not playing, stopping list B leaves the default camera in use.
    m_mgr->StartListB();
    EXPECT_NE(m_mgr->GetCurrentCamera(), nullptr);
    m_mgr->StopListB();
    // A null current camera stands for the default one. It can't be chosen that way, though:
    // passing null to ChangeCamera throws.
    EXPECT_EQ(m_mgr->GetCurrentCamera(), nullptr);
    EXPECT_THROW(m_mgr->ChangeCamera(nullptr), CMrvException);
}

TEST_F(Cameras, OpeningsAppendAllButTheFirstEntry) {
    m_mgr->LoadItemCameraSet(1);  // ItemOP.cdt (2), then 3.cdt without its first entry (0)
    EXPECT_EQ(m_mgr->GetListCount(CameraList::A), 2u);
    m_mgr->LoadItemCameraSet(10);  // Garage_1.cdt names a, b, c: b and c join
    // Loads add to what is there: the 2 cameras from the first call, ItemOP.cdt's 2 again, then b
    // and c make 6.
    EXPECT_EQ(m_mgr->GetListCount(CameraList::A), 6u);
    m_mgr->LoadItemCameraSet(9);  // list B gets showtime.cdt's good entries after the first
    // The one good entry of that set is a.cdt, which is the first and so left out; the other three
    // fail to load.
    EXPECT_EQ(m_mgr->GetListCount(CameraList::B), 0u);
}

TEST_F(Cameras, ProjectionsAndTheViewVolume) {
    const Matrix& p = m_mgr->GetProjection();
    // With the near plane at 5 and the far plane at 75000, these two terms map depth 5 to 0 and
    // depth 75000 to 1 after the division by depth.
    EXPECT_FLOAT_EQ(p(2, 2), 75000.0f / (75000.0f - 5.0f));
    EXPECT_FLOAT_EQ(p(3, 2), -5.0f * 75000.0f / (75000.0f - 5.0f));
    // The angle in the tangent is half the vertical field of view, so pi / 8 stands for 45
    // degrees.
    EXPECT_FLOAT_EQ(p(1, 1), 1.0f / std::tan(MRV_PI / 8));

    CCamera camera;
    camera.InitLookAt({0, 0, -100}, {0, 0, 0});
    m_mgr->ChangeCamera(&camera);
    // The look direction and the view volume follow the new camera after an Update, so this has to
    // come before the checks below.
    m_mgr->Update();
    ExpectCameraVec(m_mgr->GetLookDirection(), {0, 0, 1});
    struct Box {
        const char* name;
        Vec3        min, max;
        bool        visible;
    };
    // The camera sits at z -100 and looks along +z, so depth is z + 100: a box from z 80000 starts
    // at 80100, past the far plane. A box that is partly inside counts as visible.
    const Box boxes[] = {
        {"in front", {-1, -1, -1}, {1, 1, 1}, true},
        {"behind the camera", {-1, -1, -300}, {1, 1, -200}, false},
        {"far to the left", {-500, -1, -1}, {-400, 1, 1}, false},
        {"across the left plane", {-500, -1, -1}, {0, 1, 1}, true},
        {"beyond the far plane", {-1, -1, 80000}, {1, 1, 90000}, false},
    };
    for (const Box& b : boxes) {
        EXPECT_EQ(m_mgr->IsBoxVisible(b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z),
                  b.visible)
            << b.name;
    }

    // The lowered view and the UI projections.
    g_cameraLowered = 1;
    m_mgr->Update();
    // The flag is a global, so it is put back at once for later tests. The manager keeps the
    // lowered view until its next Update.
    g_cameraLowered = 0;
    // The eye and target set above are (0, 0, 100) apart. Lowering makes that 15 units down and
    // 105 ahead.
    ExpectCameraVec(m_mgr->GetLookDirection(), Vec3Normalize({0, -15, 105}));
    const Matrix& ui = m_mgr->GetUIProjection();
    // At depth 115, x = 400 gives 400 * 0.2875 / 115 = 1, the right edge of a screen 800 wide.
    EXPECT_FLOAT_EQ(ui(0, 0), 2.0f * 115.0f / 800.0f);  // one pixel a unit at 115 ahead
    EXPECT_FLOAT_EQ(m_mgr->GetOrthoProjection()(0, 0), ui(0, 0)) << "shared until dirty";
}

// The input manager with keys held by the test.
class CHeldKeys : public CInputMgrDInput {
public:
    // Answers from the set alone, so the test needs no keyboard.
    bool IsKeyDown(uint32_t key) const override { return held.count(key) != 0; }

    std::set<uint32_t> held;
};

TEST(FreeCamera, KeysMoveTheEyeAndTurnTheWayItMoves) {
    const Vec3 start   = {50, 50, -50};
    const Vec3 forward = Vec3Normalize(-start);
    // Up cross forward points right in a left-handed system; here that is (1, 0, 1) normalised.
    const Vec3 right   = Vec3Normalize(Vec3Cross({0, 1, 0}, forward));
    struct Case {
        std::set<uint32_t> keys;
        Vec3               eye;
    };
    // One advance moves the eye one unit for each held key. With W and D the two moves are added
    // without normalising, so the diagonal step is longer than one unit.
    const Case cases[] = {
        {{}, start},
        {{KC_W}, start + forward},
        {{KC_S}, start - forward},
        {{KC_A}, start - right},
        {{KC_D}, start + right},
        {{KC_W, KC_D}, start + forward + right},
    };
    CHeldKeys input;
    for (const Case& c : cases) {
        CFreeCamera camera;
        input.held = c.keys;
        camera.Advance();
        ExpectCameraVec(camera.GetEye(), c.eye);
        // The target stays at the origin, so the look direction follows from the eye's new place:
        // a step sideways also turns the view.
        ExpectCameraVec(camera.GetLookDirection(), Vec3Normalize(-c.eye));
        ExpectCameraVec(camera.GetTarget(), {0, 0, 0});
    }

    // Held for 270 frames, L turns the way W moves by 90 degrees about y.
    const auto moveAfter = [&input](std::set<uint32_t> keys, int frames) {
        CFreeCamera camera;
        input.held = std::move(keys);
        for (int frame = 0; frame < frames; ++frame) {
            camera.Advance();
        }
        const Vec3 before = camera.GetEye();
        input.held        = {KC_W};
        camera.Advance();
        return camera.GetEye() - before;
    };
    ExpectCameraVec(moveAfter({KC_L}, 270),
                    Vec3TransformNormal(forward, MatrixRotationY(MRV_PI / 2)));
    // Pitch: K wins over I.
    const Vec3 down = moveAfter({KC_K}, 30);
    EXPECT_GT(Vec3Length(down - forward), 0.1f);
    ExpectCameraVec(moveAfter({KC_I, KC_K}, 30), down);
    EXPECT_GT(Vec3Length(moveAfter({KC_I}, 30) - down), 0.1f);
}

}  // namespace
