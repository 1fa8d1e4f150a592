// The growth-wings dialog: its tables (levels, prices, looks and task texts), then the dialog on
// its sample layout: the wings list, the growth bar, the task rows, the offers and the level-up.

#include "dialog/wings/ChinbangDlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "system/UIPicMgr.h"

namespace {

TEST(ChinbangTables, LevelsPricesAndLooks) {
    EXPECT_EQ(CChinbangDlg::GrowthNeeded(3), 1165);
    EXPECT_EQ(CChinbangDlg::BarValue(600, 1165), 51);
    EXPECT_EQ(CChinbangDlg::BarValue(1165, 1165), 99);
    EXPECT_EQ(CChinbangDlg::BarValue(5000, 1165), 99);
    EXPECT_EQ(CChinbangDlg::BarValue(10, CChinbangDlg::GrowthNeeded(0)),
              0);  // no need, no division
    EXPECT_EQ(CChinbangDlg::GrowthNeeded(6), 0);
    EXPECT_EQ(CChinbangDlg::CompletePrice(2), 600);
    EXPECT_EQ(CChinbangDlg::CompletePrice(5), 0);
    EXPECT_EQ(CChinbangDlg::Look(7288, 5), 7263);
    EXPECT_EQ(CChinbangDlg::Look(7288, 0), 7288);
    EXPECT_EQ(CChinbangDlg::Look(1234, 3), 1234);
    EXPECT_STREQ(CChinbangDlg::TaskText(4, 1, 10), "顺利完成1局情侣模式");
    EXPECT_STREQ(CChinbangDlg::TaskText(6, 1, 0), "");
    EXPECT_STREQ(CChinbangDlg::TaskText(2, 5, 0), "");
}

}  // namespace

// --- the dialog on its sample layout ------------------------------------------------------------

namespace {

class ChinbangDlgTest : public CNoticeFixture {
protected:
    ChinbangDlgTest() {
        PrepareSet("ChibangDlg");
        PrepareLayout("ChibangDlg/ChinbangDlg.xml");
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
        CSecurityPassword::GetInstance().ResetSession();
    }
    ~ChinbangDlgTest() override { CSecurityPassword::GetInstance().ResetSession(); }

    void Open() {
        m_dialog.Run();
        Settle();
        ASSERT_TRUE(m_dialog.IsCreated());
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_WINGS_LIST_REQUEST});
        EXPECT_EQ(m_sentFlags[0], 1);
        m_sent.clear();
        m_sentFlags.clear();
    }
    void Deliver(uint16_t id, std::initializer_list<int32_t> ints) {
        CMsg msg = IntsMsg(id, ints);
        m_dialog.OnMsg(&msg);
        m_ui.Update();
    }
    // Wings 1 (and 4 more when `many`), shown at `level` with `growth`; the requests cleared.
    void ShowWings(int32_t level, int32_t growth, bool many = false) {
        if (many) {
            Deliver(MSG_WINGS_LIST, {5, 1, 2, 3, 4, 5});
        } else {
            Deliver(MSG_WINGS_LIST, {1, 1});
        }
        Deliver(MSG_WINGS_STATE, {7288, level, growth});
        m_sent.clear();
        m_sentFlags.clear();
    }
    bool Shown(const std::string& name) {
        const auto* c = m_ui.FindControl(name);
        return c != nullptr && c->IsShownFlag();
    }
    bool Enabled(const std::string& name) {
        const auto* c = m_ui.FindControl(name);
        return c != nullptr && !c->IsDisabled();
    }
    std::string Text(const std::string& name) {
        const auto* label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText()) : "";
    }
    void Click(const std::string& name) { ClickControl(m_ui.FindControl(name)); }
    // The texture a picture control shows, and the first of a set's animation: 0 for none.
    uint32_t ShownTexture(const std::string& name) {
        const auto* const                 shown = m_ui.FindControlAs<Ctl2D::CCtlStatic>(name);
        const Ctl2D::CEftAnimation* const picture =
            shown != nullptr ? shown->GetBackground() : nullptr;
        return picture != nullptr && !picture->GetFrames().empty()
                   ? picture->GetFrames().front().texture
                   : 0;
    }
    static uint32_t SetTexture(const std::string& animation) {
        std::vector<TexFrame> frames;
        g_pUIPicMgr->GetAnim(animation, &frames);
        return frames.empty() ? 0 : frames.front().texture;
    }
    static std::vector<int32_t> Ints(const CMsg& msg) {
        std::vector<int32_t> out(msg.GetBodySize() / 4);
        std::memcpy(out.data(), msg.GetBuff() + MSG_HEADER_SIZE, out.size() * 4);
        return out;
    }

    CPlayerInfoMgr m_players;
    CChinbangDlg   m_dialog;
};

