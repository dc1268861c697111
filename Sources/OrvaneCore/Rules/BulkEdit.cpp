/*
 * Describes the listing fields that can be edited, checks a proposed value for one of them and
 * reads the current values out of a listing's JSON. issues() looks up the field's row, measures
 * the trimmed text in that field's unit and collects errors, with extra warnings for keywords.
 * currentValues() is a separate path: pick() chooses an app info or version entry, valuesOf() maps
 * its attributes to field keys, and public values fill gaps. Both paths use the same field keys.
 * The tables are built once and never change, so the functions depend on their arguments alone.
 */
#include "Rules/BulkEdit.h"

#include "Rules/FieldLimits.h"
#include "Support/JSONValue.h"
#include "Support/UnicodeText.h"

#include <QUrl>

#include <set>

namespace Orvane::BulkEdit {

namespace {

namespace Text = UnicodeText;

const QString keywordsKey = QStringLiteral("keywords");

// Words for the overlap checks: lower-cased, of at least two characters.
QStringList checkWords(const std::optional<QString> &text)
{
    QStringList result;
    if (!text)
        return result;
    for (const QString &piece : Text::words(text->toLower())) {
        if (Text::graphemeCount(piece) >= 2)
            result.append(piece);
    }
    return result;
}

// Goes through a TextSet so that a word found several times is named once, in the set's order
// rather than the order of the text.
QStringList sortedDistinct(const QStringList &words)
{
    const Text::TextSet distinct(words.begin(), words.end());
    return QStringList(distinct.begin(), distinct.end());
}

bool isHttpsURL(const QString &value)
{
    const QUrl url(value, QUrl::StrictMode);
    return url.isValid() && url.scheme().toLower() == QLatin1String("https") &&
           !url.host().isEmpty();
}

// Gives warnings only, at most one of each kind, so these findings never count as errors. The
// spacing check looks at the raw value, while the others use trimmed terms.
void keywordIssues(const QString &value, const std::optional<QString> &name,
                   const std::optional<QString> &subtitle, std::vector<Issue> &out)
{
    QStringList terms;
    for (const QString &piece : value.split(QLatin1Char(',')))
        terms.append(Text::trimmedHorizontal(piece));

    if (value.contains(QLatin1String(", ")) || value.contains(QLatin1String(" ,")))
        out.push_back({Issue::Level::Warning,
                       QStringLiteral("Spaces around commas waste keyword characters.")});

    Text::TextSet seen;
    QStringList repeated;
    for (const QString &term : terms) {
        // Empty terms, as between the commas of "a,,b", would otherwise be reported as repeats of
        // each other.
        if (term.isEmpty())
            continue;
        // Compared in lower case but reported as typed: "Photo,map,photo" names "photo". A term
        // used three times is listed twice, as each use after the first is added.
        if (!seen.insert(term.toLower()).second)
            repeated.append(term);
    }
    if (!repeated.isEmpty())
        out.push_back({Issue::Level::Warning, QStringLiteral("Repeated keywords: ") +
                                                  repeated.join(QLatin1String(", ")) +
                                                  QLatin1Char('.')});

    QStringList titleWords = checkWords(name);
    titleWords += checkWords(subtitle);
    const Text::TextSet covered(titleWords.begin(), titleWords.end());
    QStringList overlap;
    for (const QString &term : terms) {
        // Terms are compared word by word, so with the name "Photo Editor" the keyword "photo
        // filter" is reported for "photo" alone.
        for (const QString &word : checkWords(term)) {
            if (covered.count(word))
                overlap.append(word);
        }
    }
    if (!overlap.isEmpty())
        out.push_back({Issue::Level::Warning,
                       QStringLiteral("Already in the name or subtitle: ") +
                           sortedDistinct(overlap).join(QLatin1String(", ")) + QLatin1Char('.')});
}

// Listing reader tables.
const std::map<QString, QString> &attrToField()
{
    // From the listing's attribute names to the field keys used everywhere else here. An attribute
    // without a row is ignored by valuesOf().
    static const std::map<QString, QString> table{
        {"name", "name"},
        {"subtitle", "subtitle"},
        {"privacyPolicyUrl", "privacy_policy_url"},
        {"description", "description"},
        {"keywords", "keywords"},
        {"promotionalText", "promotional_text"},
        {"whatsNew", "whats_new"},
        {"marketingUrl", "marketing_url"},
        {"supportUrl", "support_url"},
    };
    return table;
}

const std::set<QString> &editableStates()
{
    static const std::set<QString> states{
        "PREPARE_FOR_SUBMISSION", "DEVELOPER_REJECTED", "REJECTED",
        "METADATA_REJECTED",      "INVALID_BINARY",     "READY_FOR_REVIEW"};
    return states;
}

const std::set<QString> &liveStates()
{
    static const std::set<QString> states{"READY_FOR_SALE", "READY_FOR_DISTRIBUTION"};
    return states;
}

bool isNonEmptyObject(const JSONValue &value)
{
    return value.isObject() && value.count() > 0;
}

// The first entry in a preferred state wins, wherever it stands in the list; without one, the
// first usable entry is returned. With the editable states, a list of READY_FOR_SALE then REJECTED
// gives the second entry, while READY_FOR_SALE alone gives that one.
std::optional<JSONValue> pick(const JSONValue &list, const std::set<QString> &preferred)
{
    std::optional<JSONValue> first;
    for (const JSONValue &entry : list.arrayValue()) {
        if (!isNonEmptyObject(entry))
            continue;
        const std::optional<JSONValue> fieldsMember = entry.find("fields");
        // An entry without fields has nothing to read, so it may not win even in a preferred
        // state, nor serve as the fallback.
        if (!fieldsMember || fieldsMember->isNull())
            continue;
        if (preferred.count(entry["state"].stringOr(QString())))
            return entry;
        if (!first)
            first = entry;
    }
    return first;
}

// A key that is present with an empty text means the field is known to be empty; a key left out
// means nothing is known about it. currentValues() relies on the difference when it fills gaps. No
// entry gives no values. With `only`, every other field is skipped.
Values valuesOf(const std::optional<JSONValue> &entry, const std::set<QString> &unavailable,
                const std::optional<QString> &only = std::nullopt)
{
    Values values;
    if (!entry)
        return values;
    const JSONValue::Object members = (*entry)["fields"].objectValue();
    for (const auto &[attribute, value] : members) {
        const auto mapped = attrToField().find(attribute);
        if (mapped == attrToField().end())
            continue;
        const QString &key = mapped->second;
        // `unavailable` and `only` hold field keys such as "whats_new", so they are compared after
        // the mapping, not with the attribute name.
        if ((only && key != *only) || unavailable.count(key))
            continue;
        // A null attribute and a null "value" inside it both count as known and empty. An
        // attribute of another shape, or an object without "value", is skipped as unknown.
        if (value.isNull()) {
            values[key] = QString();
            continue;
        }
        if (!value.isObject())
            continue;
        const std::optional<JSONValue> inner = value.find("value");
        if (!inner)
            continue;
        // string() is dereferenced only for strings and numbers; other kinds, such as a boolean or
        // a nested object, leave the key out.
        if (inner->isNull())
            values[key] = QString();
        else if (inner->isString() || inner->isNumber())
            values[key] = *inner->string();
    }
    return values;
}

} // namespace

// A field without a row in the hints table has an empty hint.
QString Field::hint() const
{
    const auto found = hints().find(key);
    return found == hints().end() ? QString() : found->second;
}

// The order of the rows is the order callers get. The rows add only the label and the flags;
// limits are taken from FieldLimits, so a changed limit needs no edit here.
const std::vector<Field> &fields()
{
    // Keys and limits come from the store's field table.
    struct Row {
        // Names the row in FieldLimits that supplies the key, the maximum and the optional
        // minimum.
        FieldLimits::Field field;
        const char *label;
        // An empty value is an error for these fields; for the others it is accepted.
        bool required;
        // Turns on the https check in issues().
        bool url;
        bool goesLiveNow;
    };
    static const std::vector<Field> table = [] {
        using F = FieldLimits::Field;
        const Row rows[] = {
            {F::Name, "App name", true, false, false},
            {F::Subtitle, "Subtitle", false, false, false},
            {F::Keywords, "Keywords", false, false, false},
            {F::PromotionalText, "Promotional text", false, false, true},
            {F::Description, "Description", true, false, false},
            {F::WhatsNew, "What's New", false, false, false},
            {F::SupportURL, "Support URL", true, true, false},
            {F::MarketingURL, "Marketing URL", false, true, false},
            {F::PrivacyPolicyURL, "Privacy policy URL", false, true, false},
        };
        std::vector<Field> fields;
        for (const Row &row : rows) {
            const FieldLimits::Limit &limit = FieldLimits::of(row.field);
            // The key's length is passed along, so the conversion does not depend on a terminating
            // zero. The values must follow the order of Field's members.
            fields.push_back({QString::fromLatin1(limit.key.data(), qsizetype(limit.key.size())),
                              QString::fromLatin1(row.label), limit.max, limit.min, row.required,
                              row.url, row.goesLiveNow});
        }
        return fields;
    }();
    return table;
}

// Keyed by field key, so each key here must match one in fields() for Field::hint() to find it.
const std::map<QString, QString> &hints()
{
    static const std::map<QString, QString> table{
        {"name", "Biggest search signal. Put your main keyword here."},
        {"subtitle", "Shown under your name. Don't repeat words from the name."},
        {"keywords", "Only Apple sees this. Use every byte; commas, no spaces."},
        {"promotional_text",
         QString::fromUtf8("Top of your page. Change it anytime \u2014 no review needed.")},
        {"description", "Read by people deciding to download."},
        {"whats_new", "Shown on your page after updates. Tell users what improved."},
        {"support_url", "Required by Apple. Where users get help."},
        {"marketing_url", "Optional link to your website."},
        {"privacy_policy_url", "Required for most apps."},
    };
    return table;
}

// Returns a copy of the row, or nothing for an unknown key, which issues() reports as an error.
std::optional<Field> field(const QString &key)
{
    for (const Field &row : fields()) {
        if (row.key == key)
            return row;
    }
    return std::nullopt;
}

qsizetype chars(const QString &text)
{
    return Text::scalarCount(text);
}

qsizetype bytes(const QString &text)
{
    return Text::utf8Count(text);
}

// Counts in the unit of the field's own limit, so the result can be compared with its maximum. An
// unknown key is counted in characters.
qsizetype measure(const QString &key, const QString &value)
{
    const FieldLimits::Limit *limit = FieldLimits::find(key);
    return FieldLimits::measure(limit ? limit->unit : FieldLimits::Unit::Characters, value);
}

// Ignores letter case and one-character words: "Photo Editor" and "Best photo app" share "photo".
// A missing text shares nothing.
QStringList sharedWords(const std::optional<QString> &a, const std::optional<QString> &b)
{
    const QStringList other = checkWords(b);
    const Text::TextSet inOther(other.begin(), other.end());
    QStringList shared;
    for (const QString &word : checkWords(a)) {
        if (inOther.count(word))
            shared.append(word);
    }
    return sortedDistinct(shared);
}

QString Issue::levelText(Level level)
{
    return level == Level::Error ? QStringLiteral("error") : QStringLiteral("warning");
}

// Findings come in a fixed order: empty or too short, too long, bad address, then keyword
// warnings. `name` and `subtitle` matter only for the keywords field, where they are the texts its
// words are compared with.
std::vector<Issue> issues(const QString &key, const QString &value,
                          const std::optional<QString> &name,
                          const std::optional<QString> &subtitle)
{
    std::vector<Issue> out;
    const std::optional<Field> rule = field(key);
    // Without a row there are no limits to check against, so this is the only finding.
    if (!rule) {
        out.push_back({Issue::Level::Error, QStringLiteral("Unknown field ") + key + '.'});
        return out;
    }
    // Outer white space is ignored throughout: a value of only spaces counts as empty, and spaces
    // at the ends don't use up the limit.
    const QString trimmed = Text::trimmed(value);
    const qsizetype size = measure(key, trimmed);

    // The minimum applies only to a value that isn't empty. An optional field may thus be left
    // blank, and a required one gets a single error rather than two. With a minimum of 2, "A" is
    // too short.
    if (trimmed.isEmpty()) {
        if (rule->required)
            out.push_back({Issue::Level::Error, rule->label + QStringLiteral(" can't be empty.")});
    } else if (rule->min && size < *rule->min) {
        out.push_back(
            {Issue::Level::Error, QStringLiteral("%1 needs at least %2 characters (has %3).")
                                      .arg(rule->label)
                                      .arg(*rule->min)
                                      .arg(size)});
    }
    if (size > rule->max) {
        const FieldLimits::Limit *limit = FieldLimits::find(key);
        // The word follows the unit that measure() counted in, so the number and its unit agree in
        // the message.
        const QString unit =
            FieldLimits::unitWord(limit ? limit->unit : FieldLimits::Unit::Characters);
        out.push_back({Issue::Level::Error, QStringLiteral("%1 is %2 %3; the limit is %4.")
                                                .arg(rule->label)
                                                .arg(size)
                                                .arg(unit)
                                                .arg(rule->max)});
    }
    // An empty address is not checked here; whether it may be empty is settled by the required
    // flag above.
    if (rule->url && !trimmed.isEmpty() && !isHttpsURL(trimmed))
        out.push_back(
            {Issue::Level::Error, rule->label + QStringLiteral(" must start with https://.")});
    if (key == keywordsKey && !trimmed.isEmpty())
        keywordIssues(trimmed, name, subtitle, out);
    return out;
}

// Builds the values in steps, and their order matters: app info first, then the version, whose
// values replace equal keys, then the promotional text, and last the public fields for what is
// still unknown. Fields listed as unavailable are left out at every step, so callers see them as
// absent and not as empty.
Values currentValues(const JSONValue &listing)
{
    std::set<QString> unavailable;
    for (const JSONValue &element : listing["unavailable_fields"].arrayValue()) {
        if (element.isString() || element.isNumber())
            unavailable.insert(*element.string());
    }
    const JSONValue infos = listing["app_infos"];
    const JSONValue versions = listing["versions"];

    Values result = valuesOf(pick(infos, editableStates()), unavailable);
    for (auto &[key, text] : valuesOf(pick(versions, editableStates()), unavailable)) {
        // The promotional text is left to the next step, because its current value is taken from
        // the live version and not from the one being edited.
        if (key != QLatin1String("promotional_text"))
            result[key] = text;
    }
    // pick() falls back to the first usable version when none is live, so the text can also come
    // from a version in another state.
    const Values live =
        valuesOf(pick(versions, liveStates()), unavailable, QStringLiteral("promotional_text"));
    if (const auto promo = live.find("promotional_text"); promo != live.end())
        result[promo->first] = promo->second;

    const JSONValue publicFields = listing["public_fields"];
    if (listing.isObject() && isNonEmptyObject(publicFields)) {
        for (const char *key : {"name", "subtitle"}) {
            // Only a missing key is filled. A subtitle read as empty above has a key, so the
            // public subtitle does not replace it.
            if (result.count(key) || unavailable.count(key))
                continue;
            const std::optional<JSONValue> value = publicFields.find(key);
            if (value && (value->isString() || value->isNumber()))
                result[key] = *value->string();
        }
    }
    return result;
}

} // namespace Orvane::BulkEdit
