#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/LogMgr.h"

extern char** environ;

CChildProcess::~CChildProcess() {
    Stop();
    Wait();
}

std::string CChildProcess::FindProgram(std::string_view name) {
    if (name.empty()) {
        return {};
    }
    const auto runnable = [](const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
               access(path.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string_view::npos) {
        const std::string path(name);
        return runnable(path) ? path : std::string();
    }
    const char* const env  = std::getenv("PATH");
    std::string_view  rest = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t           colon = rest.find(':');
        const std::string_view dir   = rest.substr(0, colon);
        if (!dir.empty()) {
            std::string path(dir);
            path += '/';
            path += name;
            if (runnable(path)) {
                return path;
            }
        }
        if (colon == std::string_view::npos) {
            return {};
        }
        rest.remove_prefix(colon + 1);
    }
}

bool CChildProcess::Start(const std::vector<std::string>& argv, LineSink onLine, ExitSink onExit) {
    if (argv.empty()) {
        return false;
    }
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (!m_exited) {
            MRV_LOG_WARNING("%s is still running; not started again", argv[0].c_str());
            return false;
        }
    }
    Wait();  // the last run's reader
    const std::string program = FindProgram(argv[0]);
    if (program.empty()) {
        MRV_LOG_INFO("%s is not installed", argv[0].c_str());
        return false;
    }
    int pipeFds[2] = {-1, -1};
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        MRV_LOG_WARNING("no pipe for %s: %s", argv[0].c_str(), std::strerror(errno));
        return false;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own group, so Stop reaches what the program starts in turn.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t     pid = -1;
    const int failed =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipeFds[1]);
    if (failed != 0) {
        close(pipeFds[0]);
        MRV_LOG_WARNING("%s cannot be started: %s", program.c_str(), std::strerror(failed));
        return false;
    }
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_pid    = pid;
        m_exited = false;
    }
    m_reader = std::thread(&CChildProcess::ReadOutput, this, pipeFds[0], std::move(onLine),
                           std::move(onExit));
    return true;
}

void CChildProcess::ReadOutput(int fd, LineSink onLine, ExitSink onExit) {
    std::string line;
    char        buffer[4096];
    while (true) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                if (onLine) {
                    onLine(line);
                }
                line.clear();
            } else {
                line += buffer[i];
            }
        }
    }
    close(fd);
    if (!line.empty() && onLine) {
        onLine(line);
    }
    pid_t pid = -1;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        pid = m_pid;
    }
    // Waited for without reaping, then reaped under the lock.
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    int status = 0;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_exited = true;
        m_pid    = -1;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (onExit) {
        onExit(code);
    }
}

void CChildProcess::Stop() {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_exited && m_pid > 0) {
        kill(-m_pid, SIGTERM);
    }
}

void CChildProcess::Wait() {
    if (m_reader.joinable() && m_reader.get_id() != std::this_thread::get_id()) {
        m_reader.join();
    }
}

bool CChildProcess::IsRunning() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return !m_exited;
}
