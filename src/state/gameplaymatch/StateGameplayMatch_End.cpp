// The end of a match: the result dialog and the server's results (4018), the awards (2507),
// leaving (3006) and players who leave (3007); the stage match's dialog with its stage result
// (4060) and ranking (4063), and what its choices lead to.

#include <algorithm>

#include "2DControl/CtlEventSink.h"
#include "2DControl/CtlWindow.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "avatar/WingFlyEffect.h"
#include "dialog/IUIHost.h"
#include "dialog/statis/StatisticMatchResult.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "note/NoteBoard.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_End.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"
#include "system/CameraMgr.h"

using namespace gameplaymatch;

namespace {

// Server messages about the end of a match are turned into what a result dialog shows, and the
// dialog's choices into the next state. Two paths share one set of entry points and part on
// m_stage: a plain match keeps its dialog in m_statDlg, a stage match in m_stageStatDlg. Message
// handlers fill the dialog; the step methods run it, save the replay if asked and wait for a dark
// screen before requesting a state. Messages are checked in full before they change the dialog.
// Hooks in m_svc, where set, replace the clock, the fade and the state request.
constexpr int32_t  END_RESULT_EVENT     = 7;
constexpr int32_t  END_LEFT_EVENT       = 1;
constexpr int32_t  END_STATE_HALL       = 16;
constexpr int32_t  END_STATE_WEB        = 17;
constexpr uint32_t END_LEAVE_FADE_MS    = 1000;
constexpr uint8_t  END_ROOM_SEAT_COUNT  = 16;
// Seat numbers from here up are not play seats. Seat 0 is the opponent with the doll, seats 1 to 5
// are the players.
constexpr size_t   END_STAGE_PLAY_SEATS = 6;
// Places run from 0 to 4, so rank 5 is the last that has a row.
constexpr int32_t  END_STAGE_RANK_ROWS  = 5;
constexpr int32_t  END_POSE_EVENT       = 13;
constexpr int32_t  END_WIN_POSE         = 5;
constexpr int32_t  END_LOSE_POSE        = 4;
constexpr int      END_WIN_SOUND        = 13;
constexpr int      END_LOSE_SOUND       = 14;
constexpr int32_t  END_ANY_BGM          = -1;
constexpr uint8_t  END_MATCH_WEB_PAGE   = 10;  // the web state's page of a match channel

// The web state after a match shows the match channel's page, whichever way the player came
// into the channel.
void ChooseMatchPage() {
    // Callers set this before they request the web state. Without a game configuration the page
    // stays as it was and the state change still goes ahead.
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_webPageKind = END_MATCH_WEB_PAGE;
    }
}

}  // namespace

// --- the stage match's rows ----------------------------------------------------------------------

std::optional<std::vector<MatchStageRankRow>> ReadMatchStageRanks(CMsg& msg) {
    // The count byte is checked against the bytes that are left before the vector is sized. The
    // division rounds down, so a partly sent row does not count: with room for two and a half
    // rows, a count of 3 is refused. A count of 0 is valid and gives an empty list, which callers
    // can tell from nullopt.
    uint8_t count = 0;
    MsgReadByte(msg, count);
    if (msg.IsBad() || msg.GetRemaining() / MATCH_STAGE_RANK_BYTES < count) {
        MRV_LOG_WARNING("the stage ranking (4063) promises %u rows in %zu bytes; ignored",
                        unsigned(count), msg.GetRemaining());
        return std::nullopt;
    }
    std::vector<MatchStageRankRow> rows(count);
    for (MatchStageRankRow& row : rows) {
        uint32_t exp = 0;
        MsgReadByte(msg, row.seat);
        MsgReadByte(msg, row.a);
        MsgReadByte(msg, row.rank);
        MsgReadByte(msg, row.b);
        MsgReadByte(msg, row.result);
        MsgReadDword(msg, exp);
        row.expGain = static_cast<int32_t>(exp);
    }
    // One check after the loop covers the reads of the whole list; rows that were read before a
    // bad one are thrown away with it.
    if (msg.IsBad()) {
        return std::nullopt;
    }
    return rows;
}

