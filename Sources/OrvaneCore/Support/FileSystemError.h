#pragma once

#include "Support/OrvaneError.h"

#include <QString>

#include <cerrno>
#include <cstring>

namespace Orvane {

// A file or folder operation that failed. It keeps the system's error number (0 when none is
// known), so a refused permission reads as such whatever the description says.
class FileSystemError : public OrvaneError {
public:
    explicit FileSystemError(QString description, int errorNumber = 0)
        : OrvaneError(std::move(description)), m_errorNumber(errorNumber)
    {
    }

    // "<what> <path>: <strerror(errnum)>".
    static FileSystemError fromErrno(const QString &what, const QString &path, int errnum)
    {
        return FileSystemError(what + QLatin1Char(' ') + path + QStringLiteral(": ") +
                                   QString::fromLocal8Bit(std::strerror(errnum)),
                               errnum);
    }

    int errorNumber() const { return m_errorNumber; }
    bool isPermissionDenied() const { return m_errorNumber == EACCES || m_errorNumber == EPERM; }

private:
    int m_errorNumber;
};

} // namespace Orvane
