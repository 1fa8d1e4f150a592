// The room's settings as the server's room messages leave them on the screen: the mode label and
// mode panels of a mode change, the direction list, the random song's name and the hunt panel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "MsgWriter.h"
#include "UITestSupport.h"
#include "RoomStateFixture.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/hall/StateCommunityHall_local.h"

namespace {

class StateRoomSettings : public CRoomStateFixture {
protected:
    std::string Text(const std::string& name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "(none)";
    }
    // The one mode label shown, by its text; "" when none or more than one is shown.
    std::string ShownModeLabel() {
        std::vector<std::string> shown;
        for (int k = 1; k <= 14; ++k) {
            if (Shown(hall::Named("mode%d", k))) {
                shown.push_back(Text(hall::Named("mode%d", k)));
            }
        }
        if (Shown("mode7_hard")) {
            shown.push_back(Text("mode7_hard"));
        }
        return shown.size() == 1 ? shown.front() : "";
    }
    void DeliverMode(uint8_t raw, std::vector<uint8_t> bytes) {
        MsgWriter mode(MSG_ROOM_MODE);
        mode.u8(raw).bytes(bytes);
        Deliver(mode.Copy());
    }
    Ctl2D::CCtlComboButton* DirectionList() {
        return m_ui.FindControlAs<Ctl2D::CCtlComboButton>("chose_list");
    }
    std::vector<std::string> DirectionItems() {
        std::vector<std::string> items;
        for (Ctl2D::CCtlButton* const item : DirectionList()->GetItems()) {
            if (item->IsShownFlag()) {
                items.push_back(GbkToUtf8(item->GetText()));
            }
        }
        return items;
    }
    void ChooseDirection(size_t index) {
        Ctl2D::CCtlButton* const item = DirectionList()->GetItems().at(index);
        item->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, item, 0);
    }
    // Whether a message of the id went out whose first field is the 32-bit value.
    bool SentWithFirst(uint16_t id, int32_t value) const {
        for (const CMsg& msg : m_net->sent) {
            CMsg copy = msg;
            copy.Clear();
            int32_t first = 0;
            copy.ReadData(&first, 4);
            if (msg.GetID() == id && !copy.IsBad() && first == value) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(StateRoomSettings, AModeChangeShowsTheLabelOfItsMode) {
    const struct {
        uint8_t     teamMode, style, showTime, difficulty;
        const char* label;
    } cases[] = {
        {0, 0, 0, 0, "普通模式"},       {1, 0, 0, 0, "PK模式"},   {2, 0, 0, 0, "搭档模式"},
        {0, 2, 0, 0, "反键模式"},       {4, 0, 0, 0, "SHOW TIME 模式"}, {5, 0, 0, 0, "激战模式"}, {6, 0, 0, 0, "宠舞模式"},
        {0, 3, 0, 0, "魅舞模式 (普通)"}, {0, 3, 0, 1, "魅舞模式（高级）"},
        {0, 4, 0, 0, "激鼓模式"},       {0, 5, 0, 0, "六键模式"}, {7, 0, 0, 0, "家族徽章战"},
        {8, 0, 0, 0, "宝石对战"},       {11, 0, 0, 0, "自由模式"},
    };
    Sit(0);
    Sit(1);
    Enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.teamMode) + "/" + std::to_string(c.style) + "/" +
                     std::to_string(c.showTime) + "/" + std::to_string(c.difficulty));
        m_room.m_difficulty = c.difficulty;
        DeliverMode(0, {c.teamMode, c.style, c.showTime});
        EXPECT_EQ(ShownModeLabel(), c.label);
    }
}

TEST_F(StateRoomSettings, ARoomEnteredInShowTimeKeepsItsModeThroughTheMastersSavedCopies) {
    // As the entry's room block leaves them: team mode 0 with the flag, saved alike.
    m_room.m_teamMode       = 0;
    m_room.m_teamMode4      = 1;
    m_room.m_savedTeamMode  = 0;
    m_room.m_savedTeamMode4 = 1;
    Sit(0);
    Sit(1);
    Enter();
    EXPECT_EQ(m_room.m_teamMode4, 1);
    EXPECT_EQ(ShownModeLabel(), "SHOW TIME 模式");
    // A mode change saves the wire's team mode 4 with the flag byte as received.
    DeliverMode(0, {4, 0, 0});
    MsgWriter song(MSG_ROOM_SONG);
    song.i32(0x1000003).u8(0).u8(255);
    Deliver(song.Copy());
    EXPECT_EQ(m_room.m_teamMode, 0);
    EXPECT_EQ(m_room.m_teamMode4, 1);
    EXPECT_EQ(ShownModeLabel(), "SHOW TIME 模式");
}

