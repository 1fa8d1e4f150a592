#include "dialog/rights/RightsGameScreen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "dialog/IUIHost.h"
#include "gamedata/CodeText.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/UIPicMgr.h"

namespace {

constexpr const char* RIGHTS_CROWN_BRIGHT = "RightsGame\\CrownBright.an";
constexpr const char* RIGHTS_CROWN_GRAY   = "RightsGame\\CrownGray.an";

constexpr CodeText RIGHTS_VOUCHER_TEXTS[] = {
    {0, "代金券已发送到你的邮箱，请查收"},
    {1, "你的兑换卷点数不够"},
    {2, "请先使用道具包中的代金券"},
};

void RightsNotice(const std::string& gbk) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(gbk);
    }
}

void RightsBox(const char* utf8) {
    RightsNotice(Gbk(utf8));
}

bool RightsShort(const CMsg& msg) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the nobles reply %u is shorter than its fields; ignored", msg.GetID());
        return true;
    }
    return false;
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

// --- controls -----------------------------------------------------------------------------------

void CRightsGameScreen::SetLabel(const std::string& name, const std::string& gbk) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(m_find(name))) {
        label->SetText(gbk);
    }
}

void CRightsGameScreen::Enable(const std::string& name, bool on) {
    if (Ctl2D::CCtlEventSink* const control = m_find(name)) {
        control->Enable(on);
    }
}

void CRightsGameScreen::AddLine(const char* list, const std::string& gbk) {
    Ctl2D::CCtlEventSink* const control = m_find(list);
    Ctl2D::CCtlListCtrl*        rows    = nullptr;
    if (auto* const text = dynamic_cast<Ctl2D::CCtlTextList*>(control)) {
        text->AddLine(gbk, 0);
        rows = text;
    } else if ((rows = dynamic_cast<Ctl2D::CCtlListCtrl*>(control)) != nullptr) {
        rows->AddItem(gbk.c_str());
    }
    // The server pushes these lines as it likes: the oldest go past the limit.
    while (rows != nullptr && rows->GetItemCount() > LINE_LIMIT) {
        rows->RemoveItem(0);
    }
}

void CRightsGameScreen::ClearList(const char* list) {
    if (auto* const rows = dynamic_cast<Ctl2D::CCtlListCtrl*>(m_find(list))) {
        rows->DeleteAllItems();
        rows->UpdateScrollRange();
    }
}

// --- what the game shows ------------------------------------------------------------------------

void CRightsGameScreen::ShowCounts() {
    SetLabel("ConfuseNum", std::to_string(m_game.GetConfuse()));
    SetLabel("RescueNum", std::to_string(m_game.GetRescue()));
}

void CRightsGameScreen::ShowItems() {
    const int32_t counts[3] = {m_game.GetShields(), m_game.GetSoberPotions(),
                               m_game.GetConfusePotions()};
    for (int32_t n = 1; n <= 3; ++n) {
        SetLabel("buynum" + std::to_string(n), CRightsGame::OwnedText(counts[n - 1]));
    }
}

void CRightsGameScreen::ShowServantRows() {
    for (int32_t i = 0; i < CRightsGame::SERVANT_ROWS; ++i) {
        const bool on = m_game.RowEnabled(i);
        Enable("Torment" + std::to_string(i), on);
        Enable("Release" + std::to_string(i), on);
    }
    Enable("Attendantadd", m_game.CanAddSlot());
}

void CRightsGameScreen::ShowServantCount() {
    SetLabel("MyAttendantsNum",
             std::to_string(m_game.GetServantCount()) + "/" + std::to_string(m_game.GetSlots()));
}

void CRightsGameScreen::FillServantList() {
    auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(m_find("AllUserList"));
    if (list == nullptr) {
        return;
    }
    list->DeleteAllItems();
    list->UpdateScrollRange();
    list->SelectItem(0);
    if (m_game.GetRole() != CRightsGame::ROLE_NOBLE) {
        return;
    }
    // A refresh may count fewer servants than the last list named.
    const auto&  servants = m_game.GetServants();
    const size_t shown    = std::min<size_t>(
        servants.size(), static_cast<size_t>(std::max(m_game.GetServantCount(), 0)));
    for (size_t i = 0; i < shown; ++i) {
        list->AddItem(servants[i].name.c_str());
    }
}

