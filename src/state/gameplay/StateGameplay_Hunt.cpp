// The monster hunt while a song is danced: the server's messages of the monster's life, its
// strikes at the local player, the catching balls and the seats' hits, and the marks, blink and
// catch display they leave for the following frames. Only the monster-hunt sub-kind reads them.

#include <algorithm>

#include "gamedata/room/ReplayRecorder.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Session.h"

namespace {

// Turns the hunt's messages into flags and time stamps in huntState and huntFlags, which StepHunt
// then acts on frame by frame. The handlers read their whole message before testing it, and a
// short one, or one outside sub-kind 2, changes nothing. What must show at once goes straight out
// through modeHooks, while whatever ends after a time waits for StepHunt: the seats' hit marks,
// the blink and the catch outcome.
constexpr int32_t kSoundMonsterHit    = 323;
constexpr int32_t kSoundMonsterStrike = 322;
constexpr uint8_t kMotionHit = 25, kMotionStrike = 26, kMotionDown = 27;
constexpr int32_t kStrikeMark         = 60;  // percent

// Unsigned subtraction keeps the test right when the millisecond clock wraps: a stamp of
// 4294967290 and a now of 10 give 16 ms passed.
bool HuntPassed(uint32_t now, uint32_t stamp, uint32_t interval) {
    return now - stamp >= interval;
}

}  // namespace

void CPlaySession::RecordHuntEvent(int32_t kind) {
    if (recorder != nullptr) {
        recorder->RecordEvent(PlayTime(), 255, kind, 0, 0, 0, -1);
    }
}

void CPlaySession::OnMonsterLife(CMsg& msg) {
    int32_t life = 0;
    msg.ReadData(&life, sizeof(life));
    if (Short(msg) || rules.room.subKind != 2) {
        return;
    }
    rules.monsterLife = life;
    // The room record keeps no monster yet: its full life is the most the server has given.
    huntState.lifeMax = std::max(huntState.lifeMax, life);
    // Any life below 1, a negative one included, takes the defeat path further down.
    if (life >= 1) {
        // A defeated monster takes no more hits, yet still blinks at them.
        if (huntState.state != 2) {
            PlayCall(modeHooks.monsterMotion, kMotionHit);
        }
        huntState.blink = true;
        huntState.tint  = true;
        RecordHuntEvent(REPLAY_EVENT_MONSTER_HIT);
        PlayCall(modeHooks.loopSound, kSoundMonsterHit);
        return;
    }
    // State 2 keeps later hits and strikes from playing their motions over the fall.
    huntState.state    = 2;
    rules.monsterState = 2;
    PlayCall(modeHooks.monsterMotion, kMotionDown);
    PlayCall(modeHooks.monsterTint, false);
    huntState.blink  = false;
    huntState.tinted = false;
    RecordHuntEvent(REPLAY_EVENT_MONSTER_DOWN);
}

void CPlaySession::OnMonsterStrike(CMsg& msg) {
    uint8_t percent = 0;
    MsgReadByte(msg, percent);
    if (Short(msg) || rules.room.subKind != 2) {
        return;
    }
    // A strike of 59 skips the mark but still costs life and plays the effect and sound.
    if (percent >= kStrikeMark) {
        PlayCall(modeHooks.monsterStrikeMark);
    }
    if (CDancer* const d = rules.dancer) {
        d->life = PlayStrikeLife(d->life, percent, d->lifeMax);
    }
    if (huntState.state != 2) {
        PlayCall(modeHooks.monsterMotion, kMotionStrike);
    }
    // A strike cuts short the blink of an earlier hit. Clearing tinted makes the next blink begin
    // with the tint switched on.
    PlayCall(modeHooks.monsterTint, false);
    huntState.blink  = false;
    huntState.tint   = false;
    huntState.tinted = false;
    PlayCall(modeHooks.strikeEffect);
    RecordHuntEvent(REPLAY_EVENT_MONSTER_STRIKE);
    PlayCall(modeHooks.loopSound, kSoundMonsterStrike);
}

