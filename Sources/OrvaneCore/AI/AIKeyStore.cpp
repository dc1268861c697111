/*
 * Finds, saves and removes provider API keys through four replaceable functions, and hands the
 * keys it meets to the Redactor. shared() wires those functions to SecretStore and the process
 * environment. key and source both go through lookup, which tries the stored key first and then
 * the provider's variables, so the two follow the same precedence. An unset function is skipped,
 * which lets a store work with only some of them.
 */
#include "AI/AIKeyStore.h"

#include "Secrets/Redactor.h"
#include "Secrets/SecretStore.h"

#include <QProcessEnvironment>
#include <QStringDecoder>

#include <mutex>

namespace Orvane {

namespace {

// Stateless decoding reports a sequence cut off at the end as an error instead of waiting for more
// bytes. The result must be stored as a QString before hasError is asked, because decode returns a
// lazy object that converts only on assignment.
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
    // A save returns at once (the file's lock may wait on the other program); a failure reaches
    // SecretSaveFailures.
    store.write = [](const QByteArray &data, const QString &account) {
        SecretStore().writeLater(data, account);
    };
    store.remove = [](const QString &account) { SecretStore().removeLater(account); };
    store.environment = &AIKeyStore::processEnvironment;
    static std::once_flag registered;
    // The lambda runs within this call, so capturing the local store by reference is valid.
    // Threads arriving meanwhile wait until registration is done, so none gets a store before the
    // known keys are registered.
    std::call_once(registered, [&store] { store.registerKeys(); });
    return store;
}

const QStringList &AIKeyStore::keyVariables()
{
    static const QStringList names = [] {
        QStringList all;
        for (AIProviderID provider : AIProviderID::allCases())
            all += provider.environmentVariables();
        all << QStringLiteral("CODEX_API_KEY") << QStringLiteral("ANTHROPIC_AUTH_TOKEN")
            << QStringLiteral("CLAUDE_CODE_OAUTH_TOKEN");
        return all;
    }();
    return names;
}

// Stored bytes that are not valid UTF-8 are skipped. Variables are passed on exactly as set,
// whereas lookup registers the trimmed form it returns.
void AIKeyStore::registerKeys() const
{
    QStringList keys;
    if (read) {
        for (AIProviderID provider : AIProviderID::allCases()) {
            if (const std::optional<QByteArray> bytes = read(provider.keychainAccount())) {
                if (const std::optional<QString> text = strictUTF8(*bytes))
                    keys.append(*text);
            }
        }
    }
    if (environment) {
        const std::map<QString, QString> variables = environment();
        for (const QString &name : keyVariables()) {
            if (const auto found = variables.find(name); found != variables.end())
                keys.append(found->second);
        }
    }
    Redactor::registerKeys(keys);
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
            // An empty or undecodable stored key does not block the search; it continues with the
            // environment.
            if (text && !text->isEmpty()) {
                // Another program may have stored it since this one started.
                Redactor::registerKeys({*text});
                return std::pair(*text, AIKeySource::Keychain);
            }
        }
    }
    if (!environment)
        return std::nullopt;
    const std::map<QString, QString> variables = environment();
    // The provider's own order of names decides: the first variable that is not blank after
    // trimming wins.
    for (const QString &name : provider.environmentVariables()) {
        const auto found = variables.find(name);
        if (found == variables.end())
            continue;
        const QString value = found->second.trimmed();
        if (!value.isEmpty()) {
            Redactor::registerKeys({value});
            return std::pair(value, AIKeySource::Environment);
        }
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

// A key of only spaces trims to nothing and so removes the account. A real key is registered
// before it is written, so it is already known to the redactor when the write starts.
void AIKeyStore::save(const std::optional<QString> &key, AIProviderID provider) const
{
    const QString trimmed = key.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        if (remove)
            remove(provider.keychainAccount());
    } else if (write) {
        Redactor::registerKeys({trimmed});
        write(trimmed.toUtf8(), provider.keychainAccount());
    }
}

// Covers only the providers' own variables, not the three extra names in keyVariables. Values stay
// untrimmed, and a name listed by two providers is entered once, since emplace keeps the first.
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
