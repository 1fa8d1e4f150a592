// The treasure house on its sample layout and pictures, with the countdown manager on a driven
// clock: the state reply, smashes and their three-second reveal, refreshes, purchases, the
// exchange, the devil, the panels and the bad replies that must change nothing.

#include "dialog/treasure/TreasureHouseDlg.h"
#include "dialog/treasure/TreasureHouseRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

// Feeds the treasure house dialog replies built by hand, or those of a server, and checks its
// pictures, counters, windows and the requests it sends. A board description is turned into the
// state reply; clicks call the controls' handlers directly, and jar clicks go to the dialog
// itself. A smash has two halves: the server's acceptance starts a countdown, and the outcome is
// applied only when Advance moves the test's clock by three seconds and ticks the countdown
// manager. Notices and confirm windows disable the main window until they are closed, so a test
// has to close them as a player would.
struct TreasureBoard {
    // Nine codes, one per jar, counted from 0 while the controls run from jar1 to jar9. In these
    // tests 0 is a whole jar, 2 the gold one and -2 the devil.
    std::vector<int32_t> jars     = std::vector<int32_t>(9, 0);
    // Ten places for what was won. Zeros are gaps that the dialog skips, so a position here need
    // not be the slot number on screen.
    std::vector<int32_t> obtained = std::vector<int32_t>(10, 0);
    int32_t              hammers = 5, used = 1, total = 4, coupons = 20, refreshes = 0, bought = 0;
};

class TreasureHouseBase : public CNoticeFixture {
protected:
    // The manager reads the time through this lambda, so time stands still until a test moves
    // m_now. m_now is declared before m_countdowns and therefore has its value when the manager is
    // built.
    TreasureHouseBase() : m_countdowns([this] { return m_now; }) {
        PrepareSet("TreasureHouse");
        PrepareLayout("TreasureHouse/TreasureHouse.xml");
        CSecurityPassword::GetInstance().ResetSession();
        CPlayerInfo local;
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
    }
    void Open() {
        m_dialog = std::make_unique<CTreasureHouseDlg>();
        m_dialog->Run();
        EXPECT_TRUE(m_dialog->IsCreated());
        // Six frames of 50 ms, 300 ms in all, give the opening time to settle before a test looks
        // at the controls.
        for (int i = 0; i < 6; ++i) {
            Frame(50);
            m_dialog->Run();
        }
    }

    void Send(uint16_t id, const std::vector<int32_t>& values) {
        // The message goes straight into the dialog without a connection, so its effect can be
        // checked on the next line.
        CMsg msg = IntsMsg(id, values);
        m_dialog->OnMsg(&msg);
    }
    void State(const TreasureBoard& board) {
        // The reply is 34 integers: the result, seven more values, the three counters, nine jars,
        // the login days, ten obtained items and three closing counters. The order is the contract
        // with the dialog's reader; an integer too many or too few shifts all that follow.
        std::vector<int32_t> v{0, 1, 2, 0, 0, 0, 0, 0, board.hammers, board.used, board.total};
        v.insert(v.end(), board.jars.begin(), board.jars.end());
        v.push_back(7);  // login days
        v.insert(v.end(), board.obtained.begin(), board.obtained.end());
        v.insert(v.end(), {board.coupons, board.refreshes, board.bought});
        Send(MSG_TREASURE_STATE, v);
    }
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        // The handler is called whether or not the control is disabled or hidden. Whether a player
        // could press it must be checked separately with Enabled or Shown.
        control->m_onCommand.Invoke(0, control, 0);
    }
    std::string Text(const std::string& name) const {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    bool Shown(const std::string& name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    bool Enabled(const std::string& name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        // A missing control counts as not enabled. For WinMainTH, the main window, false means
        // that another window holds the dialog.
        return control != nullptr && !control->IsDisabled();
    }
    std::vector<std::string> Notice(int n) const {
        // The first digit is the notice window and the second the line in it: Notice(1) reads
        // NoticeTip11 and NoticeTip12.
        const std::string tip = "NoticeTip" + std::to_string(n);
        return {Text(tip + "1"), Text(tip + "2")};
    }
    void Advance(uint32_t ms) {
        m_now += ms;
        // One tick after the whole jump. Countdowns run out only here, so without a call to
        // Advance no smash is revealed.
        m_countdowns.Tick();
    }
    int32_t SentInt(size_t index) const {
        int32_t value = -99;
        // Only a body of exactly four bytes is read. A missing message or another size gives -99,
        // which none of the expected values equals.
        if (index < m_sent.size() && m_sent[index].GetBodySize() == sizeof value) {
            std::memcpy(&value, m_sent[index].GetBody(), sizeof value);
        }
        return value;
    }
    // Play, a click on the jar, the server's acceptance with the outcome.
    void Smash(int32_t jar, int32_t outcome) {
        // Play takes the hammer in hand, without which a jar click sends nothing. The acceptance
        // is then fed in at once: result 0 and the outcome code.
        Click("Play");
        m_dialog->OnJarClick(jar);
        Send(MSG_TREASURE_SMASH_ACK, {0, outcome});
    }

    uint32_t                           m_now = 100000;
    CCountdownMgr                      m_countdowns;
    CPlayerInfoMgr                     m_players;
    // Declared last and so destroyed first: the dialog removes its countdown on the way out and
    // needs the manager for it.
    std::unique_ptr<CTreasureHouseDlg> m_dialog;
};

class TreasureHouse : public TreasureHouseBase {
protected:
    // Opens in the constructor, so these tests start with a finished dialog. Those that must
    // change the layout or set up a connection first derive from the base and call Open
    // themselves.
    TreasureHouse() { Open(); }
};

TEST_F(TreasureHouse, OpensWithTheStateRequestAndCountersAtZero) {
    // Opening sends the state request and nothing else. The counters read zero because no reply
    // has been given yet.
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_TREASURE_STATE_REQUEST});
    EXPECT_EQ(Text("numuse"), "00/");
    EXPECT_EQ(Text("numcanuse"), "00");
    EXPECT_FALSE(Shown("numcanusered"));
    EXPECT_TRUE(m_countdowns.HasGroup(CTreasureHouseDlg::COUNTDOWN_GROUP));
    for (const char* hidden : {"WinMainNotice1", "WinMainDevil1", "WinMainChange", "Lantern",
                               "WinMainBuyHammer", "game_badges"}) {
        EXPECT_FALSE(Shown(hidden)) << hidden;
    }
}

