// The match's screen on the real UI manager with the sample data's layouts and pictures: each
// layout holds every control the match plays with, the note field and the chat placed by the
// note direction, the spectators and the mode panel, the stage's map, and the song's labels
// and banner brought in by the rounds and the start.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlSprite.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UITime.h"
#include "MatchWire.h"
#include "LayerChecks.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "avatar/Dancer.h"
#include "avatar/WingFlyEffect.h"
#include "gamedata/GameConfig.h"
#include "gamedata/GameLinks.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/FriendNameList.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "platform/LocalTime.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "system/CameraMgr.h"
#include "system/UIPicMgr.h"
#include "world/EffectMgr.h"

namespace {

// What every match layout holds, then what the normal and item layouts add, what show time adds
// and what the stage adds.
const std::vector<std::string>& CommonControls() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n{
            "s_musicname", "s_musiclevel",   "s_musicbpm",     "expression1",
            "chatmode",    "friendchatmode", "Familychatmode", "AudiLabel",
            "win2",        "normalgame",     "PKgame",         "lookerTitle",
            "musicname",   "musiclev",       "winchat",        "ChatSendButton",
            "ChatEdit",    "ChatList",       "magic_progress", "musictime",
            "ShortCutWin", "MusicAttr",      "winchat2",       "Playersandlookers"};
        for (int i = 0; i < 6; ++i) {
            for (const char* row : {"nick", "score"}) {
                n.push_back(row + std::to_string(i));
            }
            n.push_back("hp" + std::to_string(i) + "_progress");
        }
        for (int i = 0; i < 10; ++i) {
            n.push_back("looker" + std::to_string(i));
        }
        return n;
    }();
    return names;
}
const std::vector<std::string>  LIFE_CONTROLS{"myhp_progress", "HpEft_Progress", "MyFullHp",
                                             "MyHpBack",      "myscore",        "MyCurRank",
                                             "PlayerCount",   "WinMyHp"};
const std::vector<std::string>  SHOW_CONTROLS{"WinMyEnergy",
                                             "ShowTimeScore",
                                             "space",
                                             "EnergyLevel1",
                                             "EnergyLevel2",
                                             "EnergyLevel3",
                                             "EnergyEft1",
                                             "EnergyEft2",
                                             "EnergyEft3",
                                             "EnergyProgress1",
                                             "EnergyProgress2",
                                             "EnergyProgress3",
                                             "EnergyScore",
                                             "EnergyBonus",
                                             "WinMyEnergyLean",
                                             "Energylean",
                                             "X1",
                                             "X2",
                                             "X3",
                                             "EnergyLevel1lean",
                                             "EnergyLevel2lean",
                                             "EnergyLevel3lean",
                                             "light"};
const std::vector<std::string>  SHOW_EFFECTS{"Start1",
                                            "Start2",
                                            "TransShowTime1",
                                            "TransShowTime2",
                                            "Cirwin1",
                                            "Cirwin2",
                                            "CirShowTimeLean",
                                            "TransShowTimeLean1",
                                            "TransShowTimeLean2",
                                            "CirShowTimeLean1",
                                            "CirShowTimeLean2",
                                            "CirShowTimeLean3",
                                            "AlphaShowTimeLean"};
const std::vector<std::string>& StageControls() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n{"CurPlayer1Name",
                                   "CurPlayer2Name",
                                   "Stage_Me_Progress",
                                   "Stage_NPC_Progress",
                                   "stageprogresscenter",
                                   "touxiangL",
                                   "touxiangR",
                                   "Stage",
                                   "StageProgress",
                                   "WinMyEnergy",
                                   "MyCurRank",
                                   "PlayerCount",
                                   "WinMyHp"};
        for (int i = 1; i <= 10; ++i) {
            for (const char* step : {"stage_win", "item", "boom"}) {
                n.push_back(step + std::to_string(i));
            }
        }
        for (int i = 1; i <= 5; ++i) {
            n.push_back("BG_Stage" + std::to_string(i));
            n.push_back("BG_Stage" + std::to_string(i) + "_bg");
        }
        return n;
    }();
    return names;
}

class MatchScreenTest : public CNoticeFixture {
protected:
    MatchScreenTest() {
        for (const char* set : {"GamePlay/PlayNormal", "GamePlay/PlayShowTime",
                                "GamePlay/PlayMatchStage", "GamePlay/PlayItem", "Arrow"}) {
            PrepareSet(set);
        }
        for (const char* layout :
             {"GamePlay/PlayNormal/GamePlayNormalMatch.xml",
              "GamePlay/PlayShowTime/GamePlayShowTime.xml", "GamePlay/PlayItem/GamePlayItem.xml",
              "GamePlay/PlayMatchStage/MrvGamePlayMatchStage.xml"}) {
            PrepareLayout(layout);
        }
    }
    ~MatchScreenTest() override {
        state.reset();
        m_ui.ResetAllLayers();
        room.m_seatPlayers.fill(nullptr);
        for (auto& player : players) {
            player.reset();
        }
    }

    void SeatPlayer(uint8_t seat, const char* name) {
        players[seat] = std::make_unique<CPlayerInfo>();
        std::strncpy(players[seat]->nickname, name, sizeof players[seat]->nickname - 1);
        room.m_seatPlayers[seat] = players[seat].get();
    }
    CStateGameplayMatch& Build(MatchPlayRoom r, bool stage = false, bool load = true) {
        state.reset();
        m_ui.ResetAllLayers();
        if (stage) {
            state = std::make_unique<CStateGameplayMatch_Stage>(r);
        } else {
            state = std::make_unique<CStateGameplayMatch>(r, false);
        }
        if (load) {
            state->Load2DInterface();
        }
        return *state;
    }
    Ctl2D::CCtlEventSink* Control(const std::string& name) const {
        return g_pMrvUIMgr->FindControl(name);
    }
    bool Shown(const std::string& name) const {
        const Ctl2D::CCtlEventSink* const control = Control(name);
        return control != nullptr && control->IsShownFlag();
    }
    float Y(const std::string& name) const {
        const auto* const sprite = dynamic_cast<const Ctl2D::CCtlSprite*>(Control(name));
        return sprite != nullptr ? sprite->m_y : -1.0f;
    }
    std::string Text(const std::string& name) const {
        const auto* const label = dynamic_cast<const Ctl2D::CCtlLabel*>(Control(name));
        return label != nullptr ? std::string(label->GetText()) : "<none>";
    }

    // The match on its screen to its first round's count-in: the start moment is server time
    // 10000; `server` and `clock` drive the two clocks from there.
    CStateGameplayMatch& ToCountIn(MatchPlayRoom r, bool stage = false,
                                   const std::function<void()>& beforeStart = {}) {
        CStateGameplayMatch& match = Build(r, stage, false);
        MatchServices        svc;
        svc.now       = [this] { return clock; };
        svc.serverNow = [this] { return server; };
        svc.send      = [](CMsg&, int32_t) {};
        svc.loadRound = [this](uint8_t, const MatchRoundData&) {
            MatchRoundSong song;
            song.notes.fill(roundNotes);
            return std::optional<MatchRoundSong>(song);
        };
        svc.stepChart = [this](uint8_t, bool) { return chartDone; };
        if (withSetup) {
            svc.setup = [&match] { match.SetupMatch(); };
        }
        match.SetServices(std::move(svc));
        match.Load2DInterface();
        match.Initialize();
        match.MainStep();
        for (uint32_t round = 0; round < MATCH_ROUNDS; ++round) {
            MsgWriter data(MatchSongData(6 + round, 1));
            if (r.teamMode == 5) {
                data.u8(0);  // no item table
                data.u8(0);
            }
            DeliverToMatch(match, data.Get());
        }
        match.MainStep();
        DeliverToMatch(match, MatchReadyWithoutEvents());
        if (beforeStart) {
            beforeStart();
        }
        DeliverToMatch(match, MatchStartAt(kStartAt));
        EXPECT_EQ(match.GetPhase(), MATCH_PHASE_COUNT_IN);
        return match;
    }
    // A frame `t` ms after the start moment.
    void At(uint32_t t) {
        server = kStartAt + t;
        clock += 16;
        state->MainStep();
    }

