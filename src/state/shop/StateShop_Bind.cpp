// The shop's screen: the named controls of "Shop\Shop.xml" in the order the state binds them,
// the settings it gives them and the handler of each event. A control the layout lacks is
// logged and skipped. The handlers of the grid, the try-on, the purchases, the flash sale, the
// star items and the recommendation strip come with those parts; until then they log.

#include <functional>
#include <string>
#include <utility>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "dialog/IUIHost.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/shop/StateShop.h"
#include "state/shop/StateShop_local.h"

namespace {

constexpr uint32_t SHOP_SUB_TYPE_COLOUR   = 0xFF93093C;
constexpr uint32_t SHOP_CELL_NAME_COLOUR  = 0xFFF6F3FF;
constexpr uint32_t SHOP_CELL_LEVEL_COLOUR = 0xFFFCCCE6;
// Star cells are numbered from 1, so the names run from StarAvtnormal_1 to StarAvtnormal_8.
constexpr int32_t  SHOP_STAR_CELLS        = 8;
// Featured entries are numbered from 0: Elaborate0 to Elaborate3. The buying code bounds its own
// loops by the size of FEATURED_CODES, so a change to either count needs the other checked too.
constexpr int32_t  SHOP_FEATURED          = 4;

// The control by name; a missing one is logged, as a broken installation.
Ctl2D::CCtlEventSink* Expect(const std::string& name) {
    // Binding code calls this where a miss deserves a warning. It calls hall::Find directly where
    // a miss is expected or has already been logged.
    Ctl2D::CCtlEventSink* const control = hall::Find(name);
    if (control == nullptr) {
        MRV_LOG_WARNING("the shop's layout has no control \"%s\"; skipped", name.c_str());
    }
    return control;
}

void ShowExpected(const std::string& name, bool show) {
    if (Ctl2D::CCtlEventSink* const control = Expect(name)) {
        control->Show(show);
    }
}

void Tip(const std::string& name, const char* utf8) {
    if (Ctl2D::CCtlEventSink* const control = Expect(name)) {
        control->SetTipText(Gbk(utf8));
    }
}

// The cast gives null both for a missing control and for one that is not a label. Only the first
// is logged; a control of another type keeps its colour without a word.
void Colour(const std::string& name, uint32_t colour) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Expect(name))) {
        label->SetTextColour(colour);
    }
}

}  // namespace

// Wraps a member function as a click handler and passes the sender on, so many controls can share
// one handler that tells them apart by name. The lambda holds a bare this, so the state has to
// outlive the controls' events.
void CStateShop::BindClick(const std::string& name,
                           void (CStateShop::*handler)(Ctl2D::CCtlEventSink*)) {
    Bind(name, [this, handler](Ctl2D::CCtlEventSink* sender) { (this->*handler)(sender); });
}

void CStateShop::Bind(const std::string& name, std::function<void(Ctl2D::CCtlEventSink*)> click) {
    if (Ctl2D::CCtlEventSink* const control = Expect(name)) {
        // The event's two numbers are dropped here; click handlers get the sender alone. A missing
        // control leaves the handler unbound and the rest of the binding goes on.
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [click = std::move(click)](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                click(sender);
            }));
    }
}

// m_ownGender and m_listMode must be set before this runs: the gender and list mode buttons take
// their checks from them, and the two figure views are placed by gender.
void CStateShop::BindControls() {
    BindHeader();
    BindCatalogueButtons();
    BindFlashSale();
    BindStar();
    BindCells();
}

