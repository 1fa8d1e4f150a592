// The beat-battle rules' clock and frame step: the bar index and the position inside the bar
// come from the song channel's position, smoothed with the wall clock so that the phase moves
// every frame, and put back on the wall clock when the two drift more than a beat apart.
// Every stamp comparison is wrap-safe; nothing runs until StartMusic has found the song.

#include "KXMode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "script/JudgeScript.h"
#include "sound/SoundMgr.h"
#include "system/InputEvent.h"
#include "system/KeyBindings.h"

namespace {

constexpr uint8_t SCAN_SPACE  = 0x39;
constexpr uint8_t SCAN_INSERT = 0xD2;
constexpr uint8_t SCAN_DELETE = 0xD3;

// CollectInput keeps the codes listed here as arrow presses for the key sequence. It tests them
// before Space, Insert and Delete, so a code added here that matches one of those would take that
// key over.
bool IsArrowKey(uint32_t code) {
    switch (code) {
        case 0x11:
        case 0x1E:
        case 0x1F:
        case 0x20:
        case 0x4F:
        case 0x50:
        case 0x51:
        case 0x4B:
        case 0x4D:
        case 0x47:
        case 0x48:
        case 0x49:
            return true;
        default:
            return false;
    }
}

// 0 <-> 1 and 2 <-> 3: a switch asked for, or taken back before it settled.
int32_t Toggled(uint8_t state) {
    switch (state) {
        case 0:
            return 1;
        case 1:
            return 0;
        case 2:
            return 3;
        case 3:
            return 2;
        default:
            // An unknown state has no counterpart. CollectInput tests for a result of at least 0
            // and leaves the key sequence's state as it was.
            return -1;
    }
}

// Looks the sound manager up again on every call, so the rules can hold this object whether or not
// the manager exists yet. Without one, loading fails and both position and length read 0.
class CSoundMgrOutput final : public IKXSongOutput {
public:
    bool LoadSong(const std::string& name) override {
        return g_pSoundMgr != nullptr && g_pSoundMgr->LoadSong(name) != 0;
    }
    void ResumeSong() override {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->ResumeSong();
        }
    }
    uint32_t GetPositionMs() const override {
        return g_pSoundMgr != nullptr ? g_pSoundMgr->GetSongPositionMs() : 0;
    }
    void SetPositionMs(uint32_t ms) override {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->SetSongPositionMs(ms);
        }
    }
    uint32_t GetLengthMs() const override {
        return g_pSoundMgr != nullptr ? g_pSoundMgr->GetSongLengthMs() : 0;
    }
    void PlaySE(int32_t index, int32_t a, int32_t loop) override {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(index, a, loop);
        }
    }
};

const KxRow* FindListedSong(int32_t number) {
    return g_pSongListMgr != nullptr ? FindSongByKey(number, g_pSongListMgr->GetKx().available)
                                     : nullptr;
}

}  // namespace

IKXSongOutput& KXSoundMgrOutput() {
    // One object shared by the callers, which lives on after they return, so the constructor can
    // keep its address as a plain pointer.
    static CSoundMgrOutput output;
    return output;
}

KXMoveRecord KXMoveRecord::Of(const CDanceMove& move, int32_t songMs) {
    KXMoveRecord record;
    record.songMs   = songMs;
    record.keyCount = static_cast<uint8_t>(move.keyCount);
    // Copies every slot, not just the first keyCount, because KXSameMove also compares the whole
    // arrays.
    for (int32_t i = 0; i < KX_MOVE_KEYS; ++i) {
        record.keys[i]  = static_cast<uint8_t>(move.keys[i]);
        record.times[i] = move.times[i];
    }
    record.spare       = move.spare;
    record.marks       = move.marks;
    record.headMatched = move.headMatched;
    record.petKeys     = move.petKeys;
    record.petMarks    = move.petMarks;
    return record;
}

