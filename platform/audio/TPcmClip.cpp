/*
 * Reads a RIFF/WAVE image into a format and raw sample bytes, and converts such a clip to another
 * PCM format. Load hands a file's bytes to Parse; ConvertedTo leaves its source as it is and
 * builds a new clip, reading with SampleAt and writing with PutSample, which both use the 16-bit
 * scale whatever the stored width. The conversion relies on Format and Data agreeing, as a
 * successful Parse leaves them.
 */
#include "platform/audio/TPcmClip.h"

#include "platform/TRegularFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t Le32(const uint8_t* p) {
    // The top byte is widened to unsigned first, since a value of 128 or more shifted by 24 does
    // not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int16_t SampleAt(const TPcmClip& clip, size_t frame, unsigned channel) {
    // A channel past the last one reads the last, so a mono clip fills both sides of a stereo
    // target.
    const unsigned ch = std::min<unsigned>(channel, clip.Format.Channels - 1u);
    const size_t at = frame * clip.Format.BlockAlign + ch * (clip.Format.BitsPerSample / 8);
    // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    if (clip.Format.BitsPerSample == 8)
        return static_cast<int16_t>((clip.Data[at] - 128) * 256);
    return static_cast<int16_t>(Le16(&clip.Data[at]));
}

void PutSample(std::vector<uint8_t>& out, uint16_t bits, int sample) {
    sample = std::clamp(sample, -32768, 32767);
    if (bits == 8) {
        // The reverse of SampleAt: 32512 >> 8 is 127, and adding 128 gives 255 again.
        out.push_back(static_cast<uint8_t>((sample >> 8) + 128));
    } else {
        out.push_back(static_cast<uint8_t>(sample & 0xFF));
        out.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
    }
}

} // namespace

bool TPcmClip::Parse(const uint8_t* bytes, size_t length) {
    if (length < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    size_t at = 12;
    while (length - at >= 8) {
        const uint8_t* chunk = bytes + at;
        const size_t size = Le32(chunk + 4);
        const size_t body = at + 8;
        // A chunk may claim more than the image holds: with 1000 claimed and 600 left, only 600
        // are used.
        const size_t avail = std::min(size, length - body);
        // The fields read below end at byte 24 of the chunk, hence the minimum of 16 after its
        // 8-byte head. A data chunk that comes before the format is skipped like an unknown one.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && avail >= 16) {
            Format.FormatTag = Le16(chunk + 8);
            Format.Channels = Le16(chunk + 10);
            Format.SamplesPerSec = Le32(chunk + 12);
            Format.BitsPerSample = Le16(chunk + 22);
            Format.Recompute();
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
            const bool pcm = Format.FormatTag == 1 &&
                             (Format.BitsPerSample == 8 || Format.BitsPerSample == 16) &&
                             Format.Channels >= 1 && Format.Channels <= 8 &&
                             Format.SamplesPerSec >= 1000 && Format.SamplesPerSec <= 192000;
            if (!pcm)
                return false;
            // A file cut short keeps the whole frames it has.
            const size_t frames = avail / Format.BlockAlign;
            // With a BlockAlign of 4, 1003 available bytes give 250 frames, and the last 3 bytes
            // are dropped.
            Data.assign(chunk + 8, chunk + 8 + frames * Format.BlockAlign);
            return true;
        }
        // Chunks are padded to an even length.
        const size_t next = size + (size & 1);
        // Comparing with what remains keeps at no greater than length, so the unsigned subtraction
        // in the loop condition cannot wrap.
        if (next > length - body)
            break;
        at = body + next;
    }
    return false;
}

bool TPcmClip::Load(const std::string& path) {
    std::string bytes;
    if (TRegularFile::ReadAll(path, bytes) != TRegularFile::TResult::Ok)
        return false;
    return Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TPcmClip TPcmClip::ConvertedTo(const TWaveFormat& target) const {
    TPcmClip out;
    out.Format = TWaveFormat::Pcm(target.SamplesPerSec, target.BitsPerSample, target.Channels);
    const size_t frames = Format.BlockAlign ? Data.size() / Format.BlockAlign : 0;
    // With nothing to convert, the result is an empty clip that already carries the target format.
    if (frames == 0 || out.Format.BlockAlign == 0)
        return out;
    if (Format == out.Format) {
        out.Data = Data;
        return out;
    }
    // Source frames per output frame: 44100 to 22050 gives 2, so 1000 frames become 500.
    const double step = static_cast<double>(Format.SamplesPerSec) / out.Format.SamplesPerSec;
    const size_t outFrames = static_cast<size_t>(frames / step);
    out.Data.reserve(outFrames * out.Format.BlockAlign);
    for (size_t i = 0; i < outFrames; ++i) {
        const double pos = i * step;
        // With a step of 0.5, output frame 3 sits at 1.5, halfway between source frames 1 and 2.
        // At the end b stays on the last frame, which is then held.
        const size_t a = std::min(static_cast<size_t>(pos), frames - 1);
        const size_t b = std::min(a + 1, frames - 1);
        const double t = pos - a;
        for (unsigned ch = 0; ch < out.Format.Channels; ++ch) {
            int value;
            if (out.Format.Channels == 1 && Format.Channels > 1) {
                // Down-mix: the mean of the channels.
                double sum = 0;
                for (unsigned c = 0; c < Format.Channels; ++c)
                    sum += SampleAt(*this, a, c) * (1 - t) + SampleAt(*this, b, c) * t;
                value = static_cast<int>(sum / Format.Channels);
            } else {
                value =
                    static_cast<int>(SampleAt(*this, a, ch) * (1 - t) + SampleAt(*this, b, ch) * t);
            }
            PutSample(out.Data, out.Format.BitsPerSample, value);
        }
    }
    return out;
}
