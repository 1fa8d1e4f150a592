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

void CPlayerInformationDlg::OnRadarClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    SendName(MSG_RADAR_SEARCH, SelectedNickname(), 1);
}

void CPlayerInformationDlg::OnOpenBillClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (IsLocalPlayerShown()) {
        m_acceptBills ^= 1;
    }
}

void CPlayerInformationDlg::OnOpenInviteClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (IsLocalPlayerShown()) {
        m_acceptInvites ^= 1;
    }
}

void CPlayerInformationDlg::OnOpenInfoClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (IsLocalPlayerShown()) {
        m_showInfo ^= 1;
    }
}

void CPlayerInformationDlg::OnWhisperClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_whisperRequested = 1;
}

void CPlayerInformationDlg::OnAddFriendClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    SendName(MSG_FRIEND_ADD, SelectedNickname(), 1);
}

void CPlayerInformationDlg::OnDelFriendClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    SendName(MSG_FRIEND_REMOVE, SelectedNickname(), 1);
}

void CPlayerInformationDlg::OnSendMailClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_mailRequested = 1;
    Close();
}

void CPlayerInformationDlg::OnAddEnemyClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    const std::string        name = SelectedNickname();
    const CPlayerInfo* const known =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
    const bool friendOf = known != nullptr && known->isFriend != 0;
    CMsg       request(MSG_BLACKLIST_ADD);
    request << name;
    Ask(Gbk(friendOf ? "确定要将该好友放入黑名单吗？" : "确定要将该玩家加入黑名单吗？"), request);
}

void CPlayerInformationDlg::OnDelEnemyClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    CMsg request(MSG_BLACKLIST_REMOVE);
    request << SelectedNickname();
    Ask(Gbk("确定要将该玩家从黑名单中删除吗？"), request);
}

void CPlayerInformationDlg::OnConfirmClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (IsLocalPlayerShown()) {
        CMsg request(MSG_PRIVACY_SAVE);
        MsgWriteByte(request, m_acceptBills);
        MsgWriteByte(request, m_acceptInvites);
        MsgWriteByte(request, m_showInfo);
        MsgWriteByte(request, static_cast<uint32_t>(std::atoi(m_age.c_str())));
        request << m_city << m_im << m_constellation;
        Send(request, 1);
    }
    Close();
}

void CPlayerInformationDlg::OnMeViewClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (auto* const couple = dynamic_cast<Ctl2D::CCtl3StateButton*>(C("checkcouple"))) {
        couple->SetChecked(false);
    }
}

void CPlayerInformationDlg::OnCoupleViewClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (auto* const me = dynamic_cast<Ctl2D::CCtl3StateButton*>(C("checkme"))) {
        me->SetChecked(false);
    }
}

// --- pages ------------------------------------------------------------------------------------

void CPlayerInformationDlg::OnPlayerTabClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    const bool fifth = sender != nullptr && sender == C("playerTabCheck4");
    for (const char* name : {"OpenBill", "OpenInvite", "OpenInfo"}) {
        Show(name, !fifth);
        Enable(name, !fifth);
    }
}

void CPlayerInformationDlg::OnSkillTabClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("SkillStat", true);
    Enable("SkillStat", true);
    Show("EffortStat", false);
}

void CPlayerInformationDlg::OnEffortTabClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("SkillStat", false);
    Show("EffortStat", true);
}

void CPlayerInformationDlg::OnEffortEquipClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    OnEffortOk();
}

void CPlayerInformationDlg::OnEffortOk() {
    if (m_selectedAchievement == -1) {
        return;
    }
    const AchievementSlot free = FindFreeAchievementSlot();
    if (free.slot == ACHIEVEMENT_SLOT_FULL) {
        // A note with OK: nothing listens for its answer.
        if (g_pMrvUIMgr != nullptr) {
            g_pMrvUIMgr->OpenMessageBox(3, 0, 0, 0);
            g_pMrvUIMgr->SetMessageString(Gbk("所装备的成就数已满，请先卸下当前装备的成就图标"));
        }
        return;
    }
    EquipAchievement(free.value, static_cast<uint8_t>(free.slot));
}

void CPlayerInformationDlg::SetEquippedAchievement(int32_t slot, int32_t value) {
    if (slot >= 1 && slot <= ACHIEVEMENT_SLOTS) {
        m_equippedAchievements[static_cast<size_t>(slot - 1)] = value;
    }
}

CPlayerInformationDlg::AchievementSlot CPlayerInformationDlg::FindFreeAchievementSlot() const {
    AchievementSlot found;
    found.value = m_selectedAchievement;
    for (int32_t slot = 1; slot <= ACHIEVEMENT_SLOTS; ++slot) {
        if (m_equippedAchievements[static_cast<size_t>(slot - 1)] == 0) {
            found.slot = slot;
            break;
        }
    }
    return found;
}

