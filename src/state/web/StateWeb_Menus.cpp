// The web state's ways out: close, next and back with the page kinds' rules, the ranking
// screen's menu bar with its two pop-up menus, and the destinations through the hall. Every way
// out starts the same fade-out; the frame step asks for the next state once it has finished.

#include <string>

#include "2DControl/CtlStatic.h"
#include "2DControl/CtlWebBrowse.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/rank/RankRewardDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/IState.h"
#include "state/web/StateWeb.h"
#include "state/web/StateWeb_local.h"
#include "system/PackFile.h"

using namespace web;

namespace {

// Both pop-up menus come from this one layout, and OpenWebMenu shows one of them and hides the
// other.
constexpr const char* WEB_MENU_LAYOUT  = "StateCommunityHall\\PopMenu.xml";
// The two counts bound the indexed control lookups, so entries run 0 to 4 here and 0 to 3 below.
// The switches in OnFormalMenuItem and OnApplyMenuItem rely on the same numbering.
constexpr int32_t     WEB_FORMAL_ITEMS = 5;
constexpr int32_t     WEB_APPLY_ITEMS  = 4;

// Initialize stores 0 when there is no state manager, so 0 fails the range and the guarded ways
// out start no fade. A visit from match play 11 or 12 has already been turned into STATE_LOBBY_SEL
// by then.
bool WebLeavesFrom(int32_t returnState) {
    return returnState >= 1 && returnState <= 27;
}

void WebTip(const char* name, const char* utf8) {
    if (hall::Find(name) != nullptr) {
        SetUIControlTip(name, Gbk(utf8));
    }
}

// Which entry of a menu the sender is; -1 for none.
int32_t WebMenuEntry(const char* format, int32_t count, const Ctl2D::CCtlEventSink* sender) {
    // The null sender must be refused here: a lookup that finds no control would otherwise compare
    // equal to it and report a valid entry.
    if (CDialogBase::UI() == nullptr || sender == nullptr) {
        return -1;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (CDialogBase::UI()->FindControlIndexed(format, i) == sender) {
            return i;
        }
    }
    return -1;
}

}  // namespace

// --- leaving ----------------------------------------------------------------------------------

void CStateWeb::StartLeave() {
    // The page control is closed before the fade begins. The pointer is kept, since the frame owns
    // the control and MainStep still reads it.
    if (m_browser != nullptr) {
        m_browser->CloseWindow();
    }
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
    }
    // MainStep acts only when this flag is set and the fade is done, then clears it so the next
    // state is requested once. Values set after StartLeave in the same handler, such as
    // m_nextState, therefore still count.
    m_leaveFlag = 1;
    hall::BoxGbk(0, "");  // no input while the screen fades
}

// Serves both the close and next buttons, and Escape with a null sender. Only a click on "next"
// selects the lobby; otherwise m_nextState stays as it was, and at -1 MainStep falls back to
// m_returnState.
void CStateWeb::OnCloseClick(const Ctl2D::CCtlEventSink* clicked) {
    if (clicked != nullptr && clicked == hall::Find("next")) {
        m_nextState = STATE_LOBBY_SEL;
    }
    if (WebLeavesFrom(m_returnState)) {
        StartLeave();
    }
    if (IState::States() == nullptr) {
        return;
    }
    switch (m_pageKind) {
        case WEB_PAGE_RANKINGS:
            IState::States()->m_hallAction = HALL_RANKINGS;
            break;
        case WEB_PAGE_MERCHANDISE:
            IState::States()->m_hallAction = HALL_MERCHANDISE;
            break;
        case WEB_PAGE_BLOG_RANKS:
            // Replaces the lobby choice made above, so this page kind ends in the community hall
            // whichever button was used.
            m_nextState               = STATE_COMMUNITY_HALL;
            IState::States()->m_hallAction = HALL_RANKINGS;
            break;
        default:
            break;
    }
}

// Unlike close, this fades whatever the return state is and leaves the hall action and m_nextState
// untouched.
void CStateWeb::OnBackClick() {
    StartLeave();
}

