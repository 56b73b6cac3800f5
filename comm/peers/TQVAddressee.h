// The list's addressee: the row the user chose, and the name of the call's
// partner that its row is found by again when rows move. The registry keeps
// the row current as rows come and go; talk names the partner.
#pragma once

#include <string>

struct TQV_ADDRESSEE {
    int PartnerRow = -1;
    std::string PartnerName;

    void Reset() { *this = TQV_ADDRESSEE{}; }
};
