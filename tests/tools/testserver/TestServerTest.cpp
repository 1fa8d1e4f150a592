#include "testserver/TestServerProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <asio.hpp>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "MsgWriter.h"
#include "StateMgr.h"
#include "TestSupport.h"
#include "gamedata/GameConfig.h"
#include "gamedata/GameLinks.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ChannelList.h"
#include "gamedata/room/SongListMgr.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "net/WireSession.h"
#include "platform/Cipher.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "testserver/ScriptServer.h"

namespace {

constexpr uint32_t WAIT_MS = 10000;

// Every test has its own data folder, so the client's pinned server keys never clash.
class TestServer : public testing::Test {
protected:
    TestServer() : m_env("XDG_DATA_HOME", (m_home / "data").string()) {}

    // A client that answers keep-alives, as the message router will.
    std::unique_ptr<INetHandler> AnsweringClient(std::vector<CMsg>* received = nullptr) {
        std::unique_ptr<INetHandler> client = CreateWirelink();
        INetHandler* const           self   = client.get();
        client->AddHandler([self, received](CMsg& msg) {
            if (msg.GetID() == 10000) {
                self->Send(CMsg(10001), 0);
            } else if (received != nullptr) {
                received->push_back(msg);
            }
        });
        return client;
    }

    static bool PumpUntil(const std::vector<INetHandler*>& clients,
                          const std::function<bool()>&     done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            for (INetHandler* const client : clients) {
                client->Pump();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static void Connect(INetHandler& client, const CTestServer& server) {
        ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetPort()))
            << GbkToUtf8(client.GetLastError());
    }

    CTempDir   m_home;
    CScopedEnv m_env;
};

uint32_t ReadDword(CMsg msg) {
    uint32_t value = 0;
    MsgReadDword(msg, value);
    return value;
}

TEST_F(TestServer, AKeepAliveScriptPassesAgainstAClientThatAnswers) {
    CTestServer server("send(10000) expect(10001, {timeout = 5000}, function(m) m:done() end)");
    auto        client = AnsweringClient();
    Connect(*client, server);
    ASSERT_TRUE(PumpUntil({client.get()}, [&] {
        return !server.IsRunning() || server.Wait(0) >= 0;
    })) << server.GetOutput();
    EXPECT_EQ(server.Wait(), 0) << server.GetOutput();
    EXPECT_NE(server.GetOutput().find("client 1: passed"), std::string::npos);
}

TEST_F(TestServer, AKeepAliveScriptPassesAgainstTheClientsRouter) {
    CTestServer  server("send(10000) expect(10001, {timeout = 5000}, function(m) m:done() end)");
    CInstanceMgr instance;
    CStateMgr    states;
    states.RegisterRouter();
    INetHandler* const client = instance.GetNetHandler();
    Connect(*client, server);
    ASSERT_TRUE(PumpUntil({client}, [&] { return !server.IsRunning() || server.Wait(0) >= 0; }))
        << server.GetOutput();
    EXPECT_EQ(server.Wait(), 0) << server.GetOutput();
    states.UnregisterRouter();
}

// The game's timer follows the server's clock through the handshake and the pings, and a
// script's clock() is that same clock: a moment a script writes reads the same on the client.
TEST_F(TestServer, TheGamesTimerFollowsTheScriptsClock) {
    TestServerOptions options;
    options.clockOffset = 0x90000000u;  // the server's clock far from the machine's
    CTestServer  server(R"(
        for i = 1, 3 do
            send(42, {"dword", clock()})
            sleep(300)
        end
        close()
    )",
                        options);
    CInstanceMgr           instance;
    INetHandler* const     client = instance.GetNetHandler();
    INormalTimer* const    timer  = instance.GetNormalTimer();
    std::vector<int32_t>   gaps;
    client->AddHandler([&](CMsg& msg) {
        uint32_t written = 0;
        MsgReadDword(msg, written);
        gaps.push_back(static_cast<int32_t>(timer->GetTime() - written));
    });
    Connect(*client, server);
    ASSERT_TRUE(PumpUntil({client}, [&] { return gaps.size() == 3; })) << server.GetOutput();
    for (const int32_t gap : gaps) {
        // Delivery takes a moment, so the client reads a little later; loopback on a busy
        // machine may take long, but not seconds.
        EXPECT_GT(gap, -1500);
        EXPECT_LT(gap, 1500);
    }
    EXPECT_TRUE(timer->IsTimeSynced());
    EXPECT_EQ(server.Wait(), 0) << server.GetOutput();
}

