/*
 * Runs the rainbow mission dialog as a view of one RainbowState, which lives in the player manager
 * and outlasts the window. Create binds the controls and calls Refresh, which picks the panel and
 * buttons from the state's accepted and stage fields. A click mostly opens a question through Ask,
 * and the answer goes to a sender; apart from the chosen transform kind, the state changes only
 * when a reply arrives. OnMsg hands each reply to its handler, which checks it, updates the state,
 * repaints and reports the outcome. Update keeps the cooldown text moving between replies.
 */
#include "dialog/rainbow/RainbowDlg.h"

#include <cstdio>

#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/rainbow/RainbowSenders.h"
#include "dialog/task/TaskDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/UIPicMgr.h"

namespace {

// Alternatives for the same place: Refresh hides all four and then shows at most one.
constexpr const char* RAINBOW_PANELS[] = {"RainbowTransformBGRoot", "RainbowMissionABGRoot",
                                          "RainbowMissionBBGRoot", "RainbowMissionCompletedBGRoot"};
// The order carries meaning: a box's index is the value stored in state->kind, 0 for free, 1 for G
// money and 2 for M money.
constexpr const char* RAINBOW_TRANSFORM_BOXES[] = {
    "RainbowDlg_Free_Transform_chk", "RainbowDlg_GB_Transform_chk", "RainbowDlg_MB_Transform_chk"};
// Every control the dialog drives besides the cups; one the layout lacks is logged and skipped.
constexpr const char* RAINBOW_CONTROLS[] = {
    "RainbowDlg_Close",
    "RainbowTransformBGRoot",
    "RainbowDlg_Transform",
    "RainbowBaseBG",
    "RainbowBaseAddBG",
    "RainbowMissionABGRoot",
    "RainbowMissionBBGRoot",
    "RainbowMissionCompletedBGRoot",
    "RainbowMissionNumBG",
    "RainbowMissionBG",
    "RainbowHortationBG",
    "RainbowDlg_FastMissionA_GB_chk",
    "RainbowDlg_FastMissionB_GB_chk",
    "RainbowDlg_Mission_FastA",
    "RainbowDlg_Mission_FastB",
    "RainbowFastCostABG",
    "RainbowFastCostBBG",
    "RainbowDlg_Mission_Accept",
    "RainbowDlg_Mission_Submission",
    "RainbowDlg_Mission_Save",
    "RainbowDlg_Mission_Reload",
    "RainbowDlg_Add",
    "RainbowTimeBG",
    "RainbowDlgRedTimesBG",
    "RainbowNowCupMission",
    "RainbowNextCupMission",
    "RainbowNowCupBG",
    "RainbowNextCupBG",
    "RainbowDlg_Free_Transform_chk",
    "RainbowDlg_GB_Transform_chk",
    "RainbowDlg_MB_Transform_chk",
};

// Asked for again at each use instead of being kept, because the manager may be absent. Callers
// must handle null.
RainbowState* RainbowStateOf() {
    return g_pPlayerInfoMgr != nullptr ? &g_pPlayerInfoMgr->m_rainbow : nullptr;
}

// The text with its one "%d" filled in, in GBK.
std::string RainbowFormat(const char* utf8Format, int32_t value) {
    // Searching the converted text is sound because '%' is below the range of GBK trail bytes, so
    // it cannot be half of a character. "%dM" with 30 becomes "30M"; a text without the mark comes
    // back unchanged.
    std::string  text = Gbk(utf8Format);
    const size_t at   = text.find("%d");
    if (at != std::string::npos) {
        text.replace(at, 2, std::to_string(value));
    }
    return text;
}

std::string RainbowNumber(int32_t value) {
    return std::to_string(value);
}

// The failure texts of the replies by result code; codes not listed show nothing.
struct RainbowFailure {
    int32_t     code;
    const char* text;
};
// The codes are private to each reply, so the tables cannot be shared: -4 is a database error
// here, but too few M coins for a submission.
constexpr RainbowFailure RAINBOW_ACCEPT_FAILURES[] = {{-1, "任务颜色错误"},
                                                      {-2, "当前没刷到这个颜色的任务"},
                                                      {-3, "该任务已经接受"},
                                                      {-4, "数据库错误"}};
constexpr RainbowFailure RAINBOW_SUBMIT_FAILURES[] = {
    {-1, "任务颜色错误"},         {-2, "当前没刷到这个颜色的任务"},
    {-3, "任务未完成"},           {-4, "M币不足"},
    {-5, "数据库错误"},           {-6, "当前未接受到这个颜色的任务"},
    {-7, "当前做的不是该小任务"}, {-8, "该任务已提交"},
    {-9, "小任务编号不对"}};
constexpr RainbowFailure RAINBOW_RESET_FAILURES[] = {
    {-1, "数据库错误"}, {-2, "M币不足"}, {-3, "今天任务已完成"}, {-4, "当前没有接任务"}};
constexpr RainbowFailure RAINBOW_TRANSFORM_FAILURES[] = {
    {-1, "刷新失败"},   {-2, "M币不足"},        {-3, "当前任务已接"}, {-4, "冷却时间未到"},
    {-5, "数据库错误"}, {-6, "已经是最高任务"}, {-7, "GB不够"},       {-8, "刷新方式不对"}};
constexpr RainbowFailure RAINBOW_SKIP_FAILURES[] = {
    {-1, "数据库错误"}, {-2, "M币不足"}, {-3, "冷却时间已过"}};
constexpr RainbowFailure RAINBOW_KEEP_FAILURES[] = {
    {-1, "数据库错误"}, {-2, "M币不足"}, {-3, "当前任务已接"}, {-4, "颜色不对，紫色不需要保留"}};

// Taking the array by reference lets its length come from the table itself, so rows can be added
// without touching the callers.
template <size_t N>
void RainbowShowFailure(const RainbowFailure (&table)[N], int32_t result) {
    for (const RainbowFailure& row : table) {
        if (row.code == result) {
            dailyui::Box(row.text);
            return;
        }
    }
}

// Call this after the last read, since it reports on all reads so far. The handlers put it first
// in their conditions so that a short reply is logged even when there is no state.
bool RainbowShort(const CMsg& msg) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("rainbow reply %u is short; ignored", msg.GetID());
        return true;
    }
    return false;
}

}  // namespace

