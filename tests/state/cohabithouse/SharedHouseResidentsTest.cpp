// The shared house's residents: the constant tables (held items, seats, titles, badges, refusals,
// interaction kinds and motions, head effects), the head labels and the replies that change them,
// the own walk and the seats, the leave, the pop menu and the interaction motions.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "AvatarTestSupport.h"
#include "MsgWriter.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestSupport.h"
#include "avatar/AvatarModel.h"
#include "avatar/RoomAvatar.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/HeadEffort.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "system/HierarchyResource.h"
#include "system/PackFile.h"
#include "world/StageScene.h"

namespace {

using House = CStateMyCohabitHouse;

// Reads the constant tables through static functions, so it needs no house, interface or
// connection. Each table is tried inside its range and just past its end, where a lookup has to
// answer with -1, false or null.
TEST(SharedHouseTables, HeldFlagsSeatsBadgesAndRefusals) {
    // Flags 1..29 name 29 different record entries, never entry 6 (no held item's).
    std::set<int32_t> entries;
    for (int32_t flag = 1; flag <= 29; ++flag) {
        const int32_t index = House::HeldFlagIndex(flag);
        ASSERT_GE(index, 0) << flag;
        ASSERT_LT(index, static_cast<int32_t>(PLAYER_SPECIAL_FLAGS)) << flag;
        // A set drops repeats, so 29 elements after 29 insertions prove that no two flags share an
        // entry.
        entries.insert(index);
    }
    EXPECT_EQ(entries.size(), 29u);
    EXPECT_EQ(entries.count(6), 0u);
    // Flags outside 1 to 29 give -1, so a caller has to check the result before using it as an
    // index into the record.
    EXPECT_EQ(House::HeldFlagIndex(0), -1);
    EXPECT_EQ(House::HeldFlagIndex(30), -1);
    // The refusal texts' items: cloud, broom, seesaw, balloon sit where the record keeps them.
    EXPECT_EQ(House::HeldFlagIndex(2), 9);
    EXPECT_EQ(House::HeldFlagIndex(3), 10);
    EXPECT_EQ(House::HeldFlagIndex(22), 28);
    EXPECT_EQ(House::HeldFlagIndex(23), 29);

    Vec3 at{};
    // The first argument is the scene and the second the spot in it. Spot 8 is past the end and
    // scene 42 has no table; both return false.
    ASSERT_TRUE(House::SitPoint(40, 1, &at));
    EXPECT_EQ(at.x, -281.0f);
    ASSERT_TRUE(House::StandPoint(41, 0, &at));
    EXPECT_EQ(at.x, -255.0f);
    EXPECT_EQ(at.z, -13.0f);
    EXPECT_FALSE(House::SitPoint(40, 8, &at));
    EXPECT_FALSE(House::StandPoint(42, 0, &at));

    const struct {
        int32_t            count;
        std::vector<float> xs;
    } layouts[] = {{5, {-62, -37, -12, 13, 38}}, {4, {-50, -25, 0, 25}}, {1, {-12}}};
    for (const auto& c : layouts) {
        for (int32_t k = 1; k <= c.count; ++k) {
            // Icons stand 25 apart. Five start at -62, so the third lands on -12, where a single
            // icon stands; four start at -50 and end at 25.
            EXPECT_EQ(House::BadgeX(k, c.count), c.xs[static_cast<size_t>(k - 1)])
                << c.count << " places, icon " << k;
        }
    }

    const struct {
        int32_t     item;
        const char *sofa, *bed;
    } refusals[] = {
        {29973, "请先卸下坐骑，再坐沙发吧", nullptr},
        {28340, nullptr, nullptr},
        {28349, "请先卸下坐骑，再坐沙发吧", "请先卸下坐骑，再躺上床吧"},
        {910101, "请先卸下尾巴，再坐沙发吧", "请先卸下尾巴，再坐沙发吧"},
        {17538, "请先卸下筋斗云，再坐沙发吧", "请先卸下筋斗云，再躺上床吧"},
        {23315, "请先卸下气球，再坐沙发吧", "请先卸下气球，再躺上床吧"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.item);
        const char* const sofa = House::SeatRefusal(c.item, true);
        const char* const bed  = House::SeatRefusal(c.item, false);
        // A null means that the seat is allowed. A std::string can't be built from null, so both
        // sides turn it into an empty text first. Item 29973 is refused on the sofa only, 28340 on
        // neither.
        EXPECT_EQ(sofa != nullptr ? std::string(sofa) : "", c.sofa != nullptr ? c.sofa : "");
        EXPECT_EQ(bed != nullptr ? std::string(bed) : "", c.bed != nullptr ? c.bed : "");
    }
}

TEST(SharedHouseTables, TitlesByTheRuleOfTheirCaller) {
    CPlayerInfo player;
    const struct {
        uint8_t     title;
        bool        building;
        const char* text;  // UTF-8
        uint32_t    colour;
    } cases[] = {
        {0, false, "", 0},
        {255, true, "", 0},
        {2, false, "小试牛刀", 0xFF9CF558},
        {120, false, "", 0xFFFF7487},  // the later row takes the byte
        {120, true, "", 0xFF98BAFF},   // a first build gives it the 100-120 row
        {121, true, "默默无闻", 0xFFFF7487},
        {20, true, "", 0},
        {90, false, "", 0},   // between the tables
        {119, false, "", 0},  // past the fifth table: nothing to show
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.title) + (c.building ? " building" : ""));
        // The one player is used for all cases; TitleOf takes the title byte from the record and
        // the rule from its second argument.
        player.titleByte           = c.title;
        const House::TitleView out = House::TitleOf(player, c.building);
        EXPECT_EQ(GbkToUtf8(out.text), c.text);
        EXPECT_EQ(out.colour, c.colour);
    }
}

