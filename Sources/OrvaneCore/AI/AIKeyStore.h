#pragma once

#include "AI/AIProviderID.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace Orvane {

// Where a provider's key was found.
enum class AIKeySource { Keychain, Environment };

// Finds, saves and removes the providers' API keys: a key stored in the secret file wins over
// the provider's environment variables. Holds four functions and nothing else, so every call
// reads the file and the environment afresh; any thread may call it.
struct AIKeyStore {
    using Read = std::function<std::optional<QByteArray>(const QString &account)>;
    using Write = std::function<void(const QByteArray &data, const QString &account)>;
    using Remove = std::function<void(const QString &account)>;
    using Environment = std::function<std::map<QString, QString>()>;

    Read read;
    Write write;
    Remove remove;
    Environment environment;

    // Over the shared secret file and the process environment; failures read as nothing
    // stored, failed writes are silent.
    static AIKeyStore shared();

    // The usable key, or none.
    std::optional<QString> key(AIProviderID provider) const;
    // Where that key comes from, or none when there is no key.
    std::optional<AIKeySource> source(AIProviderID provider) const;
    // Stores the trimmed key, or removes the account when it is missing or blank.
    void save(const std::optional<QString> &key, AIProviderID provider) const;
    // The key variables the process was started with, to hand to child processes; never
    // the keys stored in the secret file.
    std::map<QString, QString> connectionEnvironment() const;

    // The process environment as a map.
    static std::map<QString, QString> processEnvironment();

private:
    std::optional<std::pair<QString, AIKeySource>> lookup(AIProviderID provider) const;
};

} // namespace Orvane