// The last box kept in m_ownBox is passed along with the layout, so the question or notice this
// dialog opened is dealt with at the same time.
CRainbowDlg::~CRainbowDlg() {
    dailyui::CloseDialogLayout(*this, m_ownBox);
}

// A start of 0 means no cooldown and gives "00:0:0". With start 1000, 2 minutes and now 31000,
// 30000 of 120000 ms have passed, leaving 90 seconds, shown as "00:1:30".
std::string CRainbowDlg::CooldownText(uint32_t start, int32_t minutes, uint32_t now) {
    uint32_t shown = 0;
    if (start != 0) {
        // Unsigned throughout, so a clock that wrapped since the start still counts right.
        const uint32_t total     = static_cast<uint32_t>(minutes) * 60000u;
        const uint32_t remaining = total - (now - start);
        // Once the time is up the subtraction wraps to a huge number, which fails this test and
        // leaves 0 showing. A length of 0 minutes fails it at any time, which is how the handlers
        // clear the display by resetting cooldownMinutes alone.
        if (remaining < total) {
            shown = remaining / 1000u;
        }
    }
    char text[32] = {};
    std::snprintf(text, sizeof text, "00:%u:%u", shown / 60u, shown % 60u);
    return text;
}

// Missing pictures are only logged, because the dialog still works without them. A missing layout
// ends the setup, as there would be no controls to bind.
void CRainbowDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the rainbow dialog shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    for (const char* name : RAINBOW_CONTROLS) {
        if (dailyui::Find(name) == nullptr) {
            MRV_LOG_WARNING("the rainbow dialog's layout has no %s; skipped", name);
        }
    }
    SetCancelControl(dailyui::Bind("RainbowDlg_Close", [this] { OnClose(); }));
    // The value is captured by copy, so each box keeps its own number after the loop has moved on.
    // Values run from 1 and the array from 0.
    for (int32_t value = 1; value <= 3; ++value) {
        dailyui::Bind(RAINBOW_TRANSFORM_BOXES[value - 1],
                      [this, value] { OnTransformKind(value); });
    }
    dailyui::Bind("RainbowDlg_Transform", [this] { AskTransform(); });
    dailyui::Bind("RainbowDlg_FastMissionA_GB_chk", [this] {
        OnFastCheck("RainbowDlg_FastMissionA_GB_chk", "RainbowDlg_Mission_FastA");
    });
    dailyui::Bind("RainbowDlg_FastMissionB_GB_chk", [this] {
        OnFastCheck("RainbowDlg_FastMissionB_GB_chk", "RainbowDlg_Mission_FastB");
    });
    // Both stay disabled until OnFastCheck sees the matching box ticked.
    dailyui::Enable("RainbowDlg_Mission_FastA", false);
    dailyui::Enable("RainbowDlg_Mission_FastB", false);
    dailyui::Bind("RainbowDlg_Mission_FastA", [this] { AskSubmit(true); });
    dailyui::Bind("RainbowDlg_Mission_FastB", [this] { AskSubmit(true); });
    dailyui::Bind("RainbowDlg_Mission_Submission", [this] { AskSubmit(false); });
    // Accepting costs nothing, so it is sent without a question. The colour is read at the click,
    // not when the dialog was built.
    dailyui::Bind("RainbowDlg_Mission_Accept", [] {
        if (const RainbowState* const state = RainbowStateOf()) {
            SendRainbowAccept(state->colour);
        }
    });
    dailyui::Bind("RainbowDlg_Mission_Save", [this] {
        // Looked up at the click, so the question quotes the price the state holds at that moment.
        // Without a state it quotes 0.
        const RainbowState* const state = RainbowStateOf();
        Ask(RainbowFormat(
                "是否愿意花费%dM币保留当前进度？第二天可以从保留处继续变幻任务直到红色为止哦！",
                state != nullptr ? state->keepCost : 0),
            [](int32_t answer) { AnswerRainbowPaid(answer, MSG_RAINBOW_KEEP); });
    });
    dailyui::Bind("RainbowDlg_Mission_Reload", [this] {
        const RainbowState* const state = RainbowStateOf();
        Ask(RainbowFormat("重置任务需要花费%dM币,是否继续?",
                          state != nullptr ? state->keepCost : 0),
            [](int32_t answer) { AnswerRainbowPaid(answer, MSG_RAINBOW_RESET); });
    });
    dailyui::Bind("RainbowDlg_Add", [this] {
        const RainbowState* const state = RainbowStateOf();
        Ask(RainbowFormat("是否花费%dM币跳过等待时间？", state != nullptr ? state->skipCost : 0),
            [](int32_t answer) { AnswerRainbowPaid(answer, MSG_RAINBOW_SKIP_WAIT); });
    });
    // Only cups the layout has are entered, so Refresh can walk the maps without testing for null.
    // Their absence is not logged, as they are not in RAINBOW_CONTROLS.
    for (int32_t i = 0; i < COLOURS; ++i) {
        const std::string n = std::to_string(i);
        if (auto* c = dailyui::Find("RainbowCup" + n + "BG")) {
            m_cups[i] = c;
        }
        if (auto* c = dailyui::Find("RainbowNowCup" + n + "BG")) {
            m_nowCups[i] = c;
        }
        if (auto* c = dailyui::Find("RainbowNextCup" + n + "BG")) {
            m_nextCups[i] = c;
        }
    }
    // Comes last because it needs the cup maps filled.
    Refresh();
}

