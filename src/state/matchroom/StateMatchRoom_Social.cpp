// Acting on the other players of a match room: the figures' picks open the player menu (or, for
// the master, ask the server to act on a seat), the menu's entries ask for friends and the
// blacklist, and the server's answers show in a box. The own item list (7018) renews the
// record's counters and the loudspeaker tip; the seat areas and the dialog buttons close the set.
//
// The one rule: a pick only queues a seat; the frame reads the queue, checks the seat and empties
// the queue. Names go into texts and requests as text, never as formats.

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/lobby/OptionDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/RoomPicks.h"
#include "state/matchroom/StateMatchRoom.h"
#include "state/matchroom/StateMatchRoom_local.h"
#include "system/PackFile.h"

using namespace matchroom;

namespace {

constexpr const char* POP_LAYOUT = "Room\\PopMenu.xml";
// The match room's entries, in the order their listeners are bound.
constexpr const char* MATCH_ROOM_POP_BUTTONS[] = {
    "PopBtn_Info",     "PopBtn_PrivateChat",  "PopBtn_AddFriend",   "PopBtn_DelFriend",
    "PopBtn_SendMail", "PopBtn_AddBlacklist", "PopBtn_DelBlacklist"};
enum MatchRoomPopEntry {
    PopInfo,
    PopPrivateChat,
    PopAddFriend,
    PopDelFriend,
    PopSendMail,
    PopAddBlacklist,
    PopDelBlacklist
};
// The waiting room's entries the shared layout also holds; a match room never offers them.
constexpr const char* WAITING_ROOM_ONLY[] = {"Pop_BabyInfo", "PopBtn_InterMotion",
                                             "PopBtn_Certificate"};
constexpr int32_t     OK_BOX              = 1;
constexpr int32_t     YES_NO_BOX          = 3;
constexpr int32_t     ANSWER_YES          = 1;
constexpr uint8_t     UNKNOWN_GENDER      = 1;
constexpr const char* NO_MAIL_TEXT        = "游戏等待房间禁止发送短信";

void NoticeBox(const std::string& gbk) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(OK_BOX, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(gbk);
    }
}

std::string OwnNickname() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? std::string(TextOf(local->nickname)) : std::string();
}

CPlayerInfo* FindKnownPlayer(const std::string& gbkName) {
    return g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(gbkName) : nullptr;
}

}  // namespace

// --- binding -----------------------------------------------------------------------------------

void CStateMatchRoom::BindSocialControls() {
    const std::weak_ptr<CStateMatchRoom* const> alive = m_alive;
    const auto                                  bind  = [alive](const char* name, auto handler) {
        if (Ctl2D::CCtlEventSink* const control = Find(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [alive, handler](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                    if (const auto room = alive.lock()) {
                        handler(*room, sender);
                    }
                }));
        }
    };
    bind("RoomPet", [](CStateMatchRoom* room, Ctl2D::CCtlEventSink*) {
        room->OnDialogButton(MatchDialog::PetInfo);
    });
    bind("setting", [](CStateMatchRoom* room, Ctl2D::CCtlEventSink*) {
        room->OnDialogButton(MatchDialog::Option);
    });
    bind("tools", [](CStateMatchRoom* room, Ctl2D::CCtlEventSink*) {
        room->OnDialogButton(MatchDialog::Item);
    });
    for (const char* name : {"Lean", "Normal"}) {
        bind(name, [](CStateMatchRoom* room, Ctl2D::CCtlEventSink* sender) {
            room->OnNoteStyleButton(sender);
        });
    }
    // A chat row keeps its sender: a click on it starts a whisper to that player. The family's
    // lines are whispered from the channel list, where they stand too.
    for (const char* name : {"ChatList", "FriendChatList"}) {
        if (auto* const rows = dynamic_cast<Ctl2D::CCtlListCtrl*>(Find(name))) {
            rows->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [alive, rows](Ctl2D::CCtlEventSink*, int32_t row) {
                    if (alive.lock() != nullptr) {
                        StartRoomWhisper(rows->GetItemKey(row), OwnNickname());
                    }
                }));
        }
    }
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        // The seat areas count from 1.
        auto* const area = dynamic_cast<Ctl2D::CCtlButton*>(Find(Named("AvatarCtl%d", seat + 1)));
        if (area == nullptr) {
            continue;
        }
        area->m_onDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [alive, seat](Ctl2D::CCtlEventSink*, int32_t) {
                if (const auto room = alive.lock()) {
                    (*room)->OnSeatDoubleClick(seat);
                }
            }));
        area->m_onRightDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [alive, seat](Ctl2D::CCtlEventSink*, int32_t) {
                if (const auto room = alive.lock()) {
                    (*room)->OnSeatRightDown(seat);
                }
            }));
    }
}

