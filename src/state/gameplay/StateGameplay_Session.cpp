// The play state's messages, the start of the dance, players leaving and the note engine's
// events besides the judgements.

#include "state/gameplay/StateGameplay_Session.h"

#include <algorithm>

#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/MissionText.h"

namespace {

// Valid picture indices are 0 to 8.
constexpr uint8_t  kMilestonePictures = 9;
constexpr int32_t  kSoundCookie       = 117;

// The game kinds that OnStart takes through the ordinary intro. Round kinds and kind 2 are handled
// before this test, and a kind that fails it ignores the start message.
bool OrdinaryKind(uint8_t kind) {
    return kind == 0 || kind == 5 || kind == 6 || kind == 8 || kind == 9 || kind == 11;
}

// Decides whether SendDanceEnd adds the share of perfect hits; one special setting in the room is
// enough to leave it out.
bool PlainSoloRoom(const PlayRoom& room) {
    return room.keyMode == 0 && (room.gameKind == 0 || room.gameKind == 11) && room.showTime == 0 &&
           room.subKind == 0 && room.familyBattle == 0;
}

}  // namespace

// Picks the camera set for a scene. Scenes with sets of their own have a pair, the first for up to
// three players and the next for four to six: scene 5 gives 10 + 2 * 2 = 14 for two players and 15
// for four. More than six players get set 0 whatever the scene.
uint8_t PlayCameraSet(uint16_t scene, uint32_t players) {
    if (players > 6) {
        return 0;
    }
    const uint8_t more = players >= 4 ? 1 : 0;
    if (scene >= 3 && scene <= 10) {
        return uint8_t(10 + 2 * (scene - 3) + more);
    }
    if (scene == 12 || scene == 13) {
        return uint8_t(26 + more);
    }
    // Scene 14 gives 28 or 29 and scene 31 gives 62 or 63, so the pairs end just before 64, where
    // the next branch starts. Widening the range would run into those sets.
    if (scene >= 14 && scene <= 31) {
        return uint8_t(28 + 2 * (scene - 14) + more);
    }
    if (scene == 32 || scene == 33) {
        return uint8_t(64 + more);
    }
    if (scene == 34) {
        return uint8_t(68 + more);
    }
    if (scene == 256) {
        return uint8_t(70 + more);
    }
    if (scene == 257) {
        return uint8_t(72 + more);
    }
    // Scenes without a pair end here: set 0 for four to six players, 6 for one player and 1 for
    // two or three.
    if (more != 0) {
        return 0;
    }
    return players == 1 ? 6 : 1;
}

// Returns the camera steps as a list, which OnStart hands to the loadCameras hook. The scene's set
// comes first and StartMain last, after everything it should run has been loaded.
PlayCameraCalls PlayStartCameras(uint8_t gameKind, uint16_t scene, uint32_t players,
                                 uint32_t variant) {
    const uint8_t   set = PlayCameraSet(scene, players);
    PlayCameraCalls calls;
    if (gameKind == 5) {
        // The openings cover the scenes up to 27 for three players, 28 for more, and the
        // default sets.
        const bool ownSet  = players <= 6 && ((scene >= 3 && scene <= 10) || scene >= 12);
        // Scene 28 shows the split: three players get a plain Load, four get LoadWithOpening.
        // Scene 11, or more than six players, counts as a default set and has an opening.
        const bool opening = !ownSet || scene <= (players <= 3 ? 27 : 28);
        calls.push_back({opening ? PlayCameraOp::LoadWithOpening : PlayCameraOp::Load, set});
        calls.push_back({PlayCameraOp::Load, 74});
    } else {
        calls.push_back({PlayCameraOp::Load, set});
        // Set 9 follows the scene's own set, then one of 76 to 78 by variant; a variant of 3 or
        // more adds nothing.
        calls.push_back({PlayCameraOp::Load, 9});
        // Sets past 78 are the hall's walks, which would join the main list.
        if (variant <= 2) {
            calls.push_back({PlayCameraOp::Load, uint8_t(76 + variant)});
        }
    }
    calls.push_back({PlayCameraOp::StartMain});
    return calls;
}

// The list is cleared before the new set is loaded, since clearing afterwards would drop that set
// as well, and it is started once the set is in.
PlayCameraCalls PlaySwitchCameras(uint8_t set) {
    return {{PlayCameraOp::Clear},
            {PlayCameraOp::Load, set},
            {PlayCameraOp::UseDefault},
            {PlayCameraOp::StartMain}};
}

