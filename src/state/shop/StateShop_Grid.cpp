// The mall's catalogue grid: eight cells a page (two for outfit sets), filled one pass at a
// time so that a page never loads more than one item's meshes in a frame; the currency buttons
// and the keyword search that change the list; the hover zoom and turn of the cells' views.
// Every index taken from a cell or the scroll position is clamped to the list, and catalogue
// names go into labels as text, never as a format.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "avatar/AvatarBuilder.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/Clock.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "state/shop/StateShop.h"
#include "state/shop/StateShop_local.h"
#include "system/MeshResource.h"
#include "system/PackFile.h"

namespace {

// Both ends are inclusive, so a single code is written with equal ends, as in {16419, 16419}.
struct ShopCodeRange {
    int32_t first, last;
};

// Codes found here still count as preloaded in PreloadItem, but no mesh is requested for them.
// ShopHasNoMesh adds one more rule for a run of even codes that a range cannot express.
constexpr ShopCodeRange SHOP_NO_MESH[] = {
    {1421, 1432},   {2532, 2533},   {12848, 12849}, {13765, 13766},
    {16419, 16419}, {16422, 16422}, {17279, 17284}, {21539, 21540},
    {23085, 23086}, {24742, 24746}, {24895, 24895}, {25083, 25086},
    {26179, 26180}, {26197, 26198}, {26203, 26206}, {101242, 101261},
};
// A set's parts skip a shorter list.
constexpr ShopCodeRange SHOP_SET_NO_MESH[] = {
    {1421, 1432},   {2532, 2533},   {12848, 12849}, {13765, 13766},
    {16419, 16419}, {16422, 16422}, {21539, 21540},
};
// FillCell greys out the gift button for these codes. Whether the button is shown at all is a
// separate matter, decided by the list mode.
constexpr ShopCodeRange SHOP_UNGIFTABLE[] = {
    {1000237, 1000238}, {101273, 101282}, {101305, 101307}};
constexpr ShopCodeRange SHOP_EVOLVING_PETS = {1000120, 1000123};  // the jinhua badge

// Part categories whose items stand still: the grid stops two more.
constexpr int32_t SHOP_STILL_PARTS[]      = {7, 57, 107, 157};
// These two categories stand still only in the catalogue grid. An item of category 9 still turns
// when it is hovered in the recommended strip.
constexpr int32_t SHOP_GRID_STILL_PARTS[] = {9, 109};
constexpr int32_t SHOP_STILL_CODES[]      = {21993, 21994};
// Dance moves 2102..2107 play effects 85..90 as they turn.
constexpr ShopCodeRange SHOP_SOUNDING_MOVES = {2102, 2107};
constexpr int32_t       SHOP_MOVE_EFFECT    = 85;

constexpr int32_t  SHOP_PET_CATEGORY = 41000;
// Categories from here up do not turn on hover, with 42000 and 43000 as exceptions. HoverCell
// repeats the same test when the pointer leaves, so a change here must suit both places.
constexpr int32_t  SHOP_PROPS        = 21000;
constexpr uint32_t SHOP_PACKAGES     = 14000;
constexpr uint32_t SHOP_SUITS        = 10000;
constexpr uint32_t SHOP_RECENT_SUITS = 31000;

// A scale of 1 is the cell at rest. StepZoom clamps to these bounds, so a shrink that follows a
// half-finished growth cannot make a view smaller than its resting size.
constexpr float SHOP_ZOOM_MIN = 1.0f;
constexpr float SHOP_ZOOM_MAX = 2.0f;

// The default body parts 0 and 4 of a dressed outfit cell, male then female.
constexpr int32_t SHOP_SUIT_BODY[2][2] = {{900007, 900011}, {900001, 900005}};

// Takes loose ranges in braces, which suits a check against one named range. InTable does the same
// for a whole array and gets its length from the type.
bool InRanges(int32_t code, std::initializer_list<ShopCodeRange> ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [code](const ShopCodeRange& r) {
        return code >= r.first && code <= r.last;
    });
}
template <size_t N>
bool InTable(int32_t code, const ShopCodeRange (&table)[N]) {
    return std::any_of(std::begin(table), std::end(table), [code](const ShopCodeRange& r) {
        return code >= r.first && code <= r.last;
    });
}
template <size_t N>
bool InList(int32_t value, const int32_t (&list)[N]) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

void SetLabel(Ctl2D::CCtlLabel* label, const std::string& text) {
    if (label != nullptr) {
        label->SetText(text);
    }
}
// "%s %s" of the game's price lines, with both pieces as text.
std::string JoinPriceLine(const char* utf8Caption, const std::string& price) {
    return Gbk(utf8Caption) + " " + price;
}
std::string LevelText(const CItemInfo& item) {
    return Gbk("等级限制：LV") + std::to_string(item.levelLimit);
}

// Cell controls reached through a span: a null control (a kind the group lacks) is skipped.
void ShowAt(CShopCellSet::Sinks kind, int32_t cell, bool show) {
    if (cell >= 0 && static_cast<size_t>(cell) < kind.size()) {
        hall::Show(kind[static_cast<size_t>(cell)], show);
    }
}
void EnableAt(CShopCellSet::Sinks kind, int32_t cell, bool enable) {
    if (cell >= 0 && static_cast<size_t>(cell) < kind.size()) {
        hall::Enable(kind[static_cast<size_t>(cell)], enable);
    }
}

// Control names count from 1 while the array counts from 0, so "buynormal_3" lands in out[2]. The
// cast leaves null where the control is missing or of another type, which is why users of these
// arrays test a pointer before going through it.
template <class T, size_t N>
void FindCells(std::array<T*, N>& out, const char* format) {
    for (size_t i = 0; i < N; ++i) {
        out[i] = dynamic_cast<T*>(hall::Find(hall::Named(format, static_cast<int32_t>(i) + 1)));
    }
}

}  // namespace

