// The sandbox's partner-team part run alone, as the sandbox includes it, against the client's
// own partner manager: every reply it sends must read whole and leave the team the part keeps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MsgWriter.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "ScriptClients.h"

namespace {

constexpr uint16_t kSongStarted = 65000;  // as the entry names them
constexpr uint16_t kProfileTeam = 65001;  // answered by 65002 holding the profile's team block

class SandboxPartnerPart : public testing::Test {
protected:
    SandboxPartnerPart() : m_host([this](const std::string& line) { m_output += line + "\n"; }) {}

    void SetUp() override {
        std::string error;
        ASSERT_FALSE(SandboxPartText("sandbox/partner.lua").empty()) << "the sandbox no longer holds its partner part";
        ASSERT_TRUE(m_host.AddPart(SandboxPartText("sandbox/partner.lua"), "sandbox/partner.lua", error)) << error;
        // The play part tells it a song has started; alone, the entry does on a message of
        // the test's.
        ASSERT_TRUE(
            m_host.Load("include('sandbox/partner.lua')\n"
                        "on(65000, function(m) m:done() partner_song_started(0) end)\n"
                        "on(65001, function(m) m:done() send(65002, profile_partner_team) end)",
                        "entry.lua", error))
            << error;
        m_host.SetParam("partner_invite_ms", "10000");
        m_session = m_host.OpenSession(&m_client, m_now);
        m_mgr.InitializeWithPrizes("");
    }

    // The request delivered; what the part answers is read by the manager. The ids answered.
    std::vector<uint16_t> Ask(CMsg request) {
        m_client.sent.clear();
        m_host.Deliver(m_session, request, m_now);
        return Answers();
    }
    std::vector<uint16_t> Answers() {
        std::vector<uint16_t> ids;
        for (CMsg& reply : m_client.sent) {
            ids.push_back(reply.GetID());
            m_mgr.OnMsg(reply);
            EXPECT_FALSE(reply.IsBad()) << "reply " << reply.GetID() << " is short";
        }
        m_client.sent.clear();
        return ids;
    }
    static CMsg Named(uint16_t id, const std::string& name) {
        return MsgWriter(id).str(name).Get();
    }

