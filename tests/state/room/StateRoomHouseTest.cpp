// A shared house's waiting room and the seats' small updates through the room state's own
// handlers on the real UI manager: the house stage of each house set, the sofa and bed requests
// and their refusals, the baby's, the fairy's and the tasks' news; then a seat's suit, baby, pet
// mood, special-item flags and pet words, the own title, ring seed and mail list, and the
// overhead plates' drawing order.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "MsgWriter.h"
#include "OutfitMessage.h"
#include "OwnItemMessages.h"
#include "SharedHouseRoom.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/baby/BabyInfoDlg.h"
#include "dialog/cohabit/CohabitTaskDlg.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/InterMotionTable.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/room/StateRoom.h"
#include "system/ArcFile.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "world/StageScene.h"

namespace {

// These are free functions called without a room, so no fixture is needed. A failure here points
// at the tables or the sort themselves, and the room tests further down lean on the same answers.
TEST(RoomHouseTables, FurnitureRefusalsGoByTheMountSlotsItemAndTheOverheadOrderByDepth) {
    // A null text means that the item does not stand in the way. The rows cover both texts, a sofa
    // refusal alone (28196 and 28949), and neither (28479 and the empty slot), so a change that
    // treats all mounts alike fails here.
    const struct {
        int32_t     item;
        const char* sofa;
        const char* bed;
    } cases[] = {
        {17379, "请先卸下筋斗云，再坐沙发吧", "请先卸下筋斗云，再躺上床吧"},
        {27684, "请先卸下飞行扫把，再坐沙发吧", "请先卸下飞行扫把，再躺上床吧"},
        {910101, "请先卸下尾巴，再坐沙发吧", "请先卸下尾巴，再躺上床吧"},
        {25249, "请先卸下坐骑，再坐沙发吧", "请先卸下坐骑，再躺上床吧"},
        {28196, "请先卸下坐骑，再坐沙发吧", nullptr},
        {28949, "请先卸下坐骑，再坐沙发吧", nullptr},
        {28479, nullptr, nullptr},
        {ITEM_CODE_EMPTY, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // The first argument is 1 for the sofa and 0 for the bed, the same numbers that the room
        // sends in its furniture request.
        EXPECT_STREQ(RoomFurnitureRefusal(1, c.item), c.sofa);
        EXPECT_STREQ(RoomFurnitureRefusal(0, c.item), c.bed);
    }

    // Three figures at head depths 5, 3 and 9 among thirteen empty seats.
    std::array<uint8_t, 16> order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::array<bool, 16>    figure{};
    std::array<float, 16>   depth{};
    figure[2] = figure[7] = figure[11] = true;
    depth[2]                           = 5.0f;
    depth[7]                           = 3.0f;
    depth[11]                          = 9.0f;
    // Empty seats come first in seat order, then the figures from the greatest depth to the
    // smallest: seat 11 at 9, seat 2 at 5, seat 7 at 3. Whatever is drawn in this order puts the
    // nearer plate over the farther one.
    SortRoomOverheadOrder(order, figure, depth);
    EXPECT_EQ(order,
              (std::array<uint8_t, 16>{0, 1, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 11, 2, 7}));
    // Equal depths keep their order.
    depth[7] = 5.0f;
    // The sort starts from the order it left before, where seat 2 already stands ahead of seat 7.
    // With both at 5 they must stay at places 14 and 15, otherwise two plates at the same depth
    // could swap from one frame to the next.
    SortRoomOverheadOrder(order, figure, depth);
    EXPECT_EQ(order[14], 2);
    EXPECT_EQ(order[15], 7);

    // The pet words: the first pet kind has its own table, the later kinds the second.
    EXPECT_STREQ(PetActionWord(1000125, 6), "胜利");
    // Index 6 gives a different word than for kind 1000125, which shows that the kind picks the
    // table. An index past the end, here 12, gives null, so callers have to check before using the
    // word.
    EXPECT_STREQ(PetActionWord(1000120, 6), "不屑");
    EXPECT_EQ(PetActionWord(1000120, 12), nullptr);
}

// Seats Ann in seat 0 and the local player p1 in seat 1 of a shared house, and drives a real room
// state by messages. The state is not built in the constructor: a test first changes the records
// it cares about and then calls Enter, because much of what is checked is decided while the state
// initializes.
class RoomHouse : public CStateScreenFixture {
protected:
    RoomHouse() {
        Install("Room/MrvRoom.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        m_players.AddPlayer(local, true, true);
        // The pointer has to come from the player list, since the record added above is a local
        // that ends with the constructor. The seats, the state and the tests then share this one
        // record.
        m_local = m_players.GetLocalPlayer();
        SeatSharedHouseRoom(m_room, m_ann, m_local);
        // House 77 is the couple's own in these tests; setting another id, such as 78, turns the
        // room into somebody else's house.
        m_house.m_info.m_houseId = 77;
    }
    ~RoomHouse() override {
        // The state goes first, while the records it reads still exist. The stage's house data is
        // reached through a free function and outlives the test, so it is put back to its defaults
        // for the next one.
        m_state.reset();
        StageHouseData() = StageHouseInfo{};
    }

    // Builds a fresh state and may be called again within a test; the new state is constructed
    // before the old one is released. The clock is in place before Initialize, and the messages
    // sent while entering are dropped, so later checks on the sent list see just what the test
    // caused.
    void Enter() {
        m_state = std::make_unique<CStateRoom>();
        // Time is read from m_now and stands still until a test adds to it, which makes the timing
        // checks exact.
        m_state->SetClock([this] { return m_now; });
        m_state->Initialize();
        m_net->sent.clear();
    }
    // Passes a message along as records first, state last: the room, the house, the players, then
    // the room state, which can therefore rely on updated records. Clear before each reader sets
    // the reading back to the start of the body. If the room record returns false, none of the
    // others sees the message.
    void Deliver(CMsg& msg) {
        msg.Clear();
        if (m_room.OnMsg(msg)) {
            msg.Clear();
            m_house.OnMsg(msg);
            msg.Clear();
            m_players.OnMsg(msg);
            msg.Clear();
            m_state->OnMessage(msg);
        }
    }
    void                  Deliver(MsgWriter& body) { Deliver(body.Get()); }
    // Takes a writer returned by value, such as the one the mail test's lambda builds, which could
    // not bind to the plain reference above.
    void                  Deliver(MsgWriter&& body) { Deliver(body.Get()); }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_net->sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }
    // Reads the first four bytes of a sent message as a number. A missing index throws through
    // at(), and -1 comes back if the read leaves the value untouched, so a request for 0 cannot be
    // confused with a failed read.
    int32_t SentInt(size_t index) {
        CMsg& msg = m_net->sent.at(index);
        msg.Clear();
        int32_t value = -1;
        msg.ReadData(&value, 4);
        return value;
    }
    CRoomAvatar& Avatar(int32_t seat) {
        CRoomAvatar* const avatar = m_state->GetSeatAvatar(seat);
        EXPECT_NE(avatar, nullptr) << seat;
        return *avatar;
    }
    // The scene's furniture of scene 40: task board 4, bed 5, baby 6, sofa 7.
    void Click(int32_t object) { m_state->OnHouseObjectPicked(object); }

    CPlayerInfoMgr              m_players;
    CHouseRoomData              m_house;
    CPlayerInfo                 m_ann;
    // Not owned: it points into m_players and stays usable as long as that list keeps the record.
    CPlayerInfo*                m_local = nullptr;
    // Declared after the records, so that it would also be destroyed before them if no destructor
    // reset it.
    std::unique_ptr<CStateRoom> m_state;
    uint32_t                    m_now = 100000;
};

TEST_F(RoomHouse, EachHouseSetBuildsItsSceneAndAnyOtherNone) {
    const struct {
        uint8_t houseSet;
        int32_t scene;  // -1 no stage
    } cases[] = {{1, 39}, {2, 40}, {3, 41}, {4, -1}, {0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.houseSet));
        // The house set is read while the state builds its stage, so it has to be set before
        // Enter. Sets 1 to 3 give scenes 39 to 41; 4 and 0 must leave the stage null instead of
        // falling back to some scene.
        m_room.m_houseRoomSet = c.houseSet;
        Enter();
        const CStageScene* const stage = m_state->GetStage();
        EXPECT_EQ(stage != nullptr ? stage->GetSceneId() : -1, c.scene);
        m_state->Exit();
    }
}

TEST_F(RoomHouse, TheRoomNameIsTheHousesName) {
    // A different name is put into the room record on purpose, so that the test fails if the label
    // takes the room's name instead of the house's.
    m_room.m_filteredRoomName = "room 7";
    m_house.m_roomName        = Gbk("爱的小屋");
    Enter();
    const auto* const name = m_ui.FindControlAs<Ctl2D::CCtlLabel>("roomname");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(GbkToUtf8(name->GetText()), "爱的小屋");
}

TEST_F(RoomHouse, TheSofaAndTheBedAskOnceForAFreeFigureAndRefuseByTheMount) {
    // Slot 8 is the one the refusal looks at. With 28196 in it, the sofa click ends in a message
    // box with nothing sent, while the bed click goes through to the server.
    m_local->worn[8] = 28196;  // a mount that may lie on the bed
    Enter();
    Click(7);
    EXPECT_EQ(BoxText(), "请先卸下坐骑，再坐沙发吧");
    EXPECT_TRUE(m_net->sent.empty());
    m_ui.CloseMessageBox();
    Click(5);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOM_FURNITURE_SIT});
    EXPECT_EQ(SentInt(0), 0) << "the bed";
    EXPECT_EQ(m_net->flags.back(), 0);
    // Sending the request holds the figure: interaction stays 1 until the server's reply, and this
    // is what keeps a second click from asking again.
    EXPECT_EQ(Avatar(1).interaction, 1);

    // The mount comes off first, so that it cannot be the reason for the silence that follows.
    // What stops both clicks is the hold left by the unanswered bed request.
    m_local->worn[8] = ITEM_CODE_EMPTY;
    m_net->sent.clear();
    Click(7);
    Click(5);
    EXPECT_TRUE(m_net->sent.empty()) << "the figure waits for the reply";

    // A refusal frees the figure for the next click.
    Deliver(MsgWriter(MSG_ROOM_FURNITURE_ACK).i32(-2));
    // The reply's number picks the text: -2 says that no place is free. The hold must be released
    // as well, or the figure could not ask again for the rest of its stay.
    EXPECT_EQ(BoxText(), "没有空位置");
    EXPECT_EQ(Avatar(1).interaction, 0);
    Click(7);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOM_FURNITURE_SIT});
    EXPECT_EQ(SentInt(0), 1) << "the sofa";

    // Granted, the figure sits and is free to rise; another click asks nothing.
    Deliver(MsgWriter(MSG_ROOM_FURNITURE_ACK).i32(0).u8(3));
    // The hold is gone after a grant too, so the silent click below is due to the figure being
    // seated and not to a request still waiting.
    EXPECT_EQ(Avatar(1).interaction, 0);
    m_net->sent.clear();
    Click(5);
    EXPECT_TRUE(m_net->sent.empty());
}

