// The play clock: the position in ticks (192 to a measure) moves by the local time passed since
// the last frame times the chart's tempo, and every tick it passes is dispatched once, in order,
// over every channel. A long frame (a stall, a dragged window) is caught up in one step, so the
// board stays with the music. The one rule: no tick is dispatched twice, not even across a
// measure that a length change cuts short.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "NewNote.h"
#include "NoteSoundOutput.h"
#include "platform/Clock.h"
#include "platform/CrtRand.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t PET_LUCKY_KINDS[] = {1000003, 1000009, 1000010, 1000307, 1000309, 1000310};
constexpr int32_t PET_LUCKY_LEVELS  = 55;
constexpr int     SE_COUNTDOWN      = 38;
constexpr int     SE_COUNTDOWN_SHOW = 76;

float TicksPerSecond(float tempo) {
    return tempo * 48.0f / 60.0f;
}

// Nearest tick, halves down.
int32_t RoundTickHalfDown(float position) {
    return static_cast<int32_t>(std::ceil(position - 0.5f));
}

float EventFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

}  // namespace

uint16_t CNewNote::StartPlay(int32_t startTick) {
    const bool petRoom = m_room.channelKind != 5 && m_room.channelKind != 6 &&
                         m_room.teamMode != 6 && m_room.petKind != 0;
    if (m_luckyEnabled != 0 && petRoom) {
        bool luckyKind = false;
        for (const int32_t kind : PET_LUCKY_KINDS) {
            luckyKind = luckyKind || kind == m_room.petKind;
        }
        if (luckyKind && m_room.petLevel >= 0 && m_room.petLevel < PET_LUCKY_LEVELS) {
            m_luckyPercent = 5 + 2 * (m_room.petLevel / 5);
        }
    }
    m_tempo             = m_header.tempo;
    m_measureFraction   = 0.0f;
    m_fractionMeasure   = -1;
    m_cutMeasure        = -1;
    m_cutFraction       = 0.0f;
    m_cutShift          = 0;
    m_queuedThrough     = INT32_MIN;
    m_prevFrameSeconds  = 0.0001f;
    m_frameSeconds      = 0.0f;
    m_ticksPerSecond    = TicksPerSecond(m_tempo);
    m_secondsSinceStart = 0.0f;

    m_position      = static_cast<float>(startTick - (m_judgementLineY / 384) * 192);
    m_startPosition = m_position;
    m_framePosition = m_position;
    m_scrollOffset  = m_position * static_cast<float>(m_pixelsPerTick);
    m_lastProcessed = m_position - 1.0f;

    m_nowMs        = NowMs();
    m_originMs     = m_nowMs;
    m_lastMs       = m_nowMs;
    m_clockStepped = false;
    m_endTick      = (GetMeasureCount() + 1) * NOTE_TICKS_PER_MEASURE;
    m_lastEvent    = m_firstLaneSound;
    m_playPhase    = 2;
    if (m_room.keyMode == 2) {
        m_reverseWanted = 1;
    }
    return m_playPhase;
}

// The first step after StartPlay measures nothing: the countdown's time is not the song's.
float CNewNote::UpdateClock() {
    const bool first    = !m_clockStepped;
    m_clockStepped      = true;
    m_nowMs             = NowMs();
    m_secondsSinceStart = static_cast<float>(ClockElapsed(m_originMs, m_nowMs)) * 0.001f;
    m_prevFrameSeconds  = m_frameSeconds;
    m_frameSeconds      = static_cast<float>(ClockElapsed(m_lastMs, m_nowMs)) * 0.001f;
    m_lastMs            = m_nowMs;
    return first ? m_prevFrameSeconds : m_frameSeconds;
}

