// The whole client, headless, against the sandbox: the account "match" is led from the hall
// into a partner challenge, through the server selection into the challenge's match lobby, and
// the server pairs the team and opens its room (an accepted create) a second later, which takes
// the lobby through its out-transition to the ordinary room.

#include <gtest/gtest.h>

#include "StateMgr.h"
#include "WalkSupport.h"
#include "gamedata/room/RoomData.h"
#include "testserver/TestServerProcess.h"

namespace {

class MatchLobbyWalk : public CWalkFixture {};

TEST_F(MatchLobbyWalk, APartnerChallengesRoomTakesTheLobbyToTheRoom) {
    // No invitation, visitor or notice on the server's timers: only the challenge moves.
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0,
                                                     .params       = {{"invite_ms", "0"},
                                                                      {"visitor_ms", "0"},
                                                                      {"notices", "0"},
                                                                      {"match_room_ms", "1000"}}, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    enum class Step { Selection, Lobby, Room, Done };
    Step               step = Step::Selection;
    CSelectionApproach selection("match");
    const auto         frame = [&](int settled) {
        switch (step) {
            case Step::Selection:
                if (selection.Step(settled)) {
                    PushClick(ENTER_ROOM);
                    step = Step::Lobby;
                }
                break;
            case Step::Lobby:
                if (Running(STATE_MATCH_LOBBY)) {
                    step = Step::Room;
                }
                break;
            case Step::Room:
                if (Running(STATE_ROOM) && g_pRoomData != nullptr &&
                    g_pRoomData->m_channelKind == CHANNEL_KIND_PARTNER) {
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    };
    const WalkRun run = RunWalk(server, WALK_LIMIT, frame);
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

}  // namespace
