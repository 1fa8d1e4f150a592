// The inventory's banner window on the sample layout: the queue question, the send through the
// security password, the sent result, the broadcasts of the player's own line and of others,
// and the expression picker. The test owns the dialog and routes each message to it as the
// social states do.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlListCtrl.h"
#include "ItemDlgFixture.h"
#include "ItemDlgScriptFixture.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/notice/BroadcastBanner.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"
#include "system/InputMgrDInput.h"

namespace {

// Item codes of the three cards used throughout. The code decides which request a card sends:
// BANNER goes out as MSG_BANNER_REQUEST, CALL as MSG_CALL_REQUEST and VEVIV_CALL as
// MSG_VEVIV_CALL_REQUEST.
constexpr int32_t BANNER     = 100050;
constexpr int32_t CALL       = 101046;
constexpr int32_t VEVIV_CALL = 101175;

// A mouse that stays where the test puts it.
class CPointer final : public CInputMgrDInput {
public:
    void GetMousePos(int32_t& x, int32_t& y) const override {
        x = m_x;
        y = m_y;
    }
    int32_t m_x = 0, m_y = 0;
};

// Builds the item list reply that fills the bag with one entry per code, in the given order. Slots
// count up from 101, so BagOf({BANNER, CALL}) writes a count of 2 and then slots 101 and 102,
// named "card100050" and "card101046".
CMsg BagOf(std::initializer_list<int32_t> codes) {
    MsgWriter msg(MSG_ITEM_LIST_APPEND);
    msg.i32(0).u8(0).i32(static_cast<int32_t>(codes.size()));  // no certificate, no mail hint
    uint16_t slot = 101;
    for (const int32_t code : codes) {
        const uint16_t count = 1, level = 1;
        msg.u16(slot).i32(code).u16(count).u8(0).str(Gbk("永久")).u8(0);
        msg.str("card" + std::to_string(code)).u16(level).u8(0);
        ++slot;
    }
    return msg.Get();
}

// Fixture that owns the inventory dialog and hands it server messages through Route, while m_sent
// records what it sends back. The usual path is Open to fill the bag, UseCard to open a card's
// window and type into it, then either OnSendBannerClick with a chosen queue answer or SendNow.
class ItemDlgBannerTest : public CItemDlgFixture<CItemDlg> {
public:
    ItemDlgBannerTest()
        : CItemDlgFixture({"ItemDlg/ItemDlg.xml", "ItemDlg/ItemPopMenu.xml"}),
          m_hunt(CMonsterHuntMgr::Role::Global) {
        SetNoticePainter(&m_painter);
        // The security password is a process-wide singleton, so its session is reset here and
        // again in the destructor to keep one test's state out of the next.
        CSecurityPassword::GetInstance().ResetSession();
    }
    ~ItemDlgBannerTest() override {
        // The dialog goes first, while the hooks and the painter are still in place. The global
        // settings are then undone: hooks may capture a test's locals by reference, and the
        // painter is a member that dies right after this body.
        m_dlg.reset();
        CSecurityPassword::GetInstance().SetHooks({});
        CSecurityPassword::GetInstance().ResetSession();
        CWordFilter::SetList("");
        SetNoticePainter(nullptr);
    }

