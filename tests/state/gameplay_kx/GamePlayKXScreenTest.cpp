// The beat-battle play screen built on the real UI manager from the sample layouts: every
// sub-mode's screen and seat windows hold each name the state looks up, and the first states
// the interface gives them (the onlooker's notice, the tempo, the gift panels by event mode).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlTextList.h"
#include "MsgWriter.h"
#include "StateScreenFixture.h"
#include "avatar/KXDancer.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"

namespace {

class GamePlayKXScreen : public CStateScreenFixture {
protected:
    // Every layout of the sub-mode's folder and the gift windows, as loose files.
    void InstallMode(uint8_t subMode) {
        const std::string folder   = KXFilesOf(subMode).folder;
        std::string       relative = folder.substr(0, folder.size() - 1);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        for (const char* sub : {"", "GamePlay_KX/HongBao"}) {
            const std::string dir = *sub != '\0' ? sub : relative;
            for (const auto& entry : std::filesystem::directory_iterator(
                     TestSourcePath("content/pack/Datas/UI") / dir)) {
                Install(dir + "/" + entry.path().filename().string());
            }
        }
    }

    struct Built {
        std::unique_ptr<CStateGamePlay_KX> state;
    };
    std::unique_ptr<CStateGamePlay_KX> Build(const KXPlayRoom& room) {
        InstallMode(room.subMode);
        auto state          = std::make_unique<CStateGamePlay_KX>(room);
        state->Hooks().send = [](const CMsg&, int32_t) {};
        state->Load2DInterface();
        return state;
    }
    bool Shown(const CStateGamePlay_KX& state, const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = state.Control(name);
        return control != nullptr && control->IsShownFlag();
    }
};

TEST_F(GamePlayKXScreen, EverySubModeHoldsEveryNameTheStateLooksUp) {
    for (uint8_t mode = 0; mode < 10; ++mode) {
        for (const int32_t event : {0, 1, 2}) {
            SCOPED_TRACE("sub-mode " + std::to_string(mode) + ", event " + std::to_string(event));
            KXPlayRoom room;
            room.subMode   = mode;
            room.eventMode = event;
            auto state     = Build(room);
            EXPECT_TRUE(state->GetMissingNames().empty())
                << state->GetMissingNames().size() << " missing, the first "
                << state->GetMissingNames().front();
            EXPECT_TRUE(Shown(*state, KXFilesOf(mode).logo));
            EXPECT_FALSE(Shown(*state, "WinLogo"));
            state->Exit();
        }
    }
}

TEST_F(GamePlayKXScreen, TheOnlookersNoticeTheTempoAndTheSeatDigits) {
    for (const uint8_t seat : {5, 6}) {
        KXPlayRoom room;
        room.ownSeat  = seat;
        room.bpm      = 139.9f;
        room.songName = "song";
        auto state    = Build(room);
        EXPECT_EQ(Shown(*state, "AudiLabel"), seat >= 6) << int(seat);
        auto* const tempo = dynamic_cast<Ctl2D::CCtlLabel*>(state->Control("musiclev"));
        ASSERT_NE(tempo, nullptr);
        EXPECT_EQ(tempo->GetText(), "139");
        for (const char* name : {"NumCombo13", "NumCombo23", "NumCombo33"}) {
            EXPECT_NE(state->Control(name), nullptr) << name;
            EXPECT_FALSE(Shown(*state, name)) << name;
        }
        state->Exit();
    }
}

// The onlookers' labels list the onlooker seats in order without gaps, each name as plain text.
TEST_F(GamePlayKXScreen, TheOnlookersNamesFillTheirLabelsInOrder) {
    std::array<CPlayerInfo, 3> lookers;
    std::strcpy(lookers[0].nickname, "a%s%n");
    std::strcpy(lookers[1].nickname, "b");
    m_room.m_seatPlayers[7]  = &lookers[0];
    m_room.m_seatPlayers[12] = &lookers[1];
    auto       state         = Build(KXPlayRoom{});
    const auto text          = [&](int32_t i) {
        auto* const label =
            dynamic_cast<Ctl2D::CCtlLabel*>(state->Control("looker" + std::to_string(i)));
        return label != nullptr ? label->GetText() : std::string("(none)");
    };
    EXPECT_EQ(text(0), "a%s%n");
    EXPECT_EQ(text(1), "b");
    EXPECT_EQ(text(2), "");
    EXPECT_TRUE(Shown(*state, "lookerTitle"));

    m_room.m_seatPlayers[7]  = nullptr;
    m_room.m_seatPlayers[12] = nullptr;
    state->RefreshObserverNames();
    EXPECT_EQ(text(0), "");
    EXPECT_EQ(text(1), "");
    EXPECT_FALSE(Shown(*state, "lookerTitle"));
    state->Exit();
}

// The first list with gifts moves the three dancers to the gift stage and the givers hold up
// their gifts once the opening has played; a second list is not shown.
TEST_F(GamePlayKXScreen, TheGiftStageTakesTheFirstListWithGifts) {
    KXPlayRoom                 room;
    std::array<CPlayerInfo, 3> players;
    room.eventMode = 1;
    for (uint8_t s = 0; s < 3; ++s) {
        SetText(players[s].nickname, "p" + std::to_string(s));
        m_room.m_seatPlayers[s] = &players[s];
        m_room.m_seatStates[s]  = SEAT_OCCUPIED;
    }
    uint32_t now       = 1000;
    auto     state     = Build(room);
    state->Hooks().now = [&now] { return now; };
    std::vector<int32_t> sounds;
    state->Hooks().playSE = [&sounds](int32_t i) { sounds.push_back(i); };
    state->LoadAvatars();
    const auto list = [](uint32_t n) {
        MsgWriter msg(MSG_GIFT_RECORDS);
        msg.u32(n);
        for (uint32_t i = 0; i < n; ++i) {
            msg.u32(100965).str("p1").str("p2").u8(1);  // the item, giver, receiver, count
        }
        return msg.Get();
    };
    CMsg none = list(0);
    state->OnMessage(none);
    EXPECT_FALSE(state->IsGiftDisplayRunning());
    CMsg two = list(2);
    state->OnMessage(two);
    ASSERT_TRUE(state->IsGiftDisplayRunning());
    EXPECT_FLOAT_EQ(state->GetDancer(0)->basePosition.x, 12);
    EXPECT_FLOAT_EQ(state->GetDancer(0)->basePosition.z, 40);
    EXPECT_FLOAT_EQ(state->GetDancer(1)->basePosition.x, -26);
    EXPECT_EQ(state->GetGiftSplit().given[1].size(), 2u);
    CMsg more = list(1);
    state->OnMessage(more);
    EXPECT_EQ(state->GetGiftSplit().given[1].size(), 2u);

    // The second effect starts after three seconds; once it has finished the givers show theirs.
    for (int i = 0; i < 400 && state->GetGiftStep() == 0; ++i) {
        now += 50;
        Frame(50);
        state->StepGiftDisplay();
    }
    EXPECT_EQ(state->GetGiftStep(), 1);
    EXPECT_TRUE(Shown(*state, "WinXiaoHongbaoup1"));
    EXPECT_FALSE(Shown(*state, "WinXiaoHongbaoup0"));
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 258), 1);

    // The own seat received nothing: its window at every row; with the last row the others who
    // received nothing show theirs too, then the dancers react.
    for (int i = 0; i < 200 && state->GetGiftStep() < 3; ++i) {
        now += 50;
        state->StepGiftDisplay();
    }
    EXPECT_EQ(state->GetGiftStep(), 3);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 263), 2);
    EXPECT_TRUE(Shown(*state, "WinWuya0"));
    EXPECT_TRUE(Shown(*state, "WinWuya1"));
    EXPECT_FALSE(Shown(*state, "WinWuya2"));
    state->Exit();
}

