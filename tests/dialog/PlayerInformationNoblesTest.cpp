// The nobles-and-servants game page of the player panel on the sample layout: what each reply
// shows, which buttons it enables, what the buttons send (with the spending through the password
// guard) and the shop reply read only for the page's own purchase.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "MsgWriter.h"
#include "PlayerInformationFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/rights/RightsGameScreen.h"
#include "gamedata/activity/RightsGame.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"

namespace player_information_nobles_test {
namespace {

class PlayerInformationNoblesTest : public PlayerInformationDlgTest {
public:
    PlayerInformationNoblesTest() {
        PrepareSet("RightsGame");
        m_pics.LoadPics("RightsGame\\");
        Open("Me");
        m_dlg->SetNoblesClock([this] { return m_seconds; });
    }
    ~PlayerInformationNoblesTest() override {
        CSecurityPassword::GetInstance().SetHooks({});
        CSecurityPassword::GetInstance().ResetSession();
    }

    void Deliver(MsgWriter fields) {
        CMsg& msg = fields.Get();
        m_dlg->OnMsg(&msg);
    }
    void State(int32_t role, int32_t confuseBought = 0) {
        Deliver(MsgWriter(MSG_NOBLES_STATE)
                    .i32(0)
                    .i32(role)
                    .i32(2)
                    .i32(confuseBought)
                    .i32(3)
                    .i32(0)
                    .i32(4)
                    .i32(5)
                    .i32(0)
                    .i32(0));
    }
    // A noble's details: interactions, slots and the servants with their timers; points 0.
    void Noble(int32_t interactions, int32_t slots,
               const std::vector<std::pair<std::string, int32_t>>& servants, int32_t points = 0) {
        MsgWriter f(MSG_NOBLES_USERS);
        f.i32(0).i32(interactions).i32(slots).i32(static_cast<int32_t>(servants.size()));
        for (const auto& [name, timer] : servants) {
            f.str(name).i32(timer);
        }
        f.i32(0).i32(points).i32(1).i32(0);
        Deliver(f);
    }
    void Servant(int32_t interactions, int32_t timer) {
        Deliver(MsgWriter(MSG_NOBLES_USERS)
                    .i32(0)
                    .i32(interactions)
                    .i32(3)
                    .i32(0)
                    .str("Lord")
                    .i32(timer)
                    .i32(0)
                    .i32(0)
                    .i32(0)
                    .i32(0));
    }
    void RescueList(int32_t names) {
        MsgWriter f(MSG_NOBLES_FRIEND_INTERACTIONS);
        f.i32(0).i32(names);
        for (int32_t i = 0; i < names; ++i) {
            f.str("F" + std::to_string(i)).str("N");
        }
        f.i32(0);
        Deliver(f);
    }
    bool On(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = Control(name.c_str());
        return control != nullptr && !control->IsDisabled();
    }
    size_t SentCount(uint16_t id) const {
        size_t n = 0;
        for (const CMsg& msg : m_sent) {
            n += msg.GetID() == id ? 1 : 0;
        }
        return n;
    }
    std::string Box() const {
        return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetText() : "";
    }
    // A text list's rows joined: a long line wraps over several.
    std::string ListText(const char* name) {
        auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(Control(name));
        std::string all;
        for (int32_t row = 0; list != nullptr && row < list->GetItemCount(); ++row) {
            std::string cell;
            list->GetCellText(row, 0, &cell);
            all += cell;
        }
        return all;
    }
    int32_t Rows(const char* name) {
        auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(Control(name));
        return list != nullptr ? list->GetItemCount() : -1;
    }

