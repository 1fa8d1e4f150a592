#include "state/room/StateRoom.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/CtlWindow.h"
#include "MsgWriter.h"
#include "OutfitMessage.h"
#include "OwnItemMessages.h"
#include "ProfileMsg.h"
#include "RoomStateFixture.h"
#include "StateScreenFixture.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/PopupRequests.h"
#include "dialog/angel/CarnieDlg.h"
#include "dialog/house/AvtDepartDlg.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "dialog/lobby/OptionDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "dialog/notice/FangGuaJiDlg.h"
#include "dialog/rainbow/RainbowDlg.h"
#include "gamedata/house/HouseRoomData.h"
#include "dialog/refine/RefineDlg.h"
#include "dialog/room/MusicSelDlg.h"
#include "dialog/room/RoomNameEditDlg.h"
#include "dialog/room/TheBossDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/FreeModeState.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "sound/SysMusic.h"
#include "state/hall/StateCommunityHall_local.h"

namespace {

// --- the start decisions -----------------------------------------------------------------------

RoomStartSeat Seat(uint8_t team, uint8_t gender = 0, bool partner = true) {
    return {true, team, gender, partner};
}

TEST(RoomStart, EveryKindAndTeamModeDecidesRequestClassOrRefusal) {
    const RoomStartSeat E{};
    const struct {
        const char*                  name;
        uint8_t                      kind, teamMode, showTime;
        bool                         partnerChannel;
        std::array<RoomStartSeat, 6> seats;
        uint16_t                     request;
        int32_t                      teamClass;
        const char*                  refusal;
    } cases[] = {
        {"normal: 2v2 and one free", 0, 0, 0, false, {Seat(1), Seat(1), Seat(2), Seat(2), Seat(0), E}, MSG_ROOM_START, 1, nullptr},
        {"normal: 2 against 1", 0, 0, 0, false, {Seat(1), Seat(1), Seat(2), E, E, E}, 0, -1, "无法开局,请检查组队是否正确！"},
        {"normal: six free", 0, 0, 0, false, {Seat(0), Seat(0), Seat(0), Seat(0), Seat(0), Seat(0)}, MSG_ROOM_START, 0, nullptr},
        {"normal: three teams of two", 0, 0, 0, false, {Seat(1), Seat(1), Seat(2), Seat(2), Seat(3), Seat(3)}, MSG_ROOM_START, 3, nullptr},
        {"normal: 3v3", 0, 11, 0, false, {Seat(1), Seat(1), Seat(1), Seat(3), Seat(3), Seat(3)}, MSG_ROOM_START, 2, nullptr},
        {"ShowTime with a team", 0, 0, 1, false, {Seat(0), Seat(1), E, E, E, E}, 0, -1, "ShowTime模式不能组队游戏，请检查组队情况"},
        {"ShowTime all free", 0, 0, 1, false, {Seat(0), Seat(0), E, E, E, E}, MSG_ROOM_START, 0, nullptr},
        {"PK goes to the team start", 0, 1, 0, false, {Seat(1), Seat(2), E, E, E, E}, MSG_ROOM_START_TEAM, -1, nullptr},
        {"family badge goes to the team start", 4, 7, 0, false, {Seat(1), E, E, E, E, E}, MSG_ROOM_START_TEAM, -1, nullptr},
        {"couple: two pairs", 0, 2, 0, false, {Seat(1, 1), Seat(1, 0), Seat(2, 1), Seat(2, 0), E, E}, MSG_ROOM_START_COUPLE, -1, nullptr},
        {"couple: three players", 0, 2, 0, false, {Seat(1, 1), Seat(1, 0), Seat(2, 1), E, E, E}, 0, -1, "情侣模式组队不正确!"},
        {"couple: three players, partner channel", 0, 2, 0, true, {Seat(1, 1), Seat(1, 0), Seat(2, 1), E, E, E}, MSG_ROOM_START_COUPLE, -1, nullptr},
        {"couple: a free player, partner channel", 0, 2, 0, true, {Seat(1, 1), Seat(0, 0), E, E, E, E}, 0, -1, "情侣模式组队不正确!"},
        {"couple: two men in a team", 0, 2, 0, false, {Seat(1, 1), Seat(1, 1), E, E, E, E}, 0, -1, "情侣模式组队不正确!"},
        {"fierce: 1v1", 0, 5, 0, false, {Seat(1), Seat(2), E, E, E, E}, MSG_ROOM_START, 0, nullptr},
        {"fierce: 2v2", 0, 5, 0, false, {Seat(1), Seat(1), Seat(3), Seat(3), E, E}, MSG_ROOM_START, 1, nullptr},
        {"fierce: three teams of two", 0, 5, 0, false, {Seat(1), Seat(1), Seat(2), Seat(2), Seat(3), Seat(3)}, 0, -1, "组队情况不正确！本模式只适用1v1、2v2、3v3，请选择相应的队伍！"},
        {"fierce: one team and one free", 0, 5, 0, false, {Seat(1), Seat(0), E, E, E, E}, 0, -1, "组队情况不正确！本模式只适用1v1、2v2、3v3，请选择相应的队伍！"},
        {"pet dance: a dancer without partner", 0, 6, 0, false, {Seat(0), Seat(0, 0, false), E, E, E, E}, 0, 0, "伙伴模式无法开启"},
        {"pet dance: partners, teams uneven", 0, 6, 0, false, {Seat(1), Seat(2), Seat(2), E, E, E}, 0, 0, "伙伴模式无法开启，请检查组队情况"},
        {"pet dance: partners, free", 0, 6, 0, false, {Seat(0), Seat(0), E, E, E, E}, MSG_ROOM_START, 0, nullptr},
        {"gem battle: 1v1", 0, 8, 0, false, {Seat(1), Seat(3), E, E, E, E}, MSG_ROOM_START, 1, nullptr},
        {"gem battle: 3v3", 0, 8, 0, false, {Seat(1), Seat(1), Seat(1), Seat(2), Seat(2), Seat(2)}, MSG_ROOM_START, 2, nullptr},
        {"gem battle: uneven", 0, 8, 0, false, {Seat(1), Seat(2), Seat(2), E, E, E}, 0, 0, "无法开局,请检查组队是否正确！"},
        {"beat battle: 2v2", 1, 3, 0, false, {Seat(1), Seat(1), Seat(2), Seat(2), E, E}, MSG_ROOM_START, 1, nullptr},
        {"beat battle: uneven", 1, 3, 0, false, {Seat(1), Seat(2), E, E, E, E}, 0, -1, "无法开局,请检查组队是否正确！"},
        {"monster hunt: no check", 2, 0, 0, false, {Seat(1), Seat(2), Seat(2), E, E, E}, MSG_ROOM_START, 0, nullptr},
        {"team nine: no check", 3, 9, 0, false, {Seat(1), E, E, E, E, E}, MSG_ROOM_START, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoomStartInputs in;
        in.roomKind       = c.kind;
        in.teamMode       = c.teamMode;
        in.teamMode4      = c.showTime;
        in.partnerChannel = c.partnerChannel;
        in.seats          = c.seats;
        const RoomStartPlan plan = PlanRoomStart(in);
        EXPECT_FALSE(plan.internalError);
        EXPECT_EQ(plan.request, c.request);
        EXPECT_EQ(plan.teamClass, c.teamClass);
        EXPECT_STREQ(plan.refusal, c.refusal);
    }
}

TEST(RoomStart, ModesTheRoomCannotStartAreInternalErrorsAndSendNothing) {
    for (const auto& [kind, mode] : {std::pair{0, 3}, {0, 4}, {4, 9}, {0, 10}, {0, 12}, {3, 0}, {7, 0}}) {
        RoomStartInputs in;
        in.roomKind = static_cast<uint8_t>(kind);
        in.teamMode = static_cast<uint8_t>(mode);
        const RoomStartPlan plan = PlanRoomStart(in);
        EXPECT_TRUE(plan.internalError) << kind << "/" << mode;
        EXPECT_EQ(plan.request, 0) << kind << "/" << mode;
    }
}

TEST(RoomStart, BalanceClassesCountPairsAndTriples) {
    const struct {
        RoomTeamCounts t;
        int32_t        a, b;
    } cases[] = {
        {{0, 2, 2, 2}, 3, 3}, {{1, 2, 2, 0}, 1, 1}, {{0, 3, 3, 0}, 2, 2},
        {{0, 1, 1, 0}, 1, 0}, {{4, 1, 1, 2}, 1, 0}, {{6, 0, 0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoomBalanceClassA(c.t), c.a) << c.t.a << c.t.b << c.t.c;
        EXPECT_EQ(RoomBalanceClassB(c.t), c.b) << c.t.a << c.t.b << c.t.c;
    }
}

TEST(RoomStart, TeamStartsDrawSongsWithoutRepeatsAndOrderTheTeams) {
    const RoomStartSeat E{};
    std::vector<int32_t> draws;
    const auto draw = [&draws](int32_t n) {
        draws.push_back(n);
        return n - 1;  // always the last one left
    };
    const char* refusal = nullptr;
    const std::array<RoomStartSeat, 6> six = {Seat(2), Seat(1), Seat(2), Seat(1), Seat(2), Seat(1)};
    const auto start = PlanRoomPkStart(six, {11, 12, 13, 14, 15, 16}, draw, &refusal);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->songs, (std::array<int32_t, 5>{16 + 0xFFFFFF, 15 + 0xFFFFFF, 14 + 0xFFFFFF,
                                                     13 + 0xFFFFFF, 12 + 0xFFFFFF}));
    EXPECT_EQ(draws, (std::vector<int32_t>{6, 5, 4, 3, 2, 3, 3}));
    // The first seat of each team swapped with its last.
    EXPECT_EQ(start->seats, (std::array<uint8_t, 6>{4, 2, 0, 5, 3, 1}));

    draws.clear();
    const std::array<RoomStartSeat, 6> four = {Seat(1), Seat(3), E, Seat(1), Seat(3), E};
    const auto pair = PlanRoomPkStart(four, {7, 8, 9}, [](int32_t) { return 0; }, &refusal);
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->songs[3], 16777214);
    EXPECT_EQ(pair->songs[4], 16777214);
    EXPECT_EQ(pair->seats, (std::array<uint8_t, 6>{0, 3, 1, 4, 255, 255}));

    const struct {
        const char*                  name;
        std::array<RoomStartSeat, 6> seats;
        size_t                       pool;
        const char*                  refusal;
    } refused[] = {
        {"five players", {Seat(1), Seat(1), Seat(1), Seat(2), Seat(2), E}, 9, "2v2或者3v3,请检查参加人数!"},
        {"one free of six", {Seat(1), Seat(1), Seat(1), Seat(0), Seat(0), Seat(0)}, 9, "男女PK模式下同组性别必须相同！"},
        {"a third team", {Seat(1), Seat(2), Seat(3), Seat(1), E, E}, 9, "男女PK模式下同组性别必须相同！"},
        {"four against two", {Seat(1), Seat(1), Seat(1), Seat(1), Seat(2), Seat(2)}, 9, "男女PK模式下同组性别必须相同！"},
        {"a pool under the picks", {Seat(1), Seat(1), Seat(1), Seat(2), Seat(2), Seat(2)}, 4, nullptr},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        int32_t calls = 0;
        const auto none = PlanRoomPkStart(c.seats, std::vector<int32_t>(c.pool, 5),
                                          [&calls](int32_t) { return ++calls, 0; }, &refusal);
        EXPECT_FALSE(none.has_value());
        EXPECT_STREQ(refusal, c.refusal);
        EXPECT_EQ(calls, 0) << "a refused start draws nothing";
    }
}

// --- the settings --------------------------------------------------------------------------------

TEST(RoomSettings, SkinArrowsStepWithinEachPlayStyle) {
    const struct {
        uint8_t style, teamMode, kind;
        int32_t from;
        bool    up;
        int32_t to;
    } cases[] = {
        {5, 0, 0, 10, true, 12},  {5, 0, 0, 12, false, 10}, {5, 0, 0, 0, false, 12},
        {5, 0, 0, 12, true, 12},  {6, 0, 0, 0, false, 24},  {6, 0, 0, 10, true, 12},
        {4, 0, 0, 0, false, 4},   {4, 0, 0, 4, true, 4},    {3, 0, 0, 5, true, 5},
        {0, 0, 0, 11, true, 11},  {0, 0, 0, 0, false, 11},  {0, 5, 0, 0, false, 10},
        {2, 8, 0, 10, true, 10},  {0, 0, 4, 0, false, 10},  {1, 0, 0, 11, true, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StepRoomNoteSkin(c.style, c.teamMode, c.kind, c.from, c.up), c.to)
            << "style " << int(c.style) << " team " << int(c.teamMode) << " from " << c.from;
    }
}

TEST(RoomSettings, ModeLabelsFollowStyleThenTeamMode) {
    const struct {
        uint8_t teamMode, style, showTime;
        int32_t label;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 2, 0, 3}, {0, 3, 0, 7}, {0, 4, 0, 8},
                 {0, 5, 0, 9}, {7, 5, 0, 11}, {8, 0, 0, 12}, {11, 3, 0, 13}, {0, 0, 1, 4},
                 {5, 0, 1, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoomModeLabel(c.teamMode, c.style, c.showTime), c.label)
            << int(c.teamMode) << "/" << int(c.style) << "/" << int(c.showTime);
    }
}

// --- seat places ---------------------------------------------------------------------------------

