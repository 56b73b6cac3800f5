#pragma once

#include <ctime>
#include <functional>
#include <string>

struct TTimeStamp {
    std::string Time; // "14:03:22"
    std::string Date; // "21/12/2026"
};

TTimeStamp MakeTimeStamp(const std::tm& local);

// The local clock; tests put a fixed time in its place.
using TLocalClock = std::function<std::tm()>;
std::tm LocalNow();
