// The beat-battle result screen on the sample data's own layouts and pictures, the recording
// device and a driven clock, with the test as the beat-battle play state that owns it: it
// builds the screen, fills the rows, runs it each frame and reads what it reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/statis/StatisticDlg_KX.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "system/KeyBindings.h"

namespace {

// Replaces PlaySound with a recorder that does not call the base, so no sound reaches a device and
// a test can count how often an id was asked for. The inherited constructors give it both forms
// used below: the one-argument form for the ordinary battle and the three-argument form for the
// family battle.
class CRecordingKxDlg final : public CStatisticDlg_KX {
public:
    using CStatisticDlg_KX::CStatisticDlg_KX;
    std::vector<int32_t> sounds;

protected:
    void PlaySound(int32_t id) override { sounds.push_back(id); }
};

// The counts differ from each other so that a value landing in the wrong control is noticed. The
// nickname follows the seat, matching the "P0" to "P5" the fixture gives its seated players; seat
// is promoted to int here, so seat 1 becomes "P1" and not a control character. Fields not set here
// keep StatisRow's own defaults, and tests add experience, pet or emblem values afterwards.
StatisRow BeatRow(uint8_t seat, uint8_t place) {
    StatisRow row;
    row.seat     = seat;
    row.place    = place;
    row.perfect  = 40;
    row.good     = 7;
    row.cool     = 5;
    row.bad      = 2;
    row.miss     = 1;
    row.combo    = 33;
    row.score    = 123456;
    row.nickname = "P" + std::to_string(seat);
    return row;
}

// Copies the body into a vector so that one EXPECT_EQ compares length and content together; an
// extra trailing byte fails the test too.
std::vector<uint8_t> BeatBody(const CMsg& msg) {
    return {msg.GetBody(), msg.GetBody() + msg.GetBodySize()};
}

// The expected gift body is the item id followed by the receiver's name and nothing more. Since
// whole bodies are compared, a count added to the message would break the gift test.
std::vector<uint8_t> BeatGift(uint32_t item, const std::string& to) {
    return MsgWriter().u32(item).str(to).Body();
}

// Seats P0..P5, P0 the local player; the even seats are men.
class StatisticKxTest : public CNoticeFixture {
protected:
    StatisticKxTest() {
        PrepareSet("Statis/Statistic");
        PrepareSet("Statis/Statistic_KX");
        PrepareSet("Statis/Statistic_KX_Pet");
        PrepareLayout("Statis/Statistic_KX/MrvStatistic_KX.xml");
        PrepareLayout("Statis/Statistic_KX_Pet/MrvStatistic_KX_Pet.xml");
        // The room holds pointers into m_seated, so a test that edits m_seated[0] afterwards
        // changes the player the room points to.
        for (int i = 0; i < STATIS_ROWS; ++i) {
            SetText(m_seated[i].nickname, "P" + std::to_string(i));
            m_seated[i].gender    = i % 2 == 0 ? 1 : 0;
            m_room.seatPlayers[i] = &m_seated[i];
        }
        // Six seats are linked but four players are counted, and outside team play the win flag
        // goes by this count: place 2 wins and place 3 does not.
        m_room.playerCount = 4;
        m_room.localName   = "P0";
    }
    // The screen goes first, while the room, the stock and the base fixture it worked with still
    // exist.
    ~StatisticKxTest() override { m_dlg.reset(); }

    CKeyBindings m_keys;

