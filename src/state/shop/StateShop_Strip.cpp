// The recommendation strip: after a try-on from the grid the shop asks the recommendation
// service for items that go with the tried one and shows up to three of them in three rows that
// act as grid cells do. Each row's action runs with the strip's cells in force and puts the
// grid's back afterwards. On this platform the service recommends nothing, so the strip stays
// hidden.

#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/RecommendClient.h"
#include "platform/LogMgr.h"
#include "state/shop/StateShop.h"
#include "state/shop/StateShop_local.h"
#include "system/PackFile.h"

namespace {

// A gendered entry needs a dress entry with a mesh to show on its figure; others always show.
bool StripCanShow(const CItemInfo& entry) {
    if (entry.gender != GENDER_FEMALE && entry.gender != GENDER_MALE) {
        return true;
    }
    return !FindDressInfo(entry.code).meshName.empty();
}

}  // namespace

void CStateShop::BindStripRows() {
    auto& s = m_strip;
    for (size_t i = 0; i < s.frame.size(); ++i) {
        const auto row = static_cast<int32_t>(i) + 1;
        s.frame[i]     = hall::Find(hall::Named("recommended_%d", row));
        s.view[i] = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find(hall::Named("rmd_avt_%d", row)));
        s.buy[i]  = hall::Find(hall::Named("rmd_buy_%d", row));
        s.gift[i] = hall::Find(hall::Named("rmd_present_%d", row));
        s.bag[i]  = hall::Find(hall::Named("rmd_shoppingbag_%d", row));
        s.fit[i]  = hall::Find(hall::Named("rmd_fit_%d", row));
        s.bagCancel[i] = hall::Find(hall::Named("rmd_bagcancel_%d", row));
        s.name[i]  = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(hall::Named("rmd_name_%d", row)));
        s.price[i] = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(hall::Named("rmd_price_%d", row)));
        s.oldPrice[i] =
            dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(hall::Named("rmd_priceold_%d", row)));
        s.level[i]  = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(hall::Named("rmd_lv_%d", row)));
        s.isNew[i]  = hall::Find(hall::Named("rmd_new_%d", row));
        s.hot[i]    = hall::Find(hall::Named("rmd_hot_%d", row));
        s.onSale[i] = hall::Find(hall::Named("rmd_onsale_%d", row));
        s.jinhua[i] = hall::Find(hall::Named("rmd_jinhua_%d", row));
    }
    // Each row action: the strip's cells in force, the grid's handler, the grid's cells back.
    const auto wrap = [this](const char* format,
                             void (CStateShop::*handler)(Ctl2D::CCtlEventSink*)) {
        for (int32_t row = 1; row <= STRIP_ROWS; ++row) {
            Bind(hall::Named(format, row), [this, handler](Ctl2D::CCtlEventSink* sender) {
                SelectCellSet(ShopCells::Strip);
                (this->*handler)(sender);
                SelectCellSet(ShopCells::Grid);
            });
        }
    };
    wrap("rmd_buy_%d", &CStateShop::OnBuy);
    wrap("rmd_present_%d", &CStateShop::OnGift);
    wrap("rmd_shoppingbag_%d", &CStateShop::OnAddToBag);
    wrap("rmd_fit_%d", &CStateShop::OnTryOn);
    // The pointer moving over a row's bag-cancel button runs the grid's handler with the strip's
    // cells in force.
    for (int32_t row = 1; row <= STRIP_ROWS; ++row) {
        if (Ctl2D::CCtlEventSink* const cancel = hall::Find(hall::Named("rmd_bagcancel_%d", row))) {
            cancel->m_onMouseMove.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
                [this](Ctl2D::CCtlEventSink* sender, int32_t x, int32_t y) {
                    SelectCellSet(ShopCells::Strip);
                    OnBagCancelMoveOver(sender, x, y);
                    SelectCellSet(ShopCells::Grid);
                }));
        }
    }
}

void CStateShop::OnBagCancelMoveOver(Ctl2D::CCtlEventSink* /*sender*/, int32_t /*x*/,
                                     int32_t /*y*/) {
    // Nothing to do yet: the grid's cells and the strip's rows share this one handler, so what
    // a move-over comes to do reaches both sets.
}

void CStateShop::RecommendFor(int32_t code) {
    ResetStrip();
    const std::string    text = std::to_string(code);
    std::vector<int32_t> result;
    if (g_pRecommendClient != nullptr) {
        g_pRecommendClient->Recommend(text, 3, m_shownGender != 0 ? 1 : 0, result);
    }
    if (result.empty() || m_catalogue == nullptr) {
        return;  // the rows stay hidden; the last entries are kept
    }
    m_recommended.clear();
    const ItemList& entries = m_catalogue->GetForSaleItems();
    for (const int32_t wanted : result) {
        if (m_recommended.size() >= static_cast<size_t>(STRIP_ROWS)) {
            break;
        }
        for (CItemInfo* const entry : entries) {
            if (entry != nullptr && entry->code == wanted && StripCanShow(*entry)) {
                m_recommended.push_back(entry);
                break;
            }
        }
    }
    SelectCellSet(ShopCells::Strip);
    for (size_t i = 0; i < m_recommended.size(); ++i) {
        PreloadItem(m_recommended[i]->code);
        FillCell(m_cells, static_cast<int32_t>(i), *m_recommended[i]);
    }
    SelectCellSet(ShopCells::Grid);
}

