// The community hall on its sample layout: which messages reach which handler on which page,
// the area walks with their codes, the back handler, the lobby page's player lists, and the
// entries from the server selection and from a room against the test server's script.

#include "TestPaths.h"
#include "dialog/lobby/OptionDlg.h"
#include "state/hall/StateCommunityHall.h"
#include "state/myhouse/StateMyHouse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "CaptureDevice.h"
#include "IdleState.h"
#include "MsgWriter.h"
#include "ScriptServerRun.h"
#include "ScriptSessionSupport.h"
#include "StateScreenFixture.h"
#include "dialog/DialogBase.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/FangGuaJiDlg.h"
#include "2DControl/CtlTip.h"
#include "dialog/task/DailyTaskDlg.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "sound/SoundTables.h"
#include "sound/SysMusic.h"
#include "system/CameraMgr.h"
#include "system/LightNode.h"
#include "system/SceneMgr.h"
#include "system/TextureMgr.h"
#include "testserver/TestServerProcess.h"
#include "world/StageScene.h"

namespace {

// A dialog that notes where each message it is handed starts and then reads it to its end.
class CRecordingDialog : public CDialogBase {
public:
    void OnMsg(CMsg* msg) override {
        rewound.push_back(msg->GetRemaining() + MSG_HEADER_SIZE == msg->GetSize());
        std::vector<uint8_t> rest(msg->GetRemaining());
        msg->ReadData(rest.data(), rest.size());
    }
    std::vector<bool> rewound;
};

// A user entering the hall channel (2026).
CMsg Entered(const std::string& name, uint16_t level, uint8_t gender = 1, uint8_t device = 1,
             int32_t hidden = 0) {
    return MsgWriter(MSG_CHANNEL_USER_ENTER)
        .str(name)
        .u16(level)
        .u8(gender)
        .u8(device)
        .u32(0)  // badge
        .i32(0)  // fame
        .u8(0)
        .u8(0)
        .i32(hidden)
        .Get();
}

CMsg Users(uint8_t pending) {
    return MsgWriter(MSG_CHANNEL_USERS).i32(0).u8(pending).Get();
}

CMsg NameAndInt(uint16_t id, const std::string& name, int32_t value) {
    return MsgWriter(id).str(name).i32(value).Get();
}

class StateCommunityHall : public CStateScreenFixture {
protected:
    StateCommunityHall() {
        Install("StateCommunityHall/StateCommunityHall.xml");
        Install("StateCommunityHall/PopMenu.xml");
        Install("ActiveDegree/ActiveDegree.xml");  // the hub of each lobby entry
        m_net->Connect("127.0.0.1", 9000);
        m_players.m_bossNotice = 0;  // the run's boss greeting: HallScript shows it in line
    }
    ~StateCommunityHall() override { m_hall.reset(); }