TEST(SharedHouseTables, InteractionKindsNamesAndMotions) {
    // The item's code gives a base and the second number is added to it. For 101181 the base is
    // -1, so 1 gives kind 0 and 0 gives no kind; for 101292 it is 18, so 1 gives 19.
    EXPECT_EQ(House::InterKindOf(101181, 1), 0);
    EXPECT_STREQ(House::InterKindName(0), "贴面舞步");
    EXPECT_EQ(House::InterKindOf(101292, 1), 19);
    EXPECT_FALSE(House::InterKindOf(101193, 1).has_value());
    EXPECT_FALSE(House::InterKindOf(101181, 0).has_value()) << "kind -1 is no kind";
    EXPECT_STREQ(House::InterKindName(20), "");

    const struct {
        int32_t kind;
        bool    firstMale, secondMale;
        int32_t category, first, second;
    } motions[] = {
        {3, true, true, 89, 0, 1},   {3, true, false, 89, 2, 3},  {0, true, false, 86, 0, 1},
        {7, true, false, 93, 2, 0},  {7, false, false, 93, 0, 0}, {8, false, true, 94, 2, 3},
        {12, true, false, 98, 0, 0}, {17, true, false, -1, 0, 0},
    };
    for (const auto& m : motions) {
        SCOPED_TRACE(m.kind);
        // The last argument picks the partner, 1 or 2, and each gets an own motion of the shared
        // category. In these rows the category is 86 plus the kind, 89 for kind 3, except for kind
        // 17, which has none.
        const auto one = House::InterMotionOf(m.kind, m.firstMale, m.secondMale, 1);
        const auto two = House::InterMotionOf(m.kind, m.firstMale, m.secondMale, 2);
        EXPECT_EQ(one.category, m.category);
        EXPECT_EQ(one.index, m.first);
        EXPECT_EQ(two.index, m.second);
    }
    EXPECT_EQ(House::InterMotionOf(18, true, false, 1).restart, 1);
}

TEST(SharedHouseTables, HeadEffortIsKeyedBySecondNumberAndReadAgainWhileEmpty) {
    // The first line and the fourth both have 1 as second number, so the fourth wins. The line of
    // words and the one with three numbers are skipped, which leaves the keys 1 and 2.
    const HeadEffortTable table =
        ParseHeadEffort("0 1 100301 0 1\n0 2 100302 0 1\nbad line\n1 1 100399 2 2\n3 4 5\n");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(1).ItemCode(), 100399) << "a later line with the same key replaces";
    EXPECT_EQ(table.at(2).ItemCode(), 100302);

    // The pack's files stand loose under its folder when no pack is built.
    CTempDir                    dir;
    const std::filesystem::path cwd = std::filesystem::current_path();
    // The table is looked up relative to the working directory, which belongs to the whole
    // process. It is put back before the first check, so a failing check can't leave later tests
    // in the temporary folder.
    std::filesystem::current_path(dir.Path());
    // The loaded table is kept for the program's lifetime. The reset makes the first load look for
    // the file, and the one at the end keeps entry 7 out of later tests.
    ResetHeadEffortTable();
    // Only the result is noted here; it is checked once the working directory is back.
    const bool missingEmpty = LoadHeadEffortTable().empty();
    std::filesystem::create_directories(dir.Path() / "Datas");
    std::ofstream(dir.Path() / "Datas/HeadEffort.txt") << "0 7 100307 0 1\n";
    const HeadEffortTable read = LoadHeadEffortTable();
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(missingEmpty);
    ASSERT_EQ(read.size(), 1u) << "read again while empty";
    EXPECT_EQ(read.at(7).ItemCode(), 100307);
    ResetHeadEffortTable();
}

// --- the house --------------------------------------------------------------------------------

class SharedHouseResidents : public CStateScreenFixture {
protected:
    SharedHouseResidents() {
        for (const char* layout :
             {"My3dHouse/MyCohabitHouseEx.xml", "My3dHouse/PopMenu.xml", "Room/PopMenu.xml"}) {
            Install(layout);
        }
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
        CPlayerInfo ann;
        SetText(ann.nickname, "Ann");
        ann.gender = 0;
        m_players.AddPlayer(ann, false, true);
        // The seats point at the records inside m_players, so both players are added before the
        // pointers are taken. What a message changes in one place is seen in the other.
        m_house.m_residents[0]     = m_players.GetLocalPlayer();
        m_house.m_residents[1]     = m_players.FindPlayer("Ann");
        m_house.m_ownIndex         = 0;
        m_house.m_sceneKind        = 2;
        m_house.m_info.m_houseType = 2;
    }
    ~SharedHouseResidents() override {
        m_state.reset();
        StageHouseData() = StageHouseInfo{};
    }
    CPlayerInfo& Host() { return *m_players.GetLocalPlayer(); }
    CPlayerInfo& Ann() { return *m_players.FindPlayer("Ann"); }

