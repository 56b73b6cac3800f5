#pragma once

#include <bit>
#include <cstdint>

// One G.721 (32 kbit/s ADPCM) coder state, written from the ITU-T
// recommendation in its fixed-point form, so that our stream is bit-exact with
// every other implementation of the standard. The same state serves an
// encoder or a decoder; never both, since a decoder must follow exactly one
// encoder.
//
// Every step is inline (forced: at -O2 the compiler would keep the larger
// ones as calls): the block loops copy the state into a local object, so the
// compiler keeps it in registers for a whole block instead of writing it
// back after every sample (stores through the byte-sized output could
// otherwise alias it). What one sample needs from the one before is kept
// short: the six zero products, which need only the quantized differences,
// run four at a time in vector registers (the compiler's generic vectors:
// SSE2 on x86-64, NEON on ARM, scalar elsewhere); the two pole products,
// which wait for the reconstructed signal, run in scalars, so the vectors
// never wait for it; the encoder's quantizer compares with thresholds that
// follow from the scale alone. The decoder, whose codes are known ahead,
// is bound by how much it does rather than by what waits for what, so it
// looks its quantized differences up instead.
#define QV_G721_INLINE inline __attribute__((always_inline))

// The quantized difference of the coder below by its log (the
// reconstruction level plus a quarter of the scale, plus one; 0 for any
// negative log), with its floating form: magnitude in bits 0-14, exponent in
// bits 16-19, mantissa in bits 24-29.
struct G721DqTable {
    static constexpr int Logs = 2 + 425 + 8191 / 4;
    uint32_t Entry[Logs];
};

constexpr G721DqTable MakeG721DqTable() {
    G721DqTable t{};
    t.Entry[0] = 32u << 24; // zero: mantissa 1.0, exponent 0
    for (int log = 0; log + 1 < G721DqTable::Logs; ++log) {
        const int dex = (log >> 7) & 15;
        const int dqt = 128 + (log & 127);
        // A scale factor never goes above 5120, so neither does the log
        // above 1705 nor the exponent above 13; the entries beyond are
        // there only to keep every index inside the table.
        const int mag = dex <= 14 ? (dqt << 7) >> (14 - dex) : 32767;
        const int exp = 32 - std::countl_zero(static_cast<unsigned>(mag));
        const int mant = (mag << 6) >> exp;
        t.Entry[log + 1] = static_cast<uint32_t>(mag | (exp << 16) | (mant << 24));
    }
    return t;
}

inline constexpr G721DqTable G721DqTableValue = MakeG721DqTable();

class TG721 {
public:
    TG721() { Reset(); }
    void Reset();

    // Codes one 14-bit sample into a 4-bit code.
    uint8_t Encode(int sl);
    // Expands one 4-bit code into the reconstructed 14-bit signal.
    int Decode(uint8_t code);

private:
    using TLanes = int32_t __attribute__((vector_size(16)));
    using TULanes = uint32_t __attribute__((vector_size(16)));
    using TFloatLanes = float __attribute__((vector_size(16)));
    using TShortLanes = int16_t __attribute__((vector_size(16)));

    // The values of one sample step that the state update needs.
    struct TStep {
        int Y;     // quantizer scale factor
        int Se;    // signal estimate
        int Sez;   // its zero (six-tap) part
        uint8_t I; // code
        int Mag;   // its magnitude index
        int DqMag; // quantized difference, sign and magnitude
        int DqSign;
        int DqExp; // the magnitude's floating form
        int DqMant;
        int Sr; // reconstructed signal
    };

    // The recommendation's 11-bit floating form of one history value, in its
    // three fields.
    struct TFloat {
        int Sign; // 0 or 1
        int Exp;  // 4 bits
        int Mant; // 6 bits, 32 for zero
    };

