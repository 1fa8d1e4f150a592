// The shop's catalogue navigation: nine main tabs, a panel of category buttons under each, up
// to eight sub-type tabs, the gender switch and the currency buttons select one list of the
// item catalogue, whose key is the catalogue's base number of (category + shown gender) plus
// 11111 per sub-type plus the list mode. The grid pages through that list with the scroll bar.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Clock.h"
#include "state/shop/StateShop.h"
#include "state/shop/StateShop_local.h"

namespace {

// Page sizes are counted in list entries. SetScrollRange subtracts them from the list's length to
// find the last scroll position, so they must match the number of entries the grid shows at once.
constexpr int32_t  SHOP_PAGE_ITEMS       = 8;
constexpr int32_t  SHOP_PAGE_SETS        = 2;
constexpr uint32_t SHOP_SUB_SELECTED     = 0xFFFFEDF0;
constexpr uint32_t SHOP_SUB_LABEL        = 0xFF340855;
constexpr uint32_t SHOP_SUB_LABEL_ACTIVE = 0xFFFFFFFF;
constexpr float    SHOP_PREVIEW_YAW      = -30.0f;
constexpr float    SHOP_PREVIEW_PITCH    = -10.0f;

// Categories that run their first sub-type again when clicked while selected.
constexpr uint32_t SHOP_RESELECTABLE[] = {1000, 2000, 10000, 21000, 41000, 61000};
// The pet categories with their sort flags, in flag order.
constexpr const char* SHOP_PET_BUTTONS[] = {"Petavt", "Petclo", "Pethead", "Petpro"};

// The part slot a category's tried-on item sits in; -1 for a category outside 1000..9000.
int32_t PartSlotOfCategory(uint32_t category) {
    // Categories 7000 and 8000 share slot 7, so either one looks for the same tried-on code, and
    // 9000 uses slot 0. The result indexes m_triedOn in PlaceScrollPosition, which tests for -1
    // first.
    switch (category) {
        case 1000:
            return 1;
        case 2000:
            return 2;
        case 3000:
            return 3;
        case 4000:
            return 4;
        case 5000:
            return 5;
        case 6000:
            return 6;
        case 7000:
        case 8000:
            return 7;
        case 9000:
            return 0;
        default:
            return -1;
    }
}

// Null when the control is missing or is no label, so callers test the result before using it.
Ctl2D::CCtlLabel* Label(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name));
}

}  // namespace

// An exact name match in the button table gives the category code. Shop_6 stands for the home page
// when the table has no such name, and 0 means the button selects no category.
uint32_t ShopCategoryOfButton(const std::string& name) {
    for (const shop::CategoryButton& button : shop::CATEGORY_BUTTONS) {
        if (name == button.name) {
            return button.code;
        }
    }
    return name == "Shop_6" ? CStateShop::HOME_CATEGORY : 0;
}

// The base is looked up under category plus gender: category 2000 with shown gender 1 asks for
// 2001. If that base were 300, sub-type 2 and list mode 1 would give 300 + 22222 + 1 = 22523.
// Without a catalogue or a base the key is -1, and neither offset nor mode is added to it.
int32_t CStateShop::KeyOf(uint32_t category) const {
    const int32_t base =
        m_catalogue != nullptr
            ? m_catalogue->GetTabKey(static_cast<int32_t>(category) + m_shownGender)
            : -1;
    return base < 0 ? -1 : base + static_cast<int32_t>(m_subTypeOffset) + m_listMode;
}

// Only check marks and visibility change here. m_category and the shown list stay as they are
// until SelectMainTab picks the new tab's first category.
void CStateShop::ClearCatalogueSelection() {
    for (const shop::CategoryButton& button : shop::CATEGORY_BUTTONS) {
        shop::Check(button.name, false);
    }
    shop::Check("Shop_9", false);
    for (const char* panel : shop::PANELS) {
        hall::Show(panel, false);
    }
    hall::Show("Star", false);
    hall::Show("AvtPet", false);
    hall::Show("male", true);
    hall::Show("female", true);
}

