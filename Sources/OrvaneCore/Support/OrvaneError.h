#pragma once

#include <QString>

#include <exception>

namespace Orvane {

// The one base of the errors this system throws: each carries its own user text as its
// description, which screens show through UserFacingError.
class OrvaneError : public std::exception {
public:
    explicit OrvaneError(QString description)
        : m_description(std::move(description)), m_utf8(m_description.toUtf8()) {}

    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

} // namespace Orvane
