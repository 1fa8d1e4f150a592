// The mall's catalogue grid on its sample layout: pages filled one item per pass, the price
// lines and badges of a cell, the currency buttons and the search that change the list, the
// catalogue's wait, the hover zoom and turn, and the recommendation strip with a service
// double.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "ShopFixture.h"
#include "gamedata/player/RecommendClient.h"
#include "net/MsgIds.h"

namespace {

// Fixture for the grid's tests: it opens the mall with a mesh loader that only takes notes, then
// drives the fill one pass at a time and reads the cells back through their numbered controls.
class ShopGrid : public CShopFixture {
protected:
    // The loader records each name and returns null, so no mesh is needed and m_meshes tells how
    // many items were loaded. It is set after Open, so loads made while opening are not counted.
    void OpenCounting() {
        Open();
        m_shop->SetMeshLoader([this](const std::string& name) -> CMeshResource* {
            m_meshes.push_back(name);
            return nullptr;
        });
    }
    // Advances the clock by exactly one fill period, enough for one more item and no more.
    void        Pass() { Step(CStateShop::FILL_PASS_MS); }
    std::string LabelText(const std::string& name) {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    // Calls the button's hover handler directly, with 0 for entering and 1 for leaving. The
    // assertion returns from this helper only; the calling test goes on after it fails.
    void Hover(const std::string& name, int32_t leaving) {
        auto* const button = m_ui.FindControlAs<Ctl2D::CCtlButton>(name);
        ASSERT_NE(button, nullptr) << name;
        button->m_onHover.Invoke(button, leaving);
    }
    Ctl2D::CCtlAvtShow* View(const std::string& name) {
        return m_ui.FindControlAs<Ctl2D::CCtlAvtShow>(name);
    }
    // Men's hairs (codes 40000..), for M coins unless told.
    static std::vector<PageRecord> Hairs(int32_t count, uint8_t currency = 1) {
        std::vector<PageRecord> records;
        for (int32_t i = 0; i < count; ++i) {
            // Ids count from 100 and codes from 40000, one code to a record. Tests that add
            // records use ids and codes beyond these, because offers sharing a code are merged
            // into one item.
            records.push_back({100 + i, 40000 + i, "hair", currency});
        }
        return records;
    }

    // Grows for the whole test and is never emptied, so the tests compare running totals.
    std::vector<std::string> m_meshes;
};

TEST_F(ShopGrid, ThreeItemsAppearOnePassEachLoadingOneItemAtATime) {
    BuildCatalogue(Hairs(3));
    // Taken before the mall opens, to show at the end that looking up codes did not insert entries
    // in the dress table.
    const size_t dressEntries = GetDressTable().size();
    OpenCounting();
    ClickOn("Shop_2");  // hair, the player's gender, M coins
    auto* const bar = m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("shop_scroll");
    ASSERT_NE(bar, nullptr);
    // Three items fit in the grid's cells, so there is nothing to scroll.
    EXPECT_EQ(bar->GetMaximum(), 0);
    // Two passes more than there are items: the last two must load nothing. The frame of a cell
    // with an item is shown from the start, its buy button and name only once its pass has come.
    for (int32_t pass = 1; pass <= 5; ++pass) {
        SCOPED_TRACE(pass);
        Pass();
        const int32_t loaded = std::min(pass, 3);
        EXPECT_EQ(m_meshes.size(), static_cast<size_t>(loaded));  // one item's meshes a pass
        for (int32_t cell = 1; cell <= CStateShop::GRID_CELLS; ++cell) {
            const std::string n = std::to_string(cell);
            EXPECT_EQ(Shown("normal_" + n), cell <= 3) << cell;
            EXPECT_EQ(Shown("buynormal_" + n), cell <= loaded) << cell;
            EXPECT_EQ(LabelText("namenormal_" + n), cell <= loaded ? "hair" : "") << cell;
        }
    }
    EXPECT_EQ(LabelText("lvnormal_1"), "等级限制：LV1");
    EXPECT_EQ(GetDressTable().size(), dressEntries);  // lookups add nothing
}

TEST_F(ShopGrid, APageTakesNinePassesAndTheNoticeStartsItAgain) {
    BuildCatalogue(Hairs(20));
    OpenCounting();
    ClickOn("Shop_2");
    // Twelve passes are run but loading stops after nine. With 20 items in the list the ninth pass
    // still finds one to load, so nine meshes are recorded for eight cells.
    for (int i = 0; i < 12; ++i) {
        Pass();
    }
    EXPECT_EQ(m_shop->GetCellsLoaded(), CStateShop::FILL_PASSES);
    EXPECT_EQ(m_meshes.size(), 9u);
    EXPECT_TRUE(Shown("buynormal_8"));

    // A new scroll position fills its first pass at once, and the main step waits after it.
    auto* const bar = m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("shop_scroll");
    // The furthest position: 20 items less the 8 cells is 12. Moving there starts the fill over
    // while the mesh total goes on from 9.
    bar->SetPosition(12);
    Step(CStateShop::FILL_PASS_MS);
    EXPECT_EQ(m_meshes.size(), 10u);
    EXPECT_EQ(m_shop->GetCellsLoaded(), 1);
    EXPECT_EQ(LabelText("namenormal_1"), "hair");
    // The wait is counted from the pass just made: 20 ms short of a period adds nothing, and the
    // remaining 20 ms bring the eleventh item.
    Step(CStateShop::FILL_PASS_MS - 20);
    EXPECT_EQ(m_meshes.size(), 10u);
    Step(20);
    EXPECT_EQ(m_meshes.size(), 11u);

    // The notice puts the count of filled cells back to 0 but keeps the scroll range, as the list
    // is the same.
    Deliver(CMsg(MSG_CATALOGUE_OTHER));
    EXPECT_EQ(m_shop->GetCellsLoaded(), 0);
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("shop_scroll")->GetMaximum(), 12);
}

TEST_F(ShopGrid, PressingTheCurrencyInForceDoesNotChooseTheListAgain) {
    std::vector<PageRecord> records = Hairs(3);
    for (int32_t i = 0; i < 3; ++i) {
        // Each currency gets codes of its own. Under shared codes the offers would merge into one
        // item's options instead of making separate lists.
        records.push_back({150 + i, 40010 + i, "hair", 0});  // for G coins
        records.push_back({160 + i, 40020 + i, "hair", 6});  // for gold leaves
    }
    BuildCatalogue(records);
    OpenCounting();
    ClickOn("Shop_2");
    Pass();
    Pass();
    // The rows depend on their order: each starts from the currency the one before left, and the
    // first from M, which is in force when the hair tab opens.
    const struct {
        const char* button;
        int32_t     mode;
        bool        chosenAgain;
    } CASES[] = {
        {"M", 255, false},  {"G", 0, true},      {"G", 0, false},
        {"jj", 1530, true}, {"jj", 1530, false}, {"M", 255, true},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.button);
        // Fills at least one cell, so that a restart, which sets the count to 0, can be told from
        // a list left alone.
        Pass();
        const int32_t before = m_shop->GetCellsLoaded();
        ASSERT_GT(before, 0);
        ClickOn(c.button);
        EXPECT_EQ(m_shop->GetListMode(), c.mode);
        EXPECT_EQ(m_shop->GetCellsLoaded(), c.chosenAgain ? 0 : before);
        // The currency buttons act as one group: just the pressed one is checked. P is never
        // pressed and must stay unchecked throughout.
        for (const char* other : {"G", "M", "P", "jj"}) {
            EXPECT_EQ(Check(other)->IsChecked(), std::string(other) == c.button) << other;
        }
    }
}

