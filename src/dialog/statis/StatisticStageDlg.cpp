// The stage match's result dialog: the stage's choice with its ten seconds, the leave question,
// the ranking's reveal with stars and experience, the prize pictures of 2507 and the online-time
// notices the play states do not show elsewhere.

#include "dialog/statis/StatisticStageDlg.h"

#include <algorithm>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/statis/StatisticDlg_local.h"
#include "gamedata/GameConfig.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/CameraMgr.h"
#include "system/UIPicMgr.h"

namespace {

// Runs one stage's result from the first screen to closing. Create loads the layout, binds the
// buttons and shows stage_win; the owner then supplies the outcome through SetStageResult, the
// ranking through SetResultRow and the start of the animation through StartReveal. Update drives
// the rest each frame with one time value: the online notice, the reveal's steps, the ten-second
// choice and the automatic close. m_resultTime is shared between the buttons and the choice, and 0
// there means that no countdown runs. Once MarkClosed has been called, Update does nothing more.
constexpr uint32_t REVEAL_ROW_MS    = 300;
constexpr uint32_t REVEAL_EXP_MS    = 1500;
constexpr uint32_t REVEAL_PAUSE_MS  = 500;
constexpr uint32_t REVEAL_SHORT_MS  = 300;
constexpr int32_t  STAGE_NOTICE_BOX = 0;
constexpr int32_t  LEAVE_BOX_KIND   = 6;
constexpr int32_t  LEAVE_ACCEPTED   = 3;
// Item n, from 1 to 12, has the code 1000000 + n. Piece codes start at 1000100, so the two ranges
// do not meet.
constexpr int32_t  STAGE_ITEM_BASE  = 1000000;
constexpr int32_t  STAGE_PIECE_BASE = 1000100;
// These are indexes into m_starFrames, which is why Create warns when fewer than two pictures were
// loaded.
constexpr int32_t  SHOWN_STAR       = 0;
constexpr int32_t  EMPTY_STAR       = 1;
constexpr uint32_t TITLE_COLOUR     = 0xFF1C1C1C;
constexpr int32_t  CENTRED          = 2;
constexpr int32_t  STAGE_PRIZE_PICTURES = 10;  // MyGetItem0..9

// The item-won marker, the seat-item marker and its picture: the layout's controls for them.
constexpr const char* ITEM_WON_MARK  = "StageItemPic";
constexpr const char* SEAT_ITEM_MARK = "StageItemPic1";
constexpr const char* SEAT_ITEM_PIC  = "MyGetItem0";

void StageShowPicture(const char* control, int32_t code) {
    auto* const picture = layerctl::Find<Ctl2D::CCtlStatic>(control);
    // A missing control is passed over silently, while a code without a picture is logged. Either
    // way the control keeps the picture it had.
    if (picture == nullptr || picture->GetBackground() == nullptr) {
        return;
    }
    const std::string& name = FindDressInfo(code).pictureName;
    if (name.empty()) {
        MRV_LOG_WARNING("stage prize %d has no picture in the dress table", code);
        return;
    }
    const CPicFolderScope folder("MatchItems\\");
    picture->GetBackground()->SetAnimation(name);
}

void StageLabelStyle(const char* name) {
    if (auto* const label = layerctl::Find<Ctl2D::CCtlLabel>(name)) {
        label->SetTextColour(TITLE_COLOUR);
        label->SetAlign(CENTRED);
    }
}

}  // namespace

CStatisticStageDlg::CStatisticStageDlg(uint8_t teamMode, bool matchOver)
    : m_teamMode(teamMode), m_matchOver(matchOver ? 1 : 0) {
    // -1 marks a star that no result row has set yet; SetResultRow later writes SHOWN_STAR or
    // EMPTY_STAR.
    for (auto& row : m_stars) {
        row.fill(-1);
    }
    if (g_pGameConfig != nullptr && g_pGameConfig->GetViewFixed() == 0 && g_pCameraMgr != nullptr) {
        g_pCameraMgr->StartListB();
    }
}

CStatisticStageDlg::~CStatisticStageDlg() {
    if (IsCreated()) {
        CloseOwnMessageBox();
    }
}

