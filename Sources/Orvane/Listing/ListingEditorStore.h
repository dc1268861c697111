#pragma once

#include "EngineAPI/EngineCall.h"
#include "Listing/ListingDraftSink.h"
#include "Rules/BulkEditBatch.h"
#include "Rules/BulkEditGrid.h"
#include "Rules/ListingLint.h"
#include "Rules/ListingOptimization.h"
#include "Rules/ListingReview.h"
#include "State/ActionRunner.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/Models/SavedApp.h"
#include "State/ScreenLoader.h"
#include "Storage/AppWorkspace.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace Orvane {

class AppState;
class ReviewAIProvider;

// The listing editor of one app ("Your App Store page"): the grid of listing text per language
// (current values and the user's edits), what is known of each language, and the change batch
// under review, being applied, or whose results are shown. Kept per app state for the run;
// the grid, its languages and columns also survive a relaunch as the app's draft.
// Main thread only.
class ListingEditorStore final : public QObject {
    Q_OBJECT

public:
    struct Progress {
        qint64 done = 0;
        qint64 total = 0;
        QString note;
        bool operator==(const Progress &) const = default;
    };

    // What the editor saves between launches, in the app's own settings suite.
    struct Draft {
        std::set<QString> appIDs;
        QStringList locales;
        QStringList columns;
        BulkEdit::Grid grid;

        JSONValue toJSON() const;
        static Draft decode(const JSONValue &json);
        bool operator==(const Draft &) const = default;
    };
    static constexpr const char *draftKey = "bulkEdit";

    explicit ListingEditorStore(QObject *parent = nullptr);

    // The store kept among the state's memory, made on first use.
    static ListingEditorStore &of(AppState &state);

    // MARK: Binding

    // Binds the store to the app's workspace once and restores its draft; later calls change
    // nothing.
    void configure(const std::optional<AppWorkspace> &workspace);
    bool isBound() const { return m_workspace.has_value(); }
    // What the store works for; set by the page from the app's state.
    void setApp(std::optional<SavedApp> app);
    const std::optional<SavedApp> &app() const { return m_app; }
    void setStorefront(QString storefront) { m_storefront = std::move(storefront); }
    // Calls go through a sender of the state's requests; without any, they say the engine isn't
    // running. The store is kept with the state, so the runs it starts go on when the page goes.
    void setRequests(EngineRequests *requests)
    {
        m_engine.reset();
        if (requests)
            m_engine.emplace(*requests);
        m_engineAvailable = requests && requests->hasEngine();
    }
    bool hasEngine() const { return m_engine.has_value(); }
    bool engineAvailable() const { return m_engine.has_value() && m_engineAvailable; }

    // MARK: Draft state

    const std::set<QString> &appIDs() const { return m_appIDs; }
    const QStringList &locales() const { return m_locales; }
    const QStringList &columns() const { return m_columns; }
    const BulkEdit::Grid &grid() const { return m_grid; }
    void setAppIDs(std::set<QString> ids);
    void setLocales(QStringList locales);
    void setColumns(QStringList columns);
    void setGrid(BulkEdit::Grid grid);
    // One cell typed by the user; ignored for a language not loaded yet.
    void edit(const QString &locale, const QString &field, const QString &value);
    void restore(const QString &locale, const QString &field);

    // MARK: Languages

    // The language on screen.
    const QString &locale() const { return m_locale; }
    // The first grid row of the language on screen.
    const BulkEdit::Row *row() const;
    // Its current values overlaid with its edits.
    BulkEdit::Values currentFields() const;
    // The languages the loaded listings reported, sorted.
    const QStringList &languages() const { return m_languages; }
    const std::set<QString> &loaded() const { return m_loaded; }
    const std::set<QString> &publicLocales() const { return m_publicLocales; }
    const std::set<QString> &existingLocales() const { return m_existingLocales; }
    const std::map<QString, QString> &localeNames() const { return m_localeNames; }
    std::set<QString> unavailableFields(const QString &locale) const;
    std::map<QString, ListingOptimization::FieldAccess> fieldAccess(const QString &locale) const;
    // The picker's codes: listing, draft, discovered and loaded languages, once each, by code.
    QStringList languageCodes() const;
    // "English (US)" for en-US, else the discovered name, else the English name, else the code.
    QString languageName(const QString &code) const;
    // Something of the language on screen cannot be shown or checked.
    bool missingCoverage() const;
    // Some language's load is in flight.
    bool loading() const;
    bool isLoading(const QString &locale) const;
    // Long fields the user opened from their one-line preview; kept for the run.
    bool isExpanded(const QString &field) const { return m_expanded.contains(field); }
    void expand(const QString &field);

