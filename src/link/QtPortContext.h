#pragma once
// The port's event context on a Qt object's thread: the port's calls into its owner run as
// queued calls in that object's event loop.
//
// Thread ownership: created and destroyed on the receiver's thread; Post (through the port) from
// any thread. The context ends when it is destroyed or when its receiver is destroyed, whichever
// comes first; calls still queued then are dropped by Qt or find their period ended.
//
// Thread sanitizer: Qt is not instrumented, so every call Qt carries across threads (the posted
// call, the watch on the receiver's destruction) is queued while holding one process-wide
// hand-over mutex, and takes that mutex before it reads what it carries.
#include "serial/PortEventContext.h"

#include <QMetaObject>

class QObject;

class QtPortContext final : public serial::PortEventContext {
public:
    explicit QtPortContext(QObject* receiver);
    ~QtPortContext() override;

private:
    void Queue(std::function<void()> call) override;

    // Alive while the context has not ended: its destruction ends the context first (and waits
    // for a Queue in progress), so a raw pointer serves.
    QObject* const m_receiver;
    QMetaObject::Connection m_watch;
};
