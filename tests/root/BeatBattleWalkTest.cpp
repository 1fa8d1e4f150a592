// The whole client, headless, against the sandbox, through a beat-battle song: the walk creates
// a room that the sandbox makes a beat-battle room (room_kind 1), starts it; the room's 4079
// leads into state 13, which loads, reports ready (4027), counts in on the server's 4028 and
// starts the song. The walk then types an arrow and presses Space once a bar, late in the bar,
// as a player does, to the song's end; the sandbox's log shows a judgement (4080) for the bars
// it pressed in, and its echoes (4081) put the player first on the rank board. The result
// (4083) fills the result screen, whose save button asks for a replay of the song. The player
// shows red envelopes (festive_kind=1): the song's gifts (2111) save the replay, close the
// result and stage the gifts, the player's received ones in its grid, and lead back to the room
// (3013). Back in the room the player watches the saved replay (state 19) for a while: the
// own seat's grades and score and the shown moves come at the recorded times, within a frame;
// its exit button leads back to the room. The crazy and the pet sub-modes go the same road
// without gifts (the player presses the result's OK), typing the moves their rules ask for.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "MrvUIMgr.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "avatar/KXDancer.h"
#include "dialog/statis/StatisticDlg_KX.h"
#include "gamedata/GameConfig.h"
#include "gamedata/room/ReplayFile.h"
#include "net/InstanceMgr.h"
#include "note/KXKeySeq.h"
#include "note/KXMode.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/SettingsStore.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"
#include "state/replay_kx/StateReplay_KX.h"

namespace {

// The sample song runs about a minute; loading and the results come on top.
constexpr auto KX_WALK_LIMIT         = std::chrono::seconds(180 * WALK_BUDGET_SCALE);
constexpr int  KX_RESULT_READ_FRAMES = 30;  // the player reads the rows before pressing
// How long the player watches the replay, and a frame of the walk's clock.
constexpr uint32_t KX_REPLAY_WATCH_MS = 16000;
constexpr uint32_t KX_FRAME_MS        = WALK_STEP_MS + 1;

// What the saved file says the replay shows of a seat once `elapsed` ms have passed since its
// music started: the grades of every seat's judgements (MISS aside) and the seat's score, which
// the Sync and Crazy games' judgements leave alone.
struct KxReplayShown {
    std::vector<int32_t> grades;
    int32_t              score = 0;
};
KxReplayShown KxShownAt(const ReplayContents& file, uint8_t seat, uint32_t elapsed) {
    const uint32_t base    = ReplayGetU32(file.header.data(), REPLAY_AT_TIME_BASE);
    const uint8_t  subMode = file.header[REPLAY_INFO_TEAM_MODE];
    const bool     scores  = subMode <= 1 || (subMode >= 7 && subMode <= 9);
    KxReplayShown  shown;
    for (const ReplayEvent& e : file.events) {
        const bool bonus = e.p6 == 255 && ReplayBitsFloat(e.p1) == 255.0f;
        if (e.kind != 29 || bonus || e.time < base || e.time - base > elapsed) {
            continue;
        }
        if (e.b1 < 4) {
            shown.grades.push_back(e.b1);
        }
        if (scores && e.seat == seat && e.b1 <= 4) {
            shown.score += e.p5;
        }
    }
    return shown;
}
// The moments from `from` to `to` (ms after the music started) at which what the replay shows
// may change: `from` itself and each judgement's time in between.
std::vector<uint32_t> KxShownChanges(const ReplayContents& file, uint32_t from, uint32_t to) {
    const uint32_t        base = ReplayGetU32(file.header.data(), REPLAY_AT_TIME_BASE);
    std::vector<uint32_t> moments{from};
    for (const ReplayEvent& e : file.events) {
        if (e.kind == 29 && e.time >= base && e.time - base > from && e.time - base <= to) {
            moments.push_back(e.time - base);
        }
    }
    return moments;
}
// The keys of the last recorded move due at `songMs` (none before the first).
std::vector<uint8_t> KxMoveDueAt(const std::vector<ReplayKXMoveBytes>& records, int32_t songMs) {
    std::vector<uint8_t> keys;
    for (const ReplayKXMoveBytes& bytes : records) {
        KXMoveRecord record;
        std::memcpy(&record, bytes.data(), sizeof(record));
        if (record.songMs <= songMs && record.keyCount <= KX_MOVE_KEYS) {
            keys.assign(record.keys, record.keys + record.keyCount);
        }
    }
    return keys;
}

// The rules' move lists as bytes, as the replay file keeps them.
std::vector<ReplayKXMoveBytes> KxRecordBytes(const std::vector<KXMoveRecord>& records) {
    std::vector<ReplayKXMoveBytes> bytes(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        std::memcpy(bytes[i].data(), &records[i], bytes[i].size());
    }
    return bytes;
}

CStateGamePlay_KX* BeatBattleState() {
    return dynamic_cast<CStateGamePlay_KX*>(g_pStateMgr != nullptr ? g_pStateMgr->GetState()
                                                                   : nullptr);
}

// What a player saw on the road from the room through a song, its saved replay and back.
struct KxRoad {
    enum class Step {
        Approach,
        Loading,
        Playing,
        Ending,
        Result,
        Gifts,
        Back,
        Replay,
        ReplayBack,
        Done
    };
    Step        step       = Step::Approach;
    int         pressed    = 0;
    bool        readySeen  = false;
    bool        boardSeen  = false;  // an echo ranked the own seat
    bool        endMotions = false;  // the ending reached its end motions
    bool        giftStage  = false;
    std::string firstGiver;  // the grid's first row, as the gift stage showed it
    std::vector<std::vector<ReplayKXMoveBytes>> snapshots;
    std::vector<ReplayKXMoveBytes>              records;
    int                                         replayFrames = 0;  // checked against the file
    int                                         replayJudged = 0;
    bool                                        replayMoved  = false;  // a recorded move shown
    std::string                                 out;                   // the server's log
};

// The keypad key of a move's key (1 to 9, laid out as the keypad).
SDL_Scancode KxKeypadKey(int32_t key) {
    return key >= 1 && key <= 9 ? static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + key - 1)
                                : SDL_SCANCODE_KP_5;
}

