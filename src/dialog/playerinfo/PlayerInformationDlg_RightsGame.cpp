// The nobles-and-servants game page (`winRightGames`): a view of the game's state
// (gamedata/RightsGame), its tabs, help and points windows, the buttons that send the player's
// actions and the replies that change what it shows. Every game reply that reaches the panel is
// read here, whoever asked for it; the page keeps no clock of its own.

#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "MrvUIMgr.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/rights/RightsGameDlg.h"
#include "gamedata/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/UIPicMgr.h"

namespace {

constexpr const char* CROWN_BRIGHT = "RightsGame\\CrownBright.an";
constexpr const char* CROWN_GRAY   = "RightsGame\\CrownGray.an";

// The page's items: button and label number 1..3, in that order.
constexpr int32_t NOBLES_ITEMS[3] = {CRightsGame::ITEM_SHIELD, CRightsGame::ITEM_SOBER_POTION,
                                     CRightsGame::ITEM_CONFUSE_POTION};

constexpr int32_t NOBLES_OFFLINE = 1;  // 63438: the shown player left

std::string NoblesNumber(int64_t value) {
    return std::to_string(value);
}

}  // namespace

// --- creation -----------------------------------------------------------------------------------

void CPlayerInformationDlg::CreateNobles() {
    Find("WinXinzi");
    Show("WinXinzi", false);
    Bind("xinzi", &CPlayerInformationDlg::OnXinziClick);
    Bind("xinzi_close", &CPlayerInformationDlg::OnXinziClose);
    Bind("change", &CPlayerInformationDlg::OnXinziChangeClick);
    Find("score");
    Find("xinzi_back");
    for (const char* name : {"winRightGames", "WinRescue", "WinHelp"}) {
        Find(name);
        Show(name, false);
    }
    Find("WinCapture");
    Bind("CaptureBT", &CPlayerInformationDlg::OnCaptureTabClick);
    Enable("CaptureBT", false);
    Bind("RescueBT", &CPlayerInformationDlg::OnRescueTabClick);
    Bind("CloseBT", &CPlayerInformationDlg::OnNoblesClose);
    Bind("Help", &CPlayerInformationDlg::OnNoblesHelpClick);
    Bind("helpclose", &CPlayerInformationDlg::OnNoblesHelpClose);
    Bind("Confuseadd", &CPlayerInformationDlg::OnBuyConfuseClick);
    Bind("Rescueadd", &CPlayerInformationDlg::OnBuyRescueClick);
    Bind("Attendantadd", &CPlayerInformationDlg::OnBuyAttendantSlotClick);
    Enable("Attendantadd", false);
    Bind("Curse", &CPlayerInformationDlg::OnCurseClick);
    Enable("Curse", false);
    for (const char* name :
         {"ConfuseNum", "RescueNum", "CaptureBG", "Crown", "MyNobility", "InteractiveNum",
          "FledCountdown", "MyAttendantsNum", "AllUserList", "LCLB", "RCLB", "LB", "RescueBG",
          "MyInteractive", "FriendInteractive"}) {
        Find(name);
    }
    if (auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(C("AllUserList"))) {
        list->m_onScroll.Add(NewDelegate(this, &CPlayerInformationDlg::OnServantListScroll));
    }
    for (int32_t i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        for (const auto& [name, handler] :
             {std::pair{"Torment" + n, &CPlayerInformationDlg::OnTormentClick},
              std::pair{"Release" + n, &CPlayerInformationDlg::OnReleaseClick}}) {
            if (Ctl2D::CCtlEventSink* const button = Find(name)) {
                button->Enable(false);
                button->m_onCommand.Add(NewDelegate(this, handler));
            }
        }
        Findf("MyAttendants%d", i);
    }
    Find("JGZleft");
    Show("JGZleft", false);
    for (int32_t i = 0; i < 9; ++i) {
        if (Ctl2D::CCtlEventSink* const button = Findf("UseProps%d", i)) {
            button->Enable(false);
            button->m_onCommand.Add(NewDelegate(this, &CPlayerInformationDlg::OnUsePropsClick));
        }
        Findf("friend%d", i);
        Findf("Nobility%d", i);
    }
    Bind("LCBT", &CPlayerInformationDlg::OnRescuePageBack);
    Bind("RCBT", &CPlayerInformationDlg::OnRescuePageNext);
    for (int32_t i = 1; i <= 3; ++i) {
        if (Ctl2D::CCtlEventSink* const button = Findf("buybutton%d", i)) {
            button->m_onCommand.Add(NewDelegate(this, &CPlayerInformationDlg::OnNoblesBuyClick));
        }
        Findf("buynum%d", i);
    }
}

