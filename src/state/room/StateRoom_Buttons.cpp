// The room's row of buttons: the feature dialogs, the mode help that opens by itself in the
// special modes, the slide of the room's interface, the chat record panel and the small
// switches of the battle item, prize and catch-ball panels.
//
// The one rule: each dialog has its slot. A button deletes its slot's dialog before it makes
// a new one, so no dialog is ever dropped while it still sits on the UI manager's stack.

#include <array>
#include <memory>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/IUIHost.h"
#include "dialog/angel/CarnieDlg.h"
#include "dialog/baby/BabyInfoDlg.h"
#include "dialog/bangle/BangleSystemDlg.h"
#include "dialog/house/CohabitHouseInfoDlg.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/lobby/CheerbandDlg.h"
#include "dialog/lobby/InviteDlg.h"
#include "dialog/lobby/MoveUpHelpDlg.h"
#include "dialog/lobby/OptionDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/room/MusicSelDlg.h"
#include "dialog/room/RoomNameEditDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "dialog/wings/ChinbangDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "state/room/StateRoom_local.h"
#include "world/StageScene.h"

namespace {

// AllFinished takes a reference to an array of exactly three names, so a fourth slide effect in
// either list won't compile until that parameter changes as well.
constexpr const char* SLIDE_OUT[] = {"ui_tranwin12", "ui_tranwin22", "ui_tranwin32"};
constexpr const char* SLIDE_IN[]  = {"ui_tranwin11", "ui_tranwin21", "ui_tranwin31"};
constexpr int32_t     SOUND_UI_HIDE = 230;
constexpr int32_t     SOUND_UI_SHOW = 231;

using DialogMaker = std::unique_ptr<CDialogBase> (*)();

// Gives each dialog class a plain function of one common signature, which lets the constexpr table
// below hold it as a DialogMaker. T needs a default constructor and must derive from CDialogBase.
template <class T>
std::unique_ptr<CDialogBase> Make() {
    return std::make_unique<T>();
}

struct FeatureButton {
    const char* control;
    RoomDialog  slot;
    DialogMaker make;
};
// One row is enough for a button that just opens a dialog: BindButtons connects each row by name
// and OnFeatureButton finds the row again by the same name. Both NotesButton rows use the Mail
// slot, so either button replaces the same dialog instead of opening a second one.
constexpr FeatureButton FEATURE_BUTTONS[] = {
    {"WingButton", RoomDialog::Chinbang, &Make<CChinbangDlg>},
    {"BangleButton", RoomDialog::BangleSystem, &Make<CBangleSystemDlg>},
    {"roomexchange", RoomDialog::ExchangeAward, &Make<CExchangeAwardDlg>},
    {"RoomPet", RoomDialog::PetInfo, &Make<CPetInfoDlg>},
    {"tools", RoomDialog::Item, &Make<CItemDlg>},
    {"invite", RoomDialog::Invite, &Make<CInviteDlg>},
    {"NotesButton", RoomDialog::Mail, &Make<CMailDlg>},
    {"NotesButtonFlash", RoomDialog::Mail, &Make<CMailDlg>},
    {"ClosetButton", RoomDialog::HouseCabinet, &Make<CHouseCabinetDlg>},
    {"roomangel", RoomDialog::Carnie, &Make<CCarnieDlg>},
};

// Tests the dialog's real type against each T in turn and stops at the first match. A class
// derived from T matches too, and an empty slot (null) gives false.
template <class... T>
bool HoldsOneOf(const CDialogBase* dialog) {
    return dialog != nullptr && ((dynamic_cast<const T*>(dialog) != nullptr) || ...);
}

bool AllFinished(const char* const (&names)[3]) {
    for (const char* name : names) {
        if (!hall::Finished(hall::FindEffect(name))) {
            return false;
        }
    }
    return true;
}

void SetButtonChecked(const char* name, bool checked) {
    // The cast gives null both for a missing control and for one that isn't a three-state button,
    // so in either case nothing is changed.
    if (auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find(name))) {
        box->SetChecked(checked);
    }
}

