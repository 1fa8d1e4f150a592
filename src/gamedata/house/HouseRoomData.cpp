// The shared house's record and its messages. Pot numbers come 1-6 on the wire (the record
// keeps 0-5) and resident indexes 0-1; anything else is read and left alone.

#include "HouseRoomData.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "GrowSysData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/RoomData_local.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// Keeps the shared house's record in step with the server. OnMsg picks a handler by message id;
// the handler reads into locals, asks HouseMsgWhole whether a read ran short, and only then writes
// members. That check therefore belongs after the last read and before the first write. The free
// readers for photos, pots and the garden list change no record themselves, so other callers can
// use them too. Pots from the entry reply, the garden list and the room's house part all pass
// through ApplyPotEntry, which checks the pot number.
bool HouseMsgWhole(const CMsg& msg, const char* what) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("house message %u (%s) came short; ignored", msg.GetID(), what);
        return false;
    }
    return true;
}

// The resident part of 13006 and 13007: the index, then the record unless the index is 2 or
// more. Null record for such an index.
struct ResidentWire {
    uint8_t                       index = HOUSE_NONE;
    std::unique_ptr<RoomSeatWire> record;
};

// True with a null record means the index named no resident and nothing more was read; callers
// must test the record before using it.
bool ReadResident(CMsg& msg, ResidentWire& resident, SeatMsg kind) {
    resident.index = RoomRead<uint8_t>(msg);
    if (resident.index >= HOUSE_RESIDENTS) {
        return !msg.IsBad();
    }
    resident.record = std::make_unique<RoomSeatWire>();
    return RoomReadSeat(msg, *resident.record, kind);
}

}  // namespace

// Read field by field because the wire packs an entry into 11 bytes, without the padding the
// struct may have. The order of the reads is the wire's order.
HousePotEntry ReadHousePotEntry(CMsg& msg) {
    HousePotEntry entry;
    entry.pot   = RoomRead<uint8_t>(msg);
    entry.kind  = RoomRead<uint8_t>(msg);
    entry.stage = RoomRead<uint8_t>(msg);
    entry.value = RoomRead<int32_t>(msg);
    msg.ReadData(entry.needs.data(), entry.needs.size());
    return entry;
}

void HousePot::SetNeeds(const std::array<uint8_t, 4>& to) {
    // A need not yet told (255) counts as a need here: 0, 0, 0, 255 leaves noNeeds at 0.
    needs   = to;
    noNeeds = std::all_of(needs.begin(), needs.end(), [](uint8_t n) { return n == 0; }) ? 1 : 0;
}

// Does not check for a short message, so a caller must test the message before keeping the result.
// With a present byte of 1, another 148 bytes follow.
std::optional<HousePhoto> ReadHousePhoto(CMsg& msg) {
    if (RoomRead<uint8_t>(msg) != 1) {
        return std::nullopt;
    }
    HousePhoto photo;
    photo.present = 1;
    for (float& v : photo.positions) {
        v = RoomRead<float>(msg);
    }
    for (float& v : photo.views) {
        v = RoomRead<float>(msg);
    }
    msg.ReadData(photo.flags.data(), photo.flags.size());
    for (int32_t& pose : photo.poses) {
        pose = RoomRead<int32_t>(msg);
    }
    photo.value = RoomRead<int32_t>(msg);
    // The wire fills only the first 10 of the 21 slots; slots 10-20 keep HOUSE_NO_ITEM instead of
    // 0, which would read as a code.
    photo.hostItems.fill(HOUSE_NO_ITEM);
    photo.partnerItems.fill(HOUSE_NO_ITEM);
    for (size_t i = 0; i < HOUSE_PHOTO_WIRE_ITEMS; ++i) {
        photo.hostItems[i] = RoomRead<int32_t>(msg);
    }
    for (size_t i = 0; i < HOUSE_PHOTO_WIRE_ITEMS; ++i) {
        photo.partnerItems[i] = RoomRead<int32_t>(msg);
    }
    msg.ReadData(photo.bodies.data(), photo.bodies.size());
    return photo;
}