    // The hall entered with no state before it and that area transition code: without one it
    // starts on the square.
    void Enter(int32_t code = 0) {
        m_states.m_hallAction = code;
        m_hall                = std::make_unique<CStateCommunityHall>();
        m_hall->Initialize();
        Step();
    }
    // The installed hall layout, changed by `edit` before the hall reads it.
    void EditLayout(const std::function<void(std::string&)>& edit) {
        const std::filesystem::path layout =
            m_dir.Path() / "Datas" / "UI" / "StateCommunityHall" / "StateCommunityHall.xml";
        std::string text;
        {
            std::ifstream in(layout, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        edit(text);
        std::ofstream(layout, std::ios::binary | std::ios::trunc) << text;
    }
    // The state manager switched from `previous` to the hall, as a player's way there does.
    void ComeFrom(int32_t previous) {
        for (const int32_t id : {previous, STATE_COMMUNITY_HALL}) {
            m_states.SetStateFactory(id, [] { return std::make_unique<CIdleState>(); });
            m_states.RequestState(id);
            m_states.Update();
        }
        ASSERT_EQ(m_states.GetPreviousId(), previous);
    }
    void Step(uint32_t ms = 20) {
        Frame(ms);
        m_ui.RenderFade();
        m_hall->MainStep();
    }
    bool StepUntil(const std::function<bool()>& done, int frames = 400) {
        for (int i = 0; i < frames && !done(); ++i) {
            Step();
        }
        return done();
    }
    void Deliver(CMsg msg) {
        msg.Clear();
        m_hall->OnMessage(msg);
    }
    void RunCode(int32_t code) {
        m_states.m_hallAction = code;
        m_hall->RunAreaTransition();
    }
    void ToLobbyPage() {
        RunCode(5);
        ASSERT_EQ(m_hall->GetPage(), HALL_PAGE_LOBBY);
        m_ui.CloseMessageBox();
        m_net->sent.clear();
    }
    Ctl2D::CCtlReportList* List(const std::string& name) {
        return m_ui.FindControlAs<Ctl2D::CCtlReportList>(name);
    }
    const Ctl2D::ListCell& Cell(const std::string& list, int32_t row, int32_t column) {
        return List(list)->GetRowData(row)->cells[static_cast<size_t>(column)];
    }
    std::string Text(const std::string& list, int32_t row, int32_t column) {
        return GbkToUtf8(Cell(list, row, column).text);
    }
    std::vector<std::string> Names(const std::string& list) {
        std::vector<std::string> names;
        for (int32_t row = 0; row < List(list)->GetItemCount(); ++row) {
            std::string key;
            List(list)->GetCellText(row, 0, &key);
            names.push_back(GbkToUtf8(key));
        }
        return names;
    }
    size_t SentCount(uint16_t id) const {
        size_t count = 0;
        for (const CMsg& msg : m_net->sent) {
            count += msg.GetID() == id ? 1 : 0;
        }
        return count;
    }

    CPlayerInfoMgr                       m_players;
    CMyItemList                          m_items;  // reads the item lists before the hall
    CCameraMgr                           m_cameras;
    CSongListMgr                         m_songs;
    std::unique_ptr<CStateCommunityHall> m_hall;
};

TEST_F(StateCommunityHall, EachPageAnswersItsOwnIds) {
    struct Case {
        int32_t     code;  // the transition that sets the page; 0: stay on the square
        uint16_t    id;
        const char* route;  // "" when no handler of the hall takes it
    };
    const Case CASES[] = {
        {0, MSG_STUDENT_ANSWER_SENT, "OnStudentAnswerSent"},
        {0, 2164, "OnBossValuesAck"},
        {0, MSG_FAMILY_ITEMS, "OnFamilyItemsAck"},
        {0, MSG_PLAYER_INFO, "CPlayerInfoMgr::OnMsg"},
        {0, 13042, "OnPlantListAck"},
        {0, MSG_CHANNEL_USERS, ""},
        {0, 2003, ""},
        {5, MSG_CHANNEL_USERS, "OnChannelUserListAck"},
        {5, 2003, "OnRoomListAck"},
        {5, MSG_FAMILY_ITEMS, ""},
        {5, MSG_EVENT_VALUE, "OnEventAck"},
        {5, MSG_FAMILY_REFRESH, "RefreshFamilyList"},
        {5, 13042, ""},
        {7, MSG_FAMILY_ITEMS, "OnFamilyItemsAck"},
        {7, MSG_FRIEND_LIST, ""},
        {7, MSG_ITEM_LIST_APPEND, "OnItemListAck"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.id));
        Enter();
        if (c.code != 0) {
            RunCode(c.code);
        }
        Deliver(CMsg(c.id));
        EXPECT_STREQ(m_hall->GetLastRoute(), c.route);
        m_hall.reset();
    }
}

// The panels of the shop street and the wedding area share one place: only the panel of the
// area walked to shows. The lobby page takes the bottom bar's place, which would show through
// it and take its clicks.
TEST_F(StateCommunityHall, OnlyTheAreasPanelShowsAndTheLobbyPageTakesTheBarsPlace) {
    struct Case {
        int32_t     code;   // the transition; 0: the square
        const char* panel;  // the panel shown; null: none
        bool        bar;
    };
    const Case CASES[] = {
        {0, nullptr, true},
        {4, "shopwin", true},
        {3, "weddingwin", true},
        {5, nullptr, false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.code);
        Enter();
        if (c.code != 0) {
            RunCode(c.code);
        }
        for (const char* panel : {"shopwin", "weddingwin", "housewin"}) {
            EXPECT_EQ(m_ui.FindControl(panel)->IsShownFlag(),
                      c.panel != nullptr && std::string(c.panel) == panel)
                << panel;
        }
        EXPECT_EQ(m_ui.FindControl("hallwin0")->IsShownFlag(), c.bar);
        m_hall.reset();
    }
}

// On the lobby page the award exchange dialog reads a message only when no other reader of
// the page is open.
TEST_F(StateCommunityHall, TheAwardExchangeReadsWhatNoOtherLobbyDialogTook) {
    Enter();
    ToLobbyPage();
    auto  award = std::make_unique<CRecordingDialog>();
    auto* a     = award.get();
    m_hall->OpenDialog(HallDialog::AwardExchange, std::move(award));
    m_hall->OpenDialog(HallDialog::Mail, std::make_unique<CRecordingDialog>());
    Deliver(NameAndInt(MSG_LEVEL_HIDDEN, "nobody", 1));
    EXPECT_TRUE(a->rewound.empty()) << "the mail dialog is open";
    m_hall->OpenDialog(HallDialog::Mail, nullptr);
    ASSERT_NE(m_states.GetPopup(CActiveDegreeDlg::HUB_SLOT), nullptr) << "each lobby entry's hub";
    Deliver(NameAndInt(MSG_LEVEL_HIDDEN, "nobody", 1));
    EXPECT_TRUE(a->rewound.empty()) << "nor while the activity hub is open";
    m_states.SetPopup(CActiveDegreeDlg::HUB_SLOT, nullptr);
    Deliver(NameAndInt(MSG_LEVEL_HIDDEN, "nobody", 1));
    EXPECT_EQ(a->rewound, std::vector<bool>{true});
}

// A message the hall answers on every page still reaches the open dialogs of the page.
TEST_F(StateCommunityHall, AMessageOfEveryPageStillReachesThePagesDialogs) {
    for (const bool lobby : {true, false}) {
        SCOPED_TRACE(lobby ? "lobby page" : "square");
        Enter();
        if (lobby) {
            ToLobbyPage();
        }
        auto  mail = std::make_unique<CRecordingDialog>();
        auto* m    = mail.get();
        m_hall->OpenDialog(HallDialog::Mail, std::move(mail));
        Deliver(MsgWriter(MSG_EVENT_VALUE).i32(0).i32(0).i32(7).str("").Get());
        EXPECT_EQ(m->rewound, std::vector<bool>{true});
        if (!lobby) {
            // Once, though the couple dialogs also read it after the hall's question.
            auto  marriage = std::make_unique<CRecordingDialog>();
            auto* d        = marriage.get();
            m_hall->OpenDialog(HallDialog::Marriage, std::move(marriage));
            Deliver(MsgWriter(MSG_COUPLE_APPLY_ASK).u8(0).i32(0).Get());
            EXPECT_EQ(d->rewound, std::vector<bool>{true});
        }
        m_hall.reset();
    }
}

TEST_F(StateCommunityHall, EveryDialogGetsTheMessageFromTheStartOfItsBody) {
    Enter();
    ToLobbyPage();
    auto  mail   = std::make_unique<CRecordingDialog>();
    auto  item   = std::make_unique<CRecordingDialog>();
    auto  option = std::make_unique<CRecordingDialog>();
    auto* m      = mail.get();
    auto* i      = item.get();
    auto* o      = option.get();
    m_hall->OpenDialog(HallDialog::Mail, std::move(mail));
    m_hall->OpenDialog(HallDialog::Item, std::move(item));
    m_hall->OpenDialog(HallDialog::Options, std::move(option));
    Deliver(NameAndInt(MSG_LEVEL_HIDDEN, "nobody", 1));
    EXPECT_EQ(m->rewound, std::vector<bool>{true});
    EXPECT_EQ(i->rewound, std::vector<bool>{true}) << "after the mail dialog read it all";
    EXPECT_EQ(o->rewound, std::vector<bool>{true});

    // A dialog opened into a held slot replaces the old one.
    auto  second = std::make_unique<CRecordingDialog>();
    auto* s      = second.get();
    m_hall->OpenDialog(HallDialog::Mail, std::move(second));
    EXPECT_EQ(m_hall->GetDialog(HallDialog::Mail), s);
}

TEST_F(StateCommunityHall, TransitionsActByCode) {
    struct Case {
        int32_t code;
        int32_t page;  // after the transition
        int32_t next;  // the state the hall leaves for; -1 none
    };
    const Case CASES[] = {
        {1, 0, STATE_WEB},
        {3, 2, -1},
        {4, 3, -1},
        {5, HALL_PAGE_LOBBY, -1},
        {6, 5, 23},
        {7, HALL_PAGE_HOUSE, -1},
        {8, HALL_PAGE_SQUARE, STATE_LOBBY_SEL},
        {47, HALL_PAGE_SQUARE, STATE_LOBBY_SEL},
        {9, HALL_PAGE_SQUARE, -1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.code);
        Enter();
        RunCode(c.code);
        EXPECT_EQ(m_hall->GetPage(), c.page);
        EXPECT_EQ(m_states.m_hallPage, c.page) << "mirrored";
        EXPECT_EQ(m_hall->GetNextState(), c.next);
        EXPECT_EQ(m_hall->IsLeaveArmed(), c.next != -1);
        m_hall.reset();
    }
}

TEST_F(StateCommunityHall, TheCameraOfAnArrivalSetsItsPage) {
    struct Case {
        int32_t code;
        int32_t page;
        Vec3    eye;
    };
    const Case CASES[] = {
        {9, 3, {-107, 11, -82}}, {10, 4, {-22, 258, -145}},  {11, 5, {170, 106, 105}},
        {12, 6, {61, 10, -208}}, {13, 2, {-174, 31, -168}},  {14, 0, {45, 44, -9}},
        {15, 1, {-112, 31, 78}}, {0, -1, {-180, 254, -604}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.code);
        Enter(c.code);
        EXPECT_EQ(m_hall->GetPage(), c.page);
        EXPECT_EQ(m_cameras.GetCurrentCamera(), nullptr) << "the default camera";
        const Vec3 eye = m_cameras.GetActiveCamera()->GetEye();
        EXPECT_NEAR(eye.x, c.eye.x, 0.01f);
        EXPECT_NEAR(eye.y, c.eye.y, 0.01f);
        EXPECT_NEAR(eye.z, c.eye.z, 0.01f);
        EXPECT_NEAR(m_cameras.m_fov, CStateCommunityHall::HALL_FOV, 1e-6f);
        m_hall.reset();
    }
}

// The hall as the client runs it, with a scene manager drawing the square in 3D.
class StateCommunityHallScene : public StateCommunityHall {
protected:
    ~StateCommunityHallScene() override { m_hall.reset(); }  // unlinks its light first

    const CLightNode* RootLight() const {
        for (const CSceneNode* node = m_sceneMgr.GetRoot()->GetFirstChild(); node != nullptr;
             node                   = node->GetNextSibling()) {
            if (const auto* const light = dynamic_cast<const CLightNode*>(node)) {
                return light;
            }
        }
        return nullptr;
    }