bool ShopHasNoMesh(int32_t code) {
    // Inside 26284..26304 only the even codes lack a mesh: 26286 returns true and 26287 returns
    // false.
    return InTable(code, SHOP_NO_MESH) || (code >= 26284 && code <= 26304 && code % 2 == 0);
}

bool ShopIsUngiftable(int32_t code) {
    return InTable(code, SHOP_UNGIFTABLE);
}

// Picks the bare skeleton a cleared cell falls back to. Any category other than 4000 and 5000 gets
// set 1, and the gender passes through except for category 5000.
ShopSkeleton ShopCellSkeleton(uint32_t category, bool male) {
    if (category == 4000) {
        return {2, male};
    }
    if (category == 5000) {
        return {3, true};  // one pair of feet serves both genders
    }
    return {1, male};
}

// Decides what a hover does to a cell from the item's code and category. The default is no turn
// and no effect (-1). The pet voice is settled first because category 41000 leaves at the first
// return, so pets speak without turning.
ShopHoverRule ShopHoverRuleOf(int32_t code, int32_t category, ShopCells group) {
    ShopHoverRule rule{false, -1, category == SHOP_PET_CATEGORY};
    // For example, category 21000 returns here and stands still, while 42000 goes on to the checks
    // below and can turn.
    if (category >= SHOP_PROPS && category != 42000 && category != 43000) {
        return rule;
    }
    if (InList(category, SHOP_STILL_PARTS) || InList(code, SHOP_STILL_CODES) ||
        (group == ShopCells::Grid && InList(category, SHOP_GRID_STILL_PARTS))) {
        return rule;
    }
    rule.turn = true;
    if (InRanges(code, {SHOP_SOUNDING_MOVES})) {
        // Code 2105 gives 85 + (2105 - 2102) = 88. Codes outside the range keep -1, which
        // HoverCell reads as silence.
        rule.effect = SHOP_MOVE_EFFECT + (code - SHOP_SOUNDING_MOVES.first);
    }
    return rule;
}

// --- binding ---------------------------------------------------------------------------------

void CStateShop::BindGridCells() {
    auto& g = m_grid;
    FindCells(g.frame, "normal_%d");
    FindCells(g.view, "avtnormal_%d");
    FindCells(g.buy, "buynormal_%d");
    FindCells(g.gift, "presentnormal_%d");
    FindCells(g.bag, "shoppingbag_%d");
    FindCells(g.fit, "fitnormal_%d");
    FindCells(g.bagCancel, "bagcancel_%d");
    FindCells(g.name, "namenormal_%d");
    FindCells(g.price, "pricenormal_%d");
    FindCells(g.oldPrice, "priceold_%d");
    FindCells(g.level, "lvnormal_%d");
    FindCells(g.isNew, "new_%d");
    FindCells(g.up, "up_%d");
    FindCells(g.hot, "hot_%d");
    FindCells(g.onSale, "onsale_%d");
    FindCells(g.jinhua, "jinhua_%d");

    auto& s = m_suits;
    FindCells(s.frame, "suit_%d");
    FindCells(s.view, "avtsuit_%d");
    FindCells(s.buy, "buysuit_%d");
    FindCells(s.gift, "presentsuit_%d");
    FindCells(s.bag, "shoppingsuitbag_%d");
    FindCells(s.fit, "fitsuit_%d");
    FindCells(s.name, "namesuit_%d");
    FindCells(s.price, "pricesuit_%d");
    FindCells(s.level, "lvsuit_%d");
    FindCells(s.isNew, "suit_new_%d");

    // One generic lambda serves three groups of different sizes; the member pointer tells it which
    // handler a group's fit buttons should call.
    const auto hover = [this](auto& group,
                              void (CStateShop::*handler)(Ctl2D::CCtlEventSink*, int32_t)) {
        for (size_t i = 0; i < group.fit.size(); ++i) {
            if (group.view[i] != nullptr) {
                // The resting position is taken once, here, and StepZoom measures each shift from
                // it. Binding must therefore happen while the views are unzoomed, or the cells
                // would settle in the wrong place afterwards.
                group.startX[i] = group.view[i]->m_x;
                group.startY[i] = group.view[i]->m_y;
            }
            if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(group.fit[i])) {
                button->m_onHover.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                    [this, handler](Ctl2D::CCtlEventSink* sender, int32_t leaving) {
                        (this->*handler)(sender, leaving);
                    }));
            }
        }
    };
    hover(m_grid, &CStateShop::OnFitHover);
    hover(m_suits, &CStateShop::OnSuitFitHover);
    // The strip's cells have to be in place before the next line walks its views and fit buttons.
    BindStripRows();
    hover(m_strip, &CStateShop::OnRecommendFitHover);
    m_cells = CShopCellSet::Of(m_grid, ShopCells::Grid);
}

// Selects the group that CellItem, RefreshGrid and ShowOptionPrice work on. Code that switches to
// the strip must switch back, because RefreshGrid does nothing while the strip is selected.
void CStateShop::SelectCellSet(ShopCells which) {
    m_cells = which == ShopCells::Grid ? CShopCellSet::Of(m_grid, ShopCells::Grid)
                                       : CShopCellSet::Of(m_strip, ShopCells::Strip);
}

// --- the list ---------------------------------------------------------------------------------

const ItemList* CStateShop::ChooseList() const {
    if (m_catalogue == nullptr) {
        return nullptr;
    }
    if (m_searchMode != 0) {
        return &m_catalogue->GetSearchResults();
    }
    return m_shownList;
}