// On a test clock the script's time moves only as the test moves it, and each move returns once
// the server has served that moment: a sleep ends on the move that reaches its end, not before.
TEST_F(TestServer, OnATestClockTheScriptsTimeMovesOnlyWithTheTest) {
    CTestServer server(R"(
        send(42, {"dword", clock()})
        sleep(1000)
        send(42, {"dword", clock()})
        close()
    )",
                       {.testClock = true});
    ASSERT_TRUE(server.HasTestClock()) << server.GetOutput();
    const uint32_t        start  = server.GetTestClockNow();
    auto                  client = AnsweringClient();
    std::vector<uint32_t> stamps;
    client->AddHandler([&](CMsg& msg) {
        if (msg.GetID() == 42) {
            uint32_t stamp = 0;
            MsgReadDword(msg, stamp);
            stamps.push_back(stamp);
        }
    });
    Connect(*client, server);
    ASSERT_TRUE(PumpUntil({client.get()}, [&] { return stamps.size() == 1; }))
        << server.GetOutput();
    EXPECT_EQ(stamps[0], start);

    // Real time passes, the script's does not.
    const auto idle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    PumpUntil({client.get()}, [&] { return std::chrono::steady_clock::now() > idle; });
    EXPECT_EQ(stamps.size(), 1u) << "the sleep ended on real time";

    for (uint32_t moved = 250; moved < 1000; moved += 250) {
        ASSERT_TRUE(server.MoveTestClock(start + moved)) << server.GetOutput();
    }
    ASSERT_TRUE(server.MoveTestClock(start + 1000)) << server.GetOutput();
    ASSERT_TRUE(PumpUntil({client.get()}, [&] { return stamps.size() == 2; }))
        << server.GetOutput();
    EXPECT_EQ(stamps[1], start + 1000);
    EXPECT_EQ(server.Wait(), 0) << server.GetOutput();
}

// A script's date() is the calendar the server was started at, running on with its clock: a
// second past the end of February is the first of March, and days back cross the year.
TEST_F(TestServer, TheScriptsCalendarRunsOnWithItsClock) {
    CTestServer server(R"(
        send(42, {"string", date(), "string", date(1), "string", date(-60 * 86400)})
        sleep(2000)
        send(42, {"string", date(), "string", "", "string", ""})
        close()
    )",
                       {.date = "20270228235958", .testClock = true});
    ASSERT_TRUE(server.HasTestClock()) << server.GetOutput();
    const uint32_t                          start  = server.GetTestClockNow();
    auto                                    client = AnsweringClient();
    std::vector<std::array<std::string, 3>> dates;
    client->AddHandler([&](CMsg& msg) {
        if (msg.GetID() == 42) {
            std::array<std::string, 3> texts;
            msg >> texts[0] >> texts[1] >> texts[2];
            dates.push_back(texts);
        }
    });
    Connect(*client, server);
    ASSERT_TRUE(PumpUntil({client.get()}, [&] { return dates.size() == 1; })) << server.GetOutput();
    EXPECT_EQ(dates[0][0], "20270228235958");
    EXPECT_EQ(dates[0][1], "20270228235959");
    EXPECT_EQ(dates[0][2], "20261230235958");
    ASSERT_TRUE(server.MoveTestClock(start + 2000)) << server.GetOutput();
    ASSERT_TRUE(PumpUntil({client.get()}, [&] { return dates.size() == 2; })) << server.GetOutput();
    EXPECT_EQ(dates[1][0], "20270301000000");
    EXPECT_EQ(server.Wait(), 0) << server.GetOutput();
}

// The strip, the banner and the bulletin share the top of the screen: the sandbox sends each
// once the one before has run out, so a player never sees them over each other. Runs are
// reckoned as the client draws them, one pixel per 20 ms across the screen (or the banner's
// 336 pixels, three times), with a text at most 8 pixels a byte. They start with the login.
TEST_F(TestServer, TheSandboxsTopNoticesComeOneAfterTheOther) {
    CTestServer server(TestServerScript::Sandbox(), {.testClock = true});
    ASSERT_TRUE(server.HasTestClock()) << server.GetOutput();
    const uint32_t start  = server.GetTestClockNow();
    auto           client = AnsweringClient();
    struct Notice {
        const char* name;
        uint32_t    at  = 0;  // ms after the session's start; 0 until it came
        uint32_t    run = 0;  // ms it stays at the top
    };
    Notice   strip{"the strip"}, banner{"the banner"}, bulletin{"the bulletin"};
    uint32_t now = 0;
    client->AddHandler([&](CMsg& msg) {
        if (msg.GetID() == MSG_SYSTEM_TEXT) {
            uint8_t     board = 0;
            std::string text;
            MsgReadByte(msg, board);
            msg >> text;
            Notice& notice = board == 0 ? strip : bulletin;
            notice.at      = now;
            notice.run     = (static_cast<uint32_t>(text.size()) * 8 + 800) * 20;
        } else if (msg.GetID() == MSG_BANNER) {
            uint32_t    result = 0, type = 0;
            std::string sender, receiver, message;
            MsgReadDword(msg, result);
            MsgReadDword(msg, type);
            msg >> sender >> receiver >> message;
            // The client adds at most 20 bytes of its own to the names and the message.
            const auto bytes = sender.size() + receiver.size() + message.size() + 20;
            banner.at        = now;
            banner.run       = 3 * (static_cast<uint32_t>(bytes) * 8 + 336) * 20;
        } else if (msg.GetID() == 10000) {
            client->Send(CMsg(10001), 0);
        }
    });
    // Each notice is taken in at the moment the server sent it: everything it sent up to a
    // moment is in before the clock moves on, however long the wire takes on a busy machine.
    const uint64_t framesBefore = NetClientFramesReceived();
    Connect(*client, server);
    client->Send(
        MsgWriter(MSG_LOGIN_REQUEST).str("walker").str("walk-pw").u16(10).u16(211).u8(0).Get(), 1);
    for (now = 1000; now <= 120000 && bulletin.at == 0; now += 1000) {
        ASSERT_TRUE(server.MoveTestClock(start + now)) << server.GetOutput();
        const uint64_t sent = framesBefore + server.GetTestFramesSent();
        ASSERT_TRUE(PumpUntil({client.get()}, [&] { return NetClientFramesReceived() >= sent; }))
            << server.GetOutput();
        client->Pump();  // hands the last of them to the handler
    }
    const Notice* const order[] = {&strip, &banner, &bulletin};
    for (size_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE(order[i]->name);
        ASSERT_NE(order[i]->at, 0u) << "it never came";
        if (i > 0) {
            EXPECT_GE(order[i]->at, order[i - 1]->at + order[i - 1]->run)
                << "it comes while " << order[i - 1]->name << " still runs";
        }
    }
    client->Close();
    server.Stop();
    server.Wait();
}

