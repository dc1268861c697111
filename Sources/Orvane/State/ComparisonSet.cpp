/*
 * Chooses the apps to set beside one app and words the reason for that choice. `of` asks for the
 * tracked competitors, then for their rows together with the app's own, and splits them by
 * category; with fewer than two matches it makes further requests for the store's similar apps.
 * The storefront is checked again after each await, because the state's request helpers read the
 * current one when called. `explanation` works later from the stored basis, category and skipped
 * rows, without any request.
 */
#include "State/ComparisonSet.h"

#include "EngineAPI/StoreDataAPI.h"
#include "State/AppState.h"
#include "Support/CancellationToken.h"

#include <QRegularExpression>

namespace Orvane {

namespace {

// Ends the set when it can no longer be the set of the storefront it began with.
void checkStillFor(const QPointer<AppState> &state, const QString &storefront)
{
    if (!state || state->navigation().storefront() != storefront)
        throw CancellationError();
}

QString trimSpacesAndTabs(const QString &text)
{
    // The ends move inward over spaces and tabs only, so a line break or no-break space stays.
    // Blank text leaves both equal and gives an empty string.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString ComparisonSet::shortNames(const QList<AppRow> &rows)
{
    // "Notes - Daily: Pro" is cut at the hyphen to "Notes ", then trimmed to "Notes"; a name with
    // no separator stays whole.
    static const QRegularExpression cut(QStringLiteral("[:\\-\u2013]"));
    QStringList names;
    for (const AppRow &row : rows.mid(0, 3))
        names.append(trimSpacesAndTabs(row.name.section(cut, 0, 0)));
    QString text = names.join(QStringLiteral(", "));
    // Five rows give "A, B, C and 2 more"; exactly three get no suffix.
    if (rows.size() > 3)
        text += QStringLiteral(" and %1 more").arg(rows.size() - 3);
    return text;
}

std::optional<QString> ComparisonSet::explanation() const
{
    const QString names = shortNames(skipped);
    // The store doesn't always name the app's category.
    const QString where = category.isEmpty() ? QStringLiteral("your app's category") : category;
    switch (basis) {
    case Basis::Watched:
        if (skipped.isEmpty())
            return std::nullopt;
        return QStringLiteral("Left out ") + names + QStringLiteral(": not in ") + where
               + QStringLiteral(".");
    case Basis::AppleSimilar:
        if (!skipped.isEmpty())
            return QStringLiteral("Your tracked competitors (") + names
                   + QStringLiteral(") are in other categories, so this uses the \u201CYou might "
                                    "also like\u201D list on your App Store page.");
        return QStringLiteral("You track fewer than two competitors in ") + where
               + QStringLiteral(", so this uses the \u201CYou might also like\u201D list on your "
                                "App Store page.");
    }
    return std::nullopt;
}

QCoro::Task<ComparisonSet> ComparisonSet::of(QPointer<AppState> state, std::int64_t appID, int limit)
{
    // Comparing the storefront with itself can't differ, so this call only ends the task for a
    // null state, before the next line dereferences it.
    checkStillFor(state, state ? state->navigation().storefront() : QString());
    const QString storefront = state->navigation().storefront();

    QList<std::int64_t> tracked = co_await state->requests().competitorIDs();
    checkStillFor(state, storefront);
    // The app itself may be on the watch list; it already leads `ids` and must not be requested
    // twice.
    tracked.removeAll(appID);

    QList<std::int64_t> ids{appID};
    ids.append(tracked);
    const QList<AppRow> rows = co_await state->requests().appRows(ids);
    checkStillFor(state, storefront);

    ComparisonSet set;
    // The category has to be known before any row is sorted, so the split below needs its own
    // pass.
    for (const AppRow &row : rows) {
        if (row.id == appID) {
            set.category = row.category;
            break;
        }
    }
    QList<AppRow> same;
    for (const AppRow &row : rows) {
        if (row.id == appID)
            continue;
        // With no category to compare, every competitor counts as a match and `skipped` stays
        // empty.
        if (set.category.isEmpty() || row.category == set.category)
            same.append(row);
        else
            set.skipped.append(row);
    }
    // Matches are counted before `limit` cuts them: three matches with a limit of 1 still give a
    // watched set, of one app.
    if (same.size() >= 2) {
        set.basis = Basis::Watched;
        set.apps = same.mid(0, limit);
        co_return set;
    }

    set.basis = Basis::AppleSimilar;
    QCoro::Task<StoreDataAPI::SimilarApps> asking =
        state->requests().call(StoreDataAPI::similarApps, {appID, storefront, false, std::nullopt});
    const StoreDataAPI::SimilarApps answer = co_await asking;
    checkStillFor(state, storefront);
    const QList<std::int64_t> &similar = answer.directIDs;
    if (similar.isEmpty())
        co_return set;
    const QList<std::int64_t> chosen = similar.mid(0, limit);
    set.apps = co_await state->requests().appRows(chosen);
    checkStillFor(state, storefront);
    co_return set;
}

} // namespace Orvane
