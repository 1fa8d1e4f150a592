// The three messages that carry whole player descriptions into the room's seats: the entry
// reply (3003), the newcomer broadcast (3004) and the room snapshot (3014). Seat records are
// read whole first; each then lands in the player manager's record of its nickname.

#include <algorithm>
#include <initializer_list>
#include <memory>

#include <utility>

#include "RoomData.h"
#include "RoomData_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"

namespace {

// The pet record's 13 item slots in the order they travel.
constexpr int kPetWireSlots[PET_ITEM_SLOTS] = {0, 1, 9, 2, 4, 5, 8, 11, 3, 10, 7, 6, 12};
// Base parts 2, 3, 4 and 6 of the six (hair, coat, pants, shoes).
constexpr int kSeatBaseParts[4] = {1, 2, 3, 5};

constexpr int kFlagSeesaw     = 22;  // 26393: the entry reply's list leaves it out
constexpr int kFlagWaistA     = 14;
constexpr int kFlagWaistB     = 17;  // the newcomer broadcast files 27737 and 27738 under 14
// WearSeatItems empties the first 21 entries of worn before a record's items go on; an entry at
// index 21 or above is not touched by that fill.
constexpr int kNamedWornSlots = 21;

// Guards a count read from the message before anything is sized or looped by it. The remaining
// bytes are divided by the entry size, so a large count cannot overflow a product: with 23 bytes
// left and 5 per entry, 4 entries fit and 5 do not. A count of zero fits even at the end of the
// message.
bool SeatCountFits(CMsg& msg, int32_t count, size_t entryBytes, const char* what) {
    if (count >= 0 && static_cast<size_t>(count) <= msg.GetRemaining() / entryBytes) {
        return true;
    }
    MRV_LOG_WARNING("room message %u promises %d %s, %zu bytes remain", msg.GetID(), count, what,
                    msg.GetRemaining());
    // The buffer is one byte longer than what remains, so the read asks for more than the message
    // holds. Callers that test IsBad() then see the failure as well as those that look at the
    // return value.
    std::vector<uint8_t> rest(msg.GetRemaining() + 1);
    msg.ReadData(rest.data(), rest.size());  // marks the message short
    return false;
}

// Copies the plain fields of a freshly read seat record onto the player manager's record.
// Nickname, location, worn items, base parts, pet, baby and seatValueH are left out, because
// ApplySeatRecord and ApplyHouseResident handle those themselves where they apply. A plain field
// newly read in RoomReadSeat must be added here too, or players the manager already knows will
// keep their old value.
void CopySeatFields(CPlayerInfo& to, const CPlayerInfo& from) {
    to.level        = from.level;
    to.profileByteA = from.profileByteA;
    to.gender       = from.gender;
    to.inputDevice  = from.inputDevice;
    to.teamByte     = from.teamByte;
    to.readyByte    = from.readyByte;
    to.bodyClass    = from.bodyClass;
    to.skinTone     = from.skinTone;
    to.formByte     = from.formByte;
    to.facingByte   = from.facingByte;
    to.moveState    = from.moveState;
    std::copy(std::begin(from.position), std::end(from.position), std::begin(to.position));
    to.hasFamily = from.hasFamily;
    std::copy(std::begin(from.familyName), std::end(from.familyName), std::begin(to.familyName));
    to.familyEmblem     = from.familyEmblem;
    to.profileByteB     = from.profileByteB;
    to.photoStickerCode = from.photoStickerCode;
    to.rainbowCardCode  = from.rainbowCardCode;
    to.specialItemCode  = from.specialItemCode;
    to.titleByte        = from.titleByte;
    to.level80Points    = from.level80Points;
    to.admiration       = from.admiration;
    to.seatValueE       = from.seatValueE;
    to.suitCode         = from.suitCode;
    to.profileByteF     = from.profileByteF;
    to.furnitureSeat    = from.furnitureSeat;
}

// The player manager's record of a seat record's nickname, added when missing: a newcomer's from
// its first fields with the presence flag, an entry's from the whole fresh record.
CPlayerInfo* FindOrAddSeatPlayer(const RoomSeatWire& r, bool newcomer) {
    const std::string_view nickname = TextOf(r.fresh.nickname);
    CPlayerInfo*           player   = g_pPlayerInfoMgr->FindPlayer(nickname);
    if (player != nullptr) {
        if (newcomer) {
            // A known player gets nothing but the presence flag here; the other fields follow when
            // the caller copies the seat record over.
            player->isPresent = 1;
        }
        return player;
    }
    if (newcomer) {
        CPlayerInfo added;
        SetText(added.nickname, nickname);
        added.level        = r.fresh.level;
        added.profileByteA = r.fresh.profileByteA;
        added.isPresent    = 1;
        g_pPlayerInfoMgr->AddPlayer(added, false, false);
    } else {
        g_pPlayerInfoMgr->AddPlayer(r.fresh, false, false);
    }
    // AddPlayer was handed a local or the wire record, so the manager's own record is looked up
    // again. The result can be null, and both callers test for it.
    return g_pPlayerInfoMgr->FindPlayer(nickname);
}

bool WearsOneOf(const std::vector<int32_t>& codes, std::initializer_list<int32_t> list) {
    return std::any_of(codes.begin(), codes.end(), [list](int32_t code) {
        return std::find(list.begin(), list.end(), code) != list.end();
    });
}

// The house resident records' lists differ from the snapshot's in a few flags.
void WearHouseFlags(CPlayerInfo& player, const std::vector<int32_t>& codes, SeatMsg kind) {
    constexpr int kFlagHouseWings        = 5;
    constexpr int kFlagBroomB            = 8;
    constexpr int kFlagHorns             = 15;
    constexpr int kFlagHornsB            = 16;
    // This flag is written both ways, so it replaces whatever WearItem left there. The entry-only
    // flags below are changed just when a listed code is worn and otherwise keep what WearItem
    // set.
    player.specialFlags[kFlagHouseWings] = WearsOneOf(codes, {11114, 11115}) ? 1 : 0;
    if (kind == SeatMsg::HouseEntry) {
        if (WearsOneOf(codes, {21768, 21770})) {
            player.specialFlags[0] = 1;
        }
        if (WearsOneOf(codes, {29973, 29974})) {
            // Codes 29973 and 29974 count under flag 15 in this message, so 16 is cleared as 15 is
            // raised.
            player.specialFlags[kFlagHornsB] = 0;
            player.specialFlags[kFlagHorns]  = 1;
        }
    } else {
        player.specialFlags[kFlagBroomB] = WearsOneOf(codes, {17358, 17362}) ? 1 : 0;
    }
}

// Rebuilds a player's outfit from a record's item codes. The order matters: old slots and flags
// are cleared, the items are worn, and then the flags are corrected for the kind of message.
// Corrections made before the loop could be undone by WearItem.
void WearSeatItems(CPlayerInfo& player, const std::vector<int32_t>& codes, SeatMsg kind) {
    std::fill(player.worn, player.worn + kNamedWornSlots, ITEM_CODE_EMPTY);
    // Without this, a flag raised by an item the player has since taken off would outlive the
    // item.
    std::fill(std::begin(player.specialFlags), std::end(player.specialFlags), uint8_t{0});
    for (const int32_t code : codes) {
        if (code == ITEM_CODE_EMPTY) {
            continue;
        }
        player.WearItem(code, FindDressInfo(code).partKind);
    }
    if (kind == SeatMsg::Entry) {
        // Cleared after the loop, so that the flag stays down even when a worn item raised it.
        player.specialFlags[kFlagSeesaw] = 0;
    } else if (kind == SeatMsg::Entered && player.specialFlags[kFlagWaistB] != 0) {
        player.specialFlags[kFlagWaistB] = 0;
        player.specialFlags[kFlagWaistA] = 1;
    }
    if (IsHouseSeatMsg(kind)) {
        WearHouseFlags(player, codes, kind);
    }
}

}  // namespace

