#include "state/matchlobby/StateMatchLobby.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlWindow.h"
#include "MsgWriter.h"
#include "RoomListMessages.h"
#include "StateMgr.h"
#include "StateScreenFixture.h"
#include "SysRoot.h"
#include "UITestSupport.h"
#include "dialog/DialogBase.h"
#include "dialog/PlayerListCells.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/SongListMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/InputKeys.h"
#include "platform/MrvException.h"
#include "sound/SysMusic.h"
#include "state/MusicTitle.h"
#include "state/PlayerTexts.h"

namespace {

TEST(MatchLobbyCountdown, TheLastNineSecondsTickAndTheZeroRings) {
    const struct {
        const char* name;
        uint32_t    startMs;
        std::string expected;  // second:sound, in order
    } cases[] = {
        {"from 20 s", 20000, "9:16 8:16 7:16 6:16 5:16 4:16 3:16 2:16 1:16 0:17"},
        {"from 8 s the counter waits at 9", 8000, ""},
        {"the first minute waits", 69500, "9:16 8:16 7:16 6:16 5:16 4:16 3:16 2:16 1:16 0:17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t     counter = CStateMatchLobby::COUNTDOWN_FIRST;
        std::string got;
        for (int64_t left = c.startMs; left > 0; left -= 250) {
            const int32_t sound =
                CStateMatchLobby::CountdownTick(static_cast<uint32_t>(left), counter);
            if (sound != 0) {
                got += (got.empty() ? "" : " ") + std::to_string(left / 1000) + ":" +
                       std::to_string(sound);
            }
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(MatchLobbyPanel, LevelsAndWinRates) {
    const struct {
        int16_t     level;
        const char* text;
    } levels[] = {{-1, "???"}, {195, "195"}, {196, "S1"}, {198, "S3"}, {0, "0"}};
    for (const auto& l : levels) {
        EXPECT_EQ(PanelLevelText(l.level), l.text) << l.level;
    }
    CPlayerInfo p;
    p.danceWins = p.danceDraws = p.danceLosses = 0;
    p.battleWins = 7;  // beat-battle results are not the match lobby's
    EXPECT_EQ(CStateMatchLobby::DanceWinRateText(p), "0.00%");
    p.danceWins   = 0x7FFFFFFF;
    p.danceLosses = 0x7FFFFFFF;
    EXPECT_EQ(CStateMatchLobby::DanceWinRateText(p), "50.00%") << "the sum must not wrap";
}

class MatchLobby : public CStateScreenFixture {
protected:
    MatchLobby() {
        Install("MatchLobby/MrvLobby.xml");
        Install("MatchLobby/SpreadPopMenu.xml");
        Install("OptionDlg/OptionDlg.xml");
        m_net->Connect("127.0.0.1", 9000);
    }
    ~MatchLobby() override { m_lobby.reset(); }

    void Enter(uint16_t kind) {
        m_room.m_channelKind = kind;
        m_lobby              = std::make_unique<CStateMatchLobby>();
        m_lobby->Load2DInterface();
        m_lobby->Initialize();
        CPlayerInfo local;
        SetText(local.nickname, "Me");
        local.inChannel = 1;
        m_players.AddPlayer(local, true, true);
        Step();
    }
    void Step(uint32_t ms = 20) {
        Frame(ms);
        m_ui.RenderFade();
        m_lobby->MainStep();
    }
    void Deliver(CMsg msg) {
        msg.Clear();
        m_lobby->OnMessage(msg);
    }
    void FinishFade() {
        for (int i = 0; i < 80 && m_background.GetRequestedId() == STATE_NONE; ++i) {
            Step(50);
        }
    }
    Ctl2D::CCtlReportList* List(const std::string& name) {
        return m_ui.FindControlAs<Ctl2D::CCtlReportList>(name);
    }
    std::vector<std::string> Rows(const std::string& name) {
        std::vector<std::string>     rows;
        Ctl2D::CCtlReportList* const list = List(name);
        for (int32_t row = 0; row < list->GetItemCount(); ++row) {
            std::string text;
            list->GetCellText(row, 0, &text);
            rows.push_back(text);
        }
        return rows;
    }
    std::string Cell(const std::string& list, int32_t row, int32_t column) {
        std::string text;
        List(list)->GetCellText(row, column, &text);
        return text;
    }
    std::string Text(const std::string& name) {
        return m_ui.FindControlAs<Ctl2D::CCtlLabel>(name)->GetText();
    }
    bool Shown(const std::string& name) { return m_ui.FindControl(name)->IsShownFlag(); }

    static CMsg UserList(uint8_t closed) {
        return MsgWriter(MSG_CHANNEL_USERS).i32(0).u8(closed).Get();
    }
    static CMsg Entered(const std::string& name, uint8_t device, uint16_t level = 12,
                        int32_t badge = 0) {
        return MsgWriter(MSG_CHANNEL_USER_ENTER)
            .str(name)
            .u16(level)
            .u8(1)
            .u8(device)
            .i32(badge)
            .i32(0)  // intimacy
            .Get();
    }
    static CMsg NameResult(uint16_t id, const std::string& name, int32_t result) {
        return id == MSG_BLACKLIST_ADDED ? MsgWriter(id).i32(result).str(name).Get()
                                         : MsgWriter(id).str(name).i32(result).Get();
    }
    static CMsg Names(uint16_t id, const std::vector<std::string>& names) {
        MsgWriter msg(id);
        msg.i32(0).i32(static_cast<int32_t>(names.size()));
        for (const std::string& name : names) {
            msg.str(name);
            if (id == MSG_FRIEND_LIST) {
                msg.u8(0).u8(0).i32(0);
            }
        }
        return msg.Get();
    }
    static CMsg Result(uint16_t id, int32_t result, int32_t reason = 0) {
        return result != 0 ? IntsMsg(id, {result, reason}) : IntsMsg(id, {result});
    }

    CPlayerInfoMgr                    m_players;
    CPartnerMgr                       m_partner;
    CChatSysMgr                       m_chat;
    CMailCache                        m_mails;
    CMyItemList                       m_items;
    std::unique_ptr<CStateMatchLobby> m_lobby;
};

TEST_F(MatchLobby, EntryRequestsFollowTheChannelKind) {
    const struct {
        uint16_t              kind;
        std::vector<uint16_t> sent;
    } cases[] = {
        {CHANNEL_KIND_MATCH,
         {MSG_PLAYER_INFO_REQUEST, MSG_CHANNEL_USERS_REQUEST, MSG_FRIEND_LIST_REQUEST,
          MSG_SERVER_CONFIG_REQUEST, MSG_MAIL_LIST_REQUEST, MSG_MATCH_BONUS_REQUEST,
          MSG_MATCH_COUNTDOWN_REQUEST}},
        {CHANNEL_KIND_PARTNER,
         {MSG_PLAYER_INFO_REQUEST, MSG_CHANNEL_USERS_REQUEST, MSG_FRIEND_LIST_REQUEST,
          MSG_MAIL_LIST_REQUEST, MSG_PARTNER_LOBBY_ENTER}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CSongListMgr songs;
        m_net->sent.clear();
        Enter(c.kind);
        std::vector<uint16_t> sent = m_net->SentIds();
        // The grade request is the screen's, sent while it is built.
        std::erase(sent, static_cast<uint16_t>(MSG_EVENT_REQUEST));
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(m_lobby->IsPartnerMode(), c.kind == CHANNEL_KIND_PARTNER);
        EXPECT_EQ(Shown("partnermode"), c.kind == CHANNEL_KIND_PARTNER);
        EXPECT_EQ(Shown("PartnerButton"), c.kind == CHANNEL_KIND_PARTNER);
        EXPECT_EQ(m_partner.GetSignUpState(), c.kind == CHANNEL_KIND_PARTNER ? 1 : 0);
        const int32_t none = 0;
        m_partner.SetSignUpState(&none);
        m_lobby.reset();
    }
}

TEST_F(MatchLobby, SignedUpTheBackButtonOnlyAsksToCancel) {
    Enter(CHANNEL_KIND_PARTNER);
    m_net->sent.clear();
    Click("returnlubbysel");
    EXPECT_EQ(BoxText(), "您是否需要取消报名？");
    m_ui.GetMessageBox()->m_onAnswer.Invoke(NOTICE_OK);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_PARTNER_SIGN_UP_CANCEL});
    EXPECT_FALSE(m_lobby->IsLeaving());

    // The server's answer ends the sign-up and the lobby leaves for the server selection.
    CMsg end = Result(MSG_PARTNER_CHALLENGE_END, 0);
    end.Clear();
    m_partner.OnMsg(end);
    Deliver(Result(MSG_PARTNER_CHALLENGE_END, 0));
    EXPECT_TRUE(m_lobby->IsLeaving());
    EXPECT_EQ(m_lobby->GetNextState(), STATE_LOBBY_SEL);
}

TEST_F(MatchLobby, ARefusedCancelShowsThePartnerText) {
    Enter(CHANNEL_KIND_PARTNER);
    CMsg refused = Result(MSG_PARTNER_CHALLENGE_END, -1);
    refused.Clear();
    m_partner.OnMsg(refused);
    Deliver(Result(MSG_PARTNER_CHALLENGE_END, -1));
    EXPECT_EQ(BoxText(), "您还没有搭档队伍！");
    EXPECT_FALSE(m_lobby->IsLeaving());
    EXPECT_EQ(m_partner.GetSignUpState(), 1);
}

TEST_F(MatchLobby, AClickLeavesQuietlyEscapeSaysSo) {
    Enter(CHANNEL_KIND_MATCH);
    Click("returnlubbysel");
    EXPECT_TRUE(m_lobby->IsLeaving());
    EXPECT_NE(BoxText(), "退回服务器选择界面……");

    m_lobby.reset();
    Enter(CHANNEL_KIND_MATCH);
    m_net->sent.clear();
    m_lobby->OnEscape();
    EXPECT_EQ(BoxText(), "退回服务器选择界面……");
    FinishFade();
    EXPECT_EQ(m_background.GetRequestedId(), STATE_LOBBY_SEL);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_SERVER_LEAVE});
}

TEST_F(MatchLobby, EscapeClosesTheInformationThenTheMailThenLeaves) {
    Enter(CHANNEL_KIND_MATCH);
    m_lobby->OpenMail("");
    m_lobby->OpenOwnInformation();
    ASSERT_NE(m_lobby->GetInformationDlg(), nullptr);
    m_lobby->OnEscape();
    EXPECT_TRUE(m_lobby->GetInformationDlg()->IsClosed());
    EXPECT_FALSE(m_lobby->GetMailDlg()->IsClosed());
    Step();
    EXPECT_EQ(m_lobby->GetInformationDlg(), nullptr);
    EXPECT_FALSE(m_lobby->IsLeaving());
}

TEST_F(MatchLobby, AMailToAPlayerIsAddressedToThem) {
    Install("MailDlg/MailDlg.xml");
    Enter(CHANNEL_KIND_MATCH);
    m_lobby->OpenMail("Ann");
    for (int i = 0; i < 3; ++i) {
        Step();
    }
    const auto* const to = m_ui.FindControlAs<Ctl2D::CCtlEdit>("EditMailAddress");
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(to->GetTextEngine()->GetText(), "Ann");
}

TEST_F(MatchLobby, TheStageChannelHidesTheBonusAndCallsTheContest) {
    Enter(CHANNEL_KIND_STAGE_MATCH);
    EXPECT_FALSE(Shown("bonus"));
    const auto lines = [this] {
        return m_ui.FindControlAs<Ctl2D::CCtlListCtrl>("AllChatList")->GetItemCount();
    };
    const int32_t before = lines();
    Step(CStateMatchLobby::CONTEST_NOTICE_MS - 100);
    EXPECT_EQ(lines(), before);
    Step(100);
    EXPECT_GT(lines(), before);
}

TEST_F(MatchLobby, TheMailListIsAskedForAgainEveryFiveMinutes) {
    Enter(CHANNEL_KIND_MATCH);
    m_net->sent.clear();
    Step(CStateMatchLobby::MAIL_REFRESH_MS - 100);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{});
    Step(100);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_MAIL_LIST_REQUEST});

    // An open mail keeps the list it has, however long it stays open.
    m_net->sent.clear();
    m_lobby->OpenMailDialog(std::make_unique<CDialogBase>());
    Step(CStateMatchLobby::MAIL_REFRESH_MS);
    Step(CStateMatchLobby::MAIL_REFRESH_MS);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{});
    m_lobby->OpenMailDialog(nullptr);
    Step();
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_MAIL_LIST_REQUEST});
}

