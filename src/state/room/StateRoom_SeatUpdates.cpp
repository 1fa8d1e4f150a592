// The seats' small updates: a seat's suit, baby, pet mood and special-item flags, a pet's command
// word, the own title, record, ring seed and mail list, the room's gift-pack flag. Then the
// helpers the frame runs once the figures have moved: the overhead plates' drawing order, the
// figures' effects, the ring arrows and the task board.
//
// The one rule: each message is read whole before anything changes, and a seat number is checked
// before it indexes anything; a short message is logged and changes nothing.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/CtlEventSink.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlWindow.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/InterMotionTable.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/MailCache.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"

namespace {

// Applies small server messages to the room and draws their results, and runs the per-frame upkeep
// of the seats' figures. OnSeatUpdateMessage picks a handler by message id. A handler that reads
// fields takes them off the message in order, tests once that the message was complete, then
// writes the player or room record and, where there is one, the figure or label built from it.
// StepSeatHelpers is the separate entry for the frame: it reads the same records and figures to
// order the overhead plates and drive the effects, and keeps its last results so that unchanged
// controls are left alone.
constexpr uint8_t SEAT_FLAGS_UNCHANGED = 255;
constexpr int32_t CLOUD_SLOW_RATE      = 10;
constexpr int32_t CLOUD_FAST_RATE      = 20;
// Index into a player's worn items; UpdateSeatEffects looks up the item there to choose the
// cloud's rate.
constexpr size_t  SEAT_WORN_CLOUD_SLOT = 8;

constexpr const char* RING_ARROWS[] = {"nuvo_ring1_left", "nuvo_ring1_right", "nuvo_ring2_left",
                                       "nuvo_ring2_right"};

// Call it after the last read and before the first change, so that one test covers all the fields
// of a message.
bool SeatUpdateWhole(const CMsg& msg) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("room seat update %u came short; ignored", msg.GetID());
        return false;
    }
    return true;
}

// Takes exactly sizeof(T) bytes, so T must have the field's width in the message; a wrong type
// would shift the fields read after it. The value starts at zero, which keeps it defined when a
// read fills nothing.
template <class T>
T SeatRead(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

// The cloud's puffs a second for the item worn in slot 8; 0 for none.
int32_t CloudRate(int32_t item) {
    // Item 17537 gives 10 and item 21743 gives 20; an item not listed gives 0, on which
    // UpdateSeatEffects leaves the sparkles out.
    switch (item) {
        case 17379:
        case 17537:
            return CLOUD_SLOW_RATE;
        case 17380:
        case 17538:
        case 21743:
        case 21744:
            return CLOUD_FAST_RATE;
        default:
            return 0;
    }
}

// Without an instance manager or a net handler the message is dropped silently; callers get no
// sign of it.
void SendSeatUpdate(const CMsg& msg) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, 1);
    }
}

}  // namespace

// Insertion sort in place, starting from the order passed in, which must hold seat numbers below
// 16. With seat 0 at depth 5, seat 1 without a figure and seat 2 at depth 9, the order 0, 1, 2
// first becomes 1, 0, 2 and then 1, 2, 0.
void SortRoomOverheadOrder(std::array<uint8_t, 16>& order, const std::array<bool, 16>& hasFigure,
                           const std::array<float, 16>& headDepth) {
    // Goes before: no figure before a figure, then the deeper head.
    const auto before = [&](uint8_t a, uint8_t b) {
        if (hasFigure[a] != hasFigure[b]) {
            return !hasFigure[a];
        }
        // False both ways for two empty seats or two equal depths, so the sort leaves such a pair
        // in its previous order and the plates do not swap back and forth between frames.
        return hasFigure[a] && headDepth[a] > headDepth[b];
    };
    for (size_t i = 1; i < order.size(); ++i) {
        const uint8_t seat = order[i];
        size_t        j    = i;
        for (; j > 0 && before(seat, order[j - 1]); --j) {
            order[j] = order[j - 1];
        }
        order[j] = seat;
    }
}

// True means the id belongs here, even if the handler then ignored the message as short; false
// leaves the message to the caller.
bool CStateRoom::OnSeatUpdateMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_PLAYER_INFO:
            OnOwnInfoAck();
            return true;
        case MSG_MAIL_LIST:
            OnMailListAck(msg);
            return true;
        case MSG_ROOM_RING_SEED:
            OnRingSeedAck(msg);
            return true;
        case MSG_ROOM_GIFT_PACK_FLAG:
            OnGiftPackFlag(msg);
            return true;
        case MSG_SEAT_SUIT:
            OnSeatSuitChanged(msg);
            return true;
        case MSG_SEAT_BABY:
            OnSeatBabyChanged(msg);
            return true;
        case MSG_SEAT_PET_MOOD:
            OnSeatPetMood(msg);
            return true;
        case MSG_PET_COMMAND_WORD:
            OnPetCommandWord(msg);
            return true;
        case MSG_SEAT_SPECIAL_FLAGS:
            OnSeatSpecialItemFlags(msg);
            return true;
        case MSG_OWN_TITLE:
            OnOwnTitleAck(msg);
            return true;
        default:
            return false;
    }
}

