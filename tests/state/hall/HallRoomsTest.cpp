// The community hall's lobby page and its rooms on the sample layout: the order of the rooms,
// the quick join's search, the six cards and their paging, joins and their refusals, the
// creation, the invitation; then each flow against the test server's script.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "MsgWriter.h"
#include "RoomListMessages.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "dialog/lobby/QuickEnterDlg.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "dialog/lobby/RoomInFormationDlg.h"
#include "dialog/lobby/RoomPasswordDlg.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/FangGuaJiDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "state/LobbyRoomList.h"
#include "state/hall/StateCommunityHall.h"
#include "system/CameraMgr.h"
#include "testserver/TestServerProcess.h"

namespace {

// Gives the room numbers in view order, so comparing the result with a vector checks both which
// rooms are in the view and how they are sorted.
std::vector<uint8_t> ViewNumbers(const CLobbyRoomList& list) {
    std::vector<uint8_t> numbers;
    for (int32_t i = 0; i < list.GetViewSize(); ++i) {
        numbers.push_back(list.GetViewEntry(i)->number);
    }
    return numbers;
}

TEST(HallRoomOrder, DiamondRoomsThenTypeHundredByValueThenNumbers) {
    // Values are unsigned in the hall: -1 is the highest there, the lowest in the lobby.
    const std::vector<Room> rooms = {{7}, {3, 1, "d5", ROOM_BADGE_DIAMOND, 5},
                                     {1, 1, "h1", ROOM_BADGE_HUNDRED, 1},
                                     {9, 1, "d9", ROOM_BADGE_DIAMOND, 9},
                                     {4, 1, "h7", ROOM_BADGE_HUNDRED, 7},
                                     {6, 1, "dmax", ROOM_BADGE_DIAMOND, -1},
                                     {2, 2, "playing"}};
    // Under DiamondThenHundred, 6 leads with -1 read as the highest value, then 9 (value 9) and 3
    // (value 5), then the hundred rooms 4 (7) and 1 (1), then 7. Under DiamondFirst, 6 sinks below
    // 3 and the hundred badge gives no lead, so 1 and 4 fall back among the plain numbers.
    const struct {
        RoomOrder            order;
        std::vector<uint8_t> waiting, all;
    } cases[] = {
        {RoomOrder::DiamondThenHundred, {6, 9, 3, 4, 1, 7}, {6, 9, 3, 4, 1, 2, 7}},
        {RoomOrder::DiamondFirst, {9, 3, 6, 1, 4, 7}, {9, 3, 6, 1, 2, 4, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.order));
        CLobbyRoomList list(c.order);
        CMsg           msg = RoomList(rooms);
        ASSERT_TRUE(list.OnRoomList(msg));
        EXPECT_EQ(ViewNumbers(list), c.waiting) << "the waiting rooms leave the playing one out";
        // The switch works on the table already loaded: the playing room 2 appears at its sorted
        // place without another list message.
        list.ShowAll(true);
        EXPECT_EQ(ViewNumbers(list), c.all);
    }
}

TEST(HallQuickJoin, EachGameModeTakesItsRooms) {
    CLobbyRoomList list(RoomOrder::DiamondThenHundred);
    // After the name come badge, value, lock, kind, mode and sub-mode, then the players present,
    // the males among them and the capacity. Room 1 is therefore full with 6 of 6, room 2 is
    // locked, and rooms 4 and 7 are both of kind 2 but only 7 has a free seat.
    CMsg           msg = RoomList({{1, 1, "full", 0, 0, 0, 0, 0, 0, 6, 0, 6},
                                   {2, 1, "locked", 0, 0, 1},
                                   {3, 1, "sky", 0, 0, 0, 1},
                                   {4, 1, "monster full", 0, 0, 0, 2, 0, 0, 6, 0, 6},
                                   {5, 1, "dazzle", 0, 0, 0, 3},
                                   {6, 1, "pk", 0, 0, 0, 0, 1},
                                   {7, 1, "monster", 0, 0, 0, 2},
                                   {8, 1, "mirror", 0, 0, 0, 0, 0, 2},
                                   {9, 2, "playing"}});
    ASSERT_TRUE(list.OnRoomList(msg));
    using S = HallQuickSearch;
    // Fashion "any" passes 1 (full) and 2 (locked) and lands on 3. At level 9 the answer is -1
    // although the open room 6 follows, so the level check ends the search rather than moving it
    // on. The monster search takes the full room 4 at first; with 4 in the skip set it reaches 7.
    const struct {
        const char*       name;
        S                 search;
        int32_t           level;
        std::set<uint8_t> skip;
        int32_t           room;
    } cases[] = {
        {"fashion, any normal: the first normal room, full or locked", {0, S::ANY_NORMAL, 0, 0}, 20, {}, 1},
        {"fashion, any: the first open room", {0, S::ANY, 0, 0}, 20, {}, 3},
        {"that room is sky dance: below level 10 nothing", {0, S::ANY, 0, 0}, 9, {}, -1},
        {"fashion, pk", {0, 1, 0, 0}, 20, {}, 6},
        {"fashion, mirror notes", {0, 0, 2, 0}, 20, {}, 8},
        {"fashion, a mode no open room has", {0, 11, 0, 0}, 20, {}, -1},
        {"sky dance, any", {1, S::ANY_SKY, 0, 1}, 20, {}, 3},
        {"sky dance below level 10", {1, S::ANY_SKY, 0, 1}, 9, {}, -1},
        {"monster: the first monster room, even full", {2, S::MONSTER, 0, 2}, 20, {}, 4},
        {"monster past a refused one: the next open monster room", {2, S::MONSTER, 0, 2}, 20, {4}, 7},
        {"dazzle", {3, S::ANY, 0, 4}, 20, {}, 5},
        {"any room: the first", {5, S::ANY, 0, 0}, 20, {}, 1},
        {"refused rooms are passed over", {5, S::ANY, 0, 0}, 20, {1, 2}, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.PickHallQuickJoin(c.search, c.level, c.skip), c.room) << c.name;
    }
    // A list that never received a message must answer -1, the same value as a search without a
    // match.
    EXPECT_EQ(CLobbyRoomList().PickHallQuickJoin({}, 20, {}), -1) << "an empty list";
}

TEST(HallGameModeNames, ByKindThenModeAndSubMode) {
    // The kind decides first: kinds 1 to 3 have one name here, whatever the mode. For kind 0 the
    // mode comes next, and the sub-mode refines modes 0 and 4. Sub-mode 3 also reads the advanced
    // flag, and mode 2 reads the tilted flag. Unknown values such as sub-mode 9 or mode 10 fall
    // back to the normal mode's name.
    const struct {
        uint8_t     kind, mode, sub, advanced;
        bool        tilted;
        const char* text;
    } cases[] = {
        {1, 4, 0, 0, false, "天舞模式"},      {2, 0, 0, 0, false, "怪物狩猎"},
        {3, 0, 0, 0, false, "炫彩模式"},      {0, 0, 1, 0, false, "倾斜模式"},
        {0, 0, 3, 1, false, "魅舞模式(高级)"}, {0, 0, 3, 0, false, "魅舞模式(普通)"},
        {0, 0, 9, 0, false, "普通模式"},      {0, 2, 0, 0, true, "倾斜情侣模式"},
        {0, 2, 0, 0, false, "搭档模式"},      {0, 4, 1, 0, false, "倾斜ShowTime"},
        {0, 4, 7, 0, false, "反键模式"},      {0, 11, 0, 0, false, "自由模式"},
        {0, 10, 0, 0, false, "普通模式"},
    };
    for (const auto& c : cases) {
        // The names come back in GBK while the literals here are UTF-8, hence the conversion. The
        // bytes are widened to int because a uint8_t would be printed as a character in the
        // failure text.
        EXPECT_EQ(GbkToUtf8(CRoomData::GetModeName(c.kind, c.mode, c.sub, c.advanced, c.tilted)),
                  c.text)
            << int{c.kind} << "/" << int{c.mode} << "/" << int{c.sub};
    }
}

// --- the page on its layout -------------------------------------------------------------------

class HallRooms : public CStateScreenFixture {
protected:
    // The layouts are installed here because the hall is built later, in Enter. A test that opens
    // a dialog with a layout outside this list has to install it before that dialog is opened.
    HallRooms() {
        for (const char* layout :
             {"StateCommunityHall/StateCommunityHall.xml", "StateCommunityHall/PopMenu.xml",
              "StateCommunityHall/SpreadPopMenu.xml", "StateCommunityHall/PasswordDlg.xml", "StateCommunityHall/QuickEnter.xml",
              "lobbydlg/RoomCreateDlg/RoomCreateDlg.xml",
              "StateCommunityHall/RoomInFormationDlg.xml",
              "StateCommunityHall/RoomInFormationPop.xml"}) {
            Install(layout);
        }
        if (m_net != nullptr) {
            m_net->Connect("127.0.0.1", 9000);
        }
        m_players.m_bossNotice = 0;  // the run's boss greeting: HallScript shows it in line
        // The create dialog's last mode belongs to the class and not to one dialog, so without
        // this a test could start with the mode left by the one before it.
        CRoomCreateDlg::ForgetLastMode();
    }
    ~HallRooms() override { m_hall.reset(); }