    CItemDlg& Open(std::initializer_list<int32_t> cards = {BANNER, CALL, VEVIV_CALL}) {
        OpenDialog();
        Route(BagOf(cards));
        // Whatever went out while opening and filling the bag is dropped, so tests compare m_sent
        // with their own actions alone.
        m_sent.clear();
        return *m_dlg;
    }
    // Opens the card's window (its row on the first page) and types into it.
    void UseCard(int32_t code, const std::string& receiver = "Friend",
                 const std::string& text = "hello") {
        const auto& rows = m_dlg->GetRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].code == code) {
                const int32_t row = static_cast<int32_t>(i);
                // UseItem takes a row relative to the page, and a page shows eight rows. The first
                // loop goes back while the page starts after the row, the second goes forward
                // while the page ends before it. With the page at 0, row 7 is in reach, but row 8
                // needs a page down because 0 + 8 <= 8.
                while (m_dlg->GetPageStart() > row) {
                    m_dlg->ItemPageUp();
                }
                while (m_dlg->GetPageStart() + 8 <= row) {
                    m_dlg->ItemPageDown();
                }
                m_dlg->UseItem(row - m_dlg->GetPageStart());
                break;
            }
        }
        // A code that is not in the bag falls through the loop without using anything and is
        // caught here. The assertion leaves this helper but not its caller.
        ASSERT_EQ(m_dlg->GetBannerCode(), code);
        Type("BannerReceiver", receiver);
        Type("BannerText", text);
        // Clearing after the typing lets the caller's send checks start from an empty list, even
        // when a test uses several cards in turn.
        m_sent.clear();
    }
    // Gives null for a missing control or one of another type. Type and Typed use the result
    // directly, so they need the name of an existing edit.
    Ctl2D::CCtlEdit* Edit(const std::string& name) {
        return dynamic_cast<Ctl2D::CCtlEdit*>(m_ui.FindControl(name));
    }
    void Type(const std::string& name, const std::string& text) {
        Edit(name)->GetTextEngine()->SetText(text.c_str());
    }
    std::string Typed(const std::string& name) { return Edit(name)->GetTextEngine()->GetText(); }
    // A control that is missing, or is not a window, counts as not shown.
    bool        Shown(const std::string& name) {
               auto* const window = dynamic_cast<Ctl2D::CCtlWindow*>(m_ui.FindControl(name));
               return window != nullptr && window->IsShown();
    }
    // The text is returned in GBK, so expected strings are passed through Gbk before comparing.
    std::string BoxText() const {
        return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetText() : "<none>";
    }
    // Builds a line as the server broadcasts it. The leading zero sits where a refusal carries -1,
    // and the banner has one more integer, its kind, before the strings. The sender's name is what
    // makes the line the player's own ("Me") or another's.
    static CMsg Broadcast(uint16_t id, const std::string& sender) {
        MsgWriter msg(id);
        msg.i32(0);
        if (id == MSG_BANNER) {
            msg.i32(1);  // the kind
        }
        return msg.str(sender).str("Friend").str("hello").Get();
    }
    // Asks for the queue and answers it with a non-zero flag while nothing shows: sent at once.
    void SendNow() {
        m_dlg->OnSendBannerClick();
        Route(IntsMsg(MSG_BANNER_QUEUE_POSITION, {1}));
    }

    CNoticeRecordingPainter m_painter;
    CMonsterHuntMgr         m_hunt;
    CDialogRequest          m_request;
};

// --- the queue question -------------------------------------------------------------------------

TEST_F(ItemDlgBannerTest, TheQueueAnswerAsksOrSendsAtOnce) {
    // A leading 0 in the reply is followed by the number of banners ahead, and the question counts
    // the player in: {0, 3} gives place 4 and 4 minutes. A leading 1 means the queue is free, yet
    // a banner still on show turns it into the question for place 1.
    const struct {
        const char*                    name;
        std::initializer_list<int32_t> reply;
        bool                           showing;
        const char*                    question;  // null: sent at once
    } cases[] = {
        {"first in the queue",
         {0, 0},
         false,
         "您的横幅排在第1位,预计还需要1分钟排队时间!是否确认发送横幅。"},
        {"three ahead",
         {0, 3},
         false,
         "您的横幅排在第4位,预计还需要4分钟排队时间!是否确认发送横幅。"},
        {"free, nothing showing", {1}, false, nullptr},
        {"free, a banner showing",
         {1},
         true,
         "您的横幅排在第1位,预计还需要1分钟排队时间!是否确认发送横幅。"},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so the line shown in one case is gone before the next.
        CBroadcastBanner banner;
        if (c.showing) {
            banner.Show("another line");
        }
        UseCard(BANNER);
        m_dlg->OnSendBannerClick();
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_BANNER_QUEUE_REQUEST});
        // Any earlier box is removed, so a box found after the reply must come from that reply.
        m_ui.DismissMessageBox();
        Route(IntsMsg(MSG_BANNER_QUEUE_POSITION, c.reply));
        if (c.question == nullptr) {
            EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
        } else {
            ASSERT_NE(m_ui.GetMessageBox(), nullptr);
            EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), 6);
            EXPECT_EQ(BoxText(), Gbk(c.question));
            EXPECT_EQ(SentIds().size(), 1u) << "nothing goes before the answer";
            m_ui.GetMessageBox()->Answer(NOTICE_YES);
        }
        // Both ways meet here: sent at once or after Yes, the result is one queue request followed
        // by one banner request, with the window closed.
        EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANNER_QUEUE_REQUEST, MSG_BANNER_REQUEST}));
        EXPECT_FALSE(Shown("WinBannerUse"));
    }
}