    int64_t m_seconds = 1000;
};

TEST_F(PlayerInformationNoblesTest, TheStateShowsTheCrownTheCurseAndAsksForTheDetails) {
    const auto frames = [this](const char* anim) {
        std::vector<TexFrame> out;
        m_pics.GetAnim(anim, &out);
        return out;
    };
    auto* const crown = dynamic_cast<Ctl2D::CCtlStatic*>(Control("Crown"));
    ASSERT_NE(crown, nullptr);
    ASSERT_NE(crown->GetBackground(), nullptr);
    ASSERT_FALSE(frames("RightsGame\\CrownBright.an").empty());

    m_sent.clear();
    State(CRightsGame::ROLE_SERVANT);
    EXPECT_EQ(crown->GetBackground()->GetFrames()[0].texture,
              frames("RightsGame\\CrownBright.an")[0].texture);
    EXPECT_TRUE(On("Curse"));
    EXPECT_FALSE(On("AllUserList"));
    EXPECT_EQ(Text("ConfuseNum"), "2");
    EXPECT_EQ(Text("RescueNum"), "3");
    ASSERT_EQ(SentCount(MSG_NOBLES_USERS_REQUEST), 1u);
    EXPECT_EQ(m_sentFlags.back(), 0);

    Servant(6, 500);
    State(CRightsGame::ROLE_SERVANT);
    EXPECT_FALSE(On("Curse"));  // a servant past the day's six

    State(CRightsGame::ROLE_NOBLE);
    EXPECT_EQ(crown->GetBackground()->GetFrames()[0].texture,
              frames("RightsGame\\CrownGray.an")[0].texture);
    EXPECT_TRUE(On("AllUserList"));

    m_sent.clear();
    Deliver(MsgWriter(MSG_NOBLES_STATE).i32(-1));
    Deliver(MsgWriter(MSG_NOBLES_STATE).i32(0).i32(3).i32(1));  // short
    EXPECT_EQ(m_sent.size(), 0u);
    EXPECT_TRUE(On("AllUserList"));
}

TEST_F(PlayerInformationNoblesTest, OpeningThePageShowsItOverThePanelAndAsksForTheState) {
    // Asked before the panel is built, it opens once it is.
    EXPECT_FALSE(Control("winRightGames")->IsShownFlag());
    m_sent.clear();
    m_dlg = std::make_unique<CPlayerInformationDlg>("Me", 1);
    m_dlg->OpenNoblesPage();
    for (int i = 0; i < 8 && !m_dlg->IsClosed(); ++i) {
        m_dlg->Run();
        Frame(50);
    }
    EXPECT_TRUE(Control("winRightGames")->IsShownFlag());
    EXPECT_TRUE(Control("WinCapture")->IsShownFlag());
    EXPECT_TRUE(Control("WinPlayerInfo")->IsDisabled());
    ASSERT_EQ(SentCount(MSG_NOBLES_STATE_REQUEST), 1u);
    Click("CloseBT");
    EXPECT_FALSE(Control("winRightGames")->IsShownFlag());
    EXPECT_FALSE(Control("WinPlayerInfo")->IsDisabled());

    // On a built panel it opens at once.
    m_sent.clear();
    m_dlg->OpenNoblesPage();
    EXPECT_TRUE(Control("winRightGames")->IsShownFlag());
    EXPECT_EQ(SentCount(MSG_NOBLES_STATE_REQUEST), 1u);
}

TEST_F(PlayerInformationNoblesTest, ANoblesRowsFollowHisServantsAndTheDaysInteractions) {
    State(CRightsGame::ROLE_NOBLE);
    const struct {
        int32_t             interactions;
        std::array<bool, 3> rows;
    } cases[] = {{5, {true, true, false}}, {6, {false, false, false}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interactions);
        Noble(c.interactions, 6, {{"A", 100}, {"B", 200}});
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(On("Torment" + std::to_string(i)), c.rows[i]) << i;
            EXPECT_EQ(On("Release" + std::to_string(i)), c.rows[i]) << i;
        }
        EXPECT_EQ(Text("InteractiveNum"), std::to_string(c.interactions));
        EXPECT_EQ(Text("MyAttendantsNum"), "2/6");
    }
    // A second details reply lists each servant once.
    EXPECT_EQ(Rows("AllUserList"), 2);
    EXPECT_TRUE(On("Attendantadd"));
    Deliver(MsgWriter(MSG_NOBLES_SLOT_BOUGHT).i32(0));
    EXPECT_FALSE(On("Attendantadd"));
    EXPECT_EQ(Text("MyAttendantsNum"), "2/7");
}

TEST_F(PlayerInformationNoblesTest, TimersAtZeroAreReportedOnceAndTheCountdownShowsItsTime) {
    State(CRightsGame::ROLE_NOBLE);
    m_sent.clear();
    Noble(0, 3, {{"A", 100}, {"Gone", 0}});
    ASSERT_EQ(SentCount(MSG_NOBLES_ATTENDANT_DUE), 1u);
    EXPECT_EQ(ReadName(*LastSent(MSG_NOBLES_ATTENDANT_DUE)), "Gone");
    Deliver(MsgWriter(MSG_NOBLES_TORMENTED).i32(0));
    EXPECT_EQ(SentCount(MSG_NOBLES_ATTENDANT_DUE), 1u);
    EXPECT_EQ(Text("FledCountdown"), "");

    State(CRightsGame::ROLE_SERVANT);
    const struct {
        int32_t     timer;
        const char* text;
        size_t      reports;
    } cases[] = {{0, "", 1},
                 {3725, "01:02:06", 0},
                 {152479, "42:20:20", 0},
                 {static_cast<int32_t>(CRightsGame::NO_COUNTDOWN), "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        m_sent.clear();
        Servant(0, c.timer);
        EXPECT_EQ(Text("FledCountdown"), c.text);
        EXPECT_EQ(SentCount(MSG_NOBLES_FREE_DUE), c.reports);
        EXPECT_EQ(Text("MyNobility"), "Lord");
    }
}

TEST_F(PlayerInformationNoblesTest, PointsFromTheDetailsEnableTheExchangeFrom750) {
    State(CRightsGame::ROLE_FREE);
    for (const auto& [points, on] : {std::pair{749, false}, std::pair{750, true}}) {
        Noble(0, 3, {}, points);
        EXPECT_EQ(Text("score"), std::to_string(points));
        EXPECT_EQ(On("change"), on);
    }
    m_sent.clear();
    Click("change");
    ASSERT_EQ(SentCount(MSG_VOUCHER_EXCHANGE), 1u);
    for (const auto& [code, text] : {std::pair{0, "代金券已发送到你的邮箱，请查收"},
                                     std::pair{2, "请先使用道具包中的代金券"}}) {
        Deliver(MsgWriter(MSG_VOUCHER_EXCHANGED).i32(code));
        EXPECT_EQ(Box(), Gbk(text));
    }
}

TEST_F(PlayerInformationNoblesTest, PurchasesAskTheirPriceAndSpendThroughThePasswordGuard) {
    State(CRightsGame::ROLE_FREE, 4);
    Click("Confuseadd");
    EXPECT_EQ(Box(), Gbk("这是你今天第5次购买迷惑次数，是否花费50000G币购买一次"));

    // With the password on, the confirmed purchase is held for it, not sent.
    std::vector<std::string> asked;
    SecurityPasswordHooks    hooks;
    hooks.openDialog         = [&] { asked.push_back("dialog"); };
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.SetHooks(std::move(hooks));
    guard.m_hasPassword = 1;
    guard.m_enabled     = 1;
    m_sent.clear();
    m_ui.GetMessageBox()->Answer(NOTICE_YES);
    EXPECT_EQ(SentCount(MSG_NOBLES_BUY_CONFUSE), 0u);
    EXPECT_TRUE(guard.HasHeld());
    EXPECT_EQ(asked.size(), 1u);

    guard.ResetSession();
    guard.m_hasPassword = 0;
    guard.m_enabled     = 0;
    Click("Rescueadd");
    m_ui.GetMessageBox()->Answer(NOTICE_NO);
    EXPECT_EQ(SentCount(MSG_NOBLES_BUY_RESCUE), 0u);
    Click("Rescueadd");
    m_ui.GetMessageBox()->Answer(NOTICE_YES);
    EXPECT_EQ(SentCount(MSG_NOBLES_BUY_RESCUE), 1u);

    Deliver(MsgWriter(MSG_NOBLES_CONFUSE_BOUGHT).i32(0));
    EXPECT_EQ(Text("ConfuseNum"), "3");
    Click("Confuseadd");
    EXPECT_EQ(Box(), Gbk("这是你今天第6次购买迷惑次数，是否花费50000G币购买一次"));
    Deliver(MsgWriter(MSG_NOBLES_RESCUE_BOUGHT).i32(-1));
    EXPECT_EQ(Box(), Gbk("G币不足呀，无法添加"));
    EXPECT_EQ(Text("RescueNum"), "3");
}

TEST_F(PlayerInformationNoblesTest, TheShopReplyIsReadOnlyForThePagesOwnPurchase) {
    State(CRightsGame::ROLE_FREE);
    Noble(0, 3, {});
    EXPECT_EQ(Text("buynum2"), Gbk("拥有此道具5个"));
    // Another screen's purchase: no count moves, no box.
    Deliver(MsgWriter(MSG_SHOP_BOUGHT).i32(0).i32(0).i32(CRightsGame::ITEM_SOBER_POTION));
    EXPECT_EQ(Text("buynum2"), Gbk("拥有此道具5个"));
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);

    Click("buybutton2");
    ASSERT_NE(LastSent(MSG_SHOP_BUY), nullptr);
    CMsg body = *LastSent(MSG_SHOP_BUY);
    body.Clear();
    int32_t item = 0, tail = 9;
    uint8_t a = 9, b = 9;
    body.ReadData(&item, 4);
    MsgReadByte(body, a);
    MsgReadByte(body, b);
    body.ReadData(&tail, 4);
    EXPECT_FALSE(body.IsBad());
    EXPECT_EQ(body.GetRemaining(), 0u);
    EXPECT_EQ(item, CRightsGame::ITEM_SOBER_POTION);
    EXPECT_EQ(tail, 0);

    Deliver(MsgWriter(MSG_SHOP_BOUGHT).i32(0).i32(0).i32(CRightsGame::ITEM_SOBER_POTION));
    EXPECT_EQ(Text("buynum2"), Gbk("拥有此道具6个"));
    EXPECT_EQ(Box(), Gbk("购买清醒药成功"));
    Deliver(MsgWriter(MSG_SHOP_BOUGHT).i32(0).i32(0).i32(CRightsGame::ITEM_SOBER_POTION));
    EXPECT_EQ(Text("buynum2"), Gbk("拥有此道具6个"));  // answered already

    const struct {
        int32_t     result;
        const char* text;
    } failures[] = {{-20, ""}, {-38, "该变身卡只能男生买"}, {-99, "未知错误"}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.result);
        m_ui.CloseMessageBox();
        Click("buybutton1");
        Deliver(MsgWriter(MSG_SHOP_BOUGHT).i32(f.result));
        EXPECT_EQ(Box(), Gbk(f.text));
    }
}

