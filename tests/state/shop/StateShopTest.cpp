// The mall on its sample layout (its numbered controls written out by the table builder, as the
// build does): the ways out with their codes and the two-phase switch, the header's menus, the
// worn items, the catalogue's buttons, lists and scroll ranges, the cells' fill passes, the
// dialogs' messages and the music title.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "CatalogueMsgs.h"
#include "MsgWriter.h"
#include "ShopFixture.h"
#include "TestSupport.h"
#include "dialog/DialogBase.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "sound/SysMusic.h"
#include "state/MusicTitle.h"
#include "state/shop/StateShop.h"

namespace {

// A dialog that notes, for each message it is handed, its order among all readers and whether
// it started at the body, then reads it to its end.
class CNotingDialog : public CDialogBase {
public:
    explicit CNotingDialog(std::vector<std::string>* order, const char* name)
        : m_order(order), m_name(name) {}
    // The body is untouched when the bytes left plus the header make up the whole message;
    // otherwise the name gets a "!". Reading everything afterwards leaves the message used up, so
    // the next dialog passes only if the shop rewinds it.
    void OnMsg(CMsg* msg) override {
        m_order->push_back(std::string(m_name) +
                           (msg->GetRemaining() + MSG_HEADER_SIZE == msg->GetSize() ? "" : "!"));
        std::vector<uint8_t> rest(msg->GetRemaining());
        msg->ReadData(rest.data(), rest.size());
    }

private:
    // Not owned: the test's vector must live for as long as messages can reach the dialog.
    std::vector<std::string>* m_order;
    const char*               m_name;
};

// The count defaults to the number of codes; passing another one makes a message that promises
// more than it carries.
CMsg WornItems(const std::vector<uint32_t>& codes, std::optional<uint32_t> count = {}) {
    return MsgWriter(MSG_SHOP_WORN_ITEMS)
        .u32(count.value_or(static_cast<uint32_t>(codes.size())))
        .u32s(codes)
        .Get();
}

using StateShop = CShopFixture;

TEST_F(StateShop, BothShopIdsBuildTheShop) {
    for (const int32_t id : {STATE_SHOP, STATE_SHOP_20}) {
        EXPECT_TRUE(m_states.IsStateAvailable(id)) << id;
    }
}

TEST_F(StateShop, EveryWayOutSetsItsTargetAndCodes) {
    struct Case {
        ShopExit    exit;
        int32_t     next, code, redirect, webKind;
        bool        itemList;
        const char* name;
    };
    // The code 77 marks rows whose way out must leave the hall action alone: the loop sets it to
    // 77 beforehand, so Recharge and Room expect to find it unchanged.
    const Case CASES[] = {
        {ShopExit::Hall, 16, 9, 0, 0, false, "back"},
        {ShopExit::HallPlaces, 16, 17, 0, 0, false, "Apply_Pop0"},
        {ShopExit::House, 15, 16, 1, 0, false, "Apply_Pop2"},
        {ShopExit::Family, 23, 18, 1, 0, false, "shopfamily"},
        {ShopExit::HallItems, 16, 20, 0, 0, true, "Formal_Pop2"},
        {ShopExit::Ranking, 17, 19, 1, 4, false, "Formal_Pop3"},
        {ShopExit::Recharge, 17, 77, 0, 9, false, "m_fill"},
        {ShopExit::SharedHouse, 26, 16, 1, 0, false, "13006"},
        {ShopExit::Room, 6, 77, 0, 0, false, "3003"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // These values live outside the shop and would carry over from the row before, so each
        // round puts them back first.
        m_states.m_hallAction     = 77;
        m_states.m_redirectToHall = 0;
        m_config.m_webPageKind    = 0;
        Open();
        m_shop->LeaveFor(c.exit);
        EXPECT_EQ(m_shop->GetNextState(), c.next);
        EXPECT_EQ(m_states.m_hallAction, c.code);
        EXPECT_EQ(m_states.m_redirectToHall, c.redirect);
        EXPECT_EQ(m_config.m_webPageKind, c.webKind);
        EXPECT_EQ(BoxKind(), 0);
        EXPECT_TRUE(m_ui.IsFading());
        const std::vector<uint16_t> sent = m_net->SentIds();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), MSG_ITEM_LIST_NEXT), c.itemList ? 1 : 0);
        m_shop.reset();
        // Ends the fade this way out began, so the next round's IsFading() check cannot pass
        // because of the previous row.
        m_ui.StopFade();
    }
}

