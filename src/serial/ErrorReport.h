#pragma once
// The error report box of the serial port: caption "Application Error", stop icon, OK.
#include "common/MessageBoxSeam.h"

#include <QString>

namespace serial {

// "WARNING:  <operation> Failed with the following error: \n<message>\nPort: <port>\n"
QString ErrorReportText(const QString& operation, const QString& message, int portNumber);

MessageBoxRequest ErrorReportRequest(const char* operation, int errorNumber, int portNumber);

} // namespace serial