TEST_F(PlayerInformationNoblesTest, RescuePagesAndARescueOfTheLastFriendOnPageTwo) {
    m_sent.clear();
    Click("RescueBT");
    Click("CaptureBT");
    Click("RescueBT");
    EXPECT_EQ(SentCount(MSG_NOBLES_RESCUE_TAB), 1u);

    RescueList(0);
    EXPECT_EQ(Text("LCLB"), "1");
    EXPECT_EQ(Text("RCLB"), "1");
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_FALSE(On("UseProps" + std::to_string(i))) << i;
    }
    EXPECT_FALSE(On("LCBT"));
    EXPECT_FALSE(On("RCBT"));

    State(CRightsGame::ROLE_FREE);
    RescueList(10);
    EXPECT_EQ(Text("RCLB"), "2");
    EXPECT_TRUE(On("RCBT"));
    EXPECT_TRUE(On("UseProps8"));
    Click("RCBT");
    EXPECT_EQ(Text("LCLB"), "2");
    EXPECT_EQ(Text("friend0"), "F9");
    EXPECT_TRUE(On("UseProps0"));
    EXPECT_FALSE(On("UseProps1"));
    EXPECT_TRUE(On("LCBT"));
    EXPECT_FALSE(On("RCBT"));

    m_sent.clear();
    Click("UseProps0");
    ASSERT_EQ(SentCount(MSG_NOBLES_USE_PROPS), 1u);
    EXPECT_EQ(ReadName(*LastSent(MSG_NOBLES_USE_PROPS)), "F9");
    Deliver(MsgWriter(MSG_NOBLES_RESCUED).i32(0));
    EXPECT_EQ(Box(), Gbk("您成功解救了好友"));
    EXPECT_EQ(Text("LCLB"), "1");
    EXPECT_EQ(Text("RCLB"), "1");
    EXPECT_EQ(Text("friend8"), "F8");
    EXPECT_EQ(Text("RescueNum"), "2");
    EXPECT_EQ(Text("buynum2"), Gbk("拥有此道具4个"));
    EXPECT_NE(ListText("MyInteractive").find(Gbk("【解救】你大发慈悲解救了奄奄一息的F9。")),
              std::string::npos);

    Deliver(MsgWriter(MSG_NOBLES_RESCUED).i32(-3));
    EXPECT_EQ(Box(), Gbk("清醒药个数不够"));
}

