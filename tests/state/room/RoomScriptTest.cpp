// The waiting room against the test server's script, over the real sealed connection: the
// entry reply seats the player beside Ann, and every later message goes through the room
// record first and then to the room, as the router sends it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "avatar/RoomAvatar.h"
#include "dialog/PopupRequests.h"
#include "dialog/garden/GetPlantDlg.h"
#include "dialog/garden/LingquDlg.h"
#include "dialog/garden/MyCheckoutDlg.h"
#include "dialog/garden/OtherCheckoutDlg.h"
#include "dialog/garden/PlantDlg.h"
#include "dialog/garden/PlantDoDlg.h"
#include "dialog/garden/PlantGameDlg.h"
#include "dialog/house/AvtDepartDlg.h"
#include "dialog/minigame/WormGameDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/room/InterMotionDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/activity/RainbowTask.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/FreeModeState.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "state/room/StateRoom.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr uint32_t ROOM_SCRIPT_WAIT_MS = 20000;

class RoomScript : public CStateScreenFixture {
protected:
    RoomScript() {
        Install("Room/MrvRoom.xml");
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            msg.Clear();
            m_items.OnMsg(msg);  // as the router: the owned items first
            msg.Clear();
            const bool toState = m_room.OnMsg(msg);
            msg.Clear();
            m_house.OnMsg(msg);
            if (msg.GetID() == MSG_HOUSE_TASKS || msg.GetID() == MSG_HOUSE_TASK_STATES) {
                msg.Clear();
                m_players.OnMsg(msg);  // the router hands the player manager the house tasks
            }
            if (toState && m_state != nullptr) {
                msg.Clear();
                m_state->OnMessage(msg);
            }
        });
        CPlayerInfo local;
        SetText(local.nickname, "player");
        m_players.AddPlayer(local, true, true);
    }
    ~RoomScript() override {
        m_instance.GetNetHandler()->Close();
        m_state.reset();
        m_server.reset();
    }

    // Connects, waits for the entry reply and enters the room.
    void Start(const std::string& scriptCase, const std::string& script = "room.lua") {
        m_server = StartScriptServer(m_dir, script, {{"case", scriptCase}});
        ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
        ASSERT_TRUE(RunUntil([&] { return m_room.m_roomNumber == 3; })) << m_server->GetOutput();
        m_state = std::make_unique<CStateRoom>();
        m_state->SetClock([this] { return m_now; });
        m_state->Initialize();
    }
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, ROOM_SCRIPT_WAIT_MS, done, [&] {
            Frame(5);
            m_now += m_clockStep;
            m_ui.RenderFade();
            if (m_state != nullptr) {
                if (m_beforeStep) {
                    m_beforeStep();
                }
                m_state->MainStep();
            }
        });
    }
    void ExpectPassed() {
        EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); })) << m_server->GetOutput();
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }

    CPlayerInfoMgr               m_players;
    CHouseRoomData               m_house;
    CMyItemList                  m_items;
    std::unique_ptr<CTestServer> m_server;
    std::unique_ptr<CStateRoom>  m_state;
    uint32_t                     m_now = 5000;
    uint32_t                     m_clockStep = 50;  // driven milliseconds a frame
    // Sees what the messages of a frame opened before the room's step runs (and may close) it.
    std::function<void()> m_beforeStep;
};

TEST_F(RoomScript, ANewcomerGetsAFigure) {
    Start("join");
    ASSERT_TRUE(RunUntil([&] { return m_state->GetSeatAvatar(2) != nullptr; }))
        << m_server->GetOutput();
    EXPECT_NE(m_state->GetSeatAvatar(0), nullptr);
    EXPECT_NE(m_state->GetSeatAvatar(1), nullptr);
    ExpectPassed();
}

// An entry reply in the room, all zeros and as long as a frame goes, is logged and ignored:
// the room keeps its number and its seats, and a newcomer after it still gets a figure.
TEST_F(RoomScript, AZeroEntryReplyInTheRoomIsIgnored) {
    const CLogMgr log(m_dir.Path() / "log.xml", LOG_THRESHOLD_WARNINGS);
    Start("zero_entry");
    ASSERT_TRUE(RunUntil([&] { return m_state->GetSeatAvatar(2) != nullptr; }))
        << m_server->GetOutput();
    EXPECT_EQ(m_room.m_roomNumber, 3);
    EXPECT_NE(m_state->GetSeatAvatar(0), nullptr);
    EXPECT_NE(m_state->GetSeatAvatar(1), nullptr);
    EXPECT_FALSE(m_state->HasRequestedNext());
    ExpectPassed();
    const std::string text = ReadWholeFile(m_dir.Path() / "log.xml");
    EXPECT_NE(text.find("room entry reply"), std::string::npos) << text;
}

TEST_F(RoomScript, LeavingGoesToTheHall) {
    Start("leave");
    m_state->OnLeaveButton(nullptr);
    ASSERT_TRUE(RunUntil([&] { return m_state->HasRequestedNext(); }))
        << m_server->GetOutput();
    EXPECT_EQ(m_state->GetNextState(), ROOM_STATE_HALL);
    ExpectPassed();
}

