// marivo-testserver: a peer that speaks the client's wire on loopback and runs a Lua script
// for every client, or the sandbox game. See README.md.

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KeyStore.h"
#include "OutputLine.h"
#include "SandboxScript.h"
#include "ScriptServer.h"
#include "ServerScriptHost.h"
#include "SharedTestClock.h"
#include "platform/LogMgr.h"

namespace {

// 4 << 20 is 4194304 bytes, the 4 MiB that ReadScript's message names; change both together.
constexpr size_t MAX_SCRIPT_BYTES = size_t{4} << 20;
// Added both to the run's time and to a stop signal, so the loop has a chance to end by itself
// first.
constexpr auto   WATCHDOG_GRACE   = std::chrono::seconds(5);
constexpr uint32_t SESSION_CALL_MS = 2000;  // one call into a session's script
constexpr uint32_t SANDBOX_SILENT_MS = 30000;  // a sandbox client that has sent nothing

// Set by the signal handler and read by the server's loop and by the watchdog thread. Nothing sets
// it back to false.
std::atomic<bool> g_stop{false};

void OnStopSignal(int) {
    g_stop.store(true);
}

// Writes one escaped line and flushes it. Into a pipe stdout is buffered in blocks, so without the
// flush a parent process waiting for the port line would not get it.
void Say(const std::string& line) {
    std::fputs(EscapeOutputLine(line).c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Prints the options and returns the exit code for main to pass on: 2 with the text on stderr when
// there is a reason, 0 on stdout when help was asked for.
int Usage(const char* why) {
    if (why != nullptr) {
        std::fprintf(stderr, "marivo-testserver: %s\n", why);
    }
    std::fputs(
        "usage: marivo-testserver [options]\n"
        "  --sandbox            serve the sandbox game (the default without --script)\n"
        "  --script FILE        run the Lua script in FILE for every client; - reads stdin\n"
        "  --port N             loopback port to listen on; 0 (default) takes a free one\n"
        "  --clients N          end after N clients' sessions; 0 serves until stopped\n"
        "                       (default: 1 with --script, 0 with --sandbox)\n"
        "  --timeout MS         fail the run when it has not ended within MS\n"
        "  --param NAME=VALUE   a value in the script's params table; may repeat\n"
        "  --clock-offset MS    run the server's clock (clock(), the handshake, the time\n"
        "                       answers) MS ahead of the machine's, wrapping at 2^32\n"
        "  --date YYYYMMDDhhmmss  the calendar's moment as the server starts (date()); it runs\n"
        "                       on with the server's clock (default: the machine's local time)\n"
        "  --silent-close MS    close a client that has sent nothing MS after its handshake;\n"
        "                       0 never (default: 30000 with --sandbox, 0 with --script)\n"
        "  --data DIR           the server's folder for its key and log\n"
        "                       (default: testserver in the user's data folder)\n"
        "  --ephemeral-key      a fresh key for this run only; nothing is stored\n"
        "  --test-clock-fd FD   follow the test clock shared through descriptor FD instead\n"
        "                       of the machine's (walks start the server with it)\n",
        why != nullptr ? stderr : stdout);
    return why != nullptr ? 2 : 0;
}

// Fourteen digits of a real moment, read as the wall's local time.
std::optional<int64_t> ParseCalendarMoment(const std::string& text) {
    // With exactly fourteen digits let through, stoi below cannot fail or meet a sign or a space.
    if (text.size() != 14 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto field = [&text](size_t at, size_t size) { return std::stoi(text.substr(at, size)); };
    std::tm    tm{};
    // std::tm counts years from 1900 and months from 0: 20261217200000 gives year 126, month 11,
    // day 17, hour 20.
    tm.tm_year          = field(0, 4) - 1900;
    tm.tm_mon           = field(4, 2) - 1;
    tm.tm_mday          = field(6, 2);
    tm.tm_hour          = field(8, 2);
    tm.tm_min           = field(10, 2);
    tm.tm_sec           = field(12, 2);
    // timegm corrects its argument in place, so what was asked is copied first for the comparison.
    const std::tm asked = tm;
    // timegm takes the fields as UTC, so the result does not depend on the machine's time zone or
    // its summer time.
    const time_t  at    = timegm(&tm);
    // timegm carries 31 February into March: a moment that moved was not one.
    if (tm.tm_year != asked.tm_year || tm.tm_mon != asked.tm_mon || tm.tm_mday != asked.tm_mday ||
        tm.tm_hour != asked.tm_hour || tm.tm_min != asked.tm_min || tm.tm_sec != asked.tm_sec) {
        return std::nullopt;
    }
    return static_cast<int64_t>(at);
}

// True only for plain decimal digits up to `max`. strtoul by itself would skip spaces and turn
// "-1" into a huge number, hence the check of the first character, which also refuses an empty
// text. A tail as in "80x" stops at `end`, and an overflow shows in errno. `value` is written even
// when the answer is false, so use it only after true.
bool ParseNumber(const char* text, unsigned long max, unsigned long& value) {
    char* end = nullptr;
    errno     = 0;
    value     = std::strtoul(text, &end, 10);
    return text[0] >= '0' && text[0] <= '9' && *end == '\0' && errno == 0 && value <= max;
}

std::optional<std::string> ReadScript(const std::string& file, std::string& error) {
    std::ifstream fromFile;
    std::istream* in = &std::cin;
    if (file != "-") {
        fromFile.open(file, std::ios::binary);
        if (!fromFile) {
            error = "cannot read " + file + ": " + std::strerror(errno);
            return std::nullopt;
        }
        in = &fromFile;
    }
    std::string text;
    char        buf[65536];
    // The last read usually comes up short and fails, yet gcount still tells what it got. A script
    // of 70000 bytes comes as 65536 and then 4464; the next read gets nothing and ends the loop.
    while (in->read(buf, sizeof(buf)) || in->gcount() > 0) {
        text.append(buf, static_cast<size_t>(in->gcount()));
        // Checked after every piece, so an endless stdin stops at most one buffer past the limit.
        // A script of exactly 4 MiB passes.
        if (text.size() > MAX_SCRIPT_BYTES) {
            error = "the script is larger than 4 MiB";
            return std::nullopt;
        }
    }
    return text;
}

// The last resort should anything hold the loop past the run's time or a stop signal (every
// call into a script ends at both): the process ends anyway, and says so.
void StartWatchdog(uint32_t runTimeoutMs) {
    using Clock                   = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // The thread outlives this call, so it takes its values by copy. It is detached and runs until
    // the process ends.
    std::thread([start, runTimeoutMs] {
        std::optional<Clock::time_point> stopped;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const Clock::time_point now = Clock::now();
            // Only the first sight of the flag is recorded; taking the time again on every round
            // would push the end away forever.
            if (g_stop.load() && !stopped) {
                stopped = now;
            }
            // With a run time of 60000 ms the process is ended after about 65 s. A run time of 0
            // leaves only the stop signal to count from.
            const bool late =
                (stopped && now - *stopped > WATCHDOG_GRACE) ||
                (runTimeoutMs > 0 &&
                 now - start > std::chrono::milliseconds(runTimeoutMs) + WATCHDOG_GRACE);
            if (late) {
                Say("FAIL the server did not stop in time; ending it");
                Say("run failed");
                // Ends without running destructors or exit handlers, since the main thread may be
                // stuck in the middle of its work. The lines above are out already because Say
                // flushes.
                std::_Exit(1);
            }
        }
    }).detach();
}

}  // namespace

// Reads the options, prepares folder, key, script and clock, then listens and serves. Whatever
// stops it before it serves returns 2; after that the code is what Run returns.
int main(int argc, char** argv) {
    std::string                                      scriptFile;
    bool                                             sandbox   = false;
    bool                                             ephemeral = false;
    // Optional, because 0 is a real choice here and the default depends on the mode, which is
    // known only after all arguments are read.
    std::optional<int>                               clients;
    std::optional<uint32_t>                          silentCloseMs;
    std::string                                      dataDir;
    std::vector<std::pair<std::string, std::string>> params;
    ScriptServerOptions                              options;
    int                                              testClockFd = -1;

    for (int i = 1; i < argc; ++i) {
        const std::string arg  = argv[i];
        // The options without a value are tested first. Past the `next == nullptr` branch a
        // following argument is certain, so each `argv[++i]` there stays inside the array.
        const char* const next = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long     n    = 0;
        if (arg == "--help" || arg == "-h") {
            return Usage(nullptr);
        } else if (arg == "--sandbox") {
            sandbox = true;
        } else if (arg == "--ephemeral-key") {
            ephemeral = true;
        } else if (next == nullptr) {
            return Usage(("unknown option or missing value: " + arg).c_str());
        } else if (arg == "--script") {
            scriptFile = argv[++i];
        } else if (arg == "--data") {
            dataDir = argv[++i];
        } else if (arg == "--port") {
            if (!ParseNumber(argv[++i], 65535, n)) {
                return Usage("--port takes a number from 0 to 65535");
            }
            options.port = static_cast<uint16_t>(n);
        } else if (arg == "--clients") {
            if (!ParseNumber(argv[++i], 1000000, n)) {
                return Usage("--clients takes a count");
            }
            clients = static_cast<int>(n);
        } else if (arg == "--timeout") {
            if (!ParseNumber(argv[++i], 0xFFFFFFFFul, n)) {
                return Usage("--timeout takes milliseconds");
            }
            options.runTimeoutMs = static_cast<uint32_t>(n);
        } else if (arg == "--clock-offset") {
            if (!ParseNumber(argv[++i], 0xFFFFFFFFul, n)) {
                return Usage("--clock-offset takes milliseconds");
            }
            options.clockOffset = static_cast<uint32_t>(n);
        } else if (arg == "--date") {
            const std::optional<int64_t> start = ParseCalendarMoment(argv[++i]);
            if (!start) {
                return Usage("--date takes YYYYMMDDhhmmss");
            }
            options.calendarStart = *start;
        } else if (arg == "--silent-close") {
            if (!ParseNumber(argv[++i], 0xFFFFFFFFul, n)) {
                return Usage("--silent-close takes milliseconds");
            }
            silentCloseMs = static_cast<uint32_t>(n);
        } else if (arg == "--test-clock-fd") {
            if (!ParseNumber(argv[++i], 0x7FFFFFFFul, n)) {
                return Usage("--test-clock-fd takes a descriptor");
            }
            testClockFd = static_cast<int>(n);
        } else if (arg == "--param") {
            const std::string pair = argv[++i];
            // Split at the first equals sign, so the value may hold more of them: "a=b=c" gives
            // the name "a" and the value "b=c". "a=" gives an empty value, and "=b" is refused for
            // its empty name.
            const size_t      eq   = pair.find('=');
            if (eq == 0 || eq == std::string::npos) {
                return Usage("--param takes NAME=VALUE");
            }
            params.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
        } else {
            return Usage(("unknown option: " + arg).c_str());
        }
    }
    if (sandbox && !scriptFile.empty()) {
        return Usage("--sandbox and --script exclude each other");
    }
    // The mode follows from the script alone: with neither option the sandbox is served, and
    // --sandbox matters only for the conflict above.
    sandbox         = scriptFile.empty();
    // A count given on the command line wins, also an explicit 0; only a missing one takes the
    // mode's default.
    options.clients = clients.value_or(sandbox ? 0 : 1);
    // Beside a player's client the sandbox closes connections that never speak.
    options.silentClientMs = silentCloseMs.value_or(sandbox ? SANDBOX_SILENT_MS : 0);

    // Signals only set a flag that the loop looks at; a reader of our output that went away
    // must not end the server halfway through a run.
    struct sigaction action {};
    // No SA_RESTART is set, so a blocking call that the signal interrupts can return with EINTR
    // instead of going on waiting.
    action.sa_handler = OnStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const std::filesystem::path dir =
        dataDir.empty() ? DefaultServerDataDir() : std::filesystem::path(dataDir);
    std::error_code ec;
    // True only when the folder was made just now; one that was there before keeps its
    // permissions. owner_all is mode 0700.
    if (std::filesystem::create_directories(dir, ec)) {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    }
    // Comes after the folder is made, as the log lies inside it.
    CLogMgr log(dir / "ServerLog.xml", LOG_THRESHOLD_WARNINGS);

    std::string                   error;
    std::optional<ServerIdentity> identity;
    if (ephemeral) {
        identity = ServerIdentity::Generate();
    } else {
        identity = LoadOrCreateServerIdentity(dir, error);
    }
    if (!identity) {
        std::fprintf(stderr, "marivo-testserver: %s\n", error.c_str());
        return 2;
    }

    std::string text;
    std::string name = "sandbox.lua";
    if (sandbox) {
        text = SandboxScript();
    } else {
        const std::optional<std::string> read = ReadScript(scriptFile, error);
        if (!read) {
            std::fprintf(stderr, "marivo-testserver: %s\n", error.c_str());
            return 2;
        }
        text = *read;
        // Only the last part of the path is used: "tests/login.lua" is loaded as "login.lua".
        name = scriptFile == "-" ? "script" : std::filesystem::path(scriptFile).filename().string();
    }

    // Every call into the script has its own time, so no session's work holds the others.
    ScriptLimits limits;
    // The limit is for one call into the script, not for a whole session, and must be set before
    // the host is made with it.
    limits.callTimeMs = SESSION_CALL_MS;
    CServerScriptHost host(Say, limits);
    if (!host.Load(text, name, error)) {
        std::fprintf(stderr, "marivo-testserver: %s\n", error.c_str());
        return 2;
    }
    // The parts go into the same host after the main text, in the order SandboxParts gives them;
    // the first that fails ends the start.
    if (sandbox) {
        for (const SandboxPart& part : SandboxParts()) {
            if (!host.AddPart(part.text, std::string(part.name), error)) {
                std::fprintf(stderr, "marivo-testserver: %s\n", error.c_str());
                return 2;
            }
        }
    }
    for (const auto& [key, value] : params) {
        host.SetParam(key, value);
    }

    // Declared before the server and so destroyed after it: the options carry only a bare pointer
    // to this clock.
    std::unique_ptr<CSharedTestClock> testClock;
    if (testClockFd >= 0) {
        testClock = CSharedTestClock::Attach(testClockFd, error);
        if (testClock == nullptr) {
            std::fprintf(stderr, "marivo-testserver: %s\n", error.c_str());
            return 2;
        }
        options.testClock = testClock.get();
    }

    CScriptServer server(host, *identity, options, Say);
    // The constructor has already tried to listen, so a port that is taken shows here, before
    // anything is announced.
    if (!server.IsListening()) {
        std::fprintf(stderr, "marivo-testserver: cannot listen on 127.0.0.1 port %u: %s\n",
                     static_cast<unsigned>(options.port), server.GetListenError().c_str());
        return 2;
    }
    // The key must come before the port: CTestServer waits for the port line and then reads both
    // from the output it has.
    Say("server key " + ServerKeyToHex(identity->publicKey));
    Say("listening on 127.0.0.1 port " + std::to_string(server.GetPort()));

    // Started only now, so the time spent on the key and on loading the script does not count
    // against the run.
    StartWatchdog(options.runTimeoutMs);
    const int result = server.Run(g_stop);
    Say(result == 0 ? "run passed" : "run failed");
    return result;
}
