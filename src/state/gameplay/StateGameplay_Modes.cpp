// The modes' own mechanics while a song is danced: the item battle's attacks and the server's
// item messages, the drum power of the drum keys, the end of the local show-time period and the
// angel-badge check at the chart's end. All of it runs once a frame before the board's update,
// so the drum power sees the combo the previous update left.
//
// The one rule: a message is read whole before anything changes, and a seat number never
// indexes a per-seat table unless it is one of the six seats.

#include <algorithm>
#include <cstdio>

#include "avatar/AvatarModel.h"
#include "avatar/DanceSequence.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "note/NewNote.h"
#include "note/NoteBoard.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Session.h"
#include "system/PackFile.h"

namespace {

constexpr int32_t  kSoundItemIncoming = 100;
constexpr int32_t  kSoundWarning3000  = 82;
constexpr int32_t  kSoundWarning700   = 83;
constexpr int32_t  kSoundAngelTaskEnd    = 284;
constexpr uint16_t kModeChartEnded        = 5;
// How far the combo must climb past the last mark before another drum power may start.
constexpr uint32_t kDrumComboStep     = 50;
constexpr uint32_t kSoundTailMs       = 20;
constexpr int32_t  kSoundDrumPower    = 199;

// Both 0 and PLAY_EMPTY_ITEM mean nothing is waiting; StepItemBattle writes the latter once it has
// taken an item.
bool ItemPending(uint8_t item) {
    return item != 0 && item != PLAY_EMPTY_ITEM;
}

// The unsigned difference stays right when the clock wraps: stamp 0xFFFFFFF0 and now 0x10 give 32.
bool ModePassed(uint32_t now, uint32_t stamp, uint32_t interval) {
    return now - stamp >= interval;
}

}  // namespace

// --- pure rules -------------------------------------------------------------------------------

uint32_t PlayAttackLength(uint8_t senderRole, uint8_t receiverRole) {
    // An unknown role on either side gives the same 6000 as a mixed pair; only two equal known
    // roles change the length.
    const bool known = (senderRole == PLAY_ROLE_ATTACK || senderRole == PLAY_ROLE_DEFENCE) &&
                       (receiverRole == PLAY_ROLE_ATTACK || receiverRole == PLAY_ROLE_DEFENCE);
    if (!known) {
        return 6000;
    }
    if (senderRole == PLAY_ROLE_ATTACK && receiverRole == PLAY_ROLE_ATTACK) {
        return 10000;
    }
    if (senderRole == PLAY_ROLE_DEFENCE && receiverRole == PLAY_ROLE_DEFENCE) {
        return 4000;
    }
    return 6000;
}

// The second place wins over the first when it holds an item; if both are 0 the icon number is 0.
std::optional<uint8_t> PlayItemIcon(uint8_t first, uint8_t second) {
    const uint8_t item = second != 0 ? second : first;
    if (item >= PLAY_ITEM_ICONS) {
        return std::nullopt;
    }
    return item;
}

// Takes a percentage off the life and keeps the result between PLAY_LIFE_FLOOR and the maximum.
// Life already at or below the floor comes back unchanged.
int32_t PlayStrikeLife(int32_t life, uint8_t percent, int32_t lifeMax) {
    if (life <= PLAY_LIFE_FLOOR) {
        return life;
    }
    // Below 1 the factor grows instead of shrinking, so a strike still lowers the life: at 20
    // percent, 500 becomes 400 and -500 becomes -600. A life of 0 stays 0. The 64-bit product
    // can't overflow here.
    const int64_t factor = life >= 1 ? 100 - int64_t{percent} : 100 + int64_t{percent};
    const int64_t struck = factor * life / 100;  // truncates toward 0
    // A maximum of 0 or less means no upper limit. Raising the top to the floor at least keeps the
    // bounds in order, which std::clamp requires.
    const int64_t top    = lifeMax > 0 ? std::max<int64_t>(lifeMax, PLAY_LIFE_FLOOR) : INT32_MAX;
    return static_cast<int32_t>(std::clamp<int64_t>(struck, PLAY_LIFE_FLOOR, top));
}