// --- the view -----------------------------------------------------------------------------------

void CPlayerInformationDlg::SetNoblesText(const std::string& name, const std::string& gbk) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C(name))) {
        label->SetText(gbk);
    }
}

void CPlayerInformationDlg::AddNoblesLine(const char* list, const std::string& gbk) {
    Ctl2D::CCtlEventSink* const control = C(list);
    if (auto* const text = dynamic_cast<Ctl2D::CCtlTextList*>(control)) {
        text->AddLine(gbk, 0);
    } else if (auto* const rows = dynamic_cast<Ctl2D::CCtlListCtrl*>(control)) {
        rows->AddItem(gbk.c_str());
    }
}

void CPlayerInformationDlg::ClearNoblesList(const char* list) {
    if (auto* const rows = dynamic_cast<Ctl2D::CCtlListCtrl*>(C(list))) {
        rows->DeleteAllItems();
        rows->UpdateScrollRange();
    }
}

void CPlayerInformationDlg::ShowNoblesCounts() {
    SetNoblesText("ConfuseNum", NoblesNumber(m_rightsGame.GetConfuse()));
    SetNoblesText("RescueNum", NoblesNumber(m_rightsGame.GetRescue()));
}

void CPlayerInformationDlg::ShowNoblesItems() {
    const int32_t counts[3] = {m_rightsGame.GetShields(), m_rightsGame.GetSoberPotions(),
                               m_rightsGame.GetConfusePotions()};
    for (int32_t i = 0; i < 3; ++i) {
        SetNoblesText("buynum" + std::to_string(i + 1), CRightsGame::OwnedText(counts[i]));
    }
}

void CPlayerInformationDlg::ShowServantRows() {
    for (int32_t i = 0; i < CRightsGame::SERVANT_ROWS; ++i) {
        const bool on = m_rightsGame.RowEnabled(i);
        Enable("Torment" + std::to_string(i), on);
        Enable("Release" + std::to_string(i), on);
    }
    Enable("Attendantadd", m_rightsGame.CanAddSlot());
}

void CPlayerInformationDlg::ShowServantCount() {
    SetNoblesText("MyAttendantsNum", NoblesNumber(m_rightsGame.GetServantCount()) + "/" +
                                         NoblesNumber(m_rightsGame.GetSlots()));
}

void CPlayerInformationDlg::FillServantList() {
    ClearNoblesList("AllUserList");
    if (m_rightsGame.GetRole() != CRightsGame::ROLE_NOBLE) {
        return;
    }
    if (auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(C("AllUserList"))) {
        const auto&  servants = m_rightsGame.GetServants();
        const size_t shown    = std::min<size_t>(
            servants.size(), static_cast<size_t>(std::max(m_rightsGame.GetServantCount(), 0)));
        for (size_t i = 0; i < shown; ++i) {
            list->AddItem(servants[i].name.c_str());
        }
    }
}

void CPlayerInformationDlg::ShowNoblesDetails() {
    ShowServantRows();
    SetNoblesText("InteractiveNum", NoblesNumber(m_rightsGame.GetInteractions()));
    ShowServantCount();
    FillServantList();
    SetNoblesText("MyNobility", m_rightsGame.GetRole() == CRightsGame::ROLE_SERVANT
                                    ? m_rightsGame.GetNobleName()
                                    : std::string());
}

void CPlayerInformationDlg::ReportDueTimers() {
    if (m_rightsGame.GetRole() == CRightsGame::ROLE_NOBLE) {
        for (const std::string& name : m_rightsGame.TakeDueServants()) {
            SendName(MSG_NOBLES_ATTENDANT_DUE, name, 0);
        }
    } else if (m_rightsGame.GetRole() == CRightsGame::ROLE_SERVANT &&
               m_rightsGame.TakeOwnFreedom()) {
        Send(CMsg(MSG_NOBLES_FREE_DUE), 0);
    }
    SetNoblesText("FledCountdown", m_rightsGame.CountdownText());
}

