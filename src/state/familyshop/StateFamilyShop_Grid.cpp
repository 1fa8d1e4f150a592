// The family shop's grid, four items a page of the category whose tab is ticked, its pictures
// and the rules that keep an owned item or one above the family's level from being bought; the
// preview of the chosen furniture; the pay window and the family mail window. An index outside
// its category's list names nothing and is ignored.

#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/IUIHost.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/familyshop/StateFamilyShop.h"
#include "state/familyshop/StateFamilyShop_local.h"
#include "system/PackFile.h"
#include "system/TextureMgr.h"

using familyshop::CATEGORIES;
using familyshop::Category;
using familyshop::Check;
using familyshop::EditText;
using familyshop::IsChecked;
using familyshop::Named;
using familyshop::SetEditText;
using familyshop::SetLabelText;
using familyshop::SetNumber;

namespace {

// Turns tab, page and row events into control changes on the shop screen, and a confirmed payment
// into a purchase or mail message. A page or tab event empties the rows, fills them, then sets
// pictures and buy rules; the order matters, because EmptyRows switches the buy buttons back on
// and the later steps only switch them off. m_category, m_currentIndex, m_chosen and m_payer carry
// the player's choice from the grid through the pay window into the message. Nothing here takes
// money; that waits for the server's reply.
constexpr uint8_t VICE_DUTY = 2;

// Both the name and the flag must be set, so a record with only one of them counts as having no
// family.
bool HasFamily() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr && !TextOf(local->familyName).empty() && local->hasFamily != 0;
}

void ShowGoodsPicture(const std::string& label, const std::string& picture) {
    auto* const target = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find(label));
    if (target == nullptr || g_pTextureMgr == nullptr) {
        return;
    }
    // The current pack is global state, so it is put back as soon as the frame is loaded; there is
    // no return between the two calls.
    SetCurrentPack("Datas\\UI.bin");
    const CPicFolderScope root("");
    const TexFrame        frame = g_pTextureMgr->LoadFrame(picture);
    ResetCurrentPack();
    const DevRect rect{frame.left, frame.top, frame.right, frame.bottom};
    target->SetPicture(frame.texture, &rect, frame.flag != 0);
    target->Show(true);
}

// Props an owned prop replaces: the owned id, then the replaced ids.
struct Replacement {
    int32_t owned;
    int32_t replaced[2];
};
// A 0 fills the second slot when a prop replaces only one other. ApplyBuyRules turns ids into list
// positions by subtracting 601, so an owned id must stay below 601 + PROPS.
constexpr Replacement PROP_REPLACEMENTS[] = {
    {606, {602, 0}}, {607, {603, 0}}, {608, {604, 0}}, {609, {603, 608}}, {610, {604, 609}},
};
constexpr size_t SIGN_IN_BOARDS = 4;
constexpr size_t PROPS          = 11;

}  // namespace

// Rounds up, so a part-filled page counts: with four rows, 4 items make 1 page, 5 make 2, and an
// empty list makes 0.
int32_t FamilyShopPages(size_t n) {
    return static_cast<int32_t>((n + FAMILY_SHOP_ROWS - 1) / FAMILY_SHOP_ROWS);
}

// Splits an item id into its category and zero-based index; OnConfirmPayClick builds ids by the
// same scheme. Category 1 owns ids 1 to 200 and each later one a block of a hundred, so 302 is
// category 3, index 1. On false the outputs are left as they were, and on true the caller must
// still check the index against the list.
bool FamilyShopItemOf(int32_t id, int32_t& category, int32_t& index) {
    if (id >= 1 && id <= 200) {
        category = 1;
        index    = id - 1;
        return true;
    }
    if (id < 201 || id >= (FAMILY_SHOP_CATEGORIES + 1) * 100 + 1) {
        return false;
    }
    // The subtraction keeps the last id of a block in its own category: 300 gives 299 / 100 = 2
    // and index 99, where 300 / 100 would give category 3 and index -1.
    category = (id - 1) / 100;
    index    = id - (category * 100 + 1);
    return true;
}

// The scroll bar is the only store of the page number, which counts from 0; without the control
// the grid stays on page 0.
int32_t CStateFamilyShop::GetPage() const {
    const auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("FamilyShop_scroll"));
    return scroll != nullptr ? scroll->GetPosition() : 0;
}

