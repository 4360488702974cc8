#pragma once
// Helpers of the window tests: clicks, waiting with a generous deadline, and a message box
// handler that records every box.
#include "common/MessageBoxSeam.h"

#include "ScriptedSeams.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QWidget>

#include <functional>
#include <vector>

namespace uitest {

inline void Click(QWidget* target, QPoint pos) {
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, pos);
}

inline void Drain() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Processes events until `done` holds or 10 s have passed; returns `done()`.
inline bool WaitUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline bool ShowAndActivate(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, 10000);
}

// Records every message box while it lives; answers Ok, and Yes to a question.
class RecordedBoxes : public testsupport::ScriptedBoxes {
public:
    RecordedBoxes() { question = MsgAnswer::Yes; }
};

} // namespace uitest