// Turns a clicked or hovered control into its item. The cell index comes from the control's place
// in its group, and the scroll position is added for the grid alone, since the strip does not
// scroll. A control outside the group, or an empty list, gives null.
const CItemInfo* CStateShop::CellItem(Ctl2D::CCtlEventSink* sender,
                                      CShopCellSet::Sinks   kind) const {
    const int32_t cell = CShopCellSet::IndexOf(kind, sender);
    if (cell < 0) {
        return nullptr;
    }
    const ItemList* list  = &m_recommended;
    size_t          index = static_cast<size_t>(cell);
    if (m_cells.isGrid != 0) {
        list = ChooseList();
        // In this mode the catalogue's current list replaces the chosen one, but only when it
        // exists; otherwise the choice from ChooseList stands.
        if (m_listMode == LIST_MODE_JJ && m_catalogue != nullptr &&
            m_catalogue->GetCurrentList() != nullptr) {
            list = m_catalogue->GetCurrentList();
        }
        const int32_t first = m_scroll != nullptr ? std::max(m_scroll->GetPosition(), 0) : 0;
        index += static_cast<size_t>(first);
    }
    if (list == nullptr || list->empty()) {
        return nullptr;
    }
    // An index past the end yields the last item instead of null. With the scroll at 16, cell 3
    // and 18 items, index 19 becomes 17. The size is known to be nonzero here, so size - 1 cannot
    // wrap.
    return (*list)[std::min(index, list->size() - 1)];
}

// --- clearing ---------------------------------------------------------------------------------

template <size_t N>
void CStateShop::ClearCells(ShopCellGroup<N>& cells, std::array<int32_t, N>& shown, int32_t set) {
    const bool         male = m_shownGender != 0;
    const ShopSkeleton skeleton =
        set > 0 ? ShopSkeleton{set, male} : ShopCellSkeleton(m_category, male);
    for (size_t i = 0; i < N; ++i) {
        hall::Show(cells.frame[i], false);
        if (Ctl2D::CCtlAvtShow* const view = cells.view[i]) {
            view->SetItemImage("");
            view->SetViewMode(0);
            if (CHierarchyResource* const bones =
                    Ctl2D::CCtlAvtShow::GetShopSkeleton(skeleton.set, skeleton.male)) {
                // Loading the bare skeleton takes the previous item off the view, so the next item
                // to use this cell does not start from the old model.
                view->LoadModelOn(bones, skeleton.male ? 1 : 0);
            }
            view->Show(false);
        }
        // Zero marks the cell as holding no item. FillCell and FillSetPage compare this value with
        // the item's code and rebuild the view only when they differ, so without the reset a cell
        // could reappear with an empty model.
        shown[i] = 0;
        hall::Show(cells.buy[i], false);
        hall::Show(cells.gift[i], false);
        hall::Enable(cells.fit[i], false);
        for (auto* const badge :
             {cells.isNew[i], cells.up[i], cells.hot[i], cells.onSale[i], cells.jinhua[i]}) {
            hall::Show(badge, false);
        }
        for (Ctl2D::CCtlLabel* const label :
             {cells.name[i], cells.price[i], cells.oldPrice[i], cells.level[i]}) {
            SetLabel(label, "");
        }
    }
}

// Blanks both cell groups, then opens the window that fits the category. The normal grid is opened
// first as the default, and the branches below replace it where needed.
void CStateShop::ClearGrid() {
    ClearCells(m_grid, m_gridShown, 0);
    ClearCells(m_suits, m_suitShown, 1);
    for (int32_t i = 0; i < 4; ++i) {
        // These names count from 0, unlike the cell names bound in BindGridCells, which count from
        // 1.
        hall::Enable(hall::Named("Elaborate%d", i), false);
    }
    hall::Show("buyElaborate", false);
    hall::Show("presentElaborate", false);
    hall::Show("normalwin", true);
    hall::Show("suitwin", false);
    hall::Show("Elaboratewin", false);
    // This mode keeps the normal grid whatever category was last chosen, so the outfit and home
    // windows stay closed.
    if (m_listMode == LIST_MODE_P) {
        return;
    }
    if (m_category == SHOP_SUITS || m_category == SHOP_RECENT_SUITS) {
        hall::Show("normalwin", false);
        hall::Show("suitwin", true);
    } else if (m_category == HOME_CATEGORY) {
        hall::Show("normalwin", false);
        hall::Show("suitwin", false);
        hall::Show(m_scroll, false);
        hall::Show("Elaboratewin", true);
    }
}

void CStateShop::ResetStrip() {
    for (Ctl2D::CCtlEventSink* const row :
         {hall::Find("recommended_1"), hall::Find("recommended_2"), hall::Find("recommended_3")}) {
        hall::Show(row, false);
    }
    ClearCells(m_strip, m_stripShown, 0);
}

// --- fill passes ------------------------------------------------------------------------------

bool CStateShop::IsPreloaded(int32_t code) const {
    return std::find(m_preloadedCodes.begin(), m_preloadedCodes.end(),
                     static_cast<uint32_t>(code)) != m_preloadedCodes.end();
}

// Loads one item's mesh and records its code, which is what lets FillCell and FillSetPage show the
// finished cell. A code already recorded costs only the search, so repeated passes do not load it
// twice.
void CStateShop::PreloadItem(int32_t code) {
    if (IsPreloaded(code)) {
        return;
    }
    // The code is recorded before the load and whatever its outcome. An item with no mesh name, or
    // whose loader returns null, thus still counts as ready, and its cell gets its name, price and
    // buttons.
    m_preloadedCodes.push_back(static_cast<uint32_t>(code));
    // The code's range picks the pack the mesh is read from: 101242 comes from daoju.bin, 1000120
    // from petavatar.bin and 2102 from Avatar.bin. Codes of 1090000 and above fall back to
    // Avatar.bin too.
    if (code >= 100000 && code <= 999999) {
        SetCurrentPack("Datas\\daoju.bin");
    } else if (code >= 1000000 && code <= 1089999) {
        SetCurrentPack("Datas\\petavatar.bin");
    } else {
        SetCurrentPack("Datas\\Avatar.bin");
    }
    if (!ShopHasNoMesh(code)) {
        const CDressInfo& dress = FindDressInfo(code);  // never adds a missing code
        if (!dress.meshName.empty() && m_meshLoader) {
            if (CMeshResource* const mesh = m_meshLoader(dress.meshName)) {
                m_preloadedMeshes.push_back(mesh);
            }
        }
    }
    ResetCurrentPack();
}