    // Quantizer decision levels (log2 of the normalised difference, 7
    // fraction bits): a magnitude index counts the levels at or below the
    // input.
    static constexpr int DecisionLevels[7] = {-124, 80, 178, 246, 300, 349, 400};
    // Reconstruction levels by magnitude index; the first stands for minus
    // infinity.
    static constexpr int ReconstructTable[8] = {-2048, 4, 135, 213, 273, 323, 373, 425};
    // The levels of the magnitudes 1 to 7 in 9 bits each, from bit 0 up.
    static constexpr uint64_t PackedLevels = [] {
        uint64_t packed = 0;
        for (int mag = 1; mag < 8; ++mag)
            packed |= static_cast<uint64_t>(ReconstructTable[mag]) << (9 * (mag - 1));
        return packed;
    }();
    // The quantized difference by its log (see G721DqTable).
    static constexpr const G721DqTable& DqTable = G721DqTableValue;
    // Scale factor multipliers and speed control weights by magnitude index.
    static constexpr int WTable[8] = {-12, 18, 41, 64, 112, 198, 355, 1122};
    static constexpr int FTable[8] = {0, 0, 0, 1, 1, 1, 3, 7};

    // Bits needed for v (0 for 0), without the zero test std::bit_width
    // makes; v is below 2^30 here.
    static int BitLength(int v) {
        return 31 - std::countl_zero((static_cast<unsigned>(v) << 1) | 1u);
    }
    // Sign handling in arithmetic rather than branches: the signs of speech
    // samples and differences are random, and a mispredicted branch costs more
    // than the whole multiply. `negative` is 0 or 1.
    static int Negate(int v, int negative) { return (v ^ -negative) + negative; }
    static int SignBit(int v) { return static_cast<int>(static_cast<unsigned>(v) >> 31); }
    static int Abs(int v) { return Negate(v, SignBit(v)); }
    static int Wrap16(int v) { return static_cast<int16_t>(v); }
    static TLanes Wrap16(TLanes v) { return (v << 16) >> 16; }
    // 15 - code for the negative codes 8..15, which is code ^ 15 there.
    static int MagnitudeIndex(uint8_t code) { return code ^ (-(code >> 3) & 15); }
    static TFloat ToFloat(int mag, int sign);
    static TLanes FMult(TLanes an, TLanes signMask, TLanes exp, TLanes mant);
    static int PoleProduct(int an, const TFloat& sr);

    TStep Predict() const;
    int ScaleFactor() const;
    template <bool Looked> QV_G721_INLINE void Reconstruct(TStep& s) const;
    template <bool Looked> QV_G721_INLINE void Update(const TStep& s);
    void UpdateScaleFactor(const TStep& s, int magIndex);
    void UpdatePoles(int pk0, bool sigpk);
    void UpdateZeros(const TStep& s);
    void UpdateSpeedControl(const TStep& s, int magIndex, bool tr, bool tdp);
    template <bool Looked> QV_G721_INLINE void ShiftHistory(const TStep& s, int pk0);
    bool Transition(int dqMag) const;

    int32_t YL;   // slow scale factor, 19 bits
    int YU;       // fast scale factor
    int DMS, DML; // short and long term averages of the code magnitude
    int AP;       // speed control
    int PK[2];    // signs of the last partial signal estimates
    int TD;       // tone detected
    // The zero part of the predictor in two rows of four lanes: the
    // coefficients B1..B4 and B5, B6 (16-bit values; the last two lanes
    // take no part and hold whatever the updates leave there), and beside
    // each the floating form of the quantized difference DQ1..DQ6 it
    // multiplies. Signs are kept as lane masks (0 or -1). The pole part, A1
    // and A2 with the reconstructed samples SR1 and SR2, is kept apart in
    // scalars: each new sample feeds it at once, and a vector that held it
    // would make the whole zero part wait for every sample.
    int A1, A2;
    TFloat Sr1, Sr2;
    TLanes CoefLo, CoefHi;
    TLanes SignLo, SignHi;
    TLanes ExpLo, ExpHi;
    TLanes MantLo, MantHi;
};

QV_G721_INLINE void TG721::Reset() {
    YL = 34816;
    YU = 544;
    DMS = DML = AP = 0;
    PK[0] = PK[1] = 0;
    TD = 0;
    A1 = A2 = 0;
    Sr1 = Sr2 = {0, 0, 32}; // zero: mantissa 1.0, exponent 0
    CoefLo = CoefHi = TLanes{};
    SignLo = SignHi = TLanes{};
    ExpLo = ExpHi = TLanes{};
    MantLo = MantHi = TLanes{} + 32; // zero: mantissa 1.0, exponent 0
}