std::string PlayBallLabel(int32_t count) {
    if (count == -1) {
        return Gbk("∞");
    }
    return "x" + std::to_string(count);
}

// Turns the judgement counts, given as perfect, cool, bad and miss, into the pair of numbers that
// TestCondition compares. The sums are 64-bit so that four large counts can't wrap.
PlayAngelValue PlayAngelTaskValue(int32_t kind, const std::array<uint32_t, 4>& c, uint32_t score) {
    const uint64_t all  = uint64_t{c[0]} + c[1] + c[2] + c[3];
    const uint64_t hits = uint64_t{c[0]} + c[1];
    switch (kind) {
        case 1:
            return {static_cast<int32_t>(std::min<uint64_t>(score, INT32_MAX)), 0};
        case 5:
            return {static_cast<int32_t>(c[1]), static_cast<int32_t>(c[2])};
        case 7:
            return {static_cast<int32_t>(c[3]), 0};
        case 9:
            // The integer division reaches 100 only when there is no bad or miss: 999 hits out of
            // 1000 give 99 and the value 0.
            return {all != 0 && hits * 100 / all == 100 ? 999 : 0, 0};
        default:
            return {};
    }
}

// Maps the gauge piecewise onto 0 to 53, 53 to 129 and 129 to 180 degrees. With thresholds 100,
// 300 and 600, a gauge of 50 gives 26.5, 200 gives 91 and 450 gives 154.5.
float PlayDialAngle(int32_t g, const std::array<int32_t, 3>& t) {
    // A step whose thresholds do not rise is passed whole.
    const auto part = [](int32_t value, int32_t from, int32_t to) {
        return to > from ? static_cast<float>(value - from) / static_cast<float>(to - from) : 1.0f;
    };
    if (g < t[0]) {
        // A negative gauge rests at 0 instead of turning the dial backwards.
        return 53.0f * std::max(0.0f, part(g, 0, t[0]));
    }
    if (g <= t[1]) {
        return 53.0f + 76.0f * part(g, t[0], t[1]);
    }
    if (g <= t[2]) {
        return 129.0f + 51.0f * part(g, t[1], t[2]);
    }
    return 180.0f;
}

// Picture 0 is for an empty gauge, and each of the three spans has five pictures. With a first
// threshold of 100, a gauge of 1 shows 1, 40 shows 3, 99 shows 5, and 100 opens the next span with
// 6.
uint32_t PlayEnergyPicture(int32_t g, const std::array<int32_t, 3>& t) {
    if (g <= 0) {
        return 0;
    }
    const auto step = [](int32_t value, int32_t from, int32_t to, uint32_t base) {
        // A span that does not rise shows its last picture, which also avoids dividing by zero.
        if (to <= from) {
            return base + 5;
        }
        return base + 1 + static_cast<uint32_t>(int64_t{value - from} * 5 / (to - from));
    };
    if (g < t[0]) {
        return std::min<uint32_t>(step(g, 0, t[0], 0), 5);
    }
    if (g < t[1]) {
        return std::min<uint32_t>(step(g, t[0], t[1], 5), 10);
    }
    if (g < t[2]) {
        return std::min<uint32_t>(step(g, t[1], t[2], 10), 15);
    }
    return 15;
}

// Starts the bar animation when the level changes and returns whether it did. Level 255 stands for
// no level, so leaving it always counts as rising and entering it as falling.
bool PlayStampLevel(PlayLevelDisplay& d, uint8_t level, uint32_t now) {
    if (level == d.shown) {
        return false;
    }
    d.rising   = level != 255 && (d.shown == 255 || level > d.shown);
    // Read before shown is overwritten: going from 3 to 4 fills the bar of 4, and going back from
    // 4 to 3 drains the bar of 4.
    d.barLevel = d.rising ? level : d.shown;
    d.shown    = level;
    d.stamp    = now;
    d.running  = true;
    return true;
}

