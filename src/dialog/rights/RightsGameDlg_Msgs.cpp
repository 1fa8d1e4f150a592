// The nobles game's replies and pushes: each is read whole before anything changes; a short one
// is logged and changes nothing. Refusals show their fixed texts; codes without one show none.

#include <string>
#include <vector>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTextList.h"
#include "MrvUIMgr.h"
#include "dialog/LayerControls.h"
#include "dialog/rights/RightsGameDlg.h"
#include "gamedata/CodeText.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr CodeText RIGHTS_VOUCHER_TEXTS[] = {
    {0, "代金券已发送到你的邮箱，请查收"},
    {1, "你的兑换卷点数不够"},
    {2, "请先使用道具包中的代金券"},
};

void RightsNotice(const std::string& gbk) {
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->OpenMessageBox(1, 0, 0, 0);
        g_pMrvUIMgr->SetMessageString(gbk);
    }
}

void RightsBox(const char* utf8) {
    RightsNotice(Gbk(utf8));
}

void RightsClearList(const char* name) {
    if (auto* const list = layerctl::Find<Ctl2D::CCtlListCtrl>(name)) {
        list->DeleteAllItems();
        list->UpdateScrollRange();
    }
}

void RightsAddLine(const char* name, const std::string& gbk) {
    if (auto* const list = layerctl::Find<Ctl2D::CCtlTextList>(name)) {
        list->AddLine(gbk, 0);
    }
}

}  // namespace

void ShowVoucherExchangeResult(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return;
    }
    if (const char* const text = TextForCode(RIGHTS_VOUCHER_TEXTS, result)) {
        RightsBox(text);
    }
}

void CRightsGameDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_NOBLES_STATE:
            OnRoleAck(*msg);
            break;
        case MSG_NOBLES_USERS:
            OnStateAck(*msg);
            break;
        case MSG_NOBLES_CONFUSE_BOUGHT:
        case MSG_NOBLES_RESCUE_BOUGHT:
            OnCountBought(*msg);
            break;
        case MSG_NOBLES_SLOT_BOUGHT:
            OnAddSlotAck(*msg);
            break;
        case MSG_NOBLES_TORMENTED:
            OnTormentAck(*msg);
            break;
        case MSG_NOBLES_RELEASED:
            OnReleaseAck(*msg);
            break;
        case MSG_NOBLES_INTERACTION:
            OnCurseAck(*msg);
            break;
        case MSG_NOBLES_FRIEND_INTERACTIONS:
            OnFriendListAck(*msg);
            break;
        case MSG_NOBLES_RESCUED:
            OnRescueAck(*msg);
            break;
        case MSG_NOBLES_EVENT:
            OnOwnLogPush(*msg);
            break;
        case MSG_NOBLES_FRIEND_EVENT:
            OnFriendLogPush(*msg);
            break;
        case MSG_NOBLES_FLED:
        case MSG_NOBLES_ATTENDANT_FLED:
            OnTermEnded(*msg);
            break;
        case MSG_NOBLES_SCORE:
            OnScoreAck(*msg);
            break;
        case MSG_VOUCHER_EXCHANGED:
            ShowVoucherExchangeResult(*msg);
            break;
        case MSG_SHOP_BOUGHT:
            OnBuyItemAck(*msg);
            break;
        default:
            break;
    }
}

void CRightsGameDlg::OnRoleAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 || !m_game.ReadState(msg)) {
        return;
    }
    ShowCrown();
    layerctl::Enable("Curse", m_game.CanCurse());
    layerctl::Enable("AllUserList", m_game.GetRole() == CRightsGame::ROLE_NOBLE);
    ShowCounts();
    GameSend(CMsg(MSG_NOBLES_USERS_REQUEST), 0);
}

void CRightsGameDlg::OnStateAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return;
    }
    if (result == 0) {
        if (!m_game.ReadDetails(msg)) {
            return;
        }
        ShowScore();
        ShowServantRows();
        layerctl::SetLabelText("InteractiveNum", std::to_string(m_game.GetInteractions()));
        ShowServantCount();
        m_game.SetFirstServantRow(0);
        FillServantList();
        layerctl::SetLabelText("MyNobility", m_game.GetRole() == CRightsGame::ROLE_SERVANT
                                                 ? m_game.GetNobleName()
                                                 : std::string());
        RightsClearList("MyInteractive");
        for (const CRightsGame::Entry& entry : m_game.GetOwnLog()) {
            AddOwnLine(m_game.OwnLine(entry));
        }
    }
    ReportDueTimers();
    ShowItems();
}

void CRightsGameDlg::OnCountBought(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return;
    }
    if (result == -1) {
        RightsBox("G币不足呀，无法添加");
    }
    if (result != 0) {
        return;
    }
    if (msg.GetID() == MSG_NOBLES_CONFUSE_BOUGHT) {
        m_game.OnConfuseBought();
    } else {
        m_game.OnRescueBought();
    }
    ShowCounts();
}

void CRightsGameDlg::OnAddSlotAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return;
    }
    if (result == -1) {
        RightsBox("M币不足呀，无法添加");
    } else if (result == -2) {
        RightsBox("可拥有侍从人数超过上限");
    }
    if (result != 0) {
        return;
    }
    m_game.OnSlotBought();
    if (m_game.GetRole() != CRightsGame::ROLE_SERVANT) {
        ShowServantCount();
    }
    layerctl::Enable("Attendantadd", m_game.CanAddSlot());
}