// Runs one fill pass: preloads a single item, then refreshes the page's cells from the top. Cells
// whose item is not yet preloaded show just their frame, so a page completes over several calls.
// m_cellsLoaded carries the progress between calls and must be zeroed when the list or page
// changes.
void CStateShop::RefreshGrid(int32_t first) {
    if (m_cells.isGrid == 0) {
        return;
    }
    const bool petMarks = m_petSortMarks[0] != 0 || m_petSortMarks[1] != 0;
    // Searches, a sorted pet list and the P mode show plain items, so they skip the set and home
    // handling even when the category is still one of those.
    if (m_searchMode == 0 && !petMarks && m_listMode != LIST_MODE_P) {
        if (m_category == SHOP_SUITS || m_category == SHOP_PACKAGES ||
            m_category == SHOP_RECENT_SUITS) {
            FillSetPage(first);
            return;
        }
        if (m_category == HOME_CATEGORY) {
            return;
        }
    }
    const ItemList* const list = ChooseList();
    if (list == nullptr || list->empty()) {
        return;
    }
    // The start is clamped to the list: a first of 40 with 20 items starts at 19, and a negative
    // one at 0. The empty list was turned away above, which keeps size - 1 from wrapping.
    const size_t start = std::min(static_cast<size_t>(std::max(first, 0)), list->size() - 1);
    const size_t next  = start + static_cast<size_t>(m_cellsLoaded);
    // Ends the passes on a short last page. With 20 items and a start of 16, four passes load
    // items 16 to 19; the fifth finds next equal to 20 and stops.
    if (next >= list->size()) {
        return;
    }
    if ((*list)[next] != nullptr) {
        PreloadItem((*list)[next]->code);
    }
    for (size_t c = 0; c < GRID_CELLS && start + c < list->size(); ++c) {
        if (const CItemInfo* const item = (*list)[start + c]) {
            FillCell(m_cells, static_cast<int32_t>(c), *item);
        }
    }
    ++m_cellsLoaded;
    // On these two tabs the bag buttons are left as they are.
    if (m_mainTab == 3 || m_mainTab == 5) {
        return;
    }
    for (size_t c = 0; c < GRID_CELLS && start + c < list->size(); ++c) {
        const CItemInfo* const item = (*list)[start + c];
        // The bag is searched by pointer, so an item counts as present only if the bag holds the
        // same catalogue record, not merely one with an equal code.
        const bool             inBag =
            std::find(m_shoppingBag.begin(), m_shoppingBag.end(), item) != m_shoppingBag.end();
        // An item can go in the bag only while the figure shown has the player's own gender, and
        // only if it is not there already.
        const bool enable = m_shownGender == m_ownGender && !inBag;
        EnableAt(m_cells.bag, static_cast<int32_t>(c), enable);
    }
}

// Works in two stages. The frame, view and fit button appear at once; the model, texts and badges
// wait until the item is preloaded. The cell must be a valid index for the group, since the view
// is read without a range check.
void CStateShop::FillCell(const CShopCellSet& cells, int32_t cell, const CItemInfo& item) {
    const auto c = static_cast<size_t>(cell);
    ShowAt(cells.frame, cell, true);
    EnableAt(cells.fit, cell, true);
    EnableAt(cells.bagCancel, cell, false);
    if (cells.view[c] != nullptr) {
        cells.view[c]->Show(true);
    }
    EnableAt(cells.gift, cell, !ShopIsUngiftable(item.code));
    if (!IsPreloaded(item.code)) {
        return;  // shown on a later pass, once its meshes are in
    }
    // The grid and the strip remember their items separately. The reference is updated below, so
    // later passes over the same page leave a finished view alone and do not rebuild it.
    int32_t& shown = cells.isGrid != 0 ? m_gridShown[c] : m_stripShown[c];
    if (cells.view[c] != nullptr && shown != item.code) {
        SetCurrentPack("Datas\\Avatar.bin");
        try {
            cells.view[c]->ShowItem(item.code, shop::IsChecked("male") ? 1 : 0);
        } catch (const CMrvException& e) {
            // The exception ends here so that the pack is still reset and the other cells are
            // still filled. The code is stored as shown even after a failure, which keeps the next
            // pass from trying and logging the same item again.
            MRV_LOG_ERROR("the shop's cell cannot show item %d: %s", item.code, e.what());
        }
        ResetCurrentPack();
        shown = item.code;
    }
    ShowAt(cells.buy, cell, true);
    // Visibility and enabling are independent: this hides the gift button in one list mode, while
    // the earlier call greys it out for ungiftable codes.
    ShowAt(cells.gift, cell, m_listMode != LIST_MODE_G);
    EnableAt(cells.fit, cell, true);
    if (Ctl2D::CCtlEventSink* const fit = cells.fit[c]) {
        const std::string* const text =
            m_catalogue != nullptr ? m_catalogue->FindDescription(item.code) : nullptr;
        fit->SetTipText(text != nullptr ? *text : std::string());
        if (text == nullptr || text->empty()) {
            fit->ShowTip(false);
        }
    }
    // The length is bounded by the field's size, so a name that fills the whole array without a
    // terminator is not read past its end.
    SetLabel(cells.name[c], std::string(item.name, strnlen(item.name, sizeof item.name)));
    ShowAt(cells.onSale, cell, item.IsOnSale());
    ShowAt(cells.hot, cell, item.isHot != 0);
    ShowAt(cells.isNew, cell, item.isNewest != 0);
    ShowAt(cells.up, cell, item.isUpgrade != 0);
    ShowAt(cells.jinhua, cell, InRanges(item.code, {SHOP_EVOLVING_PETS}));
    ShowPriceLines(cells, cell, item);
    SetLabel(cells.level[c], LevelText(item));
}