// Starts from the room's own values and lets later rules override earlier ones: a room with
// subKind 4 in channel mode 2 ends with key mode 6, not 7.
PlaySelectors ChoosePlaySelectors(const PlayRoomBytes& room) {
    PlaySelectors chosen{room.gameKind, room.keyMode, room.showTime};
    if (room.subKind == 4) {
        chosen.keyMode = 7;
    }
    if (room.channelMode == 2) {
        static constexpr uint8_t kChannelKinds[5] = {0, 2, 1, 6, 7};
        // The code is an index into the table, so 1 gives kind 2 and 3 gives kind 6. A code of 5
        // or more would read past it and keeps the room's kind instead.
        if (room.channelGameCode < 5) {
            chosen.gameKind = kChannelKinds[room.channelGameCode];
        }
        chosen.keyMode  = 6;
        chosen.showTime = 0;
    }
    // Key modes outside 2 to 7 fall back to 0 only while the note direction is 2 or less; with a
    // direction of 3, key mode 1 stays 1.
    const bool used = chosen.keyMode >= 2 && chosen.keyMode <= 7;
    if (!used && room.noteDirection <= 2) {
        chosen.keyMode = 0;
    }
    return chosen;
}

// The sub kind is looked at before the game kind. Without a fixed picture the upper 15 bits of the
// draw give 2 to 18: a draw of 655360 is 5 after the shift, so picture 7.
uint32_t PlayLoadingPicture(uint32_t draw, uint8_t gameKind, uint8_t subKind) {
    switch (subKind) {
        case 1:
            return 2;
        case 2:
            return 16;
        case 4:
            return 17;
        default:
            return gameKind == 8 ? 4 : (draw >> 17) % 17 + 2;
    }
}

// Searches seatSlot backwards, from dancer to seat. The extra entry at index PLAY_SEATS, the local
// player's slot, is left out because it is not a seat. A null dancer must not match an empty slot,
// hence the test.
uint8_t CPlaySession::SeatOfDancer(const CDancer* dancer) const {
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const uint8_t slot = seatSlot[seat];
        if (dancer != nullptr && slot < PLAY_SEATS && slots[slot].get() == dancer) {
            return seat;
        }
    }
    return PLAY_NO_SLOT;
}

CPlaySession::CPlaySession(PlayServices services, PlayRoom room, PlayPlayer player, PlayHooks hooks)
    : rules(std::move(services), room, player), hooks(std::move(hooks)) {
    // Seats start without a slot. seatSlot has one entry more than there are seats, and that last
    // one holds the local player's slot.
    seatSlot.fill(PLAY_NO_SLOT);
    noteBlock.fill(0);
    // Marks the block as not filled in; OnStart looks at this first entry before it sends the
    // block.
    noteBlock[0] = PLAY_NO_NOTE_BLOCK;
}

// Slots are handed out in order of arrival: seating seat 4 and then seat 1 gives them slots 0 and
// 1. The session takes ownership, and the returned pointer is borrowed. When the seat is out of
// range or taken, or the slots are full, it returns null and the dancer passed in is destroyed.
CDancer* CPlaySession::Seat(uint8_t seat, std::unique_ptr<CDancer> dancer) {
    if (seat >= PLAY_SEATS || dancerCount >= PLAY_SEATS || seatSlot[seat] != PLAY_NO_SLOT) {
        return nullptr;
    }
    const uint8_t slot = uint8_t(dancerCount++);
    slots[slot]        = std::move(dancer);
    seatSlot[seat]     = slot;
    if (seat == rules.room.ownSeat) {
        seatSlot[PLAY_SEATS] = slot;
    }
    SyncRules();
    return slots[slot].get();
}

// Rebuilds the rules' borrowed pointers, so it has to run after every change to the slots or the
// rules may hold a dancer that is gone. It reads slots 0 to dancerCount - 1 and therefore expects
// no gaps. A spectator gets no dancer of its own.
void CPlaySession::SyncRules() {
    rules.dancers.clear();
    for (uint32_t slot = 0; slot < dancerCount; ++slot) {
        rules.dancers.push_back(slots[slot].get());
    }
    rules.ownSlot = seatSlot[PLAY_SEATS];
    rules.dancer =
        !rules.spectator && rules.ownSlot < PLAY_SEATS ? slots[rules.ownSlot].get() : nullptr;
}

