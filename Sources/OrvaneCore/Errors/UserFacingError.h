#pragma once

#include "Support/NetworkFailure.h"
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace Orvane {

// A failure as the user reads it: title, what went wrong, what to do and, for unrecognised
// failures, a cleaned one-line detail. Never shows links, user paths or secrets of the raw text.
struct UserFacingError {
    QString title;
    QString why;
    QString fix;
    std::optional<QString> detail;

    bool operator==(const UserFacingError &) const = default;

    // `why` and `fix`, each when not empty, joined by one space.
    QString message() const;
    // The same failure as a screen that only reads shows it: the advice about a change that
    // may already have been submitted is left out, as such a screen submits none.
    UserFacingError forReading() const;

    // From raw error text: the engine's error JSON by its code, anything else by its phrases.
    static UserFacingError fromRaw(const QString &raw);
    // The same, except for an entry the engine refused (VALIDATION_FAILED): that shows the
    // engine's own reason, which names the entry, and its hint, under the code's title. For
    // screens whose records the engine checks, where the reason is what the user can act on.
    static UserFacingError fromRawWithReason(const QString &raw);
    static UserFacingError from(const std::exception &error);
    // A non-standard exception reads as unknown.
    static UserFacingError from(const std::exception_ptr &error);
    // A cancelled load reads as stopped, a timed-out one as slow, one the network module
    // couldn't be loaded for as a reinstall, any other as unreachable.
    static UserFacingError fromNetworkError(NetworkFailure code);

    // The thrown error's own text, which stores keep and views word through fromRaw: an
    // OrvaneError's description, any other standard exception's text, and "Something went
    // wrong." for anything else or no error at all.
    static QString describe(const std::exception_ptr &failure);
    static QString describe(const std::exception &error);
    // The failure's own words, for a text shown as it stands: a coded tool failure's message and
    // hint (its description is error JSON, for the wording above), any other error's description.
    static QString ownWords(const std::exception_ptr &failure);
    // Our own errors are written for the user and shown as they stand when not empty; anything
    // else as its worded message (the title when the message is empty).
    static QString ownTextOrMessage(const std::exception_ptr &failure);

    // Whether doing the same again may succeed: false for what the engine refuses as it
    // stands (input it rejects, an app or item that does not exist, a missing permission,
    // sign-in or agreement), true for anything else.
    static bool retryCanHelp(const QString &raw);

    // The engine error codes that have texts of their own, in table order.
    static QStringList tableCodes();
};

} // namespace Orvane
