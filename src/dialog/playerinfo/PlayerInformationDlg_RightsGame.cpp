// The nobles-and-servants game page (`winRightGames`): a view of the game's state
// (gamedata/activity/RightsGame), its tabs, help and points windows, the buttons that send the player's
// actions and the replies that change what it shows (those the game's own window reads alike
// through the shared screen, RightsGameScreen). Every game reply that reaches the panel is read,
// whoever asked for it; the page keeps no clock of its own.

#include <ctime>
#include <utility>

#include "2DControl/CtlListCtrl.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"

namespace {

// The page's items: button and label number 1..3, in that order.
constexpr int32_t NOBLES_ITEMS[3] = {CRightsGame::ITEM_SHIELD, CRightsGame::ITEM_SOBER_POTION,
                                     CRightsGame::ITEM_CONFUSE_POTION};

constexpr int32_t NOBLES_OFFLINE = 1;  // 63438: the shown player left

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
    // A disabled tab button marks the tab that is open; the page starts on the capture tab.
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
    // Stays disabled until a reply has been read and ShowNoblesState asks the game whether a curse
    // is allowed.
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
        // Each row has a torment and a release button. All three rows share the two handlers,
        // which find the row by comparing the sender with these names.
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
        // Disabled at creation, before any rescue list has been read, so that a click cannot come
        // from an empty row.
        if (Ctl2D::CCtlEventSink* const button = Findf("UseProps%d", i)) {
            button->Enable(false);
            button->m_onCommand.Add(NewDelegate(this, &CPlayerInformationDlg::OnUsePropsClick));
        }
        Findf("friend%d", i);
        Findf("Nobility%d", i);
    }
    Bind("LCBT", &CPlayerInformationDlg::OnRescuePageBack);
    Bind("RCBT", &CPlayerInformationDlg::OnRescuePageNext);
    // These buttons count from 1, so button i buys NOBLES_ITEMS[i - 1].
    for (int32_t i = 1; i <= 3; ++i) {
        if (Ctl2D::CCtlEventSink* const button = Findf("buybutton%d", i)) {
            button->m_onCommand.Add(NewDelegate(this, &CPlayerInformationDlg::OnNoblesBuyClick));
        }
        Findf("buynum%d", i);
    }
}

// --- the view -----------------------------------------------------------------------------------

void CPlayerInformationDlg::ShowNoblesDetails() {
    m_noblesScreen.ShowServantRows();
    m_noblesScreen.SetLabel("InteractiveNum", std::to_string(m_rightsGame.GetInteractions()));
    m_noblesScreen.ShowServantCount();
    m_noblesScreen.FillServantList();
    // The noble's name is shown only to a servant; any other role clears the label, so no name is
    // left over after a change of role.
    m_noblesScreen.SetLabel("MyNobility", m_rightsGame.GetRole() == CRightsGame::ROLE_SERVANT
                                              ? m_rightsGame.GetNobleName()
                                              : std::string());
}

void CPlayerInformationDlg::ShowNoblesState() {
    m_noblesScreen.ShowCrown();
    Enable("Curse", m_rightsGame.CanCurse());
    // The list of servants answers only while the player is a noble.
    Enable("AllUserList", m_rightsGame.GetRole() == CRightsGame::ROLE_NOBLE);
    m_noblesScreen.ShowCounts();
}

// Asks a question and runs the given method only if the answer is yes; any other answer, or no UI
// at all, sends nothing. The text must already be in GBK, because it is handed on unconverted.
void CPlayerInformationDlg::AskNobles(const std::string& gbkText,
                                      void (CPlayerInformationDlg::*yes)()) {
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(6, 0, 0, 0);
    UI()->SetMessageString(gbkText);
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        // The answer may come after the panel has been destroyed, so the life token is tested
        // before this is used.
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), this, yes](int32_t answer) {
            if (life.lock() != nullptr && answer == NOTICE_YES) {
                (this->*yes)();
            }
        }));
    }
}

// Seeds the generator with the current second before each draw, so two draws within one second
// give the same number. When m_noblesSeconds is set it takes the place of the system clock, which
// makes the draw repeatable.
int CPlayerInformationDlg::DrawNoblesRand() {
    const int64_t seconds =
        m_noblesSeconds ? m_noblesSeconds() : static_cast<int64_t>(std::time(nullptr));
    CrtSrand(static_cast<uint32_t>(seconds));
    return CrtRand();
}

// --- windows ------------------------------------------------------------------------------------

void CPlayerInformationDlg::OnXinziClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("WinHelp", false);
    // The tabs under the points window are disabled while it is open, and OnXinziClose enables
    // them again. The help window does the same with its own pair of handlers.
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
    // The rescue list is asked for on opening the tab, and only while the flag is set. Clearing
    // the flag here keeps later switches between the tabs from asking again.
    if (m_rescueListWanted != 0) {
        m_rescueListWanted = 0;
        Send(CMsg(MSG_NOBLES_RESCUE_TAB), 0);
    }
}

