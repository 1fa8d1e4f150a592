// The veviv radar: a right press on the equipped radar row opens a window where the player types
// a nickname; the server answers where that player is (2051). The player information panel
// searches with the same messages, so the window reads 2051 only while its own search waits.

#include <string>

#include "2DControl/CtlEdit.h"
#include "dialog/IUIHost.h"
#include "dialog/item/ItemDlg.h"
#include "gamedata/DialogTexts.h"
#include "gamedata/GameLinks.h"
#include "gamedata/social/RadarResult.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

void CItemDlg::OnEquippedRadarPress(Ctl2D::CCtlEventSink* sender) {
    if (sender == nullptr || m_mCardMode != 0 || m_pCardMode != 0) {
        return;  // the rows show cards, not categories
    }
    for (int32_t n = 1; n <= 8; ++n) {
        if (FindN("ItemEquippedButton", n) != sender) {
            continue;
        }
        if (ItemKindName(m_equipFirst + n - 1) == Gbk("雷达")) {
            ShowControl("WinRadarUse", true);
            EnableControl("WinRadarUse", true);
            EnableControl("WinItemMain", false);
        }
        return;
    }
}

void CItemDlg::OnUseRadar() {
    const auto* const edit     = dynamic_cast<Ctl2D::CCtlEdit*>(Find("RadarObj"));
    const std::string nickname = edit != nullptr ? edit->GetTextEngine()->GetText() : std::string();
    if (nickname.empty()) {
        if (UI() != nullptr) {
            UI()->OpenMessageBox(1, 0, 0, 0);
            UI()->SetMessageString(Gbk("请输入搜索对象"));
        }
        return;
    }
    CMsg search(MSG_RADAR_SEARCH);
    search << nickname;
    GameSend(search, 1);
    m_radarWaiting = true;
    EnableControl("WinRadarUse", false);
}

void CItemDlg::OnCloseRadar() {
    EnableControl("WinItemMain", true);
    EnableControl("WinRadarUse", false);
    ShowControl("WinRadarUse", false);
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Find("RadarObj"))) {
        edit->GetTextEngine()->SetText("");
    }
}

void CItemDlg::OnRadarResult(CMsg& msg) {
    if (!m_radarWaiting) {
        return;  // the panel's search, or none
    }
    RadarResult radar;
    if (!ReadRadarResult(msg, radar)) {
        return;  // still waiting
    }
    m_radarWaiting = false;
    const std::string text = RadarResultText(radar);
    if (!text.empty() && UI() != nullptr) {
        UI()->OpenMessageBox(1, 0, 0, 0);
        UI()->SetMessageString(text);
    }
    GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
    GameSend(CMsg(MSG_ITEM_LIST_MORE), 1);
    OnCloseRadar();
}
