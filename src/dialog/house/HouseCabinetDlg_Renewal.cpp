// Renewing an expired wardrobe item, in the renewal window from the catalogue's price options or
// by the server's offer, and selling one on the server's offer. One offer message (5007) serves
// both: with a renewal pending it is a renewal offer. Renewals spend money and go through the
// security password; the server's item names reach the boxes as strings, never as formats.

#include <algorithm>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "dialog/house/HouseCabinetDlg_local.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

using namespace housecabinet;

namespace {

constexpr size_t CABINET_OFFER_NAME_BYTES = 259;

const char* CabinetCurrencyWord(uint8_t currency) {
    switch (currency) {
        case 0:
            return "G币";
        case 1:
            return "M币";
        case 4:
            return "积分";
        default:
            return "";
    }
}

const char* CabinetRenewText(int32_t result) {
    switch (result) {
        case -1:
            return "商城数据错误";
        case -2:
            return "没有该物品的信息";
        case -3:
            return "G币/M币不足，续费失败：";
        case -4:
            return "该商品没有过期";
        default:
            return "";
    }
}

// The options of a renewal window: those of the price kind, none for a single price.
const std::vector<CItemPriceOption>* CabinetOptionsOf(const CItemInfo& item) {
    if (item.currency == CURRENCY_M) {
        return &item.optionsM;
    }
    return item.currency == CURRENCY_G ? &item.optionsG : nullptr;
}

}  // namespace

void CHouseCabinetDlg::StartRenewal(int32_t shownIndex, bool goldLeaf) {
    if (g_pItemInfoMgr == nullptr || !g_pItemInfoMgr->AreListsBuilt()) {
        CabinetNotice(Gbk("商品列表尚未下载完毕,请稍候再续费"));
        return;
    }
    if (shownIndex < 0 || static_cast<size_t>(shownIndex) >= m_shownList.size()) {
        return;
    }
    m_renewPending      = 1;
    m_renewIndex        = shownIndex;
    const int32_t code  = m_shownList[static_cast<size_t>(shownIndex)].code;
    const auto&   items = g_pItemInfoMgr->GetAllItems();
    for (size_t j = 0; j < items.size(); ++j) {
        if (items[j] != nullptr && items[j]->code == code) {
            OpenRenewWin(j, goldLeaf);
            return;
        }
    }
    CabinetNotice(Gbk("对不起，该商品暂时缺货，无法续买"));
}

void CHouseCabinetDlg::OpenRenewWin(size_t catalogueIndex, bool goldLeaf) {
    if (g_pItemInfoMgr == nullptr) {
        return;
    }
    const auto& items = g_pItemInfoMgr->GetAllItems();
    if (catalogueIndex >= items.size() || items[catalogueIndex] == nullptr) {
        return;
    }
    ShowControl("back2", goldLeaf);
    ShowControl("back1", !goldLeaf);
    SetLabel("CurPrice", "");
    SetLabel("ItemName", "");
    m_renewItem        = nullptr;
    m_priceOptionCount = 0;
    ShowControl("price", true);
    ShowControl("RenewWin", true);
    EnableControl("HouseCabinetWin", false);
    ShowControl("HouseCabinetWin", false);
    const CPlayerInfo* const local = Local();
    if (local != nullptr) {
        SetLabel("G_count", goldLeaf ? std::to_string(local->goldLeaves) + Gbk(" 金叶子")
                                     : std::to_string(local->gMoney) + " G");
        SetLabel("M_count", std::to_string(local->mMoney) + " M");
    }
    const CItemInfo& item = *items[catalogueIndex];
    SetLabel("ItemName", std::string(item.name, strnlen(item.name, sizeof item.name)));
    if (Ctl2D::CCtlAvtShow* const view = View("AvatarItem")) {
        view->ShowItem(item.code, local != nullptr && local->gender == 1 ? 1 : 0);
    }
    m_renewItem      = &item;
    auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(Find("price_list"));
    if (list != nullptr) {
        list->DeleteAllItems();
    }
    if (const std::vector<CItemPriceOption>* const options = CabinetOptionsOf(item)) {
        for (size_t k = 0; k < options->size(); ++k) {
            const std::string text = item.FormatPriceText(static_cast<int32_t>(k), RENEW_FACTOR);
            if (k == 0) {
                m_priceOptionId = static_cast<uint32_t>((*options)[0].recordId);
                SetLabel("CurPrice", text);
            }
            if (list != nullptr) {
                list->AddItem(text.c_str());
            }
            ++m_priceOptionCount;
        }
    } else {
        m_priceOptionId = static_cast<uint32_t>(item.recordId);
        SetLabel("CurPrice", item.FormatPriceText(-1, RENEW_FACTOR));
        ShowControl("price", false);
    }
}

