#pragma once
// The format record lives with the devices, which need it too.
#include "platform/audio/TWaveFormat.h"
