#include "dialog/cohabit/CohabitTaskDlg.h"

#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/cohabit/CohabitDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/house/HouseTaskTable.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"

namespace {

constexpr const char* TASK_VIEW = "WinCohabitTask";
constexpr const char* TASK_LIST = "WinTaskList";
// Every part of the task view that depends on the task, hidden before a task is shown.
constexpr const char* TASK_PARTS[]     = {"IconExp",     "TaskExp",       "IconMoneyG",
                                          "TaskMoneyG",  "AvtItem",       "TaskItem",
                                          "IconQelStar", "IconCupidStar", "TaskStar"};
constexpr const char* NEVER_SHOWN[]    = {"Nike_3", "Nike_1", "Nike_0"};
constexpr int32_t     FIRST_DAILY_KIND = 5;  // chosen type 1

CPlayerInfoMgr* TaskPlayers() {
    return g_pPlayerInfoMgr;
}

void SetTaskLabel(const char* name, const std::string& gbk) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(cohabit::Find(name))) {
        label->SetText(gbk);
    }
}

// The task's kind button: 5, 6, 7 give the chosen numbers 1, 2, 3; 0 for another kind.
int32_t ChosenOfKind(int32_t kind) {
    const int32_t chosen = kind - FIRST_DAILY_KIND + 1;
    return chosen >= 1 && chosen <= 3 ? chosen : 0;
}

void SendTask(uint16_t id, int32_t code) {
    CMsg msg(id);
    msg.WriteData(&code, sizeof code);
    GameSend(msg, 1);
}

}  // namespace

CCohabitTaskDlg::CCohabitTaskDlg() {
    SetEffectFlags(true, true, true);
    // Nothing to show or act on until a task is copied in.
    m_task.expReward  = kHouseTaskNoReward;
    m_task.gReward    = kHouseTaskNoReward;
    m_task.itemReward = kHouseTaskNoReward;
    m_task.starKind   = kHouseTaskStarNone;
    m_task.state      = kHouseTaskHandedIn;
}

CCohabitTaskDlg::~CCohabitTaskDlg() {
    cohabit::CloseDialogLayout(*this, m_ownBox);
}

void CCohabitTaskDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the house tasks show without their pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    SetCancelControl(cohabit::Bind("TaskDlgClose", [this] { Close(); }));
    cohabit::Bind("TaskListClose", [this] { Close(); });
    cohabit::Bind("TaskListOk", [this] { OnTaskListOk(); });
    cohabit::Bind("TaskAccept", [this] { OnAccept(); });
    cohabit::Bind("TaskSubmit", [this] { OnSubmit(); });
    for (int32_t chosen = 1; chosen <= 3; ++chosen) {
        cohabit::Bind(TYPE_BUTTONS[chosen - 1], [this, chosen] { OnTypeButton(chosen); });
    }
    for (const char* name : {TASK_VIEW, TASK_LIST, "TaskAccept", "TaskSubmit"}) {
        cohabit::ShowEnable(name, false);
    }
    for (const char* name : NEVER_SHOWN) {
        cohabit::Show(name, false);
    }
    OnTypeButton(3);
    SetupTaskView();
}

bool CCohabitTaskDlg::InGuide() const {
    return TaskPlayers() != nullptr && TaskPlayers()->m_houseTasksLocked != 0;
}

// The guide chain shows its one task at once; the daily tasks wait for a chosen kind, and only
// the kinds the player has tasks of can be chosen.
void CCohabitTaskDlg::SetupTaskView() {
    CPlayerInfoMgr* const players = TaskPlayers();
    if (InGuide()) {
        cohabit::Show(TASK_VIEW, true);
        if (!players->GetHouseTasks().empty()) {
            m_task = *players->GetHouseTasks().begin()->second;
        }
        ShowTask();
        return;
    }
    cohabit::Show(TASK_LIST, true);
    for (const char* button : TYPE_BUTTONS) {
        cohabit::Show(button, false);
    }
    if (players == nullptr) {
        return;
    }
    for (const auto& [code, task] : players->GetHouseTasks()) {
        if (const int32_t chosen = ChosenOfKind(code / 100)) {
            cohabit::Show(TYPE_BUTTONS[chosen - 1], true);
        }
    }
}

