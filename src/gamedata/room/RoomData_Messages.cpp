// The room message switch: every message the router receives passes through OnMsg before the
// current state. Each handler reads its message whole into plain values and applies them only
// when nothing came short, so a cut message never leaves the room half-updated.

#include <algorithm>

#include "RoomData.h"
#include "RoomData_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// True when the message came whole; logs the one that did not.
bool RoomMsgWhole(const CMsg& msg, const char* what) {
    // The handlers read all their fields first and ask here once, before they change the record,
    // so a short read anywhere must still show in IsBad at that point.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("room message %u (%s) came short; ignored", msg.GetID(), what);
        return false;
    }
    return true;
}

// Seat bytes come straight from the message and can hold 0 to 255, while the seat arrays have 16
// entries, so every handler that indexes them with such a byte asks here first. ROOM_NONE (255) is
// refused like any other number past 15.
bool RoomSeatNamed(uint8_t seat, const CMsg& msg) {
    if (IsSeat(seat)) {
        return true;
    }
    MRV_LOG_WARNING("room message %u names seat %u, past the last seat; ignored", msg.GetID(),
                    seat);
    return false;
}

// Where a player stands, kept apart from the player's record so that a handler can read it first
// and copy it over only once the message proves whole.
struct SeatPosition {
    uint8_t facing    = 0;
    uint8_t moveState = 0;
    float   xyz[3]    = {};
};

// Takes facing, move state and the three floats in message order. It does not check for a short
// message; the caller does that before it passes the result to ApplySeatPosition.
SeatPosition ReadSeatPosition(CMsg& msg) {
    SeatPosition p;
    p.facing    = RoomRead<uint8_t>(msg);
    p.moveState = RoomRead<uint8_t>(msg);
    for (float& v : p.xyz) {
        v = RoomRead<float>(msg);
    }
    return p;
}

void ApplySeatPosition(CPlayerInfo& player, const SeatPosition& p) {
    player.facingByte = p.facing;
    player.moveState  = p.moveState;
    std::copy(std::begin(p.xyz), std::end(p.xyz), std::begin(player.position));
}

}  // namespace

// Messages this switch does not know return true untouched, for the state to read. A known one is
// handled or, for most cases while not live, skipped; either way it goes on to the shared end,
// which refreshes the play-mode copies, clears the message and answers by m_live.
bool CRoomData::OnMsg(CMsg& msg) {
    const bool live = m_live != 0;
    switch (msg.GetID()) {
        case MSG_ROOM_CREATE_REPLY:
            if (live) OnCreateRoomAck(msg);
            break;
        case MSG_ROOM_TITLE:
            if (live) OnRoomTitle(msg);
            break;
        case MSG_ROOM_ENTER_REPLY:
            // A refused entry reply is hidden from the states even while live, and leaves before
            // the shared end, so the play-mode copies stay as they were.
            if (live && !OnIntoRoomAck(msg)) {
                msg.Clear();
                return false;
            }
            break;
        case MSG_ROOM_PLAYER_ENTERED:
            if (live) OnIntoRoomBCAck(msg);
            break;
        case MSG_ROOM_LEAVE_REPLY:
            // Runs even while room messages are not live, because the handler then has to note in
            // m_kept that the room is gone. MSG_ROOM_REMOVED does the same.
            OnLeaveAck(msg);
            break;
        case MSG_ROOM_PLAYER_LEFT:
            if (live) OnPlayerLeft(msg);
            break;
        case MSG_ROOM_SEAT_STATE:
            if (live) OnSeatState(msg);
            break;
        case MSG_ROOM_REMOVED:
            OnRemoved();
            break;
        case MSG_ROOM_SNAPSHOT:
            if (live) OnRoomSnapshot(msg);
            break;
        case MSG_ROOM_SEAT_MOVE:
            if (live) OnSeatMove(msg);
            break;
        case MSG_ROOM_FORMATION:
            if (live) OnFormation(msg);
            break;
        case MSG_ROOM_PET:
            if (live) OnPetChange(msg);
            break;
        case MSG_ROOM_VALUES:
            OnValues3037(msg);
            break;
        case MSG_ROOM_PLAY_FLAG:
            // The arrival alone is the news; nothing is read from the message.
            m_playFlags[0] = 1;
            break;
        case MSG_ROOM_RINGS:
            OnRingAck(msg);
            break;
        case MSG_ROOM_SEAT_SWAP:
            if (live) OnSeatSwap(msg);
            break;
        case MSG_ROOM_SEAT_VALUE:
            OnSeatValue(msg);
            break;
        case MSG_ROOM_SONG:
            if (live) OnSongChange(msg);
            break;
        case MSG_ROOM_SCENE:
            if (live) OnSceneChange(msg);
            break;
        case MSG_ROOM_TEAM:
            if (live) OnTeamChange(msg);
            break;
        case MSG_ROOM_MODE:
            if (live) OnModeChange(msg);
            break;
        case MSG_ROOM_READY:
            if (live) OnReadyChange(msg);
            break;
        case MSG_PLAY_RESULTS:
            // Only notes that results came. Returning here skips the Clear below, so the state
            // still gets the message with its body unread.
            m_itemUseNotice = 1;
            return true;
        case MSG_ROOM_MODE_FLAG:
            if (live) OnModeFlag(msg);
            break;
        case MSG_IDLE_CHECK:
            OnIdleCheck(msg);
            break;
        case MSG_IDLE_RESULT:
            OnIdleResult(msg);
            break;
        case MSG_MISSION_TEXT:
            // Whatever screen is up, live or not: the mission shows in the message box.
            GameMissionText(msg);
            break;
        case MSG_FRIEND_INTIMACY:
            OnFriendIntimacy(msg);
            break;
        case MSG_FRIENDSHIPS:
            OnFriendships(msg);
            break;
        default:
            return true;
    }
    // Any handler above may have changed the play style, room kind or scene, so the copies are
    // renewed after each of them rather than in each handler.
    RoomMirrorPlayModes(*this);
    msg.Clear();
    // While not live, even the messages applied regardless, such as rings or friend lists, are
    // kept from the state.
    return m_live != 0;
}