// Opens the page and starts the exchange that fills it: the state reply asks for the users, and
// the users' reply fills in the rest. If the page's controls do not exist yet, it only notes the
// wish in m_noblesOnCreate.
void CPlayerInformationDlg::OpenNoblesPage() {
    if (C("winRightGames") == nullptr) {
        m_noblesOnCreate = 1;
        return;
    }
    m_noblesOnCreate = 0;
    Show("winRightGames", true);
    // The player window stays disabled while the page is open, so every way of closing the page
    // has to enable it again.
    Enable("WinPlayerInfo", false);
    // Called directly to put the page on its first tab; the handler uses none of its arguments.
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
    // The page is stored in the game's state before the redraw, so the screen draws the new page
    // and not the old one.
    m_rightsGame.SetRescuePage(m_rightsGame.GetRescuePage() - 1);
    m_noblesScreen.ShowRescuePage();
}

void CPlayerInformationDlg::OnRescuePageNext(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_rightsGame.SetRescuePage(m_rightsGame.GetRescuePage() + 1);
    m_noblesScreen.ShowRescuePage();
}

// --- the player's actions -----------------------------------------------------------------------

void CPlayerInformationDlg::OnBuyConfuseClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // The question depends on how many were bought before. The first argument selects the item:
    // false for the confuse item, true for the rescue one.
    AskNobles(CRightsGame::PurchaseQuestion(false, m_rightsGame.GetConfuseBought()),
              &CPlayerInformationDlg::SendBuyConfuse);
}

void CPlayerInformationDlg::OnBuyRescueClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    AskNobles(CRightsGame::PurchaseQuestion(true, m_rightsGame.GetRescueBought()),
              &CPlayerInformationDlg::SendBuyRescue);
}

void CPlayerInformationDlg::OnBuyAttendantSlotClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // The question states the price, 500M coins for one permanent servant slot, and the ceiling of
    // seven slots.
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
    // The kind of curse is drawn on this side and sent as four bytes. It is remembered before the
    // send, so the game already knows which one was cast when the reply comes.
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
        // A row without a servant gives null, and the click then does nothing.
        if (servant == nullptr) {
            return;
        }
        const int32_t type =
            CRightsGame::InteractionType(CRightsGame::FIRST_TORMENT, DrawNoblesRand());
        m_rightsGame.RememberTorment(servant->name, type);
        CMsg request(MSG_NOBLES_TORMENT);
        // The name goes first and the four-byte kind after it; the order is part of the message's
        // layout.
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
        // Turns the pointer into an index in the servant list, so the third servant gives 2. This
        // holds only as long as ServantAtRow points into the same storage that GetServants
        // returns.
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
        // A negative index means the row has no entry on the current page; it must be caught
        // before the list is indexed below.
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
        // The request is the item's number in four bytes, two zero bytes and a four-byte zero, ten
        // bytes in all.
        request.WriteData(&NOBLES_ITEMS[i - 1], 4);
        MsgWriteByte(request, 0);
        MsgWriteByte(request, 0);
        request.WriteData(&zero, 4);
        // Comes before the send, so the screen already expects a purchase when the shop's reply
        // arrives. The request then goes through the password guard, like the coin purchases
        // above.
        m_noblesScreen.ExpectPurchase();
        CSecurityPassword::GetInstance().Send(request, 1);
        return;
    }
}

// --- replies ------------------------------------------------------------------------------------

void CPlayerInformationDlg::OnNoblesStateAck(CMsg& msg) {
    int32_t result = 0;
    // The tests run from left to right, and the state follows the result in the message, so it is
    // read only after a result of 0. On any failure the page keeps what it shows and the users are
    // not asked for.
    if (!CRightsGame::ReadResult(msg, result) || result != 0 || !m_rightsGame.ReadState(msg)) {
        return;
    }
    ShowNoblesState();
    // Asked for only now, so the details are read on top of a state that is already known.
    Send(CMsg(MSG_NOBLES_USERS_REQUEST), 0);
}

void CPlayerInformationDlg::OnNoblesUsersAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result) || result != 0 || !m_rightsGame.ReadDetails(msg)) {
        return;
    }
    m_noblesScreen.ShowScore();
    ShowNoblesDetails();
    // The reply brings the whole log, so the list is emptied first; otherwise each reply would add
    // the same lines again.
    m_noblesScreen.ClearList("MyInteractive");
    for (const CRightsGame::Entry& entry : m_rightsGame.GetOwnLog()) {
        m_noblesScreen.AddLine("MyInteractive", m_rightsGame.OwnLine(entry));
    }
    m_noblesScreen.ReportDueTimers();
    m_noblesScreen.ShowItems();
}

void CPlayerInformationDlg::OnNoblesRefreshAck(CMsg& msg) {
    int32_t result = 0;
    if (!CRightsGame::ReadResult(msg, result)) {
        return;
    }
    // The page closes just as in OnNoblesClose, including enabling the player window, which would
    // otherwise stay blocked.
    if (result == NOBLES_OFFLINE) {
        Box("该玩家已离线");
        Show("winRightGames", false);
        Enable("WinPlayerInfo", true);
        return;
    }
    if (result != 0 || !m_rightsGame.ReadRefresh(msg)) {
        return;
    }
    // One refresh stands for both the state and the details, so both parts of the view are drawn
    // again without a further request.
    ShowNoblesState();
    ShowNoblesDetails();
    m_noblesScreen.ReportDueTimers();
}

// The replies the nobles game's own window reads alike.
void CPlayerInformationDlg::OnNoblesReply(CMsg& msg) {
    m_noblesScreen.OnMsg(msg);
}
