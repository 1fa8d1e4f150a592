// The dialogs that start a shared house on the sample data's own layouts and pictures, with the
// test as their owner: the chooser, the invitation of a hall player and the roommate board. The
// test hands them their messages as the hall does and reads what they send.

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
#include "dialog/cohabit/CohabitInvitDlg.h"
#include "dialog/cohabit/CohabitTaskDlg.h"
#include "dialog/cohabit/CreateCohabitionDlg.h"
#include "dialog/cohabit/SearchRoommateDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/house/HouseTaskTable.h"
#include "gamedata/house/PostCache.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

struct HallUser {
    std::string name;
    uint16_t    level  = 20;
    uint8_t     gender = 1;
    uint8_t     room   = 255;
};

CMsg HallUsers(const std::vector<HallUser>& users, uint8_t more) {
    MsgWriter msg(MSG_CHANNEL_USERS);
    msg.i32(static_cast<int32_t>(users.size())).u8(more);
    for (const HallUser& u : users) {
        msg.str(u.name).u16(u.level).u8(u.gender).u8(0).u8(u.room).i32(0).u8(0).u8(0);
        msg.i32(0).i32(0);
    }
    return msg.Get();
}

CMsg FriendNames(const std::vector<std::string>& names) {
    MsgWriter msg(MSG_FRIEND_LIST);
    msg.i32(0).i32(static_cast<int32_t>(names.size()));
    for (const std::string& name : names) {
        msg.str(name).u8(1).u8(0).i32(0);
    }
    return msg.Get();
}

// 13017 and 13019: the code, and on success the post.
CMsg PostReply(uint16_t id, int32_t code, int32_t postId = 0, const std::string& title = "") {
    MsgWriter msg(id);
    msg.i32(code);
    if (code == 0) {
        msg.i32(postId).str("2026").str(title);
    }
    return msg.Get();
}

CMsg PostText(int32_t code, const std::string& content) {
    MsgWriter msg(MSG_ROOMMATE_POST_TEXT);
    msg.i32(code);
    if (code == 0) {
        msg.str(content);
    }
    return msg.Get();
}

PostRecord Post(int32_t id, const char* poster, const char* title, uint8_t male = 1) {
    PostRecord post;
    post.postId = id;
    SetText(post.posterName, poster);
    post.styleFlag = male;
    SetText(post.postText1, "2026");
    SetText(post.postText2, title);
    return post;
}

class CohabitDialogs : public CNoticeFixture {
protected:
    CohabitDialogs() {
        for (const char* set : {"CohabitDlg/CohabitCreateDlg", "CohabitDlg/CohabitInvitDlg",
                                "CohabitDlg/CohabitCollectDlg"}) {
            PrepareSet(set);
        }
        for (const char* layout : {"CohabitDlg/CohabitCreateDlg/createcohabition.xml",
                                   "CohabitDlg/CohabitCreateDlg/CohabitTaskDlg.xml",
                                   "CohabitDlg/CohabitInvitDlg/CohabitInvitDlg.xml",
                                   "CohabitDlg/CohabitCollectDlg/SearchRoommate.xml"}) {
            PrepareLayout(layout);
        }
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
    }
    ~CohabitDialogs() override {
        m_dlg.reset();
        CWordFilter::SetList("");
    }

    template <typename Dialog>
    Dialog& Open() {
        m_dlg = std::make_unique<Dialog>();
        for (int i = 0; i < 8 && !m_dlg->IsClosed(); ++i) {
            m_dlg->Run();
            Frame(50);
        }
        return static_cast<Dialog&>(*m_dlg);
    }
    void RunUntilClosed() {
        for (int i = 0; i < 20 && !m_dlg->IsClosed(); ++i) {
            m_dlg->Run();
            Frame(50);
        }
    }
    // The friend names reach the name list before the dialog, as the router hands them.
    void Route(CMsg& msg) {
        msg.Clear();
        if (msg.GetID() == MSG_FRIEND_LIST) {
            m_friends.OnMsg(msg);
            msg.Clear();
        } else if (msg.GetID() == MSG_COHABIT_POSTS) {
            m_posts.PutPostList(msg, "Me");  // the hall's part
            return;
        }
        if (m_dlg != nullptr) {
            m_dlg->OnMsg(&msg);
        }
    }
    void Deliver(CMsg msg) { Route(msg); }

    Ctl2D::CCtlEventSink*  Control(const char* name) { return m_ui.FindControl(name); }
    Ctl2D::CCtlReportList* List(const char* name) {
        return dynamic_cast<Ctl2D::CCtlReportList*>(Control(name));
    }
    std::vector<std::string> Rows(const char* list, int32_t column) {
        std::vector<std::string>     rows;
        Ctl2D::CCtlReportList* const l = List(list);
        for (int32_t row = 0; l != nullptr && row < l->GetItemCount(); ++row) {
            std::string text;
            l->GetCellText(row, column, &text);
            rows.push_back(text);
        }
        return rows;
    }
    void Click(const char* name) {
        Ctl2D::CCtlEventSink* const control = Control(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(0, control, 0);
    }
    void SelectRow(const char* name, int32_t row) {
        auto* const list = List(name);
        ASSERT_NE(list, nullptr) << name;
        list->SelectItem(row);
        list->m_onRowClick.Invoke(list, row);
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
    bool Checked(const char* name) {
        auto* const button = dynamic_cast<Ctl2D::CCtl3StateButton*>(Control(name));
        return button != nullptr && button->IsChecked();
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<no box>";
    }
    void Answer(int32_t answer) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(answer);
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }
    CMsg LastSent() const {
        CMsg copy = m_sent.back();
        copy.Clear();
        return copy;
    }
    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }

    CPlayerInfoMgr               m_players;
    CFriendNameList              m_friends;
    CFamilyMgr                   m_family;
    CPostCache                   m_posts;
    CMyItemList                  m_items;
    std::unique_ptr<CDialogBase> m_dlg;
};

// --- the chooser ------------------------------------------------------------------------------

TEST_F(CohabitDialogs, TheChooserRecordsOneChoiceAndClosesSendingNothing) {
    const struct {
        const char* button;
        bool        invite, board;
    } cases[] = {{"invition", true, false}, {"collection", false, true}, {"close", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto& chooser = Open<CCreateCohabitionDlg>();
        ASSERT_TRUE(chooser.IsCreated());
        EXPECT_FALSE(chooser.IsClosed());
        Click(c.button);
        RunUntilClosed();
        EXPECT_TRUE(chooser.IsClosed());
        EXPECT_EQ(chooser.IsInviteChosen(), c.invite);
        EXPECT_EQ(chooser.IsBoardChosen(), c.board);
        m_dlg.reset();
        EXPECT_EQ(Control("invition"), nullptr) << "the layout went with the chooser";
    }
    EXPECT_TRUE(m_sent.empty());
}

// --- the invitation ---------------------------------------------------------------------------

TEST_F(CohabitDialogs, AnEmptyHallGivesEmptyListsOnTheEverybodyTab) {
    Open<CCohabitInvitDlg>();
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_CHANNEL_USERS_REQUEST});
    for (const char* list : CCohabitInvitDlg::LISTS) {
        EXPECT_FALSE(Shown(list)) << list << " waits for the list";
    }
    Deliver(HallUsers({{"Me"}}, 0));  // only the local player
    for (const char* list : CCohabitInvitDlg::LISTS) {
        EXPECT_EQ(List(list)->GetItemCount(), 0) << list;
    }
    EXPECT_TRUE(Checked("allpeople"));
    EXPECT_TRUE(Shown("AllUserList"));
    EXPECT_TRUE(Enabled("AllUserList"));
    EXPECT_FALSE(Shown("CoupleList"));
}

// Pages wait for the last; players in a room are never offered; a page after a last page starts
// a new list instead of doubling every row.
TEST_F(CohabitDialogs, TheHallListFillsOnItsLastPageAndANewListReplacesIt) {
    auto& dlg = Open<CCohabitInvitDlg>();
    Deliver(HallUsers({{"Ann"}, {"Bob", 20, 1, 7}}, 1));
    EXPECT_EQ(List("AllUserList")->GetItemCount(), 0) << "more pages follow";
    Deliver(HallUsers({{"Cid"}}, 0));
    EXPECT_EQ(Rows("AllUserList", 0), (std::vector<std::string>{"Ann", "Cid"}));
    Deliver(HallUsers({{"Dan"}, {"Ann"}}, 0));  // a second 2010's answer
    EXPECT_EQ(Rows("AllUserList", 0), (std::vector<std::string>{"Dan", "Ann"}));
    EXPECT_EQ(dlg.GetCandidates().size(), 2u);

    // A count the body cannot hold changes nothing; a long name is cut on a whole character.
    CMsg          lie  = HallUsers({{"Eve"}}, 0);
    const int32_t many = 1000;
    std::memcpy(const_cast<uint8_t*>(lie.GetBody()), &many, 4);
    Deliver(std::move(lie));
    EXPECT_EQ(Rows("AllUserList", 0), (std::vector<std::string>{"Dan", "Ann"}));
    const std::string longName = std::string(15, 'a') + Gbk("舞");
    Deliver(HallUsers({{longName}}, 0));
    EXPECT_EQ(Rows("AllUserList", 0), std::vector<std::string>{std::string(15, 'a')});
}

TEST_F(CohabitDialogs, EndlessHallPagesStopAtTheLimitAndTheListsStillFill) {
    auto&         dlg   = Open<CCohabitInvitDlg>();
    const int32_t pages = 6, perPage = 2000;
    for (int32_t p = 0; p < pages; ++p) {
        std::vector<HallUser> users;
        for (int32_t i = 0; i < perPage; ++i) {
            users.push_back({"u" + std::to_string(p * perPage + i)});
        }
        Deliver(HallUsers(users, 1));
    }
    Deliver(HallUsers({{"Zed"}}, 0));
    EXPECT_EQ(dlg.GetCandidates().size(), CCohabitInvitDlg::CANDIDATE_LIMIT);
    EXPECT_EQ(static_cast<size_t>(List("AllUserList")->GetItemCount()),
              CCohabitInvitDlg::CANDIDATE_LIMIT);
    Deliver(FriendNames({"U7", "u9999", "Zed"}));
    EXPECT_EQ(Rows("FriendUserList", 0), (std::vector<std::string>{"u7", "u9999"}))
        << "friends of what was kept, each found by its name";
}

