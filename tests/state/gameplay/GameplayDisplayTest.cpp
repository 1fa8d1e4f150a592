// What the play state draws itself and the 3D effects over the note field: the dancers' trails
// in slot order over the stage, and when each screen effect starts, where it stands and when it
// goes. Without an effect manager the emitters keep their effect number and placement, which is
// what these tests read.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "avatar/Dancer.h"
#include "note/NewNote.h"
#include "platform/RenderDeviceRecording.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Effects.h"
#include "system/RenderSysD3D.h"
#include "world/EffectMgr.h"

namespace {

// --- the trails --------------------------------------------------------------------------------

// A dancer whose ribbons are full, each with its own segment count so its draw is known by
// its triangle count (4 a segment); 0 segments: no ribbons at all.
std::unique_ptr<CDancer> TrailDancer(int32_t left, int32_t right) {
    auto dancer = std::make_unique<CDancer>(0, nullptr);
    for (const auto& [side, segments] : {std::pair{true, left}, std::pair{false, right}}) {
        CTrailStrip& strip = dancer->GetTrail(side);
        if (segments > 0 && strip.Create(segments, 0, 0xFFFFFFFF)) {
            for (int32_t i = 0; i < 2 * segments; ++i) {
                strip.Shift();
            }
        }
    }
    return dancer;
}

class PlayTrails : public ::testing::Test {
protected:
    PlayTrails() {
        auto device = std::make_unique<CRecordingDevice>();
        m_device    = device.get();
        m_render.InitializeWithDevice(std::move(device));
    }
    // The triangle counts of the indexed draws of one Render3D.
    std::vector<uint32_t> Draw(CStateGameplay& play) {
        m_device->ClearCalls();
        play.Render3D();
        std::vector<uint32_t> triangles;
        for (const DevCallRecord& call : m_device->GetCalls()) {
            if (call.call == DevCall::DrawIndexedPrimitive) {
                triangles.push_back(call.c);
            }
        }
        return triangles;
    }