// The check mark carries the choice: SelectMainTab finds the tab by scanning for a checked button,
// so the old marks must go and the sender's must be set before that call. A sender that is no
// three-state button leaves no tab checked, and m_mainTab then keeps its value.
void CStateShop::OnMainTabClick(Ctl2D::CCtlEventSink* sender) {
    ClearCatalogueSelection();
    for (int32_t tab = 0; tab < MAIN_TABS; ++tab) {
        shop::Check(hall::Named("Shop_%d", tab), false);
    }
    if (auto* const tab = dynamic_cast<Ctl2D::CCtl3StateButton*>(sender)) {
        tab->SetChecked(true);
    }
    // SelectMainTab decides on AvtPet once more at its end, from the preview pet. AvtBaby is
    // hidden here when the local player carries a pet.
    if (shop::Is(sender, "Shop_5")) {
        hall::Show("AvtPet", true);
        const CPlayerInfo* const local = LocalPlayerRecord();
        if (local != nullptr && local->GetCarriedPet() != nullptr) {
            hall::Show("AvtBaby", false);
        }
    }
    SelectMainTab();
}

// Tabs 3 and 5 disable the bag buttons whatever the gender. On other tabs they are enabled for the
// player's own gender, and otherwise keep their state, because OnGenderClick disables them on a
// switch to the other gender.
void CStateShop::EnableBagButtons() {
    const bool own = m_shownGender == m_ownGender;
    for (int32_t cell = 1; cell <= GRID_CELLS; ++cell) {
        if (m_mainTab == 3 || m_mainTab == 5) {
            hall::Enable(hall::Named("shoppingbag_%d", cell), false);
        } else if (own) {
            hall::Enable(hall::Named("shoppingbag_%d", cell), true);
        }
    }
}

// The scan for the checked tab has to come before OnCategoryClick, whose reset clears the marks of
// Shop_7 and Shop_8. The scan stores only 0 to MAIN_TABS - 1, which keeps the index into MAIN_TABS
// in range.
void CStateShop::SelectMainTab() {
    for (int32_t tab = 0; tab < MAIN_TABS; ++tab) {
        if (shop::IsChecked(hall::Named("Shop_%d", tab))) {
            m_mainTab = tab;
            break;
        }
    }
    EnableBagButtons();
    for (const char* panel : shop::PANELS) {
        hall::Show(panel, false);
    }
    for (const char* panel : {"Star", "win_VevivStar", "WinStar"}) {
        hall::Show(panel, false);
    }
    const shop::MainTab& tab = shop::MAIN_TABS[static_cast<size_t>(m_mainTab)];
    if (tab.panel != nullptr) {
        hall::Show(tab.panel, true);
    } else {
        for (const char* panel : {"Exclusive", "Clothing", "Shoppet"}) {
            hall::Show(panel, false);
        }
    }
    // Entering a tab acts as a click on its first category, which also resets the sub-type and
    // rebuilds the list.
    OnCategoryClick(hall::Find(tab.first));
    for (int32_t cell = 1; cell <= GRID_CELLS; ++cell) {
        hall::Enable(hall::Named("fitnormal_%d", cell), true);
        hall::Enable(hall::Named("bagcancel_%d", cell), false);
    }
    for (const char* name : {"M", "G", "male", "female"}) {
        hall::Enable(name, true);
    }
    // The pet stands beside the catalogue on the pets' tab only.
    hall::Show("AvtPet", m_mainTab == PET_TAB && m_previewPet != nullptr);
}

// The low bit of the gender picks the view to show and its inverse the one to hide. The starting
// angles are set only when the view changes, so showing the same view again keeps the angle it was
// turned to.
void CStateShop::ShowGenderPreview(uint8_t gender) {
    Ctl2D::CCtlAvtShow* const shown = m_avtShows[gender & 1];
    hall::Show(shown, true);
    hall::Show(m_avtShows[(gender & 1) ^ 1], false);
    if (shown != nullptr && shown != m_currentShow) {
        shown->yaw   = SHOP_PREVIEW_YAW;
        shown->pitch = SHOP_PREVIEW_PITCH;
    }
    m_currentShow = shown;
}

