// The whole client, headless, against the sandbox, stopping on each screen of the way once it
// has come to rest: the login, the server selection, the hall's square and its places menu,
// the lobby page, the invitation's question over it, the room-create dialog and the waiting
// room with its song dialog, and the song itself once its notes are well on the field; the
// room-list lobby and its room-create dialog; the match room; and each developer screen, started
// by its state token. At each stop the layout check looks at every layer that holds controls, each one a
// screen of its own (a dialog is checked apart from the screen under it): shown controls overlap
// only as a control on its panel, and every shown text fits. The match room's name tags ride
// over its figures: they go under the screen and under nearer figures' tags, as the figures do.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "LayerChecks.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "StopsWalk.h"
#include "WalkSupport.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/lobby/LobbySelHelpDlg.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "dialog/notice/BroadcastBanner.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "note/NoteBoard.h"
#include "platform/Gbk.h"
#include "state/developer/StateAvatarShow.h"
#include "state/developer/StateNote.h"
#include "state/familycenter/StateFamilyCenter.h"
#include "state/familyroom/StateFamilyRoom.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/hall/StateCommunityHall.h"
#include "state/lobby/StateLobby.h"
#include "state/matchroom/StateMatchRoom.h"
#include "state/myhouse/StateMyHouse.h"
#include "state/room/StateRoom.h"
#include "state/serversel/StateLobbySel.h"
#include "state/shop/StateShop.h"
#include "state/vevivstar/StateVevivStar.h"
#include "system/UIPicMgr.h"
#include "testserver/TestServerProcess.h"
#include "world/StageScene.h"