TEST_F(PlayerInformationNoblesTest, TormentsNameTheLastServantAndReleasesLeaveTheList) {
    State(CRightsGame::ROLE_NOBLE);
    Noble(0, 3, {{"First", 100}, {"Second", 200}, {"Third", 300}});
    m_sent.clear();
    m_seconds = 4242;
    Click("Torment0");
    Click("Torment1");
    ASSERT_EQ(SentCount(MSG_NOBLES_TORMENT), 2u);
    CMsg sent = *LastSent(MSG_NOBLES_TORMENT);
    sent.Clear();
    std::string name;
    int32_t     type = 0;
    sent >> name;
    sent.ReadData(&type, 4);
    CrtSrand(4242);
    const int32_t expected = 11 + CrtRand() % 10;
    EXPECT_EQ(name, "Second");
    EXPECT_EQ(type, expected);
    EXPECT_EQ(m_sentFlags.back(), 0);
    Deliver(MsgWriter(MSG_NOBLES_TORMENTED).i32(0));
    CRightsGame expectLine;
    expectLine.RememberTorment("Second", expected);
    EXPECT_NE(ListText("MyInteractive").find(expectLine.PendingTormentLine()), std::string::npos);
    EXPECT_EQ(Text("InteractiveNum"), "1");

    Click("Release0");
    EXPECT_EQ(ReadName(*LastSent(MSG_NOBLES_RELEASE)), "First");
    Deliver(MsgWriter(MSG_NOBLES_RELEASED).i32(0));
    EXPECT_EQ(Box(), Gbk("你的奴隶已经释放了"));
    EXPECT_EQ(Rows("AllUserList"), 2);
    EXPECT_EQ(Text("MyAttendantsNum"), "2/3");
    EXPECT_FALSE(On("Torment2"));
    Click("Torment0");
    EXPECT_EQ(ReadName(*LastSent(MSG_NOBLES_TORMENT)), "Second");
}

