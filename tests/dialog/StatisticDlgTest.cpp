// The result screen on the sample data's own layout and pictures, the recording device and a
// driven clock, with the test as its owner: it runs the dialog each frame, hands it the
// results and the messages, and reads the finished flag and the next state.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"

namespace {

// Turns the dialog's sound and effect hooks into lists that a test can compare. Sounds stop here
// and are not passed to the base class; effects reach it only while passEffects is set. The
// inherited constructors keep construction identical to CStatisticDlg.
class CRecordingStatisticDlg final : public CStatisticDlg {
public:
    using CStatisticDlg::CStatisticDlg;
    // Ids in the order of the calls, repeats included, so a test can check both the sequence and
    // how often a sound was asked for.
    std::vector<int32_t> sounds;
    std::vector<int32_t> effects;
    bool                 passEffects = false;  // on to the effect manager, which lacks them

protected:
    void PlaySound(int32_t id) override { sounds.push_back(id); }
    // Notes the number before any forwarding, so the list holds the request even when the base
    // class finds no such effect and skips it.
    void StartEffect(CEffectEmitter& emitter, int32_t number, const Vec3& position, float scale,
                     bool uiView) override {
        effects.push_back(number);
        if (passEffects) {
            CStatisticDlg::StartEffect(emitter, number, position, scale, uiView);
        }
    }
};

// Builds a row with the given counts and leaves the remaining fields at StatisRow's defaults. The
// nickname is "P" plus the seat, so seat 0 gives "P0", the fixture's localName, which makes that
// row the player's own.
StatisRow Row(uint8_t seat, uint8_t place, uint32_t perfect, uint32_t cool, uint32_t bad,
              uint32_t miss) {
    StatisRow row;
    row.seat     = seat;
    row.place    = place;
    row.perfect  = perfect;
    row.cool     = cool;
    row.bad      = bad;
    row.miss     = miss;
    row.nickname = "P" + std::to_string(seat);
    return row;
}

// Pairs each row with its position in the list, which decides the numbered controls it fills: the
// first row goes to "score1" and "rank1", the second to "score2" and "rank2". The seat inside the
// row plays no part in this pairing.
StatisResults Results(std::vector<StatisRow> rows) {
    StatisResults out;
    out.rowCount = static_cast<int32_t>(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        out.rows.push_back({std::move(rows[i]), static_cast<int32_t>(i)});
    }
    return out;
}

// Owns one dialog at a time together with the room it is given. A test changes m_room, calls Open,
// hands in results and then drives time with Step; the helpers below read the controls back by
// name.
class StatisticDlgTest : public CNoticeFixture {
protected:
    // The plain screen's pictures and layout are put in place for every test, so a test for
    // another screen adds its own beside them. Three players is the default because the win rule
    // depends on the room size.
    StatisticDlgTest() {
        PrepareSet("Statis/Statistic");
        PrepareLayout("Statis/Statistic/MrvStatistic.xml");
        m_room.playerCount = 3;
        m_room.localName   = "P0";
    }
    // A derived destructor runs before its base class is torn down, so the dialog goes while the
    // UI of CNoticeFixture, which it works on, still exists.
    ~StatisticDlgTest() override { m_dlg.reset(); }

    // Creates the dialog but does not run it, so the layout is not built yet. The room is handed
    // over here, so tests set m_room before calling. An old dialog still held in m_dlg would be
    // destroyed only after the new one is constructed, which is why loops reset m_dlg at the end
    // of a case.
    CRecordingStatisticDlg& Open(uint8_t gameKind = 0, uint8_t levelPassed = 0) {
        // The 7 and the 42 are picked to be told apart: TheShownMessageCarriesTheRoomsThirdByte
        // expects one or the other in the first message, depending on the game kind.
        m_dlg = std::make_unique<CRecordingStatisticDlg>(gameKind, levelPassed, 7, 0, 0, 42);
        m_dlg->SetRoom(m_room);
        m_dlg->SetSpectatorFlag(0);
        return *m_dlg;
    }
    // One owner frame: the clocks move, the UI updates, the dialog runs.
    void Step(uint32_t ms) {
        // The clock has to move before Run, so that the dialog sees the new time in this same
        // frame. A test that wants the two halves apart calls Frame and Run itself.
        Frame(ms);
        m_dlg->Run();
    }
    // Gives null both when no control has the name and when it is of another class, so a null
    // check covers existence and type together.
    template <class T>
    T* Find(const std::string& name) {
        return dynamic_cast<T*>(m_ui.FindControl(name));
    }
    // Reads the control's own shown flag. An unknown name also gives false, so a test that must
    // prove a control is hidden, and not just absent, checks FindControl as well.
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    // Gives -1 when the name is unknown or belongs to something other than a number label, so a
    // wrong name does not pass for a shown 0.
    int32_t Number(const std::string& name) {
        const auto* const number = Find<Ctl2D::CCtlNumLabel>(name);
        return number != nullptr ? number->GetShownValue() : -1;
    }
    std::string Text(const std::string& name) {
        const auto* const label = Find<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? label->GetText() : "<none>";
    }

    StatisRoom                              m_room;
    std::unique_ptr<CRecordingStatisticDlg> m_dlg;
};

// The sample screen holds every control and effect the plain screen's steps use.
TEST_F(StatisticDlgTest, ThePlainLayoutHasEveryControlItsStepsUse) {
    // The controls exist only after the first Run, which builds the layout; looking them up
    // straight after Open would find nothing.
    Open().Run();
    std::vector<std::string> names = {
        "songname", "songlevel", "songspeed", "bestscore", "G1", "G2", "G", "exp", "expadd",
        "expall", "YouWin", "YouLose", "statis_heart", "ok", "continute", "saverecord", "close",
        "win_lingqu", "bai", "hua", "hqian", "growvalue", "growvalue1", "growvalue2",
        "Noticeact1", "Noticeact2", "Noticeact3", "NoticeJar", "NoticeJarIcon", "actname",
        "acctimes", "gametimes", "meili", "cishu", "jiazurongyu", "LB_Exp", "LB_Honor",
        "LB_Bedge", "GetEmblem", "emblemshow", "emblemok", "emblemlabel", "emblemnum",
        "WinDegreeData", "WinDegreeData1", "LBWanChengPanShu", "NumLBG_Degree",
        "NumLBExp_Degree", "NumLAllTp_Degree", "LBAddedTp", "pro_Tp", "statis_bg_nomal",
        "statis_bg_degree", "LB_degree_bg", "MissionDlg", "Mission0", "Mission1", "Notice0",
        "Notice1", "timer", "timerWord", "EquippedRedBag", "RedBagNum", "FatRedBagNum",
        "HadRedBagNotice", "HadFatRedBagNotice", "NotHadRedBagNotice", "ValentineNoticeNoGift",
        "ValentineNoticeHadGift", "WinSendDlg", "LogoOfBoss"};
    // Each word stands for two labels, the second with a 1 at its end: "Zero" gives
    // LBDegreePanShuAddZero and LBDegreePanShuAddZero1.
    for (const char* counter : {"Zero", "One", "Two", "Three", "Four"}) {
        names.push_back(std::string("LBDegreePanShuAdd") + counter);
        names.push_back(std::string("LBDegreePanShuAdd") + counter + "1");
    }
    for (int k = 0; k <= 7; ++k) {
        names.push_back("counter" + std::to_string(k));
    }
    for (int seat = 1; seat <= 6; ++seat) {
        for (const char* prefix :
             {"nick", "rank", "Rank", "levelup", "pad", "PlayerHead", "perfect", "cool", "bad",
              "miss", "combo", "magic", "AllCombo", "hitint", "hitdeci", "percent", "dot", "score",
              "level", "redbaoS", "redbaoB", "GiftRose", "GiftChocolate"}) {
            names.push_back(prefix + std::to_string(seat));
        }
        for (int mark = 1; mark <= 4; ++mark) {
            // Row number and mark form one two-digit number: row 2 with mark 3 is FriendValue23,
            // and the range runs from FriendValue11 to FriendValue64.
            names.push_back("FriendValue" + std::to_string(seat * 10 + mark));
        }
        // Effects are looked up apart from controls, so they are checked here and not added to the
        // name list.
        EXPECT_NE(m_ui.FindEffect("tranwinRank" + std::to_string(seat)), nullptr) << seat;
    }
    for (const std::string& name : names) {
        EXPECT_NE(m_ui.FindControl(name), nullptr) << name;
    }
    for (const char* effect : {"scalewin", "scalelose", "scalgrow"}) {
        EXPECT_NE(m_ui.FindEffect(effect), nullptr) << effect;
    }
}

// A ShowTime song has a screen of its own, not the plain one it would fall back to: it holds
// the controls every screen's steps use and none of the plain screen's own.
TEST_F(StatisticDlgTest, AShowTimeSongHasItsOwnScreenWithEveryControlItsStepsUse) {
    PrepareSet("Statis/ShowTimeStatistic");
    PrepareLayout("Statis/ShowTimeStatistic/MrvShowTimeStatistic.xml");
    // The constructor has already prepared the plain layout, so both screens are available and
    // this flag alone makes the dialog choose the other one.
    m_room.showTime = 1;
    Open().Run();
    std::vector<std::string> names = {"songname", "songlevel", "bestscore", "G", "exp", "YouWin",
                                      "YouLose", "ok", "continute", "saverecord", "win_lingqu",
                                      "growvalue", "MissionDlg", "timer", "timerWord"};
    for (int seat = 1; seat <= 6; ++seat) {
        for (const char* prefix : {"nick", "rank", "Rank", "perfect", "cool", "bad", "miss",
                                   "combo", "hitint", "hitdeci", "score", "level"}) {
            names.push_back(prefix + std::to_string(seat));
        }
    }
    for (const std::string& name : names) {
        EXPECT_NE(m_ui.FindControl(name), nullptr) << name;
    }
    // These names are present in the plain layout, as the test above shows. Finding none of them
    // proves that the dialog did not fall back to that screen.
    for (const char* plainOnly : {"GetEmblem", "statis_heart", "Noticeact1", "NoticeJar"}) {
        EXPECT_EQ(m_ui.FindControl(plainOnly), nullptr) << plainOnly;
    }
}

TEST_F(StatisticDlgTest, ResultsBeforeTheFirstRunAreKeptAndTheLatestFilledAfterIt) {
    CRecordingStatisticDlg& dlg = Open();
    StatisRow               early = Row(0, 2, 1, 0, 0, 0);
    early.score                   = 111;
    StatisRow latest              = Row(0, 1, 1, 0, 0, 0);
    latest.score                  = 222;
    // No Run has happened yet, so there are no controls to fill. The dialog holds the results
    // back, and the second call replaces the first instead of queueing behind it.
    dlg.TakeResults(Results({early}));
    dlg.TakeResults(Results({latest}));
    EXPECT_TRUE(dlg.HasPendingResults());
    // A grade frame of -1 means that the row has not been filled.
    EXPECT_EQ(dlg.GetGradeFrame(0), -1);

    // One Run builds the layout and then fills the kept results, so the pending flag is cleared in
    // the same frame. The score 222 shows that the later set won; 111 would mean the first one had
    // been kept.
    dlg.Run();
    EXPECT_FALSE(dlg.HasPendingResults());
    EXPECT_EQ(Number("score1"), 222);
    EXPECT_EQ(Number("rank1"), 1);
    EXPECT_TRUE(Shown("Rank1"));
    EXPECT_FALSE(Shown("Rank2"));
    // The layout first: what Create sends, then the own row's key-press count.
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_PLAY_DANCE_END, MSG_ACT_PROGRESS_REQUEST,
                                                MSG_ACT_PLAY_COUNT_REQUEST, MSG_KEY_PRESS_COUNT}));
    EXPECT_EQ(m_sentFlags[0], 1);
}