    // The hall entered and walked to its lobby page, the local player back with its level.
    void Enter(int16_t level = 20) {
        m_hall = std::make_unique<CStateCommunityHall>();
        m_hall->Initialize();
        // Action 5 is the walk to the lobby page; the transition is run directly instead of
        // waiting for frames to trigger it.
        m_states.m_hallAction = 5;
        m_hall->RunAreaTransition();
        // A failed ASSERT in a helper returns from the helper alone; the calling test goes on
        // unless it checks for the failure itself.
        ASSERT_EQ(m_hall->GetPage(), HALL_PAGE_LOBBY);
        CPlayerInfo local;
        SetText(local.nickname, "Me");
        local.level = level;
        m_players.AddPlayer(local, true, true);
        // A box left from the entry would otherwise be taken by BoxText for an answer to the
        // test's own action.
        m_ui.CloseMessageBox();
        m_states.SetPopup(CActiveDegreeDlg::HUB_SLOT, nullptr);  // the entry's hub, sent away
        Step();
        // Under HallRoomsScript there is no scripted connection and m_net is null. Elsewhere the
        // entry's own messages are dropped, so that the tests see just what they caused.
        if (m_net != nullptr) {
            m_net->sent.clear();
        }
    }
    // One frame: the fixture's frame, then the fade pass, then the hall's step. The hall comes
    // last and so acts on the clicks and fades of the same frame.
    void Step(uint32_t ms = 20) {
        Frame(ms);
        m_ui.RenderFade();
        m_hall->MainStep();
    }
    void Deliver(CMsg msg) {
        // The message is taken by value and its read position set back to the start, so the
        // caller's copy is untouched and the hall reads it from the first field.
        msg.Clear();
        m_hall->OnMessage(msg);
    }
    // Delivers a whole room list and forgets what the hall sent in answer. It uses m_net without a
    // check, so it needs the scripted connection.
    void Serve(const std::vector<Room>& rooms) {
        Deliver(HallRoomList(rooms));
        m_net->sent.clear();
    }
    // Writes each join sent so far as "room:password:invited"; joining room 6 without a password
    // and uninvited gives "6::0". The fields must be read in the order they were written.
    std::vector<std::string> Joins() const {
        std::vector<std::string> joins;
        // Each message is copied, because reading moves its position; Joins can therefore be
        // called again and again on the same sent list.
        for (CMsg msg : m_net->sent) {
            if (msg.GetID() == MSG_ROOM_JOIN) {
                uint8_t     room = 0, invited = 0;
                std::string password;
                MsgReadByte(msg, room);
                msg >> password;
                MsgReadByte(msg, invited);
                joins.push_back(std::to_string(room) + ":" + password + ":" + std::to_string(invited));
            }
        }
        return joins;
    }
    bool        Shown(const std::string& name) { return m_ui.FindControl(name)->IsShownFlag(); }
    std::string Text(const std::string& name) {
        return m_ui.FindControlAs<Ctl2D::CCtlLabel>(name)->GetText();
    }
    int32_t Number(const std::string& name) {
        return m_ui.FindControlAs<Ctl2D::CCtlNumLabel>(name)->GetShownValue();
    }
    // f female, m male, - free: the seats of a card.
    std::string Seats(int32_t card) const {
        std::string seats;
        for (int32_t seat = 0; seat < ROOM_CARD_SEATS; ++seat) {
            // A picture that is neither of the two gender pictures counts as a free seat, so a
            // wrong picture name shows up as '-' in the compared string.
            const std::string& p = m_hall->GetSeatPicture(card, seat);
            seats += p == CStateCommunityHall::SEAT_FEMALE ? 'f'
                     : p == CStateCommunityHall::SEAT_MALE ? 'm'
                                                           : '-';
        }
        return seats;
    }
    // Frames until the lobby page has closed and the room state is asked for.
    bool LeaveForRoom() {
        // The limit of 500 frames at 20 ms gives the closing page ten seconds of frame time. The
        // result tells whether the room state was asked for or the limit was reached.
        for (int i = 0; i < 500 && m_background.GetRequestedId() != STATE_ROOM; ++i) {
            Step(20);
        }
        return m_background.GetRequestedId() == STATE_ROOM;
    }
    // The check picks the card and the click acts on the picked one, so the order matters. A card
    // is a place on the page, counted from 0, not a room number.
    void SelectAndJoin(int32_t card) {
        m_hall->OnRoomCardCheck(card);
        m_hall->OnRoomCardClick();
    }

