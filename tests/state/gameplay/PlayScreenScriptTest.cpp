// The play screen's keys against the test server's script over the real connection: what each
// key sends, as the server reads it field by field.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "ChatFakes.h"
#include "MrvUIMgr.h"
#include "MsgWriter.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "state/gameplay/StateGameplay_Chat.h"
#include "state/gameplay/StateGameplay_Screen.h"

namespace {

// Drives play screens by key presses against a real test server over a real client connection, and
// checks what arrives. Each scenario builds a session with seated dancers, puts a screen over it,
// sets the state a key depends on and then presses the key; the session's send service passes the
// resulting message to the fixture's client. The first test leaves the checking to a server
// script, while the second reads the sandbox's log and follows its answer back into the screen.
// Sessions are declared before their screens, because a screen is built on a reference to its
// session.
class PlayScreenScript : public testing::Test {
protected:
    // Reads m_home, so m_home has to stay declared above m_env: members are constructed in
    // declaration order, whatever the initializer list says.
    PlayScreenScript() : m_env("XDG_DATA_HOME", (m_home / "data").string()) {}

    // A screen without a layout: the keys need none.
    std::unique_ptr<CPlayScreen> Screen(CPlaySession& song, PlayScreenSetup setup,
                                        PlayScreenLinks links = {}) {
        // The setup arrives by value, so a caller can change its own copy afterwards and build a
        // second screen without altering the first.
        auto screen = std::make_unique<CPlayScreen>(song, std::move(setup), std::move(links));
        return screen;
    }

