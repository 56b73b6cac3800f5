#include "comm/peers/TCommandRouter.h"

void TCommandRouter::SetCommandHandler(TCommandWord word, TCommandHandler handler) {
    Handlers[static_cast<size_t>(word)] = std::move(handler);
}

void TCommandRouter::RunHandler(TCommandWord word, CommandBlock& block) const {
    const auto& h = Handlers[static_cast<size_t>(word)];
    if (h)
        h(block);
}

void TCommandRouter::RunExtensionHandler(CommandBlock& block) const {
    if (ExtensionHandler)
        ExtensionHandler(block);
}

void TCommandRouter::AttachTo(TNetListenThread& listener) {
    for (size_t i = 0; i < CommandWordCount; ++i) {
        auto word = static_cast<TCommandWord>(i);
        listener.SetHandler(word, [this, word](CommandBlock& b) { RunHandler(word, b); });
    }
    listener.SetExtensionHandler([this](CommandBlock& b) { RunExtensionHandler(b); });
}