void CStateFamilyShop::SetRange(int32_t category) {
    auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("FamilyShop_scroll"));
    if (scroll == nullptr) {
        return;
    }
    const int32_t pages = FamilyShopPages(Items(category).size());
    // The maximum is the last page number, not the page count: 5 items make 2 pages and a range of
    // 0 to 1. An empty list gets 0 to 0 rather than a maximum of -1.
    scroll->SetRange(0, pages > 0 ? pages - 1 : 0);
    if (scroll->GetPosition() > scroll->GetMaximum()) {
        scroll->SetPosition(scroll->GetMaximum());
    }
}

// This is the one place that enables the buy buttons again, so it has to run before the owned
// marks and buy rules are applied to a new page.
void CStateFamilyShop::EmptyRows() {
    for (int32_t row = 1; row <= FAMILY_SHOP_ROWS; ++row) {
        Check(Named("CBChoseElem_%d", row), false);
        hall::Show(Named("normal_%d", row), false);
        for (const char* text : {"namenormal_%d", "popularity_%d", "pricenormal_%d", "Intro_%d"}) {
            SetLabelText(Named(text, row), "");
        }
        hall::Show(Named("LBOwn_%d", row), false);
        hall::Enable(Named("buynormal_%d", row), true);
    }
}

void CStateFamilyShop::FillRows(int32_t page, bool marks) {
    if (page < 0) {
        return;
    }
    const std::vector<FamilyShopItem>& items = Items(m_category);
    for (int32_t r = 0; r < FAMILY_SHOP_ROWS; ++r) {
        const size_t  i   = static_cast<size_t>(page * FAMILY_SHOP_ROWS + r);
        const int32_t row = r + 1;
        // Rows past the end of the list are not touched here; they look empty only because the
        // callers ran EmptyRows first.
        if (i >= items.size()) {
            continue;
        }
        const FamilyShopItem& item = items[i];
        SetLabelText(Named("namenormal_%d", row), item.name);
        SetLabelText(Named("pricenormal_%d", row), Gbk("M币：") + std::to_string(item.price));
        SetLabelText(Named("Intro_%d", row), item.description);
        hall::Show(Named("normal_%d", row), true);
        const std::string buy = Named("buynormal_%d", row);
        if (m_category == 1) {
            const std::string popularity = Gbk("人气：") + std::to_string(item.popularity);
            SetLabelText(Named("popularity_%d", row), popularity);
            if (hall::Find(buy) != nullptr) {
                SetUIControlTip(buy, popularity);
            }
        }
        // Marks are set only by a tab click, for page 0. That is enough, since a second page
        // exists only when the first was full and all its marks were shown.
        if (marks) {
            hall::Show(Named(CATEGORIES[m_category - 1].rowMark, row), true);
        }
    }
}

// A negative page leaves the grid emptied. For any other page the texts follow the argument while
// the pictures follow GetPage, so the scroll bar must already stand on that page.
void CStateFamilyShop::OnPageChanged(int32_t page) {
    EmptyRows();
    if (page < 0) {
        return;
    }
    FillRows(page, false);
    ShowPagePictures();
}

void CStateFamilyShop::OnCategoryTabClick(int32_t category) {
    if (category < 1 || category > FAMILY_SHOP_CATEGORIES) {
        return;
    }
    m_currentIndex = 0;
    for (int32_t row = 1; row <= FAMILY_SHOP_ROWS; ++row) {
        Check(Named("CBChoseElem_%d", row), false);
        for (const Category& c : CATEGORIES) {
            hall::Show(Named(c.rowMark, row), false);
        }
    }
    // The tabs must be ticked before ShowPagePictures runs, because it finds the category from the
    // ticks and not from m_category.
    for (int32_t c = 1; c <= FAMILY_SHOP_CATEGORIES; ++c) {
        Check(CATEGORIES[c - 1].tab, c == category);
    }
    m_category = category;
    SetRange(category);
    // FillRows is given page 0 below, and ShowPagePictures reads the page from the scroll bar, so
    // the bar has to return to 0 first or texts and pictures would disagree.
    if (auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("FamilyShop_scroll"))) {
        scroll->SetPosition(0);
    }
    EmptyRows();
    FillRows(0, true);
    ShowPagePictures();
}