// --- the own record, mail, ring seed and gift pack -----------------------------------------------

void CStateRoom::OnOwnInfoAck() {
    if (g_pRoomData != nullptr) {
        // The message itself is not passed on; only the pet at the own seat is refreshed.
        RefreshSeatPet(g_pRoomData->m_ownSeat, 1);
    }
}

void CStateRoom::OnMailListAck(CMsg& msg) {
    // Three outcomes: no value for a list that could not be read, otherwise whether it holds
    // unread mail. An unreadable list also leaves m_firstMailList set, so the next good one still
    // starts the item list.
    const std::optional<bool> unread = PutMailList(msg);
    if (!unread) {
        return;  // logged by the reader; the cache is as it was
    }
    // The flag keeps the buttons from being swapped again for later lists. A list with nothing
    // unread neither clears it nor puts the plain button back.
    if (*unread && m_newMail == 0) {
        m_newMail = 1;
        hall::Show("NotesButtonFlash", true);
        hall::Show("NotesButton", false);
    }
    if (m_firstMailList != 0) {
        // The first list after entering starts the own item list.
        m_firstMailList     = 0;
        const int32_t first = 0;
        CMsg          next(MSG_ITEM_LIST_NEXT);
        next.WriteData(&first, 4);
        SendSeatUpdate(next);
        SendSeatUpdate(CMsg(MSG_ITEM_LIST_MORE));
    }
}

void CStateRoom::OnRingSeedAck(CMsg& msg) {
    const int32_t result = SeatRead<int32_t>(msg);
    // The seed is read only after a result of 0. Reading it for a failure that carries just the
    // result would make the message count as short.
    const int32_t seed   = result == 0 ? SeatRead<int32_t>(msg) : 0;
    // Only the room's master keeps the seed; for other players the message is read and dropped.
    if (!SeatUpdateWhole(msg) || !IsMaster() || result != 0) {
        return;
    }
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        local->ringSeed = seed;
    }
}

void CStateRoom::OnGiftPackFlag(CMsg& msg) {
    const int32_t value = SeatRead<int32_t>(msg);
    if (SeatUpdateWhole(msg) && g_pRoomData != nullptr) {
        g_pRoomData->m_giftPackAllowed = value;
    }
}

// --- a seat's suit, baby, pet and flags
// ------------------------------------------------------------

void CStateRoom::OnSeatSuitChanged(CMsg& msg) {
    const uint8_t seat = SeatRead<uint8_t>(msg);
    const int32_t suit = SeatRead<int32_t>(msg);
    if (!SeatUpdateWhole(msg) || g_pRoomData == nullptr || !IsSeat(seat)) {
        return;
    }
    CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    if (player == nullptr) {
        return;
    }
    // The record is written before the figure is looked up, so a seat whose model is not there yet
    // still has the new suit in its record.
    player->suitCode           = suit;
    CRoomAvatar* const  avatar = GetSeatAvatar(seat);
    CAvatarModel* const model  = avatar != nullptr ? avatar->GetModel() : nullptr;
    if (model == nullptr) {
        return;
    }
    RedressFigure(*player, model, false);
}

void CStateRoom::OnSeatBabyChanged(CMsg& msg) {
    const uint8_t seat   = SeatRead<uint8_t>(msg);
    const int32_t babyId = SeatRead<int32_t>(msg);
    // Filled aside from the player's record: if the message proves short, this object is simply
    // freed and the present baby stays.
    auto          baby   = std::make_unique<CAvatarLook>();
    // An id of -1 means the seat has no baby, and no further fields are read.
    if (babyId != -1) {
        baby->babyId = babyId;
        msg >> baby->name;  // cut to the record's field on a whole character
        // These reads follow the message's order and widths: 4, 1, 2, 1 and 1 bytes, nine in all
        // after the name. Reordering them would mix up the values.
        baby->kind   = SeatRead<int32_t>(msg);
        baby->value1 = SeatRead<uint8_t>(msg);
        baby->value3 = SeatRead<int16_t>(msg);
        baby->value4 = SeatRead<uint8_t>(msg);
        baby->value5 = SeatRead<uint8_t>(msg);
    }
    if (!SeatUpdateWhole(msg) || g_pRoomData == nullptr || !IsSeat(seat)) {
        return;
    }
    CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    if (player == nullptr) {
        return;
    }
    player->babyId = babyId;
    if (babyId == -1) {
        player->SetBaby(nullptr);
        if (CRoomAvatar* const avatar = GetSeatAvatar(seat)) {
            avatar->DestroyBaby();
            avatar->ResetBabyExpression();
        }
        return;
    }
    // The record takes ownership here. This has to come before ShowSeatBaby, which fetches the
    // baby from the record.
    player->SetBaby(std::move(baby));
    ShowSeatBaby(seat, 1);
}

