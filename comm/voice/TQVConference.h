// Conference: an owner and up to five members. Voice is not relayed: every
// participant sends its blocks to the broadcast addresses on a port of its
// own (the owner's, or the member base + its slot) and plays every other
// participant from an endpoint per slot, mixed in software.
#pragma once

#include "net/CommandBlock.h"

#include <string>

class TVoiceServices;

class TQVConference {
public:
    explicit TQVConference(TVoiceServices& voice) : Voice(voice) {}

    // Creates, joins or leaves; the password in the manager's user
    // information is the one typed for this toggle.
    void ConferenceToggle();
    // The conference action of the left button: without a password.
    void ConferenceAction();
    // The right button: while in a conference it leaves, otherwise it takes
    // the password typed in the dialog and toggles.
    void ConferenceRightButton(const std::string& typedPassword);

    void OnCreateConference(CommandBlock& block);
    void OnAddUserToConference(CommandBlock& block);
    void OnRemoveUserFromConference(CommandBlock& block);
    void OnDisposeConference(CommandBlock& block);
    // What those two words do, for a sender, once parsed; the registry's
    // news of a gone peer ends the conference with them too.
    void MemberLeft(const std::string& sender, const std::string& member, int slot);
    void Disposed(const std::string& sender, const std::string& owner);

    // A main timer step: a member silent for the watch's limit is removed
    // as its leave would remove it; a member whose owner is silent (or
    // never assigns a slot) leaves as the owner's dispose would make it.
    void CheckParticipants();

    // At exit: the owner disposes of its conference, a member leaves.
    void EndSessions();

private:
    void Create();
    void Join();
    // Stops every stream and endpoint; `announce` sends dispose or leave.
    void Leave(bool announce);
    void TakeMemberSlot(int slot, const std::string& address);
    void TakeOwnSlot(int slot, const std::string& address);
    // Stops, wakes and waits for the slot's stream, then frees the slot.
    void RemoveSlot(int slot);
    void OwnerLost();
    void RefuseWhileRinging();
    void ResetConferenceIcons();

    TVoiceServices& Voice;
};
