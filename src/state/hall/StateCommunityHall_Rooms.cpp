// The lobby page's rooms: six room cards over the channel's waiting rooms or all of them, the
// joins (double click, password, quick join, invitation), the room creation and the replies.
// The room table and its rules are the room-list lobby's (CLobbyRoomList); the current-room
// record has read every room reply before the hall sees it, so the hall only decides where to
// go and what to tell the player. A join or create taken by the server leads to the room state.

#include <memory>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/lobby/AddFriendDlg.h"
#include "dialog/lobby/FriendNoticeDlg.h"
#include "dialog/lobby/QuickEnterDlg.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "dialog/lobby/RoomInFormationDlg.h"
#include "dialog/lobby/RoomPasswordDlg.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "net/MsgIds.h"
#include "platform/Delegate.h"
#include "platform/LogMgr.h"
#include "state/IState.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"

namespace {

// The card's picture of a room type and the types that show it.
struct HallRoomIcon {
    const char* name;
    uint8_t     first, last;
};
constexpr HallRoomIcon HALL_ROOM_ICONS[] = {
    {"Ring%d", ROOM_BADGE_RING, ROOM_BADGE_RING},
    {"Diamond%d", ROOM_BADGE_DIAMOND, ROOM_BADGE_DIAMOND},
    {"MasterDouble%d", ROOM_BADGE_DOUBLE, ROOM_BADGE_DOUBLE},
    {"Cairen%d", ROOM_BADGE_TALENT, ROOM_BADGE_TALENT},
    {"fmwar%d", ROOM_BADGE_FAMILY_WAR, ROOM_BADGE_FAMILY_WAR},
    {"LTRoom%d", ROOM_BADGE_LEAGUE, ROOM_BADGE_LEAGUE_LAST},
    {"FriendRoom%d", ROOM_BADGE_FRIEND, ROOM_BADGE_FRIEND},
    {"swmaster%d", ROOM_BADGE_SKY_MASTER, ROOM_BADGE_SKY_MASTER},
};
constexpr int32_t HALL_HOUSE_KINDS       = 4;
constexpr size_t  HALL_HOUSE_TITLE_BYTES = 49;
constexpr uint8_t HALL_NO_ROOM     = 255;

Ctl2D::CCtlEventSink* Card(const char* pattern, int32_t card) {
    return hall::Find(hall::Named(pattern, card));
}

Ctl2D::CCtlLabel* CardLabel(const char* pattern, int32_t card) {
    return dynamic_cast<Ctl2D::CCtlLabel*>(Card(pattern, card));
}

Ctl2D::CCtl3StateButton* CardCheck(int32_t card) {
    return dynamic_cast<Ctl2D::CCtl3StateButton*>(Card("roomchk%d", card));
}

void ShowCard(const char* pattern, int32_t card, bool shown) {
    hall::Show(Card(pattern, card), shown);
}

void SetCardText(const char* pattern, int32_t card, const std::string& text) {
    if (Ctl2D::CCtlLabel* const label = CardLabel(pattern, card)) {
        label->SetText(text);
    }
}

// The card's numbers are digit labels in the layout; a plain label takes the text.
void SetCardNumber(const char* pattern, int32_t card, uint32_t value) {
    Ctl2D::CCtlEventSink* const control = Card(pattern, card);
    if (auto* const digits = dynamic_cast<Ctl2D::CCtlNumLabel*>(control)) {
        digits->SetNumber(value);
    } else if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(control)) {
        label->SetText(std::to_string(value));
    }
}

Ctl2D::CCtlScrollBar* RoomScroll() {
    return dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("roomscroll"));
}

bool TiltedNotes() {
    return g_pGameConfig != nullptr && g_pGameConfig->GetNoteDirection() == 1;
}

int32_t LocalLevel() {
    const CPlayerInfo* const own = LocalPlayerRecord();
    return own != nullptr ? own->level : 0;
}

}  // namespace

// --- binding ----------------------------------------------------------------------------------