void RoomMirrorPlayModes(CRoomData& room) {
    // Three copies for the play code. The scene is range-checked rather than just narrowed: 70000
    // cut to 16 bits would become 4464 and could pass for another scene, so it becomes 65535
    // instead.
    room.m_modeB = room.m_playStyle;
    // The play code's sub-kinds 1 and 3 (degree play, badge challenge) are not the record's
    // beat-battle and team-nine rooms; monster hunt (2) and new lean (4) are the same values.
    const bool shared = room.m_roomKind == ROOM_KIND_MONSTER_HUNT ||
                        room.m_roomKind == ROOM_KIND_NEW_LEAN;
    // A hunt room gives 2 and a new-lean room 4; beat battle (1), team nine (3) and normal rooms
    // all give 0.
    room.m_subKind = shared ? room.m_roomKind : 0;
    // A scene past the id's range has no stage bounds either.
    room.m_sceneId = room.m_scene >= 0 && room.m_scene <= 0xFFFF
                         ? static_cast<uint16_t>(room.m_scene)
                         : uint16_t{0xFFFF};
}

// --- the room block and its replies --------------------------------------------------------------

void RoomReadBlockRest(CMsg& msg, RoomBlockWire& b) {
    // Fills the block from the own seat onwards; the caller has already read the room number. The
    // reads must stay in this order, since each takes the next bytes of the message. Nothing is
    // checked here, neither shortness nor the seat numbers.
    b.ownSeat           = RoomRead<uint8_t>(msg);
    b.ownTeam           = RoomRead<uint8_t>(msg);
    b.roomName          = RoomReadText(msg);
    b.roomSetKind       = RoomRead<uint8_t>(msg);
    b.song              = RoomRead<int32_t>(msg);
    b.beatBattleSong    = RoomRead<int32_t>(msg);
    b.keyMusicSong      = RoomRead<int32_t>(msg);
    b.newLeanSong       = RoomRead<int32_t>(msg);
    b.scene             = RoomRead<int32_t>(msg);
    b.formation         = RoomRead<uint32_t>(msg);
    b.rawRoomKind       = RoomRead<uint8_t>(msg);
    b.beatBattleVariant = RoomRead<uint8_t>(msg);
    b.teamMode          = RoomRead<uint8_t>(msg);
    b.huntSubMode       = RoomRead<uint8_t>(msg);
    b.playStyle         = RoomRead<uint8_t>(msg);
    b.difficulty        = RoomRead<uint8_t>(msg);
    b.masterSeat        = RoomRead<uint8_t>(msg);
    b.levelRange        = RoomRead<uint8_t>(msg);
    b.bpmRange          = RoomRead<uint8_t>(msg);
    b.keyMusicLevelRange = RoomRead<uint8_t>(msg);
}

