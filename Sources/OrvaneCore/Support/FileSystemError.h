#pragma once

#include "Support/OrvaneError.h"

#include <QString>

#include <cstring>

namespace Orvane {

// A file or folder operation that failed; the description names the operation, the path and
// the system's reason.
class FileSystemError final : public OrvaneError {
public:
    using OrvaneError::OrvaneError;

    // "<what> <path>: <strerror(errnum)>".
    static FileSystemError fromErrno(const QString &what, const QString &path, int errnum)
    {
        return FileSystemError(what + QLatin1Char(' ') + path + QStringLiteral(": ") +
                               QString::fromLocal8Bit(std::strerror(errnum)));
    }
};

} // namespace Orvane