TEST_F(PlayerInformationNoblesTest, LogsAndNewsPrintTheirNamesInPlace) {
    State(CRightsGame::ROLE_FREE);
    Deliver(MsgWriter(MSG_NOBLES_EVENT).i32(0).i32(4).str("Saved").str("Hero"));
    EXPECT_EQ(ListText("MyInteractive"), Gbk("【解救】Hero解救了你的侍从Saved。"));
    Deliver(MsgWriter(MSG_NOBLES_FRIEND_EVENT).i32(0).i32(10).str("Only"));
    EXPECT_EQ(Rows("FriendInteractive"), 1);
    EXPECT_EQ(ListText("FriendInteractive"), "");
    Deliver(MsgWriter(MSG_NOBLES_FRIEND_EVENT).i32(0).i32(1).str("Pal").str("Boss"));
    EXPECT_EQ(ListText("FriendInteractive"), Gbk("【迷惑】你的好友Pal被Boss迷惑成为他的侍从。"));

    // Pushed without end, the panes keep the newest lines up to the limit.
    for (int32_t n = 0; n < 3 * CRightsGameScreen::LINE_LIMIT; ++n) {
        Deliver(MsgWriter(MSG_NOBLES_FRIEND_EVENT).i32(0).i32(10).str("Only"));
        Deliver(MsgWriter(MSG_NOBLES_EVENT).i32(0).i32(4).str("Saved").str("Hero"));
    }
    EXPECT_LE(Rows("FriendInteractive"), CRightsGameScreen::LINE_LIMIT);
    EXPECT_LE(Rows("MyInteractive"), CRightsGameScreen::LINE_LIMIT);
    EXPECT_GE(Rows("MyInteractive"), CRightsGameScreen::LINE_LIMIT / 2);
    EXPECT_NE(ListText("MyInteractive").find(Gbk("Hero解救了你的侍从Saved")), std::string::npos);

    // A term's end empties the lists and asks for the state again.
    m_sent.clear();
    Deliver(MsgWriter(MSG_NOBLES_ATTENDANT_FLED).i32(0).str("Away"));
    EXPECT_EQ(Box(), Gbk("你的侍从Away脱离了你的控制"));
    EXPECT_EQ(Rows("MyInteractive"), 0);
    EXPECT_EQ(SentCount(MSG_NOBLES_STATE_REQUEST), 1u);
}

