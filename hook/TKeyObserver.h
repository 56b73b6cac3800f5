// Watches every key event of the X display through the X Record extension,
// which copies the events to us without taking them from anybody. The
// recording runs on a connection and a thread of its own that sleep in the
// X library until the server sends data: nothing polls.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "hook/TXKeyTranslator.h"

struct _XDisplay;

class TKeyObserver {
public:
    // Called on the observer thread for every key press and release.
    using THandler = void (*)(const TKeyMessage& message);

    TKeyObserver() = default;
    ~TKeyObserver() { Stop(); }
    TKeyObserver(const TKeyObserver&) = delete;
    TKeyObserver& operator=(const TKeyObserver&) = delete;

    // Returns the recording context id (non-zero) once the server is sending
    // key events, or 0 when the display or the extension is unavailable.
    unsigned long Start(THandler handler);
    // Ends the recording and joins the thread. False when nothing ran.
    bool Stop();
    bool Running() const { return Context != 0; }

    // The recording callback's way in (observer thread only): one block of
    // recorded data of the given category, `words` 32-bit units long.
    void OnRecorded(int category, const unsigned char* data, unsigned long words);

private:
    _XDisplay* Control = nullptr; // requests: create, disable, free the context
    _XDisplay* Data = nullptr;    // the recording stream, used only by Thread
    unsigned long Context = 0;
    THandler Handler = nullptr;
    TXKeyTranslator Translator;
    std::thread Thread;

    std::mutex StartLock;
    std::condition_variable StartSignal;
    bool Started = false; // recording began, or the attempt ended

    void LoadKeyboardMap();
    void Record();
    void SignalStarted();
    void CloseDisplays();
};
