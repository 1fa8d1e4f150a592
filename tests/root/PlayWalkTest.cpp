// The whole client, headless, against the sandbox, through a song: the walk creates a room,
// starts it, and the play state loads the sample song, sets it up, waits for the server's start,
// plays the chart with keys pressed at each note's time (all but notes 53 and 54, which are
// let go), reports every group, ends the song with 4129 and opens the result screen on the
// server's 4018; its OK leads back to the room, and the server hears 3013. Before the song and
// back in the room the player's seat shows the name, level and gender of the login. The
// sandbox's log shows what it received. The walk presses what a player presses: the room it
// creates starts as it is, and the results end with a click on their OK. Before that click the
// layout check looks at the result screen at rest, as the screens walk looks at the screens
// before the song.

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <numeric>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlWindow.h"
#include "BackgroundMgr.h"
#include "Entry.h"
#include "FigureChecks.h"
#include "LayoutCheck.h"
#include "MrvUIMgr.h"
#include "ScreenRecorder.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "SysRoot.h"
#include "TestPaths.h"
#include "WalkSupport.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "avatar/RoomAvatar.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/RoomData.h"
#include "note/CtlNotesShow.h"
#include "note/NoteBoard.h"
#include "platform/Gbk.h"
#include "platform/RenderDeviceRecording.h"
#include "platform/UserDirs.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/room/StateRoom.h"
#include "system/BillboardSet.h"
#include "system/MotionPlayer.h"
#include "system/SceneNode.h"
#include "system/WindowWnd.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr auto      PLAY_LIMIT = std::chrono::seconds(150);
constexpr WalkPoint RESULT_OK  = {588, 551};  // the result screen's OK
constexpr WalkPoint RESULT_SAVE = {368, 551};  // and its save-record button

// The room's step to the 3D notes: one press of the note style's "back" button wraps the
// first style to the last, the 3D notes; the start waits until the room holds them.
std::function<bool(int)> PickThreeDNotes() {
    return [pressed = false](int settled) mutable {
        if (!pressed) {
            if (settled > 2) {
                ClickControl("eftpre");
                pressed = true;
            }
            return false;
        }
        return g_pRoomData != nullptr && g_pRoomData->m_noteSkin == PLAY_NOTE_STYLE_3D;
    };
}

CStateGameplay* PlayState() {
    return dynamic_cast<CStateGameplay*>(g_pStateMgr != nullptr ? g_pStateMgr->GetState()
                                                                : nullptr);
}

// Once the music runs, each dancer stands on the stage in its player's figure and moves.
void ExpectDancersOnStage(CStateGameplay& play) {
    CPlaySession& session = play.GetSession();
    EXPECT_GT(session.dancerCount, 0u);
    for (uint32_t slot = 0; slot < session.dancerCount; ++slot) {
        SCOPED_TRACE(slot);
        CDancer* const dancer = session.slots[slot].get();
        ASSERT_NE(dancer, nullptr);
        ExpectFigureOnStage(dancer->GetModel());
        if (dancer->GetModel() == nullptr) {
            continue;
        }
        const CMotionPlayer* const motion = dancer->GetModel()->GetHierarchy()->GetMotionPlayer();
        EXPECT_TRUE(motion->IsPlaying() && motion->GetMotion() != nullptr) << "the dancer stands still";
        // Over the head a blank picture from the pack waits for an expression.
        const CBillboardSet* const head = dancer->headBillboard;
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->GetParent(), dancer->GetModel()) << "it follows the dancer";
        ASSERT_EQ(head->GetBillboards().size(), 1u);
        EXPECT_EQ(head->GetBillboards()[0]->width, 16.0f);
        EXPECT_NE(head->GetTexFrame().texture, 0u) << "Expressions\\empty.an was not found";
    }
    // The local dancer wears the player's figure and its name tag stands over it, following it.
    const uint8_t own = session.seatSlot[PLAY_SEATS];
    ASSERT_LT(own, session.dancerCount);
    CDancer* const local = session.slots[own].get();
    ASSERT_NE(local->GetModel(), nullptr);
    const Ctl2D::CCtlWindow* const tag = play.GetScreen()->NameTag(own);
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->IsShown());
    EXPECT_EQ(play.GetScreen()->NameTagText(own), local->playerName);
    float at[2] = {};
    local->GetScreenPos(at);
    EXPECT_GT(at[1], 0.0f) << "the dancer stands on the screen";
    EXPECT_NEAR(tag->m_x, at[0], 20.0f);
    EXPECT_NEAR(tag->m_y, at[1], 20.0f);
}

// A line typed into the play screen's chat line and sent with Enter.
void SayInPlay(CStateGameplay& play, const char* line) {
    auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(play.GetScreen()->Control("ChatEdit"));
    ASSERT_TRUE(edit != nullptr && edit->GetTextEngine() != nullptr);
    edit->GetTextEngine()->SetText(line);
    play.OnChatEnter();
}