    CPlayerInfoMgr                       m_players;
    CCameraMgr                           m_cameras;
    CSongListMgr                         m_songs;
    // Members are destroyed in reverse order, so the hall stands last to go before the managers
    // declared above it. The destructor's reset gives the same order explicitly.
    std::unique_ptr<CStateCommunityHall> m_hall;
};

TEST_F(HallRooms, AListInPartsDrawsTheCardsWithItsLastPart) {
    Enter();
    EXPECT_TRUE(m_ui.FindControl("qiuckintoroom")->IsDisabled());
    // The second argument is nonzero while more parts follow. Rooms 4 and 5 enter the table, but
    // the cards, the quick join button and the create dialog all wait for the part marked 0.
    Deliver(HallRoomList({{4}, {5}}, 1));
    EXPECT_FALSE(Shown("notemptywin0")) << "a part with more to come only fills the table";
    m_hall->OpenRoomCreate();
    EXPECT_EQ(m_hall->GetDialog(HallDialog::RoomCreate), nullptr) << "not before the whole list";
    Deliver(HallRoomList({{2}}, 0));
    EXPECT_EQ(Text("roomname0"), "room");
    // The late room 2 is sorted before the earlier part's rooms: cards 0 to 2 hold 2, 4 and 5, and
    // card 3 stays free.
    EXPECT_EQ(Number("roomnum0_0"), 2);
    EXPECT_EQ(Number("roomnum0_2"), 5);
    EXPECT_FALSE(Shown("notemptywin3"));
    EXPECT_FALSE(m_ui.FindControl("qiuckintoroom")->IsDisabled());
    EXPECT_FALSE(m_ui.FindControl("roomscroll")->IsDisabled());
    m_hall->OpenRoomCreate();
    EXPECT_NE(m_hall->GetDialog(HallDialog::RoomCreate), nullptr);
}

TEST_F(HallRooms, CardsShowSeatsStateTypeAndMode) {
    Enter();
    // Room 1 has six players with two males among them, hence the seats "ffffmm", and its trailing
    // 0 turns the keyboard picture off. The rooms that leave the counts out have one female player
    // and the keyboard picture.
    Serve({{1, 1, "six", 0, 0, 1, 0, 0, 0, 6, 2, 6, 0},
           {2, 2, "three", ROOM_BADGE_LEAGUE + 1, 0, 0, 0, 1, 0, 3, 0, 6},
           {3, 1, "sky", ROOM_BADGE_SKY_MASTER, 0, 0, 1},
           {4, 2, "four"}});
    // Rooms 2 and 4 are playing and would be left out of the waiting view, so all four get a card
    // only after this switch.
    m_hall->OnShowAllRooms();
    // Four rooms in all-rooms mode: four cards and two free ones.
    const struct {
        int32_t     card;
        const char* seats;
        bool        waiting;
        const char* icon;  // the type picture shown, null: none
        bool        keyboard;
    } cases[] = {{0, "ffffmm", true, nullptr, false},
                 {1, "fff---", false, "LTRoom1", true},
                 {2, "f-----", true, "swmaster2", true},
                 {3, "f-----", false, nullptr, true}};
    for (const auto& c : cases) {
        // The digit at the end of a picture's name is the card's. LTRoom1 is the LTRoom picture of
        // card 1; the 1 added to ROOM_BADGE_LEAGUE does not choose it. Any other type picture
        // shown on the same card fails the loop below.
        SCOPED_TRACE(c.card);
        const std::string k = std::to_string(c.card);
        EXPECT_EQ(Seats(c.card), c.seats);
        EXPECT_TRUE(Shown("notemptywin" + k));
        EXPECT_EQ(Shown("roomstate" + k + "_waitting"), c.waiting);
        EXPECT_EQ(Shown("roomstate" + k + "_playing"), !c.waiting);
        EXPECT_EQ(Shown("roomnum0_" + k), c.waiting) << "waiting rooms show the other number";
        EXPECT_EQ(Shown("roomnum" + k), !c.waiting);
        EXPECT_EQ(Shown("jianpan" + k), c.keyboard);
        EXPECT_EQ(Shown("tiaowutan" + k), !c.keyboard);
        for (const char* icon : {"Ring", "Diamond", "LTRoom", "swmaster", "FriendRoom"}) {
            const std::string name = icon + k;
            EXPECT_EQ(Shown(name), c.icon != nullptr && name == c.icon) << name;
        }
        EXPECT_FALSE(Shown("roommusiclevel" + k));
    }
    EXPECT_TRUE(Shown("password0"));
    EXPECT_EQ(GbkToUtf8(Text("roommusic1")), "男女PK模式");
    EXPECT_EQ(GbkToUtf8(Text("roommusic2")), "天舞模式");
    // A mode such as sky dance has its own text colour, and a room without a badge keeps the plain
    // name colour.
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlLabel>("roommusic2")->GetTextColour(),
              CStateCommunityHall::COLOUR_MODE_SPECIAL);
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlLabel>("roomname3")->GetTextColour(),
              CStateCommunityHall::COLOUR_PLAIN_NAME);
    for (const char* free : {"4", "5"}) {
        EXPECT_FALSE(Shown(std::string("notemptywin") + free));
        EXPECT_TRUE(Shown(std::string("emptyroom") + free));
        EXPECT_TRUE(m_ui.FindControl(std::string("roomchk") + free)->IsDisabled());
    }
    // A start at 3 would leave cards empty at the end of the page; with four rooms and six cards
    // the first room can only be 0.
    m_hall->RefreshRoomList(3);
    EXPECT_EQ(m_hall->GetFirstRoom(), 0) << "four rooms fit on the first page";

    // Back to the waiting rooms: 1 and 3 only; the playing ones' cards go free.
    m_hall->OnShowWaitingRooms();
    // The two buttons take turns: the one shown leads to the view that is not on screen now.
    EXPECT_TRUE(Shown("showallroom"));
    EXPECT_FALSE(Shown("showwaitroom"));
    // Room 3 moves from card 2 to card 1, which is why card 2 has an old name to lose.
    EXPECT_EQ(Text("roomname1"), "sky");
    EXPECT_FALSE(Shown("notemptywin2"));
    EXPECT_EQ(Text("roomname2"), "") << "no stale name on a free card";
}