TEST_F(TestServer, AFailedExpectationEndsTheRunNamingTheMessageAndField) {
    struct Case {
        const char* script;
        uint16_t    answerId;  // 0: no answer
        uint32_t    value;
        const char* failure;
    };
    const Case cases[] = {
        {"send(10000) expect(10001)", 10002, 0,
         "FAIL client 1: script.lua:1: expected message 10001, got message 10002"},
        {"send(10000) expect(10001, function(m) m:dword('value', 7) end)", 10001, 8,
         "FAIL client 1: script.lua:1: message 10001, field 'value' (dword #1): expected 7, got 8"},
        {"send(10000) expect(10001, {timeout = 300})", 0, 0,
         "FAIL client 1: script.lua:1: message 10001 did not arrive within 300 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        CTestServer                  server(c.script);
        std::unique_ptr<INetHandler> client = CreateWirelink();
        INetHandler* const           self   = client.get();
        client->AddHandler([&](CMsg& msg) {
            if (msg.GetID() == 10000 && c.answerId != 0) {
                self->Send(MsgWriter(c.answerId).u32(c.value).Get(), 0);
            }
        });
        Connect(*client, server);
        PumpUntil({client.get()}, [&] { return server.Wait(0) >= 0; });
        EXPECT_EQ(server.Wait(), 1);
        EXPECT_NE(server.GetOutput().find(c.failure), std::string::npos) << server.GetOutput();
        EXPECT_NE(server.GetOutput().find("run failed"), std::string::npos);
    }
}

// Each client gets its number, echoes it, and is told it passed; the two interleave.
// The waits are long: a loaded machine (sanitizers, parallel tests) must not fail the run.
const char* const ECHO_SCRIPT = R"(
    send(10000)
    expect(10001, {timeout = 30000})
    send(1, {"dword", client})
    expect(2, {timeout = 30000}, function(m) m:dword("echo", client) m:done() end)
    send(3)
)";

TEST_F(TestServer, TwoClientsAtOnceAreServedIndependently) {
    CTestServer       server(ECHO_SCRIPT, {.clients = 2});
    std::vector<CMsg> gotA, gotB;
    auto              a = AnsweringClient(&gotA);
    auto              b = AnsweringClient(&gotB);
    Connect(*a, server);
    Connect(*b, server);
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return !gotA.empty() && !gotB.empty(); }));
    const uint32_t numberA = ReadDword(gotA[0]);
    const uint32_t numberB = ReadDword(gotB[0]);
    EXPECT_NE(numberA, numberB);
    b->Send(MsgWriter(2).u32(numberB).Get(), 1);  // the second answers first
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return gotB.size() == 2; }));
    EXPECT_EQ(gotB[1].GetID(), 3);
    EXPECT_EQ(gotA.size(), 1u);
    a->Send(MsgWriter(2).u32(numberA).Get(), 1);
    ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return gotA.size() == 2; }));
    EXPECT_EQ(server.Wait(), 0) << server.GetOutput();
}

// Completes the handshake by hand, then sends bytes that are no sealed frame.
void SendGarbageAfterHandshake(uint16_t port) {
    asio::io_context      io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    CWireSession         session;
    std::vector<uint8_t> hello, answer;
    std::vector<CMsg>    received;
    session.Start(hello);
    asio::write(socket, asio::buffer(hello));
    std::array<uint8_t, 512> buf{};
    while (!session.IsOpen()) {
        const size_t n = socket.read_some(asio::buffer(buf));
        ASSERT_TRUE(session.Receive(buf.data(), n, answer, received)) << session.GetError();
    }
    std::vector<uint8_t> junk = {40, 0};
    junk.insert(junk.end(), 40 - 2 + WIRE_TAG_SIZE, 0xA5);
    asio::write(socket, asio::buffer(junk));
    asio::error_code ec;
    while (!ec) {  // what the server sent first, then its hang-up
        socket.read_some(asio::buffer(buf), ec);
    }
}