TEST_F(MatchLobby, AClosedChannelListKeepsItsRowsAndIgnoresEntries) {
    Enter(CHANNEL_KIND_MATCH);
    Deliver(UserList(0));
    Deliver(UserList(0));
    EXPECT_EQ(Rows("AllUserList"), std::vector<std::string>{"Me"}) << "a second list rebuilds";
    Deliver(Entered("mat", 0));
    Deliver(Entered("keys", 1));
    Deliver(Entered("mat2", 0));
    EXPECT_EQ(Rows("AllUserList"), (std::vector<std::string>{"Me", "mat2", "mat", "keys"}));
    Deliver(Entered("mat", 0));
    EXPECT_EQ(Rows("AllUserList"), (std::vector<std::string>{"Me", "mat", "mat2", "keys"}))
        << "a repeated entry replaces its row";
    Deliver(UserList(1));
    Deliver(Entered("late", 1));
    EXPECT_TRUE(m_lobby->IsChannelListClosed());
    EXPECT_EQ(Rows("AllUserList").size(), 4u);
}

// A server announcing new players without end: the user list stops at the players the client
// keeps, and a listed player entering again still has his row.
TEST_F(MatchLobby, EntriesPastTheRowLimitAddNoRow) {
    Enter(CHANNEL_KIND_MATCH);
    for (int32_t i = 1; i < PLAYER_LIST_ROW_LIMIT; ++i) {
        CPlayerInfo player;
        SetText(player.nickname, "p" + std::to_string(i));
        player.inChannel = 1;
        m_players.AddPlayer(player, false, false);
    }
    Deliver(UserList(0));
    ASSERT_EQ(Rows("AllUserList").size(), static_cast<size_t>(PLAYER_LIST_ROW_LIMIT));
    for (int32_t i = 0; i < 20; ++i) {
        Deliver(Entered("new" + std::to_string(i), 1));
    }
    std::vector<std::string> rows = Rows("AllUserList");
    EXPECT_EQ(rows.size(), static_cast<size_t>(PLAYER_LIST_ROW_LIMIT));
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "new19"), 0);
    Deliver(Entered("p9000", 1));  // a keyboard player: his row goes last
    rows = Rows("AllUserList");
    EXPECT_EQ(rows.back(), "p9000");
    EXPECT_EQ(rows.size(), static_cast<size_t>(PLAYER_LIST_ROW_LIMIT));
}