void CPlaySession::OnHuntCatch(CMsg& msg) {
    // The count starts as the last known number because result -2 carries none, so no second
    // integer may be read for it.
    int32_t result = 0, count = huntState.ballCount;
    msg.ReadData(&result, sizeof(result));
    if (result != -2) {
        msg.ReadData(&count, sizeof(count));
    }
    if (Short(msg) || rules.room.subKind != 2) {
        return;
    }
    // Without a count the label keeps the last one the server gave.
    if (result != -2) {
        huntState.ballCount = count;
        PlayCall(modeHooks.ballCount, count);
    }
    if (result == 0) {
        huntState.state    = 1;
        // A defeat already recorded in the rules outlives the catch, whereas huntState.state moves
        // to 1 either way.
        rules.monsterState = rules.monsterState == 2 ? 2 : 1;
        if (rules.room.ownSeat < PLAY_SEATS) {
            huntFlags[rules.room.ownSeat] = 1;
        }
        huntState.catchFlags[1] = 1;
        huntState.catchFlags[3] = 1;
    } else {
        huntState.catchFlags[1] = 0;
    }
    PlayCall(modeHooks.ballLabel, PlayBallLabel(huntState.ballCount));
    // Flag 0 starts the wait of PLAY_HUNT_CATCH_MS, flag 2 asks for an outcome at its end, and
    // flag 1, set above, tells StepHunt which outcome to report.
    huntState.catchFlags[0] = 1;
    huntState.catchFlags[2] = 1;
    huntState.catchTime     = rules.Now();
    PlayCall(modeHooks.catchEffectReset);
}

void CPlaySession::OnHuntSeatHit(CMsg& msg) {
    uint8_t seat = 0, value = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, value);
    if (Short(msg) || rules.room.subKind != 2) {
        return;
    }
    if (seat >= PLAY_SEATS) {
        MRV_LOG_WARNING("a hit of seat %u on the monster: there are six seats; ignored",
                        unsigned(seat));
        return;
    }
    huntFlags[seat]           = value;
    // Another hit of the same seat before the mark fades restarts its time, since one stamp is
    // kept per seat.
    huntState.hitFlags[seat]  = true;
    huntState.hitTimes[seat]  = rules.Now();
    PlayCall(modeHooks.seatHit, seat);
}

void CPlaySession::StepHunt(uint32_t now) {
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (huntState.hitFlags[seat] && HuntPassed(now, huntState.hitTimes[seat], PLAY_HUNT_HIT_MS)) {
            huntState.hitFlags[seat] = false;
            PlayCall(modeHooks.seatHitFade, seat);
        }
    }
    if (huntState.blink && HuntPassed(now, huntState.blinkStamp, PLAY_HUNT_BLINK_MS)) {
        // Stamping with now, not with the old stamp plus the interval, gives one toggle after a
        // long frame instead of a burst of them.
        huntState.blinkStamp = now;
        huntState.tinted     = !huntState.tinted;
        PlayCall(modeHooks.monsterTint, huntState.tinted);
    }
    if (huntState.catchFlags[0] != 0 && HuntPassed(now, huntState.catchTime, PLAY_HUNT_CATCH_MS)) {
        if (huntState.catchFlags[2] != 0) {
            PlayCall(modeHooks.catchOutcome, huntState.catchFlags[1] != 0);
        }
        huntState.catchFlags[0] = 0;
        huntState.catchFlags[2] = 0;
    }
    const int32_t balls = modeHooks.huntBalls ? modeHooks.huntBalls() : huntState.ballCount;
    const int32_t life  = rules.monsterLife;
    // The key needs a living monster strictly below half of the highest life seen: of 1000, life
    // 499 qualifies (998 < 1000) and 500 does not. Doubling in 64 bits cannot overflow. A ball
    // count of -1 passes like a positive one; 0 does not.
    const bool    key   = huntState.lifeMax > 0 && life > 0 &&
                     int64_t{life} * 2 < int64_t{huntState.lifeMax} && !huntState.catchLocked &&
                     (balls >= 1 || balls == -1);
    PlayCall(modeHooks.catchKey, key);
}
