// The list's addressee: the row the user chose, and the partner of a call
// with its name and quality. The registry keeps its row current as rows
// come and go; talk sets and reads the partner.
#pragma once

#include <cstdint>
#include <string>

struct TQV_ADDRESSEE {
    int PartnerRow = -1;
    std::string PartnerAddress;
    uint8_t PartnerQuality = 0;
    std::string PartnerName;

    void Reset() { *this = TQV_ADDRESSEE{}; }
};
