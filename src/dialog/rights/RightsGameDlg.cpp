// The nobles game's screen and timers: the controls of its layout, the buttons that send the
// player's actions, the pages and overlays, and the countdowns ticked once a second.

#include "dialog/rights/RightsGameDlg.h"

#include <string>
#include <utility>
#include <vector>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTextList.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/UIPicMgr.h"

namespace {

constexpr int32_t     RIGHTS_BOX_YES_NO   = 6;

// buybutton1..3 buy these.
constexpr int32_t RIGHTS_ITEMS[3] = {CRightsGame::ITEM_SHIELD, CRightsGame::ITEM_SOBER_POTION,
                                     CRightsGame::ITEM_CONFUSE_POTION};

Ctl2D::CCtlEventSink* RightsBind(const std::string& name, std::function<void()> work) {
    Ctl2D::CCtlEventSink* const control = layerctl::Find(name);
    if (control != nullptr) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [work = std::move(work)](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { work(); }));
    }
    return control;
}

void RightsSend(uint16_t id) {
    GameSend(CMsg(id), 0);
}

void RightsSendName(uint16_t id, const std::string& name) {
    CMsg msg(id);
    msg << name;
    GameSend(msg, 0);
}

}  // namespace

CRightsGameDlg::CRightsGameDlg()
    : m_screen(m_game, [](const std::string& name) { return layerctl::Find(name); }) {
    m_lastTick = Seconds();
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the nobles game shows without its pictures: %s", e.what());
        }
    }
}

CRightsGameDlg::~CRightsGameDlg() {
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->UnloadPics(PICTURES);
    }
    if (UI() != nullptr) {
        CloseOwnMessageBox();
        if (IsCreated()) {
            CloseOwnDialogLayout();
        }
    }
}

void CRightsGameDlg::SetClock(std::function<uint32_t()> clock) {
    m_clock    = std::move(clock);
    m_lastTick = Seconds();
}

uint32_t CRightsGameDlg::Seconds() const {
    if (m_clock) {
        return m_clock() / 1000;
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime() / 1000
               : 0;
}

int CRightsGameDlg::DrawRand() const {
    CrtSrand(Seconds());
    return CrtRand();
}

// --- creation -----------------------------------------------------------------------------------

void CRightsGameDlg::Create() {
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    layerctl::Show("WinXinzi", false);
    RightsBind("xinzi", [this] { OnShowPoints(); });
    RightsBind("xinzi_close", [this] { OnClosePoints(); });
    RightsBind("change", [this] { OnExchangePoints(); });
    layerctl::Show("WinRescue", false);
    layerctl::Show("WinHelp", false);
    RightsBind("CaptureBT", [this] { OnCaptureTab(); });
    layerctl::Enable("CaptureBT", false);
    RightsBind("RescueBT", [this] { OnRescueTab(); });
    SetCancelControl(RightsBind("CloseBT", [this] { Close(); }));
    RightsBind("Help", [this] { OnShowHelp(); });
    RightsBind("helpclose", [this] { OnCloseHelp(); });
    RightsBind("Confuseadd", [this] { OnBuyConfuseClick(); });
    RightsBind("Rescueadd", [this] { OnBuyRescueClick(); });
    RightsBind("Attendantadd", [this] { OnAddSlotClick(); });
    layerctl::Enable("Attendantadd", false);
    RightsBind("Curse", [this] { OnCurseClick(); });
    layerctl::Enable("Curse", false);
    for (int32_t i = 0; i < CRightsGame::SERVANT_ROWS; ++i) {
        RightsBind(layerctl::Named("Torment%d", i), [this, i] { OnTorment(i); });
        RightsBind(layerctl::Named("Release%d", i), [this, i] { OnRelease(i); });
        layerctl::Enable(layerctl::Named("Torment%d", i), false);
        layerctl::Enable(layerctl::Named("Release%d", i), false);
    }
    layerctl::Show("JGZleft", false);
    if (auto* const list = layerctl::Find<Ctl2D::CCtlListCtrl>("AllUserList")) {
        list->m_onScroll.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t top) { OnServantListScroll(top); }));
    }
    for (int32_t j = 0; j < CRightsGame::RESCUE_ROWS; ++j) {
        RightsBind(layerctl::Named("UseProps%d", j), [this, j] { OnUseProp(j); });
        layerctl::Enable(layerctl::Named("UseProps%d", j), false);
    }
    RightsBind("LCBT", [this] { OnPrevPage(); });
    RightsBind("RCBT", [this] { OnNextPage(); });
    // The own log wraps its lines in the layout's column, or in eleven when it defines none.
    if (auto* const log = layerctl::Find<Ctl2D::CCtlTextList>("MyInteractive")) {
        if (log->GetColumns().empty()) {
            log->SetColumnCount(LOG_COLUMNS);
        }
    }
    for (int32_t n = 1; n <= 3; ++n) {
        RightsBind(layerctl::Named("buybutton%d", n), [this, n] { OnBuyItem(n); });
    }
    RightsSend(MSG_NOBLES_STATE_REQUEST);
}

