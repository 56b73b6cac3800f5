// Any WAV file a user gives the virtual card's microphone or the event
// sound player: parsing must stay inside the bytes, and converting what it
// accepts to each stream format must stay inside the clip.
#include "platform/audio/TPcmClip.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPcmClip clip;
    if (!clip.Parse(data, size))
        return 0;
    // Keep each run short: long clips only repeat the same arithmetic.
    if (clip.Data.size() > 64 * 1024)
        clip.Data.resize(64 * 1024 / clip.Format.BlockAlign * clip.Format.BlockAlign);
    for (const TWaveFormat& f : {TWaveFormat::Pcm(8000, 8, 1), TWaveFormat::Pcm(44100, 16, 2),
                                 TWaveFormat::Pcm(4000, 16, 1)}) {
        const TPcmClip out = clip.ConvertedTo(f);
        if (out.Data.size() % f.BlockAlign != 0)
            __builtin_trap();
    }
    return 0;
}