void CPlayerInformationDlg::EquipAchievement(int32_t value, uint8_t slot) {
    CMsg msg(MSG_ACHIEVEMENT_EQUIP);
    msg.WriteData(&value, 4);
    MsgWriteByte(msg, slot);
    Send(msg, 1);
}

void CPlayerInformationDlg::OnEffortUnequipClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_ACHIEVEMENT_UNEQUIP), 1);
}

void CPlayerInformationDlg::ShowEmblems(size_t first) {
    for (int32_t i = 0; i < EMBLEM_SLOTS; ++i) {
        const size_t      index = first + static_cast<size_t>(i);
        const bool        has   = index < m_emblems.size();
        const std::string n     = std::to_string(i + 1);
        if (auto* const slot = dynamic_cast<Ctl2D::CCtlStatic*>(C("Avtfamilly" + n))) {
            TexFrame frame{};
            if (has && g_pUIPicMgr != nullptr) {
                char picture[32];
                std::snprintf(picture, sizeof picture, "Emblem\\big%d.an", m_emblems[index].id);
                frame = g_pUIPicMgr->GetAnim(picture);
            }
            const DevRect rect{frame.left, frame.top, frame.right, frame.bottom};
            slot->SetPicture(frame.texture, &rect, frame.flag != 0);
            slot->Show(has);
        }
        char count[16];
        std::snprintf(count, sizeof count, "X%2d", has ? m_emblems[index].count : 0);
        SetText("emblemnum" + n, has ? count : "");
    }
}

void CPlayerInformationDlg::OnEmblemScroll(Ctl2D::CCtlEventSink*, int32_t position) {
    // Only a whole window of ten moves; the list's first window shows however many there are.
    if (position < 0 ||
        static_cast<size_t>(position) + static_cast<size_t>(EMBLEM_SLOTS) > m_emblems.size()) {
        return;
    }
    ShowEmblems(static_cast<size_t>(position));
}

void CPlayerInformationDlg::OnFamilyEmblemTab(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("emblem", true);
}

void CPlayerInformationDlg::OnMedalTab(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("emblem", false);
}

void CPlayerInformationDlg::OnPuzzleMergeClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    for (int32_t i = 0; i < PUZZLES; ++i) {
        if (sender != nullptr && sender == C("PinTu" + std::to_string(i))) {
            m_puzzleIndex = static_cast<uint8_t>(i);
            CMsg request(MSG_PUZZLE_MERGE);
            MsgWriteByte(request, m_puzzleIndex);
            Ask(Gbk("确定要合并该碎片吗?"), request);
            return;
        }
    }
}

void CPlayerInformationDlg::OnAngelCertifyClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    const CPlayerInfo* const local =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
    CMsg request(MSG_ANGEL_CERTIFY);
    MsgWriteByte(request, (local != nullptr ? local->angelLevel : 0) + 1u);
    Send(request, 0);
}

void CPlayerInformationDlg::OnCohabitInfoClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (m_shownPlayer->sharedHouseId == 0) {
        Box("尚未开启爱的小屋功能，可通过大厅-小屋-创建爱的小屋来购置");
        return;
    }
    m_houseInfoRequested = 1;
    Close();
    CMsg request(MSG_SHARED_HOUSE_INFO_REQUEST);
    request.WriteData(&m_shownPlayer->sharedHouseId, 4);
    Send(request, 1);
}

void CPlayerInformationDlg::OnAngelLoveClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Enable("WinPlayerInfo", false);
    Show("PlayerAngelWin", true);
}

void CPlayerInformationDlg::OnAngelLoveClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("PlayerAngelWin", false);
    Enable("WinPlayerInfo", true);
}

void CPlayerInformationDlg::OnAngelHelpClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Enable("PlayerAngelWin", false);
    Show("PlayerAngelInfo", true);
}

void CPlayerInformationDlg::OnAngelHelpClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("PlayerAngelInfo", false);
    Enable("PlayerAngelWin", true);
}

void CPlayerInformationDlg::OnMonsterBookClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if (sender != nullptr && sender == C("btn_ec") && m_tamingPanel != nullptr) {
        m_tamingPanel->Open();
    }
}

void CPlayerInformationDlg::OnAlchemyBookClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_alchemyRequested = 1;
    Close();
}

void CPlayerInformationDlg::OnCertificateClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SetTargetName(m_nickname, static_cast<uint8_t>(m_gender));
    }
    if (g_pDialogRequest != nullptr) {
        g_pDialogRequest->action = 11;
    }
    Close();
}

void CPlayerInformationDlg::OnBangleClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SetTargetName(m_nickname, static_cast<uint8_t>(m_gender));
    }
    if (g_pDialogRequest != nullptr) {
        g_pDialogRequest->action = 12;
    }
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
