/*
 * Shows one daily task by its id and sends the accept and hand-in requests for it. Create() lays
 * out the text, reward and buttons once, and Update() then switches the buttons according to the
 * task's record in the player data manager. The button handlers just send; the outcome arrives
 * through OnMsg(), where a successful accept closes the dialog and a successful hand-in swaps the
 * task window for a notice whose OK button closes it.
 */
#include "dialog/task/DailyTaskDlg.h"

#include <cstdio>

#include "dialog/FeatureDialogLayout.h"
#include "dialog/task/TaskDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/UIPicMgr.h"

namespace {

// Together with the division by 100 in Record() these bounds keep the slot index within 0 to 4.
constexpr int32_t DAILY_FIRST_TASK = 1;
constexpr int32_t DAILY_LAST_TASK  = 499;

// Both requests share this form: the body is the task id as four raw bytes.
void SendDailyTask(uint16_t id, int32_t task) {
    CMsg msg(id);
    msg.WriteData(&task, sizeof task);
    GameSend(msg, 1);
}

}  // namespace

CDailyTaskDlg::CDailyTaskDlg(int32_t taskId) : m_taskId(taskId) {
    SetEffectFlags(true, true, true);
}

CDailyTaskDlg::~CDailyTaskDlg() {
    dailyui::CloseDialogLayout(*this, m_ownBox);
}

std::string CDailyTaskDlg::TokenName(int32_t kind) {
    return kind == 0 ? Gbk("玛利沃之星") : kind == 1 ? std::string("vudu") : std::string();
}

const MissionSlot* CDailyTaskDlg::Record() const {
    if (g_pPlayerInfoMgr == nullptr || m_taskId < DAILY_FIRST_TASK || m_taskId > DAILY_LAST_TASK) {
        return nullptr;
    }
    // Integer division picks the slot: task 250 reads slot 2, and task 99 reads slot 0.
    return &g_pPlayerInfoMgr->GetMissionSlot(static_cast<size_t>(m_taskId / 100));
}

void CDailyTaskDlg::Create() {
    // A failure to load the pictures is logged and the dialog goes on without them, while a layout
    // that does not load ends Create(), since the calls after it work on the layout's controls.
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the daily task shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    dailyui::Show("WinDailyTask", true);
    if (const MissionSlot* const record = Record(); record != nullptr && record->code != -1) {
        // The length is bounded by the field's size, so a text that fills the field without a
        // terminating zero is not read past its end.
        dailyui::SetLabelText(
            "TaskContent", std::string(record->text, strnlen(record->text, sizeof record->text)));
    }
    dailyui::SetLabelText("TaskWinExp", std::to_string(REWARD_EXP) + Gbk(" 经验值"));
    dailyui::SetLabelText("TaskWinMoneyG", std::to_string(REWARD_G) + Gbk(" G币"));
    dailyui::SetLabelText("TaskWinItemNum", "");
    for (const char* name : {"TaskQelstar", "TaskCupidstar", "NoticeQelstar", "NoticeCupidstar"}) {
        dailyui::Scale(name, 0.8f);
        dailyui::Show(name, false);
    }
    dailyui::Show("AcceptTask", true);
    dailyui::Bind("AcceptTask", [this] { OnAccept(); });
    dailyui::ShowEnable("SubmitTask", false);
    dailyui::Bind("SubmitTask", [this] { OnSubmit(); });
    dailyui::Show("CloseDailyTaskDlg", true);
    SetCancelControl(dailyui::Bind("CloseDailyTaskDlg", [this] { Close(); }));
    dailyui::Show("WinNotice", false);
    dailyui::SetLabelText("NoticeInfo", "");
    dailyui::Show("NoticeOK", true);
    dailyui::Bind("NoticeOK", [this] { Close(); });
    // 255 stands for no token kind: without the manager the token pictures stay hidden and the
    // item label stays empty.
    const uint8_t kind = g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->m_houseTaskMark : 255;
    if (kind == 0 || kind == 1) {
        dailyui::Show(kind == 0 ? "TaskQelstar" : "TaskCupidstar", true);
        dailyui::Show(kind == 0 ? "NoticeQelstar" : "NoticeCupidstar", true);
        dailyui::SetLabelText("TaskWinItemNum", TokenName(kind) + " X 1");
    }
}

void CDailyTaskDlg::Update() {
    const MissionSlot* const record = Record();
    // While done is 0 the state from Create() stands, with accept offered and hand-in hidden.
    if (record == nullptr || record->done == 0) {
        return;
    }
    dailyui::Show("AcceptTask", false);
    dailyui::Show("SubmitTask", true);
    dailyui::Enable("SubmitTask", record->progress == STATE_READY);
}

void CDailyTaskDlg::OnAccept() {
    SendDailyTask(MSG_TASK_ACCEPT, m_taskId);
}

void CDailyTaskDlg::OnSubmit() {
    SendDailyTask(MSG_TASK_SUBMIT, m_taskId);
}

void CDailyTaskDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_TASK_ACCEPT_ACK:
            OnAcceptTaskAck(*msg);
            break;
        case MSG_TASK_SUBMIT_ACK:
            OnSubmitTaskAck(*msg);
            break;
        default:
            break;
    }
}

void CDailyTaskDlg::OnAcceptTaskAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    // result starts at 0, which is also the success code, so a short body has to be turned away
    // before the branches below.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("task accept answer %u is short; ignored", msg.GetID());
        return;
    }
    if (result == 0) {
        GameSend(CMsg(MSG_TASK_MARKS_REQUEST), 1);
        dailyui::Box("任务已接受");  // not the dialog's own: it outlives the dialog that closes
        Close();
    } else if (result == 1) {
        m_ownBox = dailyui::Box("任务已接受");
    }
}

void CDailyTaskDlg::OnSubmitTaskAck(CMsg& msg) {
    int32_t result = 0;
    uint8_t kind   = 0;
    msg.ReadData(&result, sizeof result);
    MsgReadByte(msg, kind);
    // One check after both reads covers the result and the kind byte alike.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("task hand-in answer %u is short; ignored", msg.GetID());
        return;
    }
    if (result == 0) {
        dailyui::Show("WinDailyTask", false);
        dailyui::Show("WinNotice", true);
        // The name comes from the kind byte of the answer, while the picture in the notice was
        // chosen in Create() from the manager's mark.
        dailyui::SetLabelText("NoticeInfo", Gbk("任务完成,获得物品【") + TokenName(kind) +
                                                Gbk("】,请到兑换界面查看."));
        GameSend(CMsg(MSG_TASK_MARKS_REQUEST), 1);
        GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
    } else if (result == 1) {
        m_ownBox = dailyui::Box("任务未完成");
    } else if (result == 2) {
        m_ownBox = dailyui::Box("任务已经完成，不能重复接受．");
    }
}
