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

    // The thrown error's own description (any standard exception's text), or `unknown` for
    // anything else or no error at all.
    static QString describe(const std::exception_ptr &failure,
                            const QString &unknown = QStringLiteral("Something went wrong."))
    {
        if (!failure)
            return unknown;
        try {
            std::rethrow_exception(failure);
        } catch (const OrvaneError &error) {
            return error.description();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        } catch (...) {
        }
        return unknown;
    }

private:
    QString m_description;
    QByteArray m_utf8;
};

} // namespace Orvane