    CSceneMgr m_sceneMgr;
};

TEST_F(StateCommunityHallScene, AWhiteLightShinesOnTheSquareUntilTheHallLeaves) {
    Enter();
    const CLightNode* const light = RootLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->m_type, 1) << "directional";
    EXPECT_FLOAT_EQ(light->m_diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(light->m_diffuse.g, 1.0f);
    EXPECT_FLOAT_EQ(light->m_diffuse.b, 1.0f);
    const Vec3 direction = light->GetDirection();
    EXPECT_FLOAT_EQ(direction.x, -1.0f);
    EXPECT_FLOAT_EQ(direction.y, -1.0f);
    EXPECT_FLOAT_EQ(direction.z, 1.0f);
    m_hall->Exit();
    EXPECT_EQ(RootLight(), nullptr);
}

TEST_F(StateCommunityHall, AWalkFromTheSquareArrivesAtTheDanceRooms) {
    Enter();
    ASSERT_TRUE(StepUntil([&] { return m_hall->GetScene()->m_walkStep == 1; }));
    m_hall->GetScene()->m_walkStep = 0;
    m_hall->PickedArea(4);
    EXPECT_EQ(m_states.m_hallAction, 0) << "no walk before the camera rests on the square";
    ASSERT_TRUE(StepUntil([&] { return m_hall->GetScene()->m_walkStep == 1; }));

    m_hall->PickedArea(4);
    EXPECT_EQ(m_states.m_hallAction, 5);
    EXPECT_EQ(m_hall->GetScene()->m_walkStep, 2);
    m_hall->OnBack();
    EXPECT_EQ(m_states.m_hallAction, 5) << "the back key waits for the walk";
    ASSERT_TRUE(StepUntil([&] { return m_hall->GetPage() == HALL_PAGE_LOBBY; }));
    EXPECT_EQ(m_states.m_hallAction, 0);
    EXPECT_EQ(m_hall->GetTransitionRunning(), 0u);
    EXPECT_EQ(SentCount(MSG_CHANNEL_USERS_REQUEST), 2u) << "the start, and the first lobby entry";
}

// The hall's scene takes one step a frame, in the main step; drawing the 3D pass moves nothing:
// a walk step of 3 reaches 5 two frames later.
TEST_F(StateCommunityHall, TheHallSceneStepsOnceAFrame) {
    Enter();
    ASSERT_TRUE(StepUntil([&] { return m_hall->GetScene()->m_walkStep == 1; }));
    m_hall->GetScene()->m_walkStep = 3;
    m_hall->Render3D();
    EXPECT_EQ(m_hall->GetScene()->m_walkStep, 3);
    Step();
    EXPECT_EQ(m_hall->GetScene()->m_walkStep, 4);
}

// A marker on the square opens the daily task of its slot; a player signed up for a partner
// contest is told to wait, and neither a marker nor an area takes them off the square.
TEST_F(StateCommunityHall, ATaskMarkerOpensItsTaskUnlessThePlayerWaitsForAContest) {
    Install("DailyTaskDlg/DailyTaskDlg.xml");
    CPartnerMgr partner;
    m_players.GetMissionSlot(0).code = 5;
    Enter();
    ASSERT_TRUE(StepUntil([&] { return m_hall->GetScene()->m_walkStep == 1; }));

    const int signedUp = 1;
    partner.SetSignedUp(&signedUp);
    for (const int32_t pick : {32, 4}) {
        SCOPED_TRACE(pick);
        m_hall->PickedArea(pick);
        EXPECT_EQ(BoxText(), "您正处于报名状态，请在大厅等候自动匹配对手。");
        EXPECT_EQ(m_hall->GetDialog(HallDialog::DailyTask), nullptr);
        EXPECT_EQ(m_states.m_hallAction, 0);
        m_ui.CloseMessageBox();
    }
    m_hall->PickedArea(39);  // a spot between the markers: no box
    EXPECT_EQ(BoxKind(), -1);

    const int notSignedUp = 0;
    partner.SetSignedUp(&notSignedUp);
    m_hall->PickedArea(32);
    const auto* const task =
        dynamic_cast<const CDailyTaskDlg*>(m_hall->GetDialog(HallDialog::DailyTask));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetTaskId(), 5);
    EXPECT_EQ(m_hall->GetScene()->m_walkStep, 1) << "the player stays on the square";
}

// The hall asks for the item catalogue on the first entry of a login, so names show before the
// mall is ever opened; later entries do not ask again.
TEST_F(StateCommunityHall, TheFirstEntryChecksTheItemCatalogueOnce) {
    CItemInfoMgr catalogue;
    catalogue.SetCacheDir(m_dir.Path());
    for (const size_t asked : {size_t{1}, size_t{0}}) {
        m_net->sent.clear();
        Enter();
        EXPECT_EQ(SentCount(MSG_CATALOGUE_STAMP_CHECK), asked);
        m_hall.reset();
    }
}

// A badge list that reaches the hall before any dialog or room has read the honour table still
// files its progress by series: the hall's entry reads the table.
TEST_F(StateCommunityHall, TheEntryReadsTheHonourTableSoBadgeRepliesFileTheirProgress) {
    std::filesystem::create_directories(m_dir.Path() / "Datas");
    WriteWholeFile(m_dir.Path() / "Datas" / "HonourInfo.txt",
                   std::string("100120 500 t1 x1\n100130 600 t2 x2\n"));
    Enter();
    CMsg badges = MsgWriter(MSG_BADGE_LIST)
                      .i32(0)
                      .str("Ann")
                      .u8(0)
                      .i32(1)
                      .i32(100130)
                      .i32(3)
                      .u8(0)
                      .i32(10)
                      .Get();
    badges.Clear();
    m_players.OnBadgeList(badges);
    const BadgeEntry* const entry = m_players.FindBadgeEntry("Ann");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->progress.size(), 2u);
    EXPECT_EQ(entry->progress[0].code, 500);
    EXPECT_EQ(entry->progress[0].percent, 0);
    EXPECT_EQ(entry->progress[1].code, 600);
    EXPECT_EQ(entry->progress[1].percent, 30);
}

// From a play, the mall, a house or the web state one of the small loading pictures shows at
// once in the bottom right corner; from the server selection or a room none does.
TEST_F(StateCommunityHall, ASmallLoadingPictureShowsWhenComingFromAPlayTheMallAHouseOrTheWeb) {
    InstallSmallLoadingPictures();
    auto* const device = static_cast<CCaptureDevice*>(m_render.GetDevice());
    CTextureMgr textures(&m_render);
    const struct {
        int32_t previous;
        bool    shown;
    } CASES[] = {{10, true}, {13, true}, {STATE_SHOP, true}, {STATE_MY_HOUSE, true},
                 {STATE_WEB, true}, {STATE_COHABIT_HOUSE, true}, {STATE_LOBBY_SEL, false},
                 {STATE_ROOM, false}, {STATE_FAMILY_CENTER, false}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.previous);
        ASSERT_NO_FATAL_FAILURE(ComeFrom(c.previous));
        device->draws.clear();
        device->ClearCalls();
        m_hall = std::make_unique<CStateCommunityHall>();
        ExpectSmallLoadingPicture(c.shown);
        m_hall.reset();
    }
}

// The lobby page's first entry of a visit leaves the last room behind and ends the server
// selection's offer of the first lessons; back from a room, a play or the mall the next track
// starts where the music stopped.
TEST_F(StateCommunityHall, TheLobbyPagesFirstEntryLeavesTheRoomAndTheLessonsBehind) {
    CSoundMgr sound;
    const struct {
        int32_t previous;
        bool    newTrack;
    } CASES[] = {{STATE_ROOM, true}, {10, true}, {STATE_SHOP, true}, {STATE_LOBBY_SEL, false},
                 {STATE_FAMILY_CENTER, false}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.previous);
        ASSERT_NO_FATAL_FAILURE(ComeFrom(c.previous));
        sound.SetMusicStopped(true);
        m_config.m_stateBytes[2] = 1;
        m_room.m_roomNumber      = 3;
        m_room.m_roomName        = "old";
        Enter();
        if (m_hall->GetPage() != HALL_PAGE_LOBBY) {
            RunCode(5);
        }
        ASSERT_EQ(m_hall->GetPage(), HALL_PAGE_LOBBY);
        EXPECT_EQ(m_config.m_stateBytes[2], 255);
        EXPECT_EQ(m_room.m_roomNumber, ROOM_NONE);
        EXPECT_TRUE(m_room.m_roomName.empty());
        EXPECT_EQ(!sound.IsMusicStopped(), c.newTrack);
        m_hall.reset();
    }
}

