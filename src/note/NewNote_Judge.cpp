// Key presses and releases against the queued notes: the nearest pending note of the lane is
// measured in ticks from where the chart stood as the key moved, the judge script grades it,
// and the grade is applied. Auto-play presses come through here too, with pressed 0, and never
// sound.

#include <climits>
#include <cstdlib>

#include "NewNote.h"
#include "NoteSoundOutput.h"

namespace {

constexpr int32_t DRUM_HEAD_TOLERANCE = 13;
constexpr int32_t HOLD_ANIMATION      = 2;
constexpr int32_t HOLD_ANIMATION_NUVO = 13;

struct SPackageValues {
    // The default of -1 fails the range test in JudgePress, which then works on a throwaway record
    // instead of indexing m_noteRecords.
    int32_t noteIndex = -1;
    int32_t special   = 0;
    int32_t mark1     = 0;
    int32_t mark2     = 0;
    int32_t mark3     = 0;
    int32_t mark4     = 0;
    int32_t mark5     = 0;
    int32_t bonus     = 0;
};

SPackageValues ReadPackageValues(const CNotePackage* package, int32_t slot) {
    SPackageValues values;
    if (package == nullptr || slot < 0 || slot >= package->count) {
        return values;
    }
    values.noteIndex = package->noteIndex[slot];
    values.special   = package->special[slot];
    values.mark1     = package->mark1[slot];
    values.mark2     = package->mark2[slot];
    values.mark3     = package->mark3[slot];
    values.mark4     = package->reserved1[slot];
    values.mark5     = package->reserved2[slot];
    values.bonus     = package->bonus[slot];
    return values;
}

// Turns a tick within the measure into an index into the package's arrays, rounding down. With a
// grid of 16, a note a quarter of the way through the measure gives slot 4.
int32_t NoteSlot(const SPendingNote& note) {
    return note.tick * note.grid / NOTE_TICKS_PER_MEASURE;
}

}  // namespace

void CNewNote::DecrementQueued(int32_t lane) {
    uint8_t& queued = m_queued[static_cast<size_t>(lane)];
    // Held at 0 because the counter is a uint8_t: taking one from 0 would wrap to 255.
    queued          = static_cast<uint8_t>(queued > 0 ? queued - 1 : 0);
}

bool CNewNote::IsLaneAutoPlay() const {
    return (m_laneSetFlag & 1u) != 0;
}

// The script's auto-play is a developer's switch that any player could flip with a chat word,
// so the default build never honours it.
bool CNewNote::IsScriptAutoPlay() const {
#if defined(MRV_DEVELOPER)
    return m_room.hiddenTestFlag != 0 && m_judge != nullptr && m_judge->IsAutoPlay();
#else
    return false;
#endif
}

int32_t CNewNote::JudgeMode() const {
    return m_room.subKind == 2 ? 2 : m_room.keySoundByte;
}

SPendingNote* CNewNote::FindNoteToJudge(int32_t lane) {
    return FindNoteToJudge(lane, PositionTick());
}

// No timing window is applied here: even a far-off note is returned, and the judge grades it by
// its distance. On equal distances the earlier entry in the queue wins, because the test is
// strict. The pointer leads into m_pending[lane], so an erase invalidates it; the press methods
// copy the note first.
SPendingNote* CNewNote::FindNoteToJudge(int32_t lane, int32_t now) {
    if (lane < 0 || lane >= NOTE_LANES) {
        return nullptr;
    }
    SPendingNote* candidate = nullptr;
    int32_t       best      = 0;
    // Release markers are never pressed; they wait for their key-up or the window's edge.
    for (SPendingNote& note : m_pending[static_cast<size_t>(lane)]) {
        if (NoteEventKind(note.event) == NOTE_KIND_LONG_END) {
            continue;
        }
        const int32_t distance = DistanceTo(note.AbsoluteTick(), now);
        if (candidate == nullptr || distance < best) {
            candidate = &note;
            best      = distance;
        }
    }
    return candidate;
}

void CNewNote::PlayLuckySound() {
    int effect = -1;
    switch (m_room.petKind) {
        case 1000009:
            effect = 130;
            break;
        case 1000010:
            effect = 131;
            break;
        case 1000003:
            effect = 128;
            break;
        default:
            break;
    }
    if (effect >= 0 && m_sound != nullptr) {
        m_sound->PlayEffect(effect);
    }
}

void CNewNote::WriteJudgementLog(const SPendingNote& note, int32_t lane) {
    WriteJudgementLog(note.measure, note.channel, NoteSlot(note), lane);
}

