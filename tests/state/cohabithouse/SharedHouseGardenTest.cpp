// The shared house's garden on the real UI manager: the pot click, the garden list's choice,
// planting, care, harvest and reward, co-cultivation with the partner, the pots' changes and
// the replies naming pots the house lacks. The router feeds the house record first.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "MsgWriter.h"
#include "StateMgr.h"
#include "StateScreenFixture.h"
#include "dialog/garden/GetPlantDlg.h"
#include "dialog/garden/LingquDlg.h"
#include "dialog/garden/MyCheckoutDlg.h"
#include "dialog/garden/PlantDlg.h"
#include "dialog/garden/PlantDoDlg.h"
#include "dialog/garden/PlantGameDlg.h"
#include "dialog/minigame/WormGameDlg.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "world/StageScene.h"

namespace {

// Feeds hand-built garden messages to the shared house and checks the pot records, the dialogs
// that open and the messages that go out. Deliver passes each message to the house record first
// and to the state second, so the state acts on pots that have already changed. Enter has to come
// before the first delivery: it builds the state and then drops whatever was sent on entry, which
// leaves the sent list to the test. Pots are numbered from 1 in messages and dialogs but from 0 in
// clicks and in Pot, so pot 2 of a message is Pot(1).
class SharedHouseGarden : public CStateScreenFixture {
protected:
    SharedHouseGarden() {
        Install("My3dHouse/MyCohabitHouseEx.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        local.mMoney      = 900;
        local.gMoney      = 5000;
        local.socialValue = 70;
        m_players.AddPlayer(local, true, true);
        // The house keeps a pointer to the player's record, not a copy, so the player must be
        // added before this line. Money changed through the house shows in m_players too.
        m_house.m_residents[0]     = m_players.GetLocalPlayer();
        m_house.m_ownIndex         = 0;
        m_house.m_sceneKind        = 2;
        m_house.m_info.m_houseType = 2;  // scene 40, four pots
    }
    ~SharedHouseGarden() override {
        m_state.reset();
        // This data is shared by the whole program and the pot level test writes to it, so it goes
        // back to its defaults after the state is gone.
        StageHouseData() = StageHouseInfo{};
    }

    void Enter() {
        // The old state is destroyed before the new one is built. Assigning the new pointer alone
        // would construct the second state while the first still held its dialogs and controls.
        m_state.reset();
        m_state = std::make_unique<CStateMyCohabitHouse>();
        m_state->SetClock([] { return 100000u; });
        m_state->Initialize();
        m_net->sent.clear();
    }
    // A MsgWriter chain yields a reference to the writer and takes the overload below; a bare
    // temporary or a moved writer comes through here.
    void Deliver(MsgWriter&& body) { Deliver(body); }
    void Deliver(MsgWriter& body) {
        CMsg& msg = body.Get();
        // Clear sets the message back to its start, so the record and the state each read the
        // whole body.
        msg.Clear();
        m_house.OnMsg(msg);
        msg.Clear();
        m_state->OnMessage(msg);
    }
    // The garden list: result 0, the pots (number, kind, stage), the bytes, the price step.
    void List(std::vector<std::array<uint8_t, 3>> pots, uint8_t price = 0, bool own = false) {
        MsgWriter w(MSG_GARDEN);
        w.i32(0).i32(static_cast<int32_t>(pots.size()));
        for (const auto& p : pots) {
            // Eleven bytes a pot: number, kind, stage, a value of a hundred times the kind, and
            // four need bytes of which the second is set. The pot {3, 8, 3} therefore carries the
            // value 800.
            w.u8(p[0]).u8(p[1]).u8(p[2]).i32(p[1] * 100).u8(0).u8(1).u8(0).u8(0);
        }
        // Only the own house's form has this pair, and only when the list holds a pot. The second
        // number, 4, is the wetness.
        if (own && !pots.empty()) {
            w.i32(3).u8(4);
        }
        // Of the five bytes after the pots, the second is the price step and the fifth the pot
        // level.
        w.u8(0).u8(price).u8(1).u8(0).u8(1).i32(0).i32(0).i32(0).i32(0);
        Deliver(std::move(w));
    }
    void Answer(int32_t button) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        // Runs the answer's handler but leaves the box open, so a test can give the same box
        // several answers. CloseMessageBox has to follow before another box is expected.
        m_ui.GetMessageBox()->m_onAnswer.Invoke(button);
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_net->sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }
    std::vector<uint8_t> LastBody() const {
        // Something must have been sent before this call, since it takes the last element
        // unchecked.
        const CMsg& msg = m_net->sent.back();
        return {msg.GetBody(), msg.GetBody() + msg.GetBodySize()};
    }
    template <class T>
    T* Dialog(HouseDialog slot) const {
        return dynamic_cast<T*>(m_state->GetDialog(slot));
    }
    const HousePot& Pot(size_t i) const { return m_house.m_pots[i]; }

