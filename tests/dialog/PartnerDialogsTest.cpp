// The partner-team dialogs and the cup game on the sample data's own layouts and pictures, with
// the test as their owner: the partner manager reads each reply first, as the router has it,
// then the dialog; the test answers their boxes and reads what they send.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "ItemDlgScriptFixture.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "StateMgr.h"
#include "TestPaths.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/partner/PartnerDlg.h"
#include "dialog/partner/PartnerGameDlg.h"
#include "dialog/partner/PartnerInfoDlg.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {
namespace partner_test {

// Opens one dialog at a time, feeds it replies and checks its controls, its boxes and the messages
// in m_sent. Open builds the dialog and steps it; Route gives a reply to m_partner and then to
// m_dlg, so the dialog sees the team data already updated. Tests that depend on the player's role
// call MakeTeam before Open. CupGame adds a fixed random source and a clock moved by hand, while
// PartnerScript gets its replies from a scripted server and catches the manager's questions.
std::string SamplePrizes() {
    std::ifstream in(TestSourcePath("content/tables/Datas/partner_prize.txt"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The writer appends the fields in call order, so the order here is the layout of the reply. The
// leading 0 stands where the reply for a team without a member carries -2.
CMsg TeamInfo(const char* nick, uint8_t gender, uint8_t partnerIsCaptain) {
    const int32_t exp = 500;
    return MsgWriter(MSG_PARTNER_TEAM_INFO)
        .i32(0)
        .str(nick)
        .u8(gender)
        .i32(exp)
        .u8(partnerIsCaptain)
        .u8(0)
        .u8(2)
        .i32s({0, 0, 0, 0, 0, 0})  // four base parts, the look value, no worn codes
        .Get();
}

class PartnerDialogs : public CNoticeFixture {
protected:
    PartnerDialogs() {
        for (const char* set : {"Partner/PartnerDlg", "Partner/PartnerInfoDlg", "PartnerGameDLG"}) {
            PrepareSet(set);
        }
        for (const char* layout :
             {"Partner/PartnerDlg/dialog.xml", "Partner/PartnerInfoDlg/dialog.xml",
              "PartnerGameDLG/PartnerGameDLG.xml"}) {
            PrepareLayout(layout);
        }
        // The password object is a singleton, so its session would otherwise carry over from an
        // earlier test.
        CSecurityPassword::GetInstance().ResetSession();
        CPlayerInfo local;
        // MakeTeam's names are matched against this one: "Me" as captain gives the player the
        // captain's buttons, "Me" as member the member's.
        std::strcpy(local.nickname, "Me");
        local.gender = 1;
        local.level  = 30;
        m_players.AddPlayer(local, true, true);
        m_partner.InitializeWithPrizes(SamplePrizes());
    }
    ~PartnerDialogs() override {
        // The dialog goes first, while the managers, the word list and the random source it may
        // use are still there. The list and the source are static and would otherwise reach the
        // next test; the source may also hold a pointer to this fixture.
        m_dlg.reset();
        CWordFilter::SetList("");
        CPartnerGameDlg::SetRandom(nullptr);
    }

    template <typename Dialog, typename... Args>
    Dialog& Open(Args... args) {
        // Cleared before the dialog is built, so SentOf also finds what the constructor and the
        // first steps send, and nothing from an earlier dialog.
        m_sent.clear();
        // The new dialog is constructed before the assignment destroys the previous one, so for a
        // moment both exist.
        m_dlg = std::make_unique<Dialog>(args...);
        // At most 8 steps of 50 each; a dialog that closes itself is not run again.
        for (int i = 0; i < 8 && !m_dlg->IsClosed(); ++i) {
            Step();
        }
        return static_cast<Dialog&>(*m_dlg);
    }
    void Step() {
        m_dlg->Run();
        Frame(50);
    }
    // The manager first, then the dialog, as the router and the hall hand it on.
    void Route(CMsg msg) {
        // Clear() comes before each reader, so the dialog does not start where the manager stopped
        // reading. The body has to survive it, since both take their values from the same message.
        msg.Clear();
        m_partner.OnMsg(msg);
        msg.Clear();
        m_dlg->OnMsg(&msg);
    }
    // Writes straight into the manager's team without any message, so nothing is sent and no
    // dialog is told. Call it before Open.
    void MakeTeam(const char* captain, const char* member, uint16_t points) {
        CPartnerTeamInfo& team = *m_partner.GetMyTeam();
        team.teamId            = 9;
        SetText(team.teamName, "Stars");
        SetText(team.captain, captain);
        SetText(team.member, member);
        team.points = points;
    }
    Ctl2D::CCtlEventSink* Control(const std::string& name) { return m_ui.FindControl(name); }
    // Calls the button's handler directly, without a mouse position, and does not look at whether
    // the button is shown or enabled. A failed ASSERT leaves only this helper; the test itself
    // goes on.
    void                  Click(const std::string& name) {
                         Ctl2D::CCtlEventSink* const control = Control(name);
                         ASSERT_NE(control, nullptr) << name;
                         control->m_onCommand.Invoke(0, control, 0);
    }
    // A control that does not exist counts as hidden here and as disabled in Enabled, so a false
    // result also covers a missing name.
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = Control(name);
        return control != nullptr && control->IsShownFlag();
    }
    bool Enabled(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = Control(name);
        return control != nullptr && !control->IsDisabled();
    }
    std::string Text(const std::string& name) {
        auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control(name));
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    void Type(const char* name, const std::string& gbk) {
        auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->GetTextEngine()->SetText(gbk.c_str());
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<no box>";
    }
    void Answer(int32_t answer) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(answer);
    }
    // Returns copies in sending order, so the result stays valid when m_sent is cleared or grows.
    std::vector<CMsg> SentOf(uint16_t id) const {
        std::vector<CMsg> out;
        for (const CMsg& msg : m_sent) {
            if (msg.GetID() == id) {
                out.push_back(msg);
            }
        }
        return out;
    }

    CPlayerInfoMgr               m_players;
    CStateMgr                    m_states;
    CPartnerMgr                  m_partner;
    std::unique_ptr<CDialogBase> m_dlg;
};

// --- the create dialog ---------------------------------------------------------------------------

TEST_F(PartnerDialogs, CheckNameFiltersAndCreateDoesNot) {
    // One banned word. "xbadx" below is refused because the word is found inside a longer name,
    // and '#' is refused at the start as well as in the middle, while blanks pass.
    CWordFilter::SetList("bad\r\n");
    Open<CPartnerDlg>();
    const struct {
        const char* typed;
        bool        sent;
    } cases[] = {
        {"   ", true}, {"#abc", false}, {"ab#c", false}, {"xbadx", false}, {"Stars", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts with an empty list, so the count below is 0 or 1 for this name alone.
        m_sent.clear();
        Type("group_name", c.typed);
        Click("check_name");
        EXPECT_EQ(SentOf(MSG_PARTNER_CHECK_NAME).size(), c.sent ? 1u : 0u);
        if (!c.sent) {
            EXPECT_EQ(BoxText(), "您所输入的队伍名称不合法，请重新输入！");
        }
    }
    // The same name goes to the server through "create_group": the server judges it.
    m_sent.clear();
    Type("group_name", "#abc");
    Click("create_group");
    EXPECT_EQ(BoxText(), "队伍名称：#abc\n\n确定要创建吗？");
    Answer(NOTICE_OK);
    ASSERT_EQ(SentOf(MSG_PARTNER_CREATE).size(), 1u);

    Route(IntsMsg(MSG_PARTNER_MONEY, {-4}));
    EXPECT_EQ(BoxText(), "余额不足，创建队伍需要1000M币！");
    EXPECT_FALSE(m_dlg->IsClosed()) << "a refused creation keeps the dialog and the name";
}

// --- the info dialog -----------------------------------------------------------------------------

TEST_F(PartnerDialogs, TheButtonsFollowRoleMemberAndSignUp) {
    // The player is always "Me", so the captain and member columns decide the role. For {"Ann",
    // "Me", 0} the reply marks Ann as captain and only button 5 is left; with signedUp at 1 that
    // one goes too.
    const struct {
        const char*      captain;
        const char*      member;
        int              signedUp;
        std::vector<int> enabled;  // of buttons 1, 3, 4, 5, 6, 7 (hidden ones count as off)
        const char*      what;
    } cases[] = {
        {"Me", "", 0, {1, 4, 6}, "a captain alone invites, no transfer or kick"},
        {"Me", "Ann", 0, {1, 3, 4, 7}, "a captain with a member"},
        {"Me", "Ann", 1, {}, "signed up: nothing but waiting"},
        {"Ann", "Me", 0, {5}, "a member leaves"},
        {"Ann", "Me", 1, {}, "a signed-up member cannot leave"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTeam(c.captain, c.member, 320);
        m_partner.SetSignedUp(&c.signedUp);
        Open<CPartnerInfoDlg>();
        ASSERT_FALSE(SentOf(MSG_PARTNER_QUERY).empty());
        EXPECT_TRUE(static_cast<CPartnerInfoDlg&>(*m_dlg).IsWaitingForTeam());
        if (c.member[0] != '\0') {
            // The reply describes the partner, who is Ann in each case with a member; the last
            // argument is 1 only when she is the captain.
            Route(TeamInfo("Ann", 0, std::strcmp(c.captain, "Ann") == 0 ? 1 : 0));
        } else {
            // The -2 reply has no team fields, yet it must end the waiting just as a full reply
            // does.
            Route(IntsMsg(MSG_PARTNER_TEAM_INFO, {-2}));
        }
        EXPECT_FALSE(static_cast<CPartnerInfoDlg&>(*m_dlg).IsWaitingForTeam());
        std::vector<int> enabled;
        for (const int n : {1, 3, 4, 5, 6, 7}) {
            const std::string name = "btn" + std::to_string(n);
            if (Shown(name) && Enabled(name)) {
                enabled.push_back(n);
            }
        }
        EXPECT_EQ(enabled, c.enabled);
        // The label names the team's member, not the partner: when Ann is captain it shows "Me".
        EXPECT_EQ(Text("lbl13"), c.member[0] != '\0' ? c.member : "暂无搭档");
    }
}

TEST_F(PartnerDialogs, PrizePagesLocksAndTheKick) {
    MakeTeam("Me", "Ann", 250);  // emblem index 3
    auto& dialog = Open<CPartnerInfoDlg>();
    Route(TeamInfo("Ann", 0, 0));
    // The page number is the last position of a window of three: page 2 shows positions 0..2, page
    // 12 shows 10..12. From 2, ten clicks reach 12, and the last two of the twelve change nothing.
    EXPECT_EQ(dialog.GetPage(), 2);
    EXPECT_FALSE(Enabled("btn8"));
    std::vector<int> pages{dialog.GetPage()};
    for (int i = 0; i < 12; ++i) {
        dialog.OnPageButton(9);
        pages.push_back(dialog.GetPage());
    }
    EXPECT_EQ(pages.back(), 12) << "13 prizes: the window ends at the last";
    EXPECT_EQ(pages[10], 12);
    EXPECT_FALSE(Enabled("btn9"));
    EXPECT_TRUE(Enabled("btn8"));
    for (int i = 0; i < 10; ++i) {
        dialog.OnPageButton(8);
    }
    EXPECT_EQ(dialog.GetPage(), 2);

    // Positions 0..3 are open at index 3, 4 is locked.
    dialog.OnPageButton(9);  // positions 1..3
    // Cells are counted within the window, so cell c is position page - 2 + c. On page 3 cell 2 is
    // position 3, still open; on page 4 cell 1 is position 3 and cell 2 is position 4, the locked
    // one.
    EXPECT_TRUE(dialog.IsCellAvailable(2));
    dialog.OnPageButton(9);  // positions 2..4
    EXPECT_TRUE(dialog.IsCellAvailable(1));
    EXPECT_FALSE(dialog.IsCellAvailable(2));
    EXPECT_TRUE(Shown("lbl20"));
    // Choosing a locked cell must leave the exchange button off; cell 0, position 2 on this page,
    // turns it on.
    dialog.OnCellClicked(2);
    EXPECT_FALSE(Enabled("btn10"));
    dialog.OnCellClicked(0);
    EXPECT_TRUE(Enabled("btn10"));
    for (int twice = 0; twice < 2; ++twice) {
        Click("btn10");
        EXPECT_EQ(BoxText(), "确定要兑换 超绿钻 吗？") << "the same prize each time";
    }
    Answer(NOTICE_OK);
    // The button was clicked twice but the box answered once, so exactly one request may go out.
    const std::vector<CMsg> exchanged = SentOf(MSG_PARTNER_PRIZE_EXCHANGE);
    ASSERT_EQ(exchanged.size(), 1u);
    uint32_t code = 0;
    std::memcpy(&code, exchanged[0].GetBody(), 4);
    EXPECT_EQ(code, 100989u);

    Step();  // the box closes
    Route(IntsMsg(MSG_PARTNER_KICK_ACK, {0}));
    // The kick halves the team's points, 250 to 125. With the member gone, transfer and kick go
    // off and invite comes on.
    EXPECT_EQ(Text("lbl1"), "125");
    EXPECT_FALSE(Enabled("btn7"));
    EXPECT_FALSE(Enabled("btn3"));
    EXPECT_TRUE(Enabled("btn6"));
    EXPECT_FALSE(Shown("lbl15"));
}

TEST_F(PartnerDialogs, LevelTextsAndAWaitingDialogGoneGivesTheLayerBack) {
    const struct {
        uint16_t    level;
        std::string text;
        uint32_t    colour;
        int32_t     picture;
    } cases[] = {
        {30, "Ann\nLevel: 30", 0, 0},
        {193, "Ann", 0, 193},
        {200, "Ann\nLevel: S5", 0xFFFF7600, 0},
        {65535, "Ann\nLevel: ???", 0, 0},
    };
    for (const auto& c : cases) {
        const PartnerLevelDisplay shown = PartnerLevelText("Ann", c.level);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.colour, c.colour);
        EXPECT_EQ(shown.picture, c.picture);
        EXPECT_EQ(shown.y, c.picture != 0 ? 118 : 125);
    }

    MakeTeam("Me", "", 0);
    // No reply is routed here, so the dialog is still waiting when it is destroyed, and its
    // destructor has to enable the layer again.
    Open<CPartnerInfoDlg>();
    const Ctl2D::CCtlStatic* const layer = m_ui.GetLayerRoot(UI_LAYER_DIALOG);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->IsDisabled()) << "the layer waits for the team";
    m_dlg.reset();
    EXPECT_FALSE(layer->IsDisabled()) << "the dialog gone, the layer takes input again";
}

// --- the cup game --------------------------------------------------------------------------------

class CupGame : public PartnerDialogs {
protected:
    CupGame() {
        CPartnerGameDlg::SetRandom([this] { return m_draws[m_drawn++ % m_draws.size()]; });
        // The player's seat is also the master's, so this client is the one that reports an
        // undecided team.
        m_room.m_ownSeat    = 0;
        m_room.m_masterSeat = 0;
    }
    CPartnerGameDlg& Start(uint16_t points) {
        // The points go in before Open, so they are there when the dialog first runs. The clocks
        // can be replaced only afterwards, which means the steps inside Open do not run on m_now.
        m_partner.GetMyTeam()->points = points;
        auto& game                    = Open<CPartnerGameDlg>(uint8_t{1});
        game.SetClocks([this] { return m_now; }, [this] { return m_now; });
        return game;
    }
    void Advance(uint32_t ms) {
        // Time moves before the step, so the dialog sees the new time in that same step.
        m_now += ms;
        Step();
    }
    // Runs the shuffle to the choice.
    void Shuffle(CPartnerGameDlg& game) {
        Advance(3000);
        // At most 2000 steps of 50, so a shuffle that never ends fails the check below instead of
        // hanging the test.
        for (int i = 0; i < 2000 && game.GetStep() == 1; ++i) {
            Advance(50);
        }
        ASSERT_EQ(game.GetStep(), 2);
    }

    // Draws are handed out in turn and start again at the end: 0, 1, 0, 1. The list must not be
    // empty, as its size is the divisor.
    std::vector<int> m_draws{0, 1};
    size_t           m_drawn = 0;
    uint32_t         m_now   = 1000;
    CRoomData        m_room;
};

TEST_F(CupGame, LevelsFollowThePointsAndTheSwapsTheLevel) {
    // LevelOfPoints draws a number itself: 150 points give level 1 or 2 depending on the draw.
    // m_drawn is not reset between calls, but a list of one gives the same value at any count.
    m_draws = {0};
    EXPECT_EQ(CPartnerGameDlg::LevelOfPoints(150), 1);
    m_draws = {1};
    EXPECT_EQ(CPartnerGameDlg::LevelOfPoints(150), 2);
    EXPECT_EQ(CPartnerGameDlg::LevelOfPoints(151), 3);
    EXPECT_EQ(CPartnerGameDlg::LevelOfPoints(600), 5);
    EXPECT_EQ(CPartnerGameDlg::LevelOfPoints(601), 5);

    m_draws    = {0, 1, 2, 0};
    auto& game = Start(601);
    EXPECT_EQ(game.GetLevel(), 5);
    Shuffle(game);
    EXPECT_EQ(game.GetSwapsDone(), 30);
}

TEST_F(CupGame, NoClickCountsDownAndGivesUp) {
    auto& game = Start(0);
    Shuffle(game);
    std::vector<std::string> shown;
    for (int i = 0; i < 6; ++i) {
        Advance(1000);
        shown.push_back(Text("time"));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    // The give-up label is checked two short frames after the countdown has shown 0, not in the
    // frame that shows it.
    Advance(50);
    Advance(50);
    EXPECT_TRUE(Shown("Labelgiveup"));
}

TEST_F(CupGame, AWrongCupLosesAndTheCaptainsNoIsSentOnce) {
    MakeTeam("Me", "Ann", 0);
    auto& game = Start(0);
    Shuffle(game);
    // Only cup 1 can win. This takes cup 0 if it stands in the middle and cup 2 otherwise, so the
    // pick loses either way.
    const int32_t middle = game.GetPlaceOfCup(0) == 1 ? 0 : 2;  // any cup but 1
    game.OnCupClick(middle);
    for (int i = 0; i < 4; ++i) {
        Advance(50);
    }
    EXPECT_TRUE(game.IsResultShown());
    EXPECT_FALSE(game.IsWon());
    EXPECT_TRUE(Shown("Labelsorry"));
    // A wrong cup is settled by the client alone; only a click on cup 1 sends a pick.
    EXPECT_TRUE(SentOf(MSG_CUP_PICK).empty());

    Advance(6001);
    EXPECT_EQ(SentOf(MSG_PARTNER_UNDECIDED).size(), 1u) << "the master reports once";
    EXPECT_EQ(BoxText(), "要继续挑战吗？");
    Answer(4);
    // Runs well past the answer already given: the wait must not add a second answer or a second
    // report.
    Advance(10001);
    Advance(50);
    const std::vector<CMsg> answers = SentOf(MSG_PARTNER_CONTINUE);
    ASSERT_EQ(answers.size(), 1u);
    // Starts at -1, so the 0 checked below can only come from the message body.
    int32_t value = -1;
    std::memcpy(&value, answers[0].GetBody(), 4);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(SentOf(MSG_PARTNER_UNDECIDED).size(), 1u);

    CMsg moved(MSG_SERVER_MOVED);
    m_dlg->OnMsg(&moved);
    EXPECT_EQ(game.GetNextState(), 2);
}

TEST_F(CupGame, CupOneWithoutAPrizeLosesAndALatePrizeStillShows) {
    auto& game = Start(0);
    Shuffle(game);
    game.OnCupClick(1);
    ASSERT_EQ(SentOf(MSG_CUP_PICK).size(), 1u);
    EXPECT_EQ(SentOf(MSG_CUP_PICK)[0].GetBodySize(), 1u);
    // Eight seconds outlast the countdown, which goes from 5 to 0 in six, so the pick is still
    // without a reply at the end.
    for (int i = 0; i < 8; ++i) {
        Advance(1000);
    }
    EXPECT_TRUE(game.IsResultShown()) << "no 4116 by the end of the countdown is a loss";
    EXPECT_TRUE(Shown("Labelsorry"));

    CMsg prize = IntsMsg(MSG_CUP_PRIZE, {3, 5000});  // the kind, the amount
    // The prize arrives after the loss is on screen and must turn it into a win, with the amount
    // 5000 in the box.
    m_dlg->OnMsg(&prize);
    Advance(50);
    Advance(50);
    EXPECT_TRUE(game.IsWon());
    EXPECT_EQ(BoxText(), "恭喜您获得5000G币");

    CMsg back(MSG_MATCH_LOBBY_RETURN);
    m_dlg->OnMsg(&back);
    EXPECT_EQ(game.GetNextState(), 4);
}

// --- against the test server ---------------------------------------------------------------------

int32_t g_partnerScriptState = 0;

class PartnerScript : public CItemDlgScript<PartnerDialogs> {
protected:
    PartnerScript() {
        // The hook captures nothing and reads a global, so it does not depend on the fixture's
        // lifetime. The tests set 11 for a song and 6 for the room.
        CPartnerMgr::s_currentStateId = [] { return g_partnerScriptState; };
        // Keeps the question and its callback instead of showing a box, so a test can check that
        // nothing was asked yet and answer later through m_answer.
        CPartnerMgr::s_ask = [this](int, const std::string& text, std::function<void(int)> answer) {
            m_asked  = text;
            m_answer = std::move(answer);
        };
    }
    ~PartnerScript() override {
        // This hook captures the fixture, so it must be gone before the fixture is.
        CPartnerMgr::s_ask   = nullptr;
        g_partnerScriptState = 0;
    }
    std::string              m_asked;
    std::function<void(int)> m_answer;
};

TEST_F(PartnerScript, TheTeamScreenAndTheInvitationHeldThroughASong) {
    MakeTeam("Me", Gbk("小白").c_str(), 300);
    g_partnerScriptState = 11;  // a song plays while the screen is used
    RunScript("partner_team.lua", [this] {
        auto& dialog = Open<CPartnerInfoDlg>();
        ASSERT_TRUE(Pump([&dialog] { return !dialog.IsWaitingForTeam(); }));
        EXPECT_EQ(Text("lbl13"), "小白");

        Click("btn1");
        // The replies come over the connection, so each step pumps until its result shows in the
        // manager before the next click.
        ASSERT_TRUE(Pump([this] { return m_partner.GetLastResult() == -4; }));
        EXPECT_EQ(GbkToUtf8(m_partner.GetStatusText()),
                  "对不起，目前不是比赛时间。距离下一场对战开始还有：2小时5分钟");

        Click("btn6");
        Type("friend_name", Gbk("小红"));
        Click("invite_ok");
        ASSERT_TRUE(Pump([this] { return m_partner.GetLastResult() == 1; }));
        EXPECT_EQ(GbkToUtf8(m_partner.GetStatusText()), "小红 拒绝加入您的搭档队伍！");

        dialog.OnCellClicked(0);
        Click("btn10");
        Answer(NOTICE_OK);
        ASSERT_TRUE(Pump([this] { return m_partner.GetMyTeam()->tokensA == 40; }));

        Click("btn7");
        Answer(NOTICE_OK);
        // In state 11 the manager keeps these two messages back. The points have already dropped
        // from 300 to 150, so the kick itself is not held.
        ASSERT_TRUE(Pump([this] { return m_partner.CountHeld() == 2; }));
        EXPECT_EQ(m_partner.GetMyTeam()->points, 150);
        EXPECT_TRUE(m_asked.empty()) << "nothing asked during the song";

        g_partnerScriptState = 6;  // back in the room: newest first, one a frame
        // Each call handles one held message, starting with the newest. The dissolve notice
        // therefore clears the team first, and the older invitation is asked on the second call,
        // when the player has no team.
        m_partner.PumpHeldMessages();
        EXPECT_FALSE(m_partner.HasTeam()) << "the dissolve notice came last and runs first";
        EXPECT_TRUE(m_asked.empty());
        m_partner.PumpHeldMessages();
        EXPECT_EQ(GbkToUtf8(m_asked), "小白 邀请您加入 星光 搭档队伍，是否同意？");
        m_answer(5);
    });
}

TEST_F(PartnerScript, TheCupGameAgainstTheServer) {
    MakeTeam("Me", "Ann", 0);
    CRoomData room;  // the player's own seat is the master's
    // The dialog reads its clocks after the script's last step too: they keep their time.
    auto now = std::make_shared<uint32_t>(1000);
    RunScript("cup_game.lua", [this, now] {
        // Counts up from 0 without repeating, so the shuffle is the same on each run.
        CPartnerGameDlg::SetRandom([n = 0]() mutable { return n++; });
        auto& game = Open<CPartnerGameDlg>(uint8_t{1});
        // Each read of the first clock moves the time on by 20, so the game advances while Pump
        // runs without any call to Advance; the second clock only reads. Both lambdas hold the
        // shared pointer by value and keep it alive after this function returns.
        game.SetClocks([now] { return *now += 20; }, [now] { return *now; });
        ASSERT_TRUE(Pump([&game] { return game.GetStep() == 2; }));
        game.OnCupClick(1);
        ASSERT_TRUE(Pump([&game] { return game.IsWon() && game.IsResultShown(); }));
        EXPECT_EQ(BoxText(), "恭喜您获得5000G币");
        ASSERT_TRUE(Pump([this] { return BoxText() == "要继续挑战吗？"; }));
        Answer(4);
        ASSERT_TRUE(Pump([&game] { return game.GetNextState() == 2; }));
    });
}

}  // namespace partner_test
}  // namespace
