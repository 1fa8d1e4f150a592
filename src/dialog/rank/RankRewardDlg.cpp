/*
 * Lets the player pick a reward pack, look at its items and ask for it. A pack button stores the
 * choice in m_pack and requests the list; the answer fills m_entries and the item views. Drawing
 * sends the same m_pack, and the result code of that answer only selects a message box. Two
 * windows take turns: GetReward for the choice of pack and ChooseReward for its contents.
 */
#include "dialog/rank/RankRewardDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlScrollBar.h"
#include "dialog/task/TaskDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

namespace {

void SendRankPack(uint16_t id, int32_t pack) {
    CMsg msg(id);
    msg.WriteData(&pack, sizeof pack);
    GameSend(msg, 0);
}

}  // namespace

// Layer 5 is emptied only if this dialog was created and the UI still exists.
CRankRewardDlg::~CRankRewardDlg() {
    if (UI() != nullptr && IsCreated()) {
        UI()->ClearLayer5();
    }
}

void CRankRewardDlg::Create() {
    if (UI() == nullptr) {
        MarkClosed();
        return;
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadLayer5(LAYOUT);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the rank reward dialog has no layout: %s", e.what());
        MarkClosed();
        return;
    }
    // The dialog opens on the choice of pack; OnPackButton and OnComeBack swap the same two
    // windows, so one of them is up at a time.
    dailyui::Show("ChooseReward", false);
    dailyui::Show("GetReward", true);
    for (int32_t pack = DAILY_PACK; pack <= MONTHLY_PACK; ++pack) {
        // The pack number is captured by value, so each button keeps its own: GetRewardBtn1 calls
        // OnPackButton(1), the weekly pack.
        dailyui::Bind(dailyui::Numbered("GetRewardBtn", pack),
                      [this, pack] { OnPackButton(pack); });
    }
    dailyui::Bind("Draw", [this] { OnDraw(); });
    dailyui::Bind("ComeBack", [this] { OnComeBack(); });
    SetCancelControl(dailyui::Bind("Close", [this] { MarkClosed(); }));
    dailyui::Bind("GetRewardClose", [this] { MarkClosed(); });
    if (auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(dailyui::Find("RewardScroll"))) {
        scroll->SetRange(0, 3);
        scroll->SetLineStep(3);
        scroll->SetPosition(std::clamp(scroll->GetPosition(), 0, 3));
        scroll->Enable(false);
    }
}

void CRankRewardDlg::OnPackButton(int32_t pack) {
    dailyui::Show("ChooseReward", true);
    dailyui::Show("GetReward", false);
    // Must be set before the request goes out, since OnDraw and the text in OnDrawAck both read
    // it.
    m_pack = pack;
    SendRankPack(MSG_RANK_REWARD_LIST_REQUEST, m_pack);
}

void CRankRewardDlg::OnDraw() {
    SendRankPack(MSG_RANK_REWARD_DRAW, m_pack);
}

void CRankRewardDlg::OnComeBack() {
    dailyui::Show("ChooseReward", false);
    dailyui::Show("GetReward", true);
}

void CRankRewardDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    if (msg->GetID() == MSG_RANK_REWARD_LIST) {
        OnRewardListAck(*msg);
    } else if (msg->GetID() == MSG_RANK_REWARD_DRAW_ACK) {
        OnDrawAck(*msg);
    }
}

std::string CRankRewardDlg::TipText(const RankRewardEntry& entry) {
    char        line[64];
    std::string text = entry.name + "\n";
    // Count and days each use -1 as a marker: no days means a permanent item, no count drops the
    // line. With days 7 and count -1 the tip has the name and the period only.
    if (entry.days == -1) {
        text += Gbk("期限：永久\n");
    } else {
        std::snprintf(line, sizeof line, "期限：%d天\n", entry.days);
        text += Gbk(line);
    }
    if (entry.count != -1) {
        std::snprintf(line, sizeof line, "个数：%d\n", entry.count);
        text += Gbk(line);
    }
    return text;
}

void CRankRewardDlg::OnRewardListAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("rank reward list %u is short; ignored", msg.GetID());
        return;
    }
    if (result != 0) {
        return;
    }
    // Read into a local array first, so a message that breaks off halfway leaves m_entries and the
    // views as they were.
    std::array<RankRewardEntry, ENTRIES> entries{};
    for (RankRewardEntry& entry : entries) {
        // One byte more than the field, so the name ends in a zero even when all 51 bytes are
        // used.
        char name[NAME_BYTES + 1] = {};
        msg.ReadData(&entry.code, 4).ReadData(&entry.count, 2).ReadData(&entry.days, 2);
        msg.ReadData(name, NAME_BYTES);
        // A fixed field: up to its first zero, cut on a whole character at 50 bytes.
        const std::string_view text(name, strnlen(name, NAME_BYTES));
        entry.name = std::string(text.substr(0, GbkCutPos(text, NAME_BYTES - 1)));
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("rank reward list %u is short; ignored", msg.GetID());
        return;
    }
    m_entries = entries;
    // The item pictures drawn by ShowItem come from the avatar pack, so it has to be current
    // before the loop.
    SetCurrentPack("Datas\\Avatar.bin");
    for (int32_t i = 0; i < ENTRIES; ++i) {
        const RankRewardEntry& entry = m_entries[static_cast<size_t>(i)];
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(
                dailyui::Find(dailyui::Numbered("RankPrize_", i)))) {
            view->ShowItem(entry.code, 1);
        }
        if (Ctl2D::CCtlEventSink* const tip = dailyui::Find(dailyui::Numbered("RankTips_", i))) {
            tip->SetTipText(TipText(entry));
        }
    }
}

void CRankRewardDlg::OnDrawAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("rank reward answer %u is short; ignored", msg.GetID());
        return;
    }
    const char* text = nullptr;
    switch (result) {
        case 0:
            // The answer carries no pack number, so the congratulation is chosen by m_pack;
            // whatever is neither weekly nor monthly gets the daily text.
            text = m_pack == WEEKLY_PACK ? "恭喜您获得了优胜礼包！请去邮件中查收礼包！"
                   : m_pack == MONTHLY_PACK ? "恭喜您获得了明星礼包！请去邮件中查收礼包！"
                                            : "恭喜您获得了鼓励礼包！请去邮件中查收礼包！";
            break;
        case -1:
            text = "您今天已经领过礼包了，请下次再来！";
            break;
        case -2:
            text = "现在还没有到领奖时间，请在规定时间内领取奖励，不要错过噢！";
            break;
        case -3:
            text = "您没有进入综合排行，请继续努力！进入了综合排行，每天可在此处领取一次奖励噢！";
            break;
        case -4:
            text =
                "您没有进入综合排行前500名，请继续努力！每周五只要您进入综合排行的前500名，"
                "可以领取一次 优胜礼包！";
            break;
        case -5:
            text =
                "您没有进入综合排行前100名，请继续努力！每个月的第一个周五，只要您进入综合排行"
                "的前100名，可以领取一次 明星礼包！";
            break;
        default:
            // A code outside 0 to -5 leaves text null and opens no box.
            break;
    }
    if (text != nullptr) {
        dailyui::Box(text);
    }
}
