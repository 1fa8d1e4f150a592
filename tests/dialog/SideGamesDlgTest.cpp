// The nobles game and the love tree on the sample data's own layouts and pictures, with the test
// as their owner: it hands them the server's replies, answers their boxes, drives the clock and
// reads what they send.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "ItemDlgScriptFixture.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "dialog/angel/CarnivalChain.h"
#include "dialog/lovetree/LoveTreeSystemDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/rights/RightsGameDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"

namespace {
namespace side_games_test {

// Drives the two dialogs by hand. Open or OpenNobles puts one on the layer and runs its first
// frames, then a test delivers replies, clicks controls by name, answers boxes, and checks labels
// and the messages gathered in m_sent. The dialog, the clock and the sent messages are fixture
// state shared by the helpers, and the password guard is a singleton that outlives a test. The two
// script tests at the end swap hand-built replies for a server script and wait until each expected
// state appears.
class SideGames : public CNoticeFixture {
protected:
    SideGames() {
        for (const char* set : {"RightsGame", "LoveTreeSys"}) {
            PrepareSet(set);
        }
        for (const char* layout : {"RightsGame/RightsGame.xml", "LoveTreeSys/LoveTreeSystem.xml"}) {
            PrepareLayout(layout);
        }
    }
    // The guard is a singleton, and hooks set by a test may capture its locals by reference, so
    // they must be gone before the next test. The dialog goes first, while the guard and the
    // fixture are still as it knew them.
    ~SideGames() override {
        m_dlg.reset();
        CSecurityPassword::GetInstance().SetHooks({});
        CSecurityPassword::GetInstance().ResetSession();
    }

    template <typename Dialog>
    Dialog& Open(std::unique_ptr<Dialog> dialog) {
        m_dlg.reset();  // one dialog on the layer at a time
        // Cleared between the two dialogs: a closing love tree sends a request of its own that
        // must not be counted, while the new dialog's opening request, sent in the loop below,
        // must be kept.
        m_sent.clear();
        Dialog& shown = *dialog;
        m_dlg         = std::move(dialog);
        // Up to eight rounds of Run and Frame let the dialog build and send its first request; a
        // dialog that closes itself ends the loop early. m_ms does not move here, so no countdown
        // can tick while opening.
        for (int i = 0; i < 8 && !m_dlg->IsClosed(); ++i) {
            m_dlg->Run();
            Frame(50);
        }
        return shown;
    }
    CRightsGameDlg& OpenNobles() {
        auto dialog = std::make_unique<CRightsGameDlg>();
        // The game reads its time from m_ms, so a countdown moves only when a test adds to it and
        // then calls Step. The lambda keeps a pointer to the fixture, which outlives the dialog it
        // owns.
        dialog->SetClock([this] { return m_ms; });
        return Open(std::move(dialog));
    }
    void Step() {
        m_dlg->Run();
        Frame(50);
    }
    // Clear puts reading back at the start of the body and does not discard it. A password result
    // is read twice, first by the guard and then by the dialog, so it is rewound in between. With
    // no dialog open the message goes no further.
    void Route(CMsg& msg) {
        msg.Clear();
        if (msg.GetID() == MSG_SECURITY_PASSWORD_RESULT) {
            CSecurityPassword::GetInstance().OnVerifyResult(msg);
            msg.Clear();
        }
        if (m_dlg != nullptr) {
            m_dlg->OnMsg(&msg);
        }
    }
    // Goes straight to the dialog, bypassing the guard, so a test that needs a password verified
    // must call the guard itself. A dialog must be open.
    void Deliver(MsgWriter wire) {
        CMsg& msg = wire.Get();
        m_dlg->OnMsg(&msg);
    }
    // Invokes the command handler directly, without asking whether the control is enabled or
    // shown. A missing name fails the test, but the assertion leaves only this helper and the test
    // body carries on.
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(0, control, 0);
    }
    // False means either disabled or not on the layout; Shown treats a missing control the same
    // way.
    bool On(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && !control->IsDisabled();
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    std::string Text(const std::string& name) {
        auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(m_ui.FindControl(name));
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<no box>";
    }
    void Answer(int32_t answer) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(answer);
    }
    // The pointers refer into m_sent and are good only until it changes. They are const, so tests
    // copy a message before rewinding and reading it.
    std::vector<const CMsg*> Sent(uint16_t id) const {
        std::vector<const CMsg*> out;
        for (const CMsg& msg : m_sent) {
            if (msg.GetID() == id) {
                out.push_back(&msg);
            }
        }
        return out;
    }
    // A text list's rows joined: a long line wraps over several.
    std::string ListText(const char* name) {
        auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(m_ui.FindControl(name));
        std::string all;
        for (int32_t row = 0; list != nullptr && row < list->GetItemCount(); ++row) {
            std::string cell;
            list->GetCellText(row, 0, &cell);
            all += cell;
        }
        return GbkToUtf8(all);
    }
    // -1 stands for a missing list, so it cannot be mistaken for an empty one.
    int32_t Rows(const char* name) {
        auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(m_ui.FindControl(name));
        return list != nullptr ? list->GetItemCount() : -1;
    }

