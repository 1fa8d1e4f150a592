// The inventory's invitation and birthday-card window and its veviv radar, on the sample data's
// own layout, with the test as the router: the friend list goes to the friend name list first
// and then to the dialog, as the client hands it on. Sends are caught.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "ItemDlgFixture.h"
#include "ItemDlgScriptFixture.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ChannelList.h"
#include "gamedata/social/FriendNameList.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"

namespace {

// Builds the server's messages by hand, feeds them to the inventory dialog, and checks what it
// shows and sends. Route passes a message to the owned items, then the friend names, then the
// dialog, so both lists are up to date when the dialog reacts. Sends land in m_sent, and notices
// are read from the message box in m_ui. The helpers clear m_sent once the dialog is open, so
// later checks see just what their own steps caused. The radar tests add channel names to the same
// fixture, and the last tests replay both features against a scripted server.
constexpr int32_t WEDDING  = 100052;
constexpr int32_t BIRTHDAY = 100725;

// An item bag (7018) of cards: each pair is {code, count}.
CMsg Cards(std::initializer_list<std::pair<int32_t, uint16_t>> cards) {
    MsgWriter msg(MSG_ITEM_LIST_APPEND);
    msg.i32(0).u8(0).i32(static_cast<int32_t>(cards.size()));  // no certificate, no mail hint
    // Slots count up from 101 in the order of the pairs: the first pair gets 101, the second 102.
    // Slots are the server's numbers, while UseItem counts rows from 0.
    uint16_t slot = 101;
    for (const auto& [code, count] : cards) {
        // The field order is fixed: slot, code, count, expired flag, validity, currency, name,
        // level, worn flag. A field left out or given another width would shift all that follow
        // it.
        msg.u16(slot).i32(code).u16(count).u8(0).str(Gbk("永久")).u8(0).str("card").u16(1).u8(0);
        ++slot;
    }
    return msg.Get();
}

CMsg Friends(const std::vector<std::string>& names) {
    MsgWriter msg(MSG_FRIEND_LIST);
    // The count has to match the rows written below, since a reader has nothing else here to tell
    // it where the list ends.
    msg.i32(0).i32(static_cast<int32_t>(names.size()));
    for (const std::string& name : names) {
        msg.str(name).u8s({0, 0}).i32(0);  // two flags, no intimacy
    }
    return msg.Get();
}

CMsg RadarResult(const std::string& name, int32_t result, int32_t server = 0, int32_t channel = 0) {
    MsgWriter msg(MSG_RADAR_RESULT);
    msg.str(name).i32(result);
    // Server and channel follow on result 0 alone; with another result the body ends after the
    // result, so those two arguments are dropped.
    if (result == 0) {
        msg.i32(server).i32(channel);
    }
    return msg.Get();
}

class ItemDlgInvitationTest : public CItemDlgFixture<CItemDlg> {
public:
    // Members of this class are destroyed before the base destructor runs, so the base's own reset
    // would come after m_friends and m_channels are gone. The dialog is freed here, while both
    // still exist.
    ~ItemDlgInvitationTest() override { m_dlg.reset(); }