// Writes the price for the first option, then lets ShowOptionPrice replace it if a currency button
// is checked. Points and gold leaf leave early with index -1, as they have neither sale lines nor
// monthly options here.
void CStateShop::ShowPriceLines(const CShopCellSet& cells, int32_t cell, const CItemInfo& item) {
    const auto c = static_cast<size_t>(cell);
    if (item.currency == CURRENCY_POINTS || item.currency == CURRENCY_GOLD_LEAF) {
        SetLabel(cells.price[c], item.FormatPriceText(-1, 10.0f));
        return;
    }
    const std::string price = item.FormatPriceText(0, 10.0f);
    if (item.IsOnSale()) {
        SetLabel(cells.oldPrice[c], JoinPriceLine("原价：", item.FormatNormalPriceText(0)));
        SetLabel(cells.price[c], JoinPriceLine("现价：", price));
    } else {
        SetLabel(cells.price[c], price);
    }
    if (shop::IsChecked("G")) {
        ShowOptionPrice(item, CURRENCY_G, cell);
    } else if (shop::IsChecked("M")) {
        ShowOptionPrice(item, CURRENCY_M, cell);
    }
}

// Replaces a cell's price with that of the 30-day option, if the item has one. On any early return
// the first option's price written by ShowPriceLines stays in place.
void CStateShop::ShowOptionPrice(const CItemInfo& item, uint8_t currency, int32_t cell) {
    if (cell < 0 || static_cast<size_t>(cell) >= m_cells.price.size()) {
        return;
    }
    // The index is one of the list the price text reads: the item's own currency's.
    if ((currency == CURRENCY_M) != (item.currency == CURRENCY_M)) {
        return;
    }
    const std::vector<CItemPriceOption>& options =
        currency == CURRENCY_M ? item.optionsM : item.optionsG;
    const auto month = std::find_if(options.begin(), options.end(),
                                    [](const CItemPriceOption& o) { return o.days == 30; });
    if (month == options.end()) {
        return;
    }
    // The position in the list is what the price text wants, not the number of days. With options
    // of 7, 30 and 90 days the index is 1.
    const auto        index = static_cast<int32_t>(month - options.begin());
    const std::string price = item.FormatPriceText(index, 10.0f);
    const auto        c     = static_cast<size_t>(cell);
    if (item.IsOnSale()) {
        SetLabel(m_cells.oldPrice[c], JoinPriceLine("原价：", item.FormatNormalPriceText(index)));
        SetLabel(m_cells.price[c], JoinPriceLine("现价：", price));
    } else {
        SetLabel(m_cells.price[c], price);
    }
}

// The fill pass for sets, with the same progress counter as RefreshGrid. Outfit suits use the two
// large cells and a dressed figure; packages go through FillCell in the normal eight-cell grid.
void CStateShop::FillSetPage(int32_t first) {
    m_listKey = KeyOf(m_category);
    const ItemList* const list =
        m_catalogue != nullptr ? m_catalogue->FindSetList(m_listKey) : nullptr;
    if (list == nullptr || list->empty()) {
        return;
    }
    const bool   suits = m_category != SHOP_PACKAGES;
    const size_t page  = suits ? SET_CELLS : GRID_CELLS;
    // The same clamp as for plain items: start always names an existing set, because an empty list
    // has already returned.
    const size_t start = std::min(static_cast<size_t>(std::max(first, 0)), list->size() - 1);
    const size_t next  = start + static_cast<size_t>(m_cellsLoaded);
    if (next >= list->size()) {
        return;
    }
    // Set lists hold only the catalogue's set records.
    const auto* const set = static_cast<const CSetInfo*>((*list)[next]);
    // One pass loads a whole set: its own code first, then its parts. The cell is judged ready by
    // the set's code alone, which is enough because the parts are handled in this same pass.
    PreloadItem(set->code);
    for (const CItemInfo& part : set->slots) {
        // Slots holding 0, -1 or the largest 32-bit value are passed over as carrying no item, and
        // the listed meshless codes are skipped as well.
        if (part.code != 0 && part.code != 2147483647 && part.code != -1 &&
            !InTable(part.code, SHOP_SET_NO_MESH)) {
            PreloadItem(part.code);
        }
    }
    for (size_t c = 0; c < page && start + c < list->size(); ++c) {
        const auto* const entry = static_cast<const CSetInfo*>((*list)[start + c]);
        const auto        cell  = static_cast<int32_t>(c);
        const std::string price =
            std::to_string(entry->price) + (entry->currency != 0 ? " M" : " G");
        if (!suits) {
            FillCell(m_cells, cell, *entry);
            if (IsPreloaded(entry->code)) {
                // FillCell has just written a price line of its own, so this must come after it.
                // The ready check matches FillCell's, which leaves the label untouched until the
                // set is preloaded.
                SetLabel(m_grid.price[c], price);
            }
            continue;
        }
        hall::Show(m_suits.frame[c], true);
        hall::Show(m_suits.view[c], true);
        if (!IsPreloaded(entry->code)) {
            continue;
        }
        // Building an avatar is worth doing once per set and cell, so the remembered code guards
        // it. ClearCells zeroes that code when the page is cleared.
        if (m_suits.view[c] != nullptr && m_suitShown[c] != entry->code) {
            CPlayerInfo body;
            body.Reset();
            body.gender     = m_shownGender;
            const auto male = static_cast<size_t>(m_shownGender != 0 ? 1 : 0);
            // Defaults go in first and the set's parts overwrite them below, so a slot the set
            // does not cover still has something to show.
            body.FillDefaultParts();
            body.worn[0] = SHOP_SUIT_BODY[male][0];
            body.worn[4] = SHOP_SUIT_BODY[male][1];
            for (const CItemInfo& part : entry->slots) {
                int32_t kind = FindDressInfo(part.code).partKind;
                // A part with no usable kind is left out, and the figure keeps its default there.
                if (kind < 0) {
                    continue;
                }
                // Kinds above 100 fold onto the lower numbers, then 50 and 51 map to slots 2 and
                // 1. For example 107 becomes 7, and 150 becomes 50 and then 2. The order matters,
                // because 150 and 151 reach the second step only after the first. The bound below
                // rejects whatever still exceeds the worn array.
                kind = kind > 100 ? kind - 100 : kind;
                kind = kind == 50 ? 2 : kind == 51 ? 1 : kind;
                if (static_cast<size_t>(kind) < CStateShop::WORN_ENTRIES) {
                    body.worn[kind] = part.code;
                }
                if (part.code == 3090) {
                    // This part empties slot 0, removing the default body part placed there above.
                    // A later slot of the set that maps to 0 would fill it again.
                    body.worn[0] = static_cast<int32_t>(EMPTY_CODE);
                }
            }
            try {
                SetCurrentPack("Datas\\Avatar.bin");
                CAvatarModel* const model = CreatePlayerAvatar(body, false, true, male != 0);
                ResetCurrentPack();
                if (model != nullptr) {
                    m_suits.view[c]->SetModel(model, male != 0 ? 1 : 0);
                }
            } catch (const CMrvException& e) {
                // The throw may have skipped the reset in the try block, so the pack is put back
                // here before the pass continues with the next cell.
                ResetCurrentPack();
                MRV_LOG_ERROR("the shop's outfit cell: %s", e.what());
            }
            m_suitShown[c] = entry->code;
        }
        hall::Show(m_suits.buy[c], true);
        hall::Show(m_suits.gift[c], m_listMode != LIST_MODE_G);
        hall::Show(m_suits.isNew[c], entry->isNewest != 0);
        hall::Enable(m_suits.fit[c], true);
        SetLabel(m_suits.name[c],
                 std::string(entry->name, strnlen(entry->name, sizeof entry->name)));
        std::string shown = entry->FormatPriceText(0, 10.0f);
        for (const auto& [button, currency] :
             {std::pair{"G", CURRENCY_G}, std::pair{"M", CURRENCY_M}}) {
            if (!shop::IsChecked(button) ||
                (currency == CURRENCY_M) != (entry->currency == CURRENCY_M)) {
                continue;
            }
            const auto& options = currency == CURRENCY_M ? entry->optionsM : entry->optionsG;
            const auto  month   = std::find_if(options.begin(), options.end(),
                                               [](const CItemPriceOption& o) { return o.days == 30; });
            if (month != options.end()) {
                shown =
                    entry->FormatPriceText(static_cast<int32_t>(month - options.begin()), 10.0f);
            }
        }
        SetLabel(m_suits.price[c], shown);
        SetLabel(m_suits.level[c], LevelText(*entry));
    }
    ++m_cellsLoaded;
}