void CStateCommunityHall::BindRoomControls() {
    for (int32_t card = 0; card < ROOM_CARDS; ++card) {
        Ctl2D::CCtl3StateButton* const check = CardCheck(card);
        if (check == nullptr) {
            continue;
        }
        check->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this, card](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnRoomCardCheck(card); }));
        check->m_onDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t) { OnRoomCardClick(); }));
        check->m_onRightDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this, card](Ctl2D::CCtlEventSink*, int32_t) { OnRoomCardInfo(card); }));
        DrawRoomCard(card, nullptr, true);
    }
    const auto click = [](const char* name, auto work) {
        if (Ctl2D::CCtlEventSink* const button = hall::Find(name)) {
            button->m_onCommand.Add(
                NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                    [work](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { work(); }));
        }
    };
    click("qiuckintoroom", [this] { OpenQuickEnter(); });
    click("showwaitroom", [this] { OnShowWaitingRooms(); });
    click("showallroom", [this] { OnShowAllRooms(); });
    const char* const TABS[] = {"win1", "win3", "win4"};
    for (int32_t tab = 0; tab < 3; ++tab) {
        click(TABS[tab], [this, tab] { OnRoomModeTab(tab); });
    }
    if (Ctl2D::CCtlScrollBar* const scroll = RoomScroll()) {
        scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t position) { RefreshRoomList(position); }));
    }
    // The screen starts on the waiting rooms: its button hidden, the other one offered.
    hall::Show("showwaitroom", false);
    hall::Show("showallroom", true);
}

// --- messages ---------------------------------------------------------------------------------

bool CStateCommunityHall::RouteRooms(CMsg& msg, bool lobbyPage) {
    switch (msg.GetID()) {
        case MSG_ROOM_ENTER_REPLY:
            OnJoinRoomAck(msg);
            return true;
        case MSG_ROOM_CREATE_REPLY:
            OnCreateRoomAck(msg);
            return true;
        case MSG_ROOM_INVITE:
            OnStageInvite(msg);
            return true;
        default:
            break;
    }
    if (!lobbyPage) {
        return false;
    }
    switch (msg.GetID()) {
        case MSG_ROOM_LIST:
            OnRoomListAck(msg);
            return true;
        case MSG_ROOM_ADDED:
            OnRoomChangeAck(msg, "OnRoomAddAck");
            return true;
        case MSG_ROOM_REPLACED:
            OnRoomChangeAck(msg, "OnRoomReplaceAck");
            return true;
        case MSG_ROOM_GONE:
            // The room information dialog closes with its room (OnRoomChangeAck).
            OnRoomChangeAck(msg, "OnRoomRemoveAck");
            return true;
        case MSG_ROOM_COUNTS:
            OnRoomChangeAck(msg, "OnRoomUsersAck");
            return true;
        case MSG_ROOM_SONG_SHOWN:
            OnRoomChangeAck(msg, "OnRoomMusicAck");
            return true;
        case MSG_ROOM_SETTINGS_SHOWN:
            OnRoomChangeAck(msg, "OnRoomSettingAck");
            return true;
        case MSG_ROOM_MODE_SHOWN:
            OnRoomChangeAck(msg, "OnRoomModeAck");
            return true;
        case MSG_ROOM_BADGE_SHOWN:
            OnRoomChangeAck(msg, "OnRoomTypeAck");
            return true;
        default:
            return false;
    }
}

void CStateCommunityHall::OnRoomListAck(CMsg& msg) {
    m_lastRoute = "OnRoomListAck";
    if (!m_rooms.OnRoomList(msg)) {
        return;  // a part with more to come, or a list that came short
    }
    SetRoomScroll(m_rooms.GetWaitingCount());
    hall::Enable(RoomScroll(), true);
    // The whole list is here: the quick join has rooms to search.
    hall::Enable("qiuckintoroom", true);
    RefreshRoomList(m_firstRoom);
}

void CStateCommunityHall::OnRoomChangeAck(CMsg& msg, const char* route) {
    m_lastRoute   = route;
    bool redraw = false;
    switch (msg.GetID()) {
        case MSG_ROOM_ADDED: redraw = m_rooms.OnRoomAdded(msg); break;
        case MSG_ROOM_REPLACED: redraw = m_rooms.OnRoomChanged(msg); break;
        case MSG_ROOM_GONE: redraw = m_rooms.OnRoomRemoved(msg); break;
        case MSG_ROOM_COUNTS: redraw = m_rooms.OnRoomCounts(msg); break;
        case MSG_ROOM_SONG_SHOWN: redraw = m_rooms.OnRoomSong(msg); break;
        case MSG_ROOM_SETTINGS_SHOWN: redraw = m_rooms.OnRoomSettings(msg); break;
        case MSG_ROOM_MODE_SHOWN: redraw = m_rooms.OnRoomMode(msg); break;
        default: redraw = m_rooms.OnRoomBadge(msg); break;
    }
    if (!redraw) {
        return;
    }
    // The details of a room that is gone describe nothing any more.
    auto* const info = dynamic_cast<CRoomInFormationDlg*>(GetDialog(HallDialog::RoomInformation));
    const CRoomListItem* const shown =
        info != nullptr ? m_rooms.FindRoom(info->GetRoomNumber()) : nullptr;
    if (msg.GetID() == MSG_ROOM_GONE && info != nullptr &&
        (shown == nullptr || shown->state == 0)) {
        info->Close();
    }
    if (msg.GetID() != MSG_ROOM_COUNTS && msg.GetID() != MSG_ROOM_GONE) {
        SetRoomScroll(m_rooms.GetViewSize());  // the rebuild's new length
    }
    RefreshRoomList(m_firstRoom);
}

