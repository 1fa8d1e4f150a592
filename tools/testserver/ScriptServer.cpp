#include "ScriptServer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "SharedTestClock.h"
#include "net/NetPeer.h"
#include "platform/Clock.h"

namespace {

// The loop sleeps until a client has news or a script's timer is due; at the longest this long,
// so that the stop signal and the silent clients' limit are seen in time.
constexpr uint32_t POLL_MS = 50;
// Messages of one client handled in one round of the loop: a client that floods waits its turn.
constexpr int MESSAGES_PER_ROUND = 64;

}  // namespace

struct CScriptServer::Client final : IScriptClient {
    Client(std::unique_ptr<CNetPeer> p, uint64_t& sent) : peer(std::move(p)), framesSent(sent) {}
    void Send(const CMsg& msg) override {
        peer->Send(msg);
        ++framesSent;
    }
    size_t GetPendingBytes() const override { return peer->GetPendingSendBytes(); }

    std::unique_ptr<CNetPeer> peer;
    int                       number   = 0;
    bool                      left     = false;
    bool                      heard    = false;  // it has sent a message
    uint64_t                  joinedMs = 0;
    uint64_t&                 framesSent;  // the server's count, for a test clock's client
};

CScriptServer::CScriptServer(CServerScriptHost& host, const ServerIdentity& identity,
                             const ScriptServerOptions& options, OutputFn output)
    : m_host(host),
      m_options(options),
      m_output(std::move(output)),
      m_listener(std::make_unique<CNetListener>(identity, "127.0.0.1", options.port,
                                                options.clockOffset)) {
    m_host.SetClockOffset(options.clockOffset);
}

CScriptServer::~CScriptServer() = default;

bool CScriptServer::IsListening() const {
    return m_listener->IsListening();
}

uint16_t CScriptServer::GetPort() const {
    return m_listener->GetPort();
}

std::string CScriptServer::GetListenError() const {
    return m_listener->GetListenError();
}

// The run's time, counted past the clock's wraps: the machine's, or on a walk's clock that one,
// which the wire's time answers read too.
uint64_t CScriptServer::Now() {
    m_now += ClockNowMs() - static_cast<uint32_t>(m_now);
    return m_now;
}

// The server closes the client: its session hears that it left, and why.
void CScriptServer::Leave(Client& client, const std::string& why, uint64_t now) {
    client.left = true;
    client.peer->Close();
    m_host.ClientLeft(client.number, "closed by the server: " + why, now);
}

// Room for one more client: at the most, the oldest that has not spoken yet goes.
bool CScriptServer::MakeRoom(std::vector<std::unique_ptr<Client>>& clients, uint64_t now) {
    if (clients.size() < MAX_CLIENTS) {
        return true;
    }
    for (const std::unique_ptr<Client>& client : clients) {
        if (!client->heard && !client->left) {
            Leave(*client, "too many clients, and it had sent nothing", now);
            return true;
        }
    }
    return false;
}

