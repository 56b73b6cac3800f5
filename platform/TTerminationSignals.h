// SIGINT and SIGTERM as a readable descriptor, so that an event loop (ours
// or the toolkit's) can run the Exit action when one arrives, on its own
// thread, instead of dying in a signal handler without saying "Exit".
//
// The handler only writes a byte to a pipe, whichever thread the signal
// lands on. Nothing is blocked, so the programs we start (a browser for a
// link, the mixer) inherit no blocked signals and stay killable.
#pragma once

class TTerminationSignals {
public:
    // Installs the handlers; while the last instance lives, the signals
    // reach Fd() and no longer end the process.
    TTerminationSignals();
    ~TTerminationSignals();
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // Readable while a signal waits; -1 when it could not be made.
    int Fd() const;
    // Takes the waiting signals; true when there was at least one.
    bool Take();
};
