// The garden dialogs on their sample layouts: the seed dialog's slots, prices and payments and
// the planting request; the care dialog's bars, boxes, machines, partner care and destroying;
// the care requests' bytes and the password guard on the paid ones; the care results, the
// harvest's texts and the reward's roll on a driven clock. Each runs in the own house (the
// garden data's flag) or in a house of six pots (the house record).

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlProgressBar.h"
#include "dialog/garden/GetPlantDlg.h"
#include "dialog/garden/LingquDlg.h"
#include "dialog/garden/MyCheckoutDlg.h"
#include "dialog/garden/OtherCheckoutDlg.h"
#include "dialog/garden/PlantDlg.h"
#include "dialog/garden/PlantDoDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "room/RoomDialogsFixture.h"

namespace {

// Holds the data the dialogs read: m_garden.m_inHouse set means the own house with its one plant,
// otherwise the pots of m_house count. Pot takes an index from 0, while the seed and care dialogs
// number pots from 1, so Pot(4, ...) goes with CPlantDoDlg(5). A test typically sets up its place,
// opens a dialog, presses controls by name and compares the requests with Bytes.
class GardenDialogs : public CRoomDialogsFixture {
protected:
    GardenDialogs() {
        for (const char* folder : {"Plant/", "MyHousePlant/"}) {
            for (const char* layout : {"Plant.xml", "PlantDo.xml", "mycheckout.xml",
                                       "othercheckout.xml", "getplant.xml", "lingqu.xml"}) {
                InstallContentLayout(TestSourcePath("content"), std::string(folder) + layout,
                                     m_dir.Path());
            }
        }
        // The password guard is a singleton and outlives the fixture, so what one test set in it
        // must not reach the next.
        CSecurityPassword::GetInstance().ResetSession();
        m_house.m_potLevel = 0;
    }
    ~GardenDialogs() override {
        // A hook may refer to locals of the test body, which are gone by now, so the hooks are
        // dropped before anything else can call them.
        CSecurityPassword::GetInstance().SetHooks({});
        CSecurityPassword::GetInstance().ResetSession();
    }

    void OwnHouse(uint8_t kind = 0, uint8_t stage = 0, int32_t growth = 0) {
        m_garden.m_inHouse     = 1;
        GrowPlantRecord& plant = m_garden.GetPlant();
        plant.kind             = kind;
        plant.stage            = stage;
        plant.growth           = growth;
        plant.SetCareMarks({0, 0, 0, 0});
    }
    void Pot(size_t slot, uint8_t kind, uint8_t stage, int32_t growth = 0,
             std::array<uint8_t, 4> needs = {0, 0, 0, 0}) {
        HousePot& pot = m_house.m_pots[slot];
        pot.kind      = kind;
        pot.stage     = stage;
        pot.value     = growth;
        pot.SetNeeds(needs);
    }
    // Only T is named by the caller and the arguments keep the types they are written with, which
    // is why calls spell uint8_t{1}. The one Run builds the dialog, and the caller owns it, so a
    // dialog opened in a loop goes at the end of its pass.
    template <class T, class... Args>
    std::unique_ptr<T> Open(Args... args) {
        auto dialog = std::make_unique<T>(args...);
        dialog->Run();
        return dialog;
    }
    // The control's command, as a click gives it.
    void Press(const std::string& name) {
        // Runs the command handler directly, without input handling or a look at the enabled
        // state, so a test that cares whether a control is open has to check Enabled itself.
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(0, control, 0);
    }
    bool Checked(const std::string& name) const {
        return Check(name) != nullptr && Check(name)->IsChecked();
    }
    Ctl2D::CCtlProgressBar* Bar(const std::string& name) const {
        return m_ui.FindControlAs<Ctl2D::CCtlProgressBar>(name);
    }
    std::string BoxText() const {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<none>";
    }
    static std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> head,
                                      const std::string&             text = "",
                                      std::initializer_list<uint8_t> tail = {}) {
        std::vector<uint8_t> bytes(head);
        // Text is followed by a zero byte, and a tail without text still gets that zero. Bytes({1,
        // 2, 1, 1}, "Me", {7, 8}) gives 1 2 1 1 M e 0 7 8, while Bytes({5, 3}) stays two bytes.
        if (!text.empty() || tail.size() != 0) {
            bytes.insert(bytes.end(), text.begin(), text.end());
            bytes.push_back(0);
        }
        bytes.insert(bytes.end(), tail);
        return bytes;
    }

