// The buy, gift and bag buttons of the grid, the strip, the suits and the home page's featured
// goods: each opens one of the shop's buy and gift dialogs with its catalogue record, or adds to
// one of the two bags. The dialogs share the one dialog layer, so opening one closes the others.

#include <algorithm>
#include <array>
#include <memory>

#include "2DControl/CtlScrollBar.h"
#include "dialog/shop/ShopBuyAllDlg.h"
#include "dialog/shop/ShopDlg.h"
#include "dialog/shop/ShopGiftDlg.h"
#include "dialog/shop/ShopOnsaleDlg.h"
#include "dialog/shop/ShopPackDlg.h"
#include "dialog/shop/ShopPackGiftDlg.h"
#include "dialog/shop/ShopPetGiftDlg.h"
#include "dialog/shop/ShoppingBagDlg.h"
#include "gamedata/CodeText.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/shop/StateShop.h"
#include "state/shop/StateShop_local.h"

namespace {

// The slots OpenShopDlg empties before it opens a dialog. A new shop dialog has to be added here,
// or it will stay open beside the next one.
constexpr ShopDialog SHOP_BUY_FAMILY[] = {
    ShopDialog::Buy,       ShopDialog::Gift,   ShopDialog::PackBuy, ShopDialog::PackGift,
    ShopDialog::OnsaleBuy, ShopDialog::BuyAll, ShopDialog::PetGift, ShopDialog::ShoppingBag,
};
constexpr int32_t SHOP_BUY_PET_CATEGORY     = 41000;
constexpr int32_t SHOP_BUY_PACKAGE_CATEGORY = 14000;

}  // namespace

// The caller has already built the new dialog when the old slots are emptied, so for a moment both
// exist. After the call, no pointer to an earlier dialog of this family may be used.
void CStateShop::OpenShopDlg(ShopDialog slot, std::unique_ptr<CDialogBase> dialog) {
    for (const ShopDialog open : SHOP_BUY_FAMILY) {
        m_dialogs[static_cast<size_t>(open)].reset();
    }
    OpenDialog(slot, std::move(dialog));
}

// Tells whether the page's cells hold packages. The handlers cast the cell's record to CSetInfo on
// the strength of this answer, and static_cast checks nothing, so the conditions must match the
// way the cells are filled. A search or list mode P makes it false even in the package category.
bool CStateShop::IsPackagePage() const {
    return m_category == static_cast<uint32_t>(SHOP_BUY_PACKAGE_CATEGORY) &&
           m_listMode != LIST_MODE_P && m_searchMode == 0;
}

// --- the cells' buttons -----------------------------------------------------------------------

void CStateShop::OnBuy(Ctl2D::CCtlEventSink* sender) {
    const CItemInfo* const item = CellItem(sender, m_cells.buy);
    // Stored before the null test, so a press on a cell without a record also clears what the last
    // press left.
    m_lastCellAction            = item;
    if (item == nullptr) {
        return;
    }
    const bool fromStrip = m_cells.isGrid == 0;
    // The package test comes first: a package needs the pack dialog even if its record is on sale.
    if (IsPackagePage()) {
        OpenShopDlg(ShopDialog::PackBuy, std::make_unique<CShopPackDlg>(
                                             static_cast<const CSetInfo*>(item), this, m_mainTab));
    } else if (item->IsOnSale()) {
        auto dialog = std::make_unique<CShopOnsaleDlg>(item, this);
        dialog->SetOnsaleFromRecommend(fromStrip);
        OpenShopDlg(ShopDialog::OnsaleBuy, std::move(dialog));
    } else {
        // The dialog gets the tab's number only for tabs 3 and 5: tab 5 passes 5, tab 2 passes 0.
        const int32_t mode = m_mainTab == 3 || m_mainTab == 5 ? m_mainTab : 0;
        auto dialog = std::make_unique<CShopDlg>(item->category == SHOP_BUY_PET_CATEGORY, item,
                                                 this, m_listMode == LIST_MODE_JJ, mode, 0);
        dialog->SetFromRecommend(fromStrip);
        OpenShopDlg(ShopDialog::Buy, std::move(dialog));
    }
    // The shared flag tells buying from giving: OnBuy leaves it at 0 and OnGift at 1. The early
    // returns leave it as it was.
    g_bShopGiftMode = 0;
}

