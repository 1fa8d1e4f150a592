#include "state/serversel/StateLobbySel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlProgressBar.h"
#include "IdleState.h"
#include "CaptureDevice.h"
#include "MsgWriter.h"
#include "TestPaths.h"
#include "PicSetCompiler.h"
#include "StateScreenFixture.h"
#include "dialog/lobby/LobbySelHelpDlg.h"
#include "dialog/lobby/NewPlayerDlg.h"
#include "dialog/teaching/TeachingDlg.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/pet/PartnerMgr.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlStatic.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "state/teaching/StateTeaching.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/LightNode.h"
#include "system/SceneMgr.h"
#include "system/TextureMgr.h"
#include "system/VertexFormat.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

struct ChannelRow {
    int16_t     server;
    uint16_t    number;
    const char* name;
    int32_t     capacity;
    int32_t     users;
    int32_t     bonus;
};

CMsg ChannelList(const std::vector<ChannelRow>& rows, uint8_t more, const std::string& area = "") {
    MsgWriter msg(MSG_CHANNEL_LIST);
    msg.i32(static_cast<int32_t>(rows.size())).u8(more);
    for (const ChannelRow& row : rows) {
        msg.i16(row.server).u16(row.number).str(row.name);
        msg.i32(row.capacity).i32(row.users).i32(row.bonus).i32(0);  // no fourth value
    }
    return msg.str(area).Get();
}

CMsg EntryReply(int32_t result, int32_t reason = 0) {
    return result != 0 ? IntsMsg(MSG_CHANNEL_ENTER_REPLY, {result, reason})
                       : IntsMsg(MSG_CHANNEL_ENTER_REPLY, {result});
}

class StateLobbySel : public CStateScreenFixture {
protected:
    StateLobbySel() {
        Install("LobbySel/MrvLobbySel.xml");
        m_net->Connect("127.0.0.1", 9000);
        CStateLobbySel::ForgetChoice();
    }
    ~StateLobbySel() override { m_sel.reset(); }

    void Enter() {
        m_sel = std::make_unique<CStateLobbySel>();
        m_sel->Load2DInterface();
        m_sel->Initialize();
        Step();
        for (int frame = 0; frame < 40 && !m_sel->IsOpen(); ++frame) {
            Step(50);  // the opening transition
        }
    }
    void Step(uint32_t ms = 20) {
        Frame(ms);
        m_ui.RenderFade();
        m_sel->MainStep();
    }
    void Deliver(CMsg msg) {
        msg.Clear();
        m_sel->OnMessage(msg);
    }
    // A whole list, laid out by the next frame.
    void Serve(const std::vector<ChannelRow>& rows) {
        Deliver(ChannelList(rows, 0));
        Step();
        m_net->sent.clear();
    }
    Ctl2D::CCtl3StateButton* Channel(int row) { return Check("Channel" + std::to_string(row)); }
    bool Shown(const std::string& name) { return m_ui.FindControl(name)->IsShownFlag(); }
    std::vector<uint16_t> Entries() const {
        std::vector<uint16_t> ids;
        for (CMsg msg : m_net->sent) {
            if (msg.GetID() == MSG_CHANNEL_ENTER) {
                uint16_t server = 0, channel = 0;
                MsgReadWord(msg, server);
                MsgReadWord(msg, channel);
                ids.push_back(static_cast<uint16_t>(server * 100 + channel));
            }
        }
        return ids;
    }

    CSongListMgr                    m_songs;
    std::unique_ptr<CStateLobbySel> m_sel;
};

const std::vector<ChannelRow> THREE_CHANNELS = {
    {0, 0, "one", 100, 10, 1}, {0, 1, "two", 100, 20, 1}, {0, 2, "three", 100, 30, 1}};

