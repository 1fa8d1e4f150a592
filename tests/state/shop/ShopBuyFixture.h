#pragma once

// The mall's buy and gift dialogs on their sample layouts over the mall: items, packs and
// replies as the server sends them, and the dialogs opened, answered and read back.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "MsgWriter.h"
#include "ShopFixture.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/shop/ShopBuyAllDlg.h"
#include "dialog/shop/ShopDlg.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace shopbuy {

inline constexpr const char* SHOP_DLG_LAYOUTS[] = {
    "ShopDlg.xml",       "ShopPetDlg.xml",     "JinBiNormalBuy.xml",  "ShopGiftDlg.xml",
    "ShopPetGift.xml",   "ShopPackDlg.xml",    "ShopPackGiftDlg.xml", "ShopOnsaleDlg.xml",
    "ShopBuyAllDlg.xml", "ShoppingBagDlg.xml",
};

inline CItemPriceOption Option(int32_t id, int32_t price, int16_t days = 30) {
    CItemPriceOption option;
    option.recordId = id;
    option.price    = price;
    option.days     = days;
    return option;
}

// An item for M coins (or G coins) with its options.
inline std::unique_ptr<CItemInfo> Item(int32_t code, int32_t category,
                                       std::vector<CItemPriceOption> options,
                                       uint8_t                       currency = CURRENCY_M) {
    auto item      = std::make_unique<CItemInfo>();
    item->recordId = 7000 + code % 1000;
    item->code     = code;
    item->category = category;
    item->currency = currency;
    item->days     = 30;
    SetText(item->name, Gbk("外套"));
    for (CItemPriceOption& option : options) {
        option.currency = currency;
    }
    (currency == CURRENCY_M ? item->optionsM : item->optionsG) = std::move(options);
    return item;
}

inline std::unique_ptr<CSetInfo> Pack(int32_t category, int16_t count) {
    auto pack      = std::make_unique<CSetInfo>();
    pack->recordId = 9100;
    pack->code     = 9100;
    pack->category = category;
    pack->currency = CURRENCY_M;
    SetText(pack->name, Gbk("礼包"));
    pack->optionsM = {Option(9101, 600)};
    for (size_t k = 0; k < CSetInfo::SLOTS; ++k) {
        pack->slots[k].code      = k < 2 ? 40000 + static_cast<int32_t>(k) : 0x7fffffff;
        pack->slots[k].packCount = count;
    }
    return pack;
}

inline CMsg VoucherCount(uint8_t count) {
    return MsgWriter(MSG_VOUCHER_COUNT).i32(0).u8(count).Get();
}

inline CMsg PetDiscount(uint8_t status, int32_t value) {
    return MsgWriter(MSG_PET_DISCOUNT).u8(status).i32(value).Get();
}

inline std::vector<uint8_t> Body(const CMsg& msg) {
    return {msg.GetBody(), msg.GetBody() + msg.GetBodySize()};
}

// The password typed and the server's word that it is right: the guard releases what it held.
inline void PassThePassword(CSecurityPassword& guard) {
    std::string password = "123456";
    guard.OnDialogOk(password);
    guard.OnVerifyResult(MsgWriter(MSG_SECURITY_PASSWORD_RESULT).u8(0).Get());
}

inline std::array<const CItemInfo*, CShopBuyAllDlg::TRIED> Tried(
    const std::vector<const CItemInfo*>& items) {
    std::array<const CItemInfo*, CShopBuyAllDlg::TRIED> tried{};
    for (size_t i = 0; i < items.size() && i < tried.size(); ++i) {
        tried[i] = items[i];
    }
    return tried;
}

class ShopBuy : public CShopFixture {
protected:
    // A catalogue of `count` hairs, shown on the hair page.
    void OpenOnHairs(int32_t count) {
        std::vector<PageRecord> records;
        for (int32_t i = 0; i < count; ++i) {
            records.push_back({100 + i, 40000 + i, "hair", 1});
        }
        BuildCatalogue(records);
        ShowHairPage();
    }
    // The mall opened on the hair page (the player's gender, M coins), filled, its notice shut.
    void ShowHairPage() {
        Open();
        ClickOn("Shop_2");  // hair, the player's gender, M coins
        for (int32_t pass = 0; pass < CStateShop::FILL_PASSES; ++pass) {
            Step(CStateShop::FILL_PASS_MS);
        }
        m_ui.CloseMessageBox();
        m_net->sent.clear();
    }

    ShopBuy() {
        for (const char* layout : SHOP_DLG_LAYOUTS) {
            Install(std::string("ShopDlg/") + layout);
        }
        Local().gMoney = 1000;
        Local().mMoney = 1000;
    }
    ~ShopBuy() override {
        CSecurityPassword::GetInstance().ResetSession();
        g_bShopGiftMode = 0;
    }

    // The mall on a category page of M coins, the catalogue's wait box closed.
    void OpenShop(const char* category = "hair") {
        Open();
        m_ui.CloseMessageBox();
        if (category != nullptr) {
            ClickOn(category);
        }
        m_net->sent.clear();
    }
    template <class D>
    D& Run(ShopDialog slot, std::unique_ptr<D> dialog) {
        D& shown = *dialog;
        m_shop->OpenDialog(slot, std::move(dialog));
        shown.Run();
        // The layer takes no input until its opening effects have ended.
        for (int frame = 0; frame < 50 && !shown.IsOpened() && !shown.IsClosed(); ++frame) {
            Step(20);
        }
        return shown;
    }
    CShopDlg& Buy(const CItemInfo& item, bool pet = false, bool goldLeaf = false, int32_t mode = 0,
                  int32_t fixedPrice = 0) {
        return Run(ShopDialog::Buy, std::make_unique<CShopDlg>(pet, &item, m_shop.get(), goldLeaf,
                                                               mode, fixedPrice));
    }
    // The dialog of the slot closed (its closing effect over) within a second.
    bool Gone(ShopDialog slot) {
        for (int frame = 0; frame < 50 && m_shop->GetDialog(slot) != nullptr; ++frame) {
            Step(20);
        }
        return m_shop->GetDialog(slot) == nullptr;
    }
    void Answer(int32_t code) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(code);
    }
    void Choose(const std::string& list, int32_t row) {
        auto* const combo = m_ui.FindControlAs<Ctl2D::CCtlComboButton>(list);
        ASSERT_NE(combo, nullptr) << list;
        combo->m_onMemberClick.Invoke(combo, row);
    }
    std::string Text(const std::string& name) {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    std::vector<CMsg> Sent(uint16_t id) const {
        std::vector<CMsg> found;
        for (const CMsg& msg : m_net->sent) {
            if (msg.GetID() == id) {
                found.push_back(msg);
            }
        }
        return found;
    }
    void SetLevel(int level) {
        Local().experience = ExperienceOfLevel(level);
        Local().UpdateLevel();
    }
};

}  // namespace shopbuy
