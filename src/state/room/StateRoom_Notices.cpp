// The room's notices: friend and blacklist outcomes (each followed by a new ask for the room's
// friend intimacies, 58003), the own item list's end (7018) with its new-mail hint, and the pet
// notices (11013, 11019, 11025, 11029). The readers are the ones the lobby uses; the room only
// applies what they give. The room has no player lists of its own.
// Then what the server says about a seat's status items, the rainbow task and the chart byte.
// Each reader takes its whole message first; a short one changes nothing.

#include <memory>
#include <string>

#include "2DControl/CtlEventSink.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "dialog/rainbow/RainbowDlg.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/activity/RainbowTask.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "gamedata/room/InterMotionTable.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/OwnPetStatus.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "system/PackFile.h"

namespace {

void RoomNoticeBox(const std::string& gbk) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(gbk);
    }
}

void ShowAndEnableInRoom(const char* name, bool on) {
    if (Ctl2D::CCtlEventSink* const control =
            CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr) {
        control->Show(on);
        control->Enable(on);
    }
}

}  // namespace

bool CStateRoom::OnNoticeMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_FRIEND_LIST: OnFriendListAck(msg); return true;
        case MSG_FRIEND_ADDED: OnAddFriendAck(msg); return true;
        case MSG_FRIEND_REMOVED: OnDelFriendAck(msg); return true;
        case MSG_BLACKLIST_ADDED: OnAddBlackListAck(msg); return true;
        case MSG_BLACKLIST_REMOVED: OnDelBlackListAck(msg); return true;
        case MSG_ITEM_LIST_APPEND: OnOwnItemsAck(msg); return true;
        case MSG_PET_ADVENTURE: OnPetAdventureAck(msg); return true;
        case MSG_PET_STATE: OnPetStatusAck(msg); return true;
        case MSG_PET_LEVEL: OnPetLevelAck(msg); return true;
        case MSG_PET_ACTION_ANSWER: OnPetActionAck(msg); return true;
        default: return false;
    }
}

// --- friends and blacklist -------------------------------------------------------------------------

void CStateRoom::OnFriendListAck(CMsg&) {
    // The friend-name list has taken it; the room shows no list.
}

void CStateRoom::OnAddFriendAck(CMsg& msg) {
    const std::optional<PlayerNameResult> reply = ReadNameThenResult(msg);
    if (!reply) {
        return;
    }
    if (reply->result == 0 && g_pPlayerInfoMgr != nullptr) {
        ++g_pPlayerInfoMgr->m_friendCount;
    }
    // An answer no request of the player waits for opens no box and tells the server nothing.
    if (!TakeFriendRequestAnswer()) {
        return;
    }
    RoomNoticeBox(RelationReplyText(MSG_FRIEND_ADDED, *reply));
    hall::SendEmpty(MSG_ROOM_ENTER_DONE);
}

void CStateRoom::OnDelFriendAck(CMsg& msg) {
    const std::optional<PlayerNameResult> reply = ReadNameThenResult(msg);
    if (!reply) {
        return;
    }
    if (reply->result == 0 && g_pPlayerInfoMgr != nullptr) {
        --g_pPlayerInfoMgr->m_friendCount;
    }
    RoomNoticeBox(RelationReplyText(MSG_FRIEND_REMOVED, *reply));
    hall::SendEmpty(MSG_ROOM_ENTER_DONE);
}

void CStateRoom::OnAddBlackListAck(CMsg& msg) {
    const std::optional<PlayerNameResult> reply = ReadBlacklistAdded(msg);
    if (!reply) {
        return;
    }
    RoomNoticeBox(RelationReplyText(MSG_BLACKLIST_ADDED, *reply));
    if (reply->result != BLACKLIST_REFUSED_SPOUSE) {
        hall::SendEmpty(MSG_ROOM_ENTER_DONE);
    }
}

void CStateRoom::OnDelBlackListAck(CMsg& msg) {
    const std::optional<PlayerNameResult> reply = ReadNameThenResult(msg);
    if (!reply) {
        return;
    }
    RoomNoticeBox(RelationReplyText(MSG_BLACKLIST_REMOVED, *reply));
    hall::SendEmpty(MSG_ROOM_ENTER_DONE);
}

// --- the own item list (7018) ----------------------------------------------------------------------

