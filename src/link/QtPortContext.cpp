#include "link/QtPortContext.h"

#include <QObject>
#include <mutex>

namespace {

// Never destroyed: a posted call may still be dropped while static objects are destroyed at exit.
std::mutex& HandOverMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// Marks the moment a call carried by Qt begins to read what it carries (see the header).
void EnterHandOver() {
    const std::lock_guard lock(HandOverMutex());
}

} // namespace

QtPortContext::QtPortContext(QObject* receiver) : m_receiver(receiver) {
    if (!receiver)
        return;
    const std::lock_guard handOver(HandOverMutex());
    m_watch = QObject::connect(receiver, &QObject::destroyed, [this](QObject*) {
        EnterHandOver();
        EndDeliveries();
    });
}

QtPortContext::~QtPortContext() {
    EndDeliveries();
    QObject::disconnect(m_watch);
}

void QtPortContext::Queue(std::function<void()> call) {
    QObject* receiver = m_receiver;
    if (!receiver)
        return;
    const std::lock_guard handOver(HandOverMutex());
    QMetaObject::invokeMethod(
        receiver,
        [call = std::move(call)] {
            EnterHandOver();
            call();
        },
        Qt::QueuedConnection);
}
