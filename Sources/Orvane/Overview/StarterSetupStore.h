#pragma once

#include "EngineAPI/AppRow.h"
#include "EngineAPI/StoreDataAPI.h"
#include "State/ActionRunner.h"
#include "State/ChangeNotifier.h"
#include "State/Models/SavedApp.h"
#include "State/ScreenLoader.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace Orvane {

class AppState;

// What the set-up of a freshly added app offers and what is ticked: similar apps and keyword
// ideas, read once for the app and storefront, some ticked in advance; starting puts the ticked
// ones on the watch list. Emits `changed()` once per turn and `loaded()` as the suggestions
// arrive. Main thread only.
class StarterSetupStore final : public QObject {
    Q_OBJECT

public:
    static constexpr int pickedAppCount = 4;
    static constexpr int pickedKeywordCount = 3;
    static constexpr int ideaLimit = 20;

    // What one read found; a list that could not be read is empty and says why.
    struct Suggestions {
        QList<AppRow> competitors;
        QStringList keywords;
        std::optional<QString> competitorsProblem;
        std::optional<QString> keywordsProblem;
    };

    StarterSetupStore(AppState &state, SavedApp app, QObject *parent = nullptr);

    const SavedApp &app() const { return m_app; }
    const QList<AppRow> &competitors() const { return m_suggestions.competitors; }
    const QStringList &keywords() const { return m_suggestions.keywords; }
    const std::optional<QString> &competitorsProblem() const { return m_suggestions.competitorsProblem; }
    const std::optional<QString> &keywordsProblem() const { return m_suggestions.keywordsProblem; }
    const QSet<std::int64_t> &pickedApps() const { return m_pickedApps; }
    const QSet<QString> &pickedKeywords() const { return m_pickedKeywords; }
    // Until the first read has ended, and during each one after it.
    bool loading() const { return !m_loaded || m_loader.loading(); }
    bool saving() const { return m_saving.busy(); }
    std::optional<QString> error() const { return errorText(m_saving.error()); }

    void setPicked(std::int64_t appID, bool picked);
    void setPicked(const QString &keyword, bool picked);

    // The candidates of an answer: the first of its lists that it has, empty or not.
    static QList<AppRow> recommendedRows(const StoreDataAPI::SimilarApps &answer);
    // The similar apps without the app itself.
    static QList<AppRow> candidates(const QList<AppRow> &recommended, std::int64_t ownID);

    // Ends once the suggestions are in, whatever the engine answered.
    Completion<> load();
    // Throws nothing: a failure is the error, with the picks kept for another try.
    Completion<> save();

signals:
    void changed();
    // The suggestions of a read were taken in, with their first ticks.
    void loaded();
    // Tracking has started for the ticked ones.
    void saved();

private:
    struct Key {
        std::int64_t appID = 0;
        QString storefront;
        bool operator==(const Key &) const = default;
    };

    static QCoro::Task<Suggestions> read(QPointer<AppState> state, SavedApp app, QString storefront);

    QPointer<AppState> m_state;
    SavedApp m_app;
    ChangeNotifier m_notifier;
    ScreenLoader<Key> m_loader;
    ActionRunner m_saving;
    Suggestions m_suggestions;
    bool m_loaded = false;
    QSet<std::int64_t> m_pickedApps;
    QSet<QString> m_pickedKeywords;
};

} // namespace Orvane