// Redraws pictures, owned marks and buy rules without touching the texts, which lets the state
// replies call it alone. It never hides an owned mark or enables a button; EmptyRows does that.
void CStateFamilyShop::ShowPagePictures() {
    for (int32_t row = 1; row <= FAMILY_SHOP_ROWS; ++row) {
        hall::Show(Named("LabelGoodsNormal_%d", row), false);
    }
    int32_t ticked = 0;
    // The search stops at the first ticked tab; with none ticked the pictures stay hidden and only
    // the buy rules run.
    for (int32_t c = 1; c <= FAMILY_SHOP_CATEGORIES && ticked == 0; ++c) {
        ticked = IsChecked(CATEGORIES[c - 1].tab) ? c : 0;
    }
    if (ticked != 0) {
        const std::vector<FamilyShopItem>& items = Items(ticked);
        const int32_t                      page  = GetPage();
        for (int32_t r = 0; r < FAMILY_SHOP_ROWS; ++r) {
            const size_t i = static_cast<size_t>(page * FAMILY_SHOP_ROWS + r);
            if (i >= items.size()) {
                continue;
            }
            // Picture files are numbered from 1 through the whole category, not per page: page 1,
            // third row is index 6 and picture 7.
            ShowGoodsPicture(Named("LabelGoodsNormal_%d", r + 1),
                             Named(CATEGORIES[ticked - 1].picture, static_cast<int32_t>(i) + 1));
            if (items[i].state != FAMILY_SHOP_NOT_OWNED) {
                hall::Show(Named("LBOwn_%d", r + 1), true);
                hall::Enable(Named("buynormal_%d", r + 1), false);
            }
        }
    }
    ApplyBuyRules();
}

// Each rule only disables buttons, so they can run in any order and be repeated without undoing
// one another.
void CStateFamilyShop::ApplyBuyRules() {
    const int32_t page  = GetPage();
    const int32_t level = g_pFamilyMgr != nullptr ? g_pFamilyMgr->m_current.level : 0;
    if (IsChecked(CATEGORIES[0].tab) && Items(1).size() == SIGN_IN_BOARDS) {
        // Rows below the family's level lose their button: at level 3 rows 1 and 2 are disabled,
        // while 3 and 4 stay as they were. Row number stands for list position here, which holds
        // because the exact size check above limits the list to one page.
        for (int32_t row = 1; row <= FAMILY_SHOP_ROWS && row < level; ++row) {
            hall::Enable(Named("buynormal_%d", row), false);
        }
    }
    // The exact size check also guards the direct indexing below: the highest owned id in the
    // table, 610, is index 9 of 11.
    if (IsChecked(CATEGORIES[5].tab) && Items(6).size() == PROPS) {
        const std::vector<FamilyShopItem>& props = Items(6);
        for (const Replacement& r : PROP_REPLACEMENTS) {
            if (props[static_cast<size_t>(r.owned - 601)].state == FAMILY_SHOP_NOT_OWNED) {
                continue;
            }
            for (const int32_t replaced : r.replaced) {
                const int32_t index = replaced - 601;
                // Only replaced props on the visible page have a button to disable. Owning 609
                // replaces 608, which is index 7: page 1, row 4.
                if (replaced != 0 && index / FAMILY_SHOP_ROWS == page) {
                    hall::Enable(Named("buynormal_%d", index % FAMILY_SHOP_ROWS + 1), false);
                }
            }
        }
    }
    if (!HasFamily()) {
        for (int32_t row = 1; row <= FAMILY_SHOP_ROWS; ++row) {
            hall::Enable(Named("buynormal_%d", row), false);
        }
        // OnFamilyInfoAck writes the bank figure just before calling this, so for a player without
        // a family the 0 here is what remains.
        SetNumber("FamilyMMoney", 0);
    }
}

// Changes the list only. The caller redraws with ShowPagePictures once all its rows are stored; an
// unknown id is dropped.
void CStateFamilyShop::SetItemState(int32_t id, uint8_t state) {
    int32_t category = 0;
    int32_t index    = 0;
    if (!FamilyShopItemOf(id, category, index)) {
        return;
    }
    std::vector<FamilyShopItem>& items = Items(category);
    if (index >= 0 && static_cast<size_t>(index) < items.size()) {
        items[static_cast<size_t>(index)].state = state;
    }
}

// --- choosing and the preview --------------------------------------------------------------------

void CStateFamilyShop::OnChooseRowClick(int32_t row) {
    if (row < 1 || row > FAMILY_SHOP_ROWS || m_category < 1) {
        return;
    }
    if (m_category != 6) {
        hall::Enable("previewBn", true);
    }
    // The index counts through the whole category from 0: page 1, row 2 gives 5.
    m_currentIndex = GetPage() * FAMILY_SHOP_ROWS + row - 1;
    if (m_category <= 5) {
        const std::vector<FamilyShopItem>& items = Items(m_category);
        if (static_cast<size_t>(m_currentIndex) >= items.size()) {
            return;
        }
        const Category& c = CATEGORIES[m_category - 1];
        SetLabelText(c.nameLabel, items[static_cast<size_t>(m_currentIndex)].name);
        hall::Enable(c.marker, true);
        // One choice is remembered per category from 1 to 5, so the preview can show a piece from
        // each together. Props have no slot here and go by m_currentIndex alone.
        m_chosen[static_cast<size_t>(m_category - 1)] = m_currentIndex;
    }
    for (int32_t r = 1; r <= FAMILY_SHOP_ROWS; ++r) {
        Check(Named("CBChoseElem_%d", r), r == row);
    }
}

