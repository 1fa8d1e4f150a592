// The social requests a house or family state answers, and its two shortcut menus. The
// questions are boxes whose answer reaches the set only while it exists; a new request of a kind
// replaces the stored one, so an answer always goes with the latest.

#include "state/SocialRequestSet.h"

#include <optional>
#include <string>

#include "2DControl/CtlEventSink.h"
#include "2DControl/CtlStatic.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/BoxAnswer.h"
#include "gamedata/GameConfig.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/IState.h"
#include "state/LobbyRoomList.h"
#include "state/hall/StateCommunityHall_local.h"
#include "system/PackFile.h"

namespace {

constexpr const char* SOCIAL_MENU_LAYOUT = "StateCommunityHall\\PopMenu.xml";
constexpr float       SOCIAL_MENU_X      = 665;
constexpr float       SOCIAL_MENU_Y      = 30;
constexpr int32_t     FORMAL_ITEMS       = 5;
constexpr int32_t     APPLY_ITEMS        = 4;
// The house hears the move's answer under this id as well.
constexpr uint16_t HOUSE_COHABIT_JOINED = MSG_SEAT_STATUS_ITEMS;

constexpr int32_t ANSWER_OK     = 1;
constexpr int32_t ANSWER_ACCEPT = 3;
constexpr int32_t ANSWER_REFUSE = 4;

bool MiniGameOpen() {
    return IState::States() != nullptr && IState::States()->m_miniGameOpen != 0;
}

bool ReadCode(CMsg& msg, int32_t& code, const char* what) {
    msg.ReadData(&code, sizeof code);
    return !hall::Short(msg, what);
}

// The menu's items are looked up after every load: the family centre's own menus carry the
// same names and each load replaces the other.
void BindItems(CSocialRequestSet& set, const char* format, int32_t count,
               void (CSocialRequestSet::*item)(Ctl2D::CCtlEventSink*),
               bool (*offered)(SocialCarrierKind, int32_t), SocialCarrierKind kind) {
    for (int32_t i = 0; i < count; ++i) {
        Ctl2D::CCtlEventSink* const control = CDialogBase::UI()->FindControlIndexed(format, i);
        if (control == nullptr) {
            continue;
        }
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [&set, item](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                (set.*item)(sender);
            }));
        control->Enable(offered(kind, i));
    }
}

void ShowMenu(const char* menu, const char* other) {
    if (auto* const window = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find(menu))) {
        window->m_x = SOCIAL_MENU_X;
        window->m_y = SOCIAL_MENU_Y;
        window->Show(true);
        window->Enable(true);
    }
    hall::Show(other, false);
}

// Which item of a menu the sender is; -1 for none.
int32_t ItemOf(const char* format, int32_t count, const Ctl2D::CCtlEventSink* sender) {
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

std::string CohabitReadyText(int32_t code) {
    return Gbk(code == -1 ? "没有爱的小屋" : code == -2 ? "不在等待状态" : "未知错误");
}

}  // namespace

CSocialRequestSet::CSocialRequestSet(ISocialCarrier& carrier)
    : m_carrier(carrier), m_alive(std::make_shared<CSocialRequestSet* const>(this)) {}

CSocialRequestSet::~CSocialRequestSet() = default;

bool CSocialRequestSet::IsHouse() const {
    return m_carrier.GetSocialKind() == SocialCarrierKind::House;
}

void CSocialRequestSet::ListenToBox(void (CSocialRequestSet::*answer)(int32_t)) {
    ListenToMessageBox(m_alive, answer);
}