TEST_F(PlayerInformationNoblesTest, ACurseDrawsItsTypeFromTheTimeAndNamesTheNoble) {
    State(CRightsGame::ROLE_SERVANT);
    Servant(0, 500);
    m_seconds = 77;
    Click("Curse");
    EXPECT_EQ(Box(), Gbk("你确定要诅咒吗？"));
    m_sent.clear();
    m_ui.GetMessageBox()->Answer(NOTICE_YES);
    ASSERT_EQ(SentCount(MSG_NOBLES_CURSE), 1u);
    CMsg sent = *LastSent(MSG_NOBLES_CURSE);
    sent.Clear();
    int32_t type = 0;
    sent.ReadData(&type, 4);
    CrtSrand(77);
    EXPECT_EQ(type, 21 + CrtRand() % 10);
    Deliver(MsgWriter(MSG_NOBLES_INTERACTION).i32(0));
    EXPECT_NE(ListText("MyInteractive").find("Lord"), std::string::npos);
    Deliver(MsgWriter(MSG_NOBLES_INTERACTION).i32(-2));
    EXPECT_EQ(Box(), Gbk("诅咒也要有个限度，当心被主人发现，叫你吃不了兜着走哦"));
}

TEST_F(PlayerInformationNoblesTest, TheShownPlayerGoingOfflineClosesTheGame) {
    Control("winRightGames")->Show(true);
    Deliver(MsgWriter(MSG_NOBLES_USER_INFO).i32(1));
    EXPECT_EQ(Box(), Gbk("该玩家已离线"));
    EXPECT_FALSE(Control("winRightGames")->IsShownFlag());
}

// The page against the test server's script over the real connection: the script checks every
// request byte by byte; the test presses the next button once the reply before has come.
class PlayerInformationNoblesScript : public CPanelScript<PlayerInformationDlgTest> {
public:
    void Yes(const char* button) {
        Click(button);
        ASSERT_NE(m_ui.GetMessageBox(), nullptr) << button;
        m_ui.GetMessageBox()->Answer(NOTICE_YES);
    }
    bool Now(uint16_t id) {
        if (m_lastReceived != id) {
            return false;
        }
        m_lastReceived = 0;
        ++m_step;
        return true;
    }
    void Step() {
        if (m_dlg == nullptr) {
            return;
        }
        m_dlg->Run();
        Frame(50);
        switch (m_step) {
            case 0:
                if (Now(MSG_NOBLES_USERS)) {
                    EXPECT_EQ(Text("MyAttendantsNum"), "2/3");
                    Click("Torment0");
                }
                break;
            case 1:
                if (Now(MSG_NOBLES_TORMENTED)) {
                    Click("Release0");
                }
                break;
            case 2:
                if (Now(MSG_NOBLES_RELEASED)) {
                    Yes("Confuseadd");
                    Yes("Rescueadd");
                    Yes("Attendantadd");
                }
                break;
            case 3:
                if (Now(MSG_NOBLES_SLOT_BOUGHT)) {
                    EXPECT_EQ(Text("MyAttendantsNum"), "1/4");
                    Click("RescueBT");
                }
                break;
            case 4:
                if (Now(MSG_NOBLES_FRIEND_INTERACTIONS)) {
                    EXPECT_EQ(Text("friend1"), "Dan");
                    Click("UseProps0");
                }
                break;
            case 5:
                if (Now(MSG_NOBLES_RESCUED)) {
                    Click("buybutton1");
                }
                break;
            case 6:
                if (Now(MSG_SHOP_BOUGHT)) {
                    EXPECT_EQ(Text("buynum1"), Gbk("拥有此道具2个"));
                    Click("change");
                }
                break;
            case 7:
                if (Now(MSG_NOBLES_USERS)) {
                    EXPECT_EQ(Text("MyNobility"), "Lord");
                    m_ui.CloseMessageBox();  // the escape's notice holds the page's input
                    EXPECT_FALSE(Control("Curse")->IsDisabled());
                    Yes("Curse");
                }
                break;
            case 8:
                if (Now(MSG_NOBLES_ATTENDANT_FLED)) {
                    EXPECT_EQ(m_ui.GetMessageBox()->GetText(), Gbk("你的侍从Bob脱离了你的控制"));
                }
                break;
            default:
                break;
        }
    }
};

TEST_F(PlayerInformationNoblesScript, EveryMessageOfTheGamePageRoundTrips) {
    CTestServer server(ScriptFile("panel_nobles.lua"));
    RunScriptSession(
        server, *m_instance.GetNetHandler(),
        [this] { m_dlg = std::make_unique<CPlayerInformationDlg>("Me", 1); }, [this] { Step(); });
    EXPECT_EQ(m_step, 9);
}

}  // namespace
}  // namespace player_information_nobles_test