TEST_F(RoomHouse, ASpectatorOrAWalkingFigureAsksNothingAndSeesNoText) {
    // Moves the local player from play seat 1 to watching seat 9. Seat record, seat state and own
    // seat have to change together, because the state finds the own figure through them.
    m_room.m_seatPlayers[9] = m_local;
    m_room.m_seatStates[9]  = SEAT_OCCUPIED;
    m_room.m_seatPlayers[1] = nullptr;
    m_room.m_seatStates[1]  = SEAT_OPEN;
    m_room.m_ownSeat        = 9;
    Enter();
    Click(7);
    Click(5);
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(BoxText(), "");

    m_room.m_seatPlayers[1] = m_local;
    m_room.m_seatStates[1]  = SEAT_OCCUPIED;
    m_room.m_ownSeat        = 1;
    Enter();
    // Set after Enter, since entering creates the avatar. The player is back in a play seat here,
    // so walking is the one thing left that can hold the request back.
    Avatar(1).walkState = 1;
    Click(7);
    EXPECT_TRUE(m_net->sent.empty());
}

TEST_F(RoomHouse, TheBabyAndTheTaskBoardAnswerInTheOwnHouseOnly) {
    // In another couple's house the two objects differ: the baby answers with a text, while the
    // task board is absent and its click passes without a word.
    m_house.m_info.m_houseId = 78;  // another couple's house
    Enter();
    EXPECT_FALSE(m_state->HasTaskBoard());
    Click(6);
    EXPECT_EQ(BoxText(), "请到您自己的同居屋查看宝宝信息");
    m_ui.CloseMessageBox();
    Click(4);
    EXPECT_EQ(BoxText(), "");

    // The id is changed before a second Enter, so the new state decides about the board and the
    // baby with the own house in place.
    m_house.m_info.m_houseId = 77;
    Enter();
    Click(6);
    EXPECT_EQ(BoxText(), "") << "the own baby opens its dialog";
    EXPECT_NE(dynamic_cast<CBabyInfoDlg*>(m_state->GetDialog(RoomDialog::BabyInfo)), nullptr);
    EXPECT_TRUE(m_state->HasTaskBoard());
    Click(4);
    CDialogBase* const tasks = m_state->GetDialog(RoomDialog::CohabitTask);
    EXPECT_NE(dynamic_cast<CCohabitTaskDlg*>(tasks), nullptr) << "the board opens the tasks";
    EXPECT_NE(m_state->GetDialog(RoomDialog::BabyInfo), nullptr) << "the baby's stays beside it";
    Click(4);
    // The same pointer shows that the second click neither closed the dialog nor built another
    // over it.
    EXPECT_EQ(m_state->GetDialog(RoomDialog::CohabitTask), tasks)
        << "an open task dialog stays the one";
}