// Reads a counted list of value and slot pairs, five bytes each. Slots travel numbered from 1, so
// a pair naming slot 3 lands in slots[2]. Slots that are not named stay -1, and if a slot is named
// twice the later value wins. A count of zero gives present = false with all six at -1; false is
// returned when the count cannot fit.
bool RoomReadSixSlots(CMsg& msg, bool& present, std::array<int32_t, 6>& slots) {
    const int32_t count = RoomRead<int32_t>(msg);
    if (!SeatCountFits(msg, count, 5, "six-slot entries")) {
        return false;
    }
    present = count != 0;
    slots.fill(-1);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t value = RoomRead<int32_t>(msg);
        const uint8_t slot  = RoomRead<uint8_t>(msg);
        // A pair naming slot 0 or one above 6 is dropped, but its five bytes have been read by
        // now, so the next pair still starts in the right place.
        if (slot >= 1 && slot <= 6) {
            slots[slot - 1] = value;
        }
    }
    return true;
}

// Fills a pet from the message without its id, which RoomReadSeat reads first to learn whether a
// pet follows. Nothing here tests for a short message; RoomReadSeat does that at its end.
void RoomReadPet(CMsg& msg, CAvatarInfo& pet) {
    msg >> pet.name;
    pet.kind = RoomRead<int32_t>(msg);
    msg >> pet.expiryText;
    // The profile's pet order without its id and tail: shown, level, experience, the three
    // stats, growth stage.
    pet.state      = RoomRead<uint8_t>(msg);
    pet.level      = RoomRead<uint8_t>(msg);
    pet.experience = RoomRead<int32_t>(msg);
    pet.hunger     = RoomRead<int16_t>(msg);
    pet.mood       = RoomRead<int16_t>(msg);
    pet.vigour     = RoomRead<int16_t>(msg);
    pet.stage      = RoomRead<uint8_t>(msg);
    for (const int slot : kPetWireSlots) {
        // The table turns travel order into slot order: the third code read goes to items[9] and
        // the ninth to items[3].
        pet.items[slot] = RoomRead<int32_t>(msg);
    }
}