    // A first visit with nothing drafted: the listing's primary language becomes the one to
    // edit. A failure leaves the languages as they are.
    Completion<> adoptPrimaryLocale();
    // Shows a language and loads it unless it is loaded already. Another language than the
    // one on screen drops the AI review and the check, and is checked once it has loaded; the
    // completion ends with the load.
    Completion<> selectLocale(const QString &locale);
    // Loads the language's current values, from the account or else from the public page.
    Completion<> loadLocale(const QString &locale, bool force = false);
    // Loads every draft language again, one after another, keeping the edits.
    Completion<> refresh();
    // Loads every draft language not loaded yet, in order (the page's start).
    Completion<> loadDraftLocales();
    // Asks the engine which languages the app has, for the picker; a failure shows nothing
    // here (the page posts a warning) and keeps what is known.
    Completion<bool> discoverLanguages();
    // The page's load sequence once the page has set the store up: the primary language, the
    // draft languages, the language list, the recent changes, then the check unless the one
    // shown is still good. Ends the listing's wait whichever way it ends. `page` is cancelled
    // when the page goes: the sequence then stops after the draft languages, or after a
    // language list that failed, without a word; a list that arrives still leads on.
    Completion<> openPage(CancellationToken page = {});
    // The page's start: after a change of the account's listing every language is fetched again.
    void invalidateLoads();
    // The page's load sequence has not ended for the language on screen; true until the first
    // one ends.
    bool loadingListing() const { return m_loadingListing; }
    void setLoadingListing(bool loading);

    // MARK: Listing checks

    // Runs the engine's checks over the language on screen; an answer for values that changed
    // meanwhile is dropped.
    Completion<> checkHealth();
    // "Check again": the suggestions close, every language is read again, then the one shown
    // is checked.
    Completion<> checkAgain();
    const std::optional<ListingLint> &health() const { return m_health; }
    // The last check ran on exactly the values now on screen.
    bool healthFresh() const { return m_health && m_healthFields == currentFields(); }
    bool checkingHealth() const { return m_healthCheck.loading(); }
    bool healthChecked() const { return m_healthChecked; }
    std::optional<QString> healthError() const { return errorText(m_healthCheck.error()); }
    // The problems of the language on screen: the fresh check's findings and the field rules.
    std::vector<BulkEdit::Issue> fieldMessages(const QString &field) const;
    // "2 fields need attention", "Draft changed. Check again." or "No rule problems".
    QString healthStatus() const;
    bool hasIssues() const;

    // MARK: Batch state

    const std::optional<BulkEdit::Batch> &batch() const { return m_batch; }
    bool reviewing() const { return m_reviewing; }
    void setReviewing(bool reviewing);
    const std::optional<QString> &running() const { return m_running; }
    const std::optional<Progress> &progress() const { return m_progress; }
    const std::optional<QString> &runID() const { return m_runID; }
    const QString &reason() const { return m_reason; }
    void setReason(QString reason);
    const std::vector<BulkEdit::Batch> &recent() const { return m_recent; }

    // The failure to show: the newer of a load failure and an operation failure. A load's
    // success clears only load failures.
    std::optional<ScreenError> error() const;
    void clearError();
    // A failure of the editor's own, worded for the user.
    void setError(const QString &text);

    // MARK: Batch operations (they never throw; failures land in error())

    // Stages the grid's changes as one batch and opens its review.
    Completion<> propose(QString summary);
    // Applies the batch under review. When the reason changed since it was staged, the same
    // edits are staged again under the new reason first, and that batch is applied.
    Completion<> apply();
    // Replaces the batch under review by a new proposal; true when one came back. A failure of
    // either call forgets the batch and closes the review.
    Completion<bool> replan(QString summary);
    Completion<> retry();
    Completion<> undo();
    // Discards the batch under review; when that fails the batch stays as it was.
    Completion<> discard();
    // Asks the engine to stop the running step before its next write.
    void cancel();
    Completion<> loadRecent();
    // Loads one batch; a pending one opens its review.
    Completion<> open(QString id);
    // Folds applied and reverted values of the batch into the grid.
    void reconcileResults();