int CScriptServer::Run(const std::atomic<bool>& stop) {
    std::vector<std::unique_ptr<Client>> clients;
    const uint32_t                       start  = ClockRealMs();
    int                                  ended  = 0;
    bool                                 failed = false;
    CMsg                                 msg;

    // A script stuck inside one call ends with the run's time or the stop signal, too.
    if (m_options.runTimeoutMs > 0) {
        m_host.SetDeadline(ClockRealMs() + m_options.runTimeoutMs);
    }
    m_host.SetStopFlag(&stop);

    // On a walk's clock: its every move is taken over at once and wakes the loop, which says
    // when it has served that moment.
    CSharedTestClock* const testClock = m_options.testClock;
    std::jthread            follower;
    if (testClock != nullptr) {
        // One reading for both: a move between a reading here and another in the thread would
        // be the thread's starting point, never seen as a move, and the walk would wait on it.
        const uint32_t first = testClock->Now();
        ClockSetManual(first);
        follower = std::jthread([this, testClock, first](const std::stop_token& halt) {
            uint32_t seen = first;
            while (!halt.stop_requested()) {
                if (testClock->WaitMoved(seen, POLL_MS)) {
                    seen = testClock->Now();
                    ClockSetManual(seen);
                    m_listener->Wake();
                }
            }
        });
    }

    // The calendar starts now, on the clock the run follows.
    int64_t calendar = 0;
    if (m_options.calendarStart) {
        calendar = *m_options.calendarStart;
    } else {
        const time_t now = time(nullptr);
        std::tm      local{};
        localtime_r(&now, &local);
        calendar = static_cast<int64_t>(timegm(&local));
    }
    m_host.SetCalendar(calendar, Now());

    bool more = false;  // a client's messages were left for the next round
    while (!stop.load()) {
        uint64_t       now  = Now();
        const uint64_t next = m_host.NextDeadline();
        const uint32_t wait = more || next <= now
                                  ? 0
                                  : static_cast<uint32_t>(std::min<uint64_t>(next - now, POLL_MS));
        more                = false;
        if (std::unique_ptr<CNetPeer> peer = m_listener->WaitPeerOrNews(wait)) {
            if (MakeRoom(clients, Now())) {
                auto    client = std::make_unique<Client>(std::move(peer), m_framesSent);
                Client& joined = *client;
                clients.push_back(std::move(client));
                joined.joinedMs = Now();
                joined.number   = m_host.OpenSession(&joined, joined.joinedMs);
            } else {
                m_output("a client is refused: " + std::to_string(MAX_CLIENTS) +
                         " clients are served, and each has spoken");
                peer->Close();
            }
        }

        for (const std::string& failure : m_listener->TakeHandshakeFailures()) {
            m_output(failure);
        }

        now = Now();
        for (const std::unique_ptr<Client>& client : clients) {
            const bool connected = client->peer->IsConnected();
            int        handled   = 0;
            bool       left      = false;  // messages remain for the next round
            while (!m_host.IsOver(client->number)) {
                if (handled == MESSAGES_PER_ROUND) {
                    left = more = true;
                    break;
                }
                if (!client->peer->Receive(msg, 0)) {
                    break;
                }
                m_host.Deliver(client->number, msg, now);
                client->heard = true;
                ++handled;
            }
            if (m_options.silentClientMs > 0 && !client->heard && !client->left &&
                now - client->joinedMs >= m_options.silentClientMs) {
                Leave(*client,
                      "it sent nothing within " + std::to_string(m_options.silentClientMs) + " ms",
                      now);
                continue;
            }
            if (!connected && !client->left && !left) {
                client->left = true;
                m_host.ClientLeft(client->number, client->peer->GetError(), now);
            }
        }
        m_host.Tick(now);

        for (auto it = clients.begin(); it != clients.end();) {
            Client& client = **it;
            if (!m_host.IsOver(client.number)) {
                ++it;
                continue;
            }
            failed = failed || m_host.GetResult(client.number) == SessionResult::Failed;
            client.peer->Close();
            m_host.CloseSession(client.number);
            it = clients.erase(it);
            ++ended;
        }
        if (testClock != nullptr && !more) {
            testClock->SetServed(static_cast<uint32_t>(now), m_framesSent);
        }
        if (m_options.clients > 0 && ended >= m_options.clients) {
            break;
        }
        if (m_options.runTimeoutMs > 0 &&
            ClockElapsed(start, ClockRealMs()) >= m_options.runTimeoutMs) {
            char text[160];
            std::snprintf(text, sizeof(text),
                          "FAIL the run did not end within %u ms (%d client sessions ended)",
                          m_options.runTimeoutMs, ended);
            m_output(text);
            for (const std::unique_ptr<Client>& client : clients) {
                std::snprintf(text, sizeof(text), "client %d: ", client->number);
                m_output(text + m_host.DescribeWait(client->number));
            }
            failed = true;
            break;
        }
    }
    // Stopped by a signal before the sessions asked for have ended: the run has not passed.
    if (stop.load() && m_options.clients > 0 && ended < m_options.clients) {
        char text[160];
        std::snprintf(text, sizeof(text),
                      "FAIL the run was stopped after %d of %d client sessions ended", ended,
                      m_options.clients);
        m_output(text);
        failed = true;
    }
    for (const std::unique_ptr<Client>& client : clients) {
        client->peer->Close();
        m_host.CloseSession(client->number);
    }
    m_host.SetStopFlag(nullptr);
    return failed ? 1 : 0;
}