    // Builds an ordinary battle screen with 0 as its level-passed byte. It does not run it: the
    // caller does, which lets a test fill rows before the first Run. Changes to m_room and m_stock
    // belong before this call, because Prepare hands them over.
    CRecordingKxDlg& Open(uint8_t subMode = 0, bool spectatorSet = true) {
        m_dlg = std::make_unique<CRecordingKxDlg>(0);
        return Prepare(subMode, spectatorSet);
    }
    // The screen is given only the result and emblem worked out from the scores, not the scores
    // themselves. For 12000 to 8000 it is built with result 2 and emblem 2.
    CRecordingKxDlg& OpenFamily(uint32_t scoreA, uint32_t scoreB) {
        const CStatisticDlg_KX::FamilyOutcome outcome = CStatisticDlg_KX::FamilyOutcomeOf(scoreA, scoreB);
        m_dlg = std::make_unique<CRecordingKxDlg>(0, outcome.result, outcome.emblem);
        return Prepare(CStatisticDlg_KX::SUB_FAMILY, true);
    }
    // Hands over what the screen needs before its first Run, since that run already sends messages
    // and shows controls that depend on it. With spectatorSet false the flag keeps the value the
    // screen was built with, which one test relies on.
    CRecordingKxDlg& Prepare(uint8_t subMode, bool spectatorSet) {
        m_dlg->SetRoom(m_room);
        m_dlg->SetSubMode(subMode);
        m_dlg->SetGiftStock(m_stock);
        m_keys.SetPressCount(640);  // the song's presses, as the key bindings counted them
        if (spectatorSet) {
            m_dlg->SetSpectatorFlag(0);
        }
        return *m_dlg;
    }
    // One frame of the game: the fixture's frame advances first, then the screen runs on the new
    // time. Timed tests depend on this order and on the step size.
    void Step(uint32_t ms) {
        Frame(ms);
        m_dlg->Run();
    }
    // A name the layout lacks also reads as not shown, so a false answer alone does not prove that
    // the control exists. The layout test below checks the names separately.
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    // Gives -1 when the control is missing or is not a number label. The tests expect positive
    // values, so that answer cannot pass for a real one.
    int32_t Number(const std::string& name) {
        const auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(m_ui.FindControl(name));
        return number != nullptr ? number->GetShownValue() : -1;
    }
    std::string Text(const std::string& name) {
        const auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(m_ui.FindControl(name));
        return label != nullptr ? label->GetText() : "<none>";
    }
    // Fires the command event directly, with no mouse position or hit test, so it does not depend
    // on where the control lies or whether it is shown. The ASSERT leaves only this helper: after
    // a missing control the calling test is marked failed but carries on.
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(0, control, 0);
    }
    size_t Count(uint16_t id) const {
        const std::vector<uint16_t> ids = SentIds();
        return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
    }
    // Searches from the newest message back. The pointer refers into m_sent, so use it before more
    // is sent or the list is cleared; it is null when no such message went out.
    const CMsg* LastSent(uint16_t id) const {
        for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it) {
            if (it->GetID() == id) {
                return &*it;
            }
        }
        return nullptr;
    }

    StatisRoom                       m_room;
    StatisGiftStock                  m_stock;
    CPlayerInfo                      m_seated[STATIS_ROWS]{};
    std::unique_ptr<CRecordingKxDlg> m_dlg;
};