    // MARK: Fix with AI (the review never writes the grid; saving the fixes does)

    // The user's one AI connection, or none when it cannot be used.
    using ProviderSource = std::function<std::shared_ptr<const ReviewAIProvider>()>;
    // The decimal ids of the app's comparison set, at most `limit`.
    using ComparisonSource = std::function<QCoro::Task<QStringList>(std::int64_t appID, int limit)>;
    void setProviderSource(ProviderSource source) { m_providers = std::move(source); }
    void setComparisonSource(ComparisonSource source) { m_comparison = std::move(source); }

    // Starts the AI review of the language on screen; nothing when one runs, no app is set or
    // the language has no row.
    void fixWithAI();
    // "Stop": the review ends before its next step with an information notice.
    void stopReview();
    bool generating() const { return m_reviews.busy(); }
    const QString &generationNote() const { return m_generationNote; }
    const std::optional<ListingOptimization::Review> &aiReview() const { return m_aiReview; }
    const std::optional<BulkEdit::Row> &reviewedRow() const { return m_reviewedRow; }
    const std::set<QString> &acceptedFixes() const { return m_acceptedFixes; }
    void setFixAccepted(const QString &field, bool accepted);
    // "Keep current text": closes the suggestions.
    void keepCurrentText();
    // Writes the chosen fixes into the draft once the listing and draft are what the AI saw.
    Completion<> saveFixes();
    // The draft sink: a listing version's texts for one language land in the draft.
    Completion<> receiveDraft(QString locale, std::map<QString, QString> fields);
    // The sink the history screen is given; it does nothing once the store is gone.
    ListingDraftSink draftSink();

    // MARK: Multi-language grid

    // The import of a CSV file's bytes into the grid: all lines or none. Says why in error()
    // (also for bytes that are not UTF-8 text); a success gives the changed-cell count.
    std::optional<int> importCSV(const QByteArray &bytes);
    // Every column of the grid whatever the chosen columns.
    QString exportCSV() const { return m_grid.csv(); }

    // The ids of the rows ticked in the grid; the bulk bar and the cells' "Apply to All
    // Selected Rows" write to these. Kept for the run only.
    const std::set<QString> &selection() const { return m_selection; }
    void setSelection(std::set<QString> ids);

    // The grid's changed cells in every language.
    int changedCount() const { return m_grid.changedCount(); }
    int errorCount() const { return m_grid.errorCount(); }

signals:
    void changed();
    // A batch step ended with App Store Connect changed: applied, partial or reverted.
    void listingChanged();

private:
    QCoro::Task<> applying();
    QCoro::Task<bool> proposingAgain(QString summary);
    QCoro::Task<bool> discoveringLanguages();
    QCoro::Task<> savingFixes();
    QCoro::Task<> receivingDraft(QString locale, std::map<QString, QString> fields);
    struct LocaleLoad {
        QString locale;
        // Values from the account, else from the public page; none when both failed.
        std::optional<BulkEdit::Values> values;
        bool fromPublicPage = false;
        QStringList unavailable;
        QStringList languages;
        std::map<QString, ListingOptimization::FieldAccess> access;
        std::map<QString, QString> names;
        QString failure;
    };

    // What an AI review works from, taken when it starts.
    struct ReviewInputs {
        std::shared_ptr<const ReviewAIProvider> provider;
        std::int64_t appID = 0;
        QString locale;
        QString storefront;
        BulkEdit::Values current;
        std::set<QString> readOnly;
        JSONValue::Object evidence;
        ComparisonSource comparison;
        std::optional<EngineRequests::SenderRef> engine;
    };
    // How a review ended: its answer, its failure's text, or stopped by the user.
    struct Reviewed {
        std::optional<ListingOptimization::Review> answer;
        std::optional<QString> failure;
        bool stopped = false;
    };
    // The review's steps; `stop` is the user's "Stop", `token` the runner's (the store's end).
    static QCoro::Task<Reviewed> review(ReviewInputs inputs, CancellationToken stop, CancellationToken token,
                                        ActionProgress<QString> note);
    void dropReview();
    // The language change's check, once the language shown has loaded.
    QCoro::Task<> checkWhenLoaded(QString locale, Completion<> loaded);
    void persistDraft();
    void ensureRow(const QString &locale);
    ScreenLoader<std::int64_t> &localeLoader(const QString &locale);
    QCoro::Task<> refreshAll(QStringList locales, Completion<> ended);
    QCoro::Task<> opening(CancellationToken page);
    void applyLoads(const std::vector<LocaleLoad> &loads);
    static QCoro::Task<std::vector<LocaleLoad>> fetch(EngineRequests::SenderRef engine, std::int64_t appID,
                                                      QString storefront, QStringList locales,
                                                      std::map<QString, QString> names,
                                                      CancellationToken token);
    QCoro::Task<> run(int step);
    void fail(const std::exception_ptr &failure);
    void setBatch(std::optional<BulkEdit::Batch> batch);
    void notify() { m_notifier.notify(); }

