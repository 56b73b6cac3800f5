// The manager of ManFixture with talk, radio and conference on a recording
// audio engine, a real main timer and a GUI call queue the test pumps.
#pragma once

#include "ManFixture.h"

#include "comm/manager/TMainTimer.h"
#include "comm/voice/TVoiceSessions.h"
#include "platform/TGuiCallQueue.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

using Strings = std::vector<std::string>;

// Records every engine call as one word line and keeps the running flags,
// so tests read the order of the steps, not just their effect.
struct FakeVoiceEngine : IVoiceEngine {
    Strings Calls;
    bool Playing = false, Capturing = false;
    std::set<uint8_t> RefusedRates;
    std::set<uint8_t> MemberStreams;
    std::mutex Lock;
    std::condition_variable Changed;
    bool FileStop = false, FileRelease = false, FileStreaming = false;
    std::string StreamedPath;

    void Log(const std::string& s) {
        std::lock_guard g(Lock);
        Calls.push_back(s);
    }
    Strings Take() {
        std::lock_guard g(Lock);
        Strings out;
        out.swap(Calls);
        return out;
    }
    void ApplyQuality(uint8_t q, ManagerState st) override {
        Log("apply " + std::to_string(q) + " " + std::to_string(StateByte(st)));
    }
    bool OutputSupportsRate(uint8_t r) override { return !RefusedRates.count(r); }
    void SelectOutputDevice(unsigned i) override { Log("out " + std::to_string(i)); }
    void SelectInputDevice(unsigned i) override { Log("in " + std::to_string(i)); }
    void StartPlayStream() override {
        Playing = true;
        Log("play");
    }
    bool CaptureFails = false; // the microphone does not start
    void StartCaptureStream() override {
        Capturing = !CaptureFails;
        Log("capture");
    }
    void PausePlay(bool p) override { Log(p ? "pause play" : "resume play"); }
    void PauseCapture(bool p) override { Log(p ? "pause capture" : "resume capture"); }
    void StopPlay() override { Log("stop play"); }
    void StopCapture() override { Log("stop capture"); }
    void WaitPlayStopped() override {
        Playing = false;
        Log("wait play");
    }
    void WaitCaptureStopped() override {
        Capturing = false;
        Log("wait capture");
    }
    bool PlayRunning() override { return Playing; }
    bool CaptureRunning() override { return Capturing; }
    // Runs on the streaming thread before its first block, as a sender of
    // voice would.
    std::function<void()> OnStreamStart;
    // Streams until the test releases the file or the manager stops it.
    void StreamWaveFile(const std::string& path) override {
        if (OnStreamStart)
            OnStreamStart();
        std::unique_lock l(Lock);
        Calls.push_back("stream " + path);
        StreamedPath = path;
        FileStreaming = true;
        Changed.notify_all();
        Changed.wait(l, [&] { return FileStop || FileRelease; });
        FileStreaming = false;
        FileStop = FileRelease = false;
    }
    void StopFileStream() override {
        std::lock_guard g(Lock);
        Calls.push_back("stop file");
        if (FileStreaming)
            FileStop = true;
        Changed.notify_all();
    }
    void ReleaseFile() {
        std::lock_guard g(Lock);
        FileRelease = true;
        Changed.notify_all();
    }
    bool WaitStreaming() {
        std::unique_lock l(Lock);
        return Changed.wait_for(l, std::chrono::seconds(20), [&] { return FileStreaming; });
    }
    void OpenConferenceOutput() override { Log("open conference"); }
    void StartMemberStream(uint8_t s) override {
        MemberStreams.insert(s);
        Blocked.insert(s);
        Log("member " + std::to_string(s));
    }
    void StopMemberStream(uint8_t s) override {
        if (MemberStreams.erase(s))
            Stopped.insert(s);
        Log("stop member " + std::to_string(s));
    }
    void StopAllMemberStreams() override {
        Stopped.insert(MemberStreams.begin(), MemberStreams.end());
        MemberStreams.clear();
        Log("stop members");
    }
    void WaitMemberStream(uint8_t s) override {
        Log("wait member " + std::to_string(s));
        Unblock(s);
    }
    void WaitMemberStreams() override {
        Log("wait members");
        for (uint8_t s : std::set<uint8_t>(Blocked))
            Unblock(s);
    }
    // A slot stream ends once it is asked to stop, as the real one does (it
    // looks at its stop flag while it waits for datagrams): a wait for a
    // stream that nobody stopped logs "stuck N" instead of hanging.
    std::set<uint8_t> Blocked, Stopped;
    void Unblock(uint8_t s) {
        if (!Blocked.erase(s))
            return;
        if (!Stopped.erase(s))
            Log("stuck " + std::to_string(s));
    }
    void PlayLoop(const std::string& p) override { Log("loop " + p); }
    void Beep() override { Log("beep"); }
};

struct RecordingControls : IVoiceActionsView {
    int Popups = 0;
    void ShowVoiceControls(const TVoiceActionState&) override {}
    void PopupRadioMenu() override { ++Popups; }
};

class VoiceFixture : public ManFixture {
protected:
    void SetUp() override {
        ManFixture::SetUp();
        Man.Net().SetLocalAddresses({"10.0.0.1"});
        Voice = std::make_unique<TVoiceSessions>(Man, Engine, &Timer, &Gui);
        Voice->Context.Controls.SetView(&Controls);
        Voice->Context.MakeEndpoint = [this](uint16_t port) {
            Ports.push_back(port);
            auto e = std::make_unique<TUDPServer>("127.0.0.1", "0");
            // The wake-up through an endpoint reaches its own receive.
            e->Service = std::to_string(e->LocalPort());
            return e;
        };
        // A clock of the test's own for the silence of peers.
        Voice->Context.Watch.NowMs = [this] { return NowMs; };
        Gui.AdoptCurrentThread();
    }
    void TearDown() override { Voice.reset(); }

    // Adds a peer row and makes it the selected one.
    void Select(const std::string& address, const std::string& nick) {
        Hello(address, nick);
        Voice->Talk.SelectRow(Man.UserList().FindByAddress(address));
    }
    void PlaceCallTo(const std::string& address, const std::string& nick) {
        Select(address, nick);
        Voice->Talk.TalkToggle();
        TakeSent();
        Engine.Take();
        Ports.clear();
    }
    // Runs GUI tasks until pred holds; generous, never a timing assertion.
    template <typename P> bool PumpUntil(P pred) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            Gui.WaitAndProcess(std::chrono::milliseconds(20));
        }
        return true;
    }
    const TVoiceActionState& Ctl() const { return Voice->Context.Controls.State(); }
    TUDPServer* VoiceEndpoint() const { return Voice->Context.VoiceEndpoint(); }
    TVoiceLink& Link() { return Voice->Context.Link; }

    FakeVoiceEngine Engine;
    RecordingControls Controls;
    TMainTimer Timer{Man};
    TGuiCallQueue Gui;
    std::vector<uint16_t> Ports;
    int64_t NowMs = 1000000;
    std::unique_ptr<TVoiceSessions> Voice;
};