TEST_F(CohabitDialogs, APartnerInTheHallOpensTheLoverTabAndOneInARoomIsNotOffered) {
    SetText(Local().loverName, "Bob");
    Open<CCohabitInvitDlg>();
    Deliver(HallUsers({{"Ann"}, {"Bob", 20, 1, 7}}, 0));
    EXPECT_TRUE(Checked("allpeople"));
    EXPECT_TRUE(Shown("AllUserList"));
    EXPECT_EQ(List("CoupleList")->GetItemCount(), 0);
    EXPECT_EQ(Rows("AllUserList", 0), std::vector<std::string>{"Ann"});

    Deliver(HallUsers({{"Ann"}, {"bob"}}, 0));  // in the hall now; names fold ASCII case
    EXPECT_TRUE(Checked("lover"));
    EXPECT_FALSE(Checked("allpeople"));
    EXPECT_TRUE(Shown("CoupleList"));
    EXPECT_FALSE(Shown("AllUserList"));
    EXPECT_EQ(Rows("CoupleList", 0), std::vector<std::string>{"bob"});
}

TEST_F(CohabitDialogs, LevelsAndGendersChooseTextsColoursAndPictures) {
    const struct {
        uint16_t    level;
        const char* text;
    } levels[] = {{1, "1"}, {195, "195"}, {196, "S1"}, {200, "S5"}, {65535, "???"}};
    for (const auto& l : levels) {
        EXPECT_EQ(CCohabitInvitDlg::LevelText(l.level), l.text) << l.level;
    }
    Open<CCohabitInvitDlg>();
    Deliver(HallUsers({{"Ann", 196, 0}, {"Bob", 65535, 1}, {"Cid", 30, 7}}, 0));
    const auto* const list = List("AllUserList");
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(Rows("AllUserList", 2), (std::vector<std::string>{"S1", "???", "30"}));
    EXPECT_EQ(list->GetRowData(0)->cells[3].colour, CCohabitInvitDlg::STAR_COLOUR);
    EXPECT_NE(list->GetRowData(1)->cells[3].colour, CCohabitInvitDlg::STAR_COLOUR);
    EXPECT_NE(list->GetRowData(0)->cells[1].texture, 0u) << "a woman's picture";
    EXPECT_NE(list->GetRowData(1)->cells[1].texture, 0u) << "a man's picture";
    EXPECT_NE(list->GetRowData(0)->cells[1].texture, list->GetRowData(1)->cells[1].texture);
    EXPECT_EQ(list->GetRowData(2)->cells[1].texture, 0u) << "no picture for another gender";
}

// Friends match with ASCII letters folded, never through a double-byte character's trail byte;
// a 2032 adds its names to those the name list had.
TEST_F(CohabitDialogs, FriendFlagsFoldAsciiCaseOnly) {
    const std::string upperTrail = "\x81\x41", lowerTrail = "\x81\x61";  // two GBK characters
    Deliver(FriendNames({"aBC", lowerTrail}));  // reaches the name list first; no dialog yet
    Open<CCohabitInvitDlg>();
    Deliver(HallUsers({{"Abc"}, {upperTrail}, {"Zed"}}, 0));
    EXPECT_EQ(Rows("FriendUserList", 0), std::vector<std::string>{"Abc"});
    Deliver(FriendNames({"zED"}));
    EXPECT_EQ(Rows("FriendUserList", 0), (std::vector<std::string>{"Abc", "Zed"}));
}

TEST_F(CohabitDialogs, TheInvitationAsksFirstAndATabSwitchForgetsTheChoice) {
    auto& dlg = Open<CCohabitInvitDlg>();
    Deliver(HallUsers({{"Ann"}, {"%s%n"}}, 0));
    m_sent.clear();
    SelectRow("AllUserList", 0);
    EXPECT_EQ(dlg.GetChosenName(), "Ann");
    Click("friend");
    EXPECT_EQ(dlg.GetChosenName(), "");
    EXPECT_TRUE(Shown("FriendUserList"));
    EXPECT_FALSE(Shown("AllUserList"));
    Click("bnt_OK");
    EXPECT_EQ(BoxText(), "请选择邀请对象");
    m_ui.CloseMessageBox();

    Click("allpeople");
    Click("housetype2");
    EXPECT_TRUE(Checked("housetype2"));
    EXPECT_FALSE(Checked("housetype1"));
    List("AllUserList")->m_onRowDoubleClick.Invoke(List("AllUserList"), 1);
    Click("bnt_OK");
    EXPECT_EQ(BoxText(), "您确定邀请%s%n成为您的同屋伙伴吗？") << "a name is never a format";
    EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), 3);
    Answer(NOTICE_CANCEL);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_FALSE(dlg.IsClosed());

    Click("bnt_OK");
    Answer(NOTICE_OK);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_COHABIT_INVITE_SEND});
    EXPECT_EQ(m_sentFlags.back(), 0);
    CMsg        sent = LastSent();
    std::string name;
    uint8_t     type = 0;
    sent >> name;
    MsgReadByte(sent, type);
    EXPECT_EQ(name, "%s%n");
    EXPECT_EQ(type, 2);
    EXPECT_FALSE(sent.IsBad());
    RunUntilClosed();
    EXPECT_TRUE(dlg.IsClosed());
}

