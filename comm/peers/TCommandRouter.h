// Which handler each command word of the receive thread reaches. Every wing
// registers its own words here (the registry its discovery and presence
// words, voice its calls, messages its texts), so the router knows none of
// them; a word nobody registered is dropped, as a peer drops a word it does
// not know.
#pragma once

#include "net/CommandBlock.h"
#include "net/CommandWords.h"
#include "net/TNetListenThread.h" // TCommandHandler

#include <array>

class TCommandRouter {
public:
    void SetCommandHandler(TCommandWord word, TCommandHandler handler);
    // Runs the handler registered for the word, if any.
    void RunHandler(TCommandWord word, CommandBlock& block) const;
    // The handler of the extension word that only our copies speak.
    void SetExtensionHandler(TCommandHandler handler) { ExtensionHandler = std::move(handler); }
    void RunExtensionHandler(CommandBlock& block) const;
    // Routes every word of the listen thread through the table.
    void AttachTo(TNetListenThread& listener);

private:
    std::array<TCommandHandler, CommandWordCount> Handlers;
    TCommandHandler ExtensionHandler;
};