TEST_F(StateLobbySel, EntryAsksForNamesScriptListAndOptionsAndWaits) {
    Enter();
    EXPECT_EQ(m_net->SentIds(),
              (std::vector<uint16_t>{MSG_SERVER_NAMES_REQUEST, MSG_JUDGE_SCRIPT_REQUEST,
                                     MSG_CHANNEL_LIST_REQUEST, MSG_OPTIONS_REQUEST,
                                     MSG_INPUT_DEVICE}));
    EXPECT_EQ(BoxText(), "与服务器连接中……");

    // With the script held, it is not asked for again.
    // The last chunk, the script's size and the chunk's, then its bytes.
    m_songs.OnJudgeScriptChunk(
        MsgWriter(MSG_JUDGE_SCRIPT_CHUNK).i32s({1, 2, 2}).bytes({'o', 'k'}).Get());
    ASSERT_TRUE(m_songs.HasJudgeScript());
    m_net->sent.clear();
    Enter();
    EXPECT_EQ(m_net->SentIds()[1], MSG_CHANNEL_LIST_REQUEST);
}

TEST_F(StateLobbySel, NothingIsChosenOrEnteredBeforeTheLastPartOfTheList) {
    Enter();
    Deliver(ChannelList({THREE_CHANNELS[0], THREE_CHANNELS[1]}, 1));
    Step();
    EXPECT_FALSE(m_sel->IsListComplete());
    EXPECT_EQ(BoxText(), "与服务器连接中……");
    m_sel->ChooseChannel(1);
    m_sel->EnterChannel();
    EXPECT_TRUE(Entries().empty());

    Deliver(ChannelList({THREE_CHANNELS[2]}, 0));
    EXPECT_EQ(BoxText(), "");
    // A question over the list (the security password's offer) disables the screen; the rows
    // are laid out and ticked all the same.
    m_ui.EnableScreen(false);
    Step();
    m_ui.EnableScreen(true);
    EXPECT_TRUE(m_sel->IsListComplete());
    EXPECT_TRUE(Check("Server0")->IsChecked());
    EXPECT_TRUE(Channel(0)->IsChecked());
    EXPECT_EQ(Channel(2)->GetText(), " three");
    m_sel->ChooseChannel(1);
    m_sel->EnterChannel();
    EXPECT_EQ(Entries(), std::vector<uint16_t>{1});
    EXPECT_EQ(m_room.m_channelName, "two");
}

// The four area labels share one place: none shows before the list says its area, and then only
// the area's own, so that they are never drawn on one another.
TEST_F(StateLobbySel, OnlyTheListsAreaLabelShows) {
    const char* const LABELS[] = {"ADhuadong_label", "ADhuabei_label", "ADhuanan_label",
                                  "ADheilongjiang_label"};
    struct Case {
        const char* area;  // UTF-8; null: no list yet
        const char* shown;  // null: none
    };
    const Case CASES[] = {
        {nullptr, nullptr},
        {"沙盒区", nullptr},
        {"华北一区", "ADhuabei_label"},
        {"黑龙江", "ADheilongjiang_label"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.area != nullptr ? c.area : "no list");
        Enter();
        if (c.area != nullptr) {
            Deliver(ChannelList(THREE_CHANNELS, 0, Gbk(c.area)));
        }
        for (const char* label : LABELS) {
            EXPECT_EQ(Shown(label), c.shown != nullptr && std::string(c.shown) == label) << label;
        }
        m_sel.reset();
    }
}

TEST_F(StateLobbySel, TheLoadOfAChannel) {
    struct Case {
        int32_t capacity, users, steps;
        bool    crowded;
    };
    const Case CASES[] = {
        {100, 80, 9, true},  {100, 79, 8, false}, {100, 99, 10, true}, {100, 0, 0, false},
        {100, 100, 9, true}, {100, 150, 9, true}, {0, 5, 0, false},    {-3, 5, 0, false},
        {100, -1, 0, false}, {2000000000, 1999999999, 10, true},       {300000000, 250000000, 9, true},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.capacity << " " << c.users);
        const ChannelLoad load = CStateLobbySel::LoadOf(c.capacity, c.users);
        EXPECT_EQ(load.steps, c.steps);
        EXPECT_EQ(load.crowded, c.crowded);
    }
}

