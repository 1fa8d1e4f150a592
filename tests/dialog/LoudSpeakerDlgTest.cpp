/*
 * Drives the loudspeaker dialog in both its modes, repeated chat lines and banners, by routing
 * server messages through the chat manager and reading what the dialog sends. A line series goes
 * from the submit through a price question and the security password, where they apply, to timed
 * sends, and the echoes of the player's own lines count it down. A banner first asks for its place
 * in the queue, and the answer decides whether it goes at once, asks the player or is refused.
 * Time is m_now, so a test moves it and runs a frame before the next line can go.
 */
#include "dialog/notice/LoudSpeakerDlg.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "../gamedata/ChatFakes.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "ItemDlgScriptFixture.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"

namespace {

// The dialog in the UI manager's slot on the sample layout, with the chat manager it registers
// with, the local player whose echoes lower its counts and a hand clock for the lines.
class LoudSpeaker : public CNoticeFixture {
protected:
    LoudSpeaker() {
        PrepareLayout("logindlg/LoudSpeakerDlg.xml");
        CPlayerInfo me;
        SetText(me.nickname, "Me");
        m_players.AddPlayer(me, true, true);
        m_chat.Attach(m_screen.Binding());  // the chat hands on messages only while bound
        CSecurityPassword::GetInstance().ResetSession();
        m_dlg = m_ui.OpenLoudSpeakerDlg();
        // The clock reads the fixture's m_now at each call, so adding to m_now is what makes time
        // pass for the sending interval.
        m_dlg->SetClock([this] { return m_now; });
        Frame(16);  // builds it and registers it with the chat manager
        // Whatever the opening sent is dropped, so tests compare SentIds from an empty list.
        m_sent.clear();
    }
    ~LoudSpeaker() override {
        // The password guard is a singleton that outlives the fixture, so hooks and session state
        // left by one test would reach the next.
        CSecurityPassword::GetInstance().SetHooks({});
        CSecurityPassword::GetInstance().ResetSession();
    }