TEST_F(CohabitDialogs, FamilyMembersInTheHallFillTheFamilyTab) {
    Local().hasFamily     = 1;
    m_family.GetMembers() = {{"Ann", 0}, {"Bob", 0}, {"Me", 255}};
    Open<CCohabitInvitDlg>();
    Deliver(HallUsers({{"Ann"}, {"Bob", 20, 1, 3}, {"Me"}}, 0));
    EXPECT_EQ(Rows("FamilyList", 0), std::vector<std::string>{"Ann"});
}

// --- the board --------------------------------------------------------------------------------

TEST_F(CohabitDialogs, AnEmptyBoardOffersANewPost) {
    Open<CSearchRoommateDlg>();
    EXPECT_EQ(List("CollectList")->GetItemCount(), 0);
    EXPECT_TRUE(Shown("Launch"));
    EXPECT_FALSE(Shown("LaunchEdit"));
    EXPECT_FALSE(Enabled("Revert"));
    EXPECT_FALSE(Shown("win_collectioncohabition"));
    EXPECT_FALSE(Shown("WinSendMail"));
    EXPECT_TRUE(m_sent.empty());
}

// The newest post heads the list; a post is read by its id, which the board keeps while the
// cache grows; the own post cannot be answered.
TEST_F(CohabitDialogs, PostsAreShownNewestFirstAndReadByTheirId) {
    m_posts.Add(Post(11, "Ann", "ann's", 0));
    m_posts.Add(Post(12, "Me", "mine"));
    m_posts.Add(Post(13, "Bob", "bob's"));
    m_posts.hasOwnPost = 1;
    m_posts.ownPost    = Post(12, "Me", "mine");
    auto& board        = Open<CSearchRoommateDlg>();
    EXPECT_EQ(Rows("CollectList", 2), (std::vector<std::string>{"Bob", "Me", "Ann"}));
    EXPECT_TRUE(Shown("LaunchEdit"));
    EXPECT_FALSE(Shown("Launch"));

    SelectRow("CollectList", 2);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOMMATE_POST_TEXT_REQUEST});
    int32_t id = 0;
    LastSent().ReadData(&id, 4);
    EXPECT_EQ(id, 11);
    for (int i = 0; i < 40; ++i) {
        m_posts.Add(Post(100 + i, "New", "grows"));  // the cache grows under the selection
    }
    Deliver(PostText(0, "looking for a roommate"));
    EXPECT_EQ(board.GetSelectedPostId(), 11);
    EXPECT_EQ(Text("LaunchName"), "Ann");
    EXPECT_EQ(Text("Title"), "ann's");
    EXPECT_EQ(Text("Info"), "looking for a roommate");
    EXPECT_TRUE(Enabled("Revert"));

    Deliver(PostText(-1, ""));  // a failure leaves the shown post
    EXPECT_EQ(Text("LaunchName"), "Ann");

    // The list was filled before the cache grew: its second row is still the own post.
    m_sent.clear();
    SelectRow("CollectList", 1);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOMMATE_POST_TEXT_REQUEST});
    LastSent().ReadData(&id, 4);
    EXPECT_EQ(id, 12);
    Deliver(PostText(0, "mine's text"));
    EXPECT_EQ(Text("LaunchName"), "Me");
    EXPECT_FALSE(Enabled("Revert")) << "no answer to one's own post";
}

TEST_F(CohabitDialogs, ANegativePostIdNeverReachesTheServer) {
    m_posts.Add(Post(-5, "Ann", "broken"));
    Open<CSearchRoommateDlg>();
    SelectRow("CollectList", 0);
    EXPECT_EQ(BoxText(), "征集贴信息错误！");
    m_ui.CloseMessageBox();
    Click("LaunchEdit");  // hidden, but without an own post its click must not send either
    EXPECT_EQ(BoxText(), "征集贴信息错误！");
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(CohabitDialogs, ThePostEditorSendsTitlesAndContentsUpToTheirLengths) {
    const struct {
        size_t      title, content;
        const char* box;  // null: sent
    } cases[] = {
        {40, 150, nullptr},
        {41, 150, "征集贴标题或者内容超过指定长度！"},
        {40, 151, "征集贴标题或者内容超过指定长度！"},
        {0, 10, "帖子标题不能为空"},
        {10, 0, "帖子内容不能为空"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.title) + "/" + std::to_string(c.content));
        m_sent.clear();
        Open<CSearchRoommateDlg>();
        Click("Launch");
        EXPECT_TRUE(Shown("win_collectioncohabition"));
        EXPECT_FALSE(Enabled("win1"));
        Type("CollectTitle", std::string(c.title, 't'));
        Type("collectInfo", std::string(c.content, 'c'));
        Click("btn_OK");
        const bool empty = c.title == 0 || c.content == 0;
        EXPECT_EQ(Shown("win_collectioncohabition"), empty)
            << "the editor stays for an empty field";
        if (c.box == nullptr) {
            ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOMMATE_POST_CREATE});
            CMsg        sent = LastSent();
            std::string title, content;
            sent >> title >> content;
            EXPECT_EQ(title.size(), c.title);
            EXPECT_EQ(content.size(), c.content);
        } else {
            EXPECT_TRUE(m_sent.empty());
            EXPECT_EQ(BoxText(), c.box);
        }
        m_ui.CloseMessageBox();
        m_dlg.reset();
    }
}