// Works in two passes: rows with a rank claim their places first, then seats without one fill what
// is free. For example, with seat 3 at rank 1 and seats 1 and 2 unranked, the result is seat 3 at
// place 0, seat 1 at place 1 and seat 2 at place 2. The output follows the order of placing, not
// the order of places.
std::vector<MatchStagePlace> PlaceMatchStageRanks(const std::vector<MatchStageRankRow>& rows,
                                                  const std::array<bool, 6>&            held) {
    std::vector<MatchStagePlace>            out;
    std::array<bool, END_STAGE_RANK_ROWS>   taken{};
    std::array<bool, 6>                     placed{};
    // Points into the caller's rows, which outlive this call; the second pass uses it to find the
    // two extra bytes of an unranked seat.
    std::array<const MatchStageRankRow*, 6> own{};
    size_t                                  unranked = 0;
    for (const MatchStageRankRow& row : rows) {
        // The seat bound is tested first because held is indexed by it. A row for an empty seat is
        // dropped alone and the others still count.
        if (row.seat >= END_STAGE_PLAY_SEATS || !held[row.seat]) {
            MRV_LOG_WARNING("the stage ranking names seat %u, which holds nobody", row.seat);
            continue;
        }
        own[row.seat] = &row;
        if (row.rank == MATCH_STAGE_NO_RANK) {
            ++unranked;
            continue;
        }
        // Ranks count from 1 and places from 0. A tie moves the later row down: if two seats both
        // have rank 2, the first in the message takes place 1 and the second place 2. Rank 0
        // becomes -1, skips the loop and is refused below.
        int32_t place = int32_t(row.rank) - 1;
        while (place >= 0 && place < END_STAGE_RANK_ROWS && taken[size_t(place)]) {
            ++place;
        }
        // Besides places off the table, this drops a second ranked row for a seat that already has
        // its place, so no seat shows twice.
        if (place < 0 || place >= END_STAGE_RANK_ROWS || placed[row.seat]) {
            MRV_LOG_WARNING("the stage ranking's rank %u of seat %u has no row", row.rank,
                            row.seat);
            continue;
        }
        taken[size_t(place)] = true;
        placed[row.seat]     = true;
        out.push_back({row.seat, place, row.a, row.b});
    }
    // The unranked take the places after the ranked ones, by seat.
    for (uint8_t seat = 1; seat < END_STAGE_PLAY_SEATS && unranked > 0; ++seat) {
        if (!held[seat] || placed[seat]) {
            continue;
        }
        // The search starts at the top, so a gap between ranks is filled first: with ranks 1 and 3
        // taken, the next seat gets place 1, not place 3.
        const auto free = std::find(taken.begin(), taken.end(), false);
        if (free == taken.end()) {
            break;
        }
        *free        = true;
        placed[seat] = true;
        --unranked;
        // This is null for a seat that is held but was not named in the message; its two bytes are
        // then shown as 0.
        const MatchStageRankRow* const row = own[seat];
        out.push_back({seat, int32_t(free - taken.begin()), row != nullptr ? row->a : uint8_t(0),
                       row != nullptr ? row->b : uint8_t(0)});
    }
    return out;
}

std::optional<std::vector<MatchStageResult>> ReadMatchStageResults(CMsg& msg) {
    uint32_t raw = 0;
    MsgReadDword(msg, raw);
    // The count is read as signed so that a value above the 32-bit signed range turns negative and
    // is refused. That test has to come before the cast to size_t, where a negative number would
    // become a huge one. Dividing the remaining bytes, instead of multiplying the count, cannot
    // overflow.
    const auto count = static_cast<int32_t>(raw);
    if (msg.IsBad() || count < 0 || msg.GetRemaining() / MATCH_STAGE_RESULT_BYTES < size_t(count)) {
        MRV_LOG_WARNING("the stage result (4060) promises %d records in %zu bytes; ignored", count,
                        msg.GetRemaining());
        return std::nullopt;
    }
    std::vector<MatchStageResult> records(static_cast<size_t>(count));
    for (MatchStageResult& r : records) {
        MsgReadByte(msg, r.seat);
        for (int32_t& figure : r.figures) {
            uint32_t v = 0;
            MsgReadDword(msg, v);
            figure = static_cast<int32_t>(v);
        }
        MsgReadByte(msg, r.levelUp);
        MsgReadDword(msg, r.onlineMinutes);
        MsgReadByte(msg, r.noticeOff);
        MsgReadByte(msg, r.result);
    }
    if (msg.IsBad()) {
        return std::nullopt;
    }
    return records;
}

