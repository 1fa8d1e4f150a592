// Acting on players from their seats: the player menu (a seat control's right press or a figure's
// pick), the master's click and double click, the pet action menu of the own levelled pet, and
// the promoter and student questions that reach a player in a room.
//
// The one rule: every seat a control, a pick or the server names is checked before it is used,
// and names go into texts as text, cut on a whole character, never as formats.

#include <algorithm>
#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/ListItemFlag.h"
#include "dialog/PromoterRefusal.h"
#include "dialog/baby/BabyInfoDlg.h"
#include "dialog/couple/CertificateDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/InterMotionTable.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/PromoterAnswers.h"
#include "state/RoomPicks.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "system/InputMgrDInput.h"
#include "system/PackFile.h"

void SetEditFocus(Ctl2D::CCtlEdit& edit);

namespace {

constexpr const char* POP_BUTTONS[ROOM_POP_ENTRIES] = {
    "PopBtn_Info",       "Pop_BabyInfo",        "PopBtn_PrivateChat", "PopBtn_AddFriend",
    "PopBtn_DelFriend",  "PopBtn_SendMail",     "PopBtn_AddBlacklist", "PopBtn_DelBlacklist",
    "PopBtn_InterMotion", "PopBtn_Certificate"};
enum PopEntry { Info, BabyInfo, PrivateChat, AddFriend, DelFriend, SendMail, AddBlacklist,
                DelBlacklist, InterMotion, Certificate };
constexpr uint32_t MASTER_DOUBLE_CLICK_MS = 500;
constexpr int32_t  PET_BUTTONS            = 20;
constexpr const char* TRANSFORMED_TEXT    = "对不起，不能在变身的时候做其他动作！";

std::string NameOf(const CPlayerInfo& player) {
    return std::string(player.nickname, strnlen(player.nickname, sizeof player.nickname));
}

void SendText(uint16_t id, const std::string& text, int32_t flag) {
    CMsg msg(id);
    msg << text;
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    }
}

void SendUnhurried(const CMsg& msg) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, 0);
    }
}

// A question box whose answer goes to the room.
void AskBox(int32_t kind, const std::string& gbkText, CStateRoom* room,
            void (CStateRoom::*answer)(int32_t)) {
    hall::BoxGbk(kind, gbkText);
    if (CDialogBase::UI() != nullptr && CDialogBase::UI()->GetMessageBox() != nullptr) {
        CDialogBase::UI()->GetMessageBox()->m_onAnswer.Add(NewDelegate(room, answer));
    }
}

}  // namespace

RoomPopPoint PlaceRoomPopMenu(int32_t maxX, int32_t maxY, int32_t width, int32_t height,
                              int32_t cursorX, int32_t cursorY) {
    RoomPopPoint at{cursorX, cursorY};
    if (maxX + width + at.x > 800) {
        at.x -= maxX + width + at.x - 800;
    }
    if (maxY + height + at.y > 600) {
        at.y -= maxY + height + at.y - 600;
    }
    return at;
}

// --- the player menu -------------------------------------------------------------------------------

void CStateRoom::OpenPlayerPopMenu(int32_t seat) {
    if (seat < 0 || seat >= PLAY_SEATS || g_pRoomData == nullptr) {
        return;
    }
    if (const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat)) {
        BuildPlayerPopMenu(*player);
    }
}