// Reads the house fields that follow the block. A first byte other than 1 means no more of them
// follow, so the remaining fields keep their defaults. Shortness is left for the caller to test.
void RoomReadHousePart(CMsg& msg, RoomBlockWire& b, bool withHouseId) {
    b.houseRoom = RoomRead<uint8_t>(msg);
    if (b.houseRoom != 1) {
        return;
    }
    b.housePart.potLevel = RoomRead<uint8_t>(msg);
    // Not every message carries the id: the create reply passes false. The flag tells an id that
    // was read from one left at its default.
    if (withHouseId) {
        b.houseId       = RoomRead<int32_t>(msg);
        b.houseIdOnWire = true;
    }
    b.houseValueA     = RoomRead<uint8_t>(msg);
    b.houseRoomSet    = RoomRead<uint8_t>(msg);
    b.houseWallpaper  = RoomRead<int32_t>(msg);
    b.houseDecoration = RoomRead<int32_t>(msg);
    b.houseTitle      = RoomReadText(msg);
    if (!ReadHousePotEntries(msg, b.housePart.entries)) {
        return;  // the message is marked short
    }
    b.housePart.photo = ReadHousePhoto(msg);
}

void CRoomData::OnCreateRoomAck(CMsg& msg) {
    // Channel kinds 0 to 4 start with free mode reset; match, stage match and partner channels (5
    // to 7) keep it. This comes before the result is read, so a refused creation resets it too.
    if (m_channelKind < CHANNEL_KIND_MATCH) {
        m_freeMode.Reset();
    }
    // Anything but 0 is a refusal: no room fields are read and the room part stays as it was.
    if (RoomRead<int32_t>(msg) != 0) {
        return;
    }
    RoomBlockWire block;
    block.roomNumber = RoomRead<uint8_t>(msg);
    RoomReadBlockRest(msg, block);
    // From here to the whole-message check everything goes into local values, so that a message
    // cut in its last byte still changes none of them in the record.
    CPlayerInfo* const     local = LocalPlayerRecord();
    SeatPosition           position;
    bool                   hasSixSlots = false;
    std::array<int32_t, 6> sixSlots{};
    std::array<int32_t, 3> statusItems{};
    int32_t                admiration = 0;
    uint8_t                playItemC = 0, playItemA = 0, playItemB = 0;
    // The rest of the message describes the local player. Without a record to hold it, it stays
    // unread and the reply ends with the room block.
    if (local != nullptr) {
        position = ReadSeatPosition(msg);
        RoomReadHousePart(msg, block, false);
        if (!RoomReadSixSlots(msg, hasSixSlots, sixSlots)) {
            return;
        }
        for (int32_t& code : statusItems) {
            code = RoomRead<int32_t>(msg);
        }
        admiration = RoomRead<int32_t>(msg);
        playItemC  = RoomRead<uint8_t>(msg);
        playItemA  = RoomRead<uint8_t>(msg);
        playItemB  = RoomRead<uint8_t>(msg);
    }
    if (!RoomMsgWhole(msg, "create reply")) {
        return;
    }

    // Must come before the lines below, which read the play style, own team, room number and room
    // kind that the block brings.
    ApplyRoomBlock(block, false);
    m_songDlgModeIndex = ROOM_NONE;
    // Asks for the two rings in play style 0 only. The fields hold ring bits but the message
    // carries item codes, and a field without a ring goes out as code 0. This comes before the
    // null check, so it is sent even with no local record.
    if (m_playStyle == 0) {
        CMsg rings(MSG_ROOM_RINGS_REQUEST);
        const int32_t codes[2] = {RingToItemCode(m_ring1), RingToItemCode(m_ring2)};
        rings.WriteData(codes, sizeof codes);
        GameSend(rings, 1);
    }
    if (local == nullptr) {
        return;
    }
    local->teamByte     = m_ownTeam;
    // Partner channels and team-nine rooms seat their creator as ready; elsewhere the creator
    // starts not ready.
    local->readyByte    = (m_partnerChannel != 0 || m_roomKind == ROOM_KIND_TEAM_NINE) ? 1 : 0;
    local->locationByte = m_roomNumber;
    // The creator takes seat 0 and play seats 1 to 5 are opened. The watching seats, 6 to 15, are
    // not touched here.
    m_seatPlayers[0]    = local;
    ApplySeatPosition(*local, position);
    ApplyHousePart(block);
    m_seatStates[0] = SEAT_OCCUPIED;
    for (int seat = 1; seat < ROOM_PLAY_SEATS; ++seat) {
        m_seatStates[seat] = SEAT_OPEN;
    }
    if (m_roomKind != ROOM_KIND_TEAM_NINE) {
        m_randomScene = 1;
    }
    // The flag is raised but never lowered here, while the six codes are overwritten either way.
    if (hasSixSlots) {
        local->sixSlotFlag = 1;
    }
    std::copy(sixSlots.begin(), sixSlots.end(), local->sixSlots);
    std::copy(statusItems.begin(), statusItems.end(), local->statusItems);
    local->admiration = admiration;
    local->playItemC  = playItemC;
    local->playItemA  = playItemA;
    local->playItemB  = playItemB;
}