void CStateCommunityHall::OnJoinRoomAck(CMsg& msg) {
    m_lastRoute    = "OnJoinRoomAck";
    int32_t code   = 0;
    int32_t reason = 0;
    msg.ReadData(&code, 4);
    if (code != 0) {
        msg.ReadData(&reason, 4);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("join reply %u came short; ignored", msg.GetID());
        return;
    }
    if (m_page != HALL_PAGE_LOBBY) {
        // An invitation taken on another page.
        if (code == 0) {
            hall::Box(0, "");
            hall::Fade();
            m_nextState = STATE_ROOM;
            Leave();
        } else if (const auto text = RoomJoinRefusalText(reason); text && reason != -6) {
            hall::Box(1, *text);
        }
        m_joinSent = 0;
        return;
    }
    if (code == 0) {
        m_quickJoin = 0;
        EnterRoom();
        return;
    }
    m_joinSent = 0;
    if (m_quickJoin != 0) {
        // The refused room would be taken again at once: the search goes on past it.
        m_quickRefused.insert(m_quickRoom);
        QuickJoinRoom();
        return;
    }
    if (const auto text = RoomJoinRefusalText(reason)) {
        hall::Box(1, *text);
    }
}

void CStateCommunityHall::OnCreateRoomAck(CMsg& msg) {
    m_lastRoute  = "OnCreateRoomAck";
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("create reply %u came short; ignored", msg.GetID());
        return;
    }
    if (code == 0) {
        EnterRoom();
    } else if (code == -1) {
        hall::Box(1, "至少需要10级才可创建此房间，请继续加油吧");
    } else if (code == -2) {
        hall::Box(1, "您的同屋伙伴已经申请解散爱的小屋了，您现在无法创建爱的小屋等待房间");
    }
}

void CStateCommunityHall::EnterRoom() {
    RunLobbyClosingEffects();
    m_nextState = STATE_ROOM;
    m_leaveFlag = 1;
    hall::PlaySE(SOUND_OUT);
    hall::Fade();
    hall::Box(0, "进入舞台中……");
}

void CStateCommunityHall::OnStageInvite(CMsg& msg) {
    m_lastRoute = "OnStageInvite";
    const std::optional<RoomInvitation> invitation = ReadRoomInvitation(msg);
    if (!invitation) {
        return;
    }
    AskUnasked<CStateCommunityHall>(
        m_alive, CUnaskedDialogs::Kind::RoomInvitation, 3, RoomInvitationQuestion(*invitation),
        [asked = *invitation](CStateCommunityHall& hall) {
            hall.m_invitedRoom = asked.room;
            hall.m_invitedMode = asked.invitation;
        },
        &CStateCommunityHall::OnStageInviteAnswer);
}

void CStateCommunityHall::OnStageInviteAnswer(int32_t answer) {
    if (answer == NOTICE_OK && m_invitedRoom != HALL_NO_ROOM) {
        SendJoin(m_invitedRoom, "", 1);
    }
    m_invitedRoom = HALL_NO_ROOM;
    m_invitedMode = 0;
}

// --- the cards --------------------------------------------------------------------------------

void CStateCommunityHall::SetRoomScroll(int32_t count) {
    if (Ctl2D::CCtlScrollBar* const scroll = RoomScroll()) {
        scroll->SetPageSize(ROOM_CARDS);
        scroll->SetRange(0, std::max(count - 1, 0));
    }
}