// A show of 1 rebuilds the figure's baby from the player's record; any other value removes it from
// the figure and leaves the record alone.
void CStateRoom::ShowSeatBaby(int32_t seat, uint8_t show) {
    CRoomAvatar* const avatar = GetSeatAvatar(seat);
    CPlayerInfo* const player = g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
    if (avatar == nullptr || player == nullptr) {
        return;
    }
    if (show != 1) {
        avatar->DestroyBaby();
        avatar->ResetBabyExpression();
        return;
    }
    if (player->GetBaby() == nullptr) {
        return;
    }
    // The former baby goes first, so a repeated call replaces it instead of adding a second one.
    // The new look is then set before CreateBaby is called.
    avatar->DestroyBaby();
    avatar->ResetBabyExpression();
    avatar->SetBaby(player->GetBaby());
    avatar->CreateBaby();
    if (CAvatarModel* const model = avatar->GetModel();
        model != nullptr && g_pMotionLib != nullptr) {
        model->PlayMotion(g_pMotionLib->GetRandomMotion(0, player->gender != 0), 1, 0, 0, 0, -1,
                          -1);
    }
    CAvatarModel* const babyModel = avatar->GetBabyModel();
    // Only a model without a parent is hung on the scene's root; one already placed in the scene
    // is not added a second time.
    if (babyModel != nullptr && babyModel->GetParent() == nullptr && g_pSceneMgr != nullptr) {
        g_pSceneMgr->GetRoot()->AddChild(babyModel);
    }
}

void CStateRoom::OnSeatPetMood(CMsg& msg) {
    const uint8_t      seat     = SeatRead<uint8_t>(msg);
    const uint16_t     mood     = SeatRead<uint16_t>(msg);
    const uint16_t     fullness = SeatRead<uint16_t>(msg);
    // A number that is no seat gives a null figure without any lookup, so the single test below
    // covers a bad seat, an empty one and a short message. The mood goes to the figure only, not
    // to the player's record.
    CRoomAvatar* const avatar   = IsSeat(seat) ? GetSeatAvatar(seat) : nullptr;
    if (!SeatUpdateWhole(msg) || avatar == nullptr) {
        return;
    }
    avatar->ShowPetMood(mood, fullness);
}

void CStateRoom::OnPetCommandWord(CMsg& msg) {
    std::string nickname;
    msg >> nickname;
    // Read and discarded: the index stands behind this field, and skipping the read would take the
    // index from the wrong byte.
    SeatRead<int32_t>(msg);
    const uint8_t index = SeatRead<uint8_t>(msg);
    if (!SeatUpdateWhole(msg) || g_pRoomData == nullptr) {
        return;
    }
    // The message names the player, not the seat. The search is bounded by PLAY_SEATS, and a
    // negative result means no such seat.
    const int32_t seat = SeatOfNickname(nickname, PLAY_SEATS);
    if (seat < 0) {
        return;
    }
    const CAvatarInfo* const pet    = g_pRoomData->GetSeatPlayer(seat)->GetCarriedPet();
    CRoomAvatar* const       avatar = GetSeatAvatar(seat);
    // Stays null when no pet is carried or the pet's kind has no word for the index; nothing is
    // said then.
    const char* const        word   = pet != nullptr ? PetActionWord(pet->kind, index) : nullptr;
    if (avatar != nullptr && word != nullptr) {
        avatar->OnPetCommandWord(Gbk(word));
    }
}

void CStateRoom::OnSeatSpecialItemFlags(CMsg& msg) {
    struct Entry {
        uint8_t marker, flag0, flag6;
    };
    // The message carries three bytes for every seat, occupied or not: 48 bytes for the 16 seats.
    // All are read before the first record changes.
    std::array<Entry, SEATS> entries{};
    for (Entry& e : entries) {
        e.marker = SeatRead<uint8_t>(msg);
        e.flag0  = SeatRead<uint8_t>(msg);
        e.flag6  = SeatRead<uint8_t>(msg);
    }
    if (!SeatUpdateWhole(msg) || g_pRoomData == nullptr) {
        return;
    }
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        const Entry&       e      = entries[seat];
        CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        // A marker of 255 keeps the seat's flags as they are; any other marker lets both flags
        // through, zeros included.
        if (e.marker == SEAT_FLAGS_UNCHANGED || player == nullptr) {
            continue;
        }
        player->specialFlags[0] = e.flag0;
        player->specialFlags[6] = e.flag6;
        // The carried pet holds its own copy of the seventh flag, so both must be written
        // together.
        if (CAvatarInfo* const pet = player->GetCarriedPet()) {
            pet->displayByte = e.flag6;
        }
    }
}