void CRoomData::OnRoomTitle(CMsg& msg) {
    // The order is room name, raw kind, house title; all three are read before any is applied.
    const std::string name  = RoomReadText(msg);
    const uint8_t     raw   = RoomRead<uint8_t>(msg);
    const std::string title = RoomReadText(msg);
    if (!RoomMsgWhole(msg, "room title")) {
        return;
    }
    // Keeps the kind as it came, because the switch sets m_rawRoomKind back to 0 for kinds 1 to 3.
    // Raw kind 2, for example, leaves 2 here, 0 there, and m_roomKind as monster hunt with scene
    // 38.
    m_lastRawRoomKind = raw;
    m_rawRoomKind     = raw;
    switch (raw) {
        case 1:
            m_roomKind  = ROOM_KIND_BEAT_BATTLE;
            // The saved modes are zeroed with the current ones, so nothing restored from them can
            // bring back the modes of an earlier room. The team mode becomes 0, not
            // TEAM_MODE_NONE, which is 11.
            m_teamMode  = m_playStyle = m_teamMode4 = 0;
            m_savedTeamMode = m_savedPlayStyle = m_savedTeamMode4 = 0;
            m_rawRoomKind = 0;
            break;
        case 2:
            m_roomKind    = ROOM_KIND_MONSTER_HUNT;
            m_scene       = 38;
            m_rawRoomKind = 0;
            break;
        // Raw kinds are not RoomKind values: raw 3 is new lean, whose RoomKind is 4, while
        // RoomKind 3 is team nine.
        case 3:
            m_roomKind       = ROOM_KIND_NEW_LEAN;
            m_savedPlayStyle = 0;
            m_rawRoomKind    = 0;
            break;
        default:
            m_roomKind = ROOM_KIND_NORMAL;
            break;
    }
    CWordFilter filter;
    // Filtering comes before cutting, so a word that crosses byte 24 is still whole when the
    // filter looks at it. The uncut filtered name is kept as well.
    m_filteredRoomName = filter.Filter(name);
    m_roomName         = GbkTruncate(m_filteredRoomName, ROOM_NAME_MAX);
    m_houseTitle       = GbkTruncate(filter.Filter(title), ROOM_HOUSE_TITLE_MAX);
}

// --- leaving, seats ------------------------------------------------------------------------------

void CRoomData::OnLeaveAck(CMsg& msg) {
    const int32_t result = RoomRead<int32_t>(msg);
    // The closed byte follows only a successful result; reading it after a refusal would make the
    // message look short and drop it.
    const uint8_t closed = result == 0 ? RoomRead<uint8_t>(msg) : 0;
    if (!RoomMsgWhole(msg, "leave reply")) {
        return;
    }
    if (result == 0 && closed != 0) {
        m_houseClosedNotice = 1;
    }
    // While not live the seats are left alone and only the loss of the room is noted, whatever the
    // result. While live, a refused leave changes nothing.
    if (m_live == 0) {
        m_kept = 0;
    } else if (result == 0) {
        EmptyPlaySeats();
    }
}