TEST_F(RoomHouse, ATaskDoneTurnsTheBoardToDoneInTheOwnHouseOnly) {
    for (const int32_t house : {78, 77}) {
        SCOPED_TRACE(house);
        m_house.m_info.m_houseId = house;
        Enter();
        const uint8_t before = m_state->GetTaskState();
        // Guards the check below: if the board already stood at 1, the change to done in house 77
        // would prove nothing.
        ASSERT_NE(before, 1);
        Deliver(MsgWriter(MSG_HOUSE_TASK_DONE_B).i32(501));
        EXPECT_EQ(m_state->GetTaskState(), house == 77 ? 1 : before);
    }
}

TEST_F(RoomHouse, TheTaskStatesPickTheBoardsFramesAndAllClaimedRemoveIt) {
    Enter();
    ASSERT_TRUE(m_state->HasTaskBoard());
    // The tasks must be known before their states arrive, because the states message names each
    // task by its id.
    Deliver(MsgWriter(MSG_HOUSE_TASKS).i32(501).i32(601).i32(701));
    ASSERT_EQ(m_players.CountHouseTasks(), 3u);
    // A task's state is 255 when offered, 0 when running, 1 when done and 2 when claimed. The
    // board shows one value for all three: done wins over running, offered over running and
    // claimed, and running over claimed. The row with everything claimed comes last because it
    // takes the board away, which is checked after the loop.
    const struct {
        const char*            name;
        std::array<uint8_t, 3> states;
        uint8_t                board;
    } cases[] = {
        {"one done, one running", {1, 0, 0}, 1},
        {"offered and running", {255, 0, 2}, 255},
        {"running", {0, 2, 2}, 0},
        {"all claimed", {2, 2, 2}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MsgWriter states(MSG_HOUSE_TASK_STATES);
        states.u8(3);
        for (int i = 0; i < 3; ++i) {
            // The body is a count followed by pairs of id and state; the ids come out as 501, 601
            // and 701, matching the list sent before.
            states.i32(501 + 100 * i).u8(c.states[i]);
        }
        Deliver(states);
        EXPECT_EQ(m_state->GetTaskState(), c.board);
    }
    EXPECT_FALSE(m_state->HasTaskBoard());
}

TEST_F(RoomHouse, TheBoardsFramesTurnEvery150Ms) {
    Enter();
    ASSERT_TRUE(m_state->HasTaskBoard());
    Deliver(MsgWriter(MSG_HOUSE_TASKS).i32(501).i32(601).i32(701));
    Deliver(MsgWriter(MSG_HOUSE_TASK_STATES).u8(1).i32(501).u8(0));
    std::vector<int32_t> frames;
    for (int i = 0; i < 8; ++i) {
        // Steps of 50 ms give 50 and 100 for frame 0, then 150, 200 and 250 for frame 1, then 300,
        // 350 and 400 for frame 2. The frame therefore changes on reaching 150 and not one step
        // later.
        m_now += 50;
        m_state->MainStep();
        frames.push_back(m_state->GetTaskBoardFrame());
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 0, 1, 1, 1, 2, 2, 2}));
}

TEST_F(RoomHouse, BabyNewsCapTheFiguresStaminaAndKeepTheRecords) {
    auto baby       = std::make_unique<CAvatarLook>();
    baby->kind      = 1100000;
    m_local->babyId = 5;
    m_local->SetBaby(std::move(baby));
    m_ann.SetBaby(std::make_unique<CAvatarLook>());
    Enter();
    // The three values land in value3, value4 and value5 of the baby's record exactly as sent. The
    // figure gets its own copy capped at 100, so 150 stays 150 in the record and becomes 100 on
    // the figure.
    Deliver(MsgWriter(MSG_BABY_STATUS).i16(1234).u8(150).u8(60).u8(1));
    EXPECT_EQ(BoxText(), "您的宝宝已经很疲劳了，赶快回复他(她)的体力吧！");
    EXPECT_EQ(m_local->GetBaby()->value3, 1234);
    EXPECT_EQ(m_local->GetBaby()->value4, 150);
    EXPECT_EQ(m_local->GetBaby()->value5, 60);
    EXPECT_EQ(Avatar(1).babyValueA, 100);
    EXPECT_EQ(Avatar(1).babyValueB, 60);
    EXPECT_EQ(Avatar(1).babyExprRequest, 1);

    Deliver(MsgWriter(MSG_SEAT_BABY_STATUS).u8(0).u8(150).u8(7));
    EXPECT_EQ(Avatar(0).babyValueA, 100);
    EXPECT_EQ(Avatar(0).babyValueB, 7);
    // Seats past the sixteen and short messages change nothing.
    Deliver(MsgWriter(MSG_SEAT_BABY_STATUS).u8(16).u8(1).u8(1));
    Deliver(MsgWriter(MSG_SEAT_BABY_STATUS).u8(0).u8(1));
    // Still 100 and not 1: the message for seat 16 did not wrap round to seat 0, and the one
    // lacking its last byte was not applied in part.
    EXPECT_EQ(Avatar(0).babyValueA, 100);
}

TEST_F(RoomHouse, TheFairyStateGoesToTheSeatPlayerOnly) {
    Enter();
    Deliver(MsgWriter(MSG_SEAT_FAIRY_STATE).u8(0).u8(12));
    EXPECT_EQ(m_ann.constellationMark, 12);
    Deliver(MsgWriter(MSG_SEAT_FAIRY_STATE).u8(0).u8(3));
    EXPECT_EQ(m_ann.constellationMark, 3);
    // Seat 20 is past the last seat and seat 5 is a valid seat with nobody in it. Both have to be
    // dropped before a player record is touched, and Ann's mark must not change on the way.
    Deliver(MsgWriter(MSG_SEAT_FAIRY_STATE).u8(20).u8(12));
    Deliver(MsgWriter(MSG_SEAT_FAIRY_STATE).u8(5).u8(12));  // no player
    EXPECT_EQ(m_ann.constellationMark, 3);
}

