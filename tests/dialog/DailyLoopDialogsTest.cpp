// The hall's daily loop: the daily task, the award exchange, the activity and the rank reward
// dialogs, each on a small layout of its named controls.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <vector>

#include <memory>
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/activity/ActDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/rank/RankRewardDlg.h"
#include "dialog/task/DailyTaskDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/activity/ExchangeAwardList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

std::string Labels(std::initializer_list<const char*> names) {
    std::string xml;
    for (const char* name : names) {
        xml += std::string("<Label name=\"") + name + "\" x=\"0\" y=\"0\" w=\"60\" h=\"16\"/>";
    }
    return xml;
}

// Clickable controls as plain windows: the dialogs only bind, show and enable them.
std::string Buttons(std::initializer_list<const char*> names) {
    std::string xml;
    for (const char* name : names) {
        xml += std::string("<Window name=\"") + name + "\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>";
    }
    return xml;
}

std::string Windows(std::initializer_list<const char*> names) {
    std::string xml;
    for (const char* name : names) {
        xml += std::string("<Window name=\"") + name + "\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>";
    }
    return xml;
}

class DailyLoop : public CNoticeFixture {
protected:
    DailyLoop() {
        GameLinks links;
        links.send = [this](const CMsg& msg, int flag) {
            sent.push_back(msg);
            flags.push_back(flag);
        };
        SetGameLinks(std::move(links));
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.gender = 0;
        m_players.AddPlayer(local, true, true);
    }
    ~DailyLoop() override { SetGameLinks({}); }

    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }
    // Frames until the opening effects have ended: the root takes no input before.
    void Open(CDialogBase& dialog) {
        for (int i = 0; i < 10 && !dialog.IsOpened() && !dialog.IsClosed(); ++i) {
            dialog.Run();
            Frame(50);
        }
        ASSERT_TRUE(dialog.IsOpened());
    }
    std::string Text(const char* name) {
        const auto* label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* c = m_ui.FindControl(name);
        return c != nullptr && c->IsShownFlag();
    }
    bool Enabled(const std::string& name) {
        const Ctl2D::CCtlEventSink* c = m_ui.FindControl(name);
        return c != nullptr && !c->IsDisabled();
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText()) : "";
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& m : sent) {
            ids.push_back(m.GetID());
        }
        return ids;
    }

    void WriteTaskLayout() {
        Write(CDailyTaskDlg::LAYOUT,
              "<Screen><WinMainEffect name=\"WinMainEffect\" x=\"0\" y=\"0\" w=\"300\" h=\"200\">" +
                  Windows({"WinDailyTask", "TaskQelstar", "TaskCupidstar", "NoticeQelstar",
                           "NoticeCupidstar", "WinNotice"}) +
                  Labels({"TaskWinExp", "TaskWinMoneyG", "TaskWinItemNum", "NoticeInfo"}) +
                  "<Label name=\"TaskContent\" x=\"0\" y=\"0\" w=\"60\" h=\"16\" "
                  "labeltext=\"layout\"/>" +
                  Buttons({"AcceptTask", "SubmitTask", "CloseDailyTaskDlg", "NoticeOK"}) +
                  "</WinMainEffect></Screen>");
    }
    void WriteExchangeLayout() {
        std::string rows;
        for (int r = 0; r < 4; ++r) {
            const std::string n = std::to_string(r);
            rows += "<Window name=\"WinAward_" + n + "\" x=\"0\" y=\"0\" w=\"50\" h=\"50\"/>";
            for (const char* label :
                 {"AwardName_", "AwardCurStyle_", "ExchangeANum_", "ExchangeBNum_"}) {
                rows += "<Label name=\"" + std::string(label) + n +
                        "\" x=\"0\" y=\"0\" w=\"60\" h=\"16\"/>";
            }
            rows += "<Window name=\"Exchange_" + n + "\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>";
        }
        Write(CExchangeAwardDlg::LAYOUT,
              "<Screen><WinMainEffect name=\"WinMainEffect\" x=\"0\" y=\"0\" w=\"300\" h=\"200\">" +
                  Windows({"WinExchangeAward", "WinNotice"}) +
                  Labels({"CurExchangeANum", "CurExchangeBNum", "NoticeInfo"}) + rows +
                  "</WinMainEffect></Screen>");
    }

    CPlayerInfoMgr    m_players;
    std::vector<CMsg> sent;
    std::vector<int>  flags;
};