void CNewNote::Advance() {
    const float dt          = UpdateClock();
    m_framePosition         = m_position;
    const float newPosition = dt * m_ticksPerSecond + m_position;
    m_position              = newPosition;
    if (RoundTickHalfDown(newPosition) <= RoundTickHalfDown(m_lastProcessed)) {
        return;
    }
    m_scrollOffset = newPosition * static_cast<float>(m_pixelsPerTick);
    if (newPosition >= static_cast<float>(m_endTick)) {
        m_playPhase = 5;
        m_delayedSounds.clear();
        return;
    }
    m_currentMeasure = (static_cast<int32_t>(m_lastProcessed) + 1) / NOTE_TICKS_PER_MEASURE;
    ProcessTicks(dt);
    m_lastProcessed = m_position;
}

void CNewNote::StopPlaySounds() {
    m_delayedSounds.clear();
    if (m_sound != nullptr) {
        m_sound->StopAllKeySounds();
        m_sound->StopSong();
    }
}

void CNewNote::UpdatePlay() {
    if (m_playPhase == 5) {
        return;
    }
    switch (m_effectLayer.GetState()) {
        case NoteLayerState::Idle:
            if (m_reverseWanted != 0 && m_reverseApplied == 0) {
                for (const uint16_t note : m_reverseNotes) {
                    if (note >= NOTE_TIME_RECORDS) {
                        continue;
                    }
                    const SNoteTime& time = m_noteTimes[note];
                    const auto       row =
                        m_tickTable.find(time.measure * NOTE_TICKS_PER_MEASURE + time.tick);
                    const int32_t lane = time.laneChannel - 2;
                    if (row != m_tickTable.end() && lane >= 0 && lane < NOTE_LANES) {
                        row->second.reverse[lane] = 16;
                    }
                }
                m_reverseApplied = 1;
            }
            m_effectLayer.StartCountdownStep1(400, 300, 100);
            if (m_sound != nullptr) {
                m_sound->PlayEffect(m_room.showTime == 1 ? SE_COUNTDOWN_SHOW : SE_COUNTDOWN);
            }
            break;
        case NoteLayerState::Countdown1Done:
            m_effectLayer.StartCountdownStep2(400, 300, 100);
            break;
        case NoteLayerState::Running:
            Advance();
            break;
        default:
            break;
    }
    if (m_startMarkerState == 1) {
        m_onStartMarker.Invoke(0, this);
        m_startMarkerState = 2;
    }
    PlayDueDelayedSounds();
    DropFinishedLongNotes();
    m_effectLayer.Advance();
}

bool CNewNote::CutsMeasure(float fraction, int32_t tickInMeasure) {
    return fraction != 0.0f && fraction * static_cast<float>(NOTE_TICKS_PER_MEASURE) <
                                   static_cast<float>(tickInMeasure);
}