TEST_F(ItemDlgBannerTest, OnlyYesSendsAndOnlyItsOwnQuestionIsAnswered) {
    Open();
    // Every answer tried here other than Yes leaves the window open with nothing further sent, so
    // the window is closed by hand before the next round uses the card again.
    for (const int32_t answer : {NOTICE_CLOSE, NOTICE_OK, NOTICE_CANCEL, NOTICE_NO}) {
        SCOPED_TRACE(answer);
        UseCard(BANNER);
        m_dlg->OnSendBannerClick();
        Route(IntsMsg(MSG_BANNER_QUEUE_POSITION, {0, 2}));
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(answer);
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_BANNER_QUEUE_REQUEST});
        EXPECT_TRUE(Shown("WinBannerUse"));
        m_dlg->OnCloseBanner();
    }
    // The chat's banner dialog asked: the inventory neither asks nor sends.
    m_sent.clear();
    // With no queue request of its own outstanding, the dialog must ignore both replies: {1} would
    // otherwise send at once and {0, 5} would ask.
    m_ui.DismissMessageBox();
    Route(IntsMsg(MSG_BANNER_QUEUE_POSITION, {1}));
    Route(IntsMsg(MSG_BANNER_QUEUE_POSITION, {0, 5}));
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    EXPECT_TRUE(m_sent.empty());
    // A window closed while the question is open sends nothing on Yes.
    UseCard(BANNER);
    m_dlg->OnSendBannerClick();
    Route(IntsMsg(MSG_BANNER_QUEUE_POSITION, {0, 0}));
    // The question outlives the window it belongs to, so Yes can still arrive after the close and
    // must not send the banner.
    m_dlg->OnCloseBanner();
    m_ui.GetMessageBox()->Answer(NOTICE_YES);
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_BANNER_QUEUE_REQUEST});
}

// --- sending ------------------------------------------------------------------------------------

TEST_F(ItemDlgBannerTest, EmptyFieldsStopWithTheirNotice) {
    // The last case leaves both fields empty and expects the receiver's notice, which fixes the
    // order of the checks: receiver first, then text.
    const struct {
        const char* receiver;
        const char* text;
        const char* notice;
    } cases[] = {
        {"", "hello", "请输入对象"}, {"Friend", "", "输入内容不能为空"}, {"", "", "请输入对象"}};
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        UseCard(BANNER, c.receiver, c.text);
        m_dlg->OnSendBannerClick();
        EXPECT_EQ(BoxText(), Gbk(c.notice));
        // Empty fields stop the click before the queue is even asked, so not one message goes out.
        EXPECT_TRUE(m_sent.empty());
        m_dlg->OnCloseBanner();
    }
}