TEST_F(StateRoomSettings, MoveUpRoomsFixTheirSpeedAndNotesAndOthersFreeThemAgain) {
    Sit(0);
    Sit(1);
    m_room.m_noteSkin = 5;
    Enter();
    DeliverMode(0, {0, 3, 0});
    EXPECT_TRUE(m_ui.FindControl("songpre")->IsDisabled());
    EXPECT_TRUE(m_ui.FindControl("songnext")->IsDisabled());
    EXPECT_EQ(m_room.m_noteSkin, 1);
    EXPECT_TRUE(Shown("hiteft3")) << "the move-up notes have their own skin";
    DeliverMode(0, {5, 0, 0});
    EXPECT_FALSE(m_ui.FindControl("songpre")->IsDisabled());
    EXPECT_FALSE(m_ui.FindControl("eftnext")->IsDisabled());
    // The six-key skin past the ordinary ones takes the eleventh's place.
    m_room.m_noteSkin = 11;
    DeliverMode(0, {0, 5, 0});
    EXPECT_EQ(m_room.m_noteSkin, 12);
    EXPECT_TRUE(Shown("hiteft12"));
}

TEST_F(StateRoomSettings, TheDirectionListChoosesTheDirectionAndAHuntKnowsOnlyUpAndDown) {
    Sit(0);
    Sit(1);
    m_room.m_ownSeat = 0;
    Enter();
    EXPECT_FALSE(Shown("Lean"));
    EXPECT_FALSE(Shown("Normal"));
    Click("chose");
    EXPECT_TRUE(Shown("chose_list"));
    EXPECT_TRUE(m_ui.FindControl("start")->IsDisabled());
    EXPECT_EQ(DirectionItems(), (std::vector<std::string>{"向上", "倾斜", "向下"}));
    ChooseDirection(2);
    EXPECT_EQ(m_config.GetNoteDirection(), 2);
    EXPECT_EQ(m_config.m_downwardLine, 1) << "the judgement line of downward notes";
    EXPECT_EQ(Text("CurChose"), "向下");
    EXPECT_FALSE(Shown("chose_list"));
    EXPECT_FALSE(m_ui.FindControl("start")->IsDisabled());
    // A press on the open list's second entry, where it lies over the team buttons, takes
    // the direction and leaves the team as it was.
    Click("chose");
    m_net->sent.clear();
    float xy[2] = {0, 0};
    auto* const tilted = DirectionList()->GetItems().at(1);
    tilted->GetScreenPos(xy);
    const int32_t x = static_cast<int32_t>(xy[0]) + 20, y = static_cast<int32_t>(xy[1]) + 12;
    ASSERT_TRUE(m_ui.FindControlAs<Ctl2D::CCtlWindow>("teamA")->HitTest(x, y));
    m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_DOWN, x, y));
    m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_UP, x, y));
    EXPECT_EQ(m_config.GetNoteDirection(), 1);
    EXPECT_EQ(m_config.m_downwardLine, 0);
    EXPECT_TRUE(m_net->sent.empty()) << "no team request";
    // A song change redraws the mode panel; the label still names the chosen direction.
    MsgWriter song(MSG_ROOM_SONG);
    song.i32(0x1000003).u8(0).u8(255);
    Deliver(song.Copy());
    EXPECT_EQ(Text("CurChose"), "倾斜");

    // The room becomes a hunt: the tilted notes fall downward, and the list has two entries.
    DeliverMode(2, {0});
    EXPECT_EQ(m_config.GetNoteDirection(), 2);
    EXPECT_EQ(m_config.m_downwardLine, 1);
    EXPECT_EQ(Text("CurChose"), "向下");
    EXPECT_EQ(DirectionItems(), (std::vector<std::string>{"向上", "向下"}));
    Click("chose");
    ChooseDirection(0);
    EXPECT_EQ(m_config.GetNoteDirection(), 0);
    EXPECT_EQ(m_config.m_downwardLine, 0);
    Click("chose");
    ChooseDirection(1);
    EXPECT_EQ(m_config.GetNoteDirection(), 2);
    EXPECT_EQ(m_config.m_downwardLine, 1);
}

TEST_F(StateRoomSettings, ATeamChangeDrawsTheSeatsNamesInTheTeamColourWithAShadow) {
    Sit(0);
    Sit(1);
    Enter();
    Deliver(MsgWriter(MSG_ROOM_TEAM).u8(1).u8(2).Get());  // the seat, the team
    for (const char* name : {"AvatarNameLabel1", "AvatarAngelLabel1"}) {
        SCOPED_TRACE(name);
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetTextColour(), 0xFF4FE400u);
        EXPECT_EQ(label->m_textStyle, 3);
    }
}

TEST_F(StateRoomSettings, AHuntModeRefreshesItsPanelAndOnlyTheMasterAsksForNoTeams) {
    for (const uint8_t own : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(own == 0 ? "the master" : "a player");
        m_room.m_roomKind = ROOM_KIND_NORMAL;
        m_room.m_ownSeat  = own;
        Sit(0);
        Sit(1);
        Enter();
        DeliverMode(2, {1});
        EXPECT_TRUE(Shown("HunterPanel"));
        EXPECT_FALSE(Shown("NormalPanel"));
        EXPECT_EQ(Text("LbDegreeMode"), "怪物狩猎");
        EXPECT_EQ(SentWithFirst(MSG_ROOM_TEAM_REQUEST, 0), own == 0);
        EXPECT_FALSE(Shown("teamA"));
        // Back to an ordinary room: the teams can be chosen again.
        DeliverMode(0, {0, 0, 0});
        EXPECT_FALSE(Shown("HunterPanel"));
        for (const char* team : {"teamA", "teamB", "teamC", "teamFreedom"}) {
            EXPECT_TRUE(Shown(team)) << team;
        }
    }
}

