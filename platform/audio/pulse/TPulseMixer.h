#pragma once
// The main window's mixer controls on the sound server: the output volume
// and mute of the sink the user chose (the server's default for "System
// default"), and the recording lines: the server's sources, each with its
// volume, the selector choosing the server's default source.
#include "platform/audio/TAudioMixer.h"
#include "platform/audio/pulse/TPulseContext.h"

#include <functional>
#include <string>
#include <vector>

class TPulseMixer : public TAudioMixer {
public:
    // `chosenSink` and `chosenSource` name the devices the user chose, empty
    // for the server's defaults.
    TPulseMixer(const TPulseContext& c, std::function<std::string()> chosenSink,
                std::function<std::string()> chosenSource);
    ~TPulseMixer() override;

    bool GetOutputVolume(uint32_t& value) override;
    bool SetOutputVolume(uint32_t value) override;
    bool GetOutputMute(bool& muted) override;
    bool SetOutputMute(bool muted) override;
    std::vector<LINE> InputLines() override;
    std::vector<std::string> SelectorItems() override;
    bool GetSelector(std::vector<bool>& values) override;
    bool SetSelector(const std::vector<bool>& values) override;
    bool GetLineVolume(size_t index, std::vector<uint32_t>& channels) override;
    bool SetLineVolume(size_t index, const std::vector<uint32_t>& channels) override;

    // Server volume (PA_VOLUME_NORM is full) to the mixer's 0..65535 and back.
    static uint32_t ToMixer(pa_volume_t v);
    static pa_volume_t FromMixer(uint32_t v);

private:
    bool Sink(TPulseContext::DEVICE& out);
    bool Source(size_t index, TPulseContext::DEVICE& out);

    const TPulseContext& Ctx;
    std::function<std::string()> ChosenSink, ChosenSource;
    std::vector<std::string> Lines; // source names, in InputLines() order
};