    CPlayerInfoMgr                        m_players;
    CHouseRoomData                        m_house;
    CGrowSysData                          m_grow;
    std::unique_ptr<CStateMyCohabitHouse> m_state;
};

TEST(SharedHouseGardenTables, PricePercentsHarvestItemsAndPotGrades) {
    EXPECT_EQ(HouseGardenPricePercent(0), 100);
    EXPECT_EQ(HouseGardenPricePercent(2), 80);
    EXPECT_EQ(HouseGardenPricePercent(3), 70);
    // A step outside the table costs the full price.
    EXPECT_EQ(HouseGardenPricePercent(9), 100);
    const struct {
        uint8_t kind;
        int32_t item;  // 0: none
    } kinds[] = {{1, 12839},   {8, 101002},  {9, 0},       {12, 101203}, {13, 0}, {16, 0},
                 {17, 101202}, {18, 101203}, {19, 202093}, {22, 202096}, {23, 0}, {0, 0}};
    for (const auto& c : kinds) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // A kind without a harvest item gives an empty optional, which value_or turns into the
        // table's 0.
        EXPECT_EQ(HouseHarvestItem(c.kind).value_or(0), c.item);
    }
    EXPECT_EQ(HousePotGrade(0), uint8_t{0});
    EXPECT_EQ(HousePotGrade(101053), uint8_t{1});
    EXPECT_EQ(HousePotGrade(101054), uint8_t{2});
    EXPECT_FALSE(HousePotGrade(101055).has_value());
}

TEST_F(SharedHouseGarden, APotClickAsksForTheGardenOnlyForThePotsOfTheScene) {
    m_house.m_info.m_houseType = 1;  // scene 39: pots 0-2
    Enter();
    ASSERT_EQ(m_state->GetPotCount(), 3);
    // Three pots mean indexes 0 to 2, so 3 and -1 are the nearest values on either side and must
    // send nothing.
    m_state->OnPotClicked(3);
    m_state->OnPotClicked(-1);
    EXPECT_TRUE(m_net->sent.empty());
    m_grow.m_inHouse = 0;
    m_state->OnPotClicked(2);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_GARDEN_REQUEST});
    EXPECT_EQ(LastBody(), std::vector<uint8_t>{0});
    EXPECT_EQ(m_net->flags.back(), 0);
    // The click's index 2 is kept as pot number 3, the form the messages use.
    EXPECT_EQ(m_state->GetSelectedPot(), 3);
}

