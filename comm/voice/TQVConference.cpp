#include "comm/voice/TQVConference.h"

#include "comm/manager/TQVMan.h"
#include "comm/peers/Md5Hex.h"
#include "comm/peers/PeerIcons.h"
#include "comm/voice/TVoiceServices.h"
#include "net/ManagerState.h"
#include "net/VoiceCommands.h"

using MS = ManagerState;
namespace VC = VoiceCommands;

namespace {

constexpr int OwnerIcon = 3;
constexpr int MemberIcon = 4;

std::string TextAfterWord(const CommandBlock& block) {
    return std::string(block.PayloadText());
}

} // namespace

void TQVConference::ConferenceAction() {
    Voice.Man.SetConferencePassword({});
    ConferenceToggle();
}

void TQVConference::ConferenceRightButton(const std::string& typedPassword) {
    if (Voice.Controls.State().ConferenceDown) {
        ConferenceToggle();
        Voice.Controls.Change([](TVoiceActionState& s) { s.ConferenceDown = false; });
        return;
    }
    Voice.Man.SetConferencePassword(typedPassword);
    Voice.Controls.Change([](TVoiceActionState& s) { s.ConferenceDown = true; });
    ConferenceToggle();
}

void TQVConference::ConferenceToggle() {
    // A disabled action does nothing: a call or radio holds the voice path.
    if (!Voice.Controls.State().ConferenceEnabled)
        return;
    // A ringing call keeps the talk button and its automatic answer: the
    // conference waits until the call is answered or gone.
    if (!Voice.InState({MS::Idle, MS::Absent, MS::Autoresponding, MS::ConferenceOwner,
                        MS::ConferenceMember})) {
        RefuseWhileRinging();
        return;
    }
    Voice.Controls.ToggleForConference();
    if (Voice.InState({MS::Absent, MS::Autoresponding})) {
        Voice.SetState(MS::Idle);
        Voice.ComeBack(false);
    }
    if (Voice.State() == MS::Idle) {
        if (Voice.Link.ConferenceExists)
            Join();
        else
            Create();
        return;
    }
    if (Voice.InState({MS::ConferenceOwner, MS::ConferenceMember}))
        Leave(true);
}

void TQVConference::RefuseWhileRinging() {
    // ConferenceRightButton raises the button before it toggles, so a refusal has to lower it
    // again.
    Voice.Controls.Change([](TVoiceActionState& s) { s.ConferenceDown = false; });
    // The status bar keeps saying why: the call that rings.
    const std::string& text = Voice.Man.StatusBar().PermanentStatusText();
    if (!text.empty())
        Voice.TemporaryText(text);
}

void TQVConference::Create() {
    TQVMan& man = Voice.Man;
    Voice.SetState(MS::ConferenceOwner);
    Voice.Controls.Change([](TVoiceActionState& s) { s.ConferenceDown = true; });
    Voice.Engine.ApplyQuality(man.Settings().TalkQualityFlags, MS::ConferenceOwner);
    Voice.Engine.SelectOutputDevice(static_cast<unsigned>(man.Settings().ConferenceOutSoundDevice));
    Voice.Engine.OpenConferenceOutput();
    Voice.CreateVoiceEndpoint(Voice.Ports.ConferenceOwner);
    std::string text = Voice.QualityText(man.Settings().TalkQualityFlags);
    Voice.PermanentText(text);
    Voice.Tray(OwnerIcon, text);
    const std::string& password = man.ConferencePassword();
    Voice.SendToAll(VC::BuildCreateConference(man.Net().PrimaryAddress(),
                                              password.empty() ? "" : Md5Hex(password),
                                              man.Settings().TalkQualityFlags));
    Voice.Engine.SelectInputDevice(static_cast<unsigned>(man.Settings().ConferenceInSoundDevice));
    Voice.Engine.StartCaptureStream();
}

