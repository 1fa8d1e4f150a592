// A house room's garden through the room state's own handlers on the real UI manager: the pot
// click and the garden list's choice, planting, care, harvest, co-cultivation, the pots' changes
// and every refusal's text. The house record holds the pots, as the router feeds it first.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTextList.h"
#include "MsgWriter.h"
#include "SharedHouseRoom.h"
#include "StateScreenFixture.h"
#include "dialog/garden/GetPlantDlg.h"
#include "dialog/garden/LingquDlg.h"
#include "dialog/garden/MyCheckoutDlg.h"
#include "dialog/garden/OtherCheckoutDlg.h"
#include "dialog/garden/PlantDlg.h"
#include "dialog/garden/PlantDoDlg.h"
#include "dialog/garden/PlantGameDlg.h"
#include "dialog/minigame/WormGameDlg.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/room/StateRoom.h"
#include "world/StageScene.h"

namespace {

using Slot = CStateRoom::GardenSlot;

// A pot as the garden messages carry it: its number, kind, stage, growth and four needs.
MsgWriter& Pot(MsgWriter& b, uint8_t pot, uint8_t kind, uint8_t stage, uint8_t need = 0) {
    // Growth is derived from the kind, so kind 3 travels as 300, and one value serves all four
    // needs. The writer comes back so that a caller can chain the fields that follow the pot in
    // its message.
    return b.u8(pot).u8(kind).u8(stage).i32(kind * 100).u8(need).u8(need).u8(need).u8(need);
}

// Stands up a room state over a seated house room, with a message route that mimics the live one.
// Tests act through the state's handlers or Deliver, then look at three outcomes: the messages
// sent, the dialogs or message box opened, and the house and player records.
class RoomGarden : public CStateScreenFixture {
protected:
    // The order matters: the layout and the seated local player are in place before the state
    // initialises. The balances, 1000 M and 5000 G, are the starting points for the money checks
    // in the tests.
    RoomGarden() {
        Install("Room/MrvRoom.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        m_players.AddPlayer(local, true, true);
        m_local         = m_players.GetLocalPlayer();
        m_local->mMoney = 1000;
        m_local->gMoney = 5000;
        SeatSharedHouseRoom(m_room, m_ann, m_local);
        m_state                 = std::make_unique<CStateRoom>();
        // A fixed clock keeps time out of the results. It is set before Initialize; the tests that
        // rebuild the state in a loop do not set it again.
        m_state->SetClock([] { return 100000u; });
        m_state->Initialize();
        // Whatever the setup sent is dropped, so a test can compare the full list of sent ids with
        // its own actions.
        m_net->sent.clear();
    }
    // The state goes first, while the scene's house data is still as the test left it. That data
    // is shared beyond this fixture, so it is put back to its defaults or the next test would
    // inherit it.
    ~RoomGarden() override {
        m_state.reset();
        StageHouseData() = StageHouseInfo{};
    }

    // Carries one message along the route: room, house record, then state. Clear rewinds reading
    // and keeps the body, so each reader starts from the first field and a test may deliver the
    // same message twice.
    void Deliver(CMsg& msg) {
        msg.Clear();
        // A message the room turns down reaches neither the house record nor the state. When it is
        // accepted, the record is updated before the state's handler looks at the pots.
        if (m_room.OnMsg(msg)) {
            msg.Clear();
            m_house.OnMsg(msg);
            msg.Clear();
            m_state->OnMessage(msg);
        }
    }
    void Deliver(MsgWriter& body) { Deliver(body.Get()); }
    // The garden list: result 0, the pots given, then mode, price level and pot level.
    void List(uint8_t mode, std::vector<std::array<uint8_t, 3>> pots, uint8_t price = 0) {
        MsgWriter b(MSG_GARDEN);
        b.i32(0).i32(static_cast<int32_t>(pots.size()));
        for (const auto& p : pots) {
            Pot(b, p[0], p[1], p[2]);
        }
        // The 6 arrives in the planting dialog as m_dialogByte, and the closing 1 becomes the pot
        // level in the grow data.
        b.u8(mode).u8(price).u8(6).u8(0).u8(1);
        Deliver(b);
    }
    // Calls the box's answer handler directly, without a click. The box stays up afterwards, which
    // lets a test answer No and then Yes on the same one. Question boxes use 3 for yes and 4 for
    // no; the waiting box of a sent invitation uses 1 for OK and 2 for cancel.
    void Answer(int32_t button) {
        // A failed ASSERT leaves just this helper, not the calling test, but it does keep the next
        // line from following a null box.
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->m_onAnswer.Invoke(button);
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_net->sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }
    // Null means either an empty slot or a dialog of another type, so a non-null check proves both
    // that the slot is filled and that the right class fills it.
    template <class T>
    T* Dialog(Slot slot) const {
        return dynamic_cast<T*>(m_state->GetGardenDialog(slot));
    }
    CChatSysMgr                 m_chat;  // the room's lines go through it
    CPlayerInfoMgr              m_players;
    CHouseRoomData              m_house;
    CGrowSysData                m_grow;
    CPlayerInfo                 m_ann;
    // The seated local player as m_players holds it, not a copy: the handlers' charges show up
    // here.
    CPlayerInfo*                m_local = nullptr;
    // Declared after the records, so it would be destroyed before them even without the reset in
    // the destructor.
    std::unique_ptr<CStateRoom> m_state;
};

TEST_F(RoomGarden, APotClickAsksForTheGardenOnlyOnTheScenesPots) {
    m_state->OnPotPicked(4);  // scene 40 has four pots: object 4 is furniture
    EXPECT_TRUE(m_net->sent.empty());
    m_state->OnPotPicked(3);
    // Scene objects count from 0 and pots from 1, so object 3 selects pot 4. The messages use the
    // pot's number, while m_pots and the scene's plants are indexed from 0.
    EXPECT_EQ(m_state->GetSelectedPot(), 4);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_GARDEN_REQUEST});
    CMsg& ask = m_net->sent[0];
    ask.Clear();
    // Starts at 9 so that the expected 0 has to come out of the message.
    uint8_t place = 9;
    MsgReadByte(ask, place);
    EXPECT_EQ(place, 0);
    EXPECT_TRUE(StageHouseData().inHouseState) << "the house data was filled for the scene";
    EXPECT_EQ(StageHouseData().roomHouseId, 77);
    EXPECT_EQ(StageHouseData().layout, 2);
    m_state->Exit();
    EXPECT_FALSE(StageHouseData().inHouseState) << "the next stage is no house room's";
}

