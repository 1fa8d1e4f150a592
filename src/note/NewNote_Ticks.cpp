// The work of one passed tick on one channel: the key sounds that play by themselves, the
// notes that leave the judgement window unpressed (missed, or hit when a mark or the frame's
// lucky draw says so), the ends of unheld long notes and the start of drum rolls.

#include "NewNote.h"
#include "NoteSoundOutput.h"

namespace {

constexpr int32_t START_MARKER_SOUND      = 999;  // sample 1000
constexpr int32_t MARKER_998_SOUND        = 997;  // sample 998
constexpr int32_t DELAY_MS                = 40;
constexpr int32_t GRADE_ANIMATION_PERFECT = 6;
constexpr int32_t GRADE_ANIMATION_MISS    = 9;

}  // namespace

// Returns 0 only for a first-part event without a sample; a second-part event returns 1 even when
// it stays silent. Samples count from 1, so n is -1 for sample 0. The two marker checks run before
// the kind is looked at, so a long-note end carrying such a sample triggers them too, and the
// sound handling still follows.
int32_t CNewNote::PlayNoteSound(uint32_t event, int32_t channel) {
    const int32_t n = static_cast<int32_t>(NoteEventSample(event)) - 1;
    if (m_startMarkerState == 0 && n == START_MARKER_SOUND) {
        m_startMarkerState = 1;
    }
    if (n == MARKER_998_SOUND) {
        m_onMarker998.Invoke(0);
    }
    const uint32_t kind = NoteEventKind(event);
    if (NoteEventIsSecondPart(event)) {
        // The base moves second-part sounds into an id range of their own: sample 5 gives n = 4
        // and id base + 4. For sample 0 the id is meaningless, and the n checks below keep it from
        // being used.
        const auto id = static_cast<uint32_t>(n + static_cast<int32_t>(KEY_SOUND_SECOND_PART_BASE));
        if (kind == NOTE_KIND_LONG_END) {
            if (n >= 0 && m_sound != nullptr) {
                m_sound->StopKeySound(id, channel);
            }
            return 1;
        }
        if (n < 0) {
            return 1;
        }
        // Only second-part starts can be delayed. The sound is queued with its due time, and
        // m_onKeySound is not invoked on this path.
        if (m_delayedKeySounds != 0) {
            m_delayedSounds.push_back({id, channel, NowMs() + DELAY_MS});
            return 1;
        }
        m_onKeySound.Invoke(0, this);
        if (m_sound != nullptr) {
            // The constants 16 and 8 take the places where the first part passes the event's
            // volume and pan, so those fields of a second-part event have no effect here.
            m_sound->PlayKeySound(id, 16, 8, channel);
        }
        return 1;
    }
    if (n < 0) {
        return 0;
    }
    if (kind == NOTE_KIND_LONG_END) {
        if (m_sound != nullptr) {
            m_sound->StopKeySound(static_cast<uint32_t>(n), channel);
        }
        return 1;
    }
    m_onKeySound.Invoke(0, this);
    if (m_sound != nullptr) {
        m_sound->PlayKeySound(static_cast<uint32_t>(n),
                              static_cast<int32_t>(NoteEventVolume(event)),
                              static_cast<int32_t>(NoteEventPan(event)), channel);
    }
    return 1;
}

// Event j of a package lies at tick j * step. With 192 ticks and 16 events the step is 12, so tick
// 36 plays event 3 and tick 40 plays nothing. The tick is wrapped into the measure, but the
// measure is not derived from it, so the caller must pass a pair that belongs together.
int32_t CNewNote::PlayChannelSoundAt(int32_t measure, int32_t channel, int32_t tick) {
    if (tick < 0) {
        return 0;
    }
    // This comes before the package lookup, so the marker fires even if the background channel
    // holds nothing at this tick. m_firstBackground keeps it to once per play.
    if (m_room.keyMode == 6 && channel > m_lastLaneChannel && m_firstBackground == 0) {
        m_firstBackground = 1;
        m_onStartMarker.Invoke(0, this);
    }
    const CNotePackage* const package = GetPackage(measure, channel);
    if (package == nullptr || package->count == 0) {
        return 0;
    }
    const int32_t step = NOTE_TICKS_PER_MEASURE / package->count;
    const int32_t t    = tick % NOTE_TICKS_PER_MEASURE;
    if (t % step != 0) {
        return 0;
    }
    const uint32_t event = package->events[t / step];
    return event == 0 ? 0 : PlayNoteSound(event, channel);
}