    // Destroys the old state before building the next, so two states never share the interface.
    // With models set, each figure gets a bare skeleton model, which the tests on outfits, trails
    // and paired motions look into.
    void Enter(bool models = false) {
        m_state.reset();
        m_state = std::make_unique<CStateMyCohabitHouse>();
        m_state->SetClock([this] { return m_now; });
        if (models) {
            // Each figure on its own skeleton: the motion player belongs to the skeleton.
            m_state->SetModelMaker([](const CPlayerInfo&) {
                CHierarchyResource* const skeleton = MakeSkeleton(DancerBones());
                CAvatarModel* const       model    = CreateAvatarModel(skeleton);
                // The model goes on using the skeleton, so only the reference taken here is given
                // up.
                skeleton->Release();
                return model;
            });
        }
        m_state->Initialize();
        m_net->sent.clear();
    }
    void Step(uint32_t ms = 20) {
        // The clock moves before the frame and the state's step, so both work with the new time.
        m_now += ms;
        Frame(ms);
        m_state->MainStep();
    }
    void Deliver(MsgWriter&& body) {
        CMsg& msg = body.Get();
        msg.Clear();
        // The records take the message first. The state then redraws labels and figures from
        // values that are already up to date.
        m_house.OnMsg(msg);
        msg.Clear();
        m_players.OnMsg(msg);
        msg.Clear();
        m_state->OnMessage(msg);
    }
    static MsgWriter Move(uint8_t seat, uint8_t dir, uint8_t moving, float x, float y, float z) {
        MsgWriter w(MSG_HOUSE_RESIDENT_MOVE);
        w.u8(seat).u8(dir).u8(moving);
        for (const float f : {x, y, z}) {
            // A coordinate travels as its bit pattern in a 32-bit integer. That keeps it exact and
            // also lets a test send a NaN.
            w.i32(std::bit_cast<int32_t>(f));
        }
        return w;
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_net->sent) {
            if (msg.GetID() != MSG_ITEM_SHOW_REQUEST) {  // asked every frame until answered
                ids.push_back(msg.GetID());
            }
        }
        return ids;
    }
    CRoomAvatar& Figure(int32_t seat) {
        CRoomAvatar* const a = m_state->GetResident(seat);
        // The seat must hold a figure, since the result is dereferenced. Tests of an empty seat
        // ask GetResident instead.
        EXPECT_NE(a, nullptr) << seat;
        return *a;
    }
    std::string Label(int32_t seat, House::HeadLabel which) {
        Ctl2D::CCtlLabel* const label = m_state->GetHeadLabel(seat, which);
        // A label that doesn't exist gives a text of its own, so it can't be taken for one that is
        // empty.
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    // The pop menu's shown buttons and their y, in layout order.
    std::vector<std::pair<std::string, float>> MenuShown() {
        std::vector<std::pair<std::string, float>> shown;
        for (const char* name :
             {"PopBtn_Info", "Pop_BabyInfo", "PopBtn_PrivateChat", "PopBtn_AddFriend",
              "PopBtn_DelFriend", "PopBtn_SendMail", "PopBtn_AddBlacklist", "PopBtn_DelBlacklist",
              "PopBtn_InterMotion", "PopBtn_Certificate"}) {
            auto* const sprite = m_ui.FindControlAs<Ctl2D::CCtlWindow>(name);
            // Only buttons flagged as shown are listed, with the position the menu gave them, so a
            // test can check both the choice and the row spacing.
            if (sprite != nullptr && sprite->IsShownFlag()) {
                shown.emplace_back(name, sprite->m_y);
            }
        }
        return shown;
    }

    CPlayerInfoMgr                        m_players;
    CHouseRoomData                        m_house;
    CMailCache                            m_mails;
    std::unique_ptr<CStateMyCohabitHouse> m_state;
    uint32_t                              m_now = 100000;
};

TEST_F(SharedHouseResidents, HeadLabelsShowLevelTitleAndTheOwnArrow) {
    const struct {
        int16_t     level;
        int32_t     hidden;
        // Level 196 starts a series of its own as S1, and 195 shows nothing. A negative level or a
        // nonzero hidden value gives question marks, so 40 with hidden value 5 is not shown as 40.
        const char* text;
    } levels[] = {{196, 0, "LV: S1"},
                  {195, 0, ""},
                  {-1, 0, "LV: ???"},
                  {40, 5, "LV: ???"},
                  {40, 0, "LV: 40"}};
    for (const auto& c : levels) {
        SCOPED_TRACE(c.level);
        Host().level            = c.level;
        Host().levelHiddenValue = c.hidden;
        // The labels are built on entry, so each case enters again after changing the record.
        Enter();
        EXPECT_EQ(Label(0, House::HeadLabel::Level), c.text);
        EXPECT_EQ(m_state->GetHeadLabel(0, House::HeadLabel::Name)->GetTextColour(),
                  c.level == 196 ? 0xFFFF7600u : 0xFFFFFFFFu);
    }
    ASSERT_NE(m_state->GetHeadArrow(0), nullptr);
    EXPECT_TRUE(m_state->GetHeadArrow(0)->IsShownFlag()) << "over the own figure";
    EXPECT_FALSE(m_state->GetHeadArrow(1)->IsShownFlag());

    // 2141 for a resident stores and shows its level; another name changes nothing.
    Ann().level = 50;
    Enter();
    Deliver(std::move(MsgWriter(MSG_SEAT_STATUS_ITEMS).str("Bob").i32(1).i32(0).i32(0)));
    EXPECT_EQ(Label(1, House::HeadLabel::Level), "LV: 50");
    EXPECT_EQ(Ann().levelHiddenValue, 0);
    // The first number after the name becomes the hidden value. With 1 there, Ann's level 50 turns
    // into question marks.
    Deliver(std::move(MsgWriter(MSG_SEAT_STATUS_ITEMS).str("Ann").i32(1).i32(0).i32(0)));
    EXPECT_EQ(Label(1, House::HeadLabel::Level), "LV: ???");

    // Title 120: the first build gives the 100-120 colours, a title change the 120-140 ones.
    Host().titleByte = 120;
    Enter();
    EXPECT_EQ(m_state->GetHeadLabel(0, House::HeadLabel::Title)->GetTextColour(), 0xFF98BAFFu);
    Deliver(std::move(MsgWriter(MSG_OWN_TITLE).u8(0).u8(120)));
    EXPECT_EQ(m_state->GetHeadLabel(0, House::HeadLabel::Title)->GetTextColour(), 0xFFFF7487u);
    // The first byte is the result. At 1 the title 2 behind it must not be stored; the next
    // message brings the same title with 0 and it is taken.
    Deliver(std::move(MsgWriter(MSG_OWN_TITLE).u8(1).u8(2)));
    EXPECT_EQ(Host().titleByte, 120) << "a refusal changes nothing";
    Deliver(std::move(MsgWriter(MSG_OWN_TITLE).u8(0).u8(2)));
    EXPECT_EQ(Label(0, House::HeadLabel::Title), "小试牛刀");
}

