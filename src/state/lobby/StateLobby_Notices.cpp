// The lobby's notices: the own record's summary panel and entrance line (2001), money (2087), room
// invitations (2058), the activity state (2099), the prize file and play count handed to the
// activity-prize manager (2089, 2121), the prize values (2074,
// 2076), the mail list (6001) and the pages of the own item list with the 3D view (7001).
// The managers have read each message before the lobby sees it; every reader here takes the
// whole message before it changes anything, so a short one is logged and dropped.

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlTextList.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/ChatListView.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/chat/ChatViews.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "gamedata/room/SongListMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"
#include "sound/SoundMgr.h"
#include "state/PlayerPanel.h"
#include "state/PlayerTexts.h"
#include "state/lobby/StateLobby.h"
#include "system/PackFile.h"

namespace {

// The lower ends are the starts of fame levels 9, 13, 17, 33 and 48.
constexpr EntranceTier ENTRANCE_TIERS[] = {
    {1296, 2951, "玩家", ")粉墨登场，目前正处于大厅中", 0xffffa500, false, false},
    {2952, 5279, "玛利沃红人", ")大驾光临，目前正处于大厅中", 0xffffffff, true, false},
    {5280, 21311, "大明星", ")华丽现身，鲜花掌声欢迎", 0xffff2525, false, false},
    {21312, 46106, "无人不知的", "）缤纷登场，鲜花掌声欢迎", 0xff5dff4c, false, false},
    {46107, 46107, "[知名度大喇叭]：天空一声巨响！", ")闪亮登场", 0xffffffff, true, false},
};

constexpr int32_t OWN_VIEW_MOTION    = 3;
constexpr float   OWN_VIEW_YAW       = -30.0f;
constexpr int16_t ITEM_MARK_A        = -1;
constexpr int16_t ITEM_MARK_B        = -2;
// The least bytes of one owned item on the wire.
constexpr size_t LOBBY_ITEM_MIN_BYTES = 2 + 4 + 2 + 1 + 1 + 1 + 1 + 2 + 1;

// A whole 32-bit value, or nullopt (logged) for a message that came short.
std::optional<int32_t> NoticeReadValue(CMsg& msg, const char* what) {
    int32_t value = 0;
    msg.ReadData(&value, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s came short; ignored", what);
        return std::nullopt;
    }
    return value;
}

// A list's count and the byte after it; nullopt (logged) when that many entries of at least
// `entryBytes` cannot fit in what is left.
std::optional<size_t> NoticeListCount(CMsg& msg, size_t entryBytes, const char* what) {
    int32_t count  = 0;
    uint8_t unused = 0;
    msg.ReadData(&count, 4);
    MsgReadByte(msg, unused);
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * entryBytes > msg.GetRemaining()) {
        MRV_LOG_WARNING("%s promises %d entries in %zu bytes; ignored", what, count,
                        msg.GetRemaining());
        return std::nullopt;
    }
    return static_cast<size_t>(count);
}

void NoticeSend(const CMsg& msg) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, 1);
    }
}

uint32_t NoticeNow() {
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

}  // namespace

// --- pure parts ------------------------------------------------------------------------------------

std::optional<EntranceLine> CStateLobby::MakeEntranceLine(int32_t fame, const std::string& nickname) {
    return ::MakeEntranceLine(ENTRANCE_TIERS, fame, nickname);
}

// --- binding ---------------------------------------------------------------------------------------

void CStateLobby::BindNotices() {
    m_firstOwnInfo = 1;
    if (auto* const list = UI()->FindControlAs<Ctl2D::CCtlTextList>("AllChatList")) {
        m_allChat = std::make_unique<CChatTextList>(*list);
    }
    m_avatarShow = UI()->FindControlAs<Ctl2D::CCtlAvtShow>("AvatarShow");
    if (m_avatarShow != nullptr) {
        m_avatarShow->SetModelOffset(-15.0f, -5.0f, 0.0f);
        m_avatarShow->rootScale = 2.1f;
    }
    for (const char* panel : {"charname", "charlevel", "charscore", "charM", "charG", "charP", "charY",
                              "charrank", "charwinrate", "charduanwei", "charexprate",
                              "KXcharperformance", "charperformance"}) {
        SetPanelLabel(panel, "");
    }
    for (const char* mail : {"NotesButton", "NotesButtonFlash"}) {
        if (Ctl2D::CCtlEventSink* const button = UI()->FindControl(mail)) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OpenMail(""); }));
        }
    }
}

