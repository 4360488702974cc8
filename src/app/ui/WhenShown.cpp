#include "app/ui/WhenShown.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// Watches the window's expose events; removes itself after the first that shows the window.
class ExposeWatcher : public QObject {
public:
    ExposeWatcher(QWindow* window, std::function<void()> call)
        : QObject(window), m_window(window), m_call(std::move(call)) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed())
            Fire();
        return false;
    }

    void Fire() {
        if (!m_call)
            return;
        // Queued, so that the expose event (and the first paint) is handled first.
        QMetaObject::invokeMethod(m_window, std::move(m_call), Qt::QueuedConnection);
        m_call = nullptr;
        deleteLater();
    }

private:
    QWindow* m_window;
    std::function<void()> m_call;
};

} // namespace

void WhenShown(QWidget* window, std::function<void()> call) {
    if (!window || !call)
        return;
    window->winId(); // makes sure the native window exists
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    auto* watcher = new ExposeWatcher(handle, std::move(call));
    if (handle->isExposed())
        watcher->Fire();
}