void CStateWeb::OnEscape() {
    if (m_rankReward != nullptr) {
        // Only marks the dialog; RunWebDialog destroys it during a later frame step, so it isn't
        // freed in the middle of input handling.
        m_rankReward->MarkClosed();
    }
    OnCloseClick(nullptr);
}

void CStateWeb::SetDestination(int32_t hallCode, int32_t next, bool redirect) {
    if (IState::States() != nullptr) {
        IState::States()->m_hallAction = hallCode;
        if (redirect) {
            IState::States()->m_redirectToHall = 1;
        }
    }
    // A negative next means no state of its own: m_nextState keeps its value, and -1 there sends
    // MainStep to m_returnState. For WEB_PAGE_BLOG_RANKS MainStep overwrites m_nextState with the
    // community hall, so there only the hall action and the redirect flag carry the choice.
    if (next >= 0) {
        m_nextState = next;
    }
}

// The fade depends on the return state, but the destination is recorded either way. For example,
// GoHallPlace26 from return state 5 starts the fade, stores HALL_PLACE_26 and makes MainStep
// request STATE_COMMUNITY_HALL.
void CStateWeb::LeaveToward(int32_t hallCode, int32_t next, bool redirect) {
    if (WebLeavesFrom(m_returnState)) {
        StartLeave();
    }
    SetDestination(hallCode, next, redirect);
}

void CStateWeb::GoFamilyCentre() {
    LeaveToward(HALL_FAMILY, STATE_FAMILY_CENTER, true);
}
void CStateWeb::GoMyHouse() {
    LeaveToward(HALL_MY_HOUSE, STATE_MY_HOUSE, true);
}
void CStateWeb::GoHallPlace26() {
    LeaveToward(HALL_PLACE_26, STATE_COMMUNITY_HALL, false);
}
void CStateWeb::GoHallPlace29() {
    LeaveToward(HALL_PLACE_29, -1, false);
}
void CStateWeb::GoHallPlace30() {
    LeaveToward(HALL_PLACE_30, -1, false);
}
void CStateWeb::GoHallExit() {
    LeaveToward(HALL_RANKINGS, -1, false);
}

// Shares its hall action with GoMyHouse; only the requested state tells the two houses apart.
void CStateWeb::EnterSharedHouse() {
    LeaveToward(HALL_MY_HOUSE, STATE_COHABIT_HOUSE, true);
}

void CStateWeb::LeaveForSocial(const SocialLeave& way) {
    LeaveToward(way.hallCode, way.next, way.redirect);
}

// Dialog kinds other than AwardExchange are ignored.
void CStateWeb::OpenSocialDialog(SocialDialog which) {
    if (which == SocialDialog::AwardExchange) {
        OpenAwardExchange();
    }
}

// --- the dialogs the screen opens ---------------------------------------------------------------
// One dialog a slot: the old one goes before the new one builds its controls.

void CStateWeb::OnGetRewardClick() {
    // Assignment alone would construct the new dialog first and destroy the old one afterwards, so
    // the explicit reset keeps the two from existing together.
    m_rankReward.reset();
    m_rankReward = std::make_unique<CRankRewardDlg>();
}

void CStateWeb::OpenAwardExchange() {
    m_awardExchange.reset();
    m_awardExchange = std::make_unique<CExchangeAwardDlg>();
}

void CStateWeb::OnRankRankClick() {
    m_eventInquiry.reset();
    m_eventInquiry = std::make_unique<CEventInquiresDlg>();
}

// The caller has already built the dialog and gives up its ownership here. A null one just empties
// the slot, which RunWebDialog skips.
void CStateWeb::OpenRowDialog(WebRowDialog which, std::unique_ptr<CDialogBase> dialog) {
    std::unique_ptr<CDialogBase>& slot = which == WebRowDialog::PlayerInfo ? m_playerInfo : m_mail;
    slot.reset();
    slot = std::move(dialog);
}

// --- the menu bar -------------------------------------------------------------------------------