std::optional<CDanceMove> KXToDanceMove(const KXMoveRecord& record) {
    // The count comes from recorded data and is later used as the length of the fixed arrays, so a
    // larger one must not get into a CDanceMove.
    if (record.keyCount > KX_MOVE_KEYS) {
        MRV_LOG_WARNING("beat-battle replay: a recorded move of %u keys, at most %d: dropped",
                        static_cast<unsigned>(record.keyCount), KX_MOVE_KEYS);
        return std::nullopt;
    }
    CDanceMove move;
    move.keyCount = record.keyCount;
    for (int32_t i = 0; i < KX_MOVE_KEYS; ++i) {
        move.keys[i]  = record.keys[i];
        move.times[i] = record.times[i];
    }
    move.spare       = record.spare;
    move.marks       = record.marks;
    move.headMatched = record.headMatched;
    move.petKeys     = record.petKeys;
    move.petMarks    = record.petMarks;
    return move;
}

void CKXMode::SetRecordedMoves(std::vector<std::vector<KXMoveRecord>> snapshots,
                               std::vector<KXMoveRecord>              records) {
    // Replaces the two lists that TakeSnapshots fills during live play; FeedRecordedMoves then
    // uses them up entry by entry.
    m_moveSnapshots = std::move(snapshots);
    m_moveRecords   = std::move(records);
}

void CKXMode::FeedRecordedMoves(int32_t songMs) {
    const auto due = [songMs](const KXMoveRecord& r) { return r.songMs <= songMs; };
    for (auto list = m_moveSnapshots.begin(); list != m_moveSnapshots.end(); ++list) {
        // TakeSnapshots gives the records of one list the same song time, so one due record makes
        // the whole list due.
        if (std::none_of(list->begin(), list->end(), due)) {
            continue;
        }
        m_moveList.clear();
        for (const KXMoveRecord& record : *list) {
            if (auto move = KXToDanceMove(record)) {
                m_moveList.push_back(*move);
            }
        }
        m_moveSnapshots.erase(list);
        // The erase has invalidated the loop's iterator, so the loop must end here. Other due
        // lists wait for later calls.
        break;
    }
    // Takes the first due record in stored order, without looking for the earliest time, so the
    // records are expected in the order they were made.
    const auto record = std::find_if(m_moveRecords.begin(), m_moveRecords.end(), due);
    if (record != m_moveRecords.end()) {
        if (auto move = KXToDanceMove(*record)) {
            m_currentMove = *move;
        }
        // Erased even when the conversion refused it; otherwise a bad record would stay the first
        // due one and block those behind it.
        m_moveRecords.erase(record);
    }
}

void CKXMode::SetRecordedLevel(int32_t level, bool finishMode, bool finishReady) {
    *m_level      = level;
    m_finishMode  = finishMode;
    m_finishReady = finishReady;
}

bool KXSameMove(const CDanceMove& a, const CDanceMove& b) {
    return a.keyCount == b.keyCount && std::equal(a.keys, a.keys + KX_MOVE_KEYS, b.keys) &&
           std::equal(a.times, a.times + KX_MOVE_KEYS, b.times) && a.spare == b.spare &&
           a.marks == b.marks && a.headMatched == b.headMatched && a.petKeys == b.petKeys &&
           a.petMarks == b.petMarks;
}

// Sets up what later calls use without a null test: the song output, the judge script and the
// level pointer. The script is moved out of m_in, so m_in.judge is empty from here on. m_level
// points into this object, one reason why the class must not be copied.
CKXMode::CKXMode(SKXModeInputs inputs) : m_in(std::move(inputs)) {
    m_song = m_in.song != nullptr ? m_in.song : &KXSoundMgrOutput();
    m_judgeScript =
        m_in.judge ? std::move(m_in.judge) : std::make_unique<CJudgeScript>(std::string_view{});
    m_ownSeat = m_in.ownSeat;
    // A seat past the table plays as an onlooker with a level of its own.
    m_level = m_ownSeat < KX_LEVEL_SEATS ? &m_levels[m_ownSeat] : &m_spareLevel;
    if (m_ownSeat >= KX_LEVEL_SEATS) {
        MRV_LOG_WARNING("own seat %u is no seat of a room: playing as an onlooker",
                        static_cast<unsigned>(m_ownSeat));
    }
    m_spacePresses.reserve(8);
}