    CItemDlg& Open() {
        OpenDialog();
        // Opening makes requests of its own; they are dropped so that a test can compare m_sent
        // exactly.
        m_sent.clear();
        return *m_dlg;
    }
    // The router's order: the owned items and the friend names first, then the dialog.
    void Route(CMsg msg) {
        // Clear puts reading back at the first field and keeps the body. It comes before each of
        // the three readers, as each one would otherwise start where the last one stopped.
        msg.Clear();
        m_items.OnMsg(msg);
        msg.Clear();
        m_friends.OnMsg(msg);
        msg.Clear();
        m_dlg->OnMsg(&msg);
    }
    // The dialog with friends and cards, its window opened by a use of the card.
    void OpenWithCards(int32_t code, uint16_t cards, const std::vector<std::string>& friends) {
        Open();
        // Friends and cards both arrive before the use, so the window opens with its rows and its
        // count in place. The card is the one item routed, hence row 0.
        Route(Friends(friends));
        Route(Cards({{code, cards}}));
        m_dlg->UseItem(0);
        m_sent.clear();
    }
    Ctl2D::CCtlReportList* List(const std::string& name) {
        return dynamic_cast<Ctl2D::CCtlReportList*>(Control(name));
    }
    void Type(const std::string& edit, const std::string& text) {
        // A cast to a reference throws on a control of another type, so a changed layout stops the
        // test here instead of giving a null pointer.
        dynamic_cast<Ctl2D::CCtlEdit&>(*Control(edit)).GetTextEngine()->SetText(text.c_str());
    }
    std::string Typed(const std::string& edit) {
        return dynamic_cast<Ctl2D::CCtlEdit&>(*Control(edit)).GetTextEngine()->GetText();
    }
    // A check box lets the first event after it was shown go by: the mouse comes over it first.
    void ClickInviteAll() {
        auto* const window = dynamic_cast<Ctl2D::CCtlWindow*>(Control("InviteAll"));
        float       xy[2]  = {0, 0};
        window->GetScreenPos(xy);
        // The move lands four pixels inside the box's top left corner. It is the event that the
        // box lets go by, which leaves the click to count.
        m_ui.HandleInput(MouseEvent(INPUT_MOUSE_MOVE, static_cast<int32_t>(xy[0]) + 4,
                                    static_cast<int32_t>(xy[1]) + 4));
        ClickControl(window);
    }
    bool InviteAllTicked() {
        return dynamic_cast<Ctl2D::CCtl3StateButton&>(*Control("InviteAll")).IsChecked();
    }
    // Ticks a row as a click does: the list toggles it, then tells the dialog.
    void Tick(int32_t row) {
        // Both calls are needed: the list holds the tick, while the dialog's count and labels
        // follow from its handler. A second Tick of the same row takes the tick off.
        List("InviteFriendList")->SelectItem(row);
        m_dlg->OnInviteFriendClick(row);
    }
    std::vector<std::string> Column(const std::string& list, int32_t column) {
        std::vector<std::string>     names;
        Ctl2D::CCtlReportList* const l = List(list);
        for (int32_t row = 0; row < l->GetItemCount(); ++row) {
            std::string name;
            l->GetCellText(row, column, &name);
            names.push_back(name);
        }
        return names;
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetText() : "<no box>";
    }
    bool Shown(const std::string& name) { return Control(name)->IsShownFlag(); }
    bool Enabled(const std::string& name) { return !Control(name)->IsDisabled(); }