TEST_F(TreasureHouse, StateFillsObtainedSlotsSkippingZerosAndTheNextSmashTakesTheFourth) {
    TreasureBoard board;
    board.obtained[1] = 100082;
    board.obtained[3] = -5;
    board.obtained[4] = 100140;
    board.jars[2]     = -4;  // smashed earlier: its price picture, disabled
    board.jars[6]     = 2;   // the gold jar
    State(board);
    // Three of the ten values are not zero, and they close up: 100082 takes slot 1, -5 slot 2 and
    // 100140 slot 3. Slot 2 is used although -5 has no picture.
    EXPECT_EQ(m_dialog->GetObtainedSlotsUsed(), 3);
    EXPECT_EQ(m_dialog->GetObtainedPicture(1), "pt_100082.an");
    EXPECT_EQ(m_dialog->GetObtainedPicture(2), "");
    EXPECT_EQ(m_dialog->GetObtainedPicture(3), "pt_100140.an");
    EXPECT_EQ(m_dialog->GetJarPicture(2), "price_-4.an");
    // Jar index 2 is the control jar3.
    EXPECT_FALSE(Enabled("jar3"));
    EXPECT_EQ(m_dialog->GetJarPicture(6), "gold.an");
    EXPECT_EQ(Text("numday"), "007");
    EXPECT_EQ(Text("numhammer"), "05");
    EXPECT_EQ(Text("numuse"), "01/");
    EXPECT_EQ(Text("numcanuse"), "04");
    EXPECT_FALSE(Shown("HammerNum"));

    Smash(0, 100717);
    Advance(3000);
    // The new win goes behind the three used slots, into slot 4, and only after the three seconds
    // have passed.
    EXPECT_EQ(m_dialog->GetObtainedPicture(4), "pt_100717.an");
    EXPECT_EQ(m_dialog->GetObtainedSlotsUsed(), 4);
}

TEST_F(TreasureHouse, ASmashIsRevealedAfterThreeSecondsOverTheJar) {
    State({});
    struct Case {
        int32_t jar;
        float   x, y;
    };
    // The three jars lie on the diagonal of a three by three board. Each step adds 25 to x and
    // takes 23 from y: -27, 61 becomes -2, 38 and then 23, 15.
    for (const Case c : {Case{0, -27, 61}, Case{4, -2, 38}, Case{8, 23, 15}}) {
        SCOPED_TRACE(c.jar);
        m_sent.clear();
        Smash(c.jar, 100082);
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_TREASURE_SMASH});
        EXPECT_EQ(SentInt(0), c.jar);
        EXPECT_EQ(m_sentFlags.back(), 1);
        EXPECT_EQ(m_dialog->GetSmashEffect().GetEffectNumber(), CTreasureHouseDlg::SMASH_EFFECT);
        EXPECT_EQ(m_dialog->GetSmashEffect().GetPosition().x, c.x);
        EXPECT_EQ(m_dialog->GetSmashEffect().GetPosition().y, c.y);
        EXPECT_EQ(m_dialog->GetSmashEffect().GetPosition().z, 0.0f);
        // Until the reveal the jar shows a neutral price picture, so the outcome is not given away
        // while the effect runs.
        EXPECT_EQ(m_dialog->GetJarPicture(c.jar), "price.an");
        EXPECT_FALSE(Enabled("WinMainTH"));
        EXPECT_TRUE(Shown("Lantern"));

        // 2999 ms and then one more pin the limit: the reveal comes at exactly 3000 ms, and until
        // then the main window stays disabled.
        Advance(2999);
        EXPECT_EQ(m_dialog->GetJarPicture(c.jar), "price.an") << "not yet";
        EXPECT_FALSE(Enabled("WinMainTH"));
        Advance(1);
        EXPECT_EQ(m_dialog->GetJarPicture(c.jar), "price_100082.an");
        EXPECT_TRUE(Enabled("WinMainTH"));
        EXPECT_FALSE(Shown("Lantern"));
        EXPECT_FALSE(m_dialog->GetSmashEffect().IsCreated());
        EXPECT_TRUE(m_dialog->IsHammerMode()) << "the hammer stays in hand";
    }
    // Three smashes take the hammers from 5 to 2 and the used chances from 1 to 4.
    EXPECT_EQ(Text("numhammer"), "02");
    EXPECT_EQ(Text("numuse"), "04/");
}