void CCohabitTaskDlg::OnTypeButton(int32_t chosen) {
    if (chosen < 1 || chosen > 3) {
        return;
    }
    for (int32_t i = 1; i <= 3; ++i) {
        cohabit::Check(TYPE_BUTTONS[i - 1], i == chosen);
    }
    m_chosenType = chosen;
}

// Without a task of the chosen kind the task shown before stays.
void CCohabitTaskDlg::OnTaskListOk() {
    if (TaskPlayers() != nullptr) {
        for (const auto& [code, task] : TaskPlayers()->GetHouseTasks()) {
            if (code / 100 == m_chosenType + FIRST_DAILY_KIND - 1) {
                m_task = *task;
                break;
            }
        }
    }
    ShowTask();
}

void CCohabitTaskDlg::ShowTask() {
    for (const char* name : {"TaskAccept", "TaskSubmit"}) {
        cohabit::ShowEnable(name, false);
    }
    for (const char* name : TASK_PARTS) {
        cohabit::Show(name, false);
    }
    cohabit::Show(TASK_VIEW, true);
    cohabit::Show(TASK_LIST, false);
    SetTaskLabel("TaskInfo", m_task.text);
    if (m_task.state == kHouseTaskCompleted) {
        cohabit::ShowEnable("TaskSubmit", true);
    } else if (m_task.state == kHouseTaskOffered) {
        cohabit::ShowEnable("TaskAccept", true);
    }
    if (m_task.expReward != kHouseTaskNoReward) {
        cohabit::Show("IconExp", true);
        cohabit::Show("TaskExp", true);
        SetTaskLabel("TaskExp", std::to_string(m_task.expReward) + Gbk(" 经验值"));
    }
    if (m_task.gReward != kHouseTaskNoReward) {
        cohabit::Show("IconMoneyG", true);
        cohabit::Show("TaskMoneyG", true);
        SetTaskLabel("TaskMoneyG", std::to_string(m_task.gReward) + " G");
    }
    if (m_task.itemReward != kHouseTaskNoReward) {
        if (auto* const item = dynamic_cast<Ctl2D::CCtlAvtShow*>(cohabit::Find("AvtItem"))) {
            item->ShowItem(m_task.itemReward, 1);
            item->Show(true);
        }
    }
    const std::string& star = HouseTaskStarText(m_task.starKind);
    if (!star.empty()) {
        cohabit::Show(m_task.starKind == kHouseTaskStarMarivo ? "IconQelStar" : "IconCupidStar",
                      true);
        cohabit::Show("TaskStar", true);
        SetTaskLabel("TaskStar", star);
    }
}

void CCohabitTaskDlg::OnAccept() {
    SendTask(InGuide() ? MSG_HOUSE_GUIDE_TASK_ACCEPT : MSG_HOUSE_TASK_ACCEPT, m_task.code);
}

void CCohabitTaskDlg::OnSubmit() {
    SendTask(InGuide() ? MSG_HOUSE_GUIDE_TASK_HAND_IN : MSG_HOUSE_TASK_HAND_IN, m_task.code);
}

void CCohabitTaskDlg::OnMsg(CMsg* msg) {
    if (msg != nullptr) {
        OnTaskMsg(*msg);
    }
}