// The null test comes first because a null sender would otherwise equal a null result from Find,
// and a control that isn't there would count as the one clicked.
bool IsButtonSender(const Ctl2D::CCtlEventSink* sender, const char* name) {
    return sender != nullptr && sender == hall::Find(name);
}

}  // namespace

// Needs the UI to exist already, since UI() is dereferenced unchecked. The delegates keep a bare
// `this`, so the room must outlive any control that can still call them. Controls missing from the
// layout are skipped.
void CStateRoom::BindButtons() {
    IUIHost& ui = *UI();
    // Adapts a member function that wants only the sender to the three-argument command event; the
    // two numbers of the event are dropped.
    const auto bind = [&ui, this](const char* name, void (CStateRoom::*handler)(Ctl2D::CCtlEventSink*)) {
        if (Ctl2D::CCtlEventSink* const control = ui.FindControl(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, handler](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                    (this->*handler)(sender);
                }));
        }
    };
    for (const FeatureButton& button : FEATURE_BUTTONS) {
        bind(button.control, &CStateRoom::OnFeatureButton);
    }
    bind("CohabitInfos", &CStateRoom::OnCohabitInfoButton);
    bind("ButtonMoveUpHelp", &CStateRoom::OpenModeHelp);
    bind("uihide", &CStateRoom::OnHideUiButton);
    bind("uidisplay", &CStateRoom::OnShowUiButton);
    bind("OpenRecord", &CStateRoom::OnOpenRecord);
    bind("CloseRecord", &CStateRoom::OnCloseRecord);
    // A press anywhere in a list decides which pane is active, so this hangs on the button-down
    // event. The row click below is separate and only serves to address a reply.
    for (const char* list : {"AllChatList", "FriendChatList", "FamilyChatList", "RecordChatList"}) {
        if (Ctl2D::CCtlEventSink* const control = ui.FindControl(list)) {
            control->m_onLButtonDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
                [this](Ctl2D::CCtlEventSink* sender, int32_t, int32_t) { OnChatListClick(sender); }));
        }
    }
    // Only these two lists answer a row click, and OnChatLineClick searches the same two names. A
    // list added here has to be added there as well.
    for (const char* list : {"AllChatList", "FriendChatList"}) {
        if (auto* const rows = ui.FindControlAs<Ctl2D::CCtlListCtrl>(list)) {
            rows->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this](Ctl2D::CCtlEventSink*, int32_t) { OnChatLineClick(); }));
        }
    }
    bind("Itemhide", &CStateRoom::OnItemTypeToggle);
    bind("Itemshow", &CStateRoom::OnItemTypeToggle);
    bind("juese", &CStateRoom::OnRoleButton);
    bind("isAuto", &CStateRoom::OnReleaseModeButton);
    bind("notAuto", &CStateRoom::OnReleaseModeButton);
    bind("AFinfoHide", &CStateRoom::OnPrizeInfoToggle);
    bind("AFinfoShow", &CStateRoom::OnPrizeInfoToggle);
    bind("TheBoss", &CStateRoom::OnBossButton);
    bind("btn_catchball_prev", &CStateRoom::OnCatchBallArrow);
    bind("btn_catchball_next", &CStateRoom::OnCatchBallArrow);
    bind("Dialog-Close", &CStateRoom::OnNoticeClose);
    if (Ctl2D::CCtlEventSink* const keys = ui.FindControl("shortcut")) {
        keys->m_onMouseMove.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t x, int32_t y) { OnHouseScenePointer(x, y); }));
    }
    // The mode help runs on effect ends: RestartModeHelp starts one of these two effects, and the
    // handler bound here does the opening or the hiding once that effect is over.
    if (auto* const shown = dynamic_cast<Ctl2D::CCtlEffect*>(ui.FindEffect("tranhelp1"))) {
        shown->m_onEnd.Add(NewDelegate(this, &CStateRoom::OnModeHelpShown));
    }
    if (auto* const hidden = dynamic_cast<Ctl2D::CCtlEffect*>(ui.FindEffect("tranhelp2"))) {
        hidden->m_onEnd.Add(NewDelegate(this, &CStateRoom::OnModeHelpHidden));
    }
    // At rest the chat lists are up, the record list and the prize description's show button
    // are not, and the notice waits for something to announce. The ball arrows stay with the
    // hunting panel, which only a hunt room shows.
    for (const char* name : {"RecordChatList", "CloseRecord", "AFinfoShow", "Itemshow", "NoticeDlg",
                             "NotesButtonFlash", "winletter"}) {
        hall::Show(name, false);
    }
    // The closet and cohabitation buttons belong to house rooms only. Without room data the room
    // counts as an ordinary one and both are hidden.
    if (g_pRoomData == nullptr || g_pRoomData->m_houseRoom == 0) {
        hall::Show("ClosetButton", false);
        hall::Show("CohabitInfos", false);
    }
}

