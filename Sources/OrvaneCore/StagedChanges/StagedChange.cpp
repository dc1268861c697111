/*
 * Turns JSON answers into StagedChange values and words a decoded change for App Store Connect.
 * Each JSON object goes through a Reader, which converts its keys and then checks members by kind.
 * A mismatch at any depth throws Invalid up to decode, the one place that catches it, so a caller
 * gets a complete change or none. The const methods work from the decoded fields alone:
 * ascDirections groups rows by the place placeOf gives them, and ascURL builds a link from appId.
 */
#include "StagedChanges/StagedChange.h"

#include <algorithm>
#include <map>

namespace Orvane {

namespace {

// A member that fails the decode: missing where required, or of the wrong kind.
struct Invalid {};

// One object after key conversion; readers throw Invalid, which `decode` turns into none.
class Reader {
public:
    // Keys are converted once here, so lookups must use the camelCase spelling: asking for
    // "goesLive" also finds "goes_live", but asking for "goes_live" finds nothing.
    explicit Reader(const JSONValue &value)
    {
        if (!value.isObject())
            throw Invalid{};
        // Later keys win, so "app_id" and "appId" together decode as the one that comes last.
        for (const auto &[key, member] : value.objectValue())
            m_members.insert_or_assign(StagedChange::camelCase(key), member);
    }

    // An empty string counts as present and is returned as it is; only a missing, null or non-text
    // member is Invalid.
    QString text(const QString &key) const
    {
        const JSONValue value = required(key);
        if (!value.isString())
            throw Invalid{};
        return *value.string();
    }
    std::optional<QString> optionalText(const QString &key) const
    {
        const auto value = present(key);
        if (!value)
            return std::nullopt;
        if (!value->isString())
            throw Invalid{};
        return value->string();
    }
    // A fraction such as 4.5 is Invalid rather than rounded, while 5.0 gives 5.
    std::optional<std::int64_t> optionalInteger(const QString &key) const
    {
        const auto value = present(key);
        if (!value)
            return std::nullopt;
        const std::optional<double> number = value->isNumber() ? value->doubleValue() : std::nullopt;
        if (!number || *number != double(std::int64_t(*number)) ||
            *number < -9223372036854775808.0 || *number >= 9223372036854775808.0)
            throw Invalid{};
        return std::int64_t(*number);
    }
    std::optional<bool> optionalBool(const QString &key) const
    {
        const auto value = present(key);
        if (!value)
            return std::nullopt;
        if (!value->isBool())
            throw Invalid{};
        return value->boolValue();
    }
    JSONValue::Array array(const QString &key) const
    {
        const JSONValue value = required(key);
        if (!value.isArray())
            throw Invalid{};
        return value.arrayValue();
    }
    std::optional<JSONValue::Array> optionalArray(const QString &key) const
    {
        const auto value = present(key);
        if (!value)
            return std::nullopt;
        if (!value->isArray())
            throw Invalid{};
        return value->arrayValue();
    }
    // JSON null reads the same as a missing key. An optional member may therefore be sent as null,
    // and a required one sent as null fails as if it were left out.
    std::optional<JSONValue> present(const QString &key) const
    {
        const auto found = m_members.find(key);
        if (found == m_members.end() || found->second.isNull())
            return std::nullopt;
        return found->second;
    }

private:
    JSONValue required(const QString &key) const
    {
        const auto value = present(key);
        if (!value)
            throw Invalid{};
        return *value;
    }

