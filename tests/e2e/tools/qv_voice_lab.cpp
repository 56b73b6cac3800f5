// Runs recorded signals through the microphone's clean-ups offline, block by
// block on a clock of its own, as a call feeds them: each far block is played
// as its period begins, the microphone's block is captured when it ends. The
// room's echo is already in the microphone file, so one recording can be
// tried against many settings in seconds.
//
//   qv_voice_lab RATE BLOCK_MS CHOICE FAR MIC OUT
//       FAR, MIC, OUT: raw 16-bit mono samples at RATE; CHOICE: any of the
//       letters e (echo cancellation), n (noise suppression), g (gain).
#include "sound/TVoiceProcessor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<int16_t> ReadRaw(const char* path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: qv_voice_lab RATE BLOCK_MS CHOICE FAR MIC OUT\n");
        return 2;
    }
    const uint32_t rate = static_cast<uint32_t>(std::atoi(argv[1]));
    const uint32_t blockMs = static_cast<uint32_t>(std::atoi(argv[2]));
    const std::string letters = argv[3];
    TVoiceProcessing choice{letters.find('e') != std::string::npos,
                            letters.find('n') != std::string::npos,
                            letters.find('g') != std::string::npos};
    std::vector<int16_t> far = ReadRaw(argv[4]);
    std::vector<int16_t> mic = ReadRaw(argv[5]);
    far.resize(mic.size());
    TVoiceProcessor p;
    if (!p.Start(rate, 1, 16, blockMs, choice)) {
        std::fprintf(stderr, "the processor does not take this stream\n");
        return 1;
    }
    TVoiceProcessor::Clock::time_point now{};
    p.SetClock([&now] { return now; });
    const size_t block = rate * blockMs / 1000;
    for (size_t at = 0; at + block <= mic.size(); at += block) {
        p.Played(reinterpret_cast<const uint8_t*>(far.data() + at), block * 2);
        now += std::chrono::milliseconds(blockMs);
        p.Captured(reinterpret_cast<uint8_t*>(mic.data() + at), block * 2);
    }
    std::ofstream out(argv[6], std::ios::binary);
    out.write(reinterpret_cast<const char*>(mic.data()), mic.size() * 2);
    return out ? 0 : 1;
}