TEST_F(StateLobbySel, RowsShowLoadCrowdBonusAndGaps) {
    Enter();
    Serve({{0, 0, "a", 100, 80, 1}, {0, 1, "b", 100, 79, 2}, {0, 3, "d", 100, 99, 1},
           {0, 4, "e", 100, 0, 1}});
    const auto bar = [&](int row) {
        return m_ui.FindControlAs<Ctl2D::CCtlProgressBar>("exp_progress" + std::to_string(row));
    };
    EXPECT_TRUE(Shown("ChannelState0"));
    EXPECT_FALSE(Shown("ChannelState1"));
    EXPECT_FALSE(Shown("ExpDouble0"));
    EXPECT_TRUE(Shown("ExpDouble1"));
    EXPECT_EQ(bar(3)->GetPos(), CStateLobbySel::LOAD_BAR_MAX);  // ten steps, the bar's nine
    EXPECT_EQ(bar(4)->GetPos(), 0);
    // The gap at channel 2 is a closed row.
    EXPECT_TRUE(Channel(2)->IsDisabled());
    EXPECT_EQ(Channel(2)->GetText(), "");
    EXPECT_FALSE(Shown("exp_progress2"));
    EXPECT_TRUE(Channel(5)->IsDisabled());
}

TEST_F(StateLobbySel, OneEntryWhilePendingAndATakenChannelLeavesForTheHall) {
    Enter();
    Serve(THREE_CHANNELS);
    m_sel->EnterChannel();
    m_sel->EnterChannel();
    EXPECT_EQ(Entries(), std::vector<uint16_t>{0});
    EXPECT_TRUE(m_sel->IsEntryPending());

    Deliver(EntryReply(0));
    EXPECT_EQ(m_net->SentIds().back(), MSG_SECURITY_PASSWORD_ON_OFF);
    EXPECT_EQ(m_sel->GetNextState(), STATE_COMMUNITY_HALL);
    for (int frame = 0; frame < 80 && m_sel->IsLeaving(); ++frame) {
        Step(50);  // after the opening fade
    }
    EXPECT_FALSE(m_sel->IsLeaving());
    EXPECT_EQ(m_states.GetRequestedId(), STATE_COMMUNITY_HALL) << "the hall is asked for";
}

// The family manager keeps the channel last asked for; only a move to another channel marks it,
// which keeps the lobby's friend list from rebuilding a family list the new channel will send.
TEST_F(StateLobbySel, EachEntryTellsTheFamilyManagerWhetherTheChannelChanged) {
    CFamilyMgr family;
    Enter();
    Serve(THREE_CHANNELS);
    struct Case {
        int32_t channel;
        uint8_t changed;
    };
    const Case CASES[] = {{0, 0}, {1, 1}, {1, 0}, {2, 1}};  // server 0 channel 0 is the start pair
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.channel);
        m_sel->ChooseChannel(c.channel);
        m_sel->EnterChannel();
        EXPECT_EQ(family.m_lastChannelChanged, c.changed);
        EXPECT_EQ(family.m_lastChannel, static_cast<uint32_t>(c.channel));
        Deliver(EntryReply(-3, -3));  // refused: the next entry may be asked
    }
}

TEST_F(StateLobbySel, RefusedEntriesShowTheirReason) {
    struct Case {
        int32_t     reason;
        const char* text;
    };
    const Case CASES[] = {
        {-6, "等级超过30级，不能进入初级频道！"},
        {-2, "频道不存在"},
        {-1, "频道已满,请尝试其他频道"},
        {-3, ""},
    };
    CPartnerMgr partners;
    g_pPartnerMgr = &partners;
    partners.SetPendingChannel(7);
    Enter();
    Serve(THREE_CHANNELS);
    EXPECT_EQ(partners.GetPendingChannel(), 0) << "a whole list drops it";
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.reason);
        partners.SetPendingChannel(3);
        m_ui.DismissMessageBox();
        m_sel->ChooseChannel(1);
        m_sel->EnterChannel();
        Deliver(EntryReply(-1, c.reason));
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_FALSE(m_sel->IsEntryPending());
        EXPECT_EQ(partners.GetPendingChannel(), 0) << "a refusal drops it";
        EXPECT_EQ(Shown("ChannelState1"), c.reason == -1);
        m_ui.FindControl("ChannelState1")->Show(false);
    }
    EXPECT_EQ(Entries().size(), std::size(CASES));
    g_pPartnerMgr = nullptr;
}