// --- the dialog buttons and the seat areas -----------------------------------------------------

void CStateMatchRoom::OnDialogButton(MatchDialog slot) {
    // A second press replaces the open dialog: the old one is deleted first.
    switch (slot) {
        case MatchDialog::PetInfo:
            OpenDialog(slot, std::make_unique<CPetInfoDlg>());
            break;
        case MatchDialog::Option:
            OpenDialog(slot, std::make_unique<COptionDlg>());
            break;
        case MatchDialog::Item:
            OpenDialog(slot, std::make_unique<CItemDlg>());
            break;
        default:
            break;
    }
}

void CStateMatchRoom::OnNoteStyleButton(Ctl2D::CCtlEventSink* sender) {
    auto* const lean   = dynamic_cast<Ctl2D::CCtl3StateButton*>(Find("Lean"));
    auto* const normal = dynamic_cast<Ctl2D::CCtl3StateButton*>(Find("Normal"));
    if (sender == nullptr || lean == nullptr || normal == nullptr ||
        (sender != lean && sender != normal)) {
        return;
    }
    lean->SetChecked(sender == lean);
    normal->SetChecked(sender == normal);
}

void CStateMatchRoom::OnSeatDoubleClick(int32_t seat) {
    if (seat < 0 || seat >= PLAY_SEATS) {
        return;  // a spectator's area asks nothing
    }
    CMsg msg(MSG_ROOM_KICK);
    // The seat areas send the seat as a byte, the figures' picks as a word.
    MsgWriteByte(msg, static_cast<uint32_t>(seat));
    Send(msg);
}

void CStateMatchRoom::OnSeatRightDown(int32_t seat) {
    const CPlayerInfo* const player = seat >= 0 && seat < PLAY_SEATS && g_pRoomData != nullptr
                                          ? g_pRoomData->GetSeatPlayer(seat)
                                          : nullptr;
    if (player == nullptr) {
        return;
    }
    OpenDialog(MatchDialog::PlayerInfo, std::make_unique<CPlayerInformationDlg>(
                                            std::string(TextOf(player->nickname)), player->gender));
}

// --- the figures' picks ------------------------------------------------------------------------

void CStateMatchRoom::ListenToPicks(CRoomAvatar& avatar) {
    const std::weak_ptr<CStateMatchRoom* const> alive = m_alive;
    const auto queue = [alive](std::vector<int32_t> CStateMatchRoom::*picks) {
        return NewDelegateFn<CRoomAvatar*>([alive, picks](CRoomAvatar* picked) {
            if (const auto room = alive.lock()) {
                (*room)->QueuePick(picked, (*room)->*picks);
            }
        });
    };
    avatar.bothHitListeners.Add(queue(&CStateMatchRoom::m_masterPicks));
    avatar.avatarClickListeners.Add(queue(&CStateMatchRoom::m_popPicks));
    avatar.petClickListeners.Add(queue(&CStateMatchRoom::m_motionPicks));
}

void CStateMatchRoom::QueuePick(CRoomAvatar* avatar, std::vector<int32_t>& queue) {
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        if (avatar != nullptr && m_seatAvatars[seat].get() == avatar) {
            queue.push_back(seat);
            return;
        }
    }
}

void CStateMatchRoom::OnAvatarPickMaster(CRoomAvatar* avatar) {
    QueuePick(avatar, m_masterPicks);
}

void CStateMatchRoom::OnAvatarPickPop(CRoomAvatar* avatar) {
    QueuePick(avatar, m_popPicks);
}

void CStateMatchRoom::OnAvatarPickMotion(CRoomAvatar* avatar) {
    QueuePick(avatar, m_motionPicks);
}

// --- the player menu ---------------------------------------------------------------------------

