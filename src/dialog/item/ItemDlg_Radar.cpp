// The veviv radar: a right press on the equipped radar row opens a window where the player types
// a nickname; the server answers where that player is (2051). The player information panel
// searches with the same messages, so the window reads 2051 only while its own search waits.

#include <string>

#include "2DControl/CtlEdit.h"
#include "MrvUIMgr.h"
#include "dialog/item/ItemDlg.h"
#include "gamedata/ChannelList.h"
#include "gamedata/DialogTexts.h"
#include "gamedata/GameLinks.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t RADAR_FOUND              = 0;
constexpr int32_t RADAR_OFFLINE            = 1;
constexpr int32_t RADAR_NOT_FOUND          = 2;
constexpr int32_t RADAR_NONE_OWNED         = 3;
constexpr int     RADAR_SERVER_NAME_BYTES  = 260;
constexpr int     RADAR_CHANNEL_NAME_BYTES = 20;

// Where the channel list places a found player; an index it does not know names nothing.
std::string RadarPlaceName(int32_t server, int32_t channel) {
    if (server == -1 || g_pChannelList == nullptr) {
        return {};
    }
    char serverName[RADAR_SERVER_NAME_BYTES + 1]   = {};
    char channelName[RADAR_CHANNEL_NAME_BYTES + 1] = {};
    g_pChannelList->GetServerName(server, serverName, sizeof serverName);
    g_pChannelList->GetChannelName(server, channel, channelName, sizeof channelName);
    return std::string(serverName) + channelName;
}

}  // namespace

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
        if (g_pMrvUIMgr != nullptr) {
            g_pMrvUIMgr->OpenMessageBox(1, 0, 0, 0);
            g_pMrvUIMgr->SetMessageString(Gbk("请输入搜索对象"));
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
    std::string nickname;
    int32_t     result = -1;
    msg >> nickname;
    msg.ReadData(&result, sizeof result);
    int32_t server = -1, channel = -1;
    if (result == RADAR_FOUND) {
        msg.ReadData(&server, sizeof server);
        msg.ReadData(&channel, sizeof channel);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a radar result shorter than its fields; still waiting");
        return;
    }
    m_radarWaiting = false;
    // The nickname is the server's text: joined, never a format.
    std::string text;
    switch (result) {
        case RADAR_FOUND:
            text = Gbk("超级雷达搜索到玩家") + nickname + Gbk("在\r\n") +
                   RadarPlaceName(server, channel);
            break;
        case RADAR_OFFLINE:
            text = Gbk("超级雷达搜索到玩家") + nickname + Gbk("不在线");
            break;
        case RADAR_NOT_FOUND:
            text = Gbk("超级雷达未搜索到玩家") + nickname;
            break;
        case RADAR_NONE_OWNED:
            text = Gbk("请去商城购买超级雷达");
            break;
        default:
            break;
    }
    if (!text.empty() && g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->OpenMessageBox(1, 0, 0, 0);
        g_pMrvUIMgr->SetMessageString(text);
    }
    GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
    GameSend(CMsg(MSG_ITEM_LIST_MORE), 1);
    OnCloseRadar();
}
