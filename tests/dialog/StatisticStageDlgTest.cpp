// The stage match's result dialog on its sample layout and pictures, the recording device and a
// driven clock: the stage choice and its ten seconds, the leave question, the ranking's rows,
// stars and reveal, the prize message and the online-time notices.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "dialog/statis/StatisticStageDlg.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

class CRecordingStageDlg final : public CStatisticStageDlg {
public:
    using CStatisticStageDlg::CStatisticStageDlg;
    std::vector<int32_t> sounds;

protected:
    void PlaySound(int32_t id) override { sounds.push_back(id); }
};

class StatisticStageDlgTest : public CNoticeFixture {
protected:
    StatisticStageDlgTest() {
        PrepareSet("MatchStatisStage");
        PrepareLayout("MatchStatisStage/MrvStatisticStage.xml");
    }
    ~StatisticStageDlgTest() override { m_dlg.reset(); }

    CRecordingStageDlg& Open(uint8_t stage, bool matchOver) {
        m_sent.clear();
        m_dlg = std::make_unique<CRecordingStageDlg>(0, matchOver);
        m_dlg->SetStageIndex(stage);
        m_dlg->SetClock([this] { return m_now; });
        m_dlg->Run();
        return *m_dlg;
    }
    void Step(uint32_t ms) {
        m_now += ms;
        Frame(ms);
        m_dlg->Run();
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    bool Enabled(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && !control->IsDisabled();
    }
    std::string Text(const std::string& name) {
        const auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(m_ui.FindControl(name));
        return label != nullptr ? label->GetText() : "<none>";
    }
    // The choices sent (4056), in order.
    std::vector<uint8_t> Choices() const {
        std::vector<uint8_t> out;
        for (const CMsg& msg : m_sent) {
            if (msg.GetID() == MSG_STAGE_DECISION) {
                EXPECT_EQ(msg.GetBodySize(), 1u);
                out.push_back(msg.GetBody()[0]);
            }
        }
        return out;
    }

    uint32_t                            m_now = 100000;
    std::unique_ptr<CRecordingStageDlg> m_dlg;
};

// The sample screen holds every control the dialog finds, and its first run tells the server.
TEST_F(StatisticStageDlgTest, TheSampleLayoutHoldsItsControlsAndTheFirstRunTellsTheServer) {
    Open(0, false);
    std::vector<std::string> names = {
        "stage_win",   "stage_time", "stage_title",  "AvtMatchItem",
        "stage_OK",    "GetItem",    "StageItemPic", "StageItemPic1",
        "StageItem",   "ItemOK",     "stage_over",   "stage_continute",
        "statictable", "ok",         "saverecord",   "YouWin",
        "YouLose",     "exp"};
    for (int32_t i = 1; i <= STAGE_STAT_ROWS; ++i) {
        for (const char* prefix : {"Rank", "rank", "nick"}) {
            names.push_back(prefix + std::to_string(i));
        }
        for (int32_t j = 0; j < STAGE_STAT_STARS; ++j) {
            names.push_back("pass" + std::to_string(i) + "_" + std::to_string(j));
        }
    }
    for (int32_t n = 0; n < 10; ++n) {
        names.push_back("MyGetItem" + std::to_string(n));
    }
    for (const std::string& name : names) {
        EXPECT_NE(m_ui.FindControl(name), nullptr) << name;
    }
    EXPECT_FALSE(m_ui.IsHeldWindowShown()) << "the results hide the held window";
    for (const char* effect : {"tranwinRank1", "tranwinRank5", "scalewin", "scalelose"}) {
        EXPECT_NE(m_ui.FindEffect(effect), nullptr) << effect;
    }
    EXPECT_TRUE(Shown("stage_win"));
    EXPECT_FALSE(Shown("statictable"));
    EXPECT_FALSE(Shown("stage_OK")) << "before the last stage";
    EXPECT_FALSE(Enabled("ItemOK"));
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_PLAY_DANCE_END});
    EXPECT_EQ(std::vector<uint8_t>(m_sent[0].GetBody(), m_sent[0].GetBody() + 2),
              (std::vector<uint8_t>{1, 0}));
}

