#include "serial/ErrorReport.h"

#include "serial/SerialDevice.h"

namespace serial {

QString ErrorReportText(const QString& operation, const QString& message, int portNumber) {
    // One pass over the template, so a "%1" inside the message stays as it is; no length limit.
    return QStringLiteral("WARNING:  %1 Failed with the following error: \n%2\nPort: %3\n")
        .arg(operation, message, QString::number(portNumber));
}

MessageBoxRequest ErrorReportRequest(const char* operation, int errorNumber, int portNumber) {
    MessageBoxRequest request;
    request.text =
        ErrorReportText(QString::fromLatin1(operation), ErrorText(errorNumber), portNumber);
    request.caption = QStringLiteral("Application Error");
    request.buttons = MsgButtons::Ok;
    request.icon = MsgIcon::Stop;
    request.owner = nullptr;
    return request;
}

} // namespace serial