// --- questions ----------------------------------------------------------------------------------

void CRightsGameDlg::Ask(const std::string& gbk, std::function<void()> yes) {
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(RIGHTS_BOX_YES_NO, 0, 0, 0);
    UI()->SetMessageString(gbk);
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        box->m_onAnswer.Add(
            NewDelegateFn<int32_t>([life = GetLife(), yes = std::move(yes)](int32_t answer) {
                if (life.lock() != nullptr && answer == NOTICE_YES) {
                    yes();
                }
            }));
    }
}

// --- the clock ----------------------------------------------------------------------------------

void CRightsGameDlg::Update() {
    m_game.DropShortShield();
    const uint32_t now = Seconds();
    if (now - m_lastTick <= 1) {
        return;
    }
    const int32_t role = m_game.GetRole();
    if (role == CRightsGame::ROLE_SERVANT &&
        m_game.GetFreedomTimer() == CRightsGame::NO_COUNTDOWN) {
        layerctl::SetLabelText("FledCountdown", "");
        return;
    }
    m_lastTick = now;
    std::vector<std::string> due;
    const bool               free = m_game.Tick(due);
    for (const std::string& name : due) {
        RightsSendName(MSG_NOBLES_ATTENDANT_DUE, name);
    }
    if (role == CRightsGame::ROLE_SERVANT) {
        if (free) {
            layerctl::SetLabelText("MyNobility", "");
            RightsSend(MSG_NOBLES_FREE_DUE);
        }
        layerctl::SetLabelText("FledCountdown", m_game.CountdownText());
        return;
    }
    const std::string shield = m_game.ShieldText();
    layerctl::SetLabelText("JGZleft", shield);
    layerctl::Show("JGZleft", !shield.empty());
    layerctl::SetLabelText("FledCountdown", "");
}

// --- pages and overlays -------------------------------------------------------------------------

void CRightsGameDlg::OnShowHelp() {
    layerctl::Show("WinHelp", true);
    layerctl::Enable("WinCapture", false);
    layerctl::Enable("WinRescue", false);
    layerctl::Show("WinXinzi", false);
}

void CRightsGameDlg::OnCloseHelp() {
    layerctl::Show("WinHelp", false);
    layerctl::Enable("WinCapture", true);
    layerctl::Enable("WinRescue", true);
}

void CRightsGameDlg::OnShowPoints() {
    layerctl::Show("WinHelp", false);
    layerctl::Enable("WinCapture", false);
    layerctl::Enable("WinRescue", false);
    layerctl::Show("WinXinzi", true);
}

void CRightsGameDlg::OnClosePoints() {
    layerctl::Show("WinXinzi", false);
    layerctl::Enable("WinCapture", true);
    layerctl::Enable("WinRescue", true);
}

void CRightsGameDlg::OnCaptureTab() {
    layerctl::Show("WinCapture", true);
    layerctl::Show("WinRescue", false);
    layerctl::Enable("CaptureBT", false);
    layerctl::Enable("RescueBT", true);
}

void CRightsGameDlg::OnRescueTab() {
    layerctl::Show("WinCapture", false);
    layerctl::Show("WinRescue", true);
    layerctl::Enable("CaptureBT", true);
    layerctl::Enable("RescueBT", false);
    if (m_friendListPending) {
        m_friendListPending = false;
        RightsSend(MSG_NOBLES_RESCUE_TAB);
    }
}

