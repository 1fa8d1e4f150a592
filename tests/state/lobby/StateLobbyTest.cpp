#include "state/lobby/StateLobby.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTip.h"
#include "2DControl/CtlWindow.h"
#include "UITestSupport.h"
#include "2DControl/CtlTextList.h"
#include "MsgWriter.h"
#include "PicSetCompiler.h"
#include "OwnItemMessages.h"
#include "RoomListMessages.h"
#include "StateScreenFixture.h"
#include "dialog/ChatListView.h"
#include "dialog/PlayerListCells.h"
#include "dialog/lobby/FriendNoticeDlg.h"
#include "dialog/lobby/OptionDlg.h"
#include "dialog/lobby/QuickEnterDlg.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "dialog/lobby/RoomPasswordDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/CoupleRequests.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "gamedata/social/MailCache.h"
#include "gamedata/social/RingNames.h"
#include "net/MsgIds.h"
#include "system/UIPicMgr.h"
#include "state/LobbyRoomList.h"

namespace {

std::vector<uint8_t> Numbers(const CLobbyRoomList& list) {
    std::vector<uint8_t> numbers;
    for (int32_t i = 0; i < list.GetViewSize(); ++i) {
        numbers.push_back(list.GetViewEntry(i)->number);
    }
    return numbers;
}

TEST(LobbyRoomList, DiamondRoomsLeadByValueTheRestFollowByNumber) {
    CLobbyRoomList list;
    CMsg           msg = RoomList({{7}, {3, 1, "d5", ROOM_BADGE_DIAMOND, 5},
                                   {1, 1, "ring", ROOM_BADGE_RING}, {9, 1, "d9", ROOM_BADGE_DIAMOND, 9},
                                   {4, 2}, {200}});
    ASSERT_TRUE(list.OnRoomList(msg));
    EXPECT_TRUE(list.IsComplete());
    EXPECT_EQ(Numbers(list), (std::vector<uint8_t>{9, 3, 1, 7}));
    list.ShowAll(true);
    EXPECT_EQ(Numbers(list), (std::vector<uint8_t>{9, 3, 1, 4, 7}));
    EXPECT_EQ(list.FindRoom(200), nullptr);
}

TEST(LobbyRoomList, PartsFillTheTableAndOnlyTheLastBuildsTheViews) {
    CLobbyRoomList list;
    CMsg           first = RoomList({{2}, {5}}, 1);
    EXPECT_FALSE(list.OnRoomList(first));
    EXPECT_TRUE(list.IsReceived());
    EXPECT_FALSE(list.IsComplete());
    EXPECT_EQ(list.GetViewSize(), 0);
    CMsg last = RoomList({{1}}, 0);
    EXPECT_TRUE(list.OnRoomList(last));
    EXPECT_EQ(Numbers(list), (std::vector<uint8_t>{1, 2, 5}));

    // Counts reach the waiting view at once, the all-rooms copies at the next rebuild.
    list.OnRoomCounts(MsgWriter(MSG_ROOM_COUNTS).u8s({2, 4, 1, 6}).Get());
    EXPECT_EQ(list.GetViewEntry(1)->players, 4);
    list.ShowAll(true);
    EXPECT_EQ(list.GetViewEntry(1)->players, 1);
    list.Rebuild();
    EXPECT_EQ(list.GetViewEntry(1)->players, 4);

    EXPECT_TRUE(list.OnRoomRemoved(MsgWriter(MSG_ROOM_GONE).u8(2).Get()));
    EXPECT_EQ(Numbers(list), (std::vector<uint8_t>{1, 5}));
    EXPECT_FALSE(list.OnRoomRemoved(MsgWriter(MSG_ROOM_GONE).u8(250).Get()));
}

TEST(LobbyRoomList, ImpossibleCountsAndCutMessagesChangeNothing) {
    CLobbyRoomList list;
    MsgWriter      huge(MSG_ROOM_LIST);
    WriteRoom(huge.i32(0x40000000).u8(0), {1});
    EXPECT_FALSE(list.OnRoomList(huge.Get()));
    EXPECT_FALSE(list.IsReceived());

    CMsg cut = CutShort(RoomList({{1}, {2}}), 3);
    EXPECT_FALSE(list.OnRoomList(cut));
    list.ShowAll(true);
    EXPECT_EQ(list.GetViewSize(), 0);
}

TEST(LobbyRoomList, PagesStopAtTheLastSix) {
    CLobbyRoomList    list;
    std::vector<Room> rooms;
    for (uint8_t i = 0; i < 10; ++i) {
        rooms.push_back({i});
    }
    CMsg msg = RoomList(rooms);
    list.OnRoomList(msg);
    const struct {
        int32_t wish, first;
    } cases[] = {{0, 0}, {3, 3}, {4, 4}, {7, 4}, {50, 4}, {-3, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(list.ClampFirst(c.wish), c.first) << c.wish;
    }
}

TEST(LobbyRoomList, QuickJoinFilters) {
    CLobbyRoomList list;
    CMsg           msg = RoomList({{1, 1, "full", 0, 0, 0, 0, 0, 0, 6, 0, 6},
                                   {2, 1, "locked", 0, 0, 1},
                                   {3, 1, "battle", 0, 0, 0, 1, 2},
                                   {4, 1, "pk", 0, 0, 0, 0, 1, 0},
                                   {5, 1, "mirror", 0, 0, 0, 0, 0, 2},
                                   {6, 2, "playing"}});
    list.OnRoomList(msg);
    const struct {
        const char*     name;
        RoomQuickFilter filter;
        std::set<uint8_t> skip;
        int32_t         room;
    } cases[] = {
        {"any normal room: the first of raw kind 0", {0, RoomQuickFilter::ANY_NORMAL, 0}, {}, 1},
        {"any room: open and unlocked", {0, RoomQuickFilter::ANY, 0}, {}, 3},
        {"team mode 1", {0, 1, 0}, {}, 4},
        {"team 0 with style 2", {0, 0, 2}, {}, 5},
        {"any beat-battle room", {1, RoomQuickFilter::ANY_BATTLE, 0}, {}, 3},
        {"beat-battle of team 2", {1, 2, 0}, {}, 3},
        {"beat-battle of team 5", {1, 5, 0}, {}, -1},
        {"refused rooms are passed over", {0, RoomQuickFilter::ANY, 0}, {3, 4}, 5},
        {"another kind takes the first", {2, 0, 0}, {1}, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.PickQuickJoin(c.filter, c.skip), c.room) << c.name;
    }
}

TEST(LobbySeats, FemalesFirstThenMalesClamped) {
    using S = CStateLobby;
    const struct {
        int32_t     players, males;
        std::string expected;  // f female, m male, - empty
    } cases[] = {{4, 1, "fffm--"}, {0, 0, "------"}, {6, 6, "mmmmmm"},
                 {9, 2, "ffffmm"}, {3, 7, "mmm---"}, {-2, 1, "------"}};
    for (const auto& c : cases) {
        std::array<const char*, S::SEATS> seats{};
        S::SeatPictures(c.players, c.males, seats);
        std::string got;
        for (const char* s : seats) {
            got += std::string(s) == S::SEAT_FEMALE ? 'f' : std::string(s) == S::SEAT_MALE ? 'm' : '-';
        }
        EXPECT_EQ(got, c.expected) << c.players << " players, " << c.males << " males";
    }
}

TEST(RoomCreateDlgNames, EmptyFilteredAndLongNames) {
    CWordFilter::SetList(Gbk("bad\n"));
    const std::string fallback = Gbk("玛利沃的舞蹈室");
    EXPECT_EQ(CRoomCreateDlg::RoomNameToSend(""), fallback);
    EXPECT_EQ(CRoomCreateDlg::RoomNameToSend("so bad"), fallback);
    EXPECT_EQ(CRoomCreateDlg::RoomNameToSend("dance"), "dance");
    // 30 bytes of two-byte characters keep twelve whole characters.
    const std::string longName = Gbk("舞舞舞舞舞舞舞舞舞舞舞舞舞舞舞");
    EXPECT_EQ(CRoomCreateDlg::RoomNameToSend(longName), longName.substr(0, 24));
    CWordFilter::SetList("");
}

TEST(QuickEnterCodes, GameAndNotesModesSetTheSearch) {
    const struct {
        int32_t game, notes;
        uint8_t gameMode, team, note, kind;
    } cases[] = {
        {0, -1, 5, 0xFF, 0, 0},  {1, -1, 0, 0xFE, 0, 0}, {1, 2, 0, 1, 0, 0},
        {1, 4, 0, 0, 2, 0},      {1, 13, 0, 11, 0, 0},   {2, -1, 1, 0xFD, 0, 1},
        {3, -1, 2, 0xFA, 0, 2},  {4, -1, 3, 0xFF, 0, 4},
    };
    for (const auto& c : cases) {
        CQuickEnterDlg dlg;
        dlg.ChooseGameMode(c.game);
        if (c.notes >= 0) {
            dlg.ChooseNotesMode(c.notes);
        }
        SCOPED_TRACE(std::to_string(c.game) + "/" + std::to_string(c.notes));
        EXPECT_EQ(dlg.GetGameMode(), c.gameMode);
        EXPECT_EQ(dlg.GetTeam(), c.team);
        EXPECT_EQ(dlg.GetNote(), c.note);
        EXPECT_EQ(dlg.GetKind(), c.kind);
        EXPECT_FALSE(dlg.IsOk());
    }
}

class StateLobby : public CStateScreenFixture {
protected:
    StateLobby() {
        Install("Lobby/MrvLobby.xml");
        Install("lobbydlg/RoomCreateDlg/RoomCreateDlg.xml");
        Install("StateCommunityHall/PasswordDlg.xml");
        Install("StateCommunityHall/QuickEnter.xml");
        Install("OptionDlg/OptionDlg.xml");
        m_net->Connect("127.0.0.1", 9000);
        CRoomCreateDlg::ForgetLastMode();
    }
    ~StateLobby() override { m_lobby.reset(); }

    void Enter() {
        m_lobby = std::make_unique<CStateLobby>();
        m_lobby->Load2DInterface();
        m_lobby->Initialize();
        // The lobby empties the known players; the local one returns with its profile.
        CPlayerInfo local;
        SetText(local.nickname, "Me");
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
    // The entry box closed and a list of rooms shown.
    void Serve(const std::vector<Room>& rooms) {
        Deliver(CMsg(MSG_ITEM_LIST_APPEND));
        Deliver(RoomList(rooms));
        Step();
        m_net->sent.clear();
    }
    std::vector<std::string> Joins() const {
        std::vector<std::string> joins;
        for (CMsg msg : m_net->sent) {
            if (msg.GetID() == MSG_ROOM_JOIN) {
                uint8_t     room = 0;
                std::string password;
                MsgReadByte(msg, room);
                msg >> password;
                joins.push_back(std::to_string(room) + ":" + password);
            }
        }
        return joins;
    }
    bool Shown(const std::string& name) { return m_ui.FindControl(name)->IsShownFlag(); }
    std::string Text(const std::string& name) {
        return m_ui.FindControlAs<Ctl2D::CCtlLabel>(name)->GetText();
    }
    // Runs frames until the fade-out is over and the next state is asked for.
    void FinishFade() {
        for (int i = 0; i < 80 && m_background.GetRequestedId() == STATE_NONE; ++i) {
            Step(50);
        }
    }

    CPlayerInfoMgr               m_players;
    std::unique_ptr<CStateLobby> m_lobby;
};

TEST_F(StateLobby, EntryAsksForTheChannelAndWaitsForTheItemList) {
    Enter();
    EXPECT_EQ(m_net->SentIds(),
              (std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST, MSG_REWARD_CHECK,
                                     MSG_CHANNEL_USERS_REQUEST, MSG_ROOM_LIST_REQUEST,
                                     MSG_FRIEND_LIST_REQUEST, MSG_SERVER_CONFIG_REQUEST,
                                     MSG_ACT_PRIZE_REQUEST, MSG_ACTIVITY_FLAG_REQUEST,
                                     MSG_ACT_PROGRESS_REQUEST, MSG_BLACKLIST_REQUEST,
                                     MSG_MAIL_LIST_REQUEST}));
    EXPECT_EQ(BoxText(), "与服务器连接中……");
    Deliver(CMsg(MSG_ITEM_LIST_APPEND));
    EXPECT_EQ(BoxText(), "");
}

// Leaving for anything but the server selection gives back the lobby's pictures and the server
// selection's, which that screen loads again on every visit.
TEST_F(StateLobby, LeavingGivesBackItsPicturesAndTheServerSelections) {
    for (const char* folder : {"Lobby", "lobbysel"}) {
        PicSetSource set;  // kept by lower-case name
        set.textures.push_back({std::string(folder) + "\\probe.png"});
        set.anims.push_back({folder == std::string("Lobby") ? "lobby\\probe.an" : "lobbysel\\probe.an",
                             {{0, 0, 0, 1, 1, 1}}});
        const std::filesystem::path dir = m_dir.Path() / "Datas" / "UI" / folder;
        std::filesystem::create_directories(dir);
        for (const auto& [name, bytes] : BuildPicSetFiles(set)) {
            WriteWholeFile(dir / name, bytes);
        }
    }
    for (const int32_t next : {STATE_COMMUNITY_HALL, STATE_LOBBY_SEL}) {
        SCOPED_TRACE(next);
        CUIPicMgr pics;
        pics.LoadPics("Lobby\\");
        pics.LoadPics("lobbysel\\");
        Enter();
        ASSERT_TRUE(pics.HasAnim("lobby\\probe.an"));
        m_states.RequestState(next);
        m_lobby->Exit();
        EXPECT_EQ(pics.HasAnim("lobby\\probe.an"), next == STATE_LOBBY_SEL);
        EXPECT_EQ(pics.HasAnim("lobbysel\\probe.an"), next == STATE_LOBBY_SEL);
        m_lobby.reset();
    }
}

TEST_F(StateLobby, TheLayoutHasEveryControlTheLobbyNames) {
    Enter();
    const char* const names[] = {
        "Xmas0", "xmas1", "normal", "server", "channel", "web1", "AvtShow", "ListShow", "Pet",
        "PetBG", "PetShow", "Bubble", "expre", "labeltext", "ChatEdit", "shortcut",
        "AllChatList", "FriendChatList", "FamilyChatList", "AllUserList", "FriendList",
        "FamilyList", "BlackList", "AddFriend", "ChatSendButton", "createroom", "entershop",
        "community", "entermyhouse", "3dentermyhouse", "NotesButton", "NotesButtonFlash",
        "ItemsButton", "returnlubbysel", "charname", "charlevel", "charscore", "charM", "charG",
        "charP", "charY", "charrank", "charwinrate", "charduanwei", "charexprate",
        "KXcharperformance", "charperformance", "exp_progress", "DetailButton", "BroadStation",
        "BroadStationClose", "help", "expression", "AllUserButton", "FriendButton",
        "FamilyButton", "BlacklistButton", "FriendNotice", "showwaitroom", "showallroom",
        "qiuckintoroom", "actandprize", "setting", "roomscroll", "win1", "win3", "win4",
        "chatmode", "friendchatmode", "Familychatmode"};
    for (const char* name : names) {
        EXPECT_NE(m_ui.FindControl(name), nullptr) << name;
    }
    EXPECT_FALSE(Shown("win3"));
    EXPECT_FALSE(Shown("community"));
}

TEST_F(StateLobby, ThreeRoomsFillThreeRowsAndBlankTheRest) {
    Enter();
    Serve({{4, 1, "four", 0, 0, 1, 0, 0, 0, 4, 1, 6}, {2, 2, "two"}, {8, 1, "eight", ROOM_BADGE_TALENT}});
    // Waiting rooms by number: 4, 8 (2 is playing).
    EXPECT_EQ(Text("roomname0"), "four");
    EXPECT_EQ(Text("roomnum0"), "4");
    EXPECT_TRUE(Shown("password0"));
    EXPECT_TRUE(Shown("roomstate0_waitting"));
    EXPECT_TRUE(Shown("Cairen1"));
    EXPECT_FALSE(Shown("Ring1"));
    EXPECT_TRUE(Shown("notemptywin1"));
    EXPECT_FALSE(Shown("notemptywin2"));
    EXPECT_TRUE(Shown("emptyroom5"));
    EXPECT_EQ(m_lobby->GetSeatPicture(0, 2), CStateLobby::SEAT_FEMALE);
    EXPECT_EQ(m_lobby->GetSeatPicture(0, 3), CStateLobby::SEAT_MALE);
    EXPECT_EQ(m_lobby->GetSeatPicture(0, 4), CStateLobby::SEAT_EMPTY);

    m_lobby->ShowAllRooms();
    EXPECT_EQ(Text("roomname1"), "four");
    EXPECT_TRUE(Shown("roomstate0_playing"));
    EXPECT_EQ(Text("roomnum0_0"), "2");
    EXPECT_TRUE(Shown("showwaitroom"));
    EXPECT_FALSE(Shown("showallroom"));
}

TEST_F(StateLobby, JoinEntersTheRoomAfterTheFade) {
    Enter();
    Serve({{4}});
    m_lobby->JoinRow(0);
    EXPECT_EQ(Joins(), std::vector<std::string>{"4:"});
    EXPECT_TRUE(m_lobby->IsJoinPending());
    m_lobby->JoinRow(0);  // one join at a time
    EXPECT_EQ(Joins().size(), 1u);

    Deliver(Reply(MSG_ROOM_ENTER_REPLY, 0));
    EXPECT_EQ(BoxText(), "进入舞台中……");
    EXPECT_TRUE(m_lobby->IsLeaving());
    EXPECT_EQ(m_lobby->GetNextState(), STATE_ROOM);
    EXPECT_EQ(m_background.GetRequestedId(), STATE_NONE) << "not before the fade is over";
    FinishFade();
    EXPECT_EQ(m_background.GetRequestedId(), STATE_ROOM);
}

TEST_F(StateLobby, RefusedJoinsSayWhy) {
    const struct {
        int32_t     reason;
        const char* text;
    } cases[] = {{-1, "该舞台不存在"},
                 {-2, "该舞台已满"},
                 {-3, "密码输入错误"},
                 {-4, "该舞台正在游戏中"},
                 {-6, "至少需要10级才可进入该房间，请继续加油吧"},
                 {-9, ""}};
    Enter();
    Serve({{4}});
    for (const auto& c : cases) {
        m_ui.CloseMessageBox();
        m_lobby->JoinRow(0);
        Deliver(Reply(MSG_ROOM_ENTER_REPLY, -1, c.reason));
        EXPECT_EQ(BoxText(), c.text) << c.reason;
        EXPECT_FALSE(m_lobby->IsJoinPending());
        EXPECT_FALSE(m_lobby->IsLeaving());
    }
}

TEST_F(StateLobby, ALockedRoomAsksForItsPassword) {
    Enter();
    Serve({{4, 1, "locked", 0, 0, 1}});
    m_lobby->JoinRow(0);
    EXPECT_TRUE(Joins().empty());
    ASSERT_NE(m_lobby->GetPasswordDlg(), nullptr);
    Step();
    Type("password", "abc");
    Click("btn_OK");
    Step();
    EXPECT_EQ(m_lobby->GetPasswordDlg(), nullptr);
    EXPECT_EQ(Joins(), std::vector<std::string>{"4:abc"});

    // Cancel sends nothing.
    Deliver(Reply(MSG_ROOM_ENTER_REPLY, -1, -3));
    m_net->sent.clear();
    m_lobby->JoinRow(0);
    Step();
    Click("btn_cancel");
    Step();
    EXPECT_TRUE(Joins().empty());
}

TEST_F(StateLobby, TheSharedHouseIsOfferedOnlyForAStandingHouse) {
    CHouseRoomData house;
    Enter();
    Serve({{1}});
    m_lobby->CreateRoom();
    ASSERT_NE(m_lobby->GetCreateDlg(), nullptr);
    for (int i = 0; i < 30 && !m_lobby->GetCreateDlg()->IsOpened(); ++i) {
        Step(50);
    }
    Ctl2D::CCtl3StateButton* const shared = Check("CohHouse");
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->IsDisabled()) << "a house not yet known";
    const struct {
        int32_t id;
        uint8_t dissolve;
        bool    offered;
    } cases[] = {{77, 0, true}, {77, 1, false}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id * 10 + c.dissolve);
        house.m_info.m_houseId       = c.id;
        house.m_info.m_dissolveState = c.dissolve;
        Deliver(CMsg(MSG_HOUSE_DESCRIPTION));
        EXPECT_EQ(shared->IsDisabled(), !c.offered);
        EXPECT_EQ(shared->IsChecked(), c.offered) << "the description's arrival chooses it";
    }
}