TEST_F(MatchLobby, LevelsShowAsTextsAndTheHighOnesInOrange) {
    Enter(CHANNEL_KIND_MATCH);
    Deliver(Entered("super", 1, 196));
    Deliver(Entered("hidden", 1, 0xFFFF));
    ASSERT_EQ(Rows("AllUserList"), (std::vector<std::string>{"super", "hidden"}));
    EXPECT_EQ(Cell("AllUserList", 0, 2), "S1");
    EXPECT_EQ(Cell("AllUserList", 1, 2), "???");
    EXPECT_EQ(List("AllUserList")->GetRowData(0)->cells[4].colour,
              CStateMatchLobby::COLOUR_HIGH_LEVEL);
}

// The three user lists carry their style marks from the load; the blacklist gets the level
// picture's mark only once it shows one.
TEST_F(MatchLobby, UserListsCarryTheirStyleMarksAndAnEmblemMarksItsList) {
    Enter(CHANNEL_KIND_MATCH);
    for (const char* name : {"AllUserList", "FriendList", "FamilyList"}) {
        EXPECT_EQ(List(name)->GetStyleWord(0), 1u) << name;
        EXPECT_EQ(List(name)->GetStyleWord(1), 4u) << name;
    }
    EXPECT_EQ(List("BlackList")->GetStyleWord(0), 0u);
    EXPECT_EQ(List("BlackList")->GetStyleWord(1), 0u);
    Deliver(Entered("foe", 1, 12));
    Deliver(Names(MSG_BLACKLIST, {"foe"}));
    EXPECT_EQ(List("BlackList")->GetStyleWord(0), 0u) << "a level as a number marks nothing";
    Deliver(Entered("star", 1, 193));
    Deliver(Names(MSG_BLACKLIST, {"foe", "star"}));
    EXPECT_EQ(List("BlackList")->GetRowData(1)->cells[2].controlPicture,
              "levelEmblem\\level_pic193.an");
    EXPECT_EQ(List("BlackList")->GetStyleWord(0), 1u);
    EXPECT_EQ(List("BlackList")->GetStyleWord(1), 0u);
}