TEST_F(ItemDlgBannerTest, EachCardSendsItsRequestFiltered) {
    CWordFilter::SetList(Gbk("坏蛋\n"));
    // Two cards share MSG_BANNER_REQUEST, and the card's code at the start of that request tells
    // them apart. The call requests have an id of their own and begin directly with the receiver.
    const struct {
        int32_t  code;
        uint16_t id;
        bool     reportFlag;
    } cases[] = {{BANNER, MSG_BANNER_REQUEST, true},
                 {100999, MSG_BANNER_REQUEST, true},
                 {CALL, MSG_CALL_REQUEST, false},
                 {VEVIV_CALL, MSG_VEVIV_CALL_REQUEST, false}};
    Open({BANNER, 100999, CALL, VEVIV_CALL});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A new banner object for each case gives it a report flag untouched by the card before.
        // It shows nothing, which SendNow needs for the send to happen without a question.
        CBroadcastBanner banner;
        UseCard(c.code, Gbk("坏蛋A"), Gbk("你是坏蛋"));
        SendNow();
        ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANNER_QUEUE_REQUEST, c.id}));
        // The request is read from a copy, in the order it was written: the code for banners, then
        // receiver and text, then a closing byte for banners.
        CMsg request = m_sent[1];
        request.Clear();
        if (c.id == MSG_BANNER_REQUEST) {
            int32_t code = 0;
            request.ReadData(&code, 4);
            EXPECT_EQ(code, c.code);
        }
        std::string receiver, text;
        request >> receiver >> text;
        // The filter writes one asterisk per character, not per byte: the two filtered characters
        // take four bytes in GBK and become "**". It covers the receiver as well as the text.
        EXPECT_EQ(receiver, "**A");
        EXPECT_EQ(text, Gbk("你是**"));
        if (c.id == MSG_BANNER_REQUEST) {
            // Starts at 1, so the expected 0 has to come from the message.
            uint8_t end = 1;
            request.ReadData(&end, 1);
            EXPECT_EQ(end, 0);
        }
        EXPECT_FALSE(request.IsBad());
        EXPECT_EQ(banner.GetReportFlag(), c.reportFlag);
        EXPECT_FALSE(Shown("WinBannerUse"));
        EXPECT_TRUE(Typed("BannerText").empty());
    }
}

TEST_F(ItemDlgBannerTest, WithThePasswordOnEachRequestIsHeldAndSentOnce) {
    CSecurityPassword&    guard = CSecurityPassword::GetInstance();
    SecurityPasswordHooks hooks;
    int                   dialogs = 0;
    // The hook counts how often the password is asked for. It refers to a local variable, which is
    // why the fixture's destructor takes the hooks out again.
    hooks.openDialog              = [&dialogs] { ++dialogs; };
    hooks.accountName             = [] { return std::string("acct"); };
    guard.SetHooks(std::move(hooks));
    Open();
    for (const int32_t code : {BANNER, CALL, VEVIV_CALL}) {
        SCOPED_TRACE(code);
        // Resetting the session for each card makes the guard ask again, and the flag is then set
        // to say that the account has a password.
        guard.ResetSession();
        guard.m_hasPassword = 1;
        UseCard(code);
        SendNow();
        // The queue request passes the guard freely; the card's own request is the one held back
        // until the password is verified.
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_BANNER_QUEUE_REQUEST});
        EXPECT_EQ(guard.CountHeld(), 1u);
        std::string password = "secret";
        guard.OnDialogOk(password);
        // A result of 0 releases the held request. m_sent then holds three messages in order: the
        // queue request, the password and the card's request, with nothing left held that could go
        // out a second time.
        guard.OnVerifyResult(MsgWriter(MSG_SECURITY_PASSWORD_RESULT).u8(0).Get());
        ASSERT_EQ(m_sent.size(), 3u);
        EXPECT_EQ(m_sent[1].GetID(), MSG_SECURITY_PASSWORD);
        EXPECT_TRUE(CSecurityPassword::IsGuardedId(m_sent[2].GetID()));
        EXPECT_FALSE(guard.HasHeld());
    }
    // One password dialog for each of the three cards.
    EXPECT_EQ(dialogs, 3);
}

TEST_F(ItemDlgBannerTest, CaptionsFollowTheCardAndThePlainBannersKeepTheLast) {
    Open({VEVIV_CALL, 100501, 100887});
    // Joins the names of the visible captions, so a match with "Win6" also proves that the other
    // five are hidden.
    const auto captionShown = [this] {
        std::string shown;
        for (const char* name : {"Win1", "Win2", "Win3", "Win4", "Win5", "Win6"}) {
            shown += Shown(name) ? name : "";
        }
        return shown;
    };
    UseCard(VEVIV_CALL);
    EXPECT_EQ(captionShown(), "Win6");
    EXPECT_TRUE(m_ui.FindControl("WinItemMain")->IsDisabled());
    m_dlg->OnCloseBanner();
    // This plain banner has no caption of its own and keeps the one of the card before it, whereas
    // 100887 below switches to "Win3".
    UseCard(100501);
    EXPECT_EQ(captionShown(), "Win6");
    EXPECT_EQ(Edit("BannerReceiver")->GetTextEngine()->GetTextColour(), CItemDlg::CALL_TEXT_COLOUR);
    m_dlg->OnCloseBanner();
    // With the window closed the code is 0x7FFFFFFF, the value for no card, and the main window
    // accepts input again.
    EXPECT_EQ(m_dlg->GetBannerCode(), 0x7FFFFFFF);
    EXPECT_FALSE(m_ui.FindControl("WinItemMain")->IsDisabled());
    UseCard(100887);
    EXPECT_EQ(captionShown(), "Win3");
}

