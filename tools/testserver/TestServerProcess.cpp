/*
 * Starts the server as a child process, gathers what it prints and brings its exit code back to
 * the test. The constructors end in Start, which builds the command line, spawns the child and
 * waits for the line that names its port. A reader thread appends the output to a buffer guarded
 * by m_lock, and the end of that pipe doubles as the sign that the server has gone. Wait, Stop and
 * the destructor all collect the exit status through Reap. With a test clock, MoveTestClock sets
 * the shared time and waits for the child's answer.
 */
#include "TestServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace {

constexpr uint32_t STOP_GRACE_MS = 5000;
// Where the server finds the test clock's page.
constexpr int TEST_CLOCK_FD = 3;
// Where a test clock starts: the same moment in every run, so what the client draws from it (its
// random seed) is the same too.
constexpr uint32_t TEST_CLOCK_START_MS = 100000;
// A server that has not served a moment in this long hangs: the walk goes on, and its own time
// limit tells. One moment can take seconds of real time (a session's opening under the
// sanitizers, on a machine whose every core is busy), so only a server that ended is given up on
// sooner.
constexpr uint32_t SERVE_TIMEOUT_MS = 60000;
// The long wait is cut into slices (60000 / 250 = 240 of them) so that a server that has ended is
// noticed between two of them.
constexpr uint32_t SERVE_SLICE_MS   = 250;
const char* const  PORT_LINE        = "listening on 127.0.0.1 port ";
const char* const  KEY_LINE         = "server key ";

// The rest of the line after `prefix`, or empty while its newline has not come. Output arrives in
// pieces, so a port read as "45" that goes on as "123" is not taken too early.
std::string LineAfter(const std::string& text, const char* prefix) {
    const size_t at = text.find(prefix);
    if (at == std::string::npos) {
        return {};
    }
    const size_t start = at + std::strlen(prefix);
    const size_t end   = text.find('\n', start);
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

}  // namespace

CTestServer::CTestServer(std::string_view scriptText, const TestServerOptions& options)
    : CTestServer(TestServerScript::Text(std::string(scriptText)), options) {}

CTestServer::CTestServer(const TestServerScript& script, const TestServerOptions& options) {
    Start(script, options);
}

// Works after a Start that gave up at any point, as each step checks its own member. The reader is
// joined before its descriptor is closed; otherwise it could read from a number that has been
// given to another file.
CTestServer::~CTestServer() {
    if (IsRunning()) {
        kill(m_pid, SIGKILL);
        Reap(true);
    }
    if (m_reader.joinable()) {
        m_reader.join();
    }
    if (m_outFd >= 0) {
        close(m_outFd);
    }
    if (!m_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
}

void CTestServer::Start(const TestServerScript& script, const TestServerOptions& options) {
    std::string dir =
        (std::filesystem::temp_directory_path() / "marivo-testserver-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so `dir` holds the real path afterwards.
    if (mkdtemp(dir.data()) == nullptr) {
        m_output = "cannot make a folder for the test server: " + std::string(std::strerror(errno));
        return;
    }
    m_dir = dir;

    std::vector<std::string> args = {ExecutablePath().string(), "--port",
                                     std::to_string(options.port)};
    args.insert(args.end(), {"--timeout", std::to_string(options.runTimeoutMs)});
    if (options.clockOffset != 0) {
        args.insert(args.end(), {"--clock-offset", std::to_string(options.clockOffset)});
    }
    if (!options.date.empty()) {
        args.insert(args.end(), {"--date", options.date});
    }
    // Zero is passed on, since it is a value of its own (never close); only a negative number
    // leaves the server its default. The same goes for `clients` below.
    if (options.silentCloseMs >= 0) {
        args.insert(args.end(), {"--silent-close", std::to_string(options.silentCloseMs)});
    }
    if (options.clients >= 0) {
        args.insert(args.end(), {"--clients", std::to_string(options.clients)});
    }
    for (const auto& [name, value] : options.params) {
        args.insert(args.end(), {"--param", name + "=" + value});
    }
    if (options.dataDir.empty()) {
        args.insert(args.end(), {"--data", m_dir.string(), "--ephemeral-key"});
    } else {
        args.insert(args.end(), {"--data", options.dataDir.string()});
    }
    switch (script.kind) {
        case TestServerScript::Kind::Text: {
            const std::filesystem::path file = m_dir / "script.lua";
            std::ofstream(file, std::ios::binary) << script.text;
            args.insert(args.end(), {"--script", file.string()});
            break;
        }
        case TestServerScript::Kind::File:
            args.insert(args.end(), {"--script", script.file.string()});
            break;
        case TestServerScript::Kind::Sandbox:
            args.emplace_back("--sandbox");
            break;
    }

    if (options.testClock) {
        std::string error;
        m_clock = CSharedTestClock::Create(TEST_CLOCK_START_MS, error);
        if (m_clock == nullptr) {
            m_output = error;
            return;
        }
        args.insert(args.end(), {"--test-clock-fd", std::to_string(TEST_CLOCK_FD)});
    }

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        m_output = "cannot make a pipe: " + std::string(std::strerror(errno));
        return;
    }
    // These pointers lead into the strings of `args`, so every argument must have been added
    // before this point.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies at 1 and 2 do not carry the close-on-exec flag and so survive into the server.
    // They are made before the clock takes descriptor 3, in case the pipe's own end has that
    // number.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    if (m_clock != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, m_clock->GetFd(), TEST_CLOCK_FD);
    }
    const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must let go of its writing end, or the reader would never see the end of the
    // output once the server is gone.
    close(out[1]);
    m_outFd = out[0];
    // posix_spawn returns the error number itself, so the message is made from `spawned` and not
    // from errno.
    if (spawned != 0) {
        m_pid    = -1;
        m_output = "cannot start " + args[0] + ": " + std::strerror(spawned);
        return;
    }
    m_reader = std::thread([this] { ReadOutput(); });

    // The server says its port once it listens; a server that ends first says why.
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(options.startTimeoutMs),
                       [this] { return m_outputEnded || !LineAfter(m_output, PORT_LINE).empty(); });
    const std::string port = LineAfter(m_output, PORT_LINE);
    // The server prints its key before its port, so once the port line is complete the key is
    // there too.
    m_keyHex               = LineAfter(m_output, KEY_LINE);
    // Without a port line the string is empty and strtoul gives 0, which is how a failed start
    // shows in GetPort.
    m_port                 = static_cast<uint16_t>(std::strtoul(port.c_str(), nullptr, 10));
}