// Besides clearing the category marks, this leaves the flash sale: its mark Shop_29 goes, its
// window is hidden and chakan is enabled again. The list-mode buttons are enabled and marked
// afresh from m_listMode, which undoes what the home category did to them. m_category is not
// touched, so callers can still compare it with the previous one.
void CStateShop::ResetCategorySelection() {
    shop::Check("Shop_29", false);
    hall::Show("SpecialBuyWin", false);
    hall::Enable("chakan", true);
    shop::Check("Shop_7", false);
    shop::Check("Shop_8", false);
    for (const shop::CategoryButton& button : shop::CATEGORY_BUTTONS) {
        shop::Check(button.name, false);
    }
    ShowGenderPreview(m_shownGender);
    for (const char* mode : shop::LIST_MODE_BUTTONS) {
        hall::Enable(mode, true);
        shop::Check(mode, shop::ListModeOfButton(mode) == m_listMode);
    }
}

// The old category is kept to tell a change from a second click on the same button. A sender that
// matches no button leaves m_category alone and so counts as unchanged.
void CStateShop::OnCategoryClick(Ctl2D::CCtlEventSink* sender) {
    const uint32_t previous = m_category;
    ResetCategorySelection();

    for (const shop::CategoryButton& button : shop::CATEGORY_BUTTONS) {
        if (!shop::Is(sender, button.name)) {
            continue;
        }
        m_category = button.code;
        shop::Check(button.name, true);
        const std::string name = button.name;
        if (name == "hot" || name == "RecentCloth" || name == "Petavt") {
            hall::Show("normalwin", true);
        }
        // Exactly one sort flag is set, at the button's place in the table: Pethead is entry 2, so
        // flag 2 becomes 1 and the others 0. SortPetList reads these flags later; clicks on other
        // categories leave them.
        const auto pet = std::find(std::begin(SHOP_PET_BUTTONS), std::end(SHOP_PET_BUTTONS), name);
        if (pet != std::end(SHOP_PET_BUTTONS)) {
            for (size_t i = 0; i < m_petSort.size(); ++i) {
                m_petSort[i] = static_cast<size_t>(pet - std::begin(SHOP_PET_BUTTONS)) == i ? 1 : 0;
            }
        }
        break;
    }
    // The home page has no list modes, so the buttons are disabled while m_listMode keeps its
    // value for the next ResetCategorySelection to restore.
    if (shop::Is(sender, "Shop_6")) {
        m_category = HOME_CATEGORY;
        for (const char* mode : shop::LIST_MODE_BUTTONS) {
            shop::Check(mode, false);
            hall::Enable(mode, false);
        }
    }
    // The reset above cleared both marks, so at most one of the two is checked now. RefreshList
    // reads Shop_8's mark again when it selects the JJ list.
    if (shop::Is(sender, "Shop_7") || shop::Is(sender, "Shop_8")) {
        shop::Check(shop::Is(sender, "Shop_7") ? "Shop_7" : "Shop_8", true);
        if (m_listMode == LIST_MODE_JJ && m_catalogue != nullptr) {
            m_catalogue->SelectList(shop::IsChecked("female") ? 1 : 0,
                                    shop::IsChecked("Shop_8") ? 1 : 0);
        }
    }

    m_listKey = KeyOf(m_category);
    if (m_listMode == LIST_MODE_JJ) {
        OnSubTypeClick(hall::Find("SubItemType0"));
    } else {
        RefreshSubTypeLabels();
    }
    // An unchanged category keeps its sub-type and scroll position, except for the reselectable
    // ones, which go back to sub-type 0. In JJ mode the list was already rebuilt above.
    if (m_category == previous) {
        if (std::find(std::begin(SHOP_RESELECTABLE), std::end(SHOP_RESELECTABLE), m_category) !=
            std::end(SHOP_RESELECTABLE)) {
            OnSubTypeClick(hall::Find("SubItemType0"));
        }
        return;
    }
    // RefreshList returns without clearing the grid when a set list is missing, so the old
    // category's cells must be emptied here first.
    ClearGrid();
    OnSubTypeClick(hall::Find("SubItemType0"));
}

