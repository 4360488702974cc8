#include "common/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

FailureKind KindOf(QFileDevice::FileError error) {
    return error == QFileDevice::PermissionsError ? FailureKind::PermissionDenied : FailureKind::Io;
}

} // namespace

Outcome WriteFileAtomically(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    // Unbuffered, so that a short write (a full disk, a file size limit) is seen here: the
    // buffered device may take a short write for a complete one and commit a cut file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Outcome::Failure(KindOf(file.error()), file.errorString());
    const auto fail = [&file](const QString& fallback) {
        const QString error = file.errorString().isEmpty() ? fallback : file.errorString();
        const FailureKind kind = KindOf(file.error());
        file.cancelWriting();
        return Outcome::Failure(kind, error);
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
        return Outcome::Failure(KindOf(file.error()), file.errorString());
    return Outcome::Success();
}

Outcome ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray* content) {
    const QFileInfo info(path);
    if (!info.exists())
        return Outcome::Failure(FailureKind::NotFound, QStringLiteral("The file does not exist."));
    if (!info.isFile())
        return Outcome::Failure(FailureKind::NotRegularFile, QStringLiteral("This is not a file."));
    if (info.size() > maxBytes)
        return Outcome::Failure(
            FailureKind::TooLarge,
            QStringLiteral("The file is too large (%1 bytes; at most %2 bytes are read).")
                .arg(info.size())
                .arg(maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::Failure(KindOf(file.error()), file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Outcome::Failure(KindOf(file.error()), file.errorString());
    if (bytes.size() > maxBytes) // it grew after it was measured
        return Outcome::Failure(
            FailureKind::TooLarge,
            QStringLiteral("The file is too large (at most %1 bytes are read).").arg(maxBytes));
    if (content)
        *content = std::move(bytes);
    return Outcome::Success();
}
