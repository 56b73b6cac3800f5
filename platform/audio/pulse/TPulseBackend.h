#pragma once
// The sound through the desktop's sound server (PulseAudio, or PipeWire
// through pipewire-pulse): its sinks and sources as the user knows them,
// "System default" first, read afresh whenever a list is asked for, so a
// headset plugged in shows without a restart; streams that carry our
// name, icon and role; the mixer on the chosen devices.
#include "platform/audio/TAudioDevice.h"
#include "platform/audio/pulse/TPulseContext.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TPulseMixer;

class TPulseBackend : public TAudioBackend {
public:
    // nullptr when no server answers.
    static std::unique_ptr<TPulseBackend> Connect();
    ~TPulseBackend() override;

    static constexpr const char* DefaultName = "System default";

    std::vector<std::string> OutputDeviceNames() override;
    std::vector<std::string> InputDeviceNames() override;
    int OpenOutput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                   std::unique_ptr<TAudioOutputStream>& out) override;
    int OpenOutputFor(TAudioUse use, unsigned index, const TWaveFormat& format, size_t blockBytes,
                      std::unique_ptr<TAudioOutputStream>& out) override;
    int OpenInput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                  std::unique_ptr<TAudioInputStream>& out) override;
    bool SupportsOutputFormat(const TWaveFormat& format) override;
    TAudioMixer* Mixer() override;
    void DevicesChosen(unsigned output, unsigned input) override;

private:
    explicit TPulseBackend(std::unique_ptr<TPulseContext> context);
    // The server's name of list entry `index` (empty: the default), false
    // past the end. The lists are the ones shown last.
    bool DeviceAt(bool output, unsigned index, std::string& name);

    std::unique_ptr<TPulseContext> Ctx;
    std::mutex Lock; // the lists and choices, read by the audio threads
    std::vector<std::string> OutputIds, InputIds; // server names; [0] empty
    bool Listed = false;
    std::string ChosenSink, ChosenSource;
    std::unique_ptr<TPulseMixer> PulseMixer;
};