    CGrowSysData   m_garden;
    CHouseRoomData m_house;
};

// --- the seed dialog

TEST_F(GardenDialogs, TheSeedDialogOpensOnThePlacesLastSlot) {
    // The own house offers 17 slots and opens on 13, another house offers 13 and opens on 12. The
    // money shown is what the purchase would leave: 5000 - 500 = 4500, and 5000 - 10000 = -5000.
    const struct {
        bool        own;
        int32_t     slot, count;
        std::string name, cost, moneys;
    } cases[] = {
        {true, 13, 17, "一品梅", "500G", "4500 G"},
        {false, 12, 13, "星缘树", "10000G", "-5000G"},  // short of G: shown as it is, in red
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own);
        m_garden.m_inHouse = c.own ? 1 : 0;
        // After the pot come the player's M money, G and gold leaves, then the price percent.
        const auto dlg     = Open<CPlantDlg>(1, 900, 5000, 80, 100, uint8_t{1});
        ASSERT_FALSE(dlg->IsClosed());
        EXPECT_EQ(dlg->GetSlot(), c.slot);
        EXPECT_EQ(dlg->GetSeedCount(), c.count);
        EXPECT_EQ(Text("name"), c.name);
        EXPECT_EQ(Text("CostMoney"), c.cost);
        EXPECT_EQ(Text("moneys"), c.moneys);
        EXPECT_TRUE(Shown(c.own ? "PetShow14" : "PetShow13"));
        EXPECT_FALSE(Shown("PetShow1"));
        EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlLabel>("CostMoney")->GetTextColour(),
                  c.own ? CPlantDlg::PRICE_COLOUR : CPlantDlg::SHORT_PRICE_COLOUR);
    }
}

TEST_F(GardenDialogs, TheArrowsSkipTheBeginnersPeachAndWrap) {
    const auto dlg = Open<CPlantDlg>(2, 900, 5000, 80, 100, uint8_t{1});
    // Slot 8 is passed over in both directions, and with 13 slots the row wraps between 12 and 0.
    const struct {
        int32_t from;
        bool    next;
        int32_t to;
    } cases[] = {{7, true, 9}, {9, false, 7}, {12, true, 0}, {0, false, 12}, {3, true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.next ? " next" : " previous"));
        // The walk uses the next arrow only and would not end for a starting slot the arrows skip,
        // such as 8.
        while (dlg->GetSlot() != c.from) {
            dlg->OnNextSeed();
        }
        if (c.next) {
            Press("rightarrow");
        } else {
            Press("leftarrow");
        }
        EXPECT_EQ(dlg->GetSlot(), c.to);
        EXPECT_TRUE(Shown("PetShow" + std::to_string(c.to + 1)));
    }
}

TEST_F(GardenDialogs, TheMysterySeedAndTheWealthTreeShowWhatTheyLack) {
    const auto dlg = Open<CPlantDlg>(2, 900, 5000, 80, 100, uint8_t{0});
    while (dlg->GetSlot() != 9) {
        dlg->OnNextSeed();
    }
    EXPECT_EQ(Text("CostMoney"), "0M");
    EXPECT_TRUE(Shown("none1"));
    EXPECT_FALSE(Shown("suiji"));
    dlg->OnNextSeed();
    EXPECT_TRUE(Shown("suiji"));
    EXPECT_FALSE(Shown("none1"));
    EXPECT_EQ(Text("name"), "神秘果树");
    Press("planting");
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_GARDEN_PLANT}));
    // The mystery seed goes out as kind 255, then pot 2, payment 1 for M money, and 0 because this
    // is not the own house.
    EXPECT_EQ(m_sent[0].body, Bytes({255, 2, 1, 0}));
    EXPECT_EQ(m_sent[0].flag, 1);
}