    CRenderSysD3D     m_render;
    CRecordingDevice* m_device = nullptr;
};

PlayStateRoom FourSeats(uint8_t gameKind) {
    PlayStateRoom room;
    room.bytes.gameKind = gameKind;
    for (size_t seat = 0; seat < 4; ++seat) {
        room.seated[seat] = true;
        room.names[seat]  = "P" + std::to_string(seat);
    }
    room.noteSettings.assign(84, 0);
    return room;
}

// Four dancers seated in seats 5, 0, 3, 1: slots 0..3 in that order. Slot 1 is hidden and
// slot 2 has no ribbons.
void SeatTrailDancers(CPlaySession& s) {
    s.Seat(5, TrailDancer(1, 2));
    auto hidden    = TrailDancer(3, 4);
    hidden->hidden = 1;
    s.Seat(0, std::move(hidden));
    s.Seat(3, TrailDancer(0, 0));
    s.Seat(1, TrailDancer(5, 6));
}

TEST_F(PlayTrails, SlotDancersDrawBothRibbonsInSlotOrderSkippingTheHidden) {
    CStateGameplay play(FourSeats(0));
    CPlaySession&  s = play.GetSession();
    SeatTrailDancers(s);
    s.phase = PLAY_PHASE_PLAYING;
    EXPECT_EQ(Draw(play), (std::vector<uint32_t>{4 * 1, 4 * 2, 4 * 5, 4 * 6}));

    // Then the depth is cleared for what lies over the stage.
    const auto& calls = m_device->GetCalls();
    const auto  clear = std::find_if(calls.begin(), calls.end(), [](const DevCallRecord& c) {
        return c.call == DevCall::Clear;
    });
    ASSERT_NE(clear, calls.end());
    EXPECT_TRUE(std::none_of(clear, calls.end(), [](const DevCallRecord& c) {
        return c.call == DevCall::DrawIndexedPrimitive;
    })) << "no trail is drawn after the depth clear";

    // A hidden dancer that comes back draws in its slot's place.
    s.slots[1]->hidden = 0;
    EXPECT_EQ(Draw(play), (std::vector<uint32_t>{4 * 1, 4 * 2, 4 * 3, 4 * 4, 4 * 5, 4 * 6}));
}

TEST_F(PlayTrails, NothingIsDrawnOutsidePlayOrForKindsWithoutSlotDancers) {
    const struct {
        const char* name;
        uint8_t     gameKind, phase;
        bool        replay;
    } cases[] = {
        {"loading", 0, PLAY_PHASE_LOADING, false},
        {"leaving without dancers", 0, PLAY_PHASE_LEAVING, false},
        {"a replay flag without the replay view", 0, PLAY_PHASE_OVER, true},
        {"round kind", 1, PLAY_PHASE_PLAYING, false},
        {"kind without rules", 3, PLAY_PHASE_PLAYING, false},
        {"kind above 11", 12, PLAY_PHASE_PLAYING, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStateGameplay play(FourSeats(c.gameKind));
        CPlaySession&  s = play.GetSession();
        SeatTrailDancers(s);
        s.phase         = c.phase;
        s.replayPlaying = c.replay;
        EXPECT_TRUE(Draw(play).empty());
    }
    // The other ordinary kinds and lover mode draw as kind 0.
    for (const uint8_t kind : {2, 5, 6, 8, 9, 11}) {
        SCOPED_TRACE(kind);
        CStateGameplay play(FourSeats(kind));
        SeatTrailDancers(play.GetSession());
        play.GetSession().phase = PLAY_PHASE_CHART;
        EXPECT_EQ(Draw(play).size(), 4u);
    }
    // Lover mode leaving without its hearts still draws; only loading stops it.
    CStateGameplay lover(FourSeats(2));
    SeatTrailDancers(lover.GetSession());
    lover.GetSession().phase = PLAY_PHASE_LEAVING;
    EXPECT_EQ(Draw(lover).size(), 4u);
}

// --- the screen effects' camera --------------------------------------------------------------

TEST(PlayEffectCamera, TheFlatViewSpansTheScreenAtTheOriginAndTheTiltedLooksAlongItsAxis) {
    const PlayEffectCamera flat = PlayScreenEffectCamera(0);
    const Vec3             corner =
        Vec3TransformCoord(Vec3TransformCoord({500, 375, 0}, flat.view), flat.projection);
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f) << "800 wide at the near plane 800 is 1000 wide at z 0";
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.z, 0.6f, 1e-5f) << "between the planes 800 and 1200";

    const PlayEffectCamera tilted = PlayScreenEffectCamera(1);
    const Vec3             target =
        Vec3TransformCoord(Vec3TransformCoord({-25, 0, -1000}, tilted.view), tilted.projection);
    EXPECT_NEAR(target.x, 0.0f, 1e-5f);
    EXPECT_NEAR(target.y, 0.0f, 1e-5f);
    EXPECT_GT(target.z, 0.0f);
    EXPECT_LT(target.z, 1.0f) << "the far plane 3300 takes in the point looked at";
    for (const uint8_t direction : {0, 2}) {
        const PlayEffectCamera other = PlayScreenEffectCamera(direction);
        EXPECT_EQ(std::memcmp(&other, &flat, sizeof(flat)), 0) << "direction " << int(direction);
    }
}

// --- the screen effects ----------------------------------------------------------------------

// The effect numbers of all nine emitters: four friend, two lean, three show time; -1 none.
using Shown           = std::array<int32_t, 9>;
constexpr Shown kNone = {-1, -1, -1, -1, -1, -1, -1, -1, -1};

Shown Numbers(const CPlayScreenEffects& fx) {
    Shown n{};
    for (size_t i = 0; i < CPlayScreenEffects::FRIEND; ++i) {
        n[i] = fx.Friend(i).GetEffectNumber();
    }
    for (size_t i = 0; i < CPlayScreenEffects::LEAN; ++i) {
        n[4 + i] = fx.Lean(i).GetEffectNumber();
    }
    for (size_t i = 0; i < CPlayScreenEffects::SHOW_TIME; ++i) {
        n[6 + i] = fx.ShowTime(i).GetEffectNumber();
    }
    return n;
}