void CStateRoom::BuildPlayerPopMenu(const CPlayerInfo& player) {
    m_popTarget = NameOf(player);
    if (UI() == nullptr) {
        return;
    }
    IUIHost& ui = *UI();
    try {
        const CScopedPack pack("Datas\\UI.bin");
        ui.CreatePopMenu("Room\\PopMenu.xml");
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the player menu has no layout: %s", e.what());
        return;
    }
    auto* const menu = ui.FindControlAs<Ctl2D::CCtlStatic>("Pop_SPMenu");
    std::array<Ctl2D::CCtlEventSink*, ROOM_POP_ENTRIES> buttons{};
    int32_t maxX = 0, maxY = 0;
    for (int32_t i = 0; i < ROOM_POP_ENTRIES; ++i) {
        buttons[i] = ui.FindControl(POP_BUTTONS[i]);
        auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(buttons[i]);
        if (buttons[i] == nullptr || sprite == nullptr) {
            continue;
        }
        buttons[i]->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this, i](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnPopEntry(i); }));
        maxX = std::max(maxX, static_cast<int32_t>(sprite->m_x));
        maxY = std::max(maxY, static_cast<int32_t>(sprite->m_y));
    }
    const auto show = [&buttons](int32_t entry, bool shown) { hall::Show(buttons[entry], shown); };
    for (const int32_t e : {BabyInfo, AddFriend, DelFriend, AddBlacklist, DelBlacklist, InterMotion, Certificate}) {
        show(e, false);
    }
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SetTargetName(m_popTarget, player.gender);
    }
    show(Certificate, true);
    show(player.isBlacklisted != 0 ? DelBlacklist : AddBlacklist, true);
    show(player.isFriend != 0 ? DelFriend : AddFriend, true);
    show(InterMotion, true);
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr && NameOf(*local) == m_popTarget) {
        show(Info, true);
        show(BabyInfo, true);
        for (const int32_t e : {PrivateChat, AddFriend, DelFriend, SendMail, AddBlacklist, DelBlacklist}) {
            show(e, false);
        }
    } else {
        show(PrivateChat, true);
        show(BabyInfo, false);
    }
    ShowRoomPopMenu(menu, buttons, buttons[DelBlacklist], maxX, maxY);
}