TEST_F(SharedHouseResidents, WornBadgesStandOverTheHeadAsItemsASpecialOneOnTheSmallFigure) {
    // The last argument tells whether the badge is worn. 501 and 502 are merely owned and must not
    // show, while 101250 and 100170 are worn.
    m_players.AddBadge("Ann", 501, 10, 0);
    m_players.AddBadge("Ann", 502, 10, 0);
    for (const int32_t code : {101250, 100170}) {
        m_players.AddBadge("Ann", code, 100, 1);
    }
    Enter();
    const Ctl2D::CCtlAvtShow* const first = m_state->GetHeadFigure(1, 0);
    ASSERT_NE(first, nullptr);
    // Place 0 is the first of the row over the head and -1 stands for the small figure. 100170
    // goes to the small figure, so it must not turn up at place 1 as well.
    EXPECT_EQ(first->lastItemCode, 101250);
    EXPECT_EQ(first->m_x, -16.0f);
    EXPECT_EQ(first->m_y, -90.0f);
    EXPECT_NE(m_state->GetHeadFigure(1, 1)->lastItemCode, 100170) << "the special one stays out";
    const Ctl2D::CCtlAvtShow* const small = m_state->GetHeadFigure(1, -1);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->lastItemCode, 100170);
    EXPECT_TRUE(small->IsShownFlag());
    EXPECT_NE(m_state->GetHeadFigure(0, -1)->lastItemCode, 100170) << "the host wears none";
    EXPECT_EQ(m_state->GetHeadFigure(0, 7), nullptr);

    // Badges are kept, but the worn items stand where their icons would.
    Deliver(std::move(MsgWriter(MSG_HOUSE_RESIDENT_BADGES).u8(1).i32(1).i32(2).str("").u8(1)));
    // The entry names place 1 and is kept at index 0. The record takes it although no place is
    // laid out over the head.
    EXPECT_EQ(Ann().badgeIds[0], 2);
    EXPECT_EQ(m_state->GetBadgePlaces(1), 0);
    Deliver(std::move(MsgWriter(MSG_HOUSE_RESIDENT_BADGES).u8(0).i32(1).i32(2).str("").u8(1)));
    EXPECT_EQ(m_state->GetBadgePlaces(0), 1) << "the host wears no items: his icon shows";
}

TEST_F(SharedHouseResidents, BadgesLayOutToTheLastOneAndTheirCountIsChecked) {
    Enter();
    // Three entries of id, text and place: id 2 at place 2, id 4 at place 5 and id 9 at place 7.
    // Only five places exist, so the third is ignored and the row runs to place 5, with empty
    // places kept as -1.
    Deliver(std::move(MsgWriter(MSG_HOUSE_RESIDENT_BADGES)
                          .u8(1)
                          .i32(3)
                          .i32(2)
                          .str("a")
                          .u8(2)
                          .i32(4)
                          .str("b")
                          .u8(5)
                          .i32(9)
                          .str("c")
                          .u8(7)));
    EXPECT_EQ(m_state->GetBadgePlaces(1), 5);
    EXPECT_EQ(Ann().badgeIds[1], 2);
    EXPECT_EQ(Ann().badgeIds[4], 4);
    EXPECT_EQ(Ann().badgeIds[0], -1);
    EXPECT_EQ(Label(1, House::HeadLabel::Title), "") << "badges take the title's place";
    // Five places put the third icon at -12, as the BadgeX table says, even though no badge was
    // sent for it.
    EXPECT_EQ(m_state->GetBadgeIcon(1, 3)->m_x, -12.0f);

    // A count past the body changes nothing; none at all brings the title back.
    Deliver(std::move(MsgWriter(MSG_HOUSE_RESIDENT_BADGES).u8(1).i32(1000).i32(2).str("").u8(1)));
    // The message promised 1000 entries and held one. Id 2 is still at index 1 from before, so
    // nothing was cleared or written on the way to refusing it.
    EXPECT_EQ(Ann().badgeIds[1], 2);
    Deliver(std::move(MsgWriter(MSG_HOUSE_RESIDENT_BADGES).u8(1).i32(0)));
    EXPECT_EQ(m_state->GetBadgePlaces(1), 0);
    EXPECT_EQ(Ann().badgeIds[4], -1);
    // A seat above 1 changes nothing.
    Deliver(std::move(MsgWriter(MSG_HOUSE_RESIDENT_BADGES).u8(2).i32(0)));
}

TEST_F(SharedHouseResidents, AnArrowWhileSeatedStandsUpAtTheSpotsStandPoint) {
    Enter();
    m_state->SitOnSofa();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_HOUSE_SIT});
    // Result 0 and spot 2. The figure is moved by this reply, not by the request.
    Deliver(std::move(MsgWriter(MSG_HOUSE_SEAT_REPLY).i32(0).u8(2)));
    EXPECT_EQ(m_state->GetOwnSitSpot(), 2);
    EXPECT_EQ(Figure(0).position.x, -239.0f);
    EXPECT_EQ(Figure(0).yawDegrees, -90.0f);
    m_net->sent.clear();

    m_state->OnKeyDown(KC_UP);
    // The key is still held, but this step only stands the figure up and moves it from x -239 to
    // the stand point at -264. The walk has to wait for the next step.
    Step();
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_HOUSE_STAND_UP}) << "no move while seated";
    EXPECT_EQ(Figure(0).position.x, -264.0f);
    EXPECT_EQ(Figure(0).position.z, 2.0f);
    m_net->sent.clear();
    Step();
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_HOUSE_MOVE}) << "then it turns and walks";
    m_state->OnKeyUp(KC_UP);
    Step();
    // The second move message tells that the walk has ended; without it the others would see the
    // figure walk on.
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_HOUSE_MOVE, MSG_HOUSE_MOVE}));
}

TEST_F(SharedHouseResidents, RefusedOrUnknownSeatsLeaveTheFigureFreeToSitAgain) {
    Enter();
    const struct {
        const char* name;
        MsgWriter   reply;
        const char* box;
    } cases[] = {
        {"no place", std::move(MsgWriter(MSG_HOUSE_SEAT_REPLY).i32(-2)), "没有空位置"},
        {"spot past the table", std::move(MsgWriter(MSG_HOUSE_SEAT_REPLY).i32(0).u8(8)), ""},
    };
    // Each case is copied, because its reply is moved out when it is delivered.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.CloseMessageBox();
        m_net->sent.clear();
        m_state->LieOnBed();
        Deliver(std::move(c.reply));
        EXPECT_EQ(BoxText(), c.box);
        // 255 stands for no seat. It has to hold after both replies, or the arrow key below would
        // send a stand-up.
        EXPECT_EQ(m_state->GetOwnSitSpot(), 255);
        m_state->OnKeyDown(KC_LEFT);
        m_state->OnKeyUp(KC_LEFT);
        Step();
        for (const uint16_t id : SentIds()) {
            EXPECT_NE(id, MSG_HOUSE_STAND_UP) << "no seat was ever taken";
        }
        m_net->sent.clear();
        m_state->SitOnSofa();
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_HOUSE_SIT}) << "it may ask again";
        // Answers the sofa request just made, so the next case starts with no request waiting.
        Deliver(std::move(MsgWriter(MSG_HOUSE_SEAT_REPLY).i32(-1)));
    }
    // The worn item refuses before anything is asked; the mount 29973 may still lie down.
    m_ui.CloseMessageBox();
    m_net->sent.clear();
    // This item is refused on the sofa but not on the bed, so the first call shows a text and
    // sends nothing, and the second sends its request.
    Host().worn[8] = 29973;
    m_state->SitOnSofa();
    EXPECT_EQ(BoxText(), "请先卸下坐骑，再坐沙发吧");
    EXPECT_TRUE(SentIds().empty());
    m_ui.CloseMessageBox();
    m_state->LieOnBed();
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_HOUSE_SIT});
}

