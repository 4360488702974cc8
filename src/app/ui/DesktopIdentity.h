#pragma once
// How the desktop knows the program's windows: the desktop entry's id (the Wayland app id) and
// the X11 window class, which the entry names in StartupWMClass. Without them a dock shows the
// running program as a second icon beside its launcher.
#include <QString>

inline constexpr char kDesktopId[] = "org.pm3200.Pm3200";
// The class Qt gives the windows on X11: the application name, the program's file name.
inline constexpr char kWindowClass[] = "pm3200";

// Sets the desktop entry's id on the application; call after the QApplication exists.
void SetDesktopIdentity();