// Two things decide the outcome: the mode in the list and the state of the selected pot. Kind 0
// means empty and is judged before the stage, so an empty pot at stage 3 opens planting and not
// the harvest question. A planted pot counts as ripe at stage 3.
TEST_F(RoomGarden, TheGardenListChoosesByModeAndThePotsState) {
    const struct {
        const char* name;
        uint8_t     mode, kind, stage;
        Slot        slot;  // the dialog it opens, when `dialog`
        bool        dialog;
        const char* box;  // "" none
    } cases[] = {
        {"mode 1, an empty pot at stage 3: planting", 1, 0, 3, Slot::Plant, true, ""},
        {"mode 1, growing: care", 1, 3, 2, Slot::Care, true, ""},
        {"mode 1, ripe: the harvest question", 1, 3, 3, Slot::Plant, false,
         "您确定要收获该植物吗？"},
        {"other modes, empty: nothing", 0, 0, 0, Slot::Plant, false, ""},
        {"other modes, ripe", 2, 3, 3, Slot::Plant, false, "你所选的植物已经成熟"},
        {"other modes, growing: the water question", 0, 3, 1, Slot::Plant, false,
         "你确定为所选植物浇水吗？"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The box belongs to the UI manager and outlives the state, so replacing the state would
        // not remove the previous case's text.
        m_ui.CloseMessageBox();
        // A fresh state drops the dialogs of the case before. The assignment builds the new state
        // first and then destroys the old one; Initialize runs after both.
        m_state = std::make_unique<CStateRoom>();
        m_state->Initialize();
        // Selects pot 1, the same pot the list below describes; the choice depends on the selected
        // pot.
        m_state->OnPotPicked(0);
        List(c.mode, {{1, c.kind, c.stage}});
        EXPECT_EQ(BoxText(), c.box);
        EXPECT_EQ(m_state->GetGardenDialog(c.slot) != nullptr, c.dialog);
    }
}

// A planting dialog has the player: the player menu's pair motion waits for it.
TEST_F(RoomGarden, AnOpenPlantDialogHoldsBackThePairMotionDialog) {
    // The player menu has its own layout, which must be loaded before the right click on the seat
    // can bring up its buttons.
    Install("Room/PopMenu.xml");
    m_state->OnPotPicked(0);
    List(1, {{1, 0, 0}});
    ASSERT_NE(Dialog<CPlantDlg>(Slot::Plant), nullptr);
    auto* const seat = m_ui.FindControlAs<Ctl2D::CCtlButton>("AvatarCtl1");
    ASSERT_NE(seat, nullptr);
    seat->m_onRightDown.Invoke(seat, 0);
    Click("PopBtn_InterMotion");
    EXPECT_EQ(m_state->GetDialog(RoomDialog::InterMotion), nullptr);
}

// Pot 4 gets a plant first, so the check that all pots are empty has something to clear. The
// selected pot 2 is then empty too, and with mode 1 that opens the planting dialog, which shows
// the values handed over: price level 2 becomes 80 percent.
TEST_F(RoomGarden, ACountOfZeroEmptiesThePotsAndThePriceLevelTurnsIntoAPercentage) {
    m_house.m_pots[3].kind  = 5;
    m_house.m_pots[3].stage = 2;
    m_state->OnPotPicked(1);
    List(1, {}, 2);
    for (const HousePot& pot : m_house.m_pots) {
        EXPECT_EQ(pot.kind, 0);
        EXPECT_EQ(pot.needs[0], 255);
    }
    auto* const plant = Dialog<CPlantDlg>(Slot::Plant);
    ASSERT_NE(plant, nullptr);
    EXPECT_EQ(plant->m_percent, 80);
    EXPECT_EQ(plant->m_pot, 2);
    EXPECT_EQ(plant->m_mMoney, 1000);
    EXPECT_EQ(plant->m_dialogByte, 6);
    EXPECT_EQ(m_grow.m_potLevel, 1);
}

TEST_F(RoomGarden, WateringAndHarvestingAskFirstAndSendOnYesOnly) {
    m_state->OnPotPicked(0);
    List(0, {{1, 3, 2}});
    // Drops the garden request that the pot click sent.
    m_net->sent.clear();
    Answer(4);
    EXPECT_TRUE(m_net->sent.empty()) << "No sends nothing";
    Answer(3);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_GARDEN_CARE});
    CMsg& care = m_net->sent[0];
    care.Clear();
    // The care message holds pot, action, place, one more byte and the nickname. That fourth byte
    // is read just to reach the name behind it.
    uint8_t     pot = 0, action = 0, place = 9, zero = 9;
    std::string nick;
    MsgReadByte(care, pot);
    MsgReadByte(care, action);
    MsgReadByte(care, place);
    MsgReadByte(care, zero);
    care >> nick;
    EXPECT_EQ(pot, 1);
    // Action 4 is what a yes to the water question sends.
    EXPECT_EQ(action, 4);
    EXPECT_EQ(place, 0);
    EXPECT_EQ(nick, "p1");

    m_net->sent.clear();
    m_state->OnPotPicked(1);
    List(1, {{2, 8, 3}});
    Answer(3);
    // The click on pot 2 sends the request and the yes sends the harvest, hence two ids after the
    // clear. The harvest puts the nickname first and gives the place as four bytes, unlike the
    // care message.
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_GARDEN_REQUEST, MSG_GARDEN_HARVEST}));
    CMsg& harvest = m_net->sent[1];
    harvest.Clear();
    uint8_t type  = 0;
    int32_t where = -1;
    harvest >> nick;
    MsgReadByte(harvest, pot);
    MsgReadByte(harvest, type);
    harvest.ReadData(&where, 4);
    EXPECT_EQ(pot, 2);
    EXPECT_EQ(type, 8);
    EXPECT_EQ(where, 0);
}