void CPlayerInformationDlg::ShowRescuePage() {
    const auto&   list  = m_rightsGame.GetRescueList();
    const int32_t page  = m_rightsGame.GetRescuePage();
    const int32_t pages = m_rightsGame.RescuePageCount();
    for (int32_t i = 0; i < CRightsGame::RESCUE_ROWS; ++i) {
        const int32_t index = m_rightsGame.RescueIndexAtRow(i);
        const bool    has   = index >= 0;
        Enable("UseProps" + std::to_string(i), has);
        SetNoblesText("friend" + std::to_string(i), has ? list[index].name : std::string());
        SetNoblesText("Nobility" + std::to_string(i), has ? list[index].second : std::string());
    }
    SetNoblesText("LCLB", NoblesNumber(page));
    SetNoblesText("RCLB", NoblesNumber(pages));
    Enable("LCBT", page > 1);
    Enable("RCBT", page < pages);
}

void CPlayerInformationDlg::ShowScore() {
    SetNoblesText("score", NoblesNumber(m_rightsGame.GetScore()));
    Enable("change", m_rightsGame.CanChange());
}

void CPlayerInformationDlg::ShowNoblesState() {
    if (auto* const crown = dynamic_cast<Ctl2D::CCtlStatic*>(C("Crown"))) {
        if (crown->GetBackground() != nullptr && g_pUIPicMgr != nullptr) {
            std::vector<TexFrame> frames;
            g_pUIPicMgr->GetAnim(
                m_rightsGame.GetRole() == CRightsGame::ROLE_SERVANT ? CROWN_BRIGHT : CROWN_GRAY,
                &frames);
            crown->GetBackground()->SetFrames(frames);
        }
    }
    Enable("Curse", m_rightsGame.CanCurse());
    Enable("AllUserList", m_rightsGame.GetRole() == CRightsGame::ROLE_NOBLE);
    ShowNoblesCounts();
}

void CPlayerInformationDlg::AskNobles(const std::string& gbkText,
                                      void (CPlayerInformationDlg::*yes)()) {
    if (g_pMrvUIMgr == nullptr) {
        return;
    }
    g_pMrvUIMgr->OpenMessageBox(6, 0, 0, 0);
    g_pMrvUIMgr->SetMessageString(gbkText);
    if (CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox()) {
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), this, yes](int32_t answer) {
            if (life.lock() != nullptr && answer == NOTICE_YES) {
                (this->*yes)();
            }
        }));
    }
}

int CPlayerInformationDlg::DrawNoblesRand() {
    const int64_t seconds =
        m_noblesSeconds ? m_noblesSeconds() : static_cast<int64_t>(std::time(nullptr));
    CrtSrand(static_cast<uint32_t>(seconds));
    return CrtRand();
}

// --- windows ------------------------------------------------------------------------------------

void CPlayerInformationDlg::OnXinziClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("WinHelp", false);
    Enable("WinCapture", false);
    Enable("WinRescue", false);
    Show("WinXinzi", true);
}

void CPlayerInformationDlg::OnXinziClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("WinXinzi", false);
    Enable("WinCapture", true);
    Enable("WinRescue", true);
}

void CPlayerInformationDlg::OnXinziChangeClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_VOUCHER_EXCHANGE), 0);
}

void CPlayerInformationDlg::OnCaptureTabClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("WinCapture", true);
    Show("WinRescue", false);
    Enable("CaptureBT", false);
    Enable("RescueBT", true);
}

void CPlayerInformationDlg::OnRescueTabClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("WinCapture", false);
    Show("WinRescue", true);
    Enable("CaptureBT", true);
    Enable("RescueBT", false);
    if (m_rescueListWanted != 0) {
        m_rescueListWanted = 0;
        Send(CMsg(MSG_NOBLES_RESCUE_TAB), 0);
    }
}

void CPlayerInformationDlg::OpenNoblesPage() {
    if (C("winRightGames") == nullptr) {
        m_noblesOnCreate = 1;
        return;
    }
    m_noblesOnCreate = 0;
    Show("winRightGames", true);
    Enable("WinPlayerInfo", false);
    OnCaptureTabClick(0, nullptr, 0);
    Send(CMsg(MSG_NOBLES_STATE_REQUEST), 0);
}

void CPlayerInformationDlg::OnNoblesClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("winRightGames", false);
    Enable("WinPlayerInfo", true);
}

void CPlayerInformationDlg::OnNoblesHelpClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("WinHelp", true);
    Enable("WinCapture", false);
    Enable("WinRescue", false);
}

void CPlayerInformationDlg::OnNoblesHelpClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("WinHelp", false);
    Enable("WinCapture", true);
    Enable("WinRescue", true);
}