TEST_F(StateLobby, CreateWaitsForTheWholeListAndSendsTheRequest) {
    Enter();
    Deliver(CMsg(MSG_ITEM_LIST_APPEND));
    Deliver(RoomList({{1}}, 1));
    m_lobby->CreateRoom();
    EXPECT_EQ(m_lobby->GetCreateDlg(), nullptr);
    Deliver(RoomList({{2}}, 0));
    m_lobby->CreateRoom();
    Step();
    m_lobby->CreateRoom();  // the open one goes first: one dialog, one layout
    ASSERT_NE(m_lobby->GetCreateDlg(), nullptr);
    for (int i = 0; i < 30 && !m_lobby->GetCreateDlg()->IsOpened(); ++i) {
        Step(50);
    }
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlEdit>("roomname")->GetTextEngine()->GetText(),
              Gbk("Me的舞蹈室"));
    EXPECT_TRUE(m_ui.FindControlAs<Ctl2D::CCtl3StateButton>("NorHouse")->IsDisabled());
    m_lobby->GetCreateDlg()->ToggleModeList();
    EXPECT_TRUE(m_ui.FindControl("Dialog-OK")->IsDisabled());
    m_lobby->GetCreateDlg()->ChooseMode(3);
    EXPECT_FALSE(m_ui.FindControl("Dialog-OK")->IsDisabled());
    m_net->sent.clear();
    Type("roomname", "");
    Click("Dialog-OK");
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_CREATE});
    CMsg        sent = m_net->sent[0];
    std::string name, password;
    uint8_t     mode = 0, house = 9;
    sent >> name >> password;
    MsgReadByte(sent, mode);
    MsgReadByte(sent, house);
    EXPECT_EQ(name, Gbk("玛利沃的舞蹈室"));
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(house, 0);
    EXPECT_EQ(m_room.m_createMode, 3);
    for (int i = 0; i < 30 && m_lobby->GetCreateDlg() != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(m_lobby->GetCreateDlg(), nullptr);

    Deliver(Reply(MSG_ROOM_CREATE_REPLY, -1));
    EXPECT_EQ(BoxText(), "至少需要10级才可创建此房间，请继续加油吧");
    Deliver(Reply(MSG_ROOM_CREATE_REPLY, 0));
    EXPECT_EQ(m_lobby->GetNextState(), STATE_ROOM);

    // The next dialog offers the mode chosen last.
    CRoomCreateDlg again;
    again.Create();
    EXPECT_EQ(again.GetMode(), 3);
}

