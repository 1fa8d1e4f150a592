// The panel's collection pages: the profile filler, honours, puzzles, family emblems and
// badges, on the sample layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlTab.h"
#include "MsgWriter.h"
#include "PlayerInformationFixture.h"
#include "ScriptSessionSupport.h"

namespace {

// Checks the panel's collection pages by filling in a player record and reading the named controls
// back. Most tests open a panel, change a few fields of a base record, pass it on with Fill and
// compare texts, pictures, bars and flags; server replies go in through OnMsg and requests are
// looked up among the sent messages. Open comes first because it provides the dialog the other
// helpers work on. The honours fixture adds badges kept by the players object, and the last class
// plays the pages against a scripted server, one step per reply.
class PlayerInformationCollections : public PlayerInformationDlgTest {
public:
    // A record of the shown player's name with values that show something everywhere.
    CPlayerInfo Record(const char* name = "Xiao") {
        CPlayerInfo record;
        SetText(record.nickname, name);
        record.gender = 1;
        record.level  = 10;
        return record;
    }
    bool Shown(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = Control(name.c_str());
        // A control that does not exist counts as not shown, and below as not enabled, so the name
        // has to match the layout for a negative check to mean anything.
        return control != nullptr && control->IsShownFlag();
    }
    bool Enabled(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = Control(name.c_str());
        return control != nullptr && !control->IsDisabled();
    }
    int32_t Bar(const char* name) {
        auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Control(name));
        // Far outside the 0 to 100 the tests expect, so a missing bar cannot pass for an empty
        // one.
        return bar != nullptr ? bar->GetPos() : -12345;
    }
    std::string BarText(const char* name) {
        auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Control(name));
        return bar != nullptr ? bar->GetLabelText() : "<none>";
    }
    std::string Tip(const char* name) {
        Ctl2D::CCtlEventSink* const control = Control(name);
        return control != nullptr && control->GetTipWindow() != nullptr
                   ? control->GetTipWindow()->GetText()
                   : "<none>";
    }
    std::string BoxText() {
        // No box gives the empty text, which the reply tests use for "nothing was shown". The text
        // is converted from GBK to compare with the UTF-8 literals here.
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText()) : "";
    }
    void Fill(const CPlayerInfo& record) {
        m_dlg->ShownPlayer() = record;
        // The dialog gets the address of its own stored record, not of the test's copy. The
        // partner test passes the address of CouplePlayer() in the same way, and the panel then
        // shows the partner's side.
        m_dlg->ShowPlayerProfile(&m_dlg->GetShownPlayer());
    }
};

// --- profile page -------------------------------------------------------------------------------

TEST_F(PlayerInformationCollections, ANullRecordChangesNothing) {
    Open("Xiao");
    m_sent.clear();
    // Open alone leaves Confirm off and the experience label empty, so both still being so shows
    // that nothing was filled in.
    m_dlg->ShowPlayerProfile(nullptr);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_FALSE(Enabled("Confirm"));
    EXPECT_EQ(Text("explabel"), "");
}

TEST_F(PlayerInformationCollections, AFilledRecordAsksForTheShownPlayersEmblems) {
    Open("Xiao");
    m_sent.clear();
    Fill(Record());
    // Filling the page sends this request by itself; no click is needed.
    ASSERT_NE(LastSent(MSG_EMBLEM_LIST_REQUEST), nullptr);
    EXPECT_EQ(ReadName(*LastSent(MSG_EMBLEM_LIST_REQUEST)), "Xiao");
    EXPECT_TRUE(Enabled("Confirm"));
    // Another player: the actions on him are offered, his switches are not his to change.
    EXPECT_TRUE(Shown("Radar"));
    EXPECT_TRUE(Enabled("SendMail"));
    EXPECT_FALSE(Enabled("OpenBill"));
    EXPECT_FALSE(Enabled("age_edit"));
}

TEST_F(PlayerInformationCollections, CharmRowsShowHalfAndWholeSteps) {
    // The 96 stars form four rows of 24. In the first row each level lights one star. In the later
    // rows two levels make one star, with the half at the even index and the whole at the odd one.
    // Level 30 is 6 into the second row: three whole stars at 25, 27 and 29. Level 49 is 1 into
    // the third row: one half at 48. Level 97 is past the last row and lights none.
    const struct {
        int32_t              level;
        std::vector<int32_t> shown;  // star controls, counted from 0
        const char*          background;
    } cases[] = {
        {0, {}, "PlayerInformationDlg\\PlayerInformationDlg42.an"},
        {24,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
         "PlayerInformationDlg\\PlayerInformationDlg42.an"},
        {30, {25, 27, 29}, "PlayerInformationDlg\\PlayerInformationDlg42.an"},
        {49, {48}, "PlayerInformationDlg\\CharmLevel3_4BK.an"},
        {96,
         {73, 75, 77, 79, 81, 83, 85, 87, 89, 91, 93, 95},
         "PlayerInformationDlg\\CharmLevel3_4BK.an"},
        {97, {}, "PlayerInformationDlg\\CharmLevel3_4BK.an"},
    };
    Open("Xiao");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        CPlayerInfo record = Record();
        record.charmLevel  = static_cast<uint8_t>(c.level);
        Fill(record);
        // All 96 are compared for each level, so stars left over from the level before are caught
        // too, such as the first row after going from 24 to 30.
        for (int32_t j = 0; j < 96; ++j) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), j) != c.shown.end();
            EXPECT_EQ(Shown("Charm" + std::to_string(j + 1)), expected) << j;
        }
        EXPECT_EQ(m_dlg->GetPictureName("charmlabel"), c.background);
    }
}