TEST_F(CohabitDialogs, ANewPostIsToldByItsCodeAndAnEditedOneHeadsTheList) {
    m_posts.Add(Post(11, "Ann", "ann's"));
    auto& board = Open<CSearchRoommateDlg>();
    const struct {
        int32_t     code;
        const char* box;
    } failures[] = {{-1, "数据库错误"}, {1, "失败，玩家已经有征集帖子"}, {7, "未知错误"}};
    for (const auto& f : failures) {
        Deliver(PostReply(MSG_ROOMMATE_POST_CREATED, f.code));
        EXPECT_EQ(BoxText(), f.box);
        m_ui.CloseMessageBox();
    }
    EXPECT_EQ(m_posts.hasOwnPost, 0);
    Deliver(PostReply(MSG_ROOMMATE_POST_CREATED, 0, 12, "mine"));
    EXPECT_EQ(m_posts.hasOwnPost, 1);
    EXPECT_EQ(m_posts.ownPost.postId, 12);
    EXPECT_STREQ(m_posts.ownPost.posterName, "Me");
    EXPECT_EQ(Rows("CollectList", 4), (std::vector<std::string>{"mine", "ann's"}));
    EXPECT_TRUE(Shown("LaunchEdit"));
    EXPECT_FALSE(Shown("Launch"));

    m_posts.Add(Post(13, "Bob", "bob's"));  // a newer post from the hall's list
    // Editing: the own text comes first, then the editor sends 13018.
    m_sent.clear();
    Click("LaunchEdit");
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOMMATE_POST_TEXT_REQUEST});
    EXPECT_TRUE(board.IsEditMode());
    Deliver(PostText(0, "old text"));
    EXPECT_TRUE(Shown("win_collectioncohabition"));
    EXPECT_EQ(Edit("CollectTitle"), "mine");
    EXPECT_EQ(Edit("collectInfo"), "old text");
    Type("CollectTitle", "mine again");
    Click("btn_OK");
    EXPECT_EQ(SentIds().back(), MSG_ROOMMATE_POST_EDIT);
    EXPECT_FALSE(board.IsEditMode());
    Deliver(PostReply(MSG_ROOMMATE_POST_EDITED, 5, 12, "ignored"));  // the board stays
    EXPECT_EQ(Rows("CollectList", 4), (std::vector<std::string>{"mine", "ann's"}));
    EXPECT_STREQ(m_posts.ownPost.postText2, "mine");
    Deliver(PostReply(MSG_ROOMMATE_POST_EDITED, 0, 12, "mine again"));
    EXPECT_EQ(Rows("CollectList", 4), (std::vector<std::string>{"mine again", "bob's", "ann's"}));
    EXPECT_STREQ(m_posts.ownPost.postText2, "mine again");
}

TEST_F(CohabitDialogs, AnAnswerByMailUsesTheEquippedPaperAndTheWordFilter) {
    CWordFilter::SetList("bad\n");
    m_posts.Add(Post(11, "Ann", "ann's"));
    Open<CSearchRoommateDlg>();
    SelectRow("CollectList", 0);
    Deliver(PostText(0, "hi"));
    const struct {
        bool    ownsItems;
        int32_t paperCode;
        int32_t sent;
    } papers[] = {{false, 100729, 0}, {true, 100729, 3}, {true, 123, 0}};
    for (const auto& p : papers) {
        SCOPED_TRACE(p.sent);
        m_items.items.clear();
        if (p.ownsItems) {
            m_items.items.push_back(CMyItem{});
        }
        Local().equippedByKind[11] = p.paperCode;
        m_sent.clear();
        Click("Revert");
        EXPECT_TRUE(Shown("WinSendMail"));
        EXPECT_FALSE(Enabled("win1"));
        EXPECT_EQ(Edit("EditMailAddress"), "Ann");
        Type("EditMailTitle", "hello");
        Type("EditMailText", "a bad day");
        Click("SendMail");
        ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_MAIL_SEND, MSG_PLAYER_INFO_REQUEST}));
        CMsg mail = m_sent[0];
        mail.Clear();
        std::string to, title, text;
        int32_t     paper = -1;
        mail >> to >> title >> text;
        mail.ReadData(&paper, 4);
        EXPECT_EQ(to, "Ann");
        EXPECT_EQ(text, CWordFilter().Filter(std::string_view("a bad day")));
        EXPECT_NE(text, "a bad day");
        EXPECT_EQ(paper, p.sent);
        Click("CloseSend");
    }
    m_sent.clear();
    Click("Revert");
    Type("EditMailTitle", "so bad");
    Click("SendMail");
    EXPECT_EQ(BoxText(), "邮件主题包含非法字符，请重新输入");
    EXPECT_TRUE(m_sent.empty());
    m_ui.CloseMessageBox();

    const struct {
        int32_t     code;
        const char* box;
    } replies[] = {{1, "邮件发送失败,收件人昵称不正确"},
                   {4, "发送失败，对方信箱已满"},
                   {3, "<no box>"},
                   {0, "邮件已发送"}};
    for (const auto& r : replies) {
        Deliver(IntsMsg(MSG_MAIL_SENT, {r.code}));
        EXPECT_EQ(BoxText(), r.box) << r.code;
        EXPECT_EQ(Shown("WinSendMail"), r.code != 0);
        m_ui.CloseMessageBox();
    }
    EXPECT_TRUE(Enabled("win1"));
    EXPECT_EQ(Edit("EditMailTitle"), "");
}