// --- the seats' small updates
// ----------------------------------------------------------------------

TEST_F(RoomHouse, SpecialItemFlagsSkipUnchangedEntriesAndReadAllSixteen) {
    m_room.m_houseRoom = 0;
    CPlayerInfo third;
    SetText(third.nickname, "Cid");
    third.specialFlags[0]   = 4;
    third.specialFlags[6]   = 5;
    m_room.m_seatPlayers[3] = &third;
    m_room.m_seatStates[3]  = SEAT_OCCUPIED;
    Enter();
    MsgWriter flags(MSG_SEAT_SPECIAL_FLAGS);
    for (int seat = 0; seat < 16; ++seat) {
        // An entry is three bytes. A first byte of 255 leaves the seat's flags alone; otherwise
        // the next two go to flags 0 and 6. Seat 1 gets 11 and 21, while seat 3 would get 13 and
        // 23 but keeps its 4 and 5.
        flags.u8(seat == 3 ? 255 : 0)
            .u8(static_cast<uint8_t>(10 + seat))
            .u8(static_cast<uint8_t>(20 + seat));
    }
    Deliver(flags);
    EXPECT_EQ(third.specialFlags[0], 4);
    EXPECT_EQ(third.specialFlags[6], 5);
    EXPECT_EQ(m_ann.specialFlags[0], 10);
    EXPECT_EQ(m_local->specialFlags[0], 11);
    EXPECT_EQ(m_local->specialFlags[6], 21);

    MsgWriter shortFlags(MSG_SEAT_SPECIAL_FLAGS);
    // Fifteen entries make 45 bytes where 48 are needed. The complete entry for seat 0 must not be
    // applied either, so the length has to be settled before the first flag is written.
    for (int seat = 0; seat < 15; ++seat) {
        shortFlags.u8(0).u8(99).u8(99);
    }
    Deliver(shortFlags);
    EXPECT_EQ(m_ann.specialFlags[0], 10) << "a short message changes nothing";
}

TEST_F(RoomHouse, ABabyChangeRebuildsOrRemovesTheSeatsBabyAndCutsItsName) {
    m_room.m_houseRoom = 0;
    Enter();
    // "a" and eight two-byte characters: the record's 16 bytes keep "a" and seven.
    const std::string name = "a" + Gbk("宝宝宝宝宝宝宝宝");
    Deliver(
        MsgWriter(MSG_SEAT_BABY).u8(0).i32(42).str(name).i32(1100001).u8(1).i16(300).u8(80).u8(90));
    ASSERT_NE(m_ann.GetBaby(), nullptr);
    EXPECT_EQ(m_ann.babyId, 42);
    EXPECT_EQ(m_ann.GetBaby()->babyId, 42);
    // One byte and seven two-byte characters make 15, which leaves the sixteenth byte for the
    // ending zero.
    EXPECT_EQ(std::string(m_ann.GetBaby()->name), "a" + Gbk("宝宝宝宝宝宝宝"));
    EXPECT_EQ(m_ann.GetBaby()->kind, 1100001);
    EXPECT_EQ(m_ann.GetBaby()->value3, 300);
    EXPECT_EQ(m_ann.GetBaby()->value4, 80);
    EXPECT_EQ(m_ann.GetBaby()->value5, 90);

    Deliver(MsgWriter(MSG_SEAT_BABY).u8(0).i32(43).str("b").i32(1100000).u8(1));  // short
    EXPECT_EQ(m_ann.babyId, 42);
    // An id of -1 is a complete message by itself and removes the baby, so the length check for
    // the remaining fields must come after the id has been looked at. The record and the figure's
    // model both have to go.
    Deliver(MsgWriter(MSG_SEAT_BABY).u8(0).i32(-1));
    EXPECT_EQ(m_ann.babyId, -1);
    EXPECT_EQ(m_ann.GetBaby(), nullptr);
    EXPECT_EQ(Avatar(0).GetBabyModel(), nullptr);
}

TEST_F(RoomHouse, SuitMoodAndPetWordsReachOnlyTheSeatsTheyName) {
    m_room.m_houseRoom = 0;
    auto pet           = std::make_unique<CAvatarInfo>();
    pet->kind          = 1000125;
    m_ann.SetPet(0, std::move(pet));
    // Owning a pet is not enough: slot 0 is also made the carried one, so that Ann's figure has a
    // pet to play the words.
    m_ann.SetCarriedPet(0);
    Enter();
    Deliver(MsgWriter(MSG_SEAT_SUIT).u8(0).i32(777));
    Deliver(MsgWriter(MSG_SEAT_SUIT).u8(16).i32(778));
    // The second message names seat 16, one past the end. If the seat were wrapped to 0, the code
    // would read 778.
    EXPECT_EQ(m_ann.suitCode, 777);

    Deliver(MsgWriter(MSG_SEAT_PET_MOOD).u8(0).i16(70).i16(30));
    EXPECT_EQ(Avatar(0).petValueA, 70);
    EXPECT_EQ(Avatar(0).petValueB, 30);
    EXPECT_EQ(Avatar(0).petExprRequest, 1);
    Deliver(MsgWriter(MSG_SEAT_PET_MOOD).u8(200).i16(1).i16(1));

    // The words that must be ignored come before the valid one. Once a word plays, oneShotBusy is
    // 1, and a wrongly accepted word could no longer be told from it.
    Deliver(MsgWriter(MSG_PET_COMMAND_WORD).str("Ann").i32(0).u8(12));
    EXPECT_EQ(Avatar(0).oneShotBusy, 0) << "indexes past the table are ignored";
    Deliver(MsgWriter(MSG_PET_COMMAND_WORD).str("p1").i32(0).u8(6));
    EXPECT_EQ(Avatar(1).oneShotBusy, 0) << "a player without a pet shows nothing";
    Deliver(MsgWriter(MSG_PET_COMMAND_WORD).str("Ann").i32(0).u8(6));
    EXPECT_EQ(Avatar(0).oneShotBusy, 1) << "the pet plays its word";
}

