#pragma once
// The audio engine of the process: device lists and selection, the
// playback and capture streams on threads of their own, WAV files played,
// recorded and streamed, the conference mixer and the event sounds.
#include "platform/audio/TAudioDevice.h"
#include "platform/audio/TWaveFormat.h"
#include "sound/ApplyQuality.h"
#include "sound/TBaseSound.h"
#include "sound/TCodec.h"
#include "sound/TDirectSound.h"
#include "sound/TEventSound.h"
#include "sound/TRunFlag.h"
#include "sound/TVoiceInput.h"
#include "sound/TVoiceOutput.h"
#include "sound/TVoiceProcessor.h"

#include <array>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TSound : public TQualityTarget {
public:
    using BlockCallback = TBaseSound::BlockCallback;
    using FillCallback = TBaseSound::FillCallback;
    // How long a stop waits for a stream's thread. The loops never block
    // longer than a block period or two, so this is only a last resort
    // that keeps the GUI thread alive if a device hangs.
    static constexpr unsigned StopWaitMs = 10000;

    TSound();
    ~TSound() override;
    TSound(const TSound&) = delete;
    TSound& operator=(const TSound&) = delete;

    // The sound card; chosen once at start, before any stream runs.
    void SetBackend(std::unique_ptr<TAudioBackend> backend);
    TAudioBackend* Backend() const { return Card.get(); }

    // The engine's parts. The processor: echo cancellation, noise
    // suppression and gain of the voice streams, set up with each stream's
    // format, fed by the voice streams and the conference mixer. The two
    // voice streams, each with its codec, meter and gate. The conference
    // mixer; the wave engine with the mixer controls; the event sounds.
    TVoiceProcessor& VoiceProcessor() { return Processor; }
    TVoiceInput& VoiceInput() { return VoiceIn; }
    TVoiceOutput& VoiceOutput() { return VoiceOut; }
    TDirectSound& DirectSound() { return Conference; }
    TBaseSound& BaseSound() { return Wave; }
    TEventSound& EventSound() { return Events; }

    // The card is asked about a rate once, when a list or a stream first
    // needs the answer, never at start: each question opens the output
    // device, which costs more than all the rest of a start. The map holds
    // rate index to its text, for the rates of the default output asked so
    // far.
    const std::map<uint16_t, std::string>& WaveFormats(uint8_t lastRateIndex);
    bool OutputPlaysRate(uint8_t rateIndex);

    // The format of the quality applied last (ApplyQuality).
    const TWaveFormat& PlayFormat() const { return PlayWaveFormat; }
    const TWaveFormat& CaptureFormat() const { return CaptureWaveFormat; }
    bool Stereo() const { return StereoFlag; }
    bool Is16Bit() const { return SixteenBit; }
    uint32_t BlockSize() const { return BlockBytes; }
    TCodecKind CodecKind() const { return Kind; }

    // The devices the next streams open, and the card's lists.
    unsigned OutputDevice() const { return OutputIndex; }
    unsigned InputDevice() const { return InputIndex; }
    const std::vector<std::string>& OutputDevices() const { return OutputNames; }
    const std::vector<std::string>& InputDevices() const { return InputNames; }
    // Whether EnumerateDevices found a microphone.
    bool SoundCardPresent() const { return CardPresent; }
    // Lists and rates as a card would give them, for a front end shown
    // without one (screenshots, window tests).
    void SetDeviceLists(std::vector<std::string> outputs, std::vector<std::string> inputs);
    void SetRateTexts(std::map<uint16_t, std::string> rates);

    // Whether each stream's thread runs (a conference's slots count as
    // playing), and the autoresponder's file.
    bool PlayRunning() const { return Playing.IsSet(); }
    bool CaptureRunning() const { return Capturing.IsSet(); }
    bool FileStreamRunning() const { return FileStreaming.IsSet(); }

    bool EnumerateDevices();
    // The lists as the card has them now (GUI thread; the indexes chosen
    // stay as they are).
    void RefreshDeviceLists();
    // Index 0 is the system default; so is an index past the end.
    void SelectOutputDevice(unsigned index);
    void SelectInputDevice(unsigned index);
    void StartPlayStream(BlockCallback callback);
    // Voice playback: the callback chooses each piece's length.
    void StartFillStream(FillCallback fill);
    void StartCaptureStream(BlockCallback callback);
    void PausePlay(bool pause);
    void PauseCapture(bool pause);
    void StopPlay();
    void StopCapture();
    // false when the stream still runs after StopWaitMs.
    bool WaitPlayStopped();
    bool WaitCaptureStopped();

    void PlayWaveFileAsync(const std::string& path);
    void RecordWaveFileAsync(const std::string& path);
    void StreamWaveFile(const std::string& path, const BlockCallback& callback);
    void StopFileStream();

    // The conference: its output device in the playback format, and its
    // slots; a slot's decoder is made for the current quality.
    int OpenConferenceOutput();
    bool ConferenceOutputOpen() const { return Conference.OutputOpen(); }
    // Whether the slots that start from now on smooth their playout.
    void SetConferenceSmoothing(bool on) { Conference.SmoothPlayback = on; }
    void StartMemberStream(uint8_t slot, TDirectSound::TMemberSource source);
    void StopMemberStream(uint8_t slot) { Conference.StopMemberStream(slot); }
    void StopAllMemberStreams();
    void WaitMemberStream(uint8_t slot) { Conference.WaitMemberStream(slot); }
    // Waits for every slot, then closes the conference output.
    void WaitMemberStreams() { Conference.WaitMemberStreams(); }

    // Voice: the streams take and send their datagrams through `socket`,
    // which outlives them, with whom `route` names. The microphone is
    // cleaned (VoiceProcessor) before it is coded, and what the speaker is
    // handed is the echo it learns from.
    void StartVoiceCapture(IVoiceSocket& socket, TVoiceRoute route);
    void StartVoicePlayback(IVoiceSocket& socket, TVoiceRoute route, bool smooth);
    // The playback stream's fill, for the format in force now, without
    // the echo canceller's share.
    FillCallback VoicePlayback(IVoiceSocket& socket, TVoiceRoute route, bool smooth);
    // The file goes out as recorded, on the calling thread (StreamWaveFile).
    void StreamVoiceFile(const std::string& path, IVoiceSocket& socket, TVoiceRoute route);
    // A member slot heard through its own socket.
    void StartVoiceMember(uint8_t slot, IVoiceSocket& socket);

    // What ApplyQuality sets; only while no stream runs (asserted).
    void SetCodecs(TCodecKind kind, std::unique_ptr<TCodec> encoder,
                   std::unique_ptr<TCodec> decoder) override;
    void SetChannels(uint16_t channels) override;
    void SetSamplesPerSec(uint32_t rate) override;
    void SetBitsPerSample(uint16_t bits) override;
    void SetFlags(bool stereo, bool sixteenBit) override;
    void SetBlockUnits(uint32_t units) override;

    // Raw stream helpers for WAV files: the engine's own file threads.
    // `play` runs on the playing flag, `record` on the capturing flag.
    void StartPlayThread(std::function<std::string()> body);
    void StartCaptureThread(std::function<std::string()> body);

