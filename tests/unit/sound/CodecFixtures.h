#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Samples shared by the codec tests: a few seconds of synthetic speech
// (tests/data/speech-8k16.wav, 8000 Hz mono) and seeded full-scale noise.
namespace codec_fixtures {

inline std::vector<int16_t> Speech() {
    std::ifstream f(std::string(QV_TEST_DATA) + "/speech-8k16.wav", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
    std::vector<int16_t> pcm(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    if (!pcm.empty())
        std::memcpy(pcm.data(), bytes.data() + 44, pcm.size() * 2);
    return pcm;
}

inline std::vector<int16_t> Noise(size_t n, uint32_t seed = 7) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    std::vector<int16_t> pcm(n);
    for (auto& s : pcm)
        s = static_cast<int16_t>(dist(gen));
    return pcm;
}

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed = 11) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(gen());
    return bytes;
}

// Cuts a signal into whole blocks of `block` samples, dropping the tail, the
// way the audio engine hands them to a codec.
inline std::vector<std::vector<int16_t>> Blocks(const std::vector<int16_t>& pcm, size_t block) {
    std::vector<std::vector<int16_t>> blocks;
    for (size_t i = 0; i + block <= pcm.size(); i += block)
        blocks.emplace_back(pcm.begin() + i, pcm.begin() + i + block);
    return blocks;
}

} // namespace codec_fixtures