// Players win one by one by reaching the target, and seat 0 wins only when none of them did. With
// a target of 1000 and scores of 1000 and 999 in seats 1 and 2, seat 1 wins, seat 2 loses and seat
// 0 loses. An empty seat does not win.
std::array<bool, 6> MatchStageWinners(const std::array<std::optional<uint32_t>, 6>& scores,
                                      int32_t                                       target) {
    std::array<bool, 6> won{};
    bool                anyPlayer = false;
    for (size_t seat = 1; seat < won.size(); ++seat) {
        // Both sides are widened to 64 bits: the score is unsigned and the target signed, and a
        // direct comparison would turn a negative target into a very large number.
        won[seat] = scores[seat].has_value() && int64_t{*scores[seat]} >= int64_t{target};
        anyPlayer = anyPlayer || won[seat];
    }
    won[0] = scores[0].has_value() && !anyPlayer;
    return won;
}

// --- the match's result dialog -------------------------------------------------------------------

// The seat's nickname: the room record's, else the one the screen was built with.
std::string CStateGameplayMatch::SeatName(uint8_t seat) const {
    // The same index is used for m_seatNames below, so a seat outside the play seats gets an empty
    // name instead.
    if (seat >= PLAY_SEATS) {
        return {};
    }
    if (const CPlayerInfo* const player =
            g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr) {
        return std::string(TextOf(player->nickname));
    }
    return m_seatNames[seat];
}

// Opens the result screen once; results that came before it are handed over now.
void CStateGameplayMatch::OpenResults() {
    if (m_stage) {
        // A spectator gets no stage dialog from here. The dialog is told the match is over if the
        // match says so, if the round has gone past 3, or if OnStageRanks has already shown the
        // final ranking. m_resultStep is left alone, which OnStageResult relies on to put its own
        // dialog in place.
        if (!m_stageStatDlg && !IsSpectator()) {
            OpenStageDialog(m_matchOver != 0 || m_curRound > 3 || m_stageResultShown != 0);
        }
        return;
    }
    if (m_statDlg) {
        return;
    }
    m_wingFly.reset();  // the gauge goes with the play
    m_statDlg = std::make_unique<CStatisticDlg>(m_room.teamMode, 0, 0, 0, 0, 0);
    StatisRoom room;
    if (g_pRoomData != nullptr) {
        const std::string own = SeatName(m_room.ownSeat);
        room                  = StatisRoomOf(*g_pRoomData, own);
    }
    // These three come from the match's own room settings, written after StatisRoomOf so that they
    // win over the room record and are also set when there is no record.
    room.showTime = m_room.showTime;
    room.keyMode  = m_room.keyMode;
    room.ownSeat  = m_room.ownSeat;
    m_statDlg->SetRoom(room);
    if (m_svc.now) {
        m_statDlg->SetClock(m_svc.now);
    }
    m_statDlg->SetSpectatorFlag(IsSpectator() ? 1 : 0);
    if (const CNoteBoard* const board = Board(m_curRound)) {
        // A negative count is raised to 0 first, as the cast to unsigned would make it an enormous
        // total.
        m_statDlg->SetNoteTotal(uint32_t(std::max(board->GetNote()->GetNoteCount(), 0)));
    }
    if (m_screen) {
        if (Ctl2D::CCtlEventSink* const win = m_screen->Control("win2")) {
            win->Show(false);
        }
    }
    // This comes last because OnResults writes straight into the dialog, which needs its room and
    // clock by then. The message is moved out and the member emptied before the call, so the kept
    // results are handed over once.
    if (m_earlyResults) {
        CMsg early = std::move(*m_earlyResults);
        m_earlyResults.reset();
        OnResults(early);
    }
}