TEST_F(SharedHouseGarden, TheListOpensTheSeedOrCareDialogOrAsksToHarvest) {
    Enter();
    m_state->OnPotClicked(0);
    // The selected pot isn't in the list, so it counts as empty and the seed dialog opens. Price
    // step 2 gives the 80 percent checked below.
    List({}, 2);
    auto* const seed = Dialog<CPlantDlg>(HouseDialog::Plant);
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(seed->m_pot, 1);
    EXPECT_EQ(seed->m_mMoney, 900);
    EXPECT_EQ(seed->m_gMoney, 5000);
    EXPECT_EQ(seed->m_social, 70);
    EXPECT_EQ(seed->m_percent, 80);

    m_state->OnPotClicked(1);
    // What opens depends on the selected pot's stage: 2 brings the care dialog, 3 further down the
    // question about harvesting.
    List({{2, 3, 2}});
    ASSERT_NE(Dialog<CPlantDoDlg>(HouseDialog::PlantDo), nullptr);

    m_state->OnPotClicked(2);
    // The click has just sent its garden request; dropping it leaves only what the answers send.
    m_net->sent.clear();
    List({{3, 8, 3}});
    EXPECT_EQ(BoxText(), "您确定要收获该植物吗？");
    Answer(4);
    EXPECT_TRUE(m_net->sent.empty());
    Answer(3);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_GARDEN_HARVEST});
    // The body is the owner's name with its ending zero, pot number 3, kind 8 and a 32-bit zero.
    EXPECT_EQ(LastBody(), (std::vector<uint8_t>{'p', '1', 0, 3, 8, 0, 0, 0, 0}));

    // Refusals show their text and open nothing.
    m_ui.CloseMessageBox();
    Deliver(MsgWriter(MSG_GARDEN).i32(-2));
    EXPECT_EQ(BoxText(), "准备状态不可操作植物");
}

TEST_F(SharedHouseGarden, TheOwnHouseFormAndTheHouseFormLeaveTheSamePots) {
    Enter();
    m_state->OnPotClicked(1);
    List({{1, 3, 2}, {2, 8, 3}}, 1, false);
    const std::array<HousePot, HOUSE_POTS> house = m_house.m_pots;
    m_grow.m_inHouse                             = 1;
    // Without the reset the second list could be ignored and the comparison would still hold on
    // the pots left by the first.
    m_house.ResetPots();
    List({{1, 3, 2}, {2, 8, 3}}, 1, true);
    for (size_t i = 0; i < HOUSE_POTS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Pot(i).kind, house[i].kind);
        EXPECT_EQ(Pot(i).stage, house[i].stage);
        EXPECT_EQ(Pot(i).value, house[i].value);
        EXPECT_EQ(Pot(i).needs, house[i].needs);
    }
    // The loop would also pass on two empty sets of pots; this shows that a list was really read.
    EXPECT_EQ(Pot(1).kind, 8);

    // The shared reader takes the wetness pair only from the own house's form.
    MsgWriter w(MSG_GARDEN);
    w.i32(0).i32(1).u8(1).u8(3).u8(2).i32(300).u8(0).u8(0).u8(0).u8(0);
    // The pair 3 and 4 comes first, then the five closing bytes 0, 2, 1, 0, 2: price level 2 from
    // the second and pot level 2 from the last. A reader that skipped the pair would take its
    // numbers from the wrong places.
    w.i32(3).u8(4).u8(0).u8(2).u8(1).u8(0).u8(2);
    w.Get().Clear();
    const std::optional<GardenList> list = ReadGardenList(w.Get(), true);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->wetness, 4);
    EXPECT_EQ(list->priceLevel, 2);
    EXPECT_EQ(list->potLevel, 2);
}