// Seats 0, 2, 3 and 5 stand at positions 0 to 3: the gift windows are those of the positions'
// panels. The own player received six gifts: five rows of the grid show giver, kind and count
// (the count only with red envelopes), the sixth is counted and not shown; with the last row
// the others show their totals by kind, kind B first, or that they received nothing.
TEST_F(GamePlayKXScreen, TheGiftGridShowsTheOwnGiftsAndTheOthersTheirTotals) {
    constexpr uint32_t A = 100965, B = 100966;
    struct Gift {
        uint32_t    item;
        const char* giver;
        const char* receiver;
        uint8_t     count;
    };
    const std::vector<Gift> gifts = {
        {A, "p2", "p0", 3}, {B, "p2", "p0", 1}, {A, "p2", "p0", 2},
        {B, "p2", "p0", 1}, {A, "p2", "p0", 1}, {B, "p2", "p0", 1},
        {B, "p0", "p2", 1}, {A, "p5", "p3", 1}, {B, "p2", "p3", 1},
    };
    for (const int32_t event : {1, 2}) {
        SCOPED_TRACE("event " + std::to_string(event));
        KXPlayRoom                 room;
        std::array<CPlayerInfo, 6> players;
        room.eventMode = event;
        for (const uint8_t s : {0, 2, 3, 5}) {
            SetText(players[s].nickname, "p" + std::to_string(s));
            m_room.m_seatPlayers[s] = &players[s];
            m_room.m_seatStates[s]  = SEAT_OCCUPIED;
        }
        uint32_t now       = 1000;
        auto     state     = Build(room);
        state->Hooks().now = [&now] { return now; };
        std::vector<int32_t> sounds;
        state->Hooks().playSE = [&sounds](int32_t i) { sounds.push_back(i); };
        state->LoadAvatars();
        ASSERT_EQ(state->SeatToPosition(5), 3);
        MsgWriter msg(MSG_GIFT_RECORDS);
        msg.u32(static_cast<uint32_t>(gifts.size()));
        for (const Gift& g : gifts) {
            msg.u32(g.item).str(g.giver).str(g.receiver).u8(g.count);
        }
        state->OnMessage(msg.Get());
        ASSERT_TRUE(state->IsGiftDisplayRunning());
        for (int i = 0; i < 2000 && state->GetGiftStep() < 3; ++i) {
            now += 50;
            Frame(50);
            state->StepGiftDisplay();
        }
        ASSERT_EQ(state->GetGiftStep(), 3);
        // The givers at positions 1 (seat 2), 0 and 3 (seat 5) held up their first gift's kind.
        EXPECT_TRUE(Shown(*state, "WinXiaoHongbaoup1"));
        EXPECT_FALSE(Shown(*state, "WinXiaoHongbaoup2"));
        EXPECT_TRUE(Shown(*state, "WinDaHongbaoup0"));
        EXPECT_TRUE(Shown(*state, "WinXiaoHongbaoup3"));

        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 260), 5);
        for (size_t row = 0; row < CStateGamePlay_KX::GIFT_GRID_ROWS; ++row) {
            SCOPED_TRACE(row);
            const auto& cell = state->GetGiftGridRow(0, row);
            ASSERT_NE(cell.giver, nullptr);
            EXPECT_TRUE(cell.giver->IsShownFlag());
            EXPECT_EQ(cell.giver->GetText(), "p2");
            const size_t kind = gifts[row].item == B ? 0 : 1;
            EXPECT_TRUE(cell.icon[kind]->IsShownFlag());
            EXPECT_FALSE(cell.icon[1 - kind]->IsShownFlag());
            EXPECT_EQ(cell.count[kind]->IsShownFlag(), event == 1);
            if (event == 1) {
                EXPECT_EQ(cell.count[kind]->GetShownValue(), gifts[row].count);
            }
            EXPECT_FALSE(state->GetGiftGridRow(1, row).giver->IsShownFlag());
        }
        // Seat 2 received a big one only; seat 3 both kinds; seat 5 nothing.
        const auto& onlyB = state->GetGiftTotals(1, 0);
        EXPECT_TRUE(onlyB.picture[0]->IsShownFlag());
        EXPECT_FALSE(onlyB.picture[1]->IsShownFlag());
        EXPECT_EQ(onlyB.count[0]->GetShownValue(), 1);
        EXPECT_FALSE(state->GetGiftTotals(1, 1).picture[1]->IsShownFlag());
        EXPECT_TRUE(state->GetGiftTotals(2, 0).picture[0]->IsShownFlag());
        EXPECT_TRUE(state->GetGiftTotals(2, 1).picture[1]->IsShownFlag());
        EXPECT_TRUE(state->GetGiftTotals(2, 1).count[1]->IsShownFlag());
        EXPECT_FALSE(state->GetGiftTotals(3, 0).picture[0]->IsShownFlag());
        EXPECT_TRUE(Shown(*state, "WinWuya3"));
        EXPECT_FALSE(Shown(*state, "WinWuya1"));
        EXPECT_FALSE(Shown(*state, "WinWuya0"));
        EXPECT_FALSE(state->GetGiftTotals(0, 0).picture[0]->IsShownFlag());
        state->Exit();
        for (const uint8_t s : {0, 2, 3, 5}) {
            m_room.m_seatPlayers[s] = nullptr;
        }
    }
}