TEST_F(StateLobby, QuickJoinPassesRefusedRoomsAndGivesUpAtTheEnd) {
    Enter();
    Serve({{1}, {2}});
    m_lobby->QuickJoin();
    ASSERT_NE(m_lobby->GetQuickEnterDlg(), nullptr);
    Step();
    Click("btn_OK");
    Step();
    EXPECT_EQ(Joins(), std::vector<std::string>{"1:"});
    Deliver(Reply(MSG_ROOM_ENTER_REPLY, -1, -2));
    EXPECT_EQ(Joins(), (std::vector<std::string>{"1:", "2:"}));
    Deliver(Reply(MSG_ROOM_ENTER_REPLY, -1, -2));
    EXPECT_EQ(Joins().size(), 2u);
    EXPECT_EQ(BoxText(), "没找到符合条件的舞台");
    EXPECT_FALSE(m_lobby->IsJoinPending());

    // The mark is cleared: an ordinary refusal afterwards says why and searches no more.
    m_net->sent.clear();
    m_ui.CloseMessageBox();
    m_lobby->JoinRow(1);
    Deliver(Reply(MSG_ROOM_ENTER_REPLY, -1, -2));
    EXPECT_EQ(Joins().size(), 1u);
    EXPECT_EQ(BoxText(), "该舞台已满");
}

TEST_F(StateLobby, TheBackKeyClosesADialogFirstThenLeavesForTheHall) {
    Enter();
    Serve({{1}});
    m_lobby->QuickJoin();
    Step();
    m_lobby->OnEscape();
    for (int i = 0; i < 30 && m_lobby->GetQuickEnterDlg() != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(m_lobby->GetQuickEnterDlg(), nullptr);
    EXPECT_FALSE(m_lobby->IsLeaving());
    m_lobby->OnEscape();
    EXPECT_EQ(m_lobby->GetNextState(), STATE_COMMUNITY_HALL);
    EXPECT_EQ(BoxText(), "退回服务器选择界面……");
    FinishFade();
    EXPECT_EQ(m_background.GetRequestedId(), STATE_COMMUNITY_HALL);
}

TEST_F(StateLobby, TheSettingButtonOpensTheOptionsWhichTheBackKeyClosesFirst) {
    Enter();
    Serve({{1}});
    Click("setting");
    ASSERT_NE(m_lobby->GetOptionDlg(), nullptr);
    for (int i = 0; i < 30 && !m_lobby->GetOptionDlg()->IsOpened(); ++i) {
        Step(50);
    }
    EXPECT_TRUE(m_lobby->GetOptionDlg()->IsOpened());
    m_lobby->OnEscape();
    for (int i = 0; i < 30 && m_lobby->GetOptionDlg() != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(m_lobby->GetOptionDlg(), nullptr);
    EXPECT_FALSE(m_lobby->IsLeaving());
}

// --- notices -----------------------------------------------------------------------------------

TEST(LobbyNotices, EntranceLinesFollowTheFameTiers) {
    const std::string nick = "Ace";
    const struct {
        int32_t     fame;
        const char* text;  // nullptr: no line
        uint32_t    colour;
        bool        bold;
    } cases[] = {
        {-5, nullptr, 0, false},
        {1295, nullptr, 0, false},
        {1296, "玩家Ace(知名度1296)粉墨登场，目前正处于大厅中", 0xffffa500, false},
        {2951, "玩家Ace(知名度2951)粉墨登场，目前正处于大厅中", 0xffffa500, false},
        {2952, "玛利沃红人Ace(知名度2952)大驾光临，目前正处于大厅中", 0xffffffff, true},
        {5280, "大明星Ace(知名度5280)华丽现身，鲜花掌声欢迎", 0xffff2525, false},
        {46106, "无人不知的Ace(知名度46106）缤纷登场，鲜花掌声欢迎", 0xff5dff4c, false},
        {46107, "[知名度大喇叭]：天空一声巨响！Ace(知名度46107)闪亮登场", 0xffffffff, true},
        {46108, nullptr, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fame);
        const auto line = CStateLobby::MakeEntranceLine(c.fame, nick);
        ASSERT_EQ(line.has_value(), c.text != nullptr);
        if (line) {
            EXPECT_EQ(GbkToUtf8(line->text), c.text);
            EXPECT_EQ(line->colour, c.colour);
            EXPECT_EQ(line->bold, c.bold);
        }
    }
    // A nickname is bytes, never a format.
    EXPECT_EQ(GbkToUtf8(CStateLobby::MakeEntranceLine(1300, "%s%n")->text),
              "玩家%s%n(知名度1300)粉墨登场，目前正处于大厅中");
}

class StateLobbyNotices : public StateLobby {
protected:
    StateLobbyNotices() : m_cacheEnv("XDG_CACHE_HOME", (m_dir.Path() / "cache").string()) {
        m_players.m_announceAllowed = 1;
    }

    CPlayerInfo&                      Local() { return *m_players.GetLocalPlayer(); }
    std::vector<std::vector<uint8_t>> Sent(uint16_t id) const {
        std::vector<std::vector<uint8_t>> bodies;
        for (const CMsg& msg : m_net->sent) {
            if (msg.GetID() == id) {
                bodies.emplace_back(msg.GetBody(), msg.GetBody() + msg.GetBodySize());
            }
        }
        return bodies;
    }
    static std::vector<uint8_t> Int(int32_t v) { return MsgWriter().i32(v).Body(); }
    // The router's order: the owned-item list reads 7001 before the lobby.
    void DeliverItems(CMsg msg) {
        msg.Clear();
        m_items.OnMsg(msg);
        Deliver(std::move(msg));
    }
    static CMsg ItemPage(const std::vector<std::pair<int16_t, int32_t>>& items, uint8_t more) {
        MsgWriter msg(MSG_ITEM_LIST);
        msg.i32(static_cast<int32_t>(items.size())).u8(1);
        for (const auto& [mark, code] : items) {
            WriteOwnItem(msg, {.kind = mark, .code = code});
        }
        return msg.u8(more).Get();
    }
    static CMsg Chunk(int32_t flag, std::optional<int32_t> total, const std::string& bytes) {
        MsgWriter msg(MSG_ACT_PRIZE_FILE);
        msg.i32(flag);
        if (total) {
            msg.i32(*total);
        }
        return msg.i32(static_cast<int32_t>(bytes.size()))
            .bytes({bytes.begin(), bytes.end()})
            .Get();
    }
    std::filesystem::path PrizeFile() const {
        return m_dir.Path() / "cache" / "marivo" / CActPrizeMgr::FILE_NAME;
    }

    CScopedEnv  m_cacheEnv;
    CChatSysMgr m_chat;
    CMailCache  m_mails;
    CMyItemList m_items;
};

TEST_F(StateLobbyNotices, OwnRecordFillsThePanelAndAnnouncesOncePerFiveMinutes) {
    Enter();
    CPlayerInfo me = Local();
    me.level = 2, me.experience = 400, me.mMoney = 7, me.gMoney = 8, me.pMoney = 9;
    me.yValue = 100000, me.danceWins = 3, me.danceLosses = 1, me.level80Points = 1296;
    Local() = me;
    m_net->sent.clear();
    Deliver(CMsg(MSG_PLAYER_INFO));
    EXPECT_EQ(Text("charname"), "Me");
    EXPECT_EQ(Text("charY"), "99999");
    EXPECT_EQ(Text("charwinrate"), "75.00%");
    EXPECT_EQ(GbkToUtf8(Text("charperformance")), "3胜 1负");
    EXPECT_EQ(Text("charrank"), "LV 9 (1296)");
    EXPECT_EQ(Text("charexprate"), "50%");
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_PET_ITEM_LIST_REQUEST});
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"玩家Me(知名度1296)粉墨登场，目前正处于大厅中"});

    // Later records of the stay refresh the panel and say nothing.
    Local().mMoney = 70;
    Deliver(CMsg(MSG_PLAYER_INFO));
    EXPECT_EQ(Text("charM"), "70");
    EXPECT_EQ(ChatLines().size(), 1u);

    // Back in the lobby within five minutes: no line; past them: a line again.
    const struct {
        uint32_t later;
        size_t   lines;
    } returns[] = {{CStateLobby::ANNOUNCE_INTERVAL_MS, 0}, {CStateLobby::ANNOUNCE_INTERVAL_MS + 1, 1}};
    for (const auto& r : returns) {
        m_lobby.reset();
        Enter();
        m_instance.GetLocalTime()->SetTime(m_players.m_lastAnnounceMs + r.later);
        Local() = me;
        Deliver(CMsg(MSG_PLAYER_INFO));
        EXPECT_EQ(ChatLines().size(), r.lines) << r.later;
    }

    // Not after a login: the panel only.
    m_players.m_announceAllowed = 0;
    m_lobby.reset();
    Enter();
    m_instance.GetLocalTime()->SetTime(m_players.m_lastAnnounceMs +
                                       10 * CStateLobby::ANNOUNCE_INTERVAL_MS);
    Local() = me;
    Deliver(CMsg(MSG_PLAYER_INFO));
    EXPECT_TRUE(ChatLines().empty());
    EXPECT_EQ(Text("charname"), "Me");
}

TEST_F(StateLobbyNotices, InvitationsAskAndOkJoinsTheRoom) {
    Enter();
    Serve({{3}});
    CPlayerInfo enemy;
    SetText(enemy.nickname, "Foe");
    enemy.isBlacklisted = 1;
    m_players.AddPlayer(enemy, false, true);
    const auto invite = [this](const std::string& who, uint8_t room) {
        Deliver(MsgWriter(MSG_ROOM_INVITE).str(who).u8(room).u8(1).Get());
    };
    invite("Foe", 3);
    invite("Pal", 255);
    EXPECT_EQ(BoxText(), "");
    EXPECT_EQ(m_lobby->GetInviteRoom(), 255);

    invite("Pal%s%n", 3);
    EXPECT_EQ(BoxKind(), 3);
    EXPECT_EQ(BoxText(), "玩家Pal%s%n邀请你进入舞台3游戏，是否同意？");
    m_ui.GetMessageBox()->Answer(NOTICE_CANCEL);
    EXPECT_TRUE(Joins().empty());
    EXPECT_EQ(m_lobby->GetInviteRoom(), 3);

    invite("Pal", 3);
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    EXPECT_EQ(Joins(), std::vector<std::string>{"3:"});
    EXPECT_EQ(m_lobby->GetInviteRoom(), 255);
    EXPECT_FALSE(m_lobby->IsJoinPending());

    // A short invitation is dropped.
    m_ui.CloseMessageBox();
    Deliver(MsgWriter(MSG_ROOM_INVITE).str("Pal").Get());
    EXPECT_EQ(BoxText(), "");

    // A box answered after the lobby has gone reaches nobody.
    invite("Pal", 3);
    m_net->sent.clear();
    m_lobby.reset();
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    EXPECT_TRUE(Joins().empty());
}

TEST_F(StateLobbyNotices, ThePrizeFileAndThePlayCountGoToTheActivityPrizeManager) {
    CActPrizeMgr prizes;
    Enter();
    ActPrizeData data;
    data.header = "V9";
    data.activities.resize(1);
    const std::vector<uint8_t> file = WriteActPrizeFile(data);
    Deliver(Chunk(0, 4, "ABCD"));  // the list is current
    Deliver(Chunk(1, static_cast<int32_t>(file.size()), std::string(file.begin(), file.end())));
    EXPECT_EQ(prizes.GetHeader(), "V9");
    EXPECT_EQ(prizes.GetActivityCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(PrizeFile()));

    Deliver(MsgWriter(MSG_ACT_PLAY_COUNT).u8s({1, 5, 0, 0, 0}).Get());
    EXPECT_EQ(prizes.GetPlayCount(2), 5);
}

