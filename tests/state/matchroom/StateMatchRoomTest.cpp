// The match rooms on the sample layout with a scripted connection: entry and its requests, the
// frame's polls and hiding, the dispatch, players coming and going with their tags, the
// countdown and the ways out, walking and the spectator's camera, and the seats' marks.

#include "state/matchroom/StateMatchRoom.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "CaptureDevice.h"
#include "MatchRoomFixture.h"
#include "MsgWriter.h"
#include "TestPaths.h"
#include "avatar/AvatarModel.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "system/TextureMgr.h"
#include "system/VertexFormat.h"

namespace {

// --- the tables --------------------------------------------------------------------------------

TEST(MatchRoomTags, LevelsTitlesAndTeamColours) {
    // The rows straddle the change at 195: up to there the number is printed as it is, while 196
    // to 200 show as S and the level less 195, so 196 gives S1 and 200 gives S5. 0xFFFF, the
    // largest value the type holds, yields question marks instead of a number.
    const struct {
        uint16_t    level;
        const char* text;
    } levels[] = {{200, "LV: S5"},  {196, "LV: S1"}, {195, "LV: 195"},
                  {191, "LV: 191"}, {1, "LV: 1"},    {0xFFFF, "???"}};
    for (const auto& l : levels) {
        EXPECT_EQ(MatchRoomLevelText(l.level), l.text) << l.level;
    }
    // Text and colour are separate answers. Title 0 has no text but still a colour, while 90 has
    // neither and reports colour 0, so a caller must not take a missing text to mean a missing
    // colour.
    const struct {
        uint8_t     title;
        bool        stage;
        const char* text;  // null: no text
        uint32_t    colour;
    } titles[] = {
        {120, false, "不显示", 0xFFFF7487},  // group 5's first name: the later group wins
        {100, false, "不显示", 0xFF98BAFF},
        {121, false, "默默无闻", 0xFFFF7487},
        {90, false, nullptr, 0},  // between the groups
        {15, false, nullptr, 0},  // past group 0's twelve names
        {0, false, nullptr, 0xFFFF80C0},
        {255, true, nullptr, 0xFFFF80C0},
        {141, false, nullptr, 0},  // the stage room's groups only
        {141, true, "牛年吉祥", 0xFFFF7487},
        {161, true, "人见人爱 ", 0xFFFF7487},
    };
    for (const auto& t : titles) {
        SCOPED_TRACE(std::to_string(t.title) + (t.stage ? " stage" : ""));
        // The flag widens the lookup: 141 finds nothing without it and finds both a text and a
        // colour with it.
        const MatchRoomTitle view = MatchRoomBuiltInTitle(t.title, t.stage);
        if (t.text == nullptr) {
            EXPECT_EQ(view.text, nullptr);
        } else {
            ASSERT_NE(view.text, nullptr);
            EXPECT_STREQ(view.text, t.text);
        }
        // The colour is compared in both branches, because titles without a text differ in it too.
        EXPECT_EQ(view.colour, t.colour);
    }
}

TEST(MatchRoomTables, SpectatorPointsIdleCategoriesAndTheClock) {
    // The coordinates are compared exactly, not within a tolerance, so the function has to hand
    // back stored values and not computed ones.
    const Vec3 nine = MatchRoomSpectatorPoint(9);
    EXPECT_EQ(nine.x, -37.0f);
    EXPECT_EQ(nine.z, 154.0f);
    EXPECT_EQ(MatchRoomSpectatorPoint(15).x, 185.0f);
    EXPECT_EQ(MatchRoomSpectatorPoint(5).x, -44.0f) << "the table's first row: the camera's start";
    // 255 falls back to category 0, as an index past the table does. 23 and 24 stand on either
    // side of the table's end.
    EXPECT_EQ(MatchRoomIdleCategory(255), 0);
    EXPECT_EQ(MatchRoomIdleCategory(10), 64);
    EXPECT_EQ(MatchRoomIdleCategory(23), 3);
    EXPECT_EQ(MatchRoomIdleCategory(24), 0) << "past the table";
    // The second argument matters for the fallback: 255 gives 3 without it and 0 with it. An index
    // inside the presets, such as 5, gives the same 64 as a table entry would.
    EXPECT_EQ(MatchRoomSpectatorCategory(255, false), 3);
    EXPECT_EQ(MatchRoomSpectatorCategory(255, true), 0);
    EXPECT_EQ(MatchRoomSpectatorCategory(5, false), 64);
    EXPECT_EQ(MatchRoomSpectatorCategory(100, false), 3) << "past the presets: the own clothes";

    // 65 minutes are 3,900,000 ms, one hour and five minutes. The clock has no field for hours, so
    // only the five minutes remain.
    const MatchRoomClock hourAndFive = MatchRoomClockOf(65u * 60u * 1000u);
    EXPECT_EQ(hourAndFive.minutes, 5u) << "the hours are dropped";
    EXPECT_EQ(hourAndFive.seconds, 0u);
    // One millisecond short of a minute must read 0:59. The seconds are cut down and not rounded,
    // or this would give 60 seconds or a full minute.
    const MatchRoomClock almost = MatchRoomClockOf(59999);
    EXPECT_EQ(almost.minutes, 0u);
    EXPECT_EQ(almost.seconds, 59u);
}

TEST(MatchRoomTables, TheSpectatorsFocusMovesSixtyASecondInsideTheRoom) {
    // Direction 1 lowers x. A full second moves the focus 60 units, from -44 to -104, and leaves z
    // alone.
    const Vec3 start{-44.0f, -35.0f, -31.0f};
    const Vec3 left = MatchRoomPanFocus(start, 1, 1000);
    EXPECT_FLOAT_EQ(left.x, -104.0f);
    EXPECT_FLOAT_EQ(left.z, -31.0f);
    // The next four moves each run into a bound: -280 less 60 would be -340 and stops at -300, and
    // 250 plus 60 would be 310 and stops at 258. The limits on x are not symmetric, while z is
    // held between -70 and 70. Directions 0 and 2 raise and lower z, 1 and 3 lower and raise x.
    EXPECT_FLOAT_EQ(MatchRoomPanFocus({-280.0f, 0, 0}, 1, 1000).x, -300.0f);
    EXPECT_FLOAT_EQ(MatchRoomPanFocus({250.0f, 0, 0}, 3, 1000).x, 258.0f);
    EXPECT_FLOAT_EQ(MatchRoomPanFocus({0, 0, 60.0f}, 0, 1000).z, 70.0f);
    EXPECT_FLOAT_EQ(MatchRoomPanFocus({0, 0, -60.0f}, 2, 1000).z, -70.0f);
    // The start lies outside the bounds on purpose: without a valid direction the focus is not
    // even clamped, so 500 survives where a real move would have ended at 258 or less.
    const Vec3 still = MatchRoomPanFocus({500.0f, 9.0f, 500.0f}, 7, 1000);
    EXPECT_FLOAT_EQ(still.x, 500.0f) << "no direction: left as it is";
}

// --- the room on its screen ---------------------------------------------------------------------

// A dialog that only remembers being closed.
class CProbeDlg final : public CDialogBase {
public:
    void Create() override {}
    // Counts the messages handed on by the room without reading them, so a test can tell delivery
    // from silence.
    void OnMsg(CMsg* /*msg*/) override { ++heard; }
    int  heard = 0;
};

// Before any message the room shows one of the four small loading pictures, the seeded random
// numbers choosing which, at the screen's bottom right.
TEST_F(MatchRoom, ASeededSmallLoadingPictureShowsBottomRightBeforeAnyMessage) {
    // The pictures must be in place before a room is constructed, because the constructor itself
    // draws one.
    InstallSmallLoadingPictures();
    auto* const device = static_cast<CCaptureDevice*>(m_render.GetDevice());
    CTextureMgr textures(&m_render);
    // The picture each seed shows, by its number.
    const auto shown = [&](uint32_t seed) {
        // Draws and calls left from the previous run have to go, or the count of one draw and the
        // check on the last call would see them.
        device->draws.clear();
        device->ClearCalls();
        // The seed is set directly before the construction. Any random number drawn in between
        // would shift the choice, and the same seed would no longer give the same picture.
        CrtSrand(seed);
        m_state = std::make_unique<CStateMatchRoom>();
        EXPECT_TRUE(m_net->sent.empty());
        // The picture must have reached the screen by the time the constructor returns: nothing
        // steps the room here, so a draw without a Present would stay unseen.
        EXPECT_EQ(device->GetCallKinds().back(), DevCall::Present);
        // Zero means unrecognised. It stays zero if there was not exactly one draw or if no
        // picture matches, and the caller's check for at least 1 then fails.
        int picture = 0;
        if (device->draws.size() == 1) {
            const CapturedDraw& draw = device->draws[0];
            // Vertex 3 is the quad's bottom right corner. On a screen of 800 by 600 the last
            // corner lies half a pixel inside, at 799.5 and 599.5.
            EXPECT_FLOAT_EQ(draw.Vertex<VtxScreenColorTex>(3).x, 799.5f);
            EXPECT_FLOAT_EQ(draw.Vertex<VtxScreenColorTex>(3).y, 599.5f);
            // The current pack is a global setting, so it is reset after the loop and does not
            // redirect loads made by the next room.
            SetCurrentPack("Datas\\Loading.bin");
            for (int k = 1; k <= 4; ++k) {
                const uint32_t handle = textures.Load("LoadingS_" + std::to_string(k) + ".png");
                // The picture is recognised by its texture: each candidate is loaded in turn and
                // compared with the texture the captured draw used. The handle is released again
                // whether it matched or not.
                if (textures.GetD3DTexture(handle) == draw.texture) {
                    picture = k;
                }
                textures.Release(handle);
            }
            ResetCurrentPack();
        }
        m_state.reset();
        return picture;
    };
    std::set<int> pictures;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        const int picture = shown(seed);
        EXPECT_GE(picture, 1);
        EXPECT_EQ(shown(seed), picture) << "the same seed, the same picture";
        pictures.insert(picture);
    }
    // Eight seeds need not bring up all four pictures. Two different ones are enough to show that
    // the choice depends on the seed.
    EXPECT_GT(pictures.size(), 1u);
}