// Defined here because the header only forward-declares CJudgeScript, and destroying the
// unique_ptr needs the complete type.
CKXMode::~CKXMode() = default;

void CKXMode::Init(uint8_t subMode, uint32_t seed) {
    m_subMode     = subMode;
    m_seed        = seed;
    *m_level      = 1;
    // The result may be null, so code that uses the key sequence has to test it first.
    m_keySequence = CreateKXKeySeq(seed, KXKeySeqKindOfSubMode(subMode));
    m_beatDisplay = std::make_unique<CKXBeatDisplay>();
    m_beatDisplay->SetLocalTime(m_in.localTime);
    m_beatDisplay->SetSubMode(subMode);
    m_gaugeTime = LocalNow();
    m_judgeScript->InitJudge();
    if (m_keySequence) {
        m_keySequence->SetJudge(m_judgeScript.get());
        m_keySequence->SetLocalTime(m_in.localTime);
    }
}

// Checks the whole record before it writes any member. A refused song therefore leaves the rules
// as they were: idle if nothing had started, otherwise still on the earlier song's timing.
bool CKXMode::StartMusic(int32_t musicNumber) {
    const KxRow* const song =
        m_in.findSong ? m_in.findSong(musicNumber) : FindListedSong(musicNumber);
    if (song == nullptr) {
        MRV_LOG_WARNING("beat-battle music %d has no record in the song list", musicNumber);
        return false;
    }
    const float   bpm       = song->GetBpm();
    const float   barOffset = song->GetBarOffset();
    const int32_t firstBar  = song->GetFirstBar();
    const int32_t lastBar   = song->GetLastBar();
    // The tempo is a divisor in GetBarMs. The finite test is needed beside the sign test because a
    // NaN compares false with 0 and would slip through, then spoil every phase and bar index.
    if (!std::isfinite(bpm) || bpm <= 0 || !std::isfinite(barOffset) || lastBar < firstBar) {
        MRV_LOG_WARNING(
            "beat-battle music %d: expected a finite positive tempo, a finite bar "
            "offset and a last bar from the first on, found tempo %g, offset %g, "
            "bars %d to %d",
            musicNumber, static_cast<double>(bpm), static_cast<double>(barOffset), firstBar,
            lastBar);
        return false;
    }
    m_bpm       = bpm;
    m_barOffset = barOffset;
    m_startBar  = firstBar;
    m_endBar    = lastBar;
    // A bar is four beats: at 120 BPM GetBarMs gives 240000 / 120 = 2000 ms, and a beat is 500 ms.
    m_barMs     = GetBarMs(m_bpm);
    m_beatMs    = m_barMs * 0.25f;
    m_song->LoadSong("KXMusic\\" + std::string(song->GetMusicFileName()) + ".ogg");
    m_song->ResumeSong();
    // Must be cleared for a new song. Otherwise GetBarPhase would take its low first positions for
    // a finished stream and carry the old song time on.
    m_musicPastStart = false;
    // 0 means "not started": a start at clock 0 takes the next millisecond.
    const uint32_t now = ClockNowMs();
    m_musicStartTime   = now != 0 ? now : 1;
    // Kept from the first start on, so a restart moves m_musicStartTime but not this one.
    if (m_firstStartTime == 0) {
        m_firstStartTime = m_musicStartTime;
    }
    return true;
}