TEST_F(GamePlayKXScreen, OnlyTheTwoEventModesBuildGiftPanels) {
    for (const int32_t event : {0, 1, 2, 3}) {
        SCOPED_TRACE(event);
        KXPlayRoom room;
        room.eventMode   = event;
        auto       state = Build(room);
        const bool gifts = event == 1 || event == 2;
        for (size_t s = 0; s < 6; ++s) {
            EXPECT_EQ(state->GetGiftPanel(s) != nullptr, gifts) << s;
            EXPECT_NE(state->GetSeatWindow(s), nullptr) << s;
        }
        EXPECT_EQ(state->Effect("XiaohongbaoStart41") != nullptr, gifts);
        state->Exit();
    }
}

// The intro: its window shows with the first effect once the start has come, and the second
// effect waits 4000 ms after the first even when the first ends sooner.
TEST_F(GamePlayKXScreen, TheIntrosSecondEffectWaitsFourSecondsAfterTheFirst) {
    m_room.m_seatStates[0]   = SEAT_OCCUPIED;
    uint32_t now             = 50000;
    auto     state           = Build(KXPlayRoom{});
    state->Hooks().now       = [&now] { return now; };
    state->Hooks().normalNow = [&now] { return now; };
    state->MainStep();
    state->OnMessage(MsgWriter(MSG_PLAY_START).u32(now + 60000).Get());  // far ahead: it waits
    state->MainStep();
    EXPECT_TRUE(state->Control("WinStartMusic")->IsShownFlag());
    auto* const first  = dynamic_cast<Ctl2D::CCtlEffect*>(state->Effect("Start1"));
    auto* const second = dynamic_cast<Ctl2D::CCtlEffect*>(state->Effect("Start2"));
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_TRUE(first->IsRunning());
    EXPECT_FALSE(second->IsRunning());
    first->SetFinished(true);
    now += 4000;
    state->MainStep();
    EXPECT_FALSE(second->IsRunning()) << "not before 4000 ms have passed";
    now += 1;
    state->MainStep();
    EXPECT_TRUE(second->IsRunning());
    state->Exit();
}