TEST_F(PlayerInformationCollections, LuckShowsItsShareOfTwentyFourStars) {
    Open("Xiao");
    // Naming std::pair in the first element fixes the type for the rest of the braces. 998 is the
    // first value here with all 24 stars; 32000 must not run past them, and a negative value
    // counts as none.
    for (const auto& [luck, stars] :
         {std::pair{0, 0}, {-5, 0}, {997, 23}, {998, 24}, {32000, 24}}) {
        SCOPED_TRACE(luck);
        CPlayerInfo record = Record();
        record.luck        = static_cast<int16_t>(luck);
        Fill(record);
        for (int32_t i = 0; i < 24; ++i) {
            EXPECT_EQ(Shown("lucky" + std::to_string(i + 1)), i < stars) << i;
        }
    }
}

TEST_F(PlayerInformationCollections, MvpFameAndShapeTakeTheirRowsAndStayInsideTheirTables) {
    Open("Xiao");
    CPlayerInfo record = Record();
    record.mvpLevel    = 55;
    record.mvpValue    = 9;
    record.shapeKind   = 2;
    Fill(record);
    EXPECT_EQ(m_dlg->GetPictureName("mvp"), "PlayerInformationDlg\\PlayerMvp40.an");
    // The name alone would match even if the picture had not loaded; a texture other than 0 shows
    // that it did.
    EXPECT_NE(m_pics.GetAnim("PlayerInformationDlg\\PlayerMvp40.an").texture, 0u);
    EXPECT_EQ(Text("mvp"), "MVP LV : 55 (9)");
    EXPECT_EQ(Bar("pro_weight"), 30);  // (110 - 95) / (145 - 95)

    record.mvpLevel  = 0;
    // The gender changes the limits of the weight bar: 95 to 145 above, 75 to 125 here. The same
    // 110 therefore moves from 15 / 50 = 30 to 35 / 50 = 70 percent.
    record.gender    = 0;
    record.shapeKind = 9;  // past the kinds: the fattest
    Fill(record);
    EXPECT_EQ(m_dlg->GetPictureName("mvp"), "PlayerInformationDlg\\PlayerMvp0.an");
    EXPECT_EQ(Bar("pro_weight"), 70);  // (110 - 75) / (125 - 75)
    EXPECT_EQ(BarText("pro_weight"), Gbk("特胖"));

    // A sun is worth 16, a moon 4 and a star 1. 21 is 16 + 4 + 1, and 79 is 4 * 16 + 3 * 4 + 3,
    // which fills all ten places. 200 is out of range and draws nothing rather than twelve suns.
    const struct {
        int16_t fame;
        int32_t suns, moons, stars;
    } fames[] = {{21, 1, 1, 1}, {79, 4, 3, 3}, {0, 0, 0, 0}, {200, 0, 0, 0}};
    for (const auto& f : fames) {
        SCOPED_TRACE(f.fame);
        record.level80 = f.fame;
        Fill(record);
        for (int32_t i = 1; i <= 10; ++i) {
            // The places fill from the left with suns, then moons, then stars; the rest must be
            // set to the empty picture, since the record before may have used them.
            const char* picture = i <= f.suns                       ? "Playersun.an"
                                  : i <= f.suns + f.moons           ? "Playermoon.an"
                                  : i <= f.suns + f.moons + f.stars ? "Playerstar.an"
                                                                    : "empty.an";
            EXPECT_EQ(m_dlg->GetPictureName("zhimingdu" + std::to_string(i)),
                      std::string("PlayerInformationDlg\\") + picture)
                << i;
        }
    }
}

TEST_F(PlayerInformationCollections, TheFameTipNamesWhatTheNextLevelNeedsBelowTheTop) {
    Open("Xiao");
    CPlayerInfo record   = Record();
    record.level80       = 2;
    record.level80Points = 20;
    Fill(record);
    // The step to the next level is 84 - 12 = 72 points, and the 20 already held leave 52.
    EXPECT_EQ(GbkToUtf8(Tip("zhimingdulabel")), "等级:2(20)，升级需:52");  // 21*4 - 12
    // At this level the tip ends after the points, as there is no next step to name.
    record.level80 = 81;
    Fill(record);
    EXPECT_EQ(GbkToUtf8(Tip("zhimingdulabel")), "等级:81(20)");
}