TEST_F(CohabitDialogs, TheFriendPickListFillsTheRecipient) {
    Deliver(FriendNames({"Ann", "Bob"}));
    Open<CSearchRoommateDlg>();
    EXPECT_EQ(Rows("FriendList", 0), (std::vector<std::string>{"Ann", "Bob"}));
    Click("Friend");
    EXPECT_TRUE(Shown("FriendList"));
    EXPECT_TRUE(Shown("WinMap1"));
    SelectRow("FriendList", 1);
    EXPECT_EQ(Edit("EditMailAddress"), "Bob");
    EXPECT_FALSE(Shown("FriendList"));
    EXPECT_FALSE(Shown("WinMap1"));
}

// --- against the test server's script ---------------------------------------------------------

class CohabitDialogsScript : public CItemDlgScript<CohabitDialogs> {};

TEST_F(CohabitDialogsScript, AnInvitationAndTheBoardAgainstTheServer) {
    RunScript("cohabit_start.lua", [this] {
        auto& invite = Open<CCohabitInvitDlg>();
        ASSERT_TRUE(Pump([this] { return Rows("FriendUserList", 0).size() == 1; }));
        EXPECT_EQ(Rows("AllUserList", 0), (std::vector<std::string>{Gbk("小白"), Gbk("阿星")}));
        EXPECT_EQ(Rows("AllUserList", 2), (std::vector<std::string>{"12", "S1"}));
        EXPECT_EQ(Rows("FriendUserList", 0), std::vector<std::string>{Gbk("阿星")});
        SelectRow("AllUserList", 0);
        Click("housetype2");
        Click("bnt_OK");
        Answer(NOTICE_OK);
        EXPECT_EQ(invite.GetChosenName(), Gbk("小白"));
        ASSERT_TRUE(Pump([this] { return m_posts.Count() == 2; }));

        Open<CSearchRoommateDlg>();
        EXPECT_EQ(Rows("CollectList", 2), (std::vector<std::string>{Gbk("阿星"), Gbk("小白")}));
        SelectRow("CollectList", 1);
        ASSERT_TRUE(Pump([this] { return Text("Info") == Gbk("喜欢跳舞的来"); }));
        EXPECT_TRUE(Enabled("Revert"));
        SelectRow("CollectList", 0);
        ASSERT_TRUE(Pump([this] { return !Enabled("Revert"); }));
        EXPECT_EQ(Text("Info"), Gbk("喜欢跳舞的来")) << "a failing text leaves the board";

        for (const char* box : {"数据库错误", "失败，玩家已经有征集帖子", "未知错误", ""}) {
            m_ui.CloseMessageBox();
            Click("Launch");
            Type("CollectTitle", Gbk("我的小屋"));
            Type("collectInfo", Gbk("等你来"));
            Click("btn_OK");
            if (*box != '\0') {
                ASSERT_TRUE(Pump([this, box] { return BoxText() == box; }));
            }
        }
        ASSERT_TRUE(Pump([this] { return Shown("LaunchEdit"); }));
        Click("LaunchEdit");
        ASSERT_TRUE(Pump([this] { return Shown("win_collectioncohabition"); }));
        EXPECT_EQ(Edit("collectInfo"), Gbk("等你来"));
        Type("CollectTitle", Gbk("新的小屋"));
        Click("btn_OK");
        ASSERT_TRUE(Pump([this] { return Rows("CollectList", 4).front() == Gbk("新的小屋"); }));

        SelectRow("CollectList", 2);
        ASSERT_TRUE(Pump([this] { return Enabled("Revert"); }));
        Click("Revert");
        Type("EditMailTitle", "hi");
        Type("EditMailText", "me too");
        for (const char* box : {"发送失败，对方信箱已满", "邮件已发送"}) {
            m_ui.CloseMessageBox();
            Click("SendMail");
            ASSERT_TRUE(Pump([this, box] { return BoxText() == box; }));
        }
        EXPECT_FALSE(Shown("WinSendMail"));
    });
}

// --- the task dialog ----------------------------------------------------------------------------

class CohabitTaskDialog : public CohabitDialogs {
protected:
    // The day's tasks as the server names them (13032), then their states (13034).
    void DailyTasks(const std::vector<std::pair<int32_t, uint8_t>>& tasks) {
        MsgWriter list(MSG_HOUSE_TASKS);
        for (size_t i = 0; i < 3; ++i) {
            list.i32(i < tasks.size() ? tasks[i].first : 0);
        }
        m_players.OnMsg(list.Get());
        MsgWriter states(MSG_HOUSE_TASK_STATES);
        states.u8(static_cast<uint8_t>(tasks.size()));
        for (const auto& [code, state] : tasks) {
            states.i32(code).u8(state);
        }
        m_players.OnMsg(states.Get());
    }
    CCohabitTaskDlg& OpenTasks() { return Open<CCohabitTaskDlg>(); }
    uint8_t          StateOf(int32_t code) {
                 const CCohabitTaskRecord* const task = m_players.FindHouseTask(code);
                 return task != nullptr ? task->state : 99;
    }
    int32_t SentTaskId(size_t index) {
        CMsg msg = m_sent.at(index);
        msg.Clear();
        int32_t id = -1;
        msg.ReadData(&id, 4);
        return id;
    }
};