// The price is 80. Currency 0 takes it from G money, 5000 to 4920; currency 1 takes it from M
// money, 1000 to 920; currency 7 charges neither, yet the pot is still filled.
TEST_F(RoomGarden, PlantingFillsThePotAndTakesTheCurrencyItNames) {
    const struct {
        uint8_t currency;
        int32_t g, m;
    } cases[] = {{0, 4920, 1000}, {1, 5000, 920}, {7, 5000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.currency));
        // Both balances are restored for each case, so the charges do not add up.
        m_local->gMoney = 5000;
        m_local->mMoney = 1000;
        MsgWriter b(MSG_GARDEN_PLANTED);
        Pot(b.i32(0), 3, 4, 1, 0).i32(80).u8(c.currency).u8(0);
        Deliver(b);
        EXPECT_EQ(m_local->gMoney, c.g);
        EXPECT_EQ(m_local->mMoney, c.m);
        EXPECT_EQ(m_house.m_pots[2].kind, 4);
        EXPECT_EQ(m_house.m_pots[2].noNeeds, 1);
    }
    // A pot outside 1-6 changes nothing and takes no money.
    MsgWriter far(MSG_GARDEN_PLANTED);
    // Currency 0 would cost 80 G for a valid pot, so the untouched 5000 shows that an unknown pot
    // stops the handler before it charges.
    Pot(far.i32(0), 7, 4, 1, 0).i32(80).u8(0).u8(0);
    Deliver(far);
    EXPECT_EQ(m_local->gMoney, 5000);
}