// A shared house's waiting room goes by its house's title, cut to 49 bytes, with the icon of its
// house kind; a change of the room's settings (2077) brings a new title.
TEST_F(HallRooms, AHouseRoomShowsItsTitleAndItsHouseIcon) {
    Enter();
    const std::string title(60, 'h');
    Room house{2, 1, "house"};
    house.house     = 1;
    house.houseKind = 3;
    house.title     = title.c_str();
    Serve({{1, 1, "plain"}, house});
    EXPECT_EQ(Text("roomname0"), "plain");
    EXPECT_EQ(Text("roomname1"), title.substr(0, 49));
    // Gives one digit for each house kind from 1 to 4, 1 where its icon is shown. Kind 3 gives
    // "0010" and an ordinary room "0000", so a second icon left on would be seen as well.
    const auto houseIcons = [this](int32_t card) {
        std::string shown;
        for (int32_t kind = 1; kind <= 4; ++kind) {
            const std::string name =
                "CohabitHouse" + std::to_string(card) + "_" + std::to_string(kind);
            shown += Shown(name) ? '1' : '0';
        }
        return shown;
    };
    EXPECT_EQ(houseIcons(0), "0000");
    EXPECT_EQ(houseIcons(1), "0010");

    MsgWriter settings(MSG_ROOM_SETTINGS_SHOWN);
    // The message carries a new room name as well as a new house title. The card must take the
    // title, since the room still counts as a house room.
    settings.u8(2).str("renamed").u8(0).u8(0).u8(0).u8(0).i32(3).u8(1).str("our new home");
    Deliver(settings.Get());
    EXPECT_EQ(Text("roomname1"), "our new home");
    EXPECT_EQ(houseIcons(1), "0010") << "the settings leave the house flag as it was";
}

TEST_F(HallRooms, PagesStopAtTheLastSixAndTheScrollBarMoves) {
    Enter();
    std::vector<Room> rooms;
    for (uint8_t i = 0; i < 10; ++i) {
        // Each room's number equals its place in the list, so the number on card 0 is also the
        // index of the first room shown.
        rooms.push_back({i});
    }
    Serve(rooms);
    const struct {
        // With ten rooms and six cards the last start is 10 - 6 = 4. Wishes of 3 and 4 are kept, 9
        // is cut to 4 and -2 is raised to 0.
        int32_t wish, first;
    } cases[] = {{0, 0}, {3, 3}, {4, 4}, {9, 4}, {-2, 0}};
    for (const auto& c : cases) {
        m_hall->RefreshRoomList(c.wish);
        EXPECT_EQ(m_hall->GetFirstRoom(), c.first) << c.wish;
        EXPECT_EQ(Number("roomnum0_0"), c.first);
    }
    auto* const scroll = m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("roomscroll");
    scroll->m_onPosition.Invoke(scroll, 2);  // as a drag of its handle reports it
    EXPECT_EQ(m_hall->GetFirstRoom(), 2);
}

TEST_F(HallRooms, AJoinLeavesForTheRoomAndBlocksAnotherUntilTheReply) {
    Enter();
    Serve({{4}, {6}});
    // One frame gets the opening fades under way; the assertion below makes sure the test really
    // starts in the middle of them.
    Step();
    // The page's opening fades still run: the closing ones must win over them.
    ASSERT_TRUE(dynamic_cast<Ctl2D::CCtlEffect*>(m_ui.FindEffect("tranwin11"))->IsRunning());
    SelectAndJoin(1);
    EXPECT_EQ(Joins(), std::vector<std::string>{"6::0"});
    EXPECT_TRUE(m_hall->IsJoinSent());
    // The join in flight blocks both ways in: a second card sends nothing and the quick join
    // dialog does not open.
    SelectAndJoin(0);
    m_hall->OpenQuickEnter();
    EXPECT_EQ(Joins().size(), 1u) << "one join at a time";
    EXPECT_EQ(m_hall->GetDialog(HallDialog::QuickEnter), nullptr);

    Deliver(Reply(MSG_ROOM_ENTER_REPLY, 0));
    EXPECT_EQ(BoxText(), "进入舞台中……");
    // The reply sets the next state at once, but the background is asked for it only when the
    // closing animation is through. Hence the two checks with different answers here.
    EXPECT_EQ(m_hall->GetNextState(), STATE_ROOM);
    EXPECT_EQ(m_background.GetRequestedId(), STATE_NONE) << "not before the page has closed";
    EXPECT_TRUE(LeaveForRoom());
    EXPECT_TRUE(m_hall->IsLobbyClosing());
}

