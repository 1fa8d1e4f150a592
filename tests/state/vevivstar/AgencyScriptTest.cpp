// The star agency against the test server's script over the real sealed connection, with the
// sample installation's tables: the entry's requests in their order, the replies that follow
// them (short and over-counted ones dropped), the pushes, and the leave through Close.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "MsgWriter.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/vevivstar/StateVevivStar.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"
#include "testserver/TestServerProcess.h"

namespace {

// The limit for one RunUntil call, not for a whole test, since each wait starts with the full time
// again.
constexpr uint32_t AGENCY_SCRIPT_WAIT_MS = 20000;

// Joins a real server connection to the screen and the stores the state works on. A test starts a
// script, connects, enters a state, then runs frames until a condition on a control or a store
// holds, because a reply is only seen in some later frame. The stores belong to the fixture and
// outlive the state, so a visit chosen in one state is still there for the next. Countdowns read
// m_now alone, so they stand still until a test moves it.
class AgencyScript : public CStateScreenFixture {
protected:
    AgencyScript() {
        Install("StateVevivStar/StateVevivStar.xml");
        const std::filesystem::path game = TestGameDir();
        // The links bring the sample tables into the test's own directory and have to be there
        // before StartArc opens the archive by name.
        std::filesystem::create_symlink(game / "Datas.sai", m_dir.Path() / "Datas.sai");
        std::filesystem::create_directory_symlink(game / "Data", m_dir.Path() / "Data");
        CArcFile::StartArc("Datas");
        m_instance.SetNetHandler(CreateWirelink());
        // The base fixture's handler has just been replaced by the real connection, so its pointer
        // is cleared rather than left behind for a test to use.
        m_net = nullptr;
        // Routes each message to whichever state is current and drops it while there is none, as
        // between Leave and Enter. Clear puts the read position back to the start of the body; it
        // does not empty the message.
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            if (m_state != nullptr) {
                msg.Clear();
                m_state->OnMessage(msg);
            }
        });
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        m_players.AddPlayer(local, true, true);
    }
    // The connection closes first, while the state its handler calls still exists. The state then
    // goes before the archive ends, which the members' own destruction would be too late for.
    ~AgencyScript() override {
        m_instance.GetNetHandler()->Close();
        m_state.reset();
        m_server.reset();
        CArcFile::EndArc();
        ResetCurrentPack();
    }
    // Each round advances the screen by 20 ms, then the fade, the countdowns and the state. Tick
    // has to run here because it is what notices that m_now has passed an expiry. The result is
    // whether the condition was met, so callers assert on it.
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, AGENCY_SCRIPT_WAIT_MS, done, [&] {
            Frame(20);
            m_ui.RenderFade();
            m_timers.Tick();
            if (m_state != nullptr) {
                m_state->MainStep();
            }
        });
    }

    // A new state on the connection, as the state manager makes one for every entry.
    void Enter() {
        // The assignment would build the new state before destroying an old one, so a second Enter
        // belongs after Leave. The model maker is set before Initialize and returns null, so that
        // the entry needs no star models.
        m_state = std::make_unique<CStateVevivStar>();
        m_state->SetModelMaker([](const CPlayerInfo&) { return nullptr; });
        m_state->Initialize();
    }
    // Leaves the way the fade-out ends: the state's exit, then its requests on the wire.
    void Leave() {
        // Exit needs the live state, while Pump runs after the reset, so a message handled during
        // it finds no state and is dropped.
        m_state->Exit();
        m_state.reset();
        m_instance.GetNetHandler()->Pump();
    }
    // Closing lets the script run to its end. The server's result must then be 0, and its output
    // is printed when it is not.
    void EndScript() {
        m_instance.GetNetHandler()->Close();
        EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
            << m_server->GetOutput();
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }
    std::string LabelUtf8(const char* name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    // False for a missing control as well as a hidden one.
    bool Shown(const char* name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }

    CPlayerInfoMgr                   m_players;
    uint32_t                         m_now = 1000;
    // Counts in milliseconds. The callback reads m_now through this, so m_now is declared first
    // and is ready before the manager can ask.
    CCountdownMgr                    m_timers{[this] { return m_now; }};
    CVevivStarData                   m_star;
    CVevivStarCompany                m_company;
    std::unique_ptr<CStateVevivStar> m_state;
    std::unique_ptr<CTestServer>     m_server;
};