// --- daily task -------------------------------------------------------------------------------

class DailyTask : public DailyLoop {
protected:
    DailyTask() { WriteTaskLayout(); }
};

TEST_F(DailyTask, TheRecordAndTheRewardKindDecideWhatShows) {
    const struct {
        const char* name;
        int32_t     id;        // the dialog's task
        int32_t     recorded;  // the slot's code
        uint8_t     accepted, state, kind;
        const char* content;
        const char* item;
        bool        star, heart, accept, submitShown, submitEnabled;
    } cases[] = {
        {"no task: the layout's text", -1, -1, 0, 0, 0, "layout", "玛利沃之星 X 1", true, false,
         true, false, false},
        {"an id outside 1..499 names no slot", 512, 512, 1, 1, 1, "layout", "vudu X 1", false, true,
         true, false, false},
        {"offered", 117, 117, 0, 0, 1, "text", "vudu X 1", false, true, true, false, false},
        {"accepted, not finished", 117, 117, 1, 0, 0, "text", "玛利沃之星 X 1", true, false, false,
         true, false},
        {"finished", 117, 117, 1, 1, 3, "text", "", false, false, false, true, true},
        {"handed in stays off", 117, 117, 1, 2, 0, "text", "玛利沃之星 X 1", true, false, false,
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_players.ResetMissionSlots();
        if (c.recorded >= 0 && c.recorded < 500) {
            MissionSlot& slot = m_players.GetMissionSlot(static_cast<size_t>(c.recorded / 100));
            slot.code         = c.recorded;
            std::strcpy(slot.text, "text");
            slot.done     = c.accepted;
            slot.progress = c.state;
        }
        m_players.m_houseTaskMark = c.kind;
        CDailyTaskDlg dialog(c.id);
        Open(dialog);  // the frames after: the buttons follow the record
        EXPECT_EQ(Text("TaskContent"), c.content);
        EXPECT_EQ(Text("TaskWinExp"), "75 经验值");
        EXPECT_EQ(Text("TaskWinItemNum"), c.item);
        EXPECT_EQ(Shown("TaskQelstar"), c.star);
        EXPECT_EQ(Shown("TaskCupidstar"), c.heart);
        EXPECT_EQ(Shown("AcceptTask"), c.accept);
        EXPECT_EQ(Shown("SubmitTask"), c.submitShown);
        EXPECT_EQ(Enabled("SubmitTask"), c.submitEnabled);
    }
}

TEST_F(DailyTask, AnswersSayWhatTheServerDid) {
    CDailyTaskDlg dialog(205);
    dialog.Run();
    dialog.OnAccept();
    dialog.OnSubmit();
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_TASK_ACCEPT, MSG_TASK_SUBMIT}));
    sent.clear();
    dialog.OnMsg(&MsgWriter(MSG_TASK_SUBMIT_ACK).i32(2).u8(0).Get());
    EXPECT_EQ(BoxText(), "任务已经完成，不能重复接受．");
    dialog.OnMsg(&MsgWriter(MSG_TASK_SUBMIT_ACK).i32(0).u8(1).Get());
    EXPECT_EQ(Text("NoticeInfo"), "任务完成,获得物品【vudu】,请到兑换界面查看.");
    EXPECT_FALSE(Shown("WinDailyTask"));
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_TASK_MARKS_REQUEST, MSG_PLAYER_INFO_REQUEST}));
    CMsg shortOne = IntsMsg(MSG_TASK_SUBMIT_ACK, {1});  // no token byte: nothing
    dialog.OnMsg(&shortOne);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_FALSE(dialog.IsClosed());
    CMsg accepted = IntsMsg(MSG_TASK_ACCEPT_ACK, {0});
    dialog.OnMsg(&accepted);
    EXPECT_EQ(BoxText(), "任务已接受");
    EXPECT_EQ(sent.back().GetID(), MSG_TASK_MARKS_REQUEST);
}

// --- award exchange ---------------------------------------------------------------------------