// All timing in this dialog goes through here, so setting m_clock replaces the time for the
// notice, the reveal, the choice and the automatic close together.
uint32_t CStatisticStageDlg::Now() const {
    return m_clock ? m_clock() : ClockNowMs();
}

int32_t CStatisticStageDlg::StarsOf(int32_t stars) {
    return std::clamp(stars, 0, STAGE_STAT_STARS);
}

int32_t CStatisticStageDlg::GetStar(int32_t row, int32_t star) const {
    // An index outside the table gives -1, the same answer as a star not yet set, so callers
    // cannot tell the two apart.
    if (row < 0 || row >= STAGE_STAT_ROWS || star < 0 || star >= STAGE_STAT_STARS) {
        return -1;
    }
    return m_stars[size_t(row)][size_t(star)];
}

// --- the first run -------------------------------------------------------------------------------

void CStatisticStageDlg::Create() {
    // The null test has to come first because StatisLoadLayout uses UI() without checking it. A
    // failure is only logged: the rest of Create still runs and the message at its end is still
    // sent.
    if (UI() == nullptr || !StatisLoadLayout(*this, LAYOUT, &m_folder)) {
        MRV_LOG_WARNING("the stage result runs without its screen");
    }
    layerctl::Show("stage_win", false);
    layerctl::Show("stage_title", false);
    StageLabelStyle("stage_title");
    StageLabelStyle("StageItem");
    if (auto* const prize = layerctl::Find<Ctl2D::CCtlAvtShow>("AvtMatchItem")) {
        prize->Show(true);
        if (m_prizeCode != 0) {
            prize->ShowItem(m_prizeCode, m_prizeMale);
        }
    }
    // Adds the handler when the layout has the control and otherwise leaves that button unbound.
    // It is generic because each handler is passed as a pointer to a member function.
    const auto bind = [this](const char* name, auto handler) {
        if (Ctl2D::CCtlEventSink* const control = layerctl::Find(name)) {
            control->m_onCommand.Add(NewDelegate(this, handler));
        }
        return layerctl::Find(name);
    };
    bind("stage_OK", &CStatisticStageDlg::OnStageOK);
    // The stage index is read here once, so it must be set before Create runs. Index 3 keeps the
    // button hidden and 4 shows it.
    layerctl::Show("stage_OK", m_stageIndex > 3);
    for (const char* name : {"GetItem", "StageItemPic", "StageItemPic1"}) {
        layerctl::Show(name, false);
    }
    bind("ItemOK", &CStatisticStageDlg::OnStageOK);
    // Stays off until SetStageResult knows the outcome. OnStageOK would otherwise find
    // m_stagePassed still 0 and ask the player to leave.
    layerctl::Enable("ItemOK", false);
    bind("stage_over", &CStatisticStageDlg::OnStageOver);
    bind("stage_continute", &CStatisticStageDlg::OnContinue);
    layerctl::Show("statictable", false);
    // Rows count from 1 in control names and stars from 0, so the first picture is pass1_0.
    for (int32_t row = 1; row <= STAGE_STAT_ROWS; ++row) {
        for (int32_t star = 0; star < STAGE_STAT_STARS; ++star) {
            layerctl::Show(FormatText("pass%d_%d", row, star), false);
        }
        layerctl::Show(layerctl::FindNumbered("Rank", row), false);
        layerctl::SetLabelText(FormatText("nick%d", row), "");
    }
    bind("ok", &CStatisticStageDlg::OnOK);
    // Comes back on in ShowFinalTable, in SendChoice, or in OnStageOK when the match is over.
    layerctl::Enable("ok", false);
    bind("saverecord", &CStatisticStageDlg::OnSaveRecord);
    for (const char* name : {"YouWin", "YouLose", "exp"}) {
        layerctl::Show(name, false);
    }
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetAnimList(m_folder + STAR_FRAMES, &m_starFrames);
    }
    if (m_starFrames.size() < 2) {
        MRV_LOG_WARNING("%s%s holds %zu star pictures of 2", m_folder.c_str(), STAR_FRAMES,
                        m_starFrames.size());
    }
    // The prize pictures move with the dialog, whatever their layout says.
    for (int32_t k = 0; k < STAGE_PRIZE_PICTURES; ++k) {
        if (auto* const picture = layerctl::Find<Ctl2D::CCtlWindow>(FormatText("MyGetItem%d", k))) {
            picture->m_combine |= Ctl2D::CCtlWindow::COMBINE_MATRIX;
        }
    }
    if (UI() != nullptr) {
        UI()->ShowHeldWindow(false);
    }
    // stage_win appears before the outcome is known. The 0 keeps StepChoice idle until
    // SetStageResult sets a time; otherwise the next frame would take the unset result for a
    // failed stage.
    m_resultTime = 0;
    layerctl::Show("stage_win", true);
    CMsg shown(MSG_PLAY_DANCE_END);
    MsgWriteByte(shown, 1);
    MsgWriteByte(shown, 0);
    GameSend(shown, 1);
}