void CStateRoom::OnPopEntry(int32_t entry) {
    if (UI() != nullptr) {
        UI()->HidePopMenu();
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    switch (entry) {
        case Info: {
            const CPlayerInfo* const known =
                g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(m_popTarget) : nullptr;
            OpenDialog(RoomDialog::PlayerInformation,
                       std::make_unique<CPlayerInformationDlg>(
                           m_popTarget, known != nullptr ? known->gender : 1));
            break;
        }
        case PrivateChat:
            if (local != nullptr) {
                StartRoomWhisper(m_popTarget, NameOf(*local));
            }
            break;
        case AddFriend:
            SendText(MSG_FRIEND_ADD, m_popTarget, 1);
            NoteFriendRequestSent();
            break;
        case DelFriend: SendText(MSG_FRIEND_REMOVE, m_popTarget, 1); break;
        case AddBlacklist: {
            const CPlayerInfo* const known =
                g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(m_popTarget) : nullptr;
            const bool friendOf = known != nullptr && known->isFriend != 0;
            AskBox(3, Gbk(friendOf ? "确定要将该好友放入黑名单吗？" : "确定要将该玩家加入黑名单吗？"), this,
                   &CStateRoom::OnAddBlacklistConfirm);
            break;
        }
        case DelBlacklist:
            AskBox(3, Gbk("确定要将该玩家从黑名单中删除吗？"), this, &CStateRoom::OnDelBlacklistConfirm);
            break;
        case InterMotion: OpenInterMotionDlg(); break;
        case Certificate:
            if (g_pPlayerInfoMgr != nullptr) {
                g_pPlayerInfoMgr->m_certificateText = m_popTarget;
            }
            if (g_pDialogRequest != nullptr) {
                g_pDialogRequest->action = 11;
            }
            OpenDialog(RoomDialog::Certificate, std::make_unique<CCertificateDlg>());
            break;
        case BabyInfo: OpenDialog(RoomDialog::BabyInfo, std::make_unique<CBabyInfoDlg>()); break;
        case SendMail: {
            auto mail = std::make_unique<CMailDlg>();
            mail->SetRecipient(m_popTarget.c_str());
            OpenDialog(RoomDialog::Mail, std::move(mail));
            break;
        }
        default: break;
    }
}

void CStateRoom::OnAddBlacklistConfirm(int32_t button) {
    if (button == 1) {
        SendText(MSG_BLACKLIST_ADD, m_popTarget, 1);
    }
}

void CStateRoom::OnDelBlacklistConfirm(int32_t button) {
    if (button == 1) {
        SendText(MSG_BLACKLIST_REMOVE, m_popTarget, 1);
    }
}

// --- clicks and picks ----------------------------------------------------------------------------

void CStateRoom::OpenPlayerInfo(const CPlayerInfo& player) {
    OpenDialog(RoomDialog::PlayerInformation,
               std::make_unique<CPlayerInformationDlg>(NameOf(player), player.gender));
}

void CStateRoom::SendKick(int32_t seat, bool wide) {
    CMsg msg(MSG_ROOM_KICK);
    if (wide) {
        msg.WriteData(&seat, 4);
    } else {
        MsgWriteByte(msg, static_cast<uint32_t>(seat));
    }
    hall::Send(msg);
}

void CStateRoom::OnAvatarCtlClick(int32_t seat) {
    if (seat < 0 || seat >= PLAY_SEATS || g_pRoomData == nullptr) {
        return;
    }
    const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    if (player == nullptr) {
        return;
    }
    if (!IsMaster()) {
        OpenPlayerInfo(*player);
        return;
    }
    const uint32_t now = Now();
    if (m_masterClickStamp == 0) {
        m_masterClickSeat  = static_cast<uint8_t>(seat);
        m_masterClickStamp = now == 0 ? 1 : now;
    } else if (now - m_masterClickStamp >= MASTER_DOUBLE_CLICK_MS) {
        m_masterClickStamp = now == 0 ? 1 : now;
    } else {
        m_masterClickStamp = 0;
        SendKick(seat, false);
    }
}

void CStateRoom::OpenPendingPlayerInfo() {
    if (m_masterClickStamp == 0 || Now() - m_masterClickStamp < MASTER_DOUBLE_CLICK_MS ||
        g_pRoomData == nullptr || m_nextState != -1) {
        return;
    }
    m_masterClickStamp = 0;
    if (const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(m_masterClickSeat)) {
        OpenPlayerInfo(*player);
    }
}

int32_t CStateRoom::NearestPick(const std::vector<int32_t>& picks) const {
    return NearestPickedSeat(picks, [this](int32_t seat) -> std::optional<float> {
        const CRoomAvatar* const avatar = GetSeatAvatar(seat);  // null for a seat out of range
        return avatar != nullptr ? std::optional<float>(avatar->avatarDepth) : std::nullopt;
    });
}

void CStateRoom::PickSeatAvatars() {
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        CRoomAvatar* const avatar = m_seatAvatars[seat].get();
        // A figure is heard from once, from the frame after it was built.
        if (avatar == nullptr || !avatar->bothHitListeners.IsEmpty()) {
            continue;
        }
        const auto queue = [this](std::vector<int32_t> CStateRoom::*picks) {
            return NewDelegateFn<CRoomAvatar*>([this, picks](CRoomAvatar* picked) {
                for (int32_t s = 0; s < SEATS; ++s) {
                    if (m_seatAvatars[s].get() == picked) {
                        (this->*picks).push_back(s);
                        return;
                    }
                }
            });
        };
        avatar->bothHitListeners.Add(queue(&CStateRoom::m_kickPicks));
        avatar->avatarClickListeners.Add(queue(&CStateRoom::m_menuPicks));
        avatar->petClickListeners.Add(queue(&CStateRoom::m_petPicks));
    }
    // Not through an open box or dialog: the click was theirs.
    if (g_pInputMgr == nullptr || AnyDialogOpen() ||
        (UI() != nullptr && UI()->GetMessageBox() != nullptr)) {
        return;
    }
    for (auto& avatar : m_seatAvatars) {
        if (avatar != nullptr) {
            avatar->UpdatePick(g_pInputMgr->GetEvents());
        }
    }
}