// The play screen's chat list shows a line holding `text`.
bool ChatListHolds(const CStateGameplay& play, const std::string& text) {
    const auto* const list = play.GetScreen() != nullptr
                                 ? dynamic_cast<Ctl2D::CCtlListCtrl*>(play.GetScreen()->Control("ChatList"))
                                 : nullptr;
    for (int32_t row = 0; list != nullptr && row < list->GetItemCount(); ++row) {
        std::string cell;
        if (list->GetCellText(row, 0, &cell) && cell.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The server's echoes at their seats. Once the own seat's echoes have caught up with the
// reports sent, they carry the player's own counts and the score those make (100 a PERFECT, 50
// a COOL, 10 a BAD), so the score on the screen rises with the player's hits only; every other
// dancer whose echoes have caught up carries as many notes and the score its own make.
class CSeatEchoCheck {
public:
    void Step(CStateGameplay& play) {
        const CPlaySession& song     = play.GetSession();
        const auto&         sent     = song.rules.totals;
        const uint32_t      reported = std::reduce(sent.begin(), sent.end(), 0u);
        const auto&         own      = song.confirmedTotals;
        if (reported == 0 || std::reduce(own.begin(), own.end(), 0u) != reported) {
            return;
        }
        ++m_ownChecks;
        if (own != sent || song.shownScore != Score(sent[0], sent[1], sent[2])) {
            Mismatch("the own seat shows " + Counts(own[0], own[1], own[2], own[3]) + " for " +
                     std::to_string(song.shownScore) + " after reports of " +
                     Counts(sent[0], sent[1], sent[2], sent[3]));
        }
        for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
            const CDancer* const d = song.DancerAtSeat(seat);
            if (d == nullptr || seat == play.GetRoom().ownSeat ||
                d->perfect + d->cool + d->bad + d->miss != reported) {
                continue;
            }
            ++m_dancerChecks;
            if (d->score != Score(d->perfect, d->cool, d->bad)) {
                Mismatch("seat " + std::to_string(seat) + " shows " +
                         Counts(d->perfect, d->cool, d->bad, d->miss) + " for " +
                         std::to_string(d->score));
            }
        }
    }
    int OwnChecks() const { return m_ownChecks; }
    int DancerChecks() const { return m_dancerChecks; }

private:
    static uint32_t Score(uint32_t perfect, uint32_t cool, uint32_t bad) {
        return 100 * perfect + 50 * cool + 10 * bad;
    }
    static std::string Counts(uint32_t p, uint32_t c, uint32_t b, uint32_t m) {
        return std::to_string(p) + "/" + std::to_string(c) + "/" + std::to_string(b) + "/" +
               std::to_string(m);
    }
    void Mismatch(const std::string& what) {
        if (!m_failed) {  // once: the frames after it would repeat it
            ADD_FAILURE() << what;
            m_failed = true;
        }
    }

    int  m_ownChecks = 0, m_dancerChecks = 0;
    bool m_failed = false;
};

// The player as the profile of the login describes it, and as its seat in the room shows it:
// the name and level over the figure, and the figure's gender.
struct PlayerIdentity {
    std::string name, level;
    int         gender = -1;

    bool operator==(const PlayerIdentity&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PlayerIdentity& who) {
    return out << who.name << ", " << who.level << ", gender " << who.gender;
}

class CIdentityCheck {
public:
    // Every frame: the local record as it stands in the first frame it exists, the frame the
    // login's profile came in.
    void Step() {
        const CPlayerInfo* const local =
            g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
        if (!m_login && local != nullptr) {
            m_login = PlayerIdentity{std::string(TextOf(local->nickname)),
                                     RoomSeatLevelView(local->level, false).text, local->gender};
        }
    }
    // The own seat shows the player as the login did.
    void ExpectSeatShowsLogin(const CStateRoom& room, const char* when) const {
        SCOPED_TRACE(when);
        ASSERT_TRUE(m_login.has_value()) << "no profile came";
        const int32_t                 seat   = g_pRoomData->m_ownSeat;
        const Ctl2D::CCtlLabel* const name   = room.GetOverheadLabel(seat, 0);
        const Ctl2D::CCtlLabel* const level  = room.GetOverheadLabel(seat, 1);
        const CRoomAvatar* const      figure = room.GetSeatAvatar(seat);
        ASSERT_TRUE(name != nullptr && level != nullptr && figure != nullptr &&
                    figure->GetPlayer() != nullptr);
        EXPECT_EQ((PlayerIdentity{std::string(name->GetText()), std::string(level->GetText()),
                                  figure->GetPlayer()->gender}),
                  *m_login);
        const CPlayerInfo* const local = g_pPlayerInfoMgr->GetLocalPlayer();
        ASSERT_NE(local, nullptr);
        EXPECT_EQ(figure->GetPlayer(), local) << "the seat's figure is not the player's record";
    }

private:
    std::optional<PlayerIdentity> m_login;
};

class PlayWalk : public CWalkFixture {};
// The modes' songs: suites of their own, so that CTest runs them beside the plain song's walk.
class PlayModeWalk : public CWalkFixture {};
class PlayHuntWalk : public CWalkFixture {};
class PlayRoundWalk : public CScreenshotFixture {};
class PlayItemWalk : public CWalkFixture {};
class PlayLoverWalk : public CWalkFixture {};

TEST_F(PlayWalk, ASongRunsFromTheRoomsStartToTheResultAndBackToTheRoom) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietWalkParams(), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Playing, Result, Closing, Back, Done };
    CSongApproach approach;
    Step          step         = Step::Approach;
    int           resultFrames = 0;
    CNotePlayer   player;
    CResultRest                           rest;
    CSeatEchoCheck echoes;
    CIdentityCheck identity;
    bool          danced = false, chatEchoed = false;
    int           backFrames = 0;
    const auto room = [] {
        return dynamic_cast<CStateRoom*>(g_pStateMgr != nullptr ? g_pStateMgr->GetState() : nullptr);
    };
    approach.SetRoomStep([&](int settled) {
        if (settled > 2) {
            identity.ExpectSeatShowsLogin(*room(), "in the room before the song");
        }
        return settled > 2;
    });

    const WalkRun run = RunWalk(server, PLAY_LIMIT, [&](int settled) {
        identity.Step();
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    step = Step::Playing;
                }
                break;
            case Step::Playing:
                if (CStateGameplay* const play = PlayState()) {
                    player.Step(*play);
                    echoes.Step(*play);
                    if (!danced && play->GetPhase() == PLAY_PHASE_PLAYING) {
                        ExpectDancersOnStage(*play);
                        SayInPlay(*play, "hello");
                        danced = true;
                    }
                    chatEchoed = chatEchoed || ChatListHolds(*play, "hello");
                    if (play->GetResultDialog() != nullptr) {
                        EXPECT_EQ(play->GetPhase(), PLAY_PHASE_PLAYING);
                        // The song and its results are seen: no fade, no notice over them.
                        EXPECT_FALSE(g_pMrvUIMgr->IsFading());
                        EXPECT_EQ(g_pMrvUIMgr->GetMessageBox(), nullptr);
                        step = Step::Result;
                    }
                }
                break;
            case Step::Result: {
                // The player reads the rows a moment, then presses OK once the rows enable it.
                CStateGameplay* const      play   = PlayState();
                const CStatisticDlg* const result = play != nullptr ? play->GetResultDialog() : nullptr;
                if (rest.ReadyForOk(result, "the result screen")) {
                    ++resultFrames;
                    if (resultFrames == 100) {
                        // Behind the rows the song replays on the replay dancers.
                        const CPlayReplayView* const replay = play->GetReplayView();
                        EXPECT_NE(replay, nullptr) << "no replay behind the result screen";
                        EXPECT_TRUE(replay == nullptr ||
                                    replay->GetStep() == CPlayReplayView::Step::Stepping);
                        EXPECT_TRUE(play->GetSession().replayPlaying);
                        // The song is over: its time stands at its length, and its pet is gone.
                        EXPECT_EQ(play->GetPhase(), PLAY_PHASE_OVER);
                        const auto* const time = dynamic_cast<const Ctl2D::CCtlLabel*>(
                            g_pMrvUIMgr->FindControl("musictime"));
                        const std::string text = time != nullptr ? time->GetText() : "";
                        const size_t      half = text.find("    ");
                        EXPECT_TRUE(half != std::string::npos &&
                                    text.substr(0, half) == text.substr(half + 4))
                            << "the time left runs on after the song: " << text;
                        const Ctl2D::CCtlEventSink* const pet = g_pMrvUIMgr->FindControl("PetShow");
                        EXPECT_TRUE(pet == nullptr || !pet->IsShownFlag());
                        PushClick(RESULT_SAVE);
                    } else if (resultFrames == 200) {
                        EXPECT_EQ(result->GetSaveReplay(), 1) << "the save button does nothing";
                        PushClick(RESULT_OK);
                        step = Step::Closing;
                    }
                }
                break;
            }
            case Step::Closing:
                // The frame after the click: the click has closed the results.
                if (CStateGameplay* const play = PlayState(); play != nullptr) {
                    EXPECT_TRUE(play->GetResultDialog() == nullptr ||
                                play->GetResultDialog()->IsFinished())
                        << "the OK does nothing";
                }
                step = Step::Back;
                break;
            case Step::Back:
                // The room again, with the player back in its seat from the server's snapshot,
                // and staying there.
                if (Running(STATE_ROOM) && g_pRoomData->m_ownSeat == 0 &&
                    g_pRoomData->GetSeatPlayer(0) != nullptr && ++backFrames > 30) {
                    EXPECT_EQ(g_pStateMgr->GetPreviousId(), PLAY_STATE_ID);
                    EXPECT_EQ(room()->GetNextState(), -1) << "the room is left again";
                    EXPECT_NE(room()->GetSeatAvatar(0), nullptr);
                    identity.ExpectSeatShowsLogin(*room(), "back in the room after the song");
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    rest.ReportProblems();

    // Every group's report: the counts add up to the song, the longest combo is the 52 before
    // the two let go.
    const std::regex report(R"(report (\d+): (\d+) (\d+) (\d+) (\d+), combo (\d+), life (-?\d+))");
    std::array<int, 4> sums{};
    int                maxCombo = 0, reports = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), report); it != std::sregex_iterator();
         ++it) {
        for (size_t i = 0; i < 4; ++i) {
            sums[i] += std::stoi((*it)[i + 2]);
        }
        maxCombo = std::max(maxCombo, std::stoi((*it)[6]));
        ++reports;
    }
    EXPECT_GT(reports, 0) << out;
    EXPECT_EQ(sums, (std::array<int, 4>{62, 0, 0, 2}))
        << player.LatePresses() << " presses came after a frame had carried the note past the "
        << "perfect window\n"
        << out;
    EXPECT_EQ(maxCombo, 52) << out;
    EXPECT_GT(echoes.OwnChecks(), 0) << "the own seat's echoes never caught up with the reports";
    EXPECT_NE(out.find("milestone 4"), std::string::npos) << out;  // the fifty combo
    EXPECT_NE(out.find("song end, bonus 0"), std::string::npos) << out;
    EXPECT_NE(out.find("left play"), std::string::npos) << out;
    EXPECT_LT(out.find("song end, bonus 0"), out.find("left play")) << out;

    // The save button left one replay of the song, named by the time it started, in the data
    // folder's record folder: the sample song, the player in its seat and its dance steps.
    const std::filesystem::path folder = m_home / "data" / "marivo" / "record";
    std::vector<std::filesystem::path> replays;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            replays.push_back(entry.path());
        }
    }
    ASSERT_EQ(replays.size(), 1u) << "the save leaves one file and no temporary one";
    EXPECT_TRUE(std::regex_match(replays[0].filename().string(), std::regex(R"(\d{12}\.rec)")))
        << replays[0];
    const ReplayReadResult read = ReadReplayFile(replays[0], REPLAY_TAGS_DANCE);
    ASSERT_TRUE(read.contents) << replays[0];
    const ReplayContents& replay = *read.contents;
    EXPECT_EQ(read.tag, REPLAY_WRITE_TAG);
    EXPECT_EQ(ReplayFileName(replay.header), replays[0].filename().string());
    EXPECT_EQ(ReplayGetU32(replay.header.data(), 24), 4u) << "the sample song";
    EXPECT_EQ(ReplayGetU32(replay.header.data(), REPLAY_AT_ROUND_MUSIC), 4u);
    EXPECT_EQ(replay.roundCount, 1u);
    ASSERT_NE(replay.players[0], nullptr);
    EXPECT_EQ(replay.players[1], nullptr);
    EXPECT_NE(TextOf(replay.players[0]->nickname), "");
    EXPECT_NE(ReplayGetU32(replay.header.data(), REPLAY_AT_TIME_BASE), 0u) << "play began";
    EXPECT_TRUE(chatEchoed) << "the room's echo of a line typed in play shows in its chat list";
}

