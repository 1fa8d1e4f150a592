// The player messages against the server's side of them: the test server runs the player
// scripts, the client's router hands every message to the player data, and what the player
// data sends goes back on the same connection.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ScriptSessionSupport.h"
#include "StateMgr.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "gamedata/GameLinks.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"
#include "testserver/TestServerProcess.h"

namespace {

// Drives the client's player, star and partner records with messages from a test server and checks
// what they hold afterwards. Some tests run a scripted session through Run, others connect to the
// sandbox, send requests and pump the client until a predicate holds. Replies pass through the
// handlers registered on the client's connection into the fixture's data members, and message box
// texts collect in m_boxes. Each test has its own fixture object, so local players, mission slots
// and callbacks are set up before the step that needs them.
class PlayerDataScript : public testing::Test {
protected:
    // The initializer for m_env uses m_home, which works because m_home is declared first and is
    // therefore already constructed. The router is registered and the links are installed here,
    // before any test body can connect and receive a message.
    PlayerDataScript() : m_env("XDG_DATA_HOME", (m_home / "data").string()) {
        m_states.RegisterRouter();
        GameLinks links  = ConnectionLinks();
        // The callback keeps the text in m_boxes instead of showing it, so a test can compare what
        // the player would have been told. It captures this, so the links must not outlive the
        // fixture.
        links.messageBox = [this](int, const std::string& text) { m_boxes.push_back(text); };
        SetGameLinks(std::move(links));
        m_players.ParseHonourInfo("100120 500 a b\n100130 600 c d\n");
    }
    // The body runs before the members are destroyed, so the callback that captures this is
    // replaced while m_boxes still exists, and the router is unregistered while m_states does.
    ~PlayerDataScript() override {
        SetGameLinks({});
        m_states.UnregisterRouter();
    }

    // Runs the script against the client; the server must pass.
    void Run(const char* script) {
        // m_afterConnect is handed over as it stands at this call, so a test that wants to send
        // something assigns it before Run. Left unassigned, it is an empty function.
        CTestServer server(ScriptFile(script));
        RunScriptSession(server, *m_instance.GetNetHandler(), m_afterConnect);
    }

    // Connects the client to a sandbox that has started.
    void ConnectTo(CTestServer& server) {
        // A failed ASSERT returns from this helper only, not from the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on without a
        // connection.
        ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
        INetHandler* const client = m_instance.GetNetHandler();
        ASSERT_TRUE(client->Connect("127.0.0.1", server.GetPort()))
            << GbkToUtf8(client->GetLastError());
    }
    static void ExpectPassed(CTestServer& server) {
        // The server is stopped before its output is searched, so the search covers the finished
        // session. FAIL anywhere in the text fails the test, and the whole output is then printed.
        server.Stop();
        EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
    }