TEST(ExchangeAwardList, EachGenderSeesItsRowsAndTheSharedOnesInTableOrder) {
    CExchangeAwardList list;
    ASSERT_EQ(list.GetFemaleRows().size(), 26u);
    ASSERT_EQ(list.GetMaleRows().size(), 26u);
    std::vector<uint8_t> female, expected;
    for (const ExchangeAwardRow& row : ExchangeAwardTable()) {
        if (row.gender != EXCHANGE_MALE) {
            expected.push_back(row.number);
        }
        EXPECT_TRUE(row.days != -1 || row.count != -1) << int(row.number);
        EXPECT_LE(row.starPrice, 80);
        EXPECT_LE(std::strlen(Gbk(row.name).c_str()), 42u);
    }
    for (const ExchangeAwardRow& row : list.GetFemaleRows()) {
        female.push_back(row.number);
    }
    EXPECT_EQ(female, expected);
    std::vector<bool> seen(43);
    for (const ExchangeAwardRow& row : ExchangeAwardTable()) {
        ASSERT_TRUE(row.number >= 1 && row.number <= 42 && !seen[row.number]) << int(row.number);
        seen[row.number] = true;
    }
}

TEST(ExchangeAwardDlg, TheScrollRangeStepsByTwo) {
    const struct {
        int32_t rows, maximum;
    } cases[] = {{0, 0}, {3, 0}, {4, 0}, {5, 2}, {26, 22}, {27, 24}};
    for (const auto& c : cases) {
        EXPECT_EQ(CExchangeAwardDlg::ScrollMaximum(c.rows), c.maximum) << c.rows;
    }
}

class AwardExchange : public DailyLoop {
protected:
    AwardExchange() { WriteExchangeLayout(); }
    CExchangeAwardList m_list;
};

TEST_F(AwardExchange, PagesShowFourRowsAndWhatThePlayerCanAfford) {
    Local().starTokens  = 5;
    Local().heartTokens = 0;
    CExchangeAwardDlg dialog;
    ASSERT_EQ(dialog.GetRows().size(), 26u);
    EXPECT_EQ(dialog.GetRows()[0].gender, EXCHANGE_FEMALE) << "a female player's copy";
    Open(dialog);
    dialog.DrawAwardPage(22);  // the last position: rows 22-25
    for (int32_t k = 0; k < 4; ++k) {
        const ExchangeAwardRow& row = dialog.GetRows()[static_cast<size_t>(22 + k)];
        SCOPED_TRACE(k);
        EXPECT_EQ(Text(("AwardName_" + std::to_string(k)).c_str()), row.name);
        const bool affordable = row.starPrice <= 5 && row.heartPrice == 0;
        EXPECT_EQ(Enabled("Exchange_" + std::to_string(k)), affordable);
    }
    dialog.OnExchange(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].GetID(), MSG_AWARD_EXCHANGE);
    EXPECT_EQ(sent[0].GetBody()[0], dialog.GetRows()[23].number);

    for (const int32_t result : {0, -2}) {  // -2 says the same as 0
        sent.clear();
        CMsg msg = IntsMsg(MSG_AWARD_EXCHANGE_ACK, {result});
        dialog.OnMsg(&msg);
        EXPECT_EQ(BoxText(), "物品已通过邮件发送到您的邮箱") << result;
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});
    }
    CMsg refused = IntsMsg(MSG_AWARD_EXCHANGE_ACK, {-1});
    dialog.OnMsg(&refused);
    EXPECT_EQ(BoxText(), "不能兑换");
    CMsg info(MSG_PLAYER_INFO);
    Local().heartTokens = 40;
    dialog.OnMsg(&info);
    EXPECT_EQ(Text("CurExchangeBNum"), "vudu x 40");
}

// --- activity ---------------------------------------------------------------------------------