// A crowded row's indicator blinks from its first frame whenever the row is laid out again or a
// full channel refuses the player.
TEST_F(StateLobbySel, CrowdIndicatorsStartTheirAnimationOver) {
    Enter();
    Serve({{0, 0, "a", 100, 90, 1}, {0, 1, "b", 100, 10, 1}, {1, 0, "c", 100, 95, 1}});
    auto* const crowd = m_ui.FindControlAs<Ctl2D::CCtlStatic>("ChannelState0");
    ASSERT_NE(crowd, nullptr);
    ASSERT_NE(crowd->GetBackground(), nullptr);
    crowd->GetBackground()->SetFrames(std::vector<TexFrame>(4));
    const auto advance = [&] {
        for (int frame = 0; frame < 6; ++frame) {
            Step(60);
        }
        ASSERT_NE(crowd->GetBackground()->GetIndex(), 0u) << "the animation runs";
    };
    advance();
    m_sel->ChooseServer(1);
    EXPECT_EQ(crowd->GetBackground()->GetIndex(), 0u) << "laid out anew";
    advance();
    m_sel->ChooseChannel(0);
    m_sel->EnterChannel();
    Deliver(EntryReply(-1, -1));
    EXPECT_EQ(crowd->GetBackground()->GetIndex(), 0u) << "the channel is full";
}

// From the login one of the four small loading pictures shows at once in the bottom right
// corner; back from the hall, whose square still stands, none does.
TEST_F(StateLobbySel, ALoadingPictureShowsUnlessComingBackFromTheHall) {
    InstallSmallLoadingPictures();
    auto* const device = static_cast<CCaptureDevice*>(m_render.GetDevice());
    CTextureMgr textures(&m_render);
    for (const int32_t previous : {STATE_LOGIN, STATE_COMMUNITY_HALL}) {
        SCOPED_TRACE(previous);
        for (const int32_t id : {previous, STATE_LOBBY_SEL}) {  // stand-ins, for the ids
            m_states.SetStateFactory(id, [] { return std::make_unique<CIdleState>(); });
            m_states.RequestState(id);
            m_states.Update();
        }
        ASSERT_EQ(m_states.GetPreviousId(), previous);
        device->draws.clear();
        device->ClearCalls();
        m_sel = std::make_unique<CStateLobbySel>();
        ExpectSmallLoadingPicture(previous != STATE_COMMUNITY_HALL);
        m_sel.reset();
    }
}

TEST_F(StateLobbySel, AMatchServerGoesToItsRankingPageWithoutAnEntry) {
    Enter();
    Serve({{5, 0, "match", 100, 1, 1}});
    m_sel->ChooseServer(5);
    EXPECT_TRUE(Channel(0)->IsChecked());
    m_sel->EnterChannel();
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(m_sel->GetNextState(), STATE_WEB);
    EXPECT_EQ(m_config.m_webPageKind, 10);
    EXPECT_EQ(BoxText(), "进入游戏大厅中……");
    EXPECT_EQ(m_room.m_channelKind, 5);
}

TEST_F(StateLobbySel, ServerNamesLabelTheButtonsAndBackReturnsToTheLogin) {
    Enter();
    MsgWriter names(MSG_SERVER_NAMES);
    for (int i = 0; i < CStateLobbySel::SERVER_NAMES; ++i) {
        names.str(i == 0 ? "Star" : "");
    }
    Deliver(names.Get());
    Deliver(CMsg(MSG_SERVER_NAMES));  // short: ignored
    Serve(THREE_CHANNELS);
    EXPECT_EQ(Check("Server0")->GetText(), "Star");
    EXPECT_FALSE(Shown("Server1")) << "a server without channels is hidden";

    m_sel->BackToLogin();
    EXPECT_EQ(BoxText(), "退回登录界面……");
    for (int frame = 0; frame < 80 && m_sel->IsLeaving(); ++frame) {
        Step(50);
    }
    EXPECT_EQ(m_states.GetRequestedId(), STATE_LOGIN);
}

}  // namespace