void CKXMode::CollectInput() {
    // Both lists are emptied even when there are no bindings, so a press does not last into a
    // second collection.
    m_spacePresses.clear();
    m_arrowPresses.clear();
    CKeyBindings* const keys = m_in.keys != nullptr ? m_in.keys : g_pKeyBindings;
    if (keys == nullptr) {
        return;
    }
    for (const InputEvent& event : keys->GetTranslated()) {
        if (event.kind != INPUT_KEY_DOWN) {
            continue;
        }
        const uint32_t code = event.word1;
        const auto     time = static_cast<int32_t>(event.word3);
        if (IsArrowKey(code)) {
            // Two keys of one millisecond both count, the later one a millisecond on.
            int32_t at = time;
            while (m_arrowPresses.contains(at)) {
                ++at;
            }
            // Presses stamped 500, 500 and 501 are thus stored at 500, 501 and 502, in the order
            // they arrived.
            m_arrowPresses.emplace(at, static_cast<uint8_t>(code));
        } else if (code == SCAN_SPACE) {
            // Inserting at the upper bound keeps the list in time order, with equal stamps in
            // order of arrival. BeginFrame relies on this when it takes the front as the earliest
            // press.
            m_spacePresses.insert(
                std::upper_bound(m_spacePresses.begin(), m_spacePresses.end(), event.word3),
                event.word3);
        } else if (m_keySequence && (code == SCAN_INSERT || code == SCAN_DELETE)) {
            const bool    eight = code == SCAN_INSERT;
            // Toggling the state asks for a switch or withdraws the request, so two presses of the
            // same key in one frame cancel out.
            const int32_t next =
                Toggled(eight ? m_keySequence->GetEightKeyState() : m_keySequence->GetMarkState());
            if (next >= 0 && eight) {
                m_keySequence->SetEightKeyState(static_cast<uint8_t>(next));
            } else if (next >= 0) {
                m_keySequence->SetMarkState(static_cast<uint8_t>(next));
            }
        }
    }
    // Empties the whole queue, including events skipped above, and only after the loop that walks
    // it.
    keys->ClearTranslated();
}

// More than a getter: it stores the frame's song time in m_songMs, updates the smoothing state and
// may seek the song. Call it once a frame, before GetBarIndex. The bar length comes from m_barMs;
// the tempo argument is ignored.
float CKXMode::GetBarPhase(uint32_t now, uint32_t rawPosition, float, uint32_t startTime,
                           float barOffset) {
    const auto elapsed = static_cast<int32_t>(ClockElapsed(startTime, now));
    const auto raw     = static_cast<int32_t>(rawPosition);
    int32_t    t       = raw;
    // Under two bars, 4000 ms at 120 BPM, the raw position is used as it stands and the smoothing
    // is held at zero.
    const bool early   = static_cast<float>(raw) < 2.0f * m_barMs;
    if (early && m_musicPastStart) {
        // A finished stream reads 0: the clock carries the song on, never back to its start,
        // where the bars would count again and a move would be recorded at its first second.
        t            = std::max(elapsed, m_smoothedMs + 1);
        m_smoothedMs = t;
    } else if (early) {
        m_smoothedMs = m_lastRawPosition = m_rawChangeClock = 0;
    } else {
        m_musicPastStart = true;
        // The channel can report the same position for several frames, so the wall clock fills the
        // gap. If 5000 was first seen at 5010 ms elapsed and is still reported at 5026, t is 5000
        // + 5026 - 5010 = 5016.
        if (raw == m_lastRawPosition) {
            t = raw + elapsed - m_rawChangeClock;
        } else {
            m_lastRawPosition = raw;
            m_rawChangeClock  = elapsed;
        }
        // A fresh raw position may lie behind the time already handed out. After 5016, a raw 5012
        // gives 5017, so the phase does not run backward and count a bar twice.
        if (m_smoothedMs > t) {
            t = m_smoothedMs + 1;
        }
        m_smoothedMs = t;
    }
    m_songMs    = t;
    float phase = 0;
    if (m_barMs > 0) {
        // The bar line lies barOffset of a bar into the song. With 2000 ms bars and an offset of
        // 0.25, t = 500 gives 500 + 1500 = 2000, which is phase 0.
        phase = std::fmod(static_cast<float>(t) + (1.0f - barOffset) * m_barMs, m_barMs) / m_barMs;
        // fmod keeps the sign of its dividend, so an offset above 1 can give a negative phase
        // early in the song.
        if (phase < 0) {
            phase += 1.0f;
        }
        // Adding 1 to a tiny negative phase can round to exactly 1; the phase must stay below 1
        // for the wrap tests in Update.
        if (phase >= 1.0f) {
            phase = 0;
        }
    }
    // A finished stream is left out, since its low position would differ from the clock on every
    // frame and be sought again each time. The 64-bit difference keeps the subtraction from
    // overflowing.
    if (!(early && m_musicPastStart) &&
        static_cast<float>(std::abs(static_cast<int64_t>(elapsed) - raw)) > m_beatMs) {
        m_song->SetPositionMs(static_cast<uint32_t>(elapsed));
        // Clears the smoothing so that the next position is taken afresh; with the old value kept,
        // a seek backward would be overridden by the time already reached.
        m_smoothedMs = m_lastRawPosition = m_rawChangeClock = 0;
    }
    return phase;
}