TEST_F(ChinbangDlgTest, TheWingsListSetsTheStepsAndKeepsFive) {
    Open();
    Deliver(MSG_WINGS_LIST, {1, 3});
    EXPECT_FALSE(Enabled("NextButton"));
    EXPECT_FALSE(Enabled("BackButton"));
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_WINGS_STATE_REQUEST});
    EXPECT_EQ(Ints(m_sent[0]), std::vector<int32_t>{3});
    EXPECT_EQ(m_sentFlags[0], 1);

    // Seven wings listed: five kept; stepping walks them and stops at each end.
    m_sent.clear();
    Deliver(MSG_WINGS_LIST, {7, 11, 12, 13, 14, 15, 16, 17});
    EXPECT_EQ(m_dialog.GetWingsCount(), 5);
    EXPECT_TRUE(Enabled("NextButton"));
    EXPECT_FALSE(Enabled("BackButton"));
    for (int32_t step = 0; step < 4; ++step) {
        Click("NextButton");
    }
    EXPECT_FALSE(Enabled("NextButton"));
    EXPECT_TRUE(Enabled("BackButton"));
    std::vector<int32_t> asked;
    for (const CMsg& msg : m_sent) {
        asked.push_back(Ints(msg)[0]);
    }
    EXPECT_EQ(asked, (std::vector<int32_t>{11, 12, 13, 14, 15}));

    // A short list changes nothing; an empty one says so and closes the dialog.
    Deliver(MSG_WINGS_LIST, {3, 1});
    EXPECT_EQ(m_dialog.GetWingsCount(), 5);
    Deliver(MSG_WINGS_LIST, {0});
    EXPECT_EQ(BoxText(), "你还未拥有成长翅膀");
    EXPECT_TRUE(m_dialog.IsClosed());
}

TEST_F(ChinbangDlgTest, TheGrowthBarFollowsTheLevelsNeed) {
    struct GrowthCase {
        int32_t     level, growth;
        const char* text;
        int32_t     bar;
    };
    const GrowthCase cases[] = {
        {3, 600, "600/1165", 51},
        {1, 75, "75/75", 99},
        {2, 9000, "9000/325", 99},
        {7, 40, "40/0", 0},  // no need outside the table, and no division
    };
    Open();
    Deliver(MSG_WINGS_LIST, {1, 2});
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.level);
        m_sent.clear();
        Deliver(MSG_WINGS_STATE, {7288, c.level, c.growth});
        EXPECT_EQ(Text("experienceTxt"), c.text);
        EXPECT_EQ(Text("LevelTxt"), std::to_string(c.level));
        const auto* bar = m_ui.FindControlAs<Ctl2D::CCtlProgressBar>("experienceMap");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetPos(), c.bar);
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_WINGS_TASKS_REQUEST});
        EXPECT_EQ(Ints(m_sent[0]), std::vector<int32_t>{2});
    }
}

