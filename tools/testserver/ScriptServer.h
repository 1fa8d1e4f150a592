#pragma once

// The test server's loop: listens on loopback, gives every client whose handshake is done a
// session of the script, and hands the session its messages, its departure and the time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ServerScriptHost.h"
#include "net/WireSession.h"

class CNetListener;
class CSharedTestClock;

struct ScriptServerOptions {
    uint16_t port         = 0;  // 0: any free port
    int      clients      = 0;  // sessions to serve before the run ends; 0: until stopped
    uint32_t runTimeoutMs = 0;  // 0: no limit
    uint32_t clockOffset  = 0;  // the server's clock runs this far ahead of the machine's
    // The calendar's moment as the server starts (date()), seconds since 1970 of the wall's
    // local time; none: the machine's.
    std::optional<int64_t> calendarStart;
    // A client that has sent nothing this long after its handshake is closed; 0: never.
    uint32_t silentClientMs = 0;
    // A walk's shared clock to follow instead of the machine's (tests only); null: the machine's.
    CSharedTestClock* testClock = nullptr;
};

class CScriptServer {
public:
    using OutputFn = std::function<void(const std::string& line)>;

    CScriptServer(CServerScriptHost& host, const ServerIdentity& identity,
                  const ScriptServerOptions& options, OutputFn output);
    ~CScriptServer();
    CScriptServer(const CScriptServer&)            = delete;
    CScriptServer& operator=(const CScriptServer&) = delete;

    bool        IsListening() const;
    uint16_t    GetPort() const;
    std::string GetListenError() const;  // why it does not listen

    // Serves until the sessions asked for have ended, the run's time is up or `stop` is set
    // (a script running then ends too). 0 when every session passed, 1 when any failed, the
    // time ran out or `stop` came before the sessions asked for had ended.
    int Run(const std::atomic<bool>& stop);

    static constexpr size_t MAX_CLIENTS = 64;  // sessions at once

private:
    struct Client;

    uint64_t Now();
    void     Leave(Client& client, const std::string& why, uint64_t now);
    bool     MakeRoom(std::vector<std::unique_ptr<Client>>& clients, uint64_t now);

    CServerScriptHost&            m_host;
    ScriptServerOptions           m_options;
    OutputFn                      m_output;
    std::unique_ptr<CNetListener> m_listener;
    uint64_t                      m_now        = 0;  // the run's clock, counted past its wraps
    uint64_t                      m_framesSent = 0;  // game frames sent to every client
};