private:
    // Neither the playback nor the capture thread runs: the state they read
    // without locks may change.
    bool StreamsStopped();
    uint32_t ProbedRates = 0; // one bit per rate index asked of the card
    static unsigned DeviceToOpen(unsigned index, const std::vector<std::string>& list);
    void Launch(std::thread& slot, TRunFlag& flag, std::atomic<bool>& loopActive,
                std::atomic<bool>& stop, std::function<std::string()> body);

    // The processor is declared first, so that it outlives the mixer thread
    // that feeds it; the voice streams before the mixer, whose receiving
    // thread takes the slots through VoiceOut.
    TVoiceProcessor Processor;
    TVoiceInput VoiceIn;
    TVoiceOutput VoiceOut;
    TDirectSound Conference;
    TBaseSound Wave;
    std::map<uint16_t, std::string> MapWaveFormats;
    TWaveFormat PlayWaveFormat;
    TWaveFormat CaptureWaveFormat;
    bool StereoFlag = false;
    bool SixteenBit = false;
    uint32_t BlockBytes = 5120;
    unsigned OutputIndex = 0;
    unsigned InputIndex = 0;
    std::vector<std::string> OutputNames;
    std::vector<std::string> InputNames;
    bool CardPresent = false;
    TCodecKind Kind = TCodecKind::None;
    TEventSound Events;
    TRunFlag Playing;
    TRunFlag Capturing;
    TRunFlag FileStreaming;
    std::atomic<bool> FileStreamStop{false};

    std::unique_ptr<TAudioBackend> Card;
    std::thread PlayThread;
    std::thread CaptureThread;
    std::atomic<bool> PlayLoopActive{false};
    std::atomic<bool> CaptureLoopActive{false};
};