void CRightsGameDlg::OnPrevPage() {
    if (m_game.GetRescuePage() > 1) {
        m_game.SetRescuePage(m_game.GetRescuePage() - 1);
        m_screen.ShowRescuePage();
    }
}

void CRightsGameDlg::OnNextPage() {
    if (m_game.GetRescuePage() < m_game.RescuePageCount()) {
        m_game.SetRescuePage(m_game.GetRescuePage() + 1);
        m_screen.ShowRescuePage();
    }
}

void CRightsGameDlg::OnServantListScroll(int32_t top) {
    m_game.SetFirstServantRow(top);
}

// --- the player's actions -----------------------------------------------------------------------

// Counts and slots are paid for: they go through the password guard.
void CRightsGameDlg::OnBuyConfuseClick() {
    Ask(CRightsGame::PurchaseQuestion(false, m_game.GetConfuseBought()),
        [] { CSecurityPassword::GetInstance().Send(CMsg(MSG_NOBLES_BUY_CONFUSE), 0); });
}

void CRightsGameDlg::OnBuyRescueClick() {
    Ask(CRightsGame::PurchaseQuestion(true, m_game.GetRescueBought()),
        [] { CSecurityPassword::GetInstance().Send(CMsg(MSG_NOBLES_BUY_RESCUE), 0); });
}

void CRightsGameDlg::OnAddSlotClick() {
    Ask(Gbk("花费500M币扩充1个侍从数量（永久），是否扩充（最多扩充至7个名额）？"),
        [] { CSecurityPassword::GetInstance().Send(CMsg(MSG_NOBLES_BUY_SLOT), 0); });
}

void CRightsGameDlg::OnCurseClick() {
    Ask(Gbk("你确定要诅咒吗？"), [this] {
        const int32_t kind = CRightsGame::InteractionType(CRightsGame::FIRST_CURSE, DrawRand());
        m_game.RememberCurse(kind);
        CMsg msg(MSG_NOBLES_CURSE);
        msg.WriteData(&kind, 4);
        GameSend(msg, 0);
    });
}

void CRightsGameDlg::OnTorment(int32_t row) {
    const CRightsGame::Servant* const servant = m_game.ServantAtRow(row);
    if (servant == nullptr) {
        MRV_LOG_WARNING("torment row %d names no servant; nothing sent", row);
        return;
    }
    const int32_t kind = CRightsGame::InteractionType(CRightsGame::FIRST_TORMENT, DrawRand());
    m_game.RememberTorment(servant->name, kind);
    CMsg msg(MSG_NOBLES_TORMENT);
    msg << servant->name;
    msg.WriteData(&kind, 4);
    GameSend(msg, 0);
}

void CRightsGameDlg::OnRelease(int32_t row) {
    const CRightsGame::Servant* const servant = m_game.ServantAtRow(row);
    if (servant == nullptr) {
        MRV_LOG_WARNING("release row %d names no servant; nothing sent", row);
        return;
    }
    const std::string name  = servant->name;
    const int32_t     index = static_cast<int32_t>(servant - m_game.GetServants().data());
    m_game.RememberRelease(name, index);
    RightsSendName(MSG_NOBLES_RELEASE, name);
}

void CRightsGameDlg::OnUseProp(int32_t row) {
    const int32_t index = m_game.RescueIndexAtRow(row);
    if (index < 0) {
        MRV_LOG_WARNING("rescue row %d names no friend; nothing sent", row);
        return;
    }
    m_game.RememberRescue(index);
    RightsSendName(MSG_NOBLES_USE_PROPS, m_game.GetPendingRescueName());
}

void CRightsGameDlg::OnBuyItem(int32_t button) {
    if (button < 1 || button > 3) {
        return;
    }
    CMsg          msg(MSG_SHOP_BUY);
    const int32_t zero = 0;
    msg.WriteData(&RIGHTS_ITEMS[button - 1], 4);
    MsgWriteByte(msg, 0);
    MsgWriteByte(msg, 0);
    msg.WriteData(&zero, 4);
    m_screen.ExpectPurchase();
    CSecurityPassword::GetInstance().Send(msg, 1);
}

void CRightsGameDlg::OnExchangePoints() {
    RightsSend(MSG_VOUCHER_EXCHANGE);
}