    // Holds the names apart from the dialog, so a dialog created later can fill its lists from
    // here without a new message.
    CFriendNameList m_friends;
    CChannelList    m_channels;
};

// --- invitations and birthday cards
// ---------------------------------------------------------------

TEST_F(ItemDlgInvitationTest, EachCardOpensTheWindowWithItsCountAndPicture) {
    struct Case {
        int32_t     code;
        uint16_t    cards;
        const char* picture;
        const char* other;
    };
    // The picture names do not follow the card names: the wedding card shows BirthDayCard2 and the
    // birthday card BirthDayCard. Both directions are checked, so one picture must also hide the
    // other.
    for (const Case c : {Case{WEDDING, 4, "BirthDayCard2", "BirthDayCard"},
                         Case{BIRTHDAY, 2, "BirthDayCard", "BirthDayCard2"}}) {
        SCOPED_TRACE(c.code);
        OpenWithCards(c.code, c.cards, {"Ann"});
        EXPECT_TRUE(Shown("WinInvitation"));
        EXPECT_TRUE(Enabled("WinInvitation"));
        // The main window is disabled while the card window is up and gets its input back when
        // that one closes.
        EXPECT_FALSE(Enabled("WinItemMain"));
        EXPECT_EQ(Text("InvitationNumRest"), std::to_string(c.cards));
        EXPECT_EQ(Text("InvitationReceiver"), Gbk("0 位好友"));
        EXPECT_TRUE(Shown(c.picture));
        EXPECT_FALSE(Shown(c.other));
        EXPECT_TRUE(m_sent.empty());
    }
}

TEST_F(ItemDlgInvitationTest, TickingEveryRowTicksInviteAllAndInviteAllTicksEveryRow) {
    OpenWithCards(WEDDING, 5, {"Ann", "Bob", "Cat"});
    Tick(0);
    Tick(2);
    // Two of three rows are ticked, in an order with a gap, so the box has to follow the count and
    // not the last row clicked.
    EXPECT_FALSE(InviteAllTicked());
    EXPECT_EQ(Text("InvitationReceiver"), Gbk("2 位好友"));
    Tick(1);  // the last one
    EXPECT_TRUE(InviteAllTicked());
    EXPECT_EQ(Text("InvitationReceiver"), Gbk("3 位好友"));
    Tick(1);  // untick
    EXPECT_FALSE(InviteAllTicked());
    EXPECT_EQ(m_dlg->GetInviteChosen(), 2);

    // Rows 0 and 2 are still ticked here. The box must add row 1 to them; toggling each row
    // instead would leave one ticked, not three.
    ClickInviteAll();
    EXPECT_TRUE(InviteAllTicked());
    EXPECT_EQ(List("InviteFriendList")->GetSelCount(), 3);
    EXPECT_EQ(Text("InvitationReceiver"), Gbk("3 位好友"));
    ClickInviteAll();
    EXPECT_FALSE(InviteAllTicked());
    EXPECT_EQ(List("InviteFriendList")->GetSelCount(), 0);
    EXPECT_EQ(Text("InvitationReceiver"), Gbk("0 位好友"));
}

TEST_F(ItemDlgInvitationTest, TooFewCardsOrNoFriendSendsNothing) {
    struct Case {
        int32_t     code;
        uint16_t    cards;
        int32_t     ticked;
        const char* text;
    };
    const Case cases[] = {
        {WEDDING, 2, 3, "喜帖数量不足,请去商城购买"},
        {BIRTHDAY, 1, 2, "生日卡数量不足"},
        {WEDDING, 5, 0, "请选择要邀请的好友"},
    };
    // A card is needed for each ticked friend: 2 cards for 3 friends and 1 for 2 are refused
    // whole, not sent as far as the cards go. With 5 cards and no tick, the friends are what is
    // missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OpenWithCards(c.code, c.cards, {"Ann", "Bob", "Cat"});
        for (int32_t row = 0; row < c.ticked; ++row) {
            Tick(row);
        }
        m_dlg->OnSendInvitation();
        EXPECT_EQ(BoxText(), Gbk(c.text));
        EXPECT_TRUE(m_sent.empty());
        m_ui.CloseMessageBox();  // the box holds the dialogs while it is up
        EXPECT_TRUE(Enabled("WinInvitation"));
    }
}