class Activity : public DailyLoop {
protected:
    Activity() {
        m_prizes.SetCacheDir(m_dir.Path());
        Write(
            CActDlg::LAYOUT,
            "<Screen><WinMainEffect name=\"WinMainEffect\" x=\"0\" y=\"0\" w=\"300\" h=\"200\">" +
                Windows({"ActDlg", "ActDlg_Sel", "ActDlg_Event", "MoShiClass", "GetPrize"}) +
                Buttons({"ActSelBtn1", "ActSelBtn2", "ActSelBtn3", "ActSelBtn4", "act1", "act2"}) +
                Labels({"LabelActSelTime1", "LabelActSelTime2", "LabelActSelTime3",
                        "LabelActSelTime4", "LabelTimeStart", "LabelTimeSect", "LabelLevel",
                        "Labelziyou", "degreedata2", "degreedata3", "Labelidx"}) +
                "</WinMainEffect></Screen>");
    }
    // n activities of three prizes each; activity a's prize p has female item 200000 + 10a + p.
    void Load(int32_t n) {
        ActPrizeData data;
        data.header = "T";
        for (int32_t a = 0; a < n; ++a) {
            ActInfo info;
            info.startDate = a == 1 ? "2026" : "20261201";
            info.endDate   = "20261231";
            info.startHour = 18;
            info.endHour   = 22;
            info.minLevel  = 5;
            for (int32_t p = 0; p < 3; ++p) {
                ActPrize prize;
                prize.amount      = 10 * (p + 1);
                prize.femaleItem  = 200000 + 10 * a + p;
                prize.kind2Amount = p;
                info.prizes.push_back(prize);
            }
            data.activities.push_back(info);
        }
        const std::vector<uint8_t> file = WriteActPrizeFile(data);
        std::ofstream(m_prizes.GetFilePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        ASSERT_TRUE(m_prizes.LoadDefaultFile());
    }
    CActPrizeMgr m_prizes;
};

TEST_F(Activity, TheButtonsLeaveTheLastActivityOut) {
    for (const int32_t n : {0, 1, 3, 6}) {
        SCOPED_TRACE(n);
        Load(n);
        CActDlg dialog;
        Open(dialog);
        for (int32_t i = 1; i <= 4; ++i) {
            EXPECT_EQ(Enabled("ActSelBtn" + std::to_string(i)), i <= std::min(n - 1, 4)) << i;
        }
    }
    Load(6);
    CActDlg dialog;
    dialog.Run();
    EXPECT_EQ(Text("LabelActSelTime1"), "2026.12.01~2026.12.31");
    EXPECT_EQ(Text("LabelActSelTime2"), "2026~2026.12.31") << "a short date gives what it has";
    EXPECT_EQ(Text("LabelTimeSect"), "开始时段:18:00 ~ 22:00");
    EXPECT_EQ(Text("LabelLevel"), "等级限制:5级以上玩家");
    dialog.OnSelectActivity(2);
    EXPECT_EQ(dialog.GetCurrentActivity(), 1);
    EXPECT_TRUE(Shown("ActDlg_Event"));
    dialog.OnSelectActivity(3);  // switches the panels, keeps the view
    EXPECT_EQ(dialog.GetCurrentActivity(), 1);
    EXPECT_EQ(dialog.GetExchangeActivity(), 1);
}

TEST_F(Activity, PrizesWrapExchangeAndTheWonPrizeIsTheExchangedActivitys) {
    Load(3);
    CActDlg dialog;
    dialog.Run();
    dialog.ShowSecondActivity();
    dialog.OnPrevPrize();
    EXPECT_EQ(dialog.GetPrizeIndex(), 2) << "prev at 0 of 3";
    EXPECT_EQ(Text("Labelidx"), "奖品3");
    dialog.OnNextPrize();
    EXPECT_EQ(dialog.GetPrizeIndex(), 0) << "next at 2 of 3";
    dialog.OnNextPrize();
    dialog.OnNextPrize();
    dialog.OnPrizeListSelect(2);  // no such row yet: the kind follows the index
    EXPECT_EQ(dialog.GetExchangeKind(), 2);
    sent.clear();
    dialog.OnConfirmExchange();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ACT_PRIZE_CHOICE});
    int32_t fields[3] = {};
    std::memcpy(fields, sent[0].GetBody(), sizeof fields);
    EXPECT_EQ(std::vector<int32_t>(fields, fields + 3), (std::vector<int32_t>{1, 2, 2}));

    // The award button names one of the prize's three items: the first when none is chosen.
    sent.clear();
    dialog.OnAwardSP();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ACT_PRIZE_CHOICE});
    std::memcpy(fields, sent[0].GetBody(), sizeof fields);
    EXPECT_EQ(std::vector<int32_t>(fields, fields + 3), (std::vector<int32_t>{1, 6, 0}));

    dialog.OnMsg(&MsgWriter(MSG_ACT_PRIZE_WON).i32(0).str(std::string(70, 'a')).Get());
    EXPECT_EQ(dialog.GetWonItem(), 200012) << "the second activity's prize, not the first's";
    EXPECT_EQ(dialog.GetPrizeName().size(), 63u);

    // Every exchange answer asks for the counts again, a refusal too.
    for (const int32_t result : {0, 1, -3, 7}) {
        sent.clear();
        dialog.OnMsg(&MsgWriter(MSG_ACT_PRIZE_CHOICE_ACK).i32(result).i32(2).str("x").Get());
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ACT_PROGRESS_REQUEST}) << result;
    }
    EXPECT_EQ(BoxText(), "您今天已经兑换过了奖品，请明天兑换吧~");
}