TEST_F(StateShop, ASecondWayOutBeforeTheFadeEndsOnlyChangesTheTarget) {
    Open();
    m_shop->OnEscape();
    ClickOn("shophouse");
    ClickOn("Apply_Pop0");
    Step();
    EXPECT_FALSE(m_shop->HasRequestedSwitch());  // the fade is still running
    // At most 80 steps of 20 ms, 1600 ms in all, so a fade that never ends fails the assertion
    // below instead of hanging the test.
    for (int i = 0; i < 80 && !m_shop->HasRequestedSwitch(); ++i) {
        Step(20);
    }
    ASSERT_TRUE(m_shop->HasRequestedSwitch());
    // The last way out chosen during the fade wins: Apply_Pop0 leads to the hall with code 17.
    // Once the switch has been requested, a further escape no longer changes the code.
    EXPECT_EQ(m_states.GetRequestedId(), STATE_COMMUNITY_HALL);
    EXPECT_EQ(m_states.m_hallAction, 17);
    m_shop->OnEscape();  // too late: the switch is on its way
    Step();
    EXPECT_EQ(m_states.m_hallAction, 17);
}

TEST_F(StateShop, AWayOutToAScreenNotBuiltLeavesThePlayerInTheShop) {
    // Without a factory the state cannot be built, so the switch must be given up when the fade
    // ends.
    m_states.SetStateFactory(STATE_WEB, nullptr);  // the recharge page, as if not built
    Open();
    ClickOn("m_fill");
    // The next state returns to -1 when the shop drops the target; waiting for that covers the
    // whole fade, again within 1600 ms.
    for (int i = 0; i < 80 && m_shop->GetNextState() != -1; ++i) {
        Step(20);
    }
    EXPECT_EQ(m_shop->GetNextState(), -1);
    EXPECT_FALSE(m_shop->HasRequestedSwitch());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
}

TEST_F(StateShop, TheMenusKeepTheirInertEntriesAndHideEachOther) {
    Open();
    ClickOn("shophouse");
    EXPECT_TRUE(Shown("Apply_Pop_Menu"));
    EXPECT_FALSE(Shown("Formal_Pop_Menu"));
    EXPECT_FALSE(Shown("Apply_Pop3"));
    EXPECT_FALSE(Enabled("Apply_Pop1"));
    // Clicks on a disabled and on a hidden entry must choose no target; -1 means that no way out
    // is under way.
    ClickOn("Apply_Pop1");
    ClickOn("Apply_Pop3");
    EXPECT_EQ(m_shop->GetNextState(), -1);

    ClickOn("shopwedding");
    EXPECT_TRUE(Shown("Formal_Pop_Menu"));
    EXPECT_FALSE(Shown("Apply_Pop_Menu"));
    EXPECT_FALSE(Enabled("Formal_Pop4"));
    ClickOn("Formal_Pop4");
    EXPECT_EQ(m_shop->GetNextState(), -1);
}

TEST_F(StateShop, TheAwardAndEventDialogsKeepOneSlotEach) {
    Open();
    ClickOn("shoprank");
    // Kept only to compare addresses: the second click replaces this dialog, so the pointer must
    // not be followed afterwards.
    const CDialogBase* const first = m_shop->GetDialog(ShopDialog::EventInquiry);
    ClickOn("shoprank");
    EXPECT_NE(m_shop->GetDialog(ShopDialog::EventInquiry), nullptr);
    EXPECT_NE(m_shop->GetDialog(ShopDialog::EventInquiry), first);
    // The inquiry was opened twice but only one dialog is left, so the second replaced the first
    // rather than being stacked on it.
    EXPECT_EQ(m_ui.GetDialogCount(), 1u);
    ClickOn("shopwedding");
    ClickOn("Formal_Pop1");
    ClickOn("shopwedding");
    ClickOn("Formal_Pop1");
    EXPECT_EQ(m_ui.GetDialogCount(), 2u);
    Step();  // both stand-ins close at once
    Step();
    EXPECT_EQ(m_shop->GetDialog(ShopDialog::EventInquiry), nullptr);
    EXPECT_EQ(m_shop->GetDialog(ShopDialog::AwardExchange), nullptr);
}

