#pragma once
// The wave engine: the playback and capture block loops over an audio
// device, their pause events and stop flags, and the mixer operations.
#include "platform/audio/TAudioDevice.h"
#include "platform/audio/TAudioMixer.h"
#include "sound/TPauseEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TBaseSound {
public:
    // Called once per block with the block and its length in bytes.
    using BlockCallback = std::function<void(uint8_t* block, uint32_t length)>;
    // Fills up to `capacity` bytes for the device and returns how many; 0
    // writes nothing this turn. Voice playback decides each piece's length.
    using FillCallback = std::function<uint32_t(uint8_t* block, uint32_t capacity)>;
    // Fills a block from a file: returns the bytes stored (0 at the end).
    using BlockSource = std::function<uint32_t(uint8_t* block, uint32_t length)>;
    // Stores a recorded block; false when it could not.
    using BlockSink = std::function<bool(const uint8_t* block, uint32_t length)>;

    struct MIXERCONTROLLISTITEM {
        int VolumeLine = -1;   // index of the mixer line, -1 when it has no volume
        unsigned Channels = 1; // values of the volume control
        int SelectorItem = -1; // this line's entry in the selector, -1 when none
    };

    void SetBackend(TAudioBackend* backend) { Backend = backend; }
    TAudioBackend* GetBackend() const { return Backend; }

    uint32_t BlockSize = 5120;
    TPauseEvent PlayPause;
    TPauseEvent CapturePause;
    std::atomic<bool> PlayStop{false};
    std::atomic<bool> CaptureStop{false};
    std::atomic<uint64_t> BytesRecorded{0};

    // The loops return the text of the error that ended them, empty when
    // they ended on their stop flag.
    std::string PlayLoop(unsigned device, const TWaveFormat& format, const BlockCallback& callback);
    // As PlayLoop, with pieces of up to two blocks whose length the
    // callback chooses.
    std::string FillLoop(unsigned device, const TWaveFormat& format, const FillCallback& fill);
    std::string CaptureLoop(unsigned device, const TWaveFormat& format,
                            const BlockCallback& callback);
    // Plays `total` bytes drawn from source, then waits for the last block.
    std::string PlayFileLoop(unsigned device, const TWaveFormat& format, uint64_t total,
                             const BlockSource& source);
    // How many frames the stream of FillLoop still has to play, nothing when
    // it cannot tell or none is open. Only for its fill callback, which
    // runs on the loop's own thread.
    std::optional<uint64_t> PlayQueuedFrames() const;
    // What of a block that ended at `end` may go out when its stream
    // resumed at `resumed`: false for nothing, else the block with what it
    // heard before the resumption silenced.
    using Clock = std::chrono::steady_clock;
    static bool KeepSinceResumption(uint8_t* block, uint32_t length, const TWaveFormat& format,
                                    Clock::time_point end, Clock::time_point resumed);
    // Records blocks into sink until the capture stop flag is set.
    std::string RecordFileLoop(unsigned device, const TWaveFormat& format, const BlockSink& sink);

    // Mixer. OpenMixer returns an error text, empty on success.
    std::string OpenMixer(std::function<void()> onChange = {});
    bool MixerOpen() const { return Mixer != nullptr; }
    bool GetOutputVolume(uint32_t& value);
    bool SetOutputVolume(uint32_t value);
    bool GetOutputOn(uint8_t& on);
    bool SetOutputOn(uint8_t on);
    int GetSelectedInputLine();
    std::optional<std::string> GetInputLineName(int index) const;
    void SelectInputLine(const std::string& name);
    bool GetInputVolume(const std::string& line, uint32_t& value);
    bool SetInputVolume(const std::string& line, uint32_t value);
    bool GetInputOn(const std::string& line, uint8_t& on);
    bool SetInputOn(const std::string& line, uint8_t on);
    const std::string& SelectedLine() const { return SelectedLineName; }

private:
    const MIXERCONTROLLISTITEM* Line(const std::string& name) const;
    bool WriteLineEnds(const std::string& name, uint32_t value);
    void BuildLineMap();

    TAudioBackend* Backend = nullptr;
    TAudioMixer* Mixer = nullptr;
    TAudioOutputStream* FillStream = nullptr; // FillLoop's, while it runs
    std::vector<std::string> SelectorNames;
    std::vector<bool> SelectorValues;
    std::map<std::string, MIXERCONTROLLISTITEM> LineMap;
    std::string SelectedLineName;
};