TEST_F(HallRooms, RefusedJoinsSayWhyOnTheLobbyPageAndElsewhere) {
    // One table serves both pages. The level refusal, -6, has a text on the lobby page only, and
    // -9 stands for a code without a text: no box opens on either page.
    const struct {
        int32_t     reason;
        const char* lobbyText;
        const char* otherText;
    } cases[] = {{-1, "该舞台不存在", "该舞台不存在"},
                 {-2, "该舞台已满", "该舞台已满"},
                 {-3, "密码输入错误", "密码输入错误"},
                 {-4, "该舞台正在游戏中", "该舞台正在游戏中"},
                 {-6, "至少需要10级才可进入该房间，请继续加油吧", ""},
                 {-9, "", ""}};
    Enter();
    Serve({{4}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        m_ui.CloseMessageBox();
        SelectAndJoin(0);
        Deliver(Reply(MSG_ROOM_ENTER_REPLY, -1, c.reason));
        EXPECT_EQ(BoxText(), c.lobbyText);
        // Each refusal must release the join flag, or the next round's SelectAndJoin would send
        // nothing. The next state of -1 shows that no departure was begun.
        EXPECT_FALSE(m_hall->IsJoinSent());
        EXPECT_EQ(m_hall->GetNextState(), -1);
    }
    m_states.m_hallAction = 4;  // the shop area
    m_hall->RunAreaTransition();
    ASSERT_NE(m_hall->GetPage(), HALL_PAGE_LOBBY);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        m_ui.CloseMessageBox();
        Deliver(Reply(MSG_ROOM_ENTER_REPLY, -1, c.reason));
        EXPECT_EQ(BoxText(), c.otherText);
    }
    // Away from the lobby page the departure is armed by the reply itself, with no frame run in
    // between.
    Deliver(Reply(MSG_ROOM_ENTER_REPLY, 0));
    EXPECT_EQ(m_hall->GetNextState(), STATE_ROOM);
    EXPECT_TRUE(m_hall->IsLeaveArmed());
}

TEST_F(HallRooms, ARightClickShowsTheRoomUntilItGoesAndItsEnterJoins) {
    Enter();
    Serve({{4, 1, "four"}, {6, 1, "six"}});
    m_hall->OnRoomCardInfo(1);
    auto* const info =
        dynamic_cast<CRoomInFormationDlg*>(m_hall->GetDialog(HallDialog::RoomInformation));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetRoomNumber(), 6);
    // The dialog asks the server for the room's details from its first frame, not when it is
    // opened.
    Step();
    ASSERT_FALSE(m_net->sent.empty());
    EXPECT_EQ(m_net->sent.back().GetID(), MSG_ROOM_INFO_REQUEST);

    // Another room going leaves it; its own room going closes it.
    Deliver(MsgWriter(MSG_ROOM_GONE).u8(4).Get());
    Step();
    ASSERT_NE(m_hall->GetDialog(HallDialog::RoomInformation), nullptr);
    Deliver(MsgWriter(MSG_ROOM_GONE).u8(6).Get());
    // A dialog closes over several frames; 30 frames of 50 ms allow it one and a half seconds. The
    // assertion after the loop tells a closed dialog from a used-up limit.
    for (int i = 0; i < 30 && m_hall->GetDialog(HallDialog::RoomInformation) != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(m_hall->GetDialog(HallDialog::RoomInformation), nullptr);
    EXPECT_TRUE(Joins().empty());

    // "enter" joins the dialog's room once it has closed.
    Serve({{4, 1, "four"}});
    m_hall->OnRoomCardInfo(0);
    // Half a second of frames lets the dialog finish opening before its button is clicked.
    for (int i = 0; i < 10; ++i) {
        Step(50);
    }
    Click("enter");
    for (int i = 0; i < 30 && m_hall->GetDialog(HallDialog::RoomInformation) != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(Joins(), std::vector<std::string>{"4::0"});
}

TEST_F(HallRooms, ALockedRoomAsksForItsPassword) {
    Enter();
    Serve({{4, 1, "locked", 0, 0, 1}});
    // The lock is noticed on the client's side: the join is held back until the password is known,
    // so nothing has been sent at this point.
    SelectAndJoin(0);
    EXPECT_TRUE(Joins().empty());
    ASSERT_NE(m_hall->GetDialog(HallDialog::RoomPassword), nullptr);
    // The dialog's controls must exist before text can be typed into them, which takes a frame.
    Step();
    Type("password", "abc");
    Click("btn_OK");
    Step();
    EXPECT_EQ(m_hall->GetDialog(HallDialog::RoomPassword), nullptr);
    EXPECT_EQ(Joins(), std::vector<std::string>{"4:abc:0"});

    // Cancel sends nothing.
    Deliver(Reply(MSG_ROOM_ENTER_REPLY, -1, -3));
    m_net->sent.clear();
    SelectAndJoin(0);
    Step();
    Click("btn_cancel");
    for (int i = 0; i < 30 && m_hall->GetDialog(HallDialog::RoomPassword) != nullptr; ++i) {
        Step(50);
    }
    EXPECT_TRUE(Joins().empty());
}

TEST_F(HallRooms, QuickJoinPassesRefusedRoomsAndGivesUpAtTheEnd) {
    Enter();
    Serve({{1}, {2}});
    m_hall->OpenQuickEnter();
    ASSERT_NE(m_hall->GetDialog(HallDialog::QuickEnter), nullptr);
    Step();
    Click("btn_OK");  // any room
    Step();
    EXPECT_EQ(Joins(), std::vector<std::string>{"1::0"});
    EXPECT_TRUE(m_hall->IsQuickJoining());
    // The refusal of room 1 makes the search send the join for room 2 at once, without a box or
    // another click. The second refusal leaves no room to try, and only then does the player get a
    // text.
    Deliver(Reply(MSG_ROOM_ENTER_REPLY, -1, -2));
    EXPECT_EQ(Joins(), (std::vector<std::string>{"1::0", "2::0"}));
    EXPECT_EQ(BoxText(), "") << "a refused quick join searches on";
    Deliver(Reply(MSG_ROOM_ENTER_REPLY, -1, -2));
    EXPECT_EQ(Joins().size(), 2u);
    EXPECT_EQ(BoxText(), "没找到符合条件的舞台");
    EXPECT_FALSE(m_hall->IsJoinSent());
    EXPECT_FALSE(m_hall->IsQuickJoining());

    // The search is over: an ordinary refusal afterwards says why and searches no more.
    m_net->sent.clear();
    m_ui.CloseMessageBox();
    // Card 1 is room 2, which the search had just been refused. That refusal must not keep the
    // player from trying the room by hand.
    SelectAndJoin(1);
    Deliver(Reply(MSG_ROOM_ENTER_REPLY, -1, -2));
    EXPECT_EQ(Joins().size(), 1u);
    EXPECT_EQ(BoxText(), "该舞台已满");
}

TEST_F(HallRooms, TheCreateDialogSendsAndItsReplySaysWhatHappened) {
    Enter();
    Serve({{1}});
    m_hall->OpenRoomCreate();
    auto* const dialog = dynamic_cast<CRoomCreateDlg*>(m_hall->GetDialog(HallDialog::RoomCreate));
    ASSERT_NE(dialog, nullptr);
    // The name and the OK click count only in an opened dialog. Whatever the opening sent is then
    // dropped, so that the create message stands alone.
    for (int i = 0; i < 30 && !dialog->IsOpened(); ++i) {
        Step(50);
    }
    m_net->sent.clear();
    Type("roomname", "dance");
    Click("Dialog-OK");
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_CREATE});

    const struct {
        int32_t     code;
        const char* text;
    } cases[] = {{-1, "至少需要10级才可创建此房间，请继续加油吧"},
                 {-2, "您的同屋伙伴已经申请解散爱的小屋了，您现在无法创建爱的小屋等待房间"},
                 {-5, ""}};
    // The replies are delivered without a new create message before each. A code without a text,
    // here -5, must leave the box closed, and no refusal may begin the departure.
    for (const auto& c : cases) {
        m_ui.CloseMessageBox();
        Deliver(Reply(MSG_ROOM_CREATE_REPLY, c.code));
        EXPECT_EQ(BoxText(), c.text) << c.code;
        EXPECT_EQ(m_hall->GetNextState(), -1);
    }
    Deliver(Reply(MSG_ROOM_CREATE_REPLY, 0));
    EXPECT_EQ(BoxText(), "进入舞台中……");
    EXPECT_TRUE(LeaveForRoom());
}