TEST_F(StateRoomSettings, ABeatBattleRoomNamesTheTempoBandOfItsRandomSong) {
    Sit(0);
    Sit(1);
    m_room.m_roomKind = ROOM_KIND_BEAT_BATTLE;
    m_room.m_bpmRange = 0;
    Enter();
    EXPECT_EQ(Text("songname"), "随机BPM<100");
    const struct {
        uint8_t     band;
        const char* text;
    } cases[] = {{1, "随机BPM100-120"}, {2, "随机BPM120-140"}, {3, "随机BPM140-160"},
                 {4, "随机BPM>=160"},   {5, "随机BPM全部"},    {9, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.band));
        MsgWriter song(MSG_ROOM_SONG);
        song.i32(0x1000005).u8(0).u8(c.band);
        Deliver(song.Copy());
        EXPECT_EQ(Text("songname"), c.text);
        EXPECT_EQ(Text("songid"), "");
        EXPECT_EQ(Text("songbpm"), "");
        EXPECT_FALSE(Shown("songlevel"));
    }
}

TEST_F(StateRoomSettings, ARoomBecomingAHuntTakesTheFirstCatchBallThePlayerHas) {
    CMonsterHuntMgr hunt(CMonsterHuntMgr::Role::Global);
    hunt.huntItems[1] = 1;  // the second ball only
    Sit(0);
    Sit(1);
    Enter();
    MsgWriter title(MSG_ROOM_TITLE);
    title.str(Gbk("狩猎")).u8(2).str("");
    Deliver(title.Copy());
    EXPECT_EQ(hunt.GetSelectedBall(), 1);
    EXPECT_TRUE(SentWithFirst(MSG_CATCH_BALL_CHOICE, CMonsterHuntMgr::CATCH_BALL_CODES[1]));
    EXPECT_TRUE(Shown("HunterPanel"));
}

TEST_F(StateRoomSettings, TheEntryFoldsTheItemListAndShowsThePrizeArrowsAndPrice) {
    Sit(0);
    Sit(1);
    Enter();
    EXPECT_EQ(Text("GB_remain"), "0 G");
    EXPECT_EQ(Text("price5"), "");
    EXPECT_EQ(Text("type5"), "") << "the button's picture names the item";
    EXPECT_FALSE(Shown("winItemtype"));
    EXPECT_TRUE(Shown("Itemshow"));
    EXPECT_FALSE(Shown("Itemhide"));
    EXPECT_TRUE(Shown("ItemBG"));
    EXPECT_FALSE(Shown("ziyouBG"));
    EXPECT_FALSE(Shown("AFinfo"));
    EXPECT_TRUE(Shown("AFinfoHide"));
    EXPECT_FALSE(Shown("AFinfoShow"));
    for (const char* arrow : {"AFitemLeft", "AFitemRight", "AFUseLeft", "AFUseRight", "AFitemNum"}) {
        EXPECT_TRUE(Shown(arrow)) << arrow;
    }
}

TEST_F(StateRoomSettings, TheEntryForgetsTheLastGamesCaughtDropsButKeepsTheChosenDrop) {
    Sit(0);
    Sit(1);
    m_room.m_dropChosen = 1;
    m_room.m_dropKind   = 1;
    m_room.m_dropResult = 1;
    m_room.m_eventFlags = {1, 1};  // the bouquet and a bag were caught in the last game
    Enter();
    EXPECT_EQ(m_room.m_dropResult, 0);
    EXPECT_EQ(m_room.m_eventFlags[0], 0);
    EXPECT_EQ(m_room.m_eventFlags[1], 0);
    EXPECT_EQ(m_room.m_dropChosen, 1) << "the bouquet still drops in the next game";
    EXPECT_TRUE(Shown("AFitemPic_1"));
}

TEST_F(StateRoomSettings, ARefusedModeChangeClosesTheWaitAndSaysWhy) {
    const struct {
        int32_t     code;
        const char* text;
    } cases[] = {{-1, "房间内有玩家等级未满10级，修改房间模式失败"},
                 {-2, "有玩家在游戏中，暂时不能切换游戏模式"},
                 {0, ""}};
    Sit(0);
    Sit(1);
    Enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        m_ui.OpenMessageBox(0, 0, 0, 0);
        m_ui.SetMessageText("%s", Gbk("更改舞台模式中，请稍候。").c_str());
        MsgWriter refused(MSG_ROOM_MODE_REFUSED);
        refused.i32(c.code);
        Deliver(refused.Copy());
        EXPECT_EQ(BoxText(), c.text);
    }
}

}  // namespace
