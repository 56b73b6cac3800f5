/*
 * Codes and decodes one sample at a time around a shared adaptive predictor. Encode and Decode
 * both call Predict for the estimate and scale factor, Reconstruct to turn the 4-bit code into a
 * difference, then Update to adapt the state. The encoder adapts from the code rather than from
 * its true input, so a decoder reset alike and fed the same codes in order keeps an identical
 * state.
 */
#include "sound/TG721.h"

#include <bit>
#include <cstdlib>

namespace {

// Quantizer decision levels (log2 of the normalised difference, 7 fraction
// bits): a magnitude index counts the levels at or below the input.
constexpr int kDecision[7] = {-124, 80, 178, 246, 300, 349, 400};
// Reconstruction levels by magnitude index; the first stands for minus infinity.
constexpr int kReconstruct[8] = {-2048, 4, 135, 213, 273, 323, 373, 425};
// Scale factor multipliers and speed control weights by magnitude index.
constexpr int kW[8] = {-12, 18, 41, 64, 112, 198, 355, 1122};
constexpr int kF[8] = {0, 0, 0, 1, 1, 1, 3, 7};

constexpr int kFloatZero = 32; // mantissa 1.0, exponent 0, positive

int BitLength(int v) {
    return static_cast<int>(std::bit_width(static_cast<unsigned>(v)));
}

// The 11-bit floating form the predictor multiplies with: sign, 4-bit
// exponent, 6-bit mantissa (32 for zero).
int ToFloat(int mag, int sign) {
    const int exp = BitLength(mag);
    // Puts the leading one at bit 5: 100 has exponent 7 and mantissa 6400 >> 7 = 50.
    const int mant = mag == 0 ? 32 : (mag << 6) >> exp;
    return (sign << 10) | (exp << 6) | mant;
}

int Wrap16(int v) {
    return static_cast<int16_t>(v);
}

// Product of a predictor coefficient and a floating-form value.
int FMult(int16_t an, int f) {
    // The shift rounds down before the negation, so -5 gives 2 while 5 gives 1.
    const int anMag = an >= 0 ? an >> 2 : (-(an >> 2)) & 8191;
    const int anExp = BitLength(anMag);
    const int anMant = anMag == 0 ? 32 : (anMag << 6) >> anExp;
    const int wExp = ((f >> 6) & 15) + anExp;
    const int wMant = ((f & 63) * anMant + 48) >> 4;
    // For an = 16384 and a value of 100, wExp is 7 + 13, wMant 103 and the result 206. Products
    // are about twice the sample scale, which is why Predict halves its sums.
    const int wMag =
        wExp <= 26 ? (wMant << 7) >> (26 - wExp) : ((wMant << 7) << (wExp - 26)) & 32767;
    return ((f >> 10) ^ (an < 0 ? 1 : 0)) ? -wMag : wMag;
}

int MagnitudeIndex(uint8_t code) {
    return code & 8 ? 15 - code : code;
}

} // namespace

void TG721::Reset() {
    YL = 34816;
    YU = 544;
    DMS = DML = AP = 0;
    A[0] = A[1] = 0;
    for (auto& b : B)
        b = 0;
    PK[0] = PK[1] = 0;
    SR[0] = SR[1] = kFloatZero;
    for (auto& dq : DQ)
        dq = kFloatZero;
    TD = 0;
}

// Blends the slow and fast scale factors: AP of 256 or more selects YU alone, 128 lands halfway.
// Multiplying the magnitude makes the product truncate towards zero.
int TG721::ScaleFactor() const {
    const int al = AP >= 256 ? 64 : AP >> 2;
    const int yl6 = YL >> 6;
    const int dif = YU - yl6;
    const int prod = (std::abs(dif) * al) >> 6;
    return (yl6 + (dif < 0 ? -prod : prod)) & 8191;
}

TG721::TStep TG721::Predict() const {
    TStep s{};
    int sezi = 0;
    for (int n = 0; n < 6; ++n)
        sezi += FMult(B[n], DQ[n]);
    sezi = Wrap16(sezi);
    const int sei = Wrap16(sezi + FMult(A[0], SR[0]) + FMult(A[1], SR[1]));
    s.Sez = sezi >> 1;
    s.Se = sei >> 1;
    s.Y = ScaleFactor();
    return s;
}

void TG721::Reconstruct(TStep& s) const {
    s.DqSign = s.I >> 3;
    // Adding logs multiplies by the scale. Index 0 stays negative whatever Y is, as Y >> 2 is at
    // most 2047, so it yields a zero difference.
    const int dql = kReconstruct[MagnitudeIndex(s.I)] + (s.Y >> 2);
    if (dql < 0) {
        s.DqMag = 0;
    } else {
        const int dex = (dql >> 7) & 15;
        const int dqt = 128 + (dql & 127);
        // A log of 700 has exponent 5 and fraction 60, giving (188 << 7) >> 9 = 47.
        s.DqMag = (dqt << 7) >> (14 - dex);
    }
    s.Sr = s.Se + (s.DqSign ? -s.DqMag : s.DqMag);
}

