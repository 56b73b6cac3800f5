#include "sound/TBaseSound.h"

#include "sound/DeviceSilence.h"
#include "sound/SoundErrors.h"
#include "sound/TBlockPair.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

namespace {

// Milliseconds of `periods` block periods, never 0 so a wait can succeed.
uint32_t Periods(uint32_t blockBytes, const TWaveFormat& f, uint64_t periods) {
    // A format without a byte rate must not divide by zero.
    const uint64_t avg = std::max<uint32_t>(1, f.AvgBytesPerSec);
    // The product is 64-bit, so it can't wrap early. For 1920-byte blocks at 8000 bytes per
    // second, 40 periods give 9600 ms.
    return static_cast<uint32_t>(std::max<uint64_t>(1, blockBytes * periods * 1000 / avg));
}

// What keeps a loop from starting: the device's refusal, else no memory
// for its two blocks.
std::string OpeningError(int openResult, const TBlockPair& blocks) {
    std::string error = SoundErrors::DeviceText(openResult);
    if (error.empty() && !blocks.Ok())
        error = SoundErrors::SystemText(ENOMEM);
    return error;
}

} // namespace

std::string TBaseSound::PlayLoop(unsigned device, const TWaveFormat& format,
                                 const BlockCallback& callback) {
    // The lambda reports a full block each time, so half of the double-size buffer stays unused.
    // Holding callback by reference works because FillLoop returns only when playback is over.
    return FillLoop(device, format, [this, &callback](uint8_t* block, uint32_t) {
        callback(block, BlockSize);
        return BlockSize;
    });
}

std::string TBaseSound::FillLoop(unsigned device, const TWaveFormat& format,
                                 const FillCallback& fill) {
    const uint32_t timeout = Periods(BlockSize, format, 40);
    // A stream started paused (a call not yet answered) opens its device
    // once it runs: a device opened and left unfed is a gap that a sound
    // server fills as it likes, for as long as the call rings.
    PlayPause.Wait();
    if (PlayStop) {
        PlayStop = false;
        return {};
    }
    std::unique_ptr<TAudioOutputStream> out;
    int result = Backend ? Backend->OpenOutput(device, format, BlockSize, out) : AudioNoDriver;
    const uint32_t capacity = 2 * BlockSize;
    TBlockPair blocks(capacity);
    std::string error = OpeningError(result, blocks);
    FillStream = error.empty() ? out.get() : nullptr;
    for (uint64_t n = 0; error.empty() && !PlayStop; ++n) {
        uint8_t* block = blocks[n];
        // Paused once running, the device plays silence block by block and
        // the callback, which would take datagrams, is not called.
        const bool paused = !PlayPause.IsSet();
        if (paused)
            FillSilence(block, BlockSize, format);
        const uint32_t length = paused ? BlockSize : std::min(fill(block, capacity), capacity);
        if (length == 0)
            continue;
        if ((result = out->Write(block, length)) != AudioOk)
            error = SoundErrors::DeviceText(result);
        else
            out->WaitForFreeBlock(timeout); // a timeout only means the device is slow
    }
    FillStream = nullptr;
    if (out)
        out->Reset();
    PlayStop = false;
    return error;
}

std::optional<uint64_t> TBaseSound::PlayQueuedFrames() const {
    return FillStream ? FillStream->QueuedFrames() : std::nullopt;
}

std::string TBaseSound::CaptureLoop(unsigned device, const TWaveFormat& format,
                                    const BlockCallback& callback) {
    const uint32_t timeout = Periods(BlockSize, format, 40);
    BytesRecorded = 0;
    std::unique_ptr<TAudioInputStream> in;
    const int result = Backend ? Backend->OpenInput(device, format, BlockSize, in) : AudioNoDriver;
    TBlockPair blocks(BlockSize);
    std::string error = OpeningError(result, blocks);
    for (uint64_t n = 0; error.empty(); ++n) {
        uint8_t* block = blocks[n];
        const int got = in->Read(block, BlockSize, timeout);
        if (got < 0) {
            error = SoundErrors::DeviceText(-got);
            break;
        }
        // While paused the device is still read and what it heard is let go:
        // a call that rang for a while must start with fresh audio, not
        // with a queue of blocks from before the answer.
        if (got > 0 && CapturePause.IsSet() &&
            KeepSinceResumption(block, BlockSize, format, Clock::now(), CapturePause.ResumedAt())) {
            callback(block, BlockSize);
            BytesRecorded += static_cast<uint64_t>(got);
        }
        if (CaptureStop)
            break;
    }
    CaptureStop = false;
    return error;
}