// The local grade on the screen: the PERFECT run's combo digit, then the crazy gauge's letters
// and level mark in a Crazy sub-mode.
TEST_F(GamePlayKXScreen, APerfectRunShowsItsComboAndTheGaugeItsLetters) {
    KXPlayRoom room;
    room.subMode  = 5;
    auto    state = Build(room);
    int32_t grade = 0, move = 0x0301;
    uint8_t run = 1;
    state->OnLocalJudgement(&grade, &run, &move);
    EXPECT_TRUE(Shown(*state, "WinEftPerfect"));
    EXPECT_FALSE(Shown(*state, "WinCombo"));
    run = 2;
    state->OnLocalJudgement(&grade, &run, &move);
    EXPECT_TRUE(Shown(*state, "WinCombo"));
    EXPECT_TRUE(Shown(*state, "NumCombo1"));
    EXPECT_FALSE(Shown(*state, "NumCombo2"));
    auto* const digit = dynamic_cast<Ctl2D::CCtlNumLabel*>(state->Control("NumCombo1"));
    ASSERT_NE(digit, nullptr);
    EXPECT_EQ(digit->GetShownValue(), 1);
    grade = 4;
    state->OnLocalJudgement(&grade, &run, &move);
    EXPECT_TRUE(Shown(*state, "WinEftMiss"));
    EXPECT_FALSE(Shown(*state, "WinEftPerfect"));

    state->FeedCrazyGauge(0);
    state->FeedCrazyGauge(0);  // 9000: two letters, the first level
    EXPECT_TRUE(Shown(*state, "WinCrazyMoveMain"));
    for (const char* name : {"gauge_font_y2", "gauge_font_z2"}) {
        EXPECT_TRUE(Shown(*state, name)) << name;
    }
    for (const char* name : {"gauge_font_a2", "gauge_font_r2", "gauge_font_c2"}) {
        EXPECT_FALSE(Shown(*state, name)) << name;
    }
    EXPECT_TRUE(Shown(*state, "gauge_font_level_1"));
    EXPECT_FALSE(Shown(*state, "gauge_font_level_0"));
    uint8_t flag = 0;
    state->OnCrazyGaugeReset(&flag);
    EXPECT_FALSE(Shown(*state, "gauge_font_y2"));
    EXPECT_TRUE(Shown(*state, "gauge_font_level_0"));
    EXPECT_FALSE(Shown(*state, "WinCrazyMoveMain"));
    state->Exit();
}