void CStateGameplayMatch::OnResults(CMsg& msg) {
    // Results before the screen are kept, the latest only, and handed over when it opens.
    if (!m_statDlg) {
        // A copy is kept because the caller owns msg. A later message replaces it, and OpenResults
        // passes it back through this method once the dialog exists.
        m_earlyResults = msg;
        m_earlyResults->Clear();
        return;
    }
    std::optional<std::vector<StatisRow>> rows =
        ReadMatchResults(msg, m_room.showTime == 1, m_room.teamMode == ITEM_BATTLE);
    // A message that cannot be read leaves the dialog open without rows and records nothing in the
    // replay.
    if (!rows) {
        return;
    }
    MatchResultSeats seats;
    seats.teamMode = m_room.teamMode;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        CPlayerInfo* const player =
            g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
        // Seats without a player keep the defaults for team and player, but still get a name and a
        // slot. The name can then come from the screen's list, so someone who has left the room
        // can still be named in the results.
        seats.players[seat] = player;
        seats.names[seat]   = SeatName(seat);
        if (player != nullptr) {
            seats.teams[seat]   = player->teamByte;
            seats.anyRankGroup0 = seats.anyRankGroup0 || player->inputDevice == 0;
        }
        seats.slots[seat] = m_session->seatSlot[seat];
    }
    seats.slotRanks       = m_slotRank;
    StatisResults results = ArrangeMatchResults(std::move(*rows), seats);
    // The row count is read before results is moved into the dialog; the two calls cannot change
    // places.
    m_statDlg->SetRowCount(results.rowCount);
    m_statDlg->TakeResults(std::move(results));
    if (m_replay) {
        // Replay times count from the start of play, and -1 stands where a seat would go, since
        // the event belongs to no single seat.
        m_replay->RecordEvent(Now() - m_playStartMs, -1, END_RESULT_EVENT);
    }
    StartPlayback();
}

// The held result screen: run while open; once closed, the frame stops here until the screen is
// dark, then the screen's next state. True when the frame ends here.
bool CStateGameplayMatch::StepResultDialog() {
    if (m_stage) {
        return StepStageDialog();
    }
    if (!m_statDlg) {
        return false;
    }
    m_statDlg->Run();
    if (!m_statDlg->IsFinished()) {
        return false;
    }
    // A missing UI counts as dark here, since there is no fade to wait for and the frame would
    // otherwise be held for good. StepStageFade takes the opposite view.
    const bool dark = m_svc.fadedOut ? m_svc.fadedOut()
                                     : UI() == nullptr ||
                                           (UI()->IsFading() && UI()->IsFadeDone());
    if (!dark) {
        return true;
    }
    // The replay choice and the next state are both read from the dialog, so they have to be taken
    // before it is destroyed below.
    if (m_statDlg->GetSaveReplay() != 0 && !IsSpectator() && m_replay) {
        m_replay->Save(ReplayFolder());
    }
    const int32_t next = m_statDlg->GetNextState();
    m_statDlg.reset();
    m_resultStep    = 0;
    m_nextRequested = true;
    if (m_svc.request) {
        m_svc.request(next);
    } else if (IState::States() != nullptr) {
        IState::States()->RequestState(next);
    }
    return true;
}

void CStateGameplayMatch::OnItemResult(CMsg& msg) {
    if (m_stage) {
        // Awards that arrive while no dialog is open are dropped; unlike the results of a plain
        // match, they are not kept for later.
        if (m_stageStatDlg) {
            m_stageStatDlg->OnItemResult(msg);
        }
        return;
    }
    if (m_statDlg) {
        m_statDlg->ShowMatchAwards(msg);
    }
}

// --- leaving -------------------------------------------------------------------------------------

void CStateGameplayMatch::OnLeaveReply(CMsg& msg) {
    uint32_t result = 0;
    MsgReadDword(msg, result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the leave answer (3006) is short; ignored");
        return;
    }
    // A result of 0 grants the leave. In a stage match nothing is left to do for it, as
    // StepStageDialog has already started the fade when it sent the request. Another result
    // refuses the leave and just closes the message box.
    if (result == 0 && !m_stage) {
        m_nextState = END_STATE_HALL;
        if (m_svc.fadeOut) {
            m_svc.fadeOut(END_LEAVE_FADE_MS);
        } else if (UI() != nullptr) {
            UI()->FadeOut(END_LEAVE_FADE_MS);
        }
    } else if (result != 0 && UI() != nullptr) {
        UI()->CloseMessageBox();
    }
}

