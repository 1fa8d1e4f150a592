// The judgement rule books of the dance play state: normal, show-time and round.

#include <algorithm>

#include "avatar/Dancer.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "net/MsgIds.h"
#include "state/gameplay/StateGameplay_Rules.h"

namespace {

// Rows are the room's difficulty and columns the grade's counter slot, so the rule books index a
// row directly: on difficulty 2 a PERFECT gives 2 life and a MISS takes 30.
constexpr int32_t kLifeDeltaTable[3][4] = {{6, 4, -10, -50}, {4, 2, -7, -40}, {2, 1, -5, -30}};
constexpr int32_t kReviveItemCode       = 100889;
constexpr int32_t kSoundItemWarning     = 100;
constexpr int32_t kSoundBubbleAttack    = 268;
constexpr int32_t kSoundMonsterAttack   = 323;
constexpr int32_t kSoundMonsterHeal     = 321;
constexpr int32_t kSoundAngelTask       = 284;
constexpr int32_t kPetKindNoRun         = 1000237;  // its variant never runs off at high combos

// Only PERFECT and COOL are hits; any value the note engine never gives is a MISS.
bool IsHitGrade(uint8_t grade) {
    return grade == PLAY_GRADE_PERFECT || grade == PLAY_GRADE_COOL;
}

// Also decides which kinds are scored by the normal and show-time books. Kind 5 counts as having
// life here, so it gets a delta row, yet AddLife drops its changes.
bool KindHasLife(uint8_t kind) {
    return kind <= 2 || (kind >= 5 && kind <= 9) || kind == 11;
}

}  // namespace

// Clearing first means a kind without life, or a difficulty of 3 and up, leaves every delta at 0,
// so judgements then move no life. The difficulty bound also keeps the row index inside the table.
void CPlayRules::SetLifeDeltas() {
    lifeDeltas = {};
    if (KindHasLife(room.gameKind) && room.difficulty < 3) {
        std::copy(std::begin(kLifeDeltaTable[room.difficulty]),
                  std::end(kLifeDeltaTable[room.difficulty]), lifeDeltas.begin());
    }
}

// An item battle keeps no life; move-up counts its gauge flat.
void CPlayRules::AddLife(int32_t delta) {
    if (room.gameKind != 5) {
        dancer->AddLife(delta);
    }
}

void CPlayRules::AddGauge(int32_t change) {
    dancer->AddGauge(change, room.keyMode == 3 ? DancerGauge::Flat : DancerGauge::Scaled);
}

void CPlayRules::Send(CMsg& msg, int32_t flag) {
    // A message that failed to build is dropped here, so callers can write their fields and send
    // without checking.
    if (m_svc.send && !msg.IsBad()) {
        m_svc.send(msg, flag);
    }
}

void CPlayRules::SendEmpty(uint16_t id, int32_t flag) {
    CMsg msg(id);
    Send(msg, flag);
}

void CPlayRules::Sound(int32_t index) {
    PlayCall(m_svc.playSound, index);
}

void CPlayRules::RepeatingSound(int32_t index) {
    PlayCall(m_svc.playRepeatingSound, index);
}

bool CPlayRules::Alive() const {
    return dancer != nullptr && !dancer->IsDown();
}

void CPlayRules::Milestone(uint8_t index) {
    CMsg msg(MSG_PLAY_MILESTONE);
    PlayWrite<uint16_t>(msg, index);
    Send(msg);
    PlayCall(m_svc.milestone, ownSlot, index);
}

// The grade comes by pointer because the normal book may turn it into a PERFECT, which the caller
// then sees. The log entry is made before that, so it keeps the grade as it was judged.
void CPlayRules::OnJudgement(uint8_t* grade) {
    // The log keeps grade - 1 in two bits; a grade outside 1..4 is a MISS and logs as one.
    judgementLog.push_back(*grade >= 1 && *grade <= 4 ? uint8_t(*grade - 1) : 0);
    const int32_t lifeBefore = spectator || dancer == nullptr ? 0 : dancer->life;

    const uint8_t kind = room.gameKind;
    // Round kinds are tested first, so they use the round book even if they also count as having
    // life. A kind that matches no branch is logged but not scored.
    if (PlayRoundKind(kind)) {
        ApplyRoundRules(grade);
    } else if (KindHasLife(kind) && room.showTime == 0) {
        ApplyRules(grade);
    } else if (KindHasLife(kind) && room.showTime == 1) {
        ApplyShowTimeRules(grade);
    }
    if (spectator || dancer == nullptr) {
        return;
    }
    const uint32_t now = Now();
    // Warns only on the judgement that crosses the line, for example from 105 to 75 on a MISS at
    // difficulty 2. Staying below 100 does not repeat it, and a crossing within 30000 of the last
    // warning stays silent.
    if (lifeBefore >= 100 && dancer->life < 100 && now - dancer->lastWarnTime > 30000) {
        PlayCall(m_svc.playWarning);
        dancer->StampJudgeTime(now);
    }
}