void RoomReadBaby(CMsg& msg, CAvatarLook& baby) {
    msg >> baby.name;
    baby.kind   = RoomRead<int32_t>(msg);
    baby.value1 = RoomRead<uint8_t>(msg);
    baby.value3 = RoomRead<int16_t>(msg);
    baby.value4 = RoomRead<uint8_t>(msg);
    baby.value5 = RoomRead<uint8_t>(msg);
}

// Reads one seat record in wire order into r and touches no shared state, so a caller can drop the
// record when this returns false. The kind decides which fields are present: house records have no
// team, ready, play item or status item fields, and the snapshot alone has seatValueI. Reading a
// field the kind lacks would shift everything after it. On false, r may be half filled.
bool RoomReadSeat(CMsg& msg, RoomSeatWire& r, SeatMsg kind) {
    CPlayerInfo& p = r.fresh;
    msg >> p.nickname;
    p.level        = RoomRead<int16_t>(msg);
    p.profileByteA = RoomRead<uint8_t>(msg);
    p.gender       = RoomRead<uint8_t>(msg);
    p.inputDevice  = InputDeviceFromWire(RoomRead<uint8_t>(msg));
    // House records go straight from the input device to the body class. The two fields keep their
    // defaults in r.fresh, which is why ApplyHouseResident saves and restores the player's own
    // values.
    if (!IsHouseSeatMsg(kind)) {
        p.teamByte  = RoomRead<uint8_t>(msg);
        p.readyByte = RoomRead<uint8_t>(msg);
    }
    p.bodyClass    = RoomRead<uint8_t>(msg);
    p.skinTone     = RoomRead<uint8_t>(msg);
    p.formByte     = RoomRead<uint8_t>(msg);
    p.facingByte   = RoomRead<uint8_t>(msg);
    p.moveState    = RoomRead<uint8_t>(msg);
    for (float& v : p.position) {
        v = RoomRead<float>(msg);
    }
    p.hasFamily = RoomRead<uint8_t>(msg);
    msg >> p.familyName;
    p.familyEmblem     = RoomRead<int16_t>(msg);
    p.profileByteB     = RoomRead<uint8_t>(msg);
    p.photoStickerCode = RoomRead<int32_t>(msg);
    p.rainbowCardCode  = RoomRead<int32_t>(msg);
    p.specialItemCode  = RoomRead<int32_t>(msg);
    p.titleByte        = RoomRead<uint8_t>(msg);
    p.level80Points    = RoomRead<int32_t>(msg);
    (IsHouseSeatMsg(kind) ? p.seatValueH : p.admiration) = RoomRead<int32_t>(msg);
    p.seatValueE       = RoomRead<int32_t>(msg);
    p.suitCode         = RoomRead<int32_t>(msg);
    p.profileByteF     = RoomRead<uint8_t>(msg);
    p.furnitureSeat    = RoomRead<uint8_t>(msg);
    for (int32_t& part : r.baseParts) {
        part = RoomRead<int32_t>(msg);
    }
    const int32_t worn = RoomRead<int32_t>(msg);
    // Checked before the resize, so that a negative or oversized count never becomes an
    // allocation. Each code takes four bytes.
    if (!SeatCountFits(msg, worn, 4, "worn items")) {
        return false;
    }
    r.worn.resize(static_cast<size_t>(worn));
    for (int32_t& code : r.worn) {
        code = RoomRead<int32_t>(msg);
    }
    r.petId = RoomRead<int32_t>(msg);
    // An id of -1 means that no pet description follows; r.pet then stays null and the baby id
    // comes next.
    if (r.petId != -1) {
        r.pet = std::make_unique<CAvatarInfo>();
        RoomReadPet(msg, *r.pet);
    }
    r.babyId = RoomRead<int32_t>(msg);
    if (r.babyId != -1) {
        r.baby         = std::make_unique<CAvatarLook>();
        // RoomReadBaby does not read the id, so it is stored here.
        r.baby->babyId = r.babyId;
        RoomReadBaby(msg, *r.baby);
    }
    r.angel = RoomRead<uint8_t>(msg);
    // A house record ends with the six slots, so the fields below must not be read for it.
    if (IsHouseSeatMsg(kind)) {
        return RoomReadSixSlots(msg, r.hasSixSlots, r.sixSlots) && !msg.IsBad();
    }
    r.playItemC = RoomRead<uint8_t>(msg);
    r.playItemA = RoomRead<uint8_t>(msg);
    r.playItemB = RoomRead<uint8_t>(msg);
    if (!RoomReadSixSlots(msg, r.hasSixSlots, r.sixSlots)) {
        return false;
    }
    // This value sits between the six slots and the status items, and is present in the snapshot
    // alone.
    if (kind == SeatMsg::Snapshot) {
        r.seatValueI = RoomRead<int32_t>(msg);
    }
    for (int32_t& code : r.statusItems) {
        code = RoomRead<int32_t>(msg);
    }
    return !msg.IsBad();
}

