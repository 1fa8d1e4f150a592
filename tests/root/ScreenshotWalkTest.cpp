// The screens of the main road as the player gets them: the whole client against the sandbox on
// the sample installation, drawn by the OpenGL device on Mesa through SDL's offscreen driver.
// The walk goes from the login through the server selection (closing the window there brings
// the quit prompt, which it cancels; then the tutorial's lesson dialog and the first lesson,
// left once its chart runs), the hall's square and lobby page, a listed player's information
// panel opened from the user list's menu, the inventory, and the room-create dialog into the
// waiting room, starts the song and plays it to the result screen. Each screen is captured once it
// has settled and checked: no file missing from the client's log since the screen before, not one
// colour, and near its reviewed reference in screens/ outside the screen's masks. The walk stops at
// the first screen that fails, naming it, and writes the captured frame and a difference picture
// (red: off, blue: masked) to the build's tests/root/screens folder. MARIVO_UPDATE_SCREENS=1 writes
// every captured frame over its reference instead, to be looked at before it is committed. A second
// walk takes the same road with five sample players seated beside the player as the song starts,
// and captures the song among the six. Short walks of their own capture the match lobby, a sample
// replay, the mall and its buy dialog, a beat-battle song and three couples of a lover room under
// their heart frames.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlTip.h"
#include "2DControl/CtlWindow.h"
#include "FigureChecks.h"
#include "LayerChecks.h"
#include "LayoutCheck.h"
#include "MrvUIMgr.h"
#include "MsgWriter.h"
#include "PackBuilder.h"
#include "ScreenChecks.h"
#include "ScreenRecorder.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "SysRoot.h"
#include "TestPaths.h"
#include "VideoProbe.h"
#include "WalkSupport.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/LayerControls.h"
#include "dialog/activity/ActDlg.h"
#include "dialog/agency/AcademyDlg.h"
#include "dialog/agency/CustomerDlg.h"
#include "dialog/agency/DailyGradeDlg.h"
#include "dialog/agency/DetectorDlg.h"
#include "dialog/agency/ManufactureDlg.h"
#include "dialog/agency/RecordDlg.h"
#include "dialog/agency/ResearchRoomDlg.h"
#include "dialog/angel/CarnieDlg.h"
#include "dialog/angel/WishDlg.h"
#include "dialog/bangle/BangleSystemDlg.h"
#include "dialog/bangle/BangleSystemShowDlg.h"
#include "dialog/cohabit/CohabitTaskDlg.h"
#include "dialog/cohabit/PhotoStickerDlg.h"
#include "dialog/couple/CertificateDlg.h"
#include "dialog/couple/IntimateFriendDlg.h"
#include "dialog/couple/MerryDlg.h"
#include "dialog/family/CheckInDlg.h"
#include "dialog/garden/GetPlantDlg.h"
#include "dialog/garden/LingquDlg.h"
#include "dialog/garden/MyCheckoutDlg.h"
#include "dialog/garden/OtherCheckoutDlg.h"
#include "dialog/garden/PlantDlg.h"
#include "dialog/garden/PlantDoDlg.h"
#include "dialog/garden/PlantGameDlg.h"
#include "dialog/house/AvtDepartDlg.h"
#include "dialog/house/CohabitHouseInfoDlg.h"
#include "dialog/house/CohabitationDlg.h"
#include "dialog/house/HousePlayerDlg.h"
#include "dialog/house/HouseTvDlg.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/lovetree/LoveTreeSystemDlg.h"
#include "dialog/minigame/WormGameDlg.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/notice/FangGuaJiDlg.h"
#include "dialog/notice/LoudSpeakerDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/partner/PartnerDlg.h"
#include "dialog/partner/PartnerGameDlg.h"
#include "dialog/partner/PartnerInfoDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pieces/PiecesDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/rank/RankRewardDlg.h"
#include "dialog/rights/RightsGameDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "dialog/task/DailyTaskDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "dialog/teaching/TeachingDlg.h"
#include "dialog/treasure/TreasureHouseDlg.h"
#include "dialog/wings/ChinbangDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/GameConfig.h"
#include "gamedata/GameLinks.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/agency/VevivStarTables.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "note/NewNote.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/RenderContextGL.h"
#include "platform/SettingsStore.h"
#include "platform/UserDirs.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/familycenter/StateFamilyCenter.h"
#include "state/familyroom/StateFamilyRoom.h"
#include "state/familyshop/StateFamilyShop.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/matchroom/StateMatchRoom.h"
#include "state/myhouse/StateMyHouse.h"
#include "state/replay/StateReplay.h"
#include "state/replay_kx/StateReplay_KX.h"
#include "state/room/StateRoom.h"
#include "state/shop/StateShop.h"
#include "state/teaching/StateTeaching.h"
#include "state/vevivstar/StateVevivStar.h"
#include "state/web/StateWeb.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

constexpr int32_t STATE_FAMILY_ROOM_SCREEN = 24;

constexpr auto SCREEN_WALK_LIMIT = std::chrono::seconds(180 * WALK_BUDGET_SCALE);
constexpr auto SHORT_WALK_LIMIT  = std::chrono::seconds(90 * WALK_BUDGET_SCALE);  // to one screen
constexpr auto MATCH_WALK_LIMIT  = std::chrono::seconds(150 * WALK_BUDGET_SCALE);  // five songs

constexpr WalkPoint HALL_SKY      = {400, 40};   // nothing of the square lights up under it
constexpr WalkPoint OFF_THE_CARDS = {795, 595};  // no teacher dances under it

// The frames a screen shows unchanged before it is captured: a control arranged in one frame
// draws its pictures in the next.
constexpr int SETTLE_FRAMES = 5;
// The song is captured as its position passes the eighth note, well on the field, once the
// server has echoed every group the player reported.
constexpr float SONG_CAPTURE_TICK = 8 * 48;
// A lover song's clock stands just past its tenth note, so that note is always pressed before
// it: the second group's report (notes 6-9) has gone, so every partner has lit hearts on its
// side, and the third goes only after the settling step below.
constexpr float LOVER_HOLD_TICK = 9 * 48 + 6;
// The first lesson is captured as its position passes its second note.
constexpr float TUTORIAL_CAPTURE_TICK = 5 * 48;

enum Screen : size_t {
    SCREEN_LOGIN,
    SCREEN_SERVERS,
    SCREEN_QUIT,
    SCREEN_TUTORIAL_LESSONS,
    SCREEN_TUTORIAL_LOADING,  // the lesson's loading picture, alone, before the teacher's intro
    SCREEN_TUTORIAL,
    SCREEN_HALL,
    SCREEN_FAMILY_CENTRE,  // a step from the square and back
    SCREEN_FAMILY_SHOP,    // asked for from the centre (the clubhouse's way in is to come)
    SCREEN_WEB_RANKINGS,   // the ranking screen, opened over the shop, which it returns to
    SCREEN_LOBBY_HUB,      // the activity hub that the lobby page's entry brings, its ways on open
    SCREEN_LOBBY_PAGE,
    SCREEN_PLAYER_PANEL,
    SCREEN_PLAYER_STATS,     // the panel's statistics page
    SCREEN_PLAYER_FEATS,     // and its achievements page
    SCREEN_PLAYER_OUTFIT,    // the bag of what she wears, opened from her panel
    SCREEN_PLAYER_NOBLES,    // the own panel's nobles game, opened from the lobby page
    SCREEN_PLAYER_BOOK,      // the own panel's monster book, opened after the nobles game
    SCREEN_MAIL,             // the mailbox, opened from the lobby page
    SCREEN_PETS,             // the partner pets, opened by the lobby page's "Pet"
    SCREEN_PET_OUTING,       // what the carried pet brought back from the outing sent there
    SCREEN_COHABIT_CREATE,   // the shared house's chooser, opened as "Createhouse" opens it
    SCREEN_COHABIT_INVITE,   // its invitation of a hall player
    SCREEN_ROOMMATE_BOARD,   // its roommate board
    SCREEN_ITEM_DIALOG,      // the inventory, opened from the lobby page
    SCREEN_ITEM_TITLES,      // the level title card's list, used from the inventory
    SCREEN_ITEM_BANNER,      // its banner window, opened by the sandbox's banner card
    SCREEN_LUCKY_BAG,        // its lucky-bag exchange, opened by the exchange card
    SCREEN_ITEM_INVITATION,  // its wedding invitation's window
    SCREEN_ROOM_CREATE,
    SCREEN_ROOM,
    SCREEN_ITEM_DEPART,  // opened over the room as the wardrobe's split would open it
    SCREEN_WARDROBE,     // the fresh wardrobe the room opens once the depart dialog is done
    SCREEN_SONG,
    SCREEN_RESULT,
    SCREEN_SONG_SIX,  // the song among six dancers: a walk of its own
    // Short walks of their own, each to one screen.
    SCREEN_MATCH_LOBBY,
    SCREEN_MATCH_ROOM,
    SCREEN_MATCH_PLAY,          // on the match room's road
    SCREEN_MATCH_STAGE,         // the stage match's play screen, on the stage room's road
    SCREEN_MATCH_SHOW,          // a ShowTime match's play screen, on the match room's road
    SCREEN_MATCH_ITEM,          // an item battle's play screen with a self item in use
    SCREEN_MATCH_RESULT,        // the match's result screen, on the match room's road
    SCREEN_MATCH_STAGE_RESULT,  // the stage's result dialog, on the stage match's road
    SCREEN_MATCH_SHOW_RESULT,   // a ShowTime match's result screen, on its road
    SCREEN_MATCH_ITEM_RESULT,   // an item battle's result screen, on its road
    SCREEN_REPLAY,
    SCREEN_MALL,
    SCREEN_SHOP_BUY,         // the buy dialog, on the mall's road
    SCREEN_SHOP_BAG,         // the shopping bag, on the mall's road
    SCREEN_SHOP_BUY_ALL,     // what the preview wears, on the mall's road
    SCREEN_BEAT_BATTLE,      // a walk of its own
    SCREEN_SONG_LOVERS,      // a walk of its own
    SCREEN_ANTI_IDLE,        // on the beat battle's road
    SCREEN_LOUDSPEAKER,      // opened from the room's chat after the check, on the same road
    SCREEN_KX_GIFTS,         // on the beat battle's road, after its song
    SCREEN_REPLAY_PET_SHOW,  // the pet show's replay walk
    SCREEN_GARDEN_SEED,      // the garden dialogs, opened over the hall one after another
    SCREEN_GARDEN_CARE,
    SCREEN_GARDEN_MY_RESULT,
    SCREEN_GARDEN_OTHER_RESULT,
    SCREEN_GARDEN_HARVEST,
    SCREEN_GARDEN_REWARD,
    SCREEN_SHARED_HOUSE,             // the account "house" walks into its shared house
    SCREEN_SHARED_HOUSE_MENU,        // then opens 小美's menu
    SCREEN_SHARED_HOUSE_PLANT_GAME,  // the flower-pot game opened in the shared house
    SCREEN_HOUSE_TASKS,              // and its task dialog on a daily task
    SCREEN_HOUSE_TV,                 // the house dialogs' walk, over the hall
    SCREEN_HOUSE_TV_PHOTO,           // the television's screenshot tab
    SCREEN_HOUSE_PLAYER,
    SCREEN_HOUSE_DECORATION,
    SCREEN_HOUSE_INFO,
    SCREEN_PHOTO_BOOTH,          // the shared house's booth, on the house's road
    SCREEN_PHOTO_BOOTH_PREVIEW,  // and the preview of its photo
    SCREEN_PHOTO_BOOTH_EXPRESSIONS,  // and its chat row's expression picker
    SCREEN_CLUBHOUSE,            // the account "family" walks into its family's clubhouse
    SCREEN_CLUBHOUSE_CHECKIN,    // the clubhouse's check-in board, opened there
    SCREEN_BANGLE_WORKSHOP,      // the bangle workshop, on the house dialogs' walk
    SCREEN_BANGLE_SHOW,          // another player's bangle show box, after it
    SCREEN_CARNIVAL,             // the carnival hub, opened by the hall on the garden's road
    SCREEN_WISH_POOL,            // the wish pool in the hall's slot, as the hub's angel entry leads
    SCREEN_MARRIAGE,             // the lovers' dialog, on the house dialogs' walk
    SCREEN_MY_HOUSE,             // the player's own house, from the hall's houses
    SCREEN_DAILY_TASK,           // the daily-loop dialogs, on the house dialogs' walk
    SCREEN_AWARD_EXCHANGE,
    SCREEN_ACTIVITY,
    SCREEN_INTIMATE_FRIEND,  // the couple dialogs after the lovers', on the same walk
    SCREEN_CERTIFICATE,
    SCREEN_RANK_REWARD,     // the ranking's reward packs, after the certificate on the same walk
    SCREEN_TREASURE_HOUSE,  // the treasure house in the hall's slot, on the garden's road
    SCREEN_ALCHEMY,         // the alchemy dialog, as request code 6 opens it in the hall
    SCREEN_NOBLES,          // the hub's nobles game in the hall's slot, after the wish pool
    SCREEN_LOVE_TREE,       // the hub's love tree in the hall's slot, after the nobles game
    SCREEN_PARTNER_CREATE,  // the partner-team create dialog, on the garden's road
    SCREEN_RAINBOW,         // the rainbow task in the hall's slot, after the partner team
    SCREEN_PIECES,          // the puzzle pieces in the hall's slot, after the rainbow
    SCREEN_CUP_GAME,        // the cup game at its choice, made over the hall after the pieces
    SCREEN_PARTNER_TEAM,    // the team screen on the hall's lobby page, 小白 its member
    SCREEN_WINGS,           // the growth wings, opened in the player's own house
    SCREEN_MY_HOUSE_WORM_GAME,  // the worm game lost on hard, in the own house after the wings
    SCREEN_ACTIVITY_HUB,        // the activity hub over the hall, after the rank reward
    SCREEN_EVENT_INQUIRY,       // the event inquiry's contests in the hall's slot, after the hub
    SCREEN_EVENT_BETTING,       // its betting panel on the first contest's gift button
    SCREEN_RESEARCH_ROOM,       // the agency's research room over the hall, after the hub
    SCREEN_ACADEMY,             // the agency's academy over the hall, after the research room
    SCREEN_PRODUCTION,          // the agency's production over the hall, after the academy
    SCREEN_AGENCY_STREET,       // the sandbox's own agency with its panel, asked for from the hall
    SCREEN_AGENCY_CUSTOMERS,    // the agency's dialogs, opened in that agency
    SCREEN_AGENCY_DAILY_GRADE,
    SCREEN_AGENCY_SCOUTS,
    SCREEN_AGENCY_RECORD,
    SCREEN_ROOM_HONOURS,    // the honour panel over the player's portrait in her own room
    SCREEN_LOBBY,           // the room-list lobby, asked for from the hall's square
    SCREEN_LOBBY_PLAYERS,   // its players' panel in the room list's place
    SCREEN_SHOP_FLASH,      // the mall's flash sale, which "限时" brings, after the buy-all
    SCREEN_MALL_HOME,       // the mall's home page, its first featured outfit tried on
    SCREEN_SHOP_FEATURED,   // the featured outfit's buy dialog
    SCREEN_SHOP_FEATURED_BOUGHT,  // and its purchase's answer
    SCREEN_SHOP_FEATURED_REFUSED,  // another outfit, which the rest of the money cannot pay
    SCREEN_SHOP_PETS,       // the pets' head wear that fits the player's pet
    SCREEN_HOUSE_TV_CRAZY,  // the house television's second replay, a Crazy4 beat battle
    SCREEN_HOUSE_TV_CRAZY_COMBO,  // and its first combo, on the same road
    SCREEN_COUNT
};

// Beside a dialog over the hall's lobby page, the music strip shows the drawn track's name and
// the players' names come in the sandbox's time.
const std::vector<DevRect> LOBBY_PAGE_ASIDE = {{690, 28, 792, 50}, {688, 92, 770, 270}};

