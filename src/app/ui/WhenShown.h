#pragma once
// Runs a call once a top-level widget is on the screen: when its native window is first
// exposed (at once when it already is). UI thread only.
#include <functional>

class QWidget;

// `call` runs on the UI thread, at most once, from the event loop; nothing when `window` is
// destroyed before it is shown.
void WhenShown(QWidget* window, std::function<void()> call);