// --- what the owner hands over -------------------------------------------------------------------

void CStatisticStageDlg::SetStageResult(bool passed) {
    m_stagePassed = passed ? 1 : 0;
    // Starts the ten seconds for a passed stage. For a failed one, StepChoice goes straight to
    // OnStageOK on the next frame if stage_win is showing.
    m_resultTime  = Now();
    layerctl::Enable("ItemOK", true);
}

void CStatisticStageDlg::StartReveal() {
    // May be called before any row has arrived: step 1 waits until SetResultRow has set
    // m_resultsStarted.
    m_revealStep    = 1;
    m_revealTick    = Now();
    m_revealTickSet = true;
}

void CStatisticStageDlg::ShowFinalTable() {
    if (Ctl2D::CCtlEventSink* const table = layerctl::Find("statictable")) {
        table->Show(true);
        table->Enable(true);
    }
    layerctl::Enable("ok", true);
    layerctl::Show("GetItem", false);
    layerctl::Show("stage_win", false);
    // Stops the countdown, so that StepChoice cannot choose for the player while the final table
    // is up.
    m_resultTime = 0;
}

void CStatisticStageDlg::SetResultRow(const StageStatRow& row, int32_t index, int32_t stars,
                                      int32_t extra) {
    // index counts from 0 and is used for m_stars below, so a row past the table is dropped before
    // it changes anything.
    if (index < 0 || index >= STAGE_STAT_ROWS) {
        MRV_LOG_WARNING("stage ranking: row %d is past the table's five", index);
        return;
    }
    // Clamped before use because the value is compared with the full star count to decide the win.
    stars = StarsOf(stars);
    if (row.local) {
        StopKeyPressCount();
        SendKeyPressCount();
    }
    // Only the first row sets this time. It releases the reveal's first step and starts the clock
    // that StepAutoClose measures, so later rows do not put off the closing.
    if (m_resultsStarted == 0) {
        m_resultsStartMs  = Now();
        m_resultsStartSet = true;
        m_resultsStarted  = 1;
    }
    layerctl::Show(layerctl::FindNumbered("Rank", index + 1), true);
    layerctl::SetNumber(FormatText("rank%d", index + 1), row.result == 255 ? 0 : row.result);
    if (row.local) {
        // The local player wins only with a real rank and every star; a result of 255 counts as
        // lost and is shown as rank 0.
        m_won       = row.result != 255 && stars == STAGE_STAT_STARS ? 1 : 0;
        m_expGained = row.expGain;
        m_level     = row.level;
        m_extra     = extra;
        // Both ranges must hold: this dialog's own limits and those in StatisOpenLevelBox. The
        // sound plays only when the box really opened.
        if (row.levelUp != 0 && row.level >= LEVEL_BOX_LOW && row.level <= LEVEL_BOX_HIGH &&
            StatisOpenLevelBox(row.level)) {
            PlaySound(SOUND_LEVEL_BOX);
        }
    }
    // The roll in the reveal's second step starts from this 0.
    layerctl::SetNumber("exp", 0);
    layerctl::SetLabelText(FormatText("nick%d", index + 1), row.nickname);
    for (int32_t star = 0; star < STAGE_STAT_STARS; ++star) {
        // With 2 stars, indexes 0 and 1 get the shown picture and the rest the empty one. The
        // value is stored before the control is looked up, so GetStar answers even when the layout
        // lacks the picture.
        const int32_t frame                  = star < stars ? SHOWN_STAR : EMPTY_STAR;
        m_stars[size_t(index)][size_t(star)] = frame;
        auto* const picture =
            layerctl::Find<Ctl2D::CCtlStatic>(FormatText("pass%d_%d", index + 1, star));
        if (picture == nullptr) {
            continue;
        }
        if (size_t(frame) < m_starFrames.size() && picture->GetBackground() != nullptr) {
            picture->GetBackground()->SetFrame(m_starFrames[size_t(frame)]);
        }
        picture->Show(true);
    }
    if (row.local && row.noticeOff == 0) {
        const int32_t text = StatisOnlineNotice(row.onlineMinutes);
        if (text >= 0) {
            m_noticeText   = text;
            // Any value but -1 makes StepNotice run. The box opens without its text, which
            // StatisStepNotice writes on the next Update along with the seconds.
            m_noticeActive = 0;
            m_noticeStart  = Now();
            if (UI() != nullptr) {
                UI()->OpenMessageBox(STAGE_NOTICE_BOX, 1, 0, 0);
            }
        }
    }
}