TEST_F(TreasureHouse, RevealedOutcomesApplyTheirEffects) {
    State({});
    Smash(0, -3);
    Advance(3000);
    // Outcome -3 is one more chance, so the total rises from 4 to 5. The -4 that follows is a
    // coupon, 20 to 21.
    EXPECT_EQ(m_dialog->GetTotalChances(), 5);
    EXPECT_EQ(Text("numcanuse"), "05");

    Smash(1, -4);
    Advance(3000);
    EXPECT_EQ(m_dialog->GetCoupons(), 21);

    Smash(2, -5);
    Advance(3000);
    // Outcome -5 is the wings from the gold jar: they are announced and sent by mail. The third
    // smash of the board uses slot 3, which stays without a picture.
    EXPECT_EQ(Notice(1),
              (std::vector<std::string>{"恭喜您砸到金罐子，获得翅膀", "奖励请到邮箱查收"}));
    EXPECT_EQ(m_dialog->GetObtainedPicture(3), "") << "the wings take a slot without a picture";
    EXPECT_FALSE(Enabled("WinMainTH"));
    // The notice holds the main window and is closed before the next smash, as a player would have
    // to do.
    Click("Noticeclose1");

    Smash(3, -2);
    Advance(3000);
    // Outcome -2 brings the devil, and here its window opens at once because the devil was just
    // revealed.
    EXPECT_TRUE(m_dialog->IsDevilPresent());
    EXPECT_TRUE(Shown("WinMainDevil1"));
    EXPECT_FALSE(Enabled("WinMainTH"));
}

TEST_F(TreasureHouse, ADevilOnTheBoardBlocksTheNextClickWithoutSending) {
    TreasureBoard board;
    board.jars[4] = -2;
    State(board);
    // A devil that comes with the state reply is only remembered. Its window waits for the next
    // jar click.
    EXPECT_FALSE(Shown("WinMainDevil1")) << "nothing opens by itself";
    EXPECT_TRUE(Enabled("WinMainTH"));
    m_sent.clear();
    Click("Play");
    m_dialog->OnJarClick(0);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(Shown("WinMainDevil1"));
    EXPECT_FALSE(Enabled("WinMainTH"));

    // Declining leads to a second window, and its OK gives the board back. The devil is still
    // there, which is why the next jar click opens the first window again.
    Click("Devilclose1");
    EXPECT_TRUE(Shown("WinMainDevil2"));
    EXPECT_FALSE(Shown("WinMainDevil1"));
    Click("Devilok2");
    EXPECT_FALSE(Shown("WinMainDevil2"));
    EXPECT_TRUE(Enabled("WinMainTH"));

    m_dialog->OnJarClick(0);
    Click("Devilok1");
    // Nothing was sent since the list was cleared, so the single id also shows that declining
    // sends no request.
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_TREASURE_DEVIL_AWAY});
    EXPECT_EQ(m_sentFlags.back(), 1);
    // Result -1 means too few M coins: the notice appears and the devil stays. Only result 0
    // removes it and closes its window.
    Send(MSG_TREASURE_DEVIL_AWAY_ACK, {-1});
    EXPECT_EQ(Notice(1), (std::vector<std::string>{"对不起，M币不足！", "请去充值"}));
    EXPECT_TRUE(m_dialog->IsDevilPresent());
    Send(MSG_TREASURE_DEVIL_AWAY_ACK, {0});
    EXPECT_FALSE(m_dialog->IsDevilPresent());
    EXPECT_FALSE(Shown("WinMainDevil1"));
    EXPECT_EQ(Notice(1), (std::vector<std::string>{"恭喜您成功赶走了恶魔，", "可以继续游戏了。"}));
}

TEST_F(TreasureHouse, AClickBeforePlaySendsNothingAndKeepsTheOrdinaryCursor) {
    State({});
    m_sent.clear();
    // The hover state is 2 only with the hammer in hand and a second argument of 0. Without the
    // hammer it stays 0, and a second argument of 1 brings it back to 0.
    m_dialog->OnJarHover(0, 0);
    m_dialog->OnJarClick(0);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_dialog->GetHoverState(), 0);
    Click("Play");
    m_dialog->OnJarHover(0, 0);
    EXPECT_EQ(m_dialog->GetHoverState(), 2);
    m_dialog->OnJarHover(0, 1);
    EXPECT_EQ(m_dialog->GetHoverState(), 0);
}