// The show-time and round books pass false, so from these books only the normal one adds to
// specialCounts.
void CPlayRules::CountJudgement(uint8_t slot, bool special) {
    ++counts[slot];
    ++judgeCounts[slot];
    if (special) {
        ++specialCounts[slot];
    }
}

void CPlayRules::NonHit(bool keepCombo) {
    if (!keepCombo) {
        dancer->count = 0;
    }
    // Only a completely full meter is lost. One that is a single point short of the maximum
    // survives the BAD or MISS.
    if (dancer->meter == dancer->meterMax) {
        dancer->meter = 0;
    }
}

// The pet's and the baby's answer to a judgement, by the note combo: cheering between 10 and
// 50, dancing above 50, and sulking at a miss.
void CPlayRules::PetReaction(bool hit, bool baby) {
    const int32_t c       = noteCombo;
    // Both comparisons are strict, so a hit at a combo of exactly 10 or 50 triggers no reaction. A
    // miss is answered whatever the combo.
    const bool    low     = c > 10 && c < 50;
    const bool    high    = c > 50;
    const bool    variant = player.petVariant != 0;
    if (player.petKind != 0 && m_svc.petAction) {
        if (!hit) {
            m_svc.petAction(variant ? 7 : 4, false, variant);
        } else if (low) {
            m_svc.petAction(variant ? 0 : 6, !variant, variant);
        } else if (high) {
            const uint8_t runOff = player.petKind == kPetKindNoRun ? 0 : 20;
            m_svc.petAction(variant ? runOff : 5, !variant, variant);
        }
    }
    if (baby && player.babyKind != 0 && m_svc.babyAction) {
        if (!hit) {
            m_svc.babyAction(4, false);
        } else if (low || high) {
            m_svc.babyAction(low ? 1 : 3, true);
        }
    }
}

// Two combos are in play: dancer->count, raised here, and noteCombo, which is only read. The
// normal book leaves dancer->count alone in key mode 3, while the rewards based on noteCombo still
// apply.
void CPlayRules::Hit(bool normalBook, bool baby) {
    if (!(normalBook && room.keyMode == 3)) {
        ++dancer->count;
        dancer->UpdatePeak();
        if (normalBook && room.gameKind == 8 && Alive()) {
            // The attack goes out one hit past each multiple of k. On difficulty 0 (k = 25), combo
            // 26 sends 26 / 25 + 3 = 4 and combo 51 sends 5. The test for 1 is needed because 1 %
            // 25 is also 1.
            const uint32_t k     = room.difficulty == 0 ? 25 : room.difficulty == 1 ? 50 : 100;
            const uint32_t combo = dancer->count;
            if (combo != 1 && combo % k == 1) {
                CMsg msg(MSG_PLAY_BUBBLE_ATTACK);
                PlayWrite<uint32_t>(msg, combo / k + 3);
                Send(msg);
                Sound(kSoundBubbleAttack);
            }
        }
    }
    if (normalBook && dancer->activeItem != 0) {
        ++itemHits;
    }
    PetReaction(true, baby);
    // noteCombo is taken as the value before this hit. At 99, next is 100 and the rank is 0; at
    // 499 it is 4, and the cap at 500 keeps later hundreds at 4. The second test stops a next of 0
    // from passing as a hundred.
    const int32_t next = noteCombo + 1;
    if (next % 100 == 0 && noteCombo > 1) {
        const uint16_t rank = uint16_t(std::min(next, 500) / 100 - 1);
        CMsg           msg(MSG_PLAY_COMBO_RANK);
        PlayWrite<uint16_t>(msg, rank);
        Send(msg);
        dancer->ShowRankEffect(rank);
    }
    // Combos 50 to 800 report as milestones 4 to 8. The match is exact, so a long combo reports
    // each one once, and a combo rebuilt after a break reports again.
    static constexpr int32_t kComboMilestones[5] = {50, 150, 350, 550, 800};
    for (uint8_t i = 0; i < 5; ++i) {
        if (next == kComboMilestones[i]) {
            Milestone(uint8_t(4 + i));
        }
    }
}