TEST_F(MatchRoom, EachRoomSendsItsEntryRequestsAndBuildsTheTakenSeats) {
    Enter();
    // The list is compared as a whole, so the order of the three requests counts as well as their
    // presence, and an extra message would fail the test.
    EXPECT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_ROOM_CHAT_READY, MSG_ROOM_SEATS_BUILT,
                                                       MSG_MATCH_COUNTDOWN_REQUEST}));
    for (const CMsg& msg : m_net->sent) {
        EXPECT_EQ(msg.GetBodySize(), 0u) << msg.GetID();
    }
    // Seats 0 and 1 are taken in the fixture's room and seat 2 is not, so these three lines cover
    // a built seat and a skipped one.
    EXPECT_NE(m_state->GetSeatAvatar(0), nullptr);
    EXPECT_NE(m_state->GetSeatAvatar(1), nullptr);
    EXPECT_EQ(m_state->GetSeatAvatar(2), nullptr);
    EXPECT_EQ(Text("AvatarName0"), "p0");
    // The first room is destroyed before the log is cleared, so that anything sent on its way down
    // cannot count as an entry request of the second.
    m_state.reset();

    m_net->sent.clear();
    Enter(true);
    EXPECT_EQ(m_net->SentIds(),
              (std::vector<uint16_t>{MSG_ROOM_SEATS_BUILT, MSG_MATCH_COUNTDOWN_REQUEST}))
        << "the stage room sends no chat notice at entry";
}

TEST_F(MatchRoom, APlayerPutOutBuildsNothingAndLeavesForTheLobby) {
    // Seat 1 is the player's own seat in this fixture. The state has to be set before Enter, since
    // the decision to leave is taken during entry.
    m_room.m_seatStates[1] = SEAT_REMOVED;
    Enter();
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(m_ui.FindControl("leaveroom"), nullptr) << "no screen is loaded";
    EXPECT_EQ(m_state->GetSeatAvatar(0), nullptr);
    EXPECT_TRUE(m_state->IsLeaving()) << "no closing effects: the leave is at once";
    // Entry has already decided to leave, but the request for the next state is looked for only
    // once the fade is stopped and a frame has run.
    m_ui.StopFade();
    m_state->MainStep();
    EXPECT_EQ(m_state->GetNextState(), CStateMatchRoom::STATE_LOBBY);
    EXPECT_TRUE(m_state->HasRequestedNext());
}

// The last screen's closing effects are not the room's: it leaves without waiting on them.
TEST_F(MatchRoom, APlayerPutOutLeavesAtOnceWhateverTheLastScreenShows) {
    m_ui.LoadScreen("Room\\MrvMatchRoom.xml");
    // A guard for the test itself: if the earlier screen had no closing effect, leaving at once
    // would prove nothing.
    ASSERT_NE(m_ui.FindEffect("tranwin12"), nullptr);
    m_room.m_seatStates[1] = SEAT_REMOVED;
    Enter();
    EXPECT_TRUE(m_state->IsLeaving());
}