const ScreenShot SCREENS[SCREEN_COUNT] = {
    // The focused account box's caret blinks, and the stars over the title twinkle and drift.
    {"login", {{322, 232, 332, 258}, {290, 0, 510, 156}}},
    {"server_selection", {}},
    {"quit_prompt", {}},
    {"tutorial_lessons", {}},
    {"tutorial_loading", {}},
    // Only the song bar's name and the leave button are compared: the teacher dances, the notes
    // scroll and the time counts on the clock.
    {"tutorial", MaskAllBut({{474, 10, 590, 36}, {700, 556, 788, 584}})},
    // The square's props sway and pulse, and its screens and signs cycle their pictures, on the
    // clock.
    {"hall",
     {
         {226, 126, 454, 274},  // the screen and lights over the middle building
         {446, 236, 514, 264},  // a sign
         {16, 126, 84, 214},    // the hot-air balloon
         {496, 176, 544, 234},  // the balloon
         {476, 66, 544, 94},    // the UFO
         {266, 486, 314, 534},  // the ice creams
         {476, 466, 524, 514},
         {0, 356, 64, 414},     // a light pillar's foot
         {578, 285, 652, 364},  // the glow of a window
     }},
    // The player's figure breathes beside the rankings.
    {"family_centre", {{20, 70, 210, 320}}},
    {"family_shop", {}},
    // The music strip shows the drawn track's name, sliding in and fading on the clock.
    {"web_rankings", {{230, 10, 540, 42}}},
    // The hub only, without the offer's countdown and its turning figure.
    {"hall_lobby_hub",
     MaskAllBut({{100, 80, 700, 520}}, {{578, 440, 678, 460}, {426, 362, 506, 458}})},
    {"hall_lobby_page", {}},
    {"player_panel", LOBBY_PAGE_ASIDE},
    {"player_stats", LOBBY_PAGE_ASIDE},
    {"player_achievements", LOBBY_PAGE_ASIDE},
    {"player_outfit", LOBBY_PAGE_ASIDE},
    {"player_nobles", LOBBY_PAGE_ASIDE},
    // The monsters turn in their previews.
    {"player_book",
     {{135, 188, 255, 312},
      {271, 188, 391, 312},
      {407, 188, 527, 312},
      {543, 188, 663, 312},
      LOBBY_PAGE_ASIDE[0],
      LOBBY_PAGE_ASIDE[1]}},
    {"mail", LOBBY_PAGE_ASIDE},
    // The pet turns in its preview and the monster pet's countdown ticks.
    {"pet_info",
     {{62, 96, 278, 346}, {512, 444, 732, 474}, LOBBY_PAGE_ASIDE[0], LOBBY_PAGE_ASIDE[1]}},
    {"pet_outing", LOBBY_PAGE_ASIDE},
    {"cohabit_create", LOBBY_PAGE_ASIDE},
    {"cohabit_invite", LOBBY_PAGE_ASIDE},
    {"roommate_board", LOBBY_PAGE_ASIDE},
    {"item_dialog", LOBBY_PAGE_ASIDE},
    {"item_titles", LOBBY_PAGE_ASIDE},
    {"item_banner", LOBBY_PAGE_ASIDE},
    {"item_lucky_bag", LOBBY_PAGE_ASIDE},
    {"item_invitation", LOBBY_PAGE_ASIDE},
    {"room_create", LOBBY_PAGE_ASIDE},
    // The room's music is drawn at random at start-up, and its title is shown; the player's
    // figure breathes, in the room and in its seat's portrait.
    {"waiting_room", {{20, 130, 320, 154}, {350, 270, 455, 520}, {24, 82, 54, 106}}},
    // Only the dialog is compared, without the item turning in its view: the room behind it
    // breathes and flips its plates.
    {"item_depart", MaskAllBut({{200, 150, 600, 450}}, {{220, 194, 352, 334}})},
    // Only the wardrobe is compared, without the player's figure breathing on its stage.
    {"wardrobe", MaskAllBut({{90, 70, 710, 530}}, {{104, 110, 288, 410}})},
    // Only the song's opaque panels are compared: the notes scroll with the music a frame's
    // worth apart, the time left counts, and the stage's camera, waves and dancer move on the
    // clock and show through the see-through panels.
    {"song", MaskAllBut({
                 {474, 40, 668, 66},    // the song bar's name and level
                 {600, 78, 792, 138},   // the ranking's head and first row
                 {56, 574, 288, 592},   // the life gauge, clear of the lane flashes' feet
                 {308, 560, 460, 590},  // the score
                 {474, 568, 790, 592},  // the chat line
             })},
    // Around the results, the stage stands as the song left it; the player's portrait breathes;
    // the counts, grade and experience are the walk's play, which a slow machine may make a
    // note worse.
    {"result",
     {{0, 0, 800, 26},
      {0, 574, 800, 600},
      {0, 0, 26, 600},
      {774, 0, 800, 600},
      {66, 108, 126, 160},
      {250, 112, 758, 158},
      {690, 444, 760, 514}}},
    // Five sample players beside the player in the first formation, with their pets and the
    // baby, each under its name tag; compared as the song is, by its opaque panels.
    {"song_six", MaskAllBut({
                     {474, 40, 668, 66},
                     {600, 78, 792, 138},
                     {56, 574, 288, 592},
                     {308, 560, 460, 590},
                     {474, 568, 790, 592},
                 })},
    // The partner challenge's lobby as the sandbox's "match" enters it: no rooms yet, no
    // countdown.
    {"match_lobby", {}},
    // A match channel's room as the sandbox's "matcher" is seated in it: the seat plates, the
    // room's panel and the bottom row's buttons are compared; the dancers rest in random
    // motions under their tags on the stage, which shows between the bottom row's controls,
    // and the countdown counts.
    {"match_room", MaskAllBut({
                       {0, 58, 800, 130},     // the seat plates and their marks, not the
                                              // portraits above them, whose dancers breathe
                       {540, 130, 790, 460},  // the room's panel
                       {536, 476, 600, 504},  // the countdown's caption
                       {20, 528, 272, 552},   // the chat's mode buttons
                       {10, 556, 400, 592},   // the chat line and its button
                       {414, 552, 524, 582},  // options
                       {660, 552, 772, 582},  // leave
                   })},
    // The match's second round counting in on the server's clock: its board stands ready and
    // the ranking, the life gauge and the score show what the first round left (no key was
    // played). Compared as the song is, by its opaque panels: the stage shows through the rest.
    {"match_play", MaskAllBut({
                       {474, 40, 668, 66},
                       {600, 78, 792, 138},
                       {56, 574, 288, 592},
                       {308, 560, 460, 590},
                       {474, 568, 790, 592},
                   })},
    // Only the leave button is compared: the camera, the lights and the dancers move on the
    // clock as the recorded dance plays.
    // The stage match counting in its first round, compared as the match is (the round label,
    // the ranking's head, the life gauge, the score and the chat line) and by its map of steps.
    {"match_stage", MaskAllBut({
                        {170, 70, 590, 150},
                        {474, 40, 668, 66},
                        {600, 78, 792, 138},
                        {56, 574, 288, 592},
                        {308, 560, 460, 590},
                        {474, 568, 790, 592},
                    })},
    // A ShowTime match in its first round's intro, compared by its panels and its banner: the
    // stage behind them moves through the intro.
    {"match_show", MaskAllBut({
                       {256, 134, 544, 186},
                       {474, 40, 668, 66},
                       {600, 78, 792, 138},
                       {12, 542, 290, 584},
                       {307, 522, 461, 555},
                       {474, 568, 790, 592},
                   })},
    // An item battle's first round with the player's self item in use: compared by its panels
    // (the song bar, the ranking's head with the player's row and its item, the score and the
    // chat line); the stage, the figure playing its item, the item timer under the item's
    // pulsing glow and the items the sandbox casts at the other rows move on the clock.
    {"match_item", MaskAllBut({
                       {474, 40, 668, 66},
                       {600, 78, 792, 138},
                       {576, 112, 596, 132},
                       {307, 560, 461, 592},
                       {474, 568, 790, 592},
                   })},
    // The match's result screen once its rows, experience and banner have come: only its card
    // is compared, as the recorded match dances behind it.
    {"match_result",
     MaskAllBut({{140, 100, 660, 460}}, {{280, 280, 440, 430}})},  // the dancers show there
    // The stage's choice after its first stage: its card without the prize turning in its view
    // and the countdown, which counts the seconds.
    {"match_stage_result",
     MaskAllBut({{220, 120, 580, 360}}, {{352, 152, 448, 248}, {230, 298, 570, 316}})},
    // A ShowTime match's result screen: only its card is compared, as the recorded match dances
    // behind it.
    {"match_show_result",
     MaskAllBut({{140, 100, 660, 460}}, {{280, 280, 440, 430}})},  // the dancers show there
    {"match_item_result", MaskAllBut({{140, 100, 660, 460}}, {{280, 280, 440, 430}})},
    {"replay", MaskAllBut({{700, 556, 788, 584}})},
    // The mall with the first coat tried on, its buy dialog and its bag: the music's title under
    // the search box runs in from the right as each track starts, a character each 250 ms, and
    // fades out on the music's clock, and the flash sale's countdown runs on the machine's, so
    // both are left out.
    {"mall", {{10, 568, 312, 596}, {576, 47, 776, 68}}},
    {"shop_buy", {{10, 568, 312, 596}, {576, 47, 776, 68}}},
    // The rows' figures turn and the bulletin runs across.
    {"shop_bag",
     {{236, 128, 292, 354}, {210, 364, 590, 386}, {10, 568, 312, 596}, {576, 47, 776, 68}}},
    {"shop_buy_all", {{10, 568, 312, 596}, {576, 47, 776, 68}}},
    // A beat-battle song under way: only the opaque panels are compared; the beat display, the
    // stage, its cameras and the song clock move on the clock, and the capture's moment follows
    // the machine's speed.
    {"beat_battle", MaskAllBut({
                        {12, 550, 292, 590},   // the score panel
                        {474, 568, 790, 592},  // the chat line
                        {474, 10, 600, 36},    // the song bar's name
                    })},
    // Three couples of a lover room under their heart frames, the leading couple in front;
    // compared as the song is, by its opaque panels.
    {"song_lovers", MaskAllBut({
                        {474, 40, 668, 66},
                        {600, 78, 792, 138},
                        {56, 574, 288, 592},
                        {308, 560, 460, 590},
                        {474, 568, 790, 592},
                    })},
    // The anti-idle check over the room it opened in: only the dialog is compared, without its
    // countdown, which a slow machine may take past a second.
    {"anti_idle", MaskAllBut({{180, 92, 620, 508}}, {{270, 468, 304, 496}})},
    // The gifts of a beat-battle song on the stage it was danced on: the givers hold up their
    // envelopes over the dancers, and the player's own panel lists what it received row by row.
    // The envelopes, the received rows, the rank board's rows and the score are compared; the
    // dancers breathe and react, the sea moves, the song bar's clock runs on, and the envelopes
    // still flying to the rows and the small ones' lower edges land a frame or two apart.
    // The loudspeaker dialog over the room, with the sandbox's prices and counts: only the
    // dialog is compared.
    {"loudspeaker", MaskAllBut({{170, 110, 630, 450}})},
    {"kx_gifts", MaskAllBut({
                     {253, 67, 403, 317},   // the givers' envelopes held up
                     {363, 27, 423, 87},    //
                     {471, 45, 531, 98},    //
                     {368, 450, 470, 565},  // the received rows
                     {600, 50, 792, 160},   // the rank board's head and rows
                     {12, 550, 292, 590},   // the score panel
                     {474, 568, 790, 592},  // the chat line
                     {474, 10, 600, 36},    // the song bar's name
                 })},
    // A recorded pet show as it plays: the owners stand with their pets, the recorded pet
    // dances in the middle; only the leave button is compared, as the replay's: the camera, the
    // dancers and the pet move on the clock.
    {"replay_pet_show", MaskAllBut({{700, 556, 788, 584}})},
    // The garden dialogs over the hall: only the dialog is compared, without the plants turning
    // in their views; the square behind them moves on the clock.
    {"garden_seed", MaskAllBut({{200, 150, 600, 446}},
                               {
                                   {216, 190, 366, 360},  // the seed's preview
                                   {388, 190, 468, 270}   // the product's view
                               })},
    {"garden_care", MaskAllBut({{180, 130, 620, 458}},
                               {
                                   {196, 212, 346, 382}  // the pots' models
                               })},
    {"garden_my_result", MaskAllBut({{250, 190, 550, 398}})},
    {"garden_other_result", MaskAllBut({{250, 190, 550, 398}})},
    {"garden_harvest", MaskAllBut({{250, 190, 550, 398}})},
    {"garden_reward", MaskAllBut({{250, 190, 550, 398}})},
    // The residents breathe in the house and the music's title comes and goes: only the name
    // plate and the dock with its buttons are compared.
    {"shared_house", MaskAllBut({{10, 10, 240, 80}, {300, 504, 800, 600}})},
    // The resident menu alone, placed where the walk puts it.
    {"shared_house_menu", MaskAllBut({{300, 150, 404, 340}})},
    // The flower-pot game's start panel over the house: only the game is compared.
    {"shared_house_plant_game", MaskAllBut({{60, 40, 740, 570}})},
    // The task dialog over the house: only the dialog is compared.
    {"house_tasks", MaskAllBut({{230, 170, 570, 430}})},
    // The house's dialogs over the hall: only each dialog is compared, as the hall moves on.
    {"house_tv", MaskAllBut({{120, 100, 680, 500}})},
    {"house_tv_photo", MaskAllBut({{120, 100, 680, 500}})},
    {"house_player", MaskAllBut({{100, 80, 700, 520}})},
    {"house_decoration", MaskAllBut({{140, 110, 660, 490}})},
    {"house_info", MaskAllBut({{120, 100, 680, 500}})},
    // The figures pose and the item previews turn: the caption, the background chooser, the pose
    // row and the photo buttons are compared.
    {"photo_booth",
     MaskAllBut(
         {{20, 40, 780, 70}, {456, 76, 566, 200}, {36, 366, 444, 394}, {456, 518, 770, 552}})},
    // The preview's card, caption and button; the figures in the photo breathe.
    {"photo_booth_preview", MaskAllBut({{186, 130, 614, 158}, {186, 438, 614, 470}})},
    // The expression picker over the chat row: its keywords and pages are compared.
    {"photo_booth_expressions", MaskAllBut({{0, 346, 400, 512}})},
    // The player's figure breathes on the right; the announcement runs across its board.
    {"clubhouse", {{580, 70, 780, 310}, {322, 132, 538, 252}}},
    {"clubhouse_checkin", MaskAllBut({{170, 110, 630, 490}})},
    // The bangle dialogs over the hall: only each dialog is compared.
    {"bangle_workshop", MaskAllBut({{165, 50, 645, 520}})},
    {"bangle_show", MaskAllBut({{165, 90, 645, 520}})},
    // The carnival's dialogs over the hall: only the dialog is compared.
    {"carnival", MaskAllBut({{250, 170, 550, 430}})},
    {"wish_pool", MaskAllBut({{190, 110, 610, 490}})},
    // The fox turns and the music title follows the track: the page buttons, the page and
    // the shortcuts are compared.
    {"marriage", MaskAllBut({{136, 110, 248, 330}, {260, 104, 680, 500}})},
    // The own house's plates and dock, without its figure breathing on the stage (the help card
    // lets it show through).
    {"my_house", MaskAllBut({{10, 64, 240, 134}, {446, 64, 790, 94}, {0, 540, 800, 600}})},
    // The daily-loop dialogs over the hall: only their cards are compared.
    {"daily_task", MaskAllBut({{190, 150, 610, 450}})},
    {"award_exchange", MaskAllBut({{120, 80, 680, 460}})},
    {"activity", MaskAllBut({{140, 90, 660, 510}})},
    // The intimate friends' dialog, without its fox, and the lovers' certificate without the
    // two figures breathing.
    {"intimate_friend", MaskAllBut({{136, 110, 248, 330}, {260, 104, 680, 500}})},
    {"certificate", MaskAllBut({{100, 60, 700, 516}},
                               {
                                   {116, 130, 256, 350},
                                   {544, 130, 684, 350},
                                   {350, 290, 450, 370}  // the ring turns
                               })},
    {"rank_reward", MaskAllBut({{190, 135, 610, 465}})},
    {"treasure_house", MaskAllBut({{40, 50, 760, 550}})},
    // The alchemy dialog over the hall with the sandbox's materials: only the dialog.
    {"alchemy", MaskAllBut({{80, 50, 720, 550}})},
    // The carnival's side games over the hall: only each dialog is compared.
    {"nobles", MaskAllBut({{100, 70, 704, 490}})},
    {"love_tree", MaskAllBut({{120, 80, 680, 494}})},
    // The partner-team create dialog over the hall: only the dialog is compared.
    {"partner_create", MaskAllBut({{240, 210, 560, 390}})},
    // The task chains over the hall and the house: only each dialog, without the rainbow's
    // cooldown counting down and the wings turning in their view.
    {"rainbow", MaskAllBut({{140, 90, 660, 510}}, {{606, 156, 656, 176}})},
    {"pieces", MaskAllBut({{80, 70, 720, 530}})},
    // The cup game as the cups become clickable, its clock held from then on.
    {"cup_game", MaskAllBut({{160, 150, 640, 450}})},
    // The team screen: only the dialog, without its stage, where the captain and the member
    // breathe, and without the prize cells' emblems turning.
    {"partner_team",
     MaskAllBut(
         {{80, 60, 720, 530}},
         {{90, 96, 390, 346}, {184, 384, 296, 444}, {334, 384, 446, 444}, {484, 384, 596, 444}})},
    {"wings", MaskAllBut({{100, 90, 700, 510}}, {{136, 140, 296, 300}})},
    // The worm game's board after the worms got through: only the game is compared, without
    // its progress bar, which stops where the frames' timing left the last worm.
    {"my_house_worm_game", MaskAllBut({{60, 40, 740, 570}}, {{412, 87, 712, 105}})},
    // The activity hub: only the hub, without the offer's countdown and its turning figure.
    {"activity_hub",
     MaskAllBut({{100, 80, 700, 520}}, {{578, 440, 678, 460}, {426, 362, 506, 458}})},
    // The event inquiry's card only: the square sways behind it.
    {"event_inquiry", MaskAllBut({{80, 65, 720, 535}})},
    {"event_betting", MaskAllBut({{80, 65, 720, 535}})},
    // The research room: only the dialog, without its research's countdown.
    {"research_room", MaskAllBut({{80, 80, 720, 520}}, {{596, 354, 688, 374}})},
    // The academy: only the dialog, its stars idle, on the street or producing.
    {"academy", MaskAllBut({{80, 70, 720, 530}})},
    // The production: only the dialog, its stars idle or on the street.
    {"production", MaskAllBut({{80, 70, 720, 530}})},
    // The own agency's panel: the company card, the buttons and the star rows with their stock;
    // the street behind them, its customers and their labels move, and the producing star's
    // bar fills on the clock.
    {"agency_street",
     MaskAllBut({{10, 64, 310, 176}, {660, 10, 786, 38}, {558, 62, 790, 434}, {10, 540, 790, 592}},
                {{598, 84, 716, 100}})},
    // The agency's dialogs: only each dialog, without the street and its customers behind it.
    // The customers' figures idle in their slots and the preview: their frames stand wherever
    // the motion is when the screen is taken, so only the cards around them are compared.
    {"agency_customers",
     MaskAllBut({{80, 80, 720, 510}},
                {{97, 122, 491, 246}, {97, 292, 491, 416}, {502, 140, 698, 312}})},
    {"agency_daily_grade", MaskAllBut({{10, 4, 790, 596}})},
    // The scouts without the next report's countdown.
    {"agency_scouts", MaskAllBut({{80, 80, 720, 520}}, {{184, 462, 274, 482}})},
    // The star's figure idles in its view.
    {"agency_record", MaskAllBut({{60, 60, 740, 540}}, {{132, 102, 308, 328}})},
    // Only the honour panel is compared, not the room around it, whose figures breathe.
    {"room_honours", MaskAllBut({{39, 94, 339, 250}})},
    {"lobby", {}},
    {"lobby_players", {}},
    // The sale's countdown runs in its corner window and on its panel.
    {"shop_flash", {{10, 568, 312, 596}, {576, 47, 776, 68}, {240, 484, 440, 502}}},
    {"mall_home", {{10, 568, 312, 596}, {576, 47, 776, 68}}},
    {"shop_featured", {{10, 568, 312, 596}, {576, 47, 776, 68}}},
    {"shop_featured_bought", {{10, 568, 312, 596}, {576, 47, 776, 68}}},
    {"shop_featured_refused", {{10, 568, 312, 596}, {576, 47, 776, 68}}},
    // The pet's talk on the pets' tab, its bubble and its face, comes on as the walk's earlier
    // answers let it.
    {"shop_pets",
     {{10, 568, 312, 596}, {576, 47, 776, 68}, {0, 145, 222, 210}, {176, 284, 216, 324}}},
    // The Crazy4 replay as its music starts: only its opaque panels are compared; the stage,
    // its cameras, the dancer and the beat display move on the clock.
    {"house_tv_crazy", MaskAllBut({
                           {12, 550, 292, 590},   // the score panel
                           {474, 568, 790, 592},  // the chat line
                           {474, 26, 600, 52},    // the song bar's name
                           {700, 520, 788, 548},  // the leave button
                       })},
    // Its combo plate, the word and the digits, and nothing behind it.
    {"house_tv_crazy_combo", MaskAllBut({{344, 204, 456, 232}})},
};

// The notice strip runs across the top of every screen, 20 pixels high.
constexpr float NOTICE_STRIP_BOTTOM = 20;

// The sandbox's parameters with no invitation, visitor, notices or mall news (the coupon, a
// couple application): they come on the server's timers, so a screen would show them or not,
// or half scrolled. The flash sale waits an hour to start, so the mall shows its countdown
// however slowly the walk gets there.
std::vector<std::pair<std::string, std::string>> QuietSandbox(
    const std::vector<std::pair<std::string, std::string>>& more) {
    std::vector<std::pair<std::string, std::string>> params = {
        {"invite_ms", "0"},       {"lobby_mail", "0"},       {"relations_ms", "0"},
        {"visitor_ms", "0"},      {"notices", "0"},          {"mall_news", "0"},
        {"flash_wait_s", "3600"}, {"family_invite_ms", "0"}, {"house_social_ms", "0"},
        {"house_partner", "0"},   {"house_items", "0"},      {"rank_invite_ms", "0"},
        {"pet_outing_ms", "500"}};
    params.insert(params.end(), more.begin(), more.end());
    return params;
}

// The server has echoed every group report the player sent: the score and the ranking show
// what the player's notes so far earned. An echo carries as many notes as its report, though
// the server may grade them otherwise (the sandbox's own seat takes one as a COOL).
bool EveryReportEchoed(CStateGameplay& play) {
    const CPlaySession& song = play.GetSession();
    return std::reduce(song.confirmedTotals.begin(), song.confirmedTotals.end(), 0u) ==
           std::reduce(song.rules.totals.begin(), song.rules.totals.end(), 0u);
}

// Every dancer of the six is dressed, has its replay dancer and its name tag, and the guests'
// pets and babies walk beside them (the places of the formation trade with the lead).
void ExpectGuestsOnStage(CStateGameplay& play, int guests) {
    const CPlaySession& song = play.GetSession();
    ASSERT_EQ(song.dancerCount, static_cast<uint32_t>(guests + 1));
    for (uint8_t slot = 0; slot < song.dancerCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_NE(song.slots[slot]->GetModel(), nullptr);
        EXPECT_NE(song.replays[slot], nullptr);
        EXPECT_TRUE(play.GetScreen()->NameTag(slot)->IsShown());
    }
    // 小美 (seat 1) has the baby, 小白 (seat 2) the puppy, 阿强 (seat 3) both: the baby.
    if (guests >= 3) {
        EXPECT_NE(song.slots[1]->GetCompanion(), nullptr);
        EXPECT_NE(song.slots[2]->GetCompanion(), nullptr);
        EXPECT_EQ(song.slots[3]->babyKind, 1100000);
    }
    // 小白 dances in her wings with the bubble trail her outfit gave.
    if (guests >= 2) {
        const CPlayerInfo* const white = g_pRoomData->GetSeatPlayer(2);
        ASSERT_NE(white, nullptr);
        EXPECT_EQ(white->trailItemCode, 100955);
        EXPECT_EQ(white->worn[WORN_WINGS], 21023);
    }
}

// The pixels of the frame just drawn, inside `area`, that are not `colour` (ARGB): what stands
// on a plain picture there.
int32_t PixelsOffColour(const DevRect& area, uint32_t colour) {
    DecodedImage frame;
    if (g_pRenderSys->GetDevice()->ReadPixels(SURFACE_BACKBUFFER, &frame.bgra, &frame.width,
                                              &frame.height) != DevResult::Ok) {
        ADD_FAILURE() << "the frame cannot be read back";
        return 0;
    }
    int32_t off = 0;
    for (int32_t y = area.top; y < area.bottom && y < static_cast<int32_t>(frame.height); ++y) {
        for (int32_t x = area.left; x < area.right && x < static_cast<int32_t>(frame.width); ++x) {
            const uint8_t* const p = &frame.bgra[(static_cast<size_t>(y) * frame.width + x) * 4];
            const int32_t        d = std::abs(p[0] - int32_t(colour & 0xFF)) +
                              std::abs(p[1] - int32_t((colour >> 8) & 0xFF)) +
                              std::abs(p[2] - int32_t((colour >> 16) & 0xFF));
            off += d > 24 ? 1 : 0;
        }
    }
    return off;
}

// The figure of a preview looks as it does between blinks: the blink's half-closed and closed
// eyes stand for 150 ms of every four to five seconds, and a capture that meets them shows the
// figure with its eyes shut.
bool EyesOpen(const Ctl2D::CCtlAvtShow* preview) {
    const CAvatarModel* const figure = preview != nullptr ? preview->mainModel : nullptr;
    // The frame whose time runs is the one after the face put on last.
    return figure == nullptr || figure->blinkOn[0] == 0 ||
           (figure->blinkFrame != 2 && figure->blinkFrame != 3);
}

// The first result row's portrait holds the player's whole head: at most the crown of the hair
// reaches its top row, where the row's own colour (beside the portrait) shows on either side.
void ExpectHeadInsideTheFirstPortrait() {
    const auto* const head = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlAvtShow>("PlayerHead1");
    ASSERT_NE(head, nullptr);
    ASSERT_TRUE(head->IsShown());
    float origin[2] = {};
    head->GetScreenPos(origin);
    const auto    left = static_cast<int32_t>(origin[0]), top = static_cast<int32_t>(origin[1]);
    const int32_t width = head->screenRect.right - head->screenRect.left;
    const int32_t height = head->screenRect.bottom - head->screenRect.top;
    DecodedImage  frame;
    ASSERT_EQ(g_pRenderSys->GetDevice()->ReadPixels(SURFACE_BACKBUFFER, &frame.bgra, &frame.width,
                                                    &frame.height),
              DevResult::Ok);
    ASSERT_GT(left, 3);
    const uint8_t* const beside = &frame.bgra[(static_cast<size_t>(top) * frame.width + left - 3) * 4];
    const uint32_t row = 0xFF000000u | beside[2] << 16 | beside[1] << 8 | beside[0];
    EXPECT_GT(PixelsOffColour({left, top, left + width, top + height}, row), width * height / 3)
        << "the head is drawn";
    EXPECT_LT(PixelsOffColour({left, top, left + width, top + 1}, row), width / 4)
        << "and its top is not cut by the portrait's";
}

// The own seat shows the plate the room starts with, the angel plate, not yet the name plate.
bool OwnPlateUnflipped() {
    const Ctl2D::CCtlEventSink* const plate =
        g_pMrvUIMgr->FindControl("AvatarAngel" + std::to_string(g_pRoomData->m_ownSeat));
    return plate != nullptr && plate->IsShownFlag();
}

// The item depart dialog over the room, on the sample coat the wardrobe would hand it: no
// wardrobe of the sample data asks for a split yet, so the walk opens it as the wardrobe would.
void OpenItemDepart() {
    auto* const room = Current<CStateRoom>();
    ASSERT_NE(room, nullptr);
    constexpr int32_t    COAT = 2201;
    std::vector<CMyItem> items(1);
    items[0].code = COAT;
    std::snprintf(items[0].name, sizeof items[0].name, "%s", Gbk("皮夹克").c_str());
    room->OpenDialog(RoomDialog::AvtDepart, std::make_unique<CAvtDepartDlg>(COAT, items, 0));
}

class ScreenshotWalk : public CScreenshotFixture {
protected:
    void SetUp() override {
        std::string error;
        if (!PrepareDrawing(&error)) {
            GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
        }
    }

    // Walks the main road up to `last`, capturing each screen into `recorder`. On a pack known
    // to be broken the files missing at the end are the test's to check.
    // With guests, the song is captured among them as SCREEN_SONG_SIX, and no screen before.
    void WalkTheScreens(CScreenRecorder& recorder, Screen last, bool packBroken = false,
                        int guests = 0);
    // A short walk to one screen: `account` logs in and takes the selection's first server,
    // and `screen` is captured once `up` has held with no fade and no effect underway.
    // `params` join the sandbox's quiet ones; `more` follows the client's tokens.
    void WalkToScreen(Screen screen, const char* account, const std::function<bool(int)>& up,
                      const std::vector<std::pair<std::string, std::string>>& params = {},
                      const std::vector<std::string>&                         more   = {});
    // The same road on to further screens, each captured once its `up` has held in turn;
    // `then` leads on from a capture. A road through a whole match, whose songs play in real
    // time, takes the match's budget.
    struct ScreenStop {
        Screen                   screen;
        std::function<bool(int)> up;
        std::function<void()>    then;
    };
    void WalkToScreens(const char* account, const std::vector<ScreenStop>& stops,
                       const std::vector<std::pair<std::string, std::string>>& params = {},
                       const std::vector<std::string>&                         more   = {},
                       std::chrono::seconds                                    limit  = SHORT_WALK_LIMIT,
                       std::string*                                            out    = nullptr);

};