    // --- the nobles game's replies ---
    void Role(int32_t role, int32_t confuseBought = 0) {
        // Result 0 comes first, then the role. The 2 is the number ConfuseNum shows, confuseBought
        // is the count of purchases already made today (7 makes the box speak of the 8th), and the
        // 5 is the potion stock that one purchase raises to 6.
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
    using Servants = std::vector<std::pair<std::string, int32_t>>;
    // b goes on the wire for kind 4 only, the one kind used here that carries two names.
    struct Log {
        int32_t     kind;
        std::string a, b;
    };
    // Builds a complete reply in the noble's form: both counts are taken from the containers, so
    // they match what follows. Truncated replies and the servant's form, which adds the noble's
    // name and the freedom timer, are written out by hand in the tests that need them.
    void Noble(int32_t interactions, int32_t slots, const Servants& servants, uint32_t shield = 0,
               const std::vector<Log>& log = {}) {
        MsgWriter w(MSG_NOBLES_USERS);
        w.i32(0).i32(interactions).i32(slots).i32(static_cast<int32_t>(servants.size()));
        for (const auto& [name, timer] : servants) {
            w.str(name).i32(timer);
        }
        w.i32(static_cast<int32_t>(shield)).i32(0).i32(1).i32(static_cast<int32_t>(log.size()));
        for (const Log& e : log) {
            w.i32(e.kind).str(e.a);
            if (e.kind == 4) {
                w.str(e.b);
            }
        }
        Deliver(w);
    }
    // Friends are named by index, F0, F1 and so on, so a label tells which entry a page begins
    // with: F9 is the tenth.
    void Friends(int32_t count) {
        MsgWriter w(MSG_NOBLES_FRIEND_INTERACTIONS);
        w.i32(0).i32(count);
        for (int32_t i = 0; i < count; ++i) {
            w.str("F" + std::to_string(i)).str("Lord");
        }
        w.i32(0);
        Deliver(w);
    }

    std::unique_ptr<CDialogBase> m_dlg;
    // The nobles game's time in milliseconds. It starts on a whole second, so the offsets tests
    // add give exact second boundaries.
    uint32_t                     m_ms = 100000;
};

// --- the nobles game
// ------------------------------------------------------------------------------

TEST_F(SideGames, NoblesOpensOnTheCapturePageAndChainsItsThreeRequests) {
    CRightsGameDlg& dlg = OpenNobles();
    ASSERT_TRUE(dlg.IsCreated());
    EXPECT_EQ(Sent(MSG_NOBLES_STATE_REQUEST).size(), 1u);
    EXPECT_TRUE(Shown("WinCapture"));
    EXPECT_FALSE(Shown("WinRescue"));
    EXPECT_FALSE(On("CaptureBT"));
    EXPECT_FALSE(On("Curse"));
    // The state reply is what brings the request for the users; until it arrives the role is
    // unknown and the buttons stay off.
    Role(CRightsGame::ROLE_SERVANT);
    EXPECT_EQ(Sent(MSG_NOBLES_USERS_REQUEST).size(), 1u);
    EXPECT_TRUE(On("Curse"));
    EXPECT_EQ(Text("ConfuseNum"), "2");
}

TEST_F(SideGames, NoblesDetailsReportADueServantOnceAndPrintLogNamesInPlace) {
    OpenNobles();
    Role(CRightsGame::ROLE_NOBLE);
    m_sent.clear();
    // Bob's timer is already zero, so he is reported while this reply is handled, without any
    // tick. Ann's 50 is still running and serves to show that ticking goes on beside a parked
    // entry.
    Noble(0, 3, {{"Ann", 50}, {"Bob", 0}}, 0,
          {{4, "Cat", "Eve"}, {33, "Dan", ""}, {99, "x", ""}, {10, "%s%n", ""}});
    const auto due = Sent(MSG_NOBLES_ATTENDANT_DUE);
    ASSERT_EQ(due.size(), 1u);
    CMsg body = *due[0];
    body.Clear();
    std::string name;
    body >> name;
    EXPECT_EQ(name, "Bob");
    auto* const game = &static_cast<CRightsGameDlg&>(*m_dlg).GetGame();
    EXPECT_EQ(game->GetServants()[1].timer, static_cast<int32_t>(CRightsGame::NO_COUNTDOWN));
    // Two whole seconds pass but only one tick is taken, so Ann goes from 50 to 49.
    m_ms += 2000;
    Step();
    EXPECT_EQ(Sent(MSG_NOBLES_ATTENDANT_DUE).size(), 1u) << "a parked timer is not reported again";
    EXPECT_EQ(game->GetServants()[0].timer, 49);
    // Kind 4 names the second first; 33 names one twice; a server's free text is printed as it
    // stands; an unknown kind adds an empty line.
    EXPECT_EQ(ListText("MyInteractive"),
              "【解救】Eve解救了你的侍从Cat。【互动】Dan派你去做家教，辅导的学生差500分考进清华。"
              "Dan经验+1000%s%n");
    // An empty line leaves no trace in the joined text, so the row count has to show that the
    // unknown kind 77 added one.
    const int32_t rows = Rows("MyInteractive");
    Deliver(MsgWriter(MSG_NOBLES_EVENT).i32(0).i32(77).str("x"));
    EXPECT_EQ(Rows("MyInteractive"), rows + 1);
}

TEST_F(SideGames, NoblesShieldsLoseFortySecondsAboveTwoHundredAndShowWhileTheyRun) {
    // The two values sit on either side of the limit: 201 is above 200 and becomes 201 - 40 = 161,
    // while exactly 200 is kept.
    const struct { uint32_t sent, stored; } cases[] = {{201, 161}, {200, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        OpenNobles();
        Role(CRightsGame::ROLE_NOBLE);
        Noble(0, 3, {}, c.sent);
        EXPECT_EQ(static_cast<CRightsGameDlg&>(*m_dlg).GetGame().GetShieldSeconds(), c.stored);
    }
    // The dialog from the last case is still open with 200 seconds stored, which the label prints
    // as 3 minutes 20. The label is filled by a tick, hence the advance of the clock first.
    m_ms += 2000;
    Step();
    EXPECT_TRUE(Shown("JGZleft"));
    EXPECT_EQ(Text("JGZleft"), "金刚罩倒计时:00:03:20");
}

TEST_F(SideGames, NoblesCountdownTicksOncePerMoreThanASecondOnTheDrivenClock) {
    CRightsGameDlg& dlg = OpenNobles();
    Role(CRightsGame::ROLE_SERVANT);
    // The servant's form of the reply: after an empty servant list come the noble's name and the
    // seconds until freedom, here 3601.
    Deliver(MsgWriter(MSG_NOBLES_USERS)
                .i32(0)
                .i32(0)
                .i32(3)
                .i32(0)
                .str("Lord")
                .i32(3601)
                .i32(0)
                .i32(0)
                .i32(0)
                .i32(0));
    EXPECT_EQ(Text("MyNobility"), "Lord");
    m_ms += 1999;  // one whole second: no tick
    Step();
    EXPECT_EQ(dlg.GetGame().GetFreedomTimer(), 3601u);
    // Now 2000 ms have passed since opening, which is two whole seconds and so more than one: the
    // timer drops from 3601 to 3600.
    m_ms += 1;
    Step();
    EXPECT_EQ(dlg.GetGame().GetFreedomTimer(), 3600u);
    // The label is one behind the timer: it shows 3601 seconds, the value before this tick, while
    // the timer already holds 3600.
    EXPECT_EQ(Text("FledCountdown"), "01:00:01");
    // Elapsed time is not caught up. However long the gap, one Step takes one second off, here
    // 3600 to 3599.
    m_ms += 60000;  // a minute passes: still one tick
    Step();
    EXPECT_EQ(dlg.GetGame().GetFreedomTimer(), 3599u);
}

TEST_F(SideGames, NoblesServantsFreedomAtZeroIsReportedOnceAndParked) {
    CRightsGameDlg& dlg = OpenNobles();
    Role(CRightsGame::ROLE_SERVANT);
    Deliver(MsgWriter(MSG_NOBLES_USERS)
                .i32(0)
                .i32(0)
                .i32(3)
                .i32(0)
                .str("Lord")
                .i32(1)
                .i32(0)
                .i32(0)
                .i32(0)
                .i32(0));
    // Each pass is long enough for a tick. The timer starts at 1, so the later passes would report
    // again if it were not parked at NO_COUNTDOWN.
    for (int i = 0; i < 3; ++i) {
        m_ms += 2000;
        Step();
    }
    EXPECT_EQ(Sent(MSG_NOBLES_FREE_DUE).size(), 1u);
    EXPECT_EQ(dlg.GetGame().GetFreedomTimer(), CRightsGame::NO_COUNTDOWN);
    EXPECT_EQ(Text("FledCountdown"), "");
    EXPECT_EQ(Text("MyNobility"), "");
}

TEST_F(SideGames, NoblesRowsFollowTheDaysInteractionsAndTheSlots) {
    OpenNobles();
    Role(CRightsGame::ROLE_NOBLE);
    // One interaction short of the daily six and with slots to spare, so both kinds of button
    // start enabled.
    Noble(5, 6, {{"A", 9}, {"B", 9}, {"C", 9}, {"D", 9}});
    EXPECT_TRUE(On("Torment2"));
    EXPECT_TRUE(On("Attendantadd"));
    EXPECT_EQ(Text("MyAttendantsNum"), "4/6");
    // Torment row 2 with the list scrolled down one names the fourth servant.
    static_cast<CRightsGameDlg&>(*m_dlg).OnServantListScroll(1);
    // Leaves the generator in a state unrelated to the clock, so the kind can match below only if
    // the game seeds it again itself.
    CrtSrand(0);
    Click("Torment2");
    auto torment = Sent(MSG_NOBLES_TORMENT);
    ASSERT_EQ(torment.size(), 1u);
    CMsg body = *torment[0];
    body.Clear();
    std::string name;
    int32_t     kind = 0;
    body >> name;
    body.ReadData(&kind, 4);
    EXPECT_EQ(name, "D");
    // Repeats the game's own draw: the seed is 100000 / 1000 = 100, and the kind falls in 11 to
    // 20.
    CrtSrand(m_ms / 1000);
    EXPECT_EQ(kind, 11 + CrtRand() % 10) << "the kind comes from the clock's seconds";
    // The success reply carries no count; the game adds one itself, 5 to 6, and at six every
    // torment and release row goes off.
    Deliver(MsgWriter(MSG_NOBLES_TORMENTED).i32(0));
    EXPECT_EQ(Text("InteractiveNum"), "6");
    for (const char* row :
         {"Torment0", "Torment1", "Torment2", "Release0", "Release1", "Release2"}) {
        EXPECT_FALSE(On(row)) << row;
    }
    // A bought slot raises 6 to 7, where the add button goes off. A refusal with -2 shows a box
    // instead.
    Deliver(MsgWriter(MSG_NOBLES_SLOT_BOUGHT).i32(0));
    EXPECT_EQ(Text("MyAttendantsNum"), "4/7");
    EXPECT_FALSE(On("Attendantadd"));
    Deliver(MsgWriter(MSG_NOBLES_SLOT_BOUGHT).i32(-2));
    EXPECT_EQ(BoxText(), "可拥有侍从人数超过上限");
}

TEST_F(SideGames, NoblesRowsNamingNoEntryAfterATermEndedSendNothing) {
    OpenNobles();
    Role(CRightsGame::ROLE_NOBLE);
    Noble(0, 3, {{"A", 9}, {"B", 9}});
    Click("RescueBT");
    Friends(2);
    // The end of a term empties the visible list and asks for the state again, the second such
    // request after the one at opening.
    Deliver(MsgWriter(MSG_NOBLES_ATTENDANT_FLED).i32(0).str("A"));
    EXPECT_EQ(BoxText(), "你的侍从A脱离了你的控制");
    EXPECT_EQ(Sent(MSG_NOBLES_STATE_REQUEST).size(), 2u);
    EXPECT_EQ(Rows("AllUserList"), 0);
    m_sent.clear();
    // Handlers are called directly with rows that no longer name an entry. The servant count still
    // reads 2 although the list is empty, so the count alone cannot vouch for a row.
    static_cast<CRightsGameDlg&>(*m_dlg).OnTorment(1);
    static_cast<CRightsGameDlg&>(*m_dlg).OnRelease(0);
    static_cast<CRightsGameDlg&>(*m_dlg).OnUseProp(5);
    EXPECT_TRUE(m_sent.empty());
    // A release answered with nothing remembered removes nothing.
    Deliver(MsgWriter(MSG_NOBLES_RELEASED).i32(0));
    EXPECT_EQ(static_cast<CRightsGameDlg&>(*m_dlg).GetGame().GetServantCount(), 2);
}

TEST_F(SideGames, NoblesRescuePagesHoldNineAndTheListIsAskedForOnce) {
    const struct {
        int32_t     friends;
        const char* pages;
        bool        next;
    } cases[] = {{9, "1", false}, {10, "2", true}};
    // Going to the rescue page, away and back must not ask for the list a second time. Nine
    // friends fill one page exactly, and the tenth opens another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.friends);
        OpenNobles();
        Click("RescueBT");
        Click("CaptureBT");
        Click("RescueBT");
        EXPECT_EQ(Sent(MSG_NOBLES_RESCUE_TAB).size(), 1u);
        Friends(c.friends);
        EXPECT_EQ(Text("RCLB"), c.pages);
        EXPECT_EQ(On("RCBT"), c.next);
        EXPECT_FALSE(On("LCBT"));
    }
    // Continues with the dialog of the last case: ten friends, so page two holds only F9 and only
    // its first row can be used.
    Click("RCBT");
    EXPECT_EQ(Text("LCLB"), "2");
    EXPECT_TRUE(On("UseProps0"));
    EXPECT_FALSE(On("UseProps1"));
    EXPECT_EQ(Text("friend0"), "F9");
    EXPECT_FALSE(On("RCBT"));
    // Rescuing page two's only friend goes back to page one.
    Click("UseProps0");
    ASSERT_EQ(Sent(MSG_NOBLES_USE_PROPS).size(), 1u);
    // The reply names nobody, so the game has to remember whom the request was for; the log line
    // checked below names F9.
    Deliver(MsgWriter(MSG_NOBLES_RESCUED).i32(0));
    EXPECT_EQ(BoxText(), "您成功解救了好友");
    EXPECT_EQ(Text("LCLB"), "1");
    EXPECT_EQ(Text("RCLB"), "1");
    EXPECT_FALSE(On("LCBT"));
    EXPECT_FALSE(On("RCBT"));
    EXPECT_NE(ListText("MyInteractive").find("奄奄一息的F9"), std::string::npos);
}

TEST_F(SideGames, NoblesPurchasesAskTheLadderAndSpendThroughThePassword) {
    OpenNobles();
    // Seven purchases already made turn into the 8th at 50000; with none made, the question names
    // the 1st at 5000.
    Role(CRightsGame::ROLE_FREE, 7);
    Click("Confuseadd");
    EXPECT_EQ(BoxText(), "这是你今天第8次购买迷惑次数，是否花费50000G币购买一次");
    Answer(NOTICE_NO);
    EXPECT_TRUE(Sent(MSG_NOBLES_BUY_CONFUSE).empty());
    Role(CRightsGame::ROLE_FREE, 0);
    Click("Rescueadd");
    EXPECT_EQ(BoxText(), "这是你今天第1次购买解救次数，是否花费5000G币购买一次");

    CSecurityPassword&    guard = CSecurityPassword::GetInstance();
    int                   asked = 0;
    SecurityPasswordHooks hooks;
    // Counts how often the password is asked for. The lambda refers to a local, which is why the
    // fixture's destructor removes the hooks.
    hooks.openDialog = [&] { ++asked; };
    guard.SetHooks(std::move(hooks));
    // With a password set, answering yes only holds the purchase back: nothing may be sent before
    // the guard has its verdict.
    guard.m_hasPassword = 1;
    Click("Confuseadd");
    Answer(NOTICE_YES);
    EXPECT_TRUE(Sent(MSG_NOBLES_BUY_CONFUSE).empty());
    EXPECT_EQ(asked, 1);
    guard.OnDialogCancel();
    EXPECT_TRUE(Sent(MSG_NOBLES_BUY_CONFUSE).empty()) << "a cancelled password sends nothing";
    Click("Confuseadd");
    Answer(NOTICE_YES);
    std::string password = "secret";
    // The purchase goes out once the password is entered and a result of 0 has come back. The
    // result is handed to the guard here because Deliver reaches only the dialog.
    guard.OnDialogOk(password);
    guard.OnVerifyResult(MsgWriter(MSG_SECURITY_PASSWORD_RESULT).u8(0).Get());
    EXPECT_EQ(Sent(MSG_NOBLES_BUY_CONFUSE).size(), 1u);
}

TEST_F(SideGames, NoblesShopReplyIsReadForItsOwnPurchaseOnly) {
    OpenNobles();
    Role(CRightsGame::ROLE_FREE);
    // No purchase is pending, so even a successful reply must be ignored: the shop's answer is not
    // tied to this dialog by its id alone.
    Deliver(MsgWriter(MSG_SHOP_BOUGHT).i32(0).i32(0).i32(CRightsGame::ITEM_SOBER_POTION));
    EXPECT_EQ(BoxText(), "<no box>");
    Click("buybutton2");
    const auto buy = Sent(MSG_SHOP_BUY);
    ASSERT_EQ(buy.size(), 1u);
    // The whole body is compared, so a change in field order or width shows up here as well as a
    // wrong value.
    const std::vector<uint8_t> expect = {0x80, 0x8b, 0x01, 0x00, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(buy[0]->GetBody(), buy[0]->GetBody() + buy[0]->GetBodySize()),
              expect);
    Deliver(MsgWriter(MSG_SHOP_BOUGHT).i32(-20));
    EXPECT_EQ(BoxText(), "<no box>");
    // The purchase is asked for again after the silent refusal. This time the success counts, and
    // the stock goes from 5 to 6.
    Click("buybutton2");
    Deliver(MsgWriter(MSG_SHOP_BOUGHT).i32(0).i32(0).i32(CRightsGame::ITEM_SOBER_POTION));
    EXPECT_EQ(BoxText(), "购买清醒药成功");
    EXPECT_EQ(Text("buynum2"), "拥有此道具6个");
}

TEST_F(SideGames, NoblesShortRepliesChangeNothing) {
    CRightsGameDlg& dlg = OpenNobles();
    Role(CRightsGame::ROLE_NOBLE);
    Noble(0, 3, {{"A", 9}});
    m_sent.clear();
    // Each of these four replies ends before its promised fields do. They must be dropped whole,
    // not applied up to the break: role, servants and rows stay, and no follow-up request goes
    // out, as it would after a full state reply.
    Deliver(
        MsgWriter(MSG_NOBLES_USERS).i32(0).i32(1).i32(3).i32(5).str("A").i32(9));  // five promised
    Deliver(MsgWriter(MSG_NOBLES_STATE).i32(0).i32(3).i32(1));
    Deliver(MsgWriter(MSG_NOBLES_SCORE).i32(0));
    Deliver(MsgWriter(MSG_NOBLES_EVENT).i32(0).i32(4).str("only one"));
    EXPECT_EQ(dlg.GetGame().GetRole(), CRightsGame::ROLE_NOBLE);
    EXPECT_EQ(dlg.GetGame().GetServants().size(), 1u);
    EXPECT_EQ(Rows("AllUserList"), 1);
    EXPECT_TRUE(m_sent.empty());
}

// --- the love tree
// --------------------------------------------------------------------------------

MsgWriter Tree(int32_t hearts, std::vector<std::pair<int32_t, int32_t>> slots,
               std::vector<int32_t> candidates, int32_t free = 2) {
    MsgWriter w(MSG_LOVETREE_STATE);
    w.i32(0).i32(hearts).i32(3).i32(free);
    for (const auto& [icon, lit] : slots) {
        w.i32(icon).i32(lit);
    }
    for (int32_t c : candidates) {
        w.i32(c);
    }
    return w;
}

// The 12 is the fragment stock. Record i costs 10 + i fragments and lasts 7 days, except record 3,
// whose -1 stands for permanent.
MsgWriter Records(int32_t count) {
    MsgWriter w(MSG_LOVETREE_EXCHANGE_LIST);
    w.i32(0).i32(12).i32(count);
    for (int32_t i = 0; i < count; ++i) {
        w.i32(0)
            .i32(10 + i)
            .i32(101000 + i)
            .str("R" + std::to_string(i))
            .i32(0)
            .i32(i == 3 ? -1 : 7);
    }
    return w;
}

TEST_F(SideGames, LoveTreeShowsTheGrownTreeFrom140AndGlowsOnlyForUnlitMatches) {
    Open(std::make_unique<CLoveTreeSystemDlg>());
    EXPECT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_LOVETREE_STATE_REQUEST);
    EXPECT_TRUE(Shown("WinLoveTree"));
    EXPECT_FALSE(Shown("WinPrize"));
    // Candidates 1 and 4 match slots that are already lit, and 5, 6 and 7 match none, so no
    // candidate glows. The hearts are one below the 140 that shows the grown tree.
    Deliver(Tree(139, {{1, 1}, {2, 0}, {3, 0}, {4, 5}}, {1, 4, 5, 6, 7}));
    EXPECT_TRUE(Shown("LoveAn1"));
    EXPECT_FALSE(Shown("LoveAn"));
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(Shown("IconEft" + std::to_string(i))) << "only lit matches: no glow";
    }
    EXPECT_TRUE(Shown("IconTreeEft0"));
    EXPECT_FALSE(Shown("IconTreeEft1"));
    Click("LoveUpdate");
    EXPECT_EQ(BoxText(), "当前还拥有2次刷新,是否刷新");
    Answer(NOTICE_OK);
    EXPECT_EQ(Sent(MSG_LOVETREE_REFRESH).size(), 1u) << "a free refresh goes plain";
    // The third candidate, icon 3, matches the unlit third slot, so IconEft2 glows. With no free
    // refresh left, the next one costs money and also warns that a lightable icon would be lost.
    Deliver(Tree(140, {{1, 1}, {2, 0}, {3, 0}, {4, 5}}, {9, 9, 3, 9, 9}, 0));
    EXPECT_TRUE(Shown("LoveAn"));
    EXPECT_FALSE(Shown("LoveAn1"));
    EXPECT_TRUE(Shown("IconEft2"));
    EXPECT_EQ(Text("loveTreeAmount"), "140");