// A rising bar counts the elapsed time up, a falling one counts down from PLAY_LEVEL_BAR_MS.
// Nothing clears running here; the elapsed time alone ends the bar.
std::optional<int32_t> PlayLevelBarValue(const PlayLevelDisplay& d, uint32_t now) {
    const uint32_t elapsed = now - d.stamp;
    if (!d.running || elapsed >= uint32_t(PLAY_LEVEL_BAR_MS)) {
        return std::nullopt;
    }
    return d.rising ? int32_t(elapsed) : PLAY_LEVEL_BAR_MS - int32_t(elapsed);
}

// --- the frame --------------------------------------------------------------------------------

void CPlaySession::StepModes() {
    const uint32_t now = rules.Now();
    // Stepped ahead of the phase test, so the hunt keeps going when the song is not being danced
    // or the result is open.
    if (rules.room.subKind == 2) {
        StepHunt(now);
    }
    if (phase != PLAY_PHASE_PLAYING || rules.resultOpen) {
        return;
    }
    StepItemBattle(now);
    StepDrumPower();
    StepShowTimePeriod(now);
}

// --- the item battle --------------------------------------------------------------------------

bool CPlaySession::ItemBattleLive() const {
    // Narrower than StepItemBattle, which also runs for game kind 11: the item messages act in
    // kind 5 only.
    return phase == PLAY_PHASE_PLAYING && rules.room.gameKind == 5;
}

void CPlaySession::RefreshItemIcon(uint8_t seat) {
    const CDancer* const dancer = seat < PLAY_SEATS ? DancerAtSeat(seat) : nullptr;
    if (dancer == nullptr) {
        return;
    }
    PlayCall(modeHooks.seatItemIcon, seat, PlayItemIcon(dancer->activeItem, dancer->secondItem));
}

// An item aimed at the own seat is only queued here, and StepItemBattle starts it after the
// warning blink. For other seats the item goes straight to the dancer, for the icon's sake.
void CPlaySession::OnItemUsed(CMsg& msg, bool struck) {
    uint8_t user = 0, target = 0, item = 0, flag = 0;
    MsgReadByte(msg, user);
    MsgReadByte(msg, target);
    MsgReadByte(msg, item);
    MsgReadByte(msg, flag);
    if (Short(msg) || !ItemBattleLive()) {
        return;
    }
    // An item number of 0 is handled as item 8 from here on.
    item              = item == 0 ? 8 : item;
    const uint8_t own = rules.room.ownSeat;
    // A message with struck set never queues an item. A second item arriving during the wait
    // replaces the first and restarts the wait.
    if (!struck && target == own && item <= PLAY_ITEM_LAST_FIRST) {
        PlayCall(modeHooks.startNoteBlink);
        rules.pendingItem = item;
        rules.pendingTime = rules.Now();
        rules.pendingSeat = user;
        items.pendingFlag = flag;
        rules.Sound(kSoundItemIncoming);
    }
    if (user == own && flag == 0 && target < PLAY_SEATS) {
        PlayCall(modeHooks.itemTargetView, target, item);
    }
    if (target != own && target < PLAY_SEATS) {
        // An item above PLAY_ITEM_LAST_FIRST does not belong in the first place and leaves
        // activeItem as it was; the icon is refreshed either way.
        if (CDancer* const dancer = DancerAtSeat(target); dancer != nullptr && item <= PLAY_ITEM_LAST_FIRST) {
            dancer->activeItem = item;
        }
        RefreshItemIcon(target);
    }
}

void CPlaySession::OnItemEnded(CMsg& msg) {
    uint8_t seat = 0, item = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, item);
    // The own seat is left out because StepItemBattle ends its items by the clock.
    if (Short(msg) || !ItemBattleLive() || seat == rules.room.ownSeat || seat >= PLAY_SEATS) {
        return;
    }
    CDancer* const dancer = DancerAtSeat(seat);
    if (dancer == nullptr) {
        return;
    }
    // Items 1 to 11 occupy the first place and 12 to 15 the second, so the item's number tells
    // which place to empty.
    if (item >= 1 && item <= 11) {
        dancer->activeItem = 0;
    } else if (item >= 12 && item <= 15) {
        dancer->secondItem = 0;
    }
    RefreshItemIcon(seat);
}

