#pragma once

#include "Integrations/IntegrationValidator.h"
#include "Secrets/IntegrationCredentialStore.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace Orvane {

// The developer self-check of the credential hand-over, in three runs with one token (a UUID
// text): the application seeds a disposable credential, the agent checks that it reaches the
// engine environment it builds, the application cleans up. Everything happens in the secret
// file's account "integration.verification." + token, never in the user's own credentials.
class IntegrationVerification final {
public:
    IntegrationVerification() = delete;

    // Receives each result line (without its line feed); by default standard output.
    using Output = std::function<void(const QString &line)>;

    // Stored as the RevenueCat secret key of the namespace; never a real credential.
    static QString marker();
    static QString account(const QString &token);

    // A store whose every provider reads and writes the namespace account. Throws
    // IntegrationError::invalid() when the token is not a UUID.
    static IntegrationCredentialStore store(const QString &token);

    // The application's half: the live checks refuse made-up keys (their outcome is printed),
    // then the marker is saved and read back. `request` stands in for the network in tests.
    static QCoro::Task<bool> seed(QString token, Output output = {},
                                  IntegrationValidator::Request request = {});
    // The agent's half: prints "agent-keychain-handover: OK" when the marker reached the engine
    // environment, else the "skipped" line.
    static bool check(const QString &token, Output output = {});
    // The application's clean-up: removes the namespace and proves it gone.
    static bool cleanUp(const QString &token);
};

} // namespace Orvane