// The day's task list and the house tasks are asked for each while still to come.
TEST_F(StateCommunityHall, TheEntryAsksForTheTaskListAndTheHouseTasksEachWhileStillToCome) {
    const struct {
        uint8_t taskList, houseTasks;
    } CASES[] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(std::to_string(c.taskList) + " " + std::to_string(c.houseTasks));
        m_players.m_taskListPending   = c.taskList;
        m_players.m_houseTasksPending = c.houseTasks;
        m_net->sent.clear();
        Enter();
        EXPECT_EQ(SentCount(MSG_TASK_LIST_REQUEST), c.taskList);
        EXPECT_EQ(SentCount(MSG_TASK_MARKS_REQUEST), c.taskList);
        EXPECT_EQ(SentCount(MSG_HOUSE_TASKS_REQUEST), c.houseTasks);
        EXPECT_EQ(SentCount(MSG_HOUSE_TASK_STATES_REQUEST), c.houseTasks);
        m_hall.reset();
    }
}

// The login's first entry shows the options once, and the lobby page then asks for no reward
// check; a later entry asks for it and shows no options.
TEST_F(StateCommunityHall, TheLoginsFirstEntryOpensTheOptionsOnceWithoutARewardCheck) {
    Install("OptionDlg/OptionDlg.xml");
    m_config.m_firstEntryNotice = 1;
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first);
        m_net->sent.clear();
        Enter();
        EXPECT_EQ(dynamic_cast<COptionDlg*>(m_hall->GetDialog(HallDialog::Options)) != nullptr,
                  first);
        EXPECT_EQ(m_config.m_firstEntryNotice, 0);
        RunCode(5);
        EXPECT_EQ(SentCount(MSG_REWARD_CHECK), first ? 0u : 1u);
        m_hall.reset();
    }
}

// Back from a passed certification the gift is told as the walk onto the square ends, not while
// the hall's entry is still answered.
TEST_F(StateCommunityHall, APassedCertificationsGiftIsToldWhenTheWalkArrives) {
    CAngelBadgeMgr badges;
    badges.returned = 1;
    badges.passed   = 1;
    Enter(14);
    ASSERT_NE(m_hall->GetPage(), HALL_PAGE_SQUARE);
    Deliver(MsgWriter(MSG_FAMILY_ITEMS).i32(0).i32(0).Get());
    EXPECT_EQ(BoxText(), "");
    ASSERT_TRUE(StepUntil([&] { return m_hall->GetPage() == HALL_PAGE_SQUARE; }));
    EXPECT_EQ(BoxKind(), 1);
    EXPECT_EQ(BoxText(), "恭喜获得天使大礼包，请去邮箱查看");
    EXPECT_EQ(badges.returned, 0);
    EXPECT_EQ(badges.passed, 0);
}

// The mailbox is asked for anew every five minutes and on the next visit: what the cache held
// goes, so a mail deleted elsewhere is not counted again.
TEST_F(StateCommunityHall, TheMailboxIsEmptiedForEachPollAndOnLeaving) {
    CMailCache mails;
    const auto putOne = [&] {
        MailRecord mail;
        mail.mailId = 7;
        mails.Put(mail);
    };
    putOne();
    Enter();
    ToLobbyPage();
    Step();
    EXPECT_EQ(mails.Count(), 1u);
    Step(CStateCommunityHall::MAIL_POLL_MS + 1);
    EXPECT_EQ(SentCount(MSG_MAIL_LIST_REQUEST), 1u);
    EXPECT_EQ(mails.Count(), 0u);
    putOne();
    m_hall->Exit();
    EXPECT_EQ(mails.Count(), 0u);
}

// Leaving the hall takes its anti-idle notice with the pictures it is drawn from.
TEST_F(StateCommunityHall, LeavingTakesTheAntiIdleNoticeAlong) {
    Install("FangGuaJiDlg/FangGuaJiDlg.xml");
    Enter();
    m_room.m_idleCheckFailed = 1;
    Step();
    ASSERT_NE(m_states.GetPopup(CFangGuaJiDlg::POPUP_SLOT), nullptr);
    m_hall->Exit();
    EXPECT_EQ(m_states.GetPopup(CFangGuaJiDlg::POPUP_SLOT), nullptr);
}

// The room cards are the one part of the lobby page the hall cannot do without: a layout that
// lacks a card's control stops with its name; a missing task marker is allowed.
TEST_F(StateCommunityHall, ALayoutWithoutARoomCardsControlStopsWithItsName) {
    const struct {
        const char* element;  // the opening of the element taken out of the layout
        const char* error;    // "" : the hall loads
    } CASES[] = {
        {"<CheckBox name=\"roomchk2\"", "Can't find control: Name=roomchk2"},
        {"<Label name=\"LTRoom1\"", "Can't find control:Name=LTRoom1"},
        {"<Window name=\"task3\"", ""},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.element);
        Install("StateCommunityHall/StateCommunityHall.xml");
        EditLayout([&](std::string& text) {
            const size_t from = text.find(c.element);
            ASSERT_NE(from, std::string::npos);
            text.erase(from, text.find("/>", from) + 2 - from);
        });
        m_hall = std::make_unique<CStateCommunityHall>();
        std::string error;
        try {
            m_hall->Initialize();
        } catch (const CMrvException& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        m_hall.reset();
    }
}

// The lobby page's two views: the list view hides the own figure, and going back to the figure
// view shows it again once the switch has played.
TEST_F(StateCommunityHall, BackFromTheListViewTheOwnFigureShowsAgain) {
    Enter();
    ToLobbyPage();
    const auto shown = [&](const char* name) { return m_ui.FindControl(name)->IsShownFlag(); };
    Click("ListShow");
    EXPECT_FALSE(shown("AvatarShow"));
    ASSERT_TRUE(shown("AvtShow"));
    Click("AvtShow");
    EXPECT_TRUE(m_ui.FindControl("ListShow")->IsDisabled()) << "until the switch has played";
    EXPECT_TRUE(StepUntil([&] { return shown("AvatarShow"); }));
    EXPECT_FALSE(m_ui.FindControl("ListShow")->IsDisabled());
}

// The couple dialogs open over a still wedding area: its fades stop, and a boy is refused the
// intimate friends' dialog.
TEST_F(StateCommunityHall, TheCoupleDialogsStopTheWeddingAreasFades) {
    Install("MerryDlg/MerryDlg.xml");
    Install("IntimateFriend/IntimateFriend.xml");
    const struct {
        const char* button;
        uint8_t     gender;
        int32_t     page;  // the page after the click
    } CASES[] = {{"wedding1", 1, HALL_PAGE_MARRIAGE},
                 {"wedding2", 0, HALL_PAGE_INTIMATE},
                 {"wedding2", 1, 2}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(c.gender));
        Enter();
        CPlayerInfo own;
        SetText(own.nickname, "Ace");
        own.gender = c.gender;
        m_players.AddPlayer(own, true, false);
        RunCode(3);
        m_ui.CloseMessageBox();
        auto* const fade = dynamic_cast<Ctl2D::CCtlEffect*>(m_ui.FindEffect("tranwedding1"));
        ASSERT_NE(fade, nullptr);
        ASSERT_TRUE(fade->IsRunning());
        Click(c.button);
        EXPECT_EQ(m_hall->GetPage(), c.page);
        EXPECT_EQ(fade->IsRunning(), c.page == 2);
        EXPECT_EQ(BoxText(), c.page == 2 ? "男生不能使用" : "");
        m_hall.reset();
    }
}

