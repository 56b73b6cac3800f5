#include "comm/messages/TTimeStamp.h"

#include <cstdio>

TTimeStamp MakeTimeStamp(const std::tm& t) {
    char time[32];
    char date[48];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    return {time, date};
}

std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}
