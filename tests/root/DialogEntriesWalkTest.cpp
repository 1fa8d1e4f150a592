// The whole client, headless, against the sandbox: the entries of the players' menus and panels
// that open a dialog of another screen, each opened as a player opens it, by clicks at the
// controls' rectangles, and each dialog checked at rest by the layout check and for what it
// shows (whose panel, whose baby, to whom the mail goes). One journey a walk: the hall's lobby
// page (its own row's baby information, the room information's player items), the room joined
// from it (the new-mail question's yes, the seats' menus), the own panel's buttons whose
// dialogs open as it closes, and a match channel's lobby and room (the mail to a player, the
// alchemy book).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "StopsWalk.h"
#include "WalkSupport.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/room/RoomData.h"
#include "platform/Gbk.h"
#include "state/hall/StateCommunityHall.h"
#include "state/matchlobby/StateMatchLobby.h"
#include "state/matchroom/StateMatchRoom.h"
#include "state/room/StateRoom.h"
#include "testserver/TestServerProcess.h"

namespace {

using EntryClock = ClientClock;

// A condition that holds once it has held, unbroken, for the time a screen takes to come to rest:
// for a dialog that holds the screen's input, where the screen's own calm cannot tell.
std::function<bool()> HeldAWhile(std::function<bool()> now) {
    return [now = std::move(now), since = std::optional<EntryClock::time_point>()]() mutable {
        if (!now() || g_pMrvUIMgr->IsAnyEffectUnderway()) {
            since.reset();
            return false;
        }
        if (!since) {
            since = EntryClock::now();
        }
        return EntryClock::now() - *since > std::chrono::milliseconds(800);
    };
}

std::function<void()> ClickOnControl(const char* name) {
    return [name] { ClickControl(name); };
}

std::string EditText(const char* name) {
    auto* const edit = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlEdit>(name);
    return edit != nullptr && edit->GetTextEngine() != nullptr
               ? GbkToUtf8(edit->GetTextEngine()->GetText())
               : std::string("(no edit box ") + name + ")";
}

bool Enabled(const char* name) {
    const Ctl2D::CCtlEventSink* const control = g_pMrvUIMgr->FindControl(name);
    return control != nullptr && control->IsShownFlag() && !control->IsDisabled();
}

// A click on a list's row that holds the name.
void ClickListRow(const char* listName, const std::string& utf8) {
    const auto* const list = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>(listName);
    for (int32_t row = 0; list != nullptr && row < list->GetItemCount(); ++row) {
        std::string key;
        if (list->GetCellText(row, 0, &key) && key == Gbk(utf8.c_str())) {
            float xy[2] = {0, 0};
            list->GetScreenPos(xy);
            const WalkPoint at = {static_cast<int32_t>(xy[0]) + 60, static_cast<int32_t>(xy[1]) +
                                                                        row * list->GetRowHeight() +
                                                                        list->GetRowHeight() / 2};
            PushClick(at);
            return;
        }
    }
    ADD_FAILURE() << "no row of " << utf8 << " in " << listName;
}

CStateCommunityHall* EntryHall() {
    return Current<CStateCommunityHall>();
}

CStateRoom* EntryRoom() {
    return Current<CStateRoom>();
}

// A dialog built and not closing; one without opening effects is never "opened".
CDialogBase* Standing(CDialogBase* dialog) {
    return dialog != nullptr && dialog->IsCreated() && !dialog->IsClosed() ? dialog : nullptr;
}

CDialogBase* HallShows(HallDialog slot) {
    return Standing(EntryHall() != nullptr ? EntryHall()->GetDialog(slot) : nullptr);
}

CDialogBase* RoomShows(RoomDialog slot) {
    return Standing(EntryRoom() != nullptr ? EntryRoom()->GetDialog(slot) : nullptr);
}

// The writing window of a mail dialog stands open, addressed to `utf8`.
bool WritesTo(const char* utf8) {
    return Shown("WinSendMail") && EditText("EditMailAddress") == utf8;
}

// The baby panel opens on the sandbox's baby in nurture: 60 points of the father's, 30 of the
// mother's, the male share drawn over the whole.
void NurtureShown() {
    EXPECT_TRUE(Shown("winGetbaby"));
    for (const auto& [bar, points] :
         {std::pair{"breedTotal", 90}, {"breedMale", 60}, {"breedFemale", 90}}) {
        const auto* const shown = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlProgressBar>(bar);
        ASSERT_NE(shown, nullptr) << bar;
        EXPECT_EQ(shown->GetPos(), points) << bar;
    }
}

// The seats' plates and item shows ride over their figures, so they meet as the figures come
// near each other and the screen's panels.
std::vector<FigureTag> RoomPlates() {
    std::vector<FigureTag> plates;
    if (const CStateRoom* const room = EntryRoom()) {
        for (int32_t seat = 0; seat < CStateRoom::SEATS; ++seat) {
            const CRoomAvatar* const figure = room->GetSeatAvatar(seat);
            if (figure == nullptr) {
                continue;
            }
            if (const Ctl2D::CCtlStatic* const plate = room->GetOverheadPanel(seat)) {
                plates.push_back({plate, figure->avatarDepth});
            }
            // The item show stands in its plate's place, under every plate the room sorts.
            if (const Ctl2D::CCtlStatic* const show = room->GetItemShowView(seat)) {
                plates.push_back({show, std::numeric_limits<float>::max()});
            }
        }
    }
    return plates;
}

// A menu that opened at the pointer shows the entry.
bool MenuOffers(const char* entry) {
    const Ctl2D::CCtlStatic* const menu = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_POPMENU);
    return menu->IsShownFlag() && menu->HasChildren() && Shown(entry);
}