TEST_F(StateCommunityHall, AServerThatClosesAsTheLeaveArrivesStillLetsThePlayerGo) {
    Enter();
    ASSERT_TRUE(StepUntil([&] { return m_hall->GetScene()->m_walkStep == 1; }));
    m_hall->OnBack();
    m_net->dropOnSend = true;
    ASSERT_TRUE(StepUntil([&] { return SentCount(MSG_SERVER_LEAVE) > 0; }));
    EXPECT_EQ(m_states.GetRequestedId(), STATE_LOBBY_SEL);
}

// The lobby page's door to the own house closes the page on its way out: without its closing
// effects the leave, which waits for them on this page, never came.
TEST_F(StateCommunityHall, TheLobbyPagesHouseDoorClosesThePageOnItsWayOut) {
    Enter();
    ToLobbyPage();
    auto* const closing = dynamic_cast<Ctl2D::CCtlEffect*>(m_ui.FindEffect("tranwin12"));
    ASSERT_NE(closing, nullptr);
    ASSERT_FALSE(closing->IsRunning());
    Click("3dentermyhouse");
    EXPECT_EQ(m_hall->GetNextState(), STATE_MY_HOUSE_ID);
    EXPECT_EQ(BoxKind(), 0);
    EXPECT_TRUE(closing->IsRunning()) << "the page closes as the player leaves";
}

TEST_F(StateCommunityHall, TheMallsDoorLeadsIntoTheMallAfterTheFade) {
    Enter();
    ASSERT_TRUE(StepUntil([&] { return m_hall->GetScene()->m_walkStep == 1; }));
    Click("shop1");
    EXPECT_EQ(m_hall->GetNextState(), STATE_SHOP);
    EXPECT_EQ(BoxKind(), 0);
    EXPECT_TRUE(StepUntil([&] { return m_states.GetRequestedId() == STATE_SHOP; }));
}

TEST_F(StateCommunityHall, BackActsByPage) {
    // On the square: the walk back to the server selection, which leaves once.
    Enter();
    ASSERT_TRUE(StepUntil([&] { return m_hall->GetScene()->m_walkStep == 1; }));
    m_hall->OnBack();
    EXPECT_EQ(m_states.m_hallAction, static_cast<int32_t>(HALL_CODE_LEAVE_HALL));
    EXPECT_EQ(m_hall->GetNextState(), STATE_LOBBY_SEL);
    m_net->sent.clear();
    ASSERT_TRUE(StepUntil([&] { return SentCount(MSG_SERVER_LEAVE) > 0; }));
    for (int i = 0; i < 10; ++i) {
        Step();
    }
    EXPECT_EQ(SentCount(MSG_SERVER_LEAVE), 1u) << "once, not every frame until the switch";
    EXPECT_EQ(m_states.GetRequestedId(), STATE_LOBBY_SEL);
    m_hall.reset();

    // The wedding area walks back to the square.
    Enter();
    RunCode(3);
    m_states.m_hallAction = 0;
    m_hall->OnBack();
    EXPECT_EQ(m_states.m_hallAction, 13);
    m_hall.reset();

    // The lobby page closes one dialog a press, then returns to the square.
    Enter();
    ToLobbyPage();
    m_states.m_hallAction = 0;
    m_hall->OpenDialog(HallDialog::Options, std::make_unique<CRecordingDialog>());
    m_hall->OnBack();
    EXPECT_TRUE(m_hall->GetDialog(HallDialog::Options)->IsClosed());
    EXPECT_EQ(m_states.m_hallAction, 0);
    m_hall->OnBack();
    EXPECT_EQ(m_states.m_hallAction, static_cast<int32_t>(HALL_CODE_TO_SQUARE));
    EXPECT_EQ(m_hall->GetNextState(), 0);
}

// The chat's expression picker is the last thing Back closes on the lobby page.
TEST_F(StateCommunityHall, BackOnTheLobbyPageClosesTheExpressionPickerBeforeThePage) {
    Install("StateCommunityHall/LobbyPopMenu.xml");
    CChatSysMgr chat;
    ChatHooks   hooks;
    hooks.stateId = [] { return STATE_COMMUNITY_HALL; };
    chat.SetHooks(std::move(hooks));
    Enter();
    ToLobbyPage();
    m_states.m_hallAction = 0;
    Click("expression");
    Ctl2D::CCtlEventSink* const picker = m_ui.FindControl("expression");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->CanTakeInput());
    m_hall->OnBack();
    EXPECT_FALSE(picker->CanTakeInput());
    EXPECT_EQ(m_states.m_hallAction, 0) << "the page stays for this press";
    m_hall->OnBack();
    EXPECT_EQ(m_states.m_hallAction, static_cast<int32_t>(HALL_CODE_TO_SQUARE));
}

TEST_F(StateCommunityHall, AreaEntriesWaitForTheirAreaAndTheMenusOfferWhatThePageAllows) {
    Enter();
    RunCode(4);  // the shop street, its opening effect running
    m_states.m_hallAction = 0;
    m_hall->GoToDanceRooms();
    EXPECT_EQ(m_states.m_hallAction, 0) << "before the shop street has opened";
    ASSERT_TRUE(StepUntil([&] { return m_ui.FindEffect("transhop1")->IsFinished(); }));
    m_hall->GoToDanceRooms();
    EXPECT_EQ(m_states.m_hallAction, 17);
    m_hall.reset();

    Enter();
    m_hall->OpenPlacesMenu();
    EXPECT_FALSE(m_ui.FindControl("Apply_Pop0")->IsDisabled()) << "the square offers the rooms";
    EXPECT_FALSE(m_ui.FindControl("Formal_Pop_Menu")->IsShownFlag());
    ToLobbyPage();
    m_hall->OpenLobbyPlacesMenu();
    EXPECT_TRUE(m_ui.FindControl("Apply_Pop0")->IsDisabled());
    m_ui.FindControl("Apply_Pop1")
        ->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, m_ui.FindControl("Apply_Pop1"), 0);
    EXPECT_EQ(m_states.m_hallAction, 41) << "the shop street, leaving the lobby page";
    EXPECT_EQ(m_hall->GetNextState(), 14);
}

TEST_F(StateCommunityHall, TheInformationMenusLastItemOpensTheOptionsOnEitherPage) {
    for (const bool lobby : {false, true}) {
        SCOPED_TRACE(lobby ? "lobby page" : "square");
        Enter();
        if (lobby) {
            ToLobbyPage();
            m_hall->OpenLobbyInfoMenu();
        } else {
            m_hall->OpenInfoMenu();
        }
        const int32_t next = m_hall->GetNextState();
        Ctl2D::CCtlEventSink* const item = m_ui.FindControl("Formal_Pop4");
        ASSERT_NE(item, nullptr);
        item->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, item, 0);
        EXPECT_NE(dynamic_cast<COptionDlg*>(m_hall->GetDialog(HallDialog::Options)), nullptr);
        EXPECT_EQ(m_hall->GetNextState(), next) << "the player stays where the menu was";
        m_hall.reset();
    }
}

// The halos over the areas light the square: added to its colours, not laid over them.
TEST_F(StateCommunityHall, TheAreaHalosAddToTheSquaresColours) {
    Enter();
    for (int area = 0; area < 8; ++area) {
        SCOPED_TRACE(area);
        const auto* const halo =
            m_ui.FindControlAs<Ctl2D::CCtlWindow>("guangyun" + std::to_string(area));
        ASSERT_NE(halo, nullptr);
        EXPECT_EQ(halo->m_blendSource, BlendFactor::SrcAlpha);
        EXPECT_EQ(halo->m_blendDest, BlendFactor::One);
    }
}

