#include "dialog/room/InterMotionDlg.h"

#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/IUIHost.h"
#include "dialog/lobby/LobbyDialogs_local.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

std::string NameOf(const CPlayerInfo& player) {
    return std::string(player.nickname, strnlen(player.nickname, sizeof player.nickname));
}

struct WornRefusal {
    int32_t     flag;
    const char* text;
};
// What the inviter wears, then what the invited player wears; first match wins.
constexpr WornRefusal OWN_REFUSALS[] = {
    {9, "请卸下筋斗云之后，再做交互动作！"}, {11, "请卸下吊篮之后，再做交互动作！"},
    {12, "请卸下吊篮之后，再做交互动作！"}, {21, "请卸下吊篮之后，再做交互动作！"},
    {10, "请卸下扫把之后，再做交互动作！"}, {28, "请卸下跷跷板之后，再做交互动作！"},
};
constexpr const char* TARGET_RIDE = "该玩家装备了跷跷板，不能邀请该玩家做交互动作！";
constexpr WornRefusal TARGET_REFUSALS[] = {
    {9, "该玩家装备了筋斗云，不能邀请该玩家做交互动作！"}, {11, "请卸下吊篮之后，再做交互动作！"},
    {12, "请卸下吊篮之后，再做交互动作！"}, {21, "请卸下吊篮之后，再做交互动作！"},
    {10, "该玩家装备了扫把，不能邀请该玩家做交互动作！"}, {28, TARGET_RIDE}, {13, TARGET_RIDE},
    {14, TARGET_RIDE}, {17, TARGET_RIDE}, {18, TARGET_RIDE}, {19, TARGET_RIDE},
};

}  // namespace

CInterMotionDlg::CInterMotionDlg(const std::array<int32_t, 16>& busy, const std::string& playerName)
    : m_busy(busy), m_playerName(playerName) {
    SetEffectFlags(true, true, false);
}

CInterMotionDlg::~CInterMotionDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CInterMotionDlg::SetTarget(const std::string& name, const std::string& text, uint8_t gender,
                                int32_t seat) {
    m_forTarget    = 1;
    m_targetName   = name;
    m_targetText   = text;
    m_targetGender = gender;
    m_targetSeat   = seat;
}

void CInterMotionDlg::Create() {
    if (UI() == nullptr || !LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    IUIHost& ui = *UI();
    for (const char* hidden : {"Friend", "ShoppingMap"}) {
        if (Ctl2D::CCtlEventSink* const c = ui.FindControl(hidden)) {
            c->Show(false);
        }
    }
    m_nameEdit = ui.FindControlAs<Ctl2D::CCtlEdit>("PlayerName");
    if (m_nameEdit != nullptr) {
        m_nameEdit->Enable(true);
    }
    m_motions = ui.FindControlAs<Ctl2D::CCtlReportList>("dongzuoitem");
    if (m_motions != nullptr) {
        m_motions->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnMotionSelect(row); }));
    }
    m_invite = ui.FindControl("bt_yaoqing");
    if (m_invite != nullptr) {
        m_invite->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnInvite(); }));
    }
    if (Ctl2D::CCtlEventSink* const drop = ui.FindControl("bt_xiala")) {
        drop->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnTogglePlayerList(); }));
    }
    BindFeatureCancel(*this, "bt_close");
    m_players = ui.FindControlAs<Ctl2D::CCtlComboButton>("playerlist");
    if (m_players != nullptr) {
        m_players->m_onMemberClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t index) { OnPlayerPick(index); }));
        m_players->Show(false);
    }
    if (Ctl2D::CCtlEventSink* const explain = ui.FindControl("Explain")) {
        explain->Show(true);
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    for (int32_t row = 0; row < INTER_MOTION_KINDS; ++row) {
        m_available[row] = local != nullptr && HasInterMotionCard(*local, row) ? 1 : 0;
        if (m_motions != nullptr) {
            m_motions->AddItem(Gbk(FindInterMotion(row)->name).c_str());
            if (m_available[row] == 0) {
                m_motions->SetCellColor(row, 0, GREY);
            }
        }
    }
    OnMotionSelect(0);
    if (m_motions != nullptr) {
        m_motions->SelectItem(0);
    }
    FillPlayerList();
}