    void Type(const char* name, const std::string& text) {
        auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(m_ui.FindControl(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->GetTextEngine()->SetText(text.c_str());
    }
    std::string Label(const char* name) const {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? label->GetText() : "<none>";
    }
    bool Shown(const char* name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    std::string BoxText() const {
        return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetText() : "<none>";
    }
    void Answer(int32_t code) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        // The handlers run while the box is still there, and the box is then closed by hand.
        m_ui.GetMessageBox()->m_onAnswer.Invoke(code);
        m_ui.CloseMessageBox();
    }
    void Route(CMsg msg) {
        // Clear puts the reading position back to the start and keeps the body, so the manager
        // reads the message from its first field.
        msg.Clear();
        g_pChatSysMgr->OnMsg(msg);
    }
    // 2154 kind 1: money, small price and owned, large price and owned, the four pens.
    void SpeakerData(int32_t money, int32_t smallPrice, int32_t smallOwned,
                     std::initializer_list<int32_t> pens = {0, 0, 0, 0, 0, 0, 0, 0}) {
        // Pens come as four pairs of price and number owned: a list starting 5, 2 makes pen 1 cost
        // 5 with 2 owned. The large loudspeaker is fixed at price 30 with none owned.
        const int32_t largePrice = 30, largeOwned = 0;
        Route(MsgWriter(MSG_LOUDSPEAKER_INFO)
                  .i32(0)
                  .u8(1)  // the kind
                  .i32s({money, smallPrice, smallOwned, largePrice, largeOwned})
                  .i32s(pens)
                  .Get());
    }
    // The frame after typing lets the dialog pick up the new fields, so the total cost and its
    // label can be read straight after Fill.
    void Fill(const std::string& count, const std::string& interval, const std::string& line) {
        Type("submittimes", count);
        Type("intervaltimes", interval);
        Type("content", line);
        Frame(16);
    }
    size_t CountSent(uint16_t id) const {
        size_t n = 0;
        for (const CMsg& msg : m_sent) {
            n += msg.GetID() == id ? 1 : 0;
        }
        return n;
    }
    // Plays the server's broadcast of a small loudspeaker line by this sender. The dialog counts
    // it only when the name is the local player's, here Me.
    void Echo(const char* sender) {
        Route(MsgWriter(MSG_SMALL_LOUDSPEAKER_LINE)
                  .i32(0)
                  .str(sender)
                  .i32(100072)
                  .str("hi")
                  .u8(0)
                  .Get());
    }

    CChatSysMgr      m_chat;
    FakeChatScreen   m_screen;
    CPlayerInfoMgr   m_players;
    CLoudSpeakerDlg* m_dlg = nullptr;
    uint32_t         m_now = 10000;
};

TEST_F(LoudSpeaker, WhatTheOwnedLoudspeakersDoNotCoverIsAskedForBeforeAnythingGoes) {
    // The cost is the lines past the owned loudspeakers times the price: 5 lines with 3 owned
    // leave 2 at 10, so 20 is asked for. 3 lines with 5 owned cost nothing, show an empty total
    // and start without a question.
    const struct {
        const char* count;
        int32_t     owned;
        int32_t     total;
        const char* totalShown;
        bool        asked;
    } cases[] = {{"5", 3, 20, "20", true}, {"3", 5, 0, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        SpeakerData(1000, 10, c.owned);
        Fill(c.count, "5", "hello");
        EXPECT_EQ(m_dlg->GetTotalCost(), c.total);
        EXPECT_EQ(Label("TotalPrice"), c.totalShown);
        m_sent.clear();
        m_dlg->OnSubmit();
        Frame(16);
        if (c.asked) {
            EXPECT_EQ(BoxText(), Gbk("您本次操作需要总计花费20 M币，是否确定继续？"));
            EXPECT_FALSE(m_dlg->IsSending());
            EXPECT_TRUE(m_sent.empty()) << "nothing before the Yes";
            Answer(NOTICE_NO);
            Frame(16);
            EXPECT_TRUE(m_sent.empty());
        } else {
            EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
            EXPECT_TRUE(m_dlg->IsSending());
            ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_SMALL_LOUDSPEAKER});
            EXPECT_TRUE(Shown("pause"));
            EXPECT_FALSE(Shown("submit"));
            // The pause stops the lines and brings the submit button back.
            m_dlg->OnSubmit();
            // A minute is twelve times the 5 second interval, so a series still running would send
            // at the next frame.
            m_now += 60000;
            Frame(16);
            EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_SMALL_LOUDSPEAKER});
            EXPECT_TRUE(Shown("submit"));
            EXPECT_FALSE(Shown("pause"));
        }
    }
}

TEST_F(LoudSpeaker, BadFieldsAreRefusedWithTheirTexts) {
    // Money for one line only: at price 10 a count of 5 would cost 50. The cases with that count
    // still get the text of their bad field, so the fields are judged before the money.
    SpeakerData(15, 10, 0);
    const struct {
        const char *count, *interval, *line, *text;
    } cases[] = {
        {"5", "0", "hi", "您输入的喇叭发送间隔时间有误，请重新输入"},
        {"5", "61", "hi", "您输入的喇叭发送间隔时间有误，请重新输入"},
        {"0", "5", "hi", "您输入的喇叭发送次数有误，请重新输入"},
        {"100", "5", "hi", "您输入的喇叭发送次数有误，请重新输入"},
        {"5", "5", "", "请输入必要的喇叭信息：次数、间隔及内容"},
        {"2", "5", "hi", "你的发送消费总金额超出了你的实际拥有金额"},  // 20 above 15
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.count) + "/" + c.interval + "/" + c.line);
        Fill(c.count, c.interval, c.line);
        m_dlg->OnSubmit();
        EXPECT_EQ(BoxText(), Gbk(c.text));
        EXPECT_FALSE(m_dlg->IsSending());
        m_ui.CloseMessageBox();
    }
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(LoudSpeaker, TheLineIsCutOnAWholeCharacterAndGoesWithThePensCode) {
    // Nine loudspeakers and two pens owned cover both lines, so the submit costs nothing and the
    // first line goes out without a question.
    SpeakerData(1000, 10, 9, {5, 2, 6, 0, 7, 0, 8, 0});
    m_dlg->OnPickPen(1);
    EXPECT_EQ(m_dlg->GetLineItemCode(), 100072);
    EXPECT_EQ(Label("PenPrice"), "5");
    // 48 ASCII bytes and a double-byte character: the character does not fit in 49.
    Fill("2", "5", std::string(48, 'a') + Gbk("好"));
    m_dlg->OnSubmit();
    Frame(16);
    EXPECT_EQ(m_dlg->GetLineText(), std::string(48, 'a'));
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_SMALL_LOUDSPEAKER}) << "owned: no question";
    CMsg& line = m_sent[0];
    line.Clear();
    // The body is the pen's item code, the text and a 4-byte 1, read back in that order.
    int32_t code = 0, one = 0;
    char    text[64];
    line.ReadData(&code, 4);
    line >> text;
    line.ReadData(&one, 4);
    EXPECT_FALSE(line.IsBad());
    EXPECT_EQ(code, 100072);
    EXPECT_EQ(std::string(text), std::string(48, 'a'));
    EXPECT_EQ(one, 1);
}