// Results that open the level box before the dialog was built: the dialog's opening effects
// still take its own window, not the box's, which has a root window of the same name.
TEST_F(StatisticDlgTest, ALevelBoxFromEarlyResultsLeavesTheDialogItsOwnWindow) {
    CPlayerInfoMgr players;
    CPlayerInfo    local;
    SetText(local.nickname, "P0");
    local.level = 12;
    // The player is registered under the name "P0" that the own row carries, with level 12, before
    // the dialog opens. The offer text checked at the end depends on that level.
    players.AddPlayer(local, true, true);
    CRecordingStatisticDlg& dlg = Open();
    StatisRow               own = Row(0, 1, 3, 0, 0, 0);
    own.levelUp                 = 1;
    dlg.TakeResults(Results({own, Row(1, 2, 1, 0, 0, 0)}));
    dlg.Run();  // built, then filled: the level box opens before the opening effects start
    ASSERT_NE(m_ui.GetMessageBox(), nullptr) << "the level box";
    ASSERT_NE(dlg.GetRootWindow(), nullptr);
    EXPECT_NE(dlg.GetRootWindow(), m_ui.GetMessageBox()->GetRootWindow());
    // Waits for the box to finish opening, for at most 100 frames of 20 ms, that is 2 seconds. The
    // limit makes a box that does not open fail the check below instead of hanging the test.
    for (int i = 0; i < 100 && !m_ui.GetMessageBox()->IsOpened(); ++i) {
        Step(20);
    }
    EXPECT_TRUE(m_ui.GetMessageBox()->IsOpened());
    const Ctl2D::CCtlEventSink* const panel = m_ui.FindControl("winUpgrate");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->IsDisabled()) << "the box's OK can be clicked";
    // Level 12 earns the mall's 9.5 offer, and the panel says so rather than standing empty.
    const std::string offer = Text("LB_Content_Upgrate");
    EXPECT_NE(offer.find(Gbk("玛利沃商城为您提供一次9.5折购物优惠")), std::string::npos) << offer;
}

TEST_F(StatisticDlgTest, HitRateDigitsAndGradePictureFollowTheCounts) {
    struct Case {
        const char* name;
        uint32_t    perfect, cool, bad, miss;
        int32_t     whole, decimals, frame;
        bool        allCombo;
    };
    // The rate is perfect plus cool over all four counts, cut and not rounded: 24999 of 25000 is
    // 99.996 and shows 99 and 99, and 62 of 64 is 96.875 and shows 96 and 87. A bad note counts
    // against the rate, so one perfect and one bad give 50. A row without bad or miss shows the
    // AllCombo picture instead of digits, so its -1 values are not compared.
    const Case cases[] = {
        {"all counts 0", 0, 0, 0, 0, 0, 0, 20, false},
        {"99.996", 24990, 9, 0, 1, 99, 99, 1, false},
        {"62 of 64", 62, 0, 0, 2, 96, 87, 1, false},
        {"all hits", 8, 2, 0, 0, -1, -1, 0, true},
        {"half", 1, 0, 1, 0, 50, 0, 15, false},
        {"a tenth", 1, 0, 0, 9, 10, 0, 19, false},
    };
    std::vector<TexFrame> grades;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingStatisticDlg& dlg = Open();
        dlg.Run();
        // The grade pictures are read once and reused for the later cases. The list must hold 21
        // frames, because the cases index it up to frame 20, the grade of a row with no notes at
        // all.
        if (grades.empty()) {
            g_pUIPicMgr->GetAnimList("Statis\\Statistic\\Level.an", &grades);
            ASSERT_EQ(grades.size(), 21u);
        }
        StatisRow row = Row(0, 1, c.perfect, c.cool, c.bad, c.miss);
        // FillRow fills the row at once, without TakeResults and the timed reveal, so the controls
        // can be checked without any Step.
        dlg.FillRow(row, 0);
        EXPECT_EQ(dlg.GetGradeFrame(0), c.frame);
        const auto* const grade = Find<Ctl2D::CCtlStatic>("level1");
        ASSERT_NE(grade, nullptr);
        ASSERT_FALSE(grade->GetBackground()->GetFrames().empty());
        // Compares textures as well as the frame number, so the test also fails when the right
        // number is chosen but the wrong picture is put on the control.
        EXPECT_EQ(grade->GetBackground()->GetFrames()[0].texture, grades[c.frame].texture);
        EXPECT_EQ(Shown("AllCombo1"), c.allCombo);
        EXPECT_EQ(Shown("hitint1"), !c.allCombo);
        if (!c.allCombo) {
            EXPECT_EQ(Number("hitint1"), c.whole);
            EXPECT_EQ(Number("hitdeci1"), c.decimals);
            // The decimals keep their leading zero: 50.00, not "50.  ".
            const auto* const decimals = Find<Ctl2D::CCtlNumLabel>("hitdeci1");
            ASSERT_NE(decimals, nullptr);
            for (uint32_t i = 0; i < decimals->GetDigitCount(); ++i) {
                EXPECT_TRUE(decimals->GetDigit(i)->IsShownFlag()) << "digit " << i;
            }
        }
        // Drops this case's dialog before the next Open, so that two dialogs do not exist side by
        // side on the same UI.
        m_dlg.reset();
    }
}

TEST_F(StatisticDlgTest, RowsRevealOneByOneThenExperienceBannerAndTask) {
    CRecordingStatisticDlg& dlg = Open();
    // Level 9 picks the task text checked at the end. It has to be set before the reveal reaches
    // the level task.
    dlg.SetLocalLevel(9);
    StatisRow own = Row(0, 1, 62, 0, 0, 2);
    own.expTotal  = 120;
    own.bonusC    = 30;
    own.showTask  = 1;
    dlg.TakeResults(Results({own, Row(1, 2, 1, 0, 0, 3), Row(2, 3, 0, 0, 0, 4)}));
    dlg.Run();
    ASSERT_EQ(dlg.GetStage(), CStatisticDlg::STAGE_ROWS);

    // One change in the reveal: the time of the frame, with the stage and the number of rows out
    // after it.
    struct Moment {
        uint32_t ms;
        int32_t  stage, revealed;
    };
    std::vector<Moment> seen;
    for (uint32_t t = 100; t <= 5000; t += 100) {
        const int32_t stage = dlg.GetStage(), revealed = dlg.GetRevealed();
        Step(100);
        // Notes a moment only when the stage or the row count changed in this frame. The third row
        // and the move to stage 2 fall in the same frame and therefore make one entry.
        if (dlg.GetStage() != stage || dlg.GetRevealed() != revealed) {
            seen.push_back({t, dlg.GetStage(), dlg.GetRevealed()});
        }
    }
    // The times add up from the start: three rows at 300, 600 and 900 ms, then 1500 more to 2400,
    // two steps of 500 to 2900 and 3400, 300 to 3700 and 500 to 4200. The loop runs on to 5000, so
    // a further change up to then would make the list too long.
    const std::vector<Moment> expected = {
        {300, 1, 1},   {600, 1, 2},   {900, 2, 3},  // a row each 300 ms
        {2400, 3, 3},                               // 1500 ms on: the experience rolls
        {2900, 4, 3},  {3400, 5, 3},                // the banner
        {3700, 6, 3},  {4200, 7, 3},                // the lucky number, the level task
    };
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].ms, expected[i].ms);
        EXPECT_EQ(seen[i].stage, expected[i].stage);
        EXPECT_EQ(seen[i].revealed, expected[i].revealed);
    }
    EXPECT_EQ(dlg.sounds, (std::vector<int32_t>{CDialogBase::SOUND_EXTRUDE, 20, 20, 20, 22}));
    EXPECT_TRUE(Shown("exp"));
    EXPECT_TRUE(Shown("YouWin"));
    EXPECT_FALSE(Shown("YouLose"));
    EXPECT_TRUE(Shown("MissionDlg"));
    EXPECT_EQ(Text("Mission0"), Gbk("小屋橱柜中拥有4件物品，即可过关。"));
    EXPECT_EQ(Text("Mission1"), "") << "level 9 leaves the second line as the layout has it";
    EXPECT_EQ(Text("Notice1"), Gbk("游戏将不再获得经验值。"));
    EXPECT_FALSE(dlg.IsFinished());
}

