/*
 * Stamps voice streams with the time they were last heard and reports a watched one as silent once
 * the limit has passed.
 */
#include "comm/voice/TVoiceWatch.h"

#include <chrono>

int64_t TVoiceWatch::SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TVoiceWatch::Heard(int stream) {
    if (Valid(stream))
        Last[stream] = NowMs();
}

void TVoiceWatch::Watch(int stream) {
    if (!Valid(stream))
        return;
    // Stamped before the flag is set, so that Silent does not judge a new watch by an old time.
    Last[stream] = NowMs();
    On[stream] = true;
}

void TVoiceWatch::Forget(int stream) {
    if (Valid(stream))
        On[stream] = false;
}

void TVoiceWatch::ForgetAll() {
    for (auto& on : On)
        on = false;
}

bool TVoiceWatch::Watched(int stream) const {
    return Valid(stream) && On[stream];
}

bool TVoiceWatch::Silent(int stream) const {
    // Strictly greater: with the default limit, 10000 ms is not yet silent and 10001 is.
    return Watched(stream) && NowMs() - Last[stream] > LimitMs;
}