bool TBaseSound::KeepSinceResumption(uint8_t* block, uint32_t length, const TWaveFormat& f,
                                     Clock::time_point end, Clock::time_point resumed) {
    // The block being recorded when the stream resumed (the call was
    // answered) holds the first words after it: what it heard from the
    // resumption on goes out, and only what came before is silenced. A
    // block that ended before the resumption goes nowhere.
    if (end <= resumed)
        return false;
    const size_t frames = length / std::max<uint16_t>(1, f.BlockAlign);
    const double after = std::chrono::duration<double>(end - resumed).count() * f.SamplesPerSec;
    if (after >= static_cast<double>(frames))
        return true;
    const size_t before = frames - static_cast<size_t>(after);
    FillSilence(block, before * f.BlockAlign, f);
    return true;
}

std::string TBaseSound::PlayFileLoop(unsigned device, const TWaveFormat& format, uint64_t total,
                                     const BlockSource& source) {
    const uint32_t timeout = Periods(BlockSize, format, 2);
    std::unique_ptr<TAudioOutputStream> out;
    int result = Backend ? Backend->OpenOutputFor(TAudioUse::Event, device, format, BlockSize, out)
                         : AudioNoDriver;
    TBlockPair blocks(BlockSize);
    std::string error = OpeningError(result, blocks);
    uint64_t sent = 0;
    for (uint64_t n = 0; error.empty() && sent < total && !PlayStop; ++n) {
        uint8_t* block = blocks[n];
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(BlockSize, total - sent));
        const uint32_t got = source(block, want);
        if (got == 0)
            break;
        if ((result = out->Write(block, got)) != AudioOk)
            error = SoundErrors::DeviceText(result);
        else if (!out->WaitForFreeBlock(timeout))
            error = SoundErrors::PlayTimeout;
        sent += got;
    }
    // The device closes only once what it holds has played.
    if (error.empty() && out && !DrainThroughSilence(*out, format, 2 * timeout))
        error = SoundErrors::PlayTimeout;
    if (out)
        out->Reset();
    PlayStop = false;
    return error;
}

std::string TBaseSound::RecordFileLoop(unsigned device, const TWaveFormat& format,
                                       const BlockSink& sink) {
    const uint32_t timeout = Periods(BlockSize, format, 2);
    BytesRecorded = 0;
    std::unique_ptr<TAudioInputStream> in;
    const int result = Backend ? Backend->OpenInput(device, format, BlockSize, in) : AudioNoDriver;
    TBlockPair blocks(BlockSize);
    std::string error = OpeningError(result, blocks);
    // Only whole blocks are ever stored, so a file always holds a whole
    // number of them, however early the recording is stopped.
    for (uint64_t n = 0; error.empty() && !CaptureStop; ++n) {
        uint8_t* block = blocks[n];
        // Unlike in CaptureLoop, zero ends the recording with a timeout error. When the sink
        // returns false, errno is read at once, so the sink must leave it set to the cause. Only
        // stored bytes are counted.
        const int got = in->Read(block, BlockSize, timeout);
        if (got < 0)
            error = SoundErrors::DeviceText(-got);
        else if (got == 0)
            error = SoundErrors::RecordTimeout;
        else if (!sink(block, static_cast<uint32_t>(got)))
            error = SoundErrors::SystemText(errno);
        else
            BytesRecorded += static_cast<uint64_t>(got);
    }
    CaptureStop = false;
    return error;
}

// ---- mixer ----

std::string TBaseSound::OpenMixer(std::function<void()> onChange) {
    // Stays null without a backend or mixer, and the volume and mute calls then return false.
    Mixer = Backend ? Backend->Mixer() : nullptr;
    if (!Mixer)
        return SoundErrors::NoMixers;
    Mixer->SetChangeCallback(std::move(onChange));
    BuildLineMap();
    return {};
}

// Merges two lists by name: input lines bring volume controls, the selector brings its items. A
// name in both gets one entry with both indexes. Lines with the same name share an entry, and the
// last one with a volume wins.
void TBaseSound::BuildLineMap() {
    LineMap.clear();
    SelectorNames = Mixer->SelectorItems();
    // If the selector can't be read, nothing counts as selected, but the flags still match the
    // names in number.
    if (SelectorNames.empty() || !Mixer->GetSelector(SelectorValues))
        SelectorValues.assign(SelectorNames.size(), false);
    const std::vector<TAudioMixer::LINE> lines = Mixer->InputLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].Microphone)
            SelectedLineName = lines[i].Name;
        MIXERCONTROLLISTITEM& item = LineMap[lines[i].Name];
        if (lines[i].HasVolume) {
            // This is the position in InputLines, which the line volume calls take as their index.
            item.VolumeLine = static_cast<int>(i);
            item.Channels = lines[i].Channels;
        }
    }
    for (size_t i = 0; i < SelectorNames.size(); ++i)
        LineMap[SelectorNames[i]].SelectorItem = static_cast<int>(i);
}