void CStateRoom::OnOwnItemsAck(CMsg&) {
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || g_pMyItemList == nullptr || !g_pMyItemList->IsLastAppendWhole()) {
        return;  // the owned-item list has logged a short one
    }
    ApplyOwnItems(*local, g_pMyItemList->GetLastAppended(), ROOM_OWN_ITEMS);
    if (Ctl2D::CCtlEventSink* const send =
            UI() != nullptr ? UI()->FindControl("ChatSendButton") : nullptr) {
        send->SetTipText(LoudspeakerTooltip(*local));
    }
    if (g_pRoomData != nullptr && g_pRoomData->m_roomKind == ROOM_KIND_TEAM_NINE) {
        RefreshHuntPanel();
        return;
    }
    // The hint says the mailbox holds a new mail; without it, or while the mailbox, the items or
    // the award exchange are open, the buttons stay as they are. The buttons flash only for a
    // mail the room's mail list has marked unread.
    if (g_pMyItemList->GetMailHint() != 0 &&
        !IsAnyOpen({RoomDialog::Mail, RoomDialog::Item, RoomDialog::ExchangeAward})) {
        ShowAndEnableInRoom("NotesButtonFlash", m_newMail != 0);
        ShowAndEnableInRoom("NotesButton", m_newMail == 0);
        const bool quiet =
            IsAnyOpen({RoomDialog::Mail, RoomDialog::HouseCabinet, RoomDialog::CohabitHouseInfo}) ||
            m_antiIdleOpened != 0 || m_babyNoticeShown != 0 ||
            (g_pRoomData != nullptr && g_pRoomData->m_babyGiftNotice != 0);
        if (m_newMail != 0 && !quiet) {
            AskNewMail();
        }
    }
    ShowSeatItemBadges();
    if (g_pRoomData != nullptr && g_pRoomData->m_roomKind == ROOM_KIND_MONSTER_HUNT) {
        KeepOwnedCatchBall();
    }
    RefreshHuntPanel();
    RedressOwnSeat();
}

// A ball the new list no longer holds is put down; with none in hand the first owned one is
// taken, so the hunter never walks in with a ball it lacks nor empty-handed by accident. The
// server hears of a changed hand, as of one the arrows change: it equips the ball for the song.
void CStateRoom::KeepOwnedCatchBall() {
    if (g_pMonsterHuntMgr == nullptr) {
        return;
    }
    CMonsterHuntMgr& hunt   = *g_pMonsterHuntMgr;
    const int32_t    before = hunt.GetSelectedBall();
    int32_t          ball   = before;
    if (ball >= 0 && ball < CMonsterHuntMgr::CATCH_BALLS && hunt.GetOwnedBalls()[ball] == 0) {
        ball = -1;
    }
    if (ball < 0) {
        ball = hunt.FirstOwnedBall();
    }
    if (ball != before) {
        hunt.ChooseCatchBall(ball);
    }
}

// The question waits in line, and a start the player has asked for goes first: once one is under
// way the flashing button alone tells of the mail.
void CStateRoom::AskNewMail() {
    ShowUnasked(
        CUnaskedDialogs::Kind::NewMail,
        [alive = std::weak_ptr<CStateRoom* const>(m_noticeAlive)]() -> std::weak_ptr<CDialogBase*> {
            const auto room = alive.lock();
            if (room == nullptr || (*room)->IsStartAsked() || UI() == nullptr) {
                return {};
            }
            UI()->OpenMessageBox(6, 0, 0, 0);
            UI()->SetMessageString(Gbk("尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？"));
            ListenToMessageBox(room, &CStateRoom::OnNewMailAnswer);
            CNoticeDlg* const box = UI()->GetMessageBox();
            return box != nullptr ? box->GetLife() : std::weak_ptr<CDialogBase*>();
        });
}

void CStateRoom::OnNewMailAnswer(int32_t answer) {
    if (answer == NOTICE_YES) {
        OpenDialog(RoomDialog::Mail, std::make_unique<CMailDlg>());
    }
}

void CStateRoom::RedressOwnSeat() {
    if (g_pRoomData == nullptr || g_pRoomData->m_ownSeat >= PLAY_SEATS) {
        return;
    }
    const int32_t            seat   = g_pRoomData->m_ownSeat;
    const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    const CRoomAvatar* const avatar = GetSeatAvatar(seat);
    if (player == nullptr || avatar == nullptr || avatar->GetModel() == nullptr ||
        (player->formByte != 255 && player->formByte != 254)) {
        return;
    }
    RedressSeatFigure(seat, *player);
}

// --- pets ------------------------------------------------------------------------------------------

