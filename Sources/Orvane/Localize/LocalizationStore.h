#pragma once

#include "EngineAPI/LocalizationAPI.h"
#include "Kit/Clock.h"
#include "Kit/ErrorToastCenter.h"
#include "Localize/CompetitorLanguage.h"
#include "StagedChanges/StagedChange.h"
#include "State/ActionRunner.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/OrderedWrites.h"
#include "State/ScreenLoader.h"
#include "Support/Completion.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Orvane {

class AppState;

// The drafting state of one locale within a run.
struct LocRunState {
    enum class Kind { Working, Failed, Queued, Done, Cancelled };
    Kind kind = Kind::Queued;
    // The progress text while working, the failure text once failed.
    QString text;
    bool operator==(const LocRunState &) const = default;

    static LocRunState working() { return {Kind::Working, QStringLiteral("Researching local keywords, then drafting…")}; }
    static LocRunState failed(QString text) { return {Kind::Failed, std::move(text)}; }
};

// Whether a failure text asks the user to fix the AI connection or a sign-in first.
bool needsConnection(const QString &failure);

// One app's localisation workspace: the locale matrix, the saved drafts, the drafting run (one
// locale at a time, cancellable), field edits saved shortly after typing stops, approval into
// staged changes and the glossary. It remembers no app: every operation takes the app's id.
class LocalizationStore final : public QObject {
    Q_OBJECT

public:
    using Field = LocalizationRules::Field;
    using Toast = std::function<void(const QString &message, ToastKind kind)>;
    static constexpr std::chrono::milliseconds saveDelay{300};

    // The store calls the engine of its state (or of the one set later with setState()).
    explicit LocalizationStore(AppState *state = nullptr, QObject *parent = nullptr);
    ~LocalizationStore() override;

    // The store the Localize tab keeps on the state, so a run outlives the screen.
    static LocalizationStore *kept(AppState &state);

    void setState(AppState *state);
    // Whether calls can reach an engine: its own, or the state's.
    bool hasEngine() const;
    void setClock(std::shared_ptr<Clock> clock) { m_clock = std::move(clock); }
    void setToast(Toast toast) { m_toast = std::move(toast); }

    const std::vector<LocalizationAPI::LocDraftRow> &rows() const { return m_rows; }
    const std::vector<LocalizationAPI::LocaleInfo> &locales() const { return m_matrix.locales; }
    const LocalizationAPI::Matrix &matrix() const { return m_matrix; }
    const QString &primaryLocale() const { return m_matrix.primaryLocale; }
    const std::optional<QString> &aiProvider() const { return m_aiProvider; }
    const LocalizationAPI::Glossary &glossary() const { return m_glossary; }
    void setGlossary(LocalizationAPI::Glossary glossary);
    const QStringList &targets() const { return m_targets; }
    void setTargets(QStringList targets);
    const std::map<QString, LocRunState> &run() const { return m_run; }
    bool running() const { return m_drafting.busy(); }
    bool loading() const { return m_loader.loading(); }
    std::optional<QString> error() const;
    void clearError();
    // A failure of the workspace's own work (an export), shown as the store's error.
    void showError(const QString &text) { setError(text); }
    const std::vector<StagedChange> &staged() const { return m_staged; }
    const QSet<QString> &savingEdits() const { return m_saving; }
    const QSet<QString> &failedEdits() const { return m_failed; }
    bool hasUnsavedEdits() const { return !m_saving.isEmpty() || !m_failed.isEmpty(); }
    // Drafts are being staged: edits typed now would miss the proposal, so none are taken.
    bool approving() const { return m_staging.busy(); }
    // Why the glossary cannot be saved right now; none when it can.
    std::optional<QString> glossaryRefusal() const;
    bool ascConnected() const;

    const LocalizationAPI::LocDraftRow *row(const QString &locale) const;
    // The text a draft was written from.
    LocalizationAPI::Fields original(const LocalizationAPI::LocDraftRow &row) const;
    QString name(const QString &code) const;
    static QString editKey(const QString &locale, Field field);

    Completion<> load(std::int64_t appID);
    // The load as the screen opens: once it has ended (whichever way), the languages last picked
    // for the app go first among the targets, and the watched competitors' languages are looked up.
    void open(std::int64_t appID);
    Completion<> reloadDrafts(std::int64_t appID);
    Completion<> loadStaged();
    // After a proposal was discarded: the drafts again, then the staged changes they point to.
    void refreshAfterDiscard(std::int64_t appID);
    const std::vector<CompetitorLanguage> &competitorLanguages() const { return m_competitorLanguages; }

    // Starts a run over `locales` (none: the targets) and returns at once.
    void start(std::int64_t appID, std::optional<QStringList> locales = std::nullopt,
               std::map<QString, QString> storefronts = {});
    void cancel();

    void edit(std::int64_t appID, const QString &locale, Field field, const QString &value);
    void retryFailedEdits(std::int64_t appID);
    Completion<> setStatus(std::int64_t appID, QString locale, QString status);
    Completion<> approve(std::int64_t appID, QStringList locales);
    // True when the engine stored the glossary; false when refused (see glossaryRefusal()) or failed.
    Completion<bool> saveGlossary(std::int64_t appID);