TEST_F(Activity, EarlyRepliesRunOneAFrameInOrder) {
    Load(2);
    CActDlg dialog;
    CMsg    first  = IntsMsg(MSG_ACT_PROGRESS, {0, 3004005});
    CMsg    second = IntsMsg(MSG_ACT_PROGRESS, {0, 1002003});
    dialog.OnMsg(&first);
    dialog.OnMsg(&second);
    EXPECT_EQ(dialog.GetHeldCount(), 2u);
    dialog.Run();  // Create: nothing handled yet
    EXPECT_EQ(Text("Labelziyou"), "");
    dialog.Run();
    EXPECT_EQ(dialog.GetHeldCount(), 1u);
    EXPECT_EQ(Text("Labelziyou"), "完成: 3盘");
    EXPECT_EQ(Text("degreedata2"), "完成: 4盘");
    EXPECT_EQ(Text("degreedata3"), "完成: 5盘");
    CMsg third = IntsMsg(MSG_ACT_PROGRESS, {0, 9});
    dialog.OnMsg(&third);  // behind the one still waiting
    EXPECT_EQ(Text("Labelziyou"), "完成: 3盘");
    dialog.Run();
    EXPECT_EQ(Text("Labelziyou"), "完成: 1盘");
    dialog.Run();
    EXPECT_EQ(Text("degreedata3"), "完成: 9盘");
    EXPECT_EQ(dialog.GetHeldCount(), 0u);
}

// A server that floods the dialog with replies while it builds: the line holds a bounded few,
// the first ones that came, and they still run one a frame.
TEST_F(Activity, AFloodOfEarlyRepliesKeepsTheFirstFewAndTheyStillRun) {
    Load(2);
    CActDlg dialog;
    CMsg    first = IntsMsg(MSG_ACT_PROGRESS, {0, 3004005});
    dialog.OnMsg(&first);
    CMsg flood = IntsMsg(MSG_ACT_PROGRESS, {0, 9});
    for (int32_t n = 0; n < 100000; ++n) {
        dialog.OnMsg(&flood);
    }
    EXPECT_EQ(dialog.GetHeldCount(), CActDlg::HELD_REPLIES);
    dialog.Run();  // Create
    dialog.Run();
    EXPECT_EQ(Text("Labelziyou"), "完成: 3盘") << "the first reply is kept and runs first";
    for (size_t frame = 0; frame < CActDlg::HELD_REPLIES && dialog.GetHeldCount() > 0; ++frame) {
        dialog.Run();
    }
    EXPECT_EQ(dialog.GetHeldCount(), 0u);
    EXPECT_EQ(Text("degreedata3"), "完成: 9盘");
}

class ActivityScript : public Activity {
protected:
    ActivityScript() { m_instance.SetNetHandler(CreateWirelink()); }
    ~ActivityScript() override { m_instance.GetNetHandler()->Close(); }
    CInstanceMgr m_instance;
};

