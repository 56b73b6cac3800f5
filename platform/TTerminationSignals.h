// SIGINT and SIGTERM as a readable descriptor, so that an event loop (ours
// or the toolkit's) can run the Exit action when one arrives, on its own
// thread, instead of dying in a signal handler without saying "Exit".
//
// A signal must end the program even when that loop can no longer run it
// (a handler that never returns, a loop that ended, a wait that does not):
// the first signal also arms a deadline after which the process ends
// whatever it is doing, and a second signal ends it at once. Either way the
// exit code is 128 + the signal (143 for SIGTERM, 130 for SIGINT), and the
// deadline says so on stderr.
#pragma once

class TTerminationSignals {
public:
    static constexpr unsigned DeadlineSeconds = 5;

    // Blocks both signals in the calling thread and in every thread it
    // starts afterwards: call it first thing in main(), so that workers
    // never take them. Signals that arrive meanwhile wait for the handler.
    static void Block();

    // Installs the handler and lets the signals reach the calling thread
    // (the loop's); signals that waited arrive now.
    TTerminationSignals();
    ~TTerminationSignals();
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // Readable while a signal waits; -1 when it could not be made.
    int Fd() const;
    // Takes the waiting signals; true when there was at least one.
    bool Take();

    // Withdraws an armed deadline: for a process that goes on after its
    // loop has ended (tests); the program itself never does.
    static void DisarmDeadline();
};
