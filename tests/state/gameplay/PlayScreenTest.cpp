// The play screen on the real UI manager and the sample data's layouts and pictures: the layout
// each kind of play chooses, the ring panel, the degree life bar's picture, the festive seat
// controls, the companion, the chains of effects, and the shortcut keys with what they send.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/CtlWindow.h"
#include "2DControl/UIPicFolder.h"
#include "LayerChecks.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "SentMessage.h"
#include "TestSupport.h"
#include "avatar/AvatarModel.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "note/NewNote.h"
#include "platform/InputKeys.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Intro.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "system/BillboardSet.h"
#include "system/Camera.h"
#include "system/BillboardSet.h"
#include "system/CameraMgr.h"
#include "system/HierarchyResource.h"
#include "system/UIPicMgr.h"

namespace {

void SetThresholds(CDancer& dancer) {
    dancer.gaugeThreshold[0] = 100;
    dancer.gaugeThreshold[1] = 200;
    dancer.gaugeThreshold[2] = 300;
}

class PlayScreenTest : public CNoticeFixture {
protected:
    PlayScreenTest() {
        for (const char* set :
             {"GamePlay/PlayNormal", "GamePlay/PlayAngle", "GamePlay/PlayMonsterHunter",
              "GamePlay/HongBao", "Arrow"}) {
            PrepareSet(set);
        }
        for (const char* layout :
             {"GamePlay/PlayNormal/GamePlayNormal.xml", "GamePlay/PlayAngle/GamePlayAngle.xml",
              "GamePlay/PlayMonsterHunter/GamePlayMosterHunter.xml"}) {
            PrepareLayout(layout);
        }
        for (int i = 0; i < 6; ++i) {
            PrepareLayout("GamePlay/HongBao/WinHonbbao" + std::to_string(i) + ".xml");
            PrepareLayout("GamePlay/HongBao/WinLover" + std::to_string(i) + ".xml");
        }
    }
    ~PlayScreenTest() override {
        screen.reset();
        m_ui.ResetAllLayers();
    }

    // A session with the local dancer in seat 0, and the screen built for `setup`.
    CPlayScreen& Build(PlayScreenSetup setup, PlayRoom room = {}) {
        PlayServices services;
        services.now  = [this] { return clock; };
        services.send = [this](CMsg& msg, int32_t flag) {
            sent.push_back({msg.GetID(), flag, {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}});
        };
        services.playSound = [this](int32_t sound) { sounds.push_back(sound); };
        services.playRepeatingSound = [this](int32_t sound) { repeating.push_back(sound); };
        room.gameKind      = setup.gameKind;
        room.keyMode       = setup.keyMode;
        room.showTime      = setup.showTime;
        room.subKind       = setup.subKind;
        session = std::make_unique<CPlaySession>(services, room, PlayPlayer{}, PlayHooks{});
        session->Seat(0, std::make_unique<CDancer>(0, nullptr));
        session->phase = PLAY_PHASE_PLAYING;
        PlayScreenLinks links;
        links.fixCamera = [this](bool hold, int32_t camera) { cameras.emplace_back(hold, camera); };
        links.itemSlots = [this](bool) { ++itemSlotCalls; };
        links.messageBox = [this](const std::string& text) { box = GbkToUtf8(text); };
        screen = std::make_unique<CPlayScreen>(*session, std::move(setup), std::move(links));
        screen->Load2DInterface();
        return *screen;
    }
    // A monster hunt's screen whose hunting tool is always `tool`.
    void BuildHunt(PlayScreenSetup setup, int32_t tool) {
        Write("gameplay\\PlayMonsterHunter\\GamePlayMosterHunter.xml",
              "<Screen name=\"GamePlayMosterHunter\"/>\n");
        setup.subKind   = 2;
        setup.inputMode = 0;
        Build(setup);
        PlayScreenLinks links;
        links.huntTool = [tool] { return tool; };
        screen         = std::make_unique<CPlayScreen>(*session, setup, std::move(links));
    }
    CDancer& Me() { return *session->rules.dancer; }
    bool     Shown(const std::string& name) const {
            const Ctl2D::CCtlEventSink* const control = screen->Control(name);
            return control != nullptr && control->IsShownFlag();
    }

