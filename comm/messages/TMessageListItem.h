#pragma once

#include <string>

// One received text message; every field is 8-bit text (Windows-1251).
struct TMessageListItem {
    std::string Time;    // "%02d:%02d:%02d"
    std::string Date;    // "%02d/%02d/%02d": day, month, four-digit year
    std::string Nick;    // the name carried in the message
    std::string Address; // the sender's dotted address
    std::string Text;
};