    // A paid refresh waits for the password; a cancel sends nothing.
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.SetHooks({});
    guard.m_hasPassword = 1;
    m_sent.clear();
    Click("LoveUpdate");
    EXPECT_EQ(BoxText(), "当前按钮中已经拥有可点亮按钮,是否继续刷新,继续刷新需要花费500M币刷新");
    Answer(NOTICE_OK);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(guard.HasHeld());
    guard.OnDialogCancel();
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(SideGames, LoveTreePrizesUnlockByHeartsAndTheDrawNamesTheFirstUnclaimed) {
    Open(std::make_unique<CLoveTreeSystemDlg>());
    Deliver(Tree(30, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, {5, 6, 7, 8, 1}));
    Click("LovePrize");
    EXPECT_TRUE(Shown("WinPrize"));
    EXPECT_FALSE(Shown("WinLoveTree"));
    EXPECT_EQ(Sent(MSG_LOVETREE_PRIZES_REQUEST).size(), 1u);
    // Builds ten prizes, the first claimed ones marked as taken. oddNumber replaces the tenth
    // prize's number so that a value out of range can be tried.
    auto prizes = [](int32_t claimed, int32_t oddNumber) {
        MsgWriter w(MSG_LOVETREE_PRIZES);
        w.i32(0);
        for (int32_t i = 0; i < 10; ++i) {
            w.i32(i == 9 ? oddNumber : i + 1).i32(i < claimed ? 1 : 0).i32(0).i32(0).i32(0).i32(0);
        }
        return w;
    };
    // With 30 hearts and one prize claimed, prize 1 needs exactly 30 and is open, while prize 2 is
    // still covered. The draw sends the zero-based index of the first unclaimed prize, here 1.
    Deliver(prizes(1, 10));
    EXPECT_EQ(Text("PrizeLabelTex0"), "已领取");
    EXPECT_TRUE(Shown("PrizeLabel1"));
    EXPECT_FALSE(Shown("PrizeLabelB1"));
    EXPECT_EQ(Text("PrizeLabelTex1"), "30");
    EXPECT_TRUE(Shown("PrizeLabelB2"));
    EXPECT_EQ(Text("PrizeLabelTex9"), "130");
    Click("PrizeDraw");
    int32_t index = -1;
    CMsg    draw  = *Sent(MSG_LOVETREE_PRIZE_DRAW).back();
    draw.Clear();
    draw.ReadData(&index, 4);
    EXPECT_EQ(index, 1);
    // Every prize claimed: 10; a prize number outside 1..10 redraws nothing.
    Deliver(prizes(10, 11));
    EXPECT_EQ(Text("PrizeLabelTex9"), "130");
    Click("PrizeDraw");
    draw = *Sent(MSG_LOVETREE_PRIZE_DRAW).back();
    draw.Clear();
    draw.ReadData(&index, 4);
    EXPECT_EQ(index, 10);
    // A successful draw names the amount in the box and asks for the prize list again, which makes
    // two requests in total.
    Deliver(MsgWriter(MSG_LOVETREE_PRIZE_DRAWN).i32(0).i32(1).i32(5000));
    EXPECT_EQ(BoxText(), "你已经领取5000G币 ,请到邮箱中查看");
    EXPECT_EQ(Sent(MSG_LOVETREE_PRIZES_REQUEST).size(), 2u);
    Deliver(MsgWriter(MSG_LOVETREE_PRIZE_DRAWN).i32(2));
    EXPECT_EQ(BoxText(), "心数不够");
}

TEST_F(SideGames, LoveTreeExchangePagesRowsAndConfirmation) {
    CLoveTreeSystemDlg& dlg = Open(std::make_unique<CLoveTreeSystemDlg>());
    Click("LovePrize");
    Click("PrizeExchange");
    EXPECT_TRUE(Shown("WinDraw"));
    // Pages hold three records, so R0 to R2 fill the first and R3 stands alone on the second, with
    // the unused rows blanked.
    Deliver(Records(4));
    EXPECT_EQ(Text("DrawNum"), "当前碎片数量: 12");
    EXPECT_EQ(Text("DrawName0"), "R0(7天)");
    EXPECT_EQ(Text("DrawTime2"), "需要碎片: 12");
    Click("DrawBack");
    EXPECT_EQ(BoxText(), "已经是第一页了");
    Click("DrawNext");
    EXPECT_EQ(Text("DrawName0"), "R3(永久)");
    EXPECT_EQ(Text("DrawName1"), "");
    EXPECT_EQ(Text("DrawTime2"), "");
    Click("DrawNext");
    EXPECT_EQ(BoxText(), "已经是最后一页了");
    Click("DrawBack");
    // The chosen row is kept across pages and counts from the top of the current page: row 1 on
    // page 1 means 1 * 3 + 1 = 4, one past the last of four records.
    Click("DrawOn1");
    Click("DrawNext");
    // Row 1 of page 1 names record 4, which the list does not hold: nothing is asked.
    m_sent.clear();
    Click("DrawDraw");
    EXPECT_TRUE(m_sent.empty());
    Deliver(Records(5));  // back to page 0; the row stays
    EXPECT_EQ(dlg.GetSelectedRow(), 1);
    Click("DrawNext");
    // The first pass cancels and the second confirms, so exactly one request proves that
    // cancelling sent nothing.
    for (int pass = 0; pass < 2; ++pass) {
        Click("DrawDraw");
        EXPECT_EQ(BoxText(), "是否兑换R4");
        Answer(pass == 0 ? NOTICE_CANCEL : NOTICE_OK);
    }
    const auto asked = Sent(MSG_LOVETREE_EXCHANGE);
    ASSERT_EQ(asked.size(), 1u);
    CMsg    body  = *asked[0];
    int32_t index = 0;
    body.Clear();
    body.ReadData(&index, 4);
    EXPECT_EQ(index, 4);
    Deliver(MsgWriter(MSG_LOVETREE_EXCHANGED).i32(0).i32(2));
    EXPECT_EQ(BoxText(), "兑换成功");
    EXPECT_EQ(Text("DrawNum"), "当前碎片数量: 2");
}

TEST_F(SideGames, LoveTreeNamesAreCutOnAWholeCharacterAndCountsAreHeldToTheBody) {
    CLoveTreeSystemDlg& dlg = Open(std::make_unique<CLoveTreeSystemDlg>());
    // Each character takes two bytes in GBK, so with the leading x the name is 61 bytes. A cut at
    // 50 would split the 25th character; 49 ends on a whole one.
    std::string         long_name;
    for (int i = 0; i < 30; ++i) {
        long_name += Gbk("爱");
    }
    MsgWriter one(MSG_LOVETREE_EXCHANGE_LIST);
    one.i32(0).i32(1).i32(1).i32(0).i32(1).i32(2).str("x" + long_name).i32(0).i32(-1);
    Deliver(one);
    ASSERT_EQ(dlg.GetRecords().size(), 1u);
    EXPECT_EQ(dlg.GetRecords()[0].name.size(), 49u) << "one byte and 24 whole characters";
    // The body is far too short for 1000 records, so the earlier record stays. The state reply
    // after it breaks off as well and leaves the hearts at 0.
    Deliver(MsgWriter(MSG_LOVETREE_EXCHANGE_LIST).i32(0).i32(1).i32(1000).i32(0));
    Deliver(MsgWriter(MSG_LOVETREE_STATE).i32(0).i32(50).i32(1));
    EXPECT_EQ(dlg.GetRecords().size(), 1u);
    EXPECT_EQ(dlg.GetHearts(), 0);
}

TEST_F(SideGames, LoveTreeClosingAsksForThePlayersRecord) {
    Open(std::make_unique<CLoveTreeSystemDlg>());
    m_sent.clear();
    // Destroying the dialog is what sends the request, so the list is emptied first and then must
    // hold just this one.
    m_dlg.reset();
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_PLAYER_INFO_REQUEST);
}