// Reads the whole body before changing anything. The three bytes follow only when the result is 0;
// any other result is a complete message that changes nothing and still returns true. False means
// that the body was short.
bool CStatisticStageDlg::OnItemResult(CMsg& msg) {
    msg.Clear();
    uint32_t result = 0;
    MsgReadDword(msg, result);
    uint8_t item = 0, group = 0, index = 0;
    if (result == 0) {
        MsgReadByte(msg, item);
        MsgReadByte(msg, group);
        MsgReadByte(msg, index);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("stage prize: a body of %zu bytes is short; nothing changes",
                        msg.GetBodySize());
        return false;
    }
    if (result != 0) {
        return true;
    }
    if (item >= 1 && item <= 12) {
        if (auto* const prize = layerctl::Find<Ctl2D::CCtlAvtShow>("AvtMatchItem")) {
            const CPicFolderScope folder("MatchItems\\");
            prize->ShowItem(STAGE_ITEM_BASE + item, m_prizeMale);
        }
        layerctl::Show(ITEM_WON_MARK, true);
        m_itemWon = 1;
        PlaySound(SOUND_ITEM);
    }
    // Groups 0 to 6 hold six pieces each and group 7 holds twelve. Group 6 with index 5 gives
    // 1000100 + 36 + 5 = 1000141, and group 7 runs from 1000142 to 1000153. It can be longer
    // without overlapping because it comes last.
    if ((group <= 6 && index <= 5) || (group == 7 && index <= 11)) {
        // The seat item's marker gives way once an item has been won, in this message or an
        // earlier one. Its picture is set in either case.
        layerctl::Show(SEAT_ITEM_MARK, m_itemWon == 0);
        StageShowPicture(SEAT_ITEM_PIC, STAGE_PIECE_BASE + 6 * group + index);
    }
    return true;
}

// --- the buttons ---------------------------------------------------------------------------------

void CStatisticStageDlg::SendChoice(uint8_t goOn) {
    CMsg msg(MSG_STAGE_DECISION);
    MsgWriteByte(msg, goOn);
    GameSend(msg, 1);
    m_goOn = goOn;
    // Hiding the panel also ends the countdown, since StepChoice does nothing while stage_win is
    // not visible.
    layerctl::Show("stage_win", false);
    layerctl::Enable("ok", true);
}

void CStatisticStageDlg::OnContinue(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // There is no stage to go on to after the last one, and a closed dialog must not send a second
    // choice.
    if (m_stageIndex >= STAGE_LAST || IsClosed()) {
        return;
    }
    SendChoice(1);
    MarkClosed();
}

