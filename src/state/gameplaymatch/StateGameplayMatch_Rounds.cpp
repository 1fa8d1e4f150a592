// The match's five rounds: the server names each round's song (2504) as the client asks for it
// (2503), starts the match once all five are loaded (2506; the stage also 2512), and moves it
// on after each song (4022). The note settings of reverse-key rounds go out (4068) and come back
// (4069).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "gamedata/room/ReplayRecorder.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"
#include "system/CameraMgr.h"

using namespace gameplaymatch;

namespace {

std::string MatchNumber(int32_t value) {
    return std::to_string(value);
}

// Minutes are not padded and seconds are: 125 gives "2 : 05    -- : --". The dashes are fixed
// text, the second clock's place before it has a value.
std::string MatchSongClock(int32_t seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%d : %02d    -- : --", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

std::array<int32_t, 3> MatchEnergyLevels(int32_t notes) {
    // Each band of 200 notes adds one step of 60, 92 and 160; 1200 notes and more stay at the
    // seventh.
    const int32_t step = std::clamp(notes / 200, 0, 6) + 1;
    // With 450 notes, 450 / 200 is 2, so the step is 3 and the levels are 180, 276 and 480. No
    // notes at all still give the first step: 60, 92 and 160.
    return {60 * step, 92 * step, 160 * step};
}

uint32_t MatchSongId(uint32_t wireId) {
    // Ids whose top byte is 01 are moved down to start at 1: 0x01000000 becomes 1 and 0x01000005
    // becomes 6. Other ids pass unchanged.
    return (wireId >> 24) == 0x01 ? wireId - 0xFFFFFF : wireId;
}

bool MatchTimeReached(uint32_t now, uint32_t start) {
    // Unsigned subtraction keeps this right when the millisecond counter wraps. With start at
    // 0xFFFFFFF0 and now at 0x10, the differences are 0x20 and 0xFFFFFFE0, so the time is reached.
    // At equal values both are 0 and the answer is still false; it turns true one tick later, and
    // holds for just under half the counter's range.
    return now - start < start - now;
}

// An empty result means a malformed message, which the caller ignores. An error sent by the server
// is a valid result with error set and the round left at its defaults, so the caller must look at
// error before using the round.
std::optional<MatchSongDataMsg> ReadMatchSongData(CMsg& msg, bool itemBattle) {
    MatchSongDataMsg data;
    MatchRoundData&  round = data.round;
    msg.ReadData(&data.error, sizeof data.error);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the round's song data (2504) has no error field; ignored");
        return std::nullopt;
    }
    if (data.error != 0) {
        return data;
    }
    MsgReadDword(msg, round.songId);
    MsgReadByte(msg, round.difficulty);
    msg.ReadData(round.settingsA.data(), round.settingsA.size());
    msg.ReadData(round.settingsB.data(), round.settingsB.size());
    if (itemBattle) {
        MsgReadByte(msg, round.itemColumns);
        MsgReadByte(msg, round.itemRows);
        const size_t size = size_t(round.itemColumns) * round.itemRows;
        // The table's size comes from the message, so it is compared with the bytes left before
        // the buffer grows: 4 columns by 10 rows need 40 bytes. If the two size bytes were
        // themselves missing, the check after this block reports it.
        if (!msg.IsBad() && msg.GetRemaining() < size) {
            MRV_LOG_WARNING(
                "the round's item table (2504) promises %u x %u bytes, the message "
                "has %zu left; ignored",
                unsigned(round.itemRows), unsigned(round.itemColumns), msg.GetRemaining());
            return std::nullopt;
        }
        round.items.resize(size);
        msg.ReadData(round.items.data(), size);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the round's song data (2504) is short (%zu body bytes); ignored",
                        msg.GetBodySize());
        return std::nullopt;
    }
    // The id is translated here, once, so the loader and the error text in OnSongData see the
    // translated one.
    round.songId = MatchSongId(round.songId);
    return data;
}