void CPlaySession::OnDefenceCount(CMsg& msg) {
    uint8_t seat = 0, kind = 0, count = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, kind);
    MsgReadByte(msg, count);
    if (Short(msg) || seat != rules.room.ownSeat) {
        return;
    }
    // Without the hook the kind is 0, which never passes the test for 2 or 3, so the button stays
    // untouched.
    const uint8_t own = modeHooks.defenceKind ? modeHooks.defenceKind() : 0;
    if (own == kind && (kind == 2 || kind == 3)) {
        // A count that dropped was a dodge or reflect used up; one that rose can be used.
        PlayCall(modeHooks.defenceButton, kind, items.defenceCount > count);
    }
    // Stored last, since the button call above compares the new count with the old one.
    items.defenceCount = count;
}

// Takes the own dancer's attack through waiting, running and the short time its score stays
// visible, then runs the defence timer independently. attackStart serves two stages: with
// itemScoreFlag set it is the start of the attack, without it the moment the attack ended, and 0
// means neither.
void CPlaySession::StepItemBattle(uint32_t now) {
    const uint8_t kind = rules.room.gameKind;
    CDancer* const d   = rules.dancer;
    if ((kind != 5 && kind != 11) || rules.spectator || d == nullptr) {
        return;
    }
    const uint8_t own = rules.room.ownSeat;
    if (ItemPending(rules.pendingItem) && ModePassed(now, rules.pendingTime, PLAY_ITEM_WAIT_MS)) {
        const uint8_t item  = rules.pendingItem;
        // A missing hook or a seat outside the table gives PLAY_ROLE_NONE, which PlayAttackLength
        // answers with 6000.
        const auto    role  = [this](uint8_t seat) {
            return modeHooks.seatRole && seat < PLAY_SEATS ? modeHooks.seatRole(seat) : PLAY_ROLE_NONE;
        };
        items.attackSender  = rules.pendingSeat;
        items.attackLength  = PlayAttackLength(role(items.attackSender), role(own));
        PlayCall(modeHooks.stopNoteBlink);
        // The period's score and the judgement counters restart at zero, so they cover only this
        // attack.
        rules.itemPeriodScore = 0;
        PlayCall(modeHooks.itemPeriodScore, true);
        items.attackStart = now;
        d->activeItem     = item;
        PlayCall(modeHooks.startItemEffect, int32_t{item});
        PlayCall(modeHooks.itemTimers, items.attackLength, items.attackLength);
        rules.itemJudgements = 0;
        rules.itemHits       = 0;
        // Without this the same item would start again on the next frame.
        rules.pendingItem    = PLAY_EMPTY_ITEM;
        rules.pendingTime    = 0;
        rules.itemScoreFlag  = true;
    }
    if (items.attackStart != 0 && rules.itemScoreFlag) {
        const uint32_t elapsed = now - items.attackStart;
        if (elapsed < items.attackLength) {
            // While a defence runs, its own countdown holds the timer display, so the attack
            // leaves it alone.
            if (items.defenceStart == 0) {
                PlayCall(modeHooks.itemTimers, items.attackLength, items.attackLength - elapsed);
            }
        } else {
            // Must come before activeItem is cleared below, because the effect is stopped by that
            // number.
            PlayCall(modeHooks.stopItemEffect, int32_t{d->activeItem});
            items.attackSender  = PLAY_NO_SLOT;
            d->activeItem       = 0;
            rules.itemScoreFlag = false;
            items.attackStart   = now;  // the period's score hides a little later
            if (kind == 5) {
                // The attack's icon gives way to a defence item that may still be running.
                PlayCall(modeHooks.seatItemIcon, own, PlayItemIcon(items.defenceItem, 0));
            }
        }
    } else if (items.attackStart != 0 && ModePassed(now, items.attackStart, PLAY_ITEM_WAIT_MS)) {
        items.attackStart = 0;
        PlayCall(modeHooks.itemPeriodScore, false);
    }
    if (items.defenceStart != 0) {
        const uint32_t elapsed = now - items.defenceStart;
        if (elapsed < PLAY_DEFENCE_MS) {
            PlayCall(modeHooks.itemTimers, PLAY_DEFENCE_MS, PLAY_DEFENCE_MS - elapsed);
        } else {
            PlayCall(modeHooks.stopItemEffect, int32_t{PLAY_ITEM_DEFENCE});
            // The place is emptied only if it still holds the item whose time ran out.
            if (d->secondItem == items.defenceItem) {
                d->secondItem = 0;
            }
            // The flag check keeps a running attack's item from being wiped by the end of a
            // defence.
            if (!rules.itemScoreFlag && d->activeItem == items.defenceItem) {
                d->activeItem = 0;  // a self item the key handler put on the first place
            }
            items.defenceItem  = 0;
            items.defenceStart = 0;
            if (kind == 5) {
                PlayCall(modeHooks.seatItemIcon, own, PlayItemIcon(d->activeItem, 0));
            }
            PlayCall(modeHooks.removeDefenceEffects);
        }
    }
}

