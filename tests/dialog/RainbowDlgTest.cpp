// The rainbow task dialog on its sample layout: cups, panels, the cooldown, the questions and
// what each reply leaves in the player manager.

#include "dialog/rainbow/RainbowDlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

// Tests set the rainbow state through State(), open the dialog, then either click its controls or
// hand it server replies with Deliver(). Results are read back from three places: the state
// itself, the controls and message box in m_ui, and the messages collected in m_sent.
class RainbowDlgTest : public CNoticeFixture {
protected:
    RainbowDlgTest() {
        PrepareSet("RainbowDlg");
        PrepareLayout("RainbowDlg/RainbowDlg.xml");
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
        // Colour rows: G 100, M 200, bonus (base rate) 10, rates by kind 1/2/3, costs 40/80.
        std::string colours;
        // Seven identical rows give colours 0 to 6 the same prices and rates, so a test may pick
        // any of them and expect the same numbers. Only the cup names differ.
        for (int i = 0; i < 7; ++i) {
            colours += "100 200 1 1 10 1 40 2 80 3 cup" + std::to_string(i) + " cup" +
                       std::to_string(i) + "\n";
        }
        m_players.ParseHortationColor(colours);
        m_players.ParseRainbowMissions("dance\nsing\n");
        // The password guard is a singleton that outlives the fixture. Without this reset and the
        // one in the destructor, m_hasPassword or a held request from one test would leak into the
        // next.
        CSecurityPassword::GetInstance().ResetSession();
    }
    ~RainbowDlgTest() override { CSecurityPassword::GetInstance().ResetSession(); }

    // Returns a reference, so a test's write changes the player manager's own state. A dialog that
    // is already open shows such a write only after Refresh() or another update.
    RainbowState& State() { return m_players.m_rainbow; }
    void          Open() {
                 m_dialog.Run();
                 Settle();
                 ASSERT_TRUE(m_dialog.IsCreated());
    }
    // A control that is not in the layout counts as not shown, so EXPECT_FALSE also passes for a
    // misspelt name. Enabled() treats a missing control the same way.
    bool Shown(const std::string& name) {
        const auto* c = m_ui.FindControl(name);
        return c != nullptr && c->IsShownFlag();
    }
    bool Enabled(const std::string& name) {
        const auto* c = m_ui.FindControl(name);
        return c != nullptr && !c->IsDisabled();
    }
    std::string Text(const char* name) {
        const auto* label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText()) : "";
    }
    void Click(const char* name) { ClickControl(m_ui.FindControl(name)); }
    // The null check comes first because the box is dereferenced next. A failed ASSERT returns
    // from this helper only; the calling test carries on.
    void Answer(int32_t code) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(code);
        Settle();  // the box's closing effect runs before the dialog takes clicks again
    }
    // Taken by value because OnMsg() needs the address of a message, while the tests pass
    // temporaries built by MsgWriter.
    void                        Deliver(CMsg msg) { m_dialog.OnMsg(&msg); }
    static std::vector<uint8_t> Body(const CMsg& msg) {
        const uint8_t* const b = msg.GetBuff() + MSG_HEADER_SIZE;
        return {b, b + (msg.GetSize() - MSG_HEADER_SIZE)};
    }

    CPlayerInfoMgr m_players;
    // Declared after m_players, so it is destroyed first and the player manager outlives the
    // dialog.
    CRainbowDlg    m_dialog;
};

TEST_F(RainbowDlgTest, CupsFollowTheColourAndNothingLightsPastTheLast) {
    struct CupCase {
        uint8_t colour;
        int     lit;   // cups 0..lit-1 shown
        int     now;   // -1: none
        int     next;  // -1: none
    };
    // Colour 2 lights cups 0 to 2, marks 2 as current and 3 as next. Colour 6 is the last cup, so
    // it has no next one. Colour 9 is beyond the seven rows and must light nothing.
    const CupCase cases[] = {{0, 1, 0, 1}, {2, 3, 2, 3}, {6, 7, 6, -1}, {9, 0, -1, -1}};
    State().accepted      = 0;
    Open();
    for (const CupCase& c : cases) {
        SCOPED_TRACE(c.colour);
        State().colour = c.colour;
        m_dialog.Refresh();
        for (int i = 0; i < 7; ++i) {
            const std::string n = std::to_string(i);
            EXPECT_EQ(Shown("RainbowCup" + n + "BG"), i < c.lit) << i;
            EXPECT_EQ(Shown("RainbowNowCup" + n + "BG"), i == c.now) << i;
            EXPECT_EQ(Shown("RainbowNextCup" + n + "BG"), i == c.next) << i;
        }
        EXPECT_EQ(Text("RainbowNextCupMission").empty(), c.next < 0);
    }
}