TEST_F(StateShop, OpeningAsksInOrderAndWaitsForTheCatalogue) {
    // Built by hand instead of through Open(), because the checks fall between Load2DInterface()
    // and Initialize() and before any catalogue exists.
    m_shop = std::make_unique<CStateShop>();
    m_shop->Load2DInterface();
    EXPECT_TRUE(m_catalogue.IsCheckStarted());  // the mall starts the catalogue's check
    EXPECT_EQ(BoxText(), "请稍候……");
    EXPECT_TRUE(m_shop->IsCellLoadingSuppressed());
    m_shop->Initialize();
    // Compares the whole list, so an extra, missing or reordered request fails the test; a new
    // request at opening has to be added here.
    EXPECT_EQ(m_net->SentIds(),
              (std::vector<uint16_t>{MSG_SHOP_BALANCE_REQUEST, MSG_CATALOGUE_STAMP_CHECK,
                                     MSG_FLASH_SALE_POLL, MSG_BAG_BULLETIN_REQUEST,
                                     MSG_VOUCHER_COUNT_REQUEST}));
    // The finished catalogue is what ends the wait: the cells may load again and the waiting box
    // closes without an answer from the player.
    BuildCatalogue({{1, 30003, "hair", 1}});
    EXPECT_FALSE(m_shop->IsCellLoadingSuppressed());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
}

TEST_F(StateShop, ACatalogueBuiltAfterTheShopIsGoneReachesNothing) {
    Open();
    m_shop.reset();
    BuildCatalogue({{1, 30003, "hair", 1}});  // ASan catches a freed listener
    SUCCEED();
}

TEST_F(StateShop, CellsFillOnePassPer500MsNineInAll) {
    std::vector<PageRecord> records;
    for (int32_t i = 0; i < 20; ++i) {
        records.push_back({100 + i, 40000 + i, "hair", 1});
    }
    BuildCatalogue(records);
    Open();
    ClickOn("Shop_2");
    const int32_t start = m_shop->GetCellsLoaded();
    // 479 ms and then 20 ms make 499 ms, one short of the interval, so at most one pass can have
    // run by now.
    Step(499 - 20);
    Step(20);
    const int32_t afterOne = m_shop->GetCellsLoaded();
    Step(100);
    EXPECT_EQ(m_shop->GetCellsLoaded(), afterOne);  // not yet 500 ms since that pass
    // Forty steps of 500 ms leave room for far more than nine passes, so the exact count below
    // shows that filling stops by itself.
    for (int i = 0; i < 40; ++i) {
        Step(500);
    }
    EXPECT_LE(afterOne - start, 1);
    EXPECT_EQ(m_shop->GetCellsLoaded(), CStateShop::FILL_PASSES);
}

TEST_F(StateShop, WornItemsFillTheEntriesOfTheirKinds) {
    Open();
    Deliver(WornItems({}));
    for (size_t i = 0; i < CStateShop::WORN_ENTRIES; ++i) {
        // An empty list takes everything off: the first entries fall back to the player's base
        // parts, and the rest get 0x7FFFFFFF, the mark for nothing worn.
        const int32_t expected = i < PLAYER_DEFAULT_PARTS ? Local().baseParts[i] : 0x7FFFFFFF;
        EXPECT_EQ(Local().worn[i], expected) << i;
    }
    // A pate (kind 59) goes to entry 12, a woman's coat (102) to entry 2; an unknown code and
    // a code of no entry are not stored.
    Deliver(WornItems({30001, 30002, 99999}));
    EXPECT_EQ(Local().worn[12], 30001);
    EXPECT_EQ(Local().worn[2], 30002);
    // The preview follows the player's record as soon as the message is handled.
    EXPECT_EQ(m_shop->GetWorn(1, 12), 30001u);
}