TEST_F(ItemDlgBannerTest, AFriendPickedFromTheListBecomesTheReceiver) {
    Open();
    auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(m_ui.FindControl("BannerObjList"));
    ASSERT_NE(list, nullptr);
    for (const char* name : {"Alpha", "Beta"}) {
        // AddItem returns the row it created, and that row is what SetItemText needs to fill
        // column 0.
        list->SetItemText(list->AddItem(name), 0, name);
    }
    // The receiver starts empty, so the name found at the end can only come from the list.
    UseCard(BANNER, "");
    auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(m_ui.FindControl("BannerObj"));
    ASSERT_NE(box, nullptr);
    Settle();
    ClickControl(box);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_TRUE(Shown("BannerObjList"));
    EXPECT_TRUE(Shown("ReportListWin"));
    // Rows count from zero, so row 1 is "Beta". The pick handler is then called directly; it has
    // to copy the name, hide both windows and uncheck the box.
    list->SelectItem(1);
    m_dlg->OnBannerFriendPicked();
    EXPECT_EQ(Typed("BannerReceiver"), "Beta");
    EXPECT_FALSE(Shown("BannerObjList"));
    EXPECT_FALSE(Shown("ReportListWin"));
    EXPECT_FALSE(box->IsChecked());
}

// --- results and broadcasts ---------------------------------------------------------------------