void TQVConference::Join() {
    TQVMan& man = Voice.Man;
    TVoiceLink& a = Voice.Link;
    if (!a.ConferenceDigest.empty() && a.ConferenceDigest != Md5Hex(man.ConferencePassword())) {
        Voice.Controls.ToggleForConference();
        Voice.Controls.Change([](TVoiceActionState& s) { s.ConferenceDown = false; });
        return;
    }
    Voice.SetState(MS::ConferenceMember);
    Voice.Controls.Change([](TVoiceActionState& s) { s.ConferenceDown = true; });
    Voice.Tray(MemberIcon, man.MainCaption());
    Voice.Engine.ApplyQuality(a.ConferenceQuality, MS::ConferenceMember);
    Voice.Engine.SelectOutputDevice(static_cast<unsigned>(man.Settings().ConferenceOutSoundDevice));
    Voice.Engine.OpenConferenceOutput();
    std::string text = Voice.QualityText(a.ConferenceQuality);
    Voice.PermanentText(text);
    Voice.Tray(MemberIcon, text);
    // Capture starts with our own slot assignment; an owner that never
    // gives one is gone.
    Voice.Watch.Watch(TVoiceWatch::JoinStream);
    Voice.SendTo(a.OwnerAddress, VC::BuildJoinConference(man.Net().PrimaryAddress()));
}

void TQVConference::Leave(bool announce) {
    TQVMan& man = Voice.Man;
    TVoiceLink& a = Voice.Link;
    const bool owner = Voice.State() == MS::ConferenceOwner;
    Voice.Watch.ForgetAll();
    // The slot threads wait for datagrams in short steps that look at their
    // stop flags: no wake-up datagram is needed, and none can be lost.
    Voice.Engine.StopAllMemberStreams();
    Voice.Engine.WaitMemberStreams();
    if (Voice.Engine.CaptureRunning())
        Voice.StopCapturing();
    Voice.DestroyMemberEndpoints();
    a.ClearSlots();
    if (owner) {
        if (announce)
            Voice.SendToAll(VC::BuildDisposeConference(man.Net().PrimaryAddress()));
        ResetConferenceIcons();
    } else if (announce) {
        Voice.SendToAll(VC::BuildLeaveConference(man.Net().PrimaryAddress(), a.ConferenceSlotByte));
    }
    a.ConferenceSlotByte = TVoiceServices::NoSlot;
    Voice.DestroyVoiceEndpoint();
    Voice.SetState(MS::Idle);
    Voice.Controls.Change([](TVoiceActionState& s) { s.ConferenceDown = false; });
    Voice.PermanentText(std::string());
    Voice.TrayIdle();
}

// Takes the member icon off every row but keeps a highlight: MemberIcon + HighlightOffset becomes
// HighlightOffset alone. Rows with another icon, the owner's included, are left as they are.
void TQVConference::ResetConferenceIcons() {
    TUserListModel& list = Voice.Man.UserList();
    for (int i = 0; i < list.Count(); ++i) {
        int icon = list.Row(i).Icon;
        if (icon == MemberIcon)
            list.SetIcon(i, 0);
        else if (icon == MemberIcon + PeerIcons::HighlightOffset)
            list.SetIcon(i, PeerIcons::HighlightOffset);
    }
}

void TQVConference::CheckParticipants() {
    TVoiceLink& a = Voice.Link;
    if (Voice.State() == MS::ConferenceMember) {
        const int own = a.ConferenceSlotByte;
        if (Voice.Watch.Silent(TVoiceWatch::JoinStream) ||
            (own < TVoiceServices::SlotCount && Voice.Watch.Silent(own))) {
            OwnerLost();
            return;
        }
    } else if (Voice.State() != MS::ConferenceOwner) {
        return;
    }
    for (int i = 0; i < TVoiceServices::SlotCount; ++i) {
        if (!a.SlotUsed[i] || !Voice.Watch.Silent(i))
            continue;
        // As if the member had left; it cannot hear a word from us.
        const std::string address = a.MemberSlots[i];
        Voice.Man.SetRowIcon(std::nullopt, address, 0);
        RemoveSlot(i);
        Voice.TemporaryText(Voice.LostText(address));
    }
}

void TQVConference::OwnerLost() {
    TQVMan& man = Voice.Man;
    TVoiceLink& a = Voice.Link;
    const std::string owner = a.OwnerAddress;
    // Left as the user would leave: an owner that is alive but whose voice
    // is lost frees our slot. Without a slot there is nothing to free.
    if (a.ConferenceSlotByte < TVoiceServices::SlotCount)
        Voice.SendToAll(VC::BuildLeaveConference(man.Net().PrimaryAddress(), a.ConferenceSlotByte));
    if (owner.empty()) {
        Leave(false);
        Voice.Controls.Change(
            [](TVoiceActionState& s) { s.TalkEnabled = s.RadioEnabled = s.OptionsEnabled = true; });
    } else {
        // As if the owner had disposed of the conference.
        Disposed(owner, owner);
    }
    Voice.PermanentText(owner.empty() ? Voice.Texts.ConnectionLost : Voice.LostText(owner));
}