// The activity hub's community row, as the state manager holds the hub: the room leaves as its
// leave button does, and the hub closes.
class CRoomHubProbe final : public CDialogBase, public IPopupRequests {};

TEST_F(RoomScript, TheHubsCommunityRowLeavesForTheHallAsTheLeaveButtonDoes) {
    Start("leave");
    auto        hub                            = std::make_unique<CRoomHubProbe>();
    auto* const asked                          = hub.get();
    asked->requests[IPopupRequests::Community] = 1;
    m_states.SetPopup(0, std::move(hub));
    ASSERT_TRUE(RunUntil([&] { return m_state->HasRequestedNext(); })) << m_server->GetOutput();
    EXPECT_EQ(m_state->GetNextState(), ROOM_STATE_HALL);
    EXPECT_TRUE(asked->IsClosed());
    EXPECT_EQ(asked->requests[IPopupRequests::Community], 0);
    ExpectPassed();
    m_states.SetPopup(0, nullptr);
}

TEST_F(RoomScript, ARemovedPlayerGoesToTheHall) {
    Start("kicked");
    ASSERT_TRUE(RunUntil([&] { return m_state->HasRequestedNext(); }))
        << m_server->GetOutput();
    EXPECT_EQ(m_state->GetNextState(), ROOM_STATE_HALL);
    EXPECT_EQ(m_state->GetSeatAvatar(1), nullptr);
    ExpectPassed();
}

TEST_F(RoomScript, TheHostLeavingTakesItsFigureAndPassesTheMasterSeat) {
    Start("host_leaves");
    ASSERT_TRUE(RunUntil([&] { return m_state->GetSeatAvatar(0) == nullptr; }))
        << m_server->GetOutput();
    EXPECT_EQ(m_room.m_masterSeat, 1);
    EXPECT_EQ(m_state->GetMasterSeatCopy(), 1);
    ExpectPassed();
}

TEST_F(RoomScript, AFullPlayRowSaysSo) {
    Start("full");
    m_state->OnSeatToggleButton(nullptr);
    EXPECT_TRUE(RunUntil([&] { return BoxText() == "玩家栏的位置已满，无法进入"; })) << BoxText();
    ExpectPassed();
}

TEST_F(RoomScript, TeamAndReadyFollowTheServer) {
    Start("teams");
    m_state->OnTeamButton(m_ui.FindControl("teamA"));
    ASSERT_TRUE(RunUntil([&] { return m_room.GetSeatPlayer(1)->teamByte == 1; }))
        << m_server->GetOutput();
    EXPECT_TRUE(Check("teamA")->IsChecked());
    ExpectPassed();
}

TEST_F(RoomScript, ReadyFollowsTheServer) {
    Start("ready");
    m_state->OnReadyButtonClick(nullptr);
    ASSERT_TRUE(RunUntil([&] { return m_room.GetSeatPlayer(1)->readyByte == 1; }))
        << m_server->GetOutput();
    ExpectPassed();
}

TEST_F(RoomScript, EveryRefusalCodeIsShown) {
    Start("refusals");
    const char* const texts[] = {"无法开局,有人尚未准备!", "无法开局,请检查组队情况!",
                                 "无法开局,组队模式下必须使用相同的游戏设备!", "歌曲错误，请尝试其他歌曲",
                                 "", "伙伴模式无法开启", "家族模式无法开启，请检查组队情况",
                                 "房间内人数少于3人，请先邀请其他玩家",
                                 "房间中有10级以下的玩家，无法开始游戏！", "无法生成怪兽数据！"};
    for (const char* text : texts) {
        m_ui.CloseMessageBox();
        m_state->OnStartButtonClick(nullptr);
        // Code 5 shows nothing: wait for the start button's check to come back instead.
        Check("start")->SetChecked(false);
        EXPECT_TRUE(RunUntil([&] { return Check("start")->IsChecked(); })) << text;
        EXPECT_EQ(BoxText(), text);
    }
    EXPECT_EQ(m_state->GetNextState(), -1);
    ExpectPassed();
}

TEST_F(RoomScript, TheMastersStartLeadsToPlayWithTheStartData) {
    Start("start");
    m_state->OnStartButtonClick(nullptr);
    ASSERT_TRUE(RunUntil([&] { return m_state->HasRequestedNext(); }))
        << m_server->GetOutput();
    EXPECT_EQ(m_state->GetNextState(), ROOM_STATE_PLAY);
    ASSERT_EQ(m_room.m_noteSettings[0].size(), NOTE_SETTINGS_SIZE);
    // The dance-mat block is filled with 1, the keyboard block with 2.
    EXPECT_EQ(m_room.m_noteSettings[0][0], m_players.GetLocalPlayer()->inputDevice != 0 ? 2 : 1);
    EXPECT_EQ(m_room.m_startFlags[0], 1);
    EXPECT_EQ(m_room.m_startNicknames[1], "player");
    ExpectPassed();
}