bool ReadHousePotEntries(CMsg& msg, std::vector<HousePotEntry>& entries) {
    const int32_t count = RoomRead<int32_t>(msg);
    // Checked before reserve, so a false count cannot ask for a huge allocation. Dividing the
    // remaining bytes avoids an overflowing product: with 60 bytes left 60 / 11 is 5, so a count
    // of 6 is refused.
    if (msg.IsBad() || count < 0 ||
        static_cast<size_t>(count) > msg.GetRemaining() / HOUSE_POT_ENTRY_BYTES) {
        MRV_LOG_WARNING("house message %u promises %d pots, %zu bytes remain", msg.GetID(), count,
                        msg.GetRemaining());
        // Asking for one byte more than remains makes the read fail. ReadGardenList relies on
        // this: it does not return on a false result but looks at the message's state afterwards.
        std::vector<uint8_t> rest(msg.GetRemaining() + 1);
        msg.ReadData(rest.data(), rest.size());  // marks the message short
        return false;
    }
    entries.clear();
    entries.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        entries.push_back(ReadHousePotEntry(msg));
    }
    return !msg.IsBad();
}

bool GardenAskedFromOwnHouse() {
    return g_pGrowSysData != nullptr && g_pGrowSysData->m_inHouse == 1;
}

std::optional<GardenList> ReadGardenList(CMsg& msg, bool ownHouse) {
    GardenList list;
    list.result = RoomRead<int32_t>(msg);
    // A nonzero result stops here, before the entries are read, and the list goes back with only
    // its result set.
    if (list.result == 0 && ReadHousePotEntries(msg, list.entries)) {
        // ownHouse must match how the list was asked for: the pair takes 5 bytes, and a wrong
        // guess would shift every field after it.
        if (ownHouse && !list.entries.empty()) {
            list.wetnessValue = RoomRead<int32_t>(msg);
            list.wetness      = RoomRead<uint8_t>(msg);
        }
        list.mode       = RoomRead<uint8_t>(msg);
        list.priceLevel = RoomRead<uint8_t>(msg);
        list.dialogByte = RoomRead<uint8_t>(msg);
        // Read and dropped, so that the next byte is the pot level.
        RoomRead<uint8_t>(msg);
        list.potLevel = RoomRead<uint8_t>(msg);
    }
    if (!HouseMsgWhole(msg, "garden")) {
        return std::nullopt;
    }
    return list;
}

CHouseRoomData::CHouseRoomData() {
    g_pHouseRoomData = this;
}

CHouseRoomData::~CHouseRoomData() {
    m_residents.fill(nullptr);
    // A record created later has already taken the pointer over, and must keep it.
    if (g_pHouseRoomData == this) {
        g_pHouseRoomData = nullptr;
    }
}

bool CHouseRoomData::OnMsg(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_COHABIT_HOUSE_READY:
            OnIntoRoomAck(msg);
            break;
        case MSG_HOUSE_RESIDENT_ENTERED:
            OnIntoRoomBCAck(msg);
            break;
        case MSG_HOUSE_DESCRIPTION:
            OnDescription(msg);
            break;
        case MSG_HOUSE_LEAVE_REPLY:
            OnLeaveAck(msg);
            break;
        case MSG_HOUSE_RESIDENT_LEFT:
            OnResidentLeft(msg);
            break;
        case MSG_GARDEN:
            OnGardenList(msg);
            break;
        // The two decoration messages differ only in the result that leads the reply.
        case MSG_HOUSE_DECORATION_REPLY:
            OnDecoration(msg, true);
            break;
        case MSG_HOUSE_DECORATION:
            OnDecoration(msg, false);
            break;
        default:
            break;
    }
    return true;
}

void CHouseRoomData::ResetPots() {
    for (HousePot& pot : m_pots) {
        pot.Reset();
    }
}

