// Applying a grade: the play state hears of it through the judgement list and the mark lists,
// then the engine keeps its counters, the hit chain and the combo, and starts the animations.
// Grades 4 and 3 extend the chain, 2 breaks chain and combo, 1 and 0 are misses; the combo is
// the chain less one.

#include "NewNote.h"
#include "NoteSoundOutput.h"
#include "platform/CrtRand.h"

namespace {

constexpr int32_t ANIMATION_PERFECT     = 6;
constexpr int32_t ANIMATION_COOL        = 7;
constexpr int32_t ANIMATION_GOOD        = 8;
constexpr int32_t ANIMATION_MISS        = 9;
constexpr int32_t ANIMATION_LEVEL_COOL  = 22;
constexpr int32_t ANIMATION_HIT         = 2;
constexpr int     SE_FIRST_COMBO_VOICE  = 43;  // 100 combo; the next hundreds count down
constexpr int     SE_MOVE_UP_MISS       = 194;
constexpr int     SE_MOVE_UP_GOOD       = 195;
constexpr int     SE_MOVE_UP_PERFECT    = 196;
constexpr int     SE_MOVE_UP_PERFECT_X2 = 197;
constexpr int     SE_MOVE_UP_PERFECT_X4 = 198;
constexpr int     SE_DRUM_KITS          = 200;
constexpr uint8_t SHIELDS_MAX           = 5;
constexpr uint8_t SHIELD_STREAK         = 15;
constexpr uint8_t TEAM_MODE_ITEMS       = 5;

// Grade 5, which only ApplyMoveUpGrade handles, does not count as a hit here, so it never triggers
// a mark in ReportGrade.
bool IsHit(int32_t grade) {
    return grade == GRADE_COOL || grade == GRADE_PERFECT;
}

// Marks count down in their low byte.
void DecrementMark(int32_t& mark) {
    // The borrow stays inside the low byte and the upper 24 bits are kept: 0x0203 becomes 0x0202,
    // while 0x0200 wraps to 0x02FF. Callers test for a nonzero mark, not for a nonzero low byte.
    mark = static_cast<int32_t>((static_cast<uint32_t>(mark) & ~0xFFu) |
                                ((static_cast<uint32_t>(mark) - 1u) & 0xFFu));
}

}  // namespace

int32_t CNewNote::DisplayDurationMs() const {
    const float tempo = m_header.tempo;
    // Written as a negated test so that a NaN tempo is turned away along with zero and negative
    // ones, before the division below.
    if (!(tempo > 0.0f)) {
        return 0;
    }
    // The fraction is dropped twice, at the cast and at the integer division: a GetMeasureCount of
    // 90 at tempo 120 gives 180, then 20.
    return static_cast<int32_t>(static_cast<float>(GetMeasureCount()) * 4.0f / tempo * 60.0f) / 9;
}

// Each kit owns three consecutive effects, so kit 2 starts at 206. A drumKit of 5 or more falls
// back to kit 0.
int32_t CNewNote::DrumKitBase() const {
    return SE_DRUM_KITS + 3 * (m_room.drumKit < 5 ? m_room.drumKit : 0);
}

// Handlers get pointers into the record, which is a local of the calling Apply method, so they
// must not keep them. The callers go on to count with their own grade, not with record.grade.
void CNewNote::ReportGrade(int32_t lane, SGradeRecord& record) {
    // In this mode lane 6 goes to its own handler with the current measure and skips the judgement
    // and all marks; m_lastGrade below is still updated.
    if (m_room.keyMode == 3 && lane == 6) {
        m_onMoveUpLane6.Invoke(m_currentMeasure, record.grade);
    } else {
        m_onJudgement.Invoke(&record);
        // An item battle's item note carries its block + 1; the play state picks the item.
        if (record.special > 0 && IsHit(record.grade) && m_room.teamMode == TEAM_MODE_ITEMS) {
            m_onItemNote.Invoke(record.special - 1);
        }
        if (record.special != 0 && IsHit(record.grade) && m_room.teamMode == 6) {
            // Lowered before the call, so the handler sees the new value. The marks below follow
            // the same order, except mark5, which is passed on unchanged.
            DecrementMark(record.special);
            m_onPetMarkHit.Invoke(&record.special);
        }
        if (record.mark1 != 0 && IsHit(record.grade)) {
            DecrementMark(record.mark1);
            m_onMark1Hit.Invoke(&record.mark1);
        }
        if (record.mark2 != 0 && IsHit(record.grade)) {
            DecrementMark(record.mark2);
            m_onMark2Hit.Invoke(&record.mark2);
        }
        if (record.mark3 != 0 && IsHit(record.grade)) {
            DecrementMark(record.mark3);
            m_onMark3Hit.Invoke(&record.mark3);
        }
        if (record.mark4 != 0 && IsHit(record.grade) && m_room.mark4Option != 0) {
            DecrementMark(record.mark4);
            m_onMark4Hit.Invoke(&record.mark4);
        }
        if (record.bonus != 0 && IsHit(record.grade) && m_room.bonusOption != 0) {
            DecrementMark(record.bonus);
            m_onBonusMarkHit.Invoke(&record.bonus);
        }
        if (record.mark5 != 0 && IsHit(record.grade) && m_room.gamePhase != 0) {
            m_onMark5Hit.Invoke(&record.mark5);
        }
    }
    if (lane >= 0 && lane < NOTE_LANES) {
        m_lastGrade[static_cast<size_t>(lane)] = static_cast<uint16_t>(record.grade);
    }
}