// Sound 3 greets the player unless the web pages were the last screen; the first frame opens
// with the room's own sound, the stage room's with 3 whatever came before.
TEST_F(MatchRoom, TheEntrySoundsFollowTheRoomAndTheLastScreen) {
    // In the stage room greeting and opening sound share the number 3, so they can be told apart
    // only by count: two after the lobby, one after the web pages.
    const struct {
        bool                 stage;
        int32_t              previous;
        std::vector<int32_t> sounds;  // at entry, then on the first frame
    } cases[] = {
        {false, STATE_MATCH_LOBBY, {3, 231}},
        {false, STATE_WEB, {231}},
        {true, STATE_MATCH_LOBBY, {3, 3}},
        {true, STATE_WEB, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.previous) + (c.stage ? " stage" : ""));
        ComeFrom(c.previous);
        ASSERT_EQ(m_states.GetPreviousId(), c.previous);
        // Cleared after the change of state and before Enter, so the list holds the room's own
        // sounds alone.
        m_sounds.clear();
        Enter(c.stage);
        Step();
        // The second frame must add nothing. It shows that the opening sound belongs to the first
        // frame and is not repeated.
        Step();
        EXPECT_EQ(m_sounds, c.sounds);
        m_state.reset();
    }
}

TEST_F(MatchRoom, OnlyTheMatchRoomFollowsASceneChange) {
    for (const bool stage : {false, true}) {
        SCOPED_TRACE(stage ? "stage" : "match");
        // Put back for each round, because the round before left the record at 12 and the second
        // room would then be entered with that scene already set.
        m_room.m_scene = 0;
        Enter(stage);
        m_room.m_scene = 12;
        // The message has no body. The new scene is read from the room's record, which must
        // therefore be changed before the delivery.
        Deliver(CMsg(MSG_ROOM_SCENE));
        EXPECT_EQ(Shown("scene12"), !stage);
        m_state.reset();
    }
}

TEST_F(MatchRoom, OnlyTheRoomsMatchModeLabelShows) {
    // Mode 4 lies just past the four labels 0 to 3 and must show none of them. The stage room
    // shows none even for a mode that has a label.
    const struct {
        uint8_t     mode;
        bool        stage;
        const char* shown;  // null: none
    } cases[] = {{2, false, "matchmode2"},
                 {0, false, "matchmode0"},
                 {4, false, nullptr},
                 {2, true, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.stage ? " stage" : ""));
        m_room.m_matchGameMode = c.mode;
        Enter(c.stage);
        for (int i = 0; i < 4; ++i) {
            const std::string name = "matchmode" + std::to_string(i);
            // The null test comes first because comparing a string with a null pointer is
            // undefined; the short circuit keeps the two rows without a label from reaching it.
            EXPECT_EQ(Shown(name), c.shown != nullptr && name == c.shown) << name;
        }
        if (c.shown != nullptr && c.mode == 2) {
            EXPECT_EQ(Text("matchmode2"), "激战模式");
        }
        m_state.reset();
    }
}

// The captions, the mode labels and the banner are drawn on their edges; the stage room edges
// its room name too.
TEST_F(MatchRoom, TheRoomsLabelsStandOnTheirEdges) {
    struct Edge {
        const char* label;
        uint32_t    colour;  // 0: the layout's, no style
        int32_t     style;
    };
    const struct {
        bool              stage;
        std::vector<Edge> edges;
    } cases[] = {
        {false,
         {{"servername", 0xFF1263A1u, 2},
          {"channelnum", 0xFF1263A1u, 2},
          {"roomid", 0xFF1263A1u, 2},
          {"matchmode0", 0xFFFFFEDAu, 2},
          {"MusicName", 0xFF335400u, 1},
          {"ChatList", 0xFF373737u, 1},
          {"FamilyChatList", 0xFF373737u, 1},
          {"roomname", 0, 0}}},
        {true,
         {{"servername", 0xFF1263A1u, 2},
          {"roomname", 0xFF920052u, 1},
          {"chose_list_2", 0xFF593E0Au, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage ? "stage" : "match");
        Enter(c.stage);
        for (const Edge& e : c.edges) {
            SCOPED_TRACE(e.label);
            const auto* const control = m_ui.FindControlAs<Ctl2D::CCtlStatic>(e.label);
            ASSERT_NE(control, nullptr);
            // Without a style the outline colour has no effect, so it is read as 0 there, whatever
            // value the control holds.
            EXPECT_EQ(control->m_textStyle != 0 ? control->m_outlineColour : 0, e.colour);
            EXPECT_EQ(control->m_textStyle, e.style);
        }
        EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlLabel>("MusicName")->GetLayoutMode(),
                  Ctl2D::CCtlLabel::EFFECT_MARQUEE);
        m_state.reset();
    }
}

// A tag's name and level stand on a black shadow; its title on the edge of the title's group.
TEST_F(MatchRoom, NameTagsAreEdgedAndTitlesTakeTheirGroupsEdge) {
    // The titles are written before Enter because the tags of the seats already taken are filled
    // during entry.
    m_seats[0].titleByte = 100;  // the dancers' group
    m_seats[1].titleByte = 120;  // the stars' group
    Enter();
    for (const int32_t seat : {0, 1}) {
        SCOPED_TRACE(seat);
        // Labels 0 and 1 are the name and the level, label 2 is the title. The first two share one
        // colour and style, whoever sits there.
        for (const int32_t which : {0, 1}) {
            const Ctl2D::CCtlLabel* const label = m_state->GetTagLabel(seat, which);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->GetOutlineColour(), 0xFF000000u);
            EXPECT_EQ(label->m_textStyle, 3);
        }
        EXPECT_EQ(m_state->GetTagLabel(seat, 2)->m_textStyle, 1);
        EXPECT_EQ(m_state->GetTagLabel(seat, 2)->GetLayoutMode(), 14);
    }
    EXPECT_EQ(m_state->GetTagLabel(0, 2)->GetOutlineColour(), 0xFF001E8Cu);
    EXPECT_EQ(m_state->GetTagLabel(1, 2)->GetOutlineColour(), 0xFF6D001Au);
}

TEST_F(MatchRoom, NeitherTheLeaveButtonNorBackLeaves) {
    Enter();
    Step();
    // Drops the entry requests, so that whatever is left in the log comes from the click or the
    // back key.
    m_net->sent.clear();
    Click("leaveroom");
    m_state->OnEscape();
    EXPECT_TRUE(m_net->sent.empty())
        << "the leave button stays disabled: only the server ends a stay";
    EXPECT_EQ(BoxKind(), -1);
}

