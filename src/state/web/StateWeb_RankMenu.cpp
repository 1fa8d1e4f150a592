// The ranking lists' row menu: a right press on a row opens it at the cursor, built anew from
// its layout, for the player that row names: his information, a friend request or a message.
// A row without a name sends and opens nothing.

#include <memory>
#include <string>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/web/StateWeb.h"
#include "state/web/StateWeb_local.h"
#include "system/PackFile.h"

using namespace web;

namespace {

constexpr const char* RANK_MENU_LAYOUT                 = "StateWeb\\PopMenu.xml";
constexpr const char* RANK_MENU                        = "Rank_Pop_Menu";
constexpr const char* RANK_MENU_ITEM                   = "Rank_Pop";
constexpr int32_t     RANK_MENU_ITEMS                  = 3;
constexpr const char* RANK_MENU_TEXTS[RANK_MENU_ITEMS] = {"玩家信息", "加为好友", "发送短信"};

Ctl2D::CCtlEventSink* RankMenuItem(int32_t item) {
    return CDialogBase::UI() != nullptr
               ? CDialogBase::UI()->FindControlIndexed(RANK_MENU_ITEM, item)
               : nullptr;
}

}  // namespace

void CStateWeb::OpenRankPopMenu(Ctl2D::CCtlEventSink*, int32_t row) {
    if (UI() == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\UI.bin");
    try {
        UI()->CreatePopMenu(RANK_MENU_LAYOUT);
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        MRV_LOG_ERROR("the ranking row menu has no layout: %s", e.what());
        return;
    }
    ResetCurrentPack();
    auto* const menu = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find(RANK_MENU));
    if (menu == nullptr) {
        return;
    }
    menu->Show(false);
    m_menuRow = row;
    menu->MoveToCursor();  // kept inside the screen
    menu->Show(true);
    menu->Enable(true);
    void (CStateWeb::*const actions[RANK_MENU_ITEMS])() = {&CStateWeb::OnRankPopPlayerInfo,
                                                           &CStateWeb::OnRankPopAddFriend,
                                                           &CStateWeb::OnRankPopSendMail};
    for (int32_t i = 0; i < RANK_MENU_ITEMS; ++i) {
        Ctl2D::CCtlEventSink* const item = RankMenuItem(i);
        if (item == nullptr) {
            continue;
        }
        item->Show(true);
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(item)) {
            label->SetText(Gbk(RANK_MENU_TEXTS[i]));
        }
        // Bound once for this opening, never twice.
        item->m_onCommand.Clear();
        item->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this, action = actions[i]](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                (this->*action)();
            }));
    }
}

// The name the menu's row shows on the current tab; Intimate rows give their first name.
std::string CStateWeb::RankPopName() const {
    hall::Show(RANK_MENU, false);
    const RankKind               kind = m_paging.GetKind();
    Ctl2D::CCtlReportList* const list = RankList(kind);
    std::string                  name;
    if (list == nullptr || !list->GetCellText(m_menuRow, RankRowOf(kind).nameColumn, &name)) {
        return {};
    }
    return name;
}

void CStateWeb::OnRankPopPlayerInfo() {
    const std::string name = RankPopName();
    if (name.empty()) {
        return;
    }
    m_playerInfo.reset();  // the old one goes before the new one builds its controls
    m_playerInfo = std::make_unique<CPlayerInformationDlg>(name, 1);
}

void CStateWeb::OnRankPopAddFriend() {
    const std::string name = RankPopName();
    if (name.empty()) {
        return;
    }
    hall::SendName(MSG_FRIEND_ADD, name, 1);
    NoteFriendRequestSent();
}

void CStateWeb::OnRankPopSendMail() {
    const std::string name = RankPopName();
    if (name.empty()) {
        return;
    }
    m_mail.reset();
    auto mail = std::make_unique<CMailDlg>();
    mail->SetRecipient(name.c_str());
    m_mail = std::move(mail);
}
