// Any bodies of the mall's result replies (5003, 59001, 5009, 59007, 5017, 5021) into one of
// the eight buy and gift dialogs after it sent its request: byte 0 picks the dialog, then each
// reply is an id selector, a body length and the body, so a friend-pays list may run on through
// several bills. The dialogs have no layout and no shop; the local player is a record.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "FuzzMessage.h"
#include "dialog/shop/ShopBuyAllDlg.h"
#include "dialog/shop/ShopDlg.h"
#include "dialog/shop/ShopGiftDlg.h"
#include "dialog/shop/ShopOnsaleDlg.h"
#include "dialog/shop/ShopPackDlg.h"
#include "dialog/shop/ShopPackGiftDlg.h"
#include "dialog/shop/ShopPetGiftDlg.h"
#include "dialog/shop/ShoppingBagDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"

namespace fuzz_shop_results {

namespace {

constexpr uint16_t kIds[] = {
    MSG_SHOP_BOUGHT,      MSG_FLASH_SALE_BOUGHT, MSG_SHOP_GIVEN,
    MSG_FLASH_SALE_GIVEN, MSG_SHOP_BILLED,       MSG_BAG_BOUGHT,
};

// A dialog that has sent its request and awaits the result.
template <class D>
class Awaiting : public D {
public:
    using D::D;
    void Request() {
        this->m_nPayKind = CShopDlgBase::PAY_FRIEND;  // a list bills its items one by one
        this->SendGuarded(CMsg(MSG_SHOP_BILL));
    }
};

template <class D, class... Args>
std::unique_ptr<CShopDlgBase> Make(Args&&... args) {
    auto dialog = std::make_unique<Awaiting<D>>(std::forward<Args>(args)...);
    dialog->Request();
    return dialog;
}

struct World {
    World() {
        GameLinks links;
        links.send = [](const CMsg&, int) {};
        SetGameLinks(std::move(links));
        CSecurityPassword::GetInstance().ResetSession();
        players.AddPlayer(FuzzPlayer("p1"), true, true);
        item.code     = 30002;
        item.category = 5;
        item.currency = CURRENCY_M;
        CItemPriceOption option;
        option.recordId = 11;
        item.optionsM   = {option, option, option};
        pack.code       = 9100;
        pack.category   = 14000;
        tried.fill(&item);
    }
    std::unique_ptr<CShopDlgBase> Open(uint8_t which) {
        switch (which % 8) {
            case 0:
                return Make<CShopDlg>(false, &item, nullptr, false, 0, 0);
            case 1:
                return Make<CShopGiftDlg>(&item, nullptr, 0);
            case 2:
                return Make<CShopPetGiftDlg>(&item, nullptr, 0);
            case 3:
                return Make<CShopPackDlg>(&pack, nullptr, 0);
            case 4:
                return Make<CShopPackGiftDlg>(&pack, nullptr);
            case 5:
                return Make<CShopOnsaleDlg>(&item, nullptr);
            case 6:
                return Make<CShopBuyAllDlg>(nullptr, tried, nullptr);
            default:
                return Make<CShoppingBagDlg>(0, 0, "", std::vector<const CItemInfo*>{&item, &item},
                                             std::vector<const CSetInfo*>{}, nullptr);
        }
    }
    CPlayerInfoMgr                                      players;
    CItemInfo                                           item;
    CSetInfo                                            pack;
    std::array<const CItemInfo*, CShopBuyAllDlg::TRIED> tried{};
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World& world = *new World;
    if (size < 1) {
        return 0;
    }
    std::unique_ptr<CShopDlgBase> dialog = world.Open(data[0]);
    size_t                        at     = 1;
    while (at + 2 <= size) {
        const uint16_t id    = kIds[data[at] % std::size(kIds)];
        const size_t   bytes = std::min<size_t>(data[at + 1], size - at - 2);
        CMsg           msg   = FuzzMessage(id, data + at + 2, bytes);
        dialog->OnMsg(&msg);
        dialog->Update();
        at += 2 + bytes;
    }
    return 0;
}

}  // namespace fuzz_shop_results