void CRoomData::OnPlayerLeft(CMsg& msg) {
    const uint8_t seat = RoomRead<uint8_t>(msg);
    const uint8_t master = RoomRead<uint8_t>(msg);
    const uint8_t setKind = RoomRead<uint8_t>(msg);
    if (!RoomMsgWhole(msg, "player left")) {
        return;
    }
    // The new master and set kind hold for the whole room, so they are taken even when the seat
    // number is refused.
    m_masterSeat  = master;
    m_roomSetKind = setKind;
    if (RoomSeatNamed(seat, msg)) {
        m_seatStates[seat]  = SEAT_OPEN;
        // Only the pointer is dropped; the player manager owns the record.
        m_seatPlayers[seat] = nullptr;
    }
}

void CRoomData::OnSeatState(CMsg& msg) {
    const uint8_t seat  = RoomRead<uint8_t>(msg);
    const uint8_t state = RoomRead<uint8_t>(msg);
    if (!RoomMsgWhole(msg, "seat state") || !RoomSeatNamed(seat, msg)) {
        return;
    }
    // Removing a seat also drops its player. SEAT_OCCUPIED falls to the default and is ignored,
    // since this message brings no player to fill a seat with.
    switch (state) {
        case SEAT_OPEN:
        case SEAT_CLOSED:
            m_seatStates[seat] = state;
            break;
        case SEAT_REMOVED:
            m_seatStates[seat]  = SEAT_REMOVED;
            m_seatPlayers[seat] = nullptr;
            break;
        default:
            break;
    }
}

void CRoomData::OnRemoved() {
    // While not live the seats stay untouched, and m_kept tells later that the room went away.
    if (m_live == 0) {
        m_kept = 0;
        return;
    }
    EmptyPlaySeats();
    // Marked after the play seats are emptied, so that the emptying cannot overwrite the mark. The
    // own seat may hold a number that names no seat, hence the test.
    if (IsSeat(m_ownSeat)) {
        m_seatStates[m_ownSeat] = SEAT_REMOVED;
    }
}

void CRoomData::OnSeatMove(CMsg& msg) {
    const uint8_t from    = RoomRead<uint8_t>(msg);
    const uint8_t to      = RoomRead<uint8_t>(msg);
    const uint8_t master  = RoomRead<uint8_t>(msg);
    const uint8_t setKind = RoomRead<uint8_t>(msg);
    if (!RoomMsgWhole(msg, "seat move")) {
        return;
    }
    // Set before the ready rules below, which compare the destination with the new master seat,
    // not the old one.
    m_masterSeat  = master;
    m_roomSetKind = setKind;
    // The source must hold a player and the destination none, so a move never pushes anyone out. A
    // move from a seat to itself fails here too, as the seat is taken.
    if (!RoomSeatNamed(from, msg) || !RoomSeatNamed(to, msg) || m_seatPlayers[from] == nullptr ||
        m_seatPlayers[to] != nullptr) {
        return;
    }
    // The position is read only for an accepted move, so wholeness has to be tested again before
    // any seat changes.
    const SeatPosition position = ReadSeatPosition(msg);
    if (!RoomMsgWhole(msg, "seat move")) {
        return;
    }
    CPlayerInfo& mover = *m_seatPlayers[from];
    if (m_ownSeat == from) {
        m_ownSeat = to;
    }
    m_seatStates[from] = SEAT_OPEN;
    m_seatStates[to]   = SEAT_OCCUPIED;
    // The three ready rules run in order and the last match wins. In a partner channel, a move
    // from seat 7 to master seat 0 first clears ready, then sets it, then clears it again because
    // seat 7 only watches. From seat 2 the third rule does not apply and the player stays ready.
    if (to == m_masterSeat || from >= ROOM_PLAY_SEATS) {
        mover.readyByte = 0;
    }
    if (m_partnerChannel != 0 && to == m_masterSeat) {
        mover.readyByte = 1;
    }
    if (from >= ROOM_PLAY_SEATS || to >= ROOM_PLAY_SEATS) {
        mover.teamByte  = 0;
        mover.readyByte = 0;
    }
    m_seatPlayers[to]   = &mover;
    m_seatPlayers[from] = nullptr;
    ApplySeatPosition(mover, position);
}

