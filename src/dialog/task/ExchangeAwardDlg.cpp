/*
 * Lets the player trade two sorts of tokens for award items and hand in daily tasks from the same
 * window. The constructor gathers the award rows for the player's gender and the tasks marked
 * done; Create() fills the task rows once and draws the first award page, which the scroll bar
 * then moves through m_first. Clicks send a request and remember the row, and the answers come
 * back through OnMsg(). Successful answers ask for the player's data again, and the
 * MSG_PLAYER_INFO that follows redraws token counts and awards.
 */
#include "dialog/task/ExchangeAwardDlg.h"

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/task/DailyTaskDlg.h"
#include "dialog/task/TaskDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/UIPicMgr.h"

namespace {

// For requests that consist of the id alone, without a body.
void SendExchangeEmpty(uint16_t id) {
    GameSend(CMsg(id), 1);
}

}  // namespace

// Gives the highest first row the scroll bar may reach. An odd count subtracts 3, which keeps the
// maximum even: 7 rows give 4, and the page starting at index 4 still has rows 4, 5 and 6 to show.
// Fewer rows than a page holds give 0, so there is nothing to scroll.
int32_t CExchangeAwardDlg::ScrollMaximum(int32_t rows) {
    if (rows < AWARD_ROWS) {
        return 0;
    }
    return rows % 2 == 0 ? rows - AWARD_ROWS : rows - 3;
}

CExchangeAwardDlg::CExchangeAwardDlg() {
    SetEffectFlags(true, true, true);
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (g_pExchangeAwardList != nullptr) {
        // Without a local player record the male rows are used, the same as for a nonzero gender.
        m_rows = local == nullptr || local->gender != 0 ? g_pExchangeAwardList->GetMaleRows()
                                                        : g_pExchangeAwardList->GetFemaleRows();
    }
    // The slots are copied when the dialog is built and not read again, so a later change in the
    // manager does not reach the task rows of an open dialog.
    if (g_pPlayerInfoMgr != nullptr) {
        for (size_t k = 0; k < CPlayerInfoMgr::MISSION_SLOTS; ++k) {
            const MissionSlot& slot = g_pPlayerInfoMgr->GetMissionSlot(k);
            if (slot.done != 0) {
                m_tasks.push_back(slot);
            }
        }
    }
}

CExchangeAwardDlg::~CExchangeAwardDlg() {
    dailyui::CloseDialogLayout(*this, m_ownBox);
}

void CExchangeAwardDlg::ShowAwardPictures(bool show) {
    for (int32_t r = 0; r < AWARD_ROWS; ++r) {
        // A picture of a row the page leaves empty stays hidden.
        const bool rowShown = m_first + r < static_cast<int32_t>(m_rows.size());
        dailyui::Show(dailyui::Numbered("AvtAward_", r), show && rowShown);
    }
}

void CExchangeAwardDlg::OnOpened() {
    ShowAwardPictures(true);
}

// The avatar pictures are hidden for the transition and come back in OnOpened().
void CExchangeAwardDlg::OnTransition() {
    ShowAwardPictures(false);
}

void CExchangeAwardDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the award exchange shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    dailyui::Show("WinExchangeAward", true);
    SetCancelControl(dailyui::Bind("CloseDlg", [this] { Close(); }));
    DrawTokenCounts(false);

    for (int32_t k = 0; k < TASK_ROWS; ++k) {
        dailyui::SetLabelText(dailyui::Numbered("DailyTask_", k), "");
        dailyui::Show(dailyui::Numbered("TaskSmile_", k), false);
        dailyui::Show(dailyui::Numbered("TaskCry_", k), false);
        dailyui::Show(dailyui::Numbered("TaskSubmit_", k), true);
        dailyui::Enable(dailyui::Numbered("TaskSubmit_", k), false);
        // k is captured by value because the handler runs long after the loop has ended; the award
        // rows below do the same with r.
        dailyui::Bind(dailyui::Numbered("TaskSubmit_", k), [this, k] { OnSubmit(k); });
    }
    // Takes the smaller of the two counts: task rows without a task keep the blank text and
    // disabled button set above, and tasks beyond the last row are not shown.
    for (int32_t k = 0; k < std::min<int32_t>(TASK_ROWS, static_cast<int32_t>(m_tasks.size()));
         ++k) {
        const MissionSlot& task = m_tasks[static_cast<size_t>(k)];
        const std::string  text(task.text, strnlen(task.text, sizeof task.text));
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(
                dailyui::Find(dailyui::Numbered("DailyTask_", k)))) {
            // The limit counts bytes, not characters, and a Chinese character takes two bytes in
            // GBK. The layout mode is set before the text.
            if (text.size() >= LONG_TASK_BYTES) {
                label->SetLayoutMode(5);
            }
            label->SetText(text);
        }
        // Progress 0 shows the crying face with the button disabled, 1 the smile with the button
        // enabled, and 2 the smile with the button still disabled. Another value shows no face.
        if (task.progress == 0) {
            dailyui::Show(dailyui::Numbered("TaskCry_", k), true);
        } else if (task.progress == CDailyTaskDlg::STATE_READY) {
            dailyui::Show(dailyui::Numbered("TaskSmile_", k), true);
            dailyui::Enable(dailyui::Numbered("TaskSubmit_", k), true);
        } else if (task.progress == CDailyTaskDlg::STATE_HANDED_IN) {
            dailyui::Show(dailyui::Numbered("TaskSmile_", k), true);
        }
    }

    // The range is set before the position, and the handler is added last, so setting the position
    // here does not draw a page through it. The first page is drawn at the end of Create(), once
    // the award controls are prepared.
    if (auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(dailyui::Find("AwardScroll"))) {
        scroll->SetRange(0, ScrollMaximum(static_cast<int32_t>(m_rows.size())));
        scroll->SetLineStep(SCROLL_STEP);
        scroll->SetPageSize(SCROLL_STEP);
        scroll->SetPosition(0);
        scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t position) { DrawAwardPage(position); }));
    }
    for (int32_t r = 0; r < AWARD_ROWS; ++r) {
        dailyui::Show(dailyui::Numbered("WinAward_", r), true);
        dailyui::SetLabelText(dailyui::Numbered("AwardName_", r), "1111");
        dailyui::Show(dailyui::Numbered("AwardStyleList_", r), false);
        dailyui::Check(dailyui::Numbered("AwardStyle_", r), false);
        dailyui::SetLabelText(dailyui::Numbered("AwardCurStyle_", r), "");
        dailyui::SetLabelText(dailyui::Numbered("ExchangeANum_", r), "2222");
        dailyui::SetLabelText(dailyui::Numbered("ExchangeBNum_", r), "3333");
        dailyui::Bind(dailyui::Numbered("AwardStyle_", r), [this, r] { OnStyleBox(r); });
        dailyui::Bind(dailyui::Numbered("Exchange_", r), [this, r] { OnExchange(r); });
        if (auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(
                dailyui::Find(dailyui::Numbered("AwardStyleList_", r)))) {
            list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this, r](Ctl2D::CCtlEventSink*, int32_t row) { OnStyleChosen(r, row); }));
        }
    }

    for (const char* name : {"WinNotice", "NoticeQelstar", "NoticeCupidstar"}) {
        dailyui::Show(name, false);
    }
    for (const char* name : {"NoticeQelstar", "NoticeCupidstar"}) {
        dailyui::Scale(name, 0.8f);
    }
    dailyui::SetLabelText("NoticeInfo", "");
    dailyui::Show("NoticeOK", true);
    dailyui::Bind("NoticeOK", [this] { OnNoticeOk(); });
    // 255 means no kind, and then neither token picture appears in the notice.
    const uint8_t kind = g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->m_houseTaskMark : 255;
    if (kind == 0) {
        dailyui::Show("NoticeQelstar", true);
    } else if (kind == 1) {
        dailyui::Show("NoticeCupidstar", true);
    }
    // The rows stand at once rather than as placeholders until the first 2001.
    DrawAwardPage(0);
}

// A missing player record counts as zero tokens. With 3 heart tokens the second label reads " x 3"
// without names and "vudu x 3" with them.
void CExchangeAwardDlg::DrawTokenCounts(bool withNames) {
    const CPlayerInfo* const local  = LocalPlayerRecord();
    const int32_t            stars  = local != nullptr ? local->starTokens : 0;
    const int32_t            hearts = local != nullptr ? local->heartTokens : 0;
    dailyui::SetLabelText("CurExchangeANum", (withNames ? Gbk("玛利沃之星") : std::string()) +
                                                 " x " + std::to_string(stars));
    dailyui::SetLabelText("CurExchangeBNum", (withNames ? std::string("vudu") : std::string()) +
                                                 " x " + std::to_string(hearts));
}