void CPlayRules::MissReaction(bool baby) {
    // AddMisses counts the miss and returns, in its low 16 bits, either a milestone number or the
    // marker for none.
    const uint32_t milestone = dancer->AddMisses(1);
    PetReaction(false, baby);
    if ((milestone & 0xFFFF) != DANCER_NO_MILESTONE) {
        Milestone(uint8_t(milestone));
    }
}

void CPlayRules::ShowPills() {
    PlayCall(m_svc.showPills, room.pillCount);
}

void CPlayRules::ItemScoreStep(int32_t base) {
    if (room.keyMode != 0 || room.gameKind != 11 || room.showTime != 0 || room.subKind != 0 ||
        room.familyBattle != 0 || !itemScoreFlag) {
        return;
    }
    // Hit or NonHit has already run, so the count includes this note: a PERFECT that brings it to
    // 10 gives (180 + 50) / 50 = 4 points. A BAD arrives with a count of 0, and 20 / 50 rounds
    // down to 0.
    const uint32_t points = (dancer->count * 18 + uint32_t(base)) / 50;
    itemScore += points;
    itemPeriodScore += points;
    PlayCall(m_svc.showItemPeriodScore, itemPeriodScore);
}

// Item rewards; false when the book stops here.
bool CPlayRules::ItemRewards() {
    // The zero test matters because 0 % 100 is also 0; without it, a BAD or MISS that has just
    // reset the streak would earn a reward.
    if (player.rewardLimit > 12 || rewardStreak == 0 || rewardStreak % 100 != 0) {
        return true;
    }
    if (player.manualItems) {
        ++room.storedItems;
        ++rewardCount;
        rewardStreak = 0;
    } else if (room.gameKind != 11) {
        SendEmpty(MSG_PLAY_ITEM_REWARD, 1);
        ++rewardCount;
        rewardStreak = 0;
    } else {
        // Takes the first filled slot and empties it, so each stored item is used once. The streak
        // is not reset here, so an unbroken run comes back at 200. Returning false, with or
        // without an item, ends the normal book for this judgement.
        const auto slot = std::find_if(room.itemSlots.begin(), room.itemSlots.end(),
                                       [](uint8_t item) { return item != PLAY_EMPTY_ITEM; });
        if (slot == room.itemSlots.end()) {
            return false;
        }
        pendingItem = *slot;
        *slot       = PLAY_EMPTY_ITEM;
        pendingTime = Now();
        pendingSeat = room.ownSeat;
        PlayCall(m_svc.startNoteBlink);
        Sound(kSoundItemWarning);
        return false;
    }
    return true;
}

void CPlayRules::Pills() {
    if (player.pillMode == 1) {
        // With three pills held the streak keeps running, and the next multiple of 25 is tried
        // again once there is room.
        if (pillStreak != 0 && pillStreak % 25 == 0 && room.pillCount < 3) {
            ++room.pillCount;
            ++pillGrants;
            pillStreak = 0;
            ShowPills();
        }
    } else if (player.pillMode == 2 || player.pillMode == 3) {
        // Each grant raises the next target by 50: the first needs a streak of 100, the second
        // 150. The match is exact and counts only while no pill is held.
        if (pillStreak == (pillGrants + 2) * 50 && room.pillCount == 0) {
            SendEmpty(MSG_PLAY_PILL_REPORT, 1);
            ++pillGrants;
            pillStreak = 0;
        }
    }
}

void CPlayRules::Revive() {
    // Only a dancer still in the song is revived: once knocked out, the item would be spent
    // on a dancer that no longer dances.
    if (dancer->life != DANCER_LIFE_FLOOR || dancer->status != 0 || room.keyMode == 3 ||
        room.keyMode == 4 || room.subKind == 2 || room.gameKind == 8 ||
        player.reviveItem != kReviveItemCode || player.reviveCount <= 0) {
        return;
    }
    // Life is written directly, not added, so the dancer restarts at 500. The count drops with
    // each use, and the check above stops at zero.
    SendEmpty(MSG_PLAY_REVIVE, 0);
    dancer->life = 500;
    --player.reviveCount;
}