void CStateCommunityHall::RefreshRoomList(int32_t first) {
    const Ctl2D::CCtlEventSink* const all     = hall::Find("showallroom");
    const Ctl2D::CCtlEventSink* const waiting = hall::Find("showwaitroom");
    const bool allShown     = all != nullptr && all->IsShownFlag();
    const bool waitingShown = waiting != nullptr && waiting->IsShownFlag();
    if (allShown && waitingShown) {
        return;  // neither mode chosen
    }
    const bool allMode = !allShown;
    m_rooms.ShowAll(allMode);
    if (allMode) {
        m_rooms.Rebuild();  // the all-rooms copies show what the table holds now
    }
    m_firstRoom = m_rooms.ClampFirst(first);
    for (int32_t card = 0; card < ROOM_CARDS; ++card) {
        DrawRoomCard(card, m_rooms.GetViewEntry(m_firstRoom + card), !allMode);
    }
}

void CStateCommunityHall::SetRoomCardFrames(int32_t card, int32_t players, int32_t males) {
    const std::array<RoomSeat, ROOM_CARD_SEATS> seats = RoomSeats(players, males);
    for (int32_t seat = 0; seat < ROOM_CARD_SEATS; ++seat) {
        const RoomSeat kind    = seats[static_cast<size_t>(seat)];
        const char*    picture = kind == RoomSeat::Female ? SEAT_FEMALE
                                 : kind == RoomSeat::Male ? SEAT_MALE
                                                          : SEAT_NONE;
        m_seatPics[static_cast<size_t>(card)][static_cast<size_t>(seat)] = picture;
        if (auto* const shown =
                dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find(hall::Named("roomplayer%d_%d", card, seat)))) {
            const CPicFolderScope root("");  // the names start at the picture root
            shown->SetBackground(picture, nullptr);
        }
    }
}

void CStateCommunityHall::DrawRoomCard(int32_t card, const CRoomListItem* room, bool waitingMode) {
    Ctl2D::CCtl3StateButton* const check = CardCheck(card);
    if (check == nullptr) {
        return;
    }
    if (room == nullptr || room->state == 0) {
        // A free card: what it showed last goes with it, so no stale room stays in view.
        for (const char* hidden : {"notemptywin%d", "jianpan%d", "tiaowutan%d", "room_chk%d",
                                   "roomnum%d", "roomnum0_%d", "roomstate%d_waitting", "waiting_%d",
                                   "roomstate%d_playing", "playing_%d", "password%d",
                                   "roommusiclevel%d"}) {
            ShowCard(hidden, card, false);
        }
        for (const HallRoomIcon& icon : HALL_ROOM_ICONS) {
            ShowCard(icon.name, card, false);
        }
        for (int32_t kind = 1; kind <= HALL_HOUSE_KINDS; ++kind) {
            hall::Show(hall::Named("CohabitHouse%d_%d", card, kind), false);
        }
        ShowCard("emptyroom%d", card, true);
        ShowCard("emptyroombtn%d", card, true);
        SetCardText("roomname%d", card, "");
        SetCardText("roommusic%d", card, "");
        SetCardNumber("roomuser%d", card, 0);
        SetRoomCardFrames(card, 0, 0);
        check->SetChecked(false);
        check->Enable(false);
        return;
    }
    ShowCard("roommusiclevel%d", card, false);
    ShowCard("password%d", card, room->password != 0);
    ShowCard("roomuser%d", card, true);
    ShowCard("roommaxuser%d", card, true);
    SetCardNumber("roomnum%d", card, room->number);
    SetCardNumber("roomnum0_%d", card, room->number);
    if (Ctl2D::CCtlLabel* const mode = CardLabel("roommusic%d", card)) {
        mode->SetText(CRoomData::GetModeName(room->rawKind, room->teamMode, room->playStyle,
                                             room->difficulty, TiltedNotes()));
        mode->SetTextColour(room->rawKind != 0 ? COLOUR_MODE_SPECIAL : COLOUR_MODE_PLAIN);
    }
    SetCardNumber("roomuser%d", card, room->players);
    SetCardNumber("roommaxuser%d", card, room->maxPlayers);
    SetRoomCardFrames(card, room->players, room->males);

    const bool selected = check->IsChecked();
    ShowCard("emptyroom%d", card, !selected);
    ShowCard("emptyroombtn%d", card, !selected);
    ShowCard("room_chk%d", card, selected);

    const bool playing = room->state == 2;
    check->Enable(true);
    ShowCard("roomnum0_%d", card, !playing);
    ShowCard("roomnum%d", card, playing);
    for (const char* wait : {"roomstate%d_waitting", "waiting_%d"}) {
        ShowCard(wait, card, !playing);
    }
    for (const char* play : {"roomstate%d_playing", "playing_%d"}) {
        ShowCard(play, card, playing);
    }
    if (Ctl2D::CCtlLabel* const name = CardLabel("roomname%d", card)) {
        if (waitingMode) {
            name->SetLayoutMode(0);
        }
        // A shared house's waiting room goes by its title.
        name->SetText(room->house != 0 ? GbkTruncate(room->houseTitle, HALL_HOUSE_TITLE_BYTES)
                                       : room->name);
        name->SetLayoutMode(room->badge);
        if (room->badge == 0 && (playing || waitingMode)) {
            name->SetTextColour(COLOUR_PLAIN_NAME);
        }
    }
    ShowCard("notemptywin%d", card, true);
    ShowCard("jianpan%d", card, room->keyboard != 0);
    ShowCard("tiaowutan%d", card, room->keyboard == 0);
    for (const HallRoomIcon& icon : HALL_ROOM_ICONS) {
        ShowCard(icon.name, card, room->badge >= icon.first && room->badge <= icon.last);
    }
    for (int32_t kind = 1; kind <= HALL_HOUSE_KINDS; ++kind) {
        hall::Show(hall::Named("CohabitHouse%d_%d", card, kind),
                   room->house != 0 && room->houseKind == kind);
    }
}