bool CRightsGameDlg::InteractionTaken(CMsg& msg, const char* tooSoon) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return false;
    }
    if (result == -1) {
        RightsBox("今天互动次数已达到6次，明天再来吧。");
    } else if (result == -2) {
        RightsBox(tooSoon);
    }
    if (result != 0) {
        return false;
    }
    m_game.OnInteraction();
    layerctl::SetLabelText("InteractiveNum", std::to_string(m_game.GetInteractions()));
    return true;
}

void CRightsGameDlg::OnTormentAck(CMsg& msg) {
    if (InteractionTaken(msg, "侍从也是人啊，您稍微消停会儿吧。")) {
        ShowServantRows();
        AddOwnLine(m_game.PendingTormentLine());
    }
}

void CRightsGameDlg::OnCurseAck(CMsg& msg) {
    if (InteractionTaken(msg, "诅咒也要有个限度，当心被主人发现，叫你吃不了兜着走哦")) {
        layerctl::Enable("Curse", m_game.GetInteractions() < CRightsGame::DAILY_INTERACTIONS);
        AddOwnLine(m_game.PendingCurseLine());
    }
}

void CRightsGameDlg::OnReleaseAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0) {
        return;
    }
    RightsBox("你的奴隶已经释放了");
    AddOwnLine(m_game.OwnLine({5, m_game.GetPendingName(), {}}));
    m_game.OnReleased();
    m_game.SetFirstServantRow(0);
    ShowServantRows();
    ShowServantCount();
    FillServantList();
}

void CRightsGameDlg::OnFriendListAck(CMsg& msg) {
    int32_t                         result = 0;
    std::vector<CRightsGame::Entry> news;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 || !m_game.ReadRescueList(msg, news)) {
        return;
    }
    ShowRescuePage();
    for (const CRightsGame::Entry& entry : news) {
        RightsAddLine("FriendInteractive", CRightsGame::NewsLine(entry, true));
    }
}

void CRightsGameDlg::OnRescueAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return;
    }
    if (result != 0) {
        if (const char* const text = CRightsGame::RescueRefusalText(result)) {
            RightsBox(text);
        }
        return;
    }
    const std::string name = m_game.GetPendingRescueName();
    m_game.OnRescued();
    ShowCounts();
    RightsBox("您成功解救了好友");
    ShowRescuePage();
    AddOwnLine(m_game.OwnLine({3, name, {}}));
    ShowItems();
}

void CRightsGameDlg::OnOwnLogPush(CMsg& msg) {
    int32_t            result = 0;
    CRightsGame::Entry entry;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 ||
        !CRightsGame::ReadOwnEntry(msg, entry)) {
        return;
    }
    m_game.AddOwnEntry(entry);
    AddOwnLine(m_game.OwnLine(entry));
}

void CRightsGameDlg::OnFriendLogPush(CMsg& msg) {
    int32_t            result = 0;
    CRightsGame::Entry entry;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 ||
        !CRightsGame::ReadNewsEntry(msg, entry)) {
        return;
    }
    m_game.AddNews(entry);
    RightsAddLine("FriendInteractive", CRightsGame::NewsLine(entry, false));
}

void CRightsGameDlg::OnTermEnded(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0) {
        return;
    }
    std::string name;
    if (msg.GetID() == MSG_NOBLES_ATTENDANT_FLED) {
        msg >> name;
        if (msg.IsBad()) {
            MRV_LOG_WARNING("the nobles reply %u is shorter than its fields; ignored", msg.GetID());
            return;
        }
    }
    m_game.OnTermEnded();
    RightsClearList("AllUserList");
    RightsClearList("MyInteractive");
    if (msg.GetID() == MSG_NOBLES_FLED) {
        RightsBox("你的成功脱离了贵族的掌控。");
    } else {
        RightsNotice(Gbk("你的侍从") + GbkTruncate(name, CRightsGame::TEXT_BYTES) +
                     Gbk("脱离了你的控制"));
    }
    GameSend(CMsg(MSG_NOBLES_STATE_REQUEST), 0);
}

void CRightsGameDlg::OnScoreAck(CMsg& msg) {
    int32_t result = 0, score = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0) {
        return;
    }
    msg.ReadData(&score, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the nobles score reply is shorter than its fields; ignored");
        return;
    }
    m_game.SetScore(score);
    ShowScore();
}

// 5003 answers whichever screen bought; the dialog reads it only while its own purchase waits.
void CRightsGameDlg::OnBuyItemAck(CMsg& msg) {
    if (!m_shopWaiting) {
        return;
    }
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return;
    }
    if (result != 0) {
        m_shopWaiting = false;
        if (const char* const text = CRightsGame::ShopRefusalText(result)) {
            RightsBox(text);
        }
        return;
    }
    int32_t unused = 0, item = 0;
    msg.ReadData(&unused, 4);
    msg.ReadData(&item, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the shop reply is shorter than its fields; ignored");
        return;
    }
    m_shopWaiting = false;
    if (!m_game.OnItemBought(item)) {
        MRV_LOG_WARNING("a purchase answered for item %d, none of the game's", item);
        RightsBox("购买成功");
        return;
    }
    ShowItems();
    RightsBox(item == CRightsGame::ITEM_SHIELD         ? "购买金刚罩成功"
              : item == CRightsGame::ITEM_SOBER_POTION ? "购买清醒药成功"
                                                       : "购买迷魂药成功");
}