void CStateShop::BindHeader() {
    Expect("WinShop");
    Tip("shopexit", "返回");
    Bind("shopexit", [this](Ctl2D::CCtlEventSink*) { LeaveFor(ShopExit::Hall); });
    Bind("undochange", [this](Ctl2D::CCtlEventSink*) { OnUndoChange(); });
    Tip("shopfamily", "消息盒子");
    // The button starts disabled but still gets its handler below, so enabling it later is enough
    // to make it work.
    hall::Enable(Expect("shopfamily"), false);
    Bind("shopfamily", [this](Ctl2D::CCtlEventSink*) { LeaveFor(ShopExit::Family); });
    Tip("shophouse", "娱乐场所");
    Bind("shophouse", [this](Ctl2D::CCtlEventSink*) { OnHouseMenu(); });
    Tip("shoprank", "赛事查询");
    // Hidden, yet given a tip and a handler, so that showing it needs no further binding.
    ShowExpected("shoprank", false);
    Bind("shoprank", [this](Ctl2D::CCtlEventSink*) { OnEventInquiry(); });
    Tip("shopwedding", "信息咨询");
    Bind("shopwedding", [this](Ctl2D::CCtlEventSink*) { OnWeddingMenu(); });
    BindClick("BuyAll", &CStateShop::OnBuyAll);
    // Nothing is set on these. The lookup is made for its warning, and the same holds for the
    // other bare Expect calls in this class.
    for (const char* money : {"Gmine", "Mmine", "Pmine", "Jmine", "Hmine"}) {
        Expect(money);
    }
    // Binding the header also sends a network message, so running it again would send the request
    // again.
    hall::SendEmpty(MSG_SHOP_BALANCE_REQUEST);
    // Both bars lead to OnScroll, which is given neither the sender nor the position and so has to
    // find the position by itself.
    for (const char* name : {"ela_shop_scroll", "shop_scroll"}) {
        if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(Expect(name))) {
            bar->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this](Ctl2D::CCtlEventSink*, int32_t) { OnScroll(); }));
        }
    }
    ShowExpected("shop_scroll", false);
    // Looked up with hall::Find because a miss was logged just above. The member stays null if the
    // control is missing or is no scroll bar; SuitAt allows for that and counts from the top of
    // the list.
    m_scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("shop_scroll"));
}

void CStateShop::BindCatalogueButtons() {
    for (const shop::CategoryButton& button : shop::CATEGORY_BUTTONS) {
        BindClick(button.name, &CStateShop::OnCategoryClick);
    }
    for (const char* hidden : {"ram", "uparm", "waist", "knee", "ring", "Petface"}) {
        ShowExpected(hidden, false);
    }
    // The cosmetology buttons start on their first page, so the way back is disabled until
    // OnCosmetologyPage turns to the second.
    hall::Enable(Expect("CosmetologyLeft"), false);
    BindClick("CosmetologyLeft", &CStateShop::OnCosmetologyPage);
    BindClick("CosmetologyRight", &CStateShop::OnCosmetologyPage);
    // Gender 0 checks "female" and any other value checks "male", so exactly one of the two is
    // asked to be checked.
    shop::Check("male", m_ownGender != 0);
    shop::Check("female", m_ownGender == 0);
    BindClick("male", &CStateShop::OnGenderClick);
    BindClick("female", &CStateShop::OnGenderClick);
    for (const char* mode : shop::LIST_MODE_BUTTONS) {
        // The check follows the mode the state already holds. Only a button whose own mode equals
        // m_listMode starts checked.
        shop::Check(mode, shop::ListModeOfButton(mode) == m_listMode);
        BindClick(mode, &CStateShop::OnListModeButton);
    }
    // Shop_6 goes to the category handler here; BindCells leaves it out when it binds the other
    // tabs, or one click would run both handlers.
    BindClick("Shop_6", &CStateShop::OnCategoryClick);
}