void CHouseCabinetDlg::OnPriceRowSelect(int32_t row) {
    if (m_renewItem != nullptr && row >= 0 && row < m_priceOptionCount) {
        if (const std::vector<CItemPriceOption>* const options = CabinetOptionsOf(*m_renewItem)) {
            if (static_cast<size_t>(row) < options->size()) {
                m_priceOptionId =
                    static_cast<uint32_t>((*options)[static_cast<size_t>(row)].recordId);
                SetLabel("CurPrice", m_renewItem->FormatPriceText(row, RENEW_FACTOR));
            }
        }
    }
    ShowControl("price_list", false);
}

void CHouseCabinetDlg::OnRenewClick() {
    CMsg renew(MSG_ITEM_RENEW);
    renew.WriteData(&m_priceOptionId, sizeof m_priceOptionId);
    CSecurityPassword::GetInstance().Send(renew, 1);
}

// Only the renewal goes: a gift pack's window open beside it stays for its own buttons.
void CHouseCabinetDlg::OnNotRenew(Ctl2D::CCtlEventSink* /*sender*/) {
    ShowControl("RenewWin", false);
    EnableControl("HouseCabinetWin", true);
    ShowControl("HouseCabinetWin", true);
}

void CHouseCabinetDlg::OnPriceButton(Ctl2D::CCtlEventSink* /*sender*/) {
    ToggleFeatureList("price_list");
}

// --- offers -------------------------------------------------------------------------------------

void CHouseCabinetDlg::OnItemOfferAck(CMsg& msg) {
    int32_t result = -1;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad() || result != 0) {
        return;
    }
    std::string name;
    int32_t     sale = 0, price = 0;
    int16_t     days     = 0;
    uint8_t     currency = 0;
    msg >> name;
    msg.ReadData(&sale, sizeof sale);
    msg.ReadData(&days, sizeof days);
    msg.ReadData(&currency, sizeof currency);
    msg.ReadData(&price, sizeof price);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the wardrobe's offer is short; ignored");
        return;
    }
    name = GbkTruncate(name, CABINET_OFFER_NAME_BYTES);
    if (UI() == nullptr) {
        return;
    }
    if (m_renewPending != 0) {
        m_renewCurrency = currency;
        m_renewPrice    = price;
        if (price != 0) {
            UI()->OpenMessageBox(3, 0, 0, 0);
            UI()->SetMessageString(Gbk("该物品已到期，花费") + std::to_string(price) +
                                          Gbk(CabinetCurrencyWord(currency)) + Gbk("可继续使用") +
                                          std::to_string(days) + Gbk("天"));
            AnswerTo(&CHouseCabinetDlg::OnRenewConfirm);
        } else {
            CabinetNotice(Gbk("该物品不能续费"));
            m_renewIndex = -1;
        }
        m_renewPending = 0;
        return;
    }
    m_salePrice = sale;
    UI()->OpenMessageBox(3, 0, 0, 0);
    UI()->SetMessageString(name + Gbk("出售价格：") + std::to_string(sale) + Gbk("G币"));
    AnswerTo(&CHouseCabinetDlg::OnSellConfirm);
}

