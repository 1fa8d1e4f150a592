// The invite dialog: the hall's users collected over the parts of 2011, sorted and split into
// its three lists, the invitation it sends and the refusals it tells.

#include <gtest/gtest.h>

#include "2DControl/CtlTab.h"
#include "LobbyDialogsFixture.h"
#include "MsgWriter.h"
#include "dialog/lobby/InviteDlg.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/social/FriendNameList.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"

namespace {

struct User {
    std::string name;
    uint16_t    level;
    uint8_t     gender, location;
    int32_t     intimacy;
};

std::vector<uint8_t> UsersBody(const std::vector<User>& users, uint8_t more, int32_t count = -1) {
    MsgWriter w;
    w.put<int32_t>(count >= 0 ? count : static_cast<int32_t>(users.size())).put<uint8_t>(more);
    for (const User& u : users) {
        w.str(u.name).put<uint16_t>(u.level).put<uint8_t>(u.gender).put<uint8_t>(1);
        w.put<uint8_t>(u.location).put<int32_t>(5).put<uint8_t>(0).put<uint8_t>(0);
        w.put<int32_t>(6).put<int32_t>(u.intimacy);
    }
    return w.Body();
}

class InviteDlgTest : public CLobbyDialogsFixture {
protected:
    void Open() {
        m_dlg = std::make_unique<CInviteDlg>();
        m_dlg->Run();
        Settle(*m_dlg);
    }
    void Users(const std::vector<User>& users, uint8_t more) {
        CMsg msg = Message(MSG_CHANNEL_USERS, UsersBody(users, more));
        m_dlg->OnMsg(&msg);
    }
    std::vector<std::string> Names(const std::string& list) const {
        std::vector<std::string> names;
        const Ctl2D::CCtlReportList* const l = List(list);
        for (int32_t row = 0; l != nullptr && row < l->GetItemCount(); ++row) {
            names.push_back(Cell(list, row, 5));
        }
        return names;
    }
    void Pick(int32_t tab, const std::string& list, int32_t row) {
        m_ui.FindControlAs<Ctl2D::CCtlTab>("ListTab")->SelectTab(tab);
        List(list)->SelectItem(row);
    }

    std::unique_ptr<CInviteDlg> m_dlg;
};

TEST_F(InviteDlgTest, TheHallsUsersArriveInPartsSortedByIntimacy) {
    Open();
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_CHANNEL_USERS_REQUEST});
    EXPECT_FALSE(Enabled("Close"));
    EXPECT_FALSE(Enabled("Close1"));
    Users({{"low", 10, 1, 255, 5}, {"inroom", 30, 0, 3, 900}}, 1);
    EXPECT_TRUE(Names("AllUserList").empty()) << "nothing shows before the last part";
    EXPECT_FALSE(Enabled("Close"));
    Users({{"high", 20, 0, 255, 800}, {"mid", 15, 1, 255, 40}, {"away", 5, 1, 0, 1000}}, 0);
    EXPECT_EQ(Names("AllUserList"), (std::vector<std::string>{"high", "mid", "low"}));
    EXPECT_TRUE(Enabled("Close"));
    EXPECT_TRUE(Enabled("Close1"));
    for (const char* name : {"inroom", "away"}) {
        for (const auto& entry : m_dlg->GetUsers()) {
            EXPECT_NE(entry.nickname, name) << "only players in the hall are kept";
        }
    }
}

// A server that sends the list again and again, or one list past any hall: each whole list
// replaces the last, and a list past the limit keeps its first users.
TEST_F(InviteDlgTest, FriendsComeFromTheNameListAndFromAFriendList) {
    CFriendNameList names;
    MsgWriter       list;
    list.put<int32_t>(0).put<int32_t>(1).str("Ann").put<uint8_t>(0).put<uint8_t>(0).put<int32_t>(0);
    CMsg known = list.As(MSG_FRIEND_LIST);
    names.OnMsg(known);
    Open();
    Users({{"Ann", 10, 0, 255, 5}, {"Bob", 11, 1, 255, 4}, {"Cid", 12, 1, 255, 3}}, 0);
    EXPECT_EQ(Names("FriendList"), std::vector<std::string>{"Ann"});

    MsgWriter later;  // compared without regard to case
    later.put<int32_t>(0).put<int32_t>(1).str("cID").put<uint8_t>(0).put<uint8_t>(0).put<int32_t>(
        0);
    CMsg msg = later.As(MSG_FRIEND_LIST);
    m_dlg->OnMsg(&msg);
    EXPECT_EQ(Names("FriendList"), (std::vector<std::string>{"Ann", "Cid"}));

    MsgWriter refused;
    refused.put<int32_t>(-1);
    CMsg no = refused.As(MSG_FRIEND_LIST);
    m_dlg->OnMsg(&no);
    EXPECT_EQ(Names("FriendList"), (std::vector<std::string>{"Ann", "Cid"}));
}