class BeatBattleWalk : public CWalkFixture {
protected:
    // The sandbox's beat-battle room of sub-mode `subMode`, its song's gifts by `gifts`.
    static TestServerOptions KxServer(int subMode, bool gifts) {
        return {.runTimeoutMs = 0,
                .params       = QuietWalkParams({{"stage_guest_ms", "0"},
                                                 {"room_kind", "1"},
                                                 {"kx_mode", std::to_string(subMode)},
                                                 {"kx_gifts", gifts ? "1" : "0"}}),
                .testClock    = true};
    }

    // The player starts the room's song, types an arrow and presses Space once a bar, late in
    // the bar, to the song's end, and saves the replay from the result; with the song's gifts
    // the gifts close the result, without them the player presses OK. Back in the room it
    // watches the saved replay for a while, checking each frame against the file, and leaves.
    // `leave` closes a result no gifts came to close: its OK, unless the walk says otherwise.
    KxRoad PlaySaveAndWatch(CTestServer& server, int subMode, bool giftsCome,
                            const std::function<void()>& leave = [] { ClickControl("ok"); }) {
        KxRoad road;
        using Step = KxRoad::Step;
        CSongApproach                 approach;
        int32_t                       lastBar      = -1;
        bool                          typed        = false;
        int                           resultFrames = 0;
        std::optional<ReplayContents> saved;  // the file the replay plays
        int32_t                       lastSongMs = 0;
        uint32_t                      lastElapsed = 0;  // the replay's time at the last check
        Step&                         step       = road.step;
        const WalkRun                 run        = RunWalk(server, KX_WALK_LIMIT, [&](int settled) {
            CStateGamePlay_KX* const kx = BeatBattleState();
            switch (step) {
                case Step::Approach:
                    approach.Step(settled);
                    if (kx != nullptr) {
                        step = Step::Loading;
                    }
                    break;
                case Step::Loading:
                    if (kx == nullptr) {
                        break;
                    }
                    road.readySeen = road.readySeen || kx->GetPlayPhase() == 2;
                    if (kx->GetPlayPhase() == 5 && kx->GetRules() != nullptr) {
                        step = Step::Playing;
                    }
                    break;
                case Step::Playing: {
                    if (kx == nullptr || kx->GetRules() == nullptr) {
                        ADD_FAILURE() << "the song left before its end";
                        step = Step::Done;
                        break;
                    }
                    const CKXMode& rules = *kx->GetRules();
                    road.boardSeen =
                        road.boardSeen || (kx->GetOwnPosition() < KX_PLAYER_SEATS_N &&
                                           kx->GetDisplayedRanks()[kx->GetOwnPosition()] == 0);
                    if (kx->GetEndPhase() != 0) {
                        step = Step::Ending;
                        break;
                    }
                    const int32_t bar = rules.GetBar();
                    if (bar < rules.GetStartBar() || bar > rules.GetEndBar()) {
                        break;
                    }
                    // The move mid-bar, Space late in it, once a bar: under the free style
                    // an arrow, under the other rules the move they ask for next.
                    if (!typed && rules.GetPhase() > 0.4f && rules.GetPhase() < 0.6f &&
                        bar != lastBar) {
                        CDanceMove typedSoFar;
                        CDanceMove next;
                        const bool peeked = rules.GetKeySequence() != nullptr &&
                                            rules.GetKeySequence()->Peek(typedSoFar, next) &&
                                            next.keyCount > 0;
                        if (subMode == 0 || (!peeked && rules.GetMoveList().empty())) {
                            PushKey(SDL_SCANCODE_KP_2);
                        } else {
                            const CDanceMove& shown = peeked ? next : rules.GetMoveList().front();
                            for (uint32_t k = 0; k < shown.keyCount && k < KX_MOVE_KEYS; ++k) {
                                PushKey(KxKeypadKey(shown.keys[k]));
                            }
                        }
                        typed = true;
                    }
                    if (typed && rules.GetPhase() > 0.9f && bar != lastBar) {
                        PushKey(SDL_SCANCODE_SPACE);
                        lastBar = bar;
                        typed   = false;
                        ++road.pressed;
                    }
                    break;
                }
                case Step::Ending:
                    if (kx == nullptr) {
                        ADD_FAILURE() << "the state left before its result";
                        step = Step::Done;
                        break;
                    }
                    road.endMotions = road.endMotions || kx->GetEndPhase() >= 4;
                    if (kx->GetResultDialog() != nullptr) {
                        step = Step::Result;
                    }
                    break;
                case Step::Result: {
                    // The player reads the rows a moment once OK takes clicks and saves the
                    // replay; the gifts, if any, come before it presses OK.
                    const CStatisticDlg_KX* const result =
                        kx != nullptr ? kx->GetResultDialog() : nullptr;
                    if (result == nullptr || !ControlTakesClicks("ok")) {
                        break;
                    }
                    ++resultFrames;
                    if (resultFrames == KX_RESULT_READ_FRAMES) {
                        ClickControl("saverecord");
                    } else if (resultFrames == 2 * KX_RESULT_READ_FRAMES) {
                        EXPECT_EQ(result->GetSaveReplay(), 1) << "the save button does nothing";
                        // What the rules recorded, for the file to hold.
                        for (const auto& list : kx->GetRules()->GetMoveSnapshots()) {
                            road.snapshots.push_back(KxRecordBytes(list));
                        }
                        road.records = KxRecordBytes(kx->GetRules()->GetMoveRecords());
                        step         = Step::Gifts;
                    }
                    break;
                }
                case Step::Gifts:
                    if (kx == nullptr) {
                        step = Step::Back;
                        break;
                    }
                    if (!giftsCome && kx->GetResultDialog() != nullptr) {
                        ++resultFrames;
                        if (resultFrames == 3 * KX_RESULT_READ_FRAMES) {
                            leave();  // no gifts came to close the result
                        } else if (resultFrames == 4 * KX_RESULT_READ_FRAMES &&
                                   !kx->GetResultDialog()->IsFinished()) {
                            ADD_FAILURE() << "the way out of the result does nothing";
                        }
                    }
                    road.giftStage = road.giftStage || kx->IsGiftDisplayRunning();
                    if (kx->IsGiftDisplayRunning() && kx->GetOwnPosition() < KX_PLAYER_SEATS_N) {
                        const auto& row = kx->GetGiftGridRow(kx->GetOwnPosition(), 0);
                        if (road.firstGiver.empty() && row.giver != nullptr &&
                            row.giver->IsShownFlag()) {
                            road.firstGiver = row.giver->GetText();
                        }
                    }
                    break;
                case Step::Back:
                    if (Running(STATE_ROOM) && g_pRoomData->GetSeatPlayer(g_pRoomData->m_ownSeat)) {
                        EXPECT_EQ(g_pStateMgr->GetPreviousId(), KX_STATE_ID);
                        // The saved game, played as the house television's stand-in plays it.
                        const auto folder = m_home / "data" / "marivo" / "record";
                        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                            ReplayReadResult read =
                                ReadReplayFile(entry.path(), REPLAY_TAGS_BEAT_BATTLE);
                            if (read.contents) {
                                saved = std::move(read.contents);
                                g_pGameConfig->m_replayName = entry.path().filename().string();
                            }
                        }
                        if (!saved) {
                            ADD_FAILURE() << "no replay was saved to watch";
                            step = Step::Done;
                            break;
                        }
                        g_pStateMgr->RequestState(STATE_REPLAY_KX);
                        step = Step::Replay;
                    }
                    break;
                case Step::Replay: {
                    auto* const replay = Current<CStateReplay_KX>();
                    if (replay == nullptr || !Running(STATE_REPLAY_KX)) {
                        break;
                    }
                    if (replay->HasFailed()) {
                        ADD_FAILURE() << "the saved replay could not be played";
                        step = Step::Done;
                        break;
                    }
                    const uint32_t         started = replay->GetMusicStartedAt();
                    const uint8_t          seat = saved->header[REPLAY_INFO_OWN_SEAT];
                    const CKXDancer* const own = replay->SeatDancer(seat);
                    if (started == 0 || own == nullptr || replay->GetRules() == nullptr) {
                        break;
                    }
                    const uint32_t elapsed = g_pInstanceMgr->GetLocalTime()->GetTime() - started;
                    // What is shown was due when the client's last frame ran: after the previous
                    // check (or a frame before this one, the replay's own start lying up to a
                    // frame apart) and by now. A slow frame may fall anywhere in between.
                    const uint32_t since =
                        std::min(lastElapsed, elapsed >= KX_FRAME_MS ? elapsed - KX_FRAME_MS : 0);
                    const KxReplayShown due    = KxShownAt(*saved, seat, elapsed);
                    const auto&         grades = replay->GetJudgedGrades();
                    bool                onTime = false;
                    for (const uint32_t at : KxShownChanges(*saved, since, elapsed)) {
                        const KxReplayShown then = KxShownAt(*saved, seat, at);
                        onTime =
                            onTime || (grades == then.grades && own->kxJudgeScore == then.score);
                    }
                    lastElapsed = elapsed;
                    EXPECT_TRUE(onTime)
                        << "at " << elapsed << " ms the replay shows " << grades.size()
                        << " grades and score " << own->kxJudgeScore << ", the file "
                        << due.grades.size() << " and " << due.score;
                    const int32_t              songMs = replay->GetRules()->GetSongMs();
                    const CDanceMove&          move = replay->GetRules()->GetCurrentMove();
                    const std::vector<uint8_t> shown(
                                               move.keys, move.keys + std::min<uint32_t>(move.keyCount, KX_MOVE_KEYS));
                    const auto now    = KxMoveDueAt(saved->moveRecords, songMs);
                    const auto before = KxMoveDueAt(saved->moveRecords, lastSongMs);
                    const bool moveOnTime = shown == now || shown == before;
                    EXPECT_TRUE(moveOnTime)
                        << "at song time " << songMs << " the replay shows a move of "
                        << shown.size() << " keys";
                    road.replayMoved  = road.replayMoved || !shown.empty();
                    lastSongMs        = songMs;
                    road.replayJudged = static_cast<int>(grades.size());
                    ++road.replayFrames;
                    if (!onTime || !moveOnTime || elapsed >= KX_REPLAY_WATCH_MS) {
                        ClickControl("ReplayExit");
                        step = Step::ReplayBack;
                    }
                    break;
                }
                case Step::ReplayBack:
                    if (Running(STATE_ROOM)) {
                        EXPECT_EQ(g_pStateMgr->GetPreviousId(), STATE_REPLAY_KX);
                        step = Step::Done;
                    }
                    break;
                case Step::Done:
                    break;
            }
            return step == Step::Done;
        });
        road.out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
        return road;
    }

    // The song was played through and saved, and the saved file played again as recorded:
    // one file, holding the rules' move lists as they stood at the end, a record for every
    // move the player typed, and a replay that showed its judgements and moves.
    void ExpectPlayedSavedAndReplayed(const KxRoad& road, int subMode, bool graded = true) {
        EXPECT_TRUE(road.readySeen) << "the state never waited for the start";
        EXPECT_NE(road.out.find("beat battle: sub-mode " + std::to_string(subMode) + ", music 501"),
                  std::string::npos)
            << road.out;
        EXPECT_GT(road.pressed, 20) << "the song's bars went by unpressed";
        EXPECT_TRUE(road.endMotions) << "the ending skipped its end motions";
        const std::filesystem::path        folder = m_home / "data" / "marivo" / "record";
        std::vector<std::filesystem::path> replays;
        if (std::filesystem::is_directory(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                replays.push_back(entry.path());
            }
        }
        ASSERT_EQ(replays.size(), 1u) << "the save leaves one file and no temporary one";
        const ReplayReadResult read = ReadReplayFile(replays[0], REPLAY_TAGS_BEAT_BATTLE);
        ASSERT_TRUE(read.contents) << replays[0];
        EXPECT_EQ(read.contents->header[REPLAY_INFO_TEAM_MODE], subMode);
        EXPECT_EQ(read.contents->snapshots, road.snapshots);
        EXPECT_EQ(read.contents->moveRecords, road.records);
        EXPECT_TRUE(std::any_of(read.contents->events.begin(), read.contents->events.end(),
                                [](const ReplayEvent& e) { return e.kind == 29; }))
            << "the file holds no judgement";
        ASSERT_FALSE(road.records.empty());
        int32_t typedKeys = 0;
        int32_t typedDown = 0;
        int32_t lastMs    = -1;
        for (const ReplayKXMoveBytes& bytes : road.records) {
            KXMoveRecord record;
            std::memcpy(&record, bytes.data(), sizeof(record));
            EXPECT_GE(record.songMs, lastMs) << "moves out of the song's order";
            lastMs = record.songMs;
            for (uint8_t k = 0; k < record.keyCount && k < KX_MOVE_KEYS; ++k) {
                ++typedKeys;
                typedDown += record.keys[k] == 2 ? 1 : 0;
            }
        }
        EXPECT_GT(typedKeys, 0) << "no recorded move holds a typed key";
        if (subMode == 0) {
            EXPECT_GT(typedDown, 0) << "no recorded move holds the typed arrow";
        }
        EXPECT_GT(road.replayFrames, 0) << "the replay never played the saved game";
        if (graded) {
            EXPECT_GT(road.replayJudged, 0) << "the replay showed none of the recorded judgements";
        }
        EXPECT_TRUE(road.replayMoved) << "the replay showed none of the recorded moves";
    }
};