TEST_F(GardenDialogs, PlantingSendsTheKindAndThePaymentOfTheSlot) {
    // The payment follows the slot's price as well as the box: with M pressed, the star tree and
    // the plum cost G and send 0, while the pansy costs M and sends 1. Gold leaves send 6 and an
    // owned seed 255. Elsewhere, one step from slot 12 wraps to slot 0, the rose.
    const struct {
        const char* name;
        bool        own;
        int32_t     steps;  // right arrows from the first slot
        const char* box;
        uint8_t     kind, payment;
    } cases[] = {
        {"star tree in M, paid in G", false, 0, "M", 18, 0},
        {"plum in M", true, 0, "M", 19, 0},
        {"pansy in M", true, 1, "M", 20, 1},
        {"rose in gold leaves", false, 1, "J", 1, 6},
        {"pansy from an own seed", true, 1, "Chk_Zhongzi", 20, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_sent.clear();
        m_garden.m_inHouse = c.own ? 1 : 0;
        const auto dlg     = Open<CPlantDlg>(1, 900, 5000, 80, 100, uint8_t{1});
        for (int32_t i = 0; i < c.steps; ++i) {
            Press("rightarrow");
        }
        Press(c.box);
        Press("planting");
        ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_GARDEN_PLANT}));
        EXPECT_EQ(m_sent[0].body, Bytes({c.kind, 1, c.payment, uint8_t(c.own ? 1 : 0)}));
    }
}

TEST_F(GardenDialogs, PotGradeAndPricePercentScaleTheSlots) {
    // At 70 percent the rose costs 350 M, leaving 900 - 350 = 550. In gold leaves it costs 175,
    // and 80 - 175 = -95 is shown as a negative rest, not hidden.
    m_house.m_potLevel = 2;
    const auto dlg     = Open<CPlantDlg>(1, 900, 5000, 80, 70, uint8_t{1});
    while (dlg->GetSlot() != 0) {
        dlg->OnNextSeed();
    }
    EXPECT_EQ(Text("CostMoney"), "350M");
    EXPECT_EQ(Text("GrowUpExp"), "750点");  // 1500 halved
    EXPECT_EQ(Text("moneys"), "550 M");
    EXPECT_EQ(dlg->GetGoldLeaves(0), 175);
    Press("J");
    EXPECT_EQ(Text("CostMoney"), "175金叶子");
    EXPECT_EQ(Text("moneys"), "-95 金叶子");
}

TEST_F(GardenDialogs, TheOwnHousesFlowerSeedsPayWithAnOwnedSeedFirst) {
    OwnHouse();
    // Three seeds of the first flower and none of the others: paying with one reads as a cost of 1
    // and 3 - 1 = 2 left.
    m_garden.m_seedCounts = {3, 0, 0, 0};
    const auto dlg        = Open<CPlantDlg>(1, 900, 5000, 80, 100, uint8_t{1});
    EXPECT_TRUE(Checked("Chk_Zhongzi"));
    EXPECT_FALSE(Checked("M"));
    EXPECT_EQ(Text("CostMoney"), "1一品梅");
    EXPECT_EQ(Text("moneys"), "2一品梅");
    EXPECT_EQ(Text("RightPayType"), "一品梅");
    dlg->OnNextSeed();  // no pansy seeds: M money
    EXPECT_TRUE(Checked("M"));
    EXPECT_FALSE(Checked("Chk_Zhongzi"));
    EXPECT_EQ(Text("CostMoney"), "200M");
    EXPECT_EQ(Text("LeftPayType"), "M币");
}

