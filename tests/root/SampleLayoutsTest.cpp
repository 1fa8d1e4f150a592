// Every sample layout read by the real layout reader from the sample installation the build
// makes, with every picture set of the UI pack loaded and the client's fonts: each picture a
// layout names is found as a screen finds it (the picture set, then the texture the set names
// in the UI pack), each text fits its control, and the layouts that no code arranges are
// checked for overlaps as they load. The screens that code arranges are checked at rest by the
// walks that stop on them (ScreensWalkTest.cpp and the others the rows name).

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "ArchiveFixture.h"
#include "CaptureDevice.h"
#include "LayoutCheck.h"
#include "MrvUIMgr.h"
#include "TestPaths.h"
#include "UITestSupport.h"
#include "dialog/notice/BroadcastBanner.h"
#include "dialog/wings/ChinbangDlg.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/MrvException.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"
#include "system/ArcFile.h"
#include "system/FontMgr.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "system/UIPicSet.h"

namespace {

namespace fs = std::filesystem;

const fs::path LAYOUTS = TestSourcePath("content/pack/Datas/UI");
const fs::path SETS    = TestSourcePath("content/picsets/Datas/UI");

// Where a layout's overlaps are checked: as it loads, or at rest once its code has arranged it.
enum class Rest {
    AsLoaded,      // nothing arranges it: as loaded is at rest
    ScreensWalk,   // the screens walk stops on it
    PlayWalk,      // the play walk looks at it on the result screen
    TutorialWalk,  // the tutorial walk looks at it on each of its pages
    HallWalk,      // the hall walk looks at it once a player's panel has opened
    ShotsWalk,     // the screenshot walk looks at each panel it captures
    TourWalk,      // the tour walk looks at it on the live screen, as the player meets it
    NotYet,        // code arranges it and no walk stops on it yet
};

struct LayoutRest {
    const char* layout;  // a path under Datas\UI, or a folder ending in '\'
    Rest        rest;
};

// Every layout of the sample data: a new one is checked once it has a row.
constexpr LayoutRest LAYOUT_RESTS[] = {
    {"AfficheAmend\\AfficheAmend.xml", Rest::AsLoaded},
    // The badge tabs share one place, one shown at a time by code.
    {"BadgeExchange\\BadgeExchange.xml", Rest::NotYet},
    {"BG\\BG_Lobby\\BG_Lobby.xml", Rest::AsLoaded},
    {"BG\\BG_MatchLobby\\BG_Match.xml", Rest::AsLoaded},
    {"BG\\BG_Shop\\BG_Shop.xml", Rest::AsLoaded},
    {"BG\\BG_Teaching\\BG_Teaching.xml", Rest::AsLoaded},
    // The flying seal, its stamp and the signed-in mark lie over the list, shown by code.
    {"CheckInDlg\\CheckInDlg.xml", Rest::NotYet},
    {"Cheerbanddlg\\Cheerbanddlg.xml", Rest::AsLoaded},
    // The post editor and the mail window open over the board, one at a time, by code.
    {"CohabitDlg\\CohabitCollectDlg\\SearchRoommate.xml", Rest::NotYet},
    {"CohabitDlg\\CohabitCreateDlg\\createcohabition.xml", Rest::AsLoaded},
    {"CohabitDlg\\CohabitCreateDlg\\CohabitTaskDlg.xml", Rest::NotYet},  // one page at a time
    {"CohabitDlg\\CohabitInvitDlg\\CohabitInvitDlg.xml", Rest::NotYet},  // one list at a time
    {"Controls\\", Rest::AsLoaded},
    // The centre's tabs share one place, one shown at a time: at rest on the family centre walk.
    {"FamilyCenter\\FamilyCenter.xml", Rest::ScreensWalk},
    {"FamilyCenter\\PopMenu.xml", Rest::AsLoaded},
    {"FamilyNickNameAmend\\FamilyNickNameAmend.xml", Rest::AsLoaded},
    {"FamilyShop\\FamilyShop.xml", Rest::NotYet},  // one category's row marks at a time
    // The two record lists and the amount window share a place, one shown at a time by code.
    {"FamilyFortuneDlg\\FamilyFortuneDlg.xml", Rest::NotYet},
    // Each piece of furniture's styles share its place, one shown; the three right panels too.
    {"FamilyRoom\\FamilyRoom.xml", Rest::ScreensWalk},
    {"FamilyRoom\\FamilyRoomPopMenu.xml", Rest::NotYet},  // the chat's expression picker: its page and set panels share one place, one shown by code
    {"GamePlay\\ChatSysMgr\\RoomPopMenu.xml", Rest::NotYet},  // the chat's expression picker: its page panels share one place, one shown by code
    {"GamePlay_KX\\ChatSysMgr\\RoomPopMenu.xml", Rest::NotYet},  // the chat's expression picker: its page panels share one place, one shown by code
    {"GamePlay\\HongBao\\", Rest::NotYet},  // one gift window at a time over a dancer
    // The check or its notice, one at a time.
    {"FangGuaJiDlg\\FangGuaJiDlg.xml", Rest::NotYet},
    {"GamePlayDlg\\TurnPlateDlg.xml", Rest::AsLoaded},
    {"GamePlay\\PlayAngle\\GamePlayAngle.xml", Rest::NotYet},
    {"GamePlay\\PlayFamily\\GamePlayFamily.xml", Rest::NotYet},  // the rounds' plate by code
    {"GamePlay\\PlayItem\\GamePlayItem.xml", Rest::TourWalk},    // as an item match plays
    {"GamePlay\\PlayLove\\GamePlayLove.xml", Rest::NotYet},      // no walk plays a lover song
    {"GamePlay\\PlayMonsterHunter\\GamePlayMosterHunter.xml",
     Rest::NotYet},  // code shows its gauges
    {"GamePlay\\PlayMatchStage\\MrvGamePlayMatchStage.xml",
     Rest::TourWalk},  // a step's award, burst and marks share its place, one shown at a time
    {"GamePlay\\PlayMoveUp\\GamePlayMoveUp.xml", Rest::NotYet},  // the move-up walk only plays
    {"GamePlay\\PlayNormal\\GamePlayNormal.xml", Rest::ScreensWalk},
    {"GamePlay\\PlayNormal\\GamePlayNormalMatch.xml",
     Rest::NotYet},  // the gauge's full and back pictures lie on the bar, shown by turns
    {"GamePlay\\PlayPK\\GamePlayPK.xml", Rest::NotYet},  // the rounds' plate by code
    {"GamePlay\\PlayShowTime\\GamePlayShowTime.xml",
     Rest::TourWalk},                          // the level marks lie on their bars, shown by level
    {"GamePlay_KX\\HongBao\\", Rest::NotYet},  // one gift window at a time over a dancer
    {"GamePlay_KX\\KX_Crazy4\\", Rest::NotYet},      // the grade pictures lie on each other, hidden
    {"GamePlay_KX\\KX_Crazy8\\", Rest::NotYet},      // the grade pictures lie on each other, hidden
    {"GamePlay_KX\\KX_FAMILY\\", Rest::NotYet},      // the grade pictures lie on each other, hidden
    {"GamePlay_KX\\KX_Free\\", Rest::NotYet},        // the grade pictures lie on each other, hidden
    {"GamePlay_KX\\KX_Normal\\", Rest::NotYet},      // the grade pictures lie on each other, hidden
    {"GamePlay_KX\\KX_PET\\", Rest::NotYet},         // the grade pictures lie on each other, hidden
    {"GamePlay_KX\\KX_PET_HARD\\", Rest::NotYet},    // the grade pictures lie on each other, hidden
    {"GamePlay_KX\\KX_Sync4\\", Rest::NotYet},       // the grade pictures lie on each other, hidden
    {"GamePlay_KX\\KX_Sync8\\", Rest::NotYet},       // the grade pictures lie on each other, hidden
    {"InviteDlg\\InviteDlg.xml", Rest::NotYet},      // its tab shows one list page at a time
    {"InterMotion\\intermotion.xml", Rest::NotYet},  // the player list drops over the motions
    {"Lobby\\MrvLobby.xml", Rest::ScreensWalk},
    {"MailDlg\\MailDlg.xml", Rest::TourWalk},  // one paper, one button pair, the write window by code
    {"MatchLobby\\MrvLobby.xml", Rest::NotYet},  // rows and stage plates lie on each other, hidden
    {"MatchLobby\\MatchLobbyPopMenu.xml", Rest::NotYet},  // the chat's expression picker: its page and set panels share one place, one shown by code
    {"MatchLobby\\SpreadPopMenu.xml", Rest::AsLoaded},
    {"MatchStatis\\MrvItemStatistic.xml", Rest::NotYet},        // the award panels share one place
    {"MatchStatis\\MrvShowTimeStatistic.xml", Rest::NotYet},    // the award panels share one place
    {"MatchStatis\\MrvStatistic.xml", Rest::NotYet},            // the award panels share one place
    {"MatchStatisStage\\MrvStatisticStage.xml", Rest::NotYet},  // choice and table, one at a time
    // The inventory: the item actions' windows lie over its pages, hidden until an item opens one.
    {"ItemDlg\\ItemDlg.xml", Rest::TourWalk},
    {"ItemDlg\\ItemPopMenu.xml", Rest::AsLoaded},  // the expression picker, keywords by code
    {"LobbyselHelp\\LobbyselHelp.xml", Rest::ScreensWalk},
    {"LobbySel\\MrvLobbySel.xml", Rest::ScreensWalk},
    {"Login\\MrvLogin.xml", Rest::ScreensWalk},
    // The writing, reading and search windows open over the list, one at a time, by code.
    {"MessageBoardDlg\\MessageBoardDlg.xml", Rest::NotYet},
    {"MoveUpHelp\\MoveUpHelp.xml", Rest::NotYet},  // one mode's page at a time
    // The flower-pot game: the start panel and the track share a place, the lanes' pictures
    // lie on each other and move with the pot.
    {"MiniGame\\PlantGameDlg.xml", Rest::NotYet},
    // The worm game: the difficulty panel, its hints and the board share a place, one at a time.
    {"MiniGame\\WormGameDlg.xml", Rest::NotYet},
    {"MrvGamePlay.xml", Rest::AsLoaded},
    {"MyHouseDlg\\AvtDepartDlg.xml", Rest::AsLoaded},
    {"MyHousePlant\\", Rest::NotYet},  // one preview, one care picture, one fruit at a time
    // The four area labels lie on each other, one shown by the house's area; the hide and show
    // buttons swap.
    {"My3dHouse\\CohabitHousePopMenu.xml", Rest::NotYet},  // the chat's expression picker: its page and set panels share one place, one shown by code
    {"My3dHouse\\MyCohabitHouseEx.xml", Rest::NotYet},
    {"My3dHouse\\PopMenu.xml", Rest::AsLoaded},
    {"MyHouseDlg\\HouseTvDlg.xml", Rest::NotYet},      // the photo screen lies over the list
    {"MyHouseDlg\\HousePlayerDlg.xml", Rest::NotYet},  // play and stop, the marks share a place
    {"CohabitHouseSetDlg\\Cohabitation.xml", Rest::NotYet},  // the previews share one place
    // The house information: its two pages and the plant views share a place, one at a time.
    {"CohabitDlg\\CohabitHouseInfoDlg\\MyCohabitHouseInfo.xml", Rest::NotYet},
    // The renewal and pack windows take the wardrobe's place, one tab row of three shows.
    {"MyHouseDlg\\HouseCabinetDlg.xml", Rest::NotYet},
    {"MyHouseDlg\\PopMenu.xml", Rest::AsLoaded},
    {"NewPlayerDlg\\NewPlayerDlg.xml", Rest::AsLoaded},
    {"OptionDlg\\OptionDlg.xml", Rest::NotYet},  // one page and one key window at a time
    {"Room\\MrvRoom.xml", Rest::ScreensWalk},
    {"Room\\MrvMatchRoom.xml", Rest::ScreensWalk},
    {"lobbydlg\\RiskResultDlg.xml", Rest::NotYet},
    {"PetInfoDlg\\PetInfoDlg.xml", Rest::NotYet},
    {"PhotoFrameDlg\\PhotoFrameDlg.xml", Rest::NotYet},     // one frame style shows at a time
    {"PhotoSticker\\PhotoSticker.xml", Rest::NotYet},       // the preview opens over the booth
    {"PhotoSticker\\PhotoStickerPop.xml", Rest::AsLoaded},  // the chat row's expression picker
    {"Plant\\", Rest::NotYet},  // one preview, one care picture, one fruit at a time
    {"Room\\PopMenu.xml", Rest::AsLoaded},
    {"Room\\RoomPopMenu.xml", Rest::NotYet},  // the chat's expression picker: its page and set panels share one place, one shown by code
    {"Room\\motionpop.xml", Rest::NotYet},  // the actions show as many buttons as a group lists
    {"PlayerInformationDlg\\", Rest::HallWalk},  // its first page, the others hidden
    {"RoomDlg\\MusicPop.xml", Rest::NotYet},     // the add and delete entries swap
    {"RoomDlg\\MusicSelDlg.xml", Rest::ScreensWalk},
    {"RoomDlg\\RoomNameEditDlg.xml", Rest::NotYet},  // the mode list drops over the buttons
    {"Sample\\", Rest::AsLoaded},
    {"Shop\\Shop.xml", Rest::TourWalk},  // its panels, grid and sale windows share one place
    // The mall's list dialogs: each row's option list opens over the rows below it, and the
    // hidden payment fields of the bag lie under its buttons.
    {"ShopDlg\\ShopBuyAllDlg.xml", Rest::NotYet},
    {"ShopDlg\\ShoppingBagDlg.xml", Rest::NotYet},
    // The mall's buy and gift dialogs: their option lists, friend window and pop-ups open over
    // the fields.
    {"ShopDlg\\", Rest::NotYet},
    {"SecurityPassword\\SecurityPassword.xml", Rest::AsLoaded},
    {"StateCommunityHall\\LobbyPopMenu.xml", Rest::NotYet},  // the chat's expression picker: its page and set panels share one place, one shown by code
    {"StateCommunityHall\\PasswordDlg.xml", Rest::AsLoaded},
    {"StateCommunityHall\\PopMenu.xml", Rest::ScreensWalk},
    {"StateCommunityHall\\QuickEnter.xml", Rest::NotYet},  // its lists drop over the buttons
    {"StateCommunityHall\\RoomInFormationDlg.xml", Rest::AsLoaded},
    {"StateCommunityHall\\RoomInFormationPop.xml", Rest::AsLoaded},
    {"StateCommunityHall\\SpreadPopMenu.xml", Rest::AsLoaded},  // shown buttons close up
    {"StateCommunityHall\\StateCommunityHall.xml", Rest::ScreensWalk},
    {"Statis\\ItemStatistic\\MrvItemStatistic.xml", Rest::PlayWalk},
    {"Statis\\MoveUpStatistic\\MrvMoveUpStatistic.xml", Rest::NotYet},
    {"Statis\\ShowTimeStatistic\\MrvShowTimeStatistic.xml", Rest::NotYet},
    {"Statis\\Statistic\\MrvStatistic.xml", Rest::PlayWalk},
    {"Statis\\StatisticHunter\\MrvStatisticMonster.xml", Rest::PlayWalk},
    {"Statis\\Statistic_KX\\MrvStatistic_KX.xml", Rest::NotYet},  // no beat-battle play state yet
    {"Statis\\Statistic_KX_Pet\\MrvStatistic_KX_Pet.xml", Rest::NotYet},
    {"Teaching\\MrvGamePlay.xml", Rest::AsLoaded},
    {"TeachingDlg\\TeachingDlg.xml", Rest::TutorialWalk},  // one page at a time
    {"TheBossDlg\\TheBossDlg.xml", Rest::AsLoaded},
    {"Tips\\", Rest::AsLoaded},
    {"VevivCallDlg\\VevivCallDlg.xml", Rest::ScreensWalk},
    {"avatar.xml", Rest::AsLoaded},
    {"dbgmenu.xml", Rest::AsLoaded},
    {"lobbydlg\\AddFriendDlg\\addfriend.xml", Rest::AsLoaded},
    {"lobbydlg\\FriendNoticeDlg.xml", Rest::AsLoaded},
    {"lobbydlg\\RoomCreateDlg\\RoomCreateDlg.xml", Rest::ScreensWalk},
    {"logindlg\\FangChenMiDlg.xml", Rest::AsLoaded},
    {"logindlg\\JuZhenKaDlg.xml", Rest::AsLoaded},
    {"logindlg\\LingPaiDlg.xml", Rest::AsLoaded},
    {"logindlg\\NoticeDlg.xml", Rest::ScreensWalk},  // the invitation's question
    {"logindlg\\QiutDlg.xml", Rest::AsLoaded},
    {"replay\\recordavi.xml", Rest::AsLoaded},
    {"replay\\replay.xml", Rest::NotYet},  // the banners wait off the screen's left edge
    // The bangle workshop's pages share one place, one shown by its tab, and the show box's
    // bangle lies in its box: both are arranged by code.
    {"BangleSystem\\", Rest::NotYet},
    // The carnival and the baby panel: the strip's old panel, the wish forms, the price list
    // and the two angels' cards lie over each other, shown by code; the baby panel's tabs share
    // one place.
    {"angel\\", Rest::NotYet},
    {"Baby\\BabyInfoDlg.xml", Rest::NotYet},
    // The couple dialogs show one page at a time and drop their lists over the pages.
    {"MerryDlg\\MerryDlg.xml", Rest::NotYet},
    {"MerryDlg\\PopMenu.xml", Rest::AsLoaded},
    {"IntimateFriend\\IntimateFriend.xml", Rest::NotYet},
    {"CertificateDlg\\CertificateDlg.xml", Rest::AsLoaded},
    {"My3dHouse\\MyHouseEx.xml", Rest::ScreensWalk},
    {"My3dHouse\\Plant_PopMenu.xml", Rest::AsLoaded},
    // The daily task's card and its notice, the stars and the accept and hand-in buttons share
    // their places, and the exchange's term lists drop over their cards: shown by code.
    {"DailyTaskDlg\\DailyTaskDlg.xml", Rest::ScreensWalk},
    {"DailyTaskDlg\\", Rest::NotYet},
    // The activity list and an activity's view share one place, its banners and the
    // exchange and prize panels lie over them: shown by code.
    {"ActDlg\\ActDlg.xml", Rest::NotYet},
    // The rank reward's pack list and a pack's prizes share one place, one shown by code.
    {"StateWeb\\RankReward.xml", Rest::NotYet},
    // The treasure house's panels (notices, devils, confirmations) open over the board in one
    // place, one at a time; the rules and badges share the side panel.
    {"TreasureHouse\\TreasureHouse.xml", Rest::NotYet},
    // The alchemy dialog: the material pages share one place with the stone rows, and the
    // synthesis panel opens over the main window; code shows one at a time.
    {"RefineDlg\\RefineDlg.xml", Rest::NotYet},
    // The nobles game's two pages and two overlays share one place, one shown at a time.
    {"RightsGame\\RightsGame.xml", Rest::NotYet},
    // The love tree's tree and prize panels share one place; help and exchange open over them.
    {"LoveTreeSys\\LoveTreeSystem.xml", Rest::NotYet},
    // The partner team: the create dialog as loaded; the team screen's tips, invitation and
    // friend list lie over its cells and are shown by code; the cup game's signs share a place.
    // The garden's screenshot walk looks at the team screen and the cup game at rest.
    {"Partner\\PartnerDlg\\dialog.xml", Rest::AsLoaded},
    {"Partner\\PartnerInfoDlg\\dialog.xml", Rest::ShotsWalk},
    {"PartnerGameDLG\\PartnerGameDLG.xml", Rest::ShotsWalk},
    // The task chains: each shows one of its panels (or views) over the others by code.
    {"RainbowDlg\\RainbowDlg.xml", Rest::NotYet},
    {"PiecesDlg\\PiecesDlg.xml", Rest::NotYet},
    {"ChibangDlg\\ChinbangDlg.xml", Rest::NotYet},
    // The star agency: the friend bar takes the dock's place and the rows' lock and empty
    // texts share their places, all shown by code; the screens walk stops on it.
    {"StateVevivStar\\StateVevivStar.xml", Rest::ScreensWalk},
    // The web state's three panels share one place, one shown by the page kind, as do its close
    // and next buttons and its two page frames (the screenshot walk shows the ranking screen).
    {"StateWeb\\StateWeb.xml", Rest::NotYet},
    // The activity hub's reminder captions lie on their buttons; the event inquiry's three
    // panels share one place, its side list drops over the gift's fields, all shown by code.
    {"ActiveDegree\\ActiveDegree.xml", Rest::TourWalk},
    // The house dialogs' screenshot walk looks at the inquiry's contests and betting panel.
    {"EventInquires\\EventInquires.xml", Rest::ShotsWalk},
    {"StateWeb\\PopMenu.xml", Rest::AsLoaded},
    // The loudspeaker and banner pages share one place under their tabs, the submit and pause
    // buttons another, and the pen, banner and friend lists drop over them: shown by code.
    {"logindlg\\LoudSpeakerDlg.xml", Rest::NotYet},
    {"virus\\virusDlg.xml", Rest::AsLoaded},
    // The agency's speed-up panel, as the dialogs that have one take it in.
    {"VevivStarDialog\\SpeedUpDlg\\SpeedUpDlg.xml", Rest::AsLoaded},
    // The production dialog's buttons lie over its rows' last columns and its setting window
    // and speed-up panel over the list, shown by code.
    // The academy's stop buttons lie over its rows, its upgrade tip over the upgrade, its
    // classroom and speed-up panel over the list, shown by code.
    {"VevivStarDialog\\AcademyDlg\\AcademyDlg.xml", Rest::NotYet},
    {"VevivStarDialog\\ManufactureDlg\\ManufactureDlg.xml", Rest::NotYet},
    // The scouts: the upgrade button and the running upgrade share a place, one shown by code,
    // and the speed-up panel opens over the cards.
    {"VevivStarDialog\\DetectorDlg\\DetectorDlg.xml", Rest::NotYet},
    // The record card: the star paging buttons lie where the hidden show buttons are, the
    // renewal marks under the bag slots and the dress buttons on the part views, shown by code.
    {"VevivStarDialog\\RecordDlg\\RecordDlg.xml", Rest::NotYet},
    // The rankings: the medals lie on the first three numbers, one of the two shown by code.
    {"VevivStarDialog\\RankDlg\\RankDlg.xml", Rest::NotYet},
    // The agency's customers: a place's picture and figure share its frame, one shown by code.
    {"VevivStarDialog\\CustomerDlg\\CustomerDlg.xml", Rest::NotYet},
    {"VevivStarDialog\\ApproveDlg\\ApproveDlg.xml", Rest::AsLoaded},
    // The help's three buttons: code shows those the page needs.
    {"VevivStarDialog\\HelpDlg\\HelpDlg.xml", Rest::NotYet},
    // The daily grades: the calendar and the standard share a place, as do the three product
    // charts; the calendar's mask lies over its days.
    {"VevivStarDialog\\DailyGradeDlg\\DailyGradeDlg.xml", Rest::NotYet},
    // The research room: the upgrade tip and the research tip lie over their buttons, the
    // badge over its slot, and the speed-up panel over the list, shown by code.
    {"VevivStarDialog\\ResearchRoomDlg\\ResearchRoomDlg.xml", Rest::NotYet},
};

const LayoutRest* FindRest(const std::string& layout) {
    for (const LayoutRest& row : LAYOUT_RESTS) {
        const std::string_view name = row.layout;
        if (name == layout || (name.back() == '\\' && layout.rfind(name, 0) == 0)) {
            return &row;
        }
    }
    return nullptr;
}

std::string PackPath(const fs::path& relative) {
    std::string path = relative.generic_string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Below a folder of the tree, each file whose name ends in `suffix`, as a UI pack path.
std::vector<std::string> PackPathsBelow(const fs::path& folder, const std::string& suffix) {
    std::vector<std::string> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            paths.push_back(PackPath(fs::relative(entry.path(), folder)));
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool PackHas(const std::string& path) {
    CPackFile file;
    return file.Open(path);
}

std::vector<uint8_t> PackBytes(const std::string& path) {
    CPackFile            file;
    std::vector<uint8_t> bytes;
    if (file.Open(path)) {
        bytes.resize(file.GetSize());
        if (!bytes.empty() &&
            file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
            bytes.clear();
        }
    }
    return bytes;
}

// The UI manager, telling which control each name it registers belongs to.
class CWatchedUIMgr : public CMrvUIMgr {
public:
    std::function<void(Ctl2D::CCtlEventSink*)> onRegister;

    void RegisterControl(const std::string& name, Ctl2D::CCtlEventSink* control) override {
        CMrvUIMgr::RegisterControl(name, control);
        if (onRegister) {
            onRegister(control);
        }
    }
};

class SampleLayouts : public ::testing::Test {
protected:
    // The installation, the render system and the texture manager, kept for the suite: the
    // texture manager keeps every picture it has decoded (the picture managers never release
    // theirs), so only the first test decodes the UI pack's pictures. Each test still loads
    // every set into a picture manager and a UI manager of its own.
    struct Installation {
        Installation() : cwd(TestGameDir()) {
            CaptureStartDirectory();
            CArcFile::StartArc("Datas");
            render.InitializeWithDevice(std::make_unique<CCaptureDevice>());
            textures = std::make_unique<CTextureMgr>(&render);
        }
        ~Installation() {
            textures.reset();
            CArcFile::EndArc();
            ResetCurrentPack();
        }
        CScopedCwd                   cwd;
        CRenderSysD3D                render;
        std::unique_ptr<CTextureMgr> textures;
    };
    static void SetUpTestSuite() { s_installation = std::make_unique<Installation>(); }
    static void TearDownTestSuite() { s_installation.reset(); }

    SampleLayouts() {
        m_fonts.CreateDefaultFont();
        m_ui.Initialize();
        LoadEverySet();
    }
    ~SampleLayouts() override {
        m_pictures.SetLookupWatch({});
        m_ui.onRegister = nullptr;
        m_ui.Shutdown();
        m_fonts.Shutdown();
        ResetCurrentPack();
    }

    // A picture a layout names and the control whose making asked for it.
    struct Named {
        std::string picture;
        bool        found = false;
        std::string control;
    };
    // A picture of a set and the textures its frames name.
    struct SetPicture {
        std::string           folder;
        std::set<std::string> textures;
    };

    // Every set of the UI pack, and the textures each of its pictures names.
    void LoadEverySet() {
        for (const std::string& source : PackPathsBelow(SETS, "set.picset")) {
            const std::string folder = source.substr(0, source.size() - 10);
            try {
                m_pictures.LoadPics(folder);
            } catch (const CMrvException& e) {
                ADD_FAILURE() << "the picture set " << folder
                              << " is not in the pack: " << e.what();
                continue;
            }
            SetCurrentPack(UI_PICTURE_PACK);
            const std::vector<uint8_t> pid = PackBytes(folder + "pid.dat");
            const std::vector<uint8_t> ani = PackBytes(folder + "ani.dat");
            const std::vector<uint8_t> ann = PackBytes(folder + "ann.dat");
            ResetCurrentPack();
            const std::vector<std::string> textures =
                ReadPicSetTextures(pid.data(), pid.size(), folder.c_str());
            for (const PicSetAnimRecord& anim :
                 ReadPicSetAnims(ani.data(), ani.size(), folder.c_str())) {
                SetPicture& picture = m_setPictures[Lower(anim.name)];
                picture.folder      = folder;
                for (const PicSetFrameRecord& frame :
                     ReadPicSetFrames(ann.data(), ann.size(), anim, folder.c_str())) {
                    if (frame.texture < textures.size()) {
                        picture.textures.insert(textures[frame.texture]);
                    }
                }
            }
        }
    }

    // Reads a layout into the screen layer as the client does, a window layout into a window
    // of the screen; the pictures it names, each with the control that asked for it (the next
    // one the reader registers). False for a tip, which the layout naming it reads.
    bool Load(const std::string& layout, std::vector<Named>* named) {
        std::vector<Named> pending;
        m_pictures.SetLookupWatch([&](const std::string& picture, bool found) {
            if (!picture.empty() && picture.back() != '\\') {  // a control without a picture
                pending.push_back({picture, found, ""});
            }
        });
        m_ui.onRegister = [&](Ctl2D::CCtlEventSink* sink) {
            const auto* const control = dynamic_cast<Ctl2D::CCtlWindow*>(sink);
            for (Named& one : pending) {
                one.control =
                    control != nullptr ? LayoutCheck::Describe(*control) : sink->GetName();
                named->push_back(one);
            }
            pending.clear();
        };
        std::string source = layout;
        std::replace(source.begin(), source.end(), '\\', '/');
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_file((LAYOUTS / source).c_str()));
        const std::string root = doc.document_element().name();
        SetCurrentPack("Datas\\UI.bin");
        try {
            if (root == "Screen") {
                m_ui.LoadScreen(layout.c_str());
            } else if (root == "Window") {
                m_ui.LoadScreen(nullptr);
                auto* const   parent = new Ctl2D::CCtlStatic;  // the layer owns it
                const DevRect screen{0, 0, 800, 600};
                parent->Create(nullptr, &screen, m_ui.GetLayerRoot(UI_LAYER_SCREEN));
                m_ui.CreateWindowFromXml(parent, layout.c_str());
            }
        } catch (const CMrvException& e) {
            ADD_FAILURE() << e.what();
        }
        ResetCurrentPack();
        m_pictures.SetLookupWatch({});
        m_ui.onRegister = nullptr;
        for (Named& one : pending) {
            one.control = "the layout";
            named->push_back(one);
        }
        m_clock.Frame(20);
        m_ui.Update();  // the pictures show their first frames
        return root == "Screen" || root == "Window";
    }

    // What is missing of a picture a layout names: its set's picture, or a texture of it in
    // the UI pack (said with where the build put it instead, when it put it below the set's
    // own folder).
    std::vector<std::string> MissingOf(const std::string& layout, const Named& one) {
        const std::string who = layout + ": " + one.control + " names the picture " + one.picture;
        if (!one.found) {
            return {who + ", which no picture set of the pack has"};
        }
        std::vector<std::string> missing;
        const SetPicture&        picture = m_setPictures[Lower(one.picture)];
        SetCurrentPack(UI_PICTURE_PACK);
        for (const std::string& texture : picture.textures) {
            if (!PackHas(texture)) {
                missing.push_back(who + ", whose texture " + texture + " is not in the UI pack" +
                                  (PackHas(picture.folder + texture)
                                       ? " but at " + picture.folder + texture
                                       : std::string()));
            }
        }
        ResetCurrentPack();
        return missing;
    }

    const Ctl2D::CCtlStatic& Screen() const { return *m_ui.GetLayerRoot(UI_LAYER_SCREEN); }

    static inline std::unique_ptr<Installation> s_installation;

    CHandClock                        m_clock;
    CUIPicMgr                         m_pictures;
    CFontMgr                          m_fonts;
    CWatchedUIMgr                     m_ui;
    std::map<std::string, SetPicture> m_setPictures;  // by lower-case picture name
};

TEST_F(SampleLayouts, EveryLayoutHasARowThatSaysWhereItsOverlapsAreChecked) {
    for (const std::string& layout : PackPathsBelow(LAYOUTS, ".xml")) {
        EXPECT_NE(FindRest(layout), nullptr) << layout << " has no row in LAYOUT_RESTS";
    }
}

TEST_F(SampleLayouts, EveryPictureALayoutNamesIsWhereTheClientLooksForIt) {
    for (const std::string& layout : PackPathsBelow(LAYOUTS, ".xml")) {
        std::vector<Named> named;
        Load(layout, &named);
        for (const Named& one : named) {
            for (const std::string& problem : MissingOf(layout, one)) {
                ADD_FAILURE() << problem;
            }
        }
    }
}

TEST_F(SampleLayouts, EveryTextFitsAndTheLayoutsNoCodeArrangesDoNotOverlap) {
    for (const std::string& layout : PackPathsBelow(LAYOUTS, ".xml")) {
        SCOPED_TRACE(layout);
        std::vector<Named> named;
        if (!Load(layout, &named)) {
            continue;
        }
        // Hidden texts too: the code that shows them does not move them.
        std::vector<std::string> problems =
            LayoutCheck::FindTextsThatDoNotFit(Screen(), layout, LayoutCheck::Shown::All);
        const LayoutRest* const rest = FindRest(layout);
        if (rest != nullptr && rest->rest == Rest::AsLoaded) {
            const std::vector<std::string> overlaps = LayoutCheck::FindOverlaps(Screen(), layout);
            problems.insert(problems.end(), overlaps.begin(), overlaps.end());
        }
        for (const std::string& problem : problems) {
            ADD_FAILURE() << problem;
        }
    }
}

// Layouts that stack their pages on one spot and show one: each page alone, with what lies
// under every page, must not overlap. The mode help shows one mode's page over its box and OK;
// the anti-idle check shows its rows or its notice.
TEST_F(SampleLayouts, TheModeHelpsPagesDoNotOverlapShownOneAtATime) {
    const struct {
        const char*              layout;
        std::vector<const char*> pages;
    } stacks[] = {
        {"MoveUpHelp\\MoveUpHelp.xml",
         {"WinMoveUp", "WinDrum", "WinKX", "WinBubble", "WinMonster", "WinNewLean", "WinPic1"}},
        {"FangGuaJiDlg\\FangGuaJiDlg.xml", {"WinFangGuaJiSelect", "WinFangGuaJiKick"}},
    };
    for (const auto& stack : stacks) {
        const std::string  layout = stack.layout;
        std::vector<Named> named;
        ASSERT_TRUE(Load(layout, &named));
        for (const char* shown : stack.pages) {
            SCOPED_TRACE(layout + ": " + shown);
            for (const char* page : stack.pages) {
                Ctl2D::CCtlEventSink* const control = m_ui.FindControl(page);
                ASSERT_NE(control, nullptr) << page;
                control->Show(std::string_view(page) == shown);
            }
            for (const std::string& overlap : LayoutCheck::FindOverlaps(Screen(), layout)) {
                ADD_FAILURE() << overlap;
            }
        }
    }
}

// The wings' task texts come from code, not the layout: each fits a row's text, which stops
// short of the done mark and the check box.
TEST_F(SampleLayouts, EveryWingsTaskTextFitsItsRow) {
    std::vector<Named> named;
    ASSERT_TRUE(Load(CChinbangDlg::LAYOUT, &named));
    auto* const row = dynamic_cast<Ctl2D::CCtlLabel*>(m_ui.FindControl("AssignmentT0"));
    ASSERT_NE(row, nullptr);
    for (const int32_t wings : {1, 2, 3}) {  // one of each group of wings
        for (int32_t level = 1; level <= 4; ++level) {
            for (int32_t slot = 0; slot < 12; ++slot) {
                const std::string text = CChinbangDlg::TaskText(wings, level, slot);
                SCOPED_TRACE(text);
                row->SetText(Gbk(text));
                for (const std::string& problem : LayoutCheck::FindTextsThatDoNotFit(
                         Screen(), CChinbangDlg::LAYOUT, LayoutCheck::Shown::All)) {
                    ADD_FAILURE() << problem;
                }
            }
        }
    }
}

// Lists whose last column holds a long text (a mail's subject) draw their columns inside their
// rows: a column past the rows' right edge puts its text over the scroll bar and the frame.
TEST_F(SampleLayouts, ListsOfLongTextsKeepTheirColumnsInsideTheirRows) {
    const struct {
        const char* layout;
        const char* list;
    } lists[] = {
        {"MailDlg\\MailDlg.xml", "MailShowList"},
    };
    for (const auto& one : lists) {
        SCOPED_TRACE(std::string(one.layout) + ": " + one.list);
        std::vector<Named> named;
        ASSERT_TRUE(Load(one.layout, &named));
        const auto* const list =
            dynamic_cast<const Ctl2D::CCtlReportList*>(m_ui.FindControl(one.list));
        ASSERT_NE(list, nullptr);
        int32_t columns = 0;
        for (const Ctl2D::ListColumn& column : list->GetColumns()) {
            columns += column.width;
        }
        const DevRect& rows = list->GetItemRect();
        EXPECT_LE(columns, rows.right - rows.left);
    }
}

// A control and everything below it.
std::vector<const Ctl2D::CCtlWindow*> AllBelow(const Ctl2D::CCtlWindow& root) {
    std::vector<const Ctl2D::CCtlWindow*> all{&root};
    for (size_t i = 0; i < all.size(); ++i) {
        for (const Ctl2D::CCtlWindow* child = all[i]->GetFirstChild(); child != nullptr;
             child                          = child->GetNextSibling()) {
            all.push_back(child);
        }
    }
    return all;
}

// Where a control lies on the screen.
DevRect ScreenRect(const Ctl2D::CCtlWindow& control) {
    DevRect rect{0, 0, control.GetWidth(), control.GetHeight()};
    control.RectToScreen(rect);
    return rect;
}

bool Meet(const DevRect& a, const DevRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The players' banners run over the top-left corner of every screen but play: a header keeps
// its texts (and the places code writes texts into) out of the corner, so a banner never hides
// a screen's title, whenever the walks happen to look at the screen.
TEST_F(SampleLayouts, HeadersKeepTheirTextsClearOfTheBanner) {
    const struct {
        const char* layout;
        const char* header;
    } headers[] = {
        {"StateWeb\\StateWeb.xml", "header"},
        {"MatchLobby\\MrvLobby.xml", "win1"},
    };
    for (const auto& one : headers) {
        std::vector<Named> named;
        ASSERT_TRUE(Load(one.layout, &named));
        const auto* const header =
            dynamic_cast<const Ctl2D::CCtlWindow*>(m_ui.FindControl(one.header));
        ASSERT_NE(header, nullptr);
        for (const Ctl2D::CCtlWindow* const window : AllBelow(*header)) {
            if (dynamic_cast<const Ctl2D::CCtlLabel*>(window) == nullptr) {
                continue;
            }
            SCOPED_TRACE(std::string(one.layout) + ": " + LayoutCheck::Describe(*window));
            const DevRect rect = ScreenRect(*window);
            EXPECT_FALSE(Meet(rect, CBroadcastBanner::BACK_AREA)) << "under the banner";
            EXPECT_FALSE(Meet(rect, CBroadcastBanner::DECORATION_AREA))
                << "under the banner's decoration";
        }
    }
}

// The beat-battle screens' captions lie on their own pictures, as the play and its replay show
// them: a button drawn smaller than its place leaves its caption beside it.
TEST_F(SampleLayouts, TheBeatBattleScreensCaptionsLieOnTheirOwnPictures) {
    for (const std::string& layout : PackPathsBelow(LAYOUTS / "GamePlay_KX", ".xml")) {
        SCOPED_TRACE(layout);
        std::vector<Named> named;
        if (!Load("GamePlay_KX\\" + layout, &named)) {
            continue;
        }
        for (const std::string& problem : LayoutCheck::FindOverlaps(Screen(), layout)) {
            if (problem.find("off its own picture") != std::string::npos) {
                ADD_FAILURE() << problem;
            }
        }
    }
}

// The call popup's title runs as a marquee in the client's font, whose spaces are narrower than
// half a Chinese character: every display of the run is no wider than the blank line it starts
// from, so the popup at the screen's right edge never cuts its title.
TEST_F(SampleLayouts, TheCallPopupsMarqueeTitleStaysInsideItsPlace) {
    std::vector<Named> named;
    ASSERT_TRUE(Load("VevivCallDlg\\VevivCallDlg.xml", &named));
    auto* const title = dynamic_cast<Ctl2D::CCtlLabel*>(m_ui.FindControl("MessageTitle"));
    ASSERT_NE(title, nullptr);
    for (const char* text : {"小白对walker说:", "小白对一二三四五六七八说:", "GM对walker说:"}) {
        SCOPED_TRACE(text);
        title->SetLayoutMode(Ctl2D::CCtlLabel::EFFECT_NONE);
        title->SetText(Gbk(text));
        title->SetLayoutMode(Ctl2D::CCtlLabel::EFFECT_MARQUEE);
        // The blank line the run starts from: as many spaces as reach the place's width.
        const int32_t blank = Ctl2D::MeasureText(title->GetFont(), title->GetText());
        ASSERT_LT(blank, title->GetWidth() + 8);
        bool whole = false;  // the whole title was seen at once
        for (int step = 0; step < 200; ++step) {
            m_clock.Frame(Ctl2D::CCtlLabel::EFFECT_STEP_MS);
            title->Tick();
            const std::string& shown = title->GetText();
            ASSERT_LE(Ctl2D::MeasureText(title->GetFont(), shown), blank)
                << "step " << step << ": \"" << GbkToUtf8(shown) << "\"";
            // The run sets a Latin letter beside a Chinese character apart by a space.
            std::string letters = shown;
            letters.erase(std::remove(letters.begin(), letters.end(), ' '), letters.end());
            whole = whole || letters.find(Gbk(text)) != std::string::npos;
        }
        EXPECT_TRUE(whole);
    }
}

// Code restarts tranwin52 when a track starts, to slide the music title in: in every layout
// that has it, the effect moves the title (the label or a window holding it) and nothing else,
// so no control waits unseen, though it takes clicks, for a track to start.
TEST_F(SampleLayouts, TheMusicTitlesSlideMovesOnlyTheTitle) {
    int32_t checked = 0;
    for (const std::string& layout : PackPathsBelow(LAYOUTS, ".xml")) {
        SCOPED_TRACE(layout);
        std::vector<Named> named;
        if (!Load(layout, &named)) {
            continue;
        }
        const auto* const slide = dynamic_cast<Ctl2D::CCtlEffect*>(m_ui.FindEffect("tranwin52"));
        if (slide == nullptr) {
            continue;
        }
        const auto* const title =
            dynamic_cast<const Ctl2D::CCtlWindow*>(m_ui.FindControl("MusicName"));
        ASSERT_NE(title, nullptr) << "tranwin52 slides no music title";
        const auto* const target = dynamic_cast<const Ctl2D::CCtlWindow*>(slide->GetTarget());
        ASSERT_NE(target, nullptr);
        bool holds = false;
        for (const Ctl2D::CCtlWindow* up = title; up != nullptr && !holds; up = up->GetParent()) {
            holds = up == target;
        }
        EXPECT_TRUE(holds) << "tranwin52 moves " << LayoutCheck::Describe(*target);
        // What it moves holds nothing but the title.
        for (const Ctl2D::CCtlWindow* const window : AllBelow(*target)) {
            const auto* const label = dynamic_cast<const Ctl2D::CCtlLabel*>(window);
            EXPECT_TRUE(label == nullptr || window == title)
                << "tranwin52 also moves " << LayoutCheck::Describe(*window);
        }
        ++checked;
    }
    EXPECT_GT(checked, 2);
}

// What a number label shows, a space for each hidden digit.
std::string ShownDigits(const Ctl2D::CCtlNumLabel& label) {
    std::string shown;
    for (uint32_t i = 0; i < label.GetDigitCount(); ++i) {
        const int32_t frame = label.GetDigitFrame(i);
        shown += frame < 0                                   ? ' '
                 : frame == Ctl2D::CCtlNumLabel::FRAME_MINUS ? '-'
                                                             : char('0' + frame);
    }
    return shown;
}

// Counts and shares read as numbers, not zero-padded codes: "25 %", never "025 %". The sign
// stands right after the last digit.
TEST_F(SampleLayouts, CountsAndSharesShowNoLeadingZeros) {
    const struct {
        const char* layout;
        const char* label;
        uint32_t    value;
        const char* shown;
        const char* after;  // the text right after the digits, or null
    } cases[] = {
        {"CheckInDlg\\CheckInDlg.xml", "NumLabelScale", 25, " 25", "percentSn"},
        {"CheckInDlg\\CheckInDlg.xml", "NumLabelScale", 0, "  0", "percentSn"},
        {"MatchStatis\\MrvStatistic.xml", "cool1", 20, " 20", nullptr},
        {"MatchStatis\\MrvStatistic.xml", "score1", 89000, " 89000", nullptr},
        {"MatchStatis\\MrvShowTimeStatistic.xml", "combo1", 90, "  90", nullptr},
        {"MatchStatis\\MrvShowTimeStatistic.xml", "bonus1", 300, "  300", nullptr},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(std::string(one.layout) + ": " + one.label + " " + std::to_string(one.value));
        std::vector<Named> named;
        ASSERT_TRUE(Load(one.layout, &named));
        auto* const label = dynamic_cast<Ctl2D::CCtlNumLabel*>(m_ui.FindControl(one.label));
        ASSERT_NE(label, nullptr);
        label->SetNumber(one.value);
        EXPECT_EQ(ShownDigits(*label), one.shown);
        if (one.after != nullptr) {
            const auto* const after =
                dynamic_cast<const Ctl2D::CCtlLabel*>(m_ui.FindControl(one.after));
            ASSERT_NE(after, nullptr);
            const Ctl2D::CCtlLabel& last = *label->GetDigit(label->GetDigitCount() - 1);
            const int32_t           gap  = ScreenRect(*after).left - ScreenRect(last).right;
            EXPECT_TRUE(gap >= 0 && gap <= 3)
                << one.after << " stands " << gap << " pixels after the last digit";
        }
    }
}

// The match results' digit columns each stand under a heading whose right edge is the
// column's, above the first row; no column is a row of bare digits.
TEST_F(SampleLayouts, EveryMatchResultColumnHasAHeading) {
    const struct {
        const char*              layout;
        std::vector<const char*> columns;
    } screens[] = {
        {"MatchStatis\\MrvStatistic.xml",
         {"perfect1", "cool1", "bad1", "miss1", "combo1", "score1"}},
        {"MatchStatis\\MrvShowTimeStatistic.xml",
         {"perfect1", "cool1", "bad1", "miss1", "combo1", "bonus1", "score1"}},
        {"MatchStatis\\MrvItemStatistic.xml",
         {"perfect1", "cool1", "bad1", "miss1", "combo1", "lucky1", "score1"}},
    };
    for (const auto& screen : screens) {
        std::vector<Named> named;
        ASSERT_TRUE(Load(screen.layout, &named));
        std::vector<const Ctl2D::CCtlLabel*> headings;
        for (const Ctl2D::CCtlWindow* const window : AllBelow(Screen())) {
            const auto* const label = dynamic_cast<const Ctl2D::CCtlLabel*>(window);
            if (label != nullptr && !label->GetText().empty()) {
                headings.push_back(label);
            }
        }
        for (const char* name : screen.columns) {
            SCOPED_TRACE(std::string(screen.layout) + ": " + name);
            const auto* const column =
                dynamic_cast<const Ctl2D::CCtlNumLabel*>(m_ui.FindControl(name));
            ASSERT_NE(column, nullptr);
            const DevRect digits = ScreenRect(*column->GetDigit(column->GetDigitCount() - 1));
            const bool headed = std::any_of(headings.begin(), headings.end(), [&](const auto* h) {
                const DevRect rect = ScreenRect(*h);
                return rect.bottom <= digits.top && digits.top - rect.bottom <= 12 &&
                       std::abs(rect.right - digits.right) <= 2;
            });
            EXPECT_TRUE(headed) << "no heading ends over the column at x " << digits.right;
        }
    }
}

}  // namespace

// The frame lists the waiting room picks its marks, glows and balls from are in the UI pack,
// each with the frames the room counts on.
TEST_F(SampleLayouts, TheWaitingRoomsFrameListsAreInTheUIPack) {
    struct FrameList {
        std::string path;
        size_t      frames;
    };
    std::vector<FrameList> lists = {
        {"Room\\Room66.an", 1},         {"Room\\master.an", 1},
        {"Room\\Difficult.an", 3},      {"Room\\Team.an", 4},
        {"Room\\catchball.an", 3},      {"Room\\catchball_name.an", 3},
        {"AngelBadge\\empty_eft.an", 1}, {"Arrow\\arrow.an", 1},
    };
    for (int k = 1; k <= 5; ++k) {
        lists.push_back({"Room\\emblem_eft" + std::to_string(k) + ".an", 2});
    }
    for (int k = 1; k <= 15; ++k) {
        lists.push_back({"AngelBadge\\angel_eft" + std::to_string(k) + ".an", 1});
    }
    SetCurrentPack("Datas\\UI.bin");
    for (const FrameList& list : lists) {
        std::vector<TexFrame> frames;
        try {
            m_pictures.GetAnimList(list.path, &frames);
        } catch (const CMrvException& e) {
            ADD_FAILURE() << list.path << ": " << e.what();
        }
        EXPECT_EQ(frames.size(), list.frames) << list.path;
    }
    ResetCurrentPack();
}

// The beat-battle gift panels make their pictures by hand while the sub-mode's screen folder is
// the current one: each picture Normal's panels ask for in both gift events is in a set the
// state loads, with its textures, and every other sub-mode's gift set holds the same names.
TEST_F(SampleLayouts, TheBeatBattleGiftPanelsFindTheirPicturesInEverySubMode) {
    const std::string           normal = KXFilesOf(0).folder;
    std::map<std::string, bool> names;  // below the sub-mode's folder; found as the state made it
    for (const int32_t event : {1, 2}) {
        SCOPED_TRACE("event " + std::to_string(event));
        KXPlayRoom room;
        room.eventMode = event;
        CStateGamePlay_KX state(room);
        state.Hooks().send = [](const CMsg&, int32_t) {};
        state.LoadPics();
        m_pictures.SetLookupWatch([&](const std::string& picture, bool found) {
            if (Lower(picture).find("\\hongbao\\") != std::string::npos &&
                Lower(picture).rfind(Lower(normal), 0) == 0) {
                bool& was = names[picture.substr(normal.size())];
                was       = was || found;
            }
        });
        state.Load2DInterface();
        m_pictures.SetLookupWatch({});
        state.Exit();
    }
    EXPECT_GT(names.size(), 10u);
    for (const auto& [name, found] : names) {
        EXPECT_TRUE(found) << normal + name << " is in no set the state loaded";
    }
    for (uint8_t mode = 0; mode < 10; ++mode) {
        const std::string folder = KXFilesOf(mode).folder;
        try {
            m_pictures.LoadPics(folder + "HongBao\\");
        } catch (const CMrvException& e) {
            ADD_FAILURE() << folder << ": " << e.what();
            continue;
        }
        for (const auto& [name, found] : names) {
            std::vector<TexFrame> frames;
            m_pictures.GetAnim(folder + name, &frames);
            EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                                    [](const TexFrame& f) { return f.texture != 0; }))
                << folder + name << " is not in a loaded set, or its texture is missing";
        }
    }
}