TEST_F(ItemDlgInvitationTest, OneMailGoesToEachTickedFriendAndTheLastReplySumsThemUp) {
    // The word list is static and not part of the fixture, so it has to be set before the send and
    // set again at the end.
    CWordFilter::SetList(Gbk("坏蛋\n"));
    struct Case {
        int32_t     code;
        uint8_t     kind;
        const char* summary;
    };
    for (const Case c : {Case{WEDDING, 1, "共发送5份喜事贴，其中3份发送成功"},
                         Case{BIRTHDAY, 2, "共发送5份生日帖，其中3份发送成功"}}) {
        SCOPED_TRACE(c.code);
        // Six friends but five ticks: Fay must get nothing. The second name is GBK text, to show
        // that a name of multi-byte characters reaches the mail unchanged.
        const std::vector<std::string> friends = {"Ann", Gbk("小白"), "Cat", "Dan", "Eve", "Fay"};
        // Five cards for five ticks is the bound at which sending is still allowed.
        OpenWithCards(c.code, 5, friends);
        for (int32_t row = 0; row < 5; ++row) {
            Tick(row);
        }
        Type("InvitationTitle", Gbk("喜事"));
        Type("InvitationText", Gbk("坏蛋也来"));
        m_dlg->OnSendInvitation();
        ASSERT_EQ(m_sent.size(), 5u);
        for (size_t i = 0; i < m_sent.size(); ++i) {
            CMsg mail = m_sent[i];
            mail.Clear();
            std::string name, title, text;
            uint8_t     kind = 0;
            // The mail's body is name, title and text, then one byte for the kind of card: 1 for a
            // wedding, 2 for a birthday.
            mail >> name >> title >> text;
            mail.ReadData(&kind, 1);
            EXPECT_EQ(mail.GetID(), MSG_MAIL_SEND);
            EXPECT_EQ(name, friends[i]);
            EXPECT_EQ(title, Gbk("喜事"));
            // The masked word is two characters, four bytes in GBK, and becomes two stars: one
            // star for a character, not for a byte.
            EXPECT_EQ(text, "**" + Gbk("也来")) << "the filter masks what goes to others";
            EXPECT_EQ(kind, c.kind);
            EXPECT_FALSE(mail.IsBad());
        }
        EXPECT_TRUE(Shown("WinInvitation"));
        EXPECT_FALSE(Enabled("WinInvitation")) << "waiting for the replies";
        m_sent.clear();
        // Four of the five replies: the dialog counts them and keeps the window up without a box.
        // The fifth makes it 0, -1, 0, -1, 0; three zeros give "5 sent, 3 of them successful".
        for (const int32_t result : {0, -1, 0, -1}) {
            Route(IntsMsg(MSG_MAIL_SENT, {result}));
        }
        EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
        EXPECT_TRUE(Shown("WinInvitation"));
        Route(IntsMsg(MSG_MAIL_SENT, {0}));
        EXPECT_EQ(BoxText(), Gbk(c.summary));
        EXPECT_FALSE(Shown("WinInvitation"));
        EXPECT_EQ(Typed("InvitationTitle"), "");
        EXPECT_EQ(Text("InvitationNumRest"), "");
        EXPECT_EQ(List("InviteFriendList")->GetSelCount(), 0);
        // Mails use up cards, so the dialog asks for the item list again, once for the whole batch
        // and not for each reply.
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ITEM_LIST_MORE});
        m_ui.CloseMessageBox();
        EXPECT_TRUE(Enabled("WinItemMain"));
        m_sent.clear();
        Route(IntsMsg(MSG_MAIL_SENT, {0}));  // one too many
        EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
        EXPECT_TRUE(m_sent.empty());
    }
    CWordFilter::SetList("");
}

TEST_F(ItemDlgInvitationTest, RepliesAreIgnoredWhileTheWindowIsHiddenOrNothingWasSent) {
    OpenWithCards(WEDDING, 5, {"Ann", "Bob"});
    Route(IntsMsg(MSG_MAIL_SENT, {0}));  // shown, nothing sent
    Tick(0);
    Tick(1);
    m_dlg->OnSendInvitation();
    ASSERT_EQ(m_sent.size(), 2u);
    // Closes the window with two replies still due.
    m_dlg->OnCloseInvitation();
    EXPECT_TRUE(Enabled("WinItemMain"));
    m_sent.clear();
    Route(IntsMsg(MSG_MAIL_SENT, {0}));
    // Two replies would complete the batch of two if they were counted, so the absence of a box
    // shows that a hidden window ignores them.
    Route(IntsMsg(MSG_MAIL_SENT, {0}));
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_dlg->GetInviteSent(), 2) << "the counters wait for the next send";
}

TEST_F(ItemDlgInvitationTest, EveryFriendListRefillsBothListsWhole) {
    Open();
    EXPECT_EQ(List("InviteFriendList")->GetItemCount(), 0);
    const std::vector<std::string> first = {"Ann", "Bob", "Cat"};
    Route(Friends(first));
    Route(Cards({{WEDDING, 5}}));
    m_dlg->UseItem(0);
    Tick(0);
    Tick(1);
    Tick(2);
    ASSERT_TRUE(InviteAllTicked());
    // The first three names stay the same, so a tick kept by row or by name would show up below.
    const std::vector<std::string> second = {"Ann", "Bob", "Cat", "Dan"};
    Route(Friends(second));
    // The friend's name is in column 2 of the invitation list but in column 0 of the banner list.
    EXPECT_EQ(Column("InviteFriendList", 2), second);
    EXPECT_EQ(Column("BannerObjList", 0), second);
    // The ticks went with the old rows: ticking the new rows counts from none.
    EXPECT_FALSE(InviteAllTicked());
    EXPECT_EQ(Text("InvitationReceiver"), Gbk("0 位好友"));
    Tick(3);
    // Three old ticks carried over would make this 4.
    EXPECT_EQ(m_dlg->GetInviteChosen(), 1);

    // A dialog made after the list came fills itself at creation.
    Open();
    // Nothing has been routed to this new dialog, so its rows come from the names kept outside it.
    EXPECT_EQ(Column("InviteFriendList", 2), second);
    EXPECT_EQ(Column("BannerObjList", 0), second);
}