TEST_F(StatisticDlgTest, LevelTaskLinesByLevel) {
    struct Case {
        int32_t     level;
        const char* first;   // null: unchanged
        const char* second;
    };
    // An empty string means that the dialog clears the line, while null means that it leaves the
    // line alone. Level 0 clears both, level 9 writes just the first, and levels 2 and 99 touch
    // neither.
    const Case cases[] = {
        {0, "", ""},
        {3, "完成一首3级的歌曲，", "并且完成50combo以上既可升级。"},
        {9, "小屋橱柜中拥有4件物品，即可过关。", nullptr},
        {98, "顺利完成一首13级歌曲，使用6倍速，", "并且notes全连。"},
        {2, nullptr, nullptr},
        {99, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        CRecordingStatisticDlg& dlg = Open();
        dlg.Run();
        // Both labels get a text that no task uses, which is what makes an untouched line
        // different from a cleared one.
        Find<Ctl2D::CCtlLabel>("Mission0")->SetText("old0");
        Find<Ctl2D::CCtlLabel>("Mission1")->SetText("old1");
        dlg.SetLocalLevel(c.level);
        dlg.ShowLevelTask();
        EXPECT_EQ(Text("Mission0"), c.first ? Gbk(c.first) : std::string("old0"));
        EXPECT_EQ(Text("Mission1"), c.second ? Gbk(c.second) : std::string("old1"));
        // The notice is expected for every level in the table, including those that have no task
        // lines.
        EXPECT_EQ(Text("Notice0"), Gbk("注意：在任务没有完成之前进行的"));
        m_dlg.reset();
    }
}

TEST_F(StatisticDlgTest, ServerMessagesEndTheRevealWithTheirState) {
    struct Case {
        uint16_t id;
        int32_t  next;
    };
    for (const Case& c : {Case{MSG_SERVER_MOVED, 2}, Case{MSG_MATCH_LOBBY_RETURN, 4}}) {
        SCOPED_TRACE(c.id);
        // The case before ended with a fade. Without stopping it, the IsFading check below would
        // pass even if this dialog started none.
        m_ui.StopFade();
        CRecordingStatisticDlg& dlg = Open();
        dlg.TakeResults(Results({Row(0, 1, 5, 0, 0, 0), Row(1, 2, 4, 0, 0, 1)}));
        dlg.Run();
        // One row of two is out after 300 ms, so the message arrives in the middle of the reveal
        // and has to end it there.
        Step(300);
        ASSERT_EQ(dlg.GetRevealed(), 1);
        CMsg msg(c.id);
        dlg.OnMsg(&msg);
        EXPECT_TRUE(dlg.IsFinished());
        EXPECT_EQ(dlg.GetNextState(), c.next);
        EXPECT_TRUE(m_ui.IsFading());
        // Sends whichever of the two messages the case did not use. It would lead to the other
        // state if the finished dialog still listened.
        CMsg other(c.id == MSG_SERVER_MOVED ? MSG_MATCH_LOBBY_RETURN : MSG_SERVER_MOVED);
        dlg.OnMsg(&other);
        EXPECT_EQ(dlg.GetNextState(), c.next) << "a finished dialog keeps its answer";
        m_dlg.reset();
    }
}

// The wait is measured with the results arriving 5 seconds late. A count that began with the first
// Run would end 25 seconds after the rows and fail the check at 29999 ms.
TEST_F(StatisticDlgTest, AutoCloseCountsThirtySecondsFromTheFirstRow) {
    struct Case {
        const char* name;
        int32_t     seatState;
        size_t      rows;
        bool        closes;
        int32_t     next;
    };
    // With no rows the count does not start at all. That dialog still reports NEXT_ROOM, so the
    // next state has a meaning only once IsFinished is true.
    const Case cases[] = {
        {"seated", SEAT_OCCUPIED, 1, true, CStatisticDlg::NEXT_ROOM},
        {"seat removed", SEAT_REMOVED, 1, true, CStatisticDlg::NEXT_HALL},
        {"no rows", SEAT_OCCUPIED, 0, false, CStatisticDlg::NEXT_ROOM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.StopFade();
        m_room.ownSeatState = c.seatState;
        CRecordingStatisticDlg& dlg = Open();
        dlg.Run();
        Step(5000);  // the results come late; the count starts with them
        std::vector<StatisRow> rows;
        if (c.rows > 0) {
            rows.push_back(Row(0, 1, 3, 0, 0, 0));
        }
        dlg.TakeResults(Results(rows));
        // The arrival of at least one row enables OK at once; the player need not wait for the
        // reveal.
        EXPECT_EQ(m_ui.FindControl("ok")->IsDisabled(), c.rows == 0);
        // 299 frames of 100 ms make 29900 ms and the 99 below make 29999, one short of the limit.
        // The single millisecond after that reaches 30000 and closes the dialog.
        for (int i = 0; i < 299; ++i) {
            Step(100);
        }
        Frame(99);
        dlg.Run();
        EXPECT_FALSE(dlg.IsFinished()) << "29999 ms";
        Step(1);
        EXPECT_EQ(dlg.IsFinished(), c.closes);
        if (!c.closes) {
            // Another full minute rules out a count that was merely late, and the stage shows that
            // a dialog without rows stays at the first step.
            Step(60000);
            EXPECT_FALSE(dlg.IsFinished());
            EXPECT_EQ(dlg.GetStage(), CStatisticDlg::STAGE_ROWS);
        }
        EXPECT_EQ(dlg.GetNextState(), c.next);
        m_dlg.reset();
    }
}

// The way out fades on the default camera, whatever camera the stage ended the song on.
TEST_F(StatisticDlgTest, OkLeavesForTheRoomAndSaveRecordAsksForTheReplay) {
    CCameraMgr cameras;
    CCamera    stage;
    stage.InitLookAt({-2, 67, -161}, {-2, 38, 21});
    // Makes another camera current first, so that the null at the end, which stands for the
    // default camera, is the result of leaving and not the state the test began with.
    cameras.ChangeCamera(&stage);
    CRecordingStatisticDlg& dlg = Open();
    dlg.TakeResults(Results({Row(0, 1, 3, 0, 0, 0)}));
    dlg.Run();
    Settle();
    // Asking for the replay sets a flag and hides its button. It must not count as leaving, which
    // the unchanged camera shows.
    ClickControl(m_ui.FindControl("saverecord"));
    EXPECT_EQ(dlg.GetSaveReplay(), 1);
    EXPECT_FALSE(Shown("saverecord"));
    EXPECT_EQ(cameras.GetCurrentCamera(), &stage);
    ClickControl(m_ui.FindControl("ok"));
    EXPECT_TRUE(dlg.IsFinished());
    EXPECT_EQ(dlg.GetNextState(), CStatisticDlg::NEXT_ROOM);
    EXPECT_TRUE(m_ui.IsFading());
    EXPECT_EQ(cameras.GetCurrentCamera(), nullptr);
}

TEST_F(StatisticDlgTest, TheShownMessageCarriesTheRoomsThirdByte) {
    struct Case {
        const char*          name;
        uint8_t              gameKind, subKind;
        std::vector<uint8_t> body;
    };
    // The third byte follows the game kind: 7 for the pet kind and 42 for the plain one, both
    // passed in by Open. In a degree room the body ends after two bytes, so a reader of this
    // message cannot count on a fixed length.
    const Case cases[] = {
        {"pet: the lover value", STATIS_KIND_PET, 0, {0, 1, 7}},
        {"plain: the special ratio", STATIS_KIND_NORMAL, 0, {0, 1, 42}},
        {"degree room: none", STATIS_KIND_NORMAL, STATIS_SUB_DEGREE, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // m_sent is shared by the cases. Clearing it before Open makes entry 0 the first message
        // of this case's dialog.
        m_sent.clear();
        m_room.subKind = c.subKind;
        Open(c.gameKind, 1).Run();
        ASSERT_FALSE(m_sent.empty());
        const CMsg& shown = m_sent[0];
        EXPECT_EQ(shown.GetID(), MSG_PLAY_DANCE_END);
        EXPECT_EQ(std::vector<uint8_t>(shown.GetBody(), shown.GetBody() + shown.GetBodySize()),
                  c.body);
        m_dlg.reset();
    }
}

TEST_F(StatisticDlgTest, OwnRowDecidesTheWinFlagAndPlacesFillTheFlags) {
    struct Case {
        const char* name;
        int32_t     players;
        uint8_t     place;
        uint8_t     win, noResult, allUnplaced;
    };
    // The results fit a win for the better half of the room: place 3 of 6 wins, since twice 3 is
    // not above 6, while place 2 of 3 does not. Alone is a case of its own, because half of one
    // player would leave no winning place. An unplaced own row clears the win flag and sets both
    // other flags.
    const Case cases[] = {
        {"first of three", 3, 1, 1, 0, 0},
        {"second of three", 3, 2, 0, 0, 0},
        {"third of six", 6, 3, 1, 0, 0},
        {"alone", 1, 1, 1, 0, 0},
        {"unplaced", 3, STATIS_NO_PLACE, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.playerCount = c.players;
        CRecordingStatisticDlg& dlg = Open();
        dlg.Run();
        StatisRow row = Row(0, c.place, 3, 0, 0, 0);
        dlg.FillRow(row, 0);
        EXPECT_EQ(dlg.GetWinFlag(), c.win);
        EXPECT_EQ(dlg.GetNoResult(), c.noResult);
        EXPECT_EQ(dlg.GetAllUnplaced(), c.allUnplaced);
        // The marker for no place is not shown as a number; the rank reads 0 instead.
        EXPECT_EQ(Number("rank1"), c.place == STATIS_NO_PLACE ? 0 : c.place);
        m_dlg.reset();
    }
}

TEST(StatisticOnlineNotice, QuarterHoursOpenTheNoticeOfTheirStep) {
    struct Case {
        uint32_t minutes;
        int32_t  last, kind, lastAfter;
    };
    // q is the minutes divided by 15, cut down, and a notice needs q / 2 above last / 2: 120 gives
    // q 8, and 4 passes 4 / 2. Under an hour there is none, although 59 gives q 3 and 1 passes 0.
    // From five hours the notice comes even when last is already higher, as with 25. When no
    // notice opens, last keeps its value.
    const Case cases[] = {
        {299, 12, 1, 19},  // q 19: 19 / 2 passes 12 / 2
        {239, 14, -1, 14}, // q 15: 15 / 2 is 14 / 2
        {300, 25, 0, 20},  // five hours: always
        {195, 12, -1, 12}, // q 13 after the three-hour notice
        {180, 8, 2, 12},
        {120, 4, 3, 8},
        {60, 0, 4, 4},
        {59, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        // The function reads the last step and writes the new one through the same pointer, so
        // each case works on its own copy.
        int32_t last = c.last;
        EXPECT_EQ(CStatisticDlg::OnlineNoticeKind(c.minutes, &last), c.kind);
        EXPECT_EQ(last, c.lastAfter);
    }
}

// One own row sets off several things together: the activity notice, the online time box with its
// countdown, the capped experience and the lucky number. The test follows them in the order in
// which time brings them out.
TEST_F(StatisticDlgTest, OwnRowOpensItsNoticesAndTheLuckyDrawEndsOnTheNumber) {
    CRecordingStatisticDlg& dlg = Open();
    StatisRow own = Row(0, 1, 9, 0, 0, 1);
    own.expTotal      = 150000;  // rolls to the cap
    own.bonusC        = 10;
    own.onlineMinutes = 300;     // five hours: the unhealthy-time notice
    own.luckyNumber   = 777;
    StatisResults results = Results({own});
    results.activityNotice = 1;
    dlg.TakeResults(results);
    dlg.Run();
    EXPECT_TRUE(Shown("win_lingqu"));
    // The button is locked while the activity notice counts down and is free again after the
    // minute that passes at the end of the test.
    EXPECT_TRUE(m_ui.FindControl("close")->IsDisabled());
    EXPECT_TRUE(Shown("NoticeJar"));
    // The notice number is one less than the control's: activityNotice 1 shows Noticeact2, and
    // Noticeact1 stays hidden.
    EXPECT_TRUE(Shown("Noticeact2"));
    EXPECT_FALSE(Shown("Noticeact1"));
    ASSERT_NE(m_ui.GetMessageBox(), nullptr);
    Step(1000);
    const std::string notice = m_ui.GetMessageBox()->GetText();
    EXPECT_NE(notice.find(Gbk("您已进入不健康游戏时间")), std::string::npos);
    EXPECT_NE(notice.find("(60s)"), std::string::npos) << GbkToUtf8(notice);

    // Steps until the reveal reports its last stage, so the test does not depend on the total
    // length of the steps. The lucky draw must be over before the number is read.
    while (dlg.GetStage() != CStatisticDlg::STAGE_DONE) {
        Step(100);
    }
    Step(1000);  // the experience has rolled
    EXPECT_EQ(Number("exp"), 99999);
    EXPECT_EQ(Number("expadd"), 10);
    // The sum is built from the capped value: 150000 is held at 99999 and the bonus of 10 gives
    // 100009. The cap is not applied again to the sum.
    EXPECT_EQ(Number("expall"), 100009);
    EXPECT_EQ(Text("hqian"), "777");
    EXPECT_TRUE(Shown("hqian"));
    EXPECT_FALSE(Shown("hua"));
    EXPECT_EQ(dlg.sounds.back(), CStatisticDlg::SOUND_LUCKY);
    Step(60000);
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr) << "the notice closes after a minute";
    EXPECT_FALSE(m_ui.FindControl("close")->IsDisabled());
}

TEST_F(StatisticDlgTest, AFirstPlaceOverrideNeedsPlacesOtherThanFirst) {
    struct Case {
        const char* name;
        uint8_t     first, second;
        int32_t     shown;
    };
    // Neither row belongs to the local player "P0". The row of place 2 shows 7 when the flag is
    // set, but if both rows are first, or both unplaced, the flag is ignored and the usual 1 or 0
    // appears.
    const Case cases[] = {
        {"placed", 2, 1, 7},
        {"all first", 1, 1, 1},
        {"all unplaced", STATIS_NO_PLACE, STATIS_NO_PLACE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingStatisticDlg& dlg = Open(STATIS_KIND_BUBBLE);
        StatisResults results = Results({Row(1, c.first, 1, 0, 0, 0), Row(2, c.second, 1, 0, 0, 0)});
        results.overrideFirstPlace = true;
        dlg.TakeResults(results);
        dlg.Run();
        EXPECT_EQ(Number("rank1"), c.shown);
        m_dlg.reset();
    }
}

TEST_F(StatisticDlgTest, FreeModeBlinksItsBonusAndShowsItsOwnGrade) {
    // The bonus needs free mode and more than one player, while the grade follows free mode alone:
    // a single player in free mode gets the special frame but no bonus.
    const struct {
        const char* name;
        bool        freeMode;
        int32_t     players;
        bool        bonus;
        int32_t     grade;
    } cases[] = {{"four players", true, 4, true, CFreeModeResult::GRADE_FRAME},
                 {"alone", true, 1, false, CFreeModeResult::GRADE_FRAME},
                 {"not free", false, 4, false, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.freeMode             = c.freeMode;
        m_room.playerCount          = c.players;
        CRecordingStatisticDlg& dlg = Open();
        dlg.Run();
        StatisRow row = Row(0, 1, 1, 0, 1, 0);  // half the notes: grade 15 outside free mode
        dlg.FillRow(row, 0);
        EXPECT_EQ(dlg.GetGradeFrame(0), c.grade);
        for (const char* name : {"eftExp", "FM_Exp", "eftG", "FM_G"}) {
            EXPECT_EQ(Shown(name), c.bonus) << name;
        }
        if (c.bonus) {
            // One sample after each 100 ms frame. Ten samples have nine gaps, and a flip every
            // fourth frame puts two or three flips into them, depending on where the blinking
            // stands at the start.
            std::vector<int32_t> blinks;
            for (int i = 0; i < 10; ++i) {
                Step(100);
                blinks.push_back(Number("eftExp"));
            }
            EXPECT_EQ(Number("FM_Exp"), 3);
            EXPECT_EQ(Number("FM_G"), 3);
            // About three flips a second: a flip every fourth frame of 100 ms.
            int32_t flips = 0;
            for (size_t i = 1; i < blinks.size(); ++i) {
                flips += blinks[i] != blinks[i - 1] ? 1 : 0;
            }
            EXPECT_GE(flips, 2);
            EXPECT_LE(flips, 3);
        }
        m_dlg.reset();
    }
}

TEST_F(StatisticDlgTest, TheDegreePanelShowsTheWayToTheNextDegreeLevel) {
    struct Case {
        uint8_t level;
        int32_t points, change;
        int32_t bar;
        const char* added;
    };
    // The bar's place comes from the player's level and points, the label from the change in the
    // row. In the third case a gain of just 5 still shows 99, because 28799 points are nearly at
    // the next level. The label writes the plus sign itself, while a loss brings its own minus.
    const Case cases[] = {
        {1, 50, 30, 50, "+30"},      // 30 of the 60 points from level 1 to 2
        {0, 0, -3, 0, "-3"},
        {9, 28799, 5, 99, "+5"},     // just below the top level
        {10, 30000, 12, 99, "+12"},  // the top level: full, clamped by the bar's range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        CPlayerInfoMgr players;
        CPlayerInfo    local;
        SetText(local.nickname, "P0");
        local.degreeLevel  = c.level;
        local.degreePoints = c.points;
        // The degree level and points are read from the local player, so that player must be
        // registered before the row is filled.
        players.AddPlayer(local, true, true);
        m_room.subKind = STATIS_SUB_DEGREE;
        CRecordingStatisticDlg& dlg = Open();
        dlg.Run();
        StatisRow row    = Row(0, 1, 3, 0, 0, 0);
        row.degreePoints = c.change;
        // The panel shows the two amounts as one number, 40 + 2 = 42.
        row.moneyA       = 40;
        row.moneyB       = 2;
        dlg.FillRow(row, 0);
        const auto* const bar = Find<Ctl2D::CCtlProgressBar>("pro_Tp");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetPos(), c.bar);
        EXPECT_EQ(bar->GetHeadEffect().GetEffectNumber(), 125);  // at the bar's head
        EXPECT_EQ(Text("LBAddedTp"), c.added);
        EXPECT_EQ(Number("NumLBG_Degree"), 42);
        EXPECT_EQ(Number("NumLAllTp_Degree"), c.points > 0 ? c.points : 0);
        EXPECT_TRUE(Shown("statis_bg_degree"));
        m_dlg.reset();
    }
}

// The hunt's own row: the experience gained on the hunt bar, whose head plays its effect.
TEST_F(StatisticDlgTest, TheHuntBarShowsTheHuntsExperienceWithItsEffect) {
    PrepareSet("Statis/StatisticHunter");
    PrepareLayout("Statis/StatisticHunter/MrvStatisticMonster.xml");
    // The sub kind makes the dialog load the hunt screen prepared above instead of the plain one.
    m_room.subKind              = STATIS_SUB_HUNT;
    CRecordingStatisticDlg& dlg = Open();
    dlg.Run();
    // Both hunt fields belong to the own row. The bar writes the gain of 35 as "+35", with the
    // sign added by the dialog.
    StatisRow row   = Row(0, 1, 3, 0, 0, 0);
    row.huntExp     = 35;
    row.huntSuccess = 1;
    dlg.FillRow(row, 0);
    const auto* const bar = Find<Ctl2D::CCtlProgressBar>("Monster_exp");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetStaticText(), "+35");
    EXPECT_EQ(bar->GetHeadEffect().GetEffectNumber(), 149);
}

// A match screen of the award panels or the stage choice only, with an empty picture set.
class StatisticMatchTest : public StatisticDlgTest {
protected:
    // Writes a small screen to disk: one 8 by 8 picture used by the buttons, a root window named
    // WinMainEffect, the given controls and an "ok" button, which the dialog enables and disables.
    // It must run before the dialog's first Run, which reads the layout. The ASSERT leaves just
    // this helper, not the calling test.
    void WriteMatchLayout(const std::string& folder, const std::string& layout,
                          const std::string& controls) {
        PicSetSource source;
        std::string  error;
        ASSERT_TRUE(ParsePicSetSource("texture " + folder + "\\b.png 8 8 FF4FA3E0\nanim " + folder +
                                          "\\b.an\nframe 0\n",
                                      &source, &error))
            << error;
        WriteSetFiles(folder, BuildPicSetFiles(source));
        Write(folder + "/" + layout,
              "<Screen name=\"Match\"><WinMainEffect name=\"WinMainEffect\" x=\"0\" y=\"0\" "
              "w=\"800\" h=\"600\">" +
                  controls +
                  "<Button name=\"ok\" x=\"0\" y=\"500\" w=\"90\" h=\"30\" bgnormal=\"b.an\"/>"
                  "</WinMainEffect></Screen>");
    }
    static std::string Panel(const char* name, int32_t x) {
        return "<Window name=\"" + std::string(name) + "\" x=\"" + std::to_string(x) +
               "\" y=\"10\" w=\"80\" h=\"80\"/>";
    }
    // Builds the award message in the order in which it is read: a 4-byte result, three single
    // bytes, then a 4-byte pack. A result other than 0 ends the body after the first four bytes.
    static CMsg Awards(int32_t result, uint8_t item, uint8_t group, uint8_t index, int32_t pack) {
        MsgWriter msg(2507);
        msg.i32(result);
        if (result == 0) {
            msg.u8(item).u8(group).u8(index).i32(pack);
        }
        return msg.Get();
    }
};

TEST_F(StatisticMatchTest, AwardPanelsFollowOneAnotherAndTheLastLetsThePlayerLeave) {
    WriteMatchLayout("MatchStatis", "MrvStatistic.xml",
                     Panel("GetItem", 0) + Panel("GetItemPiece", 100) + Panel("GetLibao", 200));
    struct Case {
        const char*              name;
        int32_t                  result;
        uint8_t                  item, group, index;
        int32_t                  pack;
        std::vector<std::string> panels;  // shown at the start and after each 4 s
    };
    // The table marks the limits. Items 1 to 14 count, so 0 and 15 show no panel. A piece of group
    // 7 with index 11 is shown, but index 12 is not, nor is group 9 with index 0. A pack of 0 or
    // 2147483647 means none. What is absent is skipped without a pause, so the next panel takes
    // its turn.
    const Case cases[] = {
        {"item, piece and pack", 0, 3, 0, 1, 5, {"GetItem", "GetItemPiece", "GetLibao", "ok"}},
        {"item only", 0, 3, 9, 0, 0, {"GetItem", "ok"}},
        {"piece of the last group and pack", 0, 0, 7, 11, 5, {"GetItemPiece", "GetLibao", "ok"}},
        {"no pack marker", 0, 15, 7, 12, 2147483647, {"ok"}},
        {"no awards", -1, 0, 0, 0, 0, {"ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.channelKind = CHANNEL_KIND_MATCH;
        CRecordingStatisticDlg& dlg = Open();
        dlg.Run();
        ASSERT_NE(m_ui.FindControl("GetItem"), nullptr);
        CMsg awards = Awards(c.result, c.item, c.group, c.index, c.pack);
        ASSERT_TRUE(dlg.ShowMatchAwards(awards));
        // At each step exactly the named panel may be visible, and OK stays disabled until the
        // list reaches "ok". Time moves after the checks, so the first entry is tested as soon as
        // the awards arrive.
        for (size_t step = 0; step < c.panels.size(); ++step) {
            SCOPED_TRACE(step);
            for (const char* panel : {"GetItem", "GetItemPiece", "GetLibao"}) {
                EXPECT_EQ(Shown(panel), c.panels[step] == panel) << panel;
            }
            EXPECT_EQ(m_ui.FindControl("ok")->IsDisabled(), c.panels[step] != "ok");
            Step(CStatisticDlg::AWARD_STEP_MS);
        }
        EXPECT_EQ(std::count(dlg.sounds.begin(), dlg.sounds.end(), 23), c.item >= 1 && c.item <= 14 ? 1 : 0);
        m_dlg.reset();
    }
    // A short body changes nothing.
    CRecordingStatisticDlg& dlg = Open();
    dlg.Run();
    // A body that ends too early has to be refused as a whole: the call returns false and not even
    // the item, whose bytes come first, is shown.
    CMsg cut = CutShort(Awards(0, 3, 0, 1, 5), 1);
    EXPECT_FALSE(dlg.ShowMatchAwards(cut));
    EXPECT_FALSE(Shown("GetItem"));
}

// The ShowTime match's screen on its sample layout: it holds every control its steps use, the
// songs' show marks start hidden, every row shows its show bonus, and the own row counts its
// shows by level in the three labels (a mark of 255 is no show; a fourth is not shown).
TEST_F(StatisticMatchTest, TheShowTimeScreenShowsEachBonusAndCountsTheOwnShows) {
    PrepareSet("MatchStatis");
    PrepareLayout("MatchStatis/MrvShowTimeStatistic.xml");
    m_room.channelKind            = CHANNEL_KIND_MATCH;
    m_room.showTime               = 1;
    // On this screen the own row is the one at ownSeat. The localName is still "P0", which is the
    // other row here, so the name alone would pick the wrong one.
    m_room.ownSeat                = 1;
    CRecordingStatisticDlg& dlg   = Open();
    StatisRow               other = Row(0, 1, 5, 0, 0, 0);
    // Five marks of 0 would change the counts below if this row were included, so the expected
    // labels also prove that the other players' shows are left out.
    other.showMarks               = {0, 0, 0, 0, 0};
    other.showBonus               = 77;
    StatisRow own                 = Row(1, 2, 3, 0, 0, 0);
    // One of the five marks is 255, which leaves four shows. The labels account for 2 + 0 + 1 = 3
    // of them, and the remaining one falls on the level that has no label.
    own.showMarks                 = {2, 255, 0, 1, 1};
    own.showBonus                 = 1234;
    dlg.TakeResults(Results({other, own}));
    dlg.Run();

    std::vector<std::string> names = {"exp",       "YouWin",       "YouLose",   "GetItem",
                                      "matchitem", "GetItemPiece", "itempiece", "GetLibao",
                                      "libao",     "saverecord",   "ok"};
    for (int seat = 1; seat <= 6; ++seat) {
        for (const char* prefix : {"Rank", "rank", "nick", "perfect", "cool", "bad", "miss",
                                   "combo", "bonus", "score"}) {
            names.push_back(prefix + std::to_string(seat));
        }
        EXPECT_NE(m_ui.FindEffect("tranwinRank" + std::to_string(seat)), nullptr) << seat;
    }
    for (const char* effect : {"scalewin", "scalelose"}) {
        EXPECT_NE(m_ui.FindEffect(effect), nullptr) << effect;
    }
    for (const std::string& name : names) {
        EXPECT_NE(m_ui.FindControl(name), nullptr) << name;
    }
    for (int group = 1; group <= 5; ++group) {
        for (int mark = 1; mark <= 3; ++mark) {
            // The names run from ExplodePoint1_1 to ExplodePoint5_3, three marks for each of five
            // groups. Existence is asserted first, since Shown would also report an absent control
            // as hidden.
            const std::string name =
                "ExplodePoint" + std::to_string(group) + "_" + std::to_string(mark);
            ASSERT_NE(m_ui.FindControl(name), nullptr) << name;
            EXPECT_FALSE(Shown(name)) << name;
        }
    }
    EXPECT_TRUE(Shown("bonus1"));
    EXPECT_EQ(Number("bonus1"), 77);
    EXPECT_EQ(Number("bonus2"), 1234);
    const char* const counts[] = {"X2", "X0", "X1"};
    for (int level = 0; level < 3; ++level) {
        const std::string name = "Explo" + std::to_string(level);
        EXPECT_EQ(Text(name), counts[level]) << name;
        ASSERT_NE(Find<Ctl2D::CCtlLabel>(name), nullptr);
        EXPECT_EQ(Find<Ctl2D::CCtlLabel>(name)->GetTextColour(), 0xFF252525u) << name;
    }
}

TEST_F(StatisticMatchTest, MatchScreensCloseToTheWebPageAndLeaveTheServer) {
    // No extra controls are needed: the test uses just the "ok" button that the helper adds.
    WriteMatchLayout("MatchStatis", "MrvStatistic.xml", "");
    m_room.channelKind = CHANNEL_KIND_MATCH;
    CRecordingStatisticDlg& dlg = Open();
    dlg.TakeResults(Results({Row(0, 1, 3, 0, 0, 0)}));
    dlg.Run();
    EXPECT_TRUE(m_ui.FindControl("ok")->IsDisabled()) << "rows do not open the way in a match";
    // The automatic close works in a match too, although OK stays locked. Leaving this way goes to
    // the web page, and the request to leave the server must be the last message sent.
    Step(CStatisticDlg::AUTO_CLOSE_MS);
    EXPECT_TRUE(dlg.IsFinished());
    EXPECT_EQ(dlg.GetNextState(), CStatisticDlg::NEXT_WEB);
    EXPECT_EQ(SentIds().back(), MSG_SERVER_LEAVE);
}

// The player has ten seconds to choose, counted while the window is visible. Silence counts as
// giving up, and either way one decision is sent, the window goes and OK becomes free.
TEST_F(StatisticMatchTest, TheStageChoiceCountsTenSecondsFromItsShowing) {
    WriteMatchLayout("MatchStatisStage", "MrvStatisticStage.xml",
                     "<Window name=\"stage_win\" x=\"100\" y=\"100\" w=\"300\" h=\"200\">"
                     "<Label name=\"stage_title\" x=\"0\" y=\"0\" w=\"300\" h=\"20\"/>"
                     "<Label name=\"stage_time\" x=\"0\" y=\"30\" w=\"300\" h=\"20\"/>"
                     "<Button name=\"stage_continute\" x=\"0\" y=\"100\" w=\"90\" h=\"30\" bgnormal=\"b.an\"/>"
                     "<Button name=\"stage_over\" x=\"100\" y=\"100\" w=\"90\" h=\"30\" bgnormal=\"b.an\"/>"
                     "</Window>" + Panel("NPCRank", 500));
    for (const int32_t choice : {-1, 1}) {  // the time runs out; the player goes on
        SCOPED_TRACE(choice);
        // The ids are counted further down, so the decision sent in the first round must not
        // remain for the second.
        m_sent.clear();
        m_room.channelKind = CHANNEL_KIND_STAGE_MATCH;
        m_room.stagePrize  = "Prize";
        CRecordingStatisticDlg& dlg = Open();
        dlg.Run();
        EXPECT_FALSE(Shown("stage_win"));
        EXPECT_FALSE(Shown("NPCRank"));
        EXPECT_EQ(Text("stage_title"), Gbk("恭喜您闯关本关,奖品是: ") + "Prize");
        // Twenty seconds is twice the time allowed, so a count that ran while the window was
        // hidden would already have decided. No results are handed in, so the automatic close does
        // not start either.
        Step(20000);  // hidden: the count waits
        m_ui.FindControl("stage_win")->Show(true);
        // Ten seconds less three leaves the seven in the text. In the first round the further 7000
        // ms then bring the count exactly to its end.
        Step(3000);
        EXPECT_EQ(Text("stage_time"), Gbk("剩余决定时间: 7秒"));
        if (choice == 1) {
            Settle();
            ClickControl(m_ui.FindControl("stage_continute"));
        } else {
            Step(7000);
        }
        EXPECT_EQ(dlg.GetStageDecision(), choice == 1 ? 1 : 0);
        EXPECT_FALSE(Shown("stage_win"));
        EXPECT_FALSE(m_ui.FindControl("ok")->IsDisabled());
        const std::vector<uint16_t> ids = SentIds();
        // A decision that was sent both by the button and by the timer would show up here as two
        // messages.
        ASSERT_EQ(std::count(ids.begin(), ids.end(), MSG_STAGE_DECISION), 1);
        const CMsg& sent = *std::find_if(m_sent.begin(), m_sent.end(),
                                         [](const CMsg& m) { return m.GetID() == MSG_STAGE_DECISION; });
        EXPECT_EQ(std::vector<uint8_t>(sent.GetBody(), sent.GetBody() + sent.GetBodySize()),
                  std::vector<uint8_t>{static_cast<uint8_t>(choice == 1 ? 1 : 0)});
        ClickControl(m_ui.FindControl("ok"));
        EXPECT_TRUE(dlg.IsFinished()) << "OK on the stage match only ends the screen";
        m_dlg.reset();
    }
}

// The pet screen's experience bar: the pet's total of its level's need, grown by the song.
TEST_F(StatisticMatchTest, ThePetBarGrowsByTheSongsGain) {
    WriteMatchLayout("Statis/PetStatistic", "MrvPetStatistic.xml",
                     "<ProgressBar name=\"pro_exp\" x=\"0\" y=\"0\" w=\"200\" h=\"12\" "
                     "forename=\"b.an\" backname=\"b.an\" maxrange=\"500\"/>"
                     "<Label name=\"petexp_num\" x=\"0\" y=\"20\" w=\"100\" h=\"20\"/>"
                     "<Label name=\"CookyNum\" x=\"0\" y=\"40\" w=\"100\" h=\"20\"/>"
                     "<Label name=\"PetMood\" x=\"0\" y=\"60\" w=\"100\" h=\"20\"/>"
                     "<Label name=\"exp\" x=\"0\" y=\"80\" w=\"100\" h=\"20\"/>");
    struct Case {
        const char* name;
        uint32_t    gain, total;
        uint8_t     levelUp, spectator;
        int32_t     pos;
        const char* text;
        int32_t     stage;  // 1500 ms after the rows
    };
    // Level 10 needs 204.
    const Case cases[] = {
        {"no gain", 0, 102, 0, 0, 50, "+0 EXP", CStatisticDlg::STAGE_BANNER},
        {"a gain", 51, 102, 0, 0, 75, "+51 EXP", CStatisticDlg::STAGE_EXP_ROLL},
        {"a level up", 51, 102, 1, 0, 0, "", CStatisticDlg::STAGE_EXP_ROLL},
        {"watching", 51, 102, 0, 1, -1, "", CStatisticDlg::STAGE_EXP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.gameKind = STATIS_KIND_PET;
        CRecordingStatisticDlg& dlg = Open(STATIS_KIND_PET);
        // Open has just set the flag to 0, so the case's value must follow it and must be in place
        // before the results are taken.
        dlg.SetSpectatorFlag(c.spectator);
        StatisRow row   = Row(0, 1, 3, 0, 0, 0);
        row.petLevel    = 10;
        row.petExpTotal = c.total;
        row.petExpGain  = c.gain;
        row.petLevelUp  = c.levelUp;
        row.petFood     = 4;
        dlg.TakeResults(Results({row}));
        dlg.Run();
        EXPECT_EQ(Text("CookyNum"), "4");
        auto* const bar = Find<Ctl2D::CCtlProgressBar>("pro_exp");
        ASSERT_NE(bar, nullptr);
        bar->SetPos(33);  // a mark to tell an untouched bar
        Step(300);   // the row
        Step(1500);  // the experience
        EXPECT_EQ(dlg.GetStage(), c.stage);
        EXPECT_EQ(bar->GetPos(), c.pos < 0 ? 33 : c.pos);
        EXPECT_EQ(Text("petexp_num"), c.text);
        EXPECT_FALSE(Shown("exp")) << "the pet's bar stands in for the player's experience";
        // The roll sound belongs to a bar that really moves up: there is a gain, the level stays
        // the same and the player took part.
        const bool rolled = c.gain != 0 && c.levelUp == 0 && c.spectator == 0;
        EXPECT_EQ(std::count(dlg.sounds.begin(), dlg.sounds.end(), CStatisticDlg::SOUND_EXP_ROLL),
                  rolled ? 1 : 0);
        m_dlg.reset();
    }
}

}  // namespace

// --- the extra panels ---------------------------------------------------------------------------

namespace {

// Copies the body, so the result can be compared after more messages have been sent. The two
// pointers in braces select the vector's range constructor, because a pointer is not a byte value.
std::vector<uint8_t> SentBytes(const CMsg& msg) {
    return {msg.GetBody(), msg.GetBody() + msg.GetBodySize()};
}

}  // namespace

// Seats P0..P5, P0 the local player; the even seats are men.
class StatisticPanelsTest : public StatisticDlgTest {
protected:
    // Puts a player on each seat of the room. The room stores pointers into m_seated, so a test
    // can still change a player there later, as the rose test does with the gender.
    StatisticPanelsTest() {
        for (int i = 0; i < STATIS_ROWS; ++i) {
            SetText(m_seated[i].nickname, "P" + std::to_string(i));
            m_seated[i].gender = i % 2 == 0 ? 1 : 0;
            m_room.seatPlayers[i] = &m_seated[i];
        }
        m_room.playerCount = 3;
    }
    // Gives the ids sent from position from onwards. A position beyond the end is pulled back to
    // it and gives an empty list. Tests take m_sent.size() before an action and look afterwards at
    // what the action caused.
    std::vector<uint16_t> SentSince(size_t from) const {
        std::vector<uint16_t> ids = SentIds();
        return {ids.begin() + static_cast<std::ptrdiff_t>(std::min(from, ids.size())), ids.end()};
    }
    // Searches from the newest message backwards and gives null when the id was not sent. The
    // pointer leads into m_sent, so it should be used before more is sent or the list is cleared.
    const CMsg* LastSent(uint16_t id) const {
        for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it) {
            if (it->GetID() == id) {
                return &*it;
            }
        }
        return nullptr;
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetText() : "<none>";
    }
    // Calls the control's command handler directly, without mouse or position, so the click works
    // before the window has settled. It also ignores whether the control is shown or enabled,
    // which tests check separately.
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(0, control, 0);
    }

    CPlayerInfo m_seated[STATIS_ROWS]{};
};

TEST(StatisticTables, FamilyMarksFollowTheOwnedShopItems) {
    struct Case {
        const char*          name;
        std::vector<int32_t> items;
        uint8_t              keyMode, gameKind, familyBattle;
        uint16_t             channel;
        uint32_t             marks;
    };
    // The result is a set of bits: 1 for experience, 2 for honour and 4 for the badge, so badge
    // and honour together give 6. Which item counts depends on the key mode: 608 works in mode 0
    // but not in mode 5, which needs 612. Honour also needs the family kind or a family battle,
    // and in a match channel nothing counts.
    const Case cases[] = {
        {"none owned", {}, 0, 0, 0, 0, 0},
        {"experience, key mode 0", {608}, 0, 0, 0, 0, 1},
        {"key mode 5 wants its own", {608}, 5, 0, 0, 0, 0},
        {"experience, key mode 5", {612}, 5, 0, 0, 0, 1},
        {"family kind: badge and honour", {614, 607}, 2, 7, 0, 0, 6},
        {"honour needs the family", {602}, 0, 0, 0, 0, 0},
        {"family battle: honour", {602}, 0, 0, 1, 0, 2},
        {"match channel: none", {603, 614}, 0, 7, 1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatisRoom room;
        room.familyShopItems = c.items;
        room.keyMode         = c.keyMode;
        room.gameKind        = c.gameKind;
        room.familyBattle    = c.familyBattle;
        room.channelKind     = c.channel;
        EXPECT_EQ(CStatisticDlg::FamilyMarks(room), c.marks);
    }
    EXPECT_STREQ(CStatisticDlg::BalloonColour(7), "Pink");
    // These three calls check both sides of a limit: 10 is already red, 999 is still violet and
    // 1000 is the first gold value.
    EXPECT_STREQ(CStatisticDlg::BalloonColour(10), "Red");
    EXPECT_STREQ(CStatisticDlg::BalloonColour(999), "Violet");
    EXPECT_STREQ(CStatisticDlg::BalloonColour(1000), "Gold");
}

TEST_F(StatisticPanelsTest, RowsShowTheMarksTheBalloonAndTheHeadsOfSeatedPlayers) {
    m_room.familyShopItems = {603};
    m_room.activityPrizes  = {{1, 5, 0, 0}, {0, 42, 0, 0}};
    CRecordingStatisticDlg& dlg = Open();
    dlg.Run();
    EXPECT_FALSE(Shown("PlayerHead1"));
    EXPECT_FALSE(Shown("LB_Exp"));
    StatisRow stranger = Row(1, 2, 1, 0, 0, 0);
    // No seat holds this name, so the row cannot be matched to a player and gets no head, although
    // its seat number is an occupied one.
    stranger.nickname  = "nobody";
    StatisRow own      = Row(0, 1, 3, 0, 0, 0);
    dlg.FillRow(own, 0);
    dlg.FillRow(stranger, 1);
    // The mark was hidden after Run and appears once the own row is filled. Item 603 gives
    // experience but not honour, so LB_Honor stays hidden.
    EXPECT_TRUE(Shown("LB_Exp"));
    EXPECT_FALSE(Shown("LB_Honor"));
    EXPECT_FALSE(Shown("cishu")) << "the balloon is set but stays hidden";
    const auto* const balloon = Find<Ctl2D::CCtlStatic>("cishu");
    ASSERT_NE(balloon, nullptr);
    std::vector<TexFrame> red;
    g_pUIPicMgr->GetAnimList("Statis\\Public\\RedBalloon.an", &red);
    // The pictures are compared only if both lists have a frame, so the test does not index an
    // empty list.
    if (!red.empty() && !balloon->GetBackground()->GetFrames().empty()) {
        EXPECT_EQ(balloon->GetBackground()->GetFrames()[0].texture, red[0].texture);
    }
    // The test data has no avatar pack: the seated player's head falls back to its picture.
    EXPECT_GE(dlg.GetHeadShown(0), 0);
    EXPECT_TRUE(Shown("PlayerHead1"));
    EXPECT_EQ(dlg.GetHeadShown(1), -1) << "a name of no seat gets no head";
    EXPECT_FALSE(Shown("PlayerHead2"));
}

TEST_F(StatisticPanelsTest, TheDropItemDecidesTheOwnRowsAwardBox) {
    struct Case {
        const char* name;
        int32_t     mode, item, first, later;
        uint8_t     award;
        int32_t     boxKind;  // -1 none
        const char* text;     // part of the box's text, null: none checked
        std::array<int32_t, 3> currencies;
    };
    const char* missed = "很遗憾，您未能击中掉落的道具";
    // Item 1 is judged by the first result, items 2 and 3 by the later one: in the second miss
    // first is 1 and does not help. A caught item lets the award through, and the later item costs
    // 12 of currency 2, the third entry, so 100 becomes 88. A miss opens the regret box and costs
    // nothing.
    const Case cases[] = {
        {"no drop, award 2", 0, 0, 0, 0, 2, 10, nullptr, {100, 100, 100}},
        {"later item caught", 1, 3, 0, 1, 2, 10, nullptr, {100, 100, 100 - 12}},
        {"first item missed", 1, 1, 0, 0, 0, 0, missed, {100, 100, 100}},
        {"second item missed", 1, 2, 1, 0, 0, 0, missed, {100, 100, 100}},
        {"first item caught", 1, 1, 1, 0, 0, -1, nullptr, {100, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.dropMode        = c.mode;
        m_room.dropItem        = c.item;
        m_room.dropPriceKind   = 2;
        m_room.firstItemResult = c.first;
        m_room.laterItemResult = c.later;
        CRecordingStatisticDlg& dlg = Open();
        StatisGiftStock stock;
        stock.currencies = {100, 100, 100};
        // The stock is handed over before Run and read back after the row is filled, which shows
        // what the dialog took from it.
        dlg.SetGiftStock(stock);
        dlg.Run();
        StatisRow own  = Row(0, 1, 3, 0, 0, 0);
        own.awardKind  = c.award;
        own.noticeOff  = 1;
        dlg.FillRow(own, 0);
        if (c.boxKind < 0) {
            EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
        } else {
            ASSERT_NE(m_ui.GetMessageBox(), nullptr);
            EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), c.boxKind);
        }
        if (c.text != nullptr) {
            EXPECT_NE(BoxText().find(Gbk(c.text)), std::string::npos) << GbkToUtf8(BoxText());
        }
        EXPECT_EQ(dlg.GetGiftStock().currencies, c.currencies);
        // An open box outlives the dialog's case. Left open, it would break the case that expects
        // no box at all.
        m_ui.CloseMessageBox();
        m_dlg.reset();
    }
}

TEST_F(StatisticPanelsTest, ThePartnerChallengeTellsItsOutcome) {
    struct Case {
        const char* name;
        uint8_t     place;
        int16_t     before, after;
        const char* text;
    };
    // The place decides the wording and the two levels the number: 14 - 10 gives a rise of 4, and
    // 10 - 7 a fall of 3, written without a sign. A win at level 1000 is still a win, with a rise
    // of 0.
    const Case cases[] = {
        {"draw", 3, 10, 10, "平局，您的队伍等级不变。"},
        {"won", 1, 10, 14, "挑战成功，您的搭档队伍等级增加了4"},
        {"top level kept", 1, 1000, 1000, "挑战成功，您的搭档队伍等级增加了0"},
        {"lost", 2, 10, 7, "挑战失败，您的搭档队伍等级减少了3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.channelKind  = CHANNEL_KIND_PARTNER;
        // The level before the challenge comes from the room, the level after it from the own row.
        m_room.partnerLevel = c.before;
        CRecordingStatisticDlg& dlg = Open();
        dlg.Run();
        StatisRow own    = Row(0, c.place, 3, 0, 0, 0);
        own.partnerLevel = c.after;
        dlg.FillRow(own, 0);
        EXPECT_EQ(BoxText(), Gbk(c.text));
        m_ui.CloseMessageBox();
        m_dlg.reset();
    }
}

TEST_F(StatisticPanelsTest, NobodyPlacedAsksTheDeciderAndAnUnansweredQuestionDeclines) {
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        m_room.channelKind    = CHANNEL_KIND_PARTNER;
        // The local player is named as the one who decides, so the question opens here.
        m_room.partnerDecider = "P0";
        m_room.masterSeat     = 0;
        CRecordingStatisticDlg& dlg = Open();
        dlg.Run();
        const size_t from = m_sent.size();
        StatisRow unplaced = Row(0, STATIS_NO_PLACE, 3, 0, 0, 0);
        dlg.FillRow(unplaced, 0);
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), 6);
        EXPECT_EQ(BoxText(), Gbk("要继续挑战吗？"));
        // The order matters for the check further down: these two messages come with the filled
        // row, so from + 2 is where the answer may begin.
        EXPECT_EQ(SentSince(from), (std::vector<uint16_t>{MSG_KEY_PRESS_COUNT, MSG_PARTNER_UNDECIDED}));
        if (answer) {
            dlg.OnContinueChallengeAnswer(NOTICE_YES);
        }
        // Nine seconds are enough for the timer to decline on its own. They also pass when the
        // answer was given, to show that the timer then sends no second one.
        for (int i = 0; i < 90; ++i) {
            Step(100);
        }
        const std::vector<uint16_t> later = SentSince(from + 2);
        ASSERT_EQ(std::count(later.begin(), later.end(), MSG_PARTNER_CONTINUE), 1)
            << "one answer, given or by the timer";
        EXPECT_EQ(SentBytes(*LastSent(MSG_PARTNER_CONTINUE)),
                  MsgWriter().u32(answer ? 1 : 0).Body());
        EXPECT_FALSE(dlg.IsFinished()) << "nobody placed: the server ends it";
        m_ui.CloseMessageBox();
        m_dlg.reset();
    }
}

TEST_F(StatisticPanelsTest, WinAndCertificationEffectsStartAndTheLogoFollowsTheFlag) {
    CPlayerInfoMgr players;
    CPlayerInfo    local;
    SetText(local.nickname, "P0");
    local.certificationPassed = 1;
    players.AddPlayer(local, true, true);
    m_room.subKind = STATIS_SUB_BADGE;
    CRecordingStatisticDlg& dlg = Open();
    dlg.passEffects = true;  // the sample data has none of them: logged and skipped
    dlg.Run();
    EXPECT_EQ(Shown("LogoOfBoss"), players.m_bossNotice != 0);
    StatisRow own           = Row(0, 1, 3, 0, 0, 0);
    own.certificationPassed = 1;
    dlg.FillRow(own, 0);
    EXPECT_EQ(dlg.effects, (std::vector<int32_t>{CStatisticDlg::EFFECT_CERTIFIED}));
    // The second effect waits a little over two seconds: nothing more after 2100 ms, but it is
    // there at 2300. The three seconds after that show that it does not repeat.
    Step(2100);
    EXPECT_EQ(dlg.effects.size(), 1u);
    Step(200);
    EXPECT_EQ(dlg.effects.back(), CStatisticDlg::EFFECT_CERTIFIED_B);
    Step(3000);
    EXPECT_EQ(dlg.effects.size(), 2u) << "once";
    // The logo follows the manager's flag during the run, not just at the start: a change in
    // either direction is visible after the next frame.
    players.m_bossNotice = 0;
    Step(10);
    EXPECT_FALSE(Shown("LogoOfBoss"));
    players.m_bossNotice = 1;
    Step(10);
    EXPECT_TRUE(Shown("LogoOfBoss"));
    m_dlg.reset();

    m_room.subKind     = 0;
    m_room.channelKind = CHANNEL_KIND_MATCH;
    CRecordingStatisticDlg& match = Open();
    match.Run();
    StatisRow winner = Row(0, 1, 3, 0, 0, 0);
    match.FillRow(winner, 0);
    // A first place in a match starts three numbers, each three times in a row. The local player
    // is still certified, but this row does not say so, and no certification effect appears.
    EXPECT_EQ(match.effects, (std::vector<int32_t>{23, 23, 23, 24, 24, 24, 25, 25, 25}));
}

// The hidden count chooser carries the sender's own chocolate: white for a male player, dark
// for a female one.
TEST_F(StatisticPanelsTest, TheCountChooserTakesTheSendersChocolate) {
    PrepareSet("Statis/ValentineSendDlg");
    m_pics.LoadPics("Statis\\ValentineSendDlg\\");  // the play loads it for its results
    m_room.festiveKind = 2;
    for (const uint8_t gender : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(int(gender));
        CRecordingStatisticDlg& dlg = Open();
        StatisGiftStock stock;
        stock.gender = gender;
        // The gender that matters comes from the gift stock, which must be set before Run builds
        // the panel and picks the picture.
        dlg.SetGiftStock(stock);
        dlg.Run();
        std::vector<TexFrame> expected;
        m_pics.GetAnim(gender != 0 ? "Statis\\ValentineSendDlg\\WhiteChocolate.an"
                                   : "Statis\\ValentineSendDlg\\DarkChocolate.an",
                       &expected);
        ASSERT_EQ(expected.size(), 1u);
        const auto* const chooser = Find<Ctl2D::CCtlStatic>("WinSendDlg");
        ASSERT_NE(chooser, nullptr);
        ASSERT_NE(chooser->GetBackground(), nullptr);
        ASSERT_FALSE(chooser->GetBackground()->GetFrames().empty());
        EXPECT_EQ(chooser->GetBackground()->GetFrames()[0].texture, expected[0].texture);
        // The picture is chosen in advance, but the chooser itself stays closed until it is
        // needed.
        EXPECT_FALSE(Shown("WinSendDlg"));
    }
}

// Festive kind 1: a small envelope equipped, three rows.
TEST_F(StatisticPanelsTest, EnvelopesGoToOtherPlacedRowsUntilTheCounterRunsOut) {
    m_room.festiveKind = 1;
    CRecordingStatisticDlg& dlg = Open();
    StatisGiftStock stock;
    // The equipped id appears again in the message sent after the click, followed by the
    // receiver's name. With the small kind equipped the redbaoS buttons are used and the redbaoB
    // ones stay hidden.
    stock.equippedEnvelope = 100965;
    stock.smallEnvelopes   = 2;
    dlg.SetGiftStock(stock);
    dlg.Run();
    EXPECT_TRUE(Shown("HadRedBagNotice"));
    EXPECT_EQ(Text("RedBagNum"), "2");
    EXPECT_TRUE(Shown("counter7"));
    dlg.TakeResults(Results({Row(0, 1, 3, 0, 0, 0), Row(1, 2, 2, 0, 0, 0),
                             Row(2, STATIS_NO_PLACE, 0, 0, 0, 0)}));
    EXPECT_FALSE(Shown("redbaoS1")) << "not to oneself";
    EXPECT_TRUE(Shown("redbaoS2"));
    EXPECT_FALSE(Shown("redbaoB2"));
    EXPECT_FALSE(Shown("redbaoS3")) << "not to an unplaced row";
    const size_t from = m_sent.size();
    Click("redbaoS2");
    // The clicked button goes at once and the stock falls from 2 to 1 on the spot, without waiting
    // for a reply from the server.
    EXPECT_FALSE(Shown("redbaoS2"));
    ASSERT_NE(LastSent(MSG_GIFT_ENVELOPE), nullptr);
    EXPECT_EQ(SentBytes(*LastSent(MSG_GIFT_ENVELOPE)), MsgWriter().u32(100965).str("P1").Body());
    EXPECT_EQ(dlg.GetGiftStock().smallEnvelopes, 1);
    EXPECT_EQ(Text("RedBagNum"), "1");

    // Eight ticks of just over a second once the rows are out, then the phase is over, once.
    int32_t ticks = 0;
    // Stops when the phase ends or after 200 frames, that is 20 seconds. Counting the changes of
    // the counter, not the time, gives the number of ticks: eight, matching the pictures counter7
    // down to counter0.
    for (int i = 0; i < 200 && !dlg.IsGiftPhaseOver(); ++i) {
        const int32_t counter = dlg.GetGiftCounter();
        Step(100);
        ticks += dlg.GetGiftCounter() != counter ? 1 : 0;
    }
    EXPECT_EQ(ticks, 8);
    EXPECT_TRUE(dlg.IsGiftPhaseOver());
    EXPECT_FALSE(Shown("timer"));
    EXPECT_FALSE(m_ui.FindControl("ok")->IsDisabled());
    // Three more seconds after the end show that the closing message is sent once and not again in
    // later frames.
    for (int i = 0; i < 30; ++i) {
        Step(100);
    }
    const std::vector<uint16_t> sent = SentSince(from);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), MSG_GIFT_ENVELOPE_OVER), 1);
}