bool CHouseRoomData::ApplyPotEntry(const HousePotEntry& entry) {
    // Pot 0 has to be refused before the subtraction below, which would wrap to a huge index. Pot
    // 1 goes to m_pots[0] and pot 6 to m_pots[5].
    if (entry.pot < 1 || entry.pot > HOUSE_POTS) {
        MRV_LOG_WARNING("house pot %u outside 1..6; left alone", entry.pot);
        return false;
    }
    HousePot& pot = m_pots[entry.pot - 1u];
    pot.kind      = entry.kind;
    pot.stage     = entry.stage;
    pot.value     = entry.value;
    pot.SetNeeds(entry.needs);
    return true;
}

// True also when the block holds no photo, so the result does not tell whether m_photo changed.
bool CHouseRoomData::ReadPhoto(CMsg& msg) {
    std::optional<HousePhoto> photo = ReadHousePhoto(msg);
    if (!HouseMsgWhole(msg, "photo")) {
        return false;
    }
    if (photo) {
        m_photo = *photo;
    }
    return true;
}

void CHouseRoomData::ApplyRoomHousePart(const HouseRoomPart& part) {
    m_potLevel = part.potLevel;
    // Pots the part does not list end up empty instead of keeping their old plant.
    ResetPots();
    for (const HousePotEntry& entry : part.entries) {
        ApplyPotEntry(entry);
    }
    if (part.photo) {
        m_photo = *part.photo;
    }
}

void CHouseRoomData::OnIntoRoomAck(CMsg& msg) {
    if (RoomRead<int32_t>(msg) != 0) {
        return;
    }
    const uint8_t potLevel = RoomRead<uint8_t>(msg);
    std::string   name;
    msg >> name;
    const uint8_t sceneKind  = RoomRead<uint8_t>(msg);
    const uint8_t houseByte  = RoomRead<uint8_t>(msg);
    const int32_t wallpaper  = RoomRead<int32_t>(msg);
    const int32_t decoration = RoomRead<int32_t>(msg);
    const uint8_t ownIndex   = RoomRead<uint8_t>(msg);
    const uint8_t otherFlag  = RoomRead<uint8_t>(msg);
    ResidentWire  other;
    bool          whole = !msg.IsBad();
    if (whole && otherFlag != 0) {
        whole = ReadResident(msg, other, SeatMsg::HouseEntry);
    }
    // The flag has to be tested too, since other.index is 255 when no resident was sent. An index
    // of 2 or more ends the reading: the names, scene and indexes are still taken over, both
    // residents are cleared and the pots stay as they were.
    const bool                 stopsAtOther = otherFlag != 0 && other.index >= HOUSE_RESIDENTS;
    const bool                 withPots     = whole && !stopsAtOther && ownIndex < HOUSE_RESIDENTS;
    std::vector<HousePotEntry> entries;
    if (withPots) {
        whole = ReadHousePotEntries(msg, entries);
    }
    if (!whole || !HouseMsgWhole(msg, "entry reply")) {
        return;
    }

    // The pots come after the resident on the wire, so the resident waited in its wire form until
    // they were read; from here on nothing can fail as short.
    m_potLevel = potLevel;
    m_residents.fill(nullptr);
    m_roomName   = GbkTruncate(name, HOUSE_ROOM_NAME_MAX);
    m_sceneKind  = sceneKind;
    m_houseByte  = houseByte;
    m_wallpaper  = wallpaper;
    m_decoration = decoration;
    m_ownIndex   = ownIndex;
    if (otherFlag != 0) {
        m_msgIndex = other.index;
        if (other.record != nullptr) {
            m_residents[other.index] = ApplyHouseResident(*other.record, SeatMsg::HouseEntry);
        }
    }
    if (!withPots) {
        return;
    }
    // Written after the other resident, so the local player keeps the place if both came with the
    // same index.
    m_residents[ownIndex] = LocalPlayerRecord();
    ResetPots();
    for (const HousePotEntry& entry : entries) {
        ApplyPotEntry(entry);
    }
}