TEST_F(RoomHouse, TheOwnTitleTakesTheColoursAndOnlyWithoutAHeadEffectTheText) {
    m_room.m_houseRoom = 0;
    Enter();
    Ctl2D::CCtlLabel* const title = m_state->GetOverheadLabel(1, 2);
    ASSERT_NE(title, nullptr);
    // The first byte is the result, 0 for success, and the second is the title. On success the new
    // title goes both to the player's record and to the label over the own seat.
    Deliver(MsgWriter(MSG_OWN_TITLE).u8(0).u8(3));
    EXPECT_EQ(m_local->titleByte, 3);
    const RoomTitleView three = RoomBuiltInTitle(3);
    ASSERT_NE(three.text, nullptr);
    EXPECT_EQ(title->GetText(), Gbk(three.text));

    // A badge in place 2 is the head effect. With it, title 5 still changes the record and the
    // label's colour, but the label keeps the words of title 3, so text and colour must be updated
    // separately.
    m_local->badgeIds[2] = 7;
    Deliver(MsgWriter(MSG_OWN_TITLE).u8(0).u8(5));
    EXPECT_EQ(m_local->titleByte, 5);
    EXPECT_EQ(title->GetText(), Gbk(three.text)) << "the head effect keeps the text";
    EXPECT_EQ(title->GetTextColour(), RoomBuiltInTitle(5).colour);

    Deliver(MsgWriter(MSG_OWN_TITLE).u8(1).u8(9));
    EXPECT_EQ(m_local->titleByte, 5) << "a refusal changes nothing";
}

TEST_F(RoomHouse, TheFirstMailListAsksForTheOwnItemsAndAnUnreadMailFlashesTheNotes) {
    m_room.m_houseRoom = 0;
    // The state finds this cache without being handed it, so the cache has to exist before the
    // first list is delivered.
    CMailCache mails;
    Enter();
    const auto list = [](uint8_t read) {
        MsgWriter m(MSG_MAIL_LIST);
        m.i32(1).u8(0).i32(9).str("Ann").str("hi").str("2026").i32(0).u8(read);
        return m;
    };
    Deliver(list(1));
    // The order matters: first the request carrying 0, then the one with an empty body. Both are
    // sent once per stay, and the second list below must not repeat them.
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_ITEM_LIST_NEXT, MSG_ITEM_LIST_MORE}));
    EXPECT_EQ(SentInt(0), 0);
    EXPECT_EQ(m_net->sent[1].GetBodySize(), 0u);
    EXPECT_EQ(mails.Count(), 1u);
    m_net->sent.clear();
    // The same mail arrives again, now with its read byte at 0, which is what should light the
    // notes button.
    Deliver(list(0));
    EXPECT_TRUE(m_net->sent.empty()) << "only the first list asks";
    const Ctl2D::CCtlEventSink* const flash = m_ui.FindControl("NotesButtonFlash");
    if (flash != nullptr) {
        EXPECT_TRUE(flash->IsShownFlag());
    }
    // A count the body cannot hold is refused whole.
    MsgWriter bad(MSG_MAIL_LIST);
    // The count claims 50 mails while the body holds one. The one mail that is there must be left
    // out too, so the count has to be checked against the body before anything is stored.
    bad.i32(50).u8(0).i32(10).str("x").str("y").str("z").i32(0).u8(0);
    Deliver(bad);
    EXPECT_EQ(mails.Find(10), nullptr);
}

TEST_F(RoomHouse, TheRingSeedIsTheMastersAndTheGiftPackFlagTheRooms) {
    m_room.m_houseRoom = 0;
    Enter();
    Deliver(MsgWriter(MSG_ROOM_RING_SEED).i32(0).i32(1234));
    EXPECT_EQ(m_local->ringSeed, 0) << "not the master";
    // The own seat becomes the master's, and from here the same message counts. A first number of
    // -1 is a refusal that carries no seed, while 0 is followed by the seed to keep.
    m_room.m_masterSeat = 1;
    Deliver(MsgWriter(MSG_ROOM_RING_SEED).i32(-1));
    EXPECT_EQ(m_local->ringSeed, 0);
    Deliver(MsgWriter(MSG_ROOM_RING_SEED).i32(0).i32(1234));
    EXPECT_EQ(m_local->ringSeed, 1234);
    Deliver(MsgWriter(MSG_ROOM_GIFT_PACK_FLAG).i32(1));
    EXPECT_EQ(m_room.m_giftPackAllowed, 1);
}

// --- the figures' models, from the sample installation's packs
// -----------------------------------------------------------------

// The same room with the sample data's skeletons and motions behind its figures, so that the
// fairy and the baby become models in the scene.
class RoomHouseFigures : public RoomHouse {
protected:
    RoomHouseFigures() {
        // The packs are opened first, since the skeletons and motions loaded below come out of
        // them. All of it must be ready before a test calls Enter, which builds the figures.
        OpenSampleGame();
        m_resources.PreloadSkeletons();
        m_motions.LoadAll();
    }
    ~RoomHouseFigures() override {
        // Not left to the base destructor: the scene, the resources and the motions are members of
        // this class and are gone by the time the base one runs, while the state's figures still
        // refer to them. The archive is closed after that.
        m_state.reset();
        CArcFile::EndArc();
    }
    // The scene root's children that are the node.
    size_t Linked(const CSceneNode* node) const {
        size_t n = 0;
        for (CSceneNode* c = m_scene.GetRoot()->GetFirstChild(); c != nullptr;
             c             = c->GetNextSibling()) {
            n += c == node ? 1 : 0;
        }
        return n;
    }
    size_t RootChildren() const {
        size_t n = 0;
        for (CSceneNode* c = m_scene.GetRoot()->GetFirstChild(); c != nullptr;
             c             = c->GetNextSibling()) {
            ++n;
        }
        return n;
    }

    CSceneMgr    m_scene;
    CResourceMgr m_resources;
    CMotionLib   m_motions;
};

TEST_F(RoomHouseFigures, AnAngelFliesInTheSceneOnceAndAnotherFairyLeavesIt) {
    m_room.m_houseRoom = 0;
    Enter();
    // Counted after Enter, so the figures already in the scene are part of the number. One more
    // than this is the companion alone, and a return to it shows that nothing was left behind.
    const size_t before = RootChildren();
    Deliver(MsgWriter(MSG_SEAT_FAIRY_STATE).u8(0).u8(12));
    const CAvatarModel* const angel = Avatar(0).GetFairyModel();
    ASSERT_NE(angel, nullptr) << "state 12 is the angel's model";
    EXPECT_EQ(Linked(angel), 1u);
    Deliver(MsgWriter(MSG_SEAT_FAIRY_STATE).u8(0).u8(12));  // again: a new model
    ASSERT_NE(Avatar(0).GetFairyModel(), nullptr);
    EXPECT_EQ(Linked(Avatar(0).GetFairyModel()), 1u);
    EXPECT_EQ(RootChildren(), before + 1) << "the new angel replaces the old";
    Deliver(MsgWriter(MSG_SEAT_FAIRY_STATE).u8(0).u8(3));
    EXPECT_EQ(Avatar(0).GetFairyModel(), nullptr) << "a zodiac fairy is an effect only";
    EXPECT_EQ(RootChildren(), before);
}