TEST_F(MatchLobby, FriendsLeavingGreyAndRepliesMoveNamesBetweenLists) {
    Enter(CHANNEL_KIND_MATCH);
    Deliver(Entered("pal", 1));
    Deliver(Names(MSG_FRIEND_LIST, {"pal", "away"}));
    EXPECT_EQ(Rows("FriendList"), (std::vector<std::string>{"pal", "away"}));
    EXPECT_EQ(Cell("FriendList", 0, 3), Gbk("大厅"));
    Deliver(MsgWriter(MSG_CHANNEL_USER_LEAVE).str("pal").Get());
    EXPECT_EQ(Rows("FriendList"), (std::vector<std::string>{"pal", "away"}));
    EXPECT_EQ(Cell("FriendList", 0, 3), "");
    EXPECT_EQ(List("FriendList")->GetRowData(0)->cells[4].colour,
              CStateMatchLobby::COLOUR_FRIEND_AWAY);

    // A friend of a super level coming into the channel shows white in the friend list.
    Deliver(Entered("away", 1, 196));
    ASSERT_EQ(Rows("FriendList"), (std::vector<std::string>{"pal", "away"}));
    EXPECT_EQ(List("FriendList")->GetRowData(1)->cells[4].colour, CStateMatchLobby::COLOUR_PRESENT);
    EXPECT_EQ(Cell("FriendList", 1, 2), "S1");

    Deliver(Names(MSG_BLACKLIST, {"foe"}));
    Deliver(NameResult(MSG_FRIEND_ADDED, "foe", 0));
    EXPECT_TRUE(Rows("BlackList").empty());
    Deliver(NameResult(MSG_BLACKLIST_ADDED, "away", 0));
    EXPECT_EQ(Rows("FriendList"), std::vector<std::string>{"pal"});
    EXPECT_EQ(Rows("BlackList"), std::vector<std::string>{"away"});
}