// ShowTimer owns the flag: it stays set while the state has a cooldown start, even after the text
// has reached zero, and drops when that start is 0.
void CRainbowDlg::Update() {
    if (m_timerRunning != 0) {
        ShowTimer();
    }
}

// Also called by Refresh and by the cooldown reply, which is how the ticking begins again after it
// has stopped.
void CRainbowDlg::ShowTimer() {
    const RainbowState* const state = RainbowStateOf();
    if (state == nullptr || state->cooldownStart == 0) {
        dailyui::SetLabelText("RainbowTimeBG", CooldownText(0, 0, 0));
        m_timerRunning = 0;
        return;
    }
    dailyui::SetLabelText("RainbowTimeBG",
                          CooldownText(state->cooldownStart, state->cooldownMinutes, ClockNowMs()));
    m_timerRunning = 1;
}

// Repaints from the state alone and may be called at any time. Handlers must store their new
// values first, since what they change afterwards is not drawn until the next call.
void CRainbowDlg::Refresh() {
    const RainbowState* const state = RainbowStateOf();
    if (state == nullptr) {
        return;
    }
    // A colour past the last lights no cup at all.
    const int32_t colour = state->colour < COLOURS ? state->colour : -1;
    // Colour 2 lights cups 0, 1 and 2 here, then cup 2 in the current row and cup 3 in the next
    // row.
    for (const auto& [i, cup] : m_cups) {
        cup->Show(colour >= i);
    }
    // Emptied first so that a colour without a text does not leave the previous one standing.
    dailyui::SetLabelText("RainbowNowCupMission", "");
    dailyui::SetLabelText("RainbowNextCupMission", "");
    for (const auto& [i, cup] : m_nowCups) {
        cup->Show(i == colour);
    }
    if (colour >= 0 && g_pPlayerInfoMgr != nullptr) {
        dailyui::SetLabelText("RainbowNowCupMission",
                              g_pPlayerInfoMgr->GetColorRewardText(static_cast<uint8_t>(colour)));
    }
    // The test for colour >= 0 is needed because -1 + 1 is 0, which would otherwise light the
    // first cup as the next one.
    for (const auto& [i, cup] : m_nextCups) {
        cup->Show(colour >= 0 && i == colour + 1);
    }
    // The last colour has no successor, so its next text stays empty.
    if (colour >= 0 && colour + 1 < COLOURS && g_pPlayerInfoMgr != nullptr) {
        dailyui::SetLabelText("RainbowNextCupMission", g_pPlayerInfoMgr->GetColorRewardText(
                                                           static_cast<uint8_t>(colour + 1)));
    }

    for (const char* panel : RAINBOW_PANELS) {
        dailyui::Show(panel, false);
    }
    // Nothing accepted yet. The boxes are cleared and the transform button disabled together, so a
    // way of paying has to be picked again before each transform.
    if (state->accepted == 0) {
        dailyui::Show("RainbowTransformBGRoot", true);
        for (const char* box : RAINBOW_TRANSFORM_BOXES) {
            dailyui::Check(box, false);
        }
        dailyui::Enable("RainbowDlg_Transform", false);
        dailyui::Enable("RainbowDlg_Mission_Submission", false);
        dailyui::Enable("RainbowDlg_Mission_Save", true);
        dailyui::Enable("RainbowDlg_Mission_Accept", true);
        dailyui::Enable("RainbowDlg_Mission_Reload", true);
    } else if (state->accepted == 1 && state->stage == 0) {
        dailyui::Show("RainbowMissionABGRoot", true);
        // Rings count from zero in the state and from one on screen: ring 0 shows as 1 and ring 19
        // as 20.
        dailyui::SetLabelText("RainbowMissionNumBG", RainbowNumber(state->ring + 1));
        std::string mission;
        if (g_pPlayerInfoMgr != nullptr) {
            g_pPlayerInfoMgr->GetRainbowMissionText(state->ring, mission);
            dailyui::SetLabelText("RainbowHortationBG",
                                  g_pPlayerInfoMgr->GetSingleRewardText(state->ring));
        }
        dailyui::SetLabelText("RainbowMissionBG", mission);
        dailyui::Check("RainbowDlg_FastMissionA_GB_chk", false);
        dailyui::Enable("RainbowDlg_Mission_FastA", m_fast != 0);
        dailyui::SetLabelText("RainbowFastCostABG", RainbowFormat("%dM", state->fastCost));
        dailyui::Enable("RainbowDlg_Mission_Submission", false);
        dailyui::Enable("RainbowDlg_Mission_Save", false);
        dailyui::Enable("RainbowDlg_Mission_Accept", false);
        dailyui::Enable("RainbowDlg_Mission_Reload", true);
    } else if (state->accepted == 1 && state->stage == 1) {
        // Differs from the previous stage in letting the mission be handed in the ordinary way:
        // the submission button is enabled here.
        dailyui::Show("RainbowMissionBBGRoot", true);
        dailyui::Check("RainbowDlg_FastMissionB_GB_chk", false);
        dailyui::Enable("RainbowDlg_Mission_FastB", m_fast != 0);
        dailyui::SetLabelText("RainbowFastCostBBG", RainbowFormat("%dM", state->fastCost));
        dailyui::Enable("RainbowDlg_Mission_Submission", true);
        dailyui::Enable("RainbowDlg_Mission_Save", false);
        dailyui::Enable("RainbowDlg_Mission_Accept", false);
        dailyui::Enable("RainbowDlg_Mission_Reload", true);
    } else if (state->accepted == 1 && state->stage == 2) {
        // The chain is finished, so all four action buttons are turned off.
        dailyui::Show("RainbowMissionCompletedBGRoot", true);
        for (const char* button : {"RainbowDlg_Mission_Submission", "RainbowDlg_Mission_Save",
                                   "RainbowDlg_Mission_Accept", "RainbowDlg_Mission_Reload"}) {
            dailyui::Enable(button, false);
        }
    }
    ShowTimer();
    dailyui::SetLabelText("RainbowDlgRedTimesBG", RainbowNumber(state->redCount));
}