void TQVConference::EndSessions() {
    // In other states nothing happens, so the call needs no check of the state beforehand.
    if (Voice.InState({MS::ConferenceOwner, MS::ConferenceMember}))
        Leave(true);
}

void TQVConference::OnCreateConference(CommandBlock& block) {
    auto c = VC::ParseCreateConference(TextAfterWord(block));
    if (!c)
        return;
    TQVMan& man = Voice.Man;
    TVoiceLink& a = Voice.Link;
    const std::string sender(block.SenderText());
    // Our own owner may announce its conference again. Nobody else takes the
    // place of an owner that is still there, and while we are a member not
    // even of one that is gone: dispose and assignments are believed from it.
    const bool again = c->Owner == a.OwnerAddress && a.FromOwner(sender);
    if (!again && (a.ConferenceOwnerLive() ||
                   (Voice.State() == MS::ConferenceMember && !a.OwnerAddress.empty())))
        return;
    // An announcement comes from the owner it names; a host with two
    // addresses names its first and may send from the other, which is
    // believed only while the named address is no peer of its own.
    const bool fromNamed = sender == c->Owner;
    if (!again && !fromNamed && man.Users().count(c->Owner) != 0)
        return;
    if (!again)
        a.OwnerSource = fromNamed ? std::string() : sender.substr(0, VC::OwnerAddressMax);
    a.OwnerAddress = c->Owner;
    a.ConferenceDigest = c->Digest;
    a.ConferenceQuality = c->Quality;
    a.ConferenceExists = true;
    man.SetRowIcon(std::nullopt, sender, OwnerIcon);
}

void TQVConference::OnAddUserToConference(CommandBlock& block) {
    auto m = VC::ParseAddUser(TextAfterWord(block));
    if (!m)
        return;
    TQVMan& man = Voice.Man;
    TVoiceLink& a = Voice.Link;
    const std::string sender(block.SenderText());
    // A slot assignment is the owner's word: from anyone else it does not
    // even change an icon.
    if (m->Slot && Voice.State() != MS::ConferenceOwner && !a.OwnerAddress.empty() &&
        !a.FromOwner(sender))
        return;
    man.SetRowIcon(std::nullopt, m->Address, MemberIcon);
    if (Voice.State() == MS::ConferenceOwner) {
        if (sender.size() > VC::MemberAddressMax)
            return;
        // A member that asks again (its assignment was lost, or a forger
        // repeats itself) gets the slot it holds: one address, one slot.
        int slot = 0;
        const bool held = a.FindSlot(sender, slot) && a.SlotUsed[slot];
        if (!held)
            slot = a.FindFreeSlot();
        if (slot < 0) {
            Voice.SendTo(sender, VC::BuildSlotAssignment(sender, -1));
            return;
        }
        for (int i = 0; i < TVoiceServices::SlotCount; ++i)
            if (a.SlotUsed[i] && i != slot)
                Voice.SendTo(sender, VC::BuildSlotAssignment(a.MemberSlots[i], i));
        // The others heard of a held slot when it was given: the repeat is
        // answered to its sender alone (within what that address may be
        // answered), so that repeated joins never become broadcasts.
        if (held) {
            // Its stream and its silence watch go on as they were.
            Voice.SendTo(sender, VC::BuildSlotAssignment(sender, slot));
            return;
        }
        Voice.SendToAll(VC::BuildSlotAssignment(sender, slot));
        a.TakeSlot(slot, sender);
        Voice.CreateMemberEndpoint(slot, Voice.Ports.ConferenceMemberBase + slot);
        Voice.Engine.StartMemberStream(static_cast<uint8_t>(slot));
        Voice.Watch.Watch(slot);
        return;
    }
    // Assignments come from the owner only, and each slot is filled once.
    if (Voice.State() != MS::ConferenceMember || !m->Slot || !a.FromOwner(sender))
        return;
    const int slot = *m->Slot;
    const bool waiting = a.ConferenceSlotByte == TVoiceServices::NoSlot;
    if (slot == -1) {
        if (!waiting)
            return;
        Voice.Watch.ForgetAll();
        Voice.Engine.WaitMemberStreams();
        Voice.SetState(MS::Idle);
        Voice.Controls.Change([](TVoiceActionState& s) {
            s.ConferenceDown = false;
            s.TalkEnabled = s.RadioEnabled = s.OptionsEnabled = true;
        });
        Voice.PermanentText(std::string());
        Voice.TrayIdle();
        return;
    }
    if (a.SlotUsed[slot])
        return;
    if (m->Address == man.Net().PrimaryAddress()) {
        if (waiting)
            TakeOwnSlot(slot, m->Address);
        return;
    }
    TakeMemberSlot(slot, m->Address);
}