TEST_F(AgencyScript, TheEntryAsksInTheScriptsOrderAndTheLeaveSaysSo) {
    m_server = StartScriptServer(m_dir, "agency_state.lua");
    ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
    m_state = std::make_unique<CStateVevivStar>();
    m_state->SetModelMaker([](const CPlayerInfo&) { return nullptr; });
    m_state->Initialize();
    // The checks below run at once without waiting again, so this condition has to be one that
    // holds only when the replies they depend on have arrived.
    ASSERT_TRUE(RunUntil([&] {
        const CStarCompanyInfo* const company = m_company.CurrentCompany();
        return company != nullptr && company->satisfaction == 7;
    })) << m_server->GetOutput();
    const CStarCompanyInfo& company = *m_company.CurrentCompany();
    EXPECT_EQ(company.level, 13) << "level 12 and the status's upgrade";
    EXPECT_EQ(company.starCoins, 950);
    EXPECT_EQ(company.researchLevel, 1);
    EXPECT_EQ(company.academyLevel, 2) << "the academy list comes after the facilities";
    EXPECT_EQ(m_company.GetTechGroupCount(), 10);
    EXPECT_EQ(m_state->GetSceneId(), 56);
    EXPECT_EQ(m_state->GetCustomerKinds().size(), 2u);
    EXPECT_EQ(m_state->GetCustomerCount(), 4) << "popularity 60";
    EXPECT_EQ(m_state->GetLastListSize(), 0);
    EXPECT_FALSE(m_ui.FindControl("REC_btn")->IsDisabled());
    EXPECT_EQ(m_star.GetStarCount("other"), 0) << "another owner's production is not ours";

    Click("Close_btn");
    // The requests made by Exit go out with Pump. Closing before it would end the connection
    // before the script could see the leave.
    m_state->Exit();
    m_instance.GetNetHandler()->Pump();
    m_instance.GetNetHandler()->Close();
    EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
        << m_server->GetOutput();
    EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
}