    uint32_t                          clock = 20000;
    std::unique_ptr<CPlaySession>     session;
    std::unique_ptr<CPlayScreen>      screen;
    std::vector<Sent>                 sent;
    std::vector<int32_t>              sounds;
    std::vector<int32_t>              repeating;
    std::vector<std::pair<bool, int>> cameras;
    int                               itemSlotCalls = 0;
    std::string                       box;
};

TEST(PlayScreenLayout, TheFirstMatchingRowChoosesTheLayout) {
    struct Case {
        uint8_t     subKind, keyMode, gameKind, showTime, familyBattle;
        const char* layout;
    };
    const Case cases[] = {
        {3, 6, 0, 0, 0, "gameplay\\PlayAngle\\GamePlayAngle.xml"},
        {1, 0, 5, 1, 0, "gameplay\\PlayAngle\\GamePlayAngle.xml"},
        {4, 3, 0, 0, 0, "gameplay\\PlayNewLean\\GamePlayNewLean.xml"},
        {2, 0, 0, 0, 0, "gameplay\\PlayMonsterHunter\\GamePlayMosterHunter.xml"},
        {0, 2, 5, 0, 0, "gameplay\\PlayNormal\\GamePlayNormal.xml"},
        {0, 6, 1, 0, 0, "gameplay\\PlayNuvo\\GamePlayNuvo.xml"},
        {0, 0, 5, 1, 0, "gameplay\\PlayItem\\GamePlayItem.xml"},
        {0, 0, 8, 1, 0, "gameplay\\PlayShowTime\\GamePlayShowTime.xml"},
        {0, 0, 7, 0, 0, "gameplay\\PlayFamily\\GamePlayFamily.xml"},
        {0, 0, 7, 0, 1, "gameplay\\PlayFamilyBattle\\GamePlayFamilyBattle.xml"},
        {0, 0, 0, 0, 1, "gameplay\\PlayFamilyBattle\\GamePlayFamilyBattle.xml"},
        {0, 0, 2, 0, 0, "gameplay\\PlayLove\\GamePlayLove.xml"},
        {0, 0, 0, 0, 0, "gameplay\\PlayNormal\\GamePlayNormal.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        PlayScreenSetup s;
        s.subKind      = c.subKind;
        s.keyMode      = c.keyMode;
        s.gameKind     = c.gameKind;
        s.showTime     = c.showTime;
        s.familyBattle = c.familyBattle;
        EXPECT_STREQ(PlayScreenLayout(s), c.layout);
    }
}

TEST(PlayScreenLog, EntriesArePackedFourAByteAndMaskedToTwoBits) {
    EXPECT_EQ(PackJudgementLog({3, 3, 2, 0, 1}), (std::vector<uint8_t>{0x2F, 0x01}));
    EXPECT_EQ(PackJudgementLog({}), std::vector<uint8_t>{});
    // A stray 255 keeps to its own field: the neighbours read 0, 1 and 2 as they were.
    EXPECT_EQ(PackJudgementLog({255, 0, 1, 2}), (std::vector<uint8_t>{0x93}));
}

TEST(PlayScreenPet, PlacementFollowsTheKindAndTheStage) {
    struct Case {
        int32_t kind;
        uint8_t stage;
        float   y, companion, node;
    };
    const Case cases[] = {
        {1000122, 0, 0, 2.0f, 2.5f},   {1000122, 2, 0, 2.0f, 1.5f},
        {1000123, 3, 0, 2.0f, 1.0f},   {1000150, 0, -20, 1.0f, 4.0f},
        {1000158, 1, -30, 1.0f, 2.4f}, {1000137, 0, -140, 2.0f, 2.0f},
        {1000167, 0, -20, 0.8f, 2.4f}, {1000144, 0, 0, 2.0f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.stage);
        const PetViewPlacement p = PetPlacement(c.kind, c.stage);
        EXPECT_FLOAT_EQ(p.modelOffset.y, c.y);
        EXPECT_FLOAT_EQ(p.companionScale, c.companion);
        EXPECT_FLOAT_EQ(p.nodeScale, c.node);
    }
}

TEST_F(PlayScreenTest, TheRingPanelShowsTheRoomsTwoRings) {
    struct Case {
        uint32_t                 first, second;
        bool                     panel;
        std::vector<const char*> shown;
    };
    const Case cases[] = {
        {16, 0x100000, true, {"nvm_ring_2", "nvm_ring_5"}},
        {0, 0, false, {}},
        {0, 0x10000, true, {"nvm_ring_4"}},
        {0x30, 0, true, {}},  // no single ring: logged, its slot stays empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        PlayScreenSetup setup;
        setup.plainRoom = true;
        setup.rings     = {c.first, c.second};
        Build(setup);
        EXPECT_EQ(Shown("NVM_RING"), c.panel);
        for (int i = 1; i <= 6; ++i) {
            const std::string name = "nvm_ring_" + std::to_string(i);
            const bool expected = std::find_if(c.shown.begin(), c.shown.end(), [&](const char* n) {
                                      return name == n;
                                  }) != c.shown.end();
            EXPECT_EQ(Shown(name), expected) << name;
        }
    }
}

TEST_F(PlayScreenTest, TheDegreePlayLoadsTheAngleScreenWithItsLifeBar) {
    PlayScreenSetup setup;
    setup.subKind   = 3;
    setup.keyMode   = 6;
    setup.songName  = "Song";
    setup.songLevel = 7;
    Build(setup);
    EXPECT_EQ(screen->LayoutPath(), "gameplay\\PlayAngle\\GamePlayAngle.xml");
    EXPECT_EQ(screen->SongLevel(), 7);
    auto* const life = dynamic_cast<Ctl2D::CCtlProgressBar*>(screen->Control("myhp_progress"));
    ASSERT_NE(life, nullptr);
    std::vector<TexFrame> degree;
    m_pics.GetAnim("gameplay\\PlayAngle\\degreeHP.an", &degree);
    ASSERT_EQ(degree.size(), 1u);
    ASSERT_EQ(life->GetForeFrames().size(), 1u);
    EXPECT_EQ(life->GetForeFrames()[0].texture, degree[0].texture);
    EXPECT_TRUE(Shown("myscore_degree"));
    EXPECT_TRUE(Shown("musicName_degree"));
    EXPECT_FALSE(Shown("winAngelDA"));
    EXPECT_FALSE(Shown("DAContent15"));
    EXPECT_FALSE(Shown("MyHpBack_degree"));
}

// The bar keeps, per frame, the edges of the rectangle the frame was cut from (the picture
// manager gives a frame listed without one the whole texture), and a new picture replaces them
// all without moving the bar.
TEST_F(PlayScreenTest, ANewBarPictureReplacesTheFramesEdges) {
    PicSetSource source;
    std::string  error;
    ASSERT_TRUE(
        ParsePicSetSource("texture Bar\\bar.png 64 16 FF5BC07A\n"
                          "anim Bar\\three.an\nframe Bar\\bar.png\n"
                          "frame Bar\\bar.png 4 2 60 14\nframe Bar\\bar.png\n"
                          "anim Bar\\one.an\nframe Bar\\bar.png 1 1 9 9\n"
                          "anim Bar\\none.an\n",
                          &source, &error))
        << error;
    WriteSetFiles("Bar", BuildPicSetFiles(source));
    m_pics.LoadPics("Bar\\");
    const CPicFolderScope folder("Bar\\");
    auto                  bar = std::make_unique<Ctl2D::CCtlProgressBar>();
    const DevRect         rect{0, 0, 64, 16};
    ASSERT_TRUE(bar->Create("one.an", "one.an", &rect, nullptr));
    bar->SetRange(0, 100);
    bar->SetPos(40);

    bar->SetBarAnimation("three.an");
    const std::vector<DevRect> three{{0, 0, 64, 16}, {4, 2, 60, 14}, {0, 0, 64, 16}};
    ASSERT_EQ(bar->GetLoadedRects().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bar->GetLoadedRects()[i].left, three[i].left) << i;
        EXPECT_EQ(bar->GetLoadedRects()[i].right, three[i].right) << i;
        EXPECT_EQ(bar->GetLoadedRects()[i].top, three[i].top) << i;
        EXPECT_EQ(bar->GetLoadedRects()[i].bottom, three[i].bottom) << i;
    }
    bar->SetBarAnimation("one.an");
    ASSERT_EQ(bar->GetLoadedRects().size(), 1u);
    EXPECT_EQ(bar->GetLoadedRects()[0].right, 9);
    bar->SetBarAnimation("none.an");
    EXPECT_TRUE(bar->GetLoadedRects().empty());
    EXPECT_EQ(bar->GetPos(), 40);

    // Frames handed over without a rectangle keep zero edges beside one that has it.
    std::vector<TexFrame> frames(3);
    frames[1] = {7, 4, 2, 60, 14, 1};
    bar->SetForeFrames(frames);
    ASSERT_EQ(bar->GetLoadedRects().size(), 3u);
    EXPECT_EQ(bar->GetLoadedRects()[0].left, 0);
    EXPECT_EQ(bar->GetLoadedRects()[1].left, 4);
    EXPECT_EQ(bar->GetLoadedRects()[1].bottom, 14);
    EXPECT_EQ(bar->GetLoadedRects()[2].right, 0);

    // One frame, such as a contestant's team blood, replaces them all; the position stays.
    bar->SetBarAnimation("three.an");
    bar->SetSingleFrame({9, 1, 2, 30, 12, 1});
    ASSERT_EQ(bar->GetForeFrames().size(), 1u);
    EXPECT_EQ(bar->GetForeFrames()[0].texture, 9u);
    ASSERT_EQ(bar->GetLoadedRects().size(), 1u);
    EXPECT_EQ(bar->GetLoadedRects()[0].right, 30);
    EXPECT_EQ(bar->GetForePicture()->GetBackground()->GetFrames().size(), 1u);
    EXPECT_EQ(bar->GetPos(), 40);
}

TEST_F(PlayScreenTest, FestiveSeatControlsFollowTheActivityKind) {
    PlayScreenSetup setup;
    setup.festiveKind = 0;
    Build(setup);
    for (size_t slot = 0; slot < 6; ++slot) {
        EXPECT_NE(screen->SeatOverlay(0, slot), nullptr) << slot;
        EXPECT_EQ(screen->SeatOverlay(15, slot), nullptr) << slot;
    }

    setup.festiveKind = 1;
    Build(setup);
    for (size_t slot = 0; slot < 6; ++slot) {
        SCOPED_TRACE(slot);
        const auto* const name = screen->SeatOverlay(15, slot);
        ASSERT_NE(name, nullptr);
        EXPECT_FLOAT_EQ(name->m_x, -15);
        EXPECT_FLOAT_EQ(name->m_y, 334);
        EXPECT_EQ(name->GetWidth(), 100);
        EXPECT_EQ(name->GetHeight(), 35);
        const auto* const count = screen->SeatOverlay(40, slot);
        ASSERT_NE(count, nullptr);
        EXPECT_FLOAT_EQ(count->m_x, 52);
        EXPECT_FLOAT_EQ(count->m_y, 357);
        for (size_t row : {8, 9, 10, 16}) {
            EXPECT_EQ(screen->SeatOverlay(row, slot), nullptr) << row;
        }
        EXPECT_FALSE(Shown("WinWuya" + std::to_string(slot)));
        EXPECT_NE(screen->Effect("WuyaStart" + std::to_string(slot)), nullptr);

        // Made group by group, never interleaved: the order sets which draws over which where
        // the received gifts and the counts beside them meet.
        const std::vector<size_t> order{1,  2,  3,  4,  5,  6,  7,  17, 28, 29, 30, 31,
                                        32, 33, 34, 35, 15, 14, 13, 12, 11, 40, 39, 38,
                                        37, 36, 45, 44, 43, 42, 41, 22, 21, 20, 19, 18,
                                        27, 26, 25, 24, 23};
        std::vector<size_t> made;
        for (const Ctl2D::CCtlWindow* child = screen->SeatOverlay(0, slot)->GetFirstChild();
             child != nullptr; child = child->GetNextSibling()) {
            for (size_t row = 1; row <= 45; ++row) {
                if (screen->SeatOverlay(row, slot) == child) {
                    made.insert(made.begin(), row);  // the newest child comes first
                }
            }
        }
        EXPECT_EQ(made, order);
    }
    // The seats' own folders are put back: the screen's folder is the layout's again.
    EXPECT_EQ(GetPicFolder(), "gameplay\\PlayNormal\\");
}

TEST_F(PlayScreenTest, ChocolatesAndRosesBuildTheLoverSeatLayouts) {
    PlayScreenSetup setup;
    setup.festiveKind = 3;
    Build(setup);
    std::vector<TexFrame> chocolate;
    m_pics.GetAnim("GamePlay\\HongBao\\otherqiaokeli.an", &chocolate);
    ASSERT_EQ(chocolate.size(), 1u);
    for (size_t row : {28, 29}) {
        const auto* const gift = dynamic_cast<Ctl2D::CCtlStatic*>(screen->SeatOverlay(row, 3));
        ASSERT_NE(gift, nullptr) << row;
        ASSERT_NE(gift->GetBackground(), nullptr);
        ASSERT_FALSE(gift->GetBackground()->GetFrames().empty());
        EXPECT_EQ(gift->GetBackground()->GetFrames()[0].texture, chocolate[0].texture) << row;
    }
    // The seat layouts of the lover kinds: their windows were found and hidden.
    EXPECT_NE(screen->Control("WinDaHongbaoup3"), nullptr);
    EXPECT_FALSE(Shown("WinDaHongbaoup3"));
}

TEST_F(PlayScreenTest, TheCompanionViewGetsThePetThenTheBaby) {
    PlayScreenSetup setup;
    setup.petKind  = 1000122;
    setup.petStage = 2;
    Build(setup);
    auto* view = dynamic_cast<Ctl2D::CCtlAvtShow*>(screen->Control("PetShow"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->petAction, 0);
    EXPECT_EQ(view->petKind, 1000122);
    EXPECT_EQ(view->petLevel, 2);
    EXPECT_FALSE(view->IsShownFlag());

    setup.petStage = 0;
    setup.babyKind = 3;
    Build(setup);
    view = dynamic_cast<Ctl2D::CCtlAvtShow*>(screen->Control("PetShow"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->petAction, 6);
    EXPECT_EQ(view->babyAction, 1);
    EXPECT_EQ(view->babyKind, 3);
    EXPECT_FLOAT_EQ(view->rootScale, 2.0f);
}

// The item battle's logo chain runs for the first five seconds after the start only; the item
// slots open on every finished effect.
TEST_F(PlayScreenTest, TheItemLogoChainStopsFiveSecondsAfterTheStart) {
    Write(
        "gameplay\\PlayItem\\GamePlayItem.xml",
        "<Screen name=\"GamePlayItem\">\n"
        "  <Window name=\"ItemBattle\" x=\"0\" y=\"0\" background=\"empty.an\">\n"
        "    <Effects>\n"
        "      <Scale name=\"ScaleItem2\" start_ratex=\"2\" start_ratey=\"2\" period=\"100\"/>\n"
        "      <Scale name=\"ScaleItem3\" start_ratex=\"2\" start_ratey=\"2\" period=\"100\"/>\n"
        "      <TransForm name=\"TransItemBattle1\" targetx=\"5\" targety=\"5\" period=\"100\"/>\n"
        "    </Effects>\n"
        "  </Window>\n"
        "</Screen>\n");
    for (const uint32_t after : {4999u, 5001u}) {
        SCOPED_TRACE(after);
        PlayScreenSetup setup;
        setup.gameKind = 5;
        Build(setup);
        session->startMoment = clock - after;
        auto* const third    = dynamic_cast<Ctl2D::CCtlEffect*>(screen->Effect("ScaleItem3"));
        ASSERT_NE(third, nullptr);
        ASSERT_FALSE(third->IsRunning());
        itemSlotCalls = 0;
        screen->OnEffectFinished(screen->Effect("ScaleItem2"));
        EXPECT_EQ(third->IsRunning(), after < 5000);
        EXPECT_EQ(itemSlotCalls, 1);
        screen->OnEffectFinished(screen->Effect("TransItemBattle1"));
        EXPECT_EQ(itemSlotCalls, 2);
    }
}

TEST_F(PlayScreenTest, TheFriendPeriodEndShowsThePerfectShare) {
    struct Case {
        std::array<uint32_t, 4> counts;
        int32_t                 percent;
    };
    for (const Case& c : {Case{{0, 0, 0, 0}, 0}, Case{{3, 1, 0, 0}, 75}, Case{{2, 0, 0, 1}, 66}}) {
        Build({});
        session->rules.specialCounts = c.counts;
        screen->OnFriendPeriod(false);
        auto* const percent = dynamic_cast<Ctl2D::CCtlNumLabel*>(screen->Control("FriendPercent"));
        ASSERT_NE(percent, nullptr);
        EXPECT_EQ(percent->GetShownValue(), c.percent);
        EXPECT_TRUE(Shown("winFriendEnd"));
    }
}

TEST_F(PlayScreenTest, TheBoundHooksFillTheRankPanelAndTheScore) {
    PlayScreenSetup setup;
    setup.seatNames[0] = "walker";
    Build(std::move(setup));
    PlayServices services;
    PlayHooks    hooks;
    screen->Bind(services, hooks);
    ASSERT_TRUE(hooks.showOwnScore);
    ASSERT_TRUE(hooks.refreshRankPanel);
    hooks.showOwnScore(12345);
    for (int i = 0; i < 30; ++i) {
        Frame(50);  // the score rolls to its value within a second
    }
    auto* const score = dynamic_cast<Ctl2D::CCtlNumLabel*>(screen->Control("myscore"));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->GetShownValue(), 12345);

    session->slots[0]->score = 700;
    session->UpdateRanking();
    hooks.refreshRankPanel();
    EXPECT_TRUE(Shown("nick0"));
    EXPECT_FALSE(Shown("nick1"));  // one player: the other rows stay empty
    auto* const first = dynamic_cast<Ctl2D::CCtlLabel*>(screen->Control("score0"));
    auto* const name  = dynamic_cast<Ctl2D::CCtlLabel*>(screen->Control("nick0"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(first->GetText(), "700");
    EXPECT_EQ(name->GetText(), "walker");
    EXPECT_EQ(name->GetTextColour(), 0xFFFEFF96u);  // the local player's colour
    for (int r = 0; r < 6; ++r) {
        EXPECT_FALSE(Shown("hp" + std::to_string(r) + "_progress")) << r;
    }
}

// A round echo redraws the round panel: the dancer's row, and past the dancers only the rows
// that still show a name are emptied; an empty row keeps its bar as it stands.
TEST_F(PlayScreenTest, TheRoundPanelEmptiesOnlyTheNamedRowsPastItsDancers) {
    PrepareSet("GamePlay/PlayPK");
    PrepareLayout("GamePlay/PlayPK/GamePlayPK.xml");
    PlayScreenSetup setup;
    setup.gameKind     = 1;
    setup.seatNames[0] = "walker";
    PlayRoom room;
    room.gameKind = 1;
    Build(std::move(setup), room);
    PlayServices services;
    PlayHooks    hooks;
    screen->Bind(services, hooks);
    session->hooks.drawRankPanel = hooks.drawRankPanel;
    session->seatPlayers[0]      = true;
    auto* const stale            = dynamic_cast<Ctl2D::CCtlLabel*>(screen->Control("nick3"));
    ASSERT_NE(stale, nullptr);
    stale->SetText("gone");
    for (const char* bar : {"hp3_progress", "hp4_progress"}) {
        screen->Control(bar)->Show(true);
    }
    session->OnMessage(MsgWriter(MSG_PLAY_ECHO)
                           .u8(0).u32(0).f32(1.0f).u32(640).i32(500).u16(1).u16(0).u16(0).u16(0)
                           .Get());
    auto* const name  = dynamic_cast<Ctl2D::CCtlLabel*>(screen->Control("nick0"));
    auto* const score = dynamic_cast<Ctl2D::CCtlLabel*>(screen->Control("score0"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(name->GetText(), "walker");
    EXPECT_EQ(score->GetText(), "640");
    EXPECT_EQ(stale->GetText(), "");
    EXPECT_FALSE(Shown("hp3_progress"));
    EXPECT_TRUE(Shown("hp4_progress")) << "an empty row is left as it stands";
}

// A spectator of the rounds sees neither the ordinary panel nor the contestants' one.
TEST_F(PlayScreenTest, ARoundSpectatorSeesNoContestantsPanel) {
    PrepareSet("GamePlay/PlayPK");
    PrepareLayout("GamePlay/PlayPK/GamePlayPK.xml");
    for (const bool spectator : {false, true}) {
        SCOPED_TRACE(spectator);
        PlayScreenSetup setup;
        setup.gameKind  = 1;
        setup.spectator = spectator;
        PlayRoom room;
        room.gameKind = 1;
        Build(std::move(setup), room);
        EXPECT_FALSE(Shown("normalgame"));
        EXPECT_EQ(Shown("PKgame"), !spectator);
    }
}

// A round's clock: its song's length first until the music runs, the time left beside the
// length while it plays, and the length first again once the round is over.
TEST_F(PlayScreenTest, ARoundsClockShowsItsSongsLengthFirstBeforeAndAfterTheMusic) {
    PrepareSet("GamePlay/PlayPK");
    PrepareLayout("GamePlay/PlayPK/GamePlayPK.xml");
    PlayScreenSetup setup;
    setup.gameKind = 1;
    PlayRoom room;
    room.gameKind = 1;
    Build(std::move(setup), room);
    auto* const time = dynamic_cast<Ctl2D::CCtlLabel*>(screen->Control("musictime"));
    ASSERT_NE(time, nullptr);
    screen->ShowSongLength(200);
    EXPECT_EQ(time->GetText(), "3 : 20    -- : --");
    screen->ShowSongTime(65);
    EXPECT_EQ(time->GetText(), "1 : 05    3 : 20");
    screen->ShowSongTime(65, PlaySongTimeOrder::LengthFirst);
    EXPECT_EQ(time->GetText(), "3 : 20    1 : 05");
}

// Each layout's own score shows the player's score; a hunt, which ranks no one by place, shows
// no own rank, while a plain song shows it over the player count.
TEST_F(PlayScreenTest, TheOwnScoreOfEachLayoutShowsTheScoreAndOnlyAPlainSongARank) {
    struct Case {
        const char* what;
        uint8_t     subKind;
        uint8_t     keyMode;
        const char* score;  // the control that shows the player's score
        bool        rank;   // the own rank shows (the degree play's has no own gauge)
    };
    for (const Case& c : {Case{"plain", 0, 0, "myscore", true},
                          Case{"hunt", 2, 0, "myscore_Moster", false},
                          Case{"degree", 3, 6, "myscore_degree", false}}) {
        SCOPED_TRACE(c.what);
        PlayScreenSetup setup;
        setup.subKind = c.subKind;
        setup.keyMode = c.keyMode;
        Build(setup);
        PlayServices services;
        PlayHooks    hooks;
        screen->Bind(services, hooks);
        hooks.showOwnScore(450);
        auto* const score = dynamic_cast<Ctl2D::CCtlNumLabel*>(screen->Control(c.score));
        ASSERT_NE(score, nullptr);
        // The score rolls up to the value the server confirmed, in steps within a second.
        std::vector<int32_t> shown;
        for (int i = 0; i < 30 && score->GetShownValue() != 450; ++i) {
            Frame(50);
            shown.push_back(score->GetShownValue());
        }
        ASSERT_GE(shown.size(), 2u) << "the score jumped to its value";
        EXPECT_GT(shown.front(), 0);
        EXPECT_LT(shown.front(), 450);
        EXPECT_EQ(score->GetShownValue(), 450);

        session->slots[0]->score = 450;
        session->UpdateRanking();
        hooks.refreshRankPanel();
        auto* const rank = dynamic_cast<Ctl2D::CCtlNumLabel*>(screen->Control("MyCurRank"));
        if (c.subKind == 2) {
            EXPECT_EQ(rank, nullptr) << "a stale own rank would stand in the hunt's ranking";
            EXPECT_EQ(screen->Control("PlayerCount"), nullptr);
        } else if (c.rank) {
            ASSERT_NE(rank, nullptr);
            EXPECT_EQ(rank->GetShownValue(), 1);
        }
    }
}

// A round's plate shows each contestant's team total on the label of its team.
TEST_F(PlayScreenTest, ThePkPlateShowsTheTeamTotals) {
    PrepareSet("GamePlay/PlayPK");
    PrepareLayout("GamePlay/PlayPK/GamePlayPK.xml");
    PlayScreenSetup setup;
    setup.gameKind = 1;
    Build(setup);
    PlayServices services;
    PlayHooks    hooks;
    screen->Bind(services, hooks);
    for (int t = 1; t <= 3; ++t) {
        EXPECT_FALSE(Shown("PKscore1_team" + std::to_string(t)));
    }
    hooks.teamScore(0, 2, 700, true);
    for (int i = 0; i < 30; ++i) {
        Frame(50);
    }
    EXPECT_TRUE(Shown("PKscore1_team2"));
    EXPECT_FALSE(Shown("PKscore1_team1"));
    EXPECT_FALSE(Shown("PKscore2_team2"));
    auto* const total = dynamic_cast<Ctl2D::CCtlNumLabel*>(screen->Control("PKscore1_team2"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->GetShownValue(), 700);

    auto* const right = dynamic_cast<Ctl2D::CCtlLabel*>(screen->Control("CurPlayer2Name"));
    ASSERT_NE(right, nullptr);
    right->SetTextString("walker");
    hooks.teamScore(1, 0, 0, false);
    EXPECT_EQ(right->GetText(), "");
}

// The show time's energy panel rolls to the figures of the server's echo.
TEST_F(PlayScreenTest, TheEnergyPanelRollsToTheEchoedFigures) {
    PrepareSet("GamePlay/PlayShowTime");
    PrepareLayout("GamePlay/PlayShowTime/GamePlayShowTime.xml");
    PlayScreenSetup setup;
    setup.showTime = 1;
    Build(setup);
    PlayServices services;
    PlayHooks    hooks;
    screen->Bind(services, hooks);
    hooks.showEnergy(300, 40);
    auto* const score = dynamic_cast<Ctl2D::CCtlNumLabel*>(screen->Control("EnergyScore"));
    auto* const bonus = dynamic_cast<Ctl2D::CCtlNumLabel*>(screen->Control("EnergyBonus"));
    ASSERT_NE(score, nullptr);
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(score->GetShownValue(), 0) << "the energy jumped to its value";
    for (int i = 0; i < 30; ++i) {
        Frame(50);
        score->Tick();  // the panel waits hidden for the song to start
        bonus->Tick();
    }
    EXPECT_EQ(score->GetShownValue(), 300);
    EXPECT_EQ(bonus->GetShownValue(), 40);
}

TEST_F(PlayScreenTest, TheSongPanelShowsTheSongAndItsTimeLeft) {
    PlayScreenSetup setup;
    setup.songName    = "sea";
    setup.songLevel   = 7;
    setup.songSeconds = 125;
    Build(std::move(setup));
    const auto text = [this](const char* name) {
        const auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(screen->Control(name));
        return label != nullptr ? label->GetText() : std::string("(none)");
    };
    EXPECT_EQ(text("musicname"), "sea");
    EXPECT_EQ(text("musiclev"), "7");
    EXPECT_EQ(text("musictime"), "-- : --    2 : 05");  // before the music plays
    screen->ShowSongTime(61);
    EXPECT_EQ(text("musictime"), "1 : 01    2 : 05");
}

TEST_F(PlayScreenTest, TheNewLeanShiftSignFollowsThePeriod) {
    Write("gameplay\\PlayNewLean\\GamePlayNewLean.xml",
          "<Screen name=\"GamePlayNewLean\">\n"
          "  <Window name=\"Key_shift\" x=\"0\" y=\"500\" background=\"e.an\"/>\n"
          "</Screen>\n");
    PlayScreenSetup setup;
    setup.subKind = 4;
    setup.keyMode = 7;
    Build(setup);
    const auto* const sign = dynamic_cast<Ctl2D::CCtlSprite*>(screen->Control("Key_shift"));
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(Shown("Key_shift"));
    screen->OnLeanPeriodStart(3);
    EXPECT_TRUE(Shown("Key_shift"));
    EXPECT_FLOAT_EQ(sign->m_x, 490);
    EXPECT_FLOAT_EQ(sign->m_y, 500);  // y changes only for the tilted notes
    screen->OnLeanPeriodStart(7);
    EXPECT_FALSE(Shown("Key_shift"));
    screen->OnLeanPeriodEffect(5);
    EXPECT_TRUE(Shown("Key_shift"));
    EXPECT_FLOAT_EQ(sign->m_x, -100);
    EXPECT_FLOAT_EQ(sign->m_y, 90);

    // Another key mode leaves the sign alone.
    setup.keyMode = 5;
    Build(setup);
    screen->OnLeanPeriodStart(7);
    screen->OnLeanPeriodStart(1);
    EXPECT_FALSE(Shown("Key_shift"));
}

// --- keys ------------------------------------------------------------------------------------

TEST_F(PlayScreenTest, F2WalksTheFixedCamerasThenBackToAutomatic) {
    Build({});
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(screen->OnKey(KC_F2, 0));
    }
    const std::vector<std::pair<bool, int>> expected{{true, 0}, {true, 1}, {true, 2},  {true, 3},
                                                     {true, 4}, {true, 5}, {false, -1}};
    EXPECT_EQ(cameras, expected);
    EXPECT_EQ(screen->cameraChoice, -1);
}

// F4 and F3 stretch the key-music extra pictures the notes draw, within 0..5; the stretch stays
// for the next song.
TEST_F(PlayScreenTest, F3AndF4StretchTheKeyMusicPicturesWithinTheirRange) {
    g_keyMusicStretch = 0;
    Build({});
    const std::pair<uint32_t, uint8_t> steps[] = {{KC_F3, 0}, {KC_F4, 1}, {KC_F4, 2}, {KC_F4, 3},
                                                  {KC_F4, 4}, {KC_F4, 5}, {KC_F4, 5}, {KC_F3, 4}};
    for (const auto& [key, stretch] : steps) {
        EXPECT_TRUE(screen->OnKey(key, 0));
        EXPECT_EQ(g_keyMusicStretch, stretch);
    }
    Build({});
    EXPECT_EQ(g_keyMusicStretch, 4) << "a new song starts the stretch over";
    g_keyMusicStretch = 0;
}

TEST_F(PlayScreenTest, TheHealSendsTheLifeItHealedFrom) {
    struct Case {
        int32_t life, count;
        bool    heals;
    };
    for (const Case& c : {Case{420, 2, true}, Case{1000, 2, false}, Case{-150, 2, false},
                          Case{-149, 1, true}, Case{420, 0, false}}) {
        SCOPED_TRACE(c.life);
        PlayScreenSetup setup;
        setup.inputMode = 0;
        Build(setup);
        screen->healCount = c.count;
        Me().life         = c.life;
        sent.clear();
        screen->OnKey(KC_SPACE, 0);
        if (c.heals) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].id, MSG_PLAY_HEAL);
            int32_t life = 0;
            ASSERT_EQ(sent[0].body.size(), sizeof life);
            std::memcpy(&life, sent[0].body.data(), sizeof life);
            EXPECT_EQ(life, c.life);
            EXPECT_EQ(Me().life, 1000);
            EXPECT_EQ(screen->healCount, c.count - 1);
        } else {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(Me().life, c.life);
            EXPECT_EQ(screen->healCount, c.count);
        }
    }
}

TEST_F(PlayScreenTest, KeyboardEnterOnlyFocusesTheChat) {
    PlayScreenSetup setup;
    setup.inputMode = 1;
    Build(setup);
    screen->healCount = 3;
    Me().life         = 420;
    auto* const edit  = dynamic_cast<Ctl2D::CCtlEdit*>(screen->Control("ChatEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(screen->OnKey(KC_RETURN, 0));
    EXPECT_TRUE(screen->chatActive);
    EXPECT_NE(g_pKeyboardFocusSink, edit);
    EXPECT_TRUE(screen->OnKey(KC_RETURN, 0));
    EXPECT_EQ(g_pKeyboardFocusSink, edit);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Me().life, 420);

    // On the dance mat Enter heals, also in the bubble kind where Space does not.
    Write("gameplay\\PlayBubble\\GamePlayBubble.xml", "<Screen name=\"GamePlayBubble\"/>\n");
    setup.inputMode = 0;
    setup.gameKind  = 8;
    Build(setup);
    screen->healCount = 3;
    Me().life         = 420;
    screen->OnKey(KC_SPACE, 0);
    EXPECT_TRUE(sent.empty());
    screen->OnKey(KC_RETURN, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_PLAY_HEAL);

    // In the item battle Enter is for the item slots: with none to use it does not heal.
    Write("gameplay\\PlayItem\\GamePlayItem.xml", "<Screen name=\"GamePlayItem\"/>\n");
    setup.gameKind = 5;
    Build(setup);
    screen->healCount = 3;
    Me().life         = 420;
    sent.clear();
    screen->OnKey(KC_RETURN, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Me().life, 420);
    EXPECT_EQ(screen->healCount, 3);
}

// Up and Down walk the lines sent while the chat line has the focus; without it they do not.
TEST_F(PlayScreenTest, UpAndDownBringBackTheLinesSent) {
    constexpr uint32_t kUp = 200, kDown = 208;
    Build({});
    auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(screen->Control("ChatEdit"));
    ASSERT_NE(edit, nullptr);
    screen->chatHistory    = {"one", "two", "three"};
    screen->historyRestart = true;
    auto* const keys       = dynamic_cast<Ctl2D::CCtlEdit*>(screen->Control("ShortCutWin"));
    ASSERT_NE(keys, nullptr);
    SetEditFocus(*keys);  // the keys' own control has the focus during play
    screen->OnKey(kUp, 0);
    EXPECT_EQ(edit->GetTextEngine()->GetText(), "");

    SetEditFocus(*edit);
    struct Step {
        uint32_t    key;
        const char* shown;
        int32_t     index;
    };
    const Step steps[] = {
        {kUp, "three", 2}, {kUp, "two", 1},     {kUp, "one", 0},     {kUp, "one", 0},
        {kDown, "two", 1}, {kDown, "three", 2}, {kDown, "three", 2},
    };
    for (const Step& step : steps) {
        screen->OnKey(step.key, 0);
        EXPECT_EQ(edit->GetTextEngine()->GetText(), step.shown);
        EXPECT_EQ(screen->historyIndex, step.index);
    }
    // A new line sent: Down empties the edit and waits past the end.
    screen->historyRestart = true;
    screen->OnKey(kDown, 0);
    EXPECT_EQ(edit->GetTextEngine()->GetText(), "");
    EXPECT_EQ(screen->historyIndex, 3);
    EXPECT_TRUE(screen->historyRestart);
}

TEST_F(PlayScreenTest, TheShowTimeStartReportsTheGroupsItCoversAndTheLog) {
    // The show-time screen's energy panel, levels and gauges.
    std::string layout =
        "<Screen name=\"GamePlayShowTime\">\n  <Window name=\"space\" x=\"0\" y=\"0\" "
        "background=\"e.an\"/>\n";
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        layout += "  <Window name=\"EnergyLevel" + n + "\" x=\"0\" y=\"0\" background=\"e.an\"/>\n";
        layout += "  <Window name=\"EnergyEft" + n + "\" x=\"0\" y=\"0\" background=\"e.an\"/>\n";
    }
    Write("gameplay\\PlayShowTime\\GamePlayShowTime.xml", layout + "</Screen>\n");
    PlayScreenSetup setup;
    setup.showTime  = 1;
    setup.inputMode = 0;
    Build(setup);
    SetThresholds(Me());
    Me().gauge                  = 310;
    session->groupIndex         = 3;
    session->rules.judgementLog = {3, 3, 2, 0, 1};
    screen->showTimeLevel       = 2;
    screen->groupLength         = [](uint32_t) { return 4000u; };
    ASSERT_TRUE(screen->OnKey(KC_SPACE, 0));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_PLAY_SHOWTIME_START);
    EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{4, 5, 2, 5, 0, 0, 0, 0x2F, 0x01}));
    EXPECT_TRUE(session->rules.judgementLog.empty());
    EXPECT_TRUE(session->rules.showTimeActive);
    EXPECT_EQ(screen->showTimeSpan, 20000u);
    EXPECT_EQ(screen->showTimeBase, 10);
    EXPECT_EQ(sounds, (std::vector<int32_t>{80, 78}));
    EXPECT_EQ(repeating, (std::vector<int32_t>{81}));  // the crackle lasts the period
    EXPECT_TRUE(Shown("EnergyLevel3"));
    EXPECT_FALSE(Shown("EnergyLevel1"));
    EXPECT_FALSE(Shown("space"));