TEST_F(ItemDlgBannerTest, TheSentResultShowsItsTextOnlyForTheDialogsOwnLine) {
    // Results -3 and 7 share one text, so an unlisted code is reported like a full queue. Only 0
    // is also answered to the server, with MSG_BANNER_OPENED.
    const struct {
        int32_t     result;
        const char* text;
        bool        opened;  // 2153 {2}
    } cases[] = {{0, "横幅已发送成功！", true},
                 {-2, "你的发送消费金额超出了你的实际拥有金额！", false},
                 {-3, "排队上限已满，请稍后再发", false},
                 {7, "排队上限已满，请稍后再发", false}};
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        UseCard(BANNER);
        SendNow();
        m_sent.clear();
        Route(IntsMsg(MSG_BANNER_SENT, {c.result}));
        EXPECT_EQ(BoxText(), Gbk(c.text));
        if (c.opened) {
            ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_BANNER_OPENED});
            // The body is a single 32-bit integer, and its value must be 2.
            EXPECT_EQ(m_sent[0].GetBodySize(), 4u);
            CMsg opened = m_sent[0];
            opened.Clear();
            int32_t kind = 0;
            opened.ReadData(&kind, 4);
            EXPECT_EQ(kind, 2);
        } else {
            EXPECT_TRUE(m_sent.empty());
        }
        // The player's own broadcast ends the wait after a failed result too, so each case starts
        // with nothing pending.
        Route(Broadcast(MSG_BANNER, "Me"));  // ends the wait
    }
    // Nothing of the dialog's waits: the chat's banner dialog's result.
    m_ui.DismissMessageBox();
    // The same success result that showed a box and sent a reply above does neither now that no
    // line of this dialog is waiting.
    m_sent.clear();
    Route(IntsMsg(MSG_BANNER_SENT, {0}));
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(ItemDlgBannerTest, OnlyThePlayersOwnLineMovesTheInventory) {
    Open();
    // Closed window, nothing sent: another player's lines and even one in the player's name.
    for (const uint16_t id : {MSG_BANNER, MSG_CALL, MSG_VEVIV_CALL}) {
        Route(Broadcast(id, "Other"));
        Route(Broadcast(id, "Me"));
        Route(IntsMsg(id, {-1}));
    }
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);

    // The open call window closes on the player's own call and refreshes; another's does not.
    UseCard(CALL);
    Route(Broadcast(MSG_CALL, "Other"));
    EXPECT_TRUE(Shown("WinBannerUse"));
    EXPECT_TRUE(m_sent.empty());
    Route(Broadcast(MSG_CALL, "Me"));
    EXPECT_FALSE(Shown("WinBannerUse"));
    EXPECT_FALSE(m_ui.FindControl("WinItemMain")->IsDisabled());
    // The own call closes the window and asks for the item list again, and that is the one message
    // sent since the card was used.
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_LIST_MORE});

    // A sent banner refreshes on its own broadcast, once.
    UseCard(BANNER);
    SendNow();
    m_sent.clear();
    // The wait is tied to both the message id and the sender: an own call and another player's
    // banner each match just one of them.
    Route(Broadcast(MSG_CALL, "Me"));  // not the line it waits for
    Route(Broadcast(MSG_BANNER, "Other"));
    EXPECT_TRUE(m_sent.empty());
    Route(Broadcast(MSG_BANNER, "Me"));
    // The first own broadcast ends the wait, so the repeated one must not request the list a
    // second time.
    Route(Broadcast(MSG_BANNER, "Me"));
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_LIST_MORE});

    // A refusal while the window waits.
    UseCard(VEVIV_CALL);
    Route(IntsMsg(MSG_VEVIV_CALL, {-1}));
    EXPECT_EQ(BoxText(), Gbk("当前正在显示其它呼叫卡，请稍后再试"));
    UseCard(BANNER);
    // The window is disabled by hand here, so finding it enabled afterwards shows that the
    // refusal's handling restored it.
    m_ui.FindControl("WinBannerUse")->Enable(false);
    Route(IntsMsg(MSG_BANNER, {-1}));
    EXPECT_EQ(BoxText(), Gbk("当前正在显示其他横幅，请稍后再试"));
    m_ui.DismissMessageBox();
    EXPECT_FALSE(m_ui.FindControl("WinBannerUse")->IsDisabled()) << "enabled again";
    EXPECT_TRUE(m_sent.empty());
}

// --- the expression picker ----------------------------------------------------------------------

TEST_F(ItemDlgBannerTest, AnExpressionIsAppendedWithinTheTextsBytes) {
    const std::string keyword = Gbk("/开始");  // expression 0
    // The text holds at most 259 bytes. The keyword takes five in GBK, one for the slash and two
    // for each character, so it fits behind "hi" but has to be cut near the limit. Indexes outside
    // the list, -1 and 48, leave the text as it was.
    const struct {
        const char* name;
        std::string before;
        int         index;
        std::string after;
    } cases[] = {
        {"appended", "hi", 0, "hi" + keyword},
        {"no keyword past the last", "hi", 48, "hi"},
        {"no keyword below the first", "hi", -1, "hi"},
        {"full stays full", std::string(259, 'a'), 0, std::string(259, 'a')},
        // 257 + "/" = 258; the next character would end at 260: it is left out whole.
        {"cut on a whole character", std::string(257, 'a'), 0, std::string(257, 'a') + "/"},
    };
    Open();
    UseCard(BANNER);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Type("BannerText", c.before);
        m_dlg->InsertBannerExpression(c.index);
        EXPECT_EQ(Typed("BannerText"), c.after);
    }
    // Focus ends up in the text, so the player can go on typing after a pick.
    EXPECT_TRUE(Edit("BannerText")->GetTextEngine()->IsFocused());
}

