// SIGINT and SIGTERM as a readable descriptor, so that an event loop (ours
// or the toolkit's) can run the Exit action when one arrives, on its own
// thread, instead of dying in a signal handler without saying "Exit".
#pragma once

class TTerminationSignals {
public:
    // Blocks both signals in the calling thread and in every thread it
    // starts afterwards: call it first thing in main().
    static void Block();

    TTerminationSignals(); // also blocks, in case Block was not called
    ~TTerminationSignals();
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // Readable while a signal waits; -1 when it could not be made.
    int Fd() const { return SignalFd; }
    // Takes the waiting signals; true when there was at least one.
    bool Take();

private:
    int SignalFd = -1;
};
