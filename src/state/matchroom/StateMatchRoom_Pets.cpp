// The seated players' poses and pets: a pose played on a figure (3035, 3036), a seat's pet and
// its moods (3032, 3033), the own pet's stats, look and words (11019, 11025, 11029), another
// pet's word (3048), the pet display bytes of the play seats (4099), the own pet's action menu
// and the result of a pet's outing (11013).
//
// The one rule: each message is read whole before anything changes, and every seat is checked
// before it indexes anything; a short message is logged and changes nothing.

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "dialog/pet/RiskResultDlg.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/InterMotionTable.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/OwnPetStatus.h"
#include "state/RoomPicks.h"
#include "state/matchroom/StateMatchRoom.h"
#include "state/matchroom/StateMatchRoom_local.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"

using namespace matchroom;

namespace {

constexpr const char* MOTION_LAYOUT      = "Room\\motionpop.xml";
constexpr int32_t     NO_PET             = -1;
constexpr uint8_t     PET_OUT            = 1;  // the pet record's shown byte
// An entry whose marker has this value is skipped by OnPetBytesAck, so the seat keeps the bytes it
// has.
constexpr uint8_t     NO_PET_BYTES       = 0xFF;
constexpr uint32_t    MOTION_TEXT_COLOUR = 0xFF00223A;
constexpr int32_t     MOTION_EDGE_STYLE  = 2;  // the list's edge, in its text colour
constexpr int32_t     IDLE_CATEGORY      = 0;
constexpr int32_t     STANCE_CATEGORY    = 45;  // a figure in the special stance stays in it

// Copies the next bytes of the message straight into a T, so T must be a plain value whose size
// matches the field on the wire. The result is not proof of a good read: callers read all their
// fields first and then ask Whole once.
template <class T>
T ReadValue(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

// Meant to be called after the last read of a group, so that one check covers all the reads before
// it. It logs the message number itself; callers just return.
bool Whole(const CMsg& msg) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("match room message %u is short; ignored", msg.GetID());
        return false;
    }
    return true;
}

// Turns any seat number into a record or null, so message handlers can pass a seat byte on
// unchecked. Null stands alike for no room, a seat out of range and a seat without a player.
CPlayerInfo* SeatPlayer(int32_t seat) {
    return g_pRoomData != nullptr && seat >= 0 && seat < CStateMatchRoom::SEATS
               ? g_pRoomData->GetSeatPlayer(seat)
               : nullptr;
}

// The own figure reacts to a pet word of the pet's kind; an index past the table shows nothing.
void SayPetWord(CRoomAvatar* avatar, const CAvatarInfo* pet, int32_t index) {
    // The word depends on both the pet's kind and the index, so the same index can give different
    // words for different pets. A missing pet or word ends here without a sound or a log line.
    const char* const word = pet != nullptr ? PetActionWord(pet->kind, index) : nullptr;
    if (avatar != nullptr && word != nullptr) {
        avatar->OnPetCommandWord(Gbk(word));
    }
}

}  // namespace

// Rebuilds the pet from the seat's record instead of patching the model in place. With show false,
// or with no carried pet in the record, the old pet is taken down and nothing replaces it. Callers
// that change a pet's look or state therefore update the record first and call this afterwards.
void CStateMatchRoom::RefreshPet(int32_t seat, bool show) {
    CRoomAvatar* const       avatar = GetSeatAvatar(seat);
    const CPlayerInfo* const player = SeatPlayer(seat);
    if (avatar == nullptr || player == nullptr) {
        return;
    }
    // The old pet goes before the checks below, because a call that is to hide the pet returns
    // there.
    avatar->DestroyPet();
    if (!show || player->GetCarriedPet() == nullptr) {
        return;
    }
    // The figure has to know which pet it carries before it can create the model.
    avatar->SetPet(player->GetCarriedPet());
    avatar->CreatePet();
    if (CAvatarModel* const model = avatar->GetModel();
        model != nullptr && g_pMotionLib != nullptr) {
        // The owner's figure starts a fresh motion along with the pet. In a match room a figure
        // with modeFlags[0] set draws from category 45; in the stage room the same figure draws
        // from category 0.
        const int32_t category =
            !m_stage && avatar->modeFlags[0] != 0 ? STANCE_CATEGORY : IDLE_CATEGORY;
        model->PlayMotion(g_pMotionLib->GetRandomMotion(category, player->gender != 0), 1, 0, 0,
                          0, -1, -1);
    }
    CAvatarModel* const pet = avatar->GetPetModel();
    // A pet model that already has a parent is left where it hangs; just a loose one is put under
    // the scene root, without which it would not be part of the scene.
    if (pet != nullptr && pet->GetParent() == nullptr && g_pSceneMgr != nullptr) {
        g_pSceneMgr->GetRoot()->AddChild(pet);
    }
}

