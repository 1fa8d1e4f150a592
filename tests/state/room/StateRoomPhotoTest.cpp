// A shared house's couple photo on the recording device: the room draws it once into a 408 x 280
// render target, reads the target back into a kept copy and gives the main target back; after a
// device reset the texture manager makes a blank target, and the next frame puts the copy back
// into it. A room without a photo makes no target and keeps the photo views hidden.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "SharedHouseRoom.h"
#include "StateScreenFixture.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/RenderDeviceRecording.h"
#include "state/room/StateRoom.h"
#include "system/TextureMgr.h"
#include "world/StageScene.h"

namespace {

// Sets up a shared house room with a photo but does not enter it, so a test can still change the
// device, room or house first. A test then calls Enter once per room state and Draw once per
// frame, and judges the result by the recording device's call log and by what the photo reports
// about itself.
class RoomHousePhoto : public CStateScreenFixture {
protected:
    // The local player must be added before the seating step, which takes that player from
    // GetLocalPlayer.
    RoomHousePhoto() {
        Install("Room/MrvRoom.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        m_players.AddPlayer(local, true, true);
        SeatSharedHouseRoom(m_room, m_ann, m_players.GetLocalPlayer());
        m_house.m_photo.present = 1;
        m_house.m_photo.bodies  = {1, 1, 1, 0, 1, 1};
        m_house.m_photo.poses   = {0, 1};
    }
    // The state goes first, while the house data and the managers still exist. The stage's house
    // data outlives the fixture, so it is set back to an empty value and one test's house does not
    // reach the next.
    ~RoomHousePhoto() override {
        m_state.reset();
        StageHouseData() = StageHouseInfo{};
    }

    CRecordingDevice& Device() { return *static_cast<CRecordingDevice*>(m_render.GetDevice()); }
    // On a second call the new state is constructed while the old one still exists; the assignment
    // then destroys the old one, and only after that does Initialize run.
    void              Enter() {
                     m_state = std::make_unique<CStateRoom>();
                     m_state->Initialize();
    }
    // One frame's 3D part, as the state manager runs it inside the scene.
    void Draw() {
        // A failed ASSERT here returns from Draw only; the calling test carries on with its next
        // line.
        ASSERT_EQ(Device().BeginScene(), DevResult::Ok);
        m_state->Render3D();
        Device().EndScene();
    }
    // Counts records in the current log whose call and first two arguments all match. For
    // SetRenderTarget these are the target index and the texture, for StretchRect the source and
    // the destination.
    size_t Count(DevCall call, uint32_t a, uint32_t b) const {
        const auto& calls = static_cast<const CRecordingDevice*>(m_render.GetDevice())->GetCalls();
        return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const auto& c) {
            return c.call == call && c.a == a && c.b == b;
        }));
    }
    // Looked up through the texture manager on each call, so the same helper gives the old id
    // before a reset and the new one after it.
    TextureId           Target() const { return m_textures.GetD3DTexture(Photo().GetTexture()); }
    const CCouplePhoto& Photo() const { return m_state->GetCouplePhoto(); }

    CTextureMgr                 m_textures{&m_render};
    CPlayerInfoMgr              m_players;
    CHouseRoomData              m_house;
    CPlayerInfo                 m_ann;
    // Declared last, so it is also destroyed before the managers and data above it.
    std::unique_ptr<CStateRoom> m_state;
};

TEST_F(RoomHousePhoto, TheRoomDrawsThePhotoOnceIntoItsTargetAndKeepsWhatItReadsBack) {
    Enter();
    ASSERT_TRUE(m_state->HasCouplePhoto());
    auto* const window = m_ui.FindControl("winAvtPhoto");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsShownFlag()) << "the views are drawn only into the photo";
    auto* const host = m_ui.FindControlAs<Ctl2D::CCtlAvtShow>("Avt_Host");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->viewMode, 10);

    const TextureId target = Target();
    TextureDesc     desc;
    ASSERT_TRUE(Device().GetTextureDesc(target, &desc));
    EXPECT_EQ(desc.width, 408u);
    EXPECT_EQ(desc.height, 280u);
    EXPECT_NE(desc.usage & DevUsage::RenderTarget, 0u);
    EXPECT_FALSE(Photo().IsTaken()) << "nothing is drawn before the first frame";

    // Drops what entering the room recorded, so the counts below belong to the first frame alone.
    Device().ClearCalls();
    Draw();
    ASSERT_TRUE(Photo().IsTaken());
    EXPECT_EQ(Count(DevCall::SetRenderTarget, 0, target), 1u);
    EXPECT_EQ(Device().GetRenderTarget(0), SURFACE_BACKBUFFER) << "the main target is back";
    // The viewport is checked apart from the target: one left at the photo's size would confine
    // later drawing to a 408 x 280 corner.
    EXPECT_EQ(Device().GetViewport().width, 800u);
    EXPECT_EQ(host->viewMode, 0) << "the views are cleared once the photo is taken";

    // The recording device reads row r of a target as bytes of r.
    ASSERT_EQ(Photo().GetPitch(), 408u * 4);
    const std::vector<uint8_t>& kept = Photo().GetPixels();
    ASSERT_EQ(kept.size(), 408u * 4 * 280);
    // Rows past 255 show that the byte wraps: row 279 reads as 279 - 256 = 23. Checking the first
    // byte and byte 407 * 4 + 3 = 1631, the last of a 1632-byte row, catches a copy with a wrong
    // pitch or a short row.
    for (const size_t row : {0u, 1u, 200u, 279u}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(kept[row * 408 * 4], row & 0xFF);
        EXPECT_EQ(kept[row * 408 * 4 + 407 * 4 + 3], row & 0xFF);
    }

    Device().ClearCalls();
    Draw();
    EXPECT_EQ(Count(DevCall::SetRenderTarget, 0, target), 0u) << "the photo is taken once";
}