TEST(RoomSeats, SpectatorsStandByTableFormAndGenderAndSmallFormsTurn) {
    const struct {
        const char* name;
        int32_t     seat;
        uint8_t     form;
        bool        male;
        uint8_t     setKind, house, houseSet;
        Vec3        at;
        float       turn;
    } cases[] = {
        {"play seat", 2, 255, true, 0, 0, 0, {19, -15, -19}, 0},
        {"default set, female", 7, 255, false, 0, 0, 0, {3, 0, 13}, 0},
        {"default set, male", 7, 255, true, 0, 0, 0, {3, 0, 12}, 0},
        {"set 1, male", 14, 255, true, 1, 0, 0, {124, 0, -158}, 0},
        {"sets 9-11", 10, 254, false, 10, 0, 0, {135, 0, 110}, 0},
        {"sets 12-13", 10, 0, true, 13, 0, 0, {0.5f, 0, 356}, 0},
        {"form 3 stands as its own outfit", 7, 3, true, 0, 0, 0, {3, 0, 12}, 0},
        {"small form 1 on seat 7", 7, 1, true, 0, 0, 0, {-1, 0, 1}, -129},
        {"small form 4 on seat 15", 15, 4, false, 0, 0, 0, {144, 0, -111}, 109},
        {"small form on seat 9 does not turn", 9, 2, false, 0, 0, 0, {-77, 0, 18}, 0},
        {"house set 2", 8, 255, true, 0, 1, 2, {55, 0, 180}, 0},
        {"house small form on seat 10", 10, 2, true, 0, 1, 3, {-88, 0, 166}, 50},
        {"house play seat", 1, 255, true, 0, 1, 1, {-126, 0, -85}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RoomSeatPoint p = RoomSeatStandPoint(c.seat, c.form, c.male, c.setKind, c.house, c.houseSet);
        EXPECT_FLOAT_EQ(p.at.x, c.at.x);
        EXPECT_FLOAT_EQ(p.at.y, c.at.y);
        EXPECT_FLOAT_EQ(p.at.z, c.at.z);
        EXPECT_FLOAT_EQ(p.turn, c.turn);
    }
}

TEST(RoomSeats, FurnitureAndWalkScenesOnlyForTheirTables) {
    Vec3 at{};
    ASSERT_TRUE(RoomFurniturePoint(40, 5, false, &at));
    EXPECT_EQ(at.x, 24.0f);
    EXPECT_EQ(at.z, 97.0f);
    ASSERT_TRUE(RoomFurniturePoint(41, 2, false, &at));
    EXPECT_EQ(at.x, -221.0f);
    ASSERT_TRUE(RoomFurniturePoint(39, 7, true, &at));
    EXPECT_EQ(at.x, 68.0f);
    EXPECT_FALSE(RoomFurniturePoint(38, 0, false, &at));
    EXPECT_FALSE(RoomFurniturePoint(40, 8, false, &at));
    EXPECT_EQ(RoomWalkScene(9, 0, 0), 46);
    EXPECT_EQ(RoomWalkScene(12, 0, 0), 44);
    EXPECT_EQ(RoomWalkScene(101, 0, 0), 255);
    EXPECT_EQ(RoomWalkScene(3, 0, 0), 52);
    EXPECT_EQ(RoomWalkScene(9, 1, 3), 41);
    EXPECT_EQ(RoomWalkScene(9, 1, 7), 46) << "a house set without tables walks as a room";
}

// --- the state on its screen ---------------------------------------------------------------------

class CClosingDialog final : public CDialogBase {};

class StateRoom : public CRoomStateFixture {
protected:
    StateRoom() { m_players.GetLocalPlayer()->gMoney = 30000; }

    void Sit(int seat, uint8_t team = 0) {
        m_seats[seat].teamByte = team;
        CRoomStateFixture::Sit(seat);
    }
    // The first frame's item-show ask goes, so what a test sends next stands alone.
    void SkipFirstFrame() {
        Step(0);
        m_net->sent.clear();
    }
    void FinishFade() {
        for (int i = 0; i < 80 && m_background.GetRequestedId() == STATE_NONE; ++i) {
            Step(50);
        }
    }
};

// A note-settings block of one byte throughout.
std::vector<uint8_t> Block(uint8_t fill) {
    return std::vector<uint8_t>(NOTE_SETTINGS_SIZE, fill);
}

TEST_F(StateRoom, TheLayoutHasEveryControlTheRoomNames) {
    Sit(0);
    Sit(1);
    Enter();
    // Numbered controls: the stem with "%d" and the first and last number.
    const struct {
        const char* name;
        int         first, last;
    } numbered[] = {
        {"AvatarCtl%d", 1, 6},      {"AvatarView%d", 1, 6},         {"AvatarDatoutie%d", 1, 6},
        {"AvatarName%d", 0, 5},     {"AvatarAngel%d", 0, 5},        {"AvatarAngelValue%d", 0, 5},
        {"AvatarAngelXin%d", 0, 5}, {"AvatarNameLabel%d", 0, 5},    {"AvatarAngelLabel%d", 0, 5},
        {"Friend%d", 0, 5},         {"FriendValue%d", 0, 5},        {"close%d", 0, 5},
        {"master%d", 0, 5},         {"charready%d", 0, 5},          {"havepet%d", 0, 5},
        {"paduser%d", 0, 5},        {"lightha%d", 0, 5},            {"lighthb%d", 0, 5},
        {"lightla%d", 0, 5},        {"lightlb%d", 0, 5},            {"attacker%d", 0, 5},
        {"defender%d", 0, 5},       {"Cheerband%d", 0, 11},         {"scene%d", 0, 36},
        {"mode%d", 1, 14},          {"RoomKXMode%d", 0, 9},         {"hiteft%d", 0, 12},
        {"NUVO_hiteft%d", 0, 24},   {"drumsound%d", 0, 4},          {"DAtest%d", 0, 2},
        {"DAContent%d", 0, 15},     {"type%d", 0, 14},              {"price%d", 0, 14},
        {"AFitemPic_%d", 0, 3},     {"lbl_huntcard_open%d", 0, 2},  {"lbl_huntcard_close%d", 0, 2},
        {"nvm_ring_%d", 1, 6},      {"Avt_HonourFull_%d", 0, 9},    {"win%d", 1, 4},
    };
    for (const auto& n : numbered) {
        for (int i = n.first; i <= n.last; ++i) {
            const std::string name = hall::Named(n.name, i);
            EXPECT_NE(m_ui.FindControl(name), nullptr) << name;
        }
    }
    for (const char* name :
         {"start", "ready", "cancel_ready", "look", "play", "leaveroom", "teamA", "teamB", "teamC",
          "teamFreedom", "eftpre", "eftnext", "songpre", "songnext", "chose", "chose_list",
          "CurChose", "Lean", "Normal", "disabble", "revdis", "songname", "songid", "songbpm",
          "songlevel", "songspeed", "songDifficulty", "song's Bmp", "dancemode1", "hiteftname",
          "roomname", "sc_xuanwu", "sc_heibai", "scene_Space", "scene_Hunter", "randomscene",
          "mode7_hard", "WinRoomModeQel", "WinRoomModeKX", "WinRoomModeNUVO", "RoomNUVOMode0",
          "WinRoomModeDegree", "LbDegreeMode", "NewSign4Degree", "winAngelDA", "HunterPanel",
          "NormalPanel", "win_hunttool", "win_catchball", "lbl_catchball", "lbl_catchballname",
          "lbl_catchballcount", "btn_catchball_prev", "btn_catchball_next", "winItem",
          "winItemtype", "sellattack", "attacktype", "selldefend", "defendtype", "sellfree",
          "freetype", "GB_remain", "juese", "Itemhide", "Itemshow", "isAuto", "notAuto", "ItemBG",
          "ziyouBG", "AngleFlowerPanel", "AFinfo", "AFitemNum", "AFinfoHide", "AFinfoShow",
          "AFitemLeft", "AFitemRight", "AFUseLeft", "AFUseRight", "ButtonMoveUpHelp", "wintime",
          "time_minute", "time_second", "wintime2", "time_minute2", "time_second2", "RoomLabel18",
          "RoomLabel216", "servername", "channelnum", "roomid", "uidisplay", "uihide", "shortcut",
          "ChatEdit", "ChatSendButton", "expression1", "LoudSpeaker", "chatmode",
          "friendchatmode", "Familychatmode", "AllChatList", "FriendChatList", "FamilyChatList",
          "winRecord", "OpenRecord", "CloseRecord", "RecordChatList", "songselect",
          "changeroomname", "setting", "RoomPet", "babytest", "tools", "invite", "WingButton",
          "BangleButton", "NotesButton", "NotesButtonFlash", "ClosetButton", "help",
          "roomexchange", "roomangel", "CohabitInfos", "TheBoss", "MusicName", "winletter",
          "LetterEft", "CheerbandAmount", "colorletter1", "colorletter2", "Cairen", "Fmwar",
          "Friendroom", "LTRoom", "SwMas", "unnamed3", "Lab_showMsg", "Win_HonourPanel",
          "Scr_HonourFullList", "nvm_ring1_left", "nvm_ring1_right", "nvm_ring2_left",
          "nvm_ring2_right", "nvm_ring_name1", "nvm_ring_name2", "win_nvm_ring", "NoticeDlg",
          "State-Label", "Dialog-Close"}) {
        EXPECT_NE(m_ui.FindControl(name), nullptr) << name;
    }
    for (const char* effect :
         {"tranwin11", "tranwin12", "tranwin21", "tranwin22", "tranwin31", "tranwin32",
          "ui_tranwin11", "ui_tranwin12", "ui_tranwin21", "ui_tranwin22", "ui_tranwin31",
          "ui_tranwin32", "tranhelp1", "tranhelp2", "tranwin52", "AlphaTran"}) {
        EXPECT_NE(m_ui.FindEffect(effect), nullptr) << effect;
    }
}

TEST_F(StateRoom, StartSendsTheSpeedFirstThenTheRequestOrARefusal) {
    Sit(0);
    Sit(1, 1);
    m_room.m_ownSeat = 0;
    Enter();
    m_state->OnStartButtonClick(nullptr);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_NOTE_SPEED});
    EXPECT_EQ(BoxText(), "无法开局,请检查组队是否正确！");
    m_net->sent.clear();
    m_seats[1].teamByte = 0;
    m_state->OnStartButtonClick(nullptr);
    EXPECT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_ROOM_NOTE_SPEED, MSG_ROOM_START}));
    EXPECT_EQ(m_room.m_teamBalance, 0);
}

TEST_F(StateRoom, TheDropQuestionHoldsTheStartUntilItIsAnswered) {
    Sit(0);
    Sit(1);
    m_room.m_ownSeat = 0;
    Enter();
    SkipFirstFrame();
    m_config.m_flowerEventValue = 3;  // the hall heard of the flower event
    Click("AFitemRight");  // the flowers, paid in G
    m_state->OnStartButtonClick(nullptr);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_NOTE_SPEED});
    EXPECT_EQ(BoxKind(), 3);
    EXPECT_NE(BoxText().find("20000G"), std::string::npos) << BoxText();

    m_ui.GetMessageBox()->m_onAnswer.Invoke(1);  // OK
    m_net->sent.clear();
    Step();
    ASSERT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_ROOM_NOTE_SPEED, MSG_ROOM_START}));
    CMsg start = m_net->sent[1];
    uint8_t kind = 0, currency = 9;
    MsgReadByte(start, kind);
    MsgReadByte(start, currency);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(currency, 0);

    m_state->OnStartButtonClick(nullptr);
    m_ui.GetMessageBox()->m_onAnswer.Invoke(2);  // Cancel
    m_net->sent.clear();
    Step();
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_NOTE_SPEED});
    EXPECT_FALSE(m_state->IsDropAnswerPending());
    m_net->sent.clear();
    Step();
    EXPECT_TRUE(m_net->sent.empty());

    // Not enough money says so and asks nothing.
    Click("AFitemLeft");
    Click("AFitemLeft");  // round to the advanced bag
    m_state->OnStartButtonClick(nullptr);
    EXPECT_EQ(BoxText(), "没有足够的货币，支付所选物品！");
}

TEST_F(StateRoom, TheBouquetPackIsNeverCheckedAndTravelsAsFiftyOnlyWhenReadying) {
    Sit(0);
    Sit(1);
    Enter();
    m_room.m_dropKind        = 1;
    m_room.m_dropCurrency    = 3;
    m_room.m_giftPackAllowed = 1;
    m_state->ShowDropItemPanel();
    m_state->OnReadyButtonClick(nullptr);
    m_room.m_ownSeat = 0;
    m_state->OnStartButtonClick(nullptr);
    ASSERT_EQ(m_net->SentIds(),
              (std::vector<uint16_t>{MSG_ROOM_READY_REQUEST, MSG_ROOM_NOTE_SPEED, MSG_ROOM_START}));
    CMsg ready = m_net->sent[0];
    uint8_t speed = 0, kind = 0, currency = 0;
    MsgReadByte(ready, speed);
    MsgReadByte(ready, kind);
    MsgReadByte(ready, currency);
    EXPECT_EQ(currency, 50);
    CMsg start = m_net->sent[2];
    MsgReadByte(start, kind);
    MsgReadByte(start, currency);
    EXPECT_EQ(currency, 3);
}

TEST_F(StateRoom, TheStartAckFillsTheRecordAndLeavesForPlayAfterTheFade) {
    Sit(0);
    Sit(1);
    m_seats[1].inputDevice = 1;
    ReceiveOwnProfile(m_players, "p1", INPUT_DEVICE_KEYBOARD);  // a keyboard player
    Enter();
    MsgWriter body(MSG_ROOM_START_ACK);
    body.i32(0).u8(1).bytes(Block(0xA1)).bytes(Block(0xB2));  // the result, the start flag
    Deliver(body.Truncated(1));
    EXPECT_EQ(m_state->GetNextState(), -1) << "a short acknowledgement changes nothing";
    EXPECT_TRUE(m_room.m_noteSettings[0].empty());

    Deliver(body.Get());
    EXPECT_EQ(m_state->GetNextState(), ROOM_STATE_PLAY);
    ASSERT_EQ(m_room.m_noteSettings[0].size(), NOTE_SETTINGS_SIZE);
    EXPECT_EQ(m_room.m_noteSettings[0][0], 0xB2) << "a keyboard player takes the keyboard block";
    EXPECT_EQ(m_room.m_startFlags[0], 1);
    EXPECT_EQ(m_room.m_startFlags[1], 1);
    EXPECT_EQ(m_room.GetGamePhase(), 0);
    EXPECT_EQ(m_room.m_startNicknames[0], "p0");
    EXPECT_EQ(m_room.m_startSeatBytes[1], 1);
    EXPECT_EQ(BoxText(), "游戏开始……");
    EXPECT_EQ(m_background.GetRequestedId(), STATE_NONE) << "not before the fade is over";
    FinishFade();
    EXPECT_EQ(m_background.GetRequestedId(), ROOM_STATE_PLAY);
}

// Every start that leads to play begins the game, so the song's end is reported at its results:
// the room record's game phase is 3 until a game begins and again once the results are read.
TEST_F(StateRoom, TheCoupleAndHuntStartsBeginTheGameAsTheOrdinaryStartDoes) {
    Sit(0);
    Sit(1);
    Enter();
    MsgWriter body;
    body.i32(0).u8(0).bytes(Block(0xA1)).bytes(Block(0xB2));  // the result, the start flag
    for (const uint16_t id :
         {MSG_ROOM_START_COUPLE_ACK, MSG_ROOM_START_HUNT_COUPLE_ACK, MSG_ROOM_START_HUNT_ACK}) {
        SCOPED_TRACE(id);
        m_room.SetGamePhase(3);
        Deliver(body.As(id));
        EXPECT_EQ(m_room.GetGamePhase(), 0);
        EXPECT_EQ(m_state->GetNextState(), ROOM_STATE_PLAY);
    }
}

TEST_F(StateRoom, AHuntStartHoldsTheMonsterItNamesWhenTheBookKnowsIt) {
    Sit(0);
    Sit(1);
    m_room.m_roomKind = ROOM_KIND_MONSTER_HUNT;
    Enter();
    const auto body = [](int32_t kind, int32_t life) {
        // A hunt carries the keyboard block only.
        return MsgWriter(MSG_ROOM_START_ACK).i32(0).u8(0).bytes(Block(0xB2)).i32(kind).i32(life);
    };
    Deliver(body(CMonsterHuntMgr::FIRST_MONSTER + 2, 400).Truncated(1));
    EXPECT_EQ(m_room.m_monster.GetMonster(), nullptr) << "a short start holds no monster";
    EXPECT_EQ(m_room.m_monster.GetLife(), -1);

    const struct {
        const char* name;
        int32_t     kind, life;
        int32_t     heldKind, heldLife;
    } cases[] = {
        {"a known kind", CMonsterHuntMgr::FIRST_MONSTER + 2, 400, CMonsterHuntMgr::FIRST_MONSTER + 2, 400},
        {"the last kind replaces it", CMonsterHuntMgr::LAST_MONSTER, 90, CMonsterHuntMgr::LAST_MONSTER, 90},
        {"an unknown kind keeps it", CMonsterHuntMgr::LAST_MONSTER + 1, 7, CMonsterHuntMgr::LAST_MONSTER, 90},
        {"no kind keeps it", 0, 7, CMonsterHuntMgr::LAST_MONSTER, 90},
    };
    for (const auto& c : cases) {
        Deliver(body(c.kind, c.life).Get());
        const RoomMonster* const held = m_room.m_monster.GetMonster();
        ASSERT_NE(held, nullptr) << c.name;
        EXPECT_EQ(held->record.kind, c.heldKind) << c.name;
        EXPECT_EQ(held->life, c.heldLife) << c.name;
        EXPECT_EQ(held->record.baseItems[1], c.heldKind + 50891) << c.name << ": the monster is its hair";
        EXPECT_EQ(m_room.m_noteSettings[0][0], 0xB2) << c.name;
    }
    EXPECT_EQ(m_state->GetNextState(), ROOM_STATE_PLAY);
}

