#pragma once

#include "sound/TWaveFormat.h"

// Asks the default output device whether it would accept a format, without
// opening anything. The audio backends implement it.
class TWaveOutQuery {
public:
    virtual ~TWaveOutQuery() = default;
    virtual bool SupportsFormat(const TWaveFormat& format) const = 0;
};
