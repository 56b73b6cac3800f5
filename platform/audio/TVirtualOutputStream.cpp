/*
 * Acts as a playing card by writing blocks to a WAV file while a steady clock tells how many
 * frames would have been heard. Frames since Opened are the common scale: FramesPlayedBy turns
 * time into frames, EndOfFrame turns frames into time, and FramesWritten and BlockEnds hold such
 * counts. The first Write starts the clock, the waits compare BlockEnds with it, and gaps are
 * filled with silence so that file position and playing time stay in step. The stream closes the
 * file it was given and has no lock of its own.
 */
#include "platform/audio/TVirtualOutputStream.h"

#include <cmath>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void PutLe(uint8_t* p, uint32_t v, int bytes) {
    // Lowest byte first, whatever the byte order of the host.
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

// Rewrites the 44 bytes at the start and leaves the file position right behind them, so samples
// can be appended only after a seek to the end. The RIFF length leaves out its own first 8 bytes:
// 1000 bytes of data give 1036.
bool TVirtualOutputStream::WriteHeader(std::FILE* file, const TWaveFormat& f, uint32_t dataLength) {
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    PutLe(h + 4, dataLength + 36, 4);
    PutLe(h + 16, 16, 4);
    PutLe(h + 20, f.FormatTag, 2);
    PutLe(h + 22, f.Channels, 2);
    PutLe(h + 24, f.SamplesPerSec, 4);
    PutLe(h + 28, f.AvgBytesPerSec, 4);
    PutLe(h + 32, f.BlockAlign, 2);
    PutLe(h + 34, f.BitsPerSample, 2);
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    PutLe(h + 40, dataLength, 4);
    return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, file) == 44;
}

TVirtualOutputStream::TVirtualOutputStream(std::FILE* file, const TWaveFormat& format,
                                           std::function<void()> onClose,
                                           std::shared_ptr<TVirtualRoom> room, double clockPpm)
    : File(file), Format(format), OnClose(std::move(onClose)), Room(std::move(room)),
      FramesPerUs(format.SamplesPerSec * (1 + clockPpm * 1e-6) / 1e6) {
    // An empty header at once makes the file a valid WAV before the first block and puts the
    // samples at byte 44.
    WriteHeader(File, Format, 0);
    std::fflush(File);
}

TVirtualOutputStream::~TVirtualOutputStream() {
    // Closed before OnClose runs, so the callback no longer finds the file open here.
    std::fclose(File);
    if (OnClose)
        OnClose();
}

// Rounds down, so a frame counts only once it has played in full: at 48000 per second, 1010
// microseconds are 48.48 frames and give 48.
uint64_t TVirtualOutputStream::FramesPlayedBy(Clock::time_point t) const {
    if (!Started)
        return 0;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t - Opened).count();
    return us <= 0 ? 0 : static_cast<uint64_t>(static_cast<double>(us) * FramesPerUs);
}

TVirtualOutputStream::Clock::time_point TVirtualOutputStream::EndOfFrame(uint64_t frame) const {
    // The first microsecond by which the frame has played.
    auto us = static_cast<int64_t>(std::ceil(static_cast<double>(frame) / FramesPerUs));
    // Floating-point rounding can put the estimate slightly off, so both loops correct it with the
    // very expression FramesPlayedBy uses. At the time returned, that method then reports at least
    // this frame; otherwise a wait could wake and still find its block queued. At 48000 per
    // second, frame 100 gives 2084 microseconds, as 2083 yields only 99.
    while (us > 0 && static_cast<uint64_t>(static_cast<double>(us - 1) * FramesPerUs) >= frame)
        --us;
    while (static_cast<uint64_t>(static_cast<double>(us) * FramesPerUs) < frame)
        ++us;
    return Opened + std::chrono::microseconds(us);
}

void TVirtualOutputStream::WriteSilence(uint64_t frames) {
    const std::vector<uint8_t> quiet(frames * Format.BlockAlign,
                                     Format.BitsPerSample == 8 ? 128 : 0);
    std::fwrite(quiet.data(), 1, quiet.size(), File);
    FramesWritten += frames;
}