std::optional<std::vector<MatchTimedEvent>> ReadMatchTimedEvents(CMsg& msg) {
    std::array<MatchTimedEvent, MATCH_TIMED_EVENTS> read{};
    for (MatchTimedEvent& e : read) {
        MsgReadByte(msg, e.round);
        MsgReadDword(msg, e.time);
        MsgReadByte(msg, e.event);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the match start (2506) is short (%zu body bytes); ignored",
                        msg.GetBodySize());
        return std::nullopt;
    }
    // The first entry is kept even when it names no round, so a message read in full never gives
    // an empty list. OnMatchReady relies on that: a list with something in it means the start was
    // already taken.
    std::vector<MatchTimedEvent> kept{read[0]};
    std::copy_if(read.begin() + 1, read.end(), std::back_inserter(kept),
                 [](const MatchTimedEvent& e) { return e.round != NO_ROUND; });
    return kept;
}

void CStateGameplayMatch::SetLifeTuning(uint8_t difficulty) {
    // Other difficulties keep the tuning there was.
    if (difficulty < 3) {
        // The deltas are worked out from the two room fields just set, so both must be in place
        // before the call.
        m_session->rules.room.gameKind   = 0;
        m_session->rules.room.difficulty = difficulty;
        m_session->rules.SetLifeDeltas();
    }
}

// Songs carry no round number, so they are filed in order of arrival: m_roundsLoaded is both the
// count so far and the index of the song now expected. The next song is asked for after this one
// is stored, which keeps replies and rounds in step.
void CStateGameplayMatch::OnSongData(CMsg& msg) {
    if (m_roundsLoaded >= MATCH_ROUNDS) {
        MRV_LOG_WARNING("a song for round %u (2504) came after all %u rounds; ignored",
                        unsigned(m_roundsLoaded), unsigned(MATCH_ROUNDS));
        return;
    }
    const bool                            itemBattle = !m_stage && m_room.teamMode == ITEM_BATTLE;
    const std::optional<MatchSongDataMsg> read       = ReadMatchSongData(msg, itemBattle);
    if (!read) {
        return;
    }
    if (read->error != 0) {
        // Kept as the game has it: a match without one of its songs cannot be played.
        ThrowError(__FILE__, __LINE__,
                   m_stage ? "CStateGameplayMatch_Stage::OnXGBATCHNMusicDataAck"
                           : "CStateGameplayMatch::OnXGBATCHNMusicDataAck",
                   "Fatal error during query music data!! ROUND=%d", int(m_roundsLoaded));
    }
    const uint8_t r     = m_roundsLoaded;
    Round&        round = m_rounds[r];
    round               = Round{};
    round.data          = read->round;
    // Block A is the dance mat's, B the keyboard's; another device byte loads no chart.
    round.chart = m_room.inputDevice <= 1;
    if (m_svc.loadRound) {
        std::optional<MatchRoundSong> song = m_svc.loadRound(r, round.data);
        // ThrowError must not return here, because the song is dereferenced straight after.
        if (!song) {
            // The round cannot be played without its song: a loading error that names it.
            ThrowError(__FILE__, __LINE__,
                       m_stage ? "CStateGameplayMatch_Stage::OnXGBATCHNMusicDataAck"
                               : "CStateGameplayMatch::OnXGBATCHNMusicDataAck",
                       "the song %u of round %d is in no song list or cannot be loaded",
                       unsigned(round.data.songId), int(r));
        }
        round.song = std::move(*song);
    }
    round.loaded                = true;
    const MatchRoundSong& first = m_rounds[0].song;
    // The s_ labels keep showing round 0 however many songs have loaded since; NextRound changes
    // them when play moves on.
    if (m_rounds[0].loaded) {
        const uint8_t level0 = m_rounds[0].data.difficulty;
        Label("s_musicname", first.name);
        Label("s_musiclevel", MatchNumber(level0 < 3 ? first.levels[level0] : 0));
        Label("s_musicbpm", MatchNumber(int32_t(first.bpm)));
    }
    if (!m_stage) {
        const uint8_t d = round.data.difficulty;
        // A difficulty past 2 has no note count and is taken as 0 notes, which gives the lowest
        // energy levels.
        round.energy    = MatchEnergyLevels(d < 3 ? round.song.notes[d] : 0);
    }
    const bool tuned = m_room.teamMode <= 2 || (!m_stage && m_room.teamMode == ITEM_BATTLE);
    if (tuned) {
        SetLifeTuning(m_room.difficulty);
    }
    ++m_roundsLoaded;
    // The count has already gone up, so it is now the index of the next round: after round 0 the
    // client asks for 1, and after the last round it asks for nothing.
    if (m_roundsLoaded < MATCH_ROUNDS) {
        CMsg ask(MSG_MATCH_SONG_ASK);
        MsgWriteByte(ask, m_roundsLoaded);
        Send(ask, 1);
    }
    if (m_roundsLoaded == 1) {
        ShowRoundLabels(0, m_room.difficulty);
    }
}

