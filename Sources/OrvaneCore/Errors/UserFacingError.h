#pragma once

#include <QNetworkReply>
#include <QString>

#include <exception>
#include <optional>

namespace Orvane {

// A failure as the user reads it: a short title, what went wrong, what to do, and for
// unrecognised failures a cleaned one-line technical detail. Built from raw error text (the
// engine's error JSON, tools' free text, any message at hand) or from a thrown error; never
// shows links, user paths, key-like tokens or registered secret values from the raw text.
struct UserFacingError {
    QString title;
    QString why;
    QString fix;
    std::optional<QString> detail;

    bool operator==(const UserFacingError &) const = default;

    // `why` and `fix`, each when not empty, joined by one space.
    QString message() const;

    // From raw error text; always gives a value.
    static UserFacingError fromRaw(const QString &raw);
    // From any thrown error; always gives a value.
    static UserFacingError from(const std::exception &error);
    // From the error in flight, for `catch (...)`; a non-standard exception reads as unknown.
    static UserFacingError from(const std::exception_ptr &error);
    // From a network layer's failure code: a cancelled load, a timed-out load, or unreachable.
    static UserFacingError fromNetworkError(QNetworkReply::NetworkError code);
};

} // namespace Orvane