// Makes the three boxes behave like radio buttons: all are cleared, then the clicked one is ticked
// again, so clicking a ticked box does not untick it. The choice is written to the shared state,
// where AskTransform finds it.
void CRainbowDlg::OnTransformKind(int32_t value) {
    for (const char* box : RAINBOW_TRANSFORM_BOXES) {
        dailyui::Check(box, false);
    }
    RainbowState* const state = RainbowStateOf();
    if (value >= 1 && value <= 3) {
        dailyui::Check(RAINBOW_TRANSFORM_BOXES[value - 1], true);
        if (state != nullptr) {
            state->kind = value - 1;  // 1 free, 2 G money, 3 M money
        }
        dailyui::Enable("RainbowDlg_Transform", true);
    }
    ShowRates();
}

// With base 30 and added 5 the labels read "30%+" and "5%"; with added 0 they read "30%" and
// nothing. If the values cannot be had, both labels keep what they show.
void CRainbowDlg::ShowRates() {
    int32_t base = 0, added = 0;
    if (g_pPlayerInfoMgr == nullptr || !g_pPlayerInfoMgr->GetColorRewardValues(base, added)) {
        return;
    }
    std::string baseText = std::to_string(base) + "%";
    if (added > 0) {
        baseText += "+";
    }
    dailyui::SetLabelText("RainbowBaseBG", baseText);
    dailyui::SetLabelText("RainbowBaseAddBG",
                          added < 1 ? std::string() : std::to_string(added) + "%");
}