    static constexpr uint32_t                    kStartAt = 10000;
    uint32_t                                     clock = 1000, server = 0;
    bool                                         chartDone  = false;
    bool                                         withSetup  = false;  // the match's own setup
    int32_t                                      roundNotes = 0;  // each round's, at each level
    CGameConfig                                  config;
    CRoomData                                    room;
    std::array<std::unique_ptr<CPlayerInfo>, 16> players;
    std::unique_ptr<CStateGameplayMatch>         state;
};

TEST_F(MatchScreenTest, EachLayoutHoldsEveryControlTheMatchPlaysWith) {
    struct Case {
        const char*                                  name;
        MatchPlayRoom                                room;
        bool                                         stage;
        const char*                                  layout;
        std::vector<const std::vector<std::string>*> controls;
    };
    MatchPlayRoom normal, show, items;
    show.showTime  = 1;
    items.teamMode = 5;
    const std::vector<std::string> itemControls{"itemavtar",
                                                "itemtimer_progress",
                                                "itemtimer_progress1",
                                                "ItemTimer1",
                                                "ItemTimer2",
                                                "TimeBack1",
                                                "TimeBack2",
                                                "itemtimer",
                                                "winitemgame",
                                                "winitem",
                                                "item0",
                                                "item5",
                                                "avttarget0",
                                                "avttarget5"};
    const Case                     cases[] = {
                            {"normal",
                             normal,
                             false,
                             "gameplay\\PlayNormal\\GamePlayNormalMatch.xml",
                             {&CommonControls(), &LIFE_CONTROLS}},
                            {"show time",
                             show,
                             false,
                             "gameplay\\PlayShowTime\\GamePlayShowTime.xml",
                             {&CommonControls(), &SHOW_CONTROLS}},
                            {"item battle",
                             items,
                             false,
                             "gameplay\\PlayItem\\GamePlayItem.xml",
                             {&CommonControls(), &LIFE_CONTROLS, &itemControls}},
                            {"stage",
                             normal,
                             true,
                             "GamePlay\\PlayMatchStage\\MrvGamePlayMatchStage.xml",
                             {&CommonControls(), &StageControls()}},
    };
    for (const Case& c : cases) {
        CStateGameplayMatch& match = Build(c.room, c.stage);
        ASSERT_NE(match.GetScreen(), nullptr) << c.name;
        EXPECT_EQ(match.GetScreen()->LayoutPath(), c.layout) << c.name;
        for (const auto* list : c.controls) {
            for (const std::string& control : *list) {
                EXPECT_NE(Control(control), nullptr) << c.name << ": " << control;
            }
        }
        if (c.room.showTime == 1) {
            for (const std::string& effect : SHOW_EFFECTS) {
                EXPECT_NE(g_pMrvUIMgr->FindEffect(effect), nullptr) << c.name << ": " << effect;
            }
        }
        // The tags: a window on each of the sixteen layers, hidden until a dancer stands.
        for (size_t i = 0; i < 16; ++i) {
            ASSERT_NE(match.GetScreen()->NameTag(i), nullptr) << c.name << " tag " << i;
            EXPECT_FALSE(match.GetScreen()->NameTag(i)->IsShownFlag()) << c.name << " tag " << i;
        }
    }
    // The stage's map starts empty: no step won, lost or awarded, each award its own frame.
    for (int i = 1; i <= 10; ++i) {
        for (const char* step : {"stage_win", "item", "boom"}) {
            EXPECT_FALSE(Shown(step + std::to_string(i))) << step << i;
        }
    }
    EXPECT_TRUE(Shown("Stage"));
    EXPECT_FALSE(Shown("WinMyEnergy"));
}

// The plain match's layout keeps the note field on the left whatever the player chose; the
// item battle's, the ShowTime's and the stage's keep the player's place. The chat then moves
// up with tilted notes always and with downward notes only off the left, and the stage's map
// and race move aside with it.
TEST_F(MatchScreenTest, TheNotePadAndTheChatFollowTheNoteDirection) {
    enum Layout : uint8_t { Plain, Stage, Items, Show };
    struct Case {
        uint8_t direction, pad;
        Layout  layout;
        uint8_t padAfter;
        bool    moved;
    } const cases[] = {
        {0, 1, Plain, 0, false}, {1, 1, Plain, 0, true},  {2, 1, Plain, 0, false},
        {2, 0, Plain, 0, false}, {2, 1, Stage, 1, true},  {2, 0, Stage, 0, false},
        {1, 0, Stage, 0, true},  {2, 1, Items, 1, true},  {0, 1, Items, 1, false},
        {2, 1, Show, 1, true},   {2, 0, Show, 0, false},
    };
    float stageAtRest = 0.0f;
    {
        config.SetNoteDirection(0);
        Build(MatchPlayRoom{}, true);
        stageAtRest = dynamic_cast<Ctl2D::CCtlSprite*>(Control("Stage"))->m_x;
    }
    for (const Case& c : cases) {
        MatchPlayRoom room;
        room.teamMode    = c.layout == Items ? 5 : 0;
        room.showTime    = c.layout == Show ? 1 : 0;
        const bool stage = c.layout == Stage;
        // Each layout's chat at rest, with upright notes.
        config.SetNoteDirection(0);
        Build(room, stage);
        const float chatAtRest = Y("chatmode");
        config.SetNoteDirection(c.direction);
        config.SetNotePadPos(c.pad);
        Build(room, stage);
        static constexpr const char* kLayouts[] = {"", " stage", " items", " show"};
        const std::string            name =
            std::to_string(c.direction) + "/" + std::to_string(c.pad) + kLayouts[c.layout];
        EXPECT_EQ(config.GetNotePadPos(), c.padAfter) << name;
        EXPECT_EQ(state->GetScreen()->GetSetup().notePadPos, c.padAfter) << name;
        EXPECT_EQ(Y("chatmode"), c.moved ? chatAtRest - 560.0f : chatAtRest) << name;
        if (stage) {
            const float x = dynamic_cast<Ctl2D::CCtlSprite*>(Control("Stage"))->m_x;
            EXPECT_EQ(x, c.moved ? stageAtRest - 250.0f : stageAtRest) << name;
        }
    }
}

// The match's own layouts leave the top row on the right free for the chat line the tilted
// note field lifts there, and stay clean with upright notes too.
TEST_F(MatchScreenTest, EachMatchLayoutLeavesTheTopRowFreeForTheTiltedChat) {
    for (const bool stage : {false, true}) {
        for (const uint8_t direction : {0, 1}) {
            const std::string name = std::string(stage ? "match_stage" : "match_normal") +
                                     ", direction " + std::to_string(direction);
            SCOPED_TRACE(name);
            config.SetNoteDirection(direction);
            config.SetNotePadPos(0);
            Build(MatchPlayRoom{}, stage);
            EXPECT_EQ(CheckLayers(name, {}, {}), std::vector<std::string>{});
        }
    }
}

// The item battle's attack timer stands where the notes leave room: its twin for tilted notes,
// its own panel for upright and downward ones; both bars start empty whatever the layout held.
TEST_F(MatchScreenTest, TheItemTimerShownIsTheOneTheNoteDirectionLeavesRoomFor) {
    const std::vector<std::string> upright{"ItemTimer1", "ItemTimer2", "itemtimer_progress"};
    const std::vector<std::string> tilted{"TimeBack1", "TimeBack2", "itemtimer_progress1"};
    MatchPlayRoom                  items;
    items.teamMode = 5;
    for (const uint8_t direction : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        config.SetNoteDirection(direction);
        Build(items);
        for (const std::string& name : upright) {
            EXPECT_EQ(Shown(name), direction != 1) << int(direction) << " " << name;
        }
        for (const std::string& name : tilted) {
            EXPECT_EQ(Shown(name), direction == 1) << int(direction) << " " << name;
        }
        for (const char* name : {"itemtimer_progress", "itemtimer_progress1"}) {
            const auto* const bar = dynamic_cast<const Ctl2D::CCtlProgressBar*>(Control(name));
            ASSERT_NE(bar, nullptr) << name;
            EXPECT_EQ(bar->GetPos(), 0) << int(direction) << " " << name;
        }
        EXPECT_TRUE(Shown("itemtimer"));
        EXPECT_FALSE(Shown("winitem")) << "the item panel waits for the round's start";
        EXPECT_FALSE(Shown("WinMyHp")) << "an item battle has no life gauge";
    }
}

