#include "platform/TMessageBox.h"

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
    std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
}