// List mode JJ has no gifts and returns before m_lastCellAction is touched. The pet dialog is
// chosen by the page's category, whereas OnBuy looks at the item's own.
void CStateShop::OnGift(Ctl2D::CCtlEventSink* sender) {
    if (m_listMode == LIST_MODE_JJ) {
        return;
    }
    const CItemInfo* const item = CellItem(sender, m_cells.gift);
    m_lastCellAction            = item;
    if (item == nullptr) {
        return;
    }
    if (IsPackagePage()) {
        OpenShopDlg(ShopDialog::PackGift,
                    std::make_unique<CShopPackGiftDlg>(static_cast<const CSetInfo*>(item), this));
    } else if (m_category == static_cast<uint32_t>(SHOP_BUY_PET_CATEGORY)) {
        OpenShopDlg(ShopDialog::PetGift, std::make_unique<CShopPetGiftDlg>(item, this, 0));
    } else {
        OpenShopDlg(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(item, this, 0));
    }
    g_bShopGiftMode = 1;
}

void CStateShop::OnAddToBag(Ctl2D::CCtlEventSink* sender) {
    const CItemInfo* const item = CellItem(sender, m_cells.bag);
    // Recorded before the refusals below, so a press that adds nothing still counts as the last
    // cell action.
    m_lastCellAction            = item;
    if (item == nullptr || !IsOwnGenderShown() || m_listMode == LIST_MODE_P ||
        m_listMode == LIST_MODE_JJ) {
        return;
    }
    // Packages go to a bag of their own, to which the BAG_ITEMS limit does not apply. The early
    // return skips DisableBaggedCells, which looks only at the item bag.
    if (IsPackagePage()) {
        m_packageBag.push_back(static_cast<const CSetInfo*>(item));
        return;
    }
    // Tabs 3 and 5 put nothing in the bag, but the buttons are still brought up to date below.
    if (m_mainTab != 3 && m_mainTab != 5) {
        // An item owned for good is refused with a message. Without an item list the question
        // cannot be asked, and the item is bagged.
        if (g_pMyItemList != nullptr && g_pMyItemList->IsPermanent(item->code)) {
            hall::Box(1, "您已永久的拥有该物品");
            return;
        }
        m_shoppingBag.push_back(item);
        // The item is added first and the bag trimmed afterwards: a full bag briefly holds
        // BAG_ITEMS + 1 entries, then loses its front one, so the newest choice always gets in.
        if (m_shoppingBag.size() > BAG_ITEMS) {
            m_shoppingBag.erase(m_shoppingBag.begin());  // the oldest goes
        }
    }
    DisableBaggedCells();
}

// Disables the bag button of each cell whose item is already bagged, which stops a second press
// from adding it twice. Records are compared by address, not by code, so the cells and the bag
// must point to the same catalogue records. It only disables; enabling a button again is not its
// job.
void CStateShop::DisableBaggedCells() {
    for (size_t cell = 0; cell < m_cells.bag.size(); ++cell) {
        const CItemInfo* const shown = CellItem(m_cells.bag[cell], m_cells.bag);
        if (shown != nullptr &&
            std::find(m_shoppingBag.begin(), m_shoppingBag.end(), shown) != m_shoppingBag.end()) {
            hall::Enable(m_cells.bag[cell], false);
        }
    }
}

// --- the suits --------------------------------------------------------------------------------

const CSetInfo* CStateShop::SuitAt(Ctl2D::CCtlEventSink* sender, const char* format) const {
    const ItemList* const list =
        m_catalogue != nullptr ? m_catalogue->FindSetList(m_listKey) : nullptr;
    // The empty list has to be ruled out here, because size() - 1 below would wrap round to a huge
    // number and the clamp would let a bad index through.
    if (list == nullptr || list->empty()) {
        return nullptr;
    }
    for (int32_t cell = 1; cell <= SET_CELLS; ++cell) {
        if (shop::Is(sender, hall::Named(format, cell))) {
            // The bar's position is the index of the record in the first cell. A missing bar or a
            // negative position counts as 0, which keeps the sum from going below zero before the
            // cast to size_t.
            const int32_t first = m_scroll != nullptr ? std::max(m_scroll->GetPosition(), 0) : 0;
            // Cells count from 1, hence the - 1. At position 10, cell 3 gives index 12; in a list
            // of 12 records that is past the end and becomes 11, the last record.
            const size_t  index = std::min(static_cast<size_t>(first + cell - 1), list->size() - 1);
            return static_cast<const CSetInfo*>((*list)[index]);
        }
    }
    return nullptr;
}