// The screen's chat is the chat manager's, bound once the state is ready: a line goes as 3011,
// the same line again within 3000 ms is refused with the warning, another line within 1000 ms
// of the last is refused silently.
TEST_F(GamePlayKXScreen, TheChatIsTheManagersWithItsFloodChecks) {
    uint32_t        now = 100000;
    CChatExprParser parser;
    parser.SetClock([&now] { return now; });
    CChatSysMgr chat;
    ChatHooks   hooks;
    hooks.stateId  = [] { return KX_STATE_ID; };
    hooks.localNow = [&now] { return now; };
    chat.SetHooks(hooks);
    m_room.m_seatStates[0] = SEAT_OCCUPIED;
    m_net->Connect("127.0.0.1", 9000);

    auto state         = Build(KXPlayRoom{});
    state->Hooks().now = [&now] { return now; };
    state->MainStep();  // ready: the chat binds
    ASSERT_EQ(state->GetPlayPhase(), 2);
    auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    ASSERT_NE(edit, nullptr);
    const auto say = [&](const char* line) {
        edit->GetTextEngine()->SetText(line);
        edit->m_onEnter.Invoke(edit);
    };
    const auto lines = [this] {
        std::vector<std::string> out;
        auto* const              list = m_ui.FindControlAs<Ctl2D::CCtlTextList>("ChatList");
        for (int32_t row = 0; list != nullptr && row < list->GetItemCount(); ++row) {
            std::string text;
            list->GetCellText(row, 0, &text);
            out.push_back(GbkToUtf8(text));
        }
        return out;
    };
    const auto roomLines = [this] {
        size_t n = 0;
        for (const CMsg& msg : m_net->sent) {
            n += msg.GetID() == MSG_CHAT_ROOM ? 1 : 0;
        }
        return n;
    };
    say("hello");
    EXPECT_EQ(roomLines(), 1u);
    now += 1500;
    say("hello");
    EXPECT_EQ(roomLines(), 1u);
    ASSERT_FALSE(lines().empty());
    EXPECT_EQ(lines().back(), "请休息片刻，禁止刷屏！");
    const size_t shown = lines().size();
    now += 1500;
    say("again");
    EXPECT_EQ(roomLines(), 2u);
    now += 500;
    say("and again");
    EXPECT_EQ(roomLines(), 2u) << "within 1000 ms of the last";
    EXPECT_EQ(lines().size(), shown) << "refused without a word";
    state->Exit();
}

// The chat's expression button opens the picker; a picked keyword joins the chat edit.
TEST_F(GamePlayKXScreen, TheExpressionButtonPutsThePickedKeywordIntoTheChatEdit) {
    Install("GamePlay_KX/ChatSysMgr/RoomPopMenu.xml");
    CChatSysMgr chat;
    ChatHooks   hooks;
    hooks.stateId = [] { return KX_STATE_ID; };
    chat.SetHooks(hooks);
    m_room.m_seatStates[0] = SEAT_OCCUPIED;
    m_net->Connect("127.0.0.1", 9000);
    auto state = Build(KXPlayRoom{});
    state->MainStep();  // ready: the chat binds
    auto* const button = m_ui.FindControl("expression1");
    ASSERT_NE(button, nullptr);
    button->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, button, 0);
    auto* const pick = m_ui.FindControl("BtExpSel_1");
    ASSERT_NE(pick, nullptr);
    EXPECT_TRUE(pick->IsShownFlag());
    pick->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, pick, 0);
    auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetTextEngine()->GetText(), "/GO");
    state->Exit();
}

}  // namespace