TEST_F(SharedHouseResidents, APickedObjectOfTheLevelTwoHouseDoesWhatItIs) {
    const struct {
        int32_t     index;
        int32_t     place;  // 13075's place, -1 none sent
        HouseDialog slot;   // Count: none opened
    } cases[] = {{5, 0, HouseDialog::Count},    {7, 1, HouseDialog::Count},
                 {8, -1, HouseDialog::Cabinet}, {6, -1, HouseDialog::BabyInfo},
                 {4, -1, HouseDialog::Task},    {9, -1, HouseDialog::Count}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // A new state for each object keeps a dialog opened by the last case from satisfying this
        // one.
        Enter();
        m_state->OnSceneObject(c.index);
        std::vector<int32_t> places;
        for (CMsg& msg : m_net->sent) {
            if (msg.GetID() == MSG_HOUSE_SIT) {
                // The sent message is rewound before its first number, the place, is read. Object
                // 5 asks for place 0 and object 7 for place 1; the others must send no request at
                // all.
                msg.Clear();
                int32_t place = -1;
                msg.ReadData(&place, 4);
                places.push_back(place);
            }
        }
        EXPECT_EQ(places, c.place >= 0 ? std::vector<int32_t>{c.place} : std::vector<int32_t>{});
        if (c.slot != HouseDialog::Count) {
            EXPECT_NE(m_state->GetDialog(c.slot), nullptr);
        }
    }
}

TEST_F(SharedHouseResidents, TheOthersMovesAndSeatsComeByName) {
    Enter();
    const Vec3 own = Figure(0).position;
    // The position of the own figure is set by the player's keys, so an echo from the server must
    // not pull it back.
    Deliver(Move(0, 1, 0, 5, 0, 5));
    EXPECT_EQ(Figure(0).position.x, own.x) << "the own seat is moved by its keys only";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec3  ann = Figure(1).position;
    // A NaN coordinate is refused as a whole. Once stored, it would spread through every later
    // calculation with the position.
    Deliver(Move(1, 1, 0, nan, 0, 0));
    EXPECT_EQ(Figure(1).position.x, ann.x);
    Deliver(Move(1, 3, 0, 10, 1, 20));
    EXPECT_EQ(Figure(1).position.x, 10.0f);
    EXPECT_EQ(Figure(1).position.z, 20.0f);
    // With the moving byte at 0, as above, the figure is put on the point at once. With 1 the
    // point becomes its target and it walks there.
    Deliver(Move(1, 3, 1, 40, 1, 20));
    EXPECT_EQ(Figure(1).walkState, 1) << "it walks on to the point";
    EXPECT_EQ(Figure(1).stopTarget.x, 40.0f);

    Deliver(std::move(MsgWriter(MSG_HOUSE_SEATED).str("Bob").u8(3)));
    // Bob is no resident and spot 9 is past the table. The walk target of 40 must survive both
    // messages.
    Deliver(std::move(MsgWriter(MSG_HOUSE_SEATED).str("Ann").u8(9)));
    EXPECT_EQ(Figure(1).stopTarget.x, 40.0f) << "neither changes a figure";
    Deliver(std::move(MsgWriter(MSG_HOUSE_SEATED).str("Ann").u8(0)));
    EXPECT_EQ(Figure(1).position.x, -268.0f);
    EXPECT_EQ(Figure(1).yawDegrees, -90.0f);
    Deliver(std::move(MsgWriter(MSG_HOUSE_STOOD_UP).str("Ann")));
    EXPECT_EQ(Figure(1).position.x, -264.0f);

    Deliver(std::move(MsgWriter(MSG_HOUSE_RESIDENT_LEFT).u8(1)));
    EXPECT_EQ(m_state->GetResident(1), nullptr);
    // One step with the seat empty shows that the main loop gets along without the second figure.
    Step();
}

// The record's emote byte shows its effect over the figure when the figure is built; a stand-up
// dresses the figure from the record, so an outfit changed while it sat shows.
TEST_F(SharedHouseResidents, AFigureShowsItsEmoteAndStandsUpInItsRecordsOutfit) {
    const struct {
        // Values 1 to 15 name an emote; 0 and 16 are the neighbours on either side and show none.
        uint8_t emote;
        uint8_t shown;
    } emotes[] = {{1, 1}, {15, 1}, {0, 0}, {16, 0}};
    for (const auto& c : emotes) {
        SCOPED_TRACE(static_cast<int>(c.emote));
        Host().profileByteF = c.emote;
        Enter();
        EXPECT_EQ(Figure(0).emoteIconShown, c.shown);
    }

    ClearDressTables();
    LoadDressTableText("22434 cape_woman_one.x\n");
    // The outfit is read from the figure's model, so this part needs the skeleton models.
    Enter(true);
    Deliver(std::move(MsgWriter(MSG_HOUSE_SEATED).str("Ann").u8(4)));
    // The record changes while Ann sits. The figure must keep its old look until the stand-up with
    // her name, and one with Bob's name must not dress her.
    Ann().worn[8] = 22434;
    ASSERT_NE(Figure(1).GetModel(), nullptr);
    EXPECT_EQ(Figure(1).GetModel()->specialWear[3], 0);
    Deliver(std::move(MsgWriter(MSG_HOUSE_STOOD_UP).str("Bob")));
    EXPECT_EQ(Figure(1).GetModel()->specialWear[3], 0) << "another name dresses no one";
    Deliver(std::move(MsgWriter(MSG_HOUSE_STOOD_UP).str("Ann")));
    EXPECT_EQ(Figure(1).GetModel()->specialWear[3], 1);
    ClearDressTables();
}