// --- drum power -------------------------------------------------------------------------------

bool CPlaySession::StartDrumPower() {
    // Adds up whole beat groups, starting with the one after the current, until PLAY_DRUM_POWER_MS
    // is covered, so the last group may run over. If the limit were 5000 and each group took 2000,
    // three groups would count, 6000 in all. Without a sequence or a next group it returns false
    // and nothing is sent.
    uint32_t length = 0;
    uint32_t last   = groupIndex;
    for (uint32_t group = groupIndex + 1; sequence != nullptr && length < PLAY_DRUM_POWER_MS;
         ++group) {
        const uint32_t groupMs = uint32_t(float(sequence->GetGroupBeatCount(group)) * beatLength);
        // A group with no length is taken as the end of the chart's groups.
        if (groupMs == 0) {
            break;
        }
        length += groupMs;
        last = group;
    }
    if (length == 0) {
        return false;
    }
    drum.length = length;
    CMsg msg(MSG_PLAY_SEAT_DRUM);
    // With the current group 10 and the last counted group 13, the message carries 11 and then 4.
    // Both are built from the low byte of the group numbers.
    PlayWrite<uint32_t>(msg, uint8_t(groupIndex) + 1u);
    PlayWrite<uint8_t>(msg, uint8_t(uint8_t(last) - uint8_t(groupIndex) + 1));
    rules.Send(msg);
    PlayCall(modeHooks.powerMode, true);
    PlayCall(modeHooks.powerFlag, true);
    drum.flag        = true;
    // The hook starts the sound and returns its length; without one the flag falls after
    // kSoundTailMs alone.
    drum.soundLength = modeHooks.powerSound ? modeHooks.powerSound() : 0;
    drum.soundStamp  = rules.Now();
    drum.active      = true;
    drum.startGroup  = groupIndex + 1;
    // The power lasts the whole groups it counted: it ends where the one after the last begins.
    drum.endGroup = last + 1;
    PlayCall(modeHooks.drumSpace, true);
    return true;
}

