#pragma once

// What the state tests that talk to a test-server script share: the server started on a script
// of tools/testserver/scripts, and the frames run until the test sees what it waits for.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ScriptSessionSupport.h"
#include "TestSupport.h"
#include "net/InstanceMgr.h"
#include "testserver/TestServerProcess.h"

// The server on `script` with its `params`. Each server has a key of its own, so the pin an
// earlier one left in the folder's data home goes first.
inline std::unique_ptr<CTestServer> StartScriptServer(
    const CTempDir& dir, const std::string& script,
    std::vector<std::pair<std::string, std::string>> params = {}) {
    std::error_code ec;
    std::filesystem::remove(dir.Path() / "data/marivo/known_servers", ec);
    return std::make_unique<CTestServer>(ScriptFile(script),
                                         TestServerOptions{.params = std::move(params)});
}

// The instance's connection connected to `server`; what the server said where it did not start
// or the connection failed.
inline testing::AssertionResult ConnectToScript(CInstanceMgr& instance, CTestServer& server) {
    if (server.GetPort() == 0) {
        return testing::AssertionFailure() << "the server did not start: " << server.GetOutput();
    }
    if (!instance.GetNetHandler()->Connect("127.0.0.1", server.GetPort())) {
        return testing::AssertionFailure()
               << "no connection to port " << server.GetPort() << ": " << server.GetOutput();
    }
    return testing::AssertionSuccess();
}

// Pumps the connection and runs `frame`, a millisecond apart, until `done` holds or `waitMs`
// have passed; whether `done` holds.
inline bool RunFramesUntil(CInstanceMgr& instance, uint32_t waitMs,
                           const std::function<bool()>& done, const std::function<void()>& frame) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        instance.GetNetHandler()->Pump();
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// The script has ended: its server has exited and the connection has handed over everything the
// server sent before it went (a closed link counts as connected until then), so a test that
// stops here has seen the server's last words.
inline bool ScriptEnded(CInstanceMgr& instance, CTestServer& server) {
    return server.Wait(0) >= 0 && !instance.GetNetHandler()->IsConnected();
}
