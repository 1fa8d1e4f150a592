// The whole client, headless, against the sandbox: typed text and mouse clicks go in as SDL
// events, and the client walks from the login screen through the server selection into the
// community hall, whose walk from the server selection arrives on the square; a click on the
// dance rooms' building walks on to the lobby page, whose entry brings the activity hub, sent
// away with "ComeBack"; there the sandbox's users are listed and a
// listed player's information panel opens from the player menu of a right click and closes, and
// the same menu on another player adds a friend: the box tells it and the friend list grows. From
// there the walk creates a room by clicks, or joins the first room card by a double click, each
// ending in the request for the room state with the room record filled from the reply. The
// account "newbie" has no character: after the help, the walk turns each chooser of the new
// player's dialog, sends the look, and sees the server's answer open the tutorial's lessons. The
// lobby page's "Pet" opens the sandbox's pets, and "takeon" on the resting one carries it. The
// login's registration button opens the registration page, and its close leads back.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "BackgroundMgr.h"
#include "Entry.h"
#include "FigureChecks.h"
#include "LayoutCheck.h"
#include "MrvUIMgr.h"
#include "ProgramTestSupport.h"
#include "StateMgr.h"
#include "SysRoot.h"
#include "WalkSupport.h"
#include "dialog/couple/MerryDlg.h"
#include "dialog/lobby/LobbySelHelpDlg.h"
#include "dialog/lobby/NewPlayerDlg.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/teaching/TeachingDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "platform/Gbk.h"
#include "platform/MrvException.h"
#include "platform/RenderDeviceRecording.h"
#include "state/hall/StateCommunityHall.h"
#include "state/login/StateLogin.h"
#include "state/serversel/StateLobbySel.h"
#include "state/web/StateWeb.h"
#include "system/WindowWnd.h"
#include "testserver/TestServerProcess.h"
#include "world/StageScene.h"

