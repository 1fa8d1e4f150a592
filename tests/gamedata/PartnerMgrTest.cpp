// The partner-team manager: the team block from its replies, invitations held through a song,
// the status texts of refusals, and the emblem prizes of "partner_prize.txt".

#include <gtest/gtest.h>

#include "CapturedLinks.h"
#include "MsgWriter.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

int32_t g_partnerTestState   = 0;
bool    g_partnerTestLoading = false;

class PartnerMgrTest : public ::testing::Test {
protected:
    PartnerMgrTest() {
        CPartnerMgr::s_currentStateId = [] { return g_partnerTestState; };
        CPartnerMgr::s_stateLoading   = [] { return g_partnerTestLoading; };
        CPartnerMgr::s_ask = [this](int kind, const std::string& text, std::function<void(int)> a) {
            asked.push_back(std::to_string(kind) + ":" + text);
            answer = std::move(a);
        };
        CSecurityPassword::GetInstance().ResetSession();
        CPlayerInfo local;
        SetText(local.nickname, "Me");
        players.AddPlayer(local, true, true);
        mgr.InitializeWithPrizes("");
        LoadDressTableText("28001 a_man_pate.x\n28002 b_man_pant.x\n");
    }
    ~PartnerMgrTest() override {
        CPartnerMgr::s_currentStateId = nullptr;
        CPartnerMgr::s_stateLoading   = nullptr;
        CPartnerMgr::s_ask            = nullptr;
        g_partnerTestState            = 0;
        g_partnerTestLoading          = false;
        ClearDressTables();
    }

    static MsgWriter TeamInfo(const char* nick, uint8_t partnerIsCaptain,
                              std::vector<int32_t> worn) {
        MsgWriter w(MSG_PARTNER_TEAM_INFO);
        w.i32(0).str(nick).u8(1).i32(5000).u8(partnerIsCaptain).u8(2).u8(3);
        for (int32_t part : {11, 12, 13, 15, 77}) {
            w.i32(part);
        }
        w.i32(static_cast<int32_t>(worn.size()));
        for (int32_t code : worn) {
            w.i32(code);
        }
        return w;
    }
    static MsgWriter Invitation(const char* team, const char* inviter) {
        MsgWriter w(MSG_PARTNER_INVITATION);
        w.i32(44).str(team).i16(9).str(inviter);
        return w;
    }

    CapturedLinks            links;
    CPlayerInfoMgr           players;
    CPartnerMgr              mgr;
    std::vector<std::string> asked;
    std::function<void(int)> answer;
};

TEST_F(PartnerMgrTest, EmblemIndexAndLevelFollowThePoints) {
    const struct {
        uint16_t points;
        int      emblem;
        int      level;
    } cases[] = {{0, 0, 1},   {99, 0, 1},   {100, 1, 2},  {200, 2, 3},   {201, 2, 3},
                 {250, 3, 3}, {749, 12, 8}, {750, 12, 8}, {999, 12, 11}, {65535, 12, 657}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        mgr.GetMyTeam()->points = c.points;
        EXPECT_EQ(mgr.GetEmblemIndex(), c.emblem);
        EXPECT_EQ(mgr.GetTeamLevel(), c.level);
    }
}

TEST_F(PartnerMgrTest, TeamInfoWithThePartnerAsCaptainMakesTheLocalPlayerMember) {
    CPartnerTeamInfo& team = *mgr.GetMyTeam();
    team.teamId            = 3;
    SetText(team.captain, "Me");
    mgr.OnMsg(TeamInfo("Ann", 1, {28001, 28002, 99999, 17697}).Get());
    EXPECT_EQ(mgr.GetLastResult(), 0);
    EXPECT_EQ(TextOf(team.captain), "Ann");
    EXPECT_EQ(TextOf(team.member), "Me");
    ASSERT_NE(team.partner, nullptr);
    const CPlayerInfo& ann = *team.partner;
    EXPECT_EQ(TextOf(ann.nickname), "Ann");
    EXPECT_EQ(ann.worn[12], 28001) << "part kind 59";
    EXPECT_EQ(ann.worn[3], 28002) << "part kind 3";
    EXPECT_EQ(ann.specialFlags[10], 1);
    EXPECT_EQ(ann.baseParts[WORN_SHOES], 15);
    EXPECT_EQ(ann.info21, 77);
    EXPECT_GT(ann.level, 1) << "the level follows the experience";

    // The other way round: the partner is member, the local name moves to captain.
    mgr.OnMsg(TeamInfo("Ann", 0, {}).Get());
    EXPECT_EQ(TextOf(team.captain), "Me");
    EXPECT_EQ(TextOf(team.member), "Ann");

    // -2: the partner has gone; the local player is captain alone.
    MsgWriter gone(MSG_PARTNER_TEAM_INFO);
    gone.i32(-2);
    mgr.OnMsg(gone.Get());
    EXPECT_EQ(team.partner, nullptr);
    EXPECT_EQ(TextOf(team.member), "");
    EXPECT_EQ(TextOf(team.captain), "Me");
}