TEST_F(CohabitTaskDialog, TheViewShowsOnlyTheRewardsATaskHasAndTheButtonOfItsState) {
    const struct {
        const char* name;
        int32_t     code;
        uint8_t     state;
        bool        accept, submit, money;
    } cases[] = {{"offered", 502, kHouseTaskOffered, true, false, true},
                 {"accepted", 502, kHouseTaskAccepted, false, false, true},
                 {"done", 601, kHouseTaskCompleted, false, true, true},
                 {"handed in", 701, kHouseTaskHandedIn, false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DailyTasks({{c.code, c.state}});
        OpenTasks();
        EXPECT_TRUE(Shown("WinTaskList"));
        EXPECT_FALSE(Shown("WinCohabitTask"));
        for (int32_t chosen = 1; chosen <= 3; ++chosen) {
            EXPECT_EQ(Shown(CCohabitTaskDlg::TYPE_BUTTONS[chosen - 1]), chosen + 4 == c.code / 100)
                << "only the kinds the player has tasks of";
        }
        Click(CCohabitTaskDlg::TYPE_BUTTONS[c.code / 100 - 5]);
        EXPECT_TRUE(Checked(CCohabitTaskDlg::TYPE_BUTTONS[c.code / 100 - 5]));
        Click("TaskListOk");
        EXPECT_TRUE(Shown("WinCohabitTask"));
        EXPECT_FALSE(Shown("WinTaskList"));
        EXPECT_EQ(Text("TaskInfo"), FindDailyHouseTask(c.code)->text);
        EXPECT_EQ(Shown("TaskAccept") && Enabled("TaskAccept"), c.accept);
        EXPECT_EQ(Shown("TaskSubmit") && Enabled("TaskSubmit"), c.submit);
        EXPECT_EQ(GbkToUtf8(Text("TaskExp")), "100 经验值");
        EXPECT_TRUE(Shown("IconMoneyG"));
        EXPECT_EQ(Text("TaskMoneyG"), "75 G");
        EXPECT_FALSE(Shown("AvtItem")) << "no item reward";
        EXPECT_FALSE(Shown("TaskStar")) << "the manager's star kind gives none";
        m_dlg.reset();
    }

    // A guide task has no G reward: neither its icon nor its text shows.
    m_players.m_houseTasksLocked = 1;
    ASSERT_TRUE(m_players.AdvanceGuideHouseTask(1));
    OpenTasks();
    EXPECT_TRUE(Shown("WinCohabitTask"));
    EXPECT_EQ(GbkToUtf8(Text("TaskExp")), "150 经验值");
    EXPECT_FALSE(Shown("IconMoneyG"));
    EXPECT_FALSE(Shown("TaskMoneyG"));
    EXPECT_TRUE(Shown("TaskAccept"));
    for (const char* never : {"Nike_1", "Nike_0", "Nike_3", "TaskItem"}) {
        EXPECT_FALSE(Shown(never)) << never;
    }
}

TEST_F(CohabitTaskDialog, TaskListOkWithoutATaskOfTheKindKeepsTheTaskShownBefore) {
    DailyTasks({{503, kHouseTaskOffered}, {604, kHouseTaskOffered}});
    auto& tasks = OpenTasks();
    EXPECT_EQ(tasks.GetChosenType(), 3) << "the watering kind is chosen at first";
    Click("Type_1");
    Click("TaskListOk");
    EXPECT_EQ(tasks.GetShownTask().code, 503);
    Click("Type_3");  // no watering task today
    Click("TaskListOk");
    EXPECT_EQ(tasks.GetShownTask().code, 503);
    Click("Type_0");
    Click("TaskListOk");
    EXPECT_EQ(tasks.GetShownTask().code, 604);
}

TEST_F(CohabitTaskDialog, DailyAnswersAskForTheStatesAgainAndCloseTheDialog) {
    const struct {
        const char*           name;
        const char*           button;
        uint16_t              sent, answer;
        int32_t               result;
        const char*           box;
        std::vector<uint16_t> after;
    } cases[] = {
        {"accepted",
         "TaskAccept",
         MSG_HOUSE_TASK_ACCEPT,
         MSG_HOUSE_TASK_ACCEPT_REPLY,
         0,
         "任务接受成功",
         {MSG_HOUSE_TASK_STATES_REQUEST}},
        {"not accepted",
         "TaskAccept",
         MSG_HOUSE_TASK_ACCEPT,
         MSG_HOUSE_TASK_ACCEPT_REPLY,
         1,
         "任务接受失败",
         {}},
        {"handed in",
         "TaskSubmit",
         MSG_HOUSE_TASK_HAND_IN,
         MSG_HOUSE_TASK_HAND_IN_REPLY,
         0,
         "任务提交成功",
         {MSG_HOUSE_TASK_STATES_REQUEST, MSG_PLAYER_INFO_REQUEST}},
        {"not handed in",
         "TaskSubmit",
         MSG_HOUSE_TASK_HAND_IN,
         MSG_HOUSE_TASK_HAND_IN_REPLY,
         1,
         "任务提交失败",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DailyTasks({{705, std::string(c.button) == "TaskAccept" ? kHouseTaskOffered
                                                                : kHouseTaskCompleted}});
        auto& tasks = OpenTasks();
        Click("TaskListOk");
        m_sent.clear();
        Click(c.button);
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{c.sent});
        EXPECT_EQ(SentTaskId(0), 705);
        m_sent.clear();
        // A short answer changes nothing.
        Deliver(CMsg(c.answer));
        EXPECT_FALSE(tasks.IsClosed());
        Deliver(IntsMsg(c.answer, {c.result}));
        EXPECT_EQ(BoxText(), c.box);
        EXPECT_EQ(SentIds(), c.after);
        RunUntilClosed();
        EXPECT_TRUE(tasks.IsClosed());
        m_dlg.reset();
        EXPECT_EQ(BoxText(), c.box) << "the notice outlives the dialog";
        m_ui.CloseMessageBox();
    }
}

TEST_F(CohabitTaskDialog, TheGuideChainAdvancesAfterTheNoticeAndEndsWithTaskThree) {
    m_players.m_houseTasksLocked = 1;
    ASSERT_TRUE(m_players.AdvanceGuideHouseTask(1));  // task 2 on offer
    auto* tasks = &OpenTasks();
    Click("TaskAccept");
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_HOUSE_GUIDE_TASK_ACCEPT});
    EXPECT_EQ(SentTaskId(0), 2);
    Deliver(IntsMsg(MSG_HOUSE_GUIDE_TASK_ACCEPT_REPLY, {0}));
    EXPECT_EQ(BoxText(), "引导接受成功");
    EXPECT_EQ(StateOf(2), kHouseTaskAccepted);
    RunUntilClosed();
    EXPECT_TRUE(tasks->IsClosed());

    // The server finds task 2 done (13061); the hand-in offers task 3 once the notice is closed.
    CMsg done = IntsMsg(MSG_HOUSE_TASK_DONE_B, {2});
    m_players.OnMsg(done);
    tasks = &OpenTasks();
    EXPECT_TRUE(Shown("TaskSubmit"));
    m_sent.clear();
    Click("TaskSubmit");
    EXPECT_EQ(SentTaskId(0), 2);
    m_sent.clear();
    Deliver(IntsMsg(MSG_HOUSE_GUIDE_TASK_HAND_IN_REPLY, {0}));
    EXPECT_EQ(BoxText(), "引导任务提交成功");
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});
    EXPECT_EQ(StateOf(2), kHouseTaskHandedIn);
    EXPECT_FALSE(Shown("WinCohabitTask"));
    EXPECT_FALSE(tasks->IsClosed()) << "the dialog waits for the notice";
    Answer(0);
    EXPECT_EQ(m_players.CountHouseTasks(), 1u);
    EXPECT_EQ(StateOf(3), kHouseTaskOffered);
    EXPECT_EQ(tasks->GetShownTask().code, 3);
    EXPECT_TRUE(Shown("WinCohabitTask"));
    EXPECT_TRUE(Shown("TaskAccept"));

    // Task 3 handed in ends the chain: no task 4, the guide flag goes, three requests go out.
    ASSERT_TRUE(m_players.SetHouseTaskState(3, kHouseTaskCompleted));
    m_dlg.reset();
    tasks = &OpenTasks();
    m_sent.clear();
    Click("TaskSubmit");
    m_sent.clear();
    Deliver(IntsMsg(MSG_HOUSE_GUIDE_TASK_HAND_IN_REPLY, {0}));
    EXPECT_EQ(BoxText(), "引导任务全部完成");
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_HOUSE_TASKS_REQUEST, MSG_HOUSE_INFO_REQUEST,
                                                MSG_PLAYER_INFO_REQUEST}));
    EXPECT_EQ(m_players.m_houseTasksLocked, 0);
    EXPECT_EQ(StateOf(3), kHouseTaskHandedIn);
    EXPECT_EQ(m_players.CountHouseTasks(), 1u) << "no guide task follows the last";
    RunUntilClosed();
    EXPECT_TRUE(tasks->IsClosed());
    tasks->OnGuideTaskAdvance(0);  // a late answer changes nothing
    EXPECT_EQ(m_players.CountHouseTasks(), 1u);
}