// A hunt room's start over the wire: the record holds the monster it names for the song.
TEST_F(RoomScript, AHuntStartHoldsItsMonsterForTheSong) {
    Start("hunt");
    ASSERT_TRUE(RunUntil([&] { return m_room.m_roomKind == ROOM_KIND_MONSTER_HUNT; }))
        << m_server->GetOutput();
    m_state->OnStartButtonClick(nullptr);
    ASSERT_TRUE(RunUntil([&] { return m_state->HasRequestedNext(); })) << m_server->GetOutput();
    EXPECT_EQ(m_state->GetNextState(), ROOM_STATE_PLAY);
    const RoomMonster* const monster = m_room.m_monster.GetMonster();
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->record.kind, 1000147);
    EXPECT_EQ(monster->life, 400);
    ASSERT_EQ(m_room.m_noteSettings[0].size(), NOTE_SETTINGS_SIZE);
    EXPECT_EQ(m_room.m_noteSettings[0][0], 2) << "the keyboard block, the only one";
    ExpectPassed();
}

// A room in a game kind no dance of this client runs: its start is refused where the player
// is, with a box that says so, instead of a play state that would load for ever.
TEST_F(RoomScript, AGameKindTheClientCannotDanceIsRefusedInTheRoom) {
    Start("junk_kind");
    EXPECT_TRUE(RunUntil([&] { return BoxText() == "这个舞台的模式本客户端还不能跳，请换一个舞台。"; }))
        << BoxText();
    ExpectPassed();
    EXPECT_FALSE(m_state->HasRequestedNext());
    EXPECT_EQ(m_room.m_roomNumber, 3);
}

TEST_F(RoomScript, TheCountdownStartsTheMastersGame) {
    m_room.m_channelKind = CHANNEL_KIND_PARTNER;  // where the announced countdown runs
    Start("countdown");
    ASSERT_TRUE(RunUntil([&] { return m_state->HasRequestedNext(); }))
        << m_server->GetOutput();
    EXPECT_TRUE(m_state->IsCountdownFired());
    ExpectPassed();
}

TEST_F(RoomScript, TheOwnWalkIsReportedAndAnotherPlayersWalkMovesTheirFigure) {
    Start("walk");
    ASSERT_NE(m_state->GetSeatAvatar(1), nullptr);
    m_state->OnKeyDown(KC_UP);
    ASSERT_TRUE(RunUntil([&] { return m_state->GetSeatAvatar(1)->walkState == 1; }))
        << m_server->GetOutput();
    m_state->OnKeyUp(KC_UP);
    ASSERT_TRUE(RunUntil([&] {
        const CPlayerInfo* const ann = m_room.GetSeatPlayer(0);
        return ann != nullptr && ann->position[0] == 30.0f;
    })) << m_server->GetOutput();
    EXPECT_EQ(m_room.m_ownWalkSeat, 0);
    ExpectPassed();
}

// --- the room's items, battle panel, buttons and notices ---------------------------------------

TEST_F(RoomScript, ALetterAndAnotherPlayersItemsReachTheRoom) {
    CChatSysMgr chatSys;  // the room's lines go through it
    Start("items", "room_items.lua");
    CPlayerInfo& local  = *m_players.GetLocalPlayer();
    local.roomItemCode  = 100956;
    local.roomItemCount = 1;
    m_state->OnKeyUp(KC_F4);
    const CPlayerInfo* const ann = m_room.GetSeatPlayer(0);
    ASSERT_NE(ann, nullptr);
    ASSERT_TRUE(RunUntil([&] { return m_ui.GetMessageBox() != nullptr; })) << m_server->GetOutput();
    EXPECT_EQ(local.roomItemCode, ITEM_CODE_EMPTY);
    EXPECT_TRUE(m_ui.FindControl("winletter")->IsShownFlag());
    EXPECT_EQ(m_state->GetItemShowState(0), 1);
    EXPECT_EQ(ann->titleByte, 5);
    EXPECT_EQ(ann->badgeIds[1], 42);
    EXPECT_EQ(GbkToUtf8(m_ui.GetMessageBox()->GetText()), "谢谢参与防外挂活动，您已获得100G币");
    EXPECT_EQ(ChatText(), "Ann使用梦幻魔镜……把大家变回了原形~");
    ExpectPassed();
}

TEST_F(RoomScript, TheBattlePanelBuysAndSellsAndTheRoleFollowsTheServer) {
    Start("battle", "room_items.lua");
    for (const char* button : {"type3", "sellattack", "juese", "type0", "selldefend"}) {
        Click(button);
    }
    const CPlayerInfo& local = *m_players.GetLocalPlayer();
    ASSERT_TRUE(RunUntil([&] { return local.gMoney == 29900 && local.battleRole == 1; }))
        << m_server->GetOutput();
    EXPECT_EQ(local.attackItem, 0);
    EXPECT_EQ(local.defenceItemKind, 0);
    ExpectPassed();
}

TEST_F(RoomScript, TheMastersRingArrowNamesTheRingAndTheRoomKeepsIt) {
    m_players.GetLocalPlayer()->itemBit100980 = 16;
    Start("rings", "room_items.lua");
    m_players.GetLocalPlayer()->itemBit100980 = 16;
    Click("nvm_ring1_right");
    ASSERT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); })) << m_server->GetOutput();
    EXPECT_EQ(m_room.m_ring1, 16u);
    ExpectPassed();
}

