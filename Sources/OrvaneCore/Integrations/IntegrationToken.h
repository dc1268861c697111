#pragma once

#include "Secrets/IntegrationSecrets.h"
#include "Secrets/IntegrationProvider.h"

#include <QByteArray>
#include <QString>

namespace Orvane {

// The ES256 JSON Web Tokens that App Store Connect (as the bearer) and Apple Ads (as the OAuth
// client secret) take, signed with the account's P-256 key.
namespace IntegrationToken {

inline constexpr qint64 lifetimeSeconds = 900;

// Signed for `provider` (asc or apple_ads) from the field map, issued at `issuedAt` (seconds
// since 1970). Throws IntegrationError::privateKey() when private_key_pem holds no P-256 key.
QString jwt(const IntegrationFieldMap &values, IntegrationProvider provider, qint64 issuedAt);

// The raw 64-byte r‖s ECDSA P-256 SHA-256 signature of `input`; throws privateKey() likewise.
QByteArray signES256(const QString &privateKeyPem, const QByteArray &input);

QByteArray base64url(const QByteArray &bytes);

} // namespace IntegrationToken

} // namespace Orvane
