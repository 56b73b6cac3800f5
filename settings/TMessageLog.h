#pragma once
// The messages log: a text file that gains a start line on every run, one
// line per received message or receipt while logging is on, and an end line
// when the run closes. The file is only ever appended to. When it cannot be
// opened (its folder is missing, say) the run simply writes nothing.

#include <ctime>
#include <functional>
#include <string>

class TMessageLog {
public:
    TMessageLog() = default;
    ~TMessageLog(); // writes the end line when still open
    TMessageLog(const TMessageLog&) = delete;
    TMessageLog& operator=(const TMessageLog&) = delete;

    // Opens the native path for appending (creating the file, never its
    // folder) and writes the start line. False when the file cannot be
    // opened; every later write then does nothing.
    bool Open(const std::string& path, const std::tm& now);
    bool Open(const std::string& path);
    bool IsOpen() const { return MessageLog_ != -1; }

    // The caller decides whether logging is enabled at the moment.
    void WriteMessage(const std::tm& time, const std::string& sender, const std::string& text);
    void WriteAcknowledgement(const std::tm& time, const std::string& name,
                              const std::string& address);

    // While held, lines gather in memory and go out in one write when the
    // hold ends: a burst of messages costs one write, not one a line.
    void Hold(bool on);

    // Writes the end line and closes the file, if it is open.
    void Close(const std::tm& now);
    void Close();

    static std::tm LocalNow();

    // Hears a line that could not be written (a full disk, say), once per
    // run of failures: the first line that fails after one that did not.
    std::function<void(const std::string&)> OnWriteError;

    // The lines as written, with CR LF line ends. Date and time follow the
    // locale's short date and time formats; the message time is always
    // hh:mm:ss in 24 hours.
    static std::string StartLine(const std::tm& now);
    static std::string EndLine(const std::tm& now);
    static std::string MessageLine(const std::tm& time, const std::string& sender,
                                   const std::string& text);
    static std::string AcknowledgementLine(const std::tm& time, const std::string& name,
                                           const std::string& address);

private:
    void Write(const std::string& line);
    void WriteOut(const std::string& bytes);

    int MessageLog_ = -1;
    bool Holding_ = false;
    std::string Held_;
    std::string Path_;
    bool Failing_ = false;
};