void CNewNote::ProcessTicks(float dt) {
    (void)dt;
    bool restart = true;
    while (restart) {
        restart             = false;
        m_lucky             = CrtRand() % 100 <= m_luckyPercent ? 1 : 0;
        const int32_t first = static_cast<int32_t>(m_lastProcessed) + 1;
        const int32_t last  = static_cast<int32_t>(m_position);
        for (int32_t j = first; j <= last && !restart; ++j) {
            const int32_t m = j / NOTE_TICKS_PER_MEASURE;
            const int32_t t = j % NOTE_TICKS_PER_MEASURE;
            for (int32_t c = 0; c <= m_highestChannel; ++c) {
                if (c <= 1) {
                    CNotePackage* const package = j >= 0 ? GetPackage(m, c) : nullptr;
                    if (package == nullptr || package->count == 0) {
                        continue;
                    }
                    if (c == 0 && CutsMeasure(m_measureFraction, t)) {
                        // The measure ends here: the clock moves on by the part of the measure
                        // that is cut away, and dispatch goes on at the next measure's first
                        // tick, which no frame has reached yet. No tick is dispatched twice.
                        const float shift =
                            (1.0f - m_measureFraction) * static_cast<float>(NOTE_TICKS_PER_MEASURE);
                        m_cutMeasure      = m;
                        m_cutFraction     = m_measureFraction;
                        m_cutShift        = ShortMeasureShift();
                        m_measureFraction = 0.0f;
                        m_fractionMeasure = -1;
                        m_position += shift;
                        m_lastProcessed = static_cast<float>((m + 1) * NOTE_TICKS_PER_MEASURE - 1);
                        restart         = true;
                        break;
                    }
                    const int32_t step = NOTE_TICKS_PER_MEASURE / package->count;
                    if (t % step != 0) {
                        continue;
                    }
                    const float value = EventFloat(package->events[t / step]);
                    if (value == 0.0f) {
                        continue;
                    }
                    if (c == 0) {
                        if (std::isfinite(value) && value > 0.0f && value < 1.0f) {
                            m_measureFraction = value;
                            m_fractionMeasure = m;
                        } else {
                            MRV_LOG_WARNING("measure %d: length %g ignored, it must lie in (0, 1)",
                                            m, static_cast<double>(value));
                        }
                    } else if (std::isfinite(value) && value > 0.0f) {
                        m_tempo          = value;
                        m_ticksPerSecond = TicksPerSecond(value);
                    } else {
                        MRV_LOG_WARNING("measure %d: tempo %g ignored, it must be above 0", m,
                                        static_cast<double>(value));
                    }
                    continue;
                }
                if (c > m_lastLaneChannel) {
                    PlayChannelSoundAt(m, c, j);
                    continue;
                }
                const int32_t lane = c - 2;
                if ((IsLaneAutoPlay() || IsScriptAutoPlay()) && (m_room.keyMode != 4 || c == 2) &&
                    PlayChannelSoundAt(m, c, j) == 1) {
                    const SLongNoteRecord* held = nullptr;
                    for (const SLongNoteRecord& record : m_longNotes) {
                        if (record.lane == lane && record.state == SLongNoteRecord::Held) {
                            held = &record;
                            break;
                        }
                    }
                    int32_t       slot    = 0;
                    CNotePackage* package = nullptr;
                    const int32_t pad     = m_room.keyMode == 4 && EventAt(j, c, slot, package)
                                                ? package->drumPad[slot]
                                                : 0;
                    if (m_room.keyMode == 4) {
                        JudgeDrumPress(pad, 0);
                    } else if (held != nullptr) {
                        JudgeRelease(lane);
                    } else if (m_room.keyMode == 3) {
                        JudgeMoveUpPress(lane, 0);
                    } else {
                        JudgePress(lane, 0);
                    }
                }
                if (m_room.keySoundByte == 0) {
                    PlayChannelSoundAt(m, c, j);
                }
                if (m_room.keyMode == 4) {
                    CheckDrumHold(j, c);
                }
                ProcessWindowEdge(j, c);
                QueueIncomingNotes(j, c);
            }
            if (!restart) {
                m_queuedThrough = std::max(m_queuedThrough, LookAheadTick(j + m_windows[1]));
            }
        }
    }
}

int32_t CNewNote::ShortMeasureShift() const {
    return static_cast<int32_t>((1.0f - m_measureFraction) *
                                static_cast<float>(NOTE_TICKS_PER_MEASURE));
}

bool CNewNote::EventAt(int32_t tick, int32_t channel, int32_t& slot, CNotePackage*& package) const {
    if (tick < 0) {
        return false;
    }
    package = GetPackage(tick / NOTE_TICKS_PER_MEASURE, channel);
    if (package == nullptr || package->count == 0) {
        return false;
    }
    const int32_t step = NOTE_TICKS_PER_MEASURE / package->count;
    const int32_t t    = tick % NOTE_TICKS_PER_MEASURE;
    if (t % step != 0) {
        return false;
    }
    slot = t / step;
    return package->events[slot] != 0;
}