void TQVConference::TakeMemberSlot(int slot, const std::string& address) {
    Voice.Link.TakeSlot(slot, address);
    Voice.CreateMemberEndpoint(slot, Voice.Ports.ConferenceMemberBase + slot);
    Voice.Engine.StartMemberStream(static_cast<uint8_t>(slot));
    Voice.Watch.Watch(slot);
}

void TQVConference::TakeOwnSlot(int slot, const std::string& address) {
    TQVMan& man = Voice.Man;
    // The owner's voice plays on our own slot.
    Voice.CreateMemberEndpoint(slot, Voice.Ports.ConferenceOwner);
    Voice.Link.TakeSlot(slot, address);
    Voice.CreateVoiceEndpoint(Voice.Ports.ConferenceMemberBase + slot);
    Voice.Link.ConferenceSlotByte = static_cast<uint8_t>(slot);
    Voice.Engine.StartMemberStream(static_cast<uint8_t>(slot));
    // Our own slot carries the owner's voice.
    Voice.Watch.Forget(TVoiceWatch::JoinStream);
    Voice.Watch.Watch(slot);
    Voice.Engine.SelectInputDevice(static_cast<unsigned>(man.Settings().ConferenceInSoundDevice));
    Voice.Engine.StartCaptureStream();
}

void TQVConference::OnRemoveUserFromConference(CommandBlock& block) {
    auto m = VC::ParseRemoveUser(TextAfterWord(block));
    if (m)
        MemberLeft(std::string(block.SenderText()), m->Address, *m->Slot);
}

void TQVConference::MemberLeft(const std::string& sender, const std::string& member, int slot) {
    TQVMan& man = Voice.Man;
    TVoiceLink& a = Voice.Link;
    // A member leaves by itself, or its owner tells; a third host cannot
    // take anyone out of a conference.
    if (sender != member && !a.FromOwner(sender))
        return;
    man.SetRowIcon(std::nullopt, member, 0);
    if (!Voice.InState({MS::ConferenceOwner, MS::ConferenceMember}))
        return;
    // Only the member that holds the slot frees it; our own slot carries
    // the owner's voice and goes only with the conference.
    if (!a.SlotUsed[slot] || a.MemberSlots[slot] != member ||
        (Voice.State() == MS::ConferenceMember && slot == a.ConferenceSlotByte))
        return;
    RemoveSlot(slot);
}

void TQVConference::RemoveSlot(int slot) {
    Voice.Watch.Forget(slot);
    Voice.Engine.StopMemberStream(static_cast<uint8_t>(slot));
    Voice.Engine.WaitMemberStream(static_cast<uint8_t>(slot));
    Voice.Link.ReleaseSlot(slot);
    Voice.DestroyMemberEndpoint(slot);
}

void TQVConference::OnDisposeConference(CommandBlock& block) {
    auto owner = VC::ParseDisposeConference(TextAfterWord(block));
    if (owner)
        Disposed(std::string(block.SenderText()), *owner);
}

void TQVConference::Disposed(const std::string& sender, const std::string& owner) {
    TQVMan& man = Voice.Man;
    TVoiceLink& a = Voice.Link;
    // Only an owner ends its conference: the dispose names the owner we know
    // of and comes from one of its addresses, or, when we know none, comes
    // from the address it names. Any other owner's changes only its icon.
    const bool ours =
        a.OwnerAddress.empty() ? sender == owner : a.FromOwner(sender) && a.FromOwner(owner);
    if (!ours && sender != owner)
        return;
    const bool member = Voice.State() == MS::ConferenceMember;
    if (ours) {
        Voice.Link.ConferenceExists = false;
        a.OwnerAddress.clear();
        a.OwnerSource.clear();
        if (member) {
            Leave(false);
            Voice.Controls.Change([](TVoiceActionState& s) {
                s.TalkEnabled = s.RadioEnabled = s.OptionsEnabled = true;
                s.ConferenceDown = false;
            });
        }
    }
    man.SetRowIcon(std::nullopt, owner, 0);
    ResetConferenceIcons();
    if (Voice.State() == MS::Idle) {
        Voice.PermanentText(std::string());
        Voice.TrayIdle();
    }
}
