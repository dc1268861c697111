#include "Secrets/Redactor.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace Orvane::Redactor {

namespace {

const QString credentialReplacement = QStringLiteral("[REDACTED]");
const QString keyReplacement = QStringLiteral("[key]");

struct Registry {
    std::mutex lock;
    std::set<QString> values;
    std::set<QString> keys;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

// Each thread keeps its own compiled patterns, so matching never shares regex state.
struct Patterns {
    // A PEM private-key block through the nearest END marker, whatever the key algorithm word.
    QRegularExpression privateKeyBlock{
        QStringLiteral("-----BEGIN [A-Z ]*PRIVATE KEY-----.*?-----END [A-Z ]*PRIVATE KEY-----"),
        QRegularExpression::DotMatchesEverythingOption};
    // A compact JSON Web Token: "eyJ" begins the Base64url of every JSON object header.
    QRegularExpression webToken{
        QStringLiteral("\\beyJ[A-Za-z0-9_-]{8,}\\.[A-Za-z0-9_-]{8,}\\.[A-Za-z0-9_-]{8,}\\b")};
    // RevenueCat secret API keys start with "sk_".
    QRegularExpression revenueCatKey{QStringLiteral("\\bsk_[A-Za-z0-9_-]+"),
                                     QRegularExpression::CaseInsensitiveOption};
    std::vector<QRegularExpression> aiKeys{
        QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])sk-[A-Za-z0-9_\\-]{6,}")),
        QRegularExpression(QStringLiteral("AIza[A-Za-z0-9_\\-]{20,}")),
        QRegularExpression(QStringLiteral("bearer\\s+[A-Za-z0-9._\\-]{8,}"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    QRegularExpression providedKey{QStringLiteral("(api key provided:\\s*)\\S+"),
                                   QRegularExpression::CaseInsensitiveOption};
};

const Patterns &compiled()
{
    thread_local const Patterns instance;
    return instance;
}

enum class Registered { Values, Keys, Both };

// Copied under the lock, sorted after it, so a longer value is never cut by a shorter one.
std::vector<QString> longestFirst(Registered which)
{
    std::vector<QString> sorted;
    {
        Registry &shared = registry();
        const std::lock_guard guard(shared.lock);
        if (which != Registered::Keys)
            sorted.assign(shared.values.begin(), shared.values.end());
        if (which != Registered::Values)
            sorted.insert(sorted.end(), shared.keys.begin(), shared.keys.end());
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return sorted;
}

QString credentialsHidden(QString text, const std::vector<QString> &values)
{
    for (const QString &value : values)
        text.replace(value, credentialReplacement, Qt::CaseSensitive);
    const Patterns &rules = compiled();
    text.replace(rules.privateKeyBlock, credentialReplacement);
    text.replace(rules.webToken, credentialReplacement);
    text.replace(rules.revenueCatKey, credentialReplacement);
    return text;
}

JSONValue credentialsHidden(const JSONValue &value, const std::vector<QString> &values)
{
    switch (value.kind()) {
    case JSONValue::Kind::String:
        return JSONValue(credentialsHidden(*value.string(), values));
    case JSONValue::Kind::Array: {
        JSONValue::Array elements = value.arrayValue();
        for (JSONValue &element : elements)
            element = credentialsHidden(element, values);
        return JSONValue(std::move(elements));
    }
    case JSONValue::Kind::Object: {
        JSONValue::Object members = value.objectValue();
        for (auto &[name, member] : members)
            member = credentialsHidden(member, values);
        return JSONValue(std::move(members));
    }
    default:
        return value;
    }
}

} // namespace

void registerValues(const QStringList &values)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    Registry &shared = registry();
    const std::lock_guard guard(shared.lock);
    for (const QString &value : values) {
        if (value.isEmpty())
            continue;
        shared.values.insert(value);
        if (!value.contains(QLatin1String("PRIVATE KEY")))
            continue;
        for (const QString &line : value.split(lineBreak, Qt::SkipEmptyParts)) {
            if (!line.startsWith(QLatin1String("-----")))
                shared.values.insert(line);
        }
    }
}

void registerValue(const QString &value)
{
    registerValues({value});
}

std::size_t registeredCount()
{
    Registry &shared = registry();
    const std::lock_guard guard(shared.lock);
    return shared.values.size();
}

void registerKeys(const QStringList &keys)
{
    Registry &shared = registry();
    const std::lock_guard guard(shared.lock);
    for (const QString &key : keys) {
        const QString trimmed = key.trimmed();
        if (trimmed.size() >= minimumKeyLength)
            shared.keys.insert(trimmed);
    }
}

bool isRegisteredKey(const QString &key)
{
    Registry &shared = registry();
    const std::lock_guard guard(shared.lock);
    return shared.keys.count(key.trimmed()) > 0;
}

QString redactCredentials(const QString &text)
{
    return credentialsHidden(text, longestFirst(Registered::Both));
}

JSONValue redactCredentials(const JSONValue &value)
{
    return credentialsHidden(value, longestFirst(Registered::Both));
}

const std::vector<QRegularExpression> &patterns()
{
    return compiled().aiKeys;
}

QString redact(const QString &text, const std::optional<QString> &key)
{
    QString result = credentialsHidden(text, longestFirst(Registered::Values));
    if (key && key->size() > 3)
        result.replace(*key, keyReplacement);
    for (const QString &registered : longestFirst(Registered::Keys))
        result.replace(registered, keyReplacement, Qt::CaseSensitive);
    const Patterns &rules = compiled();
    for (const QRegularExpression &pattern : rules.aiKeys)
        result.replace(pattern, keyReplacement);
    result.replace(rules.providedKey, QStringLiteral("\\1") + keyReplacement);
    return result;
}

} // namespace Orvane::Redactor
