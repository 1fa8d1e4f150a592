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
};