TEST_F(BeatBattleWalk, TheWholeSongIsJudgedRankedAndEndsOnItsResultGiftsAndSavedReplay) {
    CTestServer server(TestServerScript::Sandbox(), KxServer(0, true));
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    {
        CSettingsStore settings;
        settings.Load();
        settings.Set(CGameConfig::FESTIVE_KIND_SETTING, "1");
        ASSERT_TRUE(settings.Save());
    }
    const KxRoad       road = PlaySaveAndWatch(server, 0, true);
    const std::string& out  = road.out;
    const std::regex judgement(R"(judgement: seat 0, grade (\d), level (\d+), half bar (\d+))");
    int              judged = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), judgement);
         it != std::sregex_iterator(); ++it) {
        ++judged;
    }
    // The bar the song ends in may go unjudged.
    EXPECT_GE(judged, road.pressed - 1) << out;
    EXPECT_TRUE(road.boardSeen) << "no echo reached the rank board";
    EXPECT_NE(out.find("beat battle over: seat 0"), std::string::npos) << out;
    EXPECT_NE(out.find("beat battle gifts: 3"), std::string::npos) << out;
    EXPECT_TRUE(road.giftStage) << "the gifts never took the stage";
    EXPECT_EQ(GbkToUtf8(road.firstGiver), "小美") << "the grid never showed the first gift's giver";
    EXPECT_NE(out.find("left play"), std::string::npos) << out;
    ExpectPlayedSavedAndReplayed(road, 0);
}

// The crazy sub-mode and the pet sub-mode: played, saved and watched again as recorded.
TEST_F(BeatBattleWalk, ACrazyGameIsSavedAndReplayedAsRecorded) {
    CTestServer server(TestServerScript::Sandbox(), KxServer(5, false));
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    // The walk's keys earn the crazy rules' grades, which score nothing: the replay shows them
    // and the moves as recorded, and no score.
    ExpectPlayedSavedAndReplayed(PlaySaveAndWatch(server, 5, false), 5, false);
}

// The pet game's result is left by Escape, which does what its OK does.
TEST_F(BeatBattleWalk, APetGameIsSavedAndReplayedAsRecorded) {
    CTestServer server(TestServerScript::Sandbox(), KxServer(7, false));
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    ExpectPlayedSavedAndReplayed(
        PlaySaveAndWatch(server, 7, false, [] { PushKey(SDL_SCANCODE_ESCAPE); }), 7);
}

}  // namespace