// --- poses ---------------------------------------------------------------------------------------

void CStateMatchRoom::OnOwnPoseAck(CMsg& msg) {
    const int32_t result = ReadValue<int32_t>(msg);
    // This value is not used, but it must be read to reach the pose byte behind it.
    ReadValue<int32_t>(msg);
    const uint8_t pose = ReadValue<uint8_t>(msg);
    if (!Whole(msg) || result != 0 || g_pRoomData == nullptr) {
        return;
    }
    CRoomAvatar* const       avatar = GetSeatAvatar(g_pRoomData->m_ownSeat);
    const CPlayerInfo* const own    = SeatPlayer(g_pRoomData->m_ownSeat);
    if (avatar == nullptr || own == nullptr) {
        return;
    }
    avatar->PlayPose(pose, own->gender);
    // Noted in server time, and just for a pose that was accepted and handed to the figure; a
    // refused one leaves the earlier time standing.
    m_lastPoseTime = ServerNow();
}

void CStateMatchRoom::OnPoseAck(CMsg& msg) {
    const uint8_t seat = ReadValue<uint8_t>(msg);
    const uint8_t pose = ReadValue<uint8_t>(msg);
    if (!Whole(msg)) {
        return;
    }
    // The record is needed besides the figure because the pose is played by gender.
    const CPlayerInfo* const player = SeatPlayer(seat);
    CRoomAvatar* const       avatar = GetSeatAvatar(seat);
    if (player != nullptr && avatar != nullptr) {
        avatar->PlayPose(pose, player->gender);
    }
}

// --- a seat's pet --------------------------------------------------------------------------------

void CStateMatchRoom::OnSeatPetAck(CMsg& msg) {
    // The record has stored the pet (or dropped it); the figure follows it.
    const uint8_t seat  = ReadValue<uint8_t>(msg);
    const int32_t petId = ReadValue<int32_t>(msg);
    if (!Whole(msg)) {
        return;
    }
    const CPlayerInfo* const player = SeatPlayer(seat);
    if (player == nullptr) {
        return;
    }
    // A pet the server names walks with the figure only when it is out.
    const CAvatarInfo* const pet = player->GetCarriedPet();
    // A pet id of -1, a record without a pet or a pet whose state is not 1 all give show = false,
    // which makes RefreshPet take down a pet still on display.
    RefreshPet(seat, petId != NO_PET && pet != nullptr && pet->state == PET_OUT);
}

void CStateMatchRoom::OnSeatPetStatsAck(CMsg& msg) {
    const uint8_t seat = ReadValue<uint8_t>(msg);
    const int16_t a    = ReadValue<int16_t>(msg);
    const int16_t b    = ReadValue<int16_t>(msg);
    if (!Whole(msg)) {
        return;
    }
    // The seat is checked here because this handler does not go through SeatPlayer, which checks
    // it for the others.
    if (CRoomAvatar* const avatar = seat < SEATS ? GetSeatAvatar(seat) : nullptr) {
        avatar->ShowPetMood(a, b);
    }
}

// --- the own pet ---------------------------------------------------------------------------------

void CStateMatchRoom::OnMyPetStatsAck(CMsg& msg) {
    // Reading and applying the stats is left to the shared handler; outside a room it gets a null
    // figure.
    OnOwnPetStatusAck(msg, g_pRoomData != nullptr ? GetSeatAvatar(g_pRoomData->m_ownSeat) : nullptr);
}

void CStateMatchRoom::OnMyPetLookAck(CMsg& msg) {
    const std::optional<PetLevel> look  = ReadPetLevel(msg);
    const CPlayerInfo* const      local = LocalPlayerRecord();
    const CAvatarInfo* const      pet   = look && local != nullptr ? ApplyPetLevel(*look, *local)
                                                                   : nullptr;
    // A pet that is not null implies that local is not null either, which is why local can be used
    // here unchecked. A level change of a pet other than the carried one updates its record but
    // leaves the figure alone.
    if (pet != nullptr && pet == local->GetCarriedPet() && g_pRoomData != nullptr) {
        // The pack must stay selected while RefreshPet builds the model, so the scope object lives
        // to the end of this block.
        const CScopedPack pack("Datas\\PetAvatar.bin");
        RefreshPet(g_pRoomData->m_ownSeat, true);
    }
}