    // Resolves when the current run has ended (at once without one).
    Completion<> runFinished();

signals:
    void changed();

private:
    struct LoadKey {
        std::int64_t appID = 0;
        QString country;
        bool operator==(const LoadKey &) const = default;
    };
    // What a load reads: both halves, then the changes the drafts were staged as.
    struct Loaded {
        LocalizationAPI::Matrix matrix;
        LocalizationAPI::Drafts drafts;
        std::vector<StagedChange> staged;
    };
    static QCoro::Task<Loaded> read(EngineRequests::SenderRef engine, LoadKey key, CancellationToken superseded);
    // The staged changes of these ids; none when they cannot be read.
    static QCoro::Task<std::vector<StagedChange>> readStaged(EngineRequests::SenderRef engine, QStringList ids);

    // What a drafting run tells as it goes, one language at a time: its new state, or the
    // drafts read again after it (or why they could not be).
    struct RunStep {
        QString locale;
        std::optional<LocRunState> state;
        std::optional<LocalizationAPI::Drafts> drafts;
        std::optional<QString> refreshFailure;
    };
    struct RunPlan {
        std::int64_t appID = 0;
        QStringList locales;
        QString country;
        std::map<QString, QString> storefronts;
        // Asked by Stop: the language in flight ends, no further one starts.
        CancellationToken stop;
    };
    static QCoro::Task<> draft(EngineRequests::SenderRef engine, RunPlan plan, CancellationToken ended,
                               ActionProgress<RunStep> progress);
    void takeRunStep(RunStep step);

    // One edited field's save: the wait for typing to stop (a newer edit starts it again),
    // then its writes, one at a time: a write held up by a busy database could otherwise land
    // after a newer one and leave the older text saved. A text edited meanwhile waits for the
    // write on its way, and only the newest waiting text is sent.
    struct Pause {
        bool operator==(const Pause &) const = default;
    };
    struct Saved {
        std::optional<LocalizationAPI::LocDraftRow> row;
        std::exception_ptr failure;
    };
    struct FieldText {
        std::int64_t appID = 0;
        QString locale;
        Field field;
        QString value;
    };
    struct FieldSave {
        FieldSave(QObject *owner, ChangeNotifier &notifier) : pause(owner, notifier), writes(owner, notifier) {}
        ScreenLoader<Pause> pause;
        OrderedWrites writes;
        std::optional<FieldText> waiting;
    };
    FieldSave &fieldSave(const QString &key);
    void save(std::int64_t appID, const QString &locale, Field field, const QString &value);
    void send(const QString &key, FieldText text);
    void takeSaved(const QString &key, const QString &locale, Saved saved, bool newest);
    QStringList stagedIDs() const;
    Completion<> beginLoad(std::int64_t appID, std::function<void()> ended);
    void takeLoaded(Loaded loaded);
    void takeShortlist(std::int64_t appID);
    void lookUpCompetitors(std::int64_t appID);
    void takeDrafts(LocalizationAPI::Drafts drafts);
    // `thenStaged`: the staged changes are read again once the drafts are.
    Completion<> beginReloadDrafts(std::int64_t appID, bool thenStaged = false);
    QCoro::Task<> approving(std::int64_t appID, QStringList locales);
    QCoro::Task<bool> savingGlossary(std::int64_t appID);
    Completion<> beginLoadStaged();

    EngineRequests::SenderRef caller() const;
    QString country() const;
    void setError(std::optional<QString> text);

    QPointer<AppState> m_state;
    // What the store sends for its state ends with it; without an engine every call fails.
    mutable std::optional<EngineRequests::Sender> m_engine;
    mutable QPointer<AppState> m_engineOf;
    EngineRequests::Sender m_stopped;
    std::shared_ptr<Clock> m_clock = Clock::system();
    Toast m_toast;

    std::vector<LocalizationAPI::LocDraftRow> m_rows;
    LocalizationAPI::Matrix m_matrix;
    std::optional<QString> m_aiProvider;
    LocalizationAPI::Glossary m_glossary;
    QStringList m_targets;
    std::map<QString, LocRunState> m_run;
    std::vector<StagedChange> m_staged;
    std::vector<CompetitorLanguage> m_competitorLanguages;
    QSet<QString> m_saving;
    QSet<QString> m_failed;

    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
    // The workspace's load; every other step's failure is shown through it too.
    ScreenLoader<LoadKey> m_loader{this, m_notifier};
    // The drafts read again after a step, and the staged changes read again for them.
    ScreenLoader<std::int64_t> m_drafts{this, m_notifier};
    ScreenLoader<QStringList> m_stagedReads{this, m_notifier};
    // Its failures stay quiet: the competitors' languages are a hint, and the list stays as it was.
    ScreenLoader<LoadKey> m_competitors{this, m_notifier};
    // The drafting run, its Stop and its end.
    ActionRunner m_drafting{this, m_notifier};
    CancellationToken m_stop;
    Completion<> m_runEnded;
    // Every field edited so far, kept for the store's life.
    std::map<QString, std::unique_ptr<FieldSave>> m_fieldSaves;
    // Approvals, status changes and glossary saves are not serialised: each press is sent.
    ActionRunner m_staging{this, ActionRunner::SecondPress::Alongside, m_notifier};
    // The languages of the approvals under way.
    QSet<QString> m_stagingLocales;
    ActionRunner m_statusSaving{this, ActionRunner::SecondPress::Alongside, m_notifier};
    ActionRunner m_glossarySaving{this, ActionRunner::SecondPress::Alongside, m_notifier};
};

} // namespace Orvane