class DialogEntriesWalk : public CStopsWalk {
protected:
    static std::vector<std::pair<std::string, std::string>> Params(
        std::vector<std::pair<std::string, std::string>> more = {}) {
        std::vector<std::pair<std::string, std::string>> params = {
            {"invite_ms", "0"},  {"lobby_mail", "0"},   {"relations_ms", "0"},  {"outing_ms", "0"},
            {"visitor_ms", "0"}, {"level_reward", "0"}, {"stage_guest_ms", "0"}};
        params.insert(params.end(), more.begin(), more.end());
        return params;
    }
};

// The hall's lobby page: the menu of the player's own row offers the baby information, whose
// panel shows the sandbox's born baby on its second tab; the first room card's information
// dialog, on a dancer's row, opens that dancer's panel ("玩家信息"), puts the whisper's name into
// the chat box ("玩家私聊") and opens the mail addressed to that dancer ("发送短信").
TEST_F(DialogEntriesWalk, TheHallsLobbyPageOpensTheBabyPanelAndTheRoomInformationsPlayerItems) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = Params({{"room_notices_ms", "0"}, {"notices", "0"}}),
                        .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm     = [this] { return Calm(); };
    const auto roomInfo = [] {
        const auto* const list =
            g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>("RoomPlayerList");
        return HallShows(HallDialog::RoomInformation) != nullptr && list != nullptr &&
               list->GetItemCount() == 2;
    };
    const auto cardInfo = std::vector<std::function<void()>>{
        [] { PushMove(HALL_ROOM_CARD_0); }, [] { PushRightClick(HALL_ROOM_CARD_0); }};
    const auto gone = [calm](HallDialog slot) {
        return [calm, slot] {
            return EntryHall() != nullptr && EntryHall()->GetDialog(slot) == nullptr && calm();
        };
    };
    // clang-format off
    const std::vector<Stop> STOPS = {
        {nullptr, calm, {[] { RightClickUserRow("walker"); }}},
        {nullptr, [] { return MenuOffers("Pop_BabyInfo"); }, {ClickOnControl("Pop_BabyInfo")}},
        // The list of babies has come once "MyBaby" takes a click.
        {"the hall's baby panel",
         HeldAWhile([] { return HallShows(HallDialog::BabyInfo) != nullptr && Enabled("MyBaby"); }),
         {ClickOnControl("MyBaby")}, {}, {}, NurtureShown},
        {"the hall's baby panel on the born baby",
         HeldAWhile([] { return HallShows(HallDialog::BabyInfo) != nullptr && Shown("winBaby"); }),
         {ClickOnControl("close")}, {}, {},
         [] {
             const auto* const name = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("BabyName");
             ASSERT_NE(name, nullptr);
             EXPECT_EQ(GbkToUtf8(name->GetText()), "豆豆");
         }},
        {nullptr, gone(HallDialog::BabyInfo), cardInfo},
        {"the room information", HeldAWhile(roomInfo),
         {[] { ClickListRow("RoomPlayerList", "小白"); }}},
        {nullptr, [] { return MenuOffers("Pop_Button1"); }, {ClickOnControl("Pop_Button1")}},
        {"小白's panel from the room information",
         HeldAWhile([] {
             const auto* const panel = dynamic_cast<const CPlayerInformationDlg*>(
                 HallShows(HallDialog::PlayerInformation));
             return panel != nullptr && panel->GetBackgroundId() == 12;  // 小白's own
         }),
         {ClickOnControl("close")}, {}, {},
         [] {
             EXPECT_EQ(GbkToUtf8(dynamic_cast<const CPlayerInformationDlg*>(
                                     HallShows(HallDialog::PlayerInformation))->GetNickname()),
                       "小白");
             EXPECT_EQ(HallShows(HallDialog::RoomInformation), nullptr);
         }},
        {nullptr, gone(HallDialog::PlayerInformation), cardInfo},
        {nullptr, HeldAWhile(roomInfo), {[] { ClickListRow("RoomPlayerList", "小美"); }}},
        {nullptr, [] { return MenuOffers("Pop_Button2"); }, {ClickOnControl("Pop_Button2")}},
        // The whisper leaves the dialog open; the mail closes it for the mail dialog.
        {nullptr, [roomInfo] { return roomInfo() && EditText("ChatEdit") == "[小美] "; },
         {[] { ClickListRow("RoomPlayerList", "小美"); }}},
        {nullptr, [] { return MenuOffers("Pop_Button3"); }, {ClickOnControl("Pop_Button3")}},
        {"the mail to 小美 from the room information",
         HeldAWhile([] { return HallShows(HallDialog::Mail) != nullptr && WritesTo("小美"); }),
         {ClickOnControl("CloseSend")}},
        {nullptr, [] { return HallShows(HallDialog::Mail) != nullptr && !Shown("WinSendMail"); },
         {ClickOnControl("Close")}},
        {nullptr, gone(HallDialog::Mail), {}},
    };
    // clang-format on
    CHallApproach approach(CHallApproach::Goal::LobbyPage);
    WalkStops(server, STOPS, [&approach](int settled) { return approach.Step(settled); });
}