void CStateMatchRoom::StepPlayerActions() {
    UpdatePlayerPopMenu();
    OpenMotionPopMenu();
    // An outing's result waits for the open dialogs to close.
    if (m_adventurePending != 0 &&
        std::none_of(m_dialogs.begin(), m_dialogs.end(),
                     [](const std::unique_ptr<CDialogBase>& d) { return d != nullptr; })) {
        ShowAdventureResult();
    }
}

void CStateMatchRoom::UpdatePlayerPopMenu() {
    const auto depthOf = [this](int32_t seat) -> std::optional<float> {
        const CRoomAvatar* const avatar = GetSeatAvatar(seat);
        return avatar != nullptr ? std::optional<float>(avatar->avatarDepth) : std::nullopt;
    };
    if (!m_popPicks.empty()) {
        const int32_t seat = NearestPickedSeat(m_popPicks, depthOf);
        m_popPicks.clear();
        const CPlayerInfo* const player =
            seat >= 0 && g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
        // The stage room's master is not acted on from the menu.
        if (player != nullptr && !(m_stage && seat == g_pRoomData->m_masterSeat)) {
            m_popTarget = std::string(TextOf(player->nickname));
            BuildPopMenu();
        }
    }
    if (!m_masterPicks.empty()) {
        const int32_t seat = NearestPickedSeat(m_masterPicks, depthOf);
        m_masterPicks.clear();
        if (seat >= 0 && g_pRoomData != nullptr &&
            g_pRoomData->m_ownSeat == g_pRoomData->m_masterSeat && seat != g_pRoomData->m_ownSeat) {
            CMsg          msg(MSG_ROOM_KICK);
            const int32_t wide = seat;
            msg.WriteData(&wide, 4);
            Send(msg);
        }
    }
}

void CStateMatchRoom::BuildPopMenu() {
    if (UI() == nullptr) {
        return;
    }
    IUIHost& ui = *UI();
    try {
        const CScopedPack pack("Datas\\UI.bin");
        ui.CreatePopMenu(POP_LAYOUT);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the player menu has no layout: %s", e.what());
        return;
    }
    const std::weak_ptr<CStateMatchRoom* const>               alive = m_alive;
    std::array<Ctl2D::CCtlEventSink*, std::size(MATCH_ROOM_POP_BUTTONS)> buttons{};
    int32_t                                                   maxX = 0, maxY = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]         = ui.FindControl(MATCH_ROOM_POP_BUTTONS[i]);
        auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(buttons[i]);
        if (sprite == nullptr) {
            continue;
        }
        const auto entry = static_cast<int32_t>(i);
        buttons[i]->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [alive, entry](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                if (const auto room = alive.lock()) {
                    (*room)->OnPopEntry(entry);
                }
            }));
        maxX = std::max(maxX, static_cast<int32_t>(sprite->m_x));
        maxY = std::max(maxY, static_cast<int32_t>(sprite->m_y));
    }
    for (const char* name : WAITING_ROOM_ONLY) {
        Show(ui.FindControl(name), false);
    }
    for (const int32_t e : {PopAddFriend, PopDelFriend, PopAddBlacklist, PopDelBlacklist}) {
        Show(buttons[e], false);
    }
    if (const CPlayerInfo* const known = FindKnownPlayer(m_popTarget)) {
        Show(buttons[known->isBlacklisted != 0 ? PopDelBlacklist : PopAddBlacklist], true);
        Show(buttons[known->isFriend != 0 ? PopDelFriend : PopAddFriend], true);
    }
    if (m_popTarget == OwnNickname()) {
        Show(buttons[PopInfo], true);
        for (const int32_t e : {PopPrivateChat, PopAddFriend, PopDelFriend, PopSendMail,
                                PopAddBlacklist, PopDelBlacklist}) {
            Show(buttons[e], false);
        }
    }
    // The shared layout lists every entry of both rooms: the shown ones close up from the top.
    ShowRoomPopMenu(ui.FindControlAs<Ctl2D::CCtlStatic>("Pop_SPMenu"), buttons,
                    buttons[PopDelBlacklist], maxX, maxY);
}