TEST_F(StateLobbyNotices, ValuesActivityAndMoneyAreKept) {
    Enter();
    const auto value = [this](uint16_t id, int32_t v) { Deliver(IntsMsg(id, {v})); };
    EXPECT_EQ(m_lobby->GetLevelPrize(), -1);
    value(MSG_LEVEL_PRIZE, 5);
    value(MSG_ONLINE_TIME_PRIZE, 60);
    EXPECT_EQ(m_lobby->GetLevelPrize(), 5);
    EXPECT_EQ(m_lobby->GetOnlineTimePrize(), 60);
    for (const auto& [state, active] : {std::pair{2, true}, {0, false}, {7, true}, {-1, false}}) {
        value(MSG_ACTIVITY_STATE, state);
        EXPECT_EQ(m_lobby->IsActivityActive(), active) << state;
    }

    Deliver(IntsMsg(MSG_MONEY, {0, 150, 2600, 37}));
    EXPECT_EQ(Local().mMoney, 150);
    EXPECT_EQ(Local().gMoney, 2600);
    EXPECT_EQ(Text("charP"), "37");
    Deliver(IntsMsg(MSG_MONEY, {1}));
    EXPECT_EQ(Local().mMoney, 150);
}

// Each mail of the list: id, sender, title, third text, value, read flag. The third text is not
// the mail's own text.
TEST_F(StateLobbyNotices, AMailsFieldsLandInTheirPlaces) {
    Enter();
    const int32_t pet = 1000003;
    Deliver(MsgWriter(MSG_MAIL_LIST)
                .i32(1)  // one mail
                .u8(0)
                .i32(7)
                .str("GM")
                .str(Gbk("欢迎"))
                .str("2026-12-01 20:00")
                .i32(pet)
                .u8(1)
                .Get());
    const MailRecord* const mail = m_mails.Find(7);
    ASSERT_NE(mail, nullptr);
    EXPECT_STREQ(mail->senderName, "GM");
    EXPECT_EQ(std::string(mail->shortText), Gbk("欢迎"));
    EXPECT_STREQ(mail->longText, "2026-12-01 20:00");
    EXPECT_STREQ(mail->text, "");
    EXPECT_EQ(mail->hasContent, 0);
    EXPECT_EQ(mail->attachCode, pet);
    EXPECT_EQ(mail->isRead, 1);
}

TEST_F(StateLobbyNotices, FirstMailListStartsTheItemListWhosePagesBuildTheView) {
    Enter();
    m_net->sent.clear();
    const auto mails = [](const std::vector<std::pair<int32_t, uint8_t>>& list) {
        MsgWriter msg(MSG_MAIL_LIST);
        msg.i32(static_cast<int32_t>(list.size())).u8(0);
        for (const auto& [id, read] : list) {
            msg.i32(id).str("GM").str("hello").str("2026-12-01").i32(0).u8(read);
        }
        return msg.Get();
    };
    CMsg huge = mails({{1, 0}});
    const int32_t lie = 1000;
    std::memcpy(const_cast<uint8_t*>(huge.GetBody()), &lie, 4);
    Deliver(std::move(huge));
    EXPECT_EQ(m_mails.Count(), 0u);
    EXPECT_TRUE(m_net->sent.empty());

    Deliver(mails({{1, 1}, {2, 0}, {3, 0}}));
    EXPECT_EQ(m_mails.Count(), 3u);
    EXPECT_TRUE(m_lobby->HasUnreadMail());
    EXPECT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_ITEM_LIST_NEXT, MSG_ITEM_LIST_MORE}));
    EXPECT_EQ(Sent(MSG_ITEM_LIST_NEXT)[0], Int(0));
    Deliver(mails({{2, 0}}));  // the next lists only refill the cache
    EXPECT_EQ(m_net->sent.size(), 2u);
    EXPECT_EQ(m_mails.Count(), 3u);

    m_net->sent.clear();
    DeliverItems(ItemPage({{-1, 2201}, {0, 1201}}, 1));
    EXPECT_EQ(m_players.m_markedItemCount, 1);
    DeliverItems(ItemPage({{-2, 2301}, {-1, 2302}, {5, 2303}}, 1));
    EXPECT_EQ(m_players.m_markedItemCount, 2);
    DeliverItems(ItemPage({}, 0));
    EXPECT_EQ(m_players.m_markedItemCount, 0);
    const std::vector<std::vector<uint8_t>> nextPages = Sent(MSG_ITEM_LIST_NEXT);
    ASSERT_EQ(nextPages.size(), 2u);
    EXPECT_EQ(nextPages[0], Int(1201));
    EXPECT_EQ(nextPages[1], Int(2303));

    // With a partner the couple is asked for instead of the own figure.
    SetText(Local().partnerName, "Pal");
    DeliverItems(ItemPage({}, 0));
    EXPECT_TRUE(m_lobby->IsPartnerRecordPending());
    ASSERT_EQ(Sent(MSG_PARTNER_RECORD_REQUEST).size(), 1u);
    EXPECT_EQ(Sent(MSG_PARTNER_RECORD_REQUEST)[0], (std::vector<uint8_t>{'P', 'a', 'l', 0}));
}

// --- the channel's players, friends, the own item list and pets -----------------------------------

