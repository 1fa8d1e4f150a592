// The sandbox whole, as a player's client meets it, against the mall's purchases and gifts: each
// is paid from the player's purse in its offer's currency, at the price the mall's dialogs show,
// and followed by the moneys as they now are; one the purse cannot pay is refused as not enough
// money and takes nothing. The flash sale sells its stock, two pieces to a player; a G-priced
// offer cannot be given; the vouchers are counted.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MsgWriter.h"
#include "gamedata/player/PlayerNotices.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "ScriptClients.h"

namespace {

// What the mall shows of the purse: M, G, P and the gold leaves of 2087, the H coins of 5029.
struct Purse {
    int32_t m = 0, g = 0, p = 0, leaves = 0, h = 0;
    bool    operator==(const Purse&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Purse& purse) {
    return out << purse.m << " M, " << purse.g << " G, " << purse.p << " P, " << purse.leaves
               << " leaves, " << purse.h << " H";
}

// The purchase requests as the mall's dialogs write them.
CMsg Buy(int32_t option, uint8_t voucher = 0, int32_t useHCoins = 0) {
    MsgWriter msg(MSG_SHOP_BUY);
    msg.i32(option).u8(0).u8(voucher);
    if (voucher == 0) {
        msg.i32(useHCoins);
    }
    return msg.Get();
}
CMsg BuyList(const std::vector<int32_t>& options) {
    return MsgWriter(MSG_BAG_BUY).i32(static_cast<int32_t>(options.size())).i32s(options).Get();
}
CMsg Give(uint16_t id, int32_t option) {
    MsgWriter msg(id);
    msg.str(Gbk("小白")).str(Gbk("礼物")).str(Gbk("送给你")).i32(option);
    if (id == MSG_SHOP_GIFT) {
        msg.u8(0);
    }
    return msg.Get();
}

int32_t ResultOf(CMsg msg) {
    msg.Clear();
    int32_t result = 1;
    msg.ReadData(&result, 4);
    return result;
}

class SandboxShop : public testing::Test {
protected:
    SandboxShop() : m_host([this](const std::string& line) { m_output += line + "\n"; }) {}

    void SetUp() override {
        std::string error;
        for (const SandboxPart& part : SandboxParts()) {
            ASSERT_TRUE(m_host.AddPart(part.text, std::string(part.name), error)) << error;
        }
        ASSERT_TRUE(m_host.Load(SandboxScript(), "sandbox.lua", error)) << error;
        m_host.SetParam("mall_news", "0");
        m_host.SetParam("flash_wait_s", "0");
        m_host.SetParam("flash_stock", "50");
        SetParams();
        m_session = m_host.OpenSession(&m_client, m_now);
    }

    virtual void SetParams() {}

    // The first reply's result; the vouchers the mall counts (63443).
    static int32_t FirstResult(const std::vector<CMsg>& replies) {
        return replies.empty() ? 1 : ResultOf(replies[0]);
    }
    uint8_t Vouchers() {
        const std::vector<CMsg> replies = Ask(CMsg(MSG_VOUCHER_COUNT_REQUEST));
        EXPECT_EQ(FirstResult(replies), 0);
        if (replies.empty()) {
            return 255;
        }
        CMsg reply = replies[0];
        reply.Clear();
        int32_t result  = 0;
        uint8_t count   = 255;
        reply.ReadData(&result, 4).ReadData(&count, 1);
        return count;
    }

    std::vector<CMsg> Ask(const CMsg& request) {
        m_host.Deliver(m_session, request, m_now);
        return m_client.Take();
    }

    // The purse as the mall asks for it when it opens, and the pet discount's status told with
    // it (5022), NOT_TOLD without one.
    Purse Balance() {
        Purse                   purse;
        m_petStatus                     = NOT_TOLD;
        const std::vector<CMsg> replies = Ask(CMsg(MSG_SHOP_BALANCE_REQUEST));
        for (CMsg reply : replies) {
            if (reply.GetID() == MSG_PET_DISCOUNT) {
                reply.Clear();
                reply.ReadData(&m_petStatus, 1);
            } else if (reply.GetID() == MSG_MONEY) {
                purse = Money(reply);
            } else if (reply.GetID() == MSG_SHOP_BALANCE) {
                reply.Clear();
                int32_t result = -1;
                reply.ReadData(&result, 4).ReadData(&purse.h, 4);
                EXPECT_EQ(result, 0);
            }
        }
        return purse;
    }

    // A money update read as the mall reads it; the H coins are not in it, the gold leaves
    // (-1 without them) only in the answer to the mall's own question.
    static Purse Money(CMsg msg) {
        msg.Clear();
        const std::optional<MoneyUpdate> money = ReadMoneyUpdate(msg);
        EXPECT_TRUE(money.has_value()) << "2087 reads whole";
        if (!money) {
            return {};
        }
        return {money->m, money->g, money->p, money->goldLeaves.value_or(-1), 0};
    }