void CStateRoom::UpdateAvatarPicks() {
    if (!m_menuPicks.empty()) {
        const int32_t seat = NearestPick(m_menuPicks);
        m_menuPicks.clear();
        if (const CPlayerInfo* const player = g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr) {
            BuildPlayerPopMenu(*player);
        }
    }
    if (!m_kickPicks.empty()) {
        const int32_t seat = NearestPick(m_kickPicks);
        m_kickPicks.clear();
        if (seat >= 0 && IsMaster() && seat != g_pRoomData->m_ownSeat) {
            SendKick(seat, true);
        }
    }
}

// --- the pet action menu ---------------------------------------------------------------------------

void CStateRoom::OpenMotionPopMenu() {
    if (m_petPicks.empty()) {
        return;
    }
    const int32_t seat = NearestPick(m_petPicks);
    m_petPicks.clear();
    const CPlayerInfo* const player = g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
    const CPlayerInfo* const local  = LocalPlayerRecord();
    if (player == nullptr || local == nullptr || seat >= PLAY_SEATS ||
        NameOf(*player) != NameOf(*local) || local->GetCarriedPet() == nullptr ||
        !HasPetActionMenu(local->GetCarriedPet()->kind) || player->GetCarriedPet() == nullptr ||
        UI() == nullptr) {
        return;
    }
    IUIHost& ui = *UI();
    try {
        const CScopedPack pack("Datas\\UI.bin");
        ui.CreatePopMenu("Room\\motionpop.xml");
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the pet menu has no layout: %s", e.what());
        return;
    }
    m_petButtonBound = false;  // a fresh menu: its buttons have no handler yet
    auto* const rows = ui.FindControlAs<Ctl2D::CCtlListCtrl>("dongzuobody");
    if (rows != nullptr) {
        rows->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnMotionPopRow(row); }));
    }
    for (const char* name : {"dongzuoxuanze", "combo", "Pop_Menu", "Pop_Button"}) {
        hall::Show(name, false);
    }
    auto* const menu = ui.FindControlAs<Ctl2D::CCtlStatic>("Pop_Menu");
    if (menu == nullptr) {
        return;
    }
    menu->MoveToCursor();
    menu->Show(true);
    menu->Enable(true);
    hall::Show("dongzuoxuanze", true);
    if (rows != nullptr) {
        rows->Show(true);
        rows->DeleteAllItems();
        rows->AddItem(Gbk("单体动作").c_str());
        SetListItemFlag(rows, 0, 1);
        rows->AddItem(Gbk("交互动作").c_str());
        for (int32_t row = 0; row < 2; ++row) {
            rows->SetCellBold(row, 0, true);
        }
    }
}

void CStateRoom::OnMotionPopRow(int32_t row) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    if (local->formByte != 255) {
        hall::Box(1, TRANSFORMED_TEXT);
        return;
    }
    hall::Show("combo", true);
    hall::Show("Pop_Menu", true);
    const CAvatarInfo* const pet = local->GetCarriedPet();
    if ((row != 0 && row != 1) || pet == nullptr || UI() == nullptr) {
        return;
    }
    auto* const buttons = UI()->FindControlAs<Ctl2D::CCtlComboButton>("Pop_Button");
    if (buttons == nullptr) {
        return;
    }
    buttons->Show(true);
    if (!m_petButtonBound) {
        // Bound once per menu: a second row pick must not make one click send twice.
        buttons->m_onMemberClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t index) { OnMotionPopButton(index); }));
        m_petButtonBound = true;
    }
    FillPetActionButtons(*buttons, *pet, row);
}

void CStateRoom::OnMotionPopButton(int32_t button) {
    SendPetActionOfButton(LocalPlayerRecord(), button);
}

// --- promoters and students --------------------------------------------------------------------------