// A new outfit takes the old one's wings, tail or arm piece off the figure: only the new items
// hang on it, whether the local player's worn items or another resident's outfit changed.
TEST_F(SharedHouseResidents, ANewOutfitTakesTheOldOnesRidingModelsOff) {
    struct {
        int32_t   seat;
        MsgWriter outfit;
    } cases[] = {
        {0, std::move(MsgWriter(MSG_ITEM_LIST).i32(0).u8(1).u8(0))},
        {1, std::move(MsgWriter(MSG_HOUSE_RESIDENT_DRESS)
                          .u8(1)
                          .u8(0)
                          .u8(1)
                          .i32(900008)
                          .i32(900009)
                          .i32(900010)
                          .i32(900012)
                          .i32(0))},
    };
    // A reference, since the message is moved out of the case when it is delivered.
    for (auto& c : cases) {
        SCOPED_TRACE(c.seat);
        Enter(true);
        // The pointer is used again after the new outfit, so the figure has to keep its model and
        // change only what hangs on it.
        CAvatarModel* const model = Figure(c.seat).GetModel();
        ASSERT_NE(model, nullptr);
        CHierarchyResource* const skeleton = MakeSkeleton(DancerBones());
        model->AttachModelA(CreateAvatarModel(skeleton));  // the wings of the outfit worn so far
        model->AttachModelB(CreateAvatarModel(skeleton));  // and its tail
        skeleton->Release();
        Deliver(std::move(c.outfit));
        EXPECT_EQ(model->attachedModelA, nullptr);
        EXPECT_EQ(model->attachedModelB, nullptr);
        // The two pointers could be empty while the old models were still children of the figure
        // and drawn with it, so the child list is counted as well.
        int32_t riders = 0;
        for (CSceneNode* n = model->GetFirstChild(); n != nullptr; n = n->GetNextSibling()) {
            riders += dynamic_cast<CAvatarModel*>(n) != nullptr ? 1 : 0;
        }
        EXPECT_EQ(riders, 0) << "the old models are no longer drawn with the figure";
        Step();
    }
}

TEST_F(SharedHouseResidents, AnEmotesTrailEndsWithItsMotion) {
    Enter(true);
    // Seat 1 and emote 13. No motion plays on the bare skeleton, so a single step is enough to
    // bring the emote to its end.
    Deliver(std::move(MsgWriter(MSG_HOUSE_EMOTE).u8(1).u8(13)));
    ASSERT_EQ(Figure(1).GetTrailPool().active, 1) << "emote 13 lays a trail";
    Step();
    EXPECT_EQ(Figure(1).GetTrailPool().active, 0);
    EXPECT_EQ(Figure(1).GetTrailPool().clearing, 1) << "the trail fades once the motion stops";
}

TEST_F(SharedHouseResidents, TheLeaveGoesWhereItsCodeLeadsOnceTheServerAnswers) {
    const struct {
        int32_t code, next;
        bool    redirect;
    } cases[] = {{12, 16, false}, {21, 16, false}, {22, 16, false}, {25, 16, false},
                 {23, 23, true},  {24, 17, true},  {30, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // These two outlive the state, so they are cleared for each code; otherwise the result of
        // code 24 would still be there for 30.
        m_states.m_redirectToHall = 0;
        m_config.m_webPageKind    = 0;
        Enter();
        m_state->RequestLeave(c.code);
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_HOUSE_LEAVE});
        EXPECT_EQ(m_states.m_hallAction, c.code);
        // -1 means that no next state is chosen. The code is only remembered in m_hallAction until
        // the server's reply sends it on its way.
        EXPECT_EQ(m_state->GetNextState(), -1) << "not before the answer";
        Deliver(std::move(MsgWriter(MSG_HOUSE_LEAVE_REPLY).i32(0)));
        // Codes 12, 21, 22 and 25 lead to state 16. 23 and 24 lead to 23 and 17 and set the
        // redirect, and 30 leads nowhere. Code 24 alone also sets the web page kind.
        EXPECT_EQ(m_state->GetNextState(), c.next);
        EXPECT_EQ(m_states.m_redirectToHall != 0, c.redirect);
        EXPECT_EQ(m_config.m_webPageKind, c.code == 24 ? 4 : 0);
    }
    // The stage entry's refusals: -5 says nothing.
    Enter();
    m_ui.CloseMessageBox();
    Deliver(std::move(MsgWriter(MSG_ROOM_ENTER_REPLY).i32(1).i32(-5)));
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    Deliver(std::move(MsgWriter(MSG_ROOM_ENTER_REPLY).i32(1).i32(-2)));
    EXPECT_EQ(BoxText(), "该舞台已满");
}

// The carnival hub's star agency entry leaves at once; the leave reply then changes nothing.
TEST_F(SharedHouseResidents, TheStarAgencyEntrySendsTheLeaveAndGoesWithoutWaitingForIt) {
    Enter();
    // A leave with code 12 would go to state 16, so if the reply still used the kept code the last
    // check would show it.
    m_states.m_hallAction = 12;
    // The call goes through the interface, the way a caller that knows only the door would reach
    // it.
    EXPECT_TRUE(static_cast<IStarAgencyDoor&>(*m_state).LeaveForStarAgency());
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_HOUSE_LEAVE});
    EXPECT_EQ(m_state->GetNextState(), STATE_VEVIV_STAR);
    EXPECT_TRUE(m_state->IsLeaving());
    Deliver(std::move(MsgWriter(MSG_HOUSE_LEAVE_REPLY).i32(0)));
    EXPECT_EQ(m_state->GetNextState(), STATE_VEVIV_STAR) << "the kept leave code is not read";
}