bool TBaseSound::GetOutputVolume(uint32_t& value) {
    return Mixer && Mixer->GetOutputVolume(value);
}
bool TBaseSound::SetOutputVolume(uint32_t value) {
    return Mixer && Mixer->SetOutputVolume(value);
}

// Inverts the mixer's mute flag; on is left alone when the call fails.
bool TBaseSound::GetOutputOn(uint8_t& on) {
    bool muted;
    if (!Mixer || !Mixer->GetOutputMute(muted))
        return false;
    on = muted ? 0 : 1;
    return true;
}

bool TBaseSound::SetOutputOn(uint8_t on) {
    return Mixer && Mixer->SetOutputMute(!on);
}

// Returns a position in LineMap, the same numbering GetInputLineName takes, or -1 when no line
// matches. The selector is read afresh, since the selection may have changed outside this class.
// The first marked line wins and is remembered as the selected one.
int TBaseSound::GetSelectedInputLine() {
    if (Mixer && !SelectorNames.empty())
        Mixer->GetSelector(SelectorValues);
    int position = 0;
    for (const auto& [name, item] : LineMap) {
        // The size check covers a selector that returns fewer flags than it had items when the map
        // was built.
        if (item.SelectorItem >= 0 &&
            static_cast<size_t>(item.SelectorItem) < SelectorValues.size() &&
            SelectorValues[item.SelectorItem]) {
            SelectedLineName = name;
            return position;
        }
        ++position;
    }
    // Without a selector the selected line is the one chosen last.
    position = 0;
    for (const auto& entry : LineMap) {
        if (entry.first == SelectedLineName)
            return position;
        ++position;
    }
    return -1;
}

std::optional<std::string> TBaseSound::GetInputLineName(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= LineMap.size())
        return std::nullopt;
    return std::next(LineMap.begin(), index)->first;
}

void TBaseSound::SelectInputLine(const std::string& name) {
    const MIXERCONTROLLISTITEM* target = Line(name);
    // A line the selector does not know cannot be marked; writing an empty
    // selection would only silence every source.
    if (Mixer && target && target->SelectorItem >= 0) {
        std::vector<bool> values(SelectorNames.size(), false);
        // The new selection marks this one item and clears the others.
        values[target->SelectorItem] = true;
        if (Mixer->SetSelector(values))
            SelectorValues = values;
    }
    // Remembered even if the selector was not changed, because GetSelectedInputLine falls back on
    // it.
    SelectedLineName = name;
}

// An empty name stands for the selected line. The pointer leads into LineMap and is good only
// until BuildLineMap clears it.
const TBaseSound::MIXERCONTROLLISTITEM* TBaseSound::Line(const std::string& name) const {
    auto it = LineMap.find(name.empty() ? SelectedLineName : name);
    return it == LineMap.end() ? nullptr : &it->second;
}

bool TBaseSound::GetInputVolume(const std::string& line, uint32_t& value) {
    const MIXERCONTROLLISTITEM* item = Line(line);
    std::vector<uint32_t> channels;
    if (!Mixer || !item || item->VolumeLine < 0 ||
        !Mixer->GetLineVolume(static_cast<size_t>(item->VolumeLine), channels) || channels.empty())
        return false;
    // The first channel speaks for the whole line.
    value = channels.front();
    return true;
}

// Reads the levels first to learn the channel count and to keep the middle ones. With four
// channels a, b, c, d the result is value, b, c, value; with one channel, both ends are the same
// element.
bool TBaseSound::WriteLineEnds(const std::string& line, uint32_t value) {
    const MIXERCONTROLLISTITEM* item = Line(line);
    std::vector<uint32_t> channels;
    if (!Mixer || !item || item->VolumeLine < 0 ||
        !Mixer->GetLineVolume(static_cast<size_t>(item->VolumeLine), channels) || channels.empty())
        return false;
    channels.front() = value;
    channels.back() = value;
    return Mixer->SetLineVolume(static_cast<size_t>(item->VolumeLine), channels);
}

bool TBaseSound::SetInputVolume(const std::string& line, uint32_t value) {
    return WriteLineEnds(line, value);
}

// On means a nonzero level on the first channel; no separate switch is asked.
bool TBaseSound::GetInputOn(const std::string& line, uint8_t& on) {
    uint32_t value;
    if (!GetInputVolume(line, value))
        return false;
    on = value != 0;
    return true;
}

// Uses the same control as SetInputVolume, so switching a line on or off replaces its earlier
// level.
bool TBaseSound::SetInputOn(const std::string& line, uint8_t on) {
    return WriteLineEnds(line, on ? 1 : 0);
}