int32_t CKXMode::GetBarIndex(uint32_t now, int32_t songMs, float, uint32_t startTime,
                             float barOffset) const {
    if (ClockIsAfter(startTime, now) || m_barMs <= 0) {
        return 1;
    }
    int64_t t = songMs;
    // At song time 0 and in the last 500 ms the wall clock counts the bars, so they go on past the
    // end of the stream. A reported length of 0 puts the limit at -500, which also selects the
    // clock.
    if (t == 0 || t >= static_cast<int64_t>(m_song->GetLengthMs()) - 500) {
        t = ClockElapsed(startTime, now);
    }
    // With 2000 ms bars and an offset of 0.25, t = 2500 gives (2500 + 1500) / 2000 = bar 2. The
    // same time with half a bar added to the offset gives 1.5, cut to 1; that index reaches 2 at t
    // = 3500.
    return static_cast<int32_t>((static_cast<double>(t) + (1.0 - barOffset) * m_barMs) / m_barMs);
}

void CKXMode::UpdateJudge(float phase, int32_t) {
    m_judgeScript->UpdateJudge(phase);
}

bool CKXMode::BeginFrame(bool& spacePressed) {
    if (m_musicStartTime == 0) {
        return false;
    }
    m_now = ClockNowMs();
#if defined(MRV_DEVELOPER)
    // The developer's auto-play: the judge script types and presses by itself.
    if (m_in.hiddenTestFlag && m_in.hiddenTestFlag() && m_keySequence) {
        bool played = false;
        // LocateInBar has not run yet, so the bar and phase used here are still those of the
        // previous frame.
        if (m_startBar < m_bar && m_bar < m_endBar && IsPlayer() && GetCountdown() == 0) {
            CDanceMove typed, next;
            m_keySequence->Peek(typed, next);
            played = m_judgeScript->SetTestMode0(m_now, m_phase, m_barMs, m_finishReady ? 1 : 0,
                                                 next.ToJudgeMove(), typed.ToJudgeMove());
        }
        if (IsPlayer() && GetCountdown() == 0) {
            m_judgeScript->SetTestMode1(m_phase, m_prevPhase, m_phaseStep * 1.5f,
                                        static_cast<uint32_t>(m_bar),
                                        static_cast<uint32_t>(m_halfBar), 1, 1, played ? 1 : 0);
        }
    }
#endif
    if (!m_replayMode) {
        CollectInput();
    }
    m_rawPosition = m_song->GetPositionMs();
    spacePressed  = !m_spacePresses.empty();
    if (spacePressed) {
        m_spacePresses.erase(m_spacePresses.begin());
        // Arrow keys collected in the same frame as Space are dropped, so they cannot be typed
        // into the sequence after the press has been judged. Further Space presses go at the next
        // collection.
        m_arrowPresses.clear();
    }
    return true;
}

void CKXMode::LocateInBar() {
    if (GetCountdown() != 0) {
        m_arrowPresses.clear();
    }
    // Must come before the two index calls, which read the m_songMs it writes.
    m_newPhase = GetBarPhase(m_now, m_rawPosition, m_bpm, m_musicStartTime, m_barOffset);
    m_bar      = GetBarIndex(m_now, m_songMs, m_bpm, m_musicStartTime, m_barOffset);
    // Half a bar more offset makes this index step in the middle of a bar, when m_phase passes
    // 0.5.
    m_halfBar  = GetBarIndex(m_now, m_songMs, m_bpm, m_musicStartTime, m_barOffset + 0.5f);
}

void CKXMode::StepPhase() {
    m_prevPhase = m_phase;
    m_phase     = m_newPhase;
    // A phase lower than the last one has crossed the bar line: from 0.98 to 0.03 the step is 0.03
    // - 0.98 + 1 = 0.05.
    m_phaseStep = m_phase - m_prevPhase + (m_phase < m_prevPhase ? 1.0f : 0.0f);
    UpdateJudge(m_phase, 1);
}

