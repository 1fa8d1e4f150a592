#pragma once

// A program started without a shell: an argument vector, never a command line, so no byte of a
// path or name can become a command. Its standard output is read on a thread of the runner's
// own and handed over line by line; the exit code comes last, on the same thread. Stopping
// terminates the child's process group; the destructor stops, reaps and joins, so no thread or
// zombie outlives the runner.
//
// The one rule: the child is reaped only under the lock that Stop takes, so Stop never signals a
// process id the system may have given to another program.

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class CChildProcess {
public:
    using LineSink = std::function<void(std::string_view line)>;  // without the newline
    using ExitSink = std::function<void(int code)>;  // the exit code; 128 + signal when killed

    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&)            = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // argv[0] is the program, looked up on PATH when it has no slash. False (and nothing runs)
    // when it cannot be started: the program is missing, or a child still runs.
    bool Start(const std::vector<std::string>& argv, LineSink onLine, ExitSink onExit);
    void Stop();  // terminates a running child; the exit still arrives
    void Wait();  // joins the reader once the child has ended
    bool IsRunning() const;

    // The full path of a program on PATH (or the path itself when it has a slash and can be
    // run); empty when there is none.
    static std::string FindProgram(std::string_view name);

private:
    void ReadOutput(int fd, LineSink onLine, ExitSink onExit);

    mutable std::mutex m_lock;
    pid_t              m_pid    = -1;
    bool               m_exited = true;
    std::thread        m_reader;
};