TEST_F(StateShop, WornItemsPromisingMoreThanTheyCarryChangeNothing) {
    Open();
    Deliver(WornItems({30001}));
    // Announces five codes but holds one. The message must be refused before anything is reset or
    // stored, so entry 12 keeps 30001 and entry 2 does not get 30002.
    Deliver(WornItems({30002}, 5));
    EXPECT_EQ(Local().worn[12], 30001);
    EXPECT_NE(Local().worn[2], 30002);
}

TEST_F(StateShop, CategoryButtonsSelectTheirCodes) {
    // The lookup is by the button's name alone; a name without a category, such as WinShop, gives
    // 0.
    const std::pair<const char*, uint32_t> CASES[] = {
        {"yiyuan", 11000}, {"hot", 12000},    {"suit", 10000},        {"upper", 2000},
        {"hair", 1000},    {"uparm", 87000},  {"RecentCloth", 32000}, {"Petclo", 43000},
        {"Petpro", 44000}, {"Shop_6", 61000}, {"WinShop", 0},
    };
    for (const auto& [name, code] : CASES) {
        EXPECT_EQ(ShopCategoryOfButton(name), code) << name;
    }
    Open();
    EXPECT_EQ(m_shop->GetCategory(), 61000u);  // the home page at first
    ClickOn("Shop_2");
    EXPECT_EQ(m_shop->GetMainTab(), 2);
    EXPECT_EQ(m_shop->GetCategory(), 1000u);
    ClickOn("upper");
    EXPECT_EQ(m_shop->GetCategory(), 2000u);
}

TEST_F(StateShop, ListsGiveTheirScrollRanges) {
    std::vector<PageRecord> records;
    for (int32_t i = 0; i < 20; ++i) {
        records.push_back({100 + i, 40000 + i, "hair", 1});
    }
    // These five differ from the twenty above in their last field, 0 instead of 1, which puts them
    // in the G list rather than the M list.
    for (int32_t i = 0; i < 5; ++i) {
        records.push_back({200 + i, 40020 + i, "hair", 0});
    }
    for (int32_t i = 0; i < 7; ++i) {  // men's sets for M coins
        records.push_back({300 + i, 500000 + i, "suit", 1});
    }
    BuildCatalogue(records);
    Open();
    auto* const bar = m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("shop_scroll");
    ASSERT_NE(bar, nullptr);
    ClickOn("Shop_2");  // hair, the player's gender, M coins
    ASSERT_NE(m_shop->GetShownList(), nullptr);
    EXPECT_EQ(m_shop->GetShownList()->size(), 20u);
    // The bar moves by single entries and a page shows eight: 20 - 8 = 12.
    EXPECT_EQ(bar->GetMaximum(), 12);
    ClickOn("G");
    EXPECT_EQ(m_shop->GetListMode(), 0);
    // Five entries fit on one page, so there is nothing to scroll.
    EXPECT_EQ(bar->GetMaximum(), 0);
    // A tried-on hair moves the page to its entry; a category outside 1000..9000 to 0.
    ClickOn("M");
    const ItemList& hairs = *m_shop->GetShownList();
    // Slot 1 of the man's preview is the hair. Entry 9 lies within the range of 0 to 12, so the
    // page can start exactly there.
    m_shop->SetTriedOn(1, 1, static_cast<uint32_t>(hairs[9]->code));
    m_shop->RefreshList();
    EXPECT_EQ(bar->GetPosition(), 9);
    ClickOn("Shop_3");
    EXPECT_EQ(bar->GetPosition(), 0);

    // Seven sets scroll two to a page on a bar of their own.
    ClickOn("suit");
    auto* const sets = m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("ela_shop_scroll");
    ASSERT_NE(sets, nullptr);
    ASSERT_NE(m_shop->GetShownList(), nullptr);
    EXPECT_EQ(m_shop->GetShownList()->size(), 7u);
    EXPECT_TRUE(sets->IsShownFlag());
    EXPECT_FALSE(bar->IsShownFlag());
    // Seven sets with two on a page leave 7 - 2 = 5 steps.
    EXPECT_EQ(sets->GetMaximum(), 5);
}

