#pragma once
// What a voice stream is for: the block length depends on it (talk wants
// short blocks, a conference of many streams longer ones).
#include <cstdint>

enum class TStreamRole : uint8_t {
    Talk,       // a call, the autoresponder, anything else
    Radio,      // the speaker and the listeners
    Conference, // owner and members
};