void CStateRoom::OnPetAdventureAck(CMsg& msg) {
    const std::optional<PetAdventure> adventure = ReadPetAdventure(msg);
    if (!adventure) {
        return;
    }
    CPlayerInfo* const local = LocalPlayerRecord();
    if (adventure->result == 0 && adventure->kind == 1 && local != nullptr) {
        // The room's money shows the pet's G at once, before the own record comes back.
        local->gMoney = static_cast<int32_t>(static_cast<uint32_t>(local->gMoney) +
                                             static_cast<uint32_t>(adventure->gold));
    }
    const PetAdventureNotice notice = PetAdventureNoticeOf(*adventure);
    m_adventure                     = notice.result.value_or(PetAdventureResult{});
    if (notice.box != nullptr) {
        AskUnasked<CStateRoom>(m_noticeAlive, CUnaskedDialogs::Kind::PetOuting, 1, Gbk(notice.box),
                               nullptr, [](CStateRoom&, int32_t) {});
    }
    if (notice.result) {
        if (IsAdventureResultHeld()) {
            m_adventurePending = 1;
        } else {
            ShowAdventureResult();
        }
    }
    hall::SendEmpty(MSG_PLAYER_INFO_REQUEST);
}

// The loot waits in line with the other unasked dialogs, and for the room's own ones as well.
void CStateRoom::ShowAdventureResult() {
    m_adventurePending = 0;
    ShowUnasked(
        CUnaskedDialogs::Kind::PetOuting,
        [alive = std::weak_ptr<CStateRoom* const>(m_noticeAlive)]() -> std::weak_ptr<CDialogBase*> {
            const auto owner = alive.lock();
            if (owner == nullptr) {
                return {};
            }
            CStateRoom& room = **owner;
            if (room.IsAdventureResultHeld()) {
                room.m_adventurePending = 1;
                return {};
            }
            room.OpenDialog(
                RoomDialog::RiskResult,
                std::make_unique<CRiskResultDlg>(room.m_adventure.count, room.m_adventure.items));
            CDialogBase* const dialog = room.GetDialog(RoomDialog::RiskResult);
            return dialog != nullptr ? dialog->GetLife() : std::weak_ptr<CDialogBase*>();
        });
}

void CStateRoom::OnPetStatusAck(CMsg& msg) {
    OnOwnPetStatusAck(msg, g_pRoomData != nullptr ? GetSeatAvatar(g_pRoomData->m_ownSeat) : nullptr);
}

void CStateRoom::OnPetLevelAck(CMsg& msg) {
    const std::optional<PetLevel> level = ReadPetLevel(msg);
    const CPlayerInfo* const      local = LocalPlayerRecord();
    const CAvatarInfo* const      pet   = level && local != nullptr ? ApplyPetLevel(*level, *local)
                                                                    : nullptr;
    if (pet != nullptr && pet == local->GetCarriedPet() && g_pRoomData != nullptr) {
        SetCurrentPack("Datas\\PetAvatar.bin");
        RefreshSeatPet(g_pRoomData->m_ownSeat, 1);
    }
}

void CStateRoom::OnPetActionAck(CMsg& msg) {
    const std::optional<PetActionAnswer> answer = ReadPetActionAnswer(msg);
    if (!answer || answer->result != 0 || answer->check > PET_ACTION_CHECK_LAST) {
        return;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    const CAvatarInfo* const pet   = local != nullptr ? local->GetCarriedPet() : nullptr;
    CRoomAvatar* const avatar =
        g_pRoomData != nullptr ? GetSeatAvatar(g_pRoomData->m_ownSeat) : nullptr;
    if (pet == nullptr || avatar == nullptr) {
        return;
    }
    if (const char* const word = PetActionWord(pet->kind, answer->action)) {
        avatar->OnPetCommandWord(Gbk(word));
    }
}

// --- the seat status items, the rainbow task and the chart byte -------------------------------

void CStateRoom::OnSeatStatusItems(CMsg& msg) {
    std::string nickname;
    int32_t     items[3] = {};
    msg >> nickname;
    msg.ReadData(items, sizeof items);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("seat status items %u are short; ignored", msg.GetID());
        return;
    }
    // Only a seat's figure can carry them; a name no seat bears has nowhere to go.
    int32_t seat = -1;
    for (int32_t s = 0; s < SEATS && seat < 0; ++s) {
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(s);
        if (player != nullptr && GetSeatAvatar(s) != nullptr && TextOf(player->nickname) == nickname) {
            seat = s;
        }
    }
    if (seat < 0) {
        return;
    }
    CPlayerInfo& player = *g_pRoomData->GetSeatPlayer(seat);
    for (int32_t i = 0; i < 3; ++i) {
        player.statusItems[i] = items[i];
    }
    player.levelHiddenValue = items[0];
    ShowSeatLevel(player, seat);
}

void CStateRoom::OnRainbowState(CMsg& msg) {
    if (RainbowTaskOpensDialog(msg, Now())) {
        OpenDialog(RoomDialog::Rainbow, std::make_unique<CRainbowDlg>());
    }
}

void CStateRoom::OnChartByte(CMsg& msg) {
    uint8_t value = 0;
    MsgReadByte(msg, value);
    if (msg.IsBad() || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("chart byte %u is short; ignored", msg.GetID());
        return;
    }
    g_pRoomData->m_chartByte = value;
}
