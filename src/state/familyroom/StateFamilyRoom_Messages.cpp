// The clubhouse's messages: its own replies, the dialogs' replies handed to the dialog that
// asked, the shared-house invitations through the social request set, and then, whatever the
// id, the dialogs opened from the visitor list. Texts from the server are shown as text.

#include <string>

#include "dialog/DialogBase.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "state/familyroom/StateFamilyRoom.h"
#include "state/familyroom/StateFamilyRoom_local.h"

using namespace familyroom;

namespace {

constexpr size_t ROOM_CLOCK_TEXT_BYTES   = 26;
constexpr size_t ROOM_ANNOUNCEMENT_BYTES = 100;

}  // namespace

void CStateFamilyRoom::OnMessage(CMsg& msg) {
    msg.Clear();
    const auto hand = [&msg, this](FamilyRoomDialog which) {
        if (CDialogBase* const dialog = GetDialog(which)) {
            msg.Clear();
            dialog->OnMsg(&msg);
        }
    };
    switch (msg.GetID()) {
        case MSG_FAMILY_ROOM_CLOCK:
            OnServerText(msg);
            break;
        case MSG_MAIL_SENT:
            hand(FamilyRoomDialog::Mail);
            break;
        case MSG_FAMILY_ANNOUNCEMENT_SAVED:
            OnAnnouncementSaved(msg);
            break;
        case MSG_FAMILY_DETAILS:
            hand(FamilyRoomDialog::Fortune);
            hand(FamilyRoomDialog::CheckIn);
            msg.Clear();
            OnFamilyInfo(msg);
            break;
        case MSG_FAMILY_CHECKIN_LIST:
        case MSG_FAMILY_CHECKIN_ACK:
            hand(FamilyRoomDialog::CheckIn);
            break;
        case MSG_FAMILY_DONATIONS:
        case MSG_FAMILY_PURCHASES:
        case MSG_FAMILY_DONATE_ACK:
            hand(FamilyRoomDialog::Fortune);
            break;
        case MSG_FAMILY_BOARD_POSTED:
        case MSG_FAMILY_BOARD_PINNED:
        case MSG_FAMILY_BOARD_DELETED:
        case MSG_FAMILY_BOARD_LIST:
        case MSG_FAMILY_BOARD_TEXT:
            hand(FamilyRoomDialog::MessageBoard);
            break;
        case MSG_FAMILY_ROOM_PLAYERS:
            OnPlayersReady();
            break;
        case MSG_FAMILY_ROOM_STYLES:
            OnDecorationList(msg);
            break;
        case MSG_FAMILY_ROOM_STYLES_SAVED:
            OnDecorationSaved(msg);
            break;
        case MSG_FAMILY_ANNOUNCEMENT:
            OnAnnouncement(msg);
            break;
        case MSG_EMBLEM_LIST:
        case MSG_EMBLEM_EXCHANGED:
            hand(FamilyRoomDialog::BadgeExchange);
            break;
        case MSG_FRIEND_ADDED:
            // The panel tells its own answer; the request ends here, leaving no count for an
            // answer nobody asked for on another screen.
            TakeFriendRequestAnswer();
            break;
        default:
            m_social.OnMessage(msg);
            break;
    }
    PassToDialogs(msg);
}

void CStateFamilyRoom::OnServerText(CMsg& msg) {
    const std::string text = ReadText(msg, ROOM_CLOCK_TEXT_BYTES);
    if (hall::Short(msg, "the clubhouse's clock")) {
        return;
    }
    hall::BoxGbk(1, text);
}

void CStateFamilyRoom::OnFamilyInfo(CMsg& msg) {
    const std::optional<FamilyDetails> details = ReadFamilyDetails(msg);
    if (!details || details->result != 0) {
        return;
    }
    const FamilyInfo& family = details->family;
    SetLabelText("ListFamilyname", family.name);
    SetLabelText("ListFamilyShaikh", family.chief);
    SetLabelText("ListFamilyPopulation", std::to_string(family.headCount));
    SetLabelText("ListFamilyPop", std::to_string(family.popularity));
}

void CStateFamilyRoom::OnAnnouncement(CMsg& msg) {
    const int32_t result = Read<int32_t>(msg);
    if (hall::Short(msg, "the clubhouse's announcement")) {
        return;
    }
    if (result == 1) {
        hall::Box(1, "当前家族信息错误");
        return;
    }
    if (result == -1) {
        hall::Box(1, "数据库错误");
        return;
    }
    if (result != 0) {
        return;
    }
    const std::string text = ReadText(msg, ROOM_ANNOUNCEMENT_BYTES);
    if (hall::Short(msg, "the clubhouse's announcement")) {
        return;
    }
    for (int32_t s = 0; s < FamilyFurnitureStyles(FURNITURE_AFFICHE); ++s) {
        SetLabelText(hall::Named("affichedetail%d", s), "");
    }
    SetLabelText(hall::Named("affichedetail%d", GetStyle(FURNITURE_AFFICHE)), text);
    if (g_pFamilyMgr != nullptr) {
        g_pFamilyMgr->m_current.announcement = text;
    }
}

void CStateFamilyRoom::OnAnnouncementSaved(CMsg& msg) {
    const int32_t result = Read<int32_t>(msg);
    if (hall::Short(msg, "the clubhouse's announcement change")) {
        return;
    }
    if (result == 0) {
        hall::Box(1, "公告已修改");
        m_msg = CMsg(MSG_FAMILY_ANNOUNCEMENT_REQUEST);
        hall::Send(m_msg, 0);
    } else if (result == -1) {
        hall::Box(1, "您不是族长，不可以修改");
    } else if (result == -2) {
        hall::Box(1, "您输入的字符过长");
    }
}