TEST_F(MatchScreenTest, SpectatorsTheModePanelAndTheOwnSeatSetTheirPanels) {
    // No spectators: an empty list without its title; a plain match hides the PK head.
    SeatPlayer(0, "me");
    Build(MatchPlayRoom{});
    EXPECT_FALSE(Shown("lookerTitle"));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Text("looker" + std::to_string(i)), "") << i;
    }
    EXPECT_TRUE(Shown("normalgame"));
    EXPECT_FALSE(Shown("PKgame"));
    EXPECT_FALSE(Shown("AudiLabel"));

    // Two watchers in seat order; a PK match shows its own head; the own seat 9 watches.
    SeatPlayer(12, "second");
    SeatPlayer(7, "first");
    MatchPlayRoom pk;
    pk.teamMode = 1;
    pk.ownSeat  = 9;
    Build(pk);
    EXPECT_TRUE(Shown("lookerTitle"));
    EXPECT_EQ(Text("looker0"), "first");
    EXPECT_EQ(Text("looker1"), "second");
    EXPECT_EQ(Text("looker2"), "");
    EXPECT_FALSE(Shown("normalgame"));
    EXPECT_TRUE(Shown("PKgame"));
    EXPECT_TRUE(Shown("AudiLabel"));
}

// The rounds name the first song on the banner's labels; the server's start brings the banner
// in once, empties the seats' rows for the ranking and fills the life gauge.
TEST_F(MatchScreenTest, TheStartBringsTheBannerInOverTheFirstSong) {
    CStateGameplayMatch& match = Build(MatchPlayRoom{}, false, false);
    MatchServices        svc;
    uint32_t             clock = 1000;
    svc.now                    = [&clock] { return clock; };
    svc.serverNow              = [&clock] { return clock; };
    svc.send                   = [](CMsg&, int32_t) {};
    svc.loadRound              = [](uint8_t round, const MatchRoundData&) {
        MatchRoundSong song;
        song.name   = "song" + std::to_string(round);
        song.levels = {3, 5, 7};
        song.bpm    = 120.0f;
        return std::optional<MatchRoundSong>(song);
    };
    match.SetServices(std::move(svc));
    match.Load2DInterface();  // the screen's labels and banner join the services the test set
    match.MainStep();         // loading ends, round 0 is asked for
    for (uint32_t round = 0; round < MATCH_ROUNDS; ++round) {
        DeliverToMatch(match, MatchSongData(6 + round, 1));
    }
    EXPECT_EQ(Text("s_musicname"), "song0");
    EXPECT_EQ(Text("s_musiclevel"), "5");
    EXPECT_EQ(Text("s_musicbpm"), "120");
    EXPECT_EQ(Text("musicname"), "song0");
    EXPECT_FALSE(Shown("s_musicname"));
    match.MainStep();  // 2511
    DeliverToMatch(match, MatchReadyWithoutEvents());
    ASSERT_EQ(match.GetPhase(), MATCH_PHASE_READY);

    dynamic_cast<Ctl2D::CCtlLabel*>(Control("nick0"))->SetText("stale");
    DeliverToMatch(match, MatchStartAt(clock + 2000));
    EXPECT_TRUE(Shown("win2"));
    EXPECT_EQ(Text("nick0"), "");
    EXPECT_FALSE(Shown("hp0_progress"));
    match.MainStep();
    for (const char* label : {"s_musicname", "s_musiclevel", "s_musicbpm"}) {
        EXPECT_TRUE(Shown(label)) << label;
    }
    const Ctl2D::ICtlEffect* const in = g_pMrvUIMgr->FindEffect("Start1");
    ASSERT_NE(in, nullptr);
    EXPECT_FALSE(in->IsFinished());
}

// The rank list by the match's ranks: the scores' order, the own row in its own colour, the own
// rank out of the players; with sides, the side's place out of the sides; a spectator's own
// rank line stays as it was.
TEST_F(MatchScreenTest, TheRankListShowsTheMatchsRanksAndTheOwnPlace) {
    struct Dancer {
        uint8_t     seat;
        const char* name;
        uint32_t    score;
        uint8_t     team;
    };
    struct Case {
        const char*              name;
        uint8_t                  teamKind, ownSeat;
        std::vector<Dancer>      dancers;
        std::array<int32_t, 2>   leaders;  // seats of sides 1 and 2
        std::vector<std::string> nicks, scores;
        int32_t                  ownRank, count;  // 0: left as it was
    } const cases[] = {
        {"solo",
         0,
         1,
         {{0, "ann", 100, 0}, {1, "bo", 300, 0}, {2, "cy", 400, 0}},
         {-1, -1},
         {"cy", "bo", "ann", "", "", ""},
         {"400", "300", "100", "", "", ""},
         2,
         3},
        {"a tie goes to the lower seat",
         0,
         2,
         {{0, "ann", 300, 0}, {2, "cy", 300, 0}},
         {-1, -1},
         {"ann", "cy", "", "", "", ""},
         {"300", "300", "", "", "", ""},
         2,
         2},
        // The own seat 3 is second of the leading pair: third row, first side of two.
        {"pairs",
         1,
         3,
         {{0, "ann", 100, 1}, {1, "bo", 500, 2}, {2, "cy", 50, 1}, {3, "di", 200, 2}},
         {0, 1},
         {"bo", "di", "ann", "cy", "", ""},
         {"500", "200", "100", "50", "", ""},
         1,
         2},
        {"spectator",
         0,
         9,
         {{0, "ann", 100, 0}, {1, "bo", 300, 0}},
         {-1, -1},
         {"bo", "ann", "", "", "", ""},
         {"300", "100", "", "", "", ""},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& p : players) {
            p.reset();
        }
        room.m_seatPlayers.fill(nullptr);
        for (const Dancer& d : c.dancers) {
            SeatPlayer(d.seat, d.name);
        }
        MatchPlayRoom r;
        r.teamKind                 = c.teamKind;
        r.ownSeat                  = c.ownSeat;
        CStateGameplayMatch& match = Build(r);
        auto* const          rank  = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control("MyCurRank"));
        auto* const          count = dynamic_cast<Ctl2D::CCtlNumLabel*>(Control("PlayerCount"));
        ASSERT_NE(rank, nullptr);
        ASSERT_NE(count, nullptr);
        rank->SetSignedNumber(0);
        count->SetSignedNumber(0);
        dynamic_cast<Ctl2D::CCtlLabel*>(Control("nick5"))->SetText("stale");
        CPlaySession& s = match.GetSession();
        for (const Dancer& d : c.dancers) {
            auto dancer   = std::make_unique<CDancer>(0, nullptr);
            dancer->score = d.score;
            dancer->team  = d.team;
            s.Seat(d.seat, std::move(dancer));
        }
        for (size_t side = 0; side < c.leaders.size(); ++side) {
            s.leaders.seats[side]    = c.leaders[side];
            s.leaders.featured[side] = c.leaders[side];
        }
        s.RefreshRankPanel();
        for (size_t row = 0; row < 6; ++row) {
            const std::string n = std::to_string(row);
            EXPECT_EQ(Text("nick" + n), c.nicks[row]) << row;
            EXPECT_EQ(Text("score" + n), c.scores[row]) << row;
            EXPECT_EQ(Shown("nick" + n), !c.nicks[row].empty()) << row;
        }
        EXPECT_EQ(rank->GetShownValue(), c.ownRank);
        EXPECT_EQ(count->GetShownValue(), c.count);
    }
}