TEST_F(SharedHouseGarden, PotsPastTheHouseAreSkippedAndShortRepliesChangeNothing) {
    Enter();  // four pots
    m_state->OnPotClicked(0);
    List({{1, 3, 2}, {5, 4, 2}, {7, 4, 2}});
    EXPECT_EQ(Pot(0).kind, 3);
    // The array has room beyond the house's four pots, so a write for pot 5 would land in it
    // unnoticed without this check.
    EXPECT_EQ(Pot(4).kind, 0) << "pot 5 is past the house's four";

    const std::vector<std::pair<const char*, MsgWriter>> replies = [] {
        std::vector<std::pair<const char*, MsgWriter>> r;
        r.emplace_back("planted in pot 6", MsgWriter(MSG_GARDEN_PLANTED)
                                               .i32(0)
                                               .u8(6)
                                               .u8(2)
                                               .u8(1)
                                               .i32(0)
                                               .u8(0)
                                               .u8(0)
                                               .u8(0)
                                               .u8(0)
                                               .i32(100)
                                               .u8(0)
                                               .u8(0));
        // Pot numbers start at 1, so a 0 turned into an index would be -1.
        r.emplace_back("changed pot 0", MsgWriter(MSG_GARDEN_POT_CHANGED)
                                            .u8(0)
                                            .u8(2)
                                            .u8(2)
                                            .i32(9)
                                            .u8(0)
                                            .u8(0)
                                            .u8(0)
                                            .u8(0)
                                            .i32(0)
                                            .u8(0)
                                            .u8(1)
                                            .u8(0));
        r.emplace_back("removed pot 9", MsgWriter(MSG_GARDEN_PLANT_REMOVED).i32(0).u8(9).u8(0));
        r.emplace_back("harvested pot 5",
                       MsgWriter(MSG_GARDEN_HARVESTED).i32(0).u8(5).u8(8).u8(0).u8(0));
        r.emplace_back(
            "cared for pot 0",
            MsgWriter(MSG_GARDEN_CARED).i32(0).u8(0).u8(3).i32(1).i32(2).u8(0).u8(0).u8(0).u8(0));
        r.emplace_back("stages of pot 5", MsgWriter(MSG_GARDEN_PLANT_STAGES).u8(1).u8(5).u8(3));
        // The count says two but one pair follows. The pair alone would raise pot 1 from stage 2
        // to 3, so the stage check below shows that the whole message is dropped and not applied
        // in part.
        r.emplace_back("stages promising two",
                       MsgWriter(MSG_GARDEN_PLANT_STAGES).u8(2).u8(1).u8(3));
        r.emplace_back("a short change", MsgWriter(MSG_GARDEN_POT_CHANGED).u8(1).u8(9).u8(3));
        r.emplace_back("a short list", MsgWriter(MSG_GARDEN).i32(0).i32(3).u8(1));
        return r;
    }();
    for (const auto& [name, body] : replies) {
        SCOPED_TRACE(name);
        // The table is const and Deliver moves the read position, so each case works on its own
        // copy.
        MsgWriter copy = body;
        Deliver(copy);
        EXPECT_EQ(Pot(0).kind, 3);
        EXPECT_EQ(Pot(0).stage, 2);
        EXPECT_EQ(Pot(4).kind, 0);
        EXPECT_EQ(Pot(5).kind, 0);
        EXPECT_EQ(m_players.GetLocalPlayer()->gMoney, 5000);
        EXPECT_EQ(m_state->GetDialog(HouseDialog::GetPlant), nullptr);
        EXPECT_EQ(m_state->GetDialog(HouseDialog::MyCheckout), nullptr);
    }
}