TEST_F(StateCommunityHall, ThePetsBubbleClearsInTheQuietStretchOfItsCycle) {
    Enter();
    ToLobbyPage();
    m_ui.FindControl("Bubble")->Show(true);
    for (int second = 0; second < 30; ++second) {
        Step(1000);
    }
    EXPECT_TRUE(m_ui.FindControl("Bubble")->IsShownFlag()) << "30 s in";
    for (int second = 0; second < 10; ++second) {
        Step(1000);
    }
    EXPECT_FALSE(m_ui.FindControl("Bubble")->IsShownFlag()) << "40 s in";
}

TEST_F(StateCommunityHall, AWayToAScreenNotBuiltYetKeepsTheHall) {
    m_states.SetStateFactory(STATE_WEB, nullptr);  // the ranking's web page, as if not built
    Enter();
    RunCode(1);  // the ranking's web page, state 17
    ASSERT_EQ(m_hall->GetNextState(), STATE_WEB);
    m_states.m_hallAction = 0;
    EXPECT_TRUE(StepUntil([&] { return !m_hall->IsLeaveArmed(); })) << "after the entry's fade";
    EXPECT_EQ(m_states.GetRequestedId(), 0);
    EXPECT_FALSE(m_ui.GetLayerRoot(UI_LAYER_SCREEN)->IsDisabled()) << "the player can go on";
}

TEST_F(StateCommunityHall, AClosedActivityHubWithNowhereToGoRequestsNothing) {
    Enter();
    ToLobbyPage();
    Deliver(CMsg(MSG_ACTIVE_DEGREE_CLOSED));
    EXPECT_TRUE(m_hall->IsLobbyClosing());
    for (int i = 0; i < 5; ++i) {
        Step();
    }
    EXPECT_EQ(m_states.GetRequestedId(), 0);
    EXPECT_EQ(SentCount(MSG_SERVER_LEAVE), 0u);
}

// The hall's first entry of the lobby page greets with a new hub in the first pop-up slot, the
// held one deleted first; coming back to the page within the visit brings none, and on the
// limited channel the held one stays.
TEST_F(StateCommunityHall, TheHallsEntryBringsANewHubOnceExceptOnTheLimitedChannel) {
    for (const uint16_t kind : {uint16_t{0}, uint16_t{8}}) {
        SCOPED_TRACE(kind);
        m_room.m_channelKind = kind;
        Enter();
        for (int entry = 0; entry < 2; ++entry) {
            auto        held = std::make_unique<CRecordingDialog>();
            auto* const h    = held.get();
            m_states.SetPopup(CActiveDegreeDlg::HUB_SLOT, std::move(held));
            m_net->sent.clear();
            RunCode(entry == 0 ? 5 : 22);  // from the square, then back from another area
            ASSERT_EQ(m_hall->GetPage(), HALL_PAGE_LOBBY);
            if (kind == 8 || entry == 1) {
                EXPECT_EQ(m_states.GetPopup(CActiveDegreeDlg::HUB_SLOT), h);
                EXPECT_EQ(SentCount(MSG_ACTIVE_DEGREE_REQUEST), 0u);
            } else {
                EXPECT_NE(
                    dynamic_cast<CActiveDegreeDlg*>(m_states.GetPopup(CActiveDegreeDlg::HUB_SLOT)),
                    nullptr);
                EXPECT_EQ(SentCount(MSG_ACTIVE_DEGREE_REQUEST), 1u);
            }
            m_ui.CloseMessageBox();
        }
        m_hall.reset();
        m_states.SetPopup(CActiveDegreeDlg::HUB_SLOT, nullptr);
    }
    m_room.m_channelKind = 0;
}

// The hub's requests: the first one set is acted on and cleared, and the hub is closed; a later
// one set with it is left for the next hub.
TEST_F(StateCommunityHall, TheHubsFirstRequestIsActedOnAndClosesTheHub) {
    Enter();
    ToLobbyPage();
    using R = IPopupRequests;
    const struct {
        R::Request request;
        HallDialog opens;
    } CASES[] = {{R::Items, HallDialog::Item},
                 {R::PartnerPet, HallDialog::PartnerPet},
                 {R::Refine, HallDialog::Refine},
                 {R::Activities, HallDialog::Activity},
                 {R::EventInquiry, HallDialog::EventInquiry}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.request);
        ASSERT_TRUE(OpenActivityHub());
        auto* const hub = dynamic_cast<CActiveDegreeDlg*>(m_states.GetPopup(0));
        ASSERT_NE(hub, nullptr);
        hub->requests[c.request] = 1;
        m_hall->ServeActivityHub();
        EXPECT_EQ(hub->requests[c.request], 0);
        EXPECT_TRUE(hub->IsClosed());
        EXPECT_NE(m_hall->GetDialog(c.opens), nullptr);
        m_hall->OpenDialog(c.opens, nullptr);
    }

    ASSERT_TRUE(OpenActivityHub());
    auto* const hub             = dynamic_cast<CActiveDegreeDlg*>(m_states.GetPopup(0));
    hub->requests[R::Community] = 1;
    hub->requests[R::Shop]      = 1;
    m_hall->ServeActivityHub();
    EXPECT_EQ(m_states.m_hallAction, static_cast<int32_t>(HALL_CODE_TO_SQUARE))
        << "the community row walks back to the square";
    EXPECT_EQ(hub->requests[R::Community], 0);
    EXPECT_EQ(hub->requests[R::Shop], 1) << "one request a hub";
    m_hall->ServeActivityHub();
    EXPECT_EQ(hub->requests[R::Shop], 1) << "a closed hub is served no more";
}

TEST_F(StateCommunityHall, UserRowsShowLevelLocationAndOrder) {
    Enter();
    ToLobbyPage();
    Deliver(Users(0));
    Deliver(Entered("Star", 196, 0));
    Deliver(Entered("Gold", 193));
    Deliver(Entered("Ghost", 30, 1, 1, 1));
    Deliver(Entered("Plain", 12));
    Deliver(Entered("Mat", 20, 1, 0));
    EXPECT_EQ(Names("AllUserList"),
              (std::vector<std::string>{"Star", "Mat", "Gold", "Ghost", "Plain"}))
        << "a dance-mat player goes near the top";
    EXPECT_EQ(SentCount(MSG_BADGE_REQUEST), 5u);
    EXPECT_EQ(Text("AllUserList", 0, 3), "S1");
    EXPECT_EQ(Cell("AllUserList", 0, 5).colour, HALL_COLOUR_HIGH_LEVEL);
    EXPECT_EQ(Cell("AllUserList", 2, 3).controlPicture, "levelEmblem\\level_pic193.an");
    EXPECT_EQ(Text("AllUserList", 3, 3), "???");
    EXPECT_EQ(Text("AllUserList", 4, 3), "12");
    EXPECT_EQ(Text("AllUserList", 4, 4), "大厅");
    EXPECT_EQ(Cell("AllUserList", 1, 5).controlPicture, "StateCommunityHall\\twt.an");
    EXPECT_EQ(Cell("AllUserList", 0, 1).controlPicture, "StateCommunityHall\\player_female.an");

    Deliver(MsgWriter(MSG_USER_STATUS).str("Plain").u8(7).u32(0).Get());  // no badge
    EXPECT_EQ(Text("AllUserList", 4, 4), "007");

    // Intimacy totals pick their picture at each bound.
    m_players.FindPlayer("Plain")->channelValue = 50;
    m_players.FindPlayer("Gold")->channelValue  = 3000;
    Deliver(Users(0));
    EXPECT_EQ(List("AllUserList")->GetItemCount(), 5) << "a refill repeats no row";
    for (int32_t row = 0; row < 5; ++row) {
        const std::string name = Names("AllUserList")[static_cast<size_t>(row)];
        if (name == "Plain") {
            EXPECT_EQ(Cell("AllUserList", row, 2).controlPicture, "StateCommunityHall\\qinmi2.an");
        } else if (name == "Gold") {
            EXPECT_EQ(Cell("AllUserList", row, 2).controlPicture,
                      "StateCommunityHall\\shakehand.an");
        }
    }

    // While the server says more users are pending, entries add no rows.
    Deliver(Users(1));
    Deliver(Entered("Late", 5));
    EXPECT_EQ(List("AllUserList")->GetItemCount(), 5);
    EXPECT_EQ(m_players.FindPlayer("Late"), nullptr);
}

