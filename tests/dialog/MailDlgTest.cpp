// The mailbox on the sample data's own layout and pictures, with the test as its owner: it stores
// the list pages in the mail cache as a state does, hands the dialog its messages and reads what
// it sends.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "ItemDlgScriptFixture.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "gamedata/social/FriendNameList.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

// One row of a list page. The defaults make an unread mail with nothing attached, so a test names
// just the fields it is about.
struct Mail {
    int32_t     id;
    std::string sender, title;
    int32_t     code  = MAIL_NO_ATTACHMENT;
    uint8_t     read  = 0;
    std::string third = "2026-12-17";
};

// The parts of a content reply that a test varies; left at its defaults it is a plain text mail of
// kind 0 without attachment.
struct MailBody {
    std::string text  = "hello";
    int32_t     code  = MAIL_NO_ATTACHMENT;
    std::string name  = "";
    uint16_t    level = 0;
    uint8_t     kind  = 0;
};

// Builds one list page: the number of mails, the flag that more pages follow, then the fields of
// each mail. The title goes before the third text here, though the list shows the third text in
// column 2 and the title in column 3.
CMsg ListPage(const std::vector<Mail>& mails, uint8_t more) {
    MsgWriter msg(MSG_MAIL_LIST);
    msg.i32(static_cast<int32_t>(mails.size())).u8(more);
    for (const Mail& m : mails) {
        msg.i32(m.id).str(m.sender).str(m.title).str(m.third).i32(m.code).u8(m.read);
    }
    return msg.Get();
}

// Builds a content reply. The result comes right after the id, and the 7, the x and the 1 are
// fixed values between the attachment code and its name that the tests here do not look at.
CMsg ContentMsg(int32_t id, const MailBody& c, int32_t result = 0) {
    return MsgWriter(MSG_MAIL_CONTENT)
        .i32(id)
        .i32(result)
        .str(c.text)
        .i32(c.code)
        .u16(7)
        .str("x")
        .u8(1)
        .str(c.name)
        .u16(c.level)
        .u8(c.kind)
        .Get();
}

class MailDlgTest : public CNoticeFixture {
public:
    MailDlgTest() {
        PrepareSet("maildlg");
        PrepareLayout("MailDlg/MailDlg.xml");
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.gender     = 1;
        // 255 means no family, which decides which of the two new-mail buttons is shown.
        local.familyByte = 255;
        // The ring and bangle kinds come back in the couple answers: the break-up refusal ends in
        // 3 and 4, and the apply answer carries the 4.
        local.ringKind   = 3;
        local.bangleKind = 4;
        m_players.AddPlayer(local, true, true);
        CSecurityPassword::GetInstance().ResetSession();
    }
    ~MailDlgTest() override {
        m_dlg.reset();
        CSecurityPassword::GetInstance().ResetSession();
    }

    // Replaces the dialog and runs it far enough to build its layout and send its first request.
    // The new dialog is constructed before the assignment destroys the old one, but it first runs
    // after that. A dialog that closes itself ends the loop early, so a failed start shows in
    // IsClosed.
    CMailDlg& Open(const char* recipient = "") {
        m_dlg = std::make_unique<CMailDlg>();
        m_dlg->SetRecipient(recipient);
        for (int i = 0; i < 8 && !m_dlg->IsClosed(); ++i) {
            m_dlg->Run();
            Frame(50);
        }
        return *m_dlg;
    }
    // What the router and a state do with a message: the managers and the cache first, then
    // the dialog.
    void Route(CMsg& msg) {
        // Each reader gets the message from its start: Clear rewinds it before the managers and
        // again before the dialog, and the body stays.
        msg.Clear();
        if (msg.GetID() == MSG_MAIL_LIST) {
            // The cache has to hold the page before the dialog hears of it, as the dialog fills
            // its list from the cache.
            PutMailList(msg);
        } else if (msg.GetID() == MSG_FRIEND_LIST) {
            m_friends.OnMsg(msg);
        } else if (msg.GetID() == MSG_FRIEND_ADDED_BY) {
            m_queue.OnMsg(&msg);
        }
        msg.Clear();
        m_dlg->OnMsg(&msg);
    }
    void Deliver(CMsg msg) { Route(msg); }
    // The mailbox opened on these mails, all on one page.
    CMailDlg& OpenWith(const std::vector<Mail>& mails) {
        Open();
        Deliver(ListPage(mails, 0));
        return *m_dlg;
    }
    // Selects the row of a mail and answers its content request.
    void Read(int32_t id, const MailBody& content) {
        Select(id);
        Deliver(ContentMsg(id, content));
    }
    void Select(int32_t id) {
        auto* const   list = List("MailShowList");
        // Rows are found by the id in their first cell. SelectItem sets the row, and the click
        // handler is then invoked by hand so that the dialog reacts to it.
        const int32_t row  = list->FindItem(std::to_string(id).c_str());
        ASSERT_GE(row, 0) << id;
        list->SelectItem(row);
        list->m_onRowClick.Invoke(list, row);
    }
    Ctl2D::CCtlEventSink*  Control(const char* name) { return m_ui.FindControl(name); }
    Ctl2D::CCtlReportList* List(const char* name) {
        return dynamic_cast<Ctl2D::CCtlReportList*>(Control(name));
    }
    void Click(const char* name) {
        Ctl2D::CCtlEventSink* const control = Control(name);
        ASSERT_NE(control, nullptr) << name;
        // The command event is invoked directly, with no mouse input, so a test that cares whether
        // a button can be used asks Enabled as well.
        control->m_onCommand.Invoke(0, control, 0);
    }
    void Type(const char* name, const std::string& text) {
        auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->GetTextEngine()->SetText(text.c_str());
    }
    std::string Edit(const char* name) {
        auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control(name));
        return edit != nullptr ? edit->GetTextEngine()->GetText() : "<none>";
    }
    std::string Text(const char* name) {
        auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control(name));
        return label != nullptr ? label->GetText() : "<none>";
    }
    bool Shown(const char* name) { return Control(name)->IsShownFlag(); }
    bool Enabled(const char* name) { return !Control(name)->IsDisabled(); }
    // The list window's own state: an open box disables the layers under it.
    bool ListEnabled() {
        // This closes whatever box is open, so read BoxText before asking for the list's state.
        m_ui.CloseMessageBox();
        return Enabled("WinMailList");
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<no box>";
    }
    void Answer(int32_t answer) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(answer);
    }
    size_t Sent(uint16_t id) const {
        size_t n = 0;
        for (const CMsg& msg : m_sent) {
            n += msg.GetID() == id ? 1 : 0;
        }
        return n;
    }
    // Searches from the newest message back and returns a rewound copy, leaving the recorded one
    // untouched. The ASSERT macros cannot be used in a function that returns a value, so a miss is
    // recorded as a failure and an empty message is returned.
    CMsg LastSent(uint16_t id) const {
        for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it) {
            if (it->GetID() == id) {
                CMsg copy = *it;
                copy.Clear();
                return copy;
            }
        }
        ADD_FAILURE() << "nothing sent as " << id;
        return CMsg(id);
    }
    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }

    CPlayerInfoMgr            m_players;
    CMailCache                m_mails;
    CFriendNameList           m_friends;
    CMyItemList               m_items;
    CFriendAddedQueue         m_queue;
    // Declared after the managers and the cache, so it is destroyed before them even without the
    // reset in the destructor.
    std::unique_ptr<CMailDlg> m_dlg;
};