// The friend bar and a visit against agency_friends.lua: every step waits for the screen to
// show the last reply before it acts, so each request the script checks is the one the click
// makes.
TEST_F(AgencyScript, TheFriendBarPagesVisitsAFriendHelpsTakesAndComesBack) {
    m_server = StartScriptServer(m_dir, "agency_friends.lua");
    ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
    Enter();
    ASSERT_TRUE(RunUntil([&] { return m_company.CurrentCompany() != nullptr; }))
        << m_server->GetOutput();

    Click("Friend_btn");
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "您目前没有好友"; })) << m_server->GetOutput();
    EXPECT_EQ(m_star.GetFriendCount(), 0) << "the refusal and the short list add nobody";
    m_ui.DismissMessageBox();
    Click("Friend_btn");
    // Slot 6 is the last of a page: ten friends at seven a page make two pages. On the second page
    // slot 2 is f9, as 7 + 2 = 9, and slot 1 is f8, the friend visited below.
    ASSERT_TRUE(RunUntil([&] { return LabelUtf8("FriendName_6") == "f6"; }))
        << m_server->GetOutput();
    EXPECT_EQ(m_star.GetFriendCount(), 10);
    EXPECT_EQ(LabelUtf8("Page_Label"), "1 / 2");
    EXPECT_TRUE(Shown("Back_btn"));
    EXPECT_FALSE(Shown("Friend_btn"));
    EXPECT_FALSE(Check("FriendCheck_0")->IsDisabled());
    EXPECT_TRUE(Check("FriendCheck_3")->IsDisabled()) << "f3 has no company";

    Click("Next_btn");
    ASSERT_TRUE(RunUntil([&] { return LabelUtf8("FriendName_2") == "f9"; }))
        << m_server->GetOutput();
    EXPECT_EQ(LabelUtf8("FriendName_3"), "");
    EXPECT_EQ(LabelUtf8("Page_Label"), "2 / 2");
    EXPECT_EQ(m_company.GetVisitedCount(), 10u);

    // The visit: the store keeps f8's company and nothing says the agency was left.
    Click("FriendCheck_1");
    ASSERT_TRUE(m_state->IsVisiting());
    Leave();
    ASSERT_NE(m_company.CurrentCompany(), nullptr);
    EXPECT_EQ(m_company.CurrentCompany()->owner, "f8");
    // The new state is told nothing about the visit; it finds f8's company in the store, which the
    // old state left set.
    Enter();
    EXPECT_FALSE(m_state->IsOwnAgency());
    ASSERT_TRUE(RunUntil([&] { return m_star.GetStarCount("f8") == 3; })) << m_server->GetOutput();
    const CVevivStarInfo* const making = m_star.GetStarAt("f8", 2);
    ASSERT_NE(making, nullptr);
    EXPECT_EQ(making->name, Gbk("石头"));
    EXPECT_EQ(making->worn[2], 950002) << "the coat of the items";
    EXPECT_TRUE(Shown("Win_HelpStudy"));
    EXPECT_TRUE(Shown("Produce_2")) << "records made and waiting";

    const std::vector<std::string> TAKE_TEXTS = {
        "已经偷过了该好友明星制作的产品，不能再偷",
        "该产品所剩无几，请手下留情...",
        "您没有货架可以摆放该产品，不能偷取",
    };
    // The same click is answered differently each time, so these texts must stay in the order in
    // which the script sends its refusals: already taken from this star, too little left, no shelf
    // for it. The fourth click succeeds and takes 5 records.
    for (const std::string& text : TAKE_TEXTS) {
        SCOPED_TRACE(text);
        Click("Produce_2");
        ASSERT_TRUE(RunUntil([&] { return BoxText() == text; })) << m_server->GetOutput();
        m_ui.DismissMessageBox();
    }
    Click("Produce_2");
    ASSERT_TRUE(RunUntil([&] { return LabelUtf8("ProduceTip") == "收取了唱片 5"; }))
        << m_server->GetOutput();

    const std::vector<std::string> HELP_TEXTS = {
        "今天该好友处获得的满意值已满，不能再帮助该好友",
        "满意度已到上限！不能帮助好友！",
        "多谢帮助！(阿花缩短了10分钟学习时间)",
        "由于你的帮助，阿花顺利完成了学习！",
        "该明星已经学习完毕",
    };
    // Also in the script's order: two refusals over full satisfaction, a help that cuts ten
    // minutes, one that completes the study, and a star that had already finished. The button must
    // be enabled after each answer, refusals included, or the next click would send nothing.
    for (const std::string& text : HELP_TEXTS) {
        SCOPED_TRACE(text);
        Click("HelpStudy_btn");
        ASSERT_TRUE(RunUntil([&] { return BoxText() == text; })) << m_server->GetOutput();
        m_ui.DismissMessageBox();
        EXPECT_FALSE(m_ui.FindControl("HelpStudy_btn")->IsDisabled());
    }
    EXPECT_EQ(m_star.GetStarCount("f8"), 1) << "both have finished studying";

    Click("Back_btn");
    EXPECT_EQ(m_state->GetNextState(), 27);
    Leave();
    EndScript();
}