bool CSocialRequestSet::OnMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_COHABIT_INVITE:
            OnCohabitInvite(msg);
            return true;
        case MSG_COHABIT_INVITE_RESULT:
            OnCohabitInviteResult(msg);
            return true;
        case MSG_COHABIT_JOINED:
            OnCohabitMoveAck(msg);
            return true;
        case MSG_COHABIT_HOUSE_READY:
            OnCohabitHouseReady(msg);
            return true;
        default:
            break;
    }
    if (!IsHouse()) {
        return false;
    }
    switch (msg.GetID()) {
        case HOUSE_COHABIT_JOINED:
            OnCohabitMoveAck(msg);
            return true;
        case MSG_COUPLE_APPLY_ASK:
            OnCoupleRequest(msg);
            return true;
        case MSG_COUPLE_APPLY_RESULT:
            OnCoupleRequestResult(msg);
            return true;
        case MSG_RING_CHANGE_ASK:
            OnRingChangeRequest(msg);
            return true;
        case MSG_RING_CHANGE_RESULT:
            OnRingChangeResult(msg);
            return true;
        case MSG_ROOM_INVITE:
            OnRoomInvite(msg);
            return true;
        default:
            return false;
    }
}

// --- the shared house ---------------------------------------------------------------------------

void CSocialRequestSet::OnCohabitInvite(CMsg& msg) {
    const std::optional<CohabitInvite> invite = ReadCohabitInvite(msg);
    if (!invite) {
        return;
    }
    AskUnasked<CSocialRequestSet>(
        m_alive, CUnaskedDialogs::Kind::SharedHouse, 6,
        invite->inviter + Gbk("邀请您与他一起同住爱的小屋，您是否愿意呢？如果您愿意的话，"
                              "你们将会直接进入你们的新家哦"),
        [asked = *invite](CSocialRequestSet& set) { set.m_record.invite = asked; },
        &CSocialRequestSet::OnCohabitInviteAnswer);
}

void CSocialRequestSet::OnCohabitInviteAnswer(int32_t answer) {
    if (answer == ANSWER_ACCEPT || answer == ANSWER_REFUSE) {
        hall::Send(CohabitInviteAnswer(answer == ANSWER_ACCEPT, m_record.invite));
    }
}

void CSocialRequestSet::OnCohabitInviteResult(CMsg& msg) {
    const std::optional<CohabitInviteResult> result = ReadCohabitInviteResult(msg);
    if (!result) {
        return;
    }
    if (result->code == 0) {
        hall::BoxGbk(6, CohabitConsentQuestion(*result));
        ListenToBox(&CSocialRequestSet::OnCohabitMoveConfirm);
    } else {
        hall::BoxGbk(1, CohabitInviteResultText(*result));
    }
}

void CSocialRequestSet::SendCohabitMove() {
    hall::SendEmpty(MSG_COHABIT_ENTER);
    // The family places go through the hall, which carries on to the shared house.
    if (!IsHouse() && g_pHouseRoomData != nullptr) {
        g_pHouseRoomData->m_enterHouse = 1;
    }
}

void CSocialRequestSet::OnCohabitMoveConfirm(int32_t answer) {
    if (answer == ANSWER_ACCEPT) {
        SendCohabitMove();
    }
}

void CSocialRequestSet::OnCohabitMoveAck(CMsg& msg) {
    int32_t code = 0;
    if (!ReadCode(msg, code, "the shared-house answer")) {
        return;
    }
    if (code == 0) {
        SendCohabitMove();
    } else if (code == -1) {
        hall::Box(1, "对不起，邀请者已经和别人同住爱的小屋了！");
    }
}

void CSocialRequestSet::OnCohabitHouseReady(CMsg& msg) {
    int32_t code = 0;
    if (!ReadCode(msg, code, "the shared house")) {
        return;
    }
    if (code == 0) {
        m_carrier.EnterSharedHouse();
    } else {
        hall::BoxGbk(1, CohabitReadyText(code));
    }
}

// --- couples and rings (house) ------------------------------------------------------------------

void CSocialRequestSet::OnCoupleRequest(CMsg& msg) {
    if (MiniGameOpen()) {
        return;
    }
    CoupleApply apply;
    if (!ReadCoupleApply(msg, apply)) {
        return;
    }
    m_record.couple.kind = apply.kind;  // even a request without a question overwrites it
    if (apply.code != 1) {
        return;
    }
    const std::string text = CoupleApplyQuestion(apply);
    if (text.empty()) {
        m_record.couple = apply;
        return;
    }
    AskUnasked<CSocialRequestSet>(
        m_alive, CUnaskedDialogs::Kind::Couple, 6, text,
        [apply](CSocialRequestSet& set) { set.m_record.couple = apply; },
        &CSocialRequestSet::OnCoupleRequestAnswer);
}

