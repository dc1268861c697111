#pragma once

#include "AI/AIProviderID.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace Orvane {

// Where a provider's key was found.
enum class AIKeySource { Keychain, Environment };

// The providers' API keys: one stored in the secret file wins over the environment variables.
// Holds only functions, so every call reads afresh; any thread may call it.
struct AIKeyStore {
    using Read = std::function<std::optional<QByteArray>(const QString &account)>;
    using Write = std::function<void(const QByteArray &data, const QString &account)>;
    using Remove = std::function<void(const QString &account)>;
    using Environment = std::function<std::map<QString, QString>()>;

    Read read;
    Write write;
    Remove remove;
    Environment environment;

    // Read failures count as nothing stored; writes return at once and a failure goes to
    // SecretSaveFailures. The first call of the
    // process registers every key it holds with the redactor (`registerKeys`).
    static AIKeyStore shared();

    std::optional<QString> key(AIProviderID provider) const;
    std::optional<AIKeySource> source(AIProviderID provider) const;
    // Trims the key; a missing or blank one removes the account.
    void save(const std::optional<QString> &key, AIProviderID provider) const;
    // The key variables the process was started with, for child processes; never the keys
    // stored in the secret file.
    std::map<QString, QString> connectionEnvironment() const;

    static std::map<QString, QString> processEnvironment();

    // Every variable that may hold an AI key or token: the providers' and the command-line
    // tools' own.
    static const QStringList &keyVariables();
    // Hands every key this store holds, each provider's stored one and every key variable of
    // its environment, to the redactor, so no text shown, logged or sent carries one. A key
    // found, saved or read later is registered then too.
    void registerKeys() const;

private:
    std::optional<std::pair<QString, AIKeySource>> lookup(AIProviderID provider) const;
};

} // namespace Orvane