void ExpectPlaced(const CEffectEmitter& e, const Vec3& position, const Vec3& rotation,
                  const Vec3& scale) {
    EXPECT_EQ(e.GetPosition(), position);
    EXPECT_EQ(e.GetRotation(), rotation);
    EXPECT_EQ(e.GetScale(), scale);
}

CPlayScreenEffects::Frame At(uint8_t phase) {
    CPlayScreenEffects::Frame f;
    f.phase = phase;
    return f;
}

// Which effects start, and which do not, from what the frame and the note engine say.
TEST(PlayScreenEffects, EachEffectStartsByItsRule) {
    using Fx = CPlayScreenEffects;
    const struct {
        const char*              name;
        PlayEffectsSetup         setup;
        std::function<void(Fx&)> run;
        Shown                    shown;
    } cases[] = {
        {"friend period start",
         {},
         [](Fx& fx) { fx.OnFriendPeriod(true); },
         {226, 226, 228, 228, -1, -1, -1, -1, -1}},
        {"friend period end",
         {},
         [](Fx& fx) {
             fx.OnFriendPeriod(true);
             fx.OnFriendPeriod(false);
         },
         kNone},
        {"the results take the friend flames and the show time's effects",
         {},
         [](Fx& fx) {
             fx.OnFriendPeriod(true);
             Fx::Frame show      = At(PLAY_PHASE_PLAYING);
             show.showTimeActive = true;
             fx.Step(show);
             show.resultOpen = true;
             fx.Step(show);
         },
         kNone},
        {"the dance starts with the lean marks",
         {7, 7, 0, 1},
         [](Fx& fx) { fx.Step(At(PLAY_PHASE_PLAYING)); },
         {-1, -1, -1, -1, 170, 165, -1, -1, -1}},
        {"not for a spectator",
         {7, 7, 0, 1},
         [](Fx& fx) {
             Fx::Frame f = At(PLAY_PHASE_PLAYING);
             f.spectator = true;
             fx.Step(f);
         },
         kNone},
        {"not before the dance",
         {7, 7, 0, 1},
         [](Fx& fx) { fx.Step(At(PLAY_PHASE_CHART)); },
         kNone},
        {"not once a move cleared them",
         {7, 7, 0, 1},
         [](Fx& fx) {
             fx.Step(At(PLAY_PHASE_PLAYING));
             fx.OnLeanValue(1);
             fx.Step(At(PLAY_PHASE_PLAYING));
         },
         kNone},
        {"lean marks need the room's key mode 7",
         {7, 0, 0, 1},
         [](Fx& fx) { fx.Step(At(PLAY_PHASE_PLAYING)); },
         kNone},
        {"the song's end takes the lean marks",
         {7, 7, 0, 1},
         [](Fx& fx) {
             fx.Step(At(PLAY_PHASE_PLAYING));
             fx.OnLeanValue(3);
             fx.OnLeanPeriodJudgement();
             fx.Step(At(PLAY_PHASE_OVER));
         },
         kNone},
        {"show time in four-key play",
         {0, 0, 0, 1},
         [](Fx& fx) {
             Fx::Frame f      = At(PLAY_PHASE_PLAYING);
             f.showTimeActive = true;
             fx.Step(f);
         },
         {-1, -1, -1, -1, -1, -1, 45, 39, 39}},
        {"show time over the tilted field: no burst",
         {0, 0, 1, 1},
         [](Fx& fx) {
             Fx::Frame f      = At(PLAY_PHASE_PLAYING);
             f.showTimeActive = true;
             fx.Step(f);
         },
         {-1, -1, -1, -1, -1, -1, -1, 39, 39}},
        {"show time in six-key play: the burst only",
         {5, 5, 2, 1},
         [](Fx& fx) {
             Fx::Frame f      = At(PLAY_PHASE_PLAYING);
             f.showTimeActive = true;
             fx.Step(f);
         },
         {-1, -1, -1, -1, -1, -1, 45, -1, -1}},
        {"the show time's end takes them",
         {0, 0, 0, 1},
         [](Fx& fx) {
             Fx::Frame f      = At(PLAY_PHASE_PLAYING);
             f.showTimeActive = true;
             fx.Step(f);
             f.showTimeActive = false;
             fx.Step(f);
         },
         kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fx fx(c.setup);
        c.run(fx);
        EXPECT_EQ(Numbers(fx), c.shown);
    }
}

TEST(PlayScreenEffects, FriendFlamesStandBesideTheNoteFieldWhereverItIs) {
    const struct {
        const char* name;
        uint8_t     direction, pad;
        float       left, right;
    } flat[] = {
        {"left pad, upward", 0, 0, -520, -100},
        {"centre pad, downward", 2, 1, -225, 205},
    };
    for (const auto& c : flat) {
        SCOPED_TRACE(c.name);
        CPlayScreenEffects fx({0, 0, c.direction, c.pad});
        fx.OnFriendPeriod(true);
        const Vec3 s{70, 70, 70};
        ExpectPlaced(fx.Friend(0), {c.left, -400, 0}, {0, 0, 0}, s);
        ExpectPlaced(fx.Friend(1), {c.right, -400, 0}, {0, 0, 0}, s);
        ExpectPlaced(fx.Friend(2), {c.left, -400, 0}, {0, 0, 180}, s);
        ExpectPlaced(fx.Friend(3), {c.right, -400, 0}, {0, 0, 0}, s);
    }
    // The tilted field ignores the pad.
    CPlayScreenEffects tilted({0, 0, 1, 0});
    tilted.OnFriendPeriod(true);
    const Vec3 s{100, 210, 150};
    ExpectPlaced(tilted.Friend(0), {275, -500, 0}, {90, 0, 0}, s);
    ExpectPlaced(tilted.Friend(1), {-305, -500, 0}, {90, 0, -1.2f}, s);
    ExpectPlaced(tilted.Friend(2), {275, -500, 0}, {90, 0, 180}, s);
    ExpectPlaced(tilted.Friend(3), {-305, -500, 0}, {90, 0, -1.2f}, s);
}

TEST(PlayScreenEffects, ALeanJudgementShowsTheMarkOfTheValueOnBothSidesOnce) {
    const struct {
        int32_t value, effect;
    } marks[] = {{0, -1}, {1, 172}, {2, 170}, {3, 171}, {4, 170}, {5, -1}, {-1, -1}};
    for (const auto& m : marks) {
        SCOPED_TRACE(m.value);
        CPlayScreenEffects fx({7, 7, 0, 1});
        fx.OnLeanValue(m.value);
        fx.OnLeanPeriodJudgement();
        EXPECT_EQ(fx.Lean(0).GetEffectNumber(), m.effect);
        EXPECT_EQ(fx.Lean(1).GetEffectNumber(), m.effect);
        EXPECT_EQ(fx.GetLeanValue(), 0) << "the judgement clears the value";
        fx.OnLeanPeriodJudgement();
        EXPECT_EQ(fx.Lean(0).GetEffectNumber(), m.effect) << "a second judgement shows nothing new";
    }
    CPlayScreenEffects flat({7, 7, 2, 1});
    flat.OnLeanValue(1);
    flat.OnLeanPeriodJudgement();
    ExpectPlaced(flat.Lean(0), {-213, -380, 0}, {0, 0, 0}, {80, 400, 70});
    ExpectPlaced(flat.Lean(1), {185, -380, 0}, {0, 0, 0}, {80, 400, 70});
    flat.OnLeanValue(2);
    EXPECT_EQ(flat.Lean(0).GetEffectNumber(), -1) << "a move takes the marks down";

    CPlayScreenEffects tilted({7, 7, 1, 1});
    tilted.ShowLeanPeriodEffects();
    ExpectPlaced(tilted.Lean(0), {-260, -420, 0}, {91, 0, 0}, {100, 1700, 150});
    ExpectPlaced(tilted.Lean(1), {190, -420, 0}, {91, 0, 0}, {100, 1700, 150});
}

// The note engine's lean events drive the marks: a move off the target takes them down, a lean
// that ends on the target shows that board's.
TEST(PlayScreenEffects, TheLeanEventsOfTheNoteEngineDriveTheMarks) {
    CNewNote                            note;
    std::unique_ptr<CPlayScreenEffects> fx =
        std::make_unique<CPlayScreenEffects>(PlayEffectsSetup{7, 7, 0, 1});
    BindLeanEffects(note, fx);
    fx->ShowLeanPeriodEffects();

    // Left off the centre target: requested, moved onto the left board, no end on target.
    note.m_onLeanEvent.Invoke(CNewNote::LEAN_REQUESTED);
    EXPECT_EQ(fx->Lean(0).GetEffectNumber(), 170) << "a request alone changes nothing";
    note.m_onLeanEvent.Invoke(CNewNote::LEAN_ONTO_LEFT);
    EXPECT_EQ(fx->Lean(0).GetEffectNumber(), -1);
    // A new target on the right, reached: the move, then the end on the target.
    note.m_onLeanEvent.Invoke(CNewNote::LEAN_REQUESTED);
    note.m_onLeanEvent.Invoke(CNewNote::LEAN_RIGHT_ONTO_CENTRE);
    note.m_onLeanEvent.Invoke(CNewNote::LEAN_REQUESTED);
    note.m_onLeanEvent.Invoke(CNewNote::LEAN_ONTO_RIGHT);
    note.m_onLeanEvent.Invoke(3);
    note.m_onLeanDone.Invoke(1);
    EXPECT_EQ(fx->Lean(0).GetEffectNumber(), 171);
    EXPECT_EQ(fx->Lean(1).GetEffectNumber(), 171);

    fx.reset();  // the effects go before the engine
    note.m_onLeanEvent.Invoke(CNewNote::LEAN_ONTO_RIGHT);
    note.m_onLeanDone.Invoke(1);
}

TEST(PlayScreenEffects, ShowTimeEffectsStandOverTheFieldOfTheirDirection) {
    CPlayScreenEffects flat({0, 0, 0, 1});
    flat.OnShowTimeStart();
    ExpectPlaced(flat.ShowTime(0), {-90, 333, 0}, {90, 0, 0}, {50, 50, 50});
    ExpectPlaced(flat.ShowTime(1), {-490, -400, 0}, {0, 0, 0}, {70, 70, 70});
    ExpectPlaced(flat.ShowTime(2), {-130, -400, 0}, {0, 0, 180}, {70, 70, 70});

    CPlayScreenEffects tilted({0, 0, 1, 1});
    tilted.OnShowTimeStart();
    ExpectPlaced(tilted.ShowTime(1), {220, -500, 0}, {90, 0, 0}, {100, 210, 150});
    ExpectPlaced(tilted.ShowTime(2), {-250, -500, 0}, {90, 0, 0}, {100, 210, 150});
}

// Move-up: the segment effect and the effect of the level reached stand over the field; a
// level outside 1..3 shows nothing.
TEST(PlayScreenEffects, MoveUpSegmentAndLevelEffects) {
    CPlayScreenEffects fx({3, 3, 0, 1});
    fx.OnSegmentPassed();
    EXPECT_EQ(fx.Segment().GetEffectNumber(), 53);
    ExpectPlaced(fx.Segment(), {-25, -90, 0}, {0, 0, 0}, {25, 25, 25});
    for (const auto& [level, effect] : {std::pair{0, -1}, {1, 54}, {2, 56}, {3, 57}, {4, 57}}) {
        SCOPED_TRACE(level);
        fx.OnLevelUp(static_cast<uint8_t>(level));
        EXPECT_EQ(fx.LevelUp().GetEffectNumber(), effect);
    }
    ExpectPlaced(fx.LevelUp(), {-25, -250, 0}, {0, 0, 0}, {200, 200, 200});
    fx.RemoveAll();
    EXPECT_EQ(fx.Segment().GetEffectNumber(), -1);
    EXPECT_EQ(fx.LevelUp().GetEffectNumber(), -1);
}

// The drum power's two bands stand in the upright camera whatever the note direction, made
// while the effect manager is in screen space; its end takes them and gives the stage's space
// back, and so does a song that ends with the power on.
TEST(PlayScreenEffects, DrumBandsStandInScreenSpaceUntilThePowerEnds) {
    CEffectMgr mgr;
    const PlayEffectCamera upright = PlayScreenEffectCamera(0);
    for (const uint8_t direction : {0, 1}) {
        SCOPED_TRACE(int(direction));
        auto fx = std::make_unique<CPlayScreenEffects>(PlayEffectsSetup{4, 4, direction, 1});
        fx->OnDrumPower(true);
        ExpectPlaced(fx->Drum(0), {59, -250, 0}, {0, 0, 0}, {44, 40, 40});
        ExpectPlaced(fx->Drum(1), {59, -130, 0}, {180, 180, 0}, {44, 40, 40});
        for (size_t i = 0; i < CPlayScreenEffects::DRUM; ++i) {
            ASSERT_EQ(fx->Drum(i).GetEffectNumber(), 61);
            const EffectInstance& made = mgr.GetInstance(fx->Drum(i).GetInstanceId());
            EXPECT_EQ(made.screenSpace, (std::array<int32_t, 2>{0, 2}));
            EXPECT_EQ(std::memcmp(&made.view, &upright.view, sizeof(Matrix)), 0);
            EXPECT_EQ(std::memcmp(&made.projection, &upright.projection, sizeof(Matrix)), 0);
        }
        EXPECT_EQ(Numbers(*fx), kNone) << "no other effect comes with it";
        fx->OnDrumPower(false);
        EXPECT_EQ(fx->Drum(0).GetEffectNumber(), -1);
        EXPECT_EQ(fx->Drum(1).GetEffectNumber(), -1);
        EXPECT_EQ(mgr.GetScreenSpace(), (std::array<int32_t, 2>{0, 0}));

        fx->OnDrumPower(true);
        fx.reset();
        EXPECT_EQ(mgr.GetScreenSpace(), (std::array<int32_t, 2>{0, 0})) << "the song left with it on";
    }
}

// The hunt monster's strike slashes across the player's gauge in the camera of the note
// direction; every strike makes it anew, and the song's end takes it.
TEST(PlayScreenEffects, TheMonsterStrikeStandsOverTheGaugeOfItsDirection) {
    CEffectMgr mgr;
    const struct {
        uint8_t direction;
        Vec3    position, rotation, scale;
    } cases[] = {{0, {-260, -610, 0}, {0, 0, 0}, {76, 40, 50}},
                 {2, {-260, -610, 0}, {0, 0, 0}, {76, 40, 50}},
                 {1, {20, -1000, 0}, {16, 0, -2}, {220, 40, 50}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.direction));
        CPlayScreenEffects fx({0, 0, c.direction, 1});
        fx.OnMonsterStrike();
        ASSERT_EQ(fx.Strike().GetEffectNumber(), 154);
        ExpectPlaced(fx.Strike(), c.position, c.rotation, c.scale);
        const PlayEffectCamera camera = PlayScreenEffectCamera(c.direction);
        const EffectInstance&  made   = mgr.GetInstance(fx.Strike().GetInstanceId());
        EXPECT_EQ(std::memcmp(&made.view, &camera.view, sizeof(Matrix)), 0);
        EXPECT_EQ(std::memcmp(&made.projection, &camera.projection, sizeof(Matrix)), 0);
        EXPECT_EQ(Numbers(fx), kNone) << "no other effect comes with it";

        const int32_t first = fx.Strike().GetInstanceId();
        fx.OnMonsterStrike();
        EXPECT_NE(fx.Strike().GetInstanceId(), first) << "a second strike slashes again";
        fx.RemoveAll();
        EXPECT_EQ(fx.Strike().GetEffectNumber(), -1);
    }
}

}  // namespace