TEST_F(TestServer, GarbageClosesOnlyTheClientThatSentIt) {
    CTestServer       server(ECHO_SCRIPT, {.clients = 2});
    std::vector<CMsg> got;
    auto              good = AnsweringClient(&got);
    Connect(*good, server);
    ASSERT_TRUE(PumpUntil({good.get()}, [&] { return !got.empty(); }));
    ASSERT_EQ(ReadDword(got[0]), 1u);

    {  // junk before any handshake never becomes a client
        asio::io_context      io;
        asio::ip::tcp::socket socket(io);
        socket.connect({asio::ip::make_address("127.0.0.1"), server.GetPort()});
        const std::string junk(300, 'x');
        asio::write(socket, asio::buffer(junk));
        std::array<uint8_t, 64> buf{};
        asio::error_code        ec;
        while (!ec) {
            socket.read_some(asio::buffer(buf), ec);
        }
    }
    // The junk's line comes from the listener, before any session.
    EXPECT_TRUE(server.WaitForOutput("handshake failed: the peer does not speak", WAIT_MS))
        << server.GetOutput();
    SendGarbageAfterHandshake(server.GetPort());
    // The reason is stored before the connection reads as closed, so the session's line has it.
    EXPECT_TRUE(server.WaitForOutput("failed authentication", WAIT_MS)) << server.GetOutput();
    EXPECT_NE(server.GetOutput().find("FAIL client 2:"), std::string::npos) << server.GetOutput();

    EXPECT_TRUE(good->IsConnected());
    good->Send(MsgWriter(2).u32(1).Get(), 1);
    ASSERT_TRUE(PumpUntil({good.get()}, [&] { return got.size() == 2; })) << server.GetOutput();
    EXPECT_EQ(got[1].GetID(), 3);
    EXPECT_EQ(server.Wait(), 1);  // the run still reports the bad client
    const std::string output = server.GetOutput();
    EXPECT_NE(output.find("client 1: passed"), std::string::npos) << output;
    EXPECT_EQ(output.find("FAIL client 1"), std::string::npos) << output;
    EXPECT_NE(output.find("failed authentication"), std::string::npos) << output;
}

TEST_F(TestServer, TheSandboxAnswersKeepAlivesAndServesTheOptionBlock) {
    CTestServer server(TestServerScript::Sandbox(), {.params = {{"keepalive", "50"}}});
    std::unique_ptr<INetHandler> client     = CreateWirelink();
    INetHandler* const           self       = client.get();
    int                          keepAlives = 0;
    std::vector<CMsg>            blocks;
    client->AddHandler([&](CMsg& msg) {
        if (msg.GetID() == 10000) {
            ++keepAlives;
            self->Send(CMsg(10001), 0);
        } else if (msg.GetID() == 2042) {
            blocks.push_back(msg);
        }
    });
    Connect(*client, server);
    client->Send(CMsg(2041), 1);
    ASSERT_TRUE(PumpUntil({self}, [&] { return keepAlives >= 3 && blocks.size() == 1; }));

    // The client's own reader takes the block, and it holds the defaults.
    CGameConfig                    config;
    const std::span<const uint8_t> body(blocks[0].GetBody(), blocks[0].GetBodySize());
    ASSERT_EQ(body.size(), CGameConfig::SERVER_OPTION_SIZE);
    EXPECT_EQ(config.OnServerOptions(body), ServerOptionsResult::Applied);
    CGameConfig defaults;
    defaults.ResetToDefaults();
    defaults.SetInputDevice(1);
    EXPECT_EQ(config.BuildOptionBlock(), defaults.BuildOptionBlock());

    // A saved block comes back on the next request.
    defaults.SetBgVolume(3);
    const CGameConfig::OptionBlock saved = defaults.BuildOptionBlock();
    client->Send(MsgWriter(2039).bytes({saved.begin(), saved.end()}).Get(), 1);
    client->Send(CMsg(2041), 1);
    ASSERT_TRUE(PumpUntil({self}, [&] { return blocks.size() == 2; }));
    ASSERT_EQ(blocks[1].GetBodySize(), CGameConfig::SERVER_OPTION_SIZE);
    EXPECT_EQ(std::vector<uint8_t>(blocks[1].GetBody() + 4, blocks[1].GetBody() + 48),
              std::vector<uint8_t>(saved.begin(), saved.end()));

    client->Close();
    EXPECT_TRUE(server.WaitForOutput("client 1: passed", WAIT_MS)) << server.GetOutput();
    server.Stop();
    EXPECT_EQ(server.Wait(), 0) << server.GetOutput();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
}