void CPlaySession::StepDrumPower() {
    const PlayRoom& room = rules.room;
    if (room.keyMode != 4 || room.showTime != 0 || rules.spectator) {
        return;
    }
    const bool     ended = modeHooks.chartPhase && modeHooks.chartPhase() == kModeChartEnded;
    // A negative combo counts as 0, so the cast to unsigned can't turn it into a huge number.
    const uint32_t combo = static_cast<uint32_t>(std::max(rules.noteCombo, 0));
    if (combo == 0) {
        // A broken combo clears the mark, so the next power needs a fresh run of kDrumComboStep.
        drum.comboMark = 0;
    } else if (combo >= drum.comboMark + kDrumComboStep && !ended && !drum.active) {
        // The mark takes the combo actually reached: starting at 53 puts the next chance at 103.
        // It moves even when StartDrumPower returns false, but not while a power is active, so a
        // combo built up meanwhile can start the next one soon after the end.
        StartDrumPower();
        drum.comboMark = combo;
    }
    if (drum.active && !drum.running) {
        drum.running  = true;
        drum.starting = true;
    }
    // This flag follows the length of the sound, not that of the power, and may fall well before
    // the power ends.
    if (drum.flag && ModePassed(rules.Now(), drum.soundStamp, drum.soundLength + kSoundTailMs)) {
        PlayCall(modeHooks.powerFlag, false);
        drum.flag = false;
    }
    if (drum.active && groupIndex >= drum.endGroup) {
        PlayCall(modeHooks.powerMode, false);
        // The mark is carried over the reset; with a mark of 0, the combo that is still running
        // would at once qualify for another power.
        const uint32_t mark = drum.comboMark;
        drum                = PlayDrumPower{};
        drum.comboMark      = mark;
        // Once the chart has ended, the sounds are left to play on.
        if (!ended) {
            PlayCall(modeHooks.stopSounds);
        }
        PlayCall(modeHooks.drumSpace, false);
        if (recorder != nullptr) {
            recorder->RecordEvent(PlayTime(), room.ownSeat, REPLAY_EVENT_POWER_END);
        }
    }
    // The other seats' drum powers, as their messages announced them.
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        // The powers table is indexed by slot while the recorder takes the seat, hence both
        // numbers. Empty slots are passed over.
        const uint8_t slot = seatSlot[seat];
        if (seat == room.ownSeat || slot >= PLAY_SEATS || slots[slot] == nullptr) {
            continue;
        }
        PlaySeatPower& power = powers[slot];
        // Another seat's power starts only while the song is less than four groups past its
        // announced start; one heard of later than that is just waited out until its end.
        if (power.drumActive && !power.drumRunning && !power.drumStarting &&
            groupIndex < power.drumStart + 4u) {
            power.drumRunning  = true;
            power.drumStarting = true;
        }
        if (power.drumActive && groupIndex >= power.drumEnd) {
            power.drumActive   = false;
            power.drumStarting = false;
            power.drumRunning  = false;
            power.drumDuration = 0;
            if (recorder != nullptr) {
                recorder->RecordEvent(PlayTime(), seat, REPLAY_EVENT_POWER_END);
            }
        }
    }
}

// --- show time --------------------------------------------------------------------------------

void CPlaySession::StepShowTimePeriod(uint32_t now) {
    CDancer* const d = rules.dancer;
    // A start of 0 means the period has not begun.
    if (rules.room.showTime != 1 || rules.spectator || d == nullptr || !period.active ||
        period.start == 0) {
        return;
    }
    // Signed 64-bit, so it can go below zero: start 10000, length 8000 and now 18500 leave -500.
    const int64_t remaining = int64_t{period.start} + period.length - int64_t{now};
    // Each warning fires once. In a period shorter than 3000 the first comes on the first step,
    // and both can fire in one frame.
    if (!period.warned3000 && remaining <= 3000) {
        period.warned3000 = true;
        PlayCall(modeHooks.laneSet, uint8_t{2});
        rules.Sound(kSoundWarning3000);
    }
    if (!period.warned700 && remaining <= 700) {
        period.warned700 = true;
        rules.Sound(kSoundWarning700);
    }
    // The gauge drains over the period; a period without length is over at once.
    if (remaining > 0 && period.length > 0) {
        // With a threshold of 6000 and 2000 of 8000 left, the gauge stands 1500 above its base.
        // The product is taken in 64 bits before dividing.
        const int64_t threshold = d->GetCounter(period.level);
        d->gauge = static_cast<int32_t>(threshold * remaining / period.length) + period.baseGauge;
    } else {
        d->gauge = period.baseGauge;
    }
    // The gauge decides the end, not the clock: the truncating division can bring it down to its
    // base slightly before the time is up.
    if (d->gauge > period.baseGauge) {
        return;
    }
    period               = PlayShowTimePeriod{};
    rules.showTimeActive = false;
    showTimePeriod       = false;
    d->HideEffect44();
    PlayCall(modeHooks.laneSet, uint8_t{0});
    PlayCall(modeHooks.showTimeEnd);
    if (recorder != nullptr) {
        recorder->RecordEvent(PlayTime(), rules.room.ownSeat, REPLAY_EVENT_POWER_END);
    }
    PlayCall(modeHooks.stopSounds);
}