void CStateShop::BindFlashSale() {
    for (const char* hidden : {"SpecialBuyingWin", "SpecialWaitingWin", "SpecialBuyWin"}) {
        ShowExpected(hidden, false);
    }
    Expect("SpecialWaitLabel");
    Expect("SpecialBuyingLabel");
    Bind("Shop_29", [this](Ctl2D::CCtlEventSink*) { OnFlashSaleTab(); });
    Bind("SpecialBuy", [this](Ctl2D::CCtlEventSink*) { OnFlashBuy(); });
    Bind("SpecialSend", [this](Ctl2D::CCtlEventSink*) { OnFlashGift(); });
    for (const char* product : {"SpecialProduct", "NextSpecialProduct"}) {
        // Both products share the handler, which gets the sender to tell the current one from the
        // next.
        Bind(product, [this](Ctl2D::CCtlEventSink* sender) { OnTryOnFlashProduct(sender); });
        // The hover event belongs to CCtlButton, so the control is looked up again and cast. Bind
        // has already logged a miss, hence the plain hall::Find.
        if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(hall::Find(product))) {
            button->m_onHover.Add(NewDelegate(this, &CStateShop::OnFlashProductHover));
        }
    }
    for (const char* label :
         {"avtSpecialProduct", "ProductName",      "Price",           "SpecialPrice",
          "Percent",           "CanBuyCount",      "CashSave",        "ProductLv",
          "ProductSaled",      "ProductLeave",     "ProductCashSave", "PriceNum",
          "startTimeH",        "startTimeM",       "startTimeS",      "avtNextSpecialProduct",
          "NextProductName",   "NextProductLv",    "NextProductTime", "NextProductBuyCount",
          "NextPrice",         "NextSpecialPrice", "NextPercent",     "NextCashSave",
          "NextProductLeave"}) {
        Expect(label);
    }
    for (const char* hidden : {"PriceX", "NextPriceX", "begintime", "leavetime"}) {
        ShowExpected(hidden, false);
    }
    for (const char* window : {"normalwin", "suitwin", "expre"}) {
        Expect(window);
    }
    ShowExpected("AvtPet", false);
    ShowExpected("AvtBaby", false);
    Bind("chakan", [this](Ctl2D::CCtlEventSink*) { OnSearch(); });
    // Enter in the edit box runs the same search as the "chakan" button.
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Expect("SearchEdit"))) {
        edit->m_onEnter.Add(
            NewDelegateFn<Ctl2D::CCtlEventSink*>([this](Ctl2D::CCtlEventSink*) { OnSearch(); }));
    }
    // AvtMan holds the player's own gender, AvtWoman the other.
    const uint8_t other     = m_ownGender != 0 ? 0 : 1;
    // The array is indexed by gender, not by control name. With m_ownGender 1, AvtMan goes to
    // entry 1 and AvtWoman to entry 0; with 0 they change places. The gender is used as the index
    // unchecked, so it must be 0 or 1.
    m_avtShows[m_ownGender] = dynamic_cast<Ctl2D::CCtlAvtShow*>(Expect("AvtMan"));
    m_avtShows[other]       = dynamic_cast<Ctl2D::CCtlAvtShow*>(Expect("AvtWoman"));
    // The screen opens on the player's own figure, and m_currentShow has to name the view that is
    // visible. It is null if the layout lacks AvtMan or the control is of another type.
    hall::Show(m_avtShows[other], false);
    hall::Show(m_avtShows[m_ownGender], true);
    m_currentShow = m_avtShows[m_ownGender];
    for (const char* panel : shop::PANELS) {
        Expect(panel);
    }
    ShowExpected("Bubble", false);
    Expect("labeltext");
}