// --- dispatch --------------------------------------------------------------------------------------

bool CStateLobby::OnNoticeMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_PLAYER_INFO:
            OnOwnInfoAck();
            return true;
        case MSG_MONEY:
            OnMoneyAck(msg);
            return true;
        case MSG_ROOM_INVITE:
            OnRoomInvite(msg);
            return true;
        case MSG_ACTIVITY_STATE:
            OnActivityStateAck(msg);
            return true;
        case MSG_ACT_PRIZE_FILE:
            if (g_pActPrizeMgr != nullptr) {
                g_pActPrizeMgr->ReceiveFileChunk(msg);
            }
            return true;
        case MSG_ACT_PLAY_COUNT:
            // The router has handed it to the manager already; reading it again stores the same.
            if (g_pActPrizeMgr != nullptr) {
                g_pActPrizeMgr->OnPlayCountAck(msg);
            }
            return true;
        case MSG_LEVEL_PRIZE:
            OnPrizeValueAck(msg, m_levelPrize);
            return true;
        case MSG_ONLINE_TIME_PRIZE:
            OnPrizeValueAck(msg, m_onlineTimePrize);
            return true;
        case MSG_MAIL_LIST:
            OnMailListAck(msg);
            return true;
        case MSG_ITEM_LIST:
            OnItemListAck(msg);
            return true;
        default:
            return false;
    }
}

// --- the own record (2001) -------------------------------------------------------------------------

void CStateLobby::OnOwnInfoAck() {
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        MRV_LOG_WARNING("own record without a local player; the panel stays as it was");
        return;
    }
    FilterOwnDeviceKeys(*local);
    FillSummaryPanel(*local);
    NoticeSend(CMsg(MSG_PET_ITEM_LIST_REQUEST));
    Announce(*local);
    m_firstOwnInfo = 0;
}

void CStateLobby::FillSummaryPanel(CPlayerInfo& p) {
    SetPanelLabel("charname", std::string(TextOf(p.nickname)));
    SetPanelLabel("charlevel", std::to_string(p.level));
    FillPanelMoney(p);
    SetPanelLabel("charduanwei", std::to_string(p.level100));
    SetPanelLabel("charwinrate", WinRateText(p));
    FillPanelRecords(p);
    auto* const bar = UI() != nullptr
                          ? UI()->FindControlAs<Ctl2D::CCtlProgressBar>("exp_progress")
                          : nullptr;
    if (bar != nullptr) {
        bar->SetPos(ExperiencePercent(p.experience, p.level));  // the bar keeps it in its range
        SetPanelLabel("charexprate", bar->GetPercentText());
    }
}

void CStateLobby::Announce(const CPlayerInfo& local) {
    CPlayerInfoMgr& players = *g_pPlayerInfoMgr;
    const uint32_t  now     = NoticeNow();
    const bool      rested  = players.m_hasAnnounced == 0 ||
                        ClockElapsed(players.m_lastAnnounceMs, now) > ANNOUNCE_INTERVAL_MS;
    if (!rested || players.m_announceAllowed == 0 || m_firstOwnInfo == 0) {
        return;
    }
    const std::string nickname(TextOf(local.nickname));
    const std::optional<EntranceLine> line = MakeEntranceLine(local.level80Points, nickname);
    if (!line || g_pChatSysMgr == nullptr || m_allChat == nullptr) {
        return;
    }
    g_pChatSysMgr->AppendLine(m_allChat.get(), line->text, line->colour, nickname.c_str(),
                              line->bold);
    players.m_hasAnnounced   = 1;
    players.m_lastAnnounceMs = now;
}

// --- money (2087) ----------------------------------------------------------------------------------

void CStateLobby::OnMoneyAck(CMsg& msg) {
    const std::optional<MoneyUpdate> money = ReadMoneyUpdate(msg);
    if (!money) {
        return;
    }
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    // The card is not the lobby's; the three moneys are.
    local->mMoney = money->m;
    local->gMoney = money->g;
    local->pMoney = money->p;
    SetPanelLabel("charM", std::to_string(local->mMoney));
    SetPanelLabel("charG", std::to_string(local->gMoney));
    SetPanelLabel("charP", std::to_string(local->pMoney));
}

// --- invitation (2058) -----------------------------------------------------------------------------