void CStateRoom::OnFeatureButton(Ctl2D::CCtlEventSink* sender) {
    for (const FeatureButton& button : FEATURE_BUTTONS) {
        if (!IsButtonSender(sender, button.control)) {
            continue;
        }
        OpenDialog(button.slot, button.make());
        // Control names are unique in the table, so the first match ends the search. A sender that
        // matches no row opens nothing.
        return;
    }
}

void CStateRoom::OnCohabitInfoButton(Ctl2D::CCtlEventSink* /*sender*/) {
    // The slot is emptied before the master is looked up, so a click in a room whose master seat
    // is empty still closes the old dialog and leaves nothing open.
    OpenDialog(RoomDialog::CohabitHouseInfo, nullptr);
    const CPlayerInfo* const master =
        g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(g_pRoomData->m_masterSeat) : nullptr;
    if (master != nullptr) {
        OpenDialog(RoomDialog::CohabitHouseInfo,
                   std::make_unique<CCohabitHouseInfoDlg>(std::string(TextOf(master->nickname))));
    }
}

// --- the mode help ----------------------------------------------------------------------------

bool CStateRoom::IsHelpBlocked() const {
    // m_roomDialog is judged by the type it holds, not by being occupied: only the music and room
    // name dialogs block the help. The other blockers have slots of their own, and one open slot
    // among them is enough.
    return HoldsOneOf<CMusicSelDlg, CRoomNameEditDlg>(m_roomDialog.get()) ||
           IsAnyOpen({RoomDialog::PetInfo, RoomDialog::RiskResult, RoomDialog::Options,
                      RoomDialog::Item, RoomDialog::Invite, RoomDialog::PlayerInformation,
                      RoomDialog::Cheerband, RoomDialog::ExchangeAward, RoomDialog::BabyInfo});
}

void CStateRoom::CloseModeHelp() {
    OpenDialog(RoomDialog::MoveUpHelp, nullptr);
}

// Serves both the button and OnModeHelpShown, which calls it without a sender, so the blocking
// rule holds for the automatic opening too. When blocked, the slot is left as it is.
void CStateRoom::OpenModeHelp(Ctl2D::CCtlEventSink* /*sender*/) {
    if (IsHelpBlocked()) {
        return;
    }
    OpenDialog(RoomDialog::MoveUpHelp, std::make_unique<CMoveUpHelpDlg>());
}

// Team mode and play style come from the caller but the room kind from g_pRoomData.
// OnModeHelpShown later reads all three from g_pRoomData, so the values passed here should agree
// with it by the time the effect ends, or another page's flag is consulted.
void CStateRoom::RestartModeHelp(uint8_t teamMode, uint8_t playStyle) {
    if (g_pRoomData == nullptr) {
        return;
    }
    // Rooms whose mode has a help page show its button and end "tranhelp1" (which may open
    // the help); the others end "tranhelp2", which takes the button away.
    bool help = false;
    // The room kind outranks the other two values: a ROOM_KIND_TEAM_NINE room gets no help even
    // with play style 3, while a kind not listed here gets it with play style 3 or 4 or team mode
    // 8.
    switch (g_pRoomData->m_roomKind) {
        case ROOM_KIND_MONSTER_HUNT:
        case ROOM_KIND_BEAT_BATTLE:
        case ROOM_KIND_NEW_LEAN: help = true; break;
        case ROOM_KIND_TEAM_NINE: help = false; break;
        default: help = playStyle == 3 || playStyle == 4 || teamMode == 8; break;
    }
    // The button appears at once, but in the other case it goes only when "tranhelp2" ends, in
    // OnModeHelpHidden.
    if (help) {
        hall::Show("ButtonMoveUpHelp", true);
    }
    hall::Restart(hall::FindEffect(help ? "tranhelp1" : "tranhelp2"));
}