TEST_F(SharedHouseGarden, PlantingCareHarvestAndThePotsChanges) {
    Enter();
    Deliver(MsgWriter(MSG_GARDEN_PLANTED)
                .i32(0)
                .u8(2)
                .u8(3)
                .u8(1)
                .i32(0)
                .u8(0)
                .u8(0)
                .u8(0)
                .u8(0)
                .i32(80)
                .u8(1)
                .u8(0));
    EXPECT_EQ(Pot(1).kind, 3);
    // The reply's price of 80 leaves 820 of the 900 the player started with.
    EXPECT_EQ(Pot(1).noNeeds, 1);
    EXPECT_EQ(m_players.GetLocalPlayer()->mMoney, 820);

    // Fertilising: the care dialog goes, the result opens and the G money drops at once.
    m_state->OpenDialog(HouseDialog::PlantDo, std::make_unique<CPlantDoDlg>(2));
    // The byte after the pot number selects the care: 3 fertilises, 2 in the next reply starts the
    // game.
    Deliver(MsgWriter(MSG_GARDEN_CARED).i32(0).u8(2).u8(3).i32(10).i32(20).u8(0).u8(5).u8(0).u8(0));
    EXPECT_EQ(m_players.GetLocalPlayer()->gMoney, 4500);
    EXPECT_EQ(m_state->GetDialog(HouseDialog::PlantDo), nullptr);
    auto* const result = Dialog<CMyCheckoutDlg>(HouseDialog::MyCheckout);
    ASSERT_NE(result, nullptr);

    // Cheering up plays the flower-pot game alone; a refusal closes the care dialog.
    Deliver(MsgWriter(MSG_GARDEN_CARED).i32(0).u8(2).u8(2).i32(0).i32(0).u8(0).u8(0).u8(0).u8(0));
    auto* const game = Dialog<CPlantGameDlg>(HouseDialog::PlantGame);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->m_pot, 2);
    EXPECT_EQ(game->m_co, 0);
    // The care dialog has been closed by now, so it is opened again to show that a refusal closes
    // it as well.
    m_state->OpenDialog(HouseDialog::PlantDo, std::make_unique<CPlantDoDlg>(2));
    Deliver(MsgWriter(MSG_GARDEN_CARED).i32(-8));
    EXPECT_EQ(m_state->GetDialog(HouseDialog::PlantDo), nullptr);
    EXPECT_EQ(BoxText(), "今天水已足够，无须浇水");

    // The game's result closes it and opens the result for the pot.
    Deliver(MsgWriter(MSG_GARDEN_CO_RESULT)
                .i32(0)
                .u8(2)
                .u8(2)
                .u8(1)
                .u8(0)
                .i32(7)
                .i32(8)
                .u8(0)
                .u8(0)
                .u8(0));
    EXPECT_EQ(m_state->GetDialog(HouseDialog::PlantGame), nullptr);
    ASSERT_NE(Dialog<CMyCheckoutDlg>(HouseDialog::MyCheckout), nullptr);

    // Harvests: the peach's text, a product, a flower's fruit, a shared harvest's fruit number.
    m_ui.CloseMessageBox();
    // Kind 9 has no harvest item, so a text takes the place of the harvest dialog.
    Deliver(MsgWriter(MSG_GARDEN_HARVESTED).i32(0).u8(2).u8(9).u8(0).u8(0));
    EXPECT_EQ(BoxText(), "您收获了小桃树，获得了100经验值");
    EXPECT_EQ(m_state->GetDialog(HouseDialog::GetPlant), nullptr);
    const struct {
        uint8_t kind, mode;
        // In mode 0 the code is the item the harvest table gives, 101002 for kind 8, or 0 where it
        // has none. In mode 1 it is a small fruit number instead, 3 for kind 11.
        int32_t code;
    } harvests[] = {{8, 0, 101002}, {20, 0, 202094}, {14, 0, 0}, {11, 1, 3}, {5, 1, 2}};
    for (const auto& h : harvests) {
        SCOPED_TRACE(static_cast<int>(h.kind));
        Deliver(MsgWriter(MSG_GARDEN_HARVESTED).i32(0).u8(2).u8(h.kind).u8(h.mode).u8(0));
        auto* const got = Dialog<CGetPlantDlg>(HouseDialog::GetPlant);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->m_code, h.code);
        EXPECT_EQ(got->m_co, h.mode);
    }
    Deliver(MsgWriter(MSG_GARDEN_REWARD).i32(0).i32(5));
    EXPECT_EQ(m_state->GetDialog(HouseDialog::GetPlant), nullptr);
    ASSERT_NE(Dialog<CLingquDlg>(HouseDialog::Lingqu), nullptr);

    // The plant is removed: its record empties with 255 needs.
    Deliver(MsgWriter(MSG_GARDEN_PLANT_REMOVED).i32(0).u8(2).u8(0));
    EXPECT_EQ(Pot(1).kind, 0);
    EXPECT_EQ(Pot(1).stage, 0);
    EXPECT_EQ(Pot(1).value, 0);
    EXPECT_EQ(Pot(1).needs, (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(Pot(1).noNeeds, 255);

    // A better pot: the house record, the garden data and the scene's pots.
    for (const auto& [item, grade] : {std::pair{101054, 2}, std::pair{101060, 2}}) {
        Deliver(MsgWriter(MSG_GARDEN_POT_LEVEL).i32(item));
        EXPECT_EQ(m_house.m_potLevel, grade);
        EXPECT_EQ(m_grow.m_potLevel, grade);
        EXPECT_EQ(StageHouseData().potLevel, grade);
    }
    // Two pairs of pot and stage: pot 1 goes to stage 3 and pot 4 to stage 2, at indexes 0 and 3.
    Deliver(MsgWriter(MSG_GARDEN_PLANT_STAGES).u8(2).u8(1).u8(3).u8(4).u8(2));
    EXPECT_EQ(Pot(0).stage, 3);
    EXPECT_EQ(Pot(3).stage, 2);
}

TEST_F(SharedHouseGarden, CoCultivationWaitsAsksAndStartsTheGameTogether) {
    Enter();
    m_state->OpenDialog(HouseDialog::PlantDo, std::make_unique<CPlantDoDlg>(1));
    Deliver(MsgWriter(MSG_GARDEN_CO_INVITED).i32(0));
    EXPECT_EQ(m_state->GetDialog(HouseDialog::PlantDo), nullptr);
    EXPECT_EQ(BoxKind(), 3);
    // On the waiting box only answer 2 cancels; answer 1 must send nothing.
    Answer(1);
    EXPECT_TRUE(m_net->sent.empty());
    Answer(2);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_GARDEN_CO_CANCEL});
    EXPECT_EQ(m_net->flags.back(), 1);
    m_ui.CloseMessageBox();  // answered, the box goes: the partner's question waits for that

    m_net->sent.clear();
    Deliver(MsgWriter(MSG_GARDEN_CO_INVITE).u8(4).u8(5));
    EXPECT_EQ(BoxText(), "愿意一起培育吗？");
    Answer(3);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_GARDEN_CO_ANSWER});
    // The answer byte comes first, 1 for yes and 0 for no, and the invitation's own two bytes 4
    // and 5 go back unchanged.
    EXPECT_EQ(LastBody(), (std::vector<uint8_t>{1, 4, 5}));
    Answer(4);
    EXPECT_EQ(LastBody(), (std::vector<uint8_t>{0, 4, 5}));

    Deliver(MsgWriter(MSG_GARDEN_CO_START).i32(-6));
    EXPECT_EQ(BoxText(), "您的伙伴已取消双人培育邀请");
    EXPECT_EQ(BoxKind(), 1);
    // After the result come the pot and the game: 2 opens the flower-pot game, 1 below the worm
    // game.
    Deliver(MsgWriter(MSG_GARDEN_CO_START).i32(0).u8(3).u8(2));
    EXPECT_EQ(BoxText(), "") << "the waiting box goes";
    auto* const game = Dialog<CPlantGameDlg>(HouseDialog::PlantGame);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->m_pot, 3);
    EXPECT_EQ(game->m_co, 1);
    EXPECT_EQ(m_states.m_miniGameOpen, 1);
    Deliver(MsgWriter(MSG_GARDEN_CO_START).i32(0).u8(3).u8(1));
    ASSERT_NE(Dialog<CWormGameDlg>(HouseDialog::WormGame), nullptr);
    // Opening a slot with null closes its dialog. The flag is checked after both games have gone.
    m_state->OpenDialog(HouseDialog::WormGame, nullptr);
    m_state->OpenDialog(HouseDialog::PlantGame, nullptr);
    EXPECT_EQ(m_states.m_miniGameOpen, 0);
}

}  // namespace
