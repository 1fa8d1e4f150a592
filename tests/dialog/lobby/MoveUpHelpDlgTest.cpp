// The mode help: which page a room gets and which show-help flag its box reads and writes, on
// the sample layout, and the flag outliving the run in "config.dat".

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "IdleState.h"
#include "LobbyDialogsFixture.h"
#include "StateMgr.h"
#include "TestSupport.h"
#include "dialog/lobby/MoveUpHelpDlg.h"
#include "gamedata/GameConfig.h"
#include "net/InstanceMgr.h"
#include "state/IState.h"

namespace {

using HelpFlag = CGameConfig::HelpFlag;

struct ChoiceCase {
    const char*             what;
    ModeHelpRoom            room;
    const char*             page;  // null: none
    std::optional<HelpFlag> flag;
};

// Each row of the choice, and the rooms that match two rows, so that the order shows.
const ChoiceCase CHOICES[] = {
    {"degree play", {1, ROOM_KIND_MONSTER_HUNT, 4, 8}, "WinKX", HelpFlag::Degree},
    {"key music", {2, ROOM_KIND_MONSTER_HUNT, 4, 8}, nullptr, std::nullopt},
    {"monster hunt", {0, ROOM_KIND_MONSTER_HUNT, 4, 8}, "WinMonster", HelpFlag::Monster},
    {"new lean", {0, ROOM_KIND_NEW_LEAN, 4, 8}, "WinNewLean", HelpFlag::NewLean},
    {"drum", {0, ROOM_KIND_BEAT_BATTLE, 4, 8}, "WinDrum", HelpFlag::Drum},
    {"bubble", {0, ROOM_KIND_BEAT_BATTLE, 3, 8}, "WinBubble", HelpFlag::Bubble},
    {"move-up", {0, ROOM_KIND_BEAT_BATTLE, 3, 0}, "WinMoveUp", HelpFlag::MoveUp},
    {"beat battle", {0, ROOM_KIND_BEAT_BATTLE, 0, 0}, "WinPic1", HelpFlag::MoveUp},
    {"plain room", {0, ROOM_KIND_NORMAL, 0, 0}, nullptr, HelpFlag::MoveUp},
    {"team nine", {0, ROOM_KIND_TEAM_NINE, 5, 9}, nullptr, HelpFlag::MoveUp},
};

std::string PageName(const char* page) {
    return page != nullptr ? page : "<none>";
}

TEST(ModeHelpChoice, FirstMatchingRowGivesThePageAndTheFlag) {
    for (const ChoiceCase& c : CHOICES) {
        const ModeHelpChoice choice = CMoveUpHelpDlg::Choose(c.room, false);
        EXPECT_EQ(PageName(choice.page), PageName(c.page)) << c.what;
        EXPECT_EQ(choice.flag, c.flag) << c.what;
        // In the hall the page stays the room's, the box holds the hall's flag.
        const ModeHelpChoice hall = CMoveUpHelpDlg::Choose(c.room, true);
        EXPECT_EQ(PageName(hall.page), PageName(c.page)) << c.what;
        EXPECT_EQ(hall.flag, HelpFlag::Hall) << c.what;
    }
}

TEST(ModeHelpChoice, TheRoomRecordsSubKindThatRepeatsItsKindIsNoSubKind) {
    const struct {
        uint8_t     subKind, roomKind;
        const char* page;
    } cases[] = {
        {ROOM_KIND_MONSTER_HUNT, ROOM_KIND_MONSTER_HUNT, "WinMonster"},
        {ROOM_KIND_NEW_LEAN, ROOM_KIND_NEW_LEAN, "WinNewLean"},
        {2, ROOM_KIND_NORMAL, nullptr},
        {1, ROOM_KIND_NORMAL, "WinKX"},
    };
    for (const auto& c : cases) {
        CRoomData room;
        room.m_subKind   = c.subKind;
        room.m_roomKind  = c.roomKind;
        room.m_playStyle = 0;
        room.m_teamMode  = 0;
        const ModeHelpChoice choice = CMoveUpHelpDlg::Choose(ModeHelpRoom::From(room), false);
        EXPECT_EQ(PageName(choice.page), PageName(c.page))
            << int(c.subKind) << "/" << int(c.roomKind);
    }
}

class MoveUpHelpDlgTest : public CLobbyDialogsFixture {
protected:
    MoveUpHelpDlgTest() : m_configHome("XDG_CONFIG_HOME", (m_dir.Path() / "config").string()) {
        InstallContentLayout(TestSourcePath("content"), "MoveUpHelp/MoveUpHelp.xml", m_dir.Path());
        m_config = std::make_unique<CGameConfig>();
    }

