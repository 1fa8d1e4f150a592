// The star section of the mall: the player's stars from the star agency, one at a time in a
// large preview dressed with the agency's default clothes, the star's own items and whatever was
// tried on it here, and a page of eight star items for the star's gender, each bought for that
// one star through the agency's request.
//
// The one rule: star data from outside only selects rows; a part outside 0..3 or a code the
// star tables lack dresses nothing.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/shop/StateShop.h"
#include "state/shop/StateShop_local.h"
#include "system/PackFile.h"
#include "system/Resource.h"

namespace {

// Star part (0 hair, 1 top, 2 trousers, 3 shoes) to the star record's worn slot.
constexpr size_t SHOP_STAR_SLOTS[] = {1, 2, 3, 5};

// OpenStarSection clears every one of these before it checks Star_upper, and OnStarTab compares
// each name with the pressed control, so a tab added here is covered by both.
constexpr const char* SHOP_STAR_TABS[] = {"Star_hair", "Star_upper", "Star_under", "Star_shoe",
                                          "Star_hand", "Star_expr",  "Star_wing"};

// Panels and buttons of the other sections that would otherwise stay on screen. OpenStarSection
// hides them first and shows win_VevivStar afterwards.
constexpr const char* SHOP_STAR_HIDDEN[] = {
    "Exclusive", "Clothing", "Cosmetology", "Property",        "Recent",  "Elaboratewin",
    "normalwin", "suitwin",  "male",        "female",          "AvtBaby", "AvtMan",
    "AvtWoman",  "AvtPet",   "shop_scroll", "ela_shop_scroll",
};

// This is the largest signed 32-bit value, so casting it to int32_t for the worn entries loses
// nothing.
constexpr uint32_t SHOP_STAR_EMPTY       = 2147483647;
constexpr int32_t  SHOP_STAR_HEAD        = 900001;
constexpr int32_t  SHOP_STAR_MALE_PART   = 900005;
constexpr int32_t  SHOP_STAR_FEMALE_PART = 900011;
constexpr uint8_t  SHOP_STAR_MALE_BODY   = 110;
constexpr uint8_t  SHOP_STAR_FEMALE_BODY = 90;
constexpr int32_t  SHOP_STAR_SECTION     = 9;

// Gender 1 is male and every other value counts as female, so a star always gets one of the two
// bodies.
bool ShopStarIsMale(const CVevivStarInfo& star) {
    return star.gender == 1;
}

// The worn slot of a star part; -1 for a part outside 0..3.
int32_t ShopStarSlot(int32_t part) {
    // The range test comes before the array is read, so a kind from star data cannot index past
    // the table. Part 3 gives slot 5, part 4 gives -1.
    return part >= 0 && part < 4 ? static_cast<int32_t>(SHOP_STAR_SLOTS[part]) : -1;
}

// The cell number (1..8) of a control named `<format>` with it; 0 for none.
int32_t ShopStarCell(const Ctl2D::CCtlEventSink* sender, const char* format) {
    // The cell is found by building each name in turn and comparing it with the sender. Callers
    // take 1 off the result to index m_starCells, so they must refuse 0 first.
    for (int32_t cell = 1; cell <= CStateShop::STAR_CELLS; ++cell) {
        if (shop::Is(sender, hall::Named(format, cell))) {
            return cell;
        }
    }
    return 0;
}

// Stars are looked up under the local player's nickname. Without a player record the name is
// empty.
std::string ShopOwnNickname() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? std::string(local->nickname) : std::string();
}

// Looked up anew on each call instead of keeping a pointer between clicks. Callers have to handle
// null, which also stands for absent star data.
const CVevivStarInfo* ShopStarAt(int32_t index) {
    return g_pVevivStarData != nullptr ? g_pVevivStarData->GetStarAt(ShopOwnNickname(), index)
                                       : nullptr;
}

}  // namespace