void CStateFamilyShop::OnPreviewClick() {
    for (const Category& c : CATEGORIES) {
        // The props entry has a null preview name, but its count of 0 means the loop never formats
        // it.
        for (int32_t i = 1; i <= c.previews; ++i) {
            hall::Show(Named(c.preview, i), false);
        }
    }
    for (int32_t c = 1; c <= 5; ++c) {
        const int32_t chosen = m_chosen[static_cast<size_t>(c - 1)];
        // A negative choice shows nothing, and neither does an item beyond the category's preview
        // labels: with 2 labels, index 2 is skipped.
        if (chosen >= 0 && static_cast<size_t>(chosen) < Items(c).size() &&
            chosen < CATEGORIES[c - 1].previews) {
            hall::Show(Named(CATEGORIES[c - 1].preview, chosen + 1), true);
        }
    }
    hall::Show("WinSawPre", true);
    EnableMainWindows(false);
}

void CStateFamilyShop::OnClosePreview() {
    for (const Category& c : CATEGORIES) {
        for (int32_t i = 1; i <= c.previews; ++i) {
            hall::Show(Named(c.preview, i), false);
        }
    }
    hall::Show("WinSawPre", false);
    EnableMainWindows(true);
}

// Holds the three main windows disabled while a preview, pay or mail window is open. Every path
// that closes the last such window must enable them again, or the shop stays locked.
void CStateFamilyShop::EnableMainWindows(bool enable) {
    for (const char* name : {"WinFamilyShop", "WinPreview", "WinLeave"}) {
        hall::Enable(name, enable);
    }
}

// --- paying --------------------------------------------------------------------------------------

void CStateFamilyShop::ShowPayPicture() {
    if (m_category >= 1 && m_category <= FAMILY_SHOP_CATEGORIES) {
        ShowGoodsPicture("LabelSawPre_inPaySawPre",
                         Named(CATEGORIES[m_category - 1].picture, m_currentIndex + 1));
    }
}

// Opens the pay window for a grid row counted from 1; m_payRow and FillPayWindow count from 0. The
// index is set before ShowPayPicture and the payer before FillPayWindow, since each reads that
// state.
void CStateFamilyShop::OnBuyClick(int32_t row) {
    if (row < 1 || row > FAMILY_SHOP_ROWS) {
        return;
    }
    m_payRow       = row - 1;
    m_currentIndex = GetPage() * FAMILY_SHOP_ROWS + row - 1;
    ShowPayPicture();
    const CPlayerInfo* const local  = LocalPlayerRecord();
    const bool               office = local != nullptr &&
                        (local->familyRole == FAMILY_DUTY_CHIEF || local->familyRole == VICE_DUTY);
    // Only the chief and the vice duty start on the family bank and may open the payment list;
    // anyone else, or a missing record, is held to their own money.
    m_payer = office ? FamilyShopPayer::FamilyBank : FamilyShopPayer::OwnMoney;
    SetLabelText("curpayment", Gbk(office ? "家族金库" : "自己支付"));
    hall::Enable("payment_list", office);
    hall::Enable("payment", office);
    hall::Show("WinPay", true);
    EnableMainWindows(false);
    FillPayWindow(row - 1);
}

void CStateFamilyShop::FillPayWindow(int32_t row) {
    if (m_category != 6) {
        hall::Enable("previewBn", true);
    }
    m_currentIndex                           = GetPage() * FAMILY_SHOP_ROWS + row;
    const std::vector<FamilyShopItem>& items = Items(m_category);
    if (m_currentIndex < 0 || static_cast<size_t>(m_currentIndex) >= items.size()) {
        return;
    }
    const FamilyShopItem& item = items[static_cast<size_t>(m_currentIndex)];
    SetLabelText("ItemName", item.name);
    SetLabelText("CurPrice", Gbk("价格：") + std::to_string(item.price));
    const int32_t bank  = g_pFamilyMgr != nullptr ? g_pFamilyMgr->m_current.bank : 0;
    const int32_t money = m_payer == FamilyShopPayer::FamilyBank ? bank : m_ownMoney;
    // This is the balance left after buying, for display only: 500 less a price of 300 shows 200.
    // It may go below 0, and a lack of money is reported by the server's reply.
    SetNumber("M_count", money - item.price);
    if (m_category <= 5) {
        const Category& c = CATEGORIES[m_category - 1];
        SetLabelText(c.nameLabel, item.name);
        hall::Enable(c.marker, true);
        // OnConfirmPayClick takes categories 1 to 5 from m_chosen, so buying a row must also make
        // it the chosen one.
        m_chosen[static_cast<size_t>(m_category - 1)] = m_currentIndex;
    }
    for (int32_t r = 1; r <= FAMILY_SHOP_ROWS; ++r) {
        Check(Named("CBChoseElem_%d", r), r == row + 1);
    }
}