TEST_F(PartnerMgrTest, ShortOrOvercountedTeamInfoChangesNothing) {
    mgr.OnMsg(TeamInfo("Ann", 1, {28001}).Get());
    ASSERT_NE(mgr.GetMyTeam()->partner, nullptr);
    const CPlayerInfo* const before = mgr.GetMyTeam()->partner.get();

    MsgWriter full = TeamInfo("Bob", 0, {28001, 28002});
    CMsg      cut  = full.Truncated(2);
    MsgWriter over(MSG_PARTNER_TEAM_INFO);  // counts a million codes, holds one
    over.i32(0).str("Bob").u8(1).i32(1).u8(0).u8(0).u8(0);
    for (int i = 0; i < 5; ++i) {
        over.i32(0);
    }
    over.i32(1000000).i32(28001);
    for (CMsg* msg : {&cut, &over.Get()}) {
        mgr.OnMsg(*msg);
        EXPECT_EQ(mgr.GetMyTeam()->partner.get(), before);
        EXPECT_EQ(TextOf(mgr.GetMyTeam()->captain), "Ann");
    }
}

TEST_F(PartnerMgrTest, InvitationsDuringASongWaitAndRunNewestFirstOneAFrame) {
    g_partnerTestState = 11;
    mgr.OnMsg(Invitation("First", "Ann").Get());
    mgr.OnMsg(Invitation("Second", "Bob").Get());
    CMsg dissolved(MSG_PARTNER_TEAM_DISSOLVED);
    mgr.OnMsg(dissolved);
    EXPECT_EQ(mgr.CountHeld(), 2u) << "the second invitation is dropped";
    mgr.PumpHeldMessages();
    EXPECT_TRUE(asked.empty());

    g_partnerTestState   = 6;
    g_partnerTestLoading = true;
    mgr.PumpHeldMessages();
    EXPECT_EQ(mgr.CountHeld(), 2u) << "nothing while the next state loads";

    g_partnerTestLoading = false;
    mgr.PumpHeldMessages();
    EXPECT_EQ(links.boxes, std::vector<std::string>{"1:" + Gbk("您的队长已经解散了队伍！")});
    EXPECT_TRUE(asked.empty()) << "one a frame";
    mgr.PumpHeldMessages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "7:Ann" + Gbk(" 邀请您加入 ") + "First" + Gbk(" 搭档队伍，是否同意？"));

    answer(5);
    ASSERT_EQ(links.SentIds(),
              (std::vector<uint16_t>{MSG_PARTNER_INVITE_ANSWER, MSG_PLAYER_INFO_REQUEST}));
    MsgWriter expected(MSG_PARTNER_INVITE_ANSWER);
    expected.u8(1).i32(44).str("First").i16(9).str("Ann");
    const CMsg& e = expected.Get();
    EXPECT_EQ(links.sent[0].body, std::vector<uint8_t>(e.GetBody(), e.GetBody() + e.GetBodySize()));
    EXPECT_EQ(links.sent[0].flag, 0);
}

TEST_F(PartnerMgrTest, SignUpRefusalsBecomeTexts) {
    const struct {
        int32_t     result;
        int32_t     minutes;
        std::string text;
    } cases[] = {
        {-4, 125, Gbk("对不起，目前不是比赛时间。距离下一场对战开始还有：2小时5分钟")},
        {-4, -1, Gbk("对不起，目前没有搭档大赛。")},
        {-4, -2, Gbk("对不起，搭档大赛已经结束。")},
        {-3, 0, Gbk("搭档需要处于同一频道才可报名！")},
    };
    for (const auto& c : cases) {
        MsgWriter w(MSG_PARTNER_SIGN_UP_ACK);
        w.i32(c.result);
        if (c.result == -4) {
            w.i32(c.minutes);
        }
        mgr.OnMsg(w.Get());
        EXPECT_EQ(mgr.GetStatusText(), c.text);
        EXPECT_EQ(mgr.IsSignedUp(), 0);
    }
    MsgWriter ok(MSG_PARTNER_SIGN_UP_ACK);
    ok.i32(0);
    mgr.OnMsg(ok.Get());
    EXPECT_EQ(mgr.IsSignedUp(), 1);
}

TEST_F(PartnerMgrTest, ANameInARefusalIsTextNotAFormat) {
    mgr.SendInvite("%s%n%d");
    MsgWriter refused(MSG_PARTNER_INVITE_ACK);
    refused.i32(1);
    mgr.OnMsg(refused.Get());
    EXPECT_EQ(mgr.GetStatusText(), "%s%n%d" + Gbk(" 拒绝加入您的搭档队伍！"));
    EXPECT_EQ(links.boxes.back(), "1:%s%n%d" + Gbk(" 拒绝加入您的搭档队伍！"));
}