// Reads one entry for each of the ROOM_SEATS seats, with no count in front. Each has a seat number
// and a state, and a full record follows just when the state is SEAT_OCCUPIED; for other states
// the record pointer stays null. Entries are stored by position, and ApplySeatEntries later checks
// the seat number against it.
bool RoomReadSeatEntries(CMsg& msg, RoomSeatEntries& entries, SeatMsg kind) {
    for (int i = 0; i < ROOM_SEATS; ++i) {
        entries.seats[i]  = RoomRead<uint8_t>(msg);
        entries.states[i] = RoomRead<int32_t>(msg);
        if (entries.states[i] == SEAT_OCCUPIED) {
            entries.records[i] = std::make_unique<RoomSeatWire>();
            if (!RoomReadSeat(msg, *entries.records[i], kind)) {
                return false;
            }
        }
        // Catches an entry without a record that ran off the end, since RoomReadSeat tests the
        // message for occupied seats alone.
        if (msg.IsBad()) {
            return false;
        }
    }
    return true;
}

// Carries one seat record into the player manager's record of that nickname and returns that
// record, or null when there is no manager or no record could be found or added. The pet and baby
// are moved out of r, so a record can be applied once. The own flag matters for the pet alone.
CPlayerInfo* CRoomData::ApplySeatRecord(RoomSeatWire& r, SeatMsg kind, bool own) {
    if (g_pPlayerInfoMgr == nullptr) {
        return nullptr;
    }
    const std::string_view nickname = TextOf(r.fresh.nickname);
    CPlayerInfo* const     player   = FindOrAddSeatPlayer(r, kind == SeatMsg::Entered);
    if (kind == SeatMsg::Entered) {
        // A newcomer missing from the manager was added with little more than a name and level, so
        // the full description is requested as well.
        g_pPlayerInfoMgr->RequestPlayerInfo(nickname);
    }
    if (player == nullptr) {
        MRV_LOG_WARNING("seat record of %.*s found no player record", static_cast<int>(nickname.size()),
                        nickname.data());
        return nullptr;
    }
    CopySeatFields(*player, r.fresh);
    // Takes the room number as it stands now; the entry and snapshot handlers call ApplyRoomBlock
    // before they apply seats.
    player->locationByte = m_roomNumber;
    for (size_t i = 0; i < r.baseParts.size(); ++i) {
        // The four parts go to indexes 1, 2, 3 and 5, so the first read lands in baseParts[1] and
        // the fourth in baseParts[5]. Indexes 0 and 4 are not set from the record.
        player->baseParts[kSeatBaseParts[i]] = r.baseParts[i];
    }
    WearSeatItems(*player, r.worn, kind);

    player->carriedPetId = r.petId;
    if (r.petId == -1) {
        player->ClearCarriedPet();
        // The local player's record is cleared too, so that both agree that no pet is carried.
        if (own && LocalPlayerRecord() != nullptr) {
            LocalPlayerRecord()->ClearCarriedPet();
        }
    } else if (!own && r.pet != nullptr) {
        // Another player's pet goes into slot 0 and is then marked as carried from there. For the
        // player's own seat the pet description is not installed; just carriedPetId is taken from
        // the record.
        player->SetPet(0, std::move(r.pet));
        player->SetCarriedPet(0);
    }
    player->babyId = r.babyId;
    // With a babyId of -1 there is no baby to set, and SetBaby is not called; the id above is what
    // records that none is present.
    if (r.baby != nullptr) {
        player->SetBaby(std::move(r.baby));
    }
    player->angelByte = r.angel;
    player->playItemC = r.playItemC;
    player->playItemA = r.playItemA;
    player->playItemB = r.playItemB;
    // The flag is raised here but not lowered, while the slots below are overwritten on every
    // call, with -1 where nothing was sent.
    if (r.hasSixSlots) {
        player->sixSlotFlag = 1;
    }
    std::copy(r.sixSlots.begin(), r.sixSlots.end(), player->sixSlots);
    // The other kinds do not carry this value, so copying it for them would replace the player's
    // value with the record's default.
    if (kind == SeatMsg::Snapshot) {
        player->seatValueI = r.seatValueI;
    }
    std::copy(r.statusItems.begin(), r.statusItems.end(), player->statusItems);
    // Runs after the base parts and worn items have been set, so that it works on the finished
    // outfit.
    player->FillDefaultParts();
    return player;
}