TEST_F(RoomHousePhoto, AfterADeviceResetTheKeptPixelsGoIntoTheNewTargetOnce) {
    Enter();
    Draw();
    const TextureId            before = Target();
    // Taken by value, so the comparison at the end uses the bytes from before the reset, whatever
    // the photo does with its own buffer.
    const std::vector<uint8_t> kept   = Photo().GetPixels();
    ASSERT_FALSE(kept.empty());

    m_render.RestoreLostDevice();  // the texture manager drops and re-creates its targets
    const TextureId after = Target();
    ASSERT_NE(after, 0u);
    ASSERT_NE(after, before);
    Device().ClearCalls();
    Draw();
    const auto& calls = Device().GetCalls();
    // Searched by destination only, because the source surface is the photo's own and its id is
    // not known here. The record found supplies that id for the read below.
    const auto  copy  = std::find_if(calls.begin(), calls.end(), [&](const DevCallRecord& c) {
        return c.call == DevCall::StretchRect && c.b == after;
    });
    ASSERT_NE(copy, calls.end()) << "the copy goes into the new target";
    EXPECT_EQ(Count(DevCall::SetRenderTarget, 0, after), 0u) << "put back, not drawn again";
    std::vector<uint8_t> source;
    uint32_t             w = 0, h = 0;
    ASSERT_EQ(Device().ReadPixels(copy->a, &source, &w, &h), DevResult::Ok);
    EXPECT_EQ(w, 408u);
    EXPECT_EQ(h, 280u);
    EXPECT_TRUE(source == kept) << "the kept bytes, as they were read back";

    Device().ClearCalls();
    Draw();
    EXPECT_EQ(Count(DevCall::StretchRect, copy->a, after), 0u) << "once per new target";
}

// The room's own frame notices the lost device: the frame after the reset looks the seats'
// portrait targets up anew and draws nothing into the ones the device forgot.
TEST_F(RoomHousePhoto, ALostDeviceGivesFreshPortraitsTheNextFrame) {
    Enter();
    Draw();
    const CSeatPortraits& portraits = m_state->GetPortraits();
    const TextureId       before    = portraits.GetTarget(0);
    ASSERT_NE(before, 0u);
    // Only one present fails. The result is Ok again before MainStep, so the room has to notice
    // the loss from that single failed swap.
    Device().SetPresentResult(DevResult::DeviceLost);
    m_render.SwapBuffers();
    Device().SetPresentResult(DevResult::Ok);
    m_state->MainStep();
    EXPECT_TRUE(portraits.AreTargetsLost());
    m_render.RestoreLostDevice();
    Device().SetCooperativeLevel(DevResult::Ok);
    Device().ClearCalls();
    Draw();
    EXPECT_FALSE(portraits.AreTargetsLost());
    // Each seat's cached target must equal a fresh lookup; a seat still holding its old id would
    // differ from the manager's answer.
    for (int32_t seat = 0; seat < CStateRoom::PLAY_SEATS; ++seat) {
        SCOPED_TRACE(seat);
        EXPECT_EQ(portraits.GetTarget(seat),
                  m_textures.GetD3DTexture(portraits.GetFrame(seat).texture));
    }
    EXPECT_NE(portraits.GetTarget(0), before);
    EXPECT_EQ(Count(DevCall::SetRenderTarget, 0, before), 0u)
        << "nothing goes to the forgotten target";
}

TEST_F(RoomHousePhoto, AFailedReadBackKeepsNoCopyAndARoomWithoutAPhotoMakesNoTarget) {
    // Set before the first Draw, since that is the frame that reads the target back.
    Device().SetReadPixelsFail(true);
    Enter();
    Draw();
    // Taken means drawn, not copied: the flag is set even though the read failed, and the empty
    // pixel buffer is what shows that there is no copy to restore.
    EXPECT_TRUE(Photo().IsTaken());
    EXPECT_TRUE(Photo().GetPixels().empty());
    m_render.RestoreLostDevice();
    Device().ClearCalls();
    Draw();
    EXPECT_EQ(Count(DevCall::StretchRect, 0, 0), 0u);
    // Count needs an exact source and destination, so the whole log is scanned to rule out a
    // StretchRect between any pair.
    EXPECT_TRUE(std::none_of(Device().GetCalls().begin(), Device().GetCalls().end(),
                             [](const DevCallRecord& c) { return c.call == DevCall::StretchRect; }))
        << "nothing to put back";

    // Each case meets one of the two conditions and fails the other, so a room that tested only
    // the photo flag or only the house flag would fail one of them.
    const struct {
        const char* name;
        uint8_t     present;
        uint8_t     houseRoom;
    } cases[] = {{"a house without a photo", 0, 1}, {"an ordinary room", 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are written before Enter, which builds a new state for each case in place of
        // the last one.
        m_house.m_photo.present = c.present;
        m_room.m_houseRoom      = c.houseRoom;
        Enter();
        Draw();
        EXPECT_FALSE(m_state->HasCouplePhoto());
        EXPECT_EQ(Photo().GetTexture(), 0u);
        EXPECT_FALSE(m_ui.FindControl("winAvtPhoto")->IsShownFlag());
    }
}

}  // namespace