// Looks at the one tick that has just fallen outside the widest window. With a width of 20, tick
// 221 asks LookBehindTick for tick 200. Since exactly one tick is examined per call, each passed
// tick must be given once per channel or its notes would stay pending.
void CNewNote::ProcessWindowEdge(int32_t tick, int32_t channel) {
    const int32_t e       = LookBehindTick(tick - m_windows[1] - 1);
    int32_t       slot    = 0;
    CNotePackage* package = nullptr;
    if (e < 0 || !EventAt(e, channel, slot, package)) {
        return;
    }
    const int32_t  noteIndex = package->noteIndex[slot];
    const uint32_t event     = package->events[slot];
    const uint32_t kind      = NoteEventKind(event);
    const int32_t  measure   = e / NOTE_TICKS_PER_MEASURE;
    const int32_t  inMeasure = e % NOTE_TICKS_PER_MEASURE;

    const int32_t lane = PendingLaneOf(e, channel, *package, slot);
    if (lane < 0) {
        return;
    }
    const auto                 l       = static_cast<size_t>(lane);
    std::vector<SPendingNote>& pending = m_pending[l];
    // The note is handled only while it stands at the front of its lane's list. If another note is
    // there, this one is no longer waiting and gets no miss.
    if (pending.empty() || pending.front().measure != measure ||
        pending.front().tick != inMeasure) {
        return;
    }
    // The note leaves the list before any grading, so none of the early returns below can leave it
    // behind to be graded again.
    DecrementQueued(lane);
    pending.erase(pending.begin());

    // Without a valid index the zeroed local record stands in: it reads as neither marked nor
    // bubble, and writes to it are lost.
    const bool     haveRecord = noteIndex >= 0 && noteIndex < NOTE_MAX_NOTES;
    NoteRecord     unused{};
    NoteRecord&    record = haveRecord ? m_noteRecords[static_cast<size_t>(noteIndex)] : unused;
    const uint32_t now    = NowMs();

    // A marked or bubble note left alone still counts as hit.
    if (record[0] != 0 || record[NOTE_RECORD_BUBBLE] != 0) {
        ApplyGrade(GRADE_PERFECT, lane, 0, 0, 0, e, 0, 0, 0, 0);
        // Both ends of a long note get the grade but no grade animation, and they neither clear
        // the mark nor raise m_specialCounted.
        if (kind == NOTE_KIND_LONG_START || kind == NOTE_KIND_LONG_END) {
            return;
        }
        m_effectLayer.ShowGrade(GRADE_ANIMATION_PERFECT, DisplayDurationMs());
        record[1] = 1;
        record[0] = 0;
        ++m_specialCounted;
        return;
    }
    if (kind == NOTE_KIND_LONG_START) {
        bool found = false;
        // Marking the record as failed lets the long note's end, when it passes later, find it and
        // count a second miss. Rolls are left out here because CheckDrumHold starts them.
        for (SLongNoteRecord& longNote : m_longNotes) {
            if (longNote.lane == lane && longNote.measure == measure &&
                longNote.startTick == inMeasure && longNote.roll == 0) {
                longNote.state = SLongNoteRecord::Failed;
                found          = true;
                break;
            }
        }
        // In keyMode 4 the miss depends on a match, so the unpressed start of a roll costs
        // nothing. The other modes count the miss either way.
        if (m_room.keyMode == 4) {
            if (found) {
                ApplyDrumGrade(GRADE_MISS, lane, 0, false);
            }
        } else {
            ApplyGrade(GRADE_MISS, lane, 0, 0, 0, e, 0, 0, 0, 0);
        }
        return;
    }
    if (kind == NOTE_KIND_LONG_END) {
        // With keySoundByte 0 an unreleased end is never graded; only the hold effect stops.
        if (m_room.keySoundByte == 0) {
            m_effectLayer.StopHoldEffect(lane);
            return;
        }
        for (SLongNoteRecord& longNote : m_longNotes) {
            if (longNote.lane != lane || longNote.releaseTick != e || longNote.roll != 0) {
                continue;
            }
            // A note still held past its end and one whose start was missed both get a miss here.
            // Changing the state first keeps the record from matching this test again, and a note
            // released earlier is left alone.
            if (longNote.state == SLongNoteRecord::Held ||
                longNote.state == SLongNoteRecord::Failed) {
                longNote.state = SLongNoteRecord::ReleasedGood;
                ApplyGrade(GRADE_MISS, lane, 0, 0, 0, e, 0, 0, 0, 0);
                m_effectLayer.StopHoldEffect(lane);
                m_stamps[NOTE_MISS_STAMP] = now;
            }
            break;
        }
        return;
    }
    if (kind == 1) {
        return;
    }
    // This mode returns before the lucky draw, so a note left unpressed here is always a miss
    // unless it was marked or a bubble.
    if (m_room.keyMode == 3) {
        // Channel 8 is graded as lane 6 whatever lane the pending note was found in. The lock is
        // cleared last because the animation test above still needs its old value.
        if (channel == 8) {
            ApplyMoveUpGrade(GRADE_MISS, 6, false);
            m_lastEvent[6] = event;
            if (m_room.moveUpLockOption != 0 && m_moveUpLock == 0) {
                m_effectLayer.ShowGrade(GRADE_ANIMATION_MISS, DisplayDurationMs());
            }
            WriteJudgementLog(measure, channel, slot, 6);
            m_moveUpLock = 0;
            return;
        }
        // ApplyMoveUpGrade is used only with the lock option on and no lock held. Otherwise a bare
        // miss record goes straight to ReportGrade.
        if (m_room.moveUpLockOption != 0 && m_moveUpLock == 0) {
            ApplyMoveUpGrade(GRADE_MISS, lane, false);
        } else {
            SGradeRecord missed;
            missed.grade = GRADE_MISS;
            ReportGrade(lane, missed);
        }
        m_lastEvent[l]            = event;
        m_stamps[NOTE_MISS_STAMP] = now;
        WriteJudgementLog(measure, channel, slot, lane);
        return;
    }
    // Only plain notes reach this point: long notes, kind 1 and keyMode 3 have all returned. A
    // nonzero m_lucky turns the miss into a perfect and updates the note record just as for a
    // marked note.
    if (m_lucky == 0) {
        if (m_room.keyMode == 4) {
            ApplyDrumGrade(GRADE_MISS, lane, 0, false);
        } else {
            ApplyGrade(GRADE_MISS, lane, 0, 0, 0, e, 0, 0, 0, 0);
        }
        WriteJudgementLog(measure, channel, slot, lane);
        return;
    }
    if (m_room.keyMode == 4) {
        ApplyDrumGrade(GRADE_PERFECT, lane, 0, false);
        HitEffect(0, 2);
    } else {
        ApplyGrade(GRADE_PERFECT, lane, 0, 0, 0, e, 0, 0, 0, 0);
    }
    PlayLuckySound();
    record[1] = 1;
    record[0] = 0;
    ++m_specialCounted;
}