// A flood of friend answers nobody asked for opens no box, and the friend list they change is
// asked for once in the frame's step and not again while it is awaited; the player's own answer
// is told.
TEST_F(MatchLobby, UnaskedFriendAnswersOpenNoBoxAndTheFriendListIsAskedOnce) {
    Enter(CHANNEL_KIND_MATCH);
    Deliver(UserList(0));
    m_net->sent.clear();
    for (int i = 0; i < 1000; ++i) {
        Deliver(NameResult(MSG_FRIEND_ADDED, "n" + std::to_string(i), i % 2));
    }
    EXPECT_EQ(BoxText(), "");
    for (int i = 0; i < 1000; ++i) {
        Deliver(NameResult(MSG_FRIEND_REMOVED, "n" + std::to_string(i), 0));
    }
    EXPECT_TRUE(m_net->sent.empty()) << "nothing before the frame";
    Step();
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FRIEND_LIST_REQUEST});
    Deliver(NameResult(MSG_FRIEND_ADDED, "late", 0));
    Step();
    Step();
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FRIEND_LIST_REQUEST})
        << "not while the list is awaited";
    Deliver(Names(MSG_FRIEND_LIST, {"late"}));
    Step();
    EXPECT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_FRIEND_LIST_REQUEST,
                                                       MSG_FRIEND_LIST_SEEN,
                                                       MSG_FRIEND_LIST_REQUEST}));
    m_players.NoteFriendAddAsked();
    Deliver(NameResult(MSG_FRIEND_ADDED, "Pal", 0));
    EXPECT_EQ(BoxText(), "已将Pal添加到好友列表");
}

TEST_F(MatchLobby, TheMenuOnOneselfOffersOnlyInformation) {
    Enter(CHANNEL_KIND_MATCH);
    Deliver(UserList(0));
    Deliver(Entered("other", 1));
    m_lobby->OnUserRowMenu(0);
    ASSERT_EQ(m_lobby->GetSelectedUser(), "Me");
    for (const char* button : {"PopBtn_PrivateChat", "PopBtn_AddFriend", "PopBtn_DelFriend",
                               "PopBtn_SendMail", "PopBtn_AddBlacklist", "PopBtn_DelBlacklist"}) {
        EXPECT_FALSE(Shown(button)) << button;
    }
    EXPECT_TRUE(Shown("PopBtn_Info"));
    m_lobby->OnUserRowMenu(1);
    EXPECT_TRUE(Shown("PopBtn_PrivateChat"));
    EXPECT_TRUE(Shown("PopBtn_AddFriend"));
    EXPECT_TRUE(Shown("PopBtn_AddBlacklist"));
}

TEST_F(MatchLobby, RoomsAreListedByTheirFlagsAndOnce) {
    Enter(CHANNEL_KIND_MATCH);
    Deliver(RoomList({{3, 1, "a"}, {4, 0, "b"}, {250, 1, "far"}}));
    Deliver(RoomList({{3, 1, "a"}}));
    EXPECT_EQ(m_lobby->GetListedRooms(), std::vector<uint8_t>{3}) << "listed once, 4 unlisted";
    const struct {
        const char* name;
        Room        room;
        bool        listed;
    } added[] = {
        {"team 0, room for two", {10, 1, "x", 0, 0, 0, 0, 0, 0, 0, 0, 2}, true},
        {"team mode set", {11, 1, "x", 0, 0, 0, 0, 1, 0, 0, 0, 6}, false},
        {"room for one", {12, 1, "x", 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
    };
    for (const auto& a : added) {
        MsgWriter msg(MSG_ROOM_ADDED);
        WriteRoom(msg, a.room);
        Deliver(msg.u8(0).Get());
        const auto& listed = m_lobby->GetListedRooms();
        EXPECT_EQ(std::find(listed.begin(), listed.end(), a.room.number) != listed.end(), a.listed)
            << a.name;
        EXPECT_NE(m_lobby->GetRoomPool().FindRoom(a.room.number), nullptr) << a.name;
    }
    Deliver(MsgWriter(MSG_ROOM_GONE).u8(3).Get());
    EXPECT_EQ(m_lobby->GetListedRooms(), std::vector<uint8_t>{10});
}

TEST_F(MatchLobby, AcceptedEntriesLeadByChannelRefusalsExplain) {
    const struct {
        uint16_t kind;
        uint16_t id;
        int32_t  next;
    } cases[] = {
        {CHANNEL_KIND_MATCH, MSG_ROOM_CREATE_REPLY, 7},
        {CHANNEL_KIND_STAGE_MATCH, MSG_ROOM_ENTER_REPLY, 8},
        {CHANNEL_KIND_PARTNER, MSG_ROOM_ENTER_REPLY, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Enter(c.kind);
        Deliver(Result(MSG_ROOM_ENTER_REPLY, -5, -5));
        EXPECT_EQ(BoxText(), "");
        EXPECT_FALSE(m_lobby->IsLeaving());
        Deliver(Result(MSG_ROOM_ENTER_REPLY, -2, -2));
        EXPECT_EQ(BoxText(), "该舞台已满");
        Deliver(Result(c.id, 0));
        EXPECT_TRUE(m_lobby->IsLeaving());
        EXPECT_EQ(m_lobby->GetNextState(), c.next);
        EXPECT_EQ(BoxText(), "进入舞台中……");
        m_lobby.reset();
        m_ui.CloseMessageBox();
    }
}

TEST_F(MatchLobby, TheOwnPanel) {
    Enter(CHANNEL_KIND_MATCH);
    CPlayerInfo& local = *m_players.GetLocalPlayer();
    local.level        = 198;
    local.experience   = 999999;
    Deliver(CMsg(MSG_PLAYER_INFO));
    EXPECT_EQ(Text("charlevel"), "S3");
    EXPECT_EQ(Text("charwinrate"), "0.00%");
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlProgressBar>("exp_progress")->GetPos(), 0)
        << "the top level has no next threshold";
    // The name is white on an orange edge at the super levels.
    const auto* const name = m_ui.FindControlAs<Ctl2D::CCtlLabel>("charname");
    EXPECT_EQ(name->GetTextColour(), CStateMatchLobby::COLOUR_PRESENT);
    EXPECT_EQ(name->GetOutlineColour(), CStateMatchLobby::COLOUR_HIGH_LEVEL);
}

// The chat's mode buttons are tabs: each shows its own list, and only that one.
TEST_F(MatchLobby, TheChatModeButtonsShowTheirLists) {
    Enter(CHANNEL_KIND_MATCH);
    const char* const tabs[]  = {"chatmode", "friendchatmode", "Familychatmode"};
    const char* const lists[] = {"AllChatList", "FriendChatList", "FamilyChatList"};
    const auto shownList = [&]() {
        std::string shown;
        for (int i = 0; i < 3; ++i) {
            if (Shown(lists[i]) && !m_ui.FindControl(lists[i])->IsDisabled()) {
                shown += lists[i];
            }
            EXPECT_EQ(Check(tabs[i])->IsChecked(), Shown(lists[i])) << tabs[i];
        }
        return shown;
    };
    EXPECT_EQ(shownList(), "AllChatList");
    for (const char* list : lists) {
        EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlStatic>(list)->m_outlineColour, 0xFF373737u) << list;
        EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlStatic>(list)->m_textStyle, 0) << list;
    }
    for (const int tab : {1, 2, 0}) {
        SCOPED_TRACE(tabs[tab]);
        Click(tabs[tab]);
        EXPECT_EQ(shownList(), lists[tab]);
    }
}