    // No group left to cover: nothing is sent and show time does not begin.
    Build(setup);
    SetThresholds(Me());
    Me().gauge            = 310;
    screen->showTimeLevel = 0;
    screen->groupLength   = [](uint32_t) { return 0u; };
    sent.clear();
    EXPECT_FALSE(screen->OnKey(KC_SPACE, 0));
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(session->rules.showTimeActive);
}

// Show time's level bars: a level reached lights its pair and fills its bar over half a second
// with the rising sound, a level lost empties its own; once the bar has run, outside a period,
// only the level shown keeps its pair and the light.
TEST_F(PlayScreenTest, TheLevelBarsRunOnEachChangeOfTheLevelReached) {
    std::string layout = "<Screen name=\"GamePlayShowTime\">\n"
                         "  <Window name=\"light\" x=\"0\" y=\"0\" background=\"e.an\"/>\n";
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        layout += "  <Window name=\"EnergyLevel" + n + "\" x=\"0\" y=\"0\" background=\"e.an\"/>\n";
        layout += "  <Window name=\"EnergyEft" + n + "\" x=\"0\" y=\"0\" background=\"e.an\"/>\n";
        layout += "  <ProgressBar name=\"EnergyProgress" + n +
                  "\" x=\"0\" y=\"0\" w=\"50\" h=\"8\" forename=\"e.an\" backname=\"e.an\" "
                  "maxrange=\"500\"/>\n";
    }
    Write("gameplay\\PlayShowTime\\GamePlayShowTime.xml", layout + "</Screen>\n");
    PlayScreenSetup setup;
    setup.showTime  = 1;
    setup.inputMode = 0;
    Build(setup);
    const auto bar = [this](int n) {
        const auto* const progress = dynamic_cast<const Ctl2D::CCtlProgressBar*>(
            screen->Control("EnergyProgress" + std::to_string(n)));
        return progress != nullptr ? progress->GetPos() : -1;
    };
    const auto pairs = [this] {
        std::vector<int> shown;
        for (int n = 1; n <= 3; ++n) {
            if (Shown("EnergyLevel" + std::to_string(n)) && Shown("EnergyEft" + std::to_string(n))) {
                shown.push_back(n);
            }
        }
        return shown;
    };
    sounds.clear();
    screen->showTimeLevel = 0;
    screen->Step(clock);
    EXPECT_EQ(bar(1), 0);
    EXPECT_EQ(sounds, (std::vector<int32_t>{79}));
    clock += 300;
    screen->Step(clock);
    EXPECT_EQ(bar(1), 300);
    clock += 200;
    screen->Step(clock);
    EXPECT_EQ(pairs(), (std::vector<int>{1}));
    EXPECT_TRUE(Shown("light"));

    // Up two levels at once: the third pair runs; the first stays shown until the bar has run.
    screen->showTimeLevel = 2;
    screen->Step(clock);
    EXPECT_EQ(pairs(), (std::vector<int>{1, 3}));
    clock += PLAY_LEVEL_BAR_MS;
    screen->Step(clock);
    EXPECT_EQ(pairs(), (std::vector<int>{3}));

    // A period holds the display; once it is over a fall empties the level left, silently.
    session->rules.showTimeActive = true;
    screen->showTimeLevel         = 255;
    screen->Step(clock);
    EXPECT_EQ(pairs(), (std::vector<int>{3}));
    session->rules.showTimeActive = false;
    sounds.clear();
    screen->Step(clock);
    clock += 100;
    screen->Step(clock);
    EXPECT_EQ(bar(3), 400);
    EXPECT_TRUE(sounds.empty());
    clock += PLAY_LEVEL_BAR_MS;
    screen->Step(clock);
    EXPECT_TRUE(pairs().empty());
    EXPECT_FALSE(Shown("light"));
}

// In a monster hunt with show time, Space asks for the hunting tool and starts show time.
TEST_F(PlayScreenTest, SpaceInAShowTimeHuntDoesBoth) {
    PlayScreenSetup setup;
    setup.showTime = 1;
    BuildHunt(setup, 1);
    SetThresholds(Me());
    Me().gauge            = 100;
    screen->showTimeLevel = 0;
    screen->groupLength   = [](uint32_t) { return 8000u; };
    screen->healCount     = 1;
    Me().life             = 420;
    EXPECT_TRUE(screen->OnKey(KC_SPACE, 0));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, MSG_HUNT_TOOL);
    EXPECT_EQ(sent[0].body, std::vector<uint8_t>{1});
    EXPECT_EQ(sent[0].flag, 1);
    EXPECT_EQ(sent[1].id, MSG_PLAY_SHOWTIME_START);
    EXPECT_EQ(Me().life, 420);  // no heal in a hunt
}