void CStatisticStageDlg::OnStageOver(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (IsClosed()) {
        return;
    }
    // After the last stage there is no decision to send, so only the leave question follows. The
    // dialog stays open until OnLeaveAnswer closes it.
    if (m_stageIndex < STAGE_LAST) {
        SendChoice(0);
    }
    AskLeave();
    m_gaveUp = 1;
}

void CStatisticStageDlg::OnStageOK(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // Both panels are hidden first and the outcome then picks one way on: the final table when the
    // match is over, the choice again when the stage was passed, or the leave question. For a
    // failed stage this hiding also stops StepChoice from calling here again every frame.
    layerctl::Show("stage_win", false);
    layerctl::Show("statictable", false);
    if (m_matchOver != 0) {
        if (Ctl2D::CCtlEventSink* const table = layerctl::Find("statictable")) {
            table->Show(true);
            table->Enable(true);
        }
        layerctl::Enable("ok", true);
    } else if (m_stagePassed != 0) {
        layerctl::Show("stage_win", true);
    } else {
        AskLeave();
    }
    // Restarts the ten seconds when stage_win was shown again. In the other two cases the panel is
    // hidden and StepChoice ignores the time.
    m_resultTime = Now();
}

void CStatisticStageDlg::AskLeave() {
    m_asking = true;
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(LEAVE_BOX_KIND, 0, 0, 0);
    UI()->SetMessageString(Gbk("您现在可以退出游戏或者旁观,\n要退出游戏么?"));
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        // The delegate holds this dialog's pointer, so the box must not answer after the dialog
        // has been destroyed.
        box->m_onAnswer.Add(
            NewDelegateFn<int32_t>([this](int32_t answer) { OnLeaveAnswer(answer); }));
    }
}

void CStatisticStageDlg::OnLeaveAnswer(int32_t answer) {
    m_asking = false;
    // Only answer 3 marks the player as leaving, but any answer closes the dialog.
    if (answer == LEAVE_ACCEPTED) {
        m_leave = 1;
    }
    MarkClosed();
}

void CStatisticStageDlg::OnOK(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_webPageKind = LEAVE_WEB_PAGE;
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
    }
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
        UI()->EnableHeldControl(false);
        UI()->EnableSecondHeldControl(false);
    }
    MarkClosed();
}

void CStatisticStageDlg::OnSaveRecord(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_saveReplay = 1;
    layerctl::Show("saverecord", false);
}

// --- every frame ---------------------------------------------------------------------------------

void CStatisticStageDlg::Update() {
    if (IsClosed()) {
        return;
    }
    const uint32_t now = Now();
    StepNotice(now);
    StepReveal(now);
    StepChoice(now);
    StepAutoClose(now);
}

void CStatisticStageDlg::StepNotice(uint32_t now) {
    // -1 means that no notice is up. It is set as soon as the minute has passed, so the box is
    // closed once and not again on later frames.
    if (m_noticeActive != -1 && !StatisStepNotice(m_noticeText, m_noticeStart, now)) {
        m_noticeActive = -1;
    }
}

// Tells whether ms have passed since the last step and, if so, starts the next wait at now. With
// the tick at 1000, Due(300) is true at 1310 and the next one not before 1610, so a slow frame
// delays later steps instead of bunching them. The first call without a tick only starts the wait.
bool CStatisticStageDlg::Due(uint32_t ms, uint32_t now) {
    if (!m_revealTickSet) {
        m_revealTick    = now;
        m_revealTickSet = true;
    }
    if (ClockElapsed(m_revealTick, now) < ms) {
        return false;
    }
    m_revealTick = now;
    return true;
}