void CPlayerInformationDlg::OnServantListScroll(Ctl2D::CCtlEventSink*, int32_t first) {
    m_rightsGame.SetFirstServantRow(first);
}

void CPlayerInformationDlg::OnRescuePageBack(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_rightsGame.SetRescuePage(m_rightsGame.GetRescuePage() - 1);
    ShowRescuePage();
}

void CPlayerInformationDlg::OnRescuePageNext(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_rightsGame.SetRescuePage(m_rightsGame.GetRescuePage() + 1);
    ShowRescuePage();
}

// --- the player's actions -----------------------------------------------------------------------

void CPlayerInformationDlg::OnBuyConfuseClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    AskNobles(CRightsGame::PurchaseQuestion(false, m_rightsGame.GetConfuseBought()),
              &CPlayerInformationDlg::SendBuyConfuse);
}

void CPlayerInformationDlg::OnBuyRescueClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    AskNobles(CRightsGame::PurchaseQuestion(true, m_rightsGame.GetRescueBought()),
              &CPlayerInformationDlg::SendBuyRescue);
}

void CPlayerInformationDlg::OnBuyAttendantSlotClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    AskNobles(Gbk("花费500M币扩充1个侍从数量（永久），是否扩充（最多扩充至7个名额）？"),
              &CPlayerInformationDlg::SendBuySlot);
}

void CPlayerInformationDlg::OnCurseClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    AskNobles(Gbk("你确定要诅咒吗？"), &CPlayerInformationDlg::SendCurse);
}

// The G and M coin purchases spend: they go through the password guard.
void CPlayerInformationDlg::SendBuyConfuse() {
    CSecurityPassword::GetInstance().Send(CMsg(MSG_NOBLES_BUY_CONFUSE), 0);
}

void CPlayerInformationDlg::SendBuyRescue() {
    CSecurityPassword::GetInstance().Send(CMsg(MSG_NOBLES_BUY_RESCUE), 0);
}

void CPlayerInformationDlg::SendBuySlot() {
    CSecurityPassword::GetInstance().Send(CMsg(MSG_NOBLES_BUY_SLOT), 0);
}

void CPlayerInformationDlg::SendCurse() {
    const int32_t type = CRightsGame::InteractionType(CRightsGame::FIRST_CURSE, DrawNoblesRand());
    m_rightsGame.RememberCurse(type);
    CMsg request(MSG_NOBLES_CURSE);
    request.WriteData(&type, 4);
    Send(request, 0);
}

void CPlayerInformationDlg::OnTormentClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    for (int32_t row = 0; row < CRightsGame::SERVANT_ROWS; ++row) {
        if (sender == nullptr || sender != C("Torment" + std::to_string(row))) {
            continue;
        }
        const CRightsGame::Servant* const servant = m_rightsGame.ServantAtRow(row);
        if (servant == nullptr) {
            return;
        }
        const int32_t type =
            CRightsGame::InteractionType(CRightsGame::FIRST_TORMENT, DrawNoblesRand());
        m_rightsGame.RememberTorment(servant->name, type);
        CMsg request(MSG_NOBLES_TORMENT);
        request << servant->name;
        request.WriteData(&type, 4);
        Send(request, 0);
        return;
    }
}

void CPlayerInformationDlg::OnReleaseClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    for (int32_t row = 0; row < CRightsGame::SERVANT_ROWS; ++row) {
        if (sender == nullptr || sender != C("Release" + std::to_string(row))) {
            continue;
        }
        const CRightsGame::Servant* const servant = m_rightsGame.ServantAtRow(row);
        if (servant == nullptr) {
            return;
        }
        const int32_t index = static_cast<int32_t>(servant - m_rightsGame.GetServants().data());
        m_rightsGame.RememberRelease(servant->name, index);
        SendName(MSG_NOBLES_RELEASE, servant->name, 0);
        return;
    }
}

void CPlayerInformationDlg::OnUsePropsClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    for (int32_t row = 0; row < CRightsGame::RESCUE_ROWS; ++row) {
        if (sender == nullptr || sender != C("UseProps" + std::to_string(row))) {
            continue;
        }
        const int32_t index = m_rightsGame.RescueIndexAtRow(row);
        if (index < 0) {
            return;
        }
        m_rightsGame.RememberRescue(index);
        SendName(MSG_NOBLES_USE_PROPS, m_rightsGame.GetRescueList()[index].name, 0);
        return;
    }
}