TEST_F(SharedHouseResidents, ThePopMenuOpensOnceForTheNearerFigureWithItsButtons) {
    Enter();
    // The smaller depth is the nearer figure. Both are collected before UpdatePopMenu, so the
    // choice doesn't depend on which was clicked last.
    Figure(0).avatarDepth = 0.6f;
    Figure(1).avatarDepth = 0.4f;
    m_state->CollectClickedResident(0);
    m_state->CollectClickedResident(1);
    m_state->UpdatePopMenu();
    EXPECT_EQ(m_state->GetRequestedName(), "Ann");
    // Ten buttons are looked up and three are hidden for a stranger, which leaves seven.
    EXPECT_EQ(MenuShown().size(), 7u) << "all but baby, removals";

    // A blacklisted friend shows both removals.
    Ann().isFriend      = 1;
    Ann().isBlacklisted = 1;
    m_state->OpenResidentPopMenu(1);
    std::set<std::string> names;
    for (const auto& [name, y] : MenuShown()) {
        names.insert(name);
    }
    EXPECT_EQ(names.count("PopBtn_DelFriend"), 1u);
    EXPECT_EQ(names.count("PopBtn_DelBlacklist"), 1u);
    EXPECT_EQ(names.count("PopBtn_AddFriend"), 0u);

    // On the own figure: information, baby, interaction and certificate, a row apart.
    m_state->OpenResidentPopMenu(0);
    // Each shown button moves up to the next free row, 27 further down, so hidden ones leave no
    // gap: 0, 27, 54, 81.
    EXPECT_EQ(MenuShown(),
              (std::vector<std::pair<std::string, float>>{{"PopBtn_Info", 0.0f},
                                                          {"Pop_BabyInfo", 27.0f},
                                                          {"PopBtn_InterMotion", 54.0f},
                                                          {"PopBtn_Certificate", 81.0f}}));
}

// A house record that names neither resident as the player's own (no seat, -1) takes seat and
// interaction answers without reaching for a seat of its own (a fuzz find: index -1).
TEST_F(SharedHouseResidents, AnswersWithoutAnOwnSeatChangeNothing) {
    Enter();
    // Set after Enter, so both figures exist and only the link to the own seat is gone. Each
    // answer below would otherwise use -1 as an index.
    m_house.m_ownIndex = HOUSE_NONE;
    Deliver(std::move(MsgWriter(MSG_HOUSE_SEAT_REPLY).i32(-2)));
    EXPECT_EQ(BoxText(), "没有空位置");
    Deliver(std::move(MsgWriter(MSG_HOUSE_SEAT_REPLY).i32(0).u8(8)));
    Deliver(std::move(MsgWriter(MSG_INTER_MOTION_ASK).str("Ann").u8(4).i32(101181).u8(1)));
    EXPECT_EQ(m_state->GetOwnSitSpot(), 255);
}

// Wallpaper and decoration codes far below the first ones show none (fuzz finds: the indexes
// overflowed).
TEST_F(SharedHouseResidents, WallpapersAndDecorationsFarBelowTheirCodesShowNone) {
    Enter();
    // Subtracting the first code from INT32_MIN doesn't fit in 32 bits, so the range has to be
    // checked before the index is worked out. The other codes lie just below or between the two
    // ranges.
    for (const int32_t code : {INT32_MIN, 400100, 400200, 400205}) {
        m_house.m_wallpaper  = code;
        m_house.m_decoration = code;
        Deliver(MsgWriter(MSG_HOUSE_DECORATION));
    }
    // Codes that do name a wallpaper and a decoration follow the refused ones. Nothing is compared
    // here; the test passes by getting through all of them.
    m_house.m_wallpaper  = 400102;
    m_house.m_decoration = 400202;
    Deliver(MsgWriter(MSG_HOUSE_DECORATION));
}

TEST_F(SharedHouseResidents, InvitationsAreRefusedWhileAFigureWalksOrHoldsAnItem) {
    Enter();
    const auto answers = [this] {
        std::vector<uint8_t> out;
        for (CMsg& msg : m_net->sent) {
            if (msg.GetID() == MSG_INTER_MOTION_ANSWER) {
                msg.Clear();
                // 9 is neither answer, so a body without its byte would show up in the comparison.
                uint8_t answer = 9;
                MsgReadByte(msg, answer);
                out.push_back(answer);
            }
        }
        return out;
    };
    const auto invite = [this] {
        // Code 101181 with 1 is kind 0, whose name appears in the question further down.
        Deliver(std::move(MsgWriter(MSG_INTER_MOTION_ASK).str("Ann").u8(4).i32(101181).u8(1)));
    };
    // It is the inviting figure that walks here, and that alone refuses the invitation: the answer
    // 0 goes out without asking the player.
    Figure(1).walkState = 1;
    invite();
    EXPECT_EQ(BoxText(), "接受邀请的时候本人不能移动！");
    EXPECT_EQ(answers(), std::vector<uint8_t>{0});
    Figure(1).walkState = 0;

    m_ui.CloseMessageBox();
    m_net->sent.clear();
    // Flag 23 is the balloon, kept at index 29 of the record. It is taken off again below, so that
    // the third invitation meets no obstacle.
    Host().specialFlags[House::HeldFlagIndex(23)] = 1;
    invite();
    EXPECT_EQ(BoxText(), "请卸下气球之后，再做交互动作！");
    Host().specialFlags[House::HeldFlagIndex(23)] = 0;

    m_ui.CloseMessageBox();
    m_net->sent.clear();
    invite();
    EXPECT_EQ(BoxText(), "Ann邀请您播放贴面舞步交互动作,您是否愿意？");
    // With nothing in the way the player is asked first, and an answer goes out only after the
    // reply 3, which means yes.
    EXPECT_TRUE(answers().empty());
    m_state->OnInterMotionReply(3);
    EXPECT_EQ(answers(), std::vector<uint8_t>{1});

    // The inviter hears a refusal with the answering figure's name, a "%s" kept as text.
    SetText(Ann().nickname, "%s%n");
    Enter();
    Deliver(std::move(
        MsgWriter(MSG_INTER_MOTION_INVITED).i32(0).str("x").u8(0).i32(101181).u8(1).u8(1)));
    EXPECT_EQ(BoxText(), "玩家%s%n已经拒绝您的请求");
}