// Does what a click on the package button does, for callers without a sender; OnFlashSaleTab uses
// it too. The reset unchecks Shop_29, so the flash-sale mark has to be set after this call.
void CStateShop::OnPackageShortcut() {
    const uint32_t previous = m_category;
    ResetCategorySelection();
    m_category = 14000;
    shop::Check("package", true);
    m_listKey = KeyOf(m_category);
    RefreshSubTypeLabels();
    if (m_category == previous) {
        return;
    }
    ClearGrid();
    OnSubTypeClick(hall::Find("SubItemType0"));
}

// The tabs are hidden first, then as many are shown as the category has names: three names show
// tabs 0 to 2, and names beyond SUB_TYPES are dropped. The names are looked up by category alone,
// without the gender that KeyOf adds.
void CStateShop::RefreshSubTypeLabels() {
    for (int32_t i = 0; i < SUB_TYPES; ++i) {
        hall::Show(hall::Named("SubItemType%d", i), false);
        hall::Show(hall::Named("SubSetItemType%d", i), false);
    }
    const std::vector<std::string>* const names =
        m_catalogue != nullptr ? m_catalogue->GetNameGroupNames(static_cast<int32_t>(m_category))
                               : nullptr;
    if (names == nullptr) {
        return;
    }
    const size_t shown = std::min(names->size(), static_cast<size_t>(SUB_TYPES));
    for (size_t i = 0; i < shown; ++i) {
        const auto n = static_cast<int32_t>(i);
        if (Ctl2D::CCtlLabel* const label = Label(hall::Named("SubItemType%d", n))) {
            label->SetText((*names)[i]);
        }
        hall::Show(hall::Named("SubItemType%d", n), true);
        hall::Show(hall::Named("SubSetItemType%d", n), true);
    }
}

// A sub-type is chosen by its label or by the button beside it. Tab 3 sets the offset to 3 * 11111
// = 33333. If the sender matches neither, the offset and the pet marks stay and the current list
// is simply refreshed.
void CStateShop::OnSubTypeClick(Ctl2D::CCtlEventSink* sender) {
    int32_t clicked = -1;
    for (int32_t i = 0; i < SUB_TYPES; ++i) {
        const std::string label  = hall::Named("SubItemType%d", i);
        const std::string button = hall::Named("SubSetItemType%d", i);
        for (const std::string& name : {label, button}) {
            if (Ctl2D::CCtlLabel* const control = Label(name)) {
                control->SetFontHeight(12);
            }
            shop::Check(name, false);
        }
        if (Ctl2D::CCtlLabel* const control = Label(label)) {
            control->SetFontWeight(400);
        }
        if (shop::Is(sender, label) || shop::Is(sender, button)) {
            clicked         = i;
            m_subTypeOffset = static_cast<uint32_t>(CItemInfoMgr::SUB_LIST_STEP * i);
            for (const std::string& name : {label, button}) {
                shop::Check(name, true);
                if (Ctl2D::CCtlLabel* const control = Label(name)) {
                    control->SetTextColour(SHOP_SUB_SELECTED);
                }
            }
        }
    }
    // The pets' fourth sub-type lists what fits the pet on show; any other sub-type shows its
    // own list again.
    if (m_mainTab == PET_TAB && clicked == 3) {
        // This must run before RefreshList, which chooses the collected pet list by the marks set
        // here.
        SortPetList();
    } else if (clicked >= 0) {
        m_petSortMarks.fill(0);
    }
    m_listKey = KeyOf(m_category);
    RefreshList();
}

