#include "common/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString WriteFileAtomically(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    // Unbuffered, so that a short write (a full disk, a file size limit) is seen here: the
    // buffered device may take a short write for a complete one and commit a cut file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    const auto fail = [&file](const QString& fallback) {
        const QString error = file.errorString().isEmpty() ? fallback : file.errorString();
        file.cancelWriting();
        return error;
    };
    for (qsizetype done = 0; done < content.size();) {
        const qint64 n = file.write(content.constData() + done, content.size() - done);
        if (n <= 0)
            return fail(QStringLiteral("write error"));
        done += n;
    }
    if (file.size() != content.size())
        return fail(QStringLiteral("the file was not written completely"));
    if (!file.commit())
        return file.errorString();
    return QString();
}

bool ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray* content, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("The file does not exist."));
    if (!info.isFile())
        return fail(QStringLiteral("This is not a file."));
    if (info.size() > maxBytes)
        return fail(QStringLiteral("The file is too large (%1 bytes; at most %2 bytes are read).")
                        .arg(info.size())
                        .arg(maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (bytes.size() > maxBytes) // it grew after it was measured
        return fail(
            QStringLiteral("The file is too large (at most %1 bytes are read).").arg(maxBytes));
    if (content)
        *content = std::move(bytes);
    return true;
}
