#include "link/PortErrorReport.h"

QString ErrorReportText(const QString& operation, const QString& message, int portNumber) {
    // One pass over the template, so a "%1" inside the message stays as it is; no length limit.
    return QStringLiteral("WARNING:  %1 Failed with the following error: \n%2\nPort: %3\n")
        .arg(operation, message, QString::number(portNumber));
}

MessageBoxRequest ErrorReportRequest(const PortError& error) {
    MessageBoxRequest request;
    request.text = ErrorReportText(QString::fromLatin1(error.operation),
                                   QString::fromStdString(SystemErrorText(error.systemError)), 0);
    request.caption = QStringLiteral("Application Error");
    request.buttons = MsgButtons::Ok;
    request.icon = MsgIcon::Stop;
    request.owner = nullptr;
    return request;
}
