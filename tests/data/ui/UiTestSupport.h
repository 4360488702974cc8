#pragma once
// Helpers of the window tests: input events delivered the way the window system delivers them
// (spontaneous, so that a press moves the focus), waiting with a generous deadline, and a
// message box handler that records every box.
#include "common/MessageBoxSeam.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <functional>
#include <vector>

namespace uitest {

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint pos,
                      Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons buttons =
        (type == QEvent::MouseButtonRelease) ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
}

inline void Click(QWidget* target, QPoint pos) {
    SendMouse(target, QEvent::MouseButtonPress, pos);
    SendMouse(target, QEvent::MouseButtonRelease, pos);
}

inline void DoubleClick(QWidget* target, QPoint pos) {
    Click(target, pos);
    SendMouse(target, QEvent::MouseButtonDblClick, pos);
    SendMouse(target, QEvent::MouseButtonRelease, pos);
}

inline void PressKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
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
    return WaitUntil([window] { return window->isActiveWindow(); });
}

// Records every message box while it lives and answers Ok.
class RecordedBoxes {
public:
    RecordedBoxes() {
        m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            return request.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
        });
    }
    ~RecordedBoxes() { SetMessageBoxHandler(m_previous); }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;

    std::vector<MessageBoxRequest> boxes;

private:
    MessageBoxHandler m_previous;
};

} // namespace uitest