// A player left: the own player goes to the web page; a dancer's slot is taken by the last one,
// so the slots stay packed from 0.
void CStateGameplayMatch::OnPlayerLeft(CMsg& msg) {
    const bool playingBack = m_replay && m_replay->GetState() == REPLAY_PLAYING;
    // During playback, loading and the song phase the message is ignored before a byte of it is
    // read.
    if (playingBack || m_phase == MATCH_PHASE_LOADING || m_phase == MATCH_PHASE_SONGS) {
        return;
    }
    uint8_t seat = 0;
    MsgReadByte(msg, seat);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the player left (3007) is short; ignored");
        return;
    }
    // There is no return after the request: the own seat's departure is still recorded and its
    // slot is freed like that of another player.
    if (seat == m_room.ownSeat) {
        ChooseMatchPage();
        if (m_svc.request) {
            m_svc.request(END_STATE_WEB);
        } else if (IState::States() != nullptr) {
            IState::States()->RequestState(END_STATE_WEB);
        }
    }
    if (m_replay) {
        m_replay->RecordEvent(Now() - m_playStartMs, seat, END_LEFT_EVENT);
    }
    // Room seats run to 15, but only the first six can hold a dancer. Higher room seats are
    // watchers, so they pass this test, refresh the spectator list and stop at the slot test
    // below.
    if (seat >= END_ROOM_SEAT_COUNT) {
        return;
    }
    // The room record has let the seat go already: the watchers' list follows it.
    if (m_screen && g_pRoomData != nullptr) {
        m_screen->ShowSpectators(SpectatorNames(*g_pRoomData));
    }
    CPlaySession& s    = *m_session;
    const uint8_t slot = seat < PLAY_SEATS ? s.seatSlot[seat] : PLAY_NO_SLOT;
    if (slot >= PLAY_SEATS || s.dancerCount == 0) {
        return;
    }
    // A dancer who walked off the stage gives its place back.
    if (m_walkOffs[seat].index >= 0) {
        // The index goes to the front of the order, and the seat's walk-off is cleared afterwards
        // so that the same place is not given back twice.
        m_dancerOrder.insert(m_dancerOrder.begin(), m_walkOffs[seat].index);
    }
    m_walkOffs[seat]   = WalkOff{};
    // Taken before the session handles the message, because that changes the dancers. With four
    // dancers in slots 0 to 3 and slot 1 leaving, last is 3: the things of slot 3 move to slot 1
    // and slot 3 is set back to its defaults.
    const uint8_t last = uint8_t(s.dancerCount - 1);
    // The session moves the last dancer into the freed slot; the match's own per-slot things
    // follow it.
    msg.Clear();
    // The session reads the same message for itself, although the seat was already read from it
    // above; hence the Clear just before.
    s.OnMessage(msg);
    if (m_screen) {
        if (Ctl2D::CCtlWindow* const tag = m_screen->NameTag(last)) {
            tag->Show(false);
        }
    }
    // Both flags drop: the last slot has no dancer now, and the freed slot's tag belongs to
    // somebody else.
    m_tagShown[last] = false;
    m_tagShown[slot] = false;
    // When the last dancer is the one who left, nothing moves. Without this test the head
    // animations would be moved onto themselves.
    if (slot != last) {
        m_rankGroups[slot]      = m_rankGroups[last];
        m_seatHeadAnims[slot]   = std::move(m_seatHeadAnims[last]);
        m_emoteFrameIndex[slot] = m_emoteFrameIndex[last];
        m_idleAfterPose[slot]   = m_idleAfterPose[last];
    }
    m_rankGroups[last] = 1;
    m_seatHeadAnims[last].clear();
    m_emoteFrameIndex[last] = 0;
    m_idleAfterPose[last]   = false;
    // Ranks are worked out again after the slots are packed, since they are kept by slot.
    RankDancers();
}

// --- the stage match -----------------------------------------------------------------------------

void CStateGameplayMatch::OpenStageDialog(bool matchOver) {
    m_stageStatDlg = std::make_unique<CStatisticStageDlg>(m_room.teamMode, matchOver);
    m_stageStatDlg->SetStageIndex(m_curRound);
    m_stageStatDlg->SetSpectator(IsSpectator() ? 1 : 0);
    if (m_svc.now) {
        m_stageStatDlg->SetClock(m_svc.now);
    }
    // The win2 control is hidden while the dialog is up; StepStageDialog shows it again if play
    // goes on.
    if (m_screen) {
        if (Ctl2D::CCtlEventSink* const win = m_screen->Control("win2")) {
            win->Show(false);
        }
    }
}

