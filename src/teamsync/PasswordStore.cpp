#include "teamsync/PasswordStore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace teamsync {
namespace {

const char kService[] = "pm3200 team server";

PasswordResult Run(QKeychain::Job& job) {
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    PasswordResult r;
    r.ok = job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    if (!r.ok)
        r.error = job.errorString();
    return r;
}

} // namespace

PasswordResult ReadStoredPassword(const QString& serverKey) {
    QKeychain::ReadPasswordJob job{QString::fromLatin1(kService)};
    job.setKey(serverKey);
    PasswordResult r = Run(job);
    if (r.ok)
        r.password = job.textData().toUtf8();
    return r;
}

PasswordResult StorePassword(const QString& serverKey, const QByteArray& password) {
    QKeychain::WritePasswordJob job{QString::fromLatin1(kService)};
    job.setKey(serverKey);
    job.setTextData(QString::fromUtf8(password));
    return Run(job);
}

void StorePasswordInBackground(const QString& serverKey, const QByteArray& password) {
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
    job->setAutoDelete(true);
    job->setKey(serverKey);
    job->setTextData(QString::fromUtf8(password));
    job->start();
}

void ReadPasswordInBackground(const QString& serverKey, QObject* context,
                              std::function<void(const PasswordResult&)> done) {
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService));
    job->setAutoDelete(true);
    job->setKey(serverKey);
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done](QKeychain::Job*) {
        PasswordResult r;
        r.ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
        if (r.ok)
            r.password = job->textData().toUtf8();
        else
            r.error = job->errorString();
        done(r);
    });
    job->start();
}

PasswordResult ForgetPassword(const QString& serverKey) {
    QKeychain::DeletePasswordJob job{QString::fromLatin1(kService)};
    job.setKey(serverKey);
    return Run(job);
}

} // namespace teamsync