TEST_F(PlayerInformationCollections, RatesDivideByTheirCountsAndAnEmptyCountGivesZero) {
    Open("Xiao");
    CPlayerInfo record    = Record();
    // Of four judged notes three are in the first count, so perfect is 3 / 4. The other counts are
    // 0, so all four are hits.
    record.judgeCounts[0] = 3;
    record.judgeCounts[1] = 1;
    Fill(record);
    EXPECT_EQ(Text("hitrate"), "100.00%");
    EXPECT_EQ(Text("perfectrate"), "75.00%");
    EXPECT_EQ(Bar("pro_perfectrate"), 75);
    EXPECT_EQ(Text("badrate"), "0.00%");

    record.judgeCounts[0] = record.judgeCounts[1] = 0;
    record.danceWins                              = 5;  // no stored total: no win rate either
    Fill(record);
    for (const char* rate :
         {"hitrate", "perfectrate", "goodrate", "badrate", "missrate", "winrate"}) {
        EXPECT_EQ(Text(rate), "0.00%") << rate;
    }
    for (const char* bar : {"pro_hitrate", "pro_perfectrate", "pro_missrate", "pro_winrate"}) {
        EXPECT_EQ(Bar(bar), 0) << bar;
    }
    // The stored total only decides whether a rate is worked out. The divisor is the wins and
    // losses together, 5 / 10, not this 1.
    record.gameTotal   = 1;
    record.danceLosses = 5;
    Fill(record);
    EXPECT_EQ(Text("winrate"), "50.00%");
}

// The bars step between a level's start and the next one's; where that step is empty or past
// the tables the bar stands at 0 instead of dividing by nothing.
TEST_F(PlayerInformationCollections, ProgressBarsWithAnEmptyStepStandAtZero) {
    // The bars end differently: at the top level and top segment theirs stand at 0, while the
    // angel bar at level 10 is full. Angel level 11 is past the table and gives 0.
    const struct {
        const char* what;
        int16_t     level;
        int32_t     experience;
        uint16_t    segment;
        int32_t     points;
        uint8_t     angel;
        uint32_t    angelPoints;
        int32_t     expBar, segmentBar, angelBar;
    } cases[] = {
        {"half way", 2, 400, 1, 150, 1, 200, 50, 50, 50},
        {"the top level and segment", 198, 60000000, 100, 999999, 10, 9999, 0, 0, 100},
        {"level 0, segment 0, an angel level past the table", 0, 0, 0, 10, 11, 5, 0, 0, 0},
    };
    Open("Xiao");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPlayerInfo record   = Record();
        record.level         = c.level;
        record.experience    = c.experience;
        record.segmentLevel  = c.segment;
        record.segmentPoints = c.points;
        record.angelLevel    = c.angel;
        record.angelPoints   = c.angelPoints;
        Fill(record);
        EXPECT_EQ(Bar("pro_exp"), c.expBar);
        EXPECT_EQ(Bar("pro_duanwei"), c.segmentBar);
        EXPECT_EQ(Bar("pro_angel"), c.angelBar);
    }
    // A negative level marks a hidden one: the bar's label shows question marks instead of
    // numbers.
    CPlayerInfo hidden = Record();
    hidden.level       = -1;
    Fill(hidden);
    EXPECT_EQ(BarText("pro_exp"), "???");
}

TEST_F(PlayerInformationCollections, TheOwnProfileShowsTheEditedValuesAndThePartnersItsOwn) {
    Open("Me");
    // The online time comes from the local player, not from the record, so it is set before Fill.
    // 125 minutes are shown as 2 whole hours.
    m_players.GetLocalPlayer()->onlineMinutes = 125;
    CPlayerInfo own                           = Record("Me");
    own.sendCount                             = 8;
    Fill(own);
    EXPECT_FALSE(Shown("Radar"));
    EXPECT_TRUE(Enabled("OpenBill"));
    EXPECT_TRUE(Enabled("btn_ec"));
    EXPECT_EQ(Text("zaixiantime"), Gbk("2小时"));
    EXPECT_EQ(Text("SendNum"), "8");

    CPlayerInfo partner   = Record("Partner");
    partner.sendCount     = 3;
    partner.profileAge    = 20;
    m_dlg->CouplePlayer() = partner;
    // The same dialog goes from the own record to the partner's, so controls that were offered for
    // the own profile, such as btn_ec, have to be switched off again.
    m_dlg->ShowPlayerProfile(&m_dlg->CouplePlayer());
    EXPECT_EQ(Text("SendNum"), "3");
    EXPECT_FALSE(Shown("BuyOtherEquipedButton"));
    EXPECT_TRUE(Shown("Radar"));
    EXPECT_FALSE(Enabled("btn_ec"));
}

