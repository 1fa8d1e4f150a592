// The whole client, headless, against the sandbox, into a room: after the login and the server
// selection the walk asks for the room-list lobby (state 3; no screen of the game asks for it
// yet), which creates one of its rooms or joins one of the sandbox's by clicks, with the room
// record filled from the server's reply. The walk enters the room, which greets the player by
// fame and sends its entry's requests in order; in the room it created, the master opens the
// song dialog with its button, picks a song and confirms it, and the start
// button leads to the request for play with the record's start data filled. In the room it
// joined, the player's figure walks on the room's floor and the room master walks along; then
// the master is asked as a friend: the box tells it and the intimacies come again. In
// another, the player invites the master to a pair motion from her menu, she accepts and
// both figures start it. In a new room, a team request is echoed, F4 shows the player's
// letter until it goes by itself, and the player stays in the room, no leave asked. In the
// sandbox's shared house, a pot of its garden is watered and the partner's watering is told,
// and the sofa seats the player at the place the server gives; the sign over the door shows the
// couple photo the room drew.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/CtlListCtrl.h"
#include "BackgroundMgr.h"
#include "Entry.h"
#include "FigureChecks.h"
#include "MrvUIMgr.h"
#include "MsgWriter.h"
#include "StateMgr.h"
#include "SysRoot.h"
#include "WalkSupport.h"
#include "avatar/RoomAvatar.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/room/InterMotionDlg.h"
#include "dialog/room/MusicSelDlg.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "platform/RenderDeviceRecording.h"
#include "state/lobby/StateLobby.h"
#include "state/room/StateRoom.h"
#include "state/serversel/StateLobbySel.h"
#include "system/MeshInstance.h"
#include "system/ModelNode.h"
#include "system/WindowWnd.h"
#include "testserver/TestServerProcess.h"
#include "world/StageScene.h"