uint32_t CTestServer::GetTestClockNow() const {
    return m_clock != nullptr ? m_clock->Now() : 0;
}

bool CTestServer::MoveTestClock(uint32_t now) const {
    if (m_clock == nullptr) {
        return false;
    }
    m_clock->Move(now);
    // The time has been moved by now even for a lost clock; only the waiting is left out.
    if (m_clockLost) {
        return false;
    }
    // Once a server has missed a moment it is not waited for again: the walk's own limit ends it.
    for (uint32_t waited = 0; waited < SERVE_TIMEOUT_MS; waited += SERVE_SLICE_MS) {
        if (m_clock->WaitServed(now, SERVE_SLICE_MS)) {
            return true;
        }
        const std::lock_guard guard(m_lock);
        if (m_outputEnded) {
            break;
        }
    }
    m_clockLost = true;
    return false;
}

void CTestServer::ReadOutput() {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(m_outFd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        const std::lock_guard guard(m_lock);
        if (n <= 0) {
            m_outputEnded = true;
            m_changed.notify_all();
            return;
        }
        m_output.append(buf, static_cast<size_t>(n));
        m_changed.notify_all();
    }
}

// Collects the exit status once and remembers it; true when the server has ended. Without `block`,
// waitpid gives 0 for a server that still runs, which is not m_pid and so gives false. Callers
// must not hold m_lock: the join below waits for a reader that needs it.
bool CTestServer::Reap(bool block) {
    if (m_pid <= 0 || m_exited) {
        return m_exited;
    }
    int   status = 0;
    pid_t got    = 0;
    do {
        got = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got != m_pid) {
        return false;
    }
    m_exited   = true;
    // A death by signal is told as shells do it: SIGKILL, 9, gives 137.
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (m_reader.joinable()) {
        m_reader.join();  // the pipe ends with the process
    }
    return true;
}

// Polls every 2 ms. The server is looked at before the deadline is, so a time-out of 0 still sees
// one that has already ended.
int CTestServer::Wait(uint32_t timeoutMs) {
    if (m_pid <= 0) {
        return m_exitCode;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return m_exitCode;
}

void CTestServer::Stop() {
    if (!IsRunning()) {
        return;
    }
    kill(m_pid, SIGTERM);
    // Wait has stored the code when the server ended in time; after the SIGKILL, Reap stores it
    // instead.
    if (Wait(STOP_GRACE_MS) < 0) {
        kill(m_pid, SIGKILL);
        Reap(true);
    }
}

std::string CTestServer::GetOutput() const {
    const std::lock_guard guard(m_lock);
    return m_output;
}

bool CTestServer::WaitForOutput(std::string_view text, uint32_t timeoutMs) {
    std::unique_lock lock(m_lock);
    // The end of the output also ends the wait, as no more text can come; the second search tells
    // the two cases apart. The lock is still held for it.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return m_output.find(text) != std::string::npos || m_outputEnded;
    }) && m_output.find(text) != std::string::npos;
}