void CCohabitTaskDlg::OnTaskMsg(CMsg& msg) {
    const uint16_t id = msg.GetID();
    if (id != MSG_HOUSE_GUIDE_TASK_ACCEPT_REPLY && id != MSG_HOUSE_GUIDE_TASK_HAND_IN_REPLY &&
        id != MSG_HOUSE_TASK_ACCEPT_REPLY && id != MSG_HOUSE_TASK_HAND_IN_REPLY) {
        return;
    }
    msg.Clear();
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the house task answer %u is short; ignored", static_cast<unsigned>(id));
        return;
    }
    switch (id) {
        case MSG_HOUSE_GUIDE_TASK_ACCEPT_REPLY:
            OnGuideAcceptAck(result);
            break;
        case MSG_HOUSE_GUIDE_TASK_HAND_IN_REPLY:
            OnGuideSubmitAck(result);
            break;
        case MSG_HOUSE_TASK_ACCEPT_REPLY:
            OnAcceptAck(result);
            break;
        default:
            OnSubmitAck(result);
            break;
    }
}

// The notices shown as the dialog closes are not its own: they stay after it is gone.
void CCohabitTaskDlg::OnGuideAcceptAck(int32_t result) {
    switch (result) {
        case -2:
            cohabit::Box("任务未完成，不能接受新任务");
            break;
        case -1:
            cohabit::Box("引导任务编号不对");
            break;
        case 0:
            cohabit::Box("引导接受成功");
            if (TaskPlayers() != nullptr) {
                TaskPlayers()->SetHouseTaskState(m_task.code, kHouseTaskAccepted);
            }
            break;
        default:
            break;
    }
    Close();
}

void CCohabitTaskDlg::OnGuideSubmitAck(int32_t result) {
    if (result == 1) {
        cohabit::Box("引导任务提交失败");
        Close();
        return;
    }
    if (result != 0) {
        return;
    }
    CPlayerInfoMgr* const players = TaskPlayers();
    if (players != nullptr) {
        players->SetHouseTaskState(m_task.code, kHouseTaskHandedIn);
    }
    if (m_task.code == LAST_GUIDE_TASK) {
        cohabit::Box("引导任务全部完成");
        if (players != nullptr) {
            players->m_houseTasksLocked = 0;
        }
        GameSend(CMsg(MSG_HOUSE_TASKS_REQUEST), 1);
        GameSend(CMsg(MSG_HOUSE_INFO_REQUEST), 1);
        GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
        Close();
        return;
    }
    m_ownBox = cohabit::Box("引导任务提交成功");
    if (const auto box = m_ownBox.lock()) {
        static_cast<CNoticeDlg*>(*box)->m_onAnswer.Add(
            NewDelegateFn<int32_t>([alive = GetLife()](int32_t answer) {
                if (const auto self = alive.lock()) {
                    static_cast<CCohabitTaskDlg*>(*self)->OnGuideTaskAdvance(answer);
                }
            }));
    }
    GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
    cohabit::Show(TASK_VIEW, false);
}

void CCohabitTaskDlg::OnAcceptAck(int32_t result) {
    if (result == 0) {
        cohabit::Box("任务接受成功");
        GameSend(CMsg(MSG_HOUSE_TASK_STATES_REQUEST), 1);
    } else if (result == 1) {
        cohabit::Box("任务接受失败");
    }
    Close();
}

void CCohabitTaskDlg::OnSubmitAck(int32_t result) {
    if (result == 0) {
        cohabit::Box("任务提交成功");
        GameSend(CMsg(MSG_HOUSE_TASK_STATES_REQUEST), 1);
        GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
    } else if (result == 1) {
        cohabit::Box("任务提交失败");
    }
    Close();
}

// Only guide tasks 1 and 2 have a next one; the manager's map then holds that one alone.
void CCohabitTaskDlg::OnGuideTaskAdvance(int32_t answer) {
    if (answer != 0 || !InGuide() || m_task.code == LAST_GUIDE_TASK) {
        return;
    }
    if (!TaskPlayers()->AdvanceGuideHouseTask(m_task.code)) {
        MRV_LOG_WARNING("guide task %d has no next guide task; the chain stays", m_task.code);
    }
    SetupTaskView();
    ShowTask();
}