// Handlers read their fields into locals and then ask here, before changing the session, so a
// cut-off message leaves the state as it was.
bool CPlaySession::Short(const CMsg& msg) const {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("message %u is too short; ignored", unsigned(msg.GetID()));
        return true;
    }
    return false;
}


// --- messages ------------------------------------------------------------------------------

void CPlaySession::OnMessage(CMsg& msg) {
    // The handler for the id runs first, then the two dialogs get the same message, whether or not
    // the session knew the id or accepted the content.
    const uint16_t id = msg.GetID();
    switch (id) {
        case MSG_FRIEND_LIST:
            PlayCall(hooks.refreshFriends);
            break;
        case MSG_ACTIVITY_PRIZE:
            OnActivityPrize(msg);
            break;
        case MSG_ROOM_LEAVE_REPLY:
            OnLeaveAck(msg);
            break;
        case MSG_ROOM_PLAYER_LEFT:
            OnLeave(msg);
            break;
        case MSG_PLAY_NOTE_BLOCK:
            OnNoteBlock(msg);
            break;
        case MSG_PLAY_START:
            OnStart(msg);
            break;
        case MSG_PLAY_SEAT_MILESTONE:
            OnSeatMilestone(msg);
            break;
        case MSG_PLAY_REVIVE_COUNT:
            OnReviveCount(msg);
            break;
        case MSG_PLAY_HEAL_COUNT:
            OnHealCount(msg);
            break;
        case MSG_MISSION_TEXT:
            ShowMissionText(msg);
            break;
        case MSG_PLAY_ECHO:
        case MSG_PLAY_ECHO_KEYMUSIC:
            OnEcho(msg);
            break;
        case MSG_PLAY_SEAT_RANK:
            OnSeatRank(msg);
            break;
        case MSG_PLAY_BUBBLE_HIT:
            OnBubbleAttack(msg);
            break;
        case MSG_PLAY_BUBBLE_LISTS:
            OnBubbleLists(msg);
            break;
        case MSG_PLAY_SEAT_POWER:
            OnSeatPower(msg, false);
            break;
        case MSG_PLAY_SEAT_DRUM:
            OnSeatPower(msg, true);
            break;
        case MSG_PLAY_ITEM_USED:
            OnItemUsed(msg, false);
            break;
        case MSG_PLAY_ITEM_STRUCK:
            OnItemUsed(msg, true);
            break;
        case MSG_PLAY_ITEM_ENDED:
            OnItemEnded(msg);
            break;
        case MSG_PLAY_DEFENCE_COUNT:
            OnDefenceCount(msg);
            break;
        case MSG_MONSTER_LIFE:
            OnMonsterLife(msg);
            break;
        case MSG_MONSTER_STRIKE:
            OnMonsterStrike(msg);
            break;
        case MSG_HUNT_CATCH:
            OnHuntCatch(msg);
            break;
        case MSG_HUNT_SEAT_HIT:
            OnHuntSeatHit(msg);
            break;
        case MSG_GIFT_RECORDS:
        case MSG_GIFT_RECORDS_REPEATED:
        case MSG_GIFT_CHOICES:
            OnGiftRecords(msg);
            break;
        case MSG_PLAY_TURN_PLATE:
            OnTurnPlate(msg);
            break;
        case MSG_PLAY_ROUND_FINISHED:
            OnRoundDone(msg);
            break;
        case MSG_PLAY_NEXT_ROUND:
            OnNextRound(msg);
            break;
        case MSG_PLAY_ROUND_POSE:
            OnRoundPose(msg);
            break;
        case MSG_ROOM_WALK:
            OnRoundWalk(msg);
            break;
        // These do nothing here, just as unknown ids do, but still go on to the dialogs.
        case MSG_PLAY_UNUSED_BYTE:
        case MSG_PLAY_UNUSED_PAIR:
        case MSG_MONSTER_UNUSED:
            break;
        default:
            break;
    }
    // Each dialog reads the message from its start, the partner game first.
    if (hooks.partnerDialog) {
        msg.Clear();
        hooks.partnerDialog(msg);
    }
    if (hooks.resultDialog) {
        msg.Clear();
        hooks.resultDialog(msg);
    }
}