    // Keep this above m_env: the environment value is built from this path, and reverse
    // destruction ends m_env before the directory object goes.
    CTempDir                 m_home;
    CScopedEnv               m_env;
    CInstanceMgr             m_instance;
    CStateMgr                m_states;
    CPlayerInfoMgr           m_players;
    CVevivStarData           m_stars;
    CFamilyMgr               m_family;
    CPartnerMgr              m_partner;
    std::vector<std::string> m_boxes;
    std::function<void()>    m_afterConnect;
};

TEST_F(PlayerDataScript, TheProfileAndWhatFollowsIt) {
    Run("player_profile.lua");
    const CPlayerInfo* const local = m_players.GetLocalPlayer();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(TextOf(local->nickname), "Dancer");
    EXPECT_EQ(m_players.CountKnownPlayers(), 1u);
    EXPECT_EQ(local->CountPets(), 1u);
    EXPECT_EQ(local->GetBaby(), nullptr);
    EXPECT_EQ(local->familyName[0], '\0');
    EXPECT_EQ(m_partner.GetMyTeam()->teamId, 0);
    ASSERT_EQ(m_stars.GetStarCount("Dancer"), 1);
    EXPECT_EQ(m_stars.GetStarAt("Dancer", 0)->worn[1], 950001) << "the male default dress";

    int32_t code = 0, percent = 0;
    // GetBadge fills code and percent through references, so each read is asserted before its
    // values are compared. Otherwise the second pair of checks could pass or fail on numbers left
    // by the first.
    ASSERT_TRUE(m_players.GetBadge("Dancer", 0, 0, code, percent));
    EXPECT_EQ(code, 500);
    EXPECT_EQ(percent, 30);
    ASSERT_TRUE(m_players.GetBadge("Dancer", 1, 0, code, percent));
    EXPECT_EQ(code, 100130);
    EXPECT_EQ(percent, 100);
    int32_t worn = 0;
    ASSERT_TRUE(m_players.GetWornBadgeCount("Dancer", worn));
    EXPECT_EQ(worn, 2);  // the series worn from 14001 and the special badge of 14004
    EXPECT_EQ(m_players.m_badgesChanged, 1);
}

TEST_F(PlayerDataScript, ListsMissionsAndHouseTasks) {
    CPlayerInfo me;
    SetText(me.nickname, "Dancer");
    m_players.AddPlayer(me, true, true);
    // Slots 2 and 4 get their codes before the session starts. The checks after Run expect
    // progress 4 for code 203 and 1 for code 401.
    m_players.GetMissionSlot(2).code = 203;
    m_players.GetMissionSlot(4).code = 401;
    m_players.m_certificateText      = "Her";
    // Only stored here; the two certificate messages go out during the session that Run starts
    // below.
    m_afterConnect                   = [this] {
        m_players.SendCertificateRequest();
        m_players.SendCertificateNames("Me", "Her");
    };
    Run("player_lists.lua");

    EXPECT_EQ(m_players.GetLocalPlayer()->sortKey, 40);
    EXPECT_EQ(m_players.GetLocalPlayer()->constellationMark, 6);
    const CPlayerInfo* const pal = m_players.FindPlayer("pal");
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->isFriend, 1);
    EXPECT_EQ(m_players.FindPlayer("Newbie")->isFriend, 0);
    EXPECT_EQ(m_players.FindPlayer("Buddy")->isFriend, 1);
    // Foe and Rival both have records, so having a record does not mean being blocked: only the
    // flag tells them apart. The friend checks on Newbie and Buddy work the same way.
    EXPECT_EQ(m_players.FindPlayer("Foe")->isBlacklisted, 0);
    EXPECT_EQ(m_players.FindPlayer("Rival")->isBlacklisted, 1);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_players.GetMissionSlot(2).progress, 4);
    EXPECT_EQ(m_players.GetMissionSlot(4).progress, 1);
    // Exactly three tasks, together with finding 501, 602 and 706 below, leaves no room for a
    // duplicate or an unexpected fourth.
    ASSERT_EQ(m_players.CountHouseTasks(), 3u);
    for (const int32_t code : {501, 602, 706}) {
        EXPECT_EQ(m_players.FindHouseTask(code)->state, 1) << code;
    }
}

TEST_F(PlayerDataScript, TheStarDataAsksForAndReadsItsOwnMessages) {
    CPlayerInfo me;
    SetText(me.nickname, "Dancer");
    m_players.AddPlayer(me, true, true);
    CSecurityPassword::GetInstance().ResetSession();  // no password: the purchase goes at once
    // The record dialog's and the shop's replies, which no state here reads.
    m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
        msg.Clear();
        switch (msg.GetID()) {
            case MSG_STAR_WEAR_ITEM_RESULT:
                m_stars.OnWearItemAck(msg);
                break;
            case MSG_STAR_TAKE_OFF_ITEM_RESULT:
                m_stars.OnTakeOffItemAck(msg);
                break;
            case MSG_STAR_ITEM_BUY_RESULT:
                m_stars.OnBuyStarItemAck(msg);
                break;
            default:
                break;
        }
    });
    m_afterConnect = [this] {
        m_stars.RequestStarList();
        m_stars.RequestWearItem(950003, 0, "Ann");
        m_stars.RequestBuyStarItem(46, "Ann");
    };
    Run("agency_data.lua");

    ASSERT_EQ(m_stars.GetStarCount("Dancer"), 2);
    EXPECT_EQ(m_stars.FindStarById(9), nullptr) << "the bad lists added nothing";
    EXPECT_EQ(m_stars.GetStarAt("Dancer", 1)->worn[2], 950002);
    // Comparing whole vectors fixes the number and the order of the boxes as well as their
    // wording. The expected texts are converted because the client holds them in GBK.
    EXPECT_EQ(m_boxes, (std::vector<std::string>{Gbk("请续费"), Gbk("该物品ID错误,请去商城购买"),
                                                 Gbk("该人物未找到"), Gbk("账号余额不足")}));
}