void CStateRoom::OnOwnTitleAck(CMsg& msg) {
    const uint8_t result = SeatRead<uint8_t>(msg);
    const uint8_t title  = result == 0 ? SeatRead<uint8_t>(msg) : 0;
    if (!SeatUpdateWhole(msg) || result != 0 || g_pRoomData == nullptr) {
        return;
    }
    const int32_t      seat   = g_pRoomData->m_ownSeat;
    CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    if (player == nullptr) {
        return;
    }
    player->titleByte             = title;
    Ctl2D::CCtlLabel* const label = GetOverheadLabel(seat, 2);
    if (label == nullptr) {
        return;
    }
    // A shown achievement stands where the title's text would: the plate takes the colours only.
    const bool headEffect =
        std::any_of(std::begin(player->badgeIds), std::end(player->badgeIds),
                    [](int32_t effect) { return effect != -1; });
    // ShowSeatTitle may change the label's text and place as well as its colours, so both are
    // saved beforehand and put back when any badge id is other than -1.
    const std::string keptText = label->GetText();
    const float       keptX = label->m_x, keptY = label->m_y;
    ShowSeatTitle(*player, seat);
    label->SetFontWeight(700);
    if (headEffect) {
        label->SetText(keptText);
        label->m_x = keptX;
        label->m_y = keptY;
    }
}

// --- the frame's helpers
// ---------------------------------------------------------------------------

void CStateRoom::StepSeatHelpers() {
    SortOverheadPanels();
    UpdateSeatEffects();
    if (m_nextState == -1) {
        ShowRingArrows(IsMaster());  // a closing room leaves them as they are
    }
    if (IsOwnHouse()) {
        AnimateTaskBoard(m_taskState);
    }
}

void CStateRoom::SortOverheadPanels() {
    std::array<bool, SEATS>  hasFigure{};
    std::array<float, SEATS> depth{};
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        hasFigure[seat] = m_seatAvatars[seat] != nullptr;
        // The 0 for an empty seat is only a filler: the sort compares depths just between two
        // seats with figures.
        depth[seat]     = hasFigure[seat] ? m_seatAvatars[seat]->avatarDepth : 0.0f;
    }
    SortRoomOverheadOrder(m_overheadOrder, hasFigure, depth);
    // Skips the re-linking while the order is the one last linked. Clearing m_orderLinked forces
    // it even for an unchanged order.
    if (m_orderLinked != 0 && m_linkedOrder == m_overheadOrder) {
        return;
    }
    // Re-linked at the head of their parent, the first of the order drawn first.
    for (int32_t i = SEATS - 1; i >= 0; --i) {
        // Going from last to first leaves the order's first panel at the head. For an order ending
        // in 1, 2, 0 the panels go in as 0, 2, 1, and the list then reads 1, 2, 0.
        Ctl2D::CCtlWindow* const panel  = m_overheads[m_overheadOrder[i]].panel.get();
        Ctl2D::CCtlWindow* const parent = panel != nullptr ? panel->GetParent() : nullptr;
        if (parent == nullptr) {
            continue;
        }
        // The parent was fetched above because the panel is detached here before it is added
        // again.
        panel->RemoveFromParent();
        parent->AddChild(panel);
    }
    m_linkedOrder = m_overheadOrder;
    m_orderLinked = 1;
}

void CStateRoom::UpdateSeatEffects() {
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        CRoomAvatar* const avatar = m_seatAvatars[seat].get();
        if (avatar == nullptr) {
            continue;
        }
        avatar->UpdateTimedEffect();
        avatar->UpdateHandTrail();
        avatar->UpdateTrail();
        const CPlayerInfo* const player =
            g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
        // A seat without a player record counts as rate 0, as does an item without a cloud; the
        // figure's other effects have already run by then.
        const int32_t rate = player != nullptr ? CloudRate(player->worn[SEAT_WORN_CLOUD_SLOT]) : 0;
        if (rate != 0) {
            avatar->UpdateSparkles(rate);
        }
    }
}

void CStateRoom::ShowRingArrows(bool visible) {
    // Compares with the state last set here, not with the controls. Code that shows or hides the
    // arrows elsewhere must keep m_ringArrowsShown in step, or the next call may return without
    // effect.
    if (m_ringArrowsShown == (visible ? 1 : 0)) {
        return;  // the controls are found once a change comes, not every frame
    }
    m_ringArrowsShown = visible ? 1 : 0;
    for (const char* name : RING_ARROWS) {
        hall::Show(name, visible);
    }
}