// The suits do not use m_cells: SuitAt finds the cell by comparing the sender's name with the
// pattern. The pattern must therefore be the one this handler was bound with.
void CStateShop::OnBuySet(Ctl2D::CCtlEventSink* sender) {
    if (const CSetInfo* const set = SuitAt(sender, "buysuit_%d")) {
        OpenShopDlg(ShopDialog::PackBuy, std::make_unique<CShopPackDlg>(set, this, m_mainTab));
    }
}

void CStateShop::OnGiftSet(Ctl2D::CCtlEventSink* sender) {
    if (const CSetInfo* const set = SuitAt(sender, "presentsuit_%d")) {
        OpenShopDlg(ShopDialog::PackGift, std::make_unique<CShopPackGiftDlg>(set, this));
    }
}

void CStateShop::OnAddSetToBag(Ctl2D::CCtlEventSink* sender) {
    // The same refusals as in OnAddToBag: list modes JJ and P, and the other gender's figure on
    // show.
    if (m_listMode == LIST_MODE_JJ || m_listMode == LIST_MODE_P || !IsOwnGenderShown()) {
        return;
    }
    if (const CSetInfo* const set = SuitAt(sender, "shoppingsuitbag_%d")) {
        m_packageBag.push_back(set);
    }
}

// --- the bags ---------------------------------------------------------------------------------

void CStateShop::OnOpenBag(Ctl2D::CCtlEventSink* /*sender*/) {
    // The bag dialog takes the items only: packages bagged so far are let go.
    m_packageBag.clear();
    // Built only after the package bag is emptied, so the dialog is handed an empty one. The
    // discount and the bulletin are whatever the last complete OnBagDiscountAck stored.
    OpenShopDlg(ShopDialog::ShoppingBag, std::make_unique<CShoppingBagDlg>(
                                             m_bagDiscountPercent, m_bagDiscountThreshold,
                                             m_bagBulletin, m_shoppingBag, m_packageBag, this));
}

void CStateShop::EmptyShoppingBag() {
    m_shoppingBag.clear();
}

void CStateShop::OnBuyAll(Ctl2D::CCtlEventSink* /*sender*/) {
    if (!IsOwnGenderShown()) {
        return;
    }
    // Starts as all nulls. An entry stays null if nothing is worn there or the catalogue has no
    // record for it, and its index is the worn entry's.
    std::array<const CItemInfo*, CShopBuyAllDlg::TRIED> tried{};
    bool                                                any = false;
    for (size_t entry = 0; entry < WORN_ENTRIES && entry < tried.size(); ++entry) {
        // The mask keeps the gender index at 0 or 1.
        const uint32_t code = m_triedOn[m_shownGender & 1][entry];
        // An entry may be marked empty in two ways, by 0 or by EMPTY_CODE, and both have to be
        // skipped.
        if (code == 0 || code == EMPTY_CODE) {
            continue;
        }
        // Set before the catalogue is asked: the dialog opens if anything is tried on, even when
        // no record is found for it.
        any = true;
        if (m_catalogue != nullptr) {
            const auto signedCode = static_cast<int32_t>(code);
            // The lookup with 1 has priority; the one with 0 is made only when the first finds
            // nothing.
            tried[entry]          = m_catalogue->FindForSale(signedCode, 1);
            if (tried[entry] == nullptr) {
                tried[entry] = m_catalogue->FindForSale(signedCode, 0);
            }
        }
    }
    if (any) {
        OpenShopDlg(ShopDialog::BuyAll, std::make_unique<CShopBuyAllDlg>(nullptr, tried, this));
    }
}

// --- the featured goods -----------------------------------------------------------------------

