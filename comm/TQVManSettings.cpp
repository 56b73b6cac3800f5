// The manager's view of the user's settings.
#include "comm/TQVMan.h"

std::string TQVMan::SoundPath(SoundSlot) const { return std::string(); }

bool TQVMan::SoundsDisabled() const { return false; }
