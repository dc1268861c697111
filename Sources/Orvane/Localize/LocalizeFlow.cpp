/*
 * Turns the localisation store's locales, rows, run states and staged changes into the lists,
 * labels and decisions that the Localize steps show. A coroutine comes first: it asks the engine
 * for the watched competitors' languages and swallows failed lookups, so its caller sees either a
 * list or nothing. The rest reads its arguments and keeps no state of its own. The market lists
 * all start from candidates() and take their order from priority() or from the names, while the
 * status helpers isLive() and translated() decide which list or count a language falls into.
 */
#include "Localize/LocalizeFlow.h"

#include "Changes/ChangeStore.h"
#include "EngineAPI/StoreDataAPI.h"
#include "Localize/LocalizeView.h"
#include "State/AppState.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace Orvane {

// `state` is read only up to the request for the competitor list. After the first await the
// coroutine works from its own copies of the storefront and the sender, so the app state may be
// gone by the time the lookups run.
QCoro::Task<std::optional<std::vector<CompetitorLanguage>>>
loadCompetitorLanguages(QPointer<AppState> state, std::int64_t appID, std::optional<EngineRequests::SenderRef> given)
{
    if (!state)
        co_return std::nullopt;
    // The storefront and the way to the engine as the lookup starts: a switch restarts it.
    const QString storefront = state->navigation().storefront();
    const EngineRequests::SenderRef engine = given ? *given : state->requests().sender().ref();
    QList<std::int64_t> ids;
    try {
        QCoro::Task<QList<std::int64_t>> listing = state->requests().competitorIDs();
        ids = co_await listing;
    } catch (...) {
        co_return std::nullopt;
    }
    // The app is removed before the cut, so it can't use up one of the twelve places.
    ids.removeAll(appID);
    if (ids.size() > competitorLookupLimit)
        ids.resize(competitorLookupLimit);

    std::vector<CompetitorLanguage> out;
    for (const std::int64_t id : ids) {
        // Stays empty when the call throws, so one failed lookup skips one competitor and the loop
        // goes on with the next.
        std::optional<StoreDataAPI::AppDetails> details;
        try {
            QCoro::Task<StoreDataAPI::AppDetails> asking =
                engine.call(StoreDataAPI::appDetails, StoreDataAPI::AppDetailsRequest{id, storefront, false});
            details = co_await asking;
        } catch (...) {
            // A competitor the store can't describe right now is simply not shown.
        }
        if (!details || !details->found)
            continue;
        // A competitor without a name is shown by its number, for example "App 123" for id 123.
        CompetitorLanguage one{id, details->name.value_or(QStringLiteral("App ") + QString::number(id)),
                               details->listIcon, {}};
        // supporters() tests for exact membership in this set, so the codes are brought to one
        // case here.
        for (const QString &language : details->languages)
            one.languages.insert(language.toUpper());
        if (!one.languages.isEmpty())
            out.push_back(std::move(one));
    }
    // Compares names by the rules of the user's locale and without regard to case. Names that
    // compare equal keep the order in which they were looked up.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(), [&collator](const CompetitorLanguage &a, const CompetitorLanguage &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    co_return out;
}

} // namespace Orvane

namespace Orvane::LocalizeFlowRules {

namespace {

// The position in priority(): "ja" gives 0 and "en-GB" gives 9. A code that is not listed gets the
// list's size, 19, and so sorts after the listed ones.
int rank(const QString &code)
{
    const int at = int(priority().indexOf(code));
    return at < 0 ? int(priority().size()) : at;
}

// Plain QString::compare, which is case sensitive and goes by character code: "Zulu" comes before
// "arabic".
void sortByName(std::vector<LocaleInfo> &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const LocaleInfo &a, const LocaleInfo &b) { return QString::compare(a.name, b.name) < 0; });
}

// A rejected row counts as translated too, since its text exists; pendingLanguages() therefore
// doesn't offer that language again.
bool translated(const QString &status)
{
    return status == QLatin1String("draft") || status == QLatin1String("staged") || status == QLatin1String("rejected");
}

} // namespace

// The order is the data here: rank() is the position, and isBigMarket() takes ranks 0 to 9. A code
// inserted near the front pushes "en-GB" out of the big markets.
const QStringList &priority()
{
    static const QStringList list{"ja", "de-DE", "fr-FR", "zh-Hans", "ko", "es-MX", "pt-BR", "es-ES", "it", "en-GB",
                                  "zh-Hant", "nl-NL", "ru", "tr", "id", "sv", "pl", "th", "vi"};
    return list;
}

bool isLive(const LocaleInfo &info)
{
    return info.status == QLatin1String("live") || info.status == QLatin1String("in_next_version") ||
           info.status == QLatin1String("public_localized");
}