TEST_F(StateCommunityHall, FriendsOnlineGoFirstWithTheirIntimacy) {
    Enter();
    ToLobbyPage();
    Deliver(Users(0));
    for (const char* name : {"Star", "Gold", "Ghost"}) {
        Deliver(Entered(name, 10));
    }
    MsgWriter friends(MSG_FRIEND_LIST);
    friends.i32(0).i32(4);
    for (const auto& [name, intimacy] : {std::pair{"Away", 10}, std::pair{"Star", 2999},
                                         std::pair{"Gold", 3000}, std::pair{"Ghost", 29}}) {
        friends.str(name).u8(0).u8(0).i32(intimacy);
    }
    Deliver(friends.Get());
    EXPECT_EQ(Names("FriendList"), (std::vector<std::string>{"Ghost", "Gold", "Star", "Away"}));
    EXPECT_EQ(Text("FriendList", 0, 2), "Lv1");
    EXPECT_EQ(Cell("FriendList", 1, 2).controlPicture, "StateCommunityHall\\shakehand.an");
    EXPECT_EQ(Text("FriendList", 2, 2), "Lv5");
    EXPECT_EQ(Cell("FriendList", 3, 4).colour, HALL_COLOUR_OFFLINE);
    EXPECT_EQ(m_players.m_friendCount, 4);

    // A list that promises more friends than it carries changes nothing.
    Deliver(IntsMsg(MSG_FRIEND_LIST, {0, 50}));
    EXPECT_EQ(List("FriendList")->GetItemCount(), 4);
    EXPECT_EQ(m_players.m_friendCount, 4);
}

// The family list shows the family manager's members, those in the channel first; it waits
// while the manager is still receiving them.
TEST_F(StateCommunityHall, TheFamilyListShowsTheFamilysMembersOnlineFirst) {
    CFamilyMgr family;
    family.GetMembers() = {FamilyMember("Away"), FamilyMember("Star")};
    Enter();
    ToLobbyPage();
    Deliver(Users(0));
    Deliver(Entered("Star", 196, 0));
    ASSERT_EQ(Names("FamilyList"), (std::vector<std::string>{"Star", "Away"}));
    EXPECT_EQ(Text("FamilyList", 0, 2), "S1");
    EXPECT_EQ(Text("FamilyList", 0, 3), "大厅");
    EXPECT_EQ(Cell("FamilyList", 0, 4).colour, HALL_COLOUR_HIGH_LEVEL);
    EXPECT_EQ(Cell("FamilyList", 0, 1).controlPicture, "StateCommunityHall\\player_female.an");
    EXPECT_EQ(Cell("FamilyList", 1, 4).colour, HALL_COLOUR_OFFLINE);

    family.GetMembers().emplace_back("Late");
    family.m_membersMore = 1;
    Deliver(MsgWriter(MSG_FAMILY_REFRESH).Get());
    EXPECT_EQ(List("FamilyList")->GetItemCount(), 2) << "not while members are coming";
    family.m_membersMore = 0;
    Deliver(MsgWriter(MSG_FAMILY_REFRESH).Get());
    EXPECT_EQ(Names("FamilyList"), (std::vector<std::string>{"Star", "Away", "Late"}));
}

// A badge shows its item's picture from the dress table; the intimacy tips use their colour.
TEST_F(StateCommunityHall, ABadgeShowsItsItemsPictureAndIntimacyTipsTheirColour) {
    ClearDressTables();
    LoadDressTableText("250001 badge_star.an\n");
    Enter();
    ToLobbyPage();
    List("AllUserList")->SetTipWindow(std::make_unique<Ctl2D::CCtlTip>());
    Deliver(Users(0));
    Deliver(Entered("Plain", 12));
    Deliver(MsgWriter(MSG_USER_STATUS).str("Plain").u8(255).u32(250001).Get());
    EXPECT_EQ(Cell("AllUserList", 0, 5).controlPicture, "Item2D_PackUse\\badge_star.an");
    EXPECT_EQ(List("AllUserList")->GetTipWindow()->GetTextColour(), HALL_COLOUR_TIP);
    ClearDressTables();
}

TEST_F(StateCommunityHall, ABlacklistedPlayerWhoLeavesIsGreyedAndNamesAreNoFormats) {
    Enter();
    ToLobbyPage();
    Deliver(Users(0));
    Deliver(Entered("Foe", 40));
    Deliver(MsgWriter(MSG_BLACKLIST_ADDED).i32(0).str("Foe").Get());
    ASSERT_EQ(Names("BlackList"), std::vector<std::string>{"Foe"});
    EXPECT_EQ(Text("BlackList", 0, 2), "40");

    Deliver(MsgWriter(MSG_CHANNEL_USER_LEAVE).str("Foe").Get());
    EXPECT_TRUE(Names("AllUserList").empty());
    ASSERT_EQ(Names("BlackList"), std::vector<std::string>{"Foe"}) << "the row stays";
    EXPECT_EQ(Cell("BlackList", 0, 4).colour, HALL_COLOUR_LEFT);
    EXPECT_EQ(Text("BlackList", 0, 2), "");
    EXPECT_EQ(Text("BlackList", 0, 3), "");
    EXPECT_EQ(m_players.FindPlayer("Foe")->inChannel, 0);

    m_players.NoteFriendAddAsked();  // the answers of two requests of the player
    m_players.NoteFriendAddAsked();
    Deliver(NameAndInt(MSG_FRIEND_ADDED, "%s%n%d", 0));
    EXPECT_EQ(BoxText(), "已将%s%n%d添加到好友列表");
    Deliver(NameAndInt(MSG_FRIEND_ADDED, "x", 1));
    EXPECT_EQ(BoxText(), "添加好友失败或该用户已在好友列表中");
}

// A server that floods friend answers nobody asked for, and users coming and going, gets no box
// and one friend list request a frame at most, none while one waits for its list. The answer
// to the player's own request still shows.
TEST_F(StateCommunityHall, UnaskedFriendAnswersOpenNoBoxAndTheFriendListIsAskedOnce) {
    Enter();
    ToLobbyPage();
    Deliver(Users(0));
    Deliver(MsgWriter(MSG_FRIEND_LIST).i32(0).i32(0).Get());  // the entry's request answered
    m_net->sent.clear();
    for (int i = 0; i < 100; ++i) {
        Deliver(NameAndInt(MSG_FRIEND_ADDED, "n" + std::to_string(i), i % 2));
        Deliver(Entered("u" + std::to_string(i), 10));
    }
    EXPECT_EQ(BoxText(), "") << "no box for an answer nobody asked for";
    EXPECT_EQ(SentCount(MSG_FRIEND_LIST_REQUEST), 0u) << "none before the frame";
    Step();
    EXPECT_EQ(SentCount(MSG_FRIEND_LIST_REQUEST), 1u);
    Deliver(NameAndInt(MSG_FRIEND_ADDED, "late", 0));
    Step();
    Step();
    EXPECT_EQ(SentCount(MSG_FRIEND_LIST_REQUEST), 1u) << "not while the list is awaited";
    Deliver(MsgWriter(MSG_FRIEND_LIST).i32(0).i32(0).Get());
    Step();
    EXPECT_EQ(SentCount(MSG_FRIEND_LIST_REQUEST), 2u) << "the change after it, asked once more";

    m_players.NoteFriendAddAsked();
    Deliver(NameAndInt(MSG_FRIEND_ADDED, "Pal", 0));
    EXPECT_EQ(BoxText(), "已将Pal添加到好友列表");
}