TEST_F(StatisticPanelsTest, RosesGoToTheOtherGenderOnceAndTheAnswersKeepTheStock) {
    m_room.festiveKind     = 3;
    m_room.firstItemResult = 1;
    m_room.dropItem        = 3;
    m_room.dropPriceKind   = 3;
    m_seated[0].gender     = 1;
    CRecordingStatisticDlg& dlg = Open();
    StatisGiftStock stock;
    stock.gender    = 1;
    stock.gifts     = 4;
    stock.freeGifts = 2;
    dlg.SetGiftStock(stock);
    dlg.Run();
    dlg.TakeResults(Results({Row(0, 1, 3, 0, 0, 0), Row(1, 2, 2, 0, 0, 0), Row(2, 3, 1, 0, 0, 0),
                             Row(3, 4, 1, 0, 0, 0)}));
    // Seats 1 and 3 have the other gender and seat 2 the player's own, so the second and fourth
    // rows get a button and the third does not.
    EXPECT_TRUE(Shown("GiftRose2"));
    EXPECT_FALSE(Shown("GiftRose3")) << "the same gender";
    EXPECT_TRUE(Shown("GiftRose4"));
    Click("GiftRose4");
    ASSERT_NE(LastSent(MSG_GIFT_ROSE), nullptr);
    // The fourth button belongs to row index 3, hence the name "P3".
    EXPECT_EQ(SentBytes(*LastSent(MSG_GIFT_ROSE)), MsgWriter().str("P3").u8(50).Body());
    EXPECT_FALSE(Shown("GiftRose2")) << "one rose per screen";

    struct Answer {
        CMsg        msg;
        int32_t     gifts, freeGifts;
        const char* box;
    };
    // The answers are applied one after the other to the same dialog, so the expected numbers
    // carry on. A count message with result 0 sets the gifts to the number it carries, here 9. A
    // rose answer of 0 takes one free gift, 2 to 1; sending the rose had not done so. Errors open
    // a box, and short or empty messages change nothing.
    const Answer answers[] = {
        {IntsMsg(MSG_GIFT_COUNT, {0, 9}), 9, 2, nullptr},
        {IntsMsg(MSG_GIFT_COUNT, {0}), 9, 2, nullptr},  // short: nothing
        {IntsMsg(MSG_GIFT_COUNT, {1}), 9, 2, "该玩家当日达到获赠上限20个"},
        {IntsMsg(MSG_GIFT_COUNT, {2}), 9, 2, "没那么多神灯送"},
        {IntsMsg(MSG_GIFT_ROSE_ANSWER, {0}), 9, 1, nullptr},
        {IntsMsg(MSG_GIFT_ROSE_ANSWER, {5}), 9, 1, "数据库错误，赠送错误！"},
        {CMsg(MSG_GIFT_ROSE_ANSWER), 9, 1, nullptr},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.msg.GetBodySize());
        m_ui.CloseMessageBox();
        CMsg msg = a.msg;
        msg.Clear();
        dlg.OnMsg(&msg);
        EXPECT_EQ(dlg.GetGiftStock().gifts, a.gifts);
        EXPECT_EQ(dlg.GetGiftStock().freeGifts, a.freeGifts);
        EXPECT_EQ(BoxText(), a.box != nullptr ? Gbk(a.box) : std::string("<none>"));
    }
    EXPECT_FALSE(dlg.IsFinished());
}