void CStateGameplayMatch::OnStageRanks(CMsg& msg) {
    std::optional<std::vector<MatchStageRankRow>> rows = ReadMatchStageRanks(msg);
    if (!rows) {
        return;
    }
    if (m_replay) {
        m_replay->RecordEvent(Now() - m_playStartMs, -1, END_RESULT_EVENT);
    }
    // The ranking can come with no dialog open. One is then opened as for a finished match and run
    // once before rows are put in, and m_resultStep is set so that a later stage result does not
    // replace it.
    if (!m_stageStatDlg) {
        m_resultStep = 1;
        OpenStageDialog(true);
        m_stageStatDlg->Run();
    }
    CStatisticStageDlg& dlg = *m_stageStatDlg;
    dlg.SetRowCount(int32_t(rows->size()));
    if (dlg.GetGaveUp() != 0 || IsSpectator()) {
        dlg.ShowFinalTable();
    }
    if (UI() != nullptr) {
        UI()->CloseMessageBox();
    }
    std::array<bool, 6> held{};
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        // PlaceMatchStageRanks needs to know which seats are occupied. Without a room record, a
        // seat with a known name counts as occupied.
        held[seat] = g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) != nullptr
                                            : !SeatName(seat).empty();
    }
    // These values go into m_stageRows before the loop below, which copies from it. OnStageResult
    // puts level-ups, online minutes and the notice flag in the same rows, so a shown row joins
    // what both messages brought.
    for (const MatchStageRankRow& row : *rows) {
        if (row.seat < PLAY_SEATS) {
            m_stageRows[row.seat].result  = row.result;
            m_stageRows[row.seat].expGain = row.expGain;
        }
    }
    for (const MatchStagePlace& place : PlaceMatchStageRanks(*rows, held)) {
        // A copy, so the name, the level and the mark of the local player are looked up afresh and
        // not stored with the match.
        StageStatRow shown = m_stageRows[place.seat];
        shown.nickname     = SeatName(place.seat);
        shown.local        = place.seat == m_room.ownSeat;
        if (const CPlayerInfo* const player =
                g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(place.seat) : nullptr) {
            shown.level = player->level;
        }
        dlg.SetResultRow(shown, place.row, place.a, place.b);
    }
    // The reveal starts once the rows are in the dialog.
    dlg.StartReveal();
    m_stageResultShown           = 1;
    m_session->rules.allDownHeld = true;
}

void CStateGameplayMatch::OnStageResult(CMsg& msg) {
    std::optional<std::vector<MatchStageResult>> records = ReadMatchStageResults(msg);
    if (!records) {
        return;
    }
    // A dialog closed this very frame is settled first: its choice still counts.
    if (m_stageStatDlg && m_stageStatDlg->IsClosed()) {
        StepStageDialog();
    }
    // At step 0 a dialog may still be open from OpenResults, which does not set the step; it is
    // replaced by one for this result. Spectators skip this and need a dialog that is already
    // there.
    if (m_resultStep == 0 && !IsSpectator()) {
        m_resultStep = 1;
        m_stageStatDlg.reset();
        OpenStageDialog(m_matchOver != 0);
        m_stageStatDlg->Run();
    }
    if (!m_stageStatDlg) {
        return;
    }
    m_stageStatDlg->SetRowCount(int32_t(records->size()));
    // Stays false when the own seat is not among the records, so the stage then counts as not won.
    bool won = false;
    for (const MatchStageResult& r : *records) {
        if (r.seat >= PLAY_SEATS) {
            continue;
        }
        StageStatRow& row = m_stageRows[r.seat];
        row.levelUp       = r.levelUp;
        row.onlineMinutes = r.onlineMinutes;
        row.noticeOff     = r.noticeOff;
        if (r.seat == m_room.ownSeat) {
            won = r.result == 1;
        }
    }
    m_stageStatDlg->SetStageResult(won);
    ArmStageMap(won);
}