TEST_F(RainbowDlgTest, TheCooldownCountsDownAcrossTheClocksWrap) {
    // 30 minutes are 1,800,000 ms; less the 61,000 elapsed, 1,739,000 ms remain, which is 28
    // minutes 59 seconds.
    EXPECT_EQ(CRainbowDlg::CooldownText(5000, 30, 5000 + 61000), "00:28:59");
    // The end time wraps past 32 bits to 56,904, below the start. Unsigned subtraction still
    // yields 61,000 elapsed, so the text equals the previous case.
    EXPECT_EQ(CRainbowDlg::CooldownText(0xFFFFF000u, 30, 0xFFFFF000u + 61000u), "00:28:59");
    // One millisecond past the end must give zero, not a huge wrapped remainder. The zero text has
    // single digits, unlike the padded running time.
    EXPECT_EQ(CRainbowDlg::CooldownText(5000, 30, 5000 + 30 * 60000 + 1), "00:0:0");
    EXPECT_EQ(CRainbowDlg::CooldownText(0, 30, 61000), "00:0:0");  // no start recorded
}

TEST_F(RainbowDlgTest, TheTransformAsksTheKindsPriceAndOnlyYesSends) {
    State().colour = 2;
    Open();
    EXPECT_TRUE(Shown("RainbowTransformBGRoot"));
    EXPECT_FALSE(Enabled("RainbowDlg_Transform"));

    Click("RainbowDlg_Free_Transform_chk");
    EXPECT_EQ(State().kind, 0);
    EXPECT_TRUE(Enabled("RainbowDlg_Transform"));
    Click("RainbowDlg_Transform");
    EXPECT_EQ(BoxText(), "免费的七彩变幻任务,是否继续?");
    // No and closing the box are both refusals, and neither may send. The button has to work again
    // after each.
    Answer(NOTICE_NO);
    Click("RainbowDlg_Transform");
    Answer(NOTICE_CLOSE);
    EXPECT_TRUE(m_sent.empty()) << "a cancelled box sends nothing";
    Click("RainbowDlg_Transform");
    Answer(NOTICE_YES);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_RAINBOW_PAY);
    // The body is the chosen kind as a 32-bit integer, here 0 for the free transform.
    EXPECT_EQ(Body(m_sent[0]), MsgWriter().i32(0).Body());

    // The M-money transform is paid: with a password it waits for it.
    m_sent.clear();
    CSecurityPassword::GetInstance().m_hasPassword = 1;
    Click("RainbowDlg_MB_Transform_chk");
    EXPECT_EQ(State().kind, 2);
    // The 10 is the row's base rate and the 3% below is its rate for kind 2. The price of 80 in
    // the question comes from the same row.
    EXPECT_EQ(Text("RainbowBaseBG"), "10%+");
    EXPECT_EQ(Text("RainbowBaseAddBG"), "3%");
    Click("RainbowDlg_Transform");
    EXPECT_EQ(BoxText(), "七彩变幻任务需要花费80M币,是否继续?");
    Answer(NOTICE_YES);
    // After Yes the request sits in the guard instead of going out, so m_sent stays empty and the
    // held count is 1.
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(CSecurityPassword::GetInstance().CountHeld(), 1u);
}