// "en-GB" with rank 9 passes and "zh-Hant" with rank 10 does not. A language that is already live
// is not tagged, whatever its rank.
bool isBigMarket(const LocaleInfo &info) { return rank(info.code) < 10 && !isLive(info); }

// Leaves out the primary locale and keeps the store's order. The lists below build on this, so the
// primary locale can't turn up in them.
std::vector<LocaleInfo> candidates(const LocalizationStore &store)
{
    std::vector<LocaleInfo> out;
    for (const LocaleInfo &info : store.locales())
        if (info.code != store.primaryLocale())
            out.push_back(info);
    return out;
}

// Together with alreadyLive() and otherLanguages() this splits the candidates: with unique codes,
// each one lands in exactly one of the three lists.
std::vector<LocaleInfo> suggested(const LocalizationStore &store)
{
    std::vector<LocaleInfo> out;
    for (const LocaleInfo &info : candidates(store))
        if (!isLive(info) && priority().contains(info.code))
            out.push_back(info);
    std::stable_sort(out.begin(), out.end(), [](const LocaleInfo &a, const LocaleInfo &b) { return rank(a.code) < rank(b.code); });
    // Cut after sorting, so the eight highest ranks stay. A ninth match is not lost:
    // otherLanguages() picks it up.
    if (out.size() > 8)
        out.resize(8);
    return out;
}

std::vector<LocaleInfo> alreadyLive(const LocalizationStore &store)
{
    std::vector<LocaleInfo> out;
    for (const LocaleInfo &info : candidates(store))
        if (isLive(info))
            out.push_back(info);
    sortByName(out);
    return out;
}

std::vector<LocaleInfo> otherLanguages(const LocalizationStore &store)
{
    const std::vector<LocaleInfo> picks = suggested(store);
    std::vector<LocaleInfo> out;
    for (const LocaleInfo &info : candidates(store)) {
        const bool inSuggested = std::any_of(picks.begin(), picks.end(), [&](const LocaleInfo &one) { return one.code == info.code; });
        if (!inSuggested && !isLive(info))
            out.push_back(info);
    }
    sortByName(out);
    return out;
}

// With targets ko, ja and the ticks ja, ko, fr-FR, de-DE the result is ko, ja, de-DE, fr-FR. A
// target that is no longer ticked drops out.
QStringList sortedPicks(const LocalizationStore &store, const QSet<QString> &picked)
{
    QStringList out;
    for (const QString &code : store.targets())
        if (picked.contains(code) && !out.contains(code))
            out.append(code);
    QStringList rest;
    for (const QString &code : picked)
        if (!out.contains(code))
            rest.append(code);
    // A QSet has no fixed order, so the comparison ends with the code itself. Without that last
    // tie-break, equal names could change places between calls.
    std::sort(rest.begin(), rest.end(), [&](const QString &a, const QString &b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        const int byName = QString::compare(store.name(a), store.name(b));
        return byName != 0 ? byName < 0 : a < b;
    });
    return out + rest;
}

// An empty query matches every candidate, because each string contains the empty one.
std::vector<LocaleInfo> searchResults(const LocalizationStore &store, const QString &query)
{
    const QString needle = QLocale().toLower(query);
    std::vector<LocaleInfo> out;
    for (const LocaleInfo &info : candidates(store))
        if (QLocale().toLower(info.name).contains(needle) || QLocale().toLower(info.code).contains(needle))
            out.push_back(info);
    return out;
}

std::vector<CompetitorLanguage> supporters(const std::vector<CompetitorLanguage> &all, const QString &code)
{
    const QString iso = LocalizeText::isoLanguage(code);
    std::vector<CompetitorLanguage> out;
    for (const CompetitorLanguage &one : all)
        if (one.languages.contains(iso))
            out.push_back(one);
    return out;
}

// A target whose row has some other status than the translated ones is still pending, just like a
// target with no row.
QStringList pendingLanguages(const LocalizationStore &store)
{
    QStringList out;
    for (const QString &code : store.targets()) {
        const bool done = std::any_of(store.rows().begin(), store.rows().end(),
                                      [&](const LocDraftRow &row) { return row.locale == code && translated(row.status); });
        if (!done)
            out.append(code);
    }
    return out;
}

bool hasTranslations(const LocalizationStore &store)
{
    return std::any_of(store.rows().begin(), store.rows().end(), [](const LocDraftRow &row) { return translated(row.status); });
}