// The lane copy of a package keeps, per note, the grade it got: what the result and the replay
// read back.
void CNewNote::WriteJudgementLog(int32_t measure, int32_t channel, int32_t slot, int32_t lane) {
    // Channels run two above lanes, as in the lane + 2 passed to PlayNoteSound, so channel 5 finds
    // the copy of lane 3.
    CNotePackage* const copy = GetLaneCopy(measure, channel - 2);
    if (copy != nullptr && slot >= 0 && slot < copy->count && lane >= 0 && lane < NOTE_LANES) {
        // The grade is read from m_lastGrade, not passed in, so the callers write the log after
        // applying the grade. It replaces the event stored in the lane copy.
        copy->events[slot] = m_lastGrade[static_cast<size_t>(lane)];
    }
}

// The long note whose head was pressed: held when the press lies within the tolerance, failed
// otherwise. False when it failed (its key sound is not played).
bool CNewNote::HoldLongNote(const SPendingNote& head, int32_t lane, int32_t distance,
                            int32_t tolerance, int32_t animation) {
    bool held = true;
    // The head is matched by lane, measure and start tick. Rolls are passed over, since
    // DrumRollStep counts their strokes. If no record matches, the result stays true and the key
    // sound is still played.
    for (SLongNoteRecord& longNote : m_longNotes) {
        if (longNote.lane != lane || longNote.measure != head.measure ||
            longNote.startTick != head.tick || longNote.roll != 0) {
            continue;
        }
        // The limit itself still holds: with a tolerance of 13, a distance of 13 is held and 14
        // fails.
        if (distance > tolerance) {
            longNote.state = SLongNoteRecord::Failed;
            held           = false;
        } else {
            longNote.state = SLongNoteRecord::Held;
            HoldEffect(lane, animation);
        }
    }
    return held;
}

void CNewNote::JudgePress(int32_t lane, int32_t pressed, KeyStamp stamp) {
    if (lane < 0 || lane >= NOTE_LANES) {
        return;
    }
    // On the lean board only the board the player stands on takes keys, and not while it leans.
    if (IsLeanBoard() && (m_leanOnTarget == 0 || (m_leanActive != 0 && m_wobbleStep == 1))) {
        return;
    }
    const auto                 l       = static_cast<size_t>(lane);
    std::vector<SPendingNote>& pending = m_pending[l];
    // With nothing queued, a real press repeats the sound of the lane's last judged note. No grade
    // is applied, so a stray press costs nothing here.
    if (pending.empty()) {
        if (pressed != 0 && m_room.keySoundByte == 1) {
            PlayNoteSound(m_lastEvent[l], lane + 2);
        }
        return;
    }
    const int32_t       now   = KeyTick(stamp);
    SPendingNote* const found = FindNoteToJudge(lane, now);
    if (found == nullptr) {
        return;
    }
    // Copied before the erase below, which would leave the found pointer dangling. A note with big
    // set stays in the queue and can be pressed again.
    const SPendingNote note = *found;
    if (note.big == 0) {
        pending.erase(pending.begin() + (found - pending.data()));
    }
    const int32_t        slot   = NoteSlot(note);
    const SPackageValues values = ReadPackageValues(GetPackage(note.measure, note.channel), slot);
    const uint32_t       kind   = NoteEventKind(note.event);
    if (kind == NOTE_KIND_LONG_END) {
        return;
    }
    DecrementQueued(lane);
    // Remembered for presses on an empty lane, which replay this event's sound.
    m_lastEvent[l] = note.event;

    const bool  haveRecord = values.noteIndex >= 0 && values.noteIndex < NOTE_MAX_NOTES;
    NoteRecord  unused{};
    // A note without a valid index gets the zeroed local record, so the code below can read and
    // write it without further checks, and nothing is kept.
    NoteRecord& record = haveRecord ? m_noteRecords[static_cast<size_t>(values.noteIndex)] : unused;
    const int32_t distance = DistanceTo(note.AbsoluteTick(), now);
    // The judge may change m_lucky while grading, so the old value is saved to detect it. A change
    // in either direction plays the sound here; JudgeDrumPress reacts only when it goes from 1 to
    // 0.
    const uint8_t luckyWas = m_lucky;
    const int32_t grade    = m_judge != nullptr
                                 ? m_judge->ChooseJudgeResult(distance, m_lucky, lane, record[0],
                                                              record[1], m_fade, JudgeMode())
                                 : 0;
    if (m_lucky != luckyWas) {
        PlayLuckySound();
    }
    ApplyGrade(grade, lane, values.special, values.mark1, values.mark4, note.AbsoluteTick(),
               values.mark5, values.bonus, values.mark2, values.mark3);

    // Counts a special note once. Afterwards record[0] is 0 and record[1] is 1, so a big note that
    // is still queued cannot be counted again on its next press. Long heads are left out, and a
    // COOL grade does not count.
    if (record[0] != 0 && record[1] == 0 && kind != NOTE_KIND_LONG_START &&
        (grade == GRADE_PERFECT || grade == GRADE_GOOD)) {
        if (grade == GRADE_PERFECT) {
            HitEffect(lane, HOLD_ANIMATION);
        }
        record[1] = 1;
        record[0] = 0;
        ++m_specialCounted;
    }
    bool suppressed = false;
    if (kind == NOTE_KIND_LONG_START) {
        // Show time's fading lanes hold every head.
        const int32_t tolerance = m_fade != 0 ? INT32_MAX : m_windows[3];
        suppressed              = !HoldLongNote(note, lane, distance, tolerance,
                                   m_room.keyMode == 6 ? HOLD_ANIMATION_NUVO : HOLD_ANIMATION);
    } else if (kind == 0) {
        WriteJudgementLog(note, lane);
    }
    if (pressed != 0 && !suppressed && m_room.keySoundByte == 1) {
        PlayNoteSound(note.event, lane + 2);
    }
}