namespace {

// The tutorial's progress (1012) opens the lesson dialog with it as the furthest lesson; a
// confirmed lesson leads to the tutorial after the fade, a cancelled one leaves the player here.
TEST_F(StateLobbySel, TheTutorialsProgressOpensTheLessonDialog) {
    Install("TeachingDlg/TeachingDlg.xml");
    Install("logindlg/NoticeDlg.xml");
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        Enter();
        Serve(THREE_CHANNELS);
        Click("NewerTeach");
        EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_TUTORIAL_REQUEST});
        Deliver(MsgWriter(MSG_TUTORIAL_PROGRESS).u8(1).Get());
        EXPECT_EQ(m_config.m_stateBytes[2], 1);
        ASSERT_NE(m_sel->GetTutorialDialog(), nullptr);
        for (int frame = 0; frame < 40 && !m_sel->GetTutorialDialog()->IsOpened(); ++frame) {
            Step(50);
        }
        CTeachingDlg* const dialog = m_sel->GetTutorialDialog();
        if (confirm) {
            dialog->Choose(1);
            dialog->Confirm();
        } else {
            dialog->Quit();
        }
        for (int frame = 0; frame < 80 && m_sel->GetTutorialDialog() != nullptr; ++frame) {
            Step(50);
        }
        EXPECT_EQ(m_sel->GetTutorialDialog(), nullptr) << "closed and gone";
        if (confirm) {
            // The input waits behind a box nobody sees.
            ASSERT_NE(m_ui.GetMessageBox(), nullptr);
            EXPECT_EQ(BoxText(), "");
            EXPECT_EQ(BoxKind(), 0);
            const Ctl2D::CCtlEventSink* const frame =
                m_ui.GetMessageBox()->GetControl(CNoticeDlg::CTL_NOTICE_DLG);
            ASSERT_NE(frame, nullptr);
            EXPECT_FALSE(frame->IsShownFlag());
        }
        for (int frame = 0; frame < 80 && m_sel->IsLeaving(); ++frame) {
            Step(50);
        }
        EXPECT_EQ(m_states.GetRequestedId(), confirm ? STATE_TEACHING : STATE_NONE);
        EXPECT_EQ(m_config.m_tutorialLesson, confirm ? 1 : 0);
        m_sel.reset();
        m_ui.StopFade();
        m_net->sent.clear();
    }
}

TEST_F(StateLobbySel, TheFirstVisitsHelpLeadsToTheQuestionThenANewPlayerMakesACharacter) {
    Install("LobbyselHelp/LobbyselHelp.xml");
    Install("NewPlayerDlg/NewPlayerDlg.xml");
    Install("TeachingDlg/TeachingDlg.xml");
    struct Case {
        uint8_t help;
        uint8_t hasCharacter;
        uint8_t lessons;  // the furthest lesson the login left
    };
    for (const Case c : {Case{1, 1, 255}, Case{1, 0, 255}, Case{0, 0, 255}, Case{0, 1, 255},
                         Case{0, 1, 2}, Case{1, 1, 3}}) {
        SCOPED_TRACE(std::to_string(c.help) + " " + std::to_string(c.hasCharacter) + " " +
                     std::to_string(c.lessons));
        CSecurityPassword& password = CSecurityPassword::GetInstance();
        password.ResetSession();
        password.m_hasPassword   = 1;
        m_config.m_showLobbySelectHelp = c.help;
        m_config.m_hasCharacter        = c.hasCharacter;
        m_config.m_stateBytes[2]       = c.lessons;
        Enter();
        EXPECT_EQ(m_config.m_showLobbySelectHelp, 0) << "once a run";
        ASSERT_EQ(m_sel->GetHelpDialog() != nullptr, c.help != 0);
        Serve(THREE_CHANNELS);
        if (c.help != 0) {
            // The question waits for the help's OK, and comes once.
            EXPECT_EQ(password.m_askBoxOpen, 0);
            for (int frame = 0; frame < 40 && !m_sel->GetHelpDialog()->IsOpened(); ++frame) {
                Step(50);
            }
            EXPECT_EQ(m_sel->GetNewPlayerDialog(), nullptr) << "not under the help";
            Click("ButtonOK");
            EXPECT_EQ(password.m_askBoxOpen, 1);
            for (int frame = 0; frame < 40 && m_sel->GetHelpDialog() != nullptr; ++frame) {
                Step(50);
            }
        } else {
            EXPECT_EQ(password.m_askBoxOpen, 1) << "the list asks at once";
        }
        ASSERT_EQ(m_sel->GetNewPlayerDialog() != nullptr, c.hasCharacter == 0);
        // A player with a character who has not passed the first lessons is offered them.
        EXPECT_EQ(m_sel->GetTutorialDialog() != nullptr, c.hasCharacter != 0 && c.lessons < 4);
        if (c.hasCharacter == 0) {
            EXPECT_EQ(m_config.m_stateBytes[2], 0) << "a new character starts at lesson 0";
            // Only the server's answer ends it; then the tutorial's progress is asked for.
            for (int frame = 0; frame < 40; ++frame) {
                Step(50);
            }
            EXPECT_NE(m_sel->GetNewPlayerDialog(), nullptr);
            m_net->sent.clear();
            Deliver(CMsg(MSG_NEW_PLAYER_LOOK_SET));
            for (int frame = 0; frame < 40 && m_sel->GetNewPlayerDialog() != nullptr; ++frame) {
                Step(50);
            }
            EXPECT_EQ(m_sel->GetNewPlayerDialog(), nullptr);
            EXPECT_EQ(m_config.m_hasCharacter, 1);
            EXPECT_NE(m_sel->GetTutorialDialog(), nullptr) << "the lessons follow at once";
        }
        m_sel.reset();
        m_ui.StopFade();
        m_ui.CloseMessageBox();
        m_net->sent.clear();
    }
    CSecurityPassword::GetInstance().ResetSession();
}