TEST_F(ActivityScript, TheListComesInChunksAndEveryExchangeAnswerAsksForTheCounts) {
    SetGameLinks(ConnectionLinks());
    CTestServer              server(ScriptFile("activity.lua"));
    std::unique_ptr<CActDlg> dialog;
    std::vector<std::string> headers, boxes;
    int                      exchanges = 0;
    const auto               ask       = [&] {
        headers.push_back(m_prizes.GetHeader());
        GameSend(MakeActPrizeRequest(), 1);
    };
    m_instance.GetNetHandler()->AddHandler([&](CMsg& msg) {
        msg.Clear();
        if (msg.GetID() == MSG_ACT_PRIZE_FILE) {
            const bool wasReceiving = m_prizes.IsReceiving();
            m_prizes.ReceiveFileChunk(msg);
            if (wasReceiving || m_prizes.IsReceiving()) {
                if (!m_prizes.IsReceiving()) {
                    ask();  // the transfer has landed
                }
                return;
            }
            if (headers.size() < 3) {
                ask();  // a list in one chunk has landed
            } else {
                dialog = std::make_unique<CActDlg>();  // the list is current
                Open(*dialog);
            }
            return;
        }
        ASSERT_NE(dialog, nullptr);
        dialog->OnMsg(&msg);
        boxes.push_back(BoxText());
        if (msg.GetID() == MSG_ACT_PROGRESS ||
            (msg.GetID() == MSG_ACT_PRIZE_CHOICE_ACK && exchanges < 7)) {
            if (exchanges++ < 7) {
                dialog->OnConfirmExchange();
            }
        }
    });
    RunScriptSession(server, *m_instance.GetNetHandler(), ask);
    EXPECT_EQ(headers, (std::vector<std::string>{"", "A0001", "A0002"}));
    EXPECT_EQ(m_prizes.GetActivityCount(), 2);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text("Labelziyou"), "完成: 3盘");
    EXPECT_EQ(dialog->GetWonItem(), 1101) << "a female player's item";
    EXPECT_EQ(dialog->GetPrizeName(), Gbk("花蕾吉他"));
    ASSERT_EQ(boxes.size(), 14u);
    EXPECT_EQ(boxes[1], "活动魅力值奖励兑换成功");
    EXPECT_EQ(boxes[2], "系统已送出奖品，请去邮箱查看");
    EXPECT_EQ(boxes[7], "您今天已经兑换过了奖品，请明天兑换吧~");
    EXPECT_EQ(boxes[9], "很抱歉，您已兑换过当天的奖品了，不能再次兑换");
    EXPECT_EQ(boxes[13], "很抱歉，未找到此活动");
}

// --- rank reward ------------------------------------------------------------------------------

TEST(RankRewardDlg, ATooltipHasOnlyTheLinesItsEntryFills) {
    RankRewardEntry forever;
    forever.name = "A";
    EXPECT_EQ(GbkToUtf8(CRankRewardDlg::TipText(forever)), "A\n期限：永久\n");
    RankRewardEntry timed;
    timed.name  = "B";
    timed.days  = 7;
    timed.count = 2;
    EXPECT_EQ(GbkToUtf8(CRankRewardDlg::TipText(timed)), "B\n期限：7天\n个数：2\n");
}

TEST_F(DailyLoop, TheRankRewardTextFollowsThePackChosenLast) {
    CRankRewardDlg dialog;
    dialog.OnPackButton(CRankRewardDlg::WEEKLY_PACK);
    dialog.OnPackButton(CRankRewardDlg::MONTHLY_PACK);
    dialog.OnPackButton(CRankRewardDlg::WEEKLY_PACK);
    dialog.OnDraw();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3].GetID(), MSG_RANK_REWARD_DRAW);
    EXPECT_EQ(flags[3], 0);
    CMsg ok = IntsMsg(MSG_RANK_REWARD_DRAW_ACK, {0});
    dialog.OnMsg(&ok);
    EXPECT_EQ(BoxText(), "恭喜您获得了优胜礼包！请去邮件中查收礼包！");

    MsgWriter list(MSG_RANK_REWARD_LIST);
    list.i32(0);
    for (int32_t i = 0; i < CRankRewardDlg::ENTRIES; ++i) {
        list.i32(1101 + i).i16(-1).i16(static_cast<int16_t>(i == 0 ? -1 : 30));
        list.bytes(std::vector<uint8_t>(51, 'n'));  // a name field with no terminator: cut at 50
    }
    dialog.OnMsg(&list.Get());
    EXPECT_EQ(dialog.GetEntries()[5].code, 1106);
    EXPECT_EQ(dialog.GetEntries()[0].name.size(), 50u);
    EXPECT_EQ(dialog.GetEntries()[0].days, -1);
    CMsg          shortList = list.Truncated(1);
    const int32_t before    = dialog.GetEntries()[1].code;
    dialog.OnMsg(&shortList);
    EXPECT_EQ(dialog.GetEntries()[1].code, before) << "a short list changes nothing";
}

// --- against the test server's scripts ----------------------------------------------------------

class DailyLoopScript : public DailyLoop {
protected:
    DailyLoopScript() {
        m_instance.SetNetHandler(CreateWirelink());
        WriteTaskLayout();
        WriteExchangeLayout();
    }
    ~DailyLoopScript() override { m_instance.GetNetHandler()->Close(); }

