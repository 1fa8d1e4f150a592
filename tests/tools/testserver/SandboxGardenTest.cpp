// The sandbox whole against the garden asks: the hall's ask (place 1 after the hall's own mail
// list) gets the player's own garden, as the own house's does; the shared house's ask (place 0)
// gets the house's pots.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MsgWriter.h"
#include "ScriptClients.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

class SandboxGarden : public testing::Test {
protected:
    SandboxGarden() : m_host([this](const std::string& line) { m_output += line + "\n"; }) {}

    void SetUp() override {
        std::string error;
        for (const SandboxPart& part : SandboxParts()) {
            ASSERT_TRUE(m_host.AddPart(part.text, std::string(part.name), error)) << error;
        }
        ASSERT_TRUE(m_host.Load(SandboxScript(), "sandbox.lua", error)) << error;
        m_host.SetParam("house_items", "0");
        m_host.SetParam("invite_ms", "0");
        m_session = m_host.OpenSession(&m_client, m_now);
        m_client.Take();
    }

    std::vector<CMsg> Ask(const CMsg& request) {
        m_host.Deliver(m_session, request, m_now);
        return m_client.Take();
    }

    // The garden list among the replies: its result and its pots' numbers and plants.
    static std::vector<std::pair<uint8_t, uint8_t>> PotsOf(const std::vector<CMsg>& replies) {
        for (CMsg reply : replies) {
            if (reply.GetID() != MSG_GARDEN) {
                continue;
            }
            reply.Clear();
            int32_t result = -9, count = 0;
            reply.ReadData(&result, 4).ReadData(&count, 4);
            EXPECT_EQ(result, 0);
            std::vector<std::pair<uint8_t, uint8_t>> pots;
            for (int32_t i = 0; i < count && !reply.IsBad(); ++i) {
                uint8_t pot = 0, kind = 0, rest[9] = {};
                reply.ReadData(&pot, 1).ReadData(&kind, 1).ReadData(rest, sizeof rest);
                pots.emplace_back(pot, kind);
            }
            EXPECT_FALSE(reply.IsBad());
            return pots;
        }
        ADD_FAILURE() << "no garden list among the replies";
        return {};
    }

    CServerScriptHost       m_host;
    CRecordingScriptClient  m_client;
    uint64_t                m_now     = 1000;
    int                     m_session = 0;
    std::string             m_output;
};

using Pots = std::vector<std::pair<uint8_t, uint8_t>>;

TEST_F(SandboxGarden, TheHallGetsTheOwnGardenAndTheSharedHouseItsPots) {
    Ask(MsgWriter(MSG_MAIL_LIST_REQUEST).u8(0).Get());  // the hall's own mail list
    EXPECT_EQ(PotsOf(Ask(MsgWriter(MSG_GARDEN_REQUEST).u8(1).Get())), (Pots{{1, 3}}))
        << "the own garden's ripe apple tree";
    Ask(MsgWriter(MSG_MAIL_LIST_REQUEST).u8(1).Get());  // a house's mail list
    EXPECT_EQ(PotsOf(Ask(MsgWriter(MSG_GARDEN_REQUEST).u8(1).Get())), (Pots{{1, 3}}));
    const Pots shared = PotsOf(Ask(MsgWriter(MSG_GARDEN_REQUEST).u8(0).Get()));
    EXPECT_EQ(shared.size(), 2u) << "the shared house's two planted pots";
}

}  // namespace