void CNewNote::BreakChain() {
    m_counters.chain = 0;
    m_counters.combo = 0;
    m_effectLayer.ClearCombo();
}

// Pass false for stamp when the caller writes the miss stamp itself or wants none written.
void CNewNote::MissGrade(bool stamp) {
    BreakChain();
    ++m_counters.miss;
    m_effectLayer.ShowGrade(ANIMATION_MISS, DisplayDurationMs());
    if (stamp) {
        m_stamps[NOTE_MISS_STAMP] = NowMs();
    }
}

void CNewNote::GoodGrade(int32_t lane) {
    BreakChain();
    ++m_counters.good;
    if (lane >= 0 && lane < NOTE_LANES) {
        m_stamps[static_cast<size_t>(lane)] = NowMs();
    }
    m_effectLayer.ShowGrade(ANIMATION_GOOD, DisplayDurationMs());
}

void CNewNote::HitChain() {
    // Tested before the chain grows, which keeps the combo one behind: the first hit gives chain 1
    // and no combo, the second chain 2 and combo 1.
    if (m_counters.chain != 0) {
        ++m_counters.combo;
        m_effectLayer.ShowCombo(DisplayDurationMs(), m_counters.combo);
        // Must follow the increment, since PlayComboVoice reads the new combo from the counters.
        PlayComboVoice();
    }
    ++m_counters.chain;
}

void CNewNote::CountHit(int32_t grade, int32_t lane) {
    if (grade == GRADE_PERFECT) {
        ++m_counters.perfect;
    } else {
        ++m_counters.cool;
    }
    HitEffect(lane, ANIMATION_HIT);
    if (lane >= 0 && lane < NOTE_LANES) {
        m_stamps[static_cast<size_t>(lane)] = NowMs();
    }
    m_effectLayer.ShowGrade(grade == GRADE_PERFECT ? ANIMATION_PERFECT : ANIMATION_COOL,
                                      DisplayDurationMs());
}

void CNewNote::ApplyGrade(int32_t grade, int32_t lane, int32_t special, int32_t mark1,
                          int32_t mark4, int32_t /*noteTick*/, int32_t mark5, int32_t bonus,
                          int32_t mark2, int32_t mark3) {
    // Runs first because it may raise grade through its reference; the report, the bubbles and the
    // counters below must all see the raised grade.
    if (m_room.subKind == 2) {
        ApplyShieldCounter(grade);
    }
    // Filled by position, and the order differs from the numbering of the marks, so a swapped pair
    // would still compile.
    SGradeRecord record{grade, special, mark1, mark4, mark5, bonus, mark2, mark3};
    ReportGrade(lane, record);
    // A hit on a note with a special shoots a bubble, and a grade 1 on a plain note drops some. A
    // missed special or a grade 0 does neither. The handler gets -1 for a drop.
    if (m_room.teamMode == 8 && m_bubbleOver == 0) {
        if (special != 0 && grade >= GRADE_COOL) {
            m_onBubble.Invoke(ShootBubble(lane, special));
        } else if (special == 0 && grade == GRADE_MISS) {
            DropBubble(lane, CrtRand() % 3 + 1);
            m_onBubble.Invoke(-1);
        }
    }
    switch (grade) {
        case 0:
        case GRADE_MISS:
            MissGrade(true);
            break;
        case GRADE_GOOD:
            GoodGrade(lane);
            break;
        case GRADE_COOL:
        case GRADE_PERFECT:
            HitChain();
            CountHit(grade, lane);
            break;
        default:
            break;
    }
}

void CNewNote::PlayComboVoice() {
    const int32_t combo = m_counters.combo;
    if (combo % 100 == 0 && combo >= 100 && combo <= 500 && m_sound != nullptr) {
        // Combo 100 plays effect 43, 200 plays 42 and 500 plays 39.
        m_sound->PlayEffect(SE_FIRST_COMBO_VOICE - (combo / 100 - 1));
    }
}

void CNewNote::ApplyShieldCounter(int32_t& grade) {
    if (grade == GRADE_GOOD && m_shields > 0) {
        // One shield is spent to turn the good into a perfect, which then also counts toward the
        // streak below.
        --m_shields;
        grade = GRADE_PERFECT;
    }
    if (grade == GRADE_PERFECT) {
        // The sixteenth perfect in a row earns a shield, as the streak must exceed 15. With five
        // shields held the increment is short-circuited and the streak stands still. Grade 0
        // leaves the streak alone.
        if (m_shields < SHIELDS_MAX && ++m_shieldStreak > SHIELD_STREAK) {
            ++m_shields;
            m_shieldStreak = 0;
        }
    } else if (grade >= GRADE_MISS && grade <= GRADE_COOL) {
        m_shieldStreak = 0;
    }
}