void CNewNote::JudgeDrumPress(int32_t pad, int32_t pressed, KeyStamp stamp) {
    if (pad < 0 || pad >= NOTE_LANES) {
        return;
    }
    const auto                 p       = static_cast<size_t>(pad);
    std::vector<SPendingNote>& pending = m_pending[p];
    const int32_t              now     = KeyTick(stamp);
    // Unlike JudgePress, an empty queue does not return early, because DrumRollStep at the end
    // must still see the stroke. One stroke can therefore both grade a note and count towards a
    // roll.
    if (pending.empty()) {
        if (pressed != 0 && m_room.keySoundByte == 1) {
            PlayNoteSound(m_lastEvent[p], pad + 2);
        }
    } else if (SPendingNote* const found = FindNoteToJudge(pad, now)) {
        const SPendingNote note = *found;
        if (note.big == 0) {
            pending.erase(pending.begin() + (found - pending.data()));
        }
        const uint32_t kind = NoteEventKind(note.event);
        if (kind != NOTE_KIND_LONG_END) {
            DecrementQueued(pad);
            m_lastEvent[p]         = note.event;
            const int32_t distance = DistanceTo(note.AbsoluteTick(), now);
            const uint8_t luckyWas = m_lucky;
            const int32_t grade =
                m_judge != nullptr ? m_judge->ChooseDrumJudgeResult(distance, m_lucky, m_drumBoost)
                                   : 0;
            if (luckyWas == 1 && m_lucky == 0) {
                PlayLuckySound();
            }
            // The last argument tells early from late: a note at tick 480 struck at 470 is early,
            // while one struck at 480 or after is not.
            ApplyDrumGrade(grade, pad, pad, now < note.AbsoluteTick());
            bool suppressed = false;
            if (kind == NOTE_KIND_LONG_START) {
                suppressed =
                    !HoldLongNote(note, pad, distance, DRUM_HEAD_TOLERANCE, HOLD_ANIMATION);
            } else if (kind == 0) {
                WriteJudgementLog(note, pad);
            }
            if (pressed != 0 && !suppressed && m_room.keySoundByte == 1) {
                PlayNoteSound(note.event, pad + 2);
            }
        }
    }
    DrumRollStep(pad, now);
}

// Counts one stroke on a running drum roll. Only the front record is looked at, so a roll takes no
// strokes until it heads m_longNotes and is in the Held state.
void CNewNote::DrumRollStep(int32_t pad, int32_t now) {
    if (m_longNotes.empty()) {
        return;
    }
    SLongNoteRecord& roll = m_longNotes.front();
    if (roll.state != SLongNoteRecord::Held || roll.roll == 0) {
        return;
    }
    const int32_t distance = DistanceTo(roll.releaseTick, now);
    // Strokes before the release tick and strokes after it follow different rules: they use
    // different kit sounds, and late ones must fall strictly inside m_windows[1].
    const bool    before   = PositionTickFor(roll.releaseTick, now) < roll.releaseTick;
    int           sound    = 0;
    if (before) {
        // The cap is tested before the increment, so with maxHits at 5 the sixth stroke is
        // ignored. For rollKind 1, pad 0 may land the first stroke but no later one before the
        // release tick; rollKind 2 has the same restriction after it.
        if (roll.hits >= roll.maxHits || (roll.rollKind == 1 && roll.hits > 0 && pad == 0)) {
            return;
        }
        sound = 2;
    } else {
        if (distance >= m_windows[1] || roll.hits >= roll.maxHits ||
            (roll.rollKind == 2 && roll.hits > 0 && pad == 0)) {
            return;
        }
        sound = 1;
    }
    HitChain();
    // The effect is shown on lane 0 whichever pad was struck.
    HitEffect(0, HOLD_ANIMATION);
    ++roll.hits;
    if (m_drumSoundOff == 0 && m_sound != nullptr) {
        m_sound->PlayEffect(DrumKitBase() + sound);
    }
}