TEST_F(CohabitTaskDialog, GuideRefusalsAreTextsOnlyAndAnUnknownCodeStillCloses) {
    const struct {
        uint16_t    answer;
        int32_t     result;
        const char* box;
        bool        closes;
    } cases[] = {{MSG_HOUSE_GUIDE_TASK_ACCEPT_REPLY, -2, "任务未完成，不能接受新任务", true},
                 {MSG_HOUSE_GUIDE_TASK_ACCEPT_REPLY, -1, "引导任务编号不对", true},
                 {MSG_HOUSE_GUIDE_TASK_ACCEPT_REPLY, 7, "<no box>", true},
                 {MSG_HOUSE_GUIDE_TASK_HAND_IN_REPLY, 1, "引导任务提交失败", true},
                 {MSG_HOUSE_GUIDE_TASK_HAND_IN_REPLY, 5, "<no box>", false}};
    m_players.m_houseTasksLocked = 1;
    ASSERT_TRUE(m_players.AdvanceGuideHouseTask(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        auto& tasks = OpenTasks();
        Deliver(IntsMsg(c.answer, {c.result}));
        EXPECT_EQ(BoxText(), c.box);
        EXPECT_EQ(StateOf(2), kHouseTaskOffered) << "the task map changes only on success";
        RunUntilClosed();
        EXPECT_EQ(tasks.IsClosed(), c.closes);
        m_dlg.reset();
        m_ui.CloseMessageBox();
    }
}

}  // namespace
