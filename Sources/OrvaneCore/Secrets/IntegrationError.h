/*
 * Pairs a kind that code can branch on with the text a user reads. Errors are meant to be built
 * through the named factories: two of them require a text, because text() has none for their
 * kinds, and the others use the fixed one. The kind stays in this class, while the text lives in
 * the base.
 */
#pragma once

#include "Support/OrvaneError.h"

#include <QString>

namespace Orvane {

// The one error of the account integrations (credential checks, live account checks); its
// description is the user text, shown unchanged by the integration screens.
class IntegrationError final : public OrvaneError {
public:
    // Scoped, so the enumerators can share their names with the factories below. A new kind also
    // needs a case in text(), or its description is empty.
    enum class Kind {
        accountSelection,
        accountMismatch,
        superwallPermission,
        superwallMapping,
        keychain,
        invalid,
        privateKey,
        unauthorized,
        role,
        expired,
        unavailable,
        project,
    };

    // Explicit, so a bare Kind never turns into an error unnoticed; the factories without a text
    // therefore name the type in their return.
    explicit IntegrationError(Kind kind);
    IntegrationError(Kind kind, QString text);

    static IntegrationError accountSelection(QString text)
    {
        return {Kind::accountSelection, std::move(text)};
    }
    static IntegrationError accountMismatch(QString text)
    {
        return {Kind::accountMismatch, std::move(text)};
    }
    static IntegrationError superwallPermission()
    {
        return IntegrationError(Kind::superwallPermission);
    }
    static IntegrationError superwallMapping() { return IntegrationError(Kind::superwallMapping); }
    static IntegrationError keychain() { return IntegrationError(Kind::keychain); }
    static IntegrationError invalid() { return IntegrationError(Kind::invalid); }
    static IntegrationError privateKey() { return IntegrationError(Kind::privateKey); }
    static IntegrationError unauthorized() { return IntegrationError(Kind::unauthorized); }
    static IntegrationError role() { return IntegrationError(Kind::role); }
    static IntegrationError expired() { return IntegrationError(Kind::expired); }
    static IntegrationError unavailable() { return IntegrationError(Kind::unavailable); }
    static IntegrationError project() { return IntegrationError(Kind::project); }

    Kind kind() const { return m_kind; }
    const QString &errorDescription() const { return description(); }

    // Empty for the two cases that carry their own text.
    static QString text(Kind kind);

private:
    // Kept apart from the text because the two-argument constructor accepts any wording for any
    // kind, so the text can't identify the kind.
    Kind m_kind;
};

} // namespace Orvane