// Without a choice the ten seconds give up before the last stage (4056 {0}, then the question
// whether to leave) and confirm at it (no 4056: the final table); a failed stage asks at once.
TEST_F(StatisticStageDlgTest, TheTenSecondsGiveUpBeforeTheLastStageAndConfirmAtIt) {
    struct Case {
        const char*          name;
        uint8_t              stage;
        bool                 matchOver, passed;
        uint32_t             decidedAfter;  // ms after the result
        std::vector<uint8_t> choices;
        bool                 asks, table;
    };
    const Case cases[] = {
        {"stage 2 passed, no choice", 1, false, true, 10000, {0}, true, false},
        {"the last stage passed, no choice", 4, true, true, 10000, {}, false, true},
        {"stage 2 failed", 1, false, false, 0, {}, true, false},
        {"the last stage failed", 4, true, false, 0, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingStageDlg& dlg = Open(c.stage, c.matchOver);
        dlg.SetStageResult(c.passed);
        EXPECT_TRUE(Enabled("ItemOK"));
        if (c.decidedAfter > 0) {
            Step(3000);
            EXPECT_EQ(Text("stage_time"), "...7 ");
            EXPECT_EQ(Shown("stage_continute"), c.stage < STAGE_LAST);
            Step(6999);
            EXPECT_TRUE(Shown("stage_win")) << "not before the ten seconds";
            Step(1);
        } else {
            Step(16);
        }
        EXPECT_EQ(Choices(), c.choices);
        EXPECT_EQ(dlg.IsAsking(), c.asks);
        EXPECT_EQ(Shown("statictable"), c.table);
        if (c.table) {
            EXPECT_TRUE(Enabled("ok"));
        }
        EXPECT_FALSE(dlg.IsClosed());
        if (c.asks) {
            ASSERT_NE(g_pMrvUIMgr->GetMessageBox(), nullptr);
        }
        m_dlg.reset();
    }
}

// Going on sends 4056 {1} and closes; giving up asks, and the answer closes with or without the
// wish to leave; the last stage sends no choice from either button.
TEST_F(StatisticStageDlgTest, ButtonsSendTheChoiceAndTheAnswerDecidesLeaving) {
    CRecordingStageDlg& on = Open(2, false);
    on.SetStageResult(true);
    on.OnContinue(0, nullptr, 0);
    EXPECT_EQ(Choices(), std::vector<uint8_t>{1});
    EXPECT_TRUE(on.IsClosed());
    EXPECT_EQ(on.GetGoOn(), 1);

    for (const int32_t answer : {3, 1}) {
        CRecordingStageDlg& off = Open(2, false);
        off.OnStageOver(0, nullptr, 0);
        EXPECT_EQ(Choices(), std::vector<uint8_t>{0});
        EXPECT_EQ(off.GetGaveUp(), 1);
        off.OnLeaveAnswer(answer);
        EXPECT_TRUE(off.IsClosed());
        EXPECT_EQ(off.GetLeave(), answer == 3 ? 1 : 0);
        EXPECT_EQ(off.GetGoOn(), 0);
    }

    CRecordingStageDlg& last = Open(4, true);
    last.OnContinue(0, nullptr, 0);
    last.OnStageOver(0, nullptr, 0);
    EXPECT_TRUE(Choices().empty());
    EXPECT_FALSE(last.IsClosed());
    EXPECT_TRUE(last.IsAsking());

    last.OnSaveRecord(0, nullptr, 0);
    EXPECT_EQ(last.GetSaveReplay(), 1);
    EXPECT_FALSE(Shown("saverecord"));

    // "ok" leaves with both held controls switched off.
    last.OnOK(0, nullptr, 0);
    EXPECT_TRUE(last.IsClosed());
    EXPECT_FALSE(m_ui.IsHeldControlEnabled());
    EXPECT_FALSE(m_ui.IsSecondHeldControlEnabled());
}

// Rows show rank, name and five stars (more than five show five); the reveal rolls the own
// experience, capped at 99999, or skips the roll and its pause without any.
TEST_F(StatisticStageDlgTest, RowsShowStarsAndTheRevealRollsCappedExperience) {
    struct Case {
        int32_t  exp;
        int32_t  shown;
        uint32_t toBanner;  // ms from the experience to the win or lose banner
    };
    for (const Case c : {Case{123456, 99999, 1000}, Case{0, 0, 500}}) {
        SCOPED_TRACE(c.exp);
        CRecordingStageDlg& dlg = Open(4, true);
        dlg.ShowFinalTable();
        dlg.SetRowCount(2);
        StageStatRow own;
        own.nickname = "me";
        own.result   = 1;
        own.expGain  = c.exp;
        own.local    = true;
        StageStatRow other;
        other.nickname = "you";
        other.result   = 2;
        dlg.SetResultRow(own, 0, 7, 0);
        dlg.SetResultRow(other, 1, 3, 0);
        dlg.StartReveal();
        EXPECT_EQ(Text("nick1"), "me");
        EXPECT_EQ(Text("nick2"), "you");
        EXPECT_TRUE(Shown("Rank2"));
        EXPECT_FALSE(Shown("Rank3"));
        for (int32_t star = 0; star < STAGE_STAT_STARS; ++star) {
            EXPECT_EQ(dlg.GetStar(0, star), 0) << "seven stars show five";
            EXPECT_EQ(dlg.GetStar(1, star), star < 3 ? 0 : 1);
            EXPECT_TRUE(Shown("pass2_" + std::to_string(star)));
        }
        EXPECT_EQ(dlg.GetStar(2, 0), -1);
        EXPECT_EQ(dlg.GetWon(), 1);
        Step(300);
        Step(300);
        EXPECT_EQ(dlg.GetRevealStep(), 2);
        EXPECT_FALSE(Shown("exp"));
        Step(1500);
        EXPECT_TRUE(Shown("exp"));
        EXPECT_EQ(dlg.GetExpShown(), c.shown);
        EXPECT_EQ(std::count(dlg.sounds.begin(), dlg.sounds.end(),
                             int32_t(CStatisticStageDlg::SOUND_EXP_ROLL)),
                  c.exp != 0 ? 1 : 0);
        for (uint32_t t = 0; t + 500 < c.toBanner; t += 500) {
            Step(500);
            EXPECT_FALSE(Shown("YouWin"));
        }
        Step(500);
        EXPECT_TRUE(Shown("YouWin"));
        EXPECT_FALSE(Shown("YouLose"));
        m_dlg.reset();
    }
}

// The ranking closes itself thirty seconds after its first row, towards a dark screen.
TEST_F(StatisticStageDlgTest, TheTableClosesThirtySecondsAfterTheFirstRow) {
    CRecordingStageDlg& dlg = Open(4, true);
    StageStatRow        row;
    dlg.SetResultRow(row, 0, 1, 0);
    Step(29999);
    EXPECT_FALSE(dlg.IsClosed());
    Step(1);
    EXPECT_TRUE(dlg.IsClosed());
    EXPECT_TRUE(m_ui.IsFading());
}

// Online time by quarter hours: 1:59 after a notice at 1:00 says nothing, 2:00 says the two
// hours; past five hours every own row says it again.
TEST_F(StatisticStageDlgTest, OnlineNoticesFollowTheQuarterHours) {
    struct Case {
        uint32_t minutes;
        int32_t  last, text, lastAfter;
    };
    for (const Case c :
         {Case{119, 4, -1, 4}, Case{120, 4, 3, 8}, Case{300, 20, 0, 20}, Case{60, 3, 4, 4}}) {
        int32_t last = c.last;
        EXPECT_EQ(CStatisticDlg::OnlineNoticeKind(c.minutes, &last), c.text) << c.minutes;
        EXPECT_EQ(last, c.lastAfter);
    }
    CRecordingStageDlg& dlg = Open(4, true);
    StageStatRow        own;
    own.local         = true;
    own.noticeOff     = 0;
    own.onlineMinutes = 300;
    dlg.SetResultRow(own, 0, 5, 0);
    EXPECT_EQ(dlg.GetNoticeText(), 0);
}

// 2507: an item picture and its marker, a seat item's marker; a refusal or a short body nothing.
TEST_F(StatisticStageDlgTest, ThePrizeMessageShowsTheItemAndTheSeatItem) {
    const auto prize = [](int32_t result, const std::vector<uint8_t>& bytes) {
        return MsgWriter(MSG_MATCH_ITEM_RESULT).i32(result).bytes(bytes).Get();
    };
    struct Case {
        int32_t              result;
        std::vector<uint8_t> bytes;
        bool                 read, itemMark, seatMark;
    };
    const Case cases[] = {
        {0, {3, 0, 1}, true, true, false},    {0, {0, 7, 11}, true, false, true},
        {0, {13, 7, 12}, true, false, false}, {1, {}, true, false, false},
        {0, {3, 0}, false, false, false},
    };
    for (const Case& c : cases) {
        CRecordingStageDlg& dlg = Open(1, false);
        CMsg                msg = prize(c.result, c.bytes);
        EXPECT_EQ(dlg.OnItemResult(msg), c.read);
        EXPECT_EQ(Shown("StageItemPic"), c.itemMark);
        EXPECT_EQ(Shown("StageItemPic1"), c.seatMark);
        EXPECT_EQ(std::count(dlg.sounds.begin(), dlg.sounds.end(),
                             int32_t(CStatisticStageDlg::SOUND_ITEM)),
                  c.itemMark ? 1 : 0);
    }
}

}  // namespace