// Two difficulties are at work: the level shown follows the round's own, while the length follows
// the one passed in. OnSongData passes the room's for the first song and NextRound passes the
// round's. Either one past 2 shows 0.
void CStateGameplayMatch::ShowRoundLabels(uint8_t r, uint8_t difficulty) {
    const MatchRoundSong& song  = m_rounds[r].song;
    const uint8_t         level = m_rounds[r].data.difficulty;
    Label("musicname", song.name);
    Label("musiclev", MatchNumber(level < 3 ? song.levels[level] : 0));
    m_songSeconds = difficulty < 3 ? song.seconds[difficulty] : 0;
    Label("musictime", MatchSongClock(m_songSeconds));
}

// The length of a beat and of the round's first dance group; a song that gives no length has
// no groups (its dancers keep their first dance) and says so once.
bool CStateGameplayMatch::BeginGroups(const Round& round) {
    const CDanceSequence* const sequence = round.song.sequence;
    m_session->sequence                  = sequence;
    m_session->groupIndex                = 0;
    // The lengths are zeroed before anything can fail, so a song without a beat does not run on
    // the previous song's timing.
    m_msPerBeat                          = 0;
    m_session->beatLength                = 0.0f;
    m_session->groupLength               = 0;
    if (sequence == nullptr) {
        return false;
    }
    const std::optional<uint32_t> beat =
        PlayBeatLength(round.song.chartSeconds, round.song.measures, sequence->GetHeaderValue());
    if (!beat) {
        return false;
    }
    m_msPerBeat                 = int32_t(*beat);
    m_session->beatLength       = float(*beat);
    // For example, a beat of 500 ms and a first group of 16 beats give a group length of 8000 ms.
    m_session->groupLength      = sequence->GetGroupBeatCount(0) * *beat;
    m_session->rules.groupCount = sequence->GetGroupCount();
    return true;
}

void CStateGameplayMatch::OnMatchReady(CMsg& msg) {
    if (!m_timedEvents.empty()) {
        return;  // the first start stands
    }
    // Outside the stage, matches with a key mode or show time leave the list empty, so the test
    // above cannot stop a second start for them; the phase test in OnStageReady does.
    if (m_stage || (m_room.keyMode == 0 && m_room.showTime == 0)) {
        std::optional<std::vector<MatchTimedEvent>> events = ReadMatchTimedEvents(msg);
        if (!events) {
            return;
        }
        m_timedEvents = std::move(*events);
    }
    OnStageReady();
}

void CStateGameplayMatch::OnStageReady() {
    // On the stage both 2506 and 2512 lead here. The first to come in the songs phase moves the
    // phase on, and the other is logged and dropped, so ready is sent and the setup run once.
    if (m_phase != MATCH_PHASE_SONGS) {
        MRV_LOG_WARNING("the match start came in phase %d; ignored", int(m_phase));
        return;
    }
    m_phase = MATCH_PHASE_READY;
    SendEmpty(MSG_PLAY_READY, 0);
    if (m_svc.setup) {
        m_svc.setup();
    }
}

void CStateGameplayMatch::SendSpecialNotes() {
    CMsg msg(MSG_MATCH_SPECIAL_NOTES);
    // Values go out round by round as 16-bit words with no count, and OnSpecialNotes reads the
    // rounds back in the same order. Both sides depend on the fixed sizes.
    for (const auto& round : m_specialNotes) {
        for (const uint16_t value : round) {
            PlayWrite<uint16_t>(msg, value);
        }
    }
    Send(msg, 1);
}