// Through round 0 of the normal layout: the life gauge follows the own dancer's life, its glow
// rides the fill's end but never left of the gauge, and the full mark shows from full life on.
TEST_F(MatchScreenTest, TheLifeGaugeGlowsAlongItsFillAndMarksFullLife) {
    SeatPlayer(0, "me");
    CStateGameplayMatch& match = Build(MatchPlayRoom{}, false, false);
    MatchServices        svc;
    uint32_t             clock = 1000;
    svc.now                    = [&clock] { return clock; };
    svc.serverNow              = [&clock] { return clock; };
    svc.send                   = [](CMsg&, int32_t) {};
    svc.loadRound              = [](uint8_t, const MatchRoundData&) {
        return std::optional<MatchRoundSong>(MatchRoundSong{});
    };
    match.SetServices(std::move(svc));
    match.Load2DInterface();
    match.MainStep();
    for (uint32_t round = 0; round < MATCH_ROUNDS; ++round) {
        DeliverToMatch(match, MatchSongData(6 + round, 1));
    }
    match.MainStep();
    DeliverToMatch(match, MatchReadyWithoutEvents());
    DeliverToMatch(match, MatchStartAt(clock));
    clock += 1;
    match.MainStep();
    match.OnSongStart();
    match.MainStep();
    ASSERT_EQ(match.GetPhase(), MATCH_PHASE_PLAYING);
    auto own                 = std::make_unique<CDancer>(0, nullptr);
    own->lifeMax             = 1000;
    CDancer* const    dancer = match.GetSession().Seat(0, std::move(own));
    const auto* const gauge = dynamic_cast<const Ctl2D::CCtlProgressBar*>(Control("myhp_progress"));
    const auto* const glow = dynamic_cast<const Ctl2D::CCtlProgressBar*>(Control("HpEft_Progress"));
    ASSERT_NE(gauge, nullptr);
    ASSERT_NE(glow, nullptr);
    struct Case {
        int32_t life;
        bool    glows, atLeftEnd, full;
    } const cases[] = {
        {1000, true, false, true},
        {999, true, false, false},
        {-149, true, true, false},
        {-150, false, false, false},  // last: a lone dancer this low is down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        dancer->life = c.life;
        clock += 16;
        match.MainStep();
        EXPECT_EQ(gauge->GetPos(), std::clamp(c.life, gauge->GetMin(), gauge->GetMax()));
        EXPECT_EQ(Shown("HpEft_Progress"), c.glows);
        EXPECT_EQ(Shown("MyFullHp"), c.full);
        if (c.glows) {
            EXPECT_EQ(glow->m_x == gauge->m_x, c.atLeftEnd) << glow->m_x << " " << gauge->m_x;
            EXPECT_GE(glow->m_x, gauge->m_x);
        }
    }
}

// A stage's result animates the map: a won stage reveals its step a moment later; a lost one
// runs down from its step, a step every 300 ms, each with its sound. A known opponent in seat 0
// shows its own portrait.
TEST_F(MatchScreenTest, AStagesResultAnimatesTheMapAndAKnownOpponentShowsItsPortrait) {
    PrepareSet("MatchStatisStage");
    PrepareLayout("MatchStatisStage/MrvStatisticStage.xml");
    SeatPlayer(0, "npc");
    SeatPlayer(1, "ann");
    uint32_t         clock = 5000;
    CSoundMgr        sound;
    std::vector<int> heard;
    // The map's own sounds; the result dialog has its own.
    sound.SetEffectListener([&heard](int index) {
        if (index == 118 || index == 119) {
            heard.push_back(index);
        }
    });
    const auto build = [&](MatchServices extra = {}) -> CStateGameplayMatch& {
        MatchPlayRoom r;
        r.ownSeat                  = 1;
        CStateGameplayMatch& match = Build(r, true, false);
        extra.now                  = [&clock] { return clock; };
        extra.send                 = [](CMsg&, int32_t) {};
        match.SetServices(std::move(extra));
        match.Load2DInterface();
        heard.clear();
        return match;
    };
    const auto result = [](uint8_t ownResult) {
        MsgWriter msg(MSG_MATCH_STAGE_RESULT);
        msg.i32(2);
        for (uint8_t seat = 0; seat < 2; ++seat) {
            msg.u8(seat);
            for (int i = 0; i < 6; ++i) {
                msg.i32(0);
            }
            msg.u8(0);
            msg.i32(0);
            msg.u8(0);
            msg.u8(seat == 1 ? ownResult : 0);
        }
        return msg.Get();
    };
    const auto step = [&](uint32_t ms) {
        clock += ms;
        state->MainStep();
    };

    CMsg won = result(1);
    build().OnMessage(won);
    step(249);
    EXPECT_FALSE(Shown("stage_win2"));
    step(1);
    EXPECT_TRUE(Shown("stage_win2"));
    EXPECT_TRUE(Shown("item2"));
    EXPECT_FALSE(Shown("boom2"));
    EXPECT_EQ(heard, std::vector<int>{119});

    CMsg lost = result(0);
    build().OnMessage(lost);
    for (const std::string name : {"item1", "item2", "boom2"}) {
        Control(name)->Show(true);
    }
    step(299);
    EXPECT_TRUE(Shown("item2"));
    step(1);
    EXPECT_FALSE(Shown("item2"));
    EXPECT_FALSE(Shown("boom2"));
    EXPECT_TRUE(Shown("boom1"));
    EXPECT_TRUE(Shown("stage_win1"));
    step(300);
    EXPECT_FALSE(Shown("item1"));
    EXPECT_FALSE(Shown("boom1"));
    step(300);
    EXPECT_EQ(heard, std::vector<int>{118}) << "the run ends at the first step";

    // The opponents' portraits are frames 1..4 of the portrait set: the known one's shows.
    players[0].reset();
    const std::string jazz = Gbk("爵士女王");
    SeatPlayer(0, jazz.c_str());
    CStateGameplayMatch&  stage = build();
    std::vector<TexFrame> portraits;
    g_pUIPicMgr->GetAnimList("GamePlay\\PlayMatchStage\\touxiang.an", &portraits);
    ASSERT_EQ(portraits.size(), 5u);
    stage.SetupMatch();
    const auto* const portrait = dynamic_cast<const Ctl2D::CCtlStatic*>(Control("touxiangR"));
    ASSERT_NE(portrait, nullptr);
    ASSERT_NE(portrait->GetBackground(), nullptr);
    ASSERT_EQ(portrait->GetBackground()->GetFrames().size(), 1u);
    EXPECT_EQ(portrait->GetBackground()->GetFrames()[0].texture, portraits[2].texture);
}

// The stage races the own score against the round's target: the own bar ahead of it with the
// marker along it, the opponent's bar behind it, an empty opponent's bar once the own dancer is
// down. Each round's race starts again.
TEST_F(MatchScreenTest, TheStagesRaceShowsTheBarOfWhoeverLeads) {
    MatchPlayRoom r;
    r.stageTargets             = {4000, 4000, 4000, 4000, 4000};
    roundNotes                 = 100;  // M = 68 * 100 - 4000 = 2800
    CStateGameplayMatch& match = ToCountIn(r, true);
    auto                 own   = std::make_unique<CDancer>(0, nullptr);
    own->lifeMax               = 1000;
    own->life                  = 500;
    CDancer* const me          = match.GetSession().Seat(0, std::move(own));
    At(1);
    ASSERT_EQ(match.GetPhase(), MATCH_PHASE_STARTED);
    auto* const meBar  = dynamic_cast<Ctl2D::CCtlProgressBar*>(Control("Stage_Me_Progress"));
    auto* const npcBar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Control("Stage_NPC_Progress"));
    auto* const marker = dynamic_cast<Ctl2D::CCtlSprite*>(Control("stageprogresscenter"));
    ASSERT_NE(meBar, nullptr);
    ASSERT_NE(npcBar, nullptr);
    ASSERT_NE(marker, nullptr);
    const float base = meBar->m_x - float(marker->GetWidth()) / 2.0f;
    const float span = float(meBar->GetWidth());
    // The round's start: nothing judged, level with the target, the own bar at its middle.
    EXPECT_TRUE(Shown("Stage_Me_Progress"));
    EXPECT_FALSE(Shown("Stage_NPC_Progress"));
    EXPECT_EQ(meBar->GetMax(), 4 * 2800);
    EXPECT_EQ(meBar->GetPos(), 2 * 2800);

    // A PERFECT: 18 for the combo and 50 against a target of 40.
    uint8_t perfect = 4;
    match.OnJudgement(&perfect);
    EXPECT_TRUE(Shown("Stage_Me_Progress"));
    EXPECT_EQ(meBar->GetPos(), 68 - 40 + 2 * 2800);
    EXPECT_EQ(marker->m_x, base + float(int32_t(span) * 50 / 100));

    // Two misses: 68 - 20 = 48 against 120, the opponent's bar at 4000 + 48 - 120 of 8000.
    for (int i = 0; i < 2; ++i) {
        uint8_t miss = 1;
        match.OnJudgement(&miss);
    }
    EXPECT_FALSE(Shown("Stage_Me_Progress"));
    EXPECT_TRUE(Shown("Stage_NPC_Progress"));
    EXPECT_EQ(npcBar->GetMax(), 8000);
    EXPECT_EQ(npcBar->GetPos(), 3928);
    EXPECT_EQ(marker->m_x, base + float(int32_t(span) * 49 / 100));

    me->life      = DANCER_LIFE_FLOOR;
    uint8_t again = 1;
    match.OnJudgement(&again);
    EXPECT_TRUE(Shown("Stage_NPC_Progress"));
    EXPECT_EQ(npcBar->GetPos(), 0);
    EXPECT_EQ(marker->m_x, base);
}