// One flag serves both mission panels. AskSubmit reads it later, so it decides what is sent as
// well as which button can be pressed.
void CRainbowDlg::OnFastCheck(const char* box, const char* button) {
    m_fast = dailyui::IsChecked(box) ? 1 : 0;
    dailyui::Enable(button, m_fast != 0);
}

// The request is sent here and not by Close, so code that calls Close directly leaves it out.
void CRainbowDlg::OnClose() {
    GameSend(CMsg(MSG_PURCHASE_REFRESH), 1);
    Close();
}

// Takes text already in GBK. Without a host or a box nothing is asked and onAnswer never runs, so
// nothing is sent either. The answer's meaning is left to the callback, which is called for
// refusals too.
void CRainbowDlg::Ask(const std::string& gbk, std::function<void(int32_t)> onAnswer) {
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(6, 0, 0, 0);
    UI()->SetMessageString(gbk);
    CNoticeDlg* const box = UI()->GetMessageBox();
    if (box == nullptr) {
        return;
    }
    // Kept for the destructor, which hands it to the closing helper.
    m_ownBox = box->GetLife();
    box->m_onAnswer.Add(
        NewDelegateFn<int32_t>([life = GetLife(), onAnswer = std::move(onAnswer)](int32_t answer) {
            if (life.lock() != nullptr) {
                onAnswer(answer);
            }
        }));
}