TEST_F(GardenDialogs, ASeedDialogForAPotThePlaceLacksShowsAndSendsNothing) {
    // The house has pots 1 to 6, so 0 and 7 lie just outside either end. The dialog closes in its
    // first Run without building controls, and a click that reaches it anyway must send nothing.
    for (const int32_t pot : {0, 7}) {
        SCOPED_TRACE(pot);
        const auto dlg = Open<CPlantDlg>(pot, 900, 5000, 80, 100, uint8_t{1});
        EXPECT_TRUE(dlg->IsClosed());
        EXPECT_EQ(m_ui.FindControl("planting"), nullptr);
        dlg->OnPlantClick();
    }
    OwnHouse();
    const auto own = Open<CPlantDlg>(2, 900, 5000, 80, 100, uint8_t{1});  // one pot at home
    EXPECT_TRUE(own->IsClosed());
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(GardenDialogs, BuyingASeedAndCaringWaitForThePassword) {
    auto& guard                   = CSecurityPassword::GetInstance();
    // With a password set and not yet given, the guarded requests are held and the dialog hook is
    // called instead.
    guard.m_hasPassword           = 1;
    int                   dialogs = 0;
    SecurityPasswordHooks hooks;
    hooks.openDialog = [&] { ++dialogs; };
    guard.SetHooks(std::move(hooks));
    {
        const auto dlg = Open<CPlantDlg>(1, 900, 5000, 80, 100, uint8_t{1});
        Press("planting");
    }
    Pot(0, 3, 2, 100);
    const auto care = Open<CPlantDoDlg>(1);
    Press("SoloPlant");
    EXPECT_TRUE(m_sent.empty()) << "held for the password";
    EXPECT_GE(dialogs, 1);
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_GARDEN_PLANT));
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_GARDEN_CARE));
}

// --- the care dialog

TEST_F(GardenDialogs, TheGrowthBarStartsAtItsMinimumAndANeedOfNothingIsFull) {
    // The bar runs from 2 to the growth needed and its position is kept inside: 0 is raised to 2,
    // 950 lowered to 800. The caption keeps the raw numbers. A need of 0 would leave no range, so
    // the bar becomes 0 to 1 and full.
    const struct {
        const char* name;
        uint8_t     kind;
        int32_t     growth;
        int32_t     min, max, pos;
        std::string caption, plant;
    } cases[] = {
        {"apple tree", 3, 0, 2, 800, 2, "0/800", "苹果树"},
        {"past the need", 3, 950, 2, 800, 800, "950/800", "苹果树"},
        {"beginner's peach", 9, 5, 0, 1, 1, "5/0", "新手桃树"},
        {"flower", 19, 40, 2, 100, 40, "40/100", "一品梅"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pot(2, c.kind, 2, c.growth);
        const auto dlg = Open<CPlantDoDlg>(3);
        ASSERT_FALSE(dlg->IsClosed());
        Ctl2D::CCtlProgressBar* const bar = Bar("Pro_Growing_bak");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetMin(), c.min);
        EXPECT_EQ(bar->GetMax(), c.max);
        EXPECT_EQ(bar->GetPos(), c.pos);
        EXPECT_EQ(GbkToUtf8(bar->GetLabelText()), c.caption);
        EXPECT_EQ(Text("plantname"), c.plant);
        EXPECT_TRUE(Shown("plantshow3"));
    }
}