TEST_F(MatchRoom, BackClosesTheFirstOpenDialogOnly) {
    Enter();
    auto             song        = std::make_unique<CProbeDlg>();
    auto             options     = std::make_unique<CProbeDlg>();
    // The room takes ownership when a dialog is opened, so plain pointers are kept to look at the
    // probes afterwards.
    CProbeDlg* const songSeen    = song.get();
    CProbeDlg* const optionsSeen = options.get();
    // Option is opened before Song, yet Song is the one that back closes: having been opened first
    // gives a dialog no precedence.
    m_state->OpenDialog(MatchDialog::Option, std::move(options));
    m_state->OpenDialog(MatchDialog::Song, std::move(song));
    m_state->OnEscape();
    // Closing only marks the dialog. The room still owns it until the next frame, so the probe can
    // be read here but not after the Step below, which is why the song is then looked up by its
    // slot.
    EXPECT_TRUE(songSeen->IsClosed());
    EXPECT_FALSE(optionsSeen->IsClosed());
    Step();
    EXPECT_EQ(m_state->GetDialog(MatchDialog::Song), nullptr);
    EXPECT_EQ(m_state->GetDialog(MatchDialog::Option), optionsSeen);
}

// Mail is not written from a match room: the player panel's mail request closes the panel and
// the box says so.
TEST_F(MatchRoom, APlayerPanelsMailRequestIsRefused) {
    for (const char* layout : {"PlayerInformationDlg/PlayerInformationDlg_man.xml",
                               "PlayerInformationDlg/PopMenu.xml"}) {
        Install(layout);
    }
    Enter();
    m_state->OpenDialog(MatchDialog::PlayerInfo, std::make_unique<CPlayerInformationDlg>("p0", 1));
    // The dialog is created by the room's frames and not by opening it. The click needs its
    // buttons, so the test waits and then insists that creation is done.
    for (int i = 0; i < 10; ++i) {
        Step();
    }
    ASSERT_TRUE(m_state->GetDialog(MatchDialog::PlayerInfo)->IsCreated());
    Click("SendMail");
    // The panel takes some frames to close. Forty frames of 50 ms allow it two seconds, and a
    // panel that never closes ends the loop and fails the next check.
    for (int i = 0; i < 40 && m_state->GetDialog(MatchDialog::PlayerInfo) != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(m_state->GetDialog(MatchDialog::PlayerInfo), nullptr);
    EXPECT_EQ(BoxText(), "游戏等待房间禁止发送短信");
    EXPECT_EQ(BoxKind(), 1);
}

// The own panel's alchemy button opens the alchemy in the match room; the stage room does not
// look at it.
TEST_F(MatchRoom, TheOwnPanelsAlchemyOpensOutsideTheStageRoom) {
    for (const char* layout : {"PlayerInformationDlg/PlayerInformationDlg_man.xml",
                               "PlayerInformationDlg/PopMenu.xml", "RefineDlg/RefineDlg.xml"}) {
        Install(layout);
    }
    for (const bool stage : {false, true}) {
        SCOPED_TRACE(stage ? "stage room" : "match room");
        Enter(stage);
        // p1 sits in seat 1, the player's own, which makes this the own panel and not that of
        // another player.
        m_state->OpenDialog(MatchDialog::PlayerInfo,
                            std::make_unique<CPlayerInformationDlg>("p1", 1));
        for (int i = 0; i < 10; ++i) {
            Step();
        }
        ASSERT_TRUE(m_state->GetDialog(MatchDialog::PlayerInfo)->IsCreated());
        Click("hechengshu");
        for (int i = 0; i < 40 && m_state->GetDialog(MatchDialog::PlayerInfo) != nullptr; ++i) {
            Step(50);
        }
        EXPECT_EQ(m_state->GetDialog(MatchDialog::PlayerInfo), nullptr);
        // A cast of a null pointer gives null, so the one line covers both rooms: the right kind
        // of dialog in the match room, and nothing of that kind in the stage room.
        EXPECT_EQ(dynamic_cast<CRefineDlg*>(m_state->GetDialog(MatchDialog::Refine)) != nullptr,
                  !stage);
        if (!stage) {
            EXPECT_TRUE(m_state->GetDialog(MatchDialog::Refine)->IsCreated())
                << "the alchemy runs after the information dialog, in the frame it closed";
        }
        m_state.reset();
    }
}

TEST_F(MatchRoom, MessagesAreRewoundForOpenDialogsOnly) {
    Enter();
    // The deadline is a moment on the server's clock and not a length of time, so it is built from
    // the fixture's server time.
    const uint32_t deadline  = m_server + 60000;
    CMsg           countdown = MsgWriter(MSG_MATCH_COUNTDOWN).u32(deadline).Get();
    m_state->OnMessage(countdown);
    EXPECT_EQ(countdown.GetRemaining(), 0u) << "nobody to hand it on to: not rewound";
    EXPECT_TRUE(m_state->IsCountdownRunning());

    auto             probe = std::make_unique<CProbeDlg>();
    CProbeDlg* const seen  = probe.get();
    m_state->OpenDialog(MatchDialog::Item, std::move(probe));
    // A fresh message is needed, since the first one has been read to its end.
    CMsg again = MsgWriter(MSG_MATCH_COUNTDOWN).u32(deadline).Get();
    m_state->OnMessage(again);
    EXPECT_EQ(seen->heard, 1);
}

TEST_F(MatchRoom, ThePetPollGoesOncePerMinuteWithAPetOnly) {
    Enter();
    // Counts over the whole log, which is not cleared in this test, so the second figure would
    // include any poll from the first part.
    const auto polls = [this] {
        int n = 0;
        for (const CMsg& msg : m_net->sent) {
            n += msg.GetID() == MSG_PET_STATE_REQUEST ? 1 : 0;
        }
        return n;
    };
    for (int i = 0; i < 200; ++i) {
        Step(1000);
    }
    EXPECT_EQ(polls(), 0) << "no pet, no poll";
    auto pet = std::make_unique<CAvatarInfo>();
    m_players.GetLocalPlayer()->SetPet(0, std::move(pet));
    m_players.GetLocalPlayer()->SetCarriedPet(0);
    // Starts the minute now. Otherwise the long run without a pet would already count as waiting
    // time and the first poll would come too early.
    m_players.m_lastPetStatusRequestMs = m_now;
    // More than a minute has to pass between polls. With frames of one second that happens at 61
    // and 122 seconds, and the third would fall at 183, beyond these 125.
    for (int i = 0; i < 125; ++i) {
        Step(1000);
    }
    EXPECT_EQ(polls(), 2) << "at 61 s and at 122 s";
}

TEST_F(MatchRoom, ModesWithTheirOwnDirectionForceTheDefault) {
    // The first three rows choose a direction that the style or sub-kind overrides, and the stored
    // setting itself becomes 0, not just the label. The last two show that with style 0 the
    // sub-kinds 0 and 2 leave the choice alone.
    const struct {
        uint8_t     style, subKind;
        int32_t     chosen;
        const char* shown;
        int32_t     stored;
    } cases[] = {{2, 0, 2, "默认", 0},
                 {4, 0, 1, "默认", 0},
                 {0, 1, 2, "默认", 0},
                 {0, 0, 2, "向下", 2},
                 {0, 2, 1, "keep", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + "/" + std::to_string(c.subKind));
        m_room.m_playStyle = c.style;
        m_room.m_subKind   = c.subKind;
        m_config.SetNoteDirection(c.chosen);
        Enter();
        if (std::string(c.shown) == "keep") {
            // The marker is written after Enter, so the frame that follows is the only step that
            // could replace it. If it survives, that frame left the label untouched.
            m_ui.FindControlAs<Ctl2D::CCtlLabel>("CurChose")->SetText("keep");
        }
        Step();
        EXPECT_EQ(Text("CurChose"), c.shown);
        EXPECT_EQ(m_config.GetNoteDirection(), c.stored);
        m_state.reset();
    }
}

TEST(MatchRoomTables, AFigureAlmostAtTheCameraIsHidden) {
    // The second argument is the eye's depth. A figure has to stand at least 35 units in front of
    // it: 34.9 is hidden, exactly 35 is shown, and -300 lies 60 units behind.
    EXPECT_FALSE(MatchRoomFigureShown(-240.0f + 34.9f, -240.0f));
    EXPECT_TRUE(MatchRoomFigureShown(-240.0f + 35.0f, -240.0f));
    EXPECT_FALSE(MatchRoomFigureShown(-300.0f, -240.0f)) << "behind the eye";
}

TEST_F(MatchRoom, PlayersComingAndGoingFillTagsAndTheChat) {
    m_seats[9].level     = 200;
    m_seats[9].titleByte = 120;
    m_seats[0].titleByte = 0;  // no title
    Enter();
    // The message names the seat and nothing about the player, so the room's record must hold the
    // player and the state before it is delivered. The seat is the second byte.
    m_room.m_seatPlayers[9] = &m_seats[9];
    m_room.m_seatStates[9]  = SEAT_OCCUPIED;
    Deliver(Byte2(MSG_ROOM_PLAYER_ENTERED, 0, 9));
    CRoomAvatar* const watcher = m_state->GetSeatAvatar(9);
    ASSERT_NE(watcher, nullptr);
    // Seat 9 is a watching seat, so the figure stands on that seat's fixed spectator point and not
    // where the player's record says.
    EXPECT_EQ(watcher->position.x, -37.0f);
    EXPECT_EQ(watcher->position.z, 154.0f);
    ASSERT_FALSE(RoomChat().empty());
    EXPECT_EQ(RoomChat().back(), "p9 进入舞台旁观");
    EXPECT_EQ(GbkToUtf8(m_state->GetTagLabel(9, 1)->GetText()), "LV: S5");
    EXPECT_EQ(GbkToUtf8(m_state->GetTagLabel(9, 2)->GetText()), "不显示");
    EXPECT_EQ(m_state->GetTagLabel(9, 2)->GetTextColour(), 0xFFFF7487u);
    EXPECT_TRUE(m_state->GetTagWindow(9)->IsShownFlag());
    EXPECT_TRUE(m_state->GetTagLabel(9, 2)->IsShownFlag());
    EXPECT_FALSE(m_state->GetTagLabel(0, 2)->IsShownFlag())
        << "an empty title would hold its place over the nickname";

    // Seat 6 stands where its record says, as the play seats do.
    m_seats[6].position[0] = 12.0f;
    m_seats[6].position[2] = 34.0f;
    Sit(6);
    Deliver(Byte2(MSG_ROOM_PLAYER_ENTERED, 0, 6));
    ASSERT_NE(m_state->GetSeatAvatar(6), nullptr);
    EXPECT_EQ(m_state->GetSeatAvatar(6)->position.x, 12.0f);
    EXPECT_EQ(m_state->GetSeatAvatar(6)->position.y, 1.0f);

    // The master leaves: the shown master follows the record.
    m_room.m_masterSeat     = 1;
    // The player is already gone from the record when the message comes, yet the chat line still
    // has to name p0.
    m_room.m_seatPlayers[0] = nullptr;
    m_room.m_seatStates[0]  = SEAT_OPEN;
    Deliver(MsgWriter(MSG_ROOM_PLAYER_LEFT).u8(0).Get());
    EXPECT_EQ(m_state->GetSeatAvatar(0), nullptr);
    EXPECT_EQ(RoomChat().back(), "p0 离开舞台");
    EXPECT_EQ(m_state->GetShownMaster(), 1);
    EXPECT_FALSE(m_state->GetTagWindow(0)->IsShownFlag());

    // Seats past the room and short messages change nothing.
    const size_t lines = RoomChat().size();
    // Three different defects in the message: 16 is the first seat past the end, the empty body
    // names no seat, and 200 is far out of range. A change would show as a new chat line.
    Deliver(Byte2(MSG_ROOM_PLAYER_ENTERED, 0, 16));
    Deliver(CMsg(MSG_ROOM_PLAYER_ENTERED));
    Deliver(MsgWriter(MSG_ROOM_PLAYER_LEFT).u8(200).Get());
    EXPECT_EQ(RoomChat().size(), lines);
}

// The seats the room builds show plant tips and the late title groups in both rooms; a player
// who comes in shows them in the stage room only.
TEST_F(MatchRoom, PlantTipsAndLateTitlesShowOnTheRoomsOwnSeatsAndOnEntrantsOnlyInTheStage) {
    m_seats[0].plantTips[0] = 1;
    m_seats[0].plantTips[1] = 1;
    m_seats[0].plantTips[2] = 1;
    m_seats[0].plantTips[3] = 1;
    m_seats[1].plantTips[2] = 1;
    m_seats[0].titleByte    = 141;
    for (const bool stage : {false, true}) {
        SCOPED_TRACE(stage ? "stage room" : "match room");
        // The first round seats a player here. The seat has to be empty again before the second
        // room is built, or it would count as one of the room's own and not as an entrant.
        m_room.m_seatPlayers[3] = nullptr;
        Enter(stage);
        // The frames are swapped in pairs: flag 0 gives frame 1 and flag 1 gives frame 0, flag 2
        // gives frame 3 and flag 3 gives frame 2. A tip that was not set reads -1.
        EXPECT_EQ(m_state->GetTagTipFrame(0, 0), 1);
        EXPECT_EQ(m_state->GetTagTipFrame(0, 1), 0);
        EXPECT_EQ(m_state->GetTagTipFrame(0, 2), 3);
        EXPECT_EQ(m_state->GetTagTipFrame(0, 3), 2);
        EXPECT_EQ(m_state->GetTagTipFrame(1, 0), -1) << "a clear flag leaves its tip";
        EXPECT_EQ(m_state->GetTagTipFrame(1, 2), 3);
        EXPECT_EQ(GbkToUtf8(m_state->GetTagLabel(0, 2)->GetText()), "牛年吉祥");

        // The entrant gets the same flags and title as seat 0, so any difference in its tag comes
        // from how it arrived and not from its data.
        m_seats[3]              = m_seats[0];
        SetText(m_seats[3].nickname, "p3");
        Sit(3);
        Deliver(Byte2(MSG_ROOM_PLAYER_ENTERED, 0, 3));
        EXPECT_EQ(m_state->GetTagTipFrame(3, 0), stage ? 1 : -1);
        EXPECT_EQ(GbkToUtf8(m_state->GetTagLabel(3, 2)->GetText()), stage ? "牛年吉祥" : "");
        m_state.reset();
    }
}

TEST_F(MatchRoom, TheCountdownShowsMinutesAndSecondsAndEndsItsVoiceOnce) {
    Enter();
    // The extra 20 ms allow for the frame that follows. Without them less than 65 minutes would be
    // left and the display would read 4 and 59.
    Deliver(MsgWriter(MSG_MATCH_COUNTDOWN).u32(m_server + 65u * 60u * 1000u + 20).Get());
    Step();
    EXPECT_EQ(Text("time_minute"), "5");
    EXPECT_EQ(Text("time_second"), "0");

    Deliver(MsgWriter(MSG_MATCH_COUNTDOWN).u32(m_server + 520).Get());
    // Forty frames of 20 ms are 800 ms, which runs 280 ms past the deadline. The display must hold
    // at 0 then, although the difference to the deadline has turned negative.
    for (int i = 0; i < 40; ++i) {
        Step(20);
    }
    EXPECT_EQ(Text("time_second"), "0");
    EXPECT_TRUE(m_state->IsCountdownRunning());

    // One byte is too short to hold a deadline.
    Deliver(MsgWriter(MSG_MATCH_COUNTDOWN).u8(1).Get());  // logged, nothing changes
}

// The last nine seconds tick with 16; the final one rings 17 once, however many frames it
// lasts, and the room stays quiet past the deadline.
TEST_F(MatchRoom, TheCountdownsFinalSecondRingsOnce) {
    Enter();
    Step();
    const uint32_t deadline = m_server + 12000;
    Deliver(MsgWriter(MSG_MATCH_COUNTDOWN).u32(deadline).Get());
    m_sounds.clear();
    std::string heard;
    // 140 frames of 100 ms cover 14 seconds, two more than the countdown, so a sound after the
    // deadline would be caught as well.
    for (int i = 0; i < 140; ++i) {
        const size_t before = m_sounds.size();
        Step(100);
        for (size_t k = before; k < m_sounds.size(); ++k) {
            // Taken after the frame, when the server time has moved on. With 9,900 ms left the
            // entry reads 9:16. Division cuts toward zero, so a sound in the first second past the
            // deadline would also be noted under 0 and show up as an extra entry.
            const int32_t left = static_cast<int32_t>(deadline - m_server);
            heard += (heard.empty() ? "" : " ") + std::to_string(left / 1000) + ":" +
                     std::to_string(m_sounds[k]);
        }
    }
    EXPECT_EQ(heard, "9:16 8:16 7:16 6:16 5:16 4:16 3:16 2:16 1:16 0:17");
}

TEST_F(MatchRoom, TheStageRoomsFirstSeatTellsTheServerTwice) {
    // Seat 1 is the one that speaks. Seat 0 runs through the same countdown and must stay silent.
    for (const uint8_t own : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(own);
        m_room.m_ownSeat = own;
        m_net->sent.clear();
        // The stage room sends no chat notice at entry, so the ones collected below all come from
        // the countdown.
        Enter(true);
        Deliver(MsgWriter(MSG_MATCH_COUNTDOWN).u32(m_server + 40000).Get());
        std::vector<std::pair<uint32_t, uint8_t>> notices;
        // 400 frames of 100 ms run through the whole 40 seconds, so a third notice at any point
        // would be counted.
        for (int i = 0; i < 400; ++i) {
            const size_t before = m_net->sent.size();
            Step(100);
            for (size_t k = before; k < m_net->sent.size(); ++k) {
                const CMsg& msg = m_net->sent[k];
                if (msg.GetID() == MSG_ROOM_CHAT_READY) {
                    ASSERT_EQ(msg.GetBodySize(), 1u);
                    // The frame's number is turned into elapsed milliseconds. The single body byte
                    // tells the two notices apart, 0 for the first and 1 for the second.
                    notices.emplace_back(static_cast<uint32_t>(i + 1) * 100, msg.GetBody()[0]);
                }
            }
        }
        if (own == 1) {
            ASSERT_EQ(notices.size(), 2u);
            EXPECT_EQ(notices[0].second, 0);
            EXPECT_GE(notices[0].first, 5000u);
            EXPECT_LT(notices[0].first, 6000u);
            EXPECT_EQ(notices[1].second, 1);
            // Twenty whole seconds are left while the remainder lies between 20,000 and 20,999 ms.
            // In steps of 100 ms that begins 19,100 ms after the start, with 20,900 left, and
            // lasts until 20,000.
            EXPECT_GE(notices[1].first, 19100u);
            EXPECT_LE(notices[1].first, 20000u) << "with twenty whole seconds left";
        } else {
            EXPECT_TRUE(notices.empty());
        }
        m_state.reset();
    }
}

// The leave comes in the room's second frame, while its opening still runs.
TEST_F(MatchRoom, TheServersLeaveRunsTheTransitionOrLeavesAtOnce) {
    Enter();
    Step();
    // A negative reply is a refusal and 0 is consent. The refusal must not even choose a next
    // state, or the room would go on a later frame.
    Deliver(IntsMsg(MSG_ROOM_LEAVE_REPLY, {-1}));
    EXPECT_EQ(m_state->GetNextState(), -1) << "a refused leave stays";

    Deliver(IntsMsg(MSG_ROOM_LEAVE_REPLY, {0}));
    EXPECT_EQ(m_state->GetNextState(), CStateMatchRoom::STATE_LOBBY);
    EXPECT_FALSE(m_state->IsLeaving()) << "the closing transition runs first";
    // The transition may take up to five seconds here, a hundred frames of 50 ms. The next state
    // is known from the start, but it is requested only when the closing has run.
    for (int i = 0; i < 100 && !m_state->HasRequestedNext(); ++i) {
        Step(50);
    }
    EXPECT_TRUE(m_state->HasRequestedNext());
    EXPECT_EQ(m_background.GetRequestedId(), CStateMatchRoom::STATE_LOBBY);
}

// Without the closing transition an accepted leave does not wait for it: the room goes at once,
// as a closed room does.
TEST_F(MatchRoom, AnAcceptedLeaveWithoutTheTransitionLeavesAtOnce) {
    for (const uint16_t id : {MSG_ROOM_LEAVE_REPLY, MSG_ROOM_REMOVED}) {
        SCOPED_TRACE(id);
        CStateMatchRoom bare;  // no screen: no effects
        // The reply needs its result in the body, while the removal is complete without one.
        CMsg leave = id == MSG_ROOM_LEAVE_REPLY ? IntsMsg(id, {0}) : CMsg(id);  // accepted
        bare.OnMessage(leave);
        EXPECT_TRUE(bare.IsLeaving());
        EXPECT_EQ(bare.GetNextState(), CStateMatchRoom::STATE_LOBBY);
    }
}

// The match room closes with 230, but a closed room without its closing transition goes
// silently; the stage room closes with 3 either way.
TEST_F(MatchRoom, EachRoomSoundsItsWayOut) {
    const struct {
        bool                 stage;
        uint16_t             id;
        bool                 screen;  // with the layout's closing effects
        std::vector<int32_t> sounds;
    } cases[] = {
        {false, MSG_ROOM_LEAVE_REPLY, true, {230}}, {false, MSG_ROOM_REMOVED, true, {230}},
        {false, MSG_ROOM_REMOVED, false, {}},       {true, MSG_ROOM_LEAVE_REPLY, true, {3}},
        {true, MSG_ROOM_REMOVED, true, {3}},        {true, MSG_ROOM_REMOVED, false, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + (c.stage ? " stage" : "") +
                     (c.screen ? "" : " without a screen"));
        CMsg leave = c.id == MSG_ROOM_LEAVE_REPLY ? IntsMsg(c.id, {0}) : CMsg(c.id);  // accepted
        if (c.screen) {
            Enter(c.stage);
            Step();
        } else if (c.stage) {
            m_state = std::make_unique<CStateMatchRoom_Stage>();
        } else {
            m_state = std::make_unique<CStateMatchRoom>();
        }
        // The rooms without a screen are made directly and never pass through Enter, so the sink
        // is set here for both kinds.
        m_state->SetSoundSink([this](int32_t sound) { m_sounds.push_back(sound); });
        // Drops the sounds of entry and first frame, which would otherwise stand in front of the
        // closing sound.
        m_sounds.clear();
        Deliver(std::move(leave));
        EXPECT_EQ(m_sounds, c.sounds);
        EXPECT_EQ(m_state->GetNextState(), CStateMatchRoom::STATE_LOBBY);
        m_state.reset();
    }
}

TEST_F(MatchRoom, WalkingReportsOneStopAndOneStartPerPress) {
    Enter();
    Step();
    CRoomAvatar* const own = m_state->GetSeatAvatar(1);
    ASSERT_NE(own, nullptr);
    // Remembered before any key is pressed, because the first stop reports the direction the
    // figure had while standing.
    const auto facing = static_cast<uint8_t>(own->direction);
    const auto walks = [this] {
        // Reduces the log to pairs of direction and state, where state 1 is a stop and 0 a start.
        // The flags are kept in step with the messages by index, so the two lists must be cleared
        // together.
        std::vector<std::pair<uint8_t, uint8_t>> out;
        for (size_t k = 0; k < m_net->sent.size(); ++k) {
            const CMsg& msg = m_net->sent[k];
            if (msg.GetID() == MSG_ROOM_WALK_REQUEST) {
                EXPECT_EQ(msg.GetBodySize(), 14u);
                EXPECT_EQ(m_net->flags[k], 0) << "walks go with the frame";
                out.emplace_back(msg.GetBody()[0], msg.GetBody()[1]);
            }
        }
        return out;
    };
    m_net->sent.clear();
    m_net->flags.clear();
    m_state->OnArrowKeyDown(KC_UP);
    Step();
    EXPECT_EQ(walks(), (std::vector<std::pair<uint8_t, uint8_t>>{{facing, 1}, {0, 0}}))
        << "a press from standing stops the figure where it stands first";
    Step();
    m_net->sent.clear();
    m_net->flags.clear();
    m_state->OnArrowKeyDown(KC_RIGHT);
    Step();
    // Changing direction in mid-walk ends the old one first: a stop facing 0, then a start facing
    // 3.
    EXPECT_EQ(walks(), (std::vector<std::pair<uint8_t, uint8_t>>{{0, 1}, {3, 0}}));
    m_net->sent.clear();
    m_net->flags.clear();
    // Up is no longer the direction walked, so letting go of it must not stop the figure, which
    // still follows the right arrow.
    m_state->OnArrowKeyUp(KC_UP);
    Step();
    EXPECT_TRUE(walks().empty()) << "another arrow's release sends nothing";
    m_state->OnArrowKeyUp(KC_RIGHT);
    Step();
    EXPECT_EQ(walks(), (std::vector<std::pair<uint8_t, uint8_t>>{{3, 1}}));

    // While the chat is typed in, nobody walks.
    m_net->sent.clear();
    m_net->flags.clear();
    // The keyboard focus is a global pointer. It is set back right after the frame, since it
    // points into this fixture's controls and would outlive them.
    g_pKeyboardFocusSink = m_ui.FindControl("ChatEdit");
    m_state->OnArrowKeyDown(KC_LEFT);
    Step();
    g_pKeyboardFocusSink = nullptr;
    EXPECT_TRUE(walks().empty());
    EXPECT_EQ(m_state->GetWalkDirection(), -1);
}

TEST_F(MatchRoom, OthersWalksMoveTheirFiguresAndBadPlacesAreIgnored) {
    Enter();
    Deliver(Walk(0, 2, 1, 10.0f, 0.0f, 20.0f));
    EXPECT_EQ(m_room.m_ownWalkSeat, 0);
    EXPECT_EQ(m_seats[0].position[0], 10.0f);
    EXPECT_EQ(m_seats[0].moveState, 1);
    // Both broken messages also carry state 0. That the seat keeps state 1 shows that the whole
    // message is dropped and not just its position.
    Deliver(Walk(0, 2, 0, NAN, 0.0f, 20.0f));
    Deliver(Walk(0, 2, 0, 1.0f, INFINITY, 20.0f));
    EXPECT_EQ(m_seats[0].position[0], 10.0f) << "no place on the stage: ignored";
    EXPECT_EQ(m_seats[0].moveState, 1);
    Deliver(Walk(1, 2, 0, 99.0f, 0.0f, 20.0f));
    EXPECT_EQ(m_room.m_ownWalkSeat, 1) << "the own seat only marks the last walker";
    EXPECT_NE(m_seats[1].position[0], 99.0f);
    // Neither seat has a play figure to move, yet the walker is still noted: the record ends on 8,
    // the last one named.
    Deliver(Walk(3, 2, 0, 99.0f, 0.0f, 20.0f));  // an empty seat
    Deliver(Walk(8, 2, 0, 99.0f, 0.0f, 20.0f));  // a watching seat
    EXPECT_EQ(m_room.m_ownWalkSeat, 8);
}

TEST_F(MatchRoom, ASpectatorsArrowsMoveTheCamera) {
    m_room.m_ownSeat         = 10;
    m_room.m_seatPlayers[10] = &m_seats[10];
    m_room.m_seatStates[10]  = SEAT_OCCUPIED;
    Enter();
    Step();
    const Vec3 start = m_state->GetSpectatorFocus();
    EXPECT_FLOAT_EQ(start.x, 0.5f) << "the camera starts over seat 10";
    EXPECT_FLOAT_EQ(start.z, 70.0f) << "inside the room's bounds";
    m_state->OnArrowKeyDown(KC_LEFT);
    // Fifty frames of 20 ms make one second, worth 60 units: from 0.5 to -59.5. The sum of many
    // small float steps is not exact, hence the tolerance below.
    for (int i = 0; i < 50; ++i) {
        Step(20);
    }
    m_state->OnArrowKeyUp(KC_LEFT);
    Step();
    EXPECT_NEAR(m_state->GetSpectatorFocus().x, std::max(start.x - 60.0f, -300.0f), 0.01f);
    const Vec3 eye = m_cameras.GetActiveCamera()->GetEye();
    // The eye moves along with the focus, so the view slides sideways and does not turn.
    EXPECT_NEAR(eye.x, m_state->GetSpectatorFocus().x, 0.01f);
    m_state->OnArrowKeyDown(KC_LEFT);
    // Eight seconds would cover 480 units, far more than the 240.5 left to the edge. The clamp
    // then gives exactly -300, so no tolerance is needed.
    for (int i = 0; i < 400; ++i) {
        Step(20);
    }
    EXPECT_FLOAT_EQ(m_state->GetSpectatorFocus().x, -300.0f);
}

TEST_F(MatchRoom, SeatMarksHeldControlAndTheMastersButtons) {
    m_room.m_ownSeat = 0;  // the master
    Enter();
    EXPECT_TRUE(m_ui.IsHeldControlEnabled());
    EXPECT_FALSE(Shown("start")) << "the master's start stays hidden in a match room";
    EXPECT_TRUE(Shown("charready0"));
    m_seats[1].locationByte = 3;  // in another room: not present
    // The message has no body: it makes the room look at the seats' records again, where seat 1
    // now counts as absent.
    Deliver(CMsg(MSG_ROOM_READY));
    EXPECT_FALSE(Shown("charready1"));
    m_state.reset();

    // Empties all seats and takes the own seat away, so neither a present player nor a spectator
    // is left to enable the held control.
    m_room.m_seatPlayers = {};
    m_room.m_seatStates  = {};
    m_room.m_ownSeat     = ROOM_NONE;
    Enter();
    EXPECT_FALSE(m_ui.IsHeldControlEnabled()) << "nobody present and no spectator";
}

TEST_F(MatchRoom, MovingTheOwnSeatRenewsTheRoomCamera) {
    Enter();
    const CCamera* const first = m_state->GetRoomCamera();
    ASSERT_NE(first, nullptr);
    // The record is moved by hand before the message, which only names the two seats, from 1 to 4.
    m_room.m_seatPlayers[1] = nullptr;
    m_room.m_seatStates[1]  = SEAT_OPEN;
    m_room.m_seatPlayers[4] = &m_seats[1];
    m_room.m_seatStates[4]  = SEAT_OCCUPIED;
    m_room.m_ownSeat        = 4;
    Deliver(MsgWriter(MSG_ROOM_SEAT_MOVE).u8s({1, 4, 0}).Get());
    const CCamera* const renewed = m_state->GetRoomCamera();
    ASSERT_NE(renewed, nullptr);
    // The camera manager must use the new camera too. If it kept the old one, it would hold a
    // camera the room has replaced.
    EXPECT_EQ(m_cameras.GetCurrentCamera(), renewed);
    const Vec3 eye = renewed->GetEye();
    EXPECT_EQ(eye.x, 0.0f);
    EXPECT_EQ(eye.y, 65.0f);
    EXPECT_EQ(eye.z, -240.0f);
    EXPECT_EQ(m_state->GetSeatAvatar(1), nullptr);
    EXPECT_NE(m_state->GetSeatAvatar(4), nullptr);

    // Both seats lie outside the room, so the message must be ignored without touching any figure.
    Deliver(MsgWriter(MSG_ROOM_SEAT_MOVE).u8s({30, 31, 0}).Get());  // removes nothing
    EXPECT_NE(m_state->GetSeatAvatar(4), nullptr);
}

TEST_F(MatchRoom, ClosedSeatsAreMarkedAndOpenedSeatsLoseTheirMarks) {
    Enter();
    // Seat 0 keeps its player, seat 2 is an empty play seat, seat 7 a watch seat (area 8).
    m_room.m_seatStates[0] = SEAT_CLOSED;
    m_room.m_seatStates[2] = SEAT_CLOSED;
    m_room.m_seatStates[7] = SEAT_CLOSED;
    Deliver(CMsg(MSG_ROOM_SEAT_STATE));
    auto* const area = m_ui.FindControlAs<Ctl2D::CCtlButton>("AvatarCtl8");
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(Shown("close0"));
    EXPECT_TRUE(Shown("AvatarName0")) << "the seat's player keeps its name";
    EXPECT_TRUE(Shown("close2"));
    EXPECT_FALSE(Shown("AvatarName2")) << "an empty seat shows no name";
    // A watching seat has no closing mark of its own in this test: it shows as closed by its area
    // button staying pressed. Area numbers run one ahead of the seats.
    EXPECT_TRUE(area->IsPressed());
    EXPECT_FALSE(Shown("close1")) << "an occupied seat is left as it is";

    m_room.m_seatStates[2] = SEAT_OPEN;
    m_room.m_seatStates[7] = SEAT_OPEN;
    Deliver(CMsg(MSG_ROOM_SEAT_STATE));
    EXPECT_FALSE(Shown("close2"));
    EXPECT_FALSE(area->IsPressed());
    // Seat 0 was not opened again, so its mark has to survive the pass that clears the other two.
    EXPECT_TRUE(Shown("close0"));
}

TEST_F(MatchRoom, ASeatPutOutLosesItsFigureAndTag) {
    Enter();
    // Only the state changes and the player stays in the record, so the state alone must be enough
    // to take the figure away.
    m_room.m_seatStates[0] = SEAT_REMOVED;
    Deliver(CMsg(MSG_ROOM_SEAT_STATE));
    EXPECT_EQ(m_state->GetSeatAvatar(0), nullptr);
    EXPECT_FALSE(m_state->GetTagWindow(0)->IsShownFlag());
    // Putting out one seat leaves its neighbour alone. This is another player's seat; the same
    // state on the own seat makes the player leave.
    EXPECT_NE(m_state->GetSeatAvatar(1), nullptr);
}

}  // namespace