void CStateCommunityHall::OnShowWaitingRooms() {
    hall::Show("showwaitroom", false);
    hall::Show("showallroom", true);
    m_rooms.ShowAll(false);
    SetRoomScroll(m_rooms.GetWaitingCount());
    if (Ctl2D::CCtlScrollBar* const scroll = RoomScroll()) {
        scroll->SetPosition(0);
    }
    RefreshRoomList(0);
}

void CStateCommunityHall::OnShowAllRooms() {
    hall::Show("showallroom", false);
    hall::Show("showwaitroom", true);
    m_rooms.ShowAll(true);
    m_rooms.Rebuild();
    SetRoomScroll(m_rooms.GetViewSize());
    if (Ctl2D::CCtlScrollBar* const scroll = RoomScroll()) {
        scroll->SetPosition(0);
    }
    RefreshRoomList(0);
}

void CStateCommunityHall::OnRoomCardCheck(int32_t card) {
    for (int32_t k = 0; k < ROOM_CARDS; ++k) {
        const bool hit = k == card;
        ShowCard("room_chk%d", k, hit);
        if (Ctl2D::CCtl3StateButton* const check = CardCheck(k)) {
            check->SetChecked(hit);
        }
        ShowCard("emptyroom%d", k, !hit);
        ShowCard("emptyroombtn%d", k, !hit);
    }
}

void CStateCommunityHall::OnRoomModeTab(int32_t tab) {
    const char* const TABS[] = {"win1", "win3", "win4"};
    for (int32_t i = 0; i < 3; ++i) {
        if (auto* const button = dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find(TABS[i]))) {
            button->SetChecked(i == tab);
        }
    }
}

// --- joining and creating ---------------------------------------------------------------------

void CStateCommunityHall::SendJoin(uint8_t room, const std::string& password, uint8_t invited) {
    CMsg join(MSG_ROOM_JOIN);
    MsgWriteByte(join, room);
    join << password;
    MsgWriteByte(join, invited);
    hall::Send(join);
    m_joinSent = 1;
}

void CStateCommunityHall::OnRoomCardClick() {
    if (m_joinSent != 0 || m_leaveFlag != 0) {
        return;
    }
    for (int32_t card = 0; card < ROOM_CARDS; ++card) {
        const Ctl2D::CCtl3StateButton* const check = CardCheck(card);
        if (check == nullptr || !check->IsChecked()) {
            continue;
        }
        const CRoomListItem* const room = m_rooms.GetViewEntry(card + m_firstRoom);
        if (room == nullptr) {
            return;
        }
        m_chosenRoom = room->number;
        JoinChosenRoom();
        return;
    }
}

void CStateCommunityHall::JoinChosenRoom() {
    const CRoomListItem* const room = m_rooms.FindRoom(m_chosenRoom);
    if (room == nullptr) {
        return;
    }
    if (room->password != 0) {
        OpenDialog(HallDialog::RoomPassword, std::make_unique<CRoomPasswordDlg>());
    } else {
        SendJoin(m_chosenRoom, "", 0);
    }
}