TEST_F(StateRoom, TeamModeFiveTablesAreCheckedAgainstTheBody) {
    Sit(0);
    Sit(1);
    m_room.m_teamMode = 5;
    Enter();
    MsgWriter whole(MSG_ROOM_START_ACK);
    whole.i32(0).u8(0).bytes(Block(1)).bytes(Block(2)).u8(3).u8(4);  // rows, columns
    whole.bytes(std::vector<uint8_t>(12, 7));
    Deliver(whole.Truncated(1));
    EXPECT_EQ(m_state->GetNextState(), -1);
    Deliver(whole.Get());
    EXPECT_EQ(m_room.m_teamMode5Table, std::vector<uint8_t>(12, 7));
    EXPECT_EQ(m_room.m_tableWidth, 4);
}

TEST_F(StateRoom, ATeamStartReordersThePlaySeatsAndKeepsFiveRounds) {
    for (int seat = 0; seat < 6; ++seat) {
        Sit(seat);
    }
    m_room.m_ownSeat    = 0;
    m_room.m_masterSeat = 3;
    Enter();
    MsgWriter body(MSG_ROOM_START_TEAM_ACK);
    body.i32(0).u8(1).i32(6);  // one round more than the record keeps
    for (uint8_t round = 0; round < 6; ++round) {
        body.bytes(Block(round));
    }
    for (int32_t song = 1; song <= 4; ++song) {
        body.i32(song + 0xFFFFFF);
    }
    body.i32(INT32_MIN);  // far below the mark: wraps as the server's numbers do
    body.u8s({3, 255, 0, 1, 2, 4});
    body.u8(2);  // difficulty
    CPlayerInfo* const old3 = &m_seats[3];
    Deliver(body.Get());
    EXPECT_EQ(m_room.GetSeatPlayer(0), old3);
    EXPECT_EQ(m_room.GetSeatPlayer(1), nullptr);
    EXPECT_EQ(m_room.m_ownSeat, 2);
    EXPECT_EQ(m_room.m_masterSeat, 0);
    EXPECT_EQ(m_room.GetSeatState(1), SEAT_OCCUPIED) << "the seat states stay";
    EXPECT_EQ(m_room.m_noteSettings[4][0], 4);
    EXPECT_EQ(m_room.m_roundSongs, (std::array<int32_t, 5>{1, 2, 3, 4, 2130706433}));
    EXPECT_EQ(m_room.m_difficulty, 2);
    EXPECT_EQ(m_state->GetNextState(), ROOM_STATE_PLAY);
}

TEST_F(StateRoom, RefusedStartsCheckStartAgainAndShowTheirText) {
    Sit(0);
    Sit(1);
    Enter();
    auto* const start = m_ui.FindControlAs<Ctl2D::CCtl3StateButton>("start");
    const struct {
        int32_t     code;
        std::string text;
    } cases[] = {{1, "无法开局,有人尚未准备!"}, {5, ""}, {8, "房间内人数少于3人，请先邀请其他玩家"},
                 {10, "无法生成怪兽数据！"}, {11, ""}};
    for (const auto& c : cases) {
        m_ui.CloseMessageBox();
        start->SetChecked(false);
        Deliver(IntsMsg(MSG_ROOM_START_ACK, {c.code}));
        EXPECT_TRUE(start->IsChecked()) << c.code;
        EXPECT_EQ(BoxText(), c.text) << c.code;
    }
    EXPECT_EQ(m_state->GetNextState(), -1);
}

TEST_F(StateRoom, TheCountdownTicksNineTimesThenOnlyTheMasterStarts) {
    const struct {
        const char* name;
        bool        master, partnerChannel;
    } cases[] = {{"master", true, true}, {"other", false, true}, {"normal channel", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool master = c.master && c.partnerChannel;  // who starts
        Sit(0);
        Sit(1);
        m_room.m_ownSeat     = c.master ? 0 : 1;
        m_room.m_channelKind = c.partnerChannel ? CHANNEL_KIND_PARTNER : 0;
        Enter();
        Deliver(CMsg(MSG_ROOM_COUNTDOWN));
        std::vector<int32_t> counters;
        for (int i = 0; i < 31 * 4; ++i) {
            Step(250);
            if (counters.empty() || counters.back() != m_state->GetCountdownTicks()) {
                counters.push_back(m_state->GetCountdownTicks());
            }
        }
        const std::vector<int32_t> ticks = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1};
        EXPECT_EQ(counters, c.partnerChannel ? ticks : std::vector<int32_t>{9});
        const auto ids = m_net->SentIds();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), MSG_ROOM_NOTE_SPEED), master ? 1 : 0);
        EXPECT_EQ(m_state->IsCountdownFired(), master);
    }
}

TEST_F(StateRoom, LeavingAsksTheServerUnlessReadyOrInAPartnerChannel) {
    Sit(0);
    Sit(1);
    Enter();
    m_seats[1].readyByte = 1;
    m_state->OnLeaveButton(nullptr);
    EXPECT_TRUE(m_net->sent.empty()) << "a ready player who is not the master stays";
    m_seats[1].readyByte = 0;
    m_state->OnEscape();  // no dialog open: the leave button
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_LEAVE});
    EXPECT_EQ(BoxText(), "退回大厅……");

    // The reply waits for the first leave effect, then for the fade.
    Deliver(MsgWriter(MSG_ROOM_LEAVE_REPLY).i32(0).u8(0).Get());
    EXPECT_EQ(m_state->GetNextState(), ROOM_STATE_HALL);
    EXPECT_FALSE(m_state->IsLeaveNow());
    for (int i = 0; i < 40 && !m_state->IsLeaveNow() && m_background.GetRequestedId() == STATE_NONE; ++i) {
        Step(50);
    }
    FinishFade();
    EXPECT_EQ(m_background.GetRequestedId(), ROOM_STATE_HALL);
}

TEST_F(StateRoom, ALeaveReplyWithTheUiHiddenLeavesAtOnce) {
    Sit(0);
    Sit(1);
    Enter();
    m_ui.FindControl("uidisplay")->Show(true);
    Deliver(MsgWriter(MSG_ROOM_LEAVE_REPLY).i32(0).u8(0).Get());
    EXPECT_TRUE(m_state->IsLeaveNow());
}

// A song leaves the room record without seats; the server seats the player again with its
// snapshot, which arrives once the room is built. Whether the results closed through OK or by
// themselves, the player stays in the room and sees it again.
TEST_F(StateRoom, BackFromASongTheRoomWaitsForTheSnapshotAndBuildsItsSeatsThen) {
    m_room.m_ownSeat = ROOM_NONE;
    Enter();
    EXPECT_EQ(m_state->GetNextState(), -1) << "no seat yet is no removal";
    EXPECT_EQ(m_state->GetSeatAvatar(1), nullptr);

    Sit(0);
    Sit(1, 2);
    m_room.m_ownSeat = 1;
    CMsg snapshot(MSG_ROOM_SNAPSHOT);
    m_state->OnMessage(snapshot);
    ASSERT_NE(m_state->GetSeatAvatar(1), nullptr);
    EXPECT_NE(m_state->GetSeatAvatar(0), nullptr);
    EXPECT_TRUE(Shown("ready"));
    EXPECT_TRUE(m_ui.FindControlAs<Ctl2D::CCtl3StateButton>("teamB")->IsChecked());
    for (int i = 0; i < 40; ++i) {
        Step(50);
    }
    EXPECT_EQ(m_state->GetNextState(), -1);
    EXPECT_EQ(m_background.GetRequestedId(), STATE_NONE);
}

TEST_F(StateRoom, ARemovalWithoutEveryLeaveEffectLeavesAtOnce) {
    Sit(0);
    Sit(1);
    Enter();
    m_ui.ForgetEffect("tranwin22", m_ui.FindEffect("tranwin22"));
    Deliver(CMsg(MSG_ROOM_REMOVED));
    EXPECT_TRUE(m_state->IsLeaveNow());
    EXPECT_EQ(m_state->GetNextState(), ROOM_STATE_HALL);
}

TEST_F(StateRoom, SeatStatesRedrawAndRemovalsTakeTheFigureDown) {
    Sit(0);
    Sit(1);
    Sit(3);
    Sit(9);
    Enter();
    ASSERT_NE(m_state->GetSeatAvatar(3), nullptr);
    ASSERT_NE(m_state->GetSeatAvatar(9), nullptr);
    Deliver(MsgWriter(MSG_ROOM_SEAT_STATE).u8(3).u8(3).Get());
    EXPECT_EQ(m_state->GetSeatAvatar(3), nullptr);
    EXPECT_NE(m_state->GetSeatAvatar(9), nullptr);
    EXPECT_FALSE(Shown("AvatarAngel3")) << "an empty play seat shows no plate";

    Deliver(MsgWriter(MSG_ROOM_SEAT_STATE).u8(9).u8(255).Get());
    EXPECT_EQ(BoxText(), "该玩家装备防踢卡，无法踢出舞台");
    EXPECT_NE(m_state->GetSeatAvatar(9), nullptr);
}

TEST_F(StateRoom, ASecondBuildCreatesNothingAndSeatMovesRebuildOnlyTheirSeats) {
    Sit(0);
    Sit(2);
    m_room.m_ownSeat = 2;
    Sit(13);
    m_seats[13].formByte = 1;
    Enter();
    CRoomAvatar* const figures[] = {m_state->GetSeatAvatar(0), m_state->GetSeatAvatar(2),
                                    m_state->GetSeatAvatar(13)};
    m_state->BuildSeatAvatars();
    EXPECT_EQ(m_state->GetSeatAvatar(0), figures[0]);
    EXPECT_EQ(m_state->GetSeatAvatar(2), figures[1]);
    EXPECT_FLOAT_EQ(figures[2]->yawDegrees, -45.0f) << "a small form on seat 13 turns";

    // The local player moves from play seat 2 to spectator seat 9, and his mark with him.
    EXPECT_TRUE(Shown("look"));
    ASSERT_NE(m_state->GetOwnMarker(2), nullptr);
    EXPECT_TRUE(m_state->GetOwnMarker(2)->IsShownFlag());
    Deliver(MsgWriter(MSG_ROOM_SEAT_MOVE).u8s({2, 9, 0, 0}).u8(1).u8(0).f32s({5, 0, 2}).Get());
    ASSERT_EQ(m_room.m_ownSeat, 9);
    EXPECT_EQ(m_state->GetSeatAvatar(2), nullptr);
    ASSERT_NE(m_state->GetSeatAvatar(9), nullptr);
    EXPECT_EQ(m_state->GetSeatAvatar(0), figures[0]) << "other seats keep their figures";
    EXPECT_FLOAT_EQ(m_state->GetSeatAvatar(9)->position.x, -51.0f);
    EXPECT_FALSE(Shown("look"));
    EXPECT_TRUE(Shown("play"));
    EXPECT_FALSE(Shown("AvatarName2"));
    EXPECT_FALSE(Shown("AvatarAngel2"));
    EXPECT_FALSE(m_state->GetOwnMarker(2)->IsShownFlag());

    m_state->OnMessage(MsgWriter(MSG_ROOM_SEAT_MOVE).u8s({0, 40, 0, 0}).Get());
    EXPECT_EQ(m_state->GetSeatAvatar(0), figures[0]) << "a seat past 15 is ignored";
}