// The partner team's two dialogs go with the lobby page when a room takes the player away.
// Leaving from the lobby page takes every lobby dialog along, the partner-team pair and those the
// page's own close leaves open among them.
TEST_F(HallRooms, TheLobbyPagesCloseTakesThePartnerTeamDialogs) {
    Enter();
    const HallDialog slots[] = {HallDialog::PartnerTeam,      HallDialog::PartnerInfo,
                                HallDialog::CohabitHouseInfo, HallDialog::Rainbow,
                                HallDialog::SecondBossNotice, HallDialog::DailyTask,
                                HallDialog::AwardExchange,    HallDialog::Refine,
                                HallDialog::Certificate,      HallDialog::BangleShow};
    for (const HallDialog slot : slots) {
        // A bare CDialogBase is enough: the test is about the slots being emptied, not about what
        // the dialogs do.
        m_hall->OpenDialog(slot, std::make_unique<CDialogBase>());
    }
    Deliver(Reply(MSG_ROOM_CREATE_REPLY, 0));
    ASSERT_TRUE(LeaveForRoom());
    for (const HallDialog slot : slots) {
        EXPECT_EQ(m_hall->GetDialog(slot), nullptr) << static_cast<int32_t>(slot);
    }
}

TEST_F(HallRooms, AnInvitationAsksAndTheYesJoinsAsInvited) {
    Enter();
    Serve({{3}});
    CPlayerInfo pest;
    SetText(pest.nickname, "Pest");
    pest.isBlacklisted = 1;
    m_players.AddPlayer(pest, false, false);
    const auto invite = [this](const char* inviter, uint8_t room) {
        Deliver(MsgWriter(MSG_ROOM_INVITE).str(inviter).u8(room).u8(1).Get());
    };
    // An inviter on the blacklist is ignored without a word, and so is room 255, the value that
    // stands for no invitation. The name "%s%n" must appear letter by letter, which shows that it
    // is never used as a format string.
    const struct {
        const char* inviter;
        uint8_t     room;
        const char* text;
    } cases[] = {{"Pest", 3, ""},
                 {"Ann", 255, ""},
                 {"%s%n", 3, "玩家%s%n邀请你进入舞台3游戏，是否同意？"},
                 {"Ann", 3, "玩家Ann邀请你进入舞台3游戏，是否同意？"}};
    for (const auto& c : cases) {
        m_ui.CloseMessageBox();
        invite(c.inviter, c.room);
        EXPECT_EQ(BoxText(), c.text) << c.inviter;
    }
    EXPECT_EQ(m_hall->GetInvitedRoom(), 3);
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    // The last field is 1 here, unlike in the joins made from a card. Either answer sets the
    // invited room back to 255.
    EXPECT_EQ(Joins(), std::vector<std::string>{"3::1"});
    EXPECT_EQ(m_hall->GetInvitedRoom(), 255);

    m_net->sent.clear();
    invite("Ann", 3);
    m_ui.GetMessageBox()->Answer(NOTICE_CANCEL);
    EXPECT_TRUE(Joins().empty());
    EXPECT_EQ(m_hall->GetInvitedRoom(), 255);

    // A box that outlives the hall: its yes reaches nobody.
    invite("Ann", 3);
    // The hall is destroyed while its question is still open, so the answer must not call into it.
    // The box itself may be gone by now, hence the check for null.
    m_hall.reset();
    if (CNoticeDlg* const box = m_ui.GetMessageBox()) {
        box->Answer(NOTICE_OK);
    }
    EXPECT_TRUE(Joins().empty());
}