// --- the angel-badge challenge ----------------------------------------------------------------

void CPlaySession::CheckAngelTasksAtEnd() {
    // Tests the open tasks against the dancer's final counts and score, and marks the ones passed.
    CDancer* const d = rules.dancer;
    if (rules.room.subKind != 3 || rules.angels == nullptr || d == nullptr ||
        rules.angels->GetTaskGroup() == nullptr) {
        return;
    }
    CAngelBadgeMgr&                    angels = *rules.angels;
    const IAngelBadgeTaskGroup::Tasks& tasks  = angels.GetTaskGroup()->GetTasks();
    // Only the first STEP_TASKS tasks are looked at; the index is passed on to the pass effect and
    // the lamp.
    const size_t                       shown  = std::min(tasks.size(), CAngelBadgeMgr::STEP_TASKS);
    for (size_t i = 0; i < shown; ++i) {
        IAngelBadgeTask* const task = tasks[i];
        // Tasks already done are skipped, so their sound and effect don't play again.
        if (task->IsDone() != 0) {
            continue;
        }
        const PlayAngelValue value =
            PlayAngelTaskValue(task->GetKind(), {d->perfect, d->cool, d->bad, d->miss}, d->score);
        if (angels.TestCondition(task->GetKind(), value.first, value.second)) {
            rules.Sound(kSoundAngelTaskEnd);
            task->ShowPassEffect(static_cast<int32_t>(i));
            task->SetDone(1);
            PlayCall(modeHooks.angelLamp, uint8_t(i));
        }
    }
}

// --- the state's links ------------------------------------------------------------------------

