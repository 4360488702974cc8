#include "app/ui/DesktopIdentity.h"

#include <QGuiApplication>

void SetDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
}