TEST_F(RoomGarden, HarvestsOpenTheirDialogsOrTheExperienceText) {
    // A code of 0 still means a dialog: a type without a row and a co-harvest without a fruit both
    // open one with code 0. Just the newbie peach, marked -1, answers with a text box instead.
    const struct {
        const char* name;
        uint8_t     type, co;
        int32_t     code;  // -1: no dialog
        const char* box;
    } cases[] = {
        {"the newbie peach", 9, 0, -1, "您收获了小桃树，获得了100经验值"},
        {"an apple tree", 3, 0, 101000, ""},
        {"a wishing tree", 17, 0, 101202, ""},
        {"a type without a row", 14, 0, 0, ""},
        {"a co-harvest of peaches", 8, 1, 2, ""},
        {"a co-harvest without a fruit", 5, 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.CloseMessageBox();
        m_state = std::make_unique<CStateRoom>();
        m_state->Initialize();
        MsgWriter b(MSG_GARDEN_HARVESTED);
        b.i32(0).u8(1).u8(c.type).u8(c.co).u8(0);
        Deliver(b);
        EXPECT_EQ(BoxText(), c.box);
        auto* const got = Dialog<CGetPlantDlg>(Slot::GetPlant);
        ASSERT_EQ(got != nullptr, c.code >= 0);
        if (got != nullptr) {
            EXPECT_EQ(got->m_code, c.code);
            EXPECT_EQ(got->m_plantType, c.type);
            EXPECT_EQ(got->m_co, c.co);
        }
    }
    // The state left by the last case still holds its harvest dialog, so the reward is seen both
    // to close that one and to open its own.
    MsgWriter reward(MSG_GARDEN_REWARD);
    reward.i32(0).i32(42);
    Deliver(reward);
    EXPECT_EQ(m_state->GetGardenDialog(Slot::GetPlant), nullptr);
    ASSERT_NE(Dialog<CLingquDlg>(Slot::Reward), nullptr);
    EXPECT_EQ(Dialog<CLingquDlg>(Slot::Reward)->m_value, 42);
}

TEST_F(RoomGarden, CareResultsOpenTheirGamesAndResults) {
    m_state->OnPotPicked(0);
    List(1, {{1, 3, 2}});
    ASSERT_NE(m_state->GetGardenDialog(Slot::Care), nullptr);
    MsgWriter worm(MSG_GARDEN_CARED);
    // The answer closes the care dialog, and its leading bytes decide what opens next: here the
    // worm game, below the own and the other checkout.
    worm.i32(0).u8(1).u8(1).i32(0).i32(0).u8(0).u8(0).u8(0).u8(0).u8(9);  // a longer answer
    Deliver(worm);
    EXPECT_EQ(m_state->GetGardenDialog(Slot::Care), nullptr);
    ASSERT_NE(Dialog<CWormGameDlg>(Slot::Worm), nullptr);
    EXPECT_EQ(Dialog<CWormGameDlg>(Slot::Worm)->m_co, 0);

    MsgWriter fertilise(MSG_GARDEN_CARED);
    fertilise.i32(0).u8(2).u8(3).i32(11).i32(22).u8(0).u8(5).u8(0).u8(0);
    Deliver(fertilise);
    // The message carries no price; the handler itself takes the 500 G, 5000 to 4500.
    EXPECT_EQ(m_local->gMoney, 4500);
    auto* const own = Dialog<CMyCheckoutDlg>(Slot::OwnHarvest);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->m_growthGained, 11);
    // None of the bytes in this answer is 1. The value matches the pot selected at the start.
    EXPECT_EQ(own->m_potSlot, 1);
    EXPECT_EQ(own->m_growth, 22);
    EXPECT_EQ(own->m_double, 5);

    MsgWriter other(MSG_GARDEN_CARED);
    other.i32(0).u8(1).u8(4).i32(33).i32(0).u8(0).u8(0).u8(0).u8(0);
    Deliver(other);
    ASSERT_NE(Dialog<COtherCheckoutDlg>(Slot::OtherHarvest), nullptr);
    EXPECT_EQ(Dialog<COtherCheckoutDlg>(Slot::OtherHarvest)->m_growthGiven, 33);
}

