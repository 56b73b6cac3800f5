#pragma once
#include <cstdint>

// The audio engine as the autoresponder page uses it.
class IAutoresponderAudio {
public:
    virtual ~IAutoresponderAudio() = default;
    virtual bool MessageFileExists() const = 0;
    virtual bool ManagerIdle() const = 0;
    virtual bool HasInputDevice() const = 0;
    virtual void ApplyQuality(uint8_t qualityFlags) = 0;
    virtual void PlayMessage() = 0;
    virtual void RecordMessage() = 0;
    virtual void StopPlayAndRecord() = 0;
    virtual bool Playing() const = 0;
};

// The play, record and stop buttons of the autoresponder page. Play and
// record stay down until stop (or the end of playback) raises them.
class TAutoresponderPage {
public:
    // 8000 Hz, 8-bit, mono PCM: the format of the autoresponder message.
    static constexpr uint8_t MessageQuality = 1;

    struct TButtons {
        bool PlayDown = false, RecordDown = false, StopDown = false;
        bool PlayEnabled = true, RecordEnabled = true, StopEnabled = false;
        bool TimerRunning = false;
    };

    explicit TAutoresponderPage(IAutoresponderAudio& audio) : Audio(audio) {}

    void PageShown();
    void PlayClicked();
    void RecordClicked();
    void StopClicked();
    // The 100 ms poll that notices the end of playback.
    void TimerTick();

    const TButtons& Buttons() const { return State; }

private:
    IAutoresponderAudio& Audio;
    TButtons State;
};
