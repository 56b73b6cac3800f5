#pragma once
// The device lists of TAlsaDeviceList, chosen in a short-lived start of the
// program itself. Choosing opens candidate devices, and opening one loads
// its plugin (PulseAudio's, PipeWire's) with a score of libraries that would
// stay mapped in the program for good; the helper maps them, sends the two
// lists through a pipe and exits, so the program maps them only once it
// opens a stream. It is a fresh program, not a fork: nothing runs in a copy
// of this threaded process.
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

    // The argument that starts the program as the helper.
    static constexpr const char* HelperOption = "--alsa-device-probe";

    // The lists as TAlsaDeviceList chooses them from the real configuration
    // and devices: by the helper where the program offers it
    // (TAudioBackendRegistry::HelperProgram), else in this process.
    static TLists Choose();
    // The lists chosen here, in this process.
    static TLists ChooseHere();
    // The lists chosen by program started as the helper; false when it gave
    // none (missing, killed, stuck, or it wrote something else).
    static bool ChooseInProgram(const std::string& program, TLists& lists);
    // The helper's work: the lists chosen here, on standard output.
    static int ServeHelper();

    // The form the lists take through the pipe; Decode is false for
    // anything Encode did not make whole.
    static std::string Encode(const TLists& lists);
    static bool Decode(const std::string& bytes, TLists& lists);
};