// A press on the players' panel or the side panel makes it the active one.
TEST_F(MatchLobby, APressedPanelTakesTheActiveMarkFromTheOther) {
    Enter(CHANNEL_KIND_MATCH);
    auto* const players = m_ui.FindControlAs<Ctl2D::CCtlWindow>("win1");
    auto* const side    = m_ui.FindControlAs<Ctl2D::CCtlWindow>("win3");
    ASSERT_TRUE(players != nullptr && side != nullptr);
    // The fixture has no pictures: the panels take the size their backgrounds would give.
    players->m_sizeRect = {0, 0, 470, 500};
    side->m_sizeRect    = {0, 0, 300, 500};
    const auto press = [this](Ctl2D::CCtlWindow* window) {
        float xy[2] = {0, 0};
        window->GetScreenPos(xy);
        const int32_t x = static_cast<int32_t>(xy[0]) + 2, y = static_cast<int32_t>(xy[1]) + 2;
        m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_DOWN, x, y));
        m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_UP, x, y));
    };
    press(side);
    EXPECT_TRUE(side->IsActive());
    EXPECT_FALSE(players->IsActive());
    press(players);
    EXPECT_TRUE(players->IsActive());
    EXPECT_FALSE(side->IsActive());
}

// Leaving takes the call pop-up with its pictures.
TEST_F(MatchLobby, ExitTakesTheCallPopupAway) {
    Enter(CHANNEL_KIND_MATCH);
    m_states.SetPopup(IStateMgrHost::POPUP_SLOTS - 1, std::make_unique<CDialogBase>());
    m_lobby->Exit();
    EXPECT_EQ(m_states.GetPopup(IStateMgrHost::POPUP_SLOTS - 1), nullptr);
}

// A badge in the name column is the icon the dress table names for it; a badge the table lacks
// shows no badge.
TEST_F(MatchLobby, ABadgeShowsTheIconTheDressTableNames) {
    LoadDressTableText("202003 rose_badge.an\n");
    Enter(CHANNEL_KIND_MATCH);
    Deliver(Entered("rose", 1, 12, 202003));
    Deliver(Entered("plain", 1, 12, 202004));
    const auto picture = [this](const std::string& name) {
        const int32_t row = FindPlayerRow(List("AllUserList"), name);
        return row >= 0 ? List("AllUserList")->GetRowData(row)->cells[4].controlPicture
                        : std::string("no row");
    };
    EXPECT_EQ(picture("rose"), "Item2D_PackUse\\rose_badge.an");
    EXPECT_EQ(picture("plain"), CStateMatchLobby::PIC_NO_BADGE);
    ClearDressTables();
}