// --- the list ---------------------------------------------------------------------------------

TEST_F(MailDlgTest, CreateAsksForTheListHoldsTheScreenAndFindsItsControls) {
    CMailDlg& dlg = Open();
    ASSERT_FALSE(dlg.IsClosed()) << "the sample layout loads";
    EXPECT_EQ(Sent(MSG_MAIL_LIST_REQUEST), 1u);
    EXPECT_EQ(LastSent(MSG_MAIL_LIST_REQUEST).GetBodySize(), 0u)
        << "the mailbox's list request is empty";
    EXPECT_TRUE(dlg.HoldsScreen());
    for (const char* hidden : {"WinSendMail", "namepet", "Accept", "Refuse", "MutiSend", "SetRcv",
                               "FriendList", "MailBG0", "NewMailBG0", "MailMap1"}) {
        EXPECT_FALSE(Shown(hidden)) << hidden;
    }
    // No family: the second button pair.
    EXPECT_TRUE(Shown("NewMail2"));
    EXPECT_FALSE(Shown("NewMail"));
    EXPECT_FALSE(Enabled("ReplyMail"));
}

TEST_F(MailDlgTest, PagesWithMoreKeepListAndScreenAndTheLastRefillsOnce) {
    CMailDlg& dlg = Open();
    // The flag 1 says more pages follow, so these two mails wait in the cache; the page with 0
    // brings the third, and all three rows appear at once.
    Deliver(ListPage({{1, "A", "one"}, {2, "B", "two"}}, 1));
    EXPECT_EQ(List("MailShowList")->GetItemCount(), 0) << "the list waits for the last page";
    EXPECT_TRUE(dlg.HoldsScreen());
    Deliver(ListPage({{3, "C", "three", MAIL_NO_ATTACHMENT, 1}}, 0));
    EXPECT_FALSE(dlg.HoldsScreen());
    auto* const list = List("MailShowList");
    ASSERT_EQ(list->GetItemCount(), 3);
    std::string cell;
    list->GetCellText(2, 0, &cell);
    EXPECT_EQ(cell, "3");
    list->GetCellText(2, 1, &cell);
    EXPECT_EQ(cell, "C");
    list->GetCellText(2, 2, &cell);
    EXPECT_EQ(cell, "2026-12-17");
    list->GetCellText(2, 3, &cell);
    EXPECT_EQ(cell, "three");
    EXPECT_TRUE(Enabled("DelMail"));
    EXPECT_TRUE(Enabled("DelAllMail"));
}

// The third text of a listed mail may run to 421 bytes, and its column shows all of it.
TEST_F(MailDlgTest, TheThirdColumnShowsTheMailsWholeThirdText) {
    const std::string third(421, 'x');
    OpenWith({{4, "D", "four", MAIL_NO_ATTACHMENT, 0, third}});
    std::string cell;
    List("MailShowList")->GetCellText(0, 2, &cell);
    EXPECT_EQ(cell, third);
}

TEST_F(MailDlgTest, AnEmptyMailboxDisablesTheDeletesAfterTheLastPage) {
    OpenWith({});
    EXPECT_EQ(List("MailShowList")->GetItemCount(), 0);
    EXPECT_FALSE(Enabled("DelMail"));
    EXPECT_FALSE(Enabled("DelAllMail"));
}