void CNewNote::ApplyDrumGrade(int32_t grade, int32_t lane, int32_t pad, bool early) {
    SGradeRecord record;
    record.grade = grade;
    ReportGrade(lane, record);
    switch (grade) {
        case GRADE_MISS:
            MissGrade(true);
            break;
        case GRADE_GOOD:
            GoodGrade(lane);
            break;
        case GRADE_COOL:
        case GRADE_PERFECT:
            HitChain();
            if (m_drumSoundOff == 0 && m_sound != nullptr) {
                // Pad 0 takes the kit's first effect, pad 1 the third and any other pad the
                // second: for kit 1 that is 203, 205 and 204.
                m_sound->PlayEffect(DrumKitBase() + (pad == 0 ? 0 : pad == 1 ? 2 : 1));
            }
            CountHit(grade, lane);
            break;
        case 0:
            // Only an early grade 0 counts as a miss and breaks the chain. The stamp is written
            // below in both cases, hence the false.
            if (early) {
                MissGrade(false);
            }
            m_stamps[NOTE_MISS_STAMP] = NowMs();
            break;
        default:
            break;
    }
}

void CNewNote::LockMiss() {
    MissGrade(true);
    // Makes lockable false for later notes, so while the lock holds, further bad steps on lanes 0
    // to 5 are not counted as misses again.
    m_moveUpLock       = 1;
    m_counters.perfect = 0;
    if (m_paused == 0 && m_sound != nullptr) {
        m_sound->PlayEffect(SE_MOVE_UP_MISS);
    }
}

void CNewNote::ApplyMoveUpGrade(int32_t grade, int32_t lane, bool early) {
    SGradeRecord record;
    record.grade = grade;
    ReportGrade(lane, record);
    const bool     lockable = m_room.moveUpLockOption != 0 && m_moveUpLock == 0;
    const uint32_t now      = NowMs();
    auto           play     = [this](int effect) {
        if (m_sound != nullptr) {
            m_sound->PlayEffect(effect);
        }
    };
    auto allLanes = [this] {
        for (int32_t i = 0; i < 6; ++i) {
            HitEffect(i, ANIMATION_HIT);
        }
    };
    const int32_t duration = DisplayDurationMs();
    // Lanes 0 to 5 only show hits or trigger the lock; the hit counters, chain and combo advance
    // on lane 6 alone.
    if (lane != 6) {
        if (lane < 0 || lane >= 6) {
            return;
        }
        switch (grade) {
            case GRADE_PERFECT:
            case GRADE_COOL:
                HitEffect(lane, ANIMATION_HIT);
                m_stamps[static_cast<size_t>(lane)] = now;
                break;
            case GRADE_GOOD:
                if (lockable) {
                    LockMiss();
                } else {
                    m_stamps[NOTE_MISS_STAMP] = now;
                }
                break;
            case GRADE_MISS:
                if (lockable) {
                    LockMiss();
                }
                break;
            case 0:
                if (early && lockable) {
                    LockMiss();
                } else {
                    m_stamps[NOTE_MISS_STAMP] = now;
                }
                break;
            default:
                break;
        }
        return;
    }
    const bool unlocked = m_moveUpLock == 0;
    switch (grade) {
        // In this mode the perfect counter is a run of grade 5s, read after its increment: the
        // first plays 196, the second and third 197, and from the fourth on 198.
        case 5:
            HitChain();
            ++m_counters.perfect;
            allLanes();
            m_stamps[6] = now;
            m_effectLayer.ShowGrade(ANIMATION_PERFECT, duration);
            play(m_counters.perfect < 2   ? SE_MOVE_UP_PERFECT
                 : m_counters.perfect < 4 ? SE_MOVE_UP_PERFECT_X2
                                          : SE_MOVE_UP_PERFECT_X4);
            break;
        case GRADE_PERFECT:
        case GRADE_COOL:
            // Only grade 5 keeps the chain on lane 6; even a perfect ends it here, counts as a
            // cool and resets the run.
            BreakChain();
            ++m_counters.cool;
            allLanes();
            m_stamps[6] = now;
            m_effectLayer.ShowGrade(
                grade == GRADE_PERFECT ? ANIMATION_LEVEL_COOL : ANIMATION_COOL, duration);
            m_counters.perfect = 0;
            play(SE_MOVE_UP_GOOD);
            break;
        case GRADE_GOOD:
            GoodGrade(6);
            m_counters.perfect = 0;
            play(SE_MOVE_UP_GOOD);
            break;
        case GRADE_MISS:
        case 0:
            // A grade 0 that is not early leaves the chain, the counters and the run untouched.
            if (grade == 0 && !early) {
                m_stamps[NOTE_MISS_STAMP] = now;
                break;
            }
            MissGrade(grade == 0);
            // After LockMiss the run is already zero and the miss sound has been requested, so
            // neither is repeated while the lock holds.
            if (unlocked) {
                m_counters.perfect = 0;
                if (m_paused == 0) {
                    play(SE_MOVE_UP_MISS);
                }
            }
            break;
        default:
            break;
    }
}