// Works one tick behind, unlike ProcessWindowEdge, which waits for the whole window. The pad comes
// from the package's drumPad entry, and the note acts only if FindNoteToJudge returns this very
// tick and channel for that pad.
void CNewNote::CheckDrumHold(int32_t tick, int32_t channel) {
    const int32_t b       = LookBehindTick(tick - 1);
    int32_t       slot    = 0;
    CNotePackage* package = nullptr;
    if (b < 0 || !EventAt(b, channel, slot, package)) {
        return;
    }
    const int32_t pad = package->drumPad[slot];
    if (pad < 0 || pad >= NOTE_LANES || m_pending[static_cast<size_t>(pad)].empty()) {
        return;
    }
    const SPendingNote* const note = FindNoteToJudge(pad);
    if (note == nullptr || note->AbsoluteTick() != b || note->channel != channel) {
        return;
    }
    DecrementQueued(pad);
    if (NoteEventKind(note->event) != NOTE_KIND_LONG_START) {
        return;
    }
    for (SLongNoteRecord& longNote : m_longNotes) {
        // A nonzero roll is the exact opposite of the test in ProcessWindowEdge, so a record is
        // either started here or failed there.
        if (longNote.lane == pad && longNote.measure == note->measure &&
            longNote.startTick == note->tick && longNote.roll != 0) {
            longNote.state = SLongNoteRecord::Held;  // a roll starts without a press
        }
    }
}