// The mail buttons open the mailbox, which reads the pages the lobby has stored; closed with an
// unread mail left, the button flashes.
TEST_F(StateLobbyNotices, TheMailButtonOpensTheMailboxOverTheStoredList) {
    Install("MailDlg/MailDlg.xml");
    Enter();
    Serve({{1}});
    Click("NotesButton");
    ASSERT_NE(m_lobby->GetMailDlg(), nullptr);
    Step();
    ASSERT_EQ(Sent(MSG_MAIL_LIST_REQUEST).size(), 1u);
    EXPECT_TRUE(Sent(MSG_MAIL_LIST_REQUEST)[0].empty()) << "the mailbox's own request";

    Deliver(MsgWriter(MSG_MAIL_LIST)
                .i32(1)  // one mail
                .u8(0)
                .i32(9)
                .str("GM")
                .str("hello")
                .str("2026-12-01")
                .i32(0)
                .u8(0)
                .Get());
    ASSERT_NE(m_mails.Find(9), nullptr);
    auto* const list = m_ui.FindControlAs<Ctl2D::CCtlReportList>("MailShowList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 1) << "the dialog saw the page after the lobby stored it";

    m_lobby->OnEscape();
    for (int i = 0; i < 30 && m_lobby->GetMailDlg() != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(m_lobby->GetMailDlg(), nullptr);
    EXPECT_FALSE(m_lobby->IsLeaving()) << "the back key closed the mailbox first";
    EXPECT_TRUE(Shown("NotesButtonFlash"));
    EXPECT_FALSE(Shown("NotesButton"));
}

// The friend notice shows the names the router queued; without one the button opens nothing.
TEST_F(StateLobbyNotices, TheFriendButtonShowsTheQueuedNames) {
    Install("lobbydlg/FriendNoticeDlg.xml");
    CFriendAddedQueue queue;
    Enter();
    Serve({{1}});
    Click("FriendButton");
    EXPECT_EQ(m_lobby->GetFriendNoticeDlg(), nullptr);
    queue.AppendName("Ann");
    Click("FriendButton");
    ASSERT_NE(m_lobby->GetFriendNoticeDlg(), nullptr);
    Step();
    EXPECT_EQ(m_lobby->GetFriendNoticeDlg()->GetCurrentName(), "Ann");
    m_lobby->GetFriendNoticeDlg()->Confirm();
    EXPECT_EQ(queue.Count(), 0u);
}

class StateLobbyPlayers : public StateLobbyNotices {
protected:
    // Enters, puts the local player in the channel and lets the whole user list arrive.
    void EnterWithList() {
        Enter();
        Local().inChannel = 1;
        Deliver(UserListPart(0));
        m_net->sent.clear();
    }
    static CMsg UserListPart(uint8_t more) {
        return MsgWriter(MSG_CHANNEL_USERS).i32(0).u8(more).Get();
    }
    struct Entry {
        std::string name;
        uint8_t     device = 0;  // 0 dance mat, 1 keyboard
        uint32_t    status = 0;
        int32_t     fame   = 0;
        uint8_t     gender = 1;
        uint16_t    level  = 12;
    };
    // 2026 as the hall's superset: the lobby reads its prefix.
    static CMsg Entered(const Entry& e) {
        return MsgWriter(MSG_CHANNEL_USER_ENTER)
            .str(e.name)
            .u16(e.level)
            .u8(e.gender)
            .u8(e.device)
            .u32(e.status)
            .i32(e.fame)
            .u8(0)
            .u8(0)
            .i32(0)  // hidden
            .Get();
    }
    static CMsg Left(const std::string& name) {
        return MsgWriter(MSG_CHANNEL_USER_LEAVE).str(name).Get();
    }
    static CMsg Names(uint16_t id, int32_t result, const std::vector<std::string>& names) {
        MsgWriter     msg(id);
        const int32_t count = static_cast<int32_t>(names.size());
        msg.i32(result).i32(count);
        for (const std::string& name : names) {
            msg.str(name);
            if (id == MSG_FRIEND_LIST) {
                msg.u8(0).u8(0).i32(count);
            }
        }
        return msg.Get();
    }
    static CMsg NameResult(uint16_t id, const std::string& name, int32_t result) {
        return MsgWriter(id).str(name).i32(result).Get();
    }
    static CMsg BlacklistAdded(int32_t result, const std::string& name) {
        MsgWriter msg(MSG_BLACKLIST_ADDED);
        msg.i32(result);
        if (result != -1) {
            msg.str(name);
        }
        return msg.Get();
    }
    Ctl2D::CCtlReportList* List(const std::string& name) {
        return m_ui.FindControlAs<Ctl2D::CCtlReportList>(name);
    }
    const Ctl2D::ListCell& Cell(const std::string& list, int32_t row, int32_t column) {
        return List(list)->GetRowData(row)->cells[static_cast<size_t>(column)];
    }
    std::string CellText(const std::string& list, int32_t row, int32_t column) {
        return GbkToUtf8(Cell(list, row, column).text);
    }
    std::vector<std::string> Rows(const std::string& list) {
        std::vector<std::string> names;
        for (int32_t row = 0; row < List(list)->GetItemCount(); ++row) {
            std::string key;
            List(list)->GetCellText(row, 0, &key);
            names.push_back(key);
        }
        return names;
    }
    void Present(const std::string& name, uint8_t location = 255) {
        CPlayerInfo p;
        SetText(p.nickname, name);
        p.inChannel   = 1;
        p.channelMark = location;
        p.level       = 30;
        p.gender      = 0;
        m_players.AddPlayer(p, false, false);
    }
    // The router's order: the owned-item list reads 7018 before the lobby.
    void DeliverOwnItems(uint8_t mailHint, const std::vector<OwnItemEntry>& items) {
        DeliverItems(OwnItemListEnd(mailHint, items));
    }

    CFamilyMgr m_familyMgr;
};

TEST_F(StateLobbyPlayers, EntriesWhileTheListArrivesAreIgnoredAndEachWholeListReplacesTheRows) {
    Enter();
    Local().inChannel = 1;
    Deliver(UserListPart(1));
    EXPECT_TRUE(m_lobby->IsUserListArriving());
    m_net->sent.clear();
    Deliver(Entered({"Early", 0, 0, 2000}));
    EXPECT_EQ(m_players.FindPlayer("Early"), nullptr);
    EXPECT_TRUE(ChatLines().empty());
    EXPECT_TRUE(m_net->sent.empty());

    Present("Ann");
    Deliver(UserListPart(0));
    EXPECT_FALSE(m_lobby->IsUserListArriving());
    EXPECT_EQ(Rows("AllUserList"), (std::vector<std::string>{"Me", "Ann"}));
    Deliver(UserListPart(0));  // a second whole list in one visit
    EXPECT_EQ(Rows("AllUserList"), (std::vector<std::string>{"Me", "Ann"}));
}

// A server announcing new players without end: the user list stops at the players the client
// keeps, and a listed player entering again still moves his row.
TEST_F(StateLobbyPlayers, EntriesPastTheRowLimitAddNoRow) {
    Enter();
    Local().inChannel = 1;
    for (int32_t i = 1; i < PLAYER_LIST_ROW_LIMIT; ++i) {
        Present("p" + std::to_string(i));
    }
    Deliver(UserListPart(0));
    ASSERT_EQ(List("AllUserList")->GetItemCount(), PLAYER_LIST_ROW_LIMIT);
    for (int32_t i = 0; i < 20; ++i) {
        Deliver(Entered({"new" + std::to_string(i), 1}));
    }
    EXPECT_EQ(List("AllUserList")->GetItemCount(), PLAYER_LIST_ROW_LIMIT);
    EXPECT_LT(FindPlayerRow(List("AllUserList"), "new19"), 0);
    Deliver(Entered({"p9000", 1}));  // a keyboard player: his row goes last
    EXPECT_EQ(Rows("AllUserList").back(), "p9000");
    EXPECT_EQ(List("AllUserList")->GetItemCount(), PLAYER_LIST_ROW_LIMIT);
}

TEST_F(StateLobbyPlayers, ThePartnerEntersOnRowOneMatPlayersBelowAndKeyboardsLastWithoutTwins) {
    EnterWithList();
    SetText(Local().partnerName, "Pal");
    Deliver(Entered({"Kb", 1}));
    Deliver(Entered({"Mat1", 0}));  // the partner is not here: row 1
    Deliver(Entered({"Pal", 0}));
    Deliver(Entered({"Mat2", 0}));  // the partner is here: row 2
    Deliver(Entered({"Mat2", 0}));  // again: still one row
    EXPECT_EQ(Rows("AllUserList"), (std::vector<std::string>{"Me", "Pal", "Mat2", "Mat1", "Kb"}));
    EXPECT_EQ(CellText("AllUserList", 1, 3), "大厅");
    EXPECT_EQ(CellText("AllUserList", 1, 2), "12");
    EXPECT_EQ(CellText("AllUserList", 1, 4), "Pal");
    EXPECT_EQ(Cell("AllUserList", 1, 1).controlPicture, CStateLobby::PIC_MALE);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>(5, MSG_BADGE_REQUEST));
}

TEST_F(StateLobbyPlayers, StatusPicturesAndGreetingsFollowTheirBounds) {
    EnterWithList();
    const struct {
        Entry       entry;
        const char* picture;
        const char* greeting;  // nullptr: none
    } cases[] = {
        {{"s200000", 0, 200000, 1295}, "Item2D_PackUse\\200000.an", nullptr},
        {{"s299999", 1, 299999, 1296}, "Item2D_PackUse\\299999.an",
         "玩家s299999(知名度1296)粉墨登场，目前正处于大厅中"},
        {{"s300000kb", 1, 300000, 2951}, CStateLobby::PIC_NO_STATUS,
         "玩家s300000kb(知名度2951)粉墨登场，目前正处于大厅中"},
        {{"s199999mat", 0, 199999, 2952}, CStateLobby::PIC_MAT,
         "玛利沃红人s199999mat(知名度2952)大驾光临，目前正处于大厅中"},
        {{"f5279", 0, 0, 5279}, CStateLobby::PIC_MAT,
         "玛利沃红人f5279(知名度5279)大驾光临，目前正处于大厅中"},
        {{"f5280", 0, 0, 5280}, CStateLobby::PIC_MAT, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.name);
        const size_t lines = ChatLines().size();
        Deliver(Entered(c.entry));
        const int32_t row = FindPlayerRow(List("AllUserList"), c.entry.name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(Cell("AllUserList", row, 4).controlPicture, c.picture);
        if (c.greeting != nullptr) {
            // A long line wraps over rows; together they read as the greeting.
            const std::vector<std::string> rows = ChatLines();
            std::string                    added;
            for (size_t i = lines; i < rows.size(); ++i) {
                added += rows[i];
            }
            EXPECT_EQ(added, c.greeting);
        } else {
            EXPECT_EQ(ChatLines().size(), lines);
        }
    }
}

TEST_F(StateLobbyPlayers, FriendsComeOnTopInWhiteAndLeaveGreyFamilyRowsWaitForTheRebuild) {
    EnterWithList();
    SetText(Local().familyName, "Clan");
    m_familyMgr.GetMembers() = {{"Kin"}, {"Away"}};
    Present("Bob");
    Deliver(Names(MSG_FRIEND_LIST, 0, {"Amy", "Bob", "Cid"}));
    EXPECT_EQ(Rows("FriendList"), (std::vector<std::string>{"Bob", "Amy", "Cid"}));
    EXPECT_EQ(Cell("FriendList", 1, 4).colour, CStateLobby::COLOUR_ABSENT);
    EXPECT_EQ(m_players.m_friendCount, 3);

    Deliver(Entered({"Cid", 0, 0, 0, 0, 33}));
    EXPECT_EQ(Rows("FriendList"), (std::vector<std::string>{"Cid", "Bob", "Amy"}));
    EXPECT_EQ(Cell("FriendList", 0, 4).colour, CStateLobby::COLOUR_PRESENT);
    EXPECT_EQ(Cell("FriendList", 0, 4).controlPicture, CStateLobby::PIC_MAT);
    EXPECT_EQ(CellText("FriendList", 0, 2), "33");

    Deliver(Entered({"Kin", 1}));
    EXPECT_EQ(Rows("FamilyList"), (std::vector<std::string>{"Kin", "Away"}));
    EXPECT_EQ(Cell("FamilyList", 1, 4).colour, CStateLobby::COLOUR_ABSENT);

    Deliver(Left("Cid"));
    EXPECT_EQ(Rows("FriendList"), (std::vector<std::string>{"Cid", "Bob", "Amy"}));
    EXPECT_EQ(Cell("FriendList", 0, 4).colour, CStateLobby::COLOUR_ABSENT);
    EXPECT_EQ(CellText("FriendList", 0, 2), "");
    EXPECT_EQ(CellText("FriendList", 0, 3), "");

    Deliver(Left("Kin"));  // rebuilt while Kin still counts: the row stays full
    EXPECT_EQ(CellText("FamilyList", 0, 2), "12");
    Deliver(CMsg(MSG_FAMILY_REFRESH));
    EXPECT_EQ(Rows("FamilyList"), (std::vector<std::string>{"Kin", "Away"}));
    EXPECT_EQ(Cell("FamilyList", 0, 4).colour, CStateLobby::COLOUR_ABSENT);
    EXPECT_EQ(Rows("AllUserList"), (std::vector<std::string>{"Me"}));

    // A refused list changes nothing.
    Deliver(Names(MSG_FRIEND_LIST, 1, {"Zed"}));
    EXPECT_EQ(Rows("FriendList"), (std::vector<std::string>{"Cid", "Bob", "Amy"}));
    EXPECT_EQ(m_players.m_friendCount, 3);
}

// After a move to another channel the family list waits for that channel's member list; in the
// channel it had, each friend list rebuilds it.
TEST_F(StateLobbyPlayers, TheFriendListRebuildsTheFamilyListOnlyInTheChannelItHad) {
    EnterWithList();
    SetText(Local().familyName, "Clan");
    for (const uint8_t changed : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(static_cast<int>(changed));
        m_familyMgr.GetMembers()           = {{changed != 0 ? "New" : "Kin"}};
        m_familyMgr.m_lastChannelChanged = changed;
        Deliver(Names(MSG_FRIEND_LIST, 0, {"Amy"}));
        EXPECT_EQ(Rows("FamilyList"),
                  changed != 0 ? std::vector<std::string>{} : std::vector<std::string>{"Kin"});
    }
}

// Answers without end: a name told again keeps one row, and a blacklist at the row limit takes
// no new name.
TEST_F(StateLobbyPlayers, RepeatedAddsKeepOneRowAndTheBlacklistStopsAtTheLimit) {
    EnterWithList();
    for (int32_t i = 0; i < 3; ++i) {
        Deliver(NameResult(MSG_FRIEND_ADDED, "Bob", 0));
    }
    EXPECT_EQ(Rows("FriendList"), std::vector<std::string>{"Bob"});
    std::vector<std::string> names;
    for (int32_t i = 0; i < PLAYER_LIST_ROW_LIMIT; ++i) {
        names.push_back("b" + std::to_string(i));
    }
    Deliver(Names(MSG_BLACKLIST, 0, names));
    ASSERT_EQ(List("BlackList")->GetItemCount(), PLAYER_LIST_ROW_LIMIT);
    Deliver(BlacklistAdded(0, "Eve"));
    EXPECT_EQ(List("BlackList")->GetItemCount(), PLAYER_LIST_ROW_LIMIT);
    EXPECT_LT(FindPlayerRow(List("BlackList"), "Eve"), 0);
}

// A flood of friend answers nobody asked for opens no box and sends nothing: the friend rows and
// the count follow them as the player data does, and the player's own answer is told.
TEST_F(StateLobbyPlayers, UnaskedFriendAnswersOpenNoBoxAndSendNothing) {
    EnterWithList();
    m_ui.CloseMessageBox();
    m_net->sent.clear();
    for (int32_t i = 0; i < 1000; ++i) {
        Deliver(NameResult(MSG_FRIEND_ADDED, "n" + std::to_string(i % 10), i % 2));
        Step();
    }
    EXPECT_EQ(BoxText(), "");
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(Rows("FriendList").size(), 5u);
    m_players.NoteFriendAddAsked();
    Deliver(NameResult(MSG_FRIEND_ADDED, "Pal", 0));
    EXPECT_EQ(BoxText(), "已将Pal添加到好友列表");
}

TEST_F(StateLobbyPlayers, AddsMoveRowsBetweenTheListsAndEveryOutcomeIsTold) {
    EnterWithList();
    Present("Bob", 7);
    Present("Hid", 254);
    Deliver(Names(MSG_BLACKLIST, 0, {"Bob", "Hid", "Gone"}));
    EXPECT_EQ(Rows("BlackList"), (std::vector<std::string>{"Bob", "Hid", "Gone"}));
    EXPECT_EQ(CellText("BlackList", 0, 3), "007");
    EXPECT_EQ(CellText("BlackList", 1, 3), "");  // 200-254 name no place
    EXPECT_EQ(Cell("BlackList", 2, 4).colour, CStateLobby::COLOUR_ABSENT);

    m_players.NoteFriendAddAsked();  // the answer of the player's request
    Deliver(NameResult(MSG_FRIEND_ADDED, "Bob", 0));
    EXPECT_EQ(BoxText(), "已将Bob添加到好友列表");
    EXPECT_EQ(Rows("FriendList"), (std::vector<std::string>{"Bob"}));
    EXPECT_EQ(Rows("BlackList"), (std::vector<std::string>{"Hid", "Gone"}));
    EXPECT_EQ(m_players.m_friendCount, 1);

    Deliver(BlacklistAdded(0, "Bob"));
    EXPECT_EQ(BoxText(), "已将Bob添加到黑名单");
    EXPECT_EQ(Rows("FriendList"), std::vector<std::string>{});
    EXPECT_EQ(Rows("BlackList"), (std::vector<std::string>{"Hid", "Gone", "Bob"}));
    Deliver(BlacklistAdded(0, "Bob"));  // told twice, still one row
    EXPECT_EQ(Rows("BlackList"), (std::vector<std::string>{"Hid", "Gone", "Bob"}));

    Deliver(BlacklistAdded(-1, ""));
    EXPECT_EQ(BoxText(), "对不起，无法将结婚伴侣加入黑名单！");
    Deliver(NameResult(MSG_FRIEND_REMOVED, "Amy", 5));
    EXPECT_EQ(BoxText(), "删除好友失败");
    EXPECT_EQ(m_players.m_friendCount, 1);
    Deliver(NameResult(MSG_BLACKLIST_REMOVED, "Gone", 0));
    EXPECT_EQ(BoxText(), "已将Gone从黑名单中删除");
    EXPECT_EQ(Rows("BlackList"), (std::vector<std::string>{"Hid", "Bob"}));
}

TEST_F(StateLobbyPlayers, TheOwnItemListTellsTheLevelPrizeBeforeTheOnlinePrizeThenMail) {
    EnterWithList();
    Deliver(IntsMsg(MSG_LEVEL_PRIZE, {20}));
    Deliver(IntsMsg(MSG_ONLINE_TIME_PRIZE, {60}));
    DeliverOwnItems(0, {{4, 100000, 3, 0}, {4, 100000, 2, 1}});
    EXPECT_EQ(Local().smallSpeakerCount, 5);
    EXPECT_EQ(BoxKind(), 6);
    EXPECT_EQ(BoxText(), "恭喜您，您的等级达到20级，我们已将您的奖品通过短信发送给您，请注意查收！");
    EXPECT_TRUE(Shown("NotesButtonFlash"));
    EXPECT_FALSE(Shown("NotesButton"));
    EXPECT_EQ(m_lobby->GetLevelPrize(), -1);
    EXPECT_EQ(m_lobby->GetOnlineTimePrize(), 60);

    DeliverOwnItems(0, {});
    EXPECT_EQ(BoxText(), "恭喜您，您的在线时长超过60分钟，我们已将您的奖品通过短信发送给您，请注意查收！");
    m_ui.CloseMessageBox();
    DeliverOwnItems(0, {});
    EXPECT_EQ(BoxText(), "");
    EXPECT_FALSE(Shown("NotesButtonFlash"));
    EXPECT_TRUE(Shown("NotesButton"));
    EXPECT_EQ(Local().smallSpeakerCount, 0);

    // With an unread mail the question comes; its Yes opens the mailbox.
    Deliver(MsgWriter(MSG_MAIL_LIST)
                .i32(1)  // one mail
                .u8(0)
                .i32(4)
                .str("GM")
                .str("hello")
                .str("2026-12-01")
                .i32(0)
                .u8(0)
                .Get());
    DeliverOwnItems(0, {});
    EXPECT_EQ(BoxText(), "尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？");
    EXPECT_EQ(m_lobby->GetMailDlg(), nullptr);
    m_ui.GetMessageBox()->m_onAnswer.Invoke(NOTICE_YES);
    EXPECT_NE(m_lobby->GetMailDlg(), nullptr);

    // While the mailbox is open a prize waits for a later list.
    m_ui.CloseMessageBox();
    Deliver(IntsMsg(MSG_LEVEL_PRIZE, {21}));
    DeliverOwnItems(0, {});
    EXPECT_EQ(BoxText(), "");
    EXPECT_EQ(m_lobby->GetLevelPrize(), 21);
}

TEST_F(StateLobbyPlayers, PetOutingsTellTheirEventOrWaitBehindADialogAndAlwaysAskForTheRecord) {
    EnterWithList();
    Local().gMoney = 10;
    const auto outing = [](int32_t kind, std::vector<int32_t> values) {
        return MsgWriter(MSG_PET_ADVENTURE).i32(0).i32(kind).i32s(values).Get();
    };
    m_ui.CloseMessageBox();
    Deliver(outing(0, {8}));
    EXPECT_EQ(BoxText(), "");
    EXPECT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST}));
    Deliver(outing(0, {2}));
    EXPECT_EQ(BoxText(), "您的伙伴在外面结交了新朋友，心情增加了 ");

    Click("setting");  // the options keep the result waiting
    Deliver(outing(1, {2, 7, 8, 50}));
    EXPECT_TRUE(m_lobby->IsAdventurePending());
    EXPECT_EQ(m_lobby->GetAdventureCount(), 3);
    EXPECT_EQ(m_lobby->GetAdventureItems(), (std::array<int32_t, 5>{7, 8, 1090900, 0, 0}));
    EXPECT_EQ(Local().gMoney, 10);  // the lobby's money waits for the own record
    Step();
    EXPECT_TRUE(m_lobby->IsAdventurePending());
    m_lobby->OnEscape();
    for (int i = 0; i < 40 && m_lobby->IsAdventurePending(); ++i) {
        Step(50);
    }
    EXPECT_EQ(m_lobby->GetOptionDlg(), nullptr);
    EXPECT_FALSE(m_lobby->IsAdventurePending());
    EXPECT_EQ(m_net->SentIds().size(), 3u);
}