CStateShop::Featured CStateShop::FindFeatured(int32_t entry) const {
    // At most one of the two pointers gets filled. Callers take "nothing found" from both being
    // null, so a fresh Featured has to start that way.
    Featured found;
    // The index comes from m_featuredSelected, so a selection outside the table must end here,
    // before FEATURED_CODES is read.
    if (entry < 0 || entry >= static_cast<int32_t>(std::size(FEATURED_CODES)) ||
        m_catalogue == nullptr) {
        return found;
    }
    const int32_t code = FEATURED_CODES[entry];
    // Sets are searched before single items, and a code in any slot selects the whole set. If the
    // code sits in a set's third slot, that set is returned even when the item list holds the same
    // code.
    if (const ItemList* const sets = m_catalogue->FindSetList(FEATURED_SET_KEY)) {
        for (const CItemInfo* const record : *sets) {
            const auto* const set = static_cast<const CSetInfo*>(record);
            for (const CItemInfo& slot : set->slots) {
                if (slot.code == code) {
                    found.set = set;
                    return found;
                }
            }
        }
    }
    // Reached only when no set contains the code.
    if (const ItemList* const items = m_catalogue->FindItemList(FEATURED_ITEM_KEY)) {
        for (const CItemInfo* const item : *items) {
            if (item->code == code) {
                found.item = item;
                return found;
            }
        }
    }
    return found;
}

void CStateShop::SetupFeatured() {
    // Away from the home category, or in list mode P, nothing is touched: the buttons keep
    // whatever state they had.
    if (m_category != HOME_CATEGORY || m_listMode == LIST_MODE_P) {
        return;
    }
    hall::Show("buyElaborate", true);
    hall::Show("presentElaborate", true);
    for (int32_t entry = 0; entry < static_cast<int32_t>(std::size(FEATURED_CODES)); ++entry) {
        Ctl2D::CCtlEventSink* const button = hall::Find(hall::Named("Elaborate%d", entry));
        if (button == nullptr) {
            continue;
        }
        button->Enable(true);
        // Without a catalogue or a description the tip is set to an empty string, which also
        // removes a tip set earlier.
        const std::string* const text =
            m_catalogue != nullptr ? m_catalogue->FindDescription(FEATURED_CODES[entry]) : nullptr;
        button->SetTipText(text != nullptr ? *text : std::string());  // empty: no tooltip
    }
}

void CStateShop::ShowFeaturedGroup(int32_t entry, const char* kind) {
    // The name is made in two steps: kind "bright" gives e%d_bright_%d, and entry 1 then gives
    // e1_bright_0, e1_bright_1 and so on up to the first missing number. It only shows pictures,
    // so the caller must hide the other kinds first.
    const std::string format = std::string("e%d_") + kind + "_%d";
    for (int32_t k = 0;; ++k) {
        Ctl2D::CCtlEventSink* const picture = hall::Find(hall::Named(format, entry, k));
        if (picture == nullptr) {
            break;
        }
        picture->Show(true);
    }
}

// Redraws all entries on each hover event instead of tracking which one changed: first every
// picture of every kind is hidden, then one group per entry is shown.
void CStateShop::OnFeaturedHover(Ctl2D::CCtlEventSink* sender, int32_t leaving) {
    constexpr const char* KINDS[] = {"normal", "bright", "selected", "selectedMovein"};
    const auto            entries = static_cast<int32_t>(std::size(FEATURED_CODES));
    for (int32_t entry = 0; entry < entries; ++entry) {
        for (const char* kind : KINDS) {
            const std::string format = std::string("e%d_") + kind + "_%d";
            for (int32_t k = 0;; ++k) {
                Ctl2D::CCtlEventSink* const picture = hall::Find(hall::Named(format, entry, k));
                if (picture == nullptr) {
                    break;
                }
                picture->Show(false);
            }
        }
    }
    for (int32_t entry = 0; entry < entries; ++entry) {
        // A leaving value of 0 means the pointer is over the sender; otherwise no entry counts as
        // hovered.
        const bool over = leaving == 0 && shop::Is(sender, hall::Named("Elaborate%d", entry));
        // The selection outranks the hover. With entry 1 selected and the pointer on Elaborate2,
        // entry 1 shows "selected", entry 2 "bright" and the rest "normal"; when the pointer
        // leaves, entry 2 returns to "normal".
        ShowFeaturedGroup(entry, entry == m_featuredSelected ? "selected"
                                 : over                      ? "bright"
                                                             : "normal");
    }
}

void CStateShop::OnBuyFeatured(Ctl2D::CCtlEventSink* /*sender*/) {
    // The goods are looked up at each press, so the current selection and catalogue count. If
    // neither a set nor an item is found, no dialog opens.
    const Featured featured = FindFeatured(m_featuredSelected);
    if (featured.set != nullptr) {
        OpenShopDlg(ShopDialog::PackBuy, std::make_unique<CShopPackDlg>(featured.set, this, 0));
    } else if (featured.item != nullptr) {
        OpenShopDlg(ShopDialog::Buy,
                    std::make_unique<CShopDlg>(false, featured.item, this, false, 0, 0));
    }
}