TEST_F(LoudSpeaker, OwnEchoesLowerTheCountAndTheOwnedPens) {
    SpeakerData(1000, 10, 9, {5, 4, 6, 0, 7, 0, 8, 0});
    m_dlg->OnPickPen(1);
    Fill("3", "5", "hello");
    m_dlg->OnSubmit();
    ASSERT_TRUE(m_dlg->IsSending());
    Echo("Other");
    EXPECT_EQ(m_dlg->GetRepeatCount(), 3) << "another player's line";
    // One own echo settles one line: the count goes from 3 to 2, the owned pens from 4 to 3 and
    // the owned loudspeakers from 9 to 8. The label is read after a frame.
    Echo("Me");
    EXPECT_EQ(m_dlg->GetRepeatCount(), 2);
    EXPECT_EQ(m_dlg->GetPensOwned(), 3);
    EXPECT_EQ(m_chat.GetPenCount(1), 3) << "written back into the pen table";
    Frame(16);
    EXPECT_EQ(Label("littleowntimes"), "8");
}

// A slow server: the next line waits for the echoes the count is still owed, so the series never
// sends, nor charges, more lines than were asked for.
TEST_F(LoudSpeaker, LateEchoesHoldTheSeriesAtTheLinesAskedFor) {
    SpeakerData(1000, 10, 0);
    Fill("2", "1", "hello");
    m_dlg->OnSubmit();
    Answer(NOTICE_YES);
    Frame(16);
    ASSERT_EQ(CountSent(MSG_SMALL_LOUDSPEAKER), 1u);
    // The interval is 1 second, so each pass makes a line due by time alone. With no echo the
    // count is still 2, and the two lines already out use it up.
    for (int second = 0; second < 5; ++second) {
        m_now += 1000;
        Frame(16);
    }
    EXPECT_EQ(CountSent(MSG_SMALL_LOUDSPEAKER), 2u) << "no echo came: two lines, no third";
    // Two lines at 10 each are charged as they go out, before any echo: 1000 becomes 980.
    EXPECT_EQ(m_dlg->GetMoney(), 980);
    Echo("Me");
    Echo("Me");
    m_now += 5000;
    Frame(16);
    EXPECT_EQ(CountSent(MSG_SMALL_LOUDSPEAKER), 2u);
    EXPECT_FALSE(m_dlg->IsSending()) << "both echoes ended the series";
}

TEST_F(LoudSpeaker, APaidSeriesWaitsForThePasswordAndCancelStartsNothing) {
    CSecurityPassword&    guard = CSecurityPassword::GetInstance();
    SecurityPasswordHooks hooks;
    hooks.accountName = [] { return std::string("acct"); };
    guard.SetHooks(std::move(hooks));
    // With a password set, the guard holds a paid series after the Yes until the password is
    // verified.
    guard.m_hasPassword = 1;
    SpeakerData(1000, 10, 0);
    Fill("3", "5", "hello");

    m_dlg->OnSubmit();
    Answer(NOTICE_YES);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(guard.CountHeld(), 1u);
    EXPECT_TRUE(m_dlg->IsAwaitingPassword());
    guard.OnDialogCancel();
    m_now += 60000;
    Frame(16);
    EXPECT_FALSE(m_dlg->IsSending());
    EXPECT_TRUE(m_sent.empty()) << "a cancelled password stops the series";

    m_dlg->OnSubmit();
    Answer(NOTICE_YES);
    std::string password = "secret";
    guard.OnDialogOk(password);
    // Result 0 accepts the password, and the guard then releases what it held.
    guard.OnVerifyResult(MsgWriter(MSG_SECURITY_PASSWORD_RESULT).u8(0).Get());
    Frame(16);
    EXPECT_TRUE(m_dlg->IsSending());
    EXPECT_EQ(CountSent(MSG_SMALL_LOUDSPEAKER), 1u);
    EXPECT_EQ(m_dlg->GetMoney(), 990) << "the first line is charged once it has gone";
    m_now += 5000;
    Frame(16);
    EXPECT_EQ(CountSent(MSG_SMALL_LOUDSPEAKER), 2u) << "the rest follow without a password";
}