void CStateGameplay::LinkModes() {
    // Gives the session its way into the board, sounds, monster and screen without it knowing
    // them. The lambdas look up the board, monster and screen when called, so linking may come
    // before these exist; they capture this, so the state must outlive the hooks.
    PlayModeHooks& h = m_session->modeHooks;
    // Without a board the phase reads 0, which is never taken for the chart's end.
    h.chartPhase     = [this]() -> uint16_t { return m_board ? m_board->GetNote()->GetPlayPhase() : 0; };
    h.startNoteBlink = [this] {
        if (m_board) {
            m_board->StartNoteBlink();
        }
    };
    h.stopNoteBlink = [this] {
        if (m_board) {
            m_board->StopNoteBlink();
        }
    };
    h.startItemEffect = [this](int32_t kind) {
        if (m_board) {
            m_board->StartItemEffect(kind);
        }
    };
    h.stopItemEffect = [this](int32_t kind) {
        if (m_board) {
            m_board->StopItemEffect(kind);
        }
    };
    h.laneSet = [this](uint8_t set) {
        if (!m_board) {
            return;
        }
        // Value 2 picks the second set; anything else goes back to set 0.
        if (set == 2) {
            m_board->SelectLaneSet2();
        } else {
            m_board->SelectLaneSet0();
        }
    };
    h.powerMode = [this](bool on) {
        if (!m_board) {
            return;
        }
        if (on) {
            m_board->GetNote()->EnterPowerMode();
        } else {
            m_board->GetNote()->LeavePowerMode();
        }
    };
    h.powerFlag = [this](bool on) {
        if (m_board) {
            m_board->GetNote()->SetPowerFlag(on);
        }
    };
    h.powerSound = []() -> uint32_t {
        if (g_pSoundMgr == nullptr) {
            return 0;
        }
        g_pSoundMgr->PlaySE(kSoundDrumPower, 0, 0);
        // Scaled by 1000 to match the millisecond clock that StepDrumPower compares it with, so a
        // length of 2 becomes 2000. A negative length counts as 0.
        return static_cast<uint32_t>(std::max(g_pSoundMgr->GetLastSELength(), 0)) * 1000u;
    };
    h.stopSounds = [] {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->StopSE(1);
        }
    };
    h.loopSound = [](int32_t index) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(index, 1, 0);
        }
    };
    // The roles the room chose, from the song's copy of each seat's record.
    h.seatRole = [this](uint8_t seat) -> uint8_t {
        const CPlayerInfo* const player = seat < PLAY_SEATS ? m_room.players[seat].get() : nullptr;
        return player != nullptr ? player->battleRole : PLAY_ROLE_NONE;
    };
    h.defenceKind = [this]() -> uint8_t {
        // Read from the live room data, unlike the roles above, which come from the song's copy.
        const CPlayerInfo* const own =
            g_pRoomData != nullptr && m_room.ownSeat < PLAY_SEATS ? g_pRoomData->GetSeatPlayer(m_room.ownSeat) : nullptr;
        return own != nullptr ? own->defenceItemKind : 0;
    };
    h.ballCount = [](int32_t count) {
        if (g_pMonsterHuntMgr != nullptr) {
            g_pMonsterHuntMgr->SetBallCount(count);
        }
    };
    h.huntBalls = [this]() -> int32_t {
        // Without the hunt manager, the session's own count stands in.
        return g_pMonsterHuntMgr != nullptr ? g_pMonsterHuntMgr->GetBallCount() : m_session->huntState.ballCount;
    };
    // The hunt's monster model is its dancer's companion; without a monster record the hunt
    // runs on the messages alone.
    h.monsterMotion = [this](uint8_t motion) {
        if (m_monster != nullptr && m_monster->GetCompanion() != nullptr && m_room.monster) {
            const CScopedPack pets("Datas\\petmotion.bin");  // wherever the frame left the pack
            m_monster->GetCompanion()->PlayPetMotion(
                motion, static_cast<uint32_t>(m_room.monster->kind), m_room.monster->level, 0, 1,
                false);
        }
    };
    h.monsterTint = [this](bool tinted) {
        if (m_monster != nullptr && m_monster->GetCompanion() != nullptr) {
            if (tinted) {
                m_monster->GetCompanion()->SetTint(PLAY_MONSTER_TINT);
            } else {
                m_monster->GetCompanion()->ClearTint();
            }
        }
    };
    h.monsterStrikeMark = [this] {
        if (m_monster != nullptr) {
            m_monster->ShowStrikeMark();
        }
    };
    h.catchOutcome = [this](bool caught) {
        if (m_monster != nullptr) {
            m_monster->ShowJudgeMark(caught ? 0 : 1);
        }
    };
    h.seatHit     = [this](uint8_t seat) { ShowHunterHit(seat); };
    h.seatHitFade = [this](uint8_t seat) {
        if (m_screen) {
            m_screen->FadeSeatHit(seat);
        }
    };
    // A catch replays the monster's effect over it, whatever its outcome.
    h.catchEffectReset = [this] {
        if (m_monster != nullptr) {
            m_monster->HideHuntEffect();
            m_monster->ShowHuntEffect();
        }
    };
    if (g_pMonsterHuntMgr != nullptr) {
        m_session->rules.hunt = g_pMonsterHuntMgr;
        // Copies the manager's count into the session, so both start from the same number.
        m_session->huntState.ballCount = g_pMonsterHuntMgr->GetBallCount();
    }
    // Only fills an empty pointer, so a manager that was set earlier is kept.
    if (g_pAngelBadgeMgr != nullptr && m_session->rules.angels == nullptr) {
        m_session->rules.angels = g_pAngelBadgeMgr;
    }
}

// Nothing steps while loading or during replay playback, and the angel check is skipped then as
// well.
void CStateGameplay::StepModes() {
    CPlaySession& s = *m_session;
    if (s.phase == PLAY_PHASE_LOADING || s.replayPlaying) {
        return;
    }
    s.StepModes();
    // The phase stays at its end value for more than one frame, so m_angelChecked limits the check
    // to a single run.
    if (!m_angelChecked && m_board && m_board->GetNote()->GetPlayPhase() == kModeChartEnded) {
        m_angelChecked = true;
        s.CheckAngelTasksAtEnd();
    }
}