TEST_F(RoomHouseFigures, ARebuiltBabyStandsInTheSceneAndItsParentPlaysACategory0Motion) {
    m_room.m_houseRoom = 0;
    Enter();
    const size_t before = RootChildren();
    Deliver(
        MsgWriter(MSG_SEAT_BABY).u8(0).i32(42).str("b").i32(1100000).u8(1).i16(30).u8(80).u8(90));
    const CAvatarModel* const baby = Avatar(0).GetBabyModel();
    ASSERT_NE(baby, nullptr);
    EXPECT_EQ(Linked(baby), 1u);
    const CAvatarModel* const figure = Avatar(0).GetModel();
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(figure->GetHierarchy(), nullptr);
    // Motions are shared resources of the library, so comparing pointers is enough to tell which
    // one is playing. The parent must play the first motion of category 0 for its gender.
    const CMotionResource* const idle = m_motions.GetMotion(0, 0, m_ann.gender != 0);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(figure->GetHierarchy()->GetMotionPlayer()->GetMotion(), idle);

    Deliver(
        MsgWriter(MSG_SEAT_BABY).u8(0).i32(43).str("c").i32(1100000).u8(1).i16(30).u8(80).u8(90));
    ASSERT_NE(Avatar(0).GetBabyModel(), nullptr);
    // The count catches what the pointer cannot: a former baby that is still hanging in the scene
    // beside the new one.
    EXPECT_EQ(RootChildren(), before + 1) << "the rebuilt baby replaces the old";
    Deliver(MsgWriter(MSG_SEAT_BABY).u8(0).i32(-1));
    EXPECT_EQ(Avatar(0).GetBabyModel(), nullptr);
    EXPECT_EQ(RootChildren(), before);
}

// After a song the snapshot's value of each dancer sets its baby's motion: odd cheers (action 3),
// even hangs its head (action 4), 0 leaves the baby as the rebuilt figure placed it.
TEST_F(RoomHouseFigures, TheSnapshotsValueSetsEachBabysCheerOrSorrow) {
    m_room.m_houseRoom = 0;
    auto baby          = std::make_unique<CAvatarLook>();
    baby->kind         = 1100000;
    m_ann.babyId       = 42;
    m_ann.SetBaby(std::move(baby));
    const struct {
        int32_t value;
        int32_t action;  // -1: not the cheer nor the sorrow
    } cases[] = {{1, 3}, {7, 3}, {2, 4}, {-4, 4}, {0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Enter();
        // Written to Ann's record after Enter, as if the room had just read a snapshot. The bare
        // message then goes straight to the state, past Deliver, because the room record would
        // otherwise try to read its empty body.
        m_ann.seatValueI = c.value;
        CMsg snapshot(MSG_ROOM_SNAPSHOT);  // the record has read it
        m_state->OnMessage(snapshot);
        const CAvatarModel* const model = Avatar(0).GetBabyModel();
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->GetHierarchy(), nullptr);
        const CMotionResource* const playing = model->GetHierarchy()->GetMotionPlayer()->GetMotion();
        for (const int32_t action : {3, 4}) {
            bool inList = false;
            for (uint32_t i = 0; i < 8; ++i) {
                // An action has several variants, and any of the first eight counts. Value 7 must
                // be found under action 3 and not 4, -4 under 4 and not 3, and 0 under neither.
                inList = inList || (playing != nullptr && m_motions.GetBabyMotion(action, 1100000, i) == playing);
            }
            EXPECT_EQ(inList, action == c.action) << "action " << action;
        }
        m_state.reset();
    }
}

// A pet's mood and a baby's values play their expressions over the companions, frame by
// frame, once the room's step sees them.
TEST_F(RoomHouseFigures, MoodsPlayThePetsAndTheBabysExpressions) {
    m_room.m_houseRoom = 0;
    auto pet           = std::make_unique<CAvatarInfo>();
    pet->kind          = 1000005;
    for (int32_t& code : pet->items) {
        code = ITEM_CODE_EMPTY;
    }
    m_ann.SetPet(0, std::move(pet));
    m_ann.SetCarriedPet(0);
    auto baby    = std::make_unique<CAvatarLook>();
    baby->kind   = 1100000;
    m_ann.babyId = 42;
    m_ann.SetBaby(std::move(baby));
    Enter();
    CRoomAvatar& figure = Avatar(0);
    ASSERT_NE(figure.GetPetModel(), nullptr);
    ASSERT_NE(figure.GetBabyModel(), nullptr);
    Deliver(MsgWriter(MSG_SEAT_PET_MOOD).u8(0).i16(70).i16(30));
    Deliver(MsgWriter(MSG_SEAT_BABY_STATUS).u8(0).u8(20).u8(80));
    ASSERT_EQ(figure.petExprRequest, 1);
    ASSERT_EQ(figure.babyExprRequest, 1);
    // The messages set just the requests. The expression starts in the room's step, so a single
    // step has to bring both sequences to step 2.
    m_now += 50;
    m_state->MainStep();
    EXPECT_EQ(figure.petExprStep, 2) << "the pet's sequence opens";
    EXPECT_EQ(figure.babyExprStep, 2) << "the baby's sequence opens";
}

// The own item list re-dresses the own figure, which then rests as a new outfit does: in the
// shine of flag 0 (category 45), else at ease (21).
TEST_F(RoomHouseFigures, TheOwnItemListLetsTheOwnFigureRestInItsNewOutfit) {
    m_room.m_houseRoom = 0;
    m_local->formByte  = 255;
    CMyItemList items;
    for (const auto& [shine, category] : {std::pair{uint8_t{0}, 21}, std::pair{uint8_t{1}, 45}}) {
        SCOPED_TRACE(category);
        m_local->specialFlags[0] = shine;  // as the seat record left it
        Enter();
        CMsg list = OwnItemListEnd(0, {});
        list.Clear();
        // The item list reads the message before the state does, so that the figure is dressed
        // from the items as they now are.
        items.OnMsg(list);
        Deliver(list);
        const CAvatarModel* const figure = Avatar(1).GetModel();
        ASSERT_NE(figure, nullptr);
        ASSERT_NE(figure->GetHierarchy(), nullptr);
        const CMotionResource* const playing = figure->GetHierarchy()->GetMotionPlayer()->GetMotion();
        bool                         inCategory = false;
        for (uint32_t i = 0; i < 16; ++i) {
            // Any of the category's first sixteen motions is accepted: 21 with the flag at 0, 45
            // with it at 1. The null check keeps an idle player from matching a motion that the
            // library lacks.
            inCategory = inCategory || (playing != nullptr &&
                                        m_motions.GetMotion(category, i, m_local->gender != 0) == playing);
        }
        EXPECT_TRUE(inCategory);
        EXPECT_EQ(Avatar(1).modeFlags[0], shine) << "the shine reaches the figure's flags";
        m_state.reset();
    }
}