    CTempDir     m_home;
    CScopedEnv   m_env;
    CInstanceMgr m_instance;
};

TEST_F(PlayScreenScript, TheServerReadsWhatTheKeysSend) {
    CTestServer        server(ScriptFile("play_screen.lua"));
    INetHandler* const client = m_instance.GetNetHandler();
    PlayServices       services;
    // Captures the client pointer by value, so copies of the services stay usable as long as the
    // fixture's m_instance lives.
    services.send = [client](CMsg& msg, int32_t flag) { client->Send(msg, flag); };

    RunScriptSession(server, *client, [&] {
        // The heal, then the show-time starts.
        {
            CPlaySession song(services, PlayRoom{}, PlayPlayer{}, PlayHooks{});
            song.Seat(0, std::make_unique<CDancer>(0, nullptr));
            song.phase = PLAY_PHASE_PLAYING;
            PlayScreenSetup setup;
            setup.inputMode     = 0;
            auto heal           = Screen(song, setup);
            // One heal in stock is enough for the single press below; the life is set to a
            // distinct number so that it can be recognised on the server's side.
            heal->healCount     = 1;
            song.slots[0]->life = 420;
            heal->OnKey(KC_SPACE, 0);

            setup.showTime          = 1;
            auto     show           = Screen(song, setup);
            CDancer& me             = *song.slots[0];
            // The gauge sits exactly on the threshold, 300 against 300, at index 2, the index that
            // showTimeLevel selects below. This is the boundary case, not a comfortable surplus.
            me.gaugeThreshold[2]    = 300;
            me.gauge                = 300;
            song.groupIndex         = 3;
            song.rules.judgementLog = {3, 3, 2, 0, 1};
            show->showTimeLevel     = 2;
            show->groupLength       = [](uint32_t) { return 4000u; };
            show->OnKey(KC_SPACE, 0);

            // The same screen is pressed a second time, so the active flag is cleared by hand
            // first. Group 0, level 0 and a log holding 255, the largest value of one byte, give
            // the server a start at the low end after the one from group 3 at level 2.
            song.rules.showTimeActive = false;
            song.groupIndex           = 0;
            song.rules.judgementLog   = {255, 1};
            show->showTimeLevel       = 0;
            show->OnKey(KC_SPACE, 0);
        }
        // A waiting player of a PK round: a phrase, a walk and its stop, each once.
        {
            PlayRoom room;
            // The game kind goes in twice, here for the session and in the setup for the screen;
            // the two must agree.
            room.gameKind = 1;
            CPlaySession song(services, room, PlayPlayer{}, PlayHooks{});
            auto         dancer   = std::make_unique<CDancer>(0, nullptr);
            // Position and direction are filled in before seating, since the move leaves this
            // pointer null. The negative coordinate shows whether the sign survives the trip.
            dancer->basePosition  = {10, 0, -20};
            dancer->walkDirection = 2;
            song.Seat(0, std::move(dancer));
            song.phase = PLAY_PHASE_PLAYING;  // the round's dance runs: the others wait aside
            PlayScreenSetup setup;
            setup.gameKind = 1;
            PlayScreenLinks links;
            links.waitingPlayer = [] { return true; };
            auto round          = Screen(song, setup, std::move(links));
            round->OnKey(KC_2, 0);
            round->OnKey(KC_2, 0);  // spoken already
            round->OnKey(KC_LEFT, 0);
            round->OnKey(KC_LEFT, 0);   // walking already
            round->OnKeyUp(KC_RETURN);  // Enter let go: no stop to report
            // The walk began with Left but ends on the release of Down, so the stop is not tied to
            // the key that started it.
            round->OnKeyUp(KC_DOWN);
        }
        // The hunting tool, then a spectator's leave.
        {
            PlayRoom room;
            room.subKind = 2;
            CPlaySession song(services, room, PlayPlayer{}, PlayHooks{});
            song.Seat(0, std::make_unique<CDancer>(0, nullptr));
            song.phase = PLAY_PHASE_PLAYING;
            PlayScreenSetup setup;
            setup.subKind = 2;
            PlayScreenLinks links;
            links.huntTool = [] { return 2; };
            Screen(song, setup, std::move(links))->OnKey(KC_SPACE, 0);

            // A second screen over the same session, with a fresh setup in which only the
            // spectator flag is set; the hunting sub-kind stays on the session alone.
            PlayScreenSetup watching;
            watching.spectator = true;
            Screen(song, watching)->OnKey(KC_Q, 0x8);
        }
        // The item battle from seat 1 between the leader in seat 0 and seat 2: an attack on each
        // neighbour, then a self item that returns the attack waiting from seat 2.
        {
            PlayRoom room;
            room.gameKind = 5;
            room.ownSeat  = 1;
            CPlaySession song(services, room, PlayPlayer{}, PlayHooks{});
            for (uint8_t seat = 0; seat < 3; ++seat) {
                song.Seat(seat, std::make_unique<CDancer>(0, nullptr));
                // Ranks are stored by slot, not by seat, hence the lookup through seatSlot. Each
                // seat's rank equals its number, which puts the player's seat 1 between rank 0 and
                // rank 2.
                song.ranking.slotRanks[song.seatSlot[seat]] = seat;
            }
            song.phase = PLAY_PHASE_PLAYING;
            PlayScreenSetup setup;
            setup.gameKind = 5;
            setup.ownSeat  = 1;
            std::array<uint8_t, 3> slots{3, 0, 5};
            PlayScreenLinks        links;
            // Taking an item leaves 0 behind, so a slot yields its item once. The array is
            // captured by reference, which lets the refill of slot 1 below reach the screen; the
            // index must stay within 0 to 2.
            links.takeItem = [&slots](int32_t slot) {
                return std::exchange(slots[static_cast<size_t>(slot)], uint8_t{0});
            };
            auto items = Screen(song, setup, std::move(links));
            items->UseItemSlot(0);
            items->UseItemSlot(2);
            // Slot 1 was empty until now. The waiting attack, item 7 from seat 2, is set only
            // after the two attacks have gone out, so that they run without it.
            slots[1]               = 14;
            song.rules.pendingItem = 7;
            song.rules.pendingSeat = 2;
            items->UseItemSlot(1);
        }
        // The chat line: a room line, a whisper, a family line, then friend mode with one of
        // two friends online.
        {
            CPlayerInfoMgr  players;
            CChatExprParser parser;
            CChatSysMgr     chat;
            uint32_t        now = 100000;
            // The clock is a local variable read by reference, so time moves only when the test
            // moves it: the four lines go out at 103000, 106000, 109000 and 112000.
            parser.SetClock([&now] { return now; });
            CPlayerInfo me;
            std::strcpy(me.nickname, "me");
            players.AddPlayer(me, true, true);
            FakeChatEdit edit;
            bool         friends = false;
            PlayChatLink link;
            link.edit            = &edit;
            link.nickname        = "me";
            link.familyName      = "Stars";
            // Read through a reference, so flipping the flag later switches the same chat object
            // to friend mode for the last line only.
            link.friendListShown = [&friends] { return friends; };
            link.online          = [](const std::string& name) { return name == "bob"; };
            link.send            = [client](CMsg& msg, int32_t flag) { client->Send(msg, flag); };
            CPlayChat play(std::move(link));
            play.SetFriends({"ann", "bob"});
            // Family membership is set through the manager's local player, and the name matches
            // the one given to the link above.
            players.GetLocalPlayer()->hasFamily = 1;
            std::strcpy(players.GetLocalPlayer()->familyName, "Stars");
            // The command word is converted to GBK, while the rest is plain ASCII and has the same
            // bytes in either encoding.
            for (const std::string& line :
                 {std::string("hello"), std::string("[Amy] hi"), Gbk("/家族 ") + "all"}) {
                now += 3000;
                edit.text = line;
                play.SendLine(chat);
            }
            friends = true;
            now += 3000;
            edit.text = "hey";
            play.SendLine(chat);
        }
    });
}

// The sandbox takes the screen's messages and logs them, so a person playing sees them.
TEST_F(PlayScreenScript, TheSandboxLogsTheHealTheShowTimeStartAndAnItem) {
    CTestServer        server(TestServerScript::Sandbox());
    INetHandler* const client = m_instance.GetNetHandler();
    // A port of 0 ends the test here, with the server's output as the explanation, before a
    // connection is tried.
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    ASSERT_TRUE(client->Connect("127.0.0.1", server.GetPort()));
    PlayServices services;
    services.send = [client](CMsg& msg, int32_t flag) { client->Send(msg, flag); };
    PlayRoom room;
    room.showTime = 1;
    CPlaySession song(services, room, PlayPlayer{}, PlayHooks{});
    song.Seat(0, std::make_unique<CDancer>(0, nullptr));
    song.phase = PLAY_PHASE_PLAYING;
    PlayScreenSetup setup;
    setup.inputMode     = 0;
    auto heal           = Screen(song, setup);
    heal->healCount     = 1;
    song.slots[0]->life = 420;
    heal->OnKey(KC_SPACE, 0);
    setup.showTime          = 1;
    auto show               = Screen(song, setup);
    show->showTimeLevel     = 0;
    show->groupLength       = [](uint32_t) { return 3000u; };
    song.rules.judgementLog = {3, 2, 1};
    show->OnKey(KC_SPACE, 0);
    MsgWriter item(MSG_PLAY_ITEM_REWARD);
    // This message is built by hand instead of by a key. The log expected below shows the order: 0
    // is the sending seat, 1 the target seat and 3 the item.
    for (const uint8_t b : {0, 1, 3, 0}) {
        item.put(b);
    }
    client->Send(item.Get(), 0);

    // The sandbox answers the heal with its own count, which the screen takes over its own.
    song.hooks.healCount = [&heal](int32_t count) { heal->healCount = count; };
    // The press has already spent the one heal, 1 to 0, before the server's answer is pumped in.
    EXPECT_EQ(heal->healCount, 0);

    bool        answered = false;
    const auto* handler  = client->AddHandler([&](CMsg& msg) {
        // Latches, so a later message of another kind cannot reset it. The ID is read before the
        // message is cleared and handed to the session.
        answered = answered || msg.GetID() == MSG_OPTIONS;
        msg.Clear();
        song.OnMessage(msg);
    });
    // Sent after the heal, the show time and the item, so its reply serves as the signal to stop
    // pumping; the heal's answer must have reached the session by then for the count below to
    // hold.
    client->Send(CMsg(MSG_OPTIONS_REQUEST), 0);
    PumpClientUntil(*client, [&] { return answered; });
    // The handler refers to locals of this test, while the client belongs to the fixture and
    // outlives them, so it must be removed before the test body ends.
    client->RemoveHandler(handler);
    // The server's count replaces the local one: 1 at the start, 0 after the press, 2 from the
    // answer, the same 2 that the log line below reports.
    EXPECT_EQ(heal->healCount, 2);
    server.Stop();
    const std::string output = server.GetOutput();
    EXPECT_TRUE(answered) << output;
    EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
    EXPECT_NE(output.find("heal from life 420, 2 heal items left"), std::string::npos) << output;
    EXPECT_NE(output.find("show time from group 1 for 3 groups at level 0, 3 judgements"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("item 3 from seat 0 at seat 1"), std::string::npos) << output;
}

}  // namespace