void CRoomData::ApplySeatEntries(RoomSeatEntries& entries, SeatMsg kind) {
    for (int i = 0; i < ROOM_SEATS; ++i) {
        // Entry i must name seat i. One that does not is skipped whole, and that seat keeps its
        // earlier state and player.
        if (entries.seats[i] != i) {
            MRV_LOG_WARNING("room seat entry %d names seat %u; skipped", i, entries.seats[i]);
            continue;
        }
        const int32_t state = entries.states[i];
        m_seatStates[i]     = state;
        if (state == SEAT_OPEN || state == SEAT_CLOSED) {
            m_seatPlayers[i] = nullptr;
        } else if (state == SEAT_OCCUPIED && entries.records[i] != nullptr) {
            RoomSeatWire& record = *entries.records[i];
            // The entry reply finds the player's own record by seat number, the other kinds by
            // nickname.
            const bool    own    = kind == SeatMsg::Entry ? i == m_ownSeat
                                                          : IsOwnNickname(record.fresh.nickname);
            // The result can be null while the state already says occupied, so an occupied seat
            // does not guarantee a player pointer.
            m_seatPlayers[i] = ApplySeatRecord(record, kind, own);
        }
    }
}

// Handles the reply to entering a room. The whole reply is read and checked before any member
// changes, so a short or contradictory one leaves the current room as it was and returns false
// without sending the done message. A nonzero result changes nothing here, but still sends that
// message and returns true.
bool CRoomData::OnIntoRoomAck(CMsg& msg) {
    const int32_t result = RoomRead<int32_t>(msg);
    if (result == 0) {
        RoomBlockWire block;
        block.roomNumber = RoomRead<uint8_t>(msg);
        RoomReadBlockRest(msg, block);
        const uint8_t randomScene = RoomRead<uint8_t>(msg);
        const int32_t ring1       = RoomRead<int32_t>(msg);
        const int32_t ring2       = RoomRead<int32_t>(msg);
        const int32_t seed        = RoomRead<int32_t>(msg);
        RoomReadHousePart(msg, block, true);
        RoomSeatEntries entries;
        if (msg.IsBad() || !RoomReadSeatEntries(msg, entries, SeatMsg::Entry) || msg.IsBad()) {
            MRV_LOG_WARNING("room entry reply came short; ignored");
            return false;
        }
        // Each seat comes once; a reply that names one twice is no room's (all zeros names
        // seat 0 sixteen times) and would empty the room the player is in.
        std::array<bool, ROOM_SEATS> named{};
        for (const uint8_t seat : entries.seats) {
            // The range test comes first because the seat number indexes named. std::exchange
            // marks the seat and returns the earlier mark: false the first time a seat is named,
            // true the second.
            if (seat < ROOM_SEATS && std::exchange(named[seat], true)) {
                MRV_LOG_WARNING("room entry reply names seat %u twice; ignored", unsigned(seat));
                return false;
            }
        }
        m_lastRawRoomKind = block.rawRoomKind;
        m_ring1           = ItemCodeToRing(ring1);
        m_ring2           = ItemCodeToRing(ring2);
        // The room block is applied before the seats, because ApplySeatEntries reads m_ownSeat and
        // m_roomNumber.
        ApplyRoomBlock(block, false);
        m_randomScene = randomScene;
        if (CPlayerInfo* const local = LocalPlayerRecord(); local != nullptr) {
            local->ringSeed = seed;
        }
        ApplyHousePart(block);
        ApplySeatEntries(entries, SeatMsg::Entry);
    }
    // The server holds the room's other messages until the entry reply is read.
    GameSend(CMsg(MSG_ROOM_ENTER_DONE), 1);
    return true;
}