void CHouseCabinetDlg::OnRenewConfirm(int32_t answer) {
    if (answer != NOTICE_OK) {
        m_renewPrice = 0;
        return;
    }
    if (IsCoatTab() && m_renewIndex >= 0 &&
        static_cast<size_t>(m_renewIndex) < m_shownList.size()) {
        CMsg           renew(MSG_ITEM_RENEW);
        const uint16_t position = m_shownList[static_cast<size_t>(m_renewIndex)].slotNo;
        renew.WriteData(&position, sizeof position);
        CSecurityPassword::GetInstance().Send(renew, 1);
    }
    UnselectSlots();
}

void CHouseCabinetDlg::OnSellConfirm(int32_t answer) {
    if (answer != NOTICE_OK) {
        m_salePrice = 0;
        return;
    }
    if (IsCoatTab() && m_selection >= 0 && static_cast<size_t>(m_selection) < m_shownList.size()) {
        CMsg           sell(MSG_ITEM_SELL);
        const uint16_t position = m_shownList[static_cast<size_t>(m_selection)].slotNo;
        sell.WriteData(&position, sizeof position);
        GameSend(sell, 1);
        m_selection = -1;
    }
    UnselectSlots();
}

// --- results ------------------------------------------------------------------------------------

void CHouseCabinetDlg::OnRenewAck(CMsg& msg) {
    int32_t result = -1, fame = 0, code = 0;
    msg.ReadData(&result, sizeof result);
    if (!msg.IsBad() && result == 0) {
        msg.ReadData(&fame, sizeof fame);
        msg.ReadData(&code, sizeof code);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the renewal reply is short; ignored");
        return;
    }
    if (result != 0) {
        CabinetNotice(Gbk(CabinetRenewText(result)));
    } else if (m_renewIndex >= 0 && static_cast<size_t>(m_renewIndex) < m_shownList.size() &&
               m_shownList[static_cast<size_t>(m_renewIndex)].code == code) {
        AskForList();
        CabinetSendEmpty(MSG_ITEM_LIST_MORE);
        CabinetSendEmpty(MSG_PURCHASE_REFRESH);
        std::string text = Gbk("续费成功");
        if (fame >= 1) {
            text += Gbk("\n(本次续费使您获得") + std::to_string(fame) + Gbk("知名度)");
        }
        if (UI() != nullptr) {
            UI()->OpenMessageBox(1, 1, 0, 1);
            UI()->SetMessageString(text);
        }
    }
    ReturnToWardrobe();
}

void CHouseCabinetDlg::OnSellAck(CMsg& msg) {
    uint16_t position = 0;
    int32_t  result   = -1;
    msg.ReadData(&position, sizeof position);
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad() || result != 0) {
        return;
    }
    const auto matches  = [position](const CMyItem& item) { return item.slotNo == position; };
    bool       fromFull = false, fromGift = false;
    if (auto it = std::find_if(m_fullList.begin(), m_fullList.end(), matches);
        it != m_fullList.end()) {
        // The shown list is a copy of part of the full one: the sold item leaves it too, or
        // the page would still offer it.
        const int32_t code  = it->code;
        auto          shown = std::find_if(m_shownList.begin(), m_shownList.end(),
                                           [position, code](const CMyItem& item) {
                                      return item.slotNo == position && item.code == code;
                                  });
        if (shown != m_shownList.end()) {
            m_shownList.erase(shown);
        }
        m_fullList.erase(it);
        fromFull = true;
    } else if (auto gift = std::find_if(m_giftList.begin(), m_giftList.end(), matches);
               gift != m_giftList.end()) {
        m_giftList.erase(gift);
        fromGift = true;
    }
    if (CPlayerInfo* const local = Local()) {
        local->gMoney = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{local->gMoney} + m_salePrice, INT32_MIN, INT32_MAX));
        SetLabel("Money_G", std::to_string(local->gMoney));
    }
    m_salePrice = 0;
    if (fromFull && IsCoatTab()) {
        ClearPage();
        if (m_shownList.size() > static_cast<size_t>(m_firstIndex)) {
            FillWearPage();
        }
    } else if (fromGift && IsGiftTab()) {
        ClearPage();
        if (m_giftList.size() > static_cast<size_t>(m_giftFirst)) {
            FillGiftPage();
        }
    }
}