void CRoomData::OnSeatSwap(CMsg& msg) {
    const uint8_t a       = RoomRead<uint8_t>(msg);
    const uint8_t b       = RoomRead<uint8_t>(msg);
    const uint8_t master  = RoomRead<uint8_t>(msg);
    const uint8_t setKind = RoomRead<uint8_t>(msg);
    if (!RoomMsgWhole(msg, "seat swap")) {
        return;
    }
    m_masterSeat  = master;
    m_roomSetKind = setKind;
    // Both seats must hold a player; moving into an empty seat is OnSeatMove's work.
    if (!RoomSeatNamed(a, msg) || !RoomSeatNamed(b, msg) || m_seatPlayers[a] == nullptr ||
        m_seatPlayers[b] == nullptr) {
        return;
    }
    // The first position is for seat b and the second for seat a, so the first goes to the player
    // who leaves a.
    const SeatPosition atB = ReadSeatPosition(msg);
    const SeatPosition atA = ReadSeatPosition(msg);
    if (!RoomMsgWhole(msg, "seat swap")) {
        return;
    }
    // The else matters: with a = 1 and b = 3, two separate tests would turn own seat 1 into 3 and
    // then back into 1.
    if (m_ownSeat == a) {
        m_ownSeat = b;
    } else if (m_ownSeat == b) {
        m_ownSeat = a;
    }
    m_seatStates[a] = m_seatStates[b] = SEAT_OCCUPIED;
    // Both players are held by reference before the pointers are crossed, so the names keep
    // meaning where each one came from.
    CPlayerInfo& fromA = *m_seatPlayers[a];
    CPlayerInfo& fromB = *m_seatPlayers[b];
    // If either seat is a watching one, both players lose team and ready. Between play seats only
    // the player arriving at the master's seat loses ready: when b is the master's, that is the
    // one from a.
    if (a >= ROOM_PLAY_SEATS || b >= ROOM_PLAY_SEATS) {
        fromA.teamByte = fromA.readyByte = 0;
        fromB.teamByte = fromB.readyByte = 0;
    } else if (b == m_masterSeat) {
        fromA.readyByte = 0;
    } else if (a == m_masterSeat) {
        fromB.readyByte = 0;
    }
    m_seatPlayers[a] = &fromB;
    m_seatPlayers[b] = &fromA;
    ApplySeatPosition(fromA, atB);
    ApplySeatPosition(fromB, atA);
}

void CRoomData::OnFormation(CMsg& msg) {
    const uint32_t value = RoomRead<uint32_t>(msg);
    if (RoomMsgWhole(msg, "formation")) {
        ApplyFormation(value, false);
    }
}

void CRoomData::OnPetChange(CMsg& msg) {
    const uint8_t seat = RoomRead<uint8_t>(msg);
    if (!RoomMsgWhole(msg, "pet change") || !RoomSeatNamed(seat, msg) ||
        m_seatPlayers[seat] == nullptr) {
        return;
    }
    const int32_t kind = RoomRead<int32_t>(msg);
    // The pet is built aside, so a message cut halfway discards it and the player keeps the old
    // one. Kind -1 means no pet, and no pet data follows.
    auto          pet  = std::make_unique<CAvatarInfo>();
    if (kind != -1) {
        RoomReadPet(msg, *pet);
    }
    if (!RoomMsgWhole(msg, "pet change")) {
        return;
    }
    CPlayerInfo& player = *m_seatPlayers[seat];
    player.petKind      = kind;
    if (kind == -1) {
        player.ClearCarriedPet();
        return;
    }
    // The pet goes into slot 0, handing over its ownership, before slot 0 is named as the carried
    // one.
    player.SetPet(0, std::move(pet));
    player.SetCarriedPet(0);
}

void CRoomData::OnValues3037(CMsg& msg) {
    std::array<int32_t, 3> values{};
    for (int32_t& v : values) {
        v = RoomRead<int32_t>(msg);
    }
    if (RoomMsgWhole(msg, "three values")) {
        m_values3037 = values;
    }
}