TEST_F(SharedHouseResidents, KindEighteenPlaysOnTheFixedSpotAndReturnsBoth) {
    Enter(true);
    // The places are set just before the start, since these are the ones both figures must come
    // back to when the motion ends.
    Figure(0).SetPosition(-100, 1, -20);
    Figure(1).SetPosition(-60, 1, -20);
    // Code 101292 with 0 gives kind 18. It moves both figures to one fixed spot, not to a place
    // beside each other.
    Deliver(std::move(MsgWriter(MSG_INTER_MOTION_START).str("Ann").str("p1").i32(101292).u8(0)));
    EXPECT_EQ(m_state->GetInterMotionKind(), 18);
    for (const int32_t seat : {0, 1}) {
        EXPECT_EQ(Figure(seat).position.x, -270.0f);
        EXPECT_EQ(Figure(seat).position.y, 10.0f);
        EXPECT_EQ(Figure(seat).position.z, 45.0f);
        EXPECT_EQ(Figure(seat).GetPairState(), 1);
    }
    Step();  // no motion plays on these models: the pose is over at once
    EXPECT_FALSE(m_state->IsInteractionRunning());
    EXPECT_EQ(Figure(0).position.x, -100.0f);
    EXPECT_EQ(Figure(1).position.x, -60.0f);

    // A play naming a stranger starts nothing.
    Deliver(std::move(MsgWriter(MSG_INTER_MOTION_START).str("Bob").str("p1").i32(101181).u8(1)));
    // One of the two names belongs to nobody in the house, so the pair must not form even though
    // the other one is present.
    EXPECT_EQ(Figure(1).GetPairState(), 0);
}

// --- against tools/testserver/scripts/house_residents.lua ----------------------------------------

class HouseResidentsScript : public CStateScreenFixture {
protected:
    HouseResidentsScript() {
        Install("My3dHouse/MyCohabitHouseEx.xml");
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        // Messages may arrive before the state exists. The records take them in the meantime, and
        // the state is built from the records later.
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            msg.Clear();  // as the router: the house record and the players first
            m_house.OnMsg(msg);
            msg.Clear();
            m_players.OnMsg(msg);
            if (m_state != nullptr) {
                msg.Clear();
                m_state->OnMessage(msg);
            }
        });
        CPlayerInfo local;
        SetText(local.nickname, "player");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
    }
    // Closing the connection first stops the handler from calling into the state. The server is
    // ended after that, and the shared stage data goes back to its defaults last.
    ~HouseResidentsScript() override {
        m_instance.GetNetHandler()->Close();
        m_state.reset();
        m_server.reset();
        StageHouseData() = StageHouseInfo{};
    }
    bool RunUntil(const std::function<bool()>& done) {
        // The state's clock gets 50 ms for each frame of 5, so its timers run out early within the
        // limit of 20000 that holds for each wait.
        return RunFramesUntil(m_instance, 20000, done, [&] {
            Frame(5);
            m_now += 50;
            if (m_state != nullptr) {
                m_state->MainStep();
            }
        });
    }
    // Plays the whole script from the given seat, 0 or 1; Ann has the other one. The steps depend
    // on each other, because the script moves on only when it sees what the client sends, so their
    // order has to match the script's.
    void Play(int32_t seat) {
        m_server =
            StartScriptServer(m_dir, "house_residents.lua", {{"seat", std::to_string(seat)}});
        ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
        ASSERT_TRUE(RunUntil([&] {
            return m_house.GetResident(0) != nullptr && m_house.GetResident(1) != nullptr;
        })) << m_server->GetOutput();
        m_state = std::make_unique<CStateMyCohabitHouse>();
        m_state->SetClock([this] { return m_now; });
        m_state->Initialize();
        const int32_t ann = 1 - seat;
        // Ann's badges and her hidden level are awaited together. Her stand-up must have come by
        // then, since her position is checked without waiting.
        ASSERT_TRUE(RunUntil([&] {
            const auto* const level = m_state->GetHeadLabel(ann, House::HeadLabel::Level);
            return m_state->GetBadgePlaces(ann) == 5 && level != nullptr &&
                   level->GetText() == "LV: ???";
        })) << m_server->GetOutput();
        ASSERT_NE(m_state->GetResident(ann), nullptr);
        EXPECT_EQ(m_state->GetResident(ann)->position.x, -3.0f) << "she stood up from spot 4";

        m_state->SitOnSofa();
        ASSERT_TRUE(RunUntil([&] { return m_state->GetOwnSitSpot() == 3; }))
            << m_server->GetOutput();
        // The key stays down until the figure walks. The first step with it only stands the figure
        // up from spot 3, so letting go earlier could end before any walk.
        m_state->OnKeyDown(KC_UP);
        ASSERT_TRUE(RunUntil([&] { return m_state->GetResident(seat)->walkState == 1; }))
            << m_server->GetOutput();
        m_state->OnKeyUp(KC_UP);
        ASSERT_TRUE(RunUntil([&] { return BoxText().find("贴面舞步") != std::string::npos; }))
            << m_server->GetOutput();
        m_state->OnInterMotionReply(3);
        // The acceptance is followed by the script's second exchange, in which Ann refuses the
        // player's own invitation.
        ASSERT_TRUE(RunUntil([&] { return BoxText() == "玩家Ann已经拒绝您的请求"; }))
            << m_server->GetOutput();
        EXPECT_EQ(m_state->GetInterMotionKind(), 0);
        m_state->OnEscape();
        EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
            << m_server->GetOutput();
        // The script checks the client's messages on its side, and its exit code of 0 is the
        // result of that.
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
        EXPECT_TRUE(m_state->IsLeaving());
    }

    CPlayerInfoMgr                        m_players;
    CHouseRoomData                        m_house;
    CMailCache                            m_mails;
    std::unique_ptr<CTestServer>          m_server;
    std::unique_ptr<CStateMyCohabitHouse> m_state;
    uint32_t                              m_now = 5000;
};

TEST_F(HouseResidentsScript, AsTheHost) {
    Play(0);
}

TEST_F(HouseResidentsScript, AsThePartner) {
    Play(1);
}

}  // namespace