TEST_F(RoomScript, TheBossAndCatchBallButtonsAskTheServer) {
    CMonsterHuntMgr hunt(CMonsterHuntMgr::Role::Global);
    Start("buttons", "room_buttons.lua");
    Click("TheBoss");
    Click("btn_catchball_prev");
    ExpectPassed();
}

TEST_F(RoomScript, StatusItemsTheRainbowTaskAndTheChartByteReachTheRoom) {
    Start("notices", "room_buttons.lua");
    ASSERT_TRUE(RunUntil([&] { return m_room.m_chartByte == 9; })) << m_server->GetOutput();
    const CPlayerInfo* const ann = m_room.GetSeatPlayer(0);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->statusItems[0], 101000);
    EXPECT_EQ(RainbowValues(m_players.m_rainbow), (std::array<int32_t, 7>{1, 2, 3, 4, 5, 6, 7}));
    ExpectPassed();
}

// --- players interacting: the room's side of room_interact.lua, room_menus.lua and
// room_expressions.lua ------------------------------------------------------------------------------

class RoomInteractScript : public RoomScript {
protected:
    RoomInteractScript() {
        for (const char* layout : {"Room/PopMenu.xml", "Room/motionpop.xml", "InterMotion/intermotion.xml"}) {
            Install(layout);
        }
    }
    void Answer(int32_t button) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->m_onAnswer.Invoke(button);
    }
};

TEST_F(RoomInteractScript, FriendRepliesAskForTheIntimaciesAndPetMoneyArrivesAtOnce) {
    m_players.GetLocalPlayer()->gender = 1;
    const int32_t money                = m_players.GetLocalPlayer()->gMoney;
    Start("", "room_notices.lua");
    for (int i = 0; i < 2; ++i) {  // Ann asked for as a friend from her menu, twice
        m_state->OpenPlayerPopMenu(0);
        m_state->OnPopEntry(3);
    }
    ASSERT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); })) << m_server->GetOutput();
    EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    EXPECT_EQ(m_players.m_friendCount, 1);
    EXPECT_EQ(m_room.m_friendNames[0], "Ann");
    EXPECT_EQ(m_players.GetLocalPlayer()->gMoney, money + 50);
    EXPECT_EQ(m_players.GetLocalPlayer()->smallSpeakerCount, 5);
    EXPECT_EQ(m_players.GetLocalPlayer()->genderItemCount, 2);
    EXPECT_EQ(m_state->GetAdventureCount(), -1);  // the event after the outing starts over
}

TEST_F(RoomInteractScript, AnInvitationFromTheDialogStartsTheHugForBoth) {
    m_players.GetLocalPlayer()->equippedByKind[30] = 101182;
    Start("invite", "room_interact.lua");
    m_state->OpenPlayerPopMenu(0);
    m_state->OnPopEntry(8);  // the interaction motion entry
    auto* const dialog =
        dynamic_cast<CInterMotionDlg*>(m_state->GetDialog(RoomDialog::InterMotion));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(RunUntil([&] { return dialog->IsOpened(); }));
    m_ui.FindControlAs<Ctl2D::CCtlReportList>("dongzuoitem")->SelectItem(4);
    dialog->OnInvite();
    ASSERT_TRUE(RunUntil([&] { return m_state->GetMotionKind() == 4; })) << m_server->GetOutput();
    EXPECT_EQ(m_room.m_interactInvite, 0);
    ExpectPassed();
}

TEST_F(RoomInteractScript, AQuestionAnsweredYesAcceptsWithTheInvitationsEcho) {
    Start("asked", "room_interact.lua");
    ASSERT_TRUE(RunUntil([&] { return BoxKind() == 6; })) << m_server->GetOutput();
    EXPECT_EQ(BoxText(), "Ann邀请您播放贴面舞步交互动作,您是否愿意？");
    Answer(3);
    ExpectPassed();
    EXPECT_FALSE(m_state->IsInvitationPending());
}

TEST_F(RoomInteractScript, TheSnowballThrowerTellsTheServer) {
    Start("snowball", "room_interact.lua");
    ASSERT_TRUE(RunUntil([&] { return m_state->IsSnowballActive(); })) << m_server->GetOutput();
    ExpectPassed();
}

TEST_F(RoomInteractScript, TheMenuAndTheMastersClicksSendTheirRequests) {
    Start("menu", "room_menus.lua");
    m_state->OpenPlayerPopMenu(0);
    m_state->OnPopEntry(3);  // add friend
    m_state->OnPopEntry(6);  // blacklist, asked first
    Answer(1);
    m_state->OnAvatarCtlClick(0);
    m_state->OnAvatarCtlClick(0);
    m_state->QueueKickPick(0);
    ExpectPassed();
}