// The move-up variant of JudgePress. An empty queue ends silently at the null check, with no
// repeat of the last sound. The note is removed whatever its big flag, and its grade is logged
// whatever its kind, long heads included.
void CNewNote::JudgeMoveUpPress(int32_t lane, int32_t pressed, KeyStamp stamp) {
    if (lane < 0 || lane >= NOTE_LANES) {
        return;
    }
    if (m_room.moveUpLockOption != 0 && m_moveUpLock != 0) {
        return;
    }
    const auto                 l       = static_cast<size_t>(lane);
    std::vector<SPendingNote>& pending = m_pending[l];
    const int32_t              now     = KeyTick(stamp);
    SPendingNote* const        found   = FindNoteToJudge(lane, now);
    if (found == nullptr) {
        return;
    }
    const SPendingNote note = *found;
    pending.erase(pending.begin() + (found - pending.data()));
    if (NoteEventKind(note.event) == NOTE_KIND_LONG_END) {
        return;
    }
    DecrementQueued(lane);
    m_lastEvent[l]         = note.event;
    const int32_t distance = DistanceTo(note.AbsoluteTick(), now);
    const int32_t grade = m_judge != nullptr ? m_judge->ChooseMoveupJudgeResult(distance, lane) : 0;
    ApplyMoveUpGrade(grade, lane, now < note.AbsoluteTick());
    WriteJudgementLog(note, lane);
    if (pressed != 0 && m_room.keySoundByte == 1) {
        PlayNoteSound(note.event, lane + 2);
    }
}

void CNewNote::JudgeRelease(int32_t lane, KeyStamp stamp) {
    if (lane < 0 || lane >= NOTE_LANES) {
        return;
    }
    // Assumed to be a poor release until a COOL or PERFECT grade clears it below, which keeps the
    // start sound from being played.
    m_releaseSound = 1;
    // With key sounds at 0 the release just ends the hold effect; the held long notes are not
    // graded here and keep their state.
    if (m_room.keySoundByte == 0) {
        m_effectLayer.StopHoldEffect(lane);
        return;
    }
    const int32_t now = KeyTick(stamp);
    // Grading may fire handlers, but none of them adds long notes: indexes stay valid.
    for (size_t i = 0; i < m_longNotes.size(); ++i) {
        // In key mode 4 the scan ends at the first roll, so records behind it are left alone.
        if (m_room.keyMode == 4 && m_longNotes[i].roll != 0) {
            break;
        }
        if (m_longNotes[i].lane != lane || m_longNotes[i].state != SLongNoteRecord::Held) {
            continue;
        }
        const int32_t distance = DistanceTo(m_longNotes[i].releaseTick, now);
        const int32_t grade =
            m_judge != nullptr
                ? m_judge->ChooseJudgeResult(distance, m_lucky, lane, 0, 1, m_fade, JudgeMode())
                : 0;
        ApplyGrade(grade, lane, 0, 0, 0, m_longNotes[i].releaseTick, 0, 0, 0, 0);
        // The reference is taken after ApplyGrade has run its handlers, and the record is looked
        // up again by index.
        SLongNoteRecord& record = m_longNotes[i];
        switch (grade) {
            case 0:
            case GRADE_MISS:
                record.state = SLongNoteRecord::ReleasedMissed;
                break;
            case GRADE_GOOD:
                record.state = SLongNoteRecord::ReleasedGood;
                break;
            case GRADE_COOL:
            case GRADE_PERFECT:
                record.state   = SLongNoteRecord::ReleasedWell;
                m_releaseSound = 0;
                break;
            default:
                record.state = SLongNoteRecord::Coming;
                break;
        }
        // GOOD, a miss or any other grade plays the start event's sound on the lane's channel;
        // after COOL or PERFECT it stays silent.
        if (m_releaseSound != 0) {
            PlayNoteSound(record.startEvent, lane + 2);
        }
        m_effectLayer.StopHoldEffect(lane);
    }
}
