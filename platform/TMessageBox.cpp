/*
 * Passes a message to the installed sink, or prints it to stderr as UTF-8. The sink pointer is
 * atomic and not owned: nothing here deletes it.
 */
#include "platform/TMessageBox.h"

#include "platform/TextCodec.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<TMessageBox*> Sink{nullptr};
}

void TMessageBox::Install(TMessageBox* sink) {
    Sink = sink;
}

void ShowMessageBox(const std::string& caption, const std::string& text, TMessageBox::Icon icon) {
    if (TMessageBox* sink = Sink.load()) {
        sink->Show(caption, text, icon);
        return;
    }
    std::fprintf(stderr, "%s %s\n", Cp1251ToUtf8(caption).c_str(), Cp1251ToUtf8(text).c_str());
}