// The item battle's banner builds up a piece a frame as each one's moment passes, for a player
// and a spectator alike; the round waits five seconds, then the banner slides out and a player's
// item panel comes up.
TEST_F(MatchScreenTest, TheItemBattlesIntroBuildsUpAPieceAFrameThenTheRoundStarts) {
    CSoundMgr        sound;
    std::vector<int> heard;
    sound.SetEffectListener([&heard](int index) { heard.push_back(index); });
    const std::vector<std::string> pieces{"ItemBattle", "ItemBattle2", "ItemBattle3",
                                          "ItemStar5",  "ItemStar4",   "ItemStar6",
                                          "ItemStar2",  "ItemStar1",   "ItemStar3"};
    struct Frame {
        uint32_t t;
        size_t   shown;  // pieces up, in order
    } const frames[] = {{1, 1},    {1099, 1}, {1100, 2}, {1100, 2}, {1400, 3}, {2600, 4},
                        {2600, 5}, {2600, 6}, {2600, 7}, {2600, 8}, {2600, 9}, {4999, 9}};
    for (const uint8_t seat : {uint8_t(0), uint8_t(9)}) {
        SCOPED_TRACE(seat == 0 ? "player" : "spectator");
        MatchPlayRoom r;
        r.teamMode = 5;
        r.ownSeat  = seat;
        ToCountIn(r);
        heard.clear();
        for (const Frame& f : frames) {
            At(f.t);
            for (size_t p = 0; p < pieces.size(); ++p) {
                EXPECT_EQ(Shown(pieces[p]), p < f.shown) << f.t << " " << pieces[p];
            }
            EXPECT_EQ(state->GetPhase(), MATCH_PHASE_COUNT_IN) << f.t;
        }
        EXPECT_TRUE(Shown("ItemBattle1"));
        EXPECT_EQ(std::count(heard.begin(), heard.end(), 95), 1);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), 96), 1);
        At(5000);
        EXPECT_EQ(state->GetPhase(), MATCH_PHASE_STARTED);
        EXPECT_EQ(Shown("winitem"), seat == 0);
        const auto* const out =
            dynamic_cast<const Ctl2D::CCtlEffect*>(g_pMrvUIMgr->FindEffect("TransItemBattle2"));
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(out->IsRunning());
    }
}

// The end of one of the screen's effects starts the next of its chain, as the effect's end
// delegate reports it: the item banner's lines and its stars, whose two scales then pulse in
// turn, only while the round's first five seconds last; the tilted ShowTime dial's pieces.
TEST_F(MatchScreenTest, EndedEffectsStartTheNextOfTheirChain) {
    const auto fx = [](const std::string& name) {
        return dynamic_cast<Ctl2D::CCtlEffect*>(g_pMrvUIMgr->FindEffect(name));
    };
    struct Link {
        const char* ended;
        const char* next;
        const char* notNext;  // what the dance play's own chain would start instead
    };
    const auto check = [&](const Link& link, bool runs) {
        SCOPED_TRACE(link.ended);
        Ctl2D::CCtlEffect* const next = fx(link.next);
        ASSERT_NE(next, nullptr);
        ASSERT_NE(fx(link.ended), nullptr);
        next->Stop();
        if (link.notNext != nullptr) {
            fx(link.notNext)->Stop();
        }
        state->GetScreen()->OnEffectFinished(fx(link.ended));
        EXPECT_EQ(next->IsRunning(), runs);
        if (link.notNext != nullptr) {
            EXPECT_FALSE(fx(link.notNext)->IsRunning());
        }
    };
    const Link itemLinks[] = {
        {"ScaleItem2", "ScaleItem3", nullptr},
        {"ScaleItem3", "ScaleItem4", nullptr},
        {"ScaleItemStar4", "ScaleItemStar14", nullptr},
        {"ScaleItemStar14", "ScaleItemStar4", "ScaleItemStar24"},
        {"ScaleItemStar6", "ScaleItemStar16", nullptr},
        {"ScaleItemStar16", "ScaleItemStar6", "ScaleItemStar26"},
    };
    MatchPlayRoom item;
    item.teamMode = 5;
    ToCountIn(item);
    At(2600);
    for (const Link& link : itemLinks) {
        check(link, true);
    }
    ASSERT_TRUE(Shown("ItemBattle"));
    state->GetScreen()->OnEffectFinished(fx("TransItemBattle2"));
    EXPECT_FALSE(Shown("ItemBattle"));
    server = kStartAt + 5001;
    for (const Link& link : itemLinks) {
        check(link, false);
    }

    const Link leanLinks[] = {
        {"TransShowTimeLean1", "TransShowTimeLean2", nullptr},
        {"TransShowTimeLean2", "CirShowTimeLean1", nullptr},
        {"CirShowTimeLean1", "CirShowTimeLean2", nullptr},
        {"CirShowTimeLean2", "CirShowTimeLean3", nullptr},
    };
    for (const uint8_t direction : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(direction == 1 ? "tilted" : "upright");
        config.SetNoteDirection(direction);
        MatchPlayRoom show;
        show.showTime = 1;
        ToCountIn(show);
        for (const Link& link : leanLinks) {
            check(link, direction == 1);
        }
    }
    config.SetNoteDirection(0);
}

// ShowTime waits 800 ms, then a player's gauge comes up (wings over the bar, or the dial with
// tilted notes) and the round waits until 6.2 s, after which the wings follow the energy; a
// spectator's round starts at 800 ms with no gauge.
TEST_F(MatchScreenTest, ShowTimesIntroBringsUpTheGaugeThenTheRoundStarts) {
    struct Case {
        const char* name;
        uint8_t     seat, direction;
        bool        wings, dial;
        uint32_t    startsAt;
    } const cases[] = {
        {"upright", 0, 0, true, false, 6200},
        {"tilted", 0, 1, false, true, 6200},
        {"spectator", 9, 0, false, false, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.SetNoteDirection(c.direction);
        MatchPlayRoom r;
        r.showTime = 1;
        r.ownSeat  = c.seat;
        ToCountIn(r);
        const float scoreX = dynamic_cast<Ctl2D::CCtlSprite*>(Control("ShowTimeScore"))->m_x;
        At(799);
        EXPECT_FALSE(Shown("ShowTimeScore"));
        EXPECT_EQ(state->GetPhase(), MATCH_PHASE_COUNT_IN);
        At(800);
        EXPECT_EQ(Shown("ShowTimeScore"), c.seat == 0);
        EXPECT_EQ(Shown("WinMyEnergy"), c.wings);
        EXPECT_EQ(Shown("WinMyEnergyLean"), c.dial);
        EXPECT_EQ(state->GetWing() != nullptr, c.wings);
        const float moved = dynamic_cast<Ctl2D::CCtlSprite*>(Control("ShowTimeScore"))->m_x;
        EXPECT_EQ(moved, c.dial ? scoreX - 250.0f : scoreX);
        At(c.startsAt - 1);
        EXPECT_EQ(state->GetPhase(),
                  c.startsAt == 800 ? MATCH_PHASE_STARTED : MATCH_PHASE_COUNT_IN);
        At(c.startsAt);
        EXPECT_EQ(state->GetPhase(), MATCH_PHASE_STARTED);
        EXPECT_EQ(state->GetShowIntroStart(), 0u);
    }
    config.SetNoteDirection(0);
}

// The round's start turns the stage to the match's cameras (the stage's by the players it began
// with), holds the first fixed view when the player fixed the view, and names the friends the
// friend chat may reach now.
TEST_F(MatchScreenTest, TheStartLoadsTheMatchsCamerasAndTheFriendsOfNow) {
    struct Case {
        const char*     name;
        bool            stage;
        uint32_t        players;
        uint8_t         fixed;
        PlayCameraCalls cameras;
    } const cases[] = {
        {"match",
         false,
         6,
         0,
         {{PlayCameraOp::Clear}, {PlayCameraOp::Load, 75}, {PlayCameraOp::StartMain}}},
        {"match, fixed view",
         false,
         2,
         1,
         {{PlayCameraOp::Clear}, {PlayCameraOp::Load, 75}, {PlayCameraOp::StartMain}}},
        {"stage of three",
         true,
         3,
         0,
         {{PlayCameraOp::Clear},
          {PlayCameraOp::Load, 38},
          {PlayCameraOp::Load, 74},
          {PlayCameraOp::StartMain}}},
        {"stage of four",
         true,
         4,
         1,
         {{PlayCameraOp::Clear},
          {PlayCameraOp::Load, 39},
          {PlayCameraOp::Load, 74},
          {PlayCameraOp::StartMain}}},
    };
    CPlayerInfoMgr  infos;
    CChatSysMgr     chat;
    CFriendNameList friends;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCameraMgr cameras;
        config.SetViewFixed(c.fixed);
        MatchPlayRoom r;
        r.playerCount = c.players;
        std::vector<PlayCameraCalls> loaded;
        ToCountIn(r, c.stage, [&] {
            state->GetSession().hooks.loadCameras = [&loaded](const PlayCameraCalls& calls) {
                loaded.push_back(calls);
            };
            EXPECT_TRUE(state->GetFriendNames().empty());
            MsgWriter list(MSG_FRIEND_LIST);
            list.i32(0).i32(1).str("ann").u16(0).i32(0);
            friends.OnMsg(list.Get());  // the router's reader; the state has not seen it
        });
        EXPECT_EQ(loaded, std::vector<PlayCameraCalls>{c.cameras});
        EXPECT_EQ(state->GetScreen()->cameraChoice, c.fixed == 1 ? 0 : -1);
        EXPECT_EQ(cameras.GetCurrentCamera() != nullptr, c.fixed == 1);
        EXPECT_EQ(state->GetFriendNames(), std::vector<std::string>{"ann"});
        state.reset();  // its fixed cameras go before the camera manager
        friends.OnMsg(MsgWriter(MSG_FRIEND_LIST).i32(0).i32(0).Get());
    }
    config.SetViewFixed(0);
}