TEST_F(TreasureHouse, RefusedSmashesShowTheirNoticeAndDropTheHammer) {
    State({});
    struct Case {
        int32_t     result;
        const char* first;
        const char* second;
    };
    for (const Case c : {Case{-1, "你还没有砸罐子的机会", ""},
                         Case{-3, "您今天的砸罐子机会已经使用完，", "要继续请购买。"},
                         Case{-4, "你没有道具锤子", "请去跳几局吧"},
                         Case{-6, "每日0时系统更新，", "请重新登录藏宝屋。"}}) {
        SCOPED_TRACE(c.result);
        // Play is needed in each round, because a refusal takes the hammer out of hand. The jar
        // stays whole and no hammer is used up, so the same jar serves all four cases.
        Click("Play");
        m_dialog->OnJarClick(1);
        Send(MSG_TREASURE_SMASH_ACK, {c.result});
        EXPECT_EQ(Notice(1), (std::vector<std::string>{c.first, c.second}));
        EXPECT_FALSE(m_dialog->IsHammerMode());
        EXPECT_EQ(m_dialog->GetHammers(), 5);
        EXPECT_FALSE(Enabled("WinMainTH"));
        Click("Noticeclose1");
        EXPECT_TRUE(Enabled("WinMainTH"));
    }
}

TEST_F(TreasureHouse, RefreshPricesRiseWithEachRefreshAndRefusalsNameTheMoney) {
    TreasureBoard board;
    board.jars[0] = -1;
    State(board);
    // The first three prices double in G coins, 10000, 20000 and 40000. From the fourth refresh on
    // it is a flat 100 M coins.
    const char* const prices[] = {"刷新需要消耗10000G币", "刷新需要消耗20000G币",
                                  "刷新需要消耗40000G币", "刷新需要消耗100M币",
                                  "刷新需要消耗100M币"};
    for (int refresh = 0; refresh < 5; ++refresh) {
        SCOPED_TRACE(refresh);
        Click("Refresh");
        EXPECT_EQ(Text("NoticeokTip21"), prices[refresh]);
        EXPECT_FALSE(Enabled("WinMainTH"));
        // The first four prices are refused once before they are paid. The refusal names the
        // currency of the price: G coins for the first three, M coins for the fourth. It does not
        // count as a refresh, or the next round would show a price one step too high.
        if (refresh <= 3) {
            Send(MSG_TREASURE_REFRESH_ACK, {1});
            const std::vector<std::string> refused =
                refresh < 3 ? std::vector<std::string>{"所需G币不足", ""}
                            : std::vector<std::string>{"对不起，M币不足！", "请去充值"};
            EXPECT_EQ(Notice(1), refused);
            Click("Noticeclose1");
            Click("Refresh");
        }
        m_sent.clear();
        Click("Noticeokok2");
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_TREASURE_REFRESH});
        // Result 0 and then the nine jars. The 2 is the third of them, so the gold picture belongs
        // to jar index 2.
        Send(MSG_TREASURE_REFRESH_ACK, {0, 0, 0, 2, 0, 0, 0, 0, 0, 0});
        EXPECT_TRUE(Enabled("WinMainTH"));
        EXPECT_FALSE(Shown("WinMainNoticeOK2"));
        EXPECT_TRUE(Enabled("jar1")) << "a new board";
        EXPECT_EQ(m_dialog->GetJarPicture(0), "jar1.an");
        EXPECT_EQ(m_dialog->GetJarPicture(2), "gold.an");
        // The reply renews pictures and enables the jars but leaves the codes from the state reply
        // as they were, here the -1 of jar 0.
        EXPECT_EQ(m_dialog->GetJar(0), -1) << "the stored codes stay";
    }
    Click("Refresh");
    // For a refresh, -1 means that a devil is on the board, unlike the 1 used above for missing
    // money.
    Send(MSG_TREASURE_REFRESH_ACK, {-1});
    EXPECT_TRUE(m_dialog->IsDevilPresent());
    EXPECT_TRUE(Shown("WinMainDevil1"));
}

TEST_F(TreasureHouse, TurningOverShowsEveryPictureAndDisablesEveryJar) {
    State({});
    Click("Remake");
    EXPECT_EQ(Text("NoticeokTip11"), "翻牌后此轮砸罐子结束，必");
    m_sent.clear();
    Click("Noticeokok1");
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_TREASURE_FLIP});
    // Result 0 and one code for each of the nine jars. Jar 3 gets 555, which has no price picture,
    // and is disabled like the rest.
    Send(MSG_TREASURE_FLIP_ACK, {0, -1, -2, 100082, 555, -6, -3, -4, -5, 101254});
    EXPECT_EQ(m_dialog->GetJarPicture(1), "price_-2.an");
    EXPECT_EQ(m_dialog->GetJarPicture(3), "") << "an item without a picture keeps the jar's";
    for (int jar = 1; jar <= 9; ++jar) {
        EXPECT_FALSE(Enabled("jar" + std::to_string(jar))) << jar;
    }
    EXPECT_TRUE(Enabled("WinMainTH"));
    EXPECT_FALSE(Shown("WinMainNoticeOK1"));
}