void CHouseRoomData::OnIntoRoomBCAck(CMsg& msg) {
    ResidentWire resident;
    if (!ReadResident(msg, resident, SeatMsg::HouseEntered) ||
        !HouseMsgWhole(msg, "resident entered")) {
        return;
    }
    // Kept even when it names no resident; m_residents is then unchanged.
    m_msgIndex = resident.index;
    if (resident.record != nullptr) {
        m_residents[resident.index] = ApplyHouseResident(*resident.record, SeatMsg::HouseEntered);
    }
}

void CHouseRoomData::OnDescription(CMsg& msg) {
    // Worked on as a copy because the photo block follows: if that comes short, m_info must not
    // have changed already.
    CHouseInfo info = m_info;
    if (!ReadHouseInfo13021(msg, info)) {
        return;
    }
    std::optional<HousePhoto> photo = ReadHousePhoto(msg);
    if (!HouseMsgWhole(msg, "description")) {
        return;
    }
    m_info = std::move(info);
    if (photo) {
        m_photo = *photo;
    }
    m_ready = 1;
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_houseTasksLocked = 0;  // the guide chain is the server's to start again
    }
}

void CHouseRoomData::OnLeaveAck(CMsg& msg) {
    const int32_t result = RoomRead<int32_t>(msg);
    if (!HouseMsgWhole(msg, "leave reply") || result != 0) {
        return;
    }
    // Only the residents and the two indexes are forgotten; pots, scene, description and photo
    // stay.
    m_residents.fill(nullptr);
    m_ownIndex = HOUSE_NONE;
    m_msgIndex = HOUSE_NONE;
}

void CHouseRoomData::OnResidentLeft(CMsg& msg) {
    const uint8_t index = RoomRead<uint8_t>(msg);
    if (!HouseMsgWhole(msg, "resident left")) {
        return;
    }
    m_msgIndex = index;
    // m_msgIndex takes the index as sent, so anyone using it on m_residents needs this same bound.
    if (index < HOUSE_RESIDENTS) {
        m_residents[index] = nullptr;
    }
}

void CHouseRoomData::OnGardenList(CMsg& msg) {
    // The own garden's form has a longer tail: only the entries are ours.
    const int32_t              result = RoomRead<int32_t>(msg);
    std::vector<HousePotEntry> entries;
    // The tests run in reading order, and a refusal ends before the entries. A list of 0 entries
    // passes, and the reset below then empties all six pots.
    if (result != 0 || !ReadHousePotEntries(msg, entries) || !HouseMsgWhole(msg, "garden")) {
        return;
    }
    ResetPots();
    for (const HousePotEntry& entry : entries) {
        ApplyPotEntry(entry);
    }
}

void CHouseRoomData::OnDecoration(CMsg& msg, bool withResult) {
    const int32_t result     = withResult ? RoomRead<int32_t>(msg) : 0;
    const uint8_t sceneKind  = RoomRead<uint8_t>(msg);
    const int32_t wallpaper  = RoomRead<int32_t>(msg);
    const int32_t decoration = RoomRead<int32_t>(msg);
    // A refusal leaves before the length check, so it is not logged even if its other fields are
    // absent.
    if (result != 0) {
        return;
    }
    if (!HouseMsgWhole(msg, "decoration")) {
        return;
    }
    m_sceneKind  = sceneKind;
    m_wallpaper  = wallpaper;
    m_decoration = decoration;
}

void CHouseRoomData::ForgetResident(const CPlayerInfo* player) {
    // Compares pointers without following them and checks both places. It has to run before the
    // player record is freed, or GetResident would go on handing out the old pointer.
    for (CPlayerInfo*& resident : m_residents) {
        if (resident == player) {
            resident = nullptr;
        }
    }
}