void CRightsGameScreen::ShowRescuePage() {
    const auto&   friends = m_game.GetRescueList();
    const int32_t page    = m_game.GetRescuePage();
    const int32_t pages   = m_game.RescuePageCount();
    for (int32_t i = 0; i < CRightsGame::RESCUE_ROWS; ++i) {
        const int32_t     index = m_game.RescueIndexAtRow(i);
        const bool        has   = index >= 0;
        const std::string n     = std::to_string(i);
        Enable("UseProps" + n, has);
        SetLabel("friend" + n, has ? friends[index].name : std::string());
        SetLabel("Nobility" + n, has ? friends[index].second : std::string());
    }
    SetLabel("LCLB", std::to_string(page));
    SetLabel("RCLB", std::to_string(pages));
    Enable("LCBT", page > 1);
    Enable("RCBT", page < pages);
}

void CRightsGameScreen::ShowScore() {
    SetLabel("score", std::to_string(m_game.GetScore()));
    Enable("change", m_game.CanChange());
}

void CRightsGameScreen::ShowCrown() {
    auto* const crown = dynamic_cast<Ctl2D::CCtlStatic*>(m_find("Crown"));
    if (crown == nullptr || crown->GetBackground() == nullptr || g_pUIPicMgr == nullptr) {
        return;
    }
    std::vector<TexFrame> frames;
    g_pUIPicMgr->GetAnim(
        m_game.GetRole() == CRightsGame::ROLE_SERVANT ? RIGHTS_CROWN_BRIGHT : RIGHTS_CROWN_GRAY,
        &frames);
    crown->GetBackground()->SetFrames(frames);
}

void CRightsGameScreen::ReportDueTimers() {
    if (m_game.GetRole() == CRightsGame::ROLE_NOBLE) {
        for (const std::string& name : m_game.TakeDueServants()) {
            CMsg msg(MSG_NOBLES_ATTENDANT_DUE);
            msg << name;
            GameSend(msg, 0);
        }
    } else if (m_game.GetRole() == CRightsGame::ROLE_SERVANT && m_game.TakeOwnFreedom()) {
        GameSend(CMsg(MSG_NOBLES_FREE_DUE), 0);
    }
    SetLabel("FledCountdown", m_game.CountdownText());
}

// --- replies ------------------------------------------------------------------------------------

bool CRightsGameScreen::OnMsg(CMsg& msg) {
    msg.Clear();
    switch (msg.GetID()) {
        case MSG_NOBLES_CONFUSE_BOUGHT:
        case MSG_NOBLES_RESCUE_BOUGHT:
        case MSG_NOBLES_SLOT_BOUGHT:
            OnCountBought(msg);
            return true;
        case MSG_NOBLES_TORMENTED:
            OnTormentAck(msg);
            return true;
        case MSG_NOBLES_RELEASED:
            OnReleaseAck(msg);
            return true;
        case MSG_NOBLES_INTERACTION:
            OnCurseAck(msg);
            return true;
        case MSG_NOBLES_FRIEND_INTERACTIONS:
            OnRescueListAck(msg);
            return true;
        case MSG_NOBLES_RESCUED:
            OnRescueAck(msg);
            return true;
        case MSG_NOBLES_EVENT:
            OnOwnLogPush(msg);
            return true;
        case MSG_NOBLES_FRIEND_EVENT:
            OnNewsPush(msg);
            return true;
        case MSG_NOBLES_FLED:
        case MSG_NOBLES_ATTENDANT_FLED:
            OnTermEnded(msg);
            return true;
        case MSG_NOBLES_SCORE:
            OnScoreAck(msg);
            return true;
        case MSG_VOUCHER_EXCHANGED:
            ShowVoucherExchangeResult(msg);
            return true;
        case MSG_SHOP_BOUGHT:
            OnBuyItemAck(msg);
            return true;
        default:
            return false;
    }
}

void CRightsGameScreen::OnCountBought(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return;
    }
    const bool slot = msg.GetID() == MSG_NOBLES_SLOT_BOUGHT;
    if (result == -1) {
        RightsBox(slot ? "M币不足呀，无法添加" : "G币不足呀，无法添加");
    } else if (result == -2 && slot) {
        RightsBox("可拥有侍从人数超过上限");
    }
    if (result != 0) {
        return;
    }
    if (!slot) {
        if (msg.GetID() == MSG_NOBLES_CONFUSE_BOUGHT) {
            m_game.OnConfuseBought();
        } else {
            m_game.OnRescueBought();
        }
        ShowCounts();
        return;
    }
    m_game.OnSlotBought();
    if (m_game.GetRole() != CRightsGame::ROLE_SERVANT) {
        ShowServantCount();
    }
    Enable("Attendantadd", m_game.CanAddSlot());
}