TEST_F(RainbowDlgTest, RepliesStoreTheStateAndPickThePanel) {
    State().colour = 3;
    Open();
    Deliver(MsgWriter(MSG_RAINBOW_ACCEPT_ACK).i32(0).u8(4).Get());
    EXPECT_EQ(State().colour, 4);
    EXPECT_EQ(State().accepted, 1);
    EXPECT_EQ(BoxText(), "接受任务成功");
    EXPECT_TRUE(Shown("RainbowMissionABGRoot"));
    // The ring is stored from 0 but shown from 1, so ring 0 reads "1" and takes the first mission,
    // "dance".
    EXPECT_EQ(Text("RainbowMissionNumBG"), "1");
    EXPECT_EQ(Text("RainbowMissionBG"), "dance");
    EXPECT_EQ(Text("RainbowFastCostABG"), "1500M");

    // A short reply changes nothing; a failure says why and changes nothing.
    Deliver(MsgWriter(MSG_RAINBOW_SUBMIT_ACK).i32(0).u8(4).u8(0).Get());
    EXPECT_EQ(State().ring, 0);
    Deliver(MsgWriter(MSG_RAINBOW_SUBMIT_ACK).i32(-3).Get());
    EXPECT_EQ(BoxText(), "任务未完成");

    Deliver(MsgWriter(MSG_RAINBOW_SUBMIT_ACK).i32(0).u8(4).u8(0).u8(5).Get());
    EXPECT_EQ(State().ring, 5);
    EXPECT_EQ(State().stage, 0);
    EXPECT_EQ(BoxText(), "提交任务成功");

    // A fast completion leaves one hand-in of every ring: ring 19, all done.
    Deliver(MsgWriter(MSG_RAINBOW_SUBMIT_ACK).i32(0).u8(4).u8(1).u8(0).Get());
    // The reply's last byte is 0, yet the ring becomes 19: with the fast byte set, the ring is not
    // taken from that byte as it was for ring 5 above.
    EXPECT_EQ(State().ring, 19);
    EXPECT_EQ(State().stage, 2);
    EXPECT_TRUE(Shown("RainbowMissionCompletedBGRoot"));
    EXPECT_FALSE(Shown("RainbowMissionABGRoot"));
    EXPECT_FALSE(Enabled("RainbowDlg_Mission_Reload"));

    Deliver(MsgWriter(MSG_RAINBOW_RESET_ACK).i32(0).Get());
    EXPECT_EQ(State().accepted, 0);
    EXPECT_EQ(State().colour, 0);
    EXPECT_TRUE(Shown("RainbowTransformBGRoot"));
}

TEST_F(RainbowDlgTest, EveryTransformReplyAsksForTheCooldown) {
    // A nonzero start is needed, since 0 means that no start was recorded and the countdown would
    // read zero.
    State().cooldownStart = 5000;
    Open();
    Deliver(MsgWriter(MSG_RAINBOW_PAY_ACK).i32(-4).Get());
    EXPECT_EQ(BoxText(), "冷却时间未到");
    // Even the refused transform triggers a cooldown request. The successful reply below adds a
    // second, hence the later count of 2.
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_RAINBOW_COOLDOWN_REQUEST);
    Deliver(MsgWriter(MSG_RAINBOW_PAY_ACK).i32(0).u8(2).u8(5).i32(20).i32(30).Get());
    EXPECT_EQ(State().colour, 5);
    EXPECT_EQ(State().kind, 2);
    EXPECT_EQ(State().bonus, 20);
    EXPECT_EQ(m_sent.size(), 2u);
    Deliver(MsgWriter(MSG_RAINBOW_COOLDOWN).i32(30).Get());
    EXPECT_TRUE(m_dialog.IsTimerRunning());
    EXPECT_EQ(Text("RainbowTimeBG"), "00:29:59");  // the fixture's clock is 1 s past the start
}

TEST_F(RainbowDlgTest, TheFastSubmissionIsPaidTheNormalOneIsNot) {
    State().colour   = 1;
    State().accepted = 1;
    State().stage    = 1;
    State().ring     = 7;
    Open();
    EXPECT_TRUE(Shown("RainbowMissionBBGRoot"));
    // The fast button stays disabled until a payment box is ticked, which also turns on IsFast().
    EXPECT_FALSE(Enabled("RainbowDlg_Mission_FastB"));
    Click("RainbowDlg_Mission_Submission");
    EXPECT_EQ(BoxText(), "提交该任务,是否继续?");
    Answer(NOTICE_YES);
    ASSERT_EQ(m_sent.size(), 1u);
    // Three single bytes, the last being the ring 7 set above.
    EXPECT_EQ(Body(m_sent[0]), (std::vector<uint8_t>{1, 0, 7}));

    CSecurityPassword::GetInstance().m_hasPassword = 1;
    Click("RainbowDlg_FastMissionB_GB_chk");
    EXPECT_TRUE(m_dialog.IsFast());
    EXPECT_TRUE(Enabled("RainbowDlg_Mission_FastB"));
    Click("RainbowDlg_Mission_FastB");
    Answer(NOTICE_YES);
    // The one message is still the normal submission; the fast one is counted by the guard
    // instead.
    EXPECT_EQ(m_sent.size(), 1u) << "held for the password";
    EXPECT_EQ(CSecurityPassword::GetInstance().CountHeld(), 1u);
}

TEST_F(RainbowDlgTest, ClosingAsksForTheBalanceThenCloses) {
    Open();
    Click("RainbowDlg_Close");
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_PURCHASE_REFRESH);
    EXPECT_EQ(m_sent[0].GetBodySize(), 0u);
    EXPECT_EQ(m_sentFlags[0], 1);
    // No reply has been delivered at this point, so closing does not wait for the balance to
    // arrive.
    EXPECT_TRUE(m_dialog.IsClosed());
}

}  // namespace
