// The room's name and mode dialog: where it starts, the name it sends, the mode list, and the
// random scene a mode change asks for when the room's stage belongs to the old mode.

#include <gtest/gtest.h>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "MsgWriter.h"
#include "RoomDialogsFixture.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "dialog/room/RoomNameEditDlg.h"
#include "gamedata/chat/WordFilter.h"
#include "net/MsgIds.h"

namespace {

// Checks the room's name and mode dialog without a server. The tests fill m_room, open a
// CRoomNameEditDlg, and read the controls through m_ui and the outgoing messages and boxes from
// m_sent and m_boxes. The rule for the name to send is a static function and is tested without a
// fixture. Controls and messages carry GBK while the literals here are UTF-8, hence the
// conversions around the comparisons. The last test also opens a CRoomCreateDlg, because the
// chosen mode carries over to it.
class RoomNameEditDlgTest : public CRoomDialogsFixture {
protected:
    void Type(const std::string& name, const std::string& gbk) {
        auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>(name);
        // ASSERT returns from Type only, so the calling test goes on after this failure.
        ASSERT_NE(edit, nullptr) << name;
        edit->GetTextEngine()->SetText(gbk.c_str());
    }
};

TEST(RoomNameEditNames, EmptyFilteredAndLongNames) {
    CWordFilter::SetList(Gbk("bad\n"));
    // An empty name becomes one built from the player's name, while a name with a listed word gets
    // a fixed one without it. The limit is 24 bytes, not characters: two-byte characters fit 12
    // times.
    const struct {
        std::string typed, expected;
    } cases[] = {
        {"", Gbk("Me的舞蹈室")},
        {"so bad", Gbk("玛利沃的舞蹈室")},
        {"dance", "dance"},
        {std::string(30, 'a'), std::string(24, 'a')},
        // 23 bytes then a two-byte character: cut before it, never through it.
        {std::string(23, 'a') + Gbk("舞舞"), std::string(23, 'a')},
        {Gbk("舞舞舞舞舞舞舞舞舞舞舞舞舞舞舞"), Gbk("舞舞舞舞舞舞舞舞舞舞舞舞")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(GbkToUtf8(c.typed));
        EXPECT_EQ(CRoomNameEditDlg::RoomNameToSend(c.typed, "Me"), c.expected);
    }
    // SetList is static, so the list set at the top would otherwise outlast this test.
    CWordFilter::SetList("");
}

TEST_F(RoomNameEditDlgTest, OpensOnTheRoomsNameAndMode) {
    const struct {
        uint8_t     roomKind, raw;
        uint8_t     mode;
        const char* shown;
    } cases[] = {
        {ROOM_KIND_NORMAL, 0, 0, "时尚玛利沃"},
        {ROOM_KIND_BEAT_BATTLE, 0, 1, "天舞模式"},
        {ROOM_KIND_MONSTER_HUNT, 0, 2, "怪物狩猎"},
        {ROOM_KIND_NEW_LEAN, 0, 3, "炫彩模式"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roomKind);
        m_room.m_roomKind    = c.roomKind;
        // The raw kind is 0 in each row, so the differing modes must come from m_roomKind.
        m_room.m_rawRoomKind = c.raw;
        m_room.m_roomName    = Gbk("星光舞台");
        CRoomNameEditDlg dlg;
        dlg.Run();
        EXPECT_EQ(dlg.GetMode(), c.mode);
        EXPECT_EQ(Text("currmode"), c.shown);
        EXPECT_EQ(
            GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlEdit>("roomname")->GetTextEngine()->GetText()),
            "星光舞台");
        EXPECT_FALSE(Shown("gamemode"));
        EXPECT_FALSE(Shown("NewSign4Monster"));
    }
}

TEST_F(RoomNameEditDlgTest, TheModeListIdlesTheAnswersWhileOpen) {
    CRoomNameEditDlg dlg;
    dlg.Run();
    Settle(dlg);
    dlg.OnModeButton();
    EXPECT_TRUE(dlg.IsModeListOpen());
    EXPECT_FALSE(Enabled("Dialog-OK"));
    EXPECT_FALSE(Enabled("Dialog-Cancel"));
    EXPECT_TRUE(Shown("NewSign4Degree"));
    dlg.OnModeButton();  // closed again: the mode stays
    EXPECT_EQ(dlg.GetMode(), 0);
    EXPECT_TRUE(Enabled("Dialog-OK"));
    EXPECT_FALSE(Shown("NewSign4Degree"));
    dlg.OnModeButton();
    dlg.OnModePicked(2);
    EXPECT_EQ(dlg.GetMode(), 2);
    EXPECT_EQ(Text("currmode"), "怪物狩猎");
    EXPECT_FALSE(dlg.IsModeListOpen());
    EXPECT_TRUE(Enabled("Dialog-Cancel"));
    // The modes run from 0 to 3, so 4 is ignored and mode 2 stays.
    dlg.OnModePicked(4);  // past the list
    EXPECT_EQ(dlg.GetMode(), 2);
}

TEST_F(RoomNameEditDlgTest, OkSendsTheSettingsAndTheScenesTheModeNeeds) {
    // A scene is requested only when the room's scene does not suit the new mode: 38 suits mode 2
    // but not 0, and 37 suits mode 3 but not 2.
    const struct {
        int32_t scene;
        int32_t mode;
        bool    scenes;  // the scene list of the song lists; empty when false
        int     sceneRequests;
    } cases[] = {
        {38, 0, true, 1}, {38, 2, true, 0},  {37, 2, true, 1}, {37, 3, true, 0},
        {5, 1, true, 0},  {38, 0, false, 0},  // nothing to draw from: no scene asked for
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scene) + "/" + std::to_string(c.mode));
        // The songs are not filled again, so the row without scenes has to stay last.
        if (!c.scenes) {
            m_songs.Clear();
        }
        m_room.m_scene    = c.scene;
        // Starts at 1 so that the reset to 0 for mode 2 shows, and so that the other modes are
        // seen to leave it alone.
        m_room.m_teamMode = 1;
        m_sent.clear();
        m_boxes.clear();
        CRoomNameEditDlg dlg;
        // Larger than the list on purpose: with four scenes, 6 mod 4 is 2, which picks the entry
        // at index 2, scene 5.
        dlg.SetRandom([] { return 6; });
        dlg.Run();
        Type("roomname", Gbk("新的舞台"));
        Type("password", "abc");
        dlg.OnModePicked(c.mode);
        dlg.OnOk();
        ASSERT_FALSE(m_sent.empty());
        EXPECT_EQ(m_sent[0].id, MSG_ROOM_SETTINGS_REQUEST);
        EXPECT_EQ(m_sent[0].body, MsgWriter()
                                      .str(Gbk("新的舞台"))
                                      .str("abc")
                                      .put<uint8_t>(static_cast<uint8_t>(c.mode))
                                      .Body());
        // An ASSERT, because m_sent[1] is read next and must exist.
        ASSERT_EQ(m_sent.size(), 1u + c.sceneRequests);
        if (c.sceneRequests == 1) {
            EXPECT_EQ(m_sent[1].id, MSG_ROOM_SCENE_REQUEST);
            // Draw 6 of the scene list 1, 3, 5, 6: its third entry.
            EXPECT_EQ(m_sent[1].body, MsgWriter().put<uint32_t>(5).put<uint8_t>(1).Body());
        }
        EXPECT_EQ(m_room.m_lastRawRoomKind, c.mode);
        EXPECT_EQ(m_room.m_teamMode, c.mode == 2 ? 0 : 1);
        EXPECT_EQ(m_boxes, std::vector<std::string>{"0:更改舞台模式中，请稍候。"});
        CRoomCreateDlg next;
        next.Create();
        EXPECT_EQ(next.GetMode(), c.mode);
    }
    // The remembered mode lives outside the dialogs, so it is dropped here before other tests open
    // a CRoomCreateDlg.
    CRoomCreateDlg::ForgetLastMode();
}

}  // namespace