// A server that answers the one request with list after list, or with parts that never end:
// each list shows the hall as it is now, a list stops at the limit with one warning and shows
// what came, and the player can close the dialog.
TEST_F(InviteDlgTest, EachListReplacesTheLastAndAListStopsAtTheLimit) {
    Open();
    Users({{"Ann", 10, 1, 255, 5}, {"Bob", 11, 1, 255, 4}}, 0);
    Users({{"Cid", 12, 1, 255, 3}}, 0);
    EXPECT_EQ(Names("AllUserList"), std::vector<std::string>{"Cid"});

    Open();
    constexpr int32_t PART = 500;
    std::string       log;
    {
        const CLogMgr logMgr(m_dir.Path() / "log.xml", LOG_THRESHOLD_WARNINGS);
        for (int32_t part = 0; part * PART < 2 * static_cast<int32_t>(CInviteDlg::USER_LIMIT);
             ++part) {
            std::vector<User> users;
            for (int32_t i = 0; i < PART; ++i) {
                users.push_back({"u" + std::to_string(part * PART + i), 10, 1, 255, 0});
            }
            Users(users, 1);
        }
        log = ReadWholeFile(logMgr.GetPath());
    }
    EXPECT_EQ(m_dlg->GetUsers().size(), CInviteDlg::USER_LIMIT);
    EXPECT_EQ(static_cast<size_t>(List("AllUserList")->GetItemCount()), CInviteDlg::USER_LIMIT);
    EXPECT_EQ(Cell("AllUserList", 0, 5), "u0") << "the list keeps its first users";
    EXPECT_TRUE(Enabled("Close"));
    size_t warnings = 0;
    for (size_t at = log.find("user list passes"); at != std::string::npos;
         at        = log.find("user list passes", at + 1)) {
        ++warnings;
    }
    EXPECT_EQ(warnings, 1u);

    Users({{"Dan", 13, 1, 255, 2}}, 0);  // the end of the list past the limit
    EXPECT_EQ(m_dlg->GetUsers().size(), CInviteDlg::USER_LIMIT);
    Users({{"Eve", 14, 1, 255, 1}}, 0);
    EXPECT_EQ(Names("AllUserList"), std::vector<std::string>{"Eve"});
}

TEST_F(InviteDlgTest, RowsShowLevelAndAStarsOrangeName) {
    Open();
    Users({{"plain", 40, 1, 255, 3}, {"star", 197, 0, 255, 2}, {"hidden", 0xFFFF, 0, 255, 1}}, 0);
    const uint32_t plain = List("AllUserList")->GetColumns()[5].colour;
    EXPECT_EQ(Cell("AllUserList", 0, 4), "40");
    EXPECT_EQ(Cell("AllUserList", 1, 4), "S2");
    EXPECT_EQ(Cell("AllUserList", 2, 4), "???");
    EXPECT_EQ(CellColour("AllUserList", 0, 5), plain);
    EXPECT_EQ(CellColour("AllUserList", 1, 5), CInviteDlg::STAR_COLOUR);
    EXPECT_EQ(CellColour("AllUserList", 2, 5), plain);
}

TEST_F(InviteDlgTest, FamilyRowsComeFromThePlayerManager) {
    CFamilyMgr family;
    family.GetMembers() = {{"Kin"}, {"Gone"}, {"Roomed"}, {"Stranger"}};
    m_players.GetLocalPlayer()->hasFamily = 1;
    AddKnown("Kin", 33, 0);
    AddKnown("Gone", 34, 0).inChannel = 0;
    AddKnown("Roomed", 35, 1).locationByte = 4;
    Open();
    // Kin is in the hall but missing from the user list: the row still shows.
    Users({{"Other", 10, 1, 255, 0}}, 0);
    EXPECT_EQ(Names("FamilyList"), std::vector<std::string>{"Kin"});
    EXPECT_EQ(Cell("FamilyList", 0, 4), "33");

    m_players.GetLocalPlayer()->hasFamily = 0;
    Users({}, 0);
    EXPECT_TRUE(Names("FamilyList").empty());
}

