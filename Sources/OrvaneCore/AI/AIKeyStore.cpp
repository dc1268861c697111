#include "AI/AIKeyStore.h"

#include "Secrets/SecretStore.h"

#include <QProcessEnvironment>
#include <QStringDecoder>

namespace Orvane {

namespace {

std::optional<QString> strictUTF8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

AIKeyStore AIKeyStore::shared()
{
    AIKeyStore store;
    store.read = [](const QString &account) -> std::optional<QByteArray> {
        try {
            return SecretStore().readWithoutInteraction(account);
        } catch (...) {
            return std::nullopt;
        }
    };
    store.write = [](const QByteArray &data, const QString &account) {
        try {
            SecretStore().writeIntegration(data, account);
        } catch (...) {
        }
    };
    store.remove = [](const QString &account) {
        try {
            SecretStore().deleteIntegration(account);
        } catch (...) {
        }
    };
    store.environment = &AIKeyStore::processEnvironment;
    return store;
}

std::map<QString, QString> AIKeyStore::processEnvironment()
{
    std::map<QString, QString> variables;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys())
        variables[name] = environment.value(name);
    return variables;
}

std::optional<std::pair<QString, AIKeySource>> AIKeyStore::lookup(AIProviderID provider) const
{
    if (read) {
        if (const std::optional<QByteArray> bytes = read(provider.keychainAccount())) {
            const std::optional<QString> text = strictUTF8(*bytes);
            if (text && !text->isEmpty())
                return std::pair(*text, AIKeySource::Keychain);
        }
    }
    if (!environment)
        return std::nullopt;
    const std::map<QString, QString> variables = environment();
    for (const QString &name : provider.environmentVariables()) {
        const auto found = variables.find(name);
        if (found == variables.end())
            continue;
        const QString value = found->second.trimmed();
        if (!value.isEmpty())
            return std::pair(value, AIKeySource::Environment);
    }
    return std::nullopt;
}

std::optional<QString> AIKeyStore::key(AIProviderID provider) const
{
    if (auto found = lookup(provider))
        return found->first;
    return std::nullopt;
}

std::optional<AIKeySource> AIKeyStore::source(AIProviderID provider) const
{
    if (auto found = lookup(provider))
        return found->second;
    return std::nullopt;
}

void AIKeyStore::save(const std::optional<QString> &key, AIProviderID provider) const
{
    const QString trimmed = key.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        if (remove)
            remove(provider.keychainAccount());
    } else if (write) {
        write(trimmed.toUtf8(), provider.keychainAccount());
    }
}

std::map<QString, QString> AIKeyStore::connectionEnvironment() const
{
    std::map<QString, QString> result;
    if (!environment)
        return result;
    const std::map<QString, QString> variables = environment();
    for (AIProviderID provider : AIProviderID::allCases()) {
        for (const QString &name : provider.environmentVariables()) {
            const auto found = variables.find(name);
            if (found != variables.end())
                result.emplace(name, found->second);
        }
    }
    return result;
}

} // namespace Orvane