void CPlaySession::OnActivityPrize(CMsg& msg) {
    uint32_t kind = 0;
    ActPendingAward prize;
    MsgReadDword(msg, kind);
    // Kinds 0 and 1 carry one 32-bit value, the others two single bytes, so the kind must be read
    // before the rest can be.
    if (kind < 2) {
        uint32_t value = 0;
        MsgReadDword(msg, value);
        prize.value = int32_t(value);
    } else {
        MsgReadByte(msg, prize.first);
        MsgReadByte(msg, prize.second);
    }
    if (Short(msg)) {
        return;
    }
    prize.key = int32_t(kind);
    // The flag limits the warning to one, because once the list is full each further prize would
    // log again.
    if (actPrizes != nullptr && !actPrizes->AddPending(prize) && !m_prizesFullLogged) {
        m_prizesFullLogged = true;
        MRV_LOG_WARNING("activity prize (kind %u) dropped: the list already holds %zu; later "
                        "ones this song are dropped too",
                        unsigned(kind), ACT_PRIZE_PENDING_MAX);
    }
}

void CPlaySession::OnGiftRecords(CMsg& msg) {
    const PlayGiftOutcome outcome = giftRecords.OnMessage(msg);
    // Refused and kept records call for no change on the screen, so the hook hears only of the
    // other outcomes.
    if (outcome != PlayGiftOutcome::Refused && outcome != PlayGiftOutcome::Kept) {
        PlayCall(hooks.giftRecords, outcome);
    }
}

void CPlaySession::OnTurnPlate(CMsg& msg) {
    if (turnPlateReceived) {
        return;  // the plate turns once a song
    }
    const auto plate = ReadPlayTurnPlate(msg, rules.playerCount, seatPlayers);
    // The received flag is still unset here, so a message that could not be read does not use up
    // the song's one turn.
    if (!plate) {
        return;
    }
    turnPlateReceived = true;
    turnPlateResult   = plate->result;
    turnPlateTime     = rules.Now();
    PlayCall(hooks.turnPlate, *plate);
}

void CPlaySession::OnLeaveAck(CMsg& msg) {
    uint32_t result = 0;
    MsgReadDword(msg, result);
    if (Short(msg)) {
        return;
    }
    // A result other than 0 means the player stays: the notices are closed and no change of state
    // is prepared.
    if (result != 0) {
        PlayCall(hooks.closeNotices);
        return;
    }
    // With a partner dialog open the state does not fade by itself, except in channel kind 8. In
    // sub kind 3 the hall is still set as the next state and hallReady is raised, but without the
    // fade; in other rooms with the dialog nothing happens here.
    const bool fade = (!hooks.partnerDialog) || channelKind == 8;
    if (!hooks.partnerDialog || rules.room.subKind == 3 || channelKind == 8) {
        nextState = PLAY_STATE_HALL;
    }
    if (rules.room.subKind == 3) {
        hallReady = true;
    }
    if (fade) {
        PlayCall(hooks.startFade);
    }
}

void CPlaySession::OnNoteBlock(CMsg& msg) {
    // Read into a local block, so a message that ends halfway cannot leave the session with half
    // old and half new notes.
    std::array<uint16_t, PLAY_NOTE_BLOCK> block{};
    for (uint16_t& entry : block) {
        MsgReadWord(msg, entry);
    }
    if (Short(msg)) {
        return;
    }
    noteBlock     = block;
    // From now on OnStart will not send a block of its own.
    keyMusicReady = true;
}

// A seat and a 16-bit value, as the seat messages carry them; false when short.
bool CPlaySession::ReadSeatWord(CMsg& msg, uint8_t* seat, uint16_t* value) const {
    MsgReadByte(msg, *seat);
    MsgReadWord(msg, *value);
    return !Short(msg);
}

void CPlaySession::OnSeatMilestone(CMsg& msg) {
    uint8_t  seat    = 0;
    uint16_t picture = 0;
    if (!ReadSeatWord(msg, &seat, &picture)) {
        return;
    }
    // There are nine milestone pictures; the server's index is checked before it is shown.
    if (picture >= kMilestonePictures) {
        MRV_LOG_WARNING("milestone picture %u of seat %u does not exist", unsigned(picture),
                        unsigned(seat));
        return;
    }
    // The local player's own pictures were shown when they were earned.
    const uint8_t slot = seat < PLAY_SEATS ? seatSlot[seat] : PLAY_NO_SLOT;
    // An unknown or empty seat comes out as PLAY_NO_SLOT, which fails the range test and shows
    // nothing.
    if (slot < PLAY_SEATS && slot != OwnSlot()) {
        rules.ShowMilestone(slot, uint8_t(picture));
    }
}