TEST_F(MailDlgTest, DeletedBeforeTheLastPageItGivesTheScreenBack) {
    const auto screenEnabled = [&] { return !m_ui.GetLayerRoot(UI_LAYER_SCREEN)->IsDisabled(); };
    m_ui.EnableScreen(true);
    Open();
    Deliver(ListPage({{1, "A", "one"}}, 1));
    EXPECT_FALSE(screenEnabled()) << "held until the last page";
    m_dlg.reset();
    EXPECT_TRUE(screenEnabled());
    EXPECT_FALSE(m_ui.GetLayerRoot(UI_LAYER_DIALOG)->HasChildren()) << "its layout goes with it";
    // A dialog that never held the screen leaves it as it is.
    Open();
    Deliver(ListPage({}, 0));
    EXPECT_TRUE(screenEnabled());
    m_ui.EnableScreen(false);
    m_dlg.reset();
    EXPECT_FALSE(screenEnabled());
    m_ui.EnableScreen(true);
}

TEST_F(MailDlgTest, ShortListPagesAndUnknownContentChangeNothing) {
    CMailDlg& dlg = OpenWith({{1, "A", "one"}});
    // One byte is too little for the 4-byte count, so the page must not pass for an empty mailbox
    // and wipe the row.
    Deliver(MsgWriter(MSG_MAIL_LIST).u8(0).Get());
    EXPECT_EQ(List("MailShowList")->GetItemCount(), 1);
    Deliver(ContentMsg(77, MailBody{}));  // no such mail
    EXPECT_EQ(Text("MailTextLabel"), "");
    // This mail exists but its reply is cut short, so nothing of it may reach the cache.
    Deliver(CutShort(ContentMsg(1, MailBody{}), 3));
    EXPECT_EQ(m_mails.Find(1)->hasContent, 0);
    EXPECT_EQ(dlg.GetSelectedMail(), -1);
}

// --- reading ----------------------------------------------------------------------------------

TEST_F(MailDlgTest, ASecondSelectionReadsTheCachedContentAndMarksTheMailRead) {
    OpenWith({{5, "A", "hi"}});
    Read(5, {"first text"});
    EXPECT_EQ(Sent(MSG_MAIL_CONTENT_REQUEST), 1u);
    EXPECT_EQ(Text("MailTextLabel"), "first text");
    EXPECT_EQ(m_mails.Find(5)->isRead, 1);
    // Blanked by hand so that the text seen after the second selection can only have come from the
    // cached content.
    dynamic_cast<Ctl2D::CCtlLabel*>(Control("MailTextLabel"))->SetText("");
    Select(5);
    EXPECT_EQ(Sent(MSG_MAIL_CONTENT_REQUEST), 1u) << "no second 6002";
    EXPECT_EQ(Text("MailTextLabel"), "first text");
}

TEST_F(MailDlgTest, TheKindChoosesButtonsAndPaper) {
    // Kinds 0 and 17 are plain letters with a reply button, and their number also picks the
    // reading background. The other kinds listed show Accept and Refuse instead; for 201 and 202
    // Accept stays visible but is disabled. Saving needs an attachment, as in the row with 100001.
    const struct {
        uint8_t kind;
        int32_t code;
        bool    answers, answersEnabled, reply, save;
    } cases[] = {
        {0, MAIL_NO_ATTACHMENT, false, false, true, false},
        {0, 100001, false, false, true, true},
        {17, MAIL_NO_ATTACHMENT, false, false, true, false},
        {200, MAIL_NO_ATTACHMENT, true, true, false, false},
        {201, MAIL_NO_ATTACHMENT, true, false, false, false},
        {202, MAIL_NO_ATTACHMENT, true, false, false, false},
        {99, MAIL_NO_ATTACHMENT, true, true, false, false},
        {150, MAIL_NO_ATTACHMENT, true, true, false, false},
    };
    int32_t id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // A new id for each case, so content cached for an earlier mail cannot answer for this
        // one.
        OpenWith({{++id, "A", "t", c.code}});
        Read(id, {"t", c.code, "Gift", 12, c.kind});
        EXPECT_EQ(Shown("Accept"), c.answers);
        EXPECT_EQ(Shown("Refuse"), c.answers);
        if (c.answers) {
            EXPECT_EQ(Enabled("Accept"), c.answersEnabled);
        }
        EXPECT_EQ(Shown("ReplyMail"), c.reply);
        if (c.reply) {
            EXPECT_EQ(Enabled("SaveAttachment"), c.save);
        }
        EXPECT_EQ(Text("AttachRcvName"), c.code == MAIL_NO_ATTACHMENT ? "" : "Gift");
        for (int k = 0; k < CMailDlg::READING_BACKGROUNDS; ++k) {
            EXPECT_EQ(Shown(("MailBG" + std::to_string(k)).c_str()), k == c.kind) << k;
        }
    }
}

TEST_F(MailDlgTest, EveryReadMailIsMarkedWhateverItsAttachment) {
    // Pet attachments of 1030000..1059999 were once left unread.
    OpenWith({{1, "A", "pet", 1035000}, {2, "A", "wing", 1055000}});
    Read(1, {"t", 1035000});
    Read(2, {"t", 1055000});
    EXPECT_EQ(m_mails.Find(1)->isRead, 1);
    EXPECT_EQ(m_mails.Find(2)->isRead, 1);
}

