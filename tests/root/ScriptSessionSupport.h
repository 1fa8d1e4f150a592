#pragma once

// Running the client's connection against a test server in a test: connect, pump until the
// server has ended (or a condition holds), and read the run's outcome.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "TestPaths.h"
#include "TestSupport.h"
#include "gamedata/GameLinks.h"
#include "net/InstanceMgr.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"
#include "testserver/TestServerProcess.h"

constexpr uint32_t SCRIPT_SESSION_WAIT_MS = 20000;

// A script of tools/testserver/scripts, by its file name there.
inline TestServerScript ScriptFile(const std::string& name) {
    return TestServerScript::File(TestSourcePath("tools/testserver/scripts") / name);
}

// Game links whose sends go out on the instance manager's connection.
inline GameLinks ConnectionLinks() {
    GameLinks links;
    links.send = [](const CMsg& msg, int flag) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    };
    return links;
}

// Pumps the client until `done` holds or the wait is over, running `eachPump` (when given)
// after every pump; true when it held.
inline bool PumpClientUntil(INetHandler& client, const std::function<bool()>& done,
                            const std::function<void()>& eachPump = {}) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SCRIPT_SESSION_WAIT_MS);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        client.Pump();
        if (eachPump) {
            eachPump();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A link that has seen its close may still hold the messages before it: they are read, and
    // acted on, like any other.
    client.Pump();
    if (eachPump) {
        eachPump();
    }
    return done();
}

// Connects, runs `afterConnect` (when given), pumps until the server has ended (running
// `eachPump` after every pump), and expects its run to have passed. The server's last messages
// may still be on their way when its process ends: the pumping goes on until the client has
// read the close that follows them.
inline void RunScriptSession(CTestServer& server, INetHandler& client,
                             const std::function<void()>& afterConnect,
                             const std::function<void()>& eachPump = {}) {
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    {
        // Every test server has a key of its own and the suites run side by side: the pin goes
        // to a data folder of this session's own, since in a shared one another suite's server
        // may have pinned the same port under another key.
        const CTempDir   dataHome;
        const CScopedEnv dataEnv("XDG_DATA_HOME", dataHome.Path().string());
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetPort()))
            << GbkToUtf8(client.GetLastError());
    }
    if (afterConnect) {
        afterConnect();
    }
    PumpClientUntil(
        client, [&] { return server.Wait(0) >= 0; }, eachPump);
    PumpClientUntil(
        client, [&] { return !client.IsConnected(); }, eachPump);
    EXPECT_EQ(server.Wait(), 0) << server.GetOutput();
}