// Both sample screens hold every control and effect the beat-battle screen's steps use.
TEST_F(StatisticKxTest, BothLayoutsHaveEveryControlTheirStepsUse) {
    for (const uint8_t subMode : {uint8_t{0}, CStatisticDlg_KX::SUB_PET_A}) {
        SCOPED_TRACE(subMode);
        // The controls can be looked up only once the first Run has brought the layout in.
        Open(subMode).Run();
        std::vector<std::string> names = {
            "ok", "saverecord", "G1", "G2", "G", "exp", "expadd", "expall", "YouWin", "YouLose",
            "NoticeJar", "Noticeact1", "Noticeact2", "Noticeact3", "timer", "MissionDlg",
            "Mission0", "Mission1", "Notice0", "Notice1", "win_lingqu", "bai", "close", "hua",
            "hqian", "acctimes", "gametimes", "acctimes_cohabit", "actname", "meili",
            "jiazurongyu", "cishu", "LB_Exp", "LB_Honor", "LB_Bedge", "WinCohabitData",
            "LBCohabitActSign", "WinDegreeData", "LBDegreeActSign", "LBWanChengPanShu",
            "LBDegreePanShuAddOne", "LBDegreePanShuSubOne", "growvalue", "growvalue1",
            "growvalue2", "EquippedRedBag", "RedBagNum", "FatRedBagNum", "HadRedBagNotice",
            "HadFatRedBagNotice", "NotHadRedBagNotice", "ValentineNoticeNoGift",
            "ValentineNoticeHadGift"};
        // The two layouts differ here: the emblem controls are required of the plain screen, the
        // experience bar and the pet scores of the pet screen.
        if (subMode == 0) {
            for (const char* name : {"GetEmblem", "emblemshow", "emblemok", "emblemlabel", "emblemnum"}) {
                names.push_back(name);
            }
        } else {
            names.push_back("pro_exp");
            names.push_back("petexp_num");
        }
        // Eight pictures, 0 to 7, one for each value the gift countdown shows.
        for (int k = 0; k <= 7; ++k) {
            names.push_back("counter" + std::to_string(k));
        }
        for (int n = 1; n <= 4; ++n) {
            names.push_back("LBCohabit" + std::to_string(n));
        }
        for (int seat = 1; seat <= 6; ++seat) {
            for (const char* prefix :
                 {"Rank", "rank", "levelup", "nick", "perfect", "great", "cool", "bad", "miss", "combo",
                  "score", "level", "redbaoS", "redbaoB", "GiftRose", "GiftChocolate", "PlayerHead"}) {
                names.push_back(prefix + std::to_string(seat));
            }
            if (subMode != 0) {
                names.push_back("petscore" + std::to_string(seat));
            }
            EXPECT_NE(m_ui.FindEffect("tranwinRank" + std::to_string(seat)), nullptr) << seat;
        }
        // EXPECT rather than ASSERT, so a single run reports all the missing names.
        for (const std::string& name : names) {
            EXPECT_NE(m_ui.FindControl(name), nullptr) << name;
        }
        for (const char* effect : {"scalewin", "scalelose", "scalgrow"}) {
            EXPECT_NE(m_ui.FindEffect(effect), nullptr) << effect;
        }
        // Assigning a new screen to m_dlg would build it before the old one is destroyed.
        // Resetting at the end of a pass keeps two screens from existing at once; the other loops
        // do the same.
        m_dlg.reset();
    }
}