// List row 0 is the player's own money and row 1 the family bank. The payer is switched before the
// pay window is refilled, so the remaining balance is worked out from the new source.
void CStateFamilyShop::OnPaymentSelect(int32_t row) {
    if (row != 0 && row != 1) {
        return;
    }
    const bool own = row == 0;
    SetLabelText("curpayment", Gbk(own ? "自己支付" : "家族金库"));
    hall::Show("LB_Payment_Mine", own);
    hall::Show("lblMyBill", own);
    hall::Show("LB_Payment_Fams", !own);
    hall::Show("lblBank", !own);
    m_payer = own ? FamilyShopPayer::OwnMoney : FamilyShopPayer::FamilyBank;
    if (m_payRow >= 0) {
        FillPayWindow(m_payRow);
    }
    Check("payment", false);
    hall::Show("payment_list", false);
}

void CStateFamilyShop::OnPaymentToggle() {
    const Ctl2D::CCtlEventSink* const list = hall::Find("payment_list");
    hall::Show("payment_list", list != nullptr && !list->IsShownFlag());
}

void CStateFamilyShop::OnClosePay() {
    hall::Show("WinPay", false);
    EnableMainWindows(true);
}

void CStateFamilyShop::OnConfirmPayClick() {
    int32_t id = 0;
    if (m_category >= 1 && m_category <= 5) {
        const int32_t chosen = m_chosen[static_cast<size_t>(m_category - 1)];
        // Category 1 ids start at 1 and the others at their hundred plus 1: index 3 of category 1
        // is 4, index 1 of category 3 is 302.
        id                   = m_category == 1 ? chosen + 1 : chosen + m_category * 100 + 1;
    } else if (m_category == 6) {
        id = m_currentIndex + FAMILY_SHOP_MAIL_ITEM;
    }
    // The mail prop is not bought here. The pay window gives way to the mail window, the main
    // windows stay disabled, and m_payer is kept for OnSendFamilyMailClick.
    if (id == FAMILY_SHOP_MAIL_ITEM) {
        hall::Show("WinFamMessage", true);
        hall::Show("WinPay", false);
        EnableMainWindows(false);
        SetEditText("EditFMailTitle", "");
        SetEditText("EditFMailText", "");
        return;
    }
    hall::Show("WinPay", false);
    EnableMainWindows(true);
    // A confirm during a screen fade closes the pay window but sends nothing.
    if (UI() != nullptr && UI()->IsFading()) {
        return;
    }
    CMsg buy(MSG_FAMILY_SHOP_BUY);
    buy.WriteData(&id, sizeof id);
    MsgWriteByte(buy, static_cast<uint8_t>(m_payer));
    CSecurityPassword::GetInstance().Send(buy, 1);
}

void CStateFamilyShop::OnSendFamilyMailClick() {
    const std::string title = EditText("EditFMailTitle");
    CWordFilter       filter;
    // A title the filter would change is refused outright and the window stays open for another
    // try, whereas the body is sent in its filtered form without a word.
    if (filter.Filter(title) != title) {
        hall::Box(1, "邮件主题包含非法字符，请重新输入");
        return;
    }
    const std::string body = filter.Filter(EditText("EditFMailText"));
    CMsg              mail(MSG_FAMILY_MAIL_SEND);
    mail << title << body;
    // The payer comes before the item here, the reverse of the purchase message; the two layouts
    // are not interchangeable.
    MsgWriteByte(mail, static_cast<uint8_t>(m_payer));
    const int32_t item = FAMILY_SHOP_MAIL_ITEM;
    mail.WriteData(&item, sizeof item);
    // The mail spends money: it is guarded like every purchase.
    CSecurityPassword::GetInstance().Send(mail, 1);
    hall::Box(0, "请稍候……");
    // The screen stays locked until OnFamilyMailAck enables it and closes the waiting box.
    hall::EnableScreen(false);
}

void CStateFamilyShop::OnCloseMail() {
    hall::Show("WinFamMessage", false);
    EnableMainWindows(true);
}