// A torment or a curse: both count against the day's interactions; `tooSoon` is the reply -2's
// text. Whether the server took it.
bool CRightsGameScreen::InteractionTaken(CMsg& msg, const char* tooSoon) {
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
    SetLabel("InteractiveNum", std::to_string(m_game.GetInteractions()));
    return true;
}

void CRightsGameScreen::OnTormentAck(CMsg& msg) {
    if (InteractionTaken(msg, "侍从也是人啊，您稍微消停会儿吧。")) {
        ShowServantRows();
        AddLine("MyInteractive", m_game.PendingTormentLine());
    }
}

void CRightsGameScreen::OnCurseAck(CMsg& msg) {
    if (InteractionTaken(msg, "诅咒也要有个限度，当心被主人发现，叫你吃不了兜着走哦")) {
        Enable("Curse", m_game.GetInteractions() < CRightsGame::DAILY_INTERACTIONS);
        AddLine("MyInteractive", m_game.PendingCurseLine());
    }
}

void CRightsGameScreen::OnReleaseAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0) {
        return;
    }
    RightsBox("你的奴隶已经释放了");
    AddLine("MyInteractive", m_game.OwnLine({5, m_game.GetPendingName(), {}}));
    m_game.OnReleased();
    m_game.SetFirstServantRow(0);
    ShowServantRows();
    ShowServantCount();
    FillServantList();
}

void CRightsGameScreen::OnRescueListAck(CMsg& msg) {
    int32_t                         result = 0;
    std::vector<CRightsGame::Entry> news;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 || !m_game.ReadRescueList(msg, news)) {
        return;
    }
    ShowRescuePage();
    for (const CRightsGame::Entry& entry : news) {
        AddLine("FriendInteractive", CRightsGame::NewsLine(entry, true));
    }
}

void CRightsGameScreen::OnRescueAck(CMsg& msg) {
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
    // The name before the entry leaves the list.
    const std::string name = m_game.GetPendingRescueName();
    m_game.OnRescued();
    ShowCounts();
    RightsBox("您成功解救了好友");
    ShowRescuePage();
    AddLine("MyInteractive", m_game.OwnLine({3, name, {}}));
    ShowItems();
}

void CRightsGameScreen::OnOwnLogPush(CMsg& msg) {
    int32_t            result = 0;
    CRightsGame::Entry entry;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 ||
        !CRightsGame::ReadOwnEntry(msg, entry)) {
        return;
    }
    m_game.AddOwnEntry(entry);
    AddLine("MyInteractive", m_game.OwnLine(entry));
}

void CRightsGameScreen::OnNewsPush(CMsg& msg) {
    int32_t            result = 0;
    CRightsGame::Entry entry;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 ||
        !CRightsGame::ReadNewsEntry(msg, entry)) {
        return;
    }
    m_game.AddNews(entry);
    AddLine("FriendInteractive", CRightsGame::NewsLine(entry, false));
}

void CRightsGameScreen::OnTermEnded(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0) {
        return;
    }
    std::string name;
    if (msg.GetID() == MSG_NOBLES_ATTENDANT_FLED) {
        msg >> name;
        if (RightsShort(msg)) {
            return;
        }
    }
    m_game.OnTermEnded();
    ClearList("AllUserList");
    ClearList("MyInteractive");
    if (msg.GetID() == MSG_NOBLES_FLED) {
        RightsBox("你的成功脱离了贵族的掌控。");
    } else {
        RightsNotice(Gbk("你的侍从") + GbkTruncate(name, CRightsGame::TEXT_BYTES) +
                     Gbk("脱离了你的控制"));
    }
    GameSend(CMsg(MSG_NOBLES_STATE_REQUEST), 0);
}

void CRightsGameScreen::OnScoreAck(CMsg& msg) {
    int32_t result = 0, score = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0) {
        return;
    }
    msg.ReadData(&score, 4);
    if (RightsShort(msg)) {
        return;
    }
    m_game.SetScore(score);
    ShowScore();
}

void CRightsGameScreen::OnBuyItemAck(CMsg& msg) {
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
    int32_t fame = 0, item = 0;
    msg.ReadData(&fame, 4);
    msg.ReadData(&item, 4);
    if (RightsShort(msg)) {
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