void CPlayerInformationDlg::OnNoblesBuyClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    for (int32_t i = 1; i <= 3; ++i) {
        if (sender == nullptr || sender != C("buybutton" + std::to_string(i))) {
            continue;
        }
        CMsg          request(MSG_SHOP_BUY);
        const int32_t zero = 0;
        request.WriteData(&NOBLES_ITEMS[i - 1], 4);
        MsgWriteByte(request, 0);
        MsgWriteByte(request, 0);
        request.WriteData(&zero, 4);
        m_noblesShopWaiting = 1;
        CSecurityPassword::GetInstance().Send(request, 1);
        return;
    }
}

// --- replies ------------------------------------------------------------------------------------

void CPlayerInformationDlg::OnNoblesStateAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 || !m_rightsGame.ReadState(msg)) {
        return;
    }
    ShowNoblesState();
    Send(CMsg(MSG_NOBLES_USERS_REQUEST), 0);
}

void CPlayerInformationDlg::OnNoblesUsersAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 || !m_rightsGame.ReadDetails(msg)) {
        return;
    }
    ShowScore();
    ShowNoblesDetails();
    ClearNoblesList("MyInteractive");
    for (const CRightsGame::Entry& entry : m_rightsGame.GetOwnLog()) {
        AddNoblesLine("MyInteractive", m_rightsGame.OwnLine(entry));
    }
    ReportDueTimers();
    ShowNoblesItems();
}

void CPlayerInformationDlg::OnNoblesRefreshAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return;
    }
    if (result == NOBLES_OFFLINE) {
        Box("该玩家已离线");
        Show("winRightGames", false);
        Enable("WinPlayerInfo", true);
        return;
    }
    if (result != 0 || !m_rightsGame.ReadRefresh(msg)) {
        return;
    }
    ShowNoblesState();
    ShowNoblesDetails();
    ReportDueTimers();
}

void CPlayerInformationDlg::OnBuyNoblesAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return;
    }
    const uint16_t id = msg.GetID();
    if (result == 0) {
        if (id == MSG_NOBLES_CONFUSE_BOUGHT) {
            m_rightsGame.OnConfuseBought();
        } else if (id == MSG_NOBLES_RESCUE_BOUGHT) {
            m_rightsGame.OnRescueBought();
        } else {
            m_rightsGame.OnSlotBought();
            if (m_rightsGame.GetRole() != CRightsGame::ROLE_SERVANT) {
                ShowServantCount();
            }
            Enable("Attendantadd", m_rightsGame.CanAddSlot());
        }
        ShowNoblesCounts();
        return;
    }
    if (id == MSG_NOBLES_SLOT_BOUGHT) {
        if (result == -1) {
            Box("M币不足呀，无法添加");
        } else if (result == -2) {
            Box("可拥有侍从人数超过上限");
        }
    } else if (result == -1) {
        Box("G币不足呀，无法添加");
    }
}

// A torment or a curse: both count against the day's interactions; `tooSoon` is the reply -2's
// text. Whether the server took it.
bool CPlayerInformationDlg::InteractionTaken(CMsg& msg, const char* tooSoon) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return false;
    }
    if (result == -1) {
        Box("今天互动次数已达到6次，明天再来吧。");
    } else if (result == -2) {
        Box(tooSoon);
    }
    if (result != 0) {
        return false;
    }
    m_rightsGame.OnInteraction();
    SetNoblesText("InteractiveNum", NoblesNumber(m_rightsGame.GetInteractions()));
    return true;
}

void CPlayerInformationDlg::OnTormentAck(CMsg& msg) {
    if (InteractionTaken(msg, "侍从也是人啊，您稍微消停会儿吧。")) {
        ShowServantRows();
        AddNoblesLine("MyInteractive", m_rightsGame.PendingTormentLine());
    }
}

void CPlayerInformationDlg::OnCurseAck(CMsg& msg) {
    if (InteractionTaken(msg, "诅咒也要有个限度，当心被主人发现，叫你吃不了兜着走哦")) {
        Enable("Curse", m_rightsGame.GetInteractions() < CRightsGame::DAILY_INTERACTIONS);
        AddNoblesLine("MyInteractive", m_rightsGame.PendingCurseLine());
    }
}