// The room's frame runs every garden dialog it holds; the stand-ins close on their first run, so
// the frame after frees them all, the reward's too.
TEST_F(RoomGarden, TheFrameRunsTheGardenDialogsAndFreesTheClosed) {
    m_state->OnPotPicked(0);
    List(1, {{1, 3, 2}});
    MsgWriter fertilise(MSG_GARDEN_CARED);
    fertilise.i32(0).u8(2).u8(3).i32(11).i32(22).u8(0).u8(5).u8(0).u8(0);
    Deliver(fertilise);
    MsgWriter reward(MSG_GARDEN_REWARD);
    reward.i32(0).i32(42);
    Deliver(reward);
    // Both dialogs must be open before the frame, or the empty slots after it would prove nothing.
    ASSERT_NE(m_state->GetGardenDialog(Slot::OwnHarvest), nullptr);
    ASSERT_NE(m_state->GetGardenDialog(Slot::Reward), nullptr);
    m_state->MainStep();
    for (const Slot slot : {Slot::Plant, Slot::Care, Slot::Worm, Slot::FlowerPot, Slot::OwnHarvest,
                            Slot::OtherHarvest, Slot::GetPlant, Slot::Reward}) {
        EXPECT_EQ(m_state->GetGardenDialog(slot), nullptr) << static_cast<int>(slot);
    }
}

TEST_F(RoomGarden, EveryRefusalShowsItsTextAndChangesNoPot) {
    // The text depends on message and code together: -1 reads differently for a refused planting
    // and a refused care. The last row has a code without a text and expects no box.
    const struct {
        uint16_t    id;
        int32_t     code;
        const char* text;
    } cases[] = {
        {MSG_GARDEN, -1, "植物信息错误"},
        {MSG_GARDEN, -2, "准备状态不可操作植物"},
        {MSG_GARDEN_PLANTED, -1, "申请的植物类型不对"},
        {MSG_GARDEN_PLANTED, -2, "植物的位置不正确,或该花盆已有花，请刷新"},
        {MSG_GARDEN_PLANTED, -3, "社交值或钱不够"},
        {MSG_GARDEN_PLANTED, -4, "玩家不是小屋主人"},
        {MSG_GARDEN_PLANTED, -5, "数据库错误"},
        {MSG_GARDEN_PLANTED, -6, "不可在等待状态下操作植物"},
        {MSG_GARDEN_PLANTED, -7, "没有接种植引导任务，不能种植新手桃树"},
        {MSG_GARDEN_CARED, -1, "今天已完成该培育，别忘了明天再来哦~"},
        {MSG_GARDEN_CARED, -2, "所需G币不够"},
        {MSG_GARDEN_CARED, -3, "培育信息错误"},
        {MSG_GARDEN_CARED, -4, "当天已为该植物浇过水"},
        {MSG_GARDEN_CARED, -5, "数据库操作失败"},
        {MSG_GARDEN_CARED, -6, "植物已成熟"},
        {MSG_GARDEN_CARED, -7, "待状态下不可以操作植物"},
        {MSG_GARDEN_CARED, -8, "今天水已足够，无须浇水"},
        {MSG_GARDEN_CARED, -9, "请携带伙伴之后，再一起培养~"},
        {MSG_GARDEN_CARED, -10, "伙伴的饱食度、心情值或者行动力不足！"},
        {MSG_GARDEN_CO_START, -1, "培育信息错误"},
        {MSG_GARDEN_CO_START, -2, "您今天已经培育过这颗植物了"},
        {MSG_GARDEN_CO_START, -3, "对方不在爱的小屋或小屋等待房间"},
        {MSG_GARDEN_CO_START, -4, "对方不同意双人培育"},
        {MSG_GARDEN_CO_START, -5, "您或您的同屋伙伴G币不够"},
        {MSG_GARDEN_CO_START, -6, "您的伙伴已取消双人培育邀请"},
        {MSG_GARDEN_CO_RESULT, -1, "植物信息错误"},
        {MSG_GARDEN_CO_RESULT, -2, "培育失败"},
        {MSG_GARDEN_HARVESTED, -1, "植物信息错误，或该植物已被收获，请刷新"},
        {MSG_GARDEN_HARVESTED, -2, "未成熟"},
        {MSG_GARDEN_PLANT_REMOVED, -1, "植物不存在，可能已收获或删除"},
        {MSG_GARDEN_PLANT_REMOVED, -2, "植物已成熟，不可删除"},
        {MSG_GARDEN_CARED, -11, ""},
    };
    m_house.m_pots[0].kind = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.code));
        // Without this, the last row would find the text of the row before it.
        m_ui.CloseMessageBox();
        MsgWriter b(c.id);
        b.i32(c.code);
        // A removal answer names its pot even when refused. It names pot 1, the planted one, so a
        // handler that skipped the code would empty it and fail the check below.
        if (c.id == MSG_GARDEN_PLANT_REMOVED) {
            b.u8(1).u8(0);
        }
        Deliver(b);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(m_house.m_pots[0].kind, 3);
    }
}