// A rose is paid for: with the security password on it waits for the password, and a
// cancelled password sends nothing.
TEST_F(StatisticPanelsTest, ARoseWaitsForTheSecurityPassword) {
    m_room.festiveKind     = 3;
    m_room.firstItemResult = 1;
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    // The password object is a singleton and outlives the test. It is reset here and again at the
    // end, so that no state passes between tests.
    guard.ResetSession();
    guard.m_hasPassword = 1;
    CRecordingStatisticDlg& dlg = Open();
    StatisGiftStock stock;
    stock.gender = 1;
    stock.gifts  = 1;
    dlg.SetGiftStock(stock);
    dlg.Run();
    dlg.TakeResults(Results({Row(0, 1, 3, 0, 0, 0), Row(1, 2, 2, 0, 0, 0)}));
    Click("GiftRose2");
    EXPECT_EQ(LastSent(MSG_GIFT_ROSE), nullptr);
    // The click has not been lost: the gift is held until the password is settled. Cancelling
    // drops it, and there is still no message.
    EXPECT_TRUE(guard.HasHeld());
    guard.OnDialogCancel();
    EXPECT_EQ(LastSent(MSG_GIFT_ROSE), nullptr);
    EXPECT_FALSE(guard.HasHeld());
    guard.ResetSession();
}