// A ball is thrown only once the last one's catch has been shown, and none after a catch.
TEST_F(PlayScreenTest, TheHunterThrowsNoBallWhileACatchShowsNorAfterOne) {
    BuildHunt({}, 0);
    const auto throws = [this] {
        sent.clear();
        screen->OnKey(KC_SPACE, 0);
        return sent.size() == 1 && sent[0].id == MSG_HUNT_TOOL;
    };
    EXPECT_TRUE(throws());
    session->OnMessage(MsgWriter(MSG_HUNT_CATCH).i32(1).i32(-1).Get());  // missed
    EXPECT_FALSE(throws()) << "the miss is still being shown";
    clock += 2000;
    session->StepHunt(clock);
    EXPECT_TRUE(throws());
    session->OnMessage(MsgWriter(MSG_HUNT_CATCH).i32(0).i32(-1).Get());  // caught
    clock += 2000;
    session->StepHunt(clock);
    EXPECT_FALSE(throws()) << "the monster is caught";
}

TEST_F(PlayScreenTest, ASpectatorLeavesWithQAndTheLeaveModifier) {
    PlayScreenSetup setup;
    setup.spectator = true;
    Build(setup);
    EXPECT_FALSE(screen->OnKey(KC_Q, 0));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(screen->OnKey(KC_Q, 0x8));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, MSG_ROOM_LEAVE);
    EXPECT_EQ(sent[0].flag, 1);
    EXPECT_EQ(box, "退回大厅……");
}

TEST_F(PlayScreenTest, NoKeyWorksWhileInputIsOff) {
    Build({});
    screen->inputEnabled = false;
    for (const uint32_t key : {KC_F2, KC_SPACE, KC_RETURN, KC_Q}) {
        EXPECT_FALSE(screen->OnKey(key, 0x8)) << key;
    }
    EXPECT_TRUE(cameras.empty());
    EXPECT_TRUE(sent.empty());
}

// --- the item battle's slots ------------------------------------------------------------------

// An item battle without a layout: the local player in seat 1 between seat 0 and seat 2, ranked
// as given (0 first), and the note engine's three item slots as given.
class PlayItemSlotTest : public testing::Test {
protected:
    void Make(std::array<uint8_t, 3> items, std::array<uint8_t, 3> ranks = {0, 1, 2},
              uint8_t inputMode = 0) {
        slots = items;
        PlayServices services;
        services.now  = [this] { return clock; };
        services.send = [this](CMsg& msg, int32_t flag) {
            sent.push_back({msg.GetID(), flag, {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}});
        };
        services.playSound = [this](int32_t sound) { sounds.push_back(sound); };
        PlayRoom room;
        room.gameKind = 5;
        room.ownSeat  = 1;
        session       = std::make_unique<CPlaySession>(services, room, PlayPlayer{}, PlayHooks{});
        for (uint8_t seat = 0; seat < 3; ++seat) {
            session->Seat(seat, std::make_unique<CDancer>(0, nullptr));
            session->ranking.slotRanks[session->seatSlot[seat]] = ranks[seat];
        }
        session->phase = PLAY_PHASE_PLAYING;
        PlayScreenSetup setup;
        setup.gameKind  = 5;
        setup.ownSeat   = 1;
        setup.inputMode = inputMode;
        PlayScreenLinks links;
        links.takeItem = [this](int32_t slot) {
            const uint8_t item               = slots[static_cast<size_t>(slot)];
            slots[static_cast<size_t>(slot)] = 0;
            return item;
        };
        links.stopNoteBlink = [this] { ++blinkStops; };
        links.itemEffect    = [this](int32_t item) { effects.push_back(item); };
        screen              = std::make_unique<CPlayScreen>(*session, setup, std::move(links));
    }
    CDancer& AtSeat(uint8_t seat) { return *session->DancerAtSeat(seat); }

    uint32_t                      clock = 7000;
    std::array<uint8_t, 3>        slots{};
    std::unique_ptr<CPlaySession> session;
    std::unique_ptr<CPlayScreen>  screen;
    std::vector<Sent>             sent;
    std::vector<int32_t>          sounds;
    std::vector<int32_t>          effects;
    int                           blinkStops = 0;
};

TEST_F(PlayItemSlotTest, AttacksGoToTheNeighboursInRankAndSelfItemsWaitTheirTurn) {
    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char*            name;
        std::array<uint8_t, 3> ranks, items;
        int32_t                slot;
        uint8_t                aheadItem, ownItem, phase;
        bool                   used;
        std::vector<Bytes>     bodies;  // of 4048, in order
        std::vector<int32_t>   sounds;
        std::array<uint8_t, 3> left;  // the slots after
    };
    // clang-format off
    const Case cases[] = {
        {"slot 0 strikes the player ahead", {0, 1, 2}, {3, 0, 0}, 0, 0, 0, PLAY_PHASE_PLAYING,
         true, {{1, 0, 3, 0}}, {91}, {0, 0, 0}},
        {"slot 2 strikes the player behind", {0, 1, 2}, {0, 0, 5}, 2, 0, 0, PLAY_PHASE_PLAYING,
         true, {{1, 2, 5, 0}}, {93}, {0, 0, 0}},
        {"ranks, not seats, choose the target", {2, 1, 0}, {3, 0, 0}, 0, 0, 0,
         PLAY_PHASE_PLAYING, true, {{1, 2, 3, 0}}, {91}, {0, 0, 0}},
        {"a target already struck refuses", {0, 1, 2}, {3, 0, 0}, 0, 9, 0, PLAY_PHASE_PLAYING,
         false, {}, {94}, {3, 0, 0}},
        {"the leader's attack ahead is spent", {1, 0, 2}, {3, 0, 0}, 0, 0, 0,
         PLAY_PHASE_PLAYING, true, {}, {}, {0, 0, 0}},
        {"an empty slot does nothing", {0, 1, 2}, {0, 0, 0}, 0, 0, 0, PLAY_PHASE_PLAYING, false,
         {}, {}, {0, 0, 0}},
        {"a self item runs on the player", {0, 1, 2}, {0, 6, 0}, 1, 0, 0, PLAY_PHASE_PLAYING,
         true, {{1, 1, 6, 0}}, {92}, {0, 0, 0}},
        {"one self item at a time", {0, 1, 2}, {0, 6, 0}, 1, 0, 4, PLAY_PHASE_PLAYING, false, {},
         {94}, {0, 6, 0}},
        {"only while the song plays", {0, 1, 2}, {3, 6, 5}, 0, 0, 0, PLAY_PHASE_CHART, false, {},
         {}, {3, 6, 5}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        sounds.clear();
        Make(c.items, c.ranks);
        session->phase = c.phase;
        // The player ahead is the one whose rank is one less than the own.
        for (uint8_t seat = 0; seat < 3; ++seat) {
            if (c.ranks[seat] + 1 == c.ranks[1]) {
                AtSeat(seat).activeItem = c.aheadItem;
            }
        }
        AtSeat(1).activeItem = c.ownItem;
        EXPECT_EQ(screen->UseItemSlot(c.slot), c.used);
        ASSERT_EQ(sent.size(), c.bodies.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].id, MSG_PLAY_ITEM_REWARD);
            EXPECT_EQ(sent[i].flag, 0);
            EXPECT_EQ(sent[i].body, c.bodies[i]);
        }
        EXPECT_EQ(sounds, c.sounds);
        EXPECT_EQ(slots, c.left);
    }
}

// The shield, bounce and return items counter an attack that waits to strike: 4054, then the
// bounced or returned item; the slow-notes item starts the note board's effect.
TEST_F(PlayItemSlotTest, SelfItemsCounterThePendingAttack) {
    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char*                             name;
        uint8_t                                 item, pending, pendingSeat;
        std::vector<std::pair<uint16_t, Bytes>> sent;
        bool                                    cleared;
        std::vector<int32_t>                    effects;
    };
    // clang-format off
    const Case cases[] = {
        {"the shield only cancels", 12, 7, 2,
         {{MSG_PLAY_ITEM_REWARD, {1, 1, 12, 0}}, {MSG_PLAY_PILL_REPORT, {}}}, true, {}},
        {"the bounce strikes the player ahead", 13, 7, 2,
         {{MSG_PLAY_ITEM_REWARD, {1, 1, 13, 0}}, {MSG_PLAY_PILL_REPORT, {}},
          {MSG_PLAY_ITEM_REWARD, {1, 0, 7, 0}}}, true, {}},
        {"the return goes back to the sender", 14, 7, 2,
         {{MSG_PLAY_ITEM_REWARD, {1, 1, 14, 0}}, {MSG_PLAY_PILL_REPORT, {}},
          {MSG_PLAY_ITEM_REWARD, {1, 2, 7, 0}}}, true, {}},
        {"a return with no seat to go to only cancels", 14, 7, 255,
         {{MSG_PLAY_ITEM_REWARD, {1, 1, 14, 0}}, {MSG_PLAY_PILL_REPORT, {}}}, true, {}},
        {"nothing pending: nothing to counter", 13, PLAY_EMPTY_ITEM, 2,
         {{MSG_PLAY_ITEM_REWARD, {1, 1, 13, 0}}}, false, {}},
        {"slow notes counter nothing", 15, 7, 2, {{MSG_PLAY_ITEM_REWARD, {1, 1, 15, 0}}}, false,
         {15}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        effects.clear();
        blinkStops = 0;
        Make({0, c.item, 0});
        session->rules.pendingItem = c.pending;
        session->rules.pendingSeat = c.pendingSeat;
        session->rules.pendingTime = 6000;
        EXPECT_TRUE(screen->UseItemSlot(1));
        ASSERT_EQ(sent.size(), c.sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].id, c.sent[i].first) << i;
            EXPECT_EQ(sent[i].body, c.sent[i].second) << i;
        }
        EXPECT_EQ(session->rules.pendingItem, c.cleared ? PLAY_EMPTY_ITEM : c.pending);
        EXPECT_EQ(session->rules.pendingTime, c.cleared ? 0u : 6000u);
        EXPECT_EQ(blinkStops, c.cleared ? 1 : 0);
        EXPECT_EQ(effects, c.effects);
        EXPECT_EQ(AtSeat(1).activeItem, c.item);
        EXPECT_EQ(screen->itemTime, clock);
    }
}

TEST_F(PlayItemSlotTest, MatEnterTriesTheSlotsInTurnAndKeyboardEnterNone) {
    Make({0, 8, 5});
    EXPECT_TRUE(screen->OnKey(KC_RETURN, 0));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{1, 1, 8, 0}));
    EXPECT_EQ(slots, (std::array<uint8_t, 3>{0, 0, 5}));

    sent.clear();
    Make({3, 8, 5}, {0, 1, 2}, 1);
    screen->OnKey(KC_RETURN, 0);
    screen->OnKey(KC_RETURN, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(slots, (std::array<uint8_t, 3>{3, 8, 5}));
}

// The self item shows on the own seat's target view and the own rank's item picture, and its
// timer bars start from the full 20 s.
TEST_F(PlayScreenTest, ASelfItemShowsOnTheOwnViewsAndRestartsTheTimer) {
    std::string layout = "<Screen name=\"GamePlayItem\">\n";
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        layout +=
            "  <Window name=\"avttarget" + n + "\" x=\"0\" y=\"0\" background=\"empty.an\"/>\n";
        layout += "  <Window name=\"item" + n + "\" x=\"0\" y=\"0\" background=\"empty.an\"/>\n";
    }
    layout += "  <Window name=\"itemavtar\" x=\"0\" y=\"0\" background=\"empty.an\"/>\n";
    for (const char* bar : {"itemtimer_progress", "itemtimer_progress1"}) {
        layout +=
            std::string("  <ProgressBar name=\"") + bar +
            "\" x=\"0\" y=\"0\" w=\"100\" h=\"8\" forename=\"empty.an\" backname=\"empty.an\" "
            "maxrange=\"1000\"/>\n";
    }
    Write("gameplay\\PlayItem\\GamePlayItem.xml", layout + "</Screen>\n");
    PlayScreenSetup setup;
    setup.gameKind  = 5;
    setup.inputMode = 0;
    Build(setup);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(Shown("avttarget" + std::to_string(i))) << i;
    }
    uint8_t         item = 9;
    PlayScreenLinks links;
    links.takeItem = [&item](int32_t slot) { return slot == 1 ? std::exchange(item, 0) : 0; };
    screen         = std::make_unique<CPlayScreen>(*session, setup, std::move(links));
    screen->Load2DInterface();
    EXPECT_TRUE(screen->OnKey(KC_RETURN, 0));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{0, 0, 9, 0}));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Shown("avttarget" + std::to_string(i)), i == 0) << i;
    }
    EXPECT_TRUE(Shown("itemavtar"));
    for (const char* name : {"itemtimer_progress", "itemtimer_progress1"}) {
        auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(screen->Control(name));
        ASSERT_NE(bar, nullptr) << name;
        EXPECT_EQ(bar->GetPos(), 20000) << name;
    }
    EXPECT_EQ(screen->itemTime, clock);
}

// While the item battle plays, a target view whose figure has stopped moving is hidden and the
// panel behind the views goes with it; a view without a figure is left as it is.
TEST_F(PlayScreenTest, TargetViewsGoOnceTheirFigureHasStopped) {
    std::string layout = "<Screen name=\"GamePlayItem\">\n";
    layout += "  <Window name=\"itemavtar\" x=\"0\" y=\"0\" background=\"empty.an\"/>\n";
    for (int i = 0; i < 2; ++i) {
        layout += "  <AvtShow name=\"avttarget" + std::to_string(i) +
                  "\" x=\"0\" y=\"0\" w=\"60\" h=\"80\"/>\n";
    }
    Write("gameplay\\PlayItem\\GamePlayItem.xml", layout + "</Screen>\n");
    PlayScreenSetup setup;
    setup.gameKind = 5;
    Build(setup);
    auto* const still = dynamic_cast<Ctl2D::CCtlAvtShow*>(screen->Control("avttarget0"));
    ASSERT_NE(still, nullptr);
    auto* const skeleton = new CHierarchyResource();
    still->SetModel(new CAvatarModel(skeleton), 0);  // no motion: it has stopped at once
    skeleton->Release();
    for (const char* name : {"avttarget0", "avttarget1", "itemavtar"}) {
        screen->Control(name)->Show(true);
    }
    session->phase = PLAY_PHASE_LOADING;
    screen->Step(clock);
    EXPECT_TRUE(Shown("avttarget0")) << "only a song being danced steps the views";
    session->phase = PLAY_PHASE_PLAYING;
    screen->Step(clock);
    EXPECT_FALSE(Shown("avttarget0"));
    EXPECT_TRUE(Shown("avttarget1")) << "no figure to wait for";
    EXPECT_FALSE(Shown("itemavtar"));
}