void CStateWeb::BindMenuBar() {
    // Binds a parameterless member to a button and skips controls the layout lacks. It must run
    // after Initialize has loaded the screen, or no control is found.
    auto click = [this](const char* name, void (CStateWeb::*action)()) {
        if (Ctl2D::CCtlEventSink* const control = hall::Find(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, action](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { (this->*action)(); }));
        }
    };
    click("rankfamily", &CStateWeb::GoFamilyCentre);
    WebTip("rankfamily", "消息盒子");
    // The button stays bound but disabled; entry 0 of the Formal_Pop menu leads to the same
    // GoFamilyCentre.
    hall::Enable("rankfamily", false);
    click("rankhouse", &CStateWeb::OnRankHouseClick);
    WebTip("rankhouse", "娱乐场所");
    WebTip("rankrank", "赛事查询");
    click("rankrank", &CStateWeb::OnRankRankClick);
    hall::Show("rankrank", false);
    click("rankwedding", &CStateWeb::OnRankWeddingClick);
    WebTip("rankwedding", "信息咨询");
    click("rankexit", &CStateWeb::GoHallExit);
    WebTip("rankexit", "返回");
    if (IsRankingKind(m_pageKind)) {
        for (const char* shown : {"rankfamily", "rankhouse", "rankexit"}) {
            hall::Show(shown, true);
        }
    }
}

namespace {

void OpenWebMenu(CStateWeb& web, const char* menu, const char* other, const char* format,
                 int32_t count, int32_t firstDisabled,
                 void (CStateWeb::*item)(Ctl2D::CCtlEventSink*)) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    // The pack is current only while the layout loads, so it must be reset before anything else
    // reads files.
    SetCurrentPack("Datas\\UI.bin");
    CDialogBase::UI()->CreatePopMenu(WEB_MENU_LAYOUT);
    ResetCurrentPack();
    for (int32_t i = 0; i < count; ++i) {
        Ctl2D::CCtlEventSink* const entry = CDialogBase::UI()->FindControlIndexed(format, i);
        if (entry == nullptr) {
            continue;
        }
        entry->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [&web, item](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                (web.*item)(sender);
            }));
        // With firstDisabled at 3, entries 0 to 2 are enabled and the rest are not: 3 and 4 in the
        // formal menu, 3 alone in the apply menu.
        entry->Enable(i < firstDisabled);
    }
    if (auto* const window = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find(menu))) {
        window->SetDefaultPopupPos();
        window->Show(true);
        window->Enable(true);
    }
    hall::Show(other, false);
}

}  // namespace

void CStateWeb::OnRankHouseClick() {
    OpenWebMenu(*this, "Apply_Pop_Menu", "Formal_Pop_Menu", "Apply_Pop", WEB_APPLY_ITEMS, 3,
                &CStateWeb::OnApplyMenuItem);
}

void CStateWeb::OnRankWeddingClick() {
    OpenWebMenu(*this, "Formal_Pop_Menu", "Apply_Pop_Menu", "Formal_Pop", WEB_FORMAL_ITEMS, 3,
                &CStateWeb::OnFormalMenuItem);
}

void CStateWeb::OnFormalMenuItem(Ctl2D::CCtlEventSink* sender) {
    // The entry is identified before the menu is hidden, so the lookup doesn't depend on what
    // hiding does to the controls. An unknown sender gives -1 and falls to the default.
    const int32_t entry = WebMenuEntry("Formal_Pop", WEB_FORMAL_ITEMS, sender);
    if (UI() != nullptr) {
        UI()->HidePopMenu();
    }
    switch (entry) {
        case 0:
            GoFamilyCentre();
            break;
        case 1:
            OpenAwardExchange();
            break;
        case 2:
            GoHallPlace30();
            break;
        default:
            break;  // 3 and 4 are disabled
    }
}

// Entry 0, for example, reaches GoHallPlace29, which passes -1 as the next state and so normally
// returns to the opening screen with HALL_PLACE_29 set.
void CStateWeb::OnApplyMenuItem(Ctl2D::CCtlEventSink* sender) {
    const int32_t entry = WebMenuEntry("Apply_Pop", WEB_APPLY_ITEMS, sender);
    if (UI() != nullptr) {
        UI()->HidePopMenu();
    }
    switch (entry) {
        case 0:
            GoHallPlace29();
            break;
        case 1:
            GoHallPlace26();
            break;
        case 2:
            GoMyHouse();
            break;
        default:
            break;  // 3 is disabled
    }
}
