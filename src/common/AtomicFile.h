#pragma once
// Whole-file writes and reads for the data files, the exports and the chart picture.
//
// Thread ownership: none (free functions); callers use them on the UI thread.
#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `content` atomically (a temporary file beside it, renamed
// over it when complete): either the whole new content is there or the old file is untouched.
// Returns an empty text on success, otherwise a description of the failure.
QString WriteFileAtomically(const QString& path, const QByteArray& content);

// Reads an existing file whole. Never creates a file. Fails (with a description in `error`)
// when the file does not exist, is no regular file, cannot be read, or is larger than maxBytes.
bool ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray* content, QString* error);