// The queue a note waits in: its lane; a reverse note's mirrored lane; a drum note's pad.
// -1 when no queue takes it.
int32_t CNewNote::PendingLaneOf(int32_t tick, int32_t channel, const CNotePackage& package,
                                int32_t slot) const {
    int32_t lane = channel - 2;
    if (m_room.keyMode == 2) {
        const auto row = m_tickTable.find(tick);
        if (row != m_tickTable.end() && lane >= 0 && lane < 4 && row->second.reverse[lane] == 16) {
            lane = 3 - lane;
        }
    } else if (m_room.keyMode == 4) {
        lane = package.drumPad[slot];
    }
    return lane >= 0 && lane < NOTE_LANES ? lane : -1;
}

// The tick where the short measure is cut and the next one's first tick are the same moment:
// a tick dispatched on either side of the cut looks ahead to the same notes, which are
// queued once.
int32_t CNewNote::LookAheadTick(int32_t tick) const {
    if (m_measureFraction != 0.0f && tick >= 0 &&
        tick / NOTE_TICKS_PER_MEASURE == m_fractionMeasure &&
        m_measureFraction * NOTE_TICKS_PER_MEASURE <=
            static_cast<float>(tick % NOTE_TICKS_PER_MEASURE)) {
        return tick + ShortMeasureShift();
    }
    return tick;
}

// Looking back across a cut already made lands in the part of the measure that was cut away;
// the notes that were there in time are the ones the cut moved past.
int32_t CNewNote::LookBehindTick(int32_t tick) const {
    if (tick < 0) {
        return tick;
    }
    if (m_measureFraction != 0.0f && tick / NOTE_TICKS_PER_MEASURE == m_fractionMeasure &&
        static_cast<float>(tick % NOTE_TICKS_PER_MEASURE) >=
            m_measureFraction * NOTE_TICKS_PER_MEASURE) {
        return tick + ShortMeasureShift();
    }
    if (m_cutShift > 0 && tick / NOTE_TICKS_PER_MEASURE == m_cutMeasure &&
        CutsMeasure(m_cutFraction, tick % NOTE_TICKS_PER_MEASURE)) {
        return tick - m_cutShift;
    }
    return tick;
}

void CNewNote::QueueIncomingNotes(int32_t tick, int32_t channel) {
    const int32_t b       = LookAheadTick(tick + m_windows[1]);
    int32_t       slot    = 0;
    CNotePackage* package = nullptr;
    if (b <= m_queuedThrough || b < 0 || b >= m_endTick || !EventAt(b, channel, slot, package)) {
        return;
    }
    SPendingNote note;
    note.measure = static_cast<uint16_t>(b / NOTE_TICKS_PER_MEASURE);
    note.channel = static_cast<uint16_t>(channel);
    note.tick    = static_cast<uint16_t>(b % NOTE_TICKS_PER_MEASURE);
    note.event   = package->events[slot];
    note.grid    = package->count;
    note.big     = package->bigDrum[slot];

    const int32_t lane = PendingLaneOf(b, channel, *package, slot);
    if (lane < 0) {
        return;
    }
    m_pending[static_cast<size_t>(lane)].push_back(note);
    uint8_t& queued = m_queued[static_cast<size_t>(lane)];
    queued          = static_cast<uint8_t>(queued < 255 ? queued + 1 : queued);
    if (NoteEventKind(note.event) == NOTE_KIND_LONG_START) {
        EnterLongNote(*package, slot, lane, b);
    }
}

