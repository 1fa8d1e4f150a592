// What the panel's buttons do: the requests they send, the questions they ask, the windows they
// switch.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "MrvUIMgr.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "gamedata/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/UIPicMgr.h"

namespace {

// A literal text with one value put in place of its first `marker`: a name is never read as
// a format.
std::string FormatName(const char* utf8Format, const std::string& gbkName,
                       const char* marker = "%s") {
    const std::string format = Gbk(utf8Format);
    const size_t      at     = format.find(marker);
    return at == std::string::npos
               ? format
               : format.substr(0, at) + gbkName + format.substr(at + std::strlen(marker));
}

std::string FormatNumber(const char* utf8Format, int32_t value) {
    return FormatName(utf8Format, std::to_string(value), "%d");
}

}  // namespace

// --- pages ------------------------------------------------------------------------------------

void CPlayerInformationDlg::OnAlchemyBookClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_alchemyRequested = 1;
    Close();
}

// --- the nobles game ----------------------------------------------------------------------------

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
    Send(CMsg(MSG_VOUCHER_EXCHANGE), 1);
}

void CPlayerInformationDlg::OnCaptureTabClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("WinCapture", true);
    Show("WinRescue", false);
}

void CPlayerInformationDlg::OnRescueTabClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_NOBLES_RESCUE_TAB), 1);
}

void CPlayerInformationDlg::OnNoblesClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("winRightGames", false);
    Enable("WinPlayerInfo", true);
}

void CPlayerInformationDlg::OnNoblesHelpClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("WinHelp", true);
}

void CPlayerInformationDlg::OnNoblesHelpClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("WinHelp", false);
}

namespace {

// The day's purchase price grows with each purchase; past the fifth the fifth's price holds.
const char* NoblesPurchaseText(bool rescue, int32_t bought) {
    static const char* const CONFUSE[5] = {
        "这是你今天第%d次购买迷惑次数，是否花费5000G币购买一次",
        "这是你今天第%d次购买迷惑次数，是否花费10000G币购买一次",
        "这是你今天第%d次购买迷惑次数，是否花费20000G币购买一次",
        "这是你今天第%d次购买迷惑次数，是否花费30000G币购买一次",
        "这是你今天第%d次购买迷惑次数，是否花费50000G币购买一次"};
    static const char* const RESCUE[5] = {"这是你今天第%d次购买解救次数，是否花费5000G币购买一次",
                                          "这是你今天第%d次购买解救次数，是否花费10000G币购买一次",
                                          "这是你今天第%d次购买解救次数，是否花费20000G币购买一次",
                                          "这是你今天第%d次购买解救次数，是否花费30000G币购买一次",
                                          "这是你今天第%d次购买解救次数，是否花费50000G币购买一次"};
    const int32_t index = bought < 0 ? 0 : (bought > 4 ? 4 : bought);
    return rescue ? RESCUE[index] : CONFUSE[index];
}

}  // namespace

void CPlayerInformationDlg::OnBuyConfuseClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Ask(FormatNumber(NoblesPurchaseText(false, m_confuseBought), m_confuseBought + 1),
        CMsg(MSG_NOBLES_BUY_CONFUSE));
}

void CPlayerInformationDlg::OnBuyRescueClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Ask(FormatNumber(NoblesPurchaseText(true, m_rescueBought), m_rescueBought + 1),
        CMsg(MSG_NOBLES_BUY_RESCUE));
}

void CPlayerInformationDlg::OnBuyAttendantSlotClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Ask(Gbk("花费500M币扩充1个侍从数量（永久），是否扩充（最多扩充至7个名额）？"),
        CMsg(MSG_NOBLES_BUY_SLOT));
}

void CPlayerInformationDlg::OnCurseClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Ask(Gbk("你确定要诅咒吗？"), CMsg(MSG_NOBLES_CURSE));
}

void CPlayerInformationDlg::OnTormentClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_NOBLES_TORMENT), 1);
}

void CPlayerInformationDlg::OnReleaseClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_NOBLES_RELEASE), 1);
}

void CPlayerInformationDlg::OnUsePropsClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_NOBLES_USE_PROPS), 1);
}

void CPlayerInformationDlg::OnNoblesBuyClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    constexpr int32_t CODES[3] = {101246, 101248, 101247};
    for (int32_t i = 1; i <= 3; ++i) {
        if (sender == nullptr || sender != C("buybutton" + std::to_string(i))) {
            continue;
        }
        CMsg request(MSG_SHOP_BUY);
        request.WriteData(&CODES[i - 1], 4);
        MsgWriteByte(request, 0);
        MsgWriteByte(request, 0);
        CSecurityPassword::GetInstance().Send(request, 1);
        return;
    }
}
