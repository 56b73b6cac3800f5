#pragma once
// The device lists of TAlsaDeviceList, chosen in a short-lived child
// process. Choosing opens candidate devices, and opening one loads its
// plugin (PulseAudio's, PipeWire's) with a score of libraries that would
// stay mapped in the program for good; the child maps them, sends the two
// lists through a pipe and exits, so the program maps them only once it
// opens a stream.
#include "platform/audio/alsa/TAlsaDeviceList.h"

#include <string>
#include <vector>

class TAlsaDeviceProbe {
public:
    using DEVICE = TAlsaDeviceList::DEVICE;
    struct TLists {
        std::vector<DEVICE> Outputs;
        std::vector<DEVICE> Inputs;
    };

    // The lists as TAlsaDeviceList chooses them from the real configuration
    // and devices; in this process when no child can do it.
    static TLists Choose();
    // The lists chosen here, in this process.
    static TLists ChooseHere();

    // The form the lists take through the pipe; Decode is false for
    // anything Encode did not make whole.
    static std::string Encode(const TLists& lists);
    static bool Decode(const std::string& bytes, TLists& lists);

private:
    static bool ChooseInChild(TLists& lists);
};