// The stage dialog: run while open; once closed, either leave (3005 and the fade) or play on.
bool CStateGameplayMatch::StepStageDialog() {
    // Returns true only when the player leaves. With no dialog, an open one, or a choice to play
    // on, the frame continues.
    if (!m_stageStatDlg) {
        return false;
    }
    m_stageStatDlg->Run();
    if (!m_stageStatDlg->IsClosed()) {
        return false;
    }
    CStatisticStageDlg& dlg = *m_stageStatDlg;
    // A player who chose not to go on has the own dancer's life put at its floor. This is done
    // apart from leaving, which is a choice of its own further down.
    if (dlg.GetGoOn() == 0) {
        if (CDancer* const own = m_session->rules.dancer) {
            own->life = DANCER_LIFE_FLOOR;
        }
    }
    if (dlg.GetSaveReplay() != 0 && !IsSpectator() && m_replay) {
        m_replay->Save(ReplayFolder());
    }
    // Read into a local because dlg refers to the object that the next line destroys.
    const bool leave = dlg.GetLeave() != 0;
    m_stageStatDlg.reset();
    m_resultStep = 0;
    // The request and the fade start together without waiting for the answer. From here
    // StepStageFade watches for the dark screen and asks for the next state.
    if (leave) {
        SendEmpty(MSG_ROOM_LEAVE, 1);
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->UseDefaultCamera();
        }
        if (m_svc.fadeOut) {
            m_svc.fadeOut(END_LEAVE_FADE_MS);
        } else if (UI() != nullptr) {
            UI()->FadeOut(END_LEAVE_FADE_MS);
        }
        return true;
    }
    m_stageEnd = 0;
    if (m_screen) {
        if (Ctl2D::CCtlEventSink* const win = m_screen->Control("win2")) {
            win->Show(true);
        }
    }
    return false;
}

// The stage's last poses: against the round's target, the opponent with its doll's walk or its
// doll's fall; the own pose is heard, and without one the music takes over.
void CStateGameplayMatch::StrikeStagePoses() {
    CPlaySession&                                   s = *m_session;
    // An empty entry means that no dancer is there, which differs from a score of 0: with a target
    // of 0, a dancer at 0 has reached it while an empty seat has not.
    std::array<std::optional<uint32_t>, PLAY_SEATS> scores{};
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (const CDancer* const dancer = s.DancerAtSeat(seat)) {
            scores[seat] = dancer->score;
        }
    }
    // m_curRound can stand past the last round when the match is over, so it is held to the last
    // one before it indexes the targets.
    const uint8_t             round    = std::min(m_curRound, LAST_ROUND);
    const std::array<bool, 6> won      = MatchStageWinners(scores, m_room.stageTargets[round]);
    const uint32_t            now      = Now();
    bool                      ownPosed = false;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        CDancer* const dancer = s.DancerAtSeat(seat);
        // Dancers who are down or whose status is not 0 strike no pose, yet their scores were
        // counted above and can still decide whether the opponent won.
        if (dancer == nullptr || dancer->IsDown() || dancer->status != 0) {
            continue;
        }
        if (seat == 0) {
            CMotionResource* const doll = g_pMotionLib == nullptr ? nullptr
                                          : won[seat] ? g_pMotionLib->GetDollWalkMotion(round)
                                                      : g_pMotionLib->GetDollMotion(round);
            MatchPoseMotion(*dancer, doll);
        } else {
            MatchPose(*dancer, won[seat] ? END_WIN_POSE : END_LOSE_POSE);
        }
        if (m_replay) {
            // The opponent's entry carries the same win or lose pose number as a player's,
            // although a doll motion was used for it on screen.
            m_replay->RecordSeatEvent(now - m_playStartMs, seat, END_POSE_EVENT,
                                      uint8_t(won[seat] ? END_WIN_POSE : END_LOSE_POSE), 0);
        }
        if (seat == m_room.ownSeat && !IsSpectator()) {
            ownPosed = true;
            s.rules.Sound(won[seat] ? END_WIN_SOUND : END_LOSE_SOUND);
        }
    }
    // Reached when the own dancer is missing, down or has another status. Spectators get neither
    // the sound nor this music.
    if (!ownPosed && !IsSpectator() && g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGM(END_ANY_BGM, 1);
    }
}

// The stage match ends on a dark screen: the server is told (1009) and the web page follows.
void CStateGameplayMatch::StepStageFade() {
    // m_nextRequested is set below, so the leave message and the state request go out once
    // although this runs again while the screen stays dark.
    if (!m_stage || m_nextRequested) {
        return;
    }
    // A fade must be both running and done: a screen that is not fading does not end the match.
    // Without a UI or a hook this stays false.
    const bool dark = m_svc.fadedOut ? m_svc.fadedOut()
                                     : UI() != nullptr && UI()->IsFading() &&
                                           UI()->IsFadeDone();
    if (!dark) {
        return;
    }
    SendEmpty(MSG_SERVER_LEAVE, 1);
    ChooseMatchPage();
    m_nextState     = END_STATE_WEB;
    m_nextRequested = true;
    if (m_svc.request) {
        m_svc.request(END_STATE_WEB);
    } else if (IState::States() != nullptr) {
        IState::States()->RequestState(END_STATE_WEB);
    }
}