void CStateShop::OpenStarSection() {
    // The lists come before GoToStar, because ShowStarPage reads the male or female list from
    // there. Each star code is resolved against the mall's own catalogue.
    if (m_catalogue != nullptr) {
        RebuildStarItemLists(
            [this](int32_t code, CStarItem& out) { return m_catalogue->FindStarItem(code, out); });
    }
    for (const shop::CategoryButton& button : shop::CATEGORY_BUTTONS) {
        shop::Check(button.name, false);
    }
    for (const char* panel : SHOP_STAR_HIDDEN) {
        hall::Show(panel, false);
    }
    hall::Show("win_VevivStar", true);
    for (const char* tab : SHOP_STAR_TABS) {
        shop::Check(tab, false);
    }
    // The loop also clears Shop_9, so the check on Shop_9 has to come after it.
    for (int32_t tab = 0; tab <= SHOP_STAR_SECTION; ++tab) {
        shop::Check(hall::Named("Shop_%d", tab), false);
    }
    hall::Show("Shop_7", false);
    hall::Show("Shop_8", false);
    shop::Check("Shop_9", true);
    shop::Check("Star_upper", true);
    m_mainTab = SHOP_STAR_SECTION;
    // The count must be set before GoToStar: ShowStar compares the index with it and ShowStarPage
    // shows no items when it is 0.
    m_starCount =
        g_pVevivStarData != nullptr ? g_pVevivStarData->GetStarCount(ShopOwnNickname()) : 0;
    GoToStar(0);
}

// A star shown anew: what was tried on the last one is forgotten, its items from their first row.
void CStateShop::GoToStar(int32_t index) {
    m_starIndex = index;
    // The tried codes go before ShowStar, which lays them over the star's own items; left in place
    // they would dress the next star.
    m_starTried.clear();
    m_starRow = 0;
    // m_starRow is already 0 here, so if moving the bar calls OnStarScroll with 0, that call does
    // nothing.
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("star_scroll"))) {
        bar->SetPosition(0);
    }
    // The order matters: ShowStarPage picks its list by the gender in m_starRecord, which ShowStar
    // has just filled.
    ShowStar();
    ShowStarPage();
}

// Builds the figure from scratch in layers, each written over the one before: empty slots, the
// default clothes, the star's worn items, then what was tried on. If the star cannot be found the
// record is left alone and only the arrows are updated.
void CStateShop::ShowStar() {
    if (m_starIndex < m_starCount) {
        const CVevivStarInfo* const star = ShopStarAt(m_starIndex);
        if (star != nullptr) {
            const bool male   = ShopStarIsMale(*star);
            auto       record = std::make_unique<CPlayerInfo>();
            record->Reset();
            SetText(record->nickname, star->name);
            record->gender = male ? 1 : 0;
            // Slots that no later layer fills keep this value, so the figure wears nothing there.
            for (int32_t& worn : record->worn) {
                worn = static_cast<int32_t>(SHOP_STAR_EMPTY);
            }
            for (int32_t part = 0; part < 4; ++part) {
                record->worn[SHOP_STAR_SLOTS[part]] =
                    g_pVevivStarData->GetDefaultDressItem(male ? 1 : 0, part);
            }
            std::vector<CVevivStarItem> owned;
            // Only items marked as worn are asked for, of any kind. The kind's last two digits are
            // the part: kind 102 gives part 2 and slot 3, while kind 104 gives part 4, which has
            // no slot and is skipped.
            if (CVevivStarData::GetStarItemsByWorn(*star, CVevivStarData::ANY_KIND, 1, owned)) {
                for (const CVevivStarItem& item : owned) {
                    const int32_t slot = ShopStarSlot(item.kind % 100);
                    if (slot >= 0) {
                        record->worn[static_cast<size_t>(slot)] = item.code;
                    }
                }
            }
            // Slots 0 and 4 are not in SHOP_STAR_SLOTS, so neither worn nor tried items can
            // replace these two.
            record->worn[0]   = SHOP_STAR_HEAD;
            record->worn[4]   = male ? SHOP_STAR_MALE_PART : SHOP_STAR_FEMALE_PART;
            record->bodyClass = male ? SHOP_STAR_MALE_BODY : SHOP_STAR_FEMALE_BODY;
            // This layer comes last so that a tried item wins over a worn or default one of the
            // same part.
            for (const auto& [part, code] : m_starTried) {
                const int32_t slot = ShopStarSlot(part);
                if (slot >= 0) {
                    record->worn[static_cast<size_t>(slot)] = code;
                }
            }
            // Stored before the view is looked for, so ShowStarPage has a gender to work with even
            // when the preview control is absent.
            m_starRecord     = std::move(record);
            auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find("AvtVevivStar"));
            if (view != nullptr) {
                // The avatar pack has to be current while the model is built and the motion pack
                // while the motion is fetched. Both ways out reset the pack, or later loads would
                // read from the wrong one.
                try {
                    SetCurrentPack("Datas\\VevivStarAvatar.bin");
                    CAvatarModel* const model = CreateStarAvatar(*m_starRecord);
                    SetCurrentPack("Datas\\VevivStarMotion.bin");
                    if (model != nullptr) {
                        view->SetModel(model, male ? 1 : 0);
                        if (g_pResourceMgr != nullptr) {
                            CMotionResource* const motion = g_pResourceMgr->GetMotion(
                                male ? "mingxing01_m_wait.mot" : "mingxing02_w_wait.mot");
                            model->PlayMotion(motion, 1, 1, 0, 0, -1, -1);
                        }
                    }
                    ResetCurrentPack();
                } catch (const CMrvException& e) {
                    ResetCurrentPack();
                    MRV_LOG_ERROR("the shop's star preview: %s", e.what());
                }
            }
            hall::Show("WinStar", true);
            hall::Show("win_VevivStar", true);
        }
    }
    // With three stars, index 0 turns the left arrow off and index 2 turns the right one off.
    hall::Enable("BtnStarLeft", m_starIndex != 0);
    hall::Enable("BtnStarRight", m_starIndex != m_starCount - 1);
}