// --- against the test server --------------------------------------------------------------

constexpr uint32_t HALL_ROOMS_WAIT_MS = 20000;

// A listed player's pop menu opens the player's information panel; the panel's student entry
// replaces it with the student's (the old one deleted first), and its whisper fills the chat
// box once.
TEST_F(HallRooms, AListedPlayersMenuOpensTheirPanelWhichTheHallReplacesAndWhispersFrom) {
    // These two layouts are needed by this test alone, so they are not among those of the fixture.
    for (const char* layout : {"PlayerInformationDlg/PlayerInformationDlg_man.xml",
                               "PlayerInformationDlg/PopMenu.xml"}) {
        Install(layout);
    }
    Enter();
    auto* const users = m_ui.FindControlAs<Ctl2D::CCtlReportList>("AllUserList");
    ASSERT_NE(users, nullptr);
    const int32_t row = users->AddItem("Xiao");
    users->m_onRowRightDown.Invoke(users, row);
    EXPECT_EQ(m_hall->GetMenuPlayer(), "Xiao");
    Click("PopBtn_Info");
    const auto panelOf = [this] {
        return dynamic_cast<CPlayerInformationDlg*>(
            m_hall->GetDialog(HallDialog::PlayerInformation));
    };
    ASSERT_NE(panelOf(), nullptr);
    EXPECT_EQ(panelOf()->GetNickname(), "Xiao");
    EXPECT_EQ(panelOf()->GetGender(), 1);  // not a known player
    for (int i = 0; i < 10; ++i) {
        Step();
    }
    ASSERT_TRUE(panelOf()->IsCreated());

    auto* const students = m_ui.FindControlAs<Ctl2D::CCtlReportList>("AccepterList");
    ASSERT_NE(students, nullptr);
    students->m_onRowClick.Invoke(students, students->AddItem("Kid"));
    // A weak pointer to the panel's life expires when the panel is destroyed. Comparing addresses
    // would prove less, as the new panel may be given the old one's memory.
    const std::weak_ptr<CDialogBase*> first = panelOf()->GetLife();
    Click("PopBtn_AccepterInfo");
    Step();
    EXPECT_TRUE(first.expired());
    ASSERT_NE(panelOf(), nullptr);
    EXPECT_EQ(panelOf()->GetNickname(), "Kid");
    for (int i = 0; i < 10; ++i) {
        Step();
    }

    Check("Dialog")->SetChecked(true);
    Check("checkme")->SetChecked(true);
    Click("Dialog");
    // The box is set once more after the click, so it is checked when the next frame reads it,
    // whatever the click did to it.
    Check("Dialog")->SetChecked(true);
    Step();
    auto* const chat = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(std::string(chat->GetTextEngine()->GetText()), "[Kid] ");
    // The text is emptied by hand and must stay empty for a frame; a whisper filled in on every
    // frame would put "[Kid] " back.
    chat->GetTextEngine()->SetText("");
    Step();
    EXPECT_EQ(std::string(chat->GetTextEngine()->GetText()), "");
}

// A player sent out of a room by a failed anti-idle check, or by its house owner leaving, is
// told so once over the hall: the notice takes the pop-up slot and clears the flags it shows.
TEST_F(HallRooms, AFailedIdleCheckOrALeftOwnerIsToldOnceOverTheHall) {
    Enter();
    for (const bool houseClosed : {false, true}) {
        SCOPED_TRACE(houseClosed);
        (houseClosed ? m_room.m_houseClosedNotice : m_room.m_idleCheckFailed) = 1;
        // One flag is raised in each round, the idle check first and the house second, and a
        // single frame must bring up the notice.
        Step();
        auto* const notice =
            dynamic_cast<CFangGuaJiDlg*>(m_states.GetPopup(CFangGuaJiDlg::POPUP_SLOT));
        ASSERT_NE(notice, nullptr);
        notice->Run();
        EXPECT_FALSE(notice->IsTestRunning());
        EXPECT_EQ(m_room.m_idleCheckFailed, 0);
        EXPECT_EQ(m_room.m_houseClosedNotice, 0);
        Step();
        // The same pointer after another frame shows that the hall did not put a second notice in
        // its place.
        EXPECT_EQ(m_states.GetPopup(CFangGuaJiDlg::POPUP_SLOT), notice) << "told once";
        m_states.SetPopup(CFangGuaJiDlg::POPUP_SLOT, nullptr);
    }
    // With both flags cleared and the slot emptied by hand, a further frame must leave it empty.
    Step();
    EXPECT_EQ(m_states.GetPopup(CFangGuaJiDlg::POPUP_SLOT), nullptr);
}