void CPlayRules::ApplyRules(uint8_t* grade) {
    if (spectator || dancer == nullptr) {
        return;
    }
    if (dancer->activeItem != 0) {
        ++itemJudgements;
    }
    // The rewrite must come before the hit test, so that the saved note counts as a PERFECT in
    // everything below: combo, life, meter and streaks.
    if (player.pillMode == 1 && room.pillCount > 0 && !IsHitGrade(*grade)) {
        --room.pillCount;
        *grade = PLAY_GRADE_PERFECT;
        ShowPills();
    }
    if (IsHitGrade(*grade)) {
        Hit(true, true);
    } else {
        NonHit(room.keyMode == 3);
    }
    const bool lifeSteps = room.keyMode != 3;
    switch (*grade) {
        case PLAY_GRADE_PERFECT:
        case PLAY_GRADE_COOL: {
            const bool    perfect = *grade == PLAY_GRADE_PERFECT;
            const uint8_t slot    = perfect ? PLAY_PERFECT : PLAY_COOL;
            if (Alive()) {
                ++(perfect ? dancer->perfect : dancer->cool);
            }
            if (lifeSteps) {
                AddLife(lifeDeltas[slot]);
            }
            dancer->AddMeter(perfect ? 2 : 1);
            CountJudgement(slot, specialPeriod);
            ++rewardStreak;
            ++pillStreak;
            ItemScoreStep(perfect ? 50 : 40);
            break;
        }
        case PLAY_GRADE_BAD:
            // Hits count for the dancer only while alive, but BADs and misses of a downed dancer
            // still count unless countOnlyAlive is set. The totals in CountJudgement grow either
            // way.
            if (!countOnlyAlive || Alive()) {
                ++dancer->bad;
            }
            if (lifeSteps) {
                AddLife(lifeDeltas[PLAY_BAD]);
            }
            CountJudgement(PLAY_BAD, specialPeriod);
            rewardStreak = 0;
            pillStreak   = 0;
            ItemScoreStep(20);
            break;
        default:
            if (!countOnlyAlive || Alive()) {
                MissReaction(true);
            }
            // Key mode 4 spares life on a MISS only; a BAD still costs it there.
            if (room.keyMode != 3 && room.keyMode != 4) {
                AddLife(lifeDeltas[PLAY_MISS]);
            }
            CountJudgement(PLAY_MISS, specialPeriod);
            rewardStreak = 0;
            pillStreak   = 0;
            break;
    }
    const bool itemBattle = room.keyMode == 0 && room.gameKind == 5;
    const bool rewardPlay =
        room.gameKind == 11 && room.showTime == 0 && room.subKind == 0 && room.familyBattle == 0;
    if (itemBattle || rewardPlay) {
        // Stopping here also skips the monster attacks, revival and certification tasks for this
        // judgement.
        if (!ItemRewards()) {
            return;
        }
        if (itemBattle) {
            Pills();
        }
    }
    MonsterAttacks();
    // Runs after the life change, so a judgement that has just brought life to the floor can be
    // answered at once.
    Revive();
    AngelTasks();
}

// The hunters' combos strike the monster: every 30th hits (harder with skill 3), every 50th
// adds a second strike with skill 4 and heals the hunter with skill 5.
void CPlayRules::MonsterAttacks() {
    const uint32_t combo = dancer->count;
    if (room.subKind != 2 || !Alive() || monsterState == 2 || combo == 0 || dancer->status != 0) {
        return;
    }
    const auto skill  = [this](int32_t n) { return hunt != nullptr && hunt->SkillTest(n); };
    const auto strike = [this](uint8_t kind) {
        CMsg msg(MSG_MONSTER_ATTACK);
        PlayWrite<uint8_t>(msg, kind);
        Send(msg);
        Sound(kSoundMonsterAttack);
    };
    // The two intervals are independent: at combo 150 both match, so with skill 4 the monster is
    // struck twice if it has life left. The heal below does not look at the monster's life.
    if (combo % 30 == 0 && monsterLife > 0) {
        strike(skill(3) ? 2 : 0);
    }
    if (combo % 50 == 0 && skill(4) && monsterLife > 0) {
        strike(1);
    }
    if (combo % 50 == 0 && Alive() && skill(5)) {
        AddLife(300);
        dancer->HideEffect155();
        dancer->ShowEffect155();
        Sound(kSoundMonsterHeal);
    }
}