TEST_F(StateRoom, WalksMoveOnlyOtherPlaySeatFigures) {
    Sit(0);
    Sit(1);
    Sit(8);
    Enter();
    const auto walk = [](uint8_t seat) {
        return MsgWriter(MSG_ROOM_WALK).u8(seat).u8(1).u8(0).f32s({30, 0, 40}).Get();
    };
    const struct {
        const char* name;
        uint8_t     seat;
        bool        interaction;
        bool        moved;
    } cases[] = {{"own seat", 1, false, false}, {"spectator seat", 8, false, false},
                 {"in an interaction", 0, true, false}, {"another player", 0, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_seats[c.seat].position[0] = 0.0f;
        if (CRoomAvatar* const a = m_state->GetSeatAvatar(c.seat)) {
            a->interaction = c.interaction ? 1 : 0;
        }
        m_room.m_ownWalkSeat = 99;
        CMsg msg = walk(c.seat);
        m_state->OnMessage(msg);
        EXPECT_EQ(m_room.m_ownWalkSeat, c.seat);
        EXPECT_EQ(m_seats[c.seat].position[0], c.moved ? 30.0f : 0.0f);
    }
}

// Another player's stop names a point the figure still walks to; at one behind it the figure
// stops where it stands.
TEST_F(StateRoom, AnotherPlayersStopEndsItsWalkAtTheReportedPoint) {
    Sit(0);
    Sit(1);
    Enter();
    const auto walk = [](uint8_t move, float z) {
        return MsgWriter(MSG_ROOM_WALK).u8(0).u8(0).u8(move).f32s({30, 0, z}).Get();
    };
    const struct {
        const char* name;
        float       stopZ, endZ;
    } cases[] = {{"ahead", 40.5f, 40.5f}, {"behind", 38.0f, 40.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Deliver(walk(0, 40.0f));
        Step();
        CRoomAvatar* const figure = m_state->GetSeatAvatar(0);
        ASSERT_NE(figure, nullptr);
        ASSERT_EQ(figure->walkState, 1);
        Deliver(walk(1, c.stopZ));
        Step();
        Step();
        EXPECT_EQ(figure->walkState, 0);
        EXPECT_FLOAT_EQ(figure->position.z, c.endZ);
        EXPECT_FLOAT_EQ(figure->position.x, 30.0f);
    }
}

TEST_F(StateRoom, TheSpectatorCameraPansSixtyUnitsASecondInsideItsBounds) {
    Sit(0);
    Sit(9);
    m_room.m_ownSeat = 9;
    Enter();
    const Vec3 start = m_state->GetFollowPoint();
    m_state->StartPanning(3);
    for (int i = 0; i < 10; ++i) {
        Step(100);
    }
    EXPECT_NEAR(m_state->GetFollowPoint().x, start.x + 60.0f, 0.01f);
    for (int i = 0; i < 100; ++i) {
        Step(100);
    }
    EXPECT_EQ(m_state->GetFollowPoint().x, 150.0f);
    m_state->StopPanning();

    // A wrap of the clock still steps forward a little.
    m_now = 0xFFFFFFF0u;
    m_state->StartPanning(1);
    Step(32);
    EXPECT_NEAR(m_state->GetFollowPoint().x, 150.0f - 32 * 0.06f, 0.01f);

    Vec3 far{-999.0f, 7.0f, 999.0f};
    CStateRoom::ClampSpectatorFocus(&far);
    EXPECT_EQ(far.x, -340.0f);
    EXPECT_EQ(far.y, 7.0f);
    EXPECT_EQ(far.z, 230.0f);
}

TEST_F(StateRoom, EscClosesTheRoomDialogFirstAndItGoesOnceClosed) {
    Sit(0);
    Sit(1);
    Enter();
    m_state->SetRoomDialog(std::make_unique<CClosingDialog>());
    m_state->OnEscape();
    EXPECT_TRUE(m_net->sent.empty()) << "Esc closed the dialog, not the room";
    for (int i = 0; i < 40 && m_state->GetRoomDialog() != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(m_state->GetRoomDialog(), nullptr);
}

TEST_F(StateRoom, EscClosesTheDialogsInTheRoomsOrderThenLeaves) {
    Sit(0);
    Sit(1);
    Enter();
    const auto open = [&](RoomDialog slot) {
        m_state->OpenDialog(slot, std::make_unique<CClosingDialog>());
        return m_state->GetDialog(slot);
    };
    m_state->SetRoomDialog(std::make_unique<CClosingDialog>());
    CDialogBase* const options = open(RoomDialog::Options);
    CDialogBase* const mail    = open(RoomDialog::Mail);
    m_state->OnEscape();
    EXPECT_TRUE(m_state->GetRoomDialog()->IsClosed()) << "the song or mode dialog goes first";
    EXPECT_FALSE(mail->IsClosed());
    EXPECT_FALSE(options->IsClosed());
    m_state->SetRoomDialog(nullptr);
    m_state->OnEscape();
    EXPECT_TRUE(mail->IsClosed()) << "the mail comes before the options";
    EXPECT_FALSE(options->IsClosed());
    m_state->OpenDialog(RoomDialog::Mail, nullptr);
    m_state->OnEscape();
    EXPECT_TRUE(options->IsClosed());
    m_state->OpenDialog(RoomDialog::Options, nullptr);
    // The carnival hub is not one Esc closes: it leaves as the leave button does.
    CDialogBase* const hub = open(RoomDialog::Carnie);
    m_state->OnEscape();
    EXPECT_FALSE(hub->IsClosed());
    ASSERT_EQ(m_net->sent.size(), 1u);
    EXPECT_EQ(m_net->sent[0].GetID(), MSG_ROOM_LEAVE);
}

TEST_F(StateRoom, ConstructionResetsTheRoomStateBytesAndKeepsAnOwnHouseOnlyAtHome) {
    m_room.m_roomStateBytes = {7, 7, 7, 7, 7};
    const struct {
        uint8_t houseRoom;
        int32_t houseId, ownHouse;
        bool    record;
    } cases[] = {{1, 77, 77, true}, {1, 77, 78, false}, {1, -1, -1, false}, {0, 77, 77, false}};
    CHouseRoomData house;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.houseId);
        m_room.m_houseRoom        = c.houseRoom;
        m_room.m_houseId          = c.houseId;
        house.m_info.m_houseId    = c.ownHouse;
        const CStateRoom room;
        EXPECT_EQ(room.HasOwnHouseRecord(), c.record);
        EXPECT_EQ(m_room.m_roomStateBytes, (std::array<uint8_t, 5>{0, 0, 255, 255, 255}));
    }
}

TEST_F(StateRoom, SceneMarkersShowOnlyWhatTheValueNames) {
    Sit(0);
    Sit(1);
    Enter();
    const struct {
        int32_t     scene;
        bool        random;
        const char* shown;
    } cases[] = {{5, false, "scene5"}, {256, false, "sc_xuanwu"}, {12, true, "randomscene"},
                 {37, true, "scene_Space"}, {38, false, "scene_Hunter"}, {99, false, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        m_state->SetScene(c.scene, c.random);
        if (c.shown != nullptr) {
            EXPECT_TRUE(Shown(c.shown));
        }
        if (c.scene == 37) {
            EXPECT_FALSE(Shown("randomscene"));
        }
    }
    EXPECT_FALSE(Shown("scene5")) << "an unknown scene leaves every marker hidden";
}

}  // namespace

namespace {

TEST_F(StateRoom, OutfitOrderDecidesWhetherTheWingsPutTheHandPropDown) {
    LoadDressTableText("16569 a_man_hand.x\n17379 b_man_wing.x\n");
    Sit(0);
    Sit(1);
    Enter();
    CPlayerInfo& p = m_seats[0];
    p.baseParts[4] = 4444;
    const struct {
        const char*                    name;
        std::initializer_list<int32_t> items;
        int32_t                        hand;
        uint8_t                        flag7;
    } cases[] = {{"hand prop, then wings", {16569, 17379}, 4444, 0},
                 {"wings, then hand prop", {17379, 16569}, 16569, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Deliver(Outfit(0, c.items));
        EXPECT_EQ(p.worn[4], c.hand);
        EXPECT_EQ(p.specialFlags[7], c.flag7);
        EXPECT_EQ(p.skinTone, 2);
    }
    // A count past the body and a seat past 15 change nothing.
    p.skinTone = 4;
    Deliver(Outfit(0, {16569}, 1000));
    Deliver(Outfit(16, {16569}));
    EXPECT_EQ(p.skinTone, 4);
}

CMsg SeatPet(uint8_t seat, int32_t kind, uint8_t shown = 1, const char* name = "Mimi") {
    MsgWriter msg(MSG_ROOM_PET);
    msg.u8(seat).i32(kind);
    if (kind != -1) {
        msg.str(name).i32(kind).str("").u8(shown);
        msg.bytes(std::vector<uint8_t>(1 + 4 + 3 * 2 + 1 + 13 * 4, 0));
    }
    return msg.Get();
}

TEST_F(StateRoom, AnotherSeatsNewPetWalksBesideItsFigureAndGoesWithMinusOne) {
    Sit(0);
    Sit(1);
    Enter();
    Deliver(SeatPet(1, 7));
    ASSERT_NE(m_seats[1].GetCarriedPet(), nullptr);
    const CRoomAvatar* const figure = m_state->GetSeatAvatar(1);
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(figure->GetPetNameTag(), nullptr) << "the pet the server names is made at once";
    // A pet the record keeps at home does not walk with its owner.
    Deliver(SeatPet(1, 8, 0, "Bobo"));
    ASSERT_NE(m_seats[1].GetCarriedPet(), nullptr);
    EXPECT_EQ(figure->GetPetNameTag()->GetName(), "Mimi") << "no pet is made for it";
    Deliver(SeatPet(1, 9, 1, "Coco"));
    EXPECT_EQ(figure->GetPetNameTag()->GetName(), "Coco");
    Deliver(SeatPet(1, -1));
    EXPECT_EQ(m_seats[1].GetCarriedPet(), nullptr);
    EXPECT_EQ(figure->GetPetModel(), nullptr);
}

TEST_F(StateRoom, SongTextsOfAnUnknownSongAreEmptyAndRandomRangesAreNamed) {
    Sit(0);
    Sit(1);
    m_room.m_song       = 4242;
    m_room.m_levelRange = ROOM_NONE;
    Enter();
    const auto text = [this](const char* name) {
        return GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlLabel>(name)->GetText());
    };
    EXPECT_EQ(text("songname"), "");
    EXPECT_EQ(text("songspeed"), "2.5");
    m_room.m_levelRange = 2;
    m_room.m_teamMode   = 1;
    m_state->ShowSongInfo();
    EXPECT_EQ(text("songname"), "随机难度 Hard");
    EXPECT_FALSE(Shown("songlevel"));
}

TEST_F(StateRoom, TeamNineRoomsRaiseTheirButtonsOnce) {
    Sit(0);
    Sit(1);
    m_room.m_roomKind = ROOM_KIND_TEAM_NINE;
    m_room.m_teamMode = 9;
    Enter();
    auto* const start = dynamic_cast<Ctl2D::CCtlWindow*>(m_ui.FindControl("start"));
    const float raised = start->m_y;
    m_state->RefreshModePanel(9, 0, 0);
    m_state->RefreshModePanel(9, 0, 0);
    EXPECT_EQ(start->m_y, raised);
}

}  // namespace

namespace {

TEST_F(StateRoom, EnterStartsOnlyFromADanceMatAndF1FromAnyDeviceOutsidePartnerChannels) {
    const struct {
        const char* name;
        uint8_t     device;
        bool        keyUp;
        uint8_t     channel;
        bool        starts;
        bool        typing = false;
    } cases[] = {{"Enter on a dance mat", 0, false, 0, true},
                 {"Enter on a keyboard", 1, false, 0, false},
                 {"F1 on a keyboard", 1, true, 0, true},
                 {"F1 in a partner channel", 0, true, CHANNEL_KIND_PARTNER, false},
                 {"Enter on a dance mat into the chat input", 0, false, 0, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sit(0);
        Sit(1);
        m_room.m_ownSeat     = 0;
        m_room.m_channelKind = c.channel;
        m_players.GetLocalPlayer()->inputDevice = c.device;
        Enter();
        g_pKeyboardFocusSink = c.typing ? m_ui.FindControl("ChatEdit") : nullptr;
        if (c.keyUp) {
            m_state->OnKeyUp(KC_F1);
        } else {
            m_state->OnKeyDown(KC_RETURN);
        }
        EXPECT_EQ(!m_net->sent.empty(), c.starts);
        g_pKeyboardFocusSink = nullptr;
    }
}

}  // namespace

namespace {

TEST_F(StateRoom, TheSeatToggleRisesFromFurnitureFirstAndWaitsOutAPairMotion) {
    Sit(0);
    Sit(1);
    m_room.m_houseRoom = 1;
    Enter();
    CRoomAvatar* const own = m_state->GetSeatAvatar(1);
    ASSERT_NE(own, nullptr);
    own->modeFlags[ROOM_AVATAR_SEATED] = 1;
    m_room.m_interactInvite            = 1;
    m_state->OnSeatToggleButton(nullptr);
    EXPECT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_ROOM_FURNITURE_LEAVE, MSG_ROOM_SEAT_TOGGLE}));
    EXPECT_EQ(own->modeFlags[ROOM_AVATAR_SEATED], 0);
    EXPECT_EQ(m_room.m_interactInvite, 0) << "an invitation under way ends with the move";

    // Another player lies down on place 2 of scene 41 and gets up again.
    CMsg               seated = MsgWriter(MSG_ROOM_FURNITURE_SEATED).str("p0").u8(2).Get();
    CRoomAvatar* const other = m_state->GetSeatAvatar(0);
    other->sceneId           = 41;
    other->modeFlags[0]      = 1;
    other->modeFlags[3]      = 1;
    m_players.AddPlayer(m_seats[0], false, true);
    Deliver(seated);
    EXPECT_EQ(other->modeFlags[ROOM_AVATAR_SEATED], 1);
    EXPECT_EQ(other->modeFlags[0], 0) << "flags 0 and 9 are put aside";
    EXPECT_EQ(other->modeFlags[3], 1) << "the other eight stay";
    EXPECT_FLOAT_EQ(other->yawDegrees, -90.0f);
    Deliver(MsgWriter(MSG_ROOM_FURNITURE_ROSE).str("p0").Get());
    EXPECT_EQ(other->modeFlags[ROOM_AVATAR_SEATED], 0);
    EXPECT_EQ(other->modeFlags[0], 1) << "the saved flags come back";
}

}  // namespace