// The flags are one place ahead of the marks: flag 1 fills the first collection and sets mark 0,
// flag 2 fills the second and sets mark 1. With neither flag, or no catalogue, the marks stay
// clear and RefreshList uses the ordinary list.
void CStateShop::SortPetList() {
    m_petSortMarks.fill(0);
    if (m_catalogue == nullptr) {
        return;
    }
    // Only G and M coins have pet lists; any other currency collects nothing.
    const uint8_t            currency = static_cast<uint8_t>(m_listMode);
    const CAvatarInfo* const pet      = m_previewPet.get();
    if (m_petSort[1] != 0) {
        m_catalogue->CollectPetItems(m_petSlot, currency, pet);
        m_petSortMarks[0] = 1;
    } else if (m_petSort[2] != 0) {
        m_catalogue->CollectPetItems2(m_petSlot, currency, pet);
        m_petSortMarks[1] = 1;
    }
}

// A position is the index of the first entry on the page. Twenty items with a page of 8 give 0 to
// 12, and position 12 shows entries 12 to 19. A list shorter than a page gives 0 to 0.
void CStateShop::SetScrollRange(Ctl2D::CCtlScrollBar* bar, size_t count, int32_t page) {
    if (bar == nullptr) {
        return;
    }
    const int32_t range = std::max(static_cast<int32_t>(count) - page, 0);
    bar->SetRange(0, range);
    bar->SetPageSize(page);
}

// Scrolls to the item being tried on, or to the top if the list lacks it. The range must be set
// first, since the position is clamped to it: with 20 items and a page of 8, an item at index 15
// gives position 12, and it is still on the page.
void CStateShop::PlaceScrollPosition(const ItemList* list) {
    if (m_scroll == nullptr) {
        return;
    }
    int32_t       position = 0;
    const int32_t slot     = PartSlotOfCategory(m_category);
    if (slot >= 0 && list != nullptr) {
        const uint32_t tried = m_triedOn[m_shownGender][static_cast<size_t>(slot)];
        if (tried != 0) {
            const auto it = std::find_if(list->begin(), list->end(), [tried](const CItemInfo* e) {
                return e != nullptr && static_cast<uint32_t>(e->code) == tried;
            });
            if (it != list->end()) {
                position = static_cast<int32_t>(it - list->begin());
            }
        }
    }
    position = std::clamp(position, m_scroll->GetMinimum(), m_scroll->GetMaximum());
    m_scroll->SetPosition(position);
}