// The hunt's catch balls: the ball of the kind chosen (frames run from kind 2 down) with its
// count, "∞" for unlimited ones; without a ball to throw the panel and its key stay hidden.
TEST_F(PlayScreenTest, TheCatchBallPanelShowsTheChosenBallAndItsCount) {
    const struct {
        int32_t     count, kind;
        bool        panel;
        int32_t     frame;
        const char* amount;
    } cases[] = {
        {-1, 0, false, -1, ""},
        {-1, 2, true, 0, "∞"},
        {5, 1, true, 1, "x5"},
        {0, 2, false, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " of kind " + std::to_string(c.kind));
        PlayScreenSetup setup;
        setup.subKind   = 2;
        setup.ballCount = c.count;
        setup.ballKind  = c.kind;
        Build(setup);
        std::vector<TexFrame> balls;
        m_pics.GetAnim("GamePlay\\PlayMonsterHunter\\catchball.an", &balls);
        ASSERT_EQ(balls.size(), 3u);
        EXPECT_EQ(Shown("win_catchball"), c.panel);
        EXPECT_EQ(Shown("Key_Ctrl"), c.panel);
        const auto* const amount =
            dynamic_cast<const Ctl2D::CCtlLabel*>(screen->Control("catchball_amount"));
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(GbkToUtf8(amount->GetText()), c.amount);
        const auto* const ball = dynamic_cast<Ctl2D::CCtlStatic*>(screen->Control("catchball"));
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(CheckLayers("hunt_catch_balls", {}, {}), std::vector<std::string>{});
        if (c.frame >= 0) {
            ASSERT_NE(ball->GetBackground(), nullptr);
            ASSERT_FALSE(ball->GetBackground()->GetFrames().empty());
            EXPECT_EQ(ball->GetBackground()->GetFrames()[0].texture,
                      balls[static_cast<size_t>(c.frame)].texture);
        }
    }
}

// A seat's hit on the monster shows its hunter's hit label at full strength and hops the
// hunter's panel; the label fades once its time is up. Seats past the six touch nothing.
TEST_F(PlayScreenTest, AHuntersHitShowsItsLabelAndHopsItsPanelThenTheLabelFades) {
    PlayScreenSetup setup;
    setup.subKind = 2;
    Build(setup);
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_NE(dynamic_cast<Ctl2D::CCtlAvtShow*>(screen->Control("playeravt" + n)), nullptr)
            << n;
        EXPECT_FALSE(Shown("HunterHit" + n)) << n;
    }
    const auto fx = [this](const std::string& name) {
        return dynamic_cast<Ctl2D::CCtlEffect*>(screen->Effect(name));
    };
    ASSERT_NE(fx("Transwinplayer02"), nullptr);
    ASSERT_NE(fx("Transwinplayer12"), nullptr);
    screen->ShowSeatHit(2);
    EXPECT_TRUE(Shown("HunterHit2"));
    EXPECT_FALSE(Shown("HunterHit1"));
    EXPECT_TRUE(fx("Transwinplayer12")->IsRunning());
    EXPECT_FALSE(fx("Transwinplayer02")->IsRunning());
    screen->FadeSeatHit(2);
    EXPECT_TRUE(fx("Transwinplayer02")->IsRunning());
    screen->ShowSeatHit(2);  // hit again while fading: back at full strength
    EXPECT_FALSE(fx("Transwinplayer02")->IsRunning());
    screen->ShowSeatHit(6);
    screen->FadeSeatHit(255);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Shown("HunterHit" + std::to_string(i)), i == 2) << i;
    }
}

// What the modes show in the item battle: a seat's item in its rank's row (none past the
// pictures), the attack's timers, a used dodge's window and greyed button.
TEST_F(PlayScreenTest, TheItemBattleShowsItemsTimersAndDefences) {
    std::string layout = "<Screen name=\"GamePlayItem\">\n";
    for (int i = 0; i < 6; ++i) {
        layout += "  <Window name=\"item" + std::to_string(i) +
                  "\" x=\"0\" y=\"0\" background=\"empty.an\"/>\n";
    }
    for (const char* name : {"winItemshanbi", "shanbi", "fantan"}) {
        layout += std::string("  <Window name=\"") + name +
                  "\" x=\"0\" y=\"0\" background=\"empty.an\"/>\n";
    }
    for (const char* bar : {"itemtimer_progress", "itemtimer_progress1"}) {
        layout +=
            std::string("  <ProgressBar name=\"") + bar +
            "\" x=\"0\" y=\"0\" w=\"100\" h=\"8\" forename=\"empty.an\" backname=\"empty.an\" "
            "maxrange=\"1000\"/>\n";
    }
    Write("gameplay\\PlayItem\\GamePlayItem.xml", layout + "</Screen>\n");
    PlayScreenSetup setup;
    setup.gameKind  = 5;
    setup.inputMode = 0;
    Build(setup);
    PlayModeHooks hooks;
    screen->BindModes(hooks);
    // Seat 0 ranks third.
    session->ranking.slotRanks[session->seatSlot[0]] = 2;
    hooks.seatItemIcon(0, uint8_t{3});
    EXPECT_TRUE(Shown("item2"));
    hooks.seatItemIcon(0, std::nullopt);
    EXPECT_FALSE(Shown("item2")) << "an item past the pictures shows nothing";
    hooks.seatItemIcon(9, uint8_t{3});  // no such seat: nothing to show, nothing touched

    hooks.itemTimers(6000, 2500);
    for (const char* name : {"itemtimer_progress", "itemtimer_progress1"}) {
        auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(screen->Control(name));
        ASSERT_NE(bar, nullptr) << name;
        EXPECT_EQ(bar->GetPos(), 2500) << name;
    }

    hooks.defenceButton(2, true);
    EXPECT_TRUE(Shown("winItemshanbi"));
    EXPECT_TRUE(screen->Control("shanbi")->IsDisabled());
    hooks.defenceButton(2, false);
    EXPECT_FALSE(screen->Control("shanbi")->IsDisabled());
}

TEST(PlayScreenPictures, TheDialTheItemsAndTheBloodBarsByNumberAndKind) {
    EXPECT_EQ(LeanDialPicture(0), "gameplay\\PlayShowTime\\energy_lean\\empty.png");
    EXPECT_EQ(LeanDialPicture(1), "gameplay\\PlayShowTime\\energy_lean\\1.png");
    EXPECT_EQ(LeanDialPicture(15), "gameplay\\PlayShowTime\\energy_lean\\15.png");
    EXPECT_EQ(BattleItemPicture(0), "gameplay\\PlayItem\\item\\Item0.png");
    EXPECT_EQ(BattleItemPicture(15), "gameplay\\PlayItem\\item\\Item15.png");
    struct Case {
        uint8_t     kind;
        const char* team1;
        const char* team2;
    };
    const Case cases[] = {
        {1, "GamePlay\\PlayPK\\bloodPKTeam1.an", "GamePlay\\PlayPK\\bloodPKTeam2.an"},
        {7, "GamePlay\\PlayFamily\\bloodPKTeam1.an", "GamePlay\\PlayFamily\\bloodPKTeam2.an"},
    };
    for (const Case& c : cases) {
        const std::array<const char*, 2> bars = TeamBloodBars(c.kind);
        EXPECT_STREQ(bars[0], c.team1);
        EXPECT_STREQ(bars[1], c.team2);
    }
    for (const uint8_t kind : {0, 2, 5}) {
        EXPECT_EQ(TeamBloodBars(kind)[0], nullptr) << int(kind);
    }
}

// --- the chat lists' pick
// -------------------------------------------------------------------------

TEST_F(PlayScreenTest, APickedLineAddressesTheChatLineToItsSender) {
    PlayScreenSetup setup;
    setup.localName = "me";
    Build(setup);
    auto* const chat    = dynamic_cast<Ctl2D::CCtlTextList*>(screen->Control("ChatList"));
    auto* const friends = dynamic_cast<Ctl2D::CCtlTextList*>(screen->Control("FriendChatList"));
    auto* const edit    = dynamic_cast<Ctl2D::CCtlEdit*>(screen->Control("ChatEdit"));
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(friends, nullptr);
    ASSERT_NE(edit, nullptr);
    const auto line = [](Ctl2D::CCtlTextList* list, const char* text, const char* sender) {
        const int32_t row = list->AddLine(text, 0);
        list->SetItemSender(row, sender);
        return row;
    };
    const int32_t mine   = line(chat, "hello", "me");
    const int32_t theirs = line(chat, "hi there", "Ann");
    const int32_t notice = line(chat, "a notice", "");
    const auto    pick   = [](Ctl2D::CCtlTextList* list, int32_t row) {
        list->ClearSelection();
        list->SelectItem(row);
        list->m_onRowClick.Invoke(list, row);  // as a mouse press on the row does
    };
    edit->GetTextEngine()->SetText("typed");

    pick(chat, mine);
    EXPECT_EQ(edit->GetTextEngine()->GetText(), "typed");
    pick(chat, notice);
    EXPECT_EQ(edit->GetTextEngine()->GetText(), "typed");
    pick(chat, theirs);
    EXPECT_EQ(edit->GetTextEngine()->GetText(), "[Ann] ");
    EXPECT_EQ(g_pKeyboardFocusSink, edit);

    // With the room's list off, the friends' list is read.
    chat->Enable(false);
    friends->Enable(true);
    pick(friends, line(friends, "psst", "Bob"));
    EXPECT_EQ(edit->GetTextEngine()->GetText(), "[Bob] ");
    friends->Enable(false);
    edit->GetTextEngine()->SetText("kept");
    screen->OnChatListPick();
    EXPECT_EQ(edit->GetTextEngine()->GetText(), "kept");
}

// --- the play state with its screen -----------------------------------------------------------

// A results message (4018) of a plain solo room: one entry for seat 0.
CMsg PlainResults(uint32_t perfect, uint32_t miss) {
    MsgWriter msg(MSG_PLAY_RESULTS);
    msg.u32(1);
    msg.u8(0).u32s({perfect, 0, 0, miss, perfect, 90000}).u8(1).u16(0).u16(5);
    msg.u32(120).u32(300).u8(1).u32(0).u8(1).u8(0).u32s({61, 0, 7}).u8s({0, 0, 2});
    msg.u32(0x0102).u8(1).u8(0);
    return msg.Get();
}

class PlayStateScreenTest : public CNoticeFixture {
protected:
    PlayStateScreenTest() {
        for (const char* set : {"GamePlay/PlayNormal", "GamePlay/PlayMonsterHunter", "Arrow",
                                "Statis/Statistic", "PlayingExp"}) {
            PrepareSet(set);
        }
        PrepareLayout("GamePlay/PlayNormal/GamePlayNormal.xml");
        PrepareLayout("GamePlay/PlayMonsterHunter/GamePlayMosterHunter.xml");
        PrepareLayout("Statis/Statistic/MrvStatistic.xml");
    }
    ~PlayStateScreenTest() override {
        play.reset();
        m_ui.ResetAllLayers();
    }

    // The state of a plain solo room, its screen built as the loading thread builds it, and run
    // until it waits for the start.
    CStateGameplay& Start(PlayStateRoom room = {}) {
        room.seated[0] = true;
        room.names[0]  = "me";
        return StartRoom(room);
    }
    // A plain room of `players` players, the local one in the first seat.
    CStateGameplay& Start(uint8_t players) {
        PlayStateRoom room;
        for (uint8_t seat = 0; seat < players; ++seat) {
            room.seated[seat] = true;
            room.names[seat]  = seat == 0 ? "me" : "other";
        }
        return StartRoom(room);
    }
    // Any room; every seated player gets a dancer.
    CStateGameplay& StartRoom(const PlayStateRoom& room) {
        Make(room);
        play->SetChartSetup([this, room] {
            for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
                if (room.seated[seat]) {
                    play->GetSession().Seat(seat, std::make_unique<CDancer>(0, nullptr));
                }
            }
        });
        LoadAndWait([this] { play->StepNormalPlay(); });
        return *play;
    }
    // The state of `room` on the test's clock, sending into sentIds.
    void Make(const PlayStateRoom& room) {
        play = std::make_unique<CStateGameplay>(room);
        play->SetClock([this] { return now; });
        play->SetServerClock([this] { return now; });
        play->SetSender([this](const CMsg& msg, int32_t) { sentIds.push_back(msg.GetID()); });
        play->SetStateRequest([](int32_t) {});
        play->SetPlayLoad([] {});
    }
    // The screen built as the loading thread builds it, then `step` until the state waits for
    // the start. The loading thread may take a while on a loaded machine: the wait is on the
    // clock, not on a count.
    void LoadAndWait(const std::function<void()>& step) {
        play->Load2DInterface();
        play->Initialize();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (play->GetPhase() == PLAY_PHASE_LOADING && std::chrono::steady_clock::now() < deadline) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_NE(play->GetPhase(), PLAY_PHASE_LOADING) << "the loading thread never finished";
    }
    void Deliver(CMsg msg) {
        msg.Clear();
        play->OnMessage(msg);
    }

    std::unique_ptr<CStateGameplay> play;
    uint32_t                        now = 5000;
    std::vector<uint16_t>           sentIds;
};

// The tenth miss plays its picture over the dancer's head, a frame every 200 ms, and after
// 3 s the head goes blank again.
TEST_F(PlayStateScreenTest, AMilestonePlaysItsPictureOverTheDancersHead) {
    PrepareSet("PlayingExp");
    CStateGameplay& state = Start();
    state.LoadPics();
    std::vector<TexFrame> expected;
    ASSERT_NE(g_pUIPicMgr, nullptr);
    g_pUIPicMgr->GetAnim("PlayingExp\\Miss10.an", &expected);
    ASSERT_EQ(expected.size(), 2u);
    // The fixture's dancer has no figure to carry a head picture: it gets one of its own.
    const std::unique_ptr<CBillboardSet> head(CBillboardSet::New());
    CPlayRules&                          rules = state.GetSession().rules;
    ASSERT_NE(rules.dancer, nullptr);
    rules.dancer->headBillboard = head.get();
    rules.dancer->miss          = 9;
    uint8_t grade               = 1;  // MISS
    rules.OnJudgement(&grade);
    std::vector<uint32_t> shown;
    for (int i = 0; i < 20; ++i) {
        now += 200;
        state.StepNormalPlay();
        shown.push_back(head->GetTexFrame().texture);
    }
    EXPECT_EQ(shown[0], expected[1].texture);
    EXPECT_EQ(shown[1], expected[0].texture);
    EXPECT_EQ(shown.back(), 0u) << "the picture stayed past its 3 s";
    rules.dancer->headBillboard = nullptr;
}

// In the rounds the pictures the server reports play over the heads of the players aside; the
// two contestants' heads are left alone.
TEST_F(PlayStateScreenTest, InTheRoundsOnlyThePlayersAsideShowTheirMilestones) {
    PlayStateRoom room;
    room.bytes.gameKind = 1;
    room.ownSeat        = 1;  // aside in round 0: slots 0 and 2 dance it
    for (uint8_t seat = 0; seat < 4; ++seat) {
        room.seated[seat] = true;
        room.names[seat]  = "P" + std::to_string(seat);
    }
    room.roundSongs = {77, 78, 0, 0, 0};
    PrepareSet("GamePlay/PlayPK");
    PrepareLayout("GamePlay/PlayPK/GamePlayPK.xml");
    Make(room);
    play->SetChartSetup([this] {
        for (uint8_t seat = 0; seat < 4; ++seat) {
            play->GetSession().Seat(seat, std::make_unique<CDancer>(0, nullptr));
        }
    });
    LoadAndWait([this] { play->MainStep(); });
    play->LoadPics();
    std::vector<TexFrame> expected;
    ASSERT_NE(g_pUIPicMgr, nullptr);
    g_pUIPicMgr->GetAnim("PlayingExp\\Miss10.an", &expected);
    ASSERT_FALSE(expected.empty());
    const CPlaySession& s = play->GetSession();
    ASSERT_EQ(s.rounds.left, s.slots[0].get());
    // The fixture's dancers have no figures to carry head pictures: they get their own.
    std::array<std::unique_ptr<CBillboardSet>, 4> heads;
    for (uint8_t slot = 0; slot < 4; ++slot) {
        heads[slot].reset(CBillboardSet::New());
        s.slots[slot]->headBillboard = heads[slot].get();
    }
    for (uint8_t seat : {0, 3}) {
        Deliver(MsgWriter(MSG_PLAY_SEAT_MILESTONE).u8(seat).u16(0).Get());
    }
    now += 200;
    play->MainStep();
    EXPECT_EQ(heads[0]->GetTexFrame().texture, 0u) << "a contestant's head changed";
    EXPECT_NE(heads[3]->GetTexFrame().texture, 0u) << "the player aside shows nothing";
    for (uint8_t slot = 0; slot < 4; ++slot) {
        s.slots[slot]->headBillboard = nullptr;
    }
}