TEST_F(StateLobbyPlayers,
       ThePetButtonOpensThePetsWhichTakeTheLobbysMessagesAndHoldAnOutingsResult) {
    Install("PetInfoDlg/PetInfoDlg.xml");
    Install("lobbydlg/RiskResultDlg.xml");
    EnterWithList();
    Click("Pet");
    Step();
    ASSERT_NE(m_lobby->GetPetDlg(), nullptr);
    EXPECT_TRUE(m_lobby->GetPetDlg()->IsCreated());
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_PET_LIST_REQUEST});
    m_net->sent.clear();

    // The outing's end reaches the pets, which ask for their list again; its result waits.
    Deliver(IntsMsg(MSG_PET_ADVENTURE, {0, 1, 1, 101127, 150}));
    EXPECT_EQ(m_net->SentIds(),
              (std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST, MSG_PET_LIST_REQUEST}));
    EXPECT_TRUE(m_lobby->IsAdventurePending());
    Step();
    EXPECT_EQ(m_lobby->GetAdventureDlg(), nullptr);

    // The back key closes the pets first; the result follows in its own dialog.
    m_lobby->OnEscape();
    const auto resultUp = [this] {
        return m_lobby->GetAdventureDlg() != nullptr && m_lobby->GetAdventureDlg()->IsCreated();
    };
    for (int i = 0; i < 40 && !resultUp(); ++i) {
        Step(50);
    }
    EXPECT_EQ(m_lobby->GetPetDlg(), nullptr);
    ASSERT_TRUE(resultUp());
    EXPECT_EQ(m_lobby->GetAdventureDlg()->GetCount(), 2);
    EXPECT_EQ(m_lobby->GetAdventureDlg()->GetCodes(),
              (std::array<int32_t, 5>{101127, 1090901, 0, 0, 0}));
    EXPECT_EQ(GbkToUtf8(Text("ItemName")), "浮云碎片");
    m_lobby->OnEscape();
    for (int i = 0; i < 40 && m_lobby->GetAdventureDlg() != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(m_lobby->GetAdventureDlg(), nullptr);
}

TEST_F(StateLobbyPlayers, TheCarriedPetsStatusIsAskedForInTheTurnThePlayersShare) {
    EnterWithList();
    Step();
    EXPECT_TRUE(m_net->SentIds().empty()) << "no carried pet, no question";
    auto pet   = std::make_unique<CAvatarInfo>();
    pet->petId = 5;
    pet->state = 1;
    Local().SetPet(0, std::move(pet));
    Local().SetCarriedPet(0);
    // Another state asked a moment ago: the lobby waits out the rest of the turn.
    const uint32_t asked               = m_instance.GetLocalTime()->GetTime();
    m_players.m_lastPetStatusRequestMs = asked;
    const struct {
        uint32_t later;
        size_t   asks;
    } turns[] = {{CPlayerInfoMgr::PET_STATUS_PERIOD_MS, 0},
                 {CPlayerInfoMgr::PET_STATUS_PERIOD_MS + 1, 1},
                 {CPlayerInfoMgr::PET_STATUS_PERIOD_MS + 2, 1}};
    for (const auto& t : turns) {
        m_instance.GetLocalTime()->SetTime(asked + t.later);
        m_lobby->MainStep();
        // The mail list's five-minute poll falls in the same turns; only the pet's are counted.
        std::vector<uint16_t> asks = m_net->SentIds();
        std::erase(asks, MSG_MAIL_LIST_REQUEST);
        EXPECT_EQ(asks, std::vector<uint16_t>(t.asks, MSG_PET_STATE_REQUEST)) << t.later;
    }
}

TEST_F(StateLobbyPlayers, ThePetPreviewScalesGrowingKindsAndSkipsTheMotionOfTheFirstKinds) {
    EnterWithList();
    const struct {
        int32_t kind;
        uint8_t level;
        float   scale;
        bool    motion;
    } cases[] = {
        {1000121, 1, 2.5f, false}, {1000120, 2, 2.5f, false}, {1000122, 2, 1.5f, true},
        {1000123, 3, 1.0f, true},  {1000122, 4, 2.5f, true},  {1000100, 1, 2.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.level);
        auto pet   = std::make_unique<CAvatarInfo>();
        pet->petId = 5;
        pet->kind  = c.kind;
        pet->level = c.level;
        Local().SetPet(0, std::move(pet));
        Local().SetCarriedPet(0);
        Deliver(CMsg(MSG_PET_ITEM_LIST));
        EXPECT_FALSE(Shown("PetShow"));
        EXPECT_TRUE(Shown("PetAvatarShow"));
        EXPECT_FLOAT_EQ(m_lobby->GetPetScale(), c.scale);
        EXPECT_EQ(m_lobby->IsPetMotionPlayed(), c.motion);
    }
    // Another pet's level changes only that pet.
    auto other   = std::make_unique<CAvatarInfo>();
    other->petId = 9;
    other->kind  = 1000122;
    other->level = 1;
    Local().SetPet(3, std::move(other));
    Deliver(MsgWriter(MSG_PET_LEVEL).i32(0).i32(9).u8(3).Get());
    EXPECT_EQ(Local().GetPet(3)->level, 3);
    EXPECT_FLOAT_EQ(m_lobby->GetPetScale(), 2.5f);
}

TEST_F(StateLobbyPlayers, OnlyThePartnersRecordAnsweringTheAskEndsTheWaitForTheCouple) {
    EnterWithList();
    SetText(Local().partnerName, "Pal");
    DeliverOwnItems(0, {});
    ASSERT_TRUE(m_lobby->IsPartnerRecordPending());
    EXPECT_EQ(Sent(MSG_PARTNER_RECORD_REQUEST).size(), 1u);
    const auto record = [](int32_t result, const std::string& name) {
        MsgWriter msg(MSG_PLAYER_RECORD);
        msg.i32(result);
        if (result != 0) {
            return msg.Get();
        }
        msg.str(name).u8(0).str("").u8(0).str("").i32(0).u8(0).str("").i32(0).u8(0).u8(0);
        msg.i32s(std::vector<int32_t>(5, 0)).u8(0).i32(0).u8(0).u8(0);
        msg.i32s(std::vector<int32_t>(10, 0)).u8(0).u8(1).i32s({0, 0, 0}).u16(0);
        msg.i32s(std::vector<int32_t>(4 + 1, 0));  // four base parts, no worn items
        return msg.Get();
    };
    Deliver(record(-1, ""));
    Deliver(record(0, "Other"));
    EXPECT_TRUE(m_lobby->IsPartnerRecordPending());
    Deliver(record(0, "Pal"));
    EXPECT_FALSE(m_lobby->IsPartnerRecordPending());
}

// --- couple, ring and intimate-friend questions --------------------------------------------------