void CStateMatchRoom::OnMyPetWordAck(CMsg& msg) {
    // Read in two steps: a refusal may end after its result, and reading the index at once would
    // log it as short.
    const int32_t result = ReadValue<int32_t>(msg);
    if (!Whole(msg) || result != 0) {
        return;
    }
    const uint8_t index = ReadValue<uint8_t>(msg);
    if (!Whole(msg) || g_pRoomData == nullptr) {
        return;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    SayPetWord(GetSeatAvatar(g_pRoomData->m_ownSeat),
               local != nullptr ? local->GetCarriedPet() : nullptr, index);
}

void CStateMatchRoom::OnPetWordAck(CMsg& msg) {
    std::string nickname;
    msg >> nickname;
    // Skipped to reach the index; the speaker is found by nickname alone.
    ReadValue<int32_t>(msg);
    const uint8_t index = ReadValue<uint8_t>(msg);
    if (!Whole(msg)) {
        return;
    }
    // Only the play seats' pets speak; a spectator's name finds nothing.
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CPlayerInfo* const player = SeatPlayer(seat);
        // The first seat with this nickname speaks and the search ends.
        if (player != nullptr && TextOf(player->nickname) == nickname) {
            SayPetWord(GetSeatAvatar(seat), player->GetCarriedPet(), index);
            return;
        }
    }
}

void CStateMatchRoom::OnPetBytesAck(CMsg& msg) {
    struct Entry {
        uint8_t marker, a, b;
    };
    // Three bytes for each play seat in seat order, empty seats included, so 18 bytes for six
    // seats. They are collected first so that a message that breaks off in the middle changes no
    // seat.
    std::array<Entry, PLAY_SEATS> entries{};
    for (Entry& e : entries) {
        e.marker = ReadValue<uint8_t>(msg);
        e.a      = ReadValue<uint8_t>(msg);
        e.b      = ReadValue<uint8_t>(msg);
    }
    if (!Whole(msg)) {
        return;
    }
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const Entry&       e      = entries[seat];
        CPlayerInfo* const player = SeatPlayer(seat);
        if (e.marker == NO_PET_BYTES || player == nullptr) {
            continue;
        }
        player->specialFlags[0] = e.a;
        player->specialFlags[6] = e.b;
        if (CAvatarInfo* const pet = player->GetCarriedPet()) {
            // The pet's display byte repeats special flag 6, and the two must be kept equal. An
            // entry of 0, 4, 2 sets flag 0 to 4, and flag 6 and the display byte to 2.
            pet->displayByte = e.b;
        }
    }
}

// --- the pet's outing ----------------------------------------------------------------------------

void CStateMatchRoom::OnPetAdventureAck(CMsg& msg) {
    const std::optional<PetAdventure> adventure = ReadPetAdventure(msg);
    if (adventure) {
        // Gold is credited here for a successful outing of kind 1; other kinds and refusals leave
        // the local purse as it is.
        if (adventure->result == 0 && adventure->kind == 1) {
            if (CPlayerInfo* const local = LocalPlayerRecord()) {
                // Added as unsigned numbers because overflow of a signed sum is undefined
                // behaviour, while an unsigned sum wraps.
                local->gMoney = static_cast<int32_t>(static_cast<uint32_t>(local->gMoney) +
                                                     static_cast<uint32_t>(adventure->gold));
            }
            // Gold takes up an entry of its own. Five items without gold fit, five items with gold
            // are one too many and get logged.
            if (adventure->items.size() > PetAdventureResult::ENTRIES ||
                (adventure->gold > 0 && adventure->items.size() >= PetAdventureResult::ENTRIES)) {
                MRV_LOG_WARNING(
                    "a pet outing brought %zu items and %d G; the list keeps five entries",
                    adventure->items.size(), adventure->gold);
            }
        }
        const PetAdventureNotice notice = PetAdventureNoticeOf(*adventure);
        // Without a result the stored one is emptied, so an earlier outing's items cannot turn up
        // later.
        m_adventure                     = notice.result.value_or(PetAdventureResult{});
        if (notice.box != nullptr) {
            hall::Box(1, notice.box);
        }
        if (notice.result) {
            // The slots of m_dialogs stay in place when a dialog is closed, so an open dialog is a
            // slot that is not null. The result waits in m_adventure, marked by
            // m_adventurePending, rather than opening over another dialog.
            const bool dialogOpen =
                std::any_of(m_dialogs.begin(), m_dialogs.end(),
                            [](const std::unique_ptr<CDialogBase>& d) { return d != nullptr; });
            if (dialogOpen) {
                m_adventurePending = 1;
            } else {
                ShowAdventureResult();
            }
        }
    }
    // Asked even after a refusal: the own record tells what the pet came back with.
    SendEmpty(MSG_PLAYER_INFO_REQUEST);
}

void CStateMatchRoom::ShowAdventureResult() {
    // Cleared before the dialog opens, so that one result is shown once.
    m_adventurePending = 0;
    OpenDialog(MatchDialog::Adventure,
               std::make_unique<CRiskResultDlg>(m_adventure.count, m_adventure.items));
}

// --- the own pet's action menu -------------------------------------------------------------------