// A judgement that takes the life below 100 has the voice warn, at most once in 30 s.
TEST_F(PlayStateScreenTest, TheVoiceWarnsWhenTheLifeFallsLow) {
    CStateGameplay&          state = Start();
    std::vector<std::string> voices;
    state.SetVoicePlayer([&voices](const char* path) { voices.emplace_back(path); });
    CPlayRules& rules = state.GetSession().rules;
    ASSERT_NE(rules.dancer, nullptr);
    rules.lifeDeltas = {6, 4, -10, -50};
    const struct {
        int32_t  life;
        uint32_t at;
        size_t   voices;
    } steps[] = {{100, 40000, 1}, {100, 60000, 1}, {100, 70001, 2}, {99, 200000, 2}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        now                 = step.at;
        rules.dancer->life  = step.life;
        uint8_t grade       = 1;  // MISS
        rules.OnJudgement(&grade);
        EXPECT_EQ(voices.size(), step.voices);
    }
    EXPECT_EQ(voices.front(), "SE\\VOICE_0012.wav");
}

TEST_F(PlayStateScreenTest, TheStateBuildsTheScreenAndItsLabelsFollowTheSong) {
    CStateGameplay& state  = Start();
    CPlayScreen* const screen = state.GetScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->LayoutPath(), "gameplay\\PlayNormal\\GamePlayNormal.xml");
    ASSERT_NE(screen->Control("ShortCutWin"), nullptr);
    EXPECT_EQ(g_pKeyboardFocusSink, screen->Control("ShortCutWin"));
    EXPECT_TRUE(screen->inputEnabled);

    // The server's echo of the own report moves the own score label.
    // The seat, the group, its length, the score, the life, then the four judgement counts.
    MsgWriter echo(MSG_PLAY_ECHO);
    echo.u8(0).u32(0).f32(2.0f).u32(4321).i32(500);
    for (uint16_t count : {3, 1, 0, 0}) {
        echo.u16(count);
    }
    Deliver(echo.Get());
    for (int i = 0; i < 30; ++i) {
        Frame(50);
    }
    auto* const own = dynamic_cast<Ctl2D::CCtlNumLabel*>(screen->Control("myscore"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetShownValue(), 4321);

    // The heal count is the server's; a short one changes nothing.
    Deliver(MsgWriter(MSG_PLAY_HEAL_COUNT).u8(0).u32(3).Get());  // an unused byte, the count
    EXPECT_EQ(screen->healCount, 3);
    Deliver(MsgWriter(MSG_PLAY_HEAL_COUNT).u8(0).Get());
    EXPECT_EQ(screen->healCount, 3);

    // Leaving takes the screen and the seat panels and name tags it put in the overlay roots.
    ASSERT_NE(screen->SeatOverlay(0, 0), nullptr);
    state.Exit();
    EXPECT_EQ(state.GetScreen(), nullptr);
    for (int32_t i = 0; i < UI_LAYER_COUNT; ++i) {
        ASSERT_NE(m_ui.GetSubLayer(i), nullptr);
        EXPECT_EQ(m_ui.GetSubLayer(i)->GetFirstChild(), nullptr) << "sub-layer " << i;
    }
}

// The room's rings and its spectators show as the state's own screen is built, and the ring
// panel, wherever the note field puts it, passes the layout check.
TEST_F(PlayStateScreenTest, ThePlainRoomsRingsAndSpectatorsShowFromTheStart) {
    const struct {
        uint8_t pad, direction;
        float   x, y;
    } fields[] = {{1, 0, 536, 556}, {0, 0, 285, 450}, {0, 1, 606, 570}};
    for (const auto& f : fields) {
        SCOPED_TRACE("pad " + std::to_string(f.pad) + ", direction " + std::to_string(f.direction));
        CGameConfig config;
        config.SetNotePadPos(f.pad);
        config.SetNoteDirection(f.direction);
        PlayStateRoom room;
        room.bytes.noteDirection = f.direction;
        room.rings               = {16, 0x100000};
        room.spectators          = {"first", "second"};
        CPlayScreen* const screen = Start(room).GetScreen();
        ASSERT_NE(screen, nullptr);
        const auto shown = [screen](const std::string& name) {
            const Ctl2D::CCtlEventSink* const control = screen->Control(name);
            return control != nullptr && control->IsShownFlag();
        };
        EXPECT_TRUE(shown("NVM_RING"));
        const auto* const panel = dynamic_cast<const Ctl2D::CCtlWindow*>(screen->Control("NVM_RING"));
        ASSERT_NE(panel, nullptr);
        EXPECT_FLOAT_EQ(panel->m_x, f.x);
        EXPECT_FLOAT_EQ(panel->m_y, f.y);
        for (int i = 1; i <= 6; ++i) {
            const std::string name = "nvm_ring_" + std::to_string(i);
            EXPECT_EQ(shown(name), i == 2 || i == 5) << name;
        }
        EXPECT_TRUE(shown("lookerTitle"));
        const auto text = [screen](const char* name) {
            const auto* const label = dynamic_cast<const Ctl2D::CCtlLabel*>(screen->Control(name));
            return label != nullptr ? std::string(label->GetText()) : std::string("(none)");
        };
        EXPECT_EQ(text("looker0"), "first");
        EXPECT_EQ(text("looker1"), "second");
        EXPECT_EQ(text("looker2"), "");
        EXPECT_EQ(CheckLayers("play_rings_and_spectators", {}, {}), std::vector<std::string>{});
        play.reset();
        m_ui.ResetAllLayers();
    }
}

// Every play layout leaves its top row on the right free for the chat line the tilted note
// field lifts there. In the hunt, the PK and show time the lifted chat list still lands on the
// ranking's rows and show time's two banners wait on each other off the screen, so those are
// held to the song bar staying clear of the chat; everything else passes the whole check.
TEST_F(PlayStateScreenTest, EachPlayLayoutLeavesTheTopRowFreeForTheTiltedChat) {
    const struct {
        const char* set;
        const char* layout;
        uint8_t     gameKind, subKind, showTime;
        bool        upright, tilted;  // the whole check passes
    } layouts[] = {
        {"GamePlay/PlayAngle", "GamePlayAngle", 0, 1, 0, true, true},
        {"GamePlay/PlayFamily", "GamePlayFamily", 7, 0, 0, true, true},
        {"GamePlay/PlayItem", "GamePlayItem", 5, 0, 0, true, true},
        {"GamePlay/PlayLove", "GamePlayLove", 2, 0, 0, true, true},
        {"GamePlay/PlayMonsterHunter", "GamePlayMosterHunter", 0, 2, 0, true, false},
        {"GamePlay/PlayPK", "GamePlayPK", 1, 0, 0, true, false},
        {"GamePlay/PlayShowTime", "GamePlayShowTime", 0, 0, 1, false, false},
    };
    for (const auto& l : layouts) {
        PrepareSet(l.set);
        PrepareLayout(std::string(l.set) + "/" + l.layout + ".xml");
        for (const uint8_t direction : {0, 1}) {
            SCOPED_TRACE(std::string(l.layout) + ", direction " + std::to_string(direction));
            CGameConfig config;
            config.SetNoteDirection(direction);
            PlayStateRoom room;
            room.bytes.gameKind      = l.gameKind;
            room.bytes.subKind       = l.subKind;
            room.bytes.showTime      = l.showTime;
            room.bytes.noteDirection = direction;
            ASSERT_NE(Start(room).GetScreen(), nullptr);
            std::vector<std::string> problems;
            const bool               whole = direction == 0 ? l.upright : l.tilted;
            for (const std::string& problem :
                 CheckLayers(std::string("play_") + l.layout, {}, {})) {
                if (whole || problem.find("music") != std::string::npos) {
                    problems.push_back(problem);
                }
            }
            EXPECT_EQ(problems, std::vector<std::string>{});
            play.reset();
            m_ui.ResetAllLayers();
        }
    }
}

// F2 walks the state's six fixed cameras and back to the automatic ones; a fixed camera held
// when the state leaves is let go with the screen, so the camera manager keeps none that is gone.
TEST_F(PlayStateScreenTest, F2HoldsTheFixedCamerasUntilTheStateLeaves) {
    CCameraMgr         manager;
    CStateGameplay&    state  = Start();
    CPlayScreen* const screen = state.GetScreen();
    ASSERT_NE(screen, nullptr);
    screen->OnKey(KC_F2, 0);
    ASSERT_NE(manager.GetCurrentCamera(), nullptr);
    const Vec3 first = manager.GetCurrentCamera()->GetEye();
    EXPECT_FLOAT_EQ(first.x, -3);
    EXPECT_FLOAT_EQ(first.y, 46);
    EXPECT_FLOAT_EQ(first.z, -181);
    for (int i = 1; i <= 5; ++i) {
        screen->OnKey(KC_F2, 0);
    }
    ASSERT_NE(manager.GetCurrentCamera(), nullptr);
    EXPECT_FLOAT_EQ(manager.GetCurrentCamera()->GetEye().z, -346) << "the sixth, camera 5";
    state.Exit();
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
}

// Results that come before the dialog can fill its rows wait for its first run; the latest wins.
TEST_F(PlayStateScreenTest, EarlyResultsReachTheDialogAfterItsFirstRun) {
    struct Case {
        const char* name;
        bool        beforeDialog;
    };
    for (const Case c : {Case{"before the dialog exists", true},
                         Case{"before the dialog's first run", false}}) {
        SCOPED_TRACE(c.name);
        CStateGameplay& state = Start();
        if (c.beforeDialog) {
            Deliver(PlainResults(10, 10));
            Deliver(PlainResults(62, 2));
            state.OpenResultDialog();
        } else {
            state.OpenResultDialog();
            Deliver(PlainResults(10, 10));
            Deliver(PlainResults(62, 2));
        }
        ASSERT_NE(state.GetResultDialog(), nullptr);
        EXPECT_EQ(state.GetResultDialog()->GetGradeFrame(0), -1);
        state.StepNormalPlay();
        // 62 PERFECT and 2 MISS: 96.87 %, the second grade frame.
        EXPECT_EQ(state.GetResultDialog()->GetGradeFrame(0), 1);
        play.reset();
        m_ui.ResetAllLayers();
    }
}

// The result's save button asks for the replay, which the result step writes as it leaves the
// dialog; without the button, or for a spectator, nothing is written.
TEST_F(PlayStateScreenTest, TheResultStepSavesTheReplayOnlyWhenAskedAndNeverForASpectator) {
    struct Case {
        const char* name;
        bool        asked, spectator, saved;
    };
    for (const Case c : {Case{"asked", true, false, true}, Case{"not asked", false, false, false},
                         Case{"asked by a spectator", true, true, false}}) {
        SCOPED_TRACE(c.name);
        CTempDir        home;
        CScopedEnv      data("XDG_DATA_HOME", home.Path().string());
        CStateGameplay& state    = Start();
        auto            recorder = std::make_unique<CReplayRecorder>();
        recorder->Reset();
        std::array<uint8_t, REPLAY_GAME_INFO_BYTES> info{};
        for (size_t i = 0; i < 6; ++i) {
            ReplayPutU32(info.data(), REPLAY_INFO_DATE + 4 * i, std::array{9u, 3u, 9u, 7u, 5u, 0u}[i]);
        }
        recorder->SetGameInfo(info.data(), info.size());
        state.SetRecorder(std::move(recorder));
        state.GetSession().rules.spectator = c.spectator;
        state.OpenResultDialog();
        CStatisticDlg* const dialog = state.GetResultDialog();
        ASSERT_NE(dialog, nullptr);
        if (c.asked) {
            dialog->OnSaveRecord(0, nullptr, 0);
        }
        dialog->OnOk(0, nullptr, 0);
        m_ui.FadeOut(0);
        m_ui.RenderFade();
        state.StepNormalPlay();
        EXPECT_EQ(state.GetResultDialog(), nullptr) << "the step left the results";
        const auto file = home.Path() / "marivo" / "record" / "090309070500.rec";
        EXPECT_EQ(std::filesystem::exists(file), c.saved);
        play.reset();
        m_ui.ResetAllLayers();
        m_ui.StopFade();
    }
}

// The song intro on the sample four-key screen: the song's name, level and tempo and the start
// effects a plain room shows, and the life panels at the chart's start.
TEST_F(PlayStateScreenTest, APlainRoomShowsTheSongWithTheStartEffects) {
    CStateGameplay& state = Start();
    ASSERT_EQ(state.GetPhase(), PLAY_PHASE_WAIT_START);
    CPlayScreen* const screen = state.GetScreen();
    ASSERT_NE(screen, nullptr);
    const auto shown = [screen](const char* name) {
        const Ctl2D::CCtlEventSink* const control = screen->Control(name);
        return control != nullptr && control->IsShownFlag();
    };
    EXPECT_FALSE(shown("s_musicname"));
    EXPECT_FALSE(shown("win2"));
    auto* const hp = dynamic_cast<Ctl2D::CCtlProgressBar*>(screen->Control("myhp_progress"));
    ASSERT_NE(hp, nullptr);
    hp->SetPos(0);

    const uint32_t moment = now + 10;
    Deliver(MsgWriter(MSG_PLAY_START).u32(moment).Get());
    // The start message brings the play window up with a full gauge.
    EXPECT_TRUE(shown("win2"));
    EXPECT_EQ(hp->GetPos(), 1000);
    state.StepNormalPlay();
    for (const char* label : {"s_musicname", "s_musiclevel", "s_musicbpm"}) {
        EXPECT_TRUE(shown(label)) << label;
    }
    auto* const start1 = dynamic_cast<Ctl2D::CCtlEffect*>(screen->LookUpFx("Start1"));
    auto* const start2 = dynamic_cast<Ctl2D::CCtlEffect*>(screen->LookUpFx("Start2"));
    ASSERT_NE(start1, nullptr);
    ASSERT_NE(start2, nullptr);
    EXPECT_TRUE(start1->IsRunning());
    EXPECT_FALSE(start2->IsRunning());

    now = moment;
    state.StepNormalPlay();
    EXPECT_EQ(state.GetPhase(), PLAY_PHASE_CHART);
    for (const char* panel : {"myhp_progress", "HpEft_Progress", "MyFullHp", "MyHpBack"}) {
        EXPECT_TRUE(shown(panel)) << panel;
    }

    start1->SetFinished(true);
    now += 4001;
    state.StepNormalPlay();
    EXPECT_TRUE(start2->IsRunning());
}

