#pragma once

#include "Support/FileSystemError.h"

#include <QByteArray>
#include <QString>

namespace Orvane {

// A file that could not be created, written, flushed or put in place; the description says
// which step failed and why.
class PrivateFileError final : public FileSystemError {
public:
    using FileSystemError::FileSystemError;
};

// Files only their owner may read, never readable by others even for a moment: they are born
// with mode 0600 (whatever the umask) before a byte is written.
class PrivateFile final {
public:
    PrivateFile() = delete;

    struct Temporary {
        int descriptor = -1; // open for writing; the caller closes it
        QString path;
    };

    // Creates a new empty file in `directory` named `prefix` plus a random suffix, exclusively
    // (never an existing file or link) and with mode exactly 0600. Throws PrivateFileError.
    static Temporary createTemporary(const QString &directory, const QString &prefix);

    // Replaces `path` with `bytes` in one step: a private temporary file beside it
    // (".<name>.XXXXXX") is written, flushed and renamed over the path, then the folder is
    // flushed. On failure the old file stays and the temporary file is removed. Throws
    // PrivateFileError.
    static void writeAtomically(const QString &path, const QByteArray &bytes);

    // Deletes the temporary files of `path` that writers killed mid-write left behind (they
    // may hold secrets since replaced). Only under the file's lock, when no writer owns one.
    static void removeTemporaries(const QString &path);
};

} // namespace Orvane