// Draws the awards from index first on. All rows are hidden and their views cleared before the
// filled ones are shown again, so a shorter page keeps nothing from the one before. m_first is
// held at 0 or above because it is used as an index here and in OnExchange().
void CExchangeAwardDlg::DrawAwardPage(int32_t first) {
    m_first = std::max(0, first);
    for (int32_t r = 0; r < AWARD_ROWS; ++r) {
        dailyui::Show(dailyui::Numbered("WinAward_", r), false);
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(
                dailyui::Find(dailyui::Numbered("AvtAward_", r)))) {
            view->Clear();
        }
        dailyui::Enable(dailyui::Numbered("Exchange_", r), true);
    }
    const CPlayerInfo* const local  = LocalPlayerRecord();
    const int32_t            stars  = local != nullptr ? local->starTokens : 0;
    const int32_t            hearts = local != nullptr ? local->heartTokens : 0;
    // With 7 awards and m_first at 4, at most 3 rows are drawn. A start beyond the end gives zero
    // or less, the loop does not run and the page stays empty.
    const int32_t shown = std::min(AWARD_ROWS, static_cast<int32_t>(m_rows.size()) - m_first);
    for (int32_t k = 0; k < shown; ++k) {
        const ExchangeAwardRow& row = m_rows[static_cast<size_t>(m_first + k)];
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(
                dailyui::Find(dailyui::Numbered("AvtAward_", k)))) {
            view->ShowItem(row.code, 1);
        }
        dailyui::SetLabelText(dailyui::Numbered("AwardName_", k), Gbk(row.name));
        // days of -1 marks an award limited by uses instead of time: 7 days reads as a term of 7
        // days, while -1 with a count of 3 reads as 3 uses.
        const std::string validity = row.days != -1 ? std::to_string(row.days) + Gbk("天有效")
                                                    : std::to_string(row.count) + Gbk(" 次");
        if (auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(
                dailyui::Find(dailyui::Numbered("AwardStyleList_", k)))) {
            // The same list control serves a different award after scrolling, so its old entries
            // go first; it then holds the one validity text.
            list->DeleteAllItems();
            list->AddItem(validity.c_str());
        }
        dailyui::SetLabelText(dailyui::Numbered("AwardCurStyle_", k), validity);
        dailyui::SetLabelText(dailyui::Numbered("ExchangeANum_", k),
                              std::to_string(row.starPrice) + Gbk(" 个"));
        dailyui::SetLabelText(dailyui::Numbered("ExchangeBNum_", k),
                              std::to_string(row.heartPrice) + Gbk(" 个"));
        // Both prices must be covered. With 5 stars and no hearts, a price of 5 and 0 can be
        // exchanged, but 4 and 1 cannot.
        dailyui::Enable(dailyui::Numbered("Exchange_", k),
                        stars >= row.starPrice && hearts >= row.heartPrice);
        dailyui::Show(dailyui::Numbered("WinAward_", k), true);
    }
}

// Closes the lists of the other rows and unchecks their boxes before toggling this one, so that
// two lists do not stand open over each other.
void CExchangeAwardDlg::OnStyleBox(int32_t awardRow) {
    m_openStyle = awardRow;
    for (int32_t r = 0; r < AWARD_ROWS; ++r) {
        if (r != awardRow) {
            dailyui::Show(dailyui::Numbered("AwardStyleList_", r), false);
            dailyui::Check(dailyui::Numbered("AwardStyle_", r), false);
        }
    }
    ToggleFeatureList(dailyui::Numbered("AwardStyleList_", awardRow).c_str());
}

void CExchangeAwardDlg::OnStyleChosen(int32_t awardRow, int32_t entry) {
    auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(
        dailyui::Find(dailyui::Numbered("AwardStyleList_", awardRow)));
    std::string text;
    // Without a cell text for the entry nothing changes: the list stays open and the former choice
    // stands.
    if (list == nullptr || !list->GetCellText(entry, 0, &text)) {
        return;
    }
    dailyui::SetLabelText(dailyui::Numbered("AwardCurStyle_", awardRow), text);
    list->Show(false);
    m_chosenStyle[static_cast<size_t>(awardRow)] = entry;
    dailyui::Check(dailyui::Numbered("AwardStyle_", awardRow), false);
}