void CStateGameplayMatch::OnSpecialNotes(CMsg& msg) {
    // Read into a copy first, so a short message leaves the present settings whole instead of
    // replacing some of the rounds.
    std::array<std::array<uint8_t, MATCH_SPECIAL_BYTES>, MATCH_ROUNDS> read{};
    for (auto& round : read) {
        msg.ReadData(round.data(), round.size());
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the rounds' note settings (4069) are short (%zu body bytes); ignored",
                        msg.GetBodySize());
        return;
    }
    for (size_t r = 0; r < MATCH_ROUNDS; ++r) {
        std::memcpy(m_specialNotes[r].data(), read[r].data(), MATCH_SPECIAL_BYTES);
    }
}

void CStateGameplayMatch::OnNextRoundTime(CMsg& msg) {
    uint32_t time = 0;
    MsgReadDword(msg, time);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the next round's start (4022) is short; ignored");
        return;
    }
    // This check also guards the array: outside the stage NextRound raises m_curRound without a
    // limit of its own and then indexes m_rounds with it.
    if (m_curRound >= LAST_ROUND) {
        MRV_LOG_WARNING("a next round (4022) came after the last round; ignored");
        return;
    }
    // GAME OVER ended the match: a start already on its way would count a round in under the
    // results, whose dialog then never finishes.
    if (m_matchOver != 0 || m_phase == MATCH_PHASE_OVER) {
        MRV_LOG_WARNING("a next round (4022) came after the match's end; ignored");
        return;
    }
    m_serverSongTime = time;
    if (m_room.showTime == 1 && m_screen) {
        playscreen::Show(m_screen->LookUp("space"), false);
    }
    m_songEnded = 0;
    NextRound();
    if (m_matchOver == 0) {
        m_songStarted = 0;
    }
}

void CStateGameplayMatch::NextRound() {
    // On the stage, moving on from the last round ends the match instead. The round number stays
    // where it is, and neither the song nor the chart is stopped here.
    if (m_stage && m_curRound >= LAST_ROUND) {
        m_matchOver = 1;
        return;
    }
    if (m_stage) {
        m_songEnded = 0;
    }
    if (m_session->recorder != nullptr) {
        // The event is stamped in time since the start of play and recorded before the game info
        // opens the next round, so it stays with the round that is ending.
        m_session->recorder->RecordEvent(Now() - m_playStartMs, -1, int32_t(ROUND_EVENT));
        // The game info again opens the recorder's next round, so each song's echoed steps are
        // filed under its own round for the replay behind the results.
        m_session->recorder->SetGameInfo(m_gameInfo.data(), m_gameInfo.size());
    }
    if (m_svc.stopSong) {
        m_svc.stopSong();
    }
    if (m_svc.stopChart) {
        // The chart is stopped while m_curRound still names the finished round, so the value kept
        // belongs to that one.
        m_lastRoundValue = m_svc.stopChart(m_curRound);
    }
    if (m_stage) {
        if (g_pCameraMgr != nullptr && !FixedView()) {
            g_pCameraMgr->StopListB();
        }
        m_resultStep = 0;
    } else {
        ClearRoundDisplays();
    }
    // From here on m_curRound is the new round. What closes the old round must stay above this
    // line, and what reads the new song or its energy levels below it.
    ++m_curRound;
    m_phase = MATCH_PHASE_COUNT_IN;
    // The result is not needed: a song without a beat still plays, with the group lengths at zero.
    BeginGroups(m_rounds[m_curRound]);
    if (!m_stage) {
        GiveRoundEnergyLevels();
    }
    if (m_stage) {
        // The stage scores each song from zero. The two entries may be the same dancer or missing;
        // clearing one twice does no harm.
        for (CDancer* dancer : {m_session->DancerAtSeat(0), m_session->rules.dancer}) {
            if (dancer != nullptr) {
                dancer->score = 0;
            }
        }
    }
    const MatchRoundSong& song  = m_rounds[m_curRound].song;
    const uint8_t         level = m_rounds[m_curRound].data.difficulty;
    ShowRoundLabels(m_curRound, level);
    Label("s_musicname", song.name);
    Label("s_musiclevel", MatchNumber(level < 3 ? song.levels[level] : 0));
    Label("s_musicbpm", MatchNumber(int32_t(song.bpm)));
}