// --- paging and the catalogue's notices --------------------------------------------------------

void CStateShop::ResetScrollRange() {
    m_listKey     = KeyOf(m_category);
    // Zeroed before any of the returns, so the fill passes start over even when no list is
    // available yet.
    m_cellsLoaded = 0;
    if (m_category == HOME_CATEGORY && m_listMode != LIST_MODE_P) {
        return;
    }
    if (m_catalogue == nullptr) {
        return;
    }
    const bool suits =
        (m_category == SHOP_SUITS || m_category == SHOP_RECENT_SUITS) && m_listMode != LIST_MODE_P;
    const bool            packages = m_category == SHOP_PACKAGES && m_listMode != LIST_MODE_P;
    const ItemList* const list     = suits || packages ? m_catalogue->FindSetList(m_listKey)
                                                       : m_catalogue->FindItemList(m_listKey);
    if (list == nullptr) {
        return;
    }
    // The page size has to agree with the one FillSetPage uses, two for suits and eight otherwise,
    // or scrolling would skip or repeat entries.
    SetScrollRange(m_scroll, list->size(), suits ? SET_CELLS : GRID_CELLS);
}

// Ends the wait for a list: cells may be drawn again and the message box closes. The home category
// has no list to look for, so it ends the wait at once. A list that exists but is empty counts as
// found.
void CStateShop::OnCatalogueReady() {
    const bool home = m_category == HOME_CATEGORY && m_listMode != LIST_MODE_P;
    if (!home) {
        // Must come before the lookups below, since it sets the list key they use.
        ResetScrollRange();
        const bool sets = (m_category == SHOP_SUITS || m_category == SHOP_RECENT_SUITS ||
                           m_category == SHOP_PACKAGES) &&
                          m_listMode != LIST_MODE_P;
        const ItemList* const list = m_catalogue == nullptr ? nullptr
                                     : sets                 ? m_catalogue->FindSetList(m_listKey)
                                                            : m_catalogue->FindItemList(m_listKey);
        if (list == nullptr) {
            return;  // the wait goes on until a notice finds the list
        }
    }
    m_suppressCells = 0;
    if (UI() != nullptr) {
        UI()->CloseMessageBox();
    }
}

// --- the currency buttons and the search -------------------------------------------------------