void ScreenshotWalk::WalkTheScreens(CScreenRecorder& recorder, Screen last, bool packBroken,
                                    int guests) {
    CTestServer server(
        TestServerScript::Sandbox(),
        // The nobles game's servant stays: her flight's notice would come over the monster book
        // on the server's clock.
        {.runTimeoutMs = 0,
         .params = QuietSandbox({{"guests", std::to_string(guests)}, {"nobles_freed_ms", "0"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step {
        Login,
        Typed,
        Selection,
        Prompt,
        Unprompt,
        Lessons,
        KeyPage,
        TutorialLoading,
        Tutorial,
        Returned,
        Hall,
        FamilyMenu,
        FamilyCentre,
        FamilyShop,
        WebRankings,
        ShopAgain,
        BackToHall,
        LobbyHub,
        LobbyPage,
        UserMenu,
        StatsTab,
        AchievementsTab,
        Panel,
        OutfitTab,
        Outfit,
        OutfitClosing,
        PanelClosing,
        Nobles,
        NoblesClosing,
        Book,
        BookClosing,
        NoblesPanelClosing,
        Mail,
        MailClosing,
        Pets,
        PetsOutingAsked,
        PetsOuting,
        PetsOutingResult,
        PetsOutingClosing,
        PetsClosing,
        PetsAway,
        CohabitCreate,
        CohabitInvite,
        CohabitInviteClosing,
        CohabitBoardChosen,
        CohabitBoard,
        CohabitBoardClosing,
        Items,
        ItemsUse,
        Titles,
        Banner,
        BannerClosing,
        LuckyBag,
        LuckyBagClosing,
        ItemsInvitation,
        ItemsClosing,
        Creating,
        Room,
        Depart,
        Departed,
        WardrobeClosing,
        Playing,
        Result,
        Done
    };
    Step         step  = Step::Login;
    int          still = 0;  // frames the screen to capture has been up and stood still
    CLoginTyping typing;
    CNotePlayer  player;
    bool         hold    = false;  // the clock stands this frame
    int          echoed  = 0;      // frames the held song has shown every echo
    bool         itemPicked = false;  // the inventory's first slot has been clicked
    bool         pickerAsked = false;  // the banner's expression button has been clicked
    // The bag's items the road uses in turn: the level title card, the banner, the lucky-bag
    // exchange card, then the wedding invitation.
    constexpr int32_t STATE_FAMILY_SHOP_ID = 25;
    constexpr int32_t LEVEL_TITLE_CARD   = 100935;
    constexpr int32_t BANNER_CARD        = 100050;
    constexpr int32_t LUCKY_BAG_CARD     = 100970;
    constexpr int32_t WEDDING_INVITATION = 100052;
    int32_t           useCode            = LEVEL_TITLE_CARD;
    const auto   capture = [&](Screen screen, Step next) {
        still = 0;
        if (guests > 0 && screen != SCREEN_SONG_SIX) {
            step = next;  // the way there is the main road's
            return true;
        }
        step = recorder.Capture(SCREENS[screen]) && screen != last ? next : Step::Done;
        return step != Step::Done;
    };
    // Counts the frames the screen to capture has been up with no fade and no effect on its way
    // to its end; true once it has settled.
    const auto settledOn = [&](bool up) {
        const bool stands = !g_pMrvUIMgr->IsFading() && !g_pMrvUIMgr->IsAnyEffectUnderway();
        still             = up && stands ? still + 1 : 0;
        return still > SETTLE_FRAMES;
    };
    const auto quitPrompt = [] { return g_pStateMgr->GetPopup(CStateMgr::QUIT_POPUP_SLOT); };

    const auto frame = [&](int settled) {
        auto* const hall = Current<CStateCommunityHall>();
        auto* const play = Current<CStateGameplay>();
        switch (step) {
            case Step::Login:
                if (settledOn(Running(STATE_LOGIN) && settled > 0)) {
                    capture(SCREEN_LOGIN, Step::Typed);
                }
                break;
            case Step::Typed:
                if (typing.Step()) {
                    step = Step::Selection;
                }
                break;
            case Step::Selection:
                if (settledOn(SelectionReady(settled)) && capture(SCREEN_SERVERS, Step::Prompt)) {
                    SDL_Event close{};
                    close.type            = SDL_WINDOWEVENT;
                    close.window.event    = SDL_WINDOWEVENT_CLOSE;
                    close.window.windowID = g_pWindowWnd->GetPlatformWindow()->GetId();
                    SDL_PushEvent(&close);
                }
                break;
            case Step::Prompt:
                if (settledOn(quitPrompt() != nullptr) && capture(SCREEN_QUIT, Step::Unprompt)) {
                    ClickControl("Dialog-Cancel");
                }
                break;
            case Step::Unprompt:
                if (quitPrompt() == nullptr && SelectionReady(settled)) {
                    // The pointer then leaves for a corner, off every teacher's card.
                    ClickControl("NewerTeach");
                    PushMove(OFF_THE_CARDS);
                    step = Step::Lessons;
                }
                break;
            case Step::Lessons: {
                const auto* const         selection = Current<CStateLobbySel>();
                const CTeachingDlg* const dialog =
                    selection != nullptr ? selection->GetTutorialDialog() : nullptr;
                if (settledOn(dialog != nullptr && dialog->IsOpened()) &&
                    capture(SCREEN_TUTORIAL_LESSONS, Step::KeyPage)) {
                    ClickControl("Button0");
                }
                break;
            }
            case Step::KeyPage: {
                const Ctl2D::CCtlEventSink* const keys = g_pMrvUIMgr->FindControl("WinKeySelect");
                if (keys != nullptr && keys->IsShownFlag() && settled > 2) {
                    ClickControl("next");
                    step = Step::TutorialLoading;
                }
                break;
            }
            case Step::TutorialLoading: {
                // The lesson is set up behind its loading picture, which stands for its first
                // ten seconds.
                const auto* const tutorial = Current<CStateTeaching>();
                if (settledOn(tutorial != nullptr && tutorial->GetStage() != nullptr &&
                              tutorial->GetPhase() == TEACH_PHASE_INTRO_WAIT &&
                              tutorial->ShowsLoadingPicture())) {
                    capture(SCREEN_TUTORIAL_LOADING, Step::Tutorial);
                }
                break;
            }
            case Step::Tutorial: {
                auto* const           tutorial = Current<CStateTeaching>();
                const CNewNote* const note = tutorial != nullptr && tutorial->GetStage() != nullptr
                                                 ? tutorial->GetStage()->GetNote()
                                                 : nullptr;
                if (note != nullptr && tutorial->GetPhase() == TEACH_PHASE_PLAYING &&
                    note->GetPosition() >= TUTORIAL_CAPTURE_TICK &&
                    capture(SCREEN_TUTORIAL, Step::Returned)) {
                    ClickControl("left");
                }
                break;
            }
            case Step::Returned: {
                // Back from a first lesson, the selection offers the lessons again: declined.
                const auto* const         selection = Current<CStateLobbySel>();
                const CTeachingDlg* const offered =
                    selection != nullptr ? selection->GetTutorialDialog() : nullptr;
                if (offered != nullptr) {
                    if (offered->IsOpened() && settled > 2) {
                        ClickControl("Close");
                    }
                    break;
                }
                if (SelectionReady(settled) && g_pStateMgr->GetPreviousId() == STATE_TEACHING) {
                    // The pointer then leaves the button for the sky: an area of the square
                    // under it would light up when the square takes the pointer.
                    ClickControl("EnterRoom");
                    PushMove(HALL_SKY);
                    step = Step::Hall;
                }
                break;
            }
            case Step::Hall:
                if (settledOn(HallSquareArrived() && settled > 0) &&
                    capture(SCREEN_HALL, Step::FamilyMenu)) {
                    ClickControl("hallhouse");
                }
                break;
            case Step::FamilyMenu: {
                const auto* const item = g_pMrvUIMgr->FindControl("Formal_Pop0");
                if (item != nullptr && item->IsShownFlag() && settled > 2) {
                    ClickControl("Formal_Pop0");
                    PushMove(HALL_SKY);
                    step = Step::FamilyCentre;
                }
                break;
            }
            case Step::FamilyCentre: {
                const auto* const centre = Current<CStateFamilyCenter>();
                const auto* const ranks =
                    dynamic_cast<const Ctl2D::CCtlListCtrl*>(g_pMrvUIMgr->FindControl("RankList"));
                if (settledOn(centre != nullptr && ranks != nullptr &&
                              ranks->GetItemCount() == FAMILY_RANK_ROWS) &&
                    (ExpectFigureFillsItsBox("AvatarShow", 0.6f),
                     capture(SCREEN_FAMILY_CENTRE, Step::FamilyShop))) {
                    g_pStateMgr->RequestState(STATE_FAMILY_SHOP_ID);
                }
                break;
            }
            case Step::FamilyShop: {
                const auto* const shop = Current<CStateFamilyShop>();
                if (settledOn(shop != nullptr && shop->GetCategory() == 1 && settled > 2) &&
                    capture(SCREEN_FAMILY_SHOP, Step::WebRankings)) {
                    g_pGameConfig->m_webPageKind = 4;  // as the shop's ranking way sets it
                    g_pStateMgr->RequestState(STATE_WEB);
                }
                break;
            }
            case Step::WebRankings: {
                const auto* const web  = Current<CStateWeb>();
                const auto* const exit = g_pMrvUIMgr->FindControl("rankexit");
                // The first Integrate page and the player's own row (5th, from 9th) have come.
                const auto* const page =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>("IntegrateRankList");
                const auto* const own =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>("MyIntegrateRankList");
                std::string last, change;
                const bool  ranked = page != nullptr && page->IsShownFlag() &&
                                    page->GetCellText(9, 3, &last) && !last.empty() &&
                                    own != nullptr && own->IsShownFlag() &&
                                    own->GetCellText(0, 2, &change) && change == Gbk("↑4");
                if (settledOn(web != nullptr && exit != nullptr && exit->IsShownFlag() && ranked &&
                              !g_pMrvUIMgr->IsFading() && g_pMrvUIMgr->GetMessageBox() == nullptr &&
                              settled > 2) &&
                    capture(SCREEN_WEB_RANKINGS, Step::ShopAgain)) {
                    ClickControl("rankexit");  // back to the screen that opened it
                }
                break;
            }
            case Step::ShopAgain: {
                const auto* const shop = Current<CStateFamilyShop>();
                if (shop != nullptr && g_pStateMgr->GetPreviousId() == STATE_WEB && settled > 2) {
                    ClickControl("leaveFamilyShopBn");
                    step = Step::BackToHall;
                }
                break;
            }
            case Step::BackToHall:
                if (hall != nullptr && settledOn(HallSquareArrived() && settled > 0)) {
                    still = 0;
                    PushClick(DANCE_ROOMS);
                    step = Step::LobbyHub;
                }
                break;
            case Step::LobbyHub: {
                // The entry's hub once its summary and offer are in; it is modal, so its own
                // frames are counted. "ComeBack" sends it away as a player does.
                const CActiveDegreeDlg* const hub = ShownHub();
                const auto* const level = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("Level");
                if (settledOn(hall != nullptr && hall->GetPage() == HALL_PAGE_LOBBY &&
                              hub != nullptr && hub->IsCreated() && level != nullptr &&
                              !level->GetText().empty() && hub->GetOfferPhase() != 255 &&
                              g_pMrvUIMgr->GetMessageBox() == nullptr) &&
                    capture(SCREEN_LOBBY_HUB, Step::LobbyPage)) {
                    // Two digits change too few pixels for the picture to tell.
                    EXPECT_EQ(GbkToUtf8(level->GetText()), "11") << "the login's level";
                    ClickControl("ComeBack");
                }
                break;
            }
            case Step::LobbyPage:
                // The sandbox's unread mail asks once the items are in; the page goes on without.
                if (const CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox();
                    box != nullptr && box->IsOpened() && box->GetKind() == 6) {
                    ClickControl("Dialog-No");
                    break;
                }
                if (settledOn(ShownHub() == nullptr && HallLobbyListed(settled) &&
                              hall->GetRooms().IsComplete()) &&
                    capture(SCREEN_LOBBY_PAGE, Step::UserMenu)) {
                    RightClickUserRow(PanelPlayer());
                }
                break;
            case Step::UserMenu: {
                const auto* const menu = g_pMrvUIMgr->FindControl("Pop_SPMenu");
                if (menu != nullptr && menu->IsShownFlag() && settled > 2) {
                    ClickControl("PopBtn_Info");
                    PushMove(HALL_SKY);
                    step = Step::Panel;
                }
                break;
            }
            case Step::Panel: {
                const auto* const panel = dynamic_cast<const CPlayerInformationDlg*>(
                    hall != nullptr ? hall->GetDialog(HallDialog::PlayerInformation) : nullptr);
                // 小白 shows with her partner once his record is in.
                if (settledOn(panel != nullptr && panel->IsOpened() &&
                              panel->GetBackgroundId() == 12 &&
                              panel->GetCouplePlayer().nickname[0] != '\0') &&
                    (ExpectFigureFillsItsBox("AvatarShow", 0.5f),
                     capture(SCREEN_PLAYER_PANEL, Step::StatsTab))) {
                    ClickControl("playerTabCheck1");
                    PushMove(HALL_SKY);
                }
                break;
            }
            case Step::StatsTab:
            case Step::AchievementsTab: {
                // Each page reads as a person sees it: every value under its name, every text
                // inside its control and inside the panel.
                const bool  stats = step == Step::StatsTab;
                const auto* page  = g_pMrvUIMgr->FindControl(stats ? "playerTabWindow1"
                                                                   : "playerTabWindow2");
                if (settledOn(page != nullptr && page->IsShownFlag())) {
                    for (const std::string& problem :
                         CheckLayers(stats ? "player_stats" : "player_achievements")) {
                        ADD_FAILURE() << problem;
                    }
                    if (capture(stats ? SCREEN_PLAYER_STATS : SCREEN_PLAYER_FEATS,
                                stats ? Step::AchievementsTab : Step::OutfitTab)) {
                        // Then the page with the bag's button.
                        ClickControl(stats ? "playerTabCheck2" : "playerTabCheck4");
                        PushMove(HALL_SKY);
                    }
                }
                break;
            }
            case Step::OutfitTab: {
                const auto* const page = g_pMrvUIMgr->FindControl("playerTabWindow4");
                const auto* const buy  = g_pMrvUIMgr->FindControl("BuyOtherEquipedButton");
                if (page != nullptr && page->IsShownFlag() && buy != nullptr &&
                    buy->IsShownFlag() && !buy->IsDisabled() && settled > 2) {
                    ClickControl("BuyOtherEquipedButton");
                    PushMove(HALL_SKY);
                    step = Step::Outfit;
                }
                break;
            }
            case Step::Outfit: {
                // The bag of what 小白 wears, its rows filled from the shop's catalogue.
                const auto* const panel = dynamic_cast<const CPlayerInformationDlg*>(
                    hall != nullptr ? hall->GetDialog(HallDialog::PlayerInformation) : nullptr);
                const auto* const bag = g_pMrvUIMgr->FindControl("PlayerShoppingBag");
                if (settledOn(panel != nullptr && bag != nullptr && bag->IsShownFlag() &&
                              !panel->GetOutfitRows().empty()) &&
                    capture(SCREEN_PLAYER_OUTFIT, Step::OutfitClosing)) {
                    ClickControl("bagClose");
                }
                break;
            }
            case Step::OutfitClosing: {
                const auto* const bag = g_pMrvUIMgr->FindControl("PlayerShoppingBag");
                if (bag != nullptr && !bag->IsShownFlag() && settled > 2) {
                    ClickControl("close");
                    step = Step::PanelClosing;
                }
                break;
            }
            case Step::PanelClosing:
                if (hall != nullptr && hall->GetDialog(HallDialog::PlayerInformation) == nullptr &&
                    settled > 2) {
                    ClickControl("hallnobles");
                    PushMove(HALL_SKY);
                    step = Step::Nobles;
                }
                break;
            case Step::Nobles: {
                // The own panel on its game page: a noble with his two servants listed.
                const auto* const panel = dynamic_cast<const CPlayerInformationDlg*>(
                    hall != nullptr ? hall->GetDialog(HallDialog::PlayerInformation) : nullptr);
                const auto* const game = g_pMrvUIMgr->FindControl("winRightGames");
                // The panel's own profile comes apart from the game's state.
                const auto* const confirm = g_pMrvUIMgr->FindControl("Confirm");
                if (settledOn(panel != nullptr && panel->IsOpened() && game != nullptr &&
                              game->IsShownFlag() && confirm != nullptr && !confirm->IsDisabled() &&
                              panel->GetRightsGame().GetServants().size() == 2) &&
                    capture(SCREEN_PLAYER_NOBLES, Step::NoblesClosing)) {
                    ClickControl("CloseBT");
                }
                break;
            }
            case Step::NoblesClosing: {
                const auto* const game = g_pMrvUIMgr->FindControl("winRightGames");
                // The book's button lies on the panel's fourth page.
                const auto* const page = g_pMrvUIMgr->FindControl("playerTabWindow3");
                const auto* const book = g_pMrvUIMgr->FindControl("btn_ec");
                if (game == nullptr || game->IsShownFlag() || page == nullptr || book == nullptr ||
                    settled <= 2) {
                    break;
                }
                if (!page->IsShownFlag()) {
                    ClickControl("playerTabCheck3");
                    PushMove(HALL_SKY);
                } else if (book->IsShownFlag() && !book->IsDisabled()) {
                    ClickControl("btn_ec");
                    PushMove(HALL_SKY);
                    step = Step::Book;
                }
                break;
            }
            case Step::Book: {
                // The first page of the sandbox's book: two monsters caught, three seen.
                const auto* const panel = dynamic_cast<const CPlayerInformationDlg*>(
                    hall != nullptr ? hall->GetDialog(HallDialog::PlayerInformation) : nullptr);
                const auto* const book = g_pMrvUIMgr->FindControl("win_ec");
                const auto* const tame = g_pMrvUIMgr->FindControl("btn_tame0");
                if (settledOn(panel != nullptr && book != nullptr && book->IsShownFlag() &&
                              !book->IsDisabled() && tame != nullptr && !tame->IsDisabled()) &&
                    capture(SCREEN_PLAYER_BOOK, Step::BookClosing)) {
                    ClickControl("btn_ec_close");
                }
                break;
            }
            case Step::BookClosing: {
                const auto* const book = g_pMrvUIMgr->FindControl("win_ec");
                if (book != nullptr && !book->IsShownFlag() && settled > 2) {
                    ClickControl("close");
                    step = Step::NoblesPanelClosing;
                }
                break;
            }
            case Step::NoblesPanelClosing:
                if (hall != nullptr && hall->GetDialog(HallDialog::PlayerInformation) == nullptr &&
                    settled > 2) {
                    const auto* const flashing = g_pMrvUIMgr->FindControl("NotesButtonFlash");
                    ClickControl(flashing != nullptr && flashing->IsShownFlag() ? "NotesButtonFlash"
                                                                                : "NotesButton");
                    PushMove(HALL_SKY);
                    step = Step::Mail;
                }
                break;
            case Step::Mail: {
                // The mailbox once its spin has ended and its last page has filled the list.
                const CDialogBase* const mail =
                    hall != nullptr ? hall->GetDialog(HallDialog::Mail) : nullptr;
                const auto* const list =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlListCtrl>("MailShowList");
                if (settledOn(mail != nullptr && mail->IsOpened() && list != nullptr &&
                              list->GetItemCount() > 0) &&
                    capture(SCREEN_MAIL, Step::MailClosing)) {
                    const auto* const family = g_pMrvUIMgr->FindControl("Close1");
                    ClickControl(family != nullptr && family->IsShownFlag() ? "Close1" : "Close2");
                    PushMove(HALL_SKY);
                }
                break;
            }
            case Step::MailClosing:
                if (hall != nullptr && hall->GetDialog(HallDialog::Mail) == nullptr && settled > 2) {
                    ClickControl("Pet");
                    PushMove(HALL_SKY);
                    step = Step::Pets;
                }
                break;
            case Step::Pets: {
                // The pets once the sandbox's list and items are in.
                const auto* const pets = dynamic_cast<const CPetInfoDlg*>(
                    hall != nullptr ? hall->GetDialog(HallDialog::PartnerPet) : nullptr);
                if (settledOn(pets != nullptr && pets->IsOpened() && pets->GetPetCount() == 3 &&
                              pets->GetAllItems().size() == 6) &&
                    capture(SCREEN_PETS, Step::PetsOutingAsked)) {
                    // The carried pet stands on its lilac stage in the preview, whole and
                    // filling it.
                    constexpr uint32_t PET_STAGE = 0xFFE8E0F6;
                    EXPECT_GT(PixelsOffColour({70, 104, 270, 280}, PET_STAGE), 100)
                        << "the pet's preview shows only its stage";
                    const std::string preview = "PetShow" + std::to_string(pets->GetSelected() + 1);
                    ExpectFigureFillsItsBox(preview.c_str(), 0.5f);
                    // Its panel reads once each line: the expiry with its date, the ability.
                    const std::vector<std::string> shown =
                        LayoutCheck::ShownTexts(*g_pMrvUIMgr->GetLayerRoot(UI_LAYER_DIALOG));
                    for (const char* line : {"到期日期：2027年1月1日", "购物时享受99折。"}) {
                        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                                [&](const std::string& text) {
                                                    return GbkToUtf8(text).find(line) !=
                                                           std::string::npos;
                                                }),
                                  1)
                            << line;
                    }
                    ClickControl("goRisk");  // the carried pet goes out
                }
                break;
            }
            case Step::PetsOutingAsked:
                if (const CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox();
                    box != nullptr && box->IsOpened() && box->GetKind() == 3) {
                    ClickControl("Dialog-OK");
                    step = Step::PetsOuting;
                }
                break;
            case Step::PetsOuting: {
                // The outing has ended while the pets were open, so its result waits for them;
                // the pets take clicks again once the list after the outing's end is in.
                const CPlayerInfo* const own   = LocalPlayerRecord();
                const auto* const        layer = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_DIALOG);
                if (hall != nullptr && hall->IsLootPending() && own != nullptr &&
                    own->GetPet(0) != nullptr && own->GetPet(0)->state == 1 && layer != nullptr &&
                    !layer->IsDisabled() && settled > 2) {
                    ClickControl("close");
                    step = Step::PetsOutingResult;
                }
                break;
            }
            case Step::PetsOutingResult: {
                // The result once the pets have gone: its first item, with "next".
                const CDialogBase* const result =
                    hall != nullptr ? hall->GetDialog(HallDialog::PetAdventureResult) : nullptr;
                if (settledOn(result != nullptr && result->IsOpened() &&
                              hall->GetDialog(HallDialog::PartnerPet) == nullptr) &&
                    capture(SCREEN_PET_OUTING, Step::PetsOutingClosing)) {
                    ClickControl("next");
                }
                break;
            }
            case Step::PetsOutingClosing: {
                // Item by item to the last, whose "ok" closes the result.
                const CDialogBase* const result =
                    hall != nullptr ? hall->GetDialog(HallDialog::PetAdventureResult) : nullptr;
                const auto* const next = g_pMrvUIMgr->FindControl("next");
                const auto* const ok   = g_pMrvUIMgr->FindControl("ok");
                if (result == nullptr) {
                    PushMove(HALL_SKY);
                    step = Step::PetsClosing;
                } else if (settled > 2 && next != nullptr && next->IsShownFlag()) {
                    ClickControl("next");
                } else if (settled > 2 && ok != nullptr && ok->IsShownFlag()) {
                    ClickControl("ok");
                }
                break;
            }
            case Step::PetsClosing:
                // The pets' button took the hover as it was clicked and the dialog held the screen
                // from then on: the cursor leaves it once the screen is back, as a player's would
                // (a move to where it already stands is no move).
                if (hall != nullptr && hall->GetDialog(HallDialog::PartnerPet) == nullptr &&
                    settled > 2) {
                    PushMove({HALL_SKY.x + 8, HALL_SKY.y});
                    step = Step::PetsAway;
                }
                break;
            case Step::PetsAway:
                if (settled > 2) {
                    hall->OnCreateHouseButton();  // the house area's button, from the lobby page
                    step = Step::CohabitCreate;
                }
                break;
            case Step::CohabitCreate: {
                const CDialogBase* const chooser =
                    hall != nullptr ? hall->GetDialog(HallDialog::CreateCohabitation) : nullptr;
                if (settledOn(chooser != nullptr && chooser->IsOpened()) &&
                    capture(SCREEN_COHABIT_CREATE, Step::CohabitInvite)) {
                    ClickControl("invition");
                    PushMove(HALL_SKY);
                }
                break;
            }
            case Step::CohabitInvite: {
                // The invitation once the sandbox's hall list has filled it.
                const CDialogBase* const invite =
                    hall != nullptr ? hall->GetDialog(HallDialog::CohabitInvite) : nullptr;
                const auto* const list =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlListCtrl>("AllUserList");
                if (settledOn(invite != nullptr && invite->IsOpened() && list != nullptr &&
                              list->GetItemCount() > 0) &&
                    capture(SCREEN_COHABIT_INVITE, Step::CohabitInviteClosing)) {
                    ClickControl("close");
                }
                break;
            }
            case Step::CohabitInviteClosing:
                if (hall != nullptr && hall->GetDialog(HallDialog::CohabitInvite) == nullptr &&
                    settled > 2) {
                    hall->OnCreateHouseButton();
                    step = Step::CohabitBoardChosen;
                }
                break;
            case Step::CohabitBoardChosen: {
                const CDialogBase* const chooser =
                    hall != nullptr ? hall->GetDialog(HallDialog::CreateCohabitation) : nullptr;
                if (settledOn(chooser != nullptr && chooser->IsOpened())) {
                    ClickControl("collection");
                    PushMove(HALL_SKY);
                    still = 0;
                    step  = Step::CohabitBoard;
                }
                break;
            }
            case Step::CohabitBoard: {
                const CDialogBase* const board =
                    hall != nullptr ? hall->GetDialog(HallDialog::SearchRoommate) : nullptr;
                if (settledOn(board != nullptr && board->IsOpened()) &&
                    capture(SCREEN_ROOMMATE_BOARD, Step::CohabitBoardClosing)) {
                    ClickControl("Close_x");
                }
                break;
            }
            case Step::CohabitBoardClosing:
                if (hall != nullptr && hall->GetDialog(HallDialog::SearchRoommate) == nullptr &&
                    settled > 2) {
                    ClickControl("ItemsButton");
                    PushMove(HALL_SKY);
                    step = Step::Items;
                }
                break;
            case Step::Items: {
                // The item list's end asks again about the unread mail; the inventory goes on.
                if (const CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox();
                    box != nullptr && box->IsOpened() && box->GetKind() == 6) {
                    ClickControl("Dialog-No");
                    break;
                }
                const auto* const items = dynamic_cast<const CItemDlg*>(
                    hall != nullptr ? hall->GetDialog(HallDialog::Item) : nullptr);
                const bool up = items != nullptr && items->IsOpened() &&
                                items->GetRows().size() >= 8 &&
                                (g_pMrvUIMgr->GetMessageBox() == nullptr ||
                                 g_pMrvUIMgr->GetMessageBox()->IsClosed());
                // The first slot is picked once the page stands, so the detail view shows it.
                if (up && items->GetSelectedRow() < 0) {
                    if (!itemPicked && settledOn(true)) {
                        ClickControl("CabinetButton1");
                        PushMove(HALL_SKY);
                        itemPicked = true;
                        still      = 0;
                    }
                    break;
                }
                if (settledOn(up)) {
                    capture(SCREEN_ITEM_DIALOG, Step::ItemsUse);
                }
                break;
            }
            case Step::ItemsUse: {
                // The bag's item of `useCode`: paged to, then used.
                const auto* const items = dynamic_cast<const CItemDlg*>(
                    hall != nullptr ? hall->GetDialog(HallDialog::Item) : nullptr);
                if (items == nullptr || settled < 3) {
                    break;
                }
                const auto& rows = items->GetRows();
                const auto  card = std::find_if(rows.begin(), rows.end(), [&](const CMyItem& row) {
                    return row.code == useCode;
                });
                if (card == rows.end()) {
                    ADD_FAILURE() << "the sandbox's bag lists no item " << useCode;
                    step = Step::Done;
                    break;
                }
                const int32_t index = static_cast<int32_t>(card - rows.begin());
                if (index < items->GetPageStart() || index >= items->GetPageStart() + 8) {
                    if (settledOn(true)) {
                        ClickControl(index < items->GetPageStart() ? "ItemPageUp" : "ItemPageDown");
                        still = 0;
                    }
                    break;
                }
                const auto* const slot = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>(
                    "CabinetButton" + std::to_string(index - items->GetPageStart() + 1));
                if (slot == nullptr) {
                    ADD_FAILURE() << "no slot for the item " << useCode;
                    step = Step::Done;
                    break;
                }
                float xy[2] = {0, 0};
                slot->GetScreenPos(xy);
                PushDoubleClick({static_cast<int32_t>(xy[0]) + slot->GetWidth() / 2,
                                 static_cast<int32_t>(xy[1]) + slot->GetHeight() / 2});
                PushMove(HALL_SKY);
                step = useCode == LEVEL_TITLE_CARD ? Step::Titles
                       : useCode == BANNER_CARD    ? Step::Banner
                       : useCode == LUCKY_BAG_CARD ? Step::LuckyBag
                                                   : Step::ItemsInvitation;
                break;
            }
            case Step::Titles: {
                const auto* const list = g_pMrvUIMgr->FindControl("WinChooseChenghao");
                if (settledOn(list != nullptr && list->IsShownFlag()) &&
                    capture(SCREEN_ITEM_TITLES, Step::ItemsUse)) {
                    ClickControl("CloseChenghao");
                    useCode = BANNER_CARD;
                }
                break;
            }
            case Step::Banner: {
                // The banner with its expression picker open, as its button opens it.
                const auto* const banner =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>("WinBannerUse");
                const auto* const picker =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>("expression");
                const bool up = banner != nullptr && banner->IsShown();
                if (!pickerAsked) {
                    if (settledOn(up)) {
                        ClickControl("VevivSweetExp");
                        pickerAsked = true;
                        still       = 0;
                    }
                    break;
                }
                // A click beside the picker closes it; the banner's own buttons lie under it.
                if (settledOn(up && picker != nullptr && picker->IsShown()) &&
                    capture(SCREEN_ITEM_BANNER, Step::BannerClosing)) {
                    ClickControl("WinBannerUseTitle");
                }
                break;
            }
            case Step::BannerClosing: {
                const auto* const banner =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>("WinBannerUse");
                const auto* const picker =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>("expression");
                if (banner != nullptr && banner->IsShown()) {
                    if (settledOn(picker == nullptr || !picker->IsShown())) {
                        ClickControl("CloseBanner");
                        still = 0;
                    }
                    break;
                }
                if (settledOn(true)) {
                    useCode = LUCKY_BAG_CARD;
                    step    = Step::ItemsUse;
                }
                break;
            }
            case Step::LuckyBag: {
                const auto* const panel =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>("NewYear_Change");
                if (settledOn(panel != nullptr && panel->IsShownFlag()) &&
                    capture(SCREEN_LUCKY_BAG, Step::LuckyBagClosing)) {
                    ClickControl("ChangeClose");
                }
                break;
            }
            case Step::LuckyBagClosing: {
                const auto* const panel =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>("NewYear_Change");
                if (settledOn(panel != nullptr && !panel->IsShownFlag())) {
                    useCode = WEDDING_INVITATION;
                    step    = Step::ItemsUse;
                }
                break;
            }
            case Step::ItemsInvitation: {
                const auto* const window = g_pMrvUIMgr->FindControl("WinInvitation");
                if (settledOn(window != nullptr && window->IsShownFlag()) &&
                    capture(SCREEN_ITEM_INVITATION, Step::ItemsClosing)) {
                    ClickControl("Close");
                }
                break;
            }
            case Step::ItemsClosing:
                if (hall != nullptr && hall->GetDialog(HallDialog::Item) == nullptr &&
                    settled > 2) {
                    ClickControl("createroom");
                    step = Step::Creating;
                }
                break;
            case Step::Creating: {
                const CDialogBase* const dialog =
                    hall != nullptr ? hall->GetDialog(HallDialog::RoomCreate) : nullptr;
                if (settledOn(dialog != nullptr && dialog->IsOpened()) &&
                    capture(SCREEN_ROOM_CREATE, Step::Room)) {
                    ClickControl("Dialog-OK");
                }
                break;
            }
            case Step::Room:
                // Before the seats' plates first flip: they change every five seconds.
                if (settledOn(Running(STATE_ROOM) && settled > 0 && OwnPlateUnflipped()) &&
                    capture(SCREEN_ROOM, Step::Depart)) {
                    // The room says its name once the player is in (the create dialog's
                    // default, "<nickname>的舞蹈室").
                    const auto* const name =
                        g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("roomname");
                    EXPECT_TRUE(name != nullptr && GbkToUtf8(name->GetText()) == "walker的舞蹈室");
                    OpenItemDepart();
                }
                break;
            case Step::Depart: {
                const auto* const        room = Current<CStateRoom>();
                const CDialogBase* const depart =
                    room != nullptr ? room->GetDialog(RoomDialog::AvtDepart) : nullptr;
                // Its layout opens without an effect: created is as open as it gets.
                if (settledOn(depart != nullptr && depart->IsCreated()) &&
                    capture(SCREEN_ITEM_DEPART, Step::Departed)) {
                    ClickControl("Back");
                }
                break;
            }
            case Step::Departed: {
                // The depart dialog done, the room opens a fresh wardrobe over itself.
                const auto* const        room = Current<CStateRoom>();
                const CDialogBase* const wardrobe =
                    room != nullptr ? room->GetDialog(RoomDialog::HouseCabinet) : nullptr;
                if (settledOn(room != nullptr &&
                              room->GetDialog(RoomDialog::AvtDepart) == nullptr &&
                              wardrobe != nullptr && wardrobe->IsOpened()) &&
                    (ExpectGarmentsWhole("CabinetWear", 9),
                     capture(SCREEN_WARDROBE, Step::WardrobeClosing))) {
                    ClickControl("cLose");
                }
                break;
            }
            case Step::WardrobeClosing: {
                const auto* const room = Current<CStateRoom>();
                if (room != nullptr && room->GetDialog(RoomDialog::HouseCabinet) == nullptr &&
                    settled > 2) {
                    PushClick(ROOM_START);
                    step = Step::Playing;
                }
                break;
            }
            case Step::Playing:
                if (play != nullptr) {
                    // At the capture's position the clock stands until the echoes are in, and
                    // a few frames more for the screen to draw them.
                    hold = play->GetBoard() != nullptr && play->IsChartStarted() &&
                           play->GetBoard()->GetNote()->GetPosition() >= SONG_CAPTURE_TICK;
                    echoed = hold && EveryReportEchoed(*play) ? echoed + 1 : 0;
                    if (echoed <= SETTLE_FRAMES) {
                        player.Step(*play);
                    } else {
                        hold = false;
                        if (guests > 0) {
                            ExpectGuestsOnStage(*play, guests);
                            capture(SCREEN_SONG_SIX, Step::Done);
                            break;
                        }
                        capture(SCREEN_SONG, Step::Result);
                        // The song panel names the song by its title, not its file.
                        const auto* const name =
                            g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("musicname");
                        EXPECT_TRUE(name != nullptr && GbkToUtf8(name->GetText()) == "第二支舞");
                        player.Step(*play);
                    }
                }
                break;
            case Step::Result:
                if (play != nullptr) {
                    player.Step(*play);
                    if (play->GetResultDialog() != nullptr &&
                        play->GetResultDialog()->GetStage() == CStatisticDlg::STAGE_DONE) {
                        ExpectHeadInsideTheFirstPortrait();
                        capture(SCREEN_RESULT, Step::Done);
                    }
                }
                break;
            case Step::Done:
                break;
        }
        if (hold) {
            CWalkClock::Current()->Hold();
        }
        return step == Step::Done;
    };
    // Drawn: the frames the walk may capture, as their screens stand after the update.
    m_drawFrame = [&] {
        auto* const play = Current<CStateGameplay>();
        switch (step) {
            case Step::Tutorial: {
                auto* const           tutorial = Current<CStateTeaching>();
                const CNewNote* const note = tutorial != nullptr && tutorial->GetStage() != nullptr
                                                 ? tutorial->GetStage()->GetNote()
                                                 : nullptr;
                return note != nullptr && tutorial->GetPhase() == TEACH_PHASE_PLAYING &&
                       note->GetPosition() >= TUTORIAL_CAPTURE_TICK;
            }
            case Step::Playing:
                return echoed >= SETTLE_FRAMES;
            case Step::Result:
                return play != nullptr && play->GetResultDialog() != nullptr &&
                       play->GetResultDialog()->GetStage() == CStatisticDlg::STAGE_DONE;
            default:
                return still >= SETTLE_FRAMES;
        }
    };
    const WalkRun run = RunWalk(server, SCREEN_WALK_LIMIT, frame, WalkDevice::OpenGL);
    recorder.WriteFiles();
    const size_t expected = guests > 0 ? 1 : static_cast<size_t>(last) + 1;
    if (recorder.GetFailure().empty() && recorder.GetCount() < expected) {
        ADD_FAILURE() << "the walk stopped before "
                      << SCREENS[guests > 0 ? last : Screen(recorder.GetCount())].name;
    }
    EndWalk(server, run.code, run.failure, step, run.stalled, packBroken ? "" : m_missing);
}

TEST_F(ScreenshotWalk, EachScreenOfTheMainRoadLooksAsReviewed) {
    CScreenRecorder   recorder(UpdatingScreens(), "screens");
    WalkTheScreens(recorder, SCREEN_RESULT);
    EXPECT_TRUE(recorder.GetFailure().empty()) << recorder.GetFailure();
}

void ScreenshotWalk::WalkToScreen(Screen screen, const char* account,
                                  const std::function<bool(int)>&                         up,
                                  const std::vector<std::pair<std::string, std::string>>& params,
                                  const std::vector<std::string>&                         more) {
    WalkToScreens(account, {{screen, up, {}}}, params, more);
}

void ScreenshotWalk::WalkToScreens(const char* account, const std::vector<ScreenStop>& stops,
                                   const std::vector<std::pair<std::string, std::string>>& params,
                                   const std::vector<std::string>&                         more,
                                   std::chrono::seconds                                    limit,
                                   std::string*                                            out) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietSandbox(params), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    CScreenRecorder recorder(UpdatingScreens(), SCREENS[stops.front().screen].name);
    enum class Step { Selection, Screen, Done };
    Step               step  = Step::Selection;
    int                still = 0;
    size_t             stop  = 0;
    CSelectionApproach selection(account);
    const auto         frame = [&](int settled) {
        switch (step) {
            case Step::Selection:
                if (selection.Step(settled)) {
                    PushClick(ENTER_ROOM);
                    PushMove(HALL_SKY);
                    step = Step::Screen;
                }
                break;
            case Step::Screen: {
                const bool stands = !g_pMrvUIMgr->IsFading() && !g_pMrvUIMgr->IsAnyEffectUnderway();
                still             = stops[stop].up(settled) && stands ? still + 1 : 0;
                if (still > SETTLE_FRAMES) {
                    recorder.Capture(SCREENS[stops[stop].screen]);
                    if (stops[stop].then) {
                        stops[stop].then();
                    }
                    still = 0;
                    step  = ++stop < stops.size() ? Step::Screen : Step::Done;
                }
                break;
            }
            case Step::Done:
                break;
        }
        return step == Step::Done;
    };
    m_drawFrame       = [&still] { return still >= SETTLE_FRAMES; };
    const WalkRun run = RunWalk(server, limit, frame, WalkDevice::OpenGL, more);
    recorder.WriteFiles();
    EXPECT_TRUE(recorder.GetFailure().empty()) << recorder.GetFailure();
    const std::string log = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    if (out != nullptr) {
        *out = log;
    }
}

// A suite of its own, so that CTest runs its road beside the main road's.
class ScreenshotCrowdWalk : public ScreenshotWalk {};

TEST_F(ScreenshotCrowdWalk, SixDancersStandInTheFirstFormationWithCompanionsAndNameTags) {
    CScreenRecorder   recorder(UpdatingScreens(), "screens-six");
    WalkTheScreens(recorder, SCREEN_SONG_SIX, false, 5);
    EXPECT_TRUE(recorder.GetFailure().empty()) << recorder.GetFailure();
}

// The match lobby: the sandbox sends the account "match" into a partner challenge as it enters
// the hall, and the challenge's room never opens, so the lobby stays.
class ScreenshotMatchLobbyWalk : public ScreenshotWalk {};

TEST_F(ScreenshotMatchLobbyWalk, ThePartnerChallengesLobbyLooksAsReviewed) {
    WalkToScreen(SCREEN_MATCH_LOBBY, "match",
                 [](int settled) { return Running(STATE_MATCH_LOBBY) && settled > 2; },
                 {{"match_room_ms", "0"}});
}

// The level-up box's OK, which the match's result screen shows first.
constexpr WalkPoint LEVEL_UP_OK = {400, 380};

// The match room: the sandbox sends the account "matcher" into a match channel as it enters
// the hall, and a second into the channel's lobby the server seats the player in a match room
// of its own; three sample dancers take their spots and stand, a fourth watches. The player,
// the room's master, then starts the match, whose screen is captured as its second round counts
// in.
class ScreenshotMatchRoomWalk : public ScreenshotWalk {};

TEST_F(ScreenshotMatchRoomWalk, AMatchChannelsRoomAndItsMatchLookAsReviewed) {
    const auto room = [](int settled) {
        const auto* const room = Current<CStateMatchRoom>();
        if (!Running(STATE_MATCH_ROOM) || room == nullptr || !room->HasEntered() ||
            !room->IsCountdownRunning() || settled <= 2) {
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
    // The second round counts in: the first has left its ranking and gauge, its banner is gone.
    const auto match = [](int settled) {
        const auto* const match = Current<CStateGameplayMatch>();
        return Running(MATCH_STATE_ID) && match != nullptr && match->GetCurRound() == 1 &&
               match->GetPhase() == MATCH_PHASE_COUNT_IN && settled > 2;
    };
    // Once the room has been captured its master, the player, starts the match.
    const auto start = [] {
        if (auto* const room = Current<CStateMatchRoom>()) {
            room->OnStartButtonClick();
        }
    };
    // The rounds after the second are cut short; the result screen has revealed all it shows.
    // The dialog holds the screen's input: `settled` does not count under it.
    const auto results = [](int) {
        const auto* const    match = Current<CStateGameplayMatch>();
        const CStatisticDlg* dlg =
            Running(MATCH_STATE_ID) && match != nullptr ? match->GetResultDialog() : nullptr;
        // The player's level-up box comes first: the player closes it.
        if (dlg != nullptr && g_pMrvUIMgr->GetMessageBox() != nullptr) {
            PushClick(LEVEL_UP_OK);
            return false;
        }
        // The recording may have danced to its end by then on a slow machine.
        return dlg != nullptr && dlg->GetStage() == CStatisticDlg::STAGE_DONE &&
               match->HasPlaybackBegun();
    };
    WalkToScreens("matcher",
                  {{SCREEN_MATCH_ROOM, room, start},
                   {SCREEN_MATCH_PLAY, match, {}},
                   {SCREEN_MATCH_RESULT, results, {}}},
                  {{"match_room_ms", "1000"},
                   {"match_walk_ms", "0"},
                   {"match_start_ms", "0"},
                   {"stage_guest_ms", "0"},
                   {"match_rush_ms", "2000"},
                   {"match_results_ms", "1000"}},
                  {}, MATCH_WALK_LIMIT);
}

// The stage channel's room starts its match on the server's countdown; the stage match's screen is
// captured as its first round counts in.
class ScreenshotMatchStageWalk : public ScreenshotWalk {};

TEST_F(ScreenshotMatchStageWalk, AStageMatchLooksAsReviewed) {
    const auto match = [](int settled) {
        const auto* const match = Current<CStateGameplayMatch>();
        return Running(MATCH_STAGE_STATE_ID) && match != nullptr && match->GetCurRound() == 0 &&
               match->GetPhase() == MATCH_PHASE_COUNT_IN && settled > 2;
    };
    // The first stage's song danced and over, the server's result passes it and brings the
    // stage's choice.
    CNotePlayer player;
    const auto  choice = [&player](int) {
        auto* const match = Current<CStateGameplayMatch>();
        if (match != nullptr) {
            player.Step(*match);
        }
        const CStatisticStageDlg* dlg =
            Running(MATCH_STAGE_STATE_ID) && match != nullptr ? match->GetStageDialog() : nullptr;
        return dlg != nullptr && dlg->IsCreated();
    };
    WalkToScreens("stager",
                  {{SCREEN_MATCH_STAGE, match, {}}, {SCREEN_MATCH_STAGE_RESULT, choice, {}}},
                  {{"match_room_ms", "1000"},
                   {"match_walk_ms", "0"},
                   {"match_start_ms", "1000"},
                   {"stage_guest_ms", "0"}});
}

// A match room of team mode 4 plays ShowTime: its screen is captured in the first round's intro,
// once the player's gauge has come up and while the round waits for the intro's end; the rounds
// after the second are cut short and its result screen is captured once revealed. Its rows
// carry the shows danced: the player started none, so its marks are empty and its bonus 0,
// while 阿强's show of the first level earned it 100.
class ScreenshotMatchShowWalk : public ScreenshotWalk {};

// How many lines match `line` in the server's output before its match results.
int HeardBeforeResults(const std::string& out, const std::regex& line) {
    const std::string before = out.substr(0, out.find("match results"));
    return static_cast<int>(std::distance(
        std::sregex_iterator(before.begin(), before.end(), line), std::sregex_iterator()));
}

// The bonus each result row shows in its `column`, by the row's name; -1 when hidden.
std::map<std::string, int> ShownBonuses(const std::string& column) {
    std::map<std::string, int> bonuses;
    for (int row = 1; row <= 6; ++row) {
        const auto* const nick =
            g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("nick" + std::to_string(row));
        const auto* const bonus =
            g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlNumLabel>(column + std::to_string(row));
        if (nick != nullptr && bonus != nullptr && !nick->GetText().empty()) {
            bonuses[GbkToUtf8(nick->GetText())] =
                bonus->IsShownFlag() ? bonus->GetShownValue() : -1;
        }
    }
    return bonuses;
}

// The match's result screen revealed, its recording dancing behind it.
bool MatchResultsRevealed(int) {
    const auto* const    match = Current<CStateGameplayMatch>();
    const CStatisticDlg* dlg =
        Running(MATCH_STATE_ID) && match != nullptr ? match->GetResultDialog() : nullptr;
    if (dlg != nullptr && g_pMrvUIMgr->GetMessageBox() != nullptr) {
        PushClick(LEVEL_UP_OK);  // the player's level-up box comes first
        return false;
    }
    // The recording may have danced to its end by then on a slow machine.
    return dlg != nullptr && dlg->GetStage() == CStatisticDlg::STAGE_DONE &&
           match->HasPlaybackBegun();
}

// The rounds after the second cut short, and the results soon after the last.
const std::vector<std::pair<std::string, std::string>> RUSHED_MATCH = {
    {"match_rush_ms", "2000"}, {"match_results_ms", "1000"}};

TEST_F(ScreenshotMatchShowWalk, AShowTimeMatchLooksAsReviewed) {
    const auto match = [](int settled) {
        const auto* const match = Current<CStateGameplayMatch>();
        return Running(MATCH_STATE_ID) && match != nullptr && match->GetCurRound() == 0 &&
               match->GetPhase() == MATCH_PHASE_COUNT_IN && match->GetWing() != nullptr &&
               settled > 2;
    };
    std::map<std::string, int> bonuses;
    std::vector<std::string>   marks;
    std::string                out;
    const auto                 read = [&bonuses, &marks] {
        bonuses = ShownBonuses("bonus");
        for (int label = 0; label < 3; ++label) {
            const auto* const mark =
                g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("Explo" + std::to_string(label));
            marks.push_back(mark != nullptr ? mark->GetText() : "(none)");
        }
    };
    WalkToScreens("matcher",
                  {{SCREEN_MATCH_SHOW, match, {}},
                   {SCREEN_MATCH_SHOW_RESULT, MatchResultsRevealed, read}},
                  {{"match_room_ms", "1000"},
                   {"match_walk_ms", "0"},
                   {"match_start_ms", "1000"},
                   {"stage_guest_ms", "0"},
                   {"game_kind", "4"},
                   RUSHED_MATCH[0],
                   RUSHED_MATCH[1]},
                  {}, MATCH_WALK_LIMIT, &out);
    EXPECT_EQ(HeardBeforeResults(out, std::regex("show time from group")), 0) << out;
    const int cast = HeardBeforeResults(out, std::regex("show cast from seat 1 at level 0"));
    EXPECT_EQ(cast, 1) << out;
    EXPECT_EQ(marks, (std::vector<std::string>{"", "", ""})) << "the player's show marks";
    ASSERT_TRUE(bonuses.contains("matcher") && bonuses.contains("阿强"));
    for (const auto& [name, bonus] : bonuses) {
        EXPECT_EQ(bonus, name == "阿强" ? 100 * cast : 0) << name << "'s ShowTime bonus";
    }
}

// The item battle room the sandbox gives "itemer": once the first round plays, the player hits
// an item note (the note engine's event, as a hit raises it), whose table byte puts a self item
// in the middle slot, and presses Space; the screen is captured while the item runs, its timer
// draining and the player's own figure playing the item in the target view. The rounds after
// the second are cut short; on the result screen each row's bonus is 50 for each item its
// dancer used: the player's one and those 阿强 cast.
class ScreenshotMatchItemWalk : public ScreenshotWalk {};


TEST_F(ScreenshotMatchItemWalk, AnItemBattleWithASelfItemInUseLooksAsReviewed) {
    bool       pressed = false;
    const auto match   = [&pressed](int settled) {
        auto* const match = Current<CStateGameplayMatch>();
        if (!Running(MATCH_STATE_ID) || match == nullptr || match->GetCurRound() != 0 ||
            match->GetPhase() != MATCH_PHASE_PLAYING || match->GetBoard() == nullptr) {
            return false;
        }
        if (!pressed) {
            match->GetBoard()->GetNote()->m_onItemNote.Invoke(0);
            PushKey(SDL_SCANCODE_SPACE);
            pressed = true;
            return false;
        }
        const auto* const target = g_pMrvUIMgr->FindControl("itemavtar");
        return match->GetItems().effectStart != 0 && target != nullptr && target->IsShownFlag() &&
               settled > 2;
    };
    std::map<std::string, int> bonuses;
    std::string                out;
    WalkToScreens("itemer",
                  {{SCREEN_MATCH_ITEM, match, {}},
                   {SCREEN_MATCH_ITEM_RESULT, MatchResultsRevealed,
                    [&bonuses] { bonuses = ShownBonuses("lucky"); }}},
                  {{"match_room_ms", "1000"},
                   {"match_walk_ms", "0"},
                   {"match_start_ms", "1000"},
                   {"stage_guest_ms", "0"},
                   RUSHED_MATCH[0],
                   RUSHED_MATCH[1]},
                  {}, MATCH_WALK_LIMIT, &out);
    // Items used, not reflected: by the player, and cast by the sandbox for 阿强.
    const int own =
        HeardBeforeResults(out, std::regex(R"(item \d+ from seat \d+ at seat \d+(?![\d,]))"));
    const int cast = HeardBeforeResults(out, std::regex("item cast from seat 1 at seat"));
    EXPECT_EQ(own, 1) << out;
    EXPECT_GT(cast, 0) << out;
    ASSERT_TRUE(bonuses.contains("itemer") && bonuses.contains("阿强"));
    for (const auto& [name, bonus] : bonuses) {
        EXPECT_EQ(bonus, 50 * (name == "itemer" ? own : name == "阿强" ? cast : 0))
            << name << "'s item battle bonus";
    }
}

// From the match channel's lobby into the server's match room, where the three sample dancers
// walk to and fro and the countdown counts down.
class MatchRoomWalk : public CWalkFixture {};

TEST_F(MatchRoomWalk, ThreeDancersWalkAndTheCountdownRuns) {
    CTestServer server(
        TestServerScript::Sandbox(),
        {.runTimeoutMs = 0,
         .params       = QuietSandbox(
                   {{"match_room_ms", "1000"}, {"match_walk_ms", "600"}, {"stage_guest_ms", "0"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    enum class Step { Selection, Lobby, Room, Done };
    Step                 step = Step::Selection;
    CSelectionApproach   selection("matcher");
    std::array<float, 3> firstX{};
    std::array<bool, 3>  moved{};
    bool                 placed = false;
    std::string          firstSecond;
    const auto           frame = [&](int settled) {
        switch (step) {
            case Step::Selection:
                if (selection.Step(settled)) {
                    PushClick(ENTER_ROOM);
                    step = Step::Lobby;
                }
                break;
            case Step::Lobby:
                if (Running(STATE_MATCH_LOBBY)) {
                    step = Step::Room;
                }
                break;
            case Step::Room: {
                const auto* const room = Current<CStateMatchRoom>();
                if (!Running(STATE_MATCH_ROOM) || room == nullptr || !room->IsCountdownRunning()) {
                    break;
                }
                auto* const second = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("time_second");
                if (second == nullptr || second->GetText().empty()) {
                    break;
                }
                bool seated = true;
                for (size_t i = 0; i < moved.size(); ++i) {
                    const CRoomAvatar* const dancer =
                        room->GetSeatAvatar(static_cast<int32_t>(i) + 1);
                    if (dancer == nullptr) {
                        seated = false;
                    } else if (!placed) {
                        firstX[i] = dancer->position.x;
                    } else if (std::abs(dancer->position.x - firstX[i]) > 5.0f) {
                        moved[i] = true;
                    }
                }
                if (seated && !placed) {
                    placed      = true;
                    firstSecond = second->GetText();
                }
                const bool counted = placed && second->GetText() != firstSecond;
                if (counted && std::ranges::all_of(moved, [](bool m) { return m; })) {
                    step = Step::Done;
                }
                break;
            }
            case Step::Done:
                break;
        }
        return step == Step::Done;
    };
    const WalkRun run = RunWalk(server, SHORT_WALK_LIMIT, frame);
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

// The stage match channel's room: the account "stager" is seated on its first seat, which a
// stage room's doll takes, so the doll's motions load and play; nothing the room asks for is
// missing from the sample installation. The server then starts the stage match: after the first
// stage the player goes on, after the second gives up and leaves, and the dark screen heads for
// the web page.
TEST_F(MatchRoomWalk, AStageChannelsRoomStandsThenItsMatchGoesOnAndIsGivenUp) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietSandbox({{"match_room_ms", "1000"},
                                                      {"match_walk_ms", "0"},
                                                      {"match_start_ms", "3000"},
                                                      {"stage_guest_ms", "0"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    enum class Step { Selection, Room, FirstStage, SecondStage, Leaving, Done };
    Step               step = Step::Selection;
    CSelectionApproach selection("stager");
    int                stood = 0;
    // The stage's choice after stage `index`, once it is up.
    const auto choice = [](uint8_t index) -> CStatisticStageDlg* {
        auto* const         match = Current<CStateGameplayMatch>();
        CStatisticStageDlg* dlg =
            Running(MATCH_STAGE_STATE_ID) && match != nullptr ? match->GetStageDialog() : nullptr;
        return dlg != nullptr && dlg->IsCreated() && dlg->GetStageIndex() == index ? dlg : nullptr;
    };
    const auto frame = [&](int settled) {
        if (step == Step::Selection && selection.Step(settled)) {
            PushClick(ENTER_ROOM);
            step = Step::Room;
        } else if (step == Step::Room) {
            const auto* const room = Current<CStateMatchRoom>();
            const bool up = Running(STATE_MATCH_ROOM_STAGE) && room != nullptr && room->IsStage() &&
                            room->IsCountdownRunning() && room->GetSeatAvatar(0) != nullptr &&
                            room->GetSeatAvatar(3) != nullptr && room->GetSeatAvatar(8) != nullptr;
            stood = up ? stood + 1 : 0;
            if (stood > 60) {  // a second of frames: the doll has rested and turned
                step = Step::FirstStage;
            }
        } else if (step == Step::FirstStage) {
            if (CStatisticStageDlg* const dlg = choice(0)) {
                dlg->OnContinue(0, nullptr, 0);
                step = Step::SecondStage;
            }
        } else if (step == Step::SecondStage) {
            if (CStatisticStageDlg* const dlg = choice(1)) {
                dlg->OnStageOver(0, nullptr, 0);
                EXPECT_NE(g_pMrvUIMgr->GetMessageBox(), nullptr) << "the leave question";
                dlg->OnLeaveAnswer(3);
                step = Step::Leaving;
            }
        } else if (step == Step::Leaving) {
            const auto* const match = Current<CStateGameplayMatch>();
            if (match != nullptr && match->GetNextState() == 17) {
                step = Step::Done;
            }
        }
        return step == Step::Done;
    };
    const WalkRun     run = RunWalk(server, SHORT_WALK_LIMIT, frame);
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    for (const char* line :
         {"stage 1 result", "stage goes on", "stage 2 result", "stage given up", "stage ranking"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
}

// The server starts the match as the room's countdown runs out (here three seconds after the
// room asks for it): the room fades out into match play, which asks for the five rounds' songs,
// says it has them, is started and counts in each round on the server's clock. A player plays
// the five rounds on the lane keys, each round's on its own board, the combo running on from
// round to round, and the match is over after the fifth song; every song but the last is
// reported done once. After the dancers' poses the result screen opens and the server's results
// (sent after the fifth song, kept when they come before the screen) fill its rows; the awards
// the server sends once the screen is up enable its OK, which the player presses, long before
// the screen would close by itself.
TEST_F(MatchRoomWalk, TheCountdownsEndStartsTheMatchAndAPlayerPlaysItsFiveRounds) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietSandbox({{"match_room_ms", "1000"},
                                                      {"match_walk_ms", "0"},
                                                      {"match_start_ms", "3000"},
                                                      {"stage_guest_ms", "0"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    enum class Step { Selection, Room, Match, Results, Ok, Leaving, Done };
    Step                   step = Step::Selection;
    CSelectionApproach     selection("matcher");
    CNotePlayer            player;
    int32_t                round = -1;
    std::array<int32_t, 5> hits{};
    bool                   grouped = false;
    const auto             frame   = [&](int settled) {
        if (step == Step::Selection && selection.Step(settled)) {
            PushClick(ENTER_ROOM);
            step = Step::Room;
        } else if (step == Step::Room) {
            const auto* const room = Current<CStateMatchRoom>();
            if (Running(STATE_MATCH_ROOM) && room != nullptr && room->HasRequestedNext()) {
                EXPECT_EQ(room->GetNextState(), MATCH_STATE_ID);
                step = Step::Match;
            }
        } else if (step == Step::Match) {
            auto* const match = Current<CStateGameplayMatch>();
            if (!Running(MATCH_STATE_ID) || match == nullptr) {
                return false;
            }
            EXPECT_NE(match->GetScreen(), nullptr);
            if (match->GetCurRound() != round) {
                round  = match->GetCurRound();
                player = CNotePlayer{};  // a new board, its ticks from 0
            }
            player.Step(*match);
            grouped = grouped || match->GetSession().groupIndex >= 1;
            if (const CNoteBoard* const board = match->GetBoard(); board != nullptr && round < 5) {
                const SGradeCounters& c = board->GetNote()->GetCounters();
                hits[size_t(round)]     = c.perfect + c.cool;
            }
            if (match->GetCurRound() == 4 && match->GetPhase() == MATCH_PHASE_OVER) {
                EXPECT_EQ(match->GetSongId(4), 7u);
                step = Step::Results;
            }
        } else if (step == Step::Results) {
            const auto* const          match = Current<CStateGameplayMatch>();
            const CStatisticDlg* const results =
                Running(MATCH_STATE_ID) && match != nullptr ? match->GetResultDialog() : nullptr;
            if (results != nullptr && results->GetRevealed() >= 1) {
                step = Step::Ok;
            }
        } else if (step == Step::Ok) {
            const auto* const          match = Current<CStateGameplayMatch>();
            const CStatisticDlg* const results =
                Running(MATCH_STATE_ID) && match != nullptr ? match->GetResultDialog() : nullptr;
            const Ctl2D::CCtlEventSink* const ok = g_pMrvUIMgr->FindControl("ok");
            if (results == nullptr || results->IsFinished()) {
                // Without the awards the OK stays disabled until the screen closes by itself.
                ADD_FAILURE() << "the result screen closed before its OK was enabled";
                step = Step::Done;
            } else if (g_pMrvUIMgr->GetMessageBox() != nullptr) {
                PushClick(LEVEL_UP_OK);  // the player's level-up box comes first
            } else if (ok != nullptr && !ok->IsDisabled()) {
                ClickControl("ok");
                step = Step::Leaving;
            }
        } else if (step == Step::Leaving) {
            const auto* const match = Current<CStateGameplayMatch>();
            if (!Running(MATCH_STATE_ID) || match == nullptr ||
                match->GetResultDialog() == nullptr) {
                step = Step::Done;
            }
        }
        return step == Step::Done;
    };
    const WalkRun     run = RunWalk(server, MATCH_WALK_LIMIT, frame);
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    EXPECT_TRUE(grouped);
    for (size_t r = 0; r < hits.size(); ++r) {
        EXPECT_GT(hits[r], 0) << "round " << r << " took no key";
    }
    EXPECT_NE(out.find("match start"), std::string::npos) << out;
    EXPECT_NE(out.find("match songs loaded"), std::string::npos) << out;
    EXPECT_NE(out.find("report 0:"), std::string::npos) << out;
    size_t done = 0;
    for (size_t at = out.find("round result seen"); at != std::string::npos;
         at        = out.find("round result seen", at + 1)) {
        ++done;
    }
    EXPECT_EQ(done, 4u) << out;
    EXPECT_NE(out.find("match results"), std::string::npos) << out;
    ASSERT_NE(out.find("match awards"), std::string::npos) << out;
    EXPECT_LT(out.find("match results"), out.find("match awards")) << out;
}

// The replay: a sample dance named on the command line plays as the hall is reached.
class ScreenshotReplayWalk : public ScreenshotWalk {};

TEST_F(ScreenshotReplayWalk, ASampleDancePlaysAsReviewed) {
    const char                  name[] = "090309070500.rec";
    const std::filesystem::path file   = ReplayFolder() / name;
    std::error_code             ec;
    std::filesystem::create_directories(ReplayFolder(), ec);
    std::filesystem::copy_file(TestBuildPath(std::string("sample/replays/") + name), file,
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    WalkToScreen(SCREEN_REPLAY, "walker",
                 [](int settled) {
                     const auto* const replay = Current<CStateReplay>();
                     return Running(STATE_REPLAY) && replay != nullptr && settled > 2;
                 },
                 {}, {std::string("-replay=") + name});
    std::filesystem::remove(file, ec);
}

// The sample pet show on the sample installation's stage: the owners' pets and the recorded
// panda are built from the packs, the panda dances its groups, is called and answers, and its
// dance ends with the recorded event (the sample has no pet motions for its calls, so it dances
// straight on). One frame is drawn and captured once the panda dances on from its third group.
class ReplayPetShowWalk : public ScreenshotWalk {};

TEST_F(ReplayPetShowWalk, TheRecordedPetDancesUntilItsDanceIsOver) {
    const char                  name[] = "090314190000.rec";
    const std::filesystem::path file   = ReplayFolder() / name;
    std::error_code             ec;
    std::filesystem::create_directories(ReplayFolder(), ec);
    std::filesystem::copy_file(TestBuildPath(std::string("sample/replays/") + name), file,
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietSandbox({}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    CScreenRecorder recorder(UpdatingScreens(), SCREENS[SCREEN_REPLAY_PET_SHOW].name);
    enum class Step { Selection, Playing, Done };
    Step               step = Step::Selection;
    CSelectionApproach selection("walker");
    bool               petStands = false;
    bool               captured  = false;
    uint32_t           groups    = 0;
    int                still     = 0;
    const auto         frame     = [&](int settled) {
        if (step == Step::Selection && selection.Step(settled)) {
            PushClick(ENTER_ROOM);
            PushMove(HALL_SKY);
            step = Step::Playing;
        } else if (step == Step::Playing) {
            const auto* const replay = Current<CStateReplay>();
            if (!Running(STATE_REPLAY) || replay == nullptr || replay->GetScene() == nullptr) {
                return false;
            }
            petStands = petStands || replay->GetScene()->ShowPetStands();
            groups    = std::max(groups, replay->GetShowPetGroup());
            // Captured once, as the panda dances on from its third group among the owners.
            still =
                !captured && petStands && groups >= 3 && !g_pMrvUIMgr->IsFading() ? still + 1 : 0;
            if (still > SETTLE_FRAMES) {
                recorder.Capture(SCREENS[SCREEN_REPLAY_PET_SHOW]);
                captured = true;
            }
            if (replay->ShowPetDanceOver()) {
                step = Step::Done;
            }
        }
        return step == Step::Done;
    };
    m_drawFrame       = [&still] { return still >= SETTLE_FRAMES; };
    const WalkRun run = RunWalk(server, SHORT_WALK_LIMIT, frame, WalkDevice::OpenGL,
                                {std::string("-replay=") + name});
    recorder.WriteFiles();
    std::filesystem::remove(file, ec);
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    EXPECT_TRUE(recorder.GetFailure().empty()) << recorder.GetFailure();
    EXPECT_TRUE(captured) << "the pet show was never captured";
    EXPECT_TRUE(petStands);
    EXPECT_GT(groups, 3u) << "it danced on from its third group";
}

// A replay captured to a video with option 32 set, drawn by Mesa: three seconds of the sample
// dance become an AVI of its pictures and its song in the user's data folder, and the option is
// cleared again.
class ReplayVideoWalk : public ScreenshotWalk {};

TEST_F(ReplayVideoWalk, AThreeSecondCaptureHoldsThePicturesAndTheSong) {
    constexpr uint32_t FRAMES = 60;  // 3 s at 20 frames a second
    // The sample under a name of its own: the replay screenshot walk, which may run beside this
    // one in the same data folder, copies and deletes it under the sample's.
    const char                  name[] = "090309070501.rec";
    const std::filesystem::path file   = ReplayFolder() / name;
    std::error_code             ec;
    std::filesystem::create_directories(ReplayFolder(), ec);
    std::filesystem::copy_file(TestBuildPath("sample/replays/090309070500.rec"), file,
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::filesystem::path videos   = UserDirPath(UserDir::Data);
    const auto                  aviFiles = [&] {
        std::vector<std::filesystem::path> found;
        std::error_code                    none;
        for (const auto& entry : std::filesystem::directory_iterator(videos, none))
            if (entry.path().extension() == ".avi")
                found.push_back(entry.path());
        return found;
    };
    for (const auto& old : aviFiles())
        std::filesystem::remove(old, ec);

    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietSandbox({}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    enum class Step { Selection, Capture, Back, Done };
    Step               step = Step::Selection;
    CSelectionApproach selection("walker");
    bool               exitShown = true, markShown = false, captured = false;
    uint8_t            optionAfter = 1;
    const auto         shown       = [](const char* control) {
        const Ctl2D::CCtlEventSink* const c = g_pMrvUIMgr->FindControl(control);
        return c != nullptr && c->IsShownFlag();
    };
    const auto frame = [&](int settled) {
        switch (step) {
            case Step::Selection:
                if (selection.Step(settled)) {
                    g_pGameConfig->SetRecordVideo(1);
                    PushClick(ENTER_ROOM);
                    PushMove(HALL_SKY);
                    step = Step::Capture;
                }
                break;
            case Step::Capture: {
                const auto* const replay = Current<CStateReplay>();
                if (!Running(STATE_REPLAY) || replay == nullptr || !replay->IsCapturing())
                    break;
                exitShown = shown("Exit");
                markShown = shown("label_avi");
                if (replay->GetCapturedFrames() >= FRAMES) {
                    captured = true;
                    g_pStateMgr->RequestState(STATE_COMMUNITY_HALL);
                    step = Step::Back;
                }
                break;
            }
            case Step::Back:
                if (!Running(STATE_REPLAY) && Current<CStateReplay>() == nullptr) {
                    optionAfter = g_pGameConfig->GetRecordVideo();
                    step        = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    };
    m_drawFrame       = [&step] { return step != Step::Selection; };  // the video's frames
    const WalkRun run = RunWalk(server, SHORT_WALK_LIMIT, frame, WalkDevice::OpenGL,
                                {std::string("-replay=") + name});
    std::filesystem::remove(file, ec);
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    ASSERT_TRUE(captured);
    EXPECT_FALSE(exitShown) << "a capture ends only with its game";
    EXPECT_TRUE(markShown);
    EXPECT_EQ(optionAfter, 0) << "one capture covers one replay";

    const std::vector<std::filesystem::path> written = aviFiles();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].stem().string().find("temp"), std::string::npos) << "no temporary file";
    const VideoProbe p = ProbeVideo(written[0]);
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.width, 800);
    EXPECT_EQ(p.height, 600);
    EXPECT_NEAR(p.fps, 20.0, 0.01);
    EXPECT_NEAR(p.videoPackets, int(FRAMES), 1);
    ASSERT_TRUE(p.hasAudio) << "the round's song lies under the pictures";
    // The song started with the first captured frame or the one after and played to the end.
    EXPECT_NEAR(double(p.audioFrames) / p.audioRate, FRAMES / 20.0, 0.1);
    for (const auto& avi : written)
        std::filesystem::remove(avi, ec);
}

// The mall, opened as a player does: the hall's menu to the shop street, then the mall's door,
// then the clothing tab with its page of coats filled, and the first coat tried on the player's
// own preview (the pointer then leaves the cell, so its view stops turning and shrinks back);
// then the second coat's buy button opens the buy dialog over the mall (the first is on sale,
// which has a dialog of its own); cancelled, three coats go into the bag, which opens;
// cancelled, the buy-all dialog lists what the preview wears; cancelled, "限时" brings the flash
// sale's panel, its sale waiting to start. Then the home tab shows its four featured outfits,
// each with its tooltip under the pointer; the first is tried on, bought through its buy dialog,
// and the sandbox's answer comes with the money it took off. The other women's outfit costs more
// than is left: its buy dialog shows the balance below zero, and the sandbox refuses it, as a
// player reads in the box, and takes nothing. Last, the pets' tab: its head wear's "当前" lists
// what fits the player's pet, the newest first, without the puppy's ear stud.
class ScreenshotMallWalk : public ScreenshotWalk {};

// The sample garments' colours (content/models/female.figure).
constexpr uint32_t STRIPED_COAT = 0xE8497A;
constexpr uint32_t AQUA_COAT    = 0x7BD3EA;
constexpr uint32_t SAKURA_COAT  = 0xF07BB0;

TEST_F(ScreenshotMallWalk, TheMallItsBuyDialogItsBagAndItsBuyAllOpenAsReviewed) {
    enum class Leg { Square, Menu, Street, Mall, Grid, Tried };
    Leg        leg  = Leg::Square;
    const auto mall = [&leg](int settled) {
        const auto* const hall = Current<CStateCommunityHall>();
        switch (leg) {
            case Leg::Square:
                if (HallSquareArrived() && settled > 2) {
                    ClickControl("hallrank");
                    leg = Leg::Menu;
                }
                return false;
            case Leg::Menu: {
                const Ctl2D::CCtlStatic* const menu = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_POPMENU);
                if (menu->IsShownFlag() && menu->HasChildren() && settled > 2) {
                    ClickControl("Apply_Pop1");
                    leg = Leg::Street;
                }
                return false;
            }
            case Leg::Street:
                if (hall != nullptr && hall->GetPage() == 3 && settled > 2) {
                    ClickControl("shop1");
                    PushMove(HALL_SKY);
                    leg = Leg::Mall;
                }
                return false;
            case Leg::Mall: {
                const auto* const shop = Current<CStateShop>();
                if (Running(STATE_SHOP) && shop != nullptr && !shop->IsCellLoadingSuppressed() &&
                    settled > 2) {
                    ClickControl("Shop_1");
                    leg = Leg::Grid;
                }
                return false;
            }
            case Leg::Grid: {
                // Every item of the page shown: one fill pass each.
                const auto* const shop = Current<CStateShop>();
                if (shop == nullptr || shop->GetShownList() == nullptr) {
                    return false;
                }
                const auto page = std::min<int32_t>(
                    static_cast<int32_t>(shop->GetShownList()->size()), CStateShop::GRID_CELLS);
                if (page > 0 && shop->GetCellsLoaded() >= page && settled > 2) {
                    ClickControl("fitnormal_1");
                    PushMove(HALL_SKY);
                    leg = Leg::Tried;
                }
                return false;
            }
            case Leg::Tried:
                break;
        }
        // The coat on, the cell's view still and back at its size.
        const auto* const shop = Current<CStateShop>();
        if (shop == nullptr || shop->GetLastCellAction() == nullptr ||
            shop->GetTurningView() != nullptr) {
            return false;
        }
        const auto& counts = shop->GetCellSet().zoomCount;
        return std::all_of(counts.begin(), counts.end(), [](int32_t n) { return n == 0; }) &&
               settled > 4;
    };
    // Looked at in the frame captured: the preview wears the striped coat in its own pink, as
    // its cell shows it (the own gender's preview is AvtMan), the cell's coat whole in its box;
    // the baby stands whole in its view.
    const auto buy = [] {
        for (const char* view : {"AvtMan", "avtnormal_1"}) {
            ExpectViewInColour(view, STRIPED_COAT, 60);
        }
        ExpectFigureFillsItsBox("avtnormal_1", 0.5f);
        ExpectFigureFillsItsBox("AvtBaby", 0.5f);
        ClickControl("buynormal_2");
    };
    const auto opened = [](ShopDialog slot) {
        const auto* const        shop = Current<CStateShop>();
        const CDialogBase* const open = shop != nullptr ? shop->GetDialog(slot) : nullptr;
        return open != nullptr && open->IsOpened();
    };
    const auto dialog = [&opened](int) { return opened(ShopDialog::Buy); };
    // Then the buy dialog is cancelled, three coats go into the bag and the bag opens.
    bool       bagged = false;
    const auto leave  = [] { ClickControl("cancel"); };
    // The buy dialog's picture: the aqua coat, lit and whole.
    const auto leaveBuy = [&leave] {
        ExpectViewInColour("AvatarItem", AQUA_COAT, 300);
        ExpectFigureFillsItsBox("AvatarItem", 0.5f);
        leave();
    };
    const auto bag    = [&](int settled) {
        const auto* const shop = Current<CStateShop>();
        if (!bagged) {
            if (shop != nullptr && shop->GetDialog(ShopDialog::Buy) == nullptr && settled > 2) {
                for (const char* cell :
                     {"shoppingbag_1", "shoppingbag_2", "shoppingbag_3", "gouwuche"}) {
                    ClickControl(cell);
                }
                bagged = true;
            }
            return false;
        }
        return opened(ShopDialog::ShoppingBag);
    };
    // Then the bag is cancelled and "全买" lists what the preview wears: the tried coat.
    bool       allAsked = false;
    const auto all      = [&](int settled) {
        const auto* const shop = Current<CStateShop>();
        if (!allAsked) {
            if (shop != nullptr && shop->GetDialog(ShopDialog::ShoppingBag) == nullptr &&
                settled > 2) {
                ClickControl("BuyAll");
                allAsked = true;
            }
            return false;
        }
        return opened(ShopDialog::BuyAll);
    };
    // Then the buy-all is cancelled and "限时" puts the flash sale's panel on the screen.
    bool       flashAsked = false;
    const auto flash      = [&](int settled) {
        const auto* const shop = Current<CStateShop>();
        if (!flashAsked) {
            if (shop != nullptr && shop->GetDialog(ShopDialog::BuyAll) == nullptr &&
                settled > 2) {
                ClickControl("Shop_29");
                PushMove(HALL_SKY);
                flashAsked = true;
            }
            return false;
        }
        const auto* const panel = g_pMrvUIMgr->FindControl("SpecialBuyWin");
        return panel != nullptr && panel->IsShownFlag() && settled > 4;
    };
    // The home tab: the four featured tiles take clicks and each shows its good's text under
    // the pointer, as the catalogue describes it; then the first, the women's outfit, is tried on.
    const auto        homeTab        = [] { ClickControl("Shop_6"); };
    const char* const featuredTips[] = {"樱花飘落的粉色外套", "缀满星光的夜空夹克",
                                        "清凉的薄荷外套", "闪耀的金色外套"};
    int               hovered        = -1;
    bool              triedOn        = false;
    const auto        home           = [&](int settled) {
        const auto* const shop = Current<CStateShop>();
        if (shop == nullptr || settled < 2) {
            return false;
        }
        if (hovered < 4) {
            const std::string name = "Elaborate" + std::to_string(std::max(hovered, 0));
            if (!ControlTakesClicks(name)) {
                return false;
            }
            const auto* const           tile = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>(name);
            const Ctl2D::CCtlTip* const tip = tile->GetTipWindow();
            if (hovered < 0) {
                hovered = 0;
                PushMove(ControlCentre(name));
                return false;
            }
            if (tip == nullptr || !tile->IsTipShown()) {
                return false;
            }
            EXPECT_EQ(GbkToUtf8(tip->GetText()), featuredTips[hovered]) << name;
            if (++hovered < 4) {
                PushMove(ControlCentre("Elaborate" + std::to_string(hovered)));
            }
            return false;
        }
        if (!triedOn) {
            ClickControl("Elaborate0");
            PushMove(HALL_SKY);
            triedOn = true;
            return false;
        }
        const CSetInfo* const tried = shop->GetTriedSet();
        return shop->GetFeaturedSelected() == 0 && tried != nullptr && tried->code == 540001 &&
               settled > 4;
    };
    const auto buyFeatured = [] { ClickControl("buyElaborate"); };
    const auto featured    = [&opened](int settled) {
        return opened(ShopDialog::PackBuy) && settled > 2;
    };
    const auto pay = [] { ClickControl("ok"); };
    // The outfit's pictures: the pink coat and the skirt, each lit and whole in its box.
    const auto payFeatured = [&pay] {
        ExpectViewInColour("AvatarItem1", SAKURA_COAT, 100);
        ExpectFigureFillsItsBox("AvatarItem1", 0.5f);
        ExpectFigureFillsItsBox("AvatarItem2", 0.5f);
        pay();
    };
    // The sample player's 3000 M less the outfit's 1880 M, on the mall's own money label.
    const auto mallMoney = [] {
        const auto* const label = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("Mmine");
        return label != nullptr ? GbkToUtf8(label->GetText()) : std::string();
    };
    // The box takes the screen's input, so only its text and the frames' stillness count.
    const auto featuredBought = [&mallMoney](int) {
        return BoxSaying("购买成功 请去我的小屋查收") != nullptr && mallMoney() == "1120";
    };
    const auto closeBox = [] { ClickControl("Dialog-Close"); };
    // Then the other women's outfit, the fourth, 2080 M: tried on, its buy dialog with the balance
    // after it, the purchase sent and refused.
    enum class Second { Try, Tried, Dialog, Sent };
    Second     second  = Second::Try;
    const auto refused = [&](int settled) {
        const auto* const shop = Current<CStateShop>();
        if (shop == nullptr) {
            return false;
        }
        switch (second) {
            case Second::Try:
                if (settled > 2 && ControlTakesClicks("Elaborate3")) {
                    ClickControl("Elaborate3");
                    PushMove(HALL_SKY);
                    second = Second::Tried;
                }
                return false;
            case Second::Tried: {
                const CSetInfo* const tried = shop->GetTriedSet();
                if (tried != nullptr && tried->code == 540004 &&
                    ControlTakesClicks("buyElaborate") && settled > 4) {
                    ClickControl("buyElaborate");
                    second = Second::Dialog;
                }
                return false;
            }
            case Second::Dialog: {
                const auto* const balance = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("M_count");
                if (opened(ShopDialog::PackBuy) && balance != nullptr && settled > 2) {
                    EXPECT_EQ(GbkToUtf8(balance->GetText()), "-960 M") << "1120 M less 2080 M";
                    ClickControl("ok");
                    second = Second::Sent;
                }
                return false;
            }
            case Second::Sent:
                break;
        }
        // The box takes the screen's input; the money stays as the outfit before left it.
        return BoxSaying("G币/M币/积分不足 请检查") != nullptr &&
               shop->GetDialog(ShopDialog::PackBuy) == nullptr && mallMoney() == "1120";
    };
    // The pets' tab, its head wear, and the sub-type that keeps what fits 小白.
    enum class Pets { Tab, HeadWear, Fitting, Shown };
    Pets       pets      = Pets::Tab;
    const auto petsShown = [&](int settled) {
        const auto* const shop = Current<CStateShop>();
        if (shop == nullptr || settled < 2) {
            return false;
        }
        const char* const next[] = {"Shop_5", "Pethead", "SubSetItemType3"};
        if (pets != Pets::Shown) {
            const char* const control = next[static_cast<size_t>(pets)];
            if (!ControlTakesClicks(control)) {
                return false;
            }
            ClickControl(control);
            PushMove(HALL_SKY);
            pets = static_cast<Pets>(static_cast<int>(pets) + 1);
            return false;
        }
        const ItemList* const list = shop->GetShownList();
        if (shop->GetCategory() != 42000 || list == nullptr || list->size() != 2 ||
            shop->GetCellsLoaded() < 2 || settled < 4) {
            return false;
        }
        std::vector<std::string> names;
        for (const char* cell : {"namenormal_1", "namenormal_2", "namenormal_3"}) {
            const auto* const label = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>(cell);
            names.push_back(label != nullptr ? GbkToUtf8(label->GetText()) : "?");
        }
        EXPECT_EQ(names, (std::vector<std::string>{"星星发夹", "熊猫蝴蝶结", ""}));
        // 小白 bargains: its bubble stands over the previews with its line, readable over the
        // figure; the line is a moment of the bargaining, so the picture is the same however
        // busy the machine.
        const Ctl2D::CCtlEventSink* const bubble = g_pMrvUIMgr->FindControl("Bubble");
        const auto* const talk = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("labeltext");
        if (bubble == nullptr || !bubble->IsShownFlag() || talk == nullptr ||
            talk->GetText().empty() || !EyesOpen(shop->GetCurrentPreview())) {
            return false;
        }
        for (const std::string& problem : CheckLayers("shop_pets")) {
            ADD_FAILURE() << problem;
        }
        return true;
    };
    WalkToScreens("walker",
                  {{SCREEN_MALL, mall, buy},
                   {SCREEN_SHOP_BUY, dialog, leaveBuy},
                   {SCREEN_SHOP_BAG, bag, leave},
                   {SCREEN_SHOP_BUY_ALL, all, leave},
                   {SCREEN_SHOP_FLASH, flash, homeTab},
                   {SCREEN_MALL_HOME, home, buyFeatured},
                   {SCREEN_SHOP_FEATURED, featured, payFeatured},
                   {SCREEN_SHOP_FEATURED_BOUGHT, featuredBought, closeBox},
                   {SCREEN_SHOP_FEATURED_REFUSED, refused, closeBox},
                   {SCREEN_SHOP_PETS, petsShown, {}}},
                  {{"room_notices_ms", "0"}, {"level_reward", "0"}, {"outing_ms", "0"}});
    EXPECT_EQ(second, Second::Sent);
    EXPECT_EQ(pets, Pets::Shown);
}

// A beat-battle song: a room the sandbox makes a beat-battle room, started, its count-in over;
// two sample players dance along, and after the song the gifts take the stage.
class ScreenshotBeatBattleWalk : public ScreenshotWalk {};

// On the way, the sandbox puts the anti-idle check as the room is created: the room opens it,
// the player picks the right row and answers, and the reward's notice is closed before the start.
TEST_F(ScreenshotBeatBattleWalk, TheBeatBattleScreenLooksAsReviewed) {
    enum class Leg { Hall, Lobby, Confirm, Check, Answered, Room, Speaker, SpeakerClosed, Song };
    Leg        leg      = Leg::Hall;
    int        playing  = 0;
    const auto checkDlg = [] {
        return dynamic_cast<CFangGuaJiDlg*>(g_pStateMgr->GetPopup(CFangGuaJiDlg::POPUP_SLOT));
    };
    const auto toTheCheck = [&](int settled) {
        IState* const state = g_pStateMgr->GetState();
        auto* const   lobby = dynamic_cast<CStateLobby*>(state);
        switch (leg) {
            case Leg::Hall:
                if (HallSquareArrived() && settled > 2) {
                    g_pStateMgr->RequestState(STATE_LOBBY);
                    leg = Leg::Lobby;
                }
                return false;
            case Leg::Lobby:
                if (Running(STATE_LOBBY) && lobby != nullptr && lobby->GetRooms().IsComplete() &&
                    settled > 2) {
                    PushClick(CREATE_ROOM);
                    leg = Leg::Confirm;
                }
                return false;
            case Leg::Confirm:
                if (lobby != nullptr && lobby->GetCreateDlg() != nullptr &&
                    lobby->GetCreateDlg()->IsOpened()) {
                    PushClick(CREATE_OK);
                    leg = Leg::Check;
                }
                return false;
            default: {
                const CFangGuaJiDlg* const check = checkDlg();
                return Running(STATE_ROOM) && check != nullptr && check->IsCreated() &&
                       check->IsTestRunning() && settled > 2;
            }
        }
    };
    const auto answer = [&] {
        // Row 1 is marked as the check opens; the right row is the second.
        EXPECT_EQ(checkDlg()->GetMarkedRow(), 1);
        ClickControl("FangGuaJiCheck2");
        ClickControl("FangGuaJiOk");
        leg = Leg::Answered;
    };
    // The room's chat opens the loudspeaker dialog, which shows the sandbox's data.
    const auto toTheSpeaker = [&](int settled) {
        switch (leg) {
            case Leg::Answered: {
                // The right row earns the reward's notice, whose OK leaves the room as it was.
                const CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox();
                if (checkDlg() == nullptr && box != nullptr && box->IsOpened() &&
                    GbkToUtf8(box->GetText()) == "谢谢参与防外挂活动，您已获得100G币") {
                    EXPECT_EQ(g_pMrvUIMgr->FindControl("FangGuaJiOk"), nullptr)
                        << "the check's layer went with it";
                    ClickControl("Dialog-Close");
                    leg = Leg::Room;
                }
                return false;
            }
            case Leg::Room:
                if (Running(STATE_ROOM) && g_pMrvUIMgr->GetMessageBox() == nullptr && settled > 2) {
                    g_pChatSysMgr->OnBannerButton();
                    leg = Leg::Speaker;
                }
                return false;
            default: {
                const CLoudSpeakerDlg* const speaker = g_pMrvUIMgr->GetLoudSpeakerDlg();
                const auto* const            owned =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("littleowntimes");
                return speaker != nullptr && speaker->IsOpened() && owned != nullptr &&
                       owned->GetText() == "3" && settled > 2;
            }
        }
    };
    const auto closeSpeaker = [&] {
        ClickControl("cancel");
        leg = Leg::SpeakerClosed;
    };
    const auto toTheSong = [&](int settled) {
        IState* const state = g_pStateMgr->GetState();
        switch (leg) {
            case Leg::SpeakerClosed:
                if (Running(STATE_ROOM) && g_pMrvUIMgr->GetLoudSpeakerDlg() == nullptr &&
                    settled > 2) {
                    PushClick(ROOM_START);
                    leg = Leg::Song;
                }
                return false;
            default:
                break;
        }
        const auto* const kx = dynamic_cast<CStateGamePlay_KX*>(state);
        playing              = kx != nullptr && kx->GetPlayPhase() == 5 ? playing + 1 : 0;
        return playing > 90;  // the logo has gone
    };
    // The red envelopes: once every row the player received has come, the others' totals show.
    const auto toTheGifts = [](int settled) {
        const auto* const kx = Current<CStateGamePlay_KX>();
        return kx != nullptr && kx->IsGiftDisplayRunning() && kx->GetGiftStep() == 3 && settled > 2;
    };
    {
        CSettingsStore settings;
        settings.Load();
        settings.Set(CGameConfig::FESTIVE_KIND_SETTING, "1");
        ASSERT_TRUE(settings.Save());
    }
    WalkToScreens("walker",
                  {{SCREEN_ANTI_IDLE, toTheCheck, answer},
                   {SCREEN_LOUDSPEAKER, toTheSpeaker, closeSpeaker},
                   {SCREEN_BEAT_BATTLE, toTheSong, {}},
                   {SCREEN_KX_GIFTS, toTheGifts, {}}},
                  {{"room_notices_ms", "0"},
                   {"stage_guest_ms", "0"},
                   {"room_kind", "1"},
                   {"idle_check", "1"},
                   {"kx_music", "502"},  // the short song: its gifts come within the walk
                   {"kx_gifts_ms", "3000"}});
}

// A lover room of three couples: the sandbox seats the player's partner and two sample couples
// as the room is created. The song is driven as the main road's is up to its tenth note; there its
// clock stands until the server has echoed every report to every seat (nothing new is reported
// while it stands, so that comes), and then it moves on by a glide and a step, so a front exchange
// the echoes started has ended. Every partner has lit hearts on its side of its couple's frame.
class ScreenshotLoverWalk : public ScreenshotWalk {};

// Every seat's dancer has been echoed every note the player reported: the sandbox echoes each
// report to each seat with the report's note count, graded its own way.
bool EverySeatEchoed(CStateGameplay& play) {
    const CPlaySession& song = play.GetSession();
    const uint32_t reported  = std::reduce(song.rules.totals.begin(), song.rules.totals.end(), 0u);
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CDancer* const d = song.DancerAtSeat(seat);
        if (d != nullptr && seat != play.GetRoom().ownSeat &&
            d->perfect + d->cool + d->bad + d->miss != reported) {
            return false;
        }
    }
    return EveryReportEchoed(play);
}

TEST_F(ScreenshotLoverWalk, ThreeCouplesDanceUnderTheirHeartFramesAsReviewed) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietSandbox({{"room_notices_ms", "0"},
                                                      {"stage_guest_ms", "0"},
                                                      {"game_kind", "2"},
                                                      {"lover_players", "6"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    CScreenRecorder   recorder(UpdatingScreens(), "song_lovers");
    CSongApproach     approach;
    CNotePlayer       player;
    // The steps after the hold: a glide's length, rounded up, and one more for the frame that
    // ends it.
    constexpr int SETTLE_STEPS = PLAY_LOVER_GLIDE_MS / WALK_STEP_MS + 2;
    enum class Step { Approach, Playing, Held, Settling, Done };
    Step       step     = Step::Approach;
    int        settling = 0;
    uint32_t   reported = 0;  // notes reported as the clock stood
    const auto frame    = [&](int settled) {
        CStateGameplay* const play = Current<CStateGameplay>();
        if (step == Step::Approach) {
            step = approach.Step(settled) ? Step::Playing : step;
        } else if (play != nullptr && step != Step::Done) {
            EXPECT_FALSE(play->LoverSetupFailed());
            const CPlaySession& song  = play->GetSession();
            const auto          total = [&] {
                return std::reduce(song.rules.totals.begin(), song.rules.totals.end(), 0u);
            };
            if (step == Step::Playing && play->GetBoard() != nullptr && play->IsChartStarted() &&
                play->GetBoard()->GetNote()->GetPosition() >= LOVER_HOLD_TICK) {
                step = Step::Held;
            }
            if (step == Step::Held && EverySeatEchoed(*play)) {
                step     = Step::Settling;
                reported = total();
            }
            if (step == Step::Settling && ++settling > SETTLE_STEPS) {
                // No report went while settling: nothing waits for an echo.
                EXPECT_EQ(total(), reported);
                EXPECT_FALSE(play->GetLoverHearts().Moving());
                const CPlayLoverHearts& hearts = play->GetLoverHearts();
                EXPECT_EQ(song.dancerCount, 6u);
                for (uint32_t c = 0; c < PLAY_LOVER_COUPLES; ++c) {
                    SCOPED_TRACE(c);
                    EXPECT_NE(play->GetBigHeart(c), nullptr);
                    EXPECT_GT(hearts.Lit(c, 0), 0u);
                    EXPECT_GT(hearts.Lit(c, 1), 0u);
                }
                recorder.Capture(SCREENS[SCREEN_SONG_LOVERS]);
                step = Step::Done;
            } else {
                player.Step(*play);
            }
        }
        if (step == Step::Held) {
            CWalkClock::Current()->Hold();
        }
        return step == Step::Done;
    };
    m_drawFrame       = [&] { return step == Step::Settling && settling >= SETTLE_STEPS; };
    const WalkRun run = RunWalk(server, SHORT_WALK_LIMIT, frame, WalkDevice::OpenGL);
    recorder.WriteFiles();
    EXPECT_TRUE(recorder.GetFailure().empty()) << recorder.GetFailure();
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

// An installation whose pack lost the login's pictures, as a build that put them in the wrong
// folder would: the walk fails on the login, naming a missing picture.
TEST_F(ScreenshotWalk, APackWithoutTheLoginsPicturesFailsOnTheLogin) {
    const CTempDir  broken;
    std::error_code ec;
    std::filesystem::copy(TestGameDir(), broken.Path(), std::filesystem::copy_options::recursive,
                          ec);
    ASSERT_FALSE(ec) << ec.message();
    std::filesystem::remove(broken / "Datas.sai");
    std::filesystem::remove_all(broken / "Data");
    CPackBuilder                pack;
    const std::filesystem::path stage = TestBuildPath("game-stage/pack");
    size_t                      left  = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(stage)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string name = entry.path().lexically_relative(stage).generic_string();
        if (name.starts_with("Datas/UI/login/") && entry.path().extension() == ".png") {
            ++left;
            continue;
        }
        std::string error;
        ASSERT_TRUE(pack.AddFile(name, ReadWholeFile(entry.path()), EntryStore::Plain, 0, &error))
            << error;
    }
    ASSERT_GT(left, 0u) << "the login's pictures are no longer under Datas/UI/login";
    std::string error;
    ASSERT_TRUE(pack.Write(broken.Path(), &error)) << error;
    const CScopedEnv game("MARIVO_GAME_DIR", broken.Path().string());

    CScreenRecorder recorder(false, "screens-broken");
    WalkTheScreens(recorder, SCREEN_LOGIN, true);
    EXPECT_NE(recorder.GetFailure().find("screen login:"), std::string::npos)
        << recorder.GetFailure();
    EXPECT_NE(recorder.GetFailure().find("login\\"), std::string::npos) << recorder.GetFailure();
    EXPECT_NE(recorder.GetFailure().find(" is missing"), std::string::npos)
        << recorder.GetFailure();
}

// The garden dialogs, which the house rooms open, made over the hall one after another as
// their owner would: the seed dialog of an empty pot, the care dialog of a growing apple tree,
// the two care results, the harvest of a banana and the reward's roll once it has stopped.
// The hall's own dialogs follow on the same road, and last the cup game and the partner team's
// screen, which the lobby page opens.
class ScreenshotGardenWalk : public ScreenshotWalk {};

TEST_F(ScreenshotGardenWalk, TheGardenDialogsLookAsReviewed) {
    std::unique_ptr<CDialogBase> dialog;
    uint32_t                     rewardNow = 0;
    uint32_t                     cupNow    = 0;
    // Each stop makes its dialog on its first frame and runs it every frame after.
    const auto shows = [&](std::function<std::unique_ptr<CDialogBase>()> make) {
        return [&dialog, make](int settled) {
            if (!HallSquareArrived()) {
                return false;
            }
            if (dialog == nullptr) {
                dialog = make();
            }
            dialog->Run();
            return dialog->IsCreated() && !dialog->IsClosed() && settled > 2;
        };
    };
    const auto close = [&dialog] { dialog.reset(); };
    // A dialog at rest as captured: nothing on it overlaps and every text fits.
    const auto atRest = [](Screen screen) {
        const Ctl2D::CCtlStatic* const layer = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_DIALOG);
        ASSERT_NE(layer, nullptr);
        const std::string name = SCREENS[screen].name;
        for (const std::vector<std::string>& found :
             {LayoutCheck::FindOverlaps(*layer, name),
              LayoutCheck::FindTextsThatDoNotFit(*layer, name, LayoutCheck::Shown::Only)}) {
            for (const std::string& problem : found) {
                ADD_FAILURE() << problem;
            }
        }
    };
    const auto inHall = [](HallDialog slot, std::function<std::unique_ptr<CDialogBase>()> make) {
        return [slot, make](int settled) {
            auto* const hall = Current<CStateCommunityHall>();
            if (!HallSquareArrived() || hall == nullptr) {
                return false;
            }
            if (hall->GetDialog(slot) == nullptr) {
                hall->OpenDialog(slot, make());
            }
            const CDialogBase* const shown = hall->GetDialog(slot);
            return shown != nullptr && shown->IsOpened() && settled > 2;
        };
    };
    const auto closeInHall = [](HallDialog slot) {
        return [slot] {
            if (auto* const hall = Current<CStateCommunityHall>()) {
                hall->OpenDialog(slot, nullptr);
            }
        };
    };
    // The reward's roll runs on its own clock and seed.
    const auto makeReward = [&rewardNow] {
        auto reward = std::make_unique<CLingquDlg>(2680);
        reward->SetClock([&rewardNow] { return rewardNow; });
        reward->SetSeed(1);
        return reward;
    };
    WalkToScreens(
        "gardener",
        {
            {SCREEN_GARDEN_SEED, shows([] {
                 return std::make_unique<CPlantDlg>(1, 1200, 30000, 500, 100, uint8_t{1});
             }),
             close},
            {SCREEN_GARDEN_CARE, shows([] {
                 HousePot& pot = *g_pHouseRoomData->GetPot(0);
                 pot.kind      = 3;
                 pot.stage     = 2;
                 pot.value     = 320;
                 pot.SetNeeds({0, 1, 0, 1});
                 g_pHouseRoomData->m_potLevel = 0;
                 return std::make_unique<CPlantDoDlg>(1);
             }),
             close},
            {SCREEN_GARDEN_MY_RESULT,
             shows([] { return std::make_unique<CMyCheckoutDlg>(12, 1, 0, 332, 1); }), close},
            {SCREEN_GARDEN_OTHER_RESULT,
             shows([] { return std::make_unique<COtherCheckoutDlg>(5); }), close},
            {SCREEN_GARDEN_HARVEST,
             shows([] { return std::make_unique<CGetPlantDlg>(3, uint8_t{11}, uint8_t{1}); }),
             close},
            {SCREEN_GARDEN_REWARD,
             [&, roll = shows(makeReward)](int settled) {
                 rewardNow += 100;  // the roll runs on its own clock, ahead of the frames
                 const bool        up     = roll(settled);
                 const auto* const reward = dynamic_cast<const CLingquDlg*>(dialog.get());
                 return up && reward != nullptr && reward->IsFinished();
             },
             close},
            // The carnival's dialogs in the hall's own slots: the hall runs them and hands them
            // the sandbox's answers (the angels at 2/180 and 0/40, five bouquets).
            {SCREEN_CARNIVAL,
             inHall(HallDialog::Carnie, [] { return std::make_unique<CCarnieDlg>(); }),
             closeInHall(HallDialog::Carnie)},
            {SCREEN_WISH_POOL,
             [pool = inHall(HallDialog::Wish, [] { return std::make_unique<CWishDlg>(); })](
                 int settled) {
                 const auto* const money = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("MyMoney");
                 return pool(settled) && money != nullptr && money->GetText() == "5";
             },
             closeInHall(HallDialog::Wish)},
            // The treasure house once the sandbox's board has come: the gold jar third.
            {SCREEN_TREASURE_HOUSE,
             [](int settled) {
                 auto* const hall = Current<CStateCommunityHall>();
                 if (!HallSquareArrived() || hall == nullptr) {
                     return false;
                 }
                 if (hall->GetDialog(HallDialog::TreasureHouse) == nullptr) {
                     hall->OpenDialog(HallDialog::TreasureHouse,
                                      std::make_unique<CTreasureHouseDlg>());
                 }
                 const CDialogBase* const shown = hall->GetDialog(HallDialog::TreasureHouse);
                 const auto* const        hammers =
                     g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("numhammer");
                 return shown != nullptr && shown->IsCreated() && hammers != nullptr &&
                        hammers->GetText() == "08" && settled > 2;
             },
             closeInHall(HallDialog::TreasureHouse)},
            // The hub's alchemy entry leaves code 6; the hall opens the dialog, which shows once
            // the sandbox has told it the materials.
            {SCREEN_ALCHEMY,
             [asked = false](int settled) mutable {
                 auto* const hall = Current<CStateCommunityHall>();
                 if (!HallSquareArrived() || hall == nullptr || g_pDialogRequest == nullptr) {
                     return false;
                 }
                 if (!asked) {
                     g_pDialogRequest->action = 6;
                     asked                    = true;
                 }
                 const CDialogBase* const shown  = hall->GetDialog(HallDialog::Refine);
                 auto* const              window = g_pMrvUIMgr->FindControl("win_refine");
                 return shown != nullptr && shown->IsCreated() && window != nullptr &&
                        window->IsShownFlag() && settled > 2;
             },
             closeInHall(HallDialog::Refine)},
            // The side games have no opening effect: each stands once created and filled by
            // the sandbox's answers (two servants of three places, 30 hearts).
            {SCREEN_NOBLES,
             [](int settled) {
                 auto* const hall = Current<CStateCommunityHall>();
                 if (!HallSquareArrived() || hall == nullptr) {
                     return false;
                 }
                 if (hall->GetDialog(HallDialog::RightsGame) == nullptr) {
                     hall->OpenDialog(HallDialog::RightsGame, std::make_unique<CRightsGameDlg>());
                 }
                 const auto* const slots =
                     g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("MyAttendantsNum");
                 return hall->GetDialog(HallDialog::RightsGame)->IsCreated() && slots != nullptr &&
                        slots->GetText() == "2/3" && settled > 2;
             },
             closeInHall(HallDialog::RightsGame)},
            {SCREEN_LOVE_TREE,
             [](int settled) {
                 auto* const hall = Current<CStateCommunityHall>();
                 if (!HallSquareArrived() || hall == nullptr) {
                     return false;
                 }
                 if (hall->GetDialog(HallDialog::LoveTree) == nullptr) {
                     hall->OpenDialog(HallDialog::LoveTree, std::make_unique<CLoveTreeSystemDlg>());
                 }
                 const auto* const hearts =
                     g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("loveTreeAmount");
                 return hall->GetDialog(HallDialog::LoveTree)->IsCreated() && hearts != nullptr &&
                        hearts->GetText() == "30" && settled > 2;
             },
             closeInHall(HallDialog::LoveTree)},
            {SCREEN_PARTNER_CREATE,
             inHall(HallDialog::PartnerTeam, [] { return std::make_unique<CPartnerDlg>(); }),
             closeInHall(HallDialog::PartnerTeam)},
            // The rainbow state asked for as the hub asks it: the hall opens the dialog on the
            // sandbox's colour 2, waiting out its cooldown.
            {SCREEN_RAINBOW,
             [asked = false](int settled) mutable {
                 auto* const hall = Current<CStateCommunityHall>();
                 if (!HallSquareArrived() || hall == nullptr) {
                     return false;
                 }
                 if (!asked) {
                     GameSend(CMsg(MSG_RAINBOW_REQUEST), 0);
                     asked = true;
                 }
                 // No opening effect: it stands once created.
                 const CDialogBase* const shown = hall->GetDialog(HallDialog::Rainbow);
                 return shown != nullptr && shown->IsCreated() && settled > 2;
             },
             closeInHall(HallDialog::Rainbow)},
            // The pieces once the sandbox's pieces, prices and record have come.
            {SCREEN_PIECES,
             [shown = inHall(HallDialog::Pieces, [] { return std::make_unique<CPiecesDlg>(); })](
                 int settled) {
                 if (!shown(settled)) {
                     return false;
                 }
                 const auto* const pieces = dynamic_cast<const CPiecesDlg*>(
                     Current<CStateCommunityHall>()->GetDialog(HallDialog::Pieces));
                 return pieces != nullptr && pieces->GetAwaitedIds().empty() &&
                        !pieces->GetCounts().empty();
             },
             closeInHall(HallDialog::Pieces)},
            // The cup game as the play state makes it after a partner song, on a clock and a
            // draw of its own: the prize shows, the cups swap and become clickable, and the
            // clock stops once the countdown shows its first second.
            {SCREEN_CUP_GAME,
             [&dialog, &cupNow,
              cup = shows([&cupNow] {
                  CPartnerGameDlg::SetRandom([n = 0]() mutable { return n++ * 7 % 32768; });
                  auto game = std::make_unique<CPartnerGameDlg>(1);
                  game->SetClocks([&cupNow] { return cupNow; }, [&cupNow] { return cupNow; });
                  return game;
              })](int settled) {
                 const auto* const game = dynamic_cast<const CPartnerGameDlg*>(dialog.get());
                 if (game == nullptr || game->GetStep() < 2 || game->GetCountdown() == 5) {
                     cupNow += 50;
                 }
                 return cup(settled) && game != nullptr && game->GetStep() == 2 &&
                        game->GetCountdown() == 4;
             },
             [&, atRest] {
                 atRest(SCREEN_CUP_GAME);
                 close();
                 CPartnerGameDlg::SetRandom(nullptr);
             }},
            // The walk's own team, made and joined by 小白 through the sandbox as the create and
            // invite dialogs would send it, her acceptance's box put away as a player would;
            // then, past the lobby page's hub, the team screen, which the page's button opens,
            // asks for her record and shows them both.
            {SCREEN_PARTNER_TEAM,
             [leg = 0, hub = CHubCloser()](int settled) mutable {
                 auto* const hall = Current<CStateCommunityHall>();
                 if (hall == nullptr || g_pPartnerMgr == nullptr ||
                     (leg == 0 && !HallSquareArrived())) {
                     return false;
                 }
                 const CPartnerTeamInfo& team = *g_pPartnerMgr->GetMyTeam();
                 switch (leg) {
                     case 0: {
                         CMsg create(MSG_PARTNER_CREATE);
                         create << Gbk("星光");
                         GameSend(create, 1);
                         leg = 1;
                         return false;
                     }
                     case 1:
                         if (team.teamId != 0) {
                             g_pPartnerMgr->SendInvite(Gbk("小白"));
                             leg = 2;
                         }
                         return false;
                     case 2:
                         if (team.member[0] == '\0' || g_pMrvUIMgr->GetMessageBox() == nullptr) {
                             return false;
                         }
                         g_pMrvUIMgr->CloseMessageBox();
                         hall->PickedArea(HALL_PAGE_LOBBY);
                         leg = 3;
                         return false;
                     case 3:
                         // Past the hub that the page's entry brings.
                         if (hall->GetPage() == HALL_PAGE_LOBBY && hub.Step() && settled > 2) {
                             hall->OpenDialog(HallDialog::PartnerInfo,
                                              std::make_unique<CPartnerInfoDlg>());
                             leg = 4;
                         }
                         return false;
                     default: {
                         const auto* const shown = dynamic_cast<const CPartnerInfoDlg*>(
                             hall->GetDialog(HallDialog::PartnerInfo));
                         return shown != nullptr && shown->IsOpened() &&
                                !shown->IsWaitingForTeam() && team.partner != nullptr &&
                                settled > 2;
                     }
                 }
             },
             [atRest, close = closeInHall(HallDialog::PartnerInfo)] {
                 atRest(SCREEN_PARTNER_TEAM);
                 close();
             }},
        });
}

// The shared house: the account "house" walks from the square to the houses, presses
// "Intohouse" and is let into its house of level 2 beside 小美; the house stands with both
// residents built once its help card is closed and 小美's badges have come.
class ScreenshotSharedHouseWalk : public ScreenshotWalk {};

TEST_F(ScreenshotSharedHouseWalk, TheHouseAccountEntersItsHouseWithBothResidents) {
    enum class Leg { Square, Houses, Entering } leg = Leg::Square;
    const auto entered                              = [&leg](int settled) {
        auto* const hall = Current<CStateCommunityHall>();
        switch (leg) {
            case Leg::Square:
                if (HallSquareArrived() && settled > 2) {
                    hall->PickedArea(6);  // the houses
                    leg = Leg::Houses;
                }
                return false;
            case Leg::Houses: {
                const auto* const into = g_pMrvUIMgr->FindControl("Intohouse");
                if (hall != nullptr && hall->GetPage() == HALL_PAGE_HOUSE && into != nullptr &&
                    into->IsShownFlag() && !g_pMrvUIMgr->IsAnyEffectUnderway() && settled > 2) {
                    ClickControl("Intohouse");
                    leg = Leg::Entering;
                }
                return false;
            }
            case Leg::Entering: {
                const auto* const house = Current<CStateMyCohabitHouse>();
                // The help card stands over the residents: it is closed as a player would.
                const auto* const help = g_pMrvUIMgr->FindControl("Win_help");
                if (house != nullptr && help != nullptr && help->IsShownFlag() && settled > 2) {
                    ClickControl("helpColse");
                    return false;
                }
                return Running(STATE_COHABIT_HOUSE) && house != nullptr &&
                       house->GetResident(0) != nullptr && house->GetResident(1) != nullptr &&
                       house->GetScene() != nullptr && house->GetScene()->GetSceneId() == 40 &&
                       !house->IsPackRequestPending() && house->GetBadgePlaces(1) > 0 &&
                       settled > 2;
            }
        }
        return false;
    };
    // Then 小美's menu, as a click on her figure opens it, held where the capture looks.
    const auto opened = [](int settled) {
        auto* const menu = g_pMrvUIMgr->FindControl("Pop_SPMenu");
        auto* const at   = dynamic_cast<Ctl2D::CCtlWindow*>(menu);
        if (at == nullptr || !at->IsShownFlag()) {
            return false;
        }
        at->m_x = 300.0f;
        at->m_y = 150.0f;
        return settled > 2;
    };
    // Then a cheer-up care's game, opened in the house as its care reply opens it, the menu
    // put away first.
    const auto openGame = [] {
        g_pMrvUIMgr->HidePopMenu();
        if (auto* const house = Current<CStateMyCohabitHouse>()) {
            house->OpenDialog(HouseDialog::PlantGame, std::make_unique<CPlantGameDlg>(1, 0));
        }
    };
    const auto gameUp = [](int settled) {
        const auto* const        house = Current<CStateMyCohabitHouse>();
        const CDialogBase* const game =
            house != nullptr ? house->GetDialog(HouseDialog::PlantGame) : nullptr;
        return game != nullptr && game->IsOpened() && !g_pMrvUIMgr->IsAnyEffectUnderway() &&
               settled > 2;
    };
    // The day's tasks come with the entry (the item show far later than the walk); the task
    // dialog is opened and shows the planting task, offered.
    bool       chosen = false;
    const auto tasks  = [&chosen](int settled) {
        auto* const house = Current<CStateMyCohabitHouse>();
        auto* const dialog =
            house != nullptr ? dynamic_cast<CCohabitTaskDlg*>(house->GetDialog(HouseDialog::Task))
                              : nullptr;
        if (dialog == nullptr || !dialog->IsOpened() || g_pMrvUIMgr->IsAnyEffectUnderway()) {
            return false;
        }
        // The walk's pointer does not reach the dialog over the house's scene control; the
        // kind and the list's OK are chosen as their buttons would.
        if (!chosen) {
            dialog->OnTypeButton(1);
            dialog->OnTaskListOk();
            chosen = true;
            return false;
        }
        return settled > 2;
    };
    // The game put away, the task dialog opens.
    const auto gameToTasks = [] {
        if (auto* const house = Current<CStateMyCohabitHouse>()) {
            if (CDialogBase* const game = house->GetDialog(HouseDialog::PlantGame)) {
                game->Close();
            }
            house->OpenTaskDlg();
        }
    };
    // The player asks for the booth and 小美 accepts: the booth opens for the inviter; the
    // notice that the invitation went is closed as a player would.
    // The booth's layout holds the screen below it, which then takes no input: the walk's
    // settling count stays 0 and is not waited on.
    const auto booth = [](int) {
        auto* const       house = Current<CStateMyCohabitHouse>();
        const auto* const dlg =
            house != nullptr
                ? dynamic_cast<const CPhotoStickerDlg*>(house->GetDialog(HouseDialog::PhotoSticker))
                : nullptr;
        CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox();
        if (box != nullptr && box->GetKind() == 1) {
            g_pMrvUIMgr->CloseMessageBox();
            return false;
        }
        // Opened: with the catalogue in before the booth, its opening spin is still to end.
        return dlg != nullptr && dlg->IsOpened() && !dlg->IsWaitingForCatalogue() &&
               box == nullptr && house->GetDialog(HouseDialog::Task) == nullptr;
    };
    // The booth's preview drawn: its window holds the booth, so the walk counts its own frames.
    const auto boothToPreview = [] {
        if (auto* const house = Current<CStateMyCohabitHouse>()) {
            if (auto* const dlg =
                    dynamic_cast<CPhotoStickerDlg*>(house->GetDialog(HouseDialog::PhotoSticker))) {
                dlg->OnPreview();
            }
        }
    };
    int        previewFrames = 0;
    const auto preview       = [&previewFrames](int) {
        const Ctl2D::CCtlEventSink* const window = g_pMrvUIMgr->FindControl("preview");
        return window != nullptr && window->IsShownFlag() && ++previewFrames > 3;
    };
    // The preview closed, the chat row's expression button opens its picker over the booth.
    const auto previewToExpressions = [] {
        if (auto* const house = Current<CStateMyCohabitHouse>()) {
            if (auto* const dlg =
                    dynamic_cast<CPhotoStickerDlg*>(house->GetDialog(HouseDialog::PhotoSticker))) {
                dlg->OnPreviewClose();
                dlg->OnExpressionButton();
            }
        }
    };
    int        pickerFrames = 0;
    const auto expressions  = [&pickerFrames](int) {
        const Ctl2D::CCtlEventSink* const picker = g_pMrvUIMgr->FindControl("expression");
        return picker != nullptr && picker->IsShownFlag() && ++pickerFrames > 3;
    };
    // The task dialog put away, the player asks for the booth.
    const auto tasksToBooth = [] {
        if (auto* const house = Current<CStateMyCohabitHouse>()) {
            if (CDialogBase* const tasks = house->GetDialog(HouseDialog::Task)) {
                tasks->Close();
            }
            house->OnPhotoBoothClicked();
        }
    };
    WalkToScreens("house",
                  {{SCREEN_SHARED_HOUSE, entered,
                    [] {
                        if (auto* const house = Current<CStateMyCohabitHouse>()) {
                            house->OpenResidentPopMenu(1);
                        }
                    }},
                   {SCREEN_SHARED_HOUSE_MENU, opened, openGame},
                   {SCREEN_SHARED_HOUSE_PLANT_GAME, gameUp, gameToTasks},
                   {SCREEN_HOUSE_TASKS, tasks, tasksToBooth},
                   {SCREEN_PHOTO_BOOTH, booth, boothToPreview},
                   {SCREEN_PHOTO_BOOTH_PREVIEW, preview, previewToExpressions},
                   {SCREEN_PHOTO_BOOTH_EXPRESSIONS, expressions, {}}},
                  {{"garden_co_invite", "0"}, {"house_items", "600000"}});
}

// The player's own house: the account "walker" goes from the square to the houses and presses
// "MyHouse"; the house greets with its help card, which the walk closes, and stands with the own
// figure in its wings under its head panel, the ripe tree in the pot and the furniture. Then the
// worm game opens there and is lost.
class ScreenshotMyHouseWalk : public ScreenshotWalk {};

TEST_F(ScreenshotMyHouseWalk, TheOwnHouseOpensFromTheHousesAsReviewed) {
    enum class Leg { Square, Houses, Entering, Help } leg = Leg::Square;
    const auto entered                              = [&leg](int settled) {
        auto* const hall = Current<CStateCommunityHall>();
        switch (leg) {
            case Leg::Square:
                if (HallSquareArrived() && settled > 2) {
                    hall->PickedArea(HALL_PAGE_HOUSE);
                    leg = Leg::Houses;
                }
                return false;
            case Leg::Houses: {
                const auto* const door = g_pMrvUIMgr->FindControl("MyHouse");
                if (hall != nullptr && hall->GetPage() == HALL_PAGE_HOUSE && door != nullptr &&
                    door->IsShownFlag() && !g_pMrvUIMgr->IsAnyEffectUnderway() && settled > 2) {
                    ClickControl("MyHouse");
                    leg = Leg::Entering;
                }
                return false;
            }
            case Leg::Entering: {
                const auto* const house = Current<CStateMyHouse>();
                if (Running(STATE_MY_HOUSE_ID) && house != nullptr &&
                    house->GetAvatar() != nullptr && !g_pMrvUIMgr->IsAnyEffectUnderway() &&
                    settled > 2) {
                    ClickControl("helpColse");
                    leg = Leg::Help;
                }
                return false;
            }
            case Leg::Help: {
                // The entry's garden has come once the pot shows the ripe tree.
                const auto* const house = Current<CStateMyHouse>();
                const auto* const help  = g_pMrvUIMgr->FindControl("Win_help");
                return house != nullptr && house->GetScene() != nullptr &&
                       house->GetScene()->PotMesh(0) != "huapen.msh" && help != nullptr &&
                       !help->IsShownFlag() && settled > 2;
            }
        }
        return false;
    };
    // The growth wings in the house's slot, as its wings button opens them, on the sandbox's
    // wings at level 2.
    const auto wings = [](int settled) {
        auto* const house = Current<CStateMyHouse>();
        if (house == nullptr || g_pMrvUIMgr->IsAnyEffectUnderway()) {
            return false;
        }
        if (house->GetDialog(MyHouseDialog::Wings) == nullptr) {
            house->OpenDialog(MyHouseDialog::Wings, std::make_unique<CChinbangDlg>());
        }
        const CDialogBase* const shown = house->GetDialog(MyHouseDialog::Wings);
        const auto* const growth = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("experienceTxt");
        const auto* const row    = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("AssignmentT4");
        return shown != nullptr && shown->IsCreated() && growth != nullptr &&
               growth->GetText() == "120/325" && row != nullptr && !row->GetText().empty() &&
               settled > 2;
    };
    // Then the worm game, opened as a cultivation reply opens it; hard is chosen and started as
    // its buttons would, and no key is pressed until the worms have taken every life.
    const auto openWorms = [] {
        if (auto* const house = Current<CStateMyHouse>()) {
            house->OpenDialog(MyHouseDialog::Wings, nullptr);  // one dialog at a time
            house->OpenDialog(MyHouseDialog::WormGame, std::make_unique<CWormGameDlg>(1, 0));
        }
    };
    bool       started = false;
    const auto lost    = [&started](int settled) {
        const auto* const house = Current<CStateMyHouse>();
        auto* const       game =
            house != nullptr
                         ? dynamic_cast<CWormGameDlg*>(house->GetDialog(MyHouseDialog::WormGame))
                         : nullptr;
        if (game == nullptr || !game->IsCreated()) {
            return false;
        }
        const auto* const start = g_pMrvUIMgr->FindControl("BNStartGame");
        if (!started && start != nullptr && start->IsShownFlag()) {
            game->OnDifficulty(3);
            game->OnStartGame();
            started = true;
            return false;
        }
        const auto* const lose = g_pMrvUIMgr->FindControl("LBLose");
        return started && lose != nullptr && lose->IsShownFlag() &&
               game->GetStep() == CWormGameDlg::STEP_IDLE && settled > 2;
    };
    WalkToScreens("walker", {{SCREEN_MY_HOUSE, entered, {}},
                             {SCREEN_WINGS, wings, openWorms},
                             {SCREEN_MY_HOUSE_WORM_GAME, lost, {}}});
}

// The clubhouse: the account "family" walks from the square to the family centre, opens its own
// family's tab and enters the clubhouse, which stands with the styles the family chose (its
// second check-in board, message board and clock); then the check-in board opens, with 3 of
// its 12 members signed in today.
class ScreenshotClubhouseWalk : public ScreenshotWalk {};

TEST_F(ScreenshotClubhouseWalk, TheFamilyAccountEntersItsClubhouseAndOpensTheCheckIn) {
    enum class Leg { Square, Menu, Centre, OwnTab, Clubhouse } leg = Leg::Square;
    const auto clubhouse                                           = [&leg](int settled) {
        const bool still = !g_pMrvUIMgr->IsAnyEffectUnderway() && settled > 2;
        switch (leg) {
            case Leg::Square:
                if (HallSquareArrived() && still) {
                    ClickControl("hallhouse");
                    leg = Leg::Menu;
                }
                return false;
            case Leg::Menu: {
                const Ctl2D::CCtlStatic* const menu = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_POPMENU);
                if (menu->IsShownFlag() && menu->HasChildren() && still) {
                    ClickControl("Formal_Pop0");
                    leg = Leg::Centre;
                }
                return false;
            }
            case Leg::Centre:
                if (Running(STATE_FAMILY_CENTER) && Current<CStateFamilyCenter>() != nullptr &&
                    g_pFamilyMgr != nullptr && g_pFamilyMgr->m_current.id == 101 && still) {
                    ClickControl("Button2");
                    leg = Leg::OwnTab;
                }
                return false;
            case Leg::OwnTab: {
                const auto* const centre = Current<CStateFamilyCenter>();
                const auto* const panel  = g_pMrvUIMgr->FindControl("Family2");
                if (centre != nullptr && centre->GetTab() == 2 && panel != nullptr &&
                    panel->IsShownFlag() && still) {
                    ClickControl("enterfrommyfamily");
                    leg = Leg::Clubhouse;
                }
                return false;
            }
            case Leg::Clubhouse: {
                const auto* const room = Current<CStateFamilyRoom>();
                return Running(STATE_FAMILY_ROOM_SCREEN) && room != nullptr &&
                       room->GetStyle(FURNITURE_CHECKIN) == 2 &&
                       room->GetStyle(FURNITURE_CLOCK) == 2 &&
                       g_pFamilyMgr->m_roomPlayers.size() == 5 && still;
            }
        }
        return false;
    };
    const auto checkIn = [](int settled) {
        const auto* const room = Current<CStateFamilyRoom>();
        const auto* const dialog =
            room != nullptr
                ? dynamic_cast<const CCheckInDlg*>(room->GetDialog(FamilyRoomDialog::CheckIn))
                : nullptr;
        return dialog != nullptr && dialog->IsCreated() && dialog->GetAll().size() == 12 &&
               g_pMrvUIMgr->GetMessageBox() == nullptr && settled > 2;
    };
    // The own figure stands whole in its panel, filling it.
    WalkToScreens("family", {{SCREEN_CLUBHOUSE, clubhouse,
                              [] {
                                  ExpectFigureFillsItsBox("AvatarShow", 0.6f);
                                  Current<CStateFamilyRoom>()->OnCheckInClick();
                              }},
                             {SCREEN_CLUBHOUSE_CHECKIN, checkIn, {}}});
}

// The house's television, record player, decoration shop and information, opened one after
// another over the hall as the house that owns them will: the test holds and runs each and
// closes it once captured. The television lists three sample replays, then shows the first
// of the two sample screenshots on its screenshot tab; the decoration shows the
// wallpapers of a house of the first look; the information gets the house reply its owner would
// hand it (a villa with three plants and 589 harvests), the residents' records aside.
class ScreenshotHouseDialogsWalk : public ScreenshotWalk {};

CMsg SampleHouseReply() {
    const int32_t result = 0, id = 7, requester = 65535, plants = 3, harvests = 589;
    MsgWriter     msg(MSG_COHABIT_HOUSE_INFO);
    msg.i32(result).i32(id).u8(2).str(Gbk("爱的小屋")).str("2026-12-01").u8(2).str(Gbk("小蓝"));
    msg.u8(0).i32(requester).i32(plants);
    for (const auto& [pot, kind, stage, growth] :
         {std::array<int32_t, 4>{1, 3, 2, 420}, {3, 1, 1, 60}, {5, 8, 3, 800}}) {
        msg.u8(static_cast<uint8_t>(pot)).u8(static_cast<uint8_t>(kind));
        msg.u8(static_cast<uint8_t>(stage)).i32(growth).u8s({0, 0, 0, 0});
    }
    return msg.i32(harvests).Get();
}

// A reply for a dialog of the walk, built field by field and handed to it rewound.
void ReplyTo(CDialogBase& dialog, MsgWriter reply) {
    dialog.OnMsg(&reply.Get());
}

TEST_F(ScreenshotHouseDialogsWalk, TheHousesMediaAndInformationDialogsLookAsReviewed) {
    // Three sample replays and the two sample screenshots for the television to list.
    const std::filesystem::path shots = UserDirPath(UserDir::Data) / "screensave";
    const std::pair<std::filesystem::path, std::string> files[] = {
        {ReplayFolder(), "replays/090309070500.rec"}, {ReplayFolder(), "replays/130425203000.rec"},
        {ReplayFolder(), "replays/130426203000.rec"}, {shots, "screensave/20261201_203000.bmp"},
        {shots, "screensave/20261215_121530.bmp"},
    };
    std::error_code ec;
    for (const auto& [folder, sample] : files) {
        std::filesystem::create_directories(folder, ec);
        std::filesystem::copy_file(TestBuildPath("sample/" + sample),
                                   folder / std::filesystem::path(sample).filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << sample << ": " << ec.message();
    }
    std::vector<CCompanyLevelRow> agencyRows;  // the production's level rows, outliving it
    std::unique_ptr<CDialogBase> dialog;
    bool                         fed  = false;
    const auto                   open = [&dialog](std::unique_ptr<CDialogBase> next) {
        dialog.reset();
        dialog = std::move(next);
    };
    const auto runs = [&dialog](int settled) {
        if (dialog == nullptr) {
            return false;
        }
        dialog->Run();
        return dialog->IsOpened() && settled > 2;
    };
    const auto tv = [&](int settled) {
        if (!Running(STATE_COMMUNITY_HALL) || settled < 2) {
            return false;
        }
        if (dialog == nullptr) {
            open(std::make_unique<CHouseTvDlg>());
        }
        return runs(settled);
    };
    const auto info = [&](int settled) {
        if (dialog != nullptr && dialog->IsCreated() && !fed) {
            CMsg reply = SampleHouseReply();
            dialog->OnMsg(&reply);
            fed = true;
        }
        return runs(settled);
    };
    // The bangle dialogs get the replies of a player with a bangle of each list and the
    // catalogue (the workshop, its second design chosen), or of 小美 (the show box).
    const auto bangles = [&](int settled) {
        if (dialog == nullptr) {
            return false;
        }
        dialog->Run();
        if (dialog->IsCreated() && !fed) {
            fed = true;
            if (auto* const workshop = dynamic_cast<CBangleSystemDlg*>(dialog.get())) {
                ReplyTo(*workshop, MsgWriter(MSG_BANGLE_COUNTS_ACK).i32s({0, 1, 1, 1, 1}));
                ReplyTo(*workshop,
                        MsgWriter(MSG_BANGLE_CATALOGUE_ACK)
                            .i32s({0, 3, 102005, 2, 1000, 102006, 2, 2000, 102027, 1, 500000}));
                workshop->OnSlotClick(1);
            } else {
                ReplyTo(*dialog, MsgWriter(MSG_BANGLE_OTHER_COUNTS_ACK).i32s({0, 1, 2, 1, 0}));
                ReplyTo(*dialog, MsgWriter(MSG_BANGLE_OTHER_BOX_ACK).i32s({103002}));
                ReplyTo(*dialog, MsgWriter(MSG_BANGLE_OTHER_SHOW_ACK)
                                     .i32s({0, 1, 102027, 0})
                                     .str(Gbk("永远"))
                                     .str(""));
                ReplyTo(*dialog, MsgWriter(MSG_BANGLE_GIFTS_ACK)
                                     .i32s({3})
                                     .str(Gbk("小美"))
                                     .str(Gbk("阿强"))
                                     .i32s({102005})
                                     .str(Gbk("阿强"))
                                     .str(Gbk("小红"))
                                     .i32s({102027})
                                     .str(Gbk("大伟"))
                                     .str(Gbk("小美"))
                                     .i32s({102006}));
            }
        }
        return dialog->IsCreated() && settled > 2;
    };
    // The activity dialog opens once the list has come, on the first activity's view.
    const auto activity = [&](int settled) {
        if (dialog == nullptr) {
            if (g_pActPrizeMgr == nullptr || g_pActPrizeMgr->GetActivityCount() == 0) {
                return false;
            }
            open(std::make_unique<CActDlg>());
            fed = false;
        }
        dialog->Run();
        if (dialog->IsCreated() && !fed) {
            fed = true;
            static_cast<CActDlg*>(dialog.get())->OnSelectActivity(1);
            // The counts of the three modes, as the server packs them.
            ReplyTo(*dialog, MsgWriter(MSG_ACT_PROGRESS).i32s({0, 12005003}));
        }
        return dialog->IsOpened() && settled > 2;
    };
    // A dialog with no opening effect stands once created.
    const auto created = [&dialog](int settled) {
        if (dialog == nullptr) {
            return false;
        }
        dialog->Run();
        return dialog->IsCreated() && settled > 2;
    };
    // The activity hub as closing the window opens it, once its summary and offer are in. The
    // hub is modal: the screen under it takes no input, so its own frames are counted.
    int        hubFrames = 0;
    const auto hub       = [&hubFrames](int) {
        auto* const shown =
            dynamic_cast<CActiveDegreeDlg*>(g_pStateMgr->GetPopup(CActiveDegreeDlg::HUB_SLOT));
        if (shown == nullptr) {
            OpenActivityHub();
            return false;
        }
        const auto* const level = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("Level");
        const bool        ready = shown->IsCreated() && level != nullptr &&
                           !level->GetText().empty() && shown->GetOfferPhase() != 255 &&
                           !g_pMrvUIMgr->IsAnyEffectUnderway();
        hubFrames = ready ? hubFrames + 1 : 0;
        return hubFrames > 2;
    };
    // The event inquiry in the hall's slot, which hands it the sandbox's nine contests; then its
    // betting panel on the first row, the last contest received, with its givers and the
    // player's three bets.
    const auto inquiry = [](int settled) {
        auto* const hall = Current<CStateCommunityHall>();
        if (hall == nullptr) {
            return false;
        }
        if (hall->GetDialog(HallDialog::EventInquiry) == nullptr) {
            hall->OnEventInquiryButton();
        }
        const auto* const shown =
            dynamic_cast<const CEventInquiresDlg*>(hall->GetDialog(HallDialog::EventInquiry));
        return shown != nullptr && shown->IsCreated() && shown->GetContests().size() == 9 &&
               settled > 2;
    };
    const auto betting = [](int settled) {
        auto* const       hall = Current<CStateCommunityHall>();
        const auto* const shown =
            hall != nullptr
                ? dynamic_cast<const CEventInquiresDlg*>(hall->GetDialog(HallDialog::EventInquiry))
                : nullptr;
        const auto* const givers =
            g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>("BetPlayerList");
        return shown != nullptr && layerctl::IsVisible("Gamble") && givers != nullptr &&
               givers->GetItemCount() == 3 && shown->GetBetPicture(2) == "BetPlaying.an" &&
               settled > 2;
    };
    // The inquiry's card at rest, as the panel shown leaves it: nothing overlaps, every text fits.
    const auto atRest = [](const char* panel) {
        const Ctl2D::CCtlStatic& dialogs = *g_pMrvUIMgr->GetLayerRoot(UI_LAYER_DIALOG);
        for (const std::vector<std::string>& found :
             {LayoutCheck::FindOverlaps(dialogs, panel),
              LayoutCheck::FindTextsThatDoNotFit(dialogs, panel, LayoutCheck::Shown::Only)}) {
            for (const std::string& problem : found) {
                ADD_FAILURE() << problem;
            }
        }
    };
    const auto inquiryDialog = [] {
        auto* const hall = Current<CStateCommunityHall>();
        return hall != nullptr
                   ? dynamic_cast<CEventInquiresDlg*>(hall->GetDialog(HallDialog::EventInquiry))
                   : nullptr;
    };
    // The research room with the company and technology progress the agency state would have
    // left in the store: a room of level 3, four groups on, the second group's research running.
    const auto research = [&](int settled) {
        if (dialog == nullptr) {
            if (g_pVevivStarCompany == nullptr || g_pCountdownMgr == nullptr) {
                return false;
            }
            auto company           = std::make_unique<CStarCompanyInfo>();
            company->level         = 12;
            company->researchLevel = 3;
            company->research      = 2;
            g_pVevivStarCompany->SetCurrentCompany(std::move(company));
            g_pVevivStarCompany->BuildTechProgress(LoadTechnologyEffects(),
                                                   {1, 1, 3, 2, 0, 0, 0, 0, 0, 0});
            g_pCountdownMgr->OpenGroup(CResearchRoomDlg::RESEARCH);
            g_pCountdownMgr->SyncAndSetDefaultTimer(CResearchRoomDlg::RESEARCH, 3600);
            g_pUIPicMgr->LoadPics("VevivStarDialog\\SpeedUpDlg\\");
            g_pUIPicMgr->LoadPics(CResearchRoomDlg::PICTURES);
            open(std::make_unique<CResearchRoomDlg>());
        }
        return runs(settled);
    };
    // The production of a level-12 company with two idle stars, one with goods on its shelves,
    // and one on the street.
    const auto production = [&](int settled) {
        if (dialog == nullptr) {
            CPlayerInfo* const local = LocalPlayerRecord();
            if (g_pVevivStarCompany == nullptr || g_pVevivStarData == nullptr || local == nullptr) {
                return false;
            }
            auto company       = std::make_unique<CStarCompanyInfo>();
            company->level     = 12;
            company->starCoins = 1200;
            g_pVevivStarCompany->SetCurrentCompany(std::move(company));
            g_pVevivStarCompany->BuildTechProgress(LoadTechnologyEffects(),
                                                   {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            LoadStarDataTables(*g_pVevivStarData);
            agencyRows = LoadCompanyInfo();
            const std::string owner(TextOf(local->nickname));
            const struct {
                const char*            name;
                int32_t                level, state;
                std::array<int32_t, 3> stock;
            } stars[] = {{"阿星", 4, 0, {12, 0, 6}}, {"小月", 3, 0, {0, 0, 0}},
                         {"大伟", 2, 3, {0, 8, 0}}};
            int32_t id = 950;
            for (const auto& s : stars) {
                auto star     = std::make_unique<CVevivStarInfo>();
                star->id      = ++id;
                star->name    = Gbk(s.name);
                star->level   = s.level;
                star->state   = s.state;
                star->stock   = s.stock;
                star->singing = star->acting = star->dance = 20.5f;
                g_pVevivStarData->AddStar(owner, std::move(star));
            }
            g_pUIPicMgr->LoadPics("VevivStarDialog\\ManufactureDlg\\");
            open(std::make_unique<CManufactureDlg>(agencyRows, [] { return false; }));
        }
        return runs(settled);
    };
    // The academy of level 2 with three of the player's stars: idle, on the street, producing.
    const auto academy = [&](int settled) {
        if (dialog == nullptr) {
            CPlayerInfo* const local = LocalPlayerRecord();
            if (g_pVevivStarCompany == nullptr || g_pVevivStarData == nullptr || local == nullptr) {
                return false;
            }
            auto company          = std::make_unique<CStarCompanyInfo>();
            company->level        = 12;
            company->academyLevel = 2;
            company->starCoins    = 1200;
            g_pVevivStarCompany->SetCurrentCompany(std::move(company));
            LoadStarDataTables(*g_pVevivStarData);
            const std::string owner(TextOf(local->nickname));
            const struct {
                const char* name;
                int32_t     level, state;
                uint32_t    exp;
            } stars[] = {{"阿星", 2, 0, 260}, {"小月", 3, 3, 460}, {"大伟", 1, 2, 100}};
            int32_t id = 900;
            for (const auto& s : stars) {
                auto star   = std::make_unique<CVevivStarInfo>();
                star->id    = ++id;
                star->name  = Gbk(s.name);
                star->level = s.level;
                star->state = s.state;
                star->exp   = s.exp;
                g_pVevivStarData->AddStar(owner, std::move(star));
            }
            g_pUIPicMgr->LoadPics("VevivStarDialog\\AcademyDlg\\");
            open(std::make_unique<CAcademyDlg>());
        }
        return runs(settled);
    };
    // The certificate of 阿星 and 小美, as the server sends it.
    const auto certificate = [&](int settled) {
        if (dialog != nullptr && dialog->IsCreated() && !fed) {
            fed = true;
            ReplyTo(*dialog, MsgWriter(MSG_CERTIFICATE)
                                 .i32s({0, 520, 101271})
                                 .u8s({1})
                                 .str(Gbk("小白和阿星"))
                                 .str(Gbk("在舞池里相遇，在音乐里相爱。"))
                                 .str(Gbk("阿星"))
                                 .u8s({1, 1, 1})
                                 .i32s({0, 0, 0, 0, 2, 2201, 2301})
                                 .str(Gbk("小美"))
                                 .u8s({0, 1, 1})
                                 .i32s({0, 0, 0, 0, 2, 1201, 1301}));
        }
        return created(settled);
    };
    WalkToScreens(
        "walker",
        {{SCREEN_HOUSE_TV, tv,
          [&] {
              if (auto* const television = dynamic_cast<CHouseTvDlg*>(dialog.get())) {
                  television->FillListFromTab(CHouseTvDlg::LIST_SCREENSHOTS);
              }
          }},
         {SCREEN_HOUSE_TV_PHOTO, runs, [&] { open(std::make_unique<CHousePlayerDlg>()); }},
         {SCREEN_HOUSE_PLAYER, runs,
          [&] {
              if (g_pHouseRoomData != nullptr) {
                  g_pHouseRoomData->m_sceneKind = 1;
              }
              open(std::make_unique<CCohabitationDlg>());
          }},
         {SCREEN_HOUSE_DECORATION, runs, [&] { open(std::make_unique<CCohabitHouseInfoDlg>()); }},
         {SCREEN_HOUSE_INFO, info,
          [&] {
              fed = false;
              open(std::make_unique<CBangleSystemDlg>());
          }},
         {SCREEN_BANGLE_WORKSHOP, bangles,
          [&] {
              if (g_pPlayerInfoMgr != nullptr) {
                  g_pPlayerInfoMgr->SetTargetName(Gbk("小美"), 1);
              }
              fed = false;
              open(std::make_unique<CBangleSystemShowDlg>());
          }},
         {SCREEN_BANGLE_SHOW, bangles, [&] { open(std::make_unique<CMerryDlg>()); }},
         {SCREEN_MARRIAGE, runs,
          [&] {
              // The sandbox's task on offer, as the hall's task board opens it.
              int32_t offered = 0;
              for (size_t k = 0; k < CPlayerInfoMgr::MISSION_SLOTS && offered == 0; ++k) {
                  const MissionSlot& slot = g_pPlayerInfoMgr->GetMissionSlot(k);
                  if (slot.code >= 1 && slot.code <= 499 && slot.progress == 0) {
                      offered = slot.code;
                  }
              }
              open(std::make_unique<CDailyTaskDlg>(offered));
          }},
         {SCREEN_DAILY_TASK, runs,
          [&] {
              // The activity list comes with the lobby page's requests: asked for here.
              GameSend(MakeActPrizeRequest(), 0);
              open(std::make_unique<CExchangeAwardDlg>());
          }},
         {SCREEN_AWARD_EXCHANGE, runs, [&] { open(nullptr); }},
         {SCREEN_ACTIVITY, activity, [&] { open(std::make_unique<CIntimateFriendDlg>()); }},
         {SCREEN_INTIMATE_FRIEND, runs,
          [&] {
              fed = false;
              open(std::make_unique<CCertificateDlg>());
          }},
         {SCREEN_CERTIFICATE, certificate,
          [&] {
              // The ranking screen has its pictures loaded when it opens the packs.
              g_pUIPicMgr->LoadPics("StateWeb\\");
              open(std::make_unique<CRankRewardDlg>());
          }},
         {SCREEN_RANK_REWARD, created, [&] { open(nullptr); }},
         {SCREEN_ACTIVITY_HUB, hub,
          [] { g_pStateMgr->SetPopup(CActiveDegreeDlg::HUB_SLOT, nullptr); }},
         {SCREEN_EVENT_INQUIRY, inquiry,
          [&] {
              atRest("the event inquiry's contests");
              if (CEventInquiresDlg* const shown = inquiryDialog()) {
                  shown->OnBuy(0);
              }
          }},
         {SCREEN_EVENT_BETTING, betting,
          [&] {
              atRest("the event inquiry's betting");
              if (auto* const hall = Current<CStateCommunityHall>()) {
                  hall->OpenDialog(HallDialog::EventInquiry, nullptr);
              }
          }},
         {SCREEN_RESEARCH_ROOM, research,
          [&] {
              open(nullptr);
              g_pVevivStarCompany->ClearCompanyStore();
              g_pCountdownMgr->RemoveDefaultTimer(CResearchRoomDlg::RESEARCH);
          }},
         {SCREEN_ACADEMY, academy,
          [&] {
              open(nullptr);
              g_pVevivStarCompany->ClearCompanyStore();
              g_pVevivStarData->ClearAgencies();
          }},
         {SCREEN_PRODUCTION, production,
          [&] {
              open(nullptr);
              g_pVevivStarCompany->ClearCompanyStore();
              g_pVevivStarData->ClearAgencies();
          }}},
        {{"room_notices_ms", "0"}, {"level_reward", "0"}, {"outing_ms", "0"}});
    dialog.reset();
}

// The star agency's street with its panel, then its customers, daily grades, scouts and record
// card, opened one after another in the sandbox's own agency as its buttons open them, the agency
// asked for from the hall as nothing leads there yet. The grades are read on a fixed day, so the
// calendar and the charts' dates stand still. The grades and the record card turn in as they open:
// each stands once its turn has ended; the others stand once made.
class ScreenshotAgencyWalk : public ScreenshotWalk {};

std::tm AgencyWalkDay() {
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon  = 11;
    day.tm_mday = 17;
    day.tm_hour = 12;
    std::mktime(&day);  // the weekday
    return day;
}

TEST_F(ScreenshotAgencyWalk, TheStreetCustomersGradesScoutsAndRecordCardLookAsReviewed) {
    const auto agency = [] { return Current<CStateVevivStar>(); };
    bool       asked  = false;
    // The street once the company, its stock rows and its customers have come.
    const auto street = [&](int settled) {
        if (!asked) {
            if (HallSquareArrived() && settled > 2) {
                g_pStateMgr->RequestState(STATE_VEVIV_STAR_ID);
                asked = true;
            }
            return false;
        }
        const CStateVevivStar* const      state = agency();
        const Ctl2D::CCtlEventSink* const row   = g_pMrvUIMgr->FindControl("StarName_0");
        return Running(STATE_VEVIV_STAR_ID) && state != nullptr && state->IsOwnAgency() &&
               state->GetScene() != nullptr && !state->GetCustomerKinds().empty() &&
               state->GetLastListSize() > 0 && row != nullptr && row->IsShownFlag() && settled > 2;
    };
    const auto customers = [&](int settled) {
        CStateVevivStar* const state = agency();
        if (state == nullptr) {
            return false;
        }
        if (state->GetDialog() == nullptr) {
            state->OpenDialog(std::make_unique<CCustomerDlg>(state->GetCustomerKinds()));
        }
        const auto* const shown = dynamic_cast<const CCustomerDlg*>(state->GetDialog());
        return shown != nullptr && shown->IsCreated() && shown->GetCount() > 0 && settled > 2;
    };
    const auto grades = [&](int settled) {
        const auto* const shown = agency() != nullptr
                                      ? dynamic_cast<const CDailyGradeDlg*>(agency()->GetDialog())
                                      : nullptr;
        return shown != nullptr && shown->IsOpened() && !shown->GetDayGrades().empty() &&
               settled > 2;
    };
    const auto scouts = [&](int settled) {
        const auto* const shown = agency() != nullptr
                                      ? dynamic_cast<const CDetectorDlg*>(agency()->GetDialog())
                                      : nullptr;
        return shown != nullptr && shown->IsCreated() &&
               shown->GetCandidate(CDetectorDlg::SLOTS - 1) != nullptr && settled > 2;
    };
    const auto record = [&](int settled) {
        const auto* const shown =
            agency() != nullptr ? dynamic_cast<const CRecordDlg*>(agency()->GetDialog()) : nullptr;
        return shown != nullptr && shown->IsOpened() && shown->GetStarCount() > 0 && settled > 2;
    };
    // Each dialog at rest: nothing on it overlaps and every text fits. The grades' calendar
    // lays its mask list over its day list, and a chart's dots sit on its lines' ends: both by
    // design.
    const auto designed = [](const std::string& problem) {
        const bool plot = problem.find(": an unnamed label in ") != std::string::npos &&
                          problem.find(" and an unnamed label in ") != std::string::npos &&
                          problem.find("TurnoverChart") != std::string::npos;
        const bool calendar = problem.find("CalendarMaskList (") != std::string::npos &&
                              problem.find("CalendarList (") != std::string::npos;
        return plot || calendar;
    };
    const auto checked = [&designed](Screen screen) {
        const Ctl2D::CCtlStatic* const layer = g_pMrvUIMgr->GetLayerRoot(UI_LAYER_DIALOG);
        ASSERT_NE(layer, nullptr);
        const std::string name = SCREENS[screen].name;
        for (const std::vector<std::string>& found :
             {LayoutCheck::FindOverlaps(*layer, name),
              LayoutCheck::FindTextsThatDoNotFit(*layer, name, LayoutCheck::Shown::Only)}) {
            for (const std::string& problem : found) {
                if (!designed(problem)) {
                    ADD_FAILURE() << problem;
                }
            }
        }
    };
    WalkToScreens("walker",
                  {{SCREEN_AGENCY_STREET, street, [] {}},
                   {SCREEN_AGENCY_CUSTOMERS, customers,
                    [&] {
                        checked(SCREEN_AGENCY_CUSTOMERS);
                        auto grade = std::make_unique<CDailyGradeDlg>();
                        grade->SetClock(&AgencyWalkDay);
                        agency()->OpenDialog(std::move(grade));
                    }},
                   {SCREEN_AGENCY_DAILY_GRADE, grades,
                    [&] {
                        checked(SCREEN_AGENCY_DAILY_GRADE);
                        agency()->OpenDialog(std::make_unique<CDetectorDlg>());
                    }},
                   {SCREEN_AGENCY_SCOUTS, scouts,
                    [&] {
                        checked(SCREEN_AGENCY_SCOUTS);
                        agency()->OpenRecordDialog();
                    }},
                   {SCREEN_AGENCY_RECORD, record, [&] { checked(SCREEN_AGENCY_RECORD); }}},
                  {{"room_notices_ms", "0"}, {"outing_ms", "0"}});
}

// The player's own room with her badge book: the pointer over her seat's portrait opens the
// panel of her eleven honours, the first ten shown and the scroll bar for the eleventh.
class ScreenshotRoomHonoursWalk : public ScreenshotWalk {};

TEST_F(ScreenshotRoomHonoursWalk, APortraitsHonourPanelLooksAsReviewed) {
    enum class Leg { Hall, Lobby, Confirm, Room, Panel };
    Leg        leg     = Leg::Hall;
    const auto toPanel = [&](int settled) {
        auto* const lobby = Current<CStateLobby>();
        switch (leg) {
            case Leg::Hall:
                if (HallSquareArrived() && settled > 2) {
                    g_pStateMgr->RequestState(STATE_LOBBY);
                    leg = Leg::Lobby;
                }
                return false;
            case Leg::Lobby:
                if (Running(STATE_LOBBY) && lobby != nullptr && lobby->GetRooms().IsComplete() &&
                    settled > 2) {
                    PushClick(CREATE_ROOM);
                    leg = Leg::Confirm;
                }
                return false;
            case Leg::Confirm:
                if (lobby != nullptr && lobby->GetCreateDlg() != nullptr &&
                    lobby->GetCreateDlg()->IsOpened()) {
                    PushClick(CREATE_OK);
                    leg = Leg::Room;
                }
                return false;
            case Leg::Room:
                if (Running(STATE_ROOM) && Current<CStateRoom>() != nullptr && settled > 2) {
                    PushMove(ControlCentre("AvatarView1"));  // the creator's seat is the first
                    leg = Leg::Panel;
                }
                return false;
            case Leg::Panel: {
                const CStateRoom* const   room  = Current<CStateRoom>();
                const Ctl2D::CCtlEventSink* const panel =
                    g_pMrvUIMgr->FindControl("Win_HonourPanel");
                const Ctl2D::CCtlAvtShow* const last =
                    room != nullptr ? room->GetHonourPanelView(9) : nullptr;
                return panel != nullptr && panel->IsShownFlag() && last != nullptr &&
                       last->IsShown() && settled > 2;
            }
        }
        return false;
    };
    WalkToScreens("walker", {{SCREEN_ROOM_HONOURS, toPanel, {}}},
                  {{"room_notices_ms", "0"}, {"stage_guest_ms", "0"}, {"room_badges", "1"}});
}

}  // namespace

// The room-list lobby, asked for from the hall's square as the lobby's walks do: its room list,
// then "玩家" puts the players' panel in the list's place.
class ScreenshotLobbyWalk : public ScreenshotWalk {};

TEST_F(ScreenshotLobbyWalk, TheRoomListLobbyAndItsPlayersPanelLookAsReviewed) {
    bool       asked = false;
    const auto lobby = [] { return Current<CStateLobby>(); };
    const auto rooms = [&](int settled) {
        if (!asked) {
            if (HallSquareArrived() && settled > 2) {
                g_pStateMgr->RequestState(STATE_LOBBY);
                asked = true;
            }
            return false;
        }
        return Running(STATE_LOBBY) && lobby() != nullptr && lobby()->GetRooms().IsComplete() &&
               ScreenTakesInput() && settled > 2;
    };
    const auto players = [&](int settled) {
        if (lobby() == nullptr || !lobby()->IsPlayersPanelShown() || settled <= 2) {
            return false;
        }
        // The panel shows the player's figure and the pet at their side.
        for (const std::string& problem : CheckLayers("lobby_players")) {
            ADD_FAILURE() << problem;
        }
        return true;
    };
    WalkToScreens("walker",
                  {{SCREEN_LOBBY, rooms, [] { ClickControl("ListShow"); }},
                   {SCREEN_LOBBY_PLAYERS, players, {}}});
}

// The shared house's television with the sample replays as scripts/play.sh installs them, used
// as a player did: the account "house" walks into its house and opens the television, plays the
// third row, the PET game, which the television refuses with its box, closes the box, then picks
// the second row, the Crazy4 beat battle, and plays it; the replay's screen is captured once its
// music is under way.
class ScreenshotHouseTvWalk : public ScreenshotWalk {};

TEST_F(ScreenshotHouseTvWalk, TheTelevisionsSecondReplayPlaysItsCrazyGameAsReviewed) {
    ASSERT_NO_FATAL_FAILURE(InstallSampleReplays());

    enum class Leg {
        Square, Places, Houses, Help, House, Tv, PickedPet, Box, Refused, Picked, Replay
    } leg = Leg::Square;
    const auto shown = [](const char* name) {
        const Ctl2D::CCtlEventSink* const control = g_pMrvUIMgr->FindControl(name);
        return control != nullptr && control->IsShownFlag();
    };
    // The call pop-up as it is drawn: its panel in the notices' layer.
    const auto callShown = [] {
        Ctl2D::CCtlWindow* const panel =
            FindScreenControl(g_pMrvUIMgr->GetLayerRoot(UI_LAYER_NOTICES), "VevivCallDlg");
        return panel != nullptr && panel->IsShownFlag();
    };
    const auto tvList = [] {
        const auto* const house = Current<CStateMyCohabitHouse>();
        const auto* const tv =
            house != nullptr ? dynamic_cast<const CHouseTvDlg*>(house->GetDialog(HouseDialog::Tv))
                             : nullptr;
        return tv != nullptr && tv->IsOpened() ? tv : nullptr;
    };
    const auto replay = [&](int settled) {
        switch (leg) {
            case Leg::Square:
                if (HallSquareArrived() && settled > 2) {
                    ClickControl("hallrank");
                    leg = Leg::Places;
                }
                return false;
            case Leg::Places:
                if (shown("Apply_Pop2") && settled > 2) {
                    ClickControl("Apply_Pop2");
                    leg = Leg::Houses;
                }
                return false;
            case Leg::Houses: {
                const auto* const hall = Current<CStateCommunityHall>();
                if (hall != nullptr && hall->GetPage() == HALL_PAGE_HOUSE && shown("Intohouse") &&
                    !g_pMrvUIMgr->IsAnyEffectUnderway() && settled > 2) {
                    ClickControl("Intohouse");
                    leg = Leg::Help;
                }
                return false;
            }
            case Leg::Help:
                if (Running(STATE_COHABIT_HOUSE) && shown("Win_help") && settled > 2) {
                    ClickControl("helpColse");
                    leg = Leg::House;
                }
                return false;
            case Leg::House:
                // 小白's call comes first: its pop-up stands over the house as the player
                // turns to the television.
                if (Running(STATE_COHABIT_HOUSE) && !shown("Win_help") && callShown() &&
                    g_pMrvUIMgr->GetTopDialog() == nullptr && ControlTakesClicks("dianshi") &&
                    settled > 2) {
                    ClickControl("dianshi");
                    leg = Leg::Tv;
                }
                return false;
            case Leg::Tv:
            case Leg::Refused: {
                // The third row, then the second, where a player points at it.
                const int32_t            row  = leg == Leg::Tv ? 2 : 1;
                const CHouseTvDlg* const tv   = tvList();
                const auto* const        list =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlReportList>("TvList");
                if (tv == nullptr || list == nullptr || list->GetItemCount() <= row ||
                    g_pMrvUIMgr->GetMessageBox() != nullptr ||
                    g_pMrvUIMgr->IsAnyEffectUnderway() || !ControlTakesClicks("Play") ||
                    settled <= 2) {
                    return false;
                }
                float xy[2] = {0, 0};
                list->GetScreenPos(xy);
                const int32_t x = static_cast<int32_t>(xy[0]) + list->GetWidth() / 2;
                for (int32_t y = static_cast<int32_t>(xy[1]);
                     y < static_cast<int32_t>(xy[1]) + list->GetHeight(); ++y) {
                    if (list->RowFromPoint(x, y) == row) {
                        PushClick({x, y + list->GetRowHeight() / 2});
                        leg = leg == Leg::Tv ? Leg::PickedPet : Leg::Picked;
                        return false;
                    }
                }
                ADD_FAILURE() << "the television's list shows no row " << row;
                return false;
            }
            case Leg::PickedPet: {
                const CHouseTvDlg* const tv = tvList();
                if (tv != nullptr && tv->GetSelectedReplay() == 2 && settled > 2) {
                    EXPECT_EQ(tv->GetReplays()[2].name, "130426203000.rec");
                    ClickControl("Play");
                    leg = Leg::Box;
                }
                return false;
            }
            case Leg::Box:
                if (CNoticeDlg* const box = BoxSaying("该模式不支持录像播放");
                    box != nullptr && ControlTakesClicks("Dialog-Close")) {
                    ClickControl("Dialog-Close");
                    leg = Leg::Refused;
                }
                return false;
            case Leg::Picked: {
                const CHouseTvDlg* const tv = tvList();
                if (tv != nullptr && tv->GetSelectedReplay() == 1 && settled > 2) {
                    EXPECT_EQ(tv->GetReplays()[1].name, "130427203000.rec");
                    ClickControl("Play");
                    leg = Leg::Replay;
                }
                return false;
            }
            case Leg::Replay: {
                EXPECT_EQ(BoxSaying("该模式不支持录像播放"), nullptr)
                    << "the television refuses its second replay";
                const auto* const kx = Current<CStateReplay_KX>();
                if (!Running(STATE_REPLAY_KX) || kx == nullptr || kx->HasFailed() ||
                    kx->GetMusicStartedAt() == 0 || !ControlTakesClicks("ReplayExit") ||
                    settled <= 2) {
                    return false;
                }
                // The call's pop-up went with the house, whose pictures it was drawn with; the
                // song bar stands below the notice strip that runs over every screen.
                EXPECT_FALSE(callShown()) << "the house's call pop-up over the replay";
                const Ctl2D::CCtlWindow* const bar =
                    g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlWindow>("winmusicname");
                EXPECT_TRUE(bar != nullptr && bar->IsShownFlag());
                if (bar != nullptr) {
                    float xy[2] = {0, 0};
                    bar->GetScreenPos(xy);
                    EXPECT_GE(xy[1], NOTICE_STRIP_BOTTOM) << "the song bar under the notice strip";
                }
                return true;
            }
        }
        return false;
    };
    // The first combo: the word and its digit on the plate, as long as no other grade comes.
    const auto combo = [&shown](int settled) {
        const auto* const digit = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlNumLabel>("NumCombo1");
        return shown("WinCombo") && digit != nullptr && digit->IsShownFlag() &&
               digit->GetShownValue() == 1 && settled > 2;
    };
    WalkToScreens("house",
                  {{SCREEN_HOUSE_TV_CRAZY, replay, {}}, {SCREEN_HOUSE_TV_CRAZY_COMBO, combo, {}}},
                  {{"house_call_ms", "3000"}});
}