TEST_F(MailDlgTest, AttachmentPreviewsFollowTheCodeTable) {
    using Kind = MailPreviewPlan::Kind;
    // Some rows sit at the edges of a range: 500000 is still an item while 500001 and 599999 are
    // sets. For props the mesh can differ from the code: 640000 and 700000 use their own number,
    // 640001 maps to 100881, and 640003 and 605000 share 100400.
    const struct {
        int32_t code;
        Kind    kind;
        int32_t mesh;
    } cases[] = {
        {MAIL_NO_ATTACHMENT, Kind::None, 0},
        {1200, Kind::Clothes, 0},
        {500000, Kind::Item, 0},
        {500001, Kind::SetRcv, 0},
        {599999, Kind::SetRcv, 0},
        {1000005, Kind::Item, 0},
        {1045000, Kind::PetItem, 0},
        {1090001, Kind::Picture, 0},
        {1130000, Kind::Picture, 0},
        {640000, Kind::Prop, 640000},
        {640003, Kind::Prop, 100400},
        {605000, Kind::Prop, 100400},
        {625000, Kind::Prop, 100796},
        {640001, Kind::Prop, 100881},
        {700000, Kind::Prop, 700000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const MailPreviewPlan plan = CMailDlg::PlanPreview(c.code);
        EXPECT_EQ(plan.kind, c.kind);
        if (c.kind == Kind::Prop) {
            EXPECT_EQ(plan.meshCode, c.mesh);
        }
    }
    EXPECT_EQ(CMailDlg::PlanPreview(1045000).petKind, 1);
    EXPECT_EQ(CMailDlg::PlanPreview(1055000).petKind, 9);
    OpenWith({{1, "A", "set", 500001}});
    Read(1, {"t", 500001, "Set", 1});
    EXPECT_TRUE(Shown("SetRcv"));
    EXPECT_EQ(Text("AttachRcvLevel"), Gbk("等级限制：") + " 1");
}

// --- writing ----------------------------------------------------------------------------------

TEST_F(MailDlgTest, SendingRefusesAFilteredTitleAndSendsTheTextFiltered) {
    // The word list is set on the class and not on one filter object, so it would outlast this
    // test; the last line empties it again.
    CWordFilter::SetList("bad\n");
    OpenWith({});
    Click("NewMail2");
    EXPECT_TRUE(Shown("WinSendMail"));
    EXPECT_FALSE(Enabled("WinMailList"));
    // Refusals come in order: an empty recipient first, then a filtered word in the title, and
    // neither sends anything. A filtered word in the text is no refusal; the text is changed on
    // its way out.
    Click("SendMail");
    EXPECT_EQ(BoxText(), "收件人不能为空");
    Type("EditMailAddress", "Bob");
    Type("EditMailTitle", "so bad");
    Click("SendMail");
    EXPECT_EQ(BoxText(), "邮件主题包含非法字符，请重新输入");
    EXPECT_EQ(Sent(MSG_MAIL_SEND), 0u);
    Type("EditMailTitle", "hello");
    Type("EditMailText", "a bad day");
    Click("SendMail");
    ASSERT_EQ(Sent(MSG_MAIL_SEND), 1u);
    CMsg        mail = LastSent(MSG_MAIL_SEND);
    std::string to, title, text;
    int32_t     paper = -1;
    mail >> to >> title >> text;
    mail.ReadData(&paper, 4);
    EXPECT_EQ(to, "Bob");
    EXPECT_EQ(title, "hello");
    EXPECT_EQ(text, CWordFilter().Filter(std::string_view("a bad day")));
    EXPECT_NE(text, "a bad day");
    EXPECT_EQ(paper, 0);
    EXPECT_FALSE(mail.IsBad());
    EXPECT_EQ(Sent(MSG_PLAYER_INFO_REQUEST), 1u);
    EXPECT_TRUE(Shown("WinSendMail")) << "open until the reply";
    // 4 says the recipient's mailbox is full, and the window stays open for another try. 0 is
    // success, which closes the window, empties the title and frees the list.
    Deliver(IntsMsg(MSG_MAIL_SENT, {4}));
    EXPECT_EQ(BoxText(), "发送失败，对方信箱已满");
    EXPECT_TRUE(Shown("WinSendMail"));
    Deliver(IntsMsg(MSG_MAIL_SENT, {0}));
    EXPECT_EQ(BoxText(), "邮件已发送");
    EXPECT_FALSE(Shown("WinSendMail"));
    EXPECT_TRUE(ListEnabled());
    EXPECT_EQ(Edit("EditMailTitle"), "");
    CWordFilter::SetList("");
}

TEST_F(MailDlgTest, TheEquippedPaperTravelsAsItsIndexPlusTwo) {
    EXPECT_EQ(CMailDlg::PaperIndex(100729), 1);
    EXPECT_EQ(CMailDlg::PaperIndex(100974), 16);
    EXPECT_EQ(CMailDlg::PaperIndex(100734), 0);
    // Slot 11 holds the equipped paper, here item 100885 with index 15. The mail carries 15 + 2 =
    // 17, while the mail sent in the test above, with no paper equipped, carries 0 and not 2.
    Local().equippedByKind[11] = 100885;  // paper 15
    m_items.items.push_back(CMyItem{});
    OpenWith({});
    Click("NewMail2");
    EXPECT_EQ(m_dlg->GetPaperIndex(), 15);
    EXPECT_TRUE(Shown("NewMailBG15"));
    Type("EditMailAddress", "Bob");
    Click("SendMail");
    CMsg        mail = LastSent(MSG_MAIL_SEND);
    std::string skip;
    int32_t     paper = 0;
    mail >> skip >> skip >> skip;
    mail.ReadData(&paper, 4);
    EXPECT_EQ(paper, 17) << "read on background 17";
}

TEST_F(MailDlgTest, APresetRecipientOpensTheWriteWindowAddressedAndCut) {
    // The address holds 16 bytes: 15 letters leave one, and the two-byte character needs two, so
    // it is dropped whole with all that follows. Splitting it would leave half a character in the
    // box.
    Open("ABCDEFGHIJKLMNO\xb0\xa1XYZ");  // a GBK character across byte 16
    m_dlg->Run();
    EXPECT_TRUE(Shown("WinSendMail"));
    EXPECT_EQ(Edit("EditMailAddress"), "ABCDEFGHIJKLMNO");
}

TEST_F(MailDlgTest, FriendsAreListedOnceAndOneClickAddressesTheMail) {
    OpenWith({});
    // The router lets the name list read 2032 first; each arrival refills the dialog's list.
    for (int i = 0; i < 2; ++i) {
        MsgWriter friends(MSG_FRIEND_LIST);
        friends.i32(0).i32(2);
        for (const char* name : {"Amy", "Bo"}) {
            friends.str(name).u16(0).i32(0);
        }
        // The name list reads the message here and again inside Deliver, so a list that appended
        // instead of replacing would show more than 2 rows.
        m_friends.OnMsg(friends.Get());
        Deliver(friends.Get());
    }
    auto* const list = List("FriendList");
    ASSERT_EQ(list->GetItemCount(), 2);
    Click("NewMail2");
    Click("Friend");
    EXPECT_TRUE(Shown("FriendList"));
    EXPECT_TRUE(Shown("WinMap1"));
    list->m_onRowClick.Invoke(list, 1);
    EXPECT_EQ(Edit("EditMailAddress"), "Bo");
    EXPECT_FALSE(Shown("FriendList"));
    EXPECT_FALSE(Shown("WinMap1"));
}

TEST_F(MailDlgTest, CloseWithTheWriteWindowOpenClosesOnlyIt) {
    OpenWith({});
    Click("NewMail2");
    Type("EditMailTitle", "draft");
    m_dlg->Close();
    EXPECT_FALSE(Shown("WinSendMail"));
    EXPECT_EQ(Edit("EditMailTitle"), "");
    EXPECT_FALSE(m_dlg->IsClosed());
    // The second Close starts the closing, which can take several frames, so it is called once and
    // the dialog is then run until it reports closed, for at most 10 rounds.
    for (int i = 0; i < 10 && !m_dlg->IsClosed(); ++i) {
        if (i == 0) {
            m_dlg->Close();
        }
        m_dlg->Run();
        Frame(50);
    }
    EXPECT_TRUE(m_dlg->IsClosed());
}

// --- deleting ---------------------------------------------------------------------------------

TEST_F(MailDlgTest, DeletingOneMailAndThenAll) {
    OpenWith({{1, "A", "one"}, {2, "B", "two"}});
    Read(2, {});
    Click("DelMail");
    EXPECT_EQ(BoxText(), "确定要删除邮件？");
    Answer(NOTICE_CANCEL);
    EXPECT_EQ(Sent(MSG_MAIL_DELETE), 0u);
    Click("DelMail");
    Answer(NOTICE_OK);
    ASSERT_EQ(Sent(MSG_MAIL_DELETE), 1u);
    int32_t id = 0;
    LastSent(MSG_MAIL_DELETE).ReadData(&id, 4);
    EXPECT_EQ(id, 2);
    // The reply holds the mail's id and a result: 1 keeps the row and the cached mail, 0 removes
    // both and clears the text on show.
    Deliver(IntsMsg(MSG_MAIL_DELETED, {2, 1}));
    EXPECT_EQ(BoxText(), "邮件删除失败");
    EXPECT_EQ(List("MailShowList")->GetItemCount(), 2);
    Deliver(IntsMsg(MSG_MAIL_DELETED, {2, 0}));
    EXPECT_EQ(List("MailShowList")->GetItemCount(), 1);
    EXPECT_EQ(m_mails.Find(2), nullptr);
    EXPECT_EQ(Text("MailTextLabel"), "");

    Click("DelAllMail");
    EXPECT_EQ(BoxText(), "确定要删除全部邮件？");
    Answer(NOTICE_OK);
    EXPECT_EQ(Sent(MSG_MAIL_DELETE_ALL), 1u);
    // One request from the opening and one after the delete-all; the dialog holds the screen
    // again, as it did while waiting for its first list.
    EXPECT_EQ(Sent(MSG_MAIL_LIST_REQUEST), 2u);
    EXPECT_TRUE(m_dlg->HoldsScreen());
    Deliver(IntsMsg(MSG_MAIL_DELETED_ALL, {0}));
    EXPECT_EQ(m_mails.Count(), 0u);
    EXPECT_EQ(List("MailShowList")->GetItemCount(), 0);
}

// --- requests ---------------------------------------------------------------------------------

TEST_F(MailDlgTest, ABillPaidWithAPasswordWaitsForItThenReadsPaid) {
    CSecurityPassword& password = CSecurityPassword::GetInstance();
    // With a password set, the guard keeps the answer back until OnVerifyResult accepts the typed
    // one.
    password.m_hasPassword      = 1;
    OpenWith({{9, "Shop", "bill"}});
    Read(9, {"pay me", MAIL_NO_ATTACHMENT, "", 0, CMailDlg::KIND_BILL});
    Click("Accept");
    EXPECT_EQ(Sent(MSG_MAIL_BILL_ANSWER), 0u) << "held for the password";
    EXPECT_TRUE(password.HasHeld());
    EXPECT_EQ(m_dlg->GetBillAction(), CMailDlg::BILL_PAY);
    std::string typed = "secret";
    password.OnDialogOk(typed);
    password.OnVerifyResult(MsgWriter(MSG_SECURITY_PASSWORD_RESULT).u8(0).Get());
    ASSERT_EQ(Sent(MSG_MAIL_BILL_ANSWER), 1u);
    CMsg    bill = LastSent(MSG_MAIL_BILL_ANSWER);
    int32_t id   = 0;
    // 9 is neither yes nor no, so a byte that was never read cannot pass for a 1.
    uint8_t pay  = 9;
    bill.ReadData(&id, 4);
    MsgReadByte(bill, pay);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(pay, 1);
    // Sending does not finish the action; it stays BILL_PAY until the server's reply arrives.
    EXPECT_EQ(m_dlg->GetBillAction(), CMailDlg::BILL_PAY);
    Deliver(IntsMsg(MSG_MAIL_BILL_ANSWERED, {0, 30}));
    EXPECT_EQ(BoxText(), "帐单支付成功\n(本次购买使您获得30知名度)");
    EXPECT_EQ(m_dlg->GetBillAction(), CMailDlg::BILL_NONE);
    EXPECT_EQ(m_mails.Find(9)->kind, CMailDlg::KIND_BILL_PAID);
    EXPECT_EQ(Sent(MSG_PLAYER_INFO_REQUEST), 1u);
    // Selecting the mail again sets the buttons from the cached kind, now paid: Accept is still
    // shown but can no longer be used.
    Select(9);
    EXPECT_TRUE(Shown("Accept"));
    EXPECT_FALSE(Enabled("Accept"));
}

TEST_F(MailDlgTest, BillRefusalsAndTheirFailures) {
    OpenWith({{9, "Shop", "bill"}});
    Read(9, {"pay me", MAIL_NO_ATTACHMENT, "", 0, CMailDlg::KIND_BILL});
    Click("Refuse");
    EXPECT_EQ(BoxText(), "确定拒绝支付帐单吗？");
    EXPECT_EQ(m_dlg->GetBillAction(), CMailDlg::BILL_REFUSE);
    Answer(NOTICE_CANCEL);
    EXPECT_EQ(m_dlg->GetBillAction(), CMailDlg::BILL_NONE) << "Cancel clears the action";
    EXPECT_EQ(Sent(MSG_MAIL_BILL_ANSWER), 0u);

    // The failures come first because they leave the mail a bill, so Refuse can be tried again;
    // the row with 0 turns it into a refused bill and has to be last. Result 4 is answered without
    // a box.
    const struct {
        int32_t     result;
        const char* text;
        uint8_t     kind;
    } cases[] = {
        {3, "对方邮箱已满，拒付失败", CMailDlg::KIND_BILL},
        {4, "<no box>", CMailDlg::KIND_BILL},
        {7, "数据库错误", CMailDlg::KIND_BILL},
        {0, "已拒绝该帐单", CMailDlg::KIND_BILL_REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        m_ui.CloseMessageBox();
        Click("Refuse");
        Answer(NOTICE_OK);
        // ListEnabled also closes any open box, so what BoxText sees after the reply is the
        // reply's own box or none.
        EXPECT_FALSE(ListEnabled()) << "until the bill's answer";
        Deliver(IntsMsg(MSG_MAIL_BILL_ANSWERED, {c.result}));
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_TRUE(ListEnabled());
        EXPECT_EQ(m_mails.Find(9)->kind, c.kind);
    }
}

TEST_F(MailDlgTest, CoupleBreakUpAndRingAnswersNameTheRequesterAndFreeTheList) {
    // The requester's name is what stands before the fixed ending of the title: 阿星的解除情侣请求 gives
    // 阿星. The percent signs in the other name would upset a printf-style call that took it as the
    // format.
    const std::string couple  = Gbk("小%s%n") + Gbk("的情侣的宣言");
    const std::string breakUp = Gbk("阿星的解除情侣请求");
    OpenWith({{1, "sys", couple}, {2, "sys", breakUp}, {3, "sys", "ring"}});

    Read(1, {"t", MAIL_NO_ATTACHMENT, "", 0, 105});
    Click("Accept");
    EXPECT_EQ(BoxText(), "确定要接受小%s%n的请求吗？") << "the name is an argument, never a format";
    Answer(NOTICE_OK);
    EXPECT_TRUE(ListEnabled()) << "no reply comes to the mailbox";
    // An apply answer starts with form 1, then the yes byte, the name, the mail's id and kind, the
    // bangle kind 4 and a 4-byte 0. The break-up refusal below uses the same message id with form
    // 0 and carries just the name and the two kinds.
    CMsg        answer = LastSent(MSG_COUPLE_APPLY_ANSWER);
    uint8_t     form = 9, yes = 9, kind = 0, valueB = 0;
    std::string name;
    int32_t     id = 0, reserved = -1;
    MsgReadByte(answer, form);
    MsgReadByte(answer, yes);
    answer >> name;
    answer.ReadData(&id, 4);
    MsgReadByte(answer, kind);
    MsgReadByte(answer, valueB);
    answer.ReadData(&reserved, 4);
    EXPECT_EQ(form, 1);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(name, Gbk("小%s%n"));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(kind, 105);
    EXPECT_EQ(valueB, 4);
    EXPECT_EQ(reserved, 0);
    EXPECT_FALSE(answer.IsBad());

    Read(2, {"t", MAIL_NO_ATTACHMENT, "", 0, CMailDlg::KIND_BREAK_UP});
    const size_t before = m_sent.size();
    Click("Accept");
    EXPECT_EQ(m_sent.size(), before) << "a break-up is not accepted from here";
    Click("Refuse");
    EXPECT_EQ(BoxText(), "确定要拒绝阿星的请求吗？");
    Answer(NOTICE_OK);
    CMsg    refusal = LastSent(MSG_COUPLE_APPLY_ANSWER);
    uint8_t a = 0, b = 0;
    MsgReadByte(refusal, form);
    refusal >> name;
    MsgReadByte(refusal, a);
    MsgReadByte(refusal, b);
    EXPECT_EQ(form, 0);
    EXPECT_EQ(name, Gbk("阿星"));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);

    Read(3, {"t", MAIL_NO_ATTACHMENT, "", 0, 125});
    Click("Refuse");
    EXPECT_EQ(BoxText(), "拒绝更换戒指吗？");
    Answer(NOTICE_OK);
    CMsg    ring  = LastSent(MSG_RING_CHANGE_ANSWER);
    // The mail's kind was 125 but the value sent is 105, and the first byte is 1 on this refusal.
    int32_t value = 0;
    MsgReadByte(ring, a);
    ring.ReadData(&value, 4);
    ring.ReadData(&id, 4);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(value, 105);
    EXPECT_EQ(id, 3);
    EXPECT_TRUE(ListEnabled());
}

// --- attachments ------------------------------------------------------------------------------

TEST_F(MailDlgTest, PartnerNamesAreCheckedBeforeTheyGo) {
    // Code 1000003 is a partner, which has to be named before it can be taken: saving opens the
    // name window and sends nothing yet.
    OpenWith({{4, "sys", "partner", 1000003}});
    Read(4, {"t", 1000003, "Partner"});
    Click("SaveAttachment");
    EXPECT_TRUE(Shown("namepet"));
    EXPECT_FALSE(Enabled("WinMailList"));
    EXPECT_EQ(Sent(MSG_MAIL_TAKE_ATTACHMENT), 0u);
    // 13 bytes are too many and 3 too few, while the name further down has 12 and goes. The dollar
    // sign is refused as a forbidden character in a name of good length.
    const struct {
        std::string name;
        const char* refusal;
    } cases[] = {
        {"ABCDEFGHIJKLM", "伙伴名过长 "},
        {"ABC", "伙伴名过短 "},
        {"", "伙伴名不能为空! "},
        {"$ABCD", "伙伴名含有非法字符 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.CloseMessageBox();
        Type("Petname", c.name);
        Click("nameok");
        EXPECT_EQ(BoxText(), c.refusal);
        EXPECT_TRUE(Shown("namepet"));
    }
    // Twelve bytes, one character's trail byte an '@' (0x40), which is no forbidden character.
    const std::string name = "ABCDEFGH" + std::string("\x81\x40") + "IJ";
    Type("Petname", name);
    Click("nameok");
    ASSERT_EQ(Sent(MSG_MAIL_TAKE_ATTACHMENT), 1u);
    CMsg        take = LastSent(MSG_MAIL_TAKE_ATTACHMENT);
    int32_t     id   = 0;
    std::string sent;
    take.ReadData(&id, 4);
    take >> sent;
    EXPECT_EQ(id, 4);
    EXPECT_EQ(sent, name);
    EXPECT_EQ(BoxText(), "请稍候……");
    EXPECT_FALSE(Shown("namepet"));
    EXPECT_TRUE(ListEnabled());

    m_sent.clear();
    // Both records are emptied together, so flag 0 belongs to message 0, the player info request
    // that follows the saving.
    m_sentFlags.clear();
    Deliver(IntsMsg(MSG_MAIL_ATTACHMENT_TAKEN, {4, 0}));
    EXPECT_EQ(BoxText(), "礼物保存成功");
    ASSERT_EQ(Sent(MSG_PLAYER_INFO_REQUEST), 1u);
    EXPECT_EQ(m_sentFlags[0], 0);
    EXPECT_FALSE(Enabled("SaveAttachment"));
    // The cached mail loses its attachment too, so selecting it again does not offer the partner a
    // second time.
    EXPECT_EQ(m_mails.Find(4)->attachCode, MAIL_NO_ATTACHMENT);
    EXPECT_EQ(Text("AttachRcvName"), "");
}

TEST_F(MailDlgTest, TakingAnItemAndItsFailures) {
    // boxKind is compared only where text is null, because those two failures are told apart by
    // the kind of box they open, 18 or 17.
    const struct {
        int32_t     result;
        const char* text;
        int32_t     boxKind;
    } cases[] = {
        {-1, "礼物保存失败", 1},
        {-6, "没有附件", 1},
        {-12, "对不起，您要保存的物品数量已超过上限，请稍后保存！", 1},
        {-2, nullptr, 18},
        {-10, nullptr, 17},
        {-99, "<no box>", 0},  // not one it knows: the waiting box goes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        OpenWith({{6, "sys", "gift", 101033}});
        Read(6, {"t", 101033, "Card"});
        Click("SaveAttachment");
        EXPECT_EQ(BoxText(), "请稍候……");
        Deliver(IntsMsg(MSG_MAIL_ATTACHMENT_TAKEN, {6, c.result}));
        if (c.text != nullptr) {
            EXPECT_EQ(BoxText(), c.text);
        } else {
            ASSERT_NE(m_ui.GetMessageBox(), nullptr);
            EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), c.boxKind);
        }
        EXPECT_EQ(m_mails.Find(6)->attachCode, 101033) << "the attachment stays";
        m_ui.CloseMessageBox();
    }
    // The last case's mailbox is still open with mail 6 selected, so the same button can now
    // succeed. Saving this item asks for the item list, where the partner's saving asked for the
    // player's info.
    Click("SaveAttachment");
    Deliver(IntsMsg(MSG_MAIL_ATTACHMENT_TAKEN, {6, 0}));
    EXPECT_EQ(Sent(MSG_ITEM_LIST_MORE), 1u);
}

