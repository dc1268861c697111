/*
 * Hides secrets in two passes: exact values from a process-wide registry, then regular expressions
 * from a built-in table. Registration fills the registry under its mutex; redaction copies what it
 * needs under the same mutex and does the slow replacing outside it. The registry keeps
 * credentials and AI keys in separate sets, because one entry point hides both behind one marker
 * and the other gives keys a marker of their own.
 */
#include "Secrets/Redactor.h"

#include "Secrets/SecretShapes.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace Orvane::Redactor {

namespace {

// The same text as IntegrationSecrets::replacement(); the two have to change together.
const QString credentialReplacement = QStringLiteral("[REDACTED]");
const QString keyReplacement = QStringLiteral("[key]");

// The lock guards both sets. Entries are only ever added, and registering one twice has no effect.
struct Registry {
    std::mutex lock;
    std::set<QString> values;
    std::set<QString> keys;
};

Registry &registry()
{
    // Created on first use, with initialisation that is thread-safe, so it is ready even for
    // callers that run during static initialisation.
    static Registry instance;
    return instance;
}

// A shape of the shared table: a pattern's first group, when it has one, is kept.
struct Shape {
    QRegularExpression pattern;
    bool keepsPrefix = false;
};

// Kept uncompiled, so that every thread can build its own expressions from the same rows.
struct ShapeRow {
    QString pattern;
    bool ignoreCase = false;
    bool credential = false;
};

// The table as it was built in; a table that does not read is a build fault, so it fails loudly.
const std::vector<ShapeRow> &shapeRows()
{
    static const std::vector<ShapeRow> rows = [] {
        std::vector<ShapeRow> read;
        const JSONValue table = JSONValue::parse(QByteArray(SecretShapes::tableJSON));
        for (const JSONValue &shape : table["shapes"].arrayValue()) {
            const std::optional<QString> pattern = shape["pattern"].string();
            const std::optional<QString> kind = shape["kind"].string();
            if (!pattern || !kind)
                qFatal("The secret-shape table has a shape without a pattern or kind.");
            // Any kind other than "credential" ends up among the key shapes.
            read.push_back({*pattern, shape["ignoreCase"].boolOr(false),
                            *kind == QLatin1String("credential")});
        }
        return read;
    }();
    return rows;
}

// Each thread keeps its own compiled patterns, so matching never shares regex state.
struct Patterns {
    // Hidden everywhere as "[REDACTED]", in table order.
    std::vector<Shape> credentials;
    // AI key shapes, which `redact` hides as "[key]", in table order.
    std::vector<Shape> keys;

    Patterns()
    {
        for (const ShapeRow &row : shapeRows()) {
            QRegularExpression pattern(row.pattern, row.ignoreCase
                                                        ? QRegularExpression::CaseInsensitiveOption
                                                        : QRegularExpression::NoPatternOption);
            if (!pattern.isValid())
                qFatal("The secret-shape table has a pattern that does not compile: %s",
                       qPrintable(row.pattern));
            // Counts every capturing group. A pattern that groups only for alternation must use
            // (?:...), or the text its first group matched stays visible. Read before the pattern
            // is moved from.
            const bool keepsPrefix = pattern.captureCount() > 0;
            (row.credential ? credentials : keys).push_back({std::move(pattern), keepsPrefix});
        }
    }
};

const Patterns &compiled()
{
    // Compiled on a thread's first redaction and reused until that thread ends.
    thread_local const Patterns instance;
    return instance;
}

void hide(QString &text, const std::vector<Shape> &shapes, const QString &replacement)
{
    // With a pattern such as (Bearer )\w+ and the marker "[key]", "Bearer abc" becomes "Bearer
    // [key]". Each shape works on the output of the one before it.
    for (const Shape &shape : shapes)
        text.replace(shape.pattern, shape.keepsPrefix ? QStringLiteral("\\1") + replacement
                                                      : replacement);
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
    // With "abcd" and "abcdef" both registered, replacing the shorter first would turn "abcdef"
    // into "[REDACTED]ef" and leak its end.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return sorted;
}

QString credentialsHidden(QString text, const std::vector<QString> &values)
{
    // Exact values go before the shapes: a shape matching just part of a registered value would
    // break it up, and the rest would no longer be found.
    for (const QString &value : values)
        text.replace(value, credentialReplacement, Qt::CaseSensitive);
    hide(text, compiled().credentials, credentialReplacement);
    return text;
}

// Walks the value recursively with one list of secrets, so the whole tree is redacted against the
// same snapshot and the lock isn't taken for each string.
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
        // The "-----" delimiter lines are the same for every key of a type, so they are not
        // registered as secrets. A PEM text with one body line adds two entries, the whole text
        // and that line, and registeredCount() rises by two.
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
        // Trimmed before measuring: "  ollama  " comes down to 6 characters and is ignored. Stray
        // whitespace would also keep the key from matching where it is quoted without it.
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
    // Both sets are merged before sorting, so the longest entry wins even when a key contains a
    // credential or the reverse.
    return credentialsHidden(text, longestFirst(Registered::Both));
}

JSONValue redactCredentials(const JSONValue &value)
{
    return credentialsHidden(value, longestFirst(Registered::Both));
}

QString redact(const QString &text, const std::optional<QString> &key)
{
    // Registered keys are left out here, or they would come out as "[REDACTED]". A string
    // registered both ways still does, since credentials go first.
    QString result = credentialsHidden(text, longestFirst(Registered::Values));
    // Covers a key in use that was never registered. One of up to 3 characters is skipped, as it
    // would match inside ordinary words.
    if (key && key->size() > 3)
        result.replace(*key, keyReplacement);
    for (const QString &registered : longestFirst(Registered::Keys))
        result.replace(registered, keyReplacement, Qt::CaseSensitive);
    // Last, to catch keys that are neither registered nor passed in.
    hide(result, compiled().keys, keyReplacement);
    return result;
}

} // namespace Orvane::Redactor