// The order of the tests matters: a song whose start and end bar are the same gets OnStartBar.
// Bars end + 2 and end + 3 match no branch; with an end bar of 40, 42 and 43 pass without a call
// and AfterEndBar runs from 44 on.
void CKXMode::DispatchBar(bool variant) {
    if (m_bar < m_startBar) {
        if (variant) {
            m_judgeArmed = false;
        } else {
            BeforeStartBar(m_arrowPresses);
        }
    } else if (m_bar == m_startBar) {
        OnStartBar(m_arrowPresses);
        if (variant) {
            m_judgeArmed = false;
        }
    } else if (m_bar > m_endBar + 3) {
        AfterEndBar(m_arrowPresses);
    } else if (m_bar == m_endBar) {
        OnEndBar(m_arrowPresses);
    } else if (m_bar == m_endBar + 1) {
        OnBarAfterEnd();
    } else if (m_bar < m_endBar) {
        OnPlayBar(m_arrowPresses);
    }
}

void CKXMode::EndFrame() {
    if (!IsOnlooker() && m_bar <= m_endBar && m_firstStartTime != 0) {
        Render(m_phase);
    }
    // Kept after the frame's work, so that OnBarTick can tell in the next frame that the grade has
    // just turned to a miss.
    m_lastGrade = Grade();
    TakeSnapshots();
}

// The order carries the rules: the phase is stepped before the wraps are tested, and a Space press
// is judged before DispatchBar types new arrows, so it is judged on the keys of earlier frames.
void CKXMode::Update() {
    bool spacePressed = false;
    if (!BeginFrame(spacePressed)) {
        return;
    }
    LocateInBar();
    // A replay stops here up to the end bar, and m_phase is not stepped. Past that bar it takes
    // the normal path, so that AfterEndBar can still report the end of the song.
    if (m_replayMode && m_bar <= m_endBar) {
        Render(m_newPhase);
        return;
    }
    StepPhase();
    const float halfPhase = std::fmod(m_phase + 0.5f, 1.0f);
    // A falling phase means a new bar has begun, so the countdown drops by one per bar. It holds
    // while a display is still pending.
    if (m_phase < m_lastPhase && m_pendingDisplay == 0 && GetCountdown() != 0) {
        m_arrowPresses.clear();
        SetCountdown(GetCountdown() - 1);
    }
    // This falls when m_phase passes 0.5, so arming is decided once a bar, at its middle. The
    // armed stretch thus spans the bar line, and a press just before or just after it belongs to
    // the same judgement.
    if (halfPhase < m_lastHalfPhase) {
        if (GetCountdown() != 0 || IsOnlooker() || m_bar > m_endBar) {
            m_judgeArmed = false;
        } else {
            m_judgeArmed = true;
            m_barJudged  = false;
        }
    }
    m_lastHalfPhase = halfPhase;
    m_lastPhase     = m_phase;
    bool flag       = true;
    // Both values go by reference and before the judging test, so an override can still withdraw
    // the press.
    OnBarTick(spacePressed, flag);
    // With start bar 5, m_halfBar first exceeds it in the middle of bar 6, so no press is judged
    // before then.
    if (m_judgeArmed && CanJudge() && spacePressed && m_bar <= m_endBar && m_halfBar > m_startBar &&
        GetCountdown() == 0) {
        if (IsMissNow()) {
            m_arrowPresses.clear();
        }
        JudgeBar(0);
    }
    DispatchBar(false);
    EndFrame();
}

void CKXMode::BeforeStartBar(KXKeyEvents& arrows) {
    *m_level = 1;
    if (m_keySequence) {
        m_keySequence->Advance(-1, *m_level);
        m_keySequence->SetLevel(*m_level);
    }
    arrows.clear();
}

void CKXMode::AfterEndBar(KXKeyEvents&) {
    uint8_t zero = 0;
    // Runs on every frame past the last bars, so listeners must cope with repeated calls. The
    // pointer is valid only during the call.
    OnSongOver.Invoke(&zero);
}