void CStateRoom::OnModeHelpShown(Ctl2D::ICtlEffect* /*effect*/) {
    // Closed before any test, so help left from the former mode goes away even if this mode
    // doesn't open its own.
    CloseModeHelp();
    if (g_pRoomData == nullptr || g_pGameConfig == nullptr) {
        return;
    }
    using Flag            = CGameConfig::HelpFlag;
    const CRoomData& room = *g_pRoomData;
    Flag flag             = Flag::MoveUp;
    // The order decides when several conditions hold: play style 4 with team mode 8 reads the Drum
    // flag, not Bubble, and a monster hunt room with play style 3 reads MoveUp, not Monster.
    if (room.m_playStyle == 4) {
        flag = Flag::Drum;
    } else if (room.m_teamMode == 8) {
        flag = Flag::Bubble;
    } else if (room.m_playStyle == 3 || room.m_roomKind == ROOM_KIND_BEAT_BATTLE) {
        flag = Flag::MoveUp;
    } else if (room.m_roomKind == ROOM_KIND_MONSTER_HUNT) {
        flag = Flag::Monster;
    } else if (room.m_roomKind == ROOM_KIND_NEW_LEAN) {
        flag = Flag::NewLean;
    } else {
        return;
    }
    // Only the value 1 lets the help open by itself. With any other value the player can still
    // open it with the button.
    if (g_pGameConfig->GetHelpFlag(flag) == 1) {
        OpenModeHelp();
    }
}

void CStateRoom::OnModeHelpHidden(Ctl2D::ICtlEffect* /*effect*/) {
    CloseModeHelp();
    hall::Show("ButtonMoveUpHelp", false);
}

// --- the interface slide ----------------------------------------------------------------------

void CStateRoom::OnHideUiButton(Ctl2D::CCtlEventSink* /*sender*/) {
    m_freeModePanel.OnInterfaceToggle();
    // Mode 1 means sliding out or hidden, mode 2 sliding in or shown. ShowUiSlideButtons reads it
    // to know which slide to wait for. The clicked button is hidden right away and its opposite
    // returns only after the slide, so a slide can't be reversed halfway.
    m_uiDisplayMode = 1;
    hall::Show("uihide", false);
    for (const char* name : SLIDE_OUT) {
        hall::Restart(hall::FindEffect(name));
    }
    hall::PlaySE(SOUND_UI_HIDE);
    hall::Show("winItem", false);
}

void CStateRoom::OnShowUiButton(Ctl2D::CCtlEventSink* /*sender*/) {
    m_freeModePanel.OnInterfaceToggle();
    m_uiDisplayMode = 2;
    hall::Show("uidisplay", false);
    // Stopped, the slides put their windows back where they started; then they fade in.
    for (const char* name : SLIDE_OUT) {
        hall::Reset(hall::FindEffect(name));
    }
    for (const char* name : SLIDE_IN) {
        hall::Restart(hall::FindEffect(name));
    }
    hall::PlaySE(SOUND_UI_SHOW);
    // winItem was hidden along with the interface and comes back only for a player in a play seat
    // with team mode 5; an observer seat or another team mode leaves it hidden.
    if (g_pRoomData != nullptr && g_pRoomData->m_ownSeat < PLAY_SEATS && g_pRoomData->m_teamMode == 5) {
        hall::Show("winItem", true);
    }
}

// Has to be called repeatedly while a slide runs, because the click handlers only hide buttons and
// this brings the opposite one back. The mode isn't reset afterwards, so later calls just show the
// same button again. In any mode but 1 and 2 it does nothing.
void CStateRoom::ShowUiSlideButtons() {
    if (m_uiDisplayMode == 1 && AllFinished(SLIDE_OUT)) {
        hall::Show("uidisplay", true);
    } else if (m_uiDisplayMode == 2 && AllFinished(SLIDE_IN) && hall::FindEffect(SLIDE_IN[0]) != nullptr) {
        hall::Show("uihide", true);
    }
}