void CRoomData::OnRingAck(CMsg& msg) {
    const int32_t first  = RoomRead<int32_t>(msg);
    const int32_t second = RoomRead<int32_t>(msg);
    const int32_t seed   = RoomRead<int32_t>(msg);
    CPlayerInfo* const local  = LocalPlayerRecord();
    if (!RoomMsgWhole(msg, "rings") || local == nullptr) {
        return;
    }
    local->ringSeed = seed;
    // The message carries item codes but the record holds ring bits. A code outside the ring table
    // becomes 0, which is no ring.
    m_ring1       = ItemCodeToRing(first);
    m_ring2       = ItemCodeToRing(second);
}

void CRoomData::OnSeatValue(CMsg& msg) {
    const uint8_t seat  = RoomRead<uint8_t>(msg);
    const int32_t value = RoomRead<int32_t>(msg);
    if (RoomMsgWhole(msg, "seat value") && RoomSeatNamed(seat, msg) &&
        m_seatPlayers[seat] != nullptr) {
        m_seatPlayers[seat]->seatValue = value;
    }
}

// --- song, scene, teams, modes -------------------------------------------------------------------

void CRoomData::OnSongChange(CMsg& msg) {
    const int32_t song       = RoomRead<int32_t>(msg);
    const uint8_t difficulty = RoomRead<uint8_t>(msg);
    const uint8_t range      = RoomRead<uint8_t>(msg);
    if (!RoomMsgWhole(msg, "song change")) {
        return;
    }
    // Difficulty and level range apply in every team mode; what is saved beside them depends on
    // the mode.
    m_difficulty = difficulty;
    m_levelRange = range;
    // Team modes 0, 2 and 9 save the whole choice, with the song still carrying its mark. Modes 1
    // and 7 save only the level range, in a field of its own, so the two groups do not overwrite
    // each other.
    if (m_teamMode == 0 || m_teamMode == 2 || m_teamMode == 9) {
        m_savedSong       = song;
        m_savedDifficulty = difficulty;
        m_savedLevelRange = range;
        if (m_roomKind == ROOM_KIND_NEW_LEAN) {
            m_newLeanSong = WithoutSongMark(song);
        }
    } else if (m_teamMode == 1 || m_teamMode == 7) {
        m_savedTeamLevelRange = range;
    }
    m_song = WithoutSongMark(song);
}

void CRoomData::OnSceneChange(CMsg& msg) {
    const int32_t scene  = RoomRead<int32_t>(msg);
    const uint8_t random = RoomRead<uint8_t>(msg);
    if (RoomMsgWhole(msg, "scene change")) {
        m_scene       = WithoutSceneMark(scene);
        m_randomScene = random;
    }
}

void CRoomData::OnTeamChange(CMsg& msg) {
    const uint8_t seat = RoomRead<uint8_t>(msg);
    const uint8_t team = RoomRead<uint8_t>(msg);
    if (RoomMsgWhole(msg, "team change") && RoomSeatNamed(seat, msg) &&
        m_seatPlayers[seat] != nullptr) {
        m_seatPlayers[seat]->teamByte = team;
    }
}

void CRoomData::OnModeChange(CMsg& msg) {
    const uint8_t raw = RoomRead<uint8_t>(msg);
    uint8_t       a = 0, b = 0, c = 0;
    // Raw kinds 1 and 2 carry one more byte and every other kind three. Reading three for those
    // two would run past the end and lose the change as short.
    if (raw == 1 || raw == 2) {
        a = RoomRead<uint8_t>(msg);
    } else {
        a = RoomRead<uint8_t>(msg);
        b = RoomRead<uint8_t>(msg);
        c = RoomRead<uint8_t>(msg);
    }
    if (!RoomMsgWhole(msg, "mode change")) {
        return;
    }
    // Kinds 1 and 2 change only their own variant and leave team mode and play style alone. Any
    // other kind sets the three modes and their saved copies together: bytes 11, 3, 0 give team
    // mode 11 and play style 3, in both sets.
    if (raw == 1) {
        m_beatBattleVariant = a;
    } else if (raw == 2) {
        m_huntSubMode = a;
    } else {
        m_teamMode = m_savedTeamMode = a;
        m_playStyle = m_savedPlayStyle = b;
        m_teamMode4 = m_savedTeamMode4 = c;
    }
    // The two calls take no arguments and work from the record, so the raw kind and modes have to
    // be in place first.
    m_rawRoomKind = raw;
    ApplyRoomKind();
    ApplyTeamMode();
}

