#include "settings/TMessageLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string Format(const char* format, const std::tm& t) {
    char buf[128];
    // strftime returns 0 and leaves the buffer undefined when the text does not fit, so the string
    // is built from n and is empty in that case.
    const std::size_t n = std::strftime(buf, sizeof buf, format, &t);
    return std::string(buf, n);
}

std::string Time2(const std::tm& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

// Line ends as a text-mode file on the original platform has them. A CR
// already in front of a LF stays single, so messages typed with CR LF line
// breaks are not given doubled CRs.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The look back is into text, not out: "a\r\nb\n" becomes "a\r\nb\r\n", with one CR added.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

} // namespace

TMessageLog::~TMessageLog() {
    Close();
}

bool TMessageLog::Open(const std::string& path, const std::tm& now) {
    if (IsOpen())
        return true;
    // Private messages go in: a new log is the user's alone; one that
    // exists keeps the mode it has.
    MessageLog_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    Path_ = path;
    Failing_ = false;
    Write(StartLine(now));
    return IsOpen();
}

bool TMessageLog::Open(const std::string& path) {
    return Open(path, LocalNow());
}

void TMessageLog::WriteMessage(const std::tm& time, const std::string& sender,
                               const std::string& text) {
    Write(MessageLine(time, sender, text));
}

void TMessageLog::WriteAcknowledgement(const std::tm& time, const std::string& name,
                                       const std::string& address) {
    Write(AcknowledgementLine(time, name, address));
}

void TMessageLog::Close(const std::tm& now) {
    if (!IsOpen())
        return;
    // Ending the hold first puts gathered lines ahead of the end line and lets the end line go
    // straight out.
    Hold(false);
    Write(EndLine(now));
    ::close(MessageLog_);
    MessageLog_ = -1;
}

void TMessageLog::Close() {
    if (IsOpen())
        Close(LocalNow());
}

std::tm TMessageLog::LocalNow() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&t, &local);
    return local;
}

std::string TMessageLog::StartLine(const std::tm& now) {
    return WithCrLf("\n<<<< " + Format("%x", now) + " [" + Format("%X", now) +
                    "] Quorvane started! >>>>\n");
}

std::string TMessageLog::EndLine(const std::tm& now) {
    return WithCrLf("<<<< " + Format("%x", now) + " [" + Format("%X", now) +
                    "] Quorvane closed. >>>>\n");
}

std::string TMessageLog::MessageLine(const std::tm& time, const std::string& sender,
                                     const std::string& text) {
    return WithCrLf("[" + Time2(time) + "] <" + sender + "> " + text + "\n");
}

std::string TMessageLog::AcknowledgementLine(const std::tm& time, const std::string& name,
                                             const std::string& address) {
    return WithCrLf("[" + Time2(time) + "] Receive message " + name + " (" + address + ")\n");
}

void TMessageLog::Hold(bool on) {
    Holding_ = on;
    // WriteOut does not test for an open file. Held_ grows only while one is open, and Close
    // empties it before giving up the descriptor.
    if (!on && !Held_.empty()) {
        WriteOut(Held_);
        Held_.clear();
    }
}

void TMessageLog::Write(const std::string& line) {
    if (!IsOpen())
        return;
    if (Holding_) {
        Held_ += line;
        return;
    }
    WriteOut(line);
}

void TMessageLog::WriteOut(const std::string& bytes) {
    // One call for whole lines, so a line never interleaves with another
    // writer's. Lines that fail are lost, but not silently.
    ssize_t n;
    // EINTR means nothing was written, so trying again cannot double a line.
    do {
        n = ::write(MessageLog_, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    const bool failed = n != static_cast<ssize_t>(bytes.size());
    if (failed && !Failing_ && OnWriteError) {
        // Copied before the message is built, because the string work may change errno.
        const int error = n < 0 ? errno : ENOSPC; // a short write: the disk filled up
        OnWriteError("Messages log not written: " + Path_ + ": " + std::strerror(error));
    }
    // Updated after each attempt: for the results fail, fail, good, fail, the first and the fourth
    // are reported.
    Failing_ = failed;
}