TEST_F(LoudSpeaker, TheBannerQueueAndResultsAskAndTellByTheirNumbers) {
    m_dlg->OnBannerTab();
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANNER_OPENED, MSG_FRIEND_LIST_REQUEST}));
    // Banners are numbered from 0: index 1 takes the second count, 2, and the second price, 20, of
    // the message below. Pens in the other tests are numbered from 1.
    m_dlg->OnPickBanner(1);
    EXPECT_EQ(Label("BannerPrice"), "") << "no banner data yet";
    const int32_t money = 500;
    // Kind 2 carries the money, then four counts and then four prices, not pairs as the pens have.
    Route(MsgWriter(MSG_LOUDSPEAKER_INFO)
              .i32(0)
              .u8(2)
              .i32(money)
              .i32s({1, 2, 3, 4, 10, 20, 30, 40})
              .Get());
    EXPECT_EQ(Label("BannerNum"), "2");
    EXPECT_EQ(Label("BannerPrice"), "20");
    Type("PlayerName", "Friend");
    Type("BannerContent", "hello");

    // The second number is how many banners are already waiting: 99 puts this one at place 100,
    // and at 100 the queue is full. A message too short to hold it opens no box.
    const struct {
        std::vector<int32_t> queue;
        const char*          text;
    } queues[] = {
        {{0, 99}, "您的横幅排在第100位,预计还需要100分钟排队时间!是否确认发送横幅。"},
        {{0, 100}, "排列上限已满,请稍后再发！"},
        {{0}, nullptr},  // short: nothing
    };
    for (const auto& q : queues) {
        SCOPED_TRACE(q.text != nullptr ? q.text : "short");
        m_sent.clear();
        m_dlg->OnSubmit();
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_BANNER_QUEUE_REQUEST});
        Route(IntsMsg(MSG_BANNER_QUEUE_POSITION, q.queue));
        EXPECT_EQ(BoxText(), q.text != nullptr ? Gbk(q.text) : "<none>");
        m_ui.CloseMessageBox();
    }

    const struct {
        int32_t     result;
        const char* text;
    } results[] = {{-2, "你的发送消费金额超出了你的实际拥有金额！"},
                   {1, "排队上限已满，请稍后再发"},
                   {0, "横幅已发送成功！"}};
    for (const auto& r : results) {
        SCOPED_TRACE(r.result);
        m_dlg->OnSubmit();
        Route(IntsMsg(MSG_BANNER_QUEUE_POSITION, {1}));  // no banner showing: sent at once
        m_sent.clear();
        Route(IntsMsg(MSG_BANNER_SENT, {r.result}));
        EXPECT_EQ(BoxText(), Gbk(r.text));
        m_ui.CloseMessageBox();
    }
}