namespace {

// The song is checked as its position passes the eighth note: the song's title card has gone by
// and the notes are on the field.
constexpr float SONG_REST_TICK = 8 * 48;

bool SongUnderWay() {
    const CStateGameplay* const play = Current<CStateGameplay>();
    return play != nullptr && play->GetBoard() != nullptr && play->IsChartStarted() &&
           play->GetBoard()->GetNote()->GetPosition() >= SONG_REST_TICK;
}

// The room-create dialog has heard from the shared house: its kinds of stage are enabled.
bool StageKindsAnswered() {
    const auto* const kind = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtl3StateButton>("NorHouse");
    return kind != nullptr && !kind->IsDisabled();
}

// One kind of stage is ticked for the new room, whichever the shared house allows.
void OneStageKindTicked() {
    int ticked = 0;
    for (const char* name : {"NorHouse", "CohHouse"}) {
        const auto* const kind = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtl3StateButton>(name);
        ASSERT_NE(kind, nullptr) << name;
        ticked += kind->IsChecked() ? 1 : 0;
    }
    EXPECT_EQ(ticked, 1) << "stage kinds ticked";
}

class ScreensWalk : public CStopsWalk {};

TEST_F(ScreensWalk, EveryScreenOfTheWayIsLaidOutCleanlyAtRest) {
    // No level reward or pet outing: their boxes would stand where the invitation's is awaited.
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0,
                                                     .params       = {{"invite_ms", "500"},
                                                                      {"lobby_mail", "0"},
                                                                      {"room_notices_ms", "0"},
                                                                      {"relations_ms", "0"},
                                                                      {"level_reward", "0"},
                                                                      {"outing_ms", "0"}}, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm  = [this] { return Calm(); };
    const auto boxed = [this] { return Boxed(); };
    const auto hall  = [] { return Current<CStateCommunityHall>(); };
    const auto room  = [] { return Current<CStateRoom>(); };
    const auto click = [](const char* name) { return Click(name); };
    CHubCloser hubCloser;
    // The dancers' name tags ride over them, wherever the song's cameras bring them; their
    // order among themselves is the play screen's, not looked at here (one depth for all).
    const auto songTags = [] {
        std::vector<FigureTag> tags;
        if (const auto* const play = Current<CStateGameplay>(); play && play->GetScreen()) {
            for (size_t slot = 0; slot < PLAY_SEATS; ++slot) {
                if (const Ctl2D::CCtlWindow* const tag = play->GetScreen()->NameTag(slot)) {
                    tags.push_back({tag, 0.0f});
                }
            }
        }
        return tags;
    };
    // The help names the buttons of the screen under it, in quotes, as the player finds them.
    const auto helpNamesTheButtons = [] {
        const std::string open = Gbk("“"), close = Gbk("”");
        const std::vector<std::string> screen =
            LayoutCheck::ShownTexts(*g_pMrvUIMgr->GetLayerRoot(UI_LAYER_SCREEN));
        for (const std::string& text :
             LayoutCheck::ShownTexts(*g_pMrvUIMgr->GetLayerRoot(UI_LAYER_DIALOG))) {
            for (size_t from = text.find(open); from != std::string::npos;
                 from        = text.find(open, from + 1)) {
                const size_t      end  = text.find(close, from);
                const std::string name = text.substr(from + open.size(), end - from - open.size());
                EXPECT_TRUE(std::find(screen.begin(), screen.end(), name) != screen.end())
                    << "the help says \"" << GbkToUtf8(text) << "\": the screen shows no \""
                    << GbkToUtf8(name) << "\"";
            }
        }
    };
    // clang-format off
    const std::vector<Stop> STOPS = {
        {nullptr, [&] { return Running(STATE_LOGIN) && calm(); }, {[] { PushClick(LOGIN_OK); }}},
        // Logging in with nothing typed: its box says so, with one button.
        {"the login's empty account",
         [&] { return boxed() && BoxSaying("帐号密码为空,请重新输入") != nullptr; },
         {click("Dialog-OK")}},
        {"the login",
         [&] { return Running(STATE_LOGIN) && g_pMrvUIMgr->GetMessageBox() == nullptr && calm(); },
         {[] { PushClick(ACCOUNT_BOX); }, [] { PushText("walker"); },
          [] { PushClick(PASSWORD_BOX); }, [] { PushText("walk-pw"); },
          [] { PushClick(LOGIN_OK); }}},
        {"the server selection's help",
         [&] {
             const CStateLobbySel* const selection = Current<CStateLobbySel>();
             return Running(STATE_LOBBY_SEL) && selection != nullptr &&
                    selection->GetHelpDialog() != nullptr &&
                    selection->GetHelpDialog()->IsOpened() && selection->IsListComplete() && calm();
         },
         {click("ButtonOK")}, {}, {}, helpNamesTheButtons},
        {"the server selection",
         [&] {
             const CStateLobbySel* const selection = Current<CStateLobbySel>();
             return Running(STATE_LOBBY_SEL) && selection != nullptr &&
                    selection->GetHelpDialog() == nullptr && selection->IsListComplete() && calm();
         },
         {click("EnterRoom")}},
        // The sandbox offers task 5 in the first slot: its marker opens it.
        {"the hall's square", [&] { return HallSquareArrived() && calm(); }, {click("task0")}},
        {"the daily task",
         [&] {
             return hall() != nullptr && DialogOpen(hall()->GetDialog(HallDialog::DailyTask)) &&
                    calm();
         },
         {click("AcceptTask")}},
        {"the daily task taken", [&] { return boxed() && BoxSaying("任务已接受") != nullptr; },
         {click("Dialog-Close")}},
        // Taken, the task's marker gives way to the marker of a task under way.
        {nullptr,
         [&] {
             return hall() != nullptr && hall()->GetDialog(HallDialog::DailyTask) == nullptr &&
                    Shown("task1") && !Shown("task0") && calm();
         },
         {click("hallrank")}},
        {"the hall's places menu",
         [&] {
             const Ctl2D::CCtlStatic* const menu = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_POPMENU);
             return menu->IsShownFlag() && menu->HasChildren() && calm();
         },
         {click("Apply_Pop0")}},
        // The invitation comes soon after the room list, in line behind the hub the page's
        // entry brought: the hub is sent away once it stands, and the question follows.
        {"the hall's lobby page",
         [&] {
             return hall() != nullptr && hall()->GetPage() == HALL_PAGE_LOBBY &&
                    hall()->GetRooms().IsComplete() && (calm() || boxed());
         },
         {}},
        {nullptr, [&] { return hubCloser.Step(); }, {}},
        {"the invitation", [&] { return boxed(); }, {click("Dialog-No")}},
        // The first card's room with its dancers, as the sandbox tells it; the card takes the
        // pointer before the right click, as under a player's hand.
        {nullptr, [&] { return hall() != nullptr && calm(); },
         {[] { PushMove(HALL_ROOM_CARD_0); }, [] { PushRightClick(HALL_ROOM_CARD_0); }}},
        {"the room information",
         [&] {
             const auto* const list =
                 g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>("RoomPlayerList");
             const CDialogBase* const info =
                 hall() != nullptr ? hall()->GetDialog(HallDialog::RoomInformation) : nullptr;
             return info != nullptr && info->IsCreated() && list != nullptr &&
                    list->GetItemCount() > 0 && calm();
         },
         {click("cancel")}},
        {nullptr,
         [&] {
             return hall() != nullptr && hall()->GetDialog(HallDialog::RoomInformation) == nullptr &&
                    calm();
         },
         {click("createroom")}},
        // Once the shared house's answer has come, one kind of stage is ticked.
        {"the room-create dialog",
         [&] {
             return hall() != nullptr && DialogOpen(hall()->GetDialog(HallDialog::RoomCreate)) &&
                    StageKindsAnswered();
         },
         {click("Dialog-OK")}, {}, {}, OneStageKindTicked},
        {"the waiting room", [&] { return Running(STATE_ROOM) && room() != nullptr && calm(); },
         {click("songselect")}},
        {"the song dialog", [&] { return room() != nullptr && DialogOpen(room()->GetRoomDialog()); },
         {click("close")}},
        {nullptr, [&] { return room() != nullptr && !DialogOpen(room()->GetRoomDialog()) && calm(); },
         {[] { PushClick(ROOM_START); }}},
        {"the song", [&] { return SongUnderWay(); }, {}, {}, songTags},
    };
    // clang-format on
    WalkStops(server, STOPS);
}