// The information dialog's whisper puts its line into the chat box as it hands it.
TEST_F(MatchLobby, TheInformationDialogsWhisperFillsTheChatBoxOnce) {
    Install("PlayerInformationDlg/PlayerInformationDlg_man.xml");
    Install("PlayerInformationDlg/PopMenu.xml");
    Enter(CHANNEL_KIND_MATCH);
    Deliver(Entered("Kid", 1));
    List("AllUserList")->m_onRowRightDown.Invoke(List("AllUserList"),
                                                  FindPlayerRow(List("AllUserList"), "Kid"));
    Click("PopBtn_Info");
    ASSERT_NE(m_lobby->GetInformationDlg(), nullptr);
    for (int i = 0; i < 10 && !m_lobby->GetInformationDlg()->IsCreated(); ++i) {
        Step();
    }
    ASSERT_TRUE(m_lobby->GetInformationDlg()->IsCreated());
    Check("Dialog")->SetChecked(true);
    Click("Dialog");
    Check("Dialog")->SetChecked(true);
    Step();
    auto* const chat = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    EXPECT_EQ(std::string(chat->GetTextEngine()->GetText()), "[Kid] ");
}

TEST_F(MatchLobby, AnOutingsMoneyBagFillsAFreePlace) {
    Enter(CHANNEL_KIND_MATCH);
    Deliver(IntsMsg(MSG_PET_ADVENTURE, {0, 1, 0, 150}));  // ok, kind, nothing found, extra
    ASSERT_NE(m_lobby->GetAdventureDlg(), nullptr);
    EXPECT_EQ(m_lobby->GetAdventure().count, 1);
    EXPECT_EQ(m_lobby->GetAdventure().items[0], 1090901);
}

TEST_F(MatchLobby, TheItemPanelPromptsOnlyOnAQuietScreen) {
    Enter(CHANNEL_KIND_MATCH);
    Deliver(IntsMsg(MSG_LEVEL_PRIZE, {20}));
    m_lobby->OpenItems();
    CMsg panel = MsgWriter(MSG_ITEM_LIST_APPEND).i32(0).u8(0).i32(0).Get();  // no items
    m_items.OnMsg(panel);
    Deliver(std::move(panel));
    EXPECT_EQ(BoxText(), "");
    EXPECT_EQ(m_lobby->GetLevelPrize(), 20) << "the prize waits for the next panel";
}

TEST_F(MatchLobby, PartnerItemsOutsideTheTeamBlockSetNothing) {
    Enter(CHANNEL_KIND_MATCH);
    m_partner.GetTeamBlock().fill(1);
    MsgWriter items(MSG_ITEM_LIST_APPEND);
    items.i32(2).u8(0).i32(2);  // two items of two
    for (const int32_t code : {100925, 100922 + 40}) {
        const uint16_t kind = 48, level = 1;
        items.u16(kind).i32(code).i16(1).u8(0).str("").u8(0).str("item").u16(level).u8(1);
    }
    CMsg panel = items.Get();
    m_items.OnMsg(panel);
    Deliver(std::move(panel));
    std::array<uint8_t, CPartnerMgr::SPECIAL_ITEMS> expected{};
    expected[3] = 1;
    EXPECT_EQ(m_partner.GetTeamBlock(), expected) << "cleared, then the one in range set";
}

TEST_F(MatchLobby, TheMusicTitleShowsOnEntryThenFades) {
    CSysMusic music;
    music.SetNowPlaying(3, ClockNowMs());
    // The screen before has shown this track's title already.
    music.ClearBannerPending();
    music.ClearAnnounce();
    Enter(CHANNEL_KIND_MATCH);
    auto* const title = m_ui.FindControlAs<Ctl2D::CCtlLabel>("MusicName");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetLayoutMode(), 5);
    EXPECT_EQ(title->m_textStyle, 1);
    EXPECT_EQ(title->GetTextColour(), 0xFF335400u);
    EXPECT_TRUE(title->IsShownFlag());
    EXPECT_FALSE(title->GetText().empty());
    EXPECT_FALSE(music.IsBannerPending());
    Step(MUSIC_TITLE_MS + 100);
    EXPECT_FALSE(music.IsAnnouncePending()) << "the fade-out has started";
}

