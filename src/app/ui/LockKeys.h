#pragma once
// The states of Caps Lock, Num Lock and Scroll Lock for the status bar indicators.
//
// Qt has no portable query of these states. On Windows they are asked of the system; under X11
// (the "xcb" platform) Caps Lock and Num Lock are read from the modifier state that every key
// event carries (Lock and Mod2, Num Lock's usual modifier); Scroll Lock has no modifier there.
// A state that cannot be known stays unknown, and the indicator says so by showing its text
// dimmed instead of pretending the key is on or off.
#include <QtGlobal>
#include <optional>

class QKeyEvent;

struct LockKeyStates {
    std::optional<bool> caps;
    std::optional<bool> num;
    std::optional<bool> scroll;
    bool operator==(const LockKeyStates&) const = default;
};

// The states the system reports now (Windows); unknown elsewhere.
LockKeyStates QueryLockKeys();

// The states in an X11 modifier mask: Caps Lock from Lock (0x02), Num Lock from Mod2 (0x10).
LockKeyStates LockKeysFromX11Modifiers(quint32 modifiers);

// The states a key event reveals on the running platform (nothing on platforms that carry no
// such state in their key events).
LockKeyStates LockKeysFromKeyEvent(const QKeyEvent& event);

// `current` with the known states of `news` taken over.
LockKeyStates MergeLockKeys(LockKeyStates current, const LockKeyStates& news);