TEST_F(RoomInteractScript, PromoterQuestionsAreAnsweredAndTheirResultsShown) {
    Start("promoter", "room_menus.lua");
    ASSERT_TRUE(RunUntil([&] { return BoxKind() == 6; })) << m_server->GetOutput();
    Answer(3);
    ASSERT_TRUE(RunUntil([&] { return BoxText().find("Pupil") != std::string::npos; }))
        << m_server->GetOutput();
    Answer(4);
    ExpectPassed();
    EXPECT_EQ(m_players.GetLocalPlayer()->hasPromoter, 1);
    EXPECT_EQ(BoxKind(), 1);
}

TEST_F(RoomInteractScript, ThePetMenuSendsTheActionAsTwoWords) {
    Start("pet", "room_menus.lua");
    for (CPlayerInfo* const player : {m_players.GetLocalPlayer(), m_room.GetSeatPlayer(1)}) {
        auto pet   = std::make_unique<CAvatarInfo>();
        pet->petId = 77;
        pet->kind  = 1000120;
        player->SetPet(0, std::move(pet));
        player->SetCarriedPet(0);
    }
    m_players.GetLocalPlayer()->formByte = 255;
    m_state->QueuePetPick(1);
    ASSERT_TRUE(RunUntil([&] { return m_ui.FindControl("Pop_Menu") != nullptr; }));
    m_state->OnMotionPopRow(1);
    auto* const buttons = m_ui.FindControlAs<Ctl2D::CCtlComboButton>("Pop_Button");
    ASSERT_NE(buttons, nullptr);
    buttons->m_onMemberClick.Invoke(buttons, 1);  // "胜利"
    ExpectPassed();
}

TEST_F(RoomInteractScript, ExpressionsAndPosesFromTheServerShowOnTheirSeats) {
    Start("", "room_expressions.lua");
    ASSERT_TRUE(RunUntil([&] {
        return m_state->GetExpressionPicture(0, 0)->IsShownFlag() &&
               m_state->GetExpressionPicture(1, 1)->IsShownFlag();
    })) << m_server->GetOutput();
    EXPECT_FALSE(m_state->GetExpressionPicture(1, 0)->IsShownFlag());
    ExpectPassed();
}

// --- a shared house: its record and its room's garden (house_record.lua, room_garden.lua) ------

TEST_F(RoomScript, TheHouseRecordFollowsEveryHouseMessage) {
    Start("record", "house_record.lua");
    EXPECT_EQ(m_room.m_houseRoom, 1);
    EXPECT_EQ(m_room.m_houseId, 77);
    ASSERT_TRUE(RunUntil([&] {
        return m_house.m_info.m_houseId == 77 && m_house.m_ownIndex == HOUSE_NONE;
    })) << m_server->GetOutput();
    EXPECT_EQ(m_house.m_roomName, Gbk("爱的小屋"));
    EXPECT_EQ(m_house.GetResident(0), nullptr) << "the leave reply came last";
    EXPECT_EQ(m_house.GetResident(1), nullptr) << "resident 1 left";
    ASSERT_NE(m_players.FindPlayer("Bob"), nullptr);
    EXPECT_EQ(m_house.m_info.m_residentName, "Ann");
    EXPECT_EQ(m_house.m_photo.present, 1);
    EXPECT_EQ(m_house.m_photo.partnerItems[9], 120);
    EXPECT_EQ(m_house.m_sceneKind, 1) << "the broadcast after the reply";
    EXPECT_EQ(m_house.m_wallpaper, 400104);
    EXPECT_EQ(m_house.m_pots[1].kind, 9) << "the garden list replaced the entry's pots";
    EXPECT_EQ(m_house.m_pots[0].kind, 0);
    EXPECT_EQ(m_house.m_pots[5].kind, 0);
    m_instance.GetNetHandler()->Send(CMsg(MSG_HOUSE_INFO_REQUEST), 1);
    ExpectPassed();
}

TEST_F(RoomScript, RefusedAndImpossibleHouseMessagesChangeNothing) {
    Start("refusals", "house_record.lua");
    EXPECT_EQ(m_house.m_pots[0].kind, 3) << "the room entry's house part";
    m_instance.GetNetHandler()->Send(CMsg(MSG_HOUSE_INFO_REQUEST), 1);
    ExpectPassed();
    EXPECT_EQ(m_house.m_roomName, "");
    EXPECT_EQ(m_house.m_ownIndex, HOUSE_NONE);
    EXPECT_EQ(m_house.m_sceneKind, HOUSE_NONE);
    EXPECT_EQ(m_house.m_msgIndex, 2);
    EXPECT_EQ(m_house.m_pots[0].kind, 3);
}

TEST_F(RoomScript, AWateredPotAndThePartnersWateringReachTheChat) {
    CChatSysMgr chatSys;  // the room's lines go through it
    Start("water", "room_garden.lua");
    m_state->OnPotPicked(0);
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "你确定为所选植物浇水吗？"; }))
        << m_server->GetOutput();
    m_ui.GetMessageBox()->m_onAnswer.Invoke(3);
    ASSERT_TRUE(RunUntil([&] { return !ChatLines().empty(); })) << m_server->GetOutput();
    EXPECT_EQ(ChatText(), "Ann给植物“苹果树”浇水，增加了1点成长度");
    ExpectPassed();
}