// --- the veviv radar ----------------------------------------------------------------------------

class ItemDlgRadarTest : public ItemDlgInvitationTest {
public:
    // A radar result carries a server and a channel by index, and the dialog shows their names.
    // This gives it names to find: server 0, with channel 0 as "ch1" and channel 1 as "ch2".
    ItemDlgRadarTest() {
        MsgWriter channels(1003);
        channels.i32(2).u8(0);  // two channels, the list not kept
        for (const uint16_t index : {uint16_t{0}, uint16_t{1}}) {
            channels.i16(0).u16(index).str("ch" + std::to_string(index + 1)).i32s({0, 0, 0, 0});
        }
        channels.str("");
        m_channels.OnChannelList(channels.Get());
        m_channels.SetServerName(0, Gbk("一区").c_str());
    }
    // The radar window opened by a right press on its equipped row (category 1, row 2).
    void OpenRadar() {
        Open();
        m_dlg->OnEquippedRadarPress(Control("ItemEquippedButton2"));
    }
    void Search(const std::string& nickname) {
        Type("RadarObj", nickname);
        m_dlg->OnUseRadar();
    }
};

TEST_F(ItemDlgRadarTest, OnlyTheRadarRowOpensTheWindow) {
    Open();
    m_dlg->OnEquippedRadarPress(Control("ItemEquippedButton1"));  // the loudspeaker
    EXPECT_FALSE(Shown("WinRadarUse"));
    // The same button means another item once the category changes. The press must therefore check
    // the category as well as the row, and work again after CloseCards.
    m_dlg->SelectMCards();  // the rows show cards now
    m_dlg->OnEquippedRadarPress(Control("ItemEquippedButton2"));
    EXPECT_FALSE(Shown("WinRadarUse"));
    m_dlg->CloseCards();
    m_dlg->OnEquippedRadarPress(Control("ItemEquippedButton2"));
    EXPECT_TRUE(Shown("WinRadarUse"));
    EXPECT_TRUE(Enabled("WinRadarUse"));
    EXPECT_FALSE(Enabled("WinItemMain"));
}

TEST_F(ItemDlgRadarTest, AnEmptyNicknameAsksForOneAndKeepsTheWindow) {
    OpenRadar();
    Search("");
    EXPECT_EQ(BoxText(), Gbk("请输入搜索对象"));
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(Shown("WinRadarUse"));
    // No request went out, so the dialog must not wait for a reply; otherwise the window would
    // stay disabled after the box closes.
    EXPECT_FALSE(m_dlg->IsRadarWaiting());
    m_ui.CloseMessageBox();
    EXPECT_TRUE(Enabled("WinRadarUse"));
}

TEST_F(ItemDlgRadarTest, EachResultShowsItsTextRefreshesAndCloses) {
    const std::string found = Gbk("超级雷达搜索到玩家");
    struct Case {
        const char* name;
        CMsg        reply;
        std::string text;  // empty: no box
    };
    // A server index of -1 or 40 finds no name, and then the channel is left out too. Channel 9 on
    // a known server drops just the channel. "%s%n" has to appear as it stands: the name is not
    // used as a format. It also differs from the typed "Bob", so the text takes its name from the
    // reply.
    const Case cases[] = {
        {"found", RadarResult("Bob", 0, 0, 1), found + "Bob" + Gbk("在\r\n一区") + "ch2"},
        {"no server", RadarResult("Bob", 0, -1, 1), found + "Bob" + Gbk("在\r\n")},
        {"unknown server", RadarResult("Bob", 0, 40, 0), found + "Bob" + Gbk("在\r\n")},
        {"unknown channel", RadarResult("Bob", 0, 0, 9), found + "Bob" + Gbk("在\r\n一区")},
        {"offline", RadarResult("%s%n", 1), found + "%s%n" + Gbk("不在线")},
        {"not found", RadarResult("Bob", 2), Gbk("超级雷达未搜索到玩家") + "Bob"},
        {"no radar", RadarResult("Bob", 3), Gbk("请去商城购买超级雷达")},
        {"other", RadarResult("Bob", 7), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenRadar();
        Search("Bob");
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_RADAR_SEARCH});
        CMsg search = m_sent[0];
        search.Clear();
        std::string asked;
        search >> asked;
        EXPECT_EQ(asked, "Bob");
        // The window stays disabled until the result comes, so a second search cannot start.
        EXPECT_FALSE(Enabled("WinRadarUse"));
        m_sent.clear();
        Route(c.reply);
        if (c.text.empty()) {
            EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
        } else {
            EXPECT_EQ(BoxText(), c.text);
        }
        // All results refresh the player and then the items, even one with no text such as 7. The
        // extra parentheses keep the macro from splitting its arguments at the comma in the
        // braces.
        EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST, MSG_ITEM_LIST_MORE}));
        EXPECT_FALSE(Shown("WinRadarUse"));
        EXPECT_EQ(Typed("RadarObj"), "");
        m_ui.CloseMessageBox();
        EXPECT_TRUE(Enabled("WinItemMain"));
    }
}