void CStateShop::BindStar() {
    Bind("Shop_9", [this](Ctl2D::CCtlEventSink*) { OpenStarSection(); });
    for (const char* hidden : {"Star", "win_VevivStar", "WinStar"}) {
        ShowExpected(hidden, false);
    }
    Expect("AvtVevivStar");
    Bind("BtnStarLeft", [this](Ctl2D::CCtlEventSink*) { OnStarLeft(); });
    Bind("BtnStarRight", [this](Ctl2D::CCtlEventSink*) { OnStarRight(); });
    for (const char* tab : {"Star_hair", "Star_upper", "Star_under", "Star_shoe", "Star_hand",
                            "Star_expr", "Star_wing"}) {
        BindClick(tab, &CStateShop::OnStarTab);
    }
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(Expect("star_scroll"))) {
        // Unlike the shop's other bars, this one hands its position to the handler.
        bar->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t position) { OnStarScroll(position); }));
    }
    for (int32_t cell = 1; cell <= SHOP_STAR_CELLS; ++cell) {
        for (const char* name :
             {"StarAvtnormal_%d", "StarNamenormal_%d", "StarPricenormal_%d", "StarLvnormal_%d"}) {
            Expect(hall::Named(name, cell));
        }
        // The marks start hidden, so a cell shows none until its goods call for one.
        for (const char* mark : {"StarNew_%d", "StarJinhua_%d", "StarHot_%d", "StarOnsale_%d"}) {
            ShowExpected(hall::Named(mark, cell), false);
        }
        // The cells share one buy and one try-on handler. The cell number is carried only by the
        // sender's name, as in StarBuynormal_3 for cell 3, so these patterns and the handlers'
        // lookups must stay in step.
        BindClick(hall::Named("StarBuynormal_%d", cell), &CStateShop::OnStarBuy);
        BindClick(hall::Named("StarBagcancel_%d", cell), &CStateShop::OnStarTryOn);
    }
}

