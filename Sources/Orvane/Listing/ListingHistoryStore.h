#pragma once

#include "EngineAPI/ListingHistoryAPI.h"
#include "Listing/ListingDraftSink.h"
#include "StagedChanges/StagedChange.h"
#include "State/ActionRunner.h"
#include "State/AppState.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Orvane {

class AppState;

// The listing history of one app: its saved versions, the two chosen for comparison and their
// diff, naming, import, restore and the before/after impact of changes. Everything the screen
// asks of the engine goes through here; the views only read it. A restore staged as a change is
// held for the host to show in a change card (this layer knows no cards); so is a change the
// editor's sheet could not discard after taking its values. Main thread only.
class ListingHistoryStore final : public QObject {
    Q_OBJECT

public:
    using Version = ListingHistoryAPI::Version;
    using Impact = ListingHistoryAPI::Impact;

    ListingHistoryStore(AppState *state, std::int64_t appID,
                        std::optional<ListingDraftSink> draftSink = std::nullopt,
                        QObject *parent = nullptr);

    // Given versions, chosen ids and their comparison, held as they are: no state, nothing
    // loads and nothing is asked of the engine (a picture of the screen draws from it).
    struct Content {
        QList<Version> versions;
        QList<std::int64_t> selected;
        std::optional<ListingHistoryAPI::VersionDiff> diff;
        bool canImport = true;
    };
    explicit ListingHistoryStore(Content content, QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    std::int64_t appID() const { return m_appID; }
    bool hasDraftSink() const { return bool(m_draftSink); }

    const QList<Version> &versions() const { return m_versions; }
    const QList<std::int64_t> &selected() const { return m_selected; }
    const std::optional<ListingHistoryAPI::VersionDiff> &diff() const { return m_diff; }
    const std::optional<ScreenError> &error() const { return m_loader.error(); }
    bool loading() const { return m_loader.loading(); }
    // Importing, until the list read after it has ended.
    bool importing() const;
    // Importing, or the app's sync running.
    bool busy() const;
    bool canImport() const;
    // The version being restored, while it is.
    std::optional<std::int64_t> restoring() const;
    const QStringList &restoreNotes() const { return m_restoreNotes; }
    // The change the last staged restore made (shown in a card by the host).
    const std::optional<StagedChange> &staged() const { return m_staged; }
    // A change whose values went to the editor's draft but whose discard failed: it is still
    // pending in the engine, so the host shows its card for the user to discard it.
    const std::optional<StagedChange> &undiscarded() const { return m_undiscarded; }
    // A version prepared for copying by hand.
    const std::optional<ListingHistoryAPI::ManualRestore> &exported() const { return m_exported; }
    QList<Impact> impacts() const;
    bool impactLoading() const;
    int impactDays() const { return m_impactDays; }
    // The storefront impact requests use: the one chosen, else the preferred one, else the app's.
    QString impactStorefront() const;
    // The locale date comparisons start with: the preferred one, else the storefront's.
    QString defaultImpactLocale() const;
    static QString localeForStorefront(const QString &storefront);

    // Loads again when the app, its last sync or the App Store Connect revision changed since
    // the last load (the view calls it when shown; the state's changes call it too).
    void refresh();
    Completion<> load();
    // Adds or removes a version for comparison; a third drops the oldest. Loads the diff.
    void toggle(std::int64_t id);
    Completion<> importNow();
    // Empty text clears the name; any other is sent as typed.
    Completion<> rename(std::int64_t id, QString name);
    Completion<> restore(std::int64_t id);
    void closeExport();
    // The host's card reports each status the change takes; applied or reverted counts as a
    // write to App Store Connect.
    void noteStagedStatus(const QString &id, const QString &status);
    Completion<> loadImpact(std::optional<std::int64_t> versionID, std::optional<QString> date,
                            std::optional<QString> locale, QString storefront, int days);
    void setImpactStorefront(QString storefront);
    void setImpactDays(int days);

    // One answer per change (its version id) or per date and locale. Answers arrive in any order:
    // one for a request older than the entry it matches is dropped, any other replaces that
    // entry and goes last.
    struct ImpactEntry {
        Impact impact;
        // The order the request was made in.
        std::uint64_t request = 0;
    };
    static void merge(QList<ImpactEntry> &entries, Impact impact, std::uint64_t request);

    // The impacts as CSV, one row per result under the fixed header.
    static QString impactCSV(const QList<Impact> &impacts);
    QString impactFileName() const;

signals:
    void changed();

private:
    struct Key {
        std::int64_t appID = 0;
        qint64 lastSync = 0;
        std::int64_t revision = 0;
        // The read that ends an import.
        bool afterImport = false;
        bool operator==(const Key &) const = default;
    };
    // What a restore brought: the engine's answer and, when its values went to the editor's
    // draft, whether the proposal could be discarded.
    struct Restored {
        ListingHistoryAPI::Restore answer;
        std::exception_ptr discardFailure;
    };
    Key loadKey() const;
    Completion<> beginLoad(bool afterImport = false);
    // Runs `step` (a change the engine makes) as an action of `runner`, then loads the list
    // again; either failure is shown. Ends once the list is read.
    QCoro::Task<> changeThenReload(ActionRunner &runner, std::function<QCoro::Task<>()> step, bool importing);
    void applyRestore(Restored restored);
    void startDiff();
    EngineRequests::SenderRef engine() const;

    QPointer<AppState> m_state;
    // What the store sends ends with it (an import or a rename already sent goes on).
    std::optional<EngineRequests::Sender> m_engine;
    bool m_frozen = false;
    bool m_frozenImport = false;
    std::int64_t m_appID = 0;
    std::optional<ListingDraftSink> m_draftSink;
    QList<Version> m_versions;
    QList<std::int64_t> m_selected;
    std::optional<ListingHistoryAPI::VersionDiff> m_diff;
    // The version the last restore began for.
    std::int64_t m_restoringID = 0;
    QStringList m_restoreNotes;
    std::optional<StagedChange> m_staged;
    std::optional<StagedChange> m_undiscarded;
    std::optional<ListingHistoryAPI::ManualRestore> m_exported;
    QList<ImpactEntry> m_impacts;
    std::uint64_t m_impactRequests = 0;
    int m_impactDays = 14;
    QString m_impactStorefront;
    QString m_lastStorefront;
    std::optional<QString> m_lastStatus;
    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
    // The list's reads; every other step's failure is shown through it too.
    ScreenLoader<Key> m_loader{this, m_notifier};
    struct Pair {
        std::int64_t from = 0;
        std::int64_t to = 0;
        bool operator==(const Pair &) const = default;
    };
    // The comparison of the chosen pair: a newer choice drops the answer in flight.
    ScreenLoader<Pair> m_diffs{this, m_notifier};
    // What an impact request measures: one change, or one date in one language. Requests for
    // different keys run side by side; a newer one for the same key drops the older.
    struct ImpactKey {
        std::optional<std::int64_t> versionID;
        std::optional<QString> date;
        std::optional<QString> locale;
        bool operator==(const ImpactKey &) const = default;
    };
    ScreenLoader<ImpactKey> &impactLoader(const ImpactKey &key);
    // One loader per key asked for, kept for the store's life (a handful at most).
    std::vector<std::unique_ptr<ScreenLoader<ImpactKey>>> m_impactLoads;
    // Not serialised: a second import, rename or restore runs beside the first.
    ActionRunner m_importing{this, ActionRunner::SecondPress::Alongside, m_notifier};
    ActionRunner m_renaming{this, ActionRunner::SecondPress::Alongside, m_notifier};
    ActionRunner m_restoring{this, ActionRunner::SecondPress::Alongside, m_notifier};
};

} // namespace Orvane