TEST_F(GardenDialogs, AFlowerAtHomeIsWateredUpToItsTargetBeforeTheOtherCares) {
    // The plum's target is 2: at wetness 1 only watering is open, at 2 watering closes and the
    // other cares open. Going past the target, as 25 does for kind 22, counts as reached.
    const struct {
        const char* name;
        uint8_t     kind, wetness;
        bool        watering, others;
    } cases[] = {
        {"plum below its target", 19, 1, true, false},
        {"plum at its target", 19, 2, false, true},
        {"seven-colour flower past it", 22, 25, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnHouse(c.kind, 2, 10);
        m_garden.m_wetness = c.wetness;
        const auto dlg     = Open<CPlantDoDlg>(1);
        EXPECT_EQ(Enabled("CheckPlan1"), c.watering);
        EXPECT_EQ(Enabled("Btn_GrowJiaoShuiQi"), c.watering);
        for (const char* other :
             {"CheckPlan2", "CheckPlan3", "CheckPlan4", "Btn_GrowShiFeiJi", "Btn_GrowShouHuoQi"}) {
            EXPECT_EQ(Enabled(other), c.others) << other;
        }
        EXPECT_FALSE(Enabled("DoublePlant"));
    }
    OwnHouse(3, 2, 10);  // a tree: no machines, care with the partner
    m_garden.m_wetness = 0;
    const auto tree    = Open<CPlantDoDlg>(1);
    for (const char* machine : {"Btn_GrowJiaoShuiQi", "Btn_GrowShiFeiJi", "Btn_GrowShouHuoQi"}) {
        EXPECT_FALSE(Enabled(machine)) << machine;
    }
    EXPECT_TRUE(Enabled("DoublePlant"));
    EXPECT_EQ(GbkToUtf8(Bar("Pro_GrowingWetness_bak")->GetLabelText()), "0/255");
}

TEST_F(GardenDialogs, TheMarksShowTheComplaintsAndTheBoxesChooseTheCare) {
    Pot(0, 5, 2, 10, {1, 0, 0, 1});  // insects and thirst
    const auto dlg = Open<CPlantDoDlg>(1);
    EXPECT_TRUE(Shown("gou1"));
    EXPECT_FALSE(Shown("gou2"));
    EXPECT_FALSE(Shown("gou3"));
    EXPECT_TRUE(Shown("gou4"));
    EXPECT_EQ(dlg->GetComplaints(0).size(), 2u);
    EXPECT_TRUE(Checked("CheckPlan1"));
    EXPECT_TRUE(Shown("dotype1"));
    // Box and action run in opposite directions: box b sends 5 - b, so box 4 sends 1 and box 1
    // sends 4.
    const struct {
        int32_t box;
        uint8_t action;
    } cases[] = {{4, 1}, {3, 2}, {2, 3}, {1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        m_sent.clear();
        Press("CheckPlan" + std::to_string(c.box));
        EXPECT_TRUE(Shown("dotype" + std::to_string(c.box)));
        // The box looked at here is the one chosen just before, which must have let go: b % 4 + 1
        // gives box 1, checked on opening, for the first case 4, then 4 for 3, 3 for 2 and 2 for
        // 1.
        EXPECT_FALSE(Checked("CheckPlan" + std::to_string(c.box % 4 + 1)));
        Press("SoloPlant");
        ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_GARDEN_CARE}));
        // Alone: no double, the nickname, and both machine bytes zero.
        EXPECT_EQ(m_sent[0].body, Bytes({1, c.action, 0, 0}, "Me", {0, 0}));
    }
}

TEST_F(GardenDialogs, TheCareRequestsCarryTheirMachinesAndPartners) {
    OwnHouse(20, 2, 10);
    m_garden.m_partnerBytes = {7, 8};
    m_garden.m_wetness      = 9;
    const auto dlg          = Open<CPlantDoDlg>(1);

    Press("DoublePlant");  // no partner carried
    EXPECT_EQ(BoxText(), "请携带伙伴之后，再一起培养~");
    EXPECT_TRUE(m_sent.empty());

    auto pet = std::make_unique<CAvatarInfo>();
    m_players.GetLocalPlayer()->SetPet(0, std::move(pet));
    m_players.GetLocalPlayer()->SetCarriedPet(0);
    Press("CheckPlan3");
    Press("DoublePlant");
    Press("Btn_GrowJiaoShuiQi");
    Press("Btn_GrowShiFeiJi");
    Press("Btn_GrowShouHuoQi");
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_GARDEN_CARE, MSG_GARDEN_CARE, MSG_GARDEN_CARE,
                                                MSG_GARDEN_HARVEST}));
    // After pot and action come the own-house byte and the together byte, and the tail holds the
    // partner's two bytes, 7 and 8.
    EXPECT_EQ(m_sent[0].body, Bytes({1, 2, 1, 1}, "Me", {7, 8}));
    EXPECT_EQ(m_garden.m_partnerCare, 1);
    // The machines bring their own action, 4 and 3, although box 3 is still checked and would send
    // 2. The tail names the machine: 1 0 for Btn_GrowJiaoShuiQi, 0 1 for Btn_GrowShiFeiJi.
    EXPECT_EQ(m_sent[1].body, Bytes({1, 4, 1, 0}, "Me", {1, 0}));
    EXPECT_EQ(m_sent[2].body, Bytes({1, 3, 1, 0}, "Me", {0, 1}));
    EXPECT_EQ(m_sent[3].body, Bytes({'M', 'e', 0, 1, 20, 1, 0, 0, 0}, "Me"));
    Press("SoloPlant");
    EXPECT_EQ(m_garden.m_partnerCare, 0) << "a solo care ends the partner's";
}

TEST_F(GardenDialogs, ElsewhereCaringTogetherInvitesTheOtherResident) {
    Pot(4, 8, 2, 10);
    const auto dlg = Open<CPlantDoDlg>(5);
    Press("CheckPlan2");
    Press("DoublePlant");
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_GARDEN_CO_ASK}));
    EXPECT_EQ(m_sent[0].body, Bytes({5, 3}));
    EXPECT_EQ(m_sent[0].flag, 0);
}