// The countdowns against agency_timers.lua on a driven clock: the entry's replies start them,
// each expiry asks the script in group order, and the answers either set a new time or finish
// the work; group 3 runs out without a word.
TEST_F(AgencyScript, CountdownsAskWhenTheyRunOutAndTheAnswersFinishOrRestartThem) {
    // The stars are put in the store before the connection, so the entry's countdown replies find
    // them. The second number is the entry count and must match the tuples below. State 2 is the
    // star at work on a production, 1 a studying one, and 0, seen later, an idle one.
    MsgWriter stars(MSG_STAR_LIST);
    stars.i32(0).i32(3);
    for (const auto& [id, name, state] :
         {std::tuple{42, "大伟", 2}, std::tuple{7, "小星", 1}, std::tuple{8, "阿月", 1}}) {
        stars.i32(id).str(Gbk(name));
        for (int i = 0; i < 6; ++i) {
            stars.i32(0);
        }
        stars.i32(0).i32(1).i32(0).i32(state);
    }
    CMsg& list = stars.Get();
    list.Clear();
    ASSERT_TRUE(m_star.OnStarListAck(list, "p1"));

    m_server = StartScriptServer(m_dir, "agency_timers.lua");
    ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
    Enter();
    const std::string        star = Gbk("小星");
    // Studies in group 4 are keyed by the star's name, productions in group 5 by the owner and the
    // star's id.
    const CCountdownOwnerKey production{"p1", 42};
    ASSERT_TRUE(RunUntil([&] {
        return m_timers.GetDefaultTimerSeconds(7) == 300 &&
               m_timers.GetTimerSeconds(4, star) == 1 &&
               m_timers.GetTimerSeconds(5, production) == 1;
    })) << m_server->GetOutput();
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(0), 1u);
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(6), 1u);
    m_timers.SyncAndSetDefaultTimer(3, 1);  // the scout report's: nothing to ask

    // Passes the one-second countdowns but not group 7's 300 seconds. The answers come in group
    // order, so the wait ends on group 6's new time, after which the lower groups can be checked
    // directly.
    m_now += 1500;
    ASSERT_TRUE(RunUntil([&] {
        return BoxText() == "未找到该玩家" && m_timers.GetDefaultTimerSeconds(6) == 3;
    })) << m_server->GetOutput();
    const CStarCompanyInfo& company = *m_company.CurrentCompany();
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(0), 5u);
    EXPECT_EQ(m_timers.GetTimerSeconds(4, star), 2u);
    EXPECT_EQ(m_timers.GetTimerSeconds(5, production), 2u);
    EXPECT_EQ(company.scoutLevel, 2) << "a refused or short check changes nothing";
    EXPECT_EQ(company.research, 2);

    // Group 0 was set to 5 seconds at clock 2500 and the clock is now 7500, so a countdown with
    // exactly nothing left must count as run out.
    m_now += 5000;
    // The research's answer comes last of the round, possibly a frame after the study's.
    ASSERT_TRUE(RunUntil([&] {
        return m_star.FindStarById(7)->exp == 50u && company.research == 0;
    })) << m_server->GetOutput();
    EXPECT_EQ(m_star.FindStarById(7)->state, 0);
    EXPECT_EQ(company.scoutLevel, 3);
    EXPECT_EQ(company.research, 0);
    EXPECT_EQ(m_star.FindStarById(42)->jobSeconds, 0) << "the production is done";
    for (const int32_t group : {0, 5, 6}) {
        EXPECT_EQ(m_timers.GetTimerCount(group), 0u) << group;
    }
    EXPECT_EQ(m_timers.GetTimerCount(4), 1u) << "阿月 studies on";

    // Group 7 started at clock 1000 with 300 seconds and so ran out at 301000; the clock now
    // stands at 307500.
    m_now += 300000;
    ASSERT_TRUE(RunUntil([&] { return m_company.CurrentCompany()->level == 13; }))
        << m_server->GetOutput();
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(7), 300u) << "the next status is asked for later";

    // A helper's push takes ten minutes off a study; the finishing push makes the star idle.
    ASSERT_TRUE(RunUntil([&] { return m_star.FindStarById(42)->exp == 70u; }))
        << m_server->GetOutput();
    EXPECT_EQ(m_star.FindStarById(42)->state, 0);
    // The clock has moved 1.5 + 5 + 300 = 306.5 seconds since the entry and the push takes off
    // 600, which leaves about 2693 of 3600. The tolerance of 1 covers the rounding.
    EXPECT_NEAR(m_timers.GetTimerSeconds(4, Gbk("阿月")), 3600 - 307 - 600, 1);

    Click("Close_btn");
    Leave();
    EndScript();
}

}  // namespace