namespace {

enum class HallGoal { LobbyPage, CreateRoom, JoinRoom, NewPlayer, Pets };

class LoginWalk : public CWalkFixture {
protected:
    void Walk(HallGoal goal);
};

CStateCommunityHall* WalkHall() {
    return Current<CStateCommunityHall>();
}

void LoginWalk::Walk(HallGoal goal) {
    // No invitation: its question would catch the walk's clicks on a slow machine.
    // No pet outing: its result would open over the page at a moment of the server's choosing.
    // No level reward or unread mail: the hub holds their notices back, and an item list that
    // comes after it has gone would open them at a moment of the server's choosing.
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietWalkParams({{"level_reward", "0"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step {
        Login,
        Typed,
        Selection,
        Entering,
        Hall,
        Lobby,
        UserMenu,
        Panel,
        PanelClosing,
        FriendMenu,
        FriendAdded,
        Rooms,
        Acting,
        Confirming,
        NewPlayer,
        Tutorial,
        PetDialog,
        PetSelected,
        PetCarried,
        Done
    };
    CLoginTyping typing(goal == HallGoal::NewPlayer ? "newbie" : "walker");
    // The new player's arrows, one chooser each, then OK: a click a frame.
    const char* const newPlayerClicks[] = {"right0", "left1", "right2", "right3", "right4",
                                           "right5", "OK"};
    size_t newPlayerClicked = 0;
    bool              hubSeen           = false;
    CHubCloser        hubCloser;
    Step       step     = Step::Login;
    int        settled  = 0;  // frames the current step's screen has taken input
    const auto deadline = std::chrono::steady_clock::now() + WALK_LIMIT;
    std::string failure;

    EntryOptions options;
    CRecordingDevice* device = nullptr;
    options.root.makeRenderDevice = [&device] {
        auto made = std::make_unique<CRecordingDevice>();
        device    = made.get();
        return made;
    };
    std::string where;  // the hall's page, code and walk step at the end
    options.root.pacing           = FramePacing::None;
    options.reportError           = [&](const std::string& text) { failure = text; };
    CWalkClock clock(server, WALK_STEP_MS);
    options.root.afterFrame = [&] {
        g_pSysRoot->SetActive(true);
        clock.BeforeWalkStep();
        if (device != nullptr) {
            device->ClearCalls();  // the walk draws the 3D hall for many frames
        }
        if (auto* const hall = WalkHall(); hall != nullptr && hall->GetScene() != nullptr) {
            where = "page " + std::to_string(hall->GetPage()) + ", code " +
                    std::to_string(g_pStateMgr->m_hallAction) + ", walk step " +
                    std::to_string(hall->GetScene()->m_walkStep);
        }
        settled = ScreenTakesInput() ? settled + 1 : 0;
        switch (step) {
            case Step::Login:
                if (Running(STATE_LOGIN) && settled > 2) {
                    step = Step::Typed;
                }
                break;
            case Step::Typed:
                if (typing.Step()) {
                    step = goal == HallGoal::NewPlayer ? Step::NewPlayer : Step::Selection;
                }
                break;
            case Step::NewPlayer: {
                CloseSelectionHelp();
                auto* const selection = Current<CStateLobbySel>();
                CNewPlayerDlg* const dlg =
                    selection != nullptr ? selection->GetNewPlayerDialog() : nullptr;
                if (dlg == nullptr || !dlg->IsOpened()) {
                    break;
                }
                if (newPlayerClicked == std::size(newPlayerClicks) - 1) {
                    // Each chooser moved one step: the second choice, or the thin body.
                    for (int chooser = 0; chooser < CNewPlayerDlg::CHOOSERS; ++chooser) {
                        EXPECT_EQ(dlg->GetChoice(chooser), chooser == 1 ? 0 : 1) << chooser;
                    }
                }
                ClickControl(newPlayerClicks[newPlayerClicked++]);
                if (newPlayerClicked == std::size(newPlayerClicks)) {
                    step = Step::Tutorial;
                }
                break;
            }
            case Step::Tutorial: {
                // Only the server's answer closes the dialog; the tutorial's lessons follow.
                auto* const selection = Current<CStateLobbySel>();
                if (selection != nullptr && selection->GetNewPlayerDialog() == nullptr &&
                    selection->GetTutorialDialog() != nullptr &&
                    selection->GetTutorialDialog()->IsOpened()) {
                    EXPECT_EQ(g_pGameConfig->m_hasCharacter, 1);
                    step = Step::Done;
                }
                break;
            }
            case Step::Selection:
                if (const auto* const selection = Current<CStateLobbySel>()) {
                    // What a stall here waited for.
                    where =
                        std::string("server selection: list ") +
                        (selection->IsListComplete() ? "complete" : "incomplete") +
                        (selection->GetHelpDialog() != nullptr ? ", help open" : "") +
                        (selection->GetNewPlayerDialog() != nullptr ? ", new player open" : "") +
                        ", settled " + std::to_string(settled);
                } else {
                    where = "state " + std::to_string(g_pStateMgr->GetCurrentId());
                }
                if (SelectionReady(settled)) {
                    PushClick(ENTER_ROOM);
                    step = Step::Entering;
                }
                break;
            case Step::Entering: {
                auto* const selection = Current<CStateLobbySel>();
                if (selection != nullptr && selection->GetNextState() == STATE_COMMUNITY_HALL &&
                    !selection->IsLeaving()) {
                    step = Step::Hall;
                }
                break;
            }
            case Step::Hall:
                if (HallSquareArrived() && settled > 2) {
                    EXPECT_TRUE(HoldsColouredLight(g_pSceneMgr->GetRoot()))
                        << "only the ambient lights the hall";
                    EXPECT_EQ(CountDarkLights(g_pSceneMgr->GetRoot()), 0)
                        << "a light of the hall has no colour";
                    PushClick(DANCE_ROOMS);
                    step = Step::Lobby;
                }
                break;
            case Step::Lobby:
                // The page's entry brings the activity hub, which the player sends away; the
                // page stands with the panel of the sandbox's own record and its fame's line.
                if (WalkHall() == nullptr || WalkHall()->GetPage() != HALL_PAGE_LOBBY) {
                    break;
                }
                hubSeen = hubSeen || ShownHub() != nullptr;
                if (!hubCloser.Step()) {
                    break;
                }
                if (HallLobbyListed(settled)) {
                    EXPECT_TRUE(hubSeen) << "the entry brought the hub";
                    const auto* const name =
                        g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("charname");
                    EXPECT_TRUE(name != nullptr && GbkToUtf8(name->GetText()) == "walker");
                    EXPECT_TRUE(ChatHolds("声名赫赫的walker(知名度31707)华丽登场"));
                    if (goal == HallGoal::Pets) {
                        ClickControl("Pet");
                        step = Step::PetDialog;
                    } else if (goal == HallGoal::LobbyPage) {
                        // A listed player's panel opens from the player menu.
                        RightClickUserRow(PanelPlayer());
                        step = Step::UserMenu;
                    } else {
                        step = Step::Rooms;
                    }
                }
                break;
            case Step::UserMenu: {
                const auto* const menu = g_pMrvUIMgr->FindControl("Pop_SPMenu");
                if (menu != nullptr && menu->IsShownFlag() && settled > 2) {
                    EXPECT_EQ(WalkHall()->GetMenuPlayer(), PanelPlayer());
                    ClickControl("PopBtn_Info");
                    step = Step::Panel;
                }
                break;
            }
            case Step::Panel: {
                const auto* const panel = dynamic_cast<const CPlayerInformationDlg*>(
                    WalkHall()->GetDialog(HallDialog::PlayerInformation));
                // The sandbox gives the panel its own background.
                if (panel != nullptr && panel->IsOpened() && panel->GetBackgroundId() == 12 &&
                    settled > 2) {
                    EXPECT_EQ(panel->GetNickname(), PanelPlayer());
                    // The panel at rest: its pages as Create and the replies left them.
                    const Ctl2D::CCtlStatic& dialogs = *g_pMrvUIMgr->GetLayerRoot(UI_LAYER_DIALOG);
                    for (const std::vector<std::string>& found :
                         {LayoutCheck::FindOverlaps(dialogs, "the player panel"),
                          LayoutCheck::FindTextsThatDoNotFit(dialogs, "the player panel",
                                                             LayoutCheck::Shown::Only)}) {
                        for (const std::string& problem : found) {
                            ADD_FAILURE() << problem;
                        }
                    }
                    ClickControl("close");
                    step = Step::PanelClosing;
                }
                break;
            }
            case Step::PanelClosing:
                if (WalkHall()->GetDialog(HallDialog::PlayerInformation) == nullptr &&
                    settled > 2) {
                    // 阿星 is no friend yet: his menu offers the friend request.
                    RightClickUserRow(Gbk("阿星"));
                    step = Step::FriendMenu;
                }
                break;
            case Step::FriendMenu: {
                const auto* const menu   = g_pMrvUIMgr->FindControl("Pop_SPMenu");
                const auto* const add    = g_pMrvUIMgr->FindControl("PopBtn_AddFriend");
                const auto* const remove = g_pMrvUIMgr->FindControl("PopBtn_DelFriend");
                if (menu != nullptr && menu->IsShownFlag() && add != nullptr && settled > 2) {
                    EXPECT_EQ(WalkHall()->GetMenuPlayer(), Gbk("阿星"));
                    EXPECT_TRUE(add->IsShownFlag());
                    EXPECT_FALSE(remove != nullptr && remove->IsShownFlag());
                    const auto* const friends = dynamic_cast<const Ctl2D::CCtlReportList*>(
                        FindScreenControl(g_pMrvUIMgr->GetLayerRoot(UI_LAYER_SCREEN), "FriendList"));
                    ASSERT_NE(friends, nullptr);
                    EXPECT_EQ(friends->GetItemCount(), 2);
                    ClickControl("PopBtn_AddFriend");
                    step = Step::FriendAdded;
                }
                break;
            }
            case Step::FriendAdded: {
                const auto* const friends = dynamic_cast<const Ctl2D::CCtlReportList*>(
                    FindScreenControl(g_pMrvUIMgr->GetLayerRoot(UI_LAYER_SCREEN), "FriendList"));
                const CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox();
                if (friends != nullptr && friends->GetItemCount() == 3 && box != nullptr) {
                    EXPECT_EQ(GbkToUtf8(box->GetText()), "已将阿星添加到好友列表");
                    step = Step::Done;
                }
                break;
            }
            case Step::PetDialog: {
                // The sandbox's three pets: the carried one selected; the next is the resting
                // monster pet, which "takeon" carries.
                const auto* const pets =
                    dynamic_cast<const CPetInfoDlg*>(WalkHall()->GetDialog(HallDialog::PartnerPet));
                const CPlayerInfo* const own = LocalPlayerRecord();
                if (pets != nullptr && pets->IsOpened() && pets->GetPetCount() == 3 &&
                    pets->GetAllItems().size() == 6 && settled > 2) {
                    ASSERT_NE(own->GetPet(1), nullptr);
                    EXPECT_EQ(pets->GetSelected(), 0);
                    EXPECT_EQ(own->GetPet(1)->state, 0);
                    EXPECT_TRUE(pets->IsCountdownRunning()) << "the monster pet's countdown";
                    ClickControl("next");
                    step = Step::PetSelected;
                }
                break;
            }
            case Step::PetSelected: {
                const auto* const pets =
                    dynamic_cast<const CPetInfoDlg*>(WalkHall()->GetDialog(HallDialog::PartnerPet));
                if (pets != nullptr && pets->GetSelected() == 1 && settled > 2) {
                    ClickControl("takeon");
                    step = Step::PetCarried;
                }
                break;
            }
            case Step::PetCarried: {
                const CPlayerInfo* const own = LocalPlayerRecord();
                if (own != nullptr && own->GetPet(1) != nullptr && own->GetPet(1)->state == 1) {
                    EXPECT_EQ(own->GetCarriedPet(), own->GetPet(1));
                    EXPECT_EQ(own->GetPet(0)->state, 0) << "the one carried before rests";
                    step = Step::Done;
                }
                break;
            }
            case Step::Rooms:
                if (WalkHall() != nullptr && WalkHall()->GetRooms().IsComplete() && settled > 2) {
                    if (goal == HallGoal::CreateRoom) {
                        PushClick(HALL_CREATE_ROOM);
                        step = Step::Acting;
                    } else {
                        PushDoubleClick(HALL_ROOM_CARD_0);
                        step = Step::Confirming;
                    }
                }
                break;
            case Step::Acting:
                if (WalkHall() != nullptr &&
                    WalkHall()->GetDialog(HallDialog::RoomCreate) != nullptr &&
                    WalkHall()->GetDialog(HallDialog::RoomCreate)->IsOpened()) {
                    PushClick(CREATE_OK);
                    step = Step::Confirming;
                }
                break;
            case Step::Confirming:
                if (g_pBackgroundMgr != nullptr &&
                    g_pBackgroundMgr->GetRequestedId() == STATE_ROOM) {
                    step = Step::Done;
                    // The room record read the reply before the hall left.
                    EXPECT_EQ(g_pRoomData->m_roomNumber, goal == HallGoal::CreateRoom ? 20 : 3);
                    const CPlayerInfo* const own =
                        g_pRoomData->GetSeatPlayer(g_pRoomData->m_ownSeat);
                    ASSERT_NE(own, nullptr);
                    EXPECT_EQ(TextOf(own->nickname), "walker");
                }
                break;
            case Step::Done:
                break;
        }
        clock.AfterWalkStep();
        // Closing the window here would open the quit prompt; end the run as its OK does.
        if ((step == Step::Done || std::chrono::steady_clock::now() > deadline) &&
            g_pWindowWnd != nullptr) {
            EndClient();
        }
    };
    const int code =
        RunClient({"127.0.0.1", std::to_string(server.GetPort()), "0", "1"}, options);
    EndWalk(server, code, failure, step, where, m_missing);
}

// From the square to the wedding area, its "wedding1" and a proposal to the friend 小白 with the
// player's couple ring: the lovers' dialog says it was sent and is back on its main page. Then
// the ranking board leads to the ranking screen (the web state, page kind 4), whose "rankexit"
// leads back to the hall at the ranking board (code 14).
TEST_F(LoginWalk, TheWeddingAreasLoversDialogSendsAProposal) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = {{"notices", "0"}, {"couple_ms", "600000"}}, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    enum class Step {
        Square,
        Wedding,
        Dialog,
        Proposal,
        Confirm,
        Sent,
        Ranking,
        RankScreen,
        BackInHall,
        Done
    };
    Step          step = Step::Square;
    CHallApproach approach;
    bool          backAtRankings = false;
    const auto    owns = [](int32_t code) {
        if (g_pMyItemList == nullptr) {
            return false;
        }
        for (const CMyItem& item : g_pMyItemList->items) {
            if (item.code == code) {
                return true;
            }
        }
        return false;
    };
    const auto frame = [&](int settled) {
        auto* const hall  = Current<CStateCommunityHall>();
        auto* const merry = hall != nullptr
                                ? dynamic_cast<CMerryDlg*>(hall->GetDialog(HallDialog::Marriage))
                                : nullptr;
        switch (step) {
            case Step::Square:
                if (approach.Step(settled)) {
                    hall->PickedArea(2);  // the wedding area
                    step = Step::Wedding;
                }
                break;
            case Step::Wedding: {
                const auto* const button = g_pMrvUIMgr->FindControl("wedding1");
                if (hall != nullptr && hall->GetPage() == 2 && button != nullptr &&
                    button->IsShownFlag() && !g_pMrvUIMgr->IsAnyEffectUnderway() && owns(1421) &&
                    settled > 2) {
                    ClickControl("wedding1");
                    step = Step::Dialog;
                }
                break;
            }
            case Step::Dialog:
                if (merry != nullptr && merry->IsOpened() && settled > 2) {
                    ClickControl("button3");
                    step = Step::Proposal;
                }
                break;
            case Step::Proposal:
                if (merry != nullptr && merry->GetPage() == 4 && settled > 2) {
                    auto* const name =
                        dynamic_cast<Ctl2D::CCtlEdit*>(g_pMrvUIMgr->FindControl("EditMailAddress"));
                    auto* const rings = dynamic_cast<Ctl2D::CCtlComboButton*>(
                        g_pMrvUIMgr->FindControl("Ring_List"));
                    if (name == nullptr || rings == nullptr) {
                        ADD_FAILURE() << "the proposal page lacks its name box or ring list";
                        step = Step::Done;
                        break;
                    }
                    // The owned items the dialog asked for on opening may still be on their way.
                    if (rings->GetItems().empty() || !rings->GetItems().front()->IsShownFlag()) {
                        break;
                    }
                    name->GetTextEngine()->SetText(Gbk("小白").c_str());
                    rings->m_onMemberClick.Invoke(rings, 0);
                    EXPECT_NE(merry->GetChosenRing(), 0) << "the ring list's first row is a lover ring";
                    ClickControl("send");
                    step = Step::Confirm;
                }
                break;
            case Step::Confirm: {
                CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox();
                if (box != nullptr && box->IsCreated()) {  // the box holds the screen's input
                    EXPECT_EQ(GbkToUtf8(box->GetText()), "确定要向小白申请情侣吗？");
                    box->Answer(1);
                    step = Step::Sent;
                }
                break;
            }
            case Step::Sent: {
                const CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox();
                if (box != nullptr && merry != nullptr && merry->GetPage() == 0 &&
                    GbkToUtf8(box->GetText()) == "您的情侣申请已发送,请耐心等待回复") {
                    g_pMrvUIMgr->CloseMessageBox();
                    merry->MarkClosed();
                    step = Step::Ranking;
                }
                break;
            }
            case Step::Ranking:
                if (hall != nullptr && merry == nullptr && settled > 2) {
                    hall->GoToRanking();
                    step = Step::RankScreen;
                }
                break;
            case Step::RankScreen: {
                const auto* const web  = Current<CStateWeb>();
                const auto* const exit = g_pMrvUIMgr->FindControl("rankexit");
                if (web != nullptr && exit != nullptr && exit->IsShownFlag() &&
                    !g_pMrvUIMgr->IsFading() && g_pMrvUIMgr->GetMessageBox() == nullptr &&
                    settled > 2) {
                    EXPECT_EQ(web->GetPageKind(), 4);
                    EXPECT_EQ(web->GetBrowser(), nullptr) << "the rankings have no page";
                    EXPECT_EQ(web->GetReturnState(), STATE_COMMUNITY_HALL);
                    ClickControl("rankexit");
                    step = Step::BackInHall;
                }
                break;
            }
            case Step::BackInHall:
                // The hall comes back at the rankings' area and walks from there to the square
                // on its own: the area is seen first, the square once the walk has arrived.
                if (hall != nullptr && g_pStateMgr->GetPreviousId() == STATE_WEB) {
                    backAtRankings = backAtRankings || hall->GetPage() == 0;
                    if (backAtRankings && hall->GetPage() == HALL_PAGE_SQUARE) {
                        step = Step::Done;
                    }
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    };
    const WalkRun run = RunWalk(server, WALK_LIMIT, frame);
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

// A slow channel list keeps the selection's wait box over the first run's help after the help
// has opened and the screen's opening has ended: its OK takes no click until the box has gone,
// the screen beside the help takes input again once it has, and the OK then closes the help, so
// the selection takes a click.
TEST_F(LoginWalk, TheHelpThatOpensUnderTheWaitBoxClosesOnceTheListHasCome) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params = QuietWalkParams({{"notices", "0"}, {"channel_list_ms", "1500"}}),
                        .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    enum class Step { Selection, Done };
    Step               step = Step::Selection;
    CSelectionApproach selection;
    bool               boxOverHelp      = false;
    bool               screenBesideHelp = false;
    const WalkRun      run              = RunWalk(server, WALK_LIMIT, [&](int settled) {
        const auto* const             lobbySel = Current<CStateLobbySel>();
        const CLobbySelHelpDlg* const help =
            lobbySel != nullptr ? lobbySel->GetHelpDialog() : nullptr;
        boxOverHelp = boxOverHelp || (help != nullptr && help->IsOpened() &&
                                      g_pMrvUIMgr->GetMessageBox() != nullptr);
        screenBesideHelp = screenBesideHelp || (boxOverHelp && help != nullptr &&
                                                help->IsOpened() && ScreenTakesInput());
        if (selection.Step(settled)) {
            step = Step::Done;
        }
        return step == Step::Done;
    });
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    EXPECT_TRUE(boxOverHelp) << "the help had opened while the wait box was up";
    EXPECT_TRUE(screenBesideHelp) << "the server list beside the help took input once the box went";
}

// The login's strip runs its four pictures, and "注册" fades the login into the registration
// page, whose close leads back to the login.
TEST_F(LoginWalk, TheRegistrationButtonOpensTheRegistrationPageAndItsCloseLeadsBack) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietWalkParams(), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    enum class Step { Login, Page, Back, Done };
    Step              step = Step::Login;
    std::set<uint32_t> stripShown;  // the strip's pictures seen while the login stood
    const WalkRun     run = RunWalk(server, WALK_LIMIT, [&](int settled) {
        switch (step) {
            case Step::Login: {
                const auto* const strip = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlStatic>("Animation");
                if (Running(STATE_LOGIN) && strip != nullptr && strip->GetBackground() != nullptr) {
                    EXPECT_EQ(strip->GetBackground()->GetFrames().size(), 4u);
                    stripShown.insert(strip->GetBackground()->GetIndex());
                }
                if (Running(STATE_LOGIN) && ScreenTakesInput() && stripShown.size() >= 4 &&
                    ControlTakesClicks("register") && settled > 2) {
                    ClickControl("register");
                    step = Step::Page;
                }
                break;
            }
            case Step::Page: {
                const auto* const web = Current<CStateWeb>();
                if (Running(STATE_WEB) && web != nullptr && ControlTakesClicks("close") &&
                    settled > 2) {
                    EXPECT_EQ(web->GetPageKind(), CStateLogin::WEB_PAGE_REGISTER);
                    ClickControl("close");
                    step = Step::Back;
                }
                break;
            }
            case Step::Back:
                if (Running(STATE_LOGIN) && g_pStateMgr->GetPreviousId() == STATE_WEB) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    EXPECT_EQ(stripShown.size(), 4u) << "the strip's four pictures in turn";
}

// The selection's "返回登录" leads back to the login, which builds its screen again over a scene
// the selection has taken its square out of, and a second login brings the selection back.
TEST_F(LoginWalk, TheSelectionsBackButtonLeadsToTheLoginAndASecondLoginBackToTheSelection) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietWalkParams(), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    enum class Step { Selection, Login, Done };
    Step               step = Step::Selection;
    CSelectionApproach first;
    CSelectionApproach second;  // waits for the login screen before it types
    const WalkRun      run = RunWalk(server, WALK_LIMIT, [&](int settled) {
        switch (step) {
            case Step::Selection:
                if (first.Step(settled)) {
                    ClickControl("Quit");
                    step = Step::Login;
                }
                break;
            case Step::Login:
                if (second.Step(settled)) {
                    EXPECT_EQ(g_pStateMgr->GetPreviousId(), STATE_LOGIN);
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

TEST_F(LoginWalk, TheClientWalksTheSandboxFromTheLoginToTheHallsLobbyPage) {
    Walk(HallGoal::LobbyPage);
}

TEST_F(LoginWalk, TheHallsLobbyPageCreatesARoomByClicks) {
    Walk(HallGoal::CreateRoom);
}

TEST_F(LoginWalk, TheHallsLobbyPageJoinsTheFirstCardByADoubleClick) {
    Walk(HallGoal::JoinRoom);
}

TEST_F(LoginWalk, TheLobbyPagesPetButtonOpensThePetsAndCarriesTheRestingOne) {
    Walk(HallGoal::Pets);
}

TEST_F(LoginWalk, ANewPlayerChoosesAFirstLookAndTheTutorialFollows) {
    Walk(HallGoal::NewPlayer);
}

}  // namespace
