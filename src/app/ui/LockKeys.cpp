#include "app/ui/LockKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

LockKeyStates QueryLockKeys() {
    LockKeyStates s;
#ifdef Q_OS_WIN
    s.caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    s.num = (GetKeyState(VK_NUMLOCK) & 1) != 0;
    s.scroll = (GetKeyState(VK_SCROLL) & 1) != 0;
#endif
    return s;
}

LockKeyStates LockKeysFromX11Modifiers(quint32 modifiers) {
    constexpr quint32 kLockMask = 0x02;
    constexpr quint32 kMod2Mask = 0x10;
    LockKeyStates s;
    s.caps = (modifiers & kLockMask) != 0;
    s.num = (modifiers & kMod2Mask) != 0;
    return s;
}

LockKeyStates LockKeysFromKeyEvent(const QKeyEvent& event) {
#ifdef Q_OS_WIN
    Q_UNUSED(event);
    return QueryLockKeys();
#else
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return LockKeysFromX11Modifiers(event.nativeModifiers());
    return {};
#endif
}

LockKeyStates MergeLockKeys(LockKeyStates current, const LockKeyStates& news) {
    if (news.caps)
        current.caps = news.caps;
    if (news.num)
        current.num = news.num;
    if (news.scroll)
        current.scroll = news.scroll;
    return current;
}