// A figure almost at the camera keeps its plate and its pet's tag hidden until it stands 35
// units in front of the eye.
TEST_F(RoomHouseFigures, APlateShowsOnlyFromThirtyFiveUnitsInFrontOfTheCamera) {
    CCameraMgr cameras;
    m_room.m_houseRoom = 0;
    Enter();
    CRoomAvatar& figure = Avatar(0);
    ASSERT_NE(figure.GetModel(), nullptr);
    ASSERT_NE(m_state->GetOverheadPanel(0), nullptr);
    // The depths go back and forth, so hiding is tested after showing as well. 35 itself counts as
    // far enough, while 34 hides the plate again.
    for (const auto& [depth, shown] : {std::pair{20.0f, false}, std::pair{35.0f, true},
                                       std::pair{34.0f, false}, std::pair{150.0f, true}}) {
        SCOPED_TRACE(depth);
        // The eye is read anew for every depth, because the step in between may have moved the
        // camera.
        const float eyeZ = cameras.GetActiveCamera()->GetEye().z;
        figure.SetPosition(figure.position.x, figure.position.y, eyeZ + depth);
        m_now += 20;
        m_state->MainStep();
        EXPECT_EQ(m_state->GetOverheadPanel(0)->IsShownFlag(), shown);
    }
    // The camera manager is a local of this test, so the state that uses it has to go first.
    m_state.reset();
}

// Ann is a miniature player: half size while her figure is free, full size while an
// interaction holds it, kept during a transformation and half size again when it ends.
TEST_F(RoomHouseFigures, AMiniatureFigureIsHalfSizeOnlyWhileNothingHoldsIt) {
    m_room.m_houseRoom  = 0;
    m_ann.statusItems[2] = 23001;  // the small-body item
    Enter();
    CAvatarModel* const model = Avatar(0).GetModel();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(Avatar(1).GetModel(), nullptr);
    const auto size = [&] { return model->GetLocalScale().x; };
    const auto step = [&](uint32_t ms) {
        m_now += ms;
        m_state->MainStep();
    };
    // A step without any time passing is enough: the size follows from the figure's condition, not
    // from an animation.
    step(0);
    EXPECT_FLOAT_EQ(size(), 0.5f);
    Avatar(0).BeginInteraction();
    step(20);
    EXPECT_FLOAT_EQ(size(), 1.0f) << "the pair motion is made for full-size figures";
    Avatar(0).EndInteraction();
    step(20);
    EXPECT_FLOAT_EQ(size(), 0.5f);
    EXPECT_FLOAT_EQ(Avatar(1).GetModel()->GetLocalScale().x, 1.0f);

    // The magic mirror over every play seat: the miniature is full size at once.
    Deliver(MsgWriter(MSG_ROOM_ITEM_USE_ACK).i32(0).str("p1").i32(101198).i32(0));
    // Checked before a step is made: the message itself must restore the full size, or the new
    // look would appear small for a frame.
    EXPECT_FLOAT_EQ(size(), 1.0f);
    step(20);
    EXPECT_FLOAT_EQ(size(), 1.0f) << "kept while transformed";
    // Another 20 ms had already passed, so the transformation is certainly over after this step.
    // The size still stays full, since the pose holds the figure longer than the transformation
    // does.
    step(CRoomTransformation::LENGTH_MS);
    EXPECT_FALSE(m_state->GetTransformation().IsTransformed());
    EXPECT_FLOAT_EQ(size(), 1.0f) << "held while its all-players pose plays";
    // Ends the pose by hand, because the clock alone does not show that its motion has run out.
    model->GetHierarchy()->GetMotionPlayer()->Stop();  // the pose has played
    step(20);
    step(20);
    EXPECT_FLOAT_EQ(size(), 0.5f) << "the figure reverts small";
    EXPECT_EQ(Avatar(0).GetModel(), model) << "dressed again, not rebuilt";
}

// The room's transformations, on the sample figures and their dress table: the mirror's own
// look with its face, the preset forms, and the own looks again half a minute later.
class RoomTransformations : public RoomHouseFigures {
protected:
    RoomTransformations() {
        m_room.m_houseRoom = 0;
        LoadDressTable();
        for (CPlayerInfo* const player : {&m_ann, m_local}) {
            // With everything else taken off, the two face slots tell plainly whether a figure
            // wears its own face or a transformation's.
            player->ClearWorn();
            player->worn[WORN_FACE] = 900007;  // the sample woman's face
        }
    }
    ~RoomTransformations() override { ClearDressTables(); }
    void Step(uint32_t ms) {
        m_now += ms;
        m_state->MainStep();
    }
    const CMeshInstance* Part(int32_t seat, int32_t slot) { return Avatar(seat).GetModel()->GetPart(slot); }
};

TEST_F(RoomTransformations, TheMirrorPutsOnItsFaceOverMutedMusicAndTheOwnFacesComeBack) {
    m_config.SetBgVolume(80);
    Enter();
    ASSERT_NE(Part(0, WORN_FACE), nullptr);
    ASSERT_EQ(Part(0, WORN_EXPRESSION), nullptr);
    Deliver(MsgWriter(MSG_ROOM_ITEM_USE_ACK).i32(0).str("p1").i32(101198).i32(0));
    for (const int32_t seat : {0, 1}) {
        SCOPED_TRACE(seat);
        EXPECT_EQ(Part(seat, WORN_FACE), nullptr) << "the base face is off";
        EXPECT_NE(Part(seat, WORN_EXPRESSION), nullptr) << "the fox face is on";
    }
    EXPECT_EQ(m_config.GetBgVolume(), 0);
    const struct {
        uint32_t ms;
        int32_t  sound;
    } steps[] = {{999, 0}, {1, 336}, {2000, 337}, {3800, 338}};
    for (const auto& s : steps) {
        Step(s.ms);
        EXPECT_EQ(m_state->GetTransformationSound(), s.sound) << s.ms;
    }
    // Brings the total to 29999 ms, where look and silence must both still hold. The one
    // millisecond after it completes the half minute, and the music returns to the 80 it had.
    Step(23199);
    EXPECT_NE(Part(0, WORN_EXPRESSION), nullptr);
    EXPECT_EQ(m_config.GetBgVolume(), 0);
    Step(1);
    EXPECT_FALSE(m_state->GetTransformation().IsTransformed());
    EXPECT_EQ(m_config.GetBgVolume(), 80);
    for (const int32_t seat : {0, 1}) {
        SCOPED_TRACE(seat);
        EXPECT_NE(Part(seat, WORN_FACE), nullptr) << "the own face is back";
        EXPECT_EQ(Part(seat, WORN_EXPRESSION), nullptr);
    }
}

