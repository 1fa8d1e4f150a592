#pragma once

// The signals that ask a program to end: SIGTERM from the session or the system, SIGINT from
// the terminal, SIGHUP when the terminal goes. While a CQuitSignals lives, each of them is only
// noted (the handler does nothing else, so it is async-signal-safe); the event loop takes the
// note and ends the client as its own quit does. Left to SDL, SIGINT and SIGTERM would become a
// quit event indistinguishable from a request to close, and SIGHUP would kill the process
// before the log and the settings were closed.

class CQuitSignals {
public:
    CQuitSignals();   // installs the handler
    ~CQuitSignals();  // restores the handlers found, and forgets a signal not yet taken
    CQuitSignals(const CQuitSignals&)            = delete;
    CQuitSignals& operator=(const CQuitSignals&) = delete;

    // The signal received since the last call, or 0.
    static int Take();

    // While one lives, a quit signal ends the process at once with `status`: for the last box,
    // which waits for the player where no event loop takes the note. A signal noted and not
    // taken before ends it as it begins. Without a CQuitSignals it does nothing.
    class EndAtOnce {
    public:
        explicit EndAtOnce(int status);
        ~EndAtOnce();
        EndAtOnce(const EndAtOnce&)            = delete;
        EndAtOnce& operator=(const EndAtOnce&) = delete;
    };
};