// A partner invitation that comes during the song waits: nothing is asked while the player
// dances or reads the results; back in the room the held invitation asks its question.
class PlayPartnerWalk : public CWalkFixture {};

TEST_F(PlayPartnerWalk, AnInvitationDuringTheSongIsHeldAndAskedAfterTheResults) {
    CTestServer server(
        TestServerScript::Sandbox(),
        {.runTimeoutMs = 0, .params = QuietWalkParams({{"partner_invite_ms", "3000"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Playing, Result, Back, Done };
    CSongApproach     approach;
    Step              step = Step::Approach;
    CNotePlayer       player;
    CResultRest       rest;
    int               resultFrames = 0;
    bool              heldSeen     = false;
    const std::string question     = Gbk("邀请您加入");

    const WalkRun run = RunWalk(server, PLAY_LIMIT, [&](int settled) {
        CNoticeDlg* const box = g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->GetMessageBox() : nullptr;
        const bool asked = box != nullptr && box->GetText().find(question) != std::string::npos;
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    step = Step::Playing;
                }
                break;
            case Step::Playing:
                if (CStateGameplay* const play = PlayState()) {
                    player.Step(*play);
                    EXPECT_FALSE(asked) << "asked during the song";
                    heldSeen =
                        heldSeen || (g_pPartnerMgr != nullptr && g_pPartnerMgr->CountHeld() == 1);
                    if (play->GetResultDialog() != nullptr) {
                        step = Step::Result;
                    }
                }
                break;
            case Step::Result: {
                CStateGameplay* const      play = PlayState();
                const CStatisticDlg* const result =
                    play != nullptr ? play->GetResultDialog() : nullptr;
                EXPECT_FALSE(asked) << "asked over the results";
                if (rest.ReadyForOk(result, "the result screen") && ++resultFrames == 50) {
                    PushClick(RESULT_OK);
                    step = Step::Back;
                }
                break;
            }
            case Step::Back:
                // Back in the room the held invitation is read and asks (the room's own
                // questions may stand over it by then).
                if (Running(STATE_ROOM) && g_pPartnerMgr->CountHeld() == 0 &&
                    g_pPartnerMgr->GetInvitation()->teamId == 88) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    rest.ReportProblems();
    EXPECT_TRUE(heldSeen) << "the invitation never came during the song";
}

// The server's results end within their row: the result screen logs and refuses them, shows
// no row, and still lets the player go on, by its OK and by Escape, back to the room.
class PlayRefusedResultWalk : public CWalkFixture {
protected:
    void LeaveTheEmptyScreen(const std::function<void()>& leave) {
        CTestServer server(TestServerScript::Sandbox(),
                           {.runTimeoutMs = 0,
                            .params       = QuietWalkParams({{"results_short", "1"}}),
                            .testClock    = true});
        ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

        enum class Step { Approach, Playing, Result, Back, Done };
        CSongApproach approach;
        CNotePlayer   player;
        Step          step      = Step::Approach;
        int           okFrames  = 0;
        bool          rowsShown = false, logged = false;
        const WalkRun run = RunWalk(server, PLAY_LIMIT, [&](int settled) {
            CStateGameplay* const      play   = PlayState();
            const CStatisticDlg* const result = play != nullptr ? play->GetResultDialog() : nullptr;
            switch (step) {
                case Step::Approach:
                    if (approach.Step(settled)) {
                        step = Step::Playing;
                    }
                    break;
                case Step::Playing:
                    if (play != nullptr) {
                        player.Step(*play);
                        if (result != nullptr) {
                            step = Step::Result;
                        }
                    }
                    break;
                case Step::Result:
                    rowsShown = rowsShown || ControlTakesClicks("Rank1");
                    // The player looks at the empty screen a moment once its OK takes a click.
                    if (result != nullptr && ControlTakesClicks("ok") && ++okFrames == 60) {
                        logged = ReadWholeFile(CLogMgr::DefaultPath())
                                     .find("results: 1 entries promised") != std::string::npos;
                        leave();
                        step = Step::Back;
                    }
                    break;
                case Step::Back:
                    if (Running(STATE_ROOM) && g_pRoomData->GetSeatPlayer(0) != nullptr) {
                        step = Step::Done;
                    }
                    break;
                case Step::Done:
                    break;
            }
            return step == Step::Done;
        });
        EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
        EXPECT_FALSE(rowsShown) << "a row of results nobody could read";
        EXPECT_TRUE(logged) << "the refusal is not in the client's log";
    }
};

TEST_F(PlayRefusedResultWalk, UnreadableResultsLeaveTheScreensOkWorking) {
    LeaveTheEmptyScreen([] { PushClick(RESULT_OK); });
}

TEST_F(PlayRefusedResultWalk, UnreadableResultsLeaveEscapeWorking) {
    LeaveTheEmptyScreen([] { PushKey(SDL_SCANCODE_ESCAPE); });
}

// An item battle: the sandbox creates the room as one and seats its rival beside the player,
// who dances the song through, each one's echoes at its own seat. The rival strikes the player soon after the first report: the
// attack waits its two seconds, runs on the note field and wears off. The song ends on the
// item battle's own result screen, whose rows carry each dancer's item bonus, and it lies at
// rest without overlaps before its OK leads back to the room.
TEST_F(PlayItemWalk, AnItemBattleSongTakesAnAttackAndEndsOnItsOwnResultScreen) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params = QuietWalkParams({{"game_kind", "5"}, {"strike_ms", "1000"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Playing, Result, Back, Done };
    CSongApproach approach;
    Step          step = Step::Approach;
    CNotePlayer   player;
    bool          attacked = false, attackOver = false, bonusShown = false, itemTaken = false;
    std::string   bonusRows;  // the rows' bonus labels as last seen
    CResultRest   rest;
    CSeatEchoCheck echoes;  // the player's in seat 0, the rival's in seat 1
    const WalkRun run = RunWalk(server, PLAY_LIMIT, [&](int settled) {
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    step = Step::Playing;
                }
                break;
            case Step::Playing:
                if (CStateGameplay* const play = PlayState()) {
                    player.Step(*play);
                    echoes.Step(*play);
                    CPlaySession& session = play->GetSession();
                    EXPECT_EQ(session.rules.room.gameKind, 5);
                    // An item note hit fills an item slot from the room's item table.
                    if (const CNoteBoard* const board = play->GetBoard()) {
                        for (int32_t slot = 0; slot < 3; ++slot) {
                            itemTaken = itemTaken || board->GetNote()->GetItem(slot) != 0;
                        }
                    }
                    if (session.rules.itemScoreFlag) {
                        attacked = true;
                    } else if (attacked) {
                        attackOver = true;
                    }
                    if (play->GetResultDialog() != nullptr) {
                        step = Step::Result;
                    }
                }
                break;
            case Step::Result: {
                CStateGameplay* const      play   = PlayState();
                const CStatisticDlg* const result = play != nullptr ? play->GetResultDialog() : nullptr;
                // One look at the rest per frame: two would read the clock twice, and the
                // rest could begin between them, after the rows' look and before the OK.
                if (!rest.Step(result, "the item battle's result screen")) {
                    break;
                }
                // The rival used no item of the player's, but the sandbox gives it a bonus.
                bonusRows.clear();
                for (int row = 1; row <= 6; ++row) {
                    const auto* const bonus = dynamic_cast<const Ctl2D::CCtlNumLabel*>(
                        g_pMrvUIMgr->FindControl(("lucky" + std::to_string(row)).c_str()));
                    bonusShown = bonusShown || (bonus != nullptr && bonus->IsShown() &&
                                                bonus->GetShownValue() == 50);
                    bonusRows += bonus == nullptr ? " -"
                                                  : " " + std::to_string(bonus->GetShownValue()) +
                                                        (bonus->IsShown() ? "" : "(hidden)");
                }
                if (rest.ReadyForOk(result, "the item battle's result screen")) {
                    PushClick(RESULT_OK);
                    step = Step::Back;
                }
                break;
            }
            case Step::Back:
                if (Running(STATE_ROOM) && g_pRoomData->GetSeatPlayer(0) != nullptr) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    rest.ReportProblems();
    EXPECT_TRUE(attacked) << "no attack started on the note field\n" << out;
    EXPECT_TRUE(itemTaken) << "no item note gave an item\n" << out;
    EXPECT_TRUE(attackOver) << "the attack never wore off\n" << out;
    EXPECT_GT(echoes.OwnChecks(), 0) << "the own seat's echoes never caught up with the reports";
    EXPECT_GT(echoes.DancerChecks(), 0) << "the rival's echoes never caught up with the reports";
    EXPECT_TRUE(rest.Checked());
    EXPECT_TRUE(bonusShown) << "no row shows the rival's item bonus; the rows' labels:" << bonusRows
                            << "\n"
                            << out;
    EXPECT_NE(out.find("song end"), std::string::npos) << out;
    EXPECT_NE(out.find("left play"), std::string::npos) << out;
}

// A move-up room: the sandbox creates it in key mode 3 and plays the move-up sample song (once
// the sample data has the move-up play screen). Each
// segment's end on the level lane reaches the server as a segment report; nothing is pressed,
// so every segment fails and the gauge stays empty.
TEST_F(PlayModeWalk, AMoveUpSongReportsItsSegmentsToTheServer) {
    if (!std::filesystem::exists(TestSourcePath("content/pack/Datas/UI/GamePlay/PlayMoveUp/"
                                                "GamePlayMoveUp.xml"))) {
        GTEST_SKIP() << "the sample data has no move-up play screen yet";
    }
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietWalkParams({{"key_mode", "3"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Playing, Done };
    constexpr int32_t SEGMENTS = 3;
    CSongApproach     approach;
    Step              step = Step::Approach;
    const WalkRun     run  = RunWalk(server, PLAY_LIMIT, [&](int settled) {
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    step = Step::Playing;
                }
                break;
            case Step::Playing:
                if (CStateGameplay* const play = PlayState();
                    play != nullptr && play->GetSession().rules.segmentCount >= SEGMENTS) {
                    EXPECT_EQ(play->GetSession().rules.room.keyMode, 3);
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);

    const std::regex segment(
        R"(segment report (\d+): passed (\d+), (\d+) (\d+) (\d+) (\d+), combo (\d+), gauge (\d+), grade (\d+))");
    int reports = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), segment);
         it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[2], "0") << "nothing pressed passes no segment";
        EXPECT_EQ((*it)[7], "0");
        EXPECT_EQ((*it)[8], "0");
        ++reports;
    }
    EXPECT_GE(reports, SEGMENTS) << out;
}

// A ShowTime room (the sandbox's team mode 4) in the 3D note style: while the song runs its notes
// come on the 3D field over the board's place, and the show-time field, with a second note on
// each of its notes, is built beside it and stays hidden until the player starts a show: then it
// takes the first field's place. No file either asks for is missing.
TEST_F(PlayModeWalk, AShowTimeSongInThreeDNotesRunsOnTheFieldAndItsShowOnTheShowTimeField) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietWalkParams({{"game_kind", "4"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Playing, Show, Done };
    CSongApproach approach;
    approach.SetRoomStep(PickThreeDNotes());
    CNotePlayer   player;
    Step          step  = Step::Approach;
    bool          shown = false, hidden = false, swapped = false;
    int           showFrames = 0;
    const WalkRun run   = RunWalk(server, PLAY_LIMIT, [&](int settled) {
        CStateGameplay* const play = PlayState();
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    step = Step::Playing;
                }
                break;
            case Step::Playing: {
                if (play == nullptr || !play->IsChartStarted()) {
                    break;
                }
                player.Step(*play);
                const Ctl2D::CCtlNotesShow* const field  = play->GetNotesShow();
                const Ctl2D::CCtlNotesShow* const second = play->GetShowTimeNotesShow();
                if (!shown) {
                    EXPECT_EQ(play->GetSelectors().showTime, 1);
                    shown = field != nullptr && field->IsShown() && !field->IsShowTime() &&
                            !field->GetNotes().empty() && field->GetExtraNotes().empty();
                    hidden = second != nullptr && second->IsShowTime() && second->IsLoaded() &&
                             !second->IsShown() && !second->GetExtraNotes().empty();
                }
                // The gauge's first level lights: the player starts a show.
                if (const auto* const level = g_pMrvUIMgr->FindControl("EnergyLevel1");
                    level != nullptr && level->IsShownFlag()) {
                    PushKey(SDL_SCANCODE_SPACE);
                    step = Step::Show;
                }
                break;
            }
            case Step::Show: {
                if (play == nullptr) {
                    break;
                }
                player.Step(*play);
                const Ctl2D::CCtlNotesShow* const field  = play->GetNotesShow();
                const Ctl2D::CCtlNotesShow* const second = play->GetShowTimeNotesShow();
                swapped = field != nullptr && second != nullptr && !field->IsShown() &&
                          second->IsShown();
                if (swapped || ++showFrames > 120) {
                    step = Step::Done;
                }
                break;
            }
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    EXPECT_TRUE(shown) << "the song's notes never came on the 3D field\n" << out;
    EXPECT_TRUE(hidden) << "no hidden show-time field with its second notes\n" << out;
    EXPECT_TRUE(swapped) << "the show did not move onto the show-time field\n" << out;
}

TEST_F(PlayHuntWalk, AHuntSongHasItsMonsterOnTheStageLosingLifeAndStrikingThenItsResults) {
    // The sandbox's hunt: a monster of 400 life, a tenth lost with each report, a 60 % strike
    // answering the third; its results carry the hunt's experience, read on the hunt's own
    // result screen before the player goes back to the room.
    constexpr int32_t FULL_LIFE = 400, STRUCK_LIFE = FULL_LIFE - 3 * FULL_LIFE / 10;
    CTestServer       server(TestServerScript::Sandbox(),
                             {.runTimeoutMs = 0,
                              .params       = QuietWalkParams({{"room_kind", "2"}}),
                              .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Playing, Result, Back, Done };
    CSongApproach approach;
    Step          step     = Step::Approach;
    bool          critical = false;
    CResultRest   rest;
    const WalkRun run      = RunWalk(server, PLAY_LIMIT, [&](int settled) {
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    step = Step::Playing;
                }
                break;
            case Step::Playing: {
                CStateGameplay* const play = PlayState();
                CDancer* const monster = play != nullptr ? play->GetMonster() : nullptr;
                if (monster == nullptr) {
                    break;
                }
                // The critical mark shows for a second: seen on some frame of it.
                critical = critical || (monster->GetStrikeMark() != nullptr &&
                                        monster->GetStrikeMark()->IsShown());
                if (play->GetSession().rules.monsterLife <= STRUCK_LIFE && critical) {
                    EXPECT_EQ(play->GetSession().rules.room.subKind, 2);
                    EXPECT_EQ(monster->lifeMax, FULL_LIFE) << "the start's life";
                    // Its model (the companion) wears its kind's body (the hair slot) and is drawn.
                    CAvatarModel* const model = monster->GetCompanion();
                    EXPECT_TRUE(model != nullptr && model->GetPart(1) != nullptr);
                    EXPECT_TRUE(model != nullptr && g_pSceneMgr->GetRoot()->IsAncestorOf(model));
                    // It dances its own sequence from the pet dance pack, group after group
                    // from the fourth on, between its hits and strikes.
                    const CDanceSequence* const dance = play->GetMonsterSequence();
                    EXPECT_TRUE(dance != nullptr && dance->GetGroupCount() == 51)
                        << "the monster's dance is not loaded";
                    EXPECT_GT(play->GetMonsterGroup(), 5u) << "the monster dances no groups";
                    EXPECT_TRUE(monster->companionGroup != nullptr &&
                                monster->companionGroup == dance->GetGroup(play->GetMonsterGroup() - 1));
                    // The hunt's stage lights it: without its scene, only the ambient would.
                    EXPECT_TRUE(HoldsColouredLight(g_pSceneMgr->GetRoot()));
                    EXPECT_TRUE(monster->GetHuntPanel() != nullptr && monster->GetHuntPanel()->IsShown());
                    // The player's hunter stands in its view, and its hits showed its label.
                    const std::string own = std::to_string(play->GetSession().rules.room.ownSeat);
                    const auto* const hunter = dynamic_cast<const Ctl2D::CCtlAvtShow*>(
                        g_pMrvUIMgr->FindControl("playeravt" + own));
                    EXPECT_TRUE(hunter != nullptr && hunter->mainModel != nullptr);
                    const Ctl2D::CCtlEventSink* const hit =
                        g_pMrvUIMgr->FindControl("HunterHit" + own);
                    EXPECT_TRUE(hit != nullptr && hit->IsShownFlag()) << "the hits' label";
                    step = Step::Result;
                }
                break;
            }
            case Step::Result: {
                CStateGameplay* const      play   = PlayState();
                const CStatisticDlg* const result = play != nullptr ? play->GetResultDialog() : nullptr;
                if (rest.ReadyForOk(result, "the hunt's result screen")) {
                    const auto* const bar = dynamic_cast<const Ctl2D::CCtlProgressBar*>(
                        g_pMrvUIMgr->FindControl("Monster_exp"));
                    EXPECT_TRUE(bar != nullptr && bar->IsShown()) << "no hunt experience bar";
                    const Ctl2D::CCtlEventSink* const monsterLife =
                        g_pMrvUIMgr->FindControl("WinMonsterHp");
                    EXPECT_TRUE(monsterLife == nullptr || !monsterLife->IsShownFlag())
                        << "the monster's gauge outlives the song";
                    PushClick(RESULT_OK);
                    step = Step::Back;
                }
                break;
            }
            case Step::Back:
                if (Running(STATE_ROOM)) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    rest.ReportProblems();
    EXPECT_TRUE(critical) << out;
}

TEST_F(PlayHuntWalk, TheRoomsArrowsChooseTheSandboxsBallWhichTheHunterCarriesIntoTheSong) {
    // The sandbox's player owns two catch balls and wears the first hunting card: in the hunt
    // room the card is open and the room puts the first ball (101034) in hand, told to the
    // server, whose reply shows five left; the next arrow goes on to the other ball (101032), the
    // previous one back, and the song's hunter holds that ball's weapon.
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietWalkParams({{"room_kind", "2"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Leg { InHand, Next, Start };
    enum class Step { Approach, Playing, Done };
    CSongApproach approach;
    Leg           leg       = Leg::InHand;
    Step          step      = Step::Approach;
    const auto    countText = [] {
        const auto* const count =
            dynamic_cast<const Ctl2D::CCtlLabel*>(g_pMrvUIMgr->FindControl("lbl_catchballcount"));
        return count != nullptr ? GbkToUtf8(count->GetText()) : std::string();
    };
    approach.SetRoomStep([&](int settled) {
        switch (leg) {
            case Leg::InHand: {
                const Ctl2D::CCtlEventSink* const panel = g_pMrvUIMgr->FindControl("HunterPanel");
                if (settled <= 2 || panel == nullptr || !panel->IsShownFlag() ||
                    countText() != "x5") {
                    return false;
                }
                EXPECT_TRUE(g_pMonsterHuntMgr->HasAnyBall()) << "the bag's balls";
                EXPECT_TRUE(g_pMrvUIMgr->FindControl("lbl_huntcard_open0")->IsShownFlag());
                EXPECT_EQ(g_pMonsterHuntMgr->GetSelectedBall(), 0) << "the first owned ball";
                EXPECT_TRUE(g_pMrvUIMgr->FindControl("lbl_catchball")->IsShownFlag());
                ClickControl("btn_catchball_next");
                leg = Leg::Next;
                return false;
            }
            case Leg::Next:
                if (g_pMonsterHuntMgr->GetSelectedBall() != 2) {
                    return false;  // the other owned ball, once the click is in
                }
                ClickControl("btn_catchball_prev");
                leg = Leg::Start;
                return false;
            case Leg::Start:
                EXPECT_EQ(g_pMonsterHuntMgr->GetSelectedBall(), 0);
                return true;
        }
        return false;
    });
    const WalkRun     run = RunWalk(server, PLAY_LIMIT, [&](int settled) {
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    step = Step::Playing;
                }
                break;
            case Step::Playing: {
                CStateGameplay* const play = PlayState();
                if (play == nullptr || !play->IsChartStarted()) {
                    break;
                }
                const uint8_t own = play->GetRoom().ownSeat;
                EXPECT_EQ(play->GetRoom().looks[own].weaponKind, 101034);
                const auto* const hunter = dynamic_cast<const Ctl2D::CCtlAvtShow*>(
                    g_pMrvUIMgr->FindControl("playeravt" + std::to_string(own)));
                EXPECT_TRUE(hunter != nullptr && hunter->mainModel != nullptr &&
                                hunter->mainModel->GetPart(WORN_HAND_PROP) != nullptr)
                    << "the weapon in the hunter's hand";
                EXPECT_TRUE(g_pMonsterHuntMgr->SkillTest(0)) << "the first ball's tool";
                step = Step::Done;
                break;
            }
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    const size_t      other = out.find("catch ball 101032");
    EXPECT_NE(other, std::string::npos) << out;
    EXPECT_NE(out.find("catch ball 101034", other == std::string::npos ? 0 : other),
              std::string::npos)
        << "the first ball again, last: " << out;
}

// Round 0 on the 3D note field, as reviewed: the sample players' dancers on the stage, the
// field between the contestants, the PK's panels around it. Only the opaque panels are
// compared, as the song is: the round starts on the server's moment, so the stage's camera and
// dancers and the field's notes may stand a frame's worth apart from one run to the next.
const ScreenShot ROUND_SHOT = {"song_round", MaskAllBut({
                                                 {474, 10, 668, 36},    // the round's name
                                                 {304, 34, 464, 98},    // the contestants
                                                 {600, 50, 792, 110},   // the ranking's head
                                                 {56, 574, 288, 592},   // the life gauge
                                                 {308, 560, 460, 590},  // the score
                                                 {474, 568, 790, 592},  // the chat line
                                             })};
// Round 0's clock stands as its position passes its seventh note, in the second dance group:
// the first group's report has gone, and the other contestant's score shows once its echo is in.
constexpr float ROUND_CAPTURE_TICK = 7 * 48;
// The frames the held round shows that echo before it is captured: a label set in one frame
// draws in the next.
constexpr int ROUND_SETTLE_FRAMES = 5;

// A PK in rounds: the sandbox seats three sample players beside the player's new room, the
// player's side of men against one of women, and plays every round with the sample song. The
// player dances round 0 against the right side's first dancer, waits aside in round 1 while the
// next pair dances, and the finale draws the losers' punishment before the two-sided results;
// their OK leads back to the room. Where the OpenGL device can draw, round 0 is captured with the
// walk's clock held for the echoes and checked against its reference (screens/song_round.png); only that frame is
// drawn.
TEST_F(PlayRoundWalk, ThePlayerDancesRoundZeroWatchesRoundOneAndSeesTheFinaleAndResults) {
    std::string glError;
    const bool  drawing = PrepareDrawing(&glError);
    if (!drawing) {
        std::printf("round 0 is not captured: no OpenGL 3.3 context off screen (%s)\n",
                    glError.c_str());
    }
    // No notices, visitors or relations: they come on the server's timers, over the round.
    CTestServer server(
        TestServerScript::Sandbox(),
        {.runTimeoutMs = 0,
         .params = QuietWalkParams({{"notices", "0"}, {"visitor_ms", "0"}, {"game_kind", "1"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, RoundZero, RoundOne, Finale, Result, Back, Done };
    CSongApproach   approach;
    approach.SetRoomStep(PickThreeDNotes());
    Step            step = Step::Approach;
    CNotePlayer     player;
    CResultRest     rest;
    CScreenRecorder recorder(UpdatingScreens(), "song_round");
    bool            hold = false, captured = false;
    int             echoed = 0;  // frames the held round has shown the other contestant's echo
    bool            swapped = false, notes3d = false;
    const auto      frame   = [&](int settled) {
        CStateGameplay* const play = PlayState();
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    step = Step::RoundZero;
                }
                break;
            case Step::RoundZero: {
                if (play == nullptr) {
                    break;
                }
                const PlayRounds& r = play->GetSession().rounds;
                if (drawing && !captured && r.count > 0 && r.index == 0 && play->IsChartStarted()) {
                    hold = play->GetBoard() != nullptr &&
                           play->GetBoard()->GetNote()->GetPosition() >= ROUND_CAPTURE_TICK;
                    // One report is out while the clock stands: the echo gives a score.
                    echoed = hold && r.right != nullptr && r.right->score > 0 ? echoed + 1 : 0;
                    if (echoed > ROUND_SETTLE_FRAMES) {
                        EXPECT_EQ(play->GetSession().groupIndex, 1u) << "captured in group 1";
                        recorder.Capture(ROUND_SHOT);
                        captured = true;
                        hold     = false;
                    }
                }
                if (!hold) {
                    player.Step(*play);
                }
                if (r.count == 0) {
                    break;  // still setting up
                }
                EXPECT_EQ(r.count, 2u);
                EXPECT_EQ(play->GetSession().rules.room.gameKind, 1);
                if (r.index == 0 && play->IsChartStarted()) {
                    EXPECT_TRUE(r.contestant) << "seat 0 dances round 0";
                    const Ctl2D::CCtlNotesShow* const field = play->GetNotesShow();
                    notes3d                                 = notes3d ||
                              (field != nullptr && field->IsShown() && !field->GetNotes().empty());
                    // The round's field stands lower than its view would put it.
                    if (field != nullptr && field->GetRoot() != nullptr) {
                        EXPECT_FLOAT_EQ(field->GetRoot()->GetLocalPosition().y, -9.0f);
                    }
                }
                if (r.index == 1) {
                    step = Step::RoundOne;
                }
                break;
            }
            case Step::RoundOne: {
                if (play == nullptr) {
                    break;
                }
                player.Step(*play);  // a waiting player's keys judge nothing
                const CPlaySession& s = play->GetSession();
                EXPECT_FALSE(s.rounds.contestant);
                const Ctl2D::CCtlNotesShow* const field = play->GetNotesShow();
                EXPECT_FALSE(field != nullptr && field->IsShown())
                    << "the field shows round 0 only";
                // The swap walk brings slots 1 and 3 forward.
                swapped = swapped || (s.rounds.left == s.slots[1].get() &&
                                      s.rounds.right == s.slots[3].get());
                if (s.rounds.gameOver) {
                    step = Step::Finale;
                }
                break;
            }
            case Step::Finale:
                if (play != nullptr && play->GetResultDialog() != nullptr) {
                    // The keys of round 0 scored for the player's side.
                    EXPECT_GT(play->GetRoundFinale().left, 0u);
                    step = Step::Result;
                }
                break;
            case Step::Result: {
                const CStatisticDlg* const result = play != nullptr ? play->GetResultDialog() : nullptr;
                if (rest.ReadyForOk(result, "the PK's result screen")) {
                    PushClick(RESULT_OK);
                    step = Step::Back;
                }
                break;
            }
            case Step::Back:
                if (Running(STATE_ROOM) && g_pRoomData->GetSeatPlayer(0) != nullptr) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        if (hold) {
            CWalkClock::Current()->Hold();
        }
        return step == Step::Done;
    };
    m_drawFrame       = [&] { return !captured && echoed >= ROUND_SETTLE_FRAMES; };
    const WalkRun run = RunWalk(server, PLAY_LIMIT, frame,
                                drawing ? WalkDevice::OpenGL : WalkDevice::Recording);
    recorder.WriteFiles();
    EXPECT_TRUE(recorder.GetFailure().empty()) << recorder.GetFailure();
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    rest.ReportProblems();
    EXPECT_TRUE(!drawing || captured) << "round 0 was not captured";
    EXPECT_TRUE(swapped) << "round 1's pair never came forward";
    EXPECT_TRUE(notes3d) << "round 0's notes never came in 3D";
    size_t seen = 0;
    for (size_t at = out.find("round result seen"); at != std::string::npos;
         at = out.find("round result seen", at + 1)) {
        ++seen;
    }
    EXPECT_EQ(seen, 2u) << "one 4021 a round\n" << out;
    EXPECT_NE(out.find("punishment drawn"), std::string::npos) << out;
    EXPECT_NE(out.find("song end"), std::string::npos) << out;
    EXPECT_NE(out.find("left play"), std::string::npos) << out;
}

// A lover room: the sandbox seats the player's partner and a sample couple as the room is
// created. The couples stand under their hearts, the sample couple (every note PERFECT)
// overtakes the player's, which lets two notes go, and glides to the front; the song's end
// reaches the server and the song ends on the result screen, whose OK leads back to the room.
TEST_F(PlayLoverWalk, TheCouplesDanceUnderTheirHeartsAndTheSongEndsOnItsResults) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params = QuietWalkParams({{"game_kind", "2"}, {"lover_players", "4"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Playing, Result, Back, Done };
    CSongApproach     approach;
    Step              step = Step::Approach;
    CNotePlayer       player;
    CResultRest       rest;
    bool              hearts = false, exchanged = false, loveTest = false, framed = false;
    bool              ownPhoto = false;  // the own couple was photographed: a picture is kept
    const WalkRun     run = RunWalk(server, PLAY_LIMIT, [&](int settled) {
        CStateGameplay* const play = PlayState();
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    step = Step::Playing;
                }
                break;
            case Step::Playing: {
                if (play == nullptr) {
                    break;
                }
                player.Step(*play);
                EXPECT_FALSE(play->LoverSetupFailed());
                hearts = hearts || play->GetBigHeart(1) != nullptr;
                // The sample couple (seats 2 and 3) stands in the front slot once it leads.
                exchanged = exchanged || play->GetLoverHearts().Seats()[0] == 2;
                // After the song the couples take the love test; the sample couple, all
                // PERFECT, is photographed under a frame before the results.
                loveTest = loveTest || play->GetLoveTestStep() != 0;
                framed   = framed || play->PhotoFrameOpen();
                if (play->GetLoveTestStep() == 8) {
                    const uint8_t c     = play->GetLoveTestCouple();
                    const auto&   seats = play->GetLoverHearts().Seats();
                    const uint8_t own   = play->GetRoom().ownSeat;
                    ownPhoto = ownPhoto || seats[2 * c] == own || seats[2 * c + 1] == own;
                }
                if (play->GetResultDialog() != nullptr) {
                    step = Step::Result;
                }
                break;
            }
            case Step::Result: {
                const CStatisticDlg* const result =
                    play != nullptr ? play->GetResultDialog() : nullptr;
                if (rest.ReadyForOk(result, "the lover room's result screen")) {
                    PushClick(RESULT_OK);
                    step = Step::Back;
                }
                break;
            }
            case Step::Back:
                if (Running(STATE_ROOM) && g_pRoomData->GetSeatPlayer(0) != nullptr) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    rest.ReportProblems();
    EXPECT_TRUE(hearts) << "the couples stood under no hearts";
    EXPECT_TRUE(exchanged) << "the sample couple never came to the front\n" << out;
    EXPECT_TRUE(loveTest) << "no love test after the song";
    EXPECT_TRUE(framed) << "the sample couple was not photographed";
    if (ownPhoto) {
        size_t                pictures = 0;
        std::error_code       ec;
        const std::filesystem::path folder = UserDirPath(UserDir::Data) / "screensave";
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            pictures += entry.path().extension() == ".bmp" ? 1 : 0;
        }
        EXPECT_GT(pictures, 0u) << "the own couple's photo was not saved in " << folder;
    }
    EXPECT_NE(out.find("song end"), std::string::npos) << out;
    EXPECT_NE(out.find("lover winners"), std::string::npos) << out;
    EXPECT_NE(out.find("left play"), std::string::npos) << out;
}

}  // namespace
