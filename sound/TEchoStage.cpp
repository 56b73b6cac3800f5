#include "sound/TEchoStage.h"

#include <speex/speex_echo.h>

#include <algorithm>
#include <cmath>

TEchoStage::TNotch::TNotch(uint32_t rateHz)
    : Radius(rateHz < 12000   ? 0.9f
             : rateHz < 24000 ? 0.982f
                              : 0.992f),
      Den2(Radius * Radius + 0.7f * (1 - Radius) * (1 - Radius)) {}

float TEchoStage::TNotch::Next(float in) {
    const float out = M0 + in;
    M0 = M1 + 2 * (-in + Radius * out);
    M1 = in - Den2 * out;
    return Radius * out;
}

TEchoStage::TEchoStage(uint32_t rateHz, size_t frameSamples, size_t tailSamples, size_t bins,
                       double hopMs)
    : FrameSamples(frameSamples), Notch(rateHz), Suppressor(bins, hopMs), Linear(frameSamples) {
    Echo = speex_echo_state_init(static_cast<int>(frameSamples), static_cast<int>(tailSamples));
    int rate = static_cast<int>(rateHz);
    speex_echo_ctl(Echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    Watch.Reset(std::max<size_t>(1, tailSamples / frameSamples));
}

TEchoStage::~TEchoStage() {
    speex_echo_state_destroy(Echo);
}

void TEchoStage::Filter(const int16_t* far, const int16_t* mic, float* residual, float* estimate) {
    speex_echo_cancellation(Echo, mic, far, Linear.data());
    double farPower = 0, inPower = 0, outPower = 0;
    for (size_t i = 0; i < FrameSamples; ++i) {
        const float in = Notch.Next(mic[i]);
        residual[i] = Linear[i];
        estimate[i] = in - Linear[i];
        farPower += double(far[i]) * far[i];
        inPower += double(in) * in;
        outPower += double(Linear[i]) * Linear[i];
    }
    const double n = static_cast<double>(FrameSamples);
    Watch.Frame(farPower / n, inPower / n, outPower / n);
}