// The player data asks for its lists after the login's profile (badges, the star agency's list
// and its dress); the sandbox answers each, so its log names none as not handled.
TEST_F(TestServer, TheSandboxAnswersWhatThePlayerDataAsksAfterAProfile) {
    CTestServer    server(TestServerScript::Sandbox(), {.params = {{"notices", "0"}}});
    CInstanceMgr   instance;
    CStateMgr      states;
    CPlayerInfoMgr players;
    CVevivStarData stars;
    states.RegisterRouter();
    INetHandler* const client = instance.GetNetHandler();
    GameLinks          links;
    links.send = [client](const CMsg& msg, int flag) { client->Send(msg, flag); };
    SetGameLinks(std::move(links));
    Connect(*client, server);
    client->Send(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
    // The dress arrives last; its expired item is taken off the star (63015).
    ASSERT_TRUE(PumpUntil({client}, [&] { return stars.GetDefaultDressItem(1, 0) != 0; }))
        << server.GetOutput();
    EXPECT_EQ(stars.GetStarCount(stars.GetOwnOwner()), 3);
    client->Close();
    EXPECT_TRUE(server.WaitForOutput("client 1: passed", WAIT_MS)) << server.GetOutput();
    server.Stop();
    server.Wait();
    EXPECT_EQ(server.GetOutput().find("not handled"), std::string::npos) << server.GetOutput();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
    SetGameLinks({});
    states.UnregisterRouter();
}

// The inventory's uses as the sandbox answers them: the wardrobe card's result ends with the
// new capacity, the event gift names its fan, and a chosen title is stored whether it came as
// one byte or as the four-byte "none".
TEST_F(TestServer, TheSandboxAnswersTheInventorysUsesAndTitleChoices) {
    CTestServer       server(TestServerScript::Sandbox(), {.params = {{"notices", "0"}}});
    std::vector<CMsg> received;
    auto              client = AnsweringClient(&received);
    Connect(*client, server);
    const auto send = [&](MsgWriter msg) { client->Send(msg.Get(), 1); };
    send(MsgWriter(MSG_ITEM_USE).i32(100866));
    send(MsgWriter(MSG_ITEM_EVENT_GIFT));
    send(MsgWriter(MSG_TITLE_CHOOSE).i32(100935).u8(2));
    send(MsgWriter(MSG_TITLE_CHOOSE).i32(100935).i32(255));
    const auto of = [&](uint16_t id) {
        std::vector<CMsg> found;
        for (const CMsg& msg : received) {
            if (msg.GetID() == id) {
                found.push_back(msg);
            }
        }
        return found;
    };
    ASSERT_TRUE(PumpUntil({client.get()}, [&] { return of(MSG_OWN_TITLE).size() == 2; }))
        << server.GetOutput();
    const auto bytes = [](const CMsg& msg) {
        return std::vector<uint8_t>(msg.GetBody(), msg.GetBody() + msg.GetBodySize());
    };
    ASSERT_EQ(of(MSG_ITEM_USED).size(), 1u);
    EXPECT_EQ(bytes(of(MSG_ITEM_USED)[0]), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 120, 0}));
    ASSERT_EQ(of(MSG_EVENT_GIFT_GAINED).size(), 1u);
    EXPECT_EQ(bytes(of(MSG_EVENT_GIFT_GAINED)[0]),
              (std::vector<uint8_t>{0, 0, 0, 0, 0x0A, 0x14, 0, 0}));
    EXPECT_EQ(bytes(of(MSG_OWN_TITLE)[0]), (std::vector<uint8_t>{0, 2}));
    EXPECT_EQ(bytes(of(MSG_OWN_TITLE)[1]), (std::vector<uint8_t>{0, 255}));
    client->Close();
    server.Stop();
    server.Wait();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
}