void CRainbowDlg::AskTransform() {
    const RainbowState* const state = RainbowStateOf();
    if (state == nullptr) {
        return;
    }
    // Copied for the callback, so picking another box while the question is open cannot change
    // what the answer pays for.
    const int32_t kind = state->kind;
    std::string   text;
    int32_t       cost = 0;
    if (kind == 0) {
        text = Gbk("免费的七彩变幻任务,是否继续?");
    } else if ((kind == 1 || kind == 2) && g_pPlayerInfoMgr != nullptr &&
               g_pPlayerInfoMgr->GetColorRewardExtra(cost)) {
        text = RainbowFormat(kind == 1 ? "七彩变幻任务需要花费%dG币,是否继续?"
                                       : "七彩变幻任务需要花费%dM币,是否继续?",
                             cost);
    }
    Ask(text, [kind](int32_t answer) { AnswerRainbowCost(answer, kind); });
}

// The argument only chooses the wording; whether the submission counts as fast comes from m_fast.
// Colour, flag and ring are copied now, so the answer concerns the mission that was on show when
// the question opened, even if a reply changes the state meanwhile.
void CRainbowDlg::AskSubmit(bool fastButton) {
    const RainbowState* const state = RainbowStateOf();
    if (state == nullptr) {
        return;
    }
    const int32_t colour = state->colour;
    const bool    fast   = m_fast != 0;
    const uint8_t ring   = state->ring;
    Ask(Gbk(fastButton ? "快速完成了20环任务，您可以提交任务一次获得所有的奖励"
                       : "提交该任务,是否继续?"),
        [colour, fast, ring](int32_t answer) { AnswerRainbowSubmit(answer, colour, fast, ring); });
}

// --- replies -----------------------------------------------------------------------------------

void CRainbowDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    // Ids not listed are ignored without a log entry.
    switch (msg->GetID()) {
        case MSG_RAINBOW_ACCEPT_ACK:
            OnAcceptAck(*msg);
            break;
        case MSG_RAINBOW_SUBMIT_ACK:
            OnSubmitAck(*msg);
            break;
        case MSG_RAINBOW_RESET_ACK:
            OnResetAck(*msg);
            break;
        // Despite its name this answers the transform. The paid keep, reset and skip have ids of
        // their own.
        case MSG_RAINBOW_PAY_ACK:
            OnTransformAck(*msg);
            break;
        case MSG_RAINBOW_SKIP_WAIT_ACK:
            OnSkipWaitAck(*msg);
            break;
        case MSG_RAINBOW_KEEP_ACK:
            OnKeepAck(*msg);
            break;
        case MSG_RAINBOW_COOLDOWN:
            OnCooldownAck(*msg);
            break;
        default:
            break;
    }
}

// The pattern of the replies with a result: the result comes first and the other fields are read
// only when it is 0, so a refusal that ends after its four bytes is not taken for a short message.
// Nothing is stored until the whole reply has been checked.
void CRainbowDlg::OnAcceptAck(CMsg& msg) {
    int32_t result = 0;
    uint8_t colour = 0;
    msg.ReadData(&result, 4);
    if (!msg.IsBad() && result == 0) {
        MsgReadByte(msg, colour);
    }
    RainbowState* const state = RainbowStateOf();
    if (RainbowShort(msg) || state == nullptr) {
        return;
    }
    if (result != 0) {
        RainbowShowFailure(RAINBOW_ACCEPT_FAILURES, result);
        return;
    }
    state->colour   = colour;
    state->accepted = 1;
    // A newly accepted mission starts at its first ring, shown as 1.
    state->ring     = 0;
    Refresh();
    m_ownBox = dailyui::Box("接受任务成功");
}

