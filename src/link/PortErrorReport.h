#pragma once
// The box that tells the user of a failed port operation: caption "Application Error", a stop
// icon, OK, no owner window.
#include "common/MessageBoxSeam.h"
#include "serial/CComPort.h"

#include <QString>

// "WARNING:  <operation> Failed with the following error: \n<message>\nPort: <port>\n"
QString ErrorReportText(const QString& operation, const QString& message, int portNumber);

// The box for an error the port reported. The port number is always 0: this program never
// numbers its ports.
MessageBoxRequest ErrorReportRequest(const PortError& error);