void CStateLobby::OnRoomInvite(CMsg& msg) {
    const std::optional<RoomInvitation> invitation = ReadRoomInvitation(msg);
    if (!invitation || UI() == nullptr) {
        return;
    }
    AskUnasked<CStateLobby>(
        m_alive, CUnaskedDialogs::Kind::RoomInvitation, 3, RoomInvitationQuestion(*invitation),
        [asked = *invitation](CStateLobby& lobby) {
            lobby.m_inviteRoom = asked.room;
            lobby.m_inviteByte = asked.invitation;
        },
        &CStateLobby::OnInviteAnswer);
}

void CStateLobby::OnInviteAnswer(int32_t answer) {
    if (answer != NOTICE_OK) {
        return;
    }
    // An invitation takes the join reply like any join, without marking a join pending.
    SendJoinRequest(m_inviteRoom, "");
    m_inviteRoom = 255;
    m_inviteByte = 0;
}

// --- activity (2099) and prize values (2074, 2076) ------------------------------------------

void CStateLobby::OnActivityStateAck(CMsg& msg) {
    if (const std::optional<int32_t> state = NoticeReadValue(msg, "activity state")) {
        m_activityActive = *state != 0 && *state != -1 ? 1 : 0;
    }
}

void CStateLobby::OnPrizeValueAck(CMsg& msg, int32_t& value) {
    if (const std::optional<int32_t> read = NoticeReadValue(msg, "prize value")) {
        value = *read;
    }
}

// --- mail (6001) -----------------------------------------------------------------------------------

void CStateLobby::OnMailListAck(CMsg& msg) {
    const std::optional<bool> unread = PutMailList(msg);
    if (!unread) {
        return;
    }
    if (*unread && m_unreadMail == 0) {
        m_unreadMail = 1;
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(SOUND_NEW_MAIL, 1, 0);
        }
    }
    if (m_firstMailList != 0) {
        // The first mail list after entering starts the own item list.
        m_firstMailList     = 0;
        const int32_t first = 0;
        CMsg          next(MSG_ITEM_LIST_NEXT);
        next.WriteData(&first, 4);
        NoticeSend(next);
        CMsg more(MSG_ITEM_LIST_MORE);
        more.WriteData(&first, 4);
        NoticeSend(more);
    }
}

// --- the own item list (7001) ----------------------------------------------------------------------

void CStateLobby::OnItemListAck(CMsg& msg) {
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    const std::optional<size_t> count = NoticeListCount(msg, LOBBY_ITEM_MIN_BYTES, "item list");
    if (!count) {
        return;
    }
    int32_t marked = 0;
    for (size_t i = 0; i < *count; ++i) {
        int16_t     mark = 0, shortA = 0, shortB = 0;
        int32_t     code = 0;
        uint8_t     byteA = 0, byteB = 0, byteC = 0;
        std::string validity, name;
        msg.ReadData(&mark, 2).ReadData(&code, 4).ReadData(&shortA, 2);
        MsgReadByte(msg, byteA);
        msg >> validity;
        MsgReadByte(msg, byteB);
        msg >> name;
        msg.ReadData(&shortB, 2);
        MsgReadByte(msg, byteC);
        marked += mark == ITEM_MARK_A || mark == ITEM_MARK_B ? 1 : 0;
    }
    uint8_t more = 0;
    MsgReadByte(msg, more);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("item list of %zu items came short; ignored", *count);
        return;
    }
    // The owned-item list has asked for the next page already (it reads 7001 first).
    g_pPlayerInfoMgr->m_markedItemCount = marked;
    local->FillDefaultParts();
    ShowOwnAvatar(*local);
}

void CStateLobby::ShowOwnAvatar(const CPlayerInfo& local) {
    if (m_avatarShow != nullptr && local.partnerName[0] == '\0') {
        SetCurrentPack("Datas\\Avatar.bin");
        CAvatarModel* const model = CreatePlayerAvatar(local, true, true, false);
        if (model == nullptr) {
            MRV_LOG_WARNING("the lobby's own figure could not be built");
            return;
        }
        m_avatarShow->SetModel(model, local.gender != 0 ? 1 : 0);
        m_avatarShow->yaw = OWN_VIEW_YAW;
        m_avatarShow->SetMotion(OWN_VIEW_MOTION, 1);
        return;
    }
    if (local.partnerName[0] != '\0') {
        // The couple is shown when the partner's record comes back.
        m_partnerPending = 1;
        CMsg ask(MSG_PARTNER_RECORD_REQUEST);
        ask << std::string(TextOf(local.partnerName));
        NoticeSend(ask);
    }
}