// ShowTime with tilted notes marks the level the energy reached on the tilted panel, sounding
// each rise; falling back moves the mark without a sound, and no level puts the light out.
TEST_F(MatchScreenTest, TiltedShowTimeMarksTheLevelReached) {
    CSoundMgr        sound;
    std::vector<int> heard;
    sound.SetEffectListener([&heard](int index) { heard.push_back(index); });
    config.SetNoteDirection(1);
    MatchPlayRoom r;
    r.showTime = 1;
    ToCountIn(r);
    CDancer& own = *state->GetSession().Seat(0, std::make_unique<CDancer>(0, nullptr));
    At(6200);
    state->OnSongStart();
    At(6216);
    ASSERT_EQ(state->GetPhase(), MATCH_PHASE_PLAYING);
    own.gaugeThreshold[0] = 100;
    own.gaugeThreshold[1] = 200;
    own.gaugeThreshold[2] = 300;
    struct Step {
        int32_t gauge;
        int     marked;  // 1..3, 0 none
        bool    sounds;
    } const steps[] = {{50, 0, false}, {150, 1, true}, {250, 2, true},
                       {260, 2, false}, {120, 1, false}, {350, 3, true}, {0, 0, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.gauge);
        heard.clear();
        own.gauge = step.gauge;
        At(6300);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(Shown("X" + std::to_string(i)), i == step.marked) << i;
            EXPECT_EQ(Shown("EnergyLevel" + std::to_string(i) + "lean"), i == step.marked) << i;
        }
        EXPECT_EQ(Shown("light"), step.marked != 0);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), 79), step.sounds ? 1 : 0);
    }
    config.SetNoteDirection(0);
}

// The round change empties ShowTime's energy and gives the dancer and the wings the new round's
// levels; in an item battle with tilted notes it empties the timers and puts their panel away
// until the next round starts.
TEST_F(MatchScreenTest, TheRoundChangeStartsTheGaugesAgain) {
    {
        SCOPED_TRACE("ShowTime");
        MatchPlayRoom r;
        r.showTime = 1;
        roundNotes = 400;
        ToCountIn(r);
        CDancer& own = *state->GetSession().Seat(0, std::make_unique<CDancer>(0, nullptr));
        At(6200);
        state->OnSongStart();
        At(6216);
        ASSERT_NE(state->GetWing(), nullptr);
        const CWingFlyEffect* const first = state->GetWing();
        own.gaugeThreshold[0] = 1;
        own.gauge             = 300;
        Control("space")->Show(true);
        DeliverToMatch(*state, MsgWriter(MSG_PLAY_NEXT_ROUND).u32(kStartAt + 20000).Get());
        EXPECT_EQ(own.gauge, 0);
        EXPECT_EQ(own.gaugeThreshold[0], 180);
        EXPECT_EQ(own.gaugeThreshold[2], 480);
        EXPECT_NE(state->GetWing(), first) << "the wings are made again for the new levels";
        EXPECT_FALSE(Shown("space"));
        EXPECT_TRUE(Shown("WinMyEnergy"));
        roundNotes = 0;
    }
    {
        SCOPED_TRACE("item battle, tilted");
        config.SetNoteDirection(1);
        MatchPlayRoom r;
        r.teamMode = 5;
        ToCountIn(r);
        At(5000);
        EXPECT_TRUE(Shown("TimeBack1"));
        auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Control("itemtimer_progress1"));
        ASSERT_NE(bar, nullptr);
        bar->SetRange(0, 8000);
        bar->SetPos(5000);
        DeliverToMatch(*state, MsgWriter(MSG_PLAY_NEXT_ROUND).u32(kStartAt + 20000).Get());
        EXPECT_EQ(bar->GetPos(), 0);
        EXPECT_FALSE(Shown("TimeBack1"));
        At(25000);
        EXPECT_EQ(state->GetPhase(), MATCH_PHASE_STARTED);
        EXPECT_TRUE(Shown("TimeBack1"));
        config.SetNoteDirection(0);
    }
}

// A watcher's mode panel goes with the setup and the round's start brings none back; a player's
// start puts away only the other mode's panel.
TEST_F(MatchScreenTest, AWatcherSeesNoModePanel) {
    struct Case {
        const char* name;
        uint8_t     teamMode, seat;
        bool        normal, pk;
    } const cases[] = {
        {"watcher, PK", 1, 9, false, false},
        {"watcher, plain", 0, 9, false, false},
        {"player, PK", 1, 0, false, true},
        {"player, plain", 0, 0, true, false},
    };
    withSetup = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeatPlayer(0, "me");
        MatchPlayRoom r;
        r.teamMode = c.teamMode;
        r.ownSeat  = c.seat;
        ToCountIn(r);
        EXPECT_EQ(Shown("normalgame"), c.normal);
        EXPECT_EQ(Shown("PKgame"), c.pk);
    }
    withSetup = false;
}

// The last song of an item battle of several players puts the item timer away before the poses.
TEST_F(MatchScreenTest, AnItemBattlesEndPutsItsTimerAway) {
    MatchPlayRoom r;
    r.teamMode    = 5;
    r.playerCount = 2;
    ToCountIn(r);
    for (uint8_t round = 0; round < MATCH_ROUNDS; ++round) {
        if (round > 0) {
            state->OnMessage(MsgWriter(MSG_PLAY_NEXT_ROUND).u32(kStartAt).Get());
        }
        At(7000 + round);
        state->OnSongStart();
        At(7100 + round);
        ASSERT_EQ(state->GetPhase(), MATCH_PHASE_PLAYING) << int(round);
    }
    EXPECT_TRUE(Shown("itemtimer"));
    chartDone = true;
    At(7200);
    At(7216);
    EXPECT_NE(state->GetEndStep(), 0);
    EXPECT_FALSE(Shown("itemtimer"));
}

// A watcher who leaves during the match leaves the watchers' list; the others move up.
TEST_F(MatchScreenTest, AWatcherLeavingLeavesTheList) {
    SeatPlayer(0, "me");
    SeatPlayer(7, "first");
    SeatPlayer(12, "second");
    ToCountIn(MatchPlayRoom{});
    EXPECT_EQ(Text("looker0"), "first");
    room.m_seatPlayers[7] = nullptr;  // the room record's own reading of the message
    DeliverToMatch(*state, MsgWriter(MSG_ROOM_PLAYER_LEFT).u8(7).Get());
    EXPECT_EQ(Text("looker0"), "second");
    EXPECT_EQ(Text("looker1"), "");
    EXPECT_TRUE(Shown("lookerTitle"));
}