TEST_F(PartnerMgrTest, KickHalvesThePointsAndCreateIsGuarded) {
    mgr.OnMsg(TeamInfo("Ann", 0, {}).Get());
    mgr.GetMyTeam()->points = 301;
    MsgWriter kick(MSG_PARTNER_KICK_ACK);
    kick.i32(0);
    mgr.OnMsg(kick.Get());
    EXPECT_EQ(mgr.GetMyTeam()->points, 150);
    EXPECT_EQ(mgr.GetMyTeam()->partner, nullptr);
    EXPECT_EQ(TextOf(mgr.GetMyTeam()->member), "");

    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_PARTNER_CREATE));
    CSecurityPassword::GetInstance().m_hasPassword = 1;  // on: the request waits for it
    CSecurityPassword::GetInstance().m_enabled     = 1;
    links.sent.clear();
    mgr.SendCreateTeam("Team");
    EXPECT_TRUE(links.sent.empty());
    CSecurityPassword::GetInstance().ResetSession();
}

TEST_F(PartnerMgrTest, CreateReplyFillsTheTeamAndAShortOneNothing) {
    MsgWriter ok(MSG_PARTNER_MONEY);
    ok.i32(0).i32(8).str("Stars").i16(40).u8(1).i32(2500);
    CMsg cut = ok.Truncated(1);
    mgr.OnMsg(cut);
    EXPECT_FALSE(mgr.HasTeam());
    mgr.OnMsg(ok.Get());
    EXPECT_EQ(mgr.GetMyTeam()->teamId, 8u);
    EXPECT_EQ(TextOf(mgr.GetMyTeam()->teamName), "Stars");
    EXPECT_EQ(TextOf(mgr.GetMyTeam()->captain), "Me");
    EXPECT_EQ(players.GetLocalPlayer()->mMoney, 2500);

    MsgWriter poor(MSG_PARTNER_MONEY);
    poor.i32(-4);
    mgr.OnMsg(poor.Get());
    EXPECT_EQ(mgr.GetLastResult(), -4);
    EXPECT_EQ(mgr.GetStatusText(), Gbk("余额不足，创建队伍需要1000M币！"));
}

TEST(PartnerPrizes, FileBlocksWithBreaksMissingAmountsAndBadSlots) {
    CPartnerPrizeList list;
    list.LoadBytes(
        "100987, 0, 2,\r\n0,0,20\r\n2,\r\n100986,\r\n"  // line break before the second comma
        "100988,0,1,\n0,1,\n"                           // no amount: 0
        "100989,0,0,\n"                                 // no entries: skipped
        "100990,0,2,\n0,0,5\n15,1,5\n"                  // slot 15 drops the prize
        "100991,7,2,\n1,1,9,\n6,100990,1");             // amount ended by the data's end
    ASSERT_EQ(list.Size(), 3u);
    const CPartnerPrize& first = *list.At(0);
    EXPECT_EQ(first.prizeCode, 100987);
    EXPECT_EQ(first.usedSlots, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(first.slots[0].amount, 20);
    EXPECT_EQ(first.slots[2].kind, 100986);
    EXPECT_EQ(first.slots[2].amount, 0);
    EXPECT_EQ(list.At(1)->slots[0].kind, 1);
    EXPECT_EQ(list.At(1)->slots[0].amount, 0);
    const CPartnerPrize& last = *list.At(2);
    EXPECT_EQ(last.extra, 7);
    EXPECT_EQ(last.slots[6].amount, 1);
    EXPECT_EQ(list.At(3), nullptr);

    CPartnerTeamInfo team;
    team.tokensB = 9;
    std::array<uint8_t, PARTNER_PRIZE_SLOTS> missing{};
    EXPECT_FALSE(last.CheckRequirements(team, missing));
    EXPECT_EQ(missing[6], 1) << "emblem 100990 is emblem 4, flag 6";
    EXPECT_EQ(missing[1], 0);
    team.emblems[4] = 1;
    EXPECT_TRUE(last.CheckRequirements(team, missing));

    // A kind with no meaning is unmet and marks nothing out of range.
    CPartnerPrize odd;
    odd.slots[3]  = {3, 5000, 1};
    odd.usedSlots = {3};
    EXPECT_FALSE(odd.CheckRequirements(team, missing));
    EXPECT_EQ(std::count(missing.begin(), missing.end(), 1), 0);

    list.LoadBytes("100987,0,2,\n0,0");  // ends inside a block
    EXPECT_EQ(list.Size(), 0u);
}

}  // namespace