QV_G721_INLINE TG721::TFloat TG721::ToFloat(int mag, int sign) {
    const int exp = BitLength(mag);
    return {sign, exp, ((mag << 6) >> exp) | ((mag == 0) << 5)};
}

// Four products of a predictor coefficient and a floating-form value, in the
// recommendation's own truncations. The coefficient's magnitude (13 bits)
// converts to a float exactly, whose exponent and top mantissa bits are the
// recommendation's exponent and 6-bit mantissa. The 8-bit mantissa product
// is then scaled by 2^(exp - 19) through its float exponent: exact, and the
// truncating conversion back drops the fraction as the recommendation's
// right shift does.
QV_G721_INLINE TG721::TLanes TG721::FMult(TLanes an, TLanes signMask, TLanes exp, TLanes mant) {
    const TLanes quarter = an >> 2;
    const TLanes quarterSign = quarter >> 31;
    const TLanes anMag = ((quarter ^ quarterSign) - quarterSign) & 8191;
    const TLanes bits = reinterpret_cast<TLanes>(__builtin_convertvector(anMag, TFloatLanes));
    const TLanes anExp =
        (reinterpret_cast<TLanes>(reinterpret_cast<TULanes>(bits) >> 23) - 126) & (anMag != 0);
    const TLanes anMant = ((bits >> 18) & 31) | 32;
    // Both factors fit 16 bits, so one 16-bit multiply per lane will do.
    const TLanes product = reinterpret_cast<TLanes>(reinterpret_cast<TShortLanes>(mant) *
                                                    reinterpret_cast<TShortLanes>(anMant));
    const TLanes wMant = (product + 48) >> 4;
    const TLanes scale = (exp + anExp - 19) << 23;
    const TFloatLanes scaled = reinterpret_cast<TFloatLanes>(
        reinterpret_cast<TLanes>(__builtin_convertvector(wMant, TFloatLanes)) + scale);
    const TLanes wMag = __builtin_convertvector(scaled, TLanes) & 32767;
    const TLanes negative = signMask ^ (an >> 31);
    return (wMag ^ negative) - negative;
}

// The same product for one pole, in integers: the coefficient's exponent
// and 6-bit mantissa, then the 8-bit mantissa product shifted into place.
QV_G721_INLINE int TG721::PoleProduct(int an, const TFloat& sr) {
    const int anMag = Abs(an >> 2) & 8191;
    const int anExp = BitLength(anMag);
    const int anMant = anMag == 0 ? 32 : (anMag << 6) >> anExp;
    const uint64_t wMant = static_cast<unsigned>((sr.Mant * anMant + 48) >> 4);
    const int wMag = static_cast<int>((wMant << (sr.Exp + anExp)) >> 19) & 32767;
    return Negate(wMag, sr.Sign ^ SignBit(an));
}

QV_G721_INLINE int TG721::ScaleFactor() const {
    const int al = AP >= 256 ? 64 : AP >> 2;
    const int yl6 = YL >> 6;
    const int dif = YU - yl6;
    // The product is truncated towards zero: a negative one is rounded up
    // by adding 63 before the shift.
    const int prod = (dif * al + ((dif >> 31) & 63)) >> 6;
    return (yl6 + prod) & 8191;
}

QV_G721_INLINE TG721::TStep TG721::Predict() const {
    TStep s{};
    const TLanes lo = FMult(CoefLo, SignLo, ExpLo, MantLo);
    const TLanes hi = FMult(CoefHi, SignHi, ExpHi, MantHi);
    // Lanes 0 and 1 of the high row are B5 and B6.
    const TLanes zeros = lo + __builtin_shufflevector(hi, TLanes{}, 0, 1, 4, 4);
    const TLanes pairs = zeros + __builtin_shufflevector(zeros, zeros, 2, 3, 0, 1);
    const int sezi = Wrap16(pairs[0] + pairs[1]);
    const int sei = Wrap16(sezi + PoleProduct(A1, Sr1) + PoleProduct(A2, Sr2));
    s.Sez = sezi >> 1;
    s.Se = sei >> 1;
    s.Y = ScaleFactor();
    return s;
}

