// The song end of the ordinary kinds: who wins and who loses, the poses, sounds and replay
// events each part takes, the face-off's wait and walk, and the idles that open the results.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MsgWriter.h"
#include "PlayLoading.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "net/MsgIds.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "system/HierarchyResource.h"

TEST(PlaySongEnd, EachPartTakesItsPoseCompanionsAndEvent) {
    // One part in the song end and the pose expected for it. An event of -1 means that nothing
    // goes to the replay; the pet and baby columns are compared only where the part has a pet.
    struct Case {
        const char* name;
        PlayEndRole role;
        uint8_t     category;
        int32_t     event;
        bool        winner, loser, femaleSet, endScene;
        uint8_t     petAction, baby;
        bool        petLoop;
    };
    // Builds a role from the flags the ordinary parts differ in. The hunter flags keep their
    // defaults, so the two hunters are built separately below.
    const auto role = [](uint8_t kind, bool winner, bool teams, bool mate, bool faceOff,
                         bool rival) {
        PlayEndRole r;
        r.gameKind   = kind;
        r.winnerSlot = winner;
        r.teams      = teams;
        r.winnerTeam = mate;
        r.faceOff    = faceOff;
        r.rival      = rival;
        return r;
    };
    PlayEndRole hunting;
    hunting.hunter  = true;
    hunting.hunting = true;
    PlayEndRole hunter;
    hunter.hunter = true;
    // Pose and replay event are separate results. A face-off changes the pose to 42 or 43 and
    // turns on the end scene, but the event stays the ordinary 5 or 4; an item battle's winner
    // uses 35 for both, while its team-mate poses with 35 and records no event.
    const Case cases[] = {
        {"the winner", role(0, true, false, false, false, false), 5, 5, true, false, false, false,
         20, 3, true},
        {"the winner of a face-off", role(0, true, false, false, true, false), 42, 5, true, false,
         false, true, 20, 3, true},
        {"the item battle's winner", role(5, true, false, false, false, false), 35, 35, true,
         false, false, false, 0, 3, true},
        {"a team-mate", role(0, false, true, true, false, false), 5, 5, true, false, false, false,
         20, 3, false},
        {"an item battle's team-mate records nothing", role(5, false, true, true, false, false), 35,
         -1, true, false, false, false, 22, 3, false},
        {"another team", role(0, false, true, false, false, false), 4, 4, false, true, false,
         false, 15, 4, true},
        {"the face-off rival", role(0, false, false, false, true, true), 43, 4, false, true, false,
         true, 15, 4, true},
        {"a male loser who is no rival poses from the female set",
         role(0, false, false, false, true, false), 4, 4, false, true, true, false, 15, 4, true},
        {"a hunter hunting", hunting, 85, 85, false, false, false, false, 0, 0, false},
        {"another hunter", hunter, 4, 4, false, false, false, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayEndPose p = PlayEndPoseOf(c.role);
        EXPECT_EQ(p.category, c.category);
        EXPECT_EQ(p.event, c.event);
        EXPECT_EQ(p.winner, c.winner);
        EXPECT_EQ(p.loser, c.loser);
        EXPECT_EQ(p.femaleSet, c.femaleSet);
        EXPECT_EQ(p.endScene, c.endScene);
        // Every part except a hunter brings its pet, so the zeros in the two hunter rows are
        // placeholders that are never compared.
        EXPECT_EQ(p.pet, !c.role.hunter);
        if (p.pet) {
            EXPECT_EQ(p.petAction, c.petAction);
            EXPECT_EQ(p.baby, c.baby);
            EXPECT_EQ(p.petLoop, c.petLoop);
        }
    }
}

TEST(PlaySongEnd, TheWinnerSeatAndTheFaceOffPlace) {
    // Leaders and scores are matched by index: the leader in seat 4 has the second score. In a
    // solo dance the scores are ignored, so seat 2 wins although 900 is higher than 100.
    const std::array<int32_t, PLAY_TEAMS> leaders{2, 4, 5};
    EXPECT_EQ(PlayEndWinnerSeat(leaders, false, {100u, 900u, 50u}), 2) << "solo: the first leader";
    EXPECT_EQ(PlayEndWinnerSeat(leaders, true, {100u, 900u, 50u}), 4);
    // A later team must score strictly more to take the win, so equal scores stay with the first
    // leader.
    EXPECT_EQ(PlayEndWinnerSeat(leaders, true, {900u, 900u, std::nullopt}), 2) << "a tie";
    EXPECT_EQ(PlayEndWinnerSeat(leaders, true, {std::nullopt, 0u, std::nullopt}), 2)
        << "a first leader without a dancer counts as 0";
    EXPECT_EQ(PlayEndWinnerSeat(leaders, true, {std::nullopt, 1u, std::nullopt}), 4);

    // The place is a fixed offset from the given position, here +22.693 in x and -19.140 in z. The
    // second call starts from the origin, so its z is the offset itself.
    const Vec3 at = PlayFaceOffTarget({10, 0, 20}, true, false);
    EXPECT_FLOAT_EQ(at.x, 10 + 22.693f);
    EXPECT_FLOAT_EQ(at.z, 20 - 19.140f);
    EXPECT_FLOAT_EQ(PlayFaceOffTarget({}, false, true).z, -11.525f);
}

namespace {

// Three dancers on models without motions (a pose ends at once), the local one leading.
class PlaySongEndState : public ::testing::Test {
protected:
    // Builds a play state with three players, runs its loading to the end and leaves it ready for
    // the song end. It reads m_gameKind, which a test must set beforehand, and returns void
    // because the assertion at its end requires that.
    void Make(std::array<uint32_t, 3> scores, uint8_t subKind = 0) {
        m_sound.SetEffectListener([this](int index) { m_heard.push_back(index); });
        PlayStateRoom room;
        room.bytes.subKind  = subKind;
        room.bytes.gameKind = m_gameKind;
        for (uint8_t seat = 0; seat < 3; ++seat) {
            room.seated[seat]  = true;
            room.names[seat]   = "P" + std::to_string(seat);
            room.players[seat] = std::make_shared<CPlayerInfo>();
        }
        room.ownSeat = 0;
        m_play       = std::make_unique<CStateGameplay>(room);
        // Both clocks read the same variable, so local and server time move together whenever a
        // test advances m_now.
        m_play->SetClock([this] { return m_now; });
        m_play->SetServerClock([this] { return m_now; });
        m_play->SetSender([this](const CMsg& msg, int32_t) { m_sent.push_back(msg.GetID()); });
        m_play->SetStateRequest([](int32_t) {});
        m_play->SetPlayLoad([] {});
        auto recorder = std::make_unique<CReplayRecorder>();
        recorder->StartRecording();
        // The play state takes ownership of the recorder. This plain pointer is good only as long
        // as that play lives.
        m_recorder = recorder.get();
        m_play->SetRecorder(std::move(recorder));
        // Runs during loading, when the session exists and can be given its dancers. The scores
        // are captured by value because the play keeps the callback after this function has
        // returned.
        m_play->SetChartSetup([this, scores] {
            CPlaySession& s = m_play->GetSession();
            for (uint8_t seat = 0; seat < 3; ++seat) {
                auto* const skeleton = new CHierarchyResource();
                CDancer* const d =
                    s.Seat(seat, std::make_unique<CDancer>(seat == 1 ? 1 : 0, new CAvatarModel(skeleton)));
                // The model keeps its own reference to the skeleton, so the one from new is given
                // up here, after the model has been built.
                skeleton->Release();
                d->score  = scores[seat];
                d->life   = 500;
                // The dancers start out of sight, so a 0 found later shows that the song end
                // brought them back.
                d->hidden = 1;
            }
            s.leaders.seats[0] = 0;
        });
        m_play->Initialize();
        ASSERT_NE(RunPlayLoading(*m_play), PLAY_PHASE_LOADING);
    }
    // Frames of 10 ms until the result screen opens; the frames it took.
    int RunToResults() {
        // The limit of 1000 frames is ten seconds of play time. If the results never open, -1
        // makes the test fail instead of running forever.
        for (int frame = 1; frame <= 1000; ++frame) {
            m_now += 10;
            m_play->StepNormalPlay();
            if (m_play->GetResultDialog() != nullptr) {
                return frame;
            }
        }
        return -1;
    }
    bool Heard(int index) const {
        return std::find(m_heard.begin(), m_heard.end(), index) != m_heard.end();
    }
    // Collects the b2 byte of each event of one kind, in the order recorded; for motion events
    // that byte is the pose.
    std::vector<uint8_t> EventsOf(int32_t kind) const {
        std::vector<uint8_t> values;
        for (const ReplayEvent& e : m_recorder->GetEvents()) {
            if (e.kind == kind) {
                values.push_back(e.b2);
            }
        }
        return values;
    }

    // Declared before m_play and so destroyed after it, which keeps the sound manager alive for
    // the whole life of the play.
    CSoundMgr                       m_sound;
    std::vector<int>                m_heard;
    std::unique_ptr<CStateGameplay> m_play;
    CReplayRecorder*                m_recorder = nullptr;
    uint32_t                        m_now      = 1000;
    uint8_t                         m_gameKind = 0;
    std::vector<uint16_t>           m_sent;
};

}  // namespace

// The leader wins, the lowest score below it is walked beside the leader for the face-off, and
// only then, a second later, the poses come: the winner's win sound, the replay's slot events,
// the dancers back in sight, and the results once every pose has ended.
TEST_F(PlaySongEndState, TheLeaderWinsAfterTheFaceOffAndTheResultsFollowThePoses) {
    Make({900, 500, 300});
    CPlaySession& s     = m_play->GetSession();
    // A copy, since the face-off changes the position in place.
    const Vec3    start = s.slots[2]->basePosition;
    m_play->HandOffSongEnd();
    // Time moves only here: both steps below run at the same moment, so the face-off's second
    // starts at the value m_now has now.
    m_now += 500;
    m_play->StepNormalPlay();  // the song end begins
    m_play->StepNormalPlay();  // the face-off walks the rival
    EXPECT_NE(s.slots[2]->basePosition.x, start.x) << "the rival of 300, not the close second";
    EXPECT_EQ(s.slots[1]->hidden, 1) << "no pose within the face-off's second";
    EXPECT_FALSE(Heard(13));
    const int frames = RunToResults();
    ASSERT_GT(frames, 0);
    // RunToResults counts from the start of the face-off, so fewer than 100 frames would mean that
    // the poses had not waited.
    EXPECT_GE(frames * 10, 1000) << "a second after the face-off began";
    EXPECT_TRUE(Heard(13)) << "the local leader's win";
    EXPECT_FALSE(Heard(14));
    for (uint8_t slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(s.slots[slot]->hidden, 0) << int(slot);
    }
    // One event for each slot in slot order. The rival in slot 2 records the ordinary losing 4
    // even though a face-off has a pose of its own.
    EXPECT_EQ(EventsOf(REPLAY_EVENT_MOTION), (std::vector<uint8_t>{5, 4, 4}));
    EXPECT_NE(std::find(m_sent.begin(), m_sent.end(), MSG_PLAY_SONG_END), m_sent.end());
}

// A local dancer below the leader loses; in a degree room the sounds are the degree's own.
TEST_F(PlaySongEndState, TheLocalLoserHearsItsLossAndTheDegreeRoomItsOwnSounds) {
    const struct {
        uint8_t subKind;
        int     sound;
    } cases[] = {{0, 14}, {1, 287}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.subKind));
        // The list outlives each play, so a sound left from the first case could otherwise satisfy
        // the second.
        m_heard.clear();
        Make({300, 900, 500}, c.subKind);
        // Make puts seat 0 in the lead. Seat 1 with its 900 takes over here, which leaves the
        // local dancer in seat 0 a loser.
        m_play->GetSession().leaders.seats[0] = 1;
        m_play->HandOffSongEnd();
        ASSERT_GT(RunToResults(), 0);
        EXPECT_TRUE(Heard(c.sound));
        EXPECT_FALSE(Heard(13) || Heard(286));
        // Destroys the old play before Make builds the next one; plain assignment would construct
        // the new play while the old one still existed.
        m_play.reset();
    }
}