// A yes replies with 1 followed by the invitation's two bytes, so 4 and 5 come back as 1, 4, 5.
// The start then opens the flower pot game in its co mode, and the result replaces that game with
// the own checkout.
TEST_F(RoomGarden, CoCultivationAnswersWithTheInvitationsBytesAndCancelWithdraws) {
    MsgWriter invite(MSG_GARDEN_CO_INVITE);
    invite.u8(4).u8(5);
    Deliver(invite);
    EXPECT_EQ(BoxText(), "愿意一起培育吗？");
    Answer(3);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_GARDEN_CO_ANSWER});
    CMsg& answer = m_net->sent[0];
    answer.Clear();
    uint8_t bytes[3] = {};
    answer.ReadData(bytes, 3);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 4);
    EXPECT_EQ(bytes[2], 5);

    MsgWriter start(MSG_GARDEN_CO_START);
    start.i32(0).u8(7).u8(2);
    Deliver(start);
    ASSERT_NE(Dialog<CPlantGameDlg>(Slot::FlowerPot), nullptr);
    EXPECT_EQ(Dialog<CPlantGameDlg>(Slot::FlowerPot)->m_co, 1);
    MsgWriter result(MSG_GARDEN_CO_RESULT);
    result.i32(0).u8(1).u8(2).u8(1).u8(0).i32(10).i32(20).u8(3).u8(0).u8(0);
    Deliver(result);
    EXPECT_EQ(m_state->GetGardenDialog(Slot::FlowerPot), nullptr);
    ASSERT_NE(Dialog<CMyCheckoutDlg>(Slot::OwnHarvest), nullptr);
    // The room hands the result's double byte on in the dialog's second place.
    EXPECT_EQ(Dialog<CMyCheckoutDlg>(Slot::OwnHarvest)->m_charm, 1);

    m_net->sent.clear();
    MsgWriter sent(MSG_GARDEN_CO_INVITED);
    sent.i32(0);
    Deliver(sent);
    // This box offers OK and cancel in place of yes and no, so the answers below are 1 and 2.
    EXPECT_EQ(BoxKind(), 3);
    Answer(1);
    EXPECT_TRUE(m_net->sent.empty()) << "OK keeps waiting";
    Answer(2);
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_GARDEN_CO_CANCEL});
}