    std::optional<AppWorkspace> m_workspace;
    bool m_restoring = false;
    std::optional<SavedApp> m_app;
    QString m_storefront = QStringLiteral("us");
    std::optional<EngineRequests::Sender> m_engine;
    bool m_engineAvailable = true;

    std::set<QString> m_appIDs;
    QStringList m_locales{QStringLiteral("en-US")};
    QStringList m_columns{QStringLiteral("subtitle"), QStringLiteral("keywords"),
                          QStringLiteral("promotional_text")};
    BulkEdit::Grid m_grid;
    std::set<QString> m_selection;

    QString m_locale = QStringLiteral("en-US");
    QStringList m_languages;
    std::set<QString> m_loaded;
    std::set<QString> m_publicLocales;
    std::set<QString> m_existingLocales;
    std::map<QString, QString> m_localeNames;
    std::map<QString, std::set<QString>> m_unavailable;
    std::map<QString, std::map<QString, ListingOptimization::FieldAccess>> m_access;
    // The end of each language's load in flight, for a second ask to wait on.
    std::map<QString, Completion<>> m_loadEnds;
    std::optional<ScreenError> m_loadError;
    std::set<QString> m_expanded;
    bool m_loadingListing = true;
    std::uint64_t m_openings = 0;

    std::optional<ListingLint> m_health;
    BulkEdit::Values m_healthFields;
    bool m_healthChecked = false;

    std::optional<BulkEdit::Batch> m_batch;
    bool m_reviewing = false;
    std::optional<QString> m_running;
    std::optional<Progress> m_progress;
    std::optional<QString> m_runID;
    std::optional<ScreenError> m_error;
    QString m_reason;
    std::vector<BulkEdit::Batch> m_recent;

    ProviderSource m_providers;
    ComparisonSource m_comparison;
    QString m_generationNote;
    CancellationToken m_generationToken;
    std::optional<ListingOptimization::Review> m_aiReview;
    std::optional<BulkEdit::Row> m_reviewedRow;
    std::set<QString> m_acceptedFixes;

    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
    // What a check ran on: the language's row and the values on screen.
    struct HealthKey {
        BulkEdit::Row row;
        BulkEdit::Values fields;
        bool operator==(const HealthKey &) const = default;
    };
    ScreenLoader<HealthKey> m_healthCheck{this, m_notifier};
    // Each language's load (keyed by the app), one at a time and side by side with the others';
    // all are cancelled when the store moves to another app.
    std::map<QString, std::unique_ptr<ScreenLoader<std::int64_t>>> m_localeLoads;
    // The recent batches, and one batch opened from them: a newer read drops the older answer.
    struct RecentKey {
        bool operator==(const RecentKey &) const = default;
    };
    ScreenLoader<RecentKey> m_recentReads{this, m_notifier};
    ScreenLoader<QString> m_batchReads{this, m_notifier};
    // The listing's primary language on a first visit, and the app's languages for the picker.
    ScreenLoader<std::int64_t> m_primaryRead{this, m_notifier};
    ScreenLoader<std::int64_t> m_languageReads{this, m_notifier};
    // The batch's steps (propose, replan, apply, retry, undo, discard), one at a time. Each
    // step's failure comes back as part of its answer and lands in m_error, so a stop asked
    // of the engine still shows what the step itself said.
    ActionRunner m_steps{this, m_notifier};
    // The AI review: its phase note comes as progress. "Stop" cancels m_generationToken, not
    // the runner, so the review's own end still lands and tells the user it stopped.
    ActionRunner m_reviews{this, m_notifier};
};

} // namespace Orvane