TEST_F(TreasureHouse, BuyingThePackSendsItsCountThroughThePasswordAndShowsTheRedTotal) {
    State({});
    Click("AddHammer");
    EXPECT_TRUE(Shown("WinMainBuyHammer"));
    Click("BuyHammer3");
    EXPECT_EQ(Text("NoticeokTip31"), "您确定要购买3次砸罐子机会吗？");
    m_sent.clear();
    Click("Noticeokok3");
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_TREASURE_BUY_CHANCES});
    EXPECT_EQ(SentInt(0), 3);
    // The request carries the size of the pack, 3, and its id is among those the password guards.
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_TREASURE_BUY_CHANCES));
    Send(MSG_TREASURE_BUY_CHANCES_ACK, {0, 3});
    // The reply repeats the count, and the total becomes 4 + 3 = 7. After a purchase the red label
    // takes the place of the ordinary one.
    EXPECT_EQ(m_dialog->GetTotalChances(), 7);
    EXPECT_TRUE(Shown("numcanusered"));
    EXPECT_FALSE(Shown("numcanuse"));
    EXPECT_EQ(Text("numcanusered"), "07");
    EXPECT_EQ(Text("NoticeTip11"), "您成功购买了3次使用机会");
    EXPECT_FALSE(Shown("WinMainNoticeOK3"));
    Click("Noticeclose1");

    // Result -2 is the daily limit of five purchases. After it AddHammer no longer opens the shop,
    // although Click does call its handler.
    Send(MSG_TREASURE_BUY_CHANCES_ACK, {-2});
    EXPECT_EQ(Notice(1), (std::vector<std::string>{"每天最多购买五次，", "请明天再来"}));
    Click("AddHammer");
    EXPECT_FALSE(Shown("WinMainBuyHammer"));
}

TEST_F(TreasureHouse, ExchangeCostsFollowTheGenderAndThePanelStartsAtPrizeOne) {
    struct Case {
        uint8_t gender;
        int32_t coupons;
    };
    for (const Case c : {Case{1, 5}, Case{0, 10}}) {
        SCOPED_TRACE(c.gender);
        // The gender is set before the state and the opening of the panel, as the names and the
        // costs both depend on it. The third prize costs 15 coupons for gender 1, 20 to 5, and 10
        // for gender 0, 20 to 10.
        LocalPlayerRecord()->gender = c.gender;
        State({});
        Click("change");
        EXPECT_EQ(Text("Labelidx"), "奖品1");
        auto* const list = m_ui.FindControlAs<Ctl2D::CCtlListCtrl>("PrizeList");
        ASSERT_NE(list, nullptr);
        // Still five in the second round: the rows are replaced, not appended to those of the
        // first.
        EXPECT_EQ(list->GetItemCount(), 5);
        std::string name;
        list->GetCellText(2, 1, &name);
        EXPECT_EQ(GbkToUtf8(name), c.gender == 1 ? "玛利沃天使 男裤" : "玛利沃天使 女裙");
        Click("next");
        Click("next");
        EXPECT_EQ(Text("Labelidx"), "奖品3");
        m_sent.clear();
        Click("confirmChange");
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_TREASURE_EXCHANGE});
        // The label counts prizes from 1 and the request from 0, so prize 3 is sent as 2.
        EXPECT_EQ(SentInt(0), 2);
        Send(MSG_TREASURE_EXCHANGE_ACK, {0});
        EXPECT_EQ(m_dialog->GetCoupons(), c.coupons);
        EXPECT_EQ(Notice(2), (std::vector<std::string>{"你成功兑换了道具，", "请去邮件查收"}));
        Click("Noticeclose2");
        EXPECT_TRUE(Enabled("WinMainChange"));
        Click("closeMoShi");
        // The two ways out differ: closeMoShi leaves the chosen prize alone, while cancelChange
        // goes back to the first. Opening the panel also starts at the first.
        EXPECT_EQ(m_dialog->GetCurrentPrize(), 2) << "closeMoShi keeps the prize";
        Click("change");
        EXPECT_EQ(m_dialog->GetCurrentPrize(), 0);
        Click("next");
        Click("cancelChange");
        EXPECT_EQ(m_dialog->GetCurrentPrize(), 0);
        EXPECT_FALSE(Shown("WinMainChange"));
        EXPECT_TRUE(Enabled("WinMainTH"));
    }
}

TEST_F(TreasureHouse, PrizeStepsWrapAround) {
    Click("change");
    // From the first of five prizes one step back lands on the fifth, and one step on from there
    // is the first again.
    Click("prev");
    EXPECT_EQ(Text("Labelidx"), "奖品5");
    Click("next");
    EXPECT_EQ(Text("Labelidx"), "奖品1");
}