// A member the user list holds under another case is listed as the list spells him; the
// rest of the row is the player manager's.
TEST_F(InviteDlgTest, AFamilyRowTakesItsNameFromTheUserList) {
    CFamilyMgr family;
    family.GetMembers() = {{"Kin"}};
    m_players.GetLocalPlayer()->hasFamily = 1;
    AddKnown("Kin", 33, 0);
    Open();
    Users({{"KIN", 10, 1, 255, 0}}, 0);
    EXPECT_EQ(Cell("FamilyList", 0, 0), "KIN");
    EXPECT_EQ(Cell("FamilyList", 0, 5), "Kin");
    EXPECT_EQ(Cell("FamilyList", 0, 4), "33");
}

TEST_F(InviteDlgTest, TheInvitationSendsTheSelectedNameCut) {
    const struct {
        std::string name, sent;
    } cases[] = {
        {"Ann", "Ann"},
        {std::string(17, 'a'), std::string(16, 'a')},
        // 15 bytes and a two-byte character: the 16th byte would split it.
        {std::string(15, 'a') + Gbk("舞"), std::string(15, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(GbkToUtf8(c.name));
        Open();
        Users({{c.name, 10, 1, 255, 0}}, 0);
        m_sent.clear();
        m_boxes.clear();
        Pick(0, "AllUserList", 0);
        m_dlg->Invite();
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOM_INVITE_SEND});
        EXPECT_EQ(m_sent[0].flag, 0);
        EXPECT_EQ(SentName(m_sent[0]), c.sent);
        EXPECT_EQ(m_sent[0].body.size(), c.sent.size() + 1);
        EXPECT_EQ(m_boxes, std::vector<std::string>{"1:已向玩家" + GbkToUtf8(c.sent) + "发送邀请"});
        EXPECT_FALSE(m_dlg->IsClosed()) << "the dialog stays for more invitations";
    }
}

TEST_F(InviteDlgTest, NoRowOrAnEmptyTabInvitesNobody) {
    Open();
    Users({{"Ann", 10, 1, 255, 0}}, 0);
    m_sent.clear();
    m_dlg->Invite();  // nothing selected
    Pick(1, "AllUserList", 0);  // the friend tab's list is empty
    m_dlg->Invite();
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(InviteDlgTest, RefusalsAreTold) {
    const struct {
        int32_t     result;
        const char* box;
    } cases[] = {
        {-1, "1:该玩家未满10级，请继续邀请其他玩家吧"},
        {-2, "1:该玩家G币少于200，请继续邀请其他玩家吧"},
        {0, nullptr},
        {-3, nullptr},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        m_boxes.clear();
        MsgWriter w;
        w.put<int32_t>(c.result);
        CMsg msg = w.As(MSG_ROOM_INVITE_RESULT);
        m_dlg->OnMsg(&msg);
        EXPECT_EQ(m_boxes, c.box != nullptr ? std::vector<std::string>{c.box}
                                            : std::vector<std::string>{});
    }
}

TEST_F(InviteDlgTest, ReadersRefuseShortBodies) {
    const struct {
        const char*          what;
        std::vector<uint8_t> users;
    } cases[] = {
        {"no count", {1, 0}},
        {"more users than bytes", UsersBody({{"Ann", 1, 1, 255, 0}}, 0, 50)},
        {"a negative count", MsgWriter().put<int32_t>(-5).put<uint8_t>(0).Body()},
        {"an entry cut",
         [] {
             std::vector<uint8_t> b = UsersBody({{"Ann", 1, 1, 255, 0}, {"Bob", 1, 1, 255, 0}}, 0);
             b.resize(b.size() - 2);
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMsg msg = Message(MSG_CHANNEL_USERS, c.users);
        EXPECT_FALSE(ReadInviteUsers(msg).has_value());
    }
    MsgWriter friends;
    friends.put<int32_t>(0).put<int32_t>(3).str("A");
    CMsg f = friends.As(MSG_FRIEND_LIST);
    EXPECT_FALSE(ReadInviteFriends(f).has_value());
    CMsg r = Message(MSG_ROOM_INVITE_RESULT, {1, 2});
    EXPECT_FALSE(ReadInviteResult(r).has_value());
}

}  // namespace