TEST_F(PlayerInformationCollections, CoupleBackgroundsFollowTheCoupleLevelOnce) {
    Open("Xiao");
    CPlayerInfo record = Record();
    SetText(record.loverName, "Partner");
    // The level past the table comes first on purpose: it must not count as placed, or level 7
    // below would no longer get its background.
    record.coupleLevel = 12;  // past the table: nothing placed
    Fill(record);
    EXPECT_EQ(m_dlg->GetPictureName("CoupleBack"), "");

    record.coupleLevel = 7;
    Fill(record);
    for (const char* name :
         {"CoupleBack", "CoupleBack1", "CoupleBack2", "CoupleBack3", "CoupleFore"}) {
        EXPECT_TRUE(Shown(name)) << name;
    }
    EXPECT_EQ(m_dlg->GetPictureName("CoupleBack2"), "Datas\\Item2D\\202007_CoupleBack7_B2.an");

    record.coupleLevel = 3;  // placed once: the background stays
    Fill(record);
    EXPECT_EQ(m_dlg->GetPictureName("CoupleBack"), "Datas\\Item2D\\202007_CoupleBack7_B.an");
}

// --- medals and badges --------------------------------------------------------------------------

TEST_F(PlayerInformationCollections, MedalsEnableByTheMaskAndTheFirstTabKeepsTheLastFourOff) {
    Open("Xiao");
    CPlayerInfo record = Record();
    // One bit per medal, the lowest being medal 0: 0x0003 gives pictures to medals 0 and 1 only.
    record.medalMask   = 0x0003;
    Fill(record);
    EXPECT_NE(m_dlg->GetPictureName("AvtXunzhang0"), "");
    EXPECT_NE(m_dlg->GetPictureName("AvtXunzhang1"), "");
    EXPECT_EQ(m_dlg->GetPictureName("AvtXunzhang2"), "");

    record.medalMask = 0x8001;
    // Opened again so that the pictures placed for the first mask do not carry over. 0x8001 has
    // bits 0 and 15, one medal for each of the two tabs.
    Open("Xiao");
    Fill(record);
    Click("xunzhang1");
    for (int32_t k = 0; k < 16; ++k) {
        EXPECT_EQ(Enabled("BtnXunzhang" + std::to_string(k)), k == 15) << k;
        // The second tab shows the four places 12 to 15 whether or not the medal is held; only
        // medal 15, whose bit is set, is enabled.
        EXPECT_EQ(Shown("AvtXunzhang" + std::to_string(k)), k >= 12) << k;
    }
    EXPECT_TRUE(Shown("playerxunzhang"));
    EXPECT_FALSE(Shown("playerfamilly"));
    Click("xunzhang0");
    for (int32_t k = 0; k < 16; ++k) {
        // Medal 15 is held as well, but it belongs to the other tab, so it has to be off here.
        EXPECT_EQ(Enabled("BtnXunzhang" + std::to_string(k)), k == 0) << k;
    }
    Click("familly");
    EXPECT_FALSE(Shown("playerxunzhang"));
    EXPECT_TRUE(Shown("playerfamilly"));
}

CMsg BadgeReply(int32_t result, std::initializer_list<int32_t> codes, int equip = -1) {
    MsgWriter msg(MSG_BADGE_EQUIPPED);
    msg.i32(result).i32s(codes);
    // The equip byte is left out unless a test passes one; the refusals below are sent without it.
    if (equip >= 0) {
        msg.u8(static_cast<uint8_t>(equip));
    }
    return msg.Get();
}

TEST_F(PlayerInformationCollections, BadgeRepliesShowTheirTextsAndAWornBadgeRefreshesTheHonours) {
    Open("Me");
    const struct {
        CMsg        reply;
        const char* text;
    } cases[] = {
        {BadgeReply(-6, {100165}), "请卸下当前的密友徽章(情有独钟)，再进行替换。"},
        {BadgeReply(-6, {100170}), "error"},
        {BadgeReply(-5, {}), "栏位已满"},
        {BadgeReply(-1, {}), "该徽章未获得"},
        {BadgeReply(-7, {}), ""},
        {BadgeReply(-6, {}), ""},  // short: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this a box from the case before would still be there, and the two cases that
        // expect no text would read it.
        m_ui.CloseMessageBox();
        CMsg reply = c.reply;
        m_dlg->OnMsg(&reply);
        EXPECT_EQ(BoxText(), c.text);
    }
    // Gives "Me" a fresh badge entry, so the worn count of 1 checked below can only come from the
    // reply.
    m_players.ResetBadgeEntry("Me");
    m_sent.clear();
    CMsg worn = BadgeReply(0, {100164}, 1);
    m_dlg->OnMsg(&worn);
    int32_t count = 0;
    ASSERT_TRUE(m_players.GetWornBadgeCount("Me", count));
    EXPECT_EQ(count, 1);
    // A worn badge does three things: it raises the worn count, reports the change once, and asks
    // the server for the badges again.
    EXPECT_EQ(m_players.m_badgesChanged, 1);
    ASSERT_NE(LastSent(MSG_BADGE_REQUEST), nullptr);
    EXPECT_EQ(ReadName(*LastSent(MSG_BADGE_REQUEST)), "Me");
}