TEST_F(ItemDlgBannerTest, EachClickOpensTheOnePickerAtTheMouseInsideTheScreen) {
    CPointer pointer;
    Open();
    UseCard(BANNER, "Friend", "");
    // On the 800 x 600 screen a picker that would pass an edge opens on the other side of the
    // mouse, but not below 0. For (700, 550), 700 + 408 is too wide and gives 292, and 550 + 164
    // is too tall and gives 386. (392, 436) just fits, ending at 800 and 600. (393, 437) is one
    // too far each way: 393 - 408 is negative and becomes 0, and 437 - 164 gives 273.
    const struct {
        int32_t mouseX, mouseY;
        float   x, y;  // the picker is 408 x 164
    } cases[]                     = {{100, 200, 100, 200}, {700, 550, 292, 386}, {0, 0, 0, 0},
                                     {799, 599, 391, 435}, {392, 436, 392, 436}, {393, 437, 0, 273}};
    const CExpressionPanel* first = nullptr;
    // Ten clicks over six positions wrap around, so the picker is also moved back to places it has
    // already been.
    for (int click = 0; click < 10; ++click) {
        const auto& c = cases[static_cast<size_t>(click) % std::size(cases)];
        SCOPED_TRACE(click);
        pointer.m_x = c.mouseX;
        pointer.m_y = c.mouseY;
        m_dlg->OpenExpressionPicker();
        auto* const picker = dynamic_cast<Ctl2D::CCtlWindow*>(m_ui.FindControl("expression"));
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(picker->IsShown());
        float xy[2] = {0, 0};
        picker->GetScreenPos(xy);
        EXPECT_EQ(xy[0], c.x);
        EXPECT_EQ(xy[1], c.y);
        first = first != nullptr ? first : m_dlg->GetExpressionPanel();
        // Each click must reuse the panel made by the first one; the sibling check below confirms
        // that the popup layer holds a single child.
        EXPECT_EQ(m_dlg->GetExpressionPanel(), first);
        const Ctl2D::CCtlWindow* const layer = m_ui.GetLayerRoot(UI_LAYER_POPMENU);
        ASSERT_NE(layer->GetFirstChild(), nullptr);
        EXPECT_EQ(layer->GetFirstChild()->GetNextSibling(), nullptr);
    }
    // A pick through the picker's buttons, on the second page too.
    ClickControl(m_ui.FindControl("BtExpSel_0"));
    EXPECT_EQ(Typed("BannerText"), Gbk("/开始"));
    // The picker is opened again before the page turn, so the second pick starts from an open
    // picker on its first page.
    m_dlg->OpenExpressionPicker();
    Settle();
    ClickControl(m_ui.FindControl("nextexp"));
    EXPECT_TRUE(m_ui.FindControl("expression")->IsShownFlag()) << "a page turn keeps it open";
    // The button's name belongs to its place on the page, not to an expression: the same
    // "BtExpSel_0" carries another text after the page turn.
    auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(m_ui.FindControl("BtExpSel_0"));
    EXPECT_EQ(button->GetText(), Gbk("倒计时"));
    // The second page's labels and background, as the chat's picker shows them.
    EXPECT_EQ(dynamic_cast<Ctl2D::CCtlLabel*>(m_ui.FindControl("CurrentPage"))->GetText(), "2");
    EXPECT_EQ(dynamic_cast<Ctl2D::CCtlLabel*>(m_ui.FindControl("TotalPage"))->GetText(), "2");
    EXPECT_TRUE(m_ui.FindControl("ExpBg1")->IsShownFlag());
    EXPECT_FALSE(m_ui.FindControl("ExpBg0")->IsShownFlag());
    ClickControl(button);
    // The second keyword joins the first without a separator; each brings its own slash.
    EXPECT_EQ(Typed("BannerText"), Gbk("/开始/倒计时"));
    // The dialog takes its picker with it.
    m_dlg.reset();
    EXPECT_EQ(m_ui.FindControl("expression"), nullptr);
}

}  // namespace

// --- against the test server's script -----------------------------------------------------------