TEST_F(RoomTransformations, TheMirrorsActionGivesEachSeatItsFormUntilTheHalfMinuteEnds) {
    m_config.SetBgVolume(80);
    Enter();
    CAvatarModel* const model = Avatar(0).GetModel();
    // Seat 0 takes form 1 and seat 1 form 3; seat 2 has nobody.
    Deliver(MsgWriter(MSG_ROOM_ITEM_ACTION).u8(0).u8(19).i32(7).u8(1).u8s({1, 3, 4, 255, 255, 255}));
    EXPECT_EQ(m_ann.formByte, 1);
    EXPECT_EQ(m_local->formByte, 3);
    EXPECT_TRUE(m_state->GetTransformation().IsTransformed());
    EXPECT_EQ(Part(0, WORN_FACE), nullptr) << "the form's outfit has no face of the player's";
    EXPECT_EQ(m_config.GetBgVolume(), 80) << "only the mirror's own look mutes the music";
    Step(10000);
    // By 10000 ms the mirror's own look would have gone through its three sounds; a preset form
    // has none.
    EXPECT_EQ(m_state->GetTransformationSound(), 0);
    Step(20000);
    EXPECT_FALSE(m_state->GetTransformation().IsTransformed());
    EXPECT_EQ(m_ann.formByte, 255);
    EXPECT_EQ(m_local->formByte, 255);
    EXPECT_NE(Part(0, WORN_FACE), nullptr);
    EXPECT_EQ(Avatar(0).GetModel(), model) << "dressed again, not rebuilt";
}

TEST_F(RoomTransformations, ASeatInAPresetFormIsBuiltOnItsFormsSkeleton) {
    // Set before Enter, so the figure is built in the form from the start instead of being dressed
    // into it. An unknown form, 9, must cost just that seat its model: the avatar stays and
    // entering goes on.
    m_ann.formByte   = 2;
    m_local->formByte = 9;  // no form has it
    Enter();
    ASSERT_NE(m_state->GetSeatAvatar(0), nullptr);
    CAvatarModel* const model = Avatar(0).GetModel();
    ASSERT_NE(model, nullptr);
    EXPECT_NE(model->GetHierarchy()->FindBone("Bip01"), nullptr);
    EXPECT_EQ(Avatar(1).GetModel(), nullptr) << "logged; the seat shows no figure";
}

TEST_F(RoomTransformations, TheSmallBodyItemTheServerNamesMakesTheFigureHalfSize) {
    Enter();
    CAvatarModel* const model = Avatar(0).GetModel();
    // The size is applied by the room's step, so one is made before the first measurement and
    // after both messages.
    Step(20);
    EXPECT_FLOAT_EQ(model->GetLocalScale().x, 1.0f);
    Deliver(MsgWriter(MSG_SEAT_STATUS_ITEMS).str("Ann").i32(0).i32(0x7FFFFFFF).i32(23001));
    Step(20);
    EXPECT_FLOAT_EQ(model->GetLocalScale().x, 0.5f);
    EXPECT_FLOAT_EQ(model->GetHierarchy()->GetMotionPlayer()->m_speed, 0.06f) << "and twice as quick";
    Deliver(MsgWriter(MSG_SEAT_STATUS_ITEMS).str("Ann").i32(0).i32(0x7FFFFFFF).i32(0));
    Step(20);
    EXPECT_FLOAT_EQ(model->GetLocalScale().x, 1.0f);
    EXPECT_FLOAT_EQ(model->GetHierarchy()->GetMotionPlayer()->m_speed, 0.03f);
}

// The own figure seated on the sofa puts on big wings: it rises, steps off the furniture and
// carries the wings' flag.
TEST_F(RoomTransformations, BigWingsPutOnWhileSeatedRaiseTheFigureOffTheFurniture) {
    m_room.m_houseRoom = 1;
    Enter();
    CRoomAvatar& own                  = Avatar(1);
    // Seats the figure by hand, without the request and its reply. The sent list is emptied below,
    // so the leave message can come from nothing but the new outfit.
    own.modeFlags[ROOM_AVATAR_SEATED] = 1;
    m_net->sent.clear();
    CMsg outfit = Outfit(1, {17380});
    Deliver(outfit);
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOM_FURNITURE_LEAVE});
    EXPECT_EQ(own.modeFlags[ROOM_AVATAR_SEATED], 0);
    // The figure is placed beside the furniture as it rises; clearing the seated flag alone would
    // leave it standing in the sofa.
    EXPECT_FLOAT_EQ(own.position.x, -252.0f);
    EXPECT_FLOAT_EQ(own.position.z, -94.0f);
    EXPECT_EQ(own.modeFlags[10], 1) << "the flying cloud's flag reaches the figure";
}

TEST_F(RoomHouseFigures, AWatchersBabyStaysOutOfTheScene) {
    m_room.m_houseRoom = 0;
    CPlayerInfo watcher;
    SetText(watcher.nickname, "Eve");
    auto baby  = std::make_unique<CAvatarLook>();
    baby->kind = 1100000;
    watcher.SetBaby(std::move(baby));
    watcher.babyId           = 42;
    watcher.formByte         = 255;
    m_room.m_seatPlayers[9]  = &watcher;
    m_room.m_seatStates[9]   = SEAT_OCCUPIED;
    Enter();
    // The watcher's own figure is in the scene once, so the count of 0 for the baby is a choice
    // about the baby and not a seat that was skipped.
    ASSERT_NE(Avatar(9).GetModel(), nullptr);
    EXPECT_EQ(Linked(Avatar(9).GetModel()), 1u);
    const CAvatarModel* const shown = Avatar(9).GetBabyModel();
    ASSERT_NE(shown, nullptr) << "the watcher has a baby";
    EXPECT_EQ(Linked(shown), 0u) << "but the scene does not show it";
    // The watcher's record is a local of this test and ends before the fixture does, so the state
    // must let go of it here.
    m_state.reset();
}

}  // namespace
