#pragma once
// The roles of the key handling that one front end offers. A front end
// without windows passes only the held keys and the ticks; the roles it
// leaves out answer as such a front end would: nothing open, nothing
// enabled, nothing done.

#include "comm/messages/IShortCutRoles.h"

#include <concepts>

// The roles one front end offers; the ones it leaves out answer "none".
class TShortCutRoles {
public:
    TShortCutRoles(IHeldKeys& keys, IUserTicks& ticks, IUserListSelection* selection = nullptr,
                   IWindowControls* windows = nullptr, ISoundControls* sound = nullptr);
    // A front end (or a test stand-in) that has every role.
    template <class TAll>
    requires std::derived_from<TAll, IHeldKeys> && std::derived_from<TAll, IUserTicks> &&
        std::derived_from<TAll, IUserListSelection> && std::derived_from<TAll, IWindowControls> &&
        std::derived_from<TAll, ISoundControls>
        TShortCutRoles(TAll& all) : TShortCutRoles(all, all, &all, &all, &all) {}

    IHeldKeys& Keys;
    IUserTicks& Ticks;
    IUserListSelection& Selection;
    IWindowControls& Windows;
    ISoundControls& Sound;
};