// The same hall on a real connection to a test server that runs hall_rooms.lua. A test calls Start
// with its case, acts, waits for the outcome with ExpectEntered or a box text, and ends with
// ExpectPassed. Serve and Joins read m_net, which is null here, so they cannot be used.
class HallRoomsScript : public HallRooms {
protected:
    HallRoomsScript() {
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;  // the scripted connection is gone
        // The router's order: the room record reads each message before the hall.
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            msg.Clear();
            // The hall gets just the messages for which the room record returns true. It may also
            // be null, as Start connects before Enter builds it. The second Clear sets the message
            // back to its start after the record has read it.
            if (m_room.OnMsg(msg) && m_hall != nullptr) {
                msg.Clear();
                m_hall->OnMessage(msg);
            }
        });
    }
    ~HallRoomsScript() override {
        // The connection is closed first so that no message reaches a hall being destroyed; the
        // server process goes last.
        m_instance.GetNetHandler()->Close();
        m_hall.reset();
        m_server.reset();
    }

    // The server must be up before the client connects, and the hall is entered on a live
    // connection. The nickname from Enter is then replaced by "player", the one ExpectEntered
    // looks for in the seat, and the test goes on once the whole room list has arrived.
    void Start(const std::string& scriptCase) {
        m_server = StartScriptServer(m_dir, "hall_rooms.lua", {{"case", scriptCase}});
        ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
        Enter();
        SetText(m_players.GetLocalPlayer()->nickname, "player");
        ASSERT_TRUE(RunUntil([&] { return m_hall->GetRooms().IsComplete(); }))
            << m_server->GetOutput();
    }
    // Runs frames until the condition holds and returns false when HALL_ROOMS_WAIT_MS, twenty
    // seconds, has passed without it.
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, HALL_ROOMS_WAIT_MS, done, [&] {
            Step(20);
            m_states.GetUnasked().Update();  // as the state manager ends its frame
        });
    }
    // In the room: the page has closed, the room state is asked for, the record holds the room.
    void ExpectEntered(int32_t room, int32_t ownSeat) {
        ASSERT_TRUE(RunUntil([&] { return m_background.GetRequestedId() == STATE_ROOM; }))
            << m_server->GetOutput();
        // The room state is asked for only after the page has closed, so by then the record must
        // already hold the room, the own seat and the player in it.
        EXPECT_EQ(m_room.m_roomNumber, room);
        EXPECT_EQ(m_room.m_ownSeat, ownSeat);
        const CPlayerInfo* const own = m_room.GetSeatPlayer(ownSeat);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(std::string(TextOf(own->nickname)), "player");
    }
    // The flow is through: the client leaves, which ends the script's session.
    void ExpectPassed() {
        // The script can end only after the client has left, so the connection is closed before
        // the wait. An exit code other than 0 means the script was not satisfied, and its output
        // is added to the failure.
        m_instance.GetNetHandler()->Close();
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }
    // Runs a refused join from start to end. A null password means the card leads straight to the
    // join; otherwise the password dialog is awaited and filled in. The box text, the released
    // join flag and the next state of -1 together show that the player stays in the hall.
    void ExpectRefused(const std::string& scriptCase, int32_t card, const char* password,
                       const char* text) {
        Start(scriptCase);
        SelectAndJoin(card);
        if (password != nullptr) {
            ASSERT_TRUE(RunUntil([&] {
                // The dialog can sit in its slot a few frames before its controls exist, so the
                // wait is for its creation and not just for the pointer.
                const CDialogBase* const dialog = m_hall->GetDialog(HallDialog::RoomPassword);
                return dialog != nullptr && dialog->IsCreated();
            }));
            Type("password", password);
            Click("btn_OK");
        }
        EXPECT_TRUE(RunUntil([&] { return BoxText() == text; })) << BoxText();
        EXPECT_FALSE(m_hall->IsJoinSent());
        EXPECT_EQ(m_hall->GetNextState(), -1);
        ExpectPassed();
    }

    std::unique_ptr<CTestServer> m_server;
};

TEST_F(HallRoomsScript, CreatingARoomSeatsTheCreatorAsMaster) {
    Start("create");
    m_hall->OpenRoomCreate();
    RunUntil([&] { return m_hall->GetDialog(HallDialog::RoomCreate)->IsOpened(); });
    // The edit box works in GBK, so the UTF-8 literal is converted before it is typed.
    Type("roomname", Gbk("我的舞台"));
    Click("Dialog-OK");
    ExpectEntered(9, 0);
    EXPECT_EQ(m_room.m_masterSeat, 0);
    ExpectPassed();
}

TEST_F(HallRoomsScript, JoiningTheFirstCardSeatsThePlayerBesideTheMaster) {
    Start("join");
    EXPECT_EQ(GbkToUtf8(Text("roomname0")), "钻石舞台") << "the diamond room leads";
    EXPECT_EQ(GbkToUtf8(Text("roomname1")), "百人舞台") << "then the type-100 room";
    // Card 0 is the diamond room 3. Ann holds seat 0, so the player is given seat 1.
    SelectAndJoin(0);
    ExpectEntered(3, 1);
    EXPECT_EQ(std::string(TextOf(m_room.GetSeatPlayer(0)->nickname)), "Ann");
    ExpectPassed();
}

// The waiting cards: 3 (diamond), 8 (type 100), 1, 2 (full), 5 (locked).
TEST_F(HallRoomsScript, AFullRoomSaysSo) {
    // Cards count from 0, so card 3 is the fourth in that order: room 2, the full one.
    ExpectRefused("full", 3, nullptr, "该舞台已满");
}

TEST_F(HallRoomsScript, AWrongPasswordSaysSo) {
    // Card 4 is room 5, the locked one; "abc" is the password the script refuses.
    ExpectRefused("password", 4, "abc", "密码输入错误");
}

TEST_F(HallRoomsScript, QuickJoinTriesTheNextRoomUntilOneTakesThePlayer) {
    Start("quick");
    m_hall->OpenQuickEnter();
    RunUntil([&] { return m_hall->GetDialog(HallDialog::QuickEnter)->IsCreated(); });
    Click("btn_OK");
    // Rooms 3 and 8 stand before room 1 in the order, so arriving in room 1 shows that the search
    // went on past them.
    ExpectEntered(1, 1);
    ExpectPassed();
}

TEST_F(HallRoomsScript, AnAcceptedInvitationJoinsTheRoom) {
    Start("invite");
    // The invitation comes from the script in its own time, so the box is answered only once the
    // hall has recorded room 3.
    ASSERT_TRUE(RunUntil([&] { return m_hall->GetInvitedRoom() == 3; })) << m_server->GetOutput();
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    ExpectEntered(3, 1);
    ExpectPassed();
}

}  // namespace