// Gift records with nothing in them leave the result screen open for its OK.
TEST_F(StatisticDlgTest, NothingToRevealEnablesOk) {
    CRecordingStatisticDlg& dlg = Open();
    dlg.Run();
    ASSERT_NE(m_ui.FindControl("ok"), nullptr);
    EXPECT_TRUE(m_ui.FindControl("ok")->IsDisabled());
    // Called without any results, which shows that OK can be opened separately from the arrival of
    // rows.
    dlg.EnableOk();
    EXPECT_FALSE(m_ui.FindControl("ok")->IsDisabled());
}

// The friendship entries of the room record mark the rows of friends by their level.
TEST_F(StatisticPanelsTest, AFriendsRowShowsTheMarkOfItsLevel) {
    CRoomData record;
    record.m_friendships[0] = {"P1", 2};
    record.m_friendships[1] = {"P2", 0};
    const StatisRoom fromRecord = StatisRoomOf(record, "P0");
    // Takes just the two friend lists from the converted record, so the seats and other room
    // settings made by the fixture stay as they are.
    m_room.friendNames          = fromRecord.friendNames;
    m_room.friendLevels         = fromRecord.friendLevels;
    CRecordingStatisticDlg& dlg = Open();
    dlg.Run();
    StatisRow friendRow = Row(1, 1, 3, 0, 0, 0);
    StatisRow levelNone = Row(2, 2, 3, 0, 0, 0);
    dlg.FillRow(friendRow, 1);
    dlg.FillRow(levelNone, 2);
    // Row index i carries the marks FriendValue(i + 1)1 .. (i + 1)4.
    for (int mark = 1; mark <= 4; ++mark) {
        // Row index 1 uses the controls 21 to 24, and level 2 shows only number 22. The row at
        // index 2 would use 31 to 34 but has level 0.
        EXPECT_EQ(Shown("FriendValue" + std::to_string(20 + mark)), mark == 2) << mark;
        EXPECT_FALSE(Shown("FriendValue" + std::to_string(30 + mark))) << "level 0: no mark";
    }
}