// Runs before each fill, so a short last page does not go on showing cells of the page before.
void CStateShop::HideStarCells() {
    for (int32_t cell = 1; cell <= STAR_CELLS; ++cell) {
        for (const char* name : {"StarAvtnormal_%d", "StarNamenormal_%d", "StarPricenormal_%d",
                                 "StarBuynormal_%d", "StarBagcancel_%d"}) {
            hall::Show(hall::Named(name, cell), false);
        }
    }
}

void CStateShop::ShowStarPage() {
    HideStarCells();
    // The record may still be there from an earlier visit, so the count is tested as well.
    if (m_starRecord == nullptr || m_starCount == 0) {
        return;
    }
    const bool male = m_starRecord->gender != 0;
    m_starItems     = male ? GetStarItemsMale() : GetStarItemsFemale();
    const auto n    = static_cast<int32_t>(m_starItems.size());
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("star_scroll"))) {
        // Fewer items than a page leave nothing to scroll.
        bar->SetRange(0, n < STAR_CELLS ? 0 : (n - STAR_CELLS) / STAR_ROW + 1);
    }
    // The scroll position counts rows, so it is multiplied into an item index and held within
    // 0..n; a row past the end gives an empty page. With 10 items and first at 8, last is 10 and
    // only cells 1 and 2 are filled.
    const int32_t first = std::clamp(m_starRow * STAR_ROW, 0, n);
    const int32_t last  = std::min(first + STAR_CELLS, n);
    SetCurrentPack("Datas\\VevivStarAvatar.bin");
    for (int32_t i = first; i < last; ++i) {
        const CStarItem& item = m_starItems[static_cast<size_t>(i)];
        const int32_t    cell = i - first + 1;
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(
                hall::Find(hall::Named("StarAvtnormal_%d", cell)))) {
            view->ShowItem(item.code, male ? 1 : 0);
        }
        if (auto* const name = dynamic_cast<Ctl2D::CCtlLabel*>(
                hall::Find(hall::Named("StarNamenormal_%d", cell)))) {
            name->SetText(item.name);
        }
        if (auto* const price = dynamic_cast<Ctl2D::CCtlLabel*>(
                hall::Find(hall::Named("StarPricenormal_%d", cell)))) {
            price->SetText(std::to_string(item.price) + " MB");
        }
        // The try-on and buy handlers know only the cell number from the button's name, so what
        // they need is copied here. It has to match what the cell displays.
        StarCell& kept = m_starCells[static_cast<size_t>(cell - 1)];
        kept           = {item.recordId, item.name, item.slotKind, item.code};
        if (Ctl2D::CCtlEventSink* const buy = hall::Find(hall::Named("StarBuynormal_%d", cell))) {
            buy->SetTipText(item.name);
        }
        // Shown only after the contents are set, and only for cells that hold an item.
        for (const char* name : {"StarAvtnormal_%d", "StarNamenormal_%d", "StarPricenormal_%d",
                                 "StarBuynormal_%d", "StarBagcancel_%d"}) {
            hall::Show(hall::Named(name, cell), true);
        }
    }
    ResetCurrentPack();
}