// The results end the recording: its end event is kept for the replay behind the result screen,
// which then plays; a certification's results end it too but replay nothing.
TEST_F(PlaySongEndState, TheResultsEndTheRecordingAndOnlyPlayedKindsReplayIt) {
    const struct {
        uint8_t gameKind;
        bool    plays;
    } cases[] = {{0, true}, {9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.gameKind));
        m_gameKind = c.gameKind;
        Make({900, 500, 300});
        m_play->HandOffSongEnd();
        ASSERT_GT(RunToResults(), 0);
        MsgWriter results(MSG_PLAY_RESULTS);
        results.i32(1);
        // The two layouts differ: a certification has one more byte near the front and ends after
        // the first block, while the other kinds go on with a second block. Order and width of the
        // writes must match what the result dialog reads.
        if (c.gameKind == 9) {
            results.u8(0).u8(1).i32(50).i32(0).i32(0).i32(0).i32(50).i32(90000).u8(1);
            results.i16(0).i16(0).i32(120).i32(300).u8(0).i32(0).u8(0);
        } else {
            results.u8(0).i32(50).i32(0).i32(0).i32(0).i32(50).i32(90000).u8(1);
            results.i16(0).i16(0).i32(120).i32(300).u8(0).i32(0).u8(0);
            results.u8(0).i32(61).i32(0).i32(0).u8(0).u8(0).u8(0);
            results.i32(0).u8(0).u8(0);
        }
        m_play->OnMessage(results.Get());
        // The message alone is not enough: the end event and the replay are checked only after
        // this step.
        m_play->StepNormalPlay();  // the dialog's first run takes the results
        EXPECT_EQ(EventsOf(REPLAY_EVENT_END).size(), 1u);
        // Read before the play is destroyed, because the recorder goes with it.
        EXPECT_EQ(m_recorder->GetState() == REPLAY_PLAYING, c.plays);
        m_play.reset();
    }
}