// Until the note rows are drawn, a long note's record is made when its head enters the window;
// its release is the next release marker of its channel.
void CNewNote::EnterLongNote(const CNotePackage& package, int32_t slot, int32_t lane,
                             int32_t tick) {
    constexpr int32_t SEARCH_MEASURES = 64;
    const int32_t     measure         = tick / NOTE_TICKS_PER_MEASURE;
    const int32_t     inMeasure       = tick % NOTE_TICKS_PER_MEASURE;
    for (const SLongNoteRecord& record : m_longNotes) {
        if (record.lane == lane && record.measure == measure && record.startTick == inMeasure) {
            return;
        }
    }
    int32_t release = -1;
    for (int32_t m = measure; m <= measure + SEARCH_MEASURES && release < 0; ++m) {
        const CNotePackage* p = GetPackage(m, package.channel);
        for (int32_t j = 0; p != nullptr && j < p->count; ++j) {
            const int32_t at = m * NOTE_TICKS_PER_MEASURE + p->EventTick(j);
            if (at > tick && p->events[j] != 0 &&
                NoteEventKind(p->events[j]) == NOTE_KIND_LONG_END) {
                release = at;
                break;
            }
        }
    }
    if (release < 0) {
        return;  // a head without a release plays as a plain note would, unheld
    }
    SLongNoteRecord record;
    record.lane        = static_cast<int8_t>(lane);
    record.startEvent  = package.events[slot];
    record.measure     = measure;
    record.startTick   = inMeasure;
    record.releaseTick = release;
    if (m_room.keyMode == 4 && package.bigDrum[slot] != 0) {
        record.roll    = package.bigDrum[slot];
        record.maxHits = (release - tick) / 12 + 1;  // one hit a sixteenth
    }
    m_longNotes.push_back(record);
}

// The records the drawing would drop: released ones at once, the others a measure after their
// release has passed.
void CNewNote::DropFinishedLongNotes() {
    const int32_t now = PositionTick();
    std::erase_if(m_longNotes, [now](const SLongNoteRecord& record) {
        if (record.state == SLongNoteRecord::ReleasedWell ||
            record.state == SLongNoteRecord::ReleasedGood) {
            return true;
        }
        return record.state != SLongNoteRecord::Held &&
               now > record.releaseTick + NOTE_TICKS_PER_MEASURE;
    });
}

int32_t CNewNote::PositionTick() const {
    return static_cast<int32_t>(m_position);
}

// Until the dispatch reaches a cut, the position still counts in the short measure while the
// notes after the cut count in the next one: a note beyond the current measure is measured
// from the position moved on by the cut-away part.
int32_t CNewNote::PositionTickFor(int32_t noteTick) const {
    return PositionTickFor(noteTick, PositionTick());
}

int32_t CNewNote::PositionTickFor(int32_t noteTick, int32_t now) const {
    if (m_measureFraction != 0.0f && noteTick / NOTE_TICKS_PER_MEASURE > m_fractionMeasure) {
        return now + ShortMeasureShift();
    }
    return now;
}

int32_t CNewNote::DistanceTo(int32_t noteTick) const {
    return DistanceTo(noteTick, PositionTick());
}

int32_t CNewNote::DistanceTo(int32_t noteTick, int32_t now) const {
    return std::abs(PositionTickFor(noteTick, now) - noteTick);
}

// A slow frame takes a key late, not the player: the chart had moved on at the engine's tempo
// since the key went down. The previous frame had already been drawn, so the key cannot have
// come before it.
int32_t CNewNote::KeyTick(KeyStamp stamp) const {
    if (!stamp || !ClockIsAfter(m_nowMs, *stamp)) {
        return PositionTick();
    }
    const float since = static_cast<float>(ClockElapsed(*stamp, m_nowMs)) * 0.001f;
    return static_cast<int32_t>(std::max(m_position - since * m_ticksPerSecond, m_framePosition));
}

void CNewNote::PlayDueDelayedSounds() {
    if (m_delayedSounds.empty()) {
        return;
    }
    const uint32_t now = NowMs();
    for (size_t i = 0; i < m_delayedSounds.size();) {
        const SDelayedSound sound = m_delayedSounds[i];
        if (ClockIsAfter(sound.dueMs, now)) {
            ++i;
            continue;
        }
        m_delayedSounds.erase(m_delayedSounds.begin() + static_cast<std::ptrdiff_t>(i));
        if (m_sound != nullptr) {
            m_sound->PlayKeySound(sound.id, 16, 8, sound.channel);
        }
    }
}