void CRoomData::OnReadyChange(CMsg& msg) {
    const uint8_t seat = RoomRead<uint8_t>(msg);
    if (!RoomMsgWhole(msg, "ready change") || !RoomSeatNamed(seat, msg) ||
        m_seatPlayers[seat] == nullptr) {
        return;
    }
    // Read only once the seat is known to hold a player, so wholeness is tested a second time.
    const uint8_t ready = RoomRead<uint8_t>(msg);
    if (RoomMsgWhole(msg, "ready change")) {
        m_seatPlayers[seat]->readyByte = ready;
    }
}

void CRoomData::OnModeFlag(CMsg& msg) {
    const uint8_t flag = RoomRead<uint8_t>(msg);
    if (RoomMsgWhole(msg, "mode flag")) {
        m_modeFlag7522 = flag;
    }
}

// --- room services -------------------------------------------------------------------------------

void CRoomData::OnIdleCheck(CMsg& msg) {
    // Four target bytes, then four rows of four source bytes: 20 in all.
    std::array<uint8_t, 4>                targets{};
    std::array<std::array<uint8_t, 4>, 4> sources{};
    msg.ReadData(targets.data(), targets.size());
    for (auto& row : sources) {
        msg.ReadData(row.data(), row.size());
    }
    if (!RoomMsgWhole(msg, "anti-idle check")) {
        return;
    }
    // The time is taken only for a whole check, so a cut one does not restart the count. SetClock
    // must have been called before, as calling an empty std::function throws.
    m_idleCheckTime = m_clock();
    m_idleTargets   = targets;
    m_idleSources   = sources;
}

void CRoomData::OnIdleResult(CMsg& msg) {
    const uint8_t result = RoomRead<uint8_t>(msg);
    // Any result but 1 raises the flag; a 1 leaves it as it is and does not clear an earlier
    // failure.
    if (RoomMsgWhole(msg, "anti-idle result") && result != 1) {
        m_idleCheckFailed = 1;
    }
}

void CRoomData::OnFriendIntimacy(CMsg& msg) {
    std::array<int32_t, ROOM_FRIENDS>     values{};
    std::array<std::string, ROOM_FRIENDS> names;
    const uint8_t                         count = RoomRead<uint8_t>(msg);
    // The count byte can say up to 255 but only 16 entries are held. Entries past those stay
    // unread, and OnMsg clears the message afterwards.
    const size_t                          kept  = std::min<size_t>(count, ROOM_FRIENDS);
    for (size_t i = 0; i < kept; ++i) {
        names[i]  = GbkTruncate(RoomReadText(msg), ROOM_FRIEND_NAME_MAX);
        // Intimacy is kept within 0 to 3000, so -5 becomes 0 and 4000 becomes 3000. Name and value
        // share an index and must stay paired.
        values[i] = std::clamp(RoomRead<int32_t>(msg), 0, ROOM_INTIMACY_MAX);
    }
    if (count > ROOM_FRIENDS) {
        MRV_LOG_INFO("friend intimacy list of %u entries: the first %zu kept", count,
                     ROOM_FRIENDS);
    }
    if (!RoomMsgWhole(msg, "friend intimacy")) {
        return;
    }
    // Both arrays are replaced whole, so a list shorter than the last one leaves empty names and
    // zeros behind it, not old friends.
    m_friendIntimacy = values;
    m_friendNames    = names;
}

// The entries the result rows mark friends by. Read whole first: a short message leaves the
// entries of the song before.
void CRoomData::OnFriendships(CMsg& msg) {
    std::array<RoomFriendship, ROOM_FRIENDSHIPS> entries{};
    const uint32_t count = RoomRead<uint32_t>(msg);
    // The count is 32 bits wide, so it is cut to five before the loop; a huge number can neither
    // index past the array nor keep the loop running.
    const size_t   kept  = std::min<size_t>(count, ROOM_FRIENDSHIPS);
    for (size_t i = 0; i < kept; ++i) {
        entries[i].name  = GbkTruncate(RoomReadText(msg), ROOM_FRIEND_NAME_MAX);
        entries[i].level = RoomRead<uint8_t>(msg);
    }
    if (!RoomMsgWhole(msg, "friendship entries")) {
        return;
    }
    // Entries beyond the received ones become an empty name with level 0, which drops friends left
    // from an earlier song.
    m_friendships = entries;
}