void CExchangeAwardDlg::OnExchange(int32_t awardRow) {
    // The button knows its place on the page, so the scroll offset is added: with m_first at 4,
    // button 1 means award 5. The check below is needed because the buttons are bound even for
    // rows without an award.
    const int32_t index = m_first + awardRow;
    if (awardRow < 0 || index >= static_cast<int32_t>(m_rows.size())) {
        return;
    }
    m_selectedRow = index;
    CMsg msg(MSG_AWARD_EXCHANGE);
    // The server is given the award's own number as one byte, not its index in m_rows, which
    // depends on the gender's list.
    MsgWriteByte(msg, m_rows[static_cast<size_t>(index)].number);
    GameSend(msg, 1);
}

void CExchangeAwardDlg::OnSubmit(int32_t taskRow) {
    // Buttons are bound for all task rows, including those that have no task behind them.
    if (taskRow < 0 || taskRow >= static_cast<int32_t>(m_tasks.size())) {
        return;
    }
    // Kept until the answer, which is not read for a task id; OnNoticeOk() uses it to find the
    // button to disable.
    m_submitRow        = taskRow;
    const int32_t task = m_tasks[static_cast<size_t>(taskRow)].code;
    CMsg          msg(MSG_TASK_SUBMIT);
    msg.WriteData(&task, sizeof task);
    GameSend(msg, 1);
}

// Undoes the lock OnSubmitTaskAck() put on the main window. The handed-in row's button is disabled
// here because the task rows are not redrawn from the manager; a negative m_submitRow means there
// is no such row.
void CExchangeAwardDlg::OnNoticeOk() {
    dailyui::Show("WinNotice", false);
    dailyui::Enable("WinExchangeAward", true);
    if (m_submitRow >= 0) {
        dailyui::Enable(dailyui::Numbered("TaskSubmit_", m_submitRow), false);
    }
}

void CExchangeAwardDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_PLAYER_INFO:
            OnPlayerInfo();
            break;
        case MSG_TASK_SUBMIT_ACK:
            OnSubmitTaskAck(*msg);
            break;
        case MSG_AWARD_EXCHANGE_ACK:
            OnExchangeAck(*msg);
            break;
        default:
            break;
    }
}

// The message body is not read here. The counts come from the local player record, so that record
// must already be updated when the message reaches this dialog.
void CExchangeAwardDlg::OnPlayerInfo() {
    DrawTokenCounts(true);
    const auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(dailyui::Find("AwardScroll"));
    // Redraws at the scroll bar's position, so the player stays on the same page while the
    // exchange buttons are judged by the new token counts.
    DrawAwardPage(scroll != nullptr ? scroll->GetPosition() : m_first);
}

void CExchangeAwardDlg::OnSubmitTaskAck(CMsg& msg) {
    int32_t result = 0;
    uint8_t kind   = 0;
    msg.ReadData(&result, sizeof result);
    MsgReadByte(msg, kind);
    // Checked before the branches because result starts at 0, the success code, and a short answer
    // must not pass for a finished task.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("task hand-in answer %u is short; ignored", msg.GetID());
        return;
    }
    if (result == 0) {
        // The main window is disabled while the notice is up, so no further exchange or hand-in
        // starts from it until OnNoticeOk() enables it again.
        dailyui::Enable("WinExchangeAward", false);
        dailyui::Show("WinNotice", true);
        dailyui::SetLabelText("NoticeInfo", Gbk("任务完成,获得物品【") +
                                                CDailyTaskDlg::TokenName(kind) +
                                                Gbk("】,请到兑换界面查看."));
        SendExchangeEmpty(MSG_TASK_MARKS_REQUEST);
        SendExchangeEmpty(MSG_PLAYER_INFO_REQUEST);
    } else if (result == 1) {
        m_ownBox = dailyui::Box("任务未完成");
    } else if (result == 2) {
        m_ownBox = dailyui::Box("任务已经完成，不能重复接受．");
    }
}

void CExchangeAwardDlg::OnExchangeAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("exchange answer %u is short; ignored", msg.GetID());
        return;
    }
    // -2 is handled exactly like 0: the player is told the item was sent by mail, and the player
    // info is requested so the token counts can be redrawn. The other answers request nothing and
    // leave the page as it is.
    if (result == 0 || result == -2) {
        m_ownBox = dailyui::Box("物品已通过邮件发送到您的邮箱");
        SendExchangeEmpty(MSG_PLAYER_INFO_REQUEST);
    } else if (result == -1) {
        m_ownBox = dailyui::Box("不能兑换");
    } else {
        // An answer this client does not know: the box says so rather than opening blank.
        m_ownBox = dailyui::Box("不能兑换");
    }
}