TEST_F(PlayerDataScript, TheSandboxServesAProfileAndItsBadges) {
    CTestServer server(TestServerScript::Sandbox());
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    INetHandler* const client = m_instance.GetNetHandler();
    ASSERT_TRUE(client->Connect("127.0.0.1", server.GetPort()))
        << GbkToUtf8(client->GetLastError());
    client->Send(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
    int32_t count = 0;
    // Waits for the profile and the badges, as the first can be there without the second. The null
    // check comes first, and count is only a place for results nobody reads. The pump's own result
    // is dropped: if the wait fails, the assertions on the local player and the badge below report
    // it.
    PumpClientUntil(*client, [&] {
        return m_players.GetLocalPlayer() != nullptr &&
               m_players.GetBadgeCounts(Gbk("舞者"), count, count);
    });
    const CPlayerInfo* const local = m_players.GetLocalPlayer();
    ASSERT_NE(local, nullptr) << server.GetOutput();
    EXPECT_EQ(TextOf(local->nickname), Gbk("舞者"));
    EXPECT_EQ(local->level, 11);
    ASSERT_NE(local->GetCarriedPet(), nullptr);
    int32_t code = 0, percent = 0;
    ASSERT_TRUE(m_players.GetBadge(Gbk("舞者"), 0, 0, code, percent)) << server.GetOutput();
    EXPECT_EQ(percent, 30);
    server.Stop();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
}

// The sandbox's marriage partner is the profile's lover and cannot be blocked: the server
// refuses and the player is told why; anybody else is blocked.
TEST_F(PlayerDataScript, TheSandboxRefusesToBlockTheSpouse) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.params = {{"notices", "0"}, {"spouse", "小白"}}});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    INetHandler* const client = m_instance.GetNetHandler();
    ASSERT_TRUE(client->Connect("127.0.0.1", server.GetPort()))
        << GbkToUtf8(client->GetLastError());
    client->Send(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
    ASSERT_TRUE(PumpClientUntil(*client, [&] { return m_players.GetLocalPlayer() != nullptr; }))
        << server.GetOutput();
    EXPECT_EQ(TextOf(m_players.GetLocalPlayer()->loverName), Gbk("小白"));
    // The spouse is sent first and the other name second on the same connection. The wait below is
    // for the second block to take effect, by which time the refusal of the first is expected to
    // have arrived, so the box needs no wait of its own.
    for (const char* name : {"小白", "阿星"}) {
        CMsg block(MSG_BLACKLIST_ADD);
        block << Gbk(name);
        client->Send(block, 1);
    }
    ASSERT_TRUE(PumpClientUntil(*client, [&] {
        const CPlayerInfo* const blocked = m_players.FindPlayer(Gbk("阿星"));
        return blocked != nullptr && blocked->isBlacklisted != 0;
    })) << server.GetOutput();
    EXPECT_EQ(m_boxes, std::vector<std::string>{Gbk("对不起，无法将结婚伴侣加入黑名单！")});
    const CPlayerInfo* const spouse = m_players.FindPlayer(Gbk("小白"));
    // The refusal may leave no record of the spouse at all or one without the flag; both count as
    // not blocked.
    EXPECT_TRUE(spouse == nullptr || spouse->isBlacklisted == 0);
    server.Stop();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
}