void CStateCommunityHall::OnRoomCardInfo(int32_t card) {
    const CRoomListItem* const room = m_rooms.GetViewEntry(card + m_firstRoom);
    if (room == nullptr) {
        return;
    }
    m_chosenRoom = room->number;
    if (m_rooms.FindRoom(room->number) != nullptr) {
        OpenDialog(HallDialog::RoomInformation, std::make_unique<CRoomInFormationDlg>(room->number));
    }
}

void CStateCommunityHall::OpenQuickEnter() {
    if (m_joinSent != 0 || m_leaveFlag != 0) {
        return;
    }
    OpenDialog(HallDialog::QuickEnter, std::make_unique<CQuickEnterDlg>());
}

void CStateCommunityHall::OnAddFriendButton() {
    OpenDialog(HallDialog::AddFriend, std::make_unique<CAddFriendDlg>());
}

void CStateCommunityHall::OpenRoomCreate() {
    if (!m_rooms.IsComplete() || m_leaveFlag != 0) {
        return;
    }
    OpenDialog(HallDialog::RoomCreate, std::make_unique<CRoomCreateDlg>());
}

void CStateCommunityHall::QuickJoinRoom() {
    const HallQuickSearch search{.gameMode = m_quickGameMode,
                                 .team     = m_quickChoice[0],
                                 .note     = m_quickChoice[1],
                                 .kind     = m_quickChoice[3]};
    const int32_t found = m_rooms.PickHallQuickJoin(search, LocalLevel(), m_quickRefused);
    if (found < 0) {
        m_quickJoin = 0;
        m_joinSent  = 0;
        m_quickRefused.clear();
        hall::Box(1, "没找到符合条件的舞台");
        return;
    }
    m_quickRoom  = static_cast<uint8_t>(found);
    m_chosenRoom = m_quickRoom;
    SendJoin(m_quickRoom, "", 0);
    m_quickJoin = 1;
}

void CStateCommunityHall::PollRoomInformation(CDialogBase& dialog) {
    auto* const info = dynamic_cast<CRoomInFormationDlg*>(&dialog);
    std::string whisper;
    if (info == nullptr || !info->TakeWhisperRequest(whisper)) {
        return;
    }
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(hall::Find("ChatEdit"))) {
        edit->GetTextEngine()->SetText("");
        edit->GetTextEngine()->SetText(whisper.c_str());
    }
}

void CStateCommunityHall::OnRoomDialogClosed(HallDialog slot, CDialogBase& dialog) {
    OnCarnivalDialogClosed(slot);
    if (slot == HallDialog::PlayerInformation) {
        OnPlayerInfoClosed(dialog);
    } else if (slot == HallDialog::Mail) {
        OnMailClosed();
    } else if (slot == HallDialog::CreateCohabitation || slot == HallDialog::CohabitInvite) {
        OnCohabitDialogClosed(slot, dialog);
    } else if (slot == HallDialog::QuickEnter) {
        const auto* const quick = dynamic_cast<const CQuickEnterDlg*>(&dialog);
        if (quick == nullptr || !quick->IsOk()) {
            return;
        }
        m_quickGameMode = quick->GetGameMode();
        m_quickChoice   = {quick->GetTeam(), quick->GetNote(), quick->GetThird(), quick->GetKind()};
        m_quickRefused.clear();
        QuickJoinRoom();
    } else if (slot == HallDialog::RoomInformation) {
        auto* const info = dynamic_cast<CRoomInFormationDlg*>(&dialog);
        std::string recipient;
        if (info == nullptr) {
            return;
        }
        if (info->TakeMailRequest(recipient)) {
            OpenMail(recipient);
        } else if (std::string player; info->TakeInfoRequest(player)) {
            OpenPlayerInfo(player);
        } else if (info->IsEnterRequested() && m_joinSent == 0 && m_leaveFlag == 0) {
            m_chosenRoom = info->GetRoomNumber();
            JoinChosenRoom();
        }
    } else if (slot == HallDialog::FriendNotice) {
        if (FriendNamesWaiting() == 0) {
            hall::Show("FriendNotice", false);
        }
    } else if (slot == HallDialog::RoomPassword) {
        const auto* const password = dynamic_cast<const CRoomPasswordDlg*>(&dialog);
        if (password != nullptr && !password->GetPassword().empty()) {
            SendJoin(m_chosenRoom, password->GetPassword(), 0);
        }
    }
}