// --- the chat record panel --------------------------------------------------------------------

// The windows carry no active mark of their own: the room's choice is the mark.
void CStateRoom::SetRecordActive(bool record) {
    m_chatWindowChoice = record ? 1 : 0;
    MarkChatWindows(record);
}

// The chat pane or the record pane carries the active mark and the emphasis, never both.
void CStateRoom::MarkChatWindows(bool record) {
    auto* const chat   = dynamic_cast<Ctl2D::CCtlWindow*>(hall::Find("win4"));
    auto* const recordPane = dynamic_cast<Ctl2D::CCtlWindow*>(hall::Find("winRecord"));
    if (chat != nullptr) {
        chat->SetActive(!record);
        chat->SetEmphasis(!record);
    }
    if (recordPane != nullptr) {
        recordPane->SetActive(record);
        recordPane->SetEmphasis(record);
    }
}

// Shows the record list and swaps the two buttons, but doesn't make the record pane active; that
// takes a click in the list, through OnChatListClick.
void CStateRoom::OnOpenRecord(Ctl2D::CCtlEventSink* /*sender*/) {
    hall::Show("RecordChatList", true);
    hall::Show("CloseRecord", true);
    hall::Show("OpenRecord", false);
}

void CStateRoom::OnCloseRecord(Ctl2D::CCtlEventSink* /*sender*/) {
    hall::Show("RecordChatList", false);
    hall::Show("CloseRecord", false);
    hall::Show("OpenRecord", true);
    const auto* const record = dynamic_cast<Ctl2D::CCtlWindow*>(hall::Find("winRecord"));
    // The active mark moves to the chat pane only if the closing record pane held it, so a hidden
    // pane doesn't keep the mark.
    if (record != nullptr && record->IsActive()) {
        MarkChatWindows(false);
    }
}

void CStateRoom::OnChatListClick(Ctl2D::CCtlEventSink* sender) {
    if (IsButtonSender(sender, "RecordChatList")) {
        SetRecordActive(true);
    } else if (IsButtonSender(sender, "AllChatList") || IsButtonSender(sender, "FriendChatList") ||
               IsButtonSender(sender, "FamilyChatList")) {
        SetRecordActive(false);
    }
}

void CStateRoom::OnChatLineClick() {
    const Ctl2D::CCtlListCtrl* list = nullptr;
    // The first of the two lists that isn't disabled counts as the one in use, with "AllChatList"
    // tried first.
    for (const char* name : {"AllChatList", "FriendChatList"}) {
        const auto* const candidate = dynamic_cast<Ctl2D::CCtlListCtrl*>(hall::Find(name));
        if (candidate != nullptr && !candidate->IsDisabled()) {
            list = candidate;
            break;
        }
    }
    if (list == nullptr) {
        return;
    }
    const std::string        sender = list->GetItemSender(list->GetCurSel());
    const CPlayerInfo* const local  = LocalPlayerRecord();
    // A line without a sender and the player's own lines give nobody to address, so the edit box
    // keeps its text.
    if (sender.empty() || (local != nullptr && sender == TextOf(local->nickname))) {
        return;
    }
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(hall::Find("ChatEdit"))) {
        // For a line from Ann the box is set to "[Ann] ", ready for the message to be typed after
        // it.
        const std::string text = "[" + sender + "] ";
        edit->GetTextEngine()->SetText(text.c_str());
        SetEditFocus(*edit);
    }
}

// --- the panel switches -----------------------------------------------------------------------

void CStateRoom::OnItemTypeToggle(Ctl2D::CCtlEventSink* sender) {
    const bool hide = IsButtonSender(sender, "Itemhide");
    // Without this test, a sender that is neither button would leave hide false and be taken for a
    // click on "Itemshow".
    if (!hide && !IsButtonSender(sender, "Itemshow")) {
        return;
    }
    hall::Show("winItemtype", !hide);
    hall::Show("Itemhide", !hide);
    // Enabling follows showing, so exactly one button of the pair is visible and clickable. A
    // click on "Itemhide" makes hide true: panel and "Itemhide" go off, "Itemshow" comes on.
    hall::Enable("Itemhide", !hide);
    hall::Show("Itemshow", hide);
    hall::Enable("Itemshow", hide);
}