TEST_F(PlayerInformationCollections, CertificateAndBangleHandTheShownPlayerToTheOwner) {
    for (const auto& [button, action] :
         {std::pair{"BtnCertificateDlg", 11}, {"BtnBangleDlg", 12}}) {
        SCOPED_TRACE(button);
        Open("Xiao");
        // The target is set to another name first, so "Xiao" can only have come from the panel.
        m_players.SetTargetName("Someone", 0);
        Click(button);
        EXPECT_EQ(m_players.m_certificateText, "Xiao");
        EXPECT_EQ(m_request.action, action);
        Finish();
        EXPECT_TRUE(m_dlg->IsClosed());
        // Cleared so that the second button's action is not mistaken for the one left by the
        // first.
        m_request.action = 0;
    }
}

// --- honours ------------------------------------------------------------------------------------

class PlayerInformationHonours : public PlayerInformationCollections {
public:
    // `all` honours 100200.. with progress 10 each, the first `worn` of them worn.
    void Give(const std::string& name, int32_t all, int32_t worn) {
        m_players.ResetBadgeEntry(name);
        m_players.ClearBadgeEntry(name);  // no series of the sample table
        for (int32_t i = 0; i < all; ++i) {
            // The progress is 10 + i, so the plan bar tells which honour is selected: 100227 is
            // index 27 and shows 37.
            m_players.AddBadge(name, 100200 + i, 10 + i, 0);
        }
        for (int32_t i = 0; i < worn; ++i) {
            // Adding a code a second time updates its entry instead of making another. The total
            // stays at `all`, and the first `worn` honours now have progress 40.
            m_players.AddBadge(name, 100200 + i, 40, 1);
        }
    }
};