void CRoomData::OnIntoRoomBCAck(CMsg& msg) {
    const uint8_t master = RoomRead<uint8_t>(msg);
    const uint8_t seat   = RoomRead<uint8_t>(msg);
    RoomSeatWire  record;
    if (!RoomReadSeat(msg, record, SeatMsg::Entered) || msg.IsBad()) {
        MRV_LOG_WARNING("room newcomer broadcast came short; ignored");
        return;
    }
    // The master seat is taken over once the record has been read whole, even if the newcomer's
    // seat number is rejected just below.
    m_masterSeat = master;
    if (!IsSeat(seat)) {
        MRV_LOG_WARNING("room newcomer broadcast names seat %u; ignored", seat);
        return;
    }
    CPlayerInfo* const player =
        ApplySeatRecord(record, SeatMsg::Entered, IsOwnNickname(record.fresh.nickname));
    // The seat is filled and marked occupied together, and just when a player record exists;
    // otherwise both keep their old values.
    if (player != nullptr) {
        m_seatPlayers[seat] = player;
        m_seatStates[seat]  = SEAT_OCCUPIED;
    }
}

// Replaces the room's state from a full snapshot. It follows the entry reply's layout without the
// result, rings and seed, and adds three trailing fields. Everything is read before anything is
// applied, so a short snapshot changes nothing.
void CRoomData::OnRoomSnapshot(CMsg& msg) {
    RoomBlockWire block;
    block.roomNumber = RoomRead<uint8_t>(msg);
    // With ROOM_NONE the handler stops here and leaves the current room state untouched.
    if (block.roomNumber == ROOM_NONE) {
        return;
    }
    RoomReadBlockRest(msg, block);
    const uint8_t randomScene = RoomRead<uint8_t>(msg);
    RoomReadHousePart(msg, block, true);
    RoomSeatEntries entries;
    if (msg.IsBad() || !RoomReadSeatEntries(msg, entries, SeatMsg::Snapshot)) {
        MRV_LOG_WARNING("room snapshot came short; ignored");
        return;
    }
    const uint8_t reward   = RoomRead<uint8_t>(msg);
    // The material byte is in the message just when reward is 0. Otherwise the current value is
    // taken, so the assignment further down leaves it unchanged; reading a byte regardless would
    // swallow the gift byte.
    const uint8_t material = reward == 0 ? RoomRead<uint8_t>(msg) : m_alchemyMaterial;
    const uint8_t gift     = RoomRead<uint8_t>(msg);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("room snapshot came short; ignored");
        return;
    }
    ApplyRoomBlock(block, true);
    m_randomScene = randomScene;
    ApplyHousePart(block);
    ApplySeatEntries(entries, SeatMsg::Snapshot);
    m_alchemyMaterial = material;
    m_babyGiftNotice  = gift;
    m_modeFlag7522    = 0;
}