TEST_F(GardenDialogs, DestroyingAsksAndOkEmptiesThePotBeforeAnyReply) {
    Pot(1, 6, 3, 2600, {1, 1, 0, 0});
    const auto dlg = Open<CPlantDoDlg>(2);
    Press("CancelPlant");
    EXPECT_EQ(BoxText(), "确定要销毁该植物吗？");
    // Raises the box's answer event directly, without a click. Cancel must leave the request
    // unsent, the pot planted and the dialog open.
    m_ui.GetMessageBox()->m_onAnswer.Invoke(NOTICE_CANCEL);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_house.m_pots[1].kind, 6);
    EXPECT_FALSE(dlg->IsClosed());

    Press("CancelPlant");
    m_ui.GetMessageBox()->m_onAnswer.Invoke(NOTICE_OK);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_GARDEN_REMOVE}));
    EXPECT_EQ(m_sent[0].body, Bytes({2, 0}));
    EXPECT_EQ(m_sent[0].flag, 0);
    EXPECT_TRUE(dlg->IsClosed());
    // No reply has been fed, so the dialog itself emptied the pot. The first need becomes 255 and
    // not 0, which is the value of a living plant without that need.
    EXPECT_EQ(m_house.m_pots[1].kind, 0);
    EXPECT_EQ(m_house.m_pots[1].value, 0);
    EXPECT_EQ(m_house.m_pots[1].stage, 0);
    EXPECT_EQ(m_house.m_pots[1].needs[0], 255);
}

TEST_F(GardenDialogs, ACareDialogForAPotThePlaceLacksShowsAndSendsNothing) {
    for (const int32_t pot : {0, 7, -3}) {
        SCOPED_TRACE(pot);
        const auto dlg = Open<CPlantDoDlg>(pot);
        EXPECT_TRUE(dlg->IsClosed());
        // The handlers are called on a closed dialog whose pot number lies outside the six pots,
        // -3 included, and neither a care nor a confirmed destroying may send a request.
        dlg->OnSoloClick();
        dlg->OnDestroyConfirm(NOTICE_OK);
    }
    EXPECT_TRUE(m_sent.empty());
}

// --- results, harvest and reward

TEST_F(GardenDialogs, TheCareResultShowsTheGrowthStillNeededAndTheDoublePictures) {
    Pot(3, 3, 2, 0);
    // The apple tree needs 800 at this stage: 800 - 300 = 500, 900 gives 0 and not -100, and 800 -
    // INT32_MIN would overflow an int32_t, so the result stops at 2147483647.
    const struct {
        const char* name;
        uint8_t     charm;
        int32_t     growth;
        uint8_t     doubled;
        std::string charmText, still;
    } cases[] = {
        {"doubled", 1, 300, 1, "+1点", "500点"},
        {"past the need", 0, 900, 0, "+0点", "0点"},
        {"the least growth the wire holds", 0, INT32_MIN, 0, "+0点", "2147483647点"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This dialog counts pots from 0: 3 is the pot filled above, and 6 is the first one past
        // the end, which closes it below.
        const auto dlg = Open<CMyCheckoutDlg>(12, c.charm, 3, c.growth, c.doubled);
        EXPECT_EQ(Text("PlantGrow"), "+12点");
        EXPECT_EQ(Text("charm"), c.charmText);
        EXPECT_EQ(Text("GrownUpTime"), c.still);
        EXPECT_EQ(Shown("double"), c.doubled != 0);
        EXPECT_EQ(Shown("luck"), c.doubled != 0);
        EXPECT_EQ(Shown("normal"), c.doubled == 0);
    }
    const auto bad = Open<CMyCheckoutDlg>(12, 0, 6, 0, 0);
    EXPECT_TRUE(bad->IsClosed());
    const auto other = Open<COtherCheckoutDlg>(33);
    EXPECT_EQ(Text("PlantGrow"), "33点");
    EXPECT_EQ(Text("charm"), "+1点");
}

TEST_F(GardenDialogs, TheHarvestNamesItsProductInOurOwnSentence) {
    // Codes above 10 show the item view, 3 shows a fruit picture, and 0 neither. The text goes
    // either to the label or to a message box, and an unknown code such as 999999 keeps the item
    // view but says nothing.
    const struct {
        int32_t     code;
        const char* picture;  // nullptr: the item view
        std::string label, box;
    } cases[] = {
        {3, "banana", "恭喜您和室友收获了香蕉头顶标识", "<none>"},
        {12839, nullptr, "恭喜您和室友收获了玫瑰花束手（7天）,\n请到邮件箱领取!", "<none>"},
        {101203, nullptr, "恭喜您收获了万能聚精卡", "<none>"},
        {202094, nullptr, "", "恭喜您收获了三色堇果实"},
        {999999, nullptr, "", "<none>"},
        {0, nullptr, "", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto dlg = Open<CGetPlantDlg>(c.code, uint8_t{11}, uint8_t{1});
        ASSERT_FALSE(dlg->IsClosed());
        for (const char* fruit : {"apple", "peach", "banana", "cherry"}) {
            EXPECT_EQ(Shown(fruit), c.picture != nullptr && std::string(fruit) == c.picture)
                << fruit;
        }
        EXPECT_EQ(Shown("GetPlant"), c.code > 10);
        EXPECT_EQ(Text("GetPlantLabel"), c.label);
        EXPECT_EQ(BoxText(), c.box);
        EXPECT_FALSE(Shown("close"));
    }
    const auto dlg = Open<CGetPlantDlg>(2, uint8_t{8}, uint8_t{1});
    Press("lingqu");
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_GARDEN_COLLECT}));
    EXPECT_EQ(m_sent[0].body, Bytes({8, 1}));
    EXPECT_FALSE(dlg->IsClosed()) << "its owner replaces it";
}