// The bar is looked up anew because the set branch below points m_scroll at the other one.
void CStateShop::RefreshList() {
    m_scroll         = dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("shop_scroll"));
    auto* const sets = dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("ela_shop_scroll"));
    hall::Show(sets, false);
    hall::Show(m_scroll, true);

    // The P list depends on the gender alone, so category and sub-type do not enter its key. JJ
    // keeps m_listKey unused here and asks the catalogue for its current list instead.
    if (m_listMode == LIST_MODE_P) {
        m_listKey = LIST_MODE_P + m_shownGender;
    } else if (m_listMode != LIST_MODE_JJ) {
        m_listKey         = KeyOf(m_category);
        // Dividing undoes the multiplication in OnSubTypeClick: 22222 / 11111 = 2.
        const int32_t sub = static_cast<int32_t>(m_subTypeOffset) / CItemInfoMgr::SUB_LIST_STEP;
        if (sub >= 0 && sub < SUB_TYPES) {
            for (int32_t i = 0; i < SUB_TYPES; ++i) {
                if (Ctl2D::CCtlLabel* const label = Label(hall::Named("SubItemType%d", i))) {
                    label->SetTextColour(SHOP_SUB_LABEL);
                }
            }
            if (Ctl2D::CCtlLabel* const label = Label(hall::Named("SubItemType%d", sub))) {
                label->SetTextColour(SHOP_SUB_LABEL_ACTIVE);
                label->SetFontHeight(12);
            }
            if (Ctl2D::CCtlLabel* const button = Label(hall::Named("SubSetItemType%d", sub))) {
                button->SetFontHeight(12);
            }
        }
    }
    // Reset before the branches, because several of them return early.
    m_cellsLoaded = 0;
    m_searchMode  = 0;
    if (m_scroll != nullptr) {
        m_scroll->SetPageSize(SHOP_PAGE_ITEMS);
    }

    const ItemList* list = nullptr;
    if (m_category == 10000 || m_category == 31000) {
        list = m_catalogue != nullptr ? m_catalogue->FindSetList(m_listKey) : nullptr;
        if (list == nullptr) {
            m_shownList = nullptr;
            return;
        }
        // m_scroll must point at the visible bar, since OnScroll reads the position from it.
        hall::Show(m_scroll, false);
        m_scroll = sets;
        hall::Show(m_scroll, true);
        SetScrollRange(m_scroll, list->size(), SHOP_PAGE_SETS);
    } else if (m_listMode == LIST_MODE_JJ) {
        if (m_catalogue != nullptr) {
            m_catalogue->SelectList(shop::IsChecked("female") ? 1 : 0,
                                    shop::IsChecked("Shop_8") ? 1 : 0);
            list = m_catalogue->GetCurrentList();
        }
        SetScrollRange(m_scroll, list != nullptr ? list->size() : 0, SHOP_PAGE_ITEMS);
    } else if (m_category == HOME_CATEGORY) {
        m_shownList = nullptr;
        ClearGrid();
        SetupFeatured();
        return;
    } else if (m_category == 14000) {
        // Packages come from the set lists too, but page by eight on the usual bar.
        list = m_catalogue != nullptr ? m_catalogue->FindSetList(m_listKey) : nullptr;
        if (list == nullptr) {
            m_shownList = nullptr;
            return;
        }
        SetScrollRange(m_scroll, list->size(), SHOP_PAGE_ITEMS);
    } else if ((m_category == 43000 && m_petSortMarks[0] != 0) ||
               (m_category == 42000 && m_petSortMarks[1] != 0)) {
        // SortPetList sets at most one mark, so testing mark 0 is enough to tell the two
        // collections apart.
        list = m_catalogue == nullptr   ? nullptr
               : m_petSortMarks[0] != 0 ? &m_catalogue->GetPetItems()
                                        : &m_catalogue->GetPetItems2();
        if (list == nullptr || list->empty()) {
            m_shownList = nullptr;
            return;
        }
        SetScrollRange(m_scroll, list->size(), SHOP_PAGE_ITEMS);
    } else {
        list = m_catalogue != nullptr ? m_catalogue->FindItemList(m_listKey) : nullptr;
        SetScrollRange(m_scroll, list != nullptr ? list->size() : 0, SHOP_PAGE_ITEMS);
    }
    // The position is placed only after the branch above has set the range. The cells are just
    // emptied here; a later RefreshGrid pass fills them.
    m_shownList = list;
    PlaceScrollPosition(list);
    ClearGrid();
}

// Any sender but male counts as female. The marks and m_shownGender must be set before
// RefreshList, which reads the female mark for the JJ list and the gender for the other keys.
// While the flash sale is open the list is left alone.
void CStateShop::OnGenderClick(Ctl2D::CCtlEventSink* sender) {
    const uint8_t gender = shop::Is(sender, "male") ? 1 : 0;
    shop::Check("male", gender != 0);
    shop::Check("female", gender == 0);
    const bool changed = gender != m_shownGender;
    m_shownGender      = gender;
    ResetStrip();
    for (int32_t cell = 1; cell <= GRID_CELLS; ++cell) {
        hall::Enable(hall::Named("shoppingbag_%d", cell), m_shownGender == m_ownGender);
    }
    if (changed) {
        ShowGenderPreview(m_shownGender);
    }
    if (!shop::IsChecked("Shop_29")) {
        RefreshList();
    }
}

// The flash-sale panel covers the catalogue, so scrolling is ignored there. Otherwise the grid is
// emptied and filled at once from the new position.
void CStateShop::OnScroll() {
    if (shop::IsChecked("Shop_29")) {
        return;
    }
    m_cellsLoaded = 0;
    ClearGrid();
    RefreshGrid(m_scroll != nullptr ? m_scroll->GetPosition() : 0);
    // That was this frame's pass: the main step's next one waits its full interval.
    m_lastFillPass = ClockNowMs();
}