void CPlaySession::OnReviveCount(CMsg& msg) {
    uint32_t result = 0;
    MsgReadDword(msg, result);
    if (result != 0) {
        // Called just for its warning: with a result other than 0 the count is not read and the
        // old one stays.
        Short(msg);
        return;
    }
    uint16_t count = 0;
    MsgReadWord(msg, count);
    if (Short(msg)) {
        return;
    }
    // Goes through a signed 16-bit value, so 65535 on the wire is stored as -1.
    rules.player.reviveCount = int32_t(int16_t(count));
}

// The heal count is the server's: it answers each heal (4070) with what is left.
void CPlaySession::OnHealCount(CMsg& msg) {
    uint8_t  unused = 0;
    uint32_t count  = 0;
    // The byte is read only to get past it to the count.
    MsgReadByte(msg, unused);
    MsgReadDword(msg, count);
    if (Short(msg)) {
        return;
    }
    // Capped before the cast, so a count above 2147483647 becomes that number and not a negative
    // one.
    PlayCall(hooks.healCount, static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX)));
}

// The message has two fixed bytes, and a third that depends on the room: the pet's byte for kind
// 6, the percentage for a plain solo room, none otherwise.
void CPlaySession::SendDanceEnd() {
    CMsg msg(MSG_PLAY_DANCE_END);
    PlayWrite<uint8_t>(msg, 1);
    PlayWrite<uint8_t>(msg, 0);
    if (rules.room.gameKind == 6) {
        PlayWrite<uint8_t>(msg, petEndByte);
    } else if (PlainSoloRoom(rules.room)) {
        const auto&    c   = rules.counts;
        const uint16_t sum = uint16_t(c[PLAY_PERFECT] + c[PLAY_COOL] + c[PLAY_BAD] + c[PLAY_MISS]);
        // Whole percent, rounded down: 2 perfect of 3 judged gives 66. Cool hits count in the sum
        // but not in the share, and a sum of 0 is caught before the division.
        PlayWrite<uint8_t>(msg, sum == 0 ? 0 : uint8_t(c[PLAY_PERFECT] * 100u / sum));
    }
    rules.Send(msg, 1);
}

// Stores the server's start moment and moves the play into its intro by one of three ways: round
// kinds, kind 2 and the ordinary kinds.
void CPlaySession::OnStart(CMsg& msg) {
    uint32_t moment = 0;
    MsgReadDword(msg, moment);
    if (Short(msg)) {
        return;
    }
    const uint8_t kind = rules.room.gameKind;
    if (PlayRoundKind(kind)) {
        startMoment = moment;
        // A start that arrives in another phase renews the moment but does not restart the intro
        // or the cameras.
        if (phase == PLAY_PHASE_WAIT_START) {
            phase = PLAY_PHASE_INTRO;
            PlayCall(hooks.refreshFriends);
            PlayCall(hooks.loadCameras,
                     PlayCameraCalls{{PlayCameraOp::Load, PLAY_ROUND_CAMERA_START},
                                     {PlayCameraOp::StartMain}});
            if (recorder != nullptr) {
                recorder->RecordEvent(PlayTime(), 255, PLAY_ROUND_REPLAY_CAMERAS);
            }
        }
        return;
    }
    // This kind goes straight to the intro, without camera calls or the danceStart hook.
    if (kind == 2) {
        startMoment = moment;
        phase       = PLAY_PHASE_INTRO;
        PlayCall(hooks.refreshFriends);
        return;
    }
    if (!OrdinaryKind(kind)) {
        return;
    }
    startMoment  = moment;
    introPending = 1;
    if (rules.room.showTime == 1 || rules.room.subKind == 4) {
        logoPending = 1;
    }
    PlayCall(hooks.refreshFriends);
    // With nobody seated there is no dance to play, so its end is reported at once and the player
    // goes back, to the hall in sub kind 3 and to the room otherwise.
    if (dancerCount == 0) {
        SendDanceEnd();
        phase = PLAY_PHASE_LEAVING;
        PlayCall(hooks.requestState, rules.room.subKind == 3 ? PLAY_STATE_HALL : PLAY_STATE_ROOM);
        return;
    }
    // While the phase still waits for the note block the intro does not begin. The own block is
    // sent only if none has come from the server and the first entry says there is one.
    if (phase == PLAY_PHASE_NOTE_BLOCK) {
        if (!keyMusicReady && noteBlock[0] != PLAY_NO_NOTE_BLOCK) {
            CMsg block(MSG_PLAY_NOTE_BLOCK_SEND);
            for (uint16_t entry : noteBlock) {
                PlayWrite<uint16_t>(block, entry);
            }
            rules.Send(block, 1);
        }
        return;
    }
    phase = PLAY_PHASE_INTRO;
    PlayCall(hooks.loadCameras,
             PlayStartCameras(kind, scene, rules.playerCount, sceneVariant));
    PlayCall(hooks.danceStart);
}

