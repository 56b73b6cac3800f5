/*
 * Finds the protocol command that a payload begins with by trying the word table in order.
 */
#include "net/CommandWords.h"

std::optional<TCommandWord> MatchCommandWord(std::string_view payload) {
    for (std::size_t i = 0; i < CommandWordCount; ++i)
        if (payload.starts_with(CommandWordTexts[i]))
            return static_cast<TCommandWord>(i);
    return std::nullopt;
}