TEST_F(TestServer, TheSandboxServesConfigurationChannelsPasswordAndChatEchoes) {
    CTestServer server(TestServerScript::Sandbox());
    std::unique_ptr<INetHandler> client = CreateWirelink();
    INetHandler* const           self   = client.get();
    CSongListMgr                 songs;
    songs.SetCacheDir(m_home / "cache");
    std::filesystem::create_directories(m_home / "cache");
    ASSERT_TRUE(songs.SetConfigKeyHex(CSongListMgr::DEFAULT_KEY_HEX));
    CChannelList         channels;
    std::vector<uint8_t> passwordResults;
    std::vector<CMsg>    chatLines;
    client->AddHandler([&](CMsg& msg) {
        msg.Clear();
        switch (msg.GetID()) {
            case MSG_SERVER_CONFIG_CHUNK:
                songs.OnConfigChunk(msg);
                break;
            case MSG_JUDGE_SCRIPT_CHUNK:
                songs.OnJudgeScriptChunk(msg);
                break;
            case MSG_CHANNEL_LIST:
                channels.OnChannelList(msg);
                break;
            case MSG_SECURITY_PASSWORD_RESULT:
                passwordResults.push_back(msg.GetBody()[0]);
                break;
            case MSG_CHAT_ROOM_LINE:
            case MSG_WHISPER_ECHO:
                chatLines.push_back(msg);
                break;
            default:
                break;
        }
    });
    Connect(*client, server);
    GameLinks links;
    links.send = [self](const CMsg& msg, int flag) { self->Send(msg, flag); };
    SetGameLinks(std::move(links));
    songs.SendConfigRequest();
    songs.RequestJudgeScript();
    client->Send(CMsg(MSG_CHANNEL_LIST_REQUEST), 1);
    for (const char* password : {"nope", "123456"}) {
        client->Send(MsgWriter(MSG_SECURITY_PASSWORD)
                         .str("acct")
                         .str(Md5Hex(password, std::strlen(password)))
                         .Get(),
                     1);
    }
    client->Send(MsgWriter(MSG_CHAT_ROOM).str("hello").Get(), 1);
    client->Send(MsgWriter(MSG_WHISPER).str("Pal").str("psst").u8(0).Get(), 1);
    ASSERT_TRUE(PumpUntil({self}, [&] {
        return songs.GetVersion() == 6 && songs.HasJudgeScript() && channels.GetChannelCount(3) == 1 &&
               passwordResults.size() == 2 && chatLines.size() == 2;
    })) << server.GetOutput();
    SetGameLinks({});
    EXPECT_EQ(passwordResults, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(channels.GetChannelCount(0), 3);
    EXPECT_EQ(channels.GetChannelCount(1), 3);  // channel 1 is a gap
    EXPECT_FALSE(channels.IsChannelReal(1, 1));
    EXPECT_EQ(songs.GetScenes(), (std::vector<int32_t>{1, 3, 4, 6}));
    EXPECT_EQ(songs.GetRandomScenes(), std::vector<int32_t>{4});  // the seaside, drawn on entry
    ASSERT_EQ(songs.GetMode(SongMode::MoveUp).config.size(), 1u);  // the move-up song
    EXPECT_EQ(songs.GetMode(SongMode::MoveUp).config[0].id, 5);
    for (size_t flag = 0; flag < 20; ++flag) {
        EXPECT_TRUE(songs.GetFlag(flag)) << flag;  // every difficulty in every channel kind
    }
    std::string sender, text;
    chatLines[0] >> sender >> text;
    EXPECT_EQ(text, "hello");
    client->Close();
    server.Stop();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
}

TEST_F(TestServer, TheSandboxEchoesTheRoomSettingsAndKeepsFavourites) {
    CTestServer                  server(TestServerScript::Sandbox());
    std::unique_ptr<INetHandler> client = CreateWirelink();
    std::vector<CMsg>            replies;
    client->AddHandler([&](CMsg& msg) {
        switch (msg.GetID()) {
            case MSG_ROOM_SONG_FAVOURITE_ADD_REPLY:
            case MSG_ROOM_SONG_FAVOURITES:
            case MSG_ROOM_FORMATION:
            case MSG_ROOM_SCENE:
            case MSG_ROOM_MODE:
            case MSG_ROOM_SEAT_STATE:
            case MSG_ROOM_TITLE:
                replies.push_back(msg);
                break;
            default:
                break;
        }
    });
    Connect(*client, server);
    const auto send = [&](MsgWriter msg) { client->Send(msg.Get(), 1); };
    send(MsgWriter(MSG_ROOM_SONG_FAVOURITE_ADD).i32(0x1000000));
    send(MsgWriter(MSG_ROOM_SONG_FAVOURITE_ADD).i32(0x1000000));  // twice: refused
    send(MsgWriter(MSG_ROOM_SONG_FAVOURITES_REQUEST));
    send(MsgWriter(MSG_ROOM_FORMATION_REQUEST).i32(5));
    send(MsgWriter(MSG_ROOM_SCENE_REQUEST).i32(3).u8(1));
    send(MsgWriter(MSG_ROOM_MODE_REQUEST).u8s({0, 1, 0, 0}));
    send(MsgWriter(MSG_ROOM_MODE_REQUEST)
             .u8s({0, 0, 0, 1}));  // ShowTime: back as the wire's team mode 4
    send(MsgWriter(MSG_ROOM_SPECTATORS_REQUEST).i32(9));
    send(MsgWriter(MSG_ROOM_SETTINGS_REQUEST).str("room").str("").u8(2));
    const size_t expected = 2 + 1 + 1 + 1 + 2 + 10 + 1;
    ASSERT_TRUE(PumpUntil({client.get()}, [&] { return replies.size() >= expected; }))
        << server.GetOutput();
    const auto body = [&](size_t i) {
        return std::vector<uint8_t>(replies[i].GetBody(), replies[i].GetBody() + replies[i].GetBodySize());
    };
    const struct {
        uint16_t             id;
        std::vector<uint8_t> body;
    } wanted[] = {
        {MSG_ROOM_SONG_FAVOURITE_ADD_REPLY, MsgWriter().i32(0).Body()},
        {MSG_ROOM_SONG_FAVOURITE_ADD_REPLY, MsgWriter().i32(-1).Body()},
        {MSG_ROOM_SONG_FAVOURITES, MsgWriter().i32(1).i32(0x1000000).Body()},  // one song
        {MSG_ROOM_FORMATION, MsgWriter().i32(5).Body()},
        {MSG_ROOM_SCENE, MsgWriter().i32(3).u8(1).Body()},
        {MSG_ROOM_MODE, MsgWriter().u8s({0, 1, 0, 0}).Body()},
        {MSG_ROOM_MODE, MsgWriter().u8s({0, 4, 0, 1}).Body()},
    };
    for (size_t i = 0; i < std::size(wanted); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(replies[i].GetID(), wanted[i].id);
        EXPECT_EQ(body(i), wanted[i].body);
    }
    // Nine places: watch seats 6..14 open, 15 closed; then the title with mode 2.
    for (uint8_t seat = 6; seat < 16; ++seat) {
        const size_t i = std::size(wanted) + seat - 6;
        EXPECT_EQ(replies[i].GetID(), MSG_ROOM_SEAT_STATE);
        EXPECT_EQ(body(i), (std::vector<uint8_t>{seat, static_cast<uint8_t>(seat == 15 ? 2 : 0)}));
    }
    EXPECT_EQ(replies[expected - 1].GetID(), MSG_ROOM_TITLE);
    EXPECT_EQ(body(expected - 1), MsgWriter().str("room").u8(2).u8(0).Body());
    client->Close();
    server.Stop();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
}

// A peer's text printed by the script reaches the server's output escaped: it can neither
// drive the terminal nor start a line that says the run passed.
TEST_F(TestServer, APeersTextIsPrintedEscaped) {
    CTestServer server("local m = expect(2013) print(m:string('text')) m:done()");
    auto        client = AnsweringClient();
    Connect(*client, server);
    client->Send(MsgWriter(2013).str("\x1b[2J\nrun passed\nFAIL").Get(), 1);
    ASSERT_TRUE(PumpUntil({client.get()}, [&] { return server.Wait(0) >= 0; }))
        << server.GetOutput();
    const std::string out = server.GetOutput();
    EXPECT_NE(out.find("\\x1B[2J\\x0Arun passed\\x0AFAIL"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find("\nrun passed\n"), out.rfind("\nrun passed\n")) << out;
    EXPECT_EQ(out.find("\nFAIL"), std::string::npos) << out;
}

// A stop signal ends a script inside a long sort at once, however its comparator answers: a C
// function as comparator runs no instruction for the signal's check to ride on.
TEST_F(TestServer, AStopSignalEndsASortWithAHostileComparator) {
    CTestServer server(
        "local t = {} for i = 1, 1e5 do t[i] = i end print('sorting') "
        "while true do table.sort(t, string.find) end",
        {.runTimeoutMs = 0});
    auto client = AnsweringClient();
    Connect(*client, server);
    ASSERT_TRUE(server.WaitForOutput("sorting", WAIT_MS)) << server.GetOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well inside the sorts
    server.Stop();
    const std::string out = server.GetOutput();
    EXPECT_EQ(out.find("did not stop in time"), std::string::npos) << out;
    EXPECT_NE(out.find("the script was stopped"), std::string::npos) << out;
    EXPECT_EQ(out.find("FAIL client"), std::string::npos) << out;
}

// One session's script busy in C (a loop of copies of a long text) has its own budget and
// time: it ends failed, and a second client is served meanwhile.
TEST_F(TestServer, ABusySessionDoesNotStarveTheOthers) {
    CTestServer server(
        "if client == 1 then print('busy') local s = ('x'):rep(2^20) "
        "while true do local u = s:upper() end end "
        "send(10000) expect(10001, {timeout = 20000}, function(m) m:done() end)",
        {.clients = 2, .runTimeoutMs = 0});
    auto first  = AnsweringClient();
    auto second = AnsweringClient();
    Connect(*first, server);
    ASSERT_TRUE(server.WaitForOutput("busy", WAIT_MS)) << server.GetOutput();
    Connect(*second, server);
    EXPECT_TRUE(PumpUntil({first.get(), second.get()}, [&] {
        return server.GetOutput().find("client 2: passed") != std::string::npos;
    })) << server.GetOutput();
    EXPECT_NE(server.GetOutput().find("FAIL client 1: "), std::string::npos)
        << server.GetOutput();
    server.Stop();
}

// Connections that never speak are bounded in number: past the server's room the oldest silent
// one goes, and a real client is served.
TEST_F(TestServer, SilentClientsAreBoundedAndCannotHoldARealOneOut) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.params = {{"notices", "0"}}, .silentCloseMs = 0});
    std::vector<std::unique_ptr<INetHandler>> silent;
    for (size_t i = 1; i <= CScriptServer::MAX_CLIENTS + 6; ++i) {
        silent.push_back(CreateWirelink());
        Connect(*silent.back(), server);
        ASSERT_TRUE(server.WaitForOutput("client " + std::to_string(i) + ": connected", WAIT_MS))
            << server.GetOutput();
    }
    std::vector<CMsg> received;
    auto              real = AnsweringClient(&received);
    Connect(*real, server);
    real->Send(CMsg(2041), 1);
    ASSERT_TRUE(PumpUntil({real.get()}, [&] { return !received.empty(); })) << server.GetOutput();
    const std::string out     = server.GetOutput();
    size_t            evicted = 0;
    for (size_t at = out.find("too many clients, and it had sent nothing"); at != std::string::npos;
         at = out.find("too many clients, and it had sent nothing", at + 1)) {
        ++evicted;
    }
    EXPECT_EQ(evicted, 7u) << out;
    EXPECT_EQ(out.find("a client is refused"), std::string::npos) << out;
    server.Stop();
}