void CSocialRequestSet::OnCoupleRequestAnswer(int32_t answer) {
    if (answer == ANSWER_ACCEPT || answer == ANSWER_REFUSE) {
        hall::Send(CoupleApplyAnswer(answer, m_record.couple));
    } else {
        hall::Send(CMsg(MSG_COUPLE_APPLY_ANSWER));
    }
}

void CSocialRequestSet::OnCoupleRequestResult(CMsg& msg) {
    CoupleApplyResult result;
    if (!ReadCoupleApplyResult(msg, result)) {
        return;
    }
    m_record.couple.kind = result.kind;
    if (const std::string text = CoupleApplyResultText(result); !text.empty()) {
        hall::BoxGbk(1, text);
    }
    hall::Send(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
}

void CSocialRequestSet::OnRingChangeRequest(CMsg& msg) {
    RingChangeApply apply;
    if (!ReadRingChangeApply(msg, apply) || apply.code != 1) {
        return;
    }
    m_record.couple.kind = apply.kind;
    AskUnasked<CSocialRequestSet>(
        m_alive, CUnaskedDialogs::Kind::Ring, 6, RingChangeQuestion(apply),
        [apply](CSocialRequestSet& set) { set.m_record.ring = apply; },
        &CSocialRequestSet::OnRingChangeAnswer);
}

void CSocialRequestSet::OnRingChangeAnswer(int32_t answer) {
    if (answer == ANSWER_ACCEPT || answer == ANSWER_REFUSE) {
        hall::Send(RingChangeAnswer(answer, m_record.ring));
    } else {
        hall::Send(CMsg(MSG_RING_CHANGE_ANSWER));
    }
}

void CSocialRequestSet::OnRingChangeResult(CMsg& msg) {
    RingChangeResult result;
    if (!ReadRingChangeResult(msg, result)) {
        return;
    }
    m_record.couple.kind = result.kind;
    if (const std::string text = RingChangeResultText(result); !text.empty()) {
        hall::BoxGbk(1, text);
    }
    // Only the intimate friend's ring is kept in the record; the lovers' comes with 2001.
    if (result.kind != COUPLE_KIND_COUPLE && result.code == 1 && result.answer == 1 &&
        g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->GetLocalPlayer() != nullptr) {
        g_pPlayerInfoMgr->GetLocalPlayer()->bangleKind = result.ring;
    }
    hall::Send(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
}

// --- room invitations (house) -------------------------------------------------------------------

void CSocialRequestSet::OnRoomInvite(CMsg& msg) {
    if (MiniGameOpen()) {
        return;
    }
    // None for a short message, room 255 or a blacklisted inviter.
    const std::optional<RoomInvitation> invitation = ReadRoomInvitation(msg);
    if (!invitation) {
        return;
    }
    AskUnasked<CSocialRequestSet>(
        m_alive, CUnaskedDialogs::Kind::RoomInvitation, 3, RoomInvitationQuestion(*invitation),
        [asked = *invitation](CSocialRequestSet& set) {
            set.m_record.room      = asked.room;
            set.m_record.roomExtra = asked.invitation;
        },
        &CSocialRequestSet::OnRoomInviteAnswer);
}

void CSocialRequestSet::OnRoomInviteAnswer(int32_t answer) {
    if (answer != ANSWER_OK || m_record.room == SOCIAL_NO_ROOM) {
        return;
    }
    CMsg join(MSG_ROOM_JOIN);
    MsgWriteByte(join, m_record.room);
    join << std::string();
    MsgWriteByte(join, 1);
    hall::Send(join);
    m_record.room      = SOCIAL_NO_ROOM;
    m_record.roomExtra = 0;
}

// --- the shortcut menus -------------------------------------------------------------------------

bool CSocialRequestSet::FormalItemOffered(SocialCarrierKind kind, int32_t item) {
    switch (item) {
        case 0:
            return kind == SocialCarrierKind::House;
        case 1:
            return kind == SocialCarrierKind::House || kind == SocialCarrierKind::FamilyCenter;
        case 2:
        case 3:
            return true;
        default:
            return false;
    }
}

bool CSocialRequestSet::ApplyItemOffered(SocialCarrierKind kind, int32_t item) {
    switch (item) {
        case 0:
        case 1:
            return true;
        case 2:
            return kind != SocialCarrierKind::House;
        case 3:
            return kind == SocialCarrierKind::House;
        default:
            return false;
    }
}

void CSocialRequestSet::OpenFormalPopMenu() {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\UI.bin");
    CDialogBase::UI()->CreatePopMenu(SOCIAL_MENU_LAYOUT);
    ResetCurrentPack();
    BindItems(*this, "Formal_Pop", FORMAL_ITEMS, &CSocialRequestSet::OnFormalPopItem,
              &CSocialRequestSet::FormalItemOffered, m_carrier.GetSocialKind());
    ShowMenu("Formal_Pop_Menu", "Apply_Pop_Menu");
}

void CSocialRequestSet::OpenApplyPopMenu() {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\UI.bin");
    CDialogBase::UI()->CreatePopMenu(SOCIAL_MENU_LAYOUT);
    ResetCurrentPack();
    BindItems(*this, "Apply_Pop", APPLY_ITEMS, &CSocialRequestSet::OnApplyPopItem,
              &CSocialRequestSet::ApplyItemOffered, m_carrier.GetSocialKind());
    ShowMenu("Apply_Pop_Menu", "Formal_Pop_Menu");
}

void CSocialRequestSet::Leave(int32_t next, int32_t hallCode, bool redirect, int32_t webKind) {
    if (IState::States() != nullptr) {
        IState::States()->m_hallAction = hallCode;
        if (redirect) {
            IState::States()->m_redirectToHall = 1;
        }
    }
    if (webKind >= 0 && g_pGameConfig != nullptr) {
        g_pGameConfig->m_webPageKind = static_cast<uint8_t>(webKind);
    }
    m_carrier.LeaveForSocial({next, hallCode, redirect});
}

void CSocialRequestSet::OnFormalPopItem(Ctl2D::CCtlEventSink* sender) {
    const int32_t           item = ItemOf("Formal_Pop", FORMAL_ITEMS, sender);
    const SocialCarrierKind kind = m_carrier.GetSocialKind();
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->HidePopMenu();
    }
    if (item < 0 || !FormalItemOffered(kind, item) || sender->IsDisabled()) {
        return;
    }
    const bool house = kind == SocialCarrierKind::House;
    switch (item) {
        case 0:
            Leave(STATE_FAMILY_CENTER, 23, true);
            break;
        case 1:
            m_carrier.OpenSocialDialog(SocialDialog::AwardExchange);
            break;
        case 2:
            Leave(STATE_COMMUNITY_HALL, house ? 25 : 35, false);
            break;
        case 3:
            Leave(STATE_WEB, house ? 24 : 33, true, 4);
            break;
        default:
            break;
    }
}

void CSocialRequestSet::OnApplyPopItem(Ctl2D::CCtlEventSink* sender) {
    const int32_t           item = ItemOf("Apply_Pop", APPLY_ITEMS, sender);
    const SocialCarrierKind kind = m_carrier.GetSocialKind();
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->HidePopMenu();
    }
    if (item < 0 || !ApplyItemOffered(kind, item) || sender->IsDisabled()) {
        return;
    }
    const bool house = kind == SocialCarrierKind::House;
    switch (item) {
        case 0:
            Leave(STATE_COMMUNITY_HALL, house ? 22 : 34, false);
            break;
        case 1:
            Leave(STATE_COMMUNITY_HALL, house ? 21 : 31, false);
            break;
        case 2:
            Leave(STATE_MY_HOUSE, 32, true);
            break;
        case 3:
            m_carrier.OpenSocialDialog(SocialDialog::Carnival);
            break;
        default:
            break;
    }
}
