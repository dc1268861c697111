#include "Secrets/IntegrationError.h"

#include <gtest/gtest.h>

using Orvane::IntegrationError;
using Kind = Orvane::IntegrationError::Kind;

namespace {

TEST(IntegrationError, TextCasesShowTheirPayloadUnchanged)
{
    const QString text = QStringLiteral("  Pick one of 3 accounts.\n");
    EXPECT_EQ(IntegrationError::accountSelection(text).errorDescription(), text);
    EXPECT_EQ(IntegrationError::accountMismatch(text).description(), text);
    EXPECT_EQ(IntegrationError::accountMismatch(text).kind(), Kind::accountMismatch);
}

TEST(IntegrationError, EveryOtherCaseShowsItsFixedText)
{
    const std::pair<IntegrationError, const char *> cases[] = {
        {IntegrationError::superwallPermission(),
         "Superwall requires data:read and access to all projects in this organization. "
         "Project-restricted keys cannot query analytics."},
        {IntegrationError::superwallMapping(),
         "Check the Superwall organization/application IDs and confirm the selected app mapping."},
        {IntegrationError::keychain(),
         "Couldn't read or save keys on this computer. Check the app data folder and try again."},
        {IntegrationError::invalid(), "Fill in the required IDs and key."},
        {IntegrationError::privateKey(),
         "Invalid private key. Choose the original .p8 or PEM private key, or paste its complete "
         "contents."},
        {IntegrationError::unauthorized(),
         "Credentials rejected. Check the key ID, issuer/team/client ID and matching key. The key "
         "may be expired or revoked."},
        {IntegrationError::role(),
         "Access denied. Check the API user's role and this key's permissions."},
        {IntegrationError::expired(),
         "The key or token has expired. Create a new key and reconnect."},
        {IntegrationError::unavailable(),
         "The service could not be reached or is temporarily unavailable. Try again."},
        {IntegrationError::project(),
         "This key cannot access that project or account. Check the ID and permissions."},
    };
    for (const auto &[error, text] : cases) {
        EXPECT_EQ(error.errorDescription(), QString::fromUtf8(text));
        EXPECT_STREQ(error.what(), text);
        EXPECT_EQ(IntegrationError(error.kind()).description(), error.description());
    }
}

} // namespace
