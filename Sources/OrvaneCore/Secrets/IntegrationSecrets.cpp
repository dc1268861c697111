#include "Secrets/IntegrationSecrets.h"

#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace Orvane {

namespace {

struct Registry {
    std::mutex lock;
    std::set<QString> values;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

// Field keys whose values are public identifiers; hiding them would make messages useless.
bool isPublicIdentifier(const QString &key)
{
    return key == QLatin1String("organization_id") || key == QLatin1String("application_id") ||
           key == QLatin1String("app_id") || key == QLatin1String("connection_id");
}

// Called with the registry's lock held.
void addLocked(std::set<QString> &values, const QString &value)
{
    if (value.isEmpty())
        return;
    values.insert(value);
    if (!value.contains(QLatin1String("PRIVATE KEY")))
        return;
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    const QStringList lines = value.split(lineBreak, Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("-----")))
            values.insert(line);
    }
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
};

const Patterns &patterns()
{
    thread_local const Patterns instance;
    return instance;
}

std::vector<QString> valuesLongestFirst()
{
    std::vector<QString> sorted;
    {
        Registry &shared = registry();
        const std::lock_guard guard(shared.lock);
        sorted.assign(shared.values.begin(), shared.values.end());
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return sorted;
}

QString redactText(QString text, const std::vector<QString> &values)
{
    const QString replacement = IntegrationSecrets::replacement();
    for (const QString &value : values)
        text.replace(value, replacement, Qt::CaseSensitive);
    const Patterns &rules = patterns();
    text.replace(rules.privateKeyBlock, replacement);
    text.replace(rules.webToken, replacement);
    text.replace(rules.revenueCatKey, replacement);
    return text;
}

JSONValue redactValue(const JSONValue &value, const std::vector<QString> &values)
{
    switch (value.kind()) {
    case JSONValue::Kind::String:
        return JSONValue(redactText(*value.string(), values));
    case JSONValue::Kind::Array: {
        JSONValue::Array elements = value.arrayValue();
        for (JSONValue &element : elements)
            element = redactValue(element, values);
        return JSONValue(std::move(elements));
    }
    case JSONValue::Kind::Object: {
        JSONValue::Object members = value.objectValue();
        for (auto &[key, member] : members)
            member = redactValue(member, values);
        return JSONValue(std::move(members));
    }
    default:
        return value;
    }
}

} // namespace

void IntegrationSecrets::registerValues(const IntegrationFieldMap &fields)
{
    Registry &shared = registry();
    const std::lock_guard guard(shared.lock);
    for (const auto &[key, value] : fields) {
        if (!isPublicIdentifier(key))
            addLocked(shared.values, value);
    }
}

void IntegrationSecrets::registerValue(const QString &value)
{
    Registry &shared = registry();
    const std::lock_guard guard(shared.lock);
    addLocked(shared.values, value);
}

QString IntegrationSecrets::redact(const QString &text)
{
    return redactText(text, valuesLongestFirst());
}

JSONValue IntegrationSecrets::redact(const JSONValue &value)
{
    return redactValue(value, valuesLongestFirst());
}

std::size_t IntegrationSecrets::registeredCount()
{
    Registry &shared = registry();
    const std::lock_guard guard(shared.lock);
    return shared.values.size();
}

} // namespace Orvane