void CKXMode::OnPlayBar(KXKeyEvents& arrows) {
    if (IsPlayer() && m_keySequence) {
        m_keySequence->TypeKeys(arrows);
    }
    arrows.clear();
}

bool CKXMode::IsPlayer() {
    if (IsOnlooker()) {
        // The test has a side effect: an onlooker's arrow presses are thrown away. Use IsOnlooker
        // where they must be kept.
        m_arrowPresses.clear();
        return false;
    }
    return true;
}

// Acts in the frame where the grade turns from a hit to a miss. A pending display of 2 then starts
// a countdown of 4 bars, and 1 a countdown of 1; clearing it afterwards lets Update count down.
void CKXMode::OnBarTick(bool&, bool&) {
    if (IsOnlooker() || !IsMissNow() || m_lastGrade == KX_GRADE_MISS) {
        return;
    }
    if (m_pendingDisplay == 2) {
        SetCountdown(4);
    } else if (m_pendingDisplay == 1) {
        SetCountdown(1);
    }
    m_pendingDisplay = 0;
}

int32_t CKXMode::CheckedGrade(int32_t grade, const char* what) const {
    if (grade < KX_GRADE_PERFECT || grade > KX_GRADE_MISS) {
        // Grade passes no name because it is polled every frame and a faulty script would flood
        // the log.
        if (what != nullptr) {
            MRV_LOG_WARNING("the judge script's %s gave grade %d, expected 0..4: taken as a miss",
                            what, grade);
        }
        return KX_GRADE_MISS;
    }
    return grade;
}

int32_t CKXMode::Grade() const {
    return CheckedGrade(m_judgeScript->GetCurrentJudge(), nullptr);
}

int32_t CKXMode::SetMissGrade() {
    return CheckedGrade(m_judgeScript->SetMiss(), "miss");
}

int32_t* CKXMode::FinishCount() const {
    auto* const queued = dynamic_cast<CKXKeySeqQueued*>(m_keySequence.get());
    // The pointer leads into the key sequence, so it must not be kept beyond that object's life. A
    // missing sequence also gives null, as dynamic_cast passes null through.
    return queued != nullptr ? &queued->finishCount : nullptr;
}

uint32_t CKXMode::LocalNow() const {
    return m_in.localTime != nullptr ? m_in.localTime->GetTime() : 0;
}

void CKXMode::PlaySE(int32_t index, int32_t a, int32_t loop) {
    m_song->PlaySE(index, a, loop);
}

void CKXMode::Send(const CMsg& msg) const {
    if (m_in.send) {
        m_in.send(msg);
    }
}

bool CKXMode::EightKeysOn() const {
    const uint8_t state = m_keySequence ? m_keySequence->GetEightKeyState() : 0;
    // A requested switch does not count until it settles: 1 is still off and 3 is still on.
    return state == 2 || state == 3;
}

bool CKXMode::MarksOn() const {
    const uint8_t state = m_keySequence ? m_keySequence->GetMarkState() : 0;
    return state == 2 || state == 3;
}

void CKXMode::TakeSnapshots() {
    bool changed = m_moveList.size() != m_moveListCopy.size();
    // Equal sizes are established first, which keeps the index inside the copy.
    for (size_t i = 0; !changed && i < m_moveList.size(); ++i) {
        changed = !KXSameMove(m_moveList[i], m_moveListCopy[i]);
    }
    if (changed) {
        m_moveListCopy = m_moveList;
        std::vector<KXMoveRecord> records;
        records.reserve(m_moveList.size());
        for (const CDanceMove& move : m_moveList) {
            records.push_back(KXMoveRecord::Of(move, m_songMs));
        }
        m_moveSnapshots.push_back(std::move(records));
    }
    // The copy starts as a default move, so nothing is recorded until the current move first
    // differs from that.
    if (!KXSameMove(m_currentMove, m_currentMoveCopy)) {
        m_currentMoveCopy = m_currentMove;
        m_moveRecords.push_back(KXMoveRecord::Of(m_currentMove, m_songMs));
    }
}
