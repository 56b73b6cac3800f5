#pragma once
// The sound card through ALSA: the devices a user can choose (see
// TAlsaDeviceList; index 0 is the system default, with PipeWire or
// PulseAudio behind it where they run), and the simple mixer of the default
// control device.
#include "platform/audio/TAudioDevice.h"
#include "platform/audio/alsa/TAlsaDeviceList.h"

#include <memory>
#include <string>
#include <vector>

class TAlsaMixer;

class TAlsaBackend : public TAudioBackend {
public:
    using DEVICE = TAlsaDeviceList::DEVICE;

    TAlsaBackend();
    ~TAlsaBackend() override;

    std::vector<std::string> OutputDeviceNames() override;
    std::vector<std::string> InputDeviceNames() override;
    int OpenOutput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                   std::unique_ptr<TAudioOutputStream>& out) override;
    int OpenInput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                  std::unique_ptr<TAudioInputStream>& out) override;
    bool SupportsOutputFormat(const TWaveFormat& format) override;
    TAudioMixer* Mixer() override;

    const std::vector<DEVICE>& Outputs();
    const std::vector<DEVICE>& Inputs();

    // Opens a device by its ALSA name, bypassing the list.
    static int OpenOutputById(const std::string& id, const TWaveFormat& format, size_t blockBytes,
                              std::unique_ptr<TAudioOutputStream>& out);
    static int OpenInputById(const std::string& id, const TWaveFormat& format, size_t blockBytes,
                             std::unique_ptr<TAudioInputStream>& out);

private:
    void Enumerate();

    bool Enumerated = false;
    std::vector<DEVICE> OutputList;
    std::vector<DEVICE> InputList;
    std::unique_ptr<TAlsaMixer> AlsaMixer;
    bool MixerTried = false;
};