// The counters a reply moves stop at the ends of their range: a server's huge purchase or a
// coupon count near the bottom never wraps.
TEST(TreasureRules, CountersStopAtTheEndsOfTheirRange) {
    EXPECT_EQ(treasure::MoveCount(3, 5), 8);
    // The true sum is 2891798110, above the largest 32-bit value of 2147483647. Signed overflow is
    // undefined in C++, so the counter must be limited before it can happen.
    EXPECT_EQ(treasure::MoveCount(1633508958, 1258289152), INT32_MAX);
    EXPECT_EQ(treasure::MoveCount(INT32_MIN + 3, -15), INT32_MIN);
}

TEST_F(TreasureHouse, TheRulesListHoldsEighteenRowsSixOfThemBulleted) {
    Click("game_rule");
    EXPECT_TRUE(Shown("winForscrollInActRule"));
    EXPECT_FALSE(Shown("badgeempty1"));
    auto* const list = m_ui.FindControlAs<Ctl2D::CCtlListCtrl>("PrizeListRule");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 18);
    std::vector<int> bulleted;
    for (int row = 0; row < 18; ++row) {
        // A picture rectangle in the first cell is what marks a row as bulleted; the other rows
        // carry text without one.
        if (list->GetRowData(row)->cells[0].pictureHasRect) {
            bulleted.push_back(row);
        }
    }
    EXPECT_EQ(bulleted, (std::vector<int>{0, 3, 6, 8, 10, 12}));
    Click("game_badges");
    EXPECT_TRUE(Shown("badgeempty1"));
    EXPECT_FALSE(Shown("winForscrollInActRule"));
}

TEST_F(TreasureHouse, ShortOrRefusedRepliesChangeNothing) {
    TreasureBoard board;
    board.obtained[0] = 100082;
    State(board);
    // The result is good and the counters are 9, but the jars and everything behind them are
    // missing. The hammers must stay at 5, so no part of a short reply may be applied.
    const std::vector<int32_t> whole{0, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9};
    Send(MSG_TREASURE_STATE, whole);  // cut after the totals
    Send(MSG_TREASURE_STATE, {3});
    EXPECT_EQ(m_dialog->GetHammers(), 5);
    EXPECT_EQ(Text("numhammer"), "05");
    // A success without its outcome must not start the effect; effect number -1 means that none is
    // running.
    Send(MSG_TREASURE_SMASH_ACK, {0});  // no outcome
    EXPECT_TRUE(Enabled("WinMainTH"));
    EXPECT_EQ(m_dialog->GetSmashEffect().GetEffectNumber(), -1);
    Send(MSG_TREASURE_BUY_CHANCES_ACK, {});
    EXPECT_EQ(m_dialog->GetTotalChances(), 4);
    // Only two of the nine codes are there, so no jar may be turned over or disabled.
    Send(MSG_TREASURE_FLIP_ACK, {0, 1, 2});
    EXPECT_TRUE(Enabled("jar1"));
    // The money message needs four integers, of which the second is the M coins and the third the
    // G coins. Three are refused although both of these are among them.
    Send(MSG_MONEY, {1, 2, 3});
    EXPECT_NE(LocalPlayerRecord()->mMoney, 2);
    Send(MSG_MONEY, {1, 2, 3, 4});
    EXPECT_EQ(LocalPlayerRecord()->mMoney, 2);
    EXPECT_EQ(LocalPlayerRecord()->gMoney, 3);
}

TEST_F(TreasureHouse, WonPicturesPastTheTenthSlotShowNothing) {
    TreasureBoard board;
    board.obtained = {1, 2, 3, 4, 5, 6, 7, 8, 9, 100082};
    State(board);
    EXPECT_EQ(m_dialog->GetObtainedPicture(10), "pt_100082.an");
    Smash(0, 100140);
    Advance(3000);
    // The count goes on to 11 with only ten slots on screen. The picture of the eleventh win is
    // dropped and slot 10 keeps its own.
    EXPECT_EQ(m_dialog->GetObtainedSlotsUsed(), 11);
    EXPECT_EQ(m_dialog->GetObtainedPicture(10), "pt_100082.an");
}

TEST_F(TreasureHouse, ClosingSendsItsTwoRequestsAndDestructionRemovesTheCountdown) {
    m_sent.clear();
    Click("close");
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_PURCHASE_REFRESH, MSG_PLAYER_INFO_REQUEST}));
    // This starts a reveal that is still pending when the dialog is destroyed. Were its countdown
    // group left behind, the tick after 5000 ms would call into a dialog that no longer exists.
    Smash(0, 100082);
    m_dialog.reset();
    EXPECT_FALSE(m_countdowns.HasGroup(CTreasureHouseDlg::COUNTDOWN_GROUP));
    Advance(5000);  // nothing left to reveal into
}

// A layout that lacks most controls (the layout reader refuses a list without columns, so
// the lists are simply absent): the dialog passes over what is missing.
class TreasureHouseBare : public TreasureHouseBase {};