// As the music starts, the local player's baby shows in its corner; a player without one has
// nothing to show.
TEST_F(PlayStateScreenTest, TheMusicStartShowsTheOwnCompanion) {
    for (const bool baby : {true, false}) {
        SCOPED_TRACE(baby);
        PlayStateRoom room;
        room.players[0] = std::make_shared<CPlayerInfo>();
        if (baby) {
            room.players[0]->SetBaby(std::make_unique<CAvatarLook>());
        }
        CStateGameplay&            state = Start(room);
        Ctl2D::CCtlEventSink* const view  = state.GetScreen()->Control("PetShow");
        ASSERT_NE(view, nullptr);
        view->Show(false);
        state.GetSession().OnMusicStart();
        EXPECT_EQ(view->IsShownFlag(), baby);
        play.reset();
        m_ui.ResetAllLayers();
    }
}

// Two hunters come on the stage in two groups at the intro's camera ends: the second slot's
// first, the first slot's, the local player's with its own-seat marker, at the second end.
TEST_F(PlayStateScreenTest, HuntersComeOnTheStageInTwoGroups) {
    PlayStateRoom room;
    room.bytes.subKind = 2;
    room.seated[1]     = true;
    room.names[1]      = "other";
    CStateGameplay& state  = Start(room);
    CPlayScreen&    screen = *state.GetScreen();
    ASSERT_EQ(state.GetSession().dancerCount, 2u);
    for (size_t slot = 0; slot < 2; ++slot) {
        ASSERT_NE(screen.NameTag(slot), nullptr);
        screen.ShowNameTag(slot, "x", 0, slot == 0);
    }
    CPlayIntro& intro = state.GetIntro();
    intro.OnCameraEnd(0);
    EXPECT_FALSE(screen.NameTag(0)->IsShownFlag());
    EXPECT_TRUE(screen.NameTag(1)->IsShownFlag());
    intro.OnCameraEnd(1);
    EXPECT_TRUE(screen.NameTag(0)->IsShownFlag());
    EXPECT_TRUE(screen.NameTag(1)->IsShownFlag());
}

// The fixed-view option holds the first fixed camera from the start of the dance on; without it
// the cameras switch by themselves.
TEST_F(PlayStateScreenTest, TheFixedViewHoldsItsCameraFromTheStart) {
    for (const uint8_t fixed : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(int(fixed));
        CGameConfig config;
        config.SetViewFixed(fixed);
        CStateGameplay& state = Start();
        Deliver(MsgWriter(MSG_PLAY_START).u32(now + 10).Get());
        EXPECT_EQ(state.GetScreen()->cameraChoice, fixed == 1 ? 0 : -1);
        play.reset();
        m_ui.ResetAllLayers();
    }
}

// A player who leaves takes the name tag along: the last slot's dancer moves into the gap with
// its name, and the last slot's tag goes dark; a leave of the last slot only darkens its tag.
TEST_F(PlayStateScreenTest, TheNameTagsFollowTheDancersWhenAPlayerLeaves) {
    struct Case {
        const char* name;
        uint8_t     seat;
        const char* first;
    };
    for (const Case c : {Case{"the first slot", 0, "other"}, Case{"the last slot", 1, "me"}}) {
        SCOPED_TRACE(c.name);
        PlayStateRoom room;
        room.seated[1]        = true;
        room.names[1]         = "other";
        CStateGameplay& state  = Start(room);
        CPlayScreen&    screen = *state.GetScreen();
        ASSERT_EQ(state.GetSession().dancerCount, 2u);
        screen.ShowNameTag(0, "me", 0, true);
        screen.ShowNameTag(1, "other", 0, false);
        Deliver(MsgWriter(MSG_ROOM_PLAYER_LEFT).u8(c.seat).Get());
        EXPECT_EQ(state.GetSession().dancerCount, 1u);
        EXPECT_EQ(screen.NameTagText(0), c.first);
        EXPECT_TRUE(screen.NameTag(0)->IsShownFlag());
        EXPECT_FALSE(screen.NameTag(1)->IsShownFlag());
        play.reset();
        m_ui.ResetAllLayers();
    }
}

// A spectator who leaves during the song leaves the spectator list: the names still there close
// up from the first label, and the title goes once the last one is gone.
TEST_F(PlayStateScreenTest, TheSpectatorListFollowsTheSpectatorsWhoLeave) {
    CRoomData   record;
    CPlayerInfo watchers[3];
    const std::pair<uint8_t, const char*> seated[] = {{6, "first"}, {8, "second"}, {9, "third"}};
    PlayStateRoom room;
    for (size_t i = 0; i < std::size(seated); ++i) {
        SetText(watchers[i].nickname, seated[i].second);
        record.m_seatPlayers[seated[i].first] = &watchers[i];
        room.spectators.emplace_back(seated[i].second);
    }
    CPlayScreen* const screen = Start(room).GetScreen();
    ASSERT_NE(screen, nullptr);
    const auto text = [screen](int i) {
        const auto* const label =
            dynamic_cast<const Ctl2D::CCtlLabel*>(screen->Control("looker" + std::to_string(i)));
        return label != nullptr ? std::string(label->GetText()) : std::string("(none)");
    };
    const struct {
        uint8_t                  seat;
        std::vector<std::string> shown;
    } leaves[] = {{8, {"first", "third", ""}}, {6, {"third", "", ""}}, {9, {"", "", ""}}};
    for (const auto& leave : leaves) {
        SCOPED_TRACE("seat " + std::to_string(leave.seat) + " leaves");
        Deliver(MsgWriter(MSG_ROOM_PLAYER_LEFT).u8(leave.seat).Get());
        EXPECT_EQ((std::vector<std::string>{text(0), text(1), text(2)}), leave.shown);
        EXPECT_EQ(screen->Control("lookerTitle")->IsShownFlag(), !leave.shown[0].empty());
    }
}

}  // namespace

// The first gift records stage reveal A on the play screen: each seat's panel, which holds its
// reveal pictures, comes into sight with its name tag, and the sender's gift shows on it once the
// countdown after the staging has run.
TEST_F(PlayStateScreenTest, RevealAShowsTheSeatPanelsAndTheSentGiftOnThem) {
    PrepareSet("GamePlay/HongBao");
    for (int i = 0; i < 6; ++i) {
        PrepareLayout("GamePlay/HongBao/WinHonbbao" + std::to_string(i) + ".xml");
    }
    PlayStateRoom room;
    room.festiveKind = 1;
    for (uint8_t seat = 0; seat < 2; ++seat) {
        room.seated[seat]  = true;
        room.names[seat]   = seat == 0 ? "me" : "you";
        room.players[seat] = std::make_shared<CPlayerInfo>();
    }
    CStateGameplay&    state  = StartRoom(room);
    CPlayScreen* const screen = state.GetScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->SeatOverlay(0, 1), nullptr);
    EXPECT_FALSE(screen->SeatOverlay(0, 1)->IsShownFlag());
    MsgWriter gifts(MSG_GIFT_RECORDS);
    gifts.i32(1).i32(100965).str("you").str("me").u8(1);
    Deliver(gifts.Get());
    ASSERT_TRUE(state.GetSession().giftRevealA);
    for (uint8_t slot = 0; slot < 2; ++slot) {
        EXPECT_TRUE(screen->SeatOverlay(0, slot)->IsShownFlag()) << int(slot);
    }
    // The small envelope's picture of the sender's seat, lower place.
    Ctl2D::CCtlWindow* const sent = screen->SeatOverlay(31, 1);
    ASSERT_NE(sent, nullptr);
    for (int frame = 0; frame < 80 && !sent->IsShownFlag(); ++frame) {
        now += 100;
        state.MainStep();
    }
    EXPECT_TRUE(sent->IsShownFlag());
    EXPECT_FALSE(screen->SeatOverlay(31, 0)->IsShownFlag()) << "the receiver sent nothing";
}

namespace {

// The love test on the lover screen: three couples (seats 0-1, 2-3, 4-5, female first) that
// each scored 0.76, so every couple reacts and none is photographed.
class PlayLoveTestScreen : public PlayStateScreenTest {
protected:
    PlayLoveTestScreen() {
        PrepareSet("GamePlay/PlayLove");
        PrepareSet("PhotoFrameDlg");
        PrepareLayout("GamePlay/PlayLove/GamePlayLove.xml");
        PrepareLayout("PhotoFrameDlg/PhotoFrameDlg.xml");
    }
    CStateGameplay& StartLover(uint32_t perfect = 76) {
        PlayStateRoom room;
        room.bytes.gameKind = 2;
        room.noteSettings.assign(84, 0);
        for (uint8_t seat = 0; seat < 6; ++seat) {
            room.seated[seat]  = true;
            room.names[seat]   = "P" + std::to_string(seat);
            room.teams[seat]   = uint8_t(1 + seat / 2);
            room.genders[seat] = seat % 2;
        }
        Make(room);
        play->SetChartSetup([this, room] {
            CPlaySession& s = play->GetSession();
            for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
                s.Seat(seat, std::make_unique<CDancer>(room.genders[seat], nullptr));
            }
            play->CreateLoverDancers();
        });
        LoadAndWait([this] { play->MainStep(); });
        play->SetLoverNotes(100);
        CPlaySession& s = play->GetSession();
        for (uint8_t seat = 0; seat < 6; ++seat) {
            s.DancerAtSeat(seat)->perfect = perfect;
            s.DancerAtSeat(seat)->life    = 500;
        }
        s.phase = PLAY_PHASE_PLAYING;
        play->HandOffSongEnd();
        return *play;
    }
    bool TagShown(uint8_t seat) {
        const Ctl2D::CCtlWindow* const tag =
            play->GetScreen()->NameTag(play->GetSession().seatSlot[seat]);
        return tag != nullptr && tag->IsShownFlag();
    }
    bool ScreenLayerShown() const {
        const Ctl2D::CCtlStatic* const root = m_ui.GetLayerRoot(UI_LAYER_SCREEN);
        return root != nullptr && root->IsShownFlag();
    }
};

// The couples are tested without the play screen: only the tested couple's name tags show, and
// the screen comes back with the results, its "win2" panel still hidden.
TEST_F(PlayLoveTestScreen, TheLoveTestHidesTheScreenAndTheTagsOfTheCouplesNotTested) {
    CStateGameplay& state = StartLover();
    ASSERT_TRUE(ScreenLayerShown());
    for (int i = 0; i < 600 && (state.GetLoveTestCouple() < 1 || state.GetLoveTestStep() != 3);
         ++i, now += 100) {
        state.MainStep();
    }
    ASSERT_EQ(state.GetLoveTestCouple(), 1);
    ASSERT_EQ(state.GetLoveTestStep(), 3u);
    EXPECT_FALSE(ScreenLayerShown());
    const bool want[6] = {false, false, true, true, false, false};
    for (uint8_t seat = 0; seat < 6; ++seat) {
        EXPECT_EQ(TagShown(seat), want[seat]) << "seat " << int(seat);
    }
    for (int i = 0; i < 600 && state.GetResultDialog() == nullptr; ++i, now += 100) {
        state.MainStep();
    }
    ASSERT_NE(state.GetResultDialog(), nullptr);
    EXPECT_TRUE(ScreenLayerShown());
    const Ctl2D::CCtlEventSink* const win2 = state.GetScreen()->Control("win2");
    ASSERT_NE(win2, nullptr);
    EXPECT_FALSE(win2->IsShownFlag());
    state.Exit();
}

// Play left in the middle of the love test leaves the next state its screen.
TEST_F(PlayLoveTestScreen, LeavingDuringTheLoveTestShowsTheScreenLayerAgain) {
    CStateGameplay& state = StartLover();
    for (int i = 0; i < 600 && state.GetLoveTestStep() != 3; ++i, now += 100) {
        state.MainStep();
    }
    ASSERT_FALSE(ScreenLayerShown());
    state.Exit();
    EXPECT_TRUE(ScreenLayerShown());
}

}  // namespace

