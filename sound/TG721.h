#pragma once

#include <cstdint>

// One G.721 (32 kbit/s ADPCM) coder state, written from the ITU-T
// recommendation in its fixed-point form, so that our stream is bit-exact with
// every other implementation of the standard. The same state serves an
// encoder or a decoder; never both, since a decoder must follow exactly one
// encoder.
class TG721 {
public:
    TG721() { Reset(); }
    void Reset();

    // Codes one 14-bit sample into a 4-bit code.
    uint8_t Encode(int sl);
    // Expands one 4-bit code into the reconstructed 14-bit signal.
    int Decode(uint8_t code);

private:
    // The values of one sample step that the state update needs.
    struct TStep {
        int Y;     // quantizer scale factor
        int Se;    // signal estimate
        int Sez;   // its zero (six-tap) part
        uint8_t I; // code
        int DqMag; // quantized difference, sign and magnitude
        int DqSign;
        int Sr; // reconstructed signal
    };

    TStep Predict() const;
    int ScaleFactor() const;
    void Reconstruct(TStep& s) const;
    void Update(const TStep& s);
    void UpdateScaleFactor(const TStep& s, int magIndex);
    void UpdatePoles(int pk0, bool sigpk);
    void UpdateZeros(const TStep& s);
    void UpdateSpeedControl(const TStep& s, int magIndex, bool tr, bool tdp);
    void ShiftHistory(const TStep& s, int pk0);
    bool Transition(int dqMag) const;

    int32_t YL;   // slow scale factor, 19 bits
    int YU;       // fast scale factor
    int DMS, DML; // short and long term averages of the code magnitude
    int AP;       // speed control
    int16_t A[2]; // pole coefficients
    int16_t B[6]; // zero coefficients
    int PK[2];    // signs of the last partial signal estimates
    int SR[2];    // last reconstructed samples, 11-bit floating form
    int DQ[6];    // last quantized differences, 11-bit floating form
    int TD;       // tone detected
};