TEST_F(TreasureHouseBare, MissingControlsAndColumnlessListsAreSkipped) {
    // The layout is replaced before Open, which is why this fixture does not open in its
    // constructor. It leaves three buttons and no jars, labels, notices or lists.
    Write("TreasureHouse\\TreasureHouse.xml",
          "<Screen name=\"TreasureHouse\"><WinMainEffect name=\"Bare\" x=\"0\" y=\"0\" "
          "w=\"300\" h=\"200\">"
          "<Button name=\"change\" x=\"0\" y=\"0\" w=\"40\" h=\"20\" bgnormal=\"btn.an\" "
          "bghover=\"btn.an\" bgpushed=\"btn.an\" bggray=\"btn.an\"/>"
          "<Button name=\"game_rule\" x=\"50\" y=\"0\" w=\"40\" h=\"20\" bgnormal=\"btn.an\" "
          "bghover=\"btn.an\" bgpushed=\"btn.an\" bggray=\"btn.an\"/>"
          "<Button name=\"Play\" x=\"100\" y=\"0\" w=\"40\" h=\"20\" bgnormal=\"btn.an\" "
          "bghover=\"btn.an\" bgpushed=\"btn.an\" bggray=\"btn.an\"/>"
          "</WinMainEffect></Screen>");
    Open();
    ASSERT_TRUE(m_dialog->IsCreated());
    TreasureBoard board;
    board.jars[0]     = 2;
    board.obtained[0] = 100082;
    State(board);
    // The smash works without any jar control, since the click goes to the dialog itself. The
    // rules still apply: outcome -3 makes the total 5.
    Smash(1, -3);
    Advance(3000);
    EXPECT_EQ(m_dialog->GetTotalChances(), 5);
    Click("change");
    Click("game_rule");
    EXPECT_EQ(m_dialog->GetCurrentPrize(), 0);
    EXPECT_FALSE(m_dialog->IsClosed());
}

// --- against the test server's script ---------------------------------------------------------

class TreasureHouseScript : public TreasureHouseBase {
protected:
    TreasureHouseScript() {
        m_instance.SetNetHandler(CreateWirelink());
        CSecurityPassword& guard = CSecurityPassword::GetInstance();
        guard.m_hasPassword      = 1;
        SecurityPasswordHooks hooks;
        // Takes the place of the password window: whenever the guard asks for one, the answer is
        // entered at once and the test needs no click for it.
        hooks.openDialog = [&guard] {
            std::string typed = "secret";
            guard.OnDialogOk(typed);
        };
        hooks.accountName = [] { return std::string("acct"); };
        guard.SetHooks(std::move(hooks));
    }
    ~TreasureHouseScript() override {
        // m_instance belongs to this class and m_dialog to the base, so by language order the
        // dialog would outlive the connection. It is therefore destroyed by hand first.
        m_dialog.reset();
        // The guard is a singleton: hooks left in place would go on answering for the tests that
        // follow.
        CSecurityPassword::GetInstance().SetHooks({});
        CSecurityPassword::GetInstance().ResetSession();
        m_instance.GetNetHandler()->Close();
    }

    CInstanceMgr m_instance;
};