// The sandbox's mount parameter puts a voiced mount under the player, grown once, so its
// chat words have a sound to play.
TEST_F(PlayerDataScript, TheSandboxMountIsTheCarriedPet) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.params = {{"notices", "0"}, {"mount", "1000123"}}});
    ASSERT_NO_FATAL_FAILURE(ConnectTo(server));
    INetHandler* const client = m_instance.GetNetHandler();
    client->Send(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
    ASSERT_TRUE(PumpClientUntil(*client, [&] { return m_players.GetLocalPlayer() != nullptr; }))
        << server.GetOutput();
    const CAvatarInfo* const pet = m_players.GetLocalPlayer()->GetCarriedPet();
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->kind, 1000123);
    EXPECT_EQ(pet->stage, 1);
    EXPECT_EQ(pet->level, 1);
    ExpectPassed(server);
}

// A song that finishes the open daily task (117, in slot 1) is told by the task's own reply,
// which names that task alone: the other slots stay as the client had them.
TEST_F(PlayerDataScript, TheSandboxTellsTheTaskASongFinished) {
    CTestServer server(TestServerScript::Sandbox(), {.params = {{"notices", "0"}}});
    INetHandler* const client = m_instance.GetNetHandler();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(server));
    // The hall's task list has put the day's tasks into their slots.
    m_players.GetMissionSlot(1).code = 117;
    m_players.GetMissionSlot(4).code = 402;
    // Slot 4 is the control: it is marked done while its progress is expected to read 0 after the
    // reply. An answer that rewrote the other slots as well as slot 1 could show up there.
    m_players.GetMissionSlot(4).done = 1;
    CMsg end(MSG_PLAY_SONG_END);
    const uint32_t bonus = 0;
    // The body is a single raw uint32_t holding 0, written by address and size.
    end.WriteData(&bonus, sizeof bonus);
    client->Send(end, 0);
    ASSERT_TRUE(PumpClientUntil(*client, [&] { return m_players.GetMissionSlot(1).progress == 1; }))
        << server.GetOutput();
    EXPECT_EQ(m_players.GetMissionSlot(4).progress, 0);
    ExpectPassed(server);
}

// The blacklist outlasts the screen: what the player blocked, the server lists when an entry
// asks again (2059, 2060), and an unblocked player is no longer listed.
TEST_F(PlayerDataScript, TheSandboxListsThePlayersBlocked) {
    CTestServer server(TestServerScript::Sandbox(), {.params = {{"notices", "0"}}});
    INetHandler* const client = m_instance.GetNetHandler();
    ASSERT_NO_FATAL_FAILURE(ConnectTo(server));
    // A player without a record counts as not blocked, so the negated form is also true before any
    // block has arrived.
    const auto blocked = [&](const char* name) {
        const CPlayerInfo* const player = m_players.FindPlayer(Gbk(name));
        return player != nullptr && player->isBlacklisted != 0;
    };
    for (const char* name : {"阿星", "小蓝"}) {
        CMsg block(MSG_BLACKLIST_ADD);
        block << Gbk(name);
        client->Send(block, 1);
    }
    // Both blocks must be seen before the unblock is sent. Without this wait, the later check that
    // 小蓝 is not blocked could succeed at once, simply because her block had not been applied yet.
    ASSERT_TRUE(PumpClientUntil(*client, [&] { return blocked("阿星") && blocked("小蓝"); }))
        << server.GetOutput();
    CMsg unblock(MSG_BLACKLIST_REMOVE);
    unblock << Gbk("小蓝");
    client->Send(unblock, 1);
    ASSERT_TRUE(PumpClientUntil(*client, [&] { return !blocked("小蓝"); })) << server.GetOutput();

    // Emptying the client's records means that 阿星 can be blocked again only through the server's
    // answer to the request below, not through what the client remembered.
    m_players.Clear();  // as the next screen's entry does
    client->Send(CMsg(MSG_BLACKLIST_REQUEST), 1);
    ASSERT_TRUE(PumpClientUntil(*client, [&] { return blocked("阿星"); })) << server.GetOutput();
    // Stricter than the helper: after the clear, an unblocked player should have no record at all,
    // not merely one without the flag.
    EXPECT_EQ(m_players.FindPlayer(Gbk("小蓝")), nullptr);
    ExpectPassed(server);
}

}  // namespace