uint8_t TG721::Encode(int sl) {
    TStep s = Predict();
    const int d = sl - s.Se;
    const int dqm = std::abs(d);
    const int exp = dqm == 0 ? 0 : BitLength(dqm) - 1;
    // The bits below the leading one serve as the log's fraction: 100 gives exponent 6, fraction
    // 72 and log 840.
    const int dl = (exp << 7) + (((dqm << 7) >> exp) & 127);
    const int dln = dl - (s.Y >> 2);
    int mag = 0;
    while (mag < 7 && dln >= kDecision[mag])
        ++mag;
    // A zero magnitude is always sent as the negative code: the all-zero code
    // word is never produced.
    s.I = static_cast<uint8_t>(d < 0 || mag == 0 ? 15 - mag : mag);
    Reconstruct(s);
    Update(s);
    return s.I;
}

int TG721::Decode(uint8_t code) {
    TStep s = Predict();
    s.I = code & 15;
    Reconstruct(s);
    Update(s);
    return s.Sr;
}

// Needs YL from before UpdateScaleFactor. The threshold is three quarters of the size YL encodes:
// 51 for YL = 34816.
bool TG721::Transition(int dqMag) const {
    const int ylint = YL >> 15;
    const int ylfrac = (YL >> 10) & 31;
    const int thr = ylint > 9 ? 31 << 10 : (32 + ylfrac) << ylint;
    return TD == 1 && dqMag > ((thr + (thr >> 1)) >> 1);
}

void TG721::UpdateScaleFactor(const TStep& s, int magIndex) {
    int yu = s.Y + (((kW[magIndex] << 5) - s.Y) >> 5);
    yu = yu < 544 ? 544 : yu > 5120 ? 5120 : yu;
    YU = yu;
    // YL settles near 64 times yu, hence the YL >> 6 in ScaleFactor.
    YL = (YL + yu + ((-YL) >> 6)) & 524287;
}

void TG721::UpdatePoles(int pk0, bool sigpk) {
    const int pks1 = pk0 ^ PK[0];
    const int pks2 = pk0 ^ PK[1];
    int uga2 = 0;
    int uga1 = 0;
    // A zero partial signal has no useful sign, so the coefficients then only decay.
    if (!sigpk) {
        // f(A1) = 4 A1 while |A1| stays within one half, else +/-2 (just below).
        const int a1 = A[0];
        const int fa1 = (a1 > 8191 ? 8191 : a1 < -8191 ? -8191 : a1) << 2;
        const int fa = pks1 ? fa1 : -fa1;
        uga2 = ((pks2 ? -16384 : 16384) + fa) >> 7;
        uga1 = pks1 ? -192 : 192;
    }
    int a2 = Wrap16(A[1] + uga2 - (A[1] >> 7));
    a2 = a2 < -12288 ? -12288 : a2 > 12288 ? 12288 : a2;
    int a1 = Wrap16(A[0] + uga1 - (A[0] >> 8));
    // The bound on A1 depends on the new A2, so A2 is clamped first; 12288 leaves A1 within 3072
    // either way.
    const int a1ul = 15360 - a2;
    a1 = a1 < -a1ul ? -a1ul : a1 > a1ul ? a1ul : a1;
    A[1] = static_cast<int16_t>(a2);
    A[0] = static_cast<int16_t>(a1);
}

void TG721::UpdateZeros(const TStep& s) {
    for (int n = 0; n < 6; ++n) {
        int ugb = 0;
        if (s.DqMag != 0)
            ugb = (s.DqSign ^ (DQ[n] >> 10)) ? -128 : 128;
        B[n] = static_cast<int16_t>(Wrap16(B[n] + ugb - (B[n] >> 8)));
    }
}

void TG721::UpdateSpeedControl(const TStep& s, int magIndex, bool tr, bool tdp) {
    DMS += ((kF[magIndex] << 9) - DMS) >> 5;
    DML += ((kF[magIndex] << 11) - DML) >> 7;
    // DML is kept at four times the scale of DMS, hence the shift before comparing.
    const bool steady = s.Y >= 1536 && std::abs((DMS << 2) - DML) < (DML >> 3) && !tdp;
    const int ax = steady ? 0 : 1;
    AP = tr ? 256 : (AP + (((ax << 9) - AP) >> 4)) & 1023;
}

void TG721::ShiftHistory(const TStep& s, int pk0) {
    // Runs from the oldest end so that no entry is overwritten before it is copied.
    for (int n = 5; n > 0; --n)
        DQ[n] = DQ[n - 1];
    DQ[0] = ToFloat(s.DqMag, s.DqSign);
    SR[1] = SR[0];
    SR[0] = ToFloat(std::abs(s.Sr), s.Sr < 0 ? 1 : 0);
    PK[1] = PK[0];
    PK[0] = pk0;
}

void TG721::Update(const TStep& s) {
    const int magIndex = MagnitudeIndex(s.I);
    const bool tr = Transition(s.DqMag);
    const int dqsez = (s.DqSign ? -s.DqMag : s.DqMag) + s.Sez;
    const int pk0 = dqsez < 0 ? 1 : 0;

    UpdateScaleFactor(s, magIndex);
    UpdatePoles(pk0, dqsez == 0);
    UpdateZeros(s);
    // Taken from the new A2 before a transition clears it; TD then takes effect on the next
    // sample.
    const bool tdp = A[1] < -11776;
    if (tr) {
        A[0] = A[1] = 0;
        for (auto& b : B)
            b = 0;
    }
    TD = tr ? 0 : (tdp ? 1 : 0);
    UpdateSpeedControl(s, magIndex, tr, tdp);
    ShiftHistory(s, pk0);
}
