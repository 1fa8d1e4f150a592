// The sandbox whole, as a player's client meets it, against the mall's purchases and gifts: each
// is paid from the player's purse in its offer's currency and followed by the moneys as they now
// are; one the purse cannot pay is refused as not enough money and takes nothing.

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
        m_session = m_host.OpenSession(&m_client, m_now);
    }

    std::vector<CMsg> Ask(const CMsg& request) {
        m_host.Deliver(m_session, request, m_now);
        return m_client.Take();
    }

    // The purse as the mall asks for it when it opens.
    Purse Balance() {
        Purse                   purse;
        const std::vector<CMsg> replies = Ask(CMsg(MSG_SHOP_BALANCE_REQUEST));
        for (CMsg reply : replies) {
            if (reply.GetID() == MSG_MONEY) {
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
        {"120 M with the H coins first", Buy(1, 0, 1), MSG_SHOP_BOUGHT, OK,
         {1060, 8800, 35, 260, 0}},
        {"500 M with the 500 voucher", Buy(3, 1), MSG_SHOP_BOUGHT, OK, {1060, 8800, 35, 260, 0}},
        {"8000 G", Buy(4), MSG_SHOP_BOUGHT, OK, {1060, 800, 35, 260, 0}},
        {"6000 G", Buy(9), MSG_SHOP_BOUGHT, NOT_ENOUGH, {1060, 800, 35, 260, 0}},
        {"100 points", Buy(13), MSG_SHOP_BOUGHT, NOT_ENOUGH, {1060, 800, 35, 260, 0}},
        {"40 gold leaves", Buy(34), MSG_SHOP_BOUGHT, OK, {1060, 800, 35, 220, 0}},
        {"an option the catalogue lacks", Buy(999999), MSG_SHOP_BOUGHT, NO_OFFER,
         {1060, 800, 35, 220, 0}},
        {"a list of 450 M and 260 M", BuyList({8, 6}), MSG_BAG_BOUGHT, OK, {350, 800, 35, 220, 0}},
        {"a list of 300 M and 150 M, whole or not at all", BuyList({2, 7}), MSG_BAG_BOUGHT,
         NOT_ENOUGH, {350, 800, 35, 220, 0}},
        {"a gift of 300 M", Give(MSG_SHOP_GIFT, 2), MSG_SHOP_GIVEN, OK, {50, 800, 35, 220, 0}},
        {"a gift of 300 M more", Give(MSG_SHOP_GIFT, 2), MSG_SHOP_GIVEN, NOT_ENOUGH,
         {50, 800, 35, 220, 0}},
        {"the flash sale's product at 480 M", CMsg(MsgWriter(MSG_FLASH_SALE_BUY).i32(50).Get()),
         MSG_FLASH_SALE_BOUGHT, NOT_ENOUGH, {50, 800, 35, 220, 0}},
        {"the flash sale's product as a gift", Give(MSG_FLASH_SALE_GIFT, 50),
         MSG_FLASH_SALE_GIVEN, NOT_ENOUGH, {50, 800, 35, 220, 0}},
        {"an alchemy stone, 100 M", Buy(101183), MSG_SHOP_BOUGHT, NOT_ENOUGH,
         {50, 800, 35, 220, 0}},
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

}  // namespace