void CStatisticStageDlg::StepReveal(uint32_t now) {
    switch (m_revealStep) {
        case 1:
            // Due is not called until rows have arrived. The tick from StartReveal therefore still
            // stands, and if 300 ms have gone by, the first row appears at once.
            if (m_resultsStarted == 0 || !Due(REVEAL_ROW_MS, now)) {
                return;
            }
            if (m_revealIndex < m_rowCount) {
                // The effect is limited to the table's rows, while the index still runs up to
                // m_rowCount so that the step can end.
                if (m_revealIndex < STAGE_STAT_ROWS && UI() != nullptr) {
                    StatisRestartEffect(
                        UI()->FindEffect(FormatText("tranwinRank%d", m_revealIndex + 1)));
                }
                PlaySound(SOUND_ROW);
                ++m_revealIndex;
            }
            // Checked after the increment, so the last row moves on in the same frame. With no
            // rows at all, the reveal passes to step 2 after one wait.
            if (m_revealIndex >= m_rowCount) {
                m_revealStep = 2;
            }
            return;
        case 2: {
            if (!Due(REVEAL_EXP_MS, now)) {
                return;
            }
            layerctl::Show("exp", true);
            if (m_expGained != 0) {
                m_expShown = std::min(m_expGained, EXP_CAP);
                if (auto* const exp = layerctl::Find<Ctl2D::CCtlNumLabel>("exp")) {
                    exp->RollTo(m_expShown);
                }
                PlaySound(SOUND_EXP_ROLL);
                m_revealStep = 3;
            } else {
                // With no experience there is no roll to wait for, so the pause of step 3 is left
                // out.
                m_expShown   = 0;
                m_revealStep = 4;
            }
            return;
        }
        case 3:
            if (Due(REVEAL_PAUSE_MS, now)) {
                m_revealStep = 4;
            }
            return;
        case 4:
            // The win or lose banner is shown once; if it has been already, the reveal stays at
            // this step.
            if (m_resultShown != 0 || !Due(REVEAL_PAUSE_MS, now)) {
                return;
            }
            layerctl::Show(m_won != 0 ? "YouWin" : "YouLose", true);
            if (UI() != nullptr) {
                StatisRestartEffect(UI()->FindEffect(m_won != 0 ? "scalewin" : "scalelose"));
            }
            m_resultShown = 1;
            PlaySound(SOUND_RESULT);
            m_revealStep = 5;
            return;
        // Steps 5 and 6 only wait, 300 and then 500 ms, before step 7, where the switch has
        // nothing left to do.
        case 5:
            if (Due(REVEAL_SHORT_MS, now)) {
                m_revealStep = 6;
            }
            return;
        case 6:
            if (Due(REVEAL_PAUSE_MS, now)) {
                m_revealStep = 7;
            }
            return;
        default:
            return;
    }
}

void CStatisticStageDlg::StepChoice(uint32_t now) {
    if (m_resultTime == 0 || !layerctl::IsVisible("stage_win")) {
        return;
    }
    // A failed stage offers no choice, so it is handled at once without the ten seconds.
    if (m_stagePassed == 0) {
        OnStageOK(0, nullptr, 0);
        return;
    }
    const uint32_t spent = ClockElapsed(m_resultTime, now);
    if (spent >= CHOICE_MS) {
        // Cleared before the handlers run because OnStageOver does not touch it; left set, the
        // time could fire again. Running out of time before the last stage counts as giving up, as
        // if stage_over had been pressed.
        m_resultTime = 0;
        if (m_stageIndex >= STAGE_LAST) {
            OnStageOK(0, nullptr, 0);
        } else {
            OnStageOver(0, nullptr, 0);
        }
        return;
    }
    // Counts whole seconds down: 0 ms shows 10, 3500 shows 7 and 9999 shows 1. The subtraction is
    // unsigned, so CHOICE_MS must not grow past ten seconds without changing the 10 here.
    layerctl::SetLabelText("stage_time", FormatText("...%d ", int(10 - spent / 1000)));
    if (m_stageIndex >= STAGE_LAST) {
        layerctl::Show("stage_continute", false);
        layerctl::Show("stage_over", false);
    }
}

void CStatisticStageDlg::StepAutoClose(uint32_t now) {
    // Counts from the first result row, whatever step the reveal has reached. Unlike OnOK, it
    // leaves the web page kind alone and starts a fade only when none is running.
    if (!m_resultsStartSet || ClockElapsed(m_resultsStartMs, now) < AUTO_CLOSE_MS) {
        return;
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
    }
    if (UI() != nullptr) {
        if (!UI()->IsFading()) {
            UI()->FadeOut(FADE_MS);
        }
        UI()->EnableHeldControl(false);
    }
    MarkClosed();
}