// --- both against the test server, opened as the carnival hub's codes open them ----------------

class SideGamesScript : public CItemDlgScript<SideGames> {
protected:
    // Takes the path of the hub: the code becomes a dialog kind and is used up, then the factory
    // builds the dialog. The cast is unchecked, so Dialog must be the class built for expected.
    // The driven clock is not set here, so m_ms has no hold on a nobles game opened this way.
    template <typename Dialog>
    Dialog& OpenFromHub(int32_t code, CarnivalDialog expected) {
        m_request.action          = code;
        const CarnivalDialog next = NextCarnivalDialog(CarnivalDialog::Carnie, m_request);
        EXPECT_EQ(next, expected);
        EXPECT_EQ(m_request.action, CARNIVAL_CODE_NONE);
        m_dlg.reset();
        m_dlg = MakeCarnivalDialog(next);
        m_dlg->Run();
        return static_cast<Dialog&>(*m_dlg);
    }
    bool UntilBox(const char* utf8) {
        return Pump([&] { return BoxText() == utf8; });
    }

    CDialogRequest m_request;
};

TEST_F(SideGamesScript, TheNoblesGameFromHubCodeNine) {
    RunScript("nobles.lua", [this] {
        auto&              dlg  = OpenFromHub<CRightsGameDlg>(9, CarnivalDialog::RightsGame);
        const CRightsGame& game = dlg.GetGame();
        // Reaching 4 interactions shows that the users' reply has been read; clicking before that
        // would find no servant in the row.
        ASSERT_TRUE(Pump([&] { return game.GetInteractions() == 4; }));
        Click("Torment0");
        ASSERT_TRUE(Pump([&] { return game.GetInteractions() == 5; }));
        Click("Torment0");
        ASSERT_TRUE(UntilBox("侍从也是人啊，您稍微消停会儿吧。"));
        Click("Release0");
        ASSERT_TRUE(UntilBox("你的奴隶已经释放了"));
        EXPECT_TRUE(game.GetServants().empty());

        // This purchase needs the password, so both the click and the answer run inside
        // WithPassword. The two purchases after it are refused by the server and only their boxes
        // are awaited.
        WithPassword([&] {
            Click("Confuseadd");
            Answer(NOTICE_YES);
        });
        ASSERT_TRUE(Pump([&] { return game.GetConfuse() == 3; }));
        Click("Rescueadd");
        Answer(NOTICE_YES);
        ASSERT_TRUE(UntilBox("G币不足呀，无法添加"));
        Click("Attendantadd");
        Answer(NOTICE_YES);
        ASSERT_TRUE(UntilBox("可拥有侍从人数超过上限"));

        Click("RescueBT");
        ASSERT_TRUE(Pump([&] { return game.GetRescueList().size() == 10; }));
        EXPECT_EQ(Text("RCLB"), "2");
        Click("UseProps0");
        ASSERT_TRUE(UntilBox("您成功解救了好友"));
        // The same button is used twice: the first rescue succeeds and the second is refused for
        // want of potions.
        Click("UseProps0");
        ASSERT_TRUE(UntilBox("清醒药个数不够"));
        Click("buybutton1");
        ASSERT_TRUE(UntilBox("购买金刚罩成功"));
        Click("change");
        ASSERT_TRUE(UntilBox("代金券已发送到你的邮箱，请查收"));
        EXPECT_EQ(Text("score"), "10");
        // The refused exchange's box is followed at once by the pushes and the term's end.
        Click("change");
        ASSERT_TRUE(Pump([&] { return game.GetRole() == CRightsGame::ROLE_SERVANT; }));
        EXPECT_EQ(game.GetNews().size(), 3u);
        // The role comes before the servant's details; a freedom already due is reported as
        // those details are shown, so the noble's name is what says they came.
        ASSERT_TRUE(Pump([&] { return Text("MyNobility") == "Lord"; }));
        EXPECT_EQ(game.GetFreedomTimer(), CRightsGame::NO_COUNTDOWN);
        Click("Curse");
        Answer(NOTICE_YES);
        ASSERT_TRUE(Pump([&] { return game.GetInteractions() == 1; }));
        Click("Curse");
        Answer(NOTICE_YES);
        ASSERT_TRUE(UntilBox("今天互动次数已达到6次，明天再来吧。"));
    });
}