    void Open(uint8_t roomKind, uint8_t playStyle, uint8_t teamMode) {
        m_room.m_subKind   = 0;
        m_room.m_roomKind  = roomKind;
        m_room.m_playStyle = playStyle;
        m_room.m_teamMode  = teamMode;
        m_dlg              = std::make_unique<CMoveUpHelpDlg>();
        m_dlg->Run();
        ASSERT_TRUE(m_dlg->IsCreated());
        Settle(*m_dlg);
    }

    bool Checked() const {
        const auto* const box = m_ui.FindControlAs<Ctl2D::CCtl3StateButton>("CheckMoveUpHelp");
        return box != nullptr && box->IsChecked();
    }

    std::filesystem::path ConfigFile() const {
        return m_dir.Path() / "config" / "marivo" / "config.dat";
    }
    // The flag as the file holds it: display byte n is the file's byte n - 1.
    uint8_t SavedHelpFlag(HelpFlag flag) const {
        const std::string bytes = ReadWholeFile(ConfigFile());
        const size_t      at    = static_cast<size_t>(flag) - 1;
        return at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0xFF;
    }

    CScopedEnv                      m_configHome;
    std::unique_ptr<CGameConfig>    m_config;
    std::unique_ptr<CMoveUpHelpDlg> m_dlg;
};

TEST_F(MoveUpHelpDlgTest, ShowsOnlyTheRoomsPage) {
    const struct {
        uint8_t     roomKind, playStyle, teamMode;
        const char* page;
    } cases[] = {
        {ROOM_KIND_NORMAL, 3, 0, "WinMoveUp"},
        {ROOM_KIND_NORMAL, 4, 0, "WinDrum"},
        {ROOM_KIND_NORMAL, 0, 8, "WinBubble"},
        {ROOM_KIND_MONSTER_HUNT, 0, 0, "WinMonster"},
        {ROOM_KIND_NEW_LEAN, 0, 0, "WinNewLean"},
        {ROOM_KIND_BEAT_BATTLE, 0, 0, "WinPic1"},
        {ROOM_KIND_NORMAL, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        Open(c.roomKind, c.playStyle, c.teamMode);
        for (const char* page : {"WinMoveUp", "WinDrum", "WinKX", "WinBubble", "WinMonster",
                                 "WinNewLean", "WinPic1"}) {
            EXPECT_EQ(Shown(page), c.page != nullptr && std::string(page) == c.page)
                << page << " in the room of " << PageName(c.page);
        }
        if (c.page != nullptr && std::string(c.page) == "WinPic1") {
            EXPECT_FALSE(Shown("WinNewYear"));
            EXPECT_FALSE(Shown("WinValentine"));
        }
        EXPECT_TRUE(Shown("CheckMoveUpHelp"));
        m_dlg.reset();
    }
}

TEST_F(MoveUpHelpDlgTest, TheBoxShowsAndKeepsItsModesFlagOnly) {
    m_config->SetHelpFlag(HelpFlag::Drum, 0);
    Open(ROOM_KIND_NORMAL, 4, 0);
    EXPECT_TRUE(Checked()) << "a flag of 0 is a ticked box";
    Click("CheckMoveUpHelp");
    EXPECT_FALSE(Checked());
    EXPECT_EQ(m_config->GetHelpFlag(HelpFlag::Drum), 1);
    EXPECT_EQ(SavedHelpFlag(HelpFlag::Drum), 1) << "written at the click";
    Click("CheckMoveUpHelp");
    EXPECT_EQ(m_config->GetHelpFlag(HelpFlag::Drum), 0);
    EXPECT_EQ(SavedHelpFlag(HelpFlag::Drum), 0);
    for (HelpFlag other : {HelpFlag::MoveUp, HelpFlag::Degree, HelpFlag::Hall, HelpFlag::Bubble,
                           HelpFlag::Monster, HelpFlag::NewLean}) {
        EXPECT_EQ(m_config->GetHelpFlag(other), 1) << static_cast<int>(other);
    }
    EXPECT_EQ(m_config->GetFullScreen(), 0) << "the display bytes around the flags stay";
}

TEST_F(MoveUpHelpDlgTest, InTheHallTheBoxKeepsTheHallsFlagBesideTheRoomsPage) {
    CInstanceMgr instance;
    CStateMgr    states;
    states.SetStateFactory(STATE_COMMUNITY_HALL, [] { return std::make_unique<CIdleState>(); });
    // Without a connection only the login can be asked for; the redirect turns it to the hall.
    states.m_redirectToHall = 1;
    states.RequestState(STATE_LOGIN);
    for (int i = 0; i < 100000 &&
                    (states.GetCurrentId() != STATE_COMMUNITY_HALL || states.IsStateBusy());
         ++i) {
        states.Update();
    }
    states.m_redirectToHall = 0;
    ASSERT_EQ(states.GetCurrentId(), STATE_COMMUNITY_HALL);
    m_config->SetHelpFlag(HelpFlag::Drum, 0);
    Open(ROOM_KIND_NORMAL, 4, 0);
    EXPECT_TRUE(Shown("WinDrum"));
    EXPECT_FALSE(Checked()) << "the hall's flag, not the drum's";
    Click("CheckMoveUpHelp");
    EXPECT_EQ(m_config->GetHelpFlag(HelpFlag::Hall), 0);
    EXPECT_EQ(m_config->GetHelpFlag(HelpFlag::Drum), 0);
    EXPECT_EQ(SavedHelpFlag(HelpFlag::Hall), 0);
}

TEST_F(MoveUpHelpDlgTest, ARoomWithoutAPageStillKeepsTheDefaultFlag) {
    Open(ROOM_KIND_NORMAL, 0, 0);
    EXPECT_FALSE(Checked());
    Click("CheckMoveUpHelp");
    EXPECT_EQ(m_config->GetHelpFlag(HelpFlag::MoveUp), 0);
    EXPECT_EQ(SavedHelpFlag(HelpFlag::MoveUp), 0);
}

TEST_F(MoveUpHelpDlgTest, AKeyMusicRoomsBoxWritesNoFlagButSavesTheFile) {
    m_room.m_subKind = 2;
    m_room.m_roomKind = ROOM_KIND_NORMAL;
    m_dlg            = std::make_unique<CMoveUpHelpDlg>();
    m_dlg->Run();
    Settle(*m_dlg);
    ASSERT_FALSE(std::filesystem::exists(ConfigFile()));
    const CGameConfig::ConfigBytes before = m_config->GetConfigBytes();
    Click("CheckMoveUpHelp");
    EXPECT_EQ(m_config->GetConfigBytes(), before);
    EXPECT_TRUE(std::filesystem::exists(ConfigFile()));
}

TEST_F(MoveUpHelpDlgTest, OkCloses) {
    Open(ROOM_KIND_NORMAL, 3, 0);
    Click("ButtonOK");
    for (int i = 0; i < 12 && !m_dlg->IsClosed(); ++i) {
        Frame(50);
        m_dlg->Run();
    }
    EXPECT_TRUE(m_dlg->IsClosed());
}

}  // namespace