// The run's state goes before the saved row. Kinds other than failed and cancelled fall through,
// so the row's stored error is what gets returned for them.
std::optional<QString> languageFailure(const LocalizationStore &store, const QString &code)
{
    if (const auto state = store.run().find(code); state != store.run().end()) {
        if (state->second.kind == LocRunState::Kind::Failed)
            return state->second.text;
        if (state->second.kind == LocRunState::Kind::Cancelled)
            return QStringLiteral("Translation stopped. Completed work remains saved.");
    }
    if (const LocDraftRow *row = store.row(code))
        return row->error;
    return std::nullopt;
}

// The store must be running as well, so a working or queued entry left over from an ended run
// doesn't count.
bool isWorking(const LocalizationStore &store, const QString &code)
{
    const auto state = store.run().find(code);
    return store.running() && state != store.run().end() &&
           (state->second.kind == LocRunState::Kind::Working || state->second.kind == LocRunState::Kind::Queued);
}

// Finished means no longer waiting or working, not successful: one working, one queued, one failed
// and one cancelled entry give 2.
int finishedCount(const LocalizationStore &store)
{
    return int(std::count_if(store.run().begin(), store.run().end(), [](const auto &entry) {
        return entry.second.kind != LocRunState::Kind::Working && entry.second.kind != LocRunState::Kind::Queued;
    }));
}

QString createLabel(int pending)
{
    return QStringLiteral("Create %1 translation%2").arg(pending).arg(pending == 1 ? "" : "s");
}

QString readyText(int ready)
{
    return ready < 1 ? QString() : QStringLiteral("%1 translation%2 ready").arg(ready).arg(ready == 1 ? "" : "s");
}

// For ja, ko, it and the locale "it", (2 + 1) % 3 gives 0, so "ja" follows. An empty list returns
// before the modulo, and a list of one code returns that same code.
std::optional<QString> nextLanguage(const QStringList &codes, const QString &locale)
{
    const qsizetype at = codes.indexOf(locale);
    if (at < 0)
        return std::nullopt;
    return codes.at((at + 1) % codes.size());
}

// Searches from the start of the list, not from `from`, so a language skipped earlier comes up
// again. A missing row counts as not staged.
std::optional<QString> advance(const QStringList &codes, const std::vector<LocDraftRow> &rows, const QString &from)
{
    for (const QString &code : codes) {
        if (code == from)
            continue;
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const LocDraftRow &one) { return one.locale == code; });
        if (row == rows.end() || row->status != QLatin1String("staged"))
            return code;
    }
    return std::nullopt;
}

QString firstLanguage(const QStringList &codes, const QString &selected)
{
    if (codes.contains(selected))
        return selected;
    return codes.isEmpty() ? QString() : codes.first();
}

std::vector<LocalizationRules::Field> fieldsWithIssues(const LocDraftRow &row)
{
    std::vector<LocalizationRules::Field> out;
    for (LocalizationRules::Field field : LocalizationRules::allFields())
        if (!row.issues(field).isEmpty())
            out.push_back(field);
    return out;
}

QString checkText(const std::vector<LocalizationRules::Field> &fields)
{
    QStringList labels;
    for (LocalizationRules::Field field : fields)
        labels.append(LocalizationRules::label(field));
    return QStringLiteral("Check ") + labels.join(QStringLiteral(", ")) + QStringLiteral(" before using this translation.");
}

bool opensMoreFields(const std::vector<LocalizationRules::Field> &fields)
{
    using Field = LocalizationRules::Field;
    return std::any_of(fields.begin(), fields.end(), [](Field field) {
        return field == Field::Description || field == Field::PromotionalText || field == Field::WhatsNew;
    });
}

// One pending change is enough for Waiting. Applied and pending give Waiting, applied twice gives
// Sent, and applied with any third status gives Attention.
ProposalsTitle proposalsTitle(const LocalizationStore &store, const ChangeStore *changes)
{
    bool waiting = false;
    // Starts false when nothing is staged; otherwise an empty list would pass for sent.
    bool allApplied = !store.staged().empty();
    for (const StagedChange &change : store.staged()) {
        QString status = change.status;
        // The localisation store's copy of the status is used when there is no change store or it
        // doesn't hold this change.
        if (changes)
            if (const std::optional<StagedChange> current = changes->change(change.id))
                status = current->status;
        waiting = waiting || status == QLatin1String("pending");
        allApplied = allApplied && status == QLatin1String("applied");
    }
    return waiting ? ProposalsTitle::Waiting : allApplied ? ProposalsTitle::Sent : ProposalsTitle::Attention;
}

QString titleText(ProposalsTitle title)
{
    switch (title) {
    case ProposalsTitle::Waiting:
        return QStringLiteral("Waiting for your approval");
    case ProposalsTitle::Sent:
        return QStringLiteral("Sent");
    case ProposalsTitle::Attention:
        break;
    }
    return QStringLiteral("Changes needing attention");
}

} // namespace Orvane::LocalizeFlowRules