void CPlayerInformationDlg::OnReleaseAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0) {
        return;
    }
    Box("你的奴隶已经释放了");
    AddNoblesLine("MyInteractive", m_rightsGame.OwnLine({5, m_rightsGame.GetPendingName(), {}}));
    m_rightsGame.OnReleased();
    m_rightsGame.SetFirstServantRow(0);
    ShowServantRows();
    ShowServantCount();
    FillServantList();
}

void CPlayerInformationDlg::OnRescueListAck(CMsg& msg) {
    int32_t                         result = 0;
    std::vector<CRightsGame::Entry> news;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 ||
        !m_rightsGame.ReadRescueList(msg, news)) {
        return;
    }
    ShowRescuePage();
    for (const CRightsGame::Entry& entry : news) {
        AddNoblesLine("FriendInteractive", CRightsGame::NewsLine(entry, true));
    }
}

void CPlayerInformationDlg::OnRescueAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return;
    }
    if (result != 0) {
        if (const char* const text = CRightsGame::RescueRefusalText(result)) {
            Box(text);
        }
        return;
    }
    // The name before the entry leaves the list.
    const std::string name = m_rightsGame.GetPendingRescueName();
    m_rightsGame.OnRescued();
    ShowNoblesCounts();
    Box("您成功解救了好友");
    ShowRescuePage();
    AddNoblesLine("MyInteractive", m_rightsGame.OwnLine({3, name, {}}));
    ShowNoblesItems();
}

void CPlayerInformationDlg::OnNoblesEventPush(CMsg& msg) {
    int32_t            result = 0;
    CRightsGame::Entry entry;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 ||
        !CRightsGame::ReadOwnEntry(msg, entry)) {
        return;
    }
    m_rightsGame.AddOwnEntry(entry);
    AddNoblesLine("MyInteractive", m_rightsGame.OwnLine(entry));
}

void CPlayerInformationDlg::OnNoblesNewsPush(CMsg& msg) {
    int32_t            result = 0;
    CRightsGame::Entry entry;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 ||
        !CRightsGame::ReadNewsEntry(msg, entry)) {
        return;
    }
    m_rightsGame.AddNews(entry);
    AddNoblesLine("FriendInteractive", CRightsGame::NewsLine(entry, false));
}

void CPlayerInformationDlg::OnFledAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0) {
        return;
    }
    std::string name;
    if (msg.GetID() == MSG_NOBLES_ATTENDANT_FLED) {
        msg >> name;
        if (Short(msg)) {
            return;
        }
    }
    m_rightsGame.OnTermEnded();
    ClearNoblesList("AllUserList");
    ClearNoblesList("MyInteractive");
    if (msg.GetID() == MSG_NOBLES_FLED) {
        Box("你的成功脱离了贵族的掌控。");
    } else {
        BoxGbk(Gbk("你的侍从") + GbkTruncate(name, CRightsGame::TEXT_BYTES) +
               Gbk("脱离了你的控制"));
    }
    Send(CMsg(MSG_NOBLES_STATE_REQUEST), 0);
}

void CPlayerInformationDlg::OnNoblesScoreAck(CMsg& msg) {
    int32_t result = 0, score = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0) {
        return;
    }
    msg.ReadData(&score, 4);
    if (Short(msg)) {
        return;
    }
    m_rightsGame.SetScore(score);
    ShowScore();
}

void CPlayerInformationDlg::OnVoucherAck(CMsg& msg) {
    ShowVoucherExchangeResult(msg);
}

// 5003 answers whichever screen bought; the page reads it only while its own purchase waits.
void CPlayerInformationDlg::OnNoblesBuyAck(CMsg& msg) {
    if (m_noblesShopWaiting == 0) {
        return;
    }
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return;
    }
    if (result != 0) {
        m_noblesShopWaiting = 0;
        if (const char* const text = CRightsGame::ShopRefusalText(result)) {
            Box(text);
        }
        return;
    }
    int32_t fame = 0, item = 0;
    msg.ReadData(&fame, 4);
    msg.ReadData(&item, 4);
    if (Short(msg)) {
        return;
    }
    m_noblesShopWaiting = 0;
    if (!m_rightsGame.OnItemBought(item)) {
        MRV_LOG_WARNING("a purchase answered for item %d, none of the game's", item);
        Box("购买成功");
        return;
    }
    ShowNoblesItems();
    Box(item == CRightsGame::ITEM_SHIELD         ? "购买金刚罩成功"
        : item == CRightsGame::ITEM_SOBER_POTION ? "购买清醒药成功"
                                                 : "购买迷魂药成功");
}