TEST_F(LoudSpeaker, ABannerGoesThroughTheGuardAndALongRecipientIsRefusedNotCut) {
    m_dlg->OnBannerTab();
    m_dlg->OnPickBanner(0);
    // The two-byte character would end at byte 50 and does not fit, so it is dropped whole and the
    // 48 letters go.
    Type("BannerContent", std::string(48, 'b') + Gbk("好"));
    // A name of 19 bytes still goes and 20 bytes are refused with a box. A recipient cut short
    // could name another player, so this field is not trimmed as the text is.
    const struct {
        std::string name;
        bool        sent;
    } cases[] = {{std::string(19, 'n'), true}, {std::string(20, 'n'), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        Type("PlayerName", c.name);
        m_dlg->OnSubmit();
        // Cleared after the submit, so the queue request is gone and element 0 below is the banner
        // request.
        m_sent.clear();
        Route(IntsMsg(MSG_BANNER_QUEUE_POSITION, {1}));
        ASSERT_EQ(CountSent(MSG_BANNER_REQUEST), c.sent ? 1u : 0u);
        if (!c.sent) {
            EXPECT_NE(BoxText(), "<none>");
            m_ui.CloseMessageBox();
            continue;
        }
        CMsg& request = m_sent[0];
        request.Clear();
        int32_t code = 0;
        char    name[64], text[300];
        uint8_t end = 0;
        request.ReadData(&code, 4);
        request >> name >> text;
        MsgReadByte(request, end);
        EXPECT_FALSE(request.IsBad());
        EXPECT_EQ(code, 100050);
        EXPECT_EQ(std::string(name), c.name);
        EXPECT_EQ(std::string(text), std::string(48, 'b')) << "cut on a whole character";
        EXPECT_EQ(end, 1);
    }
}

// --- against the test server's script -----------------------------------------------------------

class LoudSpeakerScript : public CItemDlgScript<LoudSpeaker> {
protected:
    // Each poll moves the dialog's clock by 100, so lines fall due while the server is being
    // waited for; plain Pump leaves the clock still.
    bool PumpTimed(const std::function<bool()>& done) {
        return Pump([this, &done] {
            m_now += 100;
            return done();
        });
    }
    bool BoxSays(const char* utf8) { return BoxText() == Gbk(utf8); }
};

TEST_F(LoudSpeakerScript, LinesEchoesAndBannersGoAsTheServerAnswers) {
    RunScript("speaker.lua", [this] {
        m_chat.OnBannerButton();  // the chat's loudspeaker button asks for the data
        ASSERT_TRUE(Pump([this] { return Label("littleowntimes") == "2"; }));
        m_dlg->OnPickPen(1);
        EXPECT_EQ(Label("PenNum"), "1");
        Fill("2", "1", "hi");
        // Two loudspeakers are owned but only one pen, so the second line pays for its pen alone:
        // 5.
        EXPECT_EQ(m_dlg->GetTotalCost(), 5) << "one line past the owned pen";
        m_dlg->OnSubmit();
        EXPECT_TRUE(BoxSays("您本次操作需要总计花费5 M币，是否确定继续？"));
        Answer(NOTICE_YES);
        // The first line's echo spends the pen before the clock is moved to the second line, as
        // it does on a server that answers within the interval: a slow echo under load must not
        // let the second line go while the pen still counts as owned.
        ASSERT_TRUE(Pump([this] { return Label("PenNum") == "0"; }));
        ASSERT_TRUE(PumpTimed([this] { return m_dlg->GetRepeatCount() == 0; }));
        EXPECT_FALSE(m_dlg->IsSending()) << "the echoes counted the series down";
        EXPECT_EQ(m_dlg->GetMoney(), 95) << "the second line paid for its pen";
        EXPECT_EQ(m_chat.GetPenCount(1), 0);

        m_dlg->OnBannerTab();
        ASSERT_TRUE(Pump([this] { return Label("BannerRemainPrice") == "100"; }));
        m_dlg->OnPickBanner(1);
        EXPECT_EQ(Label("BannerNum"), "1");
        Type("PlayerName", Gbk("小白"));
        Type("BannerContent", Gbk("新年快乐"));
        // The boxes come in the order in which the server's script answers, so these rows cannot
        // be reordered on their own.
        const struct {
            const char* box;
            bool        yes;
        } steps[] = {
            {"您的横幅排在第100位,预计还需要100分钟排队时间!是否确认发送横幅。", true},
            {"你的发送消费金额超出了你的实际拥有金额！", false},
            {"排列上限已满,请稍后再发！", false},
            {"排队上限已满，请稍后再发", false},
            {"横幅已发送成功！", false},
        };
        // The loop takes each step by reference, as the address comparison below needs: the
        // address of a copy would never equal that of the array's row.
        for (const auto& step : steps) {
            SCOPED_TRACE(step.box);
            // The refusal for money answers the queue question's Yes; the others a new submit.
            if (&step != &steps[1]) {
                m_dlg->OnSubmit();
            }
            ASSERT_TRUE(Pump([&] { return BoxSays(step.box); }));
            if (step.yes) {
                Answer(NOTICE_YES);
            } else {
                m_ui.CloseMessageBox();
            }
        }
    });
}

}  // namespace
