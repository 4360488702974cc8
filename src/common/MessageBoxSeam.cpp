#include "common/MessageBoxSeam.h"

#include <QDebug>
#include <utility>

namespace {
MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}
} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

MsgAnswer ShowMessageBox(const MessageBoxRequest& request) {
    if (Handler())
        return Handler()(request);
    qDebug().noquote() << "message box:" << request.caption << "|" << request.text;
    return request.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
}
