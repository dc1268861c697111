/*
 * Gives each error its user text at construction, by looking it up from the kind or by taking the
 * caller's own wording, and passes it to the OrvaneError base.
 */
#include "Secrets/IntegrationError.h"

namespace Orvane {

// text() is static, so it can run before the object exists. The base is initialised ahead of
// m_kind, which is why the parameter is used here and not the member.
IntegrationError::IntegrationError(Kind kind) : OrvaneError(text(kind)), m_kind(kind) {}

IntegrationError::IntegrationError(Kind kind, QString text)
    : OrvaneError(std::move(text)), m_kind(kind)
{
}

QString IntegrationError::text(Kind kind)
{
    switch (kind) {
    // No fixed wording exists for these two, so the one-argument constructor would give them an
    // empty description; their factories take the text as an argument instead.
    case Kind::accountSelection:
    case Kind::accountMismatch:
        return {};
    case Kind::superwallPermission:
        return QStringLiteral("Superwall requires data:read and access to all projects in this "
                              "organization. Project-restricted keys cannot query analytics.");
    case Kind::superwallMapping:
        return QStringLiteral("Check the Superwall organization/application IDs and confirm the "
                              "selected app mapping.");
    case Kind::keychain:
        return QStringLiteral("Couldn't read or save keys on this computer. Check the app data "
                              "folder and try again.");
    case Kind::invalid:
        return QStringLiteral("Fill in the required IDs and key.");
    case Kind::privateKey:
        return QStringLiteral("Invalid private key. Choose the original .p8 or PEM private key, "
                              "or paste its complete contents.");
    case Kind::unauthorized:
        return QStringLiteral("Credentials rejected. Check the key ID, issuer/team/client ID and "
                              "matching key. The key may be expired or revoked.");
    case Kind::role:
        return QStringLiteral("Access denied. Check the API user's role and this key's "
                              "permissions.");
    case Kind::expired:
        return QStringLiteral("The key or token has expired. Create a new key and reconnect.");
    case Kind::unavailable:
        return QStringLiteral("The service could not be reached or is temporarily unavailable. "
                              "Try again.");
    case Kind::project:
        return QStringLiteral("This key cannot access that project or account. Check the ID and "
                              "permissions.");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // checks enum switches can point out a new kind that has no text.
    return {};
}

} // namespace Orvane
