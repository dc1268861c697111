#pragma once

#include "Changes/ChangeStore.h"
#include "Kit/Clock.h"
#include "Listing/MetadataBudgetChecks.h"
#include "EngineAPI/MetadataAPI.h"
#include "State/ActionRunner.h"
#include "State/AppState.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace Orvane {

class AppState;

// How one app spends the 160 characters App Store search reads (title, subtitle, keyword
// field): the live title and subtitle, the keyword field from App Store Connect or, without it,
// as the user typed it (kept in the app's settings), the bar's animated sizes, the local checks,
// a clean-up of repeats and spaces, and a save that only proposes a staged change. Loads are
// keyed by app, storefront and App Store Connect revision; a superseded load writes nothing.
// A load is three steps, each on its own loader: the keyword field, the analysis, the reveal.
// Main thread only.
class MetadataBudgetStore final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds revealStep{380};
    static constexpr std::chrono::milliseconds spillTime{1400};

    struct Connected {
        QString locale;
        std::optional<QString> version;
        bool operator==(const Connected &) const = default;
    };
    struct Failed {
        QString line;
        bool operator==(const Failed &) const = default;
    };
    struct Unknown {
        bool operator==(const Unknown &) const = default;
    };
    struct NotConnected {
        bool operator==(const NotConnected &) const = default;
    };
    using Source = std::variant<Unknown, Connected, Failed, NotConnected>;

    MetadataBudgetStore(AppState *state, std::int64_t appID,
                        std::shared_ptr<Clock> clock = Clock::system(), QObject *parent = nullptr);
    ~MetadataBudgetStore() override;

    std::int64_t appID() const { return m_appID; }
    AppState *state() const { return m_state; }
    const QString &title() const { return m_title; }
    const std::optional<QString> &subtitle() const { return m_subtitle; }
    const QString &keywordField() const { return m_keywordField; }
    bool editing() const { return m_editing; }
    const std::array<double, 4> &shown() const { return m_shown; }
    // From a load's start until its reveal ends or its analysis fails.
    bool scanning() const { return m_reading.loading() || m_analysing.loading() || m_revealing.loading(); }
    int spill() const { return m_spill; }
    const std::optional<int> &freed() const { return m_freed; }
    const std::optional<ScreenError> &error() const { return m_analysing.error(); }
    const Source &source() const { return m_source; }
    bool connected() const { return std::holds_alternative<Connected>(m_source); }
    const std::optional<QString> &ascKeywords() const { return m_ascKeywords; }
    bool saving() const { return m_saving.busy(); }
    const std::optional<ScreenError> &saveError() const { return m_saving.error(); }
    const std::optional<StagedChange> &staged() const { return m_staged; }
    ChangeStore &changes() { return m_changes; }

    MetadataBudget budget() const;
    std::array<double, 4> target() const;
    std::vector<MetadataBudgetChecks::Check> findings() const;
    bool hasUnsavedEdit() const;
    // Why "Save to App Store" is off while there is an edit to save; none when it may run.
    std::optional<QString> saveBlocked() const;
    bool canSave() const;
    QString sourceLine() const;
    QString usedText() const;

    // Loads when the key (app, storefront, revision) differs from the last load begun.
    void refresh();
    // The full refresh: the keyword field, then the analysis, then the bar's reveal. The task
    // ends with the reveal, a failure, or a newer load.
    Completion<> load();
    void setEditing(bool editing);
    void edit(QString text);
    void revert();
    Completion<> clearWaste();
    Completion<> save();
    void copy();
    void connectAccount();

signals:
    void changed();

private:
    struct Key {
        std::int64_t appID = 0;
        QString storefront;
        std::int64_t revision = 0;
        bool operator==(const Key &) const = default;
    };

    // The keyword field as App Store Connect answered, or why it could not.
    struct FieldRead {
        std::optional<MetadataAPI::KeywordField> field;
        std::exception_ptr failure;
    };

    Key key() const;
    QString settingKey() const;
    void storeSetting(const QString &text);
    void followChange();
    // Starts a load; its steps follow one another through the loaders' answers.
    void begin();
    QCoro::Task<> clearingWaste();
    static QCoro::Task<FieldRead> readField(EngineRequests::SenderRef engine, std::int64_t appID, CancellationToken token);
    void applyField(FieldRead read);
    void analyse();
    void reveal(int step, std::array<double, 4> goal);
    void endLoad();
    static QString describeSaveFailure(const std::exception_ptr &failure);

    QPointer<AppState> m_state;
    // What the page sends ends with it; a change already sent goes on.
    std::optional<EngineRequests::Sender> m_engine;
    EngineRequests::SenderRef engine() const;
    std::int64_t m_appID;
    std::shared_ptr<Clock> m_clock;
    QString m_title;
    std::optional<QString> m_subtitle;
    QString m_keywordField;
    bool m_editing = false;
    std::array<double, 4> m_shown{0, 0, 0, 0};
    int m_spill = -1;
    std::optional<int> m_freed;
    Source m_source;
    std::optional<QString> m_ascKeywords;
    std::optional<StagedChange> m_staged;
    QString m_followedStatus;
    ChangeStore m_changes;
    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
    ScreenLoader<Key> m_reading{this, m_notifier};
    ScreenLoader<Key> m_analysing{this, m_notifier};
    ScreenLoader<Key> m_revealing{this, m_notifier};
    // What is live after a staged change was applied or reverted.
    ScreenLoader<Key> m_following{this, m_notifier};
    ActionRunner m_saving{this, m_notifier, &MetadataBudgetStore::describeSaveFailure};
    // The newest load's end, for the Refresh button's spinner; resolved early when superseded.
    Completion<> m_loadEnded;
};

} // namespace Orvane
