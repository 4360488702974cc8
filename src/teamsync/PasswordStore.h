#pragma once
// The team server's password in the desktop's secret store (through QtKeychain), under the
// program's service name and the server's key. The password is never written to a file of ours
// and never put into a message; where no secret store runs, libpq's own ~/.pgpass is the place.
//
// Thread ownership: QtKeychain keeps one queue of jobs for the process, so every call comes from
// one thread, the application's: the blocking calls spin a nested event loop until the store
// answers (the command-line program); the window uses the ones in the background.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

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
// Reads it without waiting; `done` is called on context's thread (nothing when context is gone).
void ReadPasswordInBackground(const QString& serverKey, QObject* context,
                              std::function<void(const PasswordResult&)> done);

} // namespace teamsync