// Clears a leaving player's record and slot, then brings the rules and the rank panel into line. A
// seat without a slot skips the middle part but still refreshes the panel.
void CPlaySession::OnLeave(CMsg& msg) {
    const uint8_t kind = rules.room.gameKind;
    if (PlayKindWithoutDancers(kind)) {
        RefreshRankPanel();
        return;
    }
    const bool round = PlayRoundKind(kind);
    // An ordinary replay and an open round result keep their dancers, so the message is dropped
    // before anything is touched.
    if ((!round && replayPlaying) || (round && rules.resultOpen)) {
        return;
    }
    uint8_t seat = 0;
    MsgReadByte(msg, seat);
    if (Short(msg)) {
        return;
    }
    // No return follows: even when the local player is the one leaving, the slot is still emptied
    // below.
    if (seat == rules.room.ownSeat) {
        PlayCall(hooks.requestState, PLAY_STATE_HALL);
    }
    if (seat < 16) {
        PlayCall(hooks.clearSeatPlayer, seat);
    }
    PlayCall(hooks.refreshSpectators);
    const uint8_t s = seat < PLAY_SEATS ? seatSlot[seat] : PLAY_NO_SLOT;
    if (s < PLAY_SEATS && dancerCount > 0) {
        // After the decrement n is both the number left and, in a room without gaps, the index of
        // the last slot.
        const uint32_t n = --dancerCount;
        // Has to come before the reset, which destroys the dancer it is given.
        if (round) {
            RoundDancerLeft(slots[s].get());
        }
        slots[s].reset();
        seatSlot[seat] = PLAY_NO_SLOT;
        if (s == seatSlot[PLAY_SEATS]) {
            seatSlot[PLAY_SEATS] = PLAY_NO_SLOT;
        }
        // Ordinary and lover rooms close the gap with the last slot; rounds keep their places.
        danceQueues[s].clear();
        companions[s] = {};
        powers[s]     = {};
        // With four dancers and slot 1 leaving, n is 3: slot 3 and all kept beside it move to 1,
        // and the seat that pointed to 3 now points to 1. If the last slot itself leaves there is
        // nothing to move.
        if (!round && s != n && n < PLAY_SEATS) {
            slots[s]       = std::move(slots[n]);
            danceQueues[s] = std::move(danceQueues[n]);
            danceStates[s] = danceStates[n];
            companions[s]  = std::move(companions[n]);
            powers[s]      = powers[n];
            danceQueues[n].clear();
            companions[n] = {};
            powers[n]     = {};
            for (size_t i = 0; i < PLAY_SEATS; ++i) {
                if (seatSlot[i] == n) {
                    seatSlot[i] = s;
                }
            }
        }
        // The move above may have changed the local dancer's slot, and that loop covers real seats
        // only, so the extra entry is taken again from the own seat.
        if (!replayPlaying) {
            seatSlot[PLAY_SEATS] =
                rules.room.ownSeat < PLAY_SEATS ? seatSlot[rules.room.ownSeat] : PLAY_NO_SLOT;
        }
        // SyncRules would be wrong for rounds: with slots 0 and 2 filled and a count of 2 it would
        // hand over the empty slot 1 and miss slot 2.
        if (round) {
            // The gap stays: the rules see the slots that still hold a dancer.
            rules.dancers.clear();
            for (auto& dancer : slots) {
                if (dancer) {
                    rules.dancers.push_back(dancer.get());
                }
            }
            rules.ownSlot = seatSlot[PLAY_SEATS];
            rules.dancer  = rules.ownSlot < PLAY_SEATS ? slots[rules.ownSlot].get() : nullptr;
        } else {
            SyncRules();
        }
        // Passes the emptied slot, the number left and whether the gap stays, enough for the
        // listener to move its own per-slot data in the same way.
        PlayCall(hooks.slotLeft, s, uint8_t(std::min<uint32_t>(n, PLAY_NO_SLOT)), round);
    }
    RefreshRankPanel();
}