// The house counterpart of ApplySeatRecord, a free function that touches no room state. It sets no
// location, play items or status items, and makes no distinction for the player's own record. As
// there, the pet and baby are moved out of r.
CPlayerInfo* ApplyHouseResident(RoomSeatWire& r, SeatMsg kind) {
    if (g_pPlayerInfoMgr == nullptr) {
        return nullptr;
    }
    // As a room newcomer's record, but the full description is not asked for.
    const std::string_view nickname = TextOf(r.fresh.nickname);
    CPlayerInfo* const     player   = FindOrAddSeatPlayer(r, kind == SeatMsg::HouseEntered);
    if (player == nullptr) {
        MRV_LOG_WARNING("house resident %.*s found no player record",
                        static_cast<int>(nickname.size()), nickname.data());
        return nullptr;
    }
    // CopySeatFields would overwrite these three with the defaults of a record that never carried
    // them, so they are saved first and put back after.
    const uint8_t team = player->teamByte, ready = player->readyByte;
    const int32_t admiration = player->admiration;
    CopySeatFields(*player, r.fresh);
    player->teamByte   = team;  // not in the house records
    player->readyByte  = ready;
    player->admiration = admiration;
    // House records send this value where room records send admiration. CopySeatFields does not
    // copy it, so it is set here.
    player->seatValueH = r.fresh.seatValueH;
    for (size_t i = 0; i < r.baseParts.size(); ++i) {
        player->baseParts[kSeatBaseParts[i]] = r.baseParts[i];
    }
    WearSeatItems(*player, r.worn, kind);
    player->carriedPetId = r.petId;
    if (r.petId == -1 || r.pet == nullptr) {
        player->ClearCarriedPet();
    } else {
        player->SetPet(0, std::move(r.pet));
        player->SetCarriedPet(0);
    }
    player->babyId = r.babyId;
    if (r.baby != nullptr) {
        player->SetBaby(std::move(r.baby));
    }
    player->angelByte = r.angel;
    if (r.hasSixSlots) {
        player->sixSlotFlag = 1;
    }
    std::copy(r.sixSlots.begin(), r.sixSlots.end(), player->sixSlots);
    player->FillDefaultParts();
    return player;
}