namespace {

// Runs the same dialog and helpers against a server script, so queue answers, results and
// broadcasts arrive over the connection instead of through Route.
class ItemDlgBannerScript : public CItemDlgScript<ItemDlgBannerTest> {
protected:
    void Send(int32_t code) {
        // An assertion that fails inside UseCard would return from that helper alone, so the
        // wrapper stops here as well.
        ASSERT_NO_FATAL_FAILURE(UseCard(code, Gbk("小白"), Gbk("一起跳舞吧")));
        m_dlg->OnSendBannerClick();
        // Waits until the queue's answer has been handled. On return the dialog is either asking
        // its question or has moved on to sending, and the caller deals with whichever applies.
        ASSERT_TRUE(
            Pump([this] { return m_dlg->GetBannerStep() != CItemDlg::BannerStep::Queued; }));
    }
};

TEST_F(ItemDlgBannerScript, BannersAndCallsGoThroughTheQueue) {
    CTestServer server(ScriptFile("item_banner.lua"));
    RunScriptSession(
        server, *m_instance.GetNetHandler(),
        [this] {
            m_dlg = std::make_unique<CItemDlg>();
            // UseCard looks the card up among the rows, so all three must have arrived before the
            // first send.
            ASSERT_TRUE(Pump([this] { return m_dlg->GetRows().size() == 3; }));
            Send(BANNER);
            ASSERT_NE(m_ui.GetMessageBox(), nullptr);
            EXPECT_EQ(BoxText(),
                      Gbk("您的横幅排在第4位,预计还需要4分钟排队时间!是否确认发送横幅。"));
            m_ui.GetMessageBox()->Answer(NOTICE_YES);
            ASSERT_TRUE(Pump([this] { return BoxText() == Gbk("横幅已发送成功！"); }));
            // The success text comes before the player's own broadcast, and it is the broadcast
            // that ends the wait. The next card is used once the step is back to Idle.
            ASSERT_TRUE(
                Pump([this] { return m_dlg->GetBannerStep() == CItemDlg::BannerStep::Idle; }));
            Send(CALL);
            ASSERT_TRUE(
                Pump([this] { return m_dlg->GetBannerStep() == CItemDlg::BannerStep::Idle; }));
            Send(VEVIV_CALL);
            ASSERT_TRUE(
                Pump([this] { return m_dlg->GetBannerStep() == CItemDlg::BannerStep::Idle; }));
            // The last card ends in a refusal for lack of money, and the step returns to Idle
            // after that as well.
            EXPECT_EQ(BoxText(), Gbk("你的发送消费金额超出了你的实际拥有金额！"));
        },
        [this] {
            Frame(16);
            // Frames may run before the session body has created the dialog, hence the null check.
            if (m_dlg != nullptr) {
                m_dlg->Run();
            }
        });
}

// The sandbox a person plays in: its bag holds a banner, its queue asks about the first place
// and the banner comes back as the player's own.
TEST_F(ItemDlgBannerScript, TheSandboxQueuesAndBroadcastsTheBanner) {
    // The nickname matches the player's name in this fixture, so the banner the sandbox sends back
    // counts as the player's own and ends the wait.
    CTestServer server(TestServerScript::Sandbox(),
                       {.params = {{"notices", "0"}, {"nickname", "Me"}}});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    INetHandler& client = *m_instance.GetNetHandler();
    {
        // The data directory is redirected just for the connect. The variable is declared after
        // the directory, so it is restored before the directory is removed.
        const CTempDir   dataHome;
        const CScopedEnv dataEnv("XDG_DATA_HOME", dataHome.Path().string());
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetPort()));
    }
    m_dlg = std::make_unique<CItemDlg>();
    ASSERT_TRUE(Pump([this] { return !m_dlg->GetRows().empty(); })) << server.GetOutput();
    ASSERT_NO_FATAL_FAILURE(Send(BANNER));
    EXPECT_EQ(BoxText(), Gbk("您的横幅排在第1位,预计还需要1分钟排队时间!是否确认发送横幅。"));
    ASSERT_NE(m_ui.GetMessageBox(), nullptr);
    m_ui.GetMessageBox()->Answer(NOTICE_YES);
    EXPECT_TRUE(Pump([this] { return m_dlg->GetBannerStep() == CItemDlg::BannerStep::Idle; }))
        << server.GetOutput();
    EXPECT_EQ(BoxText(), Gbk("横幅已发送成功！"));
    // The client disconnects, then the server is stopped and waited for, so its output is complete
    // when it is searched for failures.
    client.Close();
    server.Stop();
    server.Wait();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
}

}  // namespace