TEST_F(RoomScript, ARipePotIsHarvestedAndItsRewardShown) {
    Start("harvest", "room_garden.lua");
    m_state->OnPotPicked(1);
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "您确定要收获该植物吗？"; }))
        << m_server->GetOutput();
    int32_t reward = -1;
    m_beforeStep   = [&] {
        if (auto* const d = dynamic_cast<CLingquDlg*>(
                m_state->GetGardenDialog(CStateRoom::GardenSlot::Reward))) {
            reward = d->m_value;
        }
    };
    m_ui.GetMessageBox()->m_onAnswer.Invoke(3);
    ASSERT_TRUE(RunUntil([&] { return reward != -1; })) << m_server->GetOutput();
    EXPECT_EQ(reward, 5);
    ExpectPassed();
}

TEST_F(RoomScript, AnEmptyPotIsPlantedGrowsGoesUpALevelAndIsCleared) {
    m_players.GetLocalPlayer()->mMoney = 500;
    Start("plant", "room_garden.lua");
    int32_t percent = -1;
    m_beforeStep    = [&] {
        if (auto* const d =
                dynamic_cast<CPlantDlg*>(m_state->GetGardenDialog(CStateRoom::GardenSlot::Plant))) {
            percent = d->m_percent;
        }
    };
    m_state->OnPotPicked(0);
    ASSERT_TRUE(RunUntil([&] { return m_house.m_potLevel == 2 && m_house.m_pots[0].kind == 0; }))
        << m_server->GetOutput();
    EXPECT_EQ(percent, 80);
    EXPECT_EQ(m_players.GetLocalPlayer()->mMoney, 420);
    EXPECT_EQ(m_house.m_pots[0].noNeeds, 255);
    ExpectPassed();
}

TEST_F(RoomScript, GrowingTogetherAnswersTheInvitationAndCancelWithdrawsTheOwn) {
    Start("co", "room_garden.lua");
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "愿意一起培育吗？"; })) << m_server->GetOutput();
    int32_t doubled = -1;
    m_beforeStep    = [&] {
        if (auto* const d = dynamic_cast<CMyCheckoutDlg*>(
                m_state->GetGardenDialog(CStateRoom::GardenSlot::OwnHarvest))) {
            doubled = d->m_charm;  // the room hands its double byte on second
        }
    };
    m_ui.GetMessageBox()->m_onAnswer.Invoke(3);
    ASSERT_TRUE(RunUntil([&] { return BoxKind() == 3 && doubled != -1; })) << m_server->GetOutput();
    EXPECT_EQ(doubled, 1);
    m_ui.GetMessageBox()->m_onAnswer.Invoke(2);
    ExpectPassed();
}

// --- a house and the seats' small updates (room_house.lua, room_seat_updates.lua) --------

TEST_F(RoomScript, TheSofaSeatsThePlayerAtTheServersPlace) {
    Start("sofa", "room_house.lua");
    m_state->OnHouseObjectPicked(7);
    Vec3 place{};
    ASSERT_TRUE(RoomFurniturePoint(40, 3, false, &place));
    ASSERT_TRUE(RunUntil([&] { return m_state->GetSeatAvatar(1)->position.x == place.x; }))
        << m_server->GetOutput();
    EXPECT_EQ(m_state->GetSeatAvatar(1)->interaction, 0);
    ExpectPassed();
}

TEST_F(RoomScript, ARefusedBedFreesTheFigure) {
    Start("bed", "room_house.lua");
    m_state->OnHouseObjectPicked(5);
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "没有空位置"; })) << m_server->GetOutput();
    EXPECT_EQ(m_state->GetSeatAvatar(1)->interaction, 0);
    ExpectPassed();
}

TEST_F(RoomScript, AHousesBabiesFairyAndTasksReachTheSeatsAndTheBoard) {
    m_house.m_info.m_houseId = 77;  // the player's own house
    Start("news", "room_house.lua");
    ASSERT_TRUE(m_state->HasTaskBoard());
    ASSERT_TRUE(RunUntil([&] { return m_room.m_giftPackAllowed == 1; })) << m_server->GetOutput();
    const CPlayerInfo& own = *m_players.GetLocalPlayer();
    ASSERT_NE(own.GetBaby(), nullptr);
    EXPECT_EQ(own.GetBaby()->value4, 150);
    EXPECT_EQ(m_state->GetSeatAvatar(1)->babyValueA, 100);
    EXPECT_EQ(BoxText(), "您的宝宝已经很疲劳了，赶快回复他(她)的体力吧！");
    EXPECT_EQ(m_state->GetSeatAvatar(0)->babyValueA, 100);
    EXPECT_EQ(m_state->GetSeatAvatar(0)->babyValueB, 7);
    EXPECT_EQ(m_room.GetSeatPlayer(0)->constellationMark, 12);
    EXPECT_EQ(m_state->GetTaskState(), 1);
    ExpectPassed();
}