    CServerScriptHost  m_host;
    CRecordingScriptClient m_client;
    uint64_t           m_now     = 1000;
    int                m_session = 0;
    std::string        m_output;
    CPartnerMgr        m_mgr;
};

using Ids = std::vector<uint16_t>;

TEST_F(SandboxPartnerPart, ATeamIsMadeFilledAndEndedAsTheManagerReadsIt) {
    EXPECT_EQ(Ask(CMsg(MSG_PARTNER_QUERY)), Ids{MSG_PARTNER_TEAM_INFO});
    EXPECT_EQ(m_mgr.GetLastResult(), -1) << "no team yet";

    // The name check refuses only the name in use.
    Ask(Named(MSG_PARTNER_CHECK_NAME, "taken"));
    EXPECT_EQ(m_mgr.GetLastResult(), -2);
    Ask(Named(MSG_PARTNER_CHECK_NAME, Gbk("星光")));
    EXPECT_EQ(m_mgr.GetLastResult(), 0);

    EXPECT_EQ(Ask(Named(MSG_PARTNER_CREATE, Gbk("星光"))), Ids{MSG_PARTNER_MONEY});
    ASSERT_TRUE(m_mgr.HasTeam());
    EXPECT_EQ(std::string(m_mgr.GetMyTeam()->teamName), Gbk("星光"));
    EXPECT_EQ(m_mgr.GetMyTeam()->points, 320);
    Ask(CMsg(MSG_PARTNER_QUERY));
    EXPECT_EQ(m_mgr.GetLastResult(), -2) << "a team without its member";

    // Only the online friend accepts.
    Ask(Named(MSG_PARTNER_INVITE, Gbk("路人")));
    EXPECT_EQ(m_mgr.GetLastResult(), 1);
    EXPECT_EQ(std::string(m_mgr.GetMyTeam()->member), "");
    Ask(Named(MSG_PARTNER_INVITE, Gbk("小白")));
    EXPECT_EQ(std::string(m_mgr.GetMyTeam()->member), Gbk("小白"));

    // The profile's team block (2001) names the same team, the player its captain.
    m_host.Deliver(m_session, CMsg(kProfileTeam), m_now);
    ASSERT_EQ(m_client.sent.size(), 1u);
    {
        CMsg&       block = m_client.sent[0];
        uint32_t    id = 0, mateId = 0;
        std::string name, mate;
        uint16_t    points = 0, tokensA = 0, tokensB = 0;
        uint8_t     captain = 0;
        block.ReadData(&id, 4);
        block >> name;
        block.ReadData(&points, 2);
        block.ReadData(&captain, 1);
        block.ReadData(&tokensA, 2);
        block.ReadData(&tokensB, 2);
        block.ReadData(&mateId, 4);
        block >> mate;
        EXPECT_FALSE(block.IsBad());
        EXPECT_EQ(block.GetRemaining(), 0u) << "nothing after the block";
        EXPECT_EQ(id, m_mgr.GetMyTeam()->teamId);
        EXPECT_EQ(name, Gbk("星光"));
        EXPECT_EQ(points, 320);
        EXPECT_EQ(captain, 1);
        EXPECT_EQ(tokensA, 60);
        EXPECT_EQ(tokensB, 10);
        EXPECT_EQ(mate, Gbk("小白"));
        m_client.sent.clear();
    }

    EXPECT_EQ(Ask(CMsg(MSG_PARTNER_QUERY)), Ids{MSG_PARTNER_TEAM_INFO});
    ASSERT_EQ(m_mgr.GetLastResult(), 0);
    ASSERT_NE(m_mgr.GetMyTeam()->partner, nullptr);
    EXPECT_EQ(std::string(m_mgr.GetMyTeam()->partner->nickname), Gbk("小白"));

    // The contest is not on yet, exchanges spend tokens, the member cannot leave her captain's
    // team here, and a kick halves the points.
    Ask(CMsg(MSG_PARTNER_SIGN_UP));
    EXPECT_EQ(m_mgr.GetStatusText(),
              Gbk("对不起，目前不是比赛时间。距离下一场对战开始还有：2小时5分钟"));
    EXPECT_EQ(Ask(IntsMsg(MSG_PARTNER_PRIZE_EXCHANGE, {3})), Ids{MSG_PARTNER_PRIZE_EXCHANGE_ACK});
    EXPECT_EQ(m_mgr.GetMyTeam()->tokensA, 40);
    EXPECT_EQ(m_mgr.GetMyTeam()->tokensB, 10);
    EXPECT_EQ(Ask(CMsg(MSG_PARTNER_TRANSFER)), Ids{MSG_PARTNER_TRANSFER_ACK});
    Ask(CMsg(MSG_PARTNER_LEAVE));
    EXPECT_EQ(m_mgr.GetLastResult(), -2);
    Ask(CMsg(MSG_PARTNER_KICK));
    EXPECT_EQ(m_mgr.GetMyTeam()->points, 160);
    EXPECT_EQ(std::string(m_mgr.GetMyTeam()->member), "");
    Ask(CMsg(MSG_PARTNER_QUERY));
    EXPECT_EQ(m_mgr.GetLastResult(), -2) << "the part forgot the kick";

    const int signedUp = 1;
    m_mgr.SetSignedUp(&signedUp);
    EXPECT_EQ(Ask(CMsg(MSG_PARTNER_SIGN_UP_CANCEL)), Ids{MSG_PARTNER_CHALLENGE_END});
    EXPECT_EQ(m_mgr.IsSignedUp(), 0);
    EXPECT_EQ(Ask(CMsg(MSG_PARTNER_DISSOLVE)), Ids{MSG_PARTNER_DISSOLVE_ACK});
    EXPECT_EQ(m_mgr.GetLastResult(), 0);
    Ask(CMsg(MSG_PARTNER_QUERY));
    EXPECT_EQ(m_mgr.GetLastResult(), -1) << "the dissolved team is gone";
    EXPECT_TRUE(Ask(CMsg(MSG_PARTNER_SPARE_REQUEST)).empty());

    EXPECT_EQ(m_host.GetResult(m_session), SessionResult::Running) << m_output;
}

// 小白's invitation comes the given time into a song, whole.
TEST_F(SandboxPartnerPart, TheInvitationComesTenSecondsIntoTheSong) {
    EXPECT_TRUE(Ask(CMsg(kSongStarted)).empty());
    m_now += 9999;
    m_host.Tick(m_now);
    EXPECT_TRUE(Answers().empty());
    m_now += 1;
    m_host.Tick(m_now);
    EXPECT_EQ(Answers(), Ids{MSG_PARTNER_INVITATION});
    EXPECT_EQ(std::string(m_mgr.GetInvitation()->inviter), Gbk("小白"));
    EXPECT_EQ(std::string(m_mgr.GetInvitation()->teamName), Gbk("星光"));

    // The answer is taken whole, whatever the client echoes.
    EXPECT_TRUE(Ask(MsgWriter(MSG_PARTNER_INVITE_ANSWER).u8(1).str("echo").Get()).empty());
    EXPECT_EQ(m_host.GetResult(m_session), SessionResult::Running) << m_output;
}

// The cup game: the prize cup wins; the captain's answer names the next state at once, and a
// game nobody answers goes back to the match lobby 11 s after the room master's report.
TEST_F(SandboxPartnerPart, TheCupGameIsAnsweredAndEndedWhoeverAnswers) {
    m_host.Deliver(m_session, MsgWriter(MSG_CUP_PICK).u8(1).Get(), m_now);
    ASSERT_EQ(m_client.sent.size(), 1u);
    CMsg&   prize  = m_client.sent[0];
    int32_t kind   = 0;
    int32_t amount = 0;
    prize.ReadData(&kind, 4);
    prize.ReadData(&amount, 4);
    EXPECT_EQ(prize.GetID(), MSG_CUP_PRIZE);
    EXPECT_EQ(kind, 1) << "diamonds";
    EXPECT_EQ(amount, 10);
    m_client.sent.clear();

    const auto answer = [](int32_t goOn) { return IntsMsg(MSG_PARTNER_CONTINUE, {goOn}); };
    const auto wait = [this](uint64_t ms) {
        m_now += ms;
        m_host.Tick(m_now);
        return Answers();
    };
    // A stop, then a game to go on: each answer at once, no second end after the wait.
    EXPECT_TRUE(Ask(CMsg(MSG_PARTNER_UNDECIDED)).empty());
    EXPECT_EQ(Ask(answer(0)), Ids{MSG_SERVER_MOVED});
    Ask(CMsg(MSG_PARTNER_UNDECIDED));
    EXPECT_EQ(Ask(answer(1)), Ids{MSG_MATCH_LOBBY_RETURN});
    EXPECT_TRUE(wait(11000).empty());
    // Nobody answers.
    Ask(CMsg(MSG_PARTNER_UNDECIDED));
    EXPECT_TRUE(wait(10999).empty());
    EXPECT_EQ(wait(1), Ids{MSG_MATCH_LOBBY_RETURN});
    EXPECT_EQ(m_host.GetResult(m_session), SessionResult::Running) << m_output;
}

}  // namespace
