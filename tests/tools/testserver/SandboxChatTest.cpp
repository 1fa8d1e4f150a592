// The sandbox's chat with its channels, run alone as the sandbox includes them: a channel's line
// comes back to its sender and reaches every other client in that channel, and no one else.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MsgWriter.h"
#include "ScriptClients.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

// Runs three sessions on one host, so that what one client says can be looked for at the others.
// The clock stays at m_now throughout, as no case here waits for anything.
class SandboxChatPart : public testing::Test {
protected:
    SandboxChatPart() : m_host([this](const std::string& line) { m_output += line + "\n"; }) {}

    void SetUp() override {
        std::string error;
        for (const char* part : {"sandbox/login.lua", "sandbox/chat.lua"}) {
            ASSERT_FALSE(SandboxPartText(part).empty()) << "the sandbox no longer holds " << part;
            ASSERT_TRUE(m_host.AddPart(SandboxPartText(part), part, error)) << error;
        }
        // Lua tables count from 1, so client 1 is 'walker', which the C++ side reaches as index 0.
        // A fourth session would find no nickname in this table.
        ASSERT_TRUE(
            m_host.Load("PROFILE_NICKNAME = ({'walker', 'house', 'family'})[client]\n"
                        "include('sandbox/login.lua')\n"
                        "include('sandbox/chat.lua')",
                        "entry.lua", error))
            << error;
        // Sessions open in the order of m_clients, so one index picks the same client in both
        // vectors. The host is handed the elements' addresses, so m_clients must not grow or
        // shrink afterwards.
        for (CRecordingScriptClient& client : m_clients) {
            m_sessions.push_back(m_host.OpenSession(&client, m_now));
        }
    }

    void EnterChannel(size_t client, uint16_t server, uint16_t channel) {
        m_host.Deliver(m_sessions[client],
                       MsgWriter(MSG_CHANNEL_ENTER).u16(server).u16(channel).Get(), m_now);
        // Drops the replies to the entry, since Heard expects nothing but chat lines.
        m_clients[client].Take();
    }

    // The lines a client was sent since the last look, as "sender:text".
    std::vector<std::string> Heard(size_t client) {
        std::vector<std::string> lines;
        for (CMsg msg : m_clients[client].Take()) {
            EXPECT_EQ(msg.GetID(), MSG_CHAT_LINE);
            // Clear leaves the body in place: the reads after it still find both strings.
            msg.Clear();
            std::string sender, text;
            msg >> sender >> text;
            lines.push_back(sender + ":" + text);
        }
        return lines;
    }

    CServerScriptHost                   m_host;
    std::vector<CRecordingScriptClient> m_clients = std::vector<CRecordingScriptClient>(3);
    std::vector<int>                    m_sessions;
    uint64_t                            m_now = 1000;
    std::string                         m_output;
};

using Lines = std::vector<std::string>;

TEST_F(SandboxChatPart, AChannelsLineReachesItsSenderAndTheOthersInTheChannelOnly) {
    EnterChannel(0, 0, 1);
    EnterChannel(1, 0, 1);
    EnterChannel(2, 0, 0);
    const struct {
        size_t      from;
        const char* text;
        Lines       heard[3];
        const char* logged;
    } CASES[] = {
        {0, "hello", {{"walker:hello"}, {"walker:hello"}, {}}, "from walker to 1 others: hello"},
        {1, "again", {{"house:again"}, {"house:again"}, {}}, "from house to 1 others: again"},
        {2, "alone", {{}, {}, {"family:alone"}}, "from family to 0 others: alone"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.text);
        // Emptied for each row, so the log line found below belongs to this row's message.
        m_output.clear();
        m_host.Deliver(m_sessions[c.from], MsgWriter(MSG_CHAT_LOBBY).str(c.text).Get(), m_now);
        for (size_t client = 0; client < m_clients.size(); ++client) {
            // Looking at every client also empties its record, so a stray line fails in the row
            // that caused it.
            EXPECT_EQ(Heard(client), c.heard[client]) << "client " << client + 1;
        }
        EXPECT_NE(m_output.find(c.logged), std::string::npos) << m_output;
    }

    // A full channel keeps its would-be player out of it.
    EnterChannel(2, 0, 2);
    // Sent from channel 1, where client index 1 still hears it; index 2 had asked for channel 2
    // and must hear nothing from here.
    m_host.Deliver(m_sessions[0], MsgWriter(MSG_CHAT_LOBBY).str("full").Get(), m_now);
    EXPECT_EQ(Heard(1), Lines{"walker:full"});
    EXPECT_EQ(Heard(2), Lines{});
}

}  // namespace