TEST_F(RoomScript, ATaskDoneInTheOwnHouseTurnsTheBoardToDone) {
    m_house.m_info.m_houseId = 77;
    Start("done", "room_house.lua");
    ASSERT_TRUE(m_state->HasTaskBoard());
    ASSERT_TRUE(RunUntil([&] { return m_room.m_giftPackAllowed == 1; })) << m_server->GetOutput();
    EXPECT_EQ(m_state->GetTaskState(), 1);
    ExpectPassed();
}

TEST_F(RoomScript, TheSeatsFollowTheServersSmallUpdates) {
    Start("", "room_seat_updates.lua");
    ASSERT_TRUE(RunUntil([&] { return m_room.m_giftPackAllowed == 1; })) << m_server->GetOutput();
    const CPlayerInfo& ann = *m_room.GetSeatPlayer(0);
    EXPECT_EQ(ann.suitCode, 777);
    ASSERT_NE(ann.GetBaby(), nullptr);
    EXPECT_EQ(ann.GetBaby()->babyId, 42);
    EXPECT_EQ(m_state->GetSeatAvatar(0)->petValueA, 70);
    EXPECT_EQ(ann.specialFlags[0], 0) << "seat 0's entry was unchanged";
    const CPlayerInfo& own = *m_room.GetSeatPlayer(1);
    EXPECT_EQ(own.specialFlags[0], 1);
    EXPECT_EQ(own.specialFlags[6], 2);
    EXPECT_EQ(own.titleByte, 3);
    EXPECT_EQ(m_players.GetLocalPlayer()->ringSeed, 1234);
    ExpectPassed();
}

// --- seats coming and going, the periodic asks, the boss notice, free mode --------------------

TEST_F(RoomScript, SeatsComingAndGoingAskForTheIntimaciesOnceEach) {
    Start("", "room_stage.lua");
    ASSERT_TRUE(RunUntil([&] { return m_state->GetSeatAvatar(8) != nullptr; }))
        << m_server->GetOutput();
    ExpectPassed();
    EXPECT_EQ(m_state->GetSeatAvatar(2), nullptr);
    EXPECT_EQ(m_state->GetSeatAvatar(8), nullptr) << "the snapshot holds two seats";
    EXPECT_NE(m_state->GetSeatAvatar(0), nullptr);
    EXPECT_NE(m_state->GetSeatAvatar(1), nullptr);
}

TEST_F(RoomScript, TheItemShowIsAskedUntilAnsweredThenThePetBabyAndMailInTurn) {
    // The clock moves only by hand here: at 50 ms a frame, a server slow to answer the second
    // ask would meet a third one.
    m_clockStep = 0;
    Start("", "room_periodic.lua");
    m_state->MainStep();
    m_now += ROOM_ITEM_SHOW_ASK_MS;
    ASSERT_TRUE(RunUntil([&] { return !m_state->IsItemShowPending(); })) << m_server->GetOutput();
    CPlayerInfo& local = *m_players.GetLocalPlayer();
    auto         pet   = std::make_unique<CAvatarInfo>();
    pet->petId         = 5;
    local.SetPet(0, std::move(pet));
    local.SetCarriedPet(0);
    local.SetBaby(std::make_unique<CAvatarLook>());
    m_now += ROOM_MAIL_POLL_MS + 1;
    ExpectPassed();
}

TEST_F(RoomScript, TheBossButtonsAnswerOpensTheNoticeWithTheWaitSplit) {
    Install("TheBossDlg/TheBossDlg.xml");
    Start("", "room_boss.lua");
    Click("TheBoss");
    ASSERT_TRUE(RunUntil([&] { return m_state->GetDialog(RoomDialog::TheBoss) != nullptr; }))
        << m_server->GetOutput();
    EXPECT_EQ(m_players.m_boss.value2, 80);
    EXPECT_EQ(m_players.m_boss.waitBeyondHour, 1400);
    EXPECT_EQ(m_players.m_boss.waitWithinHour, 3600);
    ASSERT_TRUE(RunUntil([&] { return m_players.m_boss.waitWithinHour == 0; }))
        << m_server->GetOutput();
    EXPECT_EQ(m_players.m_boss.waitBeyondHour, 0);
    EXPECT_NE(m_state->GetDialog(RoomDialog::TheBoss), nullptr);
    ExpectPassed();
}

TEST_F(RoomScript, TheDepartDialogAsksForTheSplitAndAnnouncesTheMaterials) {
    Install("MyHouseDlg/AvtDepartDlg.xml");
    std::vector<std::string> boxes;
    struct LinksReset {
        ~LinksReset() { SetGameLinks({}); }
    } const reset;
    GameLinks links;
    links.send = [this](const CMsg& msg, int flag) { m_instance.GetNetHandler()->Send(msg, flag); };
    links.messageBox = [&boxes](int kind, const std::string& text) {
        boxes.push_back(std::to_string(kind) + ":" + GbkToUtf8(text));
    };
    SetGameLinks(std::move(links));
    Start("", "room_depart.lua");
    std::vector<CMyItem> items(1);
    items[0].code = 17379;
    m_state->OpenDialog(RoomDialog::AvtDepart, std::make_unique<CAvtDepartDlg>(17379, items, 0));
    ASSERT_TRUE(RunUntil([&] { return m_ui.FindControl("Depart") != nullptr; }));
    Click("Depart");
    ASSERT_TRUE(RunUntil([&] { return !boxes.empty(); })) << m_server->GetOutput();
    EXPECT_EQ(boxes, std::vector<std::string>{"1:恭喜获得\n 质感绒布\tX 2 \n精灵之翼\tX 5 \n"});
    // The dialog closes and a fresh wardrobe follows (its stand-in closes at once).
    EXPECT_TRUE(RunUntil([&] { return m_state->GetDialog(RoomDialog::AvtDepart) == nullptr; }));
    ExpectPassed();
}