class StateLobbyCouples : public StateLobbyNotices {
protected:
    void Ready() {
        Enter();
        Deliver(CMsg(MSG_ITEM_LIST_APPEND));  // the entry box goes
        m_net->sent.clear();
        m_net->flags.clear();
    }
    static CMsg Apply(uint8_t kind, int32_t code, const std::string& who = "Ann", uint8_t ring = 4,
                      const std::string& oath = "forever") {
        MsgWriter msg(MSG_COUPLE_APPLY_ASK);
        msg.u8(kind).i32(code);
        if (code == 1) {
            msg.str(who).u8(ring).str(oath);
        }
        return msg.Get();
    }
    static CMsg ApplyResult(uint8_t answer, uint8_t kind, int32_t code) {
        MsgWriter msg(MSG_COUPLE_APPLY_RESULT);
        msg.u8(answer).u8(kind).i32(code);
        if (code == 1) {
            msg.str("Ann");
        }
        return msg.Get();
    }
    static CMsg RingAsk(int32_t code, uint8_t kind, uint8_t ring) {
        MsgWriter msg(MSG_RING_CHANGE_ASK);
        msg.i32(code);
        if (code == 1) {
            msg.u8(kind).u8(ring);
        }
        return msg.Get();
    }
    static CMsg RingResult(uint8_t kind, uint8_t answer, int32_t code, uint8_t ring) {
        MsgWriter msg(MSG_RING_CHANGE_RESULT);
        msg.u8(kind).u8(answer).i32(code);
        if (code == 1) {
            msg.u8(ring);
        }
        return msg.Get();
    }
    // The one message sent, read from its start.
    CMsg SentOnly(uint16_t id) {
        EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{id});
        CMsg msg = m_net->sent.empty() ? CMsg(id) : m_net->sent.back();
        msg.Clear();
        return msg;
    }
    struct CoupleAnswer {
        uint8_t     accept = 9, ring = 0, kind = 9;
        std::string who, oath;
        bool        whole = false;  // every field there and nothing after
    };
    CoupleAnswer SentCoupleAnswer() {
        CMsg         msg = SentOnly(MSG_COUPLE_APPLY_ANSWER);
        CoupleAnswer a;
        MsgReadByte(msg, a.accept);
        msg >> a.who;
        MsgReadByte(msg, a.ring);
        MsgReadByte(msg, a.kind);
        msg >> a.oath;
        a.whole = !msg.IsBad() && msg.GetRemaining() == 0;
        return a;
    }
    void Answer(int32_t code) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_net->sent.clear();
        m_net->flags.clear();
        m_ui.GetMessageBox()->Answer(code);
    }
};

TEST_F(StateLobbyCouples, AQuestionShowsTheOathOnItsOwnLineAndEveryAnswerCarriesItsFields) {
    Ready();
    const struct {
        int32_t answer;
        uint8_t accept;
    } answers[] = {{NOTICE_YES, 1}, {NOTICE_NO, 0}, {NOTICE_OK, 0}, {NOTICE_CLOSE, 0}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer);
        Deliver(Apply(COUPLE_KIND_INTIMATE, 1, "Ann", 4, "forever"));
        EXPECT_EQ(BoxKind(), 6);
        EXPECT_EQ(BoxText(), "玩家Ann向你申请密友:\nforever\n你愿意吗？");
        Answer(a.answer);
        const CoupleAnswer sent = SentCoupleAnswer();
        EXPECT_TRUE(sent.whole);
        EXPECT_EQ(sent.accept, a.accept);
        EXPECT_EQ(sent.who, "Ann");
        EXPECT_EQ(sent.ring, 4);
        EXPECT_EQ(sent.kind, COUPLE_KIND_INTIMATE);
        EXPECT_EQ(sent.oath, "forever");
        EXPECT_EQ(m_net->flags, std::vector<int>{1});
    }

    // The outcome of the player's own request between question and answer leaves the answer's
    // kind alone.
    Deliver(Apply(COUPLE_KIND_COUPLE, 1, "Bob", 2, "together"));
    EXPECT_EQ(BoxText(), "玩家Bob向你申请情侣:\ntogether\n你愿意吗？");
    CNoticeDlg* const question = m_ui.GetMessageBox();
    Deliver(ApplyResult(1, COUPLE_KIND_INTIMATE, 0));  // result 0: no box of its own
    ASSERT_EQ(m_ui.GetMessageBox(), question);
    Answer(NOTICE_YES);
    EXPECT_EQ(SentCoupleAnswer().kind, COUPLE_KIND_COUPLE);

    // Only a couple or an intimate application at stage 1 asks anything.
    m_ui.CloseMessageBox();
    m_net->sent.clear();
    for (CMsg ignored : {Apply(COUPLE_KIND_COUPLE, 0), Apply(COUPLE_KIND_INTIMATE, 2),
                         Apply(2, 1), Apply(255, 1)}) {
        Deliver(std::move(ignored));
        EXPECT_EQ(BoxKind(), -1);
    }
    EXPECT_TRUE(m_net->sent.empty());
}

TEST_F(StateLobbyCouples, LongNamesAndOathsAreCutOnAWholeCharacterAndAnsweredAsCut) {
    Ready();
    std::string love;
    for (int i = 0; i < 60; ++i) {
        love += Gbk("爱");  // 120 bytes
    }
    Deliver(Apply(COUPLE_KIND_COUPLE, 1, "x" + love, 7, love));
    ASSERT_EQ(BoxKind(), 6);
    const std::string shown = m_ui.GetMessageBox()->GetText();
    EXPECT_EQ(GbkTruncate(shown, shown.size()), shown) << "no half character in the question";
    Answer(NOTICE_NO);
    const CoupleAnswer sent = SentCoupleAnswer();
    EXPECT_TRUE(sent.whole);
    EXPECT_EQ(sent.who, "x" + love.substr(0, 98)) << "x and 49 characters in 99 bytes";
    EXPECT_EQ(sent.oath, love.substr(0, 98)) << "a 50th character would pass 99 bytes";
    EXPECT_EQ(sent.ring, 7);
}

TEST_F(StateLobbyCouples, EveryOutcomeIsToldByKindAndCodeAndAsksForTheRecordOnce) {
    Ready();
    const struct {
        uint8_t     answer, kind;
        int32_t     code;
        const char* text;  // "" no box
    } cases[] = {
        {1, 0, 1, "恭喜您与玩家Ann正式结为情侣。请到邮件箱领取情侣礼品。"},
        {0, 0, 1, "玩家Ann已经谢绝了您的情侣申请~"},
        {0, 0, 0, ""},
        {0, 0, -15, "情侣双方需同时在线且处于同一频道中"},
        {0, 0, -18, "对方正处于游戏房间中，无法对其发出申请"},
        {0, 0, -9, "未知错误。"},
        {1, 1, 1, "恭喜您与玩家Ann正式成为密友。请到邮件箱领取密友礼品。"},
        {0, 1, 1, "玩家Ann已经谢绝了您的密友请求~"},
        {0, 1, 0, ""},
        {0, 1, -15, "对方不在线"},
        {0, 1, -13, "未知错误。"},  // an intimate code without words of its own
        {1, 2, 1, ""},
        {0, 7, -15, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.code));
        m_ui.CloseMessageBox();
        m_net->sent.clear();
        m_net->flags.clear();
        Deliver(ApplyResult(c.answer, c.kind, c.code));
        EXPECT_EQ(BoxKind(), *c.text != '\0' ? 1 : -1);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});
        EXPECT_EQ(m_net->flags, std::vector<int>{1});
    }
}

TEST_F(StateLobbyCouples, RingChangesAskByTheKindsNameAndOnlyTheIntimateRingIsKept) {
    Ready();
    Deliver(RingAsk(2, 0, 3));
    EXPECT_EQ(BoxKind(), -1) << "stage 2 asks nothing";
    const struct {
        uint8_t     kind, ring;
        std::string name;
    } asks[] = {
        {0, 3, GbkToUtf8(CoupleRingName(3))},
        {1, 9, GbkToUtf8(IntimateRingName(9))},
        {1, 11, GbkToUtf8(IntimateRingName(11))},
        {0, 11, ""},  // the couples have no eleventh ring
        {0, 12, ""},
        {1, 0, ""},
    };
    for (const auto& a : asks) {
        SCOPED_TRACE(std::to_string(a.kind) + "/" + std::to_string(a.ring));
        for (const auto& [answer, accept] : {std::pair{NOTICE_YES, 1}, std::pair{NOTICE_NO, 0},
                                             std::pair{NOTICE_CLOSE, 0}}) {
            Deliver(RingAsk(1, a.kind, a.ring));
            EXPECT_EQ(BoxKind(), 6);
            EXPECT_EQ(BoxText(), "您的另一半希望把戒指换为" + a.name);
            Answer(answer);
            CMsg    sent = SentOnly(MSG_RING_CHANGE_ANSWER);
            uint8_t got = 9, ring = 0, kind = 9;
            MsgReadByte(sent, got);
            MsgReadByte(sent, ring);
            MsgReadByte(sent, kind);
            EXPECT_FALSE(sent.IsBad());
            EXPECT_EQ(sent.GetRemaining(), 0u);
            EXPECT_EQ(got, accept);
            EXPECT_EQ(ring, a.ring);
            EXPECT_EQ(kind, a.kind);
        }
    }
    EXPECT_FALSE(IntimateRingName(11).empty()) << "the intimate friends' own ring has a name";

    Local().ringKind   = 2;
    Local().bangleKind = 2;
    const struct {
        uint8_t     kind, answer;
        int32_t     code;
        uint8_t     ring;
        std::string text;
        uint8_t     bangle;  // the intimate ring afterwards
    } results[] = {
        {0, 1, 1, 5, "情侣戒指已成功更换成" + GbkToUtf8(CoupleRingName(5)) + "。", 2},
        {0, 0, 1, 5, "您的另一半拒绝了更换戒指", 2},
        {0, 1, -1, 0, "情侣双方需同时在线且处于同一频道中", 2},
        {0, 1, 0, 0, "", 2},
        {0, 1, 3, 0, "未知错误。", 2},
        {0, 1, 1, 11, "情侣戒指已成功更换成。", 2},
        {1, 0, 1, 9, "您的另一半拒绝了更换戒指", 2},
        {1, 1, -1, 0, "密友双方需同时在线且处于同一频道中", 2},
        {1, 1, 0, 0, "", 2},
        {3, 1, 1, 9, "密友戒指已成功更换成" + GbkToUtf8(IntimateRingName(9)) + "。", 9},
        {1, 1, 1, 12, "密友戒指已成功更换成。", 12},
    };
    for (const auto& r : results) {
        SCOPED_TRACE(std::to_string(r.kind) + "/" + std::to_string(r.code) + "/" +
                     std::to_string(r.ring));
        m_ui.CloseMessageBox();
        m_net->sent.clear();
        m_net->flags.clear();
        Deliver(RingResult(r.kind, r.answer, r.code, r.ring));
        EXPECT_EQ(BoxKind(), r.text.empty() ? -1 : 1);
        EXPECT_EQ(BoxText(), r.text);
        EXPECT_EQ(Local().bangleKind, r.bangle);
        EXPECT_EQ(Local().ringKind, 2) << "the couple ring waits for the record";
        EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});
        EXPECT_EQ(m_net->flags, std::vector<int>{0});
    }
}