void CStateRoom::OnPromoterInvite(CMsg& msg) {
    const std::optional<PromoterInvitation> invitation = ReadPromoterInvitation(msg);
    if (!invitation) {
        return;
    }
    // A push waits its turn behind the unasked dialog shown; its answer is for the invitation
    // its own box asks.
    AskUnasked<CStateRoom>(
        m_noticeAlive, CUnaskedDialogs::Kind::Promoter, 6, PromoterInvitationQuestion(*invitation),
        [asked = *invitation](CStateRoom& room) {
            room.m_promoterName  = asked.promoter;
            room.m_promoterValue = asked.value;
        },
        &CStateRoom::OnPromoterInviteAnswer);
}

void CStateRoom::OnPromoterInviteAnswer(int32_t button) {
    m_promoterAnswer = PromoterRefusalOf(button);
    SendUnhurried(PromoterInvitationAnswer(button, {m_promoterName, m_promoterValue}));
}

void CStateRoom::OnPromoterAnswerSent() {
    if (m_promoterAnswer == 0) {
        if (CPlayerInfo* const local = LocalPlayerRecord()) {
            local->hasPromoter = 1;
        }
        m_promoterAnswer = 255;
    }
    hall::Box(1, "回复消息已经向推广员传递");
}

void CStateRoom::OnStudentApply(CMsg& msg) {
    const std::optional<std::string> student = ReadStudentApplication(msg);
    if (!student) {
        return;
    }
    AskUnasked<CStateRoom>(
        m_noticeAlive, CUnaskedDialogs::Kind::Student, 6, StudentApplicationQuestion(*student),
        [name = *student](CStateRoom& room) { room.m_studentName = name; },
        &CStateRoom::OnStudentApplyAnswer);
}

void CStateRoom::OnStudentApplyAnswer(int32_t button) {
    SendUnhurried(StudentApplicationAnswer(button, m_studentName));
}

void CStateRoom::OnInviteResult(CMsg& msg) {
    const std::optional<PromoterAnswer> answer = ReadPromoterAnswer(msg);
    if (!answer) {
        return;
    }
    const PromoterAnswer& r = *answer;
    hall::BoxGbk(1, "");
    if (r.refused == 1) {
        hall::BoxGbk(1, Gbk("玩家") + r.name + Gbk("已经拒绝您的请求"));
    } else if (r.refused == 0 && r.code == 0) {
        hall::BoxGbk(1, Gbk("玩家") + r.name + Gbk("已经接受您的请求，已经成为您的学员"));
    } else if (r.refused == 0) {
        ShowPromoterRefusal(r.code);
    }
}

void CStateRoom::OnApplyResult(CMsg& msg) {
    const std::optional<PromoterAnswer> answer = ReadPromoterAnswer(msg);
    if (!answer) {
        return;
    }
    const PromoterAnswer& r = *answer;
    if (r.refused == 1) {
        hall::BoxGbk(1, Gbk("推广员") + r.name + Gbk("已经拒绝您的请求"));
    } else if (r.refused == 0 && r.code == 0) {
        if (CPlayerInfo* const local = LocalPlayerRecord()) {
            local->hasPromoter = 1;
        }
        hall::BoxGbk(1, Gbk("推广员") + r.name + Gbk("已经接受您的请求"));
    } else if (r.refused == 0 && PromoterRefusalText(r.code) != nullptr) {
        // Its own box, as the invitation's result has: with none open the text was lost.
        hall::BoxGbk(1, "");
        ShowPromoterRefusal(r.code);
    }
}

void CStateRoom::OnPromoterBytes(CMsg& msg) {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->UpdateKnownPlayerFlags(msg);
    }
}

// --- the seat controls -----------------------------------------------------------------------------

void CStateRoom::SetUpInteractions() {
    CreateExpressionPictures();
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (Ctl2D::CCtlEventSink* const control = hall::Find(hall::Named("AvatarCtl%d", seat + 1))) {
            control->m_onLButtonDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
                [this, seat](Ctl2D::CCtlEventSink*, int32_t, int32_t) { OnAvatarCtlClick(seat); }));
        }
    }
}