// The first song's banner waits for the mode's own banner: in ShowTime until the show-time
// banner and its rings have gone at the round's start, in the item battle until the battle's
// banner has slid out.
TEST_F(MatchScreenTest, TheFirstSongsBannerWaitsForTheModesBanner) {
    struct Case {
        const char*              name;
        uint8_t                  teamMode, showTime;
        uint32_t                 startsAt;
        std::vector<const char*> gone;
    } const cases[] = {
        {"ShowTime", 0, 1, 6200, {"TransShowTime2", "Cirwin1", "Cirwin2"}},
        {"item battle", 5, 0, 5000, {"TransItemBattle2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchPlayRoom r;
        r.teamMode = c.teamMode;
        r.showTime = c.showTime;
        ToCountIn(r);
        At(1);
        EXPECT_FALSE(Shown("s_musiclevel"));
        At(c.startsAt);
        ASSERT_EQ(state->GetPhase(), MATCH_PHASE_STARTED);
        At(c.startsAt + 16);
        EXPECT_FALSE(Shown("s_musiclevel")) << "the mode's banner still goes";
        for (const char* effect : c.gone) {
            g_pMrvUIMgr->FindEffect(effect)->SetFinished(true);
        }
        At(c.startsAt + 32);
        EXPECT_TRUE(Shown("s_musiclevel"));
    }
}

// After the last song of a ShowTime match of several players the bonus rolls into the score,
// with its sound when there was a bonus.
TEST_F(MatchScreenTest, ShowTimesBonusRollsIntoTheScoreAtTheEnd) {
    for (const int32_t bonus : {120, 0}) {
        SCOPED_TRACE(bonus);
        CSoundMgr        sound;
        std::vector<int> heard;
        sound.SetEffectListener([&heard](int index) { heard.push_back(index); });
        MatchPlayRoom r;
        r.showTime    = 1;
        r.playerCount = 2;
        ToCountIn(r);
        chartDone = false;
        const std::unique_ptr<ILocalTime> ui = CreateLocalTime();
        ui->SetStep(16);
        ui->SetTime(1000);
        SetUIClock(ui.get());
        state->GetSession().hooks.showEnergy(500, bonus);
        for (uint8_t round = 0; round < MATCH_ROUNDS; ++round) {
            if (round > 0) {
                state->OnMessage(MsgWriter(MSG_PLAY_NEXT_ROUND).u32(kStartAt).Get());
            }
            At(7000 + round);
            state->OnSongStart();
            At(7100 + round);
            ASSERT_EQ(state->GetPhase(), MATCH_PHASE_PLAYING) << int(round);
        }
        const auto* const score = dynamic_cast<const Ctl2D::CCtlNumLabel*>(Control("EnergyScore"));
        const auto* const left  = dynamic_cast<const Ctl2D::CCtlNumLabel*>(Control("EnergyBonus"));
        ASSERT_NE(score, nullptr);
        ASSERT_NE(left, nullptr);
        ui->SetTime(2100);  // past the echo's roll
        for (const char* name : {"EnergyScore", "EnergyBonus"}) {
            Control(name)->Tick();
        }
        EXPECT_EQ(score->GetShownValue(), 500);
        EXPECT_EQ(left->GetShownValue(), bonus);
        chartDone = true;
        At(7200);
        EXPECT_NE(state->GetEndStep(), 0);
        ui->SetTime(3200);  // past the bonus's roll
        for (const char* name : {"EnergyScore", "EnergyBonus"}) {
            Control(name)->Tick();
        }
        // A late echo of the own seat rolls nothing back.
        DeliverToMatch(*state, MsgWriter(MSG_PLAY_ECHO)
                                   .u8(0).u32(3).f32(1.0f).u32(900).i32(500)
                                   .u16(0).u16(0).u16(0).u16(0).i32(77)
                                   .Get());
        ui->SetTime(4400);
        for (const char* name : {"EnergyScore", "EnergyBonus"}) {
            Control(name)->Tick();
        }
        SetUIClock(nullptr);
        EXPECT_EQ(score->GetShownValue(), 500 + bonus);
        EXPECT_EQ(left->GetShownValue(), 0);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), 84), bonus > 0 ? 1 : 0);
    }
}

// The own row's colour and outline set it apart from the others'.
TEST_F(MatchScreenTest, TheOwnRowIsColouredApart) {
    SeatPlayer(0, "ann");
    SeatPlayer(1, "bo");
    MatchPlayRoom r;
    r.ownSeat                  = 1;
    CStateGameplayMatch& match = Build(r);
    CPlaySession&        s     = match.GetSession();
    for (uint8_t seat = 0; seat < 2; ++seat) {
        auto dancer   = std::make_unique<CDancer>(0, nullptr);
        dancer->score = seat == 1 ? 10u : 5u;
        s.Seat(seat, std::move(dancer));
    }
    s.RefreshRankPanel();
    const auto* const own   = dynamic_cast<const Ctl2D::CCtlLabel*>(Control("score0"));
    const auto* const other = dynamic_cast<const Ctl2D::CCtlLabel*>(Control("nick1"));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(own->GetTextColour(), 0xFFFEFF96u);
    EXPECT_EQ(other->GetTextColour(), 0xFFFFAE11u);
    EXPECT_EQ(own->m_outlineColour, 0xFFA61B00u);
}

// F2 walks the five fixed views and back to the automatic cameras; Ctrl+Q leaves a watcher only;
// a chat line goes out with the play's flag 0, and each friend list replaces the names the
// friend chat walks.
TEST_F(MatchScreenTest, BothMatchPlaysDrawTheStagesEffectsAnisotropic) {
    for (const bool stage : {false, true}) {
        SCOPED_TRACE(stage ? "stage match" : "match");
        CEffectMgr           effects;
        MatchPlayRoom        r;
        CStateGameplayMatch& match = Build(r, stage, false);
        MatchServices        svc;
        svc.now  = [this] { return clock; };
        svc.send = [](CMsg&, int32_t) {};
        match.SetServices(std::move(svc));
        match.Load2DInterface();
        match.Initialize();
        EXPECT_EQ(effects.GetTextureFilter(), (std::array<uint32_t, 2>{0, 2}));
    }
}

TEST_F(MatchScreenTest, KeysChatAndFriendNames) {
    CPlayerInfoMgr  infos;
    CChatExprParser parser;
    CChatSysMgr     chat;
    CFriendNameList friends;
    uint32_t        now = 100000;
    parser.SetClock([&now] { return now; });
    std::vector<std::pair<uint16_t, int32_t>> sent;
    const auto                                build = [&](uint8_t seat) -> CStateGameplayMatch& {
        MatchPlayRoom r;
        r.ownSeat                  = seat;
        CStateGameplayMatch& match = Build(r, false, false);
        MatchServices        svc;
        svc.now = [&now] { return now; };
        svc.send = [&sent](CMsg& msg, int32_t flag) { sent.emplace_back(msg.GetID(), flag); };
        match.SetServices(std::move(svc));
        match.Load2DInterface();
        match.Initialize();
        sent.clear();
        return match;
    };
    CStateGameplayMatch& watcher = build(9);
    CPlayScreen&         keys    = *watcher.GetScreen();
    for (int32_t press = 0; press < 6; ++press) {
        EXPECT_TRUE(keys.OnKey(KC_F2, 0));
        EXPECT_EQ(keys.cameraChoice, press < 5 ? press : -1) << press;
    }
    EXPECT_TRUE(keys.OnKey(KC_Q, 0x8));
    EXPECT_EQ(sent, (std::vector<std::pair<uint16_t, int32_t>>{{MSG_ROOM_LEAVE, 1}}));
    EXPECT_NE(g_pMrvUIMgr->GetMessageBox(), nullptr) << "the match tells the watcher to wait";
    g_pMrvUIMgr->CloseMessageBox();

    // The stage's watcher leaves without a box: the screen fades for a second.
    {
        MatchPlayRoom r;
        r.ownSeat                   = 9;
        CStateGameplayMatch&  stage = Build(r, true, false);
        std::vector<uint32_t> fades;
        MatchServices         svc;
        svc.now     = [&now] { return now; };
        svc.send    = [&sent](CMsg& msg, int32_t flag) { sent.emplace_back(msg.GetID(), flag); };
        svc.fadeOut = [&fades](uint32_t ms) { fades.push_back(ms); };
        stage.SetServices(std::move(svc));
        stage.Load2DInterface();
        stage.Initialize();
        sent.clear();
        EXPECT_TRUE(stage.GetScreen()->OnKey(KC_Q, 0x8));
        EXPECT_EQ(sent, (std::vector<std::pair<uint16_t, int32_t>>{{MSG_ROOM_LEAVE, 1}}));
        EXPECT_EQ(fades, std::vector<uint32_t>{1000});
        EXPECT_EQ(g_pMrvUIMgr->GetMessageBox(), nullptr);
        sent.clear();
    }

    CStateGameplayMatch& player = build(0);
    EXPECT_FALSE(player.GetScreen()->OnKey(KC_Q, 0x8));
    EXPECT_TRUE(sent.empty());
    auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control("ChatEdit"));
    ASSERT_NE(edit, nullptr);
    edit->GetTextEngine()->SetText("hello");
    player.OnChatEnter();
    EXPECT_EQ(sent, (std::vector<std::pair<uint16_t, int32_t>>{{MSG_CHAT_ROOM, 0}}));
    EXPECT_EQ(player.GetScreen()->chatHistory, std::vector<std::string>{"hello"});

    for (int round = 0; round < 2; ++round) {
        MsgWriter list(MSG_FRIEND_LIST);
        list.i32(0).i32(2);
        for (const char* name : {"ann", "bob"}) {
            list.str(name).u16(0).i32(0);
        }
        friends.OnMsg(list.Get());
        player.OnMessage(list.Get());
    }
    EXPECT_EQ(player.GetFriendNames(), (std::vector<std::string>{"ann", "bob"}));
}