TEST_F(MailDlgTest, BoughtSpaceChangesOnlyItsOwnCapacity) {
    Local().bagSlots      = 40;
    Local().wardrobeSlots = 60;
    Local().gMoney        = 1000;
    OpenWith({});
    // The first number says which store grew, 400 for the bag and 7 for the wardrobe; then come
    // the result, the price and the new size. The failed reply here stops after the result.
    Deliver(IntsMsg(MSG_STORAGE_EXPANDED, {400, 1}));
    EXPECT_EQ(BoxText(), "G币不足或空间已达到最大数量，购买空间失败");
    EXPECT_EQ(Local().bagSlots, 40);
    Deliver(IntsMsg(MSG_STORAGE_EXPANDED, {400, 0, 300, 48}));
    EXPECT_EQ(Local().bagSlots, 48);
    EXPECT_EQ(Local().wardrobeSlots, 60);
    EXPECT_EQ(Local().gMoney, 700);
    EXPECT_EQ(BoxText(), "花费 300 G币\r\n道具空间增加到48格");
    Deliver(IntsMsg(MSG_STORAGE_EXPANDED, {7, 0, 100, 72}));
    EXPECT_EQ(Local().wardrobeSlots, 72);
    EXPECT_EQ(BoxText(), "花费 100 G币\r\n衣柜容量已扩充至72格");
}