TEST_F(RoomScript, AFreeModeRoomShowsItsProfitsForThePlayersSeated) {
    CFreeModeState::ForgetFirstUse();
    Start("", "room_freemode.lua");
    const auto text = [this](const char* name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? label->GetText() : std::string("<none>");
    };
    EXPECT_TRUE(m_room.m_freeMode.IsActive());
    EXPECT_EQ(text("FMprofit_1"), "10");
    EXPECT_EQ(text("FMLvlChoose"), "NORMAL");
    EXPECT_TRUE(m_ui.FindControl("FMGameLevel")->IsShownFlag());
    ASSERT_TRUE(RunUntil([&] { return m_state->GetSeatAvatar(2) == nullptr; }))
        << m_server->GetOutput();
    EXPECT_EQ(text("FMprofit_1"), "3");
    ExpectPassed();
}

// --- entering ------------------------------------------------------------------------------------

// The script checks each kind's requests in order; the room's own part is what it shows.
TEST_F(RoomScript, EachKindOfRoomSendsItsEntryRequestsInOrder) {
    Start("normal", "room_entry.lua");
    EXPECT_TRUE(m_state->HasEntered());
    EXPECT_FALSE(m_ui.FindControl("win_nvm_ring")->IsShownFlag());
    ExpectPassed();
}

TEST_F(RoomScript, AKeyMusicMasterNamesTheRoomsRingsByItem) {
    Start("key_music", "room_entry.lua");
    EXPECT_TRUE(m_ui.FindControl("win_nvm_ring")->IsShownFlag());
    ExpectPassed();
}

TEST_F(RoomScript, APartnerChannelsRoomLocksItsButtonsAndSaysSo) {
    m_room.m_channelKind = CHANNEL_KIND_PARTNER;
    Start("partner", "room_entry.lua");
    for (const char* name : {"ready", "start", "look", "play", "cancel_ready"}) {
        EXPECT_FALSE(m_ui.FindControl(name)->IsShownFlag()) << name;
    }
    ExpectPassed();
}

TEST_F(RoomScript, ACountdownRoomStartsItsClockAtTheEntry) {
    Start("countdown", "room_entry.lua");
    EXPECT_TRUE(m_state->IsCountdownShown());
    EXPECT_EQ(m_state->GetCountdownDeadline(), m_now + ROOM_COUNTDOWN_MS);
    ExpectPassed();
}

// The room's chat row is the chat manager's: the line typed goes to the room, and the room's
// echo lands in the all-players list.
TEST_F(RoomScript, TheRoomsChatRowSendsTheLineAndShowsItsEcho) {
    CChatSysMgr chat;
    ChatHooks   hooks;
    hooks.stateId  = [] { return 6; };
    hooks.localNow = [this] { return m_now; };
    chat.SetHooks(std::move(hooks));
    m_instance.GetNetHandler()->AddHandler([&chat](CMsg& msg) {
        msg.Clear();
        chat.OnMsg(msg);
    });
    Start("chat", "room_entry.lua");
    Type("ChatEdit", "hello");
    PressEnter("ChatEdit");
    EXPECT_TRUE(RunUntil([&] {
        const std::vector<std::string> lines = ChatLines();
        return std::find(lines.begin(), lines.end(), "player:hello") != lines.end();
    })) << m_server->GetOutput();
    ExpectPassed();
    m_state.reset();  // before the chat manager goes
}

// Without a seat, or told to leave at once, the room sends nothing and goes to the hall.
TEST_F(RoomScript, AnEntryWithoutASeatSendsNothingAndGoesToTheHall) {
    for (const char* scriptCase : {"refused", "at_once"}) {
        SCOPED_TRACE(scriptCase);
        m_room.m_kept = std::string(scriptCase) == "at_once" ? 0 : 1;
        Start(scriptCase, "room_entry.lua");
        EXPECT_EQ(m_state->IsEntryAborted(), std::string(scriptCase) == "refused");
        ASSERT_TRUE(RunUntil([&] { return m_state->HasRequestedNext(); })) << m_server->GetOutput();
        EXPECT_EQ(m_state->GetNextState(), ROOM_STATE_HALL);
        m_instance.GetNetHandler()->Close();
        ExpectPassed();
        m_state.reset();
        m_room.m_roomNumber = ROOM_NONE;
    }
}

}  // namespace