int TVirtualOutputStream::Write(const uint8_t* data, size_t length) {
    if (std::fseek(File, 0, SEEK_END) != 0)
        return AudioError;
    // Like a card, the stream starts playing with its first block.
    if (!Started) {
        Started = true;
        Opened = Clock::now();
    }
    const uint64_t now = FramesPlayedBy(Clock::now());
    // With 480 frames written and 700 played, 220 frames of silence go in first, so the new block
    // lands where it is heard.
    if (now > FramesWritten)
        WriteSilence(now - FramesWritten); // the device ran dry meanwhile
    // A trailing partial frame is not written.
    const uint64_t frames = length / Format.BlockAlign;
    // The end of the last frame written is the moment this block starts to sound, behind whatever
    // is still queued.
    if (Room)
        Room->Played(EndOfFrame(FramesWritten), Format, data, frames * Format.BlockAlign);
    if (std::fwrite(data, 1, frames * Format.BlockAlign, File) != frames * Format.BlockAlign)
        return AudioError;
    FramesWritten += frames;
    // Ends are running totals, not lengths: two blocks of 480 frames with no gap are stored as 480
    // and 960.
    BlockEnds.push_back(FramesWritten);
    // Keeping the header current lets a reader use the file at any moment.
    WriteHeader(File, Format, static_cast<uint32_t>(FramesWritten * Format.BlockAlign));
    std::fflush(File);
    return AudioOk;
}

// Returns true once fewer than count blocks are unplayed; count must be at least 1, as it indexes
// from the back of BlockEnds.
bool TVirtualOutputStream::WaitQueuedBelow(size_t count, uint32_t timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const uint64_t played = FramesPlayedBy(Clock::now());
        while (!BlockEnds.empty() && BlockEnds.front() <= played)
            BlockEnds.pop_front();
        if (BlockEnds.size() < count)
            return true;
        // This is the block whose end brings the queue below count: with three queued and a count
        // of 2 it is index 1, after which one remains.
        const auto next = EndOfFrame(BlockEnds[BlockEnds.size() - count]);
        if (next > deadline) {
            std::this_thread::sleep_until(deadline);
            return false;
        }
        std::this_thread::sleep_until(next);
    }
}

bool TVirtualOutputStream::WaitForFreeBlock(uint32_t timeoutMs) {
    return WaitQueuedBelow(2, timeoutMs);
}

bool TVirtualOutputStream::WaitAllDone(uint32_t timeoutMs) {
    return WaitQueuedBelow(1, timeoutMs);
}

void TVirtualOutputStream::Reset() {
    // What has not started playing yet never reaches the speaker; a stream
    // that ran dry before it ended was silent up to now, and the file says
    // so, as it does wherever the stream ran dry in between.
    const uint64_t played = FramesPlayedBy(Clock::now());
    if (Started && played > FramesWritten && std::fseek(File, 0, SEEK_END) == 0) {
        WriteSilence(played - FramesWritten);
        WriteHeader(File, Format, static_cast<uint32_t>(FramesWritten * Format.BlockAlign));
        std::fflush(File);
    } else if (played < FramesWritten) {
        // With 960 frames written and 500 played, the file is cut back to 500, and the next Write
        // carries on from there.
        FramesWritten = played;
        // Buffered bytes must go out before the cut, because ftruncate works beneath the stream
        // and a later flush could write them back.
        std::fflush(File);
        if (ftruncate(fileno(File), 44 + static_cast<off_t>(FramesWritten * Format.BlockAlign)) !=
            0)
            return;
        WriteHeader(File, Format, static_cast<uint32_t>(FramesWritten * Format.BlockAlign));
        std::fflush(File);
    }
    BlockEnds.clear();
}

std::optional<uint64_t> TVirtualOutputStream::QueuedFrames() {
    const uint64_t played = FramesPlayedBy(Clock::now());
    // Compared before subtracting, because the counts are unsigned and a stream that ran dry would
    // wrap.
    return FramesWritten > played ? FramesWritten - played : 0;
}