    static constexpr uint8_t NOT_TOLD = 255;
    uint8_t                  m_petStatus = NOT_TOLD;
    CServerScriptHost m_host;
    CRecordingScriptClient m_client;
    uint64_t          m_now     = 1000;
    int               m_session = 0;
    std::string       m_output;
};

// One session's purchases in turn, from the sample player's purse of 3000 M, 8800 G, 35 P,
// 260 gold leaves and 60 H, at the sample catalogue's prices.
TEST_F(SandboxShop, EachPurchaseIsPaidInItsCurrencyAndOneThePurseCannotPayIsRefused) {
    const Purse start{3000, 8800, 35, 260, 60};
    ASSERT_EQ(Balance(), start) << m_output;

    constexpr int32_t OK = 0, NOT_ENOUGH = -3, NO_OFFER = -1;
    const struct {
        const char* what;
        CMsg        request;
        uint16_t    reply;
        int32_t     result;
        Purse       after;
    } steps[] = {
        // clang-format off
        {"the featured outfit, 1880 M", Buy(68), MSG_SHOP_BOUGHT, OK, {1120, 8800, 35, 260, 60}},
        {"a second outfit, 1980 M", Buy(69), MSG_SHOP_BOUGHT, NOT_ENOUGH,
         {1120, 8800, 35, 260, 60}},
        {"a 120 M look at the pet's 8.5, 102 M, with the H coins first", Buy(1, 0, 1),
         MSG_SHOP_BOUGHT, OK, {1078, 8800, 35, 260, 0}},
        {"500 M with the 500 voucher", Buy(3, 1), MSG_SHOP_BOUGHT, OK, {1078, 8800, 35, 260, 0}},
        {"8000 G", Buy(4), MSG_SHOP_BOUGHT, OK, {1078, 800, 35, 260, 0}},
        {"6000 G", Buy(9), MSG_SHOP_BOUGHT, NOT_ENOUGH, {1078, 800, 35, 260, 0}},
        {"100 points", Buy(13), MSG_SHOP_BOUGHT, NOT_ENOUGH, {1078, 800, 35, 260, 0}},
        {"40 gold leaves", Buy(34), MSG_SHOP_BOUGHT, OK, {1078, 800, 35, 220, 0}},
        {"an option the catalogue lacks", Buy(999999), MSG_SHOP_BOUGHT, NO_OFFER,
         {1078, 800, 35, 220, 0}},
        {"a list of 450 M and 260 M", BuyList({8, 6}), MSG_BAG_BOUGHT, OK, {368, 800, 35, 220, 0}},
        {"a list of 300 M and 150 M, whole or not at all", BuyList({2, 7}), MSG_BAG_BOUGHT,
         NOT_ENOUGH, {368, 800, 35, 220, 0}},
        {"a gift of 300 M", Give(MSG_SHOP_GIFT, 2), MSG_SHOP_GIVEN, OK, {68, 800, 35, 220, 0}},
        {"a gift of 300 M more", Give(MSG_SHOP_GIFT, 2), MSG_SHOP_GIVEN, NOT_ENOUGH,
         {68, 800, 35, 220, 0}},
        {"the flash sale's product at 480 M", CMsg(MsgWriter(MSG_FLASH_SALE_BUY).i32(50).Get()),
         MSG_FLASH_SALE_BOUGHT, NOT_ENOUGH, {68, 800, 35, 220, 0}},
        {"the flash sale's product as a gift", Give(MSG_FLASH_SALE_GIFT, 50),
         MSG_FLASH_SALE_GIVEN, NOT_ENOUGH, {68, 800, 35, 220, 0}},
        {"an alchemy stone, 100 M", Buy(101183), MSG_SHOP_BOUGHT, NOT_ENOUGH,
         {68, 800, 35, 220, 0}},
        // clang-format on
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const std::vector<CMsg> replies = Ask(step.request);
        ASSERT_FALSE(replies.empty()) << m_output;
        EXPECT_EQ(replies[0].GetID(), step.reply);
        EXPECT_EQ(ResultOf(replies[0]), step.result);
        if (step.result == OK) {
            // Paid: the moneys follow at once, for the dialogs that ask for nothing after it;
            // without the gold leaves, which the hall would read as its rank.
            ASSERT_EQ(replies.size(), 2u);
            ASSERT_EQ(replies[1].GetID(), MSG_MONEY);
            Purse told  = step.after;
            told.leaves = -1;
            told.h      = 0;
            EXPECT_EQ(Money(replies[1]), told);
        } else {
            EXPECT_EQ(replies.size(), 1u) << "a refusal changes no money";
        }
        EXPECT_EQ(Balance(), step.after);
    }
    EXPECT_EQ(m_output.find("FAIL"), std::string::npos) << m_output;
}

// What the dialogs show is what is taken: the pet's 8.5 off a look until one purchase has used it
// (the mall then hears so once: status 1), full price for what it leaves alone, the bag's 90 % on a
// list of 1000 M or more; a G-priced offer is neither given nor billed; a 1000 M voucher takes
// two of the count, and too few are refused.
TEST_F(SandboxShop, TheDialogsPricesAreTakenAndTheVouchersCounted) {
    Balance();
    ASSERT_EQ(m_petStatus, 0) << m_output;
    ASSERT_EQ(Vouchers(), 2);
    constexpr uint8_t NONE = NOT_TOLD;
    constexpr int32_t OK = 0, G_GIFT = -6, NO_VOUCHERS = -21;
    CMsg              billG = MsgWriter(MSG_SHOP_BILL).str(Gbk("小白")).i32(4).Get();
    const struct {
        const char* what;
        CMsg        request;
        int32_t     result;
        int32_t     m, g;
        uint8_t     petStatus, vouchers;
    } steps[] = {
        // clang-format off
        {"a list of 500, 450 and 260 M at the bag's 90 %", BuyList({3, 8, 6}), OK, 1911, 8800, 0, 2},
        {"an outfit keeps its price", Buy(17), OK, 411, 8800, 0, 2},
        {"a G-priced offer given", Give(MSG_SHOP_GIFT, 4), G_GIFT, 411, 8800, 0, 2},
        {"a G-priced offer billed", billG, G_GIFT, 411, 8800, 0, 2},
        {"水蓝上衣, 300 M, at the pet's 8.5", Buy(32), OK, 156, 8800, 1, 2},
        {"a 150 M look at its price once the discount is used", Buy(7), OK, 6, 8800, NONE, 2},
        {"a 120 M look with the 1000 voucher, two of the count", Buy(1, 2), OK, 6, 8800, NONE, 0},
        {"the 500 voucher with none left", Buy(1, 1), NO_VOUCHERS, 6, 8800, NONE, 0},
        // clang-format on
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(FirstResult(Ask(step.request)), step.result) << m_output;
        const Purse now = Balance();
        EXPECT_EQ(now.m, step.m);
        EXPECT_EQ(now.g, step.g);
        EXPECT_EQ(m_petStatus, step.petStatus);
        EXPECT_EQ(Vouchers(), step.vouchers);
    }
}

// A flash sale of three pieces: the player's two go, a third is over the limit, and once other
// buyers have taken the rest (a piece every 4 s) the sale is sold out; so it is once it is over.
class SandboxFlashSale : public SandboxShop {
    void SetParams() override { m_host.SetParam("flash_stock", "3"); }
};

TEST_F(SandboxFlashSale, SellsItsStockTwoPiecesToAPlayer) {
    constexpr int32_t OK = 0, SOLD_OUT = -102, OVER_THE_LIMIT = -103;
    const auto buy  = [] { return CMsg(MsgWriter(MSG_FLASH_SALE_BUY).i32(50).Get()); };
    const struct {
        const char* what;
        uint64_t    at;  // seconds into the sale
        CMsg        request;
        int32_t     result;
    } steps[] = {
        {"a piece bought", 0, buy(), OK},
        {"a piece given", 0, Give(MSG_FLASH_SALE_GIFT, 50), OK},
        {"a third, over the limit", 0, buy(), OVER_THE_LIMIT},
        {"a third given, over the limit", 0, Give(MSG_FLASH_SALE_GIFT, 50), OVER_THE_LIMIT},
        {"the next product, not on sale", 0, CMsg(MsgWriter(MSG_FLASH_SALE_BUY).i32(49).Get()),
         SOLD_OUT},
        {"the last piece gone to another", 4, buy(), SOLD_OUT},
        {"after the sale, in the next one's wait", 200, buy(), SOLD_OUT},
    };
    const uint64_t start = m_now;
    Ask(CMsg(MSG_FLASH_SALE_POLL));  // the sale's clock starts
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        m_now = start + step.at * 1000;
        EXPECT_EQ(FirstResult(Ask(step.request)), step.result) << m_output;
    }
    EXPECT_EQ(Balance().m, 3000 - 2 * 480);
}

// The treasure house's refresh, after the sample player's three of the day: 100 M each from the
// same purse, every second one finding the devil and taking nothing, one the purse cannot pay
// refused (1).
TEST_F(SandboxShop, TheTreasureHousesRefreshIsPaidAsItsDialogSays) {
    constexpr int32_t OK = 0, DEVIL = -1, NOT_ENOUGH = 1;
    const CMsg        refresh(MSG_TREASURE_REFRESH);
    const struct {
        CMsg    request;
        int32_t result;
        int32_t m;
    } steps[] = {
        {refresh, OK, 2900},         {refresh, DEVIL, 2900},
        {BuyList({16, 17}), OK, 200},  // 3000 M at the bag's 90 %
        {refresh, OK, 100},          {refresh, DEVIL, 100},
        {refresh, OK, 0},            {refresh, DEVIL, 0},
        {refresh, NOT_ENOUGH, 0},
    };
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(FirstResult(Ask(step.request)), step.result) << m_output;
        EXPECT_EQ(Balance().m, step.m);
    }
}

}  // namespace