void CStateMatchRoom::OpenMotionPopMenu() {
    // Picks gathered beforehand decide which pet was meant: the nearest by pet depth wins. The
    // menu opens just when that seat is the local player's, matched by nickname, and the pet's
    // kind has actions. Choosing then goes in two stages, first a row in OnMotionListClick, then a
    // button in OnMotionChosen.
    if (m_motionPicks.empty()) {
        return;
    }
    const int32_t seat =
        NearestPickedSeat(m_motionPicks, [this](int32_t s) -> std::optional<float> {
            // A seat without a figure has no depth and answers with nothing instead of a made-up
            // distance.
            const CRoomAvatar* const avatar = GetSeatAvatar(s);
            return avatar != nullptr ? std::optional<float>(avatar->petDepth) : std::nullopt;
        });
    // Used up even when no menu follows, so that old picks do not mix with the next click.
    m_motionPicks.clear();
    const CPlayerInfo* const player = SeatPlayer(seat);
    const CPlayerInfo* const local  = LocalPlayerRecord();
    if (player == nullptr || local == nullptr ||
        TextOf(player->nickname) != TextOf(local->nickname) || local->GetCarriedPet() == nullptr ||
        !HasPetActionMenu(local->GetCarriedPet()->kind) || player->GetCarriedPet() == nullptr ||
        UI() == nullptr) {
        return;
    }
    IUIHost& ui = *UI();
    try {
        const CScopedPack pack("Datas\\UI.bin");
        ui.CreatePopMenu(MOTION_LAYOUT);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the pet menu has no layout: %s", e.what());
        return;
    }
    m_motionButtonsBound = 0;  // a fresh menu: its buttons have no listener yet
    // The controls may outlive the room, so the listeners hold a weak reference instead of the
    // room itself. Once m_alive is gone, lock fails and the click does nothing.
    const std::weak_ptr<CStateMatchRoom* const> alive = m_alive;
    auto* const rows = ui.FindControlAs<Ctl2D::CCtlListCtrl>("dongzuobody");
    if (rows != nullptr) {
        SetLabelEdge(rows, MOTION_TEXT_COLOUR, MOTION_EDGE_STYLE);
        rows->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [alive](Ctl2D::CCtlEventSink*, int32_t row) {
                if (const auto room = alive.lock()) {
                    (*room)->OnMotionListClick(row);
                }
            }));
    }
    // All parts start hidden, since they appear in stages: the list now, the combo and its buttons
    // after a row is picked.
    for (const char* name : {"dongzuoxuanze", "combo", "Pop_Menu", "Pop_Button"}) {
        Show(name, false);
    }
    auto* const menu = ui.FindControlAs<Ctl2D::CCtlStatic>("Pop_Menu");
    if (menu == nullptr) {
        return;
    }
    menu->MoveToCursor();
    menu->Show(true);
    menu->Enable(true);
    Show("dongzuoxuanze", true);
    if (rows != nullptr) {
        rows->Show(true);
        // Emptied first because the row numbers carry meaning: row 0 is the pet's solo actions and
        // row 1 its interactive ones, and OnMotionListClick relies on that order.
        rows->DeleteAllItems();
        rows->AddItem(Gbk("单体动作").c_str());
        rows->AddItem(Gbk("交互动作").c_str());
        for (int32_t row = 0; row < 2; ++row) {
            rows->SetCellBold(row, 0, true);
            rows->SetCellColor(row, 0, MOTION_TEXT_COLOUR);
        }
    }
}

void CStateMatchRoom::OnMotionListClick(int32_t row) {
    Show("combo", true);
    Show("Pop_Menu", true);
    const CPlayerInfo* const local = LocalPlayerRecord();
    const CAvatarInfo* const pet   = local != nullptr ? local->GetCarriedPet() : nullptr;
    // The pet is looked up anew at each click, as the player may have stopped carrying it while
    // the menu was open.
    if ((row != 0 && row != 1) || pet == nullptr || UI() == nullptr) {
        return;
    }
    auto* const buttons = UI()->FindControlAs<Ctl2D::CCtlComboButton>("Pop_Button");
    if (buttons == nullptr) {
        return;
    }
    buttons->Show(true);
    if (m_motionButtonsBound == 0) {
        // Bound once per menu: a second row pick must not make one click send twice.
        const std::weak_ptr<CStateMatchRoom* const> alive = m_alive;
        buttons->m_onMemberClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [alive](Ctl2D::CCtlEventSink*, int32_t index) {
                if (const auto room = alive.lock()) {
                    (*room)->OnMotionChosen(index);
                }
            }));
        m_motionButtonsBound = 1;
    }
    // Filled again at each row pick, unlike the listener, because the buttons depend on both the
    // row and the pet.
    FillPetActionButtons(*buttons, *pet, row);
}

void CStateMatchRoom::OnMotionChosen(int32_t index) {
    // The button number is passed on as it is; the record that goes with it is the one current at
    // the time of the click.
    SendPetActionOfButton(LocalPlayerRecord(), index);
}