// Users entering past any channel's size get no rows; one entering twice has one row.
TEST_F(StateCommunityHall, EnteringUsersKeepOneRowEachWithinTheLimit) {
    Enter();
    ToLobbyPage();
    Deliver(Users(0));
    Deliver(Entered("Twice", 10));
    Deliver(Entered("Twice", 11));
    ASSERT_EQ(Names("AllUserList"), std::vector<std::string>{"Twice"});
    EXPECT_EQ(Text("AllUserList", 0, 3), "11");
    const size_t limit = CStateCommunityHall::HALL_USER_ROWS_LIMIT;
    for (size_t i = 1; i < limit + 20; ++i) {
        Deliver(Entered("u" + std::to_string(i), 10));
    }
    EXPECT_EQ(static_cast<size_t>(List("AllUserList")->GetItemCount()), limit);
    EXPECT_EQ(Names("AllUserList").back(), "u" + std::to_string(limit - 1));
}

TEST_F(StateCommunityHall, ALongNameIsCutOnAWholeCharacter) {
    Enter();
    ToLobbyPage();
    Deliver(Users(0));
    const std::string name = Gbk("舞舞舞舞舞舞舞舞舞舞");  // 20 bytes
    Deliver(Entered(name, 10));
    ASSERT_EQ(List("AllUserList")->GetItemCount(), 1);
    std::string key;
    List("AllUserList")->GetCellText(0, 0, &key);
    EXPECT_EQ(key, Gbk("舞舞舞舞舞舞舞舞")) << "16 bytes, no half character";
}

// The hall shows a track's title by the rule the room and the couple dialogs share: at once,
// once a track, and it fades ten seconds after the track began.
TEST_F(StateCommunityHall, ATrackTitleShowsOnceAndFadesTenSecondsAfterItsStart) {
    CSysMusic   music;
    const auto  now = [] { return g_pInstanceMgr->GetLocalTime()->GetTime(); };
    music.SetNowPlaying(13, now());
    music.ClearBannerPending();  // shown on the square a while ago
    Enter();
    Step(20000);
    ToLobbyPage();
    auto* const name = m_ui.FindControlAs<Ctl2D::CCtlLabel>("MusicName");
    ASSERT_NE(name, nullptr);
    // The hall's banner is a marquee: the title is its source.
    const auto title = [name] { return name->GetMarqueeSource(); };
    Step();
    EXPECT_EQ(title(), Gbk(GetBgmTitle(13))) << "the lobby page names the track it opens to";
    EXPECT_FALSE(music.IsBannerPending());
    EXPECT_FALSE(music.IsBannerPending());
    name->SetText("");
    Step(3000);
    EXPECT_TRUE(title().empty()) << "the same track shows its title once";
    music.SetNowPlaying(14, now());
    Step();
    EXPECT_EQ(title(), Gbk(GetBgmTitle(14)));
    auto* const fade = dynamic_cast<Ctl2D::CCtlEffect*>(m_ui.FindEffect("AlphaTran"));
    ASSERT_NE(fade, nullptr) << "the title has its fade";
    EXPECT_FALSE(fade->IsRunning()) << "held fully shown while the title stands";
    Step(9900);
    EXPECT_TRUE(music.IsAnnouncePending());
    Step(200);
    EXPECT_FALSE(music.IsAnnouncePending());
    EXPECT_TRUE(fade->IsRunning()) << "ten seconds on, the title fades";
    for (int i = 0; i < 15; ++i) {
        Step(100);
    }
    EXPECT_TRUE(fade->IsFinished()) << "and is gone a second later";
}

// --- against the test server --------------------------------------------------------------

constexpr uint32_t HALL_SCRIPT_WAIT_MS = 20000;

class HallScript : public StateCommunityHall {
protected:
    HallScript() {
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        // The client's router: the player manager stores the users before the hall lists them.
        m_instance.GetNetHandler()->AddHandler(
            [this](CMsg& msg) { m_states.DispatchMessage(msg); });
        for (const int32_t id : {STATE_LOBBY_SEL, STATE_ROOM}) {
            m_states.SetStateFactory(id, [] { return std::make_unique<CIdleState>(); });
        }
        // A run's first hall entry greets with the boss notice, in line with the hub.
        Install("TheBossDlg/TheBossDlg.xml");
        m_players.m_bossNotice = 1;
    }
    ~HallScript() override {
        m_instance.GetNetHandler()->Close();
        m_server.reset();
    }
    CStateCommunityHall* Hall() const {
        return m_states.GetCurrentId() == STATE_COMMUNITY_HALL
                   ? dynamic_cast<CStateCommunityHall*>(m_states.GetState())
                   : nullptr;
    }
    void Start(const std::string& scriptCase) {
        m_server = std::make_unique<CTestServer>(
            ScriptFile("hall.lua"),
            TestServerOptions{.params = {{"case", scriptCase}, {"tasks", "1"}}});
        ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
    }
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, HALL_SCRIPT_WAIT_MS, done, [&] {
            Frame(20);
            m_ui.RenderFade();
            m_states.Update();
        });
    }
    void Switch(int32_t id) {
        m_states.RequestState(id);
        ASSERT_TRUE(RunUntil([&] {
            return m_states.GetCurrentId() == id && m_states.GetState() != nullptr &&
                   m_states.GetState()->GetStep() == StateStep::Running;
        }));
    }
    void ExpectPassed() {
        EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); })) << m_server->GetOutput();
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }

    std::unique_ptr<CTestServer> m_server;
};

TEST_F(HallScript, FromTheServerSelectionTheWalkLandsOnTheSquareAndLeavesOnce) {
    Start("selection");
    ASSERT_NO_FATAL_FAILURE(Switch(STATE_LOBBY_SEL));
    ASSERT_NO_FATAL_FAILURE(Switch(STATE_COMMUNITY_HALL));
    EXPECT_EQ(Hall()->GetPage(), HALL_PAGE_ARRIVING);
    ASSERT_TRUE(RunUntil([&] { return Hall()->GetPage() == HALL_PAGE_SQUARE; }))
        << m_server->GetOutput();
    ASSERT_TRUE(RunUntil([&] {
        return !m_ui.GetLayerRoot(UI_LAYER_SCREEN)->IsDisabled() &&
               Hall()->GetScene()->m_walkStep == 1;
    })) << "the family items enable the screen";
    Hall()->OnBack();
    ExpectPassed();
    EXPECT_TRUE(RunUntil([&] { return m_states.GetCurrentId() == STATE_LOBBY_SEL; }));
}

TEST_F(HallScript, FromARoomTheLobbyPageAsksOnceAndBringsNoHub) {
    Start("room");
    ASSERT_NO_FATAL_FAILURE(Switch(STATE_ROOM));
    ASSERT_NO_FATAL_FAILURE(Switch(STATE_COMMUNITY_HALL));
    EXPECT_EQ(Hall()->GetPage(), HALL_PAGE_LOBBY);
    // The items end the wait.
    ASSERT_TRUE(RunUntil([&] {
        return m_ui.GetMessageBox() == nullptr &&
               Names("AllUserList") == std::vector<std::string>{"Dancer"};
    })) << "the items end the wait\n"
        << m_server->GetOutput();
    // Back from the room the player is back on the page: no hub greets again, and the run's
    // boss greeting has the screen.
    ASSERT_TRUE(RunUntil([&] {
        const CDialogBase* const greeting = Hall()->GetDialog(HallDialog::BossNotice);
        return greeting != nullptr && greeting->IsCreated();
    })) << "the run's boss greeting";
    EXPECT_EQ(m_states.GetPopup(CActiveDegreeDlg::HUB_SLOT), nullptr);
    EXPECT_EQ(m_states.GetUnasked().GetWaiting(), 0u);
    m_states.m_hallAction = 5;
    Hall()->RunAreaTransition();  // the dance rooms again: nothing more is asked
    m_instance.GetNetHandler()->Send(CMsg(MSG_SERVER_LEAVE), 1);
    ExpectPassed();
}

}  // namespace