namespace {

TEST(RoomSeats, StatusEffectsFollowHandRingSpecialItemThenLevel) {
    const struct {
        const char* name;
        int32_t     hand, ring, special;
        int16_t     level;
        int32_t     effect;
    } cases[] = {
        {"nothing", 0x7FFFFFFF, 0x7FFFFFFF, 0, 10, 0},
        {"hand prop over everything", 21044, 12848, 101245, 196, 13},
        {"an early ring over the special item", 0x7FFFFFFF, 17283, 101258, 1, 8},
        {"the special item over a later ring", 0x7FFFFFFF, 26401, 101249, 1, 18},
        {"a later ring", 0x7FFFFFFF, 26401, 0, 1, 32},
        {"level 196", 0x7FFFFFFF, 0x7FFFFFFF, 0, 196, 16},
        {"level unknown", 0x7FFFFFFF, 0x7FFFFFFF, 0, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerInfo p;
        p.worn[4]          = c.hand;
        p.worn[16]         = c.ring;
        p.specialItemCode  = c.special;
        p.level            = c.level;
        EXPECT_EQ(RoomStatusEffect(p), c.effect);
    }
    // The outfit message puts the first rings before the hand prop, the later ones after it.
    CPlayerInfo p;
    p.worn[4]  = 21044;
    p.worn[16] = 12848;
    EXPECT_EQ(RoomStatusEffect(p, StatusOrder::Outfit), 4);
    p.worn[16] = 21539;
    EXPECT_EQ(RoomStatusEffect(p, StatusOrder::Outfit), 13);
}

TEST(RoomSeats, RestMotionsByFormThenByTheFirstOutfitFlag) {
    const struct {
        const char*                   name;
        uint8_t                       form;
        std::initializer_list<int>    flags;
        int32_t                       category;
    } cases[] = {{"preset form 1", 1, {0, 9}, 17}, {"preset form 3", 3, {}, 0},
                 {"flag 0 alone", 255, {0}, 45}, {"flag 0 with the hand prop", 255, {0, 7}, 0},
                 {"flying cloud over broom", 254, {10, 9}, 46}, {"flag 3 before 2", 255, {2, 3}, 105},
                 {"flag 8 last", 255, {8}, 48}, {"none", 255, {}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerInfo p;
        p.formByte = c.form;
        std::fill(std::begin(p.specialFlags), std::end(p.specialFlags), uint8_t{0});
        for (const int flag : c.flags) {
            p.specialFlags[flag] = 1;
        }
        EXPECT_EQ(RoomIdleCategory(p), c.category);
    }
}

TEST(RoomSeats, SpectatorsEnterWithTheirSetsMotions) {
    const struct {
        int32_t seat;
        uint8_t form, setKind, house;
        int32_t category, index;
    } cases[] = {{14, 255, 1, 0, 33, 10}, {15, 254, 1, 0, 33, 11}, {13, 255, 1, 0, 33, 9},
                 {12, 0, 0, 0, 33, 8},    {7, 255, 11, 0, 21, -1}, {9, 255, 0, 1, 82, 3},
                 {6, 2, 0, 0, 17, -1},    {6, 4, 0, 1, 83, -1}};
    for (const auto& c : cases) {
        const RoomEntryMotion m = RoomSpectatorEntryMotion(c.seat, c.form, c.setKind, c.house);
        EXPECT_EQ(m.category, c.category) << c.seat;
        EXPECT_EQ(m.index, c.index) << c.seat;
    }
}

}  // namespace

namespace {

TEST(RoomSeats, OnlySpectatorsAreBuiltWithoutBigWings) {
    const struct {
        int32_t seat, wings;
        bool    without;
    } cases[] = {{9, 17379, true}, {2, 17379, false}, {9, 910101, true}, {9, 22444, true},
                 {9, 12345, false}, {15, 0x7FFFFFFF, false}};
    for (const auto& c : cases) {
        CPlayerInfo p;
        p.worn[8] = c.wings;
        EXPECT_EQ(RoomBuildsWithoutWings(c.seat, p), c.without) << c.seat << " " << c.wings;
    }
}

TEST_F(StateRoom, SwappedSmallFormSpectatorsTurnByTheirNewSeats) {
    Sit(0);
    Sit(1);
    Sit(6);
    Sit(13);
    m_seats[6].formByte  = 2;
    m_seats[13].formByte = 4;
    Enter();
    MsgWriter swap(MSG_ROOM_SEAT_SWAP);
    swap.u8s({6, 13, 0, 0});
    for (int i = 0; i < 2; ++i) {
        swap.u8(1).u8(0).f32s({0, 0, 0});
    }
    Deliver(swap.Get());
    ASSERT_NE(m_state->GetSeatAvatar(6), nullptr);
    ASSERT_NE(m_state->GetSeatAvatar(13), nullptr);
    EXPECT_FLOAT_EQ(m_state->GetSeatAvatar(6)->yawDegrees, -39.0f);
    EXPECT_FLOAT_EQ(m_state->GetSeatAvatar(13)->yawDegrees, -45.0f);
    EXPECT_EQ(m_state->GetSeatAvatar(6)->GetPlayer(), &m_seats[13]) << "built anew for the new player";
}

// --- the seat view ---------------------------------------------------------------------------------

TEST(RoomSeatView, LevelsShowTextPictureOrQuestionMarks) {
    const struct {
        int16_t     level;
        bool        hidden;
        const char* text;
        int32_t     picture;
    } cases[] = {{1, false, "LV: 1", 0},       {190, false, "LV: 190", 0}, {191, false, "", 191},
                 {195, false, "", 195},        {196, false, "LV: S1", 0},  {198, false, "LV: S3", 0},
                 {-1, false, "LV: ???", 0},    {50, true, "LV: ???", 0},   {193, true, "LV: ???", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const RoomLevelView view = RoomSeatLevelView(c.level, c.hidden);
        EXPECT_EQ(view.text, c.text);
        EXPECT_EQ(view.picture, c.picture);
    }
}

TEST(RoomSeatView, TitleBytesPickTheirBandTheLaterOneOnABorder) {
    const struct {
        uint8_t     title;
        const char* text;  // null: no title
        uint32_t    colour;
    } cases[] = {{0, nullptr, 0},           {255, nullptr, 0},        {1, "新新人类", 0xFF9CF558},
                 {11, "真*鬼舞圣人", 0xFF9CF558}, {12, nullptr, 0},  {20, "不显示", 0xFFFFC871},
                 {80, nullptr, 0},          {90, nullptr, 0},         {120, "不显示", 0xFFFF7487},
                 {134, "玛利沃国王", 0xFFFF7487}, {163, "MVP情人", 0xFFFF7487}, {161, "人见人爱 ", 0xFFFF7487}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.title));
        const RoomTitleView view = RoomBuiltInTitle(c.title);
        if (c.text == nullptr) {
            EXPECT_EQ(view.text, nullptr);
            continue;
        }
        ASSERT_NE(view.text, nullptr);
        EXPECT_STREQ(view.text, c.text);
        EXPECT_EQ(view.colour, c.colour);
    }
}

TEST(RoomSeatView, NoteSpeedsWrapAndTeamColoursStayInTheirTable) {
    EXPECT_EQ(StepRoomNoteSpeed(8, true), 0);
    EXPECT_EQ(StepRoomNoteSpeed(0, false), 8);
    EXPECT_EQ(StepRoomNoteSpeed(3, true), 4);
    EXPECT_EQ(StepRoomNoteSpeed(200, true), 1) << "an index past the table starts from the first";
    EXPECT_EQ(RoomTeamColour(1), 0xFFFFA500u);
    EXPECT_EQ(RoomTeamColour(7), 0xFF004565u);
    EXPECT_EQ(RoomTeamColour(8), 0xFFFFFECFu);
}

TEST_F(StateRoom, SongAndModeButtonsOpenTheirDialogsOnlyWhenTheyMay) {
    const struct {
        const char* name;
        uint8_t     ownSeat;
        uint8_t     roomKind;
        uint8_t     keyboard;
        const char* button;
        bool        opens;
        const char* box;
    } cases[] = {
        {"the master's song button", 0, 0, 1, "songselect", true, ""},
        {"a dancer's song button", 1, 0, 1, "songselect", false, ""},
        {"new-lean on the mat", 0, ROOM_KIND_NEW_LEAN, 0, "songselect", false, "跳舞毯无法选择炫彩歌曲"},
        {"the mode button", 1, 0, 1, "changeroomname", true, ""},
        {"a dancer's setting button", 1, 0, 1, "setting", true, ""},
    };
    Sit(0);
    Sit(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_ownSeat  = c.ownSeat;
        m_room.m_roomKind = c.roomKind;
        m_room.m_keyboard = c.keyboard;
        m_ui.CloseMessageBox();
        Enter();
        Click(c.button);
        const bool         options = std::string(c.button) == "setting";
        CDialogBase* const open =
            options ? m_state->GetDialog(RoomDialog::Options) : m_state->GetRoomDialog();
        EXPECT_EQ(open != nullptr, c.opens);
        EXPECT_EQ(BoxText(), c.box);
        if (open == nullptr) {
            continue;
        }
        const bool song = std::string(c.button) == "songselect";
        EXPECT_EQ(dynamic_cast<CMusicSelDlg*>(open) != nullptr, song);
        EXPECT_EQ(dynamic_cast<COptionDlg*>(open) != nullptr, options);
        EXPECT_EQ(m_state->IsModeDialogOpen(), !song && !options);
        // While it is open no button makes another in its place.
        Click("songselect");
        Click("changeroomname");
        Click("setting");
        EXPECT_EQ(options ? m_state->GetDialog(RoomDialog::Options) : m_state->GetRoomDialog(),
                  open);
    }
}

TEST_F(StateRoom, TheSeatPanelShowsPlatesMarksAndButtonsFromTheRecord) {
    Sit(0, 2);
    Sit(1);
    Sit(3);
    Sit(9);
    m_room.m_seatStates[4] = SEAT_CLOSED;
    m_seats[0].readyByte   = 1;
    m_seats[0].inputDevice = 0;
    m_seats[3].inputDevice = 1;
    m_seats[3].locationByte = 7;  // still on its way in: no marks
    m_seats[0].level       = 196;
    m_seats[9].level       = 196;
    m_seats[1].level       = 12;
    m_seats[1].titleByte   = 1;
    m_seats[0].hasFamily   = 1;
    m_seats[0].familyEmblem = 2;
    SetText(m_seats[0].familyName, "Stars");
    m_seats[0].photoStickerCode = 100500;
    m_seats[1].photoStickerCode = ITEM_CODE_EMPTY;
    Enter();
    const auto labelText = [this](const std::string& name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : std::string("?");
    };
    EXPECT_EQ(labelText("AvatarNameLabel0"), "p0");
    EXPECT_EQ(labelText("AvatarNameLabel2"), "");
    EXPECT_TRUE(Shown("charready0"));
    EXPECT_TRUE(Shown("paduser0"));
    EXPECT_FALSE(Shown("havepet0"));
    EXPECT_FALSE(Shown("charready3"));
    EXPECT_FALSE(Shown("paduser3"));
    EXPECT_TRUE(Shown("close4"));
    EXPECT_FALSE(Shown("close2"));
    EXPECT_FALSE(Shown("master0"));
    // Seat 1 is a dancer, not the master: ready, no start, no song dialog.
    EXPECT_TRUE(Shown("ready"));
    EXPECT_FALSE(Shown("start"));
    EXPECT_TRUE(m_ui.FindControl("songselect")->IsDisabled());
    EXPECT_TRUE(Shown("look"));
    EXPECT_FALSE(Shown("play"));

    // The overhead plates: names, levels and the built-in title.
    ASSERT_NE(m_state->GetOverheadLabel(0, 0), nullptr);
    EXPECT_EQ(GbkToUtf8(m_state->GetOverheadLabel(0, 0)->GetText()), "p0");
    EXPECT_EQ(m_state->GetOverheadLabel(0, 1)->GetText(), "LV: S1");
    EXPECT_EQ(m_state->GetOverheadLabel(1, 1)->GetText(), "LV: 12");
    EXPECT_EQ(GbkToUtf8(m_state->GetOverheadLabel(1, 2)->GetText()), "新新人类");
    EXPECT_EQ(m_state->GetOverheadLabel(0, 0)->GetTextColour(), RoomTeamColour(2))
        << "a dancer's name takes the team colour whatever the level";
    EXPECT_EQ(m_state->GetOverheadLabel(9, 0)->GetTextColour(), 0xFFFF7600u)
        << "a high-level spectator's name is orange";
    // The family's name over seat 0; the own marker only over the own seat, lower without one.
    EXPECT_EQ(m_state->GetOverheadLabel(0, 3)->GetText(), "Stars");
    EXPECT_EQ(m_state->GetOverheadLabel(1, 3)->GetText(), "");
    EXPECT_FALSE(m_state->GetOwnMarker(0)->IsShownFlag());
    EXPECT_TRUE(m_state->GetOwnMarker(1)->IsShownFlag());
    EXPECT_EQ(m_state->GetOwnMarker(0)->m_y, -110.0f);
    EXPECT_EQ(m_state->GetOwnMarker(1)->m_y, -65.0f);
    // The photo sticker's badge on the plate.
    EXPECT_TRUE(Shown("AvatarDatoutie1"));
    EXPECT_FALSE(Shown("AvatarDatoutie2"));
    EXPECT_FALSE(Shown("AvatarDatoutie3")) << "an empty seat";

    // The panel follows a ready change: seat 1 gets ready.
    Deliver(MsgWriter(MSG_ROOM_READY).u8(1).u8(1).Get());
    EXPECT_FALSE(Shown("ready"));
    EXPECT_TRUE(Shown("cancel_ready"));
    EXPECT_TRUE(Shown("charready1"));

    // And a team change: the overhead name takes the new team's colour.
    Deliver(MsgWriter(MSG_ROOM_TEAM).u8(1).u8(3).Get());  // the seat, the team
    EXPECT_EQ(m_state->GetOverheadLabel(1, 0)->GetTextColour(), RoomTeamColour(3));
}

TEST_F(StateRoom, APartnerChannelNeverShowsTheStartButtons) {
    Sit(0);
    Sit(1);
    m_room.m_channelKind = CHANNEL_KIND_PARTNER;
    for (const uint8_t own : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(own));
        m_room.m_ownSeat = own;
        Enter();
        for (const char* name : {"ready", "start", "look", "play"}) {
            EXPECT_FALSE(Shown(name)) << name;
        }
        EXPECT_TRUE(m_ui.FindControl("songselect")->IsDisabled());
    }
}

TEST_F(StateRoom, NoteSpeedArrowsWrapAndNamePlatesFlipEveryFiveSeconds) {
    Sit(0);
    Sit(1);
    m_room.m_noteSpeedIndex = 8;
    Enter();
    Click("songnext");
    EXPECT_EQ(m_room.m_noteSpeedIndex, 0);
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlLabel>("songspeed")->GetText(), "1.0");
    Click("songpre");
    EXPECT_EQ(m_room.m_noteSpeedIndex, 8);
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlLabel>("songspeed")->GetText(), "8.0");

    const bool angel = Shown("AvatarAngel0");
    EXPECT_NE(Shown("AvatarName0"), angel);
    Step(4900);
    EXPECT_EQ(Shown("AvatarAngel0"), angel);
    Step(200);
    EXPECT_NE(Shown("AvatarAngel0"), angel);
    EXPECT_EQ(Shown("AvatarName0"), angel);
    EXPECT_FALSE(Shown("AvatarName2")) << "an empty seat shows neither plate";
    EXPECT_FALSE(Shown("AvatarAngel2"));
}

TEST_F(StateRoom, ATrackTitleShowsAtOnceAndFadesTenSecondsAfterItsStart) {
    Sit(0);
    Sit(1);
    CSysMusic music;
    Enter();
    auto* const fadeOut = m_ui.FindEffect("AlphaTran");
    ASSERT_NE(fadeOut, nullptr);
    music.SetNowPlaying(13, m_now);
    Step();
    EXPECT_FALSE(m_ui.FindControlAs<Ctl2D::CCtlLabel>("MusicName")->GetText().empty());
    EXPECT_FALSE(music.IsBannerPending());
    EXPECT_TRUE(music.IsAnnouncePending()) << "the fade waits for the ten seconds";
    // A change three seconds later shows the new title at once; its fade starts ten seconds
    // after it began.
    Step(3000);
    music.SetNowPlaying(14, m_now);
    Step();
    EXPECT_FALSE(music.IsBannerPending());
    Step(9900);
    EXPECT_TRUE(music.IsAnnouncePending());
    Step(200);
    EXPECT_FALSE(music.IsAnnouncePending());
}

TEST_F(StateRoom, ArrowsWalkTheOwnFigureWithOneStartAndOneStop) {
    Sit(0);
    Sit(1);
    Sit(2);
    m_room.m_ownSeat = 2;
    Enter();
    struct Walk {
        uint8_t direction, kind;
    };
    const auto walks = [this] {
        std::vector<Walk> out;
        for (CMsg& msg : m_net->sent) {
            if (msg.GetID() != MSG_ROOM_WALK_REQUEST) {
                continue;
            }
            msg.Clear();
            Walk w{};
            MsgReadByte(msg, w.direction);
            MsgReadByte(msg, w.kind);
            float xyz[3];
            msg.ReadData(xyz, sizeof xyz);
            EXPECT_FALSE(msg.IsBad());
            out.push_back(w);
        }
        m_net->sent.clear();
        return out;
    };
    const auto expect = [](const std::vector<Walk>& got, std::vector<Walk> want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].kind, want[i].kind);
            if (want[i].kind == 0) {
                EXPECT_EQ(got[i].direction, want[i].direction);
            }
        }
    };
    m_state->OnKeyDown(KC_UP);
    expect(walks(), {});
    Step();
    expect(walks(), {{0, 1}, {0, 0}});
    Step();
    Step();
    expect(walks(), {});

    // Right while walking up: a stop at once, then a stop and a start to the right.
    m_state->OnKeyDown(KC_RIGHT);
    expect(walks(), {{0, 1}});
    EXPECT_EQ(m_room.m_ownWalkSeat, 2) << "a stop names the walking seat";
    Step();
    expect(walks(), {{0, 1}, {3, 0}});
    m_state->OnKeyUp(KC_UP);  // releasing the other arrow changes nothing
    expect(walks(), {});
    m_state->OnKeyUp(KC_RIGHT);
    expect(walks(), {{3, 1}});
    Step();
    expect(walks(), {});
    EXPECT_EQ(m_state->GetOwnWalkDirection(), -1);

    // A spectator's arrows pan and never walk.
    m_room.m_ownSeat = 9;
    Sit(9);
    m_room.m_seatPlayers[2] = nullptr;
    m_room.m_seatStates[2]  = SEAT_OPEN;
    Enter();
    m_state->OnKeyDown(KC_LEFT);
    Step();
    m_state->OnKeyUp(KC_A);
    Step();
    expect(walks(), {});

    // Typing in the chat input, the spectator's arrows move the caret, not the view.
    auto* const chat = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    ASSERT_NE(chat, nullptr);
    SetEditFocus(*chat);
    const Vec3 before = m_state->GetFollowPoint();
    m_state->OnKeyDown(KC_LEFT);
    Step(500);
    EXPECT_EQ(m_state->GetFollowPoint().x, before.x);
}



TEST_F(StateRoom, AnArrowOnFurnitureFirstRaisesTheFigureThenWalks) {
    Sit(0);
    Sit(1);
    m_room.m_houseRoom    = 1;
    m_room.m_houseRoomSet = 1;
    Enter();
    SkipFirstFrame();
    Deliver(MsgWriter(MSG_ROOM_FURNITURE_ACK).i32(0).u8(3).Get());
    m_state->OnKeyDown(KC_UP);
    Step();
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_FURNITURE_LEAVE});
    m_net->sent.clear();
    Step();
    EXPECT_EQ(m_net->SentIds(),
              (std::vector<uint16_t>{MSG_ROOM_WALK_REQUEST, MSG_ROOM_WALK_REQUEST}));
}

// --- friend, item, mail and pet notices -------------------------------------------------------------

class StateRoomNotices : public StateRoom {
protected:
    StateRoomNotices() {
        Sit(0);
        Sit(1);
        Enter();
    }
    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }
    size_t Sent(uint16_t id) const {
        size_t n = 0;
        for (const CMsg& msg : m_net->sent) {
            n += msg.GetID() == id ? 1 : 0;
        }
        return n;
    }
    // The router's order: the owned-item list reads 7018 before the room.
    void DeliverOwnItems(uint8_t mailHint, const std::vector<std::pair<int32_t, int16_t>>& items) {
        std::vector<OwnItemEntry> entries;
        for (const auto& [code, number] : items) {
            entries.push_back({.kind = 0, .code = code, .count = number});
        }
        CMsg msg = OwnItemListEnd(mailHint, entries);
        msg.Clear();
        m_items.OnMsg(msg);
        Deliver(std::move(msg));
    }

    CMyItemList m_items;
};