    std::map<QString, JSONValue> m_members;
};

// One element that isn't text fails the whole list, and with it the change being decoded.
QStringList texts(const JSONValue::Array &values)
{
    QStringList list;
    for (const JSONValue &value : values) {
        if (!value.isString())
            throw Invalid{};
        list.append(*value.string());
    }
    return list;
}

// The values are positional, so their order has to match Row's own. Swapping two of the same type,
// such as "before" and "after", would still compile.
StagedChange::Row readRow(const JSONValue &json)
{
    const Reader r(json);
    return {r.text("field"),       r.text("label"),         r.optionalText("before"),
            r.optionalText("after"), r.optionalInteger("max"), r.text("goesLive"),
            r.text("where")};
}

StagedChange::Conflict readConflict(const JSONValue &json)
{
    const Reader r(json);
    return {r.text("field"), r.optionalText("label"), r.optionalText("expected"),
            r.optionalText("actual")};
}

StagedChange::Outcome readOutcome(const JSONValue &json)
{
    const Reader r(json);
    StagedChange::Outcome outcome;
    outcome.error = r.optionalText("error");
    outcome.undoError = r.optionalText("undoError");
    outcome.verified = r.optionalBool("verified");
    // An absent list leaves conflicts as constructed, while an empty one assigns an empty vector.
    if (const auto list = r.optionalArray("conflicts")) {
        std::vector<StagedChange::Conflict> conflicts;
        for (const JSONValue &element : *list)
            conflicts.push_back(readConflict(element));
        outcome.conflicts = std::move(conflicts);
    }
    outcome.revertedAt = r.optionalText("revertedAt");
    return outcome;
}

StagedChange::Review readReview(const JSONValue &json)
{
    const Reader r(json);
    return {r.text("id"), r.optionalInteger("rating"), r.optionalText("title"),
            r.optionalText("body"), r.optionalText("author")};
}

// Strips both ends only, and leaves line breaks alone. Text made up of blanks ends with start
// equal to end and gives an empty string.
QString trimmedSpacesAndTabs(QString text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Gives the App Store Connect place where a row is found, or none when the row matches no known
// place. The field is tested before the text of where, so a privacy policy row gets its own place
// whatever its where says.
std::optional<QString> placeOf(const StagedChange::Row &row)
{
    if (row.field == QLatin1String("privacy_policy_url"))
        return QStringLiteral("App Privacy (left sidebar)");
    if (row.where.startsWith(QLatin1String("App Information")))
        return QStringLiteral("General → App Information");
    if (row.where.startsWith(QLatin1String("Version "))) {
        qsizetype cut = row.where.size();
        // Cuts at whichever stop comes first. In "Version 1.2 (draft), en" the bracket is at 12
        // and the comma at 19, so the first 12 characters stay and trimming leaves "Version 1.2".
        // With neither stop the whole text is kept.
        for (const QChar stop : {QChar(u'('), QChar(u',')}) {
            const qsizetype at = row.where.indexOf(stop);
            if (at >= 0 && at < cut)
                cut = at;
        }
        return trimmedSpacesAndTabs(row.where.left(cut));
    }
    return std::nullopt;
}

} // namespace

// Text without an underscore comes back unchanged, so keys already in camelCase pass through.
QString StagedChange::camelCase(const QString &snake)
{
    if (!snake.contains(u'_'))
        return snake;
    QString out;
    out.reserve(snake.size());
    bool upper = false;
    for (const QChar c : snake) {
        if (c == u'_') {
            // Leading underscores are dropped without raising the next letter: "_app_id" gives
            // "appId". Repeated ones count as one, and a trailing one vanishes.
            upper = !out.isEmpty();
            continue;
        }
        out.append(upper ? c.toUpper() : c);
        upper = false;
    }
    return out;
}

// Members not read here are ignored, and kind and status are taken as any text. An exception other
// than Invalid passes through to the caller.
std::optional<StagedChange> StagedChange::decode(const JSONValue &json)
{
    try {
        const Reader r(json);
        StagedChange change;
        change.id = r.text("id");
        change.revision = r.optionalText("revision");
        change.kind = r.text("kind");
        change.status = r.text("status");
        change.appId = r.text("appId");
        change.appName = r.optionalText("appName");
        change.locale = r.optionalText("locale");
        change.localeName = r.optionalText("localeName");
        change.summary = r.optionalText("summary");
        for (const JSONValue &row : r.array("rows"))
            change.rows.push_back(readRow(row));
        change.warnings = texts(r.array("warnings"));
        // A missing or null review is fine, but one that is present and malformed, say without an
        // id, rejects the whole change.
        if (const auto review = r.present("review"))
            change.review = readReview(*review);
        change.appliedAt = r.optionalText("appliedAt");
        if (const auto result = r.present("result"))
            change.result = readOutcome(*result);
        change.nextStep = r.text("nextStep");
        return change;
    } catch (const Invalid &) {
        return std::nullopt;
    }
}

std::optional<StagedChange> StagedChange::fromAnswer(const JSONValue &answer)
{
    const std::optional<JSONValue> change = answer.isObject() ? answer.find(QStringLiteral("change"))
                                                              : std::nullopt;
    return change ? decode(*change) : std::nullopt;
}

// An element that fails to decode is skipped and the rest keep their order, so the result can be
// shorter than the answer's list and positions in the two may differ.
std::vector<StagedChange> StagedChange::listFromAnswer(const JSONValue &answer)
{
    std::vector<StagedChange> changes;
    for (const JSONValue &element : answer[QStringLiteral("changes")].arrayValue()) {
        if (auto change = decode(element))
            changes.push_back(std::move(*change));
    }
    return changes;
}

std::optional<QString> StagedChange::ascDirections() const
{
    if (kind != QLatin1String("listing"))
        return std::nullopt;
    const QString localeLabel = localeName.value_or(locale.value_or(QStringLiteral("your language")));
    // A vector rather than a map keeps places in the order the rows first mention them. Rows Name
    // and Subtitle under App Information, then Keywords under Version 1.2, give "General → App
    // Information (Name, Subtitle) · Version 1.2 (Keywords)".
    std::vector<std::pair<QString, QStringList>> groups;
    for (const Row &row : rows) {
        const std::optional<QString> place = placeOf(row);
        if (!place)
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto &g) { return g.first == *place; });
        if (group == groups.end())
            groups.push_back({*place, {row.label}});
        else
            group->second.append(row.label);
    }
    // Without a single known place there is nothing to direct the user to, so no sentence is
    // built.
    if (groups.empty())
        return std::nullopt;
    QStringList parts;
    for (const auto &[place, labels] : groups)
        parts.append(place + QStringLiteral(" (") + labels.join(QStringLiteral(", ")) + u')');
    return QStringLiteral("To find it: in App Store Connect, open ") +
           parts.join(QStringLiteral(" · ")) + QStringLiteral(", then pick ") + localeLabel +
           QStringLiteral(" in the language menu (top right).");
}

// Gives an empty QUrl unless appId is one or more ASCII digits. The id is joined into the path
// unescaped, so a slash or question mark in it would otherwise change the address.
QUrl StagedChange::ascURL() const
{
    bool digits = !appId.isEmpty();
    for (const QChar c : appId)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        return {};
    return QUrl(QStringLiteral("https://appstoreconnect.apple.com/apps/") + appId +
                QStringLiteral("/distribution"));
}

// Returns the first row with that field, or null. The pointer leads into rows, so it must not be
// used after rows is modified or this change is destroyed.
const StagedChange::Row *StagedChange::row(const QString &field) const
{
    for (const Row &candidate : rows) {
        if (candidate.field == field)
            return &candidate;
    }
    return nullptr;
}

} // namespace Orvane
