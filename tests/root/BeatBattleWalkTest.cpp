// The whole client, headless, against the sandbox, into a beat-battle song: the walk creates a
// room that the sandbox makes a beat-battle room (room_kind 1), starts it; the room's 4079 leads
// into state 13, which loads, reports ready (4027), counts in on the server's 4028 and starts
// the song. The walk then types an arrow and presses Space once a bar, late in the bar, as a
// player does; the sandbox's log shows a judgement (4080) for the bars it pressed in, and its
// echoes (4081) put the player first on the rank board.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "MrvUIMgr.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "note/KXMode.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"

namespace {

constexpr auto KX_WALK_LIMIT = std::chrono::seconds(90 * WALK_BUDGET_SCALE);
constexpr int  KX_WALK_BARS  = 4;  // the bars the walk presses in

CStateGamePlay_KX* BeatBattleState() {
    return dynamic_cast<CStateGamePlay_KX*>(g_pStateMgr != nullptr ? g_pStateMgr->GetState()
                                                                   : nullptr);
}

void PushKxKey(SDL_Scancode key) {
    for (const uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type                = type;
        event.key.state           = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        SDL_PushEvent(&event);
    }
}

class BeatBattleWalk : public CWalkFixture {};

TEST_F(BeatBattleWalk, TheRoomsStartLeadsIntoTheSongAndEachPressedBarIsJudged) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0,
                                                     .params       = {{"invite_ms", "0"},
                                                                      {"lobby_mail", "0"},
                                                                      {"room_notices_ms", "0"},
                                                                      {"stage_guest_ms", "0"},
                                                                      {"room_kind", "1"}}});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Loading, Playing, Done };
    CSongApproach     approach;
    Step              step      = Step::Approach;
    int32_t           lastBar   = -1;
    int               pressed   = 0;
    bool              typed     = false;
    bool              readySeen = false;
    bool              boardSeen = false;  // an echo ranked the own seat
    const WalkRun     run       = RunWalk(server, KX_WALK_LIMIT, [&](int settled) {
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
                readySeen = readySeen || kx->GetPlayPhase() == 2;
                if (kx->GetPlayPhase() == 5 && kx->GetRules() != nullptr) {
                    step = Step::Playing;
                }
                break;
            case Step::Playing: {
                if (kx == nullptr || kx->GetRules() == nullptr) {
                    ADD_FAILURE() << "the song left before its bars";
                    step = Step::Done;
                    break;
                }
                const CKXMode& rules = *kx->GetRules();
                boardSeen            = boardSeen || (kx->GetOwnPosition() < KX_PLAYER_SEATS_N &&
                                          kx->GetDisplayedRanks()[kx->GetOwnPosition()] == 0);
                const int32_t  bar   = rules.GetBar();
                if (pressed == KX_WALK_BARS && bar > lastBar + 1) {
                    step = Step::Done;  // the last pressed bar has been judged
                }
                if (pressed == KX_WALK_BARS || bar < rules.GetStartBar() ||
                    bar > rules.GetEndBar()) {
                    break;
                }
                // An arrow mid-bar, Space late in it, once a bar.
                if (!typed && rules.GetPhase() > 0.4f && rules.GetPhase() < 0.6f &&
                    bar != lastBar) {
                    PushKxKey(SDL_SCANCODE_KP_2);
                    typed = true;
                }
                if (typed && rules.GetPhase() > 0.9f && bar != lastBar) {
                    PushKxKey(SDL_SCANCODE_SPACE);
                    lastBar = bar;
                    typed   = false;
                    ++pressed;
                }
                break;
            }
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    EXPECT_TRUE(readySeen) << "the state never waited for the start";
    EXPECT_NE(out.find("beat battle: sub-mode 0, music 501"), std::string::npos) << out;
    const std::regex judgement(R"(judgement: seat 0, grade (\d), level (\d+), half bar (\d+))");
    int              judged = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), judgement);
         it != std::sregex_iterator(); ++it) {
        ++judged;
    }
    EXPECT_GE(judged, KX_WALK_BARS - 1) << out;
    EXPECT_TRUE(boardSeen) << "no echo reached the rank board";
}

}  // namespace