void CStateShop::OnListModeButton(Ctl2D::CCtlEventSink* sender) {
    if (m_category == HOME_CATEGORY) {
        // The home page has no currency lists, so the press is undone by clearing the checks and
        // the mode stays as it was.
        for (const char* mode : shop::LIST_MODE_BUTTONS) {
            shop::Check(mode, false);
        }
        return;
    }
    int32_t mode = m_listMode;
    for (const char* name : shop::LIST_MODE_BUTTONS) {
        shop::Check(name, shop::Is(sender, name));
        if (shop::Is(sender, name)) {
            mode = shop::ListModeOfButton(name);
        }
    }
    // Saved before the branches overwrite m_listMode; the repeat checks and the final refresh both
    // compare against it.
    const int32_t previous   = m_listMode;
    const auto    hidePanels = [] {
        for (const char* panel : shop::PANELS) {
            hall::Show(panel, false);
        }
        hall::Show("suitwin", false);
        for (int32_t i = 0; i < SUB_TYPES; ++i) {
            hall::Show(hall::Named("SubItemType%d", i), false);
            hall::Show(hall::Named("SubSetItemType%d", i), false);
        }
        for (int32_t cell = 1; cell <= SET_CELLS; ++cell) {
            hall::Show(hall::Named("suit_%d", cell), false);
        }
        hall::Show("normalwin", true);
        for (int32_t cell = 1; cell <= GRID_CELLS; ++cell) {
            hall::Show(hall::Named("normal_%d", cell), true);
        }
    };
    // The first seven tabs stay visible but disabled, and the rest are hidden.
    if (mode == LIST_MODE_P) {
        shop::Check("Shop_7", false);
        shop::Check("Shop_8", false);
        m_listMode = LIST_MODE_P;
        for (int32_t tab = 0; tab < MAIN_TABS; ++tab) {
            hall::Show(hall::Named("Shop_%d", tab), tab < 7);
            hall::Enable(hall::Named("Shop_%d", tab), false);
        }
        hidePanels();
    } else if (mode == LIST_MODE_JJ) {
        m_listMode = LIST_MODE_JJ;
        // A repeated press must stop here. Tab 7 is the checked one by now, so the search below
        // would find none of the first seven and lose the tab to return to.
        if (previous == LIST_MODE_JJ) {
            return;
        }
        m_savedMainTab = NO_MAIN_TAB;
        // The open tab has to be noted before the next loop moves the check to tab 7. If none is
        // checked, NO_MAIN_TAB remains and nothing is restored later.
        for (int32_t tab = 0; tab < 7; ++tab) {
            if (shop::IsChecked(hall::Named("Shop_%d", tab))) {
                m_savedMainTab = static_cast<uint8_t>(tab);
                break;
            }
        }
        for (int32_t tab = 0; tab < MAIN_TABS; ++tab) {
            shop::Check(hall::Named("Shop_%d", tab), tab == 7);
            hall::Show(hall::Named("Shop_%d", tab), true);
            hall::Enable(hall::Named("Shop_%d", tab), tab >= 7);
        }
        m_mainTab = 7;
        hidePanels();
    } else {
        shop::Check("Shop_7", false);
        shop::Check("Shop_8", false);
        // Brings back the tab that was open before the JJ mode took over, ahead of the panel
        // lookup below, which depends on m_mainTab.
        if (m_savedMainTab != NO_MAIN_TAB) {
            shop::Check(hall::Named("Shop_%d", m_savedMainTab), true);
            m_mainTab = m_savedMainTab;
        }
        m_listMode = mode;
        hall::Show("Shop_7", false);
        hall::Show("Shop_8", false);
        if (m_listMode == previous) {
            return;
        }
        for (int32_t tab = 0; tab < MAIN_TABS; ++tab) {
            if (tab < 7) {
                hall::Show(hall::Named("Shop_%d", tab), true);
            }
            hall::Enable(hall::Named("Shop_%d", tab), true);
        }
        for (const char* panel : shop::PANELS) {
            hall::Show(panel, false);
        }
        const shop::MainTab& tab = shop::MAIN_TABS[static_cast<size_t>(m_mainTab)];
        hall::Show(tab.panel != nullptr ? tab.panel : "Clothing", true);
        if (m_mainTab == 6) {
            hall::Show("normalwin", false);
            hall::Show("suitwin", false);
        }
        m_petSort.fill(0);
        m_petSortMarks.fill(0);  // the pet list was taken for the other currency
        RefreshSubTypeLabels();
        // Comes last so that the outfit window wins over the panel and window choices made above.
        if (shop::IsChecked("suit")) {
            hall::Show("normalwin", false);
            hall::Show("suitwin", true);
        }
    }
    if (m_listMode != previous) {
        RefreshList();
    }
}

// Searches by name within the shown gender and list mode. Empty input and a search without results
// each get a message and return before search mode is switched on.
void CStateShop::OnSearch() {
    auto* const       edit = dynamic_cast<Ctl2D::CCtlEdit*>(hall::Find("SearchEdit"));
    const std::string text =
        edit != nullptr && edit->GetTextEngine() != nullptr ? edit->GetTextEngine()->GetText() : "";
    if (text.empty()) {
        hall::Box(0, "请输入关键字");
        return;
    }
    const bool found =
        m_catalogue != nullptr &&
        m_catalogue->SearchByName(text, m_shownGender, static_cast<uint8_t>(m_listMode));
    if (!found) {
        hall::Box(0, "未找到您要查找的物品");
        if (m_scroll != nullptr) {
            m_scroll->SetPosition(m_scroll->GetMinimum());
        }
        ClearGrid();
        return;
    }
    // Search mode must be on before RefreshGrid runs: it makes ChooseList return the results and
    // keeps a set or home category from taking over the fill.
    m_searchMode = 1;
    SetScrollRange(m_scroll, m_catalogue->GetSearchResults().size(), GRID_CELLS);
    if (m_scroll != nullptr) {
        // One line step moves a whole page of eight results.
        m_scroll->SetLineStep(GRID_CELLS);
        m_scroll->SetPosition(0);
    }
    ClearGrid();
    // Starts the passes from the first result. The call below loads just one item, and the
    // remaining cells fill on later passes.
    m_cellsLoaded = 0;
    RefreshGrid(0);
}

// --- hover zoom and turn -----------------------------------------------------------------------

void CStateShop::StopTurning(const CShopCellSet& cells) {
    for (Ctl2D::CCtlAvtShow* const view : cells.view) {
        if (view != nullptr) {
            view->StopAutoTurn();
        }
    }
    if (m_turningView != nullptr) {
        m_turningView->yaw = 0;
    }
}

