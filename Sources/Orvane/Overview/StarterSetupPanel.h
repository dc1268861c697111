#pragma once

#include "State/AppState.h"
#include "EngineAPI/AppRow.h"
#include "EngineAPI/StoreDataAPI.h"
#include "State/Models/SavedApp.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QVBoxLayout;

namespace Orvane {

class AppState;
class AsyncButton;
class ThemedLabel;

// Turns a freshly added app into a tracked one: similar apps and keyword ideas as ticks, some
// ticked in advance, and one button that puts the ticked ones on the watch list.
class StarterSetupPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int shownApps = 6;
    static constexpr int pickedAppCount = 4;
    static constexpr int shownKeywords = 10;
    static constexpr int pickedKeywordCount = 3;
    static constexpr int ideaLimit = 20;

    // `done` runs once tracking has started.
    StarterSetupPanel(AppState &state, SavedApp app, std::function<void()> done, QWidget *parent = nullptr);

    const QList<AppRow> &competitors() const { return m_competitors; }
    const QStringList &keywords() const { return m_keywords; }
    const QSet<std::int64_t> &pickedApps() const { return m_pickedApps; }
    const QSet<QString> &pickedKeywords() const { return m_pickedKeywords; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    const std::optional<QString> &error() const { return m_error; }
    // Why the similar apps, or the keyword ideas, could not be read; none when they were.
    const std::optional<QString> &competitorsProblem() const { return m_competitorsProblem; }
    const std::optional<QString> &keywordsProblem() const { return m_keywordsProblem; }

    void setPicked(std::int64_t appID, bool picked);
    void setPicked(const QString &keyword, bool picked);

    AsyncButton *startButton() const { return m_start; }
    QList<QCheckBox *> appBoxes() const { return m_appBoxes; }
    QList<QCheckBox *> keywordBoxes() const { return m_keywordBoxes; }

    // The candidates of an answer: the first of its lists that it has, empty or not.
    static QList<AppRow> recommendedRows(const StoreDataAPI::SimilarApps &answer);
    // The similar apps without the app itself.
    static QList<AppRow> candidates(const QList<AppRow> &recommended, std::int64_t ownID);
    static QString buttonTitle(qsizetype picked) { return QStringLiteral("Start Tracking %1 Items").arg(picked); }

    // Ends once the suggestions are in, whatever the engine answered.
    QCoro::Task<> load();
    // Throws nothing: a failure is shown in the panel, with the picks kept for another try.
    QCoro::Task<> save();

private:
    void render();
    static QCoro::Task<> runLoad(QPointer<StarterSetupPanel> self);
    static QCoro::Task<> runSave(QPointer<StarterSetupPanel> self);

    QPointer<AppState> m_state;
    SavedApp m_app;
    std::function<void()> m_done;
    QList<AppRow> m_competitors;
    QStringList m_keywords;
    QSet<std::int64_t> m_pickedApps;
    QSet<QString> m_pickedKeywords;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<QString> m_error;
    std::optional<QString> m_competitorsProblem;
    std::optional<QString> m_keywordsProblem;

    QWidget *m_skeleton;
    QWidget *m_columns;
    QVBoxLayout *m_appColumn;
    QVBoxLayout *m_keywordColumn;
    ThemedLabel *m_errorLabel;
    AsyncButton *m_start;
    QList<QCheckBox *> m_appBoxes;
    QList<QCheckBox *> m_keywordBoxes;
};

} // namespace Orvane