// The decoder looks the quantized difference up, in fewer steps; the
// encoder works it out, since the table's extra load would lengthen the
// path from one sample's difference to the next (the code it quantizes
// waits for the signal estimate, which waits for this).
template <bool Looked> QV_G721_INLINE void TG721::Reconstruct(TStep& s) const {
    s.DqSign = s.I >> 3;
    if constexpr (Looked) {
        const int dql = ReconstructTable[s.Mag] + (s.Y >> 2);
        // A negative log, the zero magnitude, takes the table's first entry.
        const uint32_t dq = DqTable.Entry[(dql + 1) & ~(dql >> 31)];
        s.DqMag = static_cast<int>(dq & 32767);
        s.DqExp = static_cast<int>((dq >> 16) & 15);
        s.DqMant = static_cast<int>(dq >> 24);
    } else {
        // The level comes from the bits of one constant rather than a load
        // (a shift is quicker than the cache), and the zero magnitude, whose
        // level stands for minus infinity, is masked out: no branch, and no
        // shift ever goes negative.
        const int keep = -static_cast<int>(s.Mag != 0);
        const int level = static_cast<int>((PackedLevels >> ((s.Mag * 9 - 9) & 63)) & 511);
        const int log = (level + (s.Y >> 2)) & keep;
        const int dex = (log >> 7) & 15;
        const int dqt = 128 + (log & 127);
        s.DqMag = ((dqt << 7) >> (14 - dex)) & keep;
    }
    s.Sr = s.Se + Negate(s.DqMag, s.DqSign);
}

QV_G721_INLINE uint8_t TG721::Encode(int sl) {
    TStep s = Predict();
    const int d = sl - s.Se;
    const int dqm = Abs(d);
    // The recommendation compares the log of the difference, less the
    // scale, with the decision levels. The log only grows with the
    // difference, so each comparison is one of the difference with the
    // smallest one whose log reaches the level: thresholds that depend on
    // the scale alone, ready before the signal estimate is, which keeps the
    // logarithm off the path from one sample to the next.
    const int y4 = s.Y >> 2;
    const auto reaches = [&](int level) {
        const int l = level + y4;
        const int threshold = l <= 0 ? 0 : (((128 + (l & 127)) << (l >> 7)) + 127) >> 7;
        return dqm >= threshold;
    };
    const int mag = reaches(DecisionLevels[0]) + reaches(DecisionLevels[1]) +
                    reaches(DecisionLevels[2]) + reaches(DecisionLevels[3]) +
                    reaches(DecisionLevels[4]) + reaches(DecisionLevels[5]) +
                    reaches(DecisionLevels[6]);
    // A zero magnitude is always sent as the negative code: the all-zero code
    // word is never produced.
    const int negative = SignBit(d) | (mag == 0);
    s.I = static_cast<uint8_t>(mag ^ (-negative & 15));
    s.Mag = mag;
    Reconstruct<false>(s);
    Update<false>(s);
    return s.I;
}

QV_G721_INLINE int TG721::Decode(uint8_t code) {
    TStep s = Predict();
    s.I = code & 15;
    s.Mag = MagnitudeIndex(s.I);
    Reconstruct<true>(s);
    Update<true>(s);
    return s.Sr;
}

QV_G721_INLINE bool TG721::Transition(int dqMag) const {
    const int ylint = YL >> 15;
    const int ylfrac = (YL >> 10) & 31;
    const int thr = ylint > 9 ? 31 << 10 : (32 + ylfrac) << ylint;
    return TD == 1 && dqMag > ((thr + (thr >> 1)) >> 1);
}

QV_G721_INLINE void TG721::UpdateScaleFactor(const TStep& s, int magIndex) {
    int yu = s.Y + (((WTable[magIndex] << 5) - s.Y) >> 5);
    yu = yu < 544 ? 544 : yu > 5120 ? 5120 : yu;
    YU = yu;
    YL = (YL + yu + ((-YL) >> 6)) & 524287;
}