TEST_F(PlayerInformationHonours, SlotsFollowTheSlotCountAndStopAtSeven) {
    // Without a known count five slots are laid out; a known one is used as it is up to the seven
    // controls there are, so 9 becomes 7.
    const struct {
        int32_t     count;  // -1: none known
        int32_t     laidOut;
        const char* picture;
    } cases[] = {{-1, 5, "HonourDlgEquip5Panel.an"},
                 {6, 6, "HonourDlgEquip6Panel.an"},
                 {9, 7, "HonourDlgEquip7Panel.an"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Open("Xiao");
        if (c.count >= 0) {
            // The value set here is the slot count the page reads, so it has to be in place before
            // the click that opens the page.
            m_players.SetBadgeOwnerKind("Xiao", static_cast<uint8_t>(c.count));
        }
        Click("BtnHonourShow");
        EXPECT_TRUE(Shown("playerHonour"));
        // The main window is disabled while the honour page is open; closing the page has to
        // enable it again, which the end of the test checks.
        EXPECT_FALSE(Enabled("WinPlayerInfo"));
        EXPECT_EQ(m_dlg->GetHonourSlotCount(), c.laidOut);
        for (int32_t i = 0; i < 7; ++i) {
            EXPECT_EQ(Shown("Btn_Equip7Item_" + std::to_string(i)), i < c.laidOut) << i;
        }
        EXPECT_EQ(m_dlg->GetPictureName("Lab_Equip7Panel"),
                  std::string("PlayerInformationDlg\\") + c.picture);
    }
    Click("Btn_HonourClose");
    EXPECT_FALSE(Shown("playerHonour"));
    EXPECT_TRUE(Enabled("WinPlayerInfo"));
}

TEST_F(PlayerInformationHonours, ThirtyHonoursAtPageOneShowSevenToTwentySeven) {
    Open("Xiao");
    Give("Xiao", 30, 2);
    Click("BtnHonourShow");
    auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(Control("Scr_HonourList"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMaximum(), 10);
    // Each scroll position moves by one row of seven and three rows are visible, so position 1
    // covers honours 7 to 27. Cell 2_6 is 7 + 2 * 7 + 6 = 27.
    bar->m_onPosition.Invoke(bar, 1);
    Click("Btn_HonourItem_0_0");
    EXPECT_EQ(m_dlg->GetSelectedHonour(), 100207);
    Click("Btn_HonourItem_2_6");
    EXPECT_EQ(m_dlg->GetSelectedHonour(), 100227);
    EXPECT_EQ(Bar("Pro_HonourPlan"), 37);
    bar->m_onPosition.Invoke(bar, 2);  // 14..29: the last row has two
    EXPECT_TRUE(Enabled("Btn_HonourItem_2_1"));
    EXPECT_FALSE(Enabled("Btn_HonourItem_2_2"));
}

TEST_F(PlayerInformationHonours, AnotherPlayersHonoursAreBrowsedButNeverEquipped) {
    Open("Xiao");
    Give("Xiao", 3, 1);
    Click("BtnHonourShow");
    // The first cell holds an honour that is not worn and the second one that is. On the own panel
    // they would offer equipping and taking off.
    for (const char* cell : {"Btn_HonourItem_0_1", "Btn_Equip7Item_0"}) {
        Click(cell);
        EXPECT_FALSE(Enabled("Btn_HonourEquip")) << cell;
        EXPECT_FALSE(Enabled("Btn_HonourUnlade")) << cell;
    }

    Open("Me");
    Give("Me", 3, 1);
    Click("BtnHonourShow");
    Click("Btn_HonourItem_0_1");
    EXPECT_TRUE(Enabled("Btn_HonourEquip"));
    EXPECT_FALSE(Enabled("Btn_HonourUnlade"));
    m_sent.clear();
    Click("Btn_HonourEquip");
    ASSERT_NE(LastSent(MSG_BADGE_EQUIP), nullptr);
    CMsg sent = *LastSent(MSG_BADGE_EQUIP);
    sent.Clear();
    int32_t code  = 0;
    // Starts at a value the request does not use, so a byte that was not read cannot pass for 1.
    uint8_t equip = 9;
    sent.ReadData(&code, 4);
    MsgReadByte(sent, equip);
    EXPECT_EQ(code, 100201);
    EXPECT_EQ(equip, 1);
    EXPECT_EQ(sent.GetRemaining(), 0u);
    // The worn honour swaps the two buttons, so equipping and taking off are not offered together.
    Click("Btn_Equip7Item_0");
    EXPECT_FALSE(Enabled("Btn_HonourEquip"));
    EXPECT_TRUE(Enabled("Btn_HonourUnlade"));
}

TEST_F(PlayerInformationHonours, BothBlankedRangesShowNoDescription) {
    // The page reads the table itself as it is built.
    std::filesystem::create_directories(m_dir.Path() / "Datas");
    // 100120 and 100160 lie in the two blanked ranges. 100128 lies between them and keeps its
    // description, so the check cannot be one span from the lowest to the highest code.
    WriteWholeFile(m_dir.Path() / "Datas" / "HonourInfo.txt",
                   std::string("100120 500 Early EarlyText\n"
                               "100160 510 Late LateText\n"
                               "100128 520 Kept KeptText\n"));
    Open("Xiao");
    m_players.ResetBadgeEntry("Xiao");
    m_players.ClearBadgeEntry("Xiao");
    // The cells follow the order of adding, not the code: 100128 goes in last and is found in cell
    // 0_2, after 100160.
    for (int32_t code : {100120, 100160, 100128}) {
        m_players.AddBadge("Xiao", code, 50, 0);
    }
    Click("BtnHonourShow");
    const struct {
        const char* cell;
        const char* name;
        const char* desc;
    } cases[] = {{"Btn_HonourItem_0_0", "Early", ""},
                 {"Btn_HonourItem_0_1", "Late", ""},
                 {"Btn_HonourItem_0_2", "Kept", "KeptText"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        Click(c.cell);
        EXPECT_EQ(Text("HonourName"), c.name);
        EXPECT_EQ(Text("HonourDesc"), c.desc);
    }
}

// --- puzzles ------------------------------------------------------------------------------------

TEST_F(PlayerInformationCollections, PuzzleTabsShowOnlyPuzzlesWithPieces) {
    Open("Xiao");
    Fill(Record());
    auto* const tab = dynamic_cast<Ctl2D::CCtlTab*>(Control("PinTuTab"));
    ASSERT_NE(tab, nullptr);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_FALSE(Shown("PinTuTabCheck" + std::to_string(i))) << i;
    }
    // MAX_TABS is one past the last tab, so it means that no tab is selected.
    EXPECT_EQ(tab->GetCurTab(), Ctl2D::CCtlTab::MAX_TABS);

    CPlayerInfo record    = Record();
    // Bits 0 and 2 are two of the puzzle's six pieces, so piece 2 is shown and piece 1 is not.
    record.puzzleMasks[2] = 0x0005;
    record.puzzleMasks[7] = 0x0FFF;  // complete, but not ours
    Fill(record);
    EXPECT_TRUE(Shown("PinTuTabCheck2"));
    // The first puzzle that has pieces is selected, although puzzle 7 is the complete one.
    EXPECT_EQ(tab->GetCurTab(), 2);
    EXPECT_EQ(Text("Complete2"), "2");
    EXPECT_EQ(Text("All2"), "6");
    EXPECT_TRUE(Shown("PinTu2_2"));
    EXPECT_FALSE(Shown("PinTu2_1"));
    EXPECT_EQ(Text("All7"), "12");
    // Twelve bits set are all twelve pieces, so the complete picture shows. The button that
    // combines them stays hidden, as the panel is another player's.
    EXPECT_TRUE(Shown("PinTuComplete7"));
    EXPECT_FALSE(Shown("PinTu7"));
    EXPECT_TRUE(Shown("BtnDuiHuanGray"));
}

TEST_F(PlayerInformationCollections, CombiningAsksFirstAndTheReplyRefreshesTheRecord) {
    Open("Me");
    CPlayerInfo record    = Record("Me");
    // Six bits set, all the pieces of puzzle 1, and this time on the own panel, so combining is
    // offered.
    record.puzzleMasks[1] = 0x003F;
    Fill(record);
    EXPECT_TRUE(Shown("PinTu1"));
    EXPECT_FALSE(Shown("BtnDuiHuanGray"));

    m_sent.clear();
    Click("PinTu1");
    EXPECT_EQ(BoxText(), "确定要合并该碎片吗?");
    // Cancelling sends nothing and keeps the button, so the question can be asked again.
    m_ui.GetMessageBox()->Answer(NOTICE_CANCEL);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(Shown("PinTu1"));

    Click("PinTu1");
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    ASSERT_NE(LastSent(MSG_PUZZLE_MERGE), nullptr);
    CMsg sent = *LastSent(MSG_PUZZLE_MERGE);
    sent.Clear();
    uint8_t puzzle = 9;
    MsgReadByte(sent, puzzle);
    EXPECT_EQ(puzzle, 1);
    // The puzzle is emptied as soon as the request goes out, before any reply.
    for (const char* name : {"PinTuTabCheck1", "PinTuComplete1", "PinTu1", "PinTu1_0"}) {
        EXPECT_FALSE(Shown(name)) << name;
    }
    EXPECT_EQ(Text("Complete1"), "0");

    const struct {
        int32_t     result;
        const char* text;
        bool        mail;
    } replies[] = {{1, "您的碎片没凑齐", false},
                   {2, "您的道具栏满了，请扩充", false},
                   {7, "数据库错误", false},
                   {0, "碎片拼合成功,请至短信收件箱查收", true}};
    // The record is asked for again after a refusal too, since that is what brings the emptied
    // puzzle back. The mail list is asked for on success only, when the result arrives by mail.
    for (const auto& r : replies) {
        SCOPED_TRACE(r.result);
        m_sent.clear();
        CMsg reply = IntsMsg(MSG_PUZZLE_MERGED, {r.result});
        m_dlg->OnMsg(&reply);
        EXPECT_EQ(BoxText(), r.text);
        EXPECT_FALSE(Shown("PinTu1"));  // back only with the refreshed record
        ASSERT_NE(LastSent(MSG_PARTNER_RECORD_REQUEST), nullptr);
        EXPECT_EQ(ReadName(*LastSent(MSG_PARTNER_RECORD_REQUEST)), "Me");
        EXPECT_EQ(LastSent(MSG_MAIL_LIST_REQUEST) != nullptr, r.mail);
        if (r.mail) {
            CMsg mail = *LastSent(MSG_MAIL_LIST_REQUEST);
            mail.Clear();
            // Starts at -1 so that the 0 checked below has to come from the message.
            int32_t start = -1;
            mail.ReadData(&start, 4);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(mail.GetRemaining(), 0u);
        }
    }
}

// --- family emblems -----------------------------------------------------------------------------

CMsg EmblemList(int32_t result, int32_t count,
                const std::vector<std::pair<uint8_t, uint16_t>>& entries) {
    MsgWriter msg(MSG_EMBLEM_LIST);
    msg.i32(result);
    // A failed result is sent alone; the count and the entries follow only a 0. The count is a
    // separate argument so that a test can promise more or fewer entries than it sends.
    if (result == 0) {
        msg.i32(count);
        for (const auto& [id, held] : entries) {
            msg.u8(id).u16(held);
        }
    }
    return msg.Get();
}

std::vector<std::pair<uint8_t, uint16_t>> Emblems(int32_t n) {
    std::vector<std::pair<uint8_t, uint16_t>> out;
    for (int32_t i = 0; i < n; ++i) {
        // Entry i has id i and count i + 1, so the text of a place tells which entry it shows: "X
        // 7" is entry 6.
        out.emplace_back(static_cast<uint8_t>(i), static_cast<uint16_t>(i + 1));
    }
    return out;
}

TEST_F(PlayerInformationCollections, TheEmblemListCountsAndScrollsByWholeWindows) {
    Open("Xiao");
    auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(Control("emblem_scroll"));
    ASSERT_NE(bar, nullptr);
    // Ten places are visible, so the range is the number of entries less 10 and not below 0: 12
    // give 2.
    const struct { int32_t n, range; } ranges[] = {{11, 1}, {10, 0}, {3, 0}, {12, 2}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.n);
        CMsg list = EmblemList(0, r.n, Emblems(r.n));
        m_dlg->OnMsg(&list);
        EXPECT_EQ(bar->GetMaximum(), r.range);
        EXPECT_EQ(Text("nownum"), std::to_string(r.n));
        EXPECT_EQ(Text("allnum"), "50");
    }
    EXPECT_EQ(Text("emblemnum6"), "X 7");
    EXPECT_EQ(m_dlg->GetPictureName("Avtfamilly6"), "Emblem\\big6.an");

    // Twelve: position 2 shows entries 2..11; 3 would leave nine, so nothing moves.
    for (const auto& [position, first, last] :
         {std::tuple{2, "X 3", "X12"}, {3, "X 3", "X12"}, {0, "X 1", "X10"}}) {
        SCOPED_TRACE(position);
        // The order of the positions matters: 3 comes right after 2 and must leave the window
        // where 2 put it, and 0 then shows that it can still move.
        bar->m_onPosition.Invoke(bar, position);
        EXPECT_EQ(Text("emblemnum0"), first);
        EXPECT_EQ(Text("emblemnum9"), last);
    }

    // A failed result empties the page, the places filled before included, and leaves the maximum
    // of 50 as it was.
    CMsg failed = EmblemList(-1, 0, {});
    m_dlg->OnMsg(&failed);
    EXPECT_EQ(Text("nownum"), "0");
    EXPECT_EQ(Text("allnum"), "50");
    EXPECT_EQ(Text("emblemnum0"), "");
    EXPECT_EQ(m_dlg->GetPictureName("Avtfamilly0"), "");
}

TEST_F(PlayerInformationCollections, AnEmblemListThatDoesNotFitItsBodyChangesNothing) {
    Open("Xiao");
    // A good list goes in first, so that "changes nothing" can be told apart from an emptied page.
    CMsg good = EmblemList(0, 2, {{1, 5}, {2, 6}});
    m_dlg->OnMsg(&good);
    CMsg header   = MsgWriter(MSG_EMBLEM_LIST).u8(0).Get();  // a quarter of a result
    CMsg noCount  = IntsMsg(MSG_EMBLEM_LIST, {0});
    CMsg longer   = EmblemList(0, 3, {{1, 1}, {2, 2}});  // promises three, carries two
    // An entry takes 3 bytes, and 3 * 0x7fffffff does not fit in 32 bits. The count has to be
    // compared with the body in a way that cannot overflow.
    CMsg huge     = EmblemList(0, 0x7fffffff, {{1, 1}});
    CMsg negative = EmblemList(0, -1, {{1, 1}});
    for (CMsg* bad : {&header, &noCount, &longer, &huge, &negative}) {
        m_dlg->OnMsg(bad);
        // Asserted, not just expected, because the next line reads the second entry.
        ASSERT_EQ(m_dlg->GetEmblems().size(), 2u);
        EXPECT_EQ(m_dlg->GetEmblems()[1].count, 6);
        EXPECT_EQ(Text("nownum"), "2");
    }
}

TEST_F(PlayerInformationCollections, AnEmblemIdPastThePicturesShowsOnlyItsCount) {
    Open("Xiao");
    CMsg list = EmblemList(0, 1, {{200, 3}});
    m_dlg->OnMsg(&list);
    EXPECT_EQ(m_dlg->GetPictureName("Avtfamilly0"), "");
    // An id without a picture leaves the picture empty but not the place: the count is still
    // shown.
    EXPECT_EQ(Text("emblemnum0"), "X 3");
}

// The collections against the test server's script over the real connection: each step waits
// for the reply to the one before.
class PlayerInformationCollectionsScript : public CPanelScript<PlayerInformationHonours> {
public:
    // Called again and again while the session runs. A step acts only once the reply it needs was
    // the last message received. Neighbouring steps wait for different messages, so the one that
    // ended a step cannot also trigger the next.
    void Step() {
        // The session creates the dialog through a callback, so calls may come before there is
        // one.
        if (m_dlg == nullptr) {
            return;
        }
        m_dlg->Run();
        Frame(50);
        switch (m_step) {
            case 0:
                if (m_lastReceived == MSG_EVENT_VALUE && m_dlg->IsOpened()) {
                    CPlayerInfo record    = Record("Me");
                    record.puzzleMasks[1] = 0x003F;
                    // Filling the record sends the emblem request whose reply step 1 waits for.
                    // The full mask is needed later, as step 2 clicks the combine button of puzzle
                    // 1.
                    Fill(record);
                    ++m_step;
                }
                break;
            case 1:
                if (m_lastReceived == MSG_EMBLEM_LIST) {
                    EXPECT_EQ(Text("nownum"), "12");
                    EXPECT_EQ(Text("emblemnum9"), "X10");
                    // None of the three is worn, so the count of 1 in the next step comes from the
                    // server's reply to the equip request.
                    Give("Me", 3, 0);
                    Click("BtnHonourShow");
                    Click("Btn_HonourItem_0_1");
                    Click("Btn_HonourEquip");
                    ++m_step;
                }
                break;
            case 2:
                if (m_lastReceived == MSG_BADGE_EQUIPPED) {
                    int32_t worn = 0;
                    EXPECT_TRUE(m_players.GetWornBadgeCount("Me", worn));
                    EXPECT_EQ(worn, 1);
                    Click("PinTu1");
                    // Answers the question that the click has just opened; the request that step 3
                    // waits on is sent only by this answer.
                    m_ui.GetMessageBox()->Answer(NOTICE_OK);
                    ++m_step;
                }
                break;
            case 3:
                if (m_lastReceived == MSG_PUZZLE_MERGED) {
                    EXPECT_EQ(BoxText(), "碎片拼合成功,请至短信收件箱查收");
                    ++m_step;
                }
                break;
            default:
                break;
        }
    }
};

TEST_F(PlayerInformationCollectionsScript, EmblemsHonoursAndAPuzzleRoundTrip) {
    CTestServer server(ScriptFile("panel_collections.lua"));
    RunScriptSession(
        server, *m_instance.GetNetHandler(),
        [this] { m_dlg = std::make_unique<CPlayerInformationDlg>("Me", 1); }, [this] { Step(); });
    // Step 4 means that all four replies came and were handled. The checks inside the steps would
    // be skipped silently if a reply were missing, and this line is what notices it.
    EXPECT_EQ(m_step, 4);
}

}  // namespace