TEST_F(TreasureHouseScript, EveryReplyOfTheGameWithTheSpendingRequestsBehindThePassword) {
    SetGameLinks(ConnectionLinks());
    CTestServer server(ScriptFile("treasure.lua"), {});
    const auto smash = [this](int32_t jar) {
        Click("Play");
        m_dialog->OnJarClick(jar);
    };
    const auto                        nothing = [] {};
    // One entry is taken for each message that arrives, so the list must match the script's
    // replies in number and order. An empty entry lets a message pass without a new request.
    std::deque<std::function<void()>> actions = {nothing, [&] { smash(0); },
                                                 [&] {
                                                     Advance(3000);
                                                     smash(1);
                                                 }};
    for (int refused = 0; refused < 5; ++refused) {
        actions.push_back([&] { smash(1); });
    }
    actions.push_back([&] {
        Click("Refresh");
        Click("Noticeokok2");
    });
    // A guarded request brings two messages, the password's answer and then the reply, hence the
    // empty entry before each new click. Three refreshes are asked for, and since the count ends
    // at 1 only the last goes through.
    for (int again = 0; again < 2; ++again) {
        actions.push_back(nothing);  // the password's answer
        actions.push_back([&] { Click("Noticeokok2"); });
    }
    actions.push_back(nothing);
    actions.push_back([&] {
        Click("Remake");
        Click("Noticeokok1");
    });
    actions.push_back([&] {
        Click("BuyHammer3");
        Click("Noticeokok3");
    });
    for (int again = 0; again < 2; ++again) {
        actions.push_back(nothing);
        actions.push_back([&] { Click("Noticeokok3"); });
    }
    actions.push_back(nothing);
    actions.push_back([&] {
        Click("change");
        Click("next");
        Click("next");
        Click("confirmChange");
    });
    // The exchange is asked for twice without empty entries in between, as it does not wait for a
    // password.
    actions.push_back([&] { Click("confirmChange"); });
    actions.push_back([&] { Click("Devilok1"); });
    actions.push_back(nothing);
    actions.push_back([&] { Click("Devilok1"); });
    actions.push_back(nothing);
    actions.push_back(nothing);  // 63218
    actions.push_back([&] { Click("close"); });

    std::vector<std::string> notices;
    m_instance.GetNetHandler()->AddHandler([&](CMsg& msg) {
        msg.Clear();
        if (msg.GetID() == MSG_SECURITY_PASSWORD_RESULT) {
            CSecurityPassword::GetInstance().OnVerifyResult(msg);
        } else {
            m_dialog->OnMsg(&msg);
            notices.push_back(Text("NoticeTip11"));
        }
        if (!actions.empty()) {
            // The entry is moved out and removed before it runs, as pop_front destroys the
            // element, and the list is already right for whatever the action sets off.
            const std::function<void()> next = std::move(actions.front());
            actions.pop_front();
            next();
        }
    });
    RunScriptSession(server, *m_instance.GetNetHandler(), [&] { Open(); });
    // An entry left over means that the script sent fewer messages than planned, so some step
    // never ran.
    EXPECT_TRUE(actions.empty()) << actions.size() << " actions left";
    EXPECT_EQ(m_dialog->GetObtainedPicture(4), "pt_100082.an");
    EXPECT_EQ(m_dialog->GetRefreshCount(), 1);
    EXPECT_EQ(m_dialog->GetTotalChances(), 7);
    EXPECT_EQ(m_dialog->GetCoupons(), 5);
    EXPECT_FALSE(m_dialog->IsDevilPresent());
    EXPECT_EQ(LocalPlayerRecord()->mMoney, 900);
    EXPECT_EQ(LocalPlayerRecord()->gMoney, 80000);
    ASSERT_GE(notices.size(), 9u);
    // Indexes count the messages other than password results. The first click on jar 1 follows the
    // third message and is answered by the fourth, index 3; the fourth click's answer is index 6.
    EXPECT_EQ(notices[3], "你还没有砸罐子的机会");
    EXPECT_EQ(notices[6], "你没有道具锤子");
}

// The sandbox a person plays against: the gold jar, smashes yielding an item, a chance, a
// coupon and the devil in turn, a purchase, and the devil driven away.
TEST_F(TreasureHouseScript, TheSandboxsBoardHoldsGoldAndTheSmashesComeInTurn) {
    // Without a password the paid requests go out directly, so the handler below needs no branch
    // for password results.
    CSecurityPassword::GetInstance().m_hasPassword = 0;
    SetGameLinks(ConnectionLinks());
    CTestServer  server(TestServerScript::Sandbox(), {.params = {{"notices", "0"}}});
    INetHandler& client = *m_instance.GetNetHandler();
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    {
        const CTempDir   dataHome;
        const CScopedEnv dataEnv("XDG_DATA_HOME", dataHome.Path().string());
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetPort()));
    }
    int replies = 0;
    client.AddHandler([&](CMsg& msg) {
        msg.Clear();
        m_dialog->OnMsg(&msg);
        ++replies;
    });
    Open();
    ASSERT_TRUE(PumpClientUntil(client, [&] { return m_dialog->GetHammers() == 8; }))
        << server.GetOutput();
    EXPECT_EQ(m_dialog->GetJarPicture(2), "gold.an");
    const std::string outcomes[] = {"pt_100082.an", "pt_-3.an", "pt_-4.an", "pt_-2.an"};
    for (int32_t jar = 0; jar < 4; ++jar) {
        SCOPED_TRACE(jar);
        Click("Play");
        m_dialog->OnJarClick(jar);
        // The board starts with 8 hammers and each accepted smash takes one: 7 after jar 0, 4
        // after jar 3. The wait is for the acceptance; the reveal follows on the test's own clock.
        ASSERT_TRUE(PumpClientUntil(client, [&] { return m_dialog->GetHammers() == 7 - jar; }));
        Advance(3000);
        EXPECT_EQ(m_dialog->GetObtainedPicture(jar + 1), outcomes[jar]);
    }
    // Both totals include the one chance and the one coupon won by the second and third smash. The
    // devil comes last, because it would block any further jar click.
    EXPECT_EQ(m_dialog->GetTotalChances(), 6);
    EXPECT_EQ(m_dialog->GetCoupons(), 13);
    EXPECT_TRUE(m_dialog->IsDevilPresent());
    Click("Devilok1");
    ASSERT_TRUE(PumpClientUntil(client, [&] { return !m_dialog->IsDevilPresent(); }));
    Click("BuyHammer2");
    Click("Noticeokok3");
    // The pack of two raises the chances from 6 to 8.
    ASSERT_TRUE(PumpClientUntil(client, [&] { return m_dialog->GetTotalChances() == 8; }));
    client.Close();
    server.Stop();
    server.Wait();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
}

}  // namespace