namespace {

constexpr WalkPoint ROOM_ROW_0       = {300, 102};
constexpr WalkPoint ROOM_SONG_SELECT = {605, 229};

enum class RoomGoal { Create, Join, Team, Pair, Garden, KeyMusic, Hunt };

constexpr uint8_t SANDBOX_HOUSE_ROOM     = 8;
constexpr uint8_t SANDBOX_KEY_MUSIC_ROOM = 9;
constexpr uint8_t SANDBOX_HUNT_ROOM      = 10;
constexpr size_t  HOUSE_SIGN_OF_SCENE_40 = 10;

// The house sign's board wears the texture in place of its own.
bool SignShows(const CStageScene* stage, uint32_t texture) {
    const CModelNode* const sign =
        stage != nullptr ? stage->GetMapObject(HOUSE_SIGN_OF_SCENE_40) : nullptr;
    if (sign == nullptr || sign->GetInstance() == nullptr || texture == 0) {
        return false;
    }
    for (const auto& override : sign->GetInstance()->GetOverrides()) {
        const auto* const swap = dynamic_cast<const CTextureSwapOverride*>(override.get());
        if (swap != nullptr && swap->m_texture == texture) {
            return true;
        }
    }
    return false;
}

// Each seated player's figure stands on the room's stage, seen by its camera.
void ExpectSeatFiguresOnStage(const CStateRoom& room) {
    int32_t figures = 0;
    for (int32_t seat = 0; seat < static_cast<int32_t>(PLAY_SEATS); ++seat) {
        if (g_pRoomData->GetSeatPlayer(seat) != nullptr) {
            SCOPED_TRACE(seat);
            const CRoomAvatar* const avatar = room.GetSeatAvatar(seat);
            ASSERT_NE(avatar, nullptr);
            ExpectFigureOnStage(avatar->GetModel());
            ++figures;
        }
    }
    EXPECT_GT(figures, 0);
}

// The sandbox's sample watcher of the team leg.
constexpr int32_t STAGE_GUEST_SEAT = 9;

class RoomWalk : public CWalkFixture {
protected:
    void Walk(RoomGoal goal);
};

void RoomWalk::Walk(RoomGoal goal) {
    // No invitation: its question would catch the walk's clicks on a slow machine.
    // In the team leg a sample player comes to watch a second after the entry and leaves again
    // while the player stays.
    std::vector<std::pair<std::string, std::string>> params =
        QuietWalkParams({{"house_news", "0"}});
    if (goal == RoomGoal::Team) {
        params.emplace_back("stage_guest_ms", "1000");
        params.emplace_back("stage_guest_stay_ms", "1500");
    }
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = params, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step {
        Approach,
        Lobby,
        Acting,
        Confirming,
        InRoom,
        Choosing,
        Chosen,
        Starting,
        Walking,
        Walked,
        Teamed,
        Befriending,
        Staying,
        Lettering,
        LetterShown,
        AwaitingItems,
        Inviting,
        Paired,
        Watering,
        Watered,
        Sitting,
        Photo,
        Done
    };
    bool           guestSeen = false;
    std::string    befriended;
    std::string    toldFriend;
    CLobbyApproach approach;
    int32_t        picked          = -1;
    float          walkFrom        = 0.0f;
    int            stayed          = 0;
    Step           step            = Step::Approach;
    int            settled         = 0;
    uint32_t       listsBeforeRoom = 0;  // the own item lists begun before the room came
    const auto     deadline        = std::chrono::steady_clock::now() + WALK_LIMIT;
    std::string    failure;
    std::string    stalled;
    const auto     lobby = [] {
        return dynamic_cast<CStateLobby*>(g_pStateMgr != nullptr ? g_pStateMgr->GetState()
                                                                     : nullptr);
    };
    const auto room = [] {
        return dynamic_cast<CStateRoom*>(g_pStateMgr != nullptr ? g_pStateMgr->GetState()
                                                                : nullptr);
    };

    EntryOptions options;
    options.root.makeRenderDevice = [] { return std::make_unique<CRecordingDevice>(); };
    options.root.pacing           = FramePacing::None;
    options.reportError           = [&](const std::string& text) { failure = text; };
    CWalkClock clock(server, WALK_STEP_MS);
    options.root.afterFrame = [&] {
        g_pSysRoot->SetActive(true);
        clock.BeforeWalkStep();
        settled = ScreenTakesInput() ? settled + 1 : 0;
        if (room() != nullptr && room()->GetSeatAvatar(STAGE_GUEST_SEAT) != nullptr) {
            guestSeen = true;
        }
        if (room() == nullptr && g_pMyItemList != nullptr) {
            listsBeforeRoom = g_pMyItemList->GetListsStarted();
        }
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    step = Step::Lobby;
                }
                break;
            case Step::Lobby:
                if (Running(STATE_LOBBY) && lobby() != nullptr &&
                    lobby()->GetRooms().IsComplete() && settled > 2) {
                    if (goal == RoomGoal::Garden || goal == RoomGoal::KeyMusic ||
                        goal == RoomGoal::Hunt) {
                        // The shared house's, the key-music and the hunting room sit on the
                        // list's second page.
                        const uint8_t         wanted = goal == RoomGoal::Garden ? SANDBOX_HOUSE_ROOM
                                                       : goal == RoomGoal::KeyMusic ? SANDBOX_KEY_MUSIC_ROOM
                                                                                    : SANDBOX_HUNT_ROOM;
                        const CLobbyRoomList& rooms  = lobby()->GetRooms();
                        for (int32_t i = 0; i < rooms.GetViewSize(); ++i) {
                            if (rooms.GetViewEntry(i)->number == wanted) {
                                lobby()->ScrollTo(i);
                                lobby()->JoinRow(i - lobby()->GetFirstShown());
                                step = Step::Confirming;
                            }
                        }
                        if (step != Step::Confirming) {
                            lobby()->ShowAllRooms();
                        }
                    } else if (goal != RoomGoal::Join && goal != RoomGoal::Pair) {
                        PushClick(CREATE_ROOM);
                        step = Step::Acting;
                    } else {
                        PushDoubleClick(ROOM_ROW_0);
                        step = Step::Confirming;
                    }
                }
                break;
            case Step::Acting:
                if (lobby() != nullptr && lobby()->GetCreateDlg() != nullptr &&
                    lobby()->GetCreateDlg()->IsOpened()) {
                    PushClick(CREATE_OK);
                    step = Step::Confirming;
                }
                break;
            case Step::Confirming:
                if (lobby() != nullptr && lobby()->IsLeaving() && g_pBackgroundMgr != nullptr &&
                    g_pBackgroundMgr->GetRequestedId() == STATE_ROOM) {
                    // The room record read the reply before the lobby left.
                    EXPECT_EQ(g_pRoomData->m_roomNumber,
                              goal == RoomGoal::Garden     ? SANDBOX_HOUSE_ROOM
                              : goal == RoomGoal::KeyMusic ? SANDBOX_KEY_MUSIC_ROOM
                              : goal == RoomGoal::Hunt     ? SANDBOX_HUNT_ROOM
                              : goal == RoomGoal::Join || goal == RoomGoal::Pair ? 3
                                                                                 : 20);
                    const CPlayerInfo* const own =
                        g_pRoomData->GetSeatPlayer(g_pRoomData->m_ownSeat);
                    ASSERT_NE(own, nullptr);
                    EXPECT_EQ(TextOf(own->nickname), "walker");
                    step = Step::InRoom;
                }
                break;
            case Step::InRoom:
                if (Running(STATE_ROOM) && room() != nullptr && settled > 2) {
                    if (goal == RoomGoal::Garden) {
                        // The house stage of the room's set; the player clicks where its first
                        // pot shows on the screen.
                        EXPECT_EQ(g_pRoomData->m_houseRoom, 1);
                        ASSERT_NE(room()->GetStage(), nullptr);
                        EXPECT_EQ(room()->GetStage()->GetSceneId(), 40);
                        const std::optional<WalkPoint> pot =
                            MapObjectOnScreen(*room()->GetStage(), 0, "shortcut");
                        if (!pot.has_value()) {
                            break;  // the camera has not come to the room yet
                        }
                        PushClick(*pot);
                        step = Step::Watering;
                        break;
                    }
                    ExpectSeatFiguresOnStage(*room());
                    EXPECT_TRUE(room()->HasEntered());
                    if (goal == RoomGoal::KeyMusic) {
                        // A key-music room shows its ring panel, with the rings' names.
                        EXPECT_EQ(g_pRoomData->m_playStyle, 6);
                        const Ctl2D::CCtlEventSink* const rings =
                            g_pMrvUIMgr->FindControl("win_nvm_ring");
                        ASSERT_NE(rings, nullptr);
                        EXPECT_TRUE(rings->IsShownFlag());
                        EXPECT_TRUE(g_pMrvUIMgr->FindControl("nvm_ring_name1")->IsShownFlag());
                        step = Step::Done;
                    } else if (goal == RoomGoal::Hunt) {
                        // A hunting room plays on the hunt's stage and welcomes the hunter.
                        EXPECT_EQ(g_pRoomData->m_roomKind, ROOM_KIND_MONSTER_HUNT);
                        EXPECT_EQ(g_pRoomData->m_scene, 38);
                        auto* const chat =
                            g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlListCtrl>("AllChatList");
                        ASSERT_NE(chat, nullptr);
                        ASSERT_GT(chat->GetItemCount(), 0);
                        std::string first;
                        chat->GetCellText(0, 0, &first);
                        EXPECT_EQ(GbkToUtf8(first).rfind("欢迎您进入狩猎模式", 0), 0u);
                        step = Step::Done;
                    } else if (goal == RoomGoal::Create) {
                        // The player's fame, 31707, greets the room in its all-players list;
                        // the line wraps over the list's rows.
                        auto* const chat =
                            g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlListCtrl>("AllChatList");
                        ASSERT_NE(chat, nullptr);
                        ASSERT_GT(chat->GetItemCount(), 0);
                        std::string rows;
                        for (int32_t row = 0; row < chat->GetItemCount(); ++row) {
                            std::string text;
                            chat->GetCellText(row, 0, &text);
                            rows += text;
                        }
                        const std::string greeting = "声名赫赫的walker(知名度31707)华丽登场";
                        EXPECT_EQ(GbkToUtf8(rows).substr(0, greeting.size()), greeting);
                        PushClick(ROOM_SONG_SELECT);
                        step = Step::Choosing;
                    } else if (goal == RoomGoal::Team) {
                        ClickControl("teamA");
                        step = Step::Teamed;
                    } else if (goal == RoomGoal::Pair) {
                        step = Step::AwaitingItems;
                    } else {
                        // The figure walks up on the room's floor while the key is held.
                        const CRoomAvatar* const own =
                            room()->GetSeatAvatar(g_pRoomData->m_ownSeat);
                        ASSERT_NE(own, nullptr);
                        walkFrom = own->position.z;
                        room()->OnKeyDown(KC_UP);
                        step = Step::Walking;
                    }
                }
                break;
            case Step::Choosing: {
                auto* const dialog = room() != nullptr
                                         ? dynamic_cast<CMusicSelDlg*>(room()->GetRoomDialog())
                                         : nullptr;
                if (dialog != nullptr && dialog->IsOpened()) {
                    dialog->OnSongClick(0);
                    picked = dialog->GetSelectedSong();
                    dialog->OnOk();
                    step = Step::Chosen;
                }
                break;
            }
            case Step::Chosen:
                // The server's echo of the setting has reached the record, the dialog is gone.
                if (room() != nullptr && room()->GetRoomDialog() == nullptr &&
                    g_pRoomData->m_song == picked && settled > 2) {
                    PushClick(ROOM_START);
                    step = Step::Starting;
                }
                break;
            case Step::Starting:
                if (room() != nullptr && room()->HasRequestedNext()) {
                    EXPECT_EQ(room()->GetNextState(), ROOM_STATE_PLAY);
                    EXPECT_EQ(g_pRoomData->m_noteSettings[0].size(), NOTE_SETTINGS_SIZE);
                    EXPECT_EQ(g_pRoomData->m_startNicknames[0], "walker");
                    step = Step::Done;
                }
                break;
            case Step::Walking:
                if (room()->GetSeatAvatar(g_pRoomData->m_ownSeat)->position.z > walkFrom + 5.0f) {
                    room()->OnKeyUp(KC_UP);
                    step = Step::Walked;
                }
                break;
            case Step::Walked: {
                // The sandbox passes the stop on; the room master walks along beside.
                const CRoomAvatar* const own    = room()->GetSeatAvatar(g_pRoomData->m_ownSeat);
                const CPlayerInfo* const master = g_pRoomData->GetSeatPlayer(0);
                if (master != nullptr && master->moveState == 1 &&
                    master->position[0] == own->position.x - 40.0f) {
                    // The master is asked as a friend from the room's player menu.
                    befriended = std::string(TextOf(master->nickname));
                    room()->OpenPlayerPopMenu(0);
                    room()->OnPopEntry(3);
                    step = Step::Befriending;
                }
                break;
            }
            case Step::Befriending:
                // The outcome's box, then the intimacies the room asked for again (58003).
                if (g_pMrvUIMgr->GetMessageBox() != nullptr && toldFriend.empty()) {
                    toldFriend = GbkToUtf8(g_pMrvUIMgr->GetMessageBox()->GetText());
                    EXPECT_EQ(toldFriend, "已将" + GbkToUtf8(befriended) + "添加到好友列表");
                }
                if (!toldFriend.empty() && g_pRoomData->m_friendNames[0] == befriended) {
                    step = Step::Done;
                }
                break;
            case Step::AwaitingItems:
                // The room's first mail list asks for the own items again; the cards the
                // interaction dialog offers are among them once the list is back whole.
                if (room()->HasAskedOwnItems() &&
                    g_pMyItemList->GetListsStarted() > listsBeforeRoom &&
                    g_pMyItemList->IsWhole()) {
                    // The room master's menu, then its interaction motion entry.
                    room()->OpenPlayerPopMenu(0);
                    room()->OnPopEntry(8);
                    step = Step::Inviting;
                }
                break;
            case Step::Inviting: {
                auto* const dialog =
                    room() != nullptr
                        ? dynamic_cast<CInterMotionDlg*>(room()->GetDialog(RoomDialog::InterMotion))
                        : nullptr;
                auto* const motions =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>("dongzuoitem");
                if (dialog != nullptr && dialog->IsOpened() && motions != nullptr) {
                    // The friendly hug: its card is among the player's owned items.
                    EXPECT_TRUE(dialog->IsRowAvailable(4));
                    motions->SelectItem(4);
                    dialog->OnInvite();
                    step = Step::Paired;
                }
                break;
            }
            case Step::Paired: {
                // The master accepted: both figures play their halves of the hug.
                const CRoomAvatar* const own    = room()->GetSeatAvatar(g_pRoomData->m_ownSeat);
                const CRoomAvatar* const master = room()->GetSeatAvatar(0);
                if (own != nullptr && master != nullptr && own->GetPairState() != 0 &&
                    master->GetPairState() != 0) {
                    EXPECT_EQ(room()->GetMotionKind(), 4);
                    EXPECT_EQ(g_pRoomData->m_interactInvite, 0);
                    step = Step::Done;
                }
                break;
            }
            case Step::Watering:
                // The growing apple tree asks for water; Yes waters it.
                if (g_pMrvUIMgr->GetMessageBox() != nullptr &&
                    GbkToUtf8(g_pMrvUIMgr->GetMessageBox()->GetText()) ==
                        "你确定为所选植物浇水吗？" &&
                    ControlTakesClicks("Dialog-Yes")) {
                    ClickControl("Dialog-Yes");
                    step = Step::Watered;
                }
                break;
            case Step::Watered: {
                // The partner waters too, and the room's chat says so.
                auto* const chat = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlListCtrl>("AllChatList");
                std::string text;  // the line wraps over the list's rows
                for (int32_t row = 0; chat != nullptr && row < chat->GetItemCount(); ++row) {
                    std::string cell;
                    chat->GetCellText(row, 0, &cell);
                    text += cell;
                }
                if (GbkToUtf8(text).ends_with("小美给植物“苹果树”浇水，增加了1点成长度")) {
                    // The player closes the plant's panel and clicks the sofa of scene 40.
                    if (ControlTakesClicks("btn_OK")) {
                        ClickControl("btn_OK");
                        break;
                    }
                    const std::optional<WalkPoint> sofa =
                        MapObjectOnScreen(*room()->GetStage(), 7, "shortcut");
                    if (!sofa.has_value()) {
                        break;
                    }
                    PushClick(*sofa);
                    step = Step::Sitting;
                }
                break;
            }
            case Step::Sitting: {
                // The sandbox gives the sofa's first place; the figure sits there.
                Vec3                     place{};
                const CRoomAvatar* const own = room()->GetSeatAvatar(g_pRoomData->m_ownSeat);
                if (RoomFurniturePoint(40, 3, false, &place) && own != nullptr &&
                    own->position.x == place.x && own->position.z == place.z) {
                    step = Step::Photo;
                }
                break;
            }
            case Step::Photo: {
                // The house's couple photo, drawn once and kept, hangs on the sign.
                const CCouplePhoto& photo = room()->GetCouplePhoto();
                if (photo.IsTaken() && !photo.GetPixels().empty() &&
                    SignShows(room()->GetStage(), photo.GetTexture())) {
                    step = Step::Done;
                }
                break;
            }
            case Step::Teamed:
                // The server's echo puts the player in team A; then F4 uses the letter the
                // player owns.
                if (OwnTeam() == 1) {
                    room()->OnKeyUp(KC_F4);
                    step = Step::Lettering;
                }
                break;
            case Step::Lettering:
                if (g_pMrvUIMgr->FindControl("winletter")->IsShownFlag()) {
                    step = Step::LetterShown;
                }
                break;
            case Step::LetterShown:
                // The letter goes by itself after a while; the player stays in the room.
                if (!g_pMrvUIMgr->FindControl("winletter")->IsShownFlag()) {
                    stayed = 0;
                    step   = Step::Staying;
                }
                [[fallthrough]];
            case Step::Staying:
                // Nothing asked the room to be left: the player stays in it.
                if (!Running(STATE_ROOM) || room()->GetNextState() != -1) {
                    ADD_FAILURE() << "the room is left after the team request, for state "
                                  << g_pStateMgr->GetCurrentId() << "\n"
                                  << Scene();
                    step = Step::Done;
                } else if (step == Step::Staying && ++stayed >= 300 && guestSeen &&
                           room()->GetSeatAvatar(STAGE_GUEST_SEAT) == nullptr) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        clock.AfterWalkStep();
        const bool late = std::chrono::steady_clock::now() > deadline;
        if (late && stalled.empty()) {
            stalled = Scene();
        }
        if ((step == Step::Done || late) && g_pWindowWnd != nullptr) {
            EndClient();
        }
    };
    const int code = RunClient({"127.0.0.1", std::to_string(server.GetPort()), "0", "1"}, options);
    EndWalk(server, code, failure, step, stalled, m_missing);
    if (goal == RoomGoal::Create) {
        // The entry's requests in their order, as the sandbox saw them.
        EXPECT_NE(server.GetOutput().find("room entry: 3063 4039 2048 56004"), std::string::npos)
            << server.GetOutput();
    }
}

TEST_F(RoomWalk, TheLobbyCreatesARoomByClicksAndItsStartLeadsToPlay) {
    Walk(RoomGoal::Create);
}

TEST_F(RoomWalk, TheLobbyJoinsARoomByADoubleClickAndEntersIt) {
    Walk(RoomGoal::Join);
}

TEST_F(RoomWalk, ATeamRequestAndTheLetterInANewRoomKeepThePlayerInIt) {
    Walk(RoomGoal::Team);
}

TEST_F(RoomWalk, AnInvitedMasterAcceptsAndBothFiguresStartThePairMotion) {
    Walk(RoomGoal::Pair);
}

TEST_F(RoomWalk, InTheSharedHousesRoomAPotIsWateredThePartnerWatersTooAndTheSofaSeatsThePlayer) {
    Walk(RoomGoal::Garden);
}

TEST_F(RoomWalk, AKeyMusicRoomJoinedFromTheListShowsItsRingPanel) {
    Walk(RoomGoal::KeyMusic);
}

TEST_F(RoomWalk, AHuntingRoomJoinedFromTheListWelcomesTheHunter) {
    Walk(RoomGoal::Hunt);
}

}  // namespace