void CStateShop::BindCells() {
    // Tabs are numbered from 0, unlike the cells below. The loop clears every tab's check, so the
    // check on Shop_6 has to be set after it.
    for (int32_t tab = 0; tab < MAIN_TABS; ++tab) {
        const std::string name = hall::Named("Shop_%d", tab);
        shop::Check(name, false);
        if (tab != 6) {  // the home page tab is a category button too
            BindClick(name, &CStateShop::OnMainTabClick);
        }
    }
    ShowExpected("Shop_7", false);
    ShowExpected("Shop_8", false);
    shop::Check("Shop_6", true);
    BindClick("gouwuche", &CStateShop::OnOpenBag);
    // The strip's rows start hidden. Their buttons are only checked for presence in this loop; it
    // gives them no handler.
    for (int32_t row = 1; row <= STRIP_ROWS; ++row) {
        ShowExpected(hall::Named("recommended_%d", row), false);
        for (const char* name :
             {"rmd_avt_%d", "rmd_name_%d", "rmd_priceold_%d", "rmd_price_%d", "rmd_lv_%d"}) {
            Expect(hall::Named(name, row));
        }
        for (const char* mark : {"rmd_new_%d", "rmd_hot_%d", "rmd_onsale_%d", "rmd_jinhua_%d"}) {
            ShowExpected(hall::Named(mark, row), false);
        }
        for (const char* button : {"rmd_buy_%d", "rmd_present_%d", "rmd_shoppingbag_%d",
                                   "rmd_fit_%d", "rmd_bagcancel_%d"}) {
            Expect(hall::Named(button, row));
        }
    }
    // Grid cells start hidden with their marks off. The four buttons of each cell are bound to
    // handlers shared by the whole grid, which find the item from the sender.
    for (int32_t cell = 1; cell <= GRID_CELLS; ++cell) {
        ShowExpected(hall::Named("normal_%d", cell), false);
        for (const char* name : {"avtnormal_%d", "pricenormal_%d", "priceold_%d"}) {
            Expect(hall::Named(name, cell));
        }
        Colour(hall::Named("namenormal_%d", cell), SHOP_CELL_NAME_COLOUR);
        Colour(hall::Named("lvnormal_%d", cell), SHOP_CELL_LEVEL_COLOUR);
        for (const char* mark : {"new_%d", "up_%d", "hot_%d", "onsale_%d", "jinhua_%d"}) {
            ShowExpected(hall::Named(mark, cell), false);
        }
        BindClick(hall::Named("buynormal_%d", cell), &CStateShop::OnBuy);
        BindClick(hall::Named("presentnormal_%d", cell), &CStateShop::OnGift);
        BindClick(hall::Named("shoppingbag_%d", cell), &CStateShop::OnAddToBag);
        BindClick(hall::Named("fitnormal_%d", cell), &CStateShop::OnTryOn);
        // Named by the grid's and the suits' cells alike: one control, bound once.
        if (Ctl2D::CCtlEventSink* const cancel = Expect(hall::Named("bagcancel_%d", cell))) {
            // This control reacts to the pointer moving over it, not to a click, so it does not go
            // through BindClick.
            cancel->m_onMouseMove.Add(NewDelegate(this, &CStateShop::OnBagCancelMoveOver));
        }
    }
    // The suits have their own cells and handlers. SuitAt later matches the sender against these
    // same name patterns, so renaming one here means renaming it in the handler as well.
    for (int32_t cell = 1; cell <= SET_CELLS; ++cell) {
        ShowExpected(hall::Named("suit_%d", cell), false);
        for (const char* name :
             {"avtsuit_%d", "suit_new_%d", "namesuit_%d", "pricesuit_%d", "lvsuit_%d"}) {
            Expect(hall::Named(name, cell));
        }
        BindClick(hall::Named("buysuit_%d", cell), &CStateShop::OnBuySet);
        BindClick(hall::Named("presentsuit_%d", cell), &CStateShop::OnGiftSet);
        BindClick(hall::Named("shoppingsuitbag_%d", cell), &CStateShop::OnAddSetToBag);
        BindClick(hall::Named("fitsuit_%d", cell), &CStateShop::OnTryOnSet);
    }
    Bind("m_fill", [this](Ctl2D::CCtlEventSink*) { LeaveFor(ShopExit::Recharge); });
    for (int32_t i = 0; i < SUB_TYPES; ++i) {
        // Each index has two controls, one per pattern. Both start hidden and share one handler.
        for (const char* format : {"SubItemType%d", "SubSetItemType%d"}) {
            const std::string name = hall::Named(format, i);
            Colour(name, SHOP_SUB_TYPE_COLOUR);
            ShowExpected(name, false);
            BindClick(name, &CStateShop::OnSubTypeClick);
        }
    }
    Expect("lblTitle");
    for (int32_t entry = 0; entry < SHOP_FEATURED; ++entry) {
        BindClick(hall::Named("Elaborate%d", entry), &CStateShop::OnTryOnFeatured);
        if (auto* const button =
                dynamic_cast<Ctl2D::CCtlButton*>(hall::Find(hall::Named("Elaborate%d", entry)))) {
            button->m_onHover.Add(NewDelegate(this, &CStateShop::OnFeaturedHover));
        }
        // Each pattern takes the entry and then the picture's number: entry 2, picture 0 gives
        // e2_normal_0. Everything is hidden first; OnFeaturedHover later shows one kind per entry.
        for (const char* format :
             {"e%d_normal_%d", "e%d_bright_%d", "e%d_selected_%d", "e%d_selectedMovein_%d"}) {
            // Each list runs up to the first name the layout lacks.
            for (int32_t k = 0;; ++k) {
                // hall::Find rather than Expect, since running off the end is normal here and
                // would log a warning for every list. The numbers must have no gap: a picture
                // after one would keep the visibility the layout gave it.
                Ctl2D::CCtlEventSink* const picture = hall::Find(hall::Named(format, entry, k));
                if (picture == nullptr) {
                    break;
                }
                picture->Show(false);
            }
        }
    }
    BindClick("buyElaborate", &CStateShop::OnBuyFeatured);
    BindClick("presentElaborate", &CStateShop::OnGiftFeatured);
    BindGridCells();
}

// Serves both arrows. The sender alone decides the page, so a repeated click changes nothing. On
// CosmetologyRight, first is false: the first list is hidden, the second shown, the left arrow
// enabled and the right one disabled.
void CStateShop::OnCosmetologyPage(Ctl2D::CCtlEventSink* sender) {
    const bool first = shop::Is(sender, "CosmetologyLeft");
    for (const char* name : shop::COSMETOLOGY_FIRST) {
        hall::Show(name, first);
    }
    for (const char* name : shop::COSMETOLOGY_SECOND) {
        hall::Show(name, !first);
    }
    hall::Enable("CosmetologyLeft", !first);
    hall::Enable("CosmetologyRight", first);
}
