#pragma once

// For tests: the test server as a child process with a script, on a free loopback port.
//
//   CTestServer server("send(10000) expect(10001, {timeout = 2000})");
//   ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
//   ... connect a client to 127.0.0.1:server.GetPort() ...
//   EXPECT_EQ(server.Wait(), 0) << server.GetOutput();
//
// The server makes a fresh key for every run unless a data folder is given, so tests need
// their own XDG_DATA_HOME (CTempDir and CScopedEnv) for the client's pinned keys anyway.
// Destruction kills a server that still runs.

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "testserver/SharedTestClock.h"

struct TestServerScript {
    enum class Kind { Text, File, Sandbox };

    static TestServerScript Text(std::string text) { return {Kind::Text, std::move(text), {}}; }
    static TestServerScript File(std::filesystem::path file) {
        return {Kind::File, {}, std::move(file)};
    }
    static TestServerScript Sandbox() { return {Kind::Sandbox, {}, {}}; }

    Kind                  kind = Kind::Text;
    std::string           text;
    std::filesystem::path file;
};

struct TestServerOptions {
    int clients = -1;                 // sessions before the server ends; -1: 1 for a script, 0
                                      // (until stopped) for the sandbox
    uint32_t runTimeoutMs   = 60000;  // the server fails the run after this long; 0: never
    uint32_t startTimeoutMs = 10000;
    std::vector<std::pair<std::string, std::string>> params = {};  // the script's `params`
    std::filesystem::path dataDir                           = {};  // empty: a key for this run only
    uint16_t              port                              = 0;   // 0: a free one
    uint32_t              clockOffset   = 0;   // the server's clock ahead of the machine's, ms
    // The server's calendar as it starts (--date YYYYMMDDhhmmss): a fixed moment, so that what
    // a test sees never hangs on the day it runs; empty: the machine's.
    std::string           date          = "20261217200000";
    int64_t               silentCloseMs = -1;  // --silent-close; -1: the server's default
    // The server follows a clock the test moves (MoveTestClock) instead of the machine's.
    bool testClock = false;
};

class CTestServer {
public:
    explicit CTestServer(std::string_view scriptText, const TestServerOptions& options = {});
    explicit CTestServer(const TestServerScript& script, const TestServerOptions& options = {});
    ~CTestServer();
    CTestServer(const CTestServer&)            = delete;
    CTestServer& operator=(const CTestServer&) = delete;

    uint16_t           GetPort() const { return m_port; }  // 0 when the server did not start
    const std::string& GetKeyHex() const { return m_keyHex; }

    // The exit code once the server has ended (0 passed, 1 failed, 2 could not start, 128+n
    // for signal n); -1 when it still runs after the time-out.
    int  Wait(uint32_t timeoutMs = 30000);
    void Stop();  // asks the server to end (SIGTERM), kills it if it does not; keeps its code
    bool IsRunning() const { return m_pid > 0 && !m_exited; }

    // On a test clock: its time, and a move of it that returns once the server has served the
    // new moment (false when it had not within a few seconds).
    bool     HasTestClock() const { return m_clock != nullptr; }
    uint32_t GetTestClockNow() const;
    bool     MoveTestClock(uint32_t now) const;
    // Game frames the server had sent when it had served the last moment moved to.
    uint64_t GetTestFramesSent() const { return m_clock != nullptr ? m_clock->FramesSent() : 0; }

    std::string GetOutput() const;  // standard output and error so far
    bool        WaitForOutput(std::string_view text, uint32_t timeoutMs);

    static std::filesystem::path ExecutablePath();  // $MARIVO_TESTSERVER, else the built one

private:
    void Start(const TestServerScript& script, const TestServerOptions& options);
    void ReadOutput();
    bool Reap(bool block);

    std::filesystem::path             m_dir;  // the script and the server's log
    std::unique_ptr<CSharedTestClock> m_clock;
    mutable bool                      m_clockLost = false;
    pid_t                             m_pid       = -1;
    bool                              m_exited    = false;
    int                               m_exitCode  = -1;
    uint16_t                          m_port      = 0;
    std::string                       m_keyHex;
    int                               m_outFd = -1;
    std::thread                       m_reader;
    mutable std::mutex                m_lock;
    std::condition_variable           m_changed;
    std::string                       m_output;
    bool                              m_outputEnded = false;
};
