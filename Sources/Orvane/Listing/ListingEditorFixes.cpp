// The editor's AI review, the saving of its fixes, the history's draft sink and the grid's CSV
// import: everything that puts suggested or outside text into the draft.
#include "Listing/ListingEditorStore.h"

#include "AI/ReviewAIProvider.h"
#include "EngineAPI/ListingAPI.h"
#include "Errors/UserFacingError.h"
#include "Kit/ErrorToastCenter.h"
#include "Rules/ListingReview.h"
#include "Secrets/IntegrationSecrets.h"
#include "Support/Completion.h"

#include <QStringDecoder>

namespace Orvane {

namespace {

const QString noConnection =
    QStringLiteral("The selected AI connection isn't available. Open Settings → AI.");
const QString staleDuringReview =
    QStringLiteral("The listing draft changed during review. Run Fix with AI again using the latest text.");
const QString staleBeforeSave =
    QStringLiteral("The draft changed. Run Fix with AI again before saving these suggestions.");
const QString listingMoved = QStringLiteral("The listing or account access changed since the AI "
                                            "review. Check the listing again before saving fixes.");
const QString researchNote = QStringLiteral("Competitor research is unavailable. Use only the supplied "
                                            "listing facts; do not invent evidence.");

} // namespace

// Takes text that is ready to show, while fail() derives it from an exception. Both write the same
// error slot.
void ListingEditorStore::setError(const QString &text)
{
    m_error = ScreenError{text, nextScreenErrorOccurrence()};
    notify();
}

void ListingEditorStore::dropReview()
{
    // With nothing to drop there is no notification.
    if (!m_aiReview && !m_reviewedRow)
        return;
    m_aiReview.reset();
    m_reviewedRow.reset();
    notify();
}

void ListingEditorStore::fixWithAI()
{
    // Starts a review of the shown row. The listing facts are collected here on the store,
    // review() does the slow work without it, and the last handler takes the answer only if the
    // row is still the same.
    const BulkEdit::Row *shown = row();
    if (!m_app || !shown || m_reviews.busy())
        return;
    std::shared_ptr<const ReviewAIProvider> provider = m_providers ? m_providers() : nullptr;
    if (!provider) {
        setError(noConnection);
        return;
    }
    // The earlier review goes away now, so its suggestions can't be saved while a new one is being
    // prepared.
    m_aiReview.reset();
    m_error.reset();
    m_generationNote = QStringLiteral("Gathering your listing and available keyword research…");
    // Each run gets its own token, because one cancelled by an earlier stopReview() would stop the
    // new review at once.
    m_generationToken = CancellationToken();

    // A copy, because row() points at the editor's own data, which may change before the answer
    // arrives. It is also what the answer is checked against.
    const BulkEdit::Row reviewed = *shown;
    const BulkEdit::Values current = currentFields();
    JSONValue::Array issues;
    // A lint result that no longer fits the text is left out, so that the AI isn't told of issues
    // already dealt with.
    const std::optional<ListingLint> lint = healthFresh() ? m_health : std::nullopt;
    for (const ListingOptimization::Issue &issue : ListingOptimization::issues(current, lint, {}))
        issues.push_back(JSONValue::object({{"field", issue.field}, {"message", issue.message}}));
    JSONValue::Object evidence{{QStringLiteral("app_name"), JSONValue(m_app->name)},
                               {QStringLiteral("language"), JSONValue(reviewed.locale)},
                               {QStringLiteral("storefront"), JSONValue(m_storefront)},
                               {QStringLiteral("issues"), JSONValue(std::move(issues))}};
    // Everything the review needs is gathered by value, which lets it run without touching the
    // store.
    ReviewInputs inputs{std::move(provider), m_app->id, reviewed.locale, m_storefront, current,
                        unavailableFields(reviewed.locale), std::move(evidence), m_comparison,
                        m_engine ? std::optional(m_engine->ref()) : std::nullopt};
    m_reviews.runWithProgress<QString>(
        [inputs = std::move(inputs), stop = m_generationToken](CancellationToken token,
                                                               ActionProgress<QString> note) mutable {
            return review(std::move(inputs), stop, token, note);
        },
        [this](QString note) {
            m_generationNote = std::move(note);
            notify();
        },
        [this, reviewed](Reviewed result) {
            // A stop by the user is no error: it gets an informational toast and leaves the error
            // slot empty.
            if (result.stopped) {
                ErrorToastCenter::shared().show(
                    QStringLiteral("AI review stopped. Your listing and saved drafts are unchanged."), {},
                    ToastKind::Info);
                notify();
                return;
            }
            // The row is looked up again, since a different locale may be selected by now. Any
            // difference, even in a field the AI didn't touch, makes the answer stale; an earlier
            // failure keeps its own message.
            const BulkEdit::Row *now = row();
            if (!result.failure && (!now || *now != reviewed))
                result.failure = staleDuringReview;
            if (result.failure) {
                setError(*result.failure);
                return;
            }
            // Kept so that savingFixes() can check once more that the row is still the one
            // reviewed.
            m_reviewedRow = reviewed;
            // All suggestions start out accepted, and the user takes out the unwanted ones through
            // setFixAccepted().
            m_acceptedFixes.clear();
            for (const ListingOptimization::Change &change : result.answer->changes)
                m_acceptedFixes.insert(change.field);
            m_aiReview = std::move(result.answer);
            notify();
        });
}

void ListingEditorStore::stopReview()
{
    // Cancels the user's token and leaves the runner alone, so the handler still runs and can show
    // that the review stopped.
    if (m_reviews.busy())
        m_generationToken.cancel();
}

// Two tokens with different meanings: token belongs to the runner and ends the work without a
// trace, while stop is the user's and comes back as a stopped result. Failures of the review
// itself are returned as text, not thrown.
QCoro::Task<ListingEditorStore::Reviewed> ListingEditorStore::review(ReviewInputs inputs, CancellationToken stop,
                                                                     CancellationToken token,
                                                                     ActionProgress<QString> note)
{
    // Research is help, not a requirement: any failure but a stop leaves a note instead.
    std::optional<JSONValue> research;
    bool cancelled = false;
    try {
        // The exception goes to the catch below, so missing research takes the same path as failed
        // research.
        if (!inputs.comparison || !inputs.engine)
            throw OrvaneError(QStringLiteral("No research"));
        QCoro::Task<QStringList> comparing = inputs.comparison(inputs.appID, int(ListingAPI::maxSuggestCompetitors));
        const QStringList competitors = co_await comparing;
        // The competitor lookup isn't given a token, so both are checked here before the next
        // request is made.
        token.throwIfCancelled();
        stop.throwIfCancelled();
        ListingAPI::SuggestRequest request{inputs.appID, inputs.locale, inputs.storefront, competitors};
        QCoro::Task<JSONValue> suggesting = inputs.engine->call(ListingAPI::suggestMetadata, request, stop);
        research = co_await suggesting;
    } catch (...) {
        // Tells a cancellation from an ordinary failure; the latter leaves research empty and the
        // review goes on with the note.
        cancelled = CancellationError::matches(std::current_exception());
    }
    // The store is gone: its runner drops whatever comes back.
    if (token.isCancelled())
        co_return Reviewed{};
    // Checked even if nothing was thrown, since a stop can arrive just as the research call
    // succeeds.
    if (cancelled || stop.isCancelled())
        co_return Reviewed{std::nullopt, std::nullopt, true};
    // The evidence holds either the research or the note that there is none, not both.
    if (research)
        inputs.evidence.insert_or_assign(QStringLiteral("research"), std::move(*research));
    else
        inputs.evidence.insert_or_assign(QStringLiteral("research_note"), JSONValue(researchNote));
    note(QStringLiteral("AI is checking what needs to change and preparing fixes…"));

    Reviewed reviewed;
    try {
        JSONValue context(std::move(inputs.evidence));
        // Fields that can't be edited for this locale are passed along as read-only.
        QCoro::Task<ListingOptimization::Review> reviewing =
            ListingOptimization::review(inputs.provider, inputs.current, context, inputs.readOnly, stop);
        reviewed.answer = co_await reviewing;
    } catch (...) {
        // Other failures are redacted before they are kept, because a provider's message may
        // contain a connection's secret.
        if (CancellationError::matches(std::current_exception()))
            cancelled = true;
        else
            reviewed.failure = IntegrationSecrets::redact(UserFacingError::describe(std::current_exception()));
    }
    // A stop wins over an answer that arrived at the same time.
    if (cancelled || stop.isCancelled())
        co_return Reviewed{std::nullopt, std::nullopt, true};
    co_return reviewed;
}

void ListingEditorStore::setFixAccepted(const QString &field, bool accepted)
{
    const bool had = m_acceptedFixes.contains(field);
    if (had == accepted)
        return;
    if (accepted)
        m_acceptedFixes.insert(field);
    else
        m_acceptedFixes.erase(field);
    notify();
}

void ListingEditorStore::keepCurrentText()
{
    dropReview();
}

Completion<> ListingEditorStore::saveFixes()
{
    return Async::completionOf(savingFixes());
}

QCoro::Task<> ListingEditorStore::savingFixes()
{
    const BulkEdit::Row *shown = row();
    // Checks the whole row, so an edit to any of its fields since the review blocks the save and
    // asks for a new one.
    if (!m_aiReview || !m_reviewedRow || !shown || *shown != *m_reviewedRow) {
        setError(staleBeforeSave);
        co_return;
    }
    QPointer<ListingEditorStore> self(this);
    // Row and review are copied because the waits below leave time for the members to change or be
    // reset.
    const BulkEdit::Row reviewed = *m_reviewedRow;
    ListingOptimization::Review kept = *m_aiReview;
    // Keeps the accepted changes. If the AI suggested "name" and "subtitle" and just "name" is
    // accepted, one change remains.
    kept.changes.erase(std::remove_if(kept.changes.begin(), kept.changes.end(),
                                      [&](const ListingOptimization::Change &change) {
                                          return !m_acceptedFixes.contains(change.field);
                                      }),
                       kept.changes.end());
    // Has to follow the filter: with all suggestions declined the flag must be false to agree with
    // the empty list.
    kept.needs_changes = !kept.changes.empty();
    try {
        // The filtered review is validated again in its serialized form against the current text,
        // and a violation throws before the draft is touched.
        ListingOptimization::validate(QString::fromUtf8(kept.toJSON().serialize()), currentFields(),
                                      unavailableFields(reviewed.locale));
    } catch (...) {
        setError(UserFacingError::describe(std::current_exception()));
        co_return;
    }

    // Text that came from the public page has no account listing to compare with, so the fresh
    // read is skipped.
    const bool fromPublicPage = m_publicLocales.contains(reviewed.locale);
    if (!fromPublicPage) {
        if (!m_engine) {
            setError(QStringLiteral("The Orvane engine isn't running."));
            co_return;
        }
        std::optional<ListingAPI::MyListing> fresh;
        try {
            ListingAPI::MyListingRequest request{reviewed.appID.toLongLong(), reviewed.locale};
            QCoro::Task<ListingAPI::MyListing> reading = m_engine->call(ListingAPI::getMyListing, request);
            fresh = co_await reading;
        } catch (...) {
            if (self)
                setError(UserFacingError::describe(std::current_exception()));
            co_return;
        }
        if (!self)
            co_return;
        const BulkEdit::Values &values = fresh->values;
        // Each field the review saw must still have the same text in the fresh listing; a missing
        // field counts as changed. Fields that appear just in the fresh listing are not compared.
        bool same = std::all_of(reviewed.current.begin(), reviewed.current.end(), [&](const auto &entry) {
            const auto found = values.find(entry.first);
            return found != values.end() && found->second == entry.second;
        });
        // A field may have become uneditable since the review, which also rules the save out.
        for (const ListingOptimization::Change &change : kept.changes)
            same = same && !fresh->unavailableFields.contains(change.field);
        // The row is fetched again because the draft could have been edited during the read, and
        // the earlier pointer may no longer hold.
        const BulkEdit::Row *now = row();
        if (!same || !now || *now != reviewed) {
            setError(listingMoved);
            co_return;
        }
    }

    for (const ListingOptimization::Change &change : kept.changes) {
        // The copy is taken anew in each round so that it contains the change set in the round
        // before.
        BulkEdit::Grid grid = m_grid;
        grid.set(reviewed.id(), change.field, change.after);
        setGrid(std::move(grid));
    }
    // The review is used up once its texts are in the draft, so saving it a second time isn't
    // possible.
    m_aiReview.reset();
    m_reviewedRow.reset();
    notify();
    const Completion<> checking = checkHealth();
    co_await checking;
    if (!self)
        co_return;
    // Without a connected account the fixes stay in the draft, and no batch is proposed.
    if (fromPublicPage) {
        ErrorToastCenter::shared().show(
            QStringLiteral("Fixes saved to your draft. Connect the app's App Store Connect account "
                           "when you're ready to send them to Apple."),
            {}, ToastKind::Success);
        co_return;
    }
    // Opens the usual batch review with this summary, so nothing reaches the listing until the
    // user applies it.
    const Completion<> proposing = propose(QStringLiteral("Reviewed AI listing fixes"));
    co_await proposing;
}

Completion<> ListingEditorStore::receiveDraft(QString locale, std::map<QString, QString> fields)
{
    return Async::completionOf(receivingDraft(std::move(locale), std::move(fields)));
}

QCoro::Task<> ListingEditorStore::receivingDraft(QString locale, std::map<QString, QString> fields)
{
    QPointer<ListingEditorStore> self(this);
    // The locale has to be loaded first, since its row may not be in the grid yet. It is passed as
    // a copy because it is needed again below.
    Completion<> loading = loadLocale(locale);
    co_await loading;
    if (!self)
        co_return;
    const auto found = std::find_if(m_grid.rows.begin(), m_grid.rows.end(),
                                    [&](const BulkEdit::Row &r) { return r.locale == locale; });
    // No row after loading means the locale couldn't be provided, so the texts are dropped without
    // a success message.
    if (found == m_grid.rows.end())
        co_return;
    const QString rowID = found->id();
    BulkEdit::Grid grid = m_grid;
    // The grid knows the app's title as "name", so {"title": "Notes"} is written to the field
    // "name". Other keys are used as they come.
    for (const auto &[key, text] : fields)
        grid.set(rowID, key == QLatin1String("title") ? QStringLiteral("name") : key, text);
    setGrid(std::move(grid));
    // The language change as the picker makes it: the review and check go, and the drafted
    // language is checked.
    selectLocale(locale);
    ErrorToastCenter::shared().show(
        QStringLiteral("Added to your listing draft. Use Review & send to Apple to continue."), {},
        ToastKind::Success);
}

namespace {

// A free coroutine with its arguments by value: it lives on its own after the sink's lambda has
// returned, and does nothing if the editor has closed by then.
QCoro::Task<> sendToEditor(QPointer<ListingEditorStore> store, QString locale,
                           std::map<QString, QString> fields)
{
    if (!store)
        co_return;
    const Completion<> receiving = store->receiveDraft(locale, fields);
    co_await receiving;
}

} // namespace

ListingDraftSink ListingEditorStore::draftSink()
{
    // The sink may be kept longer than the editor, so it holds a guarded pointer and not a plain
    // one.
    QPointer<ListingEditorStore> self(this);
    return ListingDraftSink{[self](QString locale, std::map<QString, QString> fields) {
        return sendToEditor(self, std::move(locale), std::move(fields));
    }};
}

std::optional<int> ListingEditorStore::importCSV(const QByteArray &bytes)
{
    // The bytes are the whole file, so no decoder state is carried from one call to another.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens when the result is converted to a string, so hasError() has a meaning
    // only after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        setError(QStringLiteral("The file isn't UTF-8 text. Save it as CSV UTF-8 and import it again."));
        return std::nullopt;
    }
    // A byte order mark left at the front would be read as part of the first header cell.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The import works on a copy, so a file that fails halfway leaves the draft as it was.
    BulkEdit::Grid grid = m_grid;
    try {
        const int changed = grid.importCSV(text);
        setGrid(std::move(grid));
        // The plural follows the count: "Imported 1 changed cell." but "Imported 3 changed cells."
        ErrorToastCenter::shared().show(QStringLiteral("Imported %1 changed cell%2.")
                                            .arg(changed)
                                            .arg(changed == 1 ? QString() : QStringLiteral("s")),
                                        {}, ToastKind::Success);
        return changed;
    } catch (...) {
        setError(UserFacingError::describe(std::current_exception()));
        return std::nullopt;
    }
}

} // namespace Orvane