void CStateRoom::OnRoleButton(Ctl2D::CCtlEventSink* /*sender*/) {
    const CPlayerInfo* const own = OwnPlayer();
    if (own == nullptr) {
        return;
    }
    // The role changes only when the server answers (3074).
    CMsg msg(MSG_BATTLE_ROLE_REQUEST);
    // Asks for the opposite role: 0 sends 1, and any other value sends 0. The local record isn't
    // touched, so a second click before the answer sends the same request again.
    MsgWriteByte(msg, own->battleRole == 0 ? 1u : 0u);
    hall::Send(msg);
}

void CStateRoom::OnReleaseModeButton(Ctl2D::CCtlEventSink* sender) {
    CPlayerInfo* const local  = LocalPlayerRecord();
    const bool         manual = IsButtonSender(sender, "notAuto");
    if (local == nullptr || (!manual && !IsButtonSender(sender, "isAuto"))) {
        return;
    }
    // The choice is kept on the local player's record and nothing is sent here. Both buttons are
    // then set from the same value, so the pair shows exactly one checked whichever was clicked.
    local->manualItemFlag = manual ? 1 : 0;
    SetButtonChecked("notAuto", manual);
    SetButtonChecked("isAuto", !manual);
}

void CStateRoom::OnPrizeInfoToggle(Ctl2D::CCtlEventSink* sender) {
    const bool hide = IsButtonSender(sender, "AFinfoHide");
    if (!hide && !IsButtonSender(sender, "AFinfoShow")) {
        return;
    }
    hall::Show("AFinfo", !hide);
    hall::Show("AFinfoHide", !hide);
    hall::Show("AFinfoShow", hide);
}

void CStateRoom::OnBossButton(Ctl2D::CCtlEventSink* /*sender*/) {
    hall::SendEmpty(MSG_BOSS_NOTICE_REQUEST);
}

void CStateRoom::OnCatchBallArrow(Ctl2D::CCtlEventSink* sender) {
    if (g_pMonsterHuntMgr == nullptr) {
        return;
    }
    // The manager's cursor walks the owned balls; past the last one the choice is none.
    CMonsterHuntMgr& hunt = *g_pMonsterHuntMgr;
    // Stays -1, meaning no ball, when the player owns none; the manager's cursor is then not
    // moved.
    int32_t          ball = -1;
    if (hunt.HasAnyBall()) {
        if (IsButtonSender(sender, "btn_catchball_next")) {
            ball = hunt.NextOwnedBall();
        } else if (IsButtonSender(sender, "btn_catchball_prev")) {
            ball = hunt.PrevOwnedBall();
        }
    }
    // Called even with -1, so an earlier choice is replaced and the panel drawn next shows the
    // present one.
    hunt.ChooseCatchBall(ball);
    ShowHuntPanel();
}

void CStateRoom::OnNoticeClose(Ctl2D::CCtlEventSink* /*sender*/) {
    hall::Show("NoticeDlg", false);
}

void CStateRoom::OnHouseScenePointer(int32_t x, int32_t y) {
    // The scene marks the pot it finds; a click on it is the house's own business.
    int32_t index = -1;
    if (m_stage != nullptr) {
        m_stage->PickHouseObject(x, y, &index, true);
    }
}

// --- every frame ------------------------------------------------------------------------------

void CStateRoom::PollOptionsWindowMode() {
    auto* const options = dynamic_cast<COptionDlg*>(GetDialog(RoomDialog::Options));
    if (options == nullptr || !options->IsWindowModeChanged()) {
        return;
    }
    // A new window mode rebuilds the screen's surfaces; the room draws its seats again on them.
    options->ClearWindowModeChanged();
    // The portrait targets are marked lost before the seats are refreshed, so the refresh doesn't
    // rely on surfaces from the old window mode.
    m_portraits.MarkTargetsLost();
    RefreshSeatView();
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        // Only seats with an avatar have anything overhead to lay out; empty seats are passed
        // over.
        if (m_seatAvatars[seat] != nullptr) {
            LayOutOverhead(seat);
        }
    }
}