TEST_F(MatchLobby, APetWearsWhatItsItemListNames) {
    Enter(CHANNEL_KIND_MATCH);
    CPlayerInfo& local = *m_players.GetLocalPlayer();
    auto         pet   = std::make_unique<CAvatarInfo>();
    std::fill(std::begin(pet->items), std::end(pet->items), 5);
    local.SetPet(0, std::move(pet));
    local.SetCarriedPet(0);
    MsgWriter msg(MSG_PET_ITEM_LIST);
    const struct {
        uint16_t position;
        uint32_t code;
    } items[]           = {{1, 1001}, {9, 1009}, {PET_ITEM_SLOTS, 1013}};
    msg.i32(static_cast<int32_t>(std::size(items)));
    for (const auto& item : items) {
        const uint16_t one = 1, level = 0;
        msg.u16(item.position).u32(item.code).u16(one).u8(0).str("").u8(0).str("item").u16(level);
    }
    Deliver(msg.Get());
    EXPECT_EQ(m_lobby->GetOwnedItems().size(), std::size(items));
    const CAvatarInfo& worn = *local.GetCarriedPet();
    for (size_t slot = 0; slot < PET_ITEM_SLOTS; ++slot) {
        const int32_t expected = slot == 1 ? 1001 : slot == 9 ? 1009 : ITEM_CODE_EMPTY;
        EXPECT_EQ(worn.items[slot], expected) << "slot " << slot;
    }
}

TEST_F(MatchLobby, EnterInTheChatLineSendsItToTheChannel) {
    ChatHooks hooks;
    hooks.stateId = [] { return int32_t{STATE_MATCH_LOBBY}; };
    m_chat.SetHooks(hooks);
    Enter(CHANNEL_KIND_MATCH);
    m_net->sent.clear();
    Type("ChatEdit", "hello");
    auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    edit->m_onEnter.Invoke(edit);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_CHAT_LOBBY});
}

// Enter on an empty chat line lets it go: the typing moves to the UI manager's hidden default
// box, and the next Enter gives it back to the chat line.
TEST_F(MatchLobby, EnterOnAnEmptyChatLineHandsTheTypingToTheDefaultEdit) {
    ChatHooks hooks = MakeChatHooks();
    hooks.stateId   = [] { return int32_t{STATE_MATCH_LOBBY}; };
    m_chat.SetHooks(std::move(hooks));
    Enter(CHANNEL_KIND_MATCH);
    auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(m_ui.GetDefaultEdit(), nullptr);
    SetEditFocus(*edit);
    m_net->sent.clear();
    edit->GetTextEngine()->HandleEnter();
    EXPECT_EQ(g_pFocusedTextEngine, m_ui.GetDefaultEdit()->GetTextEngine());
    EXPECT_TRUE(m_net->sent.empty());
    // The screen's keys: the Enter just pressed only re-arms, the next one takes the line back.
    Ctl2D::CCtlEventSink* const keys = m_ui.FindControl("time_minute");
    ASSERT_NE(keys, nullptr);
    keys->OnInput(InputEvent{INPUT_KEY_DOWN, KC_RETURN, 0, 0});
    EXPECT_EQ(g_pFocusedTextEngine, m_ui.GetDefaultEdit()->GetTextEngine());
    keys->OnInput(InputEvent{INPUT_KEY_DOWN, KC_RETURN, 0, 0});
    EXPECT_EQ(g_pFocusedTextEngine, edit->GetTextEngine());
}

TEST_F(MatchLobby, TheMatchQueryButtonOpensItsDialog) {
    Enter(CHANNEL_KIND_MATCH);
    Click("SignUp");
    ASSERT_NE(m_lobby->GetMatchQueryDlg(), nullptr);
    EXPECT_TRUE(m_lobby->IsAnyDialogOpen());
    // Not built yet, it closes on its first frame and the lobby frees it.
    Step();
    Step();
    EXPECT_EQ(m_lobby->GetMatchQueryDlg(), nullptr);
}

TEST_F(MatchLobby, TheLoginsFirstEntryNoticeOpensTheOptionsOnce) {
    m_config.m_firstEntryNotice = 1;
    Enter(CHANNEL_KIND_MATCH);
    EXPECT_NE(m_lobby->GetOptionDlg(), nullptr);
    EXPECT_EQ(m_config.m_firstEntryNotice, 0);
    m_lobby.reset();
    Enter(CHANNEL_KIND_MATCH);
    EXPECT_EQ(m_lobby->GetOptionDlg(), nullptr) << "the next visit opens nothing";
}

TEST_F(MatchLobby, AMissingRoomRowStopsTheLoad) {
    Install("MatchLobby/MrvLobby.xml");
    const std::filesystem::path layout =
        m_dir.Path() / "Datas" / "UI" / "MatchLobby" / "MrvLobby.xml";
    ASSERT_TRUE(std::filesystem::exists(layout)) << layout;
    std::string xml;
    {
        std::ifstream in(layout, std::ios::binary);
        xml.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = xml.find("name=\"roomuser3\"");
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, 16, "name=\"renamed_3\"");
    std::ofstream(layout, std::ios::binary) << xml;
    CStateMatchLobby lobby;
    try {
        lobby.Load2DInterface();
        FAIL() << "loaded without its row control";
    } catch (const CMrvException& e) {
        EXPECT_NE(std::string(e.what()).find("Can't find control: Name=roomuser3"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