TEST_F(StatisticKxTest, TheFirstRunTellsTheServerTheScreenIsShown) {
    struct Case {
        const char*           name;
        uint16_t              channelKind;
        uint8_t               levelPassed;
        std::vector<uint16_t> ids;
    };
    // The ids are compared as whole lists, so both their order and the absence of further messages
    // are checked.
    const Case cases[] = {
        {"plain channel: money and boss asked",
         0,
         1,
         {MSG_PLAY_DANCE_END, MSG_KEY_PRESS_COUNT, MSG_ACT_PROGRESS_REQUEST,
          MSG_ACT_PLAY_COUNT_REQUEST}},
        {"match channel: nothing asked",
         CHANNEL_KIND_MATCH,
         0,
         {MSG_PLAY_DANCE_END, MSG_KEY_PRESS_COUNT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags are matched to the messages by index, so both lists have to be emptied
        // together.
        m_sent.clear();
        m_sentFlags.clear();
        m_room.channelKind = c.channelKind;
        // Built by hand because Open always passes 0, while here the constructor's argument must
        // come back as the second byte of the first message: the plain case expects {0, 1}, the
        // match case {0, 0}.
        m_dlg = std::make_unique<CRecordingKxDlg>(c.levelPassed);
        Prepare(0, true).Run();
        EXPECT_EQ(SentIds(), c.ids);
        ASSERT_FALSE(m_sent.empty());
        EXPECT_EQ(BeatBody(m_sent[0]), (std::vector<uint8_t>{0, c.levelPassed}));
        // The shown message and the requests go with send flag 1; the key presses as the chat
        // manager sends them.
        for (size_t i = 0; i < m_sent.size(); ++i) {
            EXPECT_EQ(m_sentFlags[i], m_sent[i].GetID() == MSG_KEY_PRESS_COUNT ? 0 : 1) << i;
        }
        m_dlg.reset();
    }
}

// The room's show-time byte is cleared with the first run, whatever it held.
TEST_F(StatisticKxTest, TheFirstRunClearsTheRoomsShowTime) {
    // The record is not handed to the screen; the test relies on the screen reaching it by itself
    // during Run. Starting from 1 makes the clearing visible.
    CRoomData record;
    record.m_teamMode4 = 1;
    Open().Run();
    EXPECT_EQ(record.m_teamMode4, 0);
}

TEST_F(StatisticKxTest, TheSpectatorFlagHidesSaveRecordUntilTheOwnerClearsIt) {
    // The flag is left alone here, which shows that it starts at 1 and that a play state has to
    // clear it before the save button can appear.
    Open(0, false).Run();
    EXPECT_EQ(m_dlg->GetSpectatorFlag(), 1);
    EXPECT_FALSE(Shown("saverecord"));
    m_dlg.reset();
    Open(0, true).Run();
    EXPECT_TRUE(Shown("saverecord"));
    Click("saverecord");
    EXPECT_EQ(m_dlg->GetSaveReplay(), 1);
}

// The play state fills the rows before it first runs the screen: they are not lost.
TEST_F(StatisticKxTest, RowsFilledBeforeTheFirstRunShowOnceTheLayoutIsIn) {
    CRecordingKxDlg& dlg = Open();
    dlg.SetRowCount(2);
    // Row indexes start at 0 while control names start at 1, so row 0 fills "nick1" and row 1
    // fills "nick2".
    dlg.FillRow(BeatRow(0, 1), 0);
    dlg.FillRow(BeatRow(1, 2), 1);
    dlg.Run();
    EXPECT_EQ(Text("nick1"), "P0");
    EXPECT_EQ(Text("nick2"), "P1");
    // The "great" label carries the row's good count, 7; the other names match their fields.
    // "rank2" reads the second row's place.
    for (const auto& [name, value] : {std::pair{"perfect1", 40}, std::pair{"great1", 7},
                                      std::pair{"cool1", 5}, std::pair{"bad1", 2},
                                      std::pair{"miss1", 1}, std::pair{"combo1", 33},
                                      std::pair{"score1", 123456}, std::pair{"rank2", 2}}) {
        EXPECT_EQ(Number(name), value) << name;
    }
    EXPECT_TRUE(Shown("Rank1"));
    EXPECT_FALSE(m_ui.FindControl("ok")->IsDisabled());
    // Both rows have a place, so the screen must not treat the battle as one where nobody was
    // placed.
    EXPECT_EQ(dlg.GetAllUnplaced(), 0);
}

TEST_F(StatisticKxTest, RowsRevealThenExperienceBannerAndTask) {
    CRecordingKxDlg& dlg = Open();
    dlg.Run();
    dlg.SetRowCount(2);
    StatisRow own = BeatRow(0, 1);
    own.expTotal  = 120;
    own.bonusA    = 10;
    own.bonusC    = 5;
    own.showTask  = 1;
    dlg.FillRow(own, 0);
    dlg.FillRow(BeatRow(1, 2), 1);
    // The flag is settled as the own row is filled, before a frame has revealed anything.
    EXPECT_EQ(dlg.GetWinFlag(), 1) << "first of four";
    // Allows at most 60 frames of 100 ms, or six seconds, so a screen that never gets to its last
    // stage fails the check below instead of hanging the test.
    for (int i = 0; i < 60 && dlg.GetStage() != CStatisticDlg::STAGE_DONE; ++i) {
        Step(100);
    }
    EXPECT_EQ(dlg.GetStage(), CStatisticDlg::STAGE_DONE);
    EXPECT_EQ(dlg.GetRevealed(), 2);
    // One reveal sound for each of the two rows, and a single roll for the experience; a repeated
    // stage would raise these counts.
    EXPECT_EQ(std::count(dlg.sounds.begin(), dlg.sounds.end(), CStatisticDlg::SOUND_ROW_REVEAL), 2);
    EXPECT_EQ(std::count(dlg.sounds.begin(), dlg.sounds.end(), CStatisticDlg::SOUND_EXP_ROLL), 1);
    EXPECT_TRUE(Shown("expall"));
    EXPECT_TRUE(Shown("YouWin"));
    EXPECT_FALSE(Shown("YouLose"));
    EXPECT_TRUE(Shown("MissionDlg")) << "the song did not pass the level and the task shows";
}

// The result is seen from team A: 2 for a win, 1 for a draw, 0 for a loss. Where an emblem is
// given its number equals the result. The cases sit close to the limit: 9999 against 0 earns none,
// while a draw at 10000 each does.
TEST_F(StatisticKxTest, FamilyOutcomeOfTheTwoTeamScores) {
    struct Case {
        uint32_t a, b;
        uint8_t  result, emblem;
    };
    const Case cases[] = {
        {12000, 8000, 2, 2},
        {9000, 8000, 2, CStatisticDlg_KX::NO_EMBLEM},
        {5000, 5000, 1, CStatisticDlg_KX::NO_EMBLEM},
        {10000, 10000, 1, 1},
        {8000, 12000, 0, 0},
        {0, 9999, 0, CStatisticDlg_KX::NO_EMBLEM},
    };
    for (const Case& c : cases) {
        const CStatisticDlg_KX::FamilyOutcome out = CStatisticDlg_KX::FamilyOutcomeOf(c.a, c.b);
        EXPECT_EQ(out.result, c.result) << c.a << " to " << c.b;
        EXPECT_EQ(out.emblem, c.emblem) << c.a << " to " << c.b;
    }
}

// In a family battle the team's result decides, not the player's own place: fourth place wins with
// team A at 12000 to 8000, and first place loses with team B. A draw counts as a win for both
// sides. The exception is an own row without a place, which does not win even in a draw.
TEST_F(StatisticKxTest, TheFamilyBattleWinsBySeatAndTeam) {
    struct Case {
        const char* name;
        uint32_t    a, b;
        uint8_t     seat, place;
        uint8_t     win, emblem;
    };
    const Case cases[] = {
        {"a draw: a team-A seat wins", 5000, 5000, 0, 2, 1, 0},
        {"a draw: a team-B seat in last place wins too", 5000, 5000, 5, 6, 1, 0},
        {"team A won with an emblem: team A", 12000, 8000, 1, 4, 1, 1},
        {"team A won: team B lost", 12000, 8000, 4, 1, 0, 0},
        {"team B won: team B", 8000, 12000, 3, 2, 1, 1},
        {"an unplaced own row never wins", 5000, 5000, 2, STATIS_NO_PLACE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seat and the local name have to move together, because BeatRow names the row after
        // its seat and the screen must take it as the local player's.
        m_room.ownSeat   = c.seat;
        m_room.localName = "P" + std::to_string(c.seat);
        CRecordingKxDlg& dlg = OpenFamily(c.a, c.b);
        dlg.Run();
        StatisRow own      = BeatRow(c.seat, c.place);
        own.emblemPicture  = 3;
        own.emblemCount    = 2;
        dlg.FillRow(own, 0);
        EXPECT_EQ(dlg.GetWinFlag(), c.win);
        EXPECT_EQ(dlg.GetEmblemFlag(), c.emblem);
        EXPECT_EQ(Shown("GetEmblem"), c.emblem != 0);
        // The count label is read only when an emblem was won; an emblemCount of 2 is shown as
        // "X2".
        if (c.emblem != 0) {
            EXPECT_EQ(Text("emblemnum"), "X2");
        }
        m_dlg.reset();
    }
}

// Team play changes what the place is measured against. Second of four players wins, yet second of
// two teams loses although playerCount is still 4, so using the wrong count would turn that case
// into a win. A player alone, first of one, wins.
TEST_F(StatisticKxTest, TheWinFlagCountsPlayersOrTeamsOutsideTheFamilyBattle) {
    struct Case {
        const char* name;
        uint8_t     teamPlay;
        int32_t     players;
        uint32_t    teams;
        uint8_t     place, win;
    };
    const Case cases[] = {
        {"second of four", 0, 4, 0, 2, 1},
        {"third of four", 0, 4, 0, 3, 0},
        {"alone", 0, 1, 0, 1, 1},
        {"first of two teams", 1, 4, 2, 1, 1},
        {"second of two teams", 1, 4, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.teamPlay    = c.teamPlay;
        m_room.playerCount = c.players;
        m_room.teamCount   = c.teams;
        CRecordingKxDlg& dlg = Open();
        dlg.Run();
        dlg.FillRow(BeatRow(0, c.place), 0);
        EXPECT_EQ(dlg.GetWinFlag(), c.win);
        m_dlg.reset();
    }
}

// The pet bar is the total's share of the level's need; a need of 0 (a level of 0 or past the
// table) shows an empty bar rather than dividing by it, and a total past the need a full one.
TEST_F(StatisticKxTest, ThePetBarShowsTheTotalsShareOfTheLevelsNeed) {
    struct Case {
        uint8_t  level;
        uint32_t total;
        int32_t  percent;
    };
    // Level 1 at 15 being 50 percent means a need of 30, and level 10 at 102 a need of 204. The
    // total 4000000000 does not fit a signed 32-bit number, and multiplying it by 100 overflows an
    // unsigned one, so that case guards the width of the arithmetic as well as the cap at 100.
    const Case cases[] = {
        {1, 15, 50}, {10, 102, 50}, {0, 500, 0}, {50, 500, 0}, {255, 500, 0}, {1, 4000000000u, 100},
    };
    for (const Case& c : cases) {
        // The level is cast to int because a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << "level " << int(c.level) << ", total " << c.total);
        CRecordingKxDlg& dlg = Open(CStatisticDlg_KX::SUB_PET_B);
        dlg.Run();
        StatisRow row   = BeatRow(0, 1);
        row.petLevel    = c.level;
        row.petExpTotal = c.total;
        row.petScore    = 880;
        dlg.FillRow(row, 0);
        const auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(m_ui.FindControl("pro_exp"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetPos(), c.percent);
        // The text gives the raw total even where the bar is empty or capped.
        EXPECT_EQ(Text("petexp_num"), std::to_string(c.total) + " EXP");
        EXPECT_EQ(Number("petscore1"), 880);
        m_dlg.reset();
    }
}

// With a man as local player, row 2 (seat 1, a woman) gets the rose button and row 3 (seat 2, a
// man) gets none; with a woman it is the other way round. Both gifts travel under
// MSG_GIFT_CHOCOLATE, and only the item id in the body tells them apart.
TEST_F(StatisticKxTest, GiftsGoAsRoseOrChocolateWithoutACount) {
    struct Case {
        const char* name;
        uint8_t     gender;
        const char* shownButton;
        const char* hiddenButton;
        uint32_t    item;
    };
    const Case cases[] = {
        {"a man gives a rose", 1, "GiftRose2", "GiftChocolate2", CStatisticDlg_KX::GIFT_ROSE},
        {"a woman gives a chocolate", 0, "GiftChocolate3", "GiftRose3", CStatisticDlg_KX::GIFT_CHOCOLATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sent.clear();
        m_room.festiveKind = 2;
        m_stock.gifts      = 2;
        // The giver's gender is held both in the stock and on the seated player, so both are set
        // to keep them in agreement.
        m_stock.gender     = c.gender;
        m_seated[0].gender = c.gender;
        CRecordingKxDlg& dlg = Open();
        dlg.Run();
        EXPECT_TRUE(Shown("ValentineNoticeHadGift"));
        dlg.SetRowCount(3);
        dlg.FillRow(BeatRow(0, 1), 0);
        dlg.FillRow(BeatRow(1, 2), 1);
        dlg.FillRow(BeatRow(2, 3), 2);
        const int row = c.gender != 0 ? 2 : 3;  // the row of the other gender
        EXPECT_FALSE(Shown("GiftRose1")) << "not to oneself";
        EXPECT_FALSE(Shown("GiftChocolate1"));
        EXPECT_TRUE(Shown(c.shownButton));
        EXPECT_FALSE(Shown(c.hiddenButton));
        const std::string same = std::to_string(c.gender != 0 ? 3 : 2);
        EXPECT_FALSE(Shown("GiftRose" + same)) << "not to the same gender";
        EXPECT_FALSE(Shown("GiftChocolate" + same));
        Click(c.shownButton);
        EXPECT_FALSE(Shown(c.shownButton));
        ASSERT_NE(LastSent(MSG_GIFT_CHOCOLATE), nullptr);
        // Rows count from 1 and seats from 0, so the receiver in row 2 is "P1".
        EXPECT_EQ(BeatBody(*LastSent(MSG_GIFT_CHOCOLATE)), BeatGift(c.item, "P" + std::to_string(row - 1)));
        // One gift is used up by the click, leaving 1 of 2, and the button just used is gone so it
        // cannot be pressed again.
        EXPECT_EQ(dlg.GetGiftStock().gifts, 1);
        m_dlg.reset();
    }
}

// A button's row is the digit its name ends with; anything else gives nothing away.
TEST_F(StatisticKxTest, AControlWithoutARowDigitGivesNothing) {
    m_room.festiveKind = 2;
    m_stock.gifts      = 2;
    CRecordingKxDlg& dlg = Open();
    dlg.Run();
    // The handlers are called directly because a click cannot deliver a null sender or come from a
    // control that belongs to another command. The unchanged stock of 2 shows that nothing was
    // taken before the row was checked.
    dlg.OnGift(0, m_ui.FindControl("ok"), 0);
    dlg.OnGift(0, nullptr, 0);
    dlg.OnRedEnvelope(0, m_ui.FindControl("saverecord"), 0);
    EXPECT_EQ(Count(MSG_GIFT_CHOCOLATE), 0u);
    EXPECT_EQ(Count(MSG_GIFT_ENVELOPE), 0u);
    EXPECT_EQ(dlg.GetGiftStock().gifts, 2);
}

// festiveKind picks the phase: 1 is the envelopes, 2 the roses and chocolates, each closing with
// its own message. The stock is filled for both so that one set-up serves either case.
TEST_F(StatisticKxTest, TheGiftPhaseTicksEightTimesAndEndsOnce) {
    struct Case {
        uint8_t  festiveKind;
        uint16_t over;
    };
    for (const Case& c : {Case{1, MSG_GIFT_ENVELOPE_OVER}, Case{2, MSG_GIFT_CHOCOLATE_OVER}}) {
        SCOPED_TRACE(int(c.festiveKind));
        m_sent.clear();
        m_room.festiveKind       = c.festiveKind;
        m_room.channelKind       = CHANNEL_KIND_MATCH;  // the phase runs in every channel
        m_stock.equippedEnvelope = 100965;
        m_stock.smallEnvelopes   = 3;
        m_stock.gifts            = 3;
        CRecordingKxDlg& dlg = Open();
        dlg.Run();
        EXPECT_TRUE(Shown("counter7"));
        dlg.SetRowCount(2);
        dlg.FillRow(BeatRow(0, 1), 0);
        dlg.FillRow(BeatRow(1, 2), 1);
        EXPECT_EQ(Shown("redbaoS2"), c.festiveKind == 1);
        int32_t ticks = 0;
        bool    everyCounterShown = true;
        // At most 200 frames of 100 ms, or twenty seconds. A tick is noticed by comparing the
        // counter before and after a frame, so frames must stay shorter than a tick or several
        // would be counted as one.
        for (int i = 0; i < 200 && !dlg.IsGiftPhaseOver(); ++i) {
            const int32_t counter = dlg.GetGiftCounter();
            Step(100);
            if (dlg.GetGiftCounter() != counter) {
                ++ticks;
                // Going from 7 down to 0 makes seven changes, and the step past 0 is the eighth;
                // no picture exists for that one, hence the check.
                if (dlg.GetGiftCounter() >= 0) {
                    everyCounterShown &= Shown("counter" + std::to_string(dlg.GetGiftCounter()));
                }
            }
        }
        EXPECT_EQ(ticks, 8);
        EXPECT_TRUE(everyCounterShown);
        EXPECT_FALSE(Shown("timer"));
        // Two more seconds after the end, to show that later frames do not send the closing
        // message again.
        for (int i = 0; i < 20; ++i) {
            Step(100);
        }
        EXPECT_EQ(Count(c.over), 1u);
        m_dlg.reset();
    }
}

TEST_F(StatisticKxTest, ThirtySecondsAfterTheFirstRowTheScreenLeaves) {
    struct Case {
        const char* name;
        int32_t     seatState;
        int32_t     next;
    };
    const Case cases[] = {
        {"to the room", 1, CStatisticDlg::NEXT_ROOM},
        {"removed from the seat: to the hall", SEAT_REMOVED, CStatisticDlg::NEXT_HALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.ownSeatState = c.seatState;
        CRecordingKxDlg& dlg = Open();
        dlg.Run();
        // If these five seconds counted, the screen would leave within the 29 steps below and the
        // IsFinished check would fail.
        Step(5000);  // nothing counts before the first row
        dlg.SetRowCount(1);
        dlg.FillRow(BeatRow(0, 1), 0);
        // Twenty-nine seconds must leave the screen open and the thirtieth must close it, which
        // pins the limit to the second.
        for (int i = 0; i < 29; ++i) {
            Step(1000);
        }
        EXPECT_FALSE(dlg.IsFinished());
        Step(1000);
        EXPECT_TRUE(dlg.IsFinished());
        EXPECT_EQ(dlg.GetNextState(), c.next);
        EXPECT_TRUE(m_ui.IsFading());
        m_dlg.reset();
    }
}

TEST_F(StatisticKxTest, OkLeavesAtOnce) {
    m_room.ownSeatState = SEAT_REMOVED;
    CRecordingKxDlg& dlg = Open();
    dlg.Run();
    dlg.SetRowCount(1);
    dlg.FillRow(BeatRow(0, 1), 0);
    // No frame is stepped afterwards, so the click itself has to finish the screen, choose the
    // next state and start the fade.
    Click("ok");
    EXPECT_TRUE(dlg.IsFinished());
    EXPECT_EQ(dlg.GetNextState(), CStatisticDlg::NEXT_HALL);
    EXPECT_TRUE(m_ui.IsFading());
}

// The screen against the test server's kx_result.lua: what it sends as it opens, a chocolate
// without a count and the end of the chocolate phase, on the client's own connection.
class StatisticKxScript : public StatisticKxTest {
protected:
    // Members are built in the order they are declared: the temporary folder first, as m_env needs
    // its path, then the environment variable, then m_instance, which so starts with the data
    // folder already redirected. The links are set in the body, once all of these exist.
    // Reordering the members would break this.
    StatisticKxScript() : m_env("XDG_DATA_HOME", (m_home.Path() / "data").string()) {
        SetGameLinks(ConnectionLinks());
    }

    CTempDir     m_home;
    CScopedEnv   m_env;
    CInstanceMgr m_instance;
};

TEST_F(StatisticKxScript, TheServerSeesTheOpeningTheChocolateAndThePhasesEnd) {
    // The local player is a woman with one gift, so the row she can give to is row 3, where seat 2
    // is a man.
    m_room.festiveKind = 2;
    m_stock.gifts      = 1;
    m_stock.gender     = 0;
    m_seated[0].gender = 0;
    INetHandler& net = *m_instance.GetNetHandler();
    // Keep-alives are answered here because no other part of this test does so while the session
    // runs.
    const auto* const handler = net.AddHandler([&net](CMsg& msg) {
        if (msg.GetID() == MSG_KEEP_ALIVE) {
            net.Send(CMsg(MSG_KEEP_ALIVE_ACK), 0);
        }
    });
    CTestServer       server(ScriptFile("kx_result.lua"));
    // The first callback opens the screen and gives the chocolate; the second advances the game by
    // one frame each time it is called, until the gift phase ends.
    RunScriptSession(
        server, net,
        [this] {
            CRecordingKxDlg& dlg = Open();
            dlg.Run();
            dlg.SetRowCount(3);
            for (uint8_t seat = 0; seat < 3; ++seat) {
                dlg.FillRow(BeatRow(seat, static_cast<uint8_t>(seat + 1)), seat);
            }
            Click("GiftChocolate3");
        },
        [this] {
            // The screen may not exist yet when this is called, so the pointer is tested first.
            // Stepping stops with the phase, and the screen is left as it stands for the checks
            // below.
            if (m_dlg && !m_dlg->IsGiftPhaseOver()) {
                Step(100);
            }
        });
    // The handler is taken off while net is still valid, since it holds a reference to it.
    net.RemoveHandler(handler);
    // If the session never reached the opening callback there is no screen, and the checks after
    // this would go through a null pointer.
    ASSERT_TRUE(m_dlg);
    EXPECT_TRUE(m_dlg->IsGiftPhaseOver());
    EXPECT_EQ(m_dlg->GetGiftStock().gifts, 0);
}

}  // namespace