// --- against the test server's script ---------------------------------------------------------

class MailDlgScript : public CItemDlgScript<MailDlgTest> {};

TEST_F(MailDlgScript, AMailboxIsReadWrittenPaidTakenAndEmptied) {
    RunScript("mail.lua", [this] {
        Open();
        ASSERT_TRUE(Pump([this] { return List("MailShowList")->GetItemCount() == 4; }));
        EXPECT_FALSE(m_dlg->HoldsScreen());
        Select(1);
        ASSERT_TRUE(Pump([this] { return Text("MailTextLabel") == Gbk("你好"); }));
        Click("NewMail2");
        Type("EditMailAddress", "Bob");
        Type("EditMailTitle", "hi");
        Type("EditMailText", "see you");
        Click("SendMail");
        ASSERT_TRUE(Pump([this] { return !Shown("WinSendMail"); }));

        Select(3);
        ASSERT_TRUE(Pump([this] { return Shown("Accept"); }));
        // The script refuses twice before it accepts. A refusal sets the action back to BILL_NONE
        // but leaves the mail a bill, so Accept works again, and the return to BILL_NONE is the
        // sign that a reply has come.
        for (const char* text :
             {"对方邮箱已满，支付失败", "M币不足支付失败，请去Orvane商城进行充值",
              "帐单支付成功\n(本次购买使您获得25知名度)"}) {
            m_ui.CloseMessageBox();
            Click("Accept");
            ASSERT_TRUE(Pump([this] { return m_dlg->GetBillAction() == CMailDlg::BILL_NONE; }));
            EXPECT_EQ(BoxText(), text);
        }
        EXPECT_EQ(m_mails.Find(3)->kind, CMailDlg::KIND_BILL_PAID);

        Select(2);
        ASSERT_TRUE(Pump([this] { return Text("AttachRcvName") == Gbk("贺卡"); }));
        Click("SaveAttachment");
        // The first save ends with the bag grown to 48 and not with the item taken, so the button
        // is clicked again for the attachment itself.
        ASSERT_TRUE(Pump([this] { return Local().bagSlots == 48; }));
        m_ui.CloseMessageBox();
        Click("SaveAttachment");
        ASSERT_TRUE(Pump([this] { return m_mails.Find(2)->attachCode == MAIL_NO_ATTACHMENT; }));

        Select(4);
        ASSERT_TRUE(Pump([this] { return Text("AttachRcvName") == Gbk("小猫"); }));
        // Kind 17 is the box that result -10 opens in the test above, a failure that leaves the
        // partner in the mail, so it is named and saved a second time. After the second round the
        // attachment is gone.
        for (const int32_t boxKind : {17, 1}) {
            m_ui.CloseMessageBox();
            Click("SaveAttachment");
            Type("Petname", "Lucky");
            Click("nameok");
            ASSERT_TRUE(Pump([this, boxKind] {
                return m_ui.GetMessageBox() != nullptr &&
                       m_ui.GetMessageBox()->GetKind() == boxKind;
            }));
        }
        EXPECT_EQ(m_mails.Find(4)->attachCode, MAIL_NO_ATTACHMENT);

        m_ui.CloseMessageBox();
        Select(1);
        Click("DelMail");
        Answer(NOTICE_OK);
        ASSERT_TRUE(Pump([this] { return m_mails.Find(1) == nullptr; }));
        Click("DelAllMail");
        Answer(NOTICE_OK);
        // The wait is for the friend-added message, so the delete-all reply and the last list page
        // must have come before it for the checks below to hold.
        ASSERT_TRUE(Pump([this] { return m_queue.Count() == 1; }));
        EXPECT_EQ(m_mails.Count(), 0u);
        EXPECT_FALSE(m_dlg->HoldsScreen());
    });
}

}  // namespace

// The list control's own search, which the mailbox's replies rely on.
TEST(CtlListCtrlFindItem, FindsTheFirstRowWhoseFirstCellMatchesExactly) {
    Ctl2D::CCtlReportList list;
    EXPECT_EQ(list.FindItem("1"), -1);
    list.AddItem("12");
    list.AddItem("1");
    list.AddItem("1");
    // Row 0 holds 12, which begins with 1 but is no match, and rows 1 and 2 both hold 1, so the
    // first of them is returned. Looking up a mail by its id needs this: a prefix match could pick
    // mail 12 for mail 1.
    EXPECT_EQ(list.FindItem("1"), 1);
    EXPECT_EQ(list.FindItem("12"), 0);
    EXPECT_EQ(list.FindItem("2"), -1);
}