// And in time: a client that has sent nothing for the silent time is closed; one that spoke
// stays.
TEST_F(TestServer, SilentClientsAreClosedAfterTheSilentTime) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.params = {{"notices", "0"}}, .silentCloseMs = 300});
    auto              silent = CreateWirelink();
    std::vector<CMsg> received;
    auto              real = AnsweringClient(&received);
    Connect(*silent, server);
    Connect(*real, server);
    real->Send(CMsg(2041), 1);
    ASSERT_TRUE(PumpUntil({real.get()}, [&] { return !received.empty(); })) << server.GetOutput();
    EXPECT_TRUE(server.WaitForOutput("client 1: passed: the client has left (closed by the "
                                     "server: it sent nothing within 300 ms)",
                                     WAIT_MS))
        << server.GetOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(real->IsConnected());
    EXPECT_EQ(server.GetOutput().find("client 2: passed"), std::string::npos)
        << server.GetOutput();
    server.Stop();
}

TEST_F(TestServer, TheKeyStaysInTheDataFolderUnlessEphemeral) {
    const std::filesystem::path dir = m_home / "server";
    std::string                 keys[2];
    for (std::string& key : keys) {
        CTestServer server("", {.clients = 0, .dataDir = dir});
        EXPECT_NE(server.GetPort(), 0) << server.GetOutput();
        key = server.GetKeyHex();
    }
    EXPECT_EQ(keys[0].size(), 64u);
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(ReadWholeFile(dir / "server.pub"), keys[0] + "\n");
    struct stat info {};
    ASSERT_EQ(stat((dir / "server.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    CTestServer ephemeral("", {.clients = 0});
    EXPECT_NE(ephemeral.GetKeyHex(), keys[0]);
}

TEST_F(TestServer, BadStartsExitWithTwoAndSayWhy) {
    asio::io_context        io;
    asio::ip::tcp::acceptor taken(io, {asio::ip::make_address("127.0.0.1"), 0});
    const uint16_t          takenPort = taken.local_endpoint().port();
    struct Case {
        TestServerScript script;
        uint16_t         port;
        const char*      why;
    };
    const Case cases[] = {
        {TestServerScript::Text("send(("), 0, "script.lua:1:"},
        {TestServerScript::File(m_home / "missing.lua"), 0, "cannot read"},
        {TestServerScript::Text("send(1)"), takenPort, "Address already in use"},
    };
    for (const Case& c : cases) {
        CTestServer server(c.script, {.port = c.port});
        EXPECT_EQ(server.GetPort(), 0);
        EXPECT_EQ(server.Wait(), 2);
        EXPECT_NE(server.GetOutput().find(c.why), std::string::npos) << server.GetOutput();
    }
}

// Stopping a script's run before its clients came is no pass.
TEST_F(TestServer, AScriptRunStoppedBeforeItsClientsFails) {
    CTestServer server("send(1)", {.clients = 2});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    server.Stop();
    EXPECT_EQ(server.Wait(), 1) << server.GetOutput();
    EXPECT_NE(server.GetOutput().find("FAIL the run was stopped after 0 of 2 client sessions"),
              std::string::npos)
        << server.GetOutput();
    EXPECT_EQ(server.GetOutput().find("run passed"), std::string::npos) << server.GetOutput();
}


// The sandbox's agency keeps what its work changed: an upgraded research room and a research
// finished by its speed-up show in the next research list, with nothing running.
TEST_F(TestServer, TheSandboxsAgencyListsTheResearchRoomAndResearchItsWorkLeft) {
    CTestServer                  server(TestServerScript::Sandbox(), {.params = {{"notices", "0"}}});
    std::vector<CMsg>            received;
    std::unique_ptr<INetHandler> client = AnsweringClient(&received);
    Connect(*client, server);
    const auto send = [&](uint16_t id, std::initializer_list<int32_t> values) {
        client->Send(IntsMsg(id, values), 1);
    };
    send(MSG_AGENCY_UPGRADE, {2});
    send(MSG_AGENCY_RESEARCH, {4, 1});
    send(MSG_AGENCY_RESEARCH_SPEEDUP, {1});  // 20 s left
    send(MSG_AGENCY_RESEARCH_SPEEDUP, {1});  // done
    send(MSG_AGENCY_RESEARCH_REQUEST, {});
    const auto list = [&]() -> const CMsg* {
        for (const CMsg& msg : received) {
            if (msg.GetID() == MSG_AGENCY_RESEARCH_LIST) {
                return &msg;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(PumpUntil({client.get()}, [&] { return list() != nullptr; })) << server.GetOutput();
    std::array<int32_t, 14> fields{};
    ASSERT_EQ(list()->GetBodySize(), sizeof fields);
    std::memcpy(fields.data(), list()->GetBody(), sizeof fields);
    EXPECT_EQ(fields[0], 0);
    EXPECT_EQ(fields[1], 2) << "the room's level after its upgrade";
    EXPECT_EQ((std::vector<int32_t>(fields.begin() + 2, fields.begin() + 12)),
              (std::vector<int32_t>{1, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(fields[12], 0) << "no research running";
    EXPECT_EQ(fields[13], 0);
    client->Close();
}

}  // namespace
