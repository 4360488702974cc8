#pragma once
// The team server's password in the desktop's secret store (through QtKeychain), under the
// program's service name and the server's key. The password is never written to a file of ours
// and never put into a message; where no secret store runs, libpq's own ~/.pgpass is the place.
//
// Thread ownership: any thread with an event loop it may spin (each call runs a nested loop
// until the store answers); one call at a time per thread.
#include <QByteArray>
#include <QString>

namespace teamsync {

struct PasswordResult {
    bool ok = false;
    QByteArray password; // empty when none is stored
    QString error;       // why the store could not be used (no password in it)
};

PasswordResult ReadStoredPassword(const QString& serverKey);
PasswordResult StorePassword(const QString& serverKey, const QByteArray& password);
PasswordResult ForgetPassword(const QString& serverKey);
// Hands the password to the secret store without waiting (the window's thread); the job ends on
// its own.
void StorePasswordInBackground(const QString& serverKey, const QByteArray& password);

} // namespace teamsync