// On the first star the index stays 0 and that star is shown anew, which also drops what was tried
// on.
void CStateShop::OnStarLeft() {
    GoToStar(std::max(m_starIndex - 1, 0));
}

void CStateShop::OnStarRight() {
    if (m_starIndex + 1 >= m_starCount) {
        return;  // the last star, or none
    }
    GoToStar(m_starIndex + 1);
}

// Only the item page is redrawn. The figure and its tried items stay, and an unchanged position
// costs nothing.
void CStateShop::OnStarScroll(int32_t position) {
    if (position != m_starRow) {
        m_starRow = position;
        ShowStarPage();
    }
}

void CStateShop::OnStarTryOn(Ctl2D::CCtlEventSink* sender) {
    const int32_t cell = ShopStarCell(sender, "StarBagcancel_%d");
    if (cell == 0) {
        return;
    }
    const StarCell& kept = m_starCells[static_cast<size_t>(cell - 1)];
    // A part outside 0..3 (hands, faces, wings) dresses nothing on the star.
    if (ShopStarSlot(kept.part) < 0) {
        return;
    }
    // Keyed by part, so a second top replaces the first while tried trousers stay. ShowStar then
    // rebuilds the whole figure from the layers.
    m_starTried[kept.part] = kept.code;
    ShowStar();
}

void CStateShop::OnStarBuy(Ctl2D::CCtlEventSink* sender) {
    const int32_t           cell = ShopStarCell(sender, "StarBuynormal_%d");
    const CVevivStarInfo* const star = ShopStarAt(m_starIndex);
    if (cell == 0 || star == nullptr || UI() == nullptr) {
        return;
    }
    const StarCell& kept = m_starCells[static_cast<size_t>(cell - 1)];
    // Copied out of the cell because the page can be scrolled and the cell refilled before the
    // question is answered.
    m_starBuyProduct     = kept.productId;
    m_starBuyName        = kept.name;
    UI()->OpenMessageBox(6, 0, 0, 0);
    UI()->SetMessageString(Gbk("是否要为 ") + star->name + Gbk(" 购买 ") + kept.name +
                                  Gbk(" ？购买的道具只能给此明星一人使用。"));
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        // The box may outlive the shop state, so the callback holds a weak pointer instead of
        // capturing this. If the state has gone, the lock fails and the answer is dropped.
        box->m_onAnswer.Add(NewDelegateFn<int32_t>(
            [alive = std::weak_ptr<CStateShop* const>(m_alive)](int32_t answer) {
                if (const auto shop = alive.lock()) {
                    (*shop)->OnStarBuyAnswer(answer);
                }
            }));
    }
}

// Any answer but yes ends the purchase here. The request carries the product kept by OnStarBuy and
// the star's name, and the server's reply comes in through OnStarItemBuyAck.
void CStateShop::OnStarBuyAnswer(int32_t answer) {
    const CVevivStarInfo* const star = ShopStarAt(m_starIndex);
    if (answer != NOTICE_YES || star == nullptr || g_pVevivStarData == nullptr) {
        return;
    }
    g_pVevivStarData->RequestBuyStarItem(m_starBuyProduct, star->name);
}

// Checks the pressed tab and unchecks the others in one pass; the item page is not touched.
void CStateShop::OnStarTab(Ctl2D::CCtlEventSink* sender) {
    for (const char* tab : SHOP_STAR_TABS) {
        shop::Check(tab, shop::Is(sender, tab));
    }
}

// The reply is passed on whole to the star data, which reads the message; nothing in the section
// is redrawn here.
void CStateShop::OnStarItemBuyAck(CMsg& msg) {
    if (g_pVevivStarData == nullptr) {
        return;
    }
    g_pVevivStarData->OnBuyStarItemAck(msg);
}