TEST_F(SideGamesScript, TheLoveTreeFromHubCodeThirteen) {
    RunScript("lovetree.lua", [this] {
        auto& dlg = OpenFromHub<CLoveTreeSystemDlg>(13, CarnivalDialog::LoveTree);
        ASSERT_TRUE(Pump([&] { return dlg.GetHearts() == 30; }));
        EXPECT_TRUE(Shown("IconEft1"));
        // The glowing candidate is lit and the hearts rise from 30 to 45; the next click is
        // refused because the day's tries are used up.
        Click("IconBtn1");
        ASSERT_TRUE(Pump([&] { return dlg.GetHearts() == 45; }));
        Click("IconBtn0");
        ASSERT_TRUE(UntilBox("当天的次数已用完"));

        Click("LoveUpdate");
        EXPECT_EQ(BoxText(), "当前还拥有1次刷新,是否刷新");
        Answer(NOTICE_OK);
        // Waits for the free count to reach 0, since the next refresh takes the paid path through
        // the password only then.
        ASSERT_TRUE(Pump([&] { return Text("loveTreeUpdate") == "0"; }));
        EXPECT_TRUE(Shown("IconEft0"));
        WithPassword([&] {
            Click("LoveUpdate");
            Answer(NOTICE_OK);
        });
        ASSERT_TRUE(UntilBox("您的M币不足"));

        Click("LovePrize");
        ASSERT_TRUE(Pump([&] { return Text("PrizeLabelTex0") == "已领取"; }));
        Click("PrizeDraw");
        ASSERT_TRUE(Pump([&] { return Text("PrizeLabelTex1") == "已领取"; }));
        Click("PrizeDraw");
        ASSERT_TRUE(UntilBox("心数不够"));

        Click("PrizeExchange");
        ASSERT_TRUE(Pump([&] { return dlg.GetRecords().size() == 4; }));
        Click("DrawNext");
        Click("DrawOn0");
        // The chosen row survives an exchange, so the second round asks for the same record
        // without choosing again and is refused for lack of fragments.
        for (const char* outcome : {"兑换成功", "碎片不够"}) {
            Click("DrawDraw");
            EXPECT_EQ(BoxText(), "是否兑换爱情戒指");
            Answer(NOTICE_OK);
            ASSERT_TRUE(UntilBox(outcome));
        }
        // Closing sends a request of its own, so the dialog is closed here, inside the script's
        // run, and not left to the destructor.
        m_dlg.reset();
    });
}

}  // namespace side_games_test
}  // namespace