namespace {

// A dancer on seat 1 beside the player, with a figure that carries a head picture.
class PlayHeadPictures : public PlayStateScreenTest {
protected:
    PlayHeadPictures() {
        PrepareSet("PlayingExp");
    }
    CStateGameplay& StartWithNeighbour() {
        PlayStateRoom room;
        room.seated[0] = room.seated[1] = true;
        room.names[0]                   = "me";
        room.names[1]                   = "you";
        Make(room);
        play->SetChartSetup([this] {
            CPlaySession& s = play->GetSession();
            s.Seat(0, std::make_unique<CDancer>(0, nullptr));
            auto* const skeleton = new CHierarchyResource();
            auto        other    = std::make_unique<CDancer>(1, new CAvatarModel(skeleton));
            skeleton->Release();
            m_blank = PlayAddHeadBillboard(*other, m_frames, -20.0f);
            s.Seat(1, std::move(other));
            s.replays[1] = std::make_unique<CDancer>(1, nullptr);
        });
        play->LoadPics();  // "PlayingExp\\" among them
        LoadAndWait([this] { play->MainStep(); });
        return *play;
    }
    uint32_t Shown() const {
        return play->GetSession().DancerAtSeat(1)->headBillboard->GetTexFrame().texture;
    }
    // A recorder on the test's clock, recording.
    std::unique_ptr<CReplayRecorder> Recording() {
        auto recorder = std::make_unique<CReplayRecorder>();
        recorder->SetClock([this] { return now; });
        recorder->Reset();
        recorder->StartRecording();
        return recorder;
    }
    std::vector<TexFrame> m_frames;
    TexFrame              m_blank;
};

// Another seat's milestone the server echoes plays its picture over that dancer's head, frame
// by frame, until it stands on its last frame three seconds on; a picture past the nine shows
// nothing.
TEST_F(PlayHeadPictures, AnEchoedMilestonePlaysOverTheDancersHeadForThreeSeconds) {
    CStateGameplay& state = StartWithNeighbour();
    ASSERT_NE(state.GetSession().DancerAtSeat(1)->headBillboard, nullptr);
    Deliver(MsgWriter(MSG_PLAY_SEAT_MILESTONE).u8(1).u16(9).Get());
    for (int i = 0; i < 5; ++i, now += 200)
        state.MainStep();
    EXPECT_EQ(Shown(), m_blank.texture);

    Deliver(MsgWriter(MSG_PLAY_SEAT_MILESTONE).u8(1).u16(5).Get());  // 150 combos
    std::vector<TexFrame> combo;
    g_pUIPicMgr->GetAnim("PlayingExp\\Combo150.an", &combo);
    ASSERT_FALSE(combo.empty());
    now += 200;
    state.MainStep();
    EXPECT_NE(Shown(), m_blank.texture);
    EXPECT_EQ(Shown(), combo[1 % combo.size()].texture);
    for (int i = 0; i < 40; ++i, now += 200)
        state.MainStep();
    EXPECT_EQ(Shown(), m_blank.texture) << "gone after its three seconds";
}

// A seat that left during the song leaves the replay behind the results, its name tag with it.
TEST_F(PlayHeadPictures, ASeatThatLeftTakesItsNameTagFromTheReplay) {
    CStateGameplay& state    = StartWithNeighbour();
    auto            recorder = Recording();
    recorder->RecordEvent(0, 1, REPLAY_EVENT_LEAVE, 0, 0, 0, -1);
    state.SetRecorder(std::move(recorder));
    const uint8_t slot = state.GetSession().seatSlot[1];
    state.GetScreen()->ShowNameTag(slot, "you", 0xFFFFFFFF, false);
    ASSERT_TRUE(state.GetScreen()->NameTag(slot)->IsShownFlag());
    state.StartReplayView();
    ASSERT_NE(state.GetReplayView(), nullptr);
    for (int i = 0; i < 5; ++i, now += 16)
        state.MainStep();
    EXPECT_FALSE(state.GetScreen()->NameTag(slot)->IsShownFlag());
}

// The slot dancers that leave the stage for the replay take their worn items' effects with
// them; the items keep their codes for the room.
TEST_F(PlayHeadPictures, TheReplayTakesTheSlotDancersItemEffectsOffTheStage) {
    CStateGameplay& state = StartWithNeighbour();
    state.SetRecorder(Recording());
    CAvatarModel* const model = state.GetSession().DancerAtSeat(1)->GetModel();
    ASSERT_NE(model, nullptr);
    model->itemEffectCode[8] = 21023;
    model->itemEffectEmitter[8].Create(300, 2, 4, 0, nullptr, nullptr, nullptr);
    ASSERT_EQ(model->itemEffectEmitter[8].GetNumber(), 300);
    state.StartReplayView();
    ASSERT_NE(state.GetReplayView(), nullptr);
    EXPECT_EQ(model->itemEffectEmitter[8].GetNumber(), -1);
    EXPECT_EQ(model->itemEffectCode[8], 21023);
}

// A seat that leaves during the replay takes its worn items' effects off the stage with its
// figure; left behind, they would hang where it stood.
TEST_F(PlayHeadPictures, ASeatThatLeftTheReplayTakesItsItemEffectsWithIt) {
    CStateGameplay& state    = StartWithNeighbour();
    auto* const     skeleton = new CHierarchyResource();
    state.GetSession().replays[1] = std::make_unique<CDancer>(1, new CAvatarModel(skeleton));
    skeleton->Release();
    CAvatarModel* const model = state.GetSession().replays[1]->GetModel();
    model->itemEffectCode[8] = 21023;
    model->itemEffectEmitter[8].Create(300, 2, 4, 0, nullptr, nullptr, nullptr);
    auto recorder = Recording();
    recorder->RecordEvent(0, 1, REPLAY_EVENT_LEAVE, 0, 0, 0, -1);
    state.SetRecorder(std::move(recorder));
    state.StartReplayView();
    ASSERT_NE(state.GetReplayView(), nullptr);
    for (int i = 0; i < 5; ++i, now += 16)
        state.MainStep();
    EXPECT_EQ(model->GetParent(), nullptr);
    EXPECT_EQ(model->itemEffectEmitter[8].GetNumber(), -1);
    EXPECT_EQ(model->itemEffectCode[8], 21023);
}

// The photo frames' pictures, loaded by the first photo, leave with the lovers' song.
TEST_F(PlayLoveTestScreen, ThePhotoFramesPicturesLeaveWithTheSong) {
    CStateGameplay& state = StartLover(90);  // every couple photographed
    state.SetPhotoSaver([] { return true; });
    for (int i = 0; i < 600 && !state.PhotoFrameOpen(); ++i, now += 100) {
        state.MainStep();
    }
    ASSERT_TRUE(state.PhotoFrameOpen());
    for (int i = 0; i < 3; ++i, now += 100) {
        state.MainStep();  // the dialog's first run loads its pictures
    }
    const auto loaded = [] {
        std::vector<TexFrame> frames;
        g_pUIPicMgr->GetAnim("PhotoFrameDlg\\frame.an", &frames);
        return !frames.empty();
    };
    ASSERT_TRUE(loaded());
    state.Exit();
    EXPECT_FALSE(loaded());
}

// The ranking panel keeps up with the song every frame: the dancers are listed from the intro
// on, before any player's report has come to refresh it.
TEST_F(PlayStateScreenTest, TheRankPanelListsTheDancersFromTheIntroOn) {
    CStateGameplay& state = Start(2);
    CPlayScreen* const screen = state.GetScreen();
    ASSERT_NE(screen, nullptr);
    state.GetSession().DancerAtSeat(1)->score = 300;  // as the seat's last song left it
    Deliver(MsgWriter(MSG_PLAY_START).u32(now + 10).Get());
    state.StepNormalPlay();
    ASSERT_EQ(state.GetPhase(), PLAY_PHASE_INTRO);
    const auto text = [screen](const std::string& name) {
        const auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(screen->Control(name));
        return label != nullptr ? label->GetText() : std::string("(none)");
    };
    EXPECT_EQ(text("nick0"), "other");
    EXPECT_EQ(text("score0"), "300");
    EXPECT_EQ(text("nick1"), "me");
    EXPECT_EQ(text("score1"), "0");
    auto* const rank = dynamic_cast<Ctl2D::CCtlNumLabel*>(screen->Control("MyCurRank"));
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(rank->GetShownValue(), 2);
}

// The stage cameras follow the local dancer; once it is knocked out, the dancer in front.
TEST_F(PlayStateScreenTest, TheCamerasFollowTheOwnDancerThenTheLeaderOnceItIsOut) {
    CCameraMgr      manager;
    CStateGameplay& state = Start(2);
    CPlaySession&   s     = state.GetSession();
    Deliver(MsgWriter(MSG_PLAY_START).u32(now).Get());
    CDancer* const own   = s.DancerAtSeat(0);
    CDancer* const other = s.DancerAtSeat(1);
    ASSERT_TRUE(own != nullptr && other != nullptr);
    own->basePosition   = {12, 0, -4};
    other->basePosition = {-30, 0, 8};
    state.StepNormalPlay();
    EXPECT_FLOAT_EQ(manager.m_offset.x, own->basePosition.x);
    EXPECT_FLOAT_EQ(manager.m_offset.z, own->basePosition.z);

    own->life    = DANCER_LIFE_FLOOR;
    other->score = 900;  // the other dancer takes the front once the first trade has run
    for (int frame = 0; frame < 3; ++frame) {
        now += PLAY_TRADE_MS / 2 + 1;
        state.StepNormalPlay();
    }
    ASSERT_EQ(s.leaders.seats[0], 1);
    EXPECT_FLOAT_EQ(manager.m_offset.x, other->basePosition.x);
    EXPECT_FLOAT_EQ(manager.m_offset.z, other->basePosition.z);
}

// The results open over the song, not instead of it: behind them the dancers go on and the
// front place still goes to the best score, until the player closes them.
TEST_F(PlayStateScreenTest, TheStageGoesOnBehindTheResults) {
    CStateGameplay& state = Start(2);
    CPlaySession&   s     = state.GetSession();
    Deliver(MsgWriter(MSG_PLAY_START).u32(now).Get());
    state.StepNormalPlay();
    ASSERT_EQ(s.leaders.seats[0], 0);
    state.OpenResultDialog();
    ASSERT_NE(state.GetResultDialog(), nullptr);
    s.DancerAtSeat(1)->score = 900;
    for (int frame = 0; frame < 3; ++frame) {
        now += PLAY_TRADE_MS / 2 + 1;
        state.StepNormalPlay();
    }
    ASSERT_NE(state.GetResultDialog(), nullptr);
    EXPECT_EQ(s.leaders.seats[0], 1) << "the stage stood still behind the results";
}

// A milestone shows its picture over the dancer's head, stepping every 200 ms: the player's own
// tenth miss over its own head, another seat's as the server tells it over that seat's; three
// seconds on, at its last frame, the head is blank again.
TEST_F(PlayStateScreenTest, MilestonesShowOverTheDancersHeadsForThreeSeconds) {
    CStateGameplay& state = Start(2);
    CPlaySession&   s     = state.GetSession();
    Deliver(MsgWriter(MSG_PLAY_START).u32(now).Get());
    state.StepNormalPlay();
    std::array<std::unique_ptr<CBillboardSet>, 2> heads;
    for (uint8_t seat = 0; seat < 2; ++seat) {
        heads[seat]                           = std::unique_ptr<CBillboardSet>(CBillboardSet::New());
        s.DancerAtSeat(seat)->headBillboard = heads[seat].get();
        s.DancerAtSeat(seat)->lifeMax        = 1000;
        s.DancerAtSeat(seat)->life           = 1000;
    }
    std::vector<TexFrame> miss10, combo50;
    ASSERT_NE(g_pUIPicMgr, nullptr);
    g_pUIPicMgr->LoadPics("PlayingExp\\");  // as the state's folders load before the song
    g_pUIPicMgr->GetAnim("PlayingExp\\Miss10.an", &miss10);
    g_pUIPicMgr->GetAnim("PlayingExp\\Combo50.an", &combo50);
    ASSERT_EQ(miss10.size(), 2u);
    ASSERT_EQ(combo50.size(), 2u);
    for (int i = 0; i < 10; ++i) {
        uint8_t grade = 1;
        s.rules.OnJudgement(&grade);
    }
    Deliver(MsgWriter(MSG_PLAY_SEAT_MILESTONE).u8(1).u16(4).Get());
    const auto shows = [&heads](uint8_t seat, const TexFrame& frame) {
        return heads[seat]->GetTexFrame().texture == frame.texture;
    };
    now += 201;
    state.StepNormalPlay();
    EXPECT_TRUE(shows(0, miss10[1]));
    EXPECT_TRUE(shows(1, combo50[1]));
    now += 201;
    state.StepNormalPlay();
    EXPECT_TRUE(shows(0, miss10[0]));
    EXPECT_TRUE(shows(1, combo50[0]));
    now += 3000;  // past three seconds: on to the last frame, then blank
    state.StepNormalPlay();
    EXPECT_TRUE(shows(0, miss10[1]));
    now += 201;
    state.StepNormalPlay();
    EXPECT_FALSE(shows(0, miss10[0]) || shows(0, miss10[1]));
    EXPECT_FALSE(shows(1, combo50[0]) || shows(1, combo50[1]));
    for (uint8_t seat = 0; seat < 2; ++seat) {
        s.DancerAtSeat(seat)->headBillboard = nullptr;
    }
}

// The life gauge's tip rides the gauge's end as the life moves, the full mark shows only at a
// full life, and a player out of life loses the tip.
TEST_F(PlayStateScreenTest, TheLifeTipRidesTheGaugeAndGoesWithTheLife) {
    CStateGameplay& state = Start();
    CPlaySession&   s     = state.GetSession();
    Deliver(MsgWriter(MSG_PLAY_START).u32(now).Get());
    state.StepNormalPlay();
    s.OnMusicStart();
    state.StepNormalPlay();
    ASSERT_EQ(state.GetPhase(), PLAY_PHASE_PLAYING);
    CPlayScreen* const screen = state.GetScreen();
    ASSERT_NE(screen, nullptr);
    auto* const bar  = dynamic_cast<Ctl2D::CCtlProgressBar*>(screen->Control("myhp_progress"));
    auto* const tip  = dynamic_cast<Ctl2D::CCtlProgressBar*>(screen->Control("HpEft_Progress"));
    auto* const full = screen->Control("MyFullHp");
    ASSERT_TRUE(bar != nullptr && tip != nullptr && full != nullptr);
    const int32_t lift = (tip->GetMax() - tip->GetMin()) * 14 / tip->GetWidth();
    CDancer* const own = s.rules.dancer;
    ASSERT_NE(own, nullptr);
    own->lifeMax = 1000;
    for (const int32_t life : {1000, 640, -100}) {
        SCOPED_TRACE(life);
        own->life = life;
        now += 16;
        state.StepNormalPlay();
        EXPECT_EQ(bar->GetPos(), std::clamp(life, bar->GetMin(), bar->GetMax()));
        EXPECT_EQ(tip->GetPos(), std::clamp(life + lift, tip->GetMin(), tip->GetMax()));
        const float end  = bar->m_x + float((life + 150) * bar->GetWidth() / 1150) + 14.0f -
                           float(tip->GetWidth());
        const float last = bar->m_x + float(std::max(bar->GetWidth() - tip->GetWidth(), 0));
        EXPECT_FLOAT_EQ(tip->m_x, std::clamp(end, bar->m_x, last)) << "off the gauge";
        EXPECT_EQ(full->IsShownFlag(), life >= 1000);
    }
    EXPECT_TRUE(tip->IsShownFlag());
    own->life = DANCER_LIFE_FLOOR;
    now += 16;
    state.StepNormalPlay();
    EXPECT_FALSE(tip->IsShownFlag()) << "the tip stays on an empty gauge";
}

// The defence item bought in the room is the item battle's pill mode: the first-aid pill lights
// a lamp every 25 hits and turns the next BAD into a PERFECT; a charm is counted by the server.
TEST_F(PlayStateScreenTest, TheDefenceItemBoughtInTheRoomGrantsPillsInAnItemBattle) {
    struct Case {
        const char* name;
        uint8_t     defence;
    };
    // The sample data has no item battle layout: a small one with the three lamps.
    std::string lamps = "<Screen name=\"GamePlayItem\"><Window name=\"ItemBattle\" x=\"0\" "
                        "y=\"0\" w=\"200\" h=\"40\">";
    for (int i = 0; i < 3; ++i) {
        lamps += "<Button name=\"yaowan" + std::to_string(i) + "\" x=\"" + std::to_string(40 * i) +
                 "\" y=\"0\" w=\"32\" h=\"32\" bgnormal=\"b.an\"/>";
    }
    Write("gameplay\\PlayItem\\GamePlayItem.xml", lamps + "</Window></Screen>\n");
    for (const Case& c : {Case{"first-aid pill", 1}, Case{"dodge charm", 2}}) {
        SCOPED_TRACE(c.name);
        CRoomData   record;
        CPlayerInfo me{};
        me.defenceItemKind      = c.defence;
        record.m_seatPlayers[0] = &me;
        record.m_ownSeat        = 0;
        PlayStateRoom room;
        room.bytes.gameKind   = 5;
        CStateGameplay& state = Start(room);
        CPlayScreen* const screen = state.GetScreen();
        ASSERT_NE(screen, nullptr);
        std::array<Ctl2D::CCtlEventSink*, 3> lamp{};
        for (size_t i = 0; i < lamp.size(); ++i) {
            lamp[i] = screen->Control("yaowan" + std::to_string(i));
            ASSERT_NE(lamp[i], nullptr);
            EXPECT_EQ(lamp[i]->IsShownFlag(), c.defence == 1);
        }
        CPlayRules& rules = state.GetSession().rules;
        sentIds.clear();
        for (int hit = 0; hit < 100; ++hit) {
            uint8_t grade = PLAY_GRADE_PERFECT;
            rules.OnJudgement(&grade);
            if (hit == 24 && c.defence == 1) {
                EXPECT_FALSE(lamp[0]->IsDisabled()) << "no pill after 25 hits";
                EXPECT_TRUE(lamp[1]->IsDisabled());
                uint8_t bad = PLAY_GRADE_BAD;
                rules.OnJudgement(&bad);
                EXPECT_EQ(bad, PLAY_GRADE_PERFECT) << "the pill did not take the BAD";
                EXPECT_TRUE(lamp[0]->IsDisabled());
                EXPECT_TRUE(lamp[0]->IsShownFlag()) << "a used pill's lamp stays on screen";
                break;
            }
        }
        EXPECT_EQ(std::count(sentIds.begin(), sentIds.end(), uint16_t(MSG_PLAY_PILL_REPORT)),
                  c.defence == 2 ? 1 : 0);
        play.reset();
    }
}

}  // namespace