// Makes the same choice as OnBuyFeatured, set before item, but with the gift dialogs.
void CStateShop::OnGiftFeatured(Ctl2D::CCtlEventSink* /*sender*/) {
    const Featured featured = FindFeatured(m_featuredSelected);
    if (featured.set != nullptr) {
        OpenShopDlg(ShopDialog::PackGift, std::make_unique<CShopPackGiftDlg>(featured.set, this));
    } else if (featured.item != nullptr) {
        OpenShopDlg(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(featured.item, this, 0));
    }
}

// --- the voucher count ------------------------------------------------------------------------

void CStateShop::OnBagDiscountAck(CMsg& msg) {
    uint8_t percent                          = 0;
    int32_t threshold                        = 0;
    // One byte more than BAG_BULLETIN_BYTES and zeroed, which leaves room for the terminator.
    char    bulletin[BAG_BULLETIN_BYTES + 1] = {};
    // The reads must keep this order, percent, threshold, bulletin, because each takes up where
    // the last one stopped.
    msg.ReadData(&percent, sizeof percent);
    msg.ReadData(&threshold, sizeof threshold);
    msg >> bulletin;
    // One test after all three reads covers them all. The members are set only past this point, so
    // a message cut short leaves the previous discount whole.
    if (hall::Short(msg, "the bag discount")) {
        return;
    }
    m_bagDiscountPercent   = percent;
    m_bagDiscountThreshold = threshold;
    m_bagBulletin          = bulletin;
}

// --- the item result --------------------------------------------------------------------------

namespace {

// What a refused use of an item says; 11 to 13 are gains that refresh the item lists.
constexpr CodeText ITEM_RESULT_TEXTS[] = {
    {11, "恭喜您获得小喇叭，请查收邮件"},
    {12, "恭喜您获得红包，请查收邮件"},
    {13, "恭喜您的活动点数增加1点"},
    {-36, "变身卡已装备"},
    {-35, "该变身卡女生不能装备"},
    {-34, "该变身卡男生不能装备"},
    {-32, "有魅力徽章没领"},
    {-31, "有低级魅力任务没做"},
    {-30, "任务已完成"},
    {-29, "任务进行中"},
    {-28, "魅力等级不足不能接任务"},
    {-27, "魅力任务卡接了不能取消"},
    {-26, "没有情侣不能装备"},
    {-25, "男生不能装备"},
    {-23, "情侣登记证装备后就不能再卸下"},
    {-8, "佩戴情侣戒指失败，请检查您是否满足佩带该戒指的条件"},
    {-7, "夜卡只能在晚上17:00-凌晨5:00之间使用"},
    {-6, "日卡只能在凌晨5:00-晚上17:00之间使用"},
    {-5, "不能装备异性服装"},
    {-4, "物品栏位已满"},
    {-3, "没有该物品的信息"},
    {-2, "尚未达到物品装备等级"},
};

}  // namespace

void CStateShop::OnItemResultAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (hall::Short(msg, "the item result")) {
        return;
    }
    // Zero means success and is followed by a list of records; any other result is a code to look
    // up in the table, with nothing more read.
    if (result == 0) {
        int32_t                      count = 0;
        std::vector<CUsedItemRecord> records;
        msg.ReadData(&count, sizeof count);
        // The count must be known to have arrived before it is used to read the records, so the
        // order of the two tests matters. If either fails, the reply below is not sent.
        if (hall::Short(msg, "the item result") || !ReadUsedItemRecords(msg, count, records)) {
            return;
        }
        hall::Send(CMsg(MSG_ITEM_USED_SEEN), 0);  // the records are the inventory's, not the shop's
        return;
    }
    // A code the table lacks, such as -33 or -24, gives null and passes without a message.
    if (const char* const text = TextForCode(ITEM_RESULT_TEXTS, result)) {
        hall::Box(1, text);
        // Code 12 shows its text and also asks for the item lists; -5 shows its text only.
        if (result >= 11 && result <= 13) {
            hall::SendEmpty(MSG_ITEM_LIST_MORE);
        }
    }
}