TEST_F(StateShop, ReselectingKeepsOrRerunsAsTheCategorySays) {
    Open();
    ClickOn("Shop_2");
    ClickOn("SubSetItemType1");
    // The second sub-type tab sets the offset to 11111 and the first one to 0, which tells below
    // whether a second click on a category ran the first tab again.
    EXPECT_EQ(m_shop->GetSubTypeOffset(), 11111u);
    ClickOn("hair");  // hair runs its first sub-type again
    EXPECT_EQ(m_shop->GetSubTypeOffset(), 0u);
    ClickOn("Shop_0");
    ClickOn("SubSetItemType1");
    ClickOn("hot");  // hot does nothing
    // Hot is already the category of Shop_0, so clicking it again must keep the chosen sub-type,
    // unlike hair above.
    EXPECT_EQ(m_shop->GetSubTypeOffset(), 11111u);
}

TEST_F(StateShop, SubTypeTabsFollowTheCategorysNames) {
    Open();
    // Five names fill the tabs 0 to 4, so tab 5 is the first one hidden.
    ClickOn("Shop_2");  // hair: five names
    EXPECT_TRUE(Shown("SubItemType4"));
    EXPECT_FALSE(Shown("SubItemType5"));
    ClickOn("Shop_3");  // props: no names, no tabs
    EXPECT_FALSE(Shown("SubItemType0"));
}

TEST_F(StateShop, TheOtherGenderAndThePropsTabDisableTheBagButtons) {
    Open();
    ClickOn("Shop_1");
    EXPECT_TRUE(Enabled("shoppingbag_1"));
    ClickOn("female");
    EXPECT_EQ(m_shop->GetShownGender(), 0);
    EXPECT_FALSE(Enabled("shoppingbag_1"));
    ClickOn("male");
    EXPECT_TRUE(Enabled("shoppingbag_1"));
    ClickOn("Shop_3");
    EXPECT_FALSE(Enabled("shoppingbag_8"));
    // Returning to the man's preview enabled the buttons on the earlier tab, so the props tab is
    // chosen once more after a gender change to check that they are still disabled.
    ClickOn("female");
    ClickOn("male");
    ClickOn("Shop_3");
    EXPECT_FALSE(Enabled("shoppingbag_8"));
}

TEST_F(StateShop, AMessageReachesEveryOpenDialogRewound) {
    Open();
    std::vector<std::string> order;
    m_shop->OpenDialog(ShopDialog::AwardExchange, std::make_unique<CNotingDialog>(&order, "award"));
    m_shop->OpenDialog(ShopDialog::Gift, std::make_unique<CNotingDialog>(&order, "gift"));
    m_shop->OpenDialog(ShopDialog::Buy, std::make_unique<CNotingDialog>(&order, "buy"));
    Deliver(IntsMsg(5009, {0}));
    // The dialogs were opened as award, gift, buy, yet buy reads first and award last. No name
    // carries a "!", so each one began at the body although the one before had read to the end.
    EXPECT_EQ(order, (std::vector<std::string>{"buy", "gift", "award"}));
}

TEST_F(StateShop, TheMusicTitleShowsAfterATrackChangeThenGoes) {
    // Created before the shop opens, so the music is there when the shop's frames look for a track
    // change.
    CSysMusic music;
    Open();
    music.SetNowPlaying(3, ClockNowMs());
    Step();
    auto* const title = m_ui.FindControlAs<Ctl2D::CCtlLabel>("MusicName");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->IsShownFlag());
    EXPECT_FALSE(title->GetText().empty());
    // Showing the title uses up the pending banner, so the same track is not announced again in
    // the next frame.
    EXPECT_FALSE(music.IsBannerPending());
    // One step of 100 ms beyond the title's display time is enough to move it from being shown to
    // fading out.
    Step(MUSIC_TITLE_MS + 100);
    EXPECT_FALSE(music.IsAnnouncePending());  // the fade-out has started
}

}  // namespace