// The colour and ring stored are the ones the reply names, not those that were submitted, so the
// state follows the server.
void CRainbowDlg::OnSubmitAck(CMsg& msg) {
    int32_t result = 0;
    uint8_t colour = 0, fast = 0, ring = 0;
    msg.ReadData(&result, 4);
    if (!msg.IsBad() && result == 0) {
        MsgReadByte(msg, colour);
        MsgReadByte(msg, fast);
        MsgReadByte(msg, ring);
    }
    RainbowState* const state = RainbowStateOf();
    if (RainbowShort(msg) || state == nullptr) {
        return;
    }
    if (result != 0) {
        RainbowShowFailure(RAINBOW_SUBMIT_FAILURES, result);
        return;
    }
    state->colour = colour;
    state->ring   = ring;
    state->stage  = (fast == 1 || ring == 20) ? 2 : 0;
    Refresh();
    // Ring 19 is the twentieth counted from zero, and it is the number AskSubmit will pick up for
    // the next submission.
    if (fast == 1) {
        // The chain is done at once: one more submission hands in every ring's reward.
        state->ring  = 19;
        state->stage = 2;
        m_ownBox = dailyui::Box("快速完成了20环任务，您可以提交任务一次获得所有的奖励");
    } else {
        state->stage = 0;
        m_ownBox     = dailyui::Box("提交任务成功");
    }
}

void CRainbowDlg::OnResetAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    RainbowState* const state = RainbowStateOf();
    if (RainbowShort(msg) || state == nullptr) {
        return;
    }
    if (result != 0) {
        RainbowShowFailure(RAINBOW_RESET_FAILURES, result);
        return;
    }
    // Back to the starting point: with accepted at 0, Refresh shows the transform panel again. The
    // red count and the chosen kind are left as they were.
    state->cooldownMinutes = 0;
    state->colour          = 0;
    state->ring            = 0;
    state->stage           = 0;
    state->accepted        = 0;
    Refresh();
    m_ownBox = dailyui::Box("重置任务任务成功");
}

void CRainbowDlg::OnTransformAck(CMsg& msg) {
    int32_t result = 0;
    uint8_t kind = 0, colour = 0;
    int32_t bonus = 0, minutes = 0;
    msg.ReadData(&result, 4);
    if (!msg.IsBad() && result == 0) {
        MsgReadByte(msg, kind);
        MsgReadByte(msg, colour);
        msg.ReadData(&bonus, 4).ReadData(&minutes, 4);
    }
    RainbowState* const state = RainbowStateOf();
    // Nested instead of returning early like the other handlers, because the request at the end
    // has to go out after short and refused replies too.
    if (!RainbowShort(msg) && state != nullptr) {
        if (result != 0) {
            RainbowShowFailure(RAINBOW_TRANSFORM_FAILURES, result);
        } else {
            state->kind            = kind;
            state->colour          = colour;
            state->bonus           = bonus;
            state->cooldownMinutes = minutes;
            Refresh();
            m_ownBox = dailyui::Box("七彩变幻成功");
        }
    }
    // Whatever the answer, the cooldown is asked for afresh.
    GameSend(CMsg(MSG_RAINBOW_COOLDOWN_REQUEST), 0);
}

void CRainbowDlg::OnSkipWaitAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    RainbowState* const state = RainbowStateOf();
    if (RainbowShort(msg) || state == nullptr) {
        return;
    }
    if (result != 0) {
        RainbowShowFailure(RAINBOW_SKIP_FAILURES, result);
        return;
    }
    // Enough to clear the display without touching the start: with a length of 0 CooldownText
    // always gives zero.
    state->cooldownMinutes = 0;
    Refresh();
    m_ownBox = dailyui::Box("冷却时间已清除");
}

// The reply carries nothing to store, so the state is only checked for presence and the dialog
// repainted from it.
void CRainbowDlg::OnKeepAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (RainbowShort(msg) || RainbowStateOf() == nullptr) {
        return;
    }
    if (result != 0) {
        RainbowShowFailure(RAINBOW_KEEP_FAILURES, result);
        return;
    }
    Refresh();
    m_ownBox = dailyui::Box("保留进度成功！");
}

// This reply has no result code, only the minutes. Just the timer text depends on them, so
// ShowTimer is enough, and the boxes the player has ticked survive, which a full Refresh would
// clear.
void CRainbowDlg::OnCooldownAck(CMsg& msg) {
    int32_t minutes = 0;
    msg.ReadData(&minutes, 4);
    RainbowState* const state = RainbowStateOf();
    if (RainbowShort(msg) || state == nullptr) {
        return;
    }
    state->cooldownMinutes = minutes;
    ShowTimer();
}