TEST_F(GardenDialogs, TheRewardRollsFiftyStepsAfterItsWaitThenTakesTheAmount) {
    uint32_t now = 1000;
    auto     dlg = std::make_unique<CLingquDlg>(345);
    dlg->SetClock([&] { return now; });
    // A fixed seed makes the rolled numbers repeatable, which the comparison of the first two
    // below relies on.
    dlg->SetSeed(7);
    dlg->Run();
    EXPECT_EQ(Text("hqian"), "345");
    EXPECT_FALSE(Shown("hqian"));
    EXPECT_FALSE(Enabled("lingqu"));
    now += 199;
    dlg->Run();
    EXPECT_FALSE(dlg->IsRolling());
    now += 1;
    dlg->Run();
    EXPECT_TRUE(dlg->IsRolling());
    std::vector<std::string> digits;
    // Each step is due 50 ms after the last: 49 must leave the count alone and 1 more must add
    // exactly one. The button stays disabled until the fiftieth is done.
    for (int32_t step = 1; step <= CLingquDlg::STEPS; ++step) {
        EXPECT_FALSE(Enabled("lingqu")) << step;
        now += 49;
        dlg->Run();
        EXPECT_EQ(dlg->GetSteps(), step - 1);
        now += 1;
        dlg->Run();
        digits.push_back(Text("bai"));
    }
    EXPECT_TRUE(dlg->IsFinished());
    // 1000 at the start, 200 for the wait and 2500 for fifty steps: the roll ends at 3700, with no
    // extra step.
    EXPECT_EQ(now, 1000u + 200 + 50 * 50);
    EXPECT_EQ(Text("bai"), "345");
    EXPECT_TRUE(Enabled("lingqu"));
    EXPECT_TRUE(Shown("hua1"));
    EXPECT_FALSE(Shown("hua"));
    EXPECT_NE(digits[0], digits[1]);
    // The last text is left out because it is the reward itself; the 49 before it are rolled and
    // stay below 1000.
    for (size_t i = 0; i + 1 < digits.size(); ++i) {
        EXPECT_LT(std::stoi(digits[i]), 1000);
    }
    m_garden.m_inHouse = 1;
    Press("lingqu");
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_GARDEN_REWARD_ANSWER}));
    EXPECT_EQ(m_sent[0].body, Bytes({1, 1}));
    EXPECT_EQ(m_sent[0].flag, 1);
}

}  // namespace