// --- events of the note engine -------------------------------------------------------------

void CPlaySession::SendPlayReady() {
    rules.SendEmpty(MSG_PLAY_READY, 0);
}

uint32_t CPlaySession::GetSongTime() const {
    return rules.Now() - playStart;
}

void CPlaySession::OnMusicStart() {
    // The flag is set before the hooks run, so a repeated event cannot resume the song twice.
    if (musicStarted) {
        return;
    }
    musicStarted = true;
    // Key mode 6 does not resume the song here, but the start is still reported.
    if (rules.room.keyMode != 6) {
        PlayCall(hooks.resumeSong);
    }
    PlayCall(hooks.musicStarted);
}

// Five marks make a cookie: the bar fills a fifth a mark and empties as the cookie is made.
void CPlaySession::OnCookieMark() {
    ++cookieCount;
    // The count is never reset here, so both values come from it: 7 marks give cookie number 1 and
    // a bar at 40, and the 10th gives number 2 and an empty bar.
    cookieNumber      = uint8_t(cookieCount / 5);
    const bool made   = cookieCount % 5 == 0;
    const auto filled = uint8_t(cookieCount % 5 * 20);
    // The hook is called for each mark; on a fifth one a second call with true follows the sound
    // and announces the new cookie.
    PlayCall(hooks.cookies, filled, cookieNumber, false);
    if (made) {
        rules.Sound(kSoundCookie);
        PlayCall(hooks.cookies, filled, cookieNumber, true);
    }
}

void CPlaySession::OnBonusMark(uint16_t id) {
    // A dancer who is down earns no bonus. Without a dancer of its own the session still reports
    // the mark.
    if (rules.dancer != nullptr && rules.dancer->IsDown()) {
        return;
    }
    rules.SendEmpty(id, 0);
    PlayCall(hooks.bonusReported, id);
}

void CPlaySession::OnBonusMarkG(uint8_t value) {
    if (rules.dancer != nullptr && rules.dancer->IsDown()) {
        return;
    }
    // Kept to eight bits, so it wraps: 250 plus 10 gives 4.
    bonusCounter = uint8_t(bonusCounter + value);
}

// Each column goes out as a 32-bit count and then its bubbles, four to a byte with the first in
// the lowest bits. Colours 1, 3, 4, 2, 2 give the count 5 and the bytes 120 and 1. An empty column
// is just its count of 0.
void CPlaySession::SendBubbleField() {
    CMsg msg(MSG_PLAY_BUBBLE_FIELD);
    for (const auto& column : bubbles) {
        PlayWrite<int32_t>(msg, int32_t(column.size()));
        uint8_t packed = 0;
        for (size_t i = 0; i < column.size(); ++i) {
            // Colours are 1..4 in two bits each; anything else is masked so it never spills
            // into the next bubble's bits.
            packed |= uint8_t(((column[i] - 1u) & 3u) << (2 * (i % 4)));
            // Writes a byte when it is full or the column ends. A column of exactly four meets
            // both at once and still writes one byte.
            if (i % 4 == 3 || i + 1 == column.size()) {
                PlayWrite<uint8_t>(msg, packed);
                packed = 0;
            }
        }
    }
    rules.Send(msg);
}

// Sends what the bubble event calls for: a positive n sends the count and then the field, 0 sends
// nothing, and a negative n other than -2 sends the field alone.
void CPlaySession::OnBubble(int32_t n) {
    if (rules.spectator) {
        return;
    }
    // This value reports no bubbles: it drops the life to its floor and lets the rules decide on
    // the knock-out at once.
    if (n == -2) {
        if (rules.dancer != nullptr) {
            rules.dancer->life = DANCER_LIFE_FLOOR;
        }
        rules.CheckKnockOut();
        return;
    }
    if (n > 0) {
        CMsg msg(MSG_PLAY_BUBBLE_COUNT);
        PlayWrite<int32_t>(msg, n);
        rules.Send(msg);
    }
    if (n != 0) {
        SendBubbleField();
    }
}