// Certification: after every judgement each of the step's first three tasks that is neither
// met nor judged only at the song's end is tested; MISS and ALL COMBO wait for the end.
void CPlayRules::AngelTasks() {
    if (room.subKind != 3 || angels == nullptr || angels->GetTaskGroup() == nullptr) {
        return;
    }
    const IAngelBadgeTaskGroup::Tasks& tasks = angels->GetTaskGroup()->GetTasks();
    const size_t                       shown = std::min(tasks.size(), CAngelBadgeMgr::STEP_TASKS);
    for (size_t i = 0; i < shown; ++i) {
        IAngelBadgeTask* const task = tasks[i];
        if (task->IsDone() != 0 || task->IsEndOnly() != 0) {
            continue;
        }
        int32_t value = 0, second = 0;
        switch (task->GetKind()) {
            case ANGEL_TASK_SCORE:
                // The score is clamped before the cast, since a larger unsigned value would not
                // fit a signed one.
                value = static_cast<int32_t>(std::min<uint32_t>(dancer->score, INT32_MAX));
                break;
            case ANGEL_TASK_COOL:
                value  = static_cast<int32_t>(dancer->cool);
                second = static_cast<int32_t>(dancer->bad);
                break;
            case ANGEL_TASK_MISS:
                value = static_cast<int32_t>(std::min<uint32_t>(judgeCounts[PLAY_MISS], INT32_MAX));
                second = -1;
                break;
            case ANGEL_TASK_HIT_RATE:
                // The cast cuts off the fraction: a rate of 0.957 is tested as 95, not 96.
                value  = static_cast<int32_t>(dancer->GetHitRate() * 100.0);
                second = -1;
                break;
            case ANGEL_TASK_COMBO:
                value = static_cast<int32_t>(dancer->peak);
                break;
            default:
                second = -1;
                break;
        }
        const bool met = angels->TestCondition(task->GetKind(), value, second);
        if (met) {
            Sound(kSoundAngelTask);
            task->ShowPassEffect(static_cast<int32_t>(i));
        }
        // An unmet task is stored as 0 and so stays open for the next judgement. A met one is
        // skipped from then on, so its sound and effect play once.
        task->SetDone(met ? 1 : 0);
        PlayCall(m_svc.angelTask, uint8_t(i), met);
    }
}

// What the show-time and round books share: the hit or non-hit steps, the dancer's counter of
// the grade and the miss reaction. Returns the grade's counter slot.
uint8_t CPlayRules::ScoreGrade(uint8_t grade, bool hitsWhileDown) {
    // The round book (hits counted while down) has no baby.
    const bool baby = !hitsWhileDown;
    // Passing false leaves out the bubble attack and the item hit count, and lets the dancer's
    // combo grow in every key mode.
    if (IsHitGrade(grade)) {
        Hit(false, baby);
    } else {
        NonHit(false);
    }
    switch (grade) {
        case PLAY_GRADE_PERFECT:
            // Adds 0 for a downed dancer in show time, while the round book counts the hit
            // regardless. BADs and misses below are counted in both.
            dancer->perfect += hitsWhileDown || Alive() ? 1 : 0;
            return PLAY_PERFECT;
        case PLAY_GRADE_COOL:
            dancer->cool += hitsWhileDown || Alive() ? 1 : 0;
            return PLAY_COOL;
        case PLAY_GRADE_BAD:
            ++dancer->bad;
            return PLAY_BAD;
        default:
            MissReaction(baby);
            return PLAY_MISS;
    }
}

void CPlayRules::ApplyShowTimeRules(uint8_t* grade) {
    if (spectator || dancer == nullptr) {
        return;
    }
    static constexpr int32_t kGauge[4] = {2, 1, -1, -2};
    const uint8_t            slot      = ScoreGrade(*grade, false);
    // The gauge holds still while show time is active, but combo and counters keep moving.
    // Otherwise a PERFECT adds 2 and a MISS takes 2, before any scaling in AddGauge.
    if (!showTimeActive) {
        AddGauge(kGauge[slot]);
    }
    CountJudgement(slot, false);
}

void CPlayRules::ApplyRoundRules(uint8_t* grade) {
    // Taking part is decided by contestant here, not by the spectator flag the other books test.
    if (dancer == nullptr || !contestant) {
        return;
    }
    static constexpr int32_t kMeter[4] = {2, 1, 0, 0};
    const uint8_t            slot      = ScoreGrade(*grade, true);
    // A BAD or MISS adds nothing to the meter; its only effect there is NonHit emptying a full
    // one.
    if (kMeter[slot] != 0) {
        dancer->AddMeter(kMeter[slot]);
    }
    AddLife(lifeDeltas[slot]);
    CountJudgement(slot, false);
}
