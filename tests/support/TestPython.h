#pragma once
// The python3 the tests read workbooks with.
#include <QString>

namespace testsupport {

// The first python3 on the PATH that has openpyxl; empty when there is none. Looked up once.
QString PythonWithOpenpyxl();

} // namespace testsupport