TEST_F(StateLobbyCouples, ShortMessagesChangeNothingAndSendNothing) {
    Ready();
    Local().bangleKind = 2;
    for (CMsg msg :
         {CutShort(Apply(COUPLE_KIND_COUPLE, 1), 1), CutShort(Apply(COUPLE_KIND_COUPLE, 1), 9),
          CMsg(MSG_COUPLE_APPLY_ASK), CutShort(ApplyResult(1, 0, 1), 1),
          CutShort(ApplyResult(1, 0, -2), 1), CutShort(RingAsk(1, 1, 3), 1),
          CutShort(RingResult(1, 1, 1, 9), 1), CMsg(MSG_RING_CHANGE_RESULT)}) {
        SCOPED_TRACE(msg.GetID());
        Deliver(std::move(msg));
        EXPECT_EQ(BoxKind(), -1);
        EXPECT_TRUE(m_net->sent.empty());
        EXPECT_EQ(Local().bangleKind, 2);
    }
}

}  // namespace

// --- the screen around the lists -----------------------------------------------------------------

TEST_F(StateLobby, TheFirstEntryAfterTheLoginShowsTheOptionsAndSkipsTheRewardCheck) {
    for (const uint8_t notice : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(notice));
        m_config.m_firstEntryNotice = notice;
        m_net->sent.clear();
        Enter();
        const std::vector<uint16_t> ids = m_net->SentIds();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), MSG_REWARD_CHECK), notice == 0 ? 1 : 0);
        EXPECT_EQ(m_lobby->GetOptionDlg() != nullptr, notice != 0);
        EXPECT_EQ(m_config.m_firstEntryNotice, 0);
        EXPECT_EQ(m_config.m_stateBytes[2], 255) << "the tutorial is not offered again";
        m_lobby.reset();
    }
}

// A press on a panel selects it and its items; the other panels give the selection up.
TEST_F(StateLobby, APressedPanelIsTheSelectedOne) {
    Enter();
    std::array<Ctl2D::CCtlWindow*, 2> panels{};
    const char* const names[] = {"win1", "win4"};
    for (size_t i = 0; i < panels.size(); ++i) {
        panels[i] = m_ui.FindControlAs<Ctl2D::CCtlWindow>(names[i]);
        ASSERT_NE(panels[i], nullptr) << names[i];
        panels[i]->m_sizeRect = {0, 0, 40, 40};  // the fixture has no pictures to size them
    }
    m_ui.CloseMessageBox();  // the entry's notice
    for (size_t pressed = 0; pressed < panels.size(); ++pressed) {
        SCOPED_TRACE(names[pressed]);
        float xy[2] = {0, 0};
        panels[pressed]->GetScreenPos(xy);
        const int32_t x = static_cast<int32_t>(xy[0]) + 2, y = static_cast<int32_t>(xy[1]) + 2;
        m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_DOWN, x, y));
        m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_UP, x, y));
        for (size_t i = 0; i < panels.size(); ++i) {
            EXPECT_EQ(panels[i]->IsActive(), i == pressed) << names[i];
            EXPECT_EQ(panels[i]->IsEmphasised(), i == pressed) << names[i];
        }
    }
}

TEST_F(StateLobby, EveryTabShowsItsOwnListAlone) {
    Enter();
    const char* const tabs[][2] = {{"FamilyButton", "FamilyList"},
                                   {"BlacklistButton", "BlackList"},
                                   {"FriendButton", "FriendList"},
                                   {"AllUserButton", "AllUserList"}};
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab[0]);
        Click(tab[0]);
        for (const auto& other : tabs) {
            const bool chosen = std::string(other[0]) == tab[0];
            EXPECT_EQ(Check(other[0])->IsChecked(), chosen) << other[0];
            EXPECT_EQ(Shown(other[1]), chosen) << other[1];
        }
    }
}

TEST_F(StateLobby, ExitsWaitForTheClosingTransitionAndLeaveTheirMarks) {
    const struct {
        const char* button;
        int32_t     next;
        uint8_t     page;
        int32_t     hallCode;
    } cases[] = {{"returnlubbysel", STATE_COMMUNITY_HALL, 0, CStateLobby::HALL_ARRIVAL_LOBBY},
                 {"help", STATE_WEB, CStateLobby::WEB_PAGE_HELP, 0},
                 {"web1", STATE_WEB, CStateLobby::WEB_PAGE_SITE, 0}};
    m_config.m_accountName = "acct";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        m_states.m_hallAction   = 0;
        m_config.m_webPageKind  = 0;
        m_background.RequestState(STATE_NONE);
        Enter();
        Serve({{1}});
        Click(c.button);
        EXPECT_EQ(m_lobby->GetNextState(), c.next);
        EXPECT_EQ(m_states.m_hallAction, c.hallCode);
        EXPECT_EQ(m_config.m_webPageKind, c.page);
        EXPECT_FALSE(m_lobby->IsLeaveTransitionDone()) << "the closing transition runs first";
        FinishFade();
        EXPECT_TRUE(m_lobby->IsLeaveTransitionDone());
        EXPECT_EQ(m_background.GetRequestedId(), c.next);
        m_lobby.reset();
    }
    EXPECT_EQ(m_config.m_webPageArgument, "id=acct");
}

TEST_F(StateLobby, AFriendWhoAddedThePlayerLightsTheNotice) {
    Enter();
    EXPECT_FALSE(Shown("FriendNotice"));
    Deliver(MsgWriter(MSG_FRIEND_ADDED_BY).str("Ann").Get());
    EXPECT_TRUE(Shown("FriendNotice"));
}

TEST_F(StateLobby, ARemovedRoomClosesItsInformation) {
    Install("StateCommunityHall/RoomInFormationDlg.xml");
    Enter();
    Serve({{4}, {6}});
    m_lobby->ShowRoomInformation(0);
    ASSERT_NE(m_lobby->GetRoomInformationDlg(), nullptr);
    Deliver(MsgWriter(MSG_ROOM_GONE).u8(6).Get());
    for (int i = 0; i < 30; ++i) {
        Step(50);
    }
    EXPECT_NE(m_lobby->GetRoomInformationDlg(), nullptr) << "another room";
    Deliver(MsgWriter(MSG_ROOM_GONE).u8(4).Get());
    for (int i = 0; i < 30 && m_lobby->GetRoomInformationDlg() != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(m_lobby->GetRoomInformationDlg(), nullptr);
}

TEST_F(StateLobbyNotices, TheMailListIsAskedForAgainEveryFiveMinutesWhileTheMailboxIsShut) {
    const uint32_t entered = m_instance.GetLocalTime()->GetTime();  // the lobby is made now
    Enter();
    m_net->sent.clear();
    m_mails.Put(MailRecord{});
    m_instance.GetLocalTime()->SetTime(entered + CStateLobby::MAIL_POLL_MS);
    m_lobby->MainStep();
    EXPECT_TRUE(Sent(MSG_MAIL_LIST_REQUEST).empty());
    m_instance.GetLocalTime()->SetTime(entered + CStateLobby::MAIL_POLL_MS + 100);
    m_lobby->MainStep();
    EXPECT_EQ(Sent(MSG_MAIL_LIST_REQUEST), std::vector<std::vector<uint8_t>>{{0}});
    CMailCache::Iterator it;
    EXPECT_EQ(m_mails.First(it), nullptr) << "the cache waits for the new list";
    m_lobby->MainStep();
    EXPECT_EQ(Sent(MSG_MAIL_LIST_REQUEST).size(), 1u);
}

TEST_F(StateLobbyNotices, ThePetsMoodBubbleCyclesThroughItsSteps) {
    const struct {
        int16_t     hunger, mood;
        uint32_t    at;
        bool        bubble, face;
        const char* text;
    } cases[] = {
        {20, 50, 29000, false, false, ""},
        {20, 50, 29600, true, false, ""},
        {20, 50, 30100, true, true, ""},
        {20, 50, 35100, true, false, "主人，我好饿啊!\n去商城给我买点吃的好吗~ "},
        {95, 50, 35100, true, false, "吃的好撑，好满足啊！\n主人你真好~"},
        {20, 50, 38100, false, false, ""},
        {60, 50, 35100, false, false, ""},  // neither hungry nor stuffed
        {60, 10, 60100, true, true, ""},
        {60, 10, 65100, true, false, "不开心！\n我要跳宠舞模式啦~ "},
        {60, 80, 65100, true, false, "心情真好，\n亲爱的主人，么么~"},
        {60, 80, 68100, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hunger) + "/" + std::to_string(c.mood) + " at " +
                     std::to_string(c.at));
        Enter();
        auto pet    = std::make_unique<CAvatarInfo>();
        pet->petId  = 5;
        pet->state  = 1;
        pet->hunger = c.hunger;
        pet->mood   = c.mood;
        Local().SetPet(0, std::move(pet));
        Local().SetCarriedPet(0);
        const uint32_t start = m_instance.GetLocalTime()->GetTime();
        // Every step on the way runs, in its own frame.
        for (uint32_t t = 500; t <= c.at; t += 500) {
            m_instance.GetLocalTime()->SetTime(start + std::min(t, c.at));
            m_lobby->MainStep();
        }
        m_instance.GetLocalTime()->SetTime(start + c.at);
        m_lobby->MainStep();
        EXPECT_EQ(Shown("Bubble"), c.bubble);
        EXPECT_EQ(Shown("expre"), c.face);
        EXPECT_EQ(GbkToUtf8(Text("labeltext")), c.text);
        m_lobby.reset();
    }
}

TEST_F(StateLobby, TheButtonsTellWhatTheyDoOnHover) {
    Install("Tips/sample.xml");
    Enter();
    const char* const tips[][2] = {{"Pet", "伙伴"},       {"returnlubbysel", "返回"},
                                   {"BroadStation", "打开电台"}, {"BroadStationClose", "关闭电台"},
                                   {"help", "帮助"},       {"setting", "选项"}};
    for (const auto& [name, tip] : tips) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        ASSERT_NE(control->GetTipWindow(), nullptr) << name;
        EXPECT_EQ(GbkToUtf8(control->GetTipWindow()->GetText()), tip) << name;
    }
}

// A click on a chat line whispers to its writer; the own lines and lines without a writer do not.
TEST_F(StateLobbyNotices, AClickOnAChatLineWhispersToItsWriter) {
    Enter();
    auto* const   list = m_ui.FindControlAs<Ctl2D::CCtlTextList>("AllChatList");
    CChatTextList lines(*list);
    m_chat.AppendLine(&lines, "system", 0xffffffff, nullptr, false);
    m_chat.AppendLine(&lines, "mine", 0xffffffff, "Me", false);
    m_chat.AppendLine(&lines, "hello", 0xffffffff, "Ann", false);
    auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    const struct {
        int32_t     row;
        const char* edit;
    } cases[] = {{0, ""}, {1, ""}, {2, "[Ann] "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        edit->GetTextEngine()->SetText("");
        const int32_t first = list->GetItemCount() - 3;
        list->m_onRowClick.Invoke(list, first + c.row);
        EXPECT_EQ(edit->GetTextEngine()->GetText(), c.edit);
    }
}

// The expression button opens the chat's picker at the cursor; a picked keyword joins the edit.
TEST_F(StateLobbyNotices, TheExpressionButtonPutsThePickedKeywordIntoTheEdit) {
    Install("StateCommunityHall/LobbyPopMenu.xml");
    ChatHooks hooks;
    hooks.stateId = [] { return 3; };
    m_chat.SetHooks(std::move(hooks));
    Enter();
    auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    edit->GetTextEngine()->SetText("hi");
    Click("expression");
    ASSERT_NE(m_ui.FindControl("BtExpSel_2"), nullptr);
    EXPECT_TRUE(m_ui.FindControl("expression")->IsShownFlag());
    EXPECT_EQ(m_ui.FindControl("MonkeyExp"), nullptr) << "the room's sets are the room's";
    Click("BtExpSel_2");
    EXPECT_EQ(GbkToUtf8(edit->GetTextEngine()->GetText()), "hi/问候");
    const std::vector<uint16_t> sent = m_net->SentIds();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), MSG_CHAT_ROOM), 0) << "with text nothing goes out";
}