    // Runs the script: the first action once connected, each next one after a reply, which
    // goes to `dialog` first; the box's text after each reply is kept.
    void Run(const char* script, const TestServerOptions& options, CDialogBase& dialog,
             std::deque<std::function<void()>> actions) {
        SetGameLinks(ConnectionLinks());
        CTestServer server(ScriptFile(script), options);
        m_instance.GetNetHandler()->AddHandler([&](CMsg& msg) {
            msg.Clear();
            dialog.OnMsg(&msg);
            boxes.push_back(BoxText());
            if (!actions.empty()) {
                const std::function<void()> next = std::move(actions.front());
                actions.pop_front();
                next();
            }
        });
        RunScriptSession(server, *m_instance.GetNetHandler(), [&] {
            const std::function<void()> first = std::move(actions.front());
            actions.pop_front();
            first();
        });
    }

    CInstanceMgr             m_instance;
    std::vector<std::string> boxes;
};

TEST_F(DailyLoopScript, TasksAreAcceptedHandedInAndExchangedForEveryAnswer) {
    MissionSlot& slot = m_players.GetMissionSlot(1);
    slot.code         = 117;
    slot.done         = 1;
    slot.progress     = 1;
    CExchangeAwardList list;
    CDailyTaskDlg      task(117);
    CExchangeAwardDlg  exchange;
    Open(task);
    // One dialog takes every reply: the exchange answers its own and the hand-ins alike.
    struct CBoth : CDialogBase {
        CDailyTaskDlg*     task;
        CExchangeAwardDlg* exchange;
        void               OnMsg(CMsg* msg) override {
            if (msg->GetID() == MSG_AWARD_EXCHANGE_ACK) {
                              exchange->OnMsg(msg);
            } else {
                              task->OnMsg(msg);
            }
        }
    } both;
    both.task                          = &task;
    both.exchange                      = &exchange;
    const std::function<void()> accept = [&] { task.OnAccept(); };
    const std::function<void()> submit = [&] { task.OnSubmit(); };
    // The exchange takes the dialog layer once the task window has had its say: a layout loaded
    // there replaces the one before it, and the task window's controls with it.
    std::string                 notice;
    const std::function<void()> trade = [&] {
        if (!exchange.IsOpened()) {
            notice = Text("NoticeInfo");
            Open(exchange);
        }
        exchange.OnExchange(0);
    };
    TestServerOptions           options;
    options.params = {{"row", std::to_string(exchange.GetRows()[0].number)}};
    Run("daily_tasks.lua", options, both,
        {accept, accept, accept, submit, submit, submit, trade, trade, trade});
    EXPECT_EQ(boxes,
              (std::vector<std::string>{
                  "任务已接受", "任务已接受", "任务已接受", "任务未完成",
                  "任务已经完成，不能重复接受．", "任务已经完成，不能重复接受．",
                  "物品已通过邮件发送到您的邮箱", "物品已通过邮件发送到您的邮箱", "不能兑换"}));
    EXPECT_EQ(notice, "任务完成,获得物品【vudu】,请到兑换界面查看.");
}

TEST_F(DailyLoopScript, TheRankRewardListAndEveryDrawAnswer) {
    CRankRewardDlg                    dialog;
    std::deque<std::function<void()>> actions = {[&] { dialog.OnPackButton(1); }};
    for (int i = 0; i < 7; ++i) {
        actions.push_back([&] { dialog.OnDraw(); });
    }
    Run("rank_reward.lua", {}, dialog, std::move(actions));
    ASSERT_EQ(boxes.size(), 8u);
    EXPECT_EQ(dialog.GetEntries()[0].days, -1);
    EXPECT_EQ(GbkToUtf8(CRankRewardDlg::TipText(dialog.GetEntries()[0])), "奖品0\n期限：永久\n");
    EXPECT_EQ(GbkToUtf8(CRankRewardDlg::TipText(dialog.GetEntries()[2])),
              "奖品2\n期限：30天\n个数：2\n");
    EXPECT_EQ(boxes[1], "恭喜您获得了优胜礼包！请去邮件中查收礼包！");
    EXPECT_EQ(boxes[2], "您今天已经领过礼包了，请下次再来！");
    EXPECT_EQ(boxes[6],
              "您没有进入综合排行前100名，请继续努力！每个月的第一个周五，只要您进入综合排行的前100"
              "名，可以领取一次 明星礼包！");
    EXPECT_EQ(boxes[7], boxes[6]) << "an unknown result shows nothing new";
}

}  // namespace