TEST_F(ItemDlgRadarTest, AResultForASearchItNeverMadeLeavesTheInventoryAlone) {
    OpenRadar();
    Type("RadarObj", "Bob");
    Route(RadarResult("Ann", 0, 0, 0));  // the player panel's search
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(Shown("WinRadarUse"));
    EXPECT_EQ(Typed("RadarObj"), "Bob");

    m_dlg->OnUseRadar();
    // The body ends after the name. Such a reply must not end the wait, or the real result after
    // it would be ignored.
    Route(MsgWriter(MSG_RADAR_RESULT).str("Bob").Get());  // no result: still waiting
    EXPECT_TRUE(m_dlg->IsRadarWaiting());
    Route(RadarResult("Bob", 1));
    EXPECT_FALSE(m_dlg->IsRadarWaiting());
    m_ui.CloseMessageBox();
    m_sent.clear();
    Route(RadarResult("Bob", 2));  // answered already
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    EXPECT_TRUE(m_sent.empty());
}

}  // namespace

// --- against the test server's scripts ----------------------------------------------------------

namespace {

// Built on the radar fixture, which is itself an invitation fixture, so one class serves both
// scripts.
class ItemDlgInvitationScript : public CItemDlgScript<ItemDlgRadarTest> {};

TEST_F(ItemDlgInvitationScript, ThreeInvitationsAreMailedAndCounted) {
    RunScript("item_invite.lua", [this] {
        Open();
        // Cards and friends come in separate messages. Both waits have to pass before the use and
        // the "all" click, or the window would open with too few of either. A failed ASSERT leaves
        // just this lambda.
        ASSERT_TRUE(Pump([this] { return m_dlg->GetWeddingCards() == 3; }));
        ASSERT_TRUE(Pump([this] { return List("InviteFriendList")->GetItemCount() == 3; }));
        m_dlg->UseItem(0);
        ClickInviteAll();
        Type("InvitationTitle", Gbk("喜事"));
        Type("InvitationText", Gbk("请来喝喜酒"));
        m_dlg->OnSendInvitation();
        // The window hides on the last reply, so this waits for all three.
        ASSERT_TRUE(Pump([this] { return !Shown("WinInvitation"); }));
        EXPECT_EQ(BoxText(), Gbk("共发送3份喜事贴，其中2份发送成功"));
    });
}

TEST_F(ItemDlgInvitationScript, EachRadarResultRefreshes) {
    RunScript("item_radar.lua", [this] {
        OpenRadar();
        for (const char* name : {"Bob", "Ann", "Nobody", "Bob"}) {
            SCOPED_TRACE(name);
            Search(name);
            ASSERT_TRUE(Pump([this] { return !m_dlg->IsRadarWaiting(); }));
            m_ui.CloseMessageBox();
            // Each result closes the window, so it is opened again for the next name, after the
            // box that holds the dialogs is gone.
            m_dlg->OnEquippedRadarPress(Control("ItemEquippedButton2"));
        }
    });
}

}  // namespace