TEST_F(RoomGarden, PotChangesKeepTheRecordAndTheWateringLineNamesThePlant) {
    // Zeros here against the 9s in the message make it visible if the handler were to store the
    // message's needs.
    m_house.m_pots[1].needs = {0, 0, 0, 0};
    MsgWriter grow(MSG_GARDEN_POT_CHANGED);
    grow.u8(2).u8(12).u8(2).i32(7).u8(9).u8(9).u8(9).u8(9).i32(0).u8(0).u8(1).u8(0);
    Deliver(grow);
    EXPECT_EQ(m_house.m_pots[1].kind, 12);
    EXPECT_EQ(m_house.m_pots[1].stage, 2);
    EXPECT_EQ(m_house.m_pots[1].needs[0], 0) << "the needs stay as they were";
    EXPECT_EQ(m_house.m_pots[1].noNeeds, 1);
    EXPECT_EQ(StageHouseData().plants[1].type, 12);
    // A lowered stage changes the record (the scene would not be touched).
    MsgWriter lower(MSG_GARDEN_POT_CHANGED);
    lower.u8(2).u8(12).u8(1).i32(7).u8(9).u8(9).u8(9).u8(9).i32(0).u8(0).u8(3).u8(0);
    Deliver(lower);
    EXPECT_EQ(m_house.m_pots[1].stage, 1);

    // The line comes in as every room line: in its colour, with the list scrolled to it.
    auto* const chat = m_ui.FindControlAs<Ctl2D::CCtlTextList>("AllChatList");
    ASSERT_NE(chat, nullptr);
    // Enough lines to overflow the list; otherwise the scroll bar would have no range and its
    // position would stay 0.
    for (int i = 0; i < 12; ++i) {
        chat->AddLine("earlier", 0);
    }
    // Back to the top, so a position above 0 later can come just from the new line.
    chat->SetScrollOffset(0);
    MsgWriter watered(MSG_GARDEN_WATERED);
    watered.str("Ann").u8(2);
    Deliver(watered);
    // The message gives the visitor's name and pot 2. The plant's name is looked up from the kind
    // stored for that pot, 12, so the record has to be right before this line can be.
    EXPECT_TRUE(ChatText().ends_with("earlierAnn给植物“樱桃树”浇水，增加了1点成长度")) << ChatText();
    EXPECT_EQ(chat->GetRowData(chat->GetItemCount() - 1)->cells[0].colour, 0xffffff00u);
    ASSERT_NE(chat->GetScrollBar(), nullptr);
    EXPECT_GT(chat->GetScrollBar()->GetPosition(), 0) << "scrolled to the new line";
    EXPECT_EQ(chat->GetScrollBar()->GetPosition(), chat->GetScrollBar()->GetMaximum());
    m_house.m_pots[1].kind = 15;
    Deliver(watered);
    EXPECT_TRUE(ChatText().ends_with("度Ann给植物“”浇水，增加了1点成长度")) << "a type without a name";

    MsgWriter removed(MSG_GARDEN_PLANT_REMOVED);
    removed.i32(0).u8(2).u8(0);
    Deliver(removed);
    EXPECT_EQ(m_house.m_pots[1].kind, 0);
    // An emptied pot holds 255 here, which keeps it apart from a planted pot without needs, whose
    // value is 1.
    EXPECT_EQ(m_house.m_pots[1].noNeeds, 255);
}

// The server's new stages reach the pots it names and the scene's plants; a pot outside 1..6
// and a list that promises more than it carries change nothing.
TEST_F(RoomGarden, PlantStagesSetTheNamedPotsOnly) {
    m_house.m_pots[0].kind = 3;
    m_house.m_pots[2].kind = 4;
    // Three pairs of pot and stage: pot 1 to 2, pot 3 to 3, and pot 7, which is skipped without
    // spoiling the two before it. The chained calls return a reference to the temporary writer,
    // which lives until Deliver returns.
    Deliver(MsgWriter(MSG_GARDEN_PLANT_STAGES).u8(3).u8(1).u8(2).u8(3).u8(3).u8(7).u8(1));
    EXPECT_EQ(m_house.m_pots[0].stage, 2);
    EXPECT_EQ(m_house.m_pots[2].stage, 3);
    EXPECT_EQ(StageHouseData().plants[2].stage, 3);
    // Promises two pairs and carries one. Pot 1 keeps stage 2 although its pair is complete, so a
    // short list is rejected as a whole and not applied up to the gap.
    Deliver(MsgWriter(MSG_GARDEN_PLANT_STAGES).u8(2).u8(1).u8(1));
    EXPECT_EQ(m_house.m_pots[0].stage, 2) << "a short list";
}

TEST_F(RoomGarden, PotLevelsComeFromTheThreePotItemsOnly) {
    const struct {
        int32_t item;
        uint8_t level;
    } cases[] = {{101054, 2}, {0, 0}, {101053, 1}, {555, 1}};
    // The cases share one state and their order counts: 555 is no pot item and follows 101053, so
    // the 1 it expects is the level already set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        MsgWriter b(MSG_GARDEN_POT_LEVEL);
        b.i32(c.item);
        Deliver(b);
        EXPECT_EQ(m_house.m_potLevel, c.level);
        EXPECT_EQ(m_grow.m_potLevel, c.level);
    }
}

}  // namespace