TEST_F(ChinbangDlgTest, RowsScrollOverTheRegularTasksAndTheExtraViewHasTwo) {
    Open();
    ShowWings(4, 0);
    Deliver(MSG_WINGS_TASKS, {1, 1, 1, 1, 1, 2, 1, 1, 1, 1});
    auto* const bar = m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("ScrollBar");
    ASSERT_NE(bar, nullptr);
    bar->SetPosition(5);
    Frame(16);
    EXPECT_EQ(m_dialog.GetScroll(), 5);
    for (int32_t r = 0; r < CChinbangDlg::ROWS; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Text("AssignmentT" + std::to_string(r)), CChinbangDlg::TaskText(1, 4, 5 + r));
        EXPECT_TRUE(Enabled("ServerState" + std::to_string(r)));
    }
    // Task 5 is done: its row shows the done picture, the open ones do not.
    EXPECT_EQ(ShownTexture("accomplish0"), SetTexture("ChibangDlg\\accomplish.an"));
    EXPECT_NE(ShownTexture("accomplish1"), SetTexture("ChibangDlg\\accomplish.an"));
    EXPECT_EQ(ShownTexture("Assignment1"), SetTexture("ChibangDlg\\task7.an"));
    Click("ServerState0");
    EXPECT_EQ(BoxText(), "你已经完成该任务");
    m_ui.CloseMessageBox();
    Settle();

    Click("ServerNow1");
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_WINGS_EXTRA_REQUEST});
    EXPECT_TRUE(Shown("IcomS"));
    EXPECT_FALSE(Enabled("immediacyButton"));
    Deliver(MSG_WINGS_EXTRA, {0, 1});
    for (int32_t r = 0; r < CChinbangDlg::ROWS; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Enabled("ServerState" + std::to_string(r)), r < 2);
        EXPECT_EQ(Text("AssignmentT" + std::to_string(r)),
                  r < 2 ? CChinbangDlg::TaskText(1, 4, 10 + r) : "");
    }
    // Not bought: the purchase price; bought: the completion price, as task 10 + k.
    m_sent.clear();
    CSecurityPassword::GetInstance().m_hasPassword = 0;
    Click("ServerState0");
    EXPECT_EQ(BoxText(), "是否花费2000M币购买任务");
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    Settle();
    Click("ServerState1");
    EXPECT_EQ(BoxText(), "是否花费800M币完成此任务");
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_WINGS_BUY, MSG_WINGS_COMPLETE}));
    EXPECT_EQ(Ints(m_sent[0]), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(Ints(m_sent[1]), (std::vector<int32_t>{1, 11}));
}

TEST_F(ChinbangDlgTest, CompletingAllAsksTheSumOfTheOpenTasks) {
    Open();
    ShowWings(2, 100);
    Deliver(MSG_WINGS_TASKS, {1, 2, 1, 1, 2});
    Click("immediacyButton");
    EXPECT_EQ(BoxText(), "一共需要1800M币,是否全部完成(额外任务除外)");
    m_ui.GetMessageBox()->Answer(NOTICE_CANCEL);
    EXPECT_TRUE(m_sent.empty());
    Settle();
    // Behind a password the request is held until it is given.
    CSecurityPassword::GetInstance().m_hasPassword = 1;
    Click("immediacyButton");
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(CSecurityPassword::GetInstance().CountHeld(), 1u);
    CSecurityPassword::GetInstance().ResetSession();
    Settle();

    Deliver(MSG_WINGS_TASKS, {2, 2, 2, 2, 2});
    Click("immediacyButton");
    EXPECT_EQ(BoxText(), "任务已经全部完成");
}

TEST_F(ChinbangDlgTest, ALevelUpWearsTheNextLookAndPlaysItsEffect) {
    Open();
    ShowWings(4, 3665);
    Deliver(MSG_WINGS_LEVEL_UP_ACK, {0, 7288});
    EXPECT_EQ(m_players.GetLocalPlayer()->worn[WORN_WINGS], 7263);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_ITEM_LIST_NEXT, MSG_WINGS_STATE_REQUEST}));
    EXPECT_EQ(Ints(m_sent[0]), std::vector<int32_t>{7263});
    EXPECT_EQ(m_sentFlags[0], 1);
    EXPECT_EQ(m_dialog.GetLevelUpEffect().GetEffectNumber(), CChinbangDlg::LEVEL_UP_EFFECT);
    EXPECT_TRUE(m_dialog.IsLevelUpEffectRunning());
    ClockAdvanceManual(1500);
    m_dialog.Update();
    EXPECT_TRUE(m_dialog.IsLevelUpEffectRunning());
    ClockAdvanceManual(1);
    m_dialog.Update();
    EXPECT_FALSE(m_dialog.IsLevelUpEffectRunning());
    EXPECT_FALSE(m_dialog.GetLevelUpEffect().IsCreated());

    // Refusals wear nothing and still ask for the wings again.
    m_sent.clear();
    Deliver(MSG_WINGS_LEVEL_UP_ACK, {1});
    EXPECT_EQ(BoxText(), "成长值不足");
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_WINGS_STATE_REQUEST});
    EXPECT_EQ(m_players.GetLocalPlayer()->worn[WORN_WINGS], 7263);
}

}  // namespace