void CInterMotionDlg::FillPlayerList() {
    std::vector<std::string> names;
    const CRoomData* const   room  = g_pRoomData;
    const CPlayerInfo* const local     = LocalPlayerRecord();
    const std::string        own   = local != nullptr ? NameOf(*local) : std::string();
    bool                     canInvite = true;
    if (m_house != 0) {
        names.push_back(m_forTarget != 0 ? m_targetText : std::string());
        canInvite = m_forTarget != 0;
        if (m_forTarget != 0 && m_playerName == m_targetText) {
            m_nameEdit != nullptr ? m_nameEdit->GetTextEngine()->SetText(m_playerName.c_str()) : void();
        }
    } else if (room != nullptr && room->m_ownSeat < 6) {
        for (int32_t seat = 0; seat < 6; ++seat) {
            const CPlayerInfo* const p = room->GetSeatPlayer(seat);
            if (p != nullptr && NameOf(*p) != own && m_busy[seat] == 0) {
                names.push_back(NameOf(*p));
            }
        }
        if (names.empty()) {
            names.emplace_back();
            canInvite = false;
        }
        if (m_playerName != own && m_nameEdit != nullptr) {
            m_nameEdit->GetTextEngine()->SetText(m_playerName.c_str());
        }
    } else {
        names.emplace_back();  // a spectator invites no one
        canInvite = false;
    }
    m_listed = static_cast<int32_t>(names.size());
    if (m_players != nullptr) {
        const auto& items = m_players->GetItems();
        for (size_t i = 0; i < items.size(); ++i) {
            items[i]->SetText(i < names.size() ? names[i] : std::string());
        }
        m_players->ShowItems(static_cast<uint32_t>(std::min(names.size(), items.size())));
    }
    if (m_invite != nullptr) {
        m_invite->Enable(canInvite);
    }
}

std::string CInterMotionDlg::GetPlayerName() const {
    return m_nameEdit != nullptr ? m_nameEdit->GetTextEngine()->GetText() : std::string();
}

void CInterMotionDlg::OnTogglePlayerList() {
    if (m_players != nullptr) {
        m_players->Show(!m_players->IsShownFlag());
    }
}

void CInterMotionDlg::OnPlayerPick(int32_t index) {
    if (m_players == nullptr || index < 0 || static_cast<size_t>(index) >= m_players->GetItems().size()) {
        return;
    }
    if (m_nameEdit != nullptr) {
        m_nameEdit->GetTextEngine()->SetText(m_players->GetItems()[index]->GetText().c_str());
    }
    m_players->Show(false);
}

void CInterMotionDlg::OnMotionSelect(int32_t row) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (auto* const explain = UI() != nullptr ? UI()->FindControlAs<Ctl2D::CCtlLabel>("Explain")
                                                     : nullptr) {
        explain->SetText(Gbk(InterMotionDescription(row, local != nullptr && local->gender != 0)));
    }
}

void CInterMotionDlg::Refuse(const char* text) {
    if (UI() != nullptr) {
        UI()->OpenMessageBox(1, 0, 0, 0);
        UI()->SetMessageString(Gbk(text));
    }
}

void CInterMotionDlg::OnInvite() {
    Close();  // whatever is decided below
    const std::string        name  = GetPlayerName();
    CRoomData* const         room  = g_pRoomData;
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (name.empty()) {
        Refuse("请先选择一位玩家与你一起播放动作吧");
        return;
    }
    if (room == nullptr || local == nullptr) {
        return;
    }
    const CPlayerInfo* named     = nullptr;
    int32_t            namedSeat = -1;
    for (int32_t seat = 0; seat < 6; ++seat) {
        const CPlayerInfo* const p = room->GetSeatPlayer(seat);
        if (p != nullptr && NameOf(*p) == name) {
            named     = p;
            namedSeat = seat;
            break;
        }
    }
    if (named != nullptr && named->formByte != 255) {
        Refuse("对不起，不能在变身的时候做其他动作！");
        return;
    }
    const int32_t targetSeat   = m_forTarget != 0 ? m_targetSeat : (named != nullptr ? namedSeat : 6);
    const uint8_t targetGender = m_forTarget != 0 ? m_targetGender : (named != nullptr ? named->gender : 0);
    const int32_t row          = m_motions != nullptr ? m_motions->GetCurSel() : -1;
    const InterMotionRow* const motion = FindInterMotion(row);
    if (motion == nullptr) {
        Refuse("请选择交互动作！");
        return;
    }
    if (m_available[row] == 0) {
        Refuse("请先装备交互动作卡，或去商城购买");
        return;
    }
    const bool localMale = local->gender != 0;
    if (motion->pair == InterMotionPair::ManInvites && !localMale) {
        Refuse("需男性玩家邀请，才可播放该动作！");
        return;
    }
    if (motion->pair == InterMotionPair::MixedOnly && localMale == (targetGender != 0)) {
        Refuse("同性玩家不能播放该动作，请邀请异性玩家吧！");
        return;
    }
    for (const WornRefusal& r : OWN_REFUSALS) {
        if (local->specialFlags[r.flag] != 0) {
            Refuse(r.text);
            return;
        }
    }
    if (const CPlayerInfo* const target = room->GetSeatPlayer(targetSeat)) {
        for (const WornRefusal& r : TARGET_REFUSALS) {
            if (target->specialFlags[r.flag] != 0) {
                Refuse(r.text);
                return;
            }
        }
    }
    room->m_interactInvite = 1;
    room->m_invitedSeat    = targetSeat;
    CMsg msg(MSG_INTER_MOTION_INVITE);
    MsgWriteByte(msg, static_cast<uint32_t>(targetSeat));
    msg << name;
    msg.WriteData(&motion->card, 4);
    MsgWriteByte(msg, motion->variant);
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, 1);
    }
}