void CStateMatchRoom::OnPopEntry(int32_t entry) {
    if (UI() != nullptr) {
        UI()->HidePopMenu();
    }
    switch (entry) {
        case PopInfo: {
            const CPlayerInfo* const known = FindKnownPlayer(m_popTarget);
            OpenDialog(MatchDialog::PlayerInfo,
                       std::make_unique<CPlayerInformationDlg>(
                           m_popTarget, known != nullptr ? known->gender : UNKNOWN_GENDER));
            break;
        }
        case PopPrivateChat:
            StartRoomWhisper(m_popTarget, OwnNickname());
            break;
        case PopAddFriend:
            SendName(MSG_FRIEND_ADD, m_popTarget);
            NoteFriendRequestSent();
            break;
        case PopDelFriend:
            SendName(MSG_FRIEND_REMOVE, m_popTarget);
            break;
        case PopSendMail:
            hall::Box(OK_BOX, NO_MAIL_TEXT);
            break;
        case PopAddBlacklist:
        case PopDelBlacklist: {
            const CPlayerInfo* const known    = FindKnownPlayer(m_popTarget);
            const bool               friendOf = known != nullptr && known->isFriend != 0;
            const char* const text = entry == PopDelBlacklist ? "确定要将该玩家从黑名单中删除吗？"
                                     : friendOf ? "确定要将该好友放入黑名单吗？"
                                                : "确定要将该玩家加入黑名单吗？";
            const uint16_t request =
                entry == PopDelBlacklist ? MSG_BLACKLIST_REMOVE : MSG_BLACKLIST_ADD;
            hall::Box(YES_NO_BOX, text);
            if (CNoticeDlg* const box =
                    UI() != nullptr ? UI()->GetMessageBox() : nullptr) {
                const std::weak_ptr<CStateMatchRoom* const> alive = m_alive;
                box->m_onAnswer.Add(NewDelegateFn<int32_t>([alive, request](int32_t answer) {
                    if (const auto room = alive.lock()) {
                        (*room)->OnBlacklistAnswer(request, answer);
                    }
                }));
            }
            break;
        }
        default:
            break;
    }
}

void CStateMatchRoom::OnBlacklistAnswer(uint16_t request, int32_t answer) {
    if (answer == ANSWER_YES) {
        SendName(request, m_popTarget);
    }
}

// --- the server's answers ------------------------------------------------------------------------

void CStateMatchRoom::OnAddFriendAck(CMsg& msg) {
    const std::optional<PlayerNameResult> reply = ReadNameThenResult(msg);
    if (!reply) {
        return;
    }
    if (reply->result == 0 && g_pPlayerInfoMgr != nullptr) {
        ++g_pPlayerInfoMgr->m_friendCount;
    }
    if (TakeFriendRequestAnswer()) {  // an answer nobody asked for opens no box
        NoticeBox(RelationReplyText(MSG_FRIEND_ADDED, *reply));
    }
}

void CStateMatchRoom::OnDelFriendAck(CMsg& msg) {
    const std::optional<PlayerNameResult> reply = ReadNameThenResult(msg);
    if (!reply) {
        return;
    }
    if (reply->result == 0 && g_pPlayerInfoMgr != nullptr) {
        --g_pPlayerInfoMgr->m_friendCount;
    }
    NoticeBox(RelationReplyText(MSG_FRIEND_REMOVED, *reply));
}

void CStateMatchRoom::OnAddBlackListAck(CMsg& msg) {
    if (const std::optional<PlayerNameResult> reply = ReadBlacklistAdded(msg)) {
        NoticeBox(RelationReplyText(MSG_BLACKLIST_ADDED, *reply));
    }
}

void CStateMatchRoom::OnDelBlackListAck(CMsg& msg) {
    if (const std::optional<PlayerNameResult> reply = ReadNameThenResult(msg)) {
        NoticeBox(RelationReplyText(MSG_BLACKLIST_REMOVED, *reply));
    }
}

void CStateMatchRoom::OnItemListAck() {
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || g_pMyItemList == nullptr || !g_pMyItemList->IsLastAppendWhole()) {
        return;  // the owned-item list has logged a short one
    }
    ApplyOwnItems(*local, g_pMyItemList->GetLastAppended(),
                  m_stage ? STAGE_ROOM_OWN_ITEMS : MATCH_ROOM_OWN_ITEMS);
    if (Ctl2D::CCtlEventSink* const send = Find("ChatSendButton")) {
        send->SetTipText(LoudspeakerTooltip(*local));
    }
}
