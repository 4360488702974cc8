#pragma once
// Whole-file writes and reads for the data files, the exports and the chart picture.
//
// Thread ownership: none (free functions); callers use them on the UI thread.
#include "base/Outcome.h"

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `content` atomically (a temporary file beside it, renamed
// over it when complete): either the whole new content is there or the old file is untouched.
// A failure's detail is the system's description of what went wrong.
Outcome WriteFileAtomically(const QString& path, const QByteArray& content);

// Reads an existing file whole into `content` (left alone on failure). Never creates a file.
// Fails when the file does not exist (NotFound), is no regular file (NotRegularFile), is larger
// than maxBytes (TooLarge) or cannot be read (PermissionDenied, Io).
Outcome ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray* content);