// "喇叭" beside the play's chat edit sends the typed line by the small loudspeaker worn; with
// none worn it says where to get one and the line stays for Enter.
TEST_F(MatchScreenTest, TheButtonBesideTheChatSendsByTheWornLoudspeaker) {
    CPlayerInfoMgr  infos;
    CChatExprParser parser;
    CChatSysMgr     chat;
    uint32_t        now = 100000;
    parser.SetClock([&now] { return now; });
    CPlayerInfo me;
    std::strcpy(me.nickname, "me");
    me.smallSpeakerCount = 2;
    infos.AddPlayer(me, true, true);
    std::vector<uint16_t> sent;
    std::string           box;
    const GameLinks       before = GetGameLinks();
    GameLinks             links  = before;
    links.send       = [&sent](const CMsg& msg, int) { sent.push_back(msg.GetID()); };
    links.messageBox = [&box](int, const std::string& text) { box = GbkToUtf8(text); };
    SetGameLinks(std::move(links));
    const struct {
        int32_t  worn;
        uint16_t id;  // 0: none sent
    } cases[] = {{100000, MSG_SMALL_LOUDSPEAKER}, {ITEM_CODE_EMPTY, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.worn);
        infos.GetLocalPlayer()->useSlots[3].code = c.worn;
        CStateGameplayMatch& match = Build(MatchPlayRoom{}, false, false);
        MatchServices        svc;
        svc.now  = [&now] { return now; };
        svc.send = [&sent](CMsg& msg, int32_t) { sent.push_back(msg.GetID()); };
        match.SetServices(std::move(svc));
        match.Load2DInterface();
        match.Initialize();
        auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control("ChatEdit"));
        Ctl2D::CCtlEventSink* const button = Control("ChatSendButton");
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(button, nullptr);
        sent.clear();
        box.clear();
        now += 60000;
        edit->GetTextEngine()->SetText("hello");
        button->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, button, 0);
        if (c.id != 0) {
            EXPECT_EQ(sent, std::vector<uint16_t>{c.id});
            EXPECT_EQ(box, "");
            EXPECT_EQ(edit->GetTextEngine()->GetText(), "");
        } else {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(box, "您没有装备喇叭道具\r\n\r\n\r\n请到商城道具店购买，并在道具包中装备喇叭");
            EXPECT_EQ(edit->GetTextEngine()->GetText(), "hello");
        }
    }
    SetGameLinks(before);
}

// Each kind of match keeps the lines sent from it, as typed, for Up to walk again, from one
// match to the next: not the room's lines, not the other kind's, not a line the flood check
// stopped.
TEST_F(MatchScreenTest, EachKindOfMatchKeepsItsOwnSentLines) {
    CPlayerInfoMgr  infos;
    CChatExprParser parser;
    CChatSysMgr     chat;
    uint32_t        now = 100000;
    parser.SetClock([&now] { return now; });
    std::string roomText = "from the room";
    ASSERT_TRUE(chat.AcceptLine("from the room", roomText)) << "a line the room sent";
    const auto build = [&](bool stage) -> CStateGameplayMatch& {
        CStateGameplayMatch& match = Build(MatchPlayRoom{}, stage, false);
        MatchServices        svc;
        svc.now  = [&now] { return now; };
        svc.send = [](CMsg&, int32_t) {};
        match.SetServices(std::move(svc));
        match.Load2DInterface();
        match.Initialize();
        return match;
    };
    const auto type = [this](CStateGameplayMatch& match, const char* line) {
        auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control("ChatEdit"));
        ASSERT_NE(edit, nullptr);
        edit->GetTextEngine()->SetText(line);
        match.OnChatEnter();
    };
    using Lines = std::vector<std::string>;

    CStateGameplayMatch* match = &build(false);
    EXPECT_EQ(match->GetScreen()->chatHistory, Lines{});
    now += 3000;
    type(*match, "hello");
    type(*match, "too soon");
    now += 3000;
    type(*match, "[amy] hi");
    EXPECT_EQ(match->GetScreen()->chatHistory, (Lines{"hello", "[amy] hi"}));
    EXPECT_TRUE(match->GetScreen()->historyRestart);

    match = &build(true);
    EXPECT_EQ(match->GetScreen()->chatHistory, Lines{});
    now += 3000;
    type(*match, "on the stage");
    EXPECT_EQ(match->GetScreen()->chatHistory, Lines{"on the stage"});

    match = &build(false);
    EXPECT_EQ(match->GetScreen()->chatHistory, (Lines{"hello", "[amy] hi"}));
}

// Chat while dancing against the chat script: a room line and a whisper; after two friend lists
// the friend line goes to the player's own name first, then once to the one friend online.
TEST_F(MatchScreenTest, ChatLinesReachTheServerAndEachFriendListReplacesTheNames) {
    const CTempDir   home;
    const CScopedEnv env("XDG_DATA_HOME", (home.Path() / "data").string());
    CInstanceMgr     instance;
    CTestServer        server(ScriptFile("match_chat.lua"));
    INetHandler* const client = instance.GetNetHandler();
    CPlayerInfoMgr     infos;
    CChatExprParser    parser;
    CChatSysMgr        chat;
    CFriendNameList    friends;
    uint32_t           now = 100000;
    parser.SetClock([&now] { return now; });
    const std::pair<const char*, uint8_t> known[] = {{"me", 1}, {"ann", 0}, {"bob", 1}};
    for (const auto& [name, online] : known) {
        CPlayerInfo player;
        std::strcpy(player.nickname, name);
        player.isOnline = online;
        infos.AddPlayer(player, std::strcmp(name, "me") == 0, true);
    }
    CStateGameplayMatch& match = Build(MatchPlayRoom{}, false, false);
    MatchServices        svc;
    svc.now  = [&now] { return now; };
    svc.send = [client](CMsg& msg, int32_t flag) { client->Send(msg, flag); };
    match.SetServices(std::move(svc));
    match.Load2DInterface();
    match.Initialize();
    auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control("ChatEdit"));
    ASSERT_NE(edit, nullptr);
    const auto say = [&](const std::string& line) {
        now += 3000;
        edit->GetTextEngine()->SetText(line.c_str());
        match.OnChatEnter();
    };
    int         pings   = 0;
    const auto* handler = client->AddHandler([&](CMsg& msg) {
        if (msg.GetID() == 10000) {
            client->Send(CMsg(10001), 0);
            if (++pings == 1) {
                Control("FriendChatList")->Show(true);
                say("hey");
            }
            return;
        }
        if (msg.GetID() == MSG_FRIEND_LIST) {
            msg.Clear();
            friends.OnMsg(msg);
        }
        msg.Clear();
        match.OnMessage(msg);
    });
    RunScriptSession(server, *client, [&] {
        say("hello");
        say("[amy] hi");
    });
    client->RemoveHandler(handler);
    EXPECT_EQ(pings, 2);
    EXPECT_EQ(match.GetFriendNames(), (std::vector<std::string>{"ann", "bob"}));
}

}  // namespace