// The room-list lobby, which only a request leads to: its list of the sandbox's rooms, its own
// room-create dialog, the players' panel in the list's place with the items and the player's
// panel its buttons open, the rooms again, the activities, and a line said in its chat, which
// the sandbox sends back into the chat list.
TEST_F(ScreensWalk, TheRoomListLobbyIsLaidOutCleanlyAtRest) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietWalkParams(), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto lobby = [] { return Current<CStateLobby>(); };
    const auto calm  = [this] { return Calm(); };
    const auto click = [](const char* name) { return Click(name); };
    const auto chatHolds = [](const std::string& text) {
        const auto* const list = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlListCtrl>("AllChatList");
        for (int32_t row = 0; list != nullptr && row < list->GetItemCount(); ++row) {
            std::string cell;
            if (list->GetCellText(row, 0, &cell) && cell.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    // clang-format off
    const std::vector<Stop> STOPS = {
        {"the room-list lobby",
         [&] { return Running(STATE_LOBBY) && lobby()->GetRooms().IsComplete() && calm(); },
         {[] { PushClick(CREATE_ROOM); }}},
        {"the lobby's room-create dialog",
         [&] {
             return lobby() != nullptr && DialogOpen(lobby()->GetCreateDlg()) &&
                    StageKindsAnswered() && calm();
         },
         {click("Dialog-Cancel")}, {}, {}, OneStageKindTicked},
        {nullptr, [&] { return lobby() != nullptr && lobby()->GetCreateDlg() == nullptr && calm(); },
         {click("ListShow")}},
        {"the lobby's players",
         [&] { return lobby() != nullptr && lobby()->IsPlayersPanelShown() && calm(); },
         {click("ItemsButton")}},
        {"the lobby's items",
         [&] { return lobby() != nullptr && DialogOpen(lobby()->GetItemDlg()) && calm(); },
         {click("Close")}},
        {nullptr, [&] { return lobby() != nullptr && lobby()->GetItemDlg() == nullptr && calm(); },
         {click("DetailButton")}},
        {"the lobby's player panel",
         [&] { return lobby() != nullptr && DialogOpen(lobby()->GetPlayerInformationDlg()) && calm(); },
         {click("close")}},
        {nullptr,
         [&] { return lobby() != nullptr && lobby()->GetPlayerInformationDlg() == nullptr && calm(); },
         {click("AvtShow")}},
        {"the lobby's rooms again",
         [&] { return lobby() != nullptr && !lobby()->IsPlayersPanelShown() && Shown("createroom") && calm(); },
         {click("actandprize")}},
        {"the lobby's activities",
         [&] { return lobby() != nullptr && DialogOpen(lobby()->GetActDlg()) && calm(); },
         {click("ActDlg_Sel_close")}},
        {nullptr, [&] { return lobby() != nullptr && lobby()->GetActDlg() == nullptr && calm(); },
         {click("ChatEdit"), [] { PushText("lobby hello"); }, [] { PushKey(SDL_SCANCODE_RETURN); }}},
        {"the lobby's chat",
         [&] { return lobby() != nullptr && lobby()->IsChatAttached() && chatHolds("lobby hello") && calm(); },
         {}},
    };
    // clang-format on
    CLobbyApproach approach;
    WalkStops(server, STOPS, [&approach](int settled) { return approach.Step(settled); });
}

// The match room, which the sandbox seats the account "matcher" in from its channel's lobby:
// at rest once its countdown has begun and the sample dancers stand on their spots.
TEST_F(ScreensWalk, TheMatchRoomIsLaidOutCleanlyAtRest) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0,
                                                     .params       = {{"invite_ms", "0"},
                                                                      {"lobby_mail", "0"},
                                                                      {"relations_ms", "0"},
                                                                      {"visitor_ms", "0"},
                                                                      {"notices", "0"},
                                                                      {"match_room_ms", "1000"},
                                                                      {"match_walk_ms", "0"},
                                                                      {"match_start_ms", "0"},
                                                                      {"stage_guest_ms", "0"}}, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto standing = [] {
        const auto* const room = Current<CStateMatchRoom>();
        if (!Running(STATE_MATCH_ROOM) || room == nullptr || !room->HasEntered() ||
            !room->IsCountdownRunning()) {
            return false;
        }
        for (const int32_t seat : {1, 2, 3, 8}) {
            const CRoomAvatar* const dancer = room->GetSeatAvatar(seat);
            if (dancer == nullptr || dancer->walkState != 0) {
                return false;
            }
        }
        return true;
    };
    // 小美 wears the sample photo sticker on her plate; the others wear none.
    const auto stickers = [] {
        for (int32_t seat = 0; seat < 6; ++seat) {
            const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
            const Ctl2D::CCtlEventSink* const sticker =
                g_pMrvUIMgr->FindControl("AvatarDatoutie" + std::to_string(seat + 1));
            ASSERT_NE(sticker, nullptr);
            const bool worn = player != nullptr && GbkToUtf8(player->nickname) == "小美";
            EXPECT_EQ(sticker->IsShownFlag(), worn) << "seat " << seat;
        }
    };
    const std::vector<Stop> STOPS = {
        {"the match room",
         [&] {
             const bool still = standing() && Calm();
             if (still) {
                 stickers();
             }
             return still;
         },
         {}, {}, MatchRoomTags},
    };
    CSelectionApproach selection("matcher");
    WalkStops(server, STOPS, [&selection](int settled) {
        if (selection.Step(settled)) {
            PushClick(ENTER_ROOM);
            return true;
        }
        return false;
    });
}

// The mall, the short way: from the hall's square to the shop street, through the mall's door
// into the mall; "限时" brings the flash sale's panel, whose buy and gift buttons open their
// dialogs; then one tab and one category, and back to the hall with "返回".
TEST_F(ScreensWalk, TheMallOpensFromTheShopStreetAndLeadsBackToTheHall) {
    CTestServer server(
        TestServerScript::Sandbox(),
        {.runTimeoutMs = 0,
         .params       = QuietWalkParams({{"level_reward", "0"}, {"notices", "0"}, {"flash_wait_s", "0"}}),
         .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm = [this] { return Calm(); };
    const auto hall = [] { return Current<CStateCommunityHall>(); };
    const auto shop = [] { return Current<CStateShop>(); };
    // clang-format off
    const std::vector<Stop> STOPS = {
        {nullptr, [&] { return HallSquareArrived() && calm(); }, {Click("hallrank")}},
        {nullptr,
         [&] {
             const Ctl2D::CCtlStatic* const menu = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_POPMENU);
             return menu->IsShownFlag() && menu->HasChildren() && calm();
         },
         {Click("Apply_Pop1")}},
        {nullptr, [&] { return hall() != nullptr && hall()->GetPage() == 3 && calm(); },
         {Click("shop1")}},
        {"the mall",
         [&] {
             return Running(STATE_SHOP) && shop() != nullptr &&
                    !shop()->IsCellLoadingSuppressed() && calm();
         },
         {Click("Shop_29")}},
        {"the mall's flash sale",
         [&] { return shop() != nullptr && Shown("SpecialBuyWin") && Shown("SpecialBuyingWin") && calm(); },
         {Click("SpecialBuy")}},
        {"the flash sale's buy dialog",
         [&] { return shop() != nullptr && DialogOpen(shop()->GetDialog(ShopDialog::Buy)) && calm(); },
         {Click("cancel")}},
        {nullptr,
         [&] { return shop() != nullptr && shop()->GetDialog(ShopDialog::Buy) == nullptr && calm(); },
         {Click("SpecialSend")}},
        {"the flash sale's gift dialog",
         [&] { return shop() != nullptr && DialogOpen(shop()->GetDialog(ShopDialog::Gift)) && calm(); },
         {Click("cancel")}},
        {nullptr,
         [&] { return shop() != nullptr && shop()->GetDialog(ShopDialog::Gift) == nullptr && calm(); },
         {Click("Shop_1")}},
        {nullptr, [&] { return shop() != nullptr && shop()->GetMainTab() == 1 && calm(); },
         {Click("under")}},
        {nullptr, [&] { return shop() != nullptr && shop()->GetCategory() == 3000 && calm(); },
         {Click("shopexit")}},
        {nullptr, [&] { return Running(STATE_COMMUNITY_HALL) && hall() != nullptr; }, {}},
    };
    // clang-format on
    CHallApproach approach;
    WalkStops(server, STOPS, [&approach](int settled) { return approach.Step(settled); });
}

// The own house from the houses: "MyHouse" opens it with the own figure under its head panel,
// and "返回" leads back to the hall once the fade is over.
TEST_F(ScreensWalk, TheOwnHouseOpensFromTheHousesAndLeadsBackToTheHall) {
    CTestServer server(
        TestServerScript::Sandbox(),
        {.runTimeoutMs = 0, .params = QuietWalkParams({{"level_reward", "0"}, {"notices", "0"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm  = [this] { return Calm(); };
    const auto hall  = [] { return Current<CStateCommunityHall>(); };
    const auto house = [] { return Current<CStateMyHouse>(); };
    // clang-format off
    const std::vector<Stop> STOPS = {
        {nullptr, [&] { return HallSquareArrived() && calm(); },
         {[&] { hall()->PickedArea(HALL_PAGE_HOUSE); }}},
        {nullptr,
         [&] {
             const Ctl2D::CCtlEventSink* const door = g_pMrvUIMgr->FindControl("MyHouse");
             return hall() != nullptr && hall()->GetPage() == HALL_PAGE_HOUSE && door != nullptr &&
                    door->IsShownFlag() && calm();
         },
         {Click("MyHouse")}},
        {"the own house",
         [&] {
             return Running(STATE_MY_HOUSE_ID) && house() != nullptr &&
                    house()->GetAvatar() != nullptr && calm();
         },
         {Click("helpColse"), Click("houseexit")}, {},
         [&] {
             // The head panel rides over the own figure.
             return std::vector<FigureTag>{{house()->GetHeadPanel(), 0.0f}};
         }},
        {nullptr, [&] { return Running(STATE_COMMUNITY_HALL) && hall() != nullptr; }, {}},
    };
    // clang-format on
    CHallApproach approach;
    WalkStops(server, STOPS, [&approach](int settled) { return approach.Step(settled); });
}

// The star agency, asked for from the hall as nothing leads there yet: the own agency of the
// sandbox with its friend bar, a visit to 小白's company through the bar's first entry and
// "back" to the own agency, then out to the hall. The entry, just enabled, takes the pointer
// before the click, as under a player's hand: its first event after an enable is its own.
TEST_F(ScreensWalk, TheStarAgencyVisitsAFriendFromItsBarAndLeadsBackToTheHall) {
    CTestServer server(
        TestServerScript::Sandbox(),
        {.runTimeoutMs = 0, .params = QuietWalkParams({{"level_reward", "0"}, {"notices", "0"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm   = [this] { return Calm(); };
    const auto hall   = [] { return Current<CStateCommunityHall>(); };
    const auto agency = [] { return Current<CStateVevivStar>(); };
    const auto shown  = [](const char* name) {
        const Ctl2D::CCtlEventSink* const control = g_pMrvUIMgr->FindControl(name);
        return control != nullptr && control->IsShownFlag();
    };
    // clang-format off
    const std::vector<Stop> STOPS = {
        {nullptr, [&] { return HallSquareArrived() && calm(); },
         {[] { g_pStateMgr->RequestState(STATE_VEVIV_STAR_ID); }}},
        {"the star agency",
         [&] {
             return Running(STATE_VEVIV_STAR_ID) && agency() != nullptr &&
                    agency()->IsOwnAgency() && agency()->GetScene() != nullptr && calm();
         },
         {Click("Friend_btn")}},
        {"the agency's friend bar",
         [&] {
             const Ctl2D::CCtlEventSink* const entry = g_pMrvUIMgr->FindControl("FriendCheck_0");
             return agency() != nullptr && !agency()->IsLeaving() && shown("Back_btn") &&
                    entry != nullptr && !entry->IsDisabled() && calm();
         },
         {[] { PushMove(ControlCentre("FriendCheck_0")); }, Click("FriendCheck_0")}},
        {"a friend's agency",
         [&] {
             const CStarCompanyInfo* const company =
                 g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
             return Running(STATE_VEVIV_STAR_ID) && agency() != nullptr &&
                    !agency()->IsOwnAgency() && company != nullptr &&
                    company->owner == Gbk("小白") && shown("Win_HelpStudy") && calm();
         },
         {Click("Back_btn")}},
        {"the own agency again",
         [&] {
             return Running(STATE_VEVIV_STAR_ID) && agency() != nullptr &&
                    agency()->IsOwnAgency() && agency()->GetScene() != nullptr && calm();
         },
         {Click("Close_btn")}},
        {nullptr, [&] { return Running(STATE_COMMUNITY_HALL) && hall() != nullptr; }, {}},
    };
    // clang-format on
    CHallApproach approach;
    WalkStops(server, STOPS, [&approach](int settled) { return approach.Step(settled); });
}

// The family centre from the square: "信息咨询" and its "家族中心" walk to the centre, which
// opens on the popularity ranking, and "返回" leads back to the hall.
TEST_F(ScreensWalk, TheFamilyCentreOpensFromTheSquareAndLeadsBackToTheHall) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietWalkParams(
                                  {{"level_reward", "0"}, {"notices", "0"}, {"family_invite_ms", "0"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm   = [this] { return Calm(); };
    const auto centre = [] { return Current<CStateFamilyCenter>(); };
    const auto ranked = [&] {
        auto* const list =
            dynamic_cast<Ctl2D::CCtlReportList*>(g_pMrvUIMgr->FindControl("RankList"));
        return list != nullptr && list->GetItemCount() == FAMILY_RANK_ROWS;
    };
    // clang-format off
    const std::vector<Stop> STOPS = {
        {nullptr, [&] { return HallSquareArrived() && calm(); }, {Click("hallhouse")}},
        {nullptr,
         [&] {
             const Ctl2D::CCtlStatic* const menu = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_POPMENU);
             return menu->IsShownFlag() && menu->HasChildren() && calm();
         },
         {Click("Formal_Pop0")}},
        {"the family centre",
         [&] {
             return Running(STATE_FAMILY_CENTER) && centre() != nullptr &&
                    centre()->GetTab() == 1 && ranked() && calm();
         },
         {Click("ReturnToHall")}},
        {nullptr,
         [&] {
             return Running(STATE_COMMUNITY_HALL) &&
                    g_pStateMgr->GetPreviousId() == STATE_FAMILY_CENTER;
         },
         {}},
    };
    // clang-format on
    CHallApproach approach;
    WalkStops(server, STOPS, [&approach](int settled) { return approach.Step(settled); });
}

// The clubhouse from the own family: the account "family" walks to the centre, opens its own
// family's tab and enters the clubhouse, whose styles and visitors arrive; the visitor list opens
// and "返回" leads back to the hall.
TEST_F(ScreensWalk, TheClubhouseOpensFromTheOwnFamilyAndLeadsBackToTheHall) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietWalkParams(
                                  {{"level_reward", "0"}, {"notices", "0"}, {"family_invite_ms", "0"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm     = [this] { return Calm(); };
    const auto centre   = [] { return Current<CStateFamilyCenter>(); };
    const auto room     = [] { return Current<CStateFamilyRoom>(); };
    const auto visitors = [] {
        auto* const list =
            dynamic_cast<Ctl2D::CCtlReportList*>(g_pMrvUIMgr->FindControl("memberlist"));
        return list != nullptr ? list->GetItemCount() : 0;
    };
    // clang-format off
    const std::vector<Stop> STOPS = {
        {nullptr, [&] { return HallSquareArrived() && calm(); }, {Click("hallhouse")}},
        {nullptr,
         [&] {
             const Ctl2D::CCtlStatic* const menu = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_POPMENU);
             return menu->IsShownFlag() && menu->HasChildren() && calm();
         },
         {Click("Formal_Pop0")}},
        {nullptr,
         [&] {
             return Running(STATE_FAMILY_CENTER) && centre() != nullptr && g_pFamilyMgr != nullptr &&
                    g_pFamilyMgr->m_current.id == 101 && calm();
         },
         {Click("Button2")}},
        // The own family's panel opens once the rankings' has closed.
        {nullptr,
         [&] {
             const auto* const panel = g_pMrvUIMgr->FindControl("Family2");
             return centre() != nullptr && centre()->GetTab() == 2 && panel != nullptr &&
                    panel->IsShownFlag() && calm();
         },
         {Click("enterfrommyfamily")}},
        {"the clubhouse",
         [&] {
             return Running(24) && room() != nullptr && room()->GetStyle(FURNITURE_BOARD) == 2 &&
                    room()->GetStyle(FURNITURE_CLOCK) == 2 && g_pFamilyMgr->m_roomPlayers.size() == 5 &&
                    calm();
         },
         {Click("roomlist")}},
        {"the clubhouse's visitors",
         [&] { return room() != nullptr && room()->GetPanel() == PANEL_VISITORS && visitors() == 5 && calm(); },
         {Click("ReturnToHall")}},
        {nullptr,
         [&] { return Running(STATE_COMMUNITY_HALL) && g_pStateMgr->GetPreviousId() == 24; }, {}},
    };
    // clang-format on
    CHallApproach approach(CHallApproach::Goal::Square, "family");
    WalkStops(server, STOPS, [&approach](int settled) { return approach.Step(settled); });
}

// The developer screens, each started as its state token asks: the menu, the avatar viewer with
// a part's models listed, and the chart test before and after a chart is loaded.
TEST_F(ScreensWalk, EachDeveloperScreenIsLaidOutCleanlyAtRest) {
    const auto chart = [] { return Current<CStateNote>(); };
    struct Screen {
        const char*       token;
        std::vector<Stop> stops;
    };
    // clang-format off
    const Screen SCREENS[] = {
        {"-state=29", {{"the developer menu", [&] { return Running(29) && Calm(); }, {}}}},
        {"-state=30",
         {{"the avatar viewer", [&] { return Running(30) && Calm(); },
           {[] { Current<CStateAvatarShow>()->OnPartTypeChanged(0); }}},
          {"the avatar viewer with a part's models", [&] { return Calm(); }, {}}}},
        // Its status line says what to do first, then the chart it has loaded.
        {"-state=31",
         {{"the chart test", [&] { return Running(31) && Calm(); }, {Click("LoadButton")},
           [] { return std::string("Load a chart, then Play"); }},
          {"the chart test with a chart",
           [&] { return chart() != nullptr && !chart()->GetChartPath().empty() && Calm(); },
           {}, [&] { return "Loaded " + chart()->GetChartPath(); }}}},
    };
    // clang-format on
    for (const Screen& screen : SCREENS) {
        SCOPED_TRACE(screen.token);
        CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
        ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
        WalkStops(server, screen.stops, {}, {screen.token});
    }
}

}  // namespace
