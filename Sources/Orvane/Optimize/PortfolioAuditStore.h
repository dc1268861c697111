#pragma once

#include "State/AppState.h"
#include "Changes/ChangeStore.h"
#include "EngineAPI/ListingAPI.h"
#include "Listing/ListingDraftSink.h"
#include "Optimize/AuditModel.h"
#include "Rules/ListingLint.h"
#include "State/ActionRunner.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"
#include "State/Models/SavedApp.h"
#include "Kit/Clock.h"
#include "StagedChanges/StagedChange.h"
#include "State/ComparisonSet.h"
#include "Support/CancellationToken.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;
class ErrorToastCenter;

// The portfolio audit of one own app: the run, the user's decisions and edits, the check of
// the draft that staging would leave, the staging and the saved draft. What it holds is kept on
// the state per app and storefront for the rest of the run, so each storefront has its own
// audit and leaving the tab loses nothing. The runs themselves (the audit, the draft's check, the
// staging; loading and the audit's error) belong to this object, one set per storefront, so a
// panel built anew never inherits a run nobody will finish. Main thread only; `changed` once
// per turn.
class PortfolioAuditStore final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds debounce{350};

    // What the audit of one app and storefront holds.
    struct Kept {
        QList<AuditSuggestion> suggestions;
        std::optional<ListingLint> lint;
        std::optional<ListingLint> draftLint;
        // The draft the held check looked at.
        std::map<QString, QString> draftLintFields;
        std::optional<QString> draftLintError;
        std::optional<JSONValue> listingFields;
        QString listingLocale = QStringLiteral("en-US");
        std::optional<QString> source;
        QStringList notes;
        bool ran = false;
        std::optional<QString> stageError;
        std::optional<StagedChange> staged;
        // The suggestions of `staged` as they were sent, and those App Store Connect took.
        QList<AuditSuggestion> stagedSuggestions;
        QList<AuditSuggestion> applied;
        // Audits begun, so each run's cards are built anew.
        std::uint64_t runs = 0;
    };

    PortfolioAuditStore(AppState *state, SavedApp app, std::optional<ListingDraftSink> sink = std::nullopt,
                        std::shared_ptr<Clock> clock = Clock::system(), QObject *parent = nullptr);
    ~PortfolioAuditStore() override;

    const SavedApp &app() const { return m_app; }
    AppState *state() const { return m_state; }
    ChangeStore &changes() { return m_changes; }
    bool hasSink() const { return m_sink.has_value(); }
    // The audit of the state's current storefront.
    const Kept &kept() const;
    QString storefront() const;
    // The current storefront's audit or staging is running.
    bool loading() const;
    // Its newest audit's failure, each one a new occurrence.
    std::optional<ScreenError> error() const;
    QString draftKey() const;

    // Derived values the panel shows.
    // The accepted suggestions App Store Connect has not taken yet: what a staging would send.
    QList<AuditSuggestion> accepted() const { return AuditModel::accepted(notLive()); }
    bool connected() const;
    bool draftHasFieldErrors() const;
    bool canStage() const;
    // The current audit's suggestions less those a staged change of this run made live.
    QList<AuditSuggestion> notLive() const;

    // The panel came on screen: saves the held list, or restores the saved draft.
    void appear();
    Completion<> runAudit();
    void setDecision(const QString &id, AuditSuggestion::Decision decision);
    void setAfter(const QString &id, const QString &text);
    void scheduleDraftLint();
    Completion<> stageAccepted();
    // The accepted suggestions on the clipboard; false when there was nothing to copy.
    bool copyDraft(ErrorToastCenter &toasts);
    void persistDraft();

signals:
    void changed();

private:
    struct Key {
        std::int64_t appID = 0;
        QString storefront;
        bool operator<(const Key &other) const
        {
            return std::tie(appID, storefront) < std::tie(other.appID, other.storefront);
        }
    };
    struct Memory {
        std::map<Key, Kept> audits;
    };

    // What one audit read: the listing's check (none when it failed), the comparison set, the
    // research's answer, and the research's failure when the check came through.
    struct Audited {
        std::optional<ListingLint> lint;
        ComparisonSet comparison;
        JSONValue answer;
        std::exception_ptr failure;
    };
    // How a staging ended: the proposal (none when it could not be read back) or a failure.
    struct Staged {
        std::optional<StagedChange> change;
        std::optional<QString> failure;
    };
    // One storefront's runs.
    struct Runs {
        Runs(QObject *owner, ChangeNotifier &notifier) : audit(owner, notifier), check(owner, notifier), staging(owner, notifier) {}
        ScreenLoader<QString> audit;
        ScreenLoader<QString> check;
        ActionRunner staging;
    };

    Key key() const;
    Kept &kept(const Key &key);
    Runs &runsAt(const QString &storefront);
    EngineRequests::SenderRef engine() const;
    void persist(const Key &key);
    void suggestionsChanged(const Key &key);
    void watchStaged();
    void audited(const Key &at, Audited audit);
    static QCoro::Task<Audited> audit(QPointer<AppState> state, EngineRequests::SenderRef caller, std::int64_t appID,
                                      QString storefront, QString keywordField, CancellationToken token);
    void notify() { m_notifier.notify(); }

    QPointer<AppState> m_state;
    // What the page sends ends with it; a change already sent goes on.
    std::optional<EngineRequests::Sender> m_engine;
    SavedApp m_app;
    std::optional<ListingDraftSink> m_sink;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<Memory> m_memory;
    ChangeStore m_changes;
    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
    std::map<QString, std::unique_ptr<Runs>> m_runs;
};

} // namespace Orvane
