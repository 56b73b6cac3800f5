#include "comm/files/TTransferRate.h"

#include <cmath>
#include <cstdio>

void TTransferRate::Sample(uint64_t nowMs, uint64_t moved) {
    if (!Readings.empty() && (nowMs < Readings.back().At || moved < Readings.back().Moved))
        Readings.clear(); // a clock or a count that went back starts afresh
    Readings.push_back({nowMs, moved});
    while (Readings.size() > 2 && nowMs - Readings[1].At >= WindowMs)
        Readings.pop_front();
}

std::optional<double> TTransferRate::BytesPerSecond() const {
    if (Readings.size() < 2 || Readings.back().At == Readings.front().At)
        return std::nullopt;
    return double(Readings.back().Moved - Readings.front().Moved) * 1000.0 /
           double(Readings.back().At - Readings.front().At);
}

std::optional<uint64_t> TTransferRate::SecondsLeft(uint64_t total) const {
    auto rate = BytesPerSecond();
    if (!rate || *rate <= 0)
        return std::nullopt;
    const uint64_t moved = Readings.back().Moved;
    if (moved >= total)
        return 0;
    return static_cast<uint64_t>(std::ceil(double(total - moved) / *rate));
}

std::string TTransferRate::SizeText(uint64_t bytes) {
    const char* units[] = {"B", "KB", "MB", "GB", "TB"};
    double v = double(bytes);
    int u = 0;
    while (v >= 1024 && u < 4) {
        v /= 1024;
        ++u;
    }
    char text[32];
    std::snprintf(text, sizeof text, u == 0 || v >= 100 ? "%.0f %s" : "%.1f %s", v, units[u]);
    return text;
}

std::string TTransferRate::RateText(double bytesPerSecond) {
    return SizeText(static_cast<uint64_t>(bytesPerSecond)) + "/s";
}

std::string TTransferRate::TimeText(uint64_t s) {
    if (s < 60)
        return std::to_string(s) + " s";
    if (s < 3600)
        return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
}