TEST_F(ShopGrid, GiftsAreHiddenForGAndDisabledForTheUngiftableCodes) {
    // Both ends of each run of ungiftable codes are tried with the neighbour just outside, for
    // example 101273 and 101282 against 101272 and 101283.
    const std::pair<int32_t, bool> CODES[] = {
        {1000236, false}, {1000237, true}, {1000238, true}, {1000239, false},
        {101272, false},  {101273, true},  {101282, true},  {101283, false},
        {101304, false},  {101305, true},  {101307, true},  {101308, false},
    };
    for (const auto& [code, ungiftable] : CODES) {
        EXPECT_EQ(ShopIsUngiftable(code), ungiftable) << code;
    }
    // Code 101300 falls between two ungiftable runs and can be given, so the two props differ only
    // in that. The hair for G coins serves the last part.
    BuildCatalogue({{1, 101273, "prop", 1}, {2, 101300, "prop", 1}, {3, 40000, "hair", 0}});
    OpenCounting();
    ClickOn("Shop_3");  // props for M coins
    Pass();
    Pass();
    const ItemList& props = *m_shop->GetShownList();
    ASSERT_EQ(props.size(), 2u);
    // The order of the list is not assumed: the cell is found from the code, and 3 minus it is the
    // other of the two.
    const int32_t ungiftable = props[0]->code == 101273 ? 1 : 2;
    // An ungiftable item keeps its gift button, greyed out, whereas an item for G coins below has
    // none on show.
    EXPECT_TRUE(Shown("presentnormal_" + std::to_string(ungiftable)));
    EXPECT_FALSE(Enabled("presentnormal_" + std::to_string(ungiftable)));
    EXPECT_TRUE(Enabled("presentnormal_" + std::to_string(3 - ungiftable)));
    ClickOn("Shop_2");
    ClickOn("G");
    Pass();
    EXPECT_TRUE(Shown("buynormal_1"));
    EXPECT_FALSE(Shown("presentnormal_1"));
}