// The room joined from the lobby page's first card (小白's, she is its master on seat 0): the
// sandbox's new mail comes as the player enters, and the question's yes opens the mailbox; the
// menu of the player's own seat offers the baby information, and the menu of 小白's seat the
// mail, addressed to her.
TEST_F(DialogEntriesWalk, TheRoomOpensTheMailboxTheBabyPanelAndTheMailToAPlayerFromItsSeats) {
    CTestServer server(
        TestServerScript::Sandbox(),
        {.runTimeoutMs = 0, .params = Params({{"room_notices_ms", "4000"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm  = [this] { return Calm(); };
    const auto boxed = [this] { return Boxed(); };
    const auto gone  = [calm](RoomDialog slot) {
        return [calm, slot] {
            return EntryRoom() != nullptr && EntryRoom()->GetDialog(slot) == nullptr && calm();
        };
    };
    // A right press on a seat's button opens its player's menu; the button takes the pointer
    // first, as under a player's hand.
    const auto seatMenu = [](bool own) {
        const auto at = [own] {
            const int32_t seat = own ? g_pRoomData->m_ownSeat : 0;
            return ControlCentre("AvatarCtl" + std::to_string(seat + 1));
        };
        return std::vector<std::function<void()>>{[at] { PushMove(at()); },
                                                  [at] { PushRightClick(at()); }};
    };
    // clang-format off
    const std::vector<Stop> STOPS = {
        {nullptr, [calm] { return EntryHall() != nullptr && EntryHall()->GetRooms().IsComplete() && calm(); },
         {[] { PushDoubleClick(HALL_ROOM_CARD_0); }}},
        {"the room's new-mail question",
         [boxed] {
             return Running(STATE_ROOM) && EntryRoom() != nullptr && boxed() &&
                    BoxSaying("您的信箱中有新邮件") != nullptr;
         },
         {ClickOnControl("Dialog-Yes")}, {}, RoomPlates,
         [] { EXPECT_EQ(GbkToUtf8(g_pRoomData->GetSeatPlayer(0)->nickname), "小白"); }},
        {"the room's mailbox",
         HeldAWhile([] { return RoomShows(RoomDialog::Mail) != nullptr; }),
         {ClickOnControl("Close")}, {}, RoomPlates,
         [] { EXPECT_FALSE(Shown("WinSendMail")) << "the yes opens the mailbox, not a new mail"; }},
        {nullptr, gone(RoomDialog::Mail), seatMenu(true)},
        {nullptr, [] { return MenuOffers("Pop_BabyInfo"); }, {ClickOnControl("Pop_BabyInfo")}},
        {"the room's baby panel",
         HeldAWhile([] { return RoomShows(RoomDialog::BabyInfo) != nullptr && Enabled("MyBaby"); }),
         {ClickOnControl("close")}, {}, RoomPlates, NurtureShown},
        {nullptr, gone(RoomDialog::BabyInfo), seatMenu(false)},
        {nullptr, [] { return MenuOffers("PopBtn_SendMail"); }, {ClickOnControl("PopBtn_SendMail")}},
        {"the room's mail to 小白",
         HeldAWhile([] { return RoomShows(RoomDialog::Mail) != nullptr && WritesTo("小白"); }),
         {ClickOnControl("CloseSend")}, {}, RoomPlates},
        {nullptr, [] { return RoomShows(RoomDialog::Mail) != nullptr && !Shown("WinSendMail"); },
         {ClickOnControl("Close")}},
        {nullptr, gone(RoomDialog::Mail), {}},
    };
    // clang-format on
    CHallApproach approach(CHallApproach::Goal::LobbyPage);
    WalkStops(server, STOPS, [&approach](int settled) { return approach.Step(settled); });
}

// The own panel of the hall's lobby page ("DetailButton"), of the account "house", which shares a
// house: the buttons of its pages that close it for a dialog of the hall, each opened once the
// panel has gone.
TEST_F(DialogEntriesWalk, TheOwnPanelsButtonsOpenTheirDialogsAsItCloses) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = Params({{"room_notices_ms", "0"}, {"notices", "0"}}),
                        .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    struct Case {
        const char*           screen;
        const char*           page;  // the panel's tab the button stands on
        const char*           button;
        HallDialog            opens;
        const char*           ready;  // a control the dialog shows once its answers have come
        const char*           close;
        std::function<void()> shows = {};
    };
    const Case CASES[] = {
        {"the alchemy from the own panel", "playerTabCheck3", "hechengshu", HallDialog::Refine,
         "win_refine", "closes"},
        {"the certificate from the own panel", "playerTabCheck4", "BtnCertificateDlg",
         HallDialog::Certificate, "CateQuitBtn", "CateQuitBtn"},
        {"the bangles from the own panel", "playerTabCheck4", "BtnBangleDlg",
         HallDialog::BangleShow, "ShowBtnClose", "ShowBtnClose"},
        {"the shared house from the own panel", "playerTabCheck3", "CohabitInfo",
         HallDialog::CohabitHouseInfo, "Address", "Close",
         [] {
             const auto* const address = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("Address");
             EXPECT_TRUE(address != nullptr && !address->GetText().empty())
                 << "the house's district";
         }},
    };
    const auto        calm  = [this] { return Calm(); };
    const auto        panel = [] { return HallShows(HallDialog::PlayerInformation); };
    std::vector<Stop> stops;
    for (const Case& c : CASES) {
        const std::vector<Stop> way = {
            {nullptr,
             [calm, panel] { return EntryHall() != nullptr && panel() == nullptr && calm(); },
             {ClickOnControl("DetailButton")}},
            {nullptr,
             HeldAWhile([panel, c] { return panel() != nullptr && ControlTakesClicks(c.page); }),
             {ClickOnControl(c.page)}},
            {nullptr,
             HeldAWhile([c] { return ControlTakesClicks(c.button); }),
             {ClickOnControl(c.button)}},
            {c.screen,
             HeldAWhile([panel, c] {
                 return panel() == nullptr && HallShows(c.opens) != nullptr && Shown(c.ready);
             }),
             {ClickOnControl(c.close)},
             {},
             {},
             c.shows},
            {nullptr,
             [calm, c] {
                 return EntryHall() != nullptr && EntryHall()->GetDialog(c.opens) == nullptr &&
                        calm();
             },
             {}},
        };
        stops.insert(stops.end(), way.begin(), way.end());
    }
    CHallApproach approach(CHallApproach::Goal::LobbyPage, "house");
    WalkStops(server, stops, [&approach](int settled) { return approach.Step(settled); });
}

// The account "matcher" in its match channel's lobby: the menu of 小白's row offers the mail,
// addressed to her; then in the match room the server seats it in, its own seat's panel
// (a right press) opens the alchemy book as it closes.
TEST_F(DialogEntriesWalk, TheMatchLobbysMailGoesToItsPlayerAndTheMatchRoomOpensTheAlchemy) {
    // The room comes well after the lobby's steps; no one walks or starts it meanwhile.
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0,
                                                     .params       = Params({{"notices", "0"},
                                                                             {"match_room_ms", "15000"},
                                                                             {"match_walk_ms", "0"},
                                                                             {"match_start_ms", "0"}}),
                                                     .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    const auto calm  = [this] { return Calm(); };
    const auto lobby = [] { return Current<CStateMatchLobby>(); };
    const auto mail  = [lobby] {
        return Standing(lobby() != nullptr ? lobby()->GetMailDlg() : nullptr);
    };
    const auto room  = [] { return Current<CStateMatchRoom>(); };
    const auto shows = [room](MatchDialog slot) {
        return Standing(room() != nullptr ? room()->GetDialog(slot) : nullptr);
    };
    const auto listed = [] {
        const auto* const users = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>("AllUserList");
        return users != nullptr && users->GetItemCount() > 1;
    };
    const auto ownSeat = [] {
        return ControlCentre("AvatarCtl" + std::to_string(g_pRoomData->m_ownSeat + 1));
    };
    // clang-format off
    const std::vector<Stop> STOPS = {
        {nullptr, [calm, listed] { return Running(STATE_MATCH_LOBBY) && listed() && calm(); },
         {[] { RightClickUserRow(PanelPlayer()); }}},
        {nullptr, [] { return MenuOffers("PopBtn_SendMail"); }, {ClickOnControl("PopBtn_SendMail")}},
        {"the match lobby's mail to 小白", HeldAWhile([mail] { return mail() != nullptr && WritesTo("小白"); }),
         {ClickOnControl("CloseSend")}},
        {nullptr, [mail] { return mail() != nullptr && !Shown("WinSendMail"); }, {ClickOnControl("Close")}},
        {nullptr, [lobby, calm] { return lobby() != nullptr && lobby()->GetMailDlg() == nullptr && calm(); }, {}},
        {nullptr, [room, calm] { return Running(STATE_MATCH_ROOM) && room()->HasEntered() && calm(); },
         {[ownSeat] { PushMove(ownSeat()); }, [ownSeat] { PushRightClick(ownSeat()); }}},
        {nullptr, HeldAWhile([shows] { return shows(MatchDialog::PlayerInfo) != nullptr && ControlTakesClicks("playerTabCheck3"); }),
         {ClickOnControl("playerTabCheck3")}},
        {nullptr, HeldAWhile([] { return ControlTakesClicks("hechengshu"); }), {ClickOnControl("hechengshu")}},
        {"the match room's alchemy",
         HeldAWhile([shows] {
             return shows(MatchDialog::PlayerInfo) == nullptr && shows(MatchDialog::Refine) != nullptr &&
                    Shown("win_refine");
         }),
         {ClickOnControl("closes")}, {}, MatchRoomTags},
        {nullptr, [room, calm] { return room() != nullptr && room()->GetDialog(MatchDialog::Refine) == nullptr && calm(); }, {}},
    };
    // clang-format on
    CSelectionApproach selection("matcher");
    WalkStops(server, STOPS, [&selection](int settled) {
        if (selection.Step(settled)) {
            PushClick(ENTER_ROOM);
            return true;
        }
        return false;
    });
}

}  // namespace
