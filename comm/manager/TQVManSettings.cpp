// The manager's view of the user's settings.
#include "comm/manager/TQVMan.h"

#include "settings/TQVSettingsRepository.h"

std::string TQVMan::SoundPath(SoundSlot slot) const {
    if (!Repository)
        return std::string();
    return Repository->SoundFiles.Path[static_cast<size_t>(slot)];
}

bool TQVMan::SoundsDisabled() const {
    return Repository && Repository->DisableSoundMessages;
}

std::string TQVMan::LanguageFile() const {
    return Repository ? Repository->Language : std::string();
}

void TQVMan::SetSoundsDisabled(bool disabled) {
    // Without a repository the choice is dropped, and SoundsDisabled() goes on answering false.
    if (!Repository)
        return;
    Repository->DisableSoundMessages = disabled;
    // The flag itself sits in the repository, not in Record; Record is passed along because a save
    // covers both.
    Repository->SaveSettings(Record);
}

void TQVMan::SaveManagerState() {
    if (Repository)
        Repository->SaveManagerState(StateByte(State()));
}