QV_G721_INLINE void TG721::UpdatePoles(int pk0, bool sigpk) {
    const int oldA1 = A1;
    const int oldA2 = A2;
    const int pks1 = pk0 ^ PK[0];
    const int pks2 = pk0 ^ PK[1];
    int uga2 = 0;
    int uga1 = 0;
    if (!sigpk) {
        // f(A1) = 4 A1 while |A1| stays within one half, else +/-2 (just below).
        const int fa1 = (oldA1 > 8191 ? 8191 : oldA1 < -8191 ? -8191 : oldA1) << 2;
        const int fa = Negate(fa1, pks1 ^ 1);
        uga2 = (Negate(16384, pks2) + fa) >> 7;
        uga1 = Negate(192, pks1);
    }
    int a2 = Wrap16(oldA2 + uga2 - (oldA2 >> 7));
    a2 = a2 < -12288 ? -12288 : a2 > 12288 ? 12288 : a2;
    int a1 = Wrap16(oldA1 + uga1 - (oldA1 >> 8));
    const int a1ul = 15360 - a2;
    a1 = a1 < -a1ul ? -a1ul : a1 > a1ul ? a1ul : a1;
    A1 = a1;
    A2 = a2;
}

// The zero coefficients move by 1/128 towards the sign agreement of the new
// difference with each older one.
QV_G721_INLINE void TG721::UpdateZeros(const TStep& s) {
    const TLanes newSign = TLanes{} - s.DqSign;
    const TLanes moves = TLanes{} - (s.DqMag != 0);
    const TLanes lo = newSign ^ SignLo;
    const TLanes hi = newSign ^ SignHi;
    const TLanes ugbLo = ((128 ^ lo) - lo) & moves;
    const TLanes ugbHi = ((128 ^ hi) - hi) & moves;
    CoefLo = Wrap16(CoefLo + ugbLo - (CoefLo >> 8));
    CoefHi = Wrap16(CoefHi + ugbHi - (CoefHi >> 8));
}

QV_G721_INLINE void TG721::UpdateSpeedControl(const TStep& s, int magIndex, bool tr, bool tdp) {
    DMS += ((FTable[magIndex] << 9) - DMS) >> 5;
    DML += ((FTable[magIndex] << 11) - DML) >> 7;
    const bool steady = (s.Y >= 1536) & (Abs((DMS << 2) - DML) < (DML >> 3)) & !tdp;
    const int ax = steady ? 0 : 1;
    AP = tr ? 256 : (AP + (((ax << 9) - AP) >> 4)) & 1023;
}

// The newest difference enters lane 0 of the low row and the newest sample
// SR1; everything else moves one place on.
template <bool Looked> QV_G721_INLINE void TG721::ShiftHistory(const TStep& s, int pk0) {
    const TFloat dq = Looked ? TFloat{s.DqSign, s.DqExp, s.DqMant} : ToFloat(s.DqMag, s.DqSign);
    const auto shift = [](TLanes& lo, TLanes& hi, int newDq) {
        // Two single-register moves each (SSE2 has no general two-register
        // shuffle): lanes 2 and 3 of the high row take any value.
        hi = __builtin_shufflevector(lo, hi, 3, 4, 3, 5);
        const TLanes rotated = __builtin_shufflevector(lo, lo, 3, 0, 1, 2);
        lo = __builtin_shufflevector(rotated, TLanes{newDq, 0, 0, 0}, 4, 1, 2, 3);
    };
    shift(SignLo, SignHi, -dq.Sign);
    shift(ExpLo, ExpHi, dq.Exp);
    shift(MantLo, MantHi, dq.Mant);
    Sr2 = Sr1;
    Sr1 = ToFloat(Abs(s.Sr), SignBit(s.Sr));
    PK[1] = PK[0];
    PK[0] = pk0;
}

template <bool Looked> QV_G721_INLINE void TG721::Update(const TStep& s) {
    const int magIndex = s.Mag;
    const bool tr = Transition(s.DqMag);
    const int dqsez = Negate(s.DqMag, s.DqSign) + s.Sez;
    const int pk0 = SignBit(dqsez);

    UpdateScaleFactor(s, magIndex);
    UpdatePoles(pk0, dqsez == 0);
    UpdateZeros(s);
    const bool tdp = A2 < -11776;
    if (tr) {
        CoefLo = CoefHi = TLanes{};
        A1 = A2 = 0;
    }
    TD = tr ? 0 : (tdp ? 1 : 0);
    UpdateSpeedControl(s, magIndex, tr, tdp);
    ShiftHistory<Looked>(s, pk0);
}