TEST_F(StatisticPanelsTest, ASpectatorGetsNoGiftButtons) {
    m_room.festiveKind = 1;
    // The name matches none of the rows. Kind and stock are those of the envelope test, where the
    // second row does get a button, so its absence here comes from the player having no row.
    m_room.localName   = "watcher";
    CRecordingStatisticDlg& dlg = Open();
    StatisGiftStock stock;
    stock.equippedEnvelope = 100965;
    stock.smallEnvelopes   = 2;
    dlg.SetGiftStock(stock);
    dlg.Run();
    dlg.TakeResults(Results({Row(0, 1, 3, 0, 0, 0), Row(1, 2, 2, 0, 0, 0)}));
    for (int row = 1; row <= 2; ++row) {
        EXPECT_FALSE(Shown("redbaoS" + std::to_string(row)));
    }
}

TEST_F(StatisticPanelsTest, TheResultsGiftPhaseKeepsOkForTheGifts) {
    for (const uint8_t phase : {0, 1}) {
        SCOPED_TRACE(phase);
        CRecordingStatisticDlg& dlg = Open();
        dlg.Run();
        StatisResults results = Results({Row(0, 1, 3, 0, 0, 0)});
        // The row alone would enable OK, as phase 0 shows. A phase other than 0 keeps the button
        // locked, so the player cannot leave before the gifts are dealt with.
        results.giftPhase     = phase;
        dlg.TakeResults(results);
        EXPECT_EQ(m_ui.FindControl("ok")->IsDisabled(), phase != 0);
        m_dlg.reset();
    }
}