// A quick login cuts the preloader's load short: the selection then loads what the hall and the
// screens after it draw from itself, and gives it back when it leaves for a lobby.
TEST_F(StateLobbySel, ItLoadsTheHallsPicturesAndGivesThemBackForALobby) {
    const auto Probe = [](std::string folder) {
        std::transform(folder.begin(), folder.end(), folder.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return folder + "\\probe.an";
    };
    const std::vector<std::string> road = {
        "TeachingDlg", "NewPlayerDlg", "LobbyselHelp", "MerryDlg",           "IntimateFriend",
        "GamingDlg",   "ActDlg",       "ActiveDegree", "StateCommunityHall", "lobbysel",
        "MiniGame",    "Partner",      "AngelBadge",   "CohabitDlg"};
    for (const std::string& folder : road) {
        PicSetSource set;  // no file of a set may be empty
        set.textures.push_back({folder + "\\probe.png"});
        set.anims.push_back({Probe(folder), {{0, 0, 0, 1, 1, 1}}});
        const std::filesystem::path dir = m_dir.Path() / "Datas" / "UI" / folder;
        std::filesystem::create_directories(dir);
        for (const auto& [name, bytes] : BuildPicSetFiles(set)) {
            WriteWholeFile(dir / name, bytes);
        }
    }
    CUIPicMgr pics;  // kept by lower-case name
    m_sel = std::make_unique<CStateLobbySel>();
    m_sel->LoadPics();
    for (const std::string& folder : road) {
        EXPECT_TRUE(pics.HasAnim(Probe(folder))) << folder;
    }

    m_sel->Exit();  // not into the hall
    for (const std::string& folder : road) {
        EXPECT_EQ(pics.HasAnim(Probe(folder)), folder == "CohabitDlg") << folder;
    }
}

// The selection as the client runs it: a scene manager and the cameras.
class StateLobbySelStage : public StateLobbySel {
protected:
    ~StateLobbySelStage() override { m_sel.reset(); }  // takes its light out of the scene first

    // The state manager's ids as a switch to `id` leaves them; a stand-in state runs there.
    void SwitchTo(int32_t id) {
        m_states.SetStateFactory(id, [] { return std::make_unique<CIdleState>(); });
        m_states.RequestState(id);
        m_states.Update();
        ASSERT_EQ(m_states.GetCurrentId(), id);
    }
    const CLightNode* RootLight() const {
        for (const CSceneNode* node = m_sceneMgr.GetRoot()->GetFirstChild(); node != nullptr;
             node                   = node->GetNextSibling()) {
            if (const auto* const light = dynamic_cast<const CLightNode*>(node)) {
                return light;
            }
        }
        return nullptr;
    }

    CSceneMgr  m_sceneMgr;
    CCameraMgr m_cameras;
};

TEST_F(StateLobbySelStage, TheHallsSquareStandsBehindTheScreenInAWhiteLight) {
    auto* const stray = new CSceneNode;  // what an earlier screen left; the scene owns it
    m_sceneMgr.GetRoot()->AddChild(stray);
    Enter();
    EXPECT_EQ(m_sceneMgr.GetRoot()->GetFirstChild(), m_sel->GetLight()) << "cleared, then lit";
    ASSERT_NE(m_states.GetHallScene(), nullptr);
    EXPECT_EQ(m_states.GetHallScene()->GetSceneId(), CStateLobbySel::STAGE_SCENE_ID);
    EXPECT_EQ(CStateLobbySel::STAGE_SCENE_ID, 49);

    const CCamera* const camera = m_cameras.GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    const Vec3 eye = camera->GetEye(), target = camera->GetTarget();
    EXPECT_FLOAT_EQ(eye.x, -193);
    EXPECT_FLOAT_EQ(eye.y, 508);
    EXPECT_FLOAT_EQ(eye.z, -674);
    EXPECT_FLOAT_EQ(target.x, -84);
    EXPECT_FLOAT_EQ(target.y, 274);
    EXPECT_FLOAT_EQ(target.z, -184);
    EXPECT_NEAR(m_cameras.m_fov, 0.733f, 1e-6f);
    EXPECT_EQ(m_cameras.m_projectionDirty, 1);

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
}

// Only the hall goes on with the square; every other way out ends it and the camera, and no
// way out leaves the light or the stage in a scene the next screen clears.
TEST_F(StateLobbySelStage, TheSquareGoesOnIntoTheHallAndEndsEverywhereElse) {
    struct Case {
        int32_t next;
        bool    kept;
    };
    const Case cases[] = {{STATE_COMMUNITY_HALL, true}, {STATE_LOGIN, false},
                          {STATE_WEB, false}, {STATE_TEACHING, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "into state " << c.next);
        m_states.SetHallScene(nullptr);
        ASSERT_NO_FATAL_FAILURE(SwitchTo(STATE_LOGIN));  // a first visit, not back from the hall
        ASSERT_NO_FATAL_FAILURE(SwitchTo(STATE_LOBBY_SEL));
        Enter();
        const CStageScene* const stage = m_states.GetHallScene();
        ASSERT_NE(stage, nullptr);
        ASSERT_NO_FATAL_FAILURE(SwitchTo(c.next));
        m_sel->Exit();
        EXPECT_EQ(RootLight(), nullptr);
        EXPECT_EQ(m_sceneMgr.GetRoot()->GetFirstChild(), nullptr);
        EXPECT_EQ(m_states.GetHallScene(), c.kept ? stage : nullptr);
        EXPECT_EQ(m_cameras.GetCurrentCamera(), nullptr) << "the selection's camera goes with it";
        m_sel.reset();
        m_ui.StopFade();
        m_ui.CloseMessageBox();
    }
}

// Back from the hall the square is the one the hall kept, seen from where the hall's exit put
// the camera, and nothing else of the scene is cleared.
TEST_F(StateLobbySelStage, BackFromTheHallTheKeptSquareStandsWhereTheHallLeftIt) {
    m_states.SetHallScene(std::make_unique<CStageScene>(CStateLobbySel::STAGE_SCENE_ID));
    const CStageScene* const kept = m_states.GetHallScene();
    CCamera                  hallCamera;
    hallCamera.InitLookAt({-146, 572, -599}, {-62, 358, -200});
    m_cameras.ChangeCamera(&hallCamera);
    auto* const left = new CSceneNode;
    m_sceneMgr.GetRoot()->AddChild(left);
    ASSERT_NO_FATAL_FAILURE(SwitchTo(STATE_COMMUNITY_HALL));
    ASSERT_NO_FATAL_FAILURE(SwitchTo(STATE_LOBBY_SEL));
    Enter();
    EXPECT_EQ(m_states.GetHallScene(), kept);
    EXPECT_EQ(m_cameras.GetCurrentCamera(), &hallCamera);
    EXPECT_EQ(left->GetParent(), m_sceneMgr.GetRoot()) << "the scene is not cleared";
    EXPECT_NE(RootLight(), nullptr);
    m_sel.reset();
    m_cameras.UseDefaultCamera();
}

}  // namespace