TEST_F(StateRoomNotices, EachFriendOrBlacklistReplyAsksForTheIntimaciesButARefusedSpouse) {
    const auto named = [](uint16_t id, const std::string& name, int32_t result) {
        return MsgWriter(id).str(name).i32(result).Get();
    };
    const struct {
        const char* name;
        CMsg        msg;
        const char* box;
        size_t      asks;
        int32_t     friends;
    } cases[] = {
        {"added", named(MSG_FRIEND_ADDED, "p0", 0), "已将p0添加到好友列表", 1, 1},
        {"added again", named(MSG_FRIEND_ADDED, "p2", 0), "已将p2添加到好友列表", 1, 2},
        {"refused add", named(MSG_FRIEND_ADDED, "p3", 9), "添加好友失败或该用户已在好友列表中", 1,
         2},
        {"removed", named(MSG_FRIEND_REMOVED, "p2", 0), "已将p2从好友列表删除", 1, 1},
        {"spouse", IntsMsg(MSG_BLACKLIST_ADDED, {-1}), "对不起，无法将结婚伴侣加入黑名单！", 0, 1},
        {"blacklist removed", named(MSG_BLACKLIST_REMOVED, "p5", 0), "已将p5从黑名单中删除", 1, 1},
        {"short", IntsMsg(MSG_FRIEND_ADDED, {}), "", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.CloseMessageBox();
        m_net->sent.clear();
        if (c.msg.GetID() == MSG_FRIEND_ADDED) {
            m_players.NoteFriendAddAsked();  // the answer of the player's request
        }
        Deliver(c.msg);
        EXPECT_EQ(BoxText(), c.box);
        EXPECT_EQ(Sent(MSG_ROOM_ENTER_DONE), c.asks);
        EXPECT_EQ(m_players.m_friendCount, c.friends);
    }
}

// A server flooding friend answers nobody asked for gets no box and no message back; the friend
// count still follows them, and the answer of the player's own request is told.
TEST_F(StateRoomNotices, UnaskedFriendAnswersOpenNoBoxAndSendNothing) {
    m_net->sent.clear();
    for (int i = 0; i < 1000; ++i) {
        Deliver(MsgWriter(MSG_FRIEND_ADDED).str("n" + std::to_string(i)).i32(i % 2).Get());
    }
    EXPECT_EQ(BoxText(), "");
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(m_players.m_friendCount, 500);
    m_players.NoteFriendAddAsked();
    Deliver(MsgWriter(MSG_FRIEND_ADDED).str("Pal").i32(0).Get());
    EXPECT_EQ(BoxText(), "已将Pal添加到好友列表");
    EXPECT_EQ(Sent(MSG_ROOM_ENTER_DONE), 1u);
}

TEST_F(StateRoomNotices, TheOwnItemListCountsTheRoomsGenderItemAndAskOnlyWithTheMailHint) {
    for (const uint8_t gender : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(static_cast<int>(gender));
        Local().gender = gender;
        DeliverOwnItems(0, {{101251, 2}, {101250, 3}, {202102, 9}});
        EXPECT_EQ(Local().genderItemCount, gender != 0 ? 2 : 3);
        EXPECT_EQ(BoxText(), "");
    }
    // The hint alone finds no unread mail in the room's list: the notes stop flashing.
    DeliverOwnItems(1, {});
    EXPECT_EQ(BoxText(), "");
    EXPECT_FALSE(m_ui.FindControl("NotesButtonFlash")->IsShownFlag());
    EXPECT_TRUE(m_ui.FindControl("NotesButton")->IsShownFlag());
    EXPECT_EQ(Local().genderItemCount, 0);

    CMailCache mails;
    Deliver(MsgWriter(MSG_MAIL_LIST).i32(1).u8(0).i32(9).str("Ann").str("hi").str("2026").i32(0).u8(0).Get());
    // The award exchange holds the question back, and the buttons stay as they were.
    m_state->OpenDialog(RoomDialog::ExchangeAward, std::make_unique<CExchangeAwardDlg>());
    m_ui.FindControl("NotesButtonFlash")->Show(false);
    DeliverOwnItems(1, {});
    EXPECT_EQ(BoxText(), "");
    EXPECT_FALSE(m_ui.FindControl("NotesButtonFlash")->IsShownFlag());
    m_state->OpenDialog(RoomDialog::ExchangeAward, nullptr);

    DeliverOwnItems(1, {});
    EXPECT_TRUE(m_ui.FindControl("NotesButtonFlash")->IsShownFlag());
    EXPECT_EQ(BoxKind(), 6);
    EXPECT_EQ(BoxText(), "尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？");
    m_ui.GetMessageBox()->m_onAnswer.Invoke(NOTICE_YES);
    EXPECT_NE(dynamic_cast<CMailDlg*>(m_state->GetDialog(RoomDialog::Mail)), nullptr)
        << "yes opens the mailbox";
}

TEST_F(StateRoomNotices, InAHuntRoomTheOwnItemListRefreshesTheHuntPanel) {
    m_room.m_roomKind = ROOM_KIND_MONSTER_HUNT;
    DeliverOwnItems(0, {});
    EXPECT_TRUE(m_ui.FindControl("HunterPanel")->IsShownFlag());
    EXPECT_FALSE(m_ui.FindControl("NormalPanel")->IsShownFlag());
}

// In a hunting room the new list keeps the ball in hand only while it is still owned, and with
// none in hand the first owned ball is taken.
TEST_F(StateRoomNotices, InAHuntRoomTheOwnItemListKeepsOnlyAnOwnedBallInHand) {
    CMonsterHuntMgr hunt(CMonsterHuntMgr::Role::Global);
    m_room.m_roomKind = ROOM_KIND_MONSTER_HUNT;
    const struct {
        const char*          name;
        int32_t              before;
        std::vector<int32_t> owned;  // ball codes in the list
        int32_t              after;
    } cases[] = {
        {"none in hand takes the first owned", -1, {101032, 101033}, 1},
        {"an owned one stays", 2, {101032, 101033}, 2},
        {"a lost one gives way to the first owned", 0, {101032}, 2},
        {"nothing owned leaves the hand empty", 1, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hunt.SelectBall(c.before);
        std::vector<std::pair<int32_t, int16_t>> items;
        for (const int32_t code : c.owned) {
            items.emplace_back(code, 1);
        }
        m_net->sent.clear();
        DeliverOwnItems(0, items);
        EXPECT_EQ(hunt.GetSelectedBall(), c.after);
        EXPECT_EQ(m_ui.FindControl("lbl_catchball")->IsShownFlag(), c.after >= 0);
        // A changed hand is told with the ball's code (101034 - ball), an empty one as none.
        std::vector<uint32_t> told;
        for (CMsg msg : m_net->sent) {
            if (msg.GetID() == MSG_CATCH_BALL_CHOICE) {
                uint32_t code = 0;
                msg.ReadData(&code, 4);
                told.push_back(code);
            }
        }
        if (c.after == c.before) {
            EXPECT_TRUE(told.empty());
        } else {
            EXPECT_EQ(told, std::vector<uint32_t>{c.after < 0 ? uint32_t{ITEM_CODE_EMPTY}
                                                              : uint32_t(101034 - c.after)});
        }
    }
    m_room.m_roomKind = ROOM_KIND_NORMAL;
    hunt.SelectBall(-1);
    DeliverOwnItems(0, {{101032, 1}});
    EXPECT_EQ(hunt.GetSelectedBall(), -1) << "outside a hunting room the hand is the player's";
}

TEST_F(StateRoomNotices, AfterABabyGiftNoticeTheOwnItemListFlashesTheNotesWithoutAsking) {
    CMailCache mails;
    Deliver(MsgWriter(MSG_MAIL_LIST).i32(1).u8(0).i32(9).str("Ann").str("hi").str("2026").i32(0).u8(0).Get());
    m_room.m_babyGiftNotice = 1;
    DeliverOwnItems(1, {});
    EXPECT_TRUE(m_ui.FindControl("NotesButtonFlash")->IsShownFlag());
    EXPECT_EQ(BoxText(), "");
}

TEST_F(StateRoomNotices, APetsLootWaitsBehindTheWardrobeTheHouseAndTheCarnivalsGames) {
    for (const RoomDialog slot : {RoomDialog::HouseCabinet, RoomDialog::CohabitHouseInfo,
                                  RoomDialog::TreasureHouse, RoomDialog::RightsGame,
                                  RoomDialog::LoveTree}) {
        SCOPED_TRACE(static_cast<int>(slot));
        m_state->OpenDialog(slot, std::make_unique<CClosingDialog>());
        Deliver(IntsMsg(MSG_PET_ADVENTURE, {0, 1, 0, 150}));
        EXPECT_TRUE(m_state->IsAdventurePending());
        EXPECT_EQ(m_state->GetDialog(RoomDialog::RiskResult), nullptr);
        m_state->OpenDialog(slot, nullptr);
        for (int i = 0; i < 10 && m_state->IsAdventurePending(); ++i) {
            Step(50);
        }
        EXPECT_FALSE(m_state->IsAdventurePending()) << "shown once the dialog is closed";
        m_state->OpenDialog(RoomDialog::RiskResult, nullptr);
        Step();
    }
}

TEST_F(StateRoomNotices, PetOutingsAddTheirMoneyAtOnceAndWaitBehindTheRoomDialog) {
    const int32_t before = Local().gMoney;
    Deliver(IntsMsg(MSG_PET_ADVENTURE, {0, 1, 2, 7, 8, 50}));
    EXPECT_EQ(Local().gMoney, before + 50);
    EXPECT_EQ(m_state->GetAdventureCount(), 3);
    EXPECT_EQ(m_state->GetAdventureItems(), (std::array<int32_t, 5>{7, 8, 1090900, 0, 0}));
    EXPECT_EQ(Sent(MSG_PLAYER_INFO_REQUEST), 1u);
    ASSERT_NE(dynamic_cast<CRiskResultDlg*>(m_state->GetDialog(RoomDialog::RiskResult)), nullptr);

    Deliver(IntsMsg(MSG_PET_ADVENTURE, {0, 1, -3, 0}));  // a negative count shows nothing
    EXPECT_EQ(BoxText(), "");
    EXPECT_EQ(m_state->GetAdventureCount(), -1);
    Deliver(IntsMsg(MSG_PET_ADVENTURE, {0, 0, 8}));
    EXPECT_EQ(BoxText(), "");
    EXPECT_EQ(Sent(MSG_PLAYER_INFO_REQUEST), 3u);
    Deliver(IntsMsg(MSG_PET_ADVENTURE, {0, 1, 0, 0}));
    EXPECT_EQ(BoxText(), "") << "an outing's story waits while the loot before it stands";
    m_state->OpenDialog(RoomDialog::RiskResult, nullptr);  // the player closes the loot
    Step();
    EXPECT_EQ(BoxText(), "很遗憾,您的伙伴一无所获,下次努力吧!  ");
    m_ui.GetMessageBox()->m_onAnswer.Invoke(NOTICE_OK);
    m_ui.CloseMessageBox();
    Step();

    m_state->SetRoomDialog(std::make_unique<CClosingDialog>());
    Deliver(IntsMsg(MSG_PET_ADVENTURE, {0, 1, 0, 150}));
    EXPECT_TRUE(m_state->IsAdventurePending());
    m_state->OnEscape();
    for (int i = 0; i < 40 && m_state->IsAdventurePending(); ++i) {
        Step(50);
    }
    EXPECT_FALSE(m_state->IsAdventurePending());
    EXPECT_EQ(m_state->GetAdventureItems()[0], 1090901);
    auto* const result = dynamic_cast<CRiskResultDlg*>(m_state->GetDialog(RoomDialog::RiskResult));
    ASSERT_NE(result, nullptr) << "the result shows in its dialog";
    EXPECT_EQ(result->GetCodes()[0], 1090901);
    m_state->OpenDialog(RoomDialog::RiskResult, nullptr);

    // The mail, in its own slot, holds the result as the room dialog does.
    auto        mail  = std::make_unique<CClosingDialog>();
    auto* const shown = mail.get();
    m_state->OpenDialog(RoomDialog::Mail, std::move(mail));
    Deliver(IntsMsg(MSG_PET_ADVENTURE, {0, 1, 0, 150}));
    EXPECT_TRUE(m_state->IsAdventurePending());
    shown->Close();
    for (int i = 0; i < 40 && m_state->IsAdventurePending(); ++i) {
        Step(50);
    }
    EXPECT_FALSE(m_state->IsAdventurePending());
}

// While the outing's loot is shown, F4 and the mode help wait for it.
TEST_F(StateRoomNotices, TheOutingsLootHoldsBackTheItemKeyAndTheModeHelp) {
    Local().roomItemCode = 100956;
    Deliver(IntsMsg(MSG_PET_ADVENTURE, {0, 1, 2, 7, 8, 50}));
    ASSERT_NE(m_state->GetDialog(RoomDialog::RiskResult), nullptr);
    m_net->sent.clear();
    m_state->OnKeyUp(KC_F4);
    EXPECT_TRUE(m_net->SentIds().empty());
    Click("ButtonMoveUpHelp");
    EXPECT_EQ(m_state->GetDialog(RoomDialog::MoveUpHelp), nullptr);
}

TEST_F(StateRoomNotices, PetStatusAndLevelsReachTheCurrentPet) {
    auto pet   = std::make_unique<CAvatarInfo>();
    pet->petId = 4;
    pet->kind  = 1000121;
    Local().SetPet(0, std::move(pet));
    Local().SetCarriedPet(0);
    const int16_t hunger = 40, mood = 95, third = 6;
    Deliver(MsgWriter(MSG_PET_STATE).u8(2).i32(77).i16(hunger).i16(mood).i16(third).Get());
    EXPECT_EQ(Local().GetCarriedPet()->mood, 95);
    EXPECT_EQ(Local().GetCarriedPet()->hunger, 40);
    EXPECT_EQ(Local().GetCarriedPet()->stateValue, 77);

    Deliver(MsgWriter(MSG_PET_LEVEL).i32(0).i32(4).u8(2).Get());
    EXPECT_EQ(Local().GetCarriedPet()->level, 2);
}

// --- the frame's requests, the seats coming and going, the boss, free mode, the dispatch ------

class StateRoomFrame : public StateRoom {
protected:
    StateRoomFrame() { m_players.m_announceAllowed = 1; }
    size_t Sent(uint16_t id) const {
        size_t n = 0;
        for (const CMsg& msg : m_net->sent) {
            n += msg.GetID() == id ? 1 : 0;
        }
        return n;
    }
    void Leave(int seat) {
        m_room.m_seatPlayers[seat] = nullptr;
        m_room.m_seatStates[seat]  = SEAT_OPEN;
    }
    // As the room record has applied the message: the room reads it alone.
    void Tell(CMsg msg) {
        msg.Clear();
        m_state->OnMessage(msg);
    }
    static CMsg Bytes(uint16_t id, std::initializer_list<uint8_t> bytes) {
        return MsgWriter(id).u8s(bytes).Get();
    }
    std::string Text(const std::string& name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? label->GetText() : "<none>";
    }

    CChatSysMgr m_chat;
};

TEST_F(StateRoomFrame, TheItemShowIsAskedOnceThenEachSecondUntilAnswered) {
    Sit(0);
    Sit(1);
    Enter();
    Step(20);
    EXPECT_EQ(Sent(MSG_ITEM_SHOW_REQUEST), 1u);
    for (int i = 0; i < 10; ++i) {
        Step(20);
    }
    EXPECT_EQ(Sent(MSG_ITEM_SHOW_REQUEST), 1u) << "not every frame";
    Step(1000);
    EXPECT_EQ(Sent(MSG_ITEM_SHOW_REQUEST), 2u);
    Deliver(Bytes(MSG_ITEM_SHOW, {1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(m_state->IsItemShowPending());
    Step(2000);
    EXPECT_EQ(Sent(MSG_ITEM_SHOW_REQUEST), 2u);
}

TEST_F(StateRoomFrame, TheMailListIsAskedEveryFiveMinutesWhileNoMailIsOpen) {
    Sit(0);
    Sit(1);
    Enter();
    Step(0);
    Step(ROOM_MAIL_POLL_MS);
    EXPECT_EQ(Sent(MSG_MAIL_LIST_REQUEST), 0u);
    Step(1);
    ASSERT_EQ(Sent(MSG_MAIL_LIST_REQUEST), 1u);
    m_state->OpenDialog(RoomDialog::Mail, std::make_unique<CMailDlg>());
    Step(ROOM_MAIL_POLL_MS + 1);
    EXPECT_EQ(Sent(MSG_MAIL_LIST_REQUEST), 1u) << "the open mail keeps its list";
}

TEST_F(StateRoomFrame, EntranceLinesFollowFameAndStopAfterTheSpecialOne) {
    const struct {
        int32_t     fame;
        const char* line;
    } cases[] = {{311, nullptr},
                 {312, "玩家ann(知名度312)闪亮登场"},
                 {2952, "玛利沃红人ann(知名度2952)大驾光临"},
                 {46106, "无人不知的ann(知名度46106)缤纷登场"},
                 {46107, "天空一声巨响！ann(知名度46107)闪亮登场"},
                 {46108, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fame);
        const auto line = RoomEntranceLineOf(c.fame, "ann");
        ASSERT_EQ(line.has_value(), c.line != nullptr);
        if (line) {
            EXPECT_EQ(GbkToUtf8(line->text), c.line);
        }
    }
}

TEST_F(StateRoomFrame, EachEntryAndLeaveWritesItsLinesAndAsksForIntimaciesOnce) {
    Sit(0);
    Sit(1);
    Enter();
    m_seats[2].level80Points = 312;
    Sit(2);
    Tell(Bytes(MSG_ROOM_PLAYER_ENTERED, {0, 2}));
    ASSERT_NE(m_state->GetSeatAvatar(2), nullptr);
    EXPECT_EQ(Sent(MSG_ROOM_ENTER_DONE), 1u);
    m_seats[8].level80Points = 311;
    Sit(8);
    Tell(Bytes(MSG_ROOM_PLAYER_ENTERED, {0, 8}));
    EXPECT_EQ(Sent(MSG_ROOM_ENTER_DONE), 2u);
    EXPECT_EQ(ChatLines(), (std::vector<std::string>{"玩家p2(知名度312)闪亮登场", "p2 进入舞台游戏",
                                                     "p8 进入舞台旁观"}));

    Leave(2);
    Tell(Bytes(MSG_ROOM_PLAYER_LEFT, {2}));
    EXPECT_EQ(m_state->GetSeatAvatar(2), nullptr);
    EXPECT_EQ(ChatLines().back(), "p2 离开舞台");
    EXPECT_EQ(Sent(MSG_ROOM_ENTER_DONE), 3u);
    Tell(Bytes(MSG_ROOM_PLAYER_LEFT, {16}));  // past the tables: the panels only
    EXPECT_EQ(Sent(MSG_ROOM_ENTER_DONE), 4u);

    // With the announcements off the entry is silent.
    m_players.m_announceAllowed = 0;
    m_seats[3].level80Points    = 5000;
    Sit(3);
    Tell(Bytes(MSG_ROOM_PLAYER_ENTERED, {0, 3}));
    EXPECT_EQ(ChatLines().back(), "p3 进入舞台游戏");
}

TEST_F(StateRoomFrame, TheSnapshotDrawsNoSceneWithoutCandidatesAndNoneAfterAnAbortedEntry) {
    Sit(0);
    Sit(1);
    m_room.m_ownSeat     = 0;
    m_room.m_randomScene = 1;
    m_room.m_roomKind    = ROOM_KIND_MONSTER_HUNT;
    Enter();
    Tell(CMsg(MSG_ROOM_SNAPSHOT));
    EXPECT_EQ(m_room.m_scene, 38);
    EXPECT_EQ(Sent(MSG_ROOM_SCENE_REQUEST), 0u);

    m_room.m_roomKind = ROOM_KIND_NORMAL;  // no song lists: nothing to draw from
    Tell(CMsg(MSG_ROOM_SNAPSHOT));
    EXPECT_EQ(Sent(MSG_ROOM_SCENE_REQUEST), 0u);

    m_state.reset();
    m_room.m_seatPlayers[0] = nullptr;  // the own seat went while the room was built
    Enter();
    ASSERT_TRUE(m_state->IsEntryAborted());
    Sit(0);
    Tell(CMsg(MSG_ROOM_SNAPSHOT));
    EXPECT_EQ(m_state->GetSeatAvatar(0), nullptr);
}

TEST_F(StateRoomFrame, TheBossNoticeStoresItsWaitAndReplacesAnOpenNotice) {
    Install("TheBossDlg/TheBossDlg.xml");
    Sit(0);
    Sit(1);
    Enter();
    const struct {
        int32_t seconds, beyond, within;
    } cases[]                   = {{3600, 0, 3600}, {5000, 1400, 3600}, {100, 0, 100}, {-5, 0, 0}};
    const CDialogBase* previous = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Deliver(IntsMsg(MSG_BOSS_STATE, {1, 2, c.seconds}));
        EXPECT_EQ(m_players.m_boss.waitBeyondHour, c.beyond);
        EXPECT_EQ(m_players.m_boss.waitWithinHour, c.within);
        const CDialogBase* const open = m_state->GetDialog(RoomDialog::TheBoss);
        ASSERT_NE(dynamic_cast<const CTheBossDlg*>(open), nullptr);
        EXPECT_NE(open, previous);
        previous = open;
    }
    Step(20);
    Click("TheBossDlg_Btn_OK");
    Step(20);
    EXPECT_EQ(m_state->GetDialog(RoomDialog::TheBoss), nullptr);
}

TEST_F(StateRoomFrame, FreeModeShowsTheProfitsOfThePlayersAndTheGuestsLevel) {
    CFreeModeState::ForgetFirstUse();
    m_room.m_teamMode   = CFreeModeState::TEAM_MODE_FREE;
    m_room.m_difficulty = 2;
    Sit(0);
    Sit(1);
    Sit(2);
    Enter();
    ASSERT_TRUE(m_room.m_freeMode.IsActive());
    EXPECT_EQ(m_room.m_freeMode.GetLevel(), 2) << "the first room's difficulty is kept";
    EXPECT_EQ(Text("FMprofit_1"), "10");
    EXPECT_EQ(Text("FMprofit_2"), "15");
    EXPECT_EQ(Text("FMprofit_5"), "0");
    EXPECT_FALSE(Shown("FreeModePanel")) << "the table stays folded";
    ASSERT_TRUE(Shown("FMGameLevel")) << "a guest on a play seat";
    EXPECT_EQ(Text("FMLvlChoose"), "HARD");
    Click("FMLvlSelR");
    EXPECT_EQ(Text("FMLvlChoose"), "EASY");
    EXPECT_EQ(m_room.m_freeMode.GetLevel(), 0);
    Click("FMLvlSelL");
    EXPECT_EQ(Text("FMLvlChoose"), "HARD");

    // Another room later: the guest takes the level kept, the room's difficulty notwithstanding.
    m_state.reset();
    m_room.m_difficulty = 1;
    Leave(2);
    Leave(0);
    Sit(3);
    Enter();
    EXPECT_EQ(m_room.m_difficulty, 2);
    EXPECT_EQ(Text("FMprofit_1"), "3");

    // Alone, and a master: zeros and no chooser.
    m_state.reset();
    Leave(3);
    m_room.m_masterSeat = 1;
    Enter();
    EXPECT_EQ(Text("FMprofit_1"), "0");
    EXPECT_FALSE(Shown("FMGameLevel"));
}

TEST_F(StateRoomFrame, FreeModeNeedsAnOrdinaryRoomInAnOrdinaryChannel) {
    const struct {
        const char* name;
        uint8_t     teamMode, roomKind;
        uint16_t    channel;
        bool        free;
    } cases[] = {{"free", 11, ROOM_KIND_NORMAL, 4, true},
                 {"countdown room", 11, ROOM_KIND_TEAM_NINE, 0, false},
                 {"match channel", 11, ROOM_KIND_NORMAL, 5, false},
                 {"team mode 0", 0, ROOM_KIND_NORMAL, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_teamMode    = c.teamMode;
        m_room.m_roomKind    = c.roomKind;
        m_room.m_channelKind = c.channel;
        m_room.m_freeMode.Update(m_room);
        EXPECT_EQ(m_room.m_freeMode.IsActive(), c.free);
    }
    EXPECT_STREQ(CFreeModeState::LevelName(3), "") << "a difficulty past HARD names no level";
}

// Counts what the room hands on, as its dialogs would see it.
template <class Base>
class CCountingDlg final : public Base {
public:
    void                  OnMsg(CMsg* msg) override { ids.push_back(msg->GetID()); }
    std::vector<uint16_t> ids;
};

TEST_F(StateRoomFrame, TheExchangeHearsTheRoomOnlyWhileNoDialogOfTheRoomsOwnIsOpen) {
    Sit(0);
    Sit(1);
    Enter();
    auto        exchange = std::make_unique<CCountingDlg<CExchangeAwardDlg>>();
    auto* const counted  = exchange.get();
    m_state->OpenDialog(RoomDialog::ExchangeAward, std::move(exchange));
    Deliver(IntsMsg(MSG_ROOM_IGNORED_VALUE, {5}));
    EXPECT_EQ(counted->ids.size(), 1u);
    // Each dialog of the first group holds the exchange's messages back while it is open;
    // the song dialog does, the mode dialog and the boss notice do not.
    const struct {
        const char*           name;
        std::function<void()> open, close;
        bool                  holds;
    } cases[] = {
        {"the mail", [&] { m_state->OpenDialog(RoomDialog::Mail, std::make_unique<CMailDlg>()); },
         [&] { m_state->OpenDialog(RoomDialog::Mail, nullptr); }, true},
        {"the options",
         [&] { m_state->OpenDialog(RoomDialog::Options, std::make_unique<CClosingDialog>()); },
         [&] { m_state->OpenDialog(RoomDialog::Options, nullptr); }, true},
        {"the wings",
         [&] { m_state->OpenDialog(RoomDialog::Chinbang, std::make_unique<CClosingDialog>()); },
         [&] { m_state->OpenDialog(RoomDialog::Chinbang, nullptr); }, true},
        {"the treasure house",
         [&] { m_state->OpenDialog(RoomDialog::TreasureHouse, std::make_unique<CClosingDialog>()); },
         [&] { m_state->OpenDialog(RoomDialog::TreasureHouse, nullptr); }, true},
        {"the rights game",
         [&] { m_state->OpenDialog(RoomDialog::RightsGame, std::make_unique<CClosingDialog>()); },
         [&] { m_state->OpenDialog(RoomDialog::RightsGame, nullptr); }, true},
        {"the love tree",
         [&] { m_state->OpenDialog(RoomDialog::LoveTree, std::make_unique<CClosingDialog>()); },
         [&] { m_state->OpenDialog(RoomDialog::LoveTree, nullptr); }, true},
        {"the certificate",
         [&] { m_state->OpenDialog(RoomDialog::Certificate, std::make_unique<CClosingDialog>()); },
         [&] { m_state->OpenDialog(RoomDialog::Certificate, nullptr); }, true},
        {"the bangle show",
         [&] { m_state->OpenDialog(RoomDialog::BangleShow, std::make_unique<CClosingDialog>()); },
         [&] { m_state->OpenDialog(RoomDialog::BangleShow, nullptr); }, true},
        {"the anti-idle check",
         [&] { m_states.SetPopup(CFangGuaJiDlg::POPUP_SLOT, std::make_unique<CClosingDialog>()); },
         [&] { m_states.SetPopup(CFangGuaJiDlg::POPUP_SLOT, nullptr); }, true},
        {"the song", [&] { m_state->SetRoomDialog(std::make_unique<CMusicSelDlg>()); },
         [&] { m_state->SetRoomDialog(nullptr); }, true},
        {"the mode", [&] { m_state->SetRoomDialog(std::make_unique<CRoomNameEditDlg>()); },
         [&] { m_state->SetRoomDialog(nullptr); }, false},
        {"the boss",
         [&] { m_state->OpenDialog(RoomDialog::TheBoss, std::make_unique<CClosingDialog>()); },
         [&] { m_state->OpenDialog(RoomDialog::TheBoss, nullptr); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = counted->ids.size();
        c.open();
        Deliver(IntsMsg(MSG_ROOM_IGNORED_VALUE, {5}));
        EXPECT_EQ(counted->ids.size(), before + (c.holds ? 0u : 1u));
        c.close();
    }

    // The carnival's certificate reads the room's messages.
    auto        certificate = std::make_unique<CCountingDlg<CDialogBase>>();
    auto* const certified   = certificate.get();
    m_state->OpenDialog(RoomDialog::Certificate, std::move(certificate));
    Deliver(IntsMsg(MSG_ROOM_IGNORED_VALUE, {5}));
    EXPECT_EQ(certified->ids, (std::vector<uint16_t>{MSG_ROOM_IGNORED_VALUE}));
    m_state->OpenDialog(RoomDialog::Certificate, nullptr);

    auto        pets     = std::make_unique<CCountingDlg<CPetInfoDlg>>();
    auto* const petCount = pets.get();
    m_state->OpenDialog(RoomDialog::PetInfo, std::move(pets));
    Deliver(CMsg(MSG_OWN_PET_CHANGED));
    EXPECT_EQ(petCount->ids, (std::vector<uint16_t>{MSG_OWN_PET_CHANGED}))
        << "once, before the room";
    Deliver(IntsMsg(MSG_ROOM_IGNORED_VALUE, {5}));
    EXPECT_EQ(petCount->ids.size(), 2u) << "other messages after the room";
}

// --- the frame's seat and screen work --------------------------------------------------------

TEST_F(StateRoomFrame, SeatInfoTurnsAfterFiveSecondsAndShowsOnlyAFriendsIntimacy) {
    Sit(0);
    Sit(1);
    m_seats[0].admiration      = 42;
    m_seats[1].admiration      = 7;
    m_room.m_friendNames[3]    = "p0";
    m_room.m_friendIntimacy[3] = 120;
    Enter();
    Step(0);
    Step(5000);
    const bool admiration = Shown("AvatarAngel0");
    Step(1);
    ASSERT_NE(Shown("AvatarAngel0"), admiration) << "the toggle comes after five seconds";
    if (!Shown("AvatarAngel0")) {
        Step(5001);
    }
    EXPECT_FALSE(Shown("AvatarName0"));
    EXPECT_EQ(Text("AvatarAngelValue0"), "42");
    EXPECT_TRUE(Shown("FriendValue0"));
    EXPECT_TRUE(Shown("Friend0"));
    EXPECT_EQ(Text("FriendValue0"), "120");
    EXPECT_EQ(Text("AvatarAngelValue1"), "7");
    EXPECT_FALSE(Shown("Friend1")) << "p1 is nobody's friend here";
    EXPECT_FALSE(Shown("FriendValue1"));
    for (const char* name : {"AvatarName2", "AvatarAngel2", "AvatarAngelValue2", "AvatarAngelXin2",
                             "Friend2", "FriendValue2"}) {
        EXPECT_FALSE(Shown(name)) << name << ": an empty seat";
    }
    EXPECT_EQ(Text("AvatarAngelValue2"), "");

    Step(5001);
    EXPECT_TRUE(Shown("AvatarName0"));
    EXPECT_FALSE(Shown("Friend0")) << "the intimacy goes with the admiration";
    EXPECT_FALSE(Shown("FriendValue0"));

    m_room.m_friendNames[3].clear();
    for (int turn = 0; turn < 2; ++turn) {
        Step(5001);
        for (int seat = 0; seat < 6; ++seat) {
            EXPECT_FALSE(Shown("Friend" + std::to_string(seat))) << "no friends, turn " << turn;
            EXPECT_FALSE(Shown("FriendValue" + std::to_string(seat)))
                << "no friends, turn " << turn;
        }
    }
}

TEST_F(StateRoomFrame, SeatMarksFollowMasterOwnSeatAndReadyUntilTheRoomIsLeft) {
    const struct {
        const char* name;
        uint16_t    channel;
        bool        readyShown[4], masterShown;
    } cases[] = {
        {"ordinary", 0, {false, false, true, false}, true},
        {"partner channel: every player marked ready, no master",
         CHANNEL_KIND_PARTNER,
         {true, true, true, false},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_channelKind = c.channel;
        for (int seat = 0; seat < 4; ++seat) {
            Sit(seat);
        }
        m_seats[0].readyByte    = 1;  // the master's ready byte marks nothing
        m_seats[2].readyByte    = 1;
        m_seats[3].locationByte = 9;  // not in this room yet
        Enter();
        Step();
        for (int seat = 0; seat < 4; ++seat) {
            const std::string n = std::to_string(seat);
            EXPECT_EQ(Shown("charready" + n), c.readyShown[seat]) << seat;
        }
        EXPECT_EQ(Shown("master0"), c.masterShown);
        for (int seat = 1; seat < 6; ++seat) {
            EXPECT_FALSE(Shown("master" + std::to_string(seat))) << seat;
        }
        for (const char* name :
             {"lightha0", "lighthb0", "lightha1", "lighthb1", "lightla2", "lightlb2"}) {
            EXPECT_TRUE(Shown(name)) << name;
        }
        for (const char* name : {"lightla0", "lightla1", "lightha2", "lightha3", "lightla3",
                                 "havepet3", "lightha4", "lightla4"}) {
            EXPECT_FALSE(Shown(name)) << name;
        }
    }
    // A figure at rest looks for its next idle each frame while the room stays.
    CRoomAvatar* const figure = m_state->GetSeatAvatar(2);
    ASSERT_NE(figure, nullptr);
    figure->randomIdleCheckTime = 0xFFFFFFFFu;
    Step();
    ASSERT_NE(figure->randomIdleCheckTime, 0xFFFFFFFFu);
    // Once the room is left, the marks stay as they were and no figure starts a motion.
    Deliver(CMsg(MSG_ROOM_REMOVED));
    ASSERT_NE(m_state->GetNextState(), -1);
    m_seats[2].readyByte = 0;
    m_room.m_masterSeat  = 2;
    figure->randomIdleCheckTime = 0xFFFFFFFFu;
    Step();
    EXPECT_TRUE(Shown("charready2"));
    EXPECT_FALSE(Shown("master2"));
    EXPECT_EQ(figure->randomIdleCheckTime, 0xFFFFFFFFu);
}

// The activity hub as the state manager holds it, with its request bytes.
class CHubPopup final : public CDialogBase, public IPopupRequests {};

TEST_F(StateRoomFrame, TheHubsFirstRequestOpensItsDialogOnceAndClosesTheHub) {
    const struct {
        IPopupRequests::Request request;
        RoomDialog              slot;
    } cases[] = {
        {IPopupRequests::Items, RoomDialog::Item},
        {IPopupRequests::PartnerPet, RoomDialog::PetInfo},
        {IPopupRequests::Refine, RoomDialog::Refine},
        {IPopupRequests::Wardrobe, RoomDialog::HouseCabinet},
        {IPopupRequests::EventInquiry, RoomDialog::EventInquiry},
    };
    Sit(0);
    Sit(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.request));
        Enter();
        auto        hub   = std::make_unique<CHubPopup>();
        auto* const asked = hub.get();
        asked->requests.fill(1);
        for (size_t before = 0; before < c.request; ++before) {
            asked->requests[before] = 0;
        }
        m_states.SetPopup(0, std::move(hub));
        Step();
        EXPECT_NE(m_state->GetDialog(c.slot), nullptr);
        EXPECT_EQ(asked->requests[c.request], 0) << "cleared";
        EXPECT_TRUE(asked->IsClosed());
        for (size_t after = c.request + 1; after < IPopupRequests::Count; ++after) {
            EXPECT_EQ(asked->requests[after], 1) << "one request a frame";
        }
        // The closed hub waits for the state manager to delete it; its other bytes open nothing.
        m_state->OpenDialog(c.slot, nullptr);
        Step();
        for (const auto& other : cases) {
            if (other.slot != c.slot) {
                EXPECT_EQ(m_state->GetDialog(other.slot), nullptr);
            }
        }
        m_states.SetPopup(0, nullptr);
    }
    // Any other pop-up asks nothing.
    Enter();
    m_states.SetPopup(0, std::make_unique<CClosingDialog>());
    Step();
    EXPECT_FALSE(m_state->AnyDialogOpen());
    m_states.SetPopup(0, nullptr);
}

TEST_F(StateRoomFrame, AWardrobeAskingForASplitOpensTheDepartDialogThenAFreshWardrobe) {
    Sit(0);
    Sit(1);
    Enter();
    auto                             cabinet = std::make_unique<CHouseCabinetDlg>();
    CHouseCabinetDlg::DepartRequest& request = cabinet->GetDepartRequest();
    request.asked                            = 1;
    request.itemCode                         = 17379;
    request.shown.resize(2);
    request.shown[1].code = 17379;
    request.selected      = 1;
    m_state->OpenDialog(RoomDialog::HouseCabinet, std::move(cabinet));
    Step();  // without its layout installed the wardrobe closes at once
    auto* const depart = dynamic_cast<CAvtDepartDlg*>(m_state->GetDialog(RoomDialog::AvtDepart));
    ASSERT_NE(depart, nullptr);
    EXPECT_EQ(depart->GetItemCode(), 17379);
    EXPECT_EQ(depart->GetSelected(), 1);
    ASSERT_EQ(depart->GetItems().size(), 2u);
    EXPECT_EQ(depart->GetItems()[1].code, 17379);
    EXPECT_EQ(m_state->GetDialog(RoomDialog::HouseCabinet), nullptr);
    Step();  // the depart dialog is done: a fresh wardrobe
    EXPECT_EQ(m_state->GetDialog(RoomDialog::AvtDepart), nullptr);
    EXPECT_NE(dynamic_cast<CHouseCabinetDlg*>(m_state->GetDialog(RoomDialog::HouseCabinet)),
              nullptr);
    Step();  // a wardrobe closing without a request ends the chain
    EXPECT_FALSE(m_state->AnyDialogOpen());
}

TEST_F(StateRoomFrame, TheOwnFigureTakesThePetTheLocalPlayerGetsBetweenMessages) {
    Sit(0);
    Sit(1);
    Enter();
    Step();
    const CRoomAvatar* const own = m_state->GetSeatAvatar(1);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->GetPetNameTag(), nullptr);
    for (CPlayerInfo* const player : {m_players.GetLocalPlayer(), &m_seats[1]}) {
        auto pet  = std::make_unique<CAvatarInfo>();
        pet->kind = 1000121;
        player->SetPet(0, std::move(pet));
        player->SetCarriedPet(0);
    }
    EXPECT_EQ(own->GetPetNameTag(), nullptr);
    Step();
    EXPECT_NE(own->GetPetNameTag(), nullptr) << "the next frame gives the figure its pet";
}

TEST_F(StateRoomFrame, ModeBadgesTheSongButtonAndTheWatchedOnlyChannelFollowTheRecord) {
    m_room.m_masterSeat = 1;
    Sit(0);
    Sit(1);
    Enter();
    const char* const badges[] = {"Cairen", "Fmwar", "Friendroom", "SwMas", "LTRoom"};
    const struct {
        uint8_t     mode;
        const char* badge;
    } cases[] = {{0, nullptr},   {7, "Cairen"}, {8, "Fmwar"},   {15, "Friendroom"},
                 {101, "SwMas"}, {9, "LTRoom"}, {11, "LTRoom"}, {12, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        m_room.m_roomSetKind = c.mode;
        Step();
        for (const char* badge : badges) {
            EXPECT_EQ(Shown(badge), c.badge != nullptr && std::string(c.badge) == badge) << badge;
        }
    }
    m_room.m_roomSetKind = 0;

    m_ui.FindControl("chose_list")->Show(true);
    Step();
    EXPECT_TRUE(m_ui.FindControl("songselect")->IsDisabled()) << "while the direction list is open";
    m_ui.FindControl("chose_list")->Show(false);
    Step();
    EXPECT_FALSE(m_ui.FindControl("songselect")->IsDisabled());

    m_room.m_channelKind = 8;
    Step();
    for (const char* name : {"ready", "start", "look", "songselect"}) {
        EXPECT_TRUE(m_ui.FindControl(name)->IsDisabled()) << name;
    }
}

TEST_F(StateRoomFrame, TheWornVoiceGreetsOnceAfterFiveSecondsAndScenesNameTheirAmbience) {
    const struct {
        int32_t code, effect;
    } voices[] = {{2101, 0}, {2102, 85}, {2107, 90}, {2108, 0}, {0x7FFFFFFF, 0}};
    for (const auto& v : voices) {
        CPlayerInfo player{};
        player.worn[9] = v.code;
        EXPECT_EQ(RoomGreetingVoice(player), v.effect) << v.code;
    }
    EXPECT_EQ(RoomAmbientEffect(12), 28);
    EXPECT_EQ(RoomAmbientEffect(13), 30);
    EXPECT_EQ(RoomAmbientEffect(11), 0);

    Sit(0);
    Sit(1);
    m_seats[1].worn[9] = 2103;
    Enter();
    Step(0);
    Step(5000);
    EXPECT_FALSE(m_state->HasGreeted());
    Step(1);
    EXPECT_TRUE(m_state->HasGreeted());
    EXPECT_EQ(m_state->GetGreetingVoice(), 86);
}

TEST(RoomTransformation, SoundsComeOneAFrameInTurnAndTheEndRestoresAndReverts) {
    const struct {
        uint32_t at;  // ms after the start
        int32_t  effect;
        bool     restore, revert;
        uint8_t  stage;  // after the frame
    } frames[] = {
        {999, 0, false, false, 1},
        {1000, 336, false, false, 2},
        {1001, 0, false, false, 2},
        {8000, 337, false, false, 3},  // late: one sound a frame
        {8000, 338, false, false, 4},
        {29999, 0, false, false, 4},
        {30000, 0, true, true, 0},
        {30020, 0, false, false, 0},
        {60000, 0, false, false, 0},  // the stamp renewed at the end: nothing more
    };
    CRoomTransformation t;
    const uint32_t      start = 0xFFFFFF00u;  // across the clock's wrap
    t.Start(start, 70);
    EXPECT_TRUE(t.IsTransformed());
    for (const auto& f : frames) {
        SCOPED_TRACE(f.at);
        const CRoomTransformation::Step step = t.Advance(start + f.at);
        EXPECT_EQ(step.effect, f.effect);
        EXPECT_EQ(step.restoreVolume, f.restore);
        EXPECT_EQ(step.revertOutfits, f.revert);
        EXPECT_EQ(t.GetSoundStage(), f.stage);
        if (f.restore) {
            EXPECT_EQ(step.volume, 70);
        }
    }
    EXPECT_FALSE(t.IsTransformed());

    // A volume of 0 at the start is not written back; the outfits still revert.
    t.Start(0, 0);
    for (uint32_t at : {1000u, 3000u, 6800u}) {
        t.Advance(at);
    }
    const CRoomTransformation::Step end = t.Advance(30000);
    EXPECT_FALSE(end.restoreVolume);
    EXPECT_TRUE(end.revertOutfits);
}

TEST_F(StateRoomFrame, TheNotesOpenTheMailsSlotAndItsClosingFlashesThemOnlyForAnUnreadMail) {
    Sit(0);
    Sit(1);
    CMailCache mails;
    Enter();
    for (const uint8_t read : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(read));
        MailRecord mail;
        mail.mailId = 9;
        mail.isRead = read;
        mails.Put(mail);
        Click("NotesButton");
        ASSERT_NE(dynamic_cast<CMailDlg*>(m_state->GetDialog(RoomDialog::Mail)), nullptr)
            << "the notes button opens the mail's own slot";
        EXPECT_EQ(m_state->GetRoomDialog(), nullptr);
        m_state->GetDialog(RoomDialog::Mail)->Close();
        Step();
        ASSERT_EQ(m_state->GetDialog(RoomDialog::Mail), nullptr);
        EXPECT_EQ(Shown("NotesButtonFlash"), read == 0);
        EXPECT_EQ(Shown("NotesButton"), read != 0);
    }
}

TEST_F(StateRoomFrame, TheCarnivalOpensTheDialogItsRequestNamesOnceItCloses) {
    Sit(0);
    Sit(1);
    CDialogRequest request;
    Enter();
    const struct {
        int32_t kind;
        bool    refine, rainbow;
    } cases[] = {{6, true, false},
                 {10, false, true},
                 {7, false, false},
                 {8, false, false},
                 {0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Click("roomangel");
        ASSERT_NE(dynamic_cast<CCarnieDlg*>(m_state->GetDialog(RoomDialog::Carnie)), nullptr);
        request.action = c.kind;
        Step();  // the stand-in closes at once; its follow-up runs from the next frame
        EXPECT_EQ(request.action, 0) << "acted on once";
        EXPECT_EQ(m_state->GetDialog(RoomDialog::Carnie), nullptr);
        EXPECT_EQ(dynamic_cast<CRefineDlg*>(m_state->GetDialog(RoomDialog::Refine)) != nullptr,
                  c.refine);
        EXPECT_EQ(dynamic_cast<CRainbowDlg*>(m_state->GetDialog(RoomDialog::Rainbow)) != nullptr,
                  c.rainbow);
        EXPECT_EQ(m_state->GetDialog(RoomDialog::Pieces) != nullptr, c.kind == 7);
        EXPECT_EQ(m_state->GetDialog(RoomDialog::TreasureHouse) != nullptr, c.kind == 8);
        EXPECT_EQ(m_state->GetRoomDialog(), nullptr);
        Step();  // the follow-up stand-ins close too
        EXPECT_FALSE(m_state->AnyDialogOpen());
    }
}

}  // namespace

// The carnival hub's star agency entry: a ready guest must cancel first; the master, ready or
// not, leaves the room for the agency, its leave reply keeping the choice.
TEST_F(StateRoomFrame, TheStarAgencyRefusesAReadyGuestAndLetsTheMasterGo) {
    Sit(0);
    Sit(1);
    const struct {
        uint8_t master;
        bool    goes;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.master);
        m_room.m_masterSeat = c.master;
        Enter();
        m_seats[1].readyByte = 1;
        EXPECT_EQ(static_cast<IStarAgencyDoor&>(*m_state).LeaveForStarAgency(), c.goes);
        EXPECT_EQ(Sent(MSG_ROOM_LEAVE), c.goes ? 1u : 0u);
        EXPECT_EQ(m_state->GetNextState(), c.goes ? STATE_VEVIV_STAR : -1);
        if (!c.goes) {
            EXPECT_EQ(BoxText(), "准备状态下无法进入经纪公司，请先取消准备！");
        }
    }
}

// The ring panel belongs to key-music rooms and plain rooms, frame by frame.
TEST_F(StateRoomFrame, TheRingPanelShowsInKeyMusicAndPlainRoomsOnly) {
    Sit(0);
    Sit(1);
    const struct {
        const char* name;
        uint8_t     style, teamMode, teamMode4, flag7522;
        bool        shown;
    } cases[] = {{"key music", 6, 1, 0, 0, true},       {"plain", 0, 0, 0, 0, true},
                 {"no mode yet", 0, 11, 0, 0, true},     {"couples", 0, 2, 0, 0, false},
                 {"ShowTime", 0, 0, 1, 0, false},       {"flagged by 7522", 0, 0, 0, 1, false},
                 {"move-up", 3, 0, 0, 0, false}};
    Enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_playStyle    = c.style;
        m_room.m_teamMode     = c.teamMode;
        m_room.m_teamMode4    = c.teamMode4;
        m_room.m_modeFlag7522 = c.flag7522;
        Step();
        EXPECT_EQ(Shown("win_nvm_ring"), c.shown);
    }
}


// The seat record's emote byte puts its icon over the figure when the figure is built.
TEST_F(StateRoom, ASeatsEmoteByteShowsItsIconOverTheBuiltFigure) {
    const uint8_t emotes[] = {5, 0, 16};
    for (int seat = 0; seat < 3; ++seat) {
        m_seats[seat].profileByteF = emotes[seat];
        Sit(seat);
    }
    Enter();
    for (int seat = 0; seat < 3; ++seat) {
        SCOPED_TRACE(seat);
        ASSERT_NE(m_state->GetSeatAvatar(seat), nullptr);
        EXPECT_EQ(m_state->GetSeatAvatar(seat)->emoteIconShown, seat == 0 ? 1 : 0);
    }
}