// Shared by the three hover handlers. It stops the old turn, sets up the zoom that StepZoom
// carries out over time, and on entry may start a turn, a pet voice or an effect. The zoom fields
// are spans, so writes here reach the real group through a const set.
void CStateShop::HoverCell(const CShopCellSet& cells, ShopCells group, Ctl2D::CCtlEventSink* sender,
                           bool leaving) {
    // Outfit cells arrive with the Grid group as well, so they are recognised by the address of
    // their view array.
    const bool suits = cells.count == SET_CELLS && cells.view.data() == m_suits.view.data();
    StopTurning(cells);
    const int32_t cell = CShopCellSet::IndexOf(cells.fit, sender);
    if (cell < 0) {
        return;
    }
    const auto c        = static_cast<size_t>(cell);
    const bool packages = group == ShopCells::Grid && m_category == SHOP_PACKAGES;
    if (leaving) {
        cells.zoomStep[c]  = -ZOOM_STEP;
        cells.zoomCount[c] = ZOOM_STEPS;
        if (suits) {
            m_turningView = nullptr;
            return;
        }
        // Packages take no part in the item lookup outside the P mode, so the turning view is left
        // alone for them.
        if (packages && m_listMode != LIST_MODE_P) {
            return;
        }
        const CItemInfo* const item = CellItem(sender, cells.fit);
        if (item != nullptr &&
            (item->category < SHOP_PROPS || item->category == 42000 || item->category == 43000)) {
            m_turningView = nullptr;
        }
        return;
    }
    // Growth starts only from rest. A cell that has finished growing keeps a positive step, so a
    // second entry without a leave does not enlarge it further.
    if (cells.zoomCount[c] == 0 && cells.zoomStep[c] <= 0) {
        cells.zoomStep[c]  = ZOOM_STEP;
        cells.zoomCount[c] = ZOOM_STEPS;
    }
    if (packages && m_listMode != LIST_MODE_P && m_listMode != LIST_MODE_JJ) {
        return;
    }
    if (suits) {
        m_turningView = cells.view[c];
        if (m_turningView != nullptr) {
            m_turningView->StartAutoTurn(TURN_MS);
        }
        return;
    }
    const CItemInfo* const item = CellItem(sender, cells.fit);
    if (item == nullptr) {
        return;
    }
    const ShopHoverRule rule = ShopHoverRuleOf(item->code, item->category, group);
    // Tested before the turn rule because pets have turn set to false and would otherwise leave
    // the method silent.
    if (rule.petVoice && g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayPetSE(item->code, 1);
    }
    if (!rule.turn) {
        return;
    }
    m_turningView = cells.view[c];
    if (m_turningView != nullptr) {
        m_turningView->StartAutoTurn(TURN_MS);
    }
    if (rule.effect >= 0) {
        hall::PlaySE(rule.effect);
    }
}

void CStateShop::OnFitHover(Ctl2D::CCtlEventSink* sender, int32_t leaving) {
    HoverCell(m_cells, m_cells.isGrid != 0 ? ShopCells::Grid : ShopCells::Strip, sender,
              leaving != 0);
}

void CStateShop::OnRecommendFitHover(Ctl2D::CCtlEventSink* sender, int32_t leaving) {
    // CellItem reads m_cells, so the strip must be selected for the recommended list to be used.
    // The grid is put back straight after, as RefreshGrid depends on it.
    SelectCellSet(ShopCells::Strip);
    HoverCell(m_cells, ShopCells::Strip, sender, leaving != 0);
    SelectCellSet(ShopCells::Grid);
}

void CStateShop::OnSuitFitHover(Ctl2D::CCtlEventSink* sender, int32_t leaving) {
    // No switch of m_cells is needed here: outfit cells leave HoverCell before it reaches
    // CellItem. The temporary set is enough because its spans point into m_suits.
    HoverCell(CShopCellSet::Of(m_suits, ShopCells::Grid), ShopCells::Grid, sender, leaving != 0);
}

void CStateShop::ZoomCells(uint32_t now) {
    if (ClockElapsed(m_lastZoom, now) < ZOOM_MS) {
        return;
    }
    // The time is set to now, not advanced by a fixed step, so a slow frame yields one zoom step
    // and no burst to catch up.
    m_lastZoom                               = now;
    const Ctl2D::CCtlEventSink* const normal = hall::Find("normalwin");
    // The strip's zoom advances along with the normal window; when that is hidden, only the outfit
    // cells are stepped.
    if (normal != nullptr && normal->IsShownFlag()) {
        StepZoom(CShopCellSet::Of(m_grid, ShopCells::Grid));
        StepZoom(CShopCellSet::Of(m_strip, ShopCells::Strip));
    } else {
        StepZoom(CShopCellSet::Of(m_suits, ShopCells::Grid));
    }
}

// Applies one zoom step to each cell that still has steps left. HoverCell sets the step's sign and
// count, and this method counts down to zero, when the cell is at rest again.
void CStateShop::StepZoom(const CShopCellSet& cells) {
    for (size_t i = 0; i < cells.count; ++i) {
        if (cells.zoomCount[i] <= 0) {
            continue;
        }
        Ctl2D::CCtlAvtShow* const view = cells.view[i];
        if (view != nullptr) {
            const float scale =
                std::clamp(view->m_scaleX + cells.zoomStep[i], SHOP_ZOOM_MIN, SHOP_ZOOM_MAX);
            view->m_scaleX = scale;
            view->m_scaleY = scale;
            // The last shrinking step puts the view back on its exact starting point, so rounding
            // cannot build up over repeated hovers.
            if (cells.zoomStep[i] < 0 && cells.zoomCount[i] == 1) {
                view->m_x = cells.startX[i];
                view->m_y = cells.startY[i];
            } else {
                // The shift left and up is a quarter of the added size, which keeps the growth
                // from going entirely right and down. If GetWidth returns 100 at a scale of 1.5, x
                // is startX - 100 * 0.5 * 0.25, or 12.5 to the left.
                view->m_x =
                    cells.startX[i] - static_cast<float>(view->GetWidth()) * (scale - 1) * 0.25f;
                view->m_y =
                    cells.startY[i] - static_cast<float>(view->GetHeight()) * (scale - 1) * 0.25f;
            }
        }
        // Counted down even when the view is null, so the cell does not stay marked as zooming.
        --cells.zoomCount[i];
    }
}