TEST_F(ShopGrid, PriceLinesFollowTheOptionsAndTheSale) {
    // One offer set, the currency button to press, and the two price lines expected. An empty old
    // line means the item is not on sale.
    struct Case {
        const char*             name;
        std::vector<PageRecord> records;
        const char*             button;
        const char*             price;
        const char*             old;
    };
    // Two offers of one code merge into its options, cheapest first; the grid shows the
    // 30-day one for the currency in force.
    const Case CASES[] = {
        {"M, 30 days",
         {{1, 40000, "hair", 1, 50, 1, -1, 7}, {2, 40000, "hair", 1, 120, 1, -1, 30}},
         "M",
         "30天  120M",
         ""},
        {"G, 30 days",
         {{1, 40000, "hair", 0, 50, 1, -1, 7}, {2, 40000, "hair", 0, 120, 1, -1, 30}},
         "G",
         "30天  120G",
         ""},
        {"no 30-day option", {{1, 40000, "hair", 1, 50, 1, -1, 7}}, "M", "7天  50M", ""},
        // The "#" tag is the normal price; the name is text, never a format.
        {"on sale",
         {{1, 40000, "150#%s%n", 1, 100}},
         "M",
         "现价： 永久  100M",
         "原价： 永久  150M"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // Each case has a catalogue of its own, so offers of the same code from an earlier case
        // cannot merge into this one.
        CItemInfoMgr catalogue;
        catalogue.SetCacheDir(m_dir.Path());
        catalogue.OnMsg(CataloguePage(c.records, 0).Get());
        catalogue.OnMsg(SetPage(0, {}, 0).Get());
        Open();
        ClickOn("Shop_2");
        ClickOn(c.button);
        Pass();
        EXPECT_EQ(LabelText("pricenormal_1"), c.price);
        EXPECT_EQ(LabelText("priceold_1"), c.old);
        // The badge goes with the old price line: both appear for the sale item and neither for
        // the rest. For "150#%s%n" the old price is 150 and the name what follows the tag.
        EXPECT_EQ(Shown("onsale_1"), c.old[0] != 0);
        if (c.old[0] != 0) {
            EXPECT_EQ(LabelText("namenormal_1"), "%s%n");
        }
        // The mall must go before the catalogue it was opened on leaves scope at the end of the
        // pass.
        m_shop.reset();
    }
}

TEST_F(ShopGrid, SearchesReplaceTheListUntilItIsChosenAgain) {
    std::vector<PageRecord> records = Hairs(10);
    // Code 30003 is not a hair, so finding it from the hair tab shows that a search is not limited
    // to the tab's list.
    records.push_back({200, 30003, "long", 1});
    BuildCatalogue(records);
    OpenCounting();
    ClickOn("Shop_2");
    Pass();
    const int32_t loaded = m_shop->GetCellsLoaded();

    // An empty keyword is refused before anything changes: the mode, the filled cells and their
    // buttons stay as they were.
    Type("SearchEdit", "");
    ClickOn("chakan");
    EXPECT_EQ(BoxText(), "请输入关键字");
    EXPECT_FALSE(m_shop->IsSearchMode());
    EXPECT_EQ(m_shop->GetCellsLoaded(), loaded);
    EXPECT_TRUE(Shown("buynormal_1"));

    // A single match leaves the second cell without even its frame. The name is expected with no
    // Pass after the click.
    Type("SearchEdit", "long");
    ClickOn("chakan");
    EXPECT_TRUE(m_shop->IsSearchMode());
    EXPECT_EQ(LabelText("namenormal_1"), "long");
    EXPECT_FALSE(Shown("normal_2"));

    // Nothing found: the search mode stays, with no results, and the grid stays empty.
    Type("SearchEdit", "none");
    ClickOn("chakan");
    EXPECT_EQ(BoxText(), "未找到您要查找的物品");
    EXPECT_TRUE(m_shop->IsSearchMode());
    // Passes after the failed search show that the old list does not creep back into the grid.
    Pass();
    Pass();
    EXPECT_FALSE(Shown("normal_1"));

    // Choosing a currency chooses a list again, which ends the search mode.
    ClickOn("G");
    EXPECT_FALSE(m_shop->IsSearchMode());
}

TEST_F(ShopGrid, TheCatalogueWaitEndsWithTheFirstNoticeThatFindsTheList) {
    // Built by hand and with no catalogue yet, so the mall opens on its wait box.
    m_shop = std::make_unique<CStateShop>();
    m_shop->Load2DInterface();
    m_shop->Initialize();
    ASSERT_EQ(BoxText(), "请稍候……");
    ClickOn("Shop_2");
    ClickOn("jj");  // the gold-leaf lists have no key of their own
    // The hairs that arrive are for M coins while gold leaves are in force, so there is still no
    // list to show: the wait box and the hold on cell loading both stay.
    BuildCatalogue(Hairs(3));
    EXPECT_EQ(BoxText(), "请稍候……");
    EXPECT_TRUE(m_shop->IsCellLoadingSuppressed());
    ClickOn("M");
    // Pressing M alone is not relied on to end the wait; the notice is given again, now finds the
    // hair list, closes the box and lets cells load.
    m_shop->OnCatalogueReady();
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    EXPECT_FALSE(m_shop->IsCellLoadingSuppressed());
}

TEST_F(ShopGrid, CellSkeletonsFollowCategoryAndGender) {
    const struct {
        uint32_t     category;
        bool         male;
        ShopSkeleton skeleton;
    } CASES[] = {
        {4000, true, {2, true}},  {4000, false, {2, false}}, {5000, true, {3, true}},
        {5000, false, {3, true}}, {1000, false, {1, false}}, {2000, true, {1, true}},
    };
    // Gender chooses the skeleton's flag for category 4000 but not for 5000, where both genders
    // give {3, true}.
    for (const auto& c : CASES) {
        EXPECT_EQ(ShopCellSkeleton(c.category, c.male), c.skeleton) << c.category << c.male;
    }
}

TEST_F(ShopGrid, NoMeshCodesAreTheListedOnesAndTheEvenRange) {
    // Around the even range, 26285 has a mesh because it is odd, though it lies between 26284 and
    // 26304, and 26306 has one because it is past the end.
    const std::pair<int32_t, bool> CODES[] = {
        {1420, false},  {1421, true},   {1432, true},   {1433, false},   {16419, true},
        {16420, false}, {16422, true},  {26284, true},  {26285, false},  {26304, true},
        {26306, false}, {101242, true}, {101261, true}, {101262, false}, {40000, false},
    };
    for (const auto& [code, none] : CODES) {
        EXPECT_EQ(ShopHasNoMesh(code), none) << code;
    }
}

TEST_F(ShopGrid, HoverTurnsAndSoundsByItem) {
    using G = ShopCells;
    // The code, the category and the group of cells all count. Category 9 turns in the strip but
    // not in the grid, and code 21993 does not turn although 2101 of the same category does. Codes
    // 2102 and 2107 have sounds of their own, where -1 means none.
    const struct {
        int32_t       code, category;
        ShopCells     group;
        ShopHoverRule rule;
    } CASES[] = {
        {2102, 2, G::Grid, {true, 85, false}},        {2107, 2, G::Grid, {true, 90, false}},
        {2101, 2, G::Grid, {true, -1, false}},        {2108, 102, G::Strip, {true, -1, false}},
        {1, 7, G::Grid, {false, -1, false}},          {1, 57, G::Strip, {false, -1, false}},
        {1, 107, G::Grid, {false, -1, false}},        {1, 157, G::Grid, {false, -1, false}},
        {1, 9, G::Grid, {false, -1, false}},          {1, 9, G::Strip, {true, -1, false}},
        {1, 109, G::Grid, {false, -1, false}},        {21993, 2, G::Grid, {false, -1, false}},
        {1000001, 41000, G::Grid, {false, -1, true}}, {1, 42000, G::Grid, {true, -1, false}},
        {1, 43000, G::Strip, {true, -1, false}},      {1, 21000, G::Grid, {false, -1, false}},
    };
    for (const auto& c : CASES) {
        EXPECT_EQ(ShopHoverRuleOf(c.code, c.category, c.group), c.rule)
            << c.code << " " << c.category;
    }
}

TEST_F(ShopGrid, HoverZoomsFourStepsAndLeavingPutsTheViewBack) {
    BuildCatalogue(Hairs(3));
    OpenCounting();
    ClickOn("Shop_2");
    Pass();
    Ctl2D::CCtlAvtShow* const view = View("avtnormal_1");
    ASSERT_NE(view, nullptr);
    // Kept to check that the zoom, which also moves the view, puts it back where it was.
    const float x = view->m_x, y = view->m_y;

    Hover("fitnormal_1", 0);
    EXPECT_EQ(m_shop->GetTurningView(), view);  // a hair turns
    EXPECT_NE(view->autoTurnLast, -1);
    // Six periods are stepped but only four zoom: 1 + 4 * 0.07 is 1.28. The scale is compared with
    // a tolerance because it is reached by repeated addition.
    for (int i = 0; i < 6; ++i) {
        Step(CStateShop::ZOOM_MS);
    }
    EXPECT_NEAR(view->m_scaleX, 1.28f, 1e-4f);
    EXPECT_NEAR(view->m_scaleY, 1.28f, 1e-4f);
    EXPECT_LT(view->m_x, x);
    EXPECT_LT(view->m_y, y);

    Hover("fitnormal_1", 1);
    // Turning stops at once on leaving, while the scale needs the steps below to come back down.
    EXPECT_EQ(view->autoTurnLast, -1);
    EXPECT_EQ(m_shop->GetTurningView(), nullptr);
    for (int i = 0; i < 6; ++i) {
        Step(CStateShop::ZOOM_MS);
    }
    EXPECT_NEAR(view->m_scaleX, 1.0f, 1e-4f);
    // Compared exactly: the position must be the original one, without rounding left over from the
    // steps.
    EXPECT_EQ(view->m_x, x);
    EXPECT_EQ(view->m_y, y);

    // The scale never passes 2.0, nor falls under 1.0.
    view->m_scaleX = 1.95f;
    Hover("fitnormal_1", 0);
    for (int i = 0; i < 4; ++i) {
        Step(CStateShop::ZOOM_MS);
    }
    EXPECT_EQ(view->m_scaleX, 2.0f);
}

// A recommendation service that answers a fixed list and counts its questions.
class CFixedRecommendations : public IRecommendService {
public:
    // The counter is borrowed, not owned, and has to outlive the service. It is atomic because the
    // client may ask from a thread other than the test's.
    explicit CFixedRecommendations(std::string answer, std::atomic<int>* asked)
        : m_answer(std::move(answer)), m_asked(asked) {}
    void    Init() override {}
    void    LogIn(const CPlayerInfo*) override {}
    void    LogOut() override {}
    void    Exit() override {}
    // Ignores the player and the item asked about. The answer is a text of item codes separated by
    // spaces, and 1 reports success.
    int32_t Recommend(const CPlayerInfo*, int32_t, const std::string&, int32_t,
                      std::string& out) override {
        ++*m_asked;
        out = m_answer;
        return 1;
    }

private:
    std::string       m_answer;
    std::atomic<int>* m_asked;
};

class ShopStrip : public ShopGrid {
protected:
    // Gives the client a service with a fixed answer and waits until it is logged in, since
    // StartLogin may finish on another thread. Tests call it before any try-on, which is what asks
    // for recommendations.
    void LogIn(const std::string& answer) {
        m_client = std::make_unique<CRecommendClient>(
            std::make_unique<CFixedRecommendations>(answer, &m_asked));
        m_client->StartLogin(&Local());
        while (!m_client->IsLoggedIn()) {  // the double's log-in returns at once
            std::this_thread::yield();
        }
    }
    // Keeps the strip's order, so a comparison also checks that the answer's order is followed.
    std::vector<int32_t> RecommendedCodes() const {
        std::vector<int32_t> codes;
        for (const CItemInfo* entry : m_shop->GetRecommended()) {
            codes.push_back(entry->code);
        }
        return codes;
    }

    // Declared before m_client and so destroyed after it: the service inside the client never
    // holds a pointer to a dead counter.
    std::atomic<int>                  m_asked{0};
    std::unique_ptr<CRecommendClient> m_client;
};

TEST_F(ShopStrip, UnknownCodesAreSkippedAndTheStripActsAsTheGrid) {
    std::vector<PageRecord> records = Hairs(3);
    records.push_back({300, 30003, "long", 1});
    records.push_back({301, 30004, "short", 1});
    BuildCatalogue(records);
    // The first two codes are not in the catalogue and take no row. The next three fill the
    // strip's rows, which leaves none for 40000.
    LogIn("90001 90002 40002 30003 40001 40000");
    OpenCounting();
    ClickOn("Shop_2");
    Pass();
    // A try-on from the grid asks the service once; the strip is filled from that one answer.
    ClickOn("fitnormal_1");
    EXPECT_EQ(m_asked.load(), 1);
    EXPECT_EQ(RecommendedCodes(), (std::vector<int32_t>{40002, 30003, 40001}));
    for (const char* row : {"recommended_1", "recommended_2", "recommended_3"}) {
        EXPECT_TRUE(Shown(row)) << row;
    }
    EXPECT_EQ(LabelText("rmd_name_2"), "long");

    ClickOn("rmd_fit_1");  // a try-on from the strip asks nothing
    EXPECT_EQ(m_asked.load(), 1);
    EXPECT_EQ(m_shop->GetLastCellAction()->code, 40002);

    // Acting on a row must put the grid's own cell set back in force afterwards, or the later
    // click on a grid cell would be resolved against the strip.
    ClickOn("rmd_buy_2");
    ASSERT_NE(m_shop->GetLastCellAction(), nullptr);
    EXPECT_EQ(m_shop->GetLastCellAction()->code, 30003);
    EXPECT_EQ(m_shop->GetCellSet().isGrid, 1);
    EXPECT_EQ(m_shop->GetCellSet().count, CStateShop::GRID_CELLS);
    // Moving over a row's or a cell's bag-cancel button reaches its one listener and leaves the
    // grid in force and the last action.
    for (const char* name : {"rmd_bagcancel_1", "bagcancel_2"}) {
        Ctl2D::CCtlEventSink* const cancel = m_ui.FindControl(name);
        ASSERT_NE(cancel, nullptr) << name;
        // Exactly one listener, so the strip and the grid have not each attached one to the same
        // button.
        EXPECT_EQ(cancel->m_onMouseMove.Count(), 1u) << name;
        cancel->m_onMouseMove.Invoke(cancel, 3, 3);
        EXPECT_EQ(m_shop->GetCellSet().isGrid, 1) << name;
        EXPECT_EQ(m_shop->GetCellSet().count, CStateShop::GRID_CELLS) << name;
        EXPECT_EQ(m_shop->GetLastCellAction()->code, 30003) << name;
    }
    // The grid answers with its own second item, 40001, and not with the strip's 30003.
    ClickOn("buynormal_2");
    EXPECT_EQ(m_shop->GetLastCellAction()->code, 40001);
}

TEST_F(ShopStrip, AnEntryRefusedByItsGenderLetsTheWalkGoOn) {
    // Code 40030 has no dress entry: a gendered offer of it cannot be shown, another can.
    BuildCatalogue({{1, 40030, "first", 1}, {2, 40030, "second", 1}, {3, 40000, "hair", 1}});
    for (const auto& record : m_catalogue.GetAllItems()) {
        // Only the first offer is made a woman's, on the stored record itself; the second offer of
        // the same code is left as the catalogue built it.
        if (record->recordId == 1) {
            record->gender = GENDER_FEMALE;
        }
    }
    LogIn("40030");
    OpenCounting();
    // Asked directly, with no cell clicked. The one code in the answer matches two offers: the
    // first is refused, and the walk must go on to record 2.
    m_shop->RecommendFor(40000);
    ASSERT_EQ(m_shop->GetRecommended().size(), 1u);
    EXPECT_EQ(m_shop->GetRecommended()[0]->recordId, 2);
}

TEST_F(ShopStrip, InPlayTheServiceGivesNothingAndTheStripStaysHidden) {
    BuildCatalogue(Hairs(3));
    CRecommendClient client;  // this platform's: never logged in, -1
    OpenCounting();
    ClickOn("Shop_2");
    Pass();
    // The same click that fills the strip when a service answers; here the list must stay empty
    // and the rows hidden.
    ClickOn("fitnormal_1");
    EXPECT_TRUE(m_shop->GetRecommended().empty());
    EXPECT_FALSE(Shown("recommended_1"));
}

}  // namespace
